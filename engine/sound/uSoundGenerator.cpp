/*
 * Plays the effects, streams and sequences that a zone layout's elements carry, from the point of
 * each element nearest to the listener. On every move a zone query marks the elements that are
 * hit, processGroups picks which elements may sound, and processElement compares each pick with
 * the element its play slot remembers, then starts, moves, swaps or stops the sounds. Slots store
 * an element's unique id, while the sound system is addressed by request, number and requester.
 * Sequences run in units of their own, whose end movePassC notices. Position callbacks reach a
 * generator only through the locked set of live ones.
 */
#include "engine/sound/uSoundGenerator.h"

#include <mutex>
#include <unordered_set>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShape.h"
#include "engine/scene/sUnit.h"
#include "engine/sound/rSoundSequenceSe.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/uSoundOcclusion.h"
#include "engine/sound/uSoundSe.h"
#include "engine/sound/uSoundSequenceSe.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

using namespace nSoundGenerator;

VX_DTI_DEFINE_NAMED(nSoundGenerator::cCategory, "nSoundGenerator::cCategory", nSoundZoneBase::cSoundZoneContents, 1);
VX_DTI_DEFINE_NAMED(nSoundGenerator::cBaseContents, "nSoundGenerator::cBaseContents", nSoundGenerator::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundGenerator::cSeContents, "nSoundGenerator::cSeContents", nSoundGenerator::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundGenerator::cStreamContents, "nSoundGenerator::cStreamContents", nSoundGenerator::cCategory,
                    0);
VX_DTI_DEFINE_NAMED(nSoundGenerator::cSeqSeContents, "nSoundGenerator::cSeqSeContents", nSoundGenerator::cCategory, 0);
VX_DTI_DEFINE_NAMED(nSoundGenerator::cFreeWorkContents, "nSoundGenerator::cFreeWorkContents",
                    nSoundGenerator::cCategory, 0);
VX_DTI_DEFINE(cSoundGeneratorLayoutInfo, cSoundLayoutInfo, 0);
VX_DTI_DEFINE(cSoundGeneratorListener, cSoundZoneListener, 0);
VX_DTI_DEFINE(uSoundGenerator, uSoundZoneBase, 0);
VX_DTI_DEFINE_NAMED(uSoundGenerator::cGeneratorGroupManager, "uSoundGenerator::cGeneratorGroupManager",
                    uSoundZoneBase::cGroupManager, 0);
VX_DTI_DEFINE_NAMED(uSoundGenerator::cGeneratorGroupManager::cSoundPlayInfomation,
                    "uSoundGenerator::cGeneratorGroupManager::cSoundPlayInfomation", VxObject, 0);

