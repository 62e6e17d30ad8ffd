#pragma once
// Told by the center's link when a station's block has arrived: runs that
// station's block processing on the center link data. Frame thread.

#include "game/common/cQelListener.h"

class cQelDataCenter;

class cQelDataCenterListener : public nQelNetwork::cQelListener {
    VX_DTI_DECLARE(cQelDataCenterListener)

public:
    explicit cQelDataCenterListener(u32 station = 0, cQelDataCenter* data = nullptr)
        : mStation(station), mpData(data) {}
    ~cQelDataCenterListener() override = default;

    u32 getStation() const { return mStation; }
    void notify() override;

private:
    u32 mStation;
    cQelDataCenter* mpData;
};
