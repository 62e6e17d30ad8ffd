// The roulette, in sections:
//
//   Operations
//   Helpers
//   The frame
//   Idle show and productions
//   Ball-in, revival, chase and boss generation

#include "game/center/roulette/cQelRoulette.h"

#include <cmath>
#include <cstdio>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/roulette/uQelRouletteBallIn.h"
#include "game/center/roulette/uQelRouletteDraskGeneration.h"
#include "game/center/roulette/uQelRouletteField.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelSchedulerSound.h"
#include "game/common/uQelWipeCenter.h"

VX_DTI_DEFINE(cQelRoulette, cQelGameBase, 0);

namespace {
constexpr const char* kModel = "chr\\obj\\pocket\\mod\\pocket";
constexpr const char* kBigModel = "chr\\obj\\pocket\\mod\\big2\\pocket_big2";
constexpr const char* kMotions = "chr\\obj\\pocket\\mot\\pocket";
// Indexed by openDim: layout 0 for kind 0, layout 1 for every other kind.
constexpr const char* kDimLayout[2] = {"ct\\cmn\\sceneeff\\gui\\dim", "ct\\cmn\\sceneeff\\gui\\dim_z"};
// Two timelines for each pocket kind 0-3, at 2 x kind and 2 x kind + 1; runRevival relies on this
// order.
constexpr const char* kRevival[cQelRoulette::kRevivals] = {
    "ct\\rlt\\revival_pocket\\sch\\revival_tobin_00", "ct\\rlt\\revival_pocket\\sch\\revival_tobin_01",
    "ct\\rlt\\revival_pocket\\sch\\revival_garvo_00", "ct\\rlt\\revival_pocket\\sch\\revival_garvo_01",
    "ct\\rlt\\revival_pocket\\sch\\revival_selka_00", "ct\\rlt\\revival_pocket\\sch\\revival_selka_01",
    "ct\\rlt\\revival_pocket\\sch\\revival_rumbo_00", "ct\\rlt\\revival_pocket\\sch\\revival_rumbo_01"};
// The order matters, since the steps pick by index: 0-1 serve the chase and idle event 2, 2 serves
// event 3, 3 serves event 4, 4-7 are played one after another by event 5, and kProductionTable
// names 8-17.
constexpr const char* kProduction[cQelRoulette::kProductions] = {
    "ct\\rlt\\nigiyakasi\\event_wendo\\sch\\wendo_00",
    "ct\\rlt\\nigiyakasi\\event_wendo\\sch\\wendo_01",
    "ct\\rlt\\nigiyakasi\\event_moffo\\sch\\moffo",
    "ct\\rlt\\nigiyakasi\\event_fint\\sch\\fint",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_tobin_00",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_garvo_00",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_selka_00",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_rumbo_00",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_00",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_01",
    "ct\\rlt\\roulette_boss\\event_jibbo\\sch\\jibbo_00",
    "ct\\rlt\\roulette_boss\\event_jibbo\\sch\\jibbo_01",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_00",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_01",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_00_not",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_01_not",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_00_not",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_01_not"};
// Entries 0-3 go to the normal pockets and 5-8 to the big ones in the same order; entry 4 is the
// panel effect, set once in init and kept for both sizes.
constexpr const char* kEffect[cQelRoulette::kEffects] = {"eff\\cmn\\efl\\ef_c_pocket00",
                                                         "eff\\cmn\\efl\\ef_c_pocket01",
                                                         "eff\\cmn\\efl\\ef_c_pocket02",
                                                         "eff\\cmn\\efl\\ef_c_pocket04",
                                                         "eff\\kinkyu\\efl\\ef_kinkyu_wt01_panel00",
                                                         "eff\\cmn\\efl\\ef_c_pocket00_big",
                                                         "eff\\cmn\\efl\\ef_c_pocket01_big",
                                                         "eff\\cmn\\efl\\ef_c_pocket02_big",
                                                         "eff\\cmn\\efl\\ef_c_pocket04_big"};

// The timelines of productions 1-6 for r0 = 1 and r0 = 0, their start
// sounds (-1 none), result voices and closing voices by count.
struct Production {
    u32 mTimeline[2];
    s32 mSe;
    s32 mVoice;
    // Stays -1 for kinds 1-3, which end on voice 412 and never reach the step that plays a result.
    s32 mResult;
};
constexpr Production kProductionTable[6] = {{{14, 15}, 93, 437, -1},  {{10, 11}, 94, 439, -1},
                                            {{16, 17}, -1, 438, -1},  {{8, 9}, 92, 437, 363},
                                            {{10, 11}, 94, 439, 364}, {{12, 13}, -1, 438, 365}};

// Gives the voice for how many pockets a production of kind 4-6 took, or -1 when the kind or count
// has none; runProduction then repeats its last voice. Kind 4 with count 3 gives 421. Kind 5
// groups its counts by three, so count 7 gives kSweep[2], voice 427, the same voice kind 6 gives
// for count 2.
s32 closingVoice(s32 kind, s32 count) {
    // The last two numbers are not in ascending order, so this cannot be replaced by 424 plus the
    // index.
    static constexpr s32 kSweep[4] = {424, 425, 427, 426};
    if (kind == 4) return count >= 0 && count <= 5 ? 418 + count : -1;
    if (kind == 5) return count >= 0 && count <= 11 ? kSweep[count / 3] : -1;
    if (kind == 6) return count >= 0 && count <= 3 ? kSweep[count] : -1;
    return -1;
}

// A resource the resource set does not hold is left out (a message names
// it): the roulette's states still run, and what it would show is not shown.
cResource* loadOrDie(const VxDTI* type, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(type, path, sResource::REQ_LOAD_NOW) : nullptr;
    // The callers cast the result without a check of their own, so a resource of another type is
    // dropped here and treated as missing. The reference returned otherwise belongs to the caller,
    // who must release it.
    if (r && !r->isKindOf(type)) {
        r->release();
        r = nullptr;
    }
    if (!r && resources) qelCenterUnits::reportMissing("cQelRoulette", path);
    return r;
}

// Whether the resource set holds the layout (kept loaded by the caller's
// later binding).
bool lookUpLayout(const char* path) {
    cResource* r = loadOrDie(&rGUI::DTI, path);
    if (!r) return false;
    r->release();
    return true;
}

template <class T>
void releaseResource(T*& r) {
    // Clearing the pointer lets the same member be released again later without effect, which
    // end() needs when the destructor runs it a second time.
    if (r) r->release();
    r = nullptr;
}
}  // namespace

cQelRoulette::cQelRoulette(cQelDataCenter* data) : mpData(data) {
    // The pointer may still be null after this. The methods that read it therefore test it each
    // time and fall back to kind 0 or to zero counts.
    if (!mpData)
        if (cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance()) mpData = flow->getDataCenter();
}

