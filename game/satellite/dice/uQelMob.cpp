/*
 * Runs the current state function, then copies mMobPos and mAngle over the model's own position
 * and yaw before the base step, so a state has to move the mob through those two fields.
 */
#include "game/satellite/dice/uQelMob.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uQelMob, uQelModel, 0);

void uQelMob::move() {
    if (mpState) (this->*mpState)();
    mPos = mMobPos;
    setAngleY(mAngle);
    uQelModel::move();
}

// Position uses the velocity from before this step: with velocity 2, acceleration 1 and a step of
// 1, the position gains 2 and the velocity becomes 3.
void uQelMob::integrate() {
    const f32 dt = mDeltaTime;
    mMobPos = vxAdd(mMobPos, vxScale(mVelocity, dt));
    mVelocity = vxAdd(mVelocity, vxScale(mAccel, dt));
    mMobPos.w = 0.0f;
}

void uQelMob::resetMotion() {
    mVelocity = mAccel = vxVector(0.0f, 0.0f, 0.0f);
    for (f32& f : mFactor) f = 1.0f;
}

void uQelMob::registerProperties(VxPropertyList* list) {
    uQelModel::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "Position", &mMobPos);
}
