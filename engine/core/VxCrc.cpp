#include "engine/core/VxCrc.h"

#include <array>
#include <bit>
#include <cstring>

#include <zlib.h>

#include "platform/sys/Cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define VX_CRC_HAVE_SSE42_PATH 1
#include <immintrin.h>
#else
#define VX_CRC_HAVE_SSE42_PATH 0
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

#if VX_CRC_HAVE_SSE42_PATH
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
#endif

using Crc32cFn = u32 (*)(const void*, size_t, u32);

bool hardwareUsable() {
#if VX_CRC_HAVE_SSE42_PATH
    return platform::cpuFeatures().sse42;
#else
    return false;
#endif
}

// Chosen on first use (so no other static initialiser can run before the
// choice is made) and kept for the life of the process.
Crc32cFn crc32cImpl() {
#if VX_CRC_HAVE_SSE42_PATH
    static const Crc32cFn fn = hardwareUsable() ? &crc32cSse42 : &crc32cTable;
#else
    static const Crc32cFn fn = &crc32cTable;
#endif
    return fn;
}
}  // namespace

u32 crc32(const void* data, size_t size, u32 crc) {
    // Long buffers go to zlib's wider kernel: the same register, complemented
    // on the way in and out because zlib inverts at both ends.
    constexpr size_t kZlibThreshold = 256;
    if (size >= kZlibThreshold)
        return ~static_cast<u32>(::crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), size));
    return sliceBy8(kCrc32Tables, static_cast<const u8*>(data), size, crc);
}

u32 crc32(const char* text, u32 crc) { return text ? crc32(text, std::strlen(text), crc) : crc; }

u32 crc32cTable(const void* data, size_t size, u32 crc) {
    return sliceBy8(kCrc32cTables, static_cast<const u8*>(data), size, crc);
}

u32 crc32cHardware(const void* data, size_t size, u32 crc) {
#if VX_CRC_HAVE_SSE42_PATH
    if (hardwareUsable()) return crc32cSse42(data, size, crc);
#endif
    return crc32cTable(data, size, crc);
}

bool crc32cUsesHardware() { return crc32cImpl() != &crc32cTable; }

u32 crc32c(const void* data, size_t size, u32 crc) { return crc32cImpl()(data, size, crc); }

u32 crc32c(const char* text, u32 crc) { return text ? crc32c(text, std::strlen(text), crc) : crc; }
