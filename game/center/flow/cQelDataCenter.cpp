/*
 * Keeps the books between the center and its six stations in raw byte blocks. A station's block
 * enters through onStationBlock, which adds the gains of its running counters to sums in the
 * center data and copies other fields there; packInitialSettings later hands those copies back.
 * The other way, commands and flags go into the common block and the station words, and replies
 * are read from the station blocks. A round begins with startGame, which sets the commands to
 * 0x01; the start methods for the single games do nothing without that code.
 */
#include "game/center/flow/cQelDataCenter.h"

#include <algorithm>
#include <cstring>

#include "engine/app/sMain.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/common/QelLinkCodec.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(cQelDataCenter, VxObject, 0);
VX_DTI_DEFINE_NAMED(cQelDataCenter::cQelDataSatellite, "cQelDataCenter::cQelDataSatellite", VxObject, 0);

using namespace qelLink;

// The offsets below are plain numbers, so this catches a change of the record's size but not
// fields that move within it.
static_assert(cQelDataCenter::kCenterDataSize == sizeof(cQelCenterRecord));

namespace {

// Center data offsets.
namespace cd {
constexpr u32 kIncomeDate = 0x000, kDayStamp = 0x010, kPeriodDate = 0x018, kDayDate = 0x048, kFreshStart = 0x098;
constexpr u32 kPrevPockets = 0x09C, kPockets = 0x0E4, kPending = 0x12D, kPendingKind = 0x13C;
// Income, payout-period and ten-day tables of the u32 counters at block
// 0x0C, 0x10, 0x14, 0x18 (k = 0-3).
constexpr u32 kIncome32 = 0x144, kPeriod32 = 0x1E0, kDays32 = 0x2B4;
// The tables lie end to end. Four counters of six u32 fill 0x60 bytes, so 0x144 + 0x60 gives 0x1A4
// here, and three counters of six u16 fill 0x24, which ends at kIncomeGames, 0x1C8.
constexpr u32 kIncome16 = 0x1A4, kPeriod16 = 0x240, kDays16 = 0x674;
constexpr u32 kIncomeGames = 0x1C8, kPeriodGames = 0x264, kDaysGames = 0x7DC, kPeriodSigned = 0x27C;
constexpr u32 kPeriod24 = 0x294, kPeriod26 = 0x2A0, kActiveRate = 0x2AC;
constexpr u32 kCredit = 0x854, kCredit2 = 0x86C, kWords48 = 0x884, kByte84 = 0x914, kByte85 = 0x91A;
constexpr u32 kLongs64 = 0x920, kLongs74 = 0x980, kLong38 = 0x9E0, kByte2E = 0x9F8, kBit2 = 0x9FE;
constexpr u32 kReserved = 0xA04, kByte86 = 0xA34, kWord62 = 0xA3A, kWord60 = 0xA46, kWords88 = 0xA52;
constexpr u32 kBit4 = 0xA82, kNibbleLo = 0xA88, kNibbleHi = 0xA8E, kByte92 = 0xA94;
constexpr u32 kRateSetting = 0x28AD, kRateWritten = 0x28C0, kMoneyCount = 0x29AA;
constexpr u32 kControl = 0x29AC, kMinigameControl = 0x29DC, kTraceCounts = 0x2AFC;
// kTodayGames is set back by three so that a ball count indexes it directly: count 3 lands on
// 0x2B98, the first byte of day row 0, and count 20 on the eighteenth and last byte of that row.
constexpr u32 kAllGames = 0x2B44, kTodayGames = 0x2B95, kDayRows = 0x2B98;
constexpr u32 kPocketInserts = 0x2C58, kPocketWins = 0x2C5C, kJackpotWin = 0x2C60, kJackpotTries = 0x2C64;
constexpr u32 kJackpotsWon = 0x2C68, kOverrun = 0x2C6C, kEventTimes = 0x2C70, kEventKinds = 0x2CC0;
constexpr u32 kEventSeq = 0x2CE8, kRightHolder = 0x2CF4, kByte2F = 0x2CF8, kMedalBatch = 0x2DC8;
}  // namespace cd

constexpr u32 kEvents = 10;
constexpr u32 kDays = 10;

u64 rd64(const u8* p, u32 off) { return static_cast<u64>(rd32(p, off)) | static_cast<u64>(rd32(p, off + 4)) << 32; }
void wr64(u8* p, u32 off, u64 v) {
    wr32(p, off, static_cast<u32>(v));
    wr32(p, off + 4, static_cast<u32>(v >> 32));
}

// A negative clock gives 0, the same value that marks an event slot as empty in newestEvent.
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

}  // namespace

// ---- Station objects ----

cQelDataCenter::cQelDataSatellite::cQelDataSatellite(u8* word, u8* block, u8* centerData)
    : mpWord(word), mpBlock(block), mpCenterData(centerData) {
    resetLast();
}

void cQelDataCenter::cQelDataSatellite::resetLast() {
    std::memset(mLast, 0, sizeof mLast);
    resetStationBlock(mLast);
}

