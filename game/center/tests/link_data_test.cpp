// The center's link data: counters taken from station blocks, commands and
// the history, payout-rate periods, the event ring, the day change, the
// counts by ball count and the initial settings it packs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "game/center/records/cQelCenterRecord.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/QelLinkCodec.h"
#include "testing/LinkTestSupport.h"

using namespace qelLink;

namespace {

class LinkDataTest : public ::testing::Test {
protected:
    LinkDataTest() : center(cQelDataCenter::kCenterDataSize, 0), common(44, 0), blocks(6 * 152, 0), words(6 * 8, 0) {
        for (u32 s = 0; s < 6; ++s) {
            block(s)[0] = static_cast<u8>(s);
            words[8 * s] = static_cast<u8>(s);
        }
        data = std::make_unique<cQelDataCenter>(center.data(), common.data(), blocks.data(), words.data());
    }
    u8* block(u32 s) { return blocks.data() + 152 * s; }
    // The center data block, through the record's fields.
    cQelCenterRecord& r() { return *reinterpret_cast<cQelCenterRecord*>(center.data()); }

    std::vector<u8> center, common, blocks, words;
    std::unique_ptr<cQelDataCenter> data;
};

}  // namespace

TEST_F(LinkDataTest, CountersAddTheirProgressAndARestartCountsAnew) {
    // Station 2's medals in (block 0x0C): its income total, its payout
    // period's and today's.
    const u32 s = 2;
    struct Step {
        u32 value;
        u32 total;
    };
    // 100, then 40 after the satellite started again alone (40 is new), then 150.
    const Step steps[] = {{100, 100}, {100, 100}, {40, 140}, {150, 250}};
    for (const Step& st : steps) {
        wr32(block(s), 0x0C, st.value);
        data->onStationBlock(s);
        EXPECT_EQ(r().mIncomeTotalA[0][s], st.total) << st.value;
        EXPECT_EQ(r().mIncomeMixed[1][s], st.total);
        EXPECT_EQ(r().mTenDayIncome[0][s][0], st.total);
    }
    // Money inserted (u16) also feeds the center mechanics' count.
    wr16(block(s), 0x28, 3);
    data->onStationBlock(s);
    EXPECT_EQ(r().mIncomeTotalB[0][s], 3);
    EXPECT_EQ(r().mPayoutByte, 3);
    // Mirrored: credit and byte 0x2F.
    wr32(block(s), 0x30, 77);
    block(s)[0x2F] = 9;
    data->onStationBlock(s);
    EXPECT_EQ(r().mAttendantA[s], 77u);
    EXPECT_EQ(r().mWorkArea.mStationCenterTest[s], 9);
    // A block naming no station changes nothing.
    block(s)[0] = 6;
    wr32(block(s), 0x0C, 999);
    data->onStationBlock(s);
    EXPECT_EQ(r().mIncomeTotalA[0][s], 250u);
}

// A center started again while its satellites played on: each station's
// first block to it is the base of its counters (what came before is in
// the store), and only what they count from there is added; a later base
// changes nothing.
TEST_F(LinkDataTest, TheFirstBlockToTheCenterIsItsCountersBase) {
    const u32 s = 4;
    std::vector<u8> first(152, 0);
    first[0] = static_cast<u8>(s);
    wr32(first.data(), 0x0C, 60);
    wr32(first.data(), 0x1C, 7);  // games
    wr16(first.data(), 0x28, 2);  // money inserted
    data->takeCounterBase(s, first.data());
    std::memcpy(block(s), first.data(), 152);
    data->onStationBlock(s);
    EXPECT_EQ(r().mIncomeTotalA[0][s], 0u);
    EXPECT_EQ(r().mIncomeTotalB[0][s], 0);
    wr32(first.data(), 0x0C, 0);
    data->takeCounterBase(s, first.data());
    wr32(block(s), 0x0C, 65);
    wr32(block(s), 0x1C, 8);
    wr16(block(s), 0x28, 3);
    data->onStationBlock(s);
    EXPECT_EQ(r().mIncomeTotalA[0][s], 5u);
    EXPECT_EQ(r().mIncomeTotalB[0][s], 1);
    // Another station without a base counts from a fresh block's values.
    wr32(block(1), 0x0C, 9);
    data->onStationBlock(1);
    EXPECT_EQ(r().mIncomeTotalA[0][1], 9u);
}

