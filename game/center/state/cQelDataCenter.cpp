/*
 * Turns the blocks the stations send into totals in the center record, and steers the stations
 * through the common block and one word per station. On the way in, a station object compares each
 * counter with the value it last took and adds the progress; plain fields are copied over. On the
 * way out, commands, flags and settings are written for the stations to read. takeCounterBase has
 * to run before a station's first onStationBlock, and startGame has to set command 0x01 before a
 * start method takes effect. Events, pocket values, rates and the ten-day history work on the same
 * record.
 */
#include "game/center/state/cQelDataCenter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/base/VxAssert.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/common/QelLinkCodec.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(cQelDataCenter, VxObject, 0);
VX_DTI_DEFINE_NAMED(cQelDataCenter::cQelDataSatellite, "cQelDataCenter::cQelDataSatellite", VxObject, 0);

using namespace qelLink;

namespace {

constexpr u32 kEvents = 10;
constexpr u32 kDays = 10;
using Record = cQelCenterRecord;

// The center data block is a cQelCenterRecord: its fields are reached
// through the struct, never by offset.
Record& recordOf(u8* centerData) {
    // The struct access needs an address aligned for the record; through a misaligned byte pointer
    // it would be undefined behaviour.
    VX_ASSERT(reinterpret_cast<uintptr_t>(centerData) % alignof(Record) == 0);
    return *reinterpret_cast<Record*>(centerData);
}

// A negative time would become a huge number in the unsigned cast, so it is turned into 0, which
// the event log reads as an empty slot.
u64 nowSeconds() {
    const s64 t = platform::wallClockSeconds();
    return t > 0 ? static_cast<u64>(t) : 0;
}

u32 frameNow() {
    const sMain* main = sMain::getInstance();
    return main ? main->mFrameTimer : 0;
}

// The progress of a counter since the value last taken: a smaller value
// means the satellite started its counters again (restarted alone), and
// all of it is new.
u32 progress(u32 now, u32 last) { return now >= last ? now - last : now; }

// The station block's link flag of a seat whose test mode runs.
constexpr u32 kLinkFlagTest = 4;

}  // namespace

// ---- Station objects ----

cQelDataCenter::cQelDataSatellite::cQelDataSatellite(u8* word, u8* block, u8* centerData)
    : mpWord(word), mpBlock(block), mpCenterData(centerData) {
    resetLast();
}

// Puts the last values back to those of a reset block, from which onStationBlock then measures
// progress.
void cQelDataCenter::cQelDataSatellite::resetLast() {
    std::memset(mLast, 0, sizeof mLast);
    resetStationBlock(mLast);
}

// Takes effect once per object: mHaveBase latches on the first block that is not null. The block's
// counters become the last values, so what the station counted earlier is not added to the totals
// again, apart from the part the record is found to miss.
void cQelDataCenter::cQelDataSatellite::takeBase(const u8* block) {
    if (mHaveBase || !block) return;
    mHaveBase = 1;
    // A request the station made before this center started is not one.
    mEmergencyLast = rd16(block, blk::kEmergencyRequest);
    std::memcpy(mLast + blk::kMedalsIn, block + blk::kMedalsIn, 16);  // medals in, out, bet, win
    // A hopper that paid on after the store's last save (the center gone,
    // the satellite not): the store held those medals as waiting for the
    // hopper, and the station's credit and waiting medals have fallen by
    // them since. They are the store's paid out still to come: at most
    // what was waiting then, and what the satellite has paid since its own
    // start (none for a satellite that starts afresh).
    const u32 s = block[blk::kStation];
    if (s < kStations) {
        const Record& d = recordOf(mpCenterData);
        const u32 waiting = d.mAttendantA[kStations + s];
        // Summed in 64 bits, as two u32 amounts together can pass the u32 range.
        const u64 stored = u64{d.mAttendantA[s]} + waiting;
        const u64 now = u64{rd32(block, blk::kCredit)} + rd32(block, blk::kPayoutPending);
        const u32 out = rd32(block, blk::kMedalsOut);
        const u64 fallen = stored > now ? stored - now : 0;
        // Example: stored credit 100 and waiting 30 make 130; the block now has 95 and 10, which
        // is 105. 25 have fallen, no more than the 30 waiting or the 500 paid out, so the last
        // value becomes 475 and the next onStationBlock adds the 25. The cap by out also keeps the
        // subtraction from going below zero.
        const u32 unseen = static_cast<u32>(std::min<u64>(fallen, std::min(waiting, out)));
        wr32(mLast, blk::kMedalsOut, out - unseen);
    }
    std::memcpy(mLast + blk::kGames, block + blk::kGames, 4);
    std::memcpy(mLast + blk::kServiceGauge, block + blk::kServiceGauge, 4);
    // Two u16 counters here and three in the 6 bytes of kCoinsIn, the same ones onStationBlock
    // loops over. A counter added there needs its base taken here too, or its whole value is
    // counted after a center restart.
    std::memcpy(mLast + blk::kServiceJp, block + blk::kServiceJp, 4);
    std::memcpy(mLast + blk::kCoinsIn, block + blk::kCoinsIn, 6);
    // Has to follow the copies above, since it lowers the medals in and coins in they have just
    // written to mLast.
    if (s < kStations) takeUnstoredBatches(s, block);
}

void cQelDataCenter::cQelDataSatellite::takeUnstoredBatches(u32 s, const u8* block) {
    // Medals and coins the station counted past the store's last save (the
    // center gone, the satellite not). The satellite echoes a board batch
    // only once the store holds the block that includes it, so at most its
    // newest batch of each is missing from the store, and a batch's number
    // is its count: when the store names another batch than the block, the
    // block's came after the save, and its medals (coins) are counted here.
    // Not while the seat's test mode runs, whose batches may be the test's.
    if (rd16(block, blk::kLinkFlags) & kLinkFlagTest) return;
    // Batches are compared as codes, the form in which packInitialSettings hands them to the seat.
    // When either side is unknown nothing is counted, as no difference can be shown.
    const Record& d = recordOf(mpCenterData);
    const u32 medals = rd32(block, blk::kMedalBatch);
    if (medals != kBatchUnknown && d.mMedalBatch[s] != kBatchUnknown &&
        encodeBatchCode(medals) != encodeBatchCode(d.mMedalBatch[s])) {
        const u32 in = rd32(block, blk::kMedalsIn);
        // Lowering the last value makes the next onStationBlock add the batch: with 1000 medals in
        // and a batch of 50, the last value is 950 and 50 are added. The min keeps a batch larger
        // than the counter from wrapping below zero.
        wr32(mLast, blk::kMedalsIn, in - std::min(medals, in));
    }
    // The block carries the coin batch as a code, not as a full number like the medal batch, so
    // the count has to be decoded before it is subtracted.
    const u32 code = block[blk::kCoinBatch] & kBatchCodeMask;
    if (code != kBatchCodeNone && d.mCoinBatch[s] != kBatchUnknown && code != encodeBatchCode(d.mCoinBatch[s])) {
        const u32 in = rd16(block, blk::kCoinsIn);
        wr16(mLast, blk::kCoinsIn, in - std::min(decodeBatchCode(code), in));
    }
}

