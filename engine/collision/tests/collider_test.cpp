/*
 * Drives the collider through frames of registering nodes, stepping and querying, with nodes built
 * from unit spheres along the x axis. Passive nodes are the targets and active nodes the ones
 * tested against them; a layer mask puts each registration into the current list of every layer it
 * names. The step gathers a list's passive nodes into groups, runs the active ones against them
 * and reports through member callbacks on a listener, and beginning a frame empties the lists for
 * reuse. The last tests repeat this on job threads and through the collision system that owns a
 * collider.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionSystem.h"

namespace collider_test {

namespace {

using nCollision::cCollisionNodeObject;
using sCollision::Collider;
using sCollision::Node;

struct Event {
    u32 code;
    cCollisionNodeObject* node;
    cCollisionNodeObject* other;
    // Which sphere within each of the two nodes took part; a node with several spheres gives one
    // code 0 event per touching pair.
    s32 nodeGeometry, otherGeometry;
};

// Serves as event listener, pair filter and hit listener at once. The vectors have no lock, so it
// suits only steps that run their callbacks on one thread; the job thread test counts with atomics
// instead.
struct Recorder : VxObject {
    std::vector<Event> events;
    std::vector<cCollisionNodeObject*> candidates;  // seen by the pair filter
    std::vector<u32> notified;
    void onEvent(u32 code, cCollisionNodeObject* node, cCollisionNodeObject* other, VxHitResult*, u32, s32, s32 i,
                 s32 j, s32) {
        events.push_back({code, node, other, i, j});
    }
    // Accepting each candidate leaves the hits unchanged, so the list shows just which nodes the
    // search through the groups let come this far.
    bool onPair(cCollisionNodeObject*, cCollisionNodeObject* candidate, s32, s32, u32) {
        candidates.push_back(candidate);
        return true;
    }
    void onNotify(u32 event, Node*, void*, void*, void*, s32, s32, void*, s32) { notified.push_back(event); }
    size_t count(u32 code) const {
        size_t n = 0;
        for (const Event& e : events) n += e.code == code ? 1 : 0;
        return n;
    }
};

// The casts turn pointers to Recorder members into pointers to members of the base class. Calling
// through them is valid only on an object that really is a Recorder, so the listener passed with
// them must be one.
const auto kEvent = static_cast<sCollision::ColliderEventCallback>(&Recorder::onEvent);
const auto kPair = static_cast<sCollision::ColliderPairFilter>(&Recorder::onPair);

// A node with spheres of radius 1 at the given x positions (y, z 0).
std::unique_ptr<Node> node(std::initializer_list<float> xs) {
    // Two such spheres overlap when their centres lie less than 2 apart, which is the measure
    // behind the distances chosen below.
    auto n = std::make_unique<Node>();
    for (float x : xs) {
        VxGeomSphere s;
        s.mSphere.pos = VxVector4{x, 0.0f, 0.0f, 1.0f};
        n->addGeometryExpansion(&s, ~0u, ~0u, nullptr, true, false);
    }
    return n;
}

struct ColliderTest : ::testing::Test {
    Collider collider;
    void SetUp() override { collider.initialize(4); }
};

TEST_F(ColliderTest, GroupsGatherRunsOfTouchingNodes) {
    // With radius 1 the nodes span -1 to 1, 0.5 to 2.5, 2.2 to 4.2 and 19 to 21. The first and
    // third do not touch, but the second bridges them, so the three form one group and the node at
    // 20 stands alone.
    auto a = node({0}), b = node({1.5f}), c = node({3.2f}), d = node({20});
    for (Node* n : {a.get(), b.get(), c.get(), d.get()}) collider.addPassiveNode(n, 1);
    auto active = node({20.5f});
    Recorder rec;
    collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0, nullptr, kPair);
    collider.step();
    sCollision::NodeList* list = collider.getList(0, 0);
    ASSERT_EQ(list->mGroups.size(), 2u);
    EXPECT_EQ(list->mGroups[0]->getNodeNum(), 3u);
    EXPECT_EQ(list->mGroups[1]->getNode(0), d.get());
    EXPECT_EQ(list->mPassiveTotal, 4u);
    EXPECT_EQ(list->mActiveTotal, 1u);
    // The active node spans 19.5 to 21.5 and misses the first group as a whole, so the filter is
    // never asked about that group's three nodes.
    EXPECT_EQ(rec.candidates, (std::vector<cCollisionNodeObject*>{d.get()}));
    EXPECT_EQ(rec.count(4), 1u);
}

TEST_F(ColliderTest, EventsOfOneStep) {
    // The passive node has two spheres inside the active one's reach.
    auto passive = node({0.5f, 1.0f});
    auto active = node({0});
    Recorder activeRec, passiveRec;
    passive->setHitListener(&passiveRec, static_cast<Node::NodeCallback>(&Recorder::onNotify));
    auto idle = node({50});
    Recorder idleRec;
    collider.addPassiveNode(passive.get(), 1);
    collider.addActiveNode(active.get(), 1, &activeRec, kEvent, 7, 0);
    collider.addActiveNode(idle.get(), 1, &idleRec, kEvent, 0, 0);
    collider.step();

    // Code 0 comes once per pair of touching spheres, here at distances 0.5 and 1. Codes 4 and 2
    // come once each although two spheres were hit, and code 3 closes the active node's step.
    EXPECT_EQ(activeRec.count(0), 2u);
    EXPECT_EQ(activeRec.count(4), 1u);
    EXPECT_EQ(activeRec.count(2), 1u);
    EXPECT_EQ(activeRec.count(3), 1u);
    ASSERT_EQ(activeRec.events.size(), 5u);
    EXPECT_EQ(activeRec.events[0].other, passive.get());
    EXPECT_EQ(activeRec.events[0].otherGeometry, 0);
    EXPECT_EQ(activeRec.events[1].otherGeometry, 1);
    EXPECT_EQ(activeRec.events.back().code, 3u);
    // The passive side hears of the hits through its own listener, as event 1, once for each of
    // the two sphere contacts.
    EXPECT_EQ(passiveRec.notified, (std::vector<u32>{1, 1}));

    // Hitting nothing: only the end of the step.
    ASSERT_EQ(idleRec.events.size(), 1u);
    EXPECT_EQ(idleRec.events[0].code, 3u);
}

TEST_F(ColliderTest, LayersKeepNodesApartAndANodeNeverMeetsItself) {
    auto passive = node({0});
    collider.addPassiveNode(passive.get(), 0b101);
    struct Case {
        u32 mask;
        size_t hits;
    };
    // The passive node sits in layers 0 and 2, so the masks for layers 1 and 3 find nothing
    // although the spheres overlap. The four active nodes also overlap one another, which yields
    // no hits because active nodes are tested only against passive ones.
    const Case cases[] = {{0b001, 1}, {0b010, 0}, {0b100, 1}, {0b1000, 0}};
    std::vector<std::unique_ptr<Node>> actives;
    // Held by pointer so that growing the vector does not move a recorder whose address the
    // collider already has.
    std::vector<std::unique_ptr<Recorder>> recs;
    for (const Case& c : cases) {
        actives.push_back(node({0.5f}));
        recs.push_back(std::make_unique<Recorder>());
        collider.addActiveNode(actives.back().get(), c.mask, recs.back().get(), kEvent, 0, 0);
    }
    // Registered both ways: never reported against itself.
    Recorder selfRec;
    auto self = node({100});
    collider.addPassiveNode(self.get(), 1);
    collider.addActiveNode(self.get(), 1, &selfRec, kEvent, 0, 0);
    collider.step();
    for (size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(cases[i].mask);
        EXPECT_EQ(recs[i]->count(4), cases[i].hits);
    }
    EXPECT_EQ(selfRec.count(0), 0u);
    // The active entry is still processed: its end-of-step event arrives even though its only
    // overlap is with itself.
    EXPECT_EQ(selfRec.count(3), 1u);
}

TEST_F(ColliderTest, DisabledColliderIgnoresRegistrations) {
    auto passive = node({0}), active = node({0.5f});
    Recorder rec;
    collider.mDisabled = 1;
    collider.addPassiveNode(passive.get(), 1);
    collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0);
    // Registrations are kept per thread slot, so the check reads the slot of the thread that made
    // the call.
    EXPECT_TRUE(collider.getList(0, 0)->mPassive[getThreadSlot()].empty());
    collider.enableAll();
    EXPECT_EQ(collider.mDisabled, 0);
    // Registrations made while disabled are dropped, not deferred, so both nodes have to be added
    // again.
    collider.addPassiveNode(passive.get(), 1);
    collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0);
    collider.step();
    EXPECT_EQ(rec.count(4), 1u);
}

TEST_F(ColliderTest, BeginFramePoolsInfosAndEmptiesLists) {
    auto passive = node({0}), active = node({0.5f});
    Recorder rec;
    collider.addPassiveNode(passive.get(), 1);
    collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0);
    const u32 slot = static_cast<u32>(getThreadSlot());
    sCollision::NodeList* list = collider.getList(0, 0);
    // Remembered before the step so that the later comparison can prove the same info object comes
    // back from the pool.
    sCollision::ActiveNodeInfo* used = list->mActive[slot][0];
    collider.step();
    EXPECT_EQ(collider.mStepIndex, 1u);
    // Registrations after the step go to the next list.
    collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0);
    EXPECT_EQ(collider.getList(0, 1)->mActive[slot].size(), 1u);

    collider.beginFrame();
    EXPECT_EQ(collider.mStepIndex, 0u);
    EXPECT_TRUE(list->mPassive[slot].empty());
    EXPECT_TRUE(list->mActive[slot].empty());
    // Only one info is expected because pools belong to a list: the registration made after the
    // step went to list 1 and does not return here.
    ASSERT_EQ(list->mInfoPool[slot].size(), 1u);
    collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0);
    EXPECT_EQ(list->mActive[slot][0], used);
    EXPECT_TRUE(list->mInfoPool[slot].empty());
    collider.resetLists();
}

TEST_F(ColliderTest, CheckNodeQueriesOnlyBuiltLists) {
    auto passive = node({0});
    collider.addPassiveNode(passive.get(), 1);
    auto probe = node({0.5f});
    Recorder rec;
    collider.checkNode(probe.get(), 1, 0, &rec, kEvent, 0, 0);  // not built yet
    EXPECT_TRUE(rec.events.empty());
    collider.step();
    collider.checkNode(probe.get(), 1, 0, &rec, kEvent, 0, 0);
    EXPECT_EQ(rec.count(4), 1u);
    EXPECT_EQ(rec.count(2), 1u);
    collider.checkNode(probe.get(), 1, 1, &rec, kEvent, 0, 0);  // list 1 not built this frame
    // The recorder is not cleared between calls, so an unchanged count of 1 means the query of
    // list 1 added nothing.
    EXPECT_EQ(rec.count(4), 1u);
}

TEST_F(ColliderTest, SetupRunsOncePerStepForEachNode) {
    struct Owner : VxObject {
        int calls = 0;
        void onSetup() { ++calls; }
    } owner;
    auto passive = node({0});
    passive->mpSetupFunc = static_cast<cCollisionNodeObject::SetupFunc>(&Owner::onSetup);
    passive->Owner = &owner;
    // Moving the shape after registration: the step's setup recomputes the box.
    static_cast<VxGeomSphere*>(passive->getGeometryShape(0))->mSphere.pos.x = 10.0f;
    // Two layers mean two lists that hold the same node, yet the setup must run once for the step
    // and not once per list.
    collider.addPassiveNode(passive.get(), 0b11);
    auto active = node({10.5f});
    Recorder rec;
    collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0);
    collider.step();
    EXPECT_EQ(owner.calls, 1);
    // The hit depends on the recomputed box: the active sphere at 10.5 is 0.5 from the moved shape
    // but 10.5 from where the node was built.
    EXPECT_EQ(rec.count(4), 1u);
}

TEST_F(ColliderTest, PersistentEntriesWithAndWithoutTrees) {
    for (u8 useTrees : {0, 1}) {
        SCOPED_TRACE(useTrees);
        Collider c;
        c.initialize(1);
        sCollision::NodeList* list = c.getList(0, 0);
        // Chosen before any entry is queued, so that both persistent entries enter the list under
        // the same mode; only with trees does the passive entry get a leaf.
        list->mUseTrees = useTrees;
        auto stay = node({0});
        auto grouped = node({3});
        // At 1.5 it reaches both the persistent node at 0 and the grouped one at 3, which are 3
        // apart and do not touch each other.
        auto active = node({1.5f});
        auto* entry = new sCollision::ColliderPassiveNodeInfo();
        entry->mpNode = stay.get();
        list->queueNewPassive(entry);
        auto* activeEntry = new sCollision::ColliderActiveNodeInfo();
        Recorder rec;
        activeEntry->mpNode = active.get();
        activeEntry->mpListener = &rec;
        activeEntry->mpEventCallback = kEvent;
        activeEntry->mTestKind = 0;
        list->queueNewActive(activeEntry);
        c.addPassiveNode(grouped.get(), 1);
        c.step();
        EXPECT_EQ(list->mPersistentPassive.size(), 1u);
        EXPECT_EQ(rec.count(0), 2u);  // the persistent node and the grouped one
        EXPECT_EQ(rec.count(3), 1u);
        EXPECT_EQ(useTrees != 0, entry->mpLeaf != nullptr);

        // The next frame: the entries stay; removal takes the passive one out.
        c.beginFrame();
        rec.events.clear();
        // Queued changes take effect in the step. The grouped node was registered for the past
        // frame only, so once this entry goes there is nothing left to hit, while the persistent
        // active node still gets its end event.
        list->queueRemovePassive(entry);
        c.step();
        EXPECT_TRUE(list->mPersistentPassive.empty());
        EXPECT_EQ(rec.count(0), 0u);
        EXPECT_EQ(rec.count(3), 1u);
        // Queued before the frame begins, the removal must survive the emptying of the lists and
        // be carried out by the step.
        list->queueRemoveActive(activeEntry);
        c.beginFrame();
        c.step();
        EXPECT_TRUE(list->mPersistentActive.empty());
    }
}

struct CountingListener : VxObject {
    // Callbacks may arrive from several job threads at once, so the counters are atomic. The order
    // of events is not recorded, as it can differ between runs.
    std::atomic<int> codes[5] = {};
    void onEvent(u32 code, cCollisionNodeObject*, cCollisionNodeObject*, VxHitResult*, u32, s32, s32, s32, s32) {
        if (code < 5) codes[code].fetch_add(1);
    }
};

TEST(ColliderJobsTest, StepOnJobThreadsGivesTheSameEvents) {
    sMain main;
    main.mCPULogicalProcessorNum = 8;
    main.setJobThreadNum(4);
    main.waitFrame();
    ASSERT_EQ(main.getFrameJobThreadNum(), 4u);
    Collider collider;
    // Initialized after the job threads are set up; the two flags below then show that building
    // and querying are both spread over them.
    collider.initialize(2);
    EXPECT_EQ(collider.mBuildParallel, 1);
    EXPECT_EQ(collider.mQueryParallel, 1);
    std::vector<std::unique_ptr<Node>> passives, actives;
    CountingListener listener;
    for (int i = 0; i < 32; ++i) {
        // A spacing of 10 keeps the pairs apart, so each active node can meet only the passive one
        // 0.5 away.
        passives.push_back(node({static_cast<float>(i) * 10.0f}));
        collider.addPassiveNode(passives.back().get(), 0b11);
        actives.push_back(node({static_cast<float>(i) * 10.0f + 0.5f}));
        collider.addActiveNode(actives.back().get(), i % 2 ? 0b01 : 0b11, &listener,
                               static_cast<sCollision::ColliderEventCallback>(&CountingListener::onEvent), 0, 0);
    }
    collider.step();
    // 16 actives in one layer, 16 in both: 48 queries, each with one hit.
    EXPECT_EQ(listener.codes[0].load(), 48);
    EXPECT_EQ(listener.codes[4].load(), 48);
    EXPECT_EQ(listener.codes[2].load(), 48);
    EXPECT_EQ(listener.codes[3].load(), 48);
}

TEST(ColliderSystemTest, TheSystemStepsItsColliderAndPausesItAfterAReset) {
    sCollision::cSystemInitializeParam param;
    param.setLayerCount(3);
    sCollision::System sys(&param);
    Collider& collider = sys.mCollider;
    EXPECT_EQ(collider.getLayerCount(), 3u);
    auto passive = node({0}), active = node({0.5f});
    Recorder rec;
    // Registrations belong between the pre-step and the update, which runs the collider's step;
    // the post-step ends the frame.
    auto frame = [&] {
        sys.preStep();
        collider.addPassiveNode(passive.get(), 1);
        collider.addActiveNode(active.get(), 1, &rec, kEvent, 0, 0);
        sys.update();
        sys.postStep();
    };
    frame();
    EXPECT_EQ(rec.count(4), 1u);

    // After a reset the frame's registrations are dropped until the post-step.
    sys.reset();
    rec.events.clear();
    frame();
    // Not even the end-of-step event arrives, which shows the active node was never queried.
    EXPECT_TRUE(rec.events.empty());
    frame();
    EXPECT_EQ(rec.count(4), 1u);

    // The registrations are still made, but with the flag off the system's update leaves the
    // collider unstepped and no event is sent.
    sys.mColliderStepEnabled = 0;
    rec.events.clear();
    frame();
    EXPECT_TRUE(rec.events.empty());
}

}  // namespace

}  // namespace collider_test
