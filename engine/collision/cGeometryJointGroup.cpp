/*
 * Keeps a node's joint geometries tied to one model and to one class of free object. Each way of
 * adding a geometry runs the node's own version first and then setupGeometry, so a new entry picks
 * up both. Every update drops a model that has left the new and active states, then lets the
 * motion sequence support switch the group, then runs the node's update. setModel and setActive
 * both touch the world shapes and the sweeps of the geometries, and copyFrom duplicates the
 * group's settings and, on request, the geometries.
 */
#include "engine/collision/cGeometryJointGroup.h"

#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cMotionSequenceSupport.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/uModel.h"

namespace nCollision {

VX_DTI_DEFINE_NAMED(cGeometryJointGroup, "nCollision::cGeometryJointGroup", cCollisionNode, 0);

cGeometryJointGroup::cGeometryJointGroup() : cCollisionNode(&cGeometryJoint::DTI) {}

// The group owns its free object and its sequence support; the model is only referenced and
// outlives the group.
cGeometryJointGroup::~cGeometryJointGroup() {
    delete mpFreeObject;
    delete mpMotionSequenceSupport;
}

void cGeometryJointGroup::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_CLASSREF>(this, "mpMotionSequenceSupport", &mpMotionSequenceSupport, 0x40000u);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpFreeObject", &mpFreeObject, 0x40000u);
    list->addMember<VX_TYPE_U32>(this, "ID ", &ID, 0x10000u);
    list->addMember<VX_TYPE_U32>(this, "Free0", &Free0);
    list->addMember<VX_TYPE_U32>(this, "Free1", &Free1);
    list->addMember<VX_TYPE_U32>(this, "Free2", &Free2);
    list->addMember<VX_TYPE_U32>(this, "Free3", &Free3);
    list->addIndexedAccessor<VX_TYPE_U32, &cGeometryJointGroup::getUniqueID, &cGeometryJointGroup::setUniqueID,
                             &cGeometryJointGroup::getUniqueIDNum, &cGeometryJointGroup::resizeUniqueID>(
        this, "UniqueID", 0xA00000u);
    list->addMember<VX_TYPE_CLASS>(this, "mGeometryFreeObjectDTI", &mGeometryFreeObjectDTI);
    cCollisionNode::registerProperties(list);
    // The free object's properties are listed as if they were the group's own. They are gathered
    // in a temporary list, and the extra attribute bits go on a copy of each record.
    if (mpFreeObject) {
        VxPropertyList own;
        mpFreeObject->registerProperties(&own);
        for (VxProperty* p = own.getHead(); p; p = p->getNext()) {
            VxProperty copy = *p;
            copy.setAttr(copy.getAttr() | 0x20020000u);
            list->add(copy);
        }
    }
}

// Earlier values are dropped, not carried over, and new entries hold no defined value until
// written. A count of 0 leaves no array.
bool cGeometryJointGroup::resizeUniqueID(u32 count) {
    mpUniqueID.reset(count ? new u32[count] : nullptr);
    mUniqueIDNum = count;
    return true;
}

// Null for an empty slot as well as for a geometry of another class, so callers need one test
// only.
cGeometryJoint* cGeometryJointGroup::getJointGeometry(s32 index) const {
    cGeometry* g = getGeometry(index);
    return g && g->isKindOf(&cGeometryJoint::DTI) ? static_cast<cGeometryJoint*>(g) : nullptr;
}

void cGeometryJointGroup::setupGeometry(s32 index) {
    cGeometryJoint* g = getJointGeometry(index);
    if (!g) return;
    g->mpModel = mpModel;
    g->setFreeObjectClass(mGeometryFreeObjectDTI.getDti());
}

s32 cGeometryJointGroup::addGeometry(VxGeometry* shape, bool copyShape) {
    const s32 index = cCollisionNode::addGeometry(shape, copyShape);
    setupGeometry(index);
    return index;
}

s32 cGeometryJointGroup::setGeometry(VxGeometry* shape, s32 index, bool copyShape) {
    // The node may grow while storing the shape. If it goes from 3 geometries to 5, slots 3 and 4
    // are set up too, whatever the index was.
    const u32 before = getGeometryNum();
    const s32 result = cCollisionNode::setGeometry(shape, index, copyShape);
    if (getGeometry(index)) setupGeometry(index);
    for (u32 i = before; i < getGeometryNum(); ++i) setupGeometry(static_cast<s32>(i));
    return result;
}

s32 cGeometryJointGroup::insertGeometry(VxGeometry* shape, s32 index, bool copyShape) {
    const s32 result = cCollisionNode::insertGeometry(shape, index, copyShape);
    setupGeometry(result);
    return result;
}

