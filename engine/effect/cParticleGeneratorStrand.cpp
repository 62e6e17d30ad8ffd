// The strands of the particle generator base: a chain of nodes hanging from
// a root, moved by the strand kernels. One strand per generator is the path
// strand of motion kind 4, hanging from the emitter; one per particle is the
// point block of point kind 3 of the line kinds. Here their start values,
// the preparation of every step (root movement, length, bias and forces)
// and the points of the line kinds that follow the nodes.

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/StrandKernels.h"
#include "engine/effect/cParticleGenerator.h"

namespace particle_strand {

// Shortest length strandUnit will divide by; anything below it counts as zero.
constexpr f32 kStrandTiny = 1.1920929e-7f;

// Every vector stored or handed on by the strand code has w cleared this way, so that a leftover w
// cannot enter a later difference or transform.
VxVector4 strandXyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// A vector too short to divide comes back at its own length, so a zero direction stays zero
// instead of turning into NaN.
VxVector4 strandUnit(const VxVector4& v) {
    const f32 len = std::sqrt(vxDot3(v, v));
    return len < kStrandTiny ? strandXyz(v) : VxVector4{v.x / len, v.y / len, v.z / len, 0.0f};
}

// Bits 12 to 15 of the flags hold the strand's kind. initPathStrand writes 1 there and
// initPointStrand leaves 0. The answer selects the parameter block, the random counter and whether
// positions are kept in two buffers.
bool isPathStrand(const StrandRecord* r) { return ((r->mStrandFlags >> 12) & 0xF) == 1; }

// The track fields of the settings block by input slot: length, force A,
// force B, bias.
struct StrandTrackField {
    // Bit in mStrandFlags that says the track is in use for this strand.
    u32 mFlag;
    // Byte position inside the strand settings where the track's offset is stored.
    u32 mField;
    // True when that offset is read as 32 bits, false for 16 bits.
    bool mWide;
    u32 mKeySize;
};
// The row number is also the index into mStrandInputs. initStrand, updateStrand and strandForce
// use the literals 0 to 3 for it, so the rows must keep this order.
constexpr StrandTrackField kStrandTracks[4] = {
    {cParticleGenerator::STRAND_LENGTH_TRACK, 0x84, false, ParticleTrack::kScalarKey},
    {cParticleGenerator::STRAND_FORCE_A_TRACK, 0x88, true, ParticleTrack::kVectorKey},
    {cParticleGenerator::STRAND_FORCE_B_TRACK, 0x8C, true, ParticleTrack::kVectorKey},
    {cParticleGenerator::STRAND_BIAS_TRACK, 0x86, false, ParticleTrack::kScalarKey},
};

}  // namespace particle_strand

// Track offsets count from the start of this block, not from the strand settings S, so each
// resolveTrack call for a strand must use this base.
const u8* cParticleGenerator::strandTrackBase(const StrandRecord* r) const {
    return particle_strand::isPathStrand(r) ? mpMotionParam : mpParticleParam;
}

// Stores the selected input for every track the strand uses. It has to run after the track flags
// are set and before a track is evaluated, because the evaluations read mStrandInputs and never
// select an input themselves. The path strand passes no particle.
void cParticleGenerator::refreshStrandInputs(StrandRecord* r, const u8* S, const ParticleRecord* p) {
    const u8* base = strandTrackBase(r);
    for (u32 k = 0; k < 4; ++k) {
        const particle_strand::StrandTrackField& f = particle_strand::kStrandTracks[k];
        // A slot without its flag keeps the input it had.
        if (!(r->mStrandFlags & f.mFlag)) continue;
        const u32 offset = f.mWide ? readLE32(S + f.mField) : readLE16(S + f.mField);
        if (const u8* track = ParticleTrack::resolveTrack(base, offset, mpBodyEnd, f.mKeySize))
            r->mStrandInputs[k] = static_cast<u16>(selectTrackInput(track, p));
    }
}

