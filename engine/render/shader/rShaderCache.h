#pragma once
// A shader cache file ("sch"): one compiled combination with up to six stage
// programs and the key record that says what it was built for. Read when
// dynamic shader loading finds no combination in the packages, under
// "sc\\<platform>\\<folder>\\<crc><fnv>".
//
// File (little-endian): 0x00 "SCH\0", 0x04 u16 53, 0x06 u16 36, 0x08 FNV
// key, 0x0C CRC key, 0x10 -, 0x14 four vertex-format name hashes, 0x24 the
// layout-set word, 0x28 -, 0x2C six program entries of 12 bytes (size
// word: size in bits 10-31, below 1024 none; cache key; file offset) in
// the order vertex, pixel, geometry, hull, domain, compute, 0x74 the
// 160-bit source digest (five words), 0x88 the key record:
//   0 FNV, 4 CRC, 8 kind (9), 12 size (56 + 8 x pairs), 16 technique name
//   hash, 20 four selector hashes, 36 extra word, 40 -, 44 u16 pass, 46 u16
//   pair count, 48 pairs (object name hash, value), 8 spare bytes.
//   Pair value by the object's kind: constant block, offset of its data
//   from the record's start (0 none); texture, its key word; function, the
//   name hash of the bound function.
//
// Loading checks every offset and size against the file, resolves the key
// record through the shader system (every name must still resolve, the
// record must reproduce its keys) and compares the digest of the sources:
// a file built from other sources is refused.
//
// Loaded on the thread that asks for a combination, under the shader
// system's lock.

#include <vector>

#include "engine/core/cResource.h"
#include "engine/render/shader/sShader2.h"

class rShaderCache : public cResource {
    VX_DTI_DECLARE(rShaderCache)

public:
    static constexpr u32 kMagic = 0x00484353;  // "SCH\0"
    static constexpr u16 kVersion = 53;
    static constexpr u16 kVersion2 = 36;
    static constexpr u32 kKeyRecordOffset = 0x88;
    static constexpr u32 kKeyRecordBase = 56;
    static constexpr u32 kAttr = 16;

    rShaderCache();
    ~rShaderCache() override = default;

    const char* getExtension() const override { return "sch"; }
    bool load(VxStream* stream) override;
    bool loadFromMemory(const u8* bytes, u32 size);

    // Reads the key record of an image and resolves its names (without the
    // validation); false when it does not fit the file or a name does not
    // resolve. Data addresses point into `bytes`.
    static bool resolveKeyRecord(const u8* bytes, u32 size, sShader2::KeyRecord* out);
    // The digest of an image's key record as the running shader system
    // computes it (what a writer stores).
    static bool computeDigest(const u8* bytes, u32 size, u32 out[5]);

    u32 getFnv() const { return mFnv; }
    u32 getCrc() const { return mCrc; }
    // Six programs in stage order (code null: none).
    const sShader2::Blob* getBlobs() const { return mBlobs; }
    // Four vertex-format ids, then the layout-set word.
    const u32* getSelectors() const { return mSelectors; }
    const sShader2::KeyRecord& getKeyRecord() const { return mRecord; }

private:
    std::vector<u8> mImage;
    u32 mFnv = 0;
    u32 mCrc = 0;
    sShader2::Blob mBlobs[sShader2::kStageNum] = {};
    u32 mSelectors[sShader2::kStreamNum + 1] = {};
    sShader2::KeyRecord mRecord;
};
