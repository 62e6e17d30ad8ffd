/*
 * Corrects the scene's colours with a 4 x 4 matrix, a gamma, and either three tone curves or a
 * volume texture. CorrectorParam records each build one matrix, composeMatrix multiplies them in
 * index order, and move stores the product in mParam before draw hands it to drawColorCorrectPass.
 * That function skips the work when the settings are neutral, bakes the curves into a lookup
 * texture if needed, then redraws the viewport from a copy of the target. Colours are row vectors
 * throughout: row i is input channel i, column j output channel j, and row 3 holds the constants
 * added.
 */
#include "engine/postfx/uColorCorrectFilter.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/postfx/FilterFades.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uColorCorrectFilter, uFilter, 0);
VX_DTI_DEFINE(uColorCorrectFilter::Corrector, VxObject, 0);

namespace {

using CorrectorParam = uColorCorrectFilter::CorrectorParam;

// Luminance weights, the sepia tint and the equal weight.
constexpr f32 kW[3] = {0.29891f, 0.58661f, 0.11448f};
constexpr f32 kT[3] = {240.0f / 255.0f, 200.0f / 255.0f, 145.0f / 255.0f};
constexpr f32 kEqual = 0.33333f;
// RGB to YCbCr and back (rows: input channels and the constant 1).
constexpr VxMatrix kToYCbCr = {{{0.29891f, -0.16874f, 0.5f, 0.0f},
                                {0.58661f, -0.33126f, -0.41869f, 0.0f},
                                {0.11448f, 0.5f, -0.08131f, 0.0f},
                                {0.0f, 0.0f, 0.0f, 1.0f}}};
constexpr VxMatrix kToRGB = {{{1.0f, 1.0f, 1.0f, 0.0f},
                              {0.0f, -0.34414f, 1.772f, 0.0f},
                              {1.402f, -0.71414f, 0.0f, 0.0f},
                              {0.0f, 0.0f, 0.0f, 1.0f}}};

// Y becomes a Y + b, chroma kept, in RGB.
VxMatrix luminance(f32 a, f32 b) {
    // Multiplication runs left to right: into YCbCr, scale and shift Y, back to RGB. The
    // coefficients are rounded, so a = 1 and b = 0 give a matrix close to the identity but not
    // equal to it; its first entry is 0.29891 + 0.5 * 1.402 = 0.99991. The exact test in
    // drawColorCorrectPass therefore counts it as a change.
    VxMatrix l = vxIdentity();
    l.m[0][0] = a;
    l.m[3][0] = b;
    return vxMul(vxMul(kToYCbCr, l), kToRGB);
}

// c' = a c + b on channel c.
void channel(VxMatrix& m, int c, f32 a, f32 b) {
    // Only the diagonal and the constant row are written, so m has to come in as the identity for
    // the channels to stay independent.
    m.m[c][c] = a;
    m.m[3][c] = b;
}

// The per-channel levels map c' = (c - f) / (g - f); a channel whose two
// levels meet is left as it is.
void inputLevels(VxMatrix& m, int c, f32 f, f32 g) {
    if (g - f == 0.0f) return;
    channel(m, c, 1.0f / (g - f), -f / (g - f));
}

// Blends between luminance and colour, with 0.5 as the neutral point. At f = 0 each output is the
// weighted luminance, at 0.5 the matrix is the identity, and at 1 it gives 2c minus the luminance.
// The weights add up to 1, so greys stay grey at any f.
VxMatrix saturation(f32 f) {
    VxMatrix m = vxIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = (1.0f - 2.0f * f) * kW[i] + (i == j ? 2.0f * f : 0.0f);
    return m;
}

// Compares bytes and not values, so 0.0 and -0.0 count as different.
bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Keys of the curve program and variants.
constexpr u32 kCorrectPlain = 2004, kCorrectPlainKey = 0x5CBDA7D4u;
constexpr u32 kToneMapped = 2005, kToneMappedKey = 0xED10C7D5u;
constexpr u32 kVolumeLinear = 2008, kVolumeLinearKey = 0xCBDE97D8u;
constexpr u32 kVolumeSRGB = 2009, kVolumeSRGBKey = 0x6605E7D9u;
constexpr u32 kVolumeSmooth = 2006, kVolumeSmoothKey = 0xC85AA7D6u;
constexpr u32 kCurve = 2010, kCurveKey = 0x2AE807DAu;
constexpr u32 kCorrectAttrWork = 0x30000, kAttrCurve = 0x20000, kAttrComputed = 0x10000;

}  // namespace

