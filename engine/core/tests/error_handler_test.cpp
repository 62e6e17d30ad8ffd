#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/core/VxErrorHandler.h"

namespace error_handler_test {

namespace {

// Reports what it was handed on stderr, where the death test looks.
void reportingCallback(const char* message, uintptr_t user) {
    size_t n = std::strlen(message);
    bool allX = n > 0 && std::strspn(message, "x") == n;
    std::fprintf(stderr, "callback length=%zu all-x=%d user=%lu\n", n, allX ? 1 : 0, static_cast<unsigned long>(user));
}

// Ends with a different code, so a run that reaches it shows.
[[noreturn]] void exitingCallback(const char*, uintptr_t) { _exit(3); }

// A static object whose destruction would show: fatal must not destroy the
// static objects that the program's other threads may still be using.
struct EndsWithThreeWhenDestroyed {
    bool armed = false;
    ~EndsWithThreeWhenDestroyed() {
        if (armed) _exit(3);
    }
};
EndsWithThreeWhenDestroyed gWatched;

class VxErrorHandlerDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { VxErrorHandler::setCallback(nullptr, 0); }
};

}  // namespace

TEST_F(VxErrorHandlerDeathTest, LongMessageIsCutAndTheProcessExitsWithCodeOne) {
    EXPECT_EXIT(
        {
            VxErrorHandler::setCallback(reportingCallback, 42);
            std::string message(2000, 'x');
            VxErrorHandler::fatal("%s", message.c_str());
        },
        ::testing::ExitedWithCode(1), "callback length=1022 all-x=1 user=42");
}

TEST_F(VxErrorHandlerDeathTest, TheEndFlushesTheStreamsAndDestroysNothingUnderTheOtherThreads) {
    EXPECT_EXIT(
        {
            // Text still in a stream's buffer comes out.
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fprintf(stderr, "buffered before the end ");
            // Another thread keeps working while the end comes; the static
            // object it might use is not destroyed (that would end with 3).
            gWatched.armed = true;
            std::atomic<bool> started{false};
            std::thread worker([&started] {
                started.store(true);
                for (;;) std::this_thread::yield();
            });
            worker.detach();
            while (!started.load()) std::this_thread::yield();
            VxErrorHandler::fatal("the end");
        },
        ::testing::ExitedWithCode(1), "buffered before the end(.|\n)*the end");
}

TEST_F(VxErrorHandlerDeathTest, AFatalErrorRaisedWhileTheFirstOneEndsTheProcessLeavesTheFirstOne) {
    // From the callback on the ending thread: the end goes on, same code.
    EXPECT_EXIT(
        {
            VxErrorHandler::setCallback(
                [](const char* m, uintptr_t) {
                    std::fprintf(stderr, "callback <%s>\n", m);
                    VxErrorHandler::fatal("second");
                },
                0);
            VxErrorHandler::fatal("first");
        },
        ::testing::ExitedWithCode(1), "callback <first>(.|\n)*second");
    // From another thread while the first callback runs: that thread waits,
    // and its message reaches no callback.
    EXPECT_EXIT(
        {
            static std::atomic<bool> otherIn{false};
            VxErrorHandler::setCallback(
                [](const char* m, uintptr_t) {
                    std::thread([] {
                        otherIn.store(true);
                        VxErrorHandler::fatal("other");
                    }).detach();
                    while (!otherIn.load()) std::this_thread::yield();
                    std::fprintf(stderr, "callback <%s>\n", m);
                },
                0);
            VxErrorHandler::fatal("first");
        },
        ::testing::ExitedWithCode(1), "callback <first>");
}

TEST_F(VxErrorHandlerDeathTest, FormatsItsArguments) {
    EXPECT_EXIT(
        {
            VxErrorHandler::setCallback([](const char* m, uintptr_t) { std::fprintf(stderr, "got <%s>\n", m); }, 0);
            VxErrorHandler::fatal("Failed open file. %s %d", "a.bin", 7);
        },
        ::testing::ExitedWithCode(1), "got <Failed open file. a.bin 7>");
}

TEST_F(VxErrorHandlerDeathTest, NullCallbackShowsNothingAndStillExitsWithCodeOne) {
    EXPECT_EXIT(
        {
            VxErrorHandler::setCallback(exitingCallback, 5);
            VxErrorHandler::setCallback(nullptr, 5);
            VxErrorHandler::fatal("quiet");
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(VxErrorHandlerDeathTest, MayBeCalledFromAnyThread) {
    EXPECT_EXIT(
        {
            VxErrorHandler::setCallback(reportingCallback, 9);
            std::thread worker([] { VxErrorHandler::fatal("worker %s", "failed"); });
            worker.join();
        },
        ::testing::ExitedWithCode(1), "callback length=13 all-x=0 user=9");
}

}  // namespace error_handler_test
