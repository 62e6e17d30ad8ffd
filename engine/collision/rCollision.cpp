/*
 * Loads a two-level collision mesh and answers shape queries against it. A top tree or grid finds
 * parts, and a tree or grid in a part finds its primitives; callbacks receive their numbers, which
 * getPrimitiveTriangles turns into triangles. read parses into local tables, moves them into the
 * members, then checks the references between them. Later code follows those indices without
 * further tests, so the tables must not change after loading. Grid queries write stamps into the
 * item records, kept apart by thread slot.
 */
#include "engine/collision/rCollision.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/collision/CollisionBytes.h"
#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxStreamReader.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(rCollision, cResource, 0);

using namespace nCollisionBytes;

namespace {

bool isTree(u32 kind) { return kind == rCollision::STRUCTURE_TREE || kind == rCollision::STRUCTURE_TREE_ALT; }

}  // namespace

rCollision::rCollision() { mAttr = 22; }

rCollision::~rCollision() { clearData(); }

void rCollision::clearData() {
    mHeader = Header{};
    mParts.clear();
    mPartTrees.clear();
    mpTopTree.reset();
    mPartGrids.clear();
    mPartGridItems.clear();
    mpTopGrid.reset();
    mTopGridItems.clear();
    mTriangles.clear();
    mVertices.clear();
    mAttributes.clear();
    mPrimitives.clear();
}

bool rCollision::load(VxStream* stream) {
    if (!stream) return false;
    VxStreamReader reader(stream, 4096);
    return read(reader);
}

