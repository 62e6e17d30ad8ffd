/*
 * Carries out the jackpot mode's scene calls by forwarding them to units and two helper objects,
 * which begin builds and finish tears down. Units are reached through links that may be empty, so
 * a call looks its unit up each time and does nothing without it, while a query falls back to a
 * fixed answer. New units go through add, which replaces the link's old unit and sets view and
 * group. update must run each frame to drive the cut's sound cues and the star's change to its
 * loop.
 */
#include "game/center/modes/cQelJpCenterStaging.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uLight.h"
#include "game/center/modes/cQelJpCenterScheduler.h"
#include "game/center/modes/cQelJpCenterStageEffect.h"
#include "game/center/modes/uQelJpCenterCamera.h"
#include "game/center/modes/uQelJpCenterNotice.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/modes/uQelJpCenterStage.h"
#include "game/center/modes/uQelJpCenterUI.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/common/uQelWipeCenter.h"

namespace {
// Every unit the staging makes draws in the jackpot view's viewport alone
// (what it spawns takes its view), in the jackpot's group.
template <class T>
bool add(UnitLink& link, T* unit, u32 line) {
    // The old unit is killed before the new one is tried, so a refused unit leaves the link empty
    // rather than keeping the old one.
    if (cUnit* old = link.get()) old->kill();
    link = nullptr;
    sUnit* units = sUnit::getInstance();
    unit->setDrawView(qelJpPanel::kView);
    if (units && units->addUnit(line, unit, qelJpPanel::kGroups)) {
        link = unit;
        return true;
    }
    // The caller's pointer is dead after a false return, so the unit may be used only when this
    // answers true.
    delete unit;
    return false;
}

template <class T>
T* unitOf(const UnitLink& link) {
    // Null stands both for an empty link and for a unit that is not a T, so callers need one test.
    cUnit* u = link.get();
    return u ? u->as<T>() : nullptr;
}
}  // namespace

cQelJpCenterStaging::cQelJpCenterStaging() = default;

cQelJpCenterStaging::~cQelJpCenterStaging() { finish(); }

uQelJpCenterStage* cQelJpCenterStaging::getStage() const { return unitOf<uQelJpCenterStage>(mStage); }
uQelJpCenterUI* cQelJpCenterStaging::getUi() const { return unitOf<uQelJpCenterUI>(mUi); }
uQelJpCenterNotice* cQelJpCenterStaging::getNotice() const { return unitOf<uQelJpCenterNotice>(mNotice); }

void cQelJpCenterStaging::begin(cQelDataCenter* data) {
    // Clears a run still standing, so begin can be called again without leaking the two helper
    // objects.
    finish();
    auto* camera = new uQelJpCenterCamera();
    // The event's camera shows the screen of the jackpot's view.
    if (add(mCamera, camera, 10)) cQelViewControl::showCamera(camera);
    add(mLight, new uHemiSphereLight(), 11);
    mpScheduler = new cQelJpCenterScheduler();
    // start plays cut 1 at once. A camera found in that timeline replaces the event camera shown
    // above; in the reverse order the event camera would win.
    mpScheduler->start();
    add(mStage, new uQelJpCenterStage(), 6);
    mpStageEffect = new cQelJpCenterStageEffect();
    add(mUi, new uQelJpCenterUI(data), 12);
    add(mNotice, new uQelJpCenterNotice(data), 12);
}

void cQelJpCenterStaging::update() {
    if (mpScheduler) mpScheduler->update();
    if (mpStageEffect) mpStageEffect->update();
}

void cQelJpCenterStaging::finish() {
    // The links are emptied as well, so finish can run twice, as it does when the object is
    // destroyed after an earlier finish.
    for (UnitLink* l : {&mCamera, &mStage, &mUi, &mNotice, &mWipe, &mLight, &mCenterNotice[0], &mCenterNotice[1],
                        &mCenterNotice[2]}) {
        if (cUnit* u = l->get()) u->kill();
        *l = nullptr;
    }
    if (mpScheduler) mpScheduler->killBackgrounds();
    delete mpScheduler;
    mpScheduler = nullptr;
    // The effect units are run by the unit manager, not by this helper, so they are killed through
    // its links before it is deleted.
    if (mpStageEffect) {
        mpStageEffect->killLed();
        mpStageEffect->killWall();
        mpStageEffect->killOneShot();
        mpStageEffect->killStars();
    }
    delete mpStageEffect;
    mpStageEffect = nullptr;
}

// ---- Cut player ----

