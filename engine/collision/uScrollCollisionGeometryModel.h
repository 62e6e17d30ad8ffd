#pragma once
// Authored model geometry as a scroll collider that follows the model: the
// unit keeps a uGeometry2 bound to the owner model and a
// uScrollCollisionGeometry with one element per geometry, on the move line
// after its own, and copies the world shapes into the elements every
// frame. The scroll settings come from add-ons of the geometry resource:
// cScrGeometryGroupParam on the list (the filter) and cScrGeometryParam on
// a geometry (its attribute block). Runs on its move line, after the owner.

#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/uScrollCollision.h"
#include "engine/scene/UnitLink.h"

class rGeometry2;
class uGeometry2;
class uModel;
class uScrollCollisionGeometry;

namespace nCollision {

// The attribute block of one geometry's scroll element.
class cScrGeometryParam : public VxObject {
    VX_DTI_DECLARE(cScrGeometryParam)

public:
    void registerProperties(VxPropertyList* list) override;
    // Attribute, user attributes 0 to 3, three words carried along.
    u32 mAttributes[8] = {0x3FFFFFFFu, 0, 0, 0, 0, 0, 0, 0};
};

// The scroll filter of a geometry list.
class cScrGeometryGroupParam : public VxObject {
    VX_DTI_DECLARE(cScrGeometryGroupParam)

public:
    void registerProperties(VxPropertyList* list) override;
    cScrCommonFilter mFilter;

private:
    u32 getGroup() const { return mFilter.mGroupMask; }
    void setGroup(u32 mask) { mFilter.setGroup(mask); }
    u8 getGroupIndex() const { return mFilter.mGroupIndex; }
    void setGroupIndex(u8 index) { mFilter.setGroupIndex(index); }
};

}  // namespace nCollision

class uScrollCollisionGeometryModel : public uScrollCollision {
    VX_DTI_DECLARE(uScrollCollisionGeometryModel)

public:
    uScrollCollisionGeometryModel();
    ~uScrollCollisionGeometryModel() override;
    uScrollCollisionGeometryModel(const uScrollCollisionGeometryModel&) = delete;
    uScrollCollisionGeometryModel& operator=(const uScrollCollisionGeometryModel&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassC() override;

    bool setResource(rGeometry2* resource);
    // Taken only for a model on an earlier move line than this unit.
    void setOwnerModel(uModel* model);
    uModel* getOwnerModel() const;
    void attachToGroup(uModel* model, cUnit* parent, uGeometry2* geometryUnit);
    // The geometry unit and the scroll unit for the resource and owner.
    void build();

    uScrollCollisionGeometry* getScrollUnit() const;
    uGeometry2* getGeometryUnit() const { return mpGeometryUnit; }

    rGeometry2* mpResource = nullptr;
    uGeometry2* mpGeometryUnit = nullptr;
    cUnit* mpParentUnit = nullptr;
    bool mFlgRegistOwner = false;
    bool mFlgGroupMode = false;

private:
    bool earlierLine(const uModel* model) const;
    bool isListActive() const;
    void setListActive(bool active);
    bool getDrawSwitch() const;
    void setDrawSwitch(bool on);
    u32 getShapeCount() const;
    VxObject* getResourceProperty() const;
    void setResourceProperty(VxObject* object);
    VxObject* getOwnerProperty() const;
    void setOwnerProperty(VxObject* object);
    VxObject* getScrollProperty() const;

    UnitLink mOwnerModel;
    UnitLink mScrollUnit;
};
