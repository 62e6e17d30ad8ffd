/*
 * Pairs names with category numbers in a fixed-capacity array; the array and the text copies both
 * come from the allocator of category 0. Entries are appended and stay until the destructor frees
 * them, and a lookup compares whole strings in insertion order.
 */
#include "engine/core/VxCategoryPrefixTable.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"

VxCategoryPrefixTable::VxCategoryPrefixTable(u32 capacity) : mCapacity(0), mCount(0), mpEntries(nullptr) {
    VxAllocator* a = getCategoryAllocator(0);
    // The division keeps capacity * sizeof(Entry) within 32 bits. A failure here leaves the
    // capacity at 0, so add() refuses every entry.
    if (capacity == 0 || !a || capacity > 0xFFFFFFFFu / sizeof(Entry)) return;
    mpEntries = static_cast<Entry*>(a->alloc(static_cast<u32>(capacity * sizeof(Entry)), 16));
    if (mpEntries) mCapacity = capacity;
}

VxCategoryPrefixTable::~VxCategoryPrefixTable() {
    VxAllocator* a = getCategoryAllocator(0);
    if (!a) return;
    for (u32 i = 0; i < mCount; ++i) a->free(mpEntries[i].mText);
    a->free(mpEntries);
}

// Duplicates are not checked: a repeated name gets an entry that find() never reaches.
s32 VxCategoryPrefixTable::add(const char* text, u32 category) {
    if (!text || mCount >= mCapacity) return -1;
    VxAllocator* a = getCategoryAllocator(0);
    size_t len = std::strlen(text);
    if (!a || len >= 0xFFFFFFFFu) return -1;
    char* copy = static_cast<char*>(a->alloc(static_cast<u32>(len + 1), 16));
    if (!copy) return -1;
    std::memcpy(copy, text, len + 1);
    mpEntries[mCount] = Entry{copy, static_cast<u32>(len), category};
    return static_cast<s32>(mCount++);
}

s32 VxCategoryPrefixTable::find(const char* name) const {
    if (!name) return kNotFound;
    for (u32 i = 0; i < mCount; ++i) {
        if (std::strcmp(mpEntries[i].mText, name) == 0) return static_cast<s32>(mpEntries[i].mCategory);
    }
    return kNotFound;
}
