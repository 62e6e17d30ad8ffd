/*
 * Runs the staged scenes of one seat as scheduler timelines: a looping background and one current
 * cut, plus a free camera for the cloud and final attack scenes. Each is held through a unit link,
 * and a scene change kills the old unit before the link takes the new one. move adopts the units
 * the cut spawns into the seat's layer and groups, and turns changes on the cut's sound unit into
 * sound requests.
 */
#include "game/satellite/uQelJpSatelliteStage.h"

#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uFreeCamera.h"
#include "game/common/uQelSchedulerSound.h"
#include "game/satellite/cQelSeatUnits.h"
#include "game/satellite/cQelSoundSatellite.h"

VX_DTI_DEFINE(uQelJpSatelliteStage, cUnit, 0);

namespace {

struct Cut {
    const char* mpPath;
    bool mLoop;
};
constexpr Cut kCutTable[uQelJpSatelliteStage::kCuts] = {
    {"st\\jp\\sch\\cut000\\cut000", false}, {"st\\jp\\sch\\cut001\\cut001", false},
    {"st\\jp\\sch\\cut002\\cut002", false}, {"st\\jp\\sch\\cut003\\cut003", true},
    {"st\\jp\\sch\\cut004\\cut004", true},
};
constexpr const char* kBackground = "st\\jp\\bg\\grumm_colony\\grumm_colony";
constexpr const char* kCloudScene = "st\\jp\\bg\\grumm_stage\\sch\\grumm_cloud02";
constexpr const char* kFinalAttackScene = "st\\jp\\bg\\final_attack\\sch\\final_attack";

}  // namespace

uQelJpSatelliteStage::uQelJpSatelliteStage(s32 station) : mSeat(station) {}

uQelJpSatelliteStage::~uQelJpSatelliteStage() {
    for (UnitLink* l : {&mpSceneCamera, &mpBackground, &mpCut}) cQelSeatUnits::kill(*l);
}

void uQelJpSatelliteStage::playModeSe(s32 n) {
    // Without a sound manager, or with a negative seat, the request is dropped; the cast to
    // unsigned relies on that check.
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->requestJackpotSe(static_cast<u32>(mSeat), n);
}

void uQelJpSatelliteStage::stopModeSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->stopJackpotSe(static_cast<u32>(mSeat), n);
}

uScheduler* uQelJpSatelliteStage::startScheduler(const char* path, bool loop) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rScheduler::DTI, path, sResource::REQ_LOAD_NOW) : nullptr;
    // A resource of another type under this path is let go and treated as missing, which ends in
    // the fatal message.
    if (r && !r->isKindOf(&rScheduler::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path);
    auto* scheduler = new uScheduler();
    scheduler->mLoop = loop;
    scheduler->setScheduler(static_cast<rScheduler*>(r));
    scheduler->setPause(false);
    r->release();
    // When the unit cannot be added the caller gets null, so its link ends up empty.
    if (!cQelSeatUnits::add(scheduler, kSchedulerLine, mGroups, cQelSeatUnits::modeLayer(mSeat))) return nullptr;
    return scheduler;
}

void uQelJpSatelliteStage::startup() {
    cQelSeatUnits::kill(mpBackground);
    mpBackground.set(startScheduler(kBackground, true));
    playCut(0);
}

void uQelJpSatelliteStage::playCut(s32 index) {
    // The cue memory is reset before the new cut starts. At -1 and -1, the first real cue of the
    // new cut counts as a change even if it repeats the last cue of the old one.
    mpSoundCue.set(nullptr);
    mLastCueNumber = -1;
    mLastCueKind = -1;
    cQelSeatUnits::kill(mpCut);
    // An index outside the table stops the current cut and starts nothing; isCutEnd then answers
    // false, because there is no cut to ask.
    if (index < 0 || index >= static_cast<s32>(kCuts)) return;
    mpCut.set(startScheduler(kCutTable[index].mpPath, kCutTable[index].mLoop));
}

