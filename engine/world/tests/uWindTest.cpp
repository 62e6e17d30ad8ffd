// The wind field: its grid box, stepping on the frame clock, generator
// injection, the wave step, sampling and the shallow-fluid variant.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/uWind.h"

namespace {

// Counts the steps the frame stepping runs.
class CountingWind : public uWind {
public:
    void stepGenerators() override { ++mSteps; }
    void propagate() override {}
    int mSteps = 0;
};

// A wind with every generator off on a small grid.
void makeCalm(uWind& w, u32 nx, u32 nz, f32 pitch) {
    for (auto& g : w.mWindGenerator) g.mBeFlag = false;
    w.setGridPitch(pitch);
    w.setIteratorX(nx);
    w.setIteratorZ(nz);
}

TEST(WindField, DefaultsAndPropertyOrder) {
    uWind w;
    EXPECT_EQ(w.mDrawMode, 1u);
    EXPECT_EQ(w.getIteratorX(), 40u);
    EXPECT_EQ(w.getPreviousGrid(), nullptr);
    // The grid box before startup: 40 cells of 10 around the origin.
    EXPECT_FLOAT_EQ(w.mBoxMin.x, -200.0f);
    EXPECT_FLOAT_EQ(w.mBoxMax.z, 200.0f);
    EXPECT_FLOAT_EQ(w.mBoxMax.y, 100000.0f);
    const auto& g0 = w.mWindGenerator[0];
    const f32 len = std::sqrt(0.4f * 0.4f + 0.2f * 0.2f + 0.9f * 0.9f);
    EXPECT_FLOAT_EQ(g0.mLocalPlaneNormal.x, 0.4f / len);
    EXPECT_FLOAT_EQ(g0.mLocalPlaneDist, 200.0f);
    EXPECT_EQ(g0.mLogisticTime, 40u);
    EXPECT_TRUE(w.mWindGenerator[2].mBeFlag);
    EXPECT_EQ(w.mWindGenerator[2].mGeneratorType, 1u);
    EXPECT_FALSE(w.mWindGenerator[3].mBeFlag);
    EXPECT_EQ(g0.mpWind, nullptr);

    VxPropertyList list;
    w.registerProperties(&list);
    std::vector<std::string> names;
    for (u32 i = 0; i < list.getCount(); ++i) names.emplace_back(list.getAt(i)->getName());
    const std::vector<std::string> own = {"mRecoveriable",   "mGridPitch",    "mIteratorX", "mIteratorZ",
                                          "mBasePos",        "mBaseScale",    "mDeltaTime", "mDumpingCoef",
                                          "mUpdateInterval", "mWindGenerator"};
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(own.size()), names.end()), own);

    VxPropertyList glist;
    w.mWindGenerator[1].registerProperties(&glist);
    EXPECT_NE(glist.findByName("mLocalPlane.normal"), nullptr);
    EXPECT_NE(glist.findByName("mLocalSphere.r"), nullptr);
}

