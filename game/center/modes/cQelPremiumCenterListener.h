#pragma once
// Told by the center's link when a station's block has arrived during the
// premium game: steps that station's shot handshake on the center link
// data, so a shot is seen in the frame its block comes in. Frame thread.

#include "game/common/cQelListener.h"

class cQelDataCenter;

class cQelPremiumCenterListener : public nQelNetwork::cQelListener {
    VX_DTI_DECLARE(cQelPremiumCenterListener)

public:
    explicit cQelPremiumCenterListener(u32 station = 0, cQelDataCenter* data = nullptr)
        : mStation(station), mpData(data) {}
    ~cQelPremiumCenterListener() override = default;

    u32 getStation() const { return mStation; }
    void notify() override;

private:
    u32 mStation;
    cQelDataCenter* mpData;
};
