// The mechanics board driver without its worker: host frames, the reply
// reader and the frame thread's step, fed by hand.

#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "game/satellite/mechanics/cQelSatelliteMechaReply.h"

namespace {

// Building a frame changes the driver: it adds to the transmit count, and before the first update
// it also shuts the poll gate. Each call therefore stands for one frame sent, not a look at the
// next one.
std::string frameBytes(cQelSatelliteMechaSerial& d) {
    cQelSatelliteMechaSerial::HostFrame f;
    d.buildHostFrame(&f);
    return std::string(f.mBytes, f.mLength);
}

// Feeds a reply and reads it.
s32 feed(cQelSatelliteMechaSerial& d, const std::string& text) {
    d.receiveBytes(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
    // Gives 1 for a good frame, 0 while the text is still incomplete and -1 for a bad frame.
    return d.processText();
}

// Each line in the body brings its own newline. An empty body still makes a good frame, which the
// silence tests use as a bare sign of life.
std::string reply(const std::string& body) { return "/S\n" + body + "/E\n\x03"; }

// Keeps just the newest record and a count, enough to tell whether the parser handed anything over
// and how the last line was split.
struct Collect : cQelSatelliteMechaRecordSink {
    int count = 0;
    cQelSatelliteMechaRecord last;
    void onRecord(const cQelSatelliteMechaRecord& r) override {
        ++count;
        last = r;
    }
};

}  // namespace

TEST(MechaSerial, EmptyPollThenGateShutUntilTheFirstUpdate) {
    cQelSatelliteMechaSerial d;
    EXPECT_TRUE(d.isPollOpen());
    EXPECT_EQ(frameBytes(d), std::string("/S\n/E\n\x03", 7));
    EXPECT_FALSE(d.isPollOpen()) << "one frame, then none until the frame thread's first update";
    EXPECT_EQ(d.getTxCount(), 1u);
    // No time passes in this step, so it is the call to update itself that opens the gate, not a
    // timer.
    d.update(0.0f);
    EXPECT_TRUE(d.isPollOpen());
    frameBytes(d);
    EXPECT_TRUE(d.isPollOpen()) << "after the first update the gate stays open";
}

TEST(MechaSerial, FullFrameCarriesEveryLineInOrderAndOneWriteALine) {
    cQelSatelliteMechaSerial d;
    d.update(0.0f);
    d.enableFullFrame();
    d.setLampValue(0, 2, true);
    d.setLampValue(1, 9, false);  // not applied
    d.setMedalSelector(0, true);
    d.setCoinSelector(1, true);
    d.startHopperPayout(1, 37);
    // The counts read here are answered in the next frame with a leading 1 and the same number:
    // C1:0,5 comes back as C1:1,5 and Y2:0,3 as Y2:1,3. C2 and Y1, which reported nothing, go out
    // as 0,0.
    ASSERT_EQ(feed(d, reply("C1:0,5\nY2:0,3\nST:0,3,1\n")), 1);
    cQelSatelliteMechaSerial::HostFrame f;
    d.buildHostFrame(&f);
    // Unit 1's hopper, told nothing yet, is acknowledged with no amount:
    // that leaves the payout a board holds for the host to read.
    EXPECT_EQ(std::string(f.mBytes, f.mLength),
              "/S\nLP:2,0\nSW:0,0\nST:0,3,1\nC1:1,5\nC2:0,0\nY1:0,0\nY2:1,3\n"
              "H1:2,0\nH2:1,37\n/E\n\x03");
    // The eleven lines are /S, LP, SW, ST, C1, C2, Y1, Y2, H1, H2 and /E. Entry 9 of mLineEnd is
    // the offset just past the H2 line, so what remains is the end mark together with its 0x03,
    // which has no line of its own.
    ASSERT_EQ(f.mLines, 11u);
    EXPECT_EQ(std::string(f.mBytes + f.mLineEnd[9], f.mLength - f.mLineEnd[9]), "/E\n\x03");
}

TEST(MechaSerial, FirstReplyBeforeTheEnableTakesRecordsUpToTheDipSwitches) {
    cQelSatelliteMechaSerial d;
    ASSERT_EQ(feed(d, reply(":V,name,1.23\nDP:3,1\nS1:1234,1,2\nC1:0,5\n")), 1);
    EXPECT_EQ(d.getVersionText(), "1.23");
    // The first DIP number fills the low byte and the second the high byte: 3 and 1 give 0x0103.
    EXPECT_EQ(d.getDipSwitches(), 0x0103);
    EXPECT_TRUE(d.isDipRead());
    // The switch fields are read as hex: the current word, then the bits that rose, then the bits
    // that fell.
    EXPECT_EQ(d.getSwitchWord(0), 0x1234u);
    EXPECT_EQ(d.takeSwitchRise(0), 1u);
    EXPECT_EQ(d.takeSwitchFall(0), 2u);
    EXPECT_EQ(d.takeMedalCount(0), 0) << "records after the DIP record are skipped before the enable";
    // With the DIP switches already read and the full frame not yet enabled, neither a new version
    // nor a medal batch is taken from this reply.
    ASSERT_EQ(feed(d, reply(":V,x,9.99\nS2:7,0,0\nC1:0,5\n")), 1);
    EXPECT_EQ(d.getVersionText(), "1.23");
    EXPECT_EQ(d.getSwitchWord(1), 7u) << "switches are taken all the same";
    d.enableFullFrame();
    // These are the same numbers as in the two skipped batches. Had the driver remembered those as
    // seen, this one would pass for a repeat and the count would be 0 instead of 5.
    ASSERT_EQ(feed(d, reply("C1:0,5\n")), 1);
    EXPECT_EQ(d.takeMedalCount(0), 5);
}

TEST(MechaSerial, MedalBatchesCountOnceEachAndOtherUnitsAreIgnored) {
    cQelSatelliteMechaSerial d;
    d.enableFullFrame();
    // A board repeats a batch until it is acknowledged, so an equal batch in a row counts once.
    // The four replies add 5, 0, 0 and 5: the 0,0 in between ends the first batch and lets the
    // next 5 count as new.
    for (const char* batch : {"C1:0,5\n", "C1:0,5\n", "C1:0,0\n", "C1:0,5\n"}) ASSERT_EQ(feed(d, reply(batch)), 1);
    EXPECT_EQ(d.takeMedalCount(0), 10);
    EXPECT_EQ(d.takeMedalCount(0), 0);
    // Units are numbered from 1 on the line and seats from 0 in the driver, so units 0 and 3
    // belong to no seat. They don't spoil the frame, and the Y2 line beside them still reaches
    // seat 1.
    ASSERT_EQ(feed(d, reply("C0:0,4\nC3:0,4\nY0:0,4\nH3:1,0,4,2\nS0:1,1,1\nY2:0,2\n")), 1);
    EXPECT_EQ(d.takeMedalCount(0) + d.takeMedalCount(1), 0);
    EXPECT_EQ(d.takeCoinCount(1), 2);
    EXPECT_FALSE(d.takeHopperReport(0) || d.takeHopperReport(1));
    EXPECT_EQ(d.getSwitchWord(0), 0u);
}

TEST(MechaSerial, BadFramesAreCountedCopiedAndHandOverNothing) {
    struct Case {
        const char* why;
        std::string text;
    };
    // Each text holds a good C1:0,5 line, so a driver that took records before checking the whole
    // frame would show 5 medals. The numeric cases sit just past a limit: 2147483648 is one more
    // than a signed 32-bit number holds, 123456789 has nine hex digits where eight fill 32 bits,
    // and H1:1,0,4 has three of its four numbers.
    const Case cases[] = {
        {"third frame mark", "/S\nC1:0,5\n/X\n/E\n\x03"},
        {"no S or I", "/Q\nC1:0,5\n/E\n\x03"},
        {"no end mark", "/S\nC1:0,5\n\x03"},
        {"end mark not E", "/S\nC1:0,5\n/F\n\x03"},
        {"negative number", "/S\nC1:0,5\nC2:0,-3\n/E\n\x03"},
        {"overlong number", "/S\nC1:0,5\nC2:0,12345678901\n/E\n\x03"},
        {"past 32 bits", "/S\nC1:0,5\nC2:0,2147483648\n/E\n\x03"},
        {"overlong hex", "/S\nC1:0,5\nS1:123456789,0,0\n/E\n\x03"},
        {"missing number", "/S\nC1:0,5\nH1:1,0,4\n/E\n\x03"},
        {"text after numbers", "/S\nC1:0,5\nY1:0,5x\n/E\n\x03"},
        {"no slash", "S\nC1:0,5\nE\n\x03"},
    };
    // One driver goes through all the cases, so text left over from one bad frame would show up in
    // the copy kept of the next.
    cQelSatelliteMechaSerial d;
    d.enableFullFrame();
    u32 bad = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(feed(d, c.text), -1) << c.why;
        EXPECT_EQ(d.getBadFrameCount(), ++bad) << c.why;
        EXPECT_EQ(d.getBadFrame(), c.text) << c.why;
        EXPECT_EQ(d.getTextLength(), 0u) << c.why;
        EXPECT_EQ(d.takeMedalCount(0), 0) << c.why << ": a bad frame's good lines are not taken";
    }
    // The receive count moves for good frames only; bad ones have their own counter.
    EXPECT_EQ(d.getRxCount(), 0u);
}

