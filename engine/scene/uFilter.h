#pragma once
// The base of the post-process filter units. A filter lives on a move line
// like any unit and records its screen passes in the unit manager's draw
// pass: mPass picks the render-target set (the stage of the frame),
// mPriority orders filters within it and mScreenLayer lifts a filter of the
// final screen stage above the others. The screen-pass helpers the filters
// share come with the post-process system (engine/render/draw/ScreenPass.h).
// Frame thread; draw on the recording threads, each with its own context.

#include "engine/scene/cUnit.h"

class cDraw;

class uFilter : public cUnit {
    VX_DTI_DECLARE(uFilter)

public:
    // Passes 0-8 and the render-target sets they bind.
    static constexpr u32 kPassNum = 9;
    static constexpr u8 kPassTargetSets[kPassNum] = {1, 12, 15, 17, 17, 22, 23, 24, 21};
    // The pass that places its filters by layer and priority.
    static constexpr u16 kScreenLayerPass = 6;

    // Pass 5, priority 1, layer 0, draw mode 1.
    uFilter();

    void registerProperties(VxPropertyList* list) override;
    // Every filter joins unit group 0.
    u64 getDefaultGroups() override { return 1; }

    // Binds the render-target set of the filter's pass and places the
    // filter's commands at its sort value. False (nothing changed) for a
    // pass past the table, which draws nowhere.
    bool selectPassTarget(cDraw* draw) const;
    // The sort value the filter's commands take in its set (the upper 27
    // bits of the context's sort word).
    u32 getSortValue() const;

    u16 mPass = 5;
    u32 mPriority = 1;
    u32 mScreenLayer = 0;
};
