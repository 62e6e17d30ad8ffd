/*
 * Prepares a slot game's odds and table values, places its dice as play advances and settles its
 * win at the end. setup collects the station's settings and the table resource and hands them to
 * setupWith, which fills the members the other methods read, so it has to run before them. The
 * multiplier kind is drawn there in advance, and start decides from the stake whether that draw
 * takes effect. end applies the multiplier, books the result with the seat and closes the base
 * payout. The log methods add this class's columns and then leave room for those of the concrete
 * game.
 */
#include "game/satellite/records/cQelPayoutMinigame.h"

#include <cstdio>
#include <cstring>

#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"

VX_DTI_DEFINE(cQelPayoutMinigame, cQelPayoutBase, 1);

namespace {
f32 payoutMinigameUniform() { return cQelPayoutSatellite::drawUniform(); }
}  // namespace

// Entry 1 takes whatever probability entries 2 to 7 leave. The plain odds for those sum to 0.497,
// so it becomes 0.503; the special ones sum to 1.0075, so it becomes 0 rather than negative.
void cQelPayoutMinigame::recomputeP1() {
    f32 rest = 0.0f;
    for (u32 k = 2; k <= 7; ++k) rest += mP[k];
    mP[1] = rest >= 1.0f ? 0.0f : 1.0f - rest;
}

void cQelPayoutMinigame::setup(s32 station, s32 parameter) {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    const cQelDataCommonSatellite* common = flow ? flow->getDataCommon() : nullptr;
    // A negative station reads the settings of station 0, but setupWith still receives the
    // negative value and then uses a factor of 1.
    const u32 st = station < 0 ? 0u : static_cast<u32>(station);
    const bool special = common && common->getByteSetting(st) != 0;
    const u32 threshold = common ? common->getTimerSetting(st) : 0;
    cQelSharedMemoryAccess* access = flow ? flow->getSharedMemoryAccess() : nullptr;
    auto* payout =
        access ? dynamic_cast<cQelSharedMemoryConfigPayout*>(access->getSharedMemoryConfigPayout()) : nullptr;
    const u32 tendency = payout ? payout->getTendency(st) : 0;

    sResource* resources = sResource::getInstance();
    const char* path = getTablePath();
    const VxDTI* tableClass = getTableClass();
    auto* table = resources && tableClass
        ? static_cast<rQelPayoutMinigame*>(resources->getResource(tableClass, path, sResource::REQ_LOAD_NOW))
        : nullptr;
    if (!table) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path);
    setupWith(station, parameter, *table, special, threshold, tendency);
    // The reference taken by getResource is given back here; setupWith copies the values it needs
    // instead of holding on to the table.
    table->release();
}

