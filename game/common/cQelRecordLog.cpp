/*
 * Turns five kinds of ring log entry into fixed-size byte runs and back, and offers their members
 * as named properties. Each pack appends the date in four bytes first and the sequence byte last,
 * with the kind's own data between, and the matching unpack reads the same offsets, so the two
 * must change together with the size in the header. The last-game record differs: it carries its
 * twenty result bytes whole, and unpack has decodeResult spread them over the members. Nothing
 * flows back from those members into the bytes.
 */
#include "game/common/cQelRecordLog.h"

#include <string.h>

#include "game/common/QelRecordProperties.h"

VX_DTI_DEFINE(cQelRecordError, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordCredit, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordRental, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordJackpot, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordSatelliteLastGame, cQelRecordBase, 0);

using namespace qelPacked;

void cQelRecordError::pack(std::vector<u8>& out) const {
    putU32(out, packDate(mDate));
    putU16(out, mErrorNo);
    putU8(out, mSequence);
}

// Reads fixed offsets with no length check, so the caller must supply all 7 bytes: date at 0,
// error number at 4, sequence at 6.
void cQelRecordError::unpack(const u8* p) {
    mDate = unpackDate(getU32(p));
    mErrorNo = getU16(p + 4);
    mSequence = p[6];
}

void cQelRecordCredit::pack(std::vector<u8>& out) const {
    // One 64-bit word holds the kind in bits 0-15, the credits before in 16-39 and the credits
    // after in 40-63. The masks keep an oversized value from spilling into its neighbour. Kind 4
    // with 10 credits becoming 110 gives the low half 0x000A0004 and the high half 0x00006E00.
    const u64 v = (static_cast<u64>(static_cast<u32>(mKind)) & 0xFFFFu) |
        (static_cast<u64>(mBefore) & 0xFFFFFFu) << 16 | (static_cast<u64>(mAfter) & 0xFFFFFFu) << 40;
    putU32(out, packDate(mDate));
    putU32(out, static_cast<u32>(v));
    putU32(out, static_cast<u32>(v >> 32));
    putU8(out, mSequence);
}

void cQelRecordCredit::unpack(const u8* p) {
    mDate = unpackDate(getU32(p));
    // The low half was written first. Both halves must be joined before the fields are cut out,
    // because the credits before straddle them: 16 bits in the low half, 8 in the high one.
    const u64 v = static_cast<u64>(getU32(p + 4)) | static_cast<u64>(getU32(p + 8)) << 32;
    mKind = static_cast<s32>(v & 0xFFFFu);
    mBefore = static_cast<u32>((v >> 16) & 0xFFFFFFu);
    mAfter = static_cast<u32>((v >> 40) & 0xFFFFFFu);
    mSequence = p[12];
}

void cQelRecordRental::pack(std::vector<u8>& out) const {
    putU32(out, packDate(mDate));
    // Three fields fill the 16 bits exactly: reason in 13-15, credits in 3-12, money in 0-2.
    // Reason 1, 100 credits and 1 coin make 0x2000 + 0x320 + 1 = 0x2321. Credits above 1023 or
    // money above 7 lose their high bits.
    putU16(out, (static_cast<u32>(mReason) & 7u) << 13 | (mCredits & 0x3FFu) << 3 | (mMoney & 7u));
    putU8(out, mSequence);
}

void cQelRecordRental::unpack(const u8* p) {
    mDate = unpackDate(getU32(p));
    const u32 r = getU16(p + 4);
    mReason = static_cast<s32>(r >> 13);
    mCredits = (r >> 3) & 0x3FFu;
    mMoney = r & 7u;
    mSequence = p[6];
}

