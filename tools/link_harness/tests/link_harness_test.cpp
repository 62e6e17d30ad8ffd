// The game link across processes on loopback: one host on the center's link
// and one to three peers on the satellite's, each test on its own discovery
// port. Every wait is bounded; the programs' lines are read as they come.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/Eventually.h"
#include "testing/NetTestSupport.h"

extern char** environ;

namespace {

// A harness program: its lines collected by a reader thread.
class Program {
public:
    Program(const char* path, const std::vector<std::string>& args) {
        int outFds[2];
        int inFds[2];
        if (pipe2(outFds, O_CLOEXEC) != 0) return;
        if (pipe2(inFds, O_CLOEXEC) != 0) {
            ::close(outFds[0]);
            ::close(outFds[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, inFds[0], 0);
        std::vector<std::string> copy = args;
        std::string program = path;
        mName = program.substr(program.rfind('/') + 1);
        for (const std::string& a : args) mName += " " + a;
        std::vector<char*> argv{program.data()};
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&mPid, path, &actions, nullptr, argv.data(), environ) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(outFds[1]);
        ::close(inFds[0]);
        mIn = inFds[1];
        mOut = outFds[0];
        mReader = std::thread([this] { readLines(); });
    }
    ~Program() {
        // A failed test shows where every program of it stood.
        if (::testing::Test::HasFailure()) tell("the test failed");
        say("quit");
        if (mIn >= 0) ::close(mIn);
        if (mPid > 0 && !testing_wait::eventually([&] { return reaped(); }, 10000)) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mReader.joinable()) mReader.join();
        if (mOut >= 0) ::close(mOut);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const { return mPid > 0; }
    void say(const std::string& line) {
        const std::string text = line + "\n";
        if (mIn >= 0 && ::write(mIn, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    }
    void kill9() {
        if (mPid > 0) kill(mPid, SIGKILL);
    }
    // The first line that starts with the prefix, waiting (bounded) for it.
    bool waitFor(const std::string& prefix, std::string* found = nullptr, int ms = testing_wait::kPatienceMs) {
        std::unique_lock<std::mutex> lock(mMutex);
        const bool seen = mChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const std::string& l : mLines)
                if (l.compare(0, prefix.size(), prefix) == 0) {
                    if (found) *found = l;
                    return true;
                }
            return false;
        });
        // What the program had said when a wait for what must come gave up:
        // where it stands (a short look that may miss says nothing).
        if (!seen && ms >= testing_wait::kPatienceMs)
            tellLocked("no \"" + prefix + "\" in " + std::to_string(ms) + " ms");
        return seen;
    }
    // The number of lines with the prefix so far.
    size_t count(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mMutex);
        size_t n = 0;
        for (const std::string& l : mLines) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The last line with the prefix, after asking for it.
    std::string ask(const std::string& command, const std::string& prefix) {
        const size_t before = count(prefix);
        say(command);
        std::unique_lock<std::mutex> lock(mMutex);
        std::string last;
        mChanged.wait_for(lock, std::chrono::milliseconds(testing_wait::kPatienceMs), [&] {
            size_t n = 0;
            for (const std::string& l : mLines)
                if (l.compare(0, prefix.size(), prefix) == 0 && ++n > before) last = l;
            return !last.empty();
        });
        return last;
    }

private:
    void tell(const std::string& why) {
        std::lock_guard<std::mutex> lock(mMutex);
        tellLocked(why);
    }
    // The program, why it is told, and its last twenty lines.
    void tellLocked(const std::string& why) {
        std::string told = mName + ": " + why + "; its last lines:\n";
        for (size_t i = mLines.size() > 20 ? mLines.size() - 20 : 0; i < mLines.size(); ++i) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(mTimes[i] - mStarted).count();
            told += "  " + std::to_string(ms) + " ms: " + mLines[i] + "\n";
        }
        std::fprintf(stderr, "%s", told.c_str());
    }
    bool reaped() {
        int status = 0;
        return waitpid(mPid, &status, WNOHANG) == mPid;
    }
    void readLines() {
        std::string pending;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(mOut, buf, sizeof buf);
            if (n <= 0) return;
            pending.append(buf, static_cast<size_t>(n));
            std::lock_guard<std::mutex> lock(mMutex);
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
                const std::string line = pending.substr(0, nl);
                // Station words come without pause: counted, not kept.
                if (line.compare(0, 7, "TAG 10 ") == 0) {
                    ++mWords;
                    if (mWords > 1) continue;
                }
                mLines.push_back(line);
                mTimes.push_back(std::chrono::steady_clock::now());
            }
            mChanged.notify_all();
        }
    }

    pid_t mPid = -1;
    int mIn = -1;
    int mOut = -1;
    std::thread mReader;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mLines;
    std::vector<std::chrono::steady_clock::time_point> mTimes;  // when each line came
    const std::chrono::steady_clock::time_point mStarted = std::chrono::steady_clock::now();
    std::string mName;  // the program and its arguments

