/*
 * Defines the button's type record under its base class, plus its destructor.
 */
#include "game/satellite/seat/uQelGUIBetButtonEx.h"

VX_DTI_DEFINE(cQelCockpitSatellite::uQelGUIBetButtonEx, uExtGUIInstantDisp, 0);

cQelCockpitSatellite::uQelGUIBetButtonEx::~uQelGUIBetButtonEx() = default;