namespace {

// The generators alive. A sound may outlive the generator that started
// it; its position callback looks its generator up here and does nothing
// once it is gone.
std::mutex sLiveLock;
// Call with sLiveLock held. The set is built on first use, so a generator constructed during
// static initialisation finds it ready.
std::unordered_set<const uSoundGenerator*>& live() {
    static std::unordered_set<const uSoundGenerator*> set;
    return set;
}

// Looks the contents up through the index cached in the element's layout info. The result is null
// for a null element, missing layout info, a negative index or contents of another class, so
// callers can pass a previous element that was not found.
template <class T>
const T* contentsOf(const nZone::cLayoutElement* e, s32 category) {
    if (!e) return nullptr;
    const cSoundLayoutInfo* info = uSoundZoneBase::getLayoutInfo(e);
    const s32 index = info ? info->getContentsIndex(category) : -1;
    const VxObject* o = index >= 0 ? e->getContents(static_cast<u32>(index)) : nullptr;
    return o && o->isKindOf(&T::DTI) ? static_cast<const T*>(o) : nullptr;
}

VxVector4 sub3(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 add3(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
// Left squared because distances are only compared here, which needs no root.
f32 lengthSq3(const VxVector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// The point of the shape nearest to q (q itself inside), and its squared
// distance; false for a shape that cannot tell.
bool nearestPoint(const nZone::ShapeInfoBase* shape, const VxVector4& q, VxVector4* point, f32* distSq) {
    // An element may have no shape at all; it then counts as one that cannot tell.
    if (!shape) return false;
    VxHitResult hit;
    // A contact means q lies inside the shape, so q is its own nearest point at distance 0.
    if (shape->getContact(q, &hit)) {
        *point = {q.x, q.y, q.z, 0.0f};
        *distSq = 0.0f;
        return true;
    }
    // A separation of kVxFloatMax marks that the shape gave no nearest point; hit.point must not
    // be used then.
    if (hit.separation == kVxFloatMax) return false;
    *point = {hit.point.x, hit.point.y, hit.point.z, 0.0f};
    *distSq = lengthSq3(sub3(*point, q));
    return true;
}

}  // namespace

// ---- Contents ----

nSoundGenerator::cBaseContents::cBaseContents() {
    mName = "Base";
    mUse = true;
}

void nSoundGenerator::cBaseContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "StopDist", &mStopDist);
}

// The contents keep a hold on their request; setting null gives it up.
nSoundGenerator::cSeContents::~cSeContents() { setRequest(nullptr); }
void nSoundGenerator::cSeContents::setRequest(cResource* request) { nSoundUnit::hold(&mpSeRequest, request); }

void nSoundGenerator::cSeContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "SeRequestNo", &mSeRequestNo);
    list->addAccessorCustom<&nSoundGenerator::cSeContents::getRequestProperty,
                            &nSoundGenerator::cSeContents::setRequestProperty>(this, "SeRequest", "resource");
}

nSoundGenerator::cStreamContents::~cStreamContents() { setRequest(nullptr); }
void nSoundGenerator::cStreamContents::setRequest(cResource* request) { nSoundUnit::hold(&mpStreamRequest, request); }

void nSoundGenerator::cStreamContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "StreamRequestNo", &mStreamRequestNo);
    // Both names lead to the same field, so a value set under either one is what processElement
    // reads.
    list->addMember<VX_TYPE_U32>(this, "mStreamRequestNo", &mStreamRequestNo, 0x30000);
    list->addAccessorCustom<&nSoundGenerator::cStreamContents::getRequestProperty,
                            &nSoundGenerator::cStreamContents::setRequestProperty>(this, "StreamRequest", "resource");
}

cSeqSeContents::~cSeqSeContents() { setSequence(nullptr); }
void cSeqSeContents::setSequence(rSoundSequenceSe* sequence) { nSoundUnit::hold(&mpSequenceSe, sequence); }
cResource* cSeqSeContents::getSequenceProperty() const { return mpSequenceSe; }

// A resource that is not a sequence clears the held one, as null does.
void cSeqSeContents::setSequenceProperty(cResource* const* r) {
    cResource* next = r ? *r : nullptr;
    setSequence(next && next->isKindOf(&rSoundSequenceSe::DTI) ? static_cast<rSoundSequenceSe*>(next) : nullptr);
}

void cSeqSeContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addAccessorCustom<&cSeqSeContents::getSequenceProperty, &cSeqSeContents::setSequenceProperty>(
        this, "SequenceSe", "resource");
}

void nSoundGenerator::cFreeWorkContents::registerProperties(VxPropertyList* list) {
    cZoneContents::registerProperties(list);
    list->addMemberArray<VX_TYPE_S32>(this, "FreeWork", mFreeWork);
}

// ---- Layout info and listener ----

void cSoundGeneratorLayoutInfo::registerProperties(VxPropertyList* list) {
    cSoundLayoutInfo::registerProperties(list);
    list->addMemberArray<VX_TYPE_S32>(this, "mContentsIndex", mContentsIndex);
}

