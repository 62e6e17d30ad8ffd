/*
 * Sorts item numbers into a flat grid of X-Z cells over a box and walks the cells a query shape
 * touches, handing the listed items to a callback. Cells take one of two forms: growable lists, or
 * a packed table of counts and first indices into one item array, held by the grid or placed in an
 * owner's block. setUp fixes the box and the cell sizes that later lookups use, so build or read
 * has to come before pushes and queries. query chooses the cells and Walk visits them, with stamp
 * counters kept per thread slot and nesting depth.
 */
#include "engine/collision/cGridCollision.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/VxBytes.h"
#include "engine/collision/CollisionBytes.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxStreamReader.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxVectorOps.h"

using namespace nCollisionBytes;

namespace {

// Needs n above 0: with n = 0 a non-negative v would give -1. query turns away grids without cells
// before it gets here.
s32 clampCell(s32 v, u32 n) { return v < 0 ? 0 : (v >= static_cast<s32>(n) ? static_cast<s32>(n) - 1 : v); }

// Casting a float outside the integer's range is undefined, so far values become large fixed
// numbers that later range checks or clamps deal with. The first test is written negated so that
// NaN lands there too. The cast cuts towards zero: -0.5 gives cell 0, not -1.
s32 cellOf(f32 rel, f32 inv) {
    const f32 c = rel * inv;
    if (!(c > -2.0e9f)) return -0x40000000;
    if (!(c < 2.0e9f)) return 0x40000000;
    return static_cast<s32>(c);
}

// The point where the segment from a towards b enters the X-Z rectangle
// (a itself when inside); false when it never does.
bool clipSegmentToRectXZ(const VxVector4& a, const VxVector4& b, const VxVector4& lo, const VxVector4& hi,
                         VxVector4& out) {
    if (a.x >= lo.x && a.x <= hi.x && a.z >= lo.z && a.z <= hi.z) {
        out = a;
        return true;
    }
    // d has unit length over all three axes, so t counts distance along the segment and can be
    // held against its squared length below. Height plays no part in the clipping itself.
    const VxVector4 d = vxNormalize3(vxSub(b, a));
    const f32 lengthSq = vxLengthSq3(vxSub(b, a));
    f32 tmin = -kVxFloatMax, tmax = kVxFloatMax;
    const f32 pa[2] = {a.x, a.z}, pd[2] = {d.x, d.z}, plo[2] = {lo.x, lo.z}, phi[2] = {hi.x, hi.z};
    for (int i = 0; i < 2; ++i) {
        // A segment parallel to this pair of sides can't cross them: it is either between them
        // throughout or misses the rectangle.
        if (std::fabs(pd[i]) < kVxEpsilon) {
            if (pa[i] < plo[i] || pa[i] > phi[i]) return false;
            continue;
        }
        f32 t0 = (plo[i] - pa[i]) / pd[i], t1 = (phi[i] - pa[i]) / pd[i];
        if (t0 > t1) std::swap(t0, t1);
        tmin = std::max(tmin, t0);
        tmax = std::min(tmax, t1);
    }
    // The first test means the x and z spans don't overlap, the second that the rectangle lies
    // behind a, the third that b comes before the border. For x from -5 to 5 and a rectangle from
    // 0 to 10, tmin is 5 and out has x 0.
    if (tmin > tmax || tmin < 0.0f || tmin * tmin > lengthSq) return false;
    out = vxAdd(a, vxScale(d, tmin));
    return true;
}

}  // namespace

// ---- Reading and building ----

bool cGridCollision::CellList::push(u32 item) {
    if (mItems.size() >= kMaxCount) return false;
    // Asks for room two at a time, so lists stay close to their real size. A push may move the
    // array, so pointers from getItems don't outlive it.
    if (mItems.size() == mItems.capacity()) mItems.reserve(mItems.size() + 2);
    mItems.push_back(item);
    return true;
}

// Leaves an empty grid: with mNx and mNz at 0, query returns 0 at once. The bounds and stamp
// counters stay as they are until the next setUp.
void cGridCollision::release() {
    // Arrays in an owner's block are the owner's to free.
    mOwnCells = {};
    mOwnItems32 = {};
    mOwnItems16 = {};
    mpCells = nullptr;
    mCellCount = 0;
    mpItems32 = nullptr;
    mpItems16 = nullptr;
    mItemCount = 0;
    mExternal = 0;
    mLists.clear();
    mNx = mNz = 0;
    mPacked = 0;
    mItemKind = ITEMS_32;
}