// The request number of the trade-show page: each new number is one
// request; the same block again, a seat started again (its number back to
// 0) and the number the center's first block of the station brought are
// none.
TEST_F(LinkDataTest, EachNewEmergencyRequestNumberIsOneRequest) {
    struct Step {
        u16 number;
        bool request;
    };
    const Step steps[] = {{0, false}, {1, true},  {1, false}, {2, true},      {0, false},
                          {1, true},  {1, false}, {3, true},  {0xFFFF, true}, {1, true}};
    const u32 s = 3;
    for (const Step& step : steps) {
        wr16(block(s), blk::kEmergencyRequest, step.number);
        data->onStationBlock(s);
        EXPECT_EQ(data->takeEmergencyRequest(), step.request) << step.number;
        EXPECT_FALSE(data->takeEmergencyRequest());
    }
    // A center that starts again while the seat's number stands at 7.
    data = std::make_unique<cQelDataCenter>(center.data(), common.data(), blocks.data(), words.data());
    wr16(block(s), blk::kEmergencyRequest, 7);
    data->takeCounterBase(s, block(s));
    data->onStationBlock(s);
    EXPECT_FALSE(data->takeEmergencyRequest());
    wr16(block(s), blk::kEmergencyRequest, 8);
    data->onStationBlock(s);
    EXPECT_TRUE(data->takeEmergencyRequest());
}

// A center killed alone, started again: the satellite echoes a board batch
// only once the store holds it, so the one batch of medals (coins) the
// station's first block names and the store does not came after the
// store's last save, and is counted; nothing else before the block is.
TEST_F(LinkDataTest, ABatchTheStoreDoesNotHoldYetIsCountedWithTheFirstBlock) {
    constexpr u32 kNone = kBatchUnknown;
    struct Case {
        const char* why;
        u32 storedMedals, blockMedals;  // batch numbers
        u32 storedCoins, blockCoins;
        bool test;  // the seat's test mode runs
        u32 medalsIn, coinsIn;  // counted with the block (of 60 and 4)
    };
    const Case cases[] = {
        {"both batches after the save", 5, 7, 1, 2, false, 7, 2},
        {"the store holds both", 7, 7, 2, 2, false, 0, 0},
        {"the zero batch after the save", 7, 0, 2, 0, false, 0, 0},
        {"a store that holds none", kNone, 7, kNone, 2, false, 0, 0},
        {"a block that names none", 5, kNone, 1, kNone, false, 0, 0},
        {"a batch larger than the counter", 5, 90, 1, 9, false, 60, 4},
        {"the test mode's batches", 5, 7, 1, 2, true, 0, 0},
    };
    u32 s = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        data = std::make_unique<cQelDataCenter>(center.data(), common.data(), blocks.data(), words.data());
        r().mMedalBatch[s] = c.storedMedals;
        r().mCoinBatch[s] = c.storedCoins;
        const u32 medalsBefore = r().mIncomeTotalA[0][s];
        const u32 coinsBefore = r().mIncomeTotalB[0][s];
        std::vector<u8> first(152, 0);
        first[0] = static_cast<u8>(s);
        wr32(first.data(), 0x0C, 60);
        wr16(first.data(), 0x28, 4);
        wr32(first.data(), blk::kMedalBatch, c.blockMedals);
        first[blk::kCoinBatch] = static_cast<u8>(encodeBatchCode(c.blockCoins));
        if (c.test) wr16(first.data(), blk::kLinkFlags, 4);
        data->takeCounterBase(s, first.data());
        std::memcpy(block(s), first.data(), 152);
        data->onStationBlock(s);
        EXPECT_EQ(r().mIncomeTotalA[0][s] - medalsBefore, c.medalsIn);
        EXPECT_EQ(r().mIncomeTotalB[0][s] - coinsBefore, c.coinsIn);
        EXPECT_EQ(r().mCoinBatch[s], c.blockCoins) << "the block's coin batch goes with its coins";
        s = (s + 1) % 6;
    }
}