void cQelJpCenterStaging::playCut(s32 n) {
    if (mpScheduler) mpScheduler->playCut(n);
}
// Without a scheduler a cut is done at once. With one, the answer stays false after
// playFinalAttack or killBackgrounds until another cut is played, since neither leaves a cut to
// finish.
bool cQelJpCenterStaging::isCutDone() const { return !mpScheduler || mpScheduler->isCutFinished(); }
// With no scheduler, 1000 lets a wait for a lower frame number pass; a scheduler whose cut is
// missing answers 100000 instead.
s32 cQelJpCenterStaging::getCutFrame() const { return mpScheduler ? mpScheduler->getCutFrame() : 1000; }
void cQelJpCenterStaging::playFinalAttack() {
    if (mpScheduler) mpScheduler->playFinalAttack();
}
void cQelJpCenterStaging::killBackgrounds() {
    if (mpScheduler) mpScheduler->killBackgrounds();
}
void cQelJpCenterStaging::playResultBackground() {
    if (mpScheduler) mpScheduler->playResultBackground();
}

// ---- Light and center notices ----

void cQelJpCenterStaging::setLightOn(bool on) {
    if (cUnit* light = mLight.get()) light->setDraw(on);
}

// No separate flag is kept: the unit's own draw state is the answer, and a missing light reads as
// off.
bool cQelJpCenterStaging::isLightOn() const {
    const cUnit* light = mLight.get();
    return light && light->getDraw();
}

// The number picks both the class and the slot, so different kinds can stand side by side and a
// repeat replaces its own kind. The range check also guards the array index. balls matters to the
// ball shot notice alone.
void cQelJpCenterStaging::showNotice(s32 notice, s32 balls) {
    if (notice < 0 || notice > 2) return;
    cUnit* made = nullptr;
    if (notice == NOTICE_BALL_SHOT) {
        auto* shot = new uQelCenterNoticeBallShot();
        shot->mBallCount = balls;
        made = shot;
    } else if (notice == NOTICE_CENTER_POCKET) {
        made = new uQelCenterNoticeCenterPocket();
    } else {
        made = new uQelCenterNoticeAddBall();
    }
    add(mCenterNotice[notice], made, 12);
}

void cQelJpCenterStaging::killNotice(s32 notice) {
    if (notice < 0 || notice > 2) return;
    if (cUnit* u = mCenterNotice[notice].get()) u->kill();
    mCenterNotice[notice] = nullptr;
}

// The range test comes before the array access, so a bad number answers false without touching a
// link.
bool cQelJpCenterStaging::isNoticeAlive(s32 notice) const {
    return notice >= 0 && notice <= 2 && mCenterNotice[notice].get() != nullptr;
}

// ---- Stage and boss ----

void cQelJpCenterStaging::stageBuild() {
    if (uQelJpCenterStage* s = getStage()) s->build();
}
void cQelJpCenterStaging::stageHitNext() {
    if (uQelJpCenterStage* s = getStage()) s->hitNext();
}
void cQelJpCenterStaging::stageBreakAll() {
    if (uQelJpCenterStage* s = getStage()) s->breakAll();
}
void cQelJpCenterStaging::stageClear() {
    if (uQelJpCenterStage* s = getStage()) s->clear();
}
void cQelJpCenterStaging::stageStartGame() {
    if (uQelJpCenterStage* s = getStage()) s->startGame();
}
void cQelJpCenterStaging::bossHurt() {
    if (uQelJpCenterStage* s = getStage()) s->bossHurt();
}
void cQelJpCenterStaging::bossShrink() {
    if (uQelJpCenterStage* s = getStage()) s->bossShrink();
}
void cQelJpCenterStaging::bossFinal() {
    if (uQelJpCenterStage* s = getStage()) s->bossFinal();
}
void cQelJpCenterStaging::bossBig() {
    if (uQelJpCenterStage* s = getStage()) s->bossBig();
}
void cQelJpCenterStaging::bossDefeat() {
    if (uQelJpCenterStage* s = getStage()) s->bossDefeat();
}
void cQelJpCenterStaging::setLaughPause(bool pause) {
    if (uQelJpCenterStage* s = getStage()) s->setLaughPause(pause);
}
bool cQelJpCenterStaging::isBossHitting() const {
    uQelJpCenterStage* s = getStage();
    // Without a stage the boss counts as not hitting here, but as idle and grown in the next two
    // queries: a boss with nothing left to wait for.
    return s && s->isBossHitting();
}
bool cQelJpCenterStaging::isBossIdle() const {
    uQelJpCenterStage* s = getStage();
    return !s || s->isBossIdle();
}
bool cQelJpCenterStaging::isBossGrown() const {
    uQelJpCenterStage* s = getStage();
    return !s || s->isBossGrown();
}

