#pragma once
// The jackpot sheet around the roulette wheel on the center display:
// eighteen pocket panels, 20 degrees apart, turning with the physical
// wheel; a lightning flash on every pocket a ball lights; one panel and one
// amount counter per taking-part station, turned towards the station; a
// black fade, a dimmer and the star of a won jackpot.
//
// A layout the resource set does not hold is left out with a message: its
// panels are not created (and count as closed). Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uQelJpCommon.h"

class cGUIInstNull;
class cQelDataCenter;
class cQelSoundCenter;
class rGUI;

class uQelJpCenterUI : public uQelJpUI {
    VX_DTI_DECLARE(uQelJpCenterUI)

public:
    static constexpr u32 kLayouts = 9;
    static constexpr s32 kPockets = 18;

    explicit uQelJpCenterUI(cQelDataCenter* data = nullptr);
    ~uQelJpCenterUI() override;
    void startup() override;
    void move() override;
    void kill() override;

    void showPockets();
    void lightPocket(s32 p);
    void showBlackout();
    void showStations();
    void showDim(s32 kind);
    void showGetStar();
    void fadePockets();
    void fadeBlackout();
    void fadeStations();
    void fadeGetStar();
    void fadeDim();
    // Whether some pocket panel is shown, or some has finished closing.
    enum ePocketQuery : s32 { POCKET_SHOWN = 0, POCKET_CLOSED = 2 };
    bool isAnyPocketOpen(s32 mode) const;
    bool hasPocketPanels() const;
    void setStationsVisible(bool visible);
    void setStationRank(u32 station, s32 rank);
    void setStationAmount(u32 station, s32 amount);
    void setSound(cQelSoundCenter* sound) { mpSound = sound; }
    // Decimal digits of an amount (1 for 0 and below).
    static s32 digitCount(s32 amount);

    rGUI* mLayout[kLayouts] = {};
    UnitLink mPocket[kPockets];
    UnitLink mBlackout;
    UnitLink mLightning[kPockets];
    cGUIInstNull* mPocketRot[kPockets] = {};
    cGUIInstNull* mLightningRot[kPockets] = {};
    UnitLink mStation[6];
    UnitLink mCounter[6];
    UnitLink mDim;
    cGUIInstNull* mDimRot = nullptr;
    UnitLink mGetStar;
    cGUIInstNull* mStarRot = nullptr;
    s32 mRank[6] = {-1, -1, -1, -1, -1, -1};
    s32 mAmount[6] = {};

protected:
    // The wheel's angle in radians, [0, 2 pi); the center's wheel by default.
    virtual f32 getWheelAngle() const;

private:
    void loadLayouts();
    void se(s32 n);

    cQelDataCenter* mpData;
    cQelSoundCenter* mpSound = nullptr;
    bool mLoaded = false;
};
