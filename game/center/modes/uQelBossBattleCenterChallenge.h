#pragma once
// The boss battle's challenge notice of one station, shown at the end of
// the intro and turned towards that station; it closes 181 frames after it
// was first shown and then kills itself. Without its layout it still keeps
// its time, so whoever waits for it goes on. Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelBossBattleCenterChallenge : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelBossBattleCenterChallenge)

public:
    static constexpr s32 kShownFrames = 181;
    explicit uQelBossBattleCenterChallenge(s32 station = 0);
    ~uQelBossBattleCenterChallenge() override;
    void startup() override;
    void move() override;
    // The turn of the notice towards station 0-5, in degrees.
    static f32 panelAngleOf(s32 station);

    s32 mStation;
    s32 mShownFrames = 0;
};