// Caches where each kind of contents sits in the element, so the per-move lookups need no search.
// It has to run again if the element's contents change places.
void cSoundGeneratorLayoutInfo::setupContents(nZone::cLayoutElement* element) {
    // The order must match the category numbers with which contentsOf asks for an index. Free-work
    // contents are not in the table and cannot be fetched by category.
    const VxDTI* classes[4] = {&nSoundGenerator::cBaseContents::DTI, &nSoundGenerator::cSeContents::DTI,
                               &nSoundGenerator::cStreamContents::DTI, &cSeqSeContents::DTI};
    for (u32 c = 0; c < 4; ++c) mContentsIndex[c] = element ? element->findContents(classes[c], 0) : -1;
}

s32 cSoundGeneratorLayoutInfo::getContentsIndex(s32 category) const {
    // Categories outside 0 to 3 answer -1, which contentsOf takes as no such contents.
    return category >= 0 && category <= 3 ? mContentsIndex[category] : -1;
}

void cSoundGeneratorListener::onHit(nZone::cLayoutElement* element) {
    // Only the one bit is added; other flags in mZoneHit stay as they were.
    if (cSoundLayoutInfo* info = uSoundZoneBase::getLayoutInfo(element)) info->mZoneHit |= cSoundLayoutInfo::HIT_NOW;
}

// ---- Group manager ----

void uSoundGenerator::cSoundPlayInfomation::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRequestPos", &mRequestPos, 0x10000);
    list->addMember<VX_TYPE_S32>(this, "mLayoutUniqueId", &mLayoutUniqueId, 0x10000);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpUSequenceSe", &mpUSequenceSe, 0x20000);
}

// The slots belong to the manager. The sequence units they point to do not, and are left alone
// here.
uSoundGenerator::cGeneratorGroupManager::~cGeneratorGroupManager() {
    for (cSoundPlayInfomation* p : mPlayInfo) delete p;
}

void uSoundGenerator::cGeneratorGroupManager::registerProperties(VxPropertyList* list) {
    cGroupManager::registerProperties(list);
    list->addIndexedAccessor<VX_TYPE_CLASS, &cGeneratorGroupManager::getPlayInfo, nullptr,
                             &cGeneratorGroupManager::getPlayInfoCountProperty>(this, "PlayInfomation");
}

// A group id of -1 marks members that sound independently of each other. Slots and requesters are
// both chosen by this test.
bool uSoundGenerator::cGeneratorGroupManager::isUngrouped() const {
    return mpResourceGroupManager && mpResourceGroupManager->mGroupID == -1;
}

// Makes one slot for each sound source that can be active at once. An ungrouped manager with 5
// members gets 5 slots, since all of them may sound together; a group of 5 gets 1, since it sounds
// one member at a time. Existing slots are kept on a repeated call, because they remember what is
// playing.
void uSoundGenerator::cGeneratorGroupManager::onSetup() {
    if (!mPlayInfo.empty() || !mpResourceGroupManager) return;
    const size_t n = isUngrouped() ? mpResourceGroupManager->mMembers.size() : 1;
    for (size_t i = 0; i < n; ++i) mPlayInfo.push_back(new cSoundPlayInfomation());
}

// ---- The unit ----

uSoundGenerator::uSoundGenerator() {
    // Registered before any sound can be started with this generator as its callback data.
    std::lock_guard<std::mutex> hold(sLiveLock);
    live().insert(this);
}

// Taking the lock waits for a position callback that is still using this object. Once the entry is
// erased, later callbacks find nothing and return.
uSoundGenerator::~uSoundGenerator() {
    std::lock_guard<std::mutex> hold(sLiveLock);
    live().erase(this);
}

void uSoundGenerator::registerProperties(VxPropertyList* list) {
    uSoundZoneBase::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mZoneListener", &mZoneListener);
    list->addMember<VX_TYPE_S32>(this, "mOcclusionMoveLine", &mOcclusionMoveLine);
    list->addEvent<&uSoundGenerator::stopAll>(this, "StopAll");
}

