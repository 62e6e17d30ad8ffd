#pragma once
// A uniform grid over the X-Z plane of a box whose cells list item numbers
// (primitives, parts, quads of whoever owns the grid). A query hands every
// item of every cell that a segment, ray, box or vertical ray touches to
// the owner's callback; the owner makes the exact test. Items that span
// several cells keep a stamp per thread slot and nesting depth (a grid
// item) so that they can report themselves once per query.
//
// A packed grid keeps its cells and items in two flat arrays: its own, or
// runs of a block its owner hands the reader (a loaded zone's one block),
// which the grid then never frees.
//
// Read-only once built or read: any number of threads may query it, each
// touching only its own slot's stamp and depth entries. A thread may nest
// two queries on one grid.

#include <cstddef>
#include <vector>

#include "engine/base/VxTypes.h"
#include "engine/collision/CollisionThreadSlot.h"
#include "engine/math/VxShape.h"

class VxGeometry;
class VxStreamReader;

class cGridCollision {
public:
    cGridCollision() = default;
    ~cGridCollision() { release(); }
    // The packed arrays may point into the grid's own vectors.
    cGridCollision(const cGridCollision&) = delete;
    cGridCollision& operator=(const cGridCollision&) = delete;

    static constexpr u32 kMagic = 0x6f637267;  // "grco"
    static constexpr u32 kVersion = 0x77c09c94;
    static constexpr u32 kNesting = 2;

    enum ItemKind : u8 { ITEMS_32 = 0, ITEMS_16 = 1, ITEMS_NONE = 2 };

    // Handed to the callbacks with each item.
    struct QueryStamp {
        s32 mStamp;
        s32 mSlot;
        s32 mDepth;
    };
    // The record owners keep per item: its box, an identifier and the last
    // stamp seen per thread slot and depth.
    struct GridItem {
        VxAABB mBox{};
        s32 mId = -1;
        s32 mStamps[kCollisionThreadSlotCount][kNesting] = {};
        // True the first time the item is seen in the query of the stamp.
        bool firstSeen(const QueryStamp& s) {
            s32& seen = mStamps[static_cast<u32>(s.mSlot) % kCollisionThreadSlotCount][s.mDepth & 1];
            if (seen == s.mStamp) return false;
            seen = s.mStamp;
            return true;
        }
    };

    // A cell of a packed grid: its item count and the index of its first
    // entry in the grid's one item array.
    struct PackedCell {
        u32 mCount = 0;
        u32 mFirst = 0;
    };
    // A cell of an unpacked grid, filled item by item: the items in the
    // order pushed, at most 65535 of them, the storage grown two entries at
    // a time.
    class CellList {
    public:
        static constexpr u32 kMaxCount = 0xFFFF;
        bool push(u32 item);
        u16 getCount() const { return static_cast<u16>(mItems.size()); }
        u16 getCapacity() const { return static_cast<u16>(mItems.capacity()); }
        const u32* getItems() const { return mItems.data(); }

    private:
        std::vector<u32> mItems;
    };

    // (owner, context, item, stamp) for each item of a touched cell.
    using ObjectCallback = int (*)(void* owner, void* context, s32 item, const QueryStamp* stamp);
    // (userData, x, z, item, context, stamp): the same with the cell.
    using ItemCallback = int (*)(void* userData, s32 x, s32 z, s32 item, void* context, const QueryStamp* stamp);

    // Room that someone else owns for a packed grid's arrays: the block's
    // start (16-byte aligned), the first free byte and the block's size.
    // A reader given one places the cell table and then the items at the
    // offset, each run a multiple of 16 bytes, and moves the offset on.
    struct ExternalBlock {
        u8* mpBase = nullptr;
        size_t mOffset = 0;
        size_t mSize = 0;
    };
    // The room a packed grid of that many cells and items is given in an
    // owner's block: 8 bytes a cell and 4 an item, each run rounded up to
    // 16 bytes.
    static u64 externalBytes(u64 cells, u64 items);

