/*
 * Checks injected datagram faults at three levels: the rates read from the environment, the
 * actions a plan draws from such rates, and what a receiver gets when the sending socket carries a
 * plan. The plan tests need no socket. The socket tests run over loopback and rely on a sender
 * taking up the settings in force while it is opened, so the receiver is opened before they are
 * set. Rates count in thousandths, and 1000 makes the fault meet each send.
 */
#include "platform/net/DatagramFaults.h"

#include "platform/net/Socket.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform::net;

namespace datagram_faults_test {

// Port 0 lets the system choose a free port, which boundPort() then reads back. Non-blocking
// matters to roundTrip(): a blocking receive would hang instead of letting the wait run out.
bool openBound(Socket& s) {
    return s.open(SocketKind::Datagram) && s.setNonBlocking() && s.bind(Endpoint{loopbackIp(), 0});
}

uint16_t boundPort(Socket& s) {
    Endpoint e = {0, 0};
    s.localEndpoint(&e);
    return e.port;
}

// Sends each text from `from` to `to`'s port, then a marker from `clean`
// (a socket without faults); returns what `to` received up to the marker.
std::vector<std::string> roundTrip(Socket& from, Socket& clean, Socket& to, const std::vector<std::string>& texts) {
    const Endpoint target{loopbackIp(), boundPort(to)};
    // A dropped, doubled or held datagram must still report its full length, so the fault stays
    // hidden from the sender.
    for (const std::string& t : texts) EXPECT_EQ(from.sendTo(target, t.data(), t.size()), long(t.size()));
    // Loopback keeps the order of sends, so what was really sent before the marker is received
    // before it. None of the texts may be "end", or the reading would stop there.
    EXPECT_EQ(clean.sendTo(target, "end", 3), 3);
    std::vector<std::string> got;
    testing_wait::eventually([&] {
        char buf[64];
        Endpoint sender;
        const long n = to.receiveFrom(buf, sizeof buf, &sender);
        // Nothing there yet: false makes the wait call again. Each call takes in at most one
        // datagram.
        if (n < 0) return false;
        got.emplace_back(buf, size_t(n));
        return got.back() == "end";
    });
    // The marker is removed only if it came; got may be empty when the wait ran out.
    if (!got.empty() && got.back() == "end") got.pop_back();
    return got;
}

}  // namespace datagram_faults_test

using namespace datagram_faults_test;

