#include "engine/sound/uSoundTrigger.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/sound/sSound.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

using namespace nSoundTrigger;

VX_DTI_DEFINE_NAMED(nSoundTrigger::cCategory, "nSoundTrigger::cCategory", nSoundZoneBase::cSoundZoneContents, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cBaseContents, "nSoundTrigger::cBaseContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cSeContents, "nSoundTrigger::cSeContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cStreamContents, "nSoundTrigger::cStreamContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cCurveSetContents, "nSoundTrigger::cCurveSetContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cDirectionalSetContents, "nSoundTrigger::cDirectionalSetContents",
                    nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cReverbContents, "nSoundTrigger::cReverbContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cEQContents, "nSoundTrigger::cEQContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cFreeWorkContents, "nSoundTrigger::cFreeWorkContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE(cSoundTriggerLayoutInfo, cSoundLayoutInfo, 0);
VX_DTI_DEFINE(cSoundTriggerListener, cSoundZoneHitListener, 0);
VX_DTI_DEFINE(uSoundTrigger, uSoundZoneBase, 0);
VX_DTI_DEFINE_NAMED(uSoundTrigger::cTriggerGroupManager, "uSoundTrigger::cTriggerGroupManager",
                    uSoundZoneBase::cGroupManager, 0);

// ---- contents ----

cCategory::cCategory() { setCategoryName("SoundTrigger"); }

cCategory::~cCategory() {
    setResource(SIDE_A, nullptr);
    setResource(SIDE_B, nullptr);
}

void cCategory::setResource(u32 side, cResource* resource) {
    if (side > 1 || mpResource[side] == resource) return;
    if (resource && !resource->addRef()) return;
    cResource* old = mpResource[side];
    mpResource[side] = resource;
    if (old) old->release();
}

void cCategory::copySide(u32 from) {
    if (from > 1) return;
    const u32 to = 1 - from;
    setResource(to, mpResource[from]);
    mNumber[to] = mNumber[from];
    mEffectNo[to] = mEffectNo[from];
    mFadeTime[to] = mFadeTime[from];
}

void cCategory::registerSide(VxPropertyList* list, u32 side, const char* resourceName, const char* numberName) {
    if (side == SIDE_A)
        list->addAccessorCustom<&cCategory::getSideResource<SIDE_A>, &cCategory::setSideResource<SIDE_A>>(
            this, resourceName, "resource");
    else
        list->addAccessorCustom<&cCategory::getSideResource<SIDE_B>, &cCategory::setSideResource<SIDE_B>>(
            this, resourceName, "resource");
    if (numberName) list->addMember<VX_TYPE_U32>(this, numberName, &mNumber[side]);
}

cBaseContents::cBaseContents() {
    mName = "Base";
    mUse = true;
}
void cBaseContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Option", &mOption);
}

cSeContents::cSeContents() { mName = "Se"; }
void cSeContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "SeRequest:A", "SeRequestNo:A");
    list->addEvent<&cCategory::copyAtoB>(this, "↓Se AtoB↓");
    list->addEvent<&cCategory::copyBtoA>(this, "↑Se BtoA↑");
    registerSide(list, SIDE_B, "SeRequest:B", "SeRequestNo:B");
}

cStreamContents::cStreamContents() { mName = "Stream"; }
void cStreamContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "StreamRequest:A", "StreamRequestNo:A");
    list->addEvent<&cCategory::copyAtoB>(this, "↓Stream AtoB↓");
    list->addEvent<&cCategory::copyBtoA>(this, "↑Stream BtoA↑");
    registerSide(list, SIDE_B, "StreamRequest:B", "StreamRequestNo:B");
}

cCurveSetContents::cCurveSetContents() { mName = "CurveSet"; }
void cCurveSetContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "CurveSet:A", nullptr);
    list->addEvent<&cCategory::copyAtoB>(this, "↓CurveSet AtoB↓");
    list->addEvent<&cCategory::copyBtoA>(this, "↑CurveSet BtoA↑");
    registerSide(list, SIDE_B, "CurveSet:B", nullptr);
}

cDirectionalSetContents::cDirectionalSetContents() { mName = "DirectionalSet"; }
void cDirectionalSetContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "DirectionalSet:A", nullptr);
    list->addEvent<&cCategory::copyAtoB>(this, "↓DirectionalSet AtoB↓");
    list->addEvent<&cCategory::copyBtoA>(this, "↑DirectionalSet BtoA↑");
    registerSide(list, SIDE_B, "DirectionalSet:B", nullptr);
}