void cGridCollision::build(const VxAABB& bounds, u16 nx, u16 nz, u8 itemKind) {
    setUp(bounds, nx, nz, itemKind);
    // The packed flag outlives setUp, so a grid that was packed gets no lists here and pushItem
    // goes on refusing items.
    if (!mPacked && itemKind != ITEMS_NONE) mLists.resize(size_t{nx} * nz);
}

void cGridCollision::setUp(const VxAABB& bounds, u16 nx, u16 nz, u8 itemKind) {
    // release clears the flag, but read sets it before calling setUp, so it has to be carried
    // across.
    const u8 packed = mPacked;
    release();
    mPacked = packed;
    mBounds = {vxXYZ(bounds.minpos), vxXYZ(bounds.maxpos)};
    mNx = nx;
    mNz = nz;
    mItemKind = itemKind;
    const f32 sx = nx ? (bounds.maxpos.x - bounds.minpos.x) / nx : 1.0f;
    const f32 sz = nz ? (bounds.maxpos.z - bounds.minpos.z) / nz : 1.0f;
    mCellSize = {sx, 0.0f, sz, 0.0f};
    // A box that is flat along x or z has cell size 0; the inverse is then set to 0 and every
    // finite position falls in cell 0. Otherwise, a box from 0 to 100 with 10 cells has size 10
    // and inverse 0.1, and x = 35 gives 3.5, cell 3.
    mInvCellSize = {sx != 0.0f ? 1.0f / sx : 0.0f, 0.0f, sz != 0.0f ? 1.0f / sz : 0.0f, 0.0f};
    mOrigin = mBounds.minpos;
    // Stamps start over, so values handed out before can come up again. No query may be running on
    // this grid, as its depth count would be wiped as well.
    for (auto& row : mStamps) row[0] = row[1] = 0;
    for (s32& d : mDepth) d = 0;
}

bool cGridCollision::pushItem(u32 x, u32 z, u32 item, u8 kind) {
    // Items go only into a grid with lists and with the same item kind. The list lookup relies on
    // the x and z checks, since an x past the row's end would land in the next row.
    if (mPacked || mItemKind != kind || x >= mNx || z >= mNz || mLists.empty()) return false;
    return mLists[x + z * mNx].push(item);
}

bool cGridCollision::pushItem16(u32 x, u32 z, u16 item) { return pushItem(x, z, item, ITEMS_16); }

bool cGridCollision::pushItem32(u32 x, u32 z, u32 item) { return pushItem(x, z, item, ITEMS_32); }

// The plain size of table and items, without the padding externalBytes adds: 100 cells and 300
// items of 16 bits make 800 + 600 = 1400. A grid with lists gives 0.
u32 cGridCollision::getPackedBytes() const {
    if (!mPacked) return 0;
    const u64 itemSize = mItemKind == ITEMS_32 ? 4 : (mItemKind == ITEMS_16 ? 2 : 0);
    return static_cast<u32>(u64{mCellCount} * 8 + u64{mItemCount} * itemSize);
}

// Room to reserve in an owner's block for one grid. Both runs are rounded up to 16 and items count
// 4 bytes each, so 16-bit items fit as well: 3 cells and 5 items need 32 + 32 = 64. The rounding
// must match readPackedExternal.
u64 cGridCollision::externalBytes(u64 cells, u64 items) {
    auto run = [](u64 bytes) { return (bytes + 15) / 16 * 16; };
    return run(cells * 8) + run(items * 4);
}

