/*
 * Gathers the grass clusters one draw can see by walking the cluster tree with an explicit stack.
 * The constructor captures the eye and settings, and collect tests each node's box by distance,
 * frustum and occlusion before descending. Entries point into the tree, which must outlive the
 * list, and further collect calls append to them.
 */
#include "engine/world/cGrassVisibleList.h"

#include <cmath>

#include "engine/render/draw/cDraw.h"
#include "engine/world/rGrass.h"

cGrassVisibleList::cGrassVisibleList(cDraw* draw, f32 fadeBegin, f32 fadeEnd, f32 visible, bool popping,
                                     const BladeModel& model, bool hasWind, u32 windCount, const VxVector4& origin)
    : mpDraw(draw), mCullDistance(fadeEnd), mOrigin{origin.x, origin.y, origin.z, 0.0f}, mFadeBegin(fadeBegin),
      mVisible(visible), mPopping(popping), mModel(model), mHasWind(hasWind), mWindCount(windCount) {
    const f32* eye = draw->getEyePosition();
    const f32* dir = draw->getViewDirection();
    mEye = {eye[0], eye[1], eye[2], 0.0f};
    mViewDirection = vxNormalize3(VxVector4{dir[0], dir[1], dir[2], 0.0f});
    mViewDirection.w = 0.0f;
}

void cGrassVisibleList::collect(const cClusterTree::Node* root) {
    // Each level adds at most one net entry, since a pop is followed by at most two pushes.
    const cClusterTree::Node* stack[kStackSize];
    u32 depth = 0;
    if (root) stack[depth++] = root;
    while (depth > 0) {
        const cClusterTree::Node* node = stack[--depth];
        const cClusterTree::Bound* bound = node->mpBound;
        if (!bound) continue;
        const VxVector4 box[2] = {vxAdd(bound->mAABB.minpos, mOrigin), vxAdd(bound->mAABB.maxpos, mOrigin)};
        const VxVector4 centre = vxScale(vxAdd(box[0], box[1]), 0.5f);
        const f32 half = vxLength3(vxSub(box[1], centre));
        // Treats the box as a sphere of radius half. At cull distance 100, a centre 105 away is
        // kept with radius 8 (97) and dropped with radius 4 (101).
        if (!(mCullDistance > vxLength3(vxSub(centre, mEye)) - half)) continue;
        if (mpDraw->cullAABB(box) < 0 || mpDraw->isOccludedAABB(box)) continue;
        if (bound->mpData) {
            if (mCount >= kMaxEntries) return;
            // The cast is unchecked, so the tree's data must be clusters.
            auto* cluster = static_cast<rGrass::cCluster*>(bound->mpData);
            const VxVector4& o = cluster->mDequantizationCoordOffset;
            const VxVector4& s = cluster->mDequantizationCoordScale;
            const f32 dx = o.x + mOrigin.x - mEye.x;
            const f32 dz = o.z + mOrigin.z - mEye.z;
            // With offsets 30 and 40 and scales 6 and 8 this gives 50 - 10 = 40. It turns negative
            // when the eye is nearer to the corner than the diagonal's length.
            const f32 distance = std::sqrt(dx * dx + dz * dz) - std::sqrt(s.x * s.x + s.z * s.z);
            cluster->mCameraDistance = distance;
            if (distance > mFar) mFar = distance;
            if (distance < mNear) mNear = distance;
            mEntries[mCount++] = bound;
        }
        // The high side first, so that the low side is visited first.
        if (node->mpHigh && depth < kStackSize) stack[depth++] = node->mpHigh;
        if (node->mpLow && depth < kStackSize) stack[depth++] = node->mpLow;
    }
}
