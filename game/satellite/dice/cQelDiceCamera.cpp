/*
 * Makes the seven cameras of one seat and switches the seat's viewport between them. Each switch
 * goes through show(), which hands a camera to sCamera and remembers it in mpCurrent. The follow
 * and item targets are only stored when they are set; setMode() and playMotion() use them later,
 * so a target has to be set before the mode that needs it. A camera the unit manager refused
 * leaves its link empty, and the code checks for that before using it.
 */
#include "game/satellite/dice/cQelDiceCamera.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/uQelDiceCamera.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(cQelDiceCamera, VxObject, 0);

namespace {

// The camera motion table: camera list and motion number per row.
struct MotionRow {
    const char* mPath;
    u32 mMotion;
};
constexpr const char* kArea1 = "st\\sugo\\event\\area01\\cam\\area01_cam";
constexpr const char* kArea2 = "st\\sugo\\event\\area02\\cam\\area02_cam";
constexpr const char* kArea3 = "st\\sugo\\event\\area03\\cam\\area03";
constexpr const char* kArea4 = "st\\sugo\\event\\area04\\cam\\area04";
// The rows run area by area: 0 and 1 are kArea1, 2 to 6 kArea2, 7 to 9 kArea3, 10 to 14 kArea4, so
// row 8 plays motion 1 of kArea3. kMotionRows must change together with the rows: a row left out
// here would be filled with a null path and still pass the range check in playMotion().
constexpr MotionRow kMotions[cQelDiceCamera::kMotionRows] = {
    {kArea1, 0}, {kArea1, 1}, {kArea2, 0}, {kArea2, 1}, {kArea2, 2}, {kArea2, 3}, {kArea2, 4}, {kArea3, 0},
    {kArea3, 1}, {kArea3, 2}, {kArea4, 0}, {kArea4, 1}, {kArea4, 2}, {kArea4, 3}, {kArea4, 4},
};

// Null stands for an empty link as well as for a unit of another class, so callers need one check
// for both.
template <class T>
T* linkedAs(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<T>() : nullptr;
}

}  // namespace

cQelDiceCamera::cQelDiceCamera(u32 view, s32 station) : mView(view), mStation(station) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    const u64 groups = QelDiceSeat::groupsOf(station);
    // The unit manager takes over a camera once addUnit() accepts it. A refused one still belongs
    // to this constructor, so it is deleted and its link stays empty.
    auto place = [&](UnitLink& link, cUnit* unit) {
        if (units->addUnit(kMoveLine, unit, groups))
            link = unit;
        else
            delete unit;
    };
    place(mFree, new uFreeCamera());
    place(mFollow, new uQelDiceCameraFollow());
    place(mAction, new uQelDiceCameraAction());
    place(mCourse, new uQelDiceCameraCourse());
    place(mMulti, new uQelDiceCameraMulti());
    place(mItem, new uQelDiceCameraItem());
    place(mMotion, new uQelDiceCameraMotion());
    mpCurrent = mFree.get();
}

cQelDiceCamera::~cQelDiceCamera() {
    // Cameras accepted by the unit manager are killed, not deleted, because the manager does the
    // deleting. A link may already be empty here.
    for (UnitLink* link : {&mFree, &mFollow, &mAction, &mCourse, &mMulti, &mItem, &mMotion}) {
        if (cUnit* u = link->get()) u->kill();
        link->set(nullptr);
    }
}

uFreeCamera* cQelDiceCamera::getFree() const { return linkedAs<uFreeCamera>(mFree); }
uQelDiceCameraCourse* cQelDiceCamera::getCourse() const { return linkedAs<uQelDiceCameraCourse>(mCourse); }
uQelDiceCameraFollow* cQelDiceCamera::getFollow() const { return linkedAs<uQelDiceCameraFollow>(mFollow); }
uQelDiceCameraItem* cQelDiceCamera::getItem() const { return linkedAs<uQelDiceCameraItem>(mItem); }
uQelDiceCameraAction* cQelDiceCamera::getAction() const { return linkedAs<uQelDiceCameraAction>(mAction); }
uQelDiceCameraMulti* cQelDiceCamera::getMulti() const { return linkedAs<uQelDiceCameraMulti>(mMulti); }
uQelDiceCameraMotion* cQelDiceCamera::getMotion() const { return linkedAs<uQelDiceCameraMotion>(mMotion); }

// View 4 gives slot 2 and view 6 gives slot 1, since the scan stops at the lowest set bit. A view
// of 0 falls back to slot 0.
u32 cQelDiceCamera::getSlot() const {
    for (u32 bit = 0; bit < 32; ++bit)
        if (mView & (1u << bit)) return bit;
    return 0;
}

// Null, or a unit that is not a camera, changes nothing: the previous camera keeps the viewport
// and stays in mpCurrent.
void cQelDiceCamera::show(cUnit* camera) {
    uCamera* c = camera ? camera->as<uCamera>() : nullptr;
    if (!c) return;
    if (sCamera* cameras = sCamera::getInstance()) cameras->setViewportCamera(getSlot(), c);
    mpCurrent = camera;
}

// Has to run before the action camera's view matrix is read and before setMode() clears
// mpItemTarget.
void cQelDiceCamera::aimAction() {
    if (uQelDiceCameraAction* action = getAction()) action->aim(mpItemTarget, mItemAngle, mItemPos, mActionOffset);
}

