/*
 * Builds an analogue TV look in two halves that meet only in member fields. move advances the
 * random state by one step: noise offset, band position and sync shock. draw turns that state into
 * shader constants, draws one quad that reads a copy of the current target, then lays the dark
 * band over it. The two noise and mask resources are loaded once in the constructor and held until
 * the destructor. The band is the one piece of animation that both halves write, as move lowers
 * its position and draw wraps it.
 */
#include "engine/postfx/uTVNoiseFilter.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uTVNoiseFilter, uFilter, 0);

namespace {

constexpr u32 kBandVariant = 2002, kBandVariantKey = 0xE5ED87D2u;
constexpr u32 kNoiseAttrWork = 0x30000;

// The next value of the shared generator in [0, 1).
f32 r() { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

// Gives null when the resource manager does not exist yet, so the two texture members may stay
// null and later code has to check them.
cResource* load(const char* path) {
    sResource* resources = sResource::getInstance();
    return resources ? resources->getResource(&rTexture::DTI, path, sResource::REQ_LOAD_NOW) : nullptr;
}

// A null resource and one that is not an rTexture both end as a null device texture.
nDraw::Texture* noiseDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

}  // namespace

uTVNoiseFilter::uTVNoiseFilter() {
    mPriority = 32;
    mpTVNoiseTexture = load(kNoisePath);
    mpTVMaskTexture = load(kMaskPath);
}

uTVNoiseFilter::~uTVNoiseFilter() {
    for (cResource** r : {&mpTVNoiseTexture, &mpTVMaskTexture}) {
        // Gives back the reference held since the constructor; either load may have failed, hence
        // the check.
        if (*r) (*r)->release();
        *r = nullptr;
    }
    nScreenPass::releaseTexture(mpTempTexture);
}

void uTVNoiseFilter::registerProperties(VxPropertyList* list) {
    // The band position and the running shock values are not registered, so the list exposes the
    // settings but not the animation's current state.
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mNoisyUVOffset", &mNoisyUVOffset);
    list->addMember<VX_TYPE_BOOL>(this, "mRandomUVOffset", &mRandomUVOffset);
    list->addMember<VX_TYPE_F32>(this, "mNoisePower", &mNoisePower);
    list->addMember<VX_TYPE_F32>(this, "mNoisePowerCroma", &mNoisePowerCroma);
    list->addMember<VX_TYPE_F32>(this, "mScaleY", &mScaleY);
    list->addMember<VX_TYPE_F32>(this, "mScaleCrCb", &mScaleCrCb);
    list->addCustom(this, "mpTVNoiseTexture", "resource", &mpTVNoiseTexture);
    list->addMember<VX_TYPE_U32>(this, "mScanlineSize", &mScanlineSize);
    list->addMember<VX_TYPE_F32>(this, "mScanlineAlpha", &mScanlineAlpha);
    list->addCustom(this, "mpTVMaskTexture", "resource", &mpTVMaskTexture);
    list->addMember<VX_TYPE_BOOL>(this, "mEnableBlankScan", &mEnableBlankScan);
    list->addMember<VX_TYPE_F32>(this, "mBlankSpeed", &mBlankSpeed);
    list->addMember<VX_TYPE_U8>(this, "mBlankAlpha", &mBlankAlpha);
    list->addMember<VX_TYPE_F32>(this, "mBlankSize", &mBlankSize);
    list->addMember<VX_TYPE_F32>(this, "mShockNoiseFreq", &mShockNoiseFreq);
    list->addMember<VX_TYPE_F32>(this, "mHSyncNoiseAmplitude", &mHSyncNoiseAmplitude);
    list->addMember<VX_TYPE_F32>(this, "mVSyncNoiseAmplitude", &mVSyncNoiseAmplitude);
    list->addMember<VX_TYPE_F32>(this, "mShockDetailReduction", &mShockDetailReduction);
    list->addMember<VX_TYPE_F32>(this, "mHSyncBlankWidth", &mHSyncBlankWidth);
    list->addMember<VX_TYPE_F32>(this, "mVSyncBlankWidth", &mVSyncBlankWidth);
    list->addMember<VX_TYPE_VECTOR4>(this, "mVSyncBlankColor", &mVSyncBlankColor);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture", &mpTempTexture, kNoiseAttrWork);
}

void uTVNoiseFilter::move() {
    if (mRandomUVOffset) {
        // The first number drawn becomes y and the second x. The generator is shared, so adding or
        // reordering draws changes the sequence that follows.
        const f32 a = r(), b = r();
        mNoisyUVOffset = {b, a, 0.0f, 0.0f};
    }
    // Runs even while the band is disabled; the position then keeps falling, and the first draw
    // after enabling wraps it.
    mBlankPosition -= mBlankSpeed;
    // While a shock lasts, its fixed strengths are jittered anew each step: horizontal between
    // zero and full, vertical and detail between 1 and 1.1 times. The early return keeps these
    // offsets from being cleared below and stops a new shock from starting.
    if (mShockFrames != 0) {
        mShockOffsetH = r() * mShockHorizontal;
        mShockOffsetV = (r() * 0.1f + 1.0f) * mShockVertical;
        --mShockFrames;
        mShockDetail = (r() * 0.1f + 1.0f) * mShockDetailReduction;
        return;
    }
    // The frequency is a chance per step: 0.01 starts a shock about once in 100 idle steps, and
    // the default 0 never does.
    if (mShockNoiseFreq > r()) {
        // Length is 0 to 15 steps, and 0 means no visible shock. The offsets are still zeroed in
        // this step, so a length of 3 shows in the next three moves and is cleared by the fourth.
        mShockFrames = gRandom.next() & 15u;
        mShockHorizontal = (r() * 2.0f - 1.0f) * mHSyncNoiseAmplitude;
        mShockVertical = (r() * 2.0f - 1.0f) * mVSyncNoiseAmplitude;
        mShockSeed = r();
    }
    mShockOffsetH = mShockOffsetV = mShockDetail = 0.0f;
}

void uTVNoiseFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene) return;
    setScreenRaster(draw);
    draw->bindDefault(OBJ_SAMPLER, OBJ_SAMPLER);
    // Remembered so that the pop at the end happens only if a push did.
    const bool pushed = draw->pushState(false);
    selectPassTarget(draw);
    useScreenStates(draw, OBJ_BLEND);
    nDraw::Texture* copy = scene->getSetResolve(22);
    // The shader cannot read the target it is drawing to, so the picture is copied before the quad
    // overwrites it.
    if (copy) draw->copyTargetToTexture(copy, 0, 0);
    draw->bindTexture(OBJ_SOURCE, copy);
    nDraw::Texture* noise = noiseDeviceTexture(mpTVNoiseTexture);
    nDraw::Texture* mask = noiseDeviceTexture(mpTVMaskTexture);
    draw->bindTexture(OBJ_NOISE, noise);
    draw->bindTexture(OBJ_MASK, mask);

    const s32* v = draw->getState().renderState.viewport[0];
    const f32 w = copy ? static_cast<f32>(copy->getWidth()) : 1.0f,
              h = copy ? static_cast<f32>(copy->getHeight()) : 1.0f;
    // Viewport edges as texture coordinates, pulled in by half a texel so filtering does not reach
    // past them. A viewport from 0 to 1920 in a 1920-wide copy gives 0.5/1920 and 1919.5/1920.
    if (f32* b = draw->writeConstantBlock(OBJ_CLAMP)) {
        b[0] = (static_cast<f32>(v[0]) + 0.5f) / w;
        b[1] = (static_cast<f32>(v[1]) + 0.5f) / h;
        b[2] = (static_cast<f32>(v[2]) - 0.5f) / w;
        b[3] = (static_cast<f32>(v[3]) - 0.5f) / h;
    }
    if (f32* b = draw->writeConstantBlockSized(OBJ_BLOCK, 20)) {
        // Chroma power is relative to the luminance power: by default 0.25 * 0.15 = 0.0375. The
        // two zeros pad the fourth group of four so that the colour starts at word 16.
        const f32 words[20] = {mNoisePower,
                               mNoisePowerCroma * mNoisePower,
                               mScaleY,
                               mScaleCrCb,
                               mNoisyUVOffset.x,
                               mNoisyUVOffset.y,
                               static_cast<f32>(mScanlineSize),
                               mScanlineAlpha,
                               mShockOffsetH,
                               mShockOffsetV,
                               mShockDetail,
                               mShockSeed,
                               mHSyncBlankWidth + 1.0f,
                               mVSyncBlankWidth + 1.0f,
                               0.0f,
                               0.0f,
                               mVSyncBlankColor.x,
                               mVSyncBlankColor.y,
                               mVSyncBlankColor.z,
                               mVSyncBlankColor.w};
        std::memcpy(b, words, sizeof words);
    }
    f32 tx = 2.0f, ty = 2.0f;
    if (mask && mask->getWidth() && mask->getHeight()) {
        // Repeats the mask so that one mask texel covers one pixel: a 1920-wide viewport with a
        // 256-wide mask gives 7.5 tiles.
        tx = static_cast<f32>(v[2] - v[0]) / static_cast<f32>(mask->getWidth());
        ty = static_cast<f32>(v[3] - v[1]) / static_cast<f32>(mask->getHeight());
    }
    draw->setTechnique(kTVTechnique, 0);
    drawShiftedQuadEx(draw, 0.0f, 0.0f, allOnes(), 0.0f, 0.0f, tx, ty);

    if (mEnableBlankScan) {
        // Wraps only after falling a full band size below zero, though the quad, half that size
        // tall, is already off screen at minus half. With h 1080 and size 360 the quad restarts at
        // clip y 1 to 1.33, just outside the view.
        if (mBlankPosition < -mBlankSize) mBlankPosition = h;
        useScreenStates(draw, OBJ_BLEND_BAND);
        draw->setVertexFormat(0, kBandFormat);
        draw->setTechnique(kScreenPassTechnique, 0);
        bindVariant(draw, OBJ_PASS_VARIANT, kBandVariant, kBandVariantKey);
        draw->setPrimitive(kTriangleStrip);
        draw->commitState();
        const f32 t = mBlankPosition / h, bottom = (mBlankPosition + mBlankSize * 0.5f) / h;
        // Each vertex is 12 bytes: two floats of clip position, then a packed colour.
        if (auto* out = static_cast<u8*>(draw->allocVertexData(4, 12))) {
            const f32 corners[4][2] = {{-1.0f, 2.0f * t - 1.0f},
                                       {-1.0f, 2.0f * bottom - 1.0f},
                                       {1.0f, 2.0f * t - 1.0f},
                                       {1.0f, 2.0f * bottom - 1.0f}};
            // Alpha sits in the top byte and the colour stays black: 32 gives 0x20000000.
            const u32 colour = static_cast<u32>(mBlankAlpha) << 24;
            for (u32 i = 0; i < 4; ++i) {
                std::memcpy(out + 12 * i, corners[i], 8);
                std::memcpy(out + 12 * i + 8, &colour, 4);
            }
        }
        draw->resolveShader(kScreenPassTechnique, 0);
    }
    if (pushed) draw->popState(false);
}
