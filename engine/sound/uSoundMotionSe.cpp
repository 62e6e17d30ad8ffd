/*
 * Turns marks in a model's playing motions into sound requests. Each frame move() compares every
 * layer's sequence bits with those of the frame before, and a newly set bit inside the watched
 * entry range is looked up by its identifier in the motion sound table. The entry found then plays
 * either a fixed request or one chosen by the ground attribute under the sound's position. Both
 * paths end in the small request functions at the bottom, which pass the call to the sound system
 * and do nothing when there is none.
 */
#include "engine/sound/uSoundMotionSe.h"

#include <cstring>

#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "engine/sound/rSoundAttributeSe.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSound.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(uSoundMotionSe, cUnit, 0);

namespace {

constexpr u32 kMirrorFlag = 0x100;  // the layer's motion plays mirrored

// The unit's address serves as a plain identity number, and a null requester becomes 0. A later
// offset call must give the same unit as the request did, since both name the sound by this
// number.
intptr_t ownerOf(cUnit* requester) { return reinterpret_cast<intptr_t>(requester); }

void positionWords(const VxVector4& p, u32 out[5]) { nSoundUnit::positionWords(p, out); }

// A null resource is neither kind, so the dispatching request functions below can take null and do
// nothing.
bool isSeRequest(cResource* res) { return res && res->isKindOf(&rSoundRequest::DTI); }
bool isStreamRequest(cResource* res) { return res && res->isKindOf(&rSoundStreamRequest::DTI); }

}  // namespace

uSoundMotionSe::~uSoundMotionSe() {
    // Holding null gives up the reference in a slot. Each resource slot needs its line here, so a
    // new one must be added too; mpTarModel has none because it is a plain pointer that move()
    // drops.
    for (u32 n = 0; n < kReqTypes; ++n) nSoundUnit::hold(&mpReqType[n], nullptr);
    nSoundUnit::hold(&mpStream, nullptr);
    nSoundUnit::hold(&mpAttributeSe, nullptr);
    for (u32 n = 0; n < kAttributeReqs; ++n) nSoundUnit::hold(&mpAttributeReq[n], nullptr);
    nSoundUnit::hold(&mpMotionSe, nullptr);
}

