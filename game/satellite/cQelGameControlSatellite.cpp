#include "game/satellite/cQelGameControlSatellite.h"

VX_DTI_DEFINE(cQelGameControlSatellite, VxObject, 0);
