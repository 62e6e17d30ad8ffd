#pragma once
// The boss battle's notice that a ball fell into the miss pocket: two copies of
// one layout, turned to both sides of the cabinet, shown for 120 frames;
// once both have closed the notice kills itself. Without its layout it
// keeps the same time. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uQelBossBattleCenterMiss : public cUnit {
    VX_DTI_DECLARE(uQelBossBattleCenterMiss)

public:
    static constexpr s32 kShownFrames = 120;
    uQelBossBattleCenterMiss() = default;
    ~uQelBossBattleCenterMiss() override;
    void startup() override;
    void move() override;
    void kill() override;

    UnitLink mDisplay[2];
    s32 mFrames = 0;
    bool mHasLayout = false;
};
