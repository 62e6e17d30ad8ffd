/*
 * Clips world triangles to the square that a projector matrix maps to -1..1 and draws the pieces
 * with textures projected through a matrix held per item. An item holds the look (textures,
 * colour, UV rectangle, primitive words) and a node holds one clipped triangle that points at its
 * item. Both come from fixed pools, so createPools has to succeed before allocItem can return an
 * index, and the item's setters and clipTriangle take that index. Nodes hang on one linked list
 * from mpHead, which drawTriangles walks to push one primitive record per visible node. reset
 * empties the list and refills both free stacks without freeing memory.
 */
#include "engine/effect/uAdhesion.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

VX_DTI_DEFINE(uAdhesion, cUnit, 0);

namespace {

constexpr u32 kDecalSet = 15;
// Primitive state bits that make a record carry its own copy of the context's parameters. 0x80,
// which setItemTextures sets for a second texture, is one of them, and so is bit 27, which the
// record kind 19 needs.
constexpr u32 kSnapshotBits = 0xF88900A0u;

// Row-vector product, so the translation sits in row 3. The result keeps its w, and callers divide
// by it themselves.
VxVector4 transform(const VxVector4& p, const VxMatrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
            p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}

VxVector4 adhesionSub(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 adhesionAdd(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
VxVector4 adhesionScale(const VxVector4& a, f32 s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
f32 adhesionDot(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VxVector4 adhesionCross(const VxVector4& a, const VxVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// A vector shorter than kVxEpsilon comes back unchanged instead of being divided by almost zero,
// so the result is not unit length in every case.
VxVector4 normalized(const VxVector4& v) {
    const f32 l = std::sqrt(adhesionDot(v, v));
    return l < kVxEpsilon ? v : adhesionScale(v, 1.0f / l);
}

// A point of the projector's clip space back in the world.
VxVector4 unproject(const VxMatrix& inverse, f32 x, f32 y, f32 z) {
    const VxVector4 c = transform({x, y, z, 1.0f}, inverse);
    // A w of zero is replaced by 1 so that the division stays finite; clipTriangle and
    // drawTriangles do the same.
    const f32 w = c.w != 0.0f ? c.w : 1.0f;
    return {c.x / w, c.y / w, c.z / w, 0.0f};
}

// 4096 stands for 1.0, so 0.5 becomes 2048. An s16 then holds values from -8 up to just below 8,
// and the fraction beyond 1/4096 is cut off.
s16 fixed(f32 v) { return static_cast<s16>(static_cast<s32>(v * 4096.0f)); }
// Maps -1..1 to -127..127: 1.0 gives 127.5, which the cast cuts to 127.
s8 byteOf(f32 v) { return static_cast<s8>(static_cast<s32>(v * 127.5f)); }

}  // namespace

uAdhesion::uAdhesion() = default;

uAdhesion::~uAdhesion() { freePools(); }

void uAdhesion::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mLightGroup", &mLightGroup);
}

// ---- Pools ----

bool uAdhesion::createPools(s32 itemCount, s32 nodeCount) {
    // Earlier pools go first, so every item index and node from before the call is invalid
    // afterwards, even when the call fails. A count of zero or less leaves that pool absent and
    // still succeeds; its alloc method then returns -1.
    freePools();
    VxDTI* dti = getDTI();
    if (itemCount > 0) {
        const size_t n = static_cast<size_t>(itemCount);
        mpItems = static_cast<Item*>(vxObjectTryAlloc(dti, n * sizeof(Item), 16));
        mppFreeItems = static_cast<Item**>(vxObjectTryAlloc(dti, n * sizeof(Item*), 16));
        // Either array may have been allocated without the other. freePools skips null pointers,
        // so it cleans up this half-built state and any finished item pool too.
        if (!mpItems || !mppFreeItems) {
            freePools();
            return false;
        }
        mItemCount = itemCount;
    }
    if (nodeCount > 0) {
        const size_t n = static_cast<size_t>(nodeCount);
        mpNodes = static_cast<Node*>(vxObjectTryAlloc(dti, n * sizeof(Node), 16));
        mppFreeNodes = static_cast<Node**>(vxObjectTryAlloc(dti, n * sizeof(Node*), 16));
        if (!mpNodes || !mppFreeNodes) {
            freePools();
            return false;
        }
        mNodeCount = nodeCount;
    }
    reset();
    return true;
}

void uAdhesion::freePools() {
    VxDTI* dti = getDTI();
    for (void* p : {static_cast<void*>(mpItems), static_cast<void*>(mppFreeItems), static_cast<void*>(mpNodes),
                    static_cast<void*>(mppFreeNodes)})
        if (p) vxObjectFree(dti, p);
    mpItems = nullptr, mppFreeItems = nullptr, mpNodes = nullptr, mppFreeNodes = nullptr;
    mItemCount = mNodeCount = mFreeItemTop = mFreeNodeTop = 0;
    mpHead = nullptr;
}

// Makes every item and node available again and drops the list. Indices handed out earlier must
// not be used after it, since the next allocations hand the same slots out again.
void uAdhesion::reset() {
    // Pushed in index order: the stack hands out the highest index first.
    mFreeItemTop = 0;
    for (s32 i = 0; i < mItemCount; ++i) mppFreeItems[mFreeItemTop++] = &mpItems[i];
    mFreeNodeTop = 0;
    for (s32 i = 0; i < mNodeCount; ++i) mppFreeNodes[mFreeNodeTop++] = &mpNodes[i];
    mpHead = nullptr;
}

// Returns -1 when there is no pool or no free item. The slot may hold data from an earlier use, so
// it is zeroed before the non-zero defaults are set: opaque white, the full 0..1 UV rectangle,
// mode 1 in the low flag bits and all light mask bits.
s32 uAdhesion::allocItem() {
    if (!mpItems || mFreeItemTop == 0) return -1;
    Item* it = mppFreeItems[--mFreeItemTop];
    std::memset(static_cast<void*>(it), 0, sizeof(Item));
    it->mTexMatrix = vxIdentity();
    it->mColor = 0xFFFFFFFFu;
    it->mUVRect[2] = it->mUVRect[3] = 1.0f;
    it->mTex3Params[2] = 5.0f;
    it->mLightMask = 0xFFFFFFFFu;
    it->mFlags = 1;
    it->mVertexShort = 256;
    it->mPrimTag = sPrimitive::DefaultHeader[0];
    it->mPrimState = 128;
    return static_cast<s32>(it - mpItems);
}

// Takes a free node and links it beside nodes of the same texture or item. Returns -1 for an
// unknown item or an empty stack. Only the item and the links are set here; vertices, normal and
// tangent keep old contents until the caller writes them, as clipTriangle does.
s32 uAdhesion::allocNode(s32 item) {
    Item* it = getItem(item);
    if (!it || !mpNodes || mFreeNodeTop == 0) return -1;
    Node* n = mppFreeNodes[--mFreeNodeTop];
    n->mpItem = it;
    n->mpPrev = n->mpNext = nullptr;
    // The sort key is the address of the item's first texture, read now. Changing the texture
    // later does not move nodes that are already linked, so setItemTextures belongs before the
    // item's first clipTriangle.
    auto key = [](const Node* x) { return reinterpret_cast<uintptr_t>(x->mpItem->mpTexture); };
    const uintptr_t k = key(n);
    if (!mpHead) {
        mpHead = n;
        return static_cast<s32>(n - mpNodes);
    }
    // The first node of the same texture, else the last one below it.
    Node* s = nullptr;
    for (Node* x = mpHead; x; x = x->mpNext) {
        if (key(x) == k) {
            s = x;
            break;
        }
        if (key(x) < k) s = x;
    }
    auto insertAfter = [&](Node* at) {
        n->mpPrev = at;
        n->mpNext = at->mpNext;
        if (at->mpNext) at->mpNext->mpPrev = n;
        at->mpNext = n;
    };
    // This is the insertion that can change the head, so it has to update mpHead when the node it
    // goes before has no predecessor.
    auto insertBefore = [&](Node* at) {
        n->mpNext = at;
        n->mpPrev = at->mpPrev;
        if (at->mpPrev)
            at->mpPrev->mpNext = n;
        else
            mpHead = n;
        at->mpPrev = n;
    };
    // No node has this texture or a lower key, so the new one becomes the head.
    if (!s) {
        insertBefore(mpHead);
        return static_cast<s32>(n - mpNodes);
    }
    // From s: the first node of the same item, else the last one whose item
    // lies below this item.
    Node* r = nullptr;
    for (Node* x = s; x; x = x->mpNext) {
        if (x->mpItem == it) {
            r = x;
            break;
        }
        if (x->mpItem > it) break;
        r = x;
    }
    // A new node goes right after the first node of its item, not after the last. With a single
    // item, nodes added as A, B, C are listed as A, C, B.
    if (r)
        insertAfter(r);
    else
        insertBefore(s);
    return static_cast<s32>(n - mpNodes);
}

// Cuts one world triangle against the projector's square and adds the remaining polygon to the
// item as a fan of nodes. Returns false when fewer nodes are free than the polygon has points, in
// which case nothing is added. A triangle that misses the square returns true and adds nothing.
// Only x and y are tested; depth serves just to place the square's corners.
bool uAdhesion::clipTriangle(s32 item, const VxMatrix& m, const VxVector4 triangle[3], const VxVector4& normal,
                             f32 offset) {
    VxMatrix inverse;
    vxInverseOrIdentity(m, &inverse);
    // The world direction in which the projector's x grows, taken at mid depth. All pieces of the
    // triangle share it as their tangent.
    const VxVector4 tangent =
        normalized(adhesionSub(unproject(inverse, 1.0f, 0.0f, 0.5f), unproject(inverse, 0.0f, 0.0f, 0.5f)));

    VxVector4 points[16];
    // Three vertices, twelve edge crossings and four corners are tried, more than the array holds,
    // hence the count < 16 tests below.
    u32 count = 0;
    f32 X[3], Y[3], Z[3];
    for (u32 i = 0; i < 3; ++i) {
        const VxVector4 c = transform({triangle[i].x, triangle[i].y, triangle[i].z, 1.0f}, m);
        const f32 w = c.w != 0.0f ? c.w : 1.0f;
        X[i] = c.x / w, Y[i] = c.y / w, Z[i] = c.z / w;
        if (std::fabs(X[i]) <= 1.0f && std::fabs(Y[i]) <= 1.0f) {
            points[count++] = {triangle[i].x, triangle[i].y, triangle[i].z, 0.0f};
            // Kept vertices are pulled just inside the border so that the edge step does not find
            // them a second time. An edge from 0 to a vertex at exactly 1 would meet the border at
            // t = 1; with 0.9999 t is about 1.0001 and is rejected.
            X[i] = X[i] > 0.9999f ? 0.9999f : (X[i] < -0.9999f ? -0.9999f : X[i]);
            Y[i] = Y[i] > 0.9999f ? 0.9999f : (Y[i] < -0.9999f ? -0.9999f : Y[i]);
        }
    }
    // With all three vertices inside, the triangle is its own polygon and the clipping is skipped.
    if (count < 3) {
        for (u32 i = 0; i < 3; ++i) {
            const u32 j = (i + 1) % 3;
            const VxVector4 a = {triangle[i].x, triangle[i].y, triangle[i].z, 0.0f};
            const VxVector4 b = {triangle[j].x, triangle[j].y, triangle[j].z, 0.0f};
            if (std::fabs(X[j] - X[i]) > 1e-4f)
                for (const f32 border : {1.0f, -1.0f}) {
                    // For an edge from X 0.5 to 1.5, border 1 gives t = 0.5, which is accepted if
                    // Y is within -1..1 there, and border -1 gives t = -1.5, which is rejected.
                    const f32 t = (border - X[i]) / (X[j] - X[i]);
                    if (t >= 0.0f && t <= 1.0f && std::fabs(Y[i] + t * (Y[j] - Y[i])) <= 1.0f && count < 16)
                        points[count++] = adhesionAdd(a, adhesionScale(adhesionSub(b, a), t));
                }
            if (std::fabs(Y[j] - Y[i]) > 1e-4f)
                for (const f32 border : {1.0f, -1.0f}) {
                    const f32 t = (border - Y[i]) / (Y[j] - Y[i]);
                    if (t >= 0.0f && t <= 1.0f && std::fabs(X[i] + t * (X[j] - X[i])) <= 1.0f && count < 16)
                        points[count++] = adhesionAdd(a, adhesionScale(adhesionSub(b, a), t));
                }
        }
        static constexpr f32 kCorners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        const f32 ex0 = X[1] - X[0], ey0 = Y[1] - Y[0], ex1 = X[2] - X[0], ey1 = Y[2] - Y[0];
        const f32 area = ex0 * ey1 - ey0 * ex1;
        // A corner of the square belongs to the polygon when it lies strictly inside the projected
        // triangle. When the triangle covers the whole square, no vertex or crossing is found and
        // these four corners are the entire polygon.
        for (const auto& corner : kCorners) {
            const f32 cx = corner[0], cy = corner[1];
            const f32 c0 = (X[1] - X[0]) * (cy - Y[0]) - (Y[1] - Y[0]) * (cx - X[0]);
            const f32 c1 = (X[2] - X[1]) * (cy - Y[1]) - (Y[2] - Y[1]) * (cx - X[1]);
            const f32 c2 = (X[0] - X[2]) * (cy - Y[2]) - (Y[0] - Y[2]) * (cx - X[2]);
            // The three edge products must share one sign; either sign will do, as the projected
            // triangle may turn either way.
            const bool inside = (c0 > 0.0f && c1 > 0.0f && c2 > 0.0f) || (c0 < 0.0f && c1 < 0.0f && c2 < 0.0f);
            if (!inside || area == 0.0f || count >= 16) continue;
            // Barycentric depth on the plane through the projected vertices.
            const f32 dx = cx - X[0], dy = cy - Y[0];
            const f32 u = (dx * ey1 - dy * ex1) / area, v = (ex0 * dy - ey0 * dx) / area;
            const f32 depth = Z[0] + u * (Z[1] - Z[0]) + v * (Z[2] - Z[0]);
            points[count++] = unproject(inverse, cx, cy, depth);
        }
    }
    // Tested against the number of points, though a fan needs two nodes fewer, so the loop below
    // cannot run out of nodes halfway through a polygon.
    if (mFreeNodeTop < static_cast<s32>(count)) return false;
    if (count < 3) return true;

    // Order the points around the first one by how many others they
    // precede in the turning sense of the normal.
    u32 rank[16] = {};
    for (u32 j = 1; j < count; ++j)
        for (u32 k = j + 1; k < count; ++k) {
            const f32 s = adhesionDot(
                normal, adhesionCross(adhesionSub(points[j], points[0]), adhesionSub(points[k], points[0])));
            // For points (0,0), (1,0), (1,1), (0,1) with the normal along +Z, the last three get
            // ranks 2, 1 and 0. Sorting upwards lists them as (0,1), (1,1), (1,0), so the fan runs
            // clockwise about the normal whatever the order of the input triangle.
            ++rank[s > 0.0f ? j : k];
        }
    for (u32 pass = 1; pass < count; ++pass)
        for (u32 j = 1; j + 1 < count; ++j)
            if (rank[j] > rank[j + 1]) {
                std::swap(rank[j], rank[j + 1]);
                std::swap(points[j], points[j + 1]);
            }
    const VxVector4 shift = adhesionScale(normal, offset);
    // The polygon is convex, so a fan from the first point covers it with count - 2 triangles:
    // five points take three nodes.
    for (u32 j = 1; j + 1 < count; ++j) {
        Node* n = getNode(allocNode(item));
        if (!n) break;
        const VxVector4 v[3] = {points[0], points[j], points[j + 1]};
        for (u32 k = 0; k < 3; ++k) n->mVertex[k] = adhesionAdd(v[k], shift);
        n->mNormal[0] = normal.x, n->mNormal[1] = normal.y, n->mNormal[2] = normal.z;
        n->mTangent[0] = tangent.x, n->mTangent[1] = tangent.y, n->mTangent[2] = tangent.z;
    }
    return true;
}

// Turns a point about a line in the plane by the angle between the direction and the plane's
// normal. The normal is normalised here but plane.w is used as given, so it must belong to a unit
// normal. The point's w is passed through.
VxVector4 uAdhesion::foldPoint(const VxVector4& plane, const VxVector4& direction, const VxVector4& point) {
    const VxVector4 d = normalized({direction.x, direction.y, direction.z, 0.0f});
    const VxVector4 n = normalized({plane.x, plane.y, plane.z, 0.0f});
    const f32 c = adhesionDot(n, d);
    // With the normal almost parallel to the direction, their cross product gives no usable axis,
    // and the point stays where it is.
    if (c > 0.9999f || c < -0.9999f) return point;
    const f32 theta = std::acos(c);
    const VxVector4 a = adhesionCross(d, n);
    // Perpendicular to both the direction and the turning axis. Sliding the point along it reaches
    // the plane at q, which becomes the pivot.
    const VxVector4 b = adhesionCross(d, a);
    const VxVector4 p = {point.x, point.y, point.z, 0.0f};
    const f32 nb = adhesionDot(n, b);
    if (nb == 0.0f) return point;
    // Solves dot(n, p + b * u) + plane.w = 0 for u. With direction +Z, plane y = 0 and point
    // (0,1,0), b is (0,-1,0) and u is 1, so the pivot is the origin.
    const f32 u = -(adhesionDot(n, p) + plane.w) / nb;
    const VxVector4 q = adhesionAdd(p, adhesionScale(b, u));
    const VxVector4 axis = normalized(a);
    const f32 s = std::sin(theta * 0.5f), w = std::cos(theta * 0.5f);
    const f32 x = axis.x * s, y = axis.y * s, z = axis.z * s;
    // Row-vector rotation of the quaternion (x, y, z, w).
    const VxMatrix r = quaternionToMatrix({x, y, z, w});
    const VxVector4 e = adhesionSub(p, q);
    const VxVector4 turned = {e.x * r.m[0][0] + e.y * r.m[1][0] + e.z * r.m[2][0],
                              e.x * r.m[0][1] + e.y * r.m[1][1] + e.z * r.m[2][1],
                              e.x * r.m[0][2] + e.y * r.m[1][2] + e.z * r.m[2][2], 0.0f};
    const VxVector4 out = adhesionAdd(q, turned);
    return {out.x, out.y, out.z, point.w};
}

// ---- Item setters ----

void uAdhesion::setItemMatrix(s32 item, const VxMatrix& m, const VxVector4& direction) {
    // Like the other setters, this indexes the pool without a check, so the item must be an index
    // that allocItem returned and not its -1.
    Item& it = mpItems[item];
    for (u32 r = 0; r < 4; ++r) {
        const f32* row = m.m[r];
        // Folds the step from clip space to texture space into the matrix: after the division by
        // w, x from -1..1 becomes u from 0..1, and y is flipped so that y = 1 gives v = 0.
        it.mTexMatrix.m[r][0] = 0.5f * (row[0] + row[3]);
        it.mTexMatrix.m[r][1] = 0.5f * (row[3] - row[1]);
        it.mTexMatrix.m[r][2] = row[2];
        it.mTexMatrix.m[r][3] = row[3];
    }
    it.mDirection = direction;
}

void uAdhesion::setItemTextures(s32 item, nDraw::Texture* texture, nDraw::Texture* second, nDraw::Texture* third) {
    Item& it = mpItems[item];
    it.mpTexture = texture, it.mpTexture2 = second, it.mpTexture3 = third;
    it.mPrimTag &= 0x3FFFFFFFu;
    // State bit 0x80 follows the presence of a second texture. setItemPrimWords replaces the whole
    // tag and state, so when both are called the later one decides this bit.
    it.mPrimState = second ? it.mPrimState | 0x80u : it.mPrimState & ~0x80u;
}

void uAdhesion::setItemColor(s32 item, u32 argb) { mpItems[item].mColor = argb; }

void uAdhesion::setItemFlags(s32 item, bool bit5, bool bit6) {
    u8& f = mpItems[item].mFlags;
    // Touches only bits 5 and 6; the mode that setItemParams keeps in the low four bits survives.
    // When drawing, bit 5 goes into the byte after the normal and bit 6 negates the tangent.
    f = static_cast<u8>((f & ~0x60u) | (bit5 ? 0x20u : 0u) | (bit6 ? 0x40u : 0u));
}

void uAdhesion::setItemParams(s32 item, f32 a, s32 mode, f32 b, const f32 params[3]) {
    Item& it = mpItems[item];
    it.mParamA = a;
    // The mode is clamped to 0..3, so -1 is stored as 0 and 7 as 3. The value b is kept both as a
    // float and cut to an integer: 2.7 is also stored as 2.
    const u32 m = mode < 0 ? 0u : (mode > 3 ? 3u : static_cast<u32>(mode));
    it.mFlags = static_cast<u8>((it.mFlags & ~0x0Fu) | m);
    it.mParamInt = static_cast<s32>(b);
    it.mParamB = b;
    for (u32 k = 0; k < 3; ++k) it.mTex3Params[k] = params[k];
}

void uAdhesion::setItemUVRect(s32 item, const f32 minUV[2], const f32 maxUV[2]) {
    f32* r = mpItems[item].mUVRect;
    r[0] = minUV[0], r[1] = minUV[1], r[2] = maxUV[0], r[3] = maxUV[1];
}

void uAdhesion::setItemPrimWords(s32 item, u32 tag, u32 state) {
    mpItems[item].mPrimTag = tag;
    mpItems[item].mPrimState = state;
}

// ---- Drawing ----

void uAdhesion::draw(cDraw* draw) {
    // 256 is the neutral alpha scale, since drawTriangles multiplies by it and shifts right by 8.
    if (mpHead) drawTriangles(draw, 256);
}

void uAdhesion::drawTriangles(cDraw* draw, u32 alphaScale) {
    sPrimitive* prims = sPrimitive::getInstance();
    cPrim* c = prims && draw ? prims->beginContext(draw, kDecalSet, this) : nullptr;
    if (!c) return;
    // Records the context's current parameters point at: they live in the
    // frame's command memory for the flush to read.
    auto keep = [&](const void* data, u32 bytes) -> const void* {
        // The size is rounded up to a multiple of 16, so the 44 bytes of the filter record take
        // 48. If the allocation fails the result is null, and so is the parameter that receives
        // it.
        void* p = draw->allocCommand((bytes + 15u) & ~15u);
        if (p) std::memcpy(p, data, bytes);
        return p;
    };
    bool changed = true;
    if (mFilterOn) {
        u32 filter[11] = {};
        std::memcpy(&filter[0], &mFilterA, 4);
        std::memcpy(&filter[1], &mFilterB, 4);
        std::memcpy(&filter[2], &mFilterWeights[0], 4);
        std::memcpy(&filter[4], &mFilterWeights[1], 4);
        std::memcpy(&filter[5], &mFilterWeights[2], 4);
        filter[10] = static_cast<u32>(mFilterMode);
        c->mParams.mParam[4] = keep(filter, sizeof filter);
    }
    const nPrim::ParamSet* snapshot = nullptr;
    bool normalsOn = false;
    for (const Node* n = mpHead; n; n = n->mpNext) {
        const Item& it = *n->mpItem;
        // At a scale of 128 an alpha of 255 becomes 127. Nodes whose scaled alpha is zero are
        // skipped before they take any command memory or vertices.
        const u32 alpha = (((it.mColor >> 24) & 0xFFu) * alphaScale) >> 8;
        if (alpha == 0) continue;
        const u32 light[4] = {0, 0, 0, it.mLightMask & mLightGroup};
        u32 lightWords[4];
        std::memcpy(lightWords, light, sizeof lightWords);
        // The first three words carry the bits of the node's first vertex position, and the fourth
        // the light mask common to the item and this unit.
        std::memcpy(&lightWords[0], &n->mVertex[0].x, 4);
        std::memcpy(&lightWords[1], &n->mVertex[0].y, 4);
        std::memcpy(&lightWords[2], &n->mVertex[0].z, 4);
        c->mParams.mParam[0] = keep(lightWords, sizeof lightWords);
        nPrim::StateEntry set = {};
        // Bit 0 is set in every case, bit 2 stands for the second texture and bit 3 for the third,
        // so both together give 13.
        set.mFlags = it.mpTexture2 && it.mpTexture3 ? 13u : (it.mpTexture3 ? 9u : (it.mpTexture2 ? 5u : 1u));
        set.mpSource[0] = it.mpTexture, set.mpSource[1] = it.mpTexture2, set.mpSource[2] = it.mpTexture3;
        // An equal entry already in the state window is reused; an index of zero from the search
        // means none was found.
        u32 index = findPrimStateEntry(&c->mStateWindow, set);
        if (!index) index = addPrimStateEntry(&c->mStateWindow, set);
        if (it.mpTexture3) c->mParams.mParam[2] = keep(it.mTex3Params, sizeof it.mTex3Params);
        // mParam[0] now points at this node's own record, so an earlier snapshot no longer matches
        // and has to be renewed.
        changed = true;

        // The first vertex alone decides the depth of the whole triangle, and a negative key drops
        // the node before vertices are reserved.
        const s32 depth = computeDrawDepthKey(c, n->mVertex[0]);
        if (depth < 0) continue;
        auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 3 * nPrim::kVertexSize));
        if (!v) continue;
        // Stays set for the rest of the walk, so later nodes without a second texture write their
        // normal and tangent as well.
        if (it.mpTexture2) normalsOn = true;
        const u32 colour = (it.mColor & 0x00FFFFFFu) | alpha << 24;
        const f32 sign = (it.mFlags & 0x40u) ? -1.0f : 1.0f;
        for (u32 k = 0; k < 3; ++k) {
            u8* out = v + k * nPrim::kVertexSize;
            const VxVector4& p = n->mVertex[k];
            std::memcpy(out, &p.x, 4), std::memcpy(out + 4, &p.y, 4), std::memcpy(out + 8, &p.z, 4);
            std::memcpy(out + 12, &colour, 4);
            const VxVector4 t = transform({p.x, p.y, p.z, 1.0f}, it.mTexMatrix);
            const f32 w = t.w != 0.0f ? t.w : 1.0f;
            // The projected 0..1 coordinate is scaled into the item's UV rectangle: 0.5 in a
            // rectangle from 0.25 to 0.75 stays 0.5 and is stored as 2048.
            const s16 u = fixed(t.x / w * (it.mUVRect[2] - it.mUVRect[0]) + it.mUVRect[0]);
            const s16 vv = fixed(t.y / w * (it.mUVRect[3] - it.mUVRect[1]) + it.mUVRect[1]);
            std::memcpy(out + 16, &u, 2), std::memcpy(out + 18, &vv, 2);
            const u16 word = static_cast<u16>(it.mVertexWord + 0x8000);
            std::memcpy(out + 20, &word, 2), std::memcpy(out + 22, &it.mVertexShort, 2);
            if (normalsOn) {
                const s8 bytes[7] = {byteOf(n->mNormal[0]),         byteOf(n->mNormal[1]),
                                     byteOf(n->mNormal[2]),         static_cast<s8>((it.mFlags & 0x20u) ? 1 : 0),
                                     byteOf(sign * n->mTangent[0]), byteOf(sign * n->mTangent[1]),
                                     byteOf(sign * n->mTangent[2])};
                std::memcpy(out + 24, bytes, 7);
            }
            out[31] = static_cast<u8>(it.mVertexByte - 128);
        }
        c->mVertexWindow.commit();
        if (it.mPrimState & kSnapshotBits) {
            if (changed || !snapshot) {
                // The copy is needed because the next node overwrites the context's parameters,
                // while this record goes on pointing at its own set.
                snapshot = static_cast<const nPrim::ParamSet*>(keep(&c->mParams, sizeof c->mParams));
                changed = false;
            }
        }
        // Kind 19 needs both state bits 27 and 11 and gets an index count of 3 below; every other
        // record is kind 3 with a count of 4.
        const u32 kind = (it.mPrimState & (1u << 27)) && (it.mPrimState & (1u << 11)) ? 19u : 3u;
        // The state entry index goes into bits 16 to 25 and the kind into the low five bits. Both
        // fields are cleared first so that nothing left in the item's tag mixes with them.
        const u32 tag = ((it.mPrimTag & 0x3FFFFFFFu) & ~(0x3FFu << 16 | 0x1Fu)) | (index & 0x3FFu) << 16 | kind;
        // From the top: five bits of set number, fifteen of depth and twelve of the draw's sort
        // word. Depth 3 with a zero sort word gives 0x78003000.
        const u32 key =
            (kDecalSet & 0x1Fu) << 27 | (static_cast<u32>(depth) & 0x7FFFu) << 12 | (draw->mSortWord >> 5 & 0xFFFu);
        nPrim::Record r{};
        r.mHeader = tag;
        r.mFlags = it.mPrimState;
        r.mKey = key;
        r.mpBuffer = &c->mVertexWindow;
        r.mpParams = (it.mPrimState & kSnapshotBits) ? snapshot : nullptr;
        r.mpVertices = v;
        r.mWord6 = 0;
        r.mVertexNum = 3;
        r.mIndexNum = kind == 19 ? 3u : 4u;
        pushDrawCommands(&c->mTagList, &r, 1);
    }
}
