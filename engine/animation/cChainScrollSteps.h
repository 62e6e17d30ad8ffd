#pragma once
// The scroll-collision pass of a chain, written once for the chain unit and
// the chain constraint: every free node is cast as a sphere (or, with
// collision shape 2, as a capsule towards each linked node whose joint
// number is not above its own) from one velocity behind it up to where it
// is, through the candidate faces the chain collected this frame; on a hit
// the node moves along the face's normal to the cast's resting place, its
// velocity changes by the same amount, and friction takes the tangential
// part of a force that presses into the face. The view V is the one of the
// shared steps (cChainSteps.h), plus
//
//   void onScrollHit()                    a node touched a face
//
// cChainReach and queryScrollCandidates gather the candidate faces before
// the step: the box of every node's sphere and, wider, of its reach over
// the step (one velocity back, where its cast starts, and ahead, plus the
// rest distance of a cast, so that a node resting on a face keeps it).
//
// Threads: the chain's step; the casts read the collision world only.

#include <cmath>

#include "engine/animation/cChainSteps.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVectorOps.h"

namespace nChainStep {

// The response to a hit with face normal n and resting place rest: the
// friction on the force, then the move along n (the linked node other, for
// a capsule, shares the friction and the change of velocity).
template <class V, class Node>
void answerScrollHit(Node& s, Node* other, f32 friction, const VxVector4& n, const VxVector4& rest) {
    VxVector4& force = V::force(s);
    const f32 fn = vxDot3(force, n);
    if (friction > 0.0f && fn < 0.0f) {
        const VxVector4 t = vxScale(v3(vxSub(force, vxScale(n, fn))), friction);
        force = v3(vxSub(force, t));
        if (other) V::force(*other) = v3(vxSub(V::force(*other), t));
    }
    const f32 d = vxDot3(vxSub(rest, V::position(s)), n);
    const VxVector4 move = v3(vxScale(n, d));
    V::velocity(s) = v3(vxAdd(V::velocity(s), move));
    V::position(s) = v3(vxAdd(V::position(s), move));
    if (other) V::velocity(*other) = v3(vxAdd(V::velocity(*other), move));
}

template <class V>
void collideScroll(V& v, sCollision::System& system, const sCollision::SbcInfoList* candidates) {
    const sCollision::Param param;
    const u32 n = v.nodeNum();
    for (u32 i = 0; i < n; ++i) {
        if (isFixed(v, i)) continue;
        const auto& r = v.rec(i);
        auto& s = v.node(i);
        const f32 radius = V::radius(r);
        const f32 friction = V::friction(r);
        if (V::colKind(r) == 2) {
            for (u32 l = 0; l < v.linkNum(i); ++l) {
                const u32 j = V::linkNode(s)[l];
                if (j >= n || v.jointNo(j) > v.jointNo(i)) continue;
                auto& o = v.node(j);
                const VxVector4 p = v3(V::position(s));
                const VxCapsule capsule{VxVector4{0, 0, 0, 0}, v3(vxSub(V::position(o), p)), radius};
                VxVector4 end = p;
                sCollision::TriangleInfo hit;
                if (!system.castCapsuleCached(end, v3(vxSub(p, V::velocity(s))), capsule, candidates, &hit, param))
                    continue;
                answerScrollHit<V>(s, &o, friction, v3(hit.mPlane), end);
                v.onScrollHit();
            }
            continue;
        }
        VxSphere sphere{};
        sphere.r = radius;
        const VxVector4 p = v3(V::position(s));
        VxVector4 end = p;
        sCollision::TriangleInfo hit;
        if (!system.castSphereCached(end, v3(vxSub(p, V::velocity(s))), sphere, candidates, &hit, param)) continue;
        answerScrollHit<V>(s, static_cast<decltype(&s)>(nullptr), friction, v3(hit.mPlane), end);
        v.onScrollHit();
    }
}

// The boxes of a chain's nodes as queryScrollCandidates wants them; empty
// (low above high) until a node is added.
struct cChainReach {
    VxVector4 mLo{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0};
    VxVector4 mHi{-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0};
    VxVector4 mReachLo = mLo;
    VxVector4 mReachHi = mHi;

    void add(const VxVector4& position, f32 radius, const VxVector4& velocity) {
        const f32 r = radius;
        mLo = vxMin3(mLo, vxSub(position, {r, r, r, 0}));
        mHi = vxMax3(mHi, vxAdd(position, {r, r, r, 0}));
        const f32 q = r + vxLength3(velocity) + 0.2f;
        mReachLo = vxMin3(mReachLo, vxSub(position, {q, q, q, 0}));
        mReachHi = vxMax3(mReachHi, vxAdd(position, {q, q, q, 0}));
    }
};

// Refills *list with the scene's collision faces of the given type and
// filter inside the reach's wide box; empty without a collision system or
// without nodes.
inline void queryScrollCandidates(sCollision::SbcInfoList* list, u32 type, u32 filter, const cChainReach& reach) {
    list->release();
    list->clear();
    sCollision::System* system = sCollision::getInstance();
    if (!system || reach.mLo.x > reach.mHi.x) return;
    sCollision::Param param(sCollision::DefaultParam);
    param.set(type, filter, 1, 1);
    VxGeomAABB box;
    box.mAABB = VxAABB{v3(reach.mReachLo), v3(reach.mReachHi)};
    system->checkShape(box, list, param);
}

}  // namespace nChainStep
