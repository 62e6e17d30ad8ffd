// The model-part kind of 2D effects: each particle is one part of the
// entry's model, turned and scaled in 3D, flipping through the model's
// parts like frames and scrolling its texture.

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/ParticlePattern.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/model/rModel.h"

using namespace Effect2DKindBlock;

namespace {

// Byte offsets into the kind block. The part track's own offset is stored in 16 bits and read with
// readLE16, while the scale, rotation and scroll track offsets are read as 32 bits.
constexpr u32 K_MODEL_FLAGS_WORD = 24, K_MODEL_COLOUR_TRACK = 66, K_PART_TRACK = 70;
// Tested in the flags word: when set, the part track gives the step per update; when clear, it
// gives the part number itself.
constexpr u32 kTrackIsSpeed = 1u << 16;
// mAnimFlags bits of the part animation: 1 animate, 0 the birth step.
constexpr u32 PART_BIRTH = 0x1, PART_ANIMATE = 0x2;

// Null when the entry has no resource or one that is not a model. The callers then count one part
// and show index 0.
const rModel* modelOf(const cEffect2DEmitter& e) {
    const cResource* r = e.mpResource->getEntries()[e.mEntryNo].mpResource;
    return r && r->isKindOf(&rModel::DTI) ? static_cast<const rModel*>(r) : nullptr;
}

// The index of the model part whose number is `id`; 0 when none is.
u8 partIndex(const rModel* model, f32 id) {
    if (!model || !model->getParts()) return 0;
    // The search stops at 256 parts because the index is returned in a u8. With part numbers 0, 5
    // and 7 the id 5 gives index 1; of two parts with the same number the first wins.
    for (u32 i = 0; i < model->getPartNum() && i < 256; ++i)
        if (static_cast<f32>(model->getParts()[i].mPartNo) == id) return static_cast<u8>(i);
    return 0;
}

// The number of the part a part number shows: the nearest whole part;
// going backward, a number more than a tenth past a whole part shows the
// part above it. Past the last part a reversed or looping animation shows
// the first, one that stops there the last.
f32 shownPart(f32 part, u32 count, u32 partFlags) {
    const bool reverse = (partFlags & 0x4) != 0;
    f32 id;
    if (reverse) {
        // Backward, 2.05 shows part 2 but 2.3 shows part 3, so part 3 stays in view while the
        // cursor falls from 3 to about 2.1.
        const f32 whole = std::floor(part);
        id = part - whole > 0.1f ? whole + 1.0f : whole;
    } else {
        id = std::nearbyint(part);
    }
    // With 4 parts, 3.6 rounds to 4, which is past the end: looping shows 0, otherwise 3. The
    // count must be at least 1, or count - 1 would wrap around.
    if (id >= static_cast<f32>(count)) id = (reverse || (partFlags & 0x2)) ? 0.0f : static_cast<f32>(count - 1);
    return id < 0.0f ? 0.0f : id;
}

}  // namespace

// Null for other kinds, without a kind block, or when the stored offset is zero; birthModel and
// stepScroll both take null to mean that nothing scrolls.
const u8* cEffect2DEmitter::scrollBlock() const {
    if (mKind != ModelPart || !mpKindBlock) return nullptr;
    const u32 offset = readLE32(mpKindBlock + M_SCROLL);
    return offset ? kindBlockAt(offset, kScrollBytes) : nullptr;
}

