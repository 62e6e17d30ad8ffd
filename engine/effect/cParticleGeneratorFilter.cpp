/*
 * Turns particles into requests for screen filters: blur, colour correction, god rays or bloom,
 * chosen by the generator's kind. Birth and each step run that kind's kernel on the particle,
 * which keeps its values in a previous and a current slot. After the move, postMove gathers what
 * all requests of the frame share and hands it to one request method. That method fills the common
 * parameters, then walks the live particles, blends their two slots through blendOf and issues one
 * request for each.
 */
#include "engine/effect/cParticleGeneratorFilter.h"

#include <cstdint>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/postfx/uBloomFilter.h"
#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/postfx/uGodRaysFilter.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorFilter, cParticleGenerator, 0);

namespace {

using Header = uMultiFilter::EntryHeader;

// A multi-filter entry as the effect system takes it: the header, then the
// filter's parameter block where the entries keep it.
template <class P>
struct alignas(16) FilterRequest {
    // The gap puts the parameters at kParamOffset, where a reader of a multi-filter entry looks
    // for them. Reordering these members would break that.
    Header mHead;
    u8 mGap[uMultiFilter::kParamOffset - sizeof(Header)];
    P mParam;
};
static_assert(sizeof(Header) + sizeof(FilterRequest<uBloomFilter::Param>::mGap) == uMultiFilter::kParamOffset);

f32 lerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

VxVector4 lerp4(const VxVector4& a, const VxVector4& b, f32 t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)};
}

VxVector4 readVector(const u8* at) { return {readLEF32(at), readLEF32(at + 4), readLEF32(at + 8), readLEF32(at + 12)}; }

// The effect's parent unit as a source key: equal parents give equal keys.
u32 ownerKey(const uEffect* effect) {
    // The upper half of the address is folded into the lower, so both count: 0x120000010 becomes
    // 0x20000010 ^ 1 = 0x20000011.
    const auto address = reinterpret_cast<std::uintptr_t>(effect->getParent());
    return static_cast<u32>(address) ^ static_cast<u32>(static_cast<u64>(address) >> 32);
}

}  // namespace

bool cParticleGeneratorFilter::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the filter fields cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    return setupPool(sizeof(Particle), 0);
}

void cParticleGeneratorFilter::update() {
    if (!mpParticleParam) return;
    beginCycle();
    mDrawType = kDrawType;
}

u32 cParticleGeneratorFilter::blurSamples(u32 samples, u32 quality) {
    // Quality 2 keeps the count as given. Quality 0 quarters it and the others halve it, never
    // below 2: 16 samples become 4 or 8, and 5 samples at quality 0 become 2 instead of 1.
    if (quality == 2) return samples;
    const u32 n = quality == 0 ? samples >> 2 : samples >> 1;
    return n < 2 ? 2u : n;
}

// Adds up what is left of the appear fade, or gives -1 when no end is known. blendOf stores the
// result as an unsigned rank key, where -1 becomes the largest value.
s32 cParticleGeneratorFilter::getRemainingFrames(const ParticleRecord* p) const {
    const u32 kind = (mMode >> 12) & 0xF;
    // Other appear kinds give no count, and returning here keeps their data from being read as an
    // AppearFade record.
    if (kind != 1 && kind != 2 && kind != 5 && kind != 6) return -1;
    const auto* a = reinterpret_cast<const AppearFade*>(appearOf(p));
    switch (a->mState) {
        // Still waiting: the counter plus all three phases. A counter of 5 with 10 frames in, 20
        // held and 10 out gives 45.
        case 0: return s32{a->mCounter} + a->mFadeIn + a->mHold + a->mFadeOut;
        // While fading in, the counter is what has passed, so 4 of 10 frames leaves 6, plus 20 and
        // 10 makes 36. The test stops a counter past the end from adding a negative amount.
        case 1: return (a->mFadeIn > a->mCounter ? a->mFadeIn - a->mCounter : 0) + s32{a->mHold} + a->mFadeOut;
        // While holding, the counter is what remains. A hold that lasts until the effect is
        // stopped has no known end.
        case 2: return a->mHoldUntilStopped ? -1 : s32{a->mCounter} + a->mFadeOut;
        case 3: return a->mCounter;
        default: return 0;
    }
}