// Picks the rate by the station number written in the word itself; a number out of range leaves
// the word as it is.
void cQelDataCenter::cQelDataSatellite::refreshPayoutRate() {
    const u8 s = mpWord[word::kStation];
    if (s < kStations) mpWord[word::kMinigamePayout] = recordOf(mpCenterData).mIncomeRate[s];
}

// Goes by the station number inside the block, and drops the whole block when that is out of
// range. Each counter's last value moves up together with its totals, so taking the same block
// twice adds nothing the second time.
void cQelDataCenter::cQelDataSatellite::onStationBlock() {
    const u8* b = mpBlock;
    Record& d = recordOf(mpCenterData);
    const u32 s = b[blk::kStation];
    if (s >= kStations) return;
    // u32 counters: medals in, medals out, bet, win.
    for (u32 k = 0; k < 4; ++k) {
        const u32 at = blk::kMedalsIn + 4 * k;
        const u32 now = rd32(b, at);
        const u32 last = rd32(mLast, at);
        if (now == last) continue;
        // Example: last 100 and now 130 add 30; last 100 and now 7 mean a restart and add 7.
        const u32 add = progress(now, last);
        d.mIncomeTotalA[k][s] += add;
        // Row 0 of mIncomeMixed holds the games, so these four counters take rows 1 to 4. Day 0 in
        // the next line is the current day, which newDay moves on.
        d.mIncomeMixed[1 + k][s] += add;
        d.mTenDayIncome[k][s][0] += add;
        wr32(mLast, at, now);
    }
    // u16 counters: money inserted, rental, extra.
    for (u32 k = 0; k < 3; ++k) {
        const u32 at = blk::kCoinsIn + 2 * k;
        const u16 now = rd16(b, at);
        const u16 last = rd16(mLast, at);
        if (now == last) continue;
        const u32 add = progress(now, last) & 0xFFFFu;
        // The three totals are 16 bits wide and wrap past 65535.
        for (u16* total : {&d.mIncomeTotalB[k][s], &d.mIncomePayoutB[k][s], &d.mTenDayIncomeWord[k][s][0]})
            *total = static_cast<u16>(*total + add);
        // Money inserted also feeds one byte shared by all stations, which wraps past 255.
        if (k == 0) d.mPayoutByte = static_cast<u8>(d.mPayoutByte + add);
        wr16(mLast, at, now);
    }
    // The service gauge: any change, signed.
    const u32 gauge = rd32(b, blk::kServiceGauge);
    // The unsigned difference wraps, which makes a fall work as well: from 10 to 7 it adds 2^32 -
    // 3, lowering the total by 3. That is why progress is not used, which would take a fall for a
    // restart.
    d.mIncomePayoutC[1][s] += gauge - rd32(mLast, blk::kServiceGauge);
    wr32(mLast, blk::kServiceGauge, gauge);
    // The jackpot and dice services.
    for (u32 k = 0; k < 2; ++k) {
        const u32 at = blk::kServiceJp + 2 * k;
        const u16 now = rd16(b, at);
        const u16 last = rd16(mLast, at);
        if (now == last) continue;
        d.mIncomePayoutD[k][s] = static_cast<u16>(d.mIncomePayoutD[k][s] + progress(now, last));
        wr16(mLast, at, now);
    }
    // Games.
    const u32 games = rd32(b, blk::kGames);
    const u32 lastGames = rd32(mLast, blk::kGames);
    if (games != lastGames) {
        const u32 add = progress(games, lastGames);
        // Games go to three places: a total that applyPayoutRates leaves alone, the count of the
        // current rate period, which it clears, and the current day.
        d.mIncomeMixed[0][s] += add;
        d.mIncomePayoutC[0][s] += add;
        d.mTenDayGames[s][0] = static_cast<u16>(d.mTenDayGames[s][0] + add);
        wr32(mLast, blk::kGames, games);
    }
    // The mirrored fields; the medal batch number goes with the credit.
    d.mMedalBatch[s] = rd32(b, blk::kMedalBatch);
    // And the coin batch number with the coins in and pending.
    d.mCoinBatch[s] = decodeBatchCode(b[blk::kCoinBatch], d.mCoinBatch[s]);
    // Credit and medals waiting for the hopper are kept as a pair, the waiting ones kStations
    // further on. takeBase compares their sum with the block after a restart, and
    // packInitialSettings gives it back to the seat, so both have to come from the same block.
    d.mAttendantA[s] = rd32(b, blk::kCredit);
    d.mAttendantA[kStations + s] = rd32(b, blk::kPayoutPending);
    u16* unitRows[4] = {d.mAttendantX, d.mAttendantY, d.mAttendantZ, d.mAttendantW};
    // Twelve bets are spread over four arrays, three per station in each. Bet 7 of station 2 goes
    // to the third array (7 / 3 = 2) at index 3 * 2 + 1 = 7. packInitialSettings reads them back
    // with the same formula.
    for (u32 i = 0; i < 12; ++i) unitRows[i / 3][3 * s + i % 3] = rd16(b, blk::kUnitBets + 2 * i);
    d.mAttendantFirstBytes[s] = b[blk::kDiceStock];
    d.mAttendantSecondBytes[s] = b[blk::kBoardPosition];
    for (u32 i = 0; i < 4; ++i) {
        // The first four board words of all stations come first, the second four of all stations
        // after them: word 5 of station 2 is at 4 * kStations + 9.
        d.mAttendantB[4 * s + i] = rd32(b, blk::kBoardBits + 4 * i);
        d.mAttendantB[4 * kStations + 4 * s + i] = rd32(b, blk::kBoardBits + 16 + 4 * i);
        d.mAttendantE[4 * s + i] = rd16(b, blk::kLuckyBets + 2 * i);
    }
    d.mAttendantC[s] = rd32(b, blk::kGaugeLevel);
    d.mAttendantAfterC[s] = b[blk::kCoinsPending];
    d.mAttendantFlagsFirst[s] = (b[blk::kFlags] >> 2) & 1;
    d.mAttendantD[2 * s] = rd32(b, blk::kRights);
    d.mAttendantD[2 * s + 1] = rd32(b, blk::kRights + 4);
    d.mAttendantAfterD[s] = b[blk::kJpWaitStake];
    d.mAttendantFirstWords[s] = rd16(b, blk::kPremiereStake);
    d.mAttendantSecondWords[s] = rd16(b, blk::kBossBet);
    d.mAttendantFlagsSecond[s] = (b[blk::kFlags] >> 4) & 1;
    // One byte holds two counters: 0x35 gives 5 for A and 3 for B. They go back to the seat as two
    // separate bytes.
    d.mAttendantNibbleA[s] = b[blk::kBonusCounter] & 15;
    d.mAttendantNibbleB[s] = b[blk::kBonusCounter] >> 4;
    d.mAttendantLastBytes[s] = b[blk::kFinalBet];
    d.mWorkArea.mStationCenterTest[s] = b[blk::kCenterTest];
    // A new request number is one request; the same number again (a block
    // sent twice) or 0 (the seat started again) is none.
    const u16 emergency = rd16(b, blk::kEmergencyRequest);
    if (emergency != mEmergencyLast) {
        // Counted rather than flagged, so that several requests arriving before
        // takeEmergencyRequest is called are each handed out.
        if (emergency != 0) ++mEmergencyRequests;
        mEmergencyLast = emergency;
    }
}

