#pragma once
// The two-sided banner of the boss battle's clear and miss notices: one
// layout shown twice, its "Null_rot" turned by 90 and 270 degrees, both
// closed together after 120 shown frames; once both have closed the notice
// kills itself. Without its layout it keeps the same time. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uQelBossBattleNoticePair : public cUnit {
    VX_DTI_DECLARE(uQelBossBattleNoticePair)

public:
    static constexpr s32 kShownFrames = 120;
    explicit uQelBossBattleNoticePair(const char* layout = nullptr, u32 priority = 0)
        : mpLayout(layout), mPriority(priority) {}
    ~uQelBossBattleNoticePair() override;
    void startup() override;
    void move() override;
    void kill() override;

    UnitLink mDisplay[2];
    s32 mFrames = 0;
    bool mHasLayout = false;

private:
    void killDisplays();
    const char* mpLayout;
    u32 mPriority;
};
