#include "engine/render/material/Material.h"

VX_DTI_DEFINE_NAMED(nDraw::Material, "nDraw::Material", nDraw::Resource, 0);
