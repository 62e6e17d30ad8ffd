#pragma once
// What the code of the seats reaches of the satellite's game flow: each
// seat's data, the common data, the link's record groups and versions, the
// view control and the seats' listeners. The flow derives from it and is
// its one instance while it lives, so the features below the flow ask here
// and never include the flow itself. Frame thread only.

#include "engine/base/VxTypes.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;
class cQelSharedMemoryAccess;
namespace nQelNetwork {
class cQelListener;
}

class cQelSatelliteFlowServices {
public:
    // The live game flow, or null while none exists.
    static cQelSatelliteFlowServices* getInstance() { return spInstance; }
    // The seat's data of the station, or null without the game flow.
    static cQelDataSatellite* seatData(s32 station) {
        return spInstance ? spInstance->getDataSatellite(static_cast<u32>(station)) : nullptr;
    }

    virtual cQelDataSatellite* getDataSatellite(u32 station) const = 0;
    virtual cQelDataCommonSatellite* getDataCommon() const = 0;
    virtual cQelSharedMemoryAccess* getSharedMemoryAccess() const = 0;
    virtual cQelViewControl* getViewControl() const = 0;
    // The view control's view of the seat, or null while the flow is idle.
    virtual void* getView(s32 a, s32 b) const = 0;

    virtual bool addStationListener(u32 seat, nQelNetwork::cQelListener* listener) = 0;
    virtual void removeStationListener(u32 seat, nQelNetwork::cQelListener* listener) = 0;
    virtual const char* getMemberVersionText(u32 member) const = 0;
    const char* getCenterVersionText() const { return getMemberVersionText(0); }
    virtual const char* getCenterBoardVersion1() const = 0;
    virtual const char* getCenterBoardVersion2() const = 0;

    cQelSatelliteFlowServices(const cQelSatelliteFlowServices&) = delete;
    cQelSatelliteFlowServices& operator=(const cQelSatelliteFlowServices&) = delete;

protected:
    cQelSatelliteFlowServices();
    virtual ~cQelSatelliteFlowServices();

private:
    static cQelSatelliteFlowServices* spInstance;
};