// p.mEnvelope must already hold its birth value, because the start colour is built with it. Scale,
// rotation, colour and scroll write the same start value to both buffers, so a blend between them
// does not move before the first step.
void cEffect2DEmitter::birthModel(cEffect2DParticle& p) {
    auto& f = *kindFields<Effect2DModelFields>(p);
    const u8* k = mpKindBlock;
    u32 partFlags = readLE16(k + M_PART_FLAGS);
    // Bit 0x10 lets the particle choose its direction by one random bit. The result is kept in the
    // particle's own flags, which later steps read instead of the block's.
    if ((partFlags & 0x10) && (randomInt() & 1u)) partFlags |= 0x4;
    f.mPartFlags = static_cast<u16>(partFlags);
    // Only the low four bits are kept here; bits 0x20 and 0x40 of the same word steer the rotation
    // speed further down.
    f.mOrder = static_cast<u8>(readLE32(k + M_ORDER) & 0xF);
    f.mDrawParam = readLE32(k + M_DRAW_PARAM);
    const f32 step = readLEF32(k + M_PART_STEP), limit = readLEF32(k + M_PART_LIMIT);
    const auto startPart = [&] { return static_cast<f32>(randomU16Range(k + M_PART_NUMBER)); };
    if (const u8* track = blockTrack(k, readLE16(k + K_PART_TRACK), ParticleTrack::kScalarKey)) {
        const f32 r = randomFloat();
        const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
        const bool live = ParticleTrack::isLive(readLE32(track));
        if (readLE32(k + K_MODEL_FLAGS_WORD) & kTrackIsSpeed) {
            f.mPart = startPart();
            // A negative track value becomes a zero step: direction comes only from flag 0x4, not
            // from the sign of the speed.
            f.mPartStep = v > 0.0f ? v : 0.0f;
        } else {
            // With a limit of 6, a track value of 7.5 starts on part 6 and one of -1 on part 0.
            f.mPart = v < 0.0f ? 0.0f : (v > limit ? limit : v);
            f.mPartStep = step;
        }
        if (live) {
            p.mAnimFlags |= ANIM_FRAME_TRACK;
            // For a live track mPartStep no longer holds a step but the random input, so stepModel
            // evaluates the track with the same input as at birth. This has to come after the
            // assignments above, which it overwrites.
            f.mPartStep = r;
        } else if (partFlags & 1u) {
            p.mAnimFlags |= PART_BIRTH | PART_ANIMATE;
        }
    } else {
        f.mPart = startPart();
        f.mPartStep = step;
        if (partFlags & 1u) p.mAnimFlags |= PART_BIRTH | PART_ANIMATE;
    }
    {
        const rModel* model = modelOf(*this);
        // Without a usable model the count is 1, never 0, because shownPart subtracts one from it.
        const u32 count = model && model->getPartNum() ? model->getPartNum() : 1;
        f.mPartIndex = partIndex(model, shownPart(f.mPart, count, f.mPartFlags));
    }
    initPassWords(p, 0);
    initIntensity(p);
    s32 input = 0;
    const u32 colour = initColour(p, &input);
    // With a live colour track mColourNow carries the track's input instead of a colour; otherwise
    // it keeps the colour as it was before the envelope.
    f.mColourNow = (p.mAnimFlags & ANIM_COLOUR_TRACK) ? static_cast<u32>(input) : colour;
    f.mColour[0] = f.mColour[1] = applyEnvelopeToColour(colour, p.mEnvelope);
    initScale(p);
    // Scale vector and its speed.
    f32 scale[3];
    if (const u8* track = blockTrack(k, readLE32(k + M_SCALE_TRACK), ParticleTrack::kVectorKey)) {
        const f32 r3[3] = {randomFloat(), randomFloat(), randomFloat()};
        VxVector4 v;
        ParticleTrack::evaluateVectorTrack(&v, track, trackInput(track, &p), r3);
        scale[0] = v.x;
        scale[1] = v.y;
        scale[2] = v.z;
        if (ParticleTrack::isLive(readLE32(track))) {
            p.mAnimFlags |= ANIM_MODEL_SCALE_TRACK;
            // As with the part step, a live track turns the speed fields into storage for its
            // three random inputs, so no speed may be drawn into them afterwards.
            for (u32 i = 0; i < 3; ++i) f.mScaleSpeed[i] = r3[i];
        }
    } else {
        for (u32 i = 0; i < 3; ++i) scale[i] = randomRange(k + M_SCALE + 8 * i);
    }
    // A track that is not live only sets the start scale; the speed ranges still apply to it.
    if (!(p.mAnimFlags & ANIM_MODEL_SCALE_TRACK))
        for (u32 i = 0; i < 3; ++i) f.mScaleSpeed[i] = randomRange(k + M_SCALE_SPEED + 8 * i);
    for (u32 b = 0; b < 2; ++b) {
        for (u32 i = 0; i < 3; ++i) f.mScale[b][i] = scale[i];
        // The fourth component is the uniform scale that initScale has just set, so initScale has
        // to run before this loop.
        f.mScale[b][3] = p.mScale;
    }
    // Rotation and its speed.
    f32 rotation[3];
    if (const u8* track = blockTrack(k, readLE32(k + M_ROTATION_TRACK), ParticleTrack::kVectorKey)) {
        const f32 r3[3] = {randomFloat(), randomFloat(), randomFloat()};
        VxVector4 v;
        ParticleTrack::evaluateVectorTrack(&v, track, trackInput(track, &p), r3);
        rotation[0] = v.x;
        rotation[1] = v.y;
        rotation[2] = v.z;
        if (ParticleTrack::isLive(readLE32(track))) {
            p.mAnimFlags |= ANIM_MODEL_ROTATION_TRACK;
            for (u32 i = 0; i < 3; ++i) f.mRotationSpeed[i] = r3[i];
        }
    } else {
        for (u32 i = 0; i < 3; ++i) rotation[i] = randomRange(k + M_ROTATION + 8 * i);
    }
    if (!(p.mAnimFlags & ANIM_MODEL_ROTATION_TRACK)) {
        const u32 order = readLE32(k + M_ORDER);
        for (u32 i = 0; i < 3; ++i) f.mRotationSpeed[i] = 0.0f;
        // Bit 0x20 turns spinning on. Bit 0x40 may then negate the three speeds together, so (0.1,
        // 0.2, 0) becomes (-0.1, -0.2, 0) and the axis of the spin is kept.
        if (order & 0x20) {
            for (u32 i = 0; i < 3; ++i) f.mRotationSpeed[i] = randomRange(k + M_ROTATION_SPEED + 8 * i);
            if ((order & 0x40) && (randomInt() & 1u))
                for (f32& s : f.mRotationSpeed) s = -s;
            p.mAnimFlags |= ANIM_MODEL_ROTATION_SPEED;
        }
    }
    for (u32 b = 0; b < 2; ++b) {
        for (u32 i = 0; i < 3; ++i) f.mRotation[b][i] = rotation[i];
        f.mRotation[b][3] = 0.0f;
    }
    // Texture scroll.
    f.mScrollOffset = 0;
    // mScrollOffset stays 0 unless there is both a scroll block and an area for its state;
    // stepScroll takes 0 as the sign to do nothing.
    if (const u8* sc = scrollBlock(); sc && mKindOffset) {
        f.mScrollOffset = mKindOffset;
        auto& st = *areaAt<Effect2DScrollState>(p, mKindOffset);
        for (u32 axis = 0; axis < 2; ++axis) {
            const u32 trackBit = axis ? ANIM_SCROLL_V_TRACK : ANIM_SCROLL_U_TRACK;
            const u32 speedBit = axis ? ANIM_SCROLL_V_SPEED : ANIM_SCROLL_U_SPEED;
            f32 offset;
            if (const u8* track =
                    blockTrack(sc, readLE32(sc + (axis ? SC_V_TRACK : SC_U_TRACK)), ParticleTrack::kScalarKey)) {
                const f32 r = randomFloat();
                offset = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
                if (ParticleTrack::isLive(readLE32(track))) {
                    p.mAnimFlags |= trackBit;
                    // mSpeed holds the track's random input while the track bit is set, and a real
                    // speed otherwise.
                    st.mSpeed[axis] = r;
                }
            } else {
                offset = randomRange(sc + (axis ? SC_V : SC_U));
            }
            if (!(p.mAnimFlags & trackBit)) {
                st.mSpeed[axis] = randomRange(sc + (axis ? SC_V_SPEED : SC_U_SPEED));
                // A zero speed leaves the bit clear, and stepScroll then just carries the offset
                // over.
                if (st.mSpeed[axis] != 0.0f) p.mAnimFlags |= speedBit;
            }
            st.mOffset[0][axis] = st.mOffset[1][axis] = offset;
        }
        st.mDamping = readLEF32(sc + SC_DAMPING);
    }
    callParticleHook(p, f.mColour, nullptr, true);
}

