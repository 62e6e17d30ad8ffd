// The center's record writer against one shared-memory node: what the
// stations write is taken into the center data block (payout differences
// as signed steps into the totals, a rewritten payout rate, center
// volumes applied at once, error and jackpot entries), what the center
// owns is published once per change and not again while its write is
// pending, and the center-pocket clear acts only with a holder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/cQelCenterRecordWriter.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/tests/RecordWriterNode.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordCenterMechanics.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/cQelRecordPayoutControl.h"
#include "game/common/cQelSharedMemoryGroups.h"

using namespace nNetwork::nSharedMemory2;

namespace {

class VolumeLog : public cQelSoundCenter {
public:
    void setVolume(u32 scene, u32 kind, f32 v) override {
        mSet.push_back({scene, kind, v});
        cQelSoundCenter::setVolume(scene, kind, v);
    }
    struct Set {
        u32 scene, kind;
        f32 volume;
    };
    std::vector<Set> mSet;
};

class WriterTest : public ::testing::Test, public record_writer_node::RecordWriterNode {
protected:
    WriterTest() : RecordWriterNode('Q') {}
    template <class T>
    T* rec(const char* key) {
        return dynamic_cast<T*>(static_cast<cQelRecordBase*>(mMemory->findRecord(key)));
    }
    void sync() { mWriter.sync(&mNode, mBlock, 1000); }
    // The block, through the record's fields.
    cQelCenterRecord& cd() { return *reinterpret_cast<cQelCenterRecord*>(mBlock); }
    cQelCenterRecordWriter mWriter;
    alignas(cQelCenterRecord) u8 mBlock[sizeof(cQelCenterRecord)] = {};
};

TEST_F(WriterTest, PayoutDifferencesStepTheCenterTotalsBothWays) {
    auto* diff = rec<cQelRecordPayoutDifferent>("payout_diff_st2");
    ASSERT_NE(diff, nullptr);
    cd().mStationTotals[1][0] = 1000;  // ST2's overall bet
    diff->mValue[0] = 50;  // first sync: the full value
    diff->mValue[3] = 7;  // minigame 1 win
    sync();
    EXPECT_EQ(cd().mStationTotals[1][0], 1050u);
    EXPECT_EQ(cd().mStationTable[1][1], 7u);
    auto* ctrl = rec<cQelRecordPayoutControl>("payout_ctrl_st2");
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->mValue[0], 1050u);
    EXPECT_TRUE(mWriter.isPending(ctrl));
    diff->mValue[0] = 30;  // went down: the difference is subtracted
    sync();
    EXPECT_EQ(cd().mStationTotals[1][0], 1030u);
    EXPECT_EQ(ctrl->mValue[0], 1050u);  // its write is still pending
    settle();
    sync();  // unchanged difference: the total stays; the record follows it
    EXPECT_EQ(cd().mStationTotals[1][0], 1030u);
    EXPECT_EQ(ctrl->mValue[0], 1030u);
}

TEST_F(WriterTest, ARewrittenPayoutRateRaisesTheRateWrittenFlagEvenWhenTheSame) {
    auto* po = rec<cQelRecordPayout>("config_payout_st1");
    ASSERT_NE(po, nullptr);
    cd().mSettings.mPayoutRate[0] = 90;
    mWriter.load(&mNode, mBlock);
    EXPECT_EQ(po->mRate, 90);
    EXPECT_EQ(mWriter.mLastPayoutCounter[0], po->mRateChanges);
    cd().mSettings.mPayoutFlagA[0] = 0;
    settle();
    sync();
    EXPECT_EQ(cd().mSettings.mPayoutFlagA[0], 0);  // nothing new
    po->mRateChanges = static_cast<u8>(po->mRateChanges + 1);  // the same rate written again
    sync();
    EXPECT_EQ(cd().mSettings.mPayoutFlagA[0], 1);
    EXPECT_EQ(cd().mSettings.mPayoutRate[0], 90);
}

