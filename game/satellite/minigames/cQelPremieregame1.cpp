/*
 * Runs the premiere game by turning step requests into calls on a stage, a UI and a payout record.
 * init() builds these parts and joins them by plain pointers, with one sound object shared by the
 * UI, the notice and the stage. Each update() first advances the UI and the stage, then acts once
 * on a changed request, then checks whether the current step has ended and calls resetStep(). Ball
 * results pass from mResult to the payout's counters and the stage.
 */
#include "game/satellite/minigames/cQelPremieregame1.h"

#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/cQelPremieregame1Stage.h"
#include "game/satellite/minigames/cQelPremieregame1UI.h"
#include "game/satellite/minigames/uQelPremieregame1Notice.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelPremieregame1, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_PREMIERE_GAME, cQelPremieregame1::create(args.mStation, args.mIndex));

namespace {

constexpr const char* kWaitLayout = "st\\mini\\cmn\\gui\\wait";

}  // namespace

cQelGameBaseSatellite* cQelPremieregame1::create(s32 station, s32 unitIndex) {
    if (!qelMinigameSlot::hasContent("the premiere game", &rQelPayoutMinigameCommon::DTI, "st\\payout\\MinigameCommon",
                                     kWaitLayout))
        return nullptr;
    return new cQelPremieregame1(station, unitIndex);
}

// release() leaves the payout and the wait display alone, so both are dealt with here.
cQelPremieregame1::~cQelPremieregame1() {
    release();
    delete mpPayout;
    mpPayout = nullptr;
    cQelMinigameObject::killLink(mWait);
}

// The sound goes after the UI and the stage because both were handed its pointer in init(). The
// pointers are nulled, so the destructor can call this again after an earlier release().
void cQelPremieregame1::release() {
    delete mpUI;
    mpUI = nullptr;
    delete mpStage;
    mpStage = nullptr;
    delete mpSound;
    mpSound = nullptr;
    cQelMinigameObject::killLink(mNotice);
}

uQelPremieregame1Notice* cQelPremieregame1::getNotice() const {
    return cQelMinigameObject::linked<uQelPremieregame1Notice>(mNotice);
}

cQelPayoutPremiergame1* cQelPremieregame1::createPayout() {
    auto* payout = new cQelPayoutPremiergame1();
    payout->setup(mStation);
    return payout;
}

cQelPremieregame1Stage* cQelPremieregame1::createStage() { return new cQelPremieregame1Stage(); }

cQelDataSatellite* cQelPremieregame1::getSeat() const {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

bool cQelPremieregame1::init() {
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);

    mpSound = new cQelMiniGameSound();
    mpSound->setupPremiere(mStation, 0, mUnitIndex);

    mpUI = new cQelPremieregame1UI();
    mpUI->mStation = mStation;
    mpUI->mUnitIndex = mUnitIndex;
    mpUI->setSound(mpSound);
    if (cQelDataSatellite* seat = getSeat()) mpUI->setSeatData(seat, nullptr);
    mpUI->setup();

    mpPayout = createPayout();

    cQelMinigameObject::killLink(mNotice);
    auto* notice = new uQelPremieregame1Notice();
    notice->setOwner(this);
    notice->setStation(mStation);
    notice->setUnitIndex(mUnitIndex);
    notice->setDrawView(view);
    notice->setSound(mpSound);
    qelMinigameSlot::addUnit(mNotice, notice, 8, group);

    const cQelDataSatellite* seat = getSeat();
    const u32 stock = seat ? seat->getPremiereStake() : 0u;
    mpUI->setBetCounterValue(stock);
    // judge() and start() run with the stake already in mBet (0 without seat data), and the stage
    // is handed the three odds only after both.
    mpPayout->mBet = stock;
    mpPayout->judge();
    mpPayout->start();

    mpStage = createStage();
    mpStage->mStation = mStation;
    mpStage->mUnitIndex = mUnitIndex;
    mpStage->setSound(mpSound);
    mpStage->setPrizes(mpPayout->mOdds[0], mpPayout->mOdds[1], mpPayout->mOdds[2]);
    mpStage->setUI(mpUI);
    mpStage->setNotice(getNotice());
    mpStage->setup();

    cQelMinigameObject::killLink(mWait);
    if (rGUI* layout = qelFindResidentLayout(kWaitLayout)) {
        auto* wait = new uExtGUIInstantDisp();
        if (cQelMinigameObject::addDisplay(mWait, wait, layout, 8000, 30, view, 13, group)) {
            wait->setParts("insmlt");
            wait->findItemInParts("setmlt", 10020);
            wait->open();
        }
        // Gives back the reference got from the search, whether or not the display was added.
        layout->release();
    }
    // No bet time: the main game's all-panels-up test passes for the slot.
    setBetShown();
    return true;
}