// Replaces the whole content; after a failure the grid is empty. itemLimit is exclusive: an item
// equal to it fails the read. block matters only for packed data, and null makes the grid keep its
// own arrays.
bool cGridCollision::read(VxStreamReader& reader, u32 itemLimit, ExternalBlock* block) {
    release();
    u8 h[44];
    if (!readExact(reader, h, sizeof h)) return false;
    if (readLE32(h) != kMagic || readLE32(h + 4) != kVersion) return false;
    VxAABB bounds;
    bounds.minpos = {readLEF32(h + 8), readLEF32(h + 12), readLEF32(h + 16), 0.0f};
    bounds.maxpos = {readLEF32(h + 24), readLEF32(h + 28), readLEF32(h + 32), 0.0f};
    const u16 nx = readLE16(h + 40), nz = readLE16(h + 42);
    const f32 boundsW[2] = {readLEF32(h + 20), readLEF32(h + 36)};
    u8 kp[2];
    if (!readExact(reader, kp, 2)) return false;
    const u8 kind = kp[0];
    if (kind > ITEMS_NONE) return false;
    // A grid whose box is not a box cannot place anything.
    if (!(bounds.minpos.x <= bounds.maxpos.x && bounds.minpos.z <= bounds.maxpos.z)) return false;
    // Has to be set before setUp, which carries the flag over its own release.
    mPacked = kp[1] ? 1 : 0;
    setUp(bounds, nx, nz, kind);
    // The w values of the two corners take no part in lookups. They are kept so that write can put
    // them back.
    mBoundsW[0] = boundsW[0];
    mBoundsW[1] = boundsW[1];
    const u32 cells = u32{nx} * nz;
    const u32 itemSize = kind == ITEMS_32 ? 4 : (kind == ITEMS_16 ? 2 : 0);
    auto readItem = [&](u32& out) {
        u8 b[4] = {0, 0, 0, 0};
        if (!readExact(reader, b, itemSize)) return false;
        out = itemSize == 4 ? readLE32(b) : readLE16(b);
        return out < itemLimit;
    };
    bool ok = true;
    if (mPacked) {
        ok = readPacked(reader, itemLimit, itemSize, block);
    } else if (kind != ITEMS_NONE) {
        // The cells come column by column; they take their places once all
        // of them have arrived.
        mLists.resize(cells);
        for (u32 x = 0; x < nx && ok; ++x)
            for (u32 z = 0; z < nz && ok; ++z) {
                u8 n[4];
                ok = readExact(reader, n, 4);
                const u32 count = ok ? readLE32(n) : 0;
                // The count is checked before any item is read, so an oversized list fails at
                // once.
                ok = ok && count <= CellList::kMaxCount;
                for (u32 i = 0; i < count && ok; ++i) {
                    u32 item = 0;
                    ok = readItem(item) && mLists[x + z * nx].push(item);
                }
            }
    }
    if (!ok) {
        // Lists or pointers may be half filled at this point, so everything is dropped rather than
        // left for a query to find.
        release();
        return false;
    }
    return true;
}

bool cGridCollision::readPacked(VxStreamReader& reader, u32 itemLimit, u32 itemSize, ExternalBlock* block) {
    if (block) return readPackedExternal(reader, itemLimit, itemSize, *block);
    const u32 cells = u32{mNx} * mNz;
    bool ok = true;
    mOwnCells.reserve(cells);
    for (u32 c = 0; c < cells && ok; ++c) {
        u8 b[8];
        ok = readExact(reader, b, 8);
        mOwnCells.push_back({readLE32(b), readLE32(b + 4)});
    }
    u8 n[4];
    // The item count is in the stream even when the grid holds no items, so it is read in any case
    // to keep the position right.
    ok = ok && readExact(reader, n, 4);
    const u32 itemCount = ok ? readLE32(n) : 0;
    // Items are taken as they arrive, so a count past the file's end
    // fails at the end rather than reserving it.
    for (u32 i = 0; i < itemCount && ok && itemSize; ++i) {
        u8 b[4] = {0, 0, 0, 0};
        ok = readExact(reader, b, itemSize);
        const u32 item = itemSize == 4 ? readLE32(b) : readLE16(b);
        ok = ok && item < itemLimit;
        if (itemSize == 4)
            mOwnItems32.push_back(item);
        else
            mOwnItems16.push_back(static_cast<u16>(item));
    }
    if (!ok) return false;
    // The pointers are taken only after the last push_back, since growing a vector moves its data.
    mpCells = mOwnCells.data();
    mCellCount = cells;
    mpItems32 = itemSize == 4 ? mOwnItems32.data() : nullptr;
    mpItems16 = itemSize == 2 ? mOwnItems16.data() : nullptr;
    mItemCount = itemSize ? itemCount : 0;
    // Queries index the item array without further checks, so each cell's run must end inside it.
    // The sum is done in 64 bits: a first index of 0xFFFFFFFF with a count of 2 would wrap to 1 in
    // 32 bits and pass.
    for (u32 c = 0; c < cells; ++c)
        if (itemSize && u64{mpCells[c].mFirst} + mpCells[c].mCount > mItemCount) return false;
    return true;
}