TEST(DatagramFaults, OffUnlessASettingTurnsItOn) {
    ScopedEnv env;
    for (const char* v :
         {"QEL_NET_FAULT_DROP", "QEL_NET_FAULT_DUPLICATE", "QEL_NET_FAULT_REORDER", "QEL_NET_FAULT_DELAY"})
        env.set(v, nullptr);
    DatagramFaults plan = openDatagramFaults();
    EXPECT_FALSE(plan.enabled());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(plan.next(), DatagramFaults::Action::Send);

    Socket a, clean, b;
    ASSERT_TRUE(openBound(a) && openBound(clean) && openBound(b));
    EXPECT_EQ(roundTrip(a, clean, b, {"1", "2", "3"}), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(DatagramFaults, BadRatesAreReadAsZero) {
    struct Case {
        const char* drop;
        const char* duplicate;
        uint32_t wantDrop;
        uint32_t wantDuplicate;
    };
    // 1000 is still taken as a rate, while 1001 falls to 0 without touching the other rate. Two
    // good rates can still be refused together: 700 + 400 = 1100 leaves both at 0.
    const Case cases[] = {
        {"250", "100", 250, 100}, {"1000", "0", 1000, 0}, {"1001", "5", 0, 5},  {"-3", "5", 0, 5},
        {"ten", "5", 0, 5},       {"12x", "5", 0, 5},     {"700", "400", 0, 0},  // more than 1000 in all: off
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("QEL_NET_FAULT_DROP", c.drop);
        env.set("QEL_NET_FAULT_DUPLICATE", c.duplicate);
        env.set("QEL_NET_FAULT_REORDER", nullptr);
        env.set("QEL_NET_FAULT_DELAY", nullptr);
        const DatagramFaults::Rates r = DatagramFaults::fromPlatformSettings();
        EXPECT_EQ(r.drop, c.wantDrop) << c.drop << " " << c.duplicate;
        EXPECT_EQ(r.duplicate, c.wantDuplicate) << c.drop << " " << c.duplicate;
    }
}

TEST(DatagramFaults, ASeedAndStreamGiveOneSequenceAndTheRatesHold) {
    DatagramFaults::Rates rates;
    rates.drop = 100;
    rates.duplicate = 200;
    rates.reorder = 300;
    rates.seed = 7;
    // a and b share seed and stream and must agree at each step; other differs in the stream
    // alone.
    DatagramFaults a(rates, 0), b(rates, 0), other(rates, 1);
    // Indexed by the value of the action, so the expectations below depend on the order of the
    // enum.
    uint32_t counts[4] = {};
    bool differs = false;
    for (int i = 0; i < 20000; ++i) {
        const DatagramFaults::Action x = a.next();
        EXPECT_EQ(x, b.next());
        differs = differs || other.next() != x;
        ++counts[static_cast<int>(x)];
    }
    EXPECT_TRUE(differs);
    // Send, Drop, Duplicate, Hold: 40, 10, 20 and 30 in a hundred, within a few.
    EXPECT_NEAR(counts[0], 8000, 400);
    EXPECT_NEAR(counts[1], 2000, 300);
    EXPECT_NEAR(counts[2], 4000, 400);
    EXPECT_NEAR(counts[3], 6000, 400);
}

TEST(DatagramFaults, SocketsLoseDoubleAndReorderTheirDatagrams) {
    struct Case {
        const char* variable;
        std::vector<std::string> want;
    };
    const std::vector<std::string> sent = {"a", "b", "c", "d", "e"};
    const Case cases[] = {
        {"QEL_NET_FAULT_DROP", {}},
        {"QEL_NET_FAULT_DUPLICATE", {"a", "a", "b", "b", "c", "c", "d", "d", "e", "e"}},
        // Every one is held: each second one overtakes the one held; the
        // last one stays held.
        {"QEL_NET_FAULT_REORDER", {"b", "a", "d", "c"}},
    };
    for (const Case& c : cases) {
        Socket clean, to;
        ASSERT_TRUE(openBound(clean) && openBound(to));
        Socket from;
        {
            // The settings are gone again before roundTrip() sends: the socket keeps the plan it
            // got when opened.
            ScopedEnv env;
            for (const char* v :
                 {"QEL_NET_FAULT_DROP", "QEL_NET_FAULT_DUPLICATE", "QEL_NET_FAULT_REORDER", "QEL_NET_FAULT_DELAY"})
                env.set(v, nullptr);
            env.set(c.variable, "1000");
            ASSERT_TRUE(openBound(from));
        }
        EXPECT_EQ(roundTrip(from, clean, to, sent), c.want) << c.variable;
    }
}

TEST(DatagramFaults, DelaysAreDrawnUpToTheLongestAndItsSettingIsChecked) {
    DatagramFaults::Rates rates;
    rates.delay = 500;
    rates.delayMaxMs = 200;
    rates.seed = 3;
    DatagramFaults plan(rates, 0);
    // shortest starts above the longest possible delay of 200, so the first delayed draw replaces
    // it.
    uint32_t delayed = 0, shortest = 1000, longest = 0;
    for (int i = 0; i < 20000; ++i) {
        if (plan.next() != DatagramFaults::Action::Delay) continue;
        ++delayed;
        shortest = std::min(shortest, plan.delayMs());
        longest = std::max(longest, plan.delayMs());
    }
    // 500 in a thousand of 20000 draws is 10000. Spread over about 200 values that is some 50
    // draws for each, enough to come within 2 ms of both ends.
    EXPECT_NEAR(delayed, 10000, 400);
    EXPECT_LE(shortest, 2u);
    EXPECT_GE(longest, 198u);
    EXPECT_LE(longest, 200u);

    struct Case {
        const char* longest;
        uint32_t want;
    };
    // 0 is a valid longest delay. Text that is no number, negative or too large gives 200, not 0
    // as a bad rate does.
    for (const Case& c : {Case{"50", 50}, Case{"0", 0}, Case{"10001", 200}, Case{"x", 200}, Case{"-5", 200}}) {
        ScopedEnv env;
        env.set("QEL_NET_FAULT_DELAY", "100");
        env.set("QEL_NET_FAULT_DELAY_MS", c.longest);
        const DatagramFaults::Rates r = DatagramFaults::fromPlatformSettings();
        EXPECT_EQ(r.delay, 100u) << c.longest;
        EXPECT_EQ(r.delayMaxMs, c.want) << c.longest;
    }
}

// Every datagram delayed: each arrives once its time has passed and the
// socket sends, receives or polls again; those delayed by different times
// overtake each other.
TEST(DatagramFaults, SocketsDelayTheirDatagramsUntilTheirTime) {
    Socket clean, to, from;
    ASSERT_TRUE(openBound(clean) && openBound(to));
    {
        ScopedEnv env;
        for (const char* v : {"QEL_NET_FAULT_DROP", "QEL_NET_FAULT_DUPLICATE", "QEL_NET_FAULT_REORDER"})
            env.set(v, nullptr);
        env.set("QEL_NET_FAULT_DELAY", "1000");
        env.set("QEL_NET_FAULT_DELAY_MS", "100");
        // A fixed seed repeats the same delays, so the changed order expected below is not left to
        // a random draw.
        env.set("QEL_NET_FAULT_SEED", "5");
        ASSERT_TRUE(openBound(from));
    }
    const Endpoint target{loopbackIp(), boundPort(to)};
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back(std::to_string(i));
        ASSERT_EQ(from.sendTo(target, sent.back().data(), sent.back().size()), long(sent.back().size()));
    }
    std::vector<std::string> got;
    char buf[64];
    Endpoint sender;
    ASSERT_TRUE(testing_wait::eventually([&] {
        Socket* one = &from;
        bool readable = false;
        // Nothing is sent to this socket; polling it gives it the occasion to release datagrams
        // whose time has come.
        Socket::pollReadable(&one, 1, &readable);
        const long n = to.receiveFrom(buf, sizeof buf, &sender);
        if (n > 0) got.emplace_back(buf, size_t(n));
        return got.size() == sent.size();
    }));
    EXPECT_NE(got, sent);
    // Compared without order: none lost and none doubled. Both sides sort as text, 10 before 2,
    // which does no harm.
    std::vector<std::string> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> want = sent;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);
}
