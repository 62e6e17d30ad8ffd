/*
 * Ties shadows and shadow regions to the scene system: each adds itself on construction and
 * removes itself on destruction, and reports a sort class that keeps the two apart. The receiving
 * operations here are neutral defaults for kinds to override.
 */
#include "engine/scene/uShadow.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE(uShadow, cUnit, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uShadowRegion, cUnit, VxDTI::ATTR_ABSTRACT);

uShadow::SlotClearer uShadow::sSlotClearer = nullptr;

uShadow::uShadow() {
    // Without a scene system the unit is simply not entered; the destructor makes the same test,
    // so either order of shutdown works.
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uShadow::~uShadow() {
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
}

void uShadow::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 4;
    *sortValue = 0;
}

// By default a shadow reaches every sphere and accepts every object, so a kind overrides these to
// narrow its effect.
bool uShadow::covers(const VxVector4&) { return true; }
void uShadow::setupShadowReceiving(cDraw*, u32, u32) {}
void uShadow::bindShadowSlot(cDraw*, u32) {}
bool uShadow::accepts(cUnit*) { return true; }

void uShadow::clearShadowSlot(cDraw* draw, u32 slot) {
    // The clearer is one static pointer shared by all shadows; until it is set the call does
    // nothing.
    if (sSlotClearer) sSlotClearer(draw, slot);
}

uShadowRegion::uShadowRegion() {
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uShadowRegion::~uShadowRegion() {
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
}

void uShadowRegion::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 2;
    *sortValue = 0;
}

bool uShadowRegion::getBoundingSphere(VxVector4* sphere) {
    *sphere = mSphere;
    // A region always reports a sphere, which is the default radius of 1 at the origin until
    // mSphere is rewritten.
    return true;
}

void uShadowRegion::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mShadowGroup", &mShadowGroup);
}

f32 uShadowRegion::getShadowFactor(const VxVector4&) { return 0.0f; }
