/*
 * Defines the type record of the nested class and its defaulted destructor.
 */
#include "game/satellite/screens/uQelGUIBetButtonEx.h"

VX_DTI_DEFINE(cQelCockpitSatellite::uQelGUIBetButtonEx, uExtGUIInstantDisp, 0);

cQelCockpitSatellite::uQelGUIBetButtonEx::~uQelGUIBetButtonEx() = default;
