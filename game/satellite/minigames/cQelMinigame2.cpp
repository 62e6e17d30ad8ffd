/*
 * Runs one slot's game as a sequence of requested steps. init builds the sound, payout, notice,
 * cockpit, scene unit and field and wires them together. Each frame update steps the cockpit and
 * the field, then calls enterRequest once when the request has changed and runRequest every frame,
 * which resets the step when its work is done. The payout, cockpit, field and sound are owned by
 * raw pointer, while the notice, scene, camera and light are units held through links.
 */
#include "game/satellite/minigames/cQelMinigame2.h"

#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uQelMinigame2.h"
#include "game/satellite/minigames/uQelMinigame2Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelMinigame2, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_2, cQelMinigame2::create(args.mStation, args.mIndex));

cQelGameBaseSatellite* cQelMinigame2::create(s32 station, s32 unitIndex) {
    // Without its payout table no win could be settled, without the
    // cockpit's screens nothing could be shown: the slot gets no game
    // rather than the program ending.
    if (!qelMinigameSlot::hasContent("minigame 2", &rQelPayoutMinigame2::DTI, "st\\payout\\minigame2")) return nullptr;
    return new cQelMinigame2(station, unitIndex);
}

cQelMinigame2::~cQelMinigame2() {
    // The field goes first because init gave it pointers to the payout, cockpit and sound deleted
    // below.
    delete mpField;
    mpField = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
    delete mpUI;
    mpUI = nullptr;
    delete mpSound;
    mpSound = nullptr;
    // The notice and the scene unit keep the addresses of this game's
    // objects: they go with it.
    cQelMinigameObject::killLink(mNotice);
    cQelMinigameObject::killLink(mScene);
    // These two links are only cleared here; killing the camera and light units is done in
    // release.
    mLight = nullptr;
    mCamera = nullptr;
}

uQelMinigame2Notice* cQelMinigame2::getNotice() const {
    return cQelMinigameObject::linked<uQelMinigame2Notice>(mNotice);
}
uQelMinigame2* cQelMinigame2::getScene() const { return cQelMinigameObject::linked<uQelMinigame2>(mScene); }

// Ownership passes to the caller: init keeps the result in mpPayout and the destructor deletes it.
cQelPayoutMinigame2* cQelMinigame2::createPayout() {
    auto* payout = new cQelPayoutMinigame2();
    payout->setup(mStation, mUnitIndex);
    return payout;
}

cQelDataSatellite* cQelMinigame2::getSeat() const {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

// The order matters: the sound has to exist before the notice, cockpit and field receive it, and
// the payout before the cockpit's setup and the field.
bool cQelMinigame2::init() {
    qelMinigameSlot::addCameraAndLight(mCamera, mLight, mStation, mUnitIndex, new uQelMinigame2Camera());

    mpSound = new cQelMiniGameSound();
    mpSound->setup(mStation, 1, mUnitIndex);
    mpPayout = createPayout();

    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);
    auto* notice = new uQelMinigame2Notice();
    notice->setOwner(this);
    notice->setStation(mStation);
    notice->setUnitIndex(mUnitIndex);
    notice->setSound(mpSound);
    notice->setDrawView(view);
    qelMinigameSlot::addUnit(mNotice, notice, 8, group);

    mpUI = new cQelMinigame2UI();
    mpUI->mStation = mStation;
    mpUI->mUnitIndex = mUnitIndex;
    mpUI->setPayout2(mpPayout);
    mpUI->setSound(mpSound);
    mpUI->setup();

    auto* scene = new uQelMinigame2();
    scene->mStation = mStation;
    scene->mUnitIndex = mUnitIndex;
    scene->setPanel(false);
    scene->setDrawView(view);
    qelMinigameSlot::addUnit(mScene, scene, 7, group);

    mpField = new cQelMinigame2Field();
    mpField->mStation = mStation;
    mpField->mUnitIndex = mUnitIndex;
    mpField->setUI(mpUI);
    mpField->setPayout(mpPayout);
    mpField->setSound(mpSound);
    // Read back through the link rather than from the local pointer, so the field gets whatever
    // unit the link really holds, or null.
    mpField->setNotice(getNotice());
    mpField->setup();
    return true;
}

void cQelMinigame2::release() {
    cQelMinigameObject::killLink(mCamera);
    cQelMinigameObject::killLink(mLight);
}