TEST_F(WriterTest, CenterVolumesGoIntoTheBlockAndTheSoundAtOnce) {
    VolumeLog sound;
    auto* vol = rec<cQelRecordCenterVolume>("config_volume_ct");
    ASSERT_NE(vol, nullptr);
    vol->mLevel[4] = 7;  // advertise music
    sync();
    EXPECT_EQ(cd().mSettings.mCenterVolumes[4], 7);
    ASSERT_EQ(sound.mSet.size(), 1u);
    EXPECT_FLOAT_EQ(sound.getVolume(1, 1), 0.7f);
    sound.mSet.clear();
    sync();
    EXPECT_TRUE(sound.mSet.empty());
}

TEST_F(WriterTest, FlaggedCenterEntriesGoIntoTheBlockAndArePublishedWithTheFlagClear) {
    auto* err = rec<cQelRecordError>("error_ct_003");
    auto* jp = rec<cQelRecordJackpot>("jackpot_1");
    ASSERT_NE(err, nullptr);
    ASSERT_NE(jp, nullptr);
    err->mDate = 12345;
    err->mErrorNo = 2001;
    err->mSequence = 4;
    err->mUpdate = 1;
    jp->mDate = 777;
    jp->mStation = 2;
    jp->mWin = 900;
    jp->mSequence = 9;
    jp->mUpdate = 1;
    sync();
    EXPECT_EQ(cd().mCenterErrorCodes[3] & 0xFF, 2001 & 0xFF);
    EXPECT_EQ(cd().mCenterErrorSequence[3], 4);
    EXPECT_EQ(static_cast<u32>(cd().mCenterErrorTimes[3]), 12345u);
    EXPECT_EQ(static_cast<u32>(cd().mJackpotWinValue[1]), 900u);
    EXPECT_EQ(cd().mJackpotSequence[1], 9);
    EXPECT_EQ(err->mUpdate, 0);
    EXPECT_EQ(jp->mUpdate, 0);
    EXPECT_TRUE(mWriter.isPending(err));
    EXPECT_TRUE(mWriter.isPending(jp));
    // A station entry that differs is taken without a flag.
    auto* st = rec<cQelRecordError>("error_st4_010");
    ASSERT_NE(st, nullptr);
    st->mErrorNo = 1234;
    sync();
    EXPECT_EQ(cd().mStationErrorCodes[3][10] & 0xFF, 1234 & 0xFF);
}

TEST_F(WriterTest, CenterOwnedRecordsArePublishedOncePerChange) {
    mWriter.load(&mNode, mBlock);
    const u32 before = mNode.getEventCount();
    cd().mJackpotWin[0] = 5000;  // jackpot total win
    sync();
    auto* win = rec<cQelRecordInspectionJackpot>("jackpot_win");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->mTotalWin, 5000u);
    EXPECT_EQ(mNode.getEventCount(), before + 1);
    cd().mJackpotWin[0] = 6000;  // changes again while the write is pending
    sync();
    EXPECT_EQ(win->mTotalWin, 5000u);
    EXPECT_EQ(mNode.getEventCount(), before + 1);
    // The pocket total follows the counts.
    cd().mLotPocketCounts[0] = 3;
    cd().mLotPocketCounts[20] = 4;
    sync();
    auto* lot = rec<cQelRecordInspectionLotPocketCount>("inspection_lot_pocket_count");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->mTotal, 7u);
    // The mechanics right's holder is copied every frame.
    auto* right = rec<cQelRecordRight>("ct_mecha_right");
    ASSERT_NE(right, nullptr);
    right->mHolder = 3;
    sync();
    EXPECT_EQ(static_cast<u32>(cd().mMechaRightHolder), 3u);
}

