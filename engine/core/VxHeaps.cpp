#include "engine/core/VxHeaps.h"

#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxScalableAllocator.h"

const VxHeapSettings kVxHeaps[kVxHeapCount] = {
    {1, "Global", 0x1000000, 0, 6, 8},  // GLOBAL
    {5, "Temp", 0x8000000, 0, 6, 8},  // TEMPORARY
    {10, "Resource", 0xC000000, 0, 6, 8},  // RESOURCE
    {11, "System", 0x3000000, 4, 0, 1},  // SYSTEM
    {12, "Unit", 0x6000000, 4, 6, 8},  // UNIT
    {13, "Area", 0x100000, 3, 6, 8},  // AREA
    {3, "Array/String", 0x800000, 3, 6, 8},  // ARRAY
    {4, "Collision", 0x400000, 3, 0, 8},  // COLLISION
    {15, "Physics", 0x1000000, 3, 6, 8},  // PHYSICS
};

const VxHeapShare kVxHeapShares[kVxHeapShareCount] = {
    {8, 10},  // COLLADA from RESOURCE
    {14, 10},  // SOUND from RESOURCE
    {16, 11},  // NETWORK from SYSTEM
    {17, 12},  // AI from UNIT
    {18, 12},  // EFFECT from UNIT
    {19, 12},  // GUI from UNIT
    {2, 3},  // STRING from ARRAY
};

void createHeaps() {
    for (const VxHeapSettings& settings : kVxHeaps) {
        auto* heap = new VxScalableAllocator();
        if (!heap->initHeap(settings.mName, settings.mKind, settings.mSize, kVxHeapAttr, settings.mGranularity,
                            settings.mManagers)) {
            delete heap;
            VxErrorHandler::fatal("Failed to create heap. (%s)", settings.mName);
        }
        // The program's own thread, which created the heaps, does most of
        // their requests: it keeps a cache like the job threads.
        heap->setCreatorCache(true);
        setCategoryAllocator(settings.mCategory, heap);
    }
    for (const VxHeapShare& share : kVxHeapShares)
        setCategoryAllocator(share.mCategory, getCategoryAllocator(share.mSource));
}