TEST(WindField, CellIndexOfPoints) {
    uWind w;
    makeCalm(w, 4, 3, 10.0f);  // x in [-20, 20], z in [-15, 15]
    w.setBasePos({0.0f, 5.0f, 0.0f, 0.0f});
    struct Case {
        const char* name;
        VxVector4 p;
        s32 cell;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const Case cases[] = {
        {"first cell", {-19.0f, 0.0f, -14.0f, 0.0f}, 0},
        {"second column", {-9.0f, 0.0f, -14.0f, 0.0f}, 1},
        {"second row", {-19.0f, 0.0f, -4.0f, 0.0f}, 4},
        {"last cell", {19.0f, 0.0f, 14.0f, 0.0f}, 11},
        {"far corner belongs to the last cell", {20.0f, 0.0f, 15.0f, 0.0f}, 11},
        {"near corner inclusive", {-20.0f, 0.0f, -15.0f, 0.0f}, 0},
        {"beyond x", {20.5f, 0.0f, 0.0f, 0.0f}, -1},
        {"beyond z", {0.0f, 0.0f, -15.5f, 0.0f}, -1},
        {"above the box", {0.0f, 100006.0f, 0.0f, 0.0f}, -1},
        {"not a number", {nan, 0.0f, 0.0f, 0.0f}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(w.getCellIndex(c.p), c.cell) << c.name;
    // Points are divided by the base scale first.
    w.mBaseScale = 2.0f;
    EXPECT_EQ(w.getCellIndex({38.0f, 0.0f, 28.0f, 0.0f}), 11);
    EXPECT_EQ(w.getCellIndex({41.0f, 0.0f, 0.0f, 0.0f}), -1);
    const VxVector4 centre = w.getCellCentre(5);
    EXPECT_FLOAT_EQ(centre.x, -5.0f);
    EXPECT_FLOAT_EQ(centre.y, 5.0f);
    EXPECT_FLOAT_EQ(centre.z, 0.0f);
}

TEST(WindField, FrameSteppingWithAndWithoutCatchUp) {
    struct Case {
        const char* name;
        bool recover;
        f32 interval;
        f32 delta;
        int frames;
        int steps;
        f32 remainder;
    };
    const Case cases[] = {
        {"equal to the interval waits", false, 2.0f, 1.0f, 2, 0, 2.0f},
        {"one step, the rest forgotten", false, 2.0f, 1.0f, 3, 1, 0.0f},
        {"at most one step a frame", false, 0.25f, 1.0f, 1, 1, 0.0f},
        {"catch-up runs the missed steps", true, 0.25f, 1.0f, 1, 3, 0.25f},
        {"catch-up keeps the remainder", true, 2.0f, 1.0f, 3, 1, 1.0f},
        {"half-frame deltas", true, 2.0f, 0.5f, 5, 1, 0.5f},
    };
    for (const Case& c : cases) {
        sMain main;
        main.mDeltaTime = c.delta;
        CountingWind w;
        w.mRecoveriable = c.recover;
        w.mUpdateInterval = c.interval;
        for (int i = 0; i < c.frames; ++i) w.move();
        EXPECT_EQ(w.mSteps, c.steps) << c.name;
        EXPECT_FLOAT_EQ(w.mAccumTime, c.remainder) << c.name;
        EXPECT_FLOAT_EQ(w.mDeltaTime, c.delta) << c.name;
    }
}

TEST(WindField, PlaneGeneratorInjectsIntoItsBand) {
    uWind w;
    makeCalm(w, 5, 1, 10.0f);  // centres x = -20, -10, 0, 10, 20
    auto& g = w.mWindGenerator[0];
    g.mBeFlag = true;
    g.mGeneratorType = 0;
    g.mForceRandomRatio = 0.0f;  // spread factor exactly 1
    g.mMaxForce = 2.0f;
    g.mLogisticTime = 1;  // injects every second step
    g.setPlaneNormal({-2.0f, 0.0f, 0.0f, 0.0f});
    g.setPlaneDist(-10.5f);  // holds base - n * dist: the plane x = -10.5
    EXPECT_FLOAT_EQ(g.mWorldPlane.x, -1.0f);
    EXPECT_FLOAT_EQ(g.mWorldPlane.w, -10.5f);

    w.stepGenerators();
    EXPECT_EQ(g.mStepCount, 1u);
    EXPECT_FLOAT_EQ(g.mLogisticVal, 0.01f);
    w.stepGenerators();
    EXPECT_EQ(g.mStepCount, 0u);
    const f32 x = 3.9f * 0.01f * 0.99f;
    EXPECT_FLOAT_EQ(g.mLogisticVal, x);
    EXPECT_FLOAT_EQ(g.mForce, 2.0f * x);
    const VxVector4* cur = w.getCurrentGrid();
    for (u32 c = 0; c < 5; ++c) {
        // Only the centre at x = -10 lies within 1 of the plane.
        EXPECT_FLOAT_EQ(cur[c].x, c == 1 ? -2.0f * x : 0.0f) << c;
        EXPECT_EQ(cur[c].y, 0.0f);
    }
}

TEST(WindField, SphereGeneratorPushesOutwardsAndBiasesSamples) {
    uWind w;
    makeCalm(w, 3, 3, 10.0f);
    auto& g = w.mWindGenerator[2];
    g.mBeFlag = true;
    g.mForceRandomRatio = 0.0f;
    g.mLogisticTime = 0;
    g.setSpherePos({0.0f, 0.0f, 0.0f, 0.0f});
    g.setSphereRadius(9.5f);  // reaches the four edge neighbours (10 < 10.5), not the corners
    w.stepGenerators();
    const f32 f = g.mForce;
    const VxVector4* cur = w.getCurrentGrid();
    EXPECT_FLOAT_EQ(cur[5].x, f);  // (+10, 0)
    EXPECT_FLOAT_EQ(cur[1].z, -f);  // (0, -10)
    EXPECT_EQ(cur[0].x, 0.0f);  // corner: outside
    EXPECT_EQ(cur[4].x, 0.0f);  // the centre cell: zero direction
    EXPECT_EQ(cur[4].z, 0.0f);

    // Sampling adds the bias everywhere in the box, along the direction to
    // the cell, with no reach test.
    w.mWindGenerator[2].mMaxForce = 2.0f;
    const VxVector4 s = w.getWind({-10.0f, 0.0f, -10.0f, 0.0f});  // corner cell 0
    const f32 b = 2.0f * 0.1f / std::sqrt(2.0f);
    EXPECT_FLOAT_EQ(s.x, -b);
    EXPECT_FLOAT_EQ(s.z, -b);
    EXPECT_EQ(s.w, 0.0f);
    const VxVector4 out = w.getWind({100.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}

TEST(WindField, WaveStepAgainstHandValues) {
    uWind w;
    makeCalm(w, 3, 3, 10.0f);
    w.mDumpingCoef = 0.5f;
    w.getCurrentGrid()[4] = {4.0f, 2.0f, -8.0f, 0.0f};
    w.propagate();
    // The old current grid is now read by getWind.
    EXPECT_FLOAT_EQ(w.getPreviousGrid()[4].x, 4.0f);
    // Edge neighbours: (4 * 0.5 - 0) * 0.5; corners and centre get nothing.
    const VxVector4* next = w.getCurrentGrid();
    for (u32 c : {1u, 3u, 5u, 7u}) {
        EXPECT_FLOAT_EQ(next[c].x, 1.0f) << c;
        EXPECT_FLOAT_EQ(next[c].y, 0.5f) << c;
        EXPECT_FLOAT_EQ(next[c].z, -2.0f) << c;
    }
    for (u32 c : {0u, 2u, 4u, 6u, 8u}) EXPECT_EQ(next[c].x, 0.0f) << c;

    // Second step: centre = (4 * 1 * 0.5 - 4) * 0.5 = -1; the outside
    // neighbours of an edge cell take that cell's previous value (0).
    w.propagate();
    EXPECT_FLOAT_EQ(w.getCurrentGrid()[4].x, -1.0f);
    EXPECT_FLOAT_EQ(w.getCurrentGrid()[0].x, 0.5f);  // (1 + 1) * 0.5 * 0.5
    const VxVector4 s = w.getWind(w.getCellCentre(1));
    EXPECT_FLOAT_EQ(s.x, 1.0f);
}

TEST(WindField, OriginShiftAndSizeChanges) {
    uWind w;
    makeCalm(w, 2, 2, 10.0f);
    w.mWindGenerator[0].setPlaneNormal({0.0f, 0.0f, 0.0f, 0.0f});  // too short: kept as it is
    EXPECT_EQ(w.mWindGenerator[0].mLocalPlaneNormal.z, 0.0f);
    w.mWindGenerator[1].setPlaneNormal({1.0f, 0.0f, 0.0f, 0.0f});
    w.mWindGenerator[1].setPlaneDist(5.0f);
    w.shiftOrigin({100.0f, 1.0f, -50.0f, 0.0f}, {});
    VxVector4 base;
    base = *w.getBasePos(&base);
    EXPECT_FLOAT_EQ(base.x, 100.0f);
    EXPECT_FLOAT_EQ(w.mBoxMin.x, 90.0f);
    EXPECT_FLOAT_EQ(w.mBoxMax.z, -40.0f);
    // The plane holds base - n * dist = (95, ...): d = -95.
    EXPECT_FLOAT_EQ(w.mWindGenerator[1].mWorldPlane.w, -95.0f);
    EXPECT_FLOAT_EQ(w.mWindGenerator[2].mWorldSphere.x, 280.0f);

    // A size change rebuilds cleared grids at once.
    w.getCurrentGrid()[0].x = 3.0f;
    w.setIteratorX(3);
    EXPECT_EQ(w.getCurrentGrid()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(w.mBoxMax.x, 115.0f);

    // A size beyond what a wind allocates leaves it calm, and stepping and
    // sampling stay safe.
    w.setIteratorX(1u << 20);
    w.setIteratorZ(1u << 20);
    EXPECT_EQ(w.getPreviousGrid(), nullptr);
    w.mWindGenerator[0].mBeFlag = true;
    w.mWindGenerator[0].mLogisticTime = 0;
    w.stepGenerators();
    w.propagate();
    EXPECT_EQ(w.getWind(base).x, 0.0f);
    // So does an empty grid.
    w.setIteratorX(0);
    w.stepGenerators();
    w.propagate();
    EXPECT_EQ(w.getCellIndex(base), -1);
}

TEST(WindField, ShallowFluidStaysFlatAndFlowsFromARaisedColumn) {
    uShallowWind w;
    EXPECT_EQ(w.getIteratorX(), 40u);
    for (auto& g : w.mWindGenerator) g.mBeFlag = false;
    w.setIteratorX(7);
    w.setIteratorZ(7);
    EXPECT_FLOAT_EQ(w.mRefSurface, 50.0f);
    EXPECT_FLOAT_EQ(w.mEta[10], 50.0f);

    // A flat surface has no gradient: the output stays calm.
    w.stepGenerators();
    w.propagate();
    for (u32 c = 0; c < 49; ++c) {
        ASSERT_EQ(w.getPreviousGrid()[c].x, 0.0f) << c;
        ASSERT_EQ(w.getPreviousGrid()[c].z, 0.0f) << c;
    }

    // A source pushing up at the centre cell raises its column (clamped).
    w.getCurrentGrid()[24].y = 20000.0f;
    w.mDumpingCoef = 1.0f;
    w.stepGenerators();
    EXPECT_FLOAT_EQ(w.mDepth[24], 10000.0f);
    w.propagate();
    // Flow leaves the column: u at the face to its right (cell 25) points +x,
    // at its own face (cell 24) points -x; likewise v along z.
    EXPECT_GT(w.getPreviousGrid()[25].x, 0.0f);
    EXPECT_LT(w.getPreviousGrid()[24].x, 0.0f);
    EXPECT_GT(w.getPreviousGrid()[31].z, 0.0f);
    EXPECT_LT(w.getPreviousGrid()[24].z, 0.0f);
    // Borders keep the reference surface.
    EXPECT_FLOAT_EQ(w.mDepth[7 + 1], 50.0f);
    for (int i = 0; i < 50; ++i) {
        w.stepGenerators();
        w.propagate();
    }
    for (u32 c = 0; c < 49; ++c) ASSERT_TRUE(std::isfinite(w.getPreviousGrid()[c].x)) << c;
}

}  // namespace
