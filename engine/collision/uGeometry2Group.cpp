/*
 * Turns a group resource into one uGeometry2 per list and runs those units as a set. setResource
 * stores the resource, lets rebuild fit the units to it and then sizes the job handle array that
 * moveUnits needs for threaded moves. The units are owned by mGeometryGroupArray, share the
 * group's owner and get their move, later passes and draw from the calls here. Index i means the
 * same list in the resource, the unit array and the handles.
 */
#include "engine/collision/uGeometry2Group.h"

#include <chrono>
#include <thread>

#include "engine/app/sMain.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uGeometry2Group, uGeometry2Base, 0);

namespace {

void moveUnitJob(VxObject* object, uintptr_t, uintptr_t) { static_cast<uGeometry2*>(object)->move(); }

}  // namespace

uGeometry2Group::uGeometry2Group() {
    mGeometryGroupArray.mAutoDelete = true;
    mUnitDTI.setDti(&uGeometry2::DTI);
    mUnitSelecter.setDTI(&uGeometry2::DTI);
}

uGeometry2Group::~uGeometry2Group() {
    // The units go before the resource, since their destructors still ask their lists for a parent
    // and hold no reference to a list that belongs to a group.
    mGeometryGroupArray.resize(0);
    if (Resource) Resource->release();
    Resource = nullptr;
}

void uGeometry2Group::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "OwnerInfo", &mOwnerSystem, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mOwnerSystem", &mOwnerSystem);
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry2Group::getResourceProperty, &uGeometry2Group::setResourceProperty>(
        this, "Resource", VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry2Group::getResourceProperty, &uGeometry2Group::setResourceProperty>(
        this, "Resource");
    list->addEvent<&uGeometry2Group::rebuild>(this, "リロード");
    list->addMember<VX_TYPE_BOOL>(this, "マルチスレッドON/OFF", &mMultiThread);
    list->addMember<VX_TYPE_U32>(this, "最小グループ数", &mMinGroupNum);
    list->addMember<VX_TYPE_CLASS>(this, "GeometryGroup", &mGeometryGroupArray, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mGeometryGroupArray", &mGeometryGroupArray);
}

VxObject* uGeometry2Group::getResourceProperty() const { return Resource; }

void uGeometry2Group::setResourceProperty(VxObject* resource) {
    setResource(resource && resource->isKindOf(&rGeometry2Group::DTI) ? static_cast<rGeometry2Group*>(resource)
                                                                      : nullptr);
}

uGeometry2* uGeometry2Group::getUnit(u32 i) const {
    VxObject* object = mGeometryGroupArray.get(i);
    return object && object->isKindOf(&uGeometry2::DTI) ? static_cast<uGeometry2*>(object) : nullptr;
}

bool uGeometry2Group::setResource(rGeometry2Group* resource) {
    if (Resource && Resource != resource) Resource->release();
    const bool same = Resource == resource;
    Resource = resource;
    rebuild();
    if (!resource) {
        mGeometryGroupArray.resize(0);
        mpJobHandle.reset();
        mJobHandleNum = 0;
        return true;
    }
    mJobHandleNum = getUnitCount();
    mpJobHandle = std::make_unique<u64[]>(mJobHandleNum);
    // Setting the same resource again adds no reference, which matches the single release in the
    // destructor.
    if (!same) resource->addRef();
    return true;
}

void uGeometry2Group::rebuild() {
    if (!Resource) return;
    const u32 n = Resource->getCount();
    if (n == 0) {
        mGeometryGroupArray.resize(0);
        return;
    }
    const u32 m = getUnitCount();
    if (n < m) {
        mGeometryGroupArray.resize(n);
    } else if (n > m) {
        VxDTI* dti = mUnitDTI.getDti();
        for (u32 i = m; i < n; ++i) {
            VxObject* made = dti ? dti->newInstance() : nullptr;
            if (made && !made->isKindOf(&uGeometry2::DTI)) {
                delete made;
                made = nullptr;
            }
            mGeometryGroupArray.push(made);
        }
        for (u32 i = m; i < n; ++i) {
            // Parent and owner are set before the lists are assigned below, so the first copy is
            // already bound to the owner's model.
            if (uGeometry2* unit = getUnit(i)) {
                unit->setParentGroup(this);
                unit->setOwner(mOwnerSystem.getOwner());
            }
        }
    }
    for (u32 i = 0; i < n; ++i) {
        uGeometry2* unit = getUnit(i);
        rGeometry2* resource = Resource->getGeometry(i);
        // Surviving units are set again too; uGeometry2 copies the shapes even for an unchanged
        // pointer, so calling rebuild alone picks up edited lists.
        if (unit && resource) unit->setResource(resource);
    }
}

void uGeometry2Group::setOwner(VxObject* owner) {
    mOwnerSystem.setOwner(owner);
    for (u32 i = 0; i < getUnitCount(); ++i)
        if (uGeometry2* unit = getUnit(i)) unit->setOwner(owner);
}

void uGeometry2Group::moveUnits() {
    const u32 n = getUnitCount();
    sMain* main = sMain::getInstance();
    // Jobs are used only above the minimum: with mMinGroupNum at 4, four units run in turn and
    // five are queued. rebuild alone does not resize the handles, so if it raises eight units to
    // ten, the mJobHandleNum test sends them down the serial path.
    if (mMultiThread && n > mMinGroupNum && main && mpJobHandle && mJobHandleNum >= n) {
        for (u32 i = 0; i < n; ++i) {
            uGeometry2* unit = getUnit(i);
            mpJobHandle[i] = unit ? main->queueDelayJob(unit, &moveUnitJob, 0) : 0;
        }
        // All jobs are waited for, so the units are up to date when move returns and the handles
        // can be reused next time.
        for (u32 i = 0; i < n; ++i)
            while (mpJobHandle[i] != 0 && !main->isDelayJobFinished(mpJobHandle[i]))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    for (u32 i = 0; i < n; ++i)
        if (uGeometry2* unit = getUnit(i)) unit->move();
}

void uGeometry2Group::move() {
    if (!mOwnerSystem.isOwnerAlive()) {
        kill();
        return;
    }
    moveUnits();
}

void uGeometry2Group::movePassB() {
    // The later passes and draw run on the calling thread and do not check the owner.
    for (u32 i = 0; i < getUnitCount(); ++i)
        if (uGeometry2* unit = getUnit(i)) unit->movePassB();
}

void uGeometry2Group::movePassC() {
    for (u32 i = 0; i < getUnitCount(); ++i)
        if (uGeometry2* unit = getUnit(i)) unit->movePassC();
}

void uGeometry2Group::draw(cDraw* draw) {
    for (u32 i = 0; i < getUnitCount(); ++i)
        if (uGeometry2* unit = getUnit(i)) unit->draw(draw);
}
