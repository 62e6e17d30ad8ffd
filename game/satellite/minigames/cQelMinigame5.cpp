/*
 * Drives one slot's escape game from the step that the unit control requests. update turns a
 * change of step into one onRequest call, which prepares the payout, cockpit and field, and then
 * runs the handler of that step every frame until the handler calls resetStep. A roll is a small
 * state machine in stepPlay that starts the field, waits for the walk, plays the result and waits
 * for the count. The payout object carries the odds and the win between cockpit and field, so init
 * creates it, like the sound, before either of them.
 */
#include "game/satellite/minigames/cQelMinigame5.h"

#include "engine/scene/sCamera.h"
#include "engine/scene/uLight.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame5Field.h"
#include "game/satellite/minigames/cQelMinigame5UI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uQelMinigame5Camera.h"
#include "game/satellite/minigames/uQelMinigame5Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelMinigame5, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_5, cQelMinigame5::create(args.mStation, args.mIndex));

using qelMinigameSlot::addUnit;

cQelGameBaseSatellite* cQelMinigame5::create(s32 station, s32 unitIndex) {
    if (!qelMinigameSlot::hasContent("minigame 5", &rQelPayoutMinigame5::DTI, "st\\payout\\minigame5",
                                     "st\\mini\\mini5\\gui\\shufflebtn"))
        return nullptr;
    return new cQelMinigame5(station, unitIndex);
}

cQelMinigame5::~cQelMinigame5() {
    // The cockpit and the field go before the sound and payout objects whose raw pointers they
    // were given. The camera, light and notice are scene units and are ended through their links
    // instead of being deleted.
    delete mpUI;
    mpUI = nullptr;
    delete mpField;
    mpField = nullptr;
    delete mpSound;
    mpSound = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
    cQelMinigameObject::killLink(mLight);
    cQelMinigameObject::killLink(mNotice);
    cQelMinigameObject::killLink(mCamera);
}

uQelMinigame5Notice* cQelMinigame5::getNotice() const {
    return cQelMinigameObject::linked<uQelMinigame5Notice>(mNotice);
}

uQelMinigame5Camera* cQelMinigame5::getCamera() const {
    return cQelMinigameObject::linked<uQelMinigame5Camera>(mCamera);
}

cQelPayoutMinigame5* cQelMinigame5::createPayout() {
    auto* payout = new cQelPayoutMinigame5();
    payout->setup(mStation, mUnitIndex);
    return payout;
}

cQelMinigame5Field* cQelMinigame5::createField() { return new cQelMinigame5Field(); }

cQelMinigame5UI* cQelMinigame5::createUI() { return new cQelMinigame5UI(); }

cQelDataSatellite* cQelMinigame5::getSeat() const {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

bool cQelMinigame5::init() {
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);

    cQelMinigameObject::killLink(mCamera);
    auto* camera = new uQelMinigame5Camera();
    camera->setDrawView(view);
    if (addUnit(mCamera, camera, 10, group))
        if (sCamera* cameras = sCamera::getInstance())
            cameras->setViewportCamera(static_cast<u32>(((mStation & 1) != 0 ? 8 : 2) + mUnitIndex), camera);
    cQelMinigameObject::killLink(mLight);
    auto* light = new uHemiSphereLight();
    light->setDrawView(view);
    addUnit(mLight, light, 11, group);

    mpSound = new cQelMiniGameSound();
    mpSound->setup(mStation, 4, mUnitIndex);
    // The create hooks are virtual and are called here, not in the constructor, where an override
    // would not be reached yet.
    mpPayout = createPayout();

    cQelMinigameObject::killLink(mNotice);
    auto* notice = new uQelMinigame5Notice();
    notice->setOwner(this);
    notice->setStation(mStation);
    notice->setUnitIndex(mUnitIndex);
    notice->setDrawView(view);
    notice->setSound(mpSound);
    addUnit(mNotice, notice, 8, group);

    mpUI = createUI();
    mpUI->mStation = mStation;
    mpUI->mUnitIndex = mUnitIndex;
    mpUI->setPayout5(mpPayout);
    mpUI->setSound(mpSound);
    mpUI->setup();

    mpField = createField();
    // Station, unit, payout and sound must be set before the field's setup, because it builds
    // rooms and characters from them at once and reads the door kinds from the payout. The notice
    // and camera are passed as their links yield them, and the field tests both for null at each
    // use.
    mpField->mStation = mStation;
    mpField->mUnitIndex = mUnitIndex;
    mpField->setUI(mpUI);
    mpField->setNotice(getNotice());
    mpField->setCamera(getCamera());
    mpField->setPayout(mpPayout);
    mpField->setSound(mpSound);
    mpField->setup();
    return true;
}

