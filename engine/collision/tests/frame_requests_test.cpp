// A frame of the collision system with job threads: while the jobs query
// the registered meshes, they also queue moves, a move of the parts that
// share an identifier, a registration and an unregistration. The queries
// of the jobs see the objects as they were before the frame (only the
// unregistered object leaves at once); the update that follows the jobs
// applies every request.

#include <gtest/gtest.h>

#include <atomic>

#include "engine/app/sMain.h"
#include "engine/collision/sCollisionSystem.h"
#include "testing/CollisionMeshSupport.h"

namespace frame_requests_test {

using namespace collision_test;

// The height at which a vertical segment at (x, 0) meets something; -99
// when it meets nothing.
float groundAt(sCollision::System& sys, float x) {
    const VxVector4 seg[2] = {{x, 8, 0, 1}, {x, -8, 0, 1}};
    sCollision::TriangleInfo hit;
    if (!sys.checkLineSegment(seg, 0, &hit, sCollision::Param())) return -99.0f;
    return hit.mHitPos.y;
}

rCollisionWriter::Part partWithId(float x, u16 id) {
    rCollisionWriter::Part p = floorPart(x, 0, 0, 1);
    p.mId = id;
    return p;
}

VxMatrix lifted(float y) { return sCollision::collisionPoseMatrix({0, y, 0, 0}, {0, 0, 0, 1}); }

class Frame : public VxObject {
public:
    // Probes every mesh as it stands before the frame's requests; job k
    // also queues request k % 4.
    void job(uintptr_t k) {
        switch (k % 4) {
            case 0: mQueued += mpSys->reserveMoveSbc(mA, lifted(3), 0) ? 1 : 0; break;
            case 1: mQueued += mpSys->reserveMoveSbcPartsById(mParts, 7, lifted(2), 0) ? 1 : 0; break;
            case 2: mQueued += mpSys->reserveRegisterSbc(mpLate, &mLateIndex, -1, 0) ? 1 : 0; break;
            case 3:
                mpSys->unregisterSbc(mGone);
                ++mQueued;
                // Gone for this thread from now on.
                if (groundAt(*mpSys, 40) != -99.0f) ++mWrong;
                break;
        }
        for (int i = 0; i < 40; ++i) {
            const struct { float x, y; } before[] = {{0, 0}, {10, 0}, {14, 0}, {18, 0}, {30, -99}};
            for (const auto& b : before)
                if (groundAt(*mpSys, b.x) != b.y) ++mWrong;
        }
    }

