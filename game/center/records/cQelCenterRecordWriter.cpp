/*
 * Keeps a block of the center's stored data in step with the shared-memory records of a network
 * node. load and prime fill the records from the block through fillFromBlock, and load also queues
 * the writes that send them out. sync, called again and again after that, takes some values from
 * the records into the block and pushes others from the block into the records. Records are found
 * by keys hashed once and cached per group stamp. Records with a write in flight are generally
 * skipped until releaseFinished frees them, so sync calls that first.
 */
#include "game/center/records/cQelCenterRecordWriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/base/VxAssert.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordCenterMechanics.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordGroup.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/cQelRecordPayoutControl.h"
#include "game/common/cQelSharedMemoryEvent.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/cQelSharedMemoryPayoutControl.h"

namespace {
using Record = cQelCenterRecord;

// The block's bytes of a field, little-endian (the settings' fields are
// packed: they are reached by address, never bound to a reference).
u32 rd16(const u8* p) { return static_cast<u32>(p[0] | p[1] << 8); }
// The casts to u32 come before the shifts because a u8 promotes to int, and a top byte of 0x80 or
// more shifted by 24 would not fit a signed 32-bit int. The bytes 78 56 34 12 (hex) read as
// 0x12345678.
u32 rd32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
        static_cast<u32>(p[3]) << 24;
}
// Bits above the low 16 are dropped, which wr32 relies on when it passes its whole value for the
// lower half.
void wr16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
// The low half goes to p and the high half to p + 2, the order rd32 expects: 0x12345678 is stored
// as 78 56 34 12.
void wr32(u8* p, u32 v) {
    wr16(p, v);
    wr16(p + 2, v >> 16);
}

// Element i of a settings field, as bytes.
#define QEL_SETTING(record, field, i)                                                                                  \
    (reinterpret_cast<u8*>(&(record).mSettings) + offsetof(cQelCenterSettings, field) +                                \
     sizeof((record).mSettings.field[0]) * (i))
// For a field taken as a whole, from its first byte. The result is a plain byte pointer, so the
// field's width has to be given separately in the Mirror.
#define QEL_SETTING1(record, field) (reinterpret_cast<u8*>(&(record).mSettings) + offsetof(cQelCenterSettings, field))

// centerData must be non-null, which the public entry points test first, and aligned for the
// record, since fields outside the settings are used as ordinary members. The reference is a view
// of the caller's bytes: writing through it changes the block itself.
Record& recordOf(u8* centerData) {
    VX_ASSERT(reinterpret_cast<uintptr_t>(centerData) % alignof(Record) == 0);
    return *reinterpret_cast<Record*>(centerData);
}

// A record field mirrored in a field of the block, 1, 2 or 4 bytes wide.
struct Mirror {
    // The record side is accessed through a typed pointer, so this address must be aligned for its
    // width. The block side goes byte by byte and may sit at an odd address.
    void* field;
    u32 width;
    void* block;
    // Set where the two sides differ: a day row's game count is 4 bytes in the record and 2 in the
    // block.
    u32 blockWidth = 0;  // 0: the field's width
};

// A record's mirrors, at most N, held in place: the frame lists them anew
// for each record it compares.
template <u32 N>
class Mirrors {
public:
    Mirrors() = default;
    Mirrors(std::initializer_list<Mirror> list) {
        for (const Mirror& m : list) push_back(m);
    }
    void push_back(const Mirror& m) {
        // The list cannot grow. An entry past N trips the assert, and if execution goes on it is
        // dropped and its field is no longer mirrored, so adding mirrors may call for a larger N.
        VX_ASSERT(mCount < N);
        if (mCount < N) mItems[mCount++] = m;
    }
    const Mirror* begin() const { return mItems.data(); }
    const Mirror* end() const { return mItems.data() + mCount; }

private:
    // Entries from mCount on hold no usable pointers; begin and end span just the filled part.
    std::array<Mirror, N> mItems;
    u32 mCount = 0;
};

// Widens to u32 without sign, as blockValue does, so the two results can be compared directly even
// where the widths differ. A width other than 1 or 2 counts as 4.
u32 fieldValue(const Mirror& m) {
    if (m.width == 1) return *static_cast<const u8*>(m.field);
    if (m.width == 2) return *static_cast<const u16*>(m.field);
    return *static_cast<const u32*>(m.field);
}
u32 blockValue(const Mirror& m) {
    const u32 w = m.blockWidth ? m.blockWidth : m.width;
    const u8* at = static_cast<const u8*>(m.block);
    return w == 1 ? *at : w == 2 ? rd16(at) : rd32(at);
}
// The value is cut to the field's width; nothing is lost as long as the block side is no wider
// than the record side.
void setField(const Mirror& m, u32 v) {
    if (m.width == 1)
        *static_cast<u8*>(m.field) = static_cast<u8>(v);
    else if (m.width == 2)
        *static_cast<u16*>(m.field) = static_cast<u16>(v);
    else
        *static_cast<u32*>(m.field) = v;
}
// The value is cut to the block's width: a count of 70000 put into 2 bytes would become 4464. The
// one kind of list with unequal widths, the day rows' income, is copied out of the block and not
// into it.
void setBlock(const Mirror& m, u32 v) {
    const u32 w = m.blockWidth ? m.blockWidth : m.width;
    u8* at = static_cast<u8*>(m.block);
    if (w == 1)
        *at = static_cast<u8>(v);
    else if (w == 2)
        wr16(at, v);
    else
        wr32(at, v);
}

// The settings' mirrors (the game settings list 51) and an income record's (11).
using SettingMirrors = Mirrors<64>;
using IncomeMirrors = Mirrors<11>;