FilterColorSettings cParticleGeneratorFilter::colorSettings() const {
    // Reads the settings as the colour correction, god ray and bloom kernels take them. The first
    // 20 bytes mean the same in fadeSettings; from +0x14 on the two layouts part.
    const u8* s = mpParticleParam + kSettings;
    FilterColorSettings out;
    out.mFilterFlags = readLE32(s);
    out.mRangeStart[0] = readLEF32(s + 0x04);
    out.mRangeStart[1] = readLEF32(s + 0x08);
    out.mRangeGrowth[0] = readLEF32(s + 0x0C);
    out.mRangeGrowth[1] = readLEF32(s + 0x10);
    out.mFilterColorA = readVector(s + 0x14);
    out.mFilterKind = s[0x24];
    out.mFilterColorB = readVector(s + 0x34);
    return out;
}

FilterFadeSettings cParticleGeneratorFilter::fadeSettings() const {
    // The blur's reading of the same settings area: options and an extra range stand where the
    // other kinds keep their first colour.
    const u8* s = mpParticleParam + kSettings;
    FilterFadeSettings out;
    out.mFilterFlags = readLE32(s);
    out.mRangeStart[0] = readLEF32(s + 0x04);
    out.mRangeStart[1] = readLEF32(s + 0x08);
    out.mRangeGrowth[0] = readLEF32(s + 0x0C);
    out.mRangeGrowth[1] = readLEF32(s + 0x10);
    out.mFadeOptions = readLE32(s + 0x14);
    out.mRangeExtra = readLEF32(s + 0x18);
    out.mFadeColor = readVector(s + 0x24);
    return out;
}

// The packed colour is split lowest byte first: 0x80FF4020 becomes 0x20, 0x40, 0xFF, 0x80. It must
// follow each evaluation of the track, or the kernel would go on seeing the old bytes.
void cParticleGeneratorFilter::refreshTrackColor(Particle* p) const {
    // The track's colour stands in for the settings colour.
    for (u32 k = 0; k < 4; ++k) p->mTrackColor[k] = static_cast<u8>(p->mBaseColor >> (8 * k));
}

void cParticleGeneratorFilter::initKernel(Particle* p, f32 appear) {
    using namespace ParticleFilterColor;
    // The pairing of kind, settings reader and kernel must match stepKernel, since the step
    // continues from the values written here.
    switch (kind()) {
        case BLUR: initFilterParticleFade(*p, fadeSettings(), appear); break;
        case COLOR_CORRECT: initFilterParticleNeutral(*p, colorSettings(), appear); break;
        case GOD_RAYS: initFilterParticleColor(*p, colorSettings(), appear); break;
        case BLOOM: initFilterParticleColor2(*p, colorSettings(), appear); break;
        default: {
            // A kind that makes no requests still keeps defined values.
            const FilterColorSettings none;
            initFilterParticleColor(*p, none, appear);
            break;
        }
    }
}

void cParticleGeneratorFilter::stepKernel(Particle* p, f32 appear) {
    using namespace ParticleFilterColor;
    switch (kind()) {
        case BLUR: stepFilterParticleFade(*p, fadeSettings(), appear); break;
        case COLOR_CORRECT: stepFilterParticleNeutral(*p, colorSettings(), appear); break;
        case GOD_RAYS: stepFilterParticleColor(*p, colorSettings(), appear); break;
        case BLOOM: stepFilterParticleColor2(*p, colorSettings(), appear); break;
        // A kind without requests keeps the values it got at birth.
        default: break;
    }
}