cQelRoulette::~cQelRoulette() { end(); }

// Null for an index past the last pocket and also for a pocket that init could not create, so each
// caller tests the result and leaves such a pocket out.
uQelRoulettePocket* cQelRoulette::getPocket(u32 i) const {
    return i < kPockets ? static_cast<uQelRoulettePocket*>(mPocket[i].get()) : nullptr;
}

// Creates the pockets, the field and the ball-in unit, and loads the timelines that later steps
// start. It returns true even when something is missing: the links stay empty and the steps treat
// an empty link as finished.
bool cQelRoulette::init() {
    mDraskGenerated = false;
    mLastState = 0;
    mpModel = static_cast<rModel*>(loadOrDie(&rModel::DTI, kModel));
    mpMotions = static_cast<rMotionList*>(loadOrDie(&rMotionList::DTI, kMotions));
    for (u32 i = 0; i < kEffects; ++i)
        mpPocketEffect[i] = static_cast<rEffectList*>(loadOrDie(&rEffectList::DTI, kEffect[i]));
    sUnit* units = sUnit::getInstance();
    for (u32 i = 0; i < kPockets && units && mpModel; ++i) {
        auto* pocket = new uQelRoulettePocket();
        pocket->setModel(mpModel);
        pocket->setMotionList(0, mpMotions);
        // Pockets stand 20 degrees apart, so pocket 9 gets 180 degrees, straight across from
        // pocket 0. The sweep uses this to change opposite pairs.
        pocket->mBaseAngle = static_cast<f32>(i) * 20.0f * kVxDegToRad;
        pocket->mHeight = -static_cast<f32>(i);
        pocket->setEffectLists(mpPocketEffect[0], mpPocketEffect[1], mpPocketEffect[2], mpPocketEffect[3]);
        pocket->setPanelEffectList(mpPocketEffect[4]);
        // A unit the unit system refuses is still owned here, so it is deleted and its link left
        // empty. The field, the ball-in window, the timelines and the dim follow the same rule.
        if (!units->addUnit(kMoveLine, pocket, kGroup)) {
            delete pocket;
            continue;
        }
        // Starts from the previous pocket values rather than the current ones, which flipFromData
        // and refreshPocketKinds read.
        pocket->setKindNow(mpData ? static_cast<s32>(mpData->getPrevPocketValue(i)) : 0);
        mPocket[i] = pocket;
    }
    if (units) {
        auto* field = new uQelRouletteField();
        if (units->addUnit(kMoveLine, field, kGroup))
            mField = field;
        else
            delete field;
    }
    if (units) {
        auto* ballIn = new uQelRouletteBallIn();
        ballIn->loadLayouts();
        if (units->addUnit(kMoveLine, ballIn, kGroup))
            mBallIn = ballIn;
        else
            delete ballIn;
    }
    // Only init's own references are dropped. The effect lists stay loaded until end(), because
    // the change to big pockets and back hands them out again.
    releaseResource(mpModel);
    releaseResource(mpMotions);
    for (u32 i = 0; i < kRevivals; ++i)
        mpRevival[i] = static_cast<rScheduler*>(loadOrDie(&rScheduler::DTI, kRevival[i]));
    for (u32 i = 0; i < kProductions; ++i)
        mpProduction[i] = static_cast<rScheduler*>(loadOrDie(&rScheduler::DTI, kProduction[i]));
    return true;
}

// Ending the two timelines also puts the viewport's saved camera back. Every unit link and
// resource pointer is cleared on the way, so the destructor can call this after an explicit end()
// and find nothing left.
void cQelRoulette::end() {
    for (auto*& r : mpRevival) releaseResource(r);
    for (auto*& r : mpProduction) releaseResource(r);
    killUnit(mWipe);
    endTimeline(mProduction);
    endTimeline(mRevival);
    killUnit(mBallIn);
    killUnit(mField);
    killUnit(mDraskGeneration);
    killUnit(mDim);
    for (auto& p : mPocket) killUnit(p);
    for (auto*& r : mpPocketEffect) releaseResource(r);
    releaseResource(mpModel);
    releaseResource(mpMotions);
}

void cQelRoulette::killUnit(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

// ---- Operations ----

void cQelRoulette::setBallIn(s32 pocket, s32 target, bool) {
    // The ball is recorded twice: mBallPocket serves runBallIn, while the queue serves
    // runQueuedBallIn. The queue takes it in the first slot holding -1; when no slot is free the
    // queue stays as it is and only the two members change.
    mBallPocket = pocket;
    mTargetPocket = target;
    for (s32& q : mBallQueue)
        if (q == -1) {
            q = pocket;
            break;
        }
}

// Moves every entry one place forward and marks the last slot empty, so 5, 12, -1 becomes 12, -1,
// -1. An empty queue stays empty.
void cQelRoulette::popQueue() {
    for (u32 i = 0; i + 1 < kQueue; ++i) mBallQueue[i] = mBallQueue[i + 1];
    mBallQueue[kQueue - 1] = -1;
}

uQelRouletteBallIn* cQelRoulette::getBallIn() const { return static_cast<uQelRouletteBallIn*>(mBallIn.get()); }

uQelRouletteField* cQelRoulette::getField() const { return static_cast<uQelRouletteField*>(mField.get()); }

uQelRouletteDraskGeneration* cQelRoulette::getDraskGeneration() const {
    return static_cast<uQelRouletteDraskGeneration*>(mDraskGeneration.get());
}

void cQelRoulette::resetBallIn() {
    if (uQelRouletteBallIn* b = getBallIn()) b->reset();
}

void cQelRoulette::showBallIn(s32 kind, f32 angle) {
    if (uQelRouletteBallIn* b = getBallIn()) {
        // The window needs the wheel's present angle before it opens, since the angle passed to
        // show is relative to the wheel.
        b->mWheelAngle = mWheelAngle;
        b->show(kind, angle);
    }
}

void cQelRoulette::startBallInCycle(s32 mode) {
    if (uQelRouletteBallIn* b = getBallIn()) b->startCycle(mode);
}

void cQelRoulette::closeBallInWindow() {
    if (uQelRouletteBallIn* b = getBallIn()) b->closeWindow();
}

bool cQelRoulette::isBallInWindowGone() const {
    const uQelRouletteBallIn* b = getBallIn();
    // A missing ball-in unit counts as gone; otherwise the steps that wait for the window would
    // never complete.
    return !b || b->isWindowGone();
}

// Asks the idle show to finish. During the pause between patterns it sets pattern 0, which
// runPattern reports as done at once, so the closing sweep follows directly. A pattern under way
// keeps its number and stage, so that its raised pockets are lowered before the sweep starts.
void cQelRoulette::endIdleShow() {
    if (mStep == Step::IdleWait) {
        mCounter = 0;
        mPattern = 0;
    }
    mStep = Step::IdleLastPattern;
}

bool cQelRoulette::isAnyPocketChanging() const {
    for (u32 i = 0; i < kPockets; ++i)
        if (const uQelRoulettePocket* p = getPocket(i); p && p->isChanging()) return true;
    return false;
}

void cQelRoulette::refreshPocketKinds() {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i))
            p->setKindNow(mpData ? static_cast<s32>(mpData->getPocketValue(i)) : 0);
}

