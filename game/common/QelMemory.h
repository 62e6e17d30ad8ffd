#pragma once
// The program's memory set-up: the categories, the class-name table that
// gives every class record its category, the nine heaps and the string heap.

#include "engine/base/VxTypes.h"

class VxCategoryPrefixTable;

inline constexpr u32 kQelCategoryTestUnit = 21;
inline constexpr u32 kQelCategoryCount = 22;
inline constexpr u32 kQelClassTableCapacity = 256;

// Adds the class-name rows to the table in their fill order; the number of
// rows the table took.
u32 fillQelClassTable(VxCategoryPrefixTable* table);

// Names category 21 and sets the count, gives every class record its
// category from the class-name table, creates the heaps and points the
// string buffers at the STRING category's heap.
void setupMemory();
