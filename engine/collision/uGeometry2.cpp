/*
 * Binds a private copy of a resource's shape list to an owner and keeps the copy in step with it.
 * setResource swaps the resource and lets rebuild copy its list, while setOwner rebinds the copy
 * that is already there; both paths bind the model before they update the shapes. The model comes
 * from mOwnerSystem through ownerModel, which also decides whether shiftOrigin may move the
 * shapes.
 */
#include "engine/collision/uGeometry2.h"

#include <algorithm>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(uGeometry2Base, cUnit, 1);
VX_DTI_DEFINE(uGeometry2, uGeometry2Base, 0);

uGeometry2::uGeometry2() = default;

uGeometry2::~uGeometry2() {
    // Only a list without a parent was counted by setResource, so only such a list is released
    // here.
    if (mpRGeometry2 && !mpRGeometry2->hasParent()) mpRGeometry2->release();
    mpRGeometry2 = nullptr;
}

void uGeometry2::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "OwnerInfo", &mOwnerSystem, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mOwnerSystem", &mOwnerSystem);
    // Both names reach the same accessor pair, so setting the resource through either one runs
    // setResource and copies the shapes too.
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry2::getResourceProperty, &uGeometry2::setResourceProperty>(
        this, "rGeometry2", VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry2::getResourceProperty, &uGeometry2::setResourceProperty>(
        this, "mpRGeometry2");
    list->addMember<VX_TYPE_CLASS>(this, "Geometry", &mGeometryArray, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mGeometryArray", &mGeometryArray);
    list->addMember<VX_TYPE_CLASSREF>(this, "Parent", &mpGeometryGroupUnit,
                                      VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpGeometryGroupUnit", &mpGeometryGroupUnit, VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_BOOL, &uGeometry2::isListActive, &uGeometry2::setListActive>(this, "Active",
                                                                                           VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_U32, &uGeometry2::getGeometryCount>(this, "Num", VxProperty::ATTR_NOSAVE);
}

void uGeometry2::setResourceProperty(VxObject* resource) {
    setResource(resource && resource->isKindOf(&rGeometry2::DTI) ? static_cast<rGeometry2*>(resource) : nullptr);
}

// Null for an owner that is not a uModel, so such an owner controls lifetime in move but gives the
// shapes no model to follow.
uModel* uGeometry2::ownerModel() const {
    VxObject* owner = mOwnerSystem.getOwner();
    return owner && owner->isKindOf(&uModel::DTI) ? static_cast<uModel*>(owner) : nullptr;
}

void uGeometry2::move() {
    if (!mOwnerSystem.isOwnerAlive()) {
        kill();
        return;
    }
    mGeometryArray.update();
}

bool uGeometry2::setResource(rGeometry2* resource) {
    // The mpRGeometry2 != resource test keeps the held reference when the same resource is set
    // again; the call then just copies the shapes afresh.
    if (mpRGeometry2 && !mpRGeometry2->hasParent() && mpRGeometry2 != resource) mpRGeometry2->release();
    const bool same = mpRGeometry2 == resource;
    mpRGeometry2 = resource;
    rebuild();
    if (resource && !same && !resource->hasParent()) resource->addRef();
    return true;
}

void uGeometry2::rebuild() {
    if (!mpRGeometry2 || !mpRGeometry2->mpGeometry) return;
    mGeometryArray.copy(*mpRGeometry2->mpGeometry);
    mGeometryArray.setModel(ownerModel());
    mGeometryArray.refreshSweptSpheres();
    mGeometryArray.update();
}

void uGeometry2::setOwner(VxObject* owner) {
    mOwnerSystem.setOwner(owner);
    mGeometryArray.setModel(ownerModel());
    if (mpRGeometry2) mGeometryArray.refreshSweptSpheres();
    mGeometryArray.update();
}

void uGeometry2::shiftOrigin(const VxVector4& offset, const VxVector4& total) {
    if (ownerModel()) return;
    // A zero total means the shifts cancel out: after offsets of +1000 and -1000 the shapes are
    // copied from the resource, which drops the rounding error that repeated translation would
    // leave.
    if (mpRGeometry2 && mpRGeometry2->mpGeometry && total.x == 0.0f && total.y == 0.0f && total.z == 0.0f) {
        const nCollision::cCollisionNode& source = *mpRGeometry2->mpGeometry;
        const u32 n = std::min(source.getGeometryNum(), mGeometryArray.getGeometryNum());
        for (u32 i = 0; i < n; ++i) {
            VxGeometry* from = source.getGeometryShape(static_cast<s32>(i));
            VxGeometry* to = mGeometryArray.getGeometryShape(static_cast<s32>(i));
            // Shapes are paired by index, and a pair with a missing shape or differing types keeps
            // its present state.
            if (!from || !to || from->getType() != to->getType()) continue;
            nCollision::assignShape(to, *from);
            nCollision::translateShape(to, total);
        }
        return;
    }
    for (u32 i = 0; i < mGeometryArray.getGeometryNum(); ++i)
        if (VxGeometry* shape = mGeometryArray.getGeometryShape(static_cast<s32>(i)))
            nCollision::translateShape(shape, offset);
}
