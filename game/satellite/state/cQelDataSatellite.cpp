// The seat data, in sections:
//
//   Credit, payout and coins
//   Bets
//   Settlement
//   Gauge and rights
//   Dice
//   Phases, flags, entry
//   Board, units, center values
//   Restore
//   Last-game message
//   Payout-rate totals

#include "game/satellite/state/cQelDataSatellite.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/VxAssert.h"
#include "engine/core/VxErrorHandler.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelSeatServices.h"
#include "game/common/cQelSharedMemoryPayoutControl.h"

VX_DTI_DEFINE(cQelDataSatellite, VxObject, 2);

using namespace qelLink;

namespace {
using Lock = std::lock_guard<platform::RecursiveMutex>;
// The gauge value at which each next rank begins. Values below 1000 are rank 0, 2500 is rank 2 and
// 4000 or more is rank 4.
constexpr u32 kRankThreshold[4] = {1000, 2000, 3000, 4000};
constexpr u32 kU8Max = 0xFF;
constexpr u32 kU16Max = 0xFFFF;

u8 lo8(u32 v) { return static_cast<u8>(v); }
u16 lo16(u32 v) { return static_cast<u16>(v); }
}  // namespace

// The blocks belong to the caller and must outlive this object, which reads and writes through the
// pointers all its life. Their content is left as found, but the settings block must already be
// filled in, because init takes the default bet step from it.
cQelDataSatellite::cQelDataSatellite(u32 station, u8* settings, u8* common, u8* word, u8* block)
    : mpSettings(settings), mpCommon(common), mpWord(word), mpBlock(block), mStation(station) {
    // Stations come from the PC number (1-3), two a PC.
    VX_ASSERT(station < qelLink::kStationCount);
    VX_ASSERT(settings && common && word && block);
    init();
}

cQelDataSatellite::cQelDataSatellite() : mOwnsBlocks(true) {
    mpSettings = new u8[kSettingsBlockSize];
    mpCommon = new u8[kCommonBlockSize];
    mpWord = new u8[kStationWordSize];
    mpBlock = new u8[kStationBlockSize];
    // The settings come before init, which reads the station's bet step from them. The other three
    // blocks are zeroed before their own reset, so bytes that the reset does not write still have
    // a known value.
    initSettingsBlock(mpSettings);
    std::memset(mpCommon, 0, kCommonBlockSize);
    resetCommonBlock(mpCommon);
    std::memset(mpWord, 0, kStationWordSize);
    initStationWord(mpWord);
    std::memset(mpBlock, 0, kStationBlockSize);
    resetStationBlock(mpBlock);
    init();
}

cQelDataSatellite::~cQelDataSatellite() {
    if (mOwnsBlocks) {
        delete[] mpSettings;
        delete[] mpCommon;
        delete[] mpWord;
        delete[] mpBlock;
    }
}

void cQelDataSatellite::init() {
    mBetStep = defaultBetStep();
    clearLastGame();
}

void cQelDataSatellite::clearLastGame() {
    mLast = LastGame{};
    // Rank 0 is a real rank, so "no jackpot" needs a value of its own. packMessage sends the low
    // three bits of it, which makes -1 a 7 in the message.
    mLast.jpRank = -1;
}

u16 cQelDataSatellite::b16(u32 off) const { return rd16(mpBlock, off); }
u32 cQelDataSatellite::b32(u32 off) const { return rd32(mpBlock, off); }
void cQelDataSatellite::setB16(u32 off, u32 v) { wr16(mpBlock, off, v); }
void cQelDataSatellite::setB32(u32 off, u32 v) { wr32(mpBlock, off, v); }
// Takes a bit number, while setLinkFlag and testLinkFlag take a mask. The byte is read, changed
// and written back, so the other flags keep their state.
void cQelDataSatellite::setBlockFlag(u32 bit, bool on) {
    const u32 f = b8(blk::kFlags);
    setB8(blk::kFlags, on ? (f | 1u << bit) : (f & ~(1u << bit)));
}

u32 cQelDataSatellite::gaugeLimit() const { return rd32(mpSettings, set::kGaugeLimit + 4 * (mStation % 6)); }
u16 cQelDataSatellite::maxBet() const { return rd16(mpSettings, set::kMaxBet); }
u16 cQelDataSatellite::defaultBetStep() const { return rd16(mpSettings, set::kBetStep + 2 * (mStation % 6)); }

// ---- Credit, payout and coins ----

u32 cQelDataSatellite::getCredit() const { return b32(blk::kCredit); }
u32 cQelDataSatellite::getPayoutPending() const { return b32(blk::kPayoutPending); }
u32 cQelDataSatellite::getTotalWin() const { return b32(blk::kTotalWin); }

u32 cQelDataSatellite::getRevealTotal() const {
    // Summed in 64 bits and held at the 32-bit maximum. A wrapped sum would look small and make
    // getCreditRoom offer medals whose win is still being shown.
    u64 sum = 0;
    for (u32 v : mReveal) sum += v;
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(sum);
}

// The room never passes the credit: a stake taken within it leaves the
// credit at 0 or above, never wrapped (the stakes below assert it).
u32 cQelDataSatellite::getCreditRoom() const {
    // Wins enter the credit at once but are held back until they have been shown. With a credit of
    // 500 and 120 still to reveal, 380 can be staked. The early return keeps the unsigned
    // subtraction from wrapping.
    const u32 credit = getCredit();
    const u32 held = getRevealTotal();
    if (credit <= held) return 0;
    return std::min(credit - held, kMaxDisplay);
}

// Changes the credit and no total. It serves returned stakes as well as wins, so a caller that
// pays a win must raise the total win itself.
void cQelDataSatellite::addCredit(u32 amount) {
    Lock l(mLock);
    setB32(blk::kCredit, getCredit() + amount);
}

void cQelDataSatellite::addMedals(u32 amount) {
    Lock l(mLock);
    // Medals inserted while the seat's test mode runs are no credit.
    if (testLinkFlag(4)) return;
    addMedalsOfPlay(amount);
}

void cQelDataSatellite::addMedalsOfPlay(u32 amount) {
    // The mutex is recursive, so addMedals can hold it while it calls this. Medals inserted and
    // credit are raised under one lock, so another holder of the lock cannot see one without the
    // other.
    Lock l(mLock);
    setB32(blk::kMedalsIn, b32(blk::kMedalsIn) + amount);
    setB32(blk::kCredit, getCredit() + amount);
}

void cQelDataSatellite::addServiceCredit(u32 amount) {
    Lock l(mLock);
    if (!testLinkFlag(4)) return;
    const u32 credit = getCredit();
    // Service credit fills up to half the credit limit. With a limit of 2000, a credit of 900 plus
    // 200 stops at 1000. A credit that is already above the half is left as it is by the max
    // below, not cut down to it.
    const u32 limit = rd32(mpSettings, set::kCreditLimit) / 2;
    // The sum is 64 bits wide, so a large amount is capped instead of wrapping to a small credit.
    const u64 sum = static_cast<u64>(credit) + amount;
    const u32 capped = sum > limit ? limit : static_cast<u32>(sum);
    setB32(blk::kCredit, std::max(credit, capped));
}

void cQelDataSatellite::startCountUp(u32 amount) {
    // The pause of 20 ticks applies when the counter starts from zero. An amount added while it is
    // running joins it without a new pause.
    if (mReveal[REVEAL_COUNTUP] == 0) mCountUpDelay = 20;
    mReveal[REVEAL_COUNTUP] += amount;
    // Spreads the count over about 60 ticks and is at least 1. A total of 120 gives a step of 3
    // and takes 40 ticks. The step is worked out again from what remains whenever an amount is
    // added.
    mCountUpStep = (mReveal[REVEAL_COUNTUP] + 60) / 60;
}

void cQelDataSatellite::reveal(eReveal source) {
    Lock l(mLock);
    VX_ASSERT(source < REVEAL_COUNT);
    // The count-up is the target of the move. Letting it through would take its own amount out and
    // put it back, starting the pause again.
    if (source == REVEAL_COUNTUP) return;
    // Moves the amount from its source to the count-up. The total still to reveal stays the same,
    // so the credit room does not change here; it grows as tickWinCountDown runs the counter down.
    const u32 amount = mReveal[source];
    mReveal[source] = 0;
    startCountUp(amount);
}

void cQelDataSatellite::tickWinCountDown() {
    Lock l(mLock);
    u32& amount = mReveal[REVEAL_COUNTUP];
    if (amount == 0) return;
    if (mCountUpDelay > 0) {
        --mCountUpDelay;
        return;
    }
    // What leaves the counter here becomes free to stake in getCreditRoom. The last step takes
    // whatever is left: 2 with a step of 3 gives 0, where a plain subtraction would wrap.
    amount = amount > mCountUpStep ? amount - mCountUpStep : 0;
}

void cQelDataSatellite::addBoardWin(u32 amount) {
    // A board win skips the stage where it waits for reveal and starts counting at once. It is
    // part of the credit immediately, but is held out of the credit room until it has been
    // counted.
    Lock l(mLock);
    setB32(blk::kTotalWin, b32(blk::kTotalWin) + amount);
    startCountUp(amount);
    setB32(blk::kCredit, getCredit() + amount);
}

bool cQelDataSatellite::addCoins(u32 n) {
    Lock l(mLock);
    // Coins pending is one byte: coins that would pass it are refused whole.
    if (n > kU8Max - b8(blk::kCoinsPending)) return false;
    // The running count of coins in and the coins pending rise together, after the check, so a
    // refused call changes neither. With 250 pending, 5 more are taken and 6 are refused.
    setB16(blk::kCoinsIn, b16(blk::kCoinsIn) + n);
    setB8(blk::kCoinsPending, b8(blk::kCoinsPending) + n);
    return true;
}