bool cParticleGeneratorFilter::emitParticle(ParticleRecord* record, EmitInfo* info) {
    // The order matters: flags are cleared, the colour track and the size are settled, and only
    // then is the kernel started on the finished particle.
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    // Cleared first, so OWN_COLOR is set below only for a particle that has a track.
    p->mFlags &= ~(FilterParticle::OWN_COLOR | FilterParticle::OWN_INTENSITY);
    initVertexValue(p);
    // White and seed 0 are the values left when there is no colour track.
    p->mBaseColor = 0xFFFFFFFFu;
    p->mColorTrackSeed = 0;
    if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x44), ParticleTrack::kColorKey)) {
        const u32 R = randomInt(&mRandomCounter);
        // The low byte, or bit 8 alone if that byte is zero. It is stored below so that steps
        // evaluate the track with the same random choice.
        const u16 seed = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
        ParticleTrack::evaluateColorTrack(&p->mBaseColor, track, selectTrackInput(track, p), seed);
        // Marks a track that changes over time; stepParticle leaves any other at its birth colour.
        if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= PARTICLE_COLOR_TRACK;
        p->mColorTrackSeed = seed;
        p->mFlags |= FilterParticle::OWN_COLOR;
        refreshTrackColor(p);
    }
    // The same 0.01 factor is given to stepParticleSize; the two must agree or the size would jump
    // at the first step.
    initParticleSize(p, 0.01f);
    initKernel(p, info->mUserValue);
    if (hasFadeRecords()) computeFadeAxis(fadeRecordOf(p), fadeBlock(), mScaledMatrix);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorFilter::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<Particle*>(record);
    updateVertexValue(p);
    // Colour and size are brought up to date before the kernel runs, as at birth.
    if (p->mFlags & PARTICLE_COLOR_TRACK) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x44), ParticleTrack::kColorKey)) {
            ParticleTrack::evaluateColorTrack(&p->mBaseColor, track, selectTrackInput(track, p), p->mColorTrackSeed);
            refreshTrackColor(p);
        }
    }
    // A size with neither speed nor track is left alone. A failed size step ends the particle, and
    // the kernel is not run for it.
    if ((p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) && !stepParticleSize(p, 0.01f)) return false;
    // The particle's current appear value is passed on, where birth took it from the emit info.
    stepKernel(p, *appearOf(p));
    return true;
}

bool cParticleGeneratorFilter::sortParticles() {
    if (!cParticlePoolGenerator::sortParticles()) return false;
    // The axes are refreshed after the base pass, and only if a particle is left to own one.
    if (hasFadeRecords() && mpFirst) updateParticleFadeAxes();
    return true;
}

bool cParticleGeneratorFilter::requestsAllowed() const {
    // Requests need the culling state bit, an active effect with drawing on, and a move line that
    // exists and is itself drawn. Failing any of these, the generator asks for no filter this
    // frame, though its particles still step.
    if (!(mStateFlags & STATE_CULLING) || !mpEffect || !mpEffect->isActiveAndDrawOn()) return false;
    sUnit* units = sUnit::getInstance();
    sUnit::MoveLine* line = units ? units->getLine(mpEffect->getMoveLine()) : nullptr;
    return line && line->getDraw();
}

// What the requests of one frame share: the record's options, the blend
// fraction, the fade block's angle fade and the header's common part.
struct cParticleGeneratorFilter::FrameShared {
    sEffect* fx;
    const u8* P;
    f32 t;
    bool edgeFade;
    f32 edgeWidth, edgeMin;
    bool occlusion, occlusionRange;
    // The angle fade of each particle's own fade axis: the fade block's
    // angles and side bits, the axis blended between the record's copies.
    struct Fade {
        // The defaults mean no fade; postMove fills all six values at once, in this order, so the
        // members must keep it.
        bool on = false, twoSided = false, takeLower = false;
        f32 inner = 0.0f, outer = 0.0f, floor = 0.0f;
    } fade;
    Header head;
};