TEST_F(WriterTest, WritesOfAGoneNodeAreDroppedSoTheRecordsPublishAgain) {
    cd().mJackpotWin[0] = 5000;
    sync();
    auto* win = rec<cQelRecordInspectionJackpot>("jackpot_win");
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(mWriter.isPending(win));
    mWriter.sync(nullptr, mBlock, 1000);  // the link stopped: its node is gone
    EXPECT_FALSE(mWriter.isPending(win));
    cd().mJackpotWin[0] = 6000;
    sync();  // a node again
    EXPECT_EQ(win->mTotalWin, 6000u);
    EXPECT_TRUE(mWriter.isPending(win));
}

TEST_F(WriterTest, StationLogsComeIntoTheBlockAndLoadBackFromIt) {
    auto* credit = rec<cQelRecordCredit>("credit_st3_4");
    auto* last = rec<cQelRecordSatelliteLastGame>("last_game_st1_9");
    ASSERT_NE(credit, nullptr);
    ASSERT_NE(last, nullptr);
    credit->mDate = 99;
    credit->mKind = -2;
    credit->mBefore = 10;
    credit->mAfter = 30;
    credit->mSequence = 5;
    for (u8 i = 0; i < 20; ++i) last->mResult[i] = static_cast<u8>(i + 1);
    last->mDate = 55;
    sync();
    const u32 s = 2, j = 4;
    EXPECT_EQ(static_cast<u32>(cd().mCreditTime[s][j]), 99u);
    EXPECT_EQ(static_cast<u32>(cd().mCreditOperation[s][j]), 0xFFFFFFFEu);
    EXPECT_EQ(static_cast<u32>(cd().mCreditAfter[s][j]), 30u);
    EXPECT_EQ(cd().mCreditSequence[s][j], 5);
    EXPECT_EQ(cd().mLastGameData[0][9][19], 20);
    EXPECT_EQ(static_cast<u32>(cd().mLastGameTime[0][9]), 55u);
    // A fresh start: the records are filled back from the block.
    credit->mBefore = 0;
    last->mResult[3] = 0;
    mWriter.load(&mNode, mBlock);
    EXPECT_EQ(credit->mBefore, 10u);
    EXPECT_EQ(credit->mKind, -2);
    EXPECT_EQ(last->mResult[3], 4);
    EXPECT_EQ(last->mUpdate, 0);
}

TEST_F(WriterTest, IncomeRecordsFollowTheBlock) {
    const u32 s = 1, d = 3;
    cd().mIncomeTotalA[2][s] = 4321;  // ST2 total bet
    cd().mTenDayGames[s][d] = 0x1234;  // ST2 day 3 games (16-bit)
    cd().mStamps[cQelCenterRecord::kDayDate + d] = 777;  // day 3's date
    cd().mAttendantA[s] = 50;  // a credit counted in the attendant total
    sync();
    auto* total = rec<cQelRecordIncome>("income_total_2");
    auto* day = rec<cQelRecordIncome>("income_10days_st2_03");
    auto* attendant = rec<cQelRecordAttendant>("income_attendant");
    ASSERT_NE(total, nullptr);
    ASSERT_NE(day, nullptr);
    ASSERT_NE(attendant, nullptr);
    EXPECT_EQ(total->mBet, 4321u);
    EXPECT_EQ(day->mGames, 0x1234u);
    EXPECT_EQ(day->mDate, 777);
    EXPECT_EQ(attendant->mSaved[1], 50u);
    EXPECT_TRUE(mWriter.isPending(total));
    auto* other = rec<cQelRecordIncome>("income_total_5");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(mWriter.isPending(other));  // nothing differed there
}