u32 cQelDataSatellite::getExchangeValue(u32 n) const {
    const u32 perCoin = mpSettings[set::kMedalsPerCoin];
    const u32 unit = mpSettings[set::kBulkUnit];
    // Full units are paid at the bulk rate and the rest coin by coin. With a unit of 10 for 120
    // medals and 11 medals a coin, 23 coins give 2 * 120 + 3 * 11 = 273. A unit of 0 falls back to
    // the plain rate and avoids the division.
    if (mpSettings[set::kBulkOn] && unit != 0)
        return (n / unit) * rd16(mpSettings, set::kBulkMedals) + (n % unit) * perCoin;
    return n * perCoin;
}

u32 cQelDataSatellite::exchangeCoins(u32 n) {
    Lock l(mLock);
    // Asking for more coins than are pending exchanges those there are, so the subtraction below
    // cannot wrap. The caller learns the medals credited, not the number of coins used.
    n = std::min<u32>(n, b8(blk::kCoinsPending));
    const u32 medals = getExchangeValue(n);
    setB32(blk::kCredit, getCredit() + medals);
    setB16(blk::kCoinsToCredit, b16(blk::kCoinsToCredit) + n);
    setB8(blk::kCoinsPending, b8(blk::kCoinsPending) - n);
    return medals;
}

u32 cQelDataSatellite::exchangeCoinsForPremiere(u32 n) {
    Lock l(mLock);
    n = std::min<u32>(n, b8(blk::kCoinsPending));
    // The medals go into the premiere stake and not through the credit. They are worked out from
    // the clamped number of coins before anything is written, so a refusal leaves coins and stake
    // unchanged.
    const u32 medals = getExchangeValue(n);
    // The premiere stake is 16 bits: an exchange that would pass it is refused.
    if (medals > kU16Max - b16(blk::kPremiereStake)) return 0;
    setB16(blk::kPremiereStake, b16(blk::kPremiereStake) + medals);
    setB16(blk::kCoinsToStake, b16(blk::kCoinsToStake) + n);
    setB8(blk::kCoinsPending, b8(blk::kCoinsPending) - n);
    // Kept for settlePremiere, which counts the play by the number of coins and then sets it back
    // to 0.
    mPremiereCoins = n;
    // One die for each coin, through addDice, so the stock limit of 99 and the block on link flag
    // 4 apply here too.
    for (u32 i = 0; i < n; ++i) addDice();
    ++mDicePremiere;
    mLast.premiereStake = b16(blk::kPremiereStake);
    return medals;
}

u8 cQelDataSatellite::getCoinsPending() const { return b8(blk::kCoinsPending); }

bool cQelDataSatellite::startPayout() {
    Lock l(mLock);
    // The credit already contains wins that are still being shown. Moving it out now would leave
    // held amounts with no credit behind them, so the caller has to try again once the reveal is
    // over.
    if (getRevealTotal() > 0) return false;
    // Adds to what is still pending, so that no medal waiting for the hopper is lost.
    setB32(blk::kPayoutPending, getPayoutPending() + getCredit());
    setB32(blk::kCredit, 0);
    return true;
}

bool cQelDataSatellite::startPayout(u32 most) {
    Lock l(mLock);
    if (getRevealTotal() > 0) return false;
    // Pays out a part: with a credit of 300 and a limit of 200, 200 medals go to pending and 100
    // stay as credit.
    const u32 n = std::min(getCredit(), most);
    setB32(blk::kPayoutPending, getPayoutPending() + n);
    setB32(blk::kCredit, getCredit() - n);
    return true;
}

bool cQelDataSatellite::isPayoutStored() const {
    // Compares the code that the common block carries for this station with the code of the
    // present credit and pending payout. A match means that the center's stored state corresponds
    // to what the seat holds now.
    return getStoredSeatCode(mpCommon, mStation) == encodeStoredSeatCode(getCredit(), getPayoutPending());
}

void cQelDataSatellite::payOut(u32 n) {
    Lock l(mLock);
    const u32 pending = getPayoutPending();
    // Counts as paid no more than was pending: with 30 pending, a report of 50 books 30. The
    // medals-out total therefore rises by exactly what pending loses.
    const u32 paid = std::min(pending, n);
    setB32(blk::kPayoutPending, pending - paid);
    setB32(blk::kMedalsOut, b32(blk::kMedalsOut) + paid);
}

void cQelDataSatellite::returnPending() {
    // The reverse of startPayout. Nothing has left the machine, so the medals-out total is not
    // touched.
    Lock l(mLock);
    setB32(blk::kCredit, getCredit() + getPayoutPending());
    setB32(blk::kPayoutPending, 0);
}

u32 cQelDataSatellite::getPendingPayout() const { return std::min(getPayoutPending(), kMaxDisplay); }

bool cQelDataSatellite::clearCreditToPaid() {
    Lock l(mLock);
    // A win still being shown blocks this for the same reason as a payout, since the held amount
    // must stay covered by the credit.
    if (testLinkFlag(4) || getRevealTotal() > 0) return false;
    // The credit is booked as medals out directly, without passing through pending; a payout that
    // is already pending goes on as before.
    setB32(blk::kMedalsOut, b32(blk::kMedalsOut) + getCredit());
    setB32(blk::kCredit, 0);
    return true;
}

void cQelDataSatellite::testClearCredit() {
    Lock l(mLock);
    if (!testLinkFlag(4)) return;
    // Must come first: it returns the open stakes to the credit, so they are cleared along with
    // it, and it empties the reveal amounts, which is why no check for them is needed here.
    resetGames();
    setB32(blk::kMedalsOut, b32(blk::kMedalsOut) + getCredit());
    setB32(blk::kCredit, 0);
}

u32 cQelDataSatellite::getMinigameReveal() const { return std::min(mReveal[REVEAL_MINIGAME], kMaxDisplay); }

// ---- Bets ----

bool cQelDataSatellite::addUnitBet(u32 unit, u32 amount) {
    Lock l(mLock);
    // An amount beyond the credit room is refused, while an amount beyond the maximum bet is only
    // cut further down. A return of true therefore does not say that the whole amount was staked.
    if (unit >= 3 || amount > getCreditRoom()) return false;
    const u32 off = blk::kUnitBets + 2 * unit;
    const u32 bet = b16(off);
    const u32 cap = maxBet();
    // With a bet of 180 and a maximum of 200, an amount of 50 becomes 20. A bet already at or
    // above the maximum takes 0, and the test before the subtraction keeps it from wrapping.
    amount = bet >= cap ? 0 : std::min(amount, cap - bet);
    setB16(off, bet + amount);
    VX_ASSERT(amount <= getCredit());
    setB32(blk::kCredit, getCredit() - amount);
    // The shown bet joins the normal and the extra bet, so both bet methods and the restore have
    // to refresh it.
    mShownUnitBet[unit] = lo16(bet + amount + b16(blk::kUnitExtraBets + 2 * unit));
    return true;
}

bool cQelDataSatellite::placeUnitExtraBet(u32 unit, u32 amount) {
    Lock l(mLock);
    // Unlike addUnitBet this does not apply the maximum bet; the limits are the credit room and
    // the width of the field.
    if (unit >= 3 || amount > getCreditRoom()) return false;
    const u32 off = blk::kUnitExtraBets + 2 * unit;
    // The field is 16 bits: a bet that would pass it is refused whole.
    if (amount > kU16Max - b16(off)) return false;
    setB16(off, b16(off) + amount);
    VX_ASSERT(amount <= getCredit());
    setB32(blk::kCredit, getCredit() - amount);
    mShownUnitBet[unit] = lo16(b16(blk::kUnitBets + 2 * unit) + b16(off));
    return true;
}

u32 cQelDataSatellite::placeBossBet(u32 amount) {
    Lock l(mLock);
    amount = std::min(amount, getCreditRoom());
    const u32 bet = b16(blk::kBossBet);
    const u32 cap = maxBet();
    // Cut twice, first to the credit room and then to the space below the maximum bet. With a room
    // of 30, a bet of 190 and a maximum of 200, an amount of 50 ends as 10, which is also what the
    // caller gets back.
    amount = bet >= cap ? 0 : std::min(amount, cap - bet);
    setB16(blk::kBossBet, bet + amount);
    VX_ASSERT(amount <= getCredit());
    setB32(blk::kCredit, getCredit() - amount);
    mLast.bossBet = b16(blk::kBossBet);
    return amount;
}

u16 cQelDataSatellite::placeLuckyBet(u32 target, u32 amount) {
    Lock l(mLock);
    if (target >= 4) return 0;
    const u32 off = blk::kLuckyBets + 2 * target;
    amount = std::min(amount, getCreditRoom());
    const u32 bet = b16(off);
    // The limit applies to each target by itself, not to the four together. The amount really
    // taken is returned, and 0 means that nothing was staked.
    amount = bet >= kLuckyBetLimit ? 0 : std::min(amount, kLuckyBetLimit - bet);
    setB16(off, bet + amount);
    VX_ASSERT(amount <= getCredit());
    setB32(blk::kCredit, getCredit() - amount);
    u32 sum = 0;
    // The last-game record has one lucky bet field, so the four targets are added up again after
    // each bet.
    for (u32 i = 0; i < 4; ++i) sum += b16(blk::kLuckyBets + 2 * i);
    mLast.luckyBet = lo16(sum);
    return lo16(amount);
}

