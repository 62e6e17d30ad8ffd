// The whole board link against the board simulator through real
// pseudo-terminals: identification, commands, pocket events, and boards
// that misbehave.

#include "game/center/tests/BoardLink.h"

#include <cstdlib>
#include <vector>

using App = cQelCenterRs232cApp;
using tools::BoardFault;

namespace {

std::string boardName(const App& board) {
    char buf[App::kBoardNameSize];
    board.getBoardName(buf, sizeof buf);
    return buf;
}

std::string takeAll(App& board) {
    std::string out;
    for (u8 p; (p = board.takePocketEvent()) != App::kNoPocket;) out += char('A' + p);
    return out;
}

class SimLink : public centertest::BoardLink {
protected:
    App& app(int board) { return board == 1 ? static_cast<App&>(com1) : static_cast<App&>(com2); }

    // Runs frames until the condition holds; false when it did not within the bound.
    template <class F>
    bool runUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // Both boards identified, the turntable started and held, ready to launch.
    void readyToLaunch() {
        identifyBoth();
        com1.request(App::CMD_KR, 5, 0);  // start
        ASSERT_TRUE(runUntil([&] { return com1.getReply(App::CMD_KR) == 7; }, 200));
        com1.request(App::CMD_KR, 8, 0);
        ASSERT_TRUE(runUntil([&] { return com1.getReply(App::CMD_KR) == 8; }, 10));
    }
};

}  // namespace

TEST_F(SimLink, BoardsIdentifyAndAnswerCommands) {
    identifyBoth();
    EXPECT_EQ(boardName(com1), "QELA");
    EXPECT_EQ(boardName(com2), "QELB");
    EXPECT_STREQ(com1.getBoardVersion(), "1.00");
    EXPECT_EQ(sim.versionRequestCount(1), 1u);
    frame();
    EXPECT_TRUE(com1.hasSwitchData());
    EXPECT_TRUE(com2.hasSwitchData());
    EXPECT_TRUE(com1.isLinkUp());
    // Board 2 reports status good and all lifters and the cover lowered.
    EXPECT_EQ(com2.getSwitchWord(5), (1u << 31) | (1u << 21) | (1u << 24) | (1u << 27) | (1u << 29));

    // Initialise the turntable: echoed at once, then polled.
    com1.request(App::CMD_KR, 11, 0);
    frames(2);
    EXPECT_FALSE(com1.getCommand(App::CMD_KR)->mPending);
    EXPECT_EQ(sim.playfield().turntableState, 11u);
    EXPECT_EQ(com1.getReply(App::CMD_KR), 11);
    ASSERT_TRUE(runUntil([&] { return com1.getReply(App::CMD_KR) == 0; }, 200));

    // Stirring, lamps, lucky device, meter.
    com1.request(App::CMD_KM, 1, 2);
    com2.request(App::CMD_LX, 1, 5, 0x321);
    com2.request(App::CMD_KX, 3, 0x10f);
    com1.addMeterPulses(7);
    frames(3);
    EXPECT_EQ(sim.playfield().stirDirection, 2u);
    EXPECT_EQ(sim.playfield().lampPattern, 5u);
    EXPECT_EQ(sim.playfield().lampParameters, 0x321u);
    EXPECT_EQ(sim.playfield().luckyValue, 0x10fu);
    EXPECT_FALSE(com2.getCommand(App::CMD_KX)->mPending);
    ASSERT_TRUE(runUntil([&] { return sim.playfield().meterCount == 7 && com1.getMeterBacklog() == 0; }, 200));
    EXPECT_EQ(sim.playfield().meterCount, 7u);
    // The lifters went up: board 2's word 5 shows them raised.
    ASSERT_TRUE(runUntil([&] { return (com2.getSwitchWord(5) & (1u << 28)) != 0; }, 100));
    EXPECT_EQ(com2.getSwitchWord(5) & ((1u << 20) | (1u << 23) | (1u << 26)), (1u << 20) | (1u << 23) | (1u << 26));
}

TEST_F(SimLink, PocketEventsArriveInSequence) {
    identifyBoth();
    com2.getPocketData().mLaunched = 10;
    const u8 pockets[] = {3, 18, 7, 7, 0, 17, 20};
    for (u8 p : pockets) sim.dropBall(p);
    ASSERT_TRUE(runUntil([&] { return sim.pendingEvents() == 0; }, 40));
    frame();
    EXPECT_EQ(takeAll(com2), "DSHHARU");
    EXPECT_EQ(com2.getPocketData().mBallsInPockets, 7u);
    EXPECT_FALSE(com2.getPocketData().mUnexpected);
}

