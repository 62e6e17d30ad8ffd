/*
 * Runs a station's jackpot challenge as a sequence of steps read from getState. When the number
 * changes, update does the step's one-time work in enterStep; in every frame it then copies the
 * seat's counts to the counters and the payout in followCounts and lets runStep wait for the
 * displays and call resetStep. A pocket award is recorded at Finish and closed at Result, while a
 * held jackpot is recorded and closed in JackpotShown; both routes end in sendResult.
 */
#include "game/satellite/modes/cQelJpSatellite.h"

#include "game/satellite/modes/uGUIJpBallNum.h"
#include "game/satellite/modes/uQelJpSatelliteNotice.h"
#include "game/satellite/modes/uQelJpSatelliteStage.h"
#include "game/satellite/modes/uQelJpSatelliteTitleRule.h"
#include "game/satellite/modes/uQelJpSatelliteUI.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelJpSatellite, cQelGameBaseSatellite, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_JP_CHALLENGE, new cQelJpSatellite(args.mStation));

cQelJpSatellite::cQelJpSatellite(s32 station) : cQelGameBaseSatellite(station) {}

// Kills all seven links, including the three displays that end leaves alone, and frees the payout,
// which this mode owns as a plain pointer.
cQelJpSatellite::~cQelJpSatellite() {
    for (UnitLink* l : {&mpCamera, &mpStage, &mpUI, &mpNotice, &mpJackPot, &mpPremiumGame, &mpTitleRule})
        cQelSeatUnits::kill(*l);
    delete mpPayout;
}

cQelDataSatellite* cQelJpSatellite::seat() const { return cQelSeatUnits::seatOf(mStation); }

cQelPayoutJpChallenge* cQelJpSatellite::createPayout() {
    auto* payout = new cQelPayoutJpChallenge();
    payout->setup(mStation);
    return payout;
}

uQelJpSatelliteNotice* cQelJpSatellite::createNotice() { return new uQelJpSatelliteNotice(mStation); }
uQelJpSatelliteUI* cQelJpSatellite::createUI() { return new uQelJpSatelliteUI(mStation); }
uQelJpSatelliteStage* cQelJpSatellite::createStage() { return new uQelJpSatelliteStage(mStation); }
cUnit* cQelJpSatellite::createTitleRule() { return new uQelJpSatelliteTitleRule(); }
cUnit* cQelJpSatellite::createJackPot() { return new uQelJpSatelliteJackPot(); }
cUnit* cQelJpSatellite::createPremiumGame() { return new uQelJpSatellitePremiumGame(); }

// A station of -1, the constructor's default, is turned away here: cast to u32 it would become
// 4294967295. stopSe and loadSounds keep the same rule.
void cQelJpSatellite::playSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->requestJackpotSe(static_cast<u32>(mStation), n);
}

void cQelJpSatellite::stopSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->stopJackpotSe(static_cast<u32>(mStation), n);
}

void cQelJpSatellite::loadSounds() {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->loadGameKind(static_cast<u32>(mStation), 4);
}

uQelJpSatelliteNotice* cQelJpSatellite::notice() const { return cQelSeatUnits::as<uQelJpSatelliteNotice>(mpNotice); }
uQelJpSatelliteUI* cQelJpSatellite::ui() const { return cQelSeatUnits::as<uQelJpSatelliteUI>(mpUI); }
uQelJpSatelliteStage* cQelJpSatellite::stage() const { return cQelSeatUnits::as<uQelJpSatelliteStage>(mpStage); }

u32 cQelJpSatellite::layerBits() const { return cQelSeatUnits::modeLayer(mStation); }
// Odd and even stations share bit 29 and differ in the rest: station 3 gets bits 19 and 21,
// station 2 gets bits 18 and 20.
u64 cQelJpSatellite::groupMask() const { return (mStation & 1) ? 0x20280000u : 0x20140000u; }

// The link is set only once the unit has been accepted. A refused unit is never linked, so the
// steps that wait on an empty link simply go on.
bool cQelJpSatellite::addUnit(cUnit* unit, u32 line, UnitLink& link) {
    if (!cQelSeatUnits::add(unit, line, groupMask(), layerBits())) return false;
    link.set(unit);
    return true;
}

// A second call returns at once through mStarted. In the first, a unit is made only when its link
// is empty, and the payout only when there is none.
bool cQelJpSatellite::init() {
    if (mStarted) return true;
    if (!mpPayout) {
        mpPayout = createPayout();
        if (const cQelDataSatellite* s = seat())
            mpPayout->setRank(s->getHeldJpRank(), static_cast<s32>(s->getHeldJpValue()));
        mpPayout->judge();
    }
    if (!cQelSeatUnits::get(mpCamera)) {
        auto* camera = new uQelJpSatelliteCamera();
        if (addUnit(camera, 10, mpCamera))
            cQelSeatUnits::setViewportCamera(cQelSeatUnits::modeViewport(mStation), camera);
    }
    if (!cQelSeatUnits::get(mpStage))
        if (uQelJpSatelliteStage* st = createStage()) {
            st->setGroupMask(groupMask());
            addUnit(st, 4, mpStage);
        }
    if (!cQelSeatUnits::get(mpNotice))
        if (uQelJpSatelliteNotice* n = createNotice()) {
            n->setGroupMask(groupMask());
            addUnit(n, 12, mpNotice);
        }
    if (!cQelSeatUnits::get(mpUI))
        if (uQelJpSatelliteUI* u = createUI()) {
            u->setGroupMask(groupMask());
            addUnit(u, 12, mpUI);
        }
    loadSounds();
    mStarted = true;
    return true;
}

