#pragma once
// The plain update of a GUI root: every object of the table in order, its
// frame, its own update, its matrix and sort bits, then the sorts. The root
// update's own short way must come to the same (its tests run both side by
// side; its benchmark measures against it).

#include <cmath>

#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIParam.h"

namespace guitest {

inline void updateVisitingEvery(cGUIObjRoot* root, f32 frames) {
    bool sort = false;
    for (u32 i = 0; i < root->mObjectCount; ++i) {
        cGUIObject* o = root->mpObjects[i];
        if ((o->mFlags & cGUIObject::FLAG_ANIMATED) && !(o->mFlags & cGUIObject::FLAG_FIX_FRAME)) {
            if (o->mFlags & cGUIObject::FLAG_FRAME_SET) {
                o->mFlags &= ~cGUIObject::FLAG_FRAME_SET;
            } else {
                f32 prev = o->mFrame;
                f32 frame = prev;
                if (prev < 0.0f) {
                    frame = 0.0f;
                    prev = -1.0f;
                } else if (prev < 65535.0f) {
                    frame = prev + frames;
                }
                const f32 period = static_cast<f32>(o->mEndFrame) + 1.0f;
                if ((o->mFlags & cGUIObject::FLAG_LOOP) && frame >= period) {
                    const f32 start = static_cast<f32>(o->mLoopStartFrame);
                    frame = std::fmod(frame, period) + start;
                    if (prev >= period) prev = std::fmod(prev, period) + start;
                }
                o->mFrame = frame;
                if (!(frame == prev)) {
                    auto* states = static_cast<nGUI::TrackBinding*>(o->mpTrackState);
                    for (u32 t = 0; states && t < o->mTrackNum; ++t)
                        nGUI::evaluateTrack(frame, prev, &states[t], false);
                }
            }
        }
        if (o->mFlags & cGUIObject::FLAG_NEEDS_UPDATE) o->update(frames);
        if (o->mFlags & cGUIObject::FLAG_MATRIX_DIRTY) root->mRootFlags |= cGUIObjRoot::ROOT_MATRICES_PENDING;
        sort = sort || (o->mFlags & cGUIObject::FLAG_SORT);
    }
    if (!sort) return;
    for (u32 i = 0; i < root->mObjectCount; ++i)
        if (root->mpObjects[i]->mFlags & cGUIObject::FLAG_SORT) root->mpObjects[i]->sortChildren();
    root->mRootFlags |= cGUIObjRoot::ROOT_DRAW_LIST_DIRTY;
}

}  // namespace guitest
