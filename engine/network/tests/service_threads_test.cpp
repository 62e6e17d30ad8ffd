// Requests started from another thread while the frame thread updates the
// service. A service without a parent refuses every request (its begin
// records or reads the service's failure) and answers each refusal from its
// update, so both threads go through the service's state and its queue on
// every request.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/network/VxNetLanSession.h"
#include "engine/network/VxNetPeerChannel.h"
#include "engine/network/VxNetSystem.h"
#include "platform/sys/Event.h"
#include "testing/Eventually.h"

namespace service_threads_test {

namespace {

constexpr u32 kRequests = 4000;

// The answers, recorded by the listener on the frame thread.
struct Answers {
    std::vector<u32> sequences;
    std::vector<s32> codes;
    std::atomic<u32> count{0};

    void record(u32 sequence, const VxNetFatal& failure) {
        sequences.push_back(sequence);
        codes.push_back(failure.mNo);
        count.fetch_add(1, std::memory_order_release);
    }
};

class SessionAnswers : public VxNetSessionServiceListener {
public:
    explicit SessionAnswers(Answers& answers) : mAnswers(answers) {}
    void onSearchFailed(u32 sequence, const VxNetFatal& record) override { mAnswers.record(sequence, record); }
    Answers& mAnswers;
};

class ChannelAnswers : public VxNetPeerChannelListener {
public:
    explicit ChannelAnswers(Answers& answers) : mAnswers(answers) {}
    void onOpenFailed(u32 sequence, const VxNetFatal& record) override { mAnswers.record(sequence, record); }
    Answers& mAnswers;
};

// What the two threads share. It lives on the heap so that, should they
// never finish, the test can leave them behind with it and report.
struct Race {
    // The listener outlives the service, which tells it of its end.
    std::unique_ptr<VxNetSessionServiceListener> sessionListener;
    std::unique_ptr<VxNetPeerChannelListener> channelListener;
    std::unique_ptr<VxNetService> service;
    std::function<void(u32*)> start;
    Answers answers;
    std::vector<u32> started;  // the requesting thread's
    std::atomic<u32> queued{0};
    std::atomic<bool> requesterDone{false};
    std::atomic<int> running{2};
    platform::Event finished{true};

    void leave() {
        if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) finished.set();
    }

    // Starts every request, each until the queue takes it.
    void request() {
        for (u32 i = 0; i < kRequests; ++i) {
            u32 sequence = 0;
            for (start(&sequence); sequence == 0; start(&sequence)) std::this_thread::yield();
            started.push_back(sequence);
            queued.fetch_add(1, std::memory_order_release);
        }
        requesterDone.store(true, std::memory_order_release);
        leave();
    }

    // Requests started and answered so far: it stops moving only when
    // both threads are stuck.
    u32 progress() const {
        return queued.load(std::memory_order_acquire) + answers.count.load(std::memory_order_acquire);
    }

    // Whether both threads finished; false when neither moved on for the
    // tests' whole patience (a deadlock), however long a loaded machine
    // takes over the run.
    bool waitFinished() {
        u32 seen = progress();
        testing_wait::Deadline quiet;
        while (!finished.wait(100)) {
            const u32 now = progress();
            if (now != seen) {
                seen = now;
                quiet = testing_wait::Deadline();
            } else if (quiet.passed()) {
                return false;
            }
        }
        return true;
    }

    // Updates the service until every request has been answered.
    void frames() {
        for (;;) {
            service->update();
            if (requesterDone.load(std::memory_order_acquire) &&
                answers.count.load(std::memory_order_acquire) == queued.load(std::memory_order_acquire))
                break;
        }
        leave();
    }
};

struct Case {
    const char* name;
    std::function<void(Race&)> make;
};

const VxNetPeerAddress kPeer = {0x0100007Fu, 4000, 0};
const VxNetLanSearchParams kSearch = {};

}  // namespace

TEST(VxNetServiceThreadsTest, RequestsFromAnotherThreadWhileTheFrameThreadUpdates) {
    ASSERT_EQ(VxNetSystem::getInstance(), nullptr);
    const Case cases[] = {
        {"session service",
         [](Race& race) {
             auto* session = new VxNetLanSession(nullptr, VxNetSystem::NET_KIND_IPV4);
             race.service.reset(session);
             race.sessionListener = std::make_unique<SessionAnswers>(race.answers);
             session->setListener(race.sessionListener.get());
             race.start = [session](u32* sequence) { session->search(sequence, &kSearch, 4, 0); };
         }},
        {"peer channel",
         [](Race& race) {
             auto* channel = new VxNetPeerChannel(nullptr);
             race.service.reset(channel);
             race.channelListener = std::make_unique<ChannelAnswers>(race.answers);
             channel->setListener(race.channelListener.get());
             race.start = [channel](u32* sequence) { channel->open(sequence, &kPeer); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Race* race = new Race;
        c.make(*race);
        std::thread frameThread([race] { race->frames(); });
        std::thread requester([race] { race->request(); });
        if (!race->waitFinished()) {
            // The threads wait on each other for ever: leave them, and what
            // they use, behind.
            ADD_FAILURE() << "the frame thread and the requesting thread deadlocked";
            frameThread.detach();
            requester.detach();
            continue;
        }
        frameThread.join();
        requester.join();

        // Every request was answered once, with the service's failure.
        std::vector<u32> answered = race->answers.sequences;
        std::sort(answered.begin(), answered.end());
        std::sort(race->started.begin(), race->started.end());
        EXPECT_EQ(answered, race->started);
        EXPECT_EQ(race->started.size(), kRequests);
        const s32 failure = race->service->mFatal.mNo;
        EXPECT_NE(failure, 0);
        EXPECT_TRUE(std::all_of(race->answers.codes.begin(), race->answers.codes.end(),
                                [failure](s32 code) { return code == failure; }));
        delete race;
    }
}

}  // namespace service_threads_test