// Starts the differences at the satellite's present counters, so that what it had counted before
// is not added a second time. It works once, since resetLast leaves mHaveBase set. It has to come
// before the first onStationBlock, which overwrites the stored credit and waiting medals compared
// here.
void cQelDataCenter::cQelDataSatellite::takeBase(const u8* block) {
    if (mHaveBase || !block) return;
    mHaveBase = 1;
    std::memcpy(mLast + blk::kMedalsIn, block + blk::kMedalsIn, 16);  // medals in, out, bet, win
    // A hopper that paid on after the store's last save (the center gone,
    // the satellite not): the store held those medals as waiting for the
    // hopper, and the station's credit and waiting medals have fallen by
    // them since. They are the store's paid out still to come: at most
    // what was waiting then, and what the satellite has paid since its own
    // start (none for a satellite that starts afresh).
    const u32 s = block[blk::kStation];
    if (s < kStations) {
        const u64 stored = u64{rd32(mpCenterData, cd::kCredit + 4 * s)} + rd32(mpCenterData, cd::kCredit2 + 4 * s);
        const u64 now = u64{rd32(block, blk::kCredit)} + rd32(block, blk::kPayoutPending);
        const u32 waiting = rd32(mpCenterData, cd::kCredit2 + 4 * s);
        const u32 out = rd32(block, blk::kMedalsOut);
        const u64 fallen = stored > now ? stored - now : 0;
        // With 100 credit and 30 waiting in the store, 100 and 10 in the block and 50 paid out,
        // the total fell by 20. The base becomes 50 - 20 = 30, and the next onStationBlock adds
        // the 20 as paid out.
        const u32 unseen = static_cast<u32>(std::min<u64>(fallen, std::min(waiting, out)));
        wr32(mLast, blk::kMedalsOut, out - unseen);
    }
    std::memcpy(mLast + blk::kGames, block + blk::kGames, 4);
    std::memcpy(mLast + blk::kServiceGauge, block + blk::kServiceGauge, 4);
    // Four bytes cover the two u16 counters at 0x24 and 0x26, and the six below cover the three
    // u16 counters that start at kCoinsIn.
    std::memcpy(mLast + blk::kServiceJp, block + blk::kServiceJp, 4);
    std::memcpy(mLast + blk::kCoinsIn, block + blk::kCoinsIn, 6);
}

// The station number comes from the word itself; while it is out of range the byte keeps its
// value.
void cQelDataCenter::cQelDataSatellite::refreshWordByte5() {
    const u8 s = mpWord[word::kStation];
    if (s < kStations) mpWord[word::kMinigamePayout] = mpCenterData[cd::kActiveRate + s];
}

// Counters are taken as differences from mLast, which then moves up to the new value, so the same
// block taken twice adds nothing. A counter going from 120 to 150 adds 30; one found at 5 after
// 120 adds 5. The fields further down are plain copies and replace what was stored.
void cQelDataCenter::cQelDataSatellite::onStationBlock() {
    const u8* b = mpBlock;
    u8* d = mpCenterData;
    const u32 s = b[blk::kStation];
    if (s >= kStations) return;
    // u32 counters: medals in, medals out, bet, win.
    for (u32 k = 0; k < 4; ++k) {
        const u32 at = blk::kMedalsIn + 4 * k;
        const u32 now = rd32(b, at);
        const u32 last = rd32(mLast, at);
        if (now == last) continue;
        const u32 add = progress(now, last);
        // The day table is written in column 0, today. A station has ten days of u32, 40 bytes,
        // and a counter six stations, 0xF0 bytes: k = 1 and s = 2 give 0x2B4 + 0xF0 + 0x50 =
        // 0x3F4.
        for (u32 table :
             {cd::kIncome32 + 0x18 * k + 4 * s, cd::kPeriod32 + 0x18 * k + 4 * s, cd::kDays32 + 0xF0 * k + 40 * s})
            wr32(d, table, rd32(d, table) + add);
        wr32(mLast, at, now);
    }
    // u16 counters: money inserted, rental, extra.
    for (u32 k = 0; k < 3; ++k) {
        const u32 at = blk::kCoinsIn + 2 * k;
        const u16 now = rd16(b, at);
        const u16 last = rd16(mLast, at);
        if (now == last) continue;
        const u32 add = progress(now, last) & 0xFFFFu;
        for (u32 table :
             {cd::kIncome16 + 12 * k + 2 * s, cd::kPeriod16 + 12 * k + 2 * s, cd::kDays16 + 0x78 * k + 20 * s})
            wr16(d, table, rd16(d, table) + add);
        // One byte shared by the six stations, so it wraps: 250 plus 10 leaves 4.
        if (k == 0) d[cd::kMoneyCount] = static_cast<u8>(d[cd::kMoneyCount] + add);
        wr16(mLast, at, now);
    }
    // Block 0x20: any change, signed.
    const u32 v20 = rd32(b, blk::kServiceGauge);
    // The unsigned subtraction wraps, which makes a fall work as a negative step: from 50 to 20 it
    // adds 0xFFFFFFE2, and a stored 100 becomes 70.
    wr32(d, cd::kPeriodSigned + 4 * s, rd32(d, cd::kPeriodSigned + 4 * s) + (v20 - rd32(mLast, blk::kServiceGauge)));
    wr32(mLast, blk::kServiceGauge, v20);
    // Blocks 0x24 and 0x26.
    for (u32 k = 0; k < 2; ++k) {
        const u32 at = blk::kServiceJp + 2 * k;
        const u16 now = rd16(b, at);
        const u16 last = rd16(mLast, at);
        if (now == last) continue;
        const u32 table = (k == 0 ? cd::kPeriod24 : cd::kPeriod26) + 2 * s;
        // These two counters are kept for the payout period only; they have no income or day
        // table.
        wr16(d, table, rd16(d, table) + progress(now, last));
        wr16(mLast, at, now);
    }
    // Games.
    const u32 games = rd32(b, blk::kGames);
    const u32 lastGames = rd32(mLast, blk::kGames);
    if (games != lastGames) {
        const u32 add = progress(games, lastGames);
        wr32(d, cd::kIncomeGames + 4 * s, rd32(d, cd::kIncomeGames + 4 * s) + add);
        wr32(d, cd::kPeriodGames + 4 * s, rd32(d, cd::kPeriodGames + 4 * s) + add);
        wr16(d, cd::kDaysGames + 20 * s, rd16(d, cd::kDaysGames + 20 * s) + add);
        wr32(mLast, blk::kGames, games);
    }
    // The mirrored fields; the medal batch number goes with the credit.
    wr32(d, cd::kMedalBatch + 4 * s, rd32(b, blk::kMedalBatch));
    wr32(d, cd::kCredit + 4 * s, rd32(b, 0x30));
    wr32(d, cd::kCredit2 + 4 * s, rd32(b, 0x34));
    // Twelve words go into four tables of three words a station, 0x24 bytes a table. For s = 2,
    // word 7 from block offset 0x56 goes to 0x884 + 0x48 + 12 + 2 = 0x8DA. packInitialSettings
    // uses the same formula to read them back, so the two must change together.
    for (u32 i = 0; i < 12; ++i) wr16(d, cd::kWords48 + 0x24 * (i / 3) + 6 * s + 2 * (i % 3), rd16(b, 0x48 + 2 * i));
    d[cd::kByte84 + s] = b[0x84];
    d[cd::kByte85 + s] = b[0x85];
    for (u32 i = 0; i < 4; ++i) {
        wr32(d, cd::kLongs64 + 16 * s + 4 * i, rd32(b, 0x64 + 4 * i));
        wr32(d, cd::kLongs74 + 16 * s + 4 * i, rd32(b, 0x74 + 4 * i));
        wr16(d, cd::kWords88 + 8 * s + 2 * i, rd16(b, 0x88 + 2 * i));
    }
    wr32(d, cd::kLong38 + 4 * s, rd32(b, 0x38));
    d[cd::kByte2E + s] = b[0x2E];
    d[cd::kBit2 + s] = (b[1] >> 2) & 1;
    wr32(d, cd::kReserved + 8 * s, rd32(b, 0x3C));
    wr32(d, cd::kReserved + 8 * s + 4, rd32(b, 0x40));
    d[cd::kByte86 + s] = b[0x86];
    wr16(d, cd::kWord62 + 2 * s, rd16(b, 0x62));
    wr16(d, cd::kWord60 + 2 * s, rd16(b, 0x60));
    d[cd::kBit4 + s] = (b[1] >> 4) & 1;
    // The two halves of one byte are stored apart and also leave as two separate bytes in
    // packInitialSettings.
    d[cd::kNibbleLo + s] = b[0x87] & 15;
    d[cd::kNibbleHi + s] = b[0x87] >> 4;
    d[cd::kByte92 + s] = b[0x92];
    d[cd::kByte2F + s] = b[0x2F];
}

