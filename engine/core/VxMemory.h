#pragma once
// The tables that connect classes to memory: memory categories and their
// allocators, the category names, the table of live allocators, and the
// system-memory helper that allocators obtain their memory from.

#include "engine/base/VxTypes.h"

class VxAllocator;

inline constexpr u32 kVxCategoryCount = 64;
inline constexpr u32 kVxAllocatorSlots = 64;
inline constexpr u32 kVxCategoryNameLength = 63;

// Category table: the allocator of each of the 64 memory categories. Until
// something else is installed every entry holds the default allocator.
VxAllocator* getCategoryAllocator(u32 category);
void setCategoryAllocator(u32 category, VxAllocator* allocator);

void setAllocatorCategoryName(u32 number, const char* text);  // copies at most 63 characters
const char* getAllocatorCategoryName(u32 number);
void setAllocatorCategoryCount(u32 count);
u32 getAllocatorCategoryCount();

// Constructs the default allocator (once) and points every category at it.
void installDefaultAllocator();
VxAllocator* getDefaultAllocator();

// Allocator table. registerAllocator takes the first empty slot from 1 up,
// else appends; it refuses (false) when all 64 slots are taken.
bool registerAllocator(VxAllocator* allocator);
void unregisterAllocator(VxAllocator* allocator);
u32 getRegisteredAllocatorCount();
VxAllocator* getRegisteredAllocator(u32 slot);
// Clears category entries 1-63 and deletes every allocator in slots 1 and up;
// the default allocator in slot 0 stays.
void destroyAllAllocators();

// Fresh read-write memory for memory kinds 0-6; null for other kinds or
// when the system refuses. freeSystemMemory releases the whole region.
void* allocSystemMemory(u32 kind, size_t size);
void freeSystemMemory(u32 kind, void* memory);

// Allocation through a category, for object allocation paths: ends through
// the fatal handler (naming `what`) when the allocator returns null.
void* vxCategoryAlloc(u32 category, size_t size, size_t align, u32 tag, const char* what);
void vxCategoryFree(u32 category, void* p);
