#include "engine/core/VxCrc.h"

#include <array>
#include <bit>
#include <cstring>

#include <zlib.h>

#include "platform/sys/Cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define VX_CRC_HAVE_X86_PATHS 1
#include <immintrin.h>
#else
#define VX_CRC_HAVE_X86_PATHS 0
#endif

namespace {

using CrcTables = std::array<std::array<u32, 256>, 8>;

// Slicing-by-8 tables of a reflected polynomial: tables[0] is the classic
// byte table; tables[k][i] is the register after byte i followed by k zero bytes.
constexpr CrcTables makeTables(u32 poly) {
    CrcTables t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (poly & (0u - (c & 1u)));
        t[0][i] = c;
    }
    for (u32 i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    return t;
}

constexpr CrcTables kCrc32Tables = makeTables(0xEDB88320u);
constexpr CrcTables kCrc32cTables = makeTables(0x82F63B78u);

inline u64 load64le(const u8* p) {
    u64 v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

u32 sliceBy8(const CrcTables& t, const u8* p, size_t size, u32 crc) {
    while (size >= 8) {
        const u64 v = load64le(p) ^ crc;
        crc = t[7][v & 0xFFu] ^ t[6][(v >> 8) & 0xFFu] ^ t[5][(v >> 16) & 0xFFu] ^ t[4][(v >> 24) & 0xFFu] ^
            t[3][(v >> 32) & 0xFFu] ^ t[2][(v >> 40) & 0xFFu] ^ t[1][(v >> 48) & 0xFFu] ^ t[0][v >> 56];
        p += 8;
        size -= 8;
    }
    while (size--) crc = t[0][(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
    return crc;
}

#if VX_CRC_HAVE_X86_PATHS
// Compiled for SSE4.2 on its own; only ever reached after the processor has
// been found to have the instruction.
__attribute__((target("sse4.2"))) u32 crc32cSse42(const void* data, size_t size, u32 crc) {
    const u8* p = static_cast<const u8*>(data);
    while (size && (reinterpret_cast<std::uintptr_t>(p) & 7u)) {
        crc = _mm_crc32_u8(crc, *p++);
        --size;
    }
#if defined(__x86_64__)
    u64 wide = crc;
    while (size >= 8) {
        u64 v;
        std::memcpy(&v, p, sizeof v);
        wide = _mm_crc32_u64(wide, v);
        p += 8;
        size -= 8;
    }
    crc = static_cast<u32>(wide);
#endif
    while (size >= 4) {
        u32 v;
        std::memcpy(&v, p, sizeof v);
        crc = _mm_crc32_u32(crc, v);
        p += 4;
        size -= 4;
    }
    while (size--) crc = _mm_crc32_u8(crc, *p++);
    return crc;
}

// CRC-32 by carry-less multiplication: the buffer is folded 64 bytes at a
// time in four 128-bit lanes, the lanes into one, then the 128 bits left are
// reduced to the 32-bit register (Barrett's reduction). The constants are
// powers of x modulo the polynomial, derived below rather than written out.

// x^32 + 0x04C11DB7, the CRC-32 polynomial in its usual bit order.
constexpr u64 kCrc32Poly = 0x104C11DB7ull;

// x^n modulo the polynomial.
constexpr u32 xPowMod(u32 n) {
    u64 r = 1;
    for (u32 i = 0; i < n; ++i) {
        r <<= 1;
        if (r >> 32) r ^= kCrc32Poly;
    }
    return static_cast<u32>(r);
}

constexpr u64 reflectBits(u64 v, u32 bits) {
    u64 r = 0;
    for (u32 i = 0; i < bits; ++i)
        if ((v >> i) & 1u) r |= u64{1} << (bits - 1 - i);
    return r;
}

// The constant that moves a 64-bit half across n bits, in the register's
// reflected order; one bit up, as the carry-less product of two reflected
// values comes out one bit low.
constexpr u64 foldConstant(u32 n) { return reflectBits(xPowMod(n), 32) << 1; }

// floor(x^64 / polynomial), reflected over its 33 bits.
constexpr u64 barrettQuotient() {
    unsigned __int128 rest = static_cast<unsigned __int128>(1) << 64;
    u64 q = 0;
    for (int d = 64; d >= 32; --d)
        if ((rest >> d) & 1u) {
            q |= u64{1} << (d - 32);
            rest ^= static_cast<unsigned __int128>(kCrc32Poly) << (d - 32);
        }
    return reflectBits(q, 33);
}

constexpr u64 kFold512Low = foldConstant(4 * 128 + 32), kFold512High = foldConstant(4 * 128 - 32);
constexpr u64 kFold128Low = foldConstant(128 + 32), kFold128High = foldConstant(128 - 32);
constexpr u64 kFold64 = foldConstant(64);
constexpr u64 kPolyReflected = reflectBits(kCrc32Poly, 33);
constexpr u64 kQuotientReflected = barrettQuotient();
static_assert(kFold128Low == 0x1751997D0ull && kPolyReflected == 0x1DB710641ull);

// The bytes the folding path takes at least; shorter ones go to the table.
constexpr size_t kFoldMinimum = 64;

#define VX_CRC_CLMUL __attribute__((target("pclmul,sse2")))

VX_CRC_CLMUL inline __m128i loadBlock(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// x moved on by the distance of k, onto next.
VX_CRC_CLMUL inline __m128i foldWith(__m128i x, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00), high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

VX_CRC_CLMUL inline __m128i foldInto(__m128i x, __m128i k, const u8* p) { return foldWith(x, k, loadBlock(p)); }

// Only ever reached after the processor has been found to have the
// instruction, with size >= kFoldMinimum; the bytes past the last whole
// 16 go to the table.
VX_CRC_CLMUL u32 crc32Clmul(const u8* p, size_t size, u32 crc) {
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
    __m128i x0 = _mm_xor_si128(loadBlock(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = loadBlock(p + 16), x2 = loadBlock(p + 32), x3 = loadBlock(p + 48);
    p += 64;
    size -= 64;
    for (; size >= 64; p += 64, size -= 64) {
        x0 = foldInto(x0, k512, p);
        x1 = foldInto(x1, k512, p + 16);
        x2 = foldInto(x2, k512, p + 32);
        x3 = foldInto(x3, k512, p + 48);
    }
    __m128i x = foldWith(foldWith(foldWith(x0, k128, x1), k128, x2), k128, x3);
    for (; size >= 16; p += 16, size -= 16) x = foldInto(x, k128, p);

    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    // The 128 bits to 96, then to 64.
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, k128, 0x10), _mm_srli_si128(x, 8));
    const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k64, 0x00), _mm_srli_si128(x, 4));
    // Barrett's reduction to the 32-bit remainder.
    const __m128i kPoly =
        _mm_set_epi64x(static_cast<long long>(kQuotientReflected), static_cast<long long>(kPolyReflected));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), kPoly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), kPoly, 0x00);
    x = _mm_xor_si128(x, t);
    crc = static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
    return sliceBy8(kCrc32Tables, p, size, crc);
}
#undef VX_CRC_CLMUL
#endif

