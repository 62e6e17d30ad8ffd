#pragma once
// What the preset files (reverb and equaliser presets) share: their header
// and whole-file reader, and the identifier index:
// identifier -> entry number, 0xFFFF for none, sized by the largest
// identifier (0xFFFFFFFF means no identifier). A later entry of one
// identifier wins. Without an index (identifiers too large for it) a
// lookup searches the entries in order.

#include <vector>

#include "engine/base/VxTypes.h"

class VxStream;

// The fields of a preset file's 12-byte header after its magic: version 1,
// a spare byte, the entry count and a word kept as it is.
struct cSoundPresetHeader {
    u8 mVersion = 0;
    u8 mSpare = 0;
    u16 mCount = 0;
    u32 mHeaderWord = 0;
};

// A preset file read whole: the header, then the entries.
struct cSoundPresetFile {
    static constexpr u32 kHeaderBytes = 12;
    cSoundPresetHeader mHeader;
    std::vector<u8> mBlock;

    // Reads the whole stream; false for a short file, another magic or
    // version, or entries the file does not hold.
    bool read(VxStream* stream, const char (&magic)[5], u32 entryBytes);
    const u8* entry(u32 i, u32 entryBytes) const { return mBlock.data() + kHeaderBytes + i * entryBytes; }
};

class cSoundPresetIndex {
public:
    static constexpr u32 kNoId = 0xFFFFFFFF;
    static constexpr u16 kNone = 0xFFFF;

    // False when the identifiers do not fit a 16-bit index; lookups then
    // search linearly.
    bool build(const std::vector<u32>& ids) {
        mIds = ids;
        mIndex.clear();
        u32 highest = 0;
        for (u32 id : ids)
            if (id != kNoId && id > highest) highest = id;
        if (highest >= kNone || ids.size() >= kNone) return false;
        mIndex.assign(highest + 1, kNone);
        for (u32 i = 0; i < ids.size(); ++i)
            if (ids[i] != kNoId) mIndex[ids[i]] = static_cast<u16>(i);
        return true;
    }
    // The entry number of the identifier, or -1.
    s32 find(u32 id) const {
        if (!mIndex.empty()) {
            if (id >= mIndex.size() || mIndex[id] == kNone || mIndex[id] >= mIds.size()) return -1;
            return mIndex[id];
        }
        for (u32 i = 0; i < mIds.size(); ++i)
            if (mIds[i] == id) return static_cast<s32>(i);
        return -1;
    }
    u32 getIndexNum() const { return static_cast<u32>(mIndex.size()); }

private:
    std::vector<u32> mIds;
    std::vector<u16> mIndex;
};