void cQelRecordJackpot::pack(std::vector<u8>& out) const {
    // A rank outside 0-6 takes the spare code 7, so -1 fits the three unsigned bits and unpack can
    // restore it. Any other rank out of range also comes back as -1.
    const u32 rank = mRank < 0 || mRank > 6 ? 7u : static_cast<u32>(mRank);
    putU32(out, packDate(mDate));
    // Station in bits 29-31, rank in 26-28, result in 25, win in 0-24. Station 2, rank 0, a result
    // and a win of 500 make 0x420001F4. The result is tested, not masked, so any nonzero value
    // travels as 1.
    putU32(out, (static_cast<u32>(mStation) & 7u) << 29 | rank << 26 | (mResult ? 1u << 25 : 0) | (mWin & 0x1FFFFFFu));
    putU8(out, mSequence);
}

void cQelRecordJackpot::unpack(const u8* p) {
    mDate = unpackDate(getU32(p));
    const u32 w = getU32(p + 4);
    mStation = static_cast<s32>(w >> 29);
    const u32 rank = (w >> 26) & 7u;
    mRank = rank == 7 ? -1 : static_cast<s32>(rank);
    mResult = static_cast<u8>((w >> 25) & 1u);
    mWin = w & 0x1FFFFFFu;
    mSequence = p[8];
}

void cQelRecordSatelliteLastGame::pack(std::vector<u8>& out) const {
    putU32(out, packDate(mDate));
    // The raw bytes are what travels. A change made only to a decoded member is not packed;
    // mResult has to hold it.
    out.insert(out.end(), mResult, mResult + sizeof mResult);
    putU8(out, mSequence);
}

void cQelRecordSatelliteLastGame::unpack(const u8* p) {
    mDate = unpackDate(getU32(p));
    memcpy(mResult, p + 4, sizeof mResult);
    mSequence = p[24];
    // Must follow the memcpy, since the decoding reads mResult and not the incoming data.
    decodeResult();
}

// Empties the result and its decoded view but leaves the date, sequence and update flag alone, so
// the entry keeps its place in the log.
void cQelRecordSatelliteLastGame::clearResult() {
    mKind = mStatus = 0;
    mBossBattleWin = 0;
    for (u32 i = 0; i < 3; ++i) {
        mMinigameKind[i] = 0;
        mMinigameBet[i] = 0;
        mMinigameWin[i] = 0;
        mMinigameDice[i] = 0;
    }
    mBossBetBet = 0;
    mBossBetWin = 0;
    mLuckyBet = 0;
    mLuckyWin = 0;
    // -1 means no rank; 0 is a real one.
    mJpRank = -1;
    mJpResult = 0;
    mJpWin = mJpStake = 0;
    mJpPockets = mJpCenterPockets = 0;
    mJpWaitJoined = mJpWaitResult = 0;
    mPremiumWin = 0;
    mPremiumDice = 0;
    mEmergencyBet = mEmergencyWin = 0;
    mEmergencyState = 0;
    memset(mResult, 0, sizeof mResult);
}

