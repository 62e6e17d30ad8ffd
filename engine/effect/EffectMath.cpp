/*
 * Stateless maths for effects and particles: axis directions, position slots, sort words, random
 * flips and colours, quad corners and floor contacts. Random helpers take the caller's counter and
 * advance it before or by the draws they use, so the same counter and flags give the same result.
 * The quad builder works in a local plane first and applies the matrix last, while the floor tests
 * return a parameter-based contact through optional outputs.
 */
#include "engine/effect/EffectMath.h"

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/math/VxQuaternion.h"

VxVector4 getBasisVector(u32 kind) {
    switch (kind) {
        case 0: return {1, 0, 0, 0};
        case 1: return {-1, 0, 0, 0};
        case 2: return {0, 1, 0, 0};
        case 3: return {0, -1, 0, 0};
        case 4:
        case 6: return {0, 0, 1, 0};
        case 5: return {0, 0, -1, 0};
        default: return {0, 0, 0, 0};
    }
}

void updateAttachedLightPosition(VxVector4 out[3], const u8* record, u32 bytes, const VxMatrix& matrix) {
    VxVector4 d{0.0f, 0.0f, 0.0f, 0.0f};
    if (record && bytes >= 16) {
        const u32 kind = readLE32(record);
        const VxVector4 angles{readLEF32(record + 4), readLEF32(record + 8), readLEF32(record + 12), 0.0f};
        d = rotateBasisVector(angles, (kind >> 8) & 0xFu, (kind >> 12) & 0xFu);
        d.w = 0.0f;
    }
    // Only rows 0-2 take part, because a direction must not pick up the translation. The result is
    // not normalised, so any scale in the matrix stays in its length.
    VxVector4 w{0.0f, 0.0f, 0.0f, 0.0f};
    for (int row = 0; row < 3; ++row) {
        const f32 s = (&d.x)[row];
        w.x += matrix.m[row][0] * s;
        w.y += matrix.m[row][1] * s;
        w.z += matrix.m[row][2] * s;
    }
    out[0] = d;
    out[1] = out[2] = w;
}

VxVector4 rotateBasisVector(const VxVector4& angles, u32 order, u32 kind) {
    const VxMatrix m = matrixFromEulerOrder(angles, order);
    const VxVector4 b = getBasisVector(kind);
    return {b.x * m.m[0][0] + b.y * m.m[1][0] + b.z * m.m[2][0], b.x * m.m[0][1] + b.y * m.m[1][1] + b.z * m.m[2][1],
            b.x * m.m[0][2] + b.y * m.m[1][2] + b.z * m.m[2][2], 0.0f};
}

// Bits 25 and 24 are read independently; if both name the same slot, the result is that position
// for every x. With 4 in the current slot and 8 in the other, x = 0.25 gives 5.
VxVector4 lerpRangeVector(const EffectParticle& p, f32 x) {
    const VxVector4& a = p.mPos[(p.mFlags >> 25) & 1u];
    const VxVector4& b = p.mPos[(p.mFlags >> 24) & 1u];
    return {a.x + x * (b.x - a.x), a.y + x * (b.y - a.y), a.z + x * (b.z - a.z), 0.0f};
}

void setParticleCurrentPos(EffectParticle& p, const VxVector4& pos) {
    p.mPos[(p.mFlags >> 25) & 1u] = {pos.x, pos.y, pos.z, 0.0f};
}

namespace {
u32 blendBits(u32 flags) {
    return ((flags & 0x100) ? 1u : 0u) | ((flags & 0x200) ? 2u : 0u) | ((flags & 0x1000) ? 4u : 0u);
}
}  // namespace

void packParticleSortKey(ParticleDrawRecord& record, u32 id, u32 flags, u32 value) {
    // The mask also clears bits 29-31. An id keeps 11 bits, so 2048 becomes 0 and cannot spill
    // into the neighbouring fields.
    record.mSort = (record.mSort & 0x03ff001fu) | ((id & 0x7ffu) << 5) | (blendBits(flags) << 26);
    record.mValue = value;
}

void applySortKeyFlags(ParticleDrawRecord& out, const ParticleDrawRecord& source, u32 flags) {
    out = source;
    // The bits are only added, so blend bits already set in the source survive even when flags
    // lacks them.
    out.mSort |= blendBits(flags) << 26;
}

