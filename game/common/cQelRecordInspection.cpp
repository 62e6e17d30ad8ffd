#include "game/common/cQelRecordInspection.h"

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
void getAll(const u8* p, u32* v, u32 n) {
    for (u32 i = 0; i < n; ++i) v[i] = getU32(p + 4 * i);
}
}  // namespace

void cQelRecordInspectionPlayProfile::pack(std::vector<u8>& out) const { putAll(out, mCount, COUNTERS); }
void cQelRecordInspectionPlayProfile::unpack(const u8* p) { getAll(p, mCount, COUNTERS); }

void cQelRecordInspectionLotPocketCount::pack(std::vector<u8>& out) const { putAll(out, mPocket, 21); }
void cQelRecordInspectionLotPocketCount::unpack(const u8* p) {
    getAll(p, mPocket, 21);
    mTotal = 0;
    for (u32 c : mPocket) mTotal += c;
}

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

void cQelRecordInspectionGamesBall::pack(std::vector<u8>& out) const { putAll(out, mCount, 18); }
void cQelRecordInspectionGamesBall::unpack(const u8* p) { getAll(p, mCount, 18); }

void cQelRecordIncome::pack(std::vector<u8>& out) const {
    putU32(out, mMedalsIn);
    putU32(out, mMedalsOut);
    putU32(out, mBet);
    putU32(out, mWin);
    putU16(out, mMoneyIn);
    putU16(out, mMoneyRental);
    putU16(out, mMoneyExtra);
    putU32(out, mGames);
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
    mGames = getU32(p + 22);
    mServiceJp = static_cast<s32>(getU32(p + 26));
    mServiceJpc = getU16(p + 30);
    mServiceDice = getU16(p + 32);
    mDate = unpackDate(getU32(p + 34));
}

void cQelRecordAttendant::pack(std::vector<u8>& out) const {
    putAll(out, mSaved, 6);
    for (u8 c : mCoins) putU8(out, c);
}
void cQelRecordAttendant::unpack(const u8* p) {
    getAll(p, mSaved, 6);
    for (u32 i = 0; i < 6; ++i) mCoins[i] = p[24 + i];
}
