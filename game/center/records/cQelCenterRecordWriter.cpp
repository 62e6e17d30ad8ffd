#include "game/center/records/cQelCenterRecordWriter.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/base/VxAssert.h"
#include "game/center/flow/cQelSoundCenter.h"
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
// ---- Block offsets ----
constexpr u32 kErrTime = 0x0E10, kErrCode = 0x0C30, kErrSeq = 0x1590;
constexpr u32 kCtErrTime = 0x0AF0, kCtErrCode = 0x0A9A, kCtErrSeq = 0x1680;
constexpr u32 kJpTime = 0x16A8, kJpStation = 0x16F8, kJpRank = 0x1720, kJpResult = 0x1748, kJpWin = 0x1754,
              kJpSeq = 0x17B8;
constexpr u32 kCenterVolumes = 0x2874, kStationVolumes = 0x287D;
constexpr u32 kPoRate = 0x28AD, kPoPeriod = 0x28B4, kPoWritten = 0x28C0, kPoTendency = 0x28C6, kPoBalance = 0x28CC;
constexpr u32 kCtrlBet = 0x29AC, kCtrlWin = 0x29B0, kCtrlMini = 0x29DC;
constexpr u32 kLotPockets = 0x2AFC, kCenterPocket = 0x2C50, kJpTotals = 0x2C60;
constexpr u32 kEventTime = 0x2C70, kEventKind = 0x2CC0, kEventSeq = 0x2CE8, kAllBalls = 0x2B50, kBetBalls = 0x2B98;
constexpr u32 kMechaHolder = 0x2CF4, kMechaStatus = 0x2CFE, kMechaCtPocket = 0x2D08, kMechaPocketSensor = 0x2D38,
              kMechaLifter = 0x2D4D, kMechaRoulette = 0x2D51, kMechaPocketHits = 0x2D58, kMechaLifterCounts = 0x2DAC,
              kMechaRouletteCounts = 0x2DB8, kMechaStirCount = 0x2DC4;

u16 rd16(const u8* p, u32 at) { return static_cast<u16>(p[at] | p[at + 1] << 8); }
u32 rd16u(const u8* p, u32 at) { return rd16(p, at); }
u32 rd32(const u8* p, u32 at) {
    return static_cast<u32>(p[at]) | static_cast<u32>(p[at + 1]) << 8 | static_cast<u32>(p[at + 2]) << 16 |
        static_cast<u32>(p[at + 3]) << 24;
}
s64 rd64(const u8* p, u32 at) {
    return static_cast<s64>(static_cast<u64>(rd32(p, at)) | static_cast<u64>(rd32(p, at + 4)) << 32);
}
void wr16(u8* p, u32 at, u32 v) {
    p[at] = static_cast<u8>(v);
    p[at + 1] = static_cast<u8>(v >> 8);
}
void wr32(u8* p, u32 at, u32 v) {
    wr16(p, at, v);
    wr16(p, at + 2, v >> 16);
}
void wr64(u8* p, u32 at, s64 v) {
    wr32(p, at, static_cast<u32>(static_cast<u64>(v)));
    wr32(p, at + 4, static_cast<u32>(static_cast<u64>(v) >> 32));
}

// A record field mirrored at a block offset, 1, 2 or 4 bytes wide.
struct Mirror {
    void* field;
    u32 width;
    u32 at;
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
        VX_ASSERT(mCount < N);
        if (mCount < N) mItems[mCount++] = m;
    }
    const Mirror* begin() const { return mItems.data(); }
    const Mirror* end() const { return mItems.data() + mCount; }

private:
    std::array<Mirror, N> mItems;
    u32 mCount = 0;
};

u32 fieldValue(const Mirror& m) {
    if (m.width == 1) return *static_cast<const u8*>(m.field);
    if (m.width == 2) return *static_cast<const u16*>(m.field);
    return *static_cast<const u32*>(m.field);
}
u32 blockValue(const u8* cd, const Mirror& m) {
    const u32 w = m.blockWidth ? m.blockWidth : m.width;
    return w == 1 ? cd[m.at] : w == 2 ? u32{rd16(cd, m.at)} : rd32(cd, m.at);
}
void setField(const Mirror& m, u32 v) {
    if (m.width == 1)
        *static_cast<u8*>(m.field) = static_cast<u8>(v);
    else if (m.width == 2)
        *static_cast<u16*>(m.field) = static_cast<u16>(v);
    else
        *static_cast<u32*>(m.field) = v;
}
void setBlock(u8* cd, const Mirror& m, u32 v) {
    const u32 w = m.blockWidth ? m.blockWidth : m.width;
    if (w == 1)
        cd[m.at] = static_cast<u8>(v);
    else if (w == 2)
        wr16(cd, m.at, v);
    else
        wr32(cd, m.at, v);
}

// The settings' mirrors (the game settings list 51) and an income record's (11).
using SettingMirrors = Mirrors<64>;
using IncomeMirrors = Mirrors<11>;

