/*
 * Turns the configuration and volume records into small fixed images and back, and lists their
 * fields for the property view. Settings with a fixed choice of values travel as an index into a
 * table, others as steps or clamped numbers. A value the form cannot express is replaced by a
 * default or rounded down, with no error, so a record can hold something else after its own image
 * is unpacked. Both ends must therefore share the same tables and bit positions.
 */
#include "game/common/cQelRecordConfig.h"

#include "game/common/QelRecordProperties.h"

VX_DTI_DEFINE(cQelRecordConfigGame, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordConfigExchange, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordPayout, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordSatelliteVolume, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordCenterVolume, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordConfigSystem, cQelRecordBase, 0);

using namespace qelPacked;

namespace {

// The index of value in the list, or the fallback code.
template <typename T, u32 N>
u32 recordConfigCodeOf(const T (&list)[N], u32 value, u32 fallback) {
    // The first match wins. The fallback is a code, not a value: jackpotCode passes 11, which
    // stands for 500000.
    for (u32 i = 0; i < N; ++i)
        if (list[i] == value) return i;
    return fallback;
}

// The position in these tables is what travels, so reordering or inserting a value changes the
// meaning of images from programs with the old table. The tables of four and eight fill their two
// or three bits exactly, so a masked code cannot index past the end. Jackpot has 12 entries in a
// four-bit field and needs the range check in jackpotOf.
constexpr u32 kJackpot[12] = {5000, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 100000, 500000};
constexpr u16 kMinBet[4] = {5, 10, 20, 50};
// Code 3 repeats 20, so the spare code reads back as the same value as the default code 1.
constexpr u16 kWinMinBet[4] = {10, 20, 30, 20};
constexpr u32 kMaxCredit[8] = {1000, 2000, 4000, 5000, 10000, 20000, 50000, 99999};
constexpr u32 kMaxPayout[4] = {400, 500, 1000, 10000};
constexpr u8 kLead[4] = {15, 30, 45, 60};

u8 bit(u32 word, u32 n) { return static_cast<u8>((word >> n) & 1u); }

}  // namespace

u32 cQelRecordConfigGame::betTimeCode(u32 time) {
    // 20 to 60 in steps of 5 become 0 to 8: 45 gives (45 - 20) / 5 = 5. Anything else, such as 47,
    // becomes 0 and reads back as 20. The result fits a nibble, so pack can shift it without a
    // mask.
    return time >= 20 && time <= 60 && time % 5 == 0 ? (time - 20) / 5 : 0;
}
// Codes 9-15 fit the nibble but have no time of their own; they read as 20, the same as code 0.
u8 cQelRecordConfigGame::betTimeOf(u32 code) { return static_cast<u8>(code <= 8 ? 20 + 5 * code : 20); }
u32 cQelRecordConfigGame::jackpotCode(u32 value) { return recordConfigCodeOf(kJackpot, value, 11); }
// Codes 12-15 lie past the table and read as the largest value, which is also what an unlisted
// jackpot is packed as.
u32 cQelRecordConfigGame::jackpotOf(u32 code) { return code < 11 ? kJackpot[code] : 500000; }
u32 cQelRecordConfigGame::minBetCode(u32 value) { return recordConfigCodeOf(kMinBet, value, 1); }
u16 cQelRecordConfigGame::minBetOf(u32 code) { return kMinBet[code & 3]; }
// 20 and unlisted values both give code 1, so an unknown value reads back as 20. Code 3 is never
// produced here.
u32 cQelRecordConfigGame::winMinBetCode(u32 value) { return value == 10 ? 0 : value == 30 ? 2 : 1; }
u16 cQelRecordConfigGame::winMinBetOf(u32 code) { return kWinMinBet[code & 3]; }

