#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Callback.h"
#include "platform/time/Clock.h"

namespace callback_test {

using nNetwork::BlockPool;
using nNetwork::Callback;
using nNetwork::ReceiveHandler;

namespace {

struct Received {
    s32 sender;
    std::string data;
};

class Recorder : public ReceiveHandler {
public:
    explicit Recorder(std::vector<Received>* log, int* alive) : mpLog(log), mpAlive(alive) { ++*mpAlive; }
    ~Recorder() override { --*mpAlive; }
    void receive(s32 sender, const void* data, u32 length) override {
        mpLog->push_back({sender, std::string(static_cast<const char*>(data), length)});
    }

private:
    std::vector<Received>* mpLog;
    int* mpAlive;
};

struct PoolMemory {
    alignas(16) u8 bytes[65536];
};

class CallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pool.initOver(memory.bytes, sizeof(memory.bytes)));
        callback.setPool(&pool);
        mClock.setMs(platform::milliseconds());
        platform::installClock(&mClock);
        VxNetClock::getInstance().updateMilliseconds();
        handler = new Recorder(&log, &alive);
    }
    void TearDown() override {
        handler->release();
        platform::installClock(nullptr);
        VxNetClock::getInstance().updateMilliseconds();
    }
    void advance(u32 ms) {
        mClock.advanceMs(ms);
        VxNetClock::getInstance().updateMilliseconds();
    }
    bool send(u32 tag, s32 route, const std::string& text) {
        return callback.deliver(tag, route, 40 + route, text.data(), static_cast<u32>(text.size()));
    }

    PoolMemory memory;
    BlockPool pool;
    Callback callback;
    platform::ManualClock mClock;
    std::vector<Received> log;
    int alive = 0;
    Recorder* handler = nullptr;
};

TEST_F(CallbackTest, NoHandlerCountsAsDeliveredAndReferencesAreKept) {
    EXPECT_TRUE(send(5, 2, "lost"));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(send(16, 2, "bad tag"));
    EXPECT_FALSE(send(5, 16, "bad route"));

    ASSERT_TRUE(callback.setHandler(5, handler, false, true));
    EXPECT_TRUE(send(5, 2, "x"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].sender, 2);  // by route
    callback.setHandler(5, handler, false, false);
    EXPECT_TRUE(send(5, 2, "y"));
    EXPECT_EQ(log[1].sender, 42);  // by member
    // Replacing and removing give their references back.
    Recorder* other = new Recorder(&log, &alive);
    callback.setHandler(5, other, false, false);
    other->release();
    EXPECT_EQ(alive, 2);
    callback.removeHandler(5);
    EXPECT_EQ(alive, 1);
    EXPECT_NE(VxDTI::findByName("nNetwork::Callback::Queue"), nullptr);
    EXPECT_NE(VxDTI::findByName("nNetwork::Callback::Entry"), nullptr);
}

TEST_F(CallbackTest, BufferedTagQueuesOnlyBehindEarlierMessages) {
    callback.setHandler(7, handler, true, true);
    EXPECT_TRUE(send(7, 3, "first"));  // empty queue: at once
    ASSERT_EQ(log.size(), 1u);
    callback.mBuffering = true;
    EXPECT_TRUE(send(7, 3, "second"));
    EXPECT_EQ(log.size(), 1u);
    callback.update();  // buffering: the route queues are kept
    EXPECT_EQ(log.size(), 1u);
    callback.mBuffering = false;
    EXPECT_TRUE(send(7, 3, "third"));  // queues behind "second"
    EXPECT_EQ(log.size(), 1u);
    callback.update();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].data, "second");
    EXPECT_EQ(log[2].data, "third");
    EXPECT_EQ(log[2].sender, 3);
    // Clearing a queue drops what it holds.
    callback.mBuffering = true;
    send(7, 3, "dropped");
    callback.clearQueue(3);
    callback.mBuffering = false;
    callback.update();
    EXPECT_EQ(log.size(), 3u);
}

// A buffered message whose length with its record passes 32 bits is
// refused whole: no record is left queued without its data.
TEST_F(CallbackTest, BufferedMessageTooLongIsRefusedWhole) {
    callback.setHandler(7, handler, true, true);
    callback.mBuffering = true;
    const char bytes[8] = {};
    EXPECT_FALSE(callback.deliver(7, 3, 43, bytes, 0xFFFFFFF8u));
    callback.mBuffering = false;
    EXPECT_TRUE(send(7, 3, "next"));  // nothing queued before it: at once
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].data, "next");
}

TEST_F(CallbackTest, SelfDelay) {
    callback.setHandler(9, handler, true, false);
    callback.mSelfDelay = 100;
    callback.update();
    EXPECT_TRUE(send(9, -1, "local"));
    callback.update();
    EXPECT_TRUE(log.empty());
    advance(99);
    callback.update();
    EXPECT_TRUE(log.empty());
    advance(1);
    callback.update();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].data, "local");
    EXPECT_EQ(log[0].sender, 39);  // member value of route -1 in this fixture
    // Without delay or self-buffering a local message goes at once and the
    // self queue gives its blocks back.
    callback.mSelfDelay = 0;
    callback.update();
    EXPECT_TRUE(send(9, -1, "now"));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(CallbackTest, SmoothingSettlesAtOnePerFrame) {
    callback.setHandler(1, handler, true, false);
    callback.mSmoothing = true;
    // A burst of 20, then one message per frame.
    for (int i = 0; i < 20; ++i) send(1, 0, "b");
    size_t before = 0;
    std::vector<size_t> perFrame;
    for (int frame = 0; frame < 200; ++frame) {
        send(1, 0, "m");
        callback.update();
        callback.getQueue(0).account();
        perFrame.push_back(log.size() - before);
        before = log.size();
    }
    EXPECT_EQ(log.size() + callback.getQueue(0).getCount() / 2, 220u);
    // Late frames deliver about one each.
    size_t late = 0;
    for (int frame = 150; frame < 200; ++frame) late += perFrame[frame];
    EXPECT_NEAR(static_cast<double>(late) / 50.0, 1.0, 0.1);
    EXPECT_LE(callback.getQueue(0).getCount(), 4);
}

TEST_F(CallbackTest, AQuietQueuesRateDecaysToZero) {
    // Frames without arrivals: the rate sinks to 0, never to a subnormal
    // float where the decay would stop; what it added stays in mCall.
    nNetwork::Callback::Queue& q = callback.getQueue(3);
    for (int frame = 0; frame < 3000; ++frame) q.account();
    EXPECT_EQ(q.mRate, 0.0f);
    const f32 call = q.mCall;
    EXPECT_GT(call, 1.0f);
    q.account();
    EXPECT_EQ(q.mCall, call);
}

}  // namespace

}  // namespace callback_test
