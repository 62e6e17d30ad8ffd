/*
 * Builds collision files in memory and returns them as byte vectors. The mesh path checks the
 * 16-bit limits, gathers a box for each triangle and part, packs those boxes into tree or grid
 * blocks, and then lays out the header, part records and tables. Trees come from a recursive
 * splitter whose nodes are flattened afterwards; grids and height fields list items by cell and
 * share one block writer. Counts and running totals tie the sections together, so the order of the
 * put calls is the file layout.
 */
#include "engine/collision/rCollisionWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/base/VxBytes.h"
#include "engine/collision/CollisionBytes.h"
#include "engine/collision/cBVHCollision.h"
#include "engine/collision/cGridCollision.h"
#include "engine/collision/rCollision.h"

namespace rCollisionWriter {

using namespace nCollisionBytes;

namespace {

// A packed grid block's bytes besides its cells and items: the header and
// the item count.
constexpr size_t kGridFixedBytes = 46 + 4;

// Recursive builder over boxes held elsewhere: mMin and mMax are references, so both lists must
// outlive it and have the same length. Items are indices into them.
struct Builder {
    const std::vector<VxVector4>& mMin;
    const std::vector<VxVector4>& mMax;
    u32 mWidth;
    // Per node: child items (node index or primitive), inner flags, boxes.
    struct Node {
        // Holds a node index where mInner is set and an item number where it is not; it means
        // nothing unless mUsed is set.
        u32 mChild[4] = {0, 0, 0, 0};
        bool mInner[4] = {false, false, false, false};
        bool mUsed[4] = {false, false, false, false};
        VxVector4 mLo[4], mHi[4];
    };
    // Nodes in the order build enters them, so the root is node 0 and a parent comes before its
    // children.
    std::vector<Node> mNodes;

    // Starts from an inverted box so the first item replaces both corners. An empty list leaves it
    // inverted, with lo above hi.
    void box(const std::vector<u32>& items, VxVector4& lo, VxVector4& hi) const {
        lo = {kVxFloatMax, kVxFloatMax, kVxFloatMax, 0};
        hi = {-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0};
        for (u32 i : items) {
            lo = {std::min(lo.x, mMin[i].x), std::min(lo.y, mMin[i].y), std::min(lo.z, mMin[i].z), 0};
            hi = {std::max(hi.x, mMax[i].x), std::max(hi.y, mMax[i].y), std::max(hi.z, mMax[i].z), 0};
        }
    }