bool cQelDataSatellite::placeFinalBet(u32 amount) {
    Lock l(mLock);
    // The final bet is one byte: a bet that would pass it is refused whole,
    // never cut to its low byte and staked as another amount.
    if (amount > getCreditRoom() || amount > kU8Max - b8(blk::kFinalBet)) return false;
    setB8(blk::kFinalBet, b8(blk::kFinalBet) + amount);
    VX_ASSERT(amount <= getCredit());
    setB32(blk::kCredit, getCredit() - amount);
    mLast.finalBet = b8(blk::kFinalBet);
    return true;
}

bool cQelDataSatellite::joinJpWait(u32 amount) {
    Lock l(mLock);
    // Checked against the room like every other stake, and refused whole
    // when the one-byte stake cannot hold it.
    if (amount > getCreditRoom() || amount > kU8Max - b8(blk::kJpWaitStake)) return false;
    setB8(blk::kJpWaitStake, b8(blk::kJpWaitStake) + amount);
    VX_ASSERT(amount <= getCredit());
    setB32(blk::kCredit, getCredit() - amount);
    // Marks the record for packMessage. The stake itself waits in the block until settleJpWait or
    // settlePremium books it.
    mLast.jpWaitJoined = 1;
    return true;
}

u16 cQelDataSatellite::getUnitBet(u32 unit) const { return unit < 3 ? b16(blk::kUnitBets + 2 * unit) : 0; }
u16 cQelDataSatellite::getUnitExtraBet(u32 unit) const { return unit < 3 ? b16(blk::kUnitExtraBets + 2 * unit) : 0; }
u16 cQelDataSatellite::getBossBet() const { return b16(blk::kBossBet); }
u16 cQelDataSatellite::getPremiereStake() const { return b16(blk::kPremiereStake); }
u16 cQelDataSatellite::getLuckyBet(u32 target) const { return target < 4 ? b16(blk::kLuckyBets + 2 * target) : 0; }
u8 cQelDataSatellite::getJpWaitStake() const { return b8(blk::kJpWaitStake); }
u8 cQelDataSatellite::getFinalBet() const { return b8(blk::kFinalBet); }
u16 cQelDataSatellite::getUnitCountC(u32 unit) const { return unit < 3 ? b16(blk::kUnitCountC + 2 * unit) : 0; }
void cQelDataSatellite::setUnitCountC(u32 unit, u16 value) {
    if (unit < 3) setB16(blk::kUnitCountC + 2 * unit, value);
}
u16 cQelDataSatellite::getUnitCountD(u32 unit) const { return unit < 3 ? b16(blk::kUnitCountD + 2 * unit) : 0; }
void cQelDataSatellite::setUnitCountD(u32 unit, u16 value) {
    if (unit < 3) setB16(blk::kUnitCountD + 2 * unit, value);
}

u32 cQelDataSatellite::getTotalStock() const {
    // Adds up the fourteen stake fields of the block. They are 8 or 16 bits wide, so the 32-bit
    // sum cannot overflow; the leading 0u makes the additions unsigned.
    u32 sum = 0u + b16(blk::kBossBet) + b16(blk::kPremiereStake) + b8(blk::kJpWaitStake) + b8(blk::kFinalBet);
    for (u32 i = 0; i < 3; ++i) sum += 0u + b16(blk::kUnitBets + 2 * i) + b16(blk::kUnitExtraBets + 2 * i);
    for (u32 i = 0; i < 4; ++i) sum += b16(blk::kLuckyBets + 2 * i);
    return sum;
}

u32 cQelDataSatellite::returnStockToCredit() {
    Lock l(mLock);
    // Must be read before the fields are cleared. The stakes go back without touching the total
    // bet, because a stake is counted there when its game is settled.
    const u32 stock = getTotalStock();
    setB16(blk::kBossBet, 0);
    setB16(blk::kPremiereStake, 0);
    setB8(blk::kJpWaitStake, 0);
    setB8(blk::kFinalBet, 0);
    for (u32 i = 0; i < 3; ++i) {
        setB16(blk::kUnitBets + 2 * i, 0);
        setB16(blk::kUnitExtraBets + 2 * i, 0);
    }
    for (u32 i = 0; i < 4; ++i) setB16(blk::kLuckyBets + 2 * i, 0);
    setB32(blk::kCredit, getCredit() + stock);
    return stock;
}

void cQelDataSatellite::takeFirstCount() {
    // Freezes the sum of the three unit bets, extra bets left out. With the flag at 0,
    // getFirstCount returns this frozen sum whatever is staked later; after resetFirstCount it
    // follows the live bets again.
    mFirstCountSum = 0;
    for (u32 i = 0; i < 3; ++i) mFirstCountSum += b16(blk::kUnitBets + 2 * i);
    mFirstCountFlag = 0;
}

u32 cQelDataSatellite::getFirstCount() const {
    if (!mFirstCountFlag) return mFirstCountSum;
    u32 sum = 0;
    for (u32 i = 0; i < 3; ++i) sum += b16(blk::kUnitBets + 2 * i);
    return sum;
}

void cQelDataSatellite::resetFirstCount() {
    mFirstCountSum = 0;
    mFirstCountFlag = 1;
}

void cQelDataSatellite::clearUnitLargeWin(u32 unit) {
    if (unit < 3) mUnit[unit].largeWin = 0;
}
void cQelDataSatellite::clearUnitLastBet(u32 unit) {
    if (unit < 3) mUnit[unit].lastBet = 0;
}

u16 cQelDataSatellite::advanceBetStep() {
    // The bet steps climb 5, 10, 20, 50, 100, then to the maximum bet.
    static constexpr u16 kLadder[] = {5, 10, 20, 50, 100};
    const u32 cap = maxBet();
    // Stops one short of the end of the ladder, because what follows 100 depends on the maximum
    // bet and is decided below.
    for (u32 i = 0; i + 1 < sizeof kLadder / sizeof kLadder[0]; ++i)
        if (mBetStep == kLadder[i]) {
            mBetStep = kLadder[i + 1];
            return mBetStep;
        }
    // A step that is not on the ladder, such as the maximum reached last time, returns to the
    // station's default. With a maximum of 300 the steps run 50, 100, 300, default. With a maximum
    // of 250 the step after 100 is the default, as 250 is not among the accepted values.
    if (mBetStep != 100) {
        mBetStep = defaultBetStep();
    } else if (cap == 200 || cap == 300 || cap == 400) {
        mBetStep = lo16(cap);
    } else if (cap >= 500) {
        mBetStep = 500;
    } else {
        mBetStep = defaultBetStep();
    }
    return mBetStep;
}

void cQelDataSatellite::resetBetStep() { mBetStep = defaultBetStep(); }

// ---- Settlement ----

void cQelDataSatellite::win(u32 amount, eReveal source) {
    // Raises the credit and the held amount by the same number, so the credit room stays as it was
    // until the source is revealed. No lock is taken here: the caller holds it.
    setB32(blk::kTotalWin, b32(blk::kTotalWin) + amount);
    setB32(blk::kCredit, getCredit() + amount);
    mReveal[source] += amount;
}

void cQelDataSatellite::releaseSourceRights(u32 source) {
    for (u32 i = 0; i < 2; ++i) {
        const u32 e = b32(blk::kRights + 4 * i);
        // Bits 24 to 27 name the game that still has to finish before the right counts. Clearing
        // them frees the right: 0x022007D0, source 2, rank 2 and value 2000, becomes 0x002007D0.
        // Rights that still carry a source are dropped by resetGames and by a restore.
        if (!isEmptyEntry(e) && ((e >> 24) & 15) == source) setB32(blk::kRights + 4 * i, e & ~0x0F000000u);
    }
    // Runs even when no entry matched. The gauge then starts again from its base, provided it was
    // suppressed.
    clearSuppressedGauge();
}

void cQelDataSatellite::boardStep() {
    releaseSeatFlag();
    // Flag 112 keeps the board for one more round. It is used up here along with flag 101, and the
    // next call wipes the board unless the flag has been set again.
    if (!getDiceFlag(112)) {
        setB8(blk::kBoardPosition, 0);
        for (u32 i = 0; i < 8; ++i) setB32(blk::kBoardBits + 4 * i, 0);
        mMapValue = 0;
        setBlockFlag(4, true);
        const s32 count = cQelSeatServices::get().drawBonusCount(mStation);
        // The counter holds the granted number in its low nibble and the used number in its high
        // nibble. The clamp to 15 keeps the draw inside the low nibble, so a new bonus starts with
        // none used.
        setB8(blk::kBonusCounter, static_cast<u32>(std::clamp(count, 0, 15)));
        mCombinedFlag = 0;
    } else {
        setDiceFlag(112, false);
        setDiceFlag(101, false);
    }
}

void cQelDataSatellite::settleBossBattle(bool held, u32 amount) {
    Lock l(mLock);
    // With held set the amount is neither paid nor logged. The rights registered with source 2 are
    // freed instead.
    if (!held) {
        win(amount, REVEAL_BOSS_BATTLE);
        mLast.bossBattleWin = lo8(amount);
    }
    cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_BOSS_BATTLE, 0);
    if (held) releaseSourceRights(2);
    boardStep();
}

void cQelDataSatellite::settleEmergency(u32 amount) {
    Lock l(mLock);
    setB32(blk::kTotalBet, b32(blk::kTotalBet) + b8(blk::kFinalBet));
    setB8(blk::kFinalBet, 0);
    // Paid straight into the credit with no reveal amount, so it can be staked at once. The final
    // bet has already moved to the total bet above.
    setB32(blk::kTotalWin, b32(blk::kTotalWin) + amount);
    setB32(blk::kCredit, getCredit() + amount);
    mLast.finalWin = lo8(amount);
}

