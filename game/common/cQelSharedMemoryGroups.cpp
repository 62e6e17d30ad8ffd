/*
 * Defines the groups of records that hold play logs, settings, inspection counts and access rights
 * in shared memory, with typed reads and writes over them. In each group buildKeys adds the
 * records in a fixed order and the getters find them again by position, so the two must change
 * together. Stations count from 0 in calls and from 1 in key names. Settings are edited through
 * cQelRecordBase::change, and the updateRecords functions pass changes on to the network node.
 * Access rights run through cQelRightSteps, which locks, writes and unlocks with one event at a
 * time.
 */
#include "game/common/cQelSharedMemoryGroups.h"

#include <string.h>

#include <array>

#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxString.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordCenterMechanics.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/cQelSharedMemoryEvent.h"

VX_DTI_DEFINE(cQelSharedMemoryPlayLog, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryGameLog, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryErrorLog, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigSound, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigPayout, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigSystem, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigGame, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigExchange, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryInspection, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryCenterMechanics, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeRight, VxObject, 1);
VX_DTI_DEFINE(cQelSharedMemoryTestModeConfigRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeCenterRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeSpeakerRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeProjectorRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeClockRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeCenterPocketClearRight, cQelSharedMemoryTestModeRight, 0);

// ---- play log ----

void cQelSharedMemoryPlayLog::buildKeys() {
    // Station-major: total, payout, then the ten days of each station.
    VxString key;
    // The getters below rely on these positions: totals 0 to 5, payouts 6 to 11, days 12 to 71,
    // attendant 72. A record inserted before the end shifts those after it, and the literal
    // offsets in the getters have to move with it.
    for (u32 st = 1; st <= 6; ++st) {
        key.format("income_total_%d", st);
        addRecord(new cQelRecordIncome(key.getText()));
    }
    for (u32 st = 1; st <= 6; ++st) {
        key.format("income_payout_%d", st);
        addRecord(new cQelRecordIncome(key.getText()));
    }
    for (u32 st = 1; st <= 6; ++st)
        for (u32 day = 0; day < 10; ++day) {
            // The day counts from 0 while the station in the key counts from 1. Station index 2
            // with day 3 is income_10days_st3_03, at position 12 + 2 * 10 + 3 = 35.
            key.format("income_10days_st%d_%02d", st, day);
            addRecord(new cQelRecordIncome(key.getText()));
        }
    // One record covers all six stations, which is why getSavedMedals and getCoinCount index
    // arrays inside it.
    addRecord(new cQelRecordAttendant("income_attendant"));
}

cQelRecordIncome* cQelSharedMemoryPlayLog::getIncomeTotal(u32 station) const {
    // Station 0 yields income_total_1. Without the limit, station 6 would run on into the payout
    // records, which have the same type and would look valid.
    return station < 6 ? recordAs<cQelRecordIncome>(station) : nullptr;
}
cQelRecordIncome* cQelSharedMemoryPlayLog::getIncomePayout(u32 station) const {
    return station < 6 ? recordAs<cQelRecordIncome>(6 + station) : nullptr;
}
cQelRecordIncome* cQelSharedMemoryPlayLog::getIncomeDay(u32 station, u32 day) const {
    // Both limits matter: day 10 of station 0 would land on 22, which is day 0 of station 1, a
    // real record with the wrong figures.
    return station < 6 && day < 10 ? recordAs<cQelRecordIncome>(12 + station * 10 + day) : nullptr;
}
cQelRecordAttendant* cQelSharedMemoryPlayLog::getAttendant() const { return recordAs<cQelRecordAttendant>(72); }

// Name carries the whole signature, and the trailing arguments go to the Record getter. That
// getter does the range check by returning null, which becomes 0 here, so a caller cannot tell a
// bad station or day from a real zero.
#define QEL_INCOME(Name, Record, Field, Type, ...)                                                                     \
    Type cQelSharedMemoryPlayLog::Name const {                                                                         \
        const cQelRecordIncome* r = Record(__VA_ARGS__);                                                               \
        return r ? static_cast<Type>(r->Field) : 0;                                                                    \
    }
// Getters without a station argument read station 0: getIncomeTotalTime and getIncomeDayTime
// return the date of its record for the whole machine. getIncomeTodayGames reads day 0, so day 0
// has to be the current day.
QEL_INCOME(getIncomeTotalBet(u32 station), getIncomeTotal, mBet, u32, station)
QEL_INCOME(getIncomeTotalWin(u32 station), getIncomeTotal, mWin, u32, station)
QEL_INCOME(getIncomeTotalGames(u32 station), getIncomeTotal, mGames, u32, station)
QEL_INCOME(getIncomeTotalRentalMoney(u32 station), getIncomeTotal, mMoneyRental, u32, station)
QEL_INCOME(getIncomeTotalExtraMoney(u32 station), getIncomeTotal, mMoneyExtra, u32, station)
QEL_INCOME(getIncomeTotalTime(), getIncomeTotal, mDate, s64, 0)
QEL_INCOME(getIncomePayoutBet(u32 station), getIncomePayout, mBet, u32, station)
QEL_INCOME(getIncomePayoutWin(u32 station), getIncomePayout, mWin, u32, station)
QEL_INCOME(getIncomePayoutGames(u32 station), getIncomePayout, mGames, u32, station)
QEL_INCOME(getIncomePayoutRentalMoney(u32 station), getIncomePayout, mMoneyRental, u32, station)
QEL_INCOME(getIncomePayoutExtraMoney(u32 station), getIncomePayout, mMoneyExtra, u32, station)
QEL_INCOME(getIncomePayoutServiceJp(u32 station), getIncomePayout, mServiceJp, s32, station)
QEL_INCOME(getIncomePayoutServiceJpc(u32 station), getIncomePayout, mServiceJpc, u32, station)
QEL_INCOME(getIncomePayoutServiceDice(u32 station), getIncomePayout, mServiceDice, u32, station)
QEL_INCOME(getIncomePayoutTime(u32 station), getIncomePayout, mDate, s64, station)
QEL_INCOME(getIncomeDayBet(u32 station, u32 day), getIncomeDay, mBet, u32, station, day)
QEL_INCOME(getIncomeDayWin(u32 station, u32 day), getIncomeDay, mWin, u32, station, day)
QEL_INCOME(getIncomeDayRentalMoney(u32 station, u32 day), getIncomeDay, mMoneyRental, u32, station, day)
QEL_INCOME(getIncomeDayExtraMoney(u32 station, u32 day), getIncomeDay, mMoneyExtra, u32, station, day)
QEL_INCOME(getIncomeDayTime(u32 day), getIncomeDay, mDate, s64, 0, day)
QEL_INCOME(getIncomeTodayGames(u32 station), getIncomeDay, mGames, u32, station, 0)
#undef QEL_INCOME