cReverbContents::cReverbContents() { mName = "Reverb"; }
void cReverbContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "Reverb:A", "ReverbID:A");
    list->addMember<VX_TYPE_U32>(this, "EffectNo:A", &mEffectNo[SIDE_A]);
    list->addMember<VX_TYPE_U32>(this, "FadeTime:A", &mFadeTime[SIDE_A]);
    list->addEvent<&cCategory::copyAtoB>(this, "↓Reverb AtoB↓");
    list->addEvent<&cCategory::copyBtoA>(this, "↑Reverb BtoA↑");
    registerSide(list, SIDE_B, "Reverb:B", "ReverbID:B");
    list->addMember<VX_TYPE_U32>(this, "EffectNo:B", &mEffectNo[SIDE_B]);
    list->addMember<VX_TYPE_U32>(this, "FadeTime:B", &mFadeTime[SIDE_B]);
}

cEQContents::cEQContents() { mName = "EQ"; }
void cEQContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "EQ:A", "EQID:A");
    list->addMember<VX_TYPE_U32>(this, "FadeTime:A", &mFadeTime[SIDE_A]);
    list->addEvent<&cCategory::copyAtoB>(this, "↓EQ AtoB↓");
    list->addEvent<&cCategory::copyBtoA>(this, "↑EQ BtoA↑");
    registerSide(list, SIDE_B, "EQ:B", "EQID:B");
    list->addMember<VX_TYPE_U32>(this, "FadeTime:B", &mFadeTime[SIDE_B]);
}

cFreeWorkContents::cFreeWorkContents() { mName = "FreeWork"; }
void cFreeWorkContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMemberArray<VX_TYPE_S32>(this, "FreeWorkA", mFreeWork[SIDE_A]);
    list->addEvent<&cFreeWorkContents::copyFreeWorkAtoB>(this, "FreeWork ↓AtoB↓");
    list->addEvent<&cFreeWorkContents::copyFreeWorkBtoA>(this, "FreeWork ↑BtoA↑");
    list->addMemberArray<VX_TYPE_S32>(this, "FreeWorkB", mFreeWork[SIDE_B]);
}
bool cFreeWorkContents::hasSetting(u32 side) const {
    if (side > 1) return false;
    for (s32 v : mFreeWork[side])
        if (v != kNoValue) return true;
    return false;
}
void cFreeWorkContents::copyFreeWorkAtoB() {
    for (u32 i = 0; i < 4; ++i) mFreeWork[SIDE_B][i] = mFreeWork[SIDE_A][i];
}
void cFreeWorkContents::copyFreeWorkBtoA() {
    for (u32 i = 0; i < 4; ++i) mFreeWork[SIDE_A][i] = mFreeWork[SIDE_B][i];
}

// ---- layout info ----

namespace {
// The contents class of each category; null for those not kept here.
const VxDTI* categoryClass(u32 category) {
    switch (category) {
        case CATEGORY_BASE: return &cBaseContents::DTI;
        case CATEGORY_SE: return &cSeContents::DTI;
        case CATEGORY_STREAM: return &cStreamContents::DTI;
        case CATEGORY_CURVE_SET: return &cCurveSetContents::DTI;
        case CATEGORY_DIRECTIONAL_SET: return &cDirectionalSetContents::DTI;
        case CATEGORY_REVERB: return &cReverbContents::DTI;
        case CATEGORY_EQ: return &cEQContents::DTI;
        case CATEGORY_FREE_WORK: return &cFreeWorkContents::DTI;
        default: return nullptr;
    }
}
}  // namespace

cSoundTriggerLayoutInfo::cSoundTriggerLayoutInfo() {
    for (s32& i : mContentsIndex) i = -1;
}

void cSoundTriggerLayoutInfo::registerProperties(VxPropertyList* list) {
    cSoundLayoutInfo::registerProperties(list);
    list->addMemberArray<VX_TYPE_S32>(this, "mContentsIndex", mContentsIndex, 0x210000);
}

void cSoundTriggerLayoutInfo::setupContents(nZone::cLayoutElement* element) {
    for (u32 c = 0; c < CATEGORY_COUNT; ++c) {
        const VxDTI* dti = categoryClass(c);
        mContentsIndex[c] = element && dti ? element->findContents(dti, 0) : -1;
    }
}

s32 cSoundTriggerLayoutInfo::getContentsIndex(s32 category) const {
    return category >= 0 && category < static_cast<s32>(CATEGORY_COUNT) ? mContentsIndex[category] : -1;
}

// ---- the trigger ----

void uSoundTrigger::cTriggerGroupManager::registerProperties(VxPropertyList* list) {
    cGroupManager::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mHitCount", &mHitCount, 0x10000);
}

void uSoundTrigger::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mZoneListener", &mZoneListener);
}

template <class T>
T* uSoundTrigger::contentsOf(nZone::cLayoutElement* element, u32 category) const {
    const cSoundLayoutInfo* info = getLayoutInfo(element);
    const s32 index = info ? info->getContentsIndex(static_cast<s32>(category)) : -1;
    VxObject* o = index >= 0 ? element->getContents(static_cast<u32>(index)) : nullptr;
    return o && o->isKindOf(&T::DTI) ? static_cast<T*>(o) : nullptr;
}