// Turns one record into a matrix, starting from the identity so that a case need only set what it
// changes. The neutral factor depends on the type: 0.5 for types 1 to 7, 14 and 15, but 1 for the
// plain gains 8 and 9. Types that work on luminance or a single amount read only the x components.
// Nothing is clamped here.
VxMatrix CorrectorParam::buildMatrix() const {
    VxMatrix m = vxIdentity();
    const f32 f[3] = {mFactor.x, mFactor.y, mFactor.z};
    const f32 g[3] = {mFactor2.x, mFactor2.y, mFactor2.z};
    switch (mType) {
        case 1: {
            // Rotates hue about the grey axis, with f running from 0 to 1 over -180 to 180 degrees
            // and 0.5 meaning no turn. The half-angle terms make each row and column add up to 1,
            // which keeps greys fixed. For f = 5/6 the angle is 120 degrees, so diag = 0, a = 1
            // and b = 0: red moves to green, green to blue and blue to red.
            const f32 theta = kVxTwoPi * f[0] - kVxPi;
            const f32 s = std::sin(theta * 0.5f), k = std::cos(theta * 0.5f);
            const f32 diag = 1.0f - (4.0f / 3.0f) * s * s;
            const f32 a = (2.0f / 3.0f) * s * s + (2.0f / std::sqrt(3.0f)) * s * k;
            const f32 b = (2.0f / 3.0f) * s * s - (2.0f / std::sqrt(3.0f)) * s * k;
            m.m[0][0] = m.m[1][1] = m.m[2][2] = diag;
            m.m[0][1] = m.m[1][2] = m.m[2][0] = a;
            m.m[0][2] = m.m[1][0] = m.m[2][1] = b;
            break;
        }
        case 2:
            // Contrast about mid grey: the offset holds 0.5 in place whatever the gain. With f =
            // 0.75 the gain is 1.5 and the offset -0.25, so 0.5 stays 0.5 and 1 becomes 1.25.
            for (int c = 0; c < 3; ++c) channel(m, c, 2.0f * f[c], 0.5f - f[c]);
            break;
        case 3: m = luminance(2.0f * f[0], 0.5f - f[0]); break;
        case 4:
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m.m[i][j] = (1.0f - 2.0f * f[i]) * kEqual + (i == j ? 2.0f * f[i] : 0.0f);
            break;
        case 5: m = saturation(f[0]); break;
        case 6:
            for (int c = 0; c < 3; ++c) {
                // The lower half scales towards black and the upper half blends towards white,
                // meeting at the identity at 0.5. With f = 0.75 both gain and offset are 0.5, so
                // black becomes 0.5 and white stays 1.
                if (f[c] <= 0.5f)
                    channel(m, c, 2.0f * f[c], 0.0f);
                else
                    channel(m, c, 2.0f - 2.0f * f[c], 2.0f * f[c] - 1.0f);
            }
            break;
        case 7:
            m = f[0] <= 0.5f ? luminance(2.0f * f[0], 0.0f) : luminance(2.0f - 2.0f * f[0], 2.0f * f[0] - 1.0f);
            break;
        case 8:
            for (int c = 0; c < 3; ++c) channel(m, c, f[c], 0.0f);
            break;
        case 9: m = luminance(f[0], 0.0f); break;
        case 10:
            // Input levels: f goes to 0 and g to 1. With f = 0.1 and g = 0.9 the gain is 1.25 and
            // the offset -0.125.
            for (int c = 0; c < 3; ++c) inputLevels(m, c, f[c], g[c]);
            break;
        case 11:
            // Levels that meet leave the luminance as it is.
            m = g[0] - f[0] != 0.0f ? luminance(1.0f / (g[0] - f[0]), -f[0] / (g[0] - f[0])) : luminance(1.0f, 0.0f);
            break;
        case 12:
            // Output levels, the reverse of type 10: 0 goes to f and 1 goes to g, and g below f
            // inverts the channel.
            for (int c = 0; c < 3; ++c) channel(m, c, g[c] - f[c], f[c]);
            break;
        case 13: m = luminance(g[0] - f[0], f[0]); break;
        case 14:
            // The luminance is tinted by kT per output channel and mixed with the source colour.
            // At f = 0 white comes out as the tint itself, and at 0.5 the tint term vanishes and
            // the identity remains.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m.m[i][j] = (1.0f - 2.0f * f[0]) * kW[i] * kT[j] + (i == j ? 2.0f * f[0] : 0.0f);
            break;
        case 15:
            m = saturation(f[0]);
            // The red and blue shifts fade with the same 1 - 2f as the desaturation, so 0.5 leaves
            // the colour alone; at 0 red gains 40/255 and blue loses 20/255.
            m.m[3][0] = (1.0f - 2.0f * f[0]) * (40.0f / 255.0f);
            m.m[3][2] = (1.0f - 2.0f * f[0]) * (-20.0f / 255.0f);
            break;
        case 16:
            for (int c = 0; c < 3; ++c) channel(m, c, -1.0f, 1.0f);
            break;
        case 17: m = luminance(-1.0f, 1.0f); break;
        case 18: {
            const f32 sum = f[0] + f[1] + f[2];
            // Weights are normalised to a sum of 1, so 1, 2, 1 become 0.25, 0.5, 0.25 and each
            // output gets the same grey. A sum of zero skips the division and leaves q at zero,
            // which gives black.
            const f32 q = sum > 0.0f ? 1.0f / sum : sum;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m.m[i][j] = f[i] * q;
            break;
        }
        case 19:
        case 20:
        case 21: {
            // Types 19, 20 and 21 replace output channel 0, 1 or 2 with a mix of the inputs
            // weighted by f; the other two outputs pass through.
            const int c = static_cast<int>(mType) - 19;
            for (int i = 0; i < 3; ++i) m.m[i][c] = f[i];
            m.m[3][c] = 0.0f;
            break;
        }
        case 22:
            for (int c = 0; c < 3; ++c) m.m[3][c] = f[c];
            break;
        case 23:
            for (int c = 0; c < 3; ++c) m.m[3][c] = -f[c];
            break;
        // Type 0 and unknown types keep the identity.
        default: break;
    }
    return m;
}

