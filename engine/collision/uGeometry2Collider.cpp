/*
 * Feeds shapes into the collider pass and collects the hits. setAttachGeometry makes rebuildNode
 * mirror a unit's list into mColliderNode; move then adds that node to the pass, and the pass
 * reports back through onColliderEvent, which files records in mHitNodeArrayArray. An active
 * collider's next move empties those records, so they must be read before it.
 * uGeometry2GroupCollider owns one collider for each unit of a group, matched by index, and moves
 * them itself. Units, groups and owners are held as plain pointers and are not deleted here.
 */
#include "engine/collision/uGeometry2Collider.h"

#include <algorithm>
#include <atomic>

#include "engine/collision/rGeometry2.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uGeometry2.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cColliderNodeParam, nCollision::cAllocaterIntermediate, 0);
VX_DTI_DEFINE(cColliderGeometryParam, nCollision::cAllocaterIntermediate, 0);
VX_DTI_DEFINE(uGeometry2Collider, uGeometry2Base, 0);
VX_DTI_DEFINE_NAMED(uGeometry2Collider::cContactInfo, "uGeometry2Collider::cContactInfo", VxObject, 0);
VX_DTI_DEFINE_NAMED(uGeometry2Collider::cNodeGeometryInfo, "uGeometry2Collider::cNodeGeometryInfo", VxObject, 0);
VX_DTI_DEFINE(uGeometry2GroupCollider, uGeometry2Base, 0);

namespace {

constexpr u32 kNoSave = VxProperty::ATTR_NOSAVE;

// Group keys handed to colliders whose parameter names none: counted down
// from the top so that they stay clear of authored keys.
std::atomic<u32> sNextUniqueGroup{0xFFFFFFFEu};

// fetch_sub returns the value before the subtraction, so the first collider gets 0xFFFFFFFE and
// the next 0xFFFFFFFD. 0xFFFFFFFF is left out because rebuildNode reads it as no group named.
// Relaxed order is enough, as only the uniqueness of the number matters.
u32 takeUniqueGroup() { return sNextUniqueGroup.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace

// --- Parameters ---------------------------------------------------------------

cColliderNodeParam::~cColliderNodeParam() {
    if (mFlgAutoDeleteUserDataPtr) delete mpUserDataPtr;
}

void cColliderNodeParam::registerProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_U16, &cColliderNodeParam::getVersion>(this, "ver", kNoSave);
    list->addMember<VX_TYPE_U32>(this, "ColliderType", &mColliderType, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mColliderType", &mColliderType);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUseActive", &mFlgUseActive);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUsePassive", &mFlgUsePassive);
    list->addMember<VX_TYPE_U32>(this, "mActiveUseFunctionID", &mActiveUseFunctionID);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUsePush", &mFlgUsePush);
    list->addMember<VX_TYPE_U32>(this, "Attribute", &mAttribute, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mGroup", &mGroup);
    list->addMember<VX_TYPE_U32>(this, "mAttribute", &mAttribute);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpUserDataPtr", &mpUserDataPtr, kNoSave | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgAutoDeleteUserDataPtr", &mFlgAutoDeleteUserDataPtr, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "ColliderType", &mColliderType, kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "ColliderActive", &mFlgUseActive, kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "ColliderPassive", &mFlgUsePassive, kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "ColliderPush", &mFlgUsePush, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "Group    ", &mGroup, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "Attribute", &mAttribute, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "ActiveFunc", &mActiveUseFunctionID, kNoSave);
}

void cColliderGeometryParam::registerProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_U16, &cColliderGeometryParam::getVersion>(this, "ver", kNoSave);
    list->addMember<VX_TYPE_U32>(this, "Attribute", &mAttribute, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mAttribute", &mAttribute);
    list->addMember<VX_TYPE_U32>(this, "Attribute", &mAttribute, kNoSave);
}

// --- Records --------------------------------------------------------------------

void uGeometry2Collider::cContactInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpHitActiveNode", &mpHitActiveNode, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpHitPassiveNode", &mpHitPassiveNode, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_S32>(this, "mHitActiveNodeGeometryIndex", &mHitActiveNodeGeometryIndex);
    list->addMember<VX_TYPE_S32>(this, "mHitPassiveNodeGeometryIndex", &mHitPassiveNodeGeometryIndex);
    list->addMember<VX_TYPE_F32>(this, "pos(X)       ", &mPos.x, kNoSave);
    list->addMember<VX_TYPE_F32>(this, "pos(Y)       ", &mPos.y, kNoSave);
    list->addMember<VX_TYPE_F32>(this, "pos(Z)       ", &mPos.z, kNoSave);
    list->addMember<VX_TYPE_F32>(this, "normal(X)    ", &mNormal.x, kNoSave);
    list->addMember<VX_TYPE_F32>(this, "normal(Y)    ", &mNormal.y, kNoSave);
    list->addMember<VX_TYPE_F32>(this, "normal(Z)    ", &mNormal.z, kNoSave);
    list->addMember<VX_TYPE_F32>(this, "distance     ", &mDistance, kNoSave);
    list->addMember<VX_TYPE_F32>(this, "toi          ", &mToi, kNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "bFind        ", &mFind, kNoSave);
}

