/*
 * Collects archive members in memory and serialises them in one go. add compresses a member's
 * bytes and addReference computes its key, both after checkMember has accepted the class and path
 * for this kind of archive. build lays out header, table and data from the collected entries, and
 * write sends that result to a stream. build changes no entry and starts from an emptied vector,
 * so it can be repeated after further members are added.
 */
#include "engine/core/rArchiveWriter.h"

#include <zlib.h>

#include <cstring>

#include "engine/core/VxCrc.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxStream.h"
#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"

namespace {

void putU16(std::vector<u8>* out, u32 value) {
    out->push_back(static_cast<u8>(value));
    out->push_back(static_cast<u8>(value >> 8));
}

void putU32(std::vector<u8>* out, u32 value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<u8>(value >> (8 * i)));
}

}  // namespace

rArchiveWriter::rArchiveWriter(u32 magic) : mMagic(magic) {}

bool rArchiveWriter::checkMember(const VxDTI* dti, const char* path) const {
    if (mMagic != rArchive::MAGIC_ARC && mMagic != rArchive::MAGIC_ARCS) return false;
    if (!dti || !dti->isKindOf(&cResource::DTI) || dti->isAbstract()) return false;
    if (!path || !*path || std::strlen(path) >= rArchive::kPathFieldSize) return false;
    char normalized[cResource::kPathSize];
    if (!sResource::normalizePath(normalized, path) || !VxFile::isContainedPath(normalized)) return false;
    // Tested before the new entry is pushed, so the count stops at 65535, the largest value the
    // header's u16 can hold.
    return mEntries.size() < 0xFFFF;
}

bool rArchiveWriter::add(const VxDTI* dti, const char* path, const void* data, u32 size, u32 quality, int level) {
    if (mMagic != rArchive::MAGIC_ARC || !checkMember(dti, path)) return false;
    if (!data || size == 0 || size > rArchive::kSizeMask || quality > 7) return false;
    // Value initialisation zeroes the path field, so the copy stays terminated and its tail is
    // zero; build writes all 64 bytes.
    Entry entry{};
    std::strncpy(entry.mPath, path, sizeof(entry.mPath) - 1);
    entry.mClassId = dti->getId();
    entry.mSize = size;
    entry.mQuality = quality;
    // compressBound gives the worst-case length for the buffer. compress2 then sets length to the
    // bytes it really used and the vector shrinks to that.
    uLongf length = compressBound(size);
    entry.mData.resize(length);
    if (compress2(entry.mData.data(), &length, static_cast<const Bytef*>(data), size, level) != Z_OK) return false;
    entry.mData.resize(length);
    mEntries.push_back(std::move(entry));
    return true;
}

bool rArchiveWriter::addReference(const VxDTI* dti, const char* path) {
    if (mMagic != rArchive::MAGIC_ARCS || !checkMember(dti, path)) return false;
    Entry entry{};
    std::strncpy(entry.mPath, path, sizeof(entry.mPath) - 1);
    u64 key;
    if (!sResource::makeKey(dti, path, &key)) return false;
    entry.mClassId = static_cast<u32>(key >> 32);
    entry.mHash = static_cast<u32>(key);
    mEntries.push_back(std::move(entry));
    return true;
}

bool rArchiveWriter::build(std::vector<u8>* out) const {
    if (!out) return false;
    out->clear();
    putU32(out, mMagic);
    putU16(out, rArchive::kVersion);
    putU16(out, static_cast<u32>(mEntries.size()));
    if (mMagic == rArchive::MAGIC_ARCS) {
        for (const Entry& entry : mEntries) {
            putU32(out, entry.mHash);
            putU32(out, entry.mClassId);
        }
        return true;
    }
    // Data starts behind the whole table: two members give 8 + 2 * 80 = 168, and if the first
    // compresses to 100 bytes the second starts at 268. The sum is kept in 64 bits so that the
    // limit test below cannot wrap.
    u64 offset = rArchive::kHeaderSize + static_cast<u64>(mEntries.size()) * rArchive::kEntrySize;
    for (const Entry& entry : mEntries) {
        if (offset + entry.mData.size() > 0xFFFFFFFFull) return false;
        out->insert(out->end(), entry.mPath, entry.mPath + sizeof(entry.mPath));
        putU32(out, entry.mClassId);
        putU32(out, static_cast<u32>(entry.mData.size()));
        // add limits the size to 29 bits and the quality to 3, so the two never overlap: 4096
        // bytes at quality 2 give 0x40001000.
        putU32(out, entry.mSize | (entry.mQuality << rArchive::kQualityShift));
        putU32(out, static_cast<u32>(offset));
        offset += entry.mData.size();
    }
    for (const Entry& entry : mEntries) out->insert(out->end(), entry.mData.begin(), entry.mData.end());
    return true;
}

bool rArchiveWriter::write(VxStream* out) const {
    std::vector<u8> bytes;
    if (!out || !build(&bytes)) return false;
    u64 done = 0;
    while (done < bytes.size()) {
        const u64 left = bytes.size() - done;
        // The stream's write takes a 32-bit count, so the bytes go out in pieces of at most 1 GB.
        // A short write fails the call and leaves the earlier pieces in the stream.
        const u32 piece = left > 0x40000000ull ? 0x40000000u : static_cast<u32>(left);
        if (out->write(bytes.data() + done, piece) != piece) return false;
        done += piece;
    }
    return true;
}