// The overloads are chosen by record type, which lets loadSettings and syncSettings treat
// different records with one loop. The list holds pointers into both the record and the block, so
// it must be used while both stay in place.
SettingMirrors mirrorsOf(cQelRecordConfigSystem* r, Record& cd) {
    return {{&r->mMaxCredit, 4, QEL_SETTING1(cd, mMaxCredits)},
            {&r->mMaxPayout, 4, QEL_SETTING1(cd, mMaxPayout)},
            {&r->mPayoutByAttendant, 1, QEL_SETTING1(cd, mPayoutAttendant)},
            {&r->mPayoutInterrupt, 1, QEL_SETTING1(cd, mPayoutInterrupt)},
            {&r->mEcoMode, 1, QEL_SETTING1(cd, mEcoMode)},
            {&r->mClosingAnnounce, 1, QEL_SETTING1(cd, mClosingAnnounce)},
            {&r->mClosingHour, 1, QEL_SETTING1(cd, mClosingHour)},
            {&r->mClosingMinute, 1, QEL_SETTING1(cd, mClosingMinute)},
            {&r->mClosingLead, 1, QEL_SETTING1(cd, mClosingLead)}};
}
// The exchange settings: medals per coin, the bulk exchange's coins and
// medals, and its switch.
SettingMirrors mirrorsOf(cQelRecordConfigExchange* r, Record& cd) {
    // The width given must be the size of the record's member, because setField writes through a
    // pointer of that width; mBonusCredits is the 2-byte one among single bytes.
    return {{&r->mCredits, 1, QEL_SETTING1(cd, mExchangeCredits)},
            {&r->mBonusCount, 1, QEL_SETTING1(cd, mBonusMedals)},
            {&r->mBonusCredits, 2, QEL_SETTING1(cd, mBonusCredits)},
            {&r->mBonusEnabled, 1, QEL_SETTING1(cd, mBonusEnabled)}};
}
SettingMirrors mirrorsOf(cQelRecordConfigGame* r, Record& cd) {
    SettingMirrors m = {{&r->mMaxBet, 2, QEL_SETTING1(cd, mMaxBet)},
                        {&r->mBetTime, 1, QEL_SETTING1(cd, mBetTimeSetting)},
                        {&r->mWeekdayBetTime, 1, QEL_SETTING1(cd, mWeekdayBetTimeOn)},
                        {&r->mMaxPayoutLimit, 1, QEL_SETTING1(cd, mGameFlagA)},
                        {&r->mEmergencyDisabled, 1, QEL_SETTING1(cd, mGameFlagC)}};
    for (u32 d = 0; d < 7; ++d) m.push_back({&r->mBetTimeDay[d], 1, QEL_SETTING(cd, mWeekdayBetTimes, d)});
    for (u32 pc = 0; pc < 3; ++pc) m.push_back({&r->mTouchSwap[pc], 1, QEL_SETTING(cd, mGameFlags3, pc)});
    // Six fields for each of six stations make 36 entries. With the 5 single fields, 7 days and 3
    // swaps before them the list reaches 51 of its 64 places.
    for (u32 s = 0; s < 6; ++s) {
        m.push_back({&r->mSmallBet[s], 1, QEL_SETTING(cd, mStationFlagA, s)});
        m.push_back({&r->mMinBet[s], 2, QEL_SETTING(cd, mStationValueA, s)});
        m.push_back({&r->mBeginner[s], 1, QEL_SETTING(cd, mStationFlagB, s)});
        m.push_back({&r->mJackpotMax[s], 4, QEL_SETTING(cd, mStationValueC, s)});
        m.push_back({&r->mWinMinBet[s], 2, QEL_SETTING(cd, mStationValueB, s)});
        m.push_back({&r->mPlayMode[s], 1, QEL_SETTING(cd, mStationFlagC, s)});
    }
    return m;
}
// The block orders these volumes by level and then station, while the record holds one station's
// levels in a row, so s picks a column: level 1 of station 2 is mStationVolumes[1][2].
SettingMirrors mirrorsOf(cQelRecordSatelliteVolume* r, Record& cd, u32 s) {
    SettingMirrors m;
    for (u32 k = 0; k < cQelRecordSatelliteVolume::kLevels; ++k)
        m.push_back({&r->mLevel[k], 1, &cd.mSettings.mStationVolumes[k][s]});
    return m;
}
// An income record's eight counts in the block: four 32-bit counts, three
// 16-bit money fields, the game count (16-bit in the day rows).
IncomeMirrors incomeMirrors(cQelRecordIncome* r, u32* const counts[4], u16* const money[3], void* games,
                            u32 gamesWidth) {
    // These eight entries leave three places free, which playLog fills for the period records.
    // gamesWidth becomes the block width of the last entry, so a 2-byte day count is widened into
    // the 4-byte mGames.
    return {{&r->mMedalsIn, 4, counts[0]},  {&r->mMedalsOut, 4, counts[1]},    {&r->mBet, 4, counts[2]},
            {&r->mWin, 4, counts[3]},       {&r->mMoneyIn, 2, money[0]},       {&r->mMoneyRental, 2, money[1]},
            {&r->mMoneyExtra, 2, money[2]}, {&r->mGames, 4, games, gamesWidth}};
}

SettingMirrors mirrorsOf(cQelRecordCenterVolume* r, Record& cd) {
    SettingMirrors m;
    for (u32 k = 0; k < cQelRecordCenterVolume::kLevels; ++k)
        m.push_back({&r->mLevel[k], 1, &cd.mSettings.mCenterVolumes[k]});
    return m;
}

// A record's key with its hash, made once: the frame looks up the same
// keys every time.
struct RecordKey {
    // The longest name made below, testmode_center_pocket_clear_right, has 34 characters and fits
    // with its terminator. A name of 40 or more would be cut by snprintf and hashed in its cut
    // form.
    char name[40];
    u32 hash;
    // The key's place among the writer's keys.
    u32 index;
};

// Every key the writer looks up (stations and rows 0-based here, 1-based in
// the keys where the stations are named).
struct Keys {
    // The keys have no value until the constructor fills them. A key added here needs a makeKey
    // call there, otherwise its index into the writer's cache is meaningless.
    RecordKey errors[6][40], centerErrors[40], rentals[6][10], credits[6][10], lastGames[6][10], jackpots[10];
    RecordKey incomeTotals[6], incomePayouts[6], incomeDays[6][10], attendant;
    RecordKey stationVolumes[6], centerVolume, system, game, exchange, payouts[6], controls[6], differences[6];
    RecordKey events[10], allBalls, betBalls[10], lotPockets, jackpotWin, centerPocket;
    RecordKey mechaRight, mechaStatus, mechaCenterPocket, mechaPocket, mechaLifter, mechaRoulette, pocketClear;

    // Ends as the number of keys made, which becomes the size of the writer's cache: 86 for each
    // of six stations, then 40 center errors, 30 in the rings of ten and 16 single keys, 602 in
    // total.
    u32 mCount = 0;

    // A format without numbers leaves a and b unused, which snprintf permits.
    RecordKey makeKey(const char* format, u32 a = 0, u32 b = 0) {
        RecordKey k = {};
        snprintf(k.name, sizeof k.name, format, a, b);
        k.hash = nNetwork::nSharedMemory2::CRecord::keyOf(k.name);
        // Indexes follow the order of the calls: the first station's errors take 0 to 39, its
        // first rental 40 and its first credit 41.
        k.index = mCount++;
        return k;
    }