SettingMirrors mirrorsOf(cQelRecordConfigSystem* r) {
    return {{&r->mMaxCredit, 4, 0x28D4},       {&r->mMaxPayout, 4, 0x28DC},     {&r->mPayoutByAttendant, 1, 0x28E4},
            {&r->mPayoutInterrupt, 1, 0x28E0}, {&r->mEcoMode, 1, 0x28D2},       {&r->mClosingAnnounce, 1, 0x28F5},
            {&r->mClosingHour, 1, 0x28F6},     {&r->mClosingMinute, 1, 0x28F7}, {&r->mClosingLead, 1, 0x28F8}};
}
SettingMirrors mirrorsOf(cQelRecordConfigExchange* r) {
    return {{&r->mCredits, 1, 0x28EF},
            {&r->mBonusCount, 1, 0x28F0},
            {&r->mBonusCredits, 2, 0x28F2},
            {&r->mBonusEnabled, 1, 0x28F4}};
}
SettingMirrors mirrorsOf(cQelRecordConfigGame* r) {
    SettingMirrors m = {{&r->mMaxBet, 2, 0x28E2},
                        {&r->mBetTime, 1, 0x28E6},
                        {&r->mWeekdayBetTime, 1, 0x28E7},
                        {&r->mMaxPayoutLimit, 1, 0x28D8},
                        {&r->mEmergencyDisabled, 1, 0x28E5}};
    for (u32 d = 0; d < 7; ++d) m.push_back({&r->mBetTimeDay[d], 1, 0x28E8 + d});
    for (u32 pc = 0; pc < 3; ++pc) m.push_back({&r->mTouchSwap[pc], 1, 0x28F9 + pc});
    for (u32 s = 0; s < 6; ++s) {
        m.push_back({&r->mSmallBet[s], 1, 0x28FC + s});
        m.push_back({&r->mMinBet[s], 2, 0x2902 + 2 * s});
        m.push_back({&r->mBeginner[s], 1, 0x290E + s});
        m.push_back({&r->mJackpotMax[s], 4, 0x2914 + 4 * s});
        m.push_back({&r->mWinMinBet[s], 2, 0x292C + 2 * s});
        m.push_back({&r->mPlayMode[s], 1, 0x2938 + s});
    }
    return m;
}
SettingMirrors mirrorsOf(cQelRecordSatelliteVolume* r, u32 s) {
    SettingMirrors m;
    for (u32 k = 0; k < cQelRecordSatelliteVolume::kLevels; ++k) m.push_back({&r->mLevel[k], 1, 0x287D + 6 * k + s});
    return m;
}
// An income record's eight counts at their block places: four 32-bit
// counts, three 16-bit money fields, the game count (16-bit in the day rows).
IncomeMirrors incomeMirrors(cQelRecordIncome* r, const u32 counts[4], const u32 money[3], u32 games, u32 gamesWidth) {
    return {{&r->mMedalsIn, 4, counts[0]},  {&r->mMedalsOut, 4, counts[1]},    {&r->mBet, 4, counts[2]},
            {&r->mWin, 4, counts[3]},       {&r->mMoneyIn, 2, money[0]},       {&r->mMoneyRental, 2, money[1]},
            {&r->mMoneyExtra, 2, money[2]}, {&r->mGames, 4, games, gamesWidth}};
}

SettingMirrors mirrorsOf(cQelRecordCenterVolume* r) {
    SettingMirrors m;
    for (u32 k = 0; k < cQelRecordCenterVolume::kLevels; ++k) m.push_back({&r->mLevel[k], 1, 0x2874 + k});
    return m;
}

// A record's key with its hash, made once: the frame looks up the same
// keys every time.
struct RecordKey {
    char name[40];
    u32 hash;
    // The key's place among the writer's keys.
    u32 index;
};

// Every key the writer looks up (stations and rows 0-based here, 1-based in
// the keys where the stations are named).
struct Keys {
    RecordKey errors[6][40], centerErrors[40], rentals[6][10], credits[6][10], lastGames[6][10], jackpots[10];
    RecordKey incomeTotals[6], incomePayouts[6], incomeDays[6][10], attendant;
    RecordKey stationVolumes[6], centerVolume, system, game, exchange, payouts[6], controls[6], differences[6];
    RecordKey events[10], allBalls, betBalls[10], lotPockets, jackpotWin, centerPocket;
    RecordKey mechaRight, mechaStatus, mechaCenterPocket, mechaPocket, mechaLifter, mechaRoulette, pocketClear;

    u32 mCount = 0;

    RecordKey makeKey(const char* format, u32 a = 0, u32 b = 0) {
        RecordKey k = {};
        snprintf(k.name, sizeof k.name, format, a, b);
        k.hash = nNetwork::nSharedMemory2::CRecord::keyOf(k.name);
        k.index = mCount++;
        return k;
    }