bool uQelJpSatelliteStage::isCutEnd() const {
    auto* cut = cQelSeatUnits::as<uScheduler>(mpCut);
    return cut && cut->mFrame >= static_cast<f32>(cut->getEndFrame());
}

void uQelJpSatelliteStage::showCloudScene() {
    cQelSeatUnits::kill(mpCut);
    cQelSeatUnits::kill(mpBackground);
    cQelSeatUnits::kill(mpSceneCamera);
    mpBackground.set(startScheduler(kCloudScene, true));
    auto* camera = new uFreeCamera();
    camera->mCameraPos = {0.0f, -4000.0f, 0.0f, 0.0f};
    camera->mTargetPos = {0.0f, -5000.0f, 0.0f, 0.0f};
    // The camera looks straight along the Y axis, from -4000 to -5000, so the up vector has to lie
    // on another axis; one along Y would leave the view's roll undefined.
    camera->mCameraUp = {0.0f, 0.0f, -1.0f, 0.0f};
    camera->mFov = 15.0f;
    if (cQelSeatUnits::add(camera, 10, mGroups, cQelSeatUnits::modeLayer(mSeat))) {
        mpSceneCamera.set(camera);
        cQelSeatUnits::setViewportCamera(cQelSeatUnits::modeViewport(mSeat), camera);
    }
}

void uQelJpSatelliteStage::removeCloudScene() {
    cQelSeatUnits::kill(mpBackground);
    cQelSeatUnits::kill(mpSceneCamera);
}

void uQelJpSatelliteStage::showFinalAttackScene() {
    cQelSeatUnits::kill(mpBackground);
    mpBackground.set(startScheduler(kFinalAttackScene, true));
    // Reuses the camera made by showCloudScene, moving it from 1000 to 200 units off the target
    // and widening the view from 15 to 40. If that camera is gone, only the background changes.
    if (auto* camera = cQelSeatUnits::as<uCamera>(mpSceneCamera)) {
        camera->mCameraPos = {0.0f, -4800.0f, 0.0f, 0.0f};
        camera->mTargetPos = {0.0f, -5000.0f, 0.0f, 0.0f};
        camera->mCameraUp = {0.0f, 0.0f, -1.0f, 0.0f};
        camera->mFov = 40.0f;
    }
}

void uQelJpSatelliteStage::move() {
    cUnit::move();
    auto* cut = cQelSeatUnits::as<uScheduler>(mpCut);
    if (!cut) return;
    // The cut's units: its camera takes the seat's viewport, its sound unit
    // gives the cues; all of them go on the seat's layer and groups.
    sUnit* units = sUnit::getInstance();
    for (u32 i = 0; i < cut->getUnitTrackNum(); ++i) {
        cUnit* u = cut->getTrackObject(i);
        if (!u) continue;
        // Units can appear on the track while the cut runs, so the check is made each frame and
        // acts on those whose groups still differ from the seat's.
        if (units && u->getUnitGroup() != mGroups) {
            units->setUnitGroups(u, mGroups);
            u->setDrawView(cQelSeatUnits::modeLayer(mSeat) >> 16);
            if (auto* camera = dynamic_cast<uCamera*>(u))
                cQelSeatUnits::setViewportCamera(cQelSeatUnits::modeViewport(mSeat), camera);
        }
        if (!mpSoundCue.get() && dynamic_cast<uQelSchedulerSound*>(u)) mpSoundCue.set(u);
    }
    if (auto* cue = cQelSeatUnits::as<uQelSchedulerSound>(mpSoundCue)) {
        // A cue acts when its number or kind changes, not on each frame it is held. Number 5 held
        // for ten frames plays once; passing through -1 makes no sound but is remembered, so a
        // following 5 plays again.
        if (cue->mSoundId != mLastCueNumber || cue->mPlayType != mLastCueKind) {
            if (cue->mSoundId != -1) {
                if (cue->mPlayType == 0) playModeSe(cue->mSoundId);
                if (cue->mPlayType == 1) stopModeSe(cue->mSoundId);
            }
            mLastCueNumber = cue->mSoundId;
            mLastCueKind = cue->mPlayType;
        }
    }
}