// ---- Construction ----

cQelDataCenter::cQelDataCenter(u8* centerData, u8* common, u8* blocks, u8* words)
    : mpCenterData(centerData), mpCommon(common), mpBlocks(blocks), mpWords(words) {
    // The station objects are created here and belong to this object, while the four memory areas
    // stay the caller's. Each object keeps its pointers for good, so the areas must outlive it.
    for (u32 s = 0; s < kStations; ++s) mpStation[s] = new cQelDataSatellite(word(s), block(s), mpCenterData);
    freeTraces();
}

// Creates a record and a zeroed common block of its own, but no station objects. onStationBlock,
// takeCounterBase and takeEmergencyRequest therefore test mpStation for null.
cQelDataCenter::cQelDataCenter()
    : mpCenterData(reinterpret_cast<u8*>(new cQelCenterRecord())), mpCommon(new u8[kCommonBlockSize]()),
      mOwnsBlocks(true) {
    freeTraces();
}

cQelDataCenter::~cQelDataCenter() {
    for (cQelDataSatellite* s : mpStation) delete s;
    if (!mOwnsBlocks) return;
    // Has to be deleted as the type it was created with; deleting it through the u8 pointer would
    // be undefined behaviour.
    delete reinterpret_cast<cQelCenterRecord*>(mpCenterData);
    delete[] mpCommon;
}

void cQelDataCenter::freeTraces() {
    // Key -1 marks a half as free: the first for traceStart, the second for traceEnd.
    for (Trace& t : mTrace) t = Trace{0.0f, -1, 0, 0.0f, -1, 0, 0};
}

// ---- Commands ----

u16 cQelDataCenter::getFlags() const { return rd16(mpCommon, com::kFlags); }

// Takes a mask, not a bit number, and leaves the other flags alone: setFlag(3, false) clears bits
// 0 and 1.
void cQelDataCenter::setFlag(u32 mask, bool on) {
    const u32 f = getFlags();
    wr16(mpCommon, com::kFlags, on ? (f | mask) : (f & ~mask));
}

// Each station has one command byte, station s at byte 2 + s of the common block.
void cQelDataCenter::setCommandAll(u8 code) { std::memset(mpCommon + 2, code, kStations); }

bool cQelDataCenter::allCommands(u8 code) const {
    for (u32 s = 0; s < kStations; ++s)
        if (mpCommon[2 + s] != code) return false;
    return true;
}

// Two entries share a byte, and 0xFF puts the empty mark 15 in both. The entry count is not
// touched.
void cQelDataCenter::clearHistory() { std::memset(mpCommon + com::kEntryList, 0xFF, kHistoryEntries / 2); }

void cQelDataCenter::resetCommands() {
    setCommandAll(0x02);
    clearHistory();
}

u8 cQelDataCenter::getHistory(u32 i) const {
    // Even entries are in the low half of a byte, odd ones in the high half: entry 5 is the high
    // half of byte 2. An index past the list reads as empty.
    return i < kHistoryEntries ? static_cast<u8>(mpCommon[com::kEntryList + i / 2] >> (4 * (i & 1)) & 15) : u8{15};
}

void cQelDataCenter::setCommandAll09() {
    setCommandAll(0x09);
    setFlag(1u << 4, false);
}

void cQelDataCenter::setCommandAll0E() {
    setCommandAll(0x0E);
    setFlag(1u << 4, false);
}

void cQelDataCenter::setCommandAll16() {
    setCommandAll(0x16);
    const bool three = (getFlags() & (1u << 3)) != 0;
    // Flag 3 decides which of flags 13 and 14 is set; the other is cleared, so exactly one of them
    // is on afterwards.
    setFlag(1u << 14, three);
    setFlag(1u << 13, !three);
}

void cQelDataCenter::setCommand18(u32 s) {
    if (s < kStations) mpCommon[2 + s] = 0x18;
}

void cQelDataCenter::setCommand19(u32 s) {
    if (s < kStations) mpCommon[2 + s] = 0x19;
}

void cQelDataCenter::setCommandAll0B() {
    setCommandAll(0x0B);
    // Sets the two phase bits to 1, the one value from which stepCommonPhase goes on to 2.
    wr16(mpCommon, com::kFlags, (getFlags() & ~3u) | 1u);
    for (u32 i = 0; i < kHistoryEntries; ++i) {
        if (getHistory(i) != 15) continue;
        // The number of the first free entry, counted from 1: with three entries written it is 4.
        // With a full list the byte keeps its value.
        mpCommon[com::kByteB] = static_cast<u8>(i + 1);
        break;
    }
}