// The particle's part of the header and its blended values.
struct cParticleGeneratorFilter::FrameBlend {
    VxVector4 position, colour, range, fadeAxis;
    f32 strength, scale;
};

cParticleGeneratorFilter::FrameBlend cParticleGeneratorFilter::blendOf(ParticleRecord* record, u32* rankKey,
                                                                       u32* sourceKey, const FrameShared& shared) {
    // Blends every value by the same fraction, so position, colour and size belong to one moment.
    // The two keys go straight into the caller's request header, which is why each request method
    // calls this for every particle before it issues the request.
    const f32 t = shared.t;
    auto* p = static_cast<Particle*>(record);
    const u32 cur = p->current(), prev = p->previous();
    *rankKey = static_cast<u32>(getRemainingFrames(p));
    *sourceKey = p->mIndex;
    FrameBlend b;
    b.position = lerp4(p->mPos[prev], p->mPos[cur], t);
    // The position's w is cleared, so nothing kept in the particle's fourth component reaches the
    // request.
    b.position.w = 0.0f;
    const VxVector4 r0{p->mFilterRange[prev][0], p->mFilterRange[prev][1], p->mFilterRange[prev][2], 0.0f};
    const VxVector4 r1{p->mFilterRange[cur][0], p->mFilterRange[cur][1], p->mFilterRange[cur][2], 0.0f};
    b.range = lerp4(r0, r1, t);
    // The effect may change the colour, and it is given the position already blended for this
    // frame.
    b.colour = mpEffect->adjustFilterColor(this, b.position, lerp4(p->mFilterColor[prev], p->mFilterColor[cur], t));
    b.strength = lerp(p->mFilterFade[prev], p->mFilterFade[cur], t);
    b.scale = lerp(p->mSize[prev], p->mSize[cur], t);
    b.fadeAxis = {};
    // Fade records are read only when the fade is on. Otherwise the axis stays zero and the
    // request methods do not use it.
    if (shared.fade.on) {
        const FadeRecord* r = fadeRecordOf(p);
        b.fadeAxis = lerp4(r->mWorld[prev], r->mWorld[cur], t);
        b.fadeAxis.w = 0.0f;
    }
    return b;
}

void cParticleGeneratorFilter::postMove() {
    // Kinds past BLOOM have no request, so they leave before any of the shared work is done.
    if (!mpParticleParam || !mpFirst || kind() > BLOOM || !requestsAllowed()) return;
    sEffect* fx = sEffect::getInstance();
    if (!fx) return;
    FrameShared shared{};
    shared.fx = fx;
    const u8* P = shared.P = mpParticleParam;
    const u8 options = P[0x41];
    shared.t = mFrameFraction;
    shared.edgeFade = (options & 1) != 0;
    shared.edgeWidth = static_cast<f32>(readLE16(P + 0x46));
    shared.edgeMin = readLEF32(P + 0x48);
    shared.occlusion = (options & 4) != 0;
    // Bit 3 counts only together with bit 2: options 0x0C turn both on, while 0x08 alone turns on
    // neither.
    shared.occlusionRange = shared.occlusion && (options & 8) != 0;

    // If there are no fade records or no block, the shared fade keeps its off state and the angle
    // fade is left out of the requests.
    if (const u8* fadeAt = hasFadeRecords() ? fadeBlock() : nullptr) {
        const u32 flags = readLE32(fadeAt);
        // The byte at offset 2 is the third byte of the same little-endian word, so its lowest bit
        // is bit 16 of flags.
        shared.fade = {true,
                       (fadeAt[2] & 1) != 0,
                       (flags & (1u << 28)) != 0,
                       readLEF32(fadeAt + 0x20),
                       readLEF32(fadeAt + 0x24),
                       readLEF32(fadeAt + 0x28)};
    }

    Header& head = shared.head;
    // The header holds what is equal for the whole frame; mRankKey2 and mSourceKey[2] are filled
    // per particle by blendOf. Owner, generator ordinal and particle index together form the
    // source key.
    head = Header{};
    head.mViewMask = mpEffect->getViewMask();
    head.mRankKey1 = readLE16(P + 0x42);
    head.mSourceKey[0] = ownerKey(mpEffect);
    head.mSourceKey[1] = mOrdinal;
    static_assert(uMultiFilter::kIntensityViews == 12 && uBaseEffect::kViewports == 12, "twelve transparencies");
    copyFloatArray12(head.mIntensity, mpEffect->mTransparency);

    switch (kind()) {
        case BLUR: requestBlur(shared); break;
        case COLOR_CORRECT: requestColorCorrect(shared); break;
        case GOD_RAYS: requestGodRays(shared); break;
        case BLOOM: requestBloom(shared); break;
        default: break;
    }
}

