/*
 * Builds and runs the scene that the lucky challenge modes of a station share: stage, mobs,
 * characters, camera, title and wipe. Units made here go through addScreen, which places them by
 * the parity of mStation, and are kept in UnitLink members or in links the mode passes in.
 * commonEntryWork starts what a step shows, and commonStepWork then polls it and calls resetStep
 * when it is done. A missing resource or unit leaves its link empty, and the polling helpers count
 * an empty link as finished, so a step does not hang on it.
 */
#include "game/satellite/modes/cQelLuckyChallengeBaseSatellite.h"

#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelModel.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"
#include "game/satellite/modes/uQelLuckyChallengeStage.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelLuckyChallengeBaseSatellite, cQelGameBaseSatellite, 0);

// Columns follow the order of kNames in createCharacters. Within a column the seven numbers must
// stay distinct, because advanceMotions tells the row a character is on by its motion number
// alone. Row 1, for example, plays 40 on character 0 and 38 on the other three.
const s32 cQelLuckyChallengeBaseSatellite::kMotions[kMotionRows][kCharacters] = {
    {39, 37, 37, 37}, {40, 38, 38, 38}, {41, 39, 39, 39}, {0, 0, 0, 0}, {1, 1, 1, 1}, {6, 6, 6, 6}, {7, 7, 7, 7}};

cQelLuckyChallengeBaseSatellite::~cQelLuckyChallengeBaseSatellite() = default;

// ---- Services ----

