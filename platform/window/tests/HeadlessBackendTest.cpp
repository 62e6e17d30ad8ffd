/*
 * Exercises the headless back end through its public calls and, at the end, the origin parser.
 * Tests script what a user or the system would cause, then compare the answers and the recorded
 * state with expected values. Where it matters which procedure ran and in what order, windows
 * share logProcedure with a Log as user value, so one log shows the sequence across windows.
 * Queued events go in through post or the scripted calls, come out of waitEvent, and reach a
 * procedure only when the test hands them to dispatch.
 */
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"
#include "platform/window/tests/TestWindowDesc.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace platform::window;

namespace {

// What a procedure saw, and what it answers.
struct Log {
    Backend* backend = nullptr;
    std::vector<std::pair<WindowId, EventType>> events;
    // Not 0, so a test can tell the procedure's own answer from the 0 given when no procedure
    // runs.
    int64_t answer = 7;
    // Checked from inside Destroy: the window still answers queries then.
    bool existedDuringDestroy = true;
    bool nestedDestroyRefused = true;
};

// Logs the event first, then, for Destroy, probes the back end from inside the call. The window
// must still exist and have a rectangle, and a second destroyWindow on it must answer false. Both
// results are gathered with &=, so one bad window among several leaves the flag false for good.
int64_t logProcedure(void* user, const Event& event) {
    Log* log = static_cast<Log*>(user);
    log->events.push_back({event.window, event.type});
    if (event.type == EventType::Destroy) {
        Rect r;
        log->existedDuringDestroy &=
            log->backend->exists(event.window) && log->backend->getWindowRect(event.window, &r);
        log->nestedDestroyRefused &= !log->backend->destroyWindow(event.window);
    }
    return log->answer;
}

using platform::window::testing_window::desc;

TouchInput contact(int32_t x, int32_t y, uint32_t id, uint32_t flags) {
    TouchInput t;
    t.x = x;
    t.y = y;
    t.id = id;
    t.flags = flags;
    return t;
}

// A window of 0 suits events that go to no window, and calls to send, which supplies the number
// itself.
Event event(EventType type, WindowId window = 0, int64_t p1 = 0, int64_t p2 = 0) {
    Event e;
    e.type = type;
    e.window = window;
    e.param1 = p1;
    e.param2 = p2;
    return e;
}

}  // namespace

