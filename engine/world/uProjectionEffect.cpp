/*
 * Keeps the view and projector settings in its own fields, so the projector can be deleted and
 * made again without losing them. Setters store a value and pass it on, and setProjectionTexture
 * replays the stored values into a new projector. On the frame side, movePassC can derive the view
 * position from the unit's own position. On the recording side, draw issues the normal effect,
 * then the render into the texture, then the projector that samples it.
 */
#include "engine/world/uProjectionEffect.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uProjectionTexture.h"

VX_DTI_DEFINE(uProjectionEffect, uEffect, 0);

namespace {

constexpr u32 kAttrAccessor = 0x800000;
constexpr u32 kWorkFormat = 7;

// Null when r is null, is not an rTexture or has no device texture, so callers need one test for
// all three.
nDraw::Texture* projectionEffectDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

// Keeps the low five bits of the sort word and puts the value above them: with low bits 6, value 1
// gives 1 * 32 + 6 = 38.
void setSortValue(cDraw* draw, u32 value) { draw->mSortWord = (draw->mSortWord & 0x1Fu) | value << 5; }

}  // namespace

uProjectionEffect::uProjectionEffect() = default;

uProjectionEffect::~uProjectionEffect() {
    setProjectionTexture(false);
    releaseTextures();
}

void uProjectionEffect::releaseTextures() {
    // Each pointer is nulled after its release, so a second call, as when the destructor follows
    // setRTTexture(nullptr), releases nothing twice.
    if (mpRTTexture) mpRTTexture->release();
    mpRTTexture = nullptr;
    if (mpWorkTexture) mpWorkTexture->release();
    mpWorkTexture = nullptr;
}

void uProjectionEffect::registerProperties(VxPropertyList* list) {
    using C = uProjectionEffect;
    uEffect::registerProperties(list);
    const u32 a = kAttrAccessor;
    list->addAccessor<VX_TYPE_BOOL, &C::getDrawEffect, &C::setDrawEffect>(this, "mDrawEffect", a);
    list->addAccessor<VX_TYPE_BOOL, &C::getDrawProjection, &C::setDrawProjection>(this, "mDrawProjection", a);
    list->addAccessor<VX_TYPE_F32, &C::getViewWidth, &C::setViewWidth>(this, "mViewWidth", a);
    list->addAccessor<VX_TYPE_F32, &C::getViewHeight, &C::setViewHeight>(this, "mViewHeight", a);
    list->addAccessor<VX_TYPE_F32, &C::getViewNear, &C::setViewNear>(this, "mViewNear", a);
    list->addAccessor<VX_TYPE_F32, &C::getViewFar, &C::setViewFar>(this, "mViewFar", a);
    list->addAccessor<VX_TYPE_BOOL, &C::getCalcViewPos, &C::setCalcViewPos>(this, "mCalcViewPos", a);
    list->addAccessor<VX_TYPE_F32, &C::getViewDirDist, &C::setViewDirDist>(this, "mViewDirDist", a);
    list->addAccessorCustom<&C::getRTTexture, &C::setRTTextureProperty>(this, "mpRTTexture", "resource", a);
    list->addAccessor<VX_TYPE_VECTOR3, &C::getViewPos, &C::setViewPos>(this, "mViewPos", a);
    list->addAccessor<VX_TYPE_VECTOR3, &C::getViewDir, &C::setViewDir>(this, "mViewDir", a);
    list->addAccessor<VX_TYPE_VECTOR3, &C::getViewUpVec, &C::setViewUpVec>(this, "mViewUpVec", a);
    list->addAccessor<VX_TYPE_VECTOR3, &C::getViewOfs, &C::setViewOfs>(this, "mViewOfs", a);
    // A projector setting such as the colour reaches the projector on either side of this switch:
    // set before, it is copied at creation; set after, its setter forwards it.
    list->addAccessor<VX_TYPE_BOOL, &C::getProjectionTexture, &C::setProjectionTexture>(this, "mProjectionTexture", a);
    list->addAccessor<VX_TYPE_U32, &C::getDrawPass, &C::setDrawPass>(this, "mDrawPass", a);
    list->addAccessor<VX_TYPE_U32, &C::getBlendMode, &C::setBlendMode>(this, "mBlendMode", a);
    list->addAccessor<VX_TYPE_U32, &C::getProjectionMode, &C::setProjectionMode>(this, "mProjectionMode", a);
    list->addAccessor<VX_TYPE_VECTOR4, &C::getColor, &C::setColor>(this, "mColor", a);
    list->addAccessor<VX_TYPE_F32, &C::getFov, &C::setFov>(this, "mFov", a);
    list->addAccessor<VX_TYPE_F32, &C::getAspectRatio, &C::setAspectRatio>(this, "mAspectRatio", a);
    list->addAccessor<VX_TYPE_F32, &C::getUVWrap, &C::setUVWrap>(this, "mUVWrap", a);
    list->addAccessor<VX_TYPE_F32, &C::getFadeInEnd, &C::setFadeInEnd>(this, "mFadeInEnd", a);
    list->addAccessor<VX_TYPE_F32, &C::getFadeOutStart, &C::setFadeOutStart>(this, "mFadeOutStart", a);
}

