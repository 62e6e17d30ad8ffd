/*
 * Keeps one zone layout per sound unit and records, element by element, whether the unit's
 * listener hit it. setZoneResource registers the layout, gives its elements a layout info and
 * binds the listener; the listener's onHit then sets bits in that info, and latchZoneHits folds
 * them into one bit for the next frame. Layout lookups go through the listener, while mLayoutIndex
 * serves only to unregister. A zone attached to a parent expects takeParentMatrix, followParent
 * and keepParentMatrix in that order each frame.
 */
#include "engine/sound/uSoundZoneBase.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/uCoord.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

VX_DTI_DEFINE(cSoundLayoutInfo, cZoneExtendObject, 0);
VX_DTI_DEFINE(cSoundZoneListener, cZoneListener, 0);
VX_DTI_DEFINE_UNLISTED(cSoundZoneHitListener, cSoundZoneListener, 0);
VX_DTI_DEFINE_NAMED(nSoundZoneBase::cSoundZoneContents, "nSoundZoneBase::cSoundZoneContents", cZoneContents, 0);
VX_DTI_DEFINE(uSoundZoneBase, cUnit, 0);
VX_DTI_DEFINE_NAMED(uSoundZoneBase::cGroupManager, "uSoundZoneBase::cGroupManager", cZoneLayout::cInGameGroupManager,
                    0);

void cSoundLayoutInfo::registerProperties(VxPropertyList* list) {
    cZoneExtendObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mZoneHit", &mZoneHit, 0x30000);
}

void cSoundZoneListener::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_VECTOR3>(this, "mMyPos", &mMyPos);
    cZoneListener::registerProperties(list);
}

void cSoundZoneHitListener::onHit(nZone::cLayoutElement* element) {
    // The bit is only ever added here, so repeated hits on one element are harmless. It stays set
    // until latchZoneHits clears it.
    if (cSoundLayoutInfo* info = uSoundZoneBase::getLayoutInfo(element)) info->mZoneHit |= cSoundLayoutInfo::HIT_NOW;
}

uSoundZoneBase::~uSoundZoneBase() { releaseLayout(); }

void uSoundZoneBase::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_CLASSREF>(this, "ParentModel", &ParentModel, 0x100000);
    list->addMember<VX_TYPE_U8>(this, "mParentJntNo", &mParentJntNo);
    cUnit::registerProperties(list);
}

void uSoundZoneBase::movePassC() {
    // Once the pointer is dropped, takeParentMatrix and followParent return at once, so the shapes
    // stay where they were last moved.
    if (ParentModel && !ParentModel->isActive()) ParentModel = nullptr;
}

void uSoundZoneBase::takeParentMatrix() {
    if (!ParentModel) return;
    // A model maps the number through its joints and answers its own world
    // matrix for a number it does not know.
    if (const VxMatrix* m = ParentModel->getWorldMatrix(mParentJntNo)) mParentMatrix = *m;
}

// Compares exactly, without a tolerance, so the smallest drift counts as a change. Both matrices
// start as identity, so a parent standing at identity moves nothing at first.
bool uSoundZoneBase::parentMatrixChanged() const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (mParentMatrix.m[r][c] != mPrevParentMatrix.m[r][c]) return true;
    return false;
}

// Relies on keepParentMatrix running afterwards: without it the difference would persist and the
// shapes would be set again every frame. The whole parent matrix is passed, not the step since the
// last frame.
void uSoundZoneBase::followParent() {
    if (!ParentModel || !parentMatrixChanged()) return;
    cZoneLayout* layout = getZoneLayout();
    for (u32 i = 0; layout && i < layout->getElementCount(); ++i) {
        nZone::cLayoutElement* e = layout->getElement(i);
        if (e && e->mpShapeInfo && e->mpExtendObj) e->setShapeMatrix(mParentMatrix);
    }
}

void uSoundZoneBase::releaseLayout() {
    sZone* zone = sZone::getInstance();
    // kNoLayout is the largest s32, so the casts keep its value. Resetting the index below makes a
    // second call do nothing, which lets both the destructor and setZoneResource call this freely.
    if (mLayoutIndex != static_cast<s32>(kNoLayout) && zone) zone->unregisterLayout(static_cast<u32>(mLayoutIndex));
    mLayoutIndex = static_cast<s32>(kNoLayout);
}