// Returns one force vector, A or B, without the strand's weight. It comes either from the caller's
// direction d or from the local vector in the record, which a live track rewrites first. For force
// B the caller must already have stored this step's force A in mForceAWorld.
VxVector4 cParticleGenerator::strandForce(StrandRecord* r, const u8* S, bool second, const VxVector4& d,
                                          u32 dirFlags) const {
    // One word packs both forces: axis and rotation order of A in bits 0 to 7, those of B in bits
    // 8 to 15. For 0x2143, A has axis 3 and order 4, B has axis 1 and order 2.
    const u32 kinds = readLE32(S + 4);
    const u32 axisKind = second ? (kinds >> 8) & 0xF : kinds & 0xF;
    const u32 order = second ? (kinds >> 12) & 0xF : (kinds >> 4) & 0xF;
    // This bit asks for the caller's direction, but it only counts when dirFlags reports one.
    // Otherwise the local vector is used, as at the start of the path strand, which passes 0.
    const bool own = (S[0] & (second ? 0x8u : 0x4u)) != 0;
    const bool scaled = (S[0] & (second ? 0x2u : 0x1u)) != 0;
    auto scale = [this](const VxVector4& v) {
        return VxVector4{v.x * mAxisScale.x, v.y * mAxisScale.y, v.z * mAxisScale.z, 0.0f};
    };
    VxVector4 f;
    if (own && (dirFlags & ParticleRecord::DIR_HAS_DIRECTION)) {
        // A direction already in the world must not be turned by the owner's matrix again, so it
        // only takes the axis scale.
        f = ((dirFlags & ParticleRecord::DIR_WORLD) || scaled)
            ? scale(d)
            : particle_strand::strandXyz(vxTransformVector(particle_strand::strandXyz(d), mScaledMatrix));
    } else {
        // A reference, so that a track's result is written back to the record. If the track does
        // not resolve in a later step, the last vector is used on.
        VxVector4& local = second ? r->mForceBLocal : r->mForceALocal;
        const u32 flag = second ? STRAND_FORCE_B_TRACK : STRAND_FORCE_A_TRACK;
        if (r->mStrandFlags & flag) {
            const u8* track = ParticleTrack::resolveTrack(strandTrackBase(r), readLE32(S + (second ? 0x8C : 0x88)),
                                                          mpBodyEnd, ParticleTrack::kVectorKey);
            if (track) {
                VxVector4 angles;
                // The inputs were drawn once in initStrand and stay fixed, so the force follows
                // one curve of the track through the strand's life.
                ParticleTrack::evaluateVectorTrack(&angles, track, r->mStrandInputs[second ? 2 : 1],
                                                   second ? r->mForceBInput : r->mForceAInput);
                local = rotateBasisVector(angles, order, axisKind);
            }
        }
        f = scaled ? scale(local) : particle_strand::strandXyz(vxTransformVector(local, mScaledMatrix));
    }
    // With this bit force B is given relative to force A: it is turned by the matrix that aligns
    // A's axis kind with A's present direction.
    if (second && (S[0] & 0x20u))
        f = particle_strand::strandXyz(
            vxTransformVector(f, alignmentMatrix(kinds & 0xF, particle_strand::strandUnit(r->mForceAWorld))));
    return f;
}

