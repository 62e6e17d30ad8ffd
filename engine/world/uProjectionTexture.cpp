/*
 * Projects a texture through a projector camera. On the frame thread, move copies a linked
 * camera's view into the projector fields. While recording, draw has setupDraw fill the constants
 * and call the virtual hooks, then draws the projector's volume or the full screen. Both steps
 * take their matrix from getViewProjection, so the area covered and the texture mapping agree as
 * long as the fields do not change between them.
 */
#include "engine/world/uProjectionTexture.h"

#include <algorithm>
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
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(uProjectionTexture, cUnit, 0);

namespace {

constexpr u32 kSwitchEntry = 1195, kSwitchKey = 0x9D8174ABu;
constexpr u32 kVariantEntry = 2354, kVariantKey = 0x8F1F7932u;

nDraw::Texture* projectionTextureDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

// (x, y, z, w) times the matrix, all four columns.
VxVector4 transform4(const VxVector4& p, const VxMatrix& m) {
    // A row vector times the matrix. The w result is kept because callers divide by it after a
    // perspective transform.
    VxVector4 r;
    f32* out = &r.x;
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
    return r;
}

nDraw::Texture* readOnlyDepth(const cDraw* draw) {
    const nDraw::Scene* scene = draw->getScene();
    return scene ? scene->mpDepthStencilRO : nullptr;
}

}  // namespace

uProjectionTexture::uProjectionTexture() { mDrawMode = 1; }

uProjectionTexture::~uProjectionTexture() { setTexture(nullptr); }

void uProjectionTexture::setTexture(cResource* texture) {
    // Setting the same texture again leaves its reference count alone.
    if (texture == mpTexture) return;
    if (texture) texture->addRef();
    if (mpTexture) mpTexture->release();
    mpTexture = texture;
}

void uProjectionTexture::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mDrawPass", &mDrawPass);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mColor);
    list->addMember<VX_TYPE_U32>(this, "mBlendMode", &mBlendMode);
    list->addAccessorCustom<&uProjectionTexture::getTexture, &uProjectionTexture::setTextureProperty>(this, "mpTexture",
                                                                                                      "resource");
    list->addAccessor<VX_TYPE_CLASSREF, &uProjectionTexture::getCamera, &uProjectionTexture::setCamera>(
        this, "mpCamera", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mProjectionMode", &mProjectionMode);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCameraPos", &mCameraPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCameraDir", &mCameraDir);
    list->addMember<VX_TYPE_VECTOR3>(this, "mUpVector", &mUpVector);
    list->addMember<VX_TYPE_F32>(this, "mNear", &mNear);
    list->addMember<VX_TYPE_F32>(this, "mFar", &mFar);
    list->addMember<VX_TYPE_F32>(this, "mWidth", &mWidth);
    list->addMember<VX_TYPE_F32>(this, "mHeight", &mHeight);
    list->addMember<VX_TYPE_F32>(this, "mFov", &mFov);
    list->addMember<VX_TYPE_F32>(this, "mAspectRatio", &mAspectRatio);
    list->addMember<VX_TYPE_F32>(this, "mUVWrap", &mUVWrap);
    list->addMember<VX_TYPE_FLOAT2>(this, "mUVOffset", &mUVOffset);
    list->addMember<VX_TYPE_F32>(this, "mFadeInEnd", &mFadeInEnd);
    list->addMember<VX_TYPE_F32>(this, "mFadeOutStart", &mFadeOutStart);
}

VxMatrix uProjectionTexture::getViewProjection() const {
    const VxVector4 eye = vxVector(mCameraPos.x, mCameraPos.y, mCameraPos.z, 1.0f);
    const VxMatrix view = matrixLookAt(eye, vxAdd(eye, vxVector(mCameraDir.x, mCameraDir.y, mCameraDir.z)), mUpVector);
    // The constant is 1/180, which turns degrees into radians: an mFov of 45 becomes about 0.785.
    const VxMatrix projection = mProjectionMode != 0
        ? matrixPerspective(mNear, mFar, mFov * kVxPi * 0.0055555557f, mAspectRatio)
        : matrixOrthographic(mWidth, mHeight, mNear, mFar);
    return vxMul(view, projection);
}

