// The birth steps every 2D effect particle kind shares.

#include <bit>
#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticlePattern.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

namespace {

using P = cEffect2DParticle;

// Header: the emission shape.
constexpr u32 H_SHAPE_SIZE = 64, H_SHAPE_KIND = 80, H_DIRECTION = 81, H_DIVISIONS = 84, H_BIRTH_SHAPE_TRACK = 100;
// Kind block fields every kind shares.
constexpr u32 K_FLAGS_WORD = 24;
// Byte offsets into the kind block. The first three name {base, range} float pairs read by
// randomRange; the track constants name u16 fields that hold a track's own offset from the kind
// block.
constexpr u32 K_INTENSITY = 40, K_SCALE = 48, K_SCALE_SPEED = 56;
constexpr u32 K_INTENSITY_TRACK = 64, K_COLOUR_TRACK = 66, K_SCALE_TRACK = 68;

}  // namespace

// Builds the offset in the emitter's local axes, turns it by mMatrix, then adds mEmitterPos. Shape
// kind 0 keeps a zero offset and takes nothing from the random tables.
void cEffect2DEmitter::placeOnShape(cEffect2DParticle& p, Effect2DShapeResult* out) {
    f32 x = 0.0f, y = 0.0f;
    const u32 kind = mpHeader[H_SHAPE_KIND];
    if (kind != 0) {
        const u32 divisions = readLE32(mpHeader + H_DIVISIONS);
        f32 h;
        if (divisions) {
            // Kinds 1 and 2 need one more stop than divisions so that both edges are reached: 4
            // divisions give h = 0, 0.25, 0.5, 0.75, 1. On the closed curve of kind 3, h = 1 would
            // fall on h = 0 again, so serial 4 wraps to 0 there.
            const u32 m = (kind == 1 || kind == 2) ? divisions + 1 : divisions;
            h = static_cast<f32>(p.mSerial % m) / static_cast<f32>(divisions);
        } else {
            h = randomFloat();
        }
        const f32 u = randomFloat();
        f32 size[4];
        for (u32 i = 0; i < 4; ++i) size[i] = readLEF32(mpHeader + H_SHAPE_SIZE + 4 * i);
        const u8* track = (mState & STATE_SHAPE_TRACK)
            ? blockTrack(mpHeader, readLE32(mpHeader + H_BIRTH_SHAPE_TRACK), ParticleTrack::kVector2Key)
            : nullptr;
        // For u from 0 to 1 this runs from 1 down to 0 and favours small values: u = 0.5 gives
        // about 0.29. Kind 3 uses it as the share of the size range, so births gather towards the
        // base size.
        const f32 a = 1.0f - tableSin(u * kVxHalfPi);
        if (track) {
            const f32 r2[2] = {kind == 3 ? a : 0.0f, kind == 3 ? a : 0.0f};
            f32 v[2];
            ParticleTrack::evaluateVector2Track(v, track, trackInput(track, &p), r2);
            size[0] = v[0];
            size[2] = v[1];
            // The spread of kind 3 has already entered the track through r2; clearing the ranges
            // keeps it from being applied a second time below.
            size[1] = size[3] = 0.0f;
        }
        switch (kind) {
            // A rectangle with half extents size[0] and size[2]: h = 0.25 and size[0] = 8 give x =
            // -4. Kind 2 swaps the axes, so the serial's even spacing runs along y and the random
            // value along x.
            case 1:
                x = (2.0f * h - 1.0f) * size[0];
                y = (2.0f * u - 1.0f) * size[2];
                break;
            case 2:
                x = (2.0f * u - 1.0f) * size[0];
                y = (2.0f * h - 1.0f) * size[2];
                break;
            // An ellipse: h is the angle as a share of a full turn, and each half axis is its base
            // plus its range times a.
            case 3: {
                const f32 t = h * kVxTwoPi;
                x = (size[0] + size[1] * a) * tableCos(t);
                y = (size[2] + size[3] * a) * tableSin(t);
                break;
            }
            default: break;
        }
    }
    // Row vector times the upper 2x2 part of the matrix. The translation is left out because
    // mEmitterPos supplies it.
    const f32 rx = x * mMatrix.m[0][0] + y * mMatrix.m[1][0];
    const f32 ry = x * mMatrix.m[0][1] + y * mMatrix.m[1][1];
    out->mDirection[0] = out->mDirection[1] = 0.0f;
    const u32 direction = mpHeader[H_DIRECTION];
    if (direction == 1 || direction == 2) {
        const f32 len = std::sqrt(rx * rx + ry * ry);
        f32 d[2] = {rx, ry};
        // A birth at the centre has no direction to normalise; skipping the division avoids
        // dividing by zero and leaves a direction of almost zero length. STATUS_MOVED is set in
        // that case too.
        if (len >= kVxEpsilon) {
            d[0] /= len;
            d[1] /= len;
        }
        const f32 sign = direction == 2 ? -1.0f : 1.0f;
        out->mDirection[0] = d[0] * sign;
        out->mDirection[1] = d[1] * sign;
        p.mStatus |= P::STATUS_MOVED;
    }
    // Both buffers get the birth position, so the previous one holds a valid point before the
    // first step has written anything.
    for (u32 b = 0; b < 2; ++b) {
        p.mPosition[b][0] = mEmitterPos[0] + rx;
        p.mPosition[b][1] = mEmitterPos[1] + ry;
    }
    out->mOffset[0] = rx;
    out->mOffset[1] = ry;
}