// Without a frame the window rectangle equals the drawing area placed at the given corner: 32 +
// 800 gives right 832 and 40 + 600 gives bottom 640.
TEST(HeadlessBackend, WindowsAreHiddenRecordsWithoutFrame) {
    HeadlessBackend b;
    EXPECT_STREQ(b.name(), "headless");
    const WindowId main = b.createWindow(desc("Main", 32, 40, 800, 600), nullptr, nullptr);
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(b.exists(main));
    EXPECT_FALSE(b.isVisible(main));
    Rect r;
    ASSERT_TRUE(b.getWindowRect(main, &r));
    EXPECT_EQ(r.left, 32);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 832);
    EXPECT_EQ(r.bottom, 640);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(b.getClientSize(main, &w, &h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_TRUE(b.show(main, true));
    EXPECT_TRUE(b.isVisible(main));

    const WindowId sub = b.createWindow(desc("SubDisplay", 64, 64, 800, 600, main), nullptr, nullptr);
    ASSERT_NE(sub, 0u);
    EXPECT_EQ(b.ownerOf(sub), main);
    EXPECT_EQ(b.ownerOf(main), 0u);
    EXPECT_EQ(b.findByTitle("SubDisplay"), sub);
    EXPECT_EQ(b.findByTitle("Main"), main);
    EXPECT_EQ(b.findByTitle("nothing"), 0u);
    EXPECT_EQ(b.windowCount(), 2u);

    // An owner that does not exist, and negative sizes, make no window.
    EXPECT_EQ(b.createWindow(desc("x", 0, 0, 10, 10, 999), nullptr, nullptr), 0u);
    EXPECT_EQ(b.createWindow(desc("x", 0, 0, -1, 10), nullptr, nullptr), 0u);

    // Queries on a window that does not exist fail.
    EXPECT_FALSE(b.show(999, true));
    EXPECT_FALSE(b.getWindowRect(999, &r));
    EXPECT_FALSE(b.getClientSize(999, &w, &h));
    EXPECT_FALSE(b.restore(999));
    EXPECT_FALSE(b.acceptFiles(999));
    EXPECT_FALSE(b.registerTouch(999));
    EXPECT_FALSE(b.destroyWindow(999));
}

TEST(HeadlessBackend, ScriptedFailuresAndNumbersNeverReused) {
    HeadlessBackend b;
    const WindowId first = b.createWindow(desc("a", 0, 0, 10, 10), nullptr, nullptr);
    // Good for one call only: the same description succeeds on the next try.
    b.failNextCreate();
    EXPECT_EQ(b.createWindow(desc("b", 0, 0, 10, 10), nullptr, nullptr), 0u);
    const WindowId second = b.createWindow(desc("b", 0, 0, 10, 10), nullptr, nullptr);
    EXPECT_NE(second, 0u);
    ASSERT_TRUE(b.destroyWindow(first));
    // Created after first is gone, so a back end that handed out freed numbers would be caught
    // here.
    const WindowId third = b.createWindow(desc("c", 0, 0, 10, 10), nullptr, nullptr);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);

    EXPECT_TRUE(b.registerTouch(third));
    b.setTouchFails(true);
    EXPECT_FALSE(b.registerTouch(third));
    b.setTouchFails(false);
    EXPECT_TRUE(b.registerTouch(third));
    EXPECT_TRUE(b.acceptFiles(third));
}

TEST(HeadlessBackend, DestroyGoesFromTheDeepestOwnedWindowUp) {
    HeadlessBackend b;
    Log log;
    log.backend = &b;
    const WindowId main = b.createWindow(desc("main", 0, 0, 10, 10), logProcedure, &log);
    // Has no owner, so it must outlive main; the count of 1 after the destruction is this window.
    const WindowId other = b.createWindow(desc("other", 0, 0, 10, 10), logProcedure, &log);
    const WindowId sub = b.createWindow(desc("sub", 0, 0, 10, 10, main), logProcedure, &log);
    const WindowId region = b.createWindow(desc("region", 0, 0, 10, 10, main), logProcedure, &log);
    // Created last but destroyed first, since sub, its owner, must wait for it. sub comes before
    // region because both belong to main and sub is older.
    const WindowId subChild = b.createWindow(desc("subChild", 0, 0, 10, 10, sub), logProcedure, &log);

    ASSERT_TRUE(b.destroyWindow(main));
    const std::vector<std::pair<WindowId, EventType>> expected = {
        {subChild, EventType::Destroy},
        {sub, EventType::Destroy},
        {region, EventType::Destroy},
        {main, EventType::Destroy},
    };
    EXPECT_EQ(log.events, expected);
    EXPECT_TRUE(log.existedDuringDestroy);
    EXPECT_TRUE(log.nestedDestroyRefused);
    for (WindowId id : {main, sub, region, subChild}) EXPECT_FALSE(b.exists(id));
    EXPECT_TRUE(b.exists(other));
    EXPECT_EQ(b.windowCount(), 1u);
    EXPECT_FALSE(b.destroyWindow(main));

    // Events still queued for a destroyed window reach nobody.
    log.events.clear();
    // An answer of 0 rather than the log's 7 shows that the procedure was not called.
    EXPECT_EQ(b.dispatch(event(EventType::Paint, main)), 0);
    EXPECT_EQ(b.send(main, event(EventType::Paint)), 0);
    EXPECT_TRUE(log.events.empty());
}