void uSoundTrigger::apply(nZone::cLayoutElement* element, u32 side) {
    sSound* sound = sSound::getInstance();
    if (!element || !sound) return;
    const intptr_t owner = reinterpret_cast<intptr_t>(this);
    if (auto* c = contentsOf<cSeContents>(element, CATEGORY_SE); c && c->getResource(side))
        sound->playSe(c->getResource(side), static_cast<s32>(c->mNumber[side]), owner);
    if (auto* c = contentsOf<cStreamContents>(element, CATEGORY_STREAM); c && c->getResource(side))
        sound->playStream(c->getResource(side), static_cast<s32>(c->mNumber[side]), owner);
    if (auto* c = contentsOf<cReverbContents>(element, CATEGORY_REVERB); c && c->getResource(side)) {
        cResource* r = c->getResource(side);
        sound->setReverb(&r);
        sound->selectReverbPreset(static_cast<s32>(c->mNumber[side]), c->mEffectNo[side],
                                  static_cast<f32>(c->mFadeTime[side]));
    }
    if (auto* c = contentsOf<cEQContents>(element, CATEGORY_EQ); c && c->getResource(side)) {
        cResource* r = c->getResource(side);
        sound->setEQ(&r);
        sound->selectEqPreset(static_cast<s32>(c->mNumber[side]), static_cast<f32>(c->mFadeTime[side]));
    }
    if (auto* c = contentsOf<cCurveSetContents>(element, CATEGORY_CURVE_SET); c && c->getResource(side)) {
        cResource* r = c->getResource(side);
        sound->setCurveSet(&r);
    }
    if (auto* c = contentsOf<cDirectionalSetContents>(element, CATEGORY_DIRECTIONAL_SET); c && c->getResource(side)) {
        cResource* r = c->getResource(side);
        sound->setDirectionalSet(&r);
    }
}

void uSoundTrigger::move() {
    latchZoneHits();
    if (sZone* zone = sZone::getInstance()) zone->query(&mZoneListener);
    updateZones();
}

void uSoundTrigger::updateZones() {
    cZoneLayout* layout = getZoneLayout();
    if (!layout) return;
    for (u32 g = 0; g < layout->getGroupCount(); ++g) {
        auto* group = static_cast<cTriggerGroupManager*>(layout->getGroup(g));
        if (!group || !group->mFlgEnable || !group->isKindOf(&cTriggerGroupManager::DTI) ||
            !group->mpResourceGroupManager)
            continue;
        const std::vector<u32>& members = group->mpResourceGroupManager->mMembers;
        // The group shares one contents set when its elements name a
        // contents group.
        const nZone::cLayoutElement* first = members.empty() ? nullptr : layout->getElement(members[0]);
        const bool shared = first && first->mContentsGroup != -1;
        const u16 before = group->mHitCount;
        u32 holding = 0;
        nZone::cLayoutElement* lastLeaver = nullptr;
        nZone::cLayoutElement* lastHolder = nullptr;
        for (u32 m : members) {
            nZone::cLayoutElement* e = layout->getElement(m);
            cSoundLayoutInfo* info = getLayoutInfo(e);
            if (!e || !info || !e->mIsEnable) continue;
            if (e->mpShapeInfo && e->mpShapeInfo->getShapeType() == nZone::ShapeInfoBase::TYPE_PANEL) continue;
            const bool now = (info->mZoneHit & cSoundLayoutInfo::HIT_NOW) != 0;
            const bool was = (info->mZoneHit & cSoundLayoutInfo::HIT_LATCHED) != 0;
            if (!shared) {
                if (!now && was) {
                    applyB(e);
                    const auto* base = contentsOf<cBaseContents>(e, CATEGORY_BASE);
                    if (base && (base->mOption & cBaseContents::kOneShot)) e->setEnable(false);
                } else if (now && !was) {
                    applyA(e);
                }
                continue;
            }
            if (was && !now) {
                if (group->mHitCount) --group->mHitCount;
                lastLeaver = e;
            }
            if (now) {
                ++holding;
                lastHolder = e;
                if (!was) ++group->mHitCount;
            }
        }
        if (!shared) continue;
        if (holding == 0 && before > 0) {
            if (lastLeaver) applyB(lastLeaver);
            group->mHitCount = 0;
            const auto* base = lastLeaver ? contentsOf<cBaseContents>(lastLeaver, CATEGORY_BASE) : nullptr;
            if (base && (base->mOption & cBaseContents::kOneShot)) {
                onGroupDisabled(group);
                group->mFlgEnable = false;
            }
        } else if (holding > 0 && before == 0) {
            applyA(lastHolder);
        }
    }
}
