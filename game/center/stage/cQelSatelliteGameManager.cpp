/*
 * Tests the six stations' reported states and steps each station's closing exchange as a small
 * state machine. An update() moves a station on by at most one step, and by its own answers, so a
 * slow station does not hold up the others. Without data the tests fail and the exchanges stand
 * still.
 */
#include "game/center/stage/cQelSatelliteGameManager.h"

#include "game/center/state/cQelDataCenter.h"

VX_DTI_DEFINE(cQelSatelliteGameManager, VxObject, 0);

bool cQelSatelliteGameManager::areAllStations(u8 code) const {
    if (!mpData) return false;
    for (u32 s = 0; s < kStations; ++s)
        if (!mpData->isStationState(s, code)) return false;
    return true;
}

bool cQelSatelliteGameManager::areAllStationsIn17or18() const {
    if (!mpData) return false;
    for (u32 s = 0; s < kStations; ++s)
        if (!mpData->isStationState(s, 0x17) && !mpData->isStationState(s, 0x18)) return false;
    return true;
}

bool cQelSatelliteGameManager::areAllBallCounts(u32 n) const {
    if (!mpData) return false;
    for (u32 s = 0; s < kStations; ++s)
        if (mpData->getStationBallCount(s) != n) return false;
    return true;
}

void cQelSatelliteGameManager::update() {
    if (!mpData) return;
    for (u32 s = 0; s < kStations; ++s) {
        // A command and the test of its answer fall in different calls: a station already in state
        // 0x17 gets 0x18 in the first, passes in the second and gets 0x19 in the third.
        switch (mExchange[s]) {
            case Exchange::SendCommand18:
                mpData->setCommand18(s);
                mExchange[s] = Exchange::WaitState17;
                break;
            case Exchange::WaitState17:
                if (mpData->isStationState(s, 0x17)) mExchange[s] = Exchange::SendCommand19;
                break;
            case Exchange::SendCommand19:
                mpData->setCommand19(s);
                mExchange[s] = Exchange::WaitState18;
                break;
            case Exchange::WaitState18:
                if (mpData->isStationState(s, 0x18)) mExchange[s] = Exchange::Idle;
                break;
            default: break;
        }
    }
}
