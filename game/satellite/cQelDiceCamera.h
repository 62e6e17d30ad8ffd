#pragma once
// The camera controller of one seat's dice board: which camera renders the
// seat's view (its mode), the square the course camera stands on and how
// it glides to the next one, the targets the follow, item and action
// cameras aim at, and the row of recorded camera paths the motion camera
// plays. The piece and the stages drive it. This holds the controller's
// state; the camera units that render it are not built yet. Frame thread
// only.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

class cUnit;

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

    explicit cQelDiceCamera(u32 view = 1, s32 station = 0);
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
    void loadCameraData(const char* path);
    const char* getCameraDataPath() const { return mpCameraData; }
    void setFollowTarget(cUnit* model) { mpFollowTarget = model; }
    cUnit* getFollowTarget() const { return mpFollowTarget; }
    void setItemTarget(cUnit* unit, f32 angle, const VxVector4& position);
    cUnit* getItemTarget() const { return mpItemTarget; }
    // Plays a row of the camera motion table (mode 7).
    void playMotion(s32 row);
    s32 getMotionRow() const { return mMotionRow; }
    // A camera of someone else (a scheduler's) renders the seat's view.
    void setActiveCamera(cUnit* camera);
    cUnit* getActiveCamera() const { return mpActive; }

private:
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
};