// Draws the start values, lets a kernel lay out the nodes and then makes them relative to the
// root. The flags, the node count and mStrandInputs must be set before. Returns the node count for
// a path strand, and the kind bits of the flags for the others.
u32 cParticleGenerator::initStrand(StrandRecord* r, const u8* S, const VxVector4& start, const VxVector4& dir,
                                   u32 dirFlags) {
    const u32 n = r->nodeCount();
    const bool path = particle_strand::isPathStrand(r);
    // All draws below share this counter, so adding, removing or reordering one changes the values
    // of the fields after it.
    u32* counter = path ? &mMotionRandomIndex : &mRandomCounter;
    const u8* base = strandTrackBase(r);
    // A pair is a base followed by a spread: base 2, spread 3 and a draw of 0.5 give 3.5.
    auto ranged = [&](u32 at) { return randomFloat(counter) * readLEF32(S + at + 4) + readLEF32(S + at); };
    // Length: the length track at a fresh input, or the pair with its speed.
    f32 length;
    const u8* lengthTrack = (r->mStrandFlags & STRAND_LENGTH_TRACK)
        ? ParticleTrack::resolveTrack(base, readLE16(S + 0x84), mpBodyEnd, ParticleTrack::kScalarKey)
        : nullptr;
    if (lengthTrack) {
        const f32 in = randomFloat(counter);
        length = ParticleTrack::evaluateScalarTrack(lengthTrack, r->mStrandInputs[0], in);
        // The speed field has two meanings: with a length track it holds the track's random input,
        // without one the change of length per step. updateStrand tells them apart by the track
        // flag.
        r->mStrandLengthSpeed = in;
        // A track that is not live is read this once; without the flag updateStrand does not
        // evaluate it again.
        if (!ParticleTrack::isLive(readLE32(lengthTrack))) r->mStrandFlags &= ~STRAND_LENGTH_TRACK;
    } else {
        r->mStrandFlags &= ~STRAND_LENGTH_TRACK;
        length = ranged(0x08);
        r->mStrandLengthSpeed = ranged(0x10);
        // updateStrand tests the speed flag before the spring flag, so a zero speed must not set
        // it, or the spring would not be reached.
        if (r->mStrandLengthSpeed != 0.0f) r->mStrandFlags |= STRAND_LENGTH_SPEED;
    }
    // Negative lengths become 0. The base length stays as drawn and serves the spring as its lower
    // bound.
    r->mStrandLength = r->mStrandBaseLength = length > 0.0f ? length : 0.0f;
    r->mWeight = ranged(0x20);
    r->mDamping = ranged(0x28);
    r->mStiffness = ranged(0x30);
    const u8* biasTrack = (r->mStrandFlags & STRAND_BIAS_TRACK)
        ? ParticleTrack::resolveTrack(base, readLE16(S + 0x86), mpBodyEnd, ParticleTrack::kScalarKey)
        : nullptr;
    if (biasTrack) {
        // Kept so that updateStrand reads the bias track at the same input in every step.
        r->mBiasInput = randomFloat(counter);
        r->mBias = ParticleTrack::evaluateScalarTrack(biasTrack, r->mStrandInputs[3], r->mBiasInput);
    } else {
        r->mStrandFlags &= ~STRAND_BIAS_TRACK;
        r->mBias = ranged(0x18);
    }
    const u32 kinds = readLE32(S + 4);
    // Drawn whether or not the force has a track, so the number of draws does not depend on it.
    for (f32& x : r->mForceAInput) x = randomFloat(counter);
    for (f32& x : r->mForceBInput) x = randomFloat(counter);
    VxVector4 angles{ranged(0x38), ranged(0x40), ranged(0x48), 0.0f};
    r->mForceALocal = rotateBasisVector(angles, (kinds >> 4) & 0xFu, kinds & 0xFu);
    angles = {ranged(0x50), ranged(0x58), ranged(0x60), 0.0f};
    r->mForceBLocal = rotateBasisVector(angles, (kinds >> 12) & 0xFu, (kinds >> 8) & 0xFu);
    r->mWindScale = r->mWindFalloff = 0.0f;
    if (S[0] & 0x10u) {
        r->mWindScale = ranged(0x68);
        const f32 falloff = ranged(0x70);
        // The falloff is shared out over the segments: 2 over 5 nodes gives 0.5 each. A single
        // node has no segment to divide by.
        r->mWindFalloff = n > 1 ? falloff / static_cast<f32>(n - 1) : 0.0f;
    }
    // The first updateStrand measures the root's movement from here.
    r->mRootLast = particle_strand::strandXyz(start);
    const VxVector4 a = strandForce(r, S, false, dir, dirFlags);
    r->mForceAWorld = a;
    const f32 segmentScale = path ? fieldStrength() * mSizeScale : mSizeScale;
    // Rest length of one segment: a strand of length 8 with 5 nodes and a scale of 0.5 gets 8 / 4
    // * 0.5 = 1.
    const f32 rest = n > 1 ? r->mStrandLength / static_cast<f32>(n - 1) * segmentScale : 0.0f;
    const StrandSettings settings{S[0], readLE16(S + 2)};
    // Only the path strand alternates between two position buffers; the others stay in buffer 0.
    const u32 buffer = path ? stateSlot() : 0u;
    // Has to come before p[0] is read below.
    if (n == 0) return path ? 0u : r->mStrandFlags & 0xF000u;
    // The flag is tested too, because a bias track may start at zero and rise later.
    if (r->mBias != 0.0f || (r->mStrandFlags & STRAND_BIAS_TRACK))
        ::initStrandBlend(*r, settings, buffer, rest, a, strandForce(r, S, true, dir, dirFlags), mWind);
    else
        ::initStrand(*r, settings, buffer, rest, a, mWind);
    // The nodes are kept relative to the root; both copies of the path
    // strand start alike.
    VxVector4* p = r->positions(buffer);
    // A copy, not a reference: the loop's first pass sets p[0] to zero, and the later nodes still
    // need the old value.
    const VxVector4 origin = p[0];
    for (u32 i = 0; i < n; ++i) p[i] = particle_strand::strandXyz(vxSub(p[i], origin));
    if (path) std::memcpy(r->positions(buffer ^ 1u), p, sizeof(VxVector4) * n);
    return path ? n : r->mStrandFlags & 0xF000u;
}