void uProjectionEffect::setViewWidth(f32 v) {
    mViewWidth = v;
    if (mpProjector) mpProjector->setWidth(v);
}
void uProjectionEffect::setViewHeight(f32 v) {
    mViewHeight = v;
    if (mpProjector) mpProjector->setHeight(v);
}
void uProjectionEffect::setViewNear(f32 v) {
    mViewNear = v;
    if (mpProjector) mpProjector->setNear(v);
}
void uProjectionEffect::setViewFar(f32 v) {
    mViewFar = v;
    if (mpProjector) mpProjector->setFar(v);
}
void uProjectionEffect::setViewPos(const VxVector4& v) {
    mViewPos = vxVector(v.x, v.y, v.z);
    // While mCalcViewPos is on, movePassC overwrites the position, so a value forwarded here would
    // not last.
    if (mpProjector && !mCalcViewPos) mpProjector->setCameraPos(mViewPos);
}
void uProjectionEffect::setViewDir(const VxVector4& v) {
    VxVector4 d = vxVector(v.x, v.y, v.z);
    const f32 length = vxLength3(d);
    // The test avoids dividing by a length near zero. A direction of (0, -3, 4) has length 5 and
    // is stored as (0, -0.6, 0.8).
    if (length >= kVxEpsilon) d = vxScale(d, 1.0f / length);
    mViewDir = d;
    if (mpProjector) mpProjector->setCameraDir(d);
}
void uProjectionEffect::setViewUpVec(const VxVector4& v) {
    mViewUpVec = vxVector(v.x, v.y, v.z);
    if (mpProjector) mpProjector->setUpVector(mViewUpVec);
}
void uProjectionEffect::setDrawPass(u32 v) {
    // Keeps the low eight bits, so 256 is stored as 0; the projector gets the narrowed value and
    // both stay equal.
    mDrawPass = static_cast<u8>(v);
    if (mpProjector) mpProjector->setDrawPass(mDrawPass);
}
void uProjectionEffect::setBlendMode(u32 v) {
    mBlendMode = static_cast<u8>(v);
    if (mpProjector) mpProjector->setBlendMode(mBlendMode);
}
void uProjectionEffect::setProjectionMode(u32 v) {
    mProjectionMode = static_cast<u8>(v);
    if (mpProjector) mpProjector->setProjectionMode(mProjectionMode);
}
void uProjectionEffect::setColor(const VxVector4& v) {
    mColor = v;
    if (mpProjector) mpProjector->setColor(v);
}
void uProjectionEffect::setFov(f32 v) {
    mFov = v;
    if (mpProjector) mpProjector->setFov(v);
}
void uProjectionEffect::setAspectRatio(f32 v) {
    mAspectRatio = v;
    if (mpProjector) mpProjector->setAspectRatio(v);
}
void uProjectionEffect::setUVWrap(f32 v) {
    mUVWrap = v;
    if (mpProjector) mpProjector->setUVWrap(v);
}
void uProjectionEffect::setFadeInEnd(f32 v) {
    mFadeInEnd = v;
    if (mpProjector) mpProjector->setFadeInEnd(v);
}
void uProjectionEffect::setFadeOutStart(f32 v) {
    mFadeOutStart = v;
    if (mpProjector) mpProjector->setFadeOutStart(v);
}

void uProjectionEffect::setProjectionTexture(bool on) {
    if (!on) {
        delete mpProjector;
        mpProjector = nullptr;
        return;
    }
    // Repeating true keeps the present projector instead of leaking it.
    if (mpProjector) return;
    uProjectionTexture* p = new uProjectionTexture();
    p->setTexture(mpRTTexture);
    p->setCameraPos(mViewPos);
    p->setCameraDir(mViewDir);
    p->setUpVector(mViewUpVec);
    p->setWidth(mViewWidth);
    p->setHeight(mViewHeight);
    p->setNear(mViewNear);
    p->setFar(mViewFar);
    p->setColor(mColor);
    p->setDrawPass(mDrawPass);
    p->setBlendMode(mBlendMode);
    p->setProjectionMode(mProjectionMode);
    p->setFov(mFov);
    p->setAspectRatio(mAspectRatio);
    p->setUVWrap(mUVWrap);
    p->setFadeInEnd(mFadeInEnd);
    p->setFadeOutStart(mFadeOutStart);
    mpProjector = p;
}