void cQelDataCenter::appendHistory(u8 v) {
    // 15 marks an empty entry: written, the entry would vanish and the next
    // one land on it.
    if (v >= 15) return;
    for (u32 i = 0; i < kHistoryEntries; ++i) {
        if (getHistory(i) != 15) continue;
        u8& byte = mpCommon[com::kEntryList + i / 2];
        // Replaces one half and keeps the neighbour entry in the other. Example: 7 as the fourth
        // entry (i = 3) goes to the high half of byte 1, and the count becomes 4.
        byte = (i & 1) ? static_cast<u8>((byte & 0x0F) | v << 4) : static_cast<u8>((byte & 0xF0) | v);
        mpCommon[com::kEntryCount] = static_cast<u8>(i + 1);
        return;
    }
    // Full: the count stays within the list.
    mpCommon[com::kEntryCount] = kHistoryEntries;
}

void cQelDataCenter::appendHistoryAndSet0C(u8 v) {
    appendHistory(v);
    setCommandAll(0x0C);
    // Mask 3 covers both phase bits, so the phase goes back to 0.
    setFlag(3, false);
}

void cQelDataCenter::appendHistoryAndSet42(u8 v) {
    appendHistory(v);
    setCommandAll(0x42);
}

// Lets a start through when every station's command is 0x01, as startGame leaves it. The new code
// ends that state, so a second start is refused until 0x01 is set again. A return of 0 means
// nothing was changed, and callers must then leave the flags alone too.
u8 cQelDataCenter::setAllIfReady(u8 code) {
    if (!allCommands(0x01)) return 0;
    setCommandAll(code);
    clearHistory();
    return code;
}

void cQelDataCenter::startNormalGame() {
    if (!setAllIfReady(0x03)) return;
    wr16(mpCommon, com::kFlags, (getFlags() & ~3u) | 4u);
}

void cQelDataCenter::startBossBattle() {
    if (!setAllIfReady(0x04)) return;
    // Phase bits and flags 3 and 4 are cleared and flag 2 is set. startEmergency also clears flags
    // 13 and 14 (0x6000), which setCommandAll16 sets.
    wr16(mpCommon, com::kFlags, (getFlags() & ~(3u | 8u | 16u)) | 4u);
}

void cQelDataCenter::startEmergency() {
    if (!setAllIfReady(0x05)) return;
    // addEmergencyWin adds to this byte, so every round has to start it from 0.
    for (u32 s = 0; s < kStations; ++s) word(s)[word::kEmergency] = 0;
    wr16(mpCommon, com::kFlags, (getFlags() & ~(3u | 8u | 16u | 0x6000u)) | 4u);
    mpCommon[37] = 0;
    mpCommon[38] = 0;
}

void cQelDataCenter::startLuckyChallenge(u32 kind) {
    if (!setAllIfReady(0x06)) return;
    // The kind takes flags 11 and 12: kind 2 gives 0x1000. Higher bits of kind are cut off, so 5
    // counts as 1.
    wr16(mpCommon, com::kFlags, (getFlags() & ~0x1800u) | (kind & 3u) << 11);
}

void cQelDataCenter::clearPremiumWords() {
    for (u32 s = 0; s < kStations; ++s) {
        u8* w = word(s);
        w[word::kPremiumA] = 0;
        w[word::kPremiumB] = 0;
        // These two bits are the ones stepHandshake raises towards the station.
        w[word::kFlags] = static_cast<u8>(w[word::kFlags] & ~3u);
    }
}

void cQelDataCenter::addPremiumCoins(u32 s, u32 tier) {
    if (u8* w = wordOf(s)) w[word::kPremiumA] = static_cast<u8>(w[word::kPremiumA] + tier);
}

void cQelDataCenter::addPremiumChest(u32 s) {
    if (u8* w = wordOf(s)) w[word::kPremiumB] = static_cast<u8>(w[word::kPremiumB] + 1);
}

void cQelDataCenter::startJackpotChallenge() {
    if (!setAllIfReady(0x21)) return;
    clearPremiumWords();
    mpCommon[34] = 0x12;
    std::memset(mpCommon + 35, 0, 4);
}

void cQelDataCenter::startPremiumGame() {
    if (!setAllIfReady(0x35)) return;
    clearPremiumWords();
    for (u32 s = 0; s < kStations; ++s) {
        mStationMark[s] = 0;
        // The states go back along with the word bits cleared above. A station left in
        // WaitAnswered would wait for the answer to a bit that is no longer raised.
        mHandshakeState[s] = Handshake::Idle;
    }
    mpCommon[37] = 0;
    mpCommon[38] = 0;
}

// Opens a game: the 0x01 it writes to all stations is what setAllIfReady waits for. Presence is
// one bit per station, so stations 0 and 2 give 5; a null list means nobody is present.
void cQelDataCenter::startGame(u8 type, const bool present[6]) {
    u8 bits = 0;
    for (u32 s = 0; s < kStations; ++s)
        if (present && present[s]) bits = static_cast<u8>(bits | 1u << s);
    mpCommon[1] = bits;
    mpCommon[com::kEntryCount] = 0;
    setCommandAll(0x01);
    freeTraces();
    mpCommon[com::kMode] = type;
    mpCommon[com::kByteB] = 0;
    // Traces are kept for types 0 to 3; for others traceStart and traceEnd return at once.
    mTraceOn = type <= 3 ? 1 : 0;
    // Changes with every start, even when the type is the same, and wraps from 255 to 0.
    mpCommon[33] = static_cast<u8>(mpCommon[33] + 1);
}

void cQelDataCenter::startGameAll(u8 type) {
    const bool all[6] = {true, true, true, true, true, true};
    startGame(type, all);
}

// Moves phase 1 to 2 and every other phase to 0, so a second call in a row ends the phase: 1, 2,
// 0. finishCommonPhase has to come between them to reach 3.
void cQelDataCenter::stepCommonPhase() {
    const u32 f = getFlags();
    wr16(mpCommon, com::kFlags, (f & ~3u) | ((f & 3u) == 1 ? 2u : 0u));
}

void cQelDataCenter::finishCommonPhase() {
    const u32 f = getFlags();
    if ((f & 3u) == 2) wr16(mpCommon, com::kFlags, (f & ~3u) | 3u);
}

// ---- Answers ----

bool cQelDataCenter::isStationState(u32 s, u8 code) const {
    return s < kStations && mpBlocks && block(s)[blk::kPhase] == code;
}

u8 cQelDataCenter::getStationState(u32 s) const { return s < kStations && mpBlocks ? block(s)[blk::kPhase] : 0; }

bool cQelDataCenter::testBlockFlags(u32 s, u16 mask) const {
    return s < kStations && mpBlocks && (rd16(block(s), blk::kLinkFlags) & mask) != 0;
}

