/*
 * Runs minigame 1 as a state machine driven by the step that the slot requests. init() builds the
 * sound, payout, cockpit, notice, field and scene and wires them together. After that update()
 * passes each new request once to enterRequest(), which starts the work, and on every running
 * frame to runRequest(), which calls resetStep() when the work is over. The scene plays the rolls,
 * while this class only starts it and waits for it.
 */
#include "game/satellite/minigames/cQelMinigame1.h"

#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame1Field.h"
#include "game/satellite/minigames/cQelMinigame1UI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uQelMinigame1.h"
#include "game/satellite/minigames/uQelMinigame1Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelMinigame1, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

// Ties the mode number to create(), so the factory can build the game from a station and a slot
// index and may get null back.
QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_1, cQelMinigame1::create(args.mStation, args.mIndex));

using qelMinigameSlot::addUnit;

cQelGameBaseSatellite* cQelMinigame1::create(s32 station, s32 unitIndex) {
    // Without its payout table no win could be settled, and without its
    // screens (content not in this set) it could show nothing: the slot then
    // gets no game rather than the program ending.
    if (!qelMinigameSlot::hasContent("minigame 1", &rQelPayoutMinigame1::DTI, "st\\payout\\minigame1",
                                     "st\\mini\\mini1\\gui\\total_chain"))
        return nullptr;
    return new cQelMinigame1(station, unitIndex);
}

cQelMinigame1::~cQelMinigame1() {
    delete mpSound;
    mpSound = nullptr;
    // A scene unit still running must not step a deleted field.
    if (uQelMinigame1* scene = getScene()) scene->setField(nullptr);
    // The cockpit and the field both hold the payout pointer, so the payout is deleted after them.
    delete mpUI;
    mpUI = nullptr;
    delete mpField;
    mpField = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
    mNotice = nullptr;
    mScene = nullptr;
    mLight = nullptr;
    mCamera = nullptr;
}

// Gives null when the unit is gone or of another type. Callers must test for it, since the link
// can empty while the game still runs.
uQelMinigame1* cQelMinigame1::getScene() const {
    cUnit* u = mScene.get();
    return u && u->isKindOf(&uQelMinigame1::DTI) ? static_cast<uQelMinigame1*>(u) : nullptr;
}

uQelMinigame1Notice* cQelMinigame1::getNotice() const {
    cUnit* u = mNotice.get();
    return u && u->isKindOf(&uQelMinigame1Notice::DTI) ? static_cast<uQelMinigame1Notice*>(u) : nullptr;
}

// The caller owns the result; init() keeps it in mpPayout and the destructor deletes it.
cQelPayoutMinigame1* cQelMinigame1::createPayout() {
    auto* payout = new cQelPayoutMinigame1();
    payout->setup(mStation, mUnitIndex);
    return payout;
}

cQelDataSatellite* cQelMinigame1::getSeat() const {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

bool cQelMinigame1::init() {
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);

    qelMinigameSlot::addCameraAndLight(mCamera, mLight, mStation, mUnitIndex);

    mpSound = new cQelMiniGameSound();
    mpSound->setup(mStation, 0, mUnitIndex);
    // Has to exist before the cockpit, field and scene below, which are each handed the pointer.
    mpPayout = createPayout();

    mpUI = new cQelMinigame1UI();
    mpUI->mStation = mStation;
    mpUI->mUnitIndex = mUnitIndex;
    mpUI->setSound(mpSound);
    mpUI->setPayout1(mpPayout);
    mpUI->setup();

    // Ends a notice left from an earlier init() before its link is reused.
    cQelMinigameObject::killLink(mNotice);
    auto* notice = new uQelMinigame1Notice();
    notice->setOwner(this);
    notice->setStation(mStation);
    notice->setUnitIndex(mUnitIndex);
    notice->setDrawView(view);
    notice->setSound(mpSound);
    addUnit(mNotice, notice, 8, group);

    mpField = new cQelMinigame1Field();
    mpField->mStation = mStation;
    mpField->mUnitIndex = mUnitIndex;
    mpField->setPayout(mpPayout);
    mpField->setSound(mpSound);
    mpField->setUI(mpUI);
    // Fetched through the link rather than from the local pointer, so the field gets null if the
    // notice was not added.
    mpField->setNotice(getNotice());

    cQelMinigameObject::killLink(mScene);
    auto* scene = new uQelMinigame1();
    scene->setPayout(mpPayout);
    scene->setSound(mpSound);
    scene->setDrawView(view);
    scene->setStation(mStation, mUnitIndex);
    scene->setUI(mpUI);
    scene->setNotice(getNotice());
    // The field is attached only to a scene that was really added; the destructor detaches it
    // again through the same link.
    if (addUnit(mScene, scene, 7, group)) scene->setField(mpField);
    return true;
}

