#pragma once
// Told by the link when the station word of its station has been stored;
// asks the payout system to reload the seat's rate settings.

#include "game/common/cQelListener.h"

class cQelDataSatelliteListener : public nQelNetwork::cQelListener {
    VX_DTI_DECLARE(cQelDataSatelliteListener)

public:
    explicit cQelDataSatelliteListener(u32 station = 0) : mStation(station) {}
    ~cQelDataSatelliteListener() override = default;

    u32 getStation() const { return mStation; }
    void notify() override;

private:
    u32 mStation;
};