// A station that cannot be read counts as busy. Otherwise bit 0 has to be set and bits 1, 2, 3, 5,
// 6 and 9 (0x26E) clear; bit 2 is kLinkFlagTest, so a seat in test mode is busy as well.
bool cQelDataCenter::isStationBusy(u32 s) const {
    if (s >= kStations || !mpBlocks) return true;
    const u16 f = rd16(block(s), blk::kLinkFlags);
    return (f & 1u) == 0 || (f & 0x26Eu) != 0;
}

bool cQelDataCenter::hasReservedEntry(u32 s) const {
    if (s >= kStations || !mpBlocks || isStationBusy(s)) return false;
    // The word holds the amount in bits 0 to 19 and the kind in bits 20 to 23, where 15 means
    // none. 0x00300064 is kind 3 with amount 100. An amount of 0 is no entry either.
    const u32 e = rd32(block(s), blk::kRights);
    return ((e >> 20) & 15) != 15 && (e & 0xFFFFF) != 0;
}

u32 cQelDataCenter::getReservedAmount(u32 s) const {
    return isPresent(s) && hasReservedEntry(s) ? rd32(block(s), blk::kRights) & 0xFFFFF : 0;
}

s32 cQelDataCenter::getReservedKind(u32 s) const {
    return isPresent(s) && hasReservedEntry(s) ? static_cast<s32>(rd32(block(s), blk::kRights) >> 20 & 15) : -1;
}

// Makes at most one step per call, so it has to be called again and again. The station raises bit
// 0, the center answers with its own bit 0, and both drop it; then the center raises bit 1 and the
// station answers in the same way.
void cQelDataCenter::stepHandshake(u32 s) {
    if (s >= kStations || !mpBlocks) return;
    const u8 b = block(s)[blk::kFlags];
    u8& w = word(s)[word::kFlags];
    switch (mHandshakeState[s]) {
        case Handshake::Idle:
            if (b & 1) {
                mHandshakePending[s] = 1;
                mHandshakeState[s] = Handshake::WaitShotReleased;
                w = static_cast<u8>(w | 1);
            }
            break;
        case Handshake::WaitShotReleased:
            if (!(b & 1)) {
                mHandshakeState[s] = Handshake::WaitTaken;
                w = static_cast<u8>(w & ~1u);
            }
            break;
        case Handshake::WaitTaken:
            // This method sets the pending mark but never clears it: the handshake rests here
            // until the mark is cleared elsewhere.
            if (!mHandshakePending[s]) {
                mHandshakeState[s] = Handshake::WaitAnswered;
                w = static_cast<u8>(w | 2);
            }
            break;
        case Handshake::WaitAnswered:
            if (b & 2) {
                mHandshakeState[s] = Handshake::WaitAnswerReleased;
                w = static_cast<u8>(w & ~2u);
            }
            break;
        case Handshake::WaitAnswerReleased:
            // Waits for the station to drop its answer; going back to Idle earlier, the next round
            // could take the old answer for its own.
            if (!(b & 2)) mHandshakeState[s] = Handshake::Idle;
            break;
    }
}

void cQelDataCenter::onStationBlock(u32 s) {
    if (s < kStations && mpStation[s]) mpStation[s]->onStationBlock();
}

// Hands out one request per call, lowest station first; a caller that wants them all repeats it
// until it returns false.
bool cQelDataCenter::takeEmergencyRequest() {
    for (cQelDataSatellite* station : mpStation)
        if (station && station->mEmergencyRequests > 0) {
            --station->mEmergencyRequests;
            return true;
        }
    return false;
}

// Belongs before the station's first onStationBlock. Called later, that block has already been
// measured against the reset values and its old counts added to the totals.
void cQelDataCenter::takeCounterBase(u32 s, const u8* block) {
    if (s < kStations && mpStation[s]) mpStation[s]->takeBase(block);
}

u32 cQelDataCenter::getCount(u32 shift) const { return static_cast<u32>(rd16(mpCommon, com::kCounts)) >> shift & 15u; }

// ---- Center data ----

bool cQelDataCenter::getGoalFlag(u32 s) const {
    const u8* b = blockOf(s);
    return b && !isStationBusy(s) && (b[blk::kFlags] & 4u) != 0;
}

// Answers for a busy station too, unlike getGoalFlag.
bool cQelDataCenter::getPremiereBit(u32 s) const {
    const u8* b = blockOf(s);
    return b && (b[blk::kFlags] & 8u) != 0;
}

u8 cQelDataCenter::getStationBallCount(u32 s) const {
    const u8* b = blockOf(s);
    return b ? b[3] : 0;
}

u16 cQelDataCenter::getErrorCancel(u32 s) const {
    const u8* b = blockOf(s);
    return b ? rd16(b, 0x0A) : 0;
}

u32 cQelDataCenter::getLinkCounter(u32 s) const {
    const u8* b = blockOf(s);
    return b ? rd32(b, 0x44) : 0;
}

u16 cQelDataCenter::getUnitBet(u32 s, u32 i) const {
    const u8* b = blockOf(s);
    return b && i < 12 ? rd16(b, 0x48 + 2 * i) : 0;
}

u16 cQelDataCenter::getBossBet(u32 s) const {
    const u8* b = blockOf(s);
    return b ? rd16(b, 0x60) : 0;
}

u8 cQelDataCenter::getFinalBet(u32 s) const {
    const u8* b = blockOf(s);
    return b ? b[0x92] : 0;
}

bool cQelDataCenter::hasJpWaitStake(u32 s) const {
    const u8* b = blockOf(s);
    return b && b[0x86] > 0 && !isStationBusy(s);
}

bool cQelDataCenter::hasLuckyBet(u32 s, u32 i) const {
    const u8* b = blockOf(s);
    return b && i < 4 && isPresent(s) && rd16(b, 0x88 + 2 * i) > 0;
}

bool cQelDataCenter::hasAnyLuckyBet(u32 s) const {
    for (u32 i = 0; i < 4; ++i)
        if (hasLuckyBet(s, i)) return true;
    return false;
}

// hasAnyLuckyBet is true just when the block exists, so blockOf needs no null test of its own
// here.
u16 cQelDataCenter::getLuckyValue(u32 s) const { return hasAnyLuckyBet(s) ? rd16(blockOf(s), 0x90) : 0; }

// ---- Station words ----

void cQelDataCenter::addEmergencyWin(u32 s, u8 n) {
    if (u8* w = wordOf(s)) w[word::kEmergency] = static_cast<u8>(w[word::kEmergency] + n);
}