void cQelPremieregame1::update() {
    if (mpUI) mpUI->update();
    if (mpStage) mpStage->update();
    // Must come before the switch: a new request then starts its stage work before the same frame
    // tests whether that work has finished.
    onRequestChanged();
    switch (getState()) {
        case STEP_PREMIERE_START:
            if (!mpStage || mpStage->getState() == cQelPremieregame1Stage::STATE_WAIT) resetStep();
            break;
        case STEP_PREMIERE_BALL_1:
        case STEP_PREMIERE_BALL_2:
        case STEP_PREMIERE_BALL_3: stepRound(); break;
        case STEP_PREMIERE_RESULT:
            // The update that takes the request sets the count to 0 and this line makes it 1, so
            // the announcement comes in the 90th update of the step. mAnnounced then stops the
            // count.
            if (!mAnnounced && ++mResultFrames >= 90) {
                if (uQelPremieregame1Notice* notice = getNotice()) notice->showAnnouncement();
                mAnnounced = 1;
            }
            if (!mpStage || mpStage->isDone()) resetStep();
            break;
        default: break;
    }
}

// Acts on a change of request, not on its value: the same ball step asked for twice acts again
// only if another value was seen here in between.
void cQelPremieregame1::onRequestChanged() {
    const s32 request = getState();
    if (request == mLastRequest) return;
    switch (request) {
        case STEP_PREMIERE_START:
            cQelMinigameObject::killLink(mWait);
            if (mpStage) mpStage->start();
            break;
        case STEP_PREMIERE_BALL_1:
        case STEP_PREMIERE_BALL_2:
        case STEP_PREMIERE_BALL_3:
            if (mpStage) mpStage->startRound();
            break;
        case STEP_PREMIERE_RESULT: {
            // The win is whatever the UI's stock counter shows at this moment, or 0 without a UI;
            // base and final win get the same amount before end() is called.
            const u32 win = mpUI ? mpUI->getStockCounterValue() : 0u;
            if (mpPayout) {
                mpPayout->mBaseWin = win;
                mpPayout->mFinalWin = win;
                mpPayout->end();
            }
            if (mpStage) mpStage->showResult();
            mResultFrames = 0;
            mAnnounced = 0;
            break;
        }
        default: break;
    }
    mLastRequest = request;
    if (mpUI) mpUI->onRequest(request);
}

void cQelPremieregame1::stepRound() {
    cQelPremieregame1Stage* stage = mpStage;
    if (!stage) {
        resetStep();
        return;
    }
    // The result is taken once, while the round waits for it.
    if (!stage->isDecided() && mResult != -1 && stage->getState() == cQelPremieregame1Stage::STATE_RESULT_WAIT) {
        if (mpPayout) {
            ++mpPayout->mCounter[0];
            // A result of 3 raises mCounter[0] and mCounter[4]; one outside 0 to 5, such as 7,
            // raises only mCounter[0] but still goes to the stage.
            if (mResult >= 0 && mResult <= 5) ++mpPayout->mCounter[1 + mResult];
        }
        stage->onResult(mResult);
    }
    if (stage->isDone()) {
        // Only a stage that ended in STATE_OVER ends the game; any other finished round just
        // resets the step.
        if (stage->getState() == cQelPremieregame1Stage::STATE_OVER) mGameOver = 1;
        resetStep();
    }
}
