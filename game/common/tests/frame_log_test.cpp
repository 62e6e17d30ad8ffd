// The frame count a program logs when asked: its setting read safely, and
// each span's frames, rate and processor time a frame.

#include <gtest/gtest.h>

#include <string>

#include "game/common/QelFrameLog.h"

namespace {

TEST(QelFrameLog, ReadsItsPeriodAndIsOffForAnythingElse) {
    struct Case {
        const char* text;
        u32 period;
    } const cases[] = {{"10", 10},
                       {"1", 1},
                       {"3600", 3600},
                       {nullptr, 0},
                       {"", 0},
                       {"0", 0},
                       {"-5", 0},
                       {"5s", 0},
                       {" 5", 0},
                       {"3601", 0},
                       {"99999999999999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(QelFrameLog::periodOf(c.text), c.period) << (c.text ? c.text : "null");
    EXPECT_FALSE(QelFrameLog(0).isOn());
}

TEST(QelFrameLog, LogsEachSpansFramesRateAndProcessorTimeAFrame) {
    QelFrameLog log(2);
    char line[160];
    // 30 frames a second from t = 100 s, 10 ms of processor time each.
    EXPECT_FALSE(log.frame(100.0, 5.0, line, sizeof line));
    u32 lines = 0;
    std::string first;
    for (u32 i = 1; i <= 120; ++i)
        if (log.frame(100.0 + i / 30.0, 5.0 + i * 0.010, line, sizeof line) && lines++ == 0) first = line;
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(first, "frames: 60 in 2.00 s, 30.00 a second, 10.00 ms of processor time a frame");
    // Off: never a line.
    QelFrameLog off(0);
    for (u32 i = 0; i < 100; ++i) EXPECT_FALSE(off.frame(i, i, line, sizeof line));
}

}  // namespace
