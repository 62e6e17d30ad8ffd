/*
 * Registers the layout class with the engine as a uExtGUI.
 */
#include "game/center/modes/uQelEmergencyCenterLayout.h"

VX_DTI_DEFINE(uQelEmergencyCenterLayout, uExtGUI, 0);