// Slots hold ids, not pointers, so an element that has left the layout yields null instead of a
// dangling pointer. The id -1 means that the slot remembers no element.
nZone::cLayoutElement* uSoundGenerator::findElement(s32 uniqueId) const {
    if (uniqueId == -1) return nullptr;
    cZoneLayout* layout = const_cast<uSoundGenerator*>(this)->getZoneLayout();
    for (u32 i = 0; layout && i < layout->getElementCount(); ++i) {
        nZone::cLayoutElement* e = layout->getElement(i);
        if (e && e->mUniqueID == static_cast<u32>(uniqueId)) return e;
    }
    return nullptr;
}

// In an ungrouped manager slot i belongs to member i, the order in which onSetup made them, so the
// member list must not be reordered or grow afterwards. An element that is not a member has no
// slot.
uSoundGenerator::cSoundPlayInfomation* uSoundGenerator::slotOf(cGeneratorGroupManager* group,
                                                               const nZone::cLayoutElement* e) const {
    if (!group->isUngrouped()) return group->getPlayInfo(0);
    const rZone::IndexList& members = group->mpResourceGroupManager->mMembers;
    for (u32 i = 0; i < members.size(); ++i)
        if (members[i] == e->mIndex) return group->getPlayInfo(i);
    return nullptr;
}

// In a group the group itself is the owner, so a sound carries on under the same key when another
// member with the same request takes over. Ungrouped members own their sounds separately;
// otherwise two of them with the same request would share one key.
intptr_t uSoundGenerator::requesterOf(cGeneratorGroupManager* group, const nZone::cLayoutElement* e) {
    return group->isUngrouped() ? reinterpret_cast<intptr_t>(e) : reinterpret_cast<intptr_t>(group);
}

// The order matters: the old hits are latched and the parent's movement is followed before the
// query, and the query must have run before processGroups, which reads the hit flags it sets
// through the listener.
void uSoundGenerator::move() {
    takeParentMatrix();
    latchZoneHits();
    followParent();
    if (sZone* zone = sZone::getInstance()) zone->query(&mZoneListener);
    processGroups();
    keepParentMatrix();
}