// One request object serves all particles: what is set before the loop holds for each, and the
// loop rewrites only what varies.
void cParticleGeneratorFilter::requestBlur(const FrameShared& shared) {
    sEffect* fx = shared.fx;
    const u8* P = shared.P;
    const bool edgeFade = shared.edgeFade;
    const f32 edgeWidth = shared.edgeWidth, edgeMin = shared.edgeMin;
    const bool occlusion = shared.occlusion, occlusionRange = shared.occlusionRange;
    const FrameShared::Fade& fade = shared.fade;
    const Header& head = shared.head;
    FilterRequest<uRadialBlurFilter::Param> request{};
    request.mHead = head;
    uRadialBlurFilter::Param& q = request.mParam;
    q.reset();
    const u8 mode = P[0x62];
    // Modes 0 and 3 take a fixed centre and mask rectangle from the block. The others use the
    // particle's world position, with the centre taken from its blended range.
    const bool screen = mode == 0 || mode == 3;
    q.mMode = mode;
    q.mSamples = static_cast<u8>(blurSamples(P[0x61], mpEffect->getFilterVolume()));
    q.mBlendStateType = P[0x60];
    q.mBlurStart = readLEF32(P + 0x64);
    q.mBlurWidth = readLEF32(P + 0x68);
    if (screen) {
        q.mCenter = {readLEF32(P + 0x90), readLEF32(P + 0x94), 0.0f, 0.0f};
        q.mMaskLT[0] = readLEF32(P + 0x70);
        q.mMaskLT[1] = readLEF32(P + 0x74);
        q.mMaskRB[0] = readLEF32(P + 0x78);
        q.mMaskRB[1] = readLEF32(P + 0x7C);
    }
    if (edgeFade) {
        q.mFlags |= uRadialBlurFilter::FLAG_EDGE_FADE;
        q.mEdgeFadeWidth = edgeWidth;
        q.mEdgeFadeMin = edgeMin;
    }
    if (occlusion) {
        q.mFlags |= uRadialBlurFilter::FLAG_OCCLUSION_ALPHA;
        q.mOcclusionSphereRadius = readLEF32(P + 0x4C);
        if (occlusionRange) q.mFlags |= uRadialBlurFilter::FLAG_OCCLUSION_BLUR_WIDTH;
        // Without the range option, offset 0 and scale 1 are the values sent.
        q.mOcclusionBlurWidthOffset = occlusionRange ? readLEF32(P + 0x98) : 0.0f;
        q.mOcclusionBlurWidthScale = occlusionRange ? readLEF32(P + 0x9C) : 1.0f;
    }
    // The particle's fade axis serves the blurs that follow it.
    const bool blurFade = fade.on && !screen;
    if (blurFade) {
        q.mFlags |= uRadialBlurFilter::FLAG_ANGLE_FADE;
        if (fade.twoSided) q.mFlags |= uRadialBlurFilter::FLAG_ANGLE_TWO_SIDED;
        if (fade.takeLower) q.mFlags |= uRadialBlurFilter::FLAG_ANGLE_TAKE_LOWER;
        q.mInnerAngle = fade.inner;
        q.mOuterAngle = fade.outer;
        q.mAngleFadeMin = fade.floor;
    }
    const rEffectList* list = mpEffect->getEffectList();
    const rEffectList::EntryResources* entry = list ? list->getEntry(mEntryIndex) : nullptr;
    // The mask is optional and stays null when the list or the entry is missing.
    cResource* mask = entry ? entry->mpTexture[0] : nullptr;
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        const FrameBlend b = blendOf(p, &request.mHead.mRankKey2, &request.mHead.mSourceKey[2], shared);
        if (!screen) {
            q.mWPos = b.position;
            // Here the first two range values serve as the centre, whereas the third is the
            // brightness threshold in every mode.
            q.mCenter = {b.range.x, b.range.y, 0.0f, 0.0f};
        }
        q.mBrightThreshold = b.range.z;
        q.mColor = b.colour;
        q.mMaskScale = b.scale;
        if (blurFade) q.mFadeAxis = b.fadeAxis;
        fx->addBlurRequest(&request, mask);
    }
}

