/*
 * Registers MaterialNull with the type system as a child of Material.
 */
#include "engine/render/material/MaterialNull.h"

VX_DTI_DEFINE_NAMED(nDraw::MaterialNull, "nDraw::MaterialNull", nDraw::Material, 0);