void cEffect2DEmitter::stepScroll(cEffect2DParticle& p) {
    const auto& f = *kindFields<Effect2DModelFields>(p);
    const u8* sc = scrollBlock();
    if (!f.mScrollOffset || !sc) return;
    auto& st = *areaAt<Effect2DScrollState>(p, f.mScrollOffset);
    // The new offset goes into the current buffer and is worked out from the previous one, which
    // stays as the other end of the blend.
    const u32 c = p.current(), o = p.previous();
    for (u32 axis = 0; axis < 2; ++axis) {
        const u32 trackBit = axis ? ANIM_SCROLL_V_TRACK : ANIM_SCROLL_U_TRACK;
        const u32 speedBit = axis ? ANIM_SCROLL_V_SPEED : ANIM_SCROLL_U_SPEED;
        f32& now = st.mOffset[c][axis];
        const f32 before = st.mOffset[o][axis];
        if (p.mAnimFlags & trackBit) {
            const u8* track =
                blockTrack(sc, readLE32(sc + (axis ? SC_V_TRACK : SC_U_TRACK)), ParticleTrack::kScalarKey);
            const f32 v =
                track ? ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), st.mSpeed[axis]) : 0.0f;
            // The block chooses for each axis whether a live track's value is added to the last
            // offset or replaces it.
            now = readLE32(sc + (axis ? SC_V_IS_SPEED : SC_U_IS_SPEED)) ? before + v : v;
        } else if (p.mAnimFlags & speedBit) {
            now = before + st.mSpeed[axis];
            // Damping follows the move, so a speed of 0.4 with damping 0.5 scrolls by 0.4, then
            // 0.2, then 0.1.
            st.mSpeed[axis] *= st.mDamping;
        } else {
            now = before;
        }
        // Both buffers move together so that the blend between them does
        // not jump.
        if (st.mOffset[0][axis] > 2.0f && st.mOffset[1][axis] > 2.0f) {
            // Offsets of 1.9 and 2.1 are left alone, as only one is past 2. After the next step
            // they may be 2.3 and 2.1, and both drop, to 0.3 and 0.1, with their difference
            // unchanged.
            st.mOffset[0][axis] -= 2.0f;
            st.mOffset[1][axis] -= 2.0f;
        } else if (st.mOffset[0][axis] < -2.0f && st.mOffset[1][axis] < -2.0f) {
            st.mOffset[0][axis] += 2.0f;
            st.mOffset[1][axis] += 2.0f;
        }
    }
}