    Keys() {
        for (u32 s = 0; s < 6; ++s) {
            for (u32 j = 0; j < 40; ++j) errors[s][j] = makeKey("error_st%d_%03d", s + 1, j);
            for (u32 j = 0; j < 10; ++j) {
                rentals[s][j] = makeKey("rent_st%d_%d", s + 1, j);
                credits[s][j] = makeKey("credit_st%d_%d", s + 1, j);
                lastGames[s][j] = makeKey("last_game_st%d_%d", s + 1, j);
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

const Keys& keys() {
    static const Keys k;
    return k;
}

// The fourteen payout-control totals of a station in the block.
u32 ctrlAt(u32 s, u32 k) {
    return k == 0 ? kCtrlBet + 8 * s : k == 1 ? kCtrlWin + 8 * s : kCtrlMini + 48 * s + 4 * (k - 2);
}
}  // namespace

template <class T, class Key>
T* cQelCenterRecordWriter::find(cQelRecordGroup* group, const Key& key) {
    Found& f = lookUp(group, key.index, key.name, key.hash);
    if (f.kind != &typeid(T)) {
        f.kind = &typeid(T);
        f.asKind = dynamic_cast<T*>(f.record);
    }
    return static_cast<T*>(f.asKind);
}

cQelCenterRecordWriter::Found& cQelCenterRecordWriter::lookUp(cQelRecordGroup* group, u32 index, const char* name,
                                                              u32 hash) {
    if (mFound.empty()) mFound.resize(keys().mCount);
    VX_ASSERT(index < mFound.size());
    Found& f = mFound[index];
    const u64 stamp = group ? group->getStamp() : 0;
    if (f.group != group || f.stamp != stamp || !group)
        f = {group, stamp, group ? group->findRecord(name, hash) : nullptr, nullptr, nullptr};
    return f;
}

cQelCenterRecordWriter::~cQelCenterRecordWriter() {
    // The writer goes with the link that owns the node; the node is not
    // stepped again, so its list of these events is never read.
    for (auto& [record, event] : mPending) delete event;
}

bool cQelCenterRecordWriter::publish(cQelRecordBase* record) {
    if (!record || !mpNode || isPending(record) || !cQelRecordGroup::isRegistered(mpNode, record)) return false;
    auto* event = new cQelSharedMemoryEvent();
    event->startLockWriteUnlock(record);
    mpNode->addEvent(event);
    mPending[record] = event;
    return true;
}

void cQelCenterRecordWriter::releaseFinished() {
    for (auto it = mPending.begin(); it != mPending.end();) {
        if (!it->second->isActive() && it->second->isDone()) {
            delete it->second;
            it = mPending.erase(it);
        } else {
            ++it;
        }
    }
}

u32 cQelCenterRecordWriter::getAttendantTotal(const u8* cd, u32 s) {
    if (!cd || s >= kStations) return 0;
    u32 sum = rd32(cd, 0x854 + 4 * s) + rd32(cd, 0x86C + 4 * s);
    sum += rd16u(cd, 0xA3A + 2 * s) + rd16u(cd, 0xA46 + 2 * s) + u32{cd[0xA34 + s]};
    for (u32 i = 0; i < 3; ++i) sum += rd16u(cd, 0x884 + 6 * s + 2 * i) + rd16u(cd, 0x8A8 + 6 * s + 2 * i);
    for (u32 i = 0; i < 4; ++i) sum += rd16u(cd, 0xA52 + 8 * s + 2 * i);
    return sum + u32{cd[0xA94 + s]};
}

// ---- Load ----

void cQelCenterRecordWriter::useNode(cQelNetworkSharedMemory* node) {
    if (node == mpNode) return;
    // Another node (the link was restarted): the old node and its list are
    // gone, so its writes never finish; they are dropped.
    for (auto& [record, event] : mPending) delete event;
    mPending.clear();
    mpNode = node;
}

void cQelCenterRecordWriter::load(cQelNetworkSharedMemory* node, u8* cd) {
    useNode(node);
    if (!node || !cd) return;
    playLog(cd, true);
    loadErrors(cd);
    loadJackpots(cd);
    loadStationLogs(cd);
    loadSettings(cd);
    loadPayout(cd);
    loadInspection(cd);
    loadMechanics(cd);
}

void cQelCenterRecordWriter::loadErrors(u8* cd) {
    cQelRecordGroup* g = mpNode->getErrorLog();
    auto fill = [&](cQelRecordError* r, u32 time, u32 code, u32 seq) {
        if (!r) return;
        r->mDate = rd64(cd, time);
        r->mErrorNo = rd16(cd, code);
        r->mSequence = cd[seq];
        r->mUpdate = 1;
        publish(r);
        r->mUpdate = 0;
    };
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kErrorRing; ++j)
            fill(find<cQelRecordError>(g, keys().errors[s][j]), kErrTime + 0x140 * s + 8 * j,
                 kErrCode + 0x50 * s + 2 * j, kErrSeq + 0x28 * s + j);
    for (u32 j = 0; j < kErrorRing; ++j)
        fill(find<cQelRecordError>(g, keys().centerErrors[j]), kCtErrTime + 8 * j, kCtErrCode + 2 * j, kCtErrSeq + j);
}

namespace {
// Block offsets of a station's log entry j (s = station 0-5).
struct StationLogAt {
    u32 time, a, b, c, seq;
};
StationLogAt rentalAt(u32 s, u32 j) {
    VX_ASSERT(s < 6 && j < 10);
    return {0x17C8 + 0x50 * s + 8 * j, 0x19A8 + 0x28 * s + 4 * j, 0x1A98 + 0x28 * s + 4 * j, 0x1B88 + 0x28 * s + 4 * j,
            0x1C78 + 10 * s + j};
}
StationLogAt creditAt(u32 s, u32 j) {
    VX_ASSERT(s < 6 && j < 10);
    return {0x1CB8 + 0x50 * s + 8 * j, 0x1E98 + 0x28 * s + 4 * j, 0x1F88 + 0x28 * s + 4 * j, 0x2078 + 0x28 * s + 4 * j,
            0x2168 + 10 * s + j};
}
StationLogAt lastGameAt(u32 s, u32 j) {
    VX_ASSERT(s < 6 && j < 10);
    return {0x21A8 + 0x50 * s + 8 * j, 0x2388 + 200 * s + 20 * j, 0, 0, 0x2838 + 10 * s + j};
}

// The three data fields of a rental or credit entry.
u32* dataOf(cQelRecordRental* r, u32 i) {
    VX_ASSERT(i < 3);
    return i == 0 ? reinterpret_cast<u32*>(&r->mReason) : i == 1 ? &r->mCredits : &r->mMoney;
}
u32* dataOf(cQelRecordCredit* r, u32 i) {
    VX_ASSERT(i < 3);
    return i == 0 ? reinterpret_cast<u32*>(&r->mKind) : i == 1 ? &r->mBefore : &r->mAfter;
}

template <class T>
bool sameEntry(T* r, const u8* cd, const StationLogAt& at) {
    return r->mDate == rd64(cd, at.time) && *dataOf(r, 0) == rd32(cd, at.a) && *dataOf(r, 1) == rd32(cd, at.b) &&
        *dataOf(r, 2) == rd32(cd, at.c) && r->mSequence == cd[at.seq];
}
template <class T>
void entryToBlock(T* r, u8* cd, const StationLogAt& at) {
    wr64(cd, at.time, r->mDate);
    wr32(cd, at.a, *dataOf(r, 0));
    wr32(cd, at.b, *dataOf(r, 1));
    wr32(cd, at.c, *dataOf(r, 2));
    cd[at.seq] = r->mSequence;
}
template <class T>
void entryFromBlock(T* r, const u8* cd, const StationLogAt& at) {
    r->mDate = rd64(cd, at.time);
    *dataOf(r, 0) = rd32(cd, at.a);
    *dataOf(r, 1) = rd32(cd, at.b);
    *dataOf(r, 2) = rd32(cd, at.c);
    r->mSequence = cd[at.seq];
}
}  // namespace

void cQelCenterRecordWriter::loadStationLogs(u8* cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kJackpotRing; ++j) {
            if (auto* r = find<cQelRecordRental>(g, keys().rentals[s][j])) {
                entryFromBlock(r, cd, rentalAt(s, j));
                r->mUpdate = 0;
                publish(r);
            }
            if (auto* r = find<cQelRecordCredit>(g, keys().credits[s][j])) {
                entryFromBlock(r, cd, creditAt(s, j));
                r->mUpdate = 0;
                publish(r);
            }
            if (auto* r = find<cQelRecordSatelliteLastGame>(g, keys().lastGames[s][j])) {
                const StationLogAt at = lastGameAt(s, j);
                r->clearResult();
                r->mDate = rd64(cd, at.time);
                std::memcpy(r->mResult, cd + at.a, sizeof r->mResult);
                r->mSequence = cd[at.seq];
                r->mUpdate = 1;
                r->decodeResult();
                r->mUpdate = 0;
                publish(r);
            }
        }
}

void cQelCenterRecordWriter::syncStationLogs(u8* cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kJackpotRing; ++j) {
            if (auto* r = find<cQelRecordRental>(g, keys().rentals[s][j]); r && !isPending(r))
                if (!sameEntry(r, cd, rentalAt(s, j))) entryToBlock(r, cd, rentalAt(s, j));
            if (auto* r = find<cQelRecordCredit>(g, keys().credits[s][j]); r && !isPending(r))
                if (!sameEntry(r, cd, creditAt(s, j))) entryToBlock(r, cd, creditAt(s, j));
            if (auto* r = find<cQelRecordSatelliteLastGame>(g, keys().lastGames[s][j]); r && !isPending(r)) {
                const StationLogAt at = lastGameAt(s, j);
                if (r->mDate == rd64(cd, at.time) && r->mSequence == cd[at.seq] &&
                    std::memcmp(r->mResult, cd + at.a, sizeof r->mResult) == 0)
                    continue;
                wr64(cd, at.time, r->mDate);
                std::memcpy(cd + at.a, r->mResult, sizeof r->mResult);
                cd[at.seq] = r->mSequence;
            }
        }
}