public:
    size_t words() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mWords;
    }

private:
    size_t mWords = 0;
};

class LinkHarness : public ::testing::Test {
protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);  // a peer that was killed leaves its input pipe broken
        port = nettest::pickPublicPort();
        ASSERT_NE(port, 0);
    }
    std::vector<std::string> args(int pc = -1) {
        std::vector<std::string> a = {"--port", std::to_string(port), "--key", std::to_string(getpid())};
        if (pc >= 0) {
            a.push_back("--pc");
            a.push_back(std::to_string(pc));
        }
        return a;
    }
    std::unique_ptr<Program> host() { return std::make_unique<Program>(QEL_LINK_HOST, args()); }
    std::unique_ptr<Program> peer(int pc) { return std::make_unique<Program>(QEL_LINK_PEER, args(pc)); }

    u16 port = 0;
};

std::vector<unsigned> numbers(const std::string& line) {
    std::vector<unsigned> out;
    size_t at = line.find(' ');
    while (at != std::string::npos) {
        out.push_back(static_cast<unsigned>(strtoul(line.c_str() + at + 1, nullptr, 10)));
        at = line.find(' ', at + 1);
    }
    return out;
}

}  // namespace

TEST_F(LinkHarness, ThreePeersGetTheirSettingsAndExchangeWithoutPause) {
    auto center = host();
    std::unique_ptr<Program> peers[3] = {peer(1), peer(2), peer(3)};
    ASSERT_TRUE(center->running());
    ASSERT_TRUE(center->waitFor("READY"));
    for (int i = 0; i < 3; ++i) {
        std::string tag8;
        ASSERT_TRUE(peers[i]->waitFor("TAG 8 236 ", &tag8)) << "peer " << i + 1;
        ASSERT_TRUE(peers[i]->waitFor("TAG 7 8 ")) << i;
        ASSERT_TRUE(peers[i]->waitFor("READY")) << i;
        // The halves the host sent to this peer.
        bool matched = false;
        for (int member = 1; member <= 3 && !matched; ++member) {
            std::string sent;
            if (center->waitFor("SENT8 " + std::to_string(member) + " ", &sent, 1000))
                matched = sent.substr(sent.rfind(' ') + 1) == tag8.substr(10);
        }
        EXPECT_TRUE(matched) << "peer " << i + 1 << " " << tag8;
        // The station credit of the PC's first station: 1000 + 100 s.
        const unsigned credit = static_cast<unsigned>(strtoul(tag8.substr(10 + 80, 8).c_str(), nullptr, 16));
        const unsigned s = static_cast<unsigned>(2 * i);
        EXPECT_EQ(credit, __builtin_bswap32(1000 + 100 * s)) << i;
    }
    // Blocks and words keep going for every station, and the common block too.
    const std::vector<unsigned> first = numbers(center->ask("stats", "STATS "));
    ASSERT_EQ(first.size(), 7u);
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            const std::vector<unsigned> now = numbers(center->ask("stats", "STATS "));
            if (now.size() != 7) return false;
            for (size_t k = 0; k < 7; ++k)
                if (now[k] < first[k] + 20) return false;
            return true;
        },
        testing_wait::kPatienceMs, std::chrono::milliseconds(50)));
    for (auto& p : peers) EXPECT_GT(p->words(), 20u);
    // Commands reach the seats and their answers come back.
    center->say("cmd 40");
    EXPECT_TRUE(center->waitFor("STATS"));
}

TEST_F(LinkHarness, APeerThatDiesRaisesItsRowOnTheHost) {
    auto center = host();
    std::unique_ptr<Program> peers[3] = {peer(1), peer(2), peer(3)};
    ASSERT_TRUE(center->waitFor("READY"));
    for (auto& p : peers) ASSERT_TRUE(p->waitFor("READY"));
    peers[1]->kill9();
    EXPECT_TRUE(center->waitFor("ERROR 57"));
    EXPECT_EQ(center->count("ERROR 56"), 0u);
}

TEST_F(LinkHarness, TwoPeersWithOneNumberFailEverywhere) {
    auto center = host();
    std::unique_ptr<Program> peers[3] = {peer(1), peer(1), peer(3)};
    ASSERT_TRUE(center->waitFor("ERROR 53"));
    for (auto& p : peers) EXPECT_TRUE(p->waitFor("ERROR 53"));
    for (auto& p : peers) EXPECT_TRUE(p->waitFor("FAILED"));
}