void uProjectionEffect::setRTTexture(cResource* texture) {
    // The reference is taken before the old one is dropped: setting the current texture again
    // could otherwise destroy it in releaseTextures.
    if (texture) texture->addRef();
    releaseTextures();
    mpRTTexture = texture;
    if (nDraw::Texture* t = projectionEffectDeviceTexture(texture)) {
        // The work texture has the target's size, so it is remade with each new texture, and stays
        // null when there is no device texture.
        mpWorkTexture = new nDraw::Texture(t->getWidth(), t->getHeight(), 1, 1, kWorkFormat,
                                           nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    }
    if (mpProjector) mpProjector->setTexture(texture);
}

void uProjectionEffect::movePassC() {
    uEffect::movePassC();
    if (!mCalcViewPos) return;
    // Steps back from the offset position against the view direction. Position (0, 0, 0), offset
    // (0, 500, 0), direction (0, -1, 0) and distance 500 give (0, 1000, 0).
    mViewPos = vxSub(vxAdd(vxVector(mPos.x, mPos.y, mPos.z), mViewOfs), vxScale(mViewDir, mViewDirDist));
    mViewPos.w = 0.0f;
    if (mpProjector) mpProjector->setCameraPos(mViewPos);
}

void uProjectionEffect::draw(cDraw* draw) {
    if (!draw || isSleep()) return;
    if (mDrawEffect) uEffect::draw(draw);
    if (!mDrawProjection) return;
    // Without bit 0 in mDrawModeAny the texture is not rendered again, but the projector still
    // draws with what it holds.
    if (mpRTTexture && (draw->mDrawModeAny & 1u)) renderToTexture(draw);
    if (mpProjector) mpProjector->draw(draw);
}

void uProjectionEffect::renderToTexture(cDraw* draw) {
    nDraw::Texture* target = projectionEffectDeviceTexture(mpRTTexture);
    if (!target) return;
    // The cast truncates: 0.5 gives 128 and 1.0 gives 256, while anything below 1/256 gives 0 and
    // skips the render.
    const u32 alpha = static_cast<u32>(getTransparency(draw->mView) * 256.0f);
    if (alpha == 0) return;
    draw->setRenderTargetSet(0, false);
    setSortValue(draw, 0);
    const rEffectList* list = getEffectList();
    draw->beginSection(1, list ? list->getPath() : "");

    const VxVector4 eye = vxVector(mViewPos.x, mViewPos.y, mViewPos.z, 1.0f);
    // The target point is the eye plus the direction, so the length of mViewDir does not affect
    // the view.
    const VxMatrix view = matrixLookAt(eye, vxAdd(eye, mViewDir), mViewUpVec);
    // This render is orthographic in both projection modes; mProjectionMode, mFov and mAspectRatio
    // reach just the projector.
    const VxMatrix projection = matrixOrthographic(mViewWidth, mViewHeight, mViewNear, mViewFar);
    // Covers the whole target, so the view's width and height span it edge to edge: 1000 units on
    // 512 texels is about 1.95 units a texel.
    const s32 viewport[4] = {0, 0, static_cast<s32>(target->getWidth()), static_cast<s32>(target->getHeight())};
    draw->setView(view, projection, viewport, 100.0f);
    if (sScene* scene = sScene::getInstance()) scene->findEnvEntry(draw, 0);

    draw->setRenderTargetSet(1, false);
    setSortValue(draw, 1);
    draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
    static constexpr f32 kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Clearing to zero colour and alpha keeps the previous render from showing between the
    // particles.
    draw->clear(15, kClear, 1.0f, 0);

    primPushLayer(draw, nullptr, 0, 0);
    void* work = nullptr;
    // The scratch buffer is picked by worker index, so recording threads do not share one. It
    // stays null when the effect needs none or the system is absent.
    if (mWorkSize != 0) {
        sEffect* fx = sEffect::getInstance();
        work = fx ? fx->getWorkBuffer(static_cast<s32>(draw->getWorkerIndex()), mWorkSize) : nullptr;
    }
    for (cParticleGenerator* g = getGenerators(); g; g = g->mpNext) g->draw(draw, alpha, work);
    // Flushed while the texture is still the target, before the set changes below.
    primFlush(draw, nullptr, 0);

    draw->setRenderTargetSet(23, false);
    setSortValue(draw, 1);
    // The mip chain is built last because it derives from the finished top level.
    if (sRender* render = sRender::getInstance())
        render->copyTexture(draw, target, mpWorkTexture, kMipFunction, false, 0xFFFFFFFFu);
    // The early returns all come before beginSection, so each section opened is closed here; a
    // return added in between must close it too.
    draw->endSection();
}