// A center killed while a station's hopper paid, started again: the store
// held the payout's medals as waiting and the satellite's hopper paid on.
// What the station's credit and waiting medals have fallen by since is
// booked as paid out, at most what was waiting then and
// what the satellite has paid in its own life.
TEST_F(LinkDataTest, AHopperThatPaidOnWhileTheCenterWasAwayIsBookedOnce) {
    struct Case {
        const char* why;
        u32 storedCredit, storedWaiting;  // the store's, at its last save
        u32 credit, waiting, out;  // the station's first block
        u32 booked;
    };
    const Case cases[] = {
        {"the hopper paid the rest: all of it", 0, 504, 0, 0, 600, 504},
        {"still paying", 0, 504, 0, 200, 400, 304},
        {"stopped, the rest back in the credit", 0, 504, 150, 0, 450, 354},
        {"no payout waiting at the save", 40, 0, 0, 0, 600, 0},
        {"a satellite that starts afresh", 0, 504, 0, 0, 0, 0},
        {"no more than the satellite paid", 0, 504, 0, 0, 30, 30},
        {"a credit that rose", 0, 10, 100, 0, 50, 0},
    };
    u32 s = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        data = std::make_unique<cQelDataCenter>(center.data(), common.data(), blocks.data(), words.data());
        r().mAttendantA[s] = c.storedCredit;
        r().mAttendantA[6 + s] = c.storedWaiting;
        r().mIncomeTotalA[1][s] = 96;
        std::vector<u8> first(152, 0);
        first[0] = static_cast<u8>(s);
        wr32(first.data(), 0x30, c.credit);
        wr32(first.data(), 0x34, c.waiting);
        wr32(first.data(), 0x10, c.out);
        data->takeCounterBase(s, first.data());
        std::memcpy(block(s), first.data(), 152);
        data->onStationBlock(s);
        EXPECT_EQ(r().mIncomeTotalA[1][s], 96u + c.booked);
        // The medals the hopper pays from here on are booked as they come.
        wr32(block(s), 0x10, c.out + 3);
        data->onStationBlock(s);
        EXPECT_EQ(r().mIncomeTotalA[1][s], 99u + c.booked);
        s = (s + 1) % 6;
    }
}

TEST_F(LinkDataTest, StartCommandsNeedEveryStationReady) {
    data->resetCommands();
    data->startNormalGame();
    EXPECT_EQ(data->getCommand(0), 0x02);
    data->startGameAll(0);
    EXPECT_EQ(data->getCommand(5), 0x01);
    EXPECT_EQ(common[33], 1);
    common[2 + 3] = 0x03;
    data->startEmergency();  // one station still on 0x03
    EXPECT_EQ(data->getCommand(0), 0x01);
    common[2 + 3] = 0x01;
    data->startEmergency();
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(data->getCommand(s), 0x05);
    EXPECT_TRUE(data->getFlags() & 4u);
}

TEST_F(LinkDataTest, TheHistoryKeepsItsCountWithinTheListAndRefusesTheEmptyMarker) {
    data->clearHistory();
    data->appendHistoryAndSet0C(3);
    EXPECT_EQ(data->getHistory(0), 3);
    EXPECT_EQ(common[12], 1);
    EXPECT_EQ(data->getCommand(0), 0x0C);
    // 15 is the empty marker: no entry, the count unchanged.
    data->appendHistoryAndSet0C(15);
    EXPECT_EQ(data->getHistory(1), 15);
    EXPECT_EQ(common[12], 1);
    for (u8 v = 0; v < 19; ++v) data->appendHistoryAndSet42(static_cast<u8>(v % 15));
    EXPECT_EQ(common[12], 20);
    EXPECT_EQ(data->getHistory(19), 18 % 15);
    data->appendHistoryAndSet0C(4);  // full: nothing written, the count stays 20
    EXPECT_EQ(common[12], 20);
    EXPECT_EQ(data->getHistory(19), 3);
    data->setCommandAll0B();
    EXPECT_EQ(data->getFlags() & 3u, 1u);
}