// Brings the pockets to the current values through setKind, whose change the steps then await with
// isAnyPocketChanging; refreshPocketKinds uses setKindNow for the same values. Without data every
// pocket goes to kind 0.
void cQelRoulette::flipFromData(bool force) {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i))
            p->setKind(mpData ? static_cast<s32>(mpData->getPocketValue(i)) : 0, force);
}

void cQelRoulette::setPocketsFromData(bool force) { flipFromData(force); }

// The pocket numbered `except` is left alone; -1 matches no index, so it leaves out none.
void cQelRoulette::flipAll(s32 kind, bool force, s32 except) {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i); p && static_cast<s32>(i) != except) p->setKind(kind, force);
}

void cQelRoulette::setPocketsVisible(bool on) {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) p->setVisible(on);
}

void cQelRoulette::playPocketsEmergency() {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) p->playEmergencyPanel();
}

void cQelRoulette::hidePocketAttackPoints() {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) {
            if (cUnit* u = p->mAttackPoint.get()) u->kill();
            p->mAttackPoint = nullptr;
        }
}

void cQelRoulette::showPocketAttackPoints() {
    // Attack points belong to game type 4 while the mode has not succeeded. The callers may
    // therefore ask without testing, though runBallIn repeats the test for its hide calls.
    if (mGameType != 4 || flagB()) return;
    u32 counts[4] = {};
    if (mpData)
        counts[0] = mpData->getCenterCount1(), counts[1] = mpData->getCenterCount0(),
        counts[2] = mpData->getCenterCount2(), counts[3] = mpData->getCenterCount3();
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) p->showAttackPoint(i, counts);
}

// Undoes what production 7 did to the pockets: model, effect lists and size flag. It does nothing
// while the pockets are normal, so it can be called without knowing which size is shown.
void cQelRoulette::restoreNormalPockets() {
    if (mBigPockets) {
        rModel* model = static_cast<rModel*>(loadOrDie(&rModel::DTI, kModel));
        for (u32 i = 0; i < kPockets && model; ++i)
            if (uQelRoulettePocket* p = getPocket(i)) {
                p->setModel(model);
                p->setEffectLists(mpPocketEffect[0], mpPocketEffect[1], mpPocketEffect[2], mpPocketEffect[3]);
                p->setBig(false);
            }
        if (model) model->release();
    }
    mBigPockets = false;
}

s32 cQelRoulette::pocketUnder(f32 degrees) const {
    // Pocket i covers the 20 degrees centred on its screen angle; a border
    // goes to the lower index.
    const f32 wheel = mWheelAngle / kVxDegToRad;
    f32 best = 1.0e9f;
    s32 pocket = 0;
    for (s32 i = 0; i < static_cast<s32>(kPockets); ++i) {
        // Folds the difference into 0-180 degrees. With the wheel at 350 and a direction of 0,
        // pocket 0 differs by 350, which becomes 10, and pocket 1 by 370, which also becomes 10.
        f32 d = std::fmod(std::fabs(static_cast<f32>(i) * 20.0f + wheel - degrees), 360.0f);
        if (d > 180.0f) d = 360.0f - d;
        // The small margin makes a tie stay with the pocket found first despite rounding; in the
        // case above pocket 0 wins.
        if (d < best - 1.0e-4f) {
            best = d;
            pocket = i;
        }
    }
    return pocket;
}

// ---- Helpers ----

bool cQelRoulette::flagB() const { return mpData && mpData->isModeSucceeded(); }