// The cells and items straight into the owner's block: what does not fit
// is refused before it is read, so a count is never trusted further than
// the room the owner counted.
bool cGridCollision::readPackedExternal(VxStreamReader& reader, u32 itemLimit, u32 itemSize, ExternalBlock& block) {
    auto run = [](u64 bytes) { return (bytes + 15) / 16 * 16; };
    const u32 cells = u32{mNx} * mNz;
    // Works on a local offset and stores it back only on success, so a failed read leaves the
    // block's mark where it was, though bytes behind it may be overwritten.
    size_t offset = block.mOffset;
    if (offset > block.mSize || (cells && !block.mpBase)) return false;
    const u64 cellBytes = run(u64{cells} * 8);
    // offset is known to be at most mSize here, so the subtraction can't wrap.
    if (cellBytes > block.mSize - offset) return false;
    auto* table = reinterpret_cast<PackedCell*>(block.mpBase + offset);
    for (u32 c = 0; c < cells; ++c) {
        u8 b[8];
        if (!readExact(reader, b, 8)) return false;
        ::new (static_cast<void*>(table + c)) PackedCell{readLE32(b), readLE32(b + 4)};
    }
    // Moves on by the padded size, so the items start a multiple of 16 after the table. An owner
    // handing in an aligned base and offset gets both arrays aligned.
    offset += static_cast<size_t>(cellBytes);
    u8 n[4];
    if (!readExact(reader, n, 4)) return false;
    // Without an item size the count is read past but taken as 0, which leaves the item loop and
    // run check with nothing to do.
    const u32 itemCount = itemSize ? readLE32(n) : 0;
    const u64 itemBytes = run(u64{itemCount} * itemSize);
    if (itemBytes > block.mSize - offset || (itemCount && !block.mpBase)) return false;
    u8* items = block.mpBase + offset;
    for (u32 i = 0; i < itemCount; ++i) {
        u8 b[4] = {0, 0, 0, 0};
        if (!readExact(reader, b, itemSize)) return false;
        const u32 item = itemSize == 4 ? readLE32(b) : readLE16(b);
        if (item >= itemLimit) return false;
        if (itemSize == 4)
            ::new (static_cast<void*>(items + u64{i} * 4)) u32(item);
        else
            ::new (static_cast<void*>(items + u64{i} * 2)) u16(static_cast<u16>(item));
    }
    offset += static_cast<size_t>(itemBytes);
    for (u32 c = 0; c < cells; ++c)
        if (itemSize && u64{table[c].mFirst} + table[c].mCount > itemCount) return false;
    mpCells = cells ? table : nullptr;
    mCellCount = cells;
    mpItems32 = itemSize == 4 && itemCount ? reinterpret_cast<u32*>(items) : nullptr;
    mpItems16 = itemSize == 2 && itemCount ? reinterpret_cast<u16*>(items) : nullptr;
    // The members are set only once every cell and item has passed, so they never point at a table
    // that failed its checks.
    mItemCount = itemCount;
    mExternal = 1;
    block.mOffset = offset;
    return true;
}