void cQelPayoutMinigame::setupWith(s32 station, s32 parameter, const rQelPayoutMinigame& table, bool special,
                                   u32 threshold, u32 tendency) {
    bindStation(station);
    mParameter = parameter;
    mMultiplierReached = 0;
    mMultiplierThreshold = static_cast<s32>(threshold);
    mSpecial = special ? 1 : 0;

    static constexpr f32 kPlain[8] = {0, 0.5f, 0.294f, 0.1f, 0.07f, 0.03f, 0.002f, 0.001f};
    static constexpr f32 kSpecial[8] = {0, 0, 0.5f, 0.3f, 0.15f, 0.05f, 0.005f, 0.0025f};
    for (u32 k = 1; k <= 7; ++k) mP[k] = special ? kSpecial[k] : kPlain[k];
    recomputeP1();
    f32 expected = 0.0f;
    for (u32 k = 1; k <= 7; ++k) expected += getPayoutMultiplier(static_cast<s32>(k)) * mP[k];
    // One over the mean multiplier of the uncorrected odds. It has to be taken before mFactor
    // scales them, or it would cancel the correction's effect on the mean.
    mNormaliser = expected == 0.0f ? 1.0f : 1.0f / expected;

    cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    mFactor = payout && station >= 0
        ? payout->getManagedData(static_cast<u32>(station))->getFactor(static_cast<u32>(mKind))
        : 1.0f;
    // A factor above 1 makes kinds 2 to 7 likelier at the cost of kind 1: with the plain odds and
    // 1.2 they sum to 0.5964, leaving 0.4036.
    for (u32 k = 2; k <= 7; ++k) mP[k] *= mFactor;
    recomputeP1();

    // Subtracts the odds from kind 7 downwards until the number drops below zero. With the plain
    // odds and factor 1, a draw of 0.002 leaves 0.001 after kind 7 and -0.001 after kind 6, so 6
    // is drawn. If scaled odds sum to more than 1, the low kinds lose the excess.
    f32 u = payoutMinigameUniform();
    mDrawnKind = 1;
    for (s32 k = 7; k >= 1; --k) {
        u -= mP[k];
        if (u < 0.0f) {
            mDrawnKind = k;
            break;
        }
    }
    // Special play has no kind 1, so a draw that falls through to it is raised to 2.
    if (special && mDrawnKind == 1) mDrawnKind = 2;

    // Picks the table's row; values other than 1 and 2 use row 0.
    mTendency = tendency == 1 || tendency == 2 ? static_cast<s32>(tendency) : 0;
    mBase = table.getF32(rQelPayoutMinigame::kBaseOffset);
    if (special) mBase = static_cast<f32>(static_cast<f64>(mBase) * getSpecialScale());
    mDeduction = table.getF32(rQelPayoutMinigame::kDeductionOffset);
    const u32 t = static_cast<u32>(mTendency);
    mThreshold = table.getEventThreshold(t);
    for (u32 i = 0; i < kEvents; ++i) {
        mEvent[i].mPlace = table.getPlaceProbability(t, i);
        mEvent[i].mSlot = table.getEventSlot(t, i);
        mEvent[i].mDice = table.getEventDice(t, i);
        mEvent[i].mAppear = table.getAppearProbability(t, i);
    }
    // Runs last, when the station, odds, factor and event values are already set.
    readTable(table);
}

s32 cQelPayoutMinigame::pointValue(u32 bet, f32 x) const {
    const cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    const f32 fraction = payout && mStation >= 0
        ? payout->getManagedData(static_cast<u32>(mStation))->getRateFraction(static_cast<u32>(mKind))
        : 0.0f;
    // A table without a base gives no points.
    if (mBase == 0.0f) return 0;
    // Adding 0.5 before the cast rounds positive results to the nearest point. With fraction 0.9,
    // deduction 0.1, bet 100, base 30, normaliser 0.5 and x 2 the value is 2.67, giving 3.
    return static_cast<s32>((fraction - mDeduction) * static_cast<f32>(bet) / mBase * mNormaliser * x + 0.5f);
}

// Plays the steps after previous up to count, ignoring those below mThreshold. Each step tries the
// current event: a successful placement moves on to the next, a failed one is tried again at the
// next step, and the last event stays current. The result counts the appearances of this call
// alone.
s32 cQelPayoutMinigame::placeDice(s32 count, s32 previous, bool special) {
    mAppearCount = 0;
    for (s32 s = previous + 1; s <= count; ++s) {
        if (s < mThreshold) continue;
        // The reference stays on the event being tried, so the appearance draw below uses its odds
        // even after mNextEvent has moved on.
        const Event& e = mEvent[mNextEvent];
        ++mEventsTried;
        if (e.mPlace > 0.0f && e.mPlace > payoutMinigameUniform()) {
            if (e.mSlot >= 1 && e.mSlot <= static_cast<s32>(kSlots)) {
                s32 v = e.mDice;
                // Special dice are raised to a multiple of ten: 12 becomes 20, while 20 stays.
                if (special && v % 10 != 0) v = (v / 10 + (v > 0 ? 1 : 0)) * 10;
                if (v != 0) {
                    mSlot[e.mSlot - 1].mValue = v;
                    mSlot[e.mSlot - 1].mState = SLOT_PLACED;
                }
                // Going left to right lets a change carry on: 20, 20, 30 becomes 20, 30, 30 and
                // then 20, 30, 40.
                if (special)
                    for (u32 i = 1; i <= 3; ++i)
                        if (mSlot[i].mState != SLOT_EMPTY && mSlot[i].mValue == mSlot[i - 1].mValue)
                            mSlot[i].mValue = mSlot[i - 1].mValue + 10;
            }
            if (mNextEvent < static_cast<s32>(kEvents) - 1) ++mNextEvent;
        }
        if (e.mAppear > payoutMinigameUniform()) ++mAppearCount;
    }
    mSlotsSet = 0;
    for (const Slot& slot : mSlot) mSlotsSet += slot.mState != SLOT_EMPTY;
    return mAppearCount;
}

