// The record kinds' packed forms: codes and their fallbacks, bit positions,
// field widths, dates, and the decoded view of a last game.

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "game/common/cQelRecordCenterMechanics.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelRecordLog.h"

namespace {

// Dates travel as an offset from this base, so the tests state them relative to it.
constexpr s64 kBase = cQelRecordBase::kDateBase;

// Through the bytes into a fresh record of the same kind.
template <typename T>
T roundTrip(const T& r) {
    // The copy starts from the constructor's values and sees nothing but the packed bytes, so
    // whatever the packing cuts or replaces shows up in its fields. The source record keeps the
    // values it was given.
    T back("k");
    back.apply(const_cast<T&>(r).image());
    return back;
}

}  // namespace

// Runs the same length checks over each kind through the base class. The position in the list is
// what ties a record to its expected size.
TEST(RecordKinds, EveryKindPacksItsLengthAndRefusesShortImages) {
    std::vector<std::unique_ptr<cQelRecordBase>> kinds;
    kinds.emplace_back(new cQelRecordConfigGame("k"));
    kinds.emplace_back(new cQelRecordConfigExchange("k"));
    kinds.emplace_back(new cQelRecordPayout("k"));
    kinds.emplace_back(new cQelRecordSatelliteVolume("k"));
    kinds.emplace_back(new cQelRecordCenterVolume("k"));
    kinds.emplace_back(new cQelRecordConfigSystem("k"));
    kinds.emplace_back(new cQelRecordError("k"));
    kinds.emplace_back(new cQelRecordCredit("k"));
    kinds.emplace_back(new cQelRecordRental("k"));
    kinds.emplace_back(new cQelRecordJackpot("k"));
    kinds.emplace_back(new cQelRecordSatelliteLastGame("k"));
    kinds.emplace_back(new cQelRecordInspectionPlayProfile("k"));
    kinds.emplace_back(new cQelRecordInspectionLotPocketCount("k"));
    kinds.emplace_back(new cQelRecordInspectionEventLog("k"));
    kinds.emplace_back(new cQelRecordInspectionJackpot("k"));
    kinds.emplace_back(new cQelRecordInspectionCenterPocket("k"));
    kinds.emplace_back(new cQelRecordInspectionGamesBall("k"));
    kinds.emplace_back(new cQelRecordIncome("k"));
    kinds.emplace_back(new cQelRecordAttendant("k"));
    kinds.emplace_back(new cQelRecordCenterMechanicsCenterPocket("k"));
    kinds.emplace_back(new cQelRecordCenterMechanicsPocket("k"));
    kinds.emplace_back(new cQelRecordCenterMechanicsLifter("k"));
    kinds.emplace_back(new cQelRecordCenterMechanicsRoulette("k"));
    kinds.emplace_back(new cQelRecordCenterMechanicsStatus("k"));
    kinds.emplace_back(new cQelRecordRight("k"));
    kinds.emplace_back(new cQelRecordTestModeCenterPocketClear("k"));
    kinds.emplace_back(new cQelRecordTestModeClock("k"));
    kinds.emplace_back(new cQelRecordTestModeProjector("k"));
    kinds.emplace_back(new cQelRecordTestModeSpeaker("k"));
    // In the order of the list above: 18 is the game config, 5 the exchange config. A kind added
    // above needs its size at the same place here.
    const u32 sizes[] = {18, 5,  4,  4,  6,  3,  7,  13, 7, 9, 25, 80, 84, 6, 10,
                         12, 72, 38, 30, 34, 88, 13, 17, 2, 1, 2,  5,  2,  2};
    ASSERT_EQ(std::size(sizes), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        cQelRecordBase& r = *kinds[i];
        const std::vector<u8> image = r.image();
        EXPECT_EQ(sizes[i], image.size()) << i;
        EXPECT_EQ(sizes[i], r.getPackedSize()) << i;
        // All ones, then one byte short: the record keeps what the full image gave.
        const std::vector<u8> ones(image.size(), 0xFF);
        // Codes outside their sets may be replaced on reading, so the image need not come back as
        // all ones. That is why the later comparison uses the image taken after this call and not
        // the ones themselves.
        r.apply(ones);
        const std::vector<u8> after = r.image();
        // The short image is all zeros, so a partial read would show as cleared fields. For the
        // one-byte right record it is empty.
        r.apply(std::vector<u8>(image.size() - 1, 0));
        EXPECT_EQ(after, r.image()) << i;
        // The full image before it does not count as a short read.
        EXPECT_EQ(1u, r.getShortReads()) << i;
    }
}