TEST(HeadlessBackend, DispatchSendAndDefaultProcedure) {
    HeadlessBackend b;
    Log log;
    log.backend = &b;
    const WindowId logged = b.createWindow(desc("logged", 0, 0, 10, 10), logProcedure, &log);
    const WindowId plain = b.createWindow(desc("plain", 0, 0, 10, 10), nullptr, nullptr);

    EXPECT_EQ(b.dispatch(event(EventType::KeyDown, logged, 27)), 7);
    // send() addresses the event to the window it names.
    EXPECT_EQ(b.send(logged, event(EventType::Paint, 12345)), 7);
    const std::vector<std::pair<WindowId, EventType>> expected = {
        {logged, EventType::KeyDown},
        {logged, EventType::Paint},
    };
    EXPECT_EQ(log.events, expected);
    // Quit is for the program, not a window: though the event names logged, the answer is 0 and
    // the log keeps its two entries.
    EXPECT_EQ(b.dispatch(event(EventType::Quit, logged, 3)), 0);
    EXPECT_EQ(log.events.size(), 2u);

    // Without a procedure: Close destroys the window, the rest answers 0.
    EXPECT_EQ(b.dispatch(event(EventType::Paint, plain)), 0);
    EXPECT_TRUE(b.exists(plain));
    EXPECT_EQ(b.dispatch(event(EventType::Close, plain)), 0);
    EXPECT_FALSE(b.exists(plain));

    // A procedure may leave Close to the default, which destroys the window
    // and so sends it Destroy.
    struct Forward {
        Backend* backend;
        std::vector<EventType> seen;
    } forward{&b, {}};
    const WindowId fwd = b.createWindow(
        desc("fwd", 0, 0, 10, 10),
        [](void* user, const Event& e) -> int64_t {
            Forward* f = static_cast<Forward*>(user);
            // Recorded before the default runs, because defaultProcedure destroys the window on
            // Close and so calls this procedure again with Destroy. Recording afterwards would
            // reverse the expected order.
            f->seen.push_back(e.type);
            return f->backend->defaultProcedure(e);
        },
        &forward);
    // The window is destroyed while its own procedure is still running for Close, and the outer
    // call must nevertheless return normally with 0.
    EXPECT_EQ(b.send(fwd, event(EventType::Close)), 0);
    EXPECT_FALSE(b.exists(fwd));
    EXPECT_EQ(forward.seen, (std::vector<EventType>{EventType::Close, EventType::Destroy}));
}

TEST(HeadlessBackend, PropertiesBelongToTheirWindow) {
    HeadlessBackend b;
    const WindowId a = b.createWindow(desc("a", 0, 0, 10, 10), nullptr, nullptr);
    const WindowId c = b.createWindow(desc("c", 0, 0, 10, 10), nullptr, nullptr);
    int x = 0, y = 0;
    EXPECT_EQ(b.getProperty(a, "ExtRgnHandle"), nullptr);
    EXPECT_TRUE(b.setProperty(a, "ExtRgnHandle", &x));
    EXPECT_EQ(b.getProperty(a, "ExtRgnHandle"), &x);
    EXPECT_EQ(b.getProperty(c, "ExtRgnHandle"), nullptr);
    // Setting an existing name replaces its value; removeProperty below hands back the current one
    // once, then null.
    EXPECT_TRUE(b.setProperty(a, "ExtRgnHandle", &y));
    EXPECT_EQ(b.getProperty(a, "ExtRgnHandle"), &y);
    EXPECT_EQ(b.removeProperty(a, "ExtRgnHandle"), &y);
    EXPECT_EQ(b.removeProperty(a, "ExtRgnHandle"), nullptr);
    EXPECT_EQ(b.getProperty(a, "ExtRgnHandle"), nullptr);

    EXPECT_FALSE(b.setProperty(999, "p", &x));
    EXPECT_FALSE(b.setProperty(a, nullptr, &x));
    EXPECT_EQ(b.getProperty(a, nullptr), nullptr);
    EXPECT_TRUE(b.setProperty(c, "p", &x));
    // Destroying the window takes its properties with it, and its number accepts no new ones.
    ASSERT_TRUE(b.destroyWindow(c));
    EXPECT_EQ(b.getProperty(c, "p"), nullptr);
    EXPECT_FALSE(b.setProperty(c, "p", &x));
}