void cQelJpSatellite::end() {
    for (UnitLink* l : {&mpCamera, &mpStage, &mpUI, &mpNotice}) cQelSeatUnits::kill(*l);
}

void cQelJpSatellite::update() {
    const s32 step = getState();
    // mLastStep starts at 0, the number of None, so nothing is entered until a step is posted. A
    // number seen on successive frames enters once, and again only after another number has come
    // in between.
    if (step != mLastStep) {
        enterStep(step);
        mLastStep = step;
    }
    // Comes after enterStep, so Finish reads the win left by the previous frame's counts, and
    // before runStep, so the zero win set in Navi stands until the next frame.
    followCounts();
    runStep(step);
}

void cQelJpSatellite::followCounts() {
    uQelJpSatelliteUI* u = ui();
    const cQelDataSatellite* s = seat();
    if (!u || !s) return;
    const u32 pockets = s->getJackpotPockets();
    // Hits are the pockets out of 18 that are no longer left: 5 left gives 18 - 5 = 13 hits. Zero
    // is taken as no count: it closes the counters and leaves the payout's last hits and product
    // in place for Result.
    if (pockets != 0) {
        u->setPockets(pockets);
        u->setBalls(s->getJackpotBalls());
        u->setAddedBalls(s->getJackpotAddedBalls());
        if (mpPayout) {
            mpPayout->mHits = static_cast<s32>(kPockets) - static_cast<s32>(pockets);
            mpPayout->judge();
            u->setWin(static_cast<u32>(mpPayout->mProduct));
        }
    } else {
        u->closePocketCounter();
        u->closeBallCounter();
        u->closeAddedBalls();
        u->closeWin();
    }
}

void cQelJpSatellite::sendResult() {
    if (cQelDataSatellite* s = seat()) s->packMessage(4, 0);
    mResultSent = true;
}

void cQelJpSatellite::enterStep(s32 step) {
    // runStep relies on this reset, because the parts of different steps share the same numbers.
    mSubStep = eSub::Start;
    mFrameCount = 0.0f;
    uQelJpSatelliteNotice* n = notice();
    uQelJpSatelliteUI* u = ui();
    uQelJpSatelliteStage* st = stage();
    switch (static_cast<eStep>(step)) {
        case eStep::Title:
            if (n) n->showTitle();
            break;
        case eStep::LevelBoard:
            if (u) u->startLevelBoard();
            break;
        case eStep::Speech:
            if (st) st->playCut(1);
            break;
        case eStep::Rule:
            playSe(13);
            if (st) st->showCloudScene();
            cQelSeatUnits::kill(mpTitleRule);
            addUnit(createTitleRule(), 13, mpTitleRule);
            break;
        case eStep::GameStart:
            if (n) {
                n->closeRule();
                n->showGameStart();
            }
            break;
        case eStep::Navi:
            if (n) n->showNavi();
            [[fallthrough]];
        case eStep::Play:
        case eStep::LastPlay:
            // Reached by Navi, Play and LastPlay, but not by PlayOn or FinalBall: a run of 95, 96,
            // 97, 98, 99 adds 10 three times, 30 in all.
            if (mpPayout) mpPayout->mCounter[0] += 10;
            break;
        case eStep::FinalBall:
            if (n) n->showBallNotice();
            break;
        case eStep::Finish:
            // The win is taken back from the UI, where followCounts puts it; with no UI it is 0.
            // Both win fields are set before step is called, and end waits for Result.
            mWinAmount = u ? u->getWin() : 0;
            if (mpPayout) {
                mpPayout->mBaseWin = mWinAmount;
                mpPayout->mFinalWin = mWinAmount;
                mpPayout->step();
            }
            if (n) n->showFinish();
            if (u) {
                u->closePocketCounter();
                u->closeBallCounter();
            }
            break;
        case eStep::Result:
            if (n && mpPayout)
                n->showResult(static_cast<u32>(mpPayout->mHits), static_cast<u32>(mpPayout->mUnitValue),
                              static_cast<u32>(mpPayout->mProduct));
            if (u) u->closeWin();
            if (mpPayout) mpPayout->end();
            sendResult();
            break;
        case eStep::JackpotWon:
            cQelSeatUnits::kill(mpJackPot);
            addUnit(createJackPot(), 13, mpJackPot);
            if (st) {
                st->removeCloudScene();
                st->playCut(3);
            }
            break;
        case eStep::JackpotShown:
            // Only asks the display to close; the payment waits in runStep until the link is
            // empty.
            if (auto* jp = cQelSeatUnits::as<uQelJpSatelliteDisplay>(mpJackPot)) jp->requestClose();
            break;
        case eStep::PremiumGame:
            if (n) n->closeJackpotResult();
            if (cQelDataSatellite* s = seat()) s->commitPendingCount();
            cQelSeatUnits::kill(mpPremiumGame);
            addUnit(createPremiumGame(), 13, mpPremiumGame);
            break;
        default: break;
    }
}