TEST(RecordKinds, ConfigGameCodes) {
    // The first five fields are set on the record, the five ending in Back are expected from the
    // copy. A value without a code comes back as the field's fallback, for example a maximum bet
    // of 1050 as 1000.
    struct Case {
        u16 maxBet;
        u8 betTime;
        u32 jackpot;
        u16 minBet;
        u16 winMin;
        u16 maxBetBack;
        u8 betTimeBack;
        u32 jackpotBack;
        u16 minBetBack;
        u16 winMinBack;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1000, 20, 500000, 10, 20},  // the constructor's zeros
        {1050, 22, 123, 7, 15, 1000, 20, 500000, 10, 20},  // values outside the sets
        {300, 45, 20000, 50, 30, 300, 45, 20000, 50, 30},
        {100, 60, 5000, 5, 10, 100, 60, 5000, 5, 10},
        {1000, 20, 100000, 20, 20, 1000, 20, 100000, 20, 20},
    };
    for (const Case& c : cases) {
        cQelRecordConfigGame r("config_game");
        r.mMaxBet = c.maxBet;
        // One element per array, at a different index in each, so a shifted index would show. The
        // other elements keep the constructor's zeros.
        r.mBetTimeDay[3] = c.betTime;
        r.mJackpotMax[5] = c.jackpot;
        r.mMinBet[2] = c.minBet;
        r.mWinMinBet[4] = c.winMin;
        const cQelRecordConfigGame b = roundTrip(r);
        EXPECT_EQ(c.maxBetBack, b.mMaxBet) << c.maxBet;
        EXPECT_EQ(c.betTimeBack, b.mBetTimeDay[3]) << c.maxBet;
        EXPECT_EQ(c.jackpotBack, b.mJackpotMax[5]) << c.maxBet;
        EXPECT_EQ(c.minBetBack, b.mMinBet[2]) << c.maxBet;
        EXPECT_EQ(c.winMinBack, b.mWinMinBet[4]) << c.maxBet;
    }
    // Bits: flags, swaps, the per-station word; codes nobody writes.
    cQelRecordConfigGame r("config_game");
    // 1050 has no code, so the low nibble of byte 4 holds the fallback's code, A. The nibble above
    // it carries flags.
    r.mMaxBet = 1050;
    r.mWeekdayBetTime = 1;
    r.mEmergencyDisabled = 1;
    r.mTouchSwap[1] = 1;
    r.mBeginner[0] = 1;
    r.mSmallBet[0] = 1;
    // Play mode has a single bit in the station's word, so 3 is cut to 1: bit 10 is set and bit 11
    // stays clear.
    r.mPlayMode[0] = 3;
    const std::vector<u8> image = r.image();
    EXPECT_EQ(0x5A, image[4]);
    EXPECT_EQ(0x02, image[5]);
    EXPECT_EQ(0x05, image[6]);  // play mode bit 10, win code 1
    // B is 11 for the jackpot. The lower B is 8 for beginner, 1 << 1 for the minimum-bet code and
    // 1 for small bet. Jackpot and minimum bet were left at 0, so both codes are those of the
    // fallbacks.
    EXPECT_EQ(0xBB, image[7]);  // jackpot 11, beginner, min code 1, small
    std::vector<u8> odd = image;
    odd[0] = 0xF0;  // Saturday code 15
    odd[4] = 0x0F;  // max-bet nibble 15
    // This also clears the upper nibble, which is why the weekday flag set above reads 0 at the
    // end.
    odd[6] = 0x03;  // WIN code 3
    cQelRecordConfigGame b("config_game");
    b.apply(odd);
    // Reading an unknown code gives the same fallbacks as packing an unknown value: 20, 1000 and
    // 20.
    EXPECT_EQ(20, b.mBetTimeDay[6]);
    EXPECT_EQ(1000, b.mMaxBet);
    EXPECT_EQ(20, b.mWinMinBet[0]);
    EXPECT_EQ(0, b.mWeekdayBetTime);
}