// The kind drawn at setup becomes the multiplier if the stake reaches the threshold; otherwise
// mMultiplier keeps its value.
void cQelPayoutMinigame::start() {
    mStarted = 1;
    if (static_cast<s32>(mBet) >= mMultiplierThreshold) mMultiplierReached = 1;
    if (mMultiplierReached) mMultiplier = mDrawnKind;
}

void cQelPayoutMinigame::end() {
    // Keeps a game that has already ended from being booked twice.
    if (mEnded) return;
    if (mBet != 0) {
        // Must precede the seat's booking, which takes mFinalWin. A game without a bet skips both
        // and goes straight to the base class.
        applyMultiplier();
        if (cQelDataSatellite* seat = getSeatData()) {
            // The operator's log: the slot's stake and what the payout
            // table gave it, before the seat books them.
            const u32 unit = static_cast<u32>(mParameter);
            std::printf("station ST%d: slot %u settled, bet %u, win %u\n", mStation + 1, unit,
                        u32{seat->getUnitBet(unit)} + u32{seat->getUnitExtraBet(unit)}, mFinalWin);
            std::fflush(stdout);
            seat->settleMinigame(unit, mFinalWin, static_cast<u32>(mDiceAcquired), mBaseWin);
        }
        if (cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance())
            if (mStation >= 0) payout->setMinigamePlayed(static_cast<u32>(mStation), true);
    }
    cQelPayoutBase::end();
}

void cQelPayoutMinigame::logText(VxStream* stream, const char* text) {
    if (stream) stream->write(text, static_cast<u32>(std::strlen(text)));
}

void cQelPayoutMinigame::logValues(VxStream* stream, const s32* values, u32 count) {
    // Room enough for the comma, the longest 32-bit value with its sign, and the terminator: 13
    // bytes.
    char buf[16];
    for (u32 i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, ",%d", values[i]);
        logText(stream, buf);
    }
}

void cQelPayoutMinigame::writeLogHeader(VxStream* stream) {
    logText(stream, ",ベース,控除");
    logText(stream, ",達成WIN,達成回数,達成回数２");
    logText(stream, ",サイコロ配置数,サイコロ出現数,サイコロ獲得数");
    writeOwnLogHeader(stream);
}

// Writes two fractions and six integers in the order of the eight names in writeLogHeader; a
// change to one needs the same change in the other. In special play mBase is the scaled base, not
// the table's.
void cQelPayoutMinigame::writeLogColumns(VxStream* stream) {
    char buf[96];
    std::snprintf(buf, sizeof buf, ",%f,%f", static_cast<f64>(mBase), static_cast<f64>(mDeduction));
    logText(stream, buf);
    const s32 values[6] = {getAchievementWin(), getAchievementCount(), getAchievementCount2(),
                           mDicePlaced,         mDiceAppeared,         mDiceAcquired};
    logValues(stream, values, 6);
    writeOwnLogColumns(stream);
}
