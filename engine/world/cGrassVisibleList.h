#pragma once
// The clusters of a first-generation grass field that one draw of the grass
// unit shows: those near enough, inside the view frustum and not hidden by
// an occluder, collected by walking the field's cluster tree, with the
// unit's draw settings for the draw that consumes them.
//
// A work record on the stack of one draw pass; it reads the recorder of
// that pass and writes each visible cluster's camera distance.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"
#include "engine/world/cClusterTree.h"

class cDraw;

class cGrassVisibleList {
public:
    static constexpr u32 kMaxEntries = 1024;
    static constexpr u32 kStackSize = 128;

    // The blade model's counts: vertices and indices per blade, indices
    // and vertex step per batch.
    struct BladeModel {
        u32 mVerticesPerBlade;
        u32 mIndicesPerBlade;
        u32 mIndicesPerBatch;
        u32 mVertexStep;
    };

    // The fade end is the cull distance. Takes the recorder's view position
    // and normalised view direction.
    cGrassVisibleList(cDraw* draw, f32 fadeBegin, f32 fadeEnd, f32 visible, bool popping, const BladeModel& model,
                      bool hasWind, u32 windCount, const VxVector4& origin);
    virtual ~cGrassVisibleList() = default;

    // Walks the tree from the node, depth first, low side first. A node
    // without a bound, too far, outside the frustum or occluded is dropped
    // with its subtree; each visible cluster gets its horizontal distance
    // (from the eye to its ground rectangle's minimum corner, less the
    // rectangle's diagonal) and is appended. Beyond 1024 clusters the walk stops; subtrees deeper
    // than the 128-node stack are left out.
    void collect(const cClusterTree::Node* root);

    u32 getCount() const { return mCount; }
    const cClusterTree::Bound* getEntry(u32 i) const { return i < mCount ? mEntries[i] : nullptr; }

    cDraw* mpDraw;
    f32 mFar = 0.0f;
    f32 mNear = 0.0f;
    const cClusterTree::Bound* mEntries[kMaxEntries];
    u32 mCount = 0;
    f32 mCullDistance;
    VxVector4 mEye;
    VxVector4 mViewDirection;
    VxVector4 mOrigin;
    // The grass unit's draw settings, kept for its draw.
    f32 mFadeBegin;
    f32 mVisible;
    bool mPopping;
    BladeModel mModel;
    bool mHasWind;
    u32 mWindCount;
};
