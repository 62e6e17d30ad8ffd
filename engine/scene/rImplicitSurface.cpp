/*
 * Reads a surface in file order: magic, version, primitive count, primitive records, vertex block,
 * index block. Everything stays in locals until each primitive's index range has been checked;
 * only then does load call unload and take over the new data, so a refused file leaves the held
 * surface as it was. The object owns the primitive array and holds a reference to each buffer,
 * which unload gives back.
 */
#include "engine/scene/rImplicitSurface.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE(rImplicitSurface, cResource, 0);

namespace {

void refuse(const char* path, const char* what) {
    std::fprintf(stderr, "implicit surface %s: %s\n", path && *path ? path : "(stream)", what);
}

// A short read returns false and leaves the value untouched.
bool readU32(VxStream* stream, u32* value) {
    u8 b[4];
    if (stream->read(b, 4) != 4) return false;
    *value = readLE32(b);
    return true;
}

// Reads a block of `size` bytes in pieces, so the memory taken follows the
// bytes that are there rather than the size the file claims.
bool readBlock(VxStream* stream, u32 size, std::vector<u8>* out) {
    constexpr u32 kPiece = 0x10000;
    out->clear();
    u8 piece[kPiece];
    while (out->size() < size) {
        // A size of 150000 is read as 65536, 65536 and 18928 bytes. A short piece ends the read
        // with false, and the earlier pieces stay in the output.
        const u32 want = std::min<u32>(kPiece, size - static_cast<u32>(out->size()));
        if (stream->read(piece, want) != want) return false;
        out->insert(out->end(), piece, piece + want);
    }
    return true;
}

VxVector4 readCorner(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }

}  // namespace

rImplicitSurface::rImplicitSurface() { mAttr = 16; }

rImplicitSurface::~rImplicitSurface() { unload(); }

void rImplicitSurface::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    // Read-only because the count has to match the length of the primitive array, which only load
    // and unload change.
    list->addMember<VX_TYPE_U32>(this, "mPrimitiveInfoNum", &mPrimitiveInfoNum, VxProperty::ATTR_READONLY);
}

void rImplicitSurface::unload() {
    if (mpVertexBuffer) mpVertexBuffer->release();
    if (mpIndexBuffer) mpIndexBuffer->release();
    // Clearing the pointers makes a second call harmless, as when the destructor runs after an
    // unload.
    mpVertexBuffer = nullptr;
    mpIndexBuffer = nullptr;
    delete[] mpPrimitiveInfo;
    mpPrimitiveInfo = nullptr;
    mPrimitiveInfoNum = 0;
}

bool rImplicitSurface::load(VxStream* stream) {
    if (!stream) return false;
    u32 magic = 0, version = 0, count = 0;
    if (!readU32(stream, &magic) || !readU32(stream, &version) || magic != kMagic || version != kVersion) {
        refuse(mPath, "not an implicit surface file");
        return false;
    }
    if (!readU32(stream, &count)) {
        refuse(mPath, "no primitive count");
        return false;
    }
    std::vector<u8> records;
    u8 record[kPrimitiveFileSize];
    // Records are taken one at a time, so an overstated count stops at the first missing record
    // before any memory is sized by it.
    for (u32 i = 0; i < count; ++i) {
        if (stream->read(record, kPrimitiveFileSize) != kPrimitiveFileSize) {
            refuse(mPath, "fewer primitives than the count");
            return false;
        }
        records.insert(records.end(), record, record + kPrimitiveFileSize);
    }
    u32 vertexSize = 0, indexSize = 0;
    std::vector<u8> vertices, indices;
    if (!readU32(stream, &vertexSize) || !readBlock(stream, vertexSize, &vertices) || !readU32(stream, &indexSize) ||
        !readBlock(stream, indexSize, &indices)) {
        refuse(mPath, "the file ends inside its data");
        return false;
    }
    // The array belongs to no member yet, so an early return after this point must delete it. A
    // count of 0 still gives a non-null pointer and passes the check.
    PrimitiveInfo* prims = new (std::nothrow) PrimitiveInfo[count];
    if (!prims) {
        refuse(mPath, "no memory for the primitives");
        return false;
    }
    // Indices are two bytes wide: a block of 1000 bytes holds 500. A primitive from 480 with 20
    // indices just fits, and one with 30 is refused. The sum is made in 64 bits so that a large
    // start cannot wrap below the limit.
    const u64 indexNum = indexSize / 2;
    const sShader2* shader = sShader2::getInstance();
    for (u32 i = 0; i < count; ++i) {
        const u8* r = records.data() + static_cast<size_t>(i) * kPrimitiveFileSize;
        PrimitiveInfo& p = prims[i];
        // The record stores the maximum corner before the minimum one, each as three floats; the
        // fourth component is set to 0.
        p.mBoxMax = readCorner(r);
        p.mBoxMin = readCorner(r + 12);
        p.mStartIndex = readLE32(r + 24);
        p.mIndexCount = readLE32(r + 28);
        p.mBaseVertex = readLE32(r + 32);
        p.mStride = readLE32(r + 36);
        const u32 id = readLE32(r + 40);
        // The identifier is resolved once, at load time, and not kept. Without a shader system the
        // primitive gets 0.
        p.mShaderId = shader ? shader->findObject(id) : 0u;
        // A primitive drawing indices past the block would read beyond the
        // index buffer.
        if (static_cast<u64>(p.mStartIndex) + p.mIndexCount > indexNum) {
            delete[] prims;
            refuse(mPath, "a primitive reaches past the index data");
            return false;
        }
    }
    // Must come after the last check and before the members are set, since it releases whatever
    // they hold.
    unload();
    mpPrimitiveInfo = prims;
    mPrimitiveInfoNum = count;
    // A block of size 0 still gets a buffer object, created with null data.
    mpVertexBuffer =
        new nDraw::VertexBuffer(vertexSize, nDraw::Buffer::USAGE_STATIC, vertices.empty() ? nullptr : vertices.data());
    mpIndexBuffer =
        new nDraw::IndexBuffer(indexSize, nDraw::Buffer::USAGE_STATIC, indices.empty() ? nullptr : indices.data());
    return true;
}
