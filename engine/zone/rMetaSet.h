#pragma once
// A set of objects to create at run time, in its compact binary form
// ("mst", magic "MST "): per object its class, identifier, group, move line,
// initial property values and the same again for the objects it owns
// through its class-typed properties. Loaded and used on one thread.
//
// The file is kept whole as loaded; every record is read from it with its
// offsets and counts checked against the block, so a broken file creates
// fewer objects but never reads outside the block.

#include "engine/core/cResource.h"

class VxArray;

class rMetaSet : public cResource {
    VX_DTI_DECLARE(rMetaSet)

public:
    static constexpr u32 kMagic = 0x2054534D;  // "MST "
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 kRecordHeadSize = 28;
    static constexpr u32 kPropertyHeadSize = 16;
    // Inner objects nest no deeper than this (a record may not reach itself).
    static constexpr u32 kMaxDepth = 32;

    rMetaSet();
    ~rMetaSet() override;

    const char* getExtension() const override { return "mst"; }
    // Reads the whole stream; false (and no block kept) for a wrong magic, a
    // nonzero second word, a short header or an object count whose offset
    // table does not fit in the file.
    bool load(VxStream* stream) override;
    // Writes the block unchanged; false without one.
    bool save(VxStream* stream) override;
    void unload() override {}

    // Every top-level record: an object for records marked for automatic
    // creation (null slots for the others and for classes not registered),
    // then the values applied and units entered on their move lines.
    virtual void createAll(VxArray* out);
    // The first record with the identifier: created, applied and entered
    // when asked. Null when there is no such record or class.
    virtual VxObject* createById(u32 id, bool enter);
    // Every record of the group, whatever its creation mark.
    virtual void createGroup(VxArray* out, u32 group, bool enter);

    u32 getObjectCount() const { return mObjectCount; }
    u32 getBlockSize() const { return mBlockSize; }

    // The name hash of property and inner-object names.
    static u32 nameHash(const char* name);

protected:
    // Enters a unit on the move line; other objects are left alone.
    static void enterUnit(VxObject* object, u32 line);

private:
    struct Record {
        u32 mFirst = 0;  // creation mark, or the inner record's name hash
        u32 mID = 0;
        u32 mGroup = 0;
        u32 mDTI = 0;
        u32 mMoveLine = 0;
        u32 mPropertyCount = 0;
        u32 mInnerCount = 0;
        u32 mTableOffset = 0;  // offset of the property offset table
    };

    void freeBlock();
    bool readU32(u32 offset, u32* out) const;
    bool topRecordOffset(u32 index, u32* out) const;
    bool readRecord(u32 offset, Record* out) const;
    VxObject* createFor(const Record& record) const;
    void applyRecord(u32 offset, VxObject* object, VxArray* table, u32 depth) const;

    u8* mpBlock = nullptr;
    u32 mObjectCount = 0;
    u32 mBlockSize = 0;
};