void uColorCorrectFilter::Corrector::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "mEnable", &mParam.mEnable);
    list->addMember<VX_TYPE_U32>(this, "mType", &mParam.mType);
    list->addMember<VX_TYPE_VECTOR3>(this, "mFactor", &mParam.mFactor);
    list->addMember<VX_TYPE_VECTOR3>(this, "mFactor2", &mParam.mFactor2);
}

VxHermiteCurve uColorCorrectFilter::linearCurve() {
    VxHermiteCurve c;
    // The first key sits at (0, 0) and the remaining keys all repeat (1, 1). drawColorCorrectPass
    // recognises an unused curve by these exact bytes, so a straight line made from other keys is
    // still baked.
    for (u32 i = 0; i < VxHermiteCurve::kKeys; ++i) c.mX[i] = c.mY[i] = i == 0 ? 0.0f : 1.0f;
    return c;
}

// Records act in index order, and the order matters: a gain of 2 followed by an added 0.1 gives 2c
// + 0.1, the other way round 2c + 0.2. Disabled records and type 0 are skipped, and a count of
// zero returns the identity.
VxMatrix uColorCorrectFilter::composeMatrix(const CorrectorParam* const* records, u32 count) {
    VxMatrix m = vxIdentity();
    for (u32 i = 0; i < count; ++i)
        if (records[i]->mEnable && records[i]->mType != 0) m = vxMul(m, records[i]->buildMatrix());
    return m;
}

// Overwrites both texture pointers without releasing them, so a Param that holds textures has to
// go through release first.
void uColorCorrectFilter::Param::reset() {
    for (CorrectorParam& c : mCorrectorParam) c = CorrectorParam{};
    mPos = {};
    mMatrix = vxIdentity();
    mToneCurveR = mToneCurveG = mToneCurveB = linearCurve();
    mGamma = {1.0f, 1.0f, 1.0f, 0.0f};
    mpToneMap = nullptr;
    mStartZ = mEndZ = 0.0f;
    mAttenuationEnable = 0;
    mAngleFadeEnable = false;
    mEdgeFadeEnable = false;
    mVolumeInterpolateQuality = 0;
    mpVolumeColorCorrect = nullptr;
}

void uColorCorrectFilter::Param::setFadeRange(f32 start, f32 end) {
    mStartZ = start;
    mEndZ = end;
    u32 a, b;
    std::memcpy(&a, &mStartZ, 4);
    std::memcpy(&b, &mEndZ, 4);
    // Fading is on unless every bit of both distances is zero: 0 and 500 turn it on, 0 and 0 turn
    // it off.
    mAttenuationEnable = (a | b) != 0 ? 1 : 0;
}

