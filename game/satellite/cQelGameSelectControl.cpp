/*
 * Defines the type data that places cQelGameSelectControl under cQelGameControlBase.
 */
#include "game/satellite/cQelGameSelectControl.h"

VX_DTI_DEFINE(cQelGameSelectControl, cQelGameControlBase, 0);