void cEffect2DEmitter::initIntensity(cEffect2DParticle& p) {
    f32 value;
    if (const u8* track =
            blockTrack(mpKindBlock, readLE16(mpKindBlock + K_INTENSITY_TRACK), ParticleTrack::kScalarKey)) {
        const f32 r = randomFloat();
        const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
        value = v < 0.0f ? 0.0f : (v > 127.0f ? 127.0f : v);
        // A live track is evaluated again by stepIntensity, which must pass the same random input
        // or the value would jump between steps. The float's bits are kept unchanged in the
        // integer field.
        if (ParticleTrack::isLive(readLE32(track))) {
            p.mAnimFlags |= ANIM_INTENSITY_TRACK;
            p.mIntensityInput = static_cast<s32>(std::bit_cast<u32>(r));
        }
    } else {
        value = randomRange(mpKindBlock + K_INTENSITY);
    }
    // Fixed point with 8 fraction bits: an intensity of 127 is stored as 32512.
    p.mIntensityNow = p.mIntensity[0] = p.mIntensity[1] = static_cast<s32>(value * 256.0f);
}

void cEffect2DEmitter::initScale(cEffect2DParticle& p) {
    if (const u8* track = blockTrack(mpKindBlock, readLE16(mpKindBlock + K_SCALE_TRACK), ParticleTrack::kScalarKey)) {
        const f32 r = randomFloat();
        const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
        p.mScale = v > 0.0f ? v : 0.0f;
        // With a live track mScaleSpeed holds the track's random input, so the speed must not be
        // drawn over it. A track that is not live sets just the starting scale and goes on to the
        // speed below.
        if (ParticleTrack::isLive(readLE32(track))) {
            p.mAnimFlags |= ANIM_SCALE_TRACK;
            p.mScaleSpeed = r;  // the track's input
            return;
        }
    } else {
        p.mScale = randomRange(mpKindBlock + K_SCALE);
    }
    p.mScaleSpeed = randomRange(mpKindBlock + K_SCALE_SPEED);
    // A zero speed leaves the flag clear, and stepScale then skips both the addition and the test
    // that ends the particle.
    if (p.mScaleSpeed != 0.0f) p.mAnimFlags |= ANIM_SCALE_SPEED;
}

// The low four mode bits choose blending, with bit 0x10 drawing a separate weight for each channel
// instead of one for all four. Without blending, bit 0x20 picks either colour at random; otherwise
// the answer is a.
u32 cEffect2DEmitter::pickColour(u32 a, u32 b) {
    if (mColourMode & 0xF) {
        // Channels from the top byte down: alpha, red, green, blue.
        u32 out = 0;
        f32 t = (mColourMode & 0x10) ? 0.0f : randomFloat();
        for (s32 shift = 24; shift >= 0; shift -= 8) {
            if (mColourMode & 0x10) t = randomFloat();
            const s32 ca = static_cast<s32>((a >> shift) & 0xFF), cb = static_cast<s32>((b >> shift) & 0xFF);
            // Integer blend in 1/256 steps: t = 0.5 from 32 to 160 gives 32 + ((128 * 128) >> 8) =
            // 96.
            const s32 v = ca + ((static_cast<s32>(t * 256.0f) * (cb - ca)) >> 8);
            out |= (static_cast<u32>(v) & 0xFFu) << shift;
        }
        return out;
    }
    if (mColourMode & 0x20) return (randomInt() & 1u) ? a : b;
    return a;
}

