/*
 * Spreads one rGeometry2Group over a set of scroll colliders that follow an owner uModel. Setting
 * the resource or taking an owner ends in buildGroup, which binds nothing until it has both, so
 * the two may arrive in either order. Slot i of mModelUnitArray is paired with unit i of the group
 * unit. Each frame the passes run the group unit first and the model units after it, and move also
 * ends this unit once its owner goes.
 */
#include "engine/collision/uScrollCollisionGeometryGroupModel.h"

#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/collision/uScrollCollisionGeometryModel.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(uScrollCollisionGeometryGroupModel, uScrollCollision, 0);

uScrollCollisionGeometryGroupModel::uScrollCollisionGeometryGroupModel() {
    // The array owns its model units, so shrinking it is enough to drop them.
    mModelUnitArray.mAutoDelete = true;
    mModelUnitDTI.setDti(&uScrollCollisionGeometryModel::DTI);
}

uScrollCollisionGeometryGroupModel::~uScrollCollisionGeometryGroupModel() {
    // The model units refer to the group unit's units: they go first.
    mModelUnitArray.resize(0);
    delete mpGroupUnit;
    mpGroupUnit = nullptr;
    // Balances the addRef in setResource.
    if (mpResource) mpResource->release();
    mpResource = nullptr;
}

void uScrollCollisionGeometryGroupModel::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uScrollCollisionGeometryGroupModel::getResourceProperty,
                      &uScrollCollisionGeometryGroupModel::setResourceProperty>(this,
                                                                                "ジオメトリグループリソース(.geo2g)");
    list->addMember<VX_TYPE_CLASSREF>(this, "ジオメトリグループユニット", &mpGroupUnit);
    list->addMember<VX_TYPE_CLASS>(this, "ジオメトリユニットリスト", &mModelUnitArray);
    list->addMember<VX_TYPE_BOOL>(this, "オーナー登録", &mFlgRegistOwner);
    list->addAccessor<VX_TYPE_CLASSREF, &uScrollCollisionGeometryGroupModel::getOwnerProperty,
                      &uScrollCollisionGeometryGroupModel::setOwnerProperty>(this, "オーナーモデル(uModel)",
                                                                             VxProperty::ATTR_REFERENCE);
}

VxObject* uScrollCollisionGeometryGroupModel::getResourceProperty() const { return mpResource; }

void uScrollCollisionGeometryGroupModel::setResourceProperty(VxObject* object) {
    setResource(object && object->isKindOf(&rGeometry2Group::DTI) ? static_cast<rGeometry2Group*>(object) : nullptr);
}

VxObject* uScrollCollisionGeometryGroupModel::getOwnerProperty() const { return getOwnerModel(); }

void uScrollCollisionGeometryGroupModel::setOwnerProperty(VxObject* object) {
    if (object && object->isKindOf(&uModel::DTI)) setOwnerModel(static_cast<uModel*>(object));
}

uModel* uScrollCollisionGeometryGroupModel::getOwnerModel() const { return static_cast<uModel*>(mOwnerModel.get()); }

// Gives null for an empty slot as well as for an object of another class, so the loops test the
// result and pass over such slots.
uScrollCollisionGeometryModel* uScrollCollisionGeometryGroupModel::getModelUnit(u32 i) const {
    VxObject* object = mModelUnitArray.get(i);
    return object && object->isKindOf(&uScrollCollisionGeometryModel::DTI)
        ? static_cast<uScrollCollisionGeometryModel*>(object)
        : nullptr;
}

bool uScrollCollisionGeometryGroupModel::setResource(rGeometry2Group* resource) {
    if (resource != mpResource) {
        // The pointers differ here, so giving up the old reference first cannot touch the resource
        // being set. The same resource again leaves the count alone and only rebuilds.
        if (mpResource) mpResource->release();
        mpResource = resource;
        if (resource) resource->addRef();
    }
    buildGroup();
    return true;
}

void uScrollCollisionGeometryGroupModel::setOwnerModel(uModel* model) {
    if (!model || !model->isOnLine() || model->getMoveLine() >= getMoveLine()) return;
    mFlgRegistOwner = true;
    mOwnerModel.set(model);
    buildGroup();
}

void uScrollCollisionGeometryGroupModel::buildGroup() {
    if (!mpResource) {
        mModelUnitArray.resize(0);
        delete mpGroupUnit;
        mpGroupUnit = nullptr;
        return;
    }
    if (!mpGroupUnit) mpGroupUnit = new uGeometry2Group;
    uModel* owner = getOwnerModel();
    // Nothing is bound without an owner; setOwnerModel calls this again when it takes one.
    if (!owner) return;
    mpGroupUnit->setOwner(owner);
    mpGroupUnit->setResource(mpResource);
    const u32 n = mpResource->getCount();
    // Only the difference is dropped or made: going from 5 lists to 3 cuts two units, going from 2
    // to 4 keeps both and adds two.
    if (mModelUnitArray.getLength() > n) mModelUnitArray.resize(n);
    VxDTI* dti = mModelUnitDTI.getDti();
    while (mModelUnitArray.getLength() < n) {
        VxObject* made = dti ? dti->newInstance() : nullptr;
        if (made && !made->isKindOf(&uScrollCollisionGeometryModel::DTI)) {
            delete made;
            made = nullptr;
        }
        // A null is pushed as well. It keeps slot i in step with list i and lets the loop reach n
        // even when no unit could be made.
        mModelUnitArray.push(made);
    }
    // Units that were kept are attached again too, since the owner or the group's geometry units
    // may have changed.
    for (u32 i = 0; i < n; ++i)
        if (uScrollCollisionGeometryModel* unit = getModelUnit(i))
            unit->attachToGroup(owner, this, mpGroupUnit->getUnit(i));
}

void uScrollCollisionGeometryGroupModel::move() {
    uModel* owner = getOwnerModel();
    if (!owner) {
        // An empty link before an owner was ever taken only means waiting; afterwards it means the
        // owner is gone.
        if (mFlgRegistOwner) kill();
        return;
    }
    const u32 state = owner->getState();
    if (state == STATE_DYING || state == STATE_DEAD) {
        kill();
        return;
    }
    if (!mpGroupUnit || mpGroupUnit->getUnitCount() == 0) return;
    // The model units copy shapes out of the group's geometry units, so those have to move first.
    mpGroupUnit->move();
    for (u32 i = 0; i < getModelUnitCount(); ++i)
        if (uScrollCollisionGeometryModel* unit = getModelUnit(i)) unit->move();
}

void uScrollCollisionGeometryGroupModel::movePassB() {
    // The owner is not looked at in this pass or in pass C; having units to run is the only
    // condition.
    if (!mpGroupUnit || mpGroupUnit->getUnitCount() == 0) return;
    mpGroupUnit->movePassB();
    for (u32 i = 0; i < getModelUnitCount(); ++i)
        if (uScrollCollisionGeometryModel* unit = getModelUnit(i)) unit->movePassB();
}

void uScrollCollisionGeometryGroupModel::movePassC() {
    if (!mpGroupUnit || mpGroupUnit->getUnitCount() == 0) return;
    mpGroupUnit->movePassC();
    for (u32 i = 0; i < getModelUnitCount(); ++i)
        if (uScrollCollisionGeometryModel* unit = getModelUnit(i)) unit->movePassC();
}