void cQelRecordConfigGame::pack(std::vector<u8>& out) const {
    u32 times = betTimeCode(mBetTime);
    // The common bet time has the lowest nibble and day d the one at bit 4 + 4 * d, so day 6 ends
    // at bit 31 and the word is full.
    for (u32 d = 0; d < 7; ++d) times |= betTimeCode(mBetTimeDay[d]) << (4 + 4 * d);
    putU32(out, times);
    // Hundreds in one nibble, 1 to 10. 250 goes as 2 and reads back as 200; below 100 or above
    // 1000 goes as 10, so the result cannot spill into the flags from bit 4 up.
    const u32 bet = mMaxBet < 100 || mMaxBet > 1000 ? 10u : mMaxBet / 100u;
    putU8(out, bet | (mWeekdayBetTime ? 0x10u : 0) | (mMaxPayoutLimit ? 0x20u : 0) | (mEmergencyDisabled ? 0x40u : 0));
    putU8(out, (mTouchSwap[0] ? 1u : 0) | (mTouchSwap[1] ? 2u : 0) | (mTouchSwap[2] ? 4u : 0));
    // A 16-bit word per station: jackpot code in bits 0-3, beginner 4, minimum bet 5-6, small bet
    // 7, win minimum 8-9, play mode 10. Jackpot 20000, minimum bet 20, small bet on, win minimum
    // 30 and play mode 1 give 2 | 0x40 | 0x80 | 0x200 | 0x400 = 0x6C2. Just the lowest bit of the
    // play mode travels, so 2 arrives as 0.
    for (u32 st = 0; st < 6; ++st)
        putU16(out,
               jackpotCode(mJackpotMax[st]) | (mBeginner[st] ? 0x10u : 0) | minBetCode(mMinBet[st]) << 5 |
                   (mSmallBet[st] ? 0x80u : 0) | winMinBetCode(mWinMinBet[st]) << 8 | (mPlayMode[st] & 1u) << 10);
}

void cQelRecordConfigGame::unpack(const u8* p) {
    const u32 times = getU32(p);
    mBetTime = betTimeOf(times & 15);
    for (u32 d = 0; d < 7; ++d) mBetTimeDay[d] = betTimeOf((times >> (4 + 4 * d)) & 15);
    const u32 nibble = p[4] & 15u;
    // Pack never sends 0 or 11-15; if they arrive they read as 1000, matching the default on the
    // way out.
    mMaxBet = static_cast<u16>(nibble >= 1 && nibble <= 10 ? nibble * 100 : 1000);
    mWeekdayBetTime = bit(p[4], 4);
    mMaxPayoutLimit = bit(p[4], 5);
    mEmergencyDisabled = bit(p[4], 6);
    for (u32 pc = 0; pc < 3; ++pc) mTouchSwap[pc] = bit(p[5], pc);
    for (u32 st = 0; st < 6; ++st) {
        // Station words start at 6, after the 4-byte times, the bet byte and the touch byte; the
        // last one ends the image at 18.
        const u32 w = getU16(p + 6 + 2 * st);
        mJackpotMax[st] = jackpotOf(w & 15);
        mBeginner[st] = bit(w, 4);
        mMinBet[st] = minBetOf((w >> 5) & 3);
        mSmallBet[st] = bit(w, 7);
        mWinMinBet[st] = winMinBetOf((w >> 8) & 3);
        mPlayMode[st] = bit(w, 10);
    }
}

void cQelRecordConfigExchange::pack(std::vector<u8>& out) const {
    putU8(out, mCredits);
    putU8(out, mBonusCount);
    putU16(out, mBonusCredits);
    putU8(out, mBonusEnabled ? 1 : 0);
}

void cQelRecordConfigExchange::unpack(const u8* p) {
    mCredits = p[0];
    mBonusCount = p[1];
    mBonusCredits = getU16(p + 2);
    // Any non-zero byte counts as enabled and is stored as 1, so packing the record again gives
    // the same 1.
    mBonusEnabled = p[4] ? 1 : 0;
}