// Multiplying by about 2^-32 brings a 32-bit number into the range 0 to 1. The conversion to f32
// rounds the largest numbers up, so 1 itself can come out; the chains of thresholds that use this
// end in a plain else, which covers it.
f32 cQelRoulette::uniform() const { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

u32 cQelRoulette::randomBit() const { return gRandom.next() & 1u; }

void cQelRoulette::playSe(s32 n) const {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(n);
}

void cQelRoulette::playVoice(s32 n) {
    // Remembered even when there is no sound center, because later steps wait on mVoiceNo and
    // choose their next step by it.
    mVoiceNo = n;
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playVoice(n);
}

bool cQelRoulette::isVoiceDone(s32 n) const {
    const cQelSoundCenter* s = cQelSoundCenter::getInstance();
    // Without a sound center a voice counts as finished, so the productions still run through to
    // their end in silence.
    return !s || s->isVoiceDone(n);
}

// Replaces whatever the link holds by a new run of the timeline and lends the viewport to the
// timeline's camera. When the timeline or the unit system is missing the link stays empty, which
// isTimelineEnd reports as ended, so the calling step simply moves on.
void cQelRoulette::startTimeline(UnitLink& link, rScheduler* timeline, u32 viewport) {
    mSoundTrack = nullptr;
    // This must come before the camera is saved below: it puts the earlier camera back first, so
    // the one saved is the viewport's own and not that of the timeline just replaced.
    endTimeline(link);
    sUnit* units = sUnit::getInstance();
    if (!timeline || !units) return;
    auto* scheduler = new uScheduler();
    scheduler->setScheduler(timeline);
    scheduler->mLoop = false;
    if (!units->addUnit(5, scheduler, kGroup)) {
        delete scheduler;
        return;
    }
    link = scheduler;
    // Frame 0 is applied at once, still paused, so that the track objects
    // exist; the timeline then runs from frame 0 without applying it twice.
    scheduler->mPause = true;
    scheduler->move();
    scheduler->mPause = false;
    sCamera* cameras = sCamera::getInstance();
    // Saved only when nothing is held yet, and before the loop below gives the viewport a track's
    // camera. A second save would overwrite the camera that has to be restored.
    if (cameras && mSavedViewport < 0) {
        mSavedViewport = static_cast<s32>(viewport);
        mSavedCamera = cameras->getViewportCamera(viewport);
    }
    // The tracks' objects join the roulette's group here. If several tracks hold cameras, the last
    // one gets the viewport; likewise the last sound track is the one relayTrackSound follows.
    for (u32 i = 0; i < scheduler->getUnitTrackNum(); ++i) {
        cUnit* object = scheduler->getTrackObject(i);
        if (!object) continue;
        units->setUnitGroups(object, kGroup);
        if (auto* camera = object->as<uCamera>(); camera && cameras) cameras->setViewportCamera(viewport, camera);
        if (object->as<uQelSchedulerSound>()) mSoundTrack = object;
    }
}

// Restores the viewport's camera once; -1 marks that nothing is saved, so further calls do
// nothing. Steps also call it right after startTimeline when the timeline's objects should be seen
// through the camera that was there before.
void cQelRoulette::giveCameraBack() {
    if (mSavedViewport < 0) return;
    if (sCamera* cameras = sCamera::getInstance())
        cameras->setViewportCamera(static_cast<u32>(mSavedViewport), static_cast<uCamera*>(mSavedCamera.get()));
    mSavedCamera = nullptr;
    mSavedViewport = -1;
}

// One saved camera serves both mProduction and mRevival, so ending either timeline restores it.
void cQelRoulette::endTimeline(UnitLink& link) {
    killUnit(link);
    giveCameraBack();
}

// The sound track's number and play type are latched; each change asks
// for the sound once (number -1 asks for nothing).
void cQelRoulette::relayTrackSound() {
    const auto* track = static_cast<const uQelSchedulerSound*>(mSoundTrack.get());
    if (!track) return;
    // Number and play type are compared together. A track going 95, 95 asks once, while 95, -1, 95
    // asks twice, because the -1 is latched in between.
    if (track->mSoundId == mTrackSound && track->mPlayType == mTrackPlayType) return;
    cQelSoundCenter* sound = cQelSoundCenter::getInstance();
    if (track->mSoundId != -1 && sound) {
        // Play type 0 at the effect volume, 1 at the bank's own level.
        if (track->mPlayType == 0)
            sound->playSe(track->mSoundId);
        else if (track->mPlayType == 1)
            sound->playSeUnscaled(track->mSoundId);
    }
    mTrackSound = track->mSoundId;
    mTrackPlayType = track->mPlayType;
}

bool cQelRoulette::isTimelineEnd(const UnitLink& link) const {
    const auto* scheduler = static_cast<const uScheduler*>(link.get());
    // The frame is rounded, so with an end frame of 120 the timeline ends at 119.5 but not at
    // 119.4. An empty link counts as ended, which keeps the steps moving when a timeline could not
    // start.
    return !scheduler || std::lround(scheduler->mFrame) >= static_cast<long>(scheduler->getEndFrame());
}

// Replaces the dim by a new one. If the layout or the unit system is missing, mDim stays empty and
// isDimShown answers true, so the waiting steps go on without it. The frame count restarts because
// runProduction measures its pause with it.
void cQelRoulette::openDim(s32 kind) {
    mDimFrames = 0;
    killUnit(mDim);
    if (kind == 0) playSe(73);
    sResource* resources = sResource::getInstance();
    sUnit* units = sUnit::getInstance();
    cResource* r =
        resources ? resources->getResource(&rGUI::DTI, kDimLayout[kind ? 1 : 0], sResource::REQ_LOAD_NOW) : nullptr;
    if (!r || !units) {
        if (r) r->release();
        return;
    }
    if (!r->isKindOf(&rGUI::DTI)) {
        r->release();
        return;
    }
    auto* dim = new uExtGUIInstantDisp();
    if (kind == 0) {
        dim->setPriority(500);
        dim->setScreenLayer(10);
    }
    dim->setResource(static_cast<rGUI*>(r));
    // getResource gave a reference for this method; it is released once the display has been
    // handed the layout.
    r->release();
    dim->setPart(0, "insanm");
    dim->setPosition(512.0f, 384.0f);
    if (!units->addUnit(13, dim, kGroup)) {
        delete dim;
        return;
    }
    dim->open();
    mDim = dim;
}

bool cQelRoulette::isDimShown() const {
    const auto* dim = static_cast<const uExtGUIInstantDisp*>(mDim.get());
    return !dim || dim->isOpen();
}

void cQelRoulette::closeDim() {
    // Only asks the display to close. The unit stays linked until killUnit removes it, in
    // runProduction, the next openDim or end().
    if (auto* dim = static_cast<uExtGUIInstantDisp*>(mDim.get())) dim->close();
}

// Brings the pockets to the current values in opposite pairs, one pair every 10 frames: 0 and 9 on
// frame 0, 1 and 10 on frame 10, up to 8 and 17 on frame 80. Only after the last pair does it
// start to wait for the changes, and it returns true when they are over. mSweepFrame and
// mSweepIndex must both be 0 before the first call.
bool cQelRoulette::sweep() {
    if (mSweepIndex < 9) {
        if (mSweepFrame % 10 == 0) {
            for (u32 i : {mSweepIndex, mSweepIndex + 9})
                if (uQelRoulettePocket* p = getPocket(i))
                    p->setKind(mpData ? static_cast<s32>(mpData->getPocketValue(i)) : 0, true);
            playSe(8);
            ++mSweepIndex;
        }
        ++mSweepFrame;
        return false;
    }
    return !isAnyPocketChanging();
}

// Runs one idle pattern a stage at a time and returns true once it is over. Patterns 1 and 2
// change kinds, 3 and 4 spin; 5 is the sweep, and other numbers are over at once. mCounter holds
// the stage here, so the caller must set it to 0 before a new pattern.
bool cQelRoulette::runPattern(s32 pattern) {
    if (pattern == 5) return sweep();
    if (pattern < 1 || pattern > 4) return true;
    // Patterns 1 and 3 take the even pockets, 2 and 4 the odd ones, so neighbours never move in
    // the same pattern.
    const u32 first = (pattern == 1 || pattern == 3) ? 0 : 1;
    auto chosen = [&](auto fn) {
        for (u32 i = first; i < kPockets; i += 2)
            if (uQelRoulettePocket* p = getPocket(i)) fn(p);
    };
    auto noneMoving = [&] {
        // Missing pockets are passed over and so count as still; a pattern with no pockets runs
        // straight through its stages.
        bool still = true;
        chosen([&](uQelRoulettePocket* p) { still = still && p->isStill(); });
        return still;
    };
    // The chosen pockets rise, change (or spin), lower, and settle.
    enum : u32 { kRaise, kChange, kLower, kSettle };
    switch (mCounter) {
        case kRaise:
            chosen([](uQelRoulettePocket* p) { p->raise(); });
            mCounter = kChange;
            return false;
        case kChange:
            if (!noneMoving()) return false;
            if (pattern <= 2) {
                // These kinds are random and for show only. The sweep that closes the idle show
                // puts the real values back.
                chosen([&](uQelRoulettePocket* p) { p->setKind(static_cast<s32>(gRandom.next() % 4), true); });
                playSe(9);
            } else {
                chosen([&](uQelRoulettePocket* p) { p->startSpin(pattern == 4); });
            }
            mCounter = kLower;
            return false;
        case kLower:
            // A change of kind and a spin are followed by different tests: patterns 1 and 2 wait
            // until no pocket is changing, 3 and 4 until the chosen pockets stand still. Lowering
            // earlier would cut into the motion.
            if (pattern <= 2 ? isAnyPocketChanging() : !noneMoving()) return false;
            chosen([](uQelRoulettePocket* p) { p->lower(); });
            mCounter = kSettle;
            return false;
        // The stage does not advance any more; the caller starts the next pattern by clearing
        // mCounter.
        default: return noneMoving();
    }
}

// Compares the counts with those shown last, so the sound comes only with a real change and only
// when asked for. The points themselves are shown again in either case, and the counts are stored
// last so that the comparison sees the old ones.
void cQelRoulette::showBossCounts(bool sound) {
    if (mGameType != 4 || flagB() || !mpData) return;
    const u32 counts[4] = {mpData->getCenterCount1(), mpData->getCenterCount0(), mpData->getCenterCount2(),
                           mpData->getCenterCount3()};
    bool changed = false;
    for (u32 i = 0; i < 4; ++i) changed = changed || counts[i] != mBossCount[i];
    if (sound && changed) playSe(46);
    showPocketAttackPoints();
    for (u32 i = 0; i < 4; ++i) mBossCount[i] = counts[i];
}

// ---- The frame ----

void cQelRoulette::update() {
    // Without the wheel's interface the last known angle is kept. The pockets get the angle before
    // the step runs, so everything started in this frame agrees on it.
    if (sQelCenterSerialInterface::cKurun* kurun = sQelCenterSerialInterface::getKurun())
        mWheelAngle = kurun->getAngle();
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) p->mWheelAngle = mWheelAngle;
    // A new command is entered and run in the same frame: enter only picks the first step, or does
    // a one-shot action, and run then carries the command on frame by frame.
    if (mState != mLastState) {
        enter(mState);
        mLastState = mState;
    }
    run(mState);
    // Comes after run so that a timeline started in this frame can have its first sound relayed at
    // once, frame 0 having been applied already by startTimeline.
    relayTrackSound();
}

