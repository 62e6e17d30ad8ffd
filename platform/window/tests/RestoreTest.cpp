#include "platform/window/Window.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace platform::window;

namespace {

// Keys of their own per test run, so parallel runs do not meet.
std::string key(const char* name) { return std::string("window-test/") + name + "#" + std::to_string(getpid()); }

WindowId makeWindow(HeadlessBackend& b, const char* title) {
    WindowDesc d;
    d.title = title;
    d.clientWidth = 100;
    d.clientHeight = 100;
    return b.createWindow(d, nullptr, nullptr);
}

}  // namespace

TEST(Restore, RequestReachesTheListeningWindow) {
    HeadlessBackend b;
    const WindowId w = makeWindow(b, "first");
    const std::string k = key("reach");
    EXPECT_FALSE(Backend::requestRestore(k.c_str()));
    ASSERT_TRUE(b.listenForRestore(w, k.c_str()));
    b.setMinimized(w, true);

    EXPECT_TRUE(Backend::requestRestore(k.c_str()));
    Event e;
    ASSERT_TRUE(b.waitEvent(&e, testing_wait::kPatienceMs));
    EXPECT_EQ(e.type, EventType::Restore);
    EXPECT_EQ(e.window, w);
    // The back end brought the window back itself.
    EXPECT_FALSE(b.isMinimized(w));
    EXPECT_EQ(b.restoreCount(w), 1u);
    EXPECT_FALSE(b.waitEvent(&e, 0));

    // Two requests, two events.
    EXPECT_TRUE(Backend::requestRestore(k.c_str()));
    EXPECT_TRUE(Backend::requestRestore(k.c_str()));
    ASSERT_TRUE(b.waitEvent(&e, testing_wait::kPatienceMs));
    ASSERT_TRUE(b.waitEvent(&e, testing_wait::kPatienceMs));
    EXPECT_EQ(e.type, EventType::Restore);
    EXPECT_EQ(b.restoreCount(w), 3u);
}

TEST(Restore, OneListenerPerKeyUntilItsWindowGoes) {
    HeadlessBackend b;
    HeadlessBackend other;
    const WindowId first = makeWindow(b, "first");
    const WindowId second = makeWindow(b, "second");
    const WindowId elsewhere = makeWindow(other, "elsewhere");
    const std::string k = key("once");
    ASSERT_TRUE(b.listenForRestore(first, k.c_str()));
    EXPECT_FALSE(b.listenForRestore(second, k.c_str()));
    EXPECT_FALSE(other.listenForRestore(elsewhere, k.c_str()));
    EXPECT_FALSE(b.listenForRestore(999, key("nowindow").c_str()));

    ASSERT_TRUE(b.destroyWindow(first));
    EXPECT_FALSE(Backend::requestRestore(k.c_str()));
    ASSERT_TRUE(other.listenForRestore(elsewhere, k.c_str()));
    EXPECT_TRUE(Backend::requestRestore(k.c_str()));
    Event e;
    ASSERT_TRUE(other.waitEvent(&e, testing_wait::kPatienceMs));
    EXPECT_EQ(e.window, elsewhere);
    EXPECT_FALSE(b.waitEvent(&e, 0));
}

TEST(Restore, KeysAreWrittenSafely) {
    HeadlessBackend b;
    const WindowId w = makeWindow(b, "w");
    const std::string base = key("odd");
    // Characters outside [A-Za-z0-9._-] become '_': these two keys meet.
    const std::string odd = base + "/\xe3\x81\x82 x";
    // '/', three bytes of one UTF-8 character and ' ': five '_'.
    std::string same = base + "_____x";
    for (char& c : same)
        if (c == '/' || c == '#') c = '_';
    ASSERT_TRUE(b.listenForRestore(w, odd.c_str()));
    EXPECT_TRUE(Backend::requestRestore(same.c_str()));

    EXPECT_FALSE(Backend::requestRestore(""));
    EXPECT_FALSE(Backend::requestRestore(nullptr));
    EXPECT_FALSE(b.listenForRestore(w, ""));
    // A key longer than a socket name can hold is refused, not cut short.
    const std::string longKey(200, 'k');
    EXPECT_FALSE(b.listenForRestore(w, longKey.c_str()));
    EXPECT_FALSE(Backend::requestRestore(longKey.c_str()));
}

TEST(Restore, RequestFromAnotherProcessWakesAWaitingLoop) {
    HeadlessBackend b;
    const WindowId w = makeWindow(b, "w");
    const std::string k = key("process");
    ASSERT_TRUE(b.listenForRestore(w, k.c_str()));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        usleep(20000);
        _exit(Backend::requestRestore(k.c_str()) ? 0 : 1);
    }
    // A loop that is not woken by the request never returns here (and the
    // test's time-out reports it).
    Event e;
    const bool got = b.waitEvent(&e, testing_wait::kForeverMs);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(got);
    EXPECT_EQ(e.type, EventType::Restore);
    EXPECT_EQ(e.window, w);

    // Posted events still come while the loop also watches the socket.
    std::thread poster([&b] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        b.postQuit(2);
    });
    ASSERT_TRUE(b.waitEvent(&e, testing_wait::kForeverMs));
    EXPECT_EQ(e.type, EventType::Quit);
    poster.join();
}

// A window that listens for restores waits on its socket and on the posts
// together: what another thread posts, or requests, during the wait comes
// out of it, once each, and nothing more.
TEST(Restore, AWaitOnTheSocketsTakesPostsAndRequestsFromOtherThreads) {
    HeadlessBackend b;
    const WindowId w = makeWindow(b, "waiting");
    const std::string k = key("wait");
    ASSERT_TRUE(b.listenForRestore(w, k.c_str()));

    struct Case {
        const char* name;
        EventType expected;
    };
    for (const Case c : {Case{"post", EventType::Request}, Case{"restore request", EventType::Restore}}) {
        SCOPED_TRACE(c.name);
        std::thread other([&] {
            if (c.expected == EventType::Restore) {
                EXPECT_TRUE(Backend::requestRestore(k.c_str()));
            } else {
                Event e;
                e.type = EventType::Request;
                e.window = w;
                b.post(e);
            }
        });
        Event e;
        ASSERT_TRUE(b.waitEvent(&e, testing_wait::kPatienceMs));
        other.join();
        EXPECT_EQ(e.type, c.expected);
        EXPECT_EQ(e.window, w);
        EXPECT_FALSE(b.waitEvent(&e, 0)) << "one event each";
    }

    // Posts taken while nobody waited leave no event behind for the next wait.
    for (int i = 0; i < 3; ++i) {
        Event e;
        e.type = EventType::Request;
        b.post(e);
    }
    Event e;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.waitEvent(&e, 0));
    EXPECT_FALSE(b.waitEvent(&e, 1));
}
