#include "engine/postfx/uTangentBlurFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uTangentBlurFilter, uFilter, 0);

void uTangentBlurFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBlurType", &mBlurType);
    list->addMember<VX_TYPE_F32>(this, "mVelocityScale", &mVelocityScale);
}

void uTangentBlurFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene) return;
    nDraw::Texture* tangents = scene->mpTanBuffer;
    nDraw::Texture* copy = scene->getSetResolve(11);
    // A blur type past the program's two passes has no program to draw
    // with: nothing is drawn rather than the copy through whatever program
    // the context holds.
    if (!tangents || !copy || mBlurType > 1) return;
    if (f32* b = draw->writeConstantBlock(OBJ_BLOCK)) b[0] = mVelocityScale;
    // The set and the last sort value are taken inside the pushed state, so
    // that the context's later commands keep their own place.
    const bool pushed = draw->pushState(false);
    draw->setRenderTargetSet(kSet, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | kLastSortValue << 5;
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    const s32 at[2] = {v[0], v[1]};
    draw->copyTargetRect(v, at, copy, 0, 0);
    draw->bindTexture(OBJ_INPUT_A, copy);
    draw->bindTexture(OBJ_TANGENT, tangents);
    useScreenStates(draw, OBJ_BLEND);
    draw->setTechnique(kTechnique, mBlurType);
    const s32 w = static_cast<s32>(draw->mTargetSize & 0xFFFF),
              h = static_cast<s32>((draw->mTargetSize >> 16) & 0x7FFF);
    const s32 source[4] = {0, 0, w, h}, size[2] = {w, h};
    draw->setViewport(v);
    drawScreenQuad(draw, v, source, size);
    if (pushed) draw->popState(false);
}