// ---- Construction ----

cQelDataCenter::cQelDataCenter(u8* centerData, u8* common, u8* blocks, u8* words)
    : mpCenterData(centerData), mpCommon(common), mpBlocks(blocks), mpWords(words) {
    // The station objects keep these pointers, so the memory behind them must outlive this object.
    for (u32 s = 0; s < kStations; ++s) mpStation[s] = new cQelDataSatellite(word(s), block(s), mpCenterData);
    freeTraces();
}

// Works on zeroed center data and a zeroed common block of its own and makes no station objects.
// The zeros matter because the counters are read before they are first written.
cQelDataCenter::cQelDataCenter()
    : mpCenterData(new u8[kCenterDataSize]()), mpCommon(new u8[kCommonBlockSize]()), mOwnsBlocks(true) {
    freeTraces();
}

cQelDataCenter::~cQelDataCenter() {
    for (cQelDataSatellite* s : mpStation) delete s;
    if (!mOwnsBlocks) return;
    delete[] mpCenterData;
    delete[] mpCommon;
}

// A key of -1 marks a free half: traceStart looks for a free mKeyA, and traceEnd for a trace with
// mKeyA taken and mKeyB free.
void cQelDataCenter::freeTraces() {
    for (Trace& t : mTrace) t = Trace{0.0f, -1, 0, 0.0f, -1, 0, 0};
}

// ---- Commands ----

u16 cQelDataCenter::getFlags() const { return rd16(mpCommon, com::kFlags); }

void cQelDataCenter::setFlag(u32 mask, bool on) {
    const u32 f = getFlags();
    wr16(mpCommon, com::kFlags, on ? (f | mask) : (f & ~mask));
}

// Bytes 2 to 7 of the common block hold one command for each station.
void cQelDataCenter::setCommandAll(u8 code) { std::memset(mpCommon + 2, code, kStations); }

// Checks what the center itself last commanded, not what the stations answered; isStationState
// reads the answers.
bool cQelDataCenter::allCommands(u8 code) const {
    for (u32 s = 0; s < kStations; ++s)
        if (mpCommon[2 + s] != code) return false;
    return true;
}

// Two entries share a byte, so 0xFF writes 15, the empty mark, into both.
void cQelDataCenter::clearHistory() { std::memset(mpCommon + com::kEntryList, 0xFF, kHistoryEntries / 2); }

void cQelDataCenter::resetCommands() {
    setCommandAll(0x02);
    clearHistory();
}

