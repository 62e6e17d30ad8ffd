/*
 * Plays sounds and changes sound settings when the listener enters or leaves a zone or passes
 * through a panel. A layout element carries contents per category with an A side for entering, or
 * crossing along the panel's normal, and a B side for the opposite. cSoundTriggerLayoutInfo caches
 * where those contents are, the panel normals and the sequence units started for the element. In
 * move, a zone query and markCrossings leave hit bits in that info; updateZones and applyCrossings
 * turn the bits into calls of apply, which passes one side's settings to the sound system.
 */
#include "engine/sound/uSoundTrigger.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxCast.h"
#include "engine/scene/sUnit.h"
#include "engine/sound/rSoundSequenceSe.h"
#include "engine/sound/sSound.h"
#include "engine/sound/uSoundSequenceSe.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

using namespace nSoundTrigger;

VX_DTI_DEFINE_NAMED(nSoundTrigger::cCategory, "nSoundTrigger::cCategory", nSoundZoneBase::cSoundZoneContents, 1);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cBaseContents, "nSoundTrigger::cBaseContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cSeContents, "nSoundTrigger::cSeContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cStreamContents, "nSoundTrigger::cStreamContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cPlaySeqSeContents, "nSoundTrigger::cPlaySeqSeContents", nSoundTrigger::cCategory,
                    0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cStopSeqSeContents, "nSoundTrigger::cStopSeqSeContents", nSoundTrigger::cCategory,
                    0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cSubMixerContents, "nSoundTrigger::cSubMixerContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cCurveSetContents, "nSoundTrigger::cCurveSetContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cDirectionalSetContents, "nSoundTrigger::cDirectionalSetContents",
                    nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cReverbContents, "nSoundTrigger::cReverbContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cEQContents, "nSoundTrigger::cEQContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundTrigger::cFreeWorkContents, "nSoundTrigger::cFreeWorkContents", nSoundTrigger::cCategory, 0);
VX_DTI_DEFINE(cSoundTriggerLayoutInfo, cSoundLayoutInfo, 0);
VX_DTI_DEFINE(cSoundTriggerListener, cSoundZoneListener, 0);
VX_DTI_DEFINE(uSoundTrigger, uSoundZoneBase, 0);
VX_DTI_DEFINE_NAMED(uSoundTrigger::cTriggerGroupManager, "uSoundTrigger::cTriggerGroupManager",
                    uSoundZoneBase::cGroupManager, 0);

// ---- contents ----

nSoundTrigger::cCategory::cCategory() { setCategoryName("SoundTrigger"); }

// Setting null on a side gives up the reference held there.
nSoundTrigger::cCategory::~cCategory() {
    setResource(SIDE_A, nullptr);
    setResource(SIDE_B, nullptr);
}

// Takes the new reference before letting go of the old one. If addRef fails the side keeps what it
// had, and setting the same resource again changes no count.
void nSoundTrigger::cCategory::setResource(u32 side, cResource* resource) {
    if (side > 1 || mpResource[side] == resource) return;
    if (resource && !resource->addRef()) return;
    cResource* old = mpResource[side];
    mpResource[side] = resource;
    if (old) old->release();
}

// 1 - from turns 0 into 1 and 1 into 0. Contents with side fields of their own have to copy those
// in addition, as cSubMixerContents does.
void nSoundTrigger::cCategory::copySide(u32 from) {
    if (from > 1) return;
    const u32 to = 1 - from;
    setResource(to, mpResource[from]);
    mNumber[to] = mNumber[from];
    mEffectNo[to] = mEffectNo[from];
    mFadeTime[to] = mFadeTime[from];
}

// The accessors take the side as a template argument, which must be known at compile time, hence
// the two branches. A null numberName leaves the number out, for contents chosen by resource
// alone.
void nSoundTrigger::cCategory::registerSide(VxPropertyList* list, u32 side, const char* resourceName,
                                            const char* numberName) {
    if (side == SIDE_A)
        list->addAccessorCustom<&nSoundTrigger::cCategory::getSideResource<SIDE_A>,
                                &nSoundTrigger::cCategory::setSideResource<SIDE_A>>(this, resourceName, "resource");
    else
        list->addAccessorCustom<&nSoundTrigger::cCategory::getSideResource<SIDE_B>,
                                &nSoundTrigger::cCategory::setSideResource<SIDE_B>>(this, resourceName, "resource");
    if (numberName) list->addMember<VX_TYPE_U32>(this, numberName, &mNumber[side]);
}

nSoundTrigger::cBaseContents::cBaseContents() {
    mName = "Base";
    mUse = true;
}
void nSoundTrigger::cBaseContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    // The option bits belong to the whole element and not to a side; isOneShot reads them.
    list->addMember<VX_TYPE_U32>(this, "Option", &mOption);
}

