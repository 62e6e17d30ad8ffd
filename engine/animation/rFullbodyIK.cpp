/*
 * Defines only the type information; the settings' defaults are member initialisers.
 */
#include "engine/animation/rFullbodyIK.h"

VX_DTI_DEFINE_UNLISTED(rFullbodyIK, cResource, 0);
