/*
 * Checks the queue of calls that are held for numbered points of the frame and run when a point is
 * reached. Calls added to a point wait in its ring until runPoint, a frame hook or the frame
 * pacing empties it, and the test callbacks note themselves in a shared list that is compared with
 * the expected order. The system is a single instance, and asking for another returns the one that
 * exists, so each test has to delete its own before a different pool size can be tried.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/sSyncPoint.h"
#include "engine/core/VxPropertyList.h"
#include "testing/PacedMain.h"

namespace sync_point_test {

namespace {

std::vector<std::pair<int, uintptr_t>> gCalls;  // (who, argument) in call order

// A receiver whose aliveness is a plain flag, so a test can make it dead to the system while its
// memory stays valid. Tests give ids from 1 up, because 0 marks the plain function.
class Listener : public VxObject {
public:
    explicit Listener(int id) : mId(id) {}
    bool isAlive() const override { return mAlive; }
    void onPoint(uintptr_t argument) { gCalls.emplace_back(mId, argument); }
    int mId;
    bool mAlive = true;
};

void plainCall(uintptr_t argument) { gCalls.emplace_back(0, argument); }

// Queues itself again at the point it runs at.
class Requeuer : public VxObject {
public:
    // The argument is the point's own number, which is how the call knows where to queue itself
    // and what to pass on.
    void again(uintptr_t point) {
        ++mRuns;
        sSyncPoint::getInstance()->addCallback(static_cast<s32>(point), this, sSyncPoint::method<&Requeuer::again>(),
                                               point);
    }
    int mRuns = 0;
};

class SyncPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        // 0x6000 bytes give 1024 entries, which six points share as 170 each, with 4 left over.
        mSystem.reset(sSyncPoint::createInstance(0x6000));
        ASSERT_NE(mSystem, nullptr);
    }
    void TearDown() override { gCalls.clear(); }
    std::unique_ptr<sSyncPoint> mSystem;
};

TEST_F(SyncPointTest, ThePoolOfTheProgramsGivesSixRingsOf170) {
    EXPECT_EQ(sSyncPoint::getInstance(), mSystem.get());
    EXPECT_TRUE(mSystem->isLockAlways());
    EXPECT_EQ(sSyncPoint::getPoolSize(), 1024u);
    EXPECT_EQ(mSystem->getRingLength(), 170u);
    EXPECT_EQ(mSystem->getCurrentPoint(), -1);
    for (u32 i = 0; i < sSyncPoint::kPointCount; ++i) {
        // An empty ring has its write index one behind its read index, counted around the ring:
        // 169 and 0. The first call thus goes into slot 0.
        EXPECT_EQ(mSystem->getElement(i).mCallbackWPtr, 169u);
        EXPECT_EQ(mSystem->getElement(i).mCallbackRPtr, 0u);
    }
    VxPropertyList props;
    mSystem->registerProperties(&props);
    ASSERT_NE(props.findByName("Pool size"), nullptr);
    EXPECT_EQ(props.findByName("Pool size")->getU32(), 1024u);
    VxProperty* info = props.findByName("mCallbackInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getType(), static_cast<u32>(VX_TYPE_CLASS));
    EXPECT_TRUE(info->isIndexed());

    // An existing system is handed out as it is.
    EXPECT_EQ(sSyncPoint::createInstance(128), mSystem.get());
    EXPECT_EQ(mSystem->getRingLength(), 170u);
}

TEST_F(SyncPointTest, CallsRunInOrderAndCallsOnDeadObjectsAreDropped) {
    Listener alive(1), dying(2);
    const auto m = sSyncPoint::method<&Listener::onPoint>();
    ASSERT_TRUE(mSystem->addCallback(3, &alive, m, 10));
    ASSERT_TRUE(mSystem->addCallback(3, &plainCall, 20));
    ASSERT_TRUE(mSystem->addCallback(3, &dying, m, 30));
    ASSERT_TRUE(mSystem->addCallback(3, &alive, m, 40));
    ASSERT_TRUE(mSystem->addCallback(1, &alive, m, 50));
    // Changed only after the call was accepted, so the object has to be asked when the point runs,
    // not when the call is added.
    dying.mAlive = false;

    mSystem->runPoint(3);
    // The point stays the current one after its calls have run.
    EXPECT_EQ(mSystem->getCurrentPoint(), 3);
    const std::vector<std::pair<int, uintptr_t>> expected = {{1, 10}, {0, 20}, {1, 40}};
    EXPECT_EQ(gCalls, expected);

    // Every entry was freed, the dropped one too: a second run calls nothing.
    gCalls.clear();
    mSystem->runPoint(3);
    EXPECT_TRUE(gCalls.empty());
    // Four slots were passed, the dropped call's included, and the second run moved nothing.
    EXPECT_EQ(mSystem->getElement(3).mCallbackRPtr, 4u);

    // Other points keep their calls until they run.
    mSystem->runPoint(1);
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, uintptr_t>>{{1, 50}}));
}

TEST_F(SyncPointTest, AFullRingRefusesFurtherCallsUntilItRuns) {
    Listener listener(1);
    const auto m = sSyncPoint::method<&Listener::onPoint>();
    // The full 170 fit; no slot is kept free to tell a full ring from an empty one.
    for (u32 i = 0; i < 170; ++i) ASSERT_TRUE(mSystem->addCallback(2, &listener, m, i)) << i;
    EXPECT_FALSE(mSystem->addCallback(2, &listener, m, 999));
    mSystem->runPoint(2);
    ASSERT_EQ(gCalls.size(), 170u);
    // Arguments 0 to 169 in order show that the refused call overwrote none of the waiting ones.
    for (u32 i = 0; i < 170; ++i) EXPECT_EQ(gCalls[i].second, i);
    EXPECT_TRUE(mSystem->addCallback(2, &listener, m, 1000));

    // Points run from 0 to 5, so 6 is the first number past the end. A missing method or object is
    // refused when the call is added, before it could reach a run.
    EXPECT_FALSE(mSystem->addCallback(6, &listener, m, 0));
    EXPECT_FALSE(mSystem->addCallback(-1, &plainCall, 0));
    EXPECT_FALSE(mSystem->addCallback(0, &listener, nullptr, 0));
    EXPECT_FALSE(mSystem->addCallback(0, nullptr, m, 0));
    mSystem->runPoint(6);  // not a point: nothing happens
    mSystem->runPoint(-1);
}

TEST_F(SyncPointTest, ACallThatQueuesItselfAgainCannotHoldTheFrame) {
    Requeuer requeuer;
    ASSERT_TRUE(mSystem->addCallback(4, &requeuer, sSyncPoint::method<&Requeuer::again>(), 4));
    mSystem->runPoint(4);
    EXPECT_GE(requeuer.mRuns, 1);
    // The call adds itself back while its ring is being emptied, so a run that went on until the
    // ring was empty would not end. One run may make at most one pass over the 170 slots.
    EXPECT_LE(requeuer.mRuns, 170);
    const int first = requeuer.mRuns;
    mSystem->runPoint(4);
    // The call queued during the first run was kept, and the next run makes it.
    EXPECT_GT(requeuer.mRuns, first);
}

TEST_F(SyncPointTest, IndicesWrittenFromOutsideStayInsideTheRing) {
    VxPropertyList props;
    // The element is handed out as const, but its properties can write the indices, and that way
    // in is what is tested here.
    sSyncPoint::syncPointElement& element = const_cast<sSyncPoint::syncPointElement&>(mSystem->getElement(5));
    element.registerProperties(&props);
    // Both values lie far beyond the last slot, 169. Used as they are, they would reach outside
    // the pool.
    ASSERT_TRUE(props.findByName("mCallbackWPtr")->setU32(0xFFFFFFF0u));
    ASSERT_TRUE(props.findByName("mCallbackRPtr")->setU32(0x7FFFFFFFu));
    Listener listener(1);
    // More calls than the ring holds, so the write index has to wrap. The results are not checked,
    // as only the range of the indices matters here.
    for (int i = 0; i < 200; ++i) mSystem->addCallback(5, &listener, sSyncPoint::method<&Listener::onPoint>(), 1);
    mSystem->runPoint(5);
    mSystem->runPoint(5);
    EXPECT_LT(mSystem->getElement(5).mCallbackWPtr, 170u);
    EXPECT_LT(mSystem->getElement(5).mCallbackRPtr, 170u);
}

TEST_F(SyncPointTest, FramePhaseHooksRunTheirPointAndTheFramePacingRunsPointZero) {
    ASSERT_TRUE(mSystem->addCallback(5, &plainCall, 5));
    { FramePhaseHook hook(5); }
    // The hook lives only within its braces, so its point has run by the time they close.
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, uintptr_t>>{{0, 5}}));

    ManualClockScope scope;
    PacedMain main(scope.clock());
    ASSERT_TRUE(mSystem->addCallback(0, &plainCall, 7));
    // Waiting for the frame is what runs point 0; no hook is made for it here.
    main.waitFrame();
    EXPECT_EQ(gCalls.back(), (std::pair<int, uintptr_t>{0, 7}));
    EXPECT_EQ(mSystem->getCurrentPoint(), 0);

    // Without the system a hook does nothing.
    mSystem.reset();
    EXPECT_EQ(sSyncPoint::getInstance(), nullptr);
    { FramePhaseHook hook(0); }
    main.waitFrame();
}

TEST(SyncPointPool, PoolsTooSmallForOneEntryPerPointAreRefused) {
    struct Case {
        u32 bytes;
        u32 ring;  // 0: refused
        u32 poolSize;
    };
    // The numbers fit 16 bytes an entry, the count rounded down to a power of two and then shared
    // by six points. So 96 bytes are 6 entries, cut to 4, too few for one each; 128 bytes are 8, a
    // ring of 1; and 0x6000 bytes are 1536, cut to 1024.
    const Case cases[] = {{0, 0, 0},   {15, 0, 0},  {16, 0, 0},   {96, 0, 0},          {127, 0, 0},
                          {128, 1, 8}, {255, 1, 8}, {256, 2, 16}, {0x6000, 170, 1024}, {0x6001, 170, 1024}};
    for (const Case& c : cases) {
        sSyncPoint* system = sSyncPoint::createInstance(c.bytes);
        if (c.ring == 0) {
            EXPECT_EQ(system, nullptr) << c.bytes;
            EXPECT_EQ(sSyncPoint::getInstance(), nullptr) << c.bytes;
            // A refused size leaves no instance behind, so there is nothing to delete.
            continue;
        }
        ASSERT_NE(system, nullptr) << c.bytes;
        EXPECT_EQ(system->getRingLength(), c.ring) << c.bytes;
        EXPECT_EQ(sSyncPoint::getPoolSize(), c.poolSize) << c.bytes;
        // Each point holds `ring` calls.
        for (u32 i = 0; i < c.ring; ++i) EXPECT_TRUE(system->addCallback(0, &plainCall, i));
        // The ring is exactly full, so one more call must be refused even though the other points'
        // rings are empty.
        EXPECT_FALSE(system->addCallback(0, &plainCall, 0));
        // Needed before the next case, which would otherwise get this system back with its old
        // pool.
        delete system;
        EXPECT_EQ(sSyncPoint::getInstance(), nullptr);
    }
    gCalls.clear();
}

TEST(SyncPointPool, ASystemMadeByItsClassRecordHasNoPool) {
    const VxDTI* dti = VxDTI::findByName("sSyncPoint");
    ASSERT_EQ(dti, &sSyncPoint::DTI);
    EXPECT_EQ(dti->getParent(), &cSystem::DTI);
    const VxDTI* element = VxDTI::findByName("sSyncPoint::syncPointElement");
    ASSERT_EQ(element, &sSyncPoint::syncPointElement::DTI);
    EXPECT_EQ(element->getParent(), &VxObject::DTI);

    // The class record makes the object without going through createInstance, so no pool size is
    // ever given.
    std::unique_ptr<VxObject> object(dti->newInstance());
    ASSERT_NE(object, nullptr);
    sSyncPoint* system = static_cast<sSyncPoint*>(object.get());
    EXPECT_EQ(system->getRingLength(), 0u);
    EXPECT_FALSE(system->addCallback(0, &plainCall, 1));
    // With rings of length 0 there is no slot to look at, and the run must simply return.
    system->runPoint(0);
    // A pool can still be given afterwards, and from then on calls are accepted.
    EXPECT_TRUE(system->initPool(0x6000));
    EXPECT_TRUE(system->addCallback(0, &plainCall, 1));
}

}  // namespace

}  // namespace sync_point_test
