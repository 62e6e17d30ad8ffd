#pragma once
// The engine's nine named heaps and the memory categories that share them.

#include "engine/base/VxTypes.h"

struct VxHeapSettings {
    u32 mCategory;  // the category the heap is created for
    const char* mName;
    u32 mSize;  // bytes, the whole region taken at creation
    u16 mKind;  // memory kind of the region
    u32 mGranularity;  // index into the scalable allocator's granularity table
    u32 mManagers;
};

// A category that uses the heap of another.
struct VxHeapShare {
    u32 mCategory;
    u32 mSource;
};

inline constexpr u32 kVxHeapCount = 9;
inline constexpr u32 kVxHeapShareCount = 7;
inline constexpr u16 kVxHeapAttr = 6;

// In creation order: Global, Temp, Resource, System, Unit, Area,
// Array/String, Collision, Physics.
extern const VxHeapSettings kVxHeaps[kVxHeapCount];
// COLLADA and SOUND use "Resource", NETWORK "System", AI, EFFECT and GUI
// "Unit", STRING "Array/String".
extern const VxHeapShare kVxHeapShares[kVxHeapShareCount];

// Creates the nine heaps, points their categories at them and fills the
// shared entries of the category table. A heap that cannot be created ends
// the program through the fatal handler, naming the heap.
void createHeaps();