void uProjectionTexture::move() {
    cUnit* unit = mpCamera.get();
    // An inactive camera is unlinked, and the projector keeps the last view it copied.
    if (unit && !unit->isActive()) {
        mpCamera = nullptr;
        unit = nullptr;
    }
    auto* camera = unit ? unit->as<uCamera>() : nullptr;
    if (!camera) return;
    VxMatrix v{}, p{};
    camera->getViewMatrix(&v);
    camera->getProjectionMatrix(&p);
    const VxVector4 t = vxVector(v.m[3][0], v.m[3][1], v.m[3][2]);
    // Recovers the eye from the view matrix, whose last row is the negated eye turned by the
    // rotation. Dotting that row with each rotation row undoes the turn, which holds for a view
    // without scale. With no rotation and a last row of (0, 0, -5), the eye is (0, 0, 5).
    mCameraPos = vxVector(-vxDot3(vxRow(v, 0), t), -vxDot3(vxRow(v, 1), t), -vxDot3(vxRow(v, 2), t));
    // The camera looks down its negative z axis, so the direction is the negated third column; an
    // identity view gives (0, 0, -1). The second column is up.
    mCameraDir = vxVector(-v.m[0][2], -v.m[1][2], -v.m[2][2]);
    mUpVector = vxVector(v.m[0][1], v.m[1][1], v.m[2][1]);
    mNear = camera->mNearPlane;
    mFar = camera->mFarPlane;
    // A perspective matrix has 0 in this corner and an orthographic one has 1, so the matrix
    // itself tells the mode.
    if (p.m[3][3] != 0.0f) {
        mProjectionMode = 0;
        // Inverts the orthographic scale of 2 / width: an entry of 0.002 gives a width of 1000.
        mWidth = 2.0f / p.m[0][0];
        mHeight = 2.0f / p.m[1][1];
    } else {
        mProjectionMode = 1;
        mFov = camera->mFov;
        mAspectRatio = camera->mAspect;
    }
}

void uProjectionTexture::fadeRange(f32* fadeIn, f32* fadeOut) const {
    // Needs mFar to differ from mNear. With near 10, far 10000 and mFadeInEnd 100, the fade-in
    // point is 90 / 9990, about 0.009.
    const f32 d = 1.0f / (mFar - mNear);
    *fadeIn = vxClampf((mFadeInEnd - mNear) * d, 0.0f, 1.0f);
    // Held at or above the fade-in point so the two ramps cannot cross: with the values above, an
    // mFadeOutStart of 50 gives 0.004 and is raised to 0.009.
    const f32 out = (mFadeOutStart - mNear) * d;
    *fadeOut = std::min(std::max(out, *fadeIn), 1.0f);
}

bool uProjectionTexture::setupDraw(cDraw* draw) {
    // Tested before anything is written, so a refused draw leaves no constants or hook changes
    // behind.
    if (!readOnlyDepth(draw) || !projectionTextureDeviceTexture(mpTexture)) return false;
    // Maps clip space to texture space: x from -1..1 to 0..1, and y flipped, so that y = 1 becomes
    // 0 and y = -1 becomes 1. Depth passes through.
    VxMatrix b{};
    b.m[0][0] = 0.5f;
    b.m[1][1] = -0.5f;
    b.m[2][2] = 1.0f;
    b.m[3][0] = 0.5f;
    b.m[3][1] = 0.5f;
    b.m[3][3] = 1.0f;
    const VxMatrix t = vxMul(getViewProjection(), b);
    f32 fadeIn = 0.0f, fadeOut = 0.0f;
    fadeRange(&fadeIn, &fadeOut);
    // The block holds the colour in 0-3, the matrix row by row in 4-19, where t.m[2][1] lands in
    // c[13], then the texture settings and the fade points in 26 and 27.
    if (f32* c = draw->writeConstantBlockSized(OBJ_BLOCK, 28)) {
        c[0] = mColor.x, c[1] = mColor.y, c[2] = mColor.z, c[3] = mColor.w;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) c[4 + r * 4 + k] = t.m[r][k];
        c[20] = mUVOffset[0];
        c[21] = mUVOffset[1];
        c[22] = mUVWrap;
        c[23] = 0.9f;
        c[24] = 0.0f;
        c[25] = 1.0f;
        c[26] = fadeIn;
        c[27] = fadeOut;
    }
    setDrawTarget(draw);
    setBlendState(draw);
    setShaderOption(draw);
    return true;
}