// Every group but the last sounds at most one member: the first one hit, or else the nearest. In
// the last group each member is handled on its own.
void uSoundGenerator::processGroups() {
    cZoneLayout* layout = getZoneLayout();
    const u32 n = layout ? layout->getGroupCount() : 0;
    if (n == 0) return;
    VxVector4 L;
    getListenerPos(&L);
    const VxVector4 O = layout->mWorldOffset;
    // Shapes are asked in layout coordinates, so the world offset is taken off the listener and
    // added back to the result. With an offset of 100 and the listener at x 103 the query uses 3;
    // a nearest point at 2 is played at 102.
    const VxVector4 local = sub3(L, O);
    // Null for a missing group, one of another class or one without its resource data, so the
    // callers may read mpResourceGroupManager unchecked.
    auto groupAt = [&](u32 g) -> cGeneratorGroupManager* {
        cZoneLayout::cInGameGroupManager* m = layout->getGroup(g);
        return m && m->isKindOf(&cGeneratorGroupManager::DTI) && m->mpResourceGroupManager
            ? static_cast<cGeneratorGroupManager*>(m)
            : nullptr;
    };
    auto hitNow = [](const nZone::cLayoutElement* e) {
        const cSoundLayoutInfo* info = uSoundZoneBase::getLayoutInfo(e);
        return info && (info->mZoneHit & cSoundLayoutInfo::HIT_NOW) != 0;
    };

    // Leaves out the last group, which is handled below. With a single group this loop does not
    // run.
    for (u32 g = 0; g + 1 < n; ++g) {
        cGeneratorGroupManager* group = groupAt(g);
        // A disabled group is passed over as a missing one is.
        if (!group || !group->mFlgEnable) continue;
        const rZone::IndexList& members = group->mpResourceGroupManager->mMembers;
        nZone::cLayoutElement* hit = nullptr;
        // The first hit in member order wins, even when the listener is inside several shapes.
        for (u32 m : members) {
            nZone::cLayoutElement* e = layout->getElement(m);
            if (e && e->mIsEnable && hitNow(e)) {
                hit = e;
                break;
            }
        }
        if (hit) {
            // The listener is inside the zone, so the sound is placed at the listener itself.
            processElement(group, hit, L);
            continue;
        }
        nZone::cLayoutElement* nearest = nullptr;
        VxVector4 nearestPoint{0.0f, 0.0f, 0.0f, 0.0f};
        f32 best = 0.0f;
        for (u32 m : members) {
            nZone::cLayoutElement* e = layout->getElement(m);
            VxVector4 p;
            f32 d;
            // An element without a shape that can answer is never the nearest.
            if (!e || !e->mIsEnable || !::nearestPoint(e->getShapeInfo(), local, &p, &d)) continue;
            // Only a strictly smaller distance replaces the choice, so on a tie the earlier member
            // stays and the pick does not depend on anything but member order.
            if (!nearest || d < best) {
                nearest = e;
                nearestPoint = p;
                best = d;
            }
        }
        // The nearest member is passed on however far away it is; processElement applies the stop
        // distance and has to see the element to end its sounds.
        if (nearest) processElement(group, nearest, add3(O, nearestPoint));
    }

    // This relies on the last group being the one with group id -1: only then do slotOf and
    // requesterOf give each member a slot and an owner of its own.
    cGeneratorGroupManager* last = groupAt(n - 1);
    if (!last || !last->mFlgEnable) return;
    for (u32 m : last->mpResourceGroupManager->mMembers) {
        nZone::cLayoutElement* e = layout->getElement(m);
        if (!e || !e->mIsEnable) continue;
        if (hitNow(e)) {
            processElement(last, e, L);
            continue;
        }
        VxVector4 p;
        f32 d;
        // No nearest choice is made here; every enabled member whose shape can answer goes on with
        // its own point.
        if (::nearestPoint(e->getShapeInfo(), local, &p, &d)) processElement(last, e, add3(O, p));
    }
}

