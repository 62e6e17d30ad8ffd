/*
 * Records a planar reflection in two stages. setReflectionMap takes a reference to the target
 * resource and allocates a depth buffer and a scratch texture of the same size; draw then renders
 * the units through a camera mirrored in the plane. The mirrored view is built from the recorder's
 * current camera, so draw must run while that camera is still set. If the tap count allows, blur
 * goes from target to scratch and back, which leaves the result in the resource.
 */
#include "engine/world/uReflectionMap.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uReflectionMap, cUnit, 0);

namespace {

constexpr u32 kReflectionMapDepthFormat = 15;
constexpr u32 kReflectionMapTriangleStrip = 4;

// Null for a null resource, one that is not an rTexture, or an rTexture without a device texture;
// draw then records nothing.
nDraw::Texture* reflectionMapDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

void clearSortValue(cDraw* draw) { draw->mSortWord &= 0x1Fu; }

// Needs n of unit length. With n = (0, 1, 0), v = (1, -1, 0) becomes (1, 1, 0); with n = (0, 2, 0)
// it would become (1, 7, 0).
VxVector4 mirrorDir(const VxVector4& v, const VxVector4& n) { return vxSub(v, vxScale(n, 2.0f * vxDot3(v, n))); }

}  // namespace

// Sets bit 0 and leaves bit 1 clear. Bit 1 marks units that take part in reflection passes, so
// this unit stays out of the unit pass its own draw starts.
uReflectionMap::uReflectionMap() { mDrawMode = 1; }

uReflectionMap::~uReflectionMap() { releaseAll(); }

void uReflectionMap::releaseAll() {
    if (mpReflectionMap) mpReflectionMap->release();
    mpReflectionMap = nullptr;
    nScreenPass::releaseTexture(mpDepthStencil);
    nScreenPass::releaseTexture(mTempTexture);
}

void uReflectionMap::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mNormal", &mNormal);
    list->addMember<VX_TYPE_U32>(this, "mBlurTap", &mBlurTap);
    list->addMember<VX_TYPE_F32>(this, "mBlurDispersion", &mBlurDispersion);
    // Goes through the setter, not a plain member, so that a property write also updates the
    // reference count and the two textures.
    list->addAccessorCustom<&uReflectionMap::getReflectionMap, &uReflectionMap::setReflectionMapProperty>(
        this, "mpReflectionMap", "resource");
}

void uReflectionMap::setReflectionMap(cResource* resource) {
    // The new reference is taken before releaseAll drops the old one. If the same resource is set
    // again, the reverse order could free it while it is still wanted.
    if (resource) resource->addRef();
    releaseAll();
    mpReflectionMap = resource;
    const nDraw::Texture* t = reflectionMapDeviceTexture(resource);
    if (!t) return;
    const u32 w = t->getWidth(), h = t->getHeight();
    mpDepthStencil =
        new nDraw::Texture(nDraw::Texture::PoolDesc{"uReflectionMap", "mpDepthStencil", w, h, 1, 1,
                                                    kReflectionMapDepthFormat, nDraw::Buffer::USAGE_DEPTH_STENCIL, 0});
    // Uses the target's own format, because the blurred image passes through this texture and
    // back.
    mTempTexture = new nDraw::Texture(nDraw::Texture::PoolDesc{"uReflectionMap", "mTempTexture", w, h, 1, 1,
                                                               t->getFormat(), nDraw::Buffer::USAGE_RENDER_TARGET, 0});
}

VxMatrix uReflectionMap::mirroredView(const f32 eye[3], const VxMatrix& inverseView) const {
    const VxVector4 n = vxVector(mNormal.x, mNormal.y, mNormal.z);
    const VxVector4 r = mirrorDir(vxVector(inverseView.m[0][0], inverseView.m[0][1], inverseView.m[0][2]), n);
    const VxVector4 b = mirrorDir(vxVector(inverseView.m[2][0], inverseView.m[2][1], inverseView.m[2][2]), n);
    const VxVector4 e0 = vxVector(eye[0], eye[1], eye[2]);
    // Reflects the eye as a point, relative to mPos. With mPos.y = 2, normal (0, 1, 0) and eye.y =
    // 5, the result is 5 - 2 * 3 = -1.
    const VxVector4 e = vxSub(e0, vxScale(n, 2.0f * vxDot3(vxSub(e0, vxVector(mPos.x, mPos.y, mPos.z)), n)));
    // The up axis is rebuilt by a cross product, not mirrored, which keeps the basis right-handed
    // and so keeps triangle winding. For an unrotated camera over a floor, r = (1, 0, 0) and b =
    // (0, 0, 1) give u = (0, 1, 0), where a mirrored up would be (0, -1, 0).
    const VxVector4 u = vxCross3(b, r);
    VxMatrix v{};
    v.m[0][0] = r.x, v.m[0][1] = u.x, v.m[0][2] = b.x;
    v.m[1][0] = r.y, v.m[1][1] = u.y, v.m[1][2] = b.y;
    v.m[2][0] = r.z, v.m[2][1] = u.z, v.m[2][2] = b.z;
    v.m[3][0] = -vxDot3(e, r), v.m[3][1] = -vxDot3(e, u), v.m[3][2] = -vxDot3(e, b), v.m[3][3] = 1.0f;
    return v;
}

