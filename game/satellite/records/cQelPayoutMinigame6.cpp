/*
 * Carries a bonus run across games and draws the balloon stacks. readTable() takes the carry and
 * the achieved total from the seat's data, judge() adjusts the total as the bet grows and, once
 * started, draws stacks, and end() writes both values back or resets them. takeCarry() has to run
 * before the first judge(), which measures the first bet against the setting value stored there.
 * Without seat data the run starts afresh and is not kept.
 */
#include "game/satellite/records/cQelPayoutMinigame6.h"

#include <math.h>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelPayoutMinigame6, cQelPayoutMinigame, 0);

const VxDTI* cQelPayoutMinigame6::getTableClass() const { return &rQelPayoutMinigame6::DTI; }

namespace {
VxRandom& payoutMinigame6PayoutRandom() { return cQelPayoutBase::sRandom; }

// The stack codes of a lane's draw, top to bottom.
void stackOf(u32 lane, s32 draw, s32 (&out)[3]) {
    out[0] = out[1] = out[2] = 0;
    switch (draw) {
        case cQelPayoutMinigame6::STACK_ONE: out[0] = 1; break;
        case cQelPayoutMinigame6::STACK_TWO: out[0] = out[1] = 1; break;
        case cQelPayoutMinigame6::STACK_THREE:
            // The tops 3 and 2 belong to the draws of lanes 0 and 1, but judge() shuffles the
            // lanes afterwards, so they can end up in another lane.
            out[0] = lane == 0 ? 3 : lane == 1 ? 2 : 1;
            out[1] = out[2] = 1;
            break;
        default: break;
    }
}
}  // namespace

void cQelPayoutMinigame6::readTable(const rQelPayoutMinigame& table) {
    mChangeRate = table.getF32(1604);
    for (u32 i = 0; i < 4; ++i) {
        mMystro[i] = table.getRange(1608 + 16 * i);
        mMystro[i].mCentre *= mFactor;
        mMystro[i].normalise();
        mStackRange[i] = table.getRange(1672 + 16 * i);
        mStackRange[i].mCentre *= mFactor;
        mStackRange[i].normalise();
    }
    for (u32 i = 0; i < kRow; ++i) mRowTable[i] = table.getS32(1736 + 4 * i);
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < kFeverColumns; ++c) mFeverTable[r][c] = table.getS32(1856 + 4 * (r * kFeverColumns + c));
    mRainbowShare = mFactor * 0.5f;
    // The carry and the achieved total of the last game on this slot.
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    const cQelDataCommonSatellite* common = flow ? flow->getDataCommon() : nullptr;
    const u16 setting = common && mStation >= 0 ? common->getSettingValue(static_cast<u32>(mStation)) : u16(0);
    const cQelDataSatellite* seat = cQelSatelliteFlowServices::seatData(mStation);
    const u32 slot = static_cast<u32>(mParameter);
    takeCarry(seat ? seat->getUnitCountC(slot) : u16(0), seat ? seat->getUnitCountD(slot) : u16(0), setting);
}

void cQelPayoutMinigame6::takeCarry(u16 carry, u16 bonusValue, u16 settingValue) {
    mSettingValue = settingValue;
    mCarry = carry;
    // A carry of 0 means a new run, worth 20 times the setting value: 50 gives 1000. Otherwise the
    // stored total continues.
    mAchievement = carry == 0 ? 20 * static_cast<s32>(settingValue) : static_cast<s32>(bonusValue);
}

void cQelPayoutMinigame6::start() {
    cQelPayoutMinigame::start();
    // The price is rounded up: a bet of 10 at a rate of 0.25 costs 3.
    mChangePrice = static_cast<u32>(ceilf(static_cast<f32>(mBet) * mChangeRate));
    mStartedWithBet = mBet != 0 ? 1 : 0;
}