void cQelCenterRecordWriter::playLog(u8* cd, bool load) {
    cQelRecordGroup* g = mpNode->getPlayLog();
    // The record is filled from the block and published: always at the
    // load, when anything differs afterwards.
    auto carry = [&](cQelRecordIncome* r, const IncomeMirrors& mirrors, u32 dateAt) {
        if (!r || isPending(r)) return;
        bool differs = r->mDate != rd64(cd, dateAt);
        for (const Mirror& m : mirrors) differs = differs || fieldValue(m) != blockValue(cd, m);
        if (!load && !differs) return;
        for (const Mirror& m : mirrors) setField(m, blockValue(cd, m));
        r->mDate = rd64(cd, dateAt);
        publish(r);
    };
    for (u32 s = 0; s < kStations; ++s) {
        const u32 totals[4] = {0x144 + 4 * s, 0x15C + 4 * s, 0x174 + 4 * s, 0x18C + 4 * s};
        const u32 totalMoney[3] = {0x1A4 + 2 * s, 0x1B0 + 2 * s, 0x1BC + 2 * s};
        if (auto* r = find<cQelRecordIncome>(g, keys().incomeTotals[s]))
            carry(r, incomeMirrors(r, totals, totalMoney, 0x1C8 + 4 * s, 4), 0x000);
        const u32 period[4] = {0x1E0 + 4 * s, 0x1F8 + 4 * s, 0x210 + 4 * s, 0x228 + 4 * s};
        const u32 periodMoney[3] = {0x240 + 2 * s, 0x24C + 2 * s, 0x258 + 2 * s};
        if (auto* r = find<cQelRecordIncome>(g, keys().incomePayouts[s])) {
            auto m = incomeMirrors(r, period, periodMoney, 0x264 + 4 * s, 4);
            m.push_back({&r->mServiceJp, 4, 0x27C + 4 * s});
            m.push_back({&r->mServiceJpc, 2, 0x294 + 2 * s});
            m.push_back({&r->mServiceDice, 2, 0x2A0 + 2 * s});
            carry(r, m, 0x018 + 8 * s);
        }
        for (u32 d = 0; d < 10; ++d) {
            const u32 day[4] = {0x2B4 + 40 * s + 4 * d, 0x3A4 + 40 * s + 4 * d, 0x494 + 40 * s + 4 * d,
                                0x584 + 40 * s + 4 * d};
            const u32 dayMoney[3] = {0x674 + 20 * s + 2 * d, 0x6EC + 20 * s + 2 * d, 0x764 + 20 * s + 2 * d};
            if (auto* r = find<cQelRecordIncome>(g, keys().incomeDays[s][d]))
                carry(r, incomeMirrors(r, day, dayMoney, 0x7DC + 20 * s + 2 * d, 2), 0x048 + 8 * d);
        }
    }
    if (auto* r = find<cQelRecordAttendant>(g, keys().attendant); r && !isPending(r)) {
        bool differs = false;
        for (u32 s = 0; s < kStations; ++s)
            differs = differs || r->mSaved[s] != getAttendantTotal(cd, s) || r->mCoins[s] != cd[0x9F8 + s];
        if (load || differs) {
            for (u32 s = 0; s < kStations; ++s) {
                r->mSaved[s] = getAttendantTotal(cd, s);
                r->mCoins[s] = cd[0x9F8 + s];
            }
            publish(r);
        }
    }
}

