/*
 * Draws through drawPrimitiveList with the symmetry flag set in the draw options; the unnamed last
 * argument has no effect.
 */
#include "engine/model/uModelSymmetry.h"

VX_DTI_DEFINE(uModelSymmetry, uBaseModel, 0);

void uModelSymmetry::drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials,
                                    const VxVector4& sortPosition, s32 cullMask, s32) {
    PrimitiveDraw how;
    how.mSymmetry = true;
    drawPrimitiveList(context, model, materials, sortPosition, cullMask, how);
}