nSoundTrigger::cSeContents::cSeContents() { mName = "Se"; }
void nSoundTrigger::cSeContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "SeRequest:A", "SeRequestNo:A");
    // The copy events stand between the two sides, and their arrows point towards the side that
    // gets overwritten.
    list->addEvent<&nSoundTrigger::cCategory::copyAtoB>(this, "↓Se AtoB↓");
    list->addEvent<&nSoundTrigger::cCategory::copyBtoA>(this, "↑Se BtoA↑");
    registerSide(list, SIDE_B, "SeRequest:B", "SeRequestNo:B");
}

nSoundTrigger::cStreamContents::cStreamContents() { mName = "Stream"; }
void nSoundTrigger::cStreamContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "StreamRequest:A", "StreamRequestNo:A");
    list->addEvent<&nSoundTrigger::cCategory::copyAtoB>(this, "↓Stream AtoB↓");
    list->addEvent<&nSoundTrigger::cCategory::copyBtoA>(this, "↑Stream BtoA↑");
    registerSide(list, SIDE_B, "StreamRequest:B", "StreamRequestNo:B");
}

cPlaySeqSeContents::cPlaySeqSeContents() { mName = "Play SeqSe"; }
void cPlaySeqSeContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "SequenceSe:A", nullptr);
    list->addEvent<&nSoundTrigger::cCategory::copyAtoB>(this, "↓SequenceSe AtoB↓");
    list->addEvent<&nSoundTrigger::cCategory::copyBtoA>(this, "↑SequenceSe BtoA↑");
    registerSide(list, SIDE_B, "SequenceSe:B", nullptr);
}

cStopSeqSeContents::cStopSeqSeContents() { mName = "Stop SeqSe"; }
void cStopSeqSeContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMemberArray<VX_TYPE_S16>(this, "StopGroupID:A", mStopGroupID[SIDE_A]);
    list->addEvent<&cStopSeqSeContents::copyStopAtoB>(this, "↓StopGroupID AtoB↓");
    list->addEvent<&cStopSeqSeContents::copyStopBtoA>(this, "↑StopGroupID BtoA↑");
    list->addMemberArray<VX_TYPE_S16>(this, "StopGroupID:B", mStopGroupID[SIDE_B]);
}
// One usable entry among the four is enough: a group number from 0 up, or kAll. computePanelType
// uses the answer to decide which crossing directions matter.
bool cStopSeqSeContents::hasSetting(u32 side) const {
    if (side > 1) return false;
    for (s16 g : mStopGroupID[side])
        if (g >= 0 || g == kAll) return true;
    return false;
}
// The group numbers live in an array of this class, which copySide knows nothing of, so these
// contents have copy functions of their own.
void cStopSeqSeContents::copyStopAtoB() {
    for (u32 i = 0; i < 4; ++i) mStopGroupID[SIDE_B][i] = mStopGroupID[SIDE_A][i];
}
void cStopSeqSeContents::copyStopBtoA() {
    for (u32 i = 0; i < 4; ++i) mStopGroupID[SIDE_A][i] = mStopGroupID[SIDE_B][i];
}

cSubMixerContents::cSubMixerContents() { mName = "SubMixer"; }
void cSubMixerContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "SubMixer:A", nullptr);
    list->addMember<VX_TYPE_U16>(this, "SubMixerID:A", &mSubMixerID[SIDE_A]);
    list->addEvent<&cSubMixerContents::copyMixerAtoB>(this, "↓SubMixer AtoB↓");
    list->addEvent<&cSubMixerContents::copyMixerBtoA>(this, "↑SubMixer BtoA↑");
    registerSide(list, SIDE_B, "SubMixer:B", nullptr);
    list->addMember<VX_TYPE_U16>(this, "SubMixerID:B", &mSubMixerID[SIDE_B]);
}
// copySide carries the resource; the mixer id is a field of this class and has to follow
// separately, or the other side would pair the new resource with its old id.
void cSubMixerContents::copyMixerAtoB() {
    copySide(SIDE_A);
    mSubMixerID[SIDE_B] = mSubMixerID[SIDE_A];
}
void cSubMixerContents::copyMixerBtoA() {
    copySide(SIDE_B);
    mSubMixerID[SIDE_A] = mSubMixerID[SIDE_B];
}

cCurveSetContents::cCurveSetContents() { mName = "CurveSet"; }
void cCurveSetContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "CurveSet:A", nullptr);
    list->addEvent<&nSoundTrigger::cCategory::copyAtoB>(this, "↓CurveSet AtoB↓");
    list->addEvent<&nSoundTrigger::cCategory::copyBtoA>(this, "↑CurveSet BtoA↑");
    registerSide(list, SIDE_B, "CurveSet:B", nullptr);
}

