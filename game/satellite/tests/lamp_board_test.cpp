// The lamp board driver: the pattern catalogue, the channel players, the
// seats' pattern requests, the record lists it writes and the acknowledges,
// failures and lamp error on a pseudo-terminal.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/cQelLedPatterns.h"
#include "game/satellite/tests/SeatTestSupport.h"
#include "testing/PseudoTerminal.h"
#include "tools/board_sim/LampBoard.h"

namespace lamp_board_test {

constexpr u32 kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

// Plays a pattern on one channel player for the times given (ms from the
// start, ascending) and answers the colours seen.
std::vector<u32> play(s32 pattern, u32 channel, const std::vector<u32>& times) {
    cQelLedChannel c;
    c.setup(cQelLedPatterns::get(pattern)->mChannel[channel]);
    std::vector<u32> out;
    u32 now = 0;
    for (const u32 t : times) {
        c.step(t - now);
        now = t;
        out.push_back(c.getColour());
    }
    return out;
}

bool sameTable(const cQelLedPatterns::Channel& a, const cQelLedPatterns::Channel& b) {
    if (a.mCount != b.mCount || a.mMode != b.mMode) return false;
    for (u32 i = 0; i < a.mCount; ++i)
        if (a.mpSteps[i].mTime != b.mpSteps[i].mTime || a.mpSteps[i].mColour != b.mpSteps[i].mColour) return false;
    return true;
}

std::string bytes(const u8* p, u32 n) { return std::string(reinterpret_cast<const char*>(p), n); }

// The record list of the channels given, all in one colour (bytes already even).
std::string records(u32 first, u32 last, u8 r, u8 g, u8 b) {
    std::string out;
    for (u32 j = first; j <= last; ++j) {
        out += static_cast<char>(2 * j + 1);
        out += static_cast<char>(r);
        out += static_cast<char>(g);
        out += static_cast<char>(b);
    }
    return out;
}

// The board's side of a pseudo-terminal that the driver opens as "COM8".
struct Board : testing_pty::PseudoTerminal {
    Board() { setenv("QEL_SERIAL_COM8", path().c_str(), 1); }
    ~Board() { unsetenv("QEL_SERIAL_COM8"); }
    std::string nextWrite() { return receiveUntil('\xFF'); }
    bool ack() { return send("\x06"); }
};

TEST(LampPatterns, CatalogueKindsPeriodsAndSides) {
    const std::set<s32> oneShots = {4, 6, 13, 19, 20, 21, 22, 24, 31, 32, 49, 50, 55, 58};
    std::set<s32> fades = {1, 7, 8, 9, 10, 11, 15, 16, 17, 33, 34, 36, 37, 38, 39, 45, 46, 47, 48, 52, 54, 57, 59};
    for (s32 n = 25; n <= 30; ++n) fades.insert(n);
    std::set<s32> twoSided = {1, 15, 16, 36, 37, 38, 39, 45, 46, 47, 48, 51, 52};
    for (s32 n = 60; n <= 65; ++n) twoSided.insert(n);
    const u32 periods[67] = {100,  30100, 16750, 2000, 8000, 17000, 1000,  2000,  400,   4000, 800,  2000, 1000, 5000,
                             1100, 800,   800,   600,  6200, 10000, 10000, 10000, 10000, 1200, 5650, 1090, 1090, 1090,
                             1090, 1090,  1090,  4000, 6400, 2000,  1500,  1500,  900,   600,  300,  640,  200,  750,
                             500,  1000,  3900,  900,  600,  300,   640,   100,   5650,  4400, 300,  2000, 4000, 5000,
                             2000, 3200,  3000,  5000, 8700, 8700,  8700,  8700,  8700,  8700, 12000};
    EXPECT_EQ(cQelLedPatterns::get(-1), nullptr);
    EXPECT_EQ(cQelLedPatterns::get(67), nullptr);
    for (s32 n = 0; n < cQelLedPatterns::kCount; ++n) {
        SCOPED_TRACE(n);
        const cQelLedPatterns::Pattern* p = cQelLedPatterns::get(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(cQelLedPatterns::isOneShot(n), oneShots.count(n) == 1);
        for (u32 j = 0; j < 9; ++j) {
            const cQelLedPatterns::Channel& c = p->mChannel[j];
            ASSERT_GE(c.mCount, 2u);
            EXPECT_EQ(c.mpSteps[0].mTime, 0u);
            for (u32 i = 1; i < c.mCount; ++i) EXPECT_LT(c.mpSteps[i - 1].mTime, c.mpSteps[i].mTime);
            EXPECT_EQ(c.mpSteps[c.mCount - 1].mTime, periods[n]);
            const u32 loop = c.mpSteps[c.mCount - 1].mColour >> 24;
            EXPECT_EQ(loop == 0xFF, oneShots.count(n) == 1);
            if (loop != 0 && loop != 0xFF) {
                EXPECT_LT(loop, c.mCount - 1);
            }
            EXPECT_EQ(c.mMode, fades.count(n) ? cQelLedPatterns::MODE_FADE : cQelLedPatterns::MODE_STEP);
        }
        bool sidesDiffer = false;
        for (u32 j = 0; j < 4; ++j) sidesDiffer |= !sameTable(p->mChannel[j], p->mChannel[8 - j]);
        EXPECT_EQ(sidesDiffer, twoSided.count(n) == 1);
    }
}

TEST(LampPatterns, ChannelsPlayStepsFadesAndOneShots) {
    // Pattern 6: the red ripple from the centre, then idle (black).
    const std::vector<u32> t6 = {33, 66, 99, 132, 165, 198, 231, 990, 1023, 1056};
    EXPECT_EQ(play(6, 4, t6), (std::vector<u32>{kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, 0}));
    EXPECT_EQ(play(6, 3, t6), (std::vector<u32>{0, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, 0}));
    EXPECT_EQ(play(6, 0, t6), (std::vector<u32>{0, 0, 0, 0, 0, 0, kRed, kRed, kRed, 0}));
    // Pattern 13: the green ripple starts with the centre at 50 ms.
    EXPECT_EQ(play(13, 4, {33, 66}), (std::vector<u32>{0, kGreen}));
    EXPECT_EQ(play(13, 8, {240, 250}), (std::vector<u32>{0, kGreen}));
    // Pattern 7: yellow fading to black over 1 s and back towards the loop start.
    EXPECT_EQ(play(7, 0, {500, 1000, 1500, 2000}), (std::vector<u32>{0x808000, 0, 0x7F7F00, kYellow}));
    // Pattern 33: steady blue; 66: the test page's four colours.
    EXPECT_EQ(play(33, 2, {33, 1999, 2500}), (std::vector<u32>{kBlue, kBlue, kBlue}));
    EXPECT_EQ(play(66, 5, {100, 3100, 6100, 9100, 12100}), (std::vector<u32>{kRed, kBlue, kGreen, kWhite, kRed}));
    // Pattern 5 loops from step 1: after the white start it never shows white again.
    const std::vector<u32> t5 = {100, 4300, 8600, 12800, 17100, 21300};
    EXPECT_EQ(play(5, 0, t5), (std::vector<u32>{kWhite, kRed, kGreen, kBlue, kRed, kRed}));
}

TEST(LampPatterns, CycleTiming) {
    struct Row {
        u32 elapsed, sleep, step;
    };
    const Row rows[] = {{0, 33, 33}, {10, 23, 33}, {32, 1, 33}, {33, 0, 33}, {120, 0, 120}, {500, 0, 200}};
    for (const Row& r : rows) {
        u32 sleep = 99, step = 99;
        cQelLedControl::cycleTiming(r.elapsed, &sleep, &step);
        EXPECT_EQ(sleep, r.sleep) << r.elapsed;
        EXPECT_EQ(step, r.step) << r.elapsed;
    }
}

TEST(LampRequests, OneShotsReturnToTheLoopingPatternOrTheNextOne) {
    cQelLedControl led;
    auto run = [&](u32 ms) {
        for (u32 t = 0; t < ms; t += 33) led.advance(33);
    };
    led.setSeatPattern(0, 3);
    led.advance(33);
    EXPECT_EQ(led.getPlaying(0), 3);
    EXPECT_EQ(led.getColour(0), kWhite);
    EXPECT_EQ(led.getColour(9), 0u) << "seat 1 stays dark";

    // The pattern already playing: nothing restarts.
    led.setSeatPattern(0, 3);
    led.advance(33);
    EXPECT_EQ(led.getRequest(0), -1);
    EXPECT_EQ(led.getPlaying(0), 3);

    // A one-shot over it plays once, then the looping pattern resumes.
    led.setSeatPattern(0, 6);
    led.advance(33);
    EXPECT_EQ(led.getPlaying(0), 6);
    EXPECT_TRUE(led.isPlayingOneShot(0));
    EXPECT_EQ(led.getColour(4), kRed);
    run(1100);
    EXPECT_EQ(led.getPlaying(0), 3);
    EXPECT_EQ(led.getColour(4), kWhite);

    // Three one-shots in a row: after the last the looping pattern still resumes.
    led.setSeatPattern(0, 6);
    led.advance(33);
    led.setSeatPattern(0, 49);
    led.advance(33);
    led.setSeatPattern(0, 13);
    led.advance(33);
    EXPECT_EQ(led.getPlaying(0), 13);
    run(5200);
    EXPECT_EQ(led.getPlaying(0), 3);
    run(2000);
    EXPECT_EQ(led.getPlaying(0), 3) << "the looping pattern stays";

    // With a next pattern, that one follows instead, once.
    led.setSeatPattern(0, 6, 42);
    led.advance(33);
    run(1100);
    EXPECT_EQ(led.getPlaying(0), 42);
    EXPECT_EQ(led.getNext(0), -1);
    led.setSeatPattern(0, 49);
    run(300);
    EXPECT_EQ(led.getPlaying(0), 42);

    // Numbers outside the catalogue leave the lamps as they are.
    for (const s32 bad : {67, 200, -2, -1000}) {
        led.setSeatPattern(0, bad);
        led.advance(33);
        EXPECT_EQ(led.getPlaying(0), 42) << bad;
        EXPECT_EQ(led.getRequest(0), -1) << bad;
        EXPECT_EQ(led.getColour(0), kWhite) << bad;
    }

    // Seats are masked with 1: seat 3 is seat 1.
    led.setSeatPattern(3, 66);
    led.advance(33);
    EXPECT_EQ(led.getPlaying(1), 66);
    EXPECT_EQ(led.getColour(17), kRed);
}

TEST(LampRequests, AOneShotOnADarkSeatEndsDark) {
    cQelLedControl led;
    led.setSeatPattern(1, 49);
    led.advance(33);
    EXPECT_EQ(led.getColour(13), kWhite);
    for (int i = 0; i < 5; ++i) led.advance(33);
    EXPECT_EQ(led.getPlaying(1), -1);
    EXPECT_EQ(led.getColour(13), 0u);
    // A request stored after the one-shot ended is not overwritten.
    led.setSeatPattern(1, 3);
    led.advance(33);
    EXPECT_EQ(led.getPlaying(1), 3);
}

TEST(LampWire, RecordListsOfTheChangedChannels) {
    u8 out[qelLamp::kFrameMax];
    {
        // The first write sends every channel, also one that shows white at once.
        cQelLedControl led;
        led.setSeatPattern(0, 3);
        led.advance(33);
        const u32 n = led.buildFrame(out);
        EXPECT_EQ(bytes(out, n), records(0, 8, 0xFE, 0xFE, 0xFE) + records(9, 17, 0, 0, 0) + "\xFF");
    }
    cQelLedControl led;
    led.advance(33);
    // The first write: every channel black.
    u32 n = led.buildFrame(out);
    EXPECT_EQ(bytes(out, n), records(0, 17, 0, 0, 0) + "\xFF");
    led.advance(33);
    EXPECT_EQ(led.buildFrame(out), 0u) << "nothing changed, nothing written";

    // Seat 0 white: channels 0 to 8, the colour bytes even.
    led.setSeatPattern(0, 3);
    led.advance(33);
    n = led.buildFrame(out);
    EXPECT_EQ(bytes(out, n), records(0, 8, 0xFE, 0xFE, 0xFE) + "\xFF");

    // Seat 1 orange-ish through the fade of pattern 34 at its start: orange.
    led.setSeatPattern(1, 34);
    led.advance(33);
    n = led.buildFrame(out);
    ASSERT_EQ(n, 9u * 4u + 1u);
    EXPECT_EQ(out[0], 19);  // channel 9
    EXPECT_EQ(out[n - 1], 0xFF);
    for (u32 i = 0; i + 1 < n; ++i) {
        if (i % 4 == 0)
            EXPECT_EQ(out[i] & 1, 1) << "addresses are odd";
        else
            EXPECT_EQ(out[i] & 1, 0) << "colour bytes are even";
    }
}

TEST(LampWire, AcknowledgesAndTheLampError) {
    Board board;
    ASSERT_TRUE(board.ok());
    seat_test::Seat seat0, seat1;
    cQelLedControl led;
    led.setSeatData(seat0.mpData, seat1.mpData);
    ASSERT_TRUE(led.openPort("COM8"));

    // A board that answers at once: no wait is lost and nothing is counted.
    ASSERT_TRUE(board.ack());
    led.step(33);
    EXPECT_EQ(board.nextWrite(), records(0, 17, 0, 0, 0) + "\xFF");
    EXPECT_EQ(led.getRxCount(), 1u);
    EXPECT_EQ(led.getErrCount(), 0u);
    EXPECT_EQ(led.getErrReturn(), 0u);
    EXPECT_FALSE(led.isWaitingForAck());

    // A steady pattern writes once; nothing more is sent or awaited.
    led.setSeatPattern(0, 3);
    ASSERT_TRUE(board.ack());
    led.step(33);
    EXPECT_EQ(board.nextWrite(), records(0, 8, 0xFE, 0xFE, 0xFE) + "\xFF");
    led.step(33);
    led.step(33);
    EXPECT_EQ(led.getTxCount(), 2u);
    EXPECT_EQ(led.getRxCount(), 2u);

    // A silent board: after six expired waits the same channels go again,
    // though no lamp changed.
    led.setSeatPattern(1, 42);
    led.step(33);
    const std::string unanswered = board.nextWrite();
    EXPECT_EQ(unanswered, records(9, 17, 0xFE, 0xFE, 0xFE) + "\xFF");
    for (int i = 1; i < 6; ++i) led.step(33);
    EXPECT_EQ(led.getErrCheck(), 0u);
    EXPECT_EQ(led.getErrCount(), 6u);
    EXPECT_FALSE(led.isWaitingForAck());
    led.step(33);
    EXPECT_EQ(board.nextWrite(), unanswered);
    EXPECT_EQ(led.getTxCount(), 4u);

    // Fifteen failures in a row raise the lamp error, in both link blocks.
    for (int i = 0; i < 8 && !led.isLampError(); ++i) led.step(33);
    EXPECT_FALSE(led.isLampError());
    EXPECT_EQ(led.getErrCount(), 15u);
    led.step(33);
    EXPECT_TRUE(led.isLampError());
    // The frame writes it into the link blocks.
    led.writeLampError();
    for (seat_test::Seat* s : {&seat0, &seat1}) {
        const u8* block = s->mpData->getStationBlock();
        EXPECT_EQ(block[6] | (block[7] << 8), 61);
    }

    // Line noise after an acknowledge is no acknowledge: it fails too.
    for (int i = 0; i < 7 && !led.isWaitingForAck(); ++i) led.step(33);
    ASSERT_TRUE(led.isWaitingForAck());
    const u32 failures = led.getErrReturn();
    ASSERT_TRUE(board.send("\x06\x15"));
    led.step(33);
    EXPECT_EQ(led.getErrReturn(), failures + 1);
    EXPECT_TRUE(led.isLampError());

    // The board answers again: the error clears.
    ASSERT_TRUE(board.ack());
    led.step(33);
    EXPECT_FALSE(led.isLampError());
    EXPECT_EQ(led.getErrCount(), 0u);
}

TEST(LampWire, WithoutAPortTheWorkerRunsAndRaisesTheError) {
    unsetenv("QEL_SERIAL_COM7");
    cQelLedControl led;
    EXPECT_FALSE(led.openPort("COM77777"));
    for (u32 i = 0; i < 14; ++i) led.step(33);
    EXPECT_FALSE(led.isLampError());
    led.step(33);
    led.step(33);
    EXPECT_TRUE(led.isLampError());
}

TEST(LampWorker, SendsThePatternsOfBothSeats) {
    Board board;
    ASSERT_TRUE(board.ok());
    cQelLedControl led;
    ASSERT_TRUE(led.open("COM8"));
    EXPECT_TRUE(led.isRunning());
    EXPECT_EQ(board.nextWrite(), records(0, 17, 0, 0, 0) + "\xFF");
    ASSERT_TRUE(board.ack());
    ASSERT_TRUE(testing_wait::eventually([&] { return led.getRxCount() == 1u; }));
    led.setSeatPattern(0, 42);
    led.setSeatPattern(1, 3);
    std::string frame = board.nextWrite();
    // The two requests may land in one cycle or in two.
    if (frame.size() < 18 * 4 + 1) {
        ASSERT_TRUE(board.ack());
        frame = frame.substr(0, frame.size() - 1) + board.nextWrite();
    }
    EXPECT_EQ(frame, records(0, 17, 0xFE, 0xFE, 0xFE) + "\xFF");
    led.close();
    EXPECT_FALSE(led.isRunning());
}

// Against the simulated lamp board, in real time: the patterns reach the
// board, and a board that stops answering, or answers line noise, raises
// the lamp error once fifteen waits have failed; it clears when the board
// answers again.
TEST(LampWorker, ASilentOrGarbledBoardRaisesTheLampErrorUntilItAnswersAgain) {
    for (const bool garbled : {false, true}) {
        SCOPED_TRACE(garbled ? "garbled" : "silent");
        tools::LampBoard board;
        ASSERT_TRUE(board.open());
        setenv("QEL_SERIAL_COM8", board.devicePath().c_str(), 1);
        cQelLedControl led;
        ASSERT_TRUE(led.open("COM8"));
        auto pumpUntil = [&](auto done) {
            return testing_wait::eventually([&] {
                board.pump();
                return done();
            });
        };
        led.setSeatPattern(0, 3);
        ASSERT_TRUE(pumpUntil([&] { return board.colour(0) == 0xFEFEFEu && board.colour(8) == 0xFEFEFEu; }));
        ASSERT_TRUE(pumpUntil([&] { return led.getRxCount() >= 1u && !led.isWaitingForAck(); }));
        EXPECT_FALSE(led.isLampError());

        if (garbled)
            board.setGarbled(true);
        else
            board.setSilent(true);
        led.setSeatPattern(1, 42);
        ASSERT_TRUE(pumpUntil([&] { return led.isLampError(); }));
        EXPECT_GE(led.getErrReturn(), cQelLedControl::kErrorLimit);
        EXPECT_EQ(board.colour(9), 0xFEFEFEu) << "the board took the write it did not answer";

        board.setSilent(false);
        board.setGarbled(false);
        ASSERT_TRUE(pumpUntil([&] { return !led.isLampError(); }));
        led.close();
        unsetenv("QEL_SERIAL_COM8");
    }
}

}  // namespace lamp_board_test
