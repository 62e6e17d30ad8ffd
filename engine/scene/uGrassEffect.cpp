/*
 * Animates a unit's float properties from a grass wind resource. Attaching a resource takes a
 * reference and makes the player match track names against the unit's property list;
 * updateAnimation() then steps the player, which writes through the property records it copied.
 * The player holds plain pointers, so its stepping depends on the unit's own resource pointer
 * being set.
 */
#include "engine/scene/uGrassEffect.h"

#include <cstring>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/rGrassWind.h"

VX_DTI_DEFINE(uGrassEffect, cUnit, VxDTI::ATTR_ABSTRACT);

namespace {
bool sameName(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
}  // namespace

// ---------------------------------------------------------------- player

uGrassEffect::cParamSetPlayer::cParamSetPlayer() { clearSlots(); }

void uGrassEffect::cParamSetPlayer::clearSlots() {
    for (Slot& s : mSlots) {
        s.mProperty.initMarker(VX_TYPE_UNDEFINED, "", 0);
        s.mpParamSet = nullptr;
    }
}

void uGrassEffect::cParamSetPlayer::bind(cUnit* owner, rGrassWind* resource) {
    if (!owner || !resource) return;
    // Slots are not cleared when binding again; step() stops at this count, so older records past
    // it are not used.
    mBindingCount = 0;
    const u32 setCount = resource->getParamSetNum();
    std::vector<bool> bound(setCount, false);

    // Embedded objects add their records to the same list, so the walk from
    // the oldest record reaches them after the owner's own.
    VxPropertyList list;
    owner->registerProperties(&list);
    for (VxProperty* p = list.getLast(); p; p = p->getPrev()) {
        if (p->getType() == VX_TYPE_CLASS) {
            if (VxObject* embedded = p->getObject()) embedded->registerProperties(&list);
            continue;
        }
        if (p->getType() != VX_TYPE_F32 || p->hasAttr(VxProperty::ATTR_READONLY | VxProperty::ATTR_NOBIND)) continue;
        // The loop goes on after a match, so two tracks with the same name both bind to this
        // property.
        for (u32 i = 0; i < setCount && mBindingCount < kSlotCount; ++i) {
            const rGrassWind::cParamSet* set = resource->getParamSet(i);
            if (bound[i] || !set || !sameName(set->mName.getText(), p->getName())) continue;
            // The record is copied because the list is local and ends with this call.
            mSlots[mBindingCount].mProperty = *p;
            mSlots[mBindingCount].mpParamSet = set;
            bound[i] = true;
            ++mBindingCount;
        }
    }
    mpResource = resource;
    mpOwner = owner;
}

void uGrassEffect::cParamSetPlayer::step(f32 delta) {
    if (!mpResource || !mpOwner) return;
    const f32 maxFrame = static_cast<f32>(mpResource->mMaxFrame);
    // The frame may pass the end: at 29.5 of 30, a delta of 1 gives 30.5. The tracks are still
    // evaluated there before the loop sets the frame to 0, and the extra 0.5 is dropped.
    if (mFrame < maxFrame) mFrame += delta;
    for (u32 i = 0; i < mBindingCount; ++i) {
        const auto* set = static_cast<const rGrassWind::cParamSet*>(mSlots[i].mpParamSet);
        const f32 v = set->evaluate(mFrame);
        // A track value of 0.25 on a range from 2 to 6 writes 3.
        mSlots[i].mProperty.setF32(set->mMin + v * (set->mMax - set->mMin));
    }
    if (mFrame >= maxFrame) {
        if (mpResource->mAutoDeath) mpOwner->kill();
        if (mpResource->mLoop) mFrame = 0.0f;
    }
}

// ---------------------------------------------------------------- unit

uGrassEffect::uGrassEffect(u32 priority) : Priority(priority) {}

uGrassEffect::~uGrassEffect() {
    if (mpResource) mpResource->release();
}

void uGrassEffect::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessorCustom<&uGrassEffect::getResourceProperty, &uGrassEffect::setResourceProperty>(this, "mpResource",
                                                                                                    "resource");
    list->addAccessor<VX_TYPE_U32, &uGrassEffect::getPriority, &uGrassEffect::setPriority>(this, "Priority");
}

cResource* uGrassEffect::getResourceProperty() const { return mpResource; }

void uGrassEffect::setResourceProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A resource of the wrong type leaves the current one attached.
    if (r && !r->isKindOf(&rGrassWind::DTI)) return;
    setResource(static_cast<rGrassWind*>(r));
}

void uGrassEffect::startup() {
    if (mpResource) mPlayer.bind(this, mpResource);
}

void uGrassEffect::setResource(rGrassWind* resource) {
    if (mpResource) mpResource->release();
    mpResource = nullptr;
    // When no reference can be taken the unit stays without a resource, and the null pointer keeps
    // updateAnimation() from stepping the old bindings.
    if (!resource || !resource->addRef()) return;
    mpResource = resource;
    mPlayer.bind(this, resource);
    Priority = resource->mPriority;
}

void uGrassEffect::updateAnimation() {
    if (!mpResource) return;
    const sMain* main = sMain::getInstance();
    // Without a main system a step counts as one whole frame.
    mPlayer.step(main ? main->mDeltaTime : 1.0f);
}
