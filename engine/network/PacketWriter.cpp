#include "engine/network/PacketWriter.h"

#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/core/VxCrc.h"
#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"
#include "platform/sys/Cpu.h"

namespace nNetwork {

const char kPacketFormatTag[] = "QelNet-01";
static_assert(sizeof(kPacketFormatTag) == 10, "the format tag has 9 characters");

namespace {

constexpr u32 kKeyBlock = 64;
constexpr u32 kMultiplier = 36969;
constexpr u32 kAddend = 0x2545F491u;

// The CRC register after the key block of a tag xor a pad byte: the same
// for every datagram of the tag, so the last tag's two are kept per thread.
struct KeyBlockCrcs {
    char mTag[kKeyBlock] = {};
    bool mValid = false;
    u32 mInner = 0;
    u32 mOuter = 0;
    u32 mOuterOverZeros = 0;  // mOuter on over the outer block with the inner register zero
};

// The outer block: the inner register's four bytes, least significant
// first, and sixteen zeros.
constexpr u32 kOuterBlock = 20;

// The CRC register is linear in the starting register and the bytes
// together: the outer pass is the pass over the zero block from the tag's
// register (kept with the tag) plus, for each byte of the inner register,
// the pass from zero over a block of that byte alone.
struct OuterTables {
    u32 mByte[4][256];
};

const OuterTables& outerTables() {
    static const OuterTables tables = [] {
        OuterTables t{};
        for (u32 k = 0; k < 4; ++k)
            for (u32 b = 0; b < 256; ++b) {
                u8 block[kOuterBlock] = {};
                block[k] = static_cast<u8>(b);
                t.mByte[k][b] = crc32(block, kOuterBlock, 0u);
            }
        return t;
    }();
    return tables;
}

u32 keyBlockCrc(const char* tag, u8 pad) {
    u8 key[kKeyBlock] = {};
    std::memcpy(key, tag, kKeyBlock);
    for (u8& b : key) b = static_cast<u8>(b ^ pad);
    return crc32(key, kKeyBlock, 0xFFFFFFFFu);
}

const KeyBlockCrcs& keyBlockCrcs(const char* formatTag) {
    thread_local KeyBlockCrcs cache;
    char tag[kKeyBlock] = {};
    if (formatTag) std::memcpy(tag, formatTag, strnlen(formatTag, kKeyBlock));
    if (!cache.mValid || std::memcmp(cache.mTag, tag, kKeyBlock) != 0) {
        std::memcpy(cache.mTag, tag, kKeyBlock);
        cache.mInner = keyBlockCrc(tag, 0x36);
        cache.mOuter = keyBlockCrc(tag, 0x5C);
        const u8 zeros[kOuterBlock] = {};
        cache.mOuterOverZeros = crc32(zeros, kOuterBlock, cache.mOuter);
        cache.mValid = true;
    }
    return cache;
}

}  // namespace

u32 packetDigest(const char* formatTag, const u8* data, u32 size) {
    const KeyBlockCrcs& keys = keyBlockCrcs(formatTag);
    const u32 inner = crc32(data, size, keys.mInner);
    const OuterTables& t = outerTables();
    return keys.mOuterOverZeros ^ t.mByte[0][inner & 0xFFu] ^ t.mByte[1][(inner >> 8) & 0xFFu] ^
        t.mByte[2][(inner >> 16) & 0xFFu] ^ t.mByte[3][inner >> 24];
}

namespace {

// The keystream's multiply-with-carry step is, for a state s in [0, p], the
// product s x M modulo p = M x 65536 - 1 (65536 = 1 / M modulo p), and such
// a state stays in [0, p]. So the state k steps on is s x M^k mod p, and
// the bytes can be scrambled in lanes that run side by side: one
// multiply-with-carry chain alone waits on its own multiply at every byte.
constexpr u64 kStreamModulus = u64{kMultiplier} * 65536u - 1;
constexpr u32 kLanes = 8;  // lanes of one group, as many as a vector holds
// Below this many bytes the lanes' set-up costs more than it saves.
constexpr u32 kLaneMinimum = 64;
// From this many bytes on, sixteen lanes in 256-bit registers where the
// processor has them: twice the bytes for each instruction. (With 16 lanes
// every lane but the last one is ceil(n / 16) bytes wide; the last one has
// at least two bytes from 256 bytes on, and would have none left below
// 225.)
constexpr u32 kWideMinimum = 256;

inline u32 keystreamStep(u32 s) { return (s & 0xFFFFu) * kMultiplier + (s >> 16); }

inline u32 mulMod(u64 a, u64 b) { return static_cast<u32>(a * b % kStreamModulus); }

// M^k modulo p for k up to the widest lane the table serves (lanes of 256
// bytes, 2 KB of data in eight lanes, 4 KB in sixteen): the lanes' steps
// without a power taken for each width.
constexpr u32 kJumpWidthMax = 256;
struct JumpPowers {
    u32 mPower[kJumpWidthMax + 1];
};
constexpr JumpPowers makeJumpPowers() {
    JumpPowers t{};
    u64 v = 1;
    for (u32 k = 0; k <= kJumpWidthMax; ++k, v = v * kMultiplier % kStreamModulus) t.mPower[k] = static_cast<u32>(v);
    return t;
}
constexpr JumpPowers kJumpPowers = makeJumpPowers();

u32 powMod(u32 base, u32 exponent) {
    u64 result = 1, b = base;
    for (; exponent; exponent >>= 1) {
        if (exponent & 1) result = mulMod(result, b);
        b = mulMod(b, b);
    }
    return static_cast<u32>(result);
}

// Scrambles n bytes from the state that the first of them takes.
void scrambleSerial(u8* p, u32 n, u32 s) {
    for (u32 i = 0; i < n; ++i) {
        p[i] = static_cast<u8>(p[i] ^ (s & 0xFF));
        s = keystreamStep(s);
    }
}

// M^(k width) modulo p for the lanes k = 0 to 15 of every width up to
// kJumpWidthMax: a lane's first state is one product away from the first
// byte's, and the lanes' products are independent of one another.
constexpr u32 kMaxLanes = 16;
struct LanePowers {
    u32 mPower[kJumpWidthMax + 1][kMaxLanes];
};
constexpr LanePowers makeLanePowers() {
    LanePowers t{};
    for (u32 w = 0; w <= kJumpWidthMax; ++w) {
        t.mPower[w][0] = 1;
        for (u32 k = 1; k < kMaxLanes; ++k)
            t.mPower[w][k] = static_cast<u32>(u64{t.mPower[w][k - 1]} * kJumpPowers.mPower[w] % kStreamModulus);
    }
    return t;
}
constexpr LanePowers kLanePowers = makeLanePowers();

// The first states of `count` lanes (at most 16) of `width` bytes each from
// the state of the first byte: lane k starts k x width steps on, at
// first x M^(k width).
void laneStates(u32 first, u32 width, u32 count, u32* states) {
    states[0] = first;
    if (width <= kJumpWidthMax) {
        for (u32 k = 1; k < count; ++k) states[k] = mulMod(first, kLanePowers.mPower[width][k]);
        return;
    }
    const u32 jump = powMod(kMultiplier, width);
    for (u32 k = 1; k < count; ++k) states[k] = mulMod(states[k - 1], jump);
}

#if defined(__SSE2__)
// Eight lanes side by side in vector registers, for sixteen bytes of each
// at a time: a state as its two 16-bit halves, lane k in element k. One
// step is lo x M (a 32-bit product from its low and high halves) plus hi,
// the carry out of the low half added to the high one.
struct LaneVectors {
    __m128i lo, hi;
};

inline __m128i lessUnsigned16(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    return _mm_cmpgt_epi16(_mm_xor_si128(b, bias), _mm_xor_si128(a, bias));
}

// r[i] element k becomes r[k] element i.
inline void transpose8x16(__m128i* r) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// The keystream of the next 16 bytes of every lane, lane k in key[k]; the
// states step on by 16.
inline void keystreamSixteen(LaneVectors& v, __m128i* key) {
    const __m128i m = _mm_set1_epi16(static_cast<short>(kMultiplier));
    __m128i step[16];
    for (u32 t = 0; t < 16; ++t) {
        step[t] = v.lo;  // the byte is the state's before its step
        const __m128i productLo = _mm_mullo_epi16(v.lo, m), productHi = _mm_mulhi_epu16(v.lo, m);
        const __m128i lo = _mm_add_epi16(productLo, v.hi);
        v.hi = _mm_sub_epi16(productHi, lessUnsigned16(lo, productLo));
        v.lo = lo;
    }
    transpose8x16(step);
    transpose8x16(step + 8);
    const __m128i low = _mm_set1_epi16(0xFF);
    for (u32 k = 0; k < kLanes; ++k)
        key[k] = _mm_packus_epi16(_mm_and_si128(step[k], low), _mm_and_si128(step[8 + k], low));
}

// Sixteen ones then sixteen zeros: the 16 bytes from 16 - n keep n bytes.
alignas(16) constexpr u8 kKeepBytes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Scrambles 16 bytes of lane `at` from its key, of which the lane still
// has `left` bytes (none past the lane's end are changed); `end` is the
// data's end, which no access passes.
inline void scrambleTail(u8* at, u32 left, const u8* end, __m128i key) {
    const u32 count = left < 16 ? left : 16;
    if (!count) return;
    const __m128i keyed =
        _mm_and_si128(key, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepBytes + 16 - count)));
    if (end - at >= 16) {
        auto* wide = reinterpret_cast<__m128i*>(at);
        _mm_storeu_si128(wide, _mm_xor_si128(_mm_loadu_si128(wide), keyed));
    } else {
        alignas(16) u8 copy[16] = {};
        std::memcpy(copy, at, count);
        auto* wide = reinterpret_cast<__m128i*>(copy);
        _mm_store_si128(wide, _mm_xor_si128(_mm_load_si128(wide), keyed));
        std::memcpy(at, copy, count);
    }
}