void uSoundMotionSe::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTarModel", &mpTarModel, 0x100000);
    list->addAccessorCustom<&uSoundMotionSe::getMotionSeProperty, &uSoundMotionSe::setMotionSeProperty>(
        this, "MotionSe", "resource");
    // The accessor carries no index, so each slot is registered by name with its own template
    // instance. The list has to be kept in step with kReqTypes by hand.
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<0>, &uSoundMotionSe::setReqTypeProperty<0>>(
        this, "ReqType0", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<1>, &uSoundMotionSe::setReqTypeProperty<1>>(
        this, "ReqType1", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<2>, &uSoundMotionSe::setReqTypeProperty<2>>(
        this, "ReqType2", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<3>, &uSoundMotionSe::setReqTypeProperty<3>>(
        this, "ReqType3", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<4>, &uSoundMotionSe::setReqTypeProperty<4>>(
        this, "ReqType4", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<5>, &uSoundMotionSe::setReqTypeProperty<5>>(
        this, "ReqType5", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<6>, &uSoundMotionSe::setReqTypeProperty<6>>(
        this, "ReqType6", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getReqTypeProperty<7>, &uSoundMotionSe::setReqTypeProperty<7>>(
        this, "ReqType7", "resource");
    list->addAccessorCustom<&uSoundMotionSe::getStreamProperty, &uSoundMotionSe::setStreamProperty>(this, "Stream",
                                                                                                    "resource");
    list->addAccessorCustom<&uSoundMotionSe::getAttributeSeProperty, &uSoundMotionSe::setAttributeSeProperty>(
        this, "AttributeSe", "resource");
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uSoundMotionSe::getAttributeReqProperty,
                             &uSoundMotionSe::setAttributeReqProperty, &uSoundMotionSe::getAttributeReqCountProperty>(
        this, "AttributeReq");
    // The page selects which sequence mask and which identifier record are read; the start index
    // and number below set the range of entries that move() watches.
    list->addAccessor<VX_TYPE_U8, &uSoundMotionSe::getPageNoProperty, &uSoundMotionSe::setPageNoProperty>(
        this, "MotSeSeqPageNo");
    list->addAccessor<VX_TYPE_U8, &uSoundMotionSe::getStartIndexProperty, &uSoundMotionSe::setStartIndexProperty>(
        this, "MotSeSeqStartIndex");
    list->addAccessor<VX_TYPE_U8, &uSoundMotionSe::getSeqNumProperty, &uSoundMotionSe::setSeqNumProperty>(
        this, "MotSeSeqNum");
}

// ---- References ----

void uSoundMotionSe::setMotionSe(rSoundMotionSe* res) { nSoundUnit::hold(&mpMotionSe, res); }

void uSoundMotionSe::setReqType(u32 n, cResource* res) {
    // Null is ignored here, so this call can replace a slot's resource but not empty it. setStream
    // and setAttributeReq do pass null on and clear theirs.
    if (n >= kReqTypes || !res || res == mpReqType[n]) return;
    nSoundUnit::hold(&mpReqType[n], res);
}

void uSoundMotionSe::setStream(cResource* res) { nSoundUnit::hold(&mpStream, res); }

void uSoundMotionSe::setAttributeSe(rSoundAttributeSe* res) { nSoundUnit::hold(&mpAttributeSe, res); }

void uSoundMotionSe::setAttributeReq(cResource* res, u32 index) {
    if (index >= kAttributeReqs || res == mpAttributeReq[index]) return;
    nSoundUnit::hold(&mpAttributeReq[index], res);
}

cResource* uSoundMotionSe::getMotionSeProperty() const { return mpMotionSe; }

void uSoundMotionSe::setMotionSeProperty(cResource* const* r) {
    cResource* next = r ? *r : nullptr;
    // A resource of another class counts as null, so assigning one clears the table and move()
    // then plays nothing.
    setMotionSe(next && next->isKindOf(&rSoundMotionSe::DTI) ? static_cast<rSoundMotionSe*>(next) : nullptr);
}

cResource* uSoundMotionSe::getAttributeSeProperty() const { return mpAttributeSe; }

void uSoundMotionSe::setAttributeSeProperty(cResource* const* r) {
    cResource* next = r ? *r : nullptr;
    setAttributeSe(next && next->isKindOf(&rSoundAttributeSe::DTI) ? static_cast<rSoundAttributeSe*>(next) : nullptr);
}

// ---- The model's sequences ----

u32 uSoundMotionSe::sequenceMask(u32 layer) const {
    // Without a model, or with a layer or page out of range, no bits are set. When a valid mask
    // follows such a zero, all of its set bits count as newly risen.
    if (!mpTarModel || layer >= uModel::kSlotNum || mPageNo >= rMotionList::kSequenceCount) return 0;
    return mpTarModel->getMotionSlot(layer).mSequence[mPageNo];
}

// Gives the identifier belonging to one bit of the sequence mask: bit j of the mask goes with
// entry j of the record. 0 comes back whenever the model, motion or record can't be found.
u16 uSoundMotionSe::sequenceId(u32 layer, u32 entry) const {
    if (!mpTarModel || layer >= uModel::kSlotNum || entry >= kEntries) return 0;
    const uModel::Motion& m = mpTarModel->getMotionSlot(layer);
    if (m.mMotionNo == uModel::kNoMotion) return 0;
    const rMotionList* list = nullptr;
    // The lookup also hands back the list the record belongs to, and both are needed because the
    // sequence table is resolved through that list.
    const rMotionList::Motion* record = mpTarModel->getMotion(m.mMotionNo, &list);
    // The first 64 bytes of a sequence record are its 32 identifiers.
    const u8* table = list && record ? list->getSequenceRecord(record, mPageNo) : nullptr;
    if (!table) return 0;
    u16 id;
    // Identifiers are two bytes each, so entry 3 is read from bytes 6 and 7. Copying avoids
    // reading a u16 through a byte pointer that may not be aligned for it.
    std::memcpy(&id, table + entry * 2, sizeof id);
    return id;
}

// ---- The frame ----

void uSoundMotionSe::move() {
    if (mpTarModel) {
        // All layers are tracked here, even those mLayerMask leaves out, so switching a layer on
        // later doesn't sound marks that were already set. Example: previous bits 0101 and current
        // bits 0110 give 0010, so entry 1 sounds while entry 2, still held, does not sound again.
        for (u32 i = 0; i < kLayers; ++i) {
            mPrevSeqBits[i] = mSeqBits[i];
            const u32 now = sequenceMask(i);
            mRiseBits[i] = now & ~mPrevSeqBits[i];
            mSeqBits[i] = now;
        }
    }
    // An inactive model is forgotten before any request is made for it. The bits above have been
    // updated by then, and also when no table is set, so marks that rise without a table are not
    // made up for later.
    if (mpTarModel && !mpTarModel->isActive()) mpTarModel = nullptr;
    if (!mpTarModel || !mpMotionSe) return;

    // Last watched entry, inclusive: start 4 and number 3 give 6, so entries 4, 5 and 6 are
    // checked. The clamp keeps the bit shifts below and the identifier lookup inside the 32
    // entries: start 30 and number 5 give 34, cut to 31.
    s32 last = static_cast<s32>(mStartIndex) + static_cast<s32>(mSeqNum) - 1;
    if (last >= static_cast<s32>(kEntries)) last = kEntries - 1;
    // A single watched entry 0 ends here too, as the range check always had it.
    if (last <= 0) return;

    for (u32 i = 0; i < kLayers; ++i) {
        if (((static_cast<u32>(mLayerMask) >> i) & 1u) == 0) continue;
        for (s32 j = mStartIndex; j <= last; ++j) {
            if (((mRiseBits[i] >> j) & 1u) == 0) continue;
            // The model may have gone in a request's hands; read it each time.
            if (!mpTarModel) return;
            const rSoundMotionSe::cSoundMotionSeData* def =
                mpMotionSe->findByUniqueId(sequenceId(i, static_cast<u32>(j)));
            if (!def) continue;
            const s32 no = selectRequestNo(def);
            s32 joint = def->mSeJointID;
            const uModel::Joint* mapped = joint >= 0 ? mpTarModel->findJoint(static_cast<u32>(joint)) : nullptr;
            // A mirrored motion moves the sound to the opposite joint. mSymmetry is what getJoint
            // takes, while findJoint and the requests work with joint numbers, hence the step
            // through mNo. If joint 12 has a partner whose mNo is 15, the sound goes to 15;
            // without a partner it stays at 12.
            if (mapped && (mpTarModel->getMotionSlot(i).mAttr & kMirrorFlag) != 0 &&
                mapped->mSymmetry != uModel::kNoJoint) {
                if (const uModel::Joint* sym = mpTarModel->getJoint(mapped->mSymmetry)) joint = sym->mNo;
            }
            if (def->mAttributeSeFlag)
                playAttributeSe(def, joint);
            else
                playMotionSe(def, no, joint);
        }
    }
}

// Works out the world position and rotation for a sound on a joint, or on the model itself when
// joint is negative. The target model must be set, as it is read without a check. False means no
// matrix or joint was found, and callers then play nothing.
bool uSoundMotionSe::place(const rSoundMotionSe::cSoundMotionSeData* def, s32 joint, Placement* out) const {
    const VxMatrix* base = nullptr;
    if (joint < 0) {
        base = mpTarModel->getWorldMatrix(-1);
        if (!base) return false;
        // The offset is in the model's own space and is turned and moved by its matrix. Without
        // one the unit's mPos is used, not the translation of the matrix.
        out->pos = def->hasOffset() ? vxTransformPoint(def->mOffset, *base) : mpTarModel->mPos;
    } else {
        const uModel::Joint* j = mpTarModel->findJoint(static_cast<u32>(joint));
        if (!j) return false;
        base = &j->mWorld;
        // Without an offset the joint's position is the translation row of its world matrix.
        out->pos = def->hasOffset() ? vxTransformPoint(def->mOffset, *base)
                                    : VxVector4{base->m[3][0], base->m[3][1], base->m[3][2], 0.0f};
    }
    out->pos.w = 0.0f;
    out->dir = quaternionFromMatrix(*base);
    return true;
}

void uSoundMotionSe::playMotionSe(const rSoundMotionSe::cSoundMotionSeData* def, s32 no, s32 joint) {
    const bool stream = def->mReqType == kReqTypeStream;
    // Types below kReqTypeStream index mpReqType directly, so that constant must not exceed
    // kReqTypes. Larger values are dropped.
    if (def->mReqType > kReqTypeStream) return;
    cResource* res = stream ? mpStream : mpReqType[def->mReqType];
    if (!res) return;
    // An unattached sound receives the position and rotation of this moment as plain values. An
    // attached one is given the model and joint instead, so a joint that can't be found isn't
    // caught here.
    if (!def->mSeJointAttachFlag) {
        Placement at;
        if (!place(def, joint, &at)) return;
        if (stream)
            requestStreamAtPosDir(res, no, mpTarModel, at.pos, at.dir);
        else
            requestSeAtPosDir(res, no, mpTarModel, at.pos, at.dir);
        return;
    }
    if (stream)
        requestStreamOnJoint(res, no, mpTarModel, mpTarModel, joint);
    else
        requestSeOnJoint(res, no, mpTarModel, mpTarModel, joint);
    // The offset goes in a second call that finds the sound by resource, number and requester, so
    // it has to come after the request and repeat the same three values.
    if (def->hasOffset()) {
        if (stream)
            setStreamAttachOffset(res, no, mpTarModel, def->mOffset);
        else
            setSeAttachOffset(res, no, mpTarModel, def->mOffset);
    }
}

void uSoundMotionSe::playAttributeSe(const rSoundMotionSe::cSoundMotionSeData* def, s32 joint) {
    if (!mpAttributeSe) return;
    Placement at;
    // The place is needed even for attached sounds because the ground probe starts from it. An
    // unknown joint therefore silences both kinds here.
    if (!place(def, joint, &at)) return;
    // On this path the selected number is a row of the attribute table, not a request number; the
    // request number comes from that row and the attribute.
    const u32 e = static_cast<u32>(selectRequestNo(def));
    u32 attribute;
    if (!mpAttributeSe->getUseFindIntersect(e)) {
        attribute = getDefaultAttribute();
    } else {
        // A vertical segment through the sound's position. Both margins are added, so the lower
        // end needs a negative one to reach below: at height 100, margins 50 and -30 probe from
        // 150 to 70. If nothing is hit, no sound plays.
        const VxVector4 segment[2] = {{at.pos.x, at.pos.y + def->mUpMarginY, at.pos.z, 0.0f},
                                      {at.pos.x, at.pos.y + def->mDownMarginY, at.pos.z, 0.0f}};
        if (probeGround(segment) == 0) return;
        attribute = getGroundAttribute();
    }
    const s32 no = static_cast<s32>(mpAttributeSe->getSeReqId(e, attribute));
    // -1 marks an attribute that has no sound in this row.
    if (no == -1) return;
    const u32 reqIndex = getAttributeReqIndex(attribute);
    const rSoundAttributeSe::cSoundAttributeSeData* row = mpAttributeSe->getData(e);
    const u32 kind = row ? row->mReqType : 0;
    cResource* res = nullptr;
    // Kind 0, also used when the row is missing, takes the resource from the attribute's own slot.
    // Kinds from 1 up are shifted by one, so 3 means mpReqType[2], unlike mReqType in
    // playMotionSe, which is not shifted. Anything larger finds no resource and stays silent.
    if (kind == 0)
        res = reqIndex < getAttributeReqCount() && reqIndex < kAttributeReqs ? mpAttributeReq[reqIndex] : nullptr;
    else if (kind <= kReqTypes)
        res = mpReqType[kind - 1];
    if (!res) return;
    if (def->mSeJointAttachFlag) {
        requestSeOnJoint(res, no, mpTarModel, mpTarModel, joint);
        if (def->hasOffset()) setSeAttachOffset(res, no, mpTarModel, def->mOffset);
    } else if (mpTarModel) {
        requestSeAtPosDir(res, no, mpTarModel, at.pos, at.dir);
    } else {
        requestSeAt(res, no, nullptr, at.pos);
    }
}

// Callers get just the result, where zero means nothing was hit; the triangle itself stays local.
// The mask has all bits set, so it excludes no attribute.
s32 uSoundMotionSe::probeGround(const VxVector4 segment[2]) {
    sCollision::TriangleInfo hit;
    sCollision::Param param(0x7FFFFFFF, 0x3FFFFFFF, 0, 0, 10, 0, 1, 1, 0, 1);
    param.mAttributeMask = 0xFFFFFFFFu;
    return sCollision::checkLineSegment(segment, 0, &hit, param);
}

// ---- Requests ----

void uSoundMotionSe::requestOnJoint(cResource* res, s32 no, cUnit* requester, cUnit* model, s32 joint) {
    // The resource's class decides between sound effect and stream; a resource of neither class is
    // ignored. The three functions after this one choose in the same way.
    if (isSeRequest(res))
        requestSeOnJoint(res, no, requester, model, joint);
    else if (isStreamRequest(res))
        requestStreamOnJoint(res, no, requester, model, joint);
}

void uSoundMotionSe::requestAtPosDir(cResource* res, s32 no, cUnit* requester, const VxVector4& pos,
                                     const VxVector4& dir) {
    if (isSeRequest(res))
        requestSeAtPosDir(res, no, requester, pos, dir);
    else if (isStreamRequest(res))
        requestStreamAtPosDir(res, no, requester, pos, dir);
}

void uSoundMotionSe::requestAtPos(cResource* res, s32 no, cUnit* requester, const VxVector4& pos) {
    if (isSeRequest(res))
        requestSeAt(res, no, requester, pos);
    else if (isStreamRequest(res))
        requestStreamAt(res, no, requester, pos);
}

void uSoundMotionSe::request(cResource* res, s32 no, cUnit* requester) {
    if (isSeRequest(res))
        requestSe(res, no, requester);
    else if (isStreamRequest(res))
        requestStream(res, no, requester);
}

void uSoundMotionSe::requestSeOnJoint(cResource* res, s32 no, cUnit* requester, cUnit* model, s32 joint) {
    if (sSound* s = sSound::getInstance()) s->playSeOnJoint(res, no, ownerOf(requester), model, joint);
}

void uSoundMotionSe::requestSeAtPosDir(cResource* res, s32 no, cUnit* requester, const VxVector4& pos,
                                       const VxVector4& dir) {
    u32 position[5];
    positionWords(pos, position);
    // The rotation is passed as a quaternion in x, y, z, w order, as place() produced it.
    const f32 q[4] = {dir.x, dir.y, dir.z, dir.w};
    if (sSound* s = sSound::getInstance()) s->playSeOriented(res, no, ownerOf(requester), position, q);
}

void uSoundMotionSe::requestSeAt(cResource* res, s32 no, cUnit* requester, const VxVector4& pos) {
    u32 position[5];
    positionWords(pos, position);
    if (sSound* s = sSound::getInstance()) s->playSeAtPosition(res, no, ownerOf(requester), position);
}

void uSoundMotionSe::requestSe(cResource* res, s32 no, cUnit* requester) {
    if (sSound* s = sSound::getInstance()) s->playSe(res, no, ownerOf(requester));
}

void uSoundMotionSe::requestStreamOnJoint(cResource* res, s32 no, cUnit* requester, cUnit* model, s32 joint) {
    if (sSound* s = sSound::getInstance()) s->playStreamOnJoint(res, no, ownerOf(requester), model, joint);
}

void uSoundMotionSe::requestStreamAtPosDir(cResource* res, s32 no, cUnit* requester, const VxVector4& pos,
                                           const VxVector4& dir) {
    u32 position[5];
    positionWords(pos, position);
    const f32 q[4] = {dir.x, dir.y, dir.z, dir.w};
    if (sSound* s = sSound::getInstance()) s->playStreamOriented(res, no, ownerOf(requester), position, q);
}

void uSoundMotionSe::requestStreamAt(cResource* res, s32 no, cUnit* requester, const VxVector4& pos) {
    u32 position[5];
    positionWords(pos, position);
    if (sSound* s = sSound::getInstance()) s->playStreamAtPosition(res, no, ownerOf(requester), position);
}

void uSoundMotionSe::requestStream(cResource* res, s32 no, cUnit* requester) {
    if (sSound* s = sSound::getInstance()) s->playStream(res, no, ownerOf(requester));
}

void uSoundMotionSe::setSeAttachOffset(cResource* res, s32 no, cUnit* requester, const VxVector4& offset) {
    // Addresses a sound requested earlier with the same resource, number and requester; the offset
    // is in the space of the joint it is attached to.
    if (sSound* s = sSound::getInstance()) s->setSeAttachOffset(res, no, ownerOf(requester), offset, false);
}

void uSoundMotionSe::setStreamAttachOffset(cResource* res, s32 no, cUnit* requester, const VxVector4& offset) {
    if (sSound* s = sSound::getInstance()) s->setStreamAttachOffset(res, no, ownerOf(requester), offset, false);
}
