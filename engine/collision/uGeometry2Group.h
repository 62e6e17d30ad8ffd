#pragma once
// A unit holding one uGeometry2 per list of an rGeometry2Group, all on the
// same owner. It moves its units itself: one after another, or, with the
// multithread switch on and more units than the minimum group count, as
// delay jobs that it waits for before its move returns.

#include <memory>

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/VxDtiSelecter.h"
#include "engine/collision/cOwnerSystem.h"
#include "engine/collision/uGeometry2Base.h"

class rGeometry2Group;
class uGeometry2;

class uGeometry2Group : public uGeometry2Base {
    VX_DTI_DECLARE(uGeometry2Group)

public:
    uGeometry2Group();
    ~uGeometry2Group() override;
    uGeometry2Group(const uGeometry2Group&) = delete;
    uGeometry2Group& operator=(const uGeometry2Group&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassB() override;
    void movePassC() override;
    void draw(cDraw* draw) override;

    // One unit per list of the resource: surplus units deleted from the
    // end, missing ones created, parented and given the owner; then every
    // unit takes its list.
    virtual void rebuild();
    bool setResource(rGeometry2Group* resource);
    rGeometry2Group* getResource() const { return Resource; }
    void setOwner(VxObject* owner);

    u32 getUnitCount() const { return mGeometryGroupArray.getLength(); }
    uGeometry2* getUnit(u32 i) const;

    nCollisionUtil::cOwnerSystem mOwnerSystem;
    VxArray mGeometryGroupArray;
    VxCollisionUtil::VxDtiObject mUnitDTI;
    // The pick of a unit class that editors show; uGeometry2 from the start,
    // read by nothing in the group.
    VxCollisionUtil::VxDtiSelecter mUnitSelecter;
    rGeometry2Group* Resource = nullptr;
    bool mMultiThread = true;
    u32 mMinGroupNum = 10;

private:
    void moveUnits();
    VxObject* getResourceProperty() const;
    void setResourceProperty(VxObject* resource);
    std::unique_ptr<u64[]> mpJobHandle;
    u32 mJobHandleNum = 0;
};