// Fills locals and commits them near the end, so a failure on the way leaves the resource empty
// rather than half filled. The order of the blocks below is the order of the stream.
bool rCollision::read(VxStreamReader& reader) {
    clearData();
    u8 h[kHeaderSize];
    if (!readExact(reader, h, kHeaderSize)) return false;
    // Three bytes are tested; the fourth is kept in mMagic without a check.
    if (h[0] != 'S' || h[1] != 'B' || h[2] != 'C') return false;
    Header header;
    header.mMagic = readLE32(h);
    header.mVersion = readLE32(h + 4);
    // The division drops the last two decimal digits, so versions that differ only in those are
    // accepted.
    if (header.mVersion / 100 != kVersionDay) return false;
    header.mTopKind = readLE32(h + 8);
    header.mPartKind = readLE32(h + 12);
    header.mPartCount = readLE16(h + 16);
    header.mAttributeCount = readLE16(h + 18);
    header.mPrimitiveCount = readLE32(h + 20);
    header.mTriangleCount = readLE32(h + 24);
    header.mVertexCount = readLE32(h + 28);
    header.mReserved = readLE32(h + 32);
    header.mBounds = {readVec3(h + 48), readVec3(h + 64)};
    u8 r[4];
    if (!readExact(reader, r, 4)) return false;
    // Held back until the trees and grids are read and their sizes can be summed.
    const u32 reserve = readLE32(r);

    const u32 partCount = header.mPartCount;
    // The count is a 16-bit value, so sizing this table up front takes at most 65535 entries.
    std::vector<Part> parts(partCount);
    for (u32 i = 0; i < partCount; ++i) {
        u8 p[kPartSize];
        if (!readExact(reader, p, kPartSize)) return false;
        Part& part = parts[i];
        part.mBox = {readVec3(p), readVec3(p + 16)};
        part.mFirstPrimitive = readLE32(p + 44);
        part.mPrimitiveCount = readLE16(p + 48);
        part.mId = readLE16(p + 50);
        part.mFirstTriangle = readLE32(p + 52);
        part.mFirstVertex = readLE32(p + 60);
        part.mpTree = nullptr;
        part.mpGrid = nullptr;
    }
    // Summed in 64 bits so that many blocks cannot wrap the total below the reserve.
    u64 nodeBytes = 0;
    std::vector<std::unique_ptr<cBVHCollision>> trees;
    if (isTree(header.mPartKind)) {
        trees.resize(partCount);
        for (u32 i = 0; i < partCount; ++i) {
            trees[i] = std::make_unique<cBVHCollision>();
            // The part's primitive count is passed as the limit for the tree's contents.
            if (!trees[i]->load(reader, parts[i].mPrimitiveCount)) return false;
            // A borrowed pointer: the tree belongs to the unique_ptr, and moving the vector later
            // does not move the tree itself.
            parts[i].mpTree = trees[i].get();
            nodeBytes += trees[i]->getNodeBytes();
        }
    }
    std::vector<GridItems> partItems;
    if (header.mPartKind == STRUCTURE_GRID) {
        partItems.resize(partCount);
        u64 gridded = 0;
        for (u32 i = 0; i < partCount; ++i) {
            // The item boxes of the grids come here, ahead of the triangles, while the grids that
            // refer to them follow the primitives. Both lists go by part number.
            if (!readGridItems(reader, parts[i].mPrimitiveCount, partItems[i])) return false;
            gridded += parts[i].mPrimitiveCount;
        }
        // The grid parts share out the primitives between them.
        if (gridded != header.mPrimitiveCount) return false;
    }
    std::unique_ptr<cBVHCollision> top;
    GridItems topItems;
    if (isTree(header.mTopKind)) {
        top = std::make_unique<cBVHCollision>();
        if (!top->load(reader, partCount)) return false;
        nodeBytes += top->getNodeBytes();
    } else if (header.mTopKind == STRUCTURE_GRID) {
        // The top grid has one item per part, so its item numbers are part numbers.
        if (!readGridItems(reader, partCount, topItems)) return false;
    }

    // Tables grow as their records arrive, so a file that claims more than
    // it holds fails at its end without taking the memory it claims.
    std::vector<Triangle> triangles;
    for (u32 i = 0; i < header.mTriangleCount; ++i) {
        u8 b[kTriangleSize];
        if (!readExact(reader, b, kTriangleSize)) return false;
        Triangle& t = triangles.emplace_back();
        t.mNormal = readVec3(b);
        // Vertex numbers are 16 bits wide and count from the part's first vertex, which lets a
        // mesh hold more vertices than 16 bits can number.
        for (u32 k = 0; k < 3; ++k) t.mVertex[k] = readLE16(b + 12 + 2 * k);
        t.mAttribute = readLE16(b + 18);
    }
    std::vector<VxVector4> vertices;
    for (u32 i = 0; i < header.mVertexCount; ++i) {
        u8 b[kVertexSize];
        if (!readExact(reader, b, kVertexSize)) return false;
        vertices.push_back(readVec3(b));
    }
    std::vector<Attribute> attributes;
    for (u32 i = 0; i < header.mAttributeCount; ++i) {
        u8 b[kAttributeSize];
        if (!readExact(reader, b, kAttributeSize)) return false;
        attributes.push_back({readLE32(b)});
    }
    std::vector<Primitive> primitives;
    for (u32 i = 0; i < header.mPrimitiveCount; ++i) {
        u8 b[kPrimitiveSize];
        if (!readExact(reader, b, kPrimitiveSize)) return false;
        Primitive& p = primitives.emplace_back();
        // Triangle numbers count from the part's first triangle; the second may be kNoTriangle,
        // for a primitive of one triangle.
        p.mTriangle[0] = readLE16(b);
        p.mTriangle[1] = readLE16(b + 2);
        p.mAttribute = readLE16(b + 8);
    }

    std::vector<std::unique_ptr<cGridCollision>> grids;
    if (header.mPartKind == STRUCTURE_GRID) {
        grids.resize(partCount);
        for (u32 i = 0; i < partCount; ++i) {
            grids[i] = std::make_unique<cGridCollision>();
            // The limit makes the grid refuse item numbers at or past the part's primitive count,
            // which is also the length of its item list.
            if (!grids[i]->read(reader, parts[i].mPrimitiveCount)) return false;
            parts[i].mpGrid = grids[i].get();
            nodeBytes += grids[i]->getPackedBytes();
        }
    }
    std::unique_ptr<cGridCollision> topGrid;
    if (header.mTopKind == STRUCTURE_GRID) {
        topGrid = std::make_unique<cGridCollision>();
        if (!topGrid->read(reader, partCount)) return false;
        nodeBytes += topGrid->getPackedBytes();
    }
    // The reserve names the bytes of the stored nodes and packed grids; a
    // file that claims fewer than it holds is inconsistent.
    if (nodeBytes > reserve) return false;

    // Committed before the check because checkTables reads the members.
    mHeader = header;
    mParts = std::move(parts);
    mPartTrees = std::move(trees);
    mpTopTree = std::move(top);
    mPartGrids = std::move(grids);
    mPartGridItems = std::move(partItems);
    mpTopGrid = std::move(topGrid);
    mTopGridItems = std::move(topItems);
    mTriangles = std::move(triangles);
    mVertices = std::move(vertices);
    mAttributes = std::move(attributes);
    mPrimitives = std::move(primitives);
    if (!checkTables()) {
        clearData();
        return false;
    }
    // Has to follow checkTables, since measuring indexes the triangles and vertices without bounds
    // tests. The reach lets a tree allow for hits that lie slightly outside a leaf's box.
    for (u32 i = 0; i < mParts.size(); ++i)
        if (mParts[i].mpTree) mParts[i].mpTree->setLeafReach(measureLeafReach(i));
    return true;
}

