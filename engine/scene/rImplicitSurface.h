#pragma once
// A closed surface ("is") as an indexed triangle mesh in device buffers,
// split into primitives that each carry a bounding box. The fog volumes
// draw it, primitive by primitive and culled by the view, into their depth
// targets. Read only: it loads from its file and is never saved.
//
// File (little-endian): magic "IS_n", u32 version 0, u32 primitive count,
// per primitive 44 bytes (box maximum xyz, box minimum xyz, start index,
// index count, base vertex, vertex stride word, shader-object id), then a
// u32 size and that many vertex bytes, then a u32 size and that many bytes
// of 16-bit indices. A file that is not one, ends early, or has a primitive
// reaching past its index block is refused and the resource keeps what it
// held. Loading runs on one thread.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

namespace nDraw {
class VertexBuffer;
class IndexBuffer;
}  // namespace nDraw

class rImplicitSurface : public cResource {
    VX_DTI_DECLARE(rImplicitSurface)

public:
    static constexpr u32 kMagic = 0x6e5f5349;  // "IS_n"
    static constexpr u32 kVersion = 0;
    static constexpr u32 kPrimitiveFileSize = 44;

    struct PrimitiveInfo {
        u32 mStride;  // low byte: the vertex stride in bytes (the first record's is used)
        u32 mBaseVertex;
        u32 mStartIndex;
        u32 mIndexCount;
        VxVector4 mBoxMin;  // w 0
        VxVector4 mBoxMax;  // w 0
        u32 mShaderId;  // resolved against the loaded shader package; 0 when it has no such object
    };

    rImplicitSurface();
    ~rImplicitSurface() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "is"; }
    bool load(VxStream* stream) override;
    // Drops the buffers and the records.
    void unload() override;

    u32 getPrimitiveNum() const { return mPrimitiveInfoNum; }
    const PrimitiveInfo* getPrimitive(u32 i) const { return i < mPrimitiveInfoNum ? &mpPrimitiveInfo[i] : nullptr; }
    nDraw::VertexBuffer* getVertexBuffer() const { return mpVertexBuffer; }
    nDraw::IndexBuffer* getIndexBuffer() const { return mpIndexBuffer; }

    u32 mPrimitiveInfoNum = 0;

private:
    nDraw::VertexBuffer* mpVertexBuffer = nullptr;
    nDraw::IndexBuffer* mpIndexBuffer = nullptr;
    PrimitiveInfo* mpPrimitiveInfo = nullptr;
};