// Even entries sit in the low half of a byte and odd ones in the high half: 0x53 holds 3 as entry
// 0 and 5 as entry 1. An index past the list reads as empty.
u8 cQelDataCenter::getHistory(u32 i) const {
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
    // Bit 3 decides which one of bits 13 and 14 is raised; the other is lowered, so the two are
    // never left on together.
    const bool three = (getFlags() & (1u << 3)) != 0;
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
    // Bits 0 and 1 form a phase from 0 to 3. It becomes 1 here, 2 through stepCommonPhase and 3
    // through finishCommonPhase.
    wr16(mpCommon, com::kFlags, (getFlags() & ~3u) | 1u);
    for (u32 i = 0; i < kHistoryEntries; ++i) {
        if (getHistory(i) != 15) continue;
        // The number of the next free entry, counted from one: with four entries filled it is 5. A
        // full history leaves the old number.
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
        // The other half of the byte has to survive. Writing 5 as entry 3 into 0xF2 gives 0x52,
        // and the count becomes 4.
        byte = (i & 1) ? static_cast<u8>((byte & 0x0F) | v << 4) : static_cast<u8>((byte & 0xF0) | v);
        mpCommon[com::kEntryCount] = static_cast<u8>(i + 1);
        return;
    }
    // Full: the count stays within the list.
    mpCommon[com::kEntryCount] = kHistoryEntries;
}

// A value of 15 or more adds no entry, yet the command still goes out and the phase is cleared.
void cQelDataCenter::appendHistoryAndSet0C(u8 v) {
    appendHistory(v);
    setCommandAll(0x0C);
    // The 3 is a mask for bits 0 and 1, which puts the phase back to 0.
    setFlag(3, false);
}

void cQelDataCenter::appendHistoryAndSet42(u8 v) {
    appendHistory(v);
    setCommandAll(0x42);
}

// The gate for the start methods. The commands must still be 0x01, as startGame leaves them; once
// a start has replaced them, a second one gets 0 and changes nothing until the next startGame. The
// callers take 0 as a refusal, so a code of 0 cannot be used.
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
    wr16(mpCommon, com::kFlags, (getFlags() & ~(3u | 8u | 16u)) | 4u);
}

void cQelDataCenter::startEmergency() {
    if (!setAllIfReady(0x05)) return;
    // addWordByte4 only adds to this byte, so it has to begin at zero for the new game.
    for (u32 s = 0; s < kStations; ++s) word(s)[word::kEmergency] = 0;
    // Besides the phase and bits 3 and 4 this drops 0x6000, bits 13 and 14, which setCommandAll16
    // may have raised in an earlier game.
    wr16(mpCommon, com::kFlags, (getFlags() & ~(3u | 8u | 16u | 0x6000u)) | 4u);
    mpCommon[37] = 0;
    mpCommon[38] = 0;
}

void cQelDataCenter::startLuckyChallenge(u32 kind) {
    if (!setAllIfReady(0x06)) return;
    // The kind takes bits 11 and 12 and is cut to two bits: 2 becomes 0x1000, and 5 counts as 1,
    // 0x0800. The phase bits are left as they are.
    wr16(mpCommon, com::kFlags, (getFlags() & ~0x1800u) | (kind & 3u) << 11);
}

void cQelDataCenter::clearPremiumWords() {
    for (u32 s = 0; s < kStations; ++s) {
        u8* w = word(s);
        w[word::kPremiumA] = 0;
        w[word::kPremiumB] = 0;
        // Bits 0 and 1 are the two signals that stepHandshake raises and lowers.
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
    // The handshake states return to Idle together with the signal bits cleared above. A state
    // left at WaitAnswered would wait for a reply to a signal that is no longer up.
    for (u32 s = 0; s < kStations; ++s) {
        mStationMark[s] = 0;
        mHandshakeState[s] = Handshake::Idle;
    }
    mpCommon[37] = 0;
    mpCommon[38] = 0;
}

// Opens a round: it records who takes part and sets the commands to 0x01, which lets one of the
// start methods through. Stations 0, 2 and 5 give the bits 0x25; a null array gives none. The
// commands go to the six stations whether present or not.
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
    // Types above 3 record no traces; traceStart and traceEnd then return at once.
    mTraceOn = type <= 3 ? 1 : 0;
    mpCommon[33] = static_cast<u8>(mpCommon[33] + 1);
}

void cQelDataCenter::startGameAll(u8 type) {
    const bool all[6] = {true, true, true, true, true, true};
    startGame(type, all);
}

// Only phase 1 moves on to 2; a call in phase 0, 2 or 3 ends in 0. Calling it twice in a row
// therefore loses the phase.
void cQelDataCenter::stepCommonPhase() {
    const u32 f = getFlags();
    wr16(mpCommon, com::kFlags, (f & ~3u) | ((f & 3u) == 1 ? 2u : 0u));
}

void cQelDataCenter::finishCommonPhase() {
    const u32 f = getFlags();
    // Phase 3 is reached from 2 alone, so a call before stepCommonPhase has no effect.
    if ((f & 3u) == 2) wr16(mpCommon, com::kFlags, (f & ~3u) | 3u);
}

// ---- Answers ----

bool cQelDataCenter::isStationState(u32 s, u8 code) const {
    return s < kStations && mpBlocks && block(s)[blk::kPhase] == code;
}

bool cQelDataCenter::testBlockFlags(u32 s, u16 mask) const {
    return s < kStations && mpBlocks && (rd16(block(s), blk::kLinkFlags) & mask) != 0;
}

// A station number out of range, or no blocks at all, counts as busy, so callers that need an idle
// station hold back. Otherwise bit 0 must be set and bits 1, 2, 3, 5, 6 and 9 clear for it to be
// free.
bool cQelDataCenter::isStationBusy(u32 s) const {
    if (s >= kStations || !mpBlocks) return true;
    const u16 f = rd16(block(s), blk::kLinkFlags);
    return (f & 1u) == 0 || (f & 0x26Eu) != 0;
}