void cQelMinigame2::update() {
    if (mFinished) return;
    // A replaced game stops here every frame: its notice and bet display are closed, and neither
    // the field nor the requests advance.
    if (isReplaced()) {
        if (uQelMinigame2Notice* notice = getNotice()) notice->killMain();
        if (mpUI) mpUI->killBetTime();
        return;
    }
    if (qelMinigameSlot::stepCockpit(*this, mpUI, mpPayout)) return;
    // The field steps before the request is handled, so the readiness checks in runRequest see
    // this frame's state.
    if (mpField) mpField->update();
    const s32 request = getState();
    // Entry work runs once per change of request; the same value seen again on later frames goes
    // straight to runRequest.
    if (request != mLastRequest) {
        enterRequest(request);
        if (mpUI) mpUI->onRequest(request);
        mLastRequest = request;
    }
    runRequest(request);
    if (mpUI && mpField) mpUI->setShuffleOffer(mpField->mChance < 1 && isLastRoll());
}

void cQelMinigame2::enterRequest(s32 request) {
    switch (request) {
        case STEP_GAME_START:
            if (mpPayout) mpPayout->judge();
            break;
        case STEP_BET_TIME:
            if (mpUI) mpUI->openBetTime(false);
            break;
        case STEP_PLAY_WITH_BET:
            if (mpField) mpField->startRound();
            if (mpUI) mpUI->setShuffleOffer(false);
            break;
        // The round is still played on the field, but the payout is ended as soon as it starts.
        case STEP_PLAY_WITHOUT_BET:
            if (mpSound) mpSound->setWithBet(false);
            if (mpField) mpField->startRound();
            if (mpPayout) mpPayout->end();
            break;
        case STEP_POCKET:
            // The result is marked accepted before it is counted and dropped, and marked applied
            // only after the field has received it.
            setResultAccepted();
            if (mpUI) {
                mpUI->showFirstNavi(false);
                mpUI->setShuffleOffer(false);
            }
            if (mpPayout) {
                ++mpPayout->mCounter[kRollTotal];
                // Each roll counts in the total, but only results 0 to 5 have a counter of their
                // own: a 3 raises kRollOfResult + 3, while a -1 raises the total alone.
                if (mResult >= 0 && mResult <= 5) ++mpPayout->mCounter[kRollOfResult + static_cast<u32>(mResult)];
            }
            if (mpField) mpField->drop(mResult);
            setResultApplied();
            break;
        case STEP_NEXT_ROUND:
            if (mpField) mpField->prepareNextRoll();
            break;
        case STEP_PLAY_OVER:
            if (mpPayout) mpPayout->end();
            break;
        case STEP_LATE:
            if (uQelMinigame2Notice* notice = getNotice()) notice->openMain(0);
            if (mpPayout) mpPayout->end();
            break;
        default: break;
    }
}

void cQelMinigame2::runRequest(s32 request) {
    // Steps with nothing to wait for are reset on the same frame they are entered. The others poll
    // each frame, and a request not listed leaves the step untouched.
    switch (request) {
        case STEP_GAME_START:
        case STEP_END_AT_ONCE:
        case STEP_PLAY_OVER:
        case STEP_COUNT_WIN:
        case STEP_SHOW_WIN:
        case STEP_CLOSE: resetStep(); break;
        case STEP_BET_TIME: {
            if (!mpUI) break;
            if (const cQelDataSatellite* seat = getSeat())
                mpUI->setBetCount(seat->getUnitBet(static_cast<u32>(mUnitIndex)));
            // Two waits follow each other here: first for betting to close, then for the cockpit's
            // bet display to finish. closeBetTime is therefore called again on each frame until
            // isBetTimeDone holds, and only then do the navigation and line count appear.
            if (!isBetClosed()) break;
            mpUI->closeBetTime();
            if (!mpUI->isBetTimeDone()) break;
            mpUI->showFirstNavi(true);
            if (mpField) mpUI->setLineCount(mpField->mLinesToGo, false);
            resetStep();
            break;
        }
        case STEP_PLAY_WITH_BET:
        case STEP_PLAY_WITHOUT_BET:
            // A missing field counts as ready, so the step cannot wait forever on an object that
            // does not exist; the two cases below follow the same rule.
            if (!mpField || mpField->isCardReady()) resetStep();
            break;
        case STEP_POCKET:
            if (!mpField || mpField->isDropDone()) resetStep();
            break;
        case STEP_NEXT_ROUND:
            if (mpField && !mpField->isTurnDone()) break;
            // Reached only once the field reports its turn done, so readiness for the next roll is
            // never signalled while the turn is still being played out.
            setNextReady();
            resetStep();
            break;
        default: break;
    }
}
