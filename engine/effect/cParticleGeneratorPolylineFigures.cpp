// The figures among the point blocks of shape lines: the figure (a ring of
// points about the particle, scaled by its animated vector and turned by its
// spinning angles), the swing (a line hanging from the particle whose length
// grows or shrinks and whose angles spin) and the moving figure (a swing
// whose points stand off the line by a shape of their own, redrawn from time
// to time). Their birth values come from the family's point motion block
// behind the particle block; every step moves them and rebuilds the points.

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

namespace polyline_figures {

// Particle block offset of a field of the point motion block.
constexpr u32 figureField(u32 field) { return cParticleGeneratorPolyline::kParamBytes + field; }

}  // namespace polyline_figures

using polyline_figures::figureField;

// The birth values are drawn in a fixed order, vector before angles, and must all be in the record
// before buildFigurePoints, which reads the current slot of both.
void cParticleGeneratorPolyline::initPointFigure(PolylineParticle* p, FigureRecord* r) {
    const u8* P = mpParticleParam + kParamBytes;
    VxVector4 vector{}, rate{};
    initVectorAnim(p, &vector, &rate, figureField(kFigureVectorRanges), figureField(kFigureRateRanges),
                   readLE32(P + kFigureVectorTrack));
    // Both slots take the birth value because the first step reads the previous slot, whichever of
    // the two that turns out to be.
    r->mFigureVector[0] = r->mFigureVector[1] = vector;
    r->mFigureVectorRate = rate;
    VxVector4 angle{}, spin{};
    computeInitialRotation(p, &angle, &spin, figureField(kFigureAngleRanges), figureField(kFigureSpinRanges),
                           readLE32(P + kFigureAngleTrack));
    r->mFigureAngle[0] = r->mFigureAngle[1] = angle;
    r->mFigureSpin = spin;
    buildFigurePoints(p);
    const u32 cur = p->current(), n = p->mPointCount;
    VxVector4* pts = ownPoints(p);
    // buildFigurePoints fills only the current slot, so the other is copied from it. Without the
    // copy a blend between the slots would start from whatever the record held before.
    for (u32 i = 0; i < n; ++i) pts[2 * i + (cur ^ 1u)] = pts[2 * i + cur];
}

// Shared by the swing and the moving figure. SWING_TRACK and SWING_SPEED exclude each other here:
// a live track returns before the speed is drawn, and stepSwingLength relies on that to know what
// mSwingSpeed holds.
void cParticleGeneratorPolyline::initPointSpinValue(PolylineParticle* p, SwingRecord* r) {
    const u8* P = mpParticleParam + kParamBytes;
    VxVector4 angle{}, spin{};
    computeInitialRotation(p, &angle, &spin, figureField(kSwingAngleRanges), figureField(kSwingSpinRanges),
                           readLE32(P + kSwingAngleTrack));
    r->mFigureAngle[0] = r->mFigureAngle[1] = angle;
    r->mFigureSpin = spin;
    // The length: its track (a live one keeps its random input as the
    // speed), else a ranged length; then, unless the track is live, a
    // ranged speed.
    f32 value = 0.0f, speed = 0.0f;
    const u8* track =
        usesTracks() ? particleTrack(readLE16(P + kSwingLengthTrack), ParticleTrack::kScalarKey) : nullptr;
    if (track) {
        // The random input is drawn once. A live track keeps it in mSwingSpeed, so each later
        // evaluation follows the same curve between the track's limits instead of jumping about.
        const f32 x = randomFloat(&mRandomCounter);
        value = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), x);
        if (value < 0.0f) value = 0.0f;
        if (ParticleTrack::isLive(readLE32(track))) {
            r->mSwingSpeed = x;
            p->mFlags |= SWING_TRACK;
            r->mSwingValue[0] = r->mSwingValue[1] = value;
            return;
        }
    } else {
        // Ranges are stored as base, then extra: base 10 and extra 5 with a random value of 0.4
        // give a length of 12.
        value =
            randomFloat(&mRandomCounter) * pf(figureField(kSwingLengthRange) + 4) + pf(figureField(kSwingLengthRange));
    }
    speed = randomFloat(&mRandomCounter) * pf(figureField(kSwingSpeedRange) + 4) + pf(figureField(kSwingSpeedRange));
    r->mSwingSpeed = speed;
    // A speed of exactly zero leaves the flag clear. The step then copies the length unchanged and
    // never tests it for running out, so a particle of constant length is not ended by it.
    if (speed != 0.0f) p->mFlags |= SWING_SPEED;
    r->mSwingValue[0] = r->mSwingValue[1] = value;
}