TEST(RecordKinds, ExchangePayoutAndVolumes) {
    cQelRecordConfigExchange x("config_exchange");
    std::vector<u8> image = {20, 5, 0, 100, 7};
    x.apply(image);
    // None of the bytes is 1, so this is a larger value reduced to a flag, while the 100 comes
    // through whole.
    EXPECT_EQ(1, x.mBonusEnabled);
    EXPECT_EQ(100, x.mBonusCredits);

    struct PayoutCase {
        u16 period;
        u16 back;
    };
    // The period travels as hundreds in one byte: 5050 becomes 50 and returns as 5000. 25500 is
    // the largest, 255 hundreds, and 30000 is held there instead of wrapping to 44 hundreds.
    for (const PayoutCase& c : {PayoutCase{5050, 5000}, PayoutCase{25500, 25500}, PayoutCase{30000, 25500}}) {
        cQelRecordPayout p("config_payout_st1");
        p.mPeriod = c.period;
        p.mTendency = 7;
        p.mBalance = 1;
        p.mRateChanges = 9;
        const cQelRecordPayout b = roundTrip(p);
        EXPECT_EQ(c.back, b.mPeriod);
        // The tendency of 7 does not fit its field and returns as 3.
        EXPECT_EQ(3, b.mTendency);
        EXPECT_EQ(1, b.mBalance);
        EXPECT_EQ(9, b.mRateChanges);
    }

    cQelRecordSatelliteVolume v("config_volume_st1");
    for (u8 i = 0; i < 8; ++i) v.mLevel[i] = static_cast<u8>(i + 9);
    // Replaces the 9 of the loop, so the first and the last level are both 16, one more than a
    // nibble holds.
    v.mLevel[0] = 16;
    const std::vector<u8> vi = v.image();
    // The last level is in the top nibble of the first byte and level 0 in the low nibble of the
    // last: 0, F, E, D, C, B, A, 0.
    EXPECT_EQ((std::vector<u8>{0x0F, 0xED, 0xCB, 0xA0}), vi);  // levels 16 masked to 0
    const cQelRecordSatelliteVolume vb = roundTrip(v);
    EXPECT_EQ(0, vb.mLevel[0]);
    EXPECT_EQ(15, vb.mLevel[6]);

    cQelRecordCenterVolume c("config_volume_ct");
    const u8 levels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    memcpy(c.mLevel, levels, 9);
    // Three levels share a two-byte word, the first of them in the lowest nibble and the high byte
    // written first: 1, 2, 3 give 0x0321. The top nibble stays 0.
    EXPECT_EQ((std::vector<u8>{0x03, 0x21, 0x06, 0x54, 0x09, 0x87}), c.image());
    EXPECT_EQ(0, memcmp(levels, roundTrip(c).mLevel, 9));
}

TEST(RecordKinds, SystemCodes) {
    struct Case {
        u32 credit, payout;
        u8 hour, minute, lead;
        u32 creditBack, payoutBack;
        u8 hourBack, minuteBack, leadBack;
    };
    // Row one has amounts and a lead without a code, which fall back, and minute 57, which drops
    // to 55 because minutes travel in steps of five. In row two hour 24 and minute 60 (step 12)
    // are past their ranges and read as 0. Row three comes back unchanged.
    const Case cases[] = {
        {3000, 600, 23, 57, 20, 10000, 1000, 23, 55, 30},
        {99999, 10000, 24, 60, 60, 99999, 10000, 0, 0, 60},
        {1000, 400, 7, 5, 15, 1000, 400, 7, 5, 15},
    };
    for (const Case& c : cases) {
        cQelRecordConfigSystem r("config_system");
        r.mMaxCredit = c.credit;
        r.mMaxPayout = c.payout;
        r.mClosingHour = c.hour;
        r.mClosingMinute = c.minute;
        r.mClosingLead = c.lead;
        r.mEcoMode = 1;
        r.mPayoutInterrupt = 1;
        const cQelRecordConfigSystem b = roundTrip(r);
        EXPECT_EQ(c.creditBack, b.mMaxCredit) << c.credit;
        EXPECT_EQ(c.payoutBack, b.mMaxPayout) << c.credit;
        EXPECT_EQ(c.hourBack, b.mClosingHour) << c.credit;
        EXPECT_EQ(c.minuteBack, b.mClosingMinute) << c.credit;
        EXPECT_EQ(c.leadBack, b.mClosingLead) << c.credit;
        EXPECT_EQ(1, b.mEcoMode);
        EXPECT_EQ(1, b.mPayoutInterrupt);
    }
    // Hour bits 24-31 and a minute field above 11 read as 0.
    cQelRecordConfigSystem b("config_system");
    // The nine set bits fill the five of the hour and the four of the minute, giving 31 and step
    // 15. Both are out of range, so neither 31 nor 75 may reach the fields.
    b.apply({0, 0x0F, 0xF8});
    EXPECT_EQ(0, b.mClosingHour);
    EXPECT_EQ(0, b.mClosingMinute);
}