void cQelMinigame5::update() {
    if (mbFinished) return;
    // Once replaced, the game only takes down its main notice and bet time display; no request is
    // answered any more.
    if (isReplaced()) {
        if (uQelMinigame5Notice* notice = getNotice()) notice->killMain();
        if (mpUI) mpUI->killBetTime();
        return;
    }
    if (qelMinigameSlot::stepCockpit(*this, mpUI, mpPayout)) return;
    const s32 state = getState();
    // Requests are answered on the change only. onRequest runs before the field's update, so a new
    // play start has rebuilt the rooms before they are stepped.
    if (state != mLastState) {
        onRequest(state);
        mLastState = state;
    }
    if (mpField) mpField->update(state);
    stepShuffleKey(state);
    switch (state) {
        case STEP_GAME_START:
        case STEP_END_AT_ONCE:
        case STEP_PLAY_OVER:
        case STEP_COUNT_WIN:
        case STEP_SHOW_WIN:
        // Their work was done in onRequest, so they are handed back in the same frame.
        case STEP_CLOSE: resetStep(); break;
        case STEP_BET_TIME: stepBetTime(); break;
        case STEP_PLAY_WITH_BET:
        case STEP_PLAY_WITHOUT_BET:
        case STEP_NEXT_ROUND:
            if (tryPrepareNext()) resetStep();
            break;
        case STEP_POCKET: stepPlay(); break;
        default: break;
    }
}

// Keeps the shuffle offer in line with the seat's credit from frame to frame. It is made on a last
// roll when the price is covered and the game has no outcome yet, and it is withdrawn when the
// roll is no longer last or the credit falls below the price. A missing seat counts as credit 0.
// During bet time and after a purchase the key is left alone.
void cQelMinigame5::stepShuffleKey(s32 state) {
    if (state == STEP_BET_TIME || !mpUI || mpUI->isShuffleBought()) return;
    const cQelDataSatellite* seat = getSeat();
    const u32 credit = seat ? seat->getCreditRoom() : 0u;
    const bool final = mpField && mpField->mOutcome != cQelMinigame5Field::OUTCOME_NONE;
    if (isLastRoll() && mpUI->getShufflePrice() <= credit) {
        if (!mpUI->isShuffleOffered() && !final) mpUI->setShuffleEnabled(true);
    } else if (mpUI->isShuffleOffered()) {
        mpUI->setShuffleEnabled(false);
    }
}