void cParticleGeneratorFilter::requestColorCorrect(const FrameShared& shared) {
    sEffect* fx = shared.fx;
    const u8* P = shared.P;
    const bool edgeFade = shared.edgeFade;
    const f32 edgeWidth = shared.edgeWidth, edgeMin = shared.edgeMin;
    const FrameShared::Fade& fade = shared.fade;
    const Header& head = shared.head;
    // Unlike the blur, the parameters are reset for each particle, so everything optional has to
    // be written again inside the loop.
    FilterRequest<uColorCorrectFilter::Param> request{};
    request.mHead = head;
    uColorCorrectFilter::Param& q = request.mParam;
    const u8 correction = P[0x80], amount = P[0x81];
    const VxVector4 target{readLEF32(P + 0x70), readLEF32(P + 0x74), readLEF32(P + 0x78), 0.0f};
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        const FrameBlend b = blendOf(p, &request.mHead.mRankKey2, &request.mHead.mSourceKey[2], shared);
        q.reset();
        const f32 s = b.strength;
        // With an amount, two correctors share the work. Strength 0.5 and amount 255 give f = 0.5:
        // the first gets factor 1 - f = 0.5, the second the colour times 0.5. At f = 0 the first
        // has factor 1 and the second 0.
        if (amount) {
            const f32 f = s * static_cast<f32>(amount) / 255.0f;
            q.mCorrectorParam[0].mType = 8;
            q.mCorrectorParam[0].mFactor = {1.0f - f, 1.0f - f, 1.0f - f, 0.0f};
            q.mCorrectorParam[1].mType = correction;
            q.mCorrectorParam[1].mFactor = {b.colour.x * f, b.colour.y * f, b.colour.z * f, 0.0f};
        } else {
            // Without an amount a single corrector takes the full colour, and strength then acts
            // on the gamma alone.
            q.mCorrectorParam[0].mType = correction;
            q.mCorrectorParam[0].mFactor = {b.colour.x, b.colour.y, b.colour.z, 0.0f};
        }
        q.setFadeRange(b.range.x, b.range.y);
        // Gamma runs from 1 at strength 0 to the target at strength 1: a target of 1.5 at strength
        // 0.5 gives 1.25.
        q.mGamma = {1.0f + (target.x - 1.0f) * s, 1.0f + (target.y - 1.0f) * s, 1.0f + (target.z - 1.0f) * s, 0.0f};
        q.mPos = b.position;
        if (fade.on) {
            q.mFadeAxis = b.fadeAxis;
            q.mInnerAngle = fade.inner;
            q.mOuterAngle = fade.outer;
            q.mAngleFadeMin = fade.floor;
            q.mAngleFadeEnable = true;
            q.mAngleFadeTwoSided = fade.twoSided;
            q.mAngleFadeTakeLower = fade.takeLower;
        }
        q.mEdgeFadeEnable = edgeFade;
        if (edgeFade) {
            q.mEdgeFadeWidth = edgeWidth;
            q.mEdgeFadeMin = edgeMin;
        }
        fx->requestColorCorrectFilter(&request);
    }
}

