/*
 * Checks the ranking and achievement services through listeners that record what they are told.
 * Requests are queued first and hand back a sequence number; their answers come out of a later
 * update() or out of the service's destructor. The ranking fixture builds a system, a player
 * context and a ranking on top of each other, and its tests compare the recorded answers as one
 * ordered list. The achievement tests either let a system's update() drive the service or step the
 * queue of a service that stands alone.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetAchievementService.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetRanking.h"
#include "engine/network/VxNetSystem.h"

namespace ranking_service_test {

namespace {

// Folds the answer callbacks into one list, so a single comparison covers kind, order, sequence
// and value. The operation numbers are this listener's own tags: 4, 6 and 8 stand for success, and
// the number after each for the matching failure.
struct RankingEvents : VxNetRankingListener {
    void onServiceDestroyed() override { ++destroyed; }
    void onServiceClosed() override { ++closed; }
    void onServiceFailed(const VxNetFatal& record) override {
        ++failed;
        failure = record;
    }
    void onDone(u32 sequence) override { answers.push_back({4, sequence, 0}); }
    void onDoneFailed(u32 sequence, const VxNetFatal& record) override { answers.push_back({5, sequence, record.mNo}); }
    void onScores(u32 sequence, const VxNetRankingScoreList* list) override {
        answers.push_back({6, sequence, static_cast<s32>(list->mWord[0])});
    }
    void onScoresFailed(u32 sequence, const VxNetFatal& record) override {
        answers.push_back({7, sequence, record.mNo});
    }
    // The two words are joined with OR, so the value is 0 only when both are 0; words 0 and 2
    // would be recorded as 2.
    void onUpdated(u32 sequence, u32 a, u32 b) override { answers.push_back({8, sequence, static_cast<s32>(a | b)}); }
    void onUpdateFailed(u32 sequence, const VxNetFatal& record) override {
        answers.push_back({9, sequence, record.mNo});
    }

    struct Answer {
        s32 operation;
        u32 sequence;
        s32 value;  // score count, the two words or the failure code
        bool operator==(const Answer&) const = default;
    };
    s32 destroyed = 0, closed = 0, failed = 0;
    VxNetFatal failure = {0, 0, 0};
    std::vector<Answer> answers;
};

// Each object is created from the one before it, so SetUp goes system, context, ranking and
// TearDown goes the other way.
class RankingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the system is built, so that it is in place for everything created below.
        // TearDown unsets it again, which keeps it from reaching later tests in the same process.
        setenv("QEL_NET_LOOPBACK", "on", 1);
        mSystem = new VxNetSystem(nullptr);
        mContext = mSystem->createPlayerContext(0, VxNetSystem::PLATFORM_LAN);
        // A failed ASSERT here skips the test body but not TearDown, which then deletes pointers
        // that are still null.
        ASSERT_NE(mContext, nullptr);
        // A platform other than the context's gives null, and the context must still accept a
        // ranking afterwards.
        EXPECT_EQ(mSystem->createRanking(mContext, VxNetSystem::PLATFORM_LAN + 1), nullptr);
        mRanking = mSystem->createRanking(mContext, VxNetSystem::PLATFORM_LAN);
        ASSERT_NE(mRanking, nullptr);
        mRanking->setListener(&mEvents);
    }
    void TearDown() override {
        // The ranking reports to mEvents while it is destroyed; that works because mEvents is a
        // fixture member and lives until after TearDown.
        delete mRanking;
        delete mContext;
        delete mSystem;
        unsetenv("QEL_NET_LOOPBACK");
    }

    VxNetSystem* mSystem = nullptr;
    VxNetPlayerContextBase* mContext = nullptr;
    VxNetRanking* mRanking = nullptr;
    RankingEvents mEvents;
};

using Answer = RankingEvents::Answer;

TEST_F(RankingServiceTest, EveryRequestIsAnsweredInTheNextUpdate) {
    u32 s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    mRanking->requestFirst(&s1, 1, 2);
    mRanking->requestSecond(&s2, 1, 2, 3);
    mRanking->requestThird(&s3, 1, 2, 3);
    mRanking->requestFourth(&s4, 1, 2, 3, 4);
    // Sequence 0 is what a request without a slot gets, so each of the four must be nonzero.
    ASSERT_TRUE(s1 && s2 && s3 && s4);
    EXPECT_TRUE(mEvents.answers.empty());

    mRanking->update();
    // One update answers all four in the order of the calls. The second and third may not run
    // together, yet both fit into this pass, since the second has finished by the time the third
    // has its turn.
    const std::vector<Answer> expected = {{4, s1, 0}, {6, s2, 0}, {6, s3, 0}, {8, s4, 0}};
    EXPECT_EQ(mEvents.answers, expected);
    EXPECT_FALSE(mRanking->isBusy());
    EXPECT_EQ(mRanking->mFailState, 0);
}

TEST_F(RankingServiceTest, TheTwoReadsWaitForEachOther) {
    u32 third = 0, second = 0;
    // The third request is queued first, so slot 0 holds 0x903 and slot 1 holds 0x902. Setting
    // mStatus by hand creates the running state without a pass of the queue.
    mRanking->requestThird(&third, 0, 0, 0);
    mRanking->requestSecond(&second, 0, 0, 0);
    // The read of 0x903 is running: 0x902 may not start, nor the reverse.
    mRanking->mQueue.mRequests[0]->mStatus = VxNetRequest::STATUS_RUNNING;
    EXPECT_FALSE(mRanking->canStart(mRanking->mQueue.mRequests[1]));
    mRanking->mQueue.mRequests[0]->mStatus = VxNetRequest::STATUS_QUEUED;
    mRanking->mQueue.mRequests[1]->mStatus = VxNetRequest::STATUS_RUNNING;
    EXPECT_FALSE(mRanking->canStart(mRanking->mQueue.mRequests[0]));
    mRanking->mQueue.mRequests[1]->mStatus = VxNetRequest::STATUS_QUEUED;
    // With both merely queued, the front one may start: only a running partner blocks, not a
    // waiting one.
    EXPECT_TRUE(mRanking->canStart(mRanking->mQueue.mRequests[0]));
}

TEST_F(RankingServiceTest, AParentFailureRefusesLaterRequestsWithItsRecord) {
    // The cast is needed because 0x80000082 is above the s32 range; the same cast is used wherever
    // the code is compared.
    mContext->setFatal(static_cast<s32>(0x80000082), 7, 9);
    mRanking->update();
    EXPECT_EQ(mEvents.failed, 1);
    EXPECT_EQ(mEvents.failure.mNo, static_cast<s32>(0x80000082));
    EXPECT_EQ(mEvents.failure.mCause, 7);
    EXPECT_EQ(mEvents.closed, 1);  // nothing was queued

    u32 s1 = 0, s2 = 0, s4 = 0;
    mRanking->requestFirst(&s1, 0, 0);
    mRanking->requestSecond(&s2, 0, 0, 0);
    mRanking->requestFourth(&s4, 0, 0, 0, 0);
    // The service has already failed, so each request gets the failure callback of its own kind
    // (5, 7 and 9) with the context's code as its value.
    mRanking->update();
    const s32 code = static_cast<s32>(0x80000082);
    const std::vector<Answer> expected = {{5, s1, code}, {7, s2, code}, {9, s4, code}};
    EXPECT_EQ(mEvents.answers, expected);
    // Still 1 after the second update: the service reports its own failure once, separately from
    // the refused requests.
    EXPECT_EQ(mEvents.failed, 1);
}

TEST_F(RankingServiceTest, DestroyingWithQueuedRequestsAnswersThemFirst) {
    u32 sequence = 0;
    mRanking->requestSecond(&sequence, 0, 0, 0);
    delete mRanking;
    // Cleared so that TearDown's delete does nothing.
    mRanking = nullptr;
    ASSERT_EQ(mEvents.answers.size(), 1u);
    EXPECT_EQ(mEvents.answers[0].sequence, sequence);
    EXPECT_EQ(mEvents.destroyed, 1);
    // The context's child slot is free again.
    for (VxNetService* child : mContext->mChildren) EXPECT_EQ(child, nullptr);
}

TEST(RankingServiceAlone, WithoutParentEveryRequestFailsWithNoParent) {
    VxNetRanking ranking;
    RankingEvents events;
    ranking.setListener(&events);
    u32 sequence = 0;
    ranking.requestThird(&sequence, 0, 0, 0);
    ranking.update();
    ASSERT_EQ(events.answers.size(), 1u);
    EXPECT_EQ(events.answers[0], (Answer{7, sequence, VxNetRanking::E_NO_PARENT}));
    EXPECT_EQ(events.failed, 1);
    // The listener is declared after the ranking and so is destroyed first. Without this call the
    // ranking's destructor would report to an object that is gone.
    ranking.clearListener();
}

TEST(RankingScoreTest, ClearAndProperties) {
    VxNetRanking::Score score;
    score.Rank = 3;
    score.mScore = 99;
    score.OptionNum = 2;
    // Option 7 lies beyond OptionNum, which is 2, so the checks below show that clear() wipes the
    // whole option array and not only the counted part.
    score.mOption[7] = {1, -5};
    score.mName[0] = 'a';
    score.clear();
    EXPECT_EQ(score.Rank, 0);
    EXPECT_EQ(score.mScore, 0);
    EXPECT_EQ(score.OptionNum, 0);
    EXPECT_EQ(score.mOption[7].mKind, 0);
    EXPECT_EQ(score.mOption[7].mInt64, 0);
    EXPECT_EQ(score.mName[0], 0);

    VxPropertyList list;
    score.registerProperties(&list);
    EXPECT_NE(list.findByName("Rank"), nullptr);
    EXPECT_NE(list.findByName("mOption[7].mInt64"), nullptr);
    EXPECT_EQ(list.findByName("mName"), nullptr);
}

struct AchievementEvents : VxNetAchievementListener {
    void onServiceDestroyed() override { ++destroyed; }
    // The record arrives as an address packed into an integer. Its code is copied out during the
    // call and the pointer is not kept.
    void onEvent3(u32 seq, uintptr_t a) override {
        sequences.push_back(seq);
        codes.push_back(reinterpret_cast<const VxNetFatal*>(a)->mNo);
    }
    s32 destroyed = 0;
    std::vector<u32> sequences;
    std::vector<s32> codes;
};

TEST(AchievementServiceTest, EveryReadIsRefusedAsNotAvailable) {
    VxNetSystem system(nullptr);
    VxNetAchievementService* service = VxNetAchievementService::getInstance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service, system.mpAchievement);
    AchievementEvents events;
    service->setListener(&events);

    u32 first = 0, second = 0;
    service->readList(&first);
    service->readList(&second);
    // One read per pass: the code is not reentrant.
    system.update();
    EXPECT_EQ(events.sequences, (std::vector<u32>{first}));
    system.update();
    EXPECT_EQ(events.sequences, (std::vector<u32>{first, second}));
    EXPECT_EQ(events.codes,
              (std::vector<s32>{VxNetAchievementService::E_NOT_AVAILABLE, VxNetAchievementService::E_NOT_AVAILABLE}));
    EXPECT_FALSE(service->mQueue.isBusy());

    // Left queued at shutdown: still answered, then the listener hears the end.
    service->readList(nullptr);
    // Deleted here because the listener is declared after the system and would be gone before the
    // system's own destruction. The null sequence pointer of the last read is accepted, and that
    // read is answered too.
    delete system.mpAchievement;
    system.mpAchievement = nullptr;
    EXPECT_EQ(events.codes.size(), 3u);
    EXPECT_EQ(events.destroyed, 1);
    EXPECT_EQ(VxNetAchievementService::getInstance(), nullptr);
}

TEST(AchievementServiceTest, WriteCodesWaitForTheirPartners) {
    VxNetAchievementService service;
    // Each row is the code that wants to start, then the code that is already running.
    const s32 pairs[][2] = {{0x401, 0x402}, {0x402, 0x401}, {0x405, 0x406}, {0x406, 0x405},
                            {0x403, 0x401}, {0x403, 0x404}, {0x404, 0x403}, {0x404, 0x406}};
    for (const auto& pair : pairs) {
        u32 sequence = 0;
        // The running partner goes in first and takes slot 0, so the request under test is in slot
        // 1.
        service.mQueue.start(&sequence, pair[1], 0, 0, nullptr);
        service.mQueue.start(&sequence, pair[0], 0, 0, nullptr);
        service.mQueue.mRequests[0]->mStatus = VxNetRequest::STATUS_RUNNING;
        EXPECT_FALSE(service.canStart(service.mQueue.mRequests[1])) << std::hex << pair[0] << " " << pair[1];
        service.mQueue.mRequests[0]->mStatus = VxNetRequest::STATUS_QUEUED;
        EXPECT_TRUE(service.canStart(service.mQueue.mRequests[1]));
        // One step finishes both requests. The queue has to be empty here, or the next pair would
        // not land in slots 0 and 1.
        service.mQueue.step();
        EXPECT_FALSE(service.mQueue.isBusy());
    }
}

}  // namespace

}  // namespace ranking_service_test
