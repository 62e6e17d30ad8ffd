/*
 * Implements three independent units: one that works out a backing panel and counts the draw
 * passes in which it was on, a camera that rescales its projection, and one that exposes a single
 * property.
 */
#include "game/satellite/minigames/uQelMinigame2.h"

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"

VX_DTI_DEFINE(uQelMinigame2, cUnit, 0);
VX_DTI_DEFINE(uQelMinigame2Camera, uFreeCamera, 0);
VX_DTI_DEFINE(uQelMinigame2ScheduleFlag, cUnit, 0);

uQelMinigame2::~uQelMinigame2() = default;
uQelMinigame2Camera::~uQelMinigame2Camera() = default;
uQelMinigame2ScheduleFlag::~uQelMinigame2ScheduleFlag() = default;

bool uQelMinigame2::getPanel(Panel& out) const {
    // out stays untouched when the panel is off, so check the result before reading it.
    if (!mPanelOn) return false;
    constexpr f32 x = 20.0f, y = 231.784f, z = -570.0f, w = -40.32f, h = -54.0f;
    out.mCorner[0] = VxVector4{x, y, z, 1.0f};
    // w and h are negative, so the corners run round from (20, 231.784) to (-20.32, 177.784) and
    // back.
    out.mCorner[1] = VxVector4{x + w, y, z, 1.0f};
    out.mCorner[2] = VxVector4{x + w, y + h, z, 1.0f};
    out.mCorner[3] = VxVector4{x, y + h, z, 1.0f};
    out.mColour[0] = out.mColour[1] = out.mColour[2] = 0;
    out.mColour[3] = 80;
    return true;
}

// The panel is laid out for the draw pass; the game switches it off when it
// creates the unit, so in the game nothing is drawn.
void uQelMinigame2::draw(cDraw*) {
    Panel panel;
    if (getPanel(panel)) ++mPanelsDrawn;
}

VxMatrix* uQelMinigame2Camera::getProjectionMatrix(VxMatrix* out) {
    f32 fov = mFov;
    // A perspective matrix degenerates at 0 and 180 degrees, so the angle is kept just inside.
    fov = fov < 0.01f ? 0.01f : fov > 179.99f ? 179.99f : fov;
    *out = matrixPerspective(mNearPlane, mFarPlane, fov * kVxDegToRad, mAspect);
    // Both terms get the same factor, which keeps their proportion and scales the picture by the
    // aspect.
    out->m[0][0] *= mAspect;
    out->m[1][1] *= mAspect;
    return out;
}

void uQelMinigame2ScheduleFlag::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "flag", &flag);
}