void cQelMinigame5::onRequest(s32 state) {
    // Every request rewinds the roll machine. stepPlay leaves its step where it ended, so the next
    // roll depends on this line to begin at PLAY_START.
    mPlayStep = PLAY_START;
    switch (state) {
        case STEP_BET_TIME:
            if (mpUI) mpUI->openBetTime(false);
            if (mpPayout) mpPayout->judge();
            break;
        case STEP_PLAY_WITH_BET:
            mUnused = 0;
            if (mpPayout) mpPayout->judge();
            break;
        case STEP_PLAY_WITHOUT_BET:
            mUnused = 0;
            if (mpSound) mpSound->setWithBet(false);
            if (mpPayout) {
                mpPayout->end();
                mpPayout->judge();
            }
            break;
        case STEP_POCKET:
            setResultAccepted();
            if (mpUI) mpUI->setShuffleEnabled(false);
            if (mpPayout) {
                ++mpPayout->mCounter[0];
                // Counter 0 counts all rolls and counters 1 to 6 the results 0 to 5, so result 5
                // adds to counter 6. A result outside that range adds to the total alone.
                if (mResult >= 0 && mResult <= 5) ++mpPayout->mCounter[1 + mResult];
            }
            setResultApplied();
            break;
        case STEP_NEXT_ROUND:
            if (mpPayout) mpPayout->judge();
            break;
        case STEP_PLAY_OVER:
            if (mpPayout) mpPayout->end();
            break;
        case STEP_LATE:
            if (uQelMinigame5Notice* notice = getNotice()) notice->openMain(0);
            if (mpPayout) mpPayout->end();
            break;
        default: break;
    }
    // The cockpit and field are told last, after the payout has been judged or ended for this
    // request.
    if (mpUI) mpUI->onRequest(state);
    if (mpField) mpField->onRequest(state);
}

void cQelMinigame5::stepBetTime() {
    if (!mpUI) return;
    if (const cQelDataSatellite* seat = getSeat()) mpUI->setBetCount(seat->getUnitBet(static_cast<u32>(mUnitIndex)));
    // The bet shown keeps following the seat until betting closes. closeBetTime is then called
    // each frame until the cockpit reports that its display is done, and only then is the step
    // handed back.
    if (!isBetClosed()) return;
    mpUI->closeBetTime();
    if (mpUI->isBetTimeDone()) resetStep();
}

bool cQelMinigame5::tryPrepareNext() {
    if (mPlayStep != PLAY_START) return false;
    // The field takes the door kinds and sets the markers before the next roll is reported ready.
    if (mpField) mpField->prepareRoll();
    setNextReady();
    return true;
}

// Plays one roll. Result 2, for example, goes from PLAY_START to PLAY_WALK while character 2
// walks, then through PLAY_RESULT and PLAY_WAIT_COUNT to resetStep. Result 4, where all give up,
// opens no door and goes to PLAY_WAIT_IDLE, skipping walk, result and count.
void cQelMinigame5::stepPlay() {
    cQelMinigame5Field* field = mpField;
    if (!field) {
        resetStep();
        return;
    }
    switch (mPlayStep) {
        case PLAY_START:
            if (!field->isIdle() || (mpUI && !mpUI->areMarkersIdle())) return;
            // The game was already decided by an earlier roll, so a further one is handed back
            // unplayed.
            if (field->mOutcome != cQelMinigame5Field::OUTCOME_NONE) {
                resetStep();
                return;
            }
            // Without a result value there is nothing to play: no character
            // is sent and the win stays as it is.
            if (mResult < 0 || mResult > 5) {
                resetStep();
                return;
            }
            field->startRoll(mResult);
            mPlayStep = mResult == 4 ? PLAY_WAIT_IDLE : PLAY_WALK;
            return;
        case PLAY_WALK:
            if (!field->isIdle()) {
                // stepWalk is what sets the field's done flag, and isIdle needs that flag as well
                // as resting characters, so without this call the walk would not end.
                field->stepWalk();
                return;
            }
            field->clearCharaEffects();
            mPlayStep = PLAY_RESULT;
            [[fallthrough]];
        case PLAY_RESULT:
            // A step that is done hands on to the next in the same frame.
            if (mpUI && mpUI->hasGetNotice()) return;
            if (!field->stepResult()) return;
            mPlayStep = PLAY_WAIT_COUNT;
            [[fallthrough]];
        case PLAY_WAIT_COUNT: {
            const uQelMinigame5Notice* notice = getNotice();
            // The roll is held until the win count has closed, so the next request does not come
            // in over it. Without a notice there is nothing to wait for.
            if (!notice || notice->isCountClosed()) resetStep();
            return;
        }
        case PLAY_WAIT_IDLE:
            if (field->isIdle()) resetStep();
            return;
        default: return;
    }
}