void cQelCenterRecordWriter::loadJackpots(u8* cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 j = 0; j < kJackpotRing; ++j) {
        auto* r = find<cQelRecordJackpot>(g, keys().jackpots[j]);
        if (!r) continue;
        r->mDate = rd64(cd, kJpTime + 8 * j);
        r->mStation = static_cast<s32>(rd32(cd, kJpStation + 4 * j));
        r->mRank = static_cast<s32>(rd32(cd, kJpRank + 4 * j));
        r->mResult = cd[kJpResult + j];
        r->mWin = rd32(cd, kJpWin + 4 * j);
        r->mSequence = cd[kJpSeq + j];
        r->mUpdate = 0;
        publish(r);
    }
}

void cQelCenterRecordWriter::loadSettings(u8* cd) {
    // Written from the block with the update flag set while the write is
    // queued, cleared after.
    auto fill = [&](cQelRecordBase* r, const SettingMirrors& mirrors) {
        if (!r) return;
        for (const Mirror& m : mirrors) setField(m, blockValue(cd, m));
        r->raiseUpdate();
        publish(r);
        if (u8* f = r->getUpdateFlag()) *f = 0;
    };
    cQelRecordGroup* sound = mpNode->getConfigSound();
    for (u32 s = 0; s < kStations; ++s)
        if (auto* r = find<cQelRecordSatelliteVolume>(sound, keys().stationVolumes[s])) fill(r, mirrorsOf(r, s));
    if (auto* r = find<cQelRecordCenterVolume>(sound, keys().centerVolume)) fill(r, mirrorsOf(r));
    if (auto* r = find<cQelRecordConfigSystem>(mpNode->getConfigSystem(), keys().system)) fill(r, mirrorsOf(r));
    if (auto* r = find<cQelRecordConfigGame>(mpNode->getConfigGame(), keys().game)) fill(r, mirrorsOf(r));
    if (auto* r = find<cQelRecordConfigExchange>(mpNode->getConfigExchange(), keys().exchange)) fill(r, mirrorsOf(r));
}

void cQelCenterRecordWriter::syncSettings(u8* cd) {
    // The record wins: each field that differs goes into the block.
    auto take = [&](cQelRecordBase* r, const SettingMirrors& mirrors) {
        if (!r || isPending(r)) return;
        for (const Mirror& m : mirrors)
            if (fieldValue(m) != blockValue(cd, m)) setBlock(cd, m, fieldValue(m));
    };
    if (auto* r = find<cQelRecordConfigSystem>(mpNode->getConfigSystem(), keys().system)) take(r, mirrorsOf(r));
    if (auto* r = find<cQelRecordConfigGame>(mpNode->getConfigGame(), keys().game)) take(r, mirrorsOf(r));
    if (auto* r = find<cQelRecordConfigExchange>(mpNode->getConfigExchange(), keys().exchange)) take(r, mirrorsOf(r));
}

