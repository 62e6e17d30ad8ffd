/*
 * Builds one area of the dice course and ties the piece and camera to it. The loader holds the
 * area's archive list and creates one of four stages by id; the base constructor makes the course
 * and the scenery scheduler, and the derived constructor then adds its own decoration objects.
 * Course and stage are deleted by their owners, while units are held through links and killed, so
 * each use of a link checks for null. A caller waits for isArchiveLoaded(), calls createStage(),
 * waits for isReady(), and then calls start().
 */
#include "game/satellite/dice/cQelDiceStage.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/sUnit.h"
#include "game/common/cQelArchive.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/cQelDiceCourse.h"
#include "game/satellite/dice/uQelDiceMobTobin.h"
#include "game/satellite/dice/uQelDiceSchStage.h"
#include "game/satellite/dice/uQelDiceStageObj.h"

VX_DTI_DEFINE(cQelDiceStage, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelDiceStage01, cQelDiceStage, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelDiceStage02, cQelDiceStage, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelDiceStage03, cQelDiceStage, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelDiceStage04, cQelDiceStage, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelDiceStageLoader, VxObject, 0);

namespace {

VxVector4 at(f32 x, f32 y, f32 z) { return vxVector(x, y, z); }
VxVector4 turnY(f32 y) { return vxVector(0.0f, y, 0.0f); }

}  // namespace

// ---- stage base ----

cQelDiceStage::cQelDiceStage(const Values& v, const char* name)
    : mView(v.mView), mStation(v.mStation), mValues(v), mPosition(v.mPosition), mpName(name), mpCamera(v.mpCamera),
      mPiece(v.mpPiece), mpSound(v.mpSound) {
    mpCourse = new cQelDiceCourse(mView, mStation, mPosition, v.mCoursePath, v.mNodePath, mpCamera, mpSound);
    if (v.mpPiece) {
        // From here the piece points at this course and stage, replacing any earlier binding,
        // although the derived constructor has not added its objects yet.
        v.mpPiece->setCourse(mpCourse);
        v.mpPiece->setStage(this);
    }
    auto* scheduler = new uQelDiceSchStage();
    scheduler->setup({mView, v.mSchedulerPath, mStation});
    mScheduler = scheduler;
    if (sUnit* units = sUnit::getInstance()) units->addUnit(kSchedulerLine, scheduler, QelDiceSeat::groupsOf(mStation));
}

// The order matters: units are killed first, then the piece lets go, and only then is the course
// deleted, so the piece is never left pointing at a freed course.
cQelDiceStage::~cQelDiceStage() {
    release();
    // A later stage built with the same piece has already put its own course there. Comparing
    // courses keeps the deletion of the old stage from clearing that newer binding.
    if (auto* piece = static_cast<uQelDiceMobTobin*>(mPiece.get()); piece && piece->getCourse() == mpCourse) {
        piece->setCourse(nullptr);
        piece->setStage(nullptr);
    }
    delete mpCourse;
    mpCourse = nullptr;
}

// Takes over the object. It is placed and hidden before it joins the unit list, and stays hidden
// until event 1.
void cQelDiceStage::addObject(uQelDiceStageObj* obj, const VxVector4& position, const VxVector4& angle) {
    // Slots 0 to 7 are available and the area-4 stage fills all eight, so a ninth object there
    // would be deleted without any report.
    if (mObjectCount >= kObjects) {
        delete obj;
        return;
    }
    obj->setPlacement({mView, mStation, position, angle});
    obj->setDisplaySwitch(false);
    mObjects[mObjectCount++] = obj;
    if (sUnit* units = sUnit::getInstance()) units->addUnit(kObjectLine, obj, QelDiceSeat::groupsOf(mStation));
}

uQelDiceSchStage* cQelDiceStage::getScheduler() const { return static_cast<uQelDiceSchStage*>(mScheduler.get()); }

// Null means either an index past the count or an object whose link no longer holds a unit, so
// callers must check even for a valid index.
uQelDiceStageObj* cQelDiceStage::getObject(u32 i) const {
    return i < mObjectCount ? static_cast<uQelDiceStageObj*>(mObjects[i].get()) : nullptr;
}