// Produces the layout that read takes: the 44 header bytes, item kind, packed flag, then the
// cells. Any change to order or width has to be made in both. The bytes are appended to whatever
// out already holds.
void cGridCollision::write(std::vector<u8>& out) const {
    put32(out, kMagic);
    put32(out, kVersion);
    putF(out, mBounds.minpos.x);
    putF(out, mBounds.minpos.y);
    putF(out, mBounds.minpos.z);
    putF(out, mBoundsW[0]);
    putF(out, mBounds.maxpos.x);
    putF(out, mBounds.maxpos.y);
    putF(out, mBounds.maxpos.z);
    putF(out, mBoundsW[1]);
    u8 n[2];
    writeLE16(n, mNx);
    out.insert(out.end(), n, n + 2);
    writeLE16(n, mNz);
    out.insert(out.end(), n, n + 2);
    out.push_back(mItemKind);
    out.push_back(mPacked);
    auto putItem = [&](u32 item) {
        if (mItemKind == ITEMS_32) {
            put32(out, item);
        } else if (mItemKind == ITEMS_16) {
            writeLE16(n, static_cast<u16>(item));
            out.insert(out.end(), n, n + 2);
        }
    };
    if (mPacked) {
        for (u32 c = 0; c < mCellCount; ++c) {
            put32(out, mpCells[c].mCount);
            put32(out, mpCells[c].mFirst);
        }
        put32(out, mItemCount);
        for (u32 i = 0; i < mItemCount; ++i) putItem(mpItems32 ? mpItems32[i] : (mpItems16 ? mpItems16[i] : 0u));
    } else if (mItemKind != ITEMS_NONE && !mLists.empty()) {
        // Lists go out column by column with z running fastest, as read expects, although they are
        // stored row by row. The packed table goes out in storage order.
        for (u32 x = 0; x < mNx; ++x)
            for (u32 z = 0; z < mNz; ++z) {
                const CellList& list = mLists[x + z * mNx];
                put32(out, list.getCount());
                for (u32 i = 0; i < list.getCount(); ++i) putItem(list.getItems()[i]);
            }
    }
}

const cGridCollision::PackedCell* cGridCollision::getPackedCell(u32 x, u32 z) const {
    if (!mPacked || x >= mNx || z >= mNz || mCellCount == 0) return nullptr;
    return &mpCells[x + z * mNx];
}

// Gives 0 for an index out of range, which can also be a real item, so callers should keep i below
// the cell's count.
u32 cGridCollision::getCellItem(const PackedCell& cell, u32 i) const {
    if (i >= cell.mCount) return 0;
    const u64 at = u64{cell.mFirst} + i;
    if (at >= mItemCount) return 0;
    if (mItemKind == ITEMS_32 && mpItems32) return mpItems32[at];
    if (mItemKind == ITEMS_16 && mpItems16) return mpItems16[at];
    return 0;
}

// Hands out a pointer into the grid's own item array, so nothing is copied and it holds only until
// the grid is released or read again. Only packed grids with 32-bit items can do this. True with a
// count of 0 means the point's cell is empty.
bool cGridCollision::getPointCellItems(const VxVector4& point, const u32*& items, u32& count) const {
    items = nullptr;
    count = 0;
    if (!mPacked || mItemKind != ITEMS_32 || mCellCount == 0) return false;
    if (!(point.x >= mBounds.minpos.x && point.x <= mBounds.maxpos.x && point.z >= mBounds.minpos.z &&
          point.z <= mBounds.maxpos.z))
        return false;
    const s32 x = cellOf(point.x - mBounds.minpos.x, mInvCellSize.x);
    const s32 z = cellOf(point.z - mBounds.minpos.z, mInvCellSize.z);
    // A point on the far border passes the box test but can land one past the last cell: x = 100
    // in 10 cells over 0 to 100 gives 10, and the answer is false.
    if (x < 0 || z < 0 || x >= mNx || z >= mNz) return false;
    const PackedCell& cell = mpCells[static_cast<u32>(x) + static_cast<u32>(z) * mNx];
    items = mpItems32 ? mpItems32 + cell.mFirst : nullptr;
    count = cell.mCount;
    return true;
}

// ---- Cell ranges ----

void cGridCollision::getCellRange(const VxAABB& rel, s32& x0, s32& z0, s32& x1, s32& z1) const {
    // rel is measured from the grid's corner. Both ends are clamped into the grid, so a box wholly
    // outside would still yield border cells; getBoxCellRange tests for overlap first. With cells
    // of size 10, -5 to 25 gives cells 0 to 2.
    x0 = clampCell(cellOf(std::max(rel.minpos.x, 0.0f), mInvCellSize.x), mNx);
    z0 = clampCell(cellOf(std::max(rel.minpos.z, 0.0f), mInvCellSize.z), mNz);
    x1 = clampCell(cellOf(rel.maxpos.x, mInvCellSize.x), mNx);
    z1 = clampCell(cellOf(rel.maxpos.z, mInvCellSize.z), mNz);
}