void uGeometry2Collider::cNodeGeometryInfo::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRegistGeometry", &mpRegistGeometry, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRegistGeometryParam", &mpRegistGeometryParam,
                                      VxProperty::ATTR_REFERENCE);
}

// --- uGeometry2Collider -------------------------------------------------------

uGeometry2Collider::uGeometry2Collider() {
    // The table owns its rows, just as growContactTable makes each row own its lists and each list
    // its records, so removing an entry at one level deletes what lies below it.
    mHitNodeArrayArray.mAutoDelete = true;
    mColliderNode.Owner = this;
    mUniqueGroup = takeUniqueGroup();
    mColliderNode.Group = mUniqueGroup;
}

uGeometry2Collider::~uGeometry2Collider() {
    clearContacts();
    mColliderNode.clearGeometry();
}

void uGeometry2Collider::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOwner", &mpOwner, VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry2Collider::getAttachProperty, &uGeometry2Collider::setAttachProperty>(
        this, "mpAttachGeometry", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgForceRegistActive", &mFlgForceRegistActive);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgForceRegistPassive", &mFlgForceRegistPassive);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUseResourceType", &mFlgUseResourceType);
    list->addMember<VX_TYPE_U32>(this, "mDefaultType", &mDefaultType);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUseResourceAttribute", &mFlgUseResourceAttribute);
    list->addMember<VX_TYPE_U32>(this, "mDefaultAttribute", &mDefaultAttribute);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUseResourceActiveUseFunctionID", &mFlgUseResourceActiveUseFunctionID);
    list->addMember<VX_TYPE_U32>(this, "mDefaultActiveUseFunctionID", &mDefaultActiveUseFunctionID);
    list->addMember<VX_TYPE_CLASS>(this, "mColliderNode", &mColliderNode, kNoSave);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRegistNodeParam", &mpRegistNodeParam,
                                      kNoSave | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_CLASS>(this, "mHitNodeArrayArray", &mHitNodeArrayArray, kNoSave);
}

VxObject* uGeometry2Collider::getAttachProperty() const { return mpAttachGeometry; }

void uGeometry2Collider::setAttachProperty(VxObject* object) {
    setAttachGeometry(object && object->isKindOf(&uGeometry2::DTI) ? static_cast<uGeometry2*>(object) : nullptr);
}

void uGeometry2Collider::setAttachGeometry(uGeometry2* unit) {
    mpAttachGeometry = unit;
    // Runs even when the unit is unchanged. move never rebuilds the node, so after the unit's list
    // gets other shapes or add-ons this call, or rebuildNode itself, has to be repeated.
    rebuildNode();
}