void uSoundZoneBase::setZoneResource(rZone* zone) {
    sZone* system = sZone::getInstance();
    // This test comes before the release, so a null zone leaves the present layout in place.
    if (!zone || !system) return;
    releaseLayout();
    const u32 number = system->registerLayout(zone, getGroupManagerDTI());
    mLayoutIndex = static_cast<s32>(number);
    cZoneLayout* layout = system->getLayout(number);
    // The former layout is already released by now, so a failed lookup leaves the unit with none.
    if (!layout) {
        mLayoutIndex = static_cast<s32>(kNoLayout);
        return;
    }
    // Every element carries its hit bits in a layout info.
    for (u32 i = 0; i < layout->getElementCount(); ++i) {
        nZone::cLayoutElement* e = layout->getElement(i);
        // An element that already has an extend object keeps it, whatever its type; getLayoutInfo
        // checks the type for that reason.
        if (!e || e->mpExtendObj) continue;
        cSoundLayoutInfo* info = createLayoutInfo();
        // The owner and the element's link are both set before setupContents, so an override can
        // rely on either.
        info->mpOwner = e;
        e->mpExtendObj = info;
        info->setupContents(e);
    }
    // Binding comes last, when the elements have already been given their infos.
    if (cSoundZoneListener* listener = getZoneListener()) system->bindListener(listener, number);
}

void uSoundZoneBase::getListenerPos(VxVector4* out) {
    const cSoundZoneListener* listener = getZoneListener();
    *out = listener ? VxVector4{listener->mMyPos.x, listener->mMyPos.y, listener->mMyPos.z, 0.0f}
                    : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void uSoundZoneBase::setListenerPos(const VxVector4& pos) {
    if (cSoundZoneListener* listener = getZoneListener()) listener->setPosition(pos);
}

// Asks the listener rather than mLayoutIndex. With the base getZoneListener, which returns null,
// the group lookups, followParent and latchZoneHits therefore find no layout and do nothing.
cZoneLayout* uSoundZoneBase::getZoneLayout() {
    const cSoundZoneListener* listener = getZoneListener();
    return listener ? listener->mpZoneLayout : nullptr;
}

cZoneLayout::cInGameGroupManager* uSoundZoneBase::findGroupManager(s32 groupNo) {
    cZoneLayout* layout = getZoneLayout();
    return layout ? layout->getGroupById(groupNo) : nullptr;
}

cZoneLayout::cInGameGroupManager* uSoundZoneBase::findElementGroupManager(const nZone::cLayoutElement* element) {
    return element ? findGroupManager(element->mGroupID) : nullptr;
}

cSoundLayoutInfo* uSoundZoneBase::getLayoutInfo(const nZone::cLayoutElement* element) {
    // The type check guards the downcast, as an element may carry an extend object of another
    // class.
    if (!element || !element->mpExtendObj || !element->mpExtendObj->isKindOf(&cSoundLayoutInfo::DTI)) return nullptr;
    return static_cast<cSoundLayoutInfo*>(element->mpExtendObj);
}

// Must run before the frame's queries, or it would wipe their fresh hits. For example, bits 0 and
// 2 set (value 5) become 2, the latched bit alone; if nothing hits the element before the next
// call, 2 becomes 0.
void uSoundZoneBase::latchZoneHits() {
    cZoneLayout* layout = getZoneLayout();
    if (!layout) return;
    constexpr u32 kActive = cSoundLayoutInfo::HIT_NOW | cSoundLayoutInfo::HIT_PASS_A | cSoundLayoutInfo::HIT_PASS_B;
    for (u32 i = 0; i < layout->getElementCount(); ++i) {
        cSoundLayoutInfo* info = getLayoutInfo(layout->getElement(i));
        if (!info) continue;
        if (info->mZoneHit & kActive)
            info->mZoneHit |= cSoundLayoutInfo::HIT_LATCHED;
        else
            info->mZoneHit &= ~static_cast<u32>(cSoundLayoutInfo::HIT_LATCHED);
        info->mZoneHit &= ~kActive;
    }
}