cDirectionalSetContents::cDirectionalSetContents() { mName = "DirectionalSet"; }
void cDirectionalSetContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "DirectionalSet:A", nullptr);
    list->addEvent<&nSoundTrigger::cCategory::copyAtoB>(this, "↓DirectionalSet AtoB↓");
    list->addEvent<&nSoundTrigger::cCategory::copyBtoA>(this, "↑DirectionalSet BtoA↑");
    registerSide(list, SIDE_B, "DirectionalSet:B", nullptr);
}

cReverbContents::cReverbContents() { mName = "Reverb"; }
void cReverbContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "Reverb:A", "ReverbID:A");
    list->addMember<VX_TYPE_U32>(this, "EffectNo:A", &mEffectNo[SIDE_A]);
    list->addMember<VX_TYPE_U32>(this, "FadeTime:A", &mFadeTime[SIDE_A]);
    list->addEvent<&nSoundTrigger::cCategory::copyAtoB>(this, "↓Reverb AtoB↓");
    list->addEvent<&nSoundTrigger::cCategory::copyBtoA>(this, "↑Reverb BtoA↑");
    registerSide(list, SIDE_B, "Reverb:B", "ReverbID:B");
    list->addMember<VX_TYPE_U32>(this, "EffectNo:B", &mEffectNo[SIDE_B]);
    list->addMember<VX_TYPE_U32>(this, "FadeTime:B", &mFadeTime[SIDE_B]);
}

cEQContents::cEQContents() { mName = "EQ"; }
void cEQContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    registerSide(list, SIDE_A, "EQ:A", "EQID:A");
    list->addMember<VX_TYPE_U32>(this, "FadeTime:A", &mFadeTime[SIDE_A]);
    list->addEvent<&nSoundTrigger::cCategory::copyAtoB>(this, "↓EQ AtoB↓");
    list->addEvent<&nSoundTrigger::cCategory::copyBtoA>(this, "↑EQ BtoA↑");
    registerSide(list, SIDE_B, "EQ:B", "EQID:B");
    list->addMember<VX_TYPE_U32>(this, "FadeTime:B", &mFadeTime[SIDE_B]);
}

nSoundTrigger::cFreeWorkContents::cFreeWorkContents() { mName = "FreeWork"; }
void nSoundTrigger::cFreeWorkContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMemberArray<VX_TYPE_S32>(this, "FreeWorkA", mFreeWork[SIDE_A]);
    list->addEvent<&nSoundTrigger::cFreeWorkContents::copyFreeWorkAtoB>(this, "FreeWork ↓AtoB↓");
    list->addEvent<&nSoundTrigger::cFreeWorkContents::copyFreeWorkBtoA>(this, "FreeWork ↑BtoA↑");
    list->addMemberArray<VX_TYPE_S32>(this, "FreeWorkB", mFreeWork[SIDE_B]);
}
// A side counts as set as soon as one of its four values differs from kNoValue.
bool nSoundTrigger::cFreeWorkContents::hasSetting(u32 side) const {
    if (side > 1) return false;
    for (s32 v : mFreeWork[side])
        if (v != kNoValue) return true;
    return false;
}
void nSoundTrigger::cFreeWorkContents::copyFreeWorkAtoB() {
    for (u32 i = 0; i < 4; ++i) mFreeWork[SIDE_B][i] = mFreeWork[SIDE_A][i];
}
void nSoundTrigger::cFreeWorkContents::copyFreeWorkBtoA() {
    for (u32 i = 0; i < 4; ++i) mFreeWork[SIDE_A][i] = mFreeWork[SIDE_B][i];
}

// ---- layout info ----

namespace {
// The contents class of each category.
const VxDTI* categoryClass(u32 category) {
    switch (category) {
        case nSoundTrigger::CATEGORY_BASE: return &nSoundTrigger::cBaseContents::DTI;
        case nSoundTrigger::CATEGORY_SE: return &nSoundTrigger::cSeContents::DTI;
        case nSoundTrigger::CATEGORY_STREAM: return &nSoundTrigger::cStreamContents::DTI;
        case CATEGORY_PLAY_SEQ_SE: return &cPlaySeqSeContents::DTI;
        case CATEGORY_STOP_SEQ_SE: return &cStopSeqSeContents::DTI;
        case CATEGORY_SUB_MIXER: return &cSubMixerContents::DTI;
        case CATEGORY_CURVE_SET: return &cCurveSetContents::DTI;
        case CATEGORY_DIRECTIONAL_SET: return &cDirectionalSetContents::DTI;
        case CATEGORY_REVERB: return &cReverbContents::DTI;
        case CATEGORY_EQ: return &cEQContents::DTI;
        case CATEGORY_FREE_WORK: return &nSoundTrigger::cFreeWorkContents::DTI;
        // A category without a class gives null, which setupContents records as -1.
        default: return nullptr;
    }
}
}  // namespace

