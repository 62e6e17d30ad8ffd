/*
 * Records the camera mode of a dice board seat with the targets and the course move that belong to
 * it; nothing here moves a camera. The mode and the targets are tied together, since setMode drops
 * targets the new mode does not use.
 */
#include "game/satellite/cQelDiceCamera.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cQelDiceCamera, VxObject, 0);

cQelDiceCamera::cQelDiceCamera(u32 view, s32 station) : mView(view), mStation(station) {}

void cQelDiceCamera::setMode(s32 mode) {
    if (mode < MODE_FREE || mode > MODE_MOTION) return;
    mMode = mode;
    // Motion mode keeps an item target that is already set, while modes such as course or follow
    // clear it.
    if (mode != MODE_ITEM && mode != MODE_MOTION) mpItemTarget = nullptr;
    if (mode != MODE_MOTION) mpActive = nullptr;
}

void cQelDiceCamera::setSquare(s32 square) {
    mCourseBase = mSquare = square;
    mCourseSteps = 0;
}

void cQelDiceCamera::moveCourseCamera(s32 square, s32 frames, s32 direction) {
    (void)direction;
    // mSquare is not touched here; the caller moves it with setPieceSquare or setSquare.
    mCourseBase = square;
    mCourseSteps = frames;
}

// Only the pointer is stored, so the string must outlive the controller.
void cQelDiceCamera::loadCameraData(const char* path) {
    // The first data stays.
    if (!mpCameraData) mpCameraData = path;
}

void cQelDiceCamera::setItemTarget(cUnit* unit, f32 angle, const VxVector4& position) {
    mpItemTarget = unit;
    mItemAngle = angle;
    mItemPos = position;
}

void cQelDiceCamera::playMotion(s32 row) {
    // Rows 0 to 14 are accepted; any other row leaves both the mode and the current row as they
    // were.
    if (row < 0 || row >= static_cast<s32>(kMotionRows)) return;
    mMode = MODE_MOTION;
    mMotionRow = row;
}

void cQelDiceCamera::setActiveCamera(cUnit* camera) {
    mpActive = camera;
    mpItemTarget = nullptr;
}

void cQelDiceCamera::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_uiView", &mView);
    list->addMember<VX_TYPE_S32>(this, "Mode", &mMode);
    list->addMember<VX_TYPE_S32>(this, "Player Position", &mSquare);
    list->addMember<VX_TYPE_F32>(this, "Speed", &mSpeed);
    list->addMember<VX_TYPE_VECTOR3>(this, "Action Target Ofs", &mActionOffset);
    list->addMember<VX_TYPE_S32>(this, "Motion Index", &mMotionRow);
}