TEST(HeadlessBackend, QueueKeepsOrderAndWaitsUpToTheTimeout) {
    HeadlessBackend b;
    Event e;
    EXPECT_FALSE(b.waitEvent(&e, 0));

    // steady_clock never steps backwards, so a change of the system time cannot upset the
    // comparison.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(b.waitEvent(&e, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    // No window 1 was created here; the queue must hand the event back all the same, with its
    // number and both values unchanged.
    b.post(event(EventType::Request, 1, 10, 20));
    b.postQuit(5);
    ASSERT_TRUE(b.waitEvent(&e, 0));
    EXPECT_EQ(e.type, EventType::Request);
    EXPECT_EQ(e.window, 1u);
    EXPECT_EQ(e.param1, 10);
    EXPECT_EQ(e.param2, 20);
    ASSERT_TRUE(b.waitEvent(&e, 0));
    EXPECT_EQ(e.type, EventType::Quit);
    EXPECT_EQ(e.window, 0u);
    EXPECT_EQ(e.param1, 5);
    EXPECT_FALSE(b.waitEvent(&e, 0));
}

TEST(HeadlessBackend, PostFromOtherThreadsWakesTheWaiter) {
    HeadlessBackend b;
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&b, t] {
            // param1 names the posting thread and param2 counts its events from 0, which lets the
            // receiver check the order for each thread while the threads interleave freely.
            for (int i = 0; i < kEach; ++i) b.post(event(EventType::Request, 0, t, i));
        });
    std::vector<int> next(kThreads, 0);
    int received = 0;
    Event e;
    // The patience applies to each wait, not to the whole loop. If an event were lost, waitEvent
    // would time out and the count after the loop would fail instead of the test hanging.
    while (received < kThreads * kEach && b.waitEvent(&e, testing_wait::kPatienceMs)) {
        ASSERT_EQ(e.type, EventType::Request);
        // Each thread's events arrive in the order it posted them.
        ASSERT_EQ(e.param2, next[e.param1]);
        ++next[e.param1];
        ++received;
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(received, kThreads * kEach);

    // A wait without end ends when an event comes (one that is not woken
    // never returns, and the test's time-out reports it).
    std::thread late([&b] {
        // The sleep only makes the interesting case likely. Should the post come first, the event
        // is already queued and the wait returns at once, so the test passes either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // likely waiting by then
        b.postQuit(0);
    });
    EXPECT_TRUE(b.waitEvent(&e, testing_wait::kForeverMs));
    EXPECT_EQ(e.type, EventType::Quit);
    late.join();
}

