#pragma once
// A vertices file ("vts"): mVertexNum records of 16 bytes (f32 x, y, z and a
// word not read); the simple effect unit places one particle on each.
//
// File: magic "VTS\0", version 0x20080811, u32 data size n, u32 vertex
// count, then n bytes. A file whose data does not fit the bytes read, or
// whose count needs more than the data, is refused and the resource keeps
// what it held. Loading runs on one thread; a loaded resource is read-only.

#include "engine/core/cResource.h"

class rVertices : public cResource {
    VX_DTI_DECLARE(rVertices)

public:
    static constexpr u32 kMagic = 0x00535456;  // "VTS\0"
    static constexpr u32 kVersion = 0x20080811;
    static constexpr u32 kHeaderSize = 16;
    static constexpr u32 kVertexSize = 16;

    rVertices();
    ~rVertices() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "vts"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // A zero-filled block of n bytes in place of the old one; false for 0
    // bytes or on exhaustion (the old block then stays).
    bool allocData(u32 size);

    const u8* getData() const { return mpData; }
    u32 getDataSize() const { return mDataSize; }
    u32 getVertexNum() const { return mVertexNum; }

private:
    u32 getResourceSize() const { return mDataSize + static_cast<u32>(sizeof(*this)); }

    u8* mpData = nullptr;
    u32 mDataSize = 0;
    u32 mVertexNum = 0;
};