void uGeometry2Collider::rebuildNode() {
    if (!mpAttachGeometry) {
        mColliderNode.clearGeometry();
        return;
    }
    rGeometry2::cGeometryArray& list = mpAttachGeometry->mGeometryArray;
    VxObject* addon = list.getAddonObject();
    mpRegistNodeParam =
        addon && addon->isKindOf(&cColliderNodeParam::DTI) ? static_cast<cColliderNodeParam*>(addon) : nullptr;
    // A parameter with mGroup 5 puts the node in group 5; with no parameter, or with mGroup at
    // 0xFFFFFFFF, the node goes back to the key drawn in the constructor.
    mColliderNode.Group =
        mpRegistNodeParam && mpRegistNodeParam->mGroup != 0xFFFFFFFFu ? mpRegistNodeParam->mGroup : mUniqueGroup;
    mColliderNode.Attribute = mpRegistNodeParam ? mpRegistNodeParam->mAttribute : 0xFFFFFFFFu;

    const u32 n = list.getGeometryNum();
    // Surplus parts go from the end, so the remaining indices do not shift: with five parts and n
    // at 3, part 4 goes first and then part 3.
    while (mColliderNode.getGeometryNum() > n)
        mColliderNode.removeGeometry(static_cast<s32>(mColliderNode.getGeometryNum()) - 1, true);
    for (u32 i = 0; i < n; ++i) {
        rGeometry2::cGeometry* geometry = list.getEntry(i);
        // An attached geometry takes precedence over the entry's own shape. A null entry is not
        // skipped but passed on with a null shape, so the loop index stays the list index.
        VxGeometry* shape =
            geometry ? (geometry->mpAttachGeometry ? geometry->mpAttachGeometry : geometry->getShape()) : nullptr;
        VxObject* geometryAddon = geometry ? geometry->getAddonObject() : nullptr;
        auto* param = geometryAddon && geometryAddon->isKindOf(&cColliderGeometryParam::DTI)
            ? static_cast<cColliderGeometryParam*>(geometryAddon)
            : nullptr;
        const auto index = static_cast<s32>(i);
        VxObject* info = nullptr;
        if (param) {
            VxObject* old = mColliderNode.getGeometryUserPtr(index);
            // The old record is reused only when its class is exactly cNodeGeometryInfo, since the
            // static_cast below depends on it; other user data is replaced by a new record.
            info = old && old->getDTI() == &cNodeGeometryInfo::DTI ? old : new cNodeGeometryInfo;
        }
        const u32 attribute = param ? param->mAttribute : 0xFFFFFFFFu;
        if (i < mColliderNode.getGeometryNum())
            mColliderNode.setGeometryExpansion(shape, index, attribute, i, info, false, info != nullptr);
        else
            mColliderNode.addGeometryExpansion(shape, attribute, i, info, false, info != nullptr);
        if (info) {
            // Filled in after the set or add above, because getGeometry can return the part for
            // this index only once it is in the node.
            auto* record = static_cast<cNodeGeometryInfo*>(info);
            record->mpRegistGeometryParam = param;
            record->mpRegistGeometry = mColliderNode.getGeometry(index);
        }
    }
}

u32 uGeometry2Collider::getType() const {
    return mpRegistNodeParam && !mFlgUseResourceType ? mpRegistNodeParam->mColliderType : mDefaultType;
}

u32 uGeometry2Collider::getActiveUseFunctionID() const {
    return mpRegistNodeParam && !mFlgUseResourceActiveUseFunctionID ? mpRegistNodeParam->mActiveUseFunctionID
                                                                    : mDefaultActiveUseFunctionID;
}

bool uGeometry2Collider::wantsActive() const {
    // A push flag counts for both sides, so a list with mFlgUsePush alone registers as active and
    // as passive. A default parameter gives passive only, and with neither a parameter nor a force
    // flag the collider does not enter the pass.
    return (mpRegistNodeParam && (mpRegistNodeParam->mFlgUseActive || mpRegistNodeParam->mFlgUsePush)) ||
        mFlgForceRegistActive;
}

bool uGeometry2Collider::wantsPassive() const {
    return (mpRegistNodeParam && (mpRegistNodeParam->mFlgUsePassive || mpRegistNodeParam->mFlgUsePush)) ||
        mFlgForceRegistPassive;
}

void uGeometry2Collider::clearContacts() {
    for (u32 r = 0; r < mHitNodeArrayArray.getLength(); ++r) {
        auto* row = static_cast<VxArray*>(mHitNodeArrayArray.get(r));
        if (!row) continue;
        for (u32 l = 0; l < row->getLength(); ++l)
            if (auto* list = static_cast<VxArray*>(row->get(l))) list->resize(0);
    }
}