u32 cEffect2DEmitter::initColour(cEffect2DParticle& p, s32* input) {
    if (const u8* track = blockTrack(mpKindBlock, readLE16(mpKindBlock + K_COLOUR_TRACK), ParticleTrack::kColorKey)) {
        const u32 r = randomInt();
        // Gives an input from 0 to 256 inclusive: the low byte when it is not zero, otherwise bit
        // 8 alone. So 0x1FF gives 255 and 0x100 gives 256.
        const u32 in = (r & 0xFF) ? (r & 0xFF) : (r & 0x100);
        u32 colour = 0;
        ParticleTrack::evaluateColorTrack(&colour, track, trackInput(track, &p), in);
        if (ParticleTrack::isLive(readLE32(track))) {
            // *input is written just for a live track; in the other cases the caller's value stays
            // as it was, so read it only when this flag is set.
            p.mAnimFlags |= ANIM_COLOUR_TRACK;
            *input = static_cast<s32>(in);
        }
        return colour;
    }
    return pickColour(mColourA, mColourB);
}

// Odd modes fade alpha and keep the colour, even modes fade red, green and blue and keep alpha.
// The factor is e in 1/256 steps: e = 0.5 turns 200 into 100, and e = 1 changes nothing. Keep e
// within 0 to 1, since each result is cut to its low byte.
u32 cEffect2DEmitter::applyEnvelopeToColour(u32 colour, f32 e) const {
    const u32 k = static_cast<u32>(static_cast<s32>(e * 256.0f));
    if (mEnvMode >= 1 && mEnvMode <= 8) {
        if (mEnvMode & 1u) {
            const u32 alpha = ((k * (colour >> 24)) >> 8) & 0xFF;
            return (colour & 0x00FFFFFFu) | (alpha << 24);
        }
        u32 out = colour & 0xFF000000u;
        for (u32 shift = 0; shift < 24; shift += 8) out |= (((k * ((colour >> shift) & 0xFF)) >> 8) & 0xFF) << shift;
        return out;
    }
    return colour;
}

void cEffect2DEmitter::initPassWords(cEffect2DParticle& p, u32 flipFlags) const {
    const u32 passes = mpOwner->mPassCount & 0xFu;
    // Bounded by the three records of mPassWords as well as by the owner's count. The second word
    // of each 8-byte pass entry supplies 11 bits, moved to bits 5-15: 3 becomes 0x60.
    for (u32 i = 0; i < 3 && i < passes; ++i) {
        u32 w = (readLE32(mpKindBlock + 8 * i + 4) & 0x7FFu) << 5;
        if (flipFlags & 0x100) w |= 1u << 26;
        if (flipFlags & 0x200) w |= 1u << 27;
        if (flipFlags & 0x1000) w |= 1u << 28;
        p.mPassWords[i][0] = w;
        p.mPassWords[i][1] = mPassState[i];
    }
}

// ---- Frame animation and shared steps ----

namespace {

constexpr u32 K_FRAME_TRACK = 70;
// The factor stepScale applies to the scale speed after each step.
constexpr u32 K_SCALE_DAMPING = 28;
constexpr u32 kFrameTrackIsSpeed = 1u << 16;

}  // namespace

u32 cEffect2DEmitter::initFrameAnim(cEffect2DParticle& p, Effect2DFrameAnim& a, const Effect2DFrameSettings& s) {
    u32 flip = s.mFlipFlags;
    // Each request draws a random number only when its bit is set, so the order and number of
    // these tests decide which values later draws receive.
    if ((flip & 0x10) && (randomInt() & 1u)) flip |= 0x4;
    if ((flip & 0x800) && (randomInt() & 1u)) flip |= 0x200;
    if ((flip & 0x400) && (randomInt() & 0x10u)) flip |= 0x100;
    // Draws even when the range is 0. The range is inclusive: base 2 with range 3 starts at frame
    // 2, 3, 4 or 5.
    const auto startFrame = [&] {
        const u32 r = randomInt();
        return static_cast<f32>(s.mStartRange ? s.mStartBase + r % (u32{s.mStartRange} + 1) : s.mStartBase);
    };
    f32 start, step;
    a.mInput = 0.0f;
    if (const u8* track = blockTrack(mpKindBlock, readLE16(mpKindBlock + K_FRAME_TRACK), ParticleTrack::kScalarKey)) {
        a.mInput = randomFloat();
        const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), a.mInput);
        // The track drives either the speed, with the start frame drawn from the settings, or the
        // start frame itself, with the fixed step from the settings.
        if (readLE32(mpKindBlock + K_FLAGS_WORD) & kFrameTrackIsSpeed) {
            start = startFrame();
            step = v > 0.0f ? v : 0.0f;
        } else {
            start = v < 0.0f ? 0.0f : (v > s.mLimit ? s.mLimit : v);
            step = s.mStep;
        }
        if (ParticleTrack::isLive(readLE32(track))) {
            p.mAnimFlags |= ANIM_FRAME_TRACK;
            flip |= 0x8001;
        }
    } else {
        start = startFrame();
        step = s.mStep;
    }
    u32 pattern = s.mPatternBase;
    if (s.mPatternRange) pattern += randomInt() % (u32{s.mPatternRange} + 1);
    // A count of 1 stands whenever the kind, the resource or the row lookup yields no usable
    // count. It must not be 0, because count - 1 below would wrap to 65535.
    u16 count = 1;
    const rEffect2D::EntryResources& slot = mpResource->getEntries()[mEntryNo];
    if (mKind <= TexturedStrip && slot.mpResource && slot.mpResource->isKindOf(&rEffectAnim::DTI)) {
        const auto* anim = static_cast<const rEffectAnim*>(slot.mpResource);
        if (!ParticlePattern::patternRowCount(anim->getData(), anim->getDataSize(), pattern, &count) || count == 0)
            count = 1;
    }
    a.mState.mPatternFlags = static_cast<u16>(flip);
    a.mState.mPatternRow = static_cast<u16>(pattern);
    a.mState.mPatternCount = count;
    a.mState.mPatternLast = static_cast<u16>(count - 1);
    a.mState.mPatternCursor = start;
    a.mState.mPatternStep = ParticlePattern::wrapPatternStep(step, count);
    a.mFrames[0] = a.mFrames[1] = start;
    return flip;
}