void cQelCenterRecordWriter::loadPayout(u8* cd) {
    cQelRecordGroup* settings = mpNode->getConfigPayout();
    cQelRecordGroup* control = mpNode->getPayoutControl();
    for (u32 s = 0; s < kStations; ++s) {
        if (auto* r = find<cQelRecordPayout>(settings, keys().payouts[s])) {
            mLastPayoutCounter[s] = ++r->mRateChanges;
            r->mRate = cd[kPoRate + s];
            r->mPeriod = rd16(cd, kPoPeriod + 2 * s);
            r->mTendency = cd[kPoTendency + s];
            r->mBalance = cd[kPoBalance + s];
            r->mUpdate = 1;
            publish(r);
            r->mUpdate = 0;
        }
        if (auto* r = find<cQelRecordPayoutControl>(control, keys().controls[s])) {
            for (u32 k = 0; k < kPayoutValues; ++k) r->mValue[k] = rd32(cd, ctrlAt(s, k));
            publish(r);
            ++r->mSequence;
        }
    }
}

void cQelCenterRecordWriter::loadInspection(u8* cd) { syncInspection(cd); }

void cQelCenterRecordWriter::loadMechanics(u8* cd) { syncMechanics(cd); }

// ---- Sync ----

void cQelCenterRecordWriter::sync(cQelNetworkSharedMemory* node, u8* cd, s64 now) {
    useNode(node);
    if (!node || !cd) return;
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
    for (cQelRecordGroup* g : rights)
        if (g) g->updateRecords(mpNode);
    syncCenterPocketClear(cd, now);
}

void cQelCenterRecordWriter::syncJackpots(u8* cd) {
    cQelRecordGroup* g = mpNode->getGameLog();
    for (u32 j = 0; j < kJackpotRing; ++j) {
        auto* r = find<cQelRecordJackpot>(g, keys().jackpots[j]);
        if (!r || isPending(r) || !r->mUpdate) continue;
        wr64(cd, kJpTime + 8 * j, r->mDate);
        wr32(cd, kJpStation + 4 * j, static_cast<u32>(r->mStation));
        wr32(cd, kJpRank + 4 * j, static_cast<u32>(r->mRank));
        cd[kJpResult + j] = r->mResult;
        wr32(cd, kJpWin + 4 * j, r->mWin);
        cd[kJpSeq + j] = r->mSequence;
        r->mUpdate = 0;
        publish(r);
    }
}

void cQelCenterRecordWriter::syncErrors(u8* cd) {
    cQelRecordGroup* g = mpNode->getErrorLog();
    for (u32 s = 0; s < kStations; ++s)
        for (u32 j = 0; j < kErrorRing; ++j) {
            auto* r = find<cQelRecordError>(g, keys().errors[s][j]);
            if (!r || isPending(r)) continue;
            const u32 t = kErrTime + 0x140 * s + 8 * j, c = kErrCode + 0x50 * s + 2 * j, q = kErrSeq + 0x28 * s + j;
            if (rd64(cd, t) == r->mDate && rd16(cd, c) == r->mErrorNo && cd[q] == r->mSequence) continue;
            wr64(cd, t, r->mDate);
            wr16(cd, c, r->mErrorNo);
            cd[q] = r->mSequence;
        }
    for (u32 j = 0; j < kErrorRing; ++j) {
        auto* r = find<cQelRecordError>(g, keys().centerErrors[j]);
        if (!r || isPending(r) || !r->mUpdate) continue;
        wr64(cd, kCtErrTime + 8 * j, r->mDate);
        wr16(cd, kCtErrCode + 2 * j, r->mErrorNo);
        cd[kCtErrSeq + j] = r->mSequence;
        r->mUpdate = 0;
        publish(r);
    }
}

void cQelCenterRecordWriter::syncVolumes(u8* cd) {
    cQelRecordGroup* g = mpNode->getConfigSound();
    for (u32 s = 0; s < kStations; ++s) {
        auto* r = find<cQelRecordSatelliteVolume>(g, keys().stationVolumes[s]);
        if (!r || isPending(r)) continue;
        for (u32 k = 0; k < cQelRecordSatelliteVolume::kLevels; ++k) cd[kStationVolumes + 6 * k + s] = r->mLevel[k];
    }
    auto* r = find<cQelRecordCenterVolume>(g, keys().centerVolume);
    if (!r || isPending(r)) return;
    cQelSoundCenter* sound = cQelSoundCenter::getInstance();
    for (u32 k = 0; k < cQelRecordCenterVolume::kLevels; ++k) {
        if (cd[kCenterVolumes + k] == r->mLevel[k]) continue;
        cd[kCenterVolumes + k] = r->mLevel[k];
        if (sound) sound->setVolume(k / 3, k % 3, static_cast<f32>(r->mLevel[k]) * 0.1f);
    }
}

