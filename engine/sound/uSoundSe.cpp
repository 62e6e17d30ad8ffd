/*
 * Turns the rise of a call flag into one play request and keeps sending volume and pitch for that
 * request number. move() runs the frame: it looks for the rise, sends volume and pitch, then picks
 * a play call by mode and clears the request. The virtual wrappers after it pass each call to
 * sSound with an owner value, which is the unit's own address or -1. The nSoundUnit helpers do the
 * reference counting, joint lookup and position packing that the sequence and stream units use
 * too.
 */
#include "engine/sound/uSoundSe.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/model/uModel.h"
#include "engine/sound/sSound.h"

VX_DTI_DEFINE(uSoundSe, cUnit, 0);

namespace nSoundUnit {

// Takes the new reference before dropping the old one, so a resource kept alive through the old
// one survives the swap. Setting the same pointer again changes no count. If addRef() refuses, the
// old resource is still released and the field becomes null.
void hold(cResource** field, cResource* next) {
    if (*field == next) return;
    if (next && !next->addRef()) next = nullptr;
    if (*field) (*field)->release();
    *field = next;
}

// The place is row 3 of the joint's world matrix, with w set to 0. On false, *out is left
// untouched, so callers must not read it.
bool jointPosition(cUnit* model, u32 joint, VxVector4* out) {
    auto* m = model ? model->as<uModel>() : nullptr;
    const uModel::Joint* j = m ? m->findJoint(joint) : nullptr;
    if (!j) return false;
    *out = {j->mWorld.m[3][0], j->mWorld.m[3][1], j->mWorld.m[3][2], 0.0f};
    return true;
}

void positionWords(const VxVector4& p, u32 out[5]) {
    const f32 xyz[3] = {p.x, p.y, p.z};
    // Copies the float bits instead of converting the numbers: 1.0f arrives as 0x3F800000, not as
    // 1.
    std::memcpy(out, xyz, sizeof xyz);
    out[3] = out[4] = 0;
}

}  // namespace nSoundUnit

uSoundSe::uSoundSe() : mThisID(reinterpret_cast<intptr_t>(this)) {}

uSoundSe::~uSoundSe() {
    nSoundUnit::hold(&mpEndRequest, nullptr);
    nSoundUnit::hold(&mpSe, nullptr);
}

// A null at either level clears the field and drops its reference.
void uSoundSe::setSeProperty(cResource* const* r) { nSoundUnit::hold(&mpSe, r ? *r : nullptr); }
void uSoundSe::setEndRequestProperty(cResource* const* r) { nSoundUnit::hold(&mpEndRequest, r ? *r : nullptr); }

void uSoundSe::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    // Goes through the setter so that a property write passes hold(); a plain member write would
    // leave the reference count wrong.
    list->addAccessorCustom<&uSoundSe::getSeProperty, &uSoundSe::setSeProperty>(this, "mpSe", "resource");
    list->addMember<VX_TYPE_U32>(this, "mSeId", &mSeId);
    list->addMember<VX_TYPE_BOOL>(this, "mSeCallFlag", &mSeCallFlag);
    list->addMember<VX_TYPE_U32>(this, "mSeCallMode", &mSeCallMode);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTgtModel", &mpTgtModel, 0x100000);
    list->addMember<VX_TYPE_S32>(this, "mJointId", &mJointId);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSePos", &mSePos);
    list->addMember<VX_TYPE_F32>(this, "mSeVolume", &mSeVolume);
    list->addMember<VX_TYPE_F32>(this, "mSePitch", &mSePitch);
    list->addMember<VX_TYPE_BOOL>(this, "mIsUseThisID", &mIsUseThisID);
    list->addMember<VX_TYPE_BOOL>(this, "mConditionalFlag", &mConditionalFlag);
    list->addMember<VX_TYPE_S32>(this, "mConditionalNo", &mConditionalNo);
    list->addMember<VX_TYPE_U8>(this, "mEndReqMode", &mEndReqMode);
    list->addAccessorCustom<&uSoundSe::getEndRequestProperty, &uSoundSe::setEndRequestProperty>(this, "mpEndRequest",
                                                                                                "resource");
    list->addMember<VX_TYPE_U32>(this, "mEndRequestId", &mEndRequestId);
}