bool cQelDataCenter::hasReservedEntry(u32 s) const {
    if (s >= kStations || !mpBlocks || isStationBusy(s)) return false;
    // The low 20 bits are the amount and the next four the kind, with 15 for none. 0x00301F40 is
    // kind 3 with an amount of 8000; a kind with an amount of 0 does not count as an entry.
    const u32 e = rd32(block(s), blk::kRights);
    return ((e >> 20) & 15) != 15 && (e & 0xFFFFF) != 0;
}

u32 cQelDataCenter::getReservedAmount(u32 s) const {
    return isPresent(s) && hasReservedEntry(s) ? rd32(block(s), blk::kRights) & 0xFFFFF : 0;
}

s32 cQelDataCenter::getReservedKind(u32 s) const {
    return isPresent(s) && hasReservedEntry(s) ? static_cast<s32>(rd32(block(s), blk::kRights) >> 20 & 15) : -1;
}

// Moves a station's handshake by at most one state a call. The center mirrors the station's bit 0
// up and down, waits for mHandshakePending to be cleared, raises bit 1 and lowers it when the
// station raises its own bit 1. It returns to Idle only after that bit has dropped, so one long
// signal is not taken twice.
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
            // Nothing in this method clears the pending mark; the handshake rests here until
            // whoever takes the signal does so.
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
            if (!(b & 2)) mHandshakeState[s] = Handshake::Idle;
            break;
    }
}

void cQelDataCenter::onStationBlock(u32 s) {
    if (s < kStations && mpStation[s]) mpStation[s]->onStationBlock();
}

void cQelDataCenter::takeCounterBase(u32 s, const u8* block) {
    if (s < kStations && mpStation[s]) mpStation[s]->takeBase(block);
}

// The shift is a bit position, not an index: with 0x0A35, a shift of 4 reads 3.
u32 cQelDataCenter::getCount(u32 shift) const { return static_cast<u32>(rd16(mpCommon, com::kCounts)) >> shift & 15u; }

// ---- Center data ----

bool cQelDataCenter::getBlockFlag1b2(u32 s) const {
    const u8* b = blockOf(s);
    return b && !isStationBusy(s) && (b[blk::kFlags] & 4u) != 0;
}

// Unlike getBlockFlag1b2, this also reports the bit of a busy station.
bool cQelDataCenter::getBlockFlag1b3(u32 s) const {
    const u8* b = blockOf(s);
    return b && (b[blk::kFlags] & 8u) != 0;
}

u8 cQelDataCenter::getBlockByte3(u32 s) const {
    const u8* b = blockOf(s);
    return b ? b[3] : 0;
}

u16 cQelDataCenter::getBlockShort0A(u32 s) const {
    const u8* b = blockOf(s);
    return b ? rd16(b, 0x0A) : 0;
}

u32 cQelDataCenter::getBlockLong44(u32 s) const {
    const u8* b = blockOf(s);
    return b ? rd32(b, 0x44) : 0;
}

u16 cQelDataCenter::getBlockShort48(u32 s, u32 i) const {
    const u8* b = blockOf(s);
    return b && i < 12 ? rd16(b, 0x48 + 2 * i) : 0;
}

u16 cQelDataCenter::getBlockShort60(u32 s) const {
    const u8* b = blockOf(s);
    return b ? rd16(b, 0x60) : 0;
}

u8 cQelDataCenter::getBlockByte92(u32 s) const {
    const u8* b = blockOf(s);
    return b ? b[0x92] : 0;
}

bool cQelDataCenter::hasBlockByte86(u32 s) const {
    const u8* b = blockOf(s);
    return b && b[0x86] > 0 && !isStationBusy(s);
}

bool cQelDataCenter::hasBlockCount88(u32 s, u32 i) const {
    const u8* b = blockOf(s);
    return b && i < 4 && isPresent(s) && rd16(b, 0x88 + 2 * i) > 0;
}

bool cQelDataCenter::hasAnyBlockCount88(u32 s) const {
    for (u32 i = 0; i < 4; ++i)
        if (hasBlockCount88(s, i)) return true;
    return false;
}

// The block needs no null check of its own, because a count can only be found in a block that is
// there.
u16 cQelDataCenter::getBlockShort90(u32 s) const { return hasAnyBlockCount88(s) ? rd16(blockOf(s), 0x90) : 0; }

// ---- Station words ----

void cQelDataCenter::addWordByte2(u32 s, u8 n) {
    if (u8* w = wordOf(s)) w[word::kPremiumA] = static_cast<u8>(w[word::kPremiumA] + n);
}

void cQelDataCenter::incWordByte3(u32 s) {
    if (u8* w = wordOf(s)) w[word::kPremiumB] = static_cast<u8>(w[word::kPremiumB] + 1);
}

void cQelDataCenter::addWordByte4(u32 s, u8 n) {
    if (u8* w = wordOf(s)) w[word::kEmergency] = static_cast<u8>(w[word::kEmergency] + n);
}

u8 cQelDataCenter::getWordByte4(u32 s) const {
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
    // Only the four bits at the shift change. A value above 15 loses its upper bits: 17 is stored
    // as 1.
    wr16(mpCommon, com::kCounts, static_cast<u16>((c & ~(15u << shift)) | (v & 15u) << shift));
}

// ---- Center data ----

u32 cQelDataCenter::getPendingKind() const { return rd32(mpCenterData, cd::kPendingKind); }

u32 cQelDataCenter::getPrevPocketValue(u32 i) const {
    return i < kPockets ? rd32(mpCenterData, cd::kPrevPockets + 4 * i) : 0;
}

void cQelDataCenter::setPrevPocketValue(u32 i, u32 v) {
    if (i < kPockets) wr32(mpCenterData, cd::kPrevPockets + 4 * i, v);
}

