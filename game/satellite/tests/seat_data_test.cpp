// The seat data: station block images, credit room and reveals, stakes and
// their limits, gauge and rights, restore, game reset, last-game messages,
// the payout-rate totals through the record node.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordPayoutControl.h"
#include "game/common/cQelSeatServices.h"
#include "game/common/cQelSharedMemoryPayoutControl.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "testing/LinkTestSupport.h"

using namespace qelLink;

namespace seat_data_test {

// The tests run one seat over plain byte arrays and check it from both sides: through its getters,
// and through the raw bytes it leaves behind. Many tests also write the arrays directly to set up
// a state, and the seat picks the change up on its next call. Whatever the seat reports outward
// goes to the installed services object, here a recorder that keeps messages and profile kinds and
// answers the bonus draw with a fixed number.
struct RecordingServices : cQelSeatServices {
    std::vector<std::vector<u8>> messages;
    std::vector<u32> profiles;
    // The 20 bytes are copied because the pointer is only known to be good during the call; 20 is
    // also the size of the buffers passed to packMessage.
    void addLastGameLog(u32, const u8* m) override { messages.emplace_back(m, m + 20); }
    void countPlayProfile(u32, ePlayProfile kind, u32) override { profiles.push_back(kind); }
    // The boss battle test relies on this 3 as its count of extra boards.
    s32 drawBonusCount(u32) override { return 3; }
};

// Gives each test a fresh station 0 seat; tests that need another station, or a second clean
// start, call makeSeat again.
class SeatTest : public ::testing::Test {
protected:
    void SetUp() override { makeSeat(0); }
    void TearDown() override {
        // The recorder is a member of the fixture, so it is uninstalled before it is destroyed.
        cQelSeatServices::install(nullptr);
        delete seat;
    }
    // Rebuilds all four arrays before constructing the seat, so settings changed by a test return
    // to their initial values too. It also installs the plain recorder, replacing any other
    // services object, and does not empty the messages already recorded.
    void makeSeat(u32 station) {
        delete seat;
        initSettingsBlock(settings);
        std::memset(common, 0, sizeof common);
        resetCommonBlock(common);
        std::memset(word, 0, sizeof word);
        initStationWord(word);
        std::memset(block, 0, sizeof block);
        // The reset below keeps byte 0, so the station number has to be written after the clearing
        // and before the reset.
        block[0] = static_cast<u8>(station);
        resetStationBlock(block);
        seat = new cQelDataSatellite(station, settings, common, word, block);
        cQelSeatServices::install(&services);
    }
    // Puts `amount` into the credit as an unrevealed minigame win.
    void unrevealedWin(u32 amount) { seat->settleBossBet(amount); }