// Scrambles n bytes (at least kLaneMinimum) in eight lanes from the state
// of the first byte.
void scrambleEightLanes(u8* p, u32 n, u32 first) {
    // Eight lanes of `width` bytes each, the last one shorter.
    const u32 width = (n + kLanes - 1) / kLanes;
    const u32 lastWidth = n - (kLanes - 1) * width;
    u32 states[kLanes];
    laneStates(first, width, kLanes, states);
    u8* lanes[kLanes];
    alignas(16) u16 lo[kLanes], hi[kLanes];
    for (u32 k = 0; k < kLanes; ++k) {
        lanes[k] = p + k * width;
        lo[k] = static_cast<u16>(states[k]);
        hi[k] = static_cast<u16>(states[k] >> 16);
    }
    LaneVectors v{_mm_load_si128(reinterpret_cast<const __m128i*>(lo)),
                  _mm_load_si128(reinterpret_cast<const __m128i*>(hi))};
    u32 j = 0;
    for (; j + 16 <= lastWidth; j += 16) {
        __m128i key[kLanes];
        keystreamSixteen(v, key);
        for (u32 k = 0; k < kLanes; ++k) {
            auto* at = reinterpret_cast<__m128i*>(lanes[k] + j);
            _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), key[k]));
        }
    }
    // What is left (under 16 bytes of the last lane, more of the others),
    // 16 bytes at a time with the key past the lane's end zero: a lane's
    // bytes are followed by the next lane's, left as they are, and the
    // lanes go in order.
    u8* const end = p + n;
    for (; j < width; j += 16) {
        __m128i key[kLanes];
        keystreamSixteen(v, key);
        for (u32 k = 0; k < kLanes; ++k) {
            const u32 laneWidth = k + 1 < kLanes ? width : lastWidth;
            scrambleTail(lanes[k] + j, laneWidth > j ? laneWidth - j : 0, end, key[k]);
        }
    }
}

