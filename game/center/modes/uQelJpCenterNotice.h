#pragma once
// The 2D notices of the jackpot event on the center: the title, the call
// of the stations, each station's jackpot level, the start notice, the
// jackpot and result notices and the failed-end notices. The display is
// watched from every side, so each notice is a pair of panels turned by 90
// and 270 degrees, and station panels are turned towards their station.
// The layer opens the panels, closes some after a fixed time or on
// request, and kills them once closed.
//
// A layout the resource set does not hold is left out with a message: its
// panels are not created and count as done. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uQelJpCommon.h"

class cQelDataCenter;
class cQelSoundCenter;
class rGUI;

class uQelJpCenterNotice : public uQelJpNotice {
    VX_DTI_DECLARE(uQelJpCenterNotice)

public:
    static constexpr u32 kLayouts = 10;
    static constexpr s32 kTitleFrames = 179;
    static constexpr s32 kShortFrames = 119;

    explicit uQelJpCenterNotice(cQelDataCenter* data = nullptr);
    ~uQelJpCenterNotice() override;
    void startup() override;
    void move() override;
    void kill() override;

    void showTitle();
    void showTitleSub();
    void hideTitleSub();
    void showNavi(bool all);
    void showJpLevels();
    void showGetJp();
    void showResultJp();
    void showResultGet();
    void showResultBad();
    void showJpFinish();
    void showStart();
    void armLevels() { mLevelsArmed = 1; }
    void closeGetJp() { mGetJpRelease = 1; }
    void closeResultJp() { mResultJpRelease = 1; }
    void fadeStations();
    void setStationsVisible(bool visible);
    void setStationRank(u32 station, s32 rank);
    bool isTitleDone() const { return isPairDone(mTitle); }
    bool isGetJpDone() const { return isPairDone(mGetJp); }
    bool isJpFinishDone() const { return isPairDone(mJpFinish); }
    bool isStartGone() const { return mStartNotice.get() == nullptr; }
    void setSound(cQelSoundCenter* sound) { mpSound = sound; }

    rGUI* mLayout[kLayouts] = {};
    UnitLink mStartNotice;
    UnitLink mTitle[2];
    UnitLink mTitleSub[2];
    UnitLink mGetJp[2];
    UnitLink mResultJp[2];
    UnitLink mResultGet[2];
    UnitLink mNavi[6];
    UnitLink mResultBad[2];
    UnitLink mJpFinish[2];
    UnitLink mLevel[6];
    s32 mTitleFrames = 0;
    s32 mResultBadFrames = 0;
    s32 mJpFinishFrames = 0;
    u8 mLevelsArmed = 0;
    u8 mGetJpRelease = 0;
    u8 mResultJpRelease = 0;
    s32 mRank[6] = {-1, -1, -1, -1, -1, -1};

protected:
    // The center's start notice; none by default (it counts as gone).
    virtual cUnit* createStartNotice() { return nullptr; }

private:
    void showPair(UnitLink (&pair)[2], u32 layout, s32 priority, s32 screenLayer, const char* part, s32 look);
    static bool isPairDone(const UnitLink (&pair)[2]);
    static bool bothOpen(const UnitLink (&pair)[2]);
    static bool bothClosed(const UnitLink (&pair)[2]);
    static void killPair(UnitLink (&pair)[2]);
    // Counts while both are shown, closes both after `limit`; kills both
    // once they have closed.
    static void timePair(UnitLink (&pair)[2], s32& frames, s32 limit);
    void loadLayouts();

    cQelDataCenter* mpData;
    cQelSoundCenter* mpSound = nullptr;
    bool mLoaded = false;
};
