// The harness's touches: the TOUCH line, the program's side that answers
// each line in order, and a touch delivered into the headless window back
// end's queue as a touch message of the screen position.

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/Harness.h"
#include "platform/automation/Protocol.h"
#include "platform/automation/Remote.h"
#include "platform/automation/ScreenTouch.h"
#include "platform/window/Window.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace automation_touch_test {

using namespace platform::automation;
using testing_wait::kPatienceMs;

TEST(AutomationTouchProtocolTest, TouchLinesAreTakenOnlyInTheirExactForm) {
    struct Case {
        std::string line;
        bool ok;
        const char* screen;
        uint32_t action;
        int32_t x100, y100;
        uint32_t contact;
    };
    const Case cases[] = {
        {"TOUCH\tST1\tDOWN\t504\t625", true, "ST1", TOUCH_DOWN, 50400, 62500, 0},
        {"TOUCH\tST6\tMOVE\t0.25\t719.99\t7", true, "ST6", TOUCH_MOVE, 25, 71999, 7},
        {"TOUCH\tMAIN\tUP\t0\t0\t65535", true, "MAIN", TOUCH_UP, 0, 0, 65535},
        {"TOUCH\tSUB\tDOWN\t8191.99\t1", true, "SUB", TOUCH_DOWN, 819199, 100, 0},
        {"TOUCH", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t504", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t504\t625\t1\t2", false, "", 0, 0, 0, 0},
        {"TOUCH ST1 DOWN 504 625", false, "", 0, 0, 0, 0},
        {"TOUCH\tST0\tDOWN\t1\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST7\tDOWN\t1\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tst1\tDOWN\t1\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tdown\t1\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tPRESS\t1\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t-1\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t1\t8192", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t8191.999\t1", false, "", 0, 0, 0, 0},  // rounds onto the edge
        {"TOUCH\tST1\tDOWN\tnan\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t1e400\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t1x\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t\t1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t1\t1\t65536", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t1\t1\t-1", false, "", 0, 0, 0, 0},
        {"TOUCH\tST1\tDOWN\t1\t1\t99999999999999999999", false, "", 0, 0, 0, 0},
        {std::string("TOUCH\tST1\tDOWN\t1\x01\t1"), false, "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TouchCommand t;
        t.mScreen = "unchanged";
        std::string reason;
        EXPECT_EQ(parseTouch(c.line, &t, &reason), c.ok) << c.line;
        if (!c.ok) {
            EXPECT_FALSE(reason.empty()) << c.line;
            EXPECT_EQ(t.mScreen, "unchanged") << c.line;
            continue;
        }
        EXPECT_EQ(t.mScreen, c.screen) << c.line;
        EXPECT_EQ(t.mAction, c.action) << c.line;
        EXPECT_EQ(t.mX100, c.x100) << c.line;
        EXPECT_EQ(t.mY100, c.y100) << c.line;
        EXPECT_EQ(t.mContact, c.contact) << c.line;
        // What the harness writes reads back the same.
        const std::string written = formatTouch(t);
        ASSERT_EQ(written.back(), '\n');
        TouchCommand back;
        ASSERT_TRUE(parseTouch(written.substr(0, written.size() - 1), &back, &reason)) << written;
        EXPECT_EQ(back.mScreen, t.mScreen);
        EXPECT_EQ(back.mAction, t.mAction);
        EXPECT_EQ(back.mX100, t.mX100);
        EXPECT_EQ(back.mY100, t.mY100);
        EXPECT_EQ(back.mContact, t.mContact);
    }
}

// The program's side answers each line in the order the lines came, the
// handler seeing only the good ones.
TEST(AutomationRemoteTest, AnswersEveryLineInOrderAndHandsOnlyGoodOnesToTheHandler) {
    testing_fs::TempTree tree;
    Harness harness;
    ASSERT_TRUE(harness.listen(tree.path("r.sock")));
    Remote remote;
    ASSERT_TRUE(remote.start(tree.path("r.sock").c_str()));
    ASSERT_TRUE(harness.accept(kPatienceMs));

    const std::vector<std::string> lines = {
        "TOUCH\tST1\tDOWN\t504\t625",  // delivered
        "TOUCH\tST9\tDOWN\t1\t1",  // no such screen
        "RUN",  // a benchmark command
        "HELLO",  // nothing at all
        std::string(kMaxLine + 1, 'x'),  // overlong
        "TOUCH\tSUB\tUP\t1\t2\t3",  // the handler refuses it
        "EXIT",
    };
    for (const std::string& line : lines) ASSERT_TRUE(harness.send(line + "\n"));

    std::vector<Remote::Request> handled;
    const Remote::Handler handler = [&](const Remote::Request& r, std::string* reason) {
        handled.push_back(r);
        if (r.mKind == Remote::Request::TOUCH && r.mTouch.mScreen == "SUB") {
            *reason = "the program has no second screen";
            return false;
        }
        return true;
    };
    uint32_t served = 0;
    ASSERT_TRUE(testing_wait::eventually([&] { return (served += remote.serve(handler)) == lines.size(); }));

    std::vector<std::string> replies;
    std::string line;
    // The greeting, then one answer a line: READY or the refusal.
    for (size_t i = 0; i < 1 + lines.size(); ++i) {
        ASSERT_TRUE(harness.readLine(&line, kPatienceMs)) << i;
        replies.push_back(line);
    }
    const std::vector<std::string> expected = {
        "READY",
        "READY",
        "REFUSED\tunknown screen (ST1 to ST6, MAIN or SUB)",
        "REFUSED\tthis program runs no benchmarks",
        "REFUSED\tunknown command",
        "REFUSED\tline too long",
        "REFUSED\tthe program has no second screen",
        "READY",
    };
    EXPECT_EQ(replies, expected);
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[0].mKind, Remote::Request::TOUCH);
    EXPECT_EQ(handled[0].mTouch.mX100, 50400);
    EXPECT_EQ(handled[1].mTouch.mContact, 3u);
    EXPECT_EQ(handled[2].mKind, Remote::Request::EXIT);
    // Nothing more was said.
    EXPECT_FALSE(harness.readLine(&line, 0));

    // The harness goes away: nothing more comes, and serving is harmless.
    harness.close();
    EXPECT_EQ(remote.serve(handler), 0u);
    remote.stop();
    remote.stop();
    EXPECT_FALSE(remote.isStarted());
}

// The threads of the process, by their ids.
std::set<std::string> threads() {
    std::set<std::string> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') ids.insert(e->d_name);
        closedir(dir);
    }
    return ids;
}

// A program that leaves its close signals to a watcher thread of its own
// must not have them land on the reader, whatever mask started it.
TEST(AutomationRemoteTest, TheReaderTakesNoSignal) {
    testing_fs::TempTree tree;
    Harness harness;
    ASSERT_TRUE(harness.listen(tree.path("s.sock")));
    // The thread sanitizer's runtime starts a thread of its own with the
    // process's first one: a thread made and joined first has it running
    // already, so that the reader is the only new one.
    std::thread([] {}).join();
    const std::set<std::string> before = threads();
    Remote remote;
    ASSERT_TRUE(remote.start(tree.path("s.sock").c_str()));
    std::vector<std::string> started;
    for (const std::string& id : threads())
        if (!before.count(id)) started.push_back(id);
    ASSERT_EQ(started.size(), 1u);
    std::ifstream status("/proc/self/task/" + started[0] + "/status");
    std::string line;
    std::string blocked;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0) blocked = line.substr(line.find_first_not_of(" \t", 7));
    const unsigned long long mask = std::strtoull(blocked.c_str(), nullptr, 16);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1})
        EXPECT_NE(mask & (1ull << (signal - 1)), 0u) << signal << " reaches the reader: " << blocked;
    remote.stop();
}