void cQelDataSatellite::settleJpChallenge(u32 result, u32 amount) {
    Lock l(mLock);
    win(amount, REVEAL_JP);
    mLast.jpWin = amount;
    mLast.jpResult = lo8(result);
    cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_JP_LOTTERY, 0);
    // Has an effect only after takeReservedUse has ended the in-play state; before that,
    // consumeRight returns and the right stays in the block.
    consumeRight();
    setB32(blk::kGames, b32(blk::kGames) + 1);
}

void cQelDataSatellite::settleJpWait(u32 result) {
    Lock l(mLock);
    // With result 0 the wait ends here: the stake is booked as a bet and one die is given. Any
    // other result leaves the stake in the block, where settlePremium books it.
    if (result == 0) {
        setB32(blk::kTotalBet, b32(blk::kTotalBet) + b8(blk::kJpWaitStake));
        setB8(blk::kJpWaitStake, 0);
        addDice();
        ++mDiceJpWait;
    }
    setB32(blk::kGames, b32(blk::kGames) + 1);
    mLast.jpWaitResult = lo8(result);
}

void cQelDataSatellite::settleBossBet(u32 amount) {
    Lock l(mLock);
    setB32(blk::kTotalBet, b32(blk::kTotalBet) + b16(blk::kBossBet));
    // Has to be read before the next line clears the stake, or the flag would be 0 for every game.
    mBossBetFlag = b16(blk::kBossBet) != 0;
    setB16(blk::kBossBet, 0);
    setB32(blk::kTotalWin, b32(blk::kTotalWin) + amount);
    addCredit(amount);
    // Shares the reveal amount of the minigames, so one reveal of that source shows both wins
    // together.
    mReveal[REVEAL_MINIGAME] += amount;
    mBossBetWin = amount;
    mBossBetWinFlag = amount != 0;
    mLast.bossBetWin = amount;
    cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_BOSS_BET, 0);
}

void cQelDataSatellite::settleLucky(u32 amount) {
    Lock l(mLock);
    for (u32 i = 0; i < 4; ++i) {
        // Each target is booked and cleared in turn. The win then comes as one amount for the four
        // of them.
        setB32(blk::kTotalBet, b32(blk::kTotalBet) + b16(blk::kLuckyBets + 2 * i));
        setB16(blk::kLuckyBets + 2 * i, 0);
    }
    win(amount, REVEAL_LUCKY);
    mLast.luckyWin = amount;
    cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_LUCKY_BET, 0);
    setB32(blk::kGames, b32(blk::kGames) + 1);
}

void cQelDataSatellite::settleMinigame(u32 unit, u32 winAmount, u32 dice, u32 extra) {
    Lock l(mLock);
    if (unit >= 3) return;
    // Both bets are read before they are cleared, because the total, the last-game record and the
    // unit result below still need them.
    const u32 bet = b16(blk::kUnitBets + 2 * unit);
    const u32 extraBet = b16(blk::kUnitExtraBets + 2 * unit);
    setB32(blk::kTotalBet, b32(blk::kTotalBet) + bet + extraBet);
    setB16(blk::kUnitBets + 2 * unit, 0);
    setB16(blk::kUnitExtraBets + 2 * unit, 0);
    mShownUnitBet[unit] = 0;
    setB32(blk::kTotalWin, b32(blk::kTotalWin) + winAmount);
    addCredit(winAmount);
    mReveal[REVEAL_MINIGAME] += winAmount;
    mLast.unitWin[unit] = winAmount;
    mLast.unitDice[unit] = lo8(dice);
    mLast.unitBet[unit] = lo16(bet + extraBet);
    const u32 kind = mUnitKind[unit];
    // Unit kinds 2 to 7 are counted under profile entries 0 to 5. Other kinds are settled in the
    // same way but not counted.
    if (kind >= 2 && kind <= 7)
        cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_MINIGAME_BET, kind - 2);
    UnitResult& r = mUnit[unit];
    r.winFlag = winAmount != 0;
    r.betFlag = (bet + extraBet) != 0;
    r.win = winAmount;
    r.dice = dice;
    r.extra = extra;
    r.lastBet = lo16(bet + extraBet);
    // Wins of 100 or more are remembered, held to the maximum bet: 450 with a maximum of 300 is
    // kept as 300. A smaller win leaves the earlier value, which stays until clearUnitLargeWin or
    // a reset of the unit results.
    if (winAmount >= 100) r.largeWin = lo16(std::min<u32>(winAmount, maxBet()));
    // Source 8 is the one releaseHeldRightB registers with, so a right won in the minigame becomes
    // free once the game has been settled.
    releaseSourceRights(8);
}

void cQelDataSatellite::settlePremiere(u32 amount) {
    Lock l(mLock);
    setB32(blk::kTotalBet, b32(blk::kTotalBet) + b16(blk::kPremiereStake));
    setB16(blk::kPremiereStake, 0);
    win(amount, REVEAL_PREMIERE);
    mLast.premiereWin = amount;
    // The profile entry is the number of coins less one, so 0 coins has no entry and is skipped.
    // Clearing the number afterwards keeps the same coins from being counted twice.
    if (mPremiereCoins != 0) {
        cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_EXTRA, mPremiereCoins - 1);
        mPremiereCoins = 0;
    }
    revealPremiereWin();
    setB32(blk::kGames, b32(blk::kGames) + 1);
}

void cQelDataSatellite::settlePremium(u32 amount, u32 dice) {
    Lock l(mLock);
    // Books the stake that settleJpWait left in place when its result was not 0.
    setB32(blk::kTotalBet, b32(blk::kTotalBet) + b8(blk::kJpWaitStake));
    setB8(blk::kJpWaitStake, 0);
    win(amount, REVEAL_PREMIUM);
    mLast.premiumWin = amount;
    mLast.premiumDice = lo8(dice);
    cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_PREMIUM, 0);
    for (u32 i = 0; i < dice; ++i) addDice();
    ++mDicePremium;
}

void cQelDataSatellite::resetGames() {
    // The steps build on each other: the stakes go back to the credit first, and the rights in the
    // block are cleaned before the current right is restored from them. The total bet is not
    // touched, since these games were not played to the end.
    Lock l(mLock);
    // 1. Every stake back to the credit.
    for (u32 u = 0; u < 3; ++u) {
        addCredit(b16(blk::kUnitBets + 2 * u));
        addCredit(b16(blk::kUnitExtraBets + 2 * u));
        setB16(blk::kUnitBets + 2 * u, 0);
        setB16(blk::kUnitExtraBets + 2 * u, 0);
        mShownUnitBet[u] = 0;
        mUnit[u] = UnitResult{};
    }
    addCredit(b16(blk::kBossBet));
    setB16(blk::kBossBet, 0);
    addCredit(b8(blk::kJpWaitStake));
    setB8(blk::kJpWaitStake, 0);
    addCredit(b16(blk::kPremiereStake));
    setB16(blk::kPremiereStake, 0);
    for (u32 i = 0; i < 4; ++i) {
        addCredit(b16(blk::kLuckyBets + 2 * i));
        setB16(blk::kLuckyBets + 2 * i, 0);
    }
    addCredit(b8(blk::kFinalBet));
    setB8(blk::kFinalBet, 0);
    mBossBetFlag = mBossBetWinFlag = 0;
    mBossBetWin = 0;
    // The wins are already part of the credit, so clearing the held amounts loses nothing; it
    // makes them free to stake at once.
    for (u32& r : mReveal) r = 0;
    mPremiereShown = 0;
    // 2. Dice.
    if (mDiceGainedA != lo8(mDicePremium)) mDiceGainedA = mDiceGainedB = 0;
    // A die in use has not left the stock yet, so giving it up needs no change there. If it is
    // still part of the shown number, dropping the flag is enough; if it was already taken off,
    // the shown number is read from the stock again.
    if (mHeldDie == 0) {
        if (mDieShownFlag)
            mDieShownFlag = 0;
        else
            mDiceShown = b8(blk::kDiceStock);
        mHeldDie = -1;
    }
    // 3. Presentation state.
    mPremiereFlag = 0;
    mMapValue = 0;
    mDiceMoveFlag = 0;
    clearInspectionCounts();
    for (u32& c : mPocketCount) c = 0;
    setDiceFlag(111, true);
    // 4. Seat flag and held rights.
    mGoalRequest = 0;
    // Read back from bit 2 of the block flags, which markSeatFlag sets, so a goal already recorded
    // in the block survives the reset.
    mGoalFlag = (b8(blk::kFlags) >> 2) & 1;
    mFlagB = 0;
    if (mGoalLatch) mGoalPending = mGoalLatch = 0;
    mHeldRightA = mHeldRightB = emptyRight();
    // Set directly and not through clearSuppressedGauge, which would clear the level as well. The
    // held rights have just been dropped, so the gauge comes back with the level it had.
    mGaugeSuppressed = 0;
    // 5. Rebuild the block's rights and the local copies from them.
    mLocalRight[0] = mLocalRight[1] = emptyRight();
    u32 next = 0;
    for (u32 i = 0; i < 2; ++i) {
        const u32 e = b32(blk::kRights + 4 * i);
        // Keeps an entry that has a value, a valid rank and no source. Rank 15 is how -1 is stored
        // in four bits, and a source other than 0 means that the game behind the right was not
        // finished.
        if ((e & 0xFFFFF) != 0 && ((e >> 20) & 15) != 15 && ((e >> 24) & 15) == 0)
            mLocalRight[next++] = Right{static_cast<s32>((e >> 20) & 15), e & 0xFFFFF};
    }
    // Both entries are emptied before the kept ones are written to the front, so a right that
    // moves from the second place to the first is not left in both.
    setB32(blk::kRights, kEmptyRight);
    setB32(blk::kRights + 4, kEmptyRight);
    next = 0;
    for (const Right& r : mLocalRight)
        if (isSet(r)) setB32(blk::kRights + 4 * next++, (static_cast<u32>(r.rank) & 15) << 20 | (r.value & 0xFFFFF));
    // 6. Current right.
    mNewRight = 0;
    if (hasCurrentRight()) {
        // Still in play means that the right has not left the local list, so clearing the flag
        // gives it back. Otherwise takeReservedUse has removed it there, but consumeRight has not
        // yet removed it from the block, and the local list is read from the block again.
        if (mRightInPlay) {
            mRightInPlay = 0;
        } else {
            for (u32 i = 0; i < 2; ++i) {
                const u32 e = b32(blk::kRights + 4 * i);
                mLocalRight[i] = isEmptyEntry(e) ? emptyRight() : Right{static_cast<s32>((e >> 20) & 15), e & 0xFFFFF};
            }
        }
        mCurrentRight = emptyRight();
    }
    // 7.
    clearLastGame();
}

