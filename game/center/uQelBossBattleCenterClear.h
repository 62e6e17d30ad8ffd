#pragma once
// The boss battle's notice that the boss is defeated: two copies of
// one layout, turned to both sides of the cabinet, shown for 120 frames;
// once both have closed the notice kills itself. Without its layout it
// keeps the same time. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uQelBossBattleCenterClear : public cUnit {
    VX_DTI_DECLARE(uQelBossBattleCenterClear)

public:
    static constexpr s32 kShownFrames = 120;
    uQelBossBattleCenterClear() = default;
    ~uQelBossBattleCenterClear() override;
    void startup() override;
    void move() override;
    void kill() override;

    UnitLink mDisplay[2];
    s32 mFrames = 0;
    bool mHasLayout = false;
};