TEST(RecordKinds, LogRecordsCutTheirFields) {
    cQelRecordError e("error_st1_000");
    e.mDate = kBase;  // 2000-01-01 00:00 at UTC+9: still an entry once it travels
    e.mErrorNo = 0x1234;
    e.mSequence = 40;
    const cQelRecordError eb = roundTrip(e);
    // An offset of 0 would look like an empty entry, so a date at the base itself travels as 1 and
    // returns one second late. Later dates, as in the credit record below, are exact.
    EXPECT_EQ(kBase + 1, eb.mDate);
    EXPECT_EQ(0x1234, eb.mErrorNo);
    EXPECT_EQ(40, eb.mSequence);

    cQelRecordCredit c("credit_st1_0");
    c.mDate = kBase + 1000;
    c.mKind = 3;
    // The amounts have 24 bits: 16777216 is 1 << 24, so this one loses its top bit and returns as
    // 5, while 16777215 is the largest that fits. Amounts are cut here, not capped.
    c.mBefore = 16777216 + 5;
    c.mAfter = 16777215;
    const cQelRecordCredit cb = roundTrip(c);
    EXPECT_EQ(kBase + 1000, cb.mDate);
    EXPECT_EQ(3, cb.mKind);
    EXPECT_EQ(5u, cb.mBefore);
    EXPECT_EQ(16777215u, cb.mAfter);

    cQelRecordRental r("rent_st1_0");
    r.mReason = 2;
    // Credits have ten bits, so 1024 + 17 returns as 17. The money of 9 is likewise cut to its low
    // part, 1.
    r.mCredits = 1024 + 17;
    r.mMoney = 9;
    const cQelRecordRental rb = roundTrip(r);
    EXPECT_EQ(2, rb.mReason);
    EXPECT_EQ(17u, rb.mCredits);
    EXPECT_EQ(1u, rb.mMoney);

    cQelRecordJackpot j("jackpot_0");
    // A new record has no rank. In three bits -1 becomes 7, and reading turns 7 back into -1, so 7
    // cannot serve as a real rank.
    EXPECT_EQ(-1, j.mRank);
    j.mStation = 5;
    j.mResult = 1;
    // Bit 25 and bit 0. The win has 25 bits, so the upper one is lost and 1 returns.
    j.mWin = 0x2000001;
    const std::vector<u8> ji = j.image();
    // In bits: 101 for the station, 111 for the rank, 1 for the result, and a last 0 that is the
    // top bit of the win.
    EXPECT_EQ(0xBE, ji[4]);  // station 5, rank 7, result
    const cQelRecordJackpot jb = roundTrip(j);
    EXPECT_EQ(-1, jb.mRank);
    EXPECT_EQ(5, jb.mStation);
    EXPECT_EQ(1u, jb.mWin);
    j.mRank = 4;
    EXPECT_EQ(4, roundTrip(j).mRank);
}