using Crc32cFn = u32 (*)(const void*, size_t, u32);

bool hardwareUsable() {
#if VX_CRC_HAVE_X86_PATHS
    return platform::cpuFeatures().sse42;
#else
    return false;
#endif
}

// Chosen on first use (so no other static initialiser can run before the
// choice is made) and kept for the life of the process.
Crc32cFn crc32cImpl() {
#if VX_CRC_HAVE_X86_PATHS
    static const Crc32cFn fn = hardwareUsable() ? &crc32cSse42 : &crc32cTable;
#else
    static const Crc32cFn fn = &crc32cTable;
#endif
    return fn;
}

// Chosen on first use like the CRC-32C path, and kept.
bool crc32UsesFolding() {
#if VX_CRC_HAVE_X86_PATHS
    static const bool folding = platform::cpuFeatures().pclmul;
    return folding;
#else
    return false;
#endif
}
}  // namespace

u32 crc32Table(const void* data, size_t size, u32 crc) {
    // Long buffers go to zlib's wider kernel: the same register, complemented
    // on the way in and out because zlib inverts at both ends.
    constexpr size_t kZlibThreshold = 256;
    if (size >= kZlibThreshold)
        return ~static_cast<u32>(::crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), size));
    return sliceBy8(kCrc32Tables, static_cast<const u8*>(data), size, crc);
}

u32 crc32Hardware(const void* data, size_t size, u32 crc) {
#if VX_CRC_HAVE_X86_PATHS
    if (size >= kFoldMinimum && platform::cpuFeatures().pclmul)
        return crc32Clmul(static_cast<const u8*>(data), size, crc);
#endif
    return crc32Table(data, size, crc);
}

bool crc32UsesHardware() { return crc32UsesFolding(); }

u32 crc32(const void* data, size_t size, u32 crc) {
#if VX_CRC_HAVE_X86_PATHS
    if (size >= kFoldMinimum && crc32UsesFolding()) return crc32Clmul(static_cast<const u8*>(data), size, crc);
#endif
    return crc32Table(data, size, crc);
}

u32 crc32(const char* text, u32 crc) { return text ? crc32(text, std::strlen(text), crc) : crc; }

u32 crc32cTable(const void* data, size_t size, u32 crc) {
    return sliceBy8(kCrc32cTables, static_cast<const u8*>(data), size, crc);
}

u32 crc32cHardware(const void* data, size_t size, u32 crc) {
#if VX_CRC_HAVE_X86_PATHS
    if (hardwareUsable()) return crc32cSse42(data, size, crc);
#endif
    return crc32cTable(data, size, crc);
}

bool crc32cUsesHardware() { return crc32cImpl() != &crc32cTable; }

u32 crc32c(const void* data, size_t size, u32 crc) { return crc32cImpl()(data, size, crc); }

u32 crc32c(const char* text, u32 crc) { return text ? crc32c(text, std::strlen(text), crc) : crc; }