bool cEffect2DEmitter::stepFrameAnim(cEffect2DParticle& p, Effect2DFrameAnim& a, f32 limit) {
    bool alive;
    const u8* track = (p.mAnimFlags & ANIM_FRAME_TRACK)
        ? blockTrack(mpKindBlock, readLE16(mpKindBlock + K_FRAME_TRACK), ParticleTrack::kScalarKey)
        : nullptr;
    if (track) {
        // Uses the random input kept at birth, so the particle stays on the same variation of the
        // track.
        const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), a.mInput);
        if (readLE32(mpKindBlock + K_FLAGS_WORD) & kFrameTrackIsSpeed) {
            a.mState.mPatternStep = v > 0.0f ? v : 0.0f;
            alive = ParticlePattern::stepFadeValue(a.mState);
        } else {
            alive = ParticlePattern::setPatternFrame(a.mState, v < 0.0f ? 0.0f : (v > limit ? limit : v));
        }
    } else {
        alive = ParticlePattern::stepFadeValue(a.mState);
    }
    // Stored even when the animation has just ended, so the current buffer holds the final frame.
    a.mFrames[p.current()] = a.mState.mPatternCursor;
    return alive;
}

void cEffect2DEmitter::stepIntensity(cEffect2DParticle& p) {
    if (p.mAnimFlags & ANIM_INTENSITY_TRACK) {
        if (const u8* track =
                blockTrack(mpKindBlock, readLE16(mpKindBlock + K_INTENSITY_TRACK), ParticleTrack::kScalarKey)) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p),
                                                             std::bit_cast<f32>(static_cast<u32>(p.mIntensityInput)));
            p.mIntensityNow = static_cast<s32>((v < 0.0f ? 0.0f : (v > 127.0f ? 127.0f : v)) * 256.0f);
        }
    }
    // Done with or without a track: the buffers alternate, and mIntensityNow carries the value
    // from one to the other.
    p.mIntensity[p.current()] = p.mIntensityNow;
}

bool cEffect2DEmitter::stepScale(cEffect2DParticle& p) {
    // A scale driven by a track does not end the particle, even at 0; mScaleSpeed is the track's
    // input here.
    if (p.mAnimFlags & ANIM_SCALE_TRACK) {
        if (const u8* track = blockTrack(mpKindBlock, readLE16(mpKindBlock + K_SCALE_TRACK), ParticleTrack::kScalarKey))
            p.mScale = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), p.mScaleSpeed);
    } else if (p.mAnimFlags & ANIM_SCALE_SPEED) {
        // Adds first, tests, then damps. With scale 1, speed -0.5 and damping 1 the second step
        // reaches 0 and ends the particle; with damping 0.5 the steps shrink to 0.5, 0.25, 0.125
        // and so on, leaving it alive far longer.
        p.mScale += p.mScaleSpeed;
        if (p.mScale <= 0.0f) return false;
        p.mScaleSpeed *= readLEF32(mpKindBlock + K_SCALE_DAMPING);
    }
    return true;
}