TEST_F(WriterTest, EventEntriesGoOutFlaggedAndBallCountsWiden) {
    cd().mEventCode[2] = 5;  // event 2: kind 5
    cd().mEventSequence[2] = 17;
    cd().mBetGamesBall[4][6] = 200;  // bet row 4, ball 9
    cd().mAllGamesBall[17] = 70000;
    sync();
    auto* ev = rec<cQelRecordInspectionEventLog>("event_log_2");
    auto* row = rec<cQelRecordInspectionGamesBall>("bet_games_ball_4");
    auto* all = rec<cQelRecordInspectionGamesBall>("all_games_ball");
    ASSERT_NE(ev, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(ev->mKind, 5);
    EXPECT_EQ(ev->mSequence, 17);
    EXPECT_EQ(ev->mUpdate, 1);  // left set
    EXPECT_EQ(row->mCount[6], 200u);
    EXPECT_EQ(all->mCount[17], 70000u);
}

TEST_F(WriterTest, CenterPocketClearActsOnlyWithAHolder) {
    auto* clear = rec<cQelRecordTestModeCenterPocketClear>("testmode_center_pocket_clear_right");
    ASSERT_NE(clear, nullptr);
    cd().mCenterPocketCounts[0] = 40;
    cd().mCenterPocketCounts[1] = 12;
    clear->mHolder = -1;
    clear->mClear = 1;
    sync();
    EXPECT_EQ(cd().mCenterPocketCounts[0], 40u);
    EXPECT_EQ(mWriter.mLastClearRequest, 0);
    clear->mHolder = 2;
    sync();
    EXPECT_EQ(cd().mCenterPocketCounts[0], 0u);
    EXPECT_EQ(cd().mCenterPocketCounts[1], 0u);
    EXPECT_EQ(static_cast<u32>(cd().mCenterPocketStamp), 1000u);
}

TEST_F(WriterTest, SettingsAreLoadedFromTheBlockAndTheRecordsWinAfterwards) {
    cd().mSettings.mMaxCredits = 5000;  // maximum credits
    cd().mSettings.mClosingHour = 22;  // closing hour
    cd().mSettings.mCenterVolumes[2] = 6;  // center voice volume
    cd().mSettings.mStationVolumes[7][5] = 3;  // ST6's eighth volume
    mWriter.load(&mNode, mBlock);
    auto* sys = rec<cQelRecordConfigSystem>("config_system");
    auto* game = rec<cQelRecordConfigGame>("config_game");
    auto* vol = rec<cQelRecordCenterVolume>("config_volume_ct");
    auto* st6 = rec<cQelRecordSatelliteVolume>("config_volume_st6");
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(vol, nullptr);
    ASSERT_NE(st6, nullptr);
    EXPECT_EQ(sys->mMaxCredit, 5000u);
    EXPECT_EQ(sys->mClosingHour, 22);
    EXPECT_EQ(sys->mUpdate, 0);
    EXPECT_EQ(vol->mLevel[2], 6);
    EXPECT_EQ(st6->mLevel[7], 3);
    settle();
    game->mJackpotMax[4] = 123456;
    game->mMinBet[1] = 300;
    game->mBetTimeDay[6] = 40;
    sync();
    EXPECT_EQ(static_cast<u32>(cd().mSettings.mStationValueC[4]), 123456u);
    EXPECT_EQ(static_cast<u32>(cd().mSettings.mStationValueA[1]), 300u);
    EXPECT_EQ(cd().mSettings.mWeekdayBetTimes[6], 40);
}

// Before the link takes its first member the records hold the block's
// values, with nothing published: a member that joins then is handed the
// block's settings and logs, never the records' defaults (whose maximum
// payout reads 1000). The load publishes them as before.
TEST_F(WriterTest, ThePrimedRecordsHoldTheBlockBeforeAnyIsPublished) {
    cd().reset(1000);
    cd().mSettings.mMaxPayout = 400;
    cd().mStationErrorCodes[2][0] = 4022;
    mWriter.prime(&mNode, mBlock);
    auto* sys = rec<cQelRecordConfigSystem>("config_system");
    auto* error = rec<cQelRecordError>("error_st3_000");
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(sys->mMaxPayout, 400u);
    EXPECT_EQ(error->mErrorNo, 4022);
    EXPECT_FALSE(mNode.hasEvents()) << "the priming published a record";
    mWriter.load(&mNode, mBlock);
    EXPECT_TRUE(mNode.hasEvents());
    settle();
    sync();
    EXPECT_EQ(sys->mMaxPayout, 400u);
    EXPECT_EQ(cd().mSettings.mMaxPayout, 400);
}

// The center started after its satellites: a record it owns waits for its
// image from the member it moved from and refuses the center's own write
// of the block's setting meanwhile. The image that then comes is a new
// satellite's defaults (the maximum payout they carry reads 1000): it must
// not go into the block; the load's write goes again, and the operator's
// setting is what every member ends with.
TEST_F(WriterTest, ALoadWriteTheOwnerRefusedGoesAgainAndTheImageBeforeItIsNeverTaken) {
    cd().reset(1000);
    cd().mSettings.mMaxPayout = 400;
    cd().mSettings.mMaxCredits = 5000;
    auto* sys = rec<cQelRecordConfigSystem>("config_system");
    ASSERT_NE(sys, nullptr);
    sys->mAwaitingImage = true;
    mWriter.load(&mNode, mBlock);
    EXPECT_EQ(sys->mMaxPayout, 400u);
    settle();
    const cQelRecordConfigSystem fresh("config_system");
    sys->apply(const_cast<cQelRecordConfigSystem&>(fresh).image());
    sys->mAwaitingImage = false;
    ASSERT_EQ(sys->mMaxPayout, 1000u);
    for (int frame = 0; frame < 3; ++frame) {
        sync();
        EXPECT_EQ(cd().mSettings.mMaxPayout, 400) << "frame " << frame;
        EXPECT_EQ(cd().mSettings.mMaxCredits, 5000) << "frame " << frame;
        settle();
    }
    EXPECT_EQ(sys->mMaxPayout, 400u);
    EXPECT_EQ(sys->mMaxCredit, 5000u);
    // Taken now: a change made afterwards wins as before.
    sys->mMaxPayout = 500;
    sync();
    EXPECT_EQ(cd().mSettings.mMaxPayout, 500);
}

// Each setting the test mode changes lands on the block's field of the same
// meaning, and only there: the medals per coin and the bet times are money
// and time a player meets.
TEST_F(WriterTest, EveryBetTimeAndExchangeSettingLandsOnItsOwnField) {
    // A block as a new store starts it: every setting one the records can
    // carry (the load's writes come back through the records' images).
    cd().reset(1000);
    mWriter.load(&mNode, mBlock);
    auto* game = rec<cQelRecordConfigGame>("config_game");
    auto* exchange = rec<cQelRecordConfigExchange>("config_exchange");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(exchange, nullptr);
    settle();
    const cQelCenterSettings before = cd().mSettings;
    game->mBetTime = 31;
    game->mWeekdayBetTime = 1;
    for (u8 d = 0; d < 7; ++d) game->mBetTimeDay[d] = static_cast<u8>(41 + d);
    exchange->mCredits = 25;
    exchange->mBonusCount = 5;
    exchange->mBonusCredits = 130;
    exchange->mBonusEnabled = 1;
    sync();
    cQelCenterSettings want = before;
    want.mBetTimeSetting = 31;
    want.mWeekdayBetTimeOn = 1;
    for (u8 d = 0; d < 7; ++d) want.mWeekdayBetTimes[d] = static_cast<u8>(41 + d);
    want.mExchangeCredits = 25;
    want.mBonusMedals = 5;
    want.mBonusCredits = 130;
    want.mBonusEnabled = 1;
    const cQelCenterSettings& got = cd().mSettings;
    EXPECT_EQ(got.mTodayBetTime, before.mTodayBetTime) << "today's bet time is the game flow's, not a setting";
    EXPECT_EQ(got.mBetTimeSetting, want.mBetTimeSetting);
    EXPECT_EQ(got.mWeekdayBetTimeOn, want.mWeekdayBetTimeOn);
    for (u32 d = 0; d < 7; ++d) EXPECT_EQ(got.mWeekdayBetTimes[d], want.mWeekdayBetTimes[d]) << "day " << d;
    EXPECT_EQ(got.mExchangeCredits, want.mExchangeCredits);
    EXPECT_EQ(got.mBonusMedals, want.mBonusMedals);
    EXPECT_EQ(got.mBonusCredits, want.mBonusCredits);
    EXPECT_EQ(got.mBonusEnabled, want.mBonusEnabled);
    EXPECT_EQ(0, memcmp(&got, &want, sizeof got)) << "a setting landed on a byte that is not its own";
}

TEST(CenterRecordWriter, AttendantTotalAddsTheSeventeenValues) {
    alignas(cQelCenterRecord) u8 b[sizeof(cQelCenterRecord)] = {};
    const u32 s = 2;
    cQelCenterRecord& cd = *reinterpret_cast<cQelCenterRecord*>(b);
    cd.mAttendantA[s] = 100;
    cd.mAttendantA[6 + s] = 200;
    cd.mAttendantFirstWords[s] = 1;
    cd.mAttendantSecondWords[s] = 2;
    cd.mAttendantAfterD[s] = 3;
    for (u32 i = 0; i < 3; ++i) {
        cd.mAttendantX[3 * s + i] = 4;
        cd.mAttendantY[3 * s + i] = 5;
    }
    for (u32 i = 0; i < 4; ++i) cd.mAttendantE[4 * s + i] = 6;
    cd.mAttendantLastBytes[s] = 7;
    EXPECT_EQ(cQelCenterRecordWriter::getAttendantTotal(b, s), 100u + 200 + 1 + 2 + 3 + 12 + 15 + 24 + 7);
    EXPECT_EQ(cQelCenterRecordWriter::getAttendantTotal(b, 1), 0u);
    EXPECT_EQ(cQelCenterRecordWriter::getAttendantTotal(b, 6), 0u);
}

}  // namespace

