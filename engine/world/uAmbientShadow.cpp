/*
 * Draws a projector's volume as a box into the ambient mask target set and hands the shader the
 * matrices and decay values it needs. The move pass turns the position and direction into world
 * space, through the parent's joint when there is one, and draw reads those results, so movePassB
 * has to run first. Drawing is skipped when the scene has no ambient mask. The matrix, decay and
 * blend helpers leave the recorder alone; draw applies their results between its state push and
 * pop.
 */
#include "engine/world/uAmbientShadow.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uAmbientShadow, cUnit, 0);

namespace {

constexpr u32 kTriangleStrip = 4;
// One strip covers all six faces. The first eight indices give the far, bottom and near faces, the
// repeated 1 and 6 make four degenerate triangles that jump to the left face, and the rest add the
// top and right faces: 16 triangles, 12 of them visible.
constexpr u16 kBoxIndices[18] = {4, 5, 6, 7, 2, 3, 0, 1, 1, 6, 6, 2, 4, 0, 5, 1, 7, 3};
// Corners in the projector's clip space, x and y from -1 to 1 and z from 0 to 1, so the inverse
// projector matrix carries them to the volume's world corners.
constexpr f32 kBox[8][4] = {{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1},
                            {-1, 1, 1, 1}, {1, 1, 1, 1}, {-1, -1, 1, 1}, {1, -1, 1, 1}};

nDraw::Texture* deviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

}  // namespace

uAmbientShadow::uAmbientShadow() { mDrawMode = 0x13; }

uAmbientShadow::~uAmbientShadow() { setTexture(nullptr); }

void uAmbientShadow::setTexture(cResource* texture) {
    // The new reference is taken before the old one is dropped, so setting the texture already
    // held cannot free it in between.
    if (texture) texture->addRef();
    if (mpTexture) mpTexture->release();
    mpTexture = texture;
}

void uAmbientShadow::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mAmbientMaskGroup", &mAmbientMaskGroup);
    list->addMember<VX_TYPE_U32>(this, "mBlendType", &mBlendType);
    list->addMember<VX_TYPE_U32>(this, "mPriority", &mPriority);
    list->addAccessor<VX_TYPE_CLASSREF, &uAmbientShadow::getParent, &uAmbientShadow::setParent>(
        this, "mpParent", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_U32>(this, "mProjectionType", &mProjectionType);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
    list->addMember<VX_TYPE_F32>(this, "mStartDecay", &mStartDecay);
    list->addMember<VX_TYPE_F32>(this, "mEndDecay", &mEndDecay);
    list->addMember<VX_TYPE_F32>(this, "mSpread", &mSpread);
    list->addMember<VX_TYPE_F32>(this, "mIntensity", &mIntensity);
    list->addAccessorCustom<&uAmbientShadow::getTexture, &uAmbientShadow::setTextureProperty>(this, "mpTexture",
                                                                                              "resource");
    list->addMember<VX_TYPE_F32>(this, "mSize", &mSize);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDir", &mDir);
    list->addMember<VX_TYPE_F32>(this, "mFov", &mFov);
}

void uAmbientShadow::movePassB() {
    cUnit* parent = mpParent.get();
    // An inactive parent is unlinked for good, and the local position and direction then serve as
    // the world values.
    if (parent && !parent->isActive()) {
        mpParent = nullptr;
        parent = nullptr;
    }
    auto* coord = parent ? parent->as<uCoord>() : nullptr;
    const VxMatrix* m = coord ? coord->getWorldMatrix(mParentNo) : nullptr;
    if (m) {
        mWorldPos = vxTransformPoint(vxVector(mPos.x, mPos.y, mPos.z), *m);
        mWorldDir = vxTransformVector(vxVector(mDir.x, mDir.y, mDir.z), *m);
    } else {
        mWorldPos = mPos;
        mWorldDir = mDir;
    }
    mWorldPos.w = 0.0f;
    mWorldDir.w = 0.0f;
}

VxMatrix uAmbientShadow::projectorMatrix() const {
    const VxVector4 eye = vxVector(mWorldPos.x, mWorldPos.y, mWorldPos.z, 1.0f);
    if (mProjectionType == 0) {
        // This type looks straight down and ignores mWorldDir. The up vector is +z because +y
        // would be parallel to the view direction.
        const VxMatrix view = matrixLookAt(eye, vxSub(eye, vxVector(0, 1, 0)), vxVector(0, 0, 1));
        return vxMul(view, matrixOrthographic(mSize, mSize, mStart, mEnd));
    }
    if (mProjectionType == 1) {
        const VxMatrix view =
            matrixLookAt(eye, vxAdd(eye, vxVector(mWorldDir.x, mWorldDir.y, mWorldDir.z)), vxVector(0, 1, 0));
        return vxMul(view, matrixPerspective(mStart, mEnd, mFov * kVxDegToRad, 1.0f));
    }
    return vxIdentity();
}