void cQelCenterRecordWriter::syncPayoutSettings(u8* cd) {
    cQelRecordGroup* g = mpNode->getConfigPayout();
    for (u32 s = 0; s < kStations; ++s) {
        auto* r = find<cQelRecordPayout>(g, keys().payouts[s]);
        if (!r || isPending(r)) continue;
        if (r->mRate != cd[kPoRate + s] || r->mRateChanges != mLastPayoutCounter[s]) {
            cd[kPoRate + s] = r->mRate;
            mLastPayoutCounter[s] = r->mRateChanges;
            cd[kPoWritten + s] = 1;
        }
        wr16(cd, kPoPeriod + 2 * s, r->mPeriod);
        cd[kPoTendency + s] = r->mTendency;
        cd[kPoBalance + s] = r->mBalance;
    }
}

void cQelCenterRecordWriter::syncPayoutControl(u8* cd) {
    cQelRecordGroup* g = mpNode->getPayoutControl();
    for (u32 s = 0; s < kStations; ++s) {
        auto* diff = find<cQelRecordPayoutDifferent>(g, keys().differences[s]);
        if (!diff || isPending(diff)) continue;
        for (u32 k = 0; k < kPayoutValues; ++k) {
            if (diff->mValue[k] == mLastDifference[s][k]) continue;
            // Wrapping 32-bit arithmetic: a falling value subtracts.
            const u32 delta = static_cast<u32>(diff->mValue[k]) - static_cast<u32>(mLastDifference[s][k]);
            wr32(cd, ctrlAt(s, k), rd32(cd, ctrlAt(s, k)) + delta);
            mLastDifference[s][k] = diff->mValue[k];
        }
    }
    for (u32 s = 0; s < kStations; ++s) {
        auto* r = find<cQelRecordPayoutControl>(g, keys().controls[s]);
        if (!r || isPending(r)) continue;
        bool differs = false;
        for (u32 k = 0; k < kPayoutValues; ++k) differs = differs || r->mValue[k] != rd32(cd, ctrlAt(s, k));
        if (!differs) continue;
        for (u32 k = 0; k < kPayoutValues; ++k) r->mValue[k] = rd32(cd, ctrlAt(s, k));
        if (publish(r)) ++r->mSequence;
    }
}

