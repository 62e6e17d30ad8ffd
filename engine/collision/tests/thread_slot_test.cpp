// Thread slots on each kind of thread, and queries from many job threads at
// once on one tree, each with nested queries in its callbacks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "platform/sys/Event.h"

namespace thread_slot_test {

using namespace collision_test;

namespace {

class SlotProbe : public VxObject {
public:
    void look(uintptr_t index) {
        mSlots[index] = getThreadSlot();
        mJob[index] = sMain::getInstance()->getJobThreadIndex();
        if (mArrived.fetch_add(1) + 1 == mExpected) mDone.set();
        // Holds the worker until every job has started, so each runs on a thread of its own.
        if (!mAllStarted.wait(60000)) mTimedOut = true;
    }
    void lookDelay(uintptr_t) {
        mDelaySlot = getThreadSlot();
        mDelayIndex = sMain::getInstance()->getDelayJobThreadIndex();
        mDone.set();
    }

    s32 mSlots[16] = {};
    s32 mJob[16] = {};
    std::atomic<u32> mArrived{0};
    std::atomic<bool> mTimedOut{false};
    u32 mExpected = 0;
    s32 mDelaySlot = -9;
    s32 mDelayIndex = -9;
    platform::Event mDone{true};
    platform::Event mAllStarted{true};
};

TEST(ThreadSlotTest, EachKindOfThreadGetsItsSlot) {
    // No main system: every thread is an outside thread.
    EXPECT_EQ(getThreadSlot(), kCollisionOtherThreadSlot);

    sMain main;
    main.mCPULogicalProcessorNum = 8;
    EXPECT_EQ(getThreadSlot(), 0);  // the thread that runs the job system
    s32 plain = -9;
    std::thread([&] { plain = getThreadSlot(); }).join();
    EXPECT_EQ(plain, 40);

    // Parallel workers: one job per thread, each waiting for the others.
    main.setJobThreadNum(4);
    main.waitFrame();
    ASSERT_EQ(main.getFrameJobThreadNum(), 4u);
    SlotProbe probe;
    probe.mExpected = 4;
    std::thread release([&] {
        probe.mDone.wait();
        probe.mAllStarted.set();
    });
    for (uintptr_t i = 0; i < 4; ++i) main.addJob(sMain::JOB_ARG, &probe, sMain::jobMethod<&SlotProbe::look>(), i);
    main.runJobs(sMain::JOB_ARG);
    release.join();
    ASSERT_FALSE(probe.mTimedOut);
    std::vector<s32> slots(probe.mSlots, probe.mSlots + 4);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<s32>{0, 1, 2, 3}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(probe.mSlots[i], probe.mJob[i]);

    // A delay-job thread: 16 plus its number.
    ASSERT_GT(main.getDelayJobThreadNum(), 0u);
    probe.mDone.reset();
    main.queueDelayJob(&probe, sMain::jobMethod<&SlotProbe::lookDelay>(), 0);
    ASSERT_TRUE(probe.mDone.wait(60000));
    EXPECT_GE(probe.mDelayIndex, 0);
    EXPECT_EQ(probe.mDelaySlot, 16 + probe.mDelayIndex);
    EXPECT_LE(probe.mDelaySlot, 23);
    main.stopJobThreads();
}

// ---- Queries from many threads with nested queries ----

struct Scene {
    cDynamicBVHCollision tree;
    std::vector<VxAABB> boxes;
};

struct NestedQuery {
    const Scene* scene;
    int depth;  // queries still to start from each callback
    s32 slot;
    std::vector<void*>* outer;
    u64 found = 0;
};

int nestedCallback(void* context, const VxGeometry*, void* user, void*) {
    auto* q = static_cast<NestedQuery*>(context);
    ++q->found;
    if (q->outer) q->outer->push_back(user);
    if (q->depth > 0) {
        // A query around the leaf just found, started from inside the walk.
        const VxAABB& b = q->scene->boxes[reinterpret_cast<uintptr_t>(user) - 1];
        VxGeomAABB around;
        around.mAABB =
            box(b.minpos.x - 1, b.minpos.y - 1, b.minpos.z - 1, b.maxpos.x + 1, b.maxpos.y + 1, b.maxpos.z + 1);
        NestedQuery inner{q->scene, q->depth - 1, q->slot, nullptr, 0};
        q->scene->tree.collisionTreeQuery(&around, &inner, nestedCallback, nullptr, false, q->slot);
        q->found += inner.found;
    }
    return 0;
}

void buildScene(Scene& scene, int count) {
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>((i * 37) % 50), y = static_cast<float>((i * 11) % 7),
                    z = static_cast<float>((i * 53) % 40);
        scene.boxes.push_back(box(x, y, z, x + 1.5f, y + 1.5f, z + 1.5f));
        scene.tree.collisionTreeInsert(scene.boxes.back(), tag(static_cast<uintptr_t>(i + 1)));
    }
}

u64 nestedCount(const Scene& scene, int depth, bool recursive) {
    VxGeomAABB all;
    all.mAABB = box(-100, -100, -100, 100, 100, 100);
    NestedQuery q{&scene, depth, -1, nullptr, 0};
    if (recursive) {
        scene.tree.collisionTreeQueryRecursive(&all, &q, nestedCallback, nullptr, false);
    } else {
        scene.tree.collisionTreeQuery(&all, &q, nestedCallback, nullptr, false, -1);
    }
    return q.found;
}

TEST(NestedQueryTest, NestedQueriesTakeLevelsOfTheirOwnAndAFourthWalksByRecursion) {
    cDynamicBVHCollision::collisionTreeDestroyWorkAreas();
    CountedCategory heap(kCollisionCategory);
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
    ASSERT_EQ(heap->mLive.size(), 1u);  // the block of stacks

    Scene scene;
    buildScene(scene, 60);
    // Depth 2: three queries in progress at once, each on its own level's
    // stack; the outer walks still report every leaf.
    std::vector<void*> outer;
    VxGeomAABB all;
    all.mAABB = box(-100, -100, -100, 100, 100, 100);
    NestedQuery q{&scene, 2, 5, &outer, 0};
    scene.tree.collisionTreeQuery(&all, &q, nestedCallback, nullptr, false, 5);
    std::sort(outer.begin(), outer.end());
    ASSERT_EQ(outer.size(), 60u);
    for (uintptr_t i = 0; i < 60; ++i) EXPECT_EQ(outer[i], tag(i + 1));
    // The three levels of slot 5 each grew a stack of their own.
    const size_t stacks = heap->mLive.size() - 1;
    EXPECT_EQ(stacks, 3u);

    // Depth 4 and 6: a fourth and later queries have no level; they walk by
    // recursion, take no stack and share none, and find what the
    // recursive walk finds.
    for (int depth : {3, 5}) {
        const u32 allocs = heap->mAllocs;
        EXPECT_EQ(nestedCount(scene, depth, false), nestedCount(scene, depth, true));
        // Slot 40 (this thread outside a job system) grows its three levels once.
        if (depth == 5) {
            EXPECT_EQ(heap->mAllocs, allocs);
        }
    }
    // Once grown, queries allocate nothing.
    const u32 allocs = heap->mAllocs;
    for (int i = 0; i < 10; ++i) nestedCount(scene, 2, false);
    EXPECT_EQ(heap->mAllocs, allocs);

    // Reset frees every stack's entries; destroy frees the stacks.
    cDynamicBVHCollision::collisionTreeResetWorkAreas();
    EXPECT_EQ(heap->mLive.size(), 1u);
    cDynamicBVHCollision::collisionTreeDestroyWorkAreas();
    EXPECT_TRUE(heap->mLive.empty());
    // Without work areas queries still answer, by recursion.
    EXPECT_EQ(nestedCount(scene, 1, false), nestedCount(scene, 1, true));
    EXPECT_TRUE(heap->mLive.empty());
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
    EXPECT_EQ(nestedCount(scene, 1, false), nestedCount(scene, 1, true));
    // A slot outside the table walks by recursion too.
    VxGeomAABB one;
    one.mAABB = scene.boxes[0];
    std::vector<void*> found;
    scene.tree.collisionTreeQuery(&one, &found, collect, nullptr, false, 41);
    EXPECT_NE(std::find(found.begin(), found.end(), tag(1)), found.end());
    cDynamicBVHCollision::collisionTreeDestroyWorkAreas();
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
}

TEST(NestedQueryTest, AStackThatCannotGrowFinishesItsWalkByRecursion) {
    cDynamicBVHCollision::collisionTreeDestroyWorkAreas();
    Scene scene;
    buildScene(scene, 300);
    const u64 expected = nestedCount(scene, 1, true);
    {
        CountedCategory heap(kCollisionCategory);
        cDynamicBVHCollision::collisionTreeCreateWorkAreas();
        // The first two entries of a stack, then nothing more.
        heap->mAllowance = 1;
        EXPECT_EQ(nestedCount(scene, 1, false), expected);
        // No stack at all.
        cDynamicBVHCollision::collisionTreeResetWorkAreas();
        heap->mAllowance = 0;
        EXPECT_EQ(nestedCount(scene, 1, false), expected);
        heap->mAllowance = -1;
        cDynamicBVHCollision::collisionTreeDestroyWorkAreas();
        // The work areas themselves cannot be had: queries walk by recursion.
        heap->mRefuse = true;
        cDynamicBVHCollision::collisionTreeCreateWorkAreas();
        EXPECT_EQ(nestedCount(scene, 1, false), expected);
        EXPECT_TRUE(heap->mLive.empty());
    }
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
}

class QueryJob : public VxObject {
public:
    void run(uintptr_t index) { mCounts[index] = nestedCount(*mpScene, 2, false); }
    const Scene* mpScene = nullptr;
    std::vector<u64> mCounts;
};

TEST(NestedQueryTest, JobThreadsQueryOneTreeAtOnce) {
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
    Scene scene;
    buildScene(scene, 200);
    const u64 expected = nestedCount(scene, 2, true);
    sMain main;
    main.mCPULogicalProcessorNum = 8;
    main.setJobThreadNum(8);
    main.waitFrame();
    QueryJob job;
    job.mpScene = &scene;
    job.mCounts.assign(64, 0);
    for (uintptr_t i = 0; i < 64; ++i) main.addJob(sMain::JOB_ARG, &job, sMain::jobMethod<&QueryJob::run>(), i);
    main.runJobs(sMain::JOB_ARG);
    for (u64 c : job.mCounts) EXPECT_EQ(c, expected);
    main.stopJobThreads();
}

}  // namespace

}  // namespace thread_slot_test