    Keys() {
        for (u32 s = 0; s < 6; ++s) {
            // Stations count from 1 in the name but entries from 0, so errors[1][5] is named
            // error_st2_005.
            for (u32 j = 0; j < 40; ++j) errors[s][j] = makeKey("error_st%d_%03d", s + 1, j);
            for (u32 j = 0; j < 10; ++j) {
                rentals[s][j] = makeKey("rent_st%d_%d", s + 1, j);
                credits[s][j] = makeKey("credit_st%d_%d", s + 1, j);
                lastGames[s][j] = makeKey("last_game_st%d_%d", s + 1, j);
                // The padding is part of the hashed name: day 3 of the first station is
                // income_10days_st1_03, while its rental 3 is rent_st1_3. Changing the digits
                // would look up a different record.
                incomeDays[s][j] = makeKey("income_10days_st%d_%02d", s + 1, j);
            }
            incomeTotals[s] = makeKey("income_total_%d", s + 1);
            incomePayouts[s] = makeKey("income_payout_%d", s + 1);
            stationVolumes[s] = makeKey("config_volume_st%d", s + 1);
            payouts[s] = makeKey("config_payout_st%d", s + 1);
            controls[s] = makeKey("payout_ctrl_st%d", s + 1);
            differences[s] = makeKey("payout_diff_st%d", s + 1);
        }
        for (u32 j = 0; j < 40; ++j) centerErrors[j] = makeKey("error_ct_%03d", j);
        for (u32 j = 0; j < 10; ++j) {
            jackpots[j] = makeKey("jackpot_%d", j);
            events[j] = makeKey("event_log_%d", j);
            betBalls[j] = makeKey("bet_games_ball_%d", j);
        }
        attendant = makeKey("income_attendant");
        centerVolume = makeKey("config_volume_ct");
        system = makeKey("config_system");
        game = makeKey("config_game");
        exchange = makeKey("config_exchange");
        allBalls = makeKey("all_games_ball");
        lotPockets = makeKey("inspection_lot_pocket_count");
        jackpotWin = makeKey("jackpot_win");
        centerPocket = makeKey("center_pocket");
        mechaRight = makeKey("ct_mecha_right");
        mechaStatus = makeKey("ct_mecha_status");
        mechaCenterPocket = makeKey("ct_mecha_ct_pocket");
        mechaPocket = makeKey("ct_mecha_pocket");
        mechaLifter = makeKey("ct_mecha_lifter");
        mechaRoulette = makeKey("ct_mecha_roulette");
        pocketClear = makeKey("testmode_center_pocket_clear_right");
    }
};

// Built on the first call and shared by the writers, so an index means the same key in each
// writer's cache.
const Keys& keys() {
    static const Keys k;
    return k;
}

// The fourteen payout-control totals of a station in the block: bet, win,
// then the six minigames' bet and win.
u32& ctrlOf(Record& cd, u32 s, u32 k) { return k < 2 ? cd.mStationTotals[s][k] : cd.mStationTable[s][k - 2]; }
}  // namespace

// The cast result is kept beside the record, so the dynamic_cast runs again only after the entry
// was refreshed or when it is asked for as another type. A missing record and a record of the
// wrong type both give null, so callers must test the result.
template <class T, class Key>
T* cQelCenterRecordWriter::find(cQelRecordGroup* group, const Key& key) {
    Found& f = lookUp(group, key.index, key.name, key.hash);
    if (f.kind != &typeid(T)) {
        f.kind = &typeid(T);
        f.asKind = dynamic_cast<T*>(f.record);
    }
    // Valid because the test above made sure that asKind was stored for this same T.
    return static_cast<T*>(f.asKind);
}

cQelCenterRecordWriter::Found& cQelCenterRecordWriter::lookUp(cQelRecordGroup* group, u32 index, const char* name,
                                                              u32 hash) {
    // Sized on first use from the finished key table and not resized later, so the returned
    // references stay valid while the writer lives.
    if (mFound.empty()) mFound.resize(keys().mCount);
    VX_ASSERT(index < mFound.size());
    Found& f = mFound[index];
    const u64 stamp = group ? group->getStamp() : 0;
    // An entry holds for one group at one stamp. A change of either searches again and resets the
    // cached cast with it. A null result is kept too, so a missing record costs one search per
    // stamp. Without a group the entry is reset on each call and yields null.
    if (f.group != group || f.stamp != stamp || !group)
        f = {group, stamp, group ? group->findRecord(name, hash) : nullptr, nullptr, nullptr};
    return f;
}

cQelCenterRecordWriter::~cQelCenterRecordWriter() {
    // The writer goes with the link that owns the node; the node is not
    // stepped again, so its list of these events is never read.
    for (auto& [record, event] : mPending) delete event;
}

// Returns true only when a write was queued. Callers fill the record beforehand, so after a false
// their values stand in the local record with nothing sent.
bool cQelCenterRecordWriter::publish(cQelRecordBase* record) {
    // During prime the records are filled as in a load, but this keeps their writes from being
    // queued.
    if (mPriming) return false;
    if (!record || !mpNode || isPending(record) || !cQelRecordGroup::isRegistered(mpNode, record)) return false;
    auto* event = new cQelSharedMemoryEvent();
    event->startLockWriteUnlock(record);
    mpNode->addEvent(event);
    // There is one event per record. The pending test above keeps a second write from overwriting
    // this pointer, which the writer needs later to delete the event.
    mPending[record] = event;
    // Marks the write as one of the load's, which releaseFinished repeats if it fails. load adds
    // the image once the whole fill is through.
    if (mLoading) mLoadWrites[record].record = record;
    return true;
}

// Deletes the events that have ended and so opens their records to the sync steps again. The loop
// has no step in its header because erasing already yields the next entry.
void cQelCenterRecordWriter::releaseFinished() {
    for (auto it = mPending.begin(); it != mPending.end();) {
        cQelSharedMemoryEvent* event = it->second;
        if (event->isActive() || !event->isDone()) {
            ++it;
            continue;
        }
        // Read before the event is deleted. It decides only whether a write of the load is
        // repeated; a write made later is released either way.
        const bool taken = event->isCompleted();
        delete event;
        auto load = mLoadWrites.find(it->first);
        if (load != mLoadWrites.end() && !taken) {
            // What the block held at the start never reached the record's
            // owner (refused while the owner waited for the record's image
            // from the member it moved from, or unanswered): written again
            // as the block had it. Until the owner takes it the record
            // stays pending, so the image the owner had before (a satellite
            // started anew holds only defaults) never goes into the block.
            cQelRecordBase* record = load->second.record;
            record->apply(load->second.image);
            auto* again = new cQelSharedMemoryEvent();
            again->startLockWriteUnlock(record);
            mpNode->addEvent(again);
            // The new event takes the old one's place in mPending, leaving no gap in which a sync
            // step could take the record for free. The mLoadWrites entry stays as well, so the
            // repeats go on until one completes.
            it->second = again;
            ++it;
            continue;
        }
        // Once the load's value was taken its image has no further use, and later writes of the
        // same record are not repeated.
        if (load != mLoadWrites.end()) mLoadWrites.erase(load);
        it = mPending.erase(it);
    }
}

// Adds up one station's attendant counts, which lie in several arrays of different layout. A null
// block or a station out of range gives 0. The const_cast just suits recordOf; the block is only
// read here.
u32 cQelCenterRecordWriter::getAttendantTotal(const u8* centerData, u32 s) {
    if (!centerData || s >= kStations) return 0;
    const Record& cd = recordOf(const_cast<u8*>(centerData));
    // This array holds two runs of kStations values one after the other: with six stations,
    // station 2 adds entries 2 and 8.
    u32 sum = cd.mAttendantA[s] + cd.mAttendantA[kStations + s];
    sum += u32{cd.mAttendantFirstWords[s]} + cd.mAttendantSecondWords[s] + cd.mAttendantAfterD[s];
    // Here a station's values lie side by side: station 2 takes entries 6 to 8 of these two arrays
    // and entries 8 to 11 of mAttendantE below.
    for (u32 i = 0; i < 3; ++i) sum += u32{cd.mAttendantX[3 * s + i]} + cd.mAttendantY[3 * s + i];
    for (u32 i = 0; i < 4; ++i) sum += cd.mAttendantE[4 * s + i];
    return sum + cd.mAttendantLastBytes[s];
}

