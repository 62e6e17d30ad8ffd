/*
 * Stores animation keys and computes the value between two of them. evaluateSegment works on plain
 * key data passed in by the caller and touches no curve state; picking the two keys around x is
 * the caller's part. The curve owns its Key objects: the constructor creates two, and the
 * destructor deletes whatever the array holds.
 */
#include "engine/core/VxFCurve.h"

#include <bit>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(VxFCurve, VxObject, 0);
VX_DTI_DEFINE_NAMED(VxFCurve::Key, "VxFCurve::Key", VxObject, 0);

// Expects 36 readable bytes, little-endian; write produces the same layout, so the field order in
// both must change together.
void VxFCurveKeyData::read(const u8* p) {
    mFrame = static_cast<s32>(readLE32(p));
    mInterpolation = readLE32(p + 4);
    mValue = readLEF32(p + 8);
    mRtany = readLEF32(p + 12);
    mLtany = readLEF32(p + 16);
    mRight = readLEF32(p + 20);
    mLeft = readLEF32(p + 24);
    mRtanx = readLEF32(p + 28);
    mLtanx = readLEF32(p + 32);
}

void VxFCurveKeyData::write(u8* p) const {
    writeLE32(p, static_cast<u32>(mFrame));
    writeLE32(p + 4, mInterpolation);
    const f32 v[7] = {mValue, mRtany, mLtany, mRight, mLeft, mRtanx, mLtanx};
    for (int i = 0; i < 7; ++i) writeLE32(p + 8 + i * 4, std::bit_cast<u32>(v[i]));
}

void VxFCurve::Key::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "frame", &mData.mFrame);
    list->addMember<VX_TYPE_U32>(this, "interpolation", &mData.mInterpolation);
    list->addMember<VX_TYPE_F32>(this, "value", &mData.mValue);
    list->addMember<VX_TYPE_F32>(this, "rtany", &mData.mRtany);
    list->addMember<VX_TYPE_F32>(this, "ltany", &mData.mLtany);
    list->addMember<VX_TYPE_F32>(this, "right", &mData.mRight);
    list->addMember<VX_TYPE_F32>(this, "left", &mData.mLeft);
    list->addMember<VX_TYPE_F32>(this, "rtanx", &mData.mRtanx);
    list->addMember<VX_TYPE_F32>(this, "ltanx", &mData.mLtanx);
}

VxFCurve::VxFCurve() {
    for (int i = 0; i < 2; ++i) {
        if (mKeys.getLength() == mKeys.getCapacity()) mKeys.reserve(mKeys.getCapacity() + VxArray::kGrowth);
        mKeys.push(new Key);
    }
}

VxFCurve::~VxFCurve() { mKeys.deleteAll(true); }

void VxFCurve::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mKeys", &mKeys);
    list->addMember<VX_TYPE_F32>(this, "mDefaultValue", &mDefaultValue);
}

namespace {

// Horner's rule on the cubic with control values c0..c3, in double.
f64 cubic(f64 k3, f64 k2, f64 k1, f64 k0, f64 s) { return ((k3 * s + k2) * s + k1) * s + k0; }

struct Cubic {
    f64 k3, k2, k1, k0;
    // The Bezier polynomial through four control values.
    static Cubic bezier(f64 c0, f64 c1, f64 c2, f64 c3) {
        // Expands the Bernstein form into powers of s; control values 0, 1, 2, 3 give k1 = 3 and
        // zeros elsewhere, a straight line.
        return {-c0 + 3.0 * c1 - 3.0 * c2 + c3, 3.0 * c0 - 6.0 * c1 + 3.0 * c2, -3.0 * c0 + 3.0 * c1, c0};
    }
    f64 at(f64 s) const { return cubic(k3, k2, k1, k0, s); }
};

}  // namespace

// The left key's mInterpolation alone selects the curve; the right key's applies to the segment
// after it. A missing key or an unknown kind gives 0.
f32 VxFCurve::evaluateSegment(f32 x, const VxFCurveKeyData* a, const VxFCurveKeyData* b, f32 defaultValue) {
    if (!a || !b) return 0.0f;
    const f32 fa = static_cast<f32>(a->mFrame), fb = static_cast<f32>(b->mFrame);
    switch (a->mInterpolation) {
        case VxFCurveKeyData::KIND_DEFAULT: return defaultValue;
        case VxFCurveKeyData::KIND_STEP: return a->mValue;
        case VxFCurveKeyData::KIND_LINEAR: {
            // Two keys on one frame give the segment's start.
            const f32 t = fb != fa ? (x - fa) / (fb - fa) : 0.0f;
            return a->mValue + t * (b->mValue - a->mValue);
        }
        case VxFCurveKeyData::KIND_BEZIER: {
            // Tangents are offsets from their own key, in frames and in value.
            const Cubic frames = Cubic::bezier(fa, fa + a->mRtanx, fb + b->mLtanx, fb);
            const Cubic values = Cubic::bezier(a->mValue, a->mValue + a->mRtany, b->mValue + b->mLtany, b->mValue);
            f64 s = 0.5, lo = 0.0, hi = 1.0;
            // Finds s for frame x by bisection, which needs frames to rise with s. For keys at 0
            // and 30 with zero tangents and x = 20, s = 0.5 gives 15, so the search moves to 0.75.
            // An x outside the segment ends near the closer key.
            for (int round = 0; round < 21; ++round) {
                const f32 f = static_cast<f32>(frames.at(s));
                if (x > f)
                    lo = s;
                else
                    hi = s;
                s = (lo + hi) * 0.5;
            }
            return static_cast<f32>(values.at(s));
        }
        case VxFCurveKeyData::KIND_HERMITE: {
            const f64 span = static_cast<f64>(fb) - static_cast<f64>(fa);
            const f64 t = span != 0.0 ? (static_cast<f64>(x) - fa) / span : 0.0;
            // The end values come from mRight and mLeft, not mValue, so a curve can jump at a key.
            // Tangents here are slopes per frame, hence the scaling by span.
            const f64 p0 = a->mRight, m0 = static_cast<f64>(a->mRtany) * span;
            const f64 p1 = b->mLeft, m1 = static_cast<f64>(b->mLtany) * span;
            return static_cast<f32>(
                cubic(2.0 * p0 + m0 - 2.0 * p1 + m1, -3.0 * p0 - 2.0 * m0 + 3.0 * p1 - m1, m0, p0, t));
        }
        default: return 0.0f;
    }
}
