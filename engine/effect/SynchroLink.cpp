/*
 * Passes a source unit's visibility on to the unit that follows it and drops viewports by camera
 * distance. The source is looked up anew in each call, so one that is gone hides the follower
 * instead of leaving it with its old draw state.
 */
#include "engine/effect/SynchroLink.h"

#include "engine/scene/cUnit.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"

bool SynchroLink::isSourceAlive() const {
    const cUnit* source = mSource.get();
    return source && source->isActive();
}

u32 SynchroLink::cullViews(u32 mask) const {
    if (!mDistanceCulling) return mask;
    const sCamera* cameras = sCamera::getInstance();
    // Mask bits at or above kViewports pass through unchanged; without a camera manager the tested
    // ones are all cleared.
    for (u32 v = 0; v < sCamera::kViewports; ++v) {
        if (!(mask & (1u << v))) continue;
        const uCamera* camera = cameras ? cameras->getViewportCamera(v) : nullptr;
        bool keep = camera != nullptr;
        if (keep) {
            const VxVector4 d = vxSub(camera->getWorldEye(), mPosition);
            // Compared squared, so a limit of 100 keeps eyes up to 10 away, the boundary included.
            keep = !(d.x * d.x + d.y * d.y + d.z * d.z > mCullDistanceSq);
        }
        if (!keep) mask &= ~(1u << v);
    }
    return mask;
}

void SynchroLink::apply(cUnit* follower) const {
    const cUnit* source = mSource.get();
    // kDrawOnMask must match in full; a single missing bit hides the follower.
    bool drawn = source && source->getState() == cUnit::STATE_ACTIVE &&
        (source->getFlags() & cUnit::kDrawOnMask) == cUnit::kDrawOnMask;
    if (drawn) {
        sUnit* units = sUnit::getInstance();
        const sUnit::MoveLine* line = units ? units->getLine(source->getMoveLine()) : nullptr;
        drawn = line && line->getDraw();
    }
    follower->setDraw(drawn);
    follower->setDrawMode(mViewWord);
    follower->setDrawView(cullViews(mViewportMask));
}

void copyLightSet(SynchroLightSet* destination, const SynchroLightSet& source) {
    destination->mSphere = source.mSphere;
    destination->mSegment[0] = source.mSegment[0];
    destination->mSegment[1] = source.mSegment[1];
    destination->mPoint = source.mPoint;
    destination->mSphereOn = source.mSphereOn;
    destination->mSegmentOn = source.mSegmentOn;
    destination->mPointOn = source.mPointOn;
    destination->mKind = source.mKind;
}
