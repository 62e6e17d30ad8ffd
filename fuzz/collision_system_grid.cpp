// The grid block reader over arbitrary bytes. Whatever reads is queried
// with every shape the grid walks, nested once, its packed cells and their
// items are read back, and the block is written again.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGridCollision.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"

namespace {

// A query carries a pointer to this as its owner argument and visit casts it back. The grid and
// shape are borrowed, so both must outlive the query.
struct Walk {
    const cGridCollision* mpGrid;
    const VxGeometry* mpShape;
    int mDepth;
};

// Runs a second query from inside the first, over the same grid and shape. The depth bounds the
// recursion: a hit at depth 0 starts an inner query at depth 1, and hits of that one start
// nothing.
int visit(void* owner, void*, s32, const cGridCollision::QueryStamp*) {
    auto* w = static_cast<Walk*>(owner);
    if (w->mDepth == 0) {
        Walk inner{w->mpGrid, w->mpShape, 1};
        w->mpGrid->queryObjects(w->mpShape, &inner, &visit, nullptr, 0);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stream takes its size as u32, so a longer input would be cut short by the cast below.
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    cGridCollision grid;
    if (!grid.read(reader, 0x10000)) return 0;
    VxGeomAABB all;
    all.mAABB = {{-1e30f, -1e30f, -1e30f, 0}, {1e30f, 1e30f, 1e30f, 0}};
    VxGeomLineSegment seg({-1e6f, 0.5f, -3.0f, 0}, {1e6f, -0.5f, 7.0f, 0});
    VxGeomRay ray;
    ray.mRay = {{-50, 0.5f, -40, 0}, {1, 0, 0.7f, 0}};
    VxGeomRayY down;
    down.mRayY.from = {0.5f, 100, 0.5f, -1};
    for (const VxGeometry* shape : {static_cast<const VxGeometry*>(&all), static_cast<const VxGeometry*>(&seg),
                                    static_cast<const VxGeometry*>(&ray), static_cast<const VxGeometry*>(&down)}) {
        // Both queries can share this walk because visit never writes to it; the inner walk is a
        // separate local.
        Walk walk{&grid, shape, 0};
        grid.queryObjects(shape, &walk, &visit, nullptr, 0);
        grid.queryObjectsFirst(shape, &walk, &visit, nullptr, 0);
    }
    // A cell without a packed form comes back null and is skipped.
    for (u32 x = 0; x < grid.getColumns(); ++x)
        for (u32 z = 0; z < grid.getRows(); ++z)
            if (const cGridCollision::PackedCell* cell = grid.getPackedCell(x, z))
                for (u32 i = 0; i < cell->mCount; ++i) (void)grid.getCellItem(*cell, i);
    const u32* items = nullptr;
    u32 count = 0;
    (void)grid.getPointCellItems({0.5f, 0, 0.5f, 0}, items, count);
    // The written block is dropped, not compared with the input.
    std::vector<u8> out;
    grid.write(out);
    return 0;
}
