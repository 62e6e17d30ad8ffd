// The frame watch's looks at the satellite's frame loop, on the test's own
// times: a loop that stops beating is told once with where it stood and
// again when it goes on; a program held back whole (its watch's looks late)
// and a loop that has not begun are no stalled loop.

#include <gtest/gtest.h>

#include <string>

#include "game/satellite/flow/cQelFrameWatch.h"

namespace {

using Where = cQelFrameWatch::Where;

// The flow waiting for its stations, the first given its stakes back and
// changing its game, the second settled.
Where waitingStations() {
    Where w;
    w.flow = 101;
    w.station[0] = 0;
    w.state[0] = 1;
    w.step[0] = 11;
    w.station[1] = 1;
    w.state[1] = 2;
    w.step[1] = 17;
    return w;
}

// Looks once a second from `fromMs` to `toMs`; the lines they wrote.
std::string lookEverySecond(cQelFrameWatch& watch, u32 fromMs, u32 toMs) {
    std::string lines;
    for (u32 t = fromMs; t <= toMs; t += 1000) lines += watch.look(t);
    return lines;
}

TEST(FrameWatch, PacksWhereTheLoopStandsWholeAndNoneAsNone) {
    const Where none;
    const Where all = waitingStations();
    Where last;
    last.flow = 402;
    last.station[0] = 4;
    last.state[0] = 9;
    last.step[0] = 27;
    for (const Where& w : {none, all, last}) {
        const Where back = cQelFrameWatch::unpack(cQelFrameWatch::pack(w));
        EXPECT_EQ(back.flow, w.flow);
        for (u32 seat = 0; seat < 2; ++seat) {
            EXPECT_EQ(back.station[seat], w.station[seat]);
            EXPECT_EQ(back.state[seat], w.state[seat]);
            EXPECT_EQ(back.step[seat], w.step[seat]);
        }
    }
}

TEST(FrameWatch, ALoopThatStopsIsToldOnceWithWhereItStoodAndAgainWhenItGoesOn) {
    cQelFrameWatch watch;
    watch.look(0);
    for (u32 t = 1000; t <= 5000; t += 1000) {
        watch.beat(waitingStations());
        EXPECT_EQ(watch.look(t), "");
    }
    // The last beat at 5 s: 19 s later the loop has not stood long enough.
    EXPECT_EQ(lookEverySecond(watch, 6000, 24000), "");
    EXPECT_EQ(watch.look(25000),
              "sQelSystem: the frame loop has stood for 20 s, the flow in state 101, station 0 in state 1 step 11, "
              "station 1 in state 2 step 17\n");
    EXPECT_EQ(lookEverySecond(watch, 26000, 90000), "");  // once
    watch.beat(waitingStations());
    EXPECT_EQ(watch.look(91000), "sQelSystem: the frame loop goes on after standing 86 s\n");
    EXPECT_EQ(watch.look(92000), "");
}

TEST(FrameWatch, AFlowWithoutStationsIsToldWithItsStateAlone) {
    cQelFrameWatch watch;
    watch.look(0);
    Where boot;
    boot.flow = 43;
    watch.beat(boot);
    EXPECT_EQ(lookEverySecond(watch, 1000, 21000),
              "sQelSystem: the frame loop has stood for 20 s, the flow in state 43\n");
}

TEST(FrameWatch, NoLineWhileTheLoopBeatsOrBeforeItsFirstFrame) {
    cQelFrameWatch watch;
    EXPECT_EQ(lookEverySecond(watch, 0, 120000), "");  // no frame yet
    for (u32 t = 121000; t <= 240000; t += 1000) {
        watch.beat(waitingStations());
        EXPECT_EQ(watch.look(t), "") << t;
    }
}

TEST(FrameWatch, AProgramHeldBackWholeIsNoStalledLoop) {
    cQelFrameWatch watch;
    watch.look(0);
    watch.beat(waitingStations());
    EXPECT_EQ(lookEverySecond(watch, 1000, 10000), "");
    // Stopped for a minute (the watch's own looks with it), then continued:
    // the minute is not the loop's, the ten seconds before it are.
    EXPECT_EQ(watch.look(70000), "");
    EXPECT_EQ(lookEverySecond(watch, 71000, 80000), "");
    EXPECT_NE(watch.look(81000).find("has stood for 20 s"), std::string::npos);
    // A beat right after such a gap ends the stand as any beat does.
    watch.beat(waitingStations());
    EXPECT_EQ(watch.look(200000), "sQelSystem: the frame loop goes on after standing 20 s\n");
}

TEST(FrameWatch, ItsThreadStartsAndStopsWithoutAFrame) {
    cQelFrameWatch watch;
    ASSERT_TRUE(watch.start());
    EXPECT_TRUE(watch.start());  // once
    watch.stop();
    watch.stop();
}

}  // namespace