void cQelDiceStage::onEvent(s32 event) {
    for (u32 i = 0; i < mObjectCount; ++i) {
        uQelDiceStageObj* obj = getObject(i);
        if (!obj) continue;
        if (event == 1) obj->setDisplaySwitch(true);
        if (event == 0) obj->onStageEvent(0);
    }
}

// Can run more than once, since the links are emptied after the kill; the destructor calls it
// again. The object count stays as it was, so getObject() then returns null for the old indices.
void cQelDiceStage::release() {
    if (cUnit* s = mScheduler.get()) s->kill();
    mScheduler.set(nullptr);
    for (UnitLink& o : mObjects) {
        if (cUnit* u = o.get()) u->kill();
        o.set(nullptr);
    }
}

// Polled until the scheduler runs and the course's panels are all alive. After release() the
// scheduler link is empty, so this stays false.
bool cQelDiceStage::isReady() const {
    const cUnit* s = mScheduler.get();
    return s && s->isActive() && mpCourse && mpCourse->areAllPanelsAlive();
}

// Puts the piece on the square and lets it leave its wait for the stage, then points the camera at
// the same square. Either may be absent: without a piece the camera is still set up, with a null
// follow target.
void cQelDiceStage::start(s32 position, bool resetTarget) {
    mPosition = position;
    auto* piece = static_cast<uQelDiceMobTobin*>(mPiece.get());
    if (piece) {
        piece->placeAt(position, resetTarget);
        piece->clearWaitingForStage();
    }
    if (mpCamera) {
        mpCamera->setMode(cQelDiceCamera::MODE_COURSE);
        mpCamera->setFollowTarget(piece);
        mpCamera->loadCameraData(mValues.mCameraPath);
        mpCamera->setSquare(position);
    }
}

void cQelDiceStage::setVisible(bool on) {
    if (cUnit* s = mScheduler.get()) s->setDisplaySwitch(on);
    onEvent(1);
    if (mpCourse) mpCourse->setVisible(on);
}

void cQelDiceStage::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_uiView", &mView);
}

// ---- the four stages ----

cQelDiceStage01::cQelDiceStage01(const Values& v) : cQelDiceStage(v, "stage01") {
    addObject(new uQelDiceStage01EdObj(), at(0, 0, 0), turnY(0));
    addObject(new uQelDiceStage01Obj01(), at(41, 4, 53), turnY(-90));
    addObject(new uQelDiceStage01Obj01(), at(63, 4, 130), turnY(-90));
    addObject(new uQelDiceStage01Obj01(), at(-92, 4, 182), turnY(-257));
    addObject(new uQelDiceStage01Obj02(), at(51, 55, 619), turnY(-160));
    addObject(new uQelDiceStage01Obj03(), at(33, 54.5f, 613), turnY(-195));
}

cQelDiceStage02::cQelDiceStage02(const Values& v) : cQelDiceStage(v, "stage02") {
    addObject(new uQelDiceStage02Obj01(), at(30, 41, 220), turnY(-71));
    addObject(new uQelDiceStage02Obj02(), at(22, 41, 244), turnY(-110));
    addObject(new uQelDiceStage02Obj03(), at(27, -0.6f, 70), turnY(-105));
}

cQelDiceStage03::cQelDiceStage03(const Values& v) : cQelDiceStage(v, "stage03") {
    // The first three objects share this angle; the fourth has its own.
    const VxVector4 a = vxVector(160, -86, -160);
    addObject(new uQelDiceStage03Obj01(), at(73, 34, 13), a);
    addObject(new uQelDiceStage03Obj01(), at(63, 26, 170), a);
    addObject(new uQelDiceStage03Obj01(), at(62, 22, 196), a);
    addObject(new uQelDiceStage03Obj01(), at(63, 26, 287), vxVector(180, -78, -180));
    addObject(new uQelDiceStage03Obj02(), at(17.5f, -0.4f, 234), turnY(-108));
}