TEST_F(WriterTest, TheLoadPublishesEveryRecordTheCenterFillsFromTheBlock) {
    // A block whose every byte holds a value: each record the center fills
    // differs from it and goes out, whichever group it is in.
    u32 x = 0x9E3779B9u;
    for (u8& b : mBlock) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<u8>(x);
    }
    mWriter.load(&mNode, mBlock);
    u32 published = 0;
    for (u32 g = 0; g < cQelNetworkSharedMemory::kGroups; ++g) {
        const cQelRecordGroup* group = mNode.getGroup(g);
        ASSERT_NE(group, nullptr);
        for (u32 i = 0; i < group->getRecordCount(); ++i) {
            cQelRecordBase* r = group->getRecord(i);
            // What the stations and the test modes own is only read.
            const bool theirs = dynamic_cast<cQelRecordInspectionPlayProfile*>(r) ||
                dynamic_cast<cQelRecordPayoutDifferent*>(r) || dynamic_cast<cQelRecordRight*>(r);
            EXPECT_EQ(mWriter.isPending(r), !theirs) << r->getNameText();
            published += mWriter.isPending(r) ? 1 : 0;
        }
    }
    EXPECT_EQ(published, mNode.getEventCount());
}

TEST_F(WriterTest, RecordsBuiltAnewOnTheSameNodeAreTheOnesTaken) {
    // Records the center owns, and a station's entry, each seen by a frame
    // before the node's records are built anew.
    sync();
    mNode.shutdown();
    mNode.createGroups(mMemory);
    mNode.addMember(0);
    auto* st = rec<cQelRecordError>("error_st4_010");
    auto* volume = rec<cQelRecordCenterVolume>("config_volume_ct");
    ASSERT_NE(st, nullptr);
    ASSERT_NE(volume, nullptr);
    st->mErrorNo = 1234;
    volume->mLevel[4] = 7;
    sync();
    EXPECT_EQ(cd().mStationErrorCodes[3][10] & 0xFF, 1234 & 0xFF);
    EXPECT_EQ(cd().mSettings.mCenterVolumes[4], 7);
}
