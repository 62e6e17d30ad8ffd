#pragma once
// The camera controller of one seat's dice board: it owns the seat's seven
// cameras (free, course, item, follow, multi, action, motion) and decides
// which of them renders the seat's view (its mode): the course camera that
// glides from square to square with the piece, the follow camera on the
// piece, the item camera's flight to a square, the action camera framing a
// square, the multi camera's blend between the course and action views,
// and the motion camera playing the area events' recorded paths. The piece
// and the stages drive it. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"

class cUnit;
class uCamera;
class uFreeCamera;
class uQelDiceCameraAction;
class uQelDiceCameraCourse;
class uQelDiceCameraFollow;
class uQelDiceCameraItem;
class uQelDiceCameraMotion;
class uQelDiceCameraMulti;

class cQelDiceCamera : public VxObject {
    VX_DTI_DECLARE(cQelDiceCamera)

public:
    enum eMode : s32 {
        MODE_FREE = 0,
        MODE_COURSE = 1,
        MODE_ITEM = 2,
        MODE_FOLLOW = 3,
        MODE_MULTI = 4,
        MODE_MULTI_R = 5,
        MODE_ACTION = 6,
        MODE_MOTION = 7,
    };
    static constexpr u32 kMotionRows = 15;
    static constexpr u32 kMoveLine = 10;

    // Makes the seven cameras on move line 10 with the seat's unit groups
    // (none without a unit manager); the free camera is current.
    explicit cQelDiceCamera(u32 view = 1, s32 station = 0);
    // Kills the cameras.
    ~cQelDiceCamera() override;
    void registerProperties(VxPropertyList* list) override;

    void setMode(s32 mode);
    s32 getMode() const { return mMode; }
    // The course camera jumps to the square's camera.
    void setSquare(s32 square);
    // The piece's square, kept without moving the camera.
    void setPieceSquare(s32 square) { mSquare = square; }
    s32 getSquare() const { return mSquare; }
    // The course camera glides from the square one square on (direction +1
    // or -1) over the frames.
    void moveCourseCamera(s32 square, s32 frames, s32 direction);
    s32 getCourseBase() const { return mCourseBase; }
    s32 getCourseSteps() const { return mCourseSteps; }
    // The course camera's squares from the camera list at the path (the
    // first data stays; without the list the squares stay at the origin).
    void loadCameraData(const char* path);
    const char* getCameraDataPath() const { return mpCameraData; }
    void setFollowTarget(cUnit* model) { mpFollowTarget = model; }
    cUnit* getFollowTarget() const { return mpFollowTarget; }
    void setItemTarget(cUnit* unit, f32 angle, const VxVector4& position);
    cUnit* getItemTarget() const { return mpItemTarget; }
    // Plays a row of the camera motion table (mode 7).
    void playMotion(s32 row);
    s32 getMotionRow() const { return mMotionRow; }
    // Any camera (a scheduler's too) renders the seat's view.
    void setActiveCamera(cUnit* camera);
    cUnit* getActiveCamera() const { return mpActive; }
    // The camera unit that renders now (null without a unit manager).
    cUnit* getCurrent() const { return mpCurrent; }

    uFreeCamera* getFree() const;
    uQelDiceCameraCourse* getCourse() const;
    uQelDiceCameraFollow* getFollow() const;
    uQelDiceCameraItem* getItem() const;
    uQelDiceCameraAction* getAction() const;
    uQelDiceCameraMulti* getMulti() const;
    uQelDiceCameraMotion* getMotion() const;

    // The viewport of the seat: the lowest set bit of the view.
    u32 getSlot() const;

private:
    void show(cUnit* camera);
    void aimAction();

    u32 mView;
    s32 mStation;
    s32 mMode = MODE_COURSE;
    s32 mSquare = 0;
    s32 mCourseBase = 0;
    s32 mCourseSteps = 0;
    const char* mpCameraData = nullptr;
    cUnit* mpFollowTarget = nullptr;
    cUnit* mpItemTarget = nullptr;
    f32 mItemAngle = 0.0f;
    VxVector4 mItemPos{};
    f32 mSpeed = 0.075f;
    VxVector4 mActionOffset{0.0f, 20.0f, 10.0f, 0.0f};
    s32 mMotionRow = 0;
    cUnit* mpActive = nullptr;
    cUnit* mpCurrent = nullptr;
    UnitLink mFree, mFollow, mAction, mCourse, mMulti, mItem, mMotion;
};