void cParticleGeneratorFilter::requestGodRays(const FrameShared& shared) {
    sEffect* fx = shared.fx;
    const u8* P = shared.P;
    const bool edgeFade = shared.edgeFade;
    const f32 edgeWidth = shared.edgeWidth, edgeMin = shared.edgeMin;
    const bool occlusion = shared.occlusion, occlusionRange = shared.occlusionRange;
    const FrameShared::Fade& fade = shared.fade;
    const Header& head = shared.head;
    FilterRequest<uGodRaysFilter::Param> request{};
    request.mHead = head;
    uGodRaysFilter::Param& q = request.mParam;
    q.reset();
    const u8 modes = P[0xA0], follow = P[0xA1];
    // Each half of the byte picks its own flags. Low 0 gives 2, low 1 gives 1, others nothing;
    // high 0 gives nothing, high 1 gives 0x10, others 0x20. So a byte of 0x10 yields 0x12.
    const u32 lo = modes & 0xF, hi = modes >> 4;
    u32 flags = (lo == 0 ? 2u : lo == 1 ? 1u : 0u) | (hi == 0 ? 0u : hi == 1 ? 0x10u : 0x20u);
    // The third byte is moved up whole into bits 8 to 15.
    flags |= u32{P[0xA2]} << 8;
    // Bit 0 decides the source of the rays: the particle's blended position, or a fixed direction
    // and length from the block. The two are never both filled.
    const bool followsParticle = (follow & 1) != 0;
    if (followsParticle) flags |= uGodRaysFilter::FLAG_USE_POINT;
    if (follow & 8) flags |= uGodRaysFilter::FLAG_USE_LDR;
    if (follow & 2) flags |= uGodRaysFilter::FLAG_CUTOFF;
    if (follow & 0x10) flags |= uGodRaysFilter::FLAG_USE_SHADOW;
    if (follow & 0x20) flags |= uGodRaysFilter::FLAG_USE_GRAY;
    if (edgeFade) {
        flags |= uGodRaysFilter::FLAG_EDGE_FADE;
        q.mEdgeFadeMargin = edgeWidth;
        q.mEdgeFadeMin = edgeMin;
    }
    if (occlusion) {
        flags |= uGodRaysFilter::FLAG_OCCLUSION_ALPHA;
        q.mOcclusionSphereRadius = readLEF32(P + 0x4C);
        if (occlusionRange) flags |= uGodRaysFilter::FLAG_OCCLUSION_BLUR_WIDTH;
        q.mOcclusionBlurWidthOffset = occlusionRange ? readLEF32(P + 0xA8) : 0.0f;
        q.mOcclusionBlurWidthScale = occlusionRange ? readLEF32(P + 0xAC) : 1.0f;
    }
    // Only rays that follow the particle use its fade axis.
    const bool raysFade = fade.on && followsParticle;
    if (raysFade) {
        flags |= uGodRaysFilter::FLAG_ANGLE_FADE;
        if (fade.twoSided) flags |= uGodRaysFilter::FLAG_ANGLE_TWO_SIDED;
        if (fade.takeLower) flags |= uGodRaysFilter::FLAG_ANGLE_TAKE_LOWER;
        q.mFadeInnerAngle = fade.inner;
        q.mFadeOuterAngle = fade.outer;
        q.mFadeMin = fade.floor;
    }
    // Stored only now, after the edge, occlusion and fade options have added their bits to the
    // local word.
    q.mFlags = flags;
    q.mMaskRadius = readLEF32(P + 0x60);
    q.mMaskWeight = readLEF32(P + 0x64);
    q.mThreshold = readLEF32(P + 0x6C);
    q.mGamma = readLEF32(P + 0x70);
    if (!followsParticle) {
        q.mDirection = {readLEF32(P + 0x80), readLEF32(P + 0x84), readLEF32(P + 0x88), 0.0f};
        q.mDirectionLength = readLEF32(P + 0x7C);
    }
    q.mShadowThreshold = readLEF32(P + 0x78);
    const f32 decay = readLEF32(P + 0x68), shadow = readLEF32(P + 0x74);
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        const FrameBlend b = blendOf(p, &request.mHead.mRankKey2, &request.mHead.mSourceKey[2], shared);
        const f32 s = b.strength;
        q.mColor = b.colour;
        if (followsParticle) {
            q.mPoint = b.position;
            q.mStartZ = b.range.x;
            q.mEndZ = b.range.y;
            if (raysFade) q.mFadeDirection = b.fadeAxis;
        }
        // Strength scales the decay only if bit 2 asks for it, but always scales the shadow
        // factor.
        q.mDecay = (follow & 4) ? decay * s : decay;
        q.mShadowFactor = shadow * s;
        // The particle's size is used as a scale held to 0-1, so a growing particle has no further
        // effect past 1.
        q.mScale = b.scale < 0.0f ? 0.0f : b.scale > 1.0f ? 1.0f : b.scale;
        fx->requestGodRaysFilter(&request);
    }
}