// Ends the scene, camera and light units only. The sound, cockpit, field and payout stay until the
// destructor.
void cQelMinigame1::release() {
    cQelMinigameObject::killLink(mScene);
    cQelMinigameObject::killLink(mCamera);
    cQelMinigameObject::killLink(mLight);
}

void cQelMinigame1::update() {
    if (mFinished) return;
    // While the slot is replaced, the displays are closed and no request is handled, so the
    // pending step stays unanswered.
    if (isReplaced()) {
        if (uQelMinigame1Notice* notice = getNotice()) notice->killMain();
        if (mpUI) mpUI->killBetTime();
        return;
    }
    // When the shared cockpit step returns true, this frame's request waits; mLastState is
    // untouched, so a new request is still entered later.
    if (qelMinigameSlot::stepCockpit(*this, mpUI, mpPayout)) return;
    const s32 request = getState();
    // A request is entered only when it differs from the last one. The game reacts before the
    // cockpit, and runRequest() follows in the same frame, so a step without any waiting is
    // entered and answered at once.
    if (request != mLastState) {
        enterRequest(request);
        if (mpUI) mpUI->onRequest(request);
        mLastState = request;
    }
    runRequest(request);
}

void cQelMinigame1::enterRequest(s32 request) {
    uQelMinigame1* scene = getScene();
    switch (request) {
        case STEP_BET_TIME:
            if (mpUI) mpUI->openBetTime(false);
            break;
        case STEP_PLAY_WITH_BET: {
            const cQelDataSatellite* seat = getSeat();
            // Without a seat the play starts with a stock of 0.
            const u32 stock = seat ? seat->getUnitBet(static_cast<u32>(mUnitIndex)) : 0u;
            if (scene) scene->startPlay(stock);
            break;
        }
        case STEP_PLAY_WITHOUT_BET:
            // Set before the play starts, so that its first cues already use the group for a game
            // without a bet.
            if (mpSound) mpSound->setWithBet(false);
            if (scene) scene->startPlay(0);
            if (mpPayout) mpPayout->end();
            break;
        case STEP_POCKET:
            // The result is accepted, then applied to the scene, then reported as applied. Both
            // reports are made even without a scene, so a lost scene doesn't block the sequence.
            setResultAccepted();
            if (scene) scene->applyDiceResult(mResult);
            setResultApplied();
            break;
        case STEP_NEXT_ROUND:
            if (scene) scene->prepareNextRoll();
            break;
        case STEP_PLAY_OVER:
            if (scene) scene->settleGame();
            break;
        // runRequest() has no case for this step, so resetStep() isn't called for it here.
        case STEP_LATE:
            if (uQelMinigame1Notice* notice = getNotice()) notice->openMain(0);
            if (mpPayout) mpPayout->end();
            break;
        default: break;
    }
}

void cQelMinigame1::runRequest(s32 request) {
    uQelMinigame1* scene = getScene();
    switch (request) {
        case STEP_GAME_START:
        case STEP_END_AT_ONCE:
        case STEP_PLAY_OVER:
        case STEP_COUNT_WIN:
        case STEP_SHOW_WIN:
        // These steps need no waiting. For STEP_PLAY_OVER the settlement has already been started
        // by enterRequest() in the same frame.
        case STEP_CLOSE: resetStep(); break;
        case STEP_BET_TIME: {
            if (!mpUI) break;
            // Refreshed before the closing test, so bets made up to the last frame are still
            // shown.
            if (const cQelDataSatellite* seat = getSeat())
                mpUI->setBetCount(seat->getUnitBet(static_cast<u32>(mUnitIndex)));
            if (!isBetClosed()) break;
            // Called again on each frame from the closing of the bets until the display reports
            // that it is done; only then is the step answered.
            mpUI->closeBetTime();
            if (mpUI->isBetTimeDone()) resetStep();
            break;
        }
        case STEP_PLAY_WITH_BET:
        case STEP_PLAY_WITHOUT_BET:
            // A missing scene counts as finished here and in the next case, as otherwise the slot
            // would wait for ever.
            if (!scene || scene->isSettled()) resetStep();
            break;
        case STEP_POCKET:
            if (!scene || scene->isTurnOver()) resetStep();
            break;
        case STEP_NEXT_ROUND:
            // Waits until the scene is settled and no free ball is pending; one of the two alone
            // isn't enough.
            if (scene && !(scene->isSettled() && scene->hasNoFreeBallPending())) break;
            if (scene) scene->markRollReady();
            // The scene and the slot are both told that the next roll is ready before the step is
            // given back.
            setNextReady();
            resetStep();
            break;
        default: break;
    }
}