void uGeometry2Collider::growContactTable(u32 index) {
    // Rows are added up to and including the index: an empty table asked for index 2 gets three
    // rows of 41 lists each.
    while (mHitNodeArrayArray.getLength() < index + 1) {
        auto* row = new VxArray;
        row->mAutoDelete = true;
        for (u32 l = 0; l < kListsPerRow; ++l) {
            auto* list = new VxArray;
            list->mAutoDelete = true;
            row->push(list);
        }
        mHitNodeArrayArray.push(row);
    }
}

VxArray* uGeometry2Collider::getContactList(u32 index) const {
    // The index selects both the row and the list within it, so index 2 means list 2 of row 2. It
    // therefore has to be below kListsPerRow as well as below the row count.
    auto* row = static_cast<VxArray*>(mHitNodeArrayArray.get(index));
    return row ? static_cast<VxArray*>(row->get(index)) : nullptr;
}

u32 uGeometry2Collider::currentListIndex() const {
    sCollision::System* system = sCollision::getInstance();
    return system ? system->mCollider.mStepIndex : 0u;
}

void uGeometry2Collider::onColliderEvent(u32 code, nCollision::cCollisionNodeObject* node,
                                         nCollision::cCollisionNodeObject* other, VxHitResult* contact, u32, s32,
                                         s32 nodeGeometry, s32 otherGeometry, s32) {
    if (code == 3) {
        // Both the owner and the method must be set. The call is made directly, so the owner's
        // method runs on whichever thread the pass uses for this event.
        if (mpOwner && mpOwnerNotify) (mpOwner->*mpOwnerNotify)(&mColliderNode);
        return;
    }
    if (code != 0) return;
    const u32 n = currentListIndex();
    // Lists of up to kListsPerRow entries per row: an index past them has
    // no list to go to.
    if (n >= kListsPerRow) return;
    growContactTable(n);
    VxArray* list = getContactList(n);
    if (!list) return;
    // A record is kept even when contact is null; its position, normal and distances then stay
    // zero and mFind stays false. The values are copied, so the record does not depend on the
    // VxHitResult afterwards.
    auto* info = new cContactInfo;
    info->mpHitActiveNode = node;
    info->mpHitPassiveNode = other;
    info->mHitActiveNodeGeometryIndex = nodeGeometry;
    info->mHitPassiveNodeGeometryIndex = otherGeometry;
    if (contact) {
        info->mPos = contact->point;
        info->mNormal = contact->normal;
        info->mDistance = contact->separation;
        info->mToi = contact->param;
        info->mFind = contact->hit != 0;
    }
    // The list owns the record from here on and deletes it in clearContacts, so a reader must not
    // keep the pointer past the collider's next active move.
    list->push(info);
}

void uGeometry2Collider::move() {
    // The check applies to a collider on a move line. An owner that is not a cUnit has no active
    // state to ask and counts as living.
    if (isOnLine() && mpOwner) {
        const bool ownerLives = !mpOwner->isKindOf(&cUnit::DTI) || static_cast<cUnit*>(mpOwner)->isActive();
        if (!ownerLives) {
            if (!getFix() && isActive()) kill();
            // Dropped so that neither a later move nor the end-of-step event uses an owner that is
            // no longer active.
            mpOwner = nullptr;
            return;
        }
    }
    // Done before the early returns below, so that an active collider whose unit or list is
    // switched off does not keep showing the hits of an earlier step.
    if (wantsActive()) clearContacts();
    if (!mpAttachGeometry || !mColliderNode.isActive() || !mpAttachGeometry->isActive() ||
        !mpAttachGeometry->isListActive())
        return;
    sCollision::System* system = sCollision::getInstance();
    if (!system) return;
    // The node can be added on both sides in one move. Only the active entry carries the callback,
    // so a purely passive collider records no contacts of its own.
    if (wantsActive())
        system->mCollider.addActiveNode(
            &mColliderNode, getType(), this,
            static_cast<sCollision::ColliderEventCallback>(&uGeometry2Collider::onColliderEvent),
            getActiveUseFunctionID(), nCollision::cCollisionNodeObject::TEST_CONTACT);
    if (wantsPassive()) system->mCollider.addPassiveNode(&mColliderNode, getType());
}