u32 randomFlipFlags(u32 flags, u32* counter) {
    static constexpr u32 kRequests[3][2] = {{0x10, 0x4}, {0x800, 0x200}, {0x400, 0x100}};
    u32 out = flags;
    // The order of the requests decides which draw each one gets, so reordering them changes the
    // outcome for a given counter. A flip bit already set in flags is never cleared.
    for (const auto& r : kRequests) {
        if (!(flags & r[0])) continue;
        *counter += 1;
        if (ParticleRandomTable::integerAt(*counter) & 1u) out |= r[1];
    }
    return out;
}

namespace {
u32 blendChannel(u32 c0, u32 c1, u32 shift, s32 t) {
    const s32 a = static_cast<s32>((c0 >> shift) & 0xFF), b = static_cast<s32>((c1 >> shift) & 0xFF);
    // The weight t is in 1/256 steps: from 200 to 100 with t = 128 the change is -12800 >> 8 =
    // -50, giving 150.
    return (static_cast<u32>(a + ((t * (b - a)) >> 8)) & 0xFFu) << shift;
}
s32 fixed8(f32 f) { return static_cast<s32>(f * 256.0f); }
}  // namespace

// The counter advances by 0 for a fixed colour, 1 for a pick or a common blend weight, and 4 for
// separate channel weights. Flag 0x20 matters only when the low four bits are zero, 0x10 only when
// they are not.
u32 pickRandomColor(const u32 colours[2], u32 flags, u32* counter) {
    if ((flags & 0xF) == 0) {
        if (!(flags & 0x20)) return colours[0];
        *counter += 1;
        return (ParticleRandomTable::integerAt(*counter) & 1u) ? colours[0] : colours[1];
    }
    if (flags & 0x10) {
        s32 t[4];
        for (u32 k = 0; k < 4; ++k) t[k] = fixed8(ParticleRandomTable::floatAt(*counter + 1 + k));
        *counter += 4;
        // The first draw weights the top byte and the last one the lowest.
        return blendChannel(colours[0], colours[1], 0, t[3]) | blendChannel(colours[0], colours[1], 8, t[2]) |
            blendChannel(colours[0], colours[1], 16, t[1]) | blendChannel(colours[0], colours[1], 24, t[0]);
    }
    *counter += 1;
    const s32 t = fixed8(ParticleRandomTable::floatAt(*counter));
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) out |= blendChannel(colours[0], colours[1], shift, t);
    return out;
}

