// The generator's particle orientation builders, direction helpers and
// the collision of a particle with the scene.

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/sEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"

namespace {

// Multiplies component by component, not as a matrix product; the emit, blend and collision code
// uses it to apply the owner's per-axis scale, and w comes out 0.
VxVector4 matrixMul3(const VxVector4& a, const VxVector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }
f32 length3(const VxVector4& v) { return std::sqrt(vxDot3(v, v)); }
// A vector shorter than kVxEpsilon comes back at its own length instead of being divided by almost
// nothing, so callers cannot count on a unit result. w is cleared in both cases.
VxVector4 normalizedOrSame(const VxVector4& v) {
    const f32 len = length3(v);
    return len >= kVxEpsilon ? VxVector4{v.x / len, v.y / len, v.z / len, 0.0f} : VxVector4{v.x, v.y, v.z, 0.0f};
}
// x times row 0 plus y times row 1 plus z times row 2.
VxVector4 turned(const VxVector4& v, const VxMatrix& m) { return vxTransformVector(v, m); }

VxMatrix scaleMatrix(f32 x, f32 y, f32 z) {
    VxMatrix m = vxIdentity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

// Clears all four entries of row 3, m[3][3] included, so a caller that wants a full transform has
// to write the whole row afterwards, as particleWorldMatrix does with the position and 1.
void clearTranslation(VxMatrix& m) {
    for (f32& v : m.m[3]) v = 0.0f;
}

}  // namespace

// The two matrices are kept as a pair because the stretch mode takes the owner's movement from the
// difference of their translation rows; the scale is applied apart from them when directions are
// emitted and hits are turned back to local space.
void cParticleGenerator::setOwnerFrame(const VxMatrix& world, const VxMatrix& previous, const VxVector4& scale) {
    mOwnerWorld = world;
    mOwnerPrevious = previous;
    mOwnerScale = scale;
}

// Builds the turn that carries the basis vector of axisKind onto d, by way of a quaternion. d has
// to be of unit length, since the dot product is read as the cosine of the angle between the two.
VxMatrix cParticleGenerator::alignmentMatrix(u32 axisKind, const VxVector4& d) {
    const VxVector4 a = getBasisVector(axisKind);
    const f32 dot = vxDot3(a, d);
    VxVector4 q;
    // Near the opposite direction c in the other branch tends to 0 and would be divided by. Here
    // the result is a half turn about an axis square to a, so a lands on exactly -a; for d up to
    // about 2.6 degrees off that, the small difference is dropped.
    if (dot < -0.999f) {
        // The helper is an axis along which a has almost no extent, so the cross product cannot
        // vanish. For a = (0,0,1) it is x, and the turn goes about y.
        VxVector4 helper = std::fabs(a.x) < 0.01f ? VxVector4{1, 0, 0, 0}
            : std::fabs(a.y) < 0.01f              ? VxVector4{0, 1, 0, 0}
                                                  : VxVector4{0, 0, 1, 0};
        const VxVector4 n = normalizedOrSame(vxCross3(a, helper));
        const f32 h = kVxHalfPi;
        const f32 s = static_cast<f32>(std::sin(static_cast<double>(h)));
        const f32 c = static_cast<f32>(std::cos(static_cast<double>(h)));
        q = {n.x * s, n.y * s, n.z * s, c};
    } else {
        // Half-angle form without trigonometry: c is twice the cosine of half the angle. For a =
        // (0,0,1) and d = (1,0,0), dot is 0, c is 1.4142, the cross product is (0,1,0) and q
        // becomes (0, 0.7071, 0, 0.7071), a quarter turn about y.
        const f32 c = std::sqrt(2.0f * (dot + 1.0f));
        const VxVector4 axis = vxCross3(a, d);
        q = {axis.x / c, axis.y / c, axis.z / c, c / 2.0f};
    }
    VxMatrix m = quaternionToMatrix(q);
    m.m[3][3] = 1.0f;
    return m;
}

namespace {

// What the three builders share once the scale and rotation are in M:
// the movement alignment in stretch mode, else the emitter frame or the
// facing of the direction.
struct Facing {
    const cParticleGenerator& g;
    // The kinds sit in mDrawFlags as setOrientKinds and prepareMotionKind5 pack them: bits 16-19
    // the rotation order, bits 24-27 the axis.
    u32 axisKind() const { return (g.mDrawFlags >> 24) & 0xF; }
    u32 order() const { return (g.mDrawFlags >> 16) & 0xF; }
    // Points from the owner's present position back to its previous one, so the aligned axis
    // trails behind the motion.
    VxVector4 movement() const {
        return {g.mOwnerPrevious.m[3][0] - g.mOwnerWorld.m[3][0], g.mOwnerPrevious.m[3][1] - g.mOwnerWorld.m[3][1],
                g.mOwnerPrevious.m[3][2] - g.mOwnerWorld.m[3][2], 0.0f};
    }
    VxMatrix alignToMovement(const VxMatrix& m) const {
        return vxMul(m, cParticleGenerator::alignmentMatrix(axisKind(), normalizedOrSame(movement())));
    }
    // Kind 6, MATRIX_WORLD_AXES or a particle without PARTICLE_FACE takes the emitter's scaled
    // matrix. Otherwise the alignment replaces that matrix altogether, which is why the axis scale
    // has to be put back by hand below.
    VxMatrix faceOrFrame(const VxMatrix& m, u32 particleFlags, const VxVector4& direction) const {
        if ((g.mMatrixFlags & cParticleGenerator::MATRIX_WORLD_AXES) || axisKind() == 6 ||
            !(particleFlags & cParticleGenerator::PARTICLE_FACE))
            return vxMul(m, g.mScaledMatrix);
        const VxVector4 target = (particleFlags & cParticleGenerator::PARTICLE_WORLD_DIRECTION)
            ? direction
            : turned(direction, g.mOwnerWorld);
        VxMatrix a = cParticleGenerator::alignmentMatrix(axisKind(), target);
        const f32 s[3] = {g.mAxisScale.x, g.mAxisScale.y, g.mAxisScale.z};
        // Vectors are rows here, so scaling the columns stretches the result along the axes
        // reached after the turn, not along the particle's own axes.
        for (u32 r = 0; r < 3; ++r)
            for (u32 c = 0; c < 3; ++c) a.m[r][c] *= s[c];
        return vxMul(m, a);
    }
    // With row vectors the left factor acts first: s * r scales along the particle's own axes and
    // then turns it, while MATRIX_SCALE_AFTER scales along the axes it has been turned into. The
    // two agree when the scale is uniform.
    VxMatrix scaleAndRotate(const VxVector4& angles, const VxVector4& scale) const {
        const VxMatrix s = scaleMatrix(scale.x, scale.y, scale.z);
        const VxMatrix r = matrixFromEulerOrder(angles, order());
        return (g.mMatrixFlags & cParticleGenerator::MATRIX_SCALE_AFTER) ? vxMul(r, s) : vxMul(s, r);
    }
};

}  // namespace

VxMatrix cParticleGenerator::buildParticleMatrix(u32 particleFlags, const VxVector4& angles, const VxVector4& direction,
                                                 const VxVector4& scale, s32 drawKind) const {
    const Facing f{*this};
    VxMatrix m;
    if (mMatrixOptions & MATRIX_STRETCH) {
        VxMatrix stretch = vxIdentity();
        if (mMatrixOptions & MATRIX_STRETCH_LENGTH) {
            // The stretch follows the distance the owner moved: 3 units with mStretchScale 0.5 and
            // kind 2 scale y by 1.5. An owner that stood still gives 0 and flattens that axis.
            const f32 s = length3(f.movement()) * mStretchScale;
            const u32 kind = f.axisKind();
            stretch = kind <= 1 ? scaleMatrix(s, 1, 1) : kind <= 3 ? scaleMatrix(1, s, 1) : scaleMatrix(1, 1, s);
        }
        m = f.alignToMovement(vxMul(stretch, f.scaleAndRotate(angles, scale)));
    } else {
        m = f.scaleAndRotate(angles, scale);
        // DRAW_KIND_LOCAL leaves the emitter frame out, for a caller that multiplies it in later,
        // as faceViewports does. In stretch mode drawKind has no effect.
        if (drawKind != DRAW_KIND_LOCAL) m = f.faceOrFrame(m, particleFlags, direction);
    }
    clearTranslation(m);
    return m;
}

// The same composition as buildParticleMatrix without the stretch by length and without the local
// draw kind, so the emitter frame or the facing is applied whenever stretch mode is off.
VxMatrix cParticleGenerator::buildParticleMatrixA(u32 particleFlags, const VxVector4& angles,
                                                  const VxVector4& direction, const VxVector4& scale) const {
    const Facing f{*this};
    VxMatrix m = f.scaleAndRotate(angles, scale);
    m = (mMatrixOptions & MATRIX_STRETCH) ? f.alignToMovement(m) : f.faceOrFrame(m, particleFlags, direction);
    clearTranslation(m);
    return m;
}

VxMatrix cParticleGenerator::buildParticleMatrixB(u32 particleFlags, const VxVector4& angles,
                                                  const VxVector4& direction, f32 scale) const {
    const Facing f{*this};
    // The scale is uniform, so its order against the rotation does not matter and
    // MATRIX_SCALE_AFTER is not looked at.
    VxMatrix m = vxMul(scaleMatrix(scale, scale, scale), matrixFromEulerOrder(angles, f.order()));
    m = (mMatrixOptions & MATRIX_STRETCH) ? f.alignToMovement(m) : f.faceOrFrame(m, particleFlags, direction);
    clearTranslation(m);
    return m;
}

// Gives the facing as angles in the particle's own rotation order. A particle with no motion
// block, without PARTICLE_FACE or with kind 6 takes the owner's orientation instead.
VxVector4 cParticleGenerator::facingEulerAngles(const ParticleRecord* p) const {
    const u32 axis = (mDrawFlags >> 24) & 0xF, order = (mDrawFlags >> 16) & 0xF;
    const ParticleMotion* m = motionOf(p);
    VxVector4 q;
    if (axis != 6 && (p->mDirFlags & PARTICLE_FACE) && m) {
        VxVector4 d = normalizedOrSame(m->mDir);
        if (!(p->mDirFlags & PARTICLE_WORLD_DIRECTION)) d = turned(d, mOwnerWorld);
        q = quaternionFromMatrix(alignmentMatrix(axis, d));
    } else {
        q = quaternionFromMatrix(mOwnerWorld);
    }
    return matrixToEulerOrder(quaternionToMatrix(q), order);
}

// Axis kinds 0-1 negate x and reflect y about a quarter turn, 2-3 negate y and z, 4-6 negate y;
// higher kinds pass through. With axis 0, x = 0.5 and y = 1.0 become -0.5 and about 2.1416.
VxVector4 cParticleGenerator::mirrorAngles(const VxVector4& anglesIn, u32 axis) {
    VxVector4 angles = anglesIn;
    if (axis <= 1) {
        angles.x = -angles.x;
        angles.y = kVxPi - angles.y;
    } else if (axis <= 3) {
        angles.y = -angles.y;
        angles.z = -angles.z;
    } else if (axis <= 6) {
        angles.y = -angles.y;
    }
    return angles;
}

VxVector4 cParticleGenerator::directionFromAngles(const VxVector4& anglesIn, const VxVector4& base,
                                                  u32 dirFlags) const {
    const u32 axis = (mMatrixFlags >> 4) & 0xF;
    const VxVector4 angles = (mMirrorFlags & NEW_MIRRORED) ? mirrorAngles(anglesIn, axis) : anglesIn;
    VxVector4 d = rotateBasisVector(angles, mMatrixFlags & 0xF, axis);
    // A base of almost no length has no direction to align to, so the rotated basis vector is then
    // used as it is.
    if ((dirFlags & PARTICLE_FACE) && vxLengthSq3(base) > kVxEpsilon)
        d = vxTransformVector(d, alignmentMatrix(axis, normalizedOrSame(base)));
    d = normalizedOrSame(d);
    d.w = 0.0f;
    return d;
}

// In mode, 0x80 blends the rotated direction with second, 0x100 blends after scaling and turning
// instead of before, and 0x200 leaves out the turn by the owner's world. The result carries the
// owner's scale, so it is not a unit vector in general.
VxVector4 cParticleGenerator::rotateEmitDirection(const VxVector4& anglesIn, const VxVector4& second, u32 mode) {
    const u32 axis = (mMatrixFlags >> 4) & 0xF;
    const VxVector4 angles = (mNewParticleFlags & NEW_MIRRORED) ? mirrorAngles(anglesIn, axis) : anglesIn;
    VxVector4 out = rotateBasisVector(angles, mMatrixFlags & 0xF, axis);
    const VxVector4& sc = mOwnerScale;
    const bool blend = (mode & 0x80) != 0;
    f32 f = 0.0f;
    // A random number is drawn only for a blend, so the mode also decides how far the shared
    // random sequence moves on. f is the share of second: base 0.25, range 0.5 and a draw of 0.5
    // give an even mix.
    if (blend) f = mEmitBlendBase + randomFloat(&mRandomCounter) * mEmitBlendRange;
    const f32 g = 1.0f - f;
    const bool local = (mode & 0x200) != 0;
    auto frame = [&](const VxVector4& v) { return local ? v : turned(v, mOwnerWorld); };
    if (!blend) {
        out = frame(matrixMul3(out, sc));
    } else if (mode & 0x100) {
        // Here second is scaled but not turned by the owner's world, unlike the rotated direction
        // it is mixed with.
        out = vxAdd(vxScale(frame(matrixMul3(out, sc)), g), vxScale(matrixMul3(sc, second), f));
    } else {
        const VxVector4 v = normalizedOrSame(vxAdd(vxScale(out, g), vxScale(second, f)));
        out = frame(matrixMul3(v, sc));
    }
    out.w = 0.0f;
    return out;
}

VxVector4 cParticleGenerator::bounceDirection(const VxVector4& d) const {
    VxVector4 out;
    switch (mBounceKind) {
        case 1: out = normalizedOrSame(d); break;
        case 2: out = vxScale(normalizedOrSame(d), -1.0f); break;
        case 3: out = mBounceVector; break;
        default: out = {0, 0, 1, 0}; break;
    }
    out.w = 0.0f;
    return out;
}

// Returns 1 on a hit, with position and local rewritten and direction changed where the mode asks
// for it; on 0 all three are left as they came.
u32 cParticleGenerator::collideParticle(VxVector4* position, VxVector4* local, VxVector4* direction,
                                        bool bounce) const {
    VxVector4 b;
    if (mCollideUseNormal && bounce) {
        b = turned(vxScale(normalizedOrSame(*direction), mCollideProbe), mOwnerWorld);
    } else {
        b = vxScale(vxRow(mOwnerWorld, 1), mCollideProbe);
    }
    b.w = 0.0f;
    // The probe reaches from b behind the particle to b in front, so a surface it has just passed
    // is still found. A zero probe leaves no segment, and the test below gives up before the
    // query.
    VxVector4 segment[2] = {vxSub(*position, b), vxAdd(*position, b)};
    segment[0].w = segment[1].w = 1.0f;
    const VxVector4 span = vxSub(segment[1], segment[0]);
    if (vxDot3(span, span) < kVxEpsilon) return 0;
    const sEffect* fx = sEffect::getInstance();
    const sCollision::Param param = fx ? fx->getCollisionParam() : sCollision::Param();
    sCollision::TriangleInfo hit;
    if ((sCollision::checkLineSegment(segment, 0, &hit, param) & 3) == 0) return 0;

    const VxVector4 normal{hit.mPlane.x, hit.mPlane.y, hit.mPlane.z, 0.0f};
    // The particle is set off the surface by mCollidePushOff, along the plane normal or back
    // against the probe direction.
    VxVector4 p = mCollideUseNormal ? vxAdd(hit.mHitPos, vxScale(normal, mCollidePushOff))
                                    : vxSub(hit.mHitPos, vxScale(normalizedOrSame(b), mCollidePushOff));
    p.w = position->w;
    *position = p;

    VxMatrix inverse;
    vxInverseOrIdentity(mOwnerWorld, &inverse);
    const VxVector4 inOwner = vxTransformPoint(p, inverse);
    auto divideByScale = [&](const VxVector4& v) {
        return VxVector4{mOwnerScale.x != 0.0f ? v.x / mOwnerScale.x : 0.0f,
                         mOwnerScale.y != 0.0f ? v.y / mOwnerScale.y : 0.0f,
                         mOwnerScale.z != 0.0f ? v.z / mOwnerScale.z : 0.0f, 0.0f};
    };
    *local = divideByScale(inOwner);

    if (mCollideUseNormal) {
        *direction = matrixMul3(vxTransformVector(normal, inverse), mOwnerScale);
    } else if (bounce) {
        *direction = bounceDirection(*local);
    }
    return 1;
}

void cParticleGenerator::prepareMotionKind5(const u8* block) {
    // A word of 0x21 stores 2 in bits 16-19 and 1 in bits 20-23, and with the fixed 6 sets the
    // field to 0x06120000.
    const u32 w = readLE32(block + 4);
    // The word names no third kind: it is the update's own, 6 (none), so
    // the particles do not face.
    mDrawFlags = (mDrawFlags & ~0x0FFF0000u) | ((w >> 4) & 0xFu) << 16 | (w & 0xFu) << 20 | 6u << 24;
}

void cParticleGenerator::setOrientKinds(const u8* block, u32 at) {
    const u32 w = readLE32(block + at);
    // Into the draw flags, where the particle matrices read them (as the
    // force and light families keep theirs): bits 16-27 of mEmitFlags hold
    // the quality thinning's remainder and the numbering by cycles.
    mDrawFlags = (mDrawFlags & ~0x0FFF0000u) | ((w >> 4) & 0xFu) << 16 | (w & 0xFu) << 20 | ((w >> 8) & 0xFu) << 24;
    // Any kind but 6 adds bit 0x4000 to mParticleFlagsInit; kind 6 does not take away a bit that
    // is already there.
    if (((w >> 8) & 0xFu) != 6) mParticleFlagsInit = static_cast<u16>(mParticleFlagsInit | 0x4000u);
}
