/*
 * Runs the jackpot event's timelines as scheduler units on one move line and holds links to the
 * current cut, the background and the final attack's camera. A cut goes through startTimeline,
 * which loads the path, adds the unit and searches its tracks for a camera to show and a sound cue
 * to follow. update then turns a change of that cue into a play or stop request. A cut that fails
 * to start sets mCutMissing, which makes the queries answer as if it were over.
 */
#include "game/center/modes/cQelJpCenterScheduler.h"

#include <math.h>

#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uMotionCamera.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/uQelSchedulerSound.h"

VX_DTI_DEFINE(cQelJpCenterScheduler, VxObject, 0);

namespace {
// The index is the cut number, not the number in the file name: cut 1 plays cut002 and cut 10
// plays cut013. Entry 0 is the background that playResultBackground loops.
const char* const kCutPaths[cQelJpCenterScheduler::kCuts] = {
    "ct\\jp\\sch\\result_bg\\result_bg", "ct\\jp\\sch\\cut002\\cut002", "ct\\jp\\sch\\cut003\\cut003",
    "ct\\jp\\sch\\cut004\\cut004",       "ct\\jp\\sch\\op\\op_top_all", "ct\\jp\\sch\\op\\op_below_all",
    "ct\\jp\\sch\\cut007\\cut007",       "ct\\jp\\sch\\cut008\\cut008", "ct\\jp\\sch\\cut009\\cut009",
    "ct\\jp\\sch\\cut010\\cut010",       "ct\\jp\\sch\\cut013\\cut013", "ct\\jp\\sch\\cut014\\cut014"};
const char* const kFinalAttack = "st\\jp\\bg\\final_attack\\sch\\final_attack";
const char* const kFinalCamera = "ct\\jp\\cam\\game\\game";
constexpr s32 kJpCenterSchedulerLastSceneSe = 78;

// The cast is unchecked, so callers pass a unit already known to be a uCamera.
void makeCurrent(cUnit* camera) {
    if (camera) cQelViewControl::showCamera(static_cast<uCamera*>(camera));
}
}  // namespace

const char* cQelJpCenterScheduler::cutPath(s32 n) {
    return n >= 0 && n < static_cast<s32>(kCuts) ? kCutPaths[n] : nullptr;
}

cQelSoundCenter* cQelJpCenterScheduler::sound() const { return mpSound ? mpSound : cQelSoundCenter::getInstance(); }

uScheduler* cQelJpCenterScheduler::startTimeline(const char* path, bool loop, bool searchTracks) {
    sUnit* units = sUnit::getInstance();
    auto* t = path ? static_cast<rScheduler*>(qelJpPanel::load(&rScheduler::DTI, path)) : nullptr;
    if (!t || !units) {
        qelJpPanel::release(t);
        return nullptr;
    }
    auto* s = new uScheduler();
    s->setScheduler(t);
    t->release();
    s->setPause(false);
    s->mLoop = loop;
    s->setDrawView(qelJpPanel::kView);
    // A refused unit has no other owner, so it is deleted here.
    if (!units->addUnit(kLine, s, qelJpPanel::kGroups)) {
        delete s;
        return nullptr;
    }
    s->move();
    for (u32 i = 0; i < s->getUnitTrackNum(); ++i) {
        cUnit* object = s->getTrackObject(i);
        if (!object) continue;
        object->setDrawView(qelJpPanel::kView);
        units->setUnitGroups(object, qelJpPanel::kGroups);
        if (!searchTracks) continue;
        if (object->as<uCamera>()) makeCurrent(object);
        if (object->as<uQelSchedulerSound>()) mSoundCue = object;
    }
    return s;
}

// Forgetting the last cue lets a new cut play the same sound the previous one ended on. A number
// outside 0 to 11 has no path, so nothing starts and the cut counts as missing.
void cQelJpCenterScheduler::playCut(s32 n) {
    mSoundCue = nullptr;
    mCueSound = -1;
    mCueType = uQelSchedulerSound::PLAY;
    qelJpPanel::kill(mCurrentCut);
    uScheduler* cut = startTimeline(cutPath(n), false, true);
    mCurrentCut = cut;
    mCutMissing = cut == nullptr;
}

void cQelJpCenterScheduler::playFinalAttack() {
    qelJpPanel::kill(mBackground);
    qelJpPanel::kill(mCameraMotion);
    if (sUnit* units = sUnit::getInstance()) {
        auto* list = static_cast<rCameraList*>(qelJpPanel::load(&rCameraList::DTI, kFinalCamera));
        if (list) {
            auto* camera = new uMotionCamera();
            camera->setCameraList(list);
            list->release();
            camera->mCut = 0;
            camera->setDrawView(qelJpPanel::kView);
            if (units->addUnit(10, camera, qelJpPanel::kGroups)) {
                mCameraMotion = camera;
                makeCurrent(camera);
            } else {
                delete camera;
            }
        }
    }
    // No track search here: a camera inside the timeline must not replace the motion camera just
    // shown.
    mBackground = startTimeline(kFinalAttack, false, false);
    qelJpPanel::kill(mCurrentCut);
    // With the cut killed and the flag cleared, isCutFinished answers false and getCutFrame 0
    // until the next playCut.
    mCutMissing = false;
}

void cQelJpCenterScheduler::playResultBackground() {
    qelJpPanel::kill(mBackground);
    uScheduler* bg = startTimeline(kCutPaths[0], true, false);
    mBackground = bg;
    if (!bg) return;
    // Cameras are picked here because startTimeline's own search would also take over mSoundCue.
    for (u32 i = 0; i < bg->getUnitTrackNum(); ++i)
        if (cUnit* object = bg->getTrackObject(i); object && object->as<uCamera>()) makeCurrent(object);
}

void cQelJpCenterScheduler::killBackgrounds() {
    qelJpPanel::kill(mBackground);
    qelJpPanel::kill(mCurrentCut);
    mSoundCue = nullptr;
    mCutMissing = false;
}

s32 cQelJpCenterScheduler::getCutFrame() const {
    const auto* cut = static_cast<const uScheduler*>(mCurrentCut.get());
    // A missing cut reports a very late frame, so a caller waiting for a lower frame number goes
    // on.
    if (!cut) return mCutMissing ? 100000 : 0;
    return cut->mFrame > 0.0f ? static_cast<s32>(cut->mFrame) : 0;
}

bool cQelJpCenterScheduler::isCutFinished() const {
    const auto* cut = static_cast<const uScheduler*>(mCurrentCut.get());
    if (!cut) return mCutMissing;
    // Rounding lets frame 299.5 reach an end of 300, where getCutFrame still truncates to 299.
    return lroundf(cut->mFrame) >= static_cast<long>(cut->getEndFrame());
}

void cQelJpCenterScheduler::update() {
    auto* cue = mSoundCue.get() ? mSoundCue->as<uQelSchedulerSound>() : nullptr;
    if (!mCurrentCut.get() || !cue) return;
    // A cue holds its values over many frames: id 12 with PLAY is requested once, and a later
    // change to STOP with the same id gets past this test.
    if (cue->mSoundId == mCueSound && cue->mPlayType == mCueType) return;
    if (cue->mSoundId != -1 && cue->mSoundId <= kJpCenterSchedulerLastSceneSe)
        if (cQelSoundCenter* s = sound()) {
            if (cue->mPlayType == uQelSchedulerSound::PLAY) s->playEventSe(cue->mSoundId);
            if (cue->mPlayType == uQelSchedulerSound::STOP) s->stopEventSe(cue->mSoundId);
        }
    mCueSound = cue->mSoundId;
    mCueType = cue->mPlayType;
}