u8 cQelDataCenter::getEmergencyWin(u32 s) const {
    const u8* w = wordOf(s);
    return w ? w[word::kEmergency] : 0;
}

void cQelDataCenter::setWordErrorCode(u32 s, u16 v) {
    if (u8* w = wordOf(s)) wr16(w, word::kError, v);
}

// ---- Common block ----

void cQelDataCenter::setCommonErrorCode(u16 v) { wr16(mpCommon, com::kError, v); }

void cQelDataCenter::setCount(u32 shift, u32 v) {
    const u32 c = rd16(mpCommon, com::kCounts);
    // Replaces one 4-bit count and keeps the others: 0x0321 with shift 4 and v 7 becomes 0x0371. v
    // is cut to 4 bits, so 17 is stored as 1.
    wr16(mpCommon, com::kCounts, static_cast<u16>((c & ~(15u << shift)) | (v & 15u) << shift));
}

// ---- Center data ----

cQelCenterRecord& cQelDataCenter::record() const { return recordOf(mpCenterData); }

u8 cQelDataCenter::getSetupByte() const { return record().mSetupByte; }
void cQelDataCenter::setSetupByte(u8 v) { record().mSetupByte = v; }
u8 cQelDataCenter::getPendingStationFlag(u32 s) const { return s < kStations ? record().mStationSwitches[s] : 0; }
u8 cQelDataCenter::getTodayBetTime() const { return record().mSettingsCopy.mTodayBetTime; }
u8 cQelDataCenter::getEcoMode() const { return record().mSettingsCopy.mEcoMode; }
void cQelDataCenter::setBoardStateCom1(u8 v) { record().mWorkArea.mCom1State = v; }
void cQelDataCenter::setBoardStateCom2(u8 v) { record().mWorkArea.mCom2State = v; }

void cQelDataCenter::setUnitState(u32 i, u8 v) {
    if (i < 3) record().mWorkArea.mPocketUnit[i].mMotor = v;
}

void cQelDataCenter::setUnitFlagA(u32 i, u8 v) {
    if (i < 3) record().mWorkArea.mPocketUnit[i].mUpperSensor = v;
}

void cQelDataCenter::setUnitFlagB(u32 i, u8 v) {
    if (i < 3) record().mWorkArea.mPocketUnit[i].mLowerSensor = v;
}

// The kind of the front entry in the queue that pushPendingEvent fills.
u32 cQelDataCenter::getPendingKind() const { return static_cast<u32>(record().mStationModes[0]); }

u32 cQelDataCenter::getPrevPocketValue(u32 i) const {
    return i < kPockets ? static_cast<u32>(record().mPatternTable[Record::kPrevPocketValues + i]) : 0;
}

void cQelDataCenter::setPrevPocketValue(u32 i, u32 v) {
    if (i < kPockets) record().mPatternTable[Record::kPrevPocketValues + i] = static_cast<s32>(v);
}

void cQelDataCenter::setUnitCountA(u32 i, u32 v) {
    if (i < 3) record().mWorkArea.mPocketUnit[i].mUpperCount = v;
}

void cQelDataCenter::setUnitCountB(u32 i, u32 v) {
    if (i < 3) record().mWorkArea.mPocketUnit[i].mLowerCount = v;
}

// A queue of two entries, each a kind and one flag per station. An entry counts as used when one
// of its flags is exactly 1, so an event pushed without such a flag leaves its place free for the
// next. With both used, the new event is dropped.
void cQelDataCenter::pushPendingEvent(u32 kind, const u8 flags[6]) {
    Record& d = record();
    for (u32 e = 0; e < 2; ++e) {
        u8* f = d.mStationSwitches + kStations * e;
        bool used = false;
        for (u32 s = 0; s < kStations; ++s) used = used || f[s] == 1;
        if (used) continue;
        for (u32 s = 0; s < kStations; ++s) f[s] = flags ? flags[s] : 0;
        d.mStationModes[e] = static_cast<s32>(kind);
        return;
    }
}

bool cQelDataCenter::isPendingEvent() const {
    const Record& d = record();
    // Looks at the front entry alone, and accepts just kinds 1 and 2. popPendingEvent does nothing
    // unless this holds.
    if (d.mStationModes[0] != 1 && d.mStationModes[0] != 2) return false;
    for (u32 s = 0; s < kStations; ++s)
        if (d.mStationSwitches[s] == 1) return true;
    return false;
}

void cQelDataCenter::popPendingEvent() {
    if (!isPendingEvent()) return;
    Record& d = record();
    // The second entry moves to the front before its place is cleared; the other way round it
    // would be lost.
    std::memcpy(d.mStationSwitches, d.mStationSwitches + kStations, kStations);
    d.mStationModes[0] = d.mStationModes[1];
    std::memset(d.mStationSwitches + kStations, 0, kStations);
    d.mStationModes[1] = 0;
}

u32 cQelDataCenter::getPocketValue(u32 i) const {
    return i < kPockets ? static_cast<u32>(record().mPatternTable[Record::kPocketValues + i]) : 0;
}

void cQelDataCenter::setPocketValue(u32 i, u32 v) {
    if (i < kPockets) record().mPatternTable[Record::kPocketValues + i] = static_cast<s32>(v);
}

// Call it before setPocketValue writes the new values, or the previous ones are gone.
void cQelDataCenter::savePocketValues() {
    Record& d = record();
    std::memcpy(d.mPatternTable + Record::kPrevPocketValues, d.mPatternTable + Record::kPocketValues,
                sizeof(s32) * kPockets);
}

void cQelDataCenter::countRound(bool hit) {
    Record& d = record();
    ++d.mCenterPocketCounts[0];
    if (hit) ++d.mCenterPocketCounts[1];
}

void cQelDataCenter::countBallRound(u32 b, bool hit) {
    // Another ball count would land in the neighbouring counts.
    if (b < Record::kFirstBall || b >= Record::kFirstBall + Record::kBalls) return;
    Record& d = record();
    ++d.mAllGamesBall[b - Record::kFirstBall];
    // Day 0 of a table newDay shifts along, while the all-games count above runs on across days.
    if (hit) ++d.mBetGamesBall[0][b - Record::kFirstBall];
}

void cQelDataCenter::addResult(bool win, u32 amount) {
    Record& d = record();
    // Counts every result, won or lost; the win count and the amount sum below grow with wins
    // alone.
    ++d.mJackpotWin[1];
    if (!win) return;
    ++d.mJackpotWinCount;
    d.mJackpotWin[0] += amount;
}