#define QEL_SCRAMBLE_AVX2 __attribute__((target("avx2")))

// Sixteen lanes in 256-bit registers: lanes 0 to 7 in the low halves,
// 8 to 15 in the high ones, each half stepped and transposed as the eight
// lanes above are (the 256-bit unpacks and packs work half by half).
struct WideLaneVectors {
    __m256i lo, hi;
};

QEL_SCRAMBLE_AVX2 inline void transpose8x16(__m256i* r) {
    const __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    r[0] = _mm256_unpacklo_epi64(b0, b4);
    r[1] = _mm256_unpackhi_epi64(b0, b4);
    r[2] = _mm256_unpacklo_epi64(b1, b5);
    r[3] = _mm256_unpackhi_epi64(b1, b5);
    r[4] = _mm256_unpacklo_epi64(b2, b6);
    r[5] = _mm256_unpackhi_epi64(b2, b6);
    r[6] = _mm256_unpacklo_epi64(b3, b7);
    r[7] = _mm256_unpackhi_epi64(b3, b7);
}

// The keystream of the next 16 bytes of every lane: lane k's in the low
// half of key[k], lane 8 + k's in its high half.
QEL_SCRAMBLE_AVX2 inline void keystreamSixteen(WideLaneVectors& v, __m256i* key) {
    const __m256i m = _mm256_set1_epi16(static_cast<short>(kMultiplier));
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
    __m256i step[16];
    for (u32 t = 0; t < 16; ++t) {
        step[t] = v.lo;
        const __m256i productLo = _mm256_mullo_epi16(v.lo, m), productHi = _mm256_mulhi_epu16(v.lo, m);
        const __m256i lo = _mm256_add_epi16(productLo, v.hi);
        const __m256i carry = _mm256_cmpgt_epi16(_mm256_xor_si256(productLo, bias), _mm256_xor_si256(lo, bias));
        v.hi = _mm256_sub_epi16(productHi, carry);
        v.lo = lo;
    }
    transpose8x16(step);
    transpose8x16(step + 8);
    const __m256i low = _mm256_set1_epi16(0xFF);
    for (u32 k = 0; k < kLanes; ++k)
        key[k] = _mm256_packus_epi16(_mm256_and_si256(step[k], low), _mm256_and_si256(step[8 + k], low));
}

