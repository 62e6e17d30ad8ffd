/*
 * Holds the scene work of the lucky challenge for one seat: sounds, camera, character motions and
 * wipes. Whether the station number is odd or even decides the view, unit groups and viewport.
 * Camera and wipes are reached through links, and the helpers check each link before use because
 * its unit may be gone.
 */
#include "game/satellite/cQelLuckyChallengeBaseSatellite.h"

#include "engine/core/sResource.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/QelSeatUnits.h"
#include "game/satellite/cQelSoundSatellite.h"
#include "game/satellite/sQelSystem.h"
#include "game/satellite/uQelLuckyChallengeStage.h"
#include "game/satellite/uQelWipeSatellite.h"

VX_DTI_DEFINE(cQelLuckyChallengeBaseSatellite, cQelGameBaseSatellite, 0);

// A row is a phase and a column a character. The first character has its own numbers in the first
// three rows, so motions must be looked up per character.
const s32 cQelLuckyChallengeBaseSatellite::kMotions[kMotionRows][kCharacters] = {
    {39, 37, 37, 37}, {40, 38, 38, 38}, {41, 39, 39, 39}, {0, 0, 0, 0}, {1, 1, 1, 1}, {6, 6, 6, 6}, {7, 7, 7, 7}};

cQelLuckyChallengeBaseSatellite::~cQelLuckyChallengeBaseSatellite() = default;

// ---- Services ----

cQelDataSatellite* cQelLuckyChallengeBaseSatellite::getData() const {
    const sQelSystem* system = sQelSystem::getInstance();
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

void cQelLuckyChallengeBaseSatellite::loadSoundBank() {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->loadGameKind(static_cast<u32>(mStation), 3);
}

// Takes over the unit: it is either added or deleted. After a null return the caller's own pointer
// is no longer valid.
cUnit* cQelLuckyChallengeBaseSatellite::addScreen(cUnit* unit, u32 line) {
    const bool odd = (mStation & 1) != 0;
    sUnit* units = sUnit::getInstance();
    unit->setDrawView(odd ? 0x80u : 0x2u);
    if (!units || !units->addUnit(line, unit, odd ? 0x10280000ull : 0x10140000ull)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

// The defaults describe an empty stage: with -1 for each character, setCharacterMotions and
// advanceMotions change nothing.
s32 cQelLuckyChallengeBaseSatellite::getCharacterMotion(u32) const { return -1; }
bool cQelLuckyChallengeBaseSatellite::isCharacterMotionEnd(u32) const { return true; }
void cQelLuckyChallengeBaseSatellite::changeCharacterMotion(u32, s32) {}
void cQelLuckyChallengeBaseSatellite::setCameraCut(s32 cut, f32 frame) {
    if (auto* camera = qelUnitAs<uQelLuckyChallengeSatelliteCamera>(mCamera)) {
        // mCut takes an unsigned value, so a negative cut becomes 0 instead of a huge index.
        camera->mCut = cut < 0 ? 0u : static_cast<u32>(cut);
        camera->mFrame = frame;
    }
}

void cQelLuckyChallengeBaseSatellite::createCamera() {
    killCamera();
    auto* camera = new uQelLuckyChallengeSatelliteCamera();
    sResource* resources = sResource::getInstance();
    cResource* list = resources
        ? resources->getResource(&rCameraList::DTI, "st\\rlt\\lucky\\bg\\cam\\lucky", sResource::REQ_LOOKUP)
        : nullptr;
    // The kind check guards the cast. If the list is missing or of another kind, the camera is
    // still created, just without this list being set.
    if (list && list->isKindOf(&rCameraList::DTI)) camera->setCameraList(static_cast<rCameraList*>(list));
    if (list) list->release();
    camera->mCut = 0;
    mCamera = addScreen(camera, 10);
    // The link is tested because addScreen deletes the camera when it cannot add it, and the raw
    // pointer would then dangle. Viewports 7 and 1 match the bits of the views 0x80 and 0x2.
    if (sCamera* cameras = sCamera::getInstance(); cameras && mCamera.get())
        cameras->setViewportCamera((mStation & 1) ? 7u : 1u, camera);
}

void cQelLuckyChallengeBaseSatellite::killCamera() { qelKillUnit(mCamera); }

// ---- Scene ----

void cQelLuckyChallengeBaseSatellite::setCharacterMotions(u32 row) {
    if (row >= kMotionRows) return;
    for (u32 c = 0; c < kCharacters; ++c) {
        const s32 motion = getCharacterMotion(c);
        // A character already on the wanted motion is left to play on rather than started again,
        // and one that is not on stage is skipped.
        if (motion >= 0 && motion != kMotions[row][c]) changeCharacterMotion(c, kMotions[row][c]);
    }
}

// With fromA 1 and toA 2, the first character goes from motion 40 to 41 once 40 has ended, and the
// others from 38 to 39. The result turns false in the same call that moves the last of them on.
// The rows are not range-checked, so they must be below kMotionRows.
bool cQelLuckyChallengeBaseSatellite::advanceMotions(u32 fromA, u32 toA, s32 fromB, s32 toB) {
    bool playing = false;
    for (u32 c = 0; c < kCharacters; ++c) {
        const s32 motion = getCharacterMotion(c);
        const bool onA = motion >= 0 && motion == kMotions[fromA][c];
        // The second pair counts only when both of its rows are given; a negative row switches it
        // off.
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
    auto* wipe = new uQelWipeSatellite();
    // The type comes first because loadWipe picks the layout by it. Type 8 is the wipe_fade layout
    // with the part insmlt_btm.
    wipe->setWipeType(8);
    wipe->loadWipe();
    wipe->setupWipe((mStation & 1) ? 128u : 2u);
    link = addScreen(wipe, 6);
    // Goes through the link and not through wipe, which addScreen may have deleted. Adding the
    // unit first also sets the draw view from which onWipeIn takes the seat.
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
