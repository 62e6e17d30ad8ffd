#pragma once
// A unit that brings the contents of a meta-set resource into the scene.
// Assigning a resource makes the resource create its objects (it enters
// the units on their move lines); the unit keeps the created objects and,
// for the XML form, one entry per object with the order of the record it
// came from, so it can re-apply the record's values, kill or delete the
// objects when the resource is replaced, and drop dead units from its
// lists every frame. It draws nothing. Frame thread only.

#include "engine/core/VxArray.h"
#include "engine/scene/cUnit.h"

class cResource;
class rMetaSet;

class uMetaSet : public cUnit {
    VX_DTI_DECLARE(uMetaSet)

public:
    static constexpr u32 kDeadKey = 0xFFFFFFFFu;

    // One object made from a record of the XML form.
    class Entry : public VxObject {
        VX_DTI_DECLARE(Entry)

    public:
        VxObject* mpObject = nullptr;
        u32 mIsNotUnit = 0;  // 1 when the object is not a unit
        u32 mKey = 0;  // the record's place in the resource; kDeadKey when dead
    };

    uMetaSet();
    // Releases the resource and deletes the entries with the objects that are
    // not units; the units made stay alive.
    ~uMetaSet() override;

    void registerProperties(VxPropertyList* list) override;
    // Drops dead units from the lists.
    void move() override;

    rMetaSet* getResource() const { return mpResource; }
    // Nothing when it is the resource set; else the old one is released and
    // the new one, when there is one, referenced and built.
    void setResource(rMetaSet* resource);

    u32 getEntryCount() const { return mEntryList.getLength(); }
    Entry* getEntry(u32 i) const { return static_cast<Entry*>(mEntryList.get(i)); }
    const VxArray& getObjects() const { return mObjectList; }

private:
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* resource);
    void build();
    void clearEntries();
    void prune();

    rMetaSet* mpResource = nullptr;
    VxArray mEntryList;
    VxArray mObjectList;
};