void cEffect2DEmitter::stepModelScale(cEffect2DParticle& p) {
    auto& f = *kindFields<Effect2DModelFields>(p);
    const u8* k = mpKindBlock;
    const u32 c = p.current(), o = p.previous();
    if (p.mAnimFlags & ANIM_MODEL_SCALE_TRACK) {
        if (const u8* track = blockTrack(k, readLE32(k + M_SCALE_TRACK), ParticleTrack::kVectorKey)) {
            VxVector4 v;
            // Here mScaleSpeed holds the random inputs drawn at birth, not speeds.
            ParticleTrack::evaluateVectorTrack(&v, track, trackInput(track, &p), f.mScaleSpeed);
            f.mScale[c][0] = v.x;
            f.mScale[c][1] = v.y;
            f.mScale[c][2] = v.z;
        }
    } else {
        for (u32 i = 0; i < 3; ++i) f.mScale[c][i] = f.mScale[o][i] + f.mScaleSpeed[i];
    }
    // Copies the uniform scale for this step, so stepScale has to run first, as it does in
    // stepModel.
    f.mScale[c][3] = p.mScale;
}

void cEffect2DEmitter::stepModelRotation(cEffect2DParticle& p, f32 damping) {
    auto& f = *kindFields<Effect2DModelFields>(p);
    const u8* k = mpKindBlock;
    const u32 c = p.current(), o = p.previous();
    if (p.mAnimFlags & ANIM_MODEL_ROTATION_TRACK) {
        if (const u8* track = blockTrack(k, readLE32(k + M_ROTATION_TRACK), ParticleTrack::kVectorKey)) {
            VxVector4 v;
            ParticleTrack::evaluateVectorTrack(&v, track, trackInput(track, &p), f.mRotationSpeed);
            f.mRotation[c][0] = v.x;
            f.mRotation[c][1] = v.y;
            f.mRotation[c][2] = v.z;
        }
    } else if (p.mAnimFlags & ANIM_MODEL_ROTATION_SPEED) {
        for (u32 i = 0; i < 3; ++i) {
            f.mRotation[c][i] = f.mRotation[o][i] + f.mRotationSpeed[i];
            // The full speed is used before it is damped, so the first step turns by the speed
            // drawn at birth.
            f.mRotationSpeed[i] *= damping;
        }
    } else {
        for (u32 i = 0; i < 3; ++i) f.mRotation[c][i] = f.mRotation[o][i];
    }
}

