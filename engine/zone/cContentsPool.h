#pragma once
// Contents pool of a zone layout: an array of contents lists, each holding
// the objects that the zones selecting it stand for (the sound settings of
// a sound zone, for example). Elements select a list by its index or by
// its contents group number.

#include "engine/core/VxArray.h"
#include "engine/core/VxObject.h"

class VxStreamReader;
class VxStreamWriter;

namespace nZone {

class cNativeArena;

// Rows of per-thread scratch words kept by the zone queries.
inline constexpr u32 kThreadRowCount = 41;

class cContentsPool : public VxObject {
    VX_DTI_DECLARE(cContentsPool)

public:
    class cContentsList : public VxObject {
        VX_DTI_DECLARE(cContentsList)

    public:
        cContentsList() = default;
        explicit cContentsList(s32 groupId) : mGroupID(groupId) {}
        // Deletes every contents object it holds.
        ~cContentsList() override;
        cContentsList(const cContentsList&) = delete;
        cContentsList& operator=(const cContentsList&) = delete;
        void registerProperties(VxPropertyList* list) override;

        // Copies the other's entries into same-class objects (made where this
        // list has none); null entries of the other are skipped. mGroupID stays.
        void copyFrom(const cContentsList& other);
        u32 getContentsNum() const { return mZoneContentsArray.getLength(); }

        VxArray mZoneContentsArray;
        s32 mGroupID = -1;
        u32 mStamp[kThreadRowCount] = {};
        bool mFlgNativeData = false;
    };

    cContentsPool();
    ~cContentsPool() override;
    cContentsPool(const cContentsPool&) = delete;
    cContentsPool& operator=(const cContentsPool&) = delete;
    void registerProperties(VxPropertyList* list) override;

    // Lists built in a native arena (mFlgNativeData) are destroyed in place
    // and their memory left to the arena; other lists are deleted.
    void clear();
    void copyFrom(const cContentsPool& other);
    // Clears, then builds count empty lists one after another in the arena
    // and marks the pool native. False, with the pool empty, when the arena
    // has no room for them all.
    bool buildInArena(cNativeArena& arena, u32 count);
    // The list array as an object graph of the binary object format (the
    // pool block of a zone file). Reading refuses, with the pool left
    // empty, a graph that does not read, holds other than listCount
    // entries, or whose entries are not contents lists.
    bool readContents(VxStreamReader& reader, u32 listCount);
    bool writeContents(VxStreamWriter& writer);
    u32 getListCount() const { return mContentsListArray.getLength(); }
    cContentsList* getList(s32 index) const;

    VxArray mContentsListArray;
    bool mFlgNativeData = false;
};

}  // namespace nZone