u32 cQelSharedMemoryPlayLog::getSavedMedals(u32 station) const {
    const cQelRecordAttendant* r = getAttendant();
    if (!r || station >= 6) return 0;
    // The clamp applies to reading only: a stored 1250000 returns 999999 while the record keeps
    // its full value.
    return r->mSaved[station] > 999999 ? 999999 : r->mSaved[station];
}

u32 cQelSharedMemoryPlayLog::getCoinCount(u32 station) const {
    const cQelRecordAttendant* r = getAttendant();
    // Coins are returned as stored, without the upper limit that getSavedMedals applies.
    return r && station < 6 ? r->mCoins[station] : 0;
}

// ---- game log ----

void cQelSharedMemoryGameLog::buildKeys() {
    VxString key;
    // The order is tied to the index constants: kRing jackpots, then 6 * kRing each of rentals,
    // credits and last games. kRentals, kCredits and kLastGames therefore have to equal kRing, 7 *
    // kRing and 13 * kRing, or positions would lead to records of another type.
    for (u32 i = 0; i < kRing; ++i) {
        key.format("jackpot_%d", i);
        addRecord(new cQelRecordJackpot(key.getText()));
    }
    // The entries of one station sit side by side, so addRingEntry and newestInRing can work on a
    // ring given just its first position and its length.
    for (u32 st = 1; st <= 6; ++st)
        for (u32 i = 0; i < kRing; ++i) {
            key.format("rent_st%d_%d", st, i);
            addRecord(new cQelRecordRental(key.getText()));
        }
    for (u32 st = 1; st <= 6; ++st)
        for (u32 i = 0; i < kRing; ++i) {
            key.format("credit_st%d_%d", st, i);
            addRecord(new cQelRecordCredit(key.getText()));
        }
    for (u32 st = 1; st <= 6; ++st)
        for (u32 i = 0; i < kRing; ++i) {
            key.format("last_game_st%d_%d", st, i);
            addRecord(new cQelRecordSatelliteLastGame(key.getText()));
        }
}

cQelRecordJackpot* cQelSharedMemoryGameLog::getJackpot(u32 index) const {
    // The index is a slot in the ring, not an age, so slot 0 is not necessarily the latest entry.
    // newestOf gives the slot to start from.
    return index < kRing ? recordAs<cQelRecordJackpot>(index) : nullptr;
}
cQelRecordRental* cQelSharedMemoryGameLog::getRental(u32 station, u32 index) const {
    return station < 6 && index < kRing ? recordAs<cQelRecordRental>(kRentals + station * kRing + index) : nullptr;
}
cQelRecordCredit* cQelSharedMemoryGameLog::getCredit(u32 station, u32 index) const {
    return station < 6 && index < kRing ? recordAs<cQelRecordCredit>(kCredits + station * kRing + index) : nullptr;
}
cQelRecordSatelliteLastGame* cQelSharedMemoryGameLog::getLastGame(u32 station, u32 index) const {
    return station < 6 && index < kRing ? recordAs<cQelRecordSatelliteLastGame>(kLastGames + station * kRing + index)
                                        : nullptr;
}

// Takes the position of a ring's first record and returns a slot within that ring. A negative
// result from newestInRing becomes 0, so the caller gets a usable index but cannot tell that case
// from a newest entry in slot 0.
u32 cQelSharedMemoryGameLog::newestOf(u32 first) const {
    const s32 n = newestInRing(first, kRing);
    return n < 0 ? 0u : static_cast<u32>(n);
}

cQelRecordCredit* cQelSharedMemoryGameLog::addCreditLog(u32 station, s32 kind, u32 before, u32 after, s64 now) {
    // Rejected before a position is worked out: credits for station 6 would start at kCredits + 6
    // * kRing, the first last-game record, and the static_cast below would treat it as a credit
    // record.
    if (station >= 6) return nullptr;
    checkStation(station, "他のサテライトのクレジット操作を登録しようとしました ST-%d");
    // addRingEntry picks the slot within this station's ring and receives the time; the fields
    // special to this log are filled in afterwards. The returned pointer is a record of the group,
    // so the caller must not delete it.
    auto* r = static_cast<cQelRecordCredit*>(addRingEntry(kCredits + station * kRing, kRing, now));
    // The values are captured by copy, so the edit does not depend on this call's arguments
    // staying alive.
    cQelRecordBase::change(r, [=](cQelRecordCredit& x) {
        x.mKind = kind;
        x.mBefore = before;
        x.mAfter = after;
    });
    return r;
}

cQelRecordRental* cQelSharedMemoryGameLog::addRentalLog(u32 station, s32 reason, u32 credits, u32 money, s64 now) {
    if (station >= 6) return nullptr;
    checkStation(station, "他のサテライトの貸出履歴を登録しようとしました ST-%d");
    auto* r = static_cast<cQelRecordRental*>(addRingEntry(kRentals + station * kRing, kRing, now));
    cQelRecordBase::change(r, [=](cQelRecordRental& x) {
        x.mReason = reason;
        x.mCredits = credits;
        x.mMoney = money;
    });
    return r;
}

cQelRecordSatelliteLastGame* cQelSharedMemoryGameLog::addLastGameLog(u32 station, const u8* message, s64 now) {
    // The message must hold at least as many bytes as mResult, because that many are copied and no
    // length is passed in to check against.
    if (station >= 6 || !message) return nullptr;
    checkStation(station, "他のサテライトのラストゲーム履歴を登録しようとしました ST-%d");
    auto* r = static_cast<cQelRecordSatelliteLastGame*>(addRingEntry(kLastGames + station * kRing, kRing, now));
    // sizeof does not evaluate r, so only the type of mResult matters here. The array is captured
    // by value, which gives the lambda its own bytes and leaves nothing in it that points into the
    // caller's buffer.
    std::array<u8, sizeof r->mResult> result;
    memcpy(result.data(), message, result.size());
    cQelRecordBase::change(r, [result](cQelRecordSatelliteLastGame& x) {
        // Date and sequence belong to the ring entry and not to the game result, so they are saved
        // and put back around clearResult to come through unchanged.
        const s64 date = x.mDate;
        const u8 sequence = x.mSequence;
        x.clearResult();
        x.mDate = date;
        x.mSequence = sequence;
        memcpy(x.mResult, result.data(), result.size());
        // This has to come last. It takes no argument, so the raw bytes must already be in mResult
        // when it runs.
        x.decodeResult();
    });
    return r;
}

cQelRecordJackpot* cQelSharedMemoryGameLog::addJackpotLog(s32 station, s32 rank, bool result, u32 win, s64 now) {
    // All stations share this one ring at position 0, so there is no station check; station and
    // rank are stored as given.
    auto* r = static_cast<cQelRecordJackpot*>(addRingEntry(0, kRing, now));
    cQelRecordBase::change(r, [=](cQelRecordJackpot& x) {
        x.mStation = station;
        x.mRank = rank;
        x.mResult = result ? 1 : 0;
        x.mWin = win;
    });
    return r;
}