TEST_F(LinkDataTest, PayoutRatesStartANewPeriod) {
    linktest::FakeClock clock;
    const u32 s = 4;
    r().mSettings.mPayoutRate[s] = 0x60;
    r().mSettings.mPayoutFlagA[s] = 1;  // the rate written
    r().mSystemFlag = 1;  // fresh start
    r().mIncomeMixed[1][s] = 500;
    r().mStationTotals[s][0] = 7;
    r().mStationTable[s][1] = 9;
    data->setStationMark(s, 1);
    data->applyPayoutRates();
    EXPECT_EQ(r().mIncomeRate[s], 0);  // held by its mark
    data->setStationMark(s, 0);
    data->applyPayoutRates();
    EXPECT_EQ(r().mIncomeRate[s], 0x60);
    EXPECT_EQ(r().mSettings.mPayoutFlagA[s], 0);
    EXPECT_EQ(static_cast<u32>(r().mStamps[cQelCenterRecord::kPeriodDate + s]), static_cast<u32>(clock.now));
    EXPECT_EQ(r().mIncomeMixed[1][s], 0u);
    EXPECT_EQ(r().mStationTotals[s][0], 0u);
    for (u32 m = 0; m < 12; ++m) EXPECT_EQ(r().mStationTable[s][m], m % 2 == 0 ? 200u : 0u) << m;
    EXPECT_EQ(words[8 * s + 5], 0x60);
}

TEST_F(LinkDataTest, TheEventRingKeepsTheLastTenAcrossTheWrap) {
    linktest::FakeClock clock;
    for (int i = 0; i < 300; ++i) {
        clock.now = 1000 + i;
        data->logEvent(1);
    }
    const s32 newest = data->newestEvent();
    ASSERT_GE(newest, 0);
    EXPECT_EQ(static_cast<u32>(r().mEventTime[newest]), 1299u);
    std::vector<u32> times;
    for (u32 j = 0; j < 10; ++j) times.push_back(static_cast<u32>(r().mEventTime[j]));
    std::sort(times.begin(), times.end());
    for (u32 j = 0; j < 10; ++j) EXPECT_EQ(times[j], 1290u + j);
    // A run of kind-5 events keeps one entry with the latest time.
    clock.now = 5000;
    data->logRunning();
    const s32 running = data->newestEvent();
    clock.now = 5001;
    data->logRunning();
    EXPECT_EQ(data->newestEvent(), running);
    EXPECT_EQ(static_cast<u32>(r().mEventTime[running]), 5001u);
}

TEST_F(LinkDataTest, ANewDayShiftsTheHistories) {
    const u32 s = 1;
    r().mTenDayIncome[0][s][0] = 11;  // medals in, today
    r().mTenDayGames[s][0] = 5;  // games, today
    r().mBetGamesBall[0][3] = 2;  // today's games of ball count 6
    // The fresh-start flag lives through the day of the start and the next.
    const s64 start = 86400 * 20000 - 21600;  // the first second of a day
    r().mStamps[cQelCenterRecord::kIncomeDate] = start;
    r().mSystemFlag = 1;
    data->newDay(start + 86400 + 86399);
    EXPECT_EQ(r().mSystemFlag, 1);
    EXPECT_EQ(r().mTenDayIncome[0][s][1], 11u);
    EXPECT_EQ(r().mTenDayIncome[0][s][0], 0u);
    EXPECT_EQ(r().mTenDayGames[s][1], 5);
    EXPECT_EQ(r().mBetGamesBall[1][3], 2);
    EXPECT_EQ(r().mBetGamesBall[0][3], 0);
    EXPECT_EQ(static_cast<u32>(r().mStamps[cQelCenterRecord::kDayStamp]), static_cast<u32>(start + 86400 + 86399));
    data->newDay(start + 2 * 86400);
    EXPECT_EQ(r().mSystemFlag, 0);
    EXPECT_EQ(r().mTenDayIncome[0][s][2], 11u);
    EXPECT_EQ(cQelDataCenter::dayOf(-21600), 0);
    EXPECT_EQ(cQelDataCenter::dayOf(86400 - 21600), 1);
}