// ---- Load ----

void cQelCenterRecordWriter::useNode(cQelNetworkSharedMemory* node) {
    // With the same node the writes in flight are kept, so load, prime and sync can call this at
    // their start every time.
    if (node == mpNode) return;
    // Another node (the link was restarted): the old node and its list are
    // gone, so its writes never finish; they are dropped.
    for (auto& [record, event] : mPending) delete event;
    // Cleared together with the events: entries left behind would keep their records pending and
    // point to deleted events.
    mPending.clear();
    mLoadWrites.clear();
    mpNode = node;
}

void cQelCenterRecordWriter::load(cQelNetworkSharedMemory* node, u8* centerData) {
    useNode(node);
    // useNode has already run, so even a null node drops the writes that belonged to the old one.
    if (!node || !centerData) return;
    Record& cd = recordOf(centerData);
    // While this is set, publish enters its writes in mLoadWrites. It must be down again before
    // sync, whose writes are not to be repeated.
    mLoading = true;
    fillFromBlock(cd);
    mLoading = false;
    // Each record as its write carries it (the flags raised for the write
    // cleared again).
    for (auto& [key, load] : mLoadWrites) load.image = load.record->image();
}

// Gives the local records the block's values without sending them. The writer's own bookkeeping
// still moves, for instance mLastPayoutCounter. mPriming has to be cleared at the end, since
// publish refuses everything while it is set.
void cQelCenterRecordWriter::prime(cQelNetworkSharedMemory* node, u8* centerData) {
    useNode(node);
    if (!node || !centerData) return;
    mPriming = true;
    fillFromBlock(recordOf(centerData));
    mPriming = false;
}

// The same steps serve load and prime; the difference shows only inside publish, through mLoading
// and mPriming. mpNode must be set, as the steps take their record groups from it.
void cQelCenterRecordWriter::fillFromBlock(Record& cd) {
    playLog(cd, true);
    loadErrors(cd);
    loadJackpots(cd);
    loadStationLogs(cd);
    loadSettings(cd);
    loadPayout(cd);
    loadInspection(cd);
    loadMechanics(cd);
}

void cQelCenterRecordWriter::loadErrors(Record& cd) {
    cQelRecordGroup* g = mpNode->getErrorLog();
    auto fill = [&](cQelRecordError* r, s64 time, u16 code, u8 seq) {
        if (!r) return;
        r->mDate = time;
        r->mErrorNo = code;
        r->mSequence = seq;
        r->mUpdate = 1;
        publish(r);
        // Lowered again after the publish so that the local record does not count as a new entry:
        // syncErrors takes a center error by this flag and would copy and publish it once more.
        r->mUpdate = 0;
    };
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kErrorRing; ++j)
            fill(find<cQelRecordError>(g, keys().errors[s][j]), cd.mStationErrorTimes[s][j],
                 cd.mStationErrorCodes[s][j], cd.mStationErrorSequence[s][j]);
    for (u32 j = 0; j < kErrorRing; ++j)
        fill(find<cQelRecordError>(g, keys().centerErrors[j]), cd.mCenterErrorTimes[j], cd.mCenterErrorCodes[j],
             cd.mCenterErrorSequence[j]);
}

namespace {
// The block fields of a station's log entry j (s = station 0-5): its time,
// its three values (the last games' 20 bytes in a) and its sequence number.
struct StationLogAt {
    // Pointing into the block instead of copying lets the same helpers below compare, store and
    // load both rentals and credits.
    s64* time;
    s32 *a, *b, *c;
    u8* seq;
};
StationLogAt rentalAt(Record& cd, u32 s, u32 j) {
    VX_ASSERT(s < 6 && j < 10);
    return {&cd.mRentalTime[s][j], &cd.mRentalA[s][j], &cd.mRentalB[s][j], &cd.mRentalC[s][j],
            &cd.mRentalSequence[s][j]};
}
StationLogAt creditAt(Record& cd, u32 s, u32 j) {
    VX_ASSERT(s < 6 && j < 10);
    return {&cd.mCreditTime[s][j], &cd.mCreditOperation[s][j], &cd.mCreditBefore[s][j], &cd.mCreditAfter[s][j],
            &cd.mCreditSequence[s][j]};
}

// The three data fields of a rental or credit entry.
u32* dataOf(cQelRecordRental* r, u32 i) {
    VX_ASSERT(i < 3);
    // The index order must match a, b and c of StationLogAt: mReason, mCredits and mMoney go with
    // mRentalA, mRentalB and mRentalC. The first is reached as a raw 32-bit word so that the
    // helpers can treat the three alike.
    return i == 0 ? reinterpret_cast<u32*>(&r->mReason) : i == 1 ? &r->mCredits : &r->mMoney;
}
u32* dataOf(cQelRecordCredit* r, u32 i) {
    VX_ASSERT(i < 3);
    // The same pairing for credits: mKind, mBefore and mAfter go with mCreditOperation,
    // mCreditBefore and mCreditAfter.
    return i == 0 ? reinterpret_cast<u32*>(&r->mKind) : i == 1 ? &r->mBefore : &r->mAfter;
}

// Signed block values are compared by their bits, so -1 in the block equals 0xFFFFFFFF in the
// record. The update flag takes no part.
template <class T>
bool sameEntry(T* r, const StationLogAt& at) {
    return r->mDate == *at.time && *dataOf(r, 0) == static_cast<u32>(*at.a) &&
        *dataOf(r, 1) == static_cast<u32>(*at.b) && *dataOf(r, 2) == static_cast<u32>(*at.c) && r->mSequence == *at.seq;
}
template <class T>
void entryToBlock(T* r, const StationLogAt& at) {
    *at.time = r->mDate;
    *at.a = static_cast<s32>(*dataOf(r, 0));
    *at.b = static_cast<s32>(*dataOf(r, 1));
    *at.c = static_cast<s32>(*dataOf(r, 2));
    *at.seq = r->mSequence;
}
// mUpdate is left as it is; loadStationLogs sets it before publishing.
template <class T>
void entryFromBlock(T* r, const StationLogAt& at) {
    r->mDate = *at.time;
    *dataOf(r, 0) = static_cast<u32>(*at.a);
    *dataOf(r, 1) = static_cast<u32>(*at.b);
    *dataOf(r, 2) = static_cast<u32>(*at.c);
    r->mSequence = *at.seq;
}
}  // namespace

// The rental, credit and last-game rings share the length kJackpotRing, which the asserts in
// rentalAt and creditAt bound to ten entries per station.
void cQelCenterRecordWriter::loadStationLogs(Record& cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kJackpotRing; ++j) {
            if (auto* r = find<cQelRecordRental>(g, keys().rentals[s][j])) {
                entryFromBlock(r, rentalAt(cd, s, j));
                // Cleared before the write is queued, unlike in loadErrors, where the flag is up
                // during the publish.
                r->mUpdate = 0;
                publish(r);
            }
            if (auto* r = find<cQelRecordCredit>(g, keys().credits[s][j])) {
                entryFromBlock(r, creditAt(cd, s, j));
                r->mUpdate = 0;
                publish(r);
            }
            if (auto* r = find<cQelRecordSatelliteLastGame>(g, keys().lastGames[s][j])) {
                r->clearResult();
                r->mDate = cd.mLastGameTime[s][j];
                // The result is copied as raw bytes in both directions, so a size that changes on
                // one side has to stop the build rather than read or write past the shorter array.
                static_assert(sizeof r->mResult == sizeof cd.mLastGameData[s][j]);
                std::memcpy(r->mResult, cd.mLastGameData[s][j], sizeof r->mResult);
                r->mSequence = cd.mLastGameSequence[s][j];
                // The flag is up just while decodeResult runs on the freshly copied bytes and is
                // down again before the write is queued.
                r->mUpdate = 1;
                r->decodeResult();
                r->mUpdate = 0;
                publish(r);
            }
        }
}

