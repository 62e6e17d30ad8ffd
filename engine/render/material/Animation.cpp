/*
 * Reads material animations out of a checked file image and evaluates their tracks at a given
 * time. create copies the block and unpacks it into sets and tracks whose key pointers lead into
 * that copy, so the copy must not be resized or freed while tracks are in use. Ids and key
 * textures are resolved once, there, and the destructor gives the texture references back.
 * Evaluation keeps no state: interpolate picks and blends keys through keyFrame and keyValue, and
 * generate computes a value from an 80-byte entry.
 */
#include "engine/render/material/Animation.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxCrc.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxCurve.h"
#include "engine/render/device/Texture.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE_NAMED(nDraw::Animation, "nDraw::Animation", nDraw::Resource, 0);

namespace nDraw {

namespace {

// Kinds 3 and 5 have no selector word, so their keys start 4 bytes earlier than those of the other
// kinds.
u32 headerSize(u32 kind) { return kind == 3 || kind == 5 ? 8 : 12; }

}  // namespace

u32 Animation::keySize(u32 kind) {
    // Bytes per key, indexed by kind. The mask below keeps the index inside the eight entries.
    static constexpr u32 kSizes[8] = {8, 20, 8, 8, 80, 8, 24, 24};
    return kSizes[kind & 7u];
}

Animation::~Animation() {
    // Only kind 3 holds texture pointers in mResolved. Kind 5 keeps object ids in the same field,
    // and releasing those would treat numbers as addresses.
    for (Set& set : mSets)
        for (Track& track : set.mTracks)
            if (track.kind() == 3)
                for (uintptr_t& t : track.mResolved) {
                    if (t) reinterpret_cast<Texture*>(t)->release();
                    t = 0;
                }
}

Animation* Animation::create(const u8* image, u32 size, u32 offset, const rMaterial& file) {
    // The unpacking below reads offsets and counts without bounds checks of its own and relies on
    // this one. A failed check returns null before anything is allocated.
    if (!rMaterial::checkAnimationBlock(image, size, offset, file.getTextureCount())) return nullptr;
    auto* a = new Animation();
    // The block runs to the end of the furthest part any set names; a copy
    // of the image from the block on keeps every offset as it is.
    a->mBlock.assign(image + offset, image + size);
    const u8* base = a->mBlock.data();
    sShader2* shader = sShader2::getInstance();
    auto resolve = [&](u32 hash) { return shader ? shader->findObject(hash) : 0u; };
    const u32 sets = readLE32(base);
    a->mSets.resize(sets);
    for (u32 s = 0; s < sets; ++s) {
        const u8* set = base + readLE32(base + 4 + 4 * s);
        Set& out = a->mSets[s];
        out.mLength = readLE32(set);
        out.mFlags = readLE32(set + 4) & 3u;
        out.mNameKey = readLE32(set + 12);
        // One word packs flags in bits 0-1, the track count in bits 2-17 and the listed count in
        // bits 18-31. For example, 0x00080009 means flag 1, two tracks and two listed objects.
        const u32 tracks = (readLE32(set + 4) >> 2) & 0xFFFFu, listed = readLE32(set + 4) >> 18;
        for (u32 k = 0; k < listed; ++k) out.mListed.push_back(resolve(readLE32(base + readLE32(set + 8) + 4 * k)));
        for (u32 t = 0; t < tracks; ++t) {
            const u32 at = readLE32(set + 16 + 4 * t);
            if (at == 0) continue;  // no track in this place
            const u8* tr = base + at;
            Track track;
            track.mWord1 = readLE32(tr + 4);
            // Absent and disabled tracks are dropped, so an index into mTracks need not match the
            // track's place in the file.
            if (track.mWord1 & 8u) continue;  // disabled
            track.mTarget = resolve(readLE32(tr));
            const u32 kind = track.kind();
            if (headerSize(kind) == 12) track.mSelector = readLE32(tr + 8);
            track.mpKeys = tr + headerSize(kind);
            if (kind == 3 || kind == 5)
                for (u32 k = 0; k < track.keyCount(); ++k) {
                    const u32 v = readLE32(track.mpKeys + 8 * k + 4);
                    if (kind == 5) {
                        track.mResolved.push_back(resolve(v));
                        continue;
                    }
                    Texture* tex = file.getTextureByIndex(v);
                    // A texture that cannot be referenced is stored as null. The slot is still
                    // pushed, which keeps mResolved aligned with the key numbers.
                    if (tex && !tex->addRef()) tex = nullptr;
                    track.mResolved.push_back(reinterpret_cast<uintptr_t>(tex));
                }
            out.mTracks.push_back(std::move(track));
        }
    }
    return a;
}

s32 Animation::findSet(const char* name) const {
    if (!name) return -1;
    // The seed must match the one the stored name keys were made with. If two sets share a key,
    // the first one wins.
    const u32 key = crc32(name, 0xFFFFFFFFu);
    for (u32 s = 0; s < mSets.size(); ++s)
        if (mSets[s].mNameKey == key) return static_cast<s32>(s);
    return -1;
}

bool Animation::listsObjects() const {
    for (const Set& s : mSets)
        if (!s.mListed.empty()) return true;
    return false;
}

u32 Animation::keyFrame(const Track& track, u32 m) { return readLE32(track.mpKeys + u64{m} * keySize(track.kind())); }

f32 Animation::keyValue(const Track& track, u32 m, u32 component) {
    return readLEF32(track.mpKeys + u64{m} * keySize(track.kind()) + 4 + 4 * component);
}

f32 Animation::interpolate(const Track& track, u32 c, f32 t, f32 length) {
    const u32 n = track.keyCount();
    if (n == 0) return 0.0f;
    // The range test keeps the float-to-integer cast defined. Negative, NaN and too large times
    // become frame 0 and so normally select the first key.
    const auto frame = t > 0.0f && t < 4294967040.0f ? static_cast<u32>(t) : 0u;
    // Finds the last key at or before the frame, given keys in rising order: with keys at 0, 10
    // and 20, time 12 gives m = 1. Of keys sharing a frame, the last is taken.
    u32 m = 0;
    while (m + 1 < n && keyFrame(track, m + 1) <= frame) ++m;
    const u32 z = track.mode();
    const f32 pm = keyValue(track, m, c);
    u32 next = m + 1;
    f32 wrap = 0.0f;
    // Past the last key, modes 3 and 4 blend toward key 0 as if it stood one set length later; the
    // other modes hold the last value.
    if (next >= n) {
        if (z != 3 && z != 4) return pm;
        next = 0;
        wrap = length;
    }
    if (z == 0) return pm;
    const f32 pn = keyValue(track, next, c);
    const auto t0 = static_cast<f32>(keyFrame(track, m));
    if (z == 2 || z == 4) {
        const f32 t1 = static_cast<f32>(keyFrame(track, next)) + wrap;
        const f32 d = t1 - t0;
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // spans.
        if (!(d > 0.0f) || !std::isfinite(d)) return pm;
        const f32 s = (t - t0) / d;
        f32 m0 = pn - pm;
        bool havePrev = m > 0 || z == 4;
        if (havePrev) {
            const u32 pi = m > 0 ? m - 1 : n - 1;
            const f32 tp = static_cast<f32>(keyFrame(track, pi)) - (m > 0 ? 0.0f : length);
            const f32 pp = keyValue(track, pi, c);
            // The previous slope is rescaled to the current span before averaging, so uneven key
            // spacing does not distort the tangent. With values 0, 10 and 30 at frames 0, 10 and
            // 15, d is 5 and m0 is (30 - 5) / 2 = 12.5.
            if (t0 - tp != 0.0f) m0 = (pn - (pp + (1.0f - d / (t0 - tp)) * (pm - pp))) / 2.0f;
        }
        f32 m1 = pn - pm;
        const bool haveAfter = m + 2 < n || z == 4;
        if (haveAfter) {
            const u32 ai = m + 2 < n ? m + 2 : 0;
            const f32 t2 = static_cast<f32>(keyFrame(track, ai)) + (m + 2 < n ? 0.0f : wrap + length);
            const f32 p2 = keyValue(track, ai, c);
            if (t2 - t1 != 0.0f) m1 = (pn + (d / (t2 - t1)) * (p2 - pn) - pm) / 2.0f;
        }
        // Hermite cubic with end slopes m0 and m1: s = 0 gives pm and s = 1 gives pn.
        return (2 * pm - 2 * pn + m0 + m1) * s * s * s + (3 * pn - 3 * pm - 2 * m0 - m1) * s * s + m0 * s + pm;
    }
    // Frames and the wrap are whole numbers: the span of a wrapped key is
    // their unsigned difference.
    const u32 wrapFrames = wrap > 0.0f ? static_cast<u32>(wrap) : 0u;
    // For a last key at 80, a first key at 0 and length 100, 0 - 80 + 100 comes out as 20 because
    // the unsigned subtraction wraps back. Time 90 is then halfway.
    const auto span = static_cast<f32>(keyFrame(track, next) - keyFrame(track, m) + wrapFrames);
    if (!(span != 0.0f) || !std::isfinite(span)) return pm;
    const f32 s = (t - t0) / span;
    return (1.0f - s) * pm + s * pn;
}

f32 Animation::generate(const Track& track, u32 e, f32 t) {
    const u8* g = track.mpKeys + u64{e} * 80;
    // Bits 0-3 choose the output shape, bits 4-7 how the phase runs, and bits 8 and up give the
    // period. With 0x3C01, lo 2 and hi 6, time 75 gives phase 15 / 60 = 0.25 and output 3.
    const u32 config = readLE32(g);
    const f32 lo = readLEF32(g + 4), hi = readLEF32(g + 8), q = readLEF32(g + 12);
    const auto period = static_cast<f32>(config >> 8);
    f32 phase = 0.0f;
    // Periods 0 and 1 leave the phase at 0, which also keeps the divisions by period and half away
    // from zero.
    if (config >> 8 >= 2 && std::isfinite(t)) {
        const f32 r = std::fmod(t, period);
        const u32 mode = (config >> 4) & 0xFu;
        if (mode == 0) {
            phase = r / period;
        } else if (mode == 2) {
            phase = 1.0f - r / period;
        } else {
            // The remaining modes rise and fall in whole frames: with period 60, frame 45 gives 1
            // - 15 / 30 = 0.5.
            const auto k = static_cast<f32>(static_cast<s32>(r));
            const auto half = static_cast<f32>(config >> 9);
            phase = k > half ? 1.0f - (k - half) / half : k / half;
        }
    }
    switch (config & 0xFu) {
        case 1: return lo + (hi - lo) * phase;
        case 2: return lo + (hi - lo) * std::pow(phase, q);
        // The sine is moved from -1..1 to 0..1, so phase 0 yields the midpoint of lo and hi; q is
        // the number of cycles per period.
        case 3: return lo + (hi - lo) * (std::sin(kVxTwoPi * q * phase) + 1.0f) / 2.0f;
        case 4: {
            VxHermiteCurve curve;
            for (u32 k = 0; k < VxHermiteCurve::kKeys; ++k) {
                curve.mX[k] = readLEF32(g + 16 + 4 * k);
                curve.mY[k] = readLEF32(g + 48 + 4 * k);
            }
            return lo + (hi - lo) * evaluateHermiteCurve(curve, phase);
        }
        default: return lo;
    }
}

}  // namespace nDraw