cSoundTriggerLayoutInfo::cSoundTriggerLayoutInfo() {
    // -1 means that the element has no contents of that category, so lookups before setupContents
    // find nothing.
    for (s32& i : mContentsIndex) i = -1;
}

// Ends the sequences started for this element. The units are killed through their own interface
// and not deleted, because startSequence has handed them to sUnit.
cSoundTriggerLayoutInfo::~cSoundTriggerLayoutInfo() {
    for (UnitLink* link : {&mpUSequenceSe, &mpBSequenceSe}) {
        if (cUnit* unit = link->get()) unit->kill();
        link->set(nullptr);
    }
}

// Any side other than SIDE_A reads the B link. The link holds a plain cUnit, so the class is
// checked before the cast, and an empty link gives null.
uSoundSequenceSe* cSoundTriggerLayoutInfo::getSequenceUnit(u32 side) const {
    cUnit* unit = (side == SIDE_A ? mpUSequenceSe : mpBSequenceSe).get();
    return unit && unit->isKindOf(&uSoundSequenceSe::DTI) ? static_cast<uSoundSequenceSe*>(unit) : nullptr;
}

VxObject* cSoundTriggerLayoutInfo::getASequenceObject() const { return getSequenceUnit(SIDE_A); }

// Null clears the link, while an object of another class is ignored and leaves the link as it was.
void cSoundTriggerLayoutInfo::setASequenceObject(VxObject* object) {
    if (object && !object->isKindOf(&uSoundSequenceSe::DTI)) return;
    mpUSequenceSe.set(static_cast<uSoundSequenceSe*>(object));
}

void cSoundTriggerLayoutInfo::registerProperties(VxPropertyList* list) {
    cSoundLayoutInfo::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &cSoundTriggerLayoutInfo::getASequenceObject,
                      &cSoundTriggerLayoutInfo::setASequenceObject>(this, "mpUSequenceSe", 0x30000);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "mPanelNormal", mPanelNormal, 0x230000);
    list->addMember<VX_TYPE_U32>(this, "mPanelType", &mPanelType, 0x30000);
    list->addMemberArray<VX_TYPE_S32>(this, "mContentsIndex", mContentsIndex, 0x210000);
}

// Looks each category up once, so that contentsOf, isOneShot and computePanelType can go straight
// to an index. It has to run again when the element's contents change, since the indices would
// then point at the wrong entries. A null element resets them all to -1.
void cSoundTriggerLayoutInfo::setupContents(nZone::cLayoutElement* element) {
    for (u32 c = 0; c < CATEGORY_COUNT; ++c) {
        const VxDTI* dti = categoryClass(c);
        mContentsIndex[c] = element && dti ? element->findContents(dti, 0) : -1;
    }
}

// Takes a signed number so that negative categories are caught as well as those past the end.
s32 cSoundTriggerLayoutInfo::getContentsIndex(s32 category) const {
    return category >= 0 && category < static_cast<s32>(CATEGORY_COUNT) ? mContentsIndex[category] : -1;
}

// ---- the trigger ----

void uSoundTrigger::cTriggerGroupManager::registerProperties(VxPropertyList* list) {
    cGroupManager::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mHitCount", &mHitCount, 0x10000);
}

void uSoundTrigger::registerProperties(VxPropertyList* list) {
    uSoundZoneBase::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mZoneListener", &mZoneListener);
}

// Returns an element's contents of one category as its concrete class, or null if there is no
// layout info, no index or an object of another class. Callers can therefore treat null as nothing
// to do.
template <class T>
T* uSoundTrigger::contentsOf(nZone::cLayoutElement* element, u32 category) const {
    const cSoundLayoutInfo* info = getLayoutInfo(element);
    const s32 index = info ? info->getContentsIndex(static_cast<s32>(category)) : -1;
    VxObject* o = index >= 0 ? element->getContents(static_cast<u32>(index)) : nullptr;
    return o && o->isKindOf(&T::DTI) ? static_cast<T*>(o) : nullptr;
}

