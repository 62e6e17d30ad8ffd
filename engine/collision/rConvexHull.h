#pragma once
// Convex hull resource ("hul"): a point cloud with the adjacency graph of
// its vertices, prepared offline, with its local box and bounding sphere.
// The hull shape walks the graph for its support point. Loaded once; read
// by any thread afterwards.

#include <memory>

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rConvexHull : public cResource {
    VX_DTI_DECLARE(rConvexHull)

public:
    static constexpr u32 kMagic = 0x004C5548u;  // "HUL\0"
    static constexpr u8 kVersion = 2;
    // Larger tables than this are refused rather than allocated.
    static constexpr u64 kMaxTableEntries = u64{1} << 26;

    rConvexHull();
    ~rConvexHull() override;

    const char* getExtension() const override { return "hul"; }
    // False for another magic or version byte, and for a hull whose graph
    // does not fit its own counts (a count above the stride, an index past
    // the vertices) or is too large to hold; the resource is then empty.
    bool load(VxStream* stream) override;
    // False when the stream does not take every byte.
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getVertexNum() const { return mVertexNum; }
    const VxVector4& getVertex(u32 i) const { return mpVertices[i]; }
    u32 getNeighbourNum(u32 i) const { return mpNeighbourNum[i]; }
    u32 getNeighbour(u32 i, u32 k) const { return mpNeighbours[static_cast<u64>(i) * mStride + k]; }

    u32 mMagic = kMagic;
    u8 mVersion = kVersion;
    u32 mVertexNum = 0;
    std::unique_ptr<VxVector4[]> mpVertices;
    std::unique_ptr<u32[]> mpNeighbourNum;
    u32 mStride = 0;
    std::unique_ptr<u32[]> mpNeighbours;
    VxVector4 mBoxMin{0, 0, 0, 0};
    VxVector4 mBoxMax{0, 0, 0, 0};
    f32 mSphere[4] = {0, 0, 0, 0};
};
