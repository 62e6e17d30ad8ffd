/*
 * Drives a followed model: the second pass applies the link and then runs the base updates, while
 * drawing picks the transparency by viewport and the primitive path by the symmetry flag.
 */
#include "engine/effect/uSynchroModel.h"

#include "engine/render/draw/cDraw.h"

// Hidden: made by the model generator, never by name from data.
VX_DTI_DEFINE(uSynchroModel, uModelSymmetry, 2);

void uSynchroModel::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    mSynchro.apply(this);
    // Called by hand after the link is applied, since this class's move() is empty.
    uModelSymmetry::move();
    uModelSymmetry::movePassB();
}

void uSynchroModel::draw(cDraw* context) {
    // Refreshed at every draw because the factor differs by viewport; a view index of 12 or more
    // gives 0.
    mTransparency = getViewFactor(context->mView);
    uModelSymmetry::draw(context);
}

void uSynchroModel::drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials,
                                   const VxVector4& sortPosition, s32 cullMask, s32 shadowCull) {
    if (mSymmetry)
        uModelSymmetry::drawPrimitives(context, model, materials, sortPosition, cullMask, shadowCull);
    else
        uBaseModel::drawPrimitives(context, model, materials, sortPosition, cullMask, shadowCull);
}

void uSynchroModel::setLink(u16 viewWord, u16 viewportMask, const f32 factors[kViewports]) {
    mSynchro.mViewWord = viewWord;
    mSynchro.mViewportMask = viewportMask;
    for (u32 i = 0; i < kViewports; ++i) mViewFactor[i] = factors[i];
}

void uSynchroModel::setFog(bool on, f32 distance, const VxVector4& position) {
    mFogOn = on ? 1 : 0;
    mFogDistance = distance;
    // Only the point is kept; w is forced to 0.
    mFogPosition = {position.x, position.y, position.z, 0.0f};
}

void uSynchroModel::clearLightSet() {
    mLightSet.clearParts();
    mLightSet.mKind = 0;
}