// The reverse of loadStationLogs: here the record wins and the block follows, with nothing
// published. A pending record is passed over and compared again on a later call.
void cQelCenterRecordWriter::syncStationLogs(Record& cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kJackpotRing; ++j) {
            if (auto* r = find<cQelRecordRental>(g, keys().rentals[s][j]); r && !isPending(r))
                if (!sameEntry(r, rentalAt(cd, s, j))) entryToBlock(r, rentalAt(cd, s, j));
            if (auto* r = find<cQelRecordCredit>(g, keys().credits[s][j]); r && !isPending(r))
                if (!sameEntry(r, creditAt(cd, s, j))) entryToBlock(r, creditAt(cd, s, j));
            if (auto* r = find<cQelRecordSatelliteLastGame>(g, keys().lastGames[s][j]); r && !isPending(r)) {
                // This is the last step of the loop body, so the continue skips nothing but the
                // copy below. A step added after it would be skipped as well.
                if (r->mDate == cd.mLastGameTime[s][j] && r->mSequence == cd.mLastGameSequence[s][j] &&
                    std::memcmp(r->mResult, cd.mLastGameData[s][j], sizeof r->mResult) == 0)
                    continue;
                cd.mLastGameTime[s][j] = r->mDate;
                std::memcpy(cd.mLastGameData[s][j], r->mResult, sizeof r->mResult);
                cd.mLastGameSequence[s][j] = r->mSequence;
            }
        }
}

// Income flows from the block to the records both at the load and in sync; load merely forces the
// write where nothing differs.
void cQelCenterRecordWriter::playLog(Record& cd, bool load) {
    cQelRecordGroup* g = mpNode->getPlayLog();
    // The record is filled from the block and published: always at the
    // load, when anything differs afterwards.
    auto carry = [&](cQelRecordIncome* r, const IncomeMirrors& mirrors, s64 date) {
        // Passing over a pending record loses no change, because the next call compares it with
        // the block again.
        if (!r || isPending(r)) return;
        bool differs = r->mDate != date;
        for (const Mirror& m : mirrors) differs = differs || fieldValue(m) != blockValue(m);
        if (!load && !differs) return;
        for (const Mirror& m : mirrors) setField(m, blockValue(m));
        r->mDate = date;
        publish(r);
    };
    for (u32 s = 0; s < kStations; ++s) {
        // The block is indexed by quantity first and station second. The pointers are gathered in
        // the order incomeMirrors assigns them: medals in, medals out, bet, win.
        u32* const totals[4] = {&cd.mIncomeTotalA[0][s], &cd.mIncomeTotalA[1][s], &cd.mIncomeTotalA[2][s],
                                &cd.mIncomeTotalA[3][s]};
        u16* const totalMoney[3] = {&cd.mIncomeTotalB[0][s], &cd.mIncomeTotalB[1][s], &cd.mIncomeTotalB[2][s]};
        if (auto* r = find<cQelRecordIncome>(g, keys().incomeTotals[s]))
            carry(r, incomeMirrors(r, totals, totalMoney, &cd.mIncomeMixed[0][s], 4), cd.mStamps[Record::kIncomeDate]);
        // Row 0 of mIncomeMixed is the game count of the totals above, so the period's counts
        // start at row 1.
        u32* const period[4] = {&cd.mIncomeMixed[1][s], &cd.mIncomeMixed[2][s], &cd.mIncomeMixed[3][s],
                                &cd.mIncomeMixed[4][s]};
        u16* const periodMoney[3] = {&cd.mIncomePayoutB[0][s], &cd.mIncomePayoutB[1][s], &cd.mIncomePayoutB[2][s]};
        if (auto* r = find<cQelRecordIncome>(g, keys().incomePayouts[s])) {
            // The three service counts added here bring the list to 11 entries, the full capacity
            // of IncomeMirrors.
            auto m = incomeMirrors(r, period, periodMoney, &cd.mIncomePayoutC[0][s], 4);
            m.push_back({&r->mServiceJp, 4, &cd.mIncomePayoutC[1][s]});
            m.push_back({&r->mServiceJpc, 2, &cd.mIncomePayoutD[0][s]});
            m.push_back({&r->mServiceDice, 2, &cd.mIncomePayoutD[1][s]});
            carry(r, m, cd.mStamps[Record::kPeriodDate + s]);
        }
        // The dates of the day rows are kept once per day and shared by the stations, whereas the
        // period's date above is kept per station.
        for (u32 d = 0; d < 10; ++d) {
            u32* const day[4] = {&cd.mTenDayIncome[0][s][d], &cd.mTenDayIncome[1][s][d], &cd.mTenDayIncome[2][s][d],
                                 &cd.mTenDayIncome[3][s][d]};
            u16* const dayMoney[3] = {&cd.mTenDayIncomeWord[0][s][d], &cd.mTenDayIncomeWord[1][s][d],
                                      &cd.mTenDayIncomeWord[2][s][d]};
            if (auto* r = find<cQelRecordIncome>(g, keys().incomeDays[s][d]))
                carry(r, incomeMirrors(r, day, dayMoney, &cd.mTenDayGames[s][d], 2), cd.mStamps[Record::kDayDate + d]);
        }
    }
    // One record covers all the stations, so a change at one of them sends the whole record.
    // mSaved is no mirror of a single field but a sum made anew from the block, which is why this
    // record does not go through carry.
    if (auto* r = find<cQelRecordAttendant>(g, keys().attendant); r && !isPending(r)) {
        const u8* block = reinterpret_cast<const u8*>(&cd);
        bool differs = false;
        for (u32 s = 0; s < kStations; ++s)
            differs = differs || r->mSaved[s] != getAttendantTotal(block, s) || r->mCoins[s] != cd.mAttendantAfterC[s];
        if (load || differs) {
            for (u32 s = 0; s < kStations; ++s) {
                r->mSaved[s] = getAttendantTotal(block, s);
                r->mCoins[s] = cd.mAttendantAfterC[s];
            }
            publish(r);
        }
    }
}

void cQelCenterRecordWriter::loadJackpots(Record& cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 j = 0; j < kJackpotRing; ++j) {
        auto* r = find<cQelRecordJackpot>(g, keys().jackpots[j]);
        if (!r) continue;
        r->mDate = cd.mJackpotTime[j];
        r->mStation = cd.mJackpotStation[j];
        r->mRank = cd.mJackpotRank[j];
        r->mResult = cd.mJackpotFlag[j];
        r->mWin = static_cast<u32>(cd.mJackpotWinValue[j]);
        r->mSequence = cd.mJackpotSequence[j];
        // syncJackpots takes only entries with the flag set, so a loaded entry is not copied back
        // into the block as a new one.
        r->mUpdate = 0;
        publish(r);
    }
}