// Puts one side of an element into effect. The categories are independent of each other, and one
// without a resource on this side is skipped. Stop groups are the exception, as they are numbers
// and need no resource.
void uSoundTrigger::apply(nZone::cLayoutElement* element, u32 side) {
    sSound* sound = sSound::getInstance();
    if (!element || !sound) return;
    // The trigger's address serves as the owner value for the sound effects and streams it plays.
    const intptr_t owner = reinterpret_cast<intptr_t>(this);
    if (auto* c = contentsOf<nSoundTrigger::cSeContents>(element, nSoundTrigger::CATEGORY_SE);
        c && c->getResource(side))
        sound->playSe(c->getResource(side), static_cast<s32>(c->mNumber[side]), owner);
    if (auto* c = contentsOf<nSoundTrigger::cStreamContents>(element, nSoundTrigger::CATEGORY_STREAM);
        c && c->getResource(side))
        sound->playStream(c->getResource(side), static_cast<s32>(c->mNumber[side]), owner);
    if (auto* c = contentsOf<cPlaySeqSeContents>(element, CATEGORY_PLAY_SEQ_SE); c && c->getResource(side))
        startSequence(element, side, c->getResource(side));
    // Runs after the start above, so if the stop groups include this element, the sequence just
    // started is stopped too.
    if (auto* c = contentsOf<cStopSeqSeContents>(element, CATEGORY_STOP_SEQ_SE)) stopSequences(c->mStopGroupID[side]);
    if (auto* c = contentsOf<cReverbContents>(element, CATEGORY_REVERB); c && c->getResource(side)) {
        // The setter wants the address of a resource pointer, so it gets a local copy instead of
        // the contents' own field.
        cResource* r = c->getResource(side);
        // The resource is set before the preset is selected, so that the number is meant for this
        // side's resource.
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

// The side's sequence unit, made on first use on move line 0, plays the
// sequence without position, as the element's sound effects and streams
// do.
void uSoundTrigger::startSequence(nZone::cLayoutElement* element, u32 side, cResource* sequence) {
    // Without layout info of the trigger's class there is no link to keep the unit in, so nothing
    // is started.
    auto* info = static_cast<cSoundTriggerLayoutInfo*>(getLayoutInfo(element));
    if (!info || !info->isKindOf(&cSoundTriggerLayoutInfo::DTI) || !sequence->isKindOf(&rSoundSequenceSe::DTI)) return;
    uSoundSequenceSe* unit = info->getSequenceUnit(side);
    // One unit serves a side for as long as its link holds. Triggering the side again therefore
    // gives the existing unit the sequence anew and doesn't layer a second one.
    if (!unit) {
        sUnit* units = sUnit::getInstance();
        if (!units) return;
        unit = new uSoundSequenceSe();
        // A unit that could not be added belongs to nobody, so it is deleted here and the link
        // stays empty for the next attempt.
        if (!units->addUnit(0, unit, 0)) {
            delete unit;
            return;
        }
        (side == SIDE_A ? info->mpUSequenceSe : info->mpBSequenceSe).set(unit);
    }
    // From here on new and reused units are treated alike; the target, joint and mode are written
    // on each start so that nothing from earlier use remains.
    unit->setSequence(static_cast<rSoundSequenceSe*>(sequence));
    unit->mSeqState = uSoundSequenceSe::STATE_PLAYING;
    unit->mpTgtModel = nullptr;
    unit->mJointNo = 255;
    unit->mRequestMode = uSoundSequenceSe::MODE_PLAIN;
}

// Stops sequences by group number. It works on the elements of this trigger's own layout, so
// sequences started by other triggers go on.
void uSoundTrigger::stopSequences(const s16 (&groups)[4]) {
    cZoneLayout* layout = getZoneLayout();
    if (!layout) return;
    auto stop = [&](nZone::cLayoutElement* e) {
        auto* info = static_cast<cSoundTriggerLayoutInfo*>(getLayoutInfo(e));
        if (!info || !info->isKindOf(&cSoundTriggerLayoutInfo::DTI)) return;
        // Both sides are stopped, whichever one started the sequence. Elements listed in several
        // groups just get the same state again.
        for (u32 side : {SIDE_A, SIDE_B})
            if (uSoundSequenceSe* unit = info->getSequenceUnit(side)) unit->mSeqState = uSoundSequenceSe::STATE_STOP;
    };
    // kAll in any of the four entries outweighs the others, so it is looked for before single
    // groups are handled.
    bool all = false;
    for (s16 g : groups) all = all || g == cStopSeqSeContents::kAll;
    if (all) {
        for (u32 i = 0; i < layout->getElementCount(); ++i) stop(layout->getElement(i));
        return;
    }
    for (s16 g : groups) {
        if (g == cStopSeqSeContents::kNone) continue;
        cZoneLayout::cInGameGroupManager* group = findGroupManager(g);
        // A number that has no group in this layout is passed over and the remaining entries still
        // count.
        if (!group || !group->mpResourceGroupManager) continue;
        for (u32 m : group->mpResourceGroupManager->mMembers) stop(layout->getElement(m));
    }
}

// Drops links to units that are no longer active. Otherwise startSequence would go on reusing such
// a unit instead of making a new one.
void uSoundTrigger::movePassC() {
    uSoundZoneBase::movePassC();
    cZoneLayout* layout = getZoneLayout();
    for (u32 i = 0; layout && i < layout->getElementCount(); ++i) {
        auto* info = static_cast<cSoundTriggerLayoutInfo*>(getLayoutInfo(layout->getElement(i)));
        if (!info || !info->isKindOf(&cSoundTriggerLayoutInfo::DTI)) continue;
        for (UnitLink* link : {&info->mpUSequenceSe, &info->mpBSequenceSe})
            if (link->get() && !link->get()->isActive()) link->set(nullptr);
    }
}

namespace {

// Returns the panel shape of an element, or null for a missing element, a missing shape or another
// type of shape.
const nZone::ShapeInfoPanel* soundTriggerPanelOf(const nZone::cLayoutElement* e) {
    const nZone::ShapeInfoBase* shape = e ? e->getShapeInfo() : nullptr;
    return shape && shape->getShapeType() == nZone::ShapeInfoBase::TYPE_PANEL
        ? static_cast<const nZone::ShapeInfoPanel*>(shape)
        : nullptr;
}

// Dividing by a length near zero would give huge or invalid numbers, so such a vector comes back
// unchanged. For a panel collapsed to a line or point this leaves a normal near zero.
VxVector4 unitOrAsIs(const VxVector4& v) {
    const f32 length = vxLength3(v);
    return length >= kVxEpsilon ? vxScale(v, 1.0f / length) : v;
}

// The panel's two triangles: (c3, c0, c1) and (c2, c3, c1).
VxTriangle panelTriangle(const nZone::ShapeInfoPanel& p, u32 i) {
    // Triangle i has to match mPanelNormal[i], because markCrossings tests the two as a pair.
    // Change the corner order here and in computePanelNormals together.
    const VxVector4* c = p.mVertex;
    return i == 0 ? VxTriangle{c[3], c[0], c[1]} : VxTriangle{c[2], c[3], c[1]};
}

}  // namespace

// Reads the option from the element's base contents; an element without them triggers as often as
// it is hit.
bool uSoundTrigger::isOneShot(const nZone::cLayoutElement* element) {
    const cSoundLayoutInfo* info = getLayoutInfo(element);
    const s32 index = info ? info->getContentsIndex(nSoundTrigger::CATEGORY_BASE) : -1;
    const VxObject* o = index >= 0 ? element->getContents(static_cast<u32>(index)) : nullptr;
    return o && o->isKindOf(&nSoundTrigger::cBaseContents::DTI) &&
        (static_cast<const nSoundTrigger::cBaseContents*>(o)->mOption & nSoundTrigger::cBaseContents::kOneShot) != 0;
}

// Fills the two normals of each panel from its present corners. They have to be computed again
// whenever the corners move, or markCrossings would judge the direction by the old position.
void uSoundTrigger::computePanelNormals() {
    cZoneLayout* layout = getZoneLayout();
    for (u32 i = 0; layout && i < layout->getElementCount(); ++i) {
        nZone::cLayoutElement* e = layout->getElement(i);
        const nZone::ShapeInfoPanel* panel = soundTriggerPanelOf(e);
        cSoundLayoutInfo* base = getLayoutInfo(e);
        if (!panel || !base || !base->isKindOf(&cSoundTriggerLayoutInfo::DTI)) continue;
        auto* info = static_cast<cSoundTriggerLayoutInfo*>(base);
        const VxVector4* c = panel->mVertex;
        // Both products take the edges in the same pattern, so a flat panel gets equal normals.
        // With c0 (0,0,0), c1 (1,0,0), c2 (1,1,0) and c3 (0,1,0), both come out as (0,0,-1).
        info->mPanelNormal[0] = unitOrAsIs(vxCross3(vxSub(c[0], c[3]), vxSub(c[0], c[1])));
        info->mPanelNormal[1] = unitOrAsIs(vxCross3(vxSub(c[3], c[2]), vxSub(c[3], c[1])));
    }
}

// Records for each panel whether it has settings on side A, side B or both, which saves
// markCrossings the intersection test for a direction without effect. It relies on the indices
// from setupContents.
void uSoundTrigger::computePanelType() {
    cZoneLayout* layout = getZoneLayout();
    for (u32 i = 0; layout && i < layout->getElementCount(); ++i) {
        nZone::cLayoutElement* e = layout->getElement(i);
        cSoundLayoutInfo* base = getLayoutInfo(e);
        if (!soundTriggerPanelOf(e) || !base || !base->isKindOf(&cSoundTriggerLayoutInfo::DTI)) continue;
        auto* info = static_cast<cSoundTriggerLayoutInfo*>(base);
        // Cleared first, so that bits from an earlier zone resource or earlier settings don't
        // survive.
        info->mPanelType = 0;
        // Starts after the base contents, which hold options but nothing to trigger.
        for (u32 k = nSoundTrigger::CATEGORY_SE; k < CATEGORY_COUNT; ++k) {
            const s32 index = info->getContentsIndex(static_cast<s32>(k));
            VxObject* o = index >= 0 ? e->getContents(static_cast<u32>(index)) : nullptr;
            if (!o || !o->isKindOf(&nSoundTrigger::cCategory::DTI)) continue;
            const auto* contents = static_cast<const nSoundTrigger::cCategory*>(o);
            if (contents->hasSetting(SIDE_A)) info->mPanelType |= cSoundTriggerLayoutInfo::PANEL_HAS_A;
            if (contents->hasSetting(SIDE_B)) info->mPanelType |= cSoundTriggerLayoutInfo::PANEL_HAS_B;
        }
    }
}

// Prepares the panels once before the first move; setZoneResource repeats it when the zone
// changes.
void uSoundTrigger::startup() {
    cUnit::startup();
    computePanelNormals();
    computePanelType();
}

// The panel data belongs to the layout, so it is computed after the base class has taken the new
// zone.
void uSoundTrigger::setZoneResource(rZone* zone) {
    uSoundZoneBase::setZoneResource(zone);
    computePanelNormals();
    computePanelType();
}

// A listener that moved from `from` to `to` passed through the panels it
// crossed: bit 2 along a triangle's normal (when the panel has A settings),
// bit 3 against it (B settings).
void uSoundTrigger::markCrossings(const VxVector4& from, const VxVector4& to) {
    cZoneLayout* layout = getZoneLayout();
    const VxVector4 d = vxSub(to, from);
    // A listener that has hardly moved crosses nothing. Leaving here also keeps the division by
    // the length below away from zero.
    if (!layout || vxLengthSq3(d) < kVxEpsilon) return;
    const VxVector4 u = vxScale(d, 1.0f / vxLength3(d));
    const VxLineSegment segment{from, to};
    for (u32 i = 0; i < layout->getElementCount(); ++i) {
        nZone::cLayoutElement* e = layout->getElement(i);
        const nZone::ShapeInfoPanel* panel = soundTriggerPanelOf(e);
        cSoundLayoutInfo* base = getLayoutInfo(e);
        if (!panel || !e->mIsEnable || !base || !base->isKindOf(&cSoundTriggerLayoutInfo::DTI)) continue;
        auto* info = static_cast<cSoundTriggerLayoutInfo*>(base);
        // Tests the listener's path of this frame against one triangle. The conditions below check
        // the direction first, so the intersection is computed only when its result can count.
        auto crosses = [&](u32 t) {
            VxVector4 point;
            f32 at;
            return intersectSegmentTriangle(panelTriangle(*panel, t), segment, &point, &at);
        };
        // The sign gives the direction. With normal (0,0,-1), a listener going from z = 1 to z =
        // -1 has u = (0,0,-1) and a product of 1, which is side A; the way back gives -1 and side
        // B. Movement along the surface gives 0 and matches neither.
        const f32 along0 = vxDot3(u, info->mPanelNormal[0]), along1 = vxDot3(u, info->mPanelNormal[1]);
        if (info->mPanelType & cSoundTriggerLayoutInfo::PANEL_HAS_A) {
            if ((along0 > 0.0f && crosses(0)) || (along1 > 0.0f && crosses(1))) {
                info->mZoneHit |= cSoundLayoutInfo::HIT_PASS_A;
                // One pass per panel and frame: once A has matched, B is not tested. This matters
                // for a bent panel, whose two triangles can face different ways.
                continue;
            }
        }
        // Reached when A has no settings or was not crossed, so a panel with settings on B alone
        // reacts in that direction only.
        if (info->mPanelType & cSoundTriggerLayoutInfo::PANEL_HAS_B) {
            if ((along0 < 0.0f && crosses(0)) || (along1 < 0.0f && crosses(1)))
                info->mZoneHit |= cSoundLayoutInfo::HIT_PASS_B;
        }
    }
}

// Per enabled group, the first element crossed this frame takes effect.
void uSoundTrigger::applyCrossings() {
    cZoneLayout* layout = getZoneLayout();
    if (!layout) return;
    for (u32 g = 0; g < layout->getGroupCount(); ++g) {
        cZoneLayout::cInGameGroupManager* group = layout->getGroup(g);
        // Groups switched off, by a one-shot for example, are left out altogether.
        if (!group || !group->mFlgEnable || !group->mpResourceGroupManager) continue;
        for (u32 m : group->mpResourceGroupManager->mMembers) {
            nZone::cLayoutElement* e = layout->getElement(m);
            const cSoundLayoutInfo* info = getLayoutInfo(e);
            constexpr u32 kPassed = cSoundLayoutInfo::HIT_PASS_A | cSoundLayoutInfo::HIT_PASS_B;
            // Just the crossing bits count here; entering and leaving volumes has been dealt with
            // in updateZones.
            if (!e || !e->mIsEnable || !info || !(info->mZoneHit & kPassed)) continue;
            if (info->mZoneHit & cSoundLayoutInfo::HIT_PASS_A)
                applyA(e);
            else
                applyB(e);
            if (isOneShot(e)) {
                // Outside a contents group a one-shot panel switches off itself alone. Within one
                // it uses up the whole group, and onGroupDisabled is called while the group is
                // still enabled.
                if (e->mContentsGroup == -1) {
                    e->setEnable(false);
                } else {
                    onGroupDisabled(group);
                    group->mFlgEnable = false;
                }
            }
            // The first hit in member order ends the group's turn. That order comes from the
            // resource and says nothing about which panel the listener reached first.
            break;
        }
    }
}

// The order of the steps matters. Hits are latched before the query brings new ones, so that
// updateZones can compare both states. markCrossings needs the normals of this frame and the
// listener position of the last, so mPrevListenerPos is replaced only at the end.
void uSoundTrigger::move() {
    takeParentMatrix();
    latchZoneHits();
    followParent();
    // The panels may have moved with the parent.
    if (ParentModel) computePanelNormals();
    if (sZone* zone = sZone::getInstance()) zone->query(&mZoneListener);
    VxVector4 now;
    getListenerPos(&now);
    // Both positions are moved into the layout's space with the same offset, so the offset by
    // itself doesn't look like listener movement. mPrevListenerPos is therefore stored without it.
    const VxVector4 offset = mZoneListener.getLayoutOffset();
    markCrossings(vxSub(mPrevListenerPos, offset), vxSub(now, offset));
    // Zones go before crossings: a group that a one-shot zone disables here no longer reacts to
    // its panels in the same frame.
    updateZones();
    applyCrossings();
    mPrevListenerPos = now;
    keepParentMatrix();
}

// Compares the present and latched hits of the volume zones. Elements on their own trigger on
// their own edges; a group sharing contents acts as one zone, which is entered with its first
// element and left with its last.
void uSoundTrigger::updateZones() {
    cZoneLayout* layout = getZoneLayout();
    if (!layout) return;
    for (u32 g = 0; g < layout->getGroupCount(); ++g) {
        auto* group = static_cast<cTriggerGroupManager*>(layout->getGroup(g));
        if (!group || !group->mFlgEnable || !group->isKindOf(&cTriggerGroupManager::DTI) ||
            !group->mpResourceGroupManager)
            continue;
        const rZone::IndexList& members = group->mpResourceGroupManager->mMembers;
        // The group shares one contents set when its elements name a
        // contents group.
        const nZone::cLayoutElement* first = members.empty() ? nullptr : layout->getElement(members[0]);
        const bool shared = first && first->mContentsGroup != -1;
        // The count from before this frame is kept, because mHitCount changes during the loop and
        // the decision below needs the old state.
        const u16 before = group->mHitCount;
        u32 holding = 0;
        nZone::cLayoutElement* lastLeaver = nullptr;
        nZone::cLayoutElement* lastHolder = nullptr;
        for (u32 m : members) {
            nZone::cLayoutElement* e = layout->getElement(m);
            cSoundLayoutInfo* info = getLayoutInfo(e);
            if (!e || !info || !e->mIsEnable) continue;
            // Panels have no inside to enter; markCrossings and applyCrossings handle them.
            if (e->mpShapeInfo && e->mpShapeInfo->getShapeType() == nZone::ShapeInfoBase::TYPE_PANEL) continue;
            const bool now = (info->mZoneHit & cSoundLayoutInfo::HIT_NOW) != 0;
            const bool was = (info->mZoneHit & cSoundLayoutInfo::HIT_LATCHED) != 0;
            if (!shared) {
                // A one-shot is switched off on leaving and not on entering, so its B side still
                // gets its turn.
                if (!now && was) {
                    applyB(e);
                    if (isOneShot(e)) e->setEnable(false);
                } else if (now && !was) {
                    applyA(e);
                }
                continue;
            }
            if (was && !now) {
                // The check for zero stops the unsigned count from wrapping to 65535.
                if (group->mHitCount) --group->mHitCount;
                lastLeaver = e;
            }
            if (now) {
                ++holding;
                // If the listener enters several elements at once, the last one in member order
                // supplies the A settings.
                lastHolder = e;
                if (!was) ++group->mHitCount;
            }
        }
        if (!shared) continue;
        // Walking from one member into an overlapping one takes the count from 1 to 2 and back to
        // 1, so neither branch runs. Only when the last member is left, with before at 1 and
        // holding at 0, does B apply. A direct change between members within one frame is silent
        // too, as holding stays at 1.
        if (holding == 0 && before > 0) {
            // There is no leaver if the element that was held has been disabled meanwhile, since
            // the loop skips it. B then isn't applied.
            if (lastLeaver) applyB(lastLeaver);
            // Set outright, because the exit of a disabled element was not subtracted. A count
            // left above zero would keep the next entry from triggering.
            group->mHitCount = 0;
            if (lastLeaver && isOneShot(lastLeaver)) {
                // Here the one-shot option is read from the element left last, and it uses up the
                // group as a whole.
                onGroupDisabled(group);
                group->mFlgEnable = false;
            }
        } else if (holding > 0 && before == 0) {
            // holding is above zero in this branch, so lastHolder has been set.
            applyA(lastHolder);
        }
    }
}