// Brings the sounds of one slot in line with element e at world point P. Each of the three kinds
// compares the contents of the remembered element with those of e. An element without base
// contents is passed over entirely, since these carry the stop distance.
void uSoundGenerator::processElement(cGeneratorGroupManager* group, nZone::cLayoutElement* e, const VxVector4& P) {
    const nSoundGenerator::cBaseContents* base = contentsOf<nSoundGenerator::cBaseContents>(e, CATEGORY_BASE);
    if (!base) return;
    cSoundPlayInfomation* slot = slotOf(group, e);
    if (!slot) return;
    // Looked up once, before any slot update, so all three blocks compare against the same
    // previous element even after one of them has stored the new id.
    nZone::cLayoutElement* prev = findElement(slot->mLayoutUniqueId);
    // The same owner also serves to stop the previous element's sounds. In a group both elements
    // share the group as owner, and an ungrouped slot only ever remembers its own member.
    const intptr_t requester = requesterOf(group, e);
    const s32 id = static_cast<s32>(e->mUniqueID);

    VxVector4 L;
    getListenerPos(&L);
    const f32 D = base->mStopDist;
    // A stop distance of zero or less means no limit. With D = 10 and the listener 6 and 8 away on
    // two axes, 36 + 64 = 100 is not greater than 100, so the sound still plays; any farther and
    // it stops.
    const bool stop = D > 0.0f && lengthSq3(sub3(L, P)) > D * D;

    // Sound effect.
    {
        const nSoundGenerator::cSeContents* eo = contentsOf<nSoundGenerator::cSeContents>(prev, CATEGORY_SE);
        const nSoundGenerator::cSeContents* en = contentsOf<nSoundGenerator::cSeContents>(e, CATEGORY_SE);
        const bool play = !stop && en && en->mpSeRequest;
        const s32 no = en ? static_cast<s32>(en->mSeRequestNo) : 0;
        if (eo) {
            if (play) {
                // Same request and number: the sound runs on and only its position changes, so
                // passing from one member to another is not heard as a restart. This path never
                // starts a sound, not even one that has ended.
                if (eo->mpSeRequest == en->mpSeRequest && eo->mSeRequestNo == en->mSeRequestNo) {
                    moveSe(en->mpSeRequest, no, requester, P);
                } else {
                    // The old sound is addressed by its own request and number, which come from
                    // the previous element and not from e.
                    stopSe(eo->mpSeRequest, static_cast<s32>(eo->mSeRequestNo), requester);
                    startSe(en->mpSeRequest, no, requester, P);
                }
                slot->mLayoutUniqueId = id;
            } else {
                stopSe(eo->mpSeRequest, static_cast<s32>(eo->mSeRequestNo), requester);
            }
        } else if (play) {
            // Nothing of this kind was remembered, so it starts fresh, and the id is stored for
            // the next move to compare with.
            startSe(en->mpSeRequest, no, requester, P);
            slot->mLayoutUniqueId = id;
        }
    }
    // Stream.
    {
        const nSoundGenerator::cStreamContents* so =
            contentsOf<nSoundGenerator::cStreamContents>(prev, CATEGORY_STREAM);
        const nSoundGenerator::cStreamContents* sn = contentsOf<nSoundGenerator::cStreamContents>(e, CATEGORY_STREAM);
        // Streams take the same decisions as effects, with request and number together as the
        // identity.
        const bool play = !stop && sn && sn->mpStreamRequest;
        const s32 no = sn ? static_cast<s32>(sn->mStreamRequestNo) : 0;
        if (so) {
            if (play) {
                if (so->mpStreamRequest == sn->mpStreamRequest && so->mStreamRequestNo == sn->mStreamRequestNo) {
                    moveStream(sn->mpStreamRequest, no, requester, P);
                } else {
                    stopStream(so->mpStreamRequest, static_cast<s32>(so->mStreamRequestNo), requester);
                    startStream(sn->mpStreamRequest, no, requester, P);
                    slot->mLayoutUniqueId = id;
                }
            } else {
                stopStream(so->mpStreamRequest, static_cast<s32>(so->mStreamRequestNo), requester);
            }
        } else if (play) {
            startStream(sn->mpStreamRequest, no, requester, P);
            slot->mLayoutUniqueId = id;
        }
    }
    // Sequence.
    {
        const cSeqSeContents* so =
            prev && uSoundZoneBase::getLayoutInfo(prev) ? contentsOf<cSeqSeContents>(prev, CATEGORY_SEQ_SE) : nullptr;
        const cSeqSeContents* sn = contentsOf<cSeqSeContents>(e, CATEGORY_SEQ_SE);
        uSoundSequenceSe* unit = slot->mpUSequenceSe;
        if (so) {
            if (stop) {
                // The unit is only told to stop. The slot keeps its pointer until movePassC finds
                // the unit inactive.
                if (unit) unit->mSeqState = uSoundSequenceSe::STATE_STOP;
            } else if (sn && sn->mpSequenceSe) {
                // Sequences have no number; the resource alone tells whether the same one goes on.
                if (sn->mpSequenceSe == so->mpSequenceSe) {
                    if (unit) {
                        // A running sequence follows the point through its unit, not through the
                        // sound system's position calls. The unit may be missing here if it could
                        // not be added earlier.
                        unit->mCallPos = P;
                        unit->mFollowCallPos = true;
                    }
                } else {
                    if (unit) unit->mSeqState = uSoundSequenceSe::STATE_STOP;
                    startSequence(slot, sn, P);
                }
                slot->mLayoutUniqueId = id;
            } else if (unit) {
                unit->mSeqState = uSoundSequenceSe::STATE_STOP;
            }
        } else if (!stop && sn && sn->mpSequenceSe) {
            startSequence(slot, sn, P);
            slot->mLayoutUniqueId = id;
        }
    }
    // Forgetting the element makes the next move within the stop distance start its sounds anew;
    // with the id kept they would only be moved.
    if (stop) slot->mLayoutUniqueId = -1;
    // Recorded on every pass, also when the sounds were just stopped.
    slot->mRequestPos = {P.x, P.y, P.z, 0.0f};
}