bool cGridCollision::getBoxCellRange(const VxAABB& box, s32& x0, s32& z0, s32& x1, s32& z1) const {
    const VxAABB& b = mBounds;
    // Touching borders count as overlap, and a NaN corner fails. Height is tested here because the
    // cells themselves know only x and z.
    if (!(box.minpos.x <= b.maxpos.x && b.minpos.x <= box.maxpos.x && box.minpos.y <= b.maxpos.y &&
          b.minpos.y <= box.maxpos.y && box.minpos.z <= b.maxpos.z && b.minpos.z <= box.maxpos.z))
        return false;
    getCellRange({vxSub(box.minpos, mOrigin), vxSub(box.maxpos, mOrigin)}, x0, z0, x1, z1);
    return true;
}

// ---- Queries ----

struct cGridCollision::Walk {
    const cGridCollision& mGrid;
    void* mpOwner;
    ObjectCallback mCallback;
    ItemCallback mItemCallback;
    void* mpContext;
    // The same stamp goes along with every report of one query. Walk itself doesn't filter
    // repeats: an item listed in three visited cells is reported three times, and the callback can
    // tell by the stamp.
    QueryStamp mStamp;
    bool mFirst;

    int cell(s32 x, s32 z) const {
        // Callers may pass cells outside the grid, such as a position on the far border; these
        // report nothing.
        if (x < 0 || z < 0 || x >= mGrid.mNx || z >= mGrid.mNz) return 0;
        const u32 at = static_cast<u32>(x) + static_cast<u32>(z) * mGrid.mNx;
        // A grid without items reports the visited cell itself, once, with item -1.
        if (mGrid.mItemKind == ITEMS_NONE) return report(x, z, -1);
        if (mGrid.mPacked) {
            if (at >= mGrid.mCellCount) return 0;
            const PackedCell& c = mGrid.mpCells[at];
            // Must come before the item arrays are used: they can be null in a grid without items,
            // where every cell has count 0.
            if (c.mCount == 0) return 0;
            if (mGrid.mItemKind == ITEMS_16) return items(x, z, mGrid.mpItems16 + c.mFirst, c.mCount);
            return items(x, z, mGrid.mpItems32 + c.mFirst, c.mCount);
        }
        if (at >= mGrid.mLists.size()) return 0;
        return items(x, z, mGrid.mLists[at].getItems(), mGrid.mLists[at].getCount());
    }

    template <typename Item>
    int items(s32 x, s32 z, const Item* list, u32 count) const {
        int result = 0;
        for (u32 i = 0; i < count; ++i) {
            const int r = report(x, z, static_cast<s32>(list[i]));
            // In first mode the first nonzero answer is returned as it is; otherwise the answers
            // are merged bit by bit.
            if (mFirst && r) return r;
            result |= r;
        }
        return result;
    }

    int report(s32 x, s32 z, s32 item) const {
        // The item callback wins when both are set, and it alone learns the cell's x and z.
        return mItemCallback ? mItemCallback(mpOwner, x, z, item, mpContext, &mStamp)
                             : mCallback(mpOwner, mpContext, item, &mStamp);
    }

    int range(s32 x0, s32 z0, s32 x1, s32 z1) const {
        int result = 0;
        for (s32 x = x0; x <= x1; ++x)
            for (s32 z = z0; z <= z1; ++z) {
                const int r = cell(x, z);
                if (mFirst && r) return r;
                result |= r;
            }
        return result;
    }

