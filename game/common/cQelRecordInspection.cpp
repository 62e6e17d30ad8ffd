/*
 * Turns the inspection and income records into packed bytes and back, and lists their members
 * under Japanese labels for the property list. The bytes carry no tags or lengths, so each unpack
 * must read the same order and widths that its pack writes, at fixed offsets. A change to one side
 * needs the same change on the other and in the size the header gives for the kind. Update flags
 * stay out of the packed bytes, and the order of the property entries has no effect on them.
 */
#include "game/common/cQelRecordInspection.h"

#include "game/common/QelRecordProperties.h"

VX_DTI_DEFINE(cQelRecordInspectionPlayProfile, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordInspectionLotPocketCount, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordInspectionEventLog, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordInspectionJackpot, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordInspectionCenterPocket, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordInspectionGamesBall, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordIncome, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordAttendant, cQelRecordBase, 0);

using namespace qelPacked;

namespace {
void putAll(std::vector<u8>& out, const u32* v, u32 n) {
    for (u32 i = 0; i < n; ++i) putU32(out, v[i]);
}
// Each value takes 4 bytes, so v[3] comes from bytes 12 to 15.
void getAll(const u8* p, u32* v, u32 n) {
    for (u32 i = 0; i < n; ++i) v[i] = getU32(p + 4 * i);
}
}  // namespace

// The Counter enum is the packed order: 20 counters make the 80 bytes, and EXTRA, index 10, starts
// at byte 40. A counter inserted in the middle would move all those behind it.
void cQelRecordInspectionPlayProfile::pack(std::vector<u8>& out) const { putAll(out, mCount, COUNTERS); }
void cQelRecordInspectionPlayProfile::unpack(const u8* p) { getAll(p, mCount, COUNTERS); }

void cQelRecordInspectionLotPocketCount::pack(std::vector<u8>& out) const { putAll(out, mPocket, 21); }
void cQelRecordInspectionLotPocketCount::unpack(const u8* p) {
    getAll(p, mPocket, 21);
    // The sum starts from zero on each unpack; otherwise a record that is unpacked twice would
    // count its pockets twice.
    mTotal = 0;
    for (u32 c : mPocket) mTotal += c;
}

// The kind comes before the sequence here, at bytes 4 and 5, while cQelRecordFields puts the
// sequence directly after the date.
void cQelRecordInspectionEventLog::pack(std::vector<u8>& out) const {
    putU32(out, packDate(mDate));
    putU8(out, mKind);
    putU8(out, mSequence);
}
void cQelRecordInspectionEventLog::unpack(const u8* p) {
    mDate = unpackDate(getU32(p));
    mKind = p[4];
    mSequence = p[5];
}

// Two 32-bit totals and a 16-bit count make 10 bytes, with the count at byte 8.
void cQelRecordInspectionJackpot::pack(std::vector<u8>& out) const {
    putU32(out, mTotalWin);
    putU32(out, mTotalTries);
    putU16(out, mWins);
}
void cQelRecordInspectionJackpot::unpack(const u8* p) {
    mTotalWin = getU32(p);
    mTotalTries = getU32(p + 4);
    mWins = getU16(p + 8);
}

// packDate brings the 64-bit date down to 32 bits, so the two counts follow at bytes 4 and 8.
void cQelRecordInspectionCenterPocket::pack(std::vector<u8>& out) const {
    putU32(out, packDate(mDate));
    putU32(out, mTries);
    putU32(out, mEntries);
}
void cQelRecordInspectionCenterPocket::unpack(const u8* p) {
    mDate = unpackDate(getU32(p));
    mTries = getU32(p + 4);
    mEntries = getU32(p + 8);
}

// Index i counts the games that ended with ball i + 3, so index 0 is the 3rd ball and index 17 the
// 20th.
void cQelRecordInspectionGamesBall::pack(std::vector<u8>& out) const { putAll(out, mCount, 18); }
void cQelRecordInspectionGamesBall::unpack(const u8* p) { getAll(p, mCount, 18); }

// The fields are packed without padding, 38 bytes in all. The three 16-bit money fields put the
// later 32-bit values off 4-byte boundaries, so the layout differs from that of the members in
// memory.
void cQelRecordIncome::pack(std::vector<u8>& out) const {
    putU32(out, mMedalsIn);
    putU32(out, mMedalsOut);
    putU32(out, mBet);
    putU32(out, mWin);
    putU16(out, mMoneyIn);
    putU16(out, mMoneyRental);
    putU16(out, mMoneyExtra);
    putU32(out, mGames);
    // The value is signed and travels as its 32-bit pattern: -3 goes out as 0xFFFFFFFD, and the
    // cast in unpack makes it -3 again.
    putU32(out, static_cast<u32>(mServiceJp));
    putU16(out, mServiceJpc);
    putU16(out, mServiceDice);
    putU32(out, packDate(mDate));
}
void cQelRecordIncome::unpack(const u8* p) {
    mMedalsIn = getU32(p);
    mMedalsOut = getU32(p + 4);
    mBet = getU32(p + 8);
    mWin = getU32(p + 12);
    mMoneyIn = getU16(p + 16);
    mMoneyRental = getU16(p + 18);
    mMoneyExtra = getU16(p + 20);
    // Byte 22 is 16 bytes of 32-bit totals plus three 16-bit money fields.
    mGames = getU32(p + 22);
    mServiceJp = static_cast<s32>(getU32(p + 26));
    mServiceJpc = getU16(p + 30);
    mServiceDice = getU16(p + 32);
    mDate = unpackDate(getU32(p + 34));
}

