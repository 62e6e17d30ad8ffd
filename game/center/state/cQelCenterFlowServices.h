#pragma once
// What the center's features reach of its game flow: the center's data, the
// link, the view control, the game control and the test-mode right groups,
// and the stations' listeners on the link. The flow derives from it and is
// its one instance while it lives, so the features below the flow ask here
// and never include the flow itself. Frame thread only.

#include "engine/base/VxTypes.h"
#include "game/center/state/QelCenterNames.h"

class cQelDataCenter;
class cQelGameControlCenter;
class cQelNetwork2Center;
struct cQelCenterRecordAccess;
namespace nQelNetwork {
class cQelListener;
}

class cQelCenterFlowServices {
public:
    // The live game flow, or null while none exists.
    static cQelCenterFlowServices* getInstance() { return spInstance; }

    virtual cQelDataCenter* getDataCenter() const = 0;
    virtual cQelNetwork2Center* getLink() const = 0;
    virtual cQelViewControl* getViewControl() const = 0;
    virtual cQelGameControlCenter* getGameControl() const = 0;
    // The right groups; null before the link has started.
    virtual const cQelCenterRecordAccess* getRecordAccess() const = 0;
    virtual void addStationListener(u32 station, nQelNetwork::cQelListener* listener) = 0;
    virtual void removeStationListener(u32 station, nQelNetwork::cQelListener* listener) = 0;

    cQelCenterFlowServices(const cQelCenterFlowServices&) = delete;
    cQelCenterFlowServices& operator=(const cQelCenterFlowServices&) = delete;

protected:
    cQelCenterFlowServices();
    virtual ~cQelCenterFlowServices();

private:
    static cQelCenterFlowServices* spInstance;
};