TEST(MechaSerial, ReaderEdgesThatStillMakeAGoodFrame) {
    cQelSatelliteMechaSerial d;
    d.enableFullFrame();
    // A '/' inside the version text is no frame mark; DIP values keep their byte.
    EXPECT_EQ(feed(d, "noise/S\n:V,board/x,1.2/3\nDP:1FF,2AB\n/E\n\x03"), 1);
    EXPECT_EQ(d.getVersionText(), "1.2/3");
    // Each DIP number is cut to its low byte before the two are joined: 1FF gives FF, 2AB gives
    // AB, together 0xABFF.
    EXPECT_EQ(d.getDipSwitches(), 0xABFF);
    // "/I" opens a frame too; carriage returns and unknown lines pass.
    EXPECT_EQ(feed(d, "/I\r\nZZ:1\r\nC1:0,3\r\n/E\r\n\x03"), 1);
    EXPECT_EQ(d.takeMedalCount(0), 3);
    // An overlong version token is cut to its first 31 characters.
    EXPECT_EQ(feed(d, reply(":V,name," + std::string(60, '7') + "\n")), 1);
    // The limit covers the name and its comma as well: "name," uses 5 of the 31 characters, which
    // leaves 26 sevens of the 60 sent.
    EXPECT_EQ(d.getVersionText(), std::string(31 - 5, '7'));
    // NUL bytes on the line are dropped.
    const char withNul[] = "/S\nC1:0\0,9\n/E\n\x03";
    // The length comes from sizeof, less the literal's own terminator, because a length found by
    // strlen would end at the NUL inside the C1 line.
    EXPECT_EQ(feed(d, std::string(withNul, sizeof withNul - 1)), 1);
    EXPECT_EQ(d.takeMedalCount(0), 9);
}

