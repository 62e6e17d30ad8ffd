/*
 * Keeps the latest constructed flow as the instance; a destructor clears the pointer only if it is
 * its own.
 */
#include "game/center/state/cQelCenterFlowServices.h"

cQelCenterFlowServices* cQelCenterFlowServices::spInstance = nullptr;

cQelCenterFlowServices::cQelCenterFlowServices() { spInstance = this; }

cQelCenterFlowServices::~cQelCenterFlowServices() {
    if (spInstance == this) spInstance = nullptr;
}
