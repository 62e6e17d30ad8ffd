/*
 * Blurs the scene colour around a centre that is fixed on the screen or follows a world point. A
 * draw runs in a set order: the optional occlusion test, computeCentre for position, width and
 * fade, a copy of the scene colour, an optional second copy into the linear texture, then the blur
 * quad with or without a mask. Settings and textures sit together in the parameter block, which
 * the drawing code takes as an argument along with the owning filter.
 */
#include "engine/postfx/uRadialBlurFilter.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(uRadialBlurFilter, uFilter, 0);

namespace {

// The screen block as the recorder lays it out; the package may declare it
// smaller, so the occlusion pass asks for all of it.
constexpr u32 kRadialScreenWords = 10;

struct RadialVariant {
    u32 entry, key;
};
// The blur's switches: each slot bound to its own entry or to the other.
constexpr RadialVariant kOcclusionOn{1986, 0x0A7727C2u}, kColourScreen{1988, 0x5B3207C4u}, kMaskOff{1990, 0x7E1C47C6u},
    kBlendPlain{1992, 0x2D8A67C8u}, kWidthOn{1994, 0x91F347CAu}, kAlphaOn{1996, 0xC46D17CCu};
constexpr RadialVariant kOcclusionPass{1984, 0x4FB647C0u};

void bindRadialVariant(cDraw* draw, u32 slot, const RadialVariant& v) {
    nScreenPass::bindVariant(draw, slot, v.entry, v.key);
}
void ownRadial(cDraw* draw, u32 slot) { draw->bindDefault(slot, slot); }

nDraw::Texture* radialDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

// The 1 x 1 test of the sphere around the world centre against the scene
// depth.
void drawOcclusion(cDraw* draw, uRadialBlurFilter::Param& p) {
    nDraw::Scene* scene = draw->getScene();
    const bool pushed = draw->pushState(false);
    const s32* current = draw->getState().renderState.viewport[0];
    // Copied before the viewport shrinks to one pixel below; the depth lookup is still laid out
    // for the full viewport.
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    if (f32* b = draw->writeConstantBlock(uRadialBlurFilter::OBJ_SPHERE)) {
        b[0] = p.mWPos.x, b[1] = p.mWPos.y, b[2] = p.mWPos.z, b[3] = p.mOcclusionSphereRadius;
    }
    draw->setRenderTarget(p.mpOcclusionFactor->getRenderTargetView(0), nullptr, 0);
    nDraw::Texture* depth = scene->mpDepthTexture;
    if (depth) {
        const f32 tw = static_cast<f32>(depth->getWidth()), th = static_cast<f32>(depth->getHeight());
        const f32 W = static_cast<f32>(v[2] - v[0]), H = static_cast<f32>(v[3] - v[1]);
        // Floats 0 to 3 map clip space to texture coordinates, as (x + b0) * b2 and (y + b1) * b3.
        // A viewport at 0, 0 as large as the depth texture gives 1, -1, 0.5, -0.5: x from -1 to 1
        // lands on 0 to 1, and y from 1 to -1 does too.
        if (f32* b = draw->writeConstantBlockSized(cDraw::OBJ_SCREEN, kRadialScreenWords)) {
            const f32 sx = W / (2.0f * tw), sy = H / (2.0f * th);
            const f32 words[10] = {static_cast<f32>(v[0]) / tw / sx + 1.0f,
                                   -(static_cast<f32>(v[1]) / th / sy + 1.0f),
                                   sx,
                                   -sy,
                                   tw,
                                   th,
                                   1.0f / tw,
                                   1.0f / th,
                                   1.0f / W,
                                   1.0f / H};
            for (u32 k = 0; k < 10; ++k) b[k] = words[k];
        }
    }
    draw->bindTexture(uRadialBlurFilter::OBJ_DEPTH_INPUT, depth);
    nScreenPass::useScreenStates(draw, uRadialBlurFilter::OBJ_BLEND);
    draw->setTechnique(uRadialBlurFilter::kScreenPassTechnique, 0);
    ownRadial(draw, uRadialBlurFilter::OBJ_OCCLUSION_STAGE);
    bindRadialVariant(draw, uRadialBlurFilter::OBJ_PASS_VARIANT, kOcclusionPass);
    const s32 one[4] = {0, 0, 1, 1}, size[2] = {1, 1};
    draw->setViewport(one);
    nScreenPass::drawScreenQuad(draw, one, one, size);
    if (pushed) draw->popState(false);
    // Follows popState, so the 1 x 1 texture is no longer the render target when it becomes an
    // input, and both bindings are left for the blur.
    draw->bindTexture(uRadialBlurFilter::OBJ_OCCLUSION_FACTOR, p.mpOcclusionFactor);
    bindRadialVariant(draw, uRadialBlurFilter::OBJ_OCCLUSION, kOcclusionOn);
}

}  // namespace