TEST(MechaSerial, IncompleteTextWaitsAndIsDroppedBeforeTheNextFrame) {
    cQelSatelliteMechaSerial d;
    d.enableFullFrame();
    EXPECT_EQ(feed(d, "/S\nC1:0,"), 0);
    EXPECT_EQ(feed(d, "4\n/E\n\x03"), 1) << "a reply in two reads";
    EXPECT_EQ(d.takeMedalCount(0), 4);
    // A reply cut short by a time-out: its start must not spoil the next one.
    EXPECT_EQ(feed(d, "/S\nC1:0,"), 0);
    // Without this the cut line would run on into the next reply as "C1:0,/S" and that reply would
    // be lost too.
    d.dropText();
    EXPECT_EQ(feed(d, reply("C1:0,6\n")), 1);
    EXPECT_EQ(d.takeMedalCount(0), 6);
    EXPECT_EQ(d.getBadFrameCount(), 0u);
}

TEST(MechaSerial, HopperReportsAndLatchesFollowTheEnable) {
    cQelSatelliteMechaSerial d;
    d.enableFullFrame();
    // The four hopper numbers are state, value, medals paid and error, so this line says state 1,
    // 3 paid and error 2.
    ASSERT_EQ(feed(d, reply("H1:1,0,3,2\n")), 1);
    EXPECT_TRUE(d.takeHopperReport(0));
    EXPECT_EQ(d.getLastHopperReport(0).mState, 1);
    EXPECT_EQ(d.getHopperPaidCount(0), 3);
    EXPECT_FALSE(d.takeHopperReport(0)) << "taken once";
    d.update(0.0f);
    EXPECT_EQ(d.getHopperErrorIo(0), 2);
    EXPECT_EQ(d.getHopperError(0), 0) << "a runaway with the hopper disabled latches nothing";
    // No new reply is needed: the error 2 still standing on the I/O side latches at the next
    // update once the hopper is enabled.
    d.setHopperEnable(0, true);
    d.update(0.0f);
    EXPECT_EQ(d.getHopperError(0), 2);
    ASSERT_EQ(feed(d, reply("H1:0,0,3,3\n")), 1);
    d.update(0.0f);
    EXPECT_EQ(d.getHopperError(0), 2) << "the first latched error stays";
    // Clearing empties the latch but not the I/O value, so an error still reported latches again
    // at the next update, here the 3 that the first error had kept out.
    d.clearHopperError(0);
    d.update(0.0f);
    EXPECT_EQ(d.getHopperError(0), 3);
    // Selector faults: coins latch at once, medals only on a check request.
    ASSERT_EQ(feed(d, reply("ST:0,3,0\n")), 1);
    d.update(0.0f);
    EXPECT_EQ(d.getCoinError(0), 1);
    EXPECT_EQ(d.getMedalError(0), 0);
    // The selector fault from the earlier reply is still held, so the request alone lets the next
    // update latch it for medals.
    d.setMedalCheckRequest(0, true);
    d.update(0.0f);
    EXPECT_EQ(d.getMedalError(0), 1);
}

