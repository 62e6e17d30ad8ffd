#pragma once
// A model unit whose behaviour is one state function, called first in
// every move step; the unit then takes the mob's position and steps its
// model. Velocity and acceleration are integrated on request. Frame thread
// only.

#include "game/common/uQelModel.h"

class uQelMob : public uQelModel {
    VX_DTI_DECLARE(uQelMob)

public:
    using StateFn = void (uQelMob::*)();

    uQelMob() = default;
    void move() override;
    void registerProperties(VxPropertyList* list) override;

    // position += velocity x step; velocity += acceleration x step.
    void integrate();
    // Velocity and acceleration zero, factors 1.
    void resetMotion();

    VxVector4 mMobPos{};
    VxVector4 mVelocity{};
    VxVector4 mAccel{};
    f32 mFactor[3] = {1.0f, 1.0f, 1.0f};
    f32 mAngle = 0.0f;  // yaw, radians
    s32 mFrame = 0;
    u32 mLayer = 0;

protected:
    template <class T>
    void setState(void (T::*fn)()) {
        mpState = static_cast<StateFn>(fn);
    }
    StateFn mpState = nullptr;
};