void cQelDataCenter::setUnitCountA(u32 i, u32 v) {
    // The A and B counts lie side by side, 12 bytes from one unit to the next: unit 1 has A at
    // 0x2D18 and B at 0x2D1C.
    if (i < 3) wr32(mpCenterData, 0x2D0C + 12 * i, v);
}

void cQelDataCenter::setUnitCountB(u32 i, u32 v) {
    if (i < 3) wr32(mpCenterData, 0x2D10 + 12 * i, v);
}

// A queue of two entries. An entry is taken when one of its six flags is 1, so an event pushed
// with null flags, or with no flag at 1, leaves its place free for the next push. With both
// entries taken, the new event is dropped.
void cQelDataCenter::pushPendingEvent(u32 kind, const u8 flags[6]) {
    for (u32 e = 0; e < 2; ++e) {
        u8* f = mpCenterData + cd::kPending + 6 * e;
        bool used = false;
        for (u32 s = 0; s < kStations; ++s) used = used || f[s] == 1;
        if (used) continue;
        for (u32 s = 0; s < kStations; ++s) f[s] = flags ? flags[s] : 0;
        wr32(mpCenterData, cd::kPendingKind + 4 * e, kind);
        return;
    }
}

bool cQelDataCenter::isPendingEvent() const {
    const u32 kind = rd32(mpCenterData, cd::kPendingKind);
    if (kind != 1 && kind != 2) return false;
    for (u32 s = 0; s < kStations; ++s)
        if (mpCenterData[cd::kPending + s] == 1) return true;
    return false;
}

void cQelDataCenter::popPendingEvent() {
    if (!isPendingEvent()) return;
    // The second entry moves to the front and its place is zeroed; without that the same event
    // would be found again after the next pop.
    std::memcpy(mpCenterData + cd::kPending, mpCenterData + cd::kPending + 6, 6);
    wr32(mpCenterData, cd::kPendingKind, rd32(mpCenterData, cd::kPendingKind + 4));
    std::memset(mpCenterData + cd::kPending + 6, 0, 6);
    wr32(mpCenterData, cd::kPendingKind + 4, 0);
}

u32 cQelDataCenter::getPocketValue(u32 i) const { return i < kPockets ? rd32(mpCenterData, cd::kPockets + 4 * i) : 0; }

void cQelDataCenter::setPocketValue(u32 i, u32 v) {
    if (i < kPockets) wr32(mpCenterData, cd::kPockets + 4 * i, v);
}

// Belongs before the new values are set; afterwards it would store the new ones as the previous.
void cQelDataCenter::savePocketValues() {
    std::memcpy(mpCenterData + cd::kPrevPockets, mpCenterData + cd::kPockets, 4 * kPockets);
}

void cQelDataCenter::countRound(bool hit) {
    wr32(mpCenterData, cd::kPocketInserts, rd32(mpCenterData, cd::kPocketInserts) + 1);
    if (hit) wr32(mpCenterData, cd::kPocketWins, rd32(mpCenterData, cd::kPocketWins) + 1);
}

void cQelDataCenter::countBallRound(u32 b, bool hit) {
    // Another ball count would land in the neighbouring counts.
    if (b < 3 || b > 20) return;
    wr32(mpCenterData, cd::kAllGames + 4 * b, rd32(mpCenterData, cd::kAllGames + 4 * b) + 1);
    // The day's count is a byte in day row 0, which newDay moves down a row and clears; the total
    // above runs on.
    if (hit) ++mpCenterData[cd::kTodayGames + b];
}

void cQelDataCenter::addResult(bool win, u32 amount) {
    // A try counts whether it was won or not; the number won and the amount follow only for a win.
    wr32(mpCenterData, cd::kJackpotTries, rd32(mpCenterData, cd::kJackpotTries) + 1);
    if (!win) return;
    wr16(mpCenterData, cd::kJackpotsWon, rd16(mpCenterData, cd::kJackpotsWon) + 1u);
    wr32(mpCenterData, cd::kJackpotWin, rd32(mpCenterData, cd::kJackpotWin) + amount);
}

// Puts a newly written rate into force. A station with mStationMark set is skipped and keeps its
// kRateWritten mark, so a later call picks it up. The period sums restart at zero with a new date,
// which keeps them to one rate, while the income and day tables run on.
void cQelDataCenter::applyPayoutRates() {
    u8* d = mpCenterData;
    for (u32 s = 0; s < kStations; ++s) {
        if (!d[cd::kRateWritten + s] || mStationMark[s]) continue;
        d[cd::kActiveRate + s] = d[cd::kRateSetting + s];
        d[cd::kRateWritten + s] = 0;
        wr64(d, cd::kPeriodDate + 8 * s, nowSeconds());
        for (u32 k = 0; k < 4; ++k) wr32(d, cd::kPeriod32 + 0x18 * k + 4 * s, 0);
        for (u32 k = 0; k < 3; ++k) wr16(d, cd::kPeriod16 + 12 * k + 2 * s, 0);
        wr32(d, cd::kPeriodGames + 4 * s, 0);
        wr32(d, cd::kPeriodSigned + 4 * s, 0);
        wr16(d, cd::kPeriod24 + 2 * s, 0);
        wr16(d, cd::kPeriod26 + 2 * s, 0);
        std::memset(d + cd::kControl + 8 * s, 0, 8);
        std::memset(d + cd::kMinigameControl + 48 * s, 0, 48);
        if (d[cd::kFreshStart])
            for (u32 m = 0; m < 6; ++m) wr32(d, cd::kMinigameControl + 48 * s + 8 * m, 200);
        if (mpWords) word(s)[word::kMinigamePayout] = d[cd::kActiveRate + s];
    }
}