void cQelRoulette::complete() {
    mStep = Step::Idle;
    // A command asked again right after its completion runs its entry again.
    mLastState = 0;
    resetStep();
}

void cQelRoulette::enter(s32 command) {
    switch (command) {
        case kIdleShow:
            resetBallIn();
            mStep = Step::IdleWait;
            mPattern = 1;
            break;
        case kProductionShow: mProductionStep = ProductionStep::Start; break;
        case kNormalBallIn:
        case kBossBallIn:
        case kEmergencyBallIn:
        case kLuckyBallIn:
            if (uQelRouletteDraskGeneration* d = getDraskGeneration()) d->dismiss();
            resetBallIn();
            // Normal and lucky ball-ins first choose a cycle for the window. Boss and emergency
            // ball-ins skip that and wait for the ball directly.
            mStep = (command == kNormalBallIn || command == kLuckyBallIn) ? Step::BallInStart : Step::WaitBall;
            break;
        case kNormalRevival:
        case kEmergencyRevival:
            // The normal and emergency revivals dim the screen first and wait for it; the boss
            // revival below starts without a dim.
            openDim(1);
            mStep = Step::RevivalWaitDim;
            break;
        case kBossRevival: mStep = Step::RevivalStart; break;
        case kChase: mStep = Step::ChaseStart; break;
        case kNormalBossGeneration:
        case kBossBattleGeneration:
        case kEmergencyBossGeneration:
        case kLuckyBossGeneration:
            mDraskGenerated = false;
            mStep = Step::BossKill;
            break;
        case kBossCounts:
        // The whole work is done here, as for kBossLeaves: run has no case for these commands and
        // completes them in the same frame.
        case kBossCountsChanged: showBossCounts(command == kBossCountsChanged); break;
        case kBossLeaves: hidePocketAttackPoints(); break;
        // sweep() carries on from these counters, so a stale index of 9 would skip the whole
        // sweep.
        case kLuckySweep: mCounter = mSweepFrame = mSweepIndex = 0; break;
        default: break;
    }
}

void cQelRoulette::run(s32 command) {
    switch (command) {
        case kNone: break;
        case kIdleShow: runIdleShow(); break;
        case kProductionShow: runProduction(); break;
        case kNormalBallIn:
        case kBossBallIn:
        case kEmergencyBallIn: runBallIn(command); break;
        case kLuckyBallIn: runQueuedBallIn(); break;
        case kNormalRevival:
        case kEmergencyRevival:
        case kBossRevival: runRevival(command); break;
        case kChase: runChase(); break;
        case kNormalBossGeneration:
        case kBossBattleGeneration:
        case kEmergencyBossGeneration: runBossGeneration(); break;
        case kLuckySweep:
            if (sweep()) complete();
            break;
        case kLuckyOpen:
            // The pockets were set changing elsewhere; this command only waits until they have
            // finished.
            if (!isAnyPocketChanging()) complete();
            break;
        // Every other command means nothing to the roulette: it completes at
        // once, so that the control waiting on both never waits for ever.
        default: complete(); break;
    }
}

// ---- Idle show and productions ----

void cQelRoulette::runIdleShow() {
    switch (mStep) {
        case Step::IdleWait:
            // Leaves 60 frames between two patterns; the branches that return to IdleWait clear
            // the counter for this.
            if (++mCounter < 60) return;
            mStep = Step::IdlePattern;
            mCounter = mSweepFrame = mSweepIndex = 0;
            mProductionStep = ProductionStep::Start;
            return;
        case Step::IdlePattern:
            // An event of kind 2-5 goes before the pattern that is due and may take many frames;
            // the pattern number starts again from 1 after it.
            if (mEventKind >= 2 && mEventKind <= 5) {
                if (runIdleEvent()) {
                    // An event runs once per idle show; the patterns follow.
                    mEventKind = 0;
                    mPattern = 1;
                    mCounter = 0;
                    mStep = Step::IdleWait;
                }
                return;
            }
            if (runPattern(mPattern)) {
                // The patterns go round 1, 2, 3, 4, 1; the sweep, number 5, comes only at the end
                // of the show.
                mPattern = mPattern >= 4 ? 1 : mPattern + 1;
                mCounter = 0;
                mStep = Step::IdleWait;
            }
            return;
        case Step::IdleLastPattern:
            // Lets a pattern that was under way when endIdleShow was called finish its stages;
            // pattern 0 passes at once.
            if (!runPattern(mPattern)) return;
            mPattern = 5;
            mCounter = mSweepFrame = mSweepIndex = 0;
            mStep = Step::IdleSweep;
            return;
        case Step::IdleSweep:
            // Completing only after the sweep makes sure that the pockets show the data's values
            // again, after the random kinds of patterns 1 and 2.
            if (sweep()) complete();
            return;
        default: return;
    }
}