// ---- Gauge and rights ----

s32 cQelDataSatellite::rankOf(u32 value) {
    // Counts the thresholds that the value has reached, so the result runs from 0 to 4. A value
    // equal to a threshold already belongs to the higher rank.
    s32 rank = 0;
    while (rank < 4 && value >= kRankThreshold[rank]) ++rank;
    return rank;
}

void cQelDataSatellite::recomputeRank() {
    // getJpGaugeValue uses the old rank only for the cap at 500000. That lies far above the last
    // threshold, so an outdated rank cannot falsify the new one.
    mGaugeRank = rankOf(getJpGaugeValue());
    mGaugeChanged = 1;
}

u32 cQelDataSatellite::getJpGaugeValue() const {
    const u32 level = mGaugeSuppressed ? 0 : b32(blk::kGaugeLevel);
    const s32 rank = mGaugeSuppressed ? 0 : mGaugeRank;
    // Each level adds 4 to a base of 350, so level 500 shows 2350. The product is 64 bits wide,
    // and the station's limit is applied last. A suppressed gauge counts as level 0 and rank 0
    // while the stored level stays untouched.
    u64 value = static_cast<u64>(level) * 4 + 350;
    if (rank == 4) value = std::min<u64>(value, 500000);
    value = std::min<u64>(value, gaugeLimit());
    return static_cast<u32>(value);
}

s32 cQelDataSatellite::getJpGaugeRank() const { return mGaugeSuppressed ? 0 : mGaugeRank; }

void cQelDataSatellite::addGaugeLevel(u32 n) {
    Lock l(mLock);
    // What is played while the gauge is suppressed is not collected, since the level is set to 0
    // when the suppression ends.
    if (mGaugeSuppressed) return;
    setB32(blk::kGaugeLevel, b32(blk::kGaugeLevel) + n);
    mGaugeChanged = 1;
    if (mGaugeRank < 0) mGaugeRank = 0;
    // Climbs one rank per call at most. From level 150, value 950, adding 300 gives a value of
    // 2150 but rank 1; the next call brings rank 2.
    if (mGaugeRank < 4 && getJpGaugeValue() >= kRankThreshold[mGaugeRank]) ++mGaugeRank;
}

void cQelDataSatellite::suppressGauge() {
    Lock l(mLock);
    if (testLinkFlag(4) || mGaugeSuppressed) return;
    // The stored level is left alone. From here on the gauge reads as its base value until
    // clearSuppressedGauge ends the state.
    mGaugeSuppressed = 1;
    mGaugeChanged = 1;
}

void cQelDataSatellite::clearSuppressedGauge() {
    Lock l(mLock);
    if (!mGaugeSuppressed) return;
    mGaugeSuppressed = 0;
    // The value has gone into a right by now, so the gauge starts again from the base of 350.
    setB32(blk::kGaugeLevel, 0);
    mGaugeRank = 0;
}

u32 cQelDataSatellite::testSetGauge(u32 value) {
    // 350 is the value of an empty gauge. A smaller request is refused, because the subtraction
    // below would wrap.
    if (!testLinkFlag(4) || mGaugeSuppressed || value < 350) return 0;
    Lock l(mLock);
    const u32 before = getJpGaugeValue();
    // The division drops the remainder, so the gauge may end a little under the request: 1001
    // gives level 162 and a value of 998. The value reached is returned, not the one asked for.
    setB32(blk::kGaugeLevel, (std::min(value, gaugeLimit()) - 350) / 4);
    recomputeRank();
    const u32 after = getJpGaugeValue();
    // Holds the net change made by service work. The difference may be negative, but unsigned
    // arithmetic wraps in a consistent way and the sum comes out right.
    setB32(blk::kServiceGauge, b32(blk::kServiceGauge) + (after - before));
    return after;
}

u32 cQelDataSatellite::testClearGauge() {
    if (!testLinkFlag(4) || mGaugeSuppressed || b32(blk::kGaugeLevel) == 0) return 0;
    Lock l(mLock);
    const u32 before = getJpGaugeValue();
    setB32(blk::kGaugeLevel, 0);
    mGaugeRank = 0;
    mGaugeChanged = 1;
    // The value falls to the base, not to 0, so the difference is what was really taken off. It is
    // subtracted from the same service total that testSetGauge adds to.
    const u32 diff = before - getJpGaugeValue();
    setB32(blk::kServiceGauge, b32(blk::kServiceGauge) - diff);
    return diff;
}

void cQelDataSatellite::holdRightA() {
    if (testLinkFlag(4)) return;
    Lock l(mLock);
    if (!mGoalLatch) return;
    // The copy must be taken before suppressGauge. After it the gauge reads as rank 0 and value
    // 350, and the right would be worth that.
    mHeldRightA = Right{getJpGaugeRank(), getJpGaugeValue()};
    suppressGauge();
}

void cQelDataSatellite::holdRightB() {
    if (testLinkFlag(4)) return;
    Lock l(mLock);
    // Works like holdRightA, but does not ask for the latched seat flag.
    mHeldRightB = Right{getJpGaugeRank(), getJpGaugeValue()};
    suppressGauge();
}

void cQelDataSatellite::releaseHeldRightA() {
    if (testLinkFlag(4)) return;
    Lock l(mLock);
    // Nothing held (the boss battle gave no jackpot): nothing to register.
    if (!isSet(mHeldRightA)) return;
    // Source 2 keeps the new right marked until releaseSourceRights(2) runs in settleBossBattle.
    registerRight(mHeldRightA.rank, mHeldRightA.value, 2);
    mHeldRightA = emptyRight();
}

void cQelDataSatellite::releaseHeldRightB() {
    if (testLinkFlag(4)) return;
    Lock l(mLock);
    if (!isSet(mHeldRightB)) return;
    registerRight(mHeldRightB.rank, mHeldRightB.value, 8);
    mHeldRightB = emptyRight();
}

bool cQelDataSatellite::testGiveRight() {
    if (!testLinkFlag(4)) return false;
    Lock l(mLock);
    // Refused while a right exists in any stage: in play, waiting or held.
    if (mRightInPlay || isSet(mLocalRight[0]) || isSet(mLocalRight[1]) || isSet(mHeldRightA) || isSet(mHeldRightB))
        return false;
    // Source 0 makes the right free at once. The level is cleared by hand below, because
    // suppressGauge does nothing while link flag 4 is set.
    registerRight(getJpGaugeRank(), getJpGaugeValue(), 0);
    setB16(blk::kServiceJp, b16(blk::kServiceJp) + 1);
    setB32(blk::kGaugeLevel, 0);
    mGaugeRank = 0;
    mGaugeChanged = 1;
    return true;
}

void cQelDataSatellite::registerRight(s32 rank, u32 value, u32 source) {
    Lock l(mLock);
    u32 slot = 2;
    for (u32 i = 0; i < 2 && slot == 2; ++i)
        if (isEmptyEntry(b32(blk::kRights + 4 * i))) slot = i;
    if (slot == 2) return;
    // Packs source, rank and value into one word: source 8, rank 1 and value 1500 give 0x081005DC.
    // The value has 20 bits, and 0xFFFFF is the largest it can hold. When both entries are taken,
    // the return above leaves everything unchanged.
    setB32(blk::kRights + 4 * slot, (source & 15) << 24 | (static_cast<u32>(rank) & 15) << 20 | (value & 0xFFFFF));
    // The local list is the seat's working copy and has to take the same right. A right leaves it
    // before it leaves the block, so a free entry in the block should mean a free place here.
    for (Right& r : mLocalRight) {
        if (r.rank == -1 || r.value == 0) {
            r = Right{rank, value};
            mNewRight = 1;
            return;
        }
    }
    // Reached when the block had a free entry but the local list had none: the two no longer
    // describe the same rights, which is treated as fatal.
    VxErrorHandler::fatal("JP抽選権利の確定でデータずれが発生しました");
}

u32 cQelDataSatellite::getBlockRight(u32 i) const { return i < 2 ? b32(blk::kRights + 4 * i) : kEmptyRight; }

void cQelDataSatellite::acceptReservedEntry() {
    Lock l(mLock);
    if (hasCurrentRight() || !isSet(mLocalRight[0])) return;
    // A right is used up in three steps: here it is copied to the current right, takeReservedUse
    // removes it from the local list, and consumeRight removes it from the block. It stays in the
    // block until the end, so resetGames can still give it back.
    mCurrentRight = mLocalRight[0];
    mLast.jpRank = mCurrentRight.rank;
    mLast.jpStake = mCurrentRight.value;
    mRightInPlay = 1;
}