// Takes over a newly set rate and starts a new counting period for that station. A marked station
// is skipped with its flag still set, so a later call applies the rate once the mark is gone.
// Clearing the flag makes it happen once per change.
void cQelDataCenter::applyPayoutRates() {
    Record& d = record();
    for (u32 s = 0; s < kStations; ++s) {
        if (!d.mSettings.mPayoutFlagA[s] || mStationMark[s]) continue;
        d.mIncomeRate[s] = d.mSettings.mPayoutRate[s];
        d.mSettings.mPayoutFlagA[s] = 0;
        d.mStamps[Record::kPeriodDate + s] = static_cast<s64>(nowSeconds());
        // Clears rows 1 to 4; row 0, the games total, runs on.
        for (u32 k = 0; k < 4; ++k) d.mIncomeMixed[1 + k][s] = 0;
        for (u32 k = 0; k < 3; ++k) d.mIncomePayoutB[k][s] = 0;
        d.mIncomePayoutC[0][s] = 0;
        d.mIncomePayoutC[1][s] = 0;
        d.mIncomePayoutD[0][s] = 0;
        d.mIncomePayoutD[1][s] = 0;
        std::memset(d.mStationTotals[s], 0, sizeof d.mStationTotals[s]);
        std::memset(d.mStationTable[s], 0, sizeof d.mStationTable[s]);
        // Fresh from the start: the six minigames' bet totals begin at 200.
        if (d.mSystemFlag)
            for (u32 m = 0; m < 6; ++m) d.mStationTable[s][2 * m] = 200;
        // Shows the new rate to the station at once, without waiting for refreshPayoutRate.
        if (mpWords) word(s)[word::kMinigamePayout] = d.mIncomeRate[s];
    }
}

s32 cQelDataCenter::newestEvent() const {
    const Record& d = record();
    bool wraps = false;
    for (u32 j = 0; j < kEvents; ++j)
        if (d.mEventTime[j] > 0 && d.mEventSequence[j] == 255) wraps = true;
    s32 newest = -1;
    u32 best = 0;
    for (u32 j = 0; j < kEvents; ++j) {
        // A slot without a time is empty; with none filled the result is -1.
        if (d.mEventTime[j] <= 0) continue;
        u32 seq = d.mEventSequence[j];
        // Sequence numbers are bytes and wrap. The ten slots hold ten numbers in a row, so next to
        // a 255 the older ones are 246 or more and anything smaller came after the wrap. With 254,
        // 255, 0 and 1 the last two count as 256 and 257, and 1 is the newest.
        if (wraps && seq < 246) seq += 256;
        if (newest < 0 || seq > best) {
            newest = static_cast<s32>(j);
            best = seq;
        }
    }
    return newest;
}

void cQelDataCenter::logEvent(u32 kind) {
    Record& d = record();
    const s64 now = static_cast<s64>(nowSeconds());
    const s32 newest = newestEvent();
    if (newest < 0) {
        d.mEventTime[0] = now;
        d.mEventCode[0] = static_cast<s32>(kind);
        d.mEventSequence[0] = 0;
        return;
    }
    const u32 n = static_cast<u32>(newest);
    // A newest entry of code 5 is overwritten in place, keeping its sequence number, unless the
    // new kind is 1. After a 5, kind 3 replaces it, while kind 1 takes the next slot.
    if (d.mEventCode[n] == 5 && kind != 1) {
        d.mEventTime[n] = now;
        d.mEventCode[n] = static_cast<s32>(kind);
        return;
    }
    // Slot 9 is followed by slot 0, so once all ten are filled the oldest entry is overwritten.
    const u32 next = (n + 1) % kEvents;
    d.mEventTime[next] = now;
    d.mEventCode[next] = static_cast<s32>(kind);
    d.mEventSequence[next] = static_cast<u8>(d.mEventSequence[n] + 1);
}

u8 cQelDataCenter::getRightHolderByte() const {
    const Record& d = record();
    const s32 s = d.mMechaRightHolder;
    // The holder can be negative or out of range, which gives 0. The byte is the one
    // onStationBlock last copied from that station.
    return s >= 0 && s < static_cast<s32>(kStations) ? d.mWorkArea.mStationCenterTest[s] : 0;
}

void cQelDataCenter::traceStart(s32 key, f32 value) {
    if (!mTraceOn) return;
    for (Trace& t : mTrace) {
        // Takes the first free slot; when all are taken the start is dropped. A key of -1 would
        // leave the slot looking free.
        if (t.mKeyA != -1) continue;
        t.mKeyA = key;
        t.mValueA = value;
        t.mTimeA = nowSeconds();
        // One frame mark serves all slots and holds the latest start, from which traceEnd
        // measures.
        mTraceFrame = frameNow();
        return;
    }
}

void cQelDataCenter::traceEnd(s32 key, f32 value) {
    if (!mTraceOn) return;
    for (Trace& t : mTrace) {
        // Closes the first slot that has a start but no end, whatever its start key. Without such
        // a slot nothing is stored, and no pocket is counted either.
        if (t.mKeyA == -1 || t.mKeyB != -1) continue;
        t.mKeyB = key;
        t.mValueB = value;
        t.mTimeB = nowSeconds();
        t.mFrames = frameNow() - mTraceFrame;
        // Only the pockets' counts: another key would count past them.
        if (key >= 0 && key < static_cast<s32>(kTraceKeys)) ++record().mLotPocketCounts[key];
        return;
    }
}

