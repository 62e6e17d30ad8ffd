#pragma once
// A model drawn through the symmetry state: each material's symmetry mode
// binds one of the recorder's two symmetry sources, every primitive selects
// the symmetry raster switch, and its sort key is the depth alone. The
// base of the models that particles carry into the scene.
//
// Threads: as uBaseModel.

#include "engine/model/uBaseModel.h"

class uModelSymmetry : public uBaseModel {
    VX_DTI_DECLARE(uModelSymmetry)

public:
    uModelSymmetry() = default;
    ~uModelSymmetry() override = default;

    void drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials, const VxVector4& sortPosition,
                        s32 cullMask, s32 shadowCull) override;
};