    sCollision::System* mpSys = nullptr;
    rCollision* mpLate = nullptr;
    s32 mA = -1, mParts = -1, mGone = -1;
    s32 mLateIndex = -2;
    std::atomic<u32> mQueued{0};
    std::atomic<u32> mWrong{0};
};

TEST(FrameRequestsTest, JobsQueryTheFrameBeforeAndTheUpdateAppliesTheirRequests) {
    sMain main;
    main.mCPULogicalProcessorNum = 8;
    main.setJobThreadNum(4);
    main.waitFrame();
    rCollision* a = makeMesh({floorPart(0, 0, 0, 1)});
    rCollision* parts = makeMesh({partWithId(10, 7), partWithId(14, 7), partWithId(18, 3)});
    rCollision* late = makeMesh({floorPart(30, 0, 0, 1)});
    rCollision* gone = makeMesh({floorPart(40, 0, 0, 1)});
    ASSERT_TRUE(a && parts && late && gone);
    {
        sCollision::System sys;
        Frame frame;
        frame.mpSys = &sys;
        frame.mpLate = late;
        frame.mA = sys.registerSbc(a, -1, 0, false, 0);
        frame.mParts = sys.registerSbc(parts, -1, 0, false, 0);
        frame.mGone = sys.registerSbc(gone, -1, 0, false, 0);
        EXPECT_EQ(groundAt(sys, 40), 0.0f);

        for (uintptr_t k = 0; k < 8; ++k) main.addJob(sMain::JOB_ARG, &frame, sMain::jobMethod<&Frame::job>(), k);
        main.runJobs(sMain::JOB_ARG);
        EXPECT_EQ(frame.mQueued.load(), 8u);
        EXPECT_EQ(frame.mWrong.load(), 0u);
        // Nothing has moved until the update.
        EXPECT_EQ(groundAt(sys, 0), 0.0f);
        EXPECT_EQ(frame.mLateIndex, -2);
        EXPECT_GT(sys.getPendingRegisters(), 0);

        sys.update();
        EXPECT_EQ(sys.getPendingMoves(), 0);
        EXPECT_EQ(sys.getPendingObjectMoves(), 0);
        EXPECT_EQ(sys.getPendingRegisters(), 0);
        EXPECT_EQ(sys.getPendingUnregisters(), 0);
        const struct { float x, y; } after[] = {{0, 3}, {10, 2}, {14, 2}, {18, 0}, {30, 0}, {40, -99}};
        for (const auto& c : after) EXPECT_NEAR(groundAt(sys, c.x), c.y, 1e-5f) << c.x;
        // Queued registrations allow duplicates: two jobs, two objects.
        ASSERT_GE(frame.mLateIndex, 0);
        EXPECT_EQ(sys.getSbcObject(frame.mLateIndex), late);
        u32 lateObjects = 0;
        for (u32 i = 0; i < sys.getSbcNum(); ++i) lateObjects += sys.getSbcObject(static_cast<s32>(i)) == late ? 1 : 0;
        EXPECT_EQ(lateObjects, 2u);
        // The unregistered object's slot was free for the registrations,
        // which come last.
        for (u32 i = 0; i < sys.getSbcNum(); ++i) EXPECT_NE(sys.getSbcObject(static_cast<s32>(i)), gone);
        sys.reset();
    }
    for (rCollision* m : {a, parts, late, gone}) m->release();
    main.stopJobThreads();
}

TEST(FrameRequestsTest, RequestsAreRefusedOrKeptAsThePartsSay) {
    rCollision* parts = makeMesh({partWithId(10, 7), partWithId(14, 7), partWithId(18, 3)});
    ASSERT_NE(parts, nullptr);
    {
        sCollision::System sys;
        const s32 p = sys.registerSbc(parts, -1, 0, false, 0);
        // No part has identifier 5: nothing queued, and no refusal.
        EXPECT_TRUE(sys.reserveMoveSbcPartsById(p, 5, lifted(1), 0));
        EXPECT_EQ(sys.getPendingMoves(), 0);
        EXPECT_FALSE(sys.reserveMoveSbcPartsById(p + 1, 7, lifted(1), 0));
        // A disabled part refuses its move, so the whole request says false,
        // while the other part with the identifier is still queued.
        sys.setSbcPartEnabled(p, 1, 0);
        EXPECT_FALSE(sys.reserveMoveSbcPartsById(p, 7, {0, 1, 0, 0}, {0, 0, 0, 1}, 0));
        EXPECT_EQ(sys.getPendingMoves(), 1);
        EXPECT_FALSE(sys.reserveRegisterSbc(nullptr, nullptr));
        sys.update();
        EXPECT_NEAR(groundAt(sys, 10), 1.0f, 1e-5f);
        EXPECT_EQ(groundAt(sys, 14), -99.0f);  // a disabled part takes no part in queries
        EXPECT_NEAR(groundAt(sys, 18), 0.0f, 1e-5f);

        // A queued registration holds its mesh until it is applied; a reset
        // drops it with its reference.
        rCollision* late = makeMesh({floorPart(30, 0, 0, 1)});
        ASSERT_NE(late, nullptr);
        s32 index = -2;
        const s32 refs = late->getRefCount();
        ASSERT_TRUE(sys.reserveRegisterSbc(late, &index));
        EXPECT_EQ(late->getRefCount(), refs + 1);
        EXPECT_EQ(groundAt(sys, 30), -99.0f);
        sys.reset();
        EXPECT_EQ(index, -2);
        EXPECT_EQ(late->getRefCount(), refs);
        // Applied, the request gives its reference to the new object.
        ASSERT_TRUE(sys.reserveRegisterSbc(late, &index));
        sys.update();
        EXPECT_GE(index, 0);
        EXPECT_EQ(late->getRefCount(), refs + 1);
        EXPECT_NEAR(groundAt(sys, 30), 0.0f, 1e-5f);
        sys.reset();
        EXPECT_EQ(late->getRefCount(), refs);
        late->release();
    }
    parts->release();
}

TEST(FrameRequestsTest, PartMatrixOfTheFirstPartWithTheIdentifier) {
    rCollision* parts = makeMesh({partWithId(10, 7), partWithId(14, 7), partWithId(18, 3)});
    ASSERT_NE(parts, nullptr);
    {
        sCollision::System sys;
        const s32 p = sys.registerSbc(parts, -1, 0, false, 0);
        VxMatrix m{};
        // Never moved: the identity.
        ASSERT_TRUE(sys.getSbcPartMatrix(p, 3, &m));
        EXPECT_EQ(m.m[3][1], 0.0f);
        EXPECT_EQ(m.m[0][0], 1.0f);
        const VxMatrix two = lifted(2), five = lifted(5);
        ASSERT_TRUE(sys.moveSbcPartNow(p, 0, &two, 0));
        ASSERT_TRUE(sys.moveSbcPartNow(p, 1, &five, 0));
        ASSERT_TRUE(sys.getSbcPartMatrix(p, 7, &m));
        EXPECT_FLOAT_EQ(m.m[3][1], 2.0f);  // the first of the two parts with identifier 7
        // Refusals leave out as it was.
        m.m[3][1] = 42.0f;
        EXPECT_FALSE(sys.getSbcPartMatrix(p, 5, &m));
        EXPECT_FALSE(sys.getSbcPartMatrix(p + 1, 7, &m));
        EXPECT_FALSE(sys.getSbcPartMatrix(-1, 7, &m));
        EXPECT_FALSE(sys.getSbcPartMatrix(p, 7, nullptr));
        EXPECT_EQ(m.m[3][1], 42.0f);

        u32 word = 0;
        sys.getDebugColor(&word);
        EXPECT_EQ(word, 0xff808080u);
        sys.getDefaultAttribute(&word);
        EXPECT_EQ(word, 0x3fffffffu);
    }
    parts->release();
}

TEST(FrameRequestsTest, TheObjectTableIsTheBroadPhasesOwningArray) {
    rCollision* mesh = makeMesh({floorPart(0, 0, 0, 1)});
    ASSERT_NE(mesh, nullptr);
    {
        sCollision::System sys;
        sCollision::cSbcArrayBP& table = sys.getBroadPhase();
        EXPECT_TRUE(table.isKindOf(&sCollision::cColArray::DTI));
        EXPECT_TRUE(table.mAutoDelete);
        const s32 a = sys.registerSbc(mesh, -1, 0, true, 0), b = sys.registerSbc(mesh, -1, 0, true, 0);
        ASSERT_EQ(table.getLength(), 2u);
        EXPECT_EQ(table.get(static_cast<u32>(b)), sys.getSbc(b));
        EXPECT_TRUE(sys.getSbc(a)->isKindOf(&sCollision::Sbc::DTI));
        // A freed slot is the next registration's.
        sys.unregisterSbc(a);
        sys.update();
        EXPECT_EQ(sys.registerSbc(mesh, -1, 0, true, 0), a);
        sys.reset();
        EXPECT_EQ(table.getLength(), 0u);
    }
    mesh->release();
}

}  // namespace frame_requests_test
