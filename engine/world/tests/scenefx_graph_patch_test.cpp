// The graph patch unit: the step its output component advances by, the
// target set and sort position of its draw, and an idle unit without a patch.
#include <gtest/gtest.h>

#include "engine/render/draw/cDraw.h"
#include "engine/world/uGraphPatch.h"
#include "engine/zone/nGraphComponent.h"
#include "engine/zone/rGraphPatch.h"

namespace scenefxgraph {

// A filter component that counts what it is asked to do.
class Probe : public nGraphComponent::Base {
    VX_DTI_DECLARE(Probe)

public:
    Probe() : Base(KIND_FILTER) {}
    void evaluate(f32 dt) override { stepped += dt; }
    void draw(cDraw*) override { ++drawn; }
    f32 stepped = 0.0f;
    u32 drawn = 0;
};

}  // namespace scenefxgraph

VX_DTI_DEFINE_NAMED(scenefxgraph::Probe, "SceneFxGraphProbe", nGraphComponent::Base, 0);

namespace {

using scenefxgraph::Probe;

TEST(GraphPatchUnit, StepInSixtiethsOfASecond) {
    EXPECT_FLOAT_EQ(uGraphPatch::frameStep(1.0f, 30.0f), 2.0f);
    EXPECT_FLOAT_EQ(uGraphPatch::frameStep(1.0f, 60.0f), 1.0f);
    EXPECT_FLOAT_EQ(uGraphPatch::frameStep(1.5f, 30.0f), 3.0f);
    EXPECT_FLOAT_EQ(uGraphPatch::frameStep(1.0f, 0.0f), 1.0f);
}

TEST(GraphPatchUnit, IdleWithoutAPatch) {
    uGraphPatch unit;  // no resource system: no "test" patch
    EXPECT_EQ(unit.mpGraphPatch, nullptr);
    EXPECT_EQ(unit.mDrawMode, 1u);
    cDraw draw;
    draw.mSortWord = 7 | 9u << 5;
    unit.move();
    unit.draw(&draw);
    EXPECT_EQ(draw.mSortWord, 7 | 9u << 5);
}

TEST(GraphPatchUnit, AdvancesAndDrawsItsOutput) {
    uGraphPatch unit;
    auto* patch = new rGraphPatch();
    patch->mRefCount = 1;
    auto* probe = static_cast<Probe*>(patch->getList().add(&Probe::DTI));
    ASSERT_NE(probe, nullptr);
    unit.mpGraphPatch = patch;  // the unit's reference
    unit.mPass = 5, unit.mPriority = 3;
    cDraw draw;
    unit.move();
    unit.draw(&draw);
    EXPECT_FLOAT_EQ(probe->stepped, 1.0f);
    EXPECT_EQ(probe->drawn, 1u);
    EXPECT_EQ(draw.mSortWord & 0x1Fu, 5u);
    EXPECT_EQ(draw.mSortWord >> 5, 3u);

    // Disabled: neither advanced nor drawn, but the target set and sort still taken.
    probe->mEnable = 0;
    unit.mPass = 8, unit.mPriority = 1;
    unit.move();
    unit.draw(&draw);
    EXPECT_FLOAT_EQ(probe->stepped, 1.0f);
    EXPECT_EQ(probe->drawn, 1u);
    EXPECT_EQ(draw.mSortWord, 8u | 1u << 5);
}

}  // namespace
