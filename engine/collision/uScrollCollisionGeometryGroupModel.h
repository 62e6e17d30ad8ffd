#pragma once
// A scroll collider for every list of an rGeometry2Group on one owner
// model: a uGeometry2Group moves the lists, and one
// uScrollCollisionGeometryModel per list (in group mode) feeds its scroll
// unit. Runs on its move line, after the owner.

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/uScrollCollision.h"
#include "engine/scene/UnitLink.h"

class rGeometry2Group;
class uGeometry2Group;
class uModel;
class uScrollCollisionGeometryModel;

class uScrollCollisionGeometryGroupModel : public uScrollCollision {
    VX_DTI_DECLARE(uScrollCollisionGeometryGroupModel)

public:
    uScrollCollisionGeometryGroupModel();
    ~uScrollCollisionGeometryGroupModel() override;
    uScrollCollisionGeometryGroupModel(const uScrollCollisionGeometryGroupModel&) = delete;
    uScrollCollisionGeometryGroupModel& operator=(const uScrollCollisionGeometryGroupModel&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassB() override;
    void movePassC() override;

    bool setResource(rGeometry2Group* resource);
    // Taken only for a model on an earlier move line than this unit.
    void setOwnerModel(uModel* model);
    uModel* getOwnerModel() const;
    // The group unit and one model unit per list of the resource.
    void buildGroup();

    u32 getModelUnitCount() const { return mModelUnitArray.getLength(); }
    uScrollCollisionGeometryModel* getModelUnit(u32 i) const;

    rGeometry2Group* mpResource = nullptr;
    uGeometry2Group* mpGroupUnit = nullptr;
    VxArray mModelUnitArray;
    VxCollisionUtil::VxDtiObject mModelUnitDTI;
    bool mFlgRegistOwner = false;

private:
    VxObject* getResourceProperty() const;
    void setResourceProperty(VxObject* object);
    VxObject* getOwnerProperty() const;
    void setOwnerProperty(VxObject* object);
    UnitLink mOwnerModel;
};
