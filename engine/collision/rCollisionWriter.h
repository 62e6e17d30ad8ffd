#pragma once
// Writes collision mesh files ("sbc") from plain triangle lists: one
// primitive per triangle, every part and the top level indexed by a stored
// tree of four-wide or two-wide nodes, built by splitting the boxes along
// their widest axis. Content tools and tests make their meshes with it.

#include <vector>

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

namespace rCollisionWriter {

struct Triangle {
    u16 mVertex[3];
    u32 mAttribute;  // the face's attribute word
};

struct Part {
    std::vector<VxVector4> mVertices;
    std::vector<Triangle> mTriangles;
    u16 mId = 0;  // the part's identifier: parts that move together share one
};

// nodeKind 1: four-wide nodes; 2: two-wide nodes; kGrid: grids of
// cells × cells cells over each part and over the parts, items in packed
// 32-bit cells. Empty result for a mesh
// the format cannot hold (more than 65535 parts, attributes or
// vertices/triangles in a part, a vertex number past its part).
constexpr u32 kGrid = 100;
std::vector<u8> write(const std::vector<Part>& parts, u32 nodeKind = 2, u32 version = 2011120600, u16 cells = 4);

// A stored tree block ("BVHC") over the boxes, with leaves numbering them.
std::vector<u8> writeTree(const std::vector<VxVector4>& boxMin, const std::vector<VxVector4>& boxMax, u32 nodeKind);

// A packed "grco" block of nx × nz cells over the bounds, each box listed
// in every cell it covers, as 32-bit items or (itemKind 1) 16-bit ones.
std::vector<u8> writeGrid(const VxVector4& boundsMin, const VxVector4& boundsMax, u16 nx, u16 nz,
                          const std::vector<VxVector4>& boxMin, const std::vector<VxVector4>& boxMax, u8 itemKind = 0);

// A height field ("sbch" file) over the box: heights of the
// (nx + 1) × (nz + 1) vertices, row by row, and quads of cells; every cell
// lists the quad that covers it.
struct HeightQuad {
    s16 mX0, mZ0, mX1, mZ1;
    u8 mDiagonal = 0;
    u16 mAttribute[2] = {0, 0};  // into the attribute words
    u8 mPresent[2] = {1, 1};
};
std::vector<u8> writeHeightField(const VxVector4& boundsMin, const VxVector4& boundsMax, u16 nx, u16 nz,
                                 const std::vector<float>& heights, const std::vector<HeightQuad>& quads,
                                 const std::vector<u32>& attributeWords);

}  // namespace rCollisionWriter
