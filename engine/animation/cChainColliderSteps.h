#pragma once
// The chain constraint's pass against the shapes its collider node met
// this frame (world-space spheres, capsules, boxes and oriented boxes of
// other units' collider nodes): every free node, as a sphere or as a
// capsule towards each linked node whose joint number is not above its own,
// is pushed out of each shape along the contact normal by the depth, its
// velocity changed by the same amount; friction takes the tangential part
// of the force when the velocity (or, by the pair, the force) presses into
// the shape. The view V is the one of the shared steps (cChainSteps.h).
//
// newColliderNode and keepColliderHit serve the chain's own collider node,
// through which other units' collider nodes meet the chain's box.
//
// Threads: the chain's step; the shapes are only read.

#include <new>

#include "engine/animation/cChainSteps.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionNode.h"

namespace nChainStep {

template <class V>
void collideHitShapes(V& v, VxGeometry* const* shapes, u32 count) {
    forEachCollisionVolume(v, [&](const auto& r, auto& s, typename V::Node* other) {
        for (u32 h = 0; h < count; ++h) {
            const VxGeometry* g = shapes[h];
            if (!g) continue;
            VxSphere sph{};
            sph.pos = v3(V::position(s));
            sph.r = V::radius(r);
            const VxCapsule cap{v3(V::position(s)), other ? v3(V::position(*other)) : VxVector4{}, V::radius(r)};
            VxContact hit;
            bool touched = false, byVelocity = false;
            switch (g->getType()) {
                case VxGeometry::TYPE_SPHERE: {
                    const VxSphere& o = static_cast<const VxGeomSphere*>(g)->mSphere;
                    touched = other ? collideCapsuleSphere(cap, o, &hit) : collideSphereSphere(sph, o, &hit);
                    byVelocity = !other;
                    break;
                }
                case VxGeometry::TYPE_CAPSULE: {
                    const VxCapsule& o = static_cast<const VxGeomCapsule*>(g)->mCapsule;
                    touched = other ? collideCapsuleCapsule(cap, o, &hit) : collideSphereCapsule(sph, o, &hit);
                    byVelocity = !other;
                    break;
                }
                case VxGeometry::TYPE_AABB: {
                    const VxAABB& o = static_cast<const VxGeomAABB*>(g)->mAABB;
                    touched = other ? collideCapsuleAABB(cap, o, &hit) : collideSphereAABB(sph, o, &hit);
                    break;
                }
                case VxGeometry::TYPE_OBB: {
                    const VxOBB& o = static_cast<const VxGeomOBB*>(g)->mOBB;
                    touched = other ? collideCapsuleOBB(cap, o, &hit) : collideSphereOBB(sph, o, &hit);
                    byVelocity = other != nullptr;
                    break;
                }
                default: continue;
            }
            if (!touched) continue;
            respondToHit<V>(r, s, other, hit, byVelocity);
        }
    });
}

// A collider node of the given filter holding the chain's box; null when
// it cannot be allocated.
inline sCollision::Node* newColliderNode(u32 filter, VxGeometry* bounds) {
    void* mem = vxObjectTryAlloc(&sCollision::Node::DTI, sizeof(sCollision::Node), 16);
    sCollision::Node* node = mem ? ::new (mem) sCollision::Node : nullptr;
    if (!node) return nullptr;
    node->Attribute = filter;
    node->addGeometry(bounds, false);
    return node;
}

// Keeps a shape the collider node met in hits[0..max): past the last
// place, the newest takes the last place.
inline void keepColliderHit(VxGeometry** hits, u32* num, u32 max, VxGeometry* shape) {
    if (*num < max)
        hits[(*num)++] = shape;
    else
        hits[max - 1] = shape;
}

}  // namespace nChainStep