    // Reads one block; false, with the grid empty, for a wrong magic or
    // version, a short read, an item kind above 2, a packed cell whose
    // entries lie outside the item array, or an item not below itemLimit.
    // With a block, a packed grid's arrays go into it (false, the grid
    // empty and the block's offset unchanged, when they do not fit);
    // unpacked cells keep their own memory either way.
    bool read(VxStreamReader& reader, u32 itemLimit, ExternalBlock* block = nullptr);
    // An empty unpacked grid of nx × nz cells over the box.
    void build(const VxAABB& bounds, u16 nx, u16 nz, u8 itemKind);
    // Appends an item to unpacked cell (x, z) of a grid of 16-bit or
    // 32-bit items; false for a packed grid, a grid of the other width or
    // of no items, a cell outside the grid or a full cell.
    bool pushItem16(u32 x, u32 z, u16 item);
    bool pushItem32(u32 x, u32 z, u32 item);
    // The block as read (packed or not), appended to out.
    void write(std::vector<u8>& out) const;
    // Packed cell (x, z); null outside the grid or for an unpacked grid.
    const PackedCell* getPackedCell(u32 x, u32 z) const;
    // Item i of a packed cell, widened to 32 bits (0 for a grid without
    // items or an index past the cell).
    u32 getCellItem(const PackedCell& cell, u32 i) const;
    // The 32-bit items of the packed cell holding the point (X and Z within
    // the bounds, inclusive); false for other grids or a point outside.
    bool getPointCellItems(const VxVector4& point, const u32*& items, u32& count) const;
    void release();

    // Every item of the cells the shape touches (segment, ray, box,
    // vertical ray): the OR of the results, or with the first-hit form the
    // first non-zero one.
    int queryObjects(const VxGeometry* shape, void* owner, ObjectCallback callback, void* context,
                     s32 threadSlot = -1) const;
    int queryObjectsFirst(const VxGeometry* shape, void* owner, ObjectCallback callback, void* context,
                          s32 threadSlot = -1) const;
    int queryDirect(const VxGeometry* shape, void* userData, ItemCallback callback, void* context,
                    s32 threadSlot = -1) const;

    // The cells a box (relative to the origin) covers, clamped to the grid.
    void getCellRange(const VxAABB& rel, s32& x0, s32& z0, s32& x1, s32& z1) const;
    bool getBoxCellRange(const VxAABB& box, s32& x0, s32& z0, s32& x1, s32& z1) const;

    u16 getColumns() const { return mNx; }
    u16 getRows() const { return mNz; }
    u8 getItemKind() const { return mItemKind; }
    bool isPacked() const { return mPacked != 0; }
    // Whether the packed arrays lie in an owner's block.
    bool isExternal() const { return mExternal != 0; }
    // Bytes of the packed cells and items as the file holds them.
    u32 getPackedBytes() const;
    // Items over all cells: the index total of the stored block.
    u32 getItemTotal() const;
    const VxAABB& getBounds() const { return mBounds; }
    s32 getDepth(s32 slot) const { return mDepth[static_cast<u32>(slot) % kCollisionThreadSlotCount]; }

private:
    struct Walk;
    // Bounds, sizes and item kind; no cells.
    void setUp(const VxAABB& bounds, u16 nx, u16 nz, u8 itemKind);
    int query(const VxGeometry* shape, void* owner, ObjectCallback callback, ItemCallback itemCallback, void* context,
              s32 threadSlot, bool first) const;

    VxAABB mBounds{};
    f32 mBoundsW[2] = {0, 0};  // the w words of the stored bounds, written back as read
    VxVector4 mCellSize{1, 1, 1, 0};
    VxVector4 mInvCellSize{1, 1, 1, 0};
    VxVector4 mOrigin{0, 0, 0, 0};
    u16 mNx = 0;
    u16 mNz = 0;
    u8 mItemKind = ITEMS_32;
    u8 mPacked = 0;
    u8 mExternal = 0;
    bool pushItem(u32 x, u32 z, u32 item, u8 kind);
    bool readPacked(VxStreamReader& reader, u32 itemLimit, u32 itemSize, ExternalBlock* block);
    bool readPackedExternal(VxStreamReader& reader, u32 itemLimit, u32 itemSize, ExternalBlock& block);

    // Packed grids: cell (x, z) is entry x + z · nx; the items are 32-bit
    // or 16-bit entries by item kind. The pointers name the grid's own
    // vectors or runs of an owner's block.
    PackedCell* mpCells = nullptr;
    u32 mCellCount = 0;
    u32* mpItems32 = nullptr;
    u16* mpItems16 = nullptr;
    u32 mItemCount = 0;
    std::vector<PackedCell> mOwnCells;
    std::vector<u32> mOwnItems32;
    std::vector<u16> mOwnItems16;
    // Unpacked grids: the items per cell.
    std::vector<CellList> mLists;
    mutable s32 mStamps[kCollisionThreadSlotCount][kNesting] = {};
    mutable s32 mDepth[kCollisionThreadSlotCount] = {};
};