TEST_F(LinkDataTest, CountsByBallCountStayInTheirPlaces) {
    const std::vector<u8> before = center;
    for (u32 b : {0u, 1u, 2u, 21u, 255u}) data->countBallRound(b, true);
    EXPECT_EQ(center, before);
    data->countBallRound(20, true);
    data->countBallRound(3, false);
    EXPECT_EQ(r().mAllGamesBall[20 - cQelCenterRecord::kFirstBall], 1u);
    EXPECT_EQ(r().mBetGamesBall[0][20 - cQelCenterRecord::kFirstBall], 1);
    EXPECT_EQ(r().mAllGamesBall[3 - cQelCenterRecord::kFirstBall], 1u);
    EXPECT_EQ(r().mBetGamesBall[0][3 - cQelCenterRecord::kFirstBall], 0);
    // Trace keys past the pockets count nothing; the right holder's byte.
    data->startGameAll(0);
    data->traceStart(30, 1.0f);
    data->traceEnd(30, 2.0f);
    data->traceStart(4, 1.0f);
    data->traceEnd(4, 2.0f);
    EXPECT_EQ(r().mLotPocketCounts[4], 1u);
    EXPECT_EQ(data->getPocketValue(18), 0u);
    r().mMechaRightHolder = 7;
    EXPECT_EQ(data->getRightHolderByte(), 0);
    r().mMechaRightHolder = 1;
    r().mWorkArea.mStationCenterTest[1] = 0x42;
    EXPECT_EQ(data->getRightHolderByte(), 0x42);
}

TEST_F(LinkDataTest, InitialSettingsDecodeAsTheSatelliteReadsThem) {
    // Minigame entries: stake, cap and time, with values no code stands for.
    struct Entry {
        u16 stake;
        u32 cap;
        u16 time;
        u16 wantStake;
        u32 wantCap;
        u16 wantTime;
    };
    const Entry entries[6] = {{5, 5000, 10, 5, 5000, 10},     {50, 500000, 30, 50, 500000, 30},
                              {7, 12345, 25, 10, 500000, 20}, {20, 100000, 20, 20, 100000, 20},
                              {10, 0, 0, 10, 500000, 20},     {0, 90000, 31, 10, 90000, 20}};
    for (u32 m = 0; m < 6; ++m) {
        r().mSettingsCopy.mStationFlagA[m] = 1;
        r().mSettingsCopy.mStationValueA[m] = entries[m].stake;
        r().mSettingsCopy.mStationValueC[m] = static_cast<s32>(entries[m].cap);
        r().mSettingsCopy.mStationValueB[m] = entries[m].time;
    }
    r().mSettingsCopy.mTodayBetTime = 3;
    r().mAttendantA[3] = 1000;  // station 3's credits
    r().mAttendantA[6 + 3] = 234;  // and its payout still pending
    r().mIncomeRate[3] = 0x44;
    r().mMedalBatch[3] = 7;  // station 3's last medal batch
    r().mCoinBatch[3] = 4;  // and its last coin batch (the others 0)
    u8 message[qelLink::kInitialSettingsSize] = {};
    data->packInitialSettings(2, message);
    data->packInitialSettings(3, message);
    EXPECT_EQ(rd32(message, 40 + 96), 1234u);
    EXPECT_EQ(message[qelLink::kSeatBatchOffset + 1], qelLink::encodeBatchCode(7));
    EXPECT_EQ(message[qelLink::kSeatBatchOffset], qelLink::encodeBatchCode(0)) << "station 2: batch 0";
    EXPECT_EQ(words[8 * 3 + 5], 0x44);
    std::vector<u8> settings(qelLink::kSettingsBlockSize, 0);
    qelLink::initSettingsBlock(settings.data());
    ASSERT_TRUE(qelLink::decodeInitialSettings(settings.data(), message, qelLink::kInitialSettingsSize));
    for (u32 m = 0; m < 6; ++m) {
        EXPECT_EQ(rd16(settings.data(), qelLink::set::kBetStep + 2 * m), entries[m].wantStake) << m;
        EXPECT_EQ(rd32(settings.data(), qelLink::set::kGaugeLimit + 4 * m), entries[m].wantCap) << m;
        EXPECT_EQ(rd16(settings.data(), qelLink::set::kTimer + 2 * m), entries[m].wantTime) << m;
    }
    EXPECT_EQ(settings[qelLink::set::kGameControl], 3);
    // The coin batch codes ride in the setting words' free bits 11-15.
    for (u32 m = 0; m < 6; ++m)
        EXPECT_EQ(rd16(message, 26 + 2 * m) >> qelLink::kSettingCoinBatchShift,
                  qelLink::encodeBatchCode(m == 3 ? 4 : 0))
            << m;
}