TEST(RecordKinds, LastGameDecodesByKind) {
    // The words inside the result block are little-endian, unlike the date and counters of the
    // packed images, which put the high byte first.
    auto le32 = [](u8* p, u32 v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
    };
    // Kind 7: the emergency fields, boss battle win 0 whatever byte 1 holds.
    u8 m[20] = {};
    // The low nibble is the kind, 7, and the high nibble the status, 2.
    m[0] = 0x27;
    m[1] = 9;
    m[2] = 0x21;
    m[3] = 0xC3;  // kind C 3; u16 at 2 = 0xC321: state 3
    // Ten bits of bet, 17 of win, then the dice from bit 27.
    le32(m + 4, 100u | 2000u << 10 | 5u << 27);
    // Eleven bits of boss bet, 14 of its win, then the emergency bet from bit 25.
    le32(m + 16, 7u | 300u << 11 | 99u << 25);
    cQelRecordSatelliteLastGame g("last_game_st1_0");
    // Copying the bytes alone leaves the decoded fields as they were, so decodeResult() has to
    // follow each copy.
    memcpy(g.mResult, m, 20);
    g.decodeResult();
    EXPECT_EQ(7, g.mKind);
    EXPECT_EQ(2, g.mStatus);
    // Byte 1 is 9, but for kind 7 it belongs to the emergency win.
    EXPECT_EQ(0, g.mBossBattleWin);
    EXPECT_EQ(9, g.mEmergencyWin);
    EXPECT_EQ(99, g.mEmergencyBet);
    EXPECT_EQ(3, g.mEmergencyState);
    EXPECT_EQ(1, g.mMinigameKind[0]);
    EXPECT_EQ(2, g.mMinigameKind[1]);
    EXPECT_EQ(3, g.mMinigameKind[2]);
    EXPECT_EQ(100, g.mMinigameBet[0]);
    EXPECT_EQ(2000u, g.mMinigameWin[0]);
    EXPECT_EQ(5, g.mMinigameDice[0]);
    EXPECT_EQ(7, g.mBossBetBet);
    EXPECT_EQ(300u, g.mBossBetWin);

    // Over the network a kind-4 image keeps what kind 7 decoded.
    u8 jp[20] = {};
    jp[0] = 0x04;
    // Rank in bits 0-2, result in bit 3, win from bit 4 up.
    le32(jp + 4, 3u | 1u << 3 | 12345u << 4);
    // Stake in the low 20 bits, then four bits of pockets, then the centre pockets from bit 24.
    le32(jp + 8, 777u | 9u << 20 | 2u << 24);
    std::vector<u8> image(25, 0);
    // The packed record is a four-byte date, the 20 result bytes and the sequence number, 25 in
    // all. A 1 in the date's last byte means one second past the base.
    image[3] = 1;
    memcpy(image.data() + 4, jp, 20);
    image[24] = 6;
    // Applied to the same record on purpose, since a fresh one could not show that earlier fields
    // survive. No decodeResult() is needed, as apply() decodes by itself.
    g.apply(image);
    EXPECT_EQ(4, g.mKind);
    EXPECT_EQ(3, g.mJpRank);
    EXPECT_EQ(1, g.mJpResult);
    EXPECT_EQ(12345u, g.mJpWin);
    EXPECT_EQ(777u, g.mJpStake);
    EXPECT_EQ(9, g.mJpPockets);
    EXPECT_EQ(2, g.mJpCenterPockets);
    EXPECT_EQ(9, g.mEmergencyWin);
    EXPECT_EQ(6, g.mSequence);
    EXPECT_EQ(kBase + 1, g.mDate);

    // Kinds 3, 5, 6 and one past 10.
    g.clearResult();
    memset(m, 0, 20);
    m[0] = 0x03;
    // Two flag bits, one for joined and one for the result, both set.
    m[1] = 3;
    memcpy(g.mResult, m, 20);
    g.decodeResult();
    EXPECT_EQ(1, g.mJpWaitJoined);
    EXPECT_EQ(1, g.mJpWaitResult);
    m[0] = 0x05;
    m[2] = 0xFF;
    // Ten bits of win leave the dice above them: 0x0BFF >> 10 is 2.
    m[3] = 0x0B;  // 0x0BFF: win 0x3FF, dice 2
    memcpy(g.mResult, m, 20);
    g.decodeResult();
    EXPECT_EQ(0x3FFu, g.mPremiumWin);
    EXPECT_EQ(2, g.mPremiumDice);
    memset(m, 0, 20);
    m[0] = 0x1A;
    // Twelve bits of bet, with the win above them. 70000 needs 17 bits, so it shows that the win
    // is wider than 16.
    le32(m + 4, 0xABC | 70000u << 12);
    memcpy(g.mResult, m, 20);
    g.decodeResult();
    EXPECT_EQ(0xABC, g.mLuckyBet);
    EXPECT_EQ(70000u, g.mLuckyWin);
    EXPECT_EQ(1, g.mStatus);
    // Kind 12 with 5 in the status nibble. The status stays at the 1 of the decode before, while
    // the kind itself is still updated.
    m[0] = 0x5C;
    memcpy(g.mResult, m, 20);
    g.decodeResult();
    EXPECT_EQ(12, g.mKind);
    EXPECT_EQ(1, g.mStatus);  // kinds past 10 set nothing more
}