// ---- The parameter block ----

void uRadialBlurFilter::Param::reset() {
    mCenter = {0.5f, 0.5f, 0.0f, 0.0f};
    mWPos = {0.0f, 0.0f, 0.0f, 0.0f};
    mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    mMaskLT[0] = mMaskLT[1] = 0.0f;
    mMaskRB[0] = mMaskRB[1] = 1.0f;
    mMode = 0;
    mSamples = 15;
    mBlendStateType = 0;
    mMaskRect = 1;
    mBlurStart = 1.0f;
    mBlurWidth = -0.1f;
    mBrightThreshold = 0.0f;
    mStartZ = 0.0f, mEndZ = 10000.0f;
    mStartH = 0.5f, mEndH = 1.0f;
    mStartW = 0.5f, mEndW = 1.0f;
    mMaskScale = 1.0f;
    // Pointers are dropped here, not released, and createTextures overwrites them in the same way.
    // A block that holds a mask or textures has to give them up before either call.
    mpMaskTexture = nullptr;
    // Turns off these four only; the remaining flag bits and the angle and edge fade values stay
    // as they were.
    mFlags &= ~(FLAG_ANGLE_FADE | FLAG_EDGE_FADE | FLAG_OCCLUSION_BLUR_WIDTH | FLAG_OCCLUSION_ALPHA);
    mpOcclusionFactor = nullptr;
    mOcclusionSphereRadius = 1.0f;
    mOcclusionBlurWidthOffset = 1.0f;
    mOcclusionBlurWidthScale = 0.0f;
    mpLinearRTexture = nullptr;
}

// Copies the whole block and then puts back this block's own three pointers, so the two blocks do
// not end up sharing textures and no reference count changes. The mask is not taken over either;
// it has to be set separately.
void uRadialBlurFilter::Param::assign(const Param& from) {
    cResource* mask = mpMaskTexture;
    nDraw::Texture* occlusion = mpOcclusionFactor;
    nDraw::Texture* linear = mpLinearRTexture;
    *this = from;
    mpMaskTexture = mask;
    mpOcclusionFactor = occlusion;
    mpLinearRTexture = linear;
}

bool uRadialBlurFilter::Param::hasTargets() const { return mpOcclusionFactor && mpLinearRTexture; }

void uRadialBlurFilter::Param::createTextures(const VxObject& owner) {
    const sRender* render = sRender::getInstance();
    const char* name = owner.getDTI()->getName();
    const nDraw::Scene* main = render ? render->getPrimaryScene() : nullptr;
    // The linear copy is made only with sRGB on, and not when the primary scene has HDR mode 2.
    // Without it the blur reads the plain copy.
    if (render && render->mSRGBEnable && !(main && main->getHDRMode() == 2)) {
        const u32 caps = render->getCaps().mFormat;
        // The first supported format wins: caps with bits 4 and 8 both set give 6. With none of
        // the three bits the format is 0 and no texture is made.
        const u32 format = (caps & 4) ? 6 : (caps & 8) ? 38 : (caps & 2) ? 2 : 0;
        const u32 w = render->mScreenSize.w, h = render->mScreenSize.h;
        if (format && w && h)
            mpLinearRTexture = new nDraw::Texture(nDraw::Texture::PoolDesc{name, "mpLinearRTexture", w, h, 1, 1, format,
                                                                           nDraw::Buffer::USAGE_RENDER_TARGET, 2});
    }
    mpOcclusionFactor = new nDraw::Texture(
        nDraw::Texture::PoolDesc{name, "OcclusionFactor", 1, 1, 1, 1, 14, nDraw::Buffer::USAGE_RENDER_TARGET, 0});
}

void uRadialBlurFilter::Param::releaseTextures() {
    nScreenPass::releaseTexture(mpOcclusionFactor);
    nScreenPass::releaseTexture(mpLinearRTexture);
}

// ---- The filter ----

uRadialBlurFilter::uRadialBlurFilter() {
    mPriority = 4100;
    mParam.mFadeAxis.w = 0.0f;
    // reset nulls the texture pointers, so it has to come before createTextures. It does not touch
    // mFadeAxis, which is why w is set by hand.
    mParam.reset();
    mParam.createTextures(*this);
}