void cParticleGeneratorPolyline::initPointSwing(PolylineParticle* p, SwingRecord* r) {
    initPointSpinValue(p, r);
    buildFigurePoints(p);
    const u32 cur = p->current(), n = p->mPointCount;
    VxVector4* pts = ownPoints(p);
    for (u32 i = 0; i < n; ++i) pts[2 * i + (cur ^ 1u)] = pts[2 * i + cur];
}

// The angles, length, vector, offset and shape must all be set before buildFigurePoints, since a
// moving figure's points read every one of them.
void cParticleGeneratorPolyline::initPointMovingFigure(PolylineParticle* p, MovingFigureRecord* r) {
    const u8* P = mpParticleParam + kParamBytes;
    initPointSpinValue(p, r);
    VxVector4 vector{}, rate{};
    initVectorAnim(p, &vector, &rate, figureField(kMovingVectorRanges), figureField(kMovingRateRanges),
                   readLE32(P + kMovingVectorTrack));
    r->mFigureVector[0] = r->mFigureVector[1] = vector;
    r->mFigureVectorRate = rate;
    const VxVector4 offset = drawRangedVector(figureField(kMovingOffsetRanges));
    r->mFigureOffset[0] = offset.x, r->mFigureOffset[1] = offset.y, r->mFigureOffset[2] = offset.z;
    // The record gets its own copy of the counter, so later reshapes draw from that copy and leave
    // the generator's counters as they are.
    r->mFigureRandomIndex = mMotionRandomIndex;
    r->mFigureTimer = randomPick(&mRandomCounter, readLE16(P + kMovingReshape), readLE16(P + kMovingReshape + 2));
    reshapeFigure(p, r);
    buildFigurePoints(p);
    const u32 cur = p->current(), n = p->mPointCount;
    VxVector4* pts = ownPoints(p);
    for (u32 i = 0; i < n; ++i) pts[2 * i + (cur ^ 1u)] = pts[2 * i + cur];
}

// The shape lies behind the two interleaved point slots, one entry per point and not per slot. A
// redraw therefore shows only in points built after it; the previous slot keeps positions made
// from the old shape. A random value of 0.75 becomes an offset of 0.5.
void cParticleGeneratorPolyline::reshapeFigure(PolylineParticle* p, MovingFigureRecord* r) {
    VxVector4* shape = ownPoints(p) + 2u * p->mPointCount;
    for (u32 i = 0; i < p->mPointCount; ++i) {
        VxVector4& s = shape[i];
        s.x = 2.0f * randomFloat(&r->mFigureRandomIndex) - 1.0f;
        s.y = 2.0f * randomFloat(&r->mFigureRandomIndex) - 1.0f;
        s.z = 2.0f * randomFloat(&r->mFigureRandomIndex) - 1.0f;
        s.w = 0.0f;
    }
}

// Writes the current slot's length, then its angles. Only the speed branch can end the particle; a
// live track that falls below zero is held at zero and the particle lives on.
bool cParticleGeneratorPolyline::stepSwingLength(PolylineParticle* p, SwingRecord* r, const u8* P) {
    const u32 cur = p->current(), prev = p->previous();
    if (p->mFlags & SWING_TRACK) {
        const u8* track = particleTrack(readLE16(P + kSwingLengthTrack), ParticleTrack::kScalarKey);
        const f32 v =
            track ? ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r->mSwingSpeed) : 0.0f;
        r->mSwingValue[cur] = v > 0.0f ? v : 0.0f;
    } else if (p->mFlags & SWING_SPEED) {
        // The speed is added before it decays. Length 10, speed -6 and decay 0.5 give 4, then 1,
        // then -0.5, which ends the particle on the third step.
        r->mSwingValue[cur] = r->mSwingValue[prev] + r->mSwingSpeed;
        r->mSwingSpeed *= readLEF32(P + kSwingLengthDecay);
        if (r->mSwingValue[cur] <= 0.0f) return false;
    } else {
        r->mSwingValue[cur] = r->mSwingValue[prev];
    }
    stepVectorPair(p, &r->mFigureAngle[cur], r->mFigureAngle[prev], &r->mFigureSpin, readLE32(P + kSwingAngleTrack),
                   readLEF32(P + kSwingSpinFactor));
    return true;
}