void cParticleGeneratorFilter::requestBloom(const FrameShared& shared) {
    sEffect* fx = shared.fx;
    const u8* P = shared.P;
    const bool edgeFade = shared.edgeFade;
    const f32 edgeWidth = shared.edgeWidth, edgeMin = shared.edgeMin;
    const FrameShared::Fade& fade = shared.fade;
    const Header& head = shared.head;
    FilterRequest<uBloomFilter::Param> request{};
    request.mHead = head;
    uBloomFilter::Param& q = request.mParam;
    // Reset once, before the loop; a value that varies per particle must therefore be written on
    // every pass.
    q.reset();
    q.mBloomDispersion = readLEF32(P + 0x70);
    q.mBloomThrethold = readLEF32(P + 0x74);
    q.mConeFilter = (P[0x78] & 1) != 0;
    q.mEdgeFadeEnable = edgeFade ? 1 : 0;
    if (edgeFade) {
        q.mEdgeFadeWidth = edgeWidth;
        q.mEdgeFadeMin = edgeMin;
    }
    // The angle settings are equal for all particles and set once; only the axis itself changes in
    // the loop.
    if (fade.on) {
        q.mAngleFadeEnable = 1;
        q.mAngleFadeTwoSided = fade.twoSided ? 1 : 0;
        q.mAngleFadeTakeLower = fade.takeLower ? 1 : 0;
        q.mInnerAngle = fade.inner;
        q.mOuterAngle = fade.outer;
        q.mAngleFadeMin = fade.floor;
    }
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        const FrameBlend b = blendOf(p, &request.mHead.mRankKey2, &request.mHead.mSourceKey[2], shared);
        // Cleared ahead of setFadeRange on each pass, so the setting of the particle before is not
        // carried over in the shared request.
        q.mAttenuationEnable = 0;
        q.setFadeRange(b.range.x, b.range.y);
        q.mPos = b.position;
        // Alpha is multiplied into the colour and w is left 0: a red of 0.8 at alpha 0.5 is sent
        // as 0.4, and alpha 0 sends black.
        q.mBloomColor = {b.colour.x * b.colour.w, b.colour.y * b.colour.w, b.colour.z * b.colour.w, 0.0f};
        if (fade.on) q.mFadeAxis = b.fadeAxis;
        fx->requestBloomFilter(&request);
    }
}
