#pragma once
// A unit with its own copy of an rGeometry2 list, kept on an owner model:
// each move updates the world shapes while the owner lives, and the unit
// kills itself once the owner is gone. A list that belongs to a group
// resource is used without a reference of its own. Runs on its move line,
// or inside the group unit that created it.

#include "engine/collision/cOwnerSystem.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2Base.h"

class uGeometry2Group;

class uGeometry2 : public uGeometry2Base {
    VX_DTI_DECLARE(uGeometry2)

public:
    uGeometry2();
    ~uGeometry2() override;
    uGeometry2(const uGeometry2&) = delete;
    uGeometry2& operator=(const uGeometry2&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    const char* getName() override { return "uGeometry2"; }
    // Nothing while an owner carries the list; a total shift back at zero
    // restores the authored shapes; otherwise every shape moves by the
    // offset.
    void shiftOrigin(const VxVector4& offset, const VxVector4& total) override;

    // Copies the resource's list, binds it to the owner model and brings
    // it up to date.
    virtual void rebuild();
    bool setResource(rGeometry2* resource);
    rGeometry2* getResource() const { return mpRGeometry2; }
    // The owner and, when it is a model, the model the list follows.
    void setOwner(VxObject* owner);
    void setParentGroup(uGeometry2Group* group) { mpGeometryGroupUnit = group; }
    uGeometry2Group* getParentGroup() const { return mpGeometryGroupUnit; }

    bool isListActive() const { return mGeometryArray.isActive(); }
    void setListActive(bool active) { mGeometryArray.setActive(active); }
    u32 getGeometryCount() const { return mGeometryArray.getGeometryNum(); }

    nCollisionUtil::cOwnerSystem mOwnerSystem;
    rGeometry2::cGeometryArray mGeometryArray;
    rGeometry2* mpRGeometry2 = nullptr;
    uGeometry2Group* mpGeometryGroupUnit = nullptr;

private:
    uModel* ownerModel() const;
    VxObject* getResourceProperty() const { return mpRGeometry2; }
    void setResourceProperty(VxObject* resource);
};
