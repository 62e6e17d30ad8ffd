// Golden wire transcripts of the board protocol: the center's frames as the
// board receives them, against scripted board answers.

#include "game/center/tests/BoardLink.h"

using centertest::frameOf;
using centertest::versionFrame;
using App = cQelCenterRs232cApp;

namespace {

const std::string kProtocolWireEtx(1, '\x03');
const std::string kVersionRequest = "/V\r\n/E\r\n";

// The boards stay silent unless the test answers for them.
class Wire : public centertest::BoardLink {
protected:
    void SetUp() override {
        BoardLink::SetUp();
        sim.setSilent(1, true);
        sim.setSilent(2, true);
    }

    // Starts the link of one board and identifies it with a scripted answer.
    void identify(App& board, int port, const char* name) {
        board.startLink();
        frame();
        ASSERT_EQ(takeSent(port), kVersionRequest);
        deliver(port, versionFrame(name));
        frame();
        ASSERT_TRUE(board.isIdentified());
    }

    // Bytes from a board that wait in the center's input before its next update.
    void deliver(int port, const std::string& bytes) {
        sim.sendRaw(port, bytes);
        sim.step();
        ASSERT_TRUE(sim.waitDelivered(centertest::kWaitMs));
    }

    // Answers the frame the center sent last and runs the next frame;
    // returns what the center sent in it.
    std::string answer(int port, const std::string& body) {
        takeSent(port);
        deliver(port, frameOf(body));
        frame();
        return takeSent(port);
    }
};

}  // namespace

TEST_F(Wire, UnidentifiedBoardIsAskedAgainAfterSixtySilentUpdates) {
    com1.startLink();
    frame();
    EXPECT_EQ(takeSent(1), kVersionRequest);
    for (int i = 1; i < 60; ++i) {
        frame();
        ASSERT_EQ(takeSent(1), "") << "update " << i;
    }
    frame();
    EXPECT_EQ(takeSent(1), kVersionRequest);
    EXPECT_EQ(com1.getTimeoutCount(), 1u);
    EXPECT_FALSE(com1.hasNoLink());
    // Nothing went to the other board, whose link was never started.
    EXPECT_EQ(takeSent(2), "");
}

TEST_F(Wire, SixConsecutiveTimeOutsMeanNoLinkForABoardThatNeverAnswered) {
    com1.startLink();
    frames(1 + 5 * 60);
    EXPECT_EQ(com1.getTimeoutCount(), 5u);
    EXPECT_FALSE(com1.hasNoLink());
    frames(60);
    EXPECT_EQ(com1.getTimeoutCount(), 6u);
    EXPECT_TRUE(com1.hasNoLink());
    EXPECT_FALSE(com1.isLinkLost());
    EXPECT_FALSE(com1.isLinkUp());
}

TEST_F(Wire, SixConsecutiveTimeOutsMeanLinkLostForABoardThatAnsweredBefore) {
    identify(com1, 1, "QELA");
    answer(1, "SW:36360000,0,0,0,0,0\r\n");  // switch data seen; the link is up
    ASSERT_TRUE(com1.isLinkUp());
    ASSERT_TRUE(com1.hasSwitchData());

    frames(5 * 60);
    EXPECT_EQ(com1.getTimeoutCount(), 5u);
    EXPECT_TRUE(com1.isLinkUp());
    frames(60);
    EXPECT_TRUE(com1.isLinkLost());
    EXPECT_FALSE(com1.hasNoLink());
    EXPECT_FALSE(com1.isLinkUp());
    frames(60);  // a seventh time-out: the link was no longer up
    EXPECT_TRUE(com1.hasNoLink());

    // Clearing link lost puts the link up again once switch data was seen.
    com1.setLinkLost(false);
    EXPECT_FALSE(com1.isLinkLost());
    EXPECT_TRUE(com1.isLinkUp());

    // An answer resets the count.
    deliver(1, frameOf(""));
    frame();
    EXPECT_EQ(com1.getTimeoutCount(), 0u);
}