void uProjectionTexture::setDrawTarget(cDraw* draw) {
    // Five bits are kept, so 22 stays 22 and 38 becomes 6.
    draw->setRenderTargetSet(mDrawPass & 0x1Fu, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 1u << 5;
}

void uProjectionTexture::setBlendState(cDraw* draw) {
    // Any mode other than 1 uses the first blend binding.
    nScreenPass::useBlendBinding(draw, mBlendMode == 1 ? OBJ_BLEND_SECOND : OBJ_BLEND);
}

void uProjectionTexture::setShaderOption(cDraw* draw) { draw->bindDefault(OBJ_CHANNEL, OBJ_CHANNEL); }

void uProjectionTexture::draw(cDraw* draw) {
    if (!draw) return;
    const bool pushed = draw->pushState(false);
    if (setupDraw(draw)) {
        // Corners of the clip volume, with depth 0 for 0-3 and depth 1 for 4-7. kBoxIndices relies
        // on this order.
        static constexpr f32 kCorners[8][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0},
                                               {-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};
        VxMatrix inverse{};
        vxInverseOrIdentity(getViewProjection(), &inverse);
        const f32* e = draw->getEyePosition();
        const f32* vd = draw->getViewDirection();
        const VxVector4 eye = vxVector(e[0], e[1], e[2]);
        const VxVector4 v = vxVector(vd[0], vd[1], vd[2]);
        const VxVector4 nearPoint = transform4(vxVector(0, 0, 0, 1), *draw->getViewMatrix4());
        const f32 n = nearPoint.w != 0.0f ? -nearPoint.z / nearPoint.w : 0.0f;
        // The near plane as an offset along v. For an eye at the origin, v (0, 0, -1) and n 1 it
        // is 1, so a corner at z -5 lies 4 in front and one at z 3 lies 4 behind.
        const f32 nearPlane = vxDot3(v, vxAdd(eye, vxScale(v, n)));
        const VxMatrix& viewProjection = *draw->getViewProjectionMatrix();
        bool fullScreen = false;
        f32 screen[8][2] = {};
        for (u32 k = 0; k < 8 && !fullScreen; ++k) {
            VxVector4 p = transform4(vxVector(kCorners[k][0], kCorners[k][1], kCorners[k][2], 1.0f), inverse);
            // The divide by w is needed for a perspective projector, whose inverse leaves w
            // different from 1.
            p = vxScale(p, 1.0f / p.w);
            // A corner behind the near plane cannot be projected to a usable screen position, so
            // one is enough to drop the box and cover the whole screen.
            if (vxDot3(v, p) - nearPlane < 0.0f) {
                fullScreen = true;
                break;
            }
            const VxVector4 s = transform4(vxVector(p.x, p.y, p.z, 1.0f), viewProjection);
            screen[k][0] = s.x / s.w;
            screen[k][1] = s.y / s.w;
        }

        if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH_STATE).mValue))
            draw->setDepthStencilState(s);
        draw->setStencilRef(0);
        nScreenPass::setScreenRaster(draw);
        draw->setTechnique(kTechnique, 0);
        nScreenPass::bindVariant(draw, OBJ_SWITCH, kSwitchEntry, kSwitchKey);
        nScreenPass::bindVariant(draw, OBJ_VARIANT, kVariantEntry, kVariantKey);
        if (f32* b = draw->writeConstantBlockSized(OBJ_BOUNDS, 4)) {
            // The limits span the whole float range, so they exclude no finite position.
            b[0] = b[1] = -kVxFloatMax;
            b[2] = b[3] = kVxFloatMax;
        }
        draw->setVertexFormat(0, kVertexFormat);
        draw->bindTexture(OBJ_TEXTURE, projectionTextureDeviceTexture(mpTexture));
        draw->bindTexture(OBJ_DEPTH, readOnlyDepth(draw));
        if (fullScreen) {
            draw->setRasterizerState(
                reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER_SCREEN).mValue));
            const s32* current = draw->getState().renderState.viewport[0];
            // Copied out because current points into the draw state, which the pass may change.
            const s32 rect[4] = {current[0], current[1], current[2], current[3]};
            // The rectangle holds left, top, right and bottom, so 0, 0, 1920, 1080 gives a size of
            // 1920 by 1080.
            const s32 size[2] = {rect[2] - rect[0], rect[3] - rect[1]};
            nScreenPass::drawScreenPass(draw, rect, rect, size);
        } else {
            draw->setRasterizerState(
                reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER_BOX).mValue));
            draw->commitState();
            u16* indices = nullptr;
            // Room for 8 vertices and 18 indices. Each 16-byte vertex gets x and y, already
            // divided by w, at offset 0 and a white colour at offset 8.
            if (auto* vb = static_cast<u8*>(draw->allocVertexDataFormat(0, 8, 18, kVertexStride, &indices))) {
                for (u32 k = 0; k < 8; ++k) {
                    f32* f = reinterpret_cast<f32*>(vb + k * kVertexStride);
                    f[0] = screen[k][0];
                    f[1] = screen[k][1];
                    const u32 white = 0xFFFFFFFFu;
                    std::memcpy(vb + k * kVertexStride + 8, &white, 4);
                }
                if (indices) std::memcpy(indices, kBoxIndices, sizeof kBoxIndices);
            }
            draw->endDraw();
        }
    }
    // Pops just what was pushed, also when setupDraw refused, so the caller's state stack stays
    // balanced.
    if (pushed) draw->popState(false);
}
