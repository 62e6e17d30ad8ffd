/*
 * Tests the request queue against an owner that writes down each begin, run, finish and failure as
 * text. start() calls begin at once, while running, failing and finishing happen in later calls of
 * step() or when the queue is destroyed. The tests set the owner's switches to hold, refuse or
 * prolong requests and then compare the log. The last test leaves the queue aside and checks a
 * single request's time limit and its properties.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetRequest.h"
#include "platform/time/Clock.h"

namespace request_test {

namespace {

// An owner that records its calls; requests of code `refuse` are refused,
// others finish after `runs` passes.
class Owner : public VxNetRequestOwner {
public:
    // The default of -1 matches none of the codes the tests use, so nothing is refused unless a
    // test asks for it.
    s32 refuse = -1;
    s32 runs = 1;
    // Keeps requests queued through any number of steps, so their slots can be looked at.
    bool blockStart = false;
    std::vector<std::string> log;

    bool canStart(VxNetRequest*) override { return !blockStart; }
    s32 begin(VxNetRequest* r) override {
        log.push_back("begin " + std::to_string(r->mSequence));
        return r->mId == refuse ? -1 : 0;
    }
    s32 run(VxNetRequest* r) override {
        log.push_back("run " + std::to_string(r->mSequence));
        // mPhase counts the passes. With runs = 2 the first pass returns 0 and the request stays;
        // the second returns 1 and finishes it.
        return ++r->mPhase >= runs ? 1 : 0;
    }
    void onFinished(VxNetRequest* r) override { log.push_back("finished " + std::to_string(r->mSequence)); }
    void onFailed(VxNetRequest* r) override { log.push_back("failed " + std::to_string(r->mSequence)); }
};

// Expected logs are built from the sequences handed out, so no test depends on fixed numbers.
std::string s(u32 sequence) { return std::to_string(sequence); }

}  // namespace

TEST(VxNetRequestTest, EightSlotsThenSequenceZero) {
    Owner owner;
    VxNetRequestQueue queue(&owner);
    owner.blockStart = true;
    u32 seq[9];
    for (int i = 0; i < 9; ++i) queue.start(&seq[i], 0x100 + i, VxNetRequest::FLAG_NEED_ANSWER, 0, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_NE(seq[i], 0u);
    for (int i = 1; i < 8; ++i) EXPECT_NE(seq[i], seq[i - 1]);
    EXPECT_EQ(seq[8], 0u);
    // A blocked start does not stop begin(), which start() calls for each request that gets a
    // slot; only run() is held back.
    EXPECT_EQ(owner.log.size(), 8u);  // the ninth was never begun
    EXPECT_TRUE(queue.isBusy());

    // Arguments beyond 8 are dropped; flags and payload are taken.
    owner.blockStart = false;
    // The eight codes all differ and one pass is enough for each, so a single step empties the
    // queue.
    queue.step();
    EXPECT_FALSE(queue.isBusy());
    const uintptr_t args[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const char payload[] = "data";
    u32 sequence = 0;
    owner.blockStart = true;
    queue.start(&sequence, 0x200, VxNetRequest::FLAG_REENTRANT | VxNetRequest::FLAG_FINALIZE, 10, args, payload,
                sizeof payload);
    // The queue was empty, so the new request is in slot 0.
    VxNetRequest* r = queue.mRequests[0];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mArgumentNum, 8);
    EXPECT_EQ(r->mArguments[7], 8u);
    EXPECT_TRUE(r->mIsReentrant && r->mIsFinalize && !r->mIsNeedAnswer);
    EXPECT_STREQ(static_cast<const char*>(r->getPayload()), "data");
    EXPECT_EQ(r->mStatus, VxNetRequest::STATUS_QUEUED);
}

TEST(VxNetRequestTest, SameCodeRunsOneAfterTheOtherUnlessReentrant) {
    Owner owner;
    // Two passes, so that the first request is still running when the second one with its code has
    // its turn.
    owner.runs = 2;
    VxNetRequestQueue queue(&owner);
    u32 a, b, c;
    queue.start(&a, 0x301, 0, 0, nullptr);
    queue.start(&b, 0x301, 0, 0, nullptr);
    queue.start(&c, 0x302, 0, 0, nullptr);
    owner.log.clear();
    queue.step();
    // The waiting b does not hold up c, which stands behind it but has another code.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"run " + s(a), "run " + s(c)}));
    owner.log.clear();
    queue.step();
    // b is not started in the step in which a finishes, though its code is free by then; it has to
    // wait for the next step.
    EXPECT_EQ(owner.log,
              (std::vector<std::string>{"run " + s(a), "finished " + s(a), "run " + s(c), "finished " + s(c)}));
    EXPECT_EQ(queue.mRequests[0]->mSequence, b);  // moved to the front
    EXPECT_EQ(queue.mRequests[1], nullptr);
    EXPECT_TRUE(queue.mRequests[0]->mStatus == VxNetRequest::STATUS_QUEUED);

    // A fresh queue, because the first one still holds b. The owner is declared before both and so
    // outlives them, which matters since a queue calls it while being destroyed.
    VxNetRequestQueue second(&owner);
    u32 x, y;
    second.start(&x, 0x201, VxNetRequest::FLAG_REENTRANT, 0, nullptr);
    second.start(&y, 0x201, VxNetRequest::FLAG_REENTRANT, 0, nullptr);
    owner.log.clear();
    second.step();
    EXPECT_EQ(owner.log, (std::vector<std::string>{"run " + s(x), "run " + s(y)}));
    EXPECT_TRUE(second.isRunning(0x201));
    EXPECT_FALSE(second.isRunning(0x202));
}

TEST(VxNetRequestTest, RefusalIsReportedOnTheNextStep) {
    Owner owner;
    owner.refuse = 0x305;
    VxNetRequestQueue queue(&owner);
    u32 seq = 0;
    queue.start(&seq, 0x305, VxNetRequest::FLAG_NEED_ANSWER, 0, nullptr);
    EXPECT_NE(seq, 0u);
    // A refused request keeps its slot and its sequence, so the caller already has the number when
    // the failure is reported.
    EXPECT_EQ(queue.mRequests[0]->mStatus, VxNetRequest::STATUS_REFUSED);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"begin " + s(seq)}));
    queue.step();
    // No run is logged, and the failure is followed by a finish, so the finish closes refused
    // requests as well.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"begin " + s(seq), "failed " + s(seq), "finished " + s(seq)}));
    EXPECT_FALSE(queue.isBusy());
}

TEST(VxNetRequestTest, AbortChangesNothingAndDestructionFinishesTheRest) {
    Owner owner;
    owner.runs = 2;
    u32 left = 0;
    {
        VxNetRequestQueue queue(&owner);
        u32 seq;
        queue.start(&seq, 0x101, 0, 0, nullptr);
        queue.abort(seq);
        // abort() only sets this flag: the request still takes its two passes and finishes as
        // usual.
        EXPECT_TRUE(queue.mRequests[0]->mIsAbort);
        queue.step();
        queue.step();
        EXPECT_FALSE(queue.isBusy());
        EXPECT_EQ(owner.log.back(), "finished " + s(seq));

        // Held back so that the request is still in the queue when the scope ends and the queue is
        // destroyed.
        owner.blockStart = true;
        queue.start(&left, 0x101, 0, 0, nullptr);
    }
    EXPECT_EQ(owner.log.back(), "finished " + s(left));  // a request left is finished with the queue
}

TEST(VxNetRequestTest, TimeLimitAndProperties) {
    platform::ManualClock clock;
    // Starts the manual clock at the present platform time, so installing it causes no jump.
    clock.setMs(platform::milliseconds());
    platform::installClock(&clock);
    VxNetClock::getInstance().updateMilliseconds();

    VxNetRequest r;
    EXPECT_FALSE(r.isTimedOut());  // no limit
    r.setTimeLimit(3000);
    clock.advanceMs(3000);
    VxNetClock::getInstance().updateMilliseconds();
    // The limit itself still counts as in time: at 3000 ms the request has not timed out, at 3001
    // it has.
    EXPECT_FALSE(r.isTimedOut());
    clock.advanceMs(1);
    VxNetClock::getInstance().updateMilliseconds();
    EXPECT_TRUE(r.isTimedOut());
    // Uninstalled while the local clock still exists, since it was installed by address. The
    // refresh after it takes the network clock back to real time.
    platform::installClock(nullptr);
    VxNetClock::getInstance().updateMilliseconds();

    VxPropertyList list;
    r.registerProperties(&list);
    const char* names[] = {"mId",        "mSequence", "mStatus",       "mArgumentNum", "mPhase",       "mStartTime",
                           "mLimitTime", "mIsAbort",  "mIsNeedAnswer", "mIsFinalize",  "mIsReentrant", "mIsMove"};
    // Five entries come ahead of the request's own twelve, so the names are compared from index 5
    // to 16.
    ASSERT_EQ(list.getCount(), 17u);
    for (u32 i = 0; i < 12; ++i) EXPECT_STREQ(list.getAt(5 + i)->getName(), names[i]);
}

}  // namespace request_test