TEST_F(LinkDataTest, StationAccessorsFollowBusinessAndPresence) {
    // Station 1 in service (flag bit 0), in the current game (common byte 1).
    const u32 s = 1;
    wr16(block(s), 4, 1);
    common[1] = 1u << s;
    block(s)[1] = 4 | 8;
    block(s)[0x86] = 2;
    wr16(block(s), 0x8C, 7);
    wr16(block(s), 0x90, 0x1234);
    EXPECT_TRUE(data->getGoalFlag(s));
    EXPECT_TRUE(data->hasJpWaitStake(s));
    EXPECT_TRUE(data->hasAnyLuckyBet(s));
    EXPECT_TRUE(data->hasLuckyBet(s, 2));
    EXPECT_FALSE(data->hasLuckyBet(s, 1));
    EXPECT_EQ(data->getLuckyValue(s), 0x1234);

    // Busy (bit 6): bit 1.2 and byte 0x86 read false, bit 1.3 does not.
    wr16(block(s), 4, 1 | 0x40);
    EXPECT_FALSE(data->getGoalFlag(s));
    EXPECT_FALSE(data->hasJpWaitStake(s));
    EXPECT_TRUE(data->getPremiereBit(s));

    // Out of the current game: no counts and no station value.
    common[1] = 0;
    EXPECT_FALSE(data->hasAnyLuckyBet(s));
    EXPECT_EQ(data->getLuckyValue(s), 0);

    // Stations and indices outside the blocks read nothing and write nothing.
    EXPECT_FALSE(data->hasLuckyBet(s, 4));
    EXPECT_EQ(data->getUnitBet(6, 0), 0);
    EXPECT_EQ(data->getUnitBet(s, 12), 0);
    const std::vector<u8> before = words;
    data->addPremiumCoins(6, 1);
    data->setWordErrorCode(9, 5);
    EXPECT_EQ(words, before);
}

TEST_F(LinkDataTest, WordAndCommonSettersWriteTheirFields) {
    words[8 * 3 + 2] = 250;
    data->addPremiumCoins(3, 10);  // wraps
    data->addPremiumChest(3);
    data->addEmergencyWin(3, 4);
    data->setWordErrorCode(3, 0x0BCD);
    EXPECT_EQ(words[8 * 3 + 2], 4);
    EXPECT_EQ(words[8 * 3 + 3], 1);
    EXPECT_EQ(data->getEmergencyWin(3), 4);
    EXPECT_EQ(rd16(words.data() + 8 * 3, 6), 0x0BCD);

    // The four counts: bits 4-7, 0-3, 8-11, 12-15 of the u16 at 30, low four
    // bits of each value.
    data->setCenterCount0(0x1A);
    data->setCenterCount1(2);
    data->setCenterCount2(3);
    data->setCenterCount3(4);
    EXPECT_EQ(rd16(common.data(), 30), 0x43A2);
    data->setCenterCount0(0);
    EXPECT_EQ(rd16(common.data(), 30), 0x4302);

    // The unit records of the center data take three units only.
    const std::vector<u8> before = center;
    data->setUnitCountA(3, 1);
    data->setUnitState(3, 1);
    EXPECT_EQ(center, before);
    data->setUnitState(2, 9);
    data->setUnitCountB(2, 0x01020304);
    EXPECT_EQ(r().mWorkArea.mPocketUnit[2].mMotor, 9);
    EXPECT_EQ(r().mWorkArea.mPocketUnit[2].mLowerCount, 0x01020304u);
}