TEST(HeadlessBackend, DesktopStateIsRecorded) {
    HeadlessBackend b;
    const WindowId w = b.createWindow(desc("w", 0, 0, 10, 10), nullptr, nullptr);

    EXPECT_TRUE(b.isCursorVisible());
    b.setCursorVisible(false);
    EXPECT_FALSE(b.isCursorVisible());
    b.setCursorVisible(true);
    EXPECT_TRUE(b.isCursorVisible());

    EXPECT_TRUE(b.isScreenSaverEnabled());
    b.setScreenSaverEnabled(false);
    EXPECT_FALSE(b.isScreenSaverEnabled());

    EXPECT_FALSE(b.isMinimized(w));
    // Plays the user's part: it sets the state but counts as no restore, so restoreCount stays 0
    // until the program calls restore.
    b.setMinimized(w, true);
    EXPECT_TRUE(b.isMinimized(w));
    EXPECT_EQ(b.restoreCount(w), 0u);
    EXPECT_TRUE(b.restore(w));
    EXPECT_FALSE(b.isMinimized(w));
    EXPECT_EQ(b.restoreCount(w), 1u);

    EXPECT_EQ(b.messageBoxCount(), 0u);
    EXPECT_STREQ(b.lastMessageText(), "");
    // Both streams are captured around the calls to show that a message box is recorded without
    // printing anything.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    b.messageBox(w, "disk full", "Fatal error.");
    // Null text and caption from a second thread must still be counted. The join before the next
    // call fixes the order, so "second" is certain to be the last message.
    std::thread other([&b] { b.messageBox(0, nullptr, nullptr); });
    other.join();
    b.messageBox(0, "second", "Note");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(b.messageBoxCount(), 3u);
    EXPECT_STREQ(b.lastMessageText(), "second");
    EXPECT_STREQ(b.lastMessageCaption(), "Note");
}

TEST(HeadlessBackend, CreateHeadlessMakesOne) {
    std::unique_ptr<Backend> b = createHeadless();
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->name(), "headless");
}