namespace {

// The sequence values of the BX lines in a transcript: the fourth value of
// each pocket event a board sent ("BX:L,t1,t2,q,x", letters from 'A' on),
// or the value of each BX line the center sent ("BX:q").
std::vector<u32> eventNumbers(const std::string& text, std::string* letters) {
    std::vector<u32> out;
    for (size_t at = text.find("BX:"); at != std::string::npos; at = text.find("BX:", at + 3)) {
        if (text[at + 3] < 'A') continue;
        *letters += text[at + 3];
        size_t p = at + 3;
        for (int comma = 0; comma < 3; ++comma) p = text.find(',', p) + 1;
        out.push_back(u32(strtoul(text.c_str() + p, nullptr, 16)));
    }
    return out;
}

std::vector<u32> acknowledgements(const std::string& text) {
    std::vector<u32> out;
    for (size_t at = text.find("BX:"); at != std::string::npos; at = text.find("BX:", at + 3))
        out.push_back(u32(strtoul(text.c_str() + at + 3, nullptr, 16)));
    return out;
}

}  // namespace

TEST_F(SimLink, TwoHundredBallsAreNumberedOnWrappingFrom15To0AndAllAccepted) {
    // The turntable launches the balls one by one, so the board has no event
    // to report between most of them.
    ASSERT_NO_FATAL_FAILURE(readyToLaunch());
    takeSent(2);
    constexpr u32 kBalls = 200;
    com1.request(App::CMD_KR, 9, kBalls);
    com2.getPocketData().mLaunched = kBalls;
    std::string taken, boardText, centerText;
    for (int i = 0; i < 40 * int(kBalls) && taken.size() < kBalls; ++i) {
        frame();
        taken += takeAll(com2);
        com2.clearPocketQueue();  // a lucky pocket may be queued again
        boardText += sim.sentLog(2);
        centerText += takeSent(2);
    }
    frames(2);
    taken += takeAll(com2);
    boardText += sim.sentLog(2);
    centerText += takeSent(2);
    EXPECT_EQ(sim.playfield().launched, kBalls);
    EXPECT_EQ(com2.getPocketData().mQueueDropped, 0u);

    // Each event went out once, numbered one past the one before, 15 to 0
    // included, and the center took them all, in that order.
    std::string letters;
    const std::vector<u32> sent = eventNumbers(boardText, &letters);
    EXPECT_EQ(taken, letters);
    ASSERT_EQ(sent.size(), kBalls);
    u32 wraps = 0;
    for (u32 i = 0; i < kBalls; ++i) {
        ASSERT_EQ(sent[i], i % 16) << "event " << i;
        wraps += i > 0 && sent[i - 1] == 15 && sent[i] == 0;
    }
    EXPECT_EQ(wraps, kBalls / 16);
    // The center acknowledged every number in turn: it held no sequence
    // before the first event and was never set back to none afterwards.
    std::vector<u32> distinct;
    for (u32 a : acknowledgements(centerText))
        if (distinct.empty() || distinct.back() != a) distinct.push_back(a);
    ASSERT_FALSE(distinct.empty());
    EXPECT_EQ(distinct.front(), App::kNoSequence);
    distinct.erase(distinct.begin());
    ASSERT_EQ(distinct.size(), kBalls);
    for (u32 i = 0; i < kBalls; ++i) ASSERT_EQ(distinct[i], i % 16) << "acknowledgement " << i;
    EXPECT_EQ(com2.getPocketData().mLastSequence, (kBalls - 1) % 16);
}

TEST_F(SimLink, AnErrorCodeRaisedAtRunTimeReachesTheCenter) {
    identifyBoth();
    frames(2);
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 0);
    EXPECT_EQ(com2.getReplyErrorCode(App::CMD_E2), 0);
    std::string reply;
    ASSERT_TRUE(sim.command("error 1 2000", &reply)) << reply;
    ASSERT_TRUE(sim.command("error 2 2300", &reply)) << reply;
    frames(2);
    // Reported unasked (the center sends E1 and E2 only on request) and
    // taken as the answer to a plain poll.
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 2000);
    EXPECT_EQ(com2.getReplyErrorCode(App::CMD_E2), 2300);
    EXPECT_EQ(takeSent(1).find("E1:"), std::string::npos);

    // The center resets board 1's error: E1 (0, code) is echoed and the code is gone.
    com1.request(App::CMD_E1, 0, 2000);
    frames(2);
    EXPECT_FALSE(com1.getCommand(App::CMD_E1)->mPending);
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 0);
    EXPECT_EQ(sim.playfield().errorCode[1], 0u);
    // The notice (30000, 0) to board 2 is echoed with its code still set.
    com2.request(App::CMD_E2, 30000, 0);
    frames(2);
    EXPECT_FALSE(com2.getCommand(App::CMD_E2)->mPending);
    s32 v1 = 0;
    com2.getReply(App::CMD_E2, &v1);
    EXPECT_EQ(v1, 30000);
    EXPECT_EQ(com2.getReplyErrorCode(App::CMD_E2), 2300);
    EXPECT_TRUE(com1.isLinkUp());
    EXPECT_TRUE(com2.isLinkUp());
}