// Two things must hold before the error is set: the update timer has passed one second, and the
// worker has looked in vain for a second after a frame went out. The steps below bring them about
// one at a time.
TEST(MechaSerial, SilentBoardSetsTheComErrorOnBothSeatsAfterOneSecond) {
    cQelSatelliteMechaSerial d;
    ASSERT_EQ(feed(d, reply("")), 1);
    d.noteRequest(0);
    // 29 steps of 1/30 s make about 0.97 s, just short of the limit.
    for (int i = 0; i < 29; ++i) d.update(1.0f / 30.0f);
    EXPECT_FALSE(d.getComErrorIo(0));
    ASSERT_EQ(feed(d, reply("")), 1);
    d.update(1.0f / 30.0f);  // a good frame restarts the timer
    d.noteRequest(1000);
    for (int i = 0; i < 29; ++i) d.update(1.0f / 30.0f);
    // 2000 - 1000 gives the full 1000 ms unanswered, but the timer stands at about 0.97 s, so
    // there is no error yet. The 0.05 s that follows takes it to about 1.02 s.
    d.noteUnanswered(2000);  // the worker has looked for a second in vain
    EXPECT_FALSE(d.getComErrorIo(0) || d.getComErrorIo(1));
    d.update(0.05f);
    EXPECT_TRUE(d.getComErrorIo(0) && d.getComErrorIo(1));
    EXPECT_TRUE(d.getComError(0) && d.getComError(1));
    ASSERT_EQ(feed(d, reply("")), 1);
    d.update(1.0f / 30.0f);
    EXPECT_FALSE(d.getComErrorIo(0));
    EXPECT_TRUE(d.getComError(0)) << "the latch stays until it is written";
}

// A board whose port would not open has no worker to prove it silent: the
// second of the timer alone latches the error.
TEST(MechaSerial, ABoardWhosePortWouldNotOpenLatchesTheComErrorAfterOneSecond) {
    cQelSatelliteMechaSerial d;
    EXPECT_FALSE(d.open("NOPORT"));
    // No request or look is noted here, which on an opened board would hold the error back however
    // long the timer ran.
    for (int i = 0; i < 29; ++i) d.update(1.0f / 30.0f);
    EXPECT_FALSE(d.getComErrorIo(0));
    d.update(0.05f);
    EXPECT_TRUE(d.getComErrorIo(0) && d.getComErrorIo(1));
    EXPECT_TRUE(d.getComError(0) && d.getComError(1));
}