u32 cQelSharedMemoryGameLog::getLastGameJpWaitBet(u32 station, u32 index) const {
    const cQelRecordSatelliteLastGame* r = getLastGame(station, index);
    // The bet itself is not looked up: a set mJpWaitJoined flag stands for a fixed 25, and a clear
    // flag or a missing record gives 0.
    return r && r->mJpWaitJoined ? 25u : 0u;
}

bool cQelSharedMemoryGameLog::isLastGameBossBattleWinZero(u32 station, u32 index) const {
    const cQelRecordSatelliteLastGame* r = getLastGame(station, index);
    // A missing record counts as a zero win, so a bad station or index answers true. That is the
    // reverse of getters such as getBalance, which answer false when there is no record.
    return !r || r->mBossBattleWin == 0;
}

// ---- error log ----

void cQelSharedMemoryErrorLog::buildKeys() {
    VxString key;
    // This makes seven rings of kRing records: stations 0 to 5 first, then the center at 6 *
    // kRing. The center ring sits exactly where a station 6 would be, so the station functions
    // have to stop at 5.
    for (u32 st = 1; st <= 6; ++st)
        for (u32 i = 0; i < kRing; ++i) {
            key.format("error_st%d_%03d", st, i);
            addRecord(new cQelRecordError(key.getText()));
        }
    for (u32 i = 0; i < kRing; ++i) {
        key.format("error_ct_%03d", i);
        addRecord(new cQelRecordError(key.getText()));
    }
}

cQelRecordError* cQelSharedMemoryErrorLog::addErrorLog(u32 station, u16 error, s64 now) {
    // Station 6 would write into the center ring. Its records have the same type, so neither the
    // cast nor the record would show the mistake.
    if (station >= 6) return nullptr;
    checkStation(station, "他のサテライトのエラーログを登録しようとしました ST-%d");
    auto* r = static_cast<cQelRecordError*>(addRingEntry(station * kRing, kRing, now));
    cQelRecordBase::change(r, [error](cQelRecordError& x) { x.mErrorNo = error; });
    return r;
}

cQelRecordError* cQelSharedMemoryErrorLog::addCenterErrorLog(u16 error, s64 now) {
    // The ring position is fixed, so this needs neither the range check nor the checkStation call
    // of addErrorLog.
    auto* r = static_cast<cQelRecordError*>(addRingEntry(6 * kRing, kRing, now));
    cQelRecordBase::change(r, [error](cQelRecordError& x) { x.mErrorNo = error; });
    return r;
}

cQelRecordError* cQelSharedMemoryErrorLog::getError(u32 station, u32 index) const {
    return station < 6 && index < kRing ? recordAs<cQelRecordError>(station * kRing + index) : nullptr;
}
cQelRecordError* cQelSharedMemoryErrorLog::getCenterError(u32 index) const {
    return index < kRing ? recordAs<cQelRecordError>(6 * kRing + index) : nullptr;
}
s64 cQelSharedMemoryErrorLog::getErrorDate(u32 station, u32 index) const {
    const cQelRecordError* r = getError(station, index);
    // The date is 0 for an unreachable record, and the number getters do the same, so 0 should be
    // read as no entry and not as a time.
    return r ? r->mDate : 0;
}
u16 cQelSharedMemoryErrorLog::getErrorNumber(u32 station, u32 index) const {
    const cQelRecordError* r = getError(station, index);
    return r ? r->mErrorNo : 0;
}
u32 cQelSharedMemoryErrorLog::getNewestErrorIndex(u32 station) const {
    // A station above 5 skips the search and is given -1, which then takes the same path to index
    // 0 as a ring for which newestInRing returns a negative number.
    const s32 n = station < 6 ? newestInRing(station * kRing, kRing) : -1;
    return n < 0 ? 0u : static_cast<u32>(n);
}
s64 cQelSharedMemoryErrorLog::getCenterErrorDate(u32 index) const {
    const cQelRecordError* r = getCenterError(index);
    return r ? r->mDate : 0;
}
u16 cQelSharedMemoryErrorLog::getCenterErrorNumber(u32 index) const {
    const cQelRecordError* r = getCenterError(index);
    return r ? r->mErrorNo : 0;
}
u32 cQelSharedMemoryErrorLog::getNewestCenterErrorIndex() const {
    const s32 n = newestInRing(6 * kRing, kRing);
    return n < 0 ? 0u : static_cast<u32>(n);
}

// ---- sound settings ----

cQelSharedMemoryConfigSound::cQelSharedMemoryConfigSound() { memset(mApplied, 255, sizeof mApplied); }

void cQelSharedMemoryConfigSound::buildKeys() {
    VxString key;
    // Stations come first so that a record's position equals its station number; updateRecords
    // relies on this when it passes a station to getPendingEvent. The center record follows at 6.
    for (u32 st = 1; st <= 6; ++st) {
        key.format("config_volume_st%d", st);
        addRecord(new cQelRecordSatelliteVolume(key.getText()));
    }
    addRecord(new cQelRecordCenterVolume("config_volume_ct"));
}

cQelRecordSatelliteVolume* cQelSharedMemoryConfigSound::getStationVolume(u32 station) const {
    return station < 6 ? recordAs<cQelRecordSatelliteVolume>(station) : nullptr;
}
cQelRecordCenterVolume* cQelSharedMemoryConfigSound::getCenterVolume() const {
    return recordAs<cQelRecordCenterVolume>(6);
}

u8 cQelSharedMemoryConfigSound::getStationLevel(u32 station, StationLevel level) const {
    const cQelRecordSatelliteVolume* r = getStationVolume(station);
    // Returns the stored byte as it is. updateRecords keeps just the low four bits, so a stored 18
    // reads as 18 here but is applied as 2.
    return r && level < 8 ? r->mLevel[level] : 0;
}

// This changes the record only. The sound follows in a later updateRecords, on the PC that owns
// the station.
void cQelSharedMemoryConfigSound::setStationLevel(u32 station, StationLevel level, u8 value) {
    cQelRecordSatelliteVolume* r = getStationVolume(station);
    if (!r || level >= 8) return;
    cQelRecordBase::change(r, [level, value](cQelRecordSatelliteVolume& x) { x.mLevel[level] = value; });
}

u8 cQelSharedMemoryConfigSound::getCenterLevel(CenterLevel level) const {
    const cQelRecordCenterVolume* r = getCenterVolume();
    // The center has nine levels and a station eight, so the two limits are not interchangeable.
    return r && level < 9 ? r->mLevel[level] : 0;
}