void cQelDataSatellite::consumeRight() {
    Lock l(mLock);
    if (!hasCurrentRight() || mRightInPlay) return;
    mCurrentRight = emptyRight();
    // The second entry moves to the front, since the next game takes its right from there.
    setB32(blk::kRights, b32(blk::kRights + 4));
    setB32(blk::kRights + 4, kEmptyRight);
}

void cQelDataSatellite::takeReservedUse() {
    Lock l(mLock);
    // The front of the local list must still be the right in play. Otherwise the shift below would
    // throw away a different one.
    if (!mRightInPlay || mLocalRight[0].rank != mCurrentRight.rank || mLocalRight[0].value != mCurrentRight.value)
        return;
    mLocalRight[0] = mLocalRight[1];
    mLocalRight[1] = emptyRight();
    mRightInPlay = 0;
}

// ---- Dice ----

u8 cQelDataSatellite::getDiceStock() const { return b8(blk::kDiceStock); }

void cQelDataSatellite::addDice() {
    if (testLinkFlag(4)) return;
    Lock l(mLock);
    // The stock stops at 99, and a die beyond that is dropped without being counted as gained. The
    // stock in the block and the three display counters below rise together.
    if (b8(blk::kDiceStock) >= 99) return;
    setB8(blk::kDiceStock, b8(blk::kDiceStock) + 1);
    mDiceShown = lo8(mDiceShown + 1u);
    mDiceGainedA = lo8(mDiceGainedA + 1u);
    mDiceGainedB = lo8(mDiceGainedB + 1u);
}

void cQelDataSatellite::addDie() {
    if (testLinkFlag(4)) return;
    Lock l(mLock);
    // A lower ceiling for this way of giving dice: at 29 the thirtieth is added, from 30 on
    // nothing is. Callers that use addDice directly can fill the stock to 99.
    if (b8(blk::kDiceStock) < 30) addDice();
}

void cQelDataSatellite::testAddDice() {
    Lock l(mLock);
    // Service dice stop at a stock of 10. They raise the shown number but not the gained counters,
    // so they are not announced as won, and are counted under the service total instead.
    if (!testLinkFlag(4) || b8(blk::kDiceStock) > 9) return;
    setB8(blk::kDiceStock, b8(blk::kDiceStock) + 1);
    mDiceShown = lo8(mDiceShown + 1u);
    setB16(blk::kServiceDice, b16(blk::kServiceDice) + 1);
}

void cQelDataSatellite::takeShownDice(u32 n) {
    Lock l(mLock);
    // All or nothing: when fewer than n gained dice are waiting, neither the counter nor the play
    // profile changes.
    if (testLinkFlag(4) || mDiceGainedA < n) return;
    mDiceGainedA = lo8(mDiceGainedA - n);
    for (u32 i = 0; i < n; ++i) cQelSeatServices::get().countPlayProfile(mStation, cQelSeatServices::PROFILE_DICE, 0);
}

s32 cQelDataSatellite::beginDiceUse() {
    Lock l(mLock);
    // -1 means that no die is in use and 0 that one is. The stock is not reduced here. The use
    // goes on with releaseShownDie, which takes the die off the display, and ends with
    // finishDiceUse.
    if (mHeldDie != -1 || b8(blk::kDiceStock) == 0) return -1;
    mHeldDie = 0;
    mDieShownFlag = 1;
    return 0;
}

void cQelDataSatellite::finishDiceUse() {
    Lock l(mLock);
    // Waits until releaseShownDie has taken the die off the display. Reducing the stock earlier
    // would let stock and display disagree if the use were broken off.
    if (mHeldDie == -1 || mDieShownFlag || b8(blk::kDiceStock) == 0) return;
    mHeldDie = -1;
    setB8(blk::kDiceStock, b8(blk::kDiceStock) - 1);
}

void cQelDataSatellite::releaseShownDie() {
    Lock l(mLock);
    if (!mDieShownFlag || mDiceShown == 0) return;
    --mDiceShown;
    mDieShownFlag = 0;
}

void cQelDataSatellite::releaseDice(u32 n) {
    Lock l(mLock);
    // Asking for more than is in flight ends at 0 instead of wrapping the byte.
    mDiceGainedB = n >= mDiceGainedB ? 0 : lo8(mDiceGainedB - n);
}

void cQelDataSatellite::releaseExtraDice() {
    Lock l(mLock);
    releaseDice(mDicePremiere);
    mDicePremiere = 0;
}

void cQelDataSatellite::releaseGetDice() {
    Lock l(mLock);
    releaseDice(mDiceJpWait);
    mDiceJpWait = 0;
}

void cQelDataSatellite::releasePremiumDie() {
    Lock l(mLock);
    releaseDice(1);
    if (mDicePremium > 0) --mDicePremium;
}

// Premium dice are shown separately and are left out here: 5 gained with 2 premium gives 3. The
// test avoids a wrap when the premium count is the larger.
u32 cQelDataSatellite::getDiceToShow() const { return mDiceGainedA > mDicePremium ? mDiceGainedA - mDicePremium : 0; }
u32 cQelDataSatellite::getDiceInFlight() const { return mDiceGainedB > mDicePremium ? mDiceGainedB - mDicePremium : 0; }
u32 cQelDataSatellite::testGetDiceStock() const { return testLinkFlag(4) ? b8(blk::kDiceStock) : 0; }

// ---- Phases, flags, entry ----

void cQelDataSatellite::setStationPhase(u32 code) {
    setB8(blk::kPhase, code);
    // Phases 3, 4 and 5 start with a sub code of 0, so a caller that needs another value has to
    // set it after the phase.
    if (code == 3 || code == 4 || code == 5) setB8(blk::kSubCode, 0);
}

void cQelDataSatellite::setPhaseJackpot() {
    Lock l(mLock);
    // Breaks off a running request by lowering both request flags and returning to idle; the phase
    // byte is not changed here.
    setBlockFlag(0, false);
    setBlockFlag(1, false);
    mEntryState = EntryState::Idle;
}

void cQelDataSatellite::setStationSubValue(u32 value) { setB8(blk::kSubCode, value); }

bool cQelDataSatellite::isCenterPhase(u32 code) const { return mpCommon[com::kPhases + mStation % 6] == code; }

bool cQelDataSatellite::isCenterPhaseNumbered() const {
    if (!isCenterPhase(12)) return false;
    u32 n = 0;
    while (n < 20 && ((mpCommon[com::kEntryList + n / 2] >> (4 * (n & 1))) & 15) != 15) ++n;
    // The list is counted up to its first empty nibble and must agree with the separate count
    // byte, so a list that does not match its count is not accepted.
    return n == mpCommon[com::kEntryCount];
}

u8 cQelDataSatellite::getCenterCode() const { return mpCommon[com::kPhases + mStation % 6]; }
u8 cQelDataSatellite::getPhaseParameterSource() const { return mpCommon[com::kEntryCount]; }

void cQelDataSatellite::clearUnitResults() {
    Lock l(mLock);
    setStationPhase(24);
    for (UnitResult& u : mUnit) u = UnitResult{};
    mBossBetFlag = 0;
    mBossBetWinFlag = 0;
    mBossBetWin = 0;
}

bool cQelDataSatellite::getPremiereBit() const { return (b8(blk::kFlags) >> 3) & 1; }
void cQelDataSatellite::setPremiereBit(bool on) { setBlockFlag(3, on); }

// True when at least one bit of the mask is set, not when all of them are.
bool cQelDataSatellite::testLinkFlag(u32 mask) const { return (b16(blk::kLinkFlags) & mask) != 0; }

void cQelDataSatellite::setLinkFlag(u32 mask, bool on) {
    const u32 f = b16(blk::kLinkFlags);
    setB16(blk::kLinkFlags, on ? (f | mask) : (f & ~mask));
}

bool cQelDataSatellite::requestPremiumJump(u32 amount) {
    // The amount is checked against the credit room but not taken. A request that is still running
    // also refuses a new one.
    if (mEntryState != EntryState::Idle || amount > getCreditRoom()) return false;
    setBlockFlag(0, true);
    mEntryState = EntryState::WaitAccepted;
    return true;
}

void cQelDataSatellite::stepRequestHandshake() {
    // Four-step exchange through two request bits in the block and two answer bits in the station
    // word. Word bit 0 lowers request bit 0, word bit 1 raises request bit 1, and when word bit 1
    // falls again request bit 1 follows. Each call makes one transition at most, so it has to be
    // called repeatedly.
    const u8 w = mpWord[word::kFlags];
    switch (mEntryState) {
        case EntryState::WaitAccepted:
            if (w & 1) {
                setBlockFlag(0, false);
                mEntryState = EntryState::WaitConfirmed;
            }
            break;
        case EntryState::WaitConfirmed:
            if (w & 2) {
                setBlockFlag(1, true);
                mEntryState = EntryState::WaitReleased;
            }
            break;
        case EntryState::WaitReleased:
            if (!(w & 2)) {
                setBlockFlag(1, false);
                mEntryState = EntryState::Idle;
            }
            break;
        default: break;
    }
}

void cQelDataSatellite::setSeatFlag() {
    Lock l(mLock);
    mGoalFlag = 1;
    mGoalRequest = 0;
}

void cQelDataSatellite::setSeatRequest() {
    Lock l(mLock);
    mGoalRequest = 1;
}

bool cQelDataSatellite::getSeatStateFlag() const { return (b8(blk::kFlags) >> 4) & 1; }

