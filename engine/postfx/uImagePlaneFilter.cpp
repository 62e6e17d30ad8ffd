/*
 * Draws one texture over the pass's viewport, through a matrix that places it and a blend kind
 * that picks both the blend state and the program. Draw first settles the target and texture, then
 * the blend, then the cube or flat inputs, and finally the quad. Kinds with a program of their own
 * also need a copy of the target, taken just before drawing. The table of kinds drives all of
 * this, and its default program entry marks the kinds that need no copy.
 */
#include "engine/postfx/uImagePlaneFilter.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uImagePlaneFilter, uFilter, 0);

namespace {

struct Kind {
    u32 blend, program, key;
};
// Blend kinds 0-16: the blend-state object, the program entry and its key.
constexpr Kind kKinds[uImagePlaneFilter::kBlendKinds] = {
    {371, 2043, 0x000007FBu}, {404, 2043, 0x000007FBu}, {403, 2043, 0x000007FBu}, {408, 2043, 0x000007FBu},
    {379, 2043, 0x000007FBu}, {415, 2043, 0x000007FBu}, {416, 2043, 0x000007FBu}, {371, 2044, 0x417657FCu},
    {371, 2045, 0x0FE307FDu}, {371, 2046, 0x0200F7FEu}, {371, 2047, 0x854D77FFu}, {371, 2048, 0xB55D3800u},
    {371, 2049, 0xC90E8801u}, {371, 2050, 0x95B2C802u}, {371, 2051, 0x60273803u}, {371, 2052, 0x5C456804u},
    {371, 2053, 0x1A32C805u},
};
constexpr u32 kPlainBlend = 371, kFlatSampler = 364, kCubeSampler = 361;

}  // namespace

uImagePlaneFilter::~uImagePlaneFilter() {
    if (mpTexture) mpTexture->release();
    mpTexture = nullptr;
}

void uImagePlaneFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mColor);
    list->addCustom(this, "mpTexture", "resource", &mpTexture);
    list->addMember<VX_TYPE_S32>(this, "mBlendType", &mBlendType);
    list->addMember<VX_TYPE_FLOAT2>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_FLOAT2>(this, "mScale", &mScale);
    list->addMember<VX_TYPE_F32>(this, "mAngle", &mAngle);
}

// A type outside the table falls back to kind 0, the plain blend with the default program. Type 9,
// for example, gives blend object 371 and program 2046.
void uImagePlaneFilter::blendKind(s32 type, u32* blendObject, u32* program) {
    const Kind& k = kKinds[type >= 0 && type < static_cast<s32>(kBlendKinds) ? type : 0];
    *blendObject = k.blend;
    *program = k.program;
}

// Builds the inverse of the image's placement, since it maps screen to texture: a scale of 2 gives
// a factor of 0.5. With no turn or shift, u then runs from 0.25 to 0.75, so the middle half of the
// texture fills the viewport.
VxMatrix uImagePlaneFilter::textureMatrix(f32 k) const {
    const f32 a = mAngle * kVxDegToRad;
    const f32 c = std::cos(a), s = std::sin(a);
    // A zero scale is not divided by: the axis samples the centre.
    const f32 qx = mScale[0] != 0.0f ? 1.0f / mScale[0] : 0.0f;
    const f32 qy = mScale[1] != 0.0f ? 1.0f / mScale[1] : 0.0f;
    VxMatrix m{};
    m.m[0][0] = qx * c;
    // The aspect k enters the two sine terms so that the turn happens in units of the texture's
    // width. Without it a texture that isn't square would shear as it turns.
    m.m[0][1] = qy * s / k;
    m.m[1][0] = -qx * k * s;
    m.m[1][1] = qy * c;
    // The offsets keep (0.5, 0.5) fixed while mPos is zero, which makes the screen centre the
    // pivot. mPos is subtracted, so a positive x moves the image right. Its y is also in texture
    // widths: with k = 0.5 and scale 1, 0.1 shifts v by 0.2.
    m.m[3][0] = 0.5f - qx * (0.5f * c - 0.5f * k * s + mPos[0]);
    m.m[3][1] = 0.5f - qy * (0.5f * s / k + 0.5f * c + mPos[1] / k);
    m.m[3][3] = 1.0f;
    return m;
}

void uImagePlaneFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    if (!draw || !selectPassTarget(draw)) return;
    const rTexture* resource = mpTexture ? mpTexture->as<rTexture>() : nullptr;
    nDraw::Texture* t = resource ? resource->getTexture() : nullptr;
    if (!t) return;
    const bool pushed = draw->pushState(false);
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(422).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(431).mValue));
    setScreenRaster(draw);
    // Starts from the default program; only kinds 7 to 16 replace it below.
    draw->bindDefault(OBJ_PROGRAM, OBJ_PROGRAM);

    u32 blend = kPlainBlend, program = OBJ_PROGRAM;
    // When the low five bits of the sort word are 12, mBlendType is ignored and the plain blend is
    // used.
    if ((draw->mSortWord & 0x1Fu) != 12) {
        blendKind(mBlendType, &blend, &program);
        if (program != OBJ_PROGRAM) {
            // Direct indexing works here because an out-of-range type has already become kind 0,
            // whose program is the default and never reaches this branch.
            const Kind& k = kKinds[mBlendType];
            bindVariant(draw, OBJ_PROGRAM, k.program, k.key);
        }
    }
    useBlendBinding(draw, blend);

    const bool cube = t->getKind() == nDraw::Texture::KIND_CUBE;
    if (cube) {
        const VxMatrix& iv = *draw->getInverseViewMatrix();
        f32 rows[3][4];
        if (draw->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 4; ++j) rows[i][j] = iv.m[j][i];
        } else {
            const VxVector4 eye = vxRow(iv, 3);
            // Rebuilds the view from the eye along row 2 of the inverse view, with row 1 as up.
            // The first output row then has its three rotation terms negated, which mirrors x; its
            // fourth term is left alone.
            const VxMatrix l = matrixLookAt(eye, vxAdd(eye, vxRow(iv, 2)), vxRow(iv, 1));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 4; ++j) rows[i][j] = l.m[j][i];
            for (int j = 0; j < 3; ++j) rows[0][j] = -rows[0][j];
        }
        if (f32* b = draw->writeConstantBlockSized(OBJ_ORIENTATION, 12)) std::memcpy(b, rows, sizeof rows);
        draw->bindTexture(OBJ_CUBE, t);
    } else {
        draw->bindTexture(OBJ_IMAGE, t);
    }
    // Twenty floats: the colour in the first four, the texture matrix in the other sixteen. A 1024
    // x 512 texture passes k = 0.5.
    if (f32* b = draw->writeConstantBlockSized(OBJ_BLOCK, 20)) {
        std::memcpy(b, &mColor, sizeof mColor);
        const VxMatrix m = textureMatrix(static_cast<f32>(t->getHeight()) / static_cast<f32>(t->getWidth()));
        std::memcpy(b + 4, &m, sizeof m);
    }
    // The variant combines two choices: 1 for a cube map and 2 for a program that reads the copy,
    // so a cube map with such a program uses 3.
    u32 variant = cube ? 1 : 0;
    if (program != OBJ_PROGRAM) {
        nDraw::Scene* scene = draw->getScene();
        nDraw::Texture* copy = scene ? scene->getSetResolve(22) : nullptr;
        // The program combines the image with the pixels beneath it, and it can't read the target
        // it is writing, so it reads this copy.
        if (copy) draw->copyTargetToTexture(copy, 0, 0);
        draw->bindTexture(OBJ_COPY, copy);
        variant += 2;
    }
    draw->setTechnique(kImageTechnique, variant);
    draw->bindDefault(OBJ_SAMPLER, cube ? kCubeSampler : kFlatSampler);
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    const s32 size[2] = {static_cast<s32>(t->getWidth()), static_cast<s32>(t->getHeight())};
    const s32 source[4] = {0, 0, size[0], size[1]};
    draw->setViewport(v);
    drawScreenQuad(draw, v, source, size);
    draw->bindDefault(OBJ_DOWN_SWITCH, OBJ_DOWN_SWITCH);
    if (pushed) draw->popState(false);
}