// --- uGeometry2GroupCollider ----------------------------------------------------

uGeometry2GroupCollider::uGeometry2GroupCollider() {
    mNodeArray.mAutoDelete = true;
    mColliderDTI.setDti(&uGeometry2Collider::DTI);
}

uGeometry2GroupCollider::~uGeometry2GroupCollider() { mNodeArray.resize(0); }

void uGeometry2GroupCollider::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mOwnerSystem", &mOwnerSystem);
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry2GroupCollider::getGroupProperty,
                      &uGeometry2GroupCollider::setGroupProperty>(this, "mpGeometryGroupUnit",
                                                                  VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgRegistCollider", &mFlgRegistCollider);
    list->addMember<VX_TYPE_CLASS>(this, "mNodeArray", &mNodeArray, kNoSave);
}

VxObject* uGeometry2GroupCollider::getGroupProperty() const { return mpGeometryGroupUnit; }

void uGeometry2GroupCollider::setGroupProperty(VxObject* object) {
    setGroupUnit(object && object->isKindOf(&uGeometry2Group::DTI) ? static_cast<uGeometry2Group*>(object) : nullptr);
}

uGeometry2Collider* uGeometry2GroupCollider::getCollider(u32 i) const {
    VxObject* object = mNodeArray.get(i);
    return object && object->isKindOf(&uGeometry2Collider::DTI) ? static_cast<uGeometry2Collider*>(object) : nullptr;
}

void uGeometry2GroupCollider::setGroupUnit(uGeometry2Group* group) {
    // The same group again is a no-op, so after its unit count changes rebuildColliders has to be
    // called directly.
    if (group == mpGeometryGroupUnit) return;
    mpGeometryGroupUnit = group;
    rebuildColliders();
    // The owner is handed on here and not in setOwner, so setOwner has to come first for the
    // colliders to receive it.
    for (u32 i = 0; i < getColliderCount(); ++i)
        if (uGeometry2Collider* collider = getCollider(i)) collider->mpOwner = mOwnerSystem.getOwner();
}

void uGeometry2GroupCollider::rebuildColliders() {
    if (!mpGeometryGroupUnit) {
        mNodeArray.resize(0);
        return;
    }
    const u32 m = mpGeometryGroupUnit->getUnitCount();
    // The array follows the unit count: with three colliders, two units drop the last one, while
    // five units add two.
    if (mNodeArray.getLength() > m) mNodeArray.resize(m);
    VxDTI* dti = mColliderDTI.getDti();
    while (mNodeArray.getLength() < m) {
        VxObject* made = dti ? dti->newInstance() : nullptr;
        // An object of the wrong class is deleted and a null pushed in its place, so that slot i
        // still belongs to unit i.
        if (made && !made->isKindOf(&uGeometry2Collider::DTI)) {
            delete made;
            made = nullptr;
        }
        mNodeArray.push(made);
    }
    // Existing colliders are attached again as well, which refreshes their nodes from the units'
    // present lists.
    for (u32 i = 0; i < m; ++i)
        if (uGeometry2Collider* collider = getCollider(i)) collider->setAttachGeometry(mpGeometryGroupUnit->getUnit(i));
}

void uGeometry2GroupCollider::move() {
    if (!mOwnerSystem.isOwnerAlive()) {
        mOwnerSystem.setOwner(nullptr);
        kill();
        return;
    }
    if (!mpGeometryGroupUnit || !mFlgRegistCollider) return;
    // The group can rebuild itself without telling this unit, so the two counts may differ; the
    // smaller one keeps both lookups in range.
    const u32 n = std::min(mpGeometryGroupUnit->getUnitCount(), getColliderCount());
    for (u32 i = 0; i < n; ++i)
        if (uGeometry2Collider* collider = getCollider(i)) collider->move();
}

void uGeometry2GroupCollider::draw(cDraw* draw) {
    // Drawing does not depend on mFlgRegistCollider, so colliders held out of the pass are still
    // drawn.
    for (u32 i = 0; i < getColliderCount(); ++i)
        if (uGeometry2Collider* collider = getCollider(i)) collider->draw(draw);
}
