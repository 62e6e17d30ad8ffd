#pragma once
// Builds archive files in the layout rArchive loads: plain archives
// ("ARC\0") whose members are compressed with zlib as they are added, and
// reference archives ("ARCS") that only name resources by class and path.
// Members are written in the order they were added, their data right after
// the entry table, one after the other.
//
// What the loader would refuse is refused here: paths that are empty,
// longer than 63 characters or leave the resource folders, classes that are
// not concrete resource classes, empty members (no resource loads from zero
// bytes), members of 512 MB or more, more than 65535 members and files of
// 4 GB or more.

#include <vector>

#include "engine/base/VxTypes.h"

class VxDTI;
class VxStream;

class rArchiveWriter {
public:
    // Plain archives with kind MAGIC_ARC, reference archives with MAGIC_ARCS.
    explicit rArchiveWriter(u32 magic);
    rArchiveWriter(const rArchiveWriter&) = delete;
    rArchiveWriter& operator=(const rArchiveWriter&) = delete;

    // A member of a plain archive: its bytes compressed at the zlib level
    // (0-9, -1 for zlib's default), its quality (0-7).
    bool add(const VxDTI* dti, const char* path, const void* data, u32 size, u32 quality = 2, int level = -1);
    // A member of a reference archive.
    bool addReference(const VxDTI* dti, const char* path);

    u32 getCount() const { return static_cast<u32>(mEntries.size()); }
    // The archive's bytes.
    bool write(VxStream* out) const;
    bool build(std::vector<u8>* out) const;

private:
    struct Entry {
        char mPath[64];
        u32 mClassId;
        u32 mSize;
        u32 mQuality;
        u32 mHash;
        std::vector<u8> mData;
    };
    bool checkMember(const VxDTI* dti, const char* path) const;

    u32 mMagic;
    std::vector<Entry> mEntries;
};
