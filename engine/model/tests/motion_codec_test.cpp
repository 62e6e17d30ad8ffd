#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/nMotion.h"
#include "engine/core/nMotionEncoder.h"

namespace motion_codec_test {

using namespace nMotion;
// The codec's track, not the test fixtures' track description.
using nMotion::Track;

namespace {

// A track with its keys and bounds in one block, as a motion list holds it.
struct Block {
    std::vector<u8> bytes;
    u32 keyCount = 1;

    Block(u32 format, const std::vector<u8>& keys, const TrackBounds* bounds = nullptr, u32 count = 1) {
        keyCount = count;
        bytes.resize(64 + 32 + keys.size());
        Track t{};
        t.mFormat = static_cast<u8>(format);
        t.mWeight = 1.0f;
        t.mKeyOffset = keys.empty() ? 0 : 96;
        if (bounds) {
            t.mBoundsOffset = 64;
            std::memcpy(&bytes[64], bounds, sizeof(TrackBounds));
        }
        std::memcpy(bytes.data(), &t, sizeof t);
        if (!keys.empty()) std::memcpy(&bytes[96], keys.data(), keys.size());
    }
    Block(u32 format, const EncodedTrack& e)
        : Block(format, e.mKeys, e.mHasBounds ? &e.mBounds : nullptr, e.mKeyCount) {}
    const Track* track() const { return reinterpret_cast<const Track*>(bytes.data()); }
    Cursor cursor() const {
        Cursor c;
        initCursor(&c, track(), bytes.data(), keyCount);
        return c;
    }
    VxVector4 at(f32 frame) const {
        Cursor c = cursor();
        return evalTrack(&c, frame);
    }
};

template <class T>
void append(std::vector<u8>* out, T v) {
    u8 b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out->insert(out->end(), b, b + sizeof(T));
}

bool same(const VxVector4& a, const VxVector4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Keys of every kind, for the encoder and the cursor comparisons.
std::vector<EncoderKey> randomKeys(std::mt19937& rng, bool quat, u32 lastFrame) {
    std::uniform_real_distribution<f32> v(-1.0f, 1.0f);
    std::uniform_int_distribution<u32> gap(1, 40);
    std::vector<EncoderKey> keys;
    for (u32 f = 0; f <= lastFrame; f += gap(rng)) {
        VxVector4 x{v(rng), v(rng), v(rng), quat ? v(rng) : 0.0f};
        if (quat) {
            f32 len = std::sqrt(vxDot4(x, x));
            x = vxScale(x, 1.0f / len);
        }
        keys.push_back({f, x});
    }
    return keys;
}

}  // namespace

TEST(MotionCodec, ReciprocalsHaveTheirBitPatterns) {
    const struct {
        u32 bits;
        u32 pattern;
    } cases[] = {{16, 0x37800801u}, {14, 0x38802008u}, {11, 0x3a010204u},
                 {9, 0x3b042108u},  {8, 0x3b888889u},  {7, 0x3c124925u}};
    for (auto c : cases) EXPECT_EQ(std::bit_cast<u32>(reciprocal(c.bits)), c.pattern) << c.bits;
}

TEST(MotionCodec, DecodesQuantisedFields) {
    TrackBounds b{{2.0f, 2.0f, 2.0f, 2.0f}, {-1.0f, -1.0f, -1.0f, -1.0f}};
    auto u16key = [](u16 x) {
        std::vector<u8> k;
        append(&k, x), append<u16>(&k, 0), append<u16>(&k, 0), append<u16>(&k, 0);
        return k;
    };
    const struct {
        u16 x;
        f32 want;
    } cases[] = {{8, -1.0f}, {65528, 1.0f}, {0, -1.0f - 16.0f / 65520.0f}};
    for (auto c : cases) EXPECT_NEAR(decodeKey(FORMAT_U16, u16key(c.x).data(), &b).x, c.want, 1e-6f) << c.x;
    EXPECT_EQ(decodeKey(FORMAT_U16, u16key(8).data(), &b).x, -1.0f);

    // Format 6: the most negative 14-bit x field is -2 before renormalising.
    u64 k6 = 0x2000ull << 42;
    std::vector<u8> key6;
    append(&key6, k6);
    VxVector4 q = decodeKey(FORMAT_QUAT14, key6.data(), nullptr);
    EXPECT_EQ(q.x, -2.0f);
    EXPECT_EQ(q.w, 0.0f);
    // Renormalised when evaluated.
    VxVector4 e = Block(FORMAT_QUAT14, key6).at(0.0f);
    EXPECT_FLOAT_EQ(e.x, -1.0f);
}

TEST(MotionCodec, OppositeQuaternionsBlendToOneRotation) {
    VxVector4 q{0.3f, -0.2f, 0.5f, 0.787401f};
    q = vxScale(q, 1.0f / std::sqrt(vxDot4(q, q)));
    std::vector<u8> keys;
    for (VxVector4 k : {q, vxScale(q, -1.0f)})
        append(&keys, k.x), append(&keys, k.y), append(&keys, k.z), append(&keys, k.w);
    Block blk(FORMAT_QUAT_F32_FRAMES, keys, nullptr, 2);
    for (f32 t = 0.0f; t <= 1.0f; t += 0.125f) {
        VxVector4 r = blk.at(t);
        EXPECT_NEAR(std::fabs(vxDot4(r, q)), 1.0f, 1e-6f) << t;
    }
}

TEST(MotionCodec, PerFrameQuaternionAtAKeyIsReturnedAsStored) {
    std::vector<u8> keys;
    for (f32 v : {0.0f, 0.0f, 0.0f, 2.0f, 0.5f, 0.5f, 0.0f, 3.0f}) append(&keys, v);
    Block blk(FORMAT_QUAT_F32_FRAMES, keys, nullptr, 2);
    EXPECT_TRUE(same(blk.at(1.0f), VxVector4{0.5f, 0.5f, 0.0f, 3.0f}));
    // Past the last key (callers that do not clamp) holds the last key.
    EXPECT_TRUE(same(blk.at(7.5f), VxVector4{0.5f, 0.5f, 0.0f, 3.0f}));
    Block vec(FORMAT_F32_FRAMES, std::vector<u8>(keys.begin(), keys.begin() + 24), nullptr, 2);
    EXPECT_TRUE(same(vec.at(100.0f), VxVector4{2.0f, 0.5f, 0.5f, 0.0f}));
}

TEST(MotionCodec, NullTracksAndConstants) {
    Cursor c;
    initCursor(&c, nullptr, nullptr);
    EXPECT_TRUE(same(evalTrack(&c, 5.0f), VxVector4{0, 0, 0, 1}));
    ScalarCursor s;
    initScalarCursor(&s, nullptr, nullptr);
    EXPECT_EQ(evalScalarTrack(&s, 5.0f), 0.0f);

    Block constant(FORMAT_CONSTANT, std::vector<u8>{});
    auto* t = const_cast<Track*>(constant.track());
    t->mConstant[0] = 4.0f, t->mConstant[3] = 2.0f;
    EXPECT_TRUE(same(constant.at(9.0f), VxVector4{4, 0, 0, 2}));
    // A keyed format without key data evaluates as a track without keys.
    EXPECT_TRUE(same(Block(FORMAT_U16, std::vector<u8>{}).at(3.0f), VxVector4{0, 0, 0, 1}));
}

TEST(MotionCodec, ZeroDurationFromTheFirstKeyHoldsTheFirstKey) {
    std::vector<u8> keys;
    for (f32 x : {7.0f, 9.0f}) append(&keys, x), append(&keys, 0.0f), append(&keys, 0.0f), append<u32>(&keys, 0);
    Block blk(FORMAT_F32, keys);
    for (f32 f : {0.0f, 0.5f, 3.0f, 1000.0f}) EXPECT_EQ(blk.at(f).x, 7.0f) << f;
}

TEST(MotionCodec, CursorRewindsNearTheStartAndWalksBackOtherwise) {
    // Keys every 10 frames with x = frame.
    std::vector<u8> keys;
    for (u32 i = 0; i < 5; ++i)
        append(&keys, static_cast<f32>(i * 10)), append(&keys, 0.0f), append(&keys, 0.0f),
            append<u32>(&keys, i < 4 ? 10 : 0);
    Block blk(FORMAT_F32, keys);
    Cursor c = blk.cursor();
    EXPECT_EQ(evalTrack(&c, 30.0f).x, 30.0f);
    EXPECT_EQ(c.mTime, 30.0f);
    EXPECT_EQ(evalTrack(&c, 10.0f).x, 10.0f);
    EXPECT_EQ(c.mTime, 10.0f);
    EXPECT_EQ(c.mpKey, blk.bytes.data() + 96 + 16);
    evalTrack(&c, 30.0f);
    EXPECT_EQ(evalTrack(&c, 25.0f).x, 25.0f);
    EXPECT_EQ(c.mTime, 20.0f);
    // Frames before 0, past the end, and not finite.
    EXPECT_EQ(evalTrack(&c, -3.0f).x, 0.0f);
    EXPECT_EQ(evalTrack(&c, 55.0f).x, 40.0f);
    EXPECT_EQ(evalTrack(&c, INFINITY).x, 40.0f);
    EXPECT_EQ(evalTrack(&c, NAN).x, 0.0f);
    EXPECT_EQ(evalTrack(&c, -INFINITY).x, 0.0f);
}

TEST(MotionCodec, ZeroLengthQuaternionIsTheIdentity) {
    TrackBounds b{{0, 0, 0, 0}, {0, 0, 0, 0}};
    std::vector<u8> keys;
    append<u32>(&keys, 0x8u | (8u << 7) | (8u << 14) | (8u << 21));
    VxVector4 r = Block(FORMAT_QUAT7, keys, &b).at(0.0f);
    EXPECT_TRUE(same(r, VxVector4{0, 0, 0, 1}));
}

TEST(MotionCodec, EncodedKeysDecodeWithinHalfAQuantum) {
    std::mt19937 rng(7);
    const struct {
        u32 format;
        u32 bits;
    } cases[] = {{FORMAT_F32, 0},     {FORMAT_U16, 16},   {FORMAT_U8, 8},         {FORMAT_QUAT14, 0},
                 {FORMAT_QUAT7, 7},   {FORMAT_ROT_X, 14}, {FORMAT_ROT_Y, 14},     {FORMAT_ROT_Z, 14},
                 {FORMAT_QUAT11, 11}, {FORMAT_QUAT9, 9},  {FORMAT_F32_FRAMES, 0}, {FORMAT_QUAT_F32_FRAMES, 0}};
    for (auto c : cases) {
        bool quat = isQuaternion(c.format);
        std::vector<EncoderKey> keys = randomKeys(rng, quat, 200);
        int axis =
            c.format >= FORMAT_ROT_X && c.format <= FORMAT_ROT_Z ? static_cast<int>(c.format - FORMAT_ROT_X) : -1;
        for (auto& k : keys) {
            if (axis < 0) continue;
            f32 a = std::atan2(k.mValue.x, k.mValue.w);
            VxVector4 r{0, 0, 0, std::cos(a)};
            (axis == 0 ? r.x : axis == 1 ? r.y : r.z) = std::sin(a);
            k.mValue = r;
        }
        EncodedTrack e;
        u32 frames = keys.back().mFrame + 1;
        ASSERT_TRUE(encodeTrack(c.format, keys.data(), static_cast<u32>(keys.size()), frames, &e)) << c.format;
        ASSERT_EQ(e.mKeys.size(), static_cast<size_t>(e.mKeyCount) * keySize(c.format));
        // Walk the keys and compare those that stand on an input frame.
        u32 frame = 0;
        size_t next = 0;
        for (u32 i = 0; i < e.mKeyCount; ++i) {
            const u8* k = e.mKeys.data() + static_cast<size_t>(i) * keySize(c.format);
            if (next < keys.size() && keys[next].mFrame == frame) {
                VxVector4 got = decodeKey(c.format, k, e.mHasBounds ? &e.mBounds : nullptr);
                const f32 g[4] = {got.x, got.y, got.z, got.w};
                const f32 w[4] = {keys[next].mValue.x, keys[next].mValue.y, keys[next].mValue.z, keys[next].mValue.w};
                for (int j = 0; j < (quat ? 4 : 3); ++j) {
                    f32 half = c.bits ? e.mBounds.mScale[j] / static_cast<f32>((1u << c.bits) - 16u) / 2.0f
                        : c.format == FORMAT_QUAT14 ? 0.5f / 4096.0f
                                                    : 0.0f;
                    EXPECT_NEAR(g[j], w[j], half + 1e-6f) << "format " << c.format << " key " << next << " c " << j;
                }
                ++next;
            }
            frame += keyDuration(c.format, k);
        }
        EXPECT_EQ(next, keys.size()) << c.format;
    }
}

TEST(MotionCodec, KeptAndFreshCursorsAgreeBitForBit) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<f32> frame(-5.0f, 260.0f);
    for (u32 format = 0; format < kFormatCount; ++format) {
        std::vector<EncoderKey> keys = randomKeys(rng, isQuaternion(format), 240);
        EncodedTrack e;
        ASSERT_TRUE(encodeTrack(format, keys.data(), static_cast<u32>(keys.size()), 241, &e)) << format;
        Block blk(format, e);
        Cursor kept = blk.cursor();
        for (int i = 0; i < 400; ++i) {
            f32 f = frame(rng);
            if (isPerFrame(format)) f = std::fmod(std::fabs(f), 240.0f);
            VxVector4 a = evalTrack(&kept, f);
            VxVector4 b = blk.at(f);
            ASSERT_TRUE(same(a, b)) << "format " << format << " frame " << f;
        }
    }
}

// The value between two keys as the codec defines it, written out plainly:
// the decoded keys, a quaternion turned to the first one's side, the linear
// blend, renormalised for quaternions (w 0 for vectors).
VxVector4 between(u32 format, const u8* k0, const u8* k1, const TrackBounds* bounds, f32 t) {
    const bool quat = isQuaternion(format);
    auto unit = [](const VxVector4& q) {
        const f32 len2 = vxDot4(q, q);
        if (!(len2 > 0.0f) || !std::isfinite(len2)) return VxVector4{0.0f, 0.0f, 0.0f, 1.0f};
        return vxScale(q, 1.0f / std::sqrt(len2));
    };
    const VxVector4 a = decodeKey(format, k0, bounds);
    if (t == 0.0f) return quat ? unit(a) : a;
    VxVector4 b = decodeKey(format, k1, bounds);
    if (!quat) return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
    if (vxDot4(a, b) < 0.0f) b = vxScale(b, -1.0f);
    return unit(vxAdd(a, vxScale(vxSub(b, a), t)));
}

TEST(MotionCodec, ValuesBetweenKeysAreTheBlendOfTheDecodedKeysBitForBit) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<f32> step(0.0f, 1.7f);
    for (const u32 format :
         {FORMAT_F32, FORMAT_U16, FORMAT_U8, FORMAT_QUAT14, FORMAT_QUAT7, FORMAT_ROT_Y, FORMAT_QUAT11, FORMAT_QUAT9}) {
        std::vector<EncoderKey> keys = randomKeys(rng, isQuaternion(format), 240);
        if (format == FORMAT_ROT_Y)
            for (auto& k : keys) {
                const f32 a = std::atan2(k.mValue.y, k.mValue.w);
                k.mValue = {0.0f, std::sin(a), 0.0f, std::cos(a)};
            }
        EncodedTrack e;
        ASSERT_TRUE(encodeTrack(format, keys.data(), static_cast<u32>(keys.size()), 241, &e)) << format;
        const Block blk(format, e);
        const TrackBounds* bounds = e.mHasBounds ? &e.mBounds : nullptr;
        const TrackBounds unitBounds{{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
        Cursor kept = blk.cursor();
        // Forward through every key, on the keys and between them.
        const u8* key = e.mKeys.data();
        f32 start = 0.0f;
        for (u32 i = 0; i + 1 < e.mKeyCount; ++i, key += keySize(format)) {
            const f32 d = static_cast<f32>(keyDuration(format, key));
            for (f32 f = start; f < start + d; f += step(rng) + 0.05f) {
                const VxVector4 want = motion_codec_test::between(format, key, key + keySize(format),
                                                                  bounds ? bounds : &unitBounds, (f - start) / d);
                ASSERT_TRUE(same(evalTrack(&kept, f), want)) << "format " << format << " frame " << f;
            }
            start += d;
        }
    }
}

TEST(MotionCodec, ScalarTracks) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<f32> v(-10.0f, 10.0f);
    std::vector<EncoderScalarKey> keys{{0, 1.0f}, {300, 5.0f}, {310, -2.0f}};
    for (u32 format = 0; format < kScalarFormatCount; ++format) {
        EncodedScalarTrack e;
        ASSERT_TRUE(encodeScalarTrack(format, keys.data(), 3, 311, &e)) << format;
        std::vector<u8> bytes(32 + e.mKeys.size());
        ScalarTrack t{format, 0, e.mOffset, e.mScale, e.mKeys.empty() ? 0u : 32u};
        std::memcpy(bytes.data(), &t, sizeof t);
        if (!e.mKeys.empty()) std::memcpy(&bytes[32], e.mKeys.data(), e.mKeys.size());
        auto* tr = reinterpret_cast<const ScalarTrack*>(bytes.data());
        ScalarCursor kept;
        initScalarCursor(&kept, tr, bytes.data());
        const f32 want0 = format < 2 ? 0.0f : 1.0f;
        const f32 wantEnd = format < 2 ? 0.0f : format == 2 ? 1.0f : -2.0f;
        f32 tol = format == 5 ? 7.0f / 240.0f / 2.0f + 1e-5f : 1e-3f;
        EXPECT_NEAR(evalScalarTrack(&kept, 0.0f), want0, tol) << format;
        EXPECT_NEAR(evalScalarTrack(&kept, 1e9f), wantEnd, tol) << format;
        if (format >= 3) {
            EXPECT_NEAR(evalScalarTrack(&kept, 150.0f), 3.0f, 2 * tol) << format;
        }
        for (int i = 0; i < 200; ++i) {
            f32 f = std::fabs(v(rng)) * 32.0f;
            ScalarCursor fresh;
            initScalarCursor(&fresh, tr, bytes.data());
            f32 a = evalScalarTrack(&kept, f), b = evalScalarTrack(&fresh, f);
            ASSERT_EQ(std::bit_cast<u32>(a), std::bit_cast<u32>(b)) << format << " " << f;
        }
    }
}

TEST(MotionCodec, EncoderRefusesBadKeys) {
    VxVector4 v{0, 0, 0, 1};
    std::vector<EncoderKey> late{{3, v}}, backward{{0, v}, {5, v}, {5, v}}, nan{{0, {NAN, 0, 0, 0}}};
    EncodedTrack e;
    EXPECT_FALSE(encodeTrack(FORMAT_F32, late.data(), 1, 10, &e));
    EXPECT_FALSE(encodeTrack(FORMAT_F32, backward.data(), 3, 10, &e));
    EXPECT_FALSE(encodeTrack(FORMAT_F32, nan.data(), 1, 10, &e));
    EXPECT_FALSE(encodeTrack(FORMAT_F32_FRAMES, backward.data(), 2, 5, &e));
    EXPECT_FALSE(encodeTrack(16, late.data(), 1, 10, &e));
    EXPECT_FALSE(encodeTrack(FORMAT_U16, nullptr, 0, 10, &e));
}

}  // namespace motion_codec_test