void cQelSharedMemoryConfigSound::setCenterLevel(CenterLevel level, u8 value) {
    cQelRecordCenterVolume* r = getCenterVolume();
    if (!r || level >= 9) return;
    cQelRecordBase::change(r, [level, value](cQelRecordCenterVolume& x) { x.mLevel[level] = value; });
}

void cQelSharedMemoryConfigSound::updateRecords(cQelNetworkSharedMemory* node) {
    // This PC's own station levels go to its sound system whenever they
    // differ from what was last applied (a local change or another program's
    // write alike); the center program applies none here.
    if (getCommon()) {
        // (category, channel) per level; channel 3: all three channels.
        static constexpr u8 kTarget[8][2] = {{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 2}, {3, 3}, {4, 3}};
        for (u32 st = 0; st < 6; ++st) {
            const cQelRecordSatelliteVolume* r = getStationVolume(st);
            // A skipped station leaves mApplied untouched, so its levels are compared again on the
            // next call. Waiting for a pending event keeps a level from being applied while that
            // record is still in transfer.
            if (!r || !isOwnStation(st) || !isRegistered(node, r) || getPendingEvent(st)) continue;
            for (u32 level = 0; level < 8; ++level) {
                // Two slots per level are enough for a pair such as stations 2 and 3. Stations 0,
                // 2 and 4 share slot 0, so this relies on a PC not owning two stations of the same
                // parity.
                u8& applied = mApplied[level][st & 1];
                // The mask gives 0 to 15. The constructor fills mApplied with 255, which no masked
                // value can equal, so the first pass treats all eight levels as changed.
                const u8 value = static_cast<u8>(r->mLevel[level] & 15u);
                if (applied == value) continue;
                applied = value;
                if (!mSink) continue;
                // Each step is one tenth: 7 becomes 0.7, 10 becomes 1.0 and 15 becomes 1.5, so the
                // sink has to accept volumes above 1.0.
                const f32 volume = static_cast<f32>(value) * 0.1f;
                const u32 category = kTarget[level][0];
                // Level 3 goes to category 1, channel 2 alone, while level 6 goes to category 3 on
                // channels 0, 1 and 2 in turn with the same volume.
                if (kTarget[level][1] == 3)
                    for (u32 channel = 0; channel < 3; ++channel) mSink(st, category, channel, volume);
                else
                    mSink(st, category, kTarget[level][1], volume);
            }
        }
    }
    // This stands outside the branch above, so the center program sends its changes as well. It
    // covers all seven records, the center volume included.
    writeRaised(node, 0, getRecordCount());
}

// ---- payout settings ----

void cQelSharedMemoryConfigPayout::buildKeys() {
    VxString key;
    for (u32 st = 1; st <= 6; ++st) {
        key.format("config_payout_st%d", st);
        addRecord(new cQelRecordPayout(key.getText()));
    }
}

cQelRecordPayout* cQelSharedMemoryConfigPayout::getPayout(u32 station) const {
    // This is the range check for the value getters of the group, which turn its null into 0 or
    // false.
    return station < 6 ? recordAs<cQelRecordPayout>(station) : nullptr;
}
u32 cQelSharedMemoryConfigPayout::getPayoutRate(u32 station) const {
    const cQelRecordPayout* r = getPayout(station);
    return r ? r->mRate : 0;
}
u32 cQelSharedMemoryConfigPayout::getCorrectionPeriod(u32 station) const {
    const cQelRecordPayout* r = getPayout(station);
    return r ? r->mPeriod : 0;
}
u32 cQelSharedMemoryConfigPayout::getTendency(u32 station) const {
    const cQelRecordPayout* r = getPayout(station);
    return r ? r->mTendency : 0;
}
bool cQelSharedMemoryConfigPayout::getBalance(u32 station) const {
    const cQelRecordPayout* r = getPayout(station);
    return r && r->mBalance;
}
void cQelSharedMemoryConfigPayout::setPayoutRate(u32 station, u8 value) {
    // The rate and its change counter are updated in the same edit. The counter does not compare
    // values, so setting the same rate twice adds two.
    cQelRecordBase::change(getPayout(station), [value](cQelRecordPayout& x) {
        x.mRate = value;
        ++x.mRateChanges;
    });
}
void cQelSharedMemoryConfigPayout::setCorrectionPeriod(u32 station, u16 value) {
    cQelRecordBase::change(getPayout(station), [value](cQelRecordPayout& x) { x.mPeriod = value; });
}
void cQelSharedMemoryConfigPayout::setTendency(u32 station, u8 value) {
    cQelRecordBase::change(getPayout(station), [value](cQelRecordPayout& x) { x.mTendency = value; });
}

// ---- system settings ----

void cQelSharedMemoryConfigSystem::buildKeys() { addRecord(new cQelRecordConfigSystem("config_system")); }
cQelRecordConfigSystem* cQelSharedMemoryConfigSystem::getSystem() const { return recordAs<cQelRecordConfigSystem>(0); }
// The function can be const because the group itself stays the same; what changes is the record
// reached through getSystem.
void cQelSharedMemoryConfigSystem::change(const std::function<void(cQelRecordConfigSystem&)>& op) const {
    // Calling an empty std::function throws std::bad_function_call, so an empty one is ignored.
    // The operation receives the whole record and can change several fields in one edit.
    if (op) cQelRecordBase::change(getSystem(), op);
}

// ---- game settings ----

void cQelSharedMemoryConfigGame::buildKeys() { addRecord(new cQelRecordConfigGame("config_game")); }
// One record holds the settings of all stations in arrays, so there is no station to check at this
// level; the getters and setters below handle the index.
cQelRecordConfigGame* cQelSharedMemoryConfigGame::getGame() const { return recordAs<cQelRecordConfigGame>(0); }

// Expr is evaluated only when r is not null; otherwise Type{} gives 0 or false. The cast to Type
// also turns any nonzero setting into true for the bool getters.
#define QEL_GAME_GET(Name, Type, Expr)                                                                                 \
    Type cQelSharedMemoryConfigGame::Name const {                                                                      \
        const cQelRecordConfigGame* r = getGame();                                                                     \
        return r ? static_cast<Type>(Expr) : Type{};                                                                   \
    }
// Reads wrap an index and writes refuse it: getMinBet(7) returns the value of station 1, while
// setMinBet with station 7 does nothing. setJackpotMax fills every mJackpotMax entry, so reading
// entry 0 is enough. setTouchSwap stores one value per pair of stations: 4 and 5 share entry 2,
// and the later call wins.
QEL_GAME_GET(getMaxBet(), u32, r->mMaxBet)
QEL_GAME_GET(getJackpotMax(), u32, r->mJackpotMax[0])
QEL_GAME_GET(getMinBet(u32 station), u32, r->mMinBet[station % 6])
QEL_GAME_GET(getPlayMode(u32 station), u32, r->mPlayMode[station % 6])
QEL_GAME_GET(getWinMinBet(u32 station), u32, r->mWinMinBet[station % 6])
QEL_GAME_GET(getBeginner(u32 station), bool, r->mBeginner[station % 6])
QEL_GAME_GET(getSmallBet(u32 station), bool, r->mSmallBet[station % 6])
QEL_GAME_GET(getBetTime(u32 day), u32, r->mBetTimeDay[day % 7])
#undef QEL_GAME_GET