// Finds the slot with the highest sequence number, or -1 when no slot has a time above zero. The
// numbers are bytes and wrap, so while 255 is among them the small ones count as later.
s32 cQelDataCenter::newestEvent() const {
    const u8* d = mpCenterData;
    bool wraps = false;
    for (u32 j = 0; j < kEvents; ++j)
        if (static_cast<s64>(rd64(d, cd::kEventTimes + 8 * j)) > 0 && d[cd::kEventSeq + j] == 255) wraps = true;
    s32 newest = -1;
    u32 best = 0;
    for (u32 j = 0; j < kEvents; ++j) {
        if (static_cast<s64>(rd64(d, cd::kEventTimes + 8 * j)) <= 0) continue;
        u32 seq = d[cd::kEventSeq + j];
        // Ten slots hold ten numbers in a row, so beside 255 the older ones reach down to 246 and
        // anything lower has wrapped. With 250 to 255 and 0 to 3, the 3 becomes 259 and is the
        // newest.
        if (wraps && seq < 246) seq += 256;
        if (newest < 0 || seq > best) {
            newest = static_cast<s32>(j);
            best = seq;
        }
    }
    return newest;
}

void cQelDataCenter::logEvent(u32 kind) {
    u8* d = mpCenterData;
    const u64 now = nowSeconds();
    const s32 newest = newestEvent();
    if (newest < 0) {
        wr64(d, cd::kEventTimes, now);
        wr32(d, cd::kEventKinds, kind);
        d[cd::kEventSeq] = 0;
        return;
    }
    const u32 n = static_cast<u32>(newest);
    // A newest event of kind 5 is overwritten in its slot and keeps its sequence number, unless
    // the new kind is 1, which gets a slot of its own.
    if (rd32(d, cd::kEventKinds + 4 * n) == 5 && kind != 1) {
        wr64(d, cd::kEventTimes + 8 * n, now);
        wr32(d, cd::kEventKinds + 4 * n, kind);
        return;
    }
    // The ten slots form a ring, so the oldest is overwritten: after slot 9 with number 255 comes
    // slot 0 with number 0.
    const u32 next = (n + 1) % kEvents;
    wr64(d, cd::kEventTimes + 8 * next, now);
    wr32(d, cd::kEventKinds + 4 * next, kind);
    d[cd::kEventSeq + next] = static_cast<u8>(d[cd::kEventSeq + n] + 1);
}

u8 cQelDataCenter::getRightHolderByte() const {
    const s32 s = static_cast<s32>(rd32(mpCenterData, cd::kRightHolder));
    // A holder number outside 0 to 5, negative ones included, gives 0. The byte is the copy that
    // onStationBlock last stored.
    return s >= 0 && s < static_cast<s32>(kStations) ? mpCenterData[cd::kByte2F + static_cast<u32>(s)] : 0;
}

// Takes the first free trace; when none is free, the start is dropped.
void cQelDataCenter::traceStart(s32 key, f32 value) {
    if (!mTraceOn) return;
    for (Trace& t : mTrace) {
        if (t.mKeyA != -1) continue;
        t.mKeyA = key;
        t.mValueA = value;
        t.mTimeA = nowSeconds();
        // One start frame serves the whole list, so starts and ends have to alternate for mFrames
        // to be the length of its own trace.
        mTraceFrame = frameNow();
        return;
    }
}

void cQelDataCenter::traceEnd(s32 key, f32 value) {
    if (!mTraceOn) return;
    for (Trace& t : mTrace) {
        // The first trace still open gets the end, so ends are matched to starts in their order
        // and not by key.
        if (t.mKeyA == -1 || t.mKeyB != -1) continue;
        t.mKeyB = key;
        t.mValueB = value;
        t.mTimeB = nowSeconds();
        t.mFrames = frameNow() - mTraceFrame;
        // Only the pockets' counts: another key would count past them.
        if (key >= 0 && key < static_cast<s32>(kTraceKeys)) {
            const u32 at = cd::kTraceCounts + 4 * static_cast<u32>(key);
            wr32(mpCenterData, at, rd32(mpCenterData, at) + 1);
        }
        return;
    }
}