// The caller owns the returned texture. Width and format follow the render settings at the moment
// of the call, so a later change of sRGB or HDR mode needs a new texture.
nDraw::Texture* uColorCorrectFilter::newToneMap() {
    const sRender* render = sRender::getInstance();
    u32 width = 256, format = 7;
    if (render && render->mSRGBEnable) {
        width = 1024;
        const nDraw::Scene* scene = render->getPrimaryScene();
        const bool hdr2 = scene && scene->getHDRMode() == 2;
        format = hdr2 && (render->getCaps().mFormat & 4) ? 6 : 9;
    }
    return new nDraw::Texture(width, 1, 1, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
}

void uColorCorrectFilter::Param::createToneMap() {
    if (mpToneMap) mpToneMap->release();
    mpToneMap = newToneMap();
}

void uColorCorrectFilter::Param::buildMatrix() {
    const CorrectorParam* records[kCorrectorNum];
    // Uses this Param's own records, whereas the filter's move fills the same matrix from its
    // Corrector objects; whichever runs last decides mMatrix.
    for (u32 i = 0; i < kCorrectorNum; ++i) records[i] = &mCorrectorParam[i];
    mMatrix = composeMatrix(records, kCorrectorNum);
}

void uColorCorrectFilter::Param::release() {
    if (mpToneMap) mpToneMap->release();
    // Clearing the pointers makes a second release do nothing.
    mpToneMap = nullptr;
    if (mpVolumeColorCorrect) mpVolumeColorCorrect->release();
    mpVolumeColorCorrect = nullptr;
}

void uColorCorrectFilter::Param::assign(const Param& other) {
    // Both pointers are kept across the copy because each Param releases what it holds: taking the
    // other's would release those textures twice and lose this one's. The other's volume texture
    // is therefore not carried over.
    nDraw::Texture* toneMap = mpToneMap;
    cResource* volume = mpVolumeColorCorrect;
    *this = other;
    mpToneMap = toneMap;
    mpVolumeColorCorrect = volume;
}

uColorCorrectFilter::uColorCorrectFilter() {
    mPriority = 26000;
    // reset has to come first, because createToneMap releases any tone map pointer it finds.
    mParam.reset();
    mParam.createToneMap();
}

uColorCorrectFilter::~uColorCorrectFilter() { mParam.release(); }

void uColorCorrectFilter::setToneCurveRGB(const VxHermiteCurve& curve) {
    mParam.mToneCurveR = mParam.mToneCurveG = mParam.mToneCurveB = curve;
}

void uColorCorrectFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mCorrector", mCorrector);
    // Setting this property overwrites the three separate channel curves registered below.
    list->addAccessor<VX_TYPE_HERMITECURVE, &uColorCorrectFilter::getToneCurveRGB,
                      &uColorCorrectFilter::setToneCurveRGB>(this, "ToneCurveRGB", kAttrCurve);
    list->addMember<VX_TYPE_VECTOR3>(this, "mGamma", &mParam.mGamma);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpToneMap", &mParam.mpToneMap, kCorrectAttrWork);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mToneCurveR", &mParam.mToneCurveR);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mToneCurveG", &mParam.mToneCurveG);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mToneCurveB", &mParam.mToneCurveB);
    list->addMember<VX_TYPE_U32>(this, "mVolumeInterpolateQuality", &mParam.mVolumeInterpolateQuality);
    list->addCustom(this, "mpVolumeColorCorrect", "resource", &mParam.mpVolumeColorCorrect);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mParam.mPos, kAttrComputed);
    list->addAccessor<VX_TYPE_F32, &uColorCorrectFilter::getStartZ, &uColorCorrectFilter::setStartZ>(this, "mStartZ");
    list->addAccessor<VX_TYPE_F32, &uColorCorrectFilter::getEndZ, &uColorCorrectFilter::setEndZ>(this, "mEndZ");
    list->addMember<VX_TYPE_U32>(this, "mAttenuationEnable", &mParam.mAttenuationEnable, kAttrComputed);
}

void uColorCorrectFilter::move() {
    const CorrectorParam* records[kCorrectorNum];
    // The matrix is rebuilt on each move, so edits to a Corrector take effect without a separate
    // call; mParam's own records are not read here.
    for (u32 i = 0; i < kCorrectorNum; ++i) records[i] = &mCorrector[i].mParam;
    mParam.mMatrix = composeMatrix(records, kCorrectorNum);
}

