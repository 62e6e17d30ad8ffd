#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/core/VxErrorHandler.h"

namespace {

// Reports what it was handed on stderr, where the death test looks.
void reportingCallback(const char* message, uintptr_t user) {
    size_t n = std::strlen(message);
    bool allX = n > 0 && std::strspn(message, "x") == n;
    std::fprintf(stderr, "callback length=%zu all-x=%d user=%lu\n", n, allX ? 1 : 0, static_cast<unsigned long>(user));
}

// Ends with a different code, so a run that reaches it shows.
[[noreturn]] void exitingCallback(const char*, uintptr_t) { _exit(3); }

void atExitMarker() { std::fprintf(stderr, "exit handlers ran\n"); }

// A fatal error raised while the first one ends the process: from an exit
// handler on the ending thread, and from another thread at the same time.
void fatalAgainFromTheExitHandler() { VxErrorHandler::fatal("second"); }

std::atomic<bool> gOtherThreadGo{false};
std::atomic<bool> gOtherThreadIn{false};
void releaseTheOtherThread() {
    gOtherThreadGo.store(true);
    while (!gOtherThreadIn.load()) std::this_thread::yield();
}

class VxErrorHandlerDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { VxErrorHandler::setCallback(nullptr, 0); }
};

}  // namespace

TEST_F(VxErrorHandlerDeathTest, LongMessageIsCutAndTheProcessExitsWithCodeOne) {
    EXPECT_EXIT(
        {
            std::atexit(atExitMarker);
            VxErrorHandler::setCallback(reportingCallback, 42);
            std::string message(2000, 'x');
            VxErrorHandler::fatal("%s", message.c_str());
        },
        ::testing::ExitedWithCode(1), "callback length=1022 all-x=1 user=42(.|\n)*exit handlers ran");
}

TEST_F(VxErrorHandlerDeathTest, AFatalErrorDuringTheEndStillEndsWithCodeOne) {
    // On the ending thread: the end goes on with the same code.
    EXPECT_EXIT(
        {
            std::atexit(fatalAgainFromTheExitHandler);
            VxErrorHandler::setCallback(reportingCallback, 7);
            VxErrorHandler::fatal("first");
        },
        ::testing::ExitedWithCode(1), "first(.|\n)*callback length=5 all-x=0 user=7(.|\n)*second");
    // On another thread while the exit handlers run: it waits for the end
    // rather than starting a second one.
    EXPECT_EXIT(
        {
            std::thread other([] {
                while (!gOtherThreadGo.load()) std::this_thread::yield();
                gOtherThreadIn.store(true);
                VxErrorHandler::fatal("other");
            });
            other.detach();
            std::atexit(releaseTheOtherThread);
            VxErrorHandler::setCallback(reportingCallback, 9);
            VxErrorHandler::fatal("first");
        },
        ::testing::ExitedWithCode(1), "callback length=5 all-x=0 user=9");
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