TEST_F(Wire, CommandIsRepeatedUntilEchoedThenPolledWithZeros) {
    identify(com1, 1, "QELA");
    EXPECT_EQ(takeSent(1), frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));

    com1.request(App::CMD_KR, 9, 5);
    EXPECT_EQ(answer(1, "KR:0,0,8,0,0,0\r\n"), frameOf("KR:9,5\r\nME:0,0\r\nKM:0,0\r\n"));
    // Neither the request nor (0, 0): dropped, the line goes out again.
    EXPECT_EQ(answer(1, "KR:0,0,8,0,0,0\r\n"), frameOf("KR:9,5\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(answer(1, "KR:9,4,9,1,0,0\r\n"), frameOf("KR:9,5\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_TRUE(com1.getCommand(App::CMD_KR)->mPending);
    // The echo: accepted and stored, then the record polls.
    EXPECT_EQ(answer(1, "KR:9,5,9,2,7,0\r\n"), frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_FALSE(com1.getCommand(App::CMD_KR)->mPending);
    s32 v1 = 0, v2 = 0, v5 = 0;
    EXPECT_EQ(com1.getReply(App::CMD_KR, &v1, &v2, &v5), 9);  // state code
    EXPECT_EQ(v1, 9);
    EXPECT_EQ(v2, 5);
    EXPECT_EQ(v5, 2);  // balls launched
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_KR), 7);  // error code
    // Polling: every answer is stored.
    answer(1, "KR:9,5,a,3,0,0\r\n");
    EXPECT_EQ(com1.getReply(App::CMD_KR), 10);
}

TEST_F(Wire, ErrorExchangeIsAcknowledgedByZeros) {
    identify(com1, 1, "QELA");
    com1.request(App::CMD_E1, 30000, 0);
    EXPECT_EQ(answer(1, ""), frameOf("KR:0,0\r\nME:0,0\r\nE1:7530,0\r\nKM:0,0\r\n"));
    // Neither an echo nor (0, 0): the notice goes out again.
    EXPECT_EQ(answer(1, "E1:1,2,3\r\n"), frameOf("KR:0,0\r\nME:0,0\r\nE1:7530,0\r\nKM:0,0\r\n"));
    // (0, 0) acknowledges whatever was asked; E1 then stays silent.
    EXPECT_EQ(answer(1, "E1:0,0,7d0\r\n"), frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 2000);
    EXPECT_FALSE(com1.getCommand(App::CMD_E1)->mPending);

    // The reset form (0, code) is echoed like any other command.
    com1.request(App::CMD_E1, 0, 2000);
    EXPECT_EQ(answer(1, ""), frameOf("KR:0,0\r\nME:0,0\r\nE1:0,7d0\r\nKM:0,0\r\n"));
    EXPECT_EQ(answer(1, "E1:0,7d0,0\r\n"), frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 0);
}

TEST_F(Wire, MalformedFrameIsAnsweredWithTheBadDataNotice) {
    identify(com1, 1, "QELA");
    takeSent(1);
    deliver(1, "KR:9,9,9,9,9,9\r\n" + kProtocolWireEtx);  // a frame end without the outline
    frame();
    EXPECT_EQ(takeSent(1), ":Data form is BAD.\r\n" + frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_TRUE(com1.isLinkUp());
    EXPECT_EQ(com1.getReply(App::CMD_KR), 0);  // not parsed
    // The notice goes out once.
    EXPECT_EQ(answer(1, ""), frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));
}