void cQelDataSatellite::clearSeatStateFlag() {
    Lock l(mLock);
    setBlockFlag(4, false);
    mGoalFlag = 1;
}

void cQelDataSatellite::markSeatFlag() {
    if (mGoalFlag) setBlockFlag(2, true);
}

void cQelDataSatellite::latchSeatFlag() {
    if (mGoalLatch || !mGoalFlag) return;
    // First step of retiring a reached goal. clearLatchedSeatFlag then removes the flag and the
    // pending mark, and releaseSeatFlag, called from boardStep, drops the latch and block bit 2.
    // An existing latch is not overwritten.
    mGoalLatch = mGoalFlag;
    mGoalPending = 1;
}

void cQelDataSatellite::releaseSeatFlag() {
    // Waits while the latched goal is still pending, so the block keeps showing the goal until it
    // has been handled.
    if (!mGoalLatch || mGoalPending) return;
    mGoalLatch = 0;
    setBlockFlag(2, false);
}

void cQelDataSatellite::clearLatchedSeatFlag() {
    if (!mGoalPending || mGoalFlag != mGoalLatch) return;
    mGoalFlag = 0;
    mGoalPending = 0;
}

void cQelDataSatellite::useExtraBoard() {
    const u32 c = b8(blk::kBonusCounter);
    // Adding 16 raises the used number in the high nibble: 0x13, three granted and one used,
    // becomes 0x23. The test stops when both are equal, so the high nibble cannot overflow.
    if (getSeatStateFlag() && (c & 15) > (c >> 4)) setB8(blk::kBonusCounter, c + 16);
}

void cQelDataSatellite::endBonus() {
    setBlockFlag(4, false);
    mCombinedFlag = 0;
}

u32 cQelDataSatellite::getExtraBoardCount() const {
    const u32 c = b8(blk::kBonusCounter);
    return (c & 15) > (c >> 4) ? (c & 15) - (c >> 4) : 0;
}

void cQelDataSatellite::startBonusSeatFlag() {
    Lock l(mLock);
    if (!getSeatStateFlag()) return;
    setBlockFlag(4, false);
    // Ends the bonus in the same way as endBonus and sets the goal as well. Without a running
    // bonus the check above leaves the goal untouched.
    mCombinedFlag = 0;
    mGoalFlag = 1;
}

void cQelDataSatellite::setPremiereFlag(bool on) {
    mPremiereFlag = on;
    setBlockFlag(3, on);
}

// ---- Board, units, center values ----

bool cQelDataSatellite::getDiceFlag(u32 n) const {
    // The 256 flags fill eight 32-bit words: flag 100 is bit 4 of word 3. A number beyond the
    // range reads as false.
    return n < 256 && ((b32(blk::kBoardBits + 4 * (n / 32)) >> (n % 32)) & 1);
}

void cQelDataSatellite::setDiceFlag(u32 n, bool on) {
    if (n >= 256) return;
    const u32 off = blk::kBoardBits + 4 * (n / 32);
    const u32 bit = 1u << (n % 32);
    setB32(off, on ? (b32(off) | bit) : (b32(off) & ~bit));
}

// The action words are the last four of the same eight words, so action word 0 is flags 128 to
// 159. Writing an action word replaces 32 flags at once.
u32 cQelDataSatellite::getActionWord(u32 i) const { return i < 4 ? b32(blk::kBoardBits + 16 + 4 * i) : 0; }
void cQelDataSatellite::setActionWord(u32 i, u32 value) {
    if (i < 4) setB32(blk::kBoardBits + 16 + 4 * i, value);
}
u8 cQelDataSatellite::getBoardPosition() const { return b8(blk::kBoardPosition); }
void cQelDataSatellite::setBoardPosition(u8 v) { setB8(blk::kBoardPosition, v); }

void cQelDataSatellite::requestEmergency() {
    const u32 next = (b16(blk::kEmergencyRequest) + 1u) & 0xFFFFu;
    // The counter goes from 65535 to 1 and skips 0, so a value of 0 cannot come from a request.
    setB16(blk::kEmergencyRequest, next != 0 ? next : 1u);
}

u16 cQelDataSatellite::getEmergencyRequests() const { return b16(blk::kEmergencyRequest); }

void cQelDataSatellite::clearInspectionCounts() {
    for (u32& c : mInspection) c = 0;
}

void cQelDataSatellite::countPocket(u32 pocket) {
    Lock l(mLock);
    if (pocket < 8) ++mPocketCount[pocket];
}

u32 cQelDataSatellite::getPocketCount(u32 pocket) const { return pocket < 8 ? mPocketCount[pocket] : 0; }

void cQelDataSatellite::prepareFortress() {
    Lock l(mLock);
    mFortressStored = 0;
    mFortressLive = 1;
}

u32 cQelDataSatellite::getFortressPool() const {
    // While live, the pool follows the three unit bets, extra bets left out; otherwise the stored
    // number is returned.
    if (!mFortressLive) return mFortressStored;
    u32 sum = 0;
    for (u32 u = 0; u < 3; ++u) sum += b16(blk::kUnitBets + 2 * u);
    return sum;
}

void cQelDataSatellite::setLinkCounter(u32 v) { setB32(blk::kLinkCounter, v); }
void cQelDataSatellite::setLuckyShortValue(u16 v) { setB16(blk::kLuckyValue, v); }
void cQelDataSatellite::setTestCommand(u8 v) { setB8(blk::kCenterTest, v); }
void cQelDataSatellite::setSeatShortValue(u16 index) { setB16(blk::kMechError, index); }
void cQelDataSatellite::setErrorCancel(u16 index) { setB16(blk::kCancel, index); }
u16 cQelDataSatellite::getWordError() const { return rd16(mpWord, word::kError); }
u8 cQelDataSatellite::getPremiumJumpWin() const { return mpWord[word::kPremiumA]; }
u8 cQelDataSatellite::getPremiumChestCount() const { return mpWord[word::kPremiumB]; }
u8 cQelDataSatellite::getEmergencyWin() const { return mpWord[word::kEmergency]; }
u8 cQelDataSatellite::getMinigamePayoutValue() const { return mpWord[word::kMinigamePayout]; }
s8 cQelDataSatellite::getCenterModeByte() const { return static_cast<s8>(mpCommon[com::kMode]); }
bool cQelDataSatellite::testCenterStateBit(u32 n) const { return n < 8 && ((mpCommon[com::kParticipants] >> n) & 1); }
u8 cQelDataSatellite::getHistoryCount() const { return mpCommon[com::kByteB]; }
u8 cQelDataSatellite::getBossHitPoints() const { return mpCommon[com::kFlagA]; }
// One 16-bit field holds four counts of 0 to 15, and their numbers do not follow the nibble order:
// 0x4321 gives count 0 = 2, count 1 = 1, count 2 = 3 and count 3 = 4.
u32 cQelDataSatellite::getCenterCount0() const { return (rd16(mpCommon, com::kCounts) >> 4) & 15; }
u32 cQelDataSatellite::getCenterCount1() const { return rd16(mpCommon, com::kCounts) & 15u; }
u32 cQelDataSatellite::getCenterCount2() const { return (rd16(mpCommon, com::kCounts) >> 8) & 15; }
u32 cQelDataSatellite::getCenterCount3() const { return (rd16(mpCommon, com::kCounts) >> 12) & 15; }
bool cQelDataSatellite::isModeSucceeded() const { return (rd16(mpCommon, com::kFlags) >> 3) & 1; }
u8 cQelDataSatellite::getTestAnswer() const { return mpCommon[com::kTestState]; }
u8 cQelDataSatellite::getCountdown() const { return mpCommon[com::kCenterByteA]; }
u8 cQelDataSatellite::getSecondsLeft() const { return mpCommon[com::kCenterByteB]; }
u8 cQelDataSatellite::getJackpotAddedBalls() const { return mpCommon[com::kByteC]; }
u8 cQelDataSatellite::getJackpotPockets() const { return mpCommon[com::kByteD]; }
u8 cQelDataSatellite::getJackpotBalls() const { return mpCommon[com::kByteE]; }
bool cQelDataSatellite::isCommonCycleOdd() const { return (rd16(mpCommon, com::kFlags) & 1) != 0; }
u32 cQelDataSatellite::getLuckyKind() const { return (rd16(mpCommon, com::kFlags) >> 11) & 3; }

// ---- Restore ----

