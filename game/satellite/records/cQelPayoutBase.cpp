/*
 * Holds the steps the payout objects share: binding to a station, scaling the win and committing
 * the result. Binding comes first, since the commit goes by the station it stores. Ending then
 * adds the bet and final win to that station's pending amounts, writes the log line and sets a
 * flag that stops a second commit.
 */
#include "game/satellite/records/cQelPayoutBase.h"

#include <time.h>

#include "game/satellite/records/cQelPayoutLog.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelPayoutBase, VxObject, 1);

VxRandom cQelPayoutBase::sRandom;

cQelPayoutBase::cQelPayoutBase() : mStartTime(static_cast<s64>(::time(nullptr))) {}

f32 cQelPayoutBase::getPayoutMultiplier(s32 kind) {
    static constexpr f32 kValues[8] = {1.0f, 1.0f, 1.2f, 1.5f, 2.0f, 3.0f, 4.0f, 5.0f};
    return kind >= 1 && kind <= 7 ? kValues[kind] : 1.0f;
}

void cQelPayoutBase::applyMultiplier() {
    // Kind 3 with a base win of 5 gives 7.5 + 0.5 = 8; kind 2 with 4 gives 4.8 + 0.5 = 5.3, cut to
    // 5.
    mFinalWin = static_cast<u32>(getPayoutMultiplier(mMultiplier) * static_cast<f32>(mBaseWin) + 0.5f);
}

void cQelPayoutBase::bindStation(s32 station) {
    mStation = station;
    // A negative station is only stored; the credit room noted earlier stays.
    if (station < 0) return;
    cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    // Passes on mKind, so the kind must be set before binding.
    if (payout) payout->getManagedData(static_cast<u32>(station))->bindGame(static_cast<u32>(mKind));
    const cQelDataSatellite* seat = getSeatData();
    mCreditRoom = seat ? static_cast<s32>(seat->getCreditRoom()) : 0;
}

cQelDataSatellite* cQelPayoutBase::getSeatData() const {
    if (mpSeatData) return mpSeatData;
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow && mStation >= 0 ? flow->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

void cQelPayoutBase::writeLogLine() {
    cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    if (cQelPayoutLog* log = payout ? payout->getLog() : nullptr; log && getClassName()) log->write(*this);
}

void cQelPayoutBase::end() {
    if (mEnded) return;
    if (mBet != 0 || mFinalWin != 0 || mLogAlways) {
        cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
        if (payout && mStation >= 0)
            payout->getManagedData(static_cast<u32>(mStation))->addPending(static_cast<u32>(mKind), mFinalWin, mBet);
        writeLogLine();
    }
    // Set even when there was nothing to commit.
    mEnded = 1;
}
