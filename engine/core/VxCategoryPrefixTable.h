#pragma once
// A table of class and scope names with the memory category each maps to;
// the program entry fills one and has the class records take their
// categories from it.

#include "engine/base/VxTypes.h"

class VxCategoryPrefixTable {
public:
    static constexpr s32 kNotFound = 0x7FFFFFFF;

    explicit VxCategoryPrefixTable(u32 capacity);
    virtual ~VxCategoryPrefixTable();
    VxCategoryPrefixTable(const VxCategoryPrefixTable&) = delete;
    VxCategoryPrefixTable& operator=(const VxCategoryPrefixTable&) = delete;

    // Index of the new entry, or -1 when the table is full or the copy fails.
    s32 add(const char* text, u32 category);
    // Category of the first entry whose text equals the name, else kNotFound.
    s32 find(const char* name) const;

    u32 getCount() const { return mCount; }
    u32 getCapacity() const { return mCapacity; }

private:
    struct Entry {
        char* mText;
        u32 mLength;
        u32 mCategory;
    };
    u32 mCapacity;
    u32 mCount;
    Entry* mpEntries;
};