// ---- Stage effects ----

void cQelJpCenterStaging::playEffect(s32 index) {
    // No unit or joint is passed, so the effect plays without a parent. The index must name an
    // effect list, 0 to 14.
    if (mpStageEffect) mpStageEffect->playOneShot(index);
}
void cQelJpCenterStaging::killEffect() {
    if (mpStageEffect) mpStageEffect->killOneShot();
}
void cQelJpCenterStaging::playLed(s32 level) {
    if (mpStageEffect) mpStageEffect->playLed(level);
}
void cQelJpCenterStaging::killLed() {
    if (mpStageEffect) mpStageEffect->killLed();
}
void cQelJpCenterStaging::playWall() {
    if (mpStageEffect) mpStageEffect->playWall();
}
void cQelJpCenterStaging::showWall(bool visible) {
    if (mpStageEffect) mpStageEffect->showWall(visible);
}
void cQelJpCenterStaging::killWall() {
    if (mpStageEffect) mpStageEffect->killWall();
}
// A wall that could not be made still counts as active until killWall; without the helper the
// answer is false.
bool cQelJpCenterStaging::isWallActive() const { return mpStageEffect && mpStageEffect->isWallActive(); }
void cQelJpCenterStaging::playStarBegin() {
    if (mpStageEffect) mpStageEffect->playStarBegin();
}
void cQelJpCenterStaging::killStar() {
    if (mpStageEffect) mpStageEffect->killStars();
}

// ---- Wheel overlay ----

void cQelJpCenterStaging::setStationRank(u32 station, s32 rank) {
    // Reaches the wheel overlay only. The notice layer takes its station ranks through
    // noticeStationRank, so a caller that wants both to agree must make both calls.
    if (uQelJpCenterUI* u = getUi()) u->setStationRank(station, rank);
}
void cQelJpCenterStaging::setStationAmount(u32 station, s32 amount) {
    if (uQelJpCenterUI* u = getUi()) u->setStationAmount(station, amount);
}
void cQelJpCenterStaging::lightPocket(s32 p) {
    if (uQelJpCenterUI* u = getUi()) u->lightPocket(p);
}
void cQelJpCenterStaging::showStations() {
    if (uQelJpCenterUI* u = getUi()) u->showStations();
}
void cQelJpCenterStaging::showDim(s32 kind) {
    if (uQelJpCenterUI* u = getUi()) u->showDim(kind);
}
void cQelJpCenterStaging::fadeDim() {
    if (uQelJpCenterUI* u = getUi()) u->fadeDim();
}
void cQelJpCenterStaging::showPockets() {
    if (uQelJpCenterUI* u = getUi()) u->showPockets();
}
void cQelJpCenterStaging::showBlackout() {
    if (uQelJpCenterUI* u = getUi()) u->showBlackout();
}
bool cQelJpCenterStaging::isAnyPocketOpen() const {
    // Without pocket panels (no layout) there is nothing to wait for.
    uQelJpCenterUI* u = getUi();
    // True ends the wait here, so the two missing cases answer true; the overlay is asked about
    // POCKET_SHOWN only when it exists and has panels.
    return !u || !u->hasPocketPanels() || u->isAnyPocketOpen(uQelJpCenterUI::POCKET_SHOWN);
}
void cQelJpCenterStaging::setStationsVisible(bool visible) {
    if (uQelJpCenterUI* u = getUi()) u->setStationsVisible(visible);
}
void cQelJpCenterStaging::fadePockets() {
    if (uQelJpCenterUI* u = getUi()) u->fadePockets();
}
void cQelJpCenterStaging::fadeBlackout() {
    if (uQelJpCenterUI* u = getUi()) u->fadeBlackout();
}
void cQelJpCenterStaging::fadeStations() {
    if (uQelJpCenterUI* u = getUi()) u->fadeStations();
}
void cQelJpCenterStaging::showGetStar() {
    if (uQelJpCenterUI* u = getUi()) u->showGetStar();
}
void cQelJpCenterStaging::fadeGetStar() {
    if (uQelJpCenterUI* u = getUi()) u->fadeGetStar();
}

// ---- Notice layer ----

