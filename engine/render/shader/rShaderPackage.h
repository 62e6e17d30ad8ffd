#pragma once
// A combination package ("spkg"): many compiled combinations of the shader
// package, with their vertex, pixel and geometry programs and input
// layouts, found by shader key. One is loaded for the root and one for the
// current area.
//
// File (little-endian): a 36-byte header, the table block (header word 0x20
// less 36 bytes, from file offset 36), then the body (header word 0x1C
// bytes of program code); the file is exactly those two sizes long.
//   header: 0x00 "SPK\0", 0x04 package stamp (the shader package's), 0x08
//   u16 36, 0x0A u16 combinations, 0x0C u16 vertex programs, 0x0E u16
//   pixel programs, 0x10 u16 geometry programs, 0x12 u16 input layouts,
//   0x14 u32 table count (kept), 0x18 -, 0x1C body size, 0x20 header and
//   table size.
//   table block (offsets from its start, 0 = none): 0x00 binding words,
//   0x04 items, 0x08 layout records (24 bytes: four vertex-format name
//   hashes, a word, room for the layout), 0x0C vertex, 0x10 pixel, 0x14
//   geometry program entries (12 bytes: size word, size in bits 10-31,
//   below 1024 no program; cache key; body offset), 0x18 chain entries (16
//   bytes: FNV key, CRC key, next index (0 ends), record index (< 0: no
//   record)), 0x1C 4096 bucket heads (bucket = FNV & 0xFFF; 0 empty, bucket
//   0 always starts at entry 0), 0x401C the combination records (68 bytes,
//   indices in place of addresses: first binding word, vertex, pixel,
//   geometry (-1 none) and layout entries, first item).
//
// Loading checks every index and offset against the file (chains that loop
// included) and builds everything into side tables: programs and layouts
// are made at once and the body is not kept. A package whose stamp is not
// the shader system's is refused.
//
// Loaded on the frame thread; read by any thread afterwards.

#include <vector>

#include "engine/core/cResource.h"
#include "engine/render/shader/sShader2.h"

class rShaderPackage : public cResource {
    VX_DTI_DECLARE(rShaderPackage)

public:
    static constexpr u32 kMagic = 0x004B5053;  // "SPK\0"
    static constexpr u32 kHeaderSize = 36;
    static constexpr u32 kBucketNum = 4096;
    static constexpr u32 kRecordStart = 0x401C;
    static constexpr u32 kRecordSize = 68;
    static constexpr u32 kChainSize = 16;
    static constexpr u32 kLayoutSize = 24;
    static constexpr u32 kProgramSize = 12;
    static constexpr u32 kAttr = 16;

    rShaderPackage();
    ~rShaderPackage() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "spkg"; }
    bool load(VxStream* stream) override;
    // The whole file, checked against the running shader system.
    bool loadFromMemory(const u8* bytes, u32 size);

    // The record of the FNV key (null for 0, an unknown key or an entry
    // without a record).
    const sShader2::Combination* findByHash(u32 fnv) const;
    // The record of both keys (null when both are 0).
    const sShader2::Combination* find(u32 fnv, u32 crc) const;

    // Whether the key has an entry, and its record (null for an entry
    // without one).
    bool findEntry(u32 fnv, const sShader2::Combination** record) const;
    // Chain entries reachable from the buckets, for the conflict list.
    u32 getEntryCount() const { return static_cast<u32>(mReachable.size()); }
    u32 getEntryKey(u32 i) const { return mChain[mReachable[i]].mFnv; }
    const sShader2::Combination* getEntryRecord(u32 i) const;

    u16 ShaderNum = 0;
    u16 VertexShaderNum = 0;
    u16 PixelShaderNum = 0;
    u16 GeometryShaderNum = 0;
    u16 InputLayoutNum = 0;
    u32 ShaderTableNum = 0;
    u32 BodySize = 0;

private:
    struct Chain {
        u32 mFnv;
        u32 mCrc;
        u32 mNext;
        s32 mRecord;
    };
    void clear();
    u32 head(u32 bucket) const { return mHeads[bucket]; }

    u8 mHeader[kHeaderSize] = {};
    std::vector<u32> mHeads;  // chain index + 1 of each bucket's first entry, 0 empty
    std::vector<Chain> mChain;
    std::vector<u32> mReachable;
    std::vector<sShader2::Combination> mRecords;
    std::vector<u32> mWords;  // binding words and items of the records
    std::vector<platform::gpu::Shader*> mPrograms[3];  // vertex, pixel, geometry
    std::vector<platform::gpu::InputLayout*> mLayouts;
};
