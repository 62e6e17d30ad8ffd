#pragma once
// The settings of a humanoid full-body IK unit: the solver's iteration
// count, rates and limits, the binding of up to 24 rig joints to target
// joints with their effector offsets, and the collar and spine rates. A
// plain, reference-counted resource filled by its owner; the unit copies
// the values when the resource is set. Read on the thread that moves the
// unit; written before it is handed over.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rFullbodyIK : public cResource {
    VX_DTI_DECLARE(rFullbodyIK)

public:
    static constexpr u32 kEntryNum = 24;

    // One joint assignment; 255 in either number skips the entry.
    struct Entry {
        u32 mFBIKJntNo = 255;
        u32 mTargetJntNo = 255;
        VxVector4 mEffOffset{0, 0, 0, 0};
        bool mRotate = false;
    };

    rFullbodyIK() = default;
    ~rFullbodyIK() override = default;

    u32 mIteration = 30;
    f32 mUpperBodyRotRate = 0.4f;
    f32 mUpperBodyTransRate = 0.3f;
    f32 mUpperBodySyncRate = 0.5f;
    f32 mLowerBodyRotRate = 0.2f;
    f32 mLowerBodyTransRate = 0.1f;
    f32 mLowerBodySyncRate = 0.3f;
    f32 mHeadLookAtRate = 0.5f;
    f32 mUpperBodyLookAtRate = 0.01f;
    f32 mLowerBodyLookAtRate = 0.01f;
    f32 mWaistHeightLimit = 30.0f;
    Entry mEntry[kEntryNum];
    f32 mRCollarRotBlend = 0.5f;
    f32 mLCollarRotBlend = 0.5f;
    f32 mRCollarUpBlend = 1.0f;
    f32 mRCollarDownBlend = 0.3f;
    f32 mRCollarFrontBlend = 0.5f;
    f32 mRCollarBackBlend = 0.5f;
    f32 mLCollarUpBlend = 1.0f;
    f32 mLCollarDownBlend = 0.3f;
    f32 mLCollarFrontBlend = 0.5f;
    f32 mLCollarBackBlend = 0.5f;
    f32 mSpineUpperRotRate = 0.0f;
    f32 mSpine0RotRate = 4.0f;
    f32 mSpine1RotRate = 3.0f;
    f32 mSpine2RotRate = 2.0f;
    f32 mSpine3RotRate = 1.0f;
    f32 mSpine4RotRate = 0.0f;
};