// Reuses the slot's unit when it still has one, so a slot never points to more than one sequence
// unit. Without a unit system nothing starts.
void uSoundGenerator::startSequence(cSoundPlayInfomation* slot, const cSeqSeContents* contents, const VxVector4& P) {
    uSoundSequenceSe* unit = slot->mpUSequenceSe;
    if (!unit) {
        sUnit* units = sUnit::getInstance();
        if (!units) return;
        unit = new uSoundSequenceSe();
        // Once added, the unit is in the unit system's hands and the slot merely points to it. If
        // adding fails it is still owned here and must be deleted, and the slot stays empty.
        if (!units->addUnit(0, unit, 0)) {
            delete unit;
            return;
        }
        slot->mpUSequenceSe = unit;
    }
    unit->setSequence(contents->mpSequenceSe);
    unit->mSeqState = uSoundSequenceSe::STATE_PLAYING;
    unit->mRequestMode = uSoundSequenceSe::MODE_AT_CALL_POS;
    unit->mCallPos = {P.x, P.y, P.z, 0.0f};
    // Lets the sequence take over later changes of mCallPos, which processElement writes on each
    // move.
    unit->mFollowCallPos = true;
}

// Drops pointers to sequence units that are no longer active, so that no later move writes to a
// unit that has ended.
void uSoundGenerator::movePassC() {
    uSoundZoneBase::movePassC();
    cZoneLayout* layout = getZoneLayout();
    for (u32 g = 0; layout && g < layout->getGroupCount(); ++g) {
        cZoneLayout::cInGameGroupManager* m = layout->getGroup(g);
        if (!m || !m->isKindOf(&cGeneratorGroupManager::DTI)) continue;
        auto* group = static_cast<cGeneratorGroupManager*>(m);
        for (u32 i = 0; i < group->getPlayInfoCount(); ++i) {
            cSoundPlayInfomation* slot = group->getPlayInfo(i);
            if (slot->mpUSequenceSe && !slot->mpUSequenceSe->isActive()) {
                slot->mpUSequenceSe = nullptr;
                // With no element remembered, the next processElement treats the slot as new and
                // can start the sequence again.
                slot->mLayoutUniqueId = -1;
            }
        }
    }
}

// Ends what every slot remembers, in all groups. The ids are not cleared here, so an element whose
// request is unchanged is moved rather than restarted until its slot's id is reset or another
// element takes the slot.
void uSoundGenerator::stopAll() {
    cZoneLayout* layout = getZoneLayout();
    for (u32 g = 0; layout && g < layout->getGroupCount(); ++g) {
        cZoneLayout::cInGameGroupManager* m = layout->getGroup(g);
        if (!m || !m->isKindOf(&cGeneratorGroupManager::DTI) || !m->mpResourceGroupManager) continue;
        auto* group = static_cast<cGeneratorGroupManager*>(m);
        for (u32 i = 0; i < group->getPlayInfoCount(); ++i) {
            cSoundPlayInfomation* slot = group->getPlayInfo(i);
            // Request and number are read from the element's contents, so effect and stream can be
            // stopped only while the element is still in the layout. The sequence is reached
            // through the slot's own pointer and needs no element.
            if (const nZone::cLayoutElement* e = findElement(slot->mLayoutUniqueId)) {
                const intptr_t requester = requesterOf(group, e);
                if (const nSoundGenerator::cSeContents* se = contentsOf<nSoundGenerator::cSeContents>(e, CATEGORY_SE))
                    stopSe(se->mpSeRequest, static_cast<s32>(se->mSeRequestNo), requester);
                if (const nSoundGenerator::cStreamContents* st =
                        contentsOf<nSoundGenerator::cStreamContents>(e, CATEGORY_STREAM))
                    stopStream(st->mpStreamRequest, static_cast<s32>(st->mStreamRequestNo), requester);
            }
            if (slot->mpUSequenceSe) slot->mpUSequenceSe->mSeqState = uSoundSequenceSe::STATE_STOP;
        }
    }
}