#define QEL_GAME_SET(Name, Check, Body)                                                                                \
    void cQelSharedMemoryConfigGame::Name {                                                                            \
        if (!(Check)) return;                                                                                          \
        cQelRecordBase::change(getGame(), [=](cQelRecordConfigGame& x) {                                               \
            cQelRecordConfigGame* r = &x;                                                                              \
            Body;                                                                                                      \
        });                                                                                                            \
    }
QEL_GAME_SET(setBetTime(u32 day, u8 value), day < 7, r->mBetTimeDay[day] = value)
QEL_GAME_SET(setBeginner(u32 station, bool value), station < 6, r->mBeginner[station] = value ? 1 : 0)
QEL_GAME_SET(setSmallBet(u32 station, bool value), station < 6, r->mSmallBet[station] = value ? 1 : 0)
QEL_GAME_SET(setMaxBet(u16 value), true, r->mMaxBet = value)
QEL_GAME_SET(setJackpotMax(u32 value), true, for (u32& v : r->mJackpotMax) v = value)
QEL_GAME_SET(setMinBet(u32 station, u16 value), station < 6, r->mMinBet[station] = value)
QEL_GAME_SET(setPlayMode(u32 station, u8 value), station < 6, r->mPlayMode[station] = value)
QEL_GAME_SET(setTouchSwap(u32 station, bool value), station < 6, r->mTouchSwap[station / 2] = value ? 1 : 0)
QEL_GAME_SET(setWinMinBet(u32 station, u16 value), station < 6, r->mWinMinBet[station] = value)
#undef QEL_GAME_SET

// ---- exchange settings ----

void cQelSharedMemoryConfigExchange::buildKeys() { addRecord(new cQelRecordConfigExchange("config_exchange")); }
cQelRecordConfigExchange* cQelSharedMemoryConfigExchange::getExchange() const {
    return recordAs<cQelRecordConfigExchange>(0);
}
u32 cQelSharedMemoryConfigExchange::getNormalCredits() const {
    const cQelRecordConfigExchange* r = getExchange();
    return r ? r->mCredits : 0;
}
u32 cQelSharedMemoryConfigExchange::getPremiumUnits() const {
    const cQelRecordConfigExchange* r = getExchange();
    // The bonus count and credits survive disablePremium, so these two getters can return numbers
    // that are not in force. Ask isPremiumEnabled before using them.
    return r ? r->mBonusCount : 0;
}
u32 cQelSharedMemoryConfigExchange::getPremiumCredits() const {
    const cQelRecordConfigExchange* r = getExchange();
    return r ? r->mBonusCredits : 0;
}
bool cQelSharedMemoryConfigExchange::isPremiumEnabled() const {
    const cQelRecordConfigExchange* r = getExchange();
    return r && r->mBonusEnabled;
}
void cQelSharedMemoryConfigExchange::setNormalCredits(u8 value) {
    cQelRecordBase::change(getExchange(), [value](cQelRecordConfigExchange& x) { x.mCredits = value; });
}
// Storing the numbers also switches the bonus on, in the same edit. To keep numbers without using
// them, call disablePremium afterwards.
void cQelSharedMemoryConfigExchange::setPremium(u8 count, u16 credits) {
    cQelRecordBase::change(getExchange(), [count, credits](cQelRecordConfigExchange& x) {
        x.mBonusCount = count;
        x.mBonusCredits = credits;
        x.mBonusEnabled = 1;
    });
}
void cQelSharedMemoryConfigExchange::disablePremium() {
    // Clears the flag alone and leaves the numbers. Switching the bonus back on goes through
    // setPremium, which needs both numbers again.
    cQelRecordBase::change(getExchange(), [](cQelRecordConfigExchange& x) { x.mBonusEnabled = 0; });
}

// ---- inspection ----

void cQelSharedMemoryInspection::buildKeys() {
    VxString key;
    // Positions used as literals by the getters: lot pockets 0, profiles 1 to 6, event logs 7 to
    // 16, jackpot 17, center pocket 18, all games 19, ball counts by day 20 to 29. New records
    // belong at the end, or those numbers have to change.
    addRecord(new cQelRecordInspectionLotPocketCount("inspection_lot_pocket_count"));
    for (u32 st = 1; st <= 6; ++st) {
        key.format("inspection_play_profile_%d", st);
        addRecord(new cQelRecordInspectionPlayProfile(key.getText()));
    }
    for (u32 i = 0; i < 10; ++i) {
        key.format("event_log_%d", i);
        addRecord(new cQelRecordInspectionEventLog(key.getText()));
    }
    addRecord(new cQelRecordInspectionJackpot("jackpot_win"));
    addRecord(new cQelRecordInspectionCenterPocket("center_pocket"));
    addRecord(new cQelRecordInspectionGamesBall("all_games_ball"));
    // These share their type with all_games_ball, so an offset wrong by one would still return a
    // usable-looking record. getBetGamesBall takes i as a day, and day 9 is position 29.
    for (u32 i = 0; i < 10; ++i) {
        key.format("bet_games_ball_%d", i);
        addRecord(new cQelRecordInspectionGamesBall(key.getText()));
    }
}

cQelRecordInspectionLotPocketCount* cQelSharedMemoryInspection::getLotPocketCount() const {
    return recordAs<cQelRecordInspectionLotPocketCount>(0);
}
cQelRecordInspectionPlayProfile* cQelSharedMemoryInspection::getPlayProfile(u32 station) const {
    return station < 6 ? recordAs<cQelRecordInspectionPlayProfile>(1 + station) : nullptr;
}
cQelRecordInspectionEventLog* cQelSharedMemoryInspection::getEventLog(u32 slot) const {
    // Slot 10 would reach position 17, the jackpot record, which has a different type.
    return slot < 10 ? recordAs<cQelRecordInspectionEventLog>(7 + slot) : nullptr;
}
cQelRecordInspectionJackpot* cQelSharedMemoryInspection::getJackpotWin() const {
    return recordAs<cQelRecordInspectionJackpot>(17);
}
cQelRecordInspectionCenterPocket* cQelSharedMemoryInspection::getCenterPocket() const {
    return recordAs<cQelRecordInspectionCenterPocket>(18);
}
cQelRecordInspectionGamesBall* cQelSharedMemoryInspection::getAllGamesBall() const {
    return recordAs<cQelRecordInspectionGamesBall>(19);
}
cQelRecordInspectionGamesBall* cQelSharedMemoryInspection::getBetGamesBall(u32 day) const {
    return day < 10 ? recordAs<cQelRecordInspectionGamesBall>(20 + day) : nullptr;
}

