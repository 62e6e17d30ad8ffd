/*
 * Runs the scenery of the jackpot challenge: a looping background, one cut at a time, and a
 * separate camera for the cloud and final attack scenes. startup starts the background and cut 0,
 * and the owner then switches cuts with playCut and can poll isCutEnd. While a cut exists, move
 * takes its units into the seat and turns the changes of its sound unit into jackpot sound
 * requests. showCloudScene drops the cut, so no cues play until the next playCut.
 */
#include "game/satellite/modes/uQelJpSatelliteStage.h"

#include "engine/gui/uScheduler.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uFreeCamera.h"
#include "game/common/uQelSchedulerSound.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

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
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->requestJackpotSe(static_cast<u32>(mSeat), n);
}

void uQelJpSatelliteStage::stopModeSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mSeat >= 0)
        s->stopJackpotSe(static_cast<u32>(mSeat), n);
}

uScheduler* uQelJpSatelliteStage::startScheduler(const char* path, bool loop) {
    return static_cast<uScheduler*>(
        cQelSeatUnits::startScheduler(path, loop, kSchedulerLine, mGroups, cQelSeatUnits::modeLayer(mSeat)));
}

void uQelJpSatelliteStage::startup() {
    cQelSeatUnits::kill(mpBackground);
    mpBackground.set(startScheduler(kBackground, true));
    playCut(0);
}

void uQelJpSatelliteStage::playCut(s32 index) {
    // The cue link and its memory are cleared with the old cut. Otherwise a new cut starting with
    // the same cue the last one ended on would stay silent.
    mpSoundCue.set(nullptr);
    mLastCueNumber = -1;
    mLastCueKind = -1;
    cQelSeatUnits::kill(mpCut);
    // An index outside the table leaves the stage without a cut, so playCut(-1) just removes the
    // current one.
    if (index < 0 || index >= static_cast<s32>(kCuts)) return;
    mpCut.set(startScheduler(kCutTable[index].mpPath, kCutTable[index].mLoop));
}

// Without a cut the answer is false, so an absent cut does not read as a finished one.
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
    // The camera looks straight along -y, so a y up vector would be parallel to the view; -z is
    // used instead.
    camera->mCameraUp = {0.0f, 0.0f, -1.0f, 0.0f};
    camera->mFov = 15.0f;
    // The viewport gets the camera only once the unit has been added.
    if (cQelSeatUnits::add(camera, 10, mGroups, cQelSeatUnits::modeLayer(mSeat))) {
        mpSceneCamera.set(camera);
        cQelSeatUnits::setViewportCamera(cQelSeatUnits::modeViewport(mSeat), camera);
    }
}

void uQelJpSatelliteStage::removeCloudScene() {
    cQelSeatUnits::kill(mpBackground);
    cQelSeatUnits::kill(mpSceneCamera);
}

// Reuses the camera made by showCloudScene, moving it from 1000 to 200 units from the target and
// widening the view from 15 to 40. Without that camera only the background changes, so this
// belongs after showCloudScene and before removeCloudScene.
void uQelJpSatelliteStage::showFinalAttackScene() {
    cQelSeatUnits::kill(mpBackground);
    mpBackground.set(startScheduler(kFinalAttackScene, true));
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
    // The cut's units join the seat; its camera takes the seat's viewport,
    // its sound unit gives the cues.
    cUnit* found = cQelSeatUnits::adoptSchedulerUnits(cut, mGroups, cQelSeatUnits::modeLayer(mSeat),
                                                      cQelSeatUnits::modeViewport(mSeat));
    // The first sound unit found is kept while the link is filled.
    if (!mpSoundCue.get() && found) mpSoundCue.set(found);
    if (auto* cue = cQelSeatUnits::as<uQelSchedulerSound>(mpSoundCue)) {
        // Cues fire on a change, not on each frame: a PLAY cue held for 30 frames sends one
        // request, and a switch to STOP with the same number sends one stop. The number -1 makes
        // no sound but is remembered, so the same cue can play again after it.
        if (cue->mSoundId != mLastCueNumber || cue->mPlayType != mLastCueKind) {
            if (cue->mSoundId != -1) {
                if (cue->mPlayType == uQelSchedulerSound::PLAY) playModeSe(cue->mSoundId);
                if (cue->mPlayType == uQelSchedulerSound::STOP) stopModeSe(cue->mSoundId);
            }
            mLastCueNumber = cue->mSoundId;
            mLastCueKind = cue->mPlayType;
        }
    }
}
