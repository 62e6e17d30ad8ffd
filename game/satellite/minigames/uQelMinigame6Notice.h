#pragma once
// Minigame 6's notices over its scene: the selection of the backed
// character (four lane buttons, the marker of the backed lane, the price
// of a change or its free sign, the touch prompt) with the touches of the
// four lane areas and the price charged for a change after the first game;
// the count of balloons popped in a roll; the score popups (at most 30 from
// one empty screen to the next); the good and bad popups; the markers that
// follow rainbow and Barbo balloons (30 each); the bonus banner and the
// fever banners. Frame thread only.

#include "engine/math/VxVector.h"
#include "game/satellite/minigames/uQelMinigameNotice2.h"

class cQelDataSatellite;
class cQelPayoutMinigame6;
class uQelMinigame6Balloon;

class uQelMinigame6Notice : public uQelMinigameNotice2 {
    VX_DTI_DECLARE(uQelMinigame6Notice)

public:
    static constexpr s32 kPopups = 30;
    static constexpr s32 kMarkers = 30;
    static constexpr s32 kPopupFrames = 60;
    static constexpr s32 kRollCountFrames = 45;
    enum Layout : u32 {
        L_BONUS,
        L_POINT,
        L_BALLOON,
        L_FEVER_START,
        L_FEVER_END,
        L_COUNT,
        L_BUTTON,
        L_PRICE,
        L_FREE,
        L_MARK,
        L_PROMPT,
        L_LAYOUTS
    };

    uQelMinigame6Notice() = default;
    ~uQelMinigame6Notice() override;

    void startup() override;
    void move() override;

    void setPayout(cQelPayoutMinigame6* payout) { mpPayout = payout; }
    void setLaneCharacters(const s32 (&ids)[4]);
    void openSelection();
    void closeSelection();
    void startRoll();
    bool isSelectionOpen() const { return mSelectionOpen; }
    bool isSelectionChanged() const { return mSelectionChanged; }
    s32 getSelected() const { return mSelected; }
    s32 getPrevSelected() const { return mPrevSelected; }

    void showRollCount(u32 n);
    bool isRollCountGone() const { return !mRollCount.get(); }
    void showBonusBanner();
    void showFeverBanner(bool start);
    bool isBannerGone() const { return !mFeverBanner.get(); }
    // The popups at a scene position, with their number.
    void showScorePopup(const VxVector4& position, s32 n);
    void showGoodPopup(const VxVector4& position, s32 n);
    void showBadPopup(const VxVector4& position, s32 n);
    s32 getPopupsMade() const { return mScorePopupCount; }
    void addGoodMarker(uQelMinigame6Balloon* balloon);
    void addBadMarker(uQelMinigame6Balloon* balloon);
    void clearMarkers();
    s32 countMarkers() const;
    void setViewMatrix(const VxMatrix& m) { mViewMatrix = m; }
    VxVector4 screenPoint(const VxVector4& position) const;
    // The touch areas of the slot: set 0 off, 5 the four lanes.
    void registerTouchSet(u32 set);

protected:
    // Whether lane 0-3's touch area is touched this frame.
    virtual bool isLaneTouched(s32 lane) const;
    virtual cQelDataSatellite* getSeat() const;
    virtual void playCue(s32 cue);

private:
    void updateSelection();
    void addMarker(UnitLink (&markers)[kMarkers], UnitLink (&balloons)[kMarkers], uQelMinigame6Balloon* balloon,
                   bool good);
    uExtGUIInstantDisp* makeDisplay(UnitLink& link, Layout layout, u32 priority, const char* part, u32 layer = 10);
    bool isFirstGame() const;

    cQelPayoutMinigame6* mpPayout = nullptr;
    rGUI* mpOwnLayout[L_LAYOUTS] = {};
    UnitLink mBonusBanner;
    UnitLink mFeverBanner;
    UnitLink mScorePopups[kPopups];
    s32 mScorePopupAge[kPopups] = {};
    s32 mScorePopupCount = 0;
    UnitLink mRollCount;
    s32 mRollCountAge = 0;
    UnitLink mBadMarkers[kMarkers];
    UnitLink mBadBalloons[kMarkers];
    UnitLink mGoodMarkers[kMarkers];
    UnitLink mGoodBalloons[kMarkers];
    VxMatrix mViewMatrix = vxIdentity();
    UnitLink mPrompt;
    UnitLink mSelectionMarker;
    UnitLink mLaneButtons[4];
    UnitLink mFreeSigns[4];
    UnitLink mPriceCounters[4];
    s32 mPrevSelected = 0;
    s32 mSelected = 0;
    bool mSelectionOpen = false;
    bool mSelectionChanged = false;
    s32 mLaneCharacter[4] = {0, 1, 2, 3};
};
