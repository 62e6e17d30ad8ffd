/*
 * Tracks the live instance: the last object constructed becomes it, and destroying any other
 * object leaves it unchanged.
 */
#include "game/satellite/sQelTestSatellite.h"

VX_DTI_DEFINE(sQelTestSatellite, cSystem, 0);

sQelTestSatellite* sQelTestSatellite::sInstance = nullptr;

sQelTestSatellite::sQelTestSatellite() { sInstance = this; }

sQelTestSatellite::~sQelTestSatellite() {
    if (sInstance == this) sInstance = nullptr;
}