// Answers false as soon as the motion, the envelope, the part animation or the scale ends the
// particle; the steps after that point are then skipped.
bool cEffect2DEmitter::stepModel(cEffect2DParticle& p) {
    auto& f = *kindFields<Effect2DModelFields>(p);
    const u8* k = mpKindBlock;
    if (!stepMotionAndEnvelope(p)) return false;
    // Parts.
    const rModel* model = modelOf(*this);
    const u32 count = model && model->getPartNum() ? model->getPartNum() : 1;
    const f32 limit = readLEF32(k + M_PART_LIMIT);
    ParticleDraw::PatternState s{};
    // The part animation borrows the pattern stepper: loop, reverse and end bits pass through and
    // bit 0 is forced on. The random direction bit 0x10 is left out, as birthModel has already
    // turned it into 0x4.
    s.mPatternFlags = static_cast<u16>((f.mPartFlags & 0xE) | 0x1);
    s.mPatternCount = static_cast<u16>(count > 0xFFFF ? 0xFFFF : count);
    // The count is at least 1 here, so the last index cannot wrap below zero.
    s.mPatternLast = static_cast<u16>(s.mPatternCount - 1);
    s.mPatternCursor = f.mPart;
    // One advance by `step` (wrapped into the part count) in the part
    // flags' direction: looping wraps, ending (bit 3) kills the particle,
    // otherwise the part stops on the last part (the first in reverse).
    // Answers false when the particle dies; *stopped when it stopped.
    const auto advance = [&](f32 step, bool* stopped) {
        s.mPatternStep = ParticlePattern::wrapPatternStep(step, count);
        const bool reverse = (f.mPartFlags & 0x4) != 0;
        // Judged from f.mPart before it is overwritten below. With 4 parts, 3.5 plus a step of 0.5
        // reaches 4 and counts as past the end; in reverse, 0.25 minus 0.5 does.
        const bool past =
            reverse ? f.mPart - s.mPatternStep < 0.0f : f.mPart + s.mPatternStep >= static_cast<f32>(count);
        if (!ParticlePattern::stepFadeValue(s)) return false;
        f.mPart = s.mPatternCursor;
        *stopped = past && !(f.mPartFlags & 0x2);
        if (*stopped) f.mPart = reverse ? 0.0f : static_cast<f32>(count - 1);
        return true;
    };
    bool alive = true, stopped = false;
    if (p.mAnimFlags & ANIM_FRAME_TRACK) {
        const u8* track = blockTrack(k, readLE16(k + K_PART_TRACK), ParticleTrack::kScalarKey);
        const f32 v = track ? ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), f.mPartStep) : 0.0f;
        // A track that gives speed runs through the same advance as a fixed step, but a stop is
        // not remembered: the track is evaluated again on the next step.
        if (readLE32(k + K_MODEL_FLAGS_WORD) & kTrackIsSpeed)
            alive = advance(v > 0.0f ? v : 0.0f, &stopped);
        else
            f.mPart = v < 0.0f ? 0.0f : (v > limit ? limit : v);
    } else if ((p.mAnimFlags & PART_ANIMATE) && (p.mAnimFlags & PART_BIRTH)) {
        // The first step only clears the birth bit, so the starting part is shown for one step
        // before the animation moves on.
        p.mAnimFlags &= ~PART_BIRTH;
    } else if (p.mAnimFlags & PART_ANIMATE) {
        alive = advance(f.mPartStep, &stopped);
        // A part that stopped at its end stops animating.
        if (stopped) p.mAnimFlags &= ~PART_ANIMATE;
    }
    if (!alive) return false;
    // Looked up again after the cursor moved, because the index follows from the shown part number
    // and the order of parts in the model.
    f.mPartIndex = partIndex(model, shownPart(f.mPart, count, f.mPartFlags));
    stepIntensity(p);
    stepColours(p, f.mColour, &f.mColourNow, nullptr);
    if (!stepScale(p)) return false;
    stepModelScale(p);
    stepModelRotation(p, readLEF32(k + M_ROTATION_DAMPING));
    stepScroll(p);
    callParticleHook(p, f.mColour, nullptr, false);
    return true;
}