namespace {

// A face hit test takes a point of the face's plane (normal n through q)
// that lies at most kFaceEdgeSlack, in edge-function units, outside each of
// the edges of v: how far such points reach outside box on any axis (the
// largest float where the edges meet in no bounded corner).
constexpr f64 kFaceEdgeSlack = 0.1;

// Pushes the three edges outward by the slack, intersects them pairwise in the plane and measures
// how far the corners leave the box. For the triangle (0,0,0), (1,0,0), (0,1,0) with normal +Z and
// a box that just fits it, the corners are (1.2,-0.1), (-0.1,1.2) and (-0.1,-0.1), so the reach is
// 0.2. The work is done in doubles to keep thin faces accurate.
f32 faceReach(const VxVector4 v[3], const VxVector4& n, const VxVector4& q, const VxAABB& box) {
    using D3 = std::array<f64, 3>;
    auto d3 = [](const VxVector4& a) { return D3{a.x, a.y, a.z}; };
    auto cross3 = [](const D3& a, const D3& b) {
        return D3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto dot3 = [](const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const D3 nn = d3(n);
    D3 g[3];
    f64 c[3];
    for (int i = 0; i < 3; ++i) {
        const D3 a = d3(v[i]), b = d3(v[(i + 1) % 3]);
        // Edge times normal points out of a face wound counter-clockwise about n, so a point is
        // within the slack of edge i while its dot product with g[i] is at most c[i].
        g[i] = cross3(D3{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, nn);
        c[i] = dot3(g[i], a) + kFaceEdgeSlack;
    }
    const f64 plane = dot3(nn, d3(q));
    const D3 lo = d3(box.minpos), hi = d3(box.maxpos);
    f64 reach = 0.0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // The corner where edges i and j meet in the plane (Cramer's rule).
        const D3 gij = cross3(g[i], g[j]), gjn = cross3(g[j], nn), gni = cross3(nn, g[i]);
        const f64 det = dot3(nn, gij);
        // Scaling by the three lengths makes the test depend on the angles and not on the size of
        // the face. Near-parallel edges, a zero normal and NaN all fail it.
        const f64 scale = std::sqrt(dot3(nn, nn) * dot3(g[i], g[i]) * dot3(g[j], g[j]));
        if (!(std::fabs(det) > 1e-9 * scale)) return kVxFloatMax;
        for (size_t k = 0; k < 3; ++k) {
            const f64 p = (plane * gij[k] + c[i] * gjn[k] + c[j] * gni[k]) / det;
            const f64 out = std::max(lo[k] - p, p - hi[k]);
            // Written as a negation so that NaN also ends as the largest float.
            if (!(out < 1e30)) return kVxFloatMax;
            reach = std::max(reach, out);
        }
    }
    return static_cast<f32>(reach);
}

}  // namespace

// Takes the worst reach over the primitives of the leaves visited, as one margin for the whole
// tree. The part must have a tree.
f32 rCollision::measureLeafReach(u32 part) const {
    const Part& p = mParts[part];
    // A segment parallel to a face hits it within 0.04 of an edge.
    f32 reach = 0.05f;
    p.mpTree->forEachWideLeaf([&](u32 prim, const VxAABB& box) {
        const Triangle *first = nullptr, *second = nullptr;
        // Once the margin is the largest float nothing can raise it, so the remaining leaves are
        // skipped.
        if (reach == kVxFloatMax || !getPrimitiveTriangles(part, prim, &first, &second)) return;
        const Triangle* tris[2] = {first, second};
        VxVector4 v[2][3], n[2];
        const u32 count = second ? 2 : 1;
        for (u32 t = 0; t < count; ++t) {
            for (u32 k = 0; k < 3; ++k) v[t][k] = vxXYZ(mVertices[p.mFirstVertex + tris[t]->mVertex[k]]);
            n[t] = vxXYZ(tris[t]->mNormal);
            // A stored normal shorter than about 0.01, or one with NaN, is replaced by the normal
            // computed from the vertices.
            if (!(vxDot3(n[t], n[t]) >= 1e-4f))
                n[t] = vxNormalize3(vxCross3(vxSub(v[t][1], v[t][0]), vxSub(v[t][2], v[t][0])));
        }
        // Each face alone, and (in a quad) each in the plane of the first.
        for (u32 t = 0; t < count; ++t) {
            reach = std::max(reach, faceReach(v[t], n[t], v[t][0], box));
            if (count == 2) reach = std::max(reach, faceReach(v[t], n[0], v[0][0], box));
        }
    });
    return reach;
}

// Every reference between the tables lands inside its table, so that the
// queries and hit records can follow them unchecked.
bool rCollision::checkTables() const {
    const u64 primitiveCount = mPrimitives.size();
    const u64 triangleCount = mTriangles.size();
    const u64 vertexCount = mVertices.size();
    for (const Part& part : mParts) {
        // Widened to 64 bits, because a first index near the 32-bit limit plus a count would wrap
        // to a small number and pass.
        if (u64{part.mFirstPrimitive} + part.mPrimitiveCount > primitiveCount) return false;
        for (u32 p = 0; p < part.mPrimitiveCount; ++p) {
            const Primitive& prim = mPrimitives[part.mFirstPrimitive + p];
            for (u32 k = 0; k < 2; ++k) {
                // Only the second triangle may be absent; the first has to be a real index.
                if (k == 1 && prim.mTriangle[1] == kNoTriangle) continue;
                const u64 t = u64{part.mFirstTriangle} + prim.mTriangle[k];
                if (t >= triangleCount) return false;
                const Triangle& tri = mTriangles[t];
                if (tri.mAttribute >= mAttributes.size()) return false;
                for (u16 v : tri.mVertex)
                    if (u64{part.mFirstVertex} + v >= vertexCount) return false;
            }
        }
    }
    return true;
}

// Takes a primitive number local to the part, as the part queries report it. With first primitive
// 100 and first triangle 40, primitive 3 is record 103, and its triangle 5 is entry 45. On false
// the outputs are left untouched; on true second may be null.
bool rCollision::getPrimitiveTriangles(u32 part, u32 prim, const Triangle** first, const Triangle** second) const {
    if (part >= mParts.size()) return false;
    const Part& p = mParts[part];
    if (prim >= p.mPrimitiveCount) return false;
    const Primitive& r = mPrimitives[p.mFirstPrimitive + prim];
    *first = &mTriangles[p.mFirstTriangle + r.mTriangle[0]];
    *second = r.mTriangle[1] == kNoTriangle ? nullptr : &mTriangles[p.mFirstTriangle + r.mTriangle[1]];
    return true;
}

// Appends one record at a time, so a short stream fails before the claimed count is allocated. The
// stamps are not in the stream and start at 0.
bool rCollision::readGridItems(VxStreamReader& reader, u32 count, GridItems& out) {
    out.clear();
    for (u32 i = 0; i < count; ++i) {
        u8 b[kGridItemSize];
        if (!readExact(reader, b, kGridItemSize)) return false;
        cGridCollision::GridItem item;
        item.mBox = {readVec3(b), readVec3(b + 16)};
        // The id occupies the four bytes between the two corners of the box.
        item.mId = static_cast<s32>(readLE32(b + 12));
        out.push_back(item);
    }
    return true;
}

// Reports each item of the touched cells once per query, when its box
// touches the shape.
struct rCollision::GridWalk {
    // Not const, because firstSeen writes the item's stamp.
    GridItems* mpItems;
    const VxGeometry* mpShape;
    cBVHCollision::Callback mCallback;
    void* mpContext;
    const void* mpQuery;

    static int visit(void* owner, void*, s32 item, const cGridCollision::QueryStamp* stamp) {
        auto* w = static_cast<GridWalk*>(owner);
        // Zero means no hit and lets the walk go on.
        if (item < 0 || static_cast<u32>(item) >= w->mpItems->size()) return 0;
        cGridCollision::GridItem& it = (*w->mpItems)[static_cast<u32>(item)];
        // Stamped before the box test, so an item spread over four cells is tested once even when
        // its box misses.
        if (!it.firstSeen(*stamp)) return 0;
        if (!collisionShapeTouchesBox(w->mpShape, it.mBox)) return 0;
        return w->mCallback(w->mpContext, w->mpQuery, static_cast<u32>(item), nullptr);
    }
};

// The walk lives on the stack for one query and is passed as the grid's owner pointer, which
// leaves the grid's own context null. Threads querying at the same time need different slots, or
// one would mark items as seen for the other.
int rCollision::queryGrid(const cGridCollision& grid, GridItems& items, const VxGeometry* shape, void* context,
                          cBVHCollision::Callback callback, const void* query, bool first, s32 slot) const {
    GridWalk walk{&items, shape, callback, context, query};
    return first ? grid.queryObjectsFirst(shape, &walk, &GridWalk::visit, nullptr, slot)
                 : grid.queryObjects(shape, &walk, &GridWalk::visit, nullptr, slot);
}

// The forms without a slot look up the calling thread's slot and forward; a caller that already
// has it can use the other forms and save the lookup.
int rCollision::queryPartsFirst(const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                                const void* query) const {
    return queryPartsFirst(shape, context, callback, query, getThreadSlot());
}

int rCollision::queryParts(const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                           const void* query) const {
    return queryParts(shape, context, callback, query, getThreadSlot());
}

int rCollision::queryPartFirst(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                               const void* query) const {
    return queryPartFirst(part, shape, context, callback, query, getThreadSlot());
}

int rCollision::queryPart(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                          const void* query) const {
    return queryPart(part, shape, context, callback, query, getThreadSlot());
}

int rCollision::queryPartsFirst(const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                                const void* query, s32 slot) const {
    if (!shape || !callback) return 0;
    // With a single part the top structure is bypassed and the part's box decides, reporting part
    // 0.
    if (mParts.size() == 1)
        return collisionShapeTouchesBox(shape, mParts[0].mBox) ? callback(context, query, 0, nullptr) : 0;
    // A tree is preferred to a grid; with neither, several parts give no hits.
    if (mpTopTree) return mpTopTree->queryFirst(shape, context, callback, query, slot);
    return mpTopGrid ? queryGrid(*mpTopGrid, mTopGridItems, shape, context, callback, query, true, slot) : 0;
}

int rCollision::queryParts(const VxGeometry* shape, void* context, cBVHCollision::Callback callback, const void* query,
                           s32 slot) const {
    if (!shape || !callback) return 0;
    if (mParts.size() == 1)
        return collisionShapeTouchesBox(shape, mParts[0].mBox) ? callback(context, query, 0, nullptr) : 0;
    // Same choice as in queryPartsFirst, but the walk does not stop at the first non-zero result.
    if (mpTopTree) return mpTopTree->query(shape, context, callback, query, slot);
    return mpTopGrid ? queryGrid(*mpTopGrid, mTopGridItems, shape, context, callback, query, false, slot) : 0;
}

// Reports primitive numbers local to the part, ready for getPrimitiveTriangles. The part's own box
// is not tested here; that is left to the query over the parts.
int rCollision::queryPartFirst(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                               const void* query, s32 slot) const {
    if (!shape || part >= mParts.size()) return 0;
    if (mParts[part].mpTree) return mParts[part].mpTree->queryFirst(shape, context, callback, query, slot);
    if (mParts[part].mpGrid)
        return queryGrid(*mParts[part].mpGrid, mPartGridItems[part], shape, context, callback, query, true, slot);
    // A part with neither tree nor grid reports nothing.
    return 0;
}

int rCollision::queryPart(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                          const void* query, s32 slot) const {
    if (!shape || part >= mParts.size()) return 0;
    if (mParts[part].mpTree) return mParts[part].mpTree->query(shape, context, callback, query, slot);
    // The item list has the same index as the part, since both were filled in part order.
    if (mParts[part].mpGrid)
        return queryGrid(*mParts[part].mpGrid, mPartGridItems[part], shape, context, callback, query, false, slot);
    return 0;
}
