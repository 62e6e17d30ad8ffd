#include "game/satellite/state/cQelSatelliteFlowServices.h"

cQelSatelliteFlowServices* cQelSatelliteFlowServices::spInstance = nullptr;

cQelSatelliteFlowServices::cQelSatelliteFlowServices() { spInstance = this; }

cQelSatelliteFlowServices::~cQelSatelliteFlowServices() {
    if (spInstance == this) spInstance = nullptr;
}