// The program stands still for two seconds just after a frame went out; the
// board answered at once, and its reply waits in the port. The frame thread
// then catches up, four frames of half a second back to back, before the
// worker has read the reply: the board was never silent.
TEST(MechaSerial, AProgramThatStoodStillLatchesNoComError) {
    cQelSatelliteMechaSerial d;
    ASSERT_EQ(feed(d, reply("")), 1);
    d.update(1.0f / 30.0f);
    d.noteRequest(10);
    d.noteUnanswered(12);  // a look before the reply came
    // Four steps of 16/30 s bring the timer to about 2.13 s, well past the limit, while the worker
    // has proved only 12 - 10 = 2 ms of silence. That small figure keeps the error from latching.
    for (int i = 0; i < 4; ++i) d.update(16.0f / 30.0f);
    EXPECT_GE(d.getErrorTimer(), 2.0f);
    EXPECT_FALSE(d.getComErrorIo(0) || d.getComErrorIo(1));
    EXPECT_FALSE(d.getComError(0) || d.getComError(1));
    ASSERT_EQ(feed(d, reply("")), 1);  // the worker reads it
    d.update(1.0f / 30.0f);
    EXPECT_FALSE(d.getComError(0));
    // The update after a good frame sets the timer to zero and doesn't add its own step, so an
    // exact comparison holds.
    EXPECT_EQ(d.getErrorTimer(), 0.0f);
}

TEST(MechaSerial, TheBoardIsProvedSilentFromTheFirstFrameItLeftUnanswered) {
    struct Case {
        const char* what;
        std::vector<std::pair<char, u32>> steps;  // 'r' frame written, 'l' look in vain, 'g' good reply
        u32 unanswered;
    };
    // In the first case the silence runs from the frame at 100 to the look at 1100, which makes
    // 1000; counting from the second frame at 620 would give 480. In the last case the good reply
    // discards the start at 0, so 1500 - 900 leaves 600.
    const Case cases[] = {
        {"the first frame since the good reply counts", {{'r', 100}, {'l', 600}, {'r', 620}, {'l', 1100}}, 1000},
        {"a look with no frame out proves nothing", {{'l', 5000}}, 0},
        {"a look from before the frame proves nothing", {{'r', 100}, {'l', 90}}, 0},
        {"a later look proves more, an earlier one no less", {{'r', 0}, {'l', 700}, {'l', 300}}, 700},
        {"a good reply ends it; the next frame starts anew",
         {{'r', 0}, {'l', 800}, {'g', 0}, {'r', 900}, {'l', 1500}},
         600},
    };
    for (const Case& c : cases) {
        // A fresh driver for each case, since the noted times would otherwise carry over into the
        // next one.
        cQelSatelliteMechaSerial d;
        for (const auto& [kind, ms] : c.steps) {
            if (kind == 'r') d.noteRequest(ms);
            if (kind == 'l') d.noteUnanswered(ms);
            if (kind == 'g') {
                ASSERT_EQ(feed(d, reply("")), 1) << c.what;
            }
        }
        EXPECT_EQ(d.getUnansweredMs(), c.unanswered) << c.what;
    }
}

TEST(MechaSerial, PortNamesOfOtherLengthsFail) {
    cQelSatelliteMechaSerial d;
    EXPECT_FALSE(d.open("COM123"));
    EXPECT_FALSE(d.open("COM"));
    EXPECT_FALSE(d.open(nullptr));
    EXPECT_FALSE(d.isOpen());
}

TEST(MechaReply, CheckingAloneHandsOverNothing) {
    Collect sink;
    const std::string good = reply("C1:0,5\nH2:1,2,3,4\n");
    // With a null sink the text is only checked, so a caller can learn that a whole reply is good
    // before it lets any record through.
    EXPECT_EQ(parseMechaReply(good.data(), static_cast<u32>(good.size()), nullptr), 1);
    EXPECT_EQ(parseMechaReply(good.data(), static_cast<u32>(good.size()), &sink), 1);
    EXPECT_EQ(sink.count, 2);
    EXPECT_EQ(sink.last.mKind, cQelSatelliteMechaRecord::HOPPER);
    // The record keeps the unit as written on the line, counted from 1; turning it into a seat
    // index is left to the receiver.
    EXPECT_EQ(sink.last.mUnit, 2);
    EXPECT_EQ(sink.last.mValue[3], 4u);
    EXPECT_EQ(parseMechaReply(good.data(), static_cast<u32>(good.size() - 1), &sink), 0) << "no 0x03 yet";
}