bool cQelRoulette::runIdleEvent() {
    // Steps: 0 start, 1 timeline running, 2 end actions, 3 over.
    switch (mProductionStep) {
        case ProductionStep::EventStart: {
            u32 timeline = 2;
            if (mEventKind == 2) {
                // Event 2 uses mCounter to keep its random choice of timeline, while event 5 keeps
                // in it the index of the timeline now playing.
                mCounter = randomBit();
                timeline = mCounter ? 1 : 0;
                playSe(95);
            } else if (mEventKind == 4) {
                timeline = 3;
            } else if (mEventKind == 5) {
                timeline = 4;
                mCounter = 4;
            }
            startTimeline(mProduction, mpProduction[timeline]);
            // Events 2 and 4 play under the roulette's own camera.
            if (mEventKind == 2 || mEventKind == 4) giveCameraBack();
            mProductionStep = ProductionStep::EventTimeline;
            return false;
        }
        case ProductionStep::EventTimeline:
            if (!isTimelineEnd(mProduction)) return false;
            endTimeline(mProduction);
            // Event 5 plays timelines 4, 5, 6 and 7 in a row: the counter is raised before each
            // start, and when number 7 ends the condition fails and the end actions follow.
            if (mEventKind == 5 && mCounter < 7) {
                startTimeline(mProduction, mpProduction[++mCounter]);
                return false;
            }
            if (mEventKind == 3) {
                for (u32 i = 0; i < kPockets; ++i)
                    if (uQelRoulettePocket* p = getPocket(i)) {
                        // Event 3 gives about half the pockets a random kind and lets the others
                        // play their rest motion. The real values return with the closing sweep.
                        if (randomBit())
                            p->setKind(static_cast<s32>(gRandom.next() % 4), true);
                        else
                            p->playRest();
                    }
                playSe(9);
            }
            mProductionStep = ProductionStep::EventEnd;
            return false;
        case ProductionStep::EventEnd:
            if (isAnyPocketChanging()) return false;
            mProductionStep = ProductionStep::EventOver;
            mPattern = 0;
            return true;
        default: return true;
    }
}

// Kinds 1-6 share one course read from kProductionTable: dim and opening voice, timeline, then
// voices. Kinds 1-3 end with voice 412 and leave the pockets unchanged; 4-6 flip them to the
// current values and add a result and a closing voice. Kind 7 changes to the big pockets behind a
// wipe, and any other number completes at once.
void cQelRoulette::runProduction() {
    const s32 kind = mProductionKind;
    if (kind < 1 || kind > 7) {
        complete();
        return;
    }
    // The kind is cleared with the command, so a new production needs its kind set again.
    auto finish = [&] {
        mProductionKind = 0;
        mCounter = 0;
        complete();
    };
    if (kind == 7) {
        // Null when the wipe could not be made. The two waits below then pass at once, and the
        // pockets still change size.
        auto* wipe = static_cast<uQelWipeCenter*>(mWipe.get());
        switch (mProductionStep) {
            case ProductionStep::Start: {
                killUnit(mWipe);
                sUnit* units = sUnit::getInstance();
                if (units && lookUpLayout(uQelWipeCenter::layoutOf(3))) {
                    auto* w = new uQelWipeCenter();
                    w->setWipeType(3);
                    w->loadWipe();
                    w->setupWipe(1u << 23);
                    if (units->addUnit(6, w, kGroup)) {
                        w->wipeIn();
                        mWipe = w;
                    } else {
                        delete w;
                    }
                }
                mProductionStep = ProductionStep::BigPockets;
                return;
            }
            case ProductionStep::BigPockets: {
                // The models are exchanged only when the wipe has come fully in, so that the
                // change itself is not seen.
                if (wipe && !wipe->isWipeInEnd()) return;
                rModel* big = static_cast<rModel*>(loadOrDie(&rModel::DTI, kBigModel));
                for (u32 i = 0; i < kPockets && big; ++i)
                    if (uQelRoulettePocket* p = getPocket(i)) {
                        p->setModel(big);
                        p->setEffectLists(mpPocketEffect[5], mpPocketEffect[6], mpPocketEffect[7], mpPocketEffect[8]);
                        p->setBig(true);
                    }
                if (big) big->release();
                flipFromData(true);
                // Tells restoreNormalPockets that there is something to undo.
                mBigPockets = true;
                if (wipe) wipe->wipeOut();
                mProductionStep = ProductionStep::WaitWipeOut;
                return;
            }
            case ProductionStep::WaitWipeOut:
                if (wipe && !wipe->isWipeOutEnd()) return;
                killUnit(mWipe);
                playVoice(471);
                mProductionStep = ProductionStep::WaitBigVoice;
                return;
            default:
                if (isVoiceDone(471)) finish();
                return;
        }
    }
    // Kind 7 and the numbers outside 1-7 have returned above, so the index is 0-5.
    const Production& p = kProductionTable[kind - 1];
    switch (mProductionStep) {
        case ProductionStep::Start: {
            openDim(0);
            const f32 r = uniform();
            // About 30 percent voice 345, 20 percent voice 346 and the remaining half voice 382,
            // since the second threshold counts from 0 as well.
            playVoice(r <= 0.3f ? 345 : r <= 0.5f ? 346 : 382);
            mProductionStep = ProductionStep::WaitDim;
            return;
        }
        case ProductionStep::WaitDim:
            if (!isDimShown()) return;
            // Counting starts only once the dim is open, so its opening time is added to the 240
            // frames.
            if (++mDimFrames < 240) return;
            closeDim();
            startTimeline(mProduction, mpProduction[p.mTimeline[randomBit() ? 0 : 1]]);
            // The chasing productions play under the roulette's own camera.
            if (kind == 1 || kind == 4) giveCameraBack();
            if (p.mSe >= 0) playSe(p.mSe);
            playVoice(p.mVoice);
            mProductionStep = ProductionStep::WaitTimeline;
            return;
        case ProductionStep::WaitTimeline:
            if (!isTimelineEnd(mProduction)) return;
            endTimeline(mProduction);
            killUnit(mDim);
            if (kind <= 3) {
                playVoice(412);
                mProductionStep = ProductionStep::WaitFailVoice;
            } else {
                // The field takes the drawn kinds by the end of the timeline.
                flipFromData(true);
                mProductionStep = ProductionStep::WaitFlip;
            }
            return;
        case ProductionStep::WaitFailVoice:
            if (isVoiceDone(mVoiceNo)) finish();
            return;
        case ProductionStep::WaitFlip: {
            if (isAnyPocketChanging()) return;
            const f32 r = uniform();
            // About 5 percent voice 359, 25 percent 362 and otherwise the table's own result
            // voice, for kind 5 number 364.
            playVoice(r <= 0.05f ? 359 : r <= 0.3f ? 362 : p.mResult);
            mProductionStep = ProductionStep::ResultVoice;
            return;
        }
        case ProductionStep::ResultVoice: {
            if (!isVoiceDone(mVoiceNo)) return;
            const s32 closing = closingVoice(kind, mProductionCount);
            // With no closing voice for this kind and count, the result voice is played again, so
            // the last step has a voice to wait for.
            playVoice(closing >= 0 ? closing : mVoiceNo);
            mProductionStep = ProductionStep::ClosingVoice;
            return;
        }
        default:
            if (isVoiceDone(mVoiceNo)) finish();
            return;
    }
}