TEST(AutomationRemoteTest, StartRefusesAStringThatNamesNoHarness) {
    testing_fs::TempTree tree;
    Remote remote;
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(remote.start(tree.path("nobody.sock").c_str(), &error));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(remote.isStarted());
    EXPECT_EQ(remote.serve([](const Remote::Request&, std::string*) { return true; }), 0u);
}

// A harness may say its last line and close at once: the line is still
// carried out.
TEST(AutomationRemoteTest, ALineSentJustBeforeTheHarnessClosesIsStillCarriedOut) {
    testing_fs::TempTree tree;
    Harness harness;
    ASSERT_TRUE(harness.listen(tree.path("bye.sock")));
    Remote remote;
    ASSERT_TRUE(remote.start(tree.path("bye.sock").c_str()));
    ASSERT_TRUE(harness.accept(kPatienceMs));
    ASSERT_TRUE(harness.send("EXIT\n"));
    harness.close();
    ASSERT_TRUE(testing_wait::eventually([&] { return !remote.isConnected(); }));
    uint32_t exits = 0;
    const Remote::Handler handler = [&](const Remote::Request& r, std::string*) {
        exits += r.mKind == Remote::Request::EXIT;
        return true;
    };
    EXPECT_EQ(remote.serve(handler), 1u);
    EXPECT_EQ(exits, 1u);
    EXPECT_EQ(remote.serve(handler), 0u);
}

// A harness that listens and takes no connection (its queue full: it
// accepts nothing, or it is stopped) must not hold the program at its
// start: the program runs without it.
TEST(AutomationRemoteTest, StartDoesNotWaitOnAHarnessThatTakesNoConnection) {
    testing_fs::TempTree tree;
    const std::string path = tree.path("full.sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // Connections nobody accepts, until the queue takes no more.
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            waiting.push_back(fd);
            continue;
        }
        ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
        ::close(fd);
        break;
    }
    ASSERT_FALSE(waiting.empty());

    Remote remote;
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(remote.start(path.c_str(), &error));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "the harness takes no connection now");
    EXPECT_EQ(printed, "ERROR: the harness takes no connection now\n");
    EXPECT_FALSE(remote.isStarted());
    for (int fd : waiting) ::close(fd);
    ::close(listener);
}