// Byte 0 gives the game kind in its low half and the status in its high half; the kind then
// decides how the other bytes are read. The same bytes mean different things for different kinds,
// so the kind must be known first.
void cQelRecordSatelliteLastGame::decodeResult() {
    const u8* b = mResult;
    // Words are put together byte by byte, which gives the same result whatever the host's byte
    // order and needs no alignment.
    auto u16at = [b](u32 k) { return static_cast<u32>(b[k] | b[k + 1] << 8); };
    auto u32at = [b](u32 k) {
        return static_cast<u32>(b[k]) | static_cast<u32>(b[k + 1]) << 8 | static_cast<u32>(b[k + 2]) << 16 |
            static_cast<u32>(b[k + 3]) << 24;
    };
    // The game types the seat data packs (cQelDataSatellite::LastGameType).
    enum : s32 {
        kNormal = 1,
        kBoss = 2,
        kPremiumChance = 3,
        kJackpot = 4,
        kPremiumGame = 5,
        kLucky1 = 6,
        kNormalEmergency = 7,
        kAdvertise = 8,
        kBetTime = 9,
        kLucky2 = 10,
    };
    mKind = b[0] & 0x0F;
    // Kind 0 and kinds 11-15 stop here. mKind already holds the new value by then, while the
    // status and all other decoded members still show the earlier result.
    if (mKind < kNormal || mKind > kLucky2) return;
    mStatus = b[0] >> 4;
    switch (mKind) {
        case kNormal:
        case kBoss:
        case kNormalEmergency:
        case kAdvertise:
        case kBetTime: {
            mBossBattleWin = b[1];
            // The 16 bits at byte 2 hold three four-bit minigame kinds in bits 0-11; byte 3's low
            // half is the third. The top two bits are the emergency state, read further down.
            mMinigameKind[0] = static_cast<s32>(u16at(2) & 0x0F);
            mMinigameKind[1] = static_cast<s32>((u16at(2) >> 4) & 0x0F);
            mMinigameKind[2] = b[3] & 0x0F;
            for (u32 n = 0; n < 3; ++n) {
                // One word per minigame, at bytes 4, 8 and 12: bet in bits 0-9, win in 10-26, dice
                // in 27-29. The word 0x0800780A reads as bet 10, win 30 and one die.
                const u32 x = u32at(4 + 4 * n);
                mMinigameBet[n] = static_cast<u16>(x & 0x3FF);
                mMinigameWin[n] = (x >> 10) & 0x1FFFF;
                mMinigameDice[n] = static_cast<u8>((x >> 27) & 7);
            }
            // The last word, bytes 16-19: boss bet in bits 0-10, its win in 11-24, and for an
            // emergency game that game's bet in 25-31.
            const u32 y = u32at(16);
            mBossBetBet = static_cast<u16>(y & 0x7FF);
            mBossBetWin = (y >> 11) & 0x3FFF;
            // An emergency game uses byte 1 for its own win, so the value stored above as the boss
            // battle win is moved over and the boss battle win set back to 0.
            if (mKind == kNormalEmergency) {
                mEmergencyWin = b[1];
                mEmergencyBet = static_cast<u8>((y >> 25) & 0x7F);
                mBossBattleWin = 0;
                mEmergencyState = static_cast<s32>(u16at(2) >> 14);
            }
            break;
        }
        case kPremiumChance:
            mJpWaitJoined = b[1] & 1;
            mJpWaitResult = (b[1] >> 1) & 1;
            break;
        case kJackpot: {
            // The word at byte 4 describes the draw's outcome and the one at byte 8 its stake and
            // pockets. The win and the stake have 20 bits each, so they reach 1048575 at most.
            const u32 x = u32at(4);
            mJpRank = static_cast<s32>(x & 7);
            mJpResult = static_cast<u8>((x >> 3) & 1);
            mJpWin = (x >> 4) & 0xFFFFF;
            const u32 z = u32at(8);
            mJpStake = z & 0xFFFFF;
            mJpPockets = static_cast<u8>((z >> 20) & 0x0F);
            mJpCenterPockets = static_cast<u8>((z >> 24) & 3);
            break;
        }
        case kPremiumGame:
            mPremiumWin = u16at(2) & 0x3FF;
            mPremiumDice = static_cast<u8>((u16at(2) >> 10) & 0x3F);
            break;
        case kLucky1:
        case kLucky2:
            // Bet and win share the word at byte 4. The bet fits its low 12 bits, but the win runs
            // from bit 12 to bit 28 and needs the full 32-bit read: 0x00064005 is bet 5, win 100.
            mLuckyBet = static_cast<u16>(u16at(4) & 0xFFF);
            mLuckyWin = (u32at(4) >> 12) & 0x1FFFF;
            break;
        default: break;
    }
}

// ---- property entries ----

using namespace qelRecordProperties;