TEST(RecordKinds, InspectionAndIncome) {
    cQelRecordInspectionLotPocketCount p("inspection_lot_pocket_count");
    for (u32 i = 0; i < 21; ++i) p.mPocket[i] = i + 1;
    // The stored total is ignored: the 84-byte image holds just the 21 counts, and reading adds
    // them up again, 21 * 22 / 2 = 231.
    p.mTotal = 5;
    EXPECT_EQ(231u, roundTrip(p).mTotal);

    cQelRecordIncome in("income_total_1");
    // A negative value must keep its sign through the packed form.
    in.mServiceJp = -5;
    in.mGames = 0x01020304;
    in.mDate = kBase + 86400;
    in.mMoneyExtra = 0xBEEF;
    const cQelRecordIncome ib = roundTrip(in);
    EXPECT_EQ(-5, ib.mServiceJp);
    EXPECT_EQ(0x01020304u, ib.mGames);
    EXPECT_EQ(kBase + 86400, ib.mDate);
    EXPECT_EQ(0xBEEF, ib.mMoneyExtra);
    const std::vector<u8> ii = in.image();
    // 0x01 is the top byte of 0x01020304, so counters are written high byte first.
    EXPECT_EQ(0x01, ii[22]);  // games right after the three money words

    cQelRecordAttendant a("income_attendant");
    a.mSaved[5] = 1234567;
    a.mCoins[5] = 200;
    const cQelRecordAttendant ab = roundTrip(a);
    EXPECT_EQ(1234567u, ab.mSaved[5]);
    EXPECT_EQ(200, ab.mCoins[5]);
}

TEST(RecordKinds, MachineryBits) {
    cQelRecordCenterMechanicsPocket p("ct_mecha_pocket");
    p.mSensor[0] = p.mSensor[20] = 1;
    p.mHits[20] = 77;
    const std::vector<u8> pi = p.image();
    // One bit per sensor in a 32-bit word, high byte first: sensor 20 is 0x10 in the second byte,
    // sensor 0 is 0x01 in the fourth.
    EXPECT_EQ((std::vector<u8>{0x00, 0x10, 0x00, 0x01}), std::vector<u8>(pi.begin(), pi.begin() + 4));
    // The 21 hit counts follow as four-byte words, so count 20 occupies bytes 84 to 87 and its low
    // byte ends the image.
    EXPECT_EQ(77, pi[87]);
    const cQelRecordCenterMechanicsPocket pb = roundTrip(p);
    EXPECT_EQ(1, pb.mSensor[20]);
    EXPECT_EQ(0, pb.mSensor[19]);

    cQelRecordCenterMechanicsCenterPocket c("ct_mecha_ct_pocket");
    c.mPocket[3].mMotor = 3;
    c.mPocket[3].mLower = 1;
    c.mPocket[0].mUpper = 1;
    c.mPocket[2].mLowerCount = 42;
    const std::vector<u8> ci = c.image();
    // One nibble per pocket, pocket 3 at the top: motor 3 in the low two bits and 8 for the lower
    // sensor make B. In the next byte the 4 is pocket 0's upper sensor.
    EXPECT_EQ(0xB0, ci[0]);
    EXPECT_EQ(0x04, ci[1]);
    EXPECT_EQ(42u, roundTrip(c).mPocket[2].mLowerCount);

    cQelRecordCenterMechanicsRoulette r("ct_mecha_roulette");
    r.mMotor = 1;
    r.mStirMotor = 2;
    r.mSensor[2] = 1;
    r.mStirSensor = 1;
    r.mStirCount = 9;
    // The 9 is motor 1 plus stir motor 2 << 2, two bits for each motor. The C is the two sensors
    // set above.
    EXPECT_EQ(0xC9, r.image()[0]);
    const cQelRecordCenterMechanicsRoulette rb = roundTrip(r);
    EXPECT_EQ(2, rb.mStirMotor);
    EXPECT_EQ(9u, rb.mStirCount);

    cQelRecordCenterMechanicsLifter l("ct_mecha_lifter");
    l.mMotor = l.mDischarge = 1;
    EXPECT_EQ(0x41, l.image()[0]);

    cQelRecordCenterMechanicsStatus s("ct_mecha_status");
    s.mStationRight[5] = s.mCenterRight = s.mCom2 = 1;
    EXPECT_EQ((std::vector<u8>{0x21, 0x20}), s.image());
}