void buildQuadCorners(VxVector4 out[4], u32 pivot, u32 plane, const s32 pixelPos[2], const f32 scales[4],
                      const VxMatrix& m, f32 w, f32 h, const s16* texSize, u32 flags) {
    // w and h are half sizes, so each known pivot spans 2w by 2h around the local origin. An
    // unknown pivot leaves all ranges zero and collapses the quad to a point.
    f32 uLo = 0, uHi = 0, vLo = 0, vHi = 0;
    switch (pivot) {
        case 0: uLo = -w, uHi = w, vLo = -h, vHi = h; break;
        case 1: uLo = 0, uHi = 2 * w, vLo = -2 * h, vHi = 0; break;
        case 2: uLo = -2 * w, uHi = 0, vLo = -2 * h, vHi = 0; break;
        case 3: uLo = 0, uHi = 2 * w, vLo = 0, vHi = 2 * h; break;
        case 4: uLo = -2 * w, uHi = 0, vLo = 0, vHi = 2 * h; break;
        case 5: uLo = -w, uHi = w, vLo = -2 * h, vHi = 0; break;
        case 6: uLo = -w, uHi = w, vLo = 0, vHi = 2 * h; break;
        case 7: uLo = 0, uHi = 2 * w, vLo = -h, vHi = h; break;
        case 8: uLo = -2 * w, uHi = 0, vLo = -h, vHi = h; break;
        case 9: {
            // A texture size of 0 or below would divide by zero: the centre then.
            f32 s = 1.0f, t = 1.0f;
            // Pixel 16 of 64 gives 0.5 on the 0-2 scale, so u runs from -0.5w to 1.5w and the
            // origin lies a quarter of the way across.
            if (texSize && texSize[0] > 0 && texSize[1] > 0) {
                s = static_cast<f32>(pixelPos[0]) / static_cast<f32>(texSize[0]) * 2.0f;
                t = static_cast<f32>(pixelPos[1]) / static_cast<f32>(texSize[1]) * 2.0f;
            }
            if (flags & 0x100) s = 2.0f - s;
            if (flags & 0x200) t = 2.0f - t;
            // The turn must follow the mirroring, since it uses the mirrored values. It keeps the
            // pivot on its texel when the corners change slots below: (0.5, 1.5) becomes (1.5,
            // 1.5).
            if (flags & 0x1000) {
                const f32 s2 = t, t2 = 2.0f - s;
                s = s2;
                t = t2;
            }
            uLo = -s * w, uHi = (2.0f - s) * w, vLo = (t - 2.0f) * h, vHi = t * h;
            break;
        }
        default: break;
    }
    VxVector4 c[4] = {};
    const f32 us[4] = {uLo, uHi, uLo, uHi}, vs[4] = {vHi, vHi, vLo, vLo};
    for (u32 i = 0; i < 4; ++i) {
        const f32 u = us[i], v = vs[i];
        switch (plane) {
            case 0: c[i] = {0, u, v, 0}; break;
            case 1: c[i] = {0, -u, v, 0}; break;
            case 2: c[i] = {-u, 0, v, 0}; break;
            case 3: c[i] = {u, 0, v, 0}; break;
            case 4:
            case 6: c[i] = {u, v, 0, 0}; break;
            case 5: c[i] = {-u, v, 0, 0}; break;
            default: break;
        }
    }
    static constexpr u32 kPlain[4] = {0, 1, 2, 3}, kTurned[4] = {1, 3, 0, 2};
    const u32* order = (flags & 0x1000) ? kTurned : kPlain;
    for (u32 i = 0; i < 4; ++i) {
        // Scales go by the corner's place in the plane, not by its output slot: with the turn,
        // scales[0] affects out[1].
        const VxVector4 p = vxScale(c[i], scales[i]);
        VxVector4 r = vxTransformPoint(p, m);
        r.w = 0.0f;
        out[order[i]] = r;
    }
}

bool intersectSegmentFloor(const VxVector4& a, const VxVector4& b, f32 d, f32* distance, FloorHit* hit) {
    const f32 ya = a.y + d, yb = b.y + d;
    // This must precede the division, which would otherwise have a near-zero divisor. On a miss
    // the outputs stay untouched, and either may be null.
    if (std::fabs(yb - ya) < 0.001f) return false;
    // Heights 3 and -1 above the plane give t = 3 / 4 = 0.75.
    const f32 t = ya / (ya - yb);
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    const VxVector4 ab{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    const f32 along = t * std::sqrt(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
    if (distance) *distance = along;
    if (hit) {
        hit->mPoint = {a.x + ab.x * t, -d, a.z + ab.z * t, 0.0f};
        hit->mNormal = {0.0f, ya >= 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
        hit->mDistance = along;
    }
    return true;
}

bool intersectSphereSweepFloor(const VxVector4& centre, f32 radius, f32 d, const VxVector4& move, f32* distance,
                               FloorHit* hit) {
    const f32 s = centre.y + d;
    const f32 side = s >= 0.0f ? 1.0f : -1.0f;
    f32 t = 0.0f;
    // A sphere that already touches or crosses the plane skips the sweep and keeps t = 0, so it
    // hits at distance 0 whatever the movement.
    if (std::fabs(s) > radius) {
        if (std::fabs(move.y) < 0.001f) return false;
        // Solves for the sphere's near side reaching the plane: height 5, radius 1 and move.y = -8
        // give t = 4 / 8 = 0.5. Moving away makes t negative, which the range test rejects.
        t = (s - side * radius) / -move.y;
        if (!(t >= 0.0f && t <= 1.0f)) return false;
    }
    const f32 along = t * std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
    if (distance) *distance = along;
    if (hit) {
        hit->mPoint = {centre.x + move.x * t, -d, centre.z + move.z * t, 0.0f};
        hit->mNormal = {0.0f, side, 0.0f, 0.0f};
        hit->mDistance = along;
    }
    return true;
}