// ---- Sound-system side ----

void uSoundGenerator::startSe(cResource* request, s32 number, intptr_t owner, const VxVector4& pos) {
    u32 words[5];
    nSoundUnit::positionWords(pos, words);
    if (sSound* s = sSound::getInstance())
        s->playSeAtPosition(request, number, owner, words, &uSoundGenerator::positionCallback, this);
}

void uSoundGenerator::moveSe(cResource* request, s32 number, intptr_t owner, const VxVector4& pos) {
    if (sSound* s = sSound::getInstance()) s->setSePosition(request, number, owner, pos, false);
}

void uSoundGenerator::stopSe(cResource* request, s32 number, intptr_t owner) {
    // Effects are ended by a release, streams by a stop.
    if (sSound* s = sSound::getInstance()) s->releaseSe(request, number, owner, true);
}

void uSoundGenerator::startStream(cResource* request, s32 number, intptr_t owner, const VxVector4& pos) {
    u32 words[5];
    nSoundUnit::positionWords(pos, words);
    if (sSound* s = sSound::getInstance())
        s->playStreamAtPosition(request, number, owner, words, &uSoundGenerator::positionCallback, this);
}

void uSoundGenerator::moveStream(cResource* request, s32 number, intptr_t owner, const VxVector4& pos) {
    if (sSound* s = sSound::getInstance()) s->setStreamPosition(request, number, owner, pos, false);
}

void uSoundGenerator::stopStream(cResource* request, s32 number, intptr_t owner) {
    if (sSound* s = sSound::getInstance()) s->stopStream(request, number, owner, true);
}

// The data pointer may belong to a generator already destroyed, so it is only compared with the
// live set until it is found there. The lock stays held during applyOcclusion, which keeps the
// destructor from finishing meanwhile. Nothing called from there may create or destroy a
// generator, since that would take the same non-recursive lock again.
void uSoundGenerator::positionCallback(sSound::VoiceHandle* handle, void* data) {
    auto* self = static_cast<uSoundGenerator*>(data);
    std::lock_guard<std::mutex> hold(sLiveLock);
    if (!handle || !handle->mpVoice || !live().count(self)) return;
    self->applyOcclusion(handle);
}

// Searches the unit lines for occlusion units and sets the voice's dry level from the factor each
// gives between its listener and the voice.
void uSoundGenerator::applyOcclusion(sSound::VoiceHandle* handle) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    const VxVector4 at = handle->mpVoice->mPos;
    const u32 lines = units->getLineCount();
    // A valid line number limits the search to that line; a negative one or one past the end
    // searches all. With 8 lines, 3 gives the range 3 to 4 and -1 gives 0 to 8, the end excluded.
    const bool one = mOcclusionMoveLine >= 0 && static_cast<u32>(mOcclusionMoveLine) < lines;
    const u32 first = one ? static_cast<u32>(mOcclusionMoveLine) : 0;
    const u32 end = one ? first + 1 : lines;
    for (u32 l = first; l < end; ++l) {
        sUnit::MoveLine* line = units->getLine(l);
        // A missing line counts as empty. Units of other classes may share the line and are
        // skipped.
        for (cUnit* u = line ? line->getTop() : nullptr; u; u = u->getNext()) {
            auto* occlusion = u->as<uSoundOcclusion>();
            if (!occlusion) continue;
            VxVector4 listener;
            occlusion->getListenerPos(&listener);
            // Factors are not combined here: each occlusion unit found makes its own call, in line
            // order.
            sSound::setDryLevel(handle, occlusion->getOcclusionFactor(listener, at));
        }
    }
}