uRadialBlurFilter::~uRadialBlurFilter() {
    if (mParam.mpMaskTexture) mParam.mpMaskTexture->release();
    mParam.mpMaskTexture = nullptr;
    mParam.releaseTextures();
}

void uRadialBlurFilter::registerProperties(VxPropertyList* list) {
    using C = uRadialBlurFilter;
    uFilter::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &C::getBlendStateType, &C::setBlendStateType>(this, "mBlendStateType");
    list->addAccessor<VX_TYPE_U32, &C::getMode, &C::setMode>(this, "mMode");
    list->addAccessor<VX_TYPE_U32, &C::getSamples, &C::setSamples>(this, "mSamples");
    list->addMember<VX_TYPE_F32>(this, "mBlurStart", &mParam.mBlurStart);
    list->addMember<VX_TYPE_F32>(this, "mBlurWidth", &mParam.mBlurWidth);
    list->addMember<VX_TYPE_F32>(this, "mBrightThreshold", &mParam.mBrightThreshold);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mParam.mColor);
    list->addMember<VX_TYPE_VECTOR4>(this, "mCenter", &mParam.mCenter);
    list->addMember<VX_TYPE_F32>(this, "mStartW", &mParam.mStartW);
    list->addMember<VX_TYPE_F32>(this, "mEndW", &mParam.mEndW);
    list->addMember<VX_TYPE_F32>(this, "mStartH", &mParam.mStartH);
    list->addMember<VX_TYPE_F32>(this, "mEndH", &mParam.mEndH);
    list->addMember<VX_TYPE_VECTOR3>(this, "mWPos", &mParam.mWPos);
    list->addMember<VX_TYPE_F32>(this, "mStartZ", &mParam.mStartZ);
    list->addMember<VX_TYPE_F32>(this, "mEndZ", &mParam.mEndZ);
    list->addAccessorCustom<&C::getMaskTexture, &C::setMaskTexture>(this, "MaskTexture", "resource");
    list->addMember<VX_TYPE_FLOAT2>(this, "lt", &mParam.mMaskLT);
    list->addMember<VX_TYPE_FLOAT2>(this, "rb", &mParam.mMaskRB);
    list->addAccessor<VX_TYPE_BOOL, &C::getUseOcclusionBlurWidth, &C::setUseOcclusionBlurWidth>(
        this, "mUseOcclusionBlurWidth");
    list->addAccessor<VX_TYPE_BOOL, &C::getUseOcclusionAlpha, &C::setUseOcclusionAlpha>(this, "mUseOcclusionAlpha");
    list->addMember<VX_TYPE_F32>(this, "mOcclusionSphereRadius", &mParam.mOcclusionSphereRadius);
    list->addMember<VX_TYPE_F32>(this, "mOcclusionBlurWidthScale", &mParam.mOcclusionBlurWidthScale);
    list->addMember<VX_TYPE_F32>(this, "mOcclusionBlurWidthOffset", &mParam.mOcclusionBlurWidthOffset);
}

void uRadialBlurFilter::setMaskTexture(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // Besides saving work, this keeps the release below from dropping the last reference to the
    // very resource being set. A null argument clears the mask.
    if (r == mParam.mpMaskTexture) return;
    if (mParam.mpMaskTexture) mParam.mpMaskTexture->release();
    mParam.mpMaskTexture = r;
    if (r) r->addRef();
}

void uRadialBlurFilter::setUseOcclusionBlurWidth(bool v) {
    mParam.mFlags = v ? mParam.mFlags | FLAG_OCCLUSION_BLUR_WIDTH : mParam.mFlags & ~FLAG_OCCLUSION_BLUR_WIDTH;
}

void uRadialBlurFilter::setUseOcclusionAlpha(bool v) {
    mParam.mFlags = v ? mParam.mFlags | FLAG_OCCLUSION_ALPHA : mParam.mFlags & ~FLAG_OCCLUSION_ALPHA;
}

void uRadialBlurFilter::draw(cDraw* draw) {
    if (draw && draw->getScene()) drawRadialBlur(draw, *this, mParam, 1.0f);
}