void uSoundSe::move() {
    if (!canRequest()) return;
    // The flag must be down for one move() between plays: after a play mPrevCallFlag is still 1,
    // so a flag raised again before the next move() is no rise.
    if (mSeCallFlag && mSeCallFlag != static_cast<bool>(mPrevCallFlag)) mRequestState = 1;
    const intptr_t owner = mIsUseThisID ? mThisID : -1;
    mPrevCallFlag = mSeCallFlag ? 1 : 0;
    const s32 number = static_cast<s32>(mSeId);
    // Sent ahead of the play below, so a sound started in this move() has its values sent again
    // from the next one on.
    setVolume(mpSe, number, owner, mSeVolume);
    setPitch(mpSe, number, owner, mSePitch);
    if (mRequestState == 0) return;
    switch (mSeCallMode) {
        case MODE_POSITION:
            if (mpSe) playAtPosition(mpSe, number, owner, mSePos);
            break;
        case MODE_NONE:
            if (mpSe) play(mpSe, number, owner);
            break;
        case MODE_MODEL:
            if (mpSe && mpTgtModel) playOnJoint(mpSe, number, owner, mpTgtModel, -1);
            break;
        case MODE_JOINT_ONCE: {
            VxVector4 at;
            // Reads the joint once, so the position sent does not follow the model. The sign test
            // comes before the cast, which would turn -1 into 4294967295.
            if (mpSe && mpTgtModel && mJointId >= 0 &&
                nSoundUnit::jointPosition(mpTgtModel, static_cast<u32>(mJointId), &at))
                playAtPosition(mpSe, number, owner, at);
            break;
        }
        case MODE_JOINT:
            if (mpSe && mpTgtModel) playOnJoint(mpSe, number, owner, mpTgtModel, mJointId);
            break;
        default: break;
    }
    // Cleared even when no case could play, for example with no resource or no such joint: the
    // request is dropped, not tried again next frame.
    mRequestState = 0;
    mSeCallFlag = false;
    afterRequest();
}

u32 uSoundSe::findVoice(cResource* request, s32 number, intptr_t owner) {
    sSound* s = sSound::getInstance();
    return s ? s->findSeVoice(request, number, owner) : 0;
}

// Takes decibels and sends a linear gain, so 0 dB goes out as 1.0.
void uSoundSe::setVolume(cResource* request, s32 number, intptr_t owner, f32 db) {
    if (sSound* s = sSound::getInstance()) s->setSeVolume(request, number, owner, sSound::dbToLinear(db), false);
}

// The cast cuts the fraction toward zero: 1.9 is sent as 1 and -0.5 as 0.
void uSoundSe::setPitch(cResource* request, s32 number, intptr_t owner, f32 value) {
    if (sSound* s = sSound::getInstance()) s->shiftSePitch(request, number, owner, static_cast<s32>(value), false);
}

void uSoundSe::stop(cResource* request, s32 number, intptr_t owner) {
    if (sSound* s = sSound::getInstance()) s->stopSe(request, number, owner, false);
}

void uSoundSe::playOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint) {
    if (sSound* s = sSound::getInstance()) s->playSeOnJoint(request, number, owner, model, joint);
}

void uSoundSe::playAtPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& p) {
    u32 position[5];
    nSoundUnit::positionWords(p, position);
    if (sSound* s = sSound::getInstance()) s->playSeAtPosition(request, number, owner, position);
}

void uSoundSe::play(cResource* request, s32 number, intptr_t owner) {
    if (sSound* s = sSound::getInstance()) s->playSe(request, number, owner);
}