TEST(HeadlessTouch, ContactsArriveWithTheirEventAndAreFreedByDispatch) {
    HeadlessBackend windows;
    const WindowId w = windows.createWindow(desc("Main", 100, 50, 640, 480), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    const TouchInput two[] = {contact(12345, 6789, 7, kTouchDown), contact(200, 300, 8, kTouchMove | kTouchUp)};

    // Only a window that takes touch input gets touch messages.
    EXPECT_FALSE(windows.postTouch(w, two, 2));
    ASSERT_TRUE(windows.registerTouch(w));
    EXPECT_FALSE(windows.postTouch(w, two, 0));
    EXPECT_FALSE(windows.postTouch(999, two, 2));
    ASSERT_TRUE(windows.postTouch(w, two, 2));

    Event e;
    ASSERT_TRUE(windows.waitEvent(&e, 0));
    EXPECT_EQ(e.type, EventType::Touch);
    EXPECT_EQ(e.window, w);
    EXPECT_EQ(e.param2, 2);
    const uint64_t handle = static_cast<uint64_t>(e.param1);

    TouchInput got[2];
    EXPECT_FALSE(windows.getTouchInput(handle, 1, got)) << "the count must be the event's";
    // Only one handle is open, so the next number is unknown to the back end.
    EXPECT_FALSE(windows.getTouchInput(handle + 1, 2, got));
    ASSERT_TRUE(windows.getTouchInput(handle, 2, got));
    EXPECT_EQ(got[0].x, 12345);
    EXPECT_EQ(got[0].y, 6789);
    EXPECT_EQ(got[0].id, 7u);
    EXPECT_EQ(got[1].flags, kTouchMove | kTouchUp);

    // A scripted failed read; the contacts stay until the handle closes.
    windows.setTouchReadFails(true);
    EXPECT_FALSE(windows.getTouchInput(handle, 2, got));
    windows.setTouchReadFails(false);
    EXPECT_TRUE(windows.getTouchInput(handle, 2, got));
    // A count of 1 also shows that the three refused posts above kept no contacts and that reading
    // closes nothing.
    EXPECT_EQ(windows.openTouchInputCount(), 1u);

    // Dispatch frees them after the procedure, for a live window as for one
    // that is gone.
    windows.dispatch(e);
    EXPECT_EQ(windows.openTouchInputCount(), 0u);
    EXPECT_FALSE(windows.getTouchInput(handle, 2, got));
    ASSERT_TRUE(windows.postTouch(w, two, 1));
    ASSERT_TRUE(windows.waitEvent(&e, 0));
    // The window goes after its event was taken but before dispatch. No procedure can run then,
    // yet dispatch must still close the handle, or the contacts would stay open.
    windows.destroyWindow(w);
    windows.dispatch(e);
    EXPECT_EQ(windows.openTouchInputCount(), 0u);
    windows.closeTouchInput(12345);  // unknown: nothing
}

TEST(HeadlessTouch, ScreenPointsMapToTheClientArea) {
    HeadlessBackend windows;
    const WindowId w = windows.createWindow(desc("Main", 100, 50, 640, 480), nullptr, nullptr);
    int32_t x = 123, y = 456;
    // The point is converted in place by taking off the window's corner: 123 - 100 = 23 and 456 -
    // 50 = 406. Without a frame the corner of the window is also that of its drawing area.
    ASSERT_TRUE(windows.screenToClient(w, &x, &y));
    EXPECT_EQ(x, 23);
    EXPECT_EQ(y, 406);
    EXPECT_FALSE(windows.screenToClient(999, &x, &y));
}

TEST(HeadlessBackend, PlacementStyleProcedureAndCompositions) {
    HeadlessBackend b;
    Log first, second;
    first.backend = second.backend = &b;
    const WindowId w = b.createWindow(desc("w", 10, 20, 100, 50), &logProcedure, &first);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(b.setPlacement(w, 30, 40, 320, 240));
    Rect r;
    ASSERT_TRUE(b.getWindowRect(w, &r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.bottom, 280);
    int32_t cw = 0, ch = 0;
    ASSERT_TRUE(b.getClientSize(w, &cw, &ch));
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 240);
    EXPECT_FALSE(b.setPlacement(w, 0, 0, -1, 10));
    EXPECT_FALSE(b.isFullScreenStyle(w));
    EXPECT_TRUE(b.setFullScreenStyle(w, true));
    EXPECT_TRUE(b.isFullScreenStyle(w));
    EXPECT_FALSE(b.setPlacement(w + 1, 0, 0, 1, 1));
    EXPECT_FALSE(b.setFullScreenStyle(w + 1, true));

    // Compositions are scripted as events for the window; the procedure
    // taken over receives them.
    ASSERT_TRUE(b.setProcedure(w, &logProcedure, &second));
    EXPECT_FALSE(b.setProcedure(w + 1, &logProcedure, &second));
    ASSERT_TRUE(b.postComposition(w, true));
    ASSERT_TRUE(b.postComposition(w, false));
    EXPECT_FALSE(b.postComposition(w + 1, true));
    Event e;
    while (b.waitEvent(&e, 0)) b.dispatch(e);
    const std::vector<std::pair<WindowId, EventType>> expected = {{w, EventType::CompositionStart},
                                                                  {w, EventType::CompositionEnd}};
    EXPECT_EQ(second.events, expected);
    // An empty first log shows that setProcedure replaced the user value too; both logs share one
    // procedure, so only that value tells them apart.
    EXPECT_TRUE(first.events.empty());
}

// The windows' origin as the settings write it; anything else is refused
// and leaves the desktop's corner.
TEST(WindowOrigin, ReadsXCommaYAndRefusesTheRest) {
    const struct {
        const char* text;
        bool ok;
        int32_t x, y;
    } cases[] = {
        {"", true, 0, 0},
        {"0,720", true, 0, 720},
        {" 1280 , 1440 ", true, 1280, 1440},
        {"-50,+20", true, -50, 20},
        {"1280", false, 0, 0},
        {"1280,", false, 0, 0},
        {",720", false, 0, 0},
        {"12x,7", false, 0, 0},
        {"1,2,3", false, 0, 0},
        {"99999999999,0", false, 0, 0},
        {"2000000,0", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at 7 makes untouched outputs visible: a refused text must write 0,0, not leave
        // the caller's values. With "1280," the first number parses and must still not come
        // through.
        int32_t x = 7, y = 7;
        EXPECT_EQ(platform::window::internal::parseOrigin(c.text, &x, &y), c.ok);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}