    // The cells the segment (relative to the grid's box) passes through.
    int segment(const VxVector4& p0, const VxVector4& p1) const {
        const cGridCollision& g = mGrid;
        const f32 ix = g.mInvCellSize.x, iz = g.mInvCellSize.z;
        s32 cx0 = cellOf(p0.x - g.mOrigin.x, ix), cz0 = cellOf(p0.z - g.mOrigin.z, iz);
        s32 cx1 = cellOf(p1.x - g.mOrigin.x, ix), cz1 = cellOf(p1.z - g.mOrigin.z, iz);
        // Within one row or column the cells form a straight run, so no stepping is needed. The
        // ends are clamped rather than clipped, so a segment outside the box can still visit
        // border cells; the callback has to do the exact test.
        if (cx0 == cx1 || cz0 == cz1) {
            cx0 = clampCell(cx0, g.mNx);
            cx1 = clampCell(cx1, g.mNx);
            cz0 = clampCell(cz0, g.mNz);
            cz1 = clampCell(cz1, g.mNz);
            return range(std::min(cx0, cx1), std::min(cz0, cz1), std::max(cx0, cx1), std::max(cz0, cz1));
        }
        VxVector4 entry, exit;
        if (!clipSegmentToRectXZ(p0, p1, g.mBounds.minpos, g.mBounds.maxpos, entry)) return 0;
        // Clipping from the other end finds where the segment leaves. If p1 is inside, the exit is
        // p1 itself.
        if (!clipSegmentToRectXZ(p1, p0, g.mBounds.minpos, g.mBounds.maxpos, exit)) exit = p1;
        // A point on the far border computes one cell too many, so the clamp puts it back in the
        // last one.
        s32 x = clampCell(cellOf(entry.x - g.mOrigin.x, ix), g.mNx);
        s32 z = clampCell(cellOf(entry.z - g.mOrigin.z, iz), g.mNz);
        const s32 ex = clampCell(cellOf(exit.x - g.mOrigin.x, ix), g.mNx);
        const s32 ez = clampCell(cellOf(exit.z - g.mOrigin.z, iz), g.mNz);
        // Step from cell border to cell border along the segment.
        const f32 dx = exit.x - entry.x, dz = exit.z - entry.z;
        const s32 sx = ex > x ? 1 : (ex < x ? -1 : 0), sz = ez > z ? 1 : (ez < z ? -1 : 0);
        // Gives the fraction of the way from entry to exit at which the next border is crossed.
        // With size 10, entry x 5 and exit x 35, the border at 10 comes at 5 / 30 = 0.167, and
        // later ones follow every 10 / 30 = 0.333. An axis that needs no step gets the largest
        // float, so the other one goes first.
        auto border = [&](s32 c, s32 step, f32 size, f32 origin, f32 start, f32 delta) {
            if (step == 0 || delta == 0.0f) return kVxFloatMax;
            const f32 line = origin + static_cast<f32>(step > 0 ? c + 1 : c) * size;
            return (line - start) / delta;
        };
        f32 tx = border(x, sx, g.mCellSize.x, g.mOrigin.x, entry.x, dx);
        f32 tz = border(z, sz, g.mCellSize.z, g.mOrigin.z, entry.z, dz);
        const f32 stepX = sx && dx != 0.0f ? std::fabs(g.mCellSize.x / dx) : kVxFloatMax;
        const f32 stepZ = sz && dz != 0.0f ? std::fabs(g.mCellSize.z / dz) : kVxFloatMax;
        int result = 0;
        // A path that only moves towards its end cell visits at most mNx + mNz - 1 cells, so this
        // bound ends the loop even if rounding spoils the stepping.
        const u32 limit = u32{g.mNx} + g.mNz + 2;
        for (u32 n = 0; n < limit; ++n) {
            result |= cell(x, z);
            if (x == ex && z == ez) break;
            // The nearer border is crossed first, but an axis already at its end cell stays put
            // and the other one moves. The last branch is for x when z has arrived yet its border
            // still seems nearer.
            if (tx <= tz && x != ex) {
                x += sx;
                tx += stepX;
            } else if (z != ez) {
                z += sz;
                tz += stepZ;
            } else {
                x += sx;
                tx += stepX;
            }
        }
        return result;
    }
};

