/*
 * Keeps the latest constructed object as the live instance; destroying an older one leaves that
 * pointer alone.
 */
#include "game/satellite/cQelPayoutSatellite.h"

VX_DTI_DEFINE(cQelPayoutSatellite, VxObject, 0);

cQelPayoutSatellite* cQelPayoutSatellite::sInstance = nullptr;

cQelPayoutSatellite::cQelPayoutSatellite() { sInstance = this; }

cQelPayoutSatellite::~cQelPayoutSatellite() {
    if (sInstance == this) sInstance = nullptr;
}