bool cQelDataSatellite::decodeSeatMessage(const u8* m, u32 size) {
    // Checked before anything is written, so a refused message leaves the seat as it was.
    if (!m || size < kInitialSettingsSize) return false;
    Lock l(mLock);
    // The message carries the two seats of one PC, and the lowest bit of the station picks this
    // one.
    const u8* r = m + kSeatRecordOffset + kSeatRecordSize * (mStation & 1);
    // The store's credit includes the medals that wait for the hopper; the
    // block holds them apart, as the store does, until the payout they wait
    // for is taken up from the board or they go back to the credit: a block
    // the center stores before then keeps them waiting, so that a program
    // killed meanwhile leaves the next one the same payout to take up.
    const u32 credit = rd32(r, 0);
    // Pending is held to the credit it is part of: 500 with 120 pending becomes 380 credit and 120
    // pending. Without the limit the subtraction below could wrap.
    mRestoredPending = std::min<u32>(rd16(r, kSeatPendingOffset), credit);
    setB32(blk::kCredit, credit - mRestoredPending);
    setB32(blk::kPayoutPending, mRestoredPending);
    mGoalFlag = r[4] & 1;
    setBlockFlag(2, r[4] & 1);
    setBlockFlag(4, (r[4] >> 1) & 1);
    setB8(blk::kCoinsPending, r[5]);
    // Joins the granted and used boards into the one byte that useExtraBoard works on: 3 and 1
    // give 0x13.
    setB8(blk::kBonusCounter, (r[6] & 15u) + (static_cast<u32>(r[7]) << 4));
    setB8(blk::kDiceStock, r[8]);
    mDiceShown = r[8];
    setB8(blk::kBoardPosition, r[9]);
    setB8(blk::kJpWaitStake, r[10]);
    setB16(blk::kBossBet, rd16(r, 12));
    setB8(blk::kFinalBet, r[14]);
    setB16(blk::kPremiereStake, rd16(r, 16));
    for (u32 i = 0; i < 8; ++i) setB32(blk::kBoardBits + 4 * i, rd32(r, 20 + 4 * i));
    setB32(blk::kGaugeLevel, rd32(r, 52));
    // Twelve 16-bit fields are copied as one run starting at the unit bets, so the block and the
    // message must keep the same order from there on.
    for (u32 i = 0; i < 12; ++i) setB16(blk::kUnitBets + 2 * i, rd16(r, 56 + 2 * i));
    setB32(blk::kRights, kEmptyRight);
    setB32(blk::kRights + 4, kEmptyRight);
    mLocalRight[0] = mLocalRight[1] = emptyRight();
    u32 next = 0;
    for (u32 i = 0; i < 2; ++i) {
        const u32 e = rd32(r, 80 + 4 * i);
        // Drops empty rights and those whose source is still set, and packs the rest to the front.
        // Block and local list are filled side by side, as registerRight expects.
        if ((e & 0xFFFFF) == 0 || ((e >> 24) & 15) != 0) continue;
        setB32(blk::kRights + 4 * next, e);
        mLocalRight[next] = Right{static_cast<s32>((e >> 20) & 15), e & 0xFFFFF};
        ++next;
    }
    for (u32 i = 0; i < 4; ++i) setB16(blk::kLuckyBets + 2 * i, rd16(r, 88 + 2 * i));
    for (u32 u = 0; u < 3; ++u) mShownUnitBet[u] = lo16(b16(blk::kUnitBets + 2 * u) + b16(blk::kUnitExtraBets + 2 * u));
    // The rank is worked out from the gauge level, so the level has to be restored first.
    recomputeRank();
    mCombinedFlag = getSeatStateFlag() && b8(blk::kBoardPosition) != 0;
    // The credit comes with the number of the last medal batch it includes,
    // so the mechanics count neither that batch again nor miss the next.
    mRestoredMedalBatch = decodeBatchCode(m[kSeatBatchOffset + (mStation & 1)], b32(blk::kMedalBatch));
    setB32(blk::kMedalBatch, mRestoredMedalBatch);
    // And the coins pending with the number of the last coin batch they
    // include, in the station's setting word.
    mRestoredCoinBatch =
        decodeBatchCode(rd16(m, 26 + 2 * (mStation % kStationCount)) >> kSettingCoinBatchShift, mCoinBatch);
    setCoinBatch(mRestoredCoinBatch);
    mRestored = 1;
    return true;
}

void cQelDataSatellite::setMedalBatch(u32 batch) { setB32(blk::kMedalBatch, batch); }
u32 cQelDataSatellite::getMedalBatch() const { return b32(blk::kMedalBatch); }

void cQelDataSatellite::setCoinBatch(u32 batch) {
    mCoinBatch = batch;
    // The block has room for a short code only, while the full number stays in the member.
    // decodeBatchCode needs that number to turn a code back into a batch.
    setB8(blk::kCoinBatch, encodeBatchCode(batch));
}

u32 cQelDataSatellite::getStoredCoinBatch() const {
    return decodeBatchCode(getStoredCoinBatchCode(mpCommon, mStation), mCoinBatch);
}

// ---- Last-game message ----

void cQelDataSatellite::packMessage(u32 type, u32 status, u8* out) {
    // Starts as zeros, so fields that a type does not use are sent as 0. A type outside the known
    // range leaves the whole message at 0, yet it is still logged and the record is still cleared.
    u8 m[20] = {};
    bool carriedPremiere = false;
    if (type >= kLastNormal && type <= kLastLucky2) {
        m[0] = static_cast<u8>((status & 15) << 4 | (type & 15));
        switch (type) {
            case kLastNormal:
            case kLastBoss:
            case kLastNormalEmergency:
            case kLastAdvertise:
            case kLastBetTime: {
                m[1] = type == kLastNormalEmergency ? mLast.finalWin : mLast.bossBattleWin;
                u32 kinds = 0;
                // Four bits for each unit, the first one lowest: kinds 5, 3 and 2 give 0x235. The
                // emergency type adds two center flag bits at bits 14 and 15, which the units
                // leave free.
                for (u32 u = 0; u < 3; ++u) kinds |= (mMinigameKind[u] & 15) << (4 * u);
                if (type == kLastNormalEmergency) kinds |= ((rd16(mpCommon, com::kFlags) >> 13) & 3u) << 14;
                wr16(m, 2, kinds);
                for (u32 u = 0; u < 3; ++u) {
                    u32 v;
                    // A unit of kind 8 carries the premiere stake and win in place of its own bet
                    // while the premiere flag is set, so the flag must still be up when the
                    // message is packed.
                    if (mUnitKind[u] == 8 && mPremiereFlag) {
                        v = (mLast.premiereStake & 0x3FFu) | (mLast.premiereWin & 0x1FFFFu) << 10;
                        carriedPremiere = true;
                    } else {
                        // Bet in 10 bits, win in 17 and dice in 3: a bet of 50, a win of 200 and 2
                        // dice give 0x10032032. The masks cut a value that is too large, so it
                        // cannot spill into the field next to it.
                        v = (mLast.unitBet[u] & 0x3FFu) | (mLast.unitWin[u] & 0x1FFFFu) << 10 |
                            (mLast.unitDice[u] & 7u) << 27;
                    }
                    wr32(m, 4 + 4 * u, v);
                }
                // Bet and win take 11 and 14 bits. The seven bits left at the top carry the final
                // bet in the emergency type.
                u32 boss = (mLast.bossBet & 0x7FFu) | (mLast.bossBetWin & 0x3FFFu) << 11;
                if (type == kLastNormalEmergency) boss |= (mLast.finalBet & 0x7Fu) << 25;
                wr32(m, 16, boss);
                break;
            }
            case kLastPremiumChance:
                m[1] = static_cast<u8>((mLast.jpWaitJoined & 1) | (mLast.jpWaitResult & 1) << 1);
                break;
            case kLastJackpot:
                // Rank in bits 0 to 2, one bit for a result other than 0, then 20 bits of win. The
                // next word holds the value of the right and the pocket count from the common
                // block.
                wr32(m, 4,
                     (static_cast<u32>(mLast.jpRank) & 7) | (mLast.jpResult != 0 ? 8u : 0u) |
                         (mLast.jpWin & 0xFFFFFu) << 4);
                wr32(m, 8, (mLast.jpStake & 0xFFFFFu) | (mpCommon[com::kByteD] & 15u) << 20);
                break;
            case kLastPremiumGame: wr16(m, 2, (mLast.premiumWin & 0x3FFu) | (mLast.premiumDice & 0x3Fu) << 10); break;
            default:  // kLastLucky1 and kLastLucky2
                wr32(m, 4, (mLast.luckyBet & 0xFFFu) | (mLast.luckyWin & 0x1FFFFu) << 12);
                break;
        }
    }
    cQelSeatServices::get().addLastGameLog(mStation, m);
    if (out) std::memcpy(out, m, sizeof m);
    clearLastGame();
    // A premiere stake still on the table belongs to a later message. The record has just been
    // cleared, so the stake is put back unless this message has already reported it.
    if (!carriedPremiere) mLast.premiereStake = b16(blk::kPremiereStake);
}

// ---- Payout-rate totals ----

namespace {
// May be null. The callers below then skip the addition or report 0, so a seat also runs without
// the payout-rate totals.
cQelSharedMemoryPayoutControl* payoutControl() { return cQelSeatServices::get().getPayoutControl(); }
}  // namespace

void cQelDataSatellite::addPayoutDifference(s32 bet, s32 win) {
    if (cQelSharedMemoryPayoutControl* g = payoutControl()) g->addDifference(mStation, bet, win);
}

void cQelDataSatellite::addPayoutMinigameDifference(u32 kind, s32 bet, s32 win) {
    // Kinds 6 to 11 are stored as entries 0 to 5, and others are ignored. The two minigame getters
    // below pass their argument on unchanged, so they expect the entry and not the kind.
    if (kind < 6 || kind > 11) return;
    if (cQelSharedMemoryPayoutControl* g = payoutControl()) g->addMinigameDifference(mStation, kind - 6, bet, win);
}

u32 cQelDataSatellite::getPayoutTotalBet() const {
    const cQelSharedMemoryPayoutControl* g = payoutControl();
    return g ? g->getTotalBet(mStation) : 0;
}

u32 cQelDataSatellite::getPayoutTotalWin() const {
    const cQelSharedMemoryPayoutControl* g = payoutControl();
    return g ? g->getTotalWin(mStation) : 0;
}

u32 cQelDataSatellite::getPayoutMinigameBet(u32 minigame) const {
    const cQelSharedMemoryPayoutControl* g = payoutControl();
    return g ? g->getMinigameBet(mStation, minigame) : 0;
}

u32 cQelDataSatellite::getPayoutMinigameWin(u32 minigame) const {
    const cQelSharedMemoryPayoutControl* g = payoutControl();
    return g ? g->getMinigameWin(mStation, minigame) : 0;
}