void cGeometryJointGroup::setModel(uModel* model) {
    // Setting the same model again must not collapse the sweeps in progress.
    if (model == mpModel) return;
    mpModel = model;
    for (u32 i = 0; i < getGeometryNum(); ++i) {
        if (cGeometryJoint* g = getJointGeometry(static_cast<s32>(i))) {
            g->mpModel = model;
            g->updateWorldGeometry();
        }
    }
    // Runs after the world shapes have moved to the new model; otherwise a swept sphere would span
    // the jump from the old model's place.
    for (u32 i = 0; i < getGeometryNum(); ++i) {
        if (cGeometryJoint* g = getJointGeometry(static_cast<s32>(i))) g->resetSweep();
    }
}

void cGeometryJointGroup::setActive(bool active) {
    // The sequence support calls this on every update, so only a real change may reset the sweeps.
    if (active == Active) return;
    if (active) {
        for (u32 i = 0; i < getGeometryNum(); ++i) {
            if (cGeometryJoint* g = getJointGeometry(static_cast<s32>(i))) {
                g->resetSweep();
                g->updateWorldGeometry();
            }
        }
    }
    Active = active;
}

void cGeometryJointGroup::update() {
    if (mpModel) {
        const u32 state = mpModel->getState();
        if (state != cUnit::STATE_NEW && state != cUnit::STATE_ACTIVE) setModel(nullptr);
    }
    // Comes after the state test, so the support is never asked about a dropped model. Without a
    // model the group keeps its last active state.
    if (mpModel && mpMotionSequenceSupport) setActive(mpMotionSequenceSupport->check(mpModel));
    cCollisionNode::update();
}

void cGeometryJointGroup::copyFrom(const cObjectBase& otherBase, bool deepGeometries, bool copyFree,
                                   bool copyFreeObject) {
    if (!otherBase.isKindOf(&cGeometryJointGroup::DTI) || &otherBase == this) return;
    const auto& other = static_cast<const cGeometryJointGroup&>(otherBase);
    cCollisionNode::copyFrom(other, true, false);
    mpModel = other.mpModel;
    if (copyFreeObject) {
        // Properties are paired by list order, which needs equal classes. A matching object is
        // overwritten in place; otherwise it is replaced by a new instance of the other's class,
        // or by none.
        if (mpFreeObject && other.mpFreeObject && mpFreeObject->getDTI() == other.mpFreeObject->getDTI()) {
            copyObjectProperties(other.mpFreeObject, mpFreeObject);
        } else {
            delete mpFreeObject;
            mpFreeObject = other.mpFreeObject ? other.mpFreeObject->getDTI()->newInstance() : nullptr;
            if (mpFreeObject) copyObjectProperties(other.mpFreeObject, mpFreeObject);
        }
    }
    if (deepGeometries) {
        for (u32 i = 0; i < other.getGeometryNum(); ++i) {
            const cGeometryJoint* theirs = other.getJointGeometry(static_cast<s32>(i));
            if (!theirs || i >= GeometryArray.mLength) continue;
            cGeometryJoint* mine = getJointGeometry(static_cast<s32>(i));
            if (!mine) {
                delete GeometryArray.mpArray[i];
                // Cleared before the new geometry is made, so a failure below leaves an empty slot
                // and not a dangling pointer.
                GeometryArray.mpArray[i] = nullptr;
                cGeometry* made = makeGeometry();
                if (!made || !made->isKindOf(&cGeometryJoint::DTI)) {
                    delete made;
                    continue;
                }
                GeometryArray.mpArray[i] = made;
                mine = static_cast<cGeometryJoint*>(made);
            }
            mine->copyWith(*theirs, copyFree, copyFreeObject);
        }
    }
    if (mUniqueIDNum != other.mUniqueIDNum) resizeUniqueID(other.mUniqueIDNum);
    for (u32 i = 0; i < mUniqueIDNum; ++i) mpUniqueID[i] = other.mpUniqueID[i];
    if (other.mpMotionSequenceSupport) {
        if (!mpMotionSequenceSupport) mpMotionSequenceSupport = new cMotionSequenceSupport();
        cMotionSequenceSupport& mine = *mpMotionSequenceSupport;
        const cMotionSequenceSupport& theirs = *other.mpMotionSequenceSupport;
        mine.mFlgActive = theirs.mFlgActive;
        mine.Rule = theirs.Rule;
        mine.MotionListNo = theirs.MotionListNo;
        mine.SequencePageNo = theirs.SequencePageNo;
        mine.mTargetSequenceBit = theirs.mTargetSequenceBit;
        // Only the settings are copied; the progress restarts from zero.
        mine.mNowSequenceBit = 0;
        mine.mTargetBeforeMotionNo = 0;
        mine.mTargetBeforeMotionFrame = 0.0f;
    } else if (mpMotionSequenceSupport) {
        // The support object is kept, merely flagged inactive, when the source has none.
        mpMotionSequenceSupport->mFlgActive = false;
    }
}

}  // namespace nCollision