QEL_SCRAMBLE_AVX2 inline void xorSixteen(u8* at, __m128i key) {
    auto* wide = reinterpret_cast<__m128i*>(at);
    _mm_storeu_si128(wide, _mm_xor_si128(_mm_loadu_si128(wide), key));
}

// Scrambles n bytes (at least kWideMinimum) in sixteen lanes from the
// state of the first byte.
QEL_SCRAMBLE_AVX2 void scrambleSixteenLanes(u8* p, u32 n, u32 first) {
    constexpr u32 kWide = 2 * kLanes;
    const u32 width = (n + kWide - 1) / kWide;
    const u32 lastWidth = n - (kWide - 1) * width;
    u32 states[kWide];
    laneStates(first, width, kWide, states);
    u8* lanes[kWide];
    alignas(32) u16 lo[kWide], hi[kWide];
    for (u32 k = 0; k < kWide; ++k) {
        lanes[k] = p + k * width;
        lo[k] = static_cast<u16>(states[k]);
        hi[k] = static_cast<u16>(states[k] >> 16);
    }
    WideLaneVectors v{_mm256_load_si256(reinterpret_cast<const __m256i*>(lo)),
                      _mm256_load_si256(reinterpret_cast<const __m256i*>(hi))};
    u32 j = 0;
    for (; j + 16 <= lastWidth; j += 16) {
        __m256i key[kLanes];
        keystreamSixteen(v, key);
        for (u32 k = 0; k < kLanes; ++k) {
            xorSixteen(lanes[k] + j, _mm256_castsi256_si128(key[k]));
            xorSixteen(lanes[kLanes + k] + j, _mm256_extracti128_si256(key[k], 1));
        }
    }
    u8* const end = p + n;
    for (; j < width; j += 16) {
        __m256i key[kLanes];
        keystreamSixteen(v, key);
        for (u32 k = 0; k < kLanes; ++k) {
            scrambleTail(lanes[k] + j, width - j, end, _mm256_castsi256_si128(key[k]));
            const u32 laneWidth = kLanes + k + 1 < kWide ? width : lastWidth;
            scrambleTail(lanes[kLanes + k] + j, laneWidth > j ? laneWidth - j : 0, end,
                         _mm256_extracti128_si256(key[k], 1));
        }
    }
}
#else
// Eight lanes of one byte a step each; the states are named one by one so
// that they stay in registers.
void scrambleEightLanes(u8* p, u32 n, u32 first) {
    const u32 width = (n + kLanes - 1) / kLanes;
    const u32 lastWidth = n - (kLanes - 1) * width;
    u32 states[kLanes];
    laneStates(first, width, kLanes, states);
    u32 s0 = states[0], s1 = states[1], s2 = states[2], s3 = states[3];
    u32 s4 = states[4], s5 = states[5], s6 = states[6], s7 = states[7];
    u8* const p0 = p;
    u8* const p1 = p0 + width;
    u8* const p2 = p1 + width;
    u8* const p3 = p2 + width;
    u8* const p4 = p3 + width;
    u8* const p5 = p4 + width;
    u8* const p6 = p5 + width;
    u8* const p7 = p6 + width;
    auto apply = [](u8& b, u32& state) {
        b = static_cast<u8>(b ^ (state & 0xFF));
        state = keystreamStep(state);
    };
    u32 j = 0;
    for (; j < lastWidth; ++j) {
        apply(p0[j], s0);
        apply(p1[j], s1);
        apply(p2[j], s2);
        apply(p3[j], s3);
        apply(p4[j], s4);
        apply(p5[j], s5);
        apply(p6[j], s6);
        apply(p7[j], s7);
    }
    for (; j < width; ++j) {
        apply(p0[j], s0);
        apply(p1[j], s1);
        apply(p2[j], s2);
        apply(p3[j], s3);
        apply(p4[j], s4);
        apply(p5[j], s5);
        apply(p6[j], s6);
    }
}
#endif

}  // namespace

