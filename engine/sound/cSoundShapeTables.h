#pragma once
// What the SE and stream request files share: a fixed-size record read
// through little-endian accessors, and the tables A to D of positional
// shapes (A names a run of B entries, B one C entry, C one D entry), kept as
// checked indices.

#include <cstring>
#include <vector>

#include "engine/base/VxTypes.h"

class cSoundByteReader;
class cSoundByteWriter;

// The raw bytes of one request record, read through the named fields of
// the file format.
template <u32 Size>
struct cSoundRecordBytes {
    u8 mRaw[Size] = {};

    u8 at8(u32 o) const { return mRaw[o]; }
    u16 at16(u32 o) const { return static_cast<u16>(mRaw[o] | (mRaw[o + 1] << 8)); }
    u32 at32(u32 o) const { return at16(o) | (static_cast<u32>(at16(o + 2)) << 16); }
    s16 atS16(u32 o) const { return static_cast<s16>(at16(o)); }
    s32 atS32(u32 o) const { return static_cast<s32>(at32(o)); }
    f32 atF32(u32 o) const {
        const u32 bits = at32(o);
        f32 f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // The sixteen user values: eight nibbles of the word at `nibbles`, four
    // bytes at `bytes`, four 16-bit values at `halves`; 0 above 15.
    s32 userValue(u32 i, u32 nibbles, u32 bytes, u32 halves) const {
        if (i < 8) return static_cast<s32>((at32(nibbles) >> (4 * i)) & 0xF);
        if (i < 12) return at8(bytes + (i - 8));
        if (i < 16) return atS16(halves + 2 * (i - 12));
        return 0;
    }
};

struct cSoundShapeTables {
    static constexpr u32 kNone = 0xFFFFFFFF;
    static constexpr u32 kSize[4] = {12, 28, 16, 8};  // bytes of an A, B, C, D entry

    struct TableA {
        u32 mType = 0;
        u32 mCount = 0;
        u32 mFirstB = kNone;
    };
    struct TableB {
        u32 mValue[6] = {};
        u32 mC = kNone;
    };
    struct TableC {
        u32 mValue[3] = {};
        u32 mD = kNone;
    };
    struct TableD {
        u32 mValue[2] = {};
    };

    std::vector<TableA> mA;
    std::vector<TableB> mB;
    std::vector<TableC> mC;
    std::vector<TableD> mD;

    // Whether tables with these offsets and counts (A..D) lie inside a block
    // of `block` bytes; offset -1 only for an empty table.
    static bool fit(const u32 offsets[4], const u32 counts[4], size_t block);
    // The lowest offset of a non-empty table, or `block`.
    static u64 firstOffset(const u32 offsets[4], const u32 counts[4], size_t block);
    // Reads the four tables (D, C, B, A) and checks every index against the
    // table it names; false leaves this unchanged.
    bool read(cSoundByteReader& in, const u32 offsets[4], const u32 counts[4]);
    // Appends the tables A to D and patches their offsets into the four
    // words at `offsetWords`.
    void write(cSoundByteWriter& out, size_t offsetWords) const;
    void clear();
    // A table A index of a record: -1 or an entry of A.
    bool validShape(s32 index) const { return index == -1 || (index >= 0 && static_cast<u32>(index) < mA.size()); }
    const TableA* shape(s32 index) const {
        return index >= 0 && static_cast<u32>(index) < mA.size() ? &mA[static_cast<u32>(index)] : nullptr;
    }
};