// Builds the settings for a pair of stations. The first part is the same for either of them, and
// the seat record is chosen by the lowest bit of s, so calls for 2 and 3 on one buffer fill both
// records. Bytes not written here keep their contents, so the caller has to prepare the buffer.
void cQelDataCenter::packInitialSettings(u32 s, u8* out) {
    if (s >= kStations || !out) return;
    const u8* d = mpCenterData;
    // The position in the list is the bit number: 0x293E is bit 0 and 0x2951, out of address
    // order, is bit 7. Sorting the list would change the meaning of the byte.
    static const u32 kFlagBytes[8] = {0x293E, 0x2944, 0x294C, 0x2950, 0x2954, 0x2960, 0x2961, 0x2951};
    u8 flags = 0;
    for (u32 i = 0; i < 8; ++i)
        if (d[kFlagBytes[i]]) flags = static_cast<u8>(flags | 1u << i);
    out[0] = flags;
    for (u32 i = 0; i < 3; ++i) out[1 + i] = d[0x2962 + i];
    wr16(out, 4, rd16(d, 0x294E));
    wr16(out, 6, rd16(d, 0x2948));
    wr32(out, 8, rd32(d, 0x2940));
    out[12] = d[0x2953];
    for (u32 i = 0; i < 7; ++i) out[13 + i] = d[0x2955 + i];
    out[20] = d[0x295C];
    out[21] = d[0x295D];
    wr16(out, 22, rd16(d, 0x295E));
    out[24] = d[0x2952];
    u8 games = 0;
    for (u32 i = 0; i < 3; ++i)
        if (d[0x28F9 + i]) games = static_cast<u8>(games | 1u << i);
    out[25] = games;
    for (u32 m = 0; m < kStations; ++m) {
        // The codes share one word, so the stake code must fit two bits, the cap code four and the
        // time code two. With the three flags set and codes 2, 5 and 1 the word is 0x55D.
        const u32 w = (d[0x2968 + m] ? 1u : 0u) | encodeStakeCode(rd16(d, 0x296E + 2 * m)) << 1 |
            (d[0x297A + m] ? 1u : 0u) << 3 | encodeCapCode(rd32(d, 0x2980 + 4 * m)) << 4 |
            encodeTimeCode(rd16(d, 0x2998 + 2 * m)) << 8 | (d[0x29A4 + m] ? 1u : 0u) << 10;
        wr16(out, 26 + 2 * m, w);
    }
    u8* h = out + kSeatRecordOffset + kSeatRecordSize * (s & 1);
    // Medals still waiting are handed back as credit: 80 credit and 20 waiting arrive as 100.
    wr32(h, 0, rd32(d, cd::kCredit + 4 * s) + rd32(d, cd::kCredit2 + 4 * s));
    // The medal batch the credit includes, as its code.
    out[kSeatBatchOffset + (s & 1)] = static_cast<u8>(encodeBatchCode(rd32(d, cd::kMedalBatch + 4 * s)));
    // Only bits 0 and 1 are replaced; the other six stay as the buffer had them.
    h[4] = static_cast<u8>((h[4] & ~3u) | (d[cd::kBit2 + s] & 1u) | (d[cd::kBit4 + s] & 1u) << 1);
    h[5] = d[cd::kByte2E + s];
    h[6] = d[cd::kNibbleLo + s];
    h[7] = d[cd::kNibbleHi + s];
    h[8] = d[cd::kByte84 + s];
    h[9] = d[cd::kByte85 + s];
    h[10] = d[cd::kByte86 + s];
    wr16(h, 12, rd16(d, cd::kWord60 + 2 * s));
    h[14] = d[cd::kByte92 + s];
    wr16(h, 16, rd16(d, cd::kWord62 + 2 * s));
    for (u32 i = 0; i < 4; ++i) {
        wr32(h, 20 + 4 * i, rd32(d, cd::kLongs64 + 16 * s + 4 * i));
        wr32(h, 36 + 4 * i, rd32(d, cd::kLongs74 + 16 * s + 4 * i));
        // These four words end the seat record, which therefore needs at least 96 bytes.
        wr16(h, 88 + 2 * i, rd16(d, cd::kWords88 + 8 * s + 2 * i));
    }
    wr32(h, 52, rd32(d, cd::kLong38 + 4 * s));
    for (u32 i = 0; i < 12; ++i) wr16(h, 56 + 2 * i, rd16(d, cd::kWords48 + 0x24 * (i / 3) + 6 * s + 2 * (i % 3)));
    wr32(h, 80, rd32(d, cd::kReserved + 8 * s));
    wr32(h, 84, rd32(d, cd::kReserved + 8 * s + 4));
    wr32(out, 232, rd32(d, cd::kOverrun));
    if (mpStation[s]) mpStation[s]->refreshWordByte5();
}

void cQelDataCenter::newDay(s64 now) {
    u8* d = mpCenterData;
    wr64(d, cd::kDayStamp, static_cast<u64>(now));
    if (d[cd::kFreshStart]) {
        const s64 start = static_cast<s64>(rd64(d, cd::kIncomeDate));
        // With a start on day 100 the mark survives days 100 and 101 and goes on day 102. A clock
        // set back before the start day also ends it.
        if (dayOf(now) < dayOf(start) || dayOf(now) >= dayOf(start) + 2) d[cd::kFreshStart] = 0;
    }
    // Runs from the oldest day down, so each column is copied before it is overwritten; the other
    // way round, today's values would spread over all ten days. The values of day 9 drop out.
    for (u32 day = kDays - 1; day > 0; --day) {
        for (u32 s = 0; s < kStations; ++s) {
            for (u32 k = 0; k < 4; ++k) {
                const u32 row = cd::kDays32 + 0xF0 * k + 40 * s;
                wr32(d, row + 4 * day, rd32(d, row + 4 * (day - 1)));
                // There are three u16 counters, but k = 3 is meant to be reached: 0x674 + 3 * 0x78
                // is 0x7DC, the day table of the games, which moves along with them.
                const u32 row16 = cd::kDays16 + 0x78 * k + 20 * s;
                wr16(d, row16 + 2 * day, rd16(d, row16 + 2 * (day - 1)));
            }
        }
        wr64(d, cd::kDayDate + 8 * day, rd64(d, cd::kDayDate + 8 * (day - 1)));
        std::memcpy(d + cd::kDayRows + 18 * day, d + cd::kDayRows + 18 * (day - 1), 18);
    }
    wr64(d, cd::kDayDate, static_cast<u64>(now));
    // The sums of the new day start from zero here, since onStationBlock only ever adds to column
    // 0.
    for (u32 s = 0; s < kStations; ++s) {
        for (u32 k = 0; k < 4; ++k) {
            wr32(d, cd::kDays32 + 0xF0 * k + 40 * s, 0);
            wr16(d, cd::kDays16 + 0x78 * k + 20 * s, 0);
        }
    }
    std::memset(d + cd::kDayRows, 0, 18);
    for (u32 at : {0x2DCu, 0x50Cu, 0x534u, 0x55Cu, 0x5ACu, 0x5D4u, 0x5FCu}) wr32(d, at, 0);
}
