/*
 * Builds archive images in memory as byte strings, so that a test can damage single fields before
 * a load. The put functions append little-endian fields, and plainArchive uses them to write a
 * header, a table of 80-byte entries and then the zlib-packed data. A test finds a field by adding
 * one of the field constants to entryAt, then reads or overwrites it in place. referenceArchive
 * writes a header and bare keys, with no member data.
 */
#pragma once
// Archive files built by hand, field by field, for the archive tests.

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace archive_bytes {

inline void putU16(std::string* out, u32 v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void putU32(std::string* out, u32 v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes that must already exist; the string does not grow.
inline void patchU32(std::string* bytes, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline u32 readU32(const std::string& bytes, size_t at) {
    u32 v = 0;
    // Goes from the highest byte down. The cast to u8 stops a byte such as 0xFF from being
    // sign-extended over the bytes already gathered.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<u8>(bytes[at + i]);
    return v;
}

inline std::string deflateBytes(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    // length goes in as the room available, the worst case for this input, and compress2 sets it
    // to the size really used, to which the string is then cut.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), level);
    out.resize(length);
    return out;
}

// Bytes that do not compress (xorshift).
inline std::string noise(size_t size, u32 seed) {
    std::string out(size, '\0');
    // Zero would stay zero through every shift and xor, so seed 0 gives the same bytes as seed 1.
    u32 x = seed ? seed : 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x);
    }
    return out;
}

struct Member {
    std::string mPath;
    u32 mClassId;
    std::string mData;  // uncompressed
    u32 mQuality = 2;
};

// Field offsets of entry i.
inline size_t entryAt(u32 i) { return 8 + 80 * static_cast<size_t>(i); }
// Counted from the entry's start, after its 64-byte path. The size field of entry 1 is at 88 + 72
// = 160.
constexpr size_t kClassField = 64;
constexpr size_t kCompressedField = 68;
constexpr size_t kSizeField = 72;
constexpr size_t kOffsetField = 76;

// A plain archive ("ARC\0", version 7), the data in member order after the
// table, each member's data `gap` bytes after the previous one.
inline std::string plainArchive(const std::vector<Member>& members, u32 gap = 0, u32 magic = 0x00435241) {
    std::string out;
    putU32(&out, magic);
    putU16(&out, 7);
    putU16(&out, static_cast<u32>(members.size()));
    std::vector<std::string> packed;
    for (const Member& m : members) packed.push_back(deflateBytes(m.mData));
    // Offsets count from the start of the file, so with two members the data area begins at 8 +
    // 160 = 168.
    u32 offset = 8 + 80 * static_cast<u32>(members.size());
    std::string data;
    for (size_t i = 0; i < members.size(); ++i) {
        std::string path(64, '\0');
        // The path may be at most 64 bytes long; one of exactly 64 leaves no terminating zero.
        std::memcpy(path.data(), members[i].mPath.data(), members[i].mPath.size());
        out += path;
        putU32(&out, members[i].mClassId);
        putU32(&out, static_cast<u32>(packed[i].size()));
        // The quality sits in the top three bits, so the size must stay below 2^29. Size 100 with
        // quality 2 gives 0x40000064.
        putU32(&out, static_cast<u32>(members[i].mData.size()) | (members[i].mQuality << 29));
        // The gap also comes before the first member. With two members, a gap of 4 and 10 packed
        // bytes each, the offsets are 172 and 186.
        offset += gap;
        data.append(gap, '\0');
        putU32(&out, offset);
        offset += static_cast<u32>(packed[i].size());
        data += packed[i];
    }
    return out + data;
}

// A reference archive ("ARCS") of (path hash, class identifier) keys.
inline std::string referenceArchive(const std::vector<std::pair<u32, u32>>& keys) {
    std::string out;
    // Written low byte first, this value comes out as the letters A, R, C, S.
    putU32(&out, 0x53435241);
    putU16(&out, 7);
    putU16(&out, static_cast<u32>(keys.size()));
    for (const auto& key : keys) {
        putU32(&out, key.first);
        putU32(&out, key.second);
    }
    return out;
}

}  // namespace archive_bytes