cQelDiceStage04::cQelDiceStage04(const Values& v) : cQelDiceStage(v, "stage04") {
    addObject(new uQelDiceStage04Obj01(), at(61, 0.1f, 67), turnY(266));
    addObject(new uQelDiceStage04Obj02(), at(54, 0.1f, 95), turnY(257));
    addObject(new uQelDiceStage04Obj03(), at(49, 0.1f, 132), turnY(271));
    addObject(new uQelDiceStage04Obj04(), at(51, 0.1f, 312), turnY(271));
    addObject(new uQelDiceStage04Obj05(), at(43, 0.1f, 372), turnY(271));
    addObject(new uQelDiceStage04Obj06(), at(-85, 0.1f, 688), turnY(200));
    addObject(new uQelDiceStage04Obj06(), at(-167, 0.1f, 622), turnY(162));
    addObject(new uQelDiceStage04Obj06(), at(-65, -3, 655), turnY(198));
}

// ---- loader ----

const char* const cQelDiceStageLoader::kPaths[4][4] = {
    {"st\\sugo\\map1\\area01\\sch\\area01_s01", "st\\sugo\\prog\\course01", "st\\sugo\\prog\\node01",
     "st\\sugo\\map1\\map1"},
    {"st\\sugo\\map1\\area02\\sch\\area02_s01", "st\\sugo\\prog\\course01", "st\\sugo\\prog\\node01",
     "st\\sugo\\map1\\map1"},
    {"st\\sugo\\map1\\area03\\sch\\area03_s01", "st\\sugo\\prog\\course01", "st\\sugo\\prog\\node01",
     "st\\sugo\\map1\\map1"},
    {"st\\sugo\\map1\\area04\\sch\\area04_s01", "st\\sugo\\prog\\course01", "st\\sugo\\prog\\node01",
     "st\\sugo\\map1\\map1"},
};

// A list passed in belongs to the loader from now on. With the default id of -1 and no list
// nothing is requested, and isArchiveLoaded() then reports true because there is nothing to wait
// for.
cQelDiceStageLoader::cQelDiceStageLoader(s32 stageId, cQelArchive* archive) : m_eStageId(stageId), mpArchive(archive) {
    static const char* const kLists[4] = {"cQelArchiveDiceMap1Area1", "cQelArchiveDiceMap1Area2",
                                          "cQelArchiveDiceMap1Area3", "cQelArchiveDiceMap1Area4"};
    if (mpArchive || stageId < 0 || stageId > 3) return;
    mpArchive = createArchiveList(kLists[stageId]);
    if (mpArchive) mpArchive->load();
}

cQelDiceStageLoader::~cQelDiceStageLoader() {
    // The stage goes first, while the archive list it was built under still exists.
    delete mpStage;
    mpStage = nullptr;
    delete mpArchive;
    mpArchive = nullptr;
}

bool cQelDiceStageLoader::isArchiveLoaded() const { return !mpArchive || mpArchive->isLoaded(); }

// Does not check the archive itself, so the caller must have seen isArchiveLoaded() return true.
cQelDiceStage* cQelDiceStageLoader::createStage(u32 view, s32 station, s32 position, cQelDiceCamera* camera,
                                                cQelSoundDicegame* sound, uQelDiceMobTobin* piece) {
    // One stage per loader: a second call returns the existing stage and ignores its new
    // arguments. An id outside 0 to 3 returns null, as no stage is ever made for it.
    if (m_eStageId < 0 || m_eStageId > 3 || mpStage) return mpStage;
    m_uiView = view;
    mStation = station;
    mPosition = position;
    mpCamera = camera;
    mpSound = sound;
    mpPiece = piece;
    const char* const* p = kPaths[m_eStageId];
    // Filled by position, so the order must match both the fields of Values and the columns of
    // kPaths. For id 2, p[0] is the area03 scheduler path, followed by the course, node and camera
    // paths.
    const cQelDiceStage::Values v{view, station, position, p[0], p[1], p[2], p[3], camera, sound, piece};
    // The stage of the area, from the first.
    if (m_eStageId == 0)
        mpStage = new cQelDiceStage01(v);
    else if (m_eStageId == 1)
        mpStage = new cQelDiceStage02(v);
    else if (m_eStageId == 2)
        mpStage = new cQelDiceStage03(v);
    else
        mpStage = new cQelDiceStage04(v);
    return mpStage;
}