// Advances the strand by one step: root movement, length, bias and forces first, then one of four
// kernels, then the nodes are made relative to the new root. Returns the node count, or 0 when
// there is nothing to move.
u32 cParticleGenerator::updateStrand(StrandRecord* r, const u8* S, const VxVector4& root, const VxVector4& d,
                                     u32 dirFlags) {
    const u32 n = r->nodeCount();
    if (n == 0) return 0;
    const bool path = particle_strand::isPathStrand(r);
    const f32 segmentScale = path ? fieldStrength() * mSizeScale : mSizeScale;
    const u32 buffer = path ? stateSlot() : 0u;
    VxVector4* p = r->positions(buffer);
    VxVector4* v = r->velocities();
    // The step starts from the other buffer's nodes and writes into the current one, so the
    // previous state stays intact beside the new.
    if (path) std::memcpy(p, r->positions(buffer ^ 1u), sizeof(VxVector4) * n);
    // The root's movement moves node 0.
    const VxVector4 move = particle_strand::strandXyz(vxSub(root, r->mRootLast));
    // The nodes are still relative to the old root. If the root goes from x = 1 to x = 3, node 0
    // is put at x = 2 and the kernel sees the rest of the strand lagging behind.
    p[0] = move;
    r->mRootLast = particle_strand::strandXyz(root);
    const f32 moved = vxLength3(move);
    const u8* base = strandTrackBase(r);
    const f32 old = r->mStrandLength;
    if (r->mStrandFlags & STRAND_LENGTH_TRACK) {
        if (const u8* track =
                ParticleTrack::resolveTrack(base, readLE16(S + 0x84), mpBodyEnd, ParticleTrack::kScalarKey)) {
            const f32 value = ParticleTrack::evaluateScalarTrack(track, r->mStrandInputs[0], r->mStrandLengthSpeed);
            r->mStrandLength = value > 0.0f ? value : 0.0f;
        }
    } else if (r->mStrandFlags & STRAND_LENGTH_SPEED) {
        // The speed is multiplied by its factor after each use: length 4, speed 1 and factor 0.5
        // give 5, 5.5, 5.75.
        const f32 value = old + r->mStrandLengthSpeed;
        r->mStrandLength = value > 0.0f ? value : 0.0f;
        r->mStrandLengthSpeed *= readLEF32(S + 0x80);
    } else if (r->mStrandFlags & STRAND_LENGTH_SPRING) {
        // The spring: the root's movement pulls the strand longer, its
        // pull shortens it, between its base length and the bound.
        f32 g = moved + r->mStrandLengthSpeed - readLEF32(S + 0x7C) * r->mStrandBaseLength;
        // With a base of 10, a pull factor of 0.1 and a movement of 3 from rest, g is 2 and the
        // length 12. With the root then still, g is 1, 0, -1 and the length 13, 13, 12.
        r->mStrandLength += g;
        const f32 most = readLEF32(S + 0x78) * r->mStrandBaseLength;
        // Reaching a bound also clears the speed, so it does not build up against the stop.
        if (r->mStrandLength < r->mStrandBaseLength || r->mStrandLength > most) {
            r->mStrandLength = r->mStrandLength < r->mStrandBaseLength ? r->mStrandBaseLength : most;
            g = 0.0f;
        }
        r->mStrandLengthSpeed = g;
    }
    if (r->mStrandFlags & STRAND_BIAS_TRACK) {
        if (const u8* track =
                ParticleTrack::resolveTrack(base, readLE16(S + 0x86), mpBodyEnd, ParticleTrack::kScalarKey))
            r->mBias = ParticleTrack::evaluateScalarTrack(track, r->mStrandInputs[3], r->mBiasInput);
    }
    const f32 rest = n > 1 ? r->mStrandLength / static_cast<f32>(n - 1) * segmentScale : 0.0f;
    const VxVector4 fa = strandForce(r, S, false, d, dirFlags);
    r->mForceAWorld = fa;
    // Only the kernel's copy is weighted; mForceAWorld keeps the plain force, which strandForce
    // needs to align force B.
    const VxVector4 a = vxScale(fa, r->mWeight);
    const bool windy = (S[0] & 0x10u) != 0;
    // Same test as in initStrand. Force B and its track are evaluated only when the blend kernels
    // need them.
    if (r->mBias != 0.0f || (r->mStrandFlags & STRAND_BIAS_TRACK)) {
        const VxVector4 b = vxScale(strandForce(r, S, true, d, dirFlags), r->mWeight);
        if (windy)
            stepStrandBlendWind(*r, p, v, a, b, rest, mWind);
        else
            stepStrandBlend(*r, p, v, a, b, rest);
    } else if (windy) {
        stepStrandWind(*r, p, v, a, rest, mWind);
    } else {
        stepStrand(*r, p, v, a, rest);
    }
    // Moves the whole strand into the new root's frame, which puts node 0 back at zero.
    const VxVector4 origin = p[0];
    for (u32 i = 0; i < n; ++i) p[i] = particle_strand::strandXyz(vxSub(p[i], origin));
    return n;
}

