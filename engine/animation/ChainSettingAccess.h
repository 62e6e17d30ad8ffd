#pragma once
// How the shared chain steps read a chain setting's node record: the part of
// the chain unit's and the chain constraint's step views that is the same
// for both (each adds the fields of its own node states).

#include "engine/animation/rConstraintChain.h"

struct ChainSettingAccess {
    using Rec = rChainSetting::NodeInfo;

    static u32 flags(const Rec& r) { return r.mNodeFlags; }
    static f32 minAngle(const Rec& r, int a) { return (&r.mLimitMin.x)[a]; }
    static f32 maxAngle(const Rec& r, int a) { return (&r.mLimitMax.x)[a]; }
    static f32 spring(const Rec& r) { return r.mSpringK; }
    static f32 relDamp(const Rec& r) { return r.mLinkDamp; }
    static f32 mass(const Rec& r) { return r.mNodeMass; }
    static bool limitOn(const Rec& r) { return r.mLimitOn != 0; }
    static u32 colKind(const Rec& r) { return r.mHitShape; }
    static f32 radius(const Rec& r) { return r.mHitRadius; }
    static f32 airDamp(const Rec& r) { return r.mNodeDamp; }
    static f32 friction(const Rec& r) { return r.mHitFriction; }
    static f32 shapeStiffness(const Rec& r) { return r.mFollowFree; }
    static f32 bendFactor(const Rec& r) { return r.mBendK; }
};