// Each wait treats a missing unit as done, so a display that could not be made does not stall the
// sequence.
void cQelJpSatellite::runStep(s32 step) {
    uQelJpSatelliteNotice* n = notice();
    uQelJpSatelliteUI* u = ui();
    uQelJpSatelliteStage* st = stage();
    switch (static_cast<eStep>(step)) {
        case eStep::None: return;
        case eStep::Title:
            if (!n || n->isTitleGone()) resetStep();
            break;
        case eStep::LevelBoard:
            if (!u || u->isLevelBoardDone()) resetStep();
            break;
        case eStep::Speech:
            if (mSubStep == eSub::SpeechCountdown) {
                // The entry frame counts too and the total must pass 120, so the speech appears on
                // the 121st frame of the step.
                mFrameCount += 1.0f;
                if (mFrameCount > 120.0f) {
                    playSe(13);
                    if (n) n->showSpeech();
                    mSubStep = eSub::SpeechShown;
                }
            } else if (mSubStep == eSub::SpeechShown) {
                if (!n || n->isSpeechGone()) {
                    stopSe(12);
                    if (st) st->playCut(2);
                    mSubStep = eSub::SpeechCut;
                }
            } else if (!st || st->isCutEnd()) {
                resetStep();
            }
            break;
        case eStep::Rule:
            // Nothing here closes the display: the step waits until its link empties. The notice's
            // own rule then stays up until GameStart closes it.
            if (!cQelSeatUnits::get(mpTitleRule)) {
                playSe(16);
                if (n) n->showRule();
                resetStep();
            }
            break;
        case eStep::GameStart:
            if (!n || n->isGameStartGone()) resetStep();
            break;
        case eStep::Navi:
            if (mSubStep == eSub::NaviShown) {
                if (!n || n->isNaviGone()) {
                    if (u) {
                        u->showWin();
                        u->setWin(0);
                        u->showPocketCounter();
                        const cQelDataSatellite* s = seat();
                        u->showBallCounter(s ? s->getJackpotBalls() : 0);
                    }
                    mSubStep = eSub::NaviDone;
                }
            } else {
                resetStep();
            }
            break;
        case eStep::FinalBall:
            if (mSubStep == eSub::BallNoticeOpening) {
                if (!n || n->isBallNoticeOpen()) {
                    if (st) st->showFinalAttackScene();
                    mSubStep = eSub::BallNoticeShown;
                }
            }
            // A separate test, not an else, so with no notice the scene is shown and the step ends
            // in the same frame.
            if (mSubStep == eSub::BallNoticeShown && (!n || n->isBallNoticeGone())) resetStep();
            break;
        case eStep::Finish:
            if (!n || n->isFinishGone()) resetStep();
            break;
        case eStep::Result:
            if (mSubStep == eSub::TallyShowing) {
                if (!n || n->isTallyComplete()) {
                    // The pending count is committed once, when the tally is complete, and not on
                    // entry; the step then lasts until the tally has been removed.
                    if (cQelDataSatellite* s = seat()) s->commitPendingCount();
                    mSubStep = eSub::TallyShown;
                }
            } else if (!n || n->isTallyRemoved()) {
                resetStep();
            }
            break;
        case eStep::JackpotShown:
            if (mSubStep == eSub::JackpotShowing) {
                if (!cQelSeatUnits::get(mpJackPot)) {
                    if (n) n->showJackpotResult(mStation);
                    if (u) u->playLevelBoardSequence3();
                    const cQelDataSatellite* s = seat();
                    // A held jackpot pays the value kept on the seat, not the pocket award.
                    // mJackpot is set before step and end, which both run in this one frame.
                    mWinAmount = s ? s->getHeldJpValue() : 0;
                    if (mpPayout) {
                        mpPayout->mBaseWin = mWinAmount;
                        mpPayout->mFinalWin = mWinAmount;
                        mpPayout->mJackpot = true;
                        mpPayout->step();
                        mpPayout->end();
                    }
                    sendResult();
                    mSubStep = eSub::JackpotGone;
                }
            } else {
                resetStep();
            }
            break;
        default:
            // These steps have no wait: they are reset in the frame they were entered, and what
            // enterStep started, such as the premium game display, is left to run on.
            resetStep();
            break;  // RuleShown, Play, PlayOn, LastPlay, JackpotWon, JackpotPay,
                // PremiumGame and unknown steps
    }
}