void cQelJpCenterStaging::noticeStationRank(u32 station, s32 rank) {
    if (uQelJpCenterNotice* n = getNotice()) n->setStationRank(station, rank);
}
void cQelJpCenterStaging::showTitle() {
    if (uQelJpCenterNotice* n = getNotice()) n->showTitle();
}
bool cQelJpCenterStaging::isTitleDone() const {
    uQelJpCenterNotice* n = getNotice();
    // A missing layer answers true, as in the other done and gone queries below, so a caller
    // polling for the end is not held up by a title that never appeared.
    return !n || n->isTitleDone();
}
void cQelJpCenterStaging::showNavi() {
    if (uQelJpCenterNotice* n = getNotice()) n->showNavi(false);
}
void cQelJpCenterStaging::showTitleSub() {
    if (uQelJpCenterNotice* n = getNotice()) n->showTitleSub();
}
void cQelJpCenterStaging::hideTitleSub() {
    if (uQelJpCenterNotice* n = getNotice()) n->hideTitleSub();
}
void cQelJpCenterStaging::armLevels() {
    if (uQelJpCenterNotice* n = getNotice()) n->armLevels();
}
void cQelJpCenterStaging::showJpLevels() {
    if (uQelJpCenterNotice* n = getNotice()) n->showJpLevels();
}
void cQelJpCenterStaging::showStart() {
    if (uQelJpCenterNotice* n = getNotice()) n->showStart();
}
bool cQelJpCenterStaging::isStartGone() const {
    uQelJpCenterNotice* n = getNotice();
    return !n || n->isStartGone();
}
void cQelJpCenterStaging::noticeStationsVisible(bool visible) {
    if (uQelJpCenterNotice* n = getNotice()) n->setStationsVisible(visible);
}
void cQelJpCenterStaging::noticeFadeStations() {
    if (uQelJpCenterNotice* n = getNotice()) n->fadeStations();
}
void cQelJpCenterStaging::showResultBad() {
    if (uQelJpCenterNotice* n = getNotice()) n->showResultBad();
}
void cQelJpCenterStaging::showJpFinish() {
    if (uQelJpCenterNotice* n = getNotice()) n->showJpFinish();
}
bool cQelJpCenterStaging::isJpFinishDone() const {
    uQelJpCenterNotice* n = getNotice();
    return !n || n->isJpFinishDone();
}
void cQelJpCenterStaging::showGetJp() {
    if (uQelJpCenterNotice* n = getNotice()) n->showGetJp();
}
void cQelJpCenterStaging::closeGetJp() {
    if (uQelJpCenterNotice* n = getNotice()) n->closeGetJp();
}
bool cQelJpCenterStaging::isGetJpDone() const {
    uQelJpCenterNotice* n = getNotice();
    return !n || n->isGetJpDone();
}
void cQelJpCenterStaging::showResultJp() {
    if (uQelJpCenterNotice* n = getNotice()) n->showResultJp();
}
void cQelJpCenterStaging::closeResultJp() {
    if (uQelJpCenterNotice* n = getNotice()) n->closeResultJp();
}
void cQelJpCenterStaging::showResultGet() {
    if (uQelJpCenterNotice* n = getNotice()) n->showResultGet();
}

// ---- Wipe of the failed end ----

void cQelJpCenterStaging::openWipe() {
    // Killing first means a missing layout leaves no wipe at all, and isWipeCovered and isWipeDone
    // then both answer true.
    killWipe();
    // Loaded only to learn whether the layout exists; the reference is given back at once.
    cResource* layout = qelJpPanel::load(&rGUI::DTI, uQelWipeCenter::layoutOf(3));
    if (!layout) return;
    layout->release();
    auto* wipe = new uQelWipeCenter();
    // This must be the same type as in the layout test above, or that test would say nothing about
    // the wipe being built.
    wipe->setWipeType(3);
    wipe->loadWipe();
    wipe->setupWipe(8);
    // wipeIn waits for add to succeed, because a refused wipe has already been deleted.
    if (add(mWipe, wipe, 6)) wipe->wipeIn();
}

bool cQelJpCenterStaging::isWipeCovered() const {
    cUnit* u = mWipe.get();
    auto* wipe = u ? u->as<uQelWipeCenter>() : nullptr;
    return !wipe || wipe->isWipeInEnd();
}

void cQelJpCenterStaging::wipeOut() {
    cUnit* u = mWipe.get();
    if (auto* wipe = u ? u->as<uQelWipeCenter>() : nullptr) wipe->wipeOut();
}

bool cQelJpCenterStaging::isWipeDone() const {
    cUnit* u = mWipe.get();
    auto* wipe = u ? u->as<uQelWipeCenter>() : nullptr;
    // The end of the wipe does not empty the link here; that takes killWipe, a new openWipe or
    // finish.
    return !wipe || wipe->isWipeOutEnd();
}

// Emptying the link by hand makes the wipe queries see it as gone at once, whatever the killed
// unit still does.
void cQelJpCenterStaging::killWipe() {
    if (cUnit* u = mWipe.get()) u->kill();
    mWipe = nullptr;
}
