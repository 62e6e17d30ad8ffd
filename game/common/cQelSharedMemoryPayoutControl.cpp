/*
 * Holds two records per station in one group, the six control records first and the six difference
 * records behind them, and finds each by that position. Bets and wins are summed into the
 * difference record, while the totals are read from the control record, so an added bet does not
 * show in the getters by itself. Both use one layout: the station's bet and win, then a bet and
 * win pair per minigame.
 */
#include "game/common/cQelSharedMemoryPayoutControl.h"

#include "engine/core/VxString.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordPayoutControl.h"
#include "game/common/cQelSeatServices.h"

VX_DTI_DEFINE(cQelSharedMemoryPayoutControl, VxObject, 0);

void cQelSharedMemoryPayoutControl::buildKeys() {
    VxString key;
    for (u32 st = 1; st <= kStations; ++st) {
        key.format("payout_ctrl_st%d", st);
        addRecord(new cQelRecordPayoutControl(key.getText()));
    }
    // Must stay behind the control loop: getDifference adds kStations to the index, so station 0
    // is record 6, payout_diff_st1.
    for (u32 st = 1; st <= kStations; ++st) {
        key.format("payout_diff_st%d", st);
        addRecord(new cQelRecordPayoutDifferent(key.getText()));
    }
}

cQelRecordPayoutControl* cQelSharedMemoryPayoutControl::getControl(u32 station) const {
    return station < kStations ? dynamic_cast<cQelRecordPayoutControl*>(getRecord(station)) : nullptr;
}

cQelRecordPayoutDifferent* cQelSharedMemoryPayoutControl::getDifference(u32 station) const {
    return station < kStations ? dynamic_cast<cQelRecordPayoutDifferent*>(getRecord(kStations + station)) : nullptr;
}

void cQelSharedMemoryPayoutControl::addValues(u32 station, u32 index, s32 bet, s32 win) {
    // Wrapping sums, as the center adds the changes it sees; an addition
    // that another program's write overtook is added again on its values.
    cQelRecordBase::change(getDifference(station), [index, bet, win](cQelRecordPayoutDifferent& x) {
        // Added as unsigned because signed overflow is undefined in C++.
        x.mValue[index] = static_cast<s32>(static_cast<u32>(x.mValue[index]) + static_cast<u32>(bet));
        x.mValue[index + 1] = static_cast<s32>(static_cast<u32>(x.mValue[index + 1]) + static_cast<u32>(win));
    });
}

void cQelSharedMemoryPayoutControl::addDifference(u32 station, s32 bet, s32 win) { addValues(station, 0, bet, win); }

void cQelSharedMemoryPayoutControl::addMinigameDifference(u32 station, u32 minigame, s32 bet, s32 win) {
    // Slots 0 and 1 hold the station's own pair, so minigame 0 uses 2 and 3, and minigame 5 uses
    // 12 and 13.
    if (minigame < kMinigames) addValues(station, 2 + 2 * minigame, bet, win);
}

u32 cQelSharedMemoryPayoutControl::readValue(u32 station, u32 index) const {
    const cQelRecordPayoutControl* r = getControl(station);
    return r ? r->mValue[index] : 0;
}

u32 cQelSharedMemoryPayoutControl::getTotalBet(u32 station) const { return readValue(station, 0); }
u32 cQelSharedMemoryPayoutControl::getTotalWin(u32 station) const { return readValue(station, 1); }
u32 cQelSharedMemoryPayoutControl::getMinigameBet(u32 station, u32 minigame) const {
    return minigame < kMinigames ? readValue(station, 2 + 2 * minigame) : 0;
}
u32 cQelSharedMemoryPayoutControl::getMinigameWin(u32 station, u32 minigame) const {
    return minigame < kMinigames ? readValue(station, 3 + 2 * minigame) : 0;
}

void cQelSharedMemoryPayoutControl::updateRecords(cQelNetworkSharedMemory* node) {
    // Comes before the early return, so raised difference records are also handled in a program
    // without stations.
    writeRaised(node, kStations, kStations);
    // Without the PC's stations (the center program) no seat is reloaded.
    if (!getCommon()) return;
    nNetwork::nSharedMemory2::Object* memory = node ? node->getMemory() : nullptr;
    for (u32 st = 0; st < kStations; ++st) {
        if (!isOwnStation(st)) continue;
        const cQelRecordPayoutControl* r = getControl(st);
        if (!r || !memory || !memory->findRecordByKey(r->mKey)) continue;
        // Tested for difference, not for greater, so a step from 255 back to 0 still counts as
        // new.
        if (r->mSequence == mSeen[st]) continue;
        mSeen[st] = r->mSequence;
        cQelSeatServices::get().requestReload(st);
    }
}
