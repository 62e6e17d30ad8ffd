/*
 * Defines the runtime type entry that places uScrollCollision under cUnit.
 */
#include "engine/collision/uScrollCollision.h"

VX_DTI_DEFINE(uScrollCollision, cUnit, 1);