void cQelSharedMemoryInspection::count(u32 station, u32 counter) {
    cQelRecordInspectionPlayProfile* r = getPlayProfile(station);
    // All the count functions below end here. The COUNTERS limit keeps the write inside mCount but
    // cannot notice a wrong counter that is still in range, so callers that add an offset check it
    // first.
    if (!r || counter >= cQelRecordInspectionPlayProfile::COUNTERS) return;
    cQelRecordBase::change(r, [counter](cQelRecordInspectionPlayProfile& x) { ++x.mCount[counter]; });
}

using Profile = cQelRecordInspectionPlayProfile;
void cQelSharedMemoryInspection::countBossBattle(u32 station) { count(station, Profile::BOSS_BATTLE); }
void cQelSharedMemoryInspection::countJpLottery(u32 station) { count(station, Profile::JP_LOTTERY); }
void cQelSharedMemoryInspection::countPremiumGame(u32 station) { count(station, Profile::PREMIUM); }
void cQelSharedMemoryInspection::countLuckyBet(u32 station) { count(station, Profile::LUCKY_BET); }
void cQelSharedMemoryInspection::countBossBet(u32 station) { count(station, Profile::BOSS_BET); }
void cQelSharedMemoryInspection::countDice(u32 station) { count(station, Profile::DICE); }
void cQelSharedMemoryInspection::countMinigameBet(u32 station, u32 minigame) {
    // A minigame of 6 would step past this run of six counters and add to whichever counter
    // follows, so it is ignored.
    if (minigame < 6) count(station, Profile::MINIGAME_BET + minigame);
}
void cQelSharedMemoryInspection::countExtra(u32 station, u32 coinsLess1) {
    // The offset is zero-based over five counters: 2 adds to EXTRA + 2, and 5 is ignored.
    if (coinsLess1 < 5) count(station, Profile::EXTRA + coinsLess1);
}
void cQelSharedMemoryInspection::countSimultaneousBet(u32 station, u32 kind) {
    if (kind < 3) count(station, Profile::SIMULTANEOUS + kind);
}

u32 cQelSharedMemoryInspection::getCenterPocketTries() const {
    const cQelRecordInspectionCenterPocket* r = getCenterPocket();
    return r ? r->mTries : 0;
}
u32 cQelSharedMemoryInspection::getCenterPocketEntries() const {
    const cQelRecordInspectionCenterPocket* r = getCenterPocket();
    return r ? r->mEntries : 0;
}
s64 cQelSharedMemoryInspection::getCenterPocketTime() const {
    const cQelRecordInspectionCenterPocket* r = getCenterPocket();
    return r ? r->mDate : 0;
}
u8 cQelSharedMemoryInspection::getDayBallCount(u32 day, u32 ball) const {
    const cQelRecordInspectionGamesBall* r = getBetGamesBall(day);
    // Balls 3 to 20 map to entries 0 to 17. The lower limit must be tested before the subtraction,
    // because ball is unsigned and 2 - 3 would wrap to a huge index.
    return r && ball >= 3 && ball <= 20 ? static_cast<u8>(r->mCount[ball - 3]) : 0;
}

// ---- rights ----

bool cQelRightSteps::request(cQelRecordRight* record, s32 station) {
    // True means queued, not granted; step still has to win the lock. A holder of -1 marks a free
    // right. mHeld stays set until the unlock has finished, so a new request is refused for a
    // while even though the release has already put -1 in the record.
    if (!record || mRequest || mLockPending || mHeld || record->mHolder != -1) return false;
    // The station is kept for later: step writes it into the record once the lock has been
    // granted.
    mStation = station;
    mRequest = true;
    return true;
}

bool cQelRightSteps::release(cQelRecordRight* record, s32 station) {
    // Only the station named in the record can release, and a repeated call returns false. As with
    // request, the work is queued for step and not done here.
    if (!record || record->mHolder != station || mRelease || mReleasePending) return false;
    mRelease = true;
    return true;
}

bool cQelRightSteps::isHeldBy(const cQelRecordRight* record, s32 station) const {
    // This looks at the record and not at mHeld, so it reports whichever holder the record names.
    // For a request made here it turns true when step starts the holder write, not when request
    // returns.
    return record && record->mHolder == station;
}

// Moves one right along its stages: lock, write the holder, write values, write -1, unlock. Names
// ending in Pending mark the event in flight, and the other flags hold work still to be started,
// apart from mHeld, which lasts from grant to unlock. At most one event exists, so a stage starts
// only after the one before it has finished.
void cQelRightSteps::step(cQelRecordGroup* group, cQelNetworkSharedMemory* node, cQelRecordRight* record, bool* values,
                          void (*apply)(cQelRecordGroup*), cQelSharedMemoryEvent** event) {
    cQelSharedMemoryEvent* e = *event;
    // The result is read, and the event freed, only once it is both inactive and done. Until then
    // the function returns further down and queued work waits.
    if (e && !e->isActive() && e->isDone()) {
        if (mLockPending) {
            mLockPending = false;
            // Only a granted lock leads on to the holder write. After a refusal neither mRequest
            // nor mLockPending is left set, so the request is dropped and the caller has to ask
            // again.
            if (e->isGranted()) mHeld = mHolderWrite = true;
        }
        mHolderWritePending = false;
        mValuesPending = false;
        if (mReleasePending) {
            mReleasePending = false;
            // The unlock is queued once the write of -1 has finished, so the record is marked free
            // while the lock is still held. In the other order a new owner could lock and write
            // its number, and the late -1 would overwrite it.
            mUnlock = true;
        }
        if (mUnlockPending) {
            mUnlockPending = false;
            mHeld = false;
        }
        // The node was given this pointer by addEvent, but deleting it is up to this function, or
        // to the group's destructor if an event is left over.
        delete e;
        *event = e = nullptr;
    }
    // While an event is in flight or the record is not registered with the node, nothing starts
    // and the flags stay as they are for a later call.
    if (e || !cQelRecordGroup::isRegistered(node, record)) return;
    cQelSharedMemoryEvent* next = new cQelSharedMemoryEvent();
    // The order of the branches is the priority. The holder goes out before any values, so the
    // record names the owner first. Values come before the release, so a change made just ahead of
    // releaseRight is still written under the right.
    if (mRequest) {
        mRequest = false;
        mLockPending = true;
        next->startLock(record);
    } else if (mHolderWrite) {
        mHolderWrite = false;
        mHolderWritePending = true;
        // Set before startWrite, so the record already names the holder when its write begins.
        record->mHolder = mStation;
        next->startWrite(record);
    } else if (values && *values && (*values = false, mHeld)) {
        // The condition clears *values through the comma operator even when mHeld is false, so
        // changes made without the right are dropped and not sent after a later grant. Changes
        // raised while a lock is in flight are kept until its result is known, because step
        // returns before reaching this test.
        mValuesPending = true;
        // apply copies the group's wanted values into the record, so it has to run before the
        // write starts.
        if (apply) apply(group);
        next->startWrite(record);
    } else if (mRelease) {
        mRelease = false;
        mReleasePending = true;
        record->mHolder = -1;
        next->startWrite(record);
    } else if (mUnlock) {
        mUnlock = false;
        mUnlockPending = true;
        next->startUnlock(record);
    } else {
        // Nothing needed starting. The node has not seen this event, so it is freed here and
        // *event stays null.
        delete next;
        return;
    }
    *event = next;
    // From here the event is in the node's queue, and its outcome is picked up at the top of a
    // later step call.
    node->addEvent(next);
}