void packetScramble(u8* data, u32 size) {
    if (size <= 2) return;
    const u32 seed = (static_cast<u32>(data[0]) + 256u * data[1]) * kMultiplier + kAddend;
    // The state of byte 2: one step from the seed lands in [0, p] for every
    // seed; outside (0, p) the lanes would not know 0 from p.
    const u32 first = keystreamStep(seed);
    u8* p = data + 2;
    const u32 n = size - 2;
    if (n < kLaneMinimum || first == 0 || first >= kStreamModulus) {
        scrambleSerial(p, n, first);
        return;
    }
#if defined(__SSE2__)
    if (n >= kWideMinimum && platform::cpuFeatures().avx2) {
        scrambleSixteenLanes(p, n, first);
        return;
    }
#endif
    scrambleEightLanes(p, n, first);
}

PacketWriter::PacketWriter(u32 capacity)
    : mCapacity(capacity < kBufferSize ? capacity : kBufferSize),
      mStream(mBuffer, kBufferSize, VxMemoryStream::FLAG_WRITE) {
    // Every byte up to a datagram's end is written before it goes out (the
    // digest, the sub-records, the padding): the buffer is not cleared.
    mDigestPosition = static_cast<s32>(mStream.tell());
    mStream.seek(4 * mDigestCount, VxStream::ORIGIN_CURRENT);
    mPartStart = mStream.tell();
}

u32 PacketWriter::remaining() const {
    const u32 taken = written() + kPadReserve;
    return taken < mCapacity ? mCapacity - taken : 0;
}

u32 PacketWriter::finalize(u32 padValue, const char* formatTag) {
    mPadValue = padValue;
    const u32 end = written();
    const u32 length = (end + 7) & ~7u;
    if (length > mCapacity || mDigestPosition < 0) return 0;
    for (u32 i = 0; end + i < length; ++i) mBuffer[end + i] = static_cast<u8>(padValue >> (8 * (i % 4)));
    const u32 bodyStart = static_cast<u32>(mDigestPosition) + 4 * mDigestCount;
    for (u32 w = 0; w < mDigestCount; ++w) mDigestWords[w] = 0;
    if (mDigestKind == DIGEST_KEYED_CRC)
        mDigestWords[0] = packetDigest(formatTag, mBuffer + bodyStart, length - bodyStart);
    u8* word = mBuffer + mDigestPosition;
    for (u32 w = 0; w < mDigestCount; ++w, word += 4) {
        word[0] = static_cast<u8>(mDigestWords[w] >> 24);
        word[1] = static_cast<u8>(mDigestWords[w] >> 16);
        word[2] = static_cast<u8>(mDigestWords[w] >> 8);
        word[3] = static_cast<u8>(mDigestWords[w]);
    }
    packetScramble(mBuffer, length);
    mStream.seek(length, VxStream::ORIGIN_BEGIN);
    return length;
}

PacketReader::PacketReader(u8* data, u32 length)
    : mpData(data), mLength(data ? length : 0), mStream(data, data ? length : 0, VxMemoryStream::FLAG_READ) {}

bool PacketReader::check(const char* formatTag) {
    const u32 words = 4 * mDigestCount;
    if (mLength < words) return false;
    mStream.seek(0, VxStream::ORIGIN_BEGIN);
    packetScramble(mpData, mLength);
    BitReader reader(&mStream);
    for (u32 w = 0; w < mDigestCount; ++w) mDigestWords[w] = reader.readU32();
    if (reader.hasError()) return false;
    u32 expected[PacketWriter::kMaxDigestWords] = {};
    if (mDigestKind == PacketWriter::DIGEST_KEYED_CRC)
        expected[0] = packetDigest(formatTag, mpData + words, mLength - words);
    for (u32 w = 0; w < mDigestCount; ++w)
        if (mDigestWords[w] != expected[w]) return false;
    return true;
}

}  // namespace nNetwork