TEST(RecordKinds, RightHoldersAndValues) {
    cQelRecordRight r("ct_mecha_right");
    // No holder is -1 in the record and F in the packed nibble, and a new record starts without
    // one.
    EXPECT_EQ(std::vector<u8>{0x0F}, r.image());
    r.mHolder = 5;
    EXPECT_EQ(std::vector<u8>{0x05}, r.image());
    r.apply({0x0F});
    EXPECT_EQ(-1, r.mHolder);

    cQelRecordTestModeProjector p("testmode_projector_right");
    // The holder is read from the second byte, whose low nibble F means none. The 7 above it sets
    // the three display flags.
    p.apply({0x02, 0x7F});
    EXPECT_EQ(-1, p.mHolder);
    EXPECT_EQ(1, p.mColorBar);
    EXPECT_EQ(1, p.mAllWhite);
    EXPECT_EQ(1, p.mPosition);

    cQelRecordTestModeSpeaker s("testmode_speaker_right");
    s.mHolder = 3;
    s.mTone = 1;
    EXPECT_EQ((std::vector<u8>{0x03, 0x23}), s.image());

    cQelRecordTestModeClock c("testmode_clock_right");
    c.mTime = kBase + 0x01020304;
    // F for no holder, then the time as a four-byte offset from the base, high byte first.
    EXPECT_EQ((std::vector<u8>{0x0F, 1, 2, 3, 4}), c.image());

    cQelRecordTestModeCenterPocketClear x("testmode_center_pocket_clear_right");
    // FE has every bit but the lowest, and the clear flag still reads 0, so the lowest bit alone
    // decides it.
    x.apply({0x01, 0xFE});
    EXPECT_EQ(1, x.mHolder);
    EXPECT_EQ(0, x.mClear);
}

TEST(RecordKinds, PropertyListings) {
    struct Case {
        std::unique_ptr<cQelRecordBase> record;
        // The first three entries are common to these records and are checked apart, so names[i]
        // belongs to entry 3 + i and the order matters.
        std::vector<const char*> names;  // from the fourth entry on
    };
    Case cases[] = {
        {std::make_unique<cQelRecordRight>("ct_mecha_right"), {"権利取得サテライトNo", "更新フラグ"}},
        {std::make_unique<cQelRecordTestModeProjector>("testmode_projector_right"),
         {"カラーバー表示", "オールホワイト表示", "位置調整表示", "権利取得サテライトNo", "更新フラグ"}},
        {std::make_unique<cQelRecordError>("error_ct_000"), {"日時", "エラーNo", "シーケンシャルNo", "更新フラグ"}},
        {std::make_unique<cQelRecordCenterMechanicsLifter>("ct_mecha_lifter"),
         {"モーター出力", "回転センサー", "回転センサーカウント数", "待機センサー", "待機センサーカウント数",
          "排出センサー", "排出センサーカウント数"}},
    };
    for (Case& c : cases) {
        VxPropertyList list;
        c.record->registerProperties(&list);
        // Stops here on a wrong count, because the loop below indexes the list by the expected
        // names.
        ASSERT_EQ(3 + c.names.size(), list.getCount()) << c.record->getNameText();
        EXPECT_STREQ("Name", list.getAt(0)->getName());
        EXPECT_STREQ(c.record->getNameText(), list.getAt(0)->getString());
        EXPECT_STREQ("Lock", list.getAt(2)->getName());
        // Without a lock the entry reads as -1, all 32 bits set.
        EXPECT_EQ(static_cast<u32>(-1), list.getAt(2)->getU32());
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_STREQ(c.names[i], list.getAt(3 + u32(i))->getName());
    }
    // Values read through the entries; motor outputs carry their attribute.
    cQelRecordCenterMechanicsLifter lifter("ct_mecha_lifter");
    lifter.mRotationCount = 77;
    VxPropertyList list;
    lifter.registerProperties(&list);
    EXPECT_EQ(77u, list.findByName("回転センサーカウント数")->getU32());
    EXPECT_TRUE(list.findByName("モーター出力")->hasAttr(0x0800));
    cQelRecordConfigGame game("config_game");
    VxPropertyList all;
    game.registerProperties(&all);
    // Makes 55 in all. The leading 3 are the common entries, and the factors of 6 are fields
    // listed once per station, so one more such field raises the count by six.
    EXPECT_EQ(3u + 1 + 1 + 1 + 7 + 6 * 4 + 3 + 2 + 6 * 2 + 1, all.getCount());
    // Station names count from 1, so ST-6 is the entry for index 5.
    EXPECT_NE(nullptr, all.findByName("WIN倍率の最低ベット枚数 ST-6"));
}