// A harness that sends and never reads its answers fills its connection:
// the program lets it go rather than wait on it in its frame, and goes on
// serving (nothing more) at once.
TEST(AutomationRemoteTest, AHarnessThatReadsNoAnswerIsLetGoWithoutHoldingTheFrame) {
    testing_fs::TempTree tree;
    Harness harness;
    ASSERT_TRUE(harness.listen(tree.path("deaf.sock")));
    Remote remote;
    ASSERT_TRUE(remote.start(tree.path("deaf.sock").c_str()));
    ASSERT_TRUE(harness.accept(kPatienceMs));
    // Far more refusals than a connection holds unread.
    constexpr uint32_t kLines = 20000;
    std::string burst;
    for (uint32_t i = 0; i < kLines; ++i) burst += "HELLO\n";
    ASSERT_TRUE(harness.send(burst));

    uint32_t handled = 0;
    const Remote::Handler handler = [&](const Remote::Request&, std::string*) {
        ++handled;
        return true;
    };
    uint32_t served = 0;
    ASSERT_TRUE(testing_wait::eventually([&] {
        served += remote.serve(handler);
        return !remote.isConnected();
    })) << served
        << " lines served";
    EXPECT_LT(served, kLines);
    EXPECT_EQ(handled, 0u);  // none of them was a command
    EXPECT_TRUE(remote.isStarted());
    EXPECT_EQ(remote.serve(handler), 0u);

    // The harness reads what was sent, then the end of the connection.
    std::string line;
    uint32_t answers = 0;
    while (harness.readLine(&line, kPatienceMs)) ++answers;
    EXPECT_GT(answers, 0u);
    EXPECT_LE(answers, served + 1);
    remote.stop();
    EXPECT_FALSE(remote.isConnected());
}

TEST(AutomationScreenTouchTest, ATouchBecomesATouchMessageAtItsScreenPosition) {
    platform::window::HeadlessBackend windows;
    platform::window::WindowDesc desc;
    desc.title = "SubDisplay";
    desc.x = 1280;
    desc.y = 40;
    desc.clientWidth = 1280;
    desc.clientHeight = 720;
    const platform::window::WindowId window = windows.createWindow(desc, nullptr, nullptr);
    ASSERT_NE(window, 0u);
    std::string reason;
    TouchCommand touch;
    touch.mX100 = 50425;
    touch.mY100 = 62500;
    touch.mContact = 4;
    // Not yet registered for touch input.
    EXPECT_FALSE(deliverTouch(windows, window, touch, &reason));
    EXPECT_EQ(reason, "the window takes no touch input");
    ASSERT_TRUE(windows.registerTouch(window));

    struct Step {
        uint32_t action;
        int32_t x100, y100;
        uint32_t flags;
    };
    const Step steps[] = {{TOUCH_DOWN, 50425, 62500, platform::window::kTouchDown},
                          {TOUCH_MOVE, 51000, 62000, platform::window::kTouchMove},
                          {TOUCH_UP, 51000, 62000, platform::window::kTouchUp}};
    for (const Step& s : steps) {
        touch.mAction = s.action;
        touch.mX100 = s.x100;
        touch.mY100 = s.y100;
        EXPECT_TRUE(deliverTouch(windows, window, touch, &reason)) << reason;
    }
    // Off the screen, or no window: refused, nothing posted.
    touch.mX100 = 128000;
    EXPECT_FALSE(deliverTouch(windows, window, touch, &reason));
    EXPECT_EQ(reason, "the point is outside the screen");
    touch.mX100 = 100;
    touch.mY100 = 72000;
    EXPECT_FALSE(deliverTouch(windows, window, touch, &reason));
    EXPECT_FALSE(deliverTouch(windows, 0, touch, &reason));
    EXPECT_FALSE(deliverTouch(windows, window + 1, touch, &reason));
    EXPECT_EQ(windows.queuedEventCount(), 3u);

    // In order, one contact each, at the screen position.
    for (const Step& s : steps) {
        platform::window::Event e;
        ASSERT_TRUE(windows.waitEvent(&e, 0));
        ASSERT_EQ(e.type, platform::window::EventType::Touch);
        EXPECT_EQ(e.window, window);
        ASSERT_EQ(e.param2, 1);
        platform::window::TouchInput contact;
        ASSERT_TRUE(windows.getTouchInput(static_cast<uint64_t>(e.param1), 1, &contact));
        windows.closeTouchInput(static_cast<uint64_t>(e.param1));
        EXPECT_EQ(contact.x, 128000 + s.x100);
        EXPECT_EQ(contact.y, 4000 + s.y100);
        EXPECT_EQ(contact.id, 4u);
        EXPECT_EQ(contact.flags, s.flags);
        int32_t x = contact.x / 100, y = contact.y / 100;
        ASSERT_TRUE(windows.screenToClient(window, &x, &y));
        EXPECT_EQ(x, s.x100 / 100);
        EXPECT_EQ(y, s.y100 / 100);
    }
}

}  // namespace automation_touch_test