TEST_F(Wire, EachPortSendsOnlyItsOwnCommands) {
    identify(com1, 1, "QELA");
    identify(com2, 2, "QELB");
    com1.request(App::CMD_KS, 1, 12);
    com1.request(App::CMD_E1, 30000, 0);
    com1.request(App::CMD_KX, 1, 0x10f);  // not board 1's
    com2.request(App::CMD_KR, 9, 5);  // not board 2's
    com2.request(App::CMD_LX, 1, 5, 0x321);
    com2.request(App::CMD_E2, 30000, 0);
    com2.request(App::CMD_SX, 1, 1);  // a report, never sent
    deliver(1, frameOf(""));
    deliver(2, frameOf(""));
    sim.clearLogs();
    frame();
    EXPECT_EQ(sim.receivedLog(1), frameOf("KR:0,0\r\nKS:1,c\r\nME:0,0\r\nE1:7530,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(sim.receivedLog(2), frameOf("KX:0,0\r\nLX:1,5,321\r\nE2:7530,0\r\nBX:10\r\n"));
}

TEST_F(Wire, LuckyDeviceFallsSilentAfterItsAnswerUntilTheNextRequest) {
    identify(com2, 2, "QELB");
    EXPECT_EQ(takeSent(2), frameOf("KX:0,0\r\nBX:10\r\n"));
    EXPECT_EQ(answer(2, "KX:1,100,100\r\n"), frameOf("BX:10\r\n"));
    com2.request(App::CMD_KX, 3, 0x10f);
    EXPECT_EQ(answer(2, ""), frameOf("KX:3,10f\r\nBX:10\r\n"));
    EXPECT_EQ(answer(2, "KX:3,10f,100\r\n"), frameOf("BX:10\r\n"));
    s32 v5 = 0;
    EXPECT_EQ(com2.getReply(App::CMD_KX, nullptr, nullptr, &v5), 3);
    EXPECT_EQ(v5, 0x100);  // value reached
}

TEST_F(Wire, PocketEventIsAcknowledgedInTheNextFrame) {
    identify(com2, 2, "QELB");
    EXPECT_EQ(answer(2, "BX:C,1,2,e,0\r\n"), frameOf("KX:0,0\r\nBX:e\r\n"));
    EXPECT_EQ(com2.takePocketEvent(), 2);
    // The board resends it until acknowledged: dropped as a repeat.
    EXPECT_EQ(answer(2, "BX:C,1,2,e,0\r\n"), frameOf("KX:0,0\r\nBX:e\r\n"));
    EXPECT_EQ(com2.takePocketEvent(), App::kNoPocket);
    EXPECT_EQ(answer(2, "BX:@,0,0,10,0\r\n"), frameOf("KX:0,0\r\nBX:10\r\n"));
}

TEST_F(Wire, SwitchAndEdgeWordsAsTheBoardReportsThem) {
    identify(com1, 1, "QELA");
    identify(com2, 2, "QELB");
    // First report: levels inverted in the active-low bits, edges not taken.
    answer(1, "SW:36360081,ffffffff,ffffffff,3c,80000,7\r\n");
    EXPECT_EQ(com1.getSwitchWord(1), 0x00000081u);
    EXPECT_EQ(com1.getSwitchWord(2), 0u);
    EXPECT_EQ(com1.getSwitchWord(3), 0u);
    EXPECT_EQ(com1.getSwitchWord(4), 0x3cu);
    EXPECT_EQ(com1.getSwitchWord(5), 0x80000u);
    EXPECT_EQ(com1.getSwitchWord(6), 0u);
    EXPECT_EQ(com1.getSwitchWord(7), 7u);
    // Later reports: the edges of the active-low bits change places.
    answer(1, "SW:34360081,20081,40002,3c,80000,7\r\n");
    EXPECT_EQ(com1.getSwitchWord(1), 0x02000081u);
    EXPECT_EQ(com1.getSwitchWord(2), 0x00040081u);
    EXPECT_EQ(com1.getSwitchWord(3), 0x00020002u);
    // Edges show for one update only; levels stay.
    answer(1, "");
    EXPECT_EQ(com1.getSwitchWord(2), 0u);
    EXPECT_EQ(com1.getSwitchWord(3), 0u);
    EXPECT_EQ(com1.getSwitchWord(1), 0x02000081u);
    EXPECT_EQ(com1.getSwitchWord(0), 0u);
    EXPECT_EQ(com1.getSwitchWord(8), 0u);

    EXPECT_FALSE(com2.hasSwitchData());
    answer(2, "SX:80280000,12,5\r\n");
    EXPECT_TRUE(com2.hasSwitchData());
    EXPECT_EQ(com2.getSwitchWord(5), 0x80280000u);
    EXPECT_EQ(com2.getSwitchWord(6), 0x00120000u);
    EXPECT_EQ(com2.getSwitchWord(7), 5u);
}

TEST_F(Wire, MeterBatchesFollowTheBoardsCount) {
    identify(com1, 1, "QELA");
    com1.addMeterPulses(5);
    EXPECT_EQ(com1.getMeterBacklog(), 5u);
    // The board reports an idle meter: the waiting pulses become the batch.
    EXPECT_EQ(answer(1, "ME:2,0,0\r\n"), frameOf("KR:0,0\r\nME:2,5\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getMeterBacklog(), 0u);
    EXPECT_EQ(com1.getMeterCounted(), 0u);
    EXPECT_EQ(answer(1, "ME:2,5,5\r\n"), frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getMeterBacklog(), 5u);
    EXPECT_EQ(com1.getMeterCounted(), 0u);
    EXPECT_EQ(answer(1, "ME:2,5,2\r\n"), frameOf("KR:0,0\r\nME:0,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getMeterBacklog(), 2u);
    EXPECT_EQ(com1.getMeterCounted(), 3u) << "the pulses driven so far";
    // Driven: an empty batch closes it.
    EXPECT_EQ(answer(1, "ME:2,5,0\r\n"), frameOf("KR:0,0\r\nME:2,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getMeterBacklog(), 0u);
    EXPECT_EQ(com1.getMeterCounted(), 5u);
    // The empty batch's reports count nothing; a batch reported driven at
    // its first report counts whole.
    com1.addMeterPulses(2);
    EXPECT_EQ(answer(1, "ME:2,0,0\r\n"), frameOf("KR:0,0\r\nME:2,2\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getMeterCounted(), 5u) << "the batch in flight is not counted before the board reports it";
    EXPECT_EQ(answer(1, "ME:2,2,0\r\n"), frameOf("KR:0,0\r\nME:2,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getMeterCounted(), 7u);
    EXPECT_EQ(answer(1, "ME:2,0,0\r\n"), frameOf("KR:0,0\r\nME:2,0\r\nKM:0,0\r\n"));
    EXPECT_EQ(com1.getMeterCounted(), 7u);
    EXPECT_TRUE(com1.isMeterMode2());
    com1.setMeterMode(false);
    EXPECT_FALSE(com1.isMeterMode2());
    EXPECT_EQ(answer(1, ""), frameOf("KR:0,0\r\nME:1,0\r\nKM:0,0\r\n"));
}

TEST_F(Wire, PlainBoardObjectSendsOnlyTheFrameMarkers) {
    cQelCenterRs232cBase::close(1);
    App plain;
    ASSERT_TRUE(plain.openPort(1));
    plain.request(App::CMD_KR, 9, 5);
    plain.startLink();
    sim.clearLogs();
    const uint64_t before = sim.receivedCount(1);
    plain.send();
    ASSERT_TRUE(sim.waitReceived(1, before + kVersionRequest.size(), centertest::kWaitMs));
    deliver(1, versionFrame("QELA"));
    plain.update();
    ASSERT_TRUE(plain.isIdentified());
    sim.clearLogs();
    plain.send();
    ASSERT_TRUE(sim.waitReceived(1, before + kVersionRequest.size() + 9, centertest::kWaitMs));
    sim.step();
    EXPECT_EQ(sim.receivedLog(1), frameOf(""));
}