void cQelCenterRecordWriter::syncInspection(u8* cd) {
    cQelRecordGroup* g = mpNode->getInspection();
    // An event entry that changed in the block goes out with its flag set,
    // and the flag stays set.
    for (u32 j = 0; j < 10; ++j) {
        auto* r = find<cQelRecordInspectionEventLog>(g, keys().events[j]);
        if (!r || isPending(r)) continue;
        if (r->mKind == cd[kEventKind + 4 * j] && r->mSequence == cd[kEventSeq + j]) continue;
        r->mDate = rd64(cd, kEventTime + 8 * j);
        r->mKind = cd[kEventKind + 4 * j];
        r->mSequence = cd[kEventSeq + j];
        r->mUpdate = 1;
        publish(r);
    }
    // The ball counts of all games (32-bit) and of the ten bet rows (8-bit in
    // the block).
    auto balls = [&](cQelRecordInspectionGamesBall* r, auto valueOf) {
        if (!r || isPending(r)) return;
        bool differs = false;
        for (u32 b = 0; b < 18; ++b) differs = differs || r->mCount[b] != valueOf(b);
        if (!differs) return;
        for (u32 b = 0; b < 18; ++b) r->mCount[b] = valueOf(b);
        publish(r);
    };
    balls(find<cQelRecordInspectionGamesBall>(g, keys().allBalls), [&](u32 b) { return rd32(cd, kAllBalls + 4 * b); });
    for (u32 row = 0; row < 10; ++row)
        balls(find<cQelRecordInspectionGamesBall>(g, keys().betBalls[row]),
              [&](u32 b) { return u32{cd[kBetBalls + 18 * row + b]}; });
    if (auto* r = find<cQelRecordInspectionLotPocketCount>(g, keys().lotPockets); r && !isPending(r)) {
        bool differs = false;
        for (u32 p = 0; p < 21; ++p) differs = differs || r->mPocket[p] != rd32(cd, kLotPockets + 4 * p);
        if (differs) {
            for (u32 p = 0; p < 21; ++p) {
                const u32 v = rd32(cd, kLotPockets + 4 * p);
                r->mTotal = r->mTotal - r->mPocket[p] + v;
                r->mPocket[p] = v;
            }
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordInspectionJackpot>(g, keys().jackpotWin); r && !isPending(r)) {
        const u32 win = rd32(cd, kJpTotals), tries = rd32(cd, kJpTotals + 4);
        const u16 wins = rd16(cd, kJpTotals + 8);
        if (r->mTotalWin != win || r->mTotalTries != tries || r->mWins != wins) {
            r->mTotalWin = win;
            r->mTotalTries = tries;
            r->mWins = wins;
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordInspectionCenterPocket>(g, keys().centerPocket); r && !isPending(r)) {
        const s64 t = rd64(cd, kCenterPocket);
        const u32 tries = rd32(cd, kCenterPocket + 8), entries = rd32(cd, kCenterPocket + 12);
        if (r->mDate != t || r->mTries != tries || r->mEntries != entries) {
            r->mDate = t;
            r->mTries = tries;
            r->mEntries = entries;
            publish(r);
        }
    }
}

void cQelCenterRecordWriter::syncMechanics(u8* cd) {
    cQelRecordGroup* g = mpNode->getCenterMechanics();
    if (auto* right = find<cQelRecordRight>(g, keys().mechaRight))
        wr32(cd, kMechaHolder, static_cast<u32>(right->mHolder));
    if (auto* r = find<cQelRecordCenterMechanicsStatus>(g, keys().mechaStatus); r && !isPending(r)) {
        u8 v[9];
        std::memcpy(v, r->mStationRight, 6);
        v[6] = r->mCenterRight;
        v[7] = r->mCom1;
        v[8] = r->mCom2;
        if (std::memcmp(v, cd + kMechaStatus, 9) != 0) {
            std::memcpy(r->mStationRight, cd + kMechaStatus, 6);
            r->mCenterRight = cd[kMechaStatus + 6];
            r->mCom1 = cd[kMechaStatus + 7];
            r->mCom2 = cd[kMechaStatus + 8];
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsCenterPocket>(g, keys().mechaCenterPocket); r && !isPending(r)) {
        bool differs = false;
        for (u32 u = 0; u < 4; ++u) {
            const u32 at = kMechaCtPocket + 12 * u;
            auto& p = r->mPocket[u];
            differs = differs || p.mMotor != cd[at] || p.mUpper != cd[at + 1] || p.mLower != cd[at + 2] ||
                p.mUpperCount != rd32(cd, at + 4) || p.mLowerCount != rd32(cd, at + 8);
        }
        if (differs) {
            for (u32 u = 0; u < 4; ++u) {
                const u32 at = kMechaCtPocket + 12 * u;
                auto& p = r->mPocket[u];
                p.mMotor = cd[at];
                p.mUpper = cd[at + 1];
                p.mLower = cd[at + 2];
                p.mUpperCount = rd32(cd, at + 4);
                p.mLowerCount = rd32(cd, at + 8);
            }
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsPocket>(g, keys().mechaPocket); r && !isPending(r)) {
        bool differs = false;
        for (u32 p = 0; p < 21; ++p)
            differs = differs || r->mSensor[p] != cd[kMechaPocketSensor + p] ||
                r->mHits[p] != rd32(cd, kMechaPocketHits + 4 * p);
        if (differs) {
            for (u32 p = 0; p < 21; ++p) {
                r->mSensor[p] = cd[kMechaPocketSensor + p];
                r->mHits[p] = rd32(cd, kMechaPocketHits + 4 * p);
            }
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsLifter>(g, keys().mechaLifter); r && !isPending(r)) {
        const u8* b = cd + kMechaLifter;
        const u32 c0 = rd32(cd, kMechaLifterCounts), c1 = rd32(cd, kMechaLifterCounts + 4),
                  c2 = rd32(cd, kMechaLifterCounts + 8);
        if (r->mMotor != b[0] || r->mRotation != b[1] || r->mStandby != b[2] || r->mDischarge != b[3] ||
            r->mRotationCount != c0 || r->mStandbyCount != c1 || r->mDischargeCount != c2) {
            r->mMotor = b[0];
            r->mRotation = b[1];
            r->mStandby = b[2];
            r->mDischarge = b[3];
            r->mRotationCount = c0;
            r->mStandbyCount = c1;
            r->mDischargeCount = c2;
            publish(r);
        }
    }
    if (auto* r = find<cQelRecordCenterMechanicsRoulette>(g, keys().mechaRoulette); r && !isPending(r)) {
        const u8* b = cd + kMechaRoulette;
        bool differs = r->mMotor != b[0] || r->mStirMotor != b[4] || r->mStirSensor != b[5] ||
            r->mStirCount != rd32(cd, kMechaStirCount);
        for (u32 i = 0; i < 3; ++i)
            differs =
                differs || r->mSensor[i] != b[1 + i] || r->mSensorCount[i] != rd32(cd, kMechaRouletteCounts + 4 * i);
        if (differs) {
            r->mMotor = b[0];
            for (u32 i = 0; i < 3; ++i) {
                r->mSensor[i] = b[1 + i];
                r->mSensorCount[i] = rd32(cd, kMechaRouletteCounts + 4 * i);
            }
            r->mStirMotor = b[4];
            r->mStirSensor = b[5];
            r->mStirCount = rd32(cd, kMechaStirCount);
            publish(r);
        }
    }
}

void cQelCenterRecordWriter::syncCenterPocketClear(u8* cd, s64 now) {
    auto* g = mpNode->getTestModeCenterPocketClearRight();
    auto* r = find<cQelRecordTestModeCenterPocketClear>(g, keys().pocketClear);
    if (!r || r->mHolder == -1 || r->mClear == mLastClearRequest) return;
    if (r->mClear) {
        wr64(cd, kCenterPocket, now);
        wr32(cd, kCenterPocket + 8, 0);
        wr32(cd, kCenterPocket + 12, 0);
    }
    mLastClearRequest = r->mClear;
}