// A value outside the enum is ignored. A valid one is stored in mMode even if its camera is
// missing, in which case the old picture stays.
void cQelDiceCamera::setMode(s32 mode) {
    if (mode < MODE_FREE || mode > MODE_MOTION) return;
    mMode = mode;
    if (mode != MODE_MOTION) mpActive = nullptr;
    uQelDiceCameraItem* item = getItem();
    switch (mode) {
        case MODE_FREE:
        case MODE_COURSE:
        case MODE_FOLLOW: {
            if (mode == MODE_FOLLOW && mpFollowTarget)
                if (uQelDiceCameraFollow* follow = getFollow()) follow->setTargetModel(mpFollowTarget);
            show(mode == MODE_FREE ? mFree.get() : mode == MODE_COURSE ? mCourse.get() : mFollow.get());
            if (item) item->dropTarget();
            mpItemTarget = nullptr;
            break;
        }
        case MODE_ITEM: {
            if (!item) break;
            if (mpItemTarget) item->flyTo(mpItemTarget, mItemAngle);
            // show() comes last, so mpCurrent is still the outgoing camera. Its position and
            // look-at point are copied over, which lets the item camera start from the picture on
            // screen.
            if (uCamera* from = mpCurrent ? mpCurrent->as<uCamera>() : nullptr) {
                VxVector4 look;
                from->getTargetPos(&look);
                item->mCameraPos = {from->mCameraPos.x, from->mCameraPos.y, from->mCameraPos.z, 0.0f};
                item->mTargetPos = {look.x, look.y, look.z, 0.0f};
            }
            show(item);
            break;
        }
        case MODE_MULTI:
        case MODE_MULTI_R: {
            aimAction();
            uQelDiceCameraMulti* multi = getMulti();
            uQelDiceCameraCourse* course = getCourse();
            uQelDiceCameraAction* action = getAction();
            // The blend runs between two fixed matrices taken now: course to action for
            // MODE_MULTI, action to course for MODE_MULTI_R. With one of the three cameras missing
            // there is no blend and the view stays.
            if (multi && course && action) {
                VxMatrix c, a;
                course->getViewMatrix(&c);
                action->getViewMatrix(&a);
                if (mode == MODE_MULTI)
                    multi->start(c, a, mSpeed);
                else
                    multi->start(a, c, mSpeed);
                show(multi);
            }
            mpItemTarget = nullptr;
            break;
        }
        case MODE_ACTION:
            aimAction();
            show(mAction.get());
            mpItemTarget = nullptr;
            break;
        // Only MODE_MOTION gets here after the range check. It replays the row chosen last, or row
        // 0 if none was.
        default: playMotion(mMotionRow); break;
    }
}

void cQelDiceCamera::setSquare(s32 square) {
    mCourseBase = mSquare = square;
    mCourseSteps = 0;
    if (uQelDiceCameraCourse* course = getCourse()) course->jumpTo(square);
}

// mSquare is left alone: the piece's square and the base of the glide are separate values, while
// setSquare() sets both.
void cQelDiceCamera::moveCourseCamera(s32 square, s32 frames, s32 direction) {
    mCourseBase = square;
    mCourseSteps = frames;
    if (uQelDiceCameraCourse* course = getCourse()) course->glide(square, frames, direction);
}

void cQelDiceCamera::loadCameraData(const char* path) {
    // The first data stays.
    if (mpCameraData || !path) return;
    // The path is kept before the list is looked up, so a failed lookup also counts as the first
    // data and later calls return at once. Only the pointer is stored, so the string must outlive
    // this object.
    mpCameraData = path;
    uQelDiceCameraCourse* course = getCourse();
    if (!course) return;
    if (rCameraList* list = qelLookUp<rCameraList>(path)) {
        course->loadData(list);
        list->release();
    }
}

// Nothing moves yet. Most mode changes clear the target but keep the angle and position, so set it
// again right before MODE_ITEM, MODE_ACTION or a multi mode.
void cQelDiceCamera::setItemTarget(cUnit* unit, f32 angle, const VxVector4& position) {
    mpItemTarget = unit;
    mItemAngle = angle;
    mItemPos = position;
}

void cQelDiceCamera::playMotion(s32 row) {
    if (row < 0 || row >= static_cast<s32>(kMotionRows)) return;
    mMode = MODE_MOTION;
    mMotionRow = row;
    uQelDiceCameraMotion* motion = getMotion();
    if (!motion) return;
    motion->play(kMotions[row].mPath, kMotions[row].mMotion, mItemPos);
    // The motion camera is stepped once before it is shown, so the viewport does not receive it
    // straight from play().
    motion->move();
    show(motion);
}

// mMode keeps its value, and the next setMode() other than MODE_MOTION drops this camera again.
// Null clears mpActive but leaves the current picture.
void cQelDiceCamera::setActiveCamera(cUnit* camera) {
    mpActive = camera;
    mpItemTarget = nullptr;
    if (uQelDiceCameraItem* item = getItem()) item->dropTarget();
    show(camera);
}

// These entries point at the members themselves, so writing "Mode" does not switch cameras. A
// written "Motion Index" is used at the next MODE_MOTION, where playMotion() checks its range.
void cQelDiceCamera::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_uiView", &mView);
    list->addMember<VX_TYPE_S32>(this, "Mode", &mMode);
    list->addMember<VX_TYPE_S32>(this, "Player Position", &mSquare);
    list->addMember<VX_TYPE_F32>(this, "Speed", &mSpeed);
    list->addMember<VX_TYPE_VECTOR3>(this, "Action Target Ofs", &mActionOffset);
    list->addMember<VX_TYPE_S32>(this, "Motion Index", &mMotionRow);
}