bool cParticleGeneratorPolyline::stepFigure(PolylineParticle* p) {
    const u8* P = mpParticleParam + kParamBytes;
    const u32 cur = p->current(), prev = p->previous();
    // The animated vector: its live track, else the previous value moved by
    // the rate.
    auto stepVector = [&](VxVector4* slots, const VxVector4& rate, u32 trackField) {
        // The track field is read from the point motion block, but the offset found there counts
        // from the start of the particle block, which is why particleTrack resolves it.
        const u8* track = (p->mFlags & PARTICLE_VECTOR_TRACK)
            ? particleTrack(readLE32(P + trackField), ParticleTrack::kVectorKey)
            : nullptr;
        if (track)
            ParticleTrack::evaluateVectorTrack(&slots[cur], track, selectTrackInput(track, p), &rate.x);
        else
            slots[cur] = vxAdd(slots[prev], rate);
        // The fourth component is cleared because neither the track nor the sum is relied on to
        // leave it zero.
        slots[cur].w = 0.0f;
    };
    switch (p->mPointKind) {
        case POINT_FIGURE: {
            FigureRecord* r = figureRecord(p);
            stepVector(r->mFigureVector, r->mFigureVectorRate, kFigureVectorTrack);
            stepVectorPair(p, &r->mFigureAngle[cur], r->mFigureAngle[prev], &r->mFigureSpin,
                           readLE32(P + kFigureAngleTrack), readLEF32(P + kFigureSpinFactor));
            break;
        }
        case POINT_SWING:
            if (!stepSwingLength(p, swingRecord(p), P)) return false;
            break;
        case POINT_MOVING_FIGURE: {
            MovingFigureRecord* r = movingFigureRecord(p);
            if (!stepSwingLength(p, r, P)) return false;
            stepVector(r->mFigureVector, r->mFigureVectorRate, kMovingVectorTrack);
            if (!(readLE32(P + kMovingFlags) & MOVING_NO_RESHAPE)) {
                // The timer is tested before it is lowered, so a timer of 2 counts to 1, then 0,
                // and the third step redraws the shape. The new timer comes from the record's own
                // counter, unlike the first one at birth.
                if (r->mFigureTimer == 0) {
                    reshapeFigure(p, r);
                    r->mFigureTimer = randomPick(&r->mFigureRandomIndex, readLE16(P + kMovingReshape),
                                                 readLE16(P + kMovingReshape + 2));
                } else {
                    --r->mFigureTimer;
                }
            }
            break;
        }
        default: return true;
    }
    // Runs last because it reads the current slot's length, angles and vector, and a point is
    // placed about the particle's current position, so the particle must have moved already.
    buildFigurePoints(p);
    return true;
}

void cParticleGeneratorPolyline::buildFigurePoints(PolylineParticle* p) {
    const u32 cur = p->current(), n = p->mPointCount;
    if (n == 0) return;
    VxVector4* pts = ownPoints(p);
    const VxVector4 centre = vxXYZ(p->mPos[cur]);
    const u32 order = (mDrawFlags >> 16) & 0xFu;
    // The share of the way per point: 5 points give 0.25, so the last one lands on 1. A single
    // point gets 0, which avoids a division by zero and leaves it at the start.
    const f32 along = n > 1 ? 1.0f / static_cast<f32>(n - 1) : 0.0f;
    if (const FigureRecord* r = figureRecord(p)) {
        // A closed ring: the last point meets the first.
        const VxMatrix turn = matrixFromEulerOrder(r->mFigureAngle[cur], order);
        const VxVector4& v = r->mFigureVector[cur];
        for (u32 i = 0; i < n; ++i) {
            const f32 a = kVxTwoPi * static_cast<f32>(i) * along;
            // The ring lies in the local XY plane with the vector's x and y as its half axes; z
            // takes no part. Five points stand at 0, 90, 180, 270 and 360 degrees before the turn.
            const VxVector4 local{std::cos(a) * v.x, std::sin(a) * v.y, 0.0f, 0.0f};
            pts[2 * i + cur] = vxXYZ(vxAdd(centre, vxTransformVector(local, turn)));
        }
        return;
    }
    const SwingRecord* s = swingRecord(p);
    if (!s) return;
    const VxMatrix turn = matrixFromEulerOrder(s->mFigureAngle[cur], order);
    const f32 length = s->mSwingValue[cur];
    // Null for a plain swing. The moving figure's record begins with the swing's, so the length
    // and angles above are read the same way for both kinds.
    const MovingFigureRecord* m = movingFigureRecord(p);
    const VxVector4* shape = m ? ownPoints(p) + 2u * n : nullptr;
    for (u32 i = 0; i < n; ++i) {
        // Down from the particle, the length shared out along the points.
        VxVector4 local{0.0f, -length * static_cast<f32>(i) * along, 0.0f, 0.0f};
        // The offsets are added before the turn, so they swing round with the line, and they move
        // the first point off the particle too. A shape of 0.5, a vector of 4 and an offset of 1
        // add 3 on that axis.
        if (m) {
            const VxVector4& v = m->mFigureVector[cur];
            local.x += shape[i].x * v.x + m->mFigureOffset[0];
            local.y += shape[i].y * v.y + m->mFigureOffset[1];
            local.z += shape[i].z * v.z + m->mFigureOffset[2];
        }
        pts[2 * i + cur] = vxXYZ(vxAdd(centre, vxTransformVector(local, turn)));
    }
}
