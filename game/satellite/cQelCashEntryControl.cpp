/*
 * Defines the type data that places cQelCashEntryControl under cQelGameControlBase.
 */
#include "game/satellite/cQelCashEntryControl.h"

VX_DTI_DEFINE(cQelCashEntryControl, cQelGameControlBase, 0);