void cQelCenterRecordWriter::loadSettings(Record& cd) {
    // Written from the block with the update flag set while the write is
    // queued, cleared after.
    auto fill = [&](cQelRecordBase* r, const SettingMirrors& mirrors) {
        if (!r) return;
        for (const Mirror& m : mirrors) setField(m, blockValue(m));
        r->raiseUpdate();
        publish(r);
        // The flag is reached through the base class, so one lambda serves the different settings
        // records. A null pointer means there is no flag to clear.
        if (u8* f = r->getUpdateFlag()) *f = 0;
    };
    cQelRecordGroup* sound = mpNode->getConfigSound();
    for (u32 s = 0; s < kStations; ++s)
        if (auto* r = find<cQelRecordSatelliteVolume>(sound, keys().stationVolumes[s])) fill(r, mirrorsOf(r, cd, s));
    if (auto* r = find<cQelRecordCenterVolume>(sound, keys().centerVolume)) fill(r, mirrorsOf(r, cd));
    if (auto* r = find<cQelRecordConfigSystem>(mpNode->getConfigSystem(), keys().system)) fill(r, mirrorsOf(r, cd));
    if (auto* r = find<cQelRecordConfigGame>(mpNode->getConfigGame(), keys().game)) fill(r, mirrorsOf(r, cd));
    if (auto* r = find<cQelRecordConfigExchange>(mpNode->getConfigExchange(), keys().exchange))
        fill(r, mirrorsOf(r, cd));
}

// These settings need no more than a copy into the block. Volumes and payout settings have their
// own steps, which also drive the sound or mark a changed rate.
void cQelCenterRecordWriter::syncSettings(Record& cd) {
    // The record wins: each field that differs goes into the block.
    auto take = [&](cQelRecordBase* r, const SettingMirrors& mirrors) {
        if (!r || isPending(r)) return;
        for (const Mirror& m : mirrors)
            if (fieldValue(m) != blockValue(m)) setBlock(m, fieldValue(m));
    };
    if (auto* r = find<cQelRecordConfigSystem>(mpNode->getConfigSystem(), keys().system)) take(r, mirrorsOf(r, cd));
    if (auto* r = find<cQelRecordConfigGame>(mpNode->getConfigGame(), keys().game)) take(r, mirrorsOf(r, cd));
    if (auto* r = find<cQelRecordConfigExchange>(mpNode->getConfigExchange(), keys().exchange))
        take(r, mirrorsOf(r, cd));
}

void cQelCenterRecordWriter::loadPayout(Record& cd) {
    cQelRecordGroup* settings = mpNode->getConfigPayout();
    cQelRecordGroup* control = mpNode->getPayoutControl();
    for (u32 s = 0; s < kStations; ++s) {
        if (auto* r = find<cQelRecordPayout>(settings, keys().payouts[s])) {
            // The counter is raised and remembered together, so that syncPayoutSettings does not
            // take the load for a newly set rate: a counter of 4 becomes 5 on both sides and
            // compares equal.
            mLastPayoutCounter[s] = ++r->mRateChanges;
            r->mRate = cd.mSettings.mPayoutRate[s];
            r->mPeriod = cd.mSettings.mPayoutPeriod[s];
            r->mTendency = cd.mSettings.mPayoutTendency[s];
            r->mBalance = cd.mSettings.mPayoutBalance[s];
            r->mUpdate = 1;
            publish(r);
            r->mUpdate = 0;
        }
        if (auto* r = find<cQelRecordPayoutControl>(control, keys().controls[s])) {
            // kPayoutValues must not exceed the fourteen values ctrlOf can reach.
            for (u32 k = 0; k < kPayoutValues; ++k) r->mValue[k] = ctrlOf(cd, s, k);
            publish(r);
            ++r->mSequence;
        }
    }
}

// The comparison in syncInspection serves the load too, so a record that already matches the block
// is not written.
void cQelCenterRecordWriter::loadInspection(Record& cd) { syncInspection(cd); }

// Works by comparison like loadInspection, and also takes the holder of the mechanics right from
// its record into the block.
void cQelCenterRecordWriter::loadMechanics(Record& cd) { syncMechanics(cd); }

// ---- Sync ----

void cQelCenterRecordWriter::sync(cQelNetworkSharedMemory* node, u8* centerData, s64 now) {
    useNode(node);
    if (!node || !centerData) return;
    Record& cd = recordOf(centerData);
    // Comes before the steps below so that a record whose write has just ended can be handled in
    // this same pass.
    releaseFinished();
    playLog(cd, false);
    syncJackpots(cd);
    syncStationLogs(cd);
    syncErrors(cd);
    syncVolumes(cd);
    syncPayoutSettings(cd);
    syncPayoutControl(cd);
    syncSettings(cd);
    syncInspection(cd);
    syncMechanics(cd);
    // The right protocol of the test-mode right groups, as on a satellite.
    cQelRecordGroup* rights[] = {mpNode->getTestModeConfigRight(),  mpNode->getTestModeCenterRight(),
                                 mpNode->getTestModeSpeakerRight(), mpNode->getTestModeProjectorRight(),
                                 mpNode->getTestModeClockRight(),   mpNode->getTestModeCenterPocketClearRight()};
    // Runs before syncCenterPocketClear, which tests whether its right has a holder. A missing
    // group is skipped.
    for (cQelRecordGroup* g : rights)
        if (g) g->updateRecords(mpNode);
    syncCenterPocketClear(cd, now);
}

void cQelCenterRecordWriter::syncJackpots(Record& cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 j = 0; j < kJackpotRing; ++j) {
        auto* r = find<cQelRecordJackpot>(g, keys().jackpots[j]);
        // A flagged entry whose record is still pending keeps its flag and is taken on a later
        // call.
        if (!r || isPending(r) || !r->mUpdate) continue;
        cd.mJackpotTime[j] = r->mDate;
        cd.mJackpotStation[j] = r->mStation;
        cd.mJackpotRank[j] = r->mRank;
        cd.mJackpotFlag[j] = r->mResult;
        cd.mJackpotWinValue[j] = static_cast<s32>(r->mWin);
        cd.mJackpotSequence[j] = r->mSequence;
        // Without this the same entry would be copied on the next pass again. The publish then
        // sends the record out with the flag down.
        r->mUpdate = 0;
        publish(r);
    }
}