    // Splits items into at most mWidth groups along the widest axis.
    std::vector<std::vector<u32>> split(std::vector<u32> items) const {
        VxVector4 lo, hi;
        box(items, lo, hi);
        const f32 ext[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        // Ties go to the earlier axis: extents 5, 5, 2 pick x, and 1, 4, 4 pick y.
        const int axis = ext[0] >= ext[1] && ext[0] >= ext[2] ? 0 : (ext[1] >= ext[2] ? 1 : 2);
        auto centre = [&](u32 i) {
            // Twice the real centre; the halving is left out because only the order matters.
            const f32 a[3] = {mMin[i].x + mMax[i].x, mMin[i].y + mMax[i].y, mMin[i].z + mMax[i].z};
            return a[axis];
        };
        // Stable, so boxes with equal centres keep their input order and the same input gives the
        // same tree.
        std::stable_sort(items.begin(), items.end(), [&](u32 a, u32 b) { return centre(a) < centre(b); });
        std::vector<std::vector<u32>> groups;
        const size_t n = items.size();
        // Never more groups than items, so no group comes out empty. The integer bounds g * n /
        // count spread the remainder: 5 items in 4 groups are cut at 0, 1, 2, 3, 5, giving sizes
        // 1, 1, 1 and 2.
        const size_t count = std::min<size_t>(mWidth, n);
        for (size_t g = 0; g < count; ++g)
            groups.emplace_back(items.begin() + static_cast<long>(g * n / count),
                                items.begin() + static_cast<long>((g + 1) * n / count));
        return groups;
    }

    // Appends a node for items and returns its index. A group of one becomes a leaf and a larger
    // group recurses. With a width of at least 2, each group is smaller than its parent's list, so
    // the recursion ends. items must not be empty.
    u32 build(const std::vector<u32>& items) {
        const u32 index = static_cast<u32>(mNodes.size());
        mNodes.emplace_back();
        const auto groups = split(items);
        for (size_t c = 0; c < groups.size(); ++c) {
            VxVector4 lo, hi;
            box(groups[c], lo, hi);
            // Reached through the index each time: the recursive build below appends to mNodes,
            // which may move the nodes and would leave a held reference dangling.
            mNodes[index].mLo[c] = lo;
            mNodes[index].mHi[c] = hi;
            mNodes[index].mUsed[c] = true;
            if (groups[c].size() == 1) {
                mNodes[index].mChild[c] = groups[c][0];
            } else {
                const u32 child = build(groups[c]);
                mNodes[index].mChild[c] = child;
                mNodes[index].mInner[c] = true;
            }
        }
        return index;
    }
};

}  // namespace

std::vector<u8> writeTree(const std::vector<VxVector4>& boxMin, const std::vector<VxVector4>& boxMax, u32 nodeKind) {
    const u32 width = nodeKind == cBVHCollision::KIND_WIDE ? 4 : 2;
    Builder b{boxMin, boxMax, width, {}};
    std::vector<u32> all(boxMin.size());
    for (u32 i = 0; i < all.size(); ++i) all[i] = i;
    VxVector4 lo, hi;
    b.box(all, lo, hi);
    // With no boxes there is no root, and the block holds its header with a node count of 0.
    if (!all.empty()) b.build(all);
    std::vector<u8> out;
    put32(out, cBVHCollision::kMagic);
    put32(out, cBVHCollision::kVersion);
    put32(out, nodeKind);
    put32(out, 0);
    putVec(out, lo);
    putVec(out, hi);
    put32(out, static_cast<u32>(b.mNodes.size()));
    put32(out, static_cast<u32>(boxMin.size()));
    out.resize(out.size() + 8, 0);
    for (const Builder::Node& n : b.mNodes) {
        if (width == 4) {
            u8 kinds = 0;
            // The low four bits mark inner children and the high four mark leaves, so an inner
            // child 0 beside a leaf child 1 gives 1 + 32 = 0x21. A child with neither bit is
            // unused.
            for (u32 c = 0; c < 4; ++c)
                if (n.mUsed[c]) kinds = static_cast<u8>(kinds | (n.mInner[c] ? (1u << c) : (16u << c)));
            for (int i = 0; i < 4; ++i) out.push_back(kinds);
            // Child numbers take 16 bits. The trees made by write fit, since it allows at most
            // 65535 triangles a part and 65535 parts.
            for (u32 c = 0; c < 4; ++c) put16(out, static_cast<u16>(n.mChild[c]));
            put32(out, 0);
            // Boxes are stored by component across the four children: four min x, four min y, four
            // min z, then the same for max. Unused children get zeros.
            for (int comp = 0; comp < 6; ++comp)
                for (u32 c = 0; c < 4; ++c) {
                    const VxVector4& v = comp < 3 ? n.mLo[c] : n.mHi[c];
                    const f32 f[3] = {v.x, v.y, v.z};
                    putF(out, n.mUsed[c] ? f[comp % 3] : 0.0f);
                }
        } else {
            for (u32 c = 0; c < 2; ++c) {
                putVec(out, n.mLo[c]);
                putVec(out, n.mHi[c]);
            }
            put16(out, static_cast<u16>(n.mChild[0]));
            put16(out, static_cast<u16>(n.mChild[1]));
            // The same scheme in four bits: inner children in bits 0 and 1, leaves in bits 2 and
            // 3. An inner child 0 with a leaf child 1 gives 1 + 8 = 9.
            u8 flags = 0;
            for (u32 c = 0; c < 2; ++c)
                if (n.mUsed[c]) flags = static_cast<u8>(flags | (n.mInner[c] ? (1u << c) : (4u << c)));
            out.push_back(flags);
            // Fills the node up to 80 bytes: 64 of boxes, 4 of child numbers, 1 of flags and these
            // 11.
            out.resize(out.size() + 11, 0);
        }
    }
    return out;
}

namespace {

// A packed grid block with 32-bit items: the cells in order, then the items.
void appendPackedGrid(std::vector<u8>& out, const VxVector4& lo, const VxVector4& hi, u16 nx, u16 nz,
                      const std::vector<std::vector<u32>>& cells, u8 itemKind = cGridCollision::ITEMS_32) {
    put32(out, cGridCollision::kMagic);
    put32(out, cGridCollision::kVersion);
    putVec(out, lo);
    putVec(out, hi);
    put16(out, nx);
    put16(out, nz);
    out.push_back(itemKind);
    out.push_back(1);  // packed
    // Each cell stores its item count and the place of its first item. Cells of 2, 0 and 1 items
    // give (2, 0), (0, 2), (1, 2), and first ends at 3, the total written after the cells.
    u32 first = 0;
    for (const auto& c : cells) {
        put32(out, static_cast<u32>(c.size()));
        put32(out, first);
        first += static_cast<u32>(c.size());
    }
    put32(out, first);
    for (const auto& c : cells)
        for (u32 item : c) {
            if (itemKind == cGridCollision::ITEMS_16)
                put16(out, static_cast<u16>(item));
            else
                put32(out, item);
        }
}

}  // namespace

std::vector<u8> writeGrid(const VxVector4& lo, const VxVector4& hi, u16 nx, u16 nz,
                          const std::vector<VxVector4>& boxMin, const std::vector<VxVector4>& boxMax, u8 itemKind) {
    // Cell (x, z) sits at x + z * nx, so x runs fastest. nx and nz must be at least 1, since the
    // cell sizes divide by them and the clamp needs a top of 0 or more.
    std::vector<std::vector<u32>> cells(size_t{nx} * nz);
    const float sx = (hi.x - lo.x) / nx, sz = (hi.z - lo.z) / nz;
    auto cell = [](float rel, float size, u16 n) {
        // A flat axis has size 0 and puts everything in cell 0. The clamp keeps the far edge
        // inside: over 0 to 8 with 4 cells the size is 2, and 8 / 2 = 4 becomes 3.
        const int c = size > 0.0f ? static_cast<int>(rel / size) : 0;
        return std::clamp(c, 0, n - 1);
    };
    // Both ends are inclusive: with cells of size 2, a box from 1 to 5 is listed in cells 0, 1 and
    // 2. Items enter each cell in rising order.
    for (u32 i = 0; i < boxMin.size(); ++i)
        for (int x = cell(boxMin[i].x - lo.x, sx, nx); x <= cell(boxMax[i].x - lo.x, sx, nx); ++x)
            for (int z = cell(boxMin[i].z - lo.z, sz, nz); z <= cell(boxMax[i].z - lo.z, sz, nz); ++z)
                cells[static_cast<size_t>(x + z * nx)].push_back(i);
    std::vector<u8> out;
    appendPackedGrid(out, lo, hi, nx, nz, cells, itemKind);
    return out;
}

namespace {

// Writes 28 bytes an item: min corner, item number, max corner. Numbering restarts at 0 with each
// call, so the numbers are local to one part, or to the part list.
void putGridItems(std::vector<u8>& out, const std::vector<VxVector4>& lo, const std::vector<VxVector4>& hi) {
    for (size_t i = 0; i < lo.size(); ++i) {
        putF(out, lo[i].x);
        putF(out, lo[i].y);
        putF(out, lo[i].z);
        put32(out, static_cast<u32>(i));
        putF(out, hi[i].x);
        putF(out, hi[i].y);
        putF(out, hi[i].z);
    }
}

}  // namespace

// Returns an empty vector as soon as a limit is broken; output starts only after the last check,
// so no half-built file gets out. The gathering loop fills one entry per part in partMin, partMax,
// partTrees, primMin and primMax, and the layout code below relies on their sharing the index of
// parts.
std::vector<u8> write(const std::vector<Part>& parts, u32 nodeKind, u32 version, u16 cellCount) {
    const bool grids = nodeKind == kGrid;
    if (grids && cellCount == 0) return {};
    std::vector<std::vector<VxVector4>> primMin, primMax;
    if (parts.size() > 0xFFFF) return {};
    std::map<u32, u16> attributeIndex;
    std::vector<u32> attributeWords;
    std::vector<VxVector4> partMin, partMax;
    std::vector<std::vector<u8>> partTrees;
    // With at most 65535 parts of 65535 triangles or vertices, the totals reach at most
    // 4294836225, which still fits 32 bits.
    u32 triangles = 0, vertices = 0;
    u64 nodeBytes = 0;
    for (const Part& p : parts) {
        // Triangle counts and vertex numbers are stored in 16 bits, hence the limit for each part.
        if (p.mVertices.size() > 0xFFFF || p.mTriangles.size() > 0xFFFF) return {};
        std::vector<VxVector4> lo, hi;
        for (const Triangle& t : p.mTriangles) {
            for (u16 v : t.mVertex)
                if (v >= p.mVertices.size()) return {};
            const VxVector4& a = p.mVertices[t.mVertex[0]];
            const VxVector4& b = p.mVertices[t.mVertex[1]];
            const VxVector4& c = p.mVertices[t.mVertex[2]];
            lo.push_back({std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}), 0});
            hi.push_back({std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}), 0});
            // Equal words share one entry, numbered by first appearance: attributes 7, 3, 7 give
            // the words 7, 3 and the indices 0, 1, 0.
            if (!attributeIndex.count(t.mAttribute)) {
                attributeIndex[t.mAttribute] = static_cast<u16>(attributeWords.size());
                attributeWords.push_back(t.mAttribute);
            }
        }
        VxVector4 pl{0, 0, 0, 0}, ph{0, 0, 0, 0};
        // Seeded from the first triangle so that a part far from the origin is not stretched to
        // it. A part without triangles keeps the zero box.
        if (!lo.empty()) {
            pl = lo[0];
            ph = hi[0];
            for (size_t i = 1; i < lo.size(); ++i) {
                pl = {std::min(pl.x, lo[i].x), std::min(pl.y, lo[i].y), std::min(pl.z, lo[i].z), 0};
                ph = {std::max(ph.x, hi[i].x), std::max(ph.y, hi[i].y), std::max(ph.z, hi[i].z), 0};
            }
        }
        partMin.push_back(pl);
        partMax.push_back(ph);
        if (grids) {
            partTrees.push_back(writeGrid(pl, ph, cellCount, cellCount, lo, hi));
            // Block headers are left out, so the sum covers cells and items, or nodes in the tree
            // case.
            nodeBytes += partTrees.back().size() - kGridFixedBytes;
        } else {
            partTrees.push_back(writeTree(lo, hi, nodeKind));
            nodeBytes += partTrees.back().size() - cBVHCollision::kHeaderSize;
        }
        primMin.push_back(lo);
        primMax.push_back(hi);
        triangles += static_cast<u32>(p.mTriangles.size());
        vertices += static_cast<u32>(p.mVertices.size());
    }
    // The indices above were cut to 16 bits as they were made, and this test comes before any of
    // them is written.
    if (attributeWords.size() > 0xFFFF) return {};
    VxVector4 bl{0, 0, 0, 0}, bh{0, 0, 0, 0};
    for (size_t i = 0; i < partMin.size(); ++i) {
        if (i == 0) {
            bl = partMin[0];
            bh = partMax[0];
        }
        bl = {std::min(bl.x, partMin[i].x), std::min(bl.y, partMin[i].y), std::min(bl.z, partMin[i].z), 0};
        bh = {std::max(bh.x, partMax[i].x), std::max(bh.y, partMax[i].y), std::max(bh.z, partMax[i].z), 0};
    }
    const std::vector<u8> topTree =
        grids ? writeGrid(bl, bh, cellCount, cellCount, partMin, partMax) : writeTree(partMin, partMax, nodeKind);
    nodeBytes += topTree.size() - (grids ? kGridFixedBytes : cBVHCollision::kHeaderSize);
    const u32 structure = grids ? 2 : 0;  // a tree block names its own node form

    std::vector<u8> out;
    out.push_back('S');
    out.push_back('B');
    out.push_back('C');
    out.push_back(0);
    put32(out, version);
    put32(out, structure);  // top structure
    put32(out, structure);  // part structure
    put16(out, static_cast<u16>(parts.size()));
    put16(out, static_cast<u16>(attributeWords.size()));
    put32(out, triangles);  // one primitive per triangle
    put32(out, triangles);
    put32(out, vertices);
    out.resize(out.size() + 16, 0);
    putVec(out, bl);
    putVec(out, bh);
    put32(out, static_cast<u32>(nodeBytes));
    // Running starts into the shared tables. If the first part has 10 triangles, the second starts
    // at 10, both as first primitive and as first triangle, since each triangle has one primitive.
    u32 firstTriangle = 0, firstVertex = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        putVec(out, partMin[i]);
        putVec(out, partMax[i]);
        out.resize(out.size() + 12, 0);
        put32(out, firstTriangle);  // first primitive
        put16(out, static_cast<u16>(parts[i].mTriangles.size()));
        put16(out, parts[i].mId);
        put32(out, firstTriangle);
        put32(out, 0);
        put32(out, firstVertex);
        out.resize(out.size() + 16, 0);
        firstTriangle += static_cast<u32>(parts[i].mTriangles.size());
        firstVertex += static_cast<u32>(parts[i].mVertices.size());
    }
    if (grids) {
        // With grids, the item boxes stand where the tree blocks would go, parts first and the
        // part list last; the grid blocks follow at the end of the file.
        for (size_t i = 0; i < parts.size(); ++i) putGridItems(out, primMin[i], primMax[i]);
        putGridItems(out, partMin, partMax);
    } else {
        for (const auto& t : partTrees) out.insert(out.end(), t.begin(), t.end());
        out.insert(out.end(), topTree.begin(), topTree.end());
    }
    for (const Part& p : parts)
        for (const Triangle& t : p.mTriangles) {
            // The normal follows the vertex order: swapping two vertices of a triangle turns it
            // round.
            const VxVector4 n = vxNormalize3(vxCross3(vxSub(p.mVertices[t.mVertex[1]], p.mVertices[t.mVertex[0]]),
                                                      vxSub(p.mVertices[t.mVertex[2]], p.mVertices[t.mVertex[0]])));
            putF(out, n.x);
            putF(out, n.y);
            putF(out, n.z);
            // Vertex numbers stay relative to their part; the firstVertex in the part's record
            // places them in the shared vertex table.
            for (u16 v : t.mVertex) put16(out, v);
            put16(out, attributeIndex[t.mAttribute]);
            out.resize(out.size() + 12, 0);
        }
    for (const Part& p : parts)
        for (const VxVector4& v : p.mVertices) {
            putF(out, v.x);
            putF(out, v.y);
            putF(out, v.z);
            putF(out, 1.0f);
        }
    for (u32 w : attributeWords) {
        // Each attribute record takes 32 bytes, the word and 28 zeros.
        put32(out, w);
        out.resize(out.size() + 28, 0);
    }
    for (const Part& p : parts)
        for (u32 i = 0; i < p.mTriangles.size(); ++i) {
            // One 10-byte primitive per triangle. i restarts with each part, and the second
            // triangle slot holds the no-triangle mark.
            put16(out, static_cast<u16>(i));
            put16(out, rCollision::kNoTriangle);
            put32(out, 0);
            put16(out, attributeIndex[p.mTriangles[i].mAttribute]);
        }
    if (grids) {
        for (const auto& g : partTrees) out.insert(out.end(), g.begin(), g.end());
        out.insert(out.end(), topTree.begin(), topTree.end());
    }
    return out;
}