// Each entry is given the member's address, so the type tag has to match the member's width; the
// one-byte flags go in as BOOL.
void cQelRecordError::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
    field<VX_TYPE_U16>(l, this, "エラーNo", &mErrorNo);
    field<VX_TYPE_U8>(l, this, kSequence, &mSequence);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordCredit::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
    field<VX_TYPE_S32>(l, this, "操作内容", &mKind);
    field<VX_TYPE_U32>(l, this, "変化前クレジット数", &mBefore);
    field<VX_TYPE_U32>(l, this, "変化後クレジット数", &mAfter);
    field<VX_TYPE_U8>(l, this, kSequence, &mSequence);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordRental::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
    field<VX_TYPE_S32>(l, this, "使用理由", &mReason);
    field<VX_TYPE_U32>(l, this, "クレジット数", &mCredits);
    field<VX_TYPE_U32>(l, this, "使用したお金", &mMoney);
    field<VX_TYPE_U8>(l, this, kSequence, &mSequence);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordJackpot::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
    field<VX_TYPE_S32>(l, this, "サテライトNo", &mStation);
    field<VX_TYPE_S32>(l, this, "JPランク", &mRank);
    field<VX_TYPE_BOOL>(l, this, "結果", &mResult);
    field<VX_TYPE_U32>(l, this, "WIN枚数", &mWin);
    field<VX_TYPE_U8>(l, this, kSequence, &mSequence);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordSatelliteLastGame::addRecordProperties(VxPropertyList* l) {
    // One row per minigame and one column per member, in the order kind, bet, win, dice. The loop
    // below relies on both orders.
    static constexpr const char* kGame[3][4] = {
        {"ミニゲームＡ種別", "ミニゲームＡBET数", "ミニゲームＡWIN数", "ミニゲームＡサイコロ獲得数"},
        {"ミニゲームＢ種別", "ミニゲームＢBET数", "ミニゲームＢWIN数", "ミニゲームＢサイコロ獲得数"},
        {"ミニゲームＣ種別", "ミニゲームＣBET数", "ミニゲームＣWIN数", "ミニゲームＣサイコロ獲得数"}};
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
    field<VX_TYPE_S32>(l, this, "ゲーム種別", &mKind);
    field<VX_TYPE_S32>(l, this, "ステータス", &mStatus);
    field<VX_TYPE_U8>(l, this, "ボスバトルWIN数", &mBossBattleWin);
    for (u32 g = 0; g < 3; ++g) {
        field<VX_TYPE_S32>(l, this, kGame[g][0], &mMinigameKind[g]);
        field<VX_TYPE_U16>(l, this, kGame[g][1], &mMinigameBet[g]);
        field<VX_TYPE_U32>(l, this, kGame[g][2], &mMinigameWin[g]);
        field<VX_TYPE_U8>(l, this, kGame[g][3], &mMinigameDice[g]);
    }
    field<VX_TYPE_U16>(l, this, "ボスベットBET数", &mBossBetBet);
    field<VX_TYPE_U32>(l, this, "ボスベットWIN数", &mBossBetWin);
    field<VX_TYPE_U16>(l, this, "ラッキーBET数", &mLuckyBet);
    field<VX_TYPE_U32>(l, this, "ラッキーWIN数", &mLuckyWin);
    field<VX_TYPE_S32>(l, this, "JP抽選ランク", &mJpRank);
    field<VX_TYPE_BOOL>(l, this, "JP抽選結果", &mJpResult);
    field<VX_TYPE_U32>(l, this, "JP抽選WIN数", &mJpWin);
    field<VX_TYPE_U32>(l, this, "JP抽選挑戦枚数", &mJpStake);
    field<VX_TYPE_U8>(l, this, "JP抽選入賞ポケット数", &mJpPockets);
    field<VX_TYPE_U8>(l, this, "JP抽選入賞センターポケット数", &mJpCenterPockets);
    field<VX_TYPE_BOOL>(l, this, "JP待機参加", &mJpWaitJoined);
    field<VX_TYPE_BOOL>(l, this, "JP待機結果", &mJpWaitResult);
    field<VX_TYPE_U32>(l, this, "プレミアムWIN数", &mPremiumWin);
    field<VX_TYPE_U8>(l, this, "プレミアムサイコロ獲得数", &mPremiumDice);
    field<VX_TYPE_U8>(l, this, "緊急ファイナルBET数", &mEmergencyBet);
    field<VX_TYPE_U8>(l, this, "緊急ファイナルWIN数", &mEmergencyWin);
    field<VX_TYPE_S32>(l, this, "緊急ファイナル状態", &mEmergencyState);
    field<VX_TYPE_U8>(l, this, kSequence, &mSequence);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}
