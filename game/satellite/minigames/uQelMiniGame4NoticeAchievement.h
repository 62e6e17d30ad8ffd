#pragma once
// The achievement display of the desert pitfall's jackpot event: it opens
// as soon as it runs, stays until its parts' animations have ended, closes
// and then reports that it is done. Without its layout there is nothing
// to show and it is done at once. Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelMiniGame4NoticeAchievement : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelMiniGame4NoticeAchievement)

public:
    static constexpr const char* kLayoutPath = "st\\mini\\cmn\\gui\\achieve_03";

    // Opens, shows until the parts' animations end, closes, and is done.
    enum class Step : s32 { Open = 0, Shown = 1, Closing = 2, Done = 3 };

    void setup(u32 viewBits, s32 station) {
        mViewBits = viewBits;
        mStation = station;
    }
    bool isDone() const { return mDone != 0; }
    s32 getStation() const { return mStation; }
    Step getStep() const { return mStep; }

    void startup() override;
    void move() override;

private:
    u32 mViewBits = 0;
    s32 mStation = -1;
    Step mStep = Step::Open;
    u8 mDone = 0;
};