void uColorCorrectFilter::draw(cDraw* draw) {
    if (draw && draw->getScene()) drawColorCorrectPass(draw, this, &mParam, 1.0f);
}

// One line per channel through the curve program, each written into its
// channel alone.
void uColorCorrectFilter::bakeToneCurves(cDraw* draw, nDraw::Texture* target, const VxHermiteCurve* const curves[3],
                                         u32 set) {
    using F = uColorCorrectFilter;
    draw->setRenderTargetSet(set, false);
    // Keeps the set number in the low five bits and replaces everything above it with 1000.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 1000u << 5;
    const bool pushed = draw->pushState(false);
    // The push and the pop at the end keep the lookup texture's target and viewport from reaching
    // the caller's later passes.
    draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
    const s32 v[4] = {0, 0, static_cast<s32>(target->getWidth()), static_cast<s32>(target->getHeight())};
    draw->setViewport(v);
    static const f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    draw->clear(15, kWhite, 1.0f, 0);
    draw->setVertexFormat(0, F::kCurveFormat);
    nScreenPass::bindVariant(draw, F::OBJ_PASS_VARIANT, kCurve, kCurveKey);
    draw->setTechnique(F::kScreenPassTechnique, 0);
    draw->setPrimitive(1);
    for (u32 c = 0; c < 3; ++c) {
        if (f32* b = draw->writeConstantBlock(F::OBJ_CURVE, 32))
            for (u32 j = 0; j < VxHermiteCurve::kKeys; ++j) {
                // Each key takes one four-float slot: x, y and two zeros.
                b[4 * j] = curves[c]->mX[j];
                b[4 * j + 1] = curves[c]->mY[j];
                b[4 * j + 2] = b[4 * j + 3] = 0.0f;
            }
        // The three channel blends have consecutive ids, so c picks the one that writes only its
        // own channel and leaves the lines already drawn intact.
        nScreenPass::useBlendBinding(draw, F::OBJ_BLEND_CHANNEL + c);
        draw->commitState();
        // Two vertices of 20 bytes, four floats and a packed colour. The first float spans -1 to
        // 1, the full width of the texture, while the third runs from 0 to 1 as the curve's input.
        if (auto* out = static_cast<u8*>(draw->allocVertexData(2, 20))) {
            const f32 line[2][4] = {{-1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}};
            const u32 white = 0xFFFFFFFFu;
            for (u32 k = 0; k < 2; ++k) {
                std::memcpy(out + 20 * k, line[k], 16);
                std::memcpy(out + 20 * k + 16, &white, 4);
            }
        }
        draw->resolveShader(F::kScreenPassTechnique, 0);
    }
    if (pushed) draw->popState(false);
}

