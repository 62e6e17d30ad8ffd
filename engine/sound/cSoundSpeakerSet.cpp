/*
 * Turns one channel of a speaker set into a position and a gain for one listener. getSpeakerPoint
 * reads the speaker's floats from table B, finds how squarely the speaker faces the listener and
 * hands that cosine to evalDirectionalCurve, which interpolates between the curve's points in
 * table D. The position is worked out afterwards, separately from the weight and in coordinates
 * that depend on the kind. Nothing is kept between calls.
 */
#include "engine/sound/cSoundSpeakerSet.h"

#include <cstring>

#include "engine/math/VxConstants.h"

namespace {

// The tables hold floats as raw u32 words, so the bits are copied, not converted: 0x3F800000 gives
// 1.0.
f32 asFloat(u32 bits) {
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A level in dB as a gain; -96 dB and below is silence.
f32 lin(f32 db) { return db <= -96.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }

// Row-vector convention: the translation sits in row 3 of the matrix.
VxVector4 asPoint(const VxVector4& p, const VxMatrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 0.0f};
}

VxVector4 asDirection(const VxVector4& d, const VxMatrix& m) {
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2], 0.0f};
}

// With row vectors the product applies a first, then b. r has to start at zero because the terms
// are added into it.
VxMatrix multiply(const VxMatrix& a, const VxMatrix& b) {
    VxMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Turned by theta about the vertical axis.
VxVector4 turn(const VxVector4& v, f32 theta) {
    const f32 c = std::cos(theta), s = std::sin(theta);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}

// The image of +z under the orientation angles: the speaker's facing.
VxVector4 facing(f32 a, f32 b, f32 c) {
    return {std::cos(c) * std::sin(b) * std::cos(a) + std::sin(c) * std::sin(a),
            std::sin(c) * std::sin(b) * std::cos(a) - std::cos(c) * std::sin(a), std::cos(b) * std::cos(a), 0.0f};
}

}  // namespace

cSoundSpeakerSet::Point cSoundSpeakerSet::getSpeakerPoint(const cSoundShapeTables& tables,
                                                          const cSoundShapeTables::TableA* entry, u32 channel,
                                                          const VxMatrix& listenerInverse, const VxMatrix& source,
                                                          const VxVector4& listener) {
    Point out;
    if (!entry || channel >= entry->mCount || entry->mFirstB == cSoundShapeTables::kNone) return out;
    // Added in 64 bits, so a large mFirstB cannot wrap round to a valid index.
    const u64 b = static_cast<u64>(entry->mFirstB) + channel;
    if (b >= tables.mB.size()) return out;
    const cSoundShapeTables::TableB& speaker = tables.mB[static_cast<size_t>(b)];
    const VxVector4 p = {asFloat(speaker.mValue[0]), asFloat(speaker.mValue[1]), asFloat(speaker.mValue[2]), 0.0f};
    const f32 a = asFloat(speaker.mValue[3]), bAngle = asFloat(speaker.mValue[4]), c = asFloat(speaker.mValue[5]);
    const VxVector4 d = {source.m[3][0] - listener.x, source.m[3][1] - listener.y, source.m[3][2] - listener.z, 0.0f};

    if (speaker.mC != cSoundShapeTables::kNone && speaker.mC < tables.mC.size()) {
        // S is the speaker as seen from the listener, F its facing in the same axes. These
        // starting values serve KIND_LISTENER, which uses only the middle angle: F equals
        // facing(0, bAngle, 0).
        VxVector4 S = p, F = {std::sin(bAngle), 0.0f, std::cos(bAngle), 0.0f};
        switch (entry->mType) {
            case KIND_LISTENER: break;
            case KIND_WORLD:
                S = asPoint(p, listenerInverse);
                F = asDirection(facing(a, bAngle, c), listenerInverse);
                break;
            case KIND_SOURCE: {
                const VxMatrix m = multiply(source, listenerInverse);
                S = asPoint(p, m);
                F = asDirection(facing(a, bAngle, c), m);
                break;
            }
            default: {
                // Turns +z towards the listener: with d = (0, 0, 5) this is half a turn, and +z
                // becomes -z, back along d.
                const f32 theta = std::atan2(-d.x, -d.z);
                S = vxAdd(turn(p, theta), d);
                F = turn(facing(a, bAngle, c), theta);
                break;
            }
        }
        const f32 lengthSq = vxLengthSq3(S);
        // A speaker at the listener's own position has no direction, so its weight stays 1.
        if (!(lengthSq < kVxEpsilon)) {
            const f32 length = std::sqrt(lengthSq);
            // S runs from listener to speaker, hence the minus: 1 is facing the listener, -1
            // facing away.
            const f32 cosine = -(F.x * S.x + F.y * S.y + F.z * S.z) / length;
            out.mWeight = evalDirectionalCurve(tables, tables.mC[speaker.mC], cosine);
        }
    }

    switch (entry->mType) {
        case KIND_LISTENER: out.mPos = {-p.x, p.y, -p.z, 0.0f}; break;
        case KIND_WORLD: out.mPos = p; break;
        case KIND_SOURCE: out.mPos = asPoint(p, source); break;
        // This angle is half a turn from the one used for the weight. Adding d makes the result an
        // offset from the listener along world axes.
        default: out.mPos = vxAdd(turn(p, std::atan2(d.x, d.z)), d); break;
    }
    return out;
}

f32 cSoundSpeakerSet::evalDirectionalCurve(const cSoundShapeTables& tables, const cSoundShapeTables::TableC& curve,
                                           f32 c) {
    const f32 atZero = asFloat(curve.mValue[1]), atPi = asFloat(curve.mValue[2]);
    if (c >= 1.0f) return lin(atZero);
    if (c <= -1.0f) return lin(atPi);
    const f32 t = std::acos(c) / kVxPi;
    // Written as a negation so that a NaN cosine also ends here, with the value at zero.
    if (!(t > 0.0f)) return lin(atZero);
    if (t >= 1.0f) return lin(atPi);
    f32 t0 = 0.0f, v0 = lin(atZero), t1 = 1.0f, v1 = lin(atPi);
    // The points run through table D from the curve's first; a count past
    // the table's end ends the walk there.
    const u32 count = curve.mValue[0];
    // Points must ascend in t, since the walk stops at the first one beyond it.
    for (u64 i = 0; curve.mD != cSoundShapeTables::kNone && i < count; ++i) {
        const u64 at = static_cast<u64>(curve.mD) + i;
        if (at >= tables.mD.size()) break;
        const cSoundShapeTables::TableD& point = tables.mD[static_cast<size_t>(at)];
        const f32 pt = asFloat(point.mValue[0]);
        if (pt > t) {
            t1 = pt;
            v1 = lin(asFloat(point.mValue[1]));
            break;
        }
        t0 = pt;
        v0 = lin(asFloat(point.mValue[1]));
    }
    const f32 width = t1 - t0;
    // t0 never exceeds t and t1 lies above it, so only a NaN point position fails this test.
    if (!(width > 0.0f)) return v1;
    return v0 + (v1 - v0) * (t - t0) / width;
}