TEST_F(SimLink, LaunchedBallsComeBackAsPocketEvents) {
    ASSERT_NO_FATAL_FAILURE(readyToLaunch());
    com1.request(App::CMD_KR, 9, 3);  // launch up to 3
    com2.getPocketData().mLaunched = 3;  // what the mechanics state copies over
    ASSERT_TRUE(runUntil([&] { return com2.getPocketData().mBallsInPockets == 3; }, 400));
    s32 launched = 0;
    com1.getReply(App::CMD_KR, nullptr, nullptr, &launched);
    EXPECT_EQ(launched, 3);
    EXPECT_EQ(takeAll(com2).size(), 3u);
    EXPECT_FALSE(com2.getPocketData().mUnexpected);
}

TEST_F(SimLink, ABoardWithTheWrongNameIsStillIdentifiedUnderThatName) {
    sim.setBoardName(2, "QELA");
    identifyBoth();
    EXPECT_EQ(boardName(com2), "QELA");
    EXPECT_TRUE(com2.isIdentified());
}

TEST_F(SimLink, AHungUpBoardIsReportedLostAndTheOtherGoesOn) {
    identifyBoth();
    frames(2);
    sim.hangUp(1);
    frames(1 + 6 * 60);
    EXPECT_TRUE(com1.isLinkLost());
    EXPECT_FALSE(com1.isLinkUp());
    EXPECT_TRUE(com2.isLinkUp());
    EXPECT_EQ(com2.getTimeoutCount(), 0u);
}

TEST_F(SimLink, WithoutAPortTheLinkIsReportedNeverUp) {
    cQelCenterRs232cAppCOM1 unopened;
    unopened.startLink();
    for (int i = 0; i < 6 * 60 + 1; ++i) {
        unopened.update();
        unopened.send();
    }
    EXPECT_TRUE(unopened.hasNoLink());
    EXPECT_FALSE(unopened.isLinkUp());
}

namespace {

struct FaultCase {
    const char* label;
    BoardFault fault;
    int board;
    u32 timeouts;  // time-outs the fault costs
    u32 badNotices;  // error notices the board receives
    bool discards;  // the center discards an overlong text
};

const FaultCase kFaultCases[] = {
    {"silence", BoardFault::Silence, 1, 1, 0, false},
    {"garbage", BoardFault::Garbage, 1, 0, 0, false},
    {"malformed lines", BoardFault::MalformedLines, 1, 0, 0, false},
    {"NUL bytes", BoardFault::NulBytes, 2, 0, 0, false},
    {"split frame", BoardFault::SplitFrame, 2, 0, 0, false},
    {"two frames in one read", BoardFault::TwoFrames, 1, 0, 0, false},
    {"frame end without start", BoardFault::EndWithoutStart, 1, 0, 1, false},
    {"overlong line", BoardFault::OverlongLine, 2, 1, 0, true},
    {"wrong sequence", BoardFault::WrongSequence, 2, 0, 0, false},
};

class Misbehaving : public SimLink, public testing::WithParamInterface<FaultCase> {};

}  // namespace

TEST_P(Misbehaving, HasADefinedOutcomeAndTheLinkRecovers) {
    const FaultCase& c = GetParam();
    identifyBoth();
    frames(3);
    App& board = app(c.board);
    board.getPocketData().mLaunched = 10;
    const u32 bad = sim.badNoticeCount(c.board);
    sim.dropBall(4);
    sim.dropBall(9);
    sim.inject(c.board, c.fault);

    u32 maxTimeouts = 0;
    for (int i = 0; i < 70; ++i) {
        frame();
        if (board.getTimeoutCount() > maxTimeouts) maxTimeouts = board.getTimeoutCount();
    }
    EXPECT_EQ(maxTimeouts, c.timeouts);
    EXPECT_EQ(sim.badNoticeCount(c.board) - bad, c.badNotices);
    EXPECT_EQ(board.getDiscardCount() > 0, c.discards);

    // Afterwards: identified, up, switch data flowing, events complete and
    // in order, and a new command echoed.
    EXPECT_TRUE(board.isIdentified());
    EXPECT_TRUE(board.isLinkUp());
    EXPECT_FALSE(board.isLinkLost());
    EXPECT_FALSE(board.hasNoLink());
    EXPECT_TRUE(board.hasSwitchData());
    EXPECT_EQ(takeAll(com2), "EJ");
    EXPECT_EQ(com2.getPocketData().mQueueDropped, 0u);
    const u32 command = c.board == 1 ? App::CMD_KR : App::CMD_KX;
    board.request(command, 11, 0);
    frames(3);
    EXPECT_FALSE(board.getCommand(command)->mPending);
    EXPECT_EQ(board.getTimeoutCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, Misbehaving, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ? *p : '_';
                             return name;
                         });
