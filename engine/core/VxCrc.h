#pragma once
// String checksums that key class identifiers, resource paths, map keys
// and shared-memory record names. Both return the register after the last
// byte, without a final inversion; callers choose the starting register.

#include "engine/base/VxTypes.h"

// CRC-32, reflected polynomial 0xEDB88320, over a NUL-terminated text.
u32 crc32(const char* text, u32 crc);
// The same over a byte range. Uses the processor's carry-less multiply when
// it has one, else tables (and zlib's kernel for long ranges).
u32 crc32(const void* data, size_t size, u32 crc);

// The two CRC-32 paths, for tests and benchmarks. The multiply path falls
// back to the tables on a processor without PCLMULQDQ.
u32 crc32Table(const void* data, size_t size, u32 crc);
u32 crc32Hardware(const void* data, size_t size, u32 crc);
// True when crc32 takes the carry-less multiply (chosen once, on first use).
bool crc32UsesHardware();

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78) over a NUL-terminated
// text. Uses the processor's CRC-32C instruction when it has one, else a table.
u32 crc32c(const char* text, u32 crc);
u32 crc32c(const void* data, size_t size, u32 crc);

// The two CRC-32C paths, for tests and benchmarks. The instruction path
// falls back to the table on a processor without SSE4.2.
u32 crc32cTable(const void* data, size_t size, u32 crc);
u32 crc32cHardware(const void* data, size_t size, u32 crc);
// True when crc32c takes the processor's instruction (chosen once, on first use).
bool crc32cUsesHardware();

// The constant form, for identifiers computed at compile time.
constexpr u32 crc32Constexpr(const char* text, u32 crc) {
    for (; *text; ++text) {
        crc ^= static_cast<u8>(*text);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}