// The worker writes hopper reports while the frame thread takes them: every
// report taken is one whole report (its three numbers written together).
TEST(MechaSerial, HopperReportsAreNeverTakenTorn) {
    cQelSatelliteMechaSerial d;
    d.enableFullFrame();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // All three numbers follow from i, so a mix of two reports gives itself away: 7 must come
        // with state 1 and 14 paid, and a 16 beside it would count as torn.
        for (int i = 1; i <= 20000; ++i) {
            const std::string r = "/S\nH1:" + std::to_string(i % 3) + "," + std::to_string(i) + "," +
                std::to_string(i * 2) + ",0\n/E\n\x03";
            d.receiveBytes(reinterpret_cast<const u8*>(r.data()), static_cast<u32>(r.size()));
            d.processText();
        }
        done.store(true);
    });
    u32 taken = 0;
    u32 torn = 0;
    while (!done.load()) {
        if (!d.takeHopperReport(0)) continue;
        // This reference is read while the worker goes on writing, so the check relies on the last
        // report changing only inside takeHopperReport, which this thread alone calls.
        const cQelSatelliteMechaSerial::HopperReport& r = d.getLastHopperReport(0);
        if (r.mPaid != r.mValue * 2 || r.mState != r.mValue % 3) ++torn;
        ++taken;
    }
    worker.join();
    EXPECT_EQ(torn, 0u) << "of " << taken;
    // The loop may have taken the final report already or may have ended before it, so the result
    // of this call is not checked. In both cases the last report must now be number 20000.
    d.takeHopperReport(0);
    EXPECT_EQ(d.getLastHopperReport(0).mValue, 20000) << "the last report is taken in the end";
}

TEST(MechaSerial, PropertyPagesListTheSharedThenEachSeatsValues) {
    cQelSatelliteMechaSerial d;
    VxPropertyList list;
    d.registerProperties(&list);
    std::vector<std::string> names;
    for (VxProperty* p = list.getLast(); p; p = p->getPrev()) names.push_back(p->getName());  // in the order added
    const std::vector<std::string> shared = {"Tx Count",     "Rx Count",   "Rx Error",   "Error Timer",
                                             "Rx Timeok",    "Rx Timeout", "Rx Timer",   "Rx Timer Min",
                                             "Rx Timer Max", "Command",    "Command Ok", "Com Name "};
    const std::vector<std::string> seat = {"Medal",         "Coin",           "Hopper Err Flg", "Hopper Err (I/O)",
                                           "Hopper Err",    "Medal Err Flg",  "Medal Err Flg",  "Medal Err (I/O)",
                                           "Medal Err",     "Coin Err Flg",   "Coin Err (I/O)", "Coin Err",
                                           "Com Error Flg", "Com Error(I/O)", "Com Error",      "Hop Snd Cmd",
                                           "Hop Rev Cmd",   "Sel Medal Cmd",  "Sel Coin Cmd",   "Sel Coin Err Cmd",
                                           "Hopper Enable"};
    std::vector<std::string> expected = shared;
    for (int s = 0; s < 2; ++s) {
        // Names are compared to the letter, trailing blanks included: seat 1's "Hopper Err Flg"
        // carries two that seat 0's does not.
        for (const std::string& n : seat) expected.push_back(s == 1 && n == "Hopper Err Flg" ? n + "  " : n);
    }
    // The next line steps back from the end by the expected count, 12 shared names and 21 for each
    // of two seats, 54 in all. With fewer names it would step before the start of the vector, so
    // the test must stop here.
    ASSERT_GE(names.size(), expected.size());
    // Only the tail of the list is compared, which leaves room for properties registered ahead of
    // these.
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(expected.size()), names.end()), expected);
}
