/*
 * Lays out a shader cache file in one growing byte vector. The fixed part and the key record are
 * sized first, then constant data and program code are appended, and their offsets are patched
 * back into the pairs and program entries. sign() runs on the finished bytes, since the digest is
 * computed from the written key record.
 */
#include "engine/render/shader/rShaderCacheWriter.h"

#include "engine/render/shader/rShaderCache.h"

namespace {

// Overwrites four existing bytes, lowest first, so the vector must already reach pos + 4.
void put32(std::vector<u8>& b, size_t pos, u32 v) {
    for (u32 i = 0; i < 4; ++i) b[pos + i] = static_cast<u8>(v >> (8 * i));
}

}  // namespace

bool rShaderCacheWriter::write(std::vector<u8>* out) const {
    out->clear();
    if (mPairs.size() > 0xFFFF || mPass > 0xFFFF) return false;
    const u32 recordSize = rShaderCache::kKeyRecordBase + 8 * static_cast<u32>(mPairs.size());
    std::vector<u8>& b = *out;
    // Zero filling covers the fields not written below, such as the spare bytes and the entries of
    // absent programs.
    b.assign(rShaderCache::kKeyRecordOffset + recordSize, 0);
    put32(b, 0, rShaderCache::kMagic);
    b[4] = rShaderCache::kVersion;
    b[6] = rShaderCache::kVersion2;
    put32(b, 8, mFnv);
    put32(b, 12, mCrc);
    for (u32 s = 0; s < 4; ++s) put32(b, 0x14 + 4 * s, mSelectors[s]);
    put32(b, 0x24, mLayoutSet);
    for (u32 i = 0; i < 5; ++i) put32(b, 0x74 + 4 * i, mDigest[i]);
    const size_t r = rShaderCache::kKeyRecordOffset;
    put32(b, r, mRecordFnv);
    put32(b, r + 4, mRecordCrc);
    put32(b, r + 8, mRecordKind);
    put32(b, r + 12, recordSize);
    put32(b, r + 16, mTechniqueHash);
    for (u32 s = 0; s < 4; ++s) put32(b, r + 20 + 4 * s, mRecordSelectors[s]);
    put32(b, r + 36, mExtra);
    b[r + 44] = static_cast<u8>(mPass);
    b[r + 45] = static_cast<u8>(mPass >> 8);
    b[r + 46] = static_cast<u8>(mPairs.size());
    b[r + 47] = static_cast<u8>(mPairs.size() >> 8);
    for (size_t i = 0; i < mPairs.size(); ++i) {
        put32(b, r + 48 + 8 * i, mPairs[i].mObjectHash);
        u32 value = mPairs[i].mValue;
        if (!mPairs[i].mData.empty()) {
            // Data offsets count from the record's start, not the file's: with one pair the record
            // is 64 bytes long, so the first data block gets offset 64.
            value = static_cast<u32>(b.size() - r);
            const size_t at = b.size();
            b.resize(at + 4 * mPairs[i].mData.size());
            for (size_t w = 0; w < mPairs[i].mData.size(); ++w) put32(b, at + 4 * w, mPairs[i].mData[w]);
        }
        put32(b, r + 52 + 8 * i, value);
    }
    for (u32 s = 0; s < 6; ++s) {
        const Program& p = mPrograms[s];
        const size_t e = 0x2C + 12 * s;
        put32(b, e + 4, p.mKey);
        if (p.mCode.empty()) continue;
        // The size field has 22 bits, so code of 4194304 bytes or more does not fit. On this
        // failure the vector is left partly filled.
        if (p.mCode.size() >= (1u << 22)) return false;
        put32(b, e, static_cast<u32>(p.mCode.size()) << 10);
        put32(b, e + 8, static_cast<u32>(b.size()));
        b.insert(b.end(), p.mCode.begin(), p.mCode.end());
    }
    return true;
}

bool rShaderCacheWriter::sign(std::vector<u8>* bytes) {
    u32 digest[5];
    if (!rShaderCache::computeDigest(bytes->data(), static_cast<u32>(bytes->size()), digest)) return false;
    for (u32 i = 0; i < 5; ++i) put32(*bytes, 0x74 + 4 * i, digest[i]);
    return true;
}