void uReflectionMap::blurKernel(u32 n, f32 sigma, u32 width, f32* offsets, f32* weights) {
    const s32 half = static_cast<s32>(n / 2);
    f32 sum = 0.0f;
    for (u32 k = 0; k < n; ++k) {
        // Odd n is centred: 5 taps run from -2 to 2. Even n leans to the negative side: 4 taps run
        // from -2 to 1.
        const f32 i = static_cast<f32>(static_cast<s32>(k) - half);
        offsets[k] = width ? i / static_cast<f32>(width) : 0.0f;
        weights[k] = std::exp(-(i * i) / (2.0f * sigma * sigma));
        sum += weights[k];
    }
    // Dividing by the sum keeps the image's brightness. For n = 3 and sigma = 2 the raw weights
    // 0.882, 1, 0.882 become about 0.319, 0.362, 0.319.
    if (sum > 0.0f)
        for (u32 k = 0; k < n; ++k) weights[k] /= sum;
}

void uReflectionMap::draw(cDraw* draw) {
    nDraw::Texture* target = reflectionMapDeviceTexture(mpReflectionMap);
    if (!draw || !target) return;
    const VxMatrix projection = *draw->getProjectionMatrix();
    draw->setRenderTargetSet(0, false);
    clearSortValue(draw);
    draw->beginSection(2, "uReflectionMap");
    draw->setRenderTargetSet(12, false);

    const s32 rect[4] = {0, 0, static_cast<s32>(target->getWidth()), static_cast<s32>(target->getHeight())};
    const VxMatrix view = mirroredView(draw->getEyePosition(), *draw->getInverseViewMatrix());
    draw->setRenderTarget(target->getRenderTargetView(0),
                          mpDepthStencil ? mpDepthStencil->getDepthStencilView(0) : nullptr, 0);
    draw->setView(view, projection, rect, 100.0f);
    if (sScene* scene = sScene::getInstance()) scene->findEnvEntry(draw, 0);
    static constexpr f32 kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    draw->clear(0x3F, kClear, 1.0f, 0);
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);

    draw->setRenderTargetSet(22, false);
    clearSortValue(draw);
    // The upper bound protects the kMaxTaps arrays in blur. Counts of 0 and 1, and those above 7,
    // leave the image sharp instead of being clamped.
    if (mBlurTap >= 2 && mBlurTap <= kMaxTaps && mTempTexture) blur(draw, target);
    draw->endSection();
}

void uReflectionMap::blur(cDraw* draw, nDraw::Texture* target) {
    const u32 n = mBlurTap;
    f32 offsets[kMaxTaps], weights[kMaxTaps];
    blurKernel(n, mBlurDispersion, target->getWidth(), offsets, weights);
    draw->setRenderTarget(mTempTexture->getRenderTargetView(0), nullptr, 0);
    nScreenPass::setPresetShader(draw, n);
    if (f32* b = draw->writeConstantBlock(OBJ_KERNEL)) {
        b[0] = 0.0f, b[1] = 0.0f, b[2] = 1.0f, b[3] = 1.0f;
        for (u32 k = 0; k < n; ++k) {
            b[4 + 4 * k] = offsets[k];
            b[48 + 4 * k] = weights[k];
        }
    }
    draw->bindDefault(OBJ_SAMPLER, OBJ_SAMPLER_DEFAULT);
    draw->setTechnique(kBlurTechnique, 0);
    nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
    draw->setVertexFormat(0, kBlurFormat);
    draw->setPrimitive(kReflectionMapTriangleStrip);

    struct Pass {
        nDraw::Texture *source, *dest;
        u32 variant, key;
    };
    // Source and destination swap between the passes, so neither pass reads the texture it writes,
    // and the second ends in target.
    const Pass passes[2] = {{target, mTempTexture, kAcross, kAcrossKey}, {mTempTexture, target, kDown, kDownKey}};
    static constexpr f32 kQuad[4][4] = {{-1, 1, 0, 0}, {-1, -1, 0, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    for (const Pass& p : passes) {
        draw->setRenderTarget(p.dest->getRenderTargetView(0), nullptr, 0);
        draw->bindTexture(OBJ_SOURCE, p.source);
        nScreenPass::bindVariant(draw, OBJ_VARIANT, p.variant, p.key);
        draw->commitState();
        if (auto* v = static_cast<u8*>(draw->allocVertexData(4, kBlurStride))) {
            for (u32 k = 0; k < 4; ++k) {
                // Each vertex is 16 bytes of position and texture coordinate plus 4 bytes of
                // colour, which makes up the 20 of kBlurStride.
                std::memcpy(v + k * kBlurStride, kQuad[k], 16);
                const u32 white = 0xFFFFFFFFu;
                std::memcpy(v + k * kBlurStride + 16, &white, 4);
            }
        }
        draw->endDraw();
    }
}