void cQelSharedMemoryCenterMechanics::buildKeys() {
    // The right has to stay at position 0: updateRecords leaves that record to mSteps and passes
    // the others to writeRaised. The getters use positions 0 to 5 as literals.
    addRecord(new cQelRecordRight("ct_mecha_right"));
    addRecord(new cQelRecordCenterMechanicsStatus("ct_mecha_status"));
    addRecord(new cQelRecordCenterMechanicsCenterPocket("ct_mecha_ct_pocket"));
    addRecord(new cQelRecordCenterMechanicsPocket("ct_mecha_pocket"));
    addRecord(new cQelRecordCenterMechanicsLifter("ct_mecha_lifter"));
    addRecord(new cQelRecordCenterMechanicsRoulette("ct_mecha_roulette"));
}

// The group owns its right event, so one still outstanding is freed here; deleting null does
// nothing.
cQelSharedMemoryCenterMechanics::~cQelSharedMemoryCenterMechanics() { delete mpRightEvent; }

cQelRecordRight* cQelSharedMemoryCenterMechanics::getRight() const { return recordAs<cQelRecordRight>(0); }
cQelRecordCenterMechanicsStatus* cQelSharedMemoryCenterMechanics::getStatus() const {
    return recordAs<cQelRecordCenterMechanicsStatus>(1);
}
cQelRecordCenterMechanicsCenterPocket* cQelSharedMemoryCenterMechanics::getCenterPocket() const {
    return recordAs<cQelRecordCenterMechanicsCenterPocket>(2);
}
cQelRecordCenterMechanicsPocket* cQelSharedMemoryCenterMechanics::getPocket() const {
    return recordAs<cQelRecordCenterMechanicsPocket>(3);
}
cQelRecordCenterMechanicsLifter* cQelSharedMemoryCenterMechanics::getLifter() const {
    return recordAs<cQelRecordCenterMechanicsLifter>(4);
}
cQelRecordCenterMechanicsRoulette* cQelSharedMemoryCenterMechanics::getRoulette() const {
    return recordAs<cQelRecordCenterMechanicsRoulette>(5);
}

u32 cQelSharedMemoryCenterMechanics::getBallCount() const {
    const cQelRecordCenterMechanicsLifter* l = getLifter();
    // The ball count is the lifter's mDischargeCount, the counter beside the mDischarge flag that
    // isBallLifterExitSensorOn reads.
    return l ? l->mDischargeCount : 0;
}

bool cQelSharedMemoryCenterMechanics::isBallLifterMotorOn() const {
    const cQelRecordCenterMechanicsLifter* l = getLifter();
    return l && l->mMotor != 0;
}

bool cQelSharedMemoryCenterMechanics::isBallLifterMoveSensorOn() const {
    const cQelRecordCenterMechanicsLifter* l = getLifter();
    // Method and field names differ for the lifter sensors: move is mRotation, wait is mStandby
    // and exit is mDischarge, for the flags and the counts alike.
    return l && l->mRotation != 0;
}

bool cQelSharedMemoryCenterMechanics::isBallLifterWaitSensorOn() const {
    const cQelRecordCenterMechanicsLifter* l = getLifter();
    return l && l->mStandby != 0;
}

bool cQelSharedMemoryCenterMechanics::isBallLifterExitSensorOn() const {
    const cQelRecordCenterMechanicsLifter* l = getLifter();
    return l && l->mDischarge != 0;
}

u32 cQelSharedMemoryCenterMechanics::getBallLifterMoveSensorCount() const {
    const cQelRecordCenterMechanicsLifter* l = getLifter();
    return l ? l->mRotationCount : 0;
}

u32 cQelSharedMemoryCenterMechanics::getBallLifterWaitSensorCount() const {
    const cQelRecordCenterMechanicsLifter* l = getLifter();
    return l ? l->mStandbyCount : 0;
}

bool cQelSharedMemoryCenterMechanics::requestRight(u32 station) {
    // The station is just a number stored in the record and is not checked against 6. It must not
    // become -1 when cast, since that value means the right is free.
    return mSteps.request(getRight(), static_cast<s32>(station));
}
bool cQelSharedMemoryCenterMechanics::isHeldBy(u32 station) const {
    return mSteps.isHeldBy(getRight(), static_cast<s32>(station));
}
bool cQelSharedMemoryCenterMechanics::releaseRight(u32 station) {
    return mSteps.release(getRight(), static_cast<s32>(station));
}
s32 cQelSharedMemoryCenterMechanics::getHolder() const {
    const cQelRecordRight* r = getRight();
    // A result of -1 stands for a free right and for a missing record alike.
    return r ? r->mHolder : -1;
}

void cQelSharedMemoryCenterMechanics::updateRecords(cQelNetworkSharedMemory* node) {
    // This right carries no values of its own, so both values and apply are null and step skips
    // its value stage.
    mSteps.step(this, node, getRight(), nullptr, nullptr, &mpRightEvent);
    // Starting at 1 leaves the right record to mSteps, whose order of lock, write and unlock a
    // separate write would disturb. With six records the count is 5; the test for 0 keeps the
    // unsigned subtraction from wrapping before buildKeys has run.
    writeRaised(node, 1, getRecordCount() > 0 ? getRecordCount() - 1 : 0);
}

cQelSharedMemoryTestModeRight::~cQelSharedMemoryTestModeRight() { delete mpEvent; }

void cQelSharedMemoryTestModeRight::buildKeys() {
    // A right without a key could not name its record, so this stops with a message saying that
    // the record name has to be implemented.
    if (!mpKey) VxErrorHandler::fatal("レコード名を実装して下さい");
    // Rights with values override makeRecord to return a record derived from cQelRecordRight, so
    // holder and values live in one record and go out in the same write.
    addRecord(makeRecord(mpKey));
}

