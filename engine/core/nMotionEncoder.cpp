/*
 * Turns rows of keyed values into packed key bytes plus the bounds needed to decode them. Both
 * track encoders follow one path: clear the output, check the keys, build a list of samples that
 * also fills gaps too long for the format, measure offset and scale over those samples, then
 * append each key with its distance to the next. The bounds must come after the gaps are filled,
 * so that inserted values count, and before the first key is written, since quantise depends on
 * them. Calls share no state.
 */
#include "engine/core/nMotionEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nMotion {
namespace {

struct Sample {
    u32 frame;
    VxVector4 value;
};

// Appends the bytes of v in the machine's own byte order. The argument's type sets the width
// written, which is why callers cast to u8 or u16 first.
template <class T>
void put(std::vector<u8>* out, T v) {
    u8 b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out->insert(out->end(), b, b + sizeof(T));
}

bool finite4(const VxVector4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

VxVector4 lerp(const VxVector4& a, const VxVector4& b, f32 t, bool quat) {
    if (!quat) return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    // q and -q are the same rotation. Flipping b when the dot product is negative blends along the
    // shorter arc; otherwise two nearly equal rotations of opposite sign would pass close to zero
    // length.
    VxVector4 bb = vxDot4(a, b) < 0.0f ? vxScale(b, -1.0f) : b;
    VxVector4 r = vxAdd(a, vxScale(vxSub(bb, a), t));
    f32 len = std::sqrt(vxDot4(r, r));
    // The straight blend shortens the quaternion, so it is scaled back to unit length; a zero
    // length gives the identity instead of a division by zero.
    return len > 0.0f ? vxScale(r, 1.0f / len) : VxVector4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The value at a whole frame, between the keys around it.
VxVector4 sampleAt(const EncoderKey* keys, u32 count, u32 frame, bool quat) {
    // i ends on the last key at or before frame, which relies on rising frames and a first key at
    // 0. Past the last key its value is held; exactly on a key the value is returned untouched,
    // without the rescaling in lerp.
    u32 i = 0;
    while (i + 1 < count && keys[i + 1].mFrame <= frame) ++i;
    if (i + 1 >= count || keys[i].mFrame == frame) return keys[i].mValue;
    f32 t = static_cast<f32>(frame - keys[i].mFrame) / static_cast<f32>(keys[i + 1].mFrame - keys[i].mFrame);
    return lerp(keys[i].mValue, keys[i + 1].mValue, t, quat);
}

bool checkKeys(const EncoderKey* keys, u32 count) {
    if (count == 0 || !keys || keys[0].mFrame != 0) return false;
    for (u32 i = 0; i < count; ++i) {
        if (!finite4(keys[i].mValue)) return false;
        // Strictly rising frames also keep the divisor in sampleAt above zero.
        if (i > 0 && keys[i].mFrame <= keys[i - 1].mFrame) return false;
    }
    return true;
}

f32 comp(const VxVector4& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : c == 2 ? v.z : v.w; }

// Maps offset..offset+scale onto the codes 8..2^bits-8. With 8 bits the span is 240: for offset 0
// and scale 1, v = 0.5 gives 8 + 120 = 128 and v = 1 gives 248.
u32 quantise(f32 v, f32 offset, f32 scale, u32 bits) {
    u32 span = (1u << bits) - 16u;
    // A component that does not vary has scale 0; code 8 stands for the offset itself, and the
    // division is avoided.
    if (!(scale > 0.0f)) return 8;
    f64 q = 8.0 + std::round((static_cast<f64>(v) - offset) / scale * span);
    return static_cast<u32>(std::clamp(q, 0.0, static_cast<f64>((1u << bits) - 1u)));
}

// Zero means that the format takes no bounds, as with FORMAT_QUAT14, whose scale is fixed.
u32 bitsOf(u32 format) {
    switch (format) {
        case FORMAT_U16: return 16;
        case FORMAT_U8: return 8;
        case FORMAT_QUAT7: return 7;
        case FORMAT_ROT_X:
        case FORMAT_ROT_Y:
        case FORMAT_ROT_Z: return 14;
        case FORMAT_QUAT11: return 11;
        case FORMAT_QUAT9: return 9;
        default: return 0;
    }
}

// d must not exceed maxDuration(format), or its high bits would be lost; encodeTrack splits gaps
// to ensure this. The per-frame formats ignore d.
void writeKey(u32 format, const VxVector4& v, u32 d, const TrackBounds& b, std::vector<u8>* out) {
    u32 bits = bitsOf(format);
    auto q = [&](int c) { return quantise(comp(v, c), b.mOffset[c], b.mScale[c], bits); };
    switch (format) {
        case FORMAT_F32: put(out, v.x), put(out, v.y), put(out, v.z), put(out, d); break;
        case FORMAT_U16:
            put(out, static_cast<u16>(q(0))), put(out, static_cast<u16>(q(1))), put(out, static_cast<u16>(q(2)));
            put(out, static_cast<u16>(d));
            break;
        case FORMAT_U8:
            put(out, static_cast<u8>(q(0))), put(out, static_cast<u8>(q(1))), put(out, static_cast<u8>(q(2)));
            put(out, static_cast<u8>(d));
            break;
        case FORMAT_QUAT14: {
            auto f = [&](f32 x) {
                // Signed fixed point with 4096 as 1.0, in two's complement cut to 14 bits: -1.0
                // becomes -4096, stored as 0x3000. The clamp holds values from -2 to just under 2.
                s64 s = std::clamp<s64>(std::llround(static_cast<f64>(x) * 4096.0), -8192, 8191);
                return static_cast<u64>(s) & 0x3fffu;
            };
            u64 k = f(v.w) | (f(v.z) << 14) | (f(v.y) << 28) | (f(v.x) << 42) | (static_cast<u64>(d) << 56);
            put(out, k);
            break;
        }
        case FORMAT_QUAT7: put(out, q(3) | (q(2) << 7) | (q(1) << 14) | (q(0) << 21) | (d << 28)); break;
        case FORMAT_F32_FRAMES: put(out, v.x), put(out, v.y), put(out, v.z); break;
        case FORMAT_QUAT_F32_FRAMES: put(out, v.x), put(out, v.y), put(out, v.z), put(out, v.w); break;
        case FORMAT_ROT_X: put(out, q(0) | (q(3) << 14) | (d << 28)); break;
        case FORMAT_ROT_Y: put(out, q(1) | (q(3) << 14) | (d << 28)); break;
        case FORMAT_ROT_Z: put(out, q(2) | (q(3) << 14) | (d << 28)); break;
        case FORMAT_QUAT11: {
            u32 x = q(0), y = q(1), z = q(2), w = q(3);
            // Four 11-bit codes and a 4-bit duration fill 48 bits. y and z straddle two words,
            // high part first: y = 0x7ff puts 0x1f at the top of the first word and 0x3f at the
            // bottom of the second.
            put(out, static_cast<u16>(x | ((y >> 6) << 11)));
            put(out, static_cast<u16>((y & 0x3f) | ((z >> 1) << 6)));
            put(out, static_cast<u16>((z & 1) | (w << 1) | (d << 12)));
            break;
        }
        case FORMAT_QUAT9: {
            u32 x = q(0), y = q(1), z = q(2), w = q(3);
            // Four 9-bit codes and a 4-bit duration fill 5 bytes; each code is split with its high
            // bits in the earlier byte.
            put(out, static_cast<u8>(x >> 1));
            put(out, static_cast<u8>((x & 1) | ((y >> 2) << 1)));
            put(out, static_cast<u8>((y & 3) | ((z >> 3) << 2)));
            put(out, static_cast<u8>((z & 7) | ((w >> 4) << 3)));
            put(out, static_cast<u8>((w & 0xf) | (d << 4)));
            break;
        }
        default: break;
    }
}

}  // namespace

// Must agree with the field widths in writeKey: a 4-bit field holds 15, for example. A larger
// result here would let encodeTrack pass durations that do not fit.
u32 maxDuration(u32 format) {
    switch (format) {
        case FORMAT_F32: return 0xffffffffu;
        case FORMAT_U16: return 0xffffu;
        case FORMAT_U8:
        case FORMAT_QUAT14: return 0xffu;
        case FORMAT_QUAT7:
        case FORMAT_ROT_X:
        case FORMAT_ROT_Y:
        case FORMAT_ROT_Z:
        case FORMAT_QUAT11:
        case FORMAT_QUAT9: return 15u;
        case FORMAT_F32_FRAMES:
        case FORMAT_QUAT_F32_FRAMES: return 1u;
        default: return 0u;
    }
}

bool encodeTrack(u32 format, const EncoderKey* keys, u32 count, u32 frameCount, EncodedTrack* out) {
    *out = EncodedTrack{};
    if (format >= kFormatCount) return false;
    // These formats carry no keys, so they succeed before checkKeys could refuse an empty input.
    if (format == FORMAT_NONE || format == FORMAT_NONE2) return true;
    if (!checkKeys(keys, count)) return false;
    if (format == FORMAT_CONSTANT || format == FORMAT_CONSTANT2) {
        out->mConstant = keys[0].mValue;
        return true;
    }
    bool quat = isQuaternion(format);
    std::vector<Sample> samples;
    if (isPerFrame(format)) {
        // Frames after the last key repeat its value, but a key at or past frameCount would get no
        // sample, so it is refused.
        if (frameCount == 0 || keys[count - 1].mFrame >= frameCount) return false;
        for (u32 f = 0; f < frameCount; ++f) samples.push_back({f, sampleAt(keys, count, f, quat)});
    } else {
        u32 maxD = maxDuration(format);
        for (u32 i = 0; i < count; ++i) {
            samples.push_back({keys[i].mFrame, keys[i].mValue});
            if (i + 1 == count) break;
            // The sum is kept in 64 bits because a late frame plus maxD could wrap in 32. For
            // FORMAT_U8, keys at 0 and 600 gain samples at 255 and 510, giving durations 255, 255
            // and 90.
            for (u64 f = u64{keys[i].mFrame} + maxD; f < keys[i + 1].mFrame; f += maxD)
                samples.push_back({static_cast<u32>(f), sampleAt(keys, count, static_cast<u32>(f), quat)});
        }
    }
    u32 bits = bitsOf(format);
    if (bits != 0) {
        out->mHasBounds = true;
        for (int c = 0; c < 4; ++c) {
            f32 lo = comp(samples[0].value, c), hi = lo;
            for (const Sample& s : samples) {
                lo = std::min(lo, comp(s.value, c));
                hi = std::max(hi, comp(s.value, c));
            }
            out->mBounds.mOffset[c] = lo;
            out->mBounds.mScale[c] = hi - lo;
        }
        // The rotations about one axis keep the other two components in
        // the offsets only.
        auto fixed = [&](int c) {
            out->mBounds.mScale[c] = 0.0f;
            out->mBounds.mOffset[c] = comp(samples[0].value, c);
        };
        if (format == FORMAT_ROT_X) fixed(1), fixed(2);
        if (format == FORMAT_ROT_Y) fixed(0), fixed(2);
        if (format == FORMAT_ROT_Z) fixed(0), fixed(1);
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        u32 d = i + 1 < samples.size() ? samples[i + 1].frame - samples[i].frame : 0u;
        writeKey(format, samples[i].value, d, out->mBounds, &out->mKeys);
    }
    out->mKeyCount = static_cast<u32>(samples.size());
    return true;
}

bool encodeScalarTrack(u32 format, const EncoderScalarKey* keys, u32 count, u32 frameCount, EncodedScalarTrack* out) {
    *out = EncodedScalarTrack{};
    if (format >= kScalarFormatCount) return false;
    if (format == 0) return true;
    if (format == 1) {
        if (frameCount == 0) return false;
        // Scalar format 1 is written as four zero bytes per frame; the keys are not read.
        out->mKeys.assign(static_cast<size_t>(frameCount) * 4u, 0);
        out->mKeyCount = frameCount;
        return true;
    }
    if (count == 0 || !keys || keys[0].mFrame != 0) return false;
    for (u32 i = 0; i < count; ++i) {
        if (!std::isfinite(keys[i].mValue)) return false;
        if (i > 0 && keys[i].mFrame <= keys[i - 1].mFrame) return false;
    }
    if (format == 2) {
        out->mOffset = keys[0].mValue;
        return true;
    }
    // For format 3 the step is so large that no gap can exceed it, so no samples are inserted.
    u32 maxD = format == 3 ? 0xffffffffu : format == 4 ? 0xffffu : 0xffu;
    u32 bits = format == 4 ? 16u : 8u;
    std::vector<EncoderScalarKey> samples;
    for (u32 i = 0; i < count; ++i) {
        samples.push_back(keys[i]);
        if (i + 1 == count) break;
        for (u64 f64frame = u64{keys[i].mFrame} + maxD; f64frame < keys[i + 1].mFrame; f64frame += maxD) {
            u32 f = static_cast<u32>(f64frame);
            f32 t = static_cast<f32>(f - keys[i].mFrame) / static_cast<f32>(keys[i + 1].mFrame - keys[i].mFrame);
            samples.push_back({f, keys[i].mValue * (1.0f - t) + keys[i + 1].mValue * t});
        }
    }
    if (format != 3) {
        f32 lo = samples[0].mValue, hi = lo;
        for (const auto& s : samples) lo = std::min(lo, s.mValue), hi = std::max(hi, s.mValue);
        out->mOffset = lo;
        out->mScale = hi - lo;
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        u32 d = i + 1 < samples.size() ? samples[i + 1].mFrame - samples[i].mFrame : 0u;
        f32 v = samples[i].mValue;
        if (format == 3) {
            put(&out->mKeys, v), put(&out->mKeys, d);
        } else if (format == 4) {
            put(&out->mKeys, static_cast<u16>(quantise(v, out->mOffset, out->mScale, bits)));
            put(&out->mKeys, static_cast<u16>(d));
        } else {
            put(&out->mKeys, static_cast<u8>(quantise(v, out->mOffset, out->mScale, bits)));
            put(&out->mKeys, static_cast<u8>(d));
        }
    }
    out->mKeyCount = static_cast<u32>(samples.size());
    return true;
}

}  // namespace nMotion