// ---- Ball-in, revival, chase and boss generation ----

void cQelRoulette::runBallIn(s32 command) {
    uQelRoulettePocket* ball = mBallPocket >= 0 ? getPocket(static_cast<u32>(mBallPocket)) : nullptr;
    const bool bossShows = mGameType == 4 && !flagB();
    switch (mStep) {
        case Step::BallInStart: {
            bool boss = false, special = false;
            for (u32 i = 0; i < kPockets; ++i)
                if (const uQelRoulettePocket* p = getPocket(i)) {
                    boss = boss || p->isBossPocket();
                    special = special || p->isKind5();
                }
            // Cycle 4 needs both a boss pocket and a pocket of kind 5, cycle 1 a boss pocket
            // alone; without a boss pocket it is 2, whatever else is there.
            startBallInCycle(boss && special ? 4 : boss ? 1 : 2);
            mStep = Step::WaitBall;
            return;
        }
        case Step::WaitBall:
            if (uQelRouletteBallIn* b = getBallIn()) b->mWheelAngle = mWheelAngle;
            if (mBallPocket == -1) {
                // A sweep asked for before the ball is run first, and a ball arriving meanwhile is
                // taken up when the step returns to WaitBall.
                if (mSweepRequest) {
                    mCounter = mSweepFrame = mSweepIndex = 0;
                    mStep = Step::SweepBeforeBall;
                }
                return;
            }
            // Any other number outside the wheel is not a ball either, and the wait goes on.
            if (mBallPocket < 0 || mBallPocket >= static_cast<s32>(kPockets)) return;
            if (mGameType == 1 || mGameType == 2 || mGameType == 4) {
                showBallIn(mBallKind, ball ? ball->mBaseAngle : 0.0f);
                if (ball) ball->playBallIn(true);
                // The ball's own pocket is left out, since it is playing its ball-in motion.
                flipAll(mBallKind, true, mBallPocket);
                if (bossShows) hidePocketAttackPoints();
                playSe(8);
                // setBallIn put this ball in the queue as well; without the removal it would still
                // be there for a later lucky ball-in.
                popQueue();
                mCounter = 0;
                mStep = Step::BallInFlip;
            } else {
                if (ball) ball->playBallIn(false);
                showBallIn(mBallKind, ball ? ball->mBaseAngle : 0.0f);
                popQueue();
                mStep = Step::BallInPlain;
            }
            return;
        case Step::BallInFlip:
            if (ball && !ball->isBallInEnd()) return;
            if (ball) ball->replayRest();
            if (bossShows) showPocketAttackPoints();
            mStep = Step::BallInHold;
            return;
        case Step::BallInHold:
            // At least 240 frames, and longer if a pocket is still changing; the counter is raised
            // first and so also runs during the change.
            if (++mCounter < 240 || isAnyPocketChanging()) return;
            flipFromData(true);
            // The points shown during the hold are taken away before the pockets turn again.
            if (bossShows) hidePocketAttackPoints();
            playSe(8);
            mStep = Step::BallInRestore;
            return;
        case Step::BallInRestore:
            if (isAnyPocketChanging()) return;
            // Here the boss takes the target pocket, while the plain course gives it the ball's
            // own pocket. A pocket that already has a boss is left as it is, and no sound is
            // played.
            if (mBossTakesPocket && mTargetPocket >= 0)
                if (uQelRoulettePocket* t = getPocket(static_cast<u32>(mTargetPocket)); t && !t->isBossPocket()) {
                    t->makeBossPocket();
                    playSe(17);
                }
            closeBallInWindow();
            mStep = Step::WaitBurst;
            return;
        case Step::BallInPlain:
            if (ball && !ball->isBallInEnd()) return;
            if (ball) ball->replayRest();
            closeBallInWindow();
            if (mBossTakesPocket && ball && !ball->isBossPocket()) {
                ball->makeBossPocket();
                playSe(17);
            }
            mStep = Step::WaitBurst;
            return;
        case Step::WaitBurst:
            // The burst is waited for as well, because makeBossPocket may just have started one on
            // the ball's pocket.
            if (!isBallInWindowGone() || (ball && !ball->isBurstEnd())) return;
            complete();
            return;
        case Step::SweepBeforeBall:
            if (!sweep()) return;
            if (bossShows) showPocketAttackPoints();
            // Cleared so that one request gives one sweep; left set, the sweep would repeat for as
            // long as no ball came.
            mSweepRequest = false;
            mStep = Step::WaitBall;
            return;
        default: (void)command; return;
    }
}

// Shows the ball at the head of the queue, which may be a wheel pocket or, with a number from
// kPockets up to 20, a lucky pocket. The head is read anew every frame, so it must not be removed
// before the last step.
void cQelRoulette::runQueuedBallIn() {
    const s32 head = mBallQueue[0];
    uQelRoulettePocket* ball = head >= 0 ? getPocket(static_cast<u32>(head)) : nullptr;
    switch (mStep) {
        case Step::BallInStart:
            startBallInCycle(mpData && mpData->getPendingKind() == 1 ? 3 : 1);
            mStep = Step::WaitBall;
            return;
        case Step::WaitBall:
            if (uQelRouletteBallIn* b = getBallIn()) b->mWheelAngle = mWheelAngle;
            if (head < 0 || head > 20) return;
            if (head < static_cast<s32>(kPockets)) {
                if (ball) ball->playBallIn(false);
                showBallIn(ball ? ball->getKind() : 0, ball ? ball->mBaseAngle : 0.0f);
            } else {
                // The three lucky pockets stand a third of a turn apart.
                showBallIn(7, static_cast<f32>(head - static_cast<s32>(kPockets)) * 2.0f * kVxPi / 3.0f);
            }
            mStep = Step::BallInPlain;
            return;
        case Step::BallInPlain:
            if (head < static_cast<s32>(kPockets)) {
                if (ball && !ball->isBallInEnd()) return;
                if (ball) ball->replayRest();
                closeBallInWindow();
            } else {
                const uQelRouletteBallIn* b = getBallIn();
                const uExtGUIInstantDisp* w = b ? b->getWindow() : nullptr;
                // A lucky pocket has no pocket unit whose motion could be waited for, so the
                // window's own opening sets the time.
                if (w && !w->isOpen()) return;
                closeBallInWindow();
            }
            mStep = Step::WaitBurst;
            return;
        case Step::WaitBurst:
            if (!isBallInWindowGone()) return;
            // Only now may the next ball move to the head; the steps above still needed this one.
            popQueue();
            complete();
            return;
        default: return;
    }
}

