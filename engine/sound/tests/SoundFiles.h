/*
 * Turns plain descriptors into the byte vectors of three forms: SBKR banks, SRQR requests and STQR
 * stream requests. Wave, request and stream record descriptors hold their raw record, which the
 * constructor fills with defaults and chained setters then change. The three byte builders write
 * header, records and trailing data in that order. An offset known only later starts as a
 * placeholder and is patched once the data it points at begins. Counts come from the vectors, but
 * indices and group ranges are taken as given, so the caller keeps them consistent.
 */
#pragma once
// Builders of the sound resources' file forms for the tests: banks
// ("sbkr") and requests ("srqr") written byte by byte as the formats give
// them, and a resource tree on a temporary folder to load them from.

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace sound_files {

// Stores the low bytes of v lowest first, whatever the host's byte order, so 0x1234 in 2 bytes
// becomes 34 12. The buffer grows with zeros when the range passes its end, and is otherwise
// overwritten in place, which is what lets offsets be patched later. bytes must not exceed 4,
// since a shift by 32 is undefined for a u32.
inline void put(std::vector<u8>& b, size_t at, u32 v, u32 bytes) {
    if (b.size() < at + bytes) b.resize(at + bytes);
    for (u32 i = 0; i < bytes; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
inline void putF(std::vector<u8>& b, size_t at, f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    put(b, at, bits, 4);
}
inline void append(std::vector<u8>& b, u32 v, u32 bytes) { put(b, b.size(), v, bytes); }

// One wave: its source path and class, and its 84-byte record (offsets as
// the format gives them; bytes 0..3 unused here).
struct WaveDesc {
    std::string mPath;
    u32 mClassId = 0;
    std::vector<u8> mRec = std::vector<u8>(84, 0);

    WaveDesc() {
        set(28, 0, 1);  // velocity 0..127
        set(29, 127, 1);
        set(13, 127, 1);  // base volume
        set(30, 127, 1);
        set(31, 127, 1);
        set(80, 0, 1);  // keys 0..127
        set(81, 127, 1);
        set(79, 60, 1);
    }
    // Offsets count from the start of the full 84-byte record, but bankBytes copies only from byte
    // 8 on, so a value set below that never reaches the file.
    WaveDesc& set(u32 offset, u32 v, u32 bytes) {
        put(mRec, offset, v, bytes);
        return *this;
    }
    WaveDesc& setF(u32 offset, f32 f) {
        putF(mRec, offset, f);
        return *this;
    }
    WaveDesc& weight(u32 w, u32 lo, u32 hi) { return set(12, w, 1).set(66, lo, 2).set(68, hi, 2); }
    WaveDesc& keys(u32 lo, u32 hi) { return set(80, lo, 1).set(81, hi, 1); }
    WaveDesc& flags(u32 f) { return set(9, f, 1); }
    WaveDesc& flags2(u32 f) { return set(10, f, 1); }
    WaveDesc& link(u32 g) { return set(19, g, 1); }
};

struct GroupDesc {
    u32 mNumber = 0;
    u32 mFirst = 0;
    u32 mCount = 0;
    u32 mWeight = 0;
    u32 mAttrKey = 0;
    bool mExclusive = false;
    bool mNoRepeat = false;
};

struct RecordDesc {
    f32 mVolume = 1.0f;
    u32 mKey = 0;
    s32 mPitch = 0;
};

inline std::vector<u8> bankBytes(const std::vector<GroupDesc>& groups, const std::vector<WaveDesc>& waves,
                                 const std::vector<RecordDesc>& records = {}) {
    std::vector<u8> b = {'S', 'B', 'K', 'R'};
    append(b, 4, 4);
    append(b, static_cast<u32>(groups.size()), 4);
    append(b, static_cast<u32>(waves.size()), 4);
    append(b, static_cast<u32>(records.size()), 4);
    for (const GroupDesc& g : groups) {
        append(b, g.mNumber, 2);
        // The exclusive bit, the count and the no-repeat bit share 16 bits. An exclusive group of
        // 3 without repeats gives 1 | 6 | 0x800 = 0x807. The count has bits 1 to 10, so it must
        // stay below 1024, or it runs into the no-repeat bit.
        append(b, (g.mExclusive ? 1u : 0u) | (g.mCount << 1) | (g.mNoRepeat ? 0x800u : 0u), 2);
        append(b, g.mFirst, 4);
        // The weight keeps its low 24 bits and the key its low 8, as the shift drops the rest.
        append(b, (g.mWeight & 0xFFFFFF) | (g.mAttrKey << 24), 4);
    }
    for (const WaveDesc& w : waves) {
        // The path with its terminator and the class id stand in for the first 8 record bytes.
        // Waves therefore vary in length, and a reader must walk them in order to find the next
        // one.
        b.insert(b.end(), w.mPath.begin(), w.mPath.end());
        b.push_back(0);
        append(b, w.mClassId, 4);
        b.insert(b.end(), w.mRec.begin() + 8, w.mRec.end());
    }
    for (const RecordDesc& r : records) {
        const size_t at = b.size();
        putF(b, at, r.mVolume);
        append(b, r.mKey, 1);
        append(b, 0, 1);
        // A negative pitch keeps its two's complement form in 16 bits: -100 is stored as 0xFF9C.
        append(b, static_cast<u32>(r.mPitch), 2);
    }
    return b;
}

// One request record of 132 bytes.
struct RequestDesc {
    std::vector<u8> mRec = std::vector<u8>(132, 0);

    explicit RequestDesc(u32 number = 0) {
        set(0, number, 2);
        set(2, 255, 1);  // any key
        set(3, 127, 1);
        set(8, 1, 4);  // play
        set(14, 0xFFFF, 2);  // keys 1..3: -1
        set(16, 0xFFFF, 2);
        set(18, 0xFFFF, 2);
        set(20, 64, 1);
        set(28, 0xFFFF, 2);  // no link
        set(32, 64, 2);  // pan centre
        setF(36, 0.0f);
        setF(40, 0.0f);
        setF(96, 0.0f);
        set(56, 0xFFFFFFFF, 4);
        set(60, 0xFFFFFFFF, 4);
        set(64, 0xFFFFFFFF, 4);
        set(100, 0xFFFFFFFF, 4);
        set(84, 0xFFFFFFFF, 4);  // no bank
        set(108, 0xFFFF, 2);
        set(110, 0xFFFF, 2);
        set(124, 0xFFFFFFFF, 4);
    }
    // A write past byte 132 would lengthen this record and shift all that follows it in the file.
    RequestDesc& set(u32 offset, u32 v, u32 bytes) {
        put(mRec, offset, v, bytes);
        return *this;
    }
    RequestDesc& setF(u32 offset, f32 f) {
        putF(mRec, offset, f);
        return *this;
    }
    RequestDesc& bank(u32 nameIndex, u32 group) { return set(84, nameIndex, 4).set(30, group, 2); }
    // Only the low 16 bits are stored, so -1 gives 0xFFFF, the constructor's value for no link.
    RequestDesc& link(s32 next) { return set(28, static_cast<u32>(next), 2); }
    RequestDesc& kind(u32 k) { return set(8, k, 4); }
    RequestDesc& limit(u32 max, u32 priority, u32 stealEqual) {
        return set(24, max, 1).set(20, priority, 1).set(21, stealEqual, 1);
    }
};

// The outer size becomes the count in the header, while the words of the entries are simply
// joined. Each entry must therefore have the exact length its table calls for.
struct Tables {
    std::vector<std::vector<u32>> a, b, c, d;  // entries as words, indices included
};

inline std::vector<u8> requestBytes(const std::vector<RequestDesc>& records, const std::vector<std::string>& names,
                                    const Tables& t = {}) {
    std::vector<u8> b = {'S', 'R', 'Q', 'R'};
    append(b, 3, 4);
    append(b, static_cast<u32>(records.size()), 4);
    append(b, static_cast<u32>(t.a.size()), 4);
    append(b, static_cast<u32>(t.b.size()), 4);
    append(b, static_cast<u32>(t.c.size()), 4);
    append(b, static_cast<u32>(t.d.size()), 4);
    append(b, 0, 4);
    // Placeholders at bytes 32 to 51: the name table's offset, then those of tables a to d. An
    // empty table keeps 0xFFFFFFFF.
    for (int i = 0; i < 5; ++i) append(b, 0xFFFFFFFF, 4);
    for (const RequestDesc& r : records) b.insert(b.end(), r.mRec.begin(), r.mRec.end());
    put(b, 32, static_cast<u32>(b.size()), 4);
    const size_t table = b.size();
    // All name slots are reserved before the first string, so that the table stays contiguous.
    // With one record and the names "ab" and "c", the table starts at 52 + 132 = 184 and the
    // strings at 192 and 195.
    for (size_t i = 0; i < names.size(); ++i) append(b, 0, 4);
    for (size_t i = 0; i < names.size(); ++i) {
        put(b, table + 4 * i, static_cast<u32>(b.size()), 4);
        b.insert(b.end(), names[i].begin(), names[i].end());
        b.push_back(0);
    }
    while (b.size() % 16) b.push_back(0);
    const std::vector<std::vector<u32>>* tables[4] = {&t.a, &t.b, &t.c, &t.d};
    for (u32 k = 0; k < 4; ++k) {
        if (tables[k]->empty()) continue;
        put(b, 36 + 4 * k, static_cast<u32>(b.size()), 4);
        for (const auto& e : *tables[k])
            for (u32 w : e) append(b, w, 4);
    }
    return b;
}

// One stream source entry and one stream request record of 140 bytes.
struct StreamSourceDesc {
    std::string mPath;
    u32 mClassId = 0;
    u32 mValues[6] = {0, 0, 2, 48000, 0xFFFFFFFF, 0xFFFFFFFF};  // size, frames, channels, rate, loop
    u32 mFormat = 3;
};

struct StreamRecordDesc {
    std::vector<u8> mRec = std::vector<u8>(140, 0);

    StreamRecordDesc(u32 number, u32 source, u32 sourceKind = 0) {
        set(0, number, 2);
        set(4, 1, 4);  // Bgm
        set(8, 1, 4);  // start
        set(12, sourceKind, 4);
        set(18, 0xFFFF, 2);
        set(20, 0xFFFF, 2);
        set(22, 0xFFFF, 2);
        set(24, 64, 1);
        set(32, 0xFFFF, 2);  // no link
        set(34, 64, 2);
        set(56, 0xFFFFFFFF, 4);
        set(60, 0xFFFFFFFF, 4);
        set(64, 0xFFFFFFFF, 4);
        set(92, source, 4);
        set(108, 0xFFFFFFFF, 4);
        set(112, 0xFFFF, 2);
        set(114, 0xFFFF, 2);
        set(128, 0xFFFFFFFF, 4);
    }
    StreamRecordDesc& set(u32 offset, u32 v, u32 bytes) {
        put(mRec, offset, v, bytes);
        return *this;
    }
    StreamRecordDesc& setF(u32 offset, f32 f) {
        putF(mRec, offset, f);
        return *this;
    }
};

// Unlike in requestBytes, the strings come last, after the tables. One source and one record
// without tables put the record at 92, its end at 232, and the path at 240 after padding.
inline std::vector<u8> streamRequestBytes(const std::vector<StreamSourceDesc>& sources,
                                          const std::vector<StreamRecordDesc>& records, const Tables& t = {}) {
    std::vector<u8> b = {'S', 'T', 'Q', 'R'};
    append(b, 2, 4);
    append(b, static_cast<u32>(sources.size()), 4);
    append(b, static_cast<u32>(records.size()), 4);
    append(b, static_cast<u32>(t.a.size()), 4);
    append(b, static_cast<u32>(t.b.size()), 4);
    append(b, static_cast<u32>(t.c.size()), 4);
    append(b, static_cast<u32>(t.d.size()), 4);
    // The header's own length, which is also where the source entries start.
    append(b, 56, 4);
    for (int i = 0; i < 5; ++i) append(b, 0xFFFFFFFF, 4);
    for (const StreamSourceDesc& s : sources) {
        // Holds the place of the path offset, the first word of each 36-byte entry, until the last
        // loop patches it at 56 + 36 * j.
        append(b, 0, 4);
        for (u32 v : s.mValues) append(b, v, 4);
        append(b, s.mClassId, 4);
        append(b, s.mFormat, 4);
    }
    put(b, 36, static_cast<u32>(b.size()), 4);
    for (const StreamRecordDesc& r : records) b.insert(b.end(), r.mRec.begin(), r.mRec.end());
    while (b.size() % 16) b.push_back(0);
    const std::vector<std::vector<u32>>* tables[4] = {&t.a, &t.b, &t.c, &t.d};
    for (u32 k = 0; k < 4; ++k) {
        if (tables[k]->empty()) continue;
        put(b, 40 + 4 * k, static_cast<u32>(b.size()), 4);
        for (const auto& e : *tables[k])
            for (u32 w : e) append(b, w, 4);
    }
    for (size_t j = 0; j < sources.size(); ++j) {
        put(b, 56 + 36 * j, static_cast<u32>(b.size()), 4);
        b.insert(b.end(), sources[j].mPath.begin(), sources[j].mPath.end());
        b.push_back(0);
    }
    return b;
}

}  // namespace sound_files