// Works out where the blur centre lies in the viewport (0 to 1 inside it), the blur width and the
// fade. Modes 0 and 3 fade by the distance from the screen middle; modes 1, 2, 4 and 5 project
// mWPos and fade by its distance from the eye; higher modes pass the block's values through.
uRadialBlurFilter::Centre uRadialBlurFilter::computeCentre(const cDraw* draw, const Param& p, f32 intensity) {
    Centre c{p.mCenter.x, p.mCenter.y, p.mBlurWidth, intensity};
    const u32 mode = p.mMode;
    if (mode == 0 || mode == 3) {
        const f32 dx = std::fabs(0.5f - c.x), dy = std::fabs(0.5f - c.y);
        // Zero goes in first, since past the end the ramp's factor turns negative. Between start
        // 0.5 and end 1, a centre at x = 1.25 is 0.75 from the middle and halves the fade. The two
        // axes multiply.
        if (dx > p.mEndW || dy > p.mEndH) c.fade = 0.0f;
        if (dy > p.mStartH) c.fade = p.mEndH <= p.mStartH ? 0.0f : c.fade * (p.mEndH - dy) / (p.mEndH - p.mStartH);
        if (dx > p.mStartW) c.fade = p.mEndW <= p.mStartW ? 0.0f : c.fade * (p.mEndW - dx) / (p.mEndW - p.mStartW);
        return c;
    }
    if (mode > 5) return c;
    const f32* eye = draw->getEyePosition();
    const f32* view = draw->getViewDirection();
    f32 v[3] = {eye[0] - p.mWPos.x, eye[1] - p.mWPos.y, eye[2] - p.mWPos.z};
    const f32 d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (d > p.mEndZ) c.fade = 0.0f;
    if (d > p.mStartZ) c.fade = p.mEndZ <= p.mStartZ ? 0.0f : c.fade * (p.mEndZ - d) / (p.mEndZ - p.mStartZ);
    const f32 back[3] = {-view[0], -view[1], -view[2]};
    // At the point itself there is no direction to normalise, so the reversed view direction
    // stands in.
    if (d == 0.0f) {
        v[0] = back[0], v[1] = back[1], v[2] = back[2];
    } else if (d >= kVxEpsilon) {
        v[0] /= d, v[1] /= d, v[2] /= d;
    }
    // Positive when the point lies in front of the eye, negative when it lies behind.
    const f32 facing = v[0] * back[0] + v[1] * back[1] + v[2] * back[2];
    // Looking straight at or away from the point keeps the whole width; at a right angle half is
    // left.
    c.width *= (std::fabs(facing) + 1.0f) * 0.5f;

    const VxMatrix& m = *draw->getViewProjectionMatrix();
    VxVector4 at = p.mWPos;
    // A point at the eye or exactly beside it projects with w at 0, so a point one view step
    // further on is projected instead.
    if (d == 0.0f || facing == 0.0f) at = {p.mWPos.x + view[0], p.mWPos.y + view[1], p.mWPos.z + view[2], 0.0f};
    const f32 px = at.x * m.m[0][0] + at.y * m.m[1][0] + at.z * m.m[2][0] + m.m[3][0];
    const f32 py = at.x * m.m[0][1] + at.y * m.m[1][1] + at.z * m.m[2][1] + m.m[3][1];
    const f32 pw = at.x * m.m[0][3] + at.y * m.m[1][3] + at.z * m.m[2][3] + m.m[3][3];
    f32 x = pw != 0.0f ? px / pw : 0.0f, y = pw != 0.0f ? -py / pw : 0.0f;
    // Behind the eye w is negative and the division mirrors the point. Undoing that keeps the
    // centre on the side where the point really is.
    if (d != 0.0f && facing < 0.0f) x = -x, y = -y;
    // Lets the centre leave the viewport by at most its own size on each side: a projected x of 5
    // would give 3 and becomes 2.
    auto clampCentre = [](f32 value) { return value < -1.0f ? -1.0f : (value > 2.0f ? 2.0f : value); };
    c.x = clampCentre((x + 1.0f) * 0.5f);
    c.y = clampCentre((y + 1.0f) * 0.5f);
    // Stands before the angle and edge fades, which scale the width themselves; placed after them
    // it would apply them to the width twice.
    if (mode == 2 || mode == 5) c.width *= c.fade;
    if (p.has(FLAG_ANGLE_FADE)) {
        const f32 a = nScreenPass::computeAngleFade(p.mAngleFadeMin, p.mInnerAngle, p.mOuterAngle,
                                                    p.has(FLAG_ANGLE_TWO_SIDED), p.has(FLAG_ANGLE_TAKE_LOWER),
                                                    nScreenPass::eyeDirectionFrom(draw, p.mWPos), p.mFadeAxis);
        c.width *= a, c.fade *= a;
    }
    if (p.has(FLAG_EDGE_FADE)) {
        const f32 e = nScreenPass::computeScreenEdgeFade(draw, p.mEdgeFadeMin, p.mEdgeFadeWidth, p.mWPos);
        c.width *= e, c.fade *= e;
    }
    return c;
}

