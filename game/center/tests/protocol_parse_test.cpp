// Report lines as the protocol layer reads them: values, version records,
// pocket events. Board text is outside input; none of it may do more than
// what its line means.

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "game/center/mechanics/cQelCenterRs232cApp.h"

using App = cQelCenterRs232cApp;

namespace {

void parse(App& board, const std::string& lines) {
    board.parseLines(lines.data(), u32(lines.size()));
    board.endFrame();
}

std::string name(const App& board) {
    char buf[64];
    board.getBoardName(buf, sizeof buf);
    return buf;
}

// A pocket event line: letter, sequence number.
std::string event(char letter, u32 sequence) {
    char buf[64];
    snprintf(buf, sizeof buf, "BX:%c,1f,2,%x,0\r\n", letter, sequence);
    return buf;
}

std::string queued(App& board) {
    std::string out;
    for (u8 p; (p = board.takePocketEvent()) != App::kNoPocket;) out += char('A' + p);
    return out;
}

}  // namespace

TEST(BoardReportValues, HexFieldsAreBoundedSaturatingAndStopAtTheLineEnd) {
    struct Case {
        const char* line;
        s32 v1, v2, state, launched, error;
    };
    const Case cases[] = {
        {"KR:1,2,3,4,5,6\r\n", 1, 2, 3, 4, 5},
        {"KR:A,b,C\r\n", 10, 11, 12, 0, 0},  // missing values read as 0
        {"KR:ffffffffffff,1\r\n", -1, 1, 0, 0, 0},  // saturates at 32 bits
        {"KR:0x1f,-1,+2\r\n", 0x1f, -1, 2, 0, 0},  // prefix and sign as a board may send them
        {"KR: 7,\t8\r\n", 7, 8, 0, 0, 0},  // blanks before a value
        {"KR:7 ,8\r\n", 7, 0, 0, 0, 0},  // a blank before the comma ends the list
        {"KR:zz,1\r\n", 0, 0, 0, 0, 0},  // no digits: nothing read
        {"KR:1,2,3,4,5,6,7,8,9\r\n", 1, 2, 3, 4, 5},  // extra values ignored
        {"KR:1,2\r\n3,4\r\n", 1, 2, 0, 0, 0},  // the next line is not read
        {"KR:1,2", 1, 2, 0, 0, 0},  // text ends without a line end
        {"KR:1,,3\r\n", 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        App board;  // polls with (0, 0): every answer is taken
        parse(board, c.line);
        s32 v1 = 99, v2 = 99, v5 = 99;
        EXPECT_EQ(board.getReply(App::CMD_KR, &v1, &v2, &v5), c.state);
        EXPECT_EQ(v1, c.v1);
        EXPECT_EQ(v2, c.v2);
        EXPECT_EQ(v5, c.launched);
        EXPECT_EQ(board.getReplyErrorCode(App::CMD_KR), c.error);
    }
}

TEST(BoardReportValues, RepliesAreStoredByCommand) {
    App board;
    parse(board,
          "KS:1,c,9\r\nME:2,5,3\r\nE1:1,2,7d0\r\nKM:1,12\r\nKX:3,10f,107\r\nLX:1,4\r\nE2:0,0,5\r\n"
          "DX:1,2,3,4,5,6,7\r\nDB:1,2\r\n");
    struct Case {
        u32 index;
        s32 v1, v2, v3, v4, v5;
    };
    const Case cases[] = {
        {App::CMD_KS, 1, 12, 0, 1, 9},  {App::CMD_ME, 2, 5, 0, 2, 3},         {App::CMD_E1, 1, 2, 2000, 1, 2},
        {App::CMD_KM, 1, 18, 0, 1, 18}, {App::CMD_KX, 3, 0x10f, 0, 3, 0x107}, {App::CMD_LX, 1, 4, 0, 1, 4},
        {App::CMD_E2, 0, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(App::getCommandName(c.index));
        s32 v1 = 0, v2 = 0, v5 = 0;
        EXPECT_EQ(board.getReply(c.index, &v1, &v2, &v5), c.v4);
        EXPECT_EQ(v1, c.v1);
        EXPECT_EQ(v2, c.v2);
        EXPECT_EQ(v5, c.v5);
        EXPECT_EQ(board.getReplyErrorCode(c.index), c.v3);
    }
    // DX keeps its last five values.
    const App::cCommand* dx = board.getCommand(App::CMD_DX);
    EXPECT_EQ(dx->mReply[0], 3);
    EXPECT_EQ(dx->mReply[4], 7);
    EXPECT_EQ(board.getReply(99), 0);
    EXPECT_EQ(board.getCommand(App::CMD_COUNT), nullptr);
}

TEST(BoardReportValues, LinesThatAreNoReportsArePassedOver) {
    App board;
    const char text[] = "KR\r\nK:1,2\r\nZZ:1,2\r\n--:5\r\n\x7f\x80\xff:\r\n:\r\nV\r\n/S:1\r\n\r\n\nKR:4,5\r\n";
    parse(board, std::string(text, sizeof text - 1));
    s32 v1 = 0;
    board.getReply(App::CMD_KR, &v1);
    EXPECT_EQ(v1, 4);
    EXPECT_FALSE(board.isIdentified());
    EXPECT_EQ(App::findCommand('-', '-'), u32(App::CMD_COUNT));
    EXPECT_EQ(App::findCommand('B', 'X'), u32(App::CMD_BX));
    EXPECT_STREQ(App::getCommandName(40), "--");
    // Nothing at all.
    board.parseLines(nullptr, 10);
    board.parseLines("", 0);
}

TEST(BoardVersionRecord, IdentifiesTheBoardByNameVersionAndNumber) {
    struct Case {
        const char* label;
        std::string text;
        bool identified;
        const char* name;
        const char* version;
    };
    const Case cases[] = {
        {"complete", "V:QELA\r\n1.00\r\n20170116\r\n/E\r\n", true, "QELA", "1.00"},
        {"lower-case tag", "v:QELB\r\n2.1\r\n1\r\n", true, "QELB", "2.1"},
        {"after other reports", "SW:0,0,0,0,0,0\r\nV:QELA\r\n1\r\n2\r\n", true, "QELA", "1"},
        {"number missing", "V:QELA\r\n1.00\r\n/E\r\n", false, "QELA", "1.00"},
        {"version empty", "V:QELA\r\n\r\n\r\n", false, "QELA", "--"},
        {"name empty", "V:\r\n1.0\r\n5\r\n", false, "", "1.0"},
        {"text ends in the record", "V:QELA", false, "QELA", "--"},
        {"name cut at 39", "V:" + std::string(45, 'N') + "\r\n1\r\n2\r\n", true,
         "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", "NNNNNN"},
        // The rest of an overlong version runs into the number field.
        {"version cut at 9", "V:QELB\r\n1234567890AB\r\n", true, "QELB", "123456789"},
        {"first of two records", "V:QELA\r\n1.00\r\n1\r\nV:QELB\r\n2.00\r\n2\r\n", true, "QELA", "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        App board;
        parse(board, c.text);
        EXPECT_EQ(board.isIdentified(), c.identified);
        EXPECT_EQ(name(board), c.name);
        EXPECT_STREQ(board.getBoardVersion(), c.version);
    }
}

TEST(BoardVersionRecord, ALaterRecordThatFailsTakesTheIdentificationBack) {
    App board;
    parse(board, "V:QELA\r\n1.00\r\n1\r\n");
    ASSERT_TRUE(board.isIdentified());
    char small[3];
    EXPECT_TRUE(board.getBoardName(small, sizeof small));
    EXPECT_STREQ(small, "QE");
    parse(board, "V:QELA\r\n\r\n");
    EXPECT_FALSE(board.isIdentified());
    EXPECT_FALSE(board.getBoardName(nullptr, 0));
}

TEST(BoardPocketEvents, SequenceNumbersMustFollowEachOther) {
    struct Case {
        const char* label;
        std::vector<u32> sequence;
        const char* accepted;
        u32 last;
    };
    const Case cases[] = {
        {"wrapping", {14, 15, 0, 1}, "ABCD", 1},
        {"a gap drops the event", {14, 0}, "A", 14},
        {"a repeat is dropped", {3, 3, 4}, "AC", 4},
        {"16 means no sequence", {5, 16, 9}, "AC", 9},
        {"numbers above 16 are no sequence numbers", {17, 2, 31}, "B", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        App board;
        board.getPocketData().mLaunched = 20;
        std::string lines;
        char letter = 'A';
        for (u32 q : c.sequence) lines += event(letter++, q);
        parse(board, lines);
        EXPECT_EQ(queued(board), c.accepted);
        EXPECT_EQ(board.getPocketData().mLastSequence, c.last);
    }
}

TEST(BoardPocketEvents, LettersOutsideTheNamedPocketsAreIgnored) {
    App board;
    board.getPocketData().mLaunched = 20;
    parse(board, event('@', 0) + event('V', 0) + event('a', 0) + "BX:\r\n" + "BX:R\r\n" + event('U', 1));
    // 'R' with every other value missing is pocket 17 with sequence 0.
    EXPECT_EQ(queued(board), "RU");
    EXPECT_EQ(board.getPocketData().mLastSequence, 1u);
}

TEST(BoardPocketEvents, HistoryCountsBallsAndFlagsTheUnexpected) {
    App board;
    App::cPocketData& d = board.getPocketData();
    d.mLaunched = 2;
    parse(board, event('C', 0) + event('D', 1));
    EXPECT_EQ(d.mBallsInPockets, 2u);
    EXPECT_FALSE(d.mUnexpected);
    // A third ball with two launched: unexpected, and still recorded.
    parse(board, event('F', 2));
    EXPECT_TRUE(d.mUnexpected);
    EXPECT_EQ(d.mUnexpectedPocket, 5);
    EXPECT_EQ(d.mBallsInPockets, 3u);
    // The same pocket again is a repeat: not recorded, but queued.
    parse(board, event('F', 3));
    EXPECT_EQ(d.mBallsInPockets, 4u);  // the unexpected flag was already set
    EXPECT_EQ(queued(board), "CDFF");

    board.resetGame(0);
    EXPECT_EQ(d.mBallsInPockets, 0u);
    EXPECT_FALSE(d.mUnexpected);
    EXPECT_EQ(d.mHistory[0], App::kNoPocket);
    d.mLaunched = 1;
    parse(board, event('B', 4) + event('B', 5));
    EXPECT_EQ(d.mBallsInPockets, 1u);  // the repeat of the last pocket
    EXPECT_FALSE(d.mUnexpected);
    EXPECT_EQ(queued(board), "BB");
}

TEST(BoardPocketEvents, ExtraBallsAndLuckyPocketsWidenWhatIsExpected) {
    App board;
    App::cPocketData& d = board.getPocketData();
    d.mExtraBallMode = true;
    parse(board, event('A', 0) + event('B', 1));
    EXPECT_EQ(d.mExtraBalls, 2u);
    EXPECT_EQ(d.mBallsInPockets, 2u);
    EXPECT_FALSE(d.mUnexpected);

    // A ball in a lucky pocket that is not on its lifter any more leaves
    // room for one main-pocket ball more.
    App other;
    App::cPocketData& e = other.getPocketData();
    e.mLaunched = 1;
    parse(other, event('S', 0) + event('A', 1));
    EXPECT_FALSE(e.mUnexpected);
    parse(other, event('B', 2));
    EXPECT_TRUE(e.mUnexpected);
    EXPECT_EQ(e.mUnexpectedPocket, 1);

    // While the lucky sensor still shows the ball, it cannot be back.
    App third;
    App::cPocketData& f = third.getPocketData();
    f.mLaunched = 1;
    parse(third, "SX:80000,0,0\r\n" + event('S', 0) + event('A', 1));
    EXPECT_TRUE(f.mUnexpected);
    EXPECT_EQ(f.mUnexpectedPocket, 0);
}

// A ball that lies on a lucky lifter as a new game begins (the program
// before a restart left it there) is given back in that game: one more ball
// for the main pockets, however late its own lucky event comes.
TEST(BoardPocketEvents, ABallOnALifterAsAGameBeginsIsExpectedBackFromIt) {
    App board;
    App::cPocketData& d = board.getPocketData();
    parse(board, "SX:80000,0,0\r\n");
    board.resetGame(1);
    EXPECT_EQ(d.mLuckyEntered, 0x1);
    d.mLaunched = 1;
    // Its event after the start is the repeat of a ball already counted.
    parse(board, event('S', 0) + event('A', 1));
    EXPECT_EQ(d.mBallsInPockets, 1u);
    EXPECT_FALSE(d.mUnexpected);
    parse(board, "SX:0,0,0\r\n" + event('B', 2));
    EXPECT_FALSE(d.mUnexpected);
    parse(board, event('C', 3));
    EXPECT_TRUE(d.mUnexpected);
    EXPECT_EQ(d.mUnexpectedPocket, 2);

    // With no ball on a lifter a new game expects none back.
    board.resetGame(2);
    EXPECT_EQ(d.mLuckyEntered, 0);
    d.mLaunched = 1;
    parse(board, event('D', 4) + event('E', 5));
    EXPECT_TRUE(d.mUnexpected);
    EXPECT_EQ(d.mUnexpectedPocket, 4);
}

TEST(BoardPocketEvents, LuckyPocketIsRecordedAndQueuedOncePerGame) {
    App board;
    App::cPocketData& d = board.getPocketData();
    d.mLaunched = 5;
    parse(board, event('S', 0) + event('S', 1) + event('U', 2));
    EXPECT_EQ(d.mBallsInPockets, 2u);
    EXPECT_EQ(d.mLuckyEntered, 0x5);
    EXPECT_EQ(queued(board), "SU");
    parse(board, event('S', 3));
    EXPECT_EQ(queued(board), "");
    // Clearing the queue clears the queued bits; the history keeps its record.
    board.clearPocketQueue();
    parse(board, event('S', 4));
    EXPECT_EQ(queued(board), "S");
    EXPECT_EQ(d.mBallsInPockets, 2u);
}

TEST(BoardPocketEvents, HistoryEndsAtSeventyAndAFullQueueCountsWhatItDrops) {
    App board;
    App::cPocketData& d = board.getPocketData();
    d.mLaunched = 100;
    std::string lines;
    for (u32 i = 0; i < 71; ++i) lines += event(char('A' + i % 18), i % 16);
    parse(board, lines);
    EXPECT_EQ(d.mBallsInPockets, 70u);
    EXPECT_EQ(d.mHistory[69], 69 % 18);
    EXPECT_EQ(d.mQueueCount, App::kPocketQueueSize);
    EXPECT_EQ(d.mQueueDropped, 71u - App::kPocketQueueSize);
    EXPECT_EQ(queued(board), "ABCDEFGHIJKLMNOPQRAB");
    EXPECT_EQ(board.takePocketEvent(), App::kNoPocket);
}

TEST(BoardSwitchReports, BothBoardsFillTheirWords) {
    App board;
    EXPECT_FALSE(board.hasSwitchData());
    parse(board, "SW:1,2,3,4,5,6\r\n");
    EXPECT_TRUE(board.hasSwitchData());
    EXPECT_EQ(board.getSwitchWord(1), 0x36360001u);
    EXPECT_EQ(board.getSwitchWord(7), 6u);
    parse(board, "SX:ffffffff,ffffffff,9\r\n");
    EXPECT_EQ(board.getSwitchWord(5), 0xFFFFFFFFu);
    EXPECT_EQ(board.getSwitchWord(6), 0xFFFF0000u);
    EXPECT_EQ(board.getSwitchWord(7), 9u);
}