void uAmbientShadow::decayValues(f32 out[3]) const {
    // With the default values the range is 100 - 1 = 99, giving 1/99, 99/10 = 9.9 and 99/50 =
    // 1.98. An empty or reversed range takes the fixed values below instead of dividing by zero or
    // a negative range.
    if (mStart < mEnd) {
        const f32 range = mEnd - mStart;
        out[0] = 1.0f / range;
        out[1] = range / mStartDecay;
        out[2] = range / mEndDecay;
    } else {
        out[0] = 1.0f, out[1] = 0.0f, out[2] = 1.0f;
    }
}

// Group 3 takes the first branch whatever the blend type. Type 0 with group 2 gives pass 0 and
// blend 622; another type with group 1 gives pass 1 and blend 625. A group above 3 with type 0
// yields blend 0, which draw takes as no blend binding.
bool uAmbientShadow::passAndBlend(u32 blendType, u32 group, u32* pass, u32* blend) {
    if (group == 3 || blendType == 0) {
        *pass = 0;
        *blend = group <= 3 ? 620 + group : 0;
        return true;
    }
    if (group > 3) return false;
    *pass = 1;
    *blend = 624 + group;
    return true;
}

void uAmbientShadow::draw(cDraw* draw) {
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene || !scene->mpAmbientMask) return;
    const bool pushed = draw->pushState(false);
    draw->setRenderTargetSet(kAmbientMaskSet, false);
    // The low five bits of the sort word stay and the priority fills the bits above them: 4096
    // becomes 0x20000.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | mPriority << 5;

    f32 decay[3];
    decayValues(decay);
    const VxMatrix m = projectorMatrix();
    if (mProjectionType == 0) nScreenPass::bindVariant(draw, OBJ_PROJECTION, 2641, 0x6ADA4A51u);
    if (mProjectionType == 1) nScreenPass::bindVariant(draw, OBJ_PROJECTION, 2642, 0xCC5F8A52u);

    u32 pass = 0, blend = 0;
    if (passAndBlend(mBlendType, mAmbientMaskGroup, &pass, &blend)) {
        draw->setTechnique(kTechnique, pass);
        if (blend) nScreenPass::useBlendBinding(draw, blend);
    }
    draw->setVertexFormat(0, kVertexFormat);

    f32 spread = 1.0f;
    if (nDraw::Texture* t = deviceTexture(mpTexture)) {
        draw->bindTexture(OBJ_TEXTURE, t);
        nScreenPass::bindVariant(draw, OBJ_SHAPE, 2644, 0xABED5A54u);
    } else if (mSpread > 0.0f) {
        spread = 2.0f / mSpread;
        nScreenPass::bindVariant(draw, OBJ_SHAPE, 2646, 0x83108A56u);
    } else {
        nScreenPass::bindVariant(draw, OBJ_SHAPE, 2645, 0xB27E7A55u);
    }
    // Without a read-only depth texture, a binding left by an earlier draw is cleared so that it
    // is not sampled here.
    if (scene->mpDepthStencilRO)
        draw->bindTexture(OBJ_DEPTH, scene->mpDepthStencilRO);
    else if (draw->getBinding(OBJ_DEPTH).mValue != 0)
        draw->setBinding(OBJ_DEPTH, 0, 0);
    draw->setPrimitive(kTriangleStrip);

    if (f32* b = draw->writeConstantBlockSized(OBJ_BLOCK, kBlockWords)) {
        // A: box corner to the camera's clip space; B: a pixel's (u, v,
        // depth, 1) to the projector's (u, v, depth, w).
        VxMatrix inverseM{};
        vxInverseOrIdentity(m, &inverseM);
        const VxMatrix a = vxMul(inverseM, *draw->getViewProjectionMatrix());
        const f32* s = draw->getScreenBlock();
        VxMatrix screen = vxIdentity();
        // A missing screen block or a zero size keeps the identity and avoids a division by zero.
        if (s && s[2] != 0.0f && s[3] != 0.0f) {
            screen.m[0][0] = 1.0f / s[2];
            screen.m[1][1] = 1.0f / s[3];
            screen.m[3][0] = -s[0];
            screen.m[3][1] = -s[1];
        }
        // Maps clip x and y to texture coordinates with y flipped: (-1, 1) goes to (0, 0) and (1,
        // -1) to (1, 1). The offsets sit in the row multiplied by w, so they hold before the
        // perspective divide.
        VxMatrix bias{};
        bias.m[0][0] = 0.5f, bias.m[1][1] = -0.5f, bias.m[2][2] = 1.0f;
        bias.m[3][0] = 0.5f, bias.m[3][1] = 0.5f, bias.m[3][3] = 1.0f;
        const VxMatrix bm = vxMul(vxMul(vxMul(screen, *draw->getViewMatrix5()), m), bias);
        std::memcpy(b, &a, sizeof a);
        std::memcpy(b + 16, &bm, sizeof bm);
        b[32] = 0.0f;
        b[33] = decay[0], b[34] = decay[1], b[35] = decay[2];
        b[36] = spread;
        b[37] = mIntensity;
    }
    draw->commitState();
    u16* indices = nullptr;
    void* v = draw->allocVertexDataFormat(0, 8, 18, 16, &indices);
    if (v && indices) {
        std::memcpy(v, kBox, sizeof kBox);
        std::memcpy(indices, kBoxIndices, sizeof kBoxIndices);
    }
    draw->endDraw();
    if (pushed) draw->popState(false);
}