void cQelCenterRecordWriter::syncErrors(Record& cd) {
    cQelRecordGroup* g = mpNode->getErrorLog();
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kErrorRing; ++j) {
            auto* r = find<cQelRecordError>(g, keys().errors[s][j]);
            if (!r || isPending(r)) continue;
            s64& time = cd.mStationErrorTimes[s][j];
            u16& code = cd.mStationErrorCodes[s][j];
            u8& seq = cd.mStationErrorSequence[s][j];
            // Station errors are detected by comparison, not by the flag, and nothing is published
            // back. The center's errors below go by the flag and are sent out again with it
            // cleared.
            if (time == r->mDate && code == r->mErrorNo && seq == r->mSequence) continue;
            time = r->mDate;
            code = r->mErrorNo;
            seq = r->mSequence;
        }
    for (u32 j = 0; j < kErrorRing; ++j) {
        auto* r = find<cQelRecordError>(g, keys().centerErrors[j]);
        if (!r || isPending(r) || !r->mUpdate) continue;
        cd.mCenterErrorTimes[j] = r->mDate;
        cd.mCenterErrorCodes[j] = r->mErrorNo;
        cd.mCenterErrorSequence[j] = r->mSequence;
        r->mUpdate = 0;
        publish(r);
    }
}

void cQelCenterRecordWriter::syncVolumes(Record& cd) {
    cQelRecordGroup* g = mpNode->getConfigSound();
    for (u32 s = 0; s < kStations; ++s) {
        auto* r = find<cQelRecordSatelliteVolume>(g, keys().stationVolumes[s]);
        if (!r || isPending(r)) continue;
        // A station's levels are just stored in the block; the center's levels below also reach
        // the sound.
        for (u32 k = 0; k < cQelRecordSatelliteVolume::kLevels; ++k) cd.mSettings.mStationVolumes[k][s] = r->mLevel[k];
    }
    auto* r = find<cQelRecordCenterVolume>(g, keys().centerVolume);
    if (!r || isPending(r)) return;
    cQelSoundCenter* sound = cQelSoundCenter::getInstance();
    for (u32 k = 0; k < cQelRecordCenterVolume::kLevels; ++k) {
        if (cd.mSettings.mCenterVolumes[k] == r->mLevel[k]) continue;
        cd.mSettings.mCenterVolumes[k] = r->mLevel[k];
        // The level index is split in two and the level scaled to tenths: index 5 would give 1 and
        // 2, and a level of 7 gives 0.7. This runs only when a level changed. Without a sound
        // instance the block still takes the new level.
        if (sound) sound->setVolume(k / 3, k % 3, static_cast<f32>(r->mLevel[k]) * 0.1f);
    }
}

void cQelCenterRecordWriter::syncPayoutSettings(Record& cd) {
    cQelRecordGroup* g = mpNode->getConfigPayout();
    cQelCenterSettings& settings = cd.mSettings;
    for (u32 s = 0; s < kStations; ++s) {
        auto* r = find<cQelRecordPayout>(g, keys().payouts[s]);
        if (!r || isPending(r)) continue;
        // The counter catches a rate that was set again to the value it already had, which
        // comparing the rates alone would miss. It is remembered below so that one setting raises
        // the flag once.
        if (r->mRate != settings.mPayoutRate[s] || r->mRateChanges != mLastPayoutCounter[s]) {
            settings.mPayoutRate[s] = r->mRate;
            mLastPayoutCounter[s] = r->mRateChanges;
            // The rate written, for the game flow to apply.
            settings.mPayoutFlagA[s] = 1;
        }
        // These three are copied on each pass whether changed or not, and do not raise the flag.
        settings.mPayoutPeriod[s] = r->mPeriod;
        settings.mPayoutTendency[s] = r->mTendency;
        settings.mPayoutBalance[s] = r->mBalance;
    }
}

void cQelCenterRecordWriter::syncPayoutControl(Record& cd) {
    cQelRecordGroup* g = mpNode->getPayoutControl();
    for (u32 s = 0; s < kStations; ++s) {
        auto* diff = find<cQelRecordPayoutDifferent>(g, keys().differences[s]);
        if (!diff || isPending(diff)) continue;
        for (u32 k = 0; k < kPayoutValues; ++k) {
            if (diff->mValue[k] == mLastDifference[s][k]) continue;
            // Wrapping 32-bit arithmetic: a falling value subtracts.
            const u32 delta = static_cast<u32>(diff->mValue[k]) - static_cast<u32>(mLastDifference[s][k]);
            // A value going from 100 to 130 adds 30. Going from 130 to 90 it gives a delta of
            // 4294967256, which wraps in 32 bits and takes 40 off the total.
            ctrlOf(cd, s, k) += delta;
            // The difference record holds running values, so the last one seen has to be kept for
            // each value; otherwise the same change would be added again on the next pass.
            mLastDifference[s][k] = diff->mValue[k];
        }
    }
    // Follows the loop above so that a difference received in this pass goes out with the new
    // totals in the same pass.
    for (u32 s = 0; s < kStations; ++s) {
        auto* r = find<cQelRecordPayoutControl>(g, keys().controls[s]);
        if (!r || isPending(r)) continue;
        bool differs = false;
        for (u32 k = 0; k < kPayoutValues; ++k) differs = differs || r->mValue[k] != ctrlOf(cd, s, k);
        if (!differs) continue;
        for (u32 k = 0; k < kPayoutValues; ++k) r->mValue[k] = ctrlOf(cd, s, k);
        // The sequence number moves only when a write was really queued.
        if (publish(r)) ++r->mSequence;
    }
}

