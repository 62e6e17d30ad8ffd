/*
 * Both counters share one update path: it drains the board's count through the virtual
 * takeBoardCount, which picks the driver's coin or medal counter, and adds it to the count.
 */
#include "game/satellite/mechanics/cQelSatelliteMechaCoin.h"

#include "engine/core/VxPropertyList.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"

VX_DTI_DEFINE(cQelSatelliteMechaCoin, VxObject, 0);
VX_DTI_DEFINE(cQelSatelliteMechaMedal, cQelSatelliteMechaCoin, 0);

void cQelSatelliteMechaCoin::update() {
    // The take runs even with reading off, so medals or coins from that time cannot turn up once
    // reading is enabled again.
    const s32 n = takeBoardCount();
    // The board's batches are never negative (its reader refuses signs).
    if (n > 0 && mReadEnabled) mCount += static_cast<u32>(n);
}

s32 cQelSatelliteMechaCoin::takeBoardCount() {
    // The low bit of the station picks the board's seat: station 5 reads seat 1. The sign check
    // matters because -1 & 1 is also 1, so an unassigned counter would drain seat 1.
    return mpDriver && mStation >= 0 ? mpDriver->takeCoinCount(static_cast<u32>(mStation) & 1, &mBatch) : 0;
}

s32 cQelSatelliteMechaMedal::takeBoardCount() {
    return mpDriver && mStation >= 0 ? mpDriver->takeMedalCount(static_cast<u32>(mStation) & 1, &mBatch) : 0;
}

void cQelSatelliteMechaCoin::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "サテライト番号", &mStation);
    list->addMember<VX_TYPE_S32>(this, "制御番号", &mControl);
    list->addMember<VX_TYPE_U32>(this, "カウント数", &mCount);
    list->addMember<VX_TYPE_BOOL>(this, "ロック状態", &mLocked);
    list->addMember<VX_TYPE_BOOL>(this, "読み取り有効", &mReadEnabled);
}