bool cQelPayoutMinigame6::judge() {
    if (!mStarted) {
        if (mBet == 0) return true;
        if (mBet > mPreviousBet) {
            // The first bet is measured against the setting value, so the rise can be negative. In
            // a new run at setting 50, a bet of 1 takes the total from 1000 down to 902, and
            // raising it to 50 adds the 98 back. From a carry of 472, where the minimum of 28 pops
            // reaches the goal, the rise counts once instead of twice.
            const u32 reference = mPreviousBet != 0 ? mPreviousBet : mSettingValue;
            const s32 rise = static_cast<s32>(mBet) - static_cast<s32>(reference);
            mAchievement += mCarry < kBonusGoal - kMinimumPops ? 2 * rise : rise;
        }
        for (u32 i = 0; i < kLines; ++i) mLineWin[i] = pointValue(mBet, static_cast<f32>(i));
        placeDice(static_cast<s32>(mBet), static_cast<s32>(mPreviousBet), mSpecial != 0);
        mPreviousBet = mBet;
        return true;
    }
    VxRandom& random = payoutMinigame6PayoutRandom();
    s32 lanes[4][3];
    for (u32 l = 0; l < 4; ++l) stackOf(l, mStackRange[l].drawInt(random), lanes[l]);
    for (int round = 0; round < 4; ++round) {
        const u32 bits = random.next();
        for (u32 k = 0; k < 3; ++k) {
            // A set bit swaps two neighbouring lanes whole, so the rows keep their order. Bits 0
            // and 1 together swap lanes 0 and 1, then 1 and 2, which carries lane 0 to place 2.
            if (((bits >> k) & 1u) == 0) continue;
            for (u32 r = 0; r < 3; ++r) {
                const s32 swap = lanes[k][r];
                lanes[k][r] = lanes[k + 1][r];
                lanes[k + 1][r] = swap;
            }
        }
    }
    for (u32 l = 0; l < 4; ++l)
        for (u32 r = 0; r < 3; ++r) mStack[l * 3 + r] = lanes[l][r];
    return true;
}

s32 cQelPayoutMinigame6::drawMystro(bool fever) {
    VxRandom& random = payoutMinigame6PayoutRandom();
    const cQelPayoutRange* pair = &mMystro[fever ? 2 : 0];
    if (cQelPayoutSatellite::drawUniform() < pair[0].draw(random)) return 4;
    // Reached only when the first test fails. With thresholds of 0.1 and 0.2 the results are 4 at
    // 10%, 3 at 18% and 2 at 72%.
    if (cQelPayoutSatellite::drawUniform() < pair[1].draw(random)) return 3;
    return 2;
}

s32 cQelPayoutMinigame6::nextFeverColour() {
    const s32 colour = mFeverColour;
    mFeverColour = (mFeverColour + 1) % 5;
    return colour;
}

u32 cQelPayoutMinigame6::getBonusProgress() const {
    if (mStarted && !mStartedWithBet) return 0;
    const u32 progress = mCarry + mPops;
    return progress < kBonusGoal ? progress : kBonusGoal;
}

bool cQelPayoutMinigame6::isBonusDue() const {
    return mBonusCount == 0 && mStartedWithBet && mCarry + mPops >= kBonusGoal;
}

void cQelPayoutMinigame6::end() {
    if (mEnded) return;
    cQelDataSatellite* seat = cQelSatelliteFlowServices::seatData(mStation);
    const u32 slot = static_cast<u32>(mParameter);
    // The run goes on only with at least 28 pops and no bonus: a carry of 100 and 30 pops save
    // 130, while 27 pops save 0 and the next game begins a new run.
    if (mPops >= kMinimumPops && mBonusCount == 0) {
        mCarry += mPops;
        // The seat takes 16 bits; without the cap, 65536 would be stored as 0 and read back as a
        // new run.
        if (mCarry > 0xFFFFu) mCarry = 0xFFFFu;
        if (seat)
            seat->setUnitCountD(slot,
                                static_cast<u16>(mAchievement < 0            ? 0
                                                     : mAchievement > 0xFFFF ? 0xFFFF
                                                                             : mAchievement));
    } else {
        mCarry = 0;
        if (seat) seat->setUnitCountD(slot, 0);
    }
    if (seat) seat->setUnitCountC(slot, static_cast<u16>(mCarry));
    cQelPayoutMinigame::end();
}

void cQelPayoutMinigame6::writeOwnLogHeader(VxStream* stream) {
    logText(stream, ",キャラ選択回数");
    logText(stream, ",合計バルーン数,ノーマル,キャラ,金,レインボー,Mystro,Barbo");
    logText(stream, ",FEVER回数,Fバルーン数,F,E,V,E,R");
}

void cQelPayoutMinigame6::writeOwnLogColumns(VxStream* stream) {
    logValues(stream, {mChanges});
    // The balloons of no column of their own (the dice among them) count as
    // normal; the fever letters have theirs below.
    const u32 own = mCharaPops + mGoldPops + mRainbowPops + mMystroPops + mBarboPops + mFeverBalloonPops;
    // The comparison keeps the unsigned difference from wrapping should own exceed mPops.
    logValues(stream,
              {mPops, mPops > own ? mPops - own : 0u, mCharaPops, mGoldPops, mRainbowPops, mMystroPops, mBarboPops});
    // The cast gives both entries one type, which logValues needs to deduce T from the list.
    logValues(stream, {static_cast<u32>(mFeverTimes), mFeverPops});
    logValues(stream, mFeverStockPops);
}