std::vector<u8> writeHeightField(const VxVector4& lo, const VxVector4& hi, u16 nx, u16 nz,
                                 const std::vector<float>& heights, const std::vector<HeightQuad>& quads,
                                 const std::vector<u32>& attributeWords) {
    // Cells list the quads covering them.
    std::vector<std::vector<u32>> cells(size_t{nx} * nz);
    // mX1 and mZ1 are exclusive: a quad from 1 to 3 covers cells 1 and 2. Cells outside the grid
    // are skipped.
    for (u32 q = 0; q < quads.size(); ++q)
        for (int x = quads[q].mX0; x < quads[q].mX1; ++x)
            for (int z = quads[q].mZ0; z < quads[q].mZ1; ++z)
                if (x >= 0 && z >= 0 && x < nx && z < nz) cells[static_cast<size_t>(x + z * nx)].push_back(q);
    std::vector<u8> out;
    put32(out, 0x48434253);
    put32(out, 0x77cf9564);
    put32(out, static_cast<u32>(quads.size()));
    put32(out, static_cast<u32>(attributeWords.size()));
    put32(out, static_cast<u32>(heights.size()));
    appendPackedGrid(out, lo, hi, nx, nz, cells);
    const float sx = (hi.x - lo.x) / nx, sz = (hi.z - lo.z) / nz;
    auto vertex = [&](int x, int z) {
        // A row has nx + 1 vertices, one more than its cells: with nx = 4, vertex (2, 1) is height
        // 2 + 1 * 5 = 7. A height past the end of the list counts as 0.
        const size_t i = static_cast<size_t>(x) + static_cast<size_t>(z) * (nx + 1u);
        return VxVector4{lo.x + static_cast<float>(x) * sx, i < heights.size() ? heights[i] : 0.0f,
                         lo.z + static_cast<float>(z) * sz, 0.0f};
    };
    for (const HeightQuad& q : quads) {
        const VxVector4 c00 = vertex(q.mX0, q.mZ0), c01 = vertex(q.mX0, q.mZ1), c10 = vertex(q.mX1, q.mZ0),
                        c11 = vertex(q.mX1, q.mZ1);
        // mDiagonal picks the edge the two triangles share: c00 to c11 when it is 0, c01 to c10
        // otherwise. The vertex orders are matched so that both normals of a flat quad point the
        // same way along y; reordering one triangle would flip its normal.
        const VxVector4 t[2][3] = {{q.mDiagonal ? c01 : c00, q.mDiagonal ? c10 : c11, q.mDiagonal ? c00 : c10},
                                   {q.mDiagonal ? c01 : c00, q.mDiagonal ? c11 : c01, q.mDiagonal ? c10 : c11}};
        VxVector4 n[2];
        VxVector4 bl = c00, bh = c00;
        for (int k = 0; k < 2; ++k) {
            n[k] = vxNormalize3(vxCross3(vxSub(t[k][1], t[k][0]), vxSub(t[k][2], t[k][0])));
            for (const VxVector4& v : t[k]) {
                bl = {std::min(bl.x, v.x), std::min(bl.y, v.y), std::min(bl.z, v.z), 0};
                bh = {std::max(bh.x, v.x), std::max(bh.y, v.y), std::max(bh.z, v.z), 0};
            }
        }
        for (int k = 0; k < 2; ++k) {
            putF(out, n[k].x);
            putF(out, n[k].y);
            putF(out, n[k].z);
            // Both attribute indices sit between the two normals, so they are written once, after
            // the first.
            if (k == 0) {
                put16(out, q.mAttribute[0]);
                put16(out, q.mAttribute[1]);
            }
        }
        out.push_back(q.mPresent[0]);
        out.push_back(q.mPresent[1]);
        out.push_back(0);
        out.push_back(0);
        putF(out, bl.x);
        putF(out, bl.y);
        putF(out, bl.z);
        put32(out, 0xFFFFFFFFu);
        putF(out, bh.x);
        putF(out, bh.y);
        putF(out, bh.z);
        for (s16 v : {q.mX0, q.mZ0, q.mX1, q.mZ1}) put16(out, static_cast<u16>(v));
        // Ends a record of 69 bytes with no padding after it, so the next quad starts at an odd
        // offset.
        out.push_back(q.mDiagonal);
    }
    for (u32 w : attributeWords) {
        put32(out, w);
        out.resize(out.size() + 28, 0);
    }
    for (float h : heights) putF(out, h);
    return out;
}

}  // namespace rCollisionWriter