    u8 settings[kSettingsBlockSize];
    u8 common[kCommonBlockSize];
    u8 word[kStationWordSize];
    u8 block[kStationBlockSize];
    // Starts as null so that the delete in the first makeSeat does nothing.
    cQelDataSatellite* seat = nullptr;
    RecordingServices services;
};

TEST_F(SeatTest, BlockAndWordImagesAfterOperations) {
    makeSeat(3);
    // The 0x5A in byte 5 is 90, the minigame payout value a new seat returns.
    const u8 initialWord[8] = {0, 0, 0, 0, 0x00, 0x5A, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(word, initialWord, 8));
    EXPECT_EQ(90, seat->getMinigamePayoutValue());

    seat->addMedals(0x1234);
    ASSERT_TRUE(seat->addUnitBet(1, 0x64));
    seat->setStationPhase(7);
    seat->setLinkFlag(0x41, true);
    // Board bits are packed eight to a byte from byte 100: bit 33 is byte 100 + 33 / 8 = 104, bit
    // 33 % 8 = 1, hence 0x02 in the image.
    seat->setDiceFlag(33, true);
    seat->setSeatShortValue(0x0102);
    ASSERT_TRUE(seat->addCoins(3));

    // The whole block is compared, so a byte that is not listed here must still be zero; a stray
    // write by one of the operations fails the test.
    u8 expected[kStationBlockSize] = {};
    expected[0] = 3;
    expected[2] = 7;
    expected[4] = 0x41;
    expected[6] = 0x02, expected[7] = 0x01;
    expected[12] = 0x34, expected[13] = 0x12;  // medals in
    expected[40] = 3;  // coins in
    expected[46] = 3;  // coins pending
    // 4660 - 100 = 4560, which is 0x11D0, stored low byte first.
    expected[48] = 0xD0, expected[49] = 0x11;  // credit 0x1234 - 0x64
    // An empty right is a 32-bit entry with 15 in bits 20-23; low byte first, that puts 0xF0 in
    // the third byte of the entries at 60 and 64.
    expected[62] = 0xF0, expected[66] = 0xF0;  // empty rights
    expected[74] = 0x64;  // unit bet 1
    expected[104] = 0x02;  // board bit 33
    EXPECT_EQ(0, std::memcmp(block, expected, kStationBlockSize));
}

TEST_F(SeatTest, StationResetKeepsTheStationByte) {
    makeSeat(5);
    seat->addMedals(10);
    // The reset works on the array behind the seat's back, and the getters below must show it
    // without a new seat.
    resetStationBlock(block);
    EXPECT_EQ(5, block[0]);
    EXPECT_EQ(0u, seat->getCredit());
    EXPECT_EQ(kEmptyRight, seat->getBlockRight(0));
}

TEST_F(SeatTest, CreditRoomExcludesUnrevealedWins) {
    seat->addMedals(200);
    unrevealedWin(300);
    EXPECT_EQ(500u, seat->getCredit());
    EXPECT_EQ(200u, seat->getCreditRoom());
    // The credit of 500 would cover 250, but the room is 200, and a unit bet is refused whole.
    EXPECT_FALSE(seat->addUnitBet(0, 250));
    // A boss bet is cut to the room instead of refused: 200 of the 250 is taken, which leaves only
    // the unrevealed 300 in the credit.
    EXPECT_EQ(200u, seat->placeBossBet(250));
    EXPECT_EQ(300u, seat->getCredit());
    // With no room left, neither way of paying out may touch the win that has not been shown yet.
    EXPECT_FALSE(seat->startPayout());
    EXPECT_FALSE(seat->clearCreditToPaid());
}

TEST_F(SeatTest, LuckyBetCappedPerTarget) {
    seat->addMedals(5000);
    EXPECT_EQ(900, seat->placeLuckyBet(2, 900));
    // The target holds at most 1000, so after 900 only 100 of the 300 is accepted; the return
    // value is the amount actually staked.
    EXPECT_EQ(100, seat->placeLuckyBet(2, 300));
    EXPECT_EQ(1000, seat->getLuckyBet(2));
    EXPECT_EQ(0, seat->placeLuckyBet(2, 5));
}

TEST_F(SeatTest, BetStepSequence) {
    struct Case {
        u16 maxBet;
        // The step that follows 100: 500 when the maximum allows it, the maximum itself at 300,
        // and back to 10 at 250.
        u16 fromHundred;
    } cases[] = {{1000, 500}, {500, 500}, {300, 300}, {250, 10}};
    for (const Case& c : cases) {
        // The maximum is changed under a living seat, so the step must be put back to 10 before
        // each case.
        wr16(settings, set::kMaxBet, c.maxBet);
        seat->resetBetStep();
        EXPECT_EQ(10, seat->getBetStep());
        for (u16 step : {20, 50, 100}) {
            seat->advanceBetStep();
            EXPECT_EQ(step, seat->getBetStep());
        }
        seat->advanceBetStep();
        EXPECT_EQ(c.fromHundred, seat->getBetStep()) << "maximum bet " << c.maxBet;
    }
}

TEST_F(SeatTest, GaugeValueByRankAndStationLimit) {
    // The call counts, not the amount: 200000 raises the gauge by one rank, and so does each 0
    // after it.
    seat->addGaugeLevel(200000);  // first call: rank 1
    seat->addGaugeLevel(0);
    seat->addGaugeLevel(0);
    EXPECT_EQ(3, seat->getJpGaugeRank());
    wr32(settings, set::kGaugeLimit, 100000);
    EXPECT_EQ(100000u, seat->getJpGaugeValue());
    seat->addGaugeLevel(0);
    EXPECT_EQ(4, seat->getJpGaugeRank());
    // With the limit raised to 900000, rank 4 gives 500000, so the limit is a ceiling and not the
    // value itself. It is applied when the value is read, with no new gauge call.
    wr32(settings, set::kGaugeLimit, 900000);
    EXPECT_EQ(500000u, seat->getJpGaugeValue());
    // Rank 4 is the top; a further call leaves it there.
    seat->addGaugeLevel(0);
    EXPECT_EQ(4, seat->getJpGaugeRank());
}

TEST_F(SeatTest, ExchangeCoinsInBulk) {
    settings[set::kBulkOn] = 1;
    ASSERT_TRUE(seat->addCoins(12));
    // A coin is worth 20 credits: 12 * 20 = 240 here, and 3 * 20 = 60 with the setting off.
    EXPECT_EQ(240u, seat->exchangeCoins(12));
    EXPECT_EQ(240u, seat->getCredit());
    EXPECT_EQ(0, seat->getCoinsPending());
    settings[set::kBulkOn] = 0;
    EXPECT_EQ(60u, seat->getExchangeValue(3));
}

TEST_F(SeatTest, CountUpWaitsThenSteps) {
    seat->addBoardWin(120);
    EXPECT_EQ(3u, seat->getCountUpStep());  // (120 + 60) / 60
    // The first 20 ticks are the wait and leave the amount alone; the tick after them takes off
    // the first step of 3.
    for (int i = 0; i < 20; ++i) seat->tickWinCountDown();
    EXPECT_EQ(120u, seat->getRevealAmount(cQelDataSatellite::REVEAL_COUNTUP));
    seat->tickWinCountDown();
    EXPECT_EQ(117u, seat->getRevealAmount(cQelDataSatellite::REVEAL_COUNTUP));
    // The remaining 117 need 39 ticks at 3 each, so the rest of the 60 check that the amount stays
    // at 0 and does not wrap.
    for (int i = 0; i < 60; ++i) seat->tickWinCountDown();
    EXPECT_EQ(0u, seat->getRevealAmount(cQelDataSatellite::REVEAL_COUNTUP));
    // Once the count-up is over, the whole win can be staked.
    EXPECT_EQ(120u, seat->getCreditRoom());
}

// Stakes whose fields are narrower than what may be bet are refused whole,
// and no stake is taken beyond the credit room.
TEST_F(SeatTest, StakesNeverPassTheirFields) {
    seat->addMedals(100000);
    EXPECT_TRUE(seat->joinJpWait(200));
    // 200 + 56 = 256, one more than a byte holds; the stake stays at 200.
    EXPECT_FALSE(seat->joinJpWait(56));
    EXPECT_EQ(200, seat->getJpWaitStake());
    // A final bet the byte cannot hold is refused, not staked as its low
    // byte (300 would stake 44, 261 would stake 5).
    EXPECT_FALSE(seat->placeFinalBet(300));
    EXPECT_FALSE(seat->placeFinalBet(261));
    EXPECT_EQ(0, seat->getFinalBet());
    // Credit and stakes together must stay at 100000, so a refused bet has cost nothing and an
    // accepted one has only moved.
    EXPECT_EQ(100000u, seat->getCredit() + seat->getTotalStock());
    EXPECT_TRUE(seat->placeFinalBet(250));
    // The limit applies to the sum of the bets: 250 + 6 = 256 does not fit, though 6 alone would.
    EXPECT_FALSE(seat->placeFinalBet(6));
    EXPECT_EQ(250, seat->getFinalBet());
    EXPECT_TRUE(seat->placeUnitExtraBet(0, 65000));
    // This field has 16 bits, and 65000 + 536 = 65536 is the first sum that passes it.
    EXPECT_FALSE(seat->placeUnitExtraBet(0, 536));
    EXPECT_EQ(65000, seat->getUnitExtraBet(0));
    EXPECT_EQ(100000u, seat->getCredit() + seat->getTotalStock());

    makeSeat(0);
    seat->addMedals(10);
    EXPECT_FALSE(seat->joinJpWait(11));
    EXPECT_EQ(10u, seat->getCredit());
}

TEST_F(SeatTest, CoinsPendingAndPremiereStakeLimits) {
    EXPECT_TRUE(seat->addCoins(250));
    // The pending count is a byte too: 250 + 6 = 256 is refused and none of the 6 coins is
    // counted.
    EXPECT_FALSE(seat->addCoins(6));
    EXPECT_EQ(250, seat->getCoinsPending());
    EXPECT_EQ(200u, seat->exchangeCoins(10));
    EXPECT_EQ(240, seat->getCoinsPending());
    // More than pending: only the pending coins are exchanged.
    makeSeat(0);
    ASSERT_TRUE(seat->addCoins(2));
    EXPECT_EQ(40u, seat->exchangeCoins(12));
    EXPECT_EQ(0, seat->getCoinsPending());
    // A premiere stake that would pass 16 bits is refused.
    wr16(block, blk::kPremiereStake, 65000);
    ASSERT_TRUE(seat->addCoins(100));
    // 100 coins are worth 2000, and 65000 + 2000 passes 65535. The coins stay pending, so the
    // player keeps them; 20 coins are worth 400 and fit.
    EXPECT_EQ(0u, seat->exchangeCoinsForPremiere(100));
    EXPECT_EQ(100, seat->getCoinsPending());
    EXPECT_EQ(400u, seat->exchangeCoinsForPremiere(20));
    EXPECT_EQ(65400, seat->getPremiereStake());
}

TEST_F(SeatTest, StartPayoutAddsToPending) {
    seat->addMedals(300);
    ASSERT_TRUE(seat->startPayout());
    seat->payOut(100);
    // 300 - 100 leaves 200 pending, and these 50 join it at the next start for 250.
    seat->addMedals(50);
    ASSERT_TRUE(seat->startPayout());
    EXPECT_EQ(250u, seat->getPayoutPending());
    // Asking for more than is pending pays out just the 250, so the medals-out total is 100 + 250
    // = 350.
    seat->payOut(1000);
    EXPECT_EQ(0u, seat->getPayoutPending());
    EXPECT_EQ(350u, rd32(block, blk::kMedalsOut));
}

// The medal selector's thread counts medals into the credit while the
// game's thread changes it too: with every change under the seat's lock no
// medal is lost or counted twice, whatever the interleaving.
TEST_F(SeatTest, CreditChangesFromTwoThreadsStayExact) {
    // Being constexpr, this can be read inside the lambdas below without a capture; they must stay
    // captureless to convert to plain function pointers.
    constexpr u32 kMedals = 20000;
    struct Case {
        const char* name;
        // One change of the game's thread.
        void (*game)(cQelDataSatellite&);
        // What the medals and the game's changes leave in the credit, given
        // the seat's other totals.
        u32 (*expectedCredit)(cQelDataSatellite&, const u8* block);
    };
    const Case cases[] = {
        {"a win's credit", [](cQelDataSatellite& s) { s.addCredit(1); },
         [](cQelDataSatellite&, const u8*) { return 2 * kMedals; }},
        {"the payout to the hopper",
         [](cQelDataSatellite& s) {
             // Medals may arrive between these calls, and the start may find no credit at all. How
             // much ends up paid out therefore varies from run to run, and the expected credit is
             // worked out from the pending and paid totals.
             s.startPayout();
             s.payOut(s.getPayoutPending());
         },
         [](cQelDataSatellite& s, const u8* b) { return kMedals - s.getPayoutPending() - rd32(b, blk::kMedalsOut); }},
        {"a stake and its return",
         [](cQelDataSatellite& s) {
             // The bet is refused while the credit is still empty; the return then has nothing to
             // give back, and the sum still holds.
             s.placeFinalBet(1);
             s.returnStockToCredit();
         },
         [](cQelDataSatellite& s, const u8*) { return kMedals - s.getTotalStock(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSeat(0);
        // Both threads spin on this flag until both exist, so that their loops overlap instead of
        // running one after the other.
        std::atomic<bool> go{false};
        std::thread medals([&] {
            while (!go.load()) {}
            for (u32 i = 0; i < kMedals; ++i) seat->addMedals(1);
        });
        std::thread game([&] {
            while (!go.load()) {}
            for (u32 i = 0; i < kMedals; ++i) c.game(*seat);
        });
        go = true;
        medals.join();
        game.join();
        // The block is read without a lock here, which is allowed only because both threads have
        // been joined.
        EXPECT_EQ(kMedals, rd32(block, blk::kMedalsIn));
        EXPECT_EQ(c.expectedCredit(*seat, block), seat->getCredit());
    }
}

TEST_F(SeatTest, RegisteringWithBothLocalRightsSetIsFatal) {
    seat->registerRight(2, 3000, 0);
    // A right is held twice, in a block entry and in a reserved entry of the seat, and there are
    // two of each; now all four are in use.
    seat->registerRight(3, 4000, 0);
    EXPECT_EQ(0x00200000u | 3000u, seat->getBlockRight(0));
    // Both block entries taken: nothing happens.
    seat->registerRight(1, 1500, 0);
    EXPECT_EQ(3, seat->getReservedKind(1));
    // Frees the second block entry alone. The next right finds room in the block but none among
    // the reserved entries, and that mismatch ends the program.
    wr32(block, blk::kRights + 4, kEmptyRight);
    // The statement runs in a child process, so the exit does not stop the test program.
    EXPECT_EXIT(seat->registerRight(1, 1500, 0), ::testing::ExitedWithCode(1),
                "JP抽選権利の確定でデータずれが発生しました");
}

// An entry is empty by its rank field (15) and its value (0); its source
// field does not make it taken.
TEST_F(SeatTest, EmptyRightEntriesAreReadFromRankAndValue) {
    struct Case {
        u32 entry;
        bool empty;
    };
    // The entry has the source from bit 24, the rank in bits 20-23 and the value below. 0x00F00001
    // is taken because of its value 1, and 0x00100000 because of its rank 1.
    const Case cases[] = {
        {0x00F00000u, true}, {0x02F00000u, true}, {0x08F00000u, true}, {0x00F00001u, false}, {0x00100000u, false}};
    for (const Case& c : cases) {
        makeSeat(0);
        wr32(block, blk::kRights, c.entry);
        seat->registerRight(2, 3000, 0);
        const u32 registered = 0x00200000u | 3000u;
        // The new right goes to the first empty entry: entry 0 if the case counts as empty,
        // otherwise entry 1, with entry 0 left as it was.
        EXPECT_EQ(c.empty ? registered : c.entry, seat->getBlockRight(0)) << std::hex << c.entry;
        EXPECT_EQ(c.empty ? kEmptyRight : registered, seat->getBlockRight(1)) << std::hex << c.entry;
    }
}

TEST_F(SeatTest, RestoreFromInitialSettings) {
    makeSeat(1);
    u8 msg[kInitialSettingsSize] = {};
    // The message carries one record per seat, and station 1 reads the second.
    u8* r = msg + kSeatRecordOffset + kSeatRecordSize;  // the odd seat
    wr32(r, 0, 1234);
    r[4] = 3;
    r[5] = 4;
    r[6] = 0x12, r[7] = 1;  // bonus counter 0x12
    r[8] = 7;
    r[9] = 9;
    wr16(r, 12, 40);
    wr32(r, 52, 1000);  // gauge value 4350: rank 4
    wr16(r, 56, 11);
    wr16(r, 62, 22);
    wr32(r, 80, 0x02105000u);  // source 2: skipped
    wr32(r, 84, 0x00300000u);  // value 0: skipped
    // Lucky bets are 16-bit values from offset 88, so offset 6 is target 3.
    wr16(r, 88 + 6, 33);
    // A message one byte short is refused before anything is stored, so the credit is still 0.
    EXPECT_FALSE(seat->decodeSeatMessage(msg, kInitialSettingsSize - 1));
    EXPECT_EQ(0u, seat->getCredit());
    ASSERT_TRUE(seat->decodeSeatMessage(msg, kInitialSettingsSize));
    EXPECT_EQ(1234u, seat->getCredit());
    EXPECT_EQ(1, seat->getSeatFlag());
    EXPECT_EQ(0x14, block[blk::kFlags]);  // bits 2 and 4
    EXPECT_EQ(4, seat->getCoinsPending());
    EXPECT_EQ(0x12, block[blk::kBonusCounter]);
    EXPECT_EQ(7, seat->getDiceShown());
    EXPECT_EQ(40, seat->getBossBet());
    EXPECT_EQ(11, seat->getUnitBet(0));
    EXPECT_EQ(22, seat->getUnitExtraBet(0));
    EXPECT_EQ(33, seat->getLuckyBet(3));
    EXPECT_EQ(4, seat->getJpGaugeRank());
    EXPECT_EQ(1, seat->getCombinedFlag());
    EXPECT_EQ(kEmptyRight, seat->getBlockRight(0));
    EXPECT_FALSE(seat->hasReservedEntry());

    wr32(r, 80, 0x08105000u);  // source 8: skipped
    // Rank 2 with value 0x1234. As the record's first right is skipped, this second one lands in
    // entry 0 of the block and in the first reserved entry.
    wr32(r, 84, 0x00201234u);
    ASSERT_TRUE(seat->decodeSeatMessage(msg, kInitialSettingsSize));
    EXPECT_EQ(0x00201234u, seat->getBlockRight(0));
    EXPECT_EQ(2, seat->getReservedKind(0));
    EXPECT_EQ(0x1234u, seat->getReservedValue(0));
}

TEST_F(SeatTest, ResetGamesReturnsStakesAndRebuildsRights) {
    seat->addMedals(5000);
    ASSERT_TRUE(seat->addUnitBet(0, 100));
    ASSERT_TRUE(seat->placeUnitExtraBet(2, 30));
    seat->placeBossBet(50);
    seat->placeLuckyBet(1, 70);
    ASSERT_TRUE(seat->placeFinalBet(9));
    ASSERT_TRUE(seat->joinJpWait(5));
    wr16(block, blk::kPremiereStake, 20);
    // The premiere stake was written straight into the block, so its 20 is taken from the credit
    // by hand. All stakes now come to 100 + 30 + 50 + 70 + 9 + 5 + 20 = 284, and the reset must
    // bring the credit back to 5000.
    wr32(block, blk::kCredit, seat->getCredit() - 20);
    wr32(block, blk::kRights, 0x02101111u);  // released A: dropped
    wr32(block, blk::kRights + 4, 0x00302222u);  // kept, moves to entry 0
    seat->resetGames();
    EXPECT_EQ(5000u, seat->getCredit());
    EXPECT_EQ(0u, seat->getTotalStock());
    EXPECT_EQ(0x00302222u, seat->getBlockRight(0));
    EXPECT_EQ(kEmptyRight, seat->getBlockRight(1));
    // The reserved entries are rebuilt from the surviving block entries; -1 marks an empty one.
    EXPECT_EQ(3, seat->getReservedKind(0));
    EXPECT_EQ(-1, seat->getReservedKind(1));
    EXPECT_TRUE(seat->getDiceFlag(111));
    EXPECT_EQ(-1, seat->lastGame().jpRank);
}

TEST_F(SeatTest, EntryHandshake) {
    seat->addMedals(100);
    seat->stepRequestHandshake();
    // Answer bits without a request of our own must not move the state.
    word[word::kFlags] = 3;
    seat->stepRequestHandshake();
    EXPECT_EQ(cQelDataSatellite::EntryState::Idle, seat->getEntryState());
    // The jump is refused when it costs more than the credit of 100.
    EXPECT_FALSE(seat->requestPremiumJump(101));
    ASSERT_TRUE(seat->requestPremiumJump(100));
    // The handshake moves one state per step, each time on a new value in the word: 1 leads to
    // waiting for confirmation, 2 to waiting for release, and 0 back to idle.
    word[word::kFlags] = 1;
    seat->stepRequestHandshake();
    EXPECT_EQ(cQelDataSatellite::EntryState::WaitConfirmed, seat->getEntryState());
    word[word::kFlags] = 2;
    seat->stepRequestHandshake();
    EXPECT_EQ(cQelDataSatellite::EntryState::WaitReleased, seat->getEntryState());
    EXPECT_EQ(2, block[blk::kFlags]);
    word[word::kFlags] = 0;
    seat->stepRequestHandshake();
    EXPECT_EQ(cQelDataSatellite::EntryState::Idle, seat->getEntryState());
    EXPECT_EQ(0, block[blk::kFlags]);
}

TEST_F(SeatTest, BossBattleStartsABoardBonus) {
    seat->setBoardPosition(12);
    // The win is credited and the bonus begins: the piece returns to position 0 and the number of
    // extra boards comes from the services' draw.
    seat->settleBossBattle(false, 80);
    EXPECT_EQ(80u, seat->getCredit());
    EXPECT_TRUE(seat->getSeatStateFlag());
    EXPECT_EQ(3u, seat->getExtraBoardCount());
    EXPECT_EQ(0, seat->getBoardPosition());
    seat->useExtraBoard();
    EXPECT_EQ(2u, seat->getExtraBoardCount());
    seat->setDiceFlag(112, true);
    seat->setDiceFlag(101, true);
    seat->settleBossBattle(true, 0);
    EXPECT_FALSE(seat->getDiceFlag(112));
    EXPECT_FALSE(seat->getDiceFlag(101));
}

// ---- Last-game messages ----

TEST_F(SeatTest, LastGameFieldsAreMaskedToTheirWidths) {
    // Loaded kinds take four bits each from byte 2 of the message: kind 0 is the low half of byte
    // 2, kind 2 the low half of byte 3.
    seat->setLoadedKind(0, 5);
    seat->setLoadedKind(2, 9);
    seat->addMedals(1000);
    ASSERT_TRUE(seat->addUnitBet(0, 100));
    // Both values are too wide for their fields: 200000 keeps its low 17 bits, 68928, and 9 keeps
    // its low three, 1.
    seat->settleMinigame(0, 200000, 9, 0);
    u8 m[20];
    // Byte 0 holds the type in its low half and the second argument in its high half, so type 1
    // with 3 gives 0x31.
    seat->packMessage(1, 3, m);
    const u8 expected[20] = {0x31, 0, 0x05, 0x09, 0x64, 0x00, 0x31, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // unit 0: bet 100 | (200000 & 0x1FFFF) << 10 | (9 & 7) << 27
    EXPECT_EQ(100u | 68928u << 10 | 1u << 27, rd32(m, 4));
    EXPECT_EQ(0, std::memcmp(m, expected, 4));
    ASSERT_EQ(1u, services.messages.size());
    EXPECT_EQ(0, std::memcmp(services.messages[0].data(), m, 20));

    seat->packMessage(4, 0, m);  // no right: rank -1 packs as 7
    EXPECT_EQ(7u, rd32(m, 4));
    // Packing clears the last game, so the bet of 100 is gone. Bytes 2 and 3 are left out of the
    // check because they carry the loaded kinds.
    seat->packMessage(2, 0, m);  // nothing played since: zeros
    for (u32 i = 1; i < 20; ++i) {
        if (i != 2 && i != 3) {
            EXPECT_EQ(0, m[i]) << i;
        }
    }
}

TEST_F(SeatTest, LastGameTypesOutsideTheRangeStoreZeros) {
    for (u32 type : {0u, 11u}) {
        seat->addMedals(100);
        ASSERT_TRUE(seat->joinJpWait(10));
        seat->settleJpWait(0);
        u8 m[20];
        // Filled with a non-zero pattern so that the zeros below prove that all 20 bytes were
        // written.
        std::memset(m, 0xAA, sizeof m);
        seat->packMessage(type, 1, m);
        for (u8 b : m) EXPECT_EQ(0, b);
        // A type outside 1 to 10 still clears the last game, here the wait that was just settled.
        EXPECT_EQ(0, seat->lastGame().jpWaitJoined);
        EXPECT_EQ(-1, seat->lastGame().jpRank);
    }
}

TEST_F(SeatTest, LastGameSpecialTypes) {
    seat->addMedals(2000);
    common[com::kByteD] = 0x0B;
    wr16(common, com::kFlags, 0x6000);
    // Jackpot challenge with a right in play.
    seat->registerRight(2, 2500, 0);
    // Brings the reserved right into play; its rank 2 and value 2500 are what the message reports.
    seat->acceptReservedEntry();
    seat->settleJpChallenge(1, 700);
    u8 m[20];
    seat->packMessage(4, 0, m);
    // Rank 2 in the low three bits, the result 1 from bit 3, and the win of 700 from bit 4.
    EXPECT_EQ(2u | 8u | 700u << 4, rd32(m, 4));
    EXPECT_EQ(2500u | 0xBu << 20, rd32(m, 8));
    // Emergency.
    ASSERT_TRUE(seat->placeFinalBet(200));
    seat->settleEmergency(77);
    seat->packMessage(7, 2, m);
    EXPECT_EQ(0x27, m[0]);
    EXPECT_EQ(77, m[1]);
    EXPECT_EQ(0xC000, rd16(m, 2));
    // The final bet has seven bits at the top of the word, so 200 is stored as 72.
    EXPECT_EQ((200u & 0x7F) << 25, rd32(m, 16));
    // Premium.
    seat->settlePremium(1500, 3);
    seat->packMessage(5, 0, m);
    // The win has ten bits, so 1500 is stored as 476, with the 3 above it.
    EXPECT_EQ((1500u & 0x3FF) | 3u << 10, rd16(m, 2));
    // Lucky.
    seat->placeLuckyBet(0, 300);
    seat->settleLucky(5000);
    seat->packMessage(10, 0, m);
    EXPECT_EQ(300u | 5000u << 12, rd32(m, 4));
}

// The station phase, the jackpot phase and the center values the stations read.
TEST_F(SeatTest, StationPhaseJackpotPhaseAndCenterValues) {
    struct Case {
        u32 phase;
        u8 subAfter;
    };
    // Phases 3, 4 and 5 clear the sub code and the others keep it, so the 9 is written again
    // before each case.
    for (const Case c : {Case{1, 9}, Case{3, 0}, Case{4, 0}, Case{5, 0}, Case{6, 9}, Case{32, 9}}) {
        seat->setStationSubValue(9);
        seat->setStationPhase(c.phase);
        EXPECT_EQ(block[blk::kPhase], c.phase);
        EXPECT_EQ(block[blk::kSubCode], c.subAfter) << "phase " << c.phase;
    }
    // The jackpot phase clears the entry flags, which the phase alone keeps.
    block[blk::kFlags] = 0x1F;
    seat->setStationPhase(32);
    EXPECT_EQ(block[blk::kFlags], 0x1F);
    seat->setPhaseJackpot();
    // 0x1F becomes 0x1C: only the two lowest bits are cleared.
    EXPECT_EQ(block[blk::kFlags], 0x1C);
    EXPECT_FALSE(seat->isRequestPending());

    // Lucky kind: bits 11-12 of the word at byte 26; boss hit points: byte 28.
    struct Kind {
        u16 word;
        u32 kind;
    };
    // 0xE7FF sets every bit except 11 and 12, so a kind of 0 shows that the neighbouring bits are
    // masked off.
    for (const Kind k : {Kind{0x0000, 0}, Kind{0x0800, 1}, Kind{0x1000, 2}, Kind{0x1800, 3}, Kind{0xE7FF, 0}}) {
        wr16(common, com::kFlags, k.word);
        EXPECT_EQ(seat->getLuckyKind(), k.kind) << std::hex << k.word;
    }
    common[28] = 17;
    EXPECT_EQ(seat->getBossHitPoints(), 17);
}

// The dice stock's at-most test and the shown and in-flight dice of a flight.
TEST_F(SeatTest, DiceStockAtMostAndDiceInFlight) {
    // The answer is a mask, all ones for yes and 0 for no, so compare it with zero and not with 1.
    EXPECT_EQ(seat->isDiceStockAtMost(0), 0xFFFFFFFFu);
    seat->addDie();
    seat->addDie();
    EXPECT_EQ(seat->getDiceStock(), 2);
    struct Case {
        u32 value, expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0xFFFFFFFFu}, Case{99, 0xFFFFFFFFu}})
        EXPECT_EQ(seat->isDiceStockAtMost(c.value), c.expected) << c.value;
    EXPECT_EQ(seat->getDiceToShow(), 2u);
    EXPECT_EQ(seat->getDiceInFlight(), 2u);
    // Releasing lowers only the count in flight; the two dice still wait to be shown.
    seat->releaseDice(2);
    EXPECT_EQ(seat->getDiceInFlight(), 0u);
    seat->takeShownDice(3);  // more than wait: nothing taken
    EXPECT_EQ(seat->getDiceToShow(), 2u);
    seat->takeShownDice(2);
    EXPECT_EQ(seat->getDiceToShow(), 0u);
    // A die from an effect stops at a stock of 30.
    for (u32 i = 0; i < 40; ++i) seat->addDie();
    // 2 + 40 would be 42; the dice beyond 30 are dropped.
    EXPECT_EQ(seat->getDiceStock(), 30);
}

// The pending payout as the screens show it, capped at six digits.
TEST_F(SeatTest, PendingPayoutIsCappedForTheScreens) {
    struct Case {
        u32 pending, shown;
    };
    for (const Case c : {Case{0, 0}, Case{250, 250}, Case{999999, 999999}, Case{1000000, 999999}}) {
        wr32(block, blk::kPayoutPending, c.pending);
        EXPECT_EQ(seat->getPendingPayout(), c.shown);
        // Only the value for the screens is capped; the amount really owed stays 1000000.
        EXPECT_EQ(seat->getPayoutPending(), c.pending);
    }
}

// Pocket counts and the fortress pool.
TEST_F(SeatTest, PocketCountsAndFortressPool) {
    // There are eight pockets, 0 to 7; 8 and 100 must be ignored rather than written past the
    // counters.
    for (u32 p : {0u, 3u, 3u, 7u, 8u, 100u}) seat->countPocket(p);
    EXPECT_EQ(seat->getPocketCount(0), 1u);
    EXPECT_EQ(seat->getPocketCount(3), 2u);
    EXPECT_EQ(seat->getPocketCount(7), 1u);
    EXPECT_EQ(seat->getPocketCount(8), 0u);
    seat->addMedals(1000);
    ASSERT_TRUE(seat->addUnitBet(1, 120));
    EXPECT_EQ(seat->getFortressPool(), 0u) << "not prepared: the stored value";
    seat->prepareFortress();
    // Once prepared, the pool follows the unit bets as they are placed: 120, then 120 + 30 = 150.
    EXPECT_EQ(seat->getFortressPool(), 120u);
    ASSERT_TRUE(seat->addUnitBet(2, 30));
    EXPECT_EQ(seat->getFortressPool(), 150u);
    seat->resetGames();
    EXPECT_EQ(seat->getPocketCount(3), 0u);
}

// The seat's payout-rate forwarders reach its own station's records of the
// node's payout control group: the minigame kinds 6-11 as minigames 0-5,
// other kinds dropped; the totals read back from the control record.
TEST_F(SeatTest, PayoutRateTotalsGoThroughTheNode) {
    struct NodeServices : RecordingServices {
        cQelSharedMemoryPayoutControl* group = nullptr;
        cQelSharedMemoryPayoutControl* getPayoutControl() override { return group; }
    } node;
    linktest::HostedMemory host;
    cQelNetworkSharedMemory records;
    records.createGroups(host.memory);
    node.group = records.getPayoutControl();
    ASSERT_NE(nullptr, node.group);
    makeSeat(1);
    // Must come after makeSeat, which installs the plain recorder.
    cQelSeatServices::install(&node);

    // Differences add up and may be negative: 100 - 30 = 70 bet and 80 + 5 = 85 won.
    seat->addPayoutDifference(100, 80);
    seat->addPayoutDifference(-30, 5);
    // Kind 8 is minigame 8 - 6 = 2, whose bet and win are at 2 + 2 * 2 = 6 and 7.
    seat->addPayoutMinigameDifference(8, 40, 10);  // the third minigame
    seat->addPayoutMinigameDifference(5, 1, 1);  // not a minigame
    seat->addPayoutMinigameDifference(12, 1, 1);
    const cQelRecordPayoutDifferent* d = node.group->getDifference(1);
    EXPECT_EQ((std::vector<s32>{70, 85, 0, 0, 0, 0, 40, 10, 0, 0, 0, 0, 0, 0}),
              std::vector<s32>(d->mValue, d->mValue + 14));
    EXPECT_EQ(0, node.group->getDifference(0)->mValue[0]);

    cQelRecordPayoutControl* c = node.group->getControl(1);
    c->mValue[0] = 10000;
    c->mValue[1] = 9000;
    c->mValue[2 + 2 * 5] = 66;
    c->mValue[3 + 2 * 5] = 55;
    EXPECT_EQ(10000u, seat->getPayoutTotalBet());
    EXPECT_EQ(9000u, seat->getPayoutTotalWin());
    EXPECT_EQ(66u, seat->getPayoutMinigameBet(5));
    EXPECT_EQ(55u, seat->getPayoutMinigameWin(5));
    // Minigame 6 is one past the last and reads as 0.
    EXPECT_EQ(0u, seat->getPayoutMinigameBet(6));

    // The node object is a local of this test, so it is uninstalled here; the one in TearDown
    // would come after it is gone.
    cQelSeatServices::install(nullptr);
    records.shutdown();
}

}  // namespace seat_data_test
