/*
 * Loads a convex hull's vertices, neighbour lists, box and four sphere floats from a stream, and
 * saves them in the same order. Neighbours live in one flat table with a fixed stride per vertex,
 * while the file holds just the used entries. Loading checks counts and indices on local arrays
 * and hands them to the members at the end, so a hull is either complete or empty once the header
 * has been accepted.
 */
#include "engine/collision/rConvexHull.h"

#include <cstring>
#include <vector>

#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"

VX_DTI_DEFINE(rConvexHull, cResource, 0);

rConvexHull::rConvexHull() { mAttr = 22; }

rConvexHull::~rConvexHull() { rConvexHull::unload(); }

// Leaves an empty hull and can be called repeatedly. mMagic and mVersion are not touched, which
// lets load call it after setting them.
void rConvexHull::unload() {
    mpVertices.reset();
    mpNeighbourNum.reset();
    mpNeighbours.reset();
    mVertexNum = 0;
    mStride = 0;
    mBoxMin = VxVector4{0, 0, 0, 0};
    mBoxMax = VxVector4{0, 0, 0, 0};
    for (f32& v : mSphere) v = 0.0f;
}

bool rConvexHull::load(VxStream* stream) {
    if (!stream) return false;
    VxStreamReader reader(stream, 4096);
    mMagic = reader.readU32();
    // The file gives the version a full word, but its low byte alone is kept and compared.
    mVersion = static_cast<u8>(reader.readU32() & 0xFFu);
    if (mMagic != kMagic || mVersion != kVersion) {
        reader.close();
        return false;
    }
    unload();
    const u32 n = reader.readU32();
    // Checked before n sizes any allocation.
    if (n > kMaxTableEntries) {
        reader.close();
        return false;
    }
    auto vertices = std::make_unique<VxVector4[]>(n);
    for (u32 i = 0; i < n; ++i) {
        vertices[i].x = reader.readF32();
        vertices[i].y = reader.readF32();
        vertices[i].z = reader.readF32();
        vertices[i].w = 0.0f;
    }
    auto counts = std::make_unique<u32[]>(n);
    for (u32 i = 0; i < n; ++i) counts[i] = reader.readU32();
    const u32 stride = reader.readU32();
    // Multiplied in 64 bits: 65536 * 65536 would wrap to 0 in 32 bits and pass the limit.
    const u64 entries = static_cast<u64>(n) * stride;
    bool valid = entries <= kMaxTableEntries;
    // A count above the stride would run into the next vertex's row, or past the table for the
    // last one.
    for (u32 i = 0; valid && i < n; ++i) valid = counts[i] <= stride;
    if (!valid) {
        reader.close();
        return false;
    }
    // Row i starts at i * stride, so with a stride of 6 neighbour 1 of vertex 2 is entry 13. Slots
    // past a vertex's count stay 0.
    auto table = std::make_unique<u32[]>(entries);
    for (u32 i = 0; valid && i < n; ++i) {
        for (u32 k = 0; k < counts[i]; ++k) {
            const u32 index = reader.readU32();
            // A bad index still lets this row finish, which stays within the table; the outer loop
            // then stops.
            if (index >= n) valid = false;
            table[static_cast<u64>(i) * stride + k] = index;
        }
    }
    if (!valid) {
        reader.close();
        return false;
    }
    // The maximum corner comes before the minimum in the file, and save keeps that order.
    mBoxMax = VxVector4{reader.readF32(), 0, 0, 0};
    mBoxMax.y = reader.readF32();
    mBoxMax.z = reader.readF32();
    mBoxMin.x = reader.readF32();
    mBoxMin.y = reader.readF32();
    mBoxMin.z = reader.readF32();
    for (f32& v : mSphere) v = reader.readF32();
    reader.close();
    mVertexNum = n;
    mStride = stride;
    mpVertices = std::move(vertices);
    mpNeighbourNum = std::move(counts);
    mpNeighbours = std::move(table);
    return true;
}

namespace {

// Shifting puts the low byte first whatever the machine's own byte order.
void convexHullPut32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void putF32(std::vector<u8>& out, f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    convexHullPut32(out, v);
}

}  // namespace

bool rConvexHull::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out;
    convexHullPut32(out, mMagic);
    convexHullPut32(out, mVersion);
    convexHullPut32(out, mVertexNum);
    for (u32 i = 0; i < mVertexNum; ++i) {
        putF32(out, mpVertices[i].x);
        putF32(out, mpVertices[i].y);
        putF32(out, mpVertices[i].z);
    }
    for (u32 i = 0; i < mVertexNum; ++i) convexHullPut32(out, mpNeighbourNum[i]);
    convexHullPut32(out, mStride);
    for (u32 i = 0; i < mVertexNum; ++i)
        for (u32 k = 0; k < mpNeighbourNum[i]; ++k) convexHullPut32(out, getNeighbour(i, k));
    putF32(out, mBoxMax.x);
    putF32(out, mBoxMax.y);
    putF32(out, mBoxMax.z);
    putF32(out, mBoxMin.x);
    putF32(out, mBoxMin.y);
    putF32(out, mBoxMin.z);
    for (f32 v : mSphere) putF32(out, v);
    // A stream that cannot take every byte fails the save rather than
    // leaving a cut file behind a success.
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}