cQelDataSatellite* cQelLuckyChallengeBaseSatellite::getData() const {
    // mStation is the zero-based index here; only the log adds one to it.
    const cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    return system ? system->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

void cQelLuckyChallengeBaseSatellite::requestLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void cQelLuckyChallengeBaseSatellite::stopLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->stopLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void cQelLuckyChallengeBaseSatellite::requestSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

void cQelLuckyChallengeBaseSatellite::logPhase(const char* phase) const {
    // Station 0 logs as ST1. The flush brings the line out at once even when stdout is buffered.
    std::printf("station ST%d: lucky %s\n", mStation + 1, phase);
    std::fflush(stdout);
}

void cQelLuckyChallengeBaseSatellite::loadSoundBank() {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->loadGameKind(static_cast<u32>(mStation), 3);
}

// Takes ownership of the unit. Odd stations draw in view bit 7 (0x80) and even ones in bit 1
// (0x2), the same numbers as the viewports createCamera uses. The two group masks share only the
// bit 0x10000000.
cUnit* cQelLuckyChallengeBaseSatellite::addScreen(cUnit* unit, u32 line) {
    const bool odd = (mStation & 1) != 0;
    sUnit* units = sUnit::getInstance();
    unit->setDrawView(odd ? 0x80u : 0x2u);
    if (!units || !units->addUnit(line, unit, odd ? 0x10280000ull : 0x10140000ull)) {
        // The caller's own pointer is dead after this, so callers must go on with the returned
        // pointer or the link, not with what they passed in.
        delete unit;
        return nullptr;
    }
    return unit;
}

s32 cQelLuckyChallengeBaseSatellite::getCharacterMotion(u32 c) const {
    // An index past the last character picks mShip only to keep the array access in range; the
    // second check of c then discards it and the result is -1.
    auto* model = qelUnitAs<uQelModel>(c < kCharacters ? mCharacters[c] : mShip);
    return model && c < kCharacters ? static_cast<s32>(model->getMotionSlot(0).mMotionNo) : -1;
}

// A character that is absent counts as ended, so nothing waits for it.
bool cQelLuckyChallengeBaseSatellite::isCharacterMotionEnd(u32 c) const {
    auto* model = qelUnitAs<uQelModel>(c < kCharacters ? mCharacters[c] : mShip);
    return !model || c >= kCharacters || model->getMotionSlot(0).isEnd();
}

void cQelLuckyChallengeBaseSatellite::changeCharacterMotion(u32 c, s32 motion) {
    if (auto* model = qelUnitAs<uQelModel>(c < kCharacters ? mCharacters[c] : mShip); model && c < kCharacters)
        model->changeMotion(static_cast<u32>(motion), 10.0f, 0.0f, 1.0f, 0);
}

namespace {}  // namespace

// The ship is a track object of the stage scheduler, so its link is only cleared, not killed here.
// Clearing it also lets adoptStage look for a ship again. The characters outlive the stage and are
// merely detached.
void cQelLuckyChallengeBaseSatellite::releaseStage() {
    mShip = nullptr;
    qelKillUnit(mStage);
    qelKillUnit(mMobs[0]);
    qelKillUnit(mMobs[1]);
    qelKillUnit(mShipEffect);
    for (UnitLink& link : mCharacters)
        if (auto* character = qelUnitAs<uCoord>(link)) character->setParent(nullptr, -1);
}

namespace {
// A looping scheduler of the path on line 5 whose track units stand on the
// view with the groups; null when the scheduler is missing.
uScheduler* addScheduler(cQelLuckyChallengeBaseSatellite& mode, const char* path, u32 view, u64 trackGroups,
                         cUnit* (cQelLuckyChallengeBaseSatellite::*add)(cUnit*, u32)) {
    rScheduler* timeline = qelLookUp<rScheduler>(path);
    if (!timeline) return nullptr;
    auto* scheduler = new uQelLuckyChallengeSatelliteScheduler();
    scheduler->mLoop = true;
    scheduler->setScheduler(timeline);
    timeline->release();
    scheduler->setPause(false);
    scheduler->setTrackPlacement(view, trackGroups);
    // addScreen is protected, so the member functions pass in its address; the call through it
    // still reaches an override. On failure the scheduler has already been deleted, hence null and
    // not the local pointer.
    if (!(mode.*add)(scheduler, 5)) return nullptr;
    return scheduler;
}
}  // namespace

void cQelLuckyChallengeBaseSatellite::setupStage(bool upper) {
    // This also kills the mob schedulers, so setupMobs has to come after setupStage. The
    // characters stay detached until boardShip runs, for the upper stage from adoptStage.
    releaseStage();
    mUpperStage = upper ? 1 : 0;
    const bool odd = (mStation & 1) != 0;
    // The tracks of the upper stage get just the group bit common to both parities, those of the
    // lower stage the full mask of the seat.
    mStage = addScheduler(*this,
                          upper ? "st\\rlt\\lucky\\bg\\sch\\lucky_challenge_upper"
                                : "st\\rlt\\lucky\\bg\\sch\\lucky_challenge_under",
                          odd ? 0x80u : 0x2u, upper ? 0x10000000ull : (odd ? 0x10280000ull : 0x10140000ull),
                          &cQelLuckyChallengeBaseSatellite::addScreen);
}

void cQelLuckyChallengeBaseSatellite::adoptStage() {
    // The ship of the upper stage once its scheduler has made it (in its
    // first move): the characters go on board, its wake behind it.
    auto* stage = qelUnitAs<uScheduler>(mStage);
    // Cheap to call every frame: it returns at once on the lower stage, and on the upper one as
    // soon as the ship is linked.
    if (!stage || !mUpperStage || mShip.get()) return;
    // A negative index means the track was not found; mShip stays null and the next call tries
    // again.
    const s32 ship = stage->findTrackByName(nullptr, "salvage_ship");
    mShip = ship >= 0 ? stage->getTrackObject(static_cast<u32>(ship)) : nullptr;
    auto* shipUnit = qelUnitAs<uCoord>(mShip);
    if (!shipUnit) return;
    if (rEffectList* list = qelLookUp<rEffectList>("eff\\kinkyu\\efl\\ef_lucky_wt02_ship00")) {
        auto* effect = new uEffect();
        effect->setEffectList(list);
        list->release();
        // The wake hangs on joint 8, clear of joints 1 to 4 that the characters take.
        effect->setParent(shipUnit, 8);
        mShipEffect = addScreen(effect, 14);
    }
    boardShip();
}

void cQelLuckyChallengeBaseSatellite::setupMobs() {
    const bool odd = (mStation & 1) != 0;
    static const char* const kMobs[2] = {"st\\rlt\\lucky\\sch\\mob\\mob_set_a", "st\\rlt\\lucky\\sch\\mob\\mob_set_b"};
    for (u32 i = 0; i < 2; ++i) {
        qelKillUnit(mMobs[i]);
        mMobs[i] = addScheduler(*this, kMobs[i], odd ? 0x80u : 0x2u, odd ? 0x10280000ull : 0x10140000ull,
                                &cQelLuckyChallengeBaseSatellite::addScreen);
    }
}

void cQelLuckyChallengeBaseSatellite::createCharacters() {
    static const char* const kNames[kCharacters] = {"tobin", "garvo", "selka", "rumbo"};
    for (u32 c = 0; c < kCharacters; ++c) {
        qelKillUnit(mCharacters[c]);
        char path[64];
        // For character 0 this gives chr\pc\tobin\mod\tobin_m3; the motion list below differs only
        // in its mot folder.
        std::snprintf(path, sizeof path, "chr\\pc\\%s\\mod\\%s_m3", kNames[c], kNames[c]);
        rModel* model = qelLookUp<rModel>(path);
        // The old unit is already killed, so the link stays empty and the motion helpers skip this
        // character.
        if (!model) continue;
        auto* character = new uQelModel();
        character->setModel(model);
        model->release();
        std::snprintf(path, sizeof path, "chr\\pc\\%s\\mot\\%s_m3", kNames[c], kNames[c]);
        if (rMotionList* motions = qelLookUp<rMotionList>(path)) {
            character->setMotionList(0, motions);
            motions->release();
        }
        character->setPartMotion(101);
        mCharacters[c] = addScreen(character, 13);
    }
    // Works in either order with the stage: without a ship the characters get no parent, and
    // adoptStage boards them once it finds one.
    boardShip();
}

void cQelLuckyChallengeBaseSatellite::killCharacters() {
    for (UnitLink& link : mCharacters) qelKillUnit(link);
}

void cQelLuckyChallengeBaseSatellite::boardShip() {
    auto* ship = qelUnitAs<uCoord>(mShip);
    for (u32 c = 0; c < kCharacters; ++c) {
        auto* character = qelUnitAs<uCoord>(mCharacters[c]);
        if (!character) continue;
        character->mPos = VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
        character->mScale = VxVector4{1.0f, 1.0f, 1.0f, 0.0f};
        // Character 2, for example, goes on joint 3; with no ship the parent is null and the joint
        // -1.
        character->setParent(ship, ship ? static_cast<s32>(c) + 1 : -1);
    }
}
void cQelLuckyChallengeBaseSatellite::setCameraCut(s32 cut, f32 frame) {
    if (auto* camera = qelUnitAs<uQelLuckyChallengeSatelliteCamera>(mCamera)) {
        // A negative cut falls back to cut 0, as the cast would otherwise turn it into a huge
        // index.
        camera->mCut = cut < 0 ? 0u : static_cast<u32>(cut);
        camera->mFrame = frame;
    }
}

void cQelLuckyChallengeBaseSatellite::createCamera() {
    killCamera();
    auto* camera = new uQelLuckyChallengeSatelliteCamera();
    if (rCameraList* list = qelLookUp<rCameraList>("st\\rlt\\lucky\\bg\\cam\\lucky")) {
        camera->setCameraList(list);
        list->release();
    }
    camera->mCut = 0;
    mCamera = addScreen(camera, 10);
    // The link is tested before the raw pointer is used, since addScreen deletes the camera when
    // it cannot be added.
    if (sCamera* cameras = sCamera::getInstance(); cameras && mCamera.get())
        cameras->setViewportCamera((mStation & 1) ? 7u : 1u, camera);
}

void cQelLuckyChallengeBaseSatellite::killCamera() { qelKillUnit(mCamera); }

// ---- Scene ----

void cQelLuckyChallengeBaseSatellite::setCharacterMotions(u32 row) {
    if (row >= kMotionRows) return;
    for (u32 c = 0; c < kCharacters; ++c) {
        const s32 motion = getCharacterMotion(c);
        // A character already on the row's motion is left alone, so calling this again does not
        // restart it.
        if (motion >= 0 && motion != kMotions[row][c]) changeCharacterMotion(c, kMotions[row][c]);
    }
}

// Each character is matched by its current motion, and pair A wins if both match. One that has
// ended switches in this call and no longer counts as playing, so the call that switches the last
// one already returns false. With rows 1 and 2, character 0 goes from 40 to 41. The A rows are not
// range checked and must be below kMotionRows; a negative B row turns pair B off before the table
// is indexed.
bool cQelLuckyChallengeBaseSatellite::advanceMotions(u32 fromA, u32 toA, s32 fromB, s32 toB) {
    bool playing = false;
    for (u32 c = 0; c < kCharacters; ++c) {
        const s32 motion = getCharacterMotion(c);
        const bool onA = motion >= 0 && motion == kMotions[fromA][c];
        const bool onB = fromB >= 0 && toB >= 0 && motion >= 0 && motion == kMotions[fromB][c];
        if (!onA && !onB) continue;
        if (isCharacterMotionEnd(c))
            changeCharacterMotion(c, onA ? kMotions[toA][c] : kMotions[toB][c]);
        else
            playing = true;
    }
    return playing;
}

void cQelLuckyChallengeBaseSatellite::startWipe(UnitLink& link) {
    qelKillUnit(link);
    // Without its layout there is no wipe, and nothing to wait for.
    if (rGUI* layout = qelFindResidentLayout(uQelWipeSatellite::layoutOf(8)))
        layout->release();
    else
        return;
    auto* wipe = new uQelWipeSatellite();
    wipe->setWipeType(8);
    wipe->loadWipe();
    wipe->setupWipe((mStation & 1) ? 128u : 2u);
    link = addScreen(wipe, 6);
    // Read back through the link, because the local pointer is dead if addScreen failed.
    if (auto* w = qelUnitAs<uQelWipeSatellite>(link)) w->wipeIn();
}

// A wipe that is gone has nothing left to wait for.
bool cQelLuckyChallengeBaseSatellite::isWipeIn(const UnitLink& link) {
    const auto* w = qelUnitAs<uQelWipeSatellite>(link);
    return !w || w->isWipeInEnd();
}

bool cQelLuckyChallengeBaseSatellite::isWipeOut(const UnitLink& link) {
    const auto* w = qelUnitAs<uQelWipeSatellite>(link);
    return !w || w->isWipeOutEnd();
}

void cQelLuckyChallengeBaseSatellite::wipeOut(const UnitLink& link) {
    if (auto* w = qelUnitAs<uQelWipeSatellite>(link)) w->wipeOut();
}

bool cQelLuckyChallengeBaseSatellite::commonStepWork(s32 step, const UnitLink& title) {
    switch (static_cast<eStep>(step)) {
        case eStep::Opening:
            // Also ends at once when no character is on an entrance motion, for instance when none
            // could be created.
            if (!advanceMotions(1, 2)) resetStep();
            return true;
        case eStep::Title: {
            // The title stays up; a title that could not be shown is not waited for.
            const auto* t = qelUnitAs<uQelLuckyChallengeSatelliteTitle>(title);
            if (!t || t->getShownFrames() >= 60) resetStep();
            return true;
        }
        case eStep::Intro:
        case eStep::GameStart:
        case eStep::NextBall:
        case eStep::Settle: resetStep(); return true;
        default: return false;
    }
}

// Called repeatedly while the sub-step runs 0, 2, 3. At 0 it waits for the title to be fully open
// before closing it, and moving on to 2 keeps close from being called twice; with no title it
// moves on directly. At 2 it waits until the title's link is empty. The wipe starts in a later
// call than the close at the earliest.
void cQelLuckyChallengeBaseSatellite::prepareBetOpening(const UnitLink& title, UnitLink& wipe) {
    if (mSubStep == sub(eOpening::CloseTitle)) {
        if (auto* t = qelUnitAs<uQelLuckyChallengeSatelliteTitle>(title)) {
            if (!t->isOpen()) return;
            t->close();
        }
        mSubStep = sub(eOpening::StartWipe);
    } else if (mSubStep == sub(eOpening::StartWipe) && !title.get()) {
        startWipe(wipe);
        // Reached even if no wipe could be made; isWipeIn then reports true for the empty link.
        mSubStep = sub(eOpening::Opened);
    }
}

bool cQelLuckyChallengeBaseSatellite::commonEntryWork(s32 step, UnitLink& title, UnitLink& cancel, UnitLink& wipe) {
    switch (static_cast<eStep>(step)) {
        // Row 1 set here is the one commonStepWork later advances to row 2.
        case eStep::Opening: setCharacterMotions(1); return true;
        case eStep::Title:
            qelKillUnit(title);
            // If the title cannot be added the link becomes null, and commonStepWork ends the step
            // on its next run.
            title = addScreen(new uQelLuckyChallengeSatelliteTitle(), 13);
            logPhase("title");
            return true;
        case eStep::Cancel:
            qelKillUnit(cancel);
            cancel = addScreen(new uQelLuckyChallengeSatelliteCancel(), 13);
            requestLuckySe(18);
            return true;
        case eStep::Result:
            startWipe(wipe);
            mSubStep = kSubSignalled;
            return true;
        default: return false;
    }
}