void uRadialBlurFilter::drawRadialBlur(cDraw* draw, const uFilter& owner, Param& p, f32 intensity) {
    using namespace nScreenPass;
    if (!draw) return;
    setScreenRaster(draw);
    owner.selectPassTarget(draw);
    nDraw::Scene* scene = draw->getScene();
    if (p.has(FLAG_OCCLUSION_BLUR_WIDTH | FLAG_OCCLUSION_ALPHA) && p.mpOcclusionFactor) {
        if (!scene) return;
        drawOcclusion(draw, p);
    } else {
        ownRadial(draw, OBJ_OCCLUSION);
    }
    if (!scene) return;
    if (p.has(FLAG_OCCLUSION_ALPHA))
        bindRadialVariant(draw, OBJ_ALPHA, kAlphaOn);
    else
        ownRadial(draw, OBJ_ALPHA);
    if (p.has(FLAG_OCCLUSION_BLUR_WIDTH))
        bindRadialVariant(draw, OBJ_WIDTH, kWidthOn);
    else
        ownRadial(draw, OBJ_WIDTH);

    const Centre c = computeCentre(draw, p, intensity);
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    u32 rw = 0, rh = 0;
    sCamera::getTargetSize(draw, &rw, &rh);
    const s32 size[2] = {static_cast<s32>(rw), static_cast<s32>(rh)};

    // The scene colour of the current set, copied where the viewport lies.
    const u32 set = draw->mSortWord & 0x1Fu;
    // The blur cannot read the target it draws into, so it reads this copy.
    nDraw::Texture* copy = scene->getSetResolve(set);
    if (copy) {
        const s32 at[2] = {v[0], v[1]};
        draw->copyTargetRect(v, at, copy, 0, 0);
    }
    // The linear copy keeps the size it was made at (the screen's), which
    // need not be the target's: it is used only when it holds the whole
    // viewport, and the blur then addresses it by its own size.
    nDraw::Texture* linear = p.mpLinearRTexture;
    if (linear && (static_cast<s32>(linear->getWidth()) < v[2] || static_cast<s32>(linear->getHeight()) < v[3]))
        linear = nullptr;
    if (linear) {
        draw->setRenderTarget(linear->getRenderTargetView(0), nullptr, 0);
        useScreenStates(draw, OBJ_BLEND);
        draw->bindTexture(OBJ_INPUT_A, copy);
        draw->setTechnique(kScreenPassTechnique, 0);
        ownRadial(draw, OBJ_PASS_VARIANT);
        draw->setViewport(v);
        drawScreenQuad(draw, v, v, size);
        // Puts the scene's own target back; otherwise the blur would draw into the texture it
        // reads.
        draw->setRenderTarget(scene->getTargetTexture(set, 0), scene->getDepthTarget(set), 0);
    }

    // Counts of 16 and above become kMaxSamples. The same n divides the colour, goes into the
    // constant block and picks the preset, and these have to agree.
    const u32 n = p.mSamples >= 16 ? kMaxSamples : p.mSamples;
    const bool plain = p.mBlendStateType == 0;
    draw->setTechnique(kTechnique, plain ? 0 : 1);
    if (plain)
        bindRadialVariant(draw, OBJ_BLEND_VARIANT, kBlendPlain);
    else
        ownRadial(draw, OBJ_BLEND_VARIANT);
    nDraw::Texture* mask = radialDeviceTexture(p.mpMaskTexture);
    if (p.mpMaskTexture)
        ownRadial(draw, OBJ_MASK);
    else
        bindRadialVariant(draw, OBJ_MASK, kMaskOff);
    const bool screenColour = p.mMode <= 2;
    const f32 f = c.fade;
    // From mode 3 up the tint is split over the taps, 15 of them getting 1/15 each, so that the
    // shares add up to mColor. The test for 0 avoids a division by zero.
    const f32 divide = screenColour || n == 0 ? 1.0f : 1.0f / static_cast<f32>(n);
    f32 colour[4];
    // Type 0 fades by moving the tint towards white: at fade 0.25 a red of 0.2 becomes 0.75 + 0.05
    // = 0.8 before the division. The other types leave the tint alone and fade through alpha.
    if (plain) {
        colour[0] = (1.0f - f + p.mColor.x * f) * divide;
        colour[1] = (1.0f - f + p.mColor.y * f) * divide;
        colour[2] = (1.0f - f + p.mColor.z * f) * divide;
        colour[3] = p.mColor.w;
    } else {
        colour[0] = p.mColor.x * divide, colour[1] = p.mColor.y * divide, colour[2] = p.mColor.z * divide;
        colour[3] = p.mColor.w * f;
    }
    if (screenColour)
        bindRadialVariant(draw, OBJ_COLOUR, kColourScreen);
    else
        ownRadial(draw, OBJ_COLOUR);

    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    if (p.mBlendStateType < kBlendStates) useBlendBinding(draw, kBlendObjects[p.mBlendStateType]);

    nDraw::Texture* input = linear ? linear : copy;
    const s32 read[2] = {linear ? static_cast<s32>(linear->getWidth()) : size[0],
                         linear ? static_cast<s32>(linear->getHeight()) : size[1]};
    const f32 w = static_cast<f32>(read[0] ? read[0] : 1), h = static_cast<f32>(read[1] ? read[1] : 1);
    // Half a texel inside the viewport edges, so that a filtered tap does not mix in pixels from
    // outside. A viewport as wide as a 1920 texture gives 0.5 / 1920 to 1919.5 / 1920.
    if (f32* b = draw->writeConstantBlock(OBJ_CLAMP)) {
        b[0] = (static_cast<f32>(v[0]) + 0.5f) / w;
        b[1] = (static_cast<f32>(v[1]) + 0.5f) / h;
        b[2] = (static_cast<f32>(v[2]) - 0.5f) / w;
        b[3] = (static_cast<f32>(v[3]) - 0.5f) / h;
    }
    if (f32* b = draw->writeConstantBlockSized(OBJ_RADIAL, 12)) {
        // Moves the centre from viewport to texture coordinates: in a viewport from 960 to 1920 of
        // a 1920-wide texture, 0.5 becomes (480 + 960) / 1920 = 0.75.
        b[0] = (static_cast<f32>(v[2] - v[0]) * c.x + static_cast<f32>(v[0])) / w;
        b[1] = (static_cast<f32>(v[3] - v[1]) * c.y + static_cast<f32>(v[1])) / h;
        b[2] = p.mBlurStart;
        b[3] = c.width;
        for (u32 k = 0; k < 4; ++k) b[4 + k] = colour[k];
        b[8] = p.mBrightThreshold;
        b[9] = p.mOcclusionBlurWidthScale;
        b[10] = p.mOcclusionBlurWidthOffset;
        // The program's own tap count (the preset names it too).
        b[11] = static_cast<f32>(n);
    }
    setPresetShader(draw, n);
    draw->bindTexture(OBJ_INPUT_A, input);
    draw->bindDefault(OBJ_INPUT_SAMPLER, kSamplerBlur);
    draw->bindTexture(OBJ_INPUT_C, mask);
    draw->setViewport(v);
    if (!p.mpMaskTexture) {
        drawScreenQuad(draw, v, v, read);
        return;
    }
    f32 s0 = p.mMaskLT[0], t0 = p.mMaskLT[1], s1 = p.mMaskRB[0], t1 = p.mMaskRB[1];
    // Without the rectangle the mask is laid around the blur centre, where its coordinates are
    // 0.5, and the longer side spans more of them so that it is not stretched. For a centre of
    // 0.5, scale 1 and a 16:9 viewport, s runs from about -0.389 to 1.389 and t from 0 to 1. A
    // scale of 2 halves both spans, which doubles the mask on the screen.
    if (!p.mMaskRect) {
        const f32 s = 1.0f / p.mMaskScale, q = 0.5f * s;
        const f32 W = static_cast<f32>(v[2] - v[0]), H = static_cast<f32>(v[3] - v[1]);
        const f32 aw = W > H ? W / H : 1.0f, ah = H > W ? H / W : 1.0f;
        s0 = aw * (0.5f - c.x) * s - (aw - 1.0f) * q + 0.5f - q;
        s1 = aw * (0.5f - c.x) * s + (aw - 1.0f) * q + q + 0.5f;
        t0 = ah * (0.5f - c.y) * s - (ah - 1.0f) * q + 0.5f - q;
        t1 = ah * (0.5f - c.y) * s + (ah - 1.0f) * q + q + 0.5f;
    }
    drawScreenPassEx(draw, v, v, read, allOnes(), s0, t0, s1, t1);
}
