// The grass system: detail levels, the shared index lists, the point map's
// shared targets, the mark list's cap and the marks a grass draw takes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Texture.h"
#include "engine/scene/uCoord.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrassMark.h"

namespace grass_system_test {

namespace {

VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }

// Forces the active state through the registered property list, so a test need not run the unit
// through its normal start. The name must match what registerProperties puts in the list, because
// the lookup result is used without a null check.
void activate(cUnit& unit) {
    VxPropertyList list;
    unit.registerProperties(&list);
    list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
}

class GrassSystem : public ::testing::Test {
protected:
    // Built anew for each test. It is the object sGrass::getInstance() returns, and marks
    // constructed during a test turn up in it without being added by hand.
    sGrass grass;
};

TEST_F(GrassSystem, DetailLevelByDistance) {
    // Settings 0 to 2 are levels in themselves and ignore the distance; setting 3 below makes the
    // distance decide.
    for (u32 fixed : {0u, 1u, 2u}) {
        grass.mLOD = fixed;
        for (f32 d : {0.0f, 5000.0f, 1e9f}) EXPECT_EQ(grass.getLOD(d), fixed);
    }
    grass.mLOD = 3;
    struct Case {
        f32 begin, end, distance;
        u32 level;
    } cases[] = {
        {1000, 8000, 0, 0},    {1000, 8000, 1000, 0}, {1000, 8000, 4499, 0},
        {1000, 8000, 4500, 1}, {1000, 8000, 7999, 1}, {1000, 8000, 8000, 2},
        {1000, 8000, 1e9f, 2}, {500, 500, 499, 0},    {500, 500, 501, 2},
    };
    // Level 1 starts halfway between begin and end, (1000 + 8000) / 2 = 4500, so 4499 still gives
    // 0. Level 2 starts at the end distance itself. With begin and end both 500 the middle band
    // has no width, and 499 and 501 give 0 and 2 with no level 1 between.
    for (const Case& c : cases) {
        grass.mLODBeginDistance = c.begin;
        grass.mLODEndDistance = c.end;
        EXPECT_EQ(grass.getLOD(c.distance), c.level) << c.begin << " " << c.end << " " << c.distance;
    }
}

// Blades own 8 vertices and quads 4, so each following element adds 8 or 4 to its indices. The
// shorter blade lists draw the same 8 vertices more coarsely: the 12-index form skips vertices 2
// and 3, the 6-index form skips 2 to 5.
TEST_F(GrassSystem, SharedIndexLists) {
    struct Case {
        void (*fill)(u16*);
        u32 count;
        std::vector<u16> head;
        // Wraps for fillBlade6: 10920 * 8 + 7 = 87367 does not fit u16 and is stored as 87367 -
        // 65536 = 21831.
        u32 last;
    } cases[] = {
        {&sGrass::fillBlade18, 3640 * 18, {1, 0, 3, 0, 2, 3, 4, 3, 2, 3, 4, 5, 5, 4, 7, 4, 6, 7, 9, 8}, 3639 * 8 + 7},
        {&sGrass::fillBlade12, 5460 * 12, {1, 0, 5, 0, 4, 5, 5, 4, 7, 4, 6, 7, 9}, 5459 * 8 + 7},
        {&sGrass::fillBlade6, 10921 * 6, {1, 0, 7, 0, 6, 7, 9}, static_cast<u16>(10920 * 8 + 7)},
        {&sGrass::fillBladePoints, 3640, {0, 8, 16}, 3639 * 8},
        {&sGrass::fillQuad6, 10922 * 6, {1, 0, 3, 0, 2, 3, 5, 4}, 10921 * 4 + 3},
        {&sGrass::fillQuadPoints, 10922, {0, 4, 8}, 10921 * 4},
    };
    for (const Case& c : cases) {
        // The preset 0xABCD equals none of the expected last values, so a fill that stops one
        // entry early fails as surely as one that writes too far.
        std::vector<u16> out(c.count + 1, 0xABCD);
        c.fill(out.data());
        EXPECT_EQ(std::vector<u16>(out.begin(), out.begin() + c.head.size()), c.head) << c.count;
        EXPECT_EQ(out[c.count - 1], static_cast<u16>(c.last)) << c.count;
        EXPECT_EQ(out[c.count], 0xABCD) << c.count;  // nothing past the list
    }
    // No setup call comes before this, so the buffers must exist once the system is constructed.
    for (auto* b : {grass.mpIndexBlade18, grass.mpIndexBlade12, grass.mpIndexBlade6, grass.mpIndexBladePoint,
                    grass.mpIndexQuad6, grass.mpIndexQuadPoint})
        EXPECT_NE(b, nullptr);
    EXPECT_NE(grass.mpVertexCorner, nullptr);
    EXPECT_EQ(sGrass::getInstance(), &grass);
}

TEST_F(GrassSystem, PointMapTargetsAreSharedUntilTheLastRelease) {
    // The size has to be set before the first acquire, since the mapping checked below is derived
    // from it.
    grass.mPointMapSize = 256;
    grass.acquirePointMap();
    nDraw::Texture* target = grass.mpTarget;
    ASSERT_NE(target, nullptr);
    ASSERT_NE(grass.mpPointMapDepth, nullptr);
    // A second acquire adds a reference to the same texture instead of making a new one, hence the
    // count of 2 and the need for two releases.
    grass.acquirePointMap();
    EXPECT_EQ(grass.mpTarget, target);
    EXPECT_EQ(target->getRefCount(), 2);
    // From the size 256: half of it, 128, then the reciprocal 1 / 128, then minus half a texel,
    // -0.5 / 256.
    const f32 mapping[8] = {128, 128, 1.0f / 128, 1.0f / 128, -0.5f / 256, -0.5f / 256, 0, 0};
    for (u32 i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(grass.mPointMapMapping[i], mapping[i]) << i;
    grass.releasePointMap();
    EXPECT_EQ(grass.mpTarget, target);
    EXPECT_NE(grass.mpPointMapDepth, nullptr);
    grass.releasePointMap();
    EXPECT_EQ(grass.mpTarget, nullptr);
    EXPECT_EQ(grass.mpPointMapDepth, nullptr);
    grass.releasePointMap();  // nothing held: nothing happens
}

TEST_F(GrassSystem, GrassFieldsRegisterInOrder) {
    uCoord a, b;
    grass.addGrass(&a);
    grass.addGrass(&b);
    grass.removeGrass(&a);
    // Removing a field that is no longer listed must change nothing; in particular it must not
    // take b out.
    grass.removeGrass(&a);
    ASSERT_EQ(grass.getGrassNum(), 1u);
    EXPECT_EQ(grass.getGrass(0), &b);
}

TEST_F(GrassSystem, TheMarkAfterTheFiveHundredTwelfthKillsTheOldest) {
    std::vector<std::unique_ptr<uGrassMarkPoint>> marks;
    // Constructing a mark registers it. The 513th exceeds the cap of 512, so marks[0] is killed
    // and dropped from the list, and marks[1] moves to index 0. The vector still owns the dropped
    // mark, so its state can be read.
    for (u32 i = 0; i < 513; ++i) marks.push_back(std::make_unique<uGrassMarkPoint>());
    EXPECT_EQ(grass.getMarkNum(), 512u);
    EXPECT_EQ(marks[0]->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(marks[1]->getState(), cUnit::STATE_NEW);
    EXPECT_EQ(grass.getMark(0), marks[1].get());
    EXPECT_EQ(grass.getMark(511), marks[512].get());
    // Destroying a mark takes it off the list. Element 5 is one of the 512 still registered, so
    // 511 remain.
    marks.erase(marks.begin() + 5);
    EXPECT_EQ(grass.getMarkNum(), 511u);
}

class MarkGathering : public GrassSystem {
protected:
    // A point or line mark at x with a priority, active and drawn.
    uGrassMark* add(bool point, f32 x, u32 priority) {
        std::unique_ptr<uGrassMark> m;
        if (point)
            m = std::make_unique<uGrassMarkPoint>(v(x, 0, 0), 1.0f);
        else
            m = std::make_unique<uGrassMarkLine>(v(x, 0, 0), v(x, 0, 1), 1.0f);
        m->Priority = priority;
        // Places the shape in the world, and activate() then takes the mark out of STATE_NEW;
        // gatherMarks passes over marks that are still new.
        m->movePassB();
        activate(*m);
        marks.push_back(std::move(m));
        // The pointer stays valid while marks holds the entry: growth of the vector moves the
        // owners, not the marks.
        return marks.back().get();
    }
    std::vector<uGrassMark*> gather(u32* points = nullptr) {
        // Eight slots are the most gatherMarks may fill; the priority test offers ten marks to
        // prove that limit.
        uGrassMark* out[8] = {};
        u32 p = 0;
        const u32 n = grass.gatherMarks(box, out, &p);
        if (points) *points = p;
        return std::vector<uGrassMark*>(out, out + n);
    }
    VxVector4 box[2] = {v(-5, -5, -5), v(5, 5, 5)};
    // Being a member of the derived fixture, this is destroyed before grass in the base, so the
    // marks can still unregister from a living system.
    std::vector<std::unique_ptr<uGrassMark>> marks;
};

TEST_F(MarkGathering, HighestPrioritiesFirstAndArrivalOrderAmongEquals) {
    // Eleven slots let the index equal the priority; slot 0 stays null. Of priorities 1 to 10 the
    // result keeps 10 down to 3, and 2 and 1 find no room.
    std::vector<uGrassMark*> byPriority(11);
    for (u32 p = 1; p <= 10; ++p) byPriority[p] = add(true, 0, p);
    const auto got = gather();
    ASSERT_EQ(got.size(), 8u);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(got[i], byPriority[10 - i]) << i;

    // Empties the system's list as well, through the marks' destructors; otherwise the ten earlier
    // marks would compete with the next two.
    marks.clear();
    uGrassMark* first = add(true, 0, 4);
    uGrassMark* second = add(true, 0, 4);
    EXPECT_EQ(gather(), (std::vector<uGrassMark*>{first, second}));
}

TEST_F(MarkGathering, PointMarksFirstThenLinesInReverse) {
    uGrassMark* lineLow = add(false, 0, 1);
    uGrassMark* p1 = add(true, 0, 9);
    uGrassMark* lineHigh = add(false, 0, 7);
    uGrassMark* p2 = add(true, 0, 5);
    uGrassMark* p3 = add(true, 0, 3);
    u32 points = 0;
    // Points run from high to low priority (9, 5, 3) and lines from low to high (1, 7). The point
    // count is therefore also the index of the first line.
    EXPECT_EQ(gather(&points), (std::vector<uGrassMark*>{p1, p2, p3, lineLow, lineHigh}));
    EXPECT_EQ(points, 3u);
}

TEST_F(MarkGathering, OnlyActiveDrawnOverlappingMarks) {
    uGrassMark* touching = add(true, 6, 1);  // box 5..7 touches the query's 5
    add(true, 7, 1);  // 6..8: outside
    // Overlaps the box and is active, so only the draw flag can keep it out. The marks after it
    // likewise fail on their state alone.
    uGrassMark* hidden = add(true, 0, 1);
    hidden->setDraw(false);
    uGrassMark* dying = add(true, 0, 1);
    dying->kill();
    auto* fresh = new uGrassMarkPoint(v(0, 0, 0), 1.0f);  // still new
    fresh->movePassB();
    marks.emplace_back(fresh);
    EXPECT_EQ(gather(), (std::vector<uGrassMark*>{touching}));
}

TEST_F(MarkGathering, MarkShapes) {
    uCoord parent;
    parent.mPos = v(10, 0, 0);
    // Nothing else updates the parent here, so both matrices are built by hand, local before
    // world.
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    uGrassMarkLine line(v(0, 0, 0), v(0, 0, 4), 1.0f);
    line.mHeadAttenuation = 3.0f;
    line.setParent(&parent);
    line.movePassB();
    // A holds the tail in world space with its radius in w. B holds the vector from tail to head,
    // and its w is the change in radius, 3 - 1 = 2.
    const VxVector4 a = line.getShapeA(), b = line.getShapeB();
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(a.w, 1.0f);
    EXPECT_EQ(b.z, 4.0f);
    EXPECT_EQ(b.w, 2.0f);
    VxAABB bounds;
    // The head's radius 3 gives x from 10 - 3 = 7 and z up to 4 + 3 = 7; the tail's radius 1 gives
    // z from 0 - 1 = -1.
    ASSERT_TRUE(line.getBounds(&bounds));
    // Both end spheres inside.
    EXPECT_EQ(bounds.minpos.x, 7.0f);
    EXPECT_EQ(bounds.maxpos.z, 7.0f);
    EXPECT_EQ(bounds.minpos.z, -1.0f);

    uGrassMarkPoint point(v(1, 2, 3), 2.0f);
    point.setParent(&parent);
    point.movePassB();
    EXPECT_EQ(point.getShapeA().x, 11.0f);
    const VxVector4 zero = point.getShapeB();
    EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0.0f);

    // A dead parent kills the mark; the local points serve for that pass.
    parent.kill();
    point.movePassB();
    line.movePassB();
    EXPECT_EQ(point.getState(), cUnit::STATE_DYING);
    EXPECT_EQ(line.getState(), cUnit::STATE_DYING);
    EXPECT_EQ(point.getShapeA().x, 1.0f);
    EXPECT_EQ(line.getShapeA().x, 0.0f);
}

}  // namespace

}  // namespace grass_system_test