// Fades are worked out first because they change the gamma, and the neutral test follows before
// anything is bound. The tone map is baked before the pass target is selected, since baking
// switches to another render target set.
void drawColorCorrectPass(cDraw* draw, const uFilter* owner, uColorCorrectFilter::Param* param, f32 weight) {
    using F = uColorCorrectFilter;
    using namespace nScreenPass;
    if (!draw || !owner || !param) return;
    uColorCorrectFilter::Param& p = *param;
    nDraw::Scene* scene = draw->getScene();
    if (!scene) return;

    // The weight and its fades.
    bool writeWeight = weight < 1.0f;
    if (p.mAttenuationEnable) {
        weight = distanceFade(draw, p.mPos, p.mStartZ, p.mEndZ, weight);
        writeWeight = true;
    }
    if (p.mAngleFadeEnable || p.mEdgeFadeEnable) {
        weight = angleAndEdgeFades(draw, p, weight);
        writeWeight = true;
    }
    // The weight pulls gamma towards 1 here, while the matrix is uploaded unweighted beside the
    // weight. A gamma of 2.2 at weight 0.5 becomes 1.6, and its reciprocal 0.625 is what the block
    // receives.
    const f32 gamma[3] = {1.0f + (p.mGamma.x - 1.0f) * weight, 1.0f + (p.mGamma.y - 1.0f) * weight,
                          1.0f + (p.mGamma.z - 1.0f) * weight};
    const bool writeGamma = gamma[0] != 1.0f || gamma[1] != 1.0f || gamma[2] != 1.0f;
    const VxMatrix identity = vxIdentity();
    bool writeMatrix = false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) writeMatrix = writeMatrix || p.mMatrix.m[i][j] != identity.m[i][j];
    const VxHermiteCurve linear = F::linearCurve();
    const bool curved = !sameBits(&p.mToneCurveR, &linear, sizeof linear) ||
        !sameBits(&p.mToneCurveG, &linear, sizeof linear) || !sameBits(&p.mToneCurveB, &linear, sizeof linear);
    // With everything neutral the function returns before the target copy and the quad, so an idle
    // filter costs only these comparisons.
    if (!writeMatrix && !writeGamma && !curved && !p.mpVolumeColorCorrect) return;

    useScreenStates(draw, F::OBJ_BLEND);
    if (writeGamma) {
        if (f32* b = draw->writeConstantBlockSized(F::OBJ_GAMMA, 4)) {
            b[0] = 1.0f / gamma[0];
            b[1] = 1.0f / gamma[1];
            b[2] = 1.0f / gamma[2];
        }
    } else {
        // Binding the default replaces a block that an earlier pass may have left bound.
        draw->bindDefault(F::OBJ_GAMMA, F::OBJ_GAMMA);
    }
    if (writeWeight) {
        if (f32* b = draw->writeConstantBlockSized(F::OBJ_WEIGHT, 4)) {
            b[0] = b[1] = b[2] = 1.0f;
            b[3] = weight;
        }
    } else {
        draw->bindDefault(F::OBJ_WEIGHT, F::OBJ_WEIGHT);
    }
    if (curved && p.mpToneMap) {
        const VxHermiteCurve* curves[3] = {&p.mToneCurveR, &p.mToneCurveG, &p.mToneCurveB};
        F::bakeToneCurves(draw, p.mpToneMap, curves, 0);
    }

    // The main pass over a copy of the target.
    owner->selectPassTarget(draw);
    const bool pushed = draw->pushState(false);
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    const s32 at[2] = {v[0], v[1]};
    // The low five bits of the sort word hold the current set, so the copy goes into the resolve
    // texture belonging to the target just selected.
    nDraw::Texture* copy = scene->getSetResolve(draw->mSortWord & 0x1Fu);
    // Only the viewport is copied, to the same position in the texture, so the quad can use one
    // rectangle for both source and destination.
    if (copy) draw->copyTargetRect(v, at, copy, 0, 0);
    draw->bindTexture(F::OBJ_SOURCE, copy);
    // The volume texture takes precedence: the tone map is bound only when there is no volume.
    // Curves without a tone map texture fall through to the plain variant, which still applies
    // matrix and gamma.
    if (p.mpVolumeColorCorrect) {
        if (p.mVolumeInterpolateQuality)
            bindVariant(draw, F::OBJ_VOLUME_SAMPLER, kVolumeSmooth, kVolumeSmoothKey);
        else
            draw->bindDefault(F::OBJ_VOLUME_SAMPLER, F::OBJ_VOLUME_SAMPLER);
        const rTexture* volume = p.mpVolumeColorCorrect->as<rTexture>();
        draw->bindTexture(F::OBJ_VOLUME, volume ? volume->getTexture() : nullptr);
        const sRender* render = sRender::getInstance();
        if (render && render->mSRGBEnable)
            bindVariant(draw, F::OBJ_PASS_VARIANT, kVolumeSRGB, kVolumeSRGBKey);
        else
            bindVariant(draw, F::OBJ_PASS_VARIANT, kVolumeLinear, kVolumeLinearKey);
    } else if (curved && p.mpToneMap) {
        draw->bindTexture(F::OBJ_TONE_MAP, p.mpToneMap);
        bindVariant(draw, F::OBJ_PASS_VARIANT, kToneMapped, kToneMappedKey);
    } else {
        bindVariant(draw, F::OBJ_PASS_VARIANT, kCorrectPlain, kCorrectPlainKey);
    }
    if (writeMatrix) {
        if (f32* b = draw->writeConstantBlockSized(F::OBJ_MATRIX, 16)) std::memcpy(b, &p.mMatrix, sizeof p.mMatrix);
    } else {
        draw->bindDefault(F::OBJ_MATRIX, F::OBJ_MATRIX);
    }
    draw->setTechnique(F::kScreenPassTechnique, 0);
    draw->setViewport(v);
    const nDraw::Texture* main = scene->mpRTMainTarget;
    // Without a main target the viewport's own right and bottom edges serve as the size.
    const s32 size[2] = {main ? static_cast<s32>(main->getWidth()) : v[2],
                         main ? static_cast<s32>(main->getHeight()) : v[3]};
    drawScreenQuad(draw, v, v, size);
    if (pushed) draw->popState(false);
}
