#pragma once
// Zone resource ("zon"): one authored zone layout: its elements, contents
// pool, element groups and the optional grids with precomputed bounds that
// speed up point queries. Layouts are built from a loaded zone.
//
// A load counts what the file holds first and lays all of it out in one
// block (the native arena): the elements, the groups with their member and
// global lists, the contents lists, the layout global list and lookup
// table, the shapes, then the grids, each followed by its packed cell
// table and items (list-form cells keep the grid's own memory) and its
// bounds records. A block that cannot be had, or a grid larger than its
// counts, refuses the load with the zone left empty; unloading destroys
// everything in place and frees the block whole. A zone built in memory
// (tests, tools) fills the same arrays from the heap. Loaded and changed
// on one thread; queries read it on any once it is loaded.

#include <string>

#include "engine/core/cResource.h"
#include "engine/math/VxShape.h"
#include "engine/zone/cBlockArray.h"
#include "engine/zone/cContentsPool.h"
#include "engine/zone/cNativeArena.h"

class cGridCollision;
class VxStreamReader;
class VxStreamWriter;

namespace nZone {
class cLayoutElement;
class ZoneReader;
}  // namespace nZone

class rZone : public cResource {
    VX_DTI_DECLARE(rZone)

public:
    static constexpr u32 kMagic = 0x006E6F7Au;  // "zon\0"
    static constexpr u32 kFormat = 0x77ED28E0u;
    static constexpr u32 kNameMax = 511;
    static constexpr u32 kNewFlags = 0x17FFu;
    // Layouts share the zone's contents pool instead of copying it.
    static constexpr u32 FLAG_SHARED_POOL = 0x10000u;
    // Layout elements point at the zone's shapes and are not filed for the dynamic tree.
    static constexpr u32 FLAG_BORROW_SHAPES = 0x8000u;
    // Partition modes.
    static constexpr u32 PARTITION_GROUP = 1;
    static constexpr u32 PARTITION_LAYOUT = 2;

    // Precomputed bounds of one element (or group member) with the
    // per-thread scratch words of the queries.
    struct Bounds {
        VxAABB mBox{};
        u32 mValue = 0xFFFFFFFFu;
        u32 mStamp[nZone::kThreadRowCount] = {};
    };

    using IndexList = nZone::cBlockArray<u32>;
    using BoundsList = nZone::cBlockArray<Bounds>;

    class cGroupManager : public VxObject {
        VX_DTI_DECLARE(cGroupManager)

    public:
        cGroupManager();
        ~cGroupManager() override;
        cGroupManager(const cGroupManager&) = delete;
        cGroupManager& operator=(const cGroupManager&) = delete;

        rZone* mpOwner = nullptr;
        u32 mValue = 0;
        s32 mGroupID = -1;
        IndexList mMembers;
        IndexList mGlobals;
        u32 mPartitionMode = 0;
        nZone::PlacedPtr<cGridCollision> mpGrid;
        BoundsList mBounds;
    };

    rZone();
    ~rZone() override;
    rZone(const rZone&) = delete;
    rZone& operator=(const rZone&) = delete;

    const char* getExtension() const override { return "zon"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getElementCount() const { return static_cast<u32>(mElements.size()); }
    nZone::cLayoutElement* getElement(u32 index) const;
    // The element a stored reference names through the lookup table; null
    // for 0xFFFFFFFF, a reference past the table or an index past the elements.
    nZone::cLayoutElement* lookupElement(u32 reference) const;
    u32 getGroupCount() const { return static_cast<u32>(mGroups.size()); }
    cGroupManager* getGroup(u32 index) const { return index < mGroups.size() ? mGroups[index].get() : nullptr; }

    // Declared first so that it outlives everything placed in it.
    nZone::cNativeArena mArena;
    void* mpReserved = nullptr;
    u32 mFlags = kNewFlags;
    std::string mName;
    u8 mTag[4] = {0, 0, 0, 0};
    nZone::cBlockArray<nZone::PlacedPtr<nZone::cLayoutElement>> mElements;
    IndexList mGlobalList;
    nZone::cContentsPool mContentsPool;
    IndexList mLookup;
    nZone::cBlockArray<nZone::PlacedPtr<cGroupManager>> mGroups;
    u32 mPartitionMode = 0;
    nZone::PlacedPtr<cGridCollision> mpGrid;
    BoundsList mBounds;

private:
    // streamSize: the stream's size when it knows it (0 otherwise); the
    // counts must fit in it.
    bool read(VxStreamReader& reader, u32 streamSize);
    bool write(VxStreamWriter& writer);
};