void cQelRecordPayout::pack(std::vector<u8>& out) const {
    putU8(out, mRate);
    // A period past what a byte of hundreds holds travels as the largest.
    putU8(out, mPeriod / 100u > 255u ? 255u : mPeriod / 100u);
    // The tendency keeps two bits, so 4 would go out as 0. The balance flag is at bit 4, with bits
    // 2-3 left 0.
    putU8(out, (mTendency & 3u) | (mBalance ? 0x10u : 0));
    putU8(out, mRateChanges);
}

void cQelRecordPayout::unpack(const u8* p) {
    mRate = p[0];
    // Comes back in whole hundreds: 1250 was sent as 12 and returns as 1200. The largest byte
    // gives 25500, which still fits 16 bits.
    mPeriod = static_cast<u16>(p[1] * 100u);
    mTendency = p[2] & 3u;
    mBalance = bit(p[2], 4);
    mRateChanges = p[3];
}

void cQelRecordSatelliteVolume::pack(std::vector<u8>& out) const {
    u32 w = 0;
    // A nibble per level, level 0 lowest. The mask keeps a level out of its neighbour but wraps
    // instead of clamping: 16 would be sent as 0. A 32-bit word has room for eight levels and no
    // more.
    for (u32 i = 0; i < kLevels; ++i) w |= (mLevel[i] & 15u) << (4 * i);
    putU32(out, w);
}

void cQelRecordSatelliteVolume::unpack(const u8* p) {
    const u32 w = getU32(p);
    for (u32 i = 0; i < kLevels; ++i) mLevel[i] = static_cast<u8>((w >> (4 * i)) & 15u);
}

void cQelRecordCenterVolume::pack(std::vector<u8>& out) const {
    // Nine nibbles do not fit one 32-bit word, so they go as three 16-bit words of three levels
    // each, with the top nibble of each word 0. Level 4 is in bits 4-7 of the second word.
    for (u32 g = 0; g < 3; ++g)
        putU16(out, (mLevel[3 * g] & 15u) | (mLevel[3 * g + 1] & 15u) << 4 | (mLevel[3 * g + 2] & 15u) << 8);
}

void cQelRecordCenterVolume::unpack(const u8* p) {
    for (u32 g = 0; g < 3; ++g) {
        const u32 w = getU16(p + 2 * g);
        for (u32 i = 0; i < 3; ++i) mLevel[3 * g + i] = static_cast<u8>((w >> (4 * i)) & 15u);
    }
}

void cQelRecordConfigSystem::pack(std::vector<u8>& out) const {
    // Bit 0 is the eco mode, bits 1-3 the credit code, bit 4 the attendant, bits 5-6 the payout
    // code and bit 7 the interrupt. An unlisted credit limit goes as code 4 (10000), an unlisted
    // payout limit as code 2 (1000).
    putU8(out,
          (mEcoMode ? 1u : 0) | recordConfigCodeOf(kMaxCredit, mMaxCredit, 4) << 1 | (mPayoutByAttendant ? 0x10u : 0) |
              recordConfigCodeOf(kMaxPayout, mMaxPayout, 2) << 5 | (mPayoutInterrupt ? 0x80u : 0));
    // An hour or minute outside the clock becomes 0 on its own, without touching the other.
    // Minutes go in steps of 5, rounded down.
    const u32 hour = mClosingHour > 23 ? 0u : mClosingHour;
    const u32 minute = mClosingMinute >= 60 ? 0u : mClosingMinute / 5u;
    // Announce flag in bit 0, lead code in bits 1-2, hour in 3-7, minute step in 8-11. 22:47 with
    // the announcement on and a lead of 30 gives 1 | 2 | 22 << 3 | 9 << 8 = 0x9B3, which reads
    // back as 22:45.
    putU16(out,
           (mClosingAnnounce ? 1u : 0) | recordConfigCodeOf(kLead, mClosingLead, 1) << 1 | hour << 3 | minute << 8);
}