void cQelCenterRecordWriter::syncInspection(Record& cd) {
    cQelRecordGroup* g = mpNode->getInspection();
    // An event entry that changed in the block goes out with its flag set,
    // and the flag stays set. The record holds the kind's low byte.
    for (u32 j = 0; j < 10; ++j) {
        auto* r = find<cQelRecordInspectionEventLog>(g, keys().events[j]);
        if (!r || isPending(r)) continue;
        // The comparison uses the narrowed code because the record stores just that byte. A code
        // of 0x0102 is held as 2; compared in full it would differ on each call and be published
        // endlessly.
        const u8 kind = static_cast<u8>(cd.mEventCode[j]);
        // A changed time alone does not send the entry; the kind or the sequence number has to
        // change.
        if (r->mKind == kind && r->mSequence == cd.mEventSequence[j]) continue;
        r->mDate = cd.mEventTime[j];
        r->mKind = kind;
        r->mSequence = cd.mEventSequence[j];
        r->mUpdate = 1;
        publish(r);
    }
    // The ball counts of all games (32-bit) and of the ten bet rows (8-bit in
    // the block).
    auto balls = [&](cQelRecordInspectionGamesBall* r, auto valueOf) {
        if (!r || isPending(r)) return;
        bool differs = false;
        for (u32 b = 0; b < Record::kBalls; ++b) differs = differs || r->mCount[b] != valueOf(b);
        if (!differs) return;
        for (u32 b = 0; b < Record::kBalls; ++b) r->mCount[b] = valueOf(b);
        publish(r);
    };
    balls(find<cQelRecordInspectionGamesBall>(g, keys().allBalls), [&](u32 b) { return cd.mAllGamesBall[b]; });
    for (u32 row = 0; row < 10; ++row)
        balls(find<cQelRecordInspectionGamesBall>(g, keys().betBalls[row]),
              [&](u32 b) { return u32{cd.mBetGamesBall[row][b]}; });
    if (auto* r = find<cQelRecordInspectionLotPocketCount>(g, keys().lotPockets); r && !isPending(r)) {
        bool differs = false;
        for (u32 p = 0; p < Record::kLotPockets; ++p) differs = differs || r->mPocket[p] != cd.mLotPocketCounts[p];
        if (differs) {
            for (u32 p = 0; p < Record::kLotPockets; ++p) {
                const u32 v = cd.mLotPocketCounts[p];
                // The total is carried along by the difference: with a total of 50, a pocket going
                // from 3 to 5 makes it 52. The old count must still be in mPocket here, so it is
                // overwritten afterwards.
                r->mTotal = r->mTotal - r->mPocket[p] + v;
                r->mPocket[p] = v;
            }
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordInspectionJackpot>(g, keys().jackpotWin); r && !isPending(r)) {
        const u32 win = cd.mJackpotWin[0], tries = cd.mJackpotWin[1];
        const u16 wins = cd.mJackpotWinCount;
        if (r->mTotalWin != win || r->mTotalTries != tries || r->mWins != wins) {
            r->mTotalWin = win;
            r->mTotalTries = tries;
            r->mWins = wins;
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordInspectionCenterPocket>(g, keys().centerPocket); r && !isPending(r)) {
        const s64 t = cd.mCenterPocketStamp;
        const u32 tries = cd.mCenterPocketCounts[0], entries = cd.mCenterPocketCounts[1];
        // The time is compared along with the counts, so a clear is published even when both
        // counts were already zero.
        if (r->mDate != t || r->mTries != tries || r->mEntries != entries) {
            r->mDate = t;
            r->mTries = tries;
            r->mEntries = entries;
            publish(r);
        }
    }
}

void cQelCenterRecordWriter::syncMechanics(Record& cd) {
    cQelRecordGroup* g = mpNode->getCenterMechanics();
    cQelCenterWorkArea& w = cd.mWorkArea;
    // The one value here that goes from a record into the block; the rest of this method copies
    // the work area into records. It is only read, so a pending write does not matter.
    if (auto* right = find<cQelRecordRight>(g, keys().mechaRight)) cd.mMechaRightHolder = right->mHolder;
    if (auto* r = find<cQelRecordCenterMechanicsStatus>(g, keys().mechaStatus); r && !isPending(r)) {
        // The station rights are compared and copied as raw bytes, with the length taken from the
        // block's array.
        if (std::memcmp(r->mStationRight, w.mStationRight, sizeof w.mStationRight) != 0 ||
            r->mCenterRight != w.mCenterRight || r->mCom1 != w.mCom1State || r->mCom2 != w.mCom2State) {
            std::memcpy(r->mStationRight, w.mStationRight, sizeof w.mStationRight);
            r->mCenterRight = w.mCenterRight;
            r->mCom1 = w.mCom1State;
            r->mCom2 = w.mCom2State;
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsCenterPocket>(g, keys().mechaCenterPocket); r && !isPending(r)) {
        // The four units are compared first and then copied together, so the record is written
        // once however many of them changed.
        bool differs = false;
        for (u32 u = 0; u < 4; ++u) {
            const cQelCenterPocketUnit& unit = w.mPocketUnit[u];
            auto& p = r->mPocket[u];
            differs = differs || p.mMotor != unit.mMotor || p.mUpper != unit.mUpperSensor ||
                p.mLower != unit.mLowerSensor || p.mUpperCount != unit.mUpperCount || p.mLowerCount != unit.mLowerCount;
        }
        if (differs) {
            for (u32 u = 0; u < 4; ++u) {
                const cQelCenterPocketUnit& unit = w.mPocketUnit[u];
                auto& p = r->mPocket[u];
                p.mMotor = unit.mMotor;
                p.mUpper = unit.mUpperSensor;
                p.mLower = unit.mLowerSensor;
                p.mUpperCount = unit.mUpperCount;
                p.mLowerCount = unit.mLowerCount;
            }
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsPocket>(g, keys().mechaPocket); r && !isPending(r)) {
        bool differs = false;
        for (u32 p = 0; p < Record::kLotPockets; ++p)
            differs = differs || r->mSensor[p] != w.mPocketSensor[p] || r->mHits[p] != w.mPocketHits[p];
        if (differs) {
            for (u32 p = 0; p < Record::kLotPockets; ++p) {
                r->mSensor[p] = w.mPocketSensor[p];
                r->mHits[p] = w.mPocketHits[p];
            }
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsLifter>(g, keys().mechaLifter); r && !isPending(r)) {
        // The counts are compared beside the states because a sensor that switches on and off
        // between two calls can show an unchanged state while its count has moved.
        if (r->mMotor != w.mLifterMotor || r->mRotation != w.mLifterRotation || r->mStandby != w.mLifterStandby ||
            r->mDischarge != w.mLifterDischarge || r->mRotationCount != w.mLifterRotationCount ||
            r->mStandbyCount != w.mLifterStandbyCount || r->mDischargeCount != w.mLifterDischargeCount) {
            r->mMotor = w.mLifterMotor;
            r->mRotation = w.mLifterRotation;
            r->mStandby = w.mLifterStandby;
            r->mDischarge = w.mLifterDischarge;
            r->mRotationCount = w.mLifterRotationCount;
            r->mStandbyCount = w.mLifterStandbyCount;
            r->mDischargeCount = w.mLifterDischargeCount;
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsRoulette>(g, keys().mechaRoulette); r && !isPending(r)) {
        // The three roulette sensors are compared in the loop below and join this result before
        // anything is copied.
        bool differs = r->mMotor != w.mRouletteMotor || r->mStirMotor != w.mStirMotor ||
            r->mStirSensor != w.mStirSensor || r->mStirCount != w.mStirCount;
        for (u32 i = 0; i < 3; ++i)
            differs =
                differs || r->mSensor[i] != w.mRouletteSensor[i] || r->mSensorCount[i] != w.mRouletteSensorCount[i];
        if (differs) {
            r->mMotor = w.mRouletteMotor;
            for (u32 i = 0; i < 3; ++i) {
                r->mSensor[i] = w.mRouletteSensor[i];
                r->mSensorCount[i] = w.mRouletteSensorCount[i];
            }
            r->mStirMotor = w.mStirMotor;
            r->mStirSensor = w.mStirSensor;
            r->mStirCount = w.mStirCount;
            publish(r);
        }
    }
}

// Acts on a change of the request, not on its level: the values 0, 1, 1, 0, 1 over five calls
// clear the counts twice. syncInspection has already run in this pass, so the cleared counts reach
// their record on the next sync.
void cQelCenterRecordWriter::syncCenterPocketClear(Record& cd, s64 now) {
    auto* g = mpNode->getTestModeCenterPocketClearRight();
    auto* r = find<cQelRecordTestModeCenterPocketClear>(g, keys().pocketClear);
    // Without a holder the request is not even remembered, so one that is still set when a holder
    // appears takes effect then.
    if (!r || r->mHolder == -1 || r->mClear == mLastClearRequest) return;
    if (r->mClear) {
        cd.mCenterPocketStamp = now;
        cd.mCenterPocketCounts[0] = 0;
        cd.mCenterPocketCounts[1] = 0;
    }
    // Also stored when the request drops to zero, which makes the next one count as new.
    mLastClearRequest = r->mClear;
}