// Writes the settings shared by all stations, then the saved state of seat s, so that the
// satellite can carry on from the record. The buffer must reach at least byte 235. With a bad
// station or a null buffer it is left as it was.
void cQelDataCenter::packInitialSettings(u32 s, u8* out) {
    if (s >= kStations || !out) return;
    const Record& d = record();
    // The station settings as the game flow last copied them.
    const cQelCenterSettingsTail& c = d.mSettingsCopy;
    const u8 flagBytes[8] = {c.mEcoMode,          c.mGameFlagA,    c.mPayoutInterrupt, c.mPayoutAttendant,
                             c.mWeekdayBetTimeOn, c.mBonusEnabled, c.mClosingAnnounce, c.mGameFlagC};
    u8 flags = 0;
    for (u32 i = 0; i < 8; ++i)
        if (flagBytes[i]) flags = static_cast<u8>(flags | 1u << i);
    // Bit i stands for entry i of flagBytes: with just the first and third set, the byte is 5.
    out[0] = flags;
    out[1] = c.mClosingHour;
    out[2] = c.mClosingMinute;
    out[3] = c.mClosingLead;
    wr16(out, 4, c.mMaxBet);
    wr16(out, 6, static_cast<u16>(c.mMaxPayout));
    wr32(out, 8, static_cast<u32>(c.mMaxCredits));
    out[12] = c.mBetTimeSetting;
    for (u32 i = 0; i < 7; ++i) out[13 + i] = c.mWeekdayBetTimes[i];
    out[20] = c.mExchangeCredits;
    out[21] = c.mBonusMedals;
    wr16(out, 22, c.mBonusCredits);
    out[24] = c.mTodayBetTime;
    // These three flags are read from mSettings itself, not from the copy used for the rest.
    u8 games = 0;
    for (u32 i = 0; i < 3; ++i)
        if (d.mSettings.mGameFlags3[i]) games = static_cast<u8>(games | 1u << i);
    out[25] = games;
    for (u32 m = 0; m < kStations; ++m) {
        // One 16-bit word per station: flag A in bit 0, stake code from bit 1, flag B in bit 3,
        // cap code from bit 4, time code from bit 8, flag C in bit 10, then the coin batch code. A
        // code wider than its gap would spill into the next field.
        const u32 w = (c.mStationFlagA[m] ? 1u : 0u) | encodeStakeCode(c.mStationValueA[m]) << 1 |
            (c.mStationFlagB[m] ? 1u : 0u) << 3 | encodeCapCode(static_cast<u32>(c.mStationValueC[m])) << 4 |
            encodeTimeCode(c.mStationValueB[m]) << 8 | (c.mStationFlagC[m] ? 1u : 0u) << 10 |
            encodeBatchCode(d.mCoinBatch[m]) << kSettingCoinBatchShift;
        wr16(out, 26 + 2 * m, w);
    }
    // Two seats share one buffer: even stations use the first record, odd ones the second. The
    // other seat's record is not touched.
    u8* h = out + kSeatRecordOffset + kSeatRecordSize * (s & 1);
    // Sends credit and waiting medals as one sum: 95 and 10 go out as 105, with the 10 named again
    // in the pending field.
    wr32(h, 0, d.mAttendantA[s] + d.mAttendantA[kStations + s]);
    // Of that credit, what waits for the hopper: the satellite takes a
    // payout its board still holds up from there.
    wr16(h, kSeatPendingOffset, std::min<u32>(d.mAttendantA[kStations + s], 0xFFFFu));
    // The medal batch the credit includes, as its code.
    out[kSeatBatchOffset + (s & 1)] = static_cast<u8>(encodeBatchCode(d.mMedalBatch[s]));
    // Keeps the upper six bits of the byte and replaces the two flags.
    h[4] = static_cast<u8>((h[4] & ~3u) | (d.mAttendantFlagsFirst[s] & 1u) | (d.mAttendantFlagsSecond[s] & 1u) << 1);
    h[5] = d.mAttendantAfterC[s];
    h[6] = d.mAttendantNibbleA[s];
    h[7] = d.mAttendantNibbleB[s];
    h[8] = d.mAttendantFirstBytes[s];
    h[9] = d.mAttendantSecondBytes[s];
    h[10] = d.mAttendantAfterD[s];
    wr16(h, 12, d.mAttendantSecondWords[s]);
    h[14] = d.mAttendantLastBytes[s];
    wr16(h, 16, d.mAttendantFirstWords[s]);
    const u16* unitRows[4] = {d.mAttendantX, d.mAttendantY, d.mAttendantZ, d.mAttendantW};
    for (u32 i = 0; i < 4; ++i) {
        wr32(h, 20 + 4 * i, d.mAttendantB[4 * s + i]);
        wr32(h, 36 + 4 * i, d.mAttendantB[4 * kStations + 4 * s + i]);
        wr16(h, 88 + 2 * i, d.mAttendantE[4 * s + i]);
    }
    wr32(h, 52, d.mAttendantC[s]);
    for (u32 i = 0; i < 12; ++i) wr16(h, 56 + 2 * i, unitRows[i / 3][3 * s + i % 3]);
    wr32(h, 80, d.mAttendantD[2 * s]);
    wr32(h, 84, d.mAttendantD[2 * s + 1]);
    wr32(out, 232, d.mInspectionValue);
    // The payout rate travels in the station's word, not in this buffer.
    if (mpStation[s]) mpStation[s]->refreshPayoutRate();
}

void cQelDataCenter::newDay(s64 now) {
    Record& d = record();
    d.mStamps[Record::kDayStamp] = now;
    if (d.mSystemFlag) {
        const s64 start = d.mStamps[Record::kIncomeDate];
        // The flag lasts for the start day and the day after: started on day 100, it drops on day
        // 102, or on day 99 if the clock was set back. While it is set, applyPayoutRates starts
        // the minigame bet totals at 200.
        if (dayOf(now) < dayOf(start) || dayOf(now) >= dayOf(start) + 2) d.mSystemFlag = 0;
    }
    // Runs from the oldest day down, so day 9 takes day 8 before day 8 is overwritten; upwards,
    // day 0 would be copied into every day. What was in day 9 drops out.
    for (u32 day = kDays - 1; day > 0; --day) {
        for (u32 s = 0; s < kStations; ++s) {
            for (u32 k = 0; k < 4; ++k) d.mTenDayIncome[k][s][day] = d.mTenDayIncome[k][s][day - 1];
            for (u32 k = 0; k < 3; ++k) d.mTenDayIncomeWord[k][s][day] = d.mTenDayIncomeWord[k][s][day - 1];
            d.mTenDayGames[s][day] = d.mTenDayGames[s][day - 1];
        }
        d.mStamps[Record::kDayDate + day] = d.mStamps[Record::kDayDate + day - 1];
        std::memcpy(d.mBetGamesBall[day], d.mBetGamesBall[day - 1], sizeof d.mBetGamesBall[day]);
    }
    d.mStamps[Record::kDayDate] = now;
    // Clears the day onStationBlock adds to. The stations' last values stay as they are, so
    // counting goes on into the new day with nothing lost or added twice.
    for (u32 s = 0; s < kStations; ++s) {
        for (u32 k = 0; k < 4; ++k) d.mTenDayIncome[k][s][0] = 0;
        for (u32 k = 0; k < 3; ++k) d.mTenDayIncomeWord[k][s][0] = 0;
        d.mTenDayGames[s][0] = 0;
    }
    std::memset(d.mBetGamesBall[0], 0, sizeof d.mBetGamesBall[0]);
}