// Builds the path strand in the motion work block, 32 bytes from its start, and does nothing
// unless the motion kind is 4. The node count comes from the motion parameters, the strand
// settings begin 0x80 bytes into them.
void cParticleGenerator::initPathStrand() {
    if (!mpMotionWork || ((mMode >> 16) & 0xF) != 4) return;
    auto* r = reinterpret_cast<StrandRecord*>(mpMotionWork + 32);
    const u8* d = mpMotionParam;
    const u32 n = d[0x78];
    std::memset(r, 0, strandRecordBytes(n));
    // Packs the settings' flag byte, the node count and the path kind: 0x01 and 8 nodes give
    // 0x01081000.
    r->mStrandFlags = (u32{d[0x86]} << 24) | (n << 16) | (1u << 12);
    const u8* S = d + 0x80;
    for (u32 k = 0; k < 4; ++k) {
        const particle_strand::StrandTrackField& f = particle_strand::kStrandTracks[k];
        const u32 offset = f.mWide ? readLE32(S + f.mField) : readLE16(S + f.mField);
        // A track is flagged only if its offset resolves within the body.
        if (ParticleTrack::resolveTrack(d, offset, mpBodyEnd, f.mKeySize)) r->mStrandFlags |= f.mFlag;
    }
    // Needs the flags set just above, since it skips the tracks without one.
    refreshStrandInputs(r, S, nullptr);
    const VxVector4 root{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    // The direction is a placeholder: with dirFlags 0 strandForce does not use it.
    initStrand(r, S, root, {0, 0, 1, 0}, 0);
}

// Clears and starts a particle's strand, with the kind bits left at 0, then writes its points.
// Each node owns two neighbouring points, one per slot, and both get the same position so that a
// new strand has no movement between them.
void cParticleGenerator::initPointStrand(ParticleRecord* p, const u8* S, StrandRecord* r, VxVector4* points, u32 n) {
    std::memset(r, 0, strandRecordBytes(n));
    r->mStrandFlags = (u32{S[6]} << 24) | (n << 16);
    for (u32 k = 0; k < 4; ++k) {
        const particle_strand::StrandTrackField& f = particle_strand::kStrandTracks[k];
        const u32 offset = f.mWide ? readLE32(S + f.mField) : readLE16(S + f.mField);
        if (ParticleTrack::resolveTrack(mpParticleParam, offset, mpBodyEnd, f.mKeySize)) r->mStrandFlags |= f.mFlag;
    }
    refreshStrandInputs(r, S, p);
    const ParticleMotion* m = motionOf(p);
    // A particle without motion data gives a zero direction.
    const VxVector4 d = m ? particle_strand::strandUnit(m->mDir) : VxVector4{0, 0, 0, 0};
    const VxVector4 at = p->mPos[p->current()];
    initStrand(r, S, at, d, p->mDirFlags);
    const VxVector4* nodes = r->positions(0);
    // The record keeps nodes relative to the root, while the points are absolute, so the
    // particle's position is added here.
    for (u32 i = 0; i < n; ++i) points[2 * i] = points[2 * i + 1] = particle_strand::strandXyz(vxAdd(at, nodes[i]));
}

// Steps the strand with the particle's present position as root and writes only the current slot
// of each point pair. The other slot keeps the earlier points.
void cParticleGenerator::stepPointStrand(ParticleRecord* p, const u8* S, StrandRecord* r, VxVector4* points, u32 n) {
    refreshStrandInputs(r, S, p);
    const ParticleMotion* m = motionOf(p);
    const VxVector4 d = m ? particle_strand::strandUnit(m->mDir) : VxVector4{0, 0, 0, 0};
    const VxVector4 at = p->mPos[p->current()];
    updateStrand(r, S, at, d, p->mDirFlags);
    const VxVector4* nodes = r->positions(0);
    const u32 cur = p->current();
    // Stops at the smaller of the caller's count and the record's own, so neither array is
    // overrun.
    for (u32 i = 0; i < n && i < r->nodeCount(); ++i)
        points[2 * i + cur] = particle_strand::strandXyz(vxAdd(at, nodes[i]));
}