void cQelRoulette::runRevival(s32 command) {
    uQelRoulettePocket* target = mTargetPocket >= 0 && mTargetPocket < static_cast<s32>(kPockets)
        ? getPocket(static_cast<u32>(mTargetPocket))
        : nullptr;
    switch (mStep) {
        case Step::RevivalWaitDim:
            if (isDimShown()) mStep = Step::RevivalStart;
            return;
        case Step::RevivalStart: {
            popQueue();
            // Without a valid target there is nothing to show. The step goes straight to the end,
            // which still holds for 120 frames.
            if (mTargetPocket < 0 || mTargetPocket >= static_cast<s32>(kPockets)) {
                mCounter = 0;
                mStep = Step::RevivalEnd;
                return;
            }
            const u32 bit = randomBit();
            const u32 v = mpData ? mpData->getPocketValue(static_cast<u32>(mTargetPocket)) : 0;
            // Values 1-3 pick their own pair and any other value the first pair: value 2 with bit
            // 1 gives timeline 5, value 6 with bit 1 gives timeline 1. The viewport depends on the
            // command: 1 for the boss revival, 2 for the emergency one and 0 for the normal one.
            startTimeline(mRevival, mpRevival[(v >= 1 && v <= 3) ? bit + 2 * v : bit],
                          command == kBossRevival            ? 1u
                              : command == kEmergencyRevival ? 2u
                                                             : 0u);
            mStep = Step::RevivalTimeline;
            return;
        }
        case Step::RevivalTimeline:
            if (!isTimelineEnd(mRevival)) return;
            endTimeline(mRevival);
            if (target)
                target->setKind(static_cast<s32>(mpData ? mpData->getPocketValue(static_cast<u32>(mTargetPocket)) : 0),
                                false);
            playSe(8);
            mStep = Step::RevivalFlip;
            return;
        case Step::RevivalFlip:
            // The pocket must have finished turning to its new kind before the revive motion
            // starts on it.
            if (isAnyPocketChanging()) return;
            if (target) {
                target->playRevive(true);
                target->showRecovery();
            }
            playSe(26);
            mCounter = 0;
            mStep = Step::RevivalVoice;
            return;
        case Step::RevivalVoice: {
            if (++mCounter < 60) return;
            const s32 kind = target ? target->getKind() : -1;
            // Kinds 0-3 have voices 249-252; a missing target or another kind uses 249.
            playVoice(kind >= 0 && kind <= 3 ? 249 + kind : 249);
            mCounter = 0;
            mStep = Step::RevivalEnd;
            return;
        }
        case Step::RevivalEnd: {
            if (mCounter < 120) ++mCounter;
            bool voicesDone = true;
            // Waits for each voice the step before can have chosen, rather than mVoiceNo, which
            // may belong to an earlier command when the target was skipped.
            for (s32 v = 249; v <= 252; ++v) voicesDone = voicesDone && isVoiceDone(v);
            if (!voicesDone || mCounter < 120 || (target && !target->isNotInMotion7())) return;
            closeDim();
            if (mGameType == 4 && !flagB()) showPocketAttackPoints();
            (void)command;
            complete();
            return;
        }
        default: return;
    }
}

void cQelRoulette::runChase() {
    switch (mStep) {
        case Step::ChaseStart:
            mCounter = randomBit();
            startTimeline(mProduction, mpProduction[mCounter ? 1 : 0]);
            // The chase keeps the viewport's former camera, so this must follow startTimeline.
            giveCameraBack();
            playVoice(440);
            playSe(95);
            mStep = Step::ChaseTimeline;
            return;
        case Step::ChaseTimeline: {
            if (!isTimelineEnd(mProduction)) return;
            endTimeline(mProduction);
            flipFromData(true);
            const f32 r = uniform();
            // About 34 percent voice 359, 17 percent 362 and 49 percent 473; only 473 is followed
            // by a second line.
            playVoice(r <= 0.34f ? 359 : r <= 0.51f ? 362 : 473);
            mStep = mVoiceNo == 473 ? Step::ChaseSecondLine : Step::ChaseEnd;
            return;
        }
        case Step::ChaseSecondLine:
            if (!isVoiceDone(473)) return;
            playVoice(uniform() > 0.5f ? 366 : 362);
            mStep = Step::ChaseEnd;
            return;
        case Step::ChaseEnd:
            if (isVoiceDone(mVoiceNo)) complete();
            return;
        default: return;
    }
}

// Shows a notice, turns the marked pockets into boss pockets once its first part has gone, and
// completes when their bursts are over.
void cQelRoulette::runBossGeneration() {
    switch (mStep) {
        case Step::BossKill: {
            killUnit(mDraskGeneration);
            sUnit* units = sUnit::getInstance();
            auto* notice = units ? new uQelRouletteDraskGeneration() : nullptr;
            if (notice && units->addUnit(kMoveLine, notice, kGroup))
                mDraskGeneration = notice;
            else
                delete notice;
            mStep = Step::BossMake;
            return;
        }
        case Step::BossMake:
            // If the notice could not be made, the pockets are changed without waiting.
            if (const uQelRouletteDraskGeneration* d = getDraskGeneration(); d && !d->isFirstNoticeGone()) return;
            for (u32 i = 0; i < kPockets; ++i) {
                // Reads the previous pocket values, as init does; 5 and 6 are the values that mark
                // a pocket for a boss.
                const u32 v = mpData ? mpData->getPrevPocketValue(i) : 0;
                if (uQelRoulettePocket* p = getPocket(i); p && (v == 5 || v == 6)) p->makeBossPocket();
            }
            // Stays true from here until the last step, which clears it just before the command
            // completes.
            mDraskGenerated = true;
            playSe(17);
            mStep = Step::WaitBossBurst;
            return;
        case Step::WaitBossBurst:
            // Every pocket is checked, not only those just changed, so one burst still running
            // anywhere holds the command.
            for (u32 i = 0; i < kPockets; ++i)
                if (const uQelRoulettePocket* p = getPocket(i); p && !p->isBurstEnd()) return;
            mStep = Step::BossDone;
            return;
        default:
            mDraskGenerated = false;
            complete();
            return;
    }
}