// The six medal counts fill bytes 0 to 23 and the coin counts follow with one byte per station, so
// index 3 has its coins at byte 27.
void cQelRecordAttendant::pack(std::vector<u8>& out) const {
    putAll(out, mSaved, 6);
    for (u8 c : mCoins) putU8(out, c);
}
void cQelRecordAttendant::unpack(const u8* p) {
    getAll(p, mSaved, 6);
    for (u32 i = 0; i < 6; ++i) mCoins[i] = p[24 + i];
}

// ---- property entries ----

using namespace qelRecordProperties;

// Entries are picked by enum index, so they can stand in another order than the packed one. The
// array entries take a first element and a length, which must match the enum's gaps: 6 from
// MINIGAME_BET and 5 from EXTRA.
void cQelRecordInspectionPlayProfile::addRecordProperties(VxPropertyList* l) {
    l->addMemberArrayCount<VX_TYPE_U32>(this, "ミニゲームベット回数", &mCount[MINIGAME_BET], 6);
    field<VX_TYPE_U32>(l, this, "ボスベット回数", &mCount[BOSS_BET]);
    field<VX_TYPE_U32>(l, this, "サイコロ獲得数", &mCount[DICE]);
    field<VX_TYPE_U32>(l, this, "ミニゲーム同時ベット回数[S]", &mCount[SIMULTANEOUS]);
    field<VX_TYPE_U32>(l, this, "ミニゲーム同時ベット回数[D]", &mCount[SIMULTANEOUS + 1]);
    field<VX_TYPE_U32>(l, this, "ミニゲーム同時ベット回数[T]", &mCount[SIMULTANEOUS + 2]);
    l->addMemberArrayCount<VX_TYPE_U32>(this, "エクストラ回数", &mCount[EXTRA], 5);
    field<VX_TYPE_U32>(l, this, "ボスバトル回数", &mCount[BOSS_BATTLE]);
    field<VX_TYPE_U32>(l, this, "JP抽選回数", &mCount[JP_LOTTERY]);
    field<VX_TYPE_U32>(l, this, "プレミアムゲーム回数", &mCount[PREMIUM]);
    field<VX_TYPE_U32>(l, this, "ラッキーBET回数", &mCount[LUCKY_BET]);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordInspectionLotPocketCount::addRecordProperties(VxPropertyList* l) {
    fields<VX_TYPE_U32>(l, this, "ポケット入賞数", mPocket);
    field<VX_TYPE_U32>(l, this, "総入賞数", &mTotal);
}

void cQelRecordInspectionEventLog::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
    field<VX_TYPE_U8>(l, this, "事象種別", &mKind);
    field<VX_TYPE_U8>(l, this, kSequence, &mSequence);
    field<VX_TYPE_BOOL>(l, this, kUpdate, &mUpdate);
}

void cQelRecordInspectionJackpot::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_U32>(l, this, "総獲得WIN", &mTotalWin);
    field<VX_TYPE_U32>(l, this, "総挑戦回数", &mTotalTries);
    field<VX_TYPE_U16>(l, this, "総ジャックポット獲得回数", &mWins);
}

void cQelRecordInspectionCenterPocket::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
    field<VX_TYPE_U32>(l, this, "解放時投入回数", &mTries);
    field<VX_TYPE_U32>(l, this, "入賞回数", &mEntries);
}

// Label and counter share the index, so the labels must run from the 3rd ball to the 20th without
// a gap.
void cQelRecordInspectionGamesBall::addRecordProperties(VxPropertyList* l) {
    static constexpr const char* kBalls[18] = {"３球目",   "４球目",   "５球目",   "６球目",   "７球目",   "８球目",
                                               "９球目",   "１０球目", "１１球目", "１２球目", "１３球目", "１４球目",
                                               "１５球目", "１６球目", "１７球目", "１８球目", "１９球目", "２０球目"};
    for (u32 i = 0; i < 18; ++i) field<VX_TYPE_U32>(l, this, kBalls[i], &mCount[i]);
}

void cQelRecordIncome::addRecordProperties(VxPropertyList* l) {
    field<VX_TYPE_U32>(l, this, "メダルIN", &mMedalsIn);
    field<VX_TYPE_U32>(l, this, "メダルOUT", &mMedalsOut);
    field<VX_TYPE_U32>(l, this, "BET", &mBet);
    field<VX_TYPE_U32>(l, this, "WIN", &mWin);
    field<VX_TYPE_U16>(l, this, "(投入された)お金", &mMoneyIn);
    field<VX_TYPE_U16>(l, this, "(消費された)お金(貸出)", &mMoneyRental);
    field<VX_TYPE_U16>(l, this, "(消費された)お金(エクストラ)", &mMoneyExtra);
    field<VX_TYPE_U32>(l, this, "ゲーム数", &mGames);
    // This is the one signed entry of the record; as an unsigned type, a negative change would
    // show as a huge number.
    field<VX_TYPE_S32>(l, this, "サービスJP枚数変動値", &mServiceJp);
    field<VX_TYPE_U16>(l, this, "サービスJPC追加数", &mServiceJpc);
    field<VX_TYPE_U16>(l, this, "サービスサイコロ追加数", &mServiceDice);
    field<VX_TYPE_S64>(l, this, kDate, &mDate);
}

// Labels count stations from 1 and the array from 0, so mSaved[0] belongs to the first label.
void cQelRecordAttendant::addRecordProperties(VxPropertyList* l) {
    static constexpr const char* kLabels[6] = {"サテライト１", "サテライト２", "サテライト３",
                                               "サテライト４", "サテライト５", "サテライト６"};
    for (u32 i = 0; i < 6; ++i) field<VX_TYPE_U32>(l, this, kLabels[i], &mSaved[i]);
}