int cGridCollision::query(const VxGeometry* shape, void* owner, ObjectCallback callback, ItemCallback itemCallback,
                          void* context, s32 threadSlot, bool first) const {
    if (!shape || (!callback && !itemCallback) || mNx == 0 || mNz == 0) return 0;
    const u32 type = shape->mType;
    // Only segments (2), rays (3), boxes (7) and vertical rays (21) can be walked; other kinds
    // give 0 without any callback.
    if (type != 2 && type != 3 && type != 7 && type != 21) return 0;
    s32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    // Done before the stamp is drawn, so a box that misses the grid leaves the counters alone.
    if (type == 7 && !getBoxCellRange(static_cast<const VxGeomAABB*>(shape)->mAABB, x0, z0, x1, z1)) return 0;
    const s32 slot = threadSlot < 0 ? getThreadSlot() : threadSlot;
    const u32 s = static_cast<u32>(slot) % kCollisionThreadSlotCount;
    // The low bit of the nesting depth picks one of two counters, so a query started inside
    // another's callback doesn't advance the stamp counter of the outer one. Threads running at
    // once need slots that differ modulo kCollisionThreadSlotCount, since the counters have no
    // lock here.
    const s32 depth = mDepth[s] & 1;
    Walk walk{*this, owner, callback, itemCallback, context, {++mStamps[s][depth], slot, depth}, first};
    // Has to be matched by the decrement at the end, so the cases leave the switch with break and
    // never return. A callback that throws would leave the depth raised.
    ++mDepth[s];
    int result = 0;
    switch (type) {
        case 7: result = walk.range(x0, z0, x1, z1); break;
        case 21: {
            const VxRayY& r = static_cast<const VxGeomRayY*>(shape)->mRayY;
            // A vertical ray stays within one cell. Its start height and direction aren't looked
            // at, so the callback has to judge them.
            if (r.mFromX >= mBounds.minpos.x && r.mFromX <= mBounds.maxpos.x && r.mFromZ >= mBounds.minpos.z &&
                r.mFromZ <= mBounds.maxpos.z)
                result = walk.cell(cellOf(r.mFromX - mBounds.minpos.x, mInvCellSize.x),
                                   cellOf(r.mFromZ - mBounds.minpos.z, mInvCellSize.z));
            break;
        }
        case 2: {
            const VxLineSegment& seg = static_cast<const VxGeomLineSegment*>(shape)->mLineSegment;
            result = walk.segment(vxXYZ(seg.p0), vxXYZ(seg.p1));
            break;
        }
        case 3: {
            const VxRay& ray = static_cast<const VxGeomRay*>(shape)->mRay;
            f32 t = 0.0f;
            if (!intersectAABBRay(mBounds, ray, &t)) break;
            const VxVector4 o = vxXYZ(ray.from), d = vxXYZ(ray.dir);
            const bool inside = o.x >= mBounds.minpos.x && o.x <= mBounds.maxpos.x && o.y >= mBounds.minpos.y &&
                o.y <= mBounds.maxpos.y && o.z >= mBounds.minpos.z && o.z <= mBounds.maxpos.z;
            // From inside, t is taken as the distance to the way out, so one cast gives the whole
            // stretch.
            if (inside) {
                result = walk.segment(o, vxAdd(o, vxScale(d, t)));
            } else {
                const VxVector4 e = vxAdd(o, vxScale(d, t));
                // From outside, t only gives the way in, so a second cast starts one direction
                // length further on to find the way out. For a box from 0 to 100 and a ray from x
                // = -10 along +x, t is 10, the new start is 1, t2 is 99 and the walk runs from 0
                // to 100.
                const VxRay again{vxAdd(e, d), d};
                f32 t2 = 0.0f;
                intersectAABBRay(mBounds, again, &t2);
                result = walk.segment(e, vxAdd(again.from, vxScale(d, t2)));
            }
            break;
        }
    }
    --mDepth[s];
    return result;
}

int cGridCollision::queryObjects(const VxGeometry* shape, void* owner, ObjectCallback callback, void* context,
                                 s32 threadSlot) const {
    return query(shape, owner, callback, nullptr, context, threadSlot, false);
}

// Uses the callback that is also told the cell, and hands userData on in the place of the owner.
int cGridCollision::queryDirect(const VxGeometry* shape, void* userData, ItemCallback callback, void* context,
                                s32 threadSlot) const {
    return query(shape, userData, nullptr, callback, context, threadSlot, false);
}

int cGridCollision::queryObjectsFirst(const VxGeometry* shape, void* owner, ObjectCallback callback, void* context,
                                      s32 threadSlot) const {
    return query(shape, owner, callback, nullptr, context, threadSlot, true);
}

// Counts entries, not distinct items: one listed in four cells counts four times.
u32 cGridCollision::getItemTotal() const {
    if (mPacked) return mItemCount;
    size_t total = 0;
    for (const CellList& cell : mLists) total += cell.getCount();
    return static_cast<u32>(total);
}