cQelRecordRight* cQelSharedMemoryTestModeRight::makeRecord(const char* key) { return new cQelRecordRight(key); }
cQelRecordRight* cQelSharedMemoryTestModeRight::getRight() const { return recordAs<cQelRecordRight>(0); }

bool cQelSharedMemoryTestModeRight::requestRight(u32 station) {
    return mSteps.request(getRight(), static_cast<s32>(station));
}
bool cQelSharedMemoryTestModeRight::isHeldBy(u32 station) const {
    return mSteps.isHeldBy(getRight(), static_cast<s32>(station));
}
bool cQelSharedMemoryTestModeRight::releaseRight(u32 station) {
    return mSteps.release(getRight(), static_cast<s32>(station));
}
s32 cQelSharedMemoryTestModeRight::getHolder() const {
    const cQelRecordRight* r = getRight();
    return r ? r->mHolder : -1;
}

void cQelSharedMemoryTestModeRight::updateRecords(cQelNetworkSharedMemory* node) {
    // The lambda captures nothing and so converts to the plain function pointer that step takes.
    // The cast back is valid because this is what was passed as the group. step clears
    // mValuesChanged when it reaches the value stage, whether or not the right is held.
    mSteps.step(
        this, node, getRight(), &mValuesChanged,
        [](cQelRecordGroup* g) { static_cast<cQelSharedMemoryTestModeRight*>(g)->applyValues(); }, &mpEvent);
}

// The constructors here only pass a key up to the base class. buildKeys later hands it to
// makeRecord, and the key is what tells the records of the six rights apart.
cQelSharedMemoryTestModeConfigRight::cQelSharedMemoryTestModeConfigRight()
    : cQelSharedMemoryTestModeRight("testmode_config_right") {}
cQelSharedMemoryTestModeCenterRight::cQelSharedMemoryTestModeCenterRight()
    : cQelSharedMemoryTestModeRight("testmode_center_right") {}
cQelSharedMemoryTestModeSpeakerRight::cQelSharedMemoryTestModeSpeakerRight()
    : cQelSharedMemoryTestModeRight("testmode_speaker_right") {}
cQelSharedMemoryTestModeProjectorRight::cQelSharedMemoryTestModeProjectorRight()
    : cQelSharedMemoryTestModeRight("testmode_projector_right") {}
cQelSharedMemoryTestModeClockRight::cQelSharedMemoryTestModeClockRight()
    : cQelSharedMemoryTestModeRight("testmode_clock_right") {}
cQelSharedMemoryTestModeCenterPocketClearRight::cQelSharedMemoryTestModeCenterPocketClearRight()
    : cQelSharedMemoryTestModeRight("testmode_center_pocket_clear_right") {}

cQelRecordRight* cQelSharedMemoryTestModeSpeakerRight::makeRecord(const char* key) {
    return new cQelRecordTestModeSpeaker(key);
}
// step calls this with the right held, just before it starts the write. mNoise and mTone are what
// this program wants; the record is what is shared.
void cQelSharedMemoryTestModeSpeakerRight::applyValues() {
    // The cast gives null for a missing record as well as for one of another type, and the copy is
    // skipped in both cases.
    if (auto* r = dynamic_cast<cQelRecordTestModeSpeaker*>(getRight())) {
        r->mNoise = mNoise ? 1 : 0;
        r->mTone = mTone ? 1 : 0;
        r->raiseUpdate();
    }
}

bool cQelSharedMemoryTestModeSpeakerRight::isCenterNoise() const {
    // Reads the record and not the member mNoise, so a value wanted by this program shows up only
    // after step has applied it.
    const auto* r = dynamic_cast<const cQelRecordTestModeSpeaker*>(getRight());
    return r && r->mNoise != 0;
}
bool cQelSharedMemoryTestModeSpeakerRight::isCenterTone() const {
    const auto* r = dynamic_cast<const cQelRecordTestModeSpeaker*>(getRight());
    return r && r->mTone != 0;
}

cQelRecordRight* cQelSharedMemoryTestModeProjectorRight::makeRecord(const char* key) {
    return new cQelRecordTestModeProjector(key);
}
void cQelSharedMemoryTestModeProjectorRight::applyValues() {
    if (auto* r = dynamic_cast<cQelRecordTestModeProjector*>(getRight())) {
        // All three switches are copied together, so changing one also sends the present state of
        // the other two.
        r->mColorBar = mColorBar ? 1 : 0;
        r->mAllWhite = mAllWhite ? 1 : 0;
        r->mPosition = mPosition ? 1 : 0;
        r->raiseUpdate();
    }
}

bool cQelSharedMemoryTestModeProjectorRight::isColorBar() const {
    // As with the speaker, this answers from the record, so it shows the state that was applied
    // and not this object's own mColorBar.
    const auto* r = dynamic_cast<const cQelRecordTestModeProjector*>(getRight());
    return r && r->mColorBar != 0;
}
bool cQelSharedMemoryTestModeProjectorRight::isAllWhite() const {
    const auto* r = dynamic_cast<const cQelRecordTestModeProjector*>(getRight());
    return r && r->mAllWhite != 0;
}
bool cQelSharedMemoryTestModeProjectorRight::isPositionAdjust() const {
    const auto* r = dynamic_cast<const cQelRecordTestModeProjector*>(getRight());
    return r && r->mPosition != 0;
}

cQelRecordRight* cQelSharedMemoryTestModeClockRight::makeRecord(const char* key) {
    return new cQelRecordTestModeClock(key);
}
void cQelSharedMemoryTestModeClockRight::applyValues() {
    if (auto* r = dynamic_cast<cQelRecordTestModeClock*>(getRight())) {
        // The time is copied as it stands, with no flag beside it to say whether it is meant to be
        // used.
        r->mTime = mTime;
        r->raiseUpdate();
    }
}

s64 cQelSharedMemoryTestModeClockRight::getChangeTime() const {
    const auto* r = dynamic_cast<const cQelRecordTestModeClock*>(getRight());
    // A missing record gives 0, which cannot be told apart from a stored time of 0.
    return r ? r->mTime : 0;
}

cQelRecordRight* cQelSharedMemoryTestModeCenterPocketClearRight::makeRecord(const char* key) {
    return new cQelRecordTestModeCenterPocketClear(key);
}
void cQelSharedMemoryTestModeCenterPocketClearRight::applyValues() {
    if (auto* r = dynamic_cast<cQelRecordTestModeCenterPocketClear*>(getRight())) {
        // Copying does not reset mClear, so a further applyValues sends the same value until
        // mClear itself is changed.
        r->mClear = mClear ? 1 : 0;
        r->raiseUpdate();
    }
}