void cQelRecordConfigSystem::unpack(const u8* p) {
    mEcoMode = bit(p[0], 0);
    mMaxCredit = kMaxCredit[(p[0] >> 1) & 7];
    mPayoutByAttendant = bit(p[0], 4);
    mMaxPayout = kMaxPayout[(p[0] >> 5) & 3];
    mPayoutInterrupt = bit(p[0], 7);
    const u32 w = getU16(p + 1);
    mClosingAnnounce = bit(w, 0);
    mClosingLead = kLead[(w >> 1) & 3];
    const u32 hour = (w >> 3) & 31;
    // Five bits reach 31 and the four minute bits reach 15, so hours 24-31 and minute steps 12-15
    // are possible in an image and read as 0.
    mClosingHour = static_cast<u8>(hour > 23 ? 0 : hour);
    const u32 minute = (w >> 8) & 15;
    mClosingMinute = static_cast<u8>(minute > 11 ? 0 : minute * 5);
}

// ---- property entries ----

using namespace qelRecordProperties;

void cQelRecordConfigGame::addRecordProperties(VxPropertyList* l) {
    // Day 0 is Sunday, which fixes the meaning of the day nibbles in the packed form as well.
    static constexpr const char* kDays[7] = {
        "ベットタイム曜日別 SUN", "ベットタイム曜日別 MON", "ベットタイム曜日別 TUE", "ベットタイム曜日別 WED",
        "ベットタイム曜日別 THU", "ベットタイム曜日別 FRI", "ベットタイム曜日別 SAT"};
    static constexpr const char* kMin[6] = {"最低ベット枚数 ST-1", "最低ベット枚数 ST-2", "最低ベット枚数 ST-3",
                                            "最低ベット枚数 ST-4", "最低ベット枚数 ST-5", "最低ベット枚数 ST-6"};
    static constexpr const char* kSmall[6] = {"小ベット枚数 ST-1", "小ベット枚数 ST-2", "小ベット枚数 ST-3",
                                              "小ベット枚数 ST-4", "小ベット枚数 ST-5", "小ベット枚数 ST-6"};
    static constexpr const char* kJp[6] = {"JP最大数 ST-1", "JP最大数 ST-2", "JP最大数 ST-3",
                                           "JP最大数 ST-4", "JP最大数 ST-5", "JP最大数 ST-6"};
    static constexpr const char* kBeginner[6] = {"初心者モード ST-1", "初心者モード ST-2", "初心者モード ST-3",
                                                 "初心者モード ST-4", "初心者モード ST-5", "初心者モード ST-6"};
    static constexpr const char* kSwap[3] = {"タッチパネル入換 PC-1", "タッチパネル入換 PC-2", "タッチパネル入換 PC-3"};
    static constexpr const char* kWin[6] = {"WIN倍率の最低ベット枚数 ST-1", "WIN倍率の最低ベット枚数 ST-2",
                                            "WIN倍率の最低ベット枚数 ST-3", "WIN倍率の最低ベット枚数 ST-4",
                                            "WIN倍率の最低ベット枚数 ST-5", "WIN倍率の最低ベット枚数 ST-6"};
    static constexpr const char* kPlay[6] = {"プレイモード ST-1", "プレイモード ST-2", "プレイモード ST-3",
                                             "プレイモード ST-4", "プレイモード ST-5", "プレイモード ST-6"};
    field<VX_TYPE_U16>(l, this, "最大ベット枚数", &mMaxBet);
    field<VX_TYPE_BOOL>(l, this, "ベットタイム曜日別有効", &mWeekdayBetTime);
    field<VX_TYPE_U8>(l, this, "ベットタイム", &mBetTime);
    for (u32 d = 0; d < 7; ++d) field<VX_TYPE_U8>(l, this, kDays[d], &mBetTimeDay[d]);
    for (u32 s = 0; s < 6; ++s) field<VX_TYPE_U16>(l, this, kMin[s], &mMinBet[s]);
    for (u32 s = 0; s < 6; ++s) field<VX_TYPE_BOOL>(l, this, kSmall[s], &mSmallBet[s]);
    for (u32 s = 0; s < 6; ++s) field<VX_TYPE_U32>(l, this, kJp[s], &mJackpotMax[s]);
    for (u32 s = 0; s < 6; ++s) field<VX_TYPE_BOOL>(l, this, kBeginner[s], &mBeginner[s]);
    for (u32 p = 0; p < 3; ++p) field<VX_TYPE_BOOL>(l, this, kSwap[p], &mTouchSwap[p]);
    field<VX_TYPE_BOOL>(l, this, "最大払い出し枚数制限", &mMaxPayoutLimit);
    field<VX_TYPE_BOOL>(l, this, "緊急イベント無効", &mEmergencyDisabled);
    for (u32 s = 0; s < 6; ++s) field<VX_TYPE_U16>(l, this, kWin[s], &mWinMinBet[s]);
    for (u32 s = 0; s < 6; ++s) field<VX_TYPE_U8>(l, this, kPlay[s], &mPlayMode[s]);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordConfigExchange::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_U8>(l, this, "交換クレジット数", &mCredits);
    field<VX_TYPE_U8>(l, this, "オマケ枚数", &mBonusCount);
    field<VX_TYPE_U16>(l, this, "オマケクレジット数", &mBonusCredits);
    field<VX_TYPE_BOOL>(l, this, "オマケ有効フラグ", &mBonusEnabled);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

// The count of rate changes travels in the image but gets no entry here.
void cQelRecordPayout::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_U8>(l, this, "P/O率設定値", &mRate);
    field<VX_TYPE_U16>(l, this, "P/O補正周期", &mPeriod);
    field<VX_TYPE_U8>(l, this, "P/O取得傾向", &mTendency);
    field<VX_TYPE_BOOL>(l, this, "P/Oバランス", &mBalance);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordSatelliteVolume::addRecordProperties(VxPropertyList* l) {
    // The labels follow the level order, which is also the nibble order in the image; moving one
    // without the other would show a level under the wrong name.
    static constexpr const char* kLabels[kLevels] = {
        "SE",         "VOICE",   "ジャックポットSE", "ジャックポットVOICE", "アドバタイズSE", "アドバタイズVOICE",
        "システムSE", "エラーSE"};
    for (u32 i = 0; i < kLevels; ++i) field<VX_TYPE_U8>(l, this, kLabels[i], &mLevel[i]);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordCenterVolume::addRecordProperties(VxPropertyList* l) {
    // Same tie between label and level index as in the satellite's list; each group of three here
    // is one 16-bit word of the image.
    static constexpr const char* kLabels[kLevels] = {"SE",
                                                     "BGM",
                                                     "VOICE",
                                                     "アドバタイズSE",
                                                     "アドバタイズBGM",
                                                     "アドバタイズVOICE",
                                                     "ジャックポットSE",
                                                     "ジャックポットBGM",
                                                     "ジャックポットVOICE"};
    for (u32 i = 0; i < kLevels; ++i) field<VX_TYPE_U8>(l, this, kLabels[i], &mLevel[i]);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordConfigSystem::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_U32>(l, this, "最大クレジット枚数", &mMaxCredit);
    field<VX_TYPE_U32>(l, this, "最大払い出し枚数", &mMaxPayout);
    field<VX_TYPE_BOOL>(l, this, "払い出しアテンダント", &mPayoutByAttendant);
    field<VX_TYPE_BOOL>(l, this, "払い出し中断有効", &mPayoutInterrupt);
    field<VX_TYPE_BOOL>(l, this, "エコモード", &mEcoMode);
    field<VX_TYPE_BOOL>(l, this, "閉店アナウンス有効", &mClosingAnnounce);
    field<VX_TYPE_U8>(l, this, "閉店時間(時)", &mClosingHour);
    field<VX_TYPE_U8>(l, this, "閉店時間(分)", &mClosingMinute);
    field<VX_TYPE_U8>(l, this, "閉店アナウンス告知時間", &mClosingLead);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}
