/*
 * Runs one station's game in which the seat's selected character decides the win. The frame loop
 * does a step's entry work once and then its phase work, until suspend() stops it. A result pocket
 * is counted and judged in the payout record as soon as it arrives, so the ball step merely passes
 * through its phases. The result step then reads the selected character's win from the record,
 * shows the matching screens and settles. The cockpit supplies the selection and must therefore
 * outlive these steps.
 */
#include "game/satellite/modes/cQelLuckyChallengeSatellite2.h"

#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite2Cockpit.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelLuckyChallengeSatellite2, cQelLuckyChallengeBaseSatellite, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_LUCKY_2, new cQelLuckyChallengeSatellite2(args.mStation));

namespace {
// The camera's cut of the bets: the characters on the ship's deck.
constexpr s32 kBetCut = 6;
}  // namespace

namespace {
constexpr s32 kLosePocket = 4;
// Equal to kCharacters, so a missing selection fails each "chosen < kCharacters" test and never
// indexes the payout arrays.
constexpr u32 kNone = 4;

}  // namespace

cQelLuckyChallengeSatellite2::cQelLuckyChallengeSatellite2(s32 station) : cQelLuckyChallengeBaseSatellite(station) {}

// Runs this class's own end(), which may already have been called; the pointers it nulls make the
// repeat harmless for them.
cQelLuckyChallengeSatellite2::~cQelLuckyChallengeSatellite2() { end(); }

// ---- Services ----

void cQelLuckyChallengeSatellite2::preparePayout() {
    // The second version's rates are fixed: it reads nothing of the common
    // payout table, so none has to be resident.
    static const u8 kNoTable[4] = {};
    if (mpPayout) mpPayout->setupFrom(mStation, kNoTable);
}

cQelLuckyChallengeSatellite2Cockpit* cQelLuckyChallengeSatellite2::createCockpit() {
    return new cQelLuckyChallengeSatellite2Cockpit();
}

// ---- Life ----

bool cQelLuckyChallengeSatellite2::init() {
    mResultPocket = -1;
    mSubStep = kSubStart;
    mLastStep = 0;
    // Undoes an earlier suspend(); otherwise update() would keep returning at once after a new
    // init().
    mSuspended = 0;
    mBetWin = 0;
    setupStage(true);
    createCharacters();
    setCharacterMotions(0);
    createCamera();
    delete mpPayout;
    mpPayout = new cQelPayoutLuckyChallenge2();
    // Fills the record before the cockpit receives it in setup().
    preparePayout();
    delete mpCockpit;
    mpCockpit = createCockpit();
    mpCockpit->setup(mStation, mpPayout);
    loadSoundBank();
    if (cQelDataSatellite* data = getData()) data->setLuckyShortValue(0);
    return true;
}

void cQelLuckyChallengeSatellite2::end() {
    delete mpPayout;
    mpPayout = nullptr;
    delete mpCockpit;  // releases its units and layouts
    mpCockpit = nullptr;
    for (UnitLink& link : mScreens) qelKillUnit(link);
    killCamera();
    releaseStage();
    killCharacters();
}

void cQelLuckyChallengeSatellite2::suspend() {
    // From the next update on neither the cockpit nor the step flow runs. Units and records are
    // kept until end().
    mSuspended = 1;
    if (cQelDataSatellite* data = getData()) data->setLuckyShortValue(0);
}

u32 cQelLuckyChallengeSatellite2::chosenWin() const {
    // Without a cockpit the selection becomes kNone and the win 0. The record's value is current
    // only after judge() has run on the latest pocket.
    const u32 chosen = mpCockpit ? mpCockpit->getSelected() : kNone;
    return mpPayout && chosen < kCharacters ? static_cast<u32>(mpPayout->mWin4[chosen]) : 0;
}

void cQelLuckyChallengeSatellite2::setResultPocket(s32 pocket) {
    if (pocket < 0) return;
    mResultPocket = pocket;
    if (mpPayout) {
        ++mpPayout->mCounter[1];
        // Pockets 0 to 4 have slots 2 to 6, so the losing pocket raises mCounter[6]. Higher
        // pockets are counted in slot 1 alone.
        if (pocket <= kLosePocket) ++mpPayout->mCounter[2 + pocket];
        // Judging comes after the counters and before chosenWin() is read below, which would
        // otherwise give the win from before this ball.
        mpPayout->judge();
    }
    if (mpCockpit) mpCockpit->addHit(pocket);
    if (cQelDataSatellite* data = getData())
        data->setLuckyShortValue(static_cast<u16>(pocket == kLosePocket ? 0 : std::min<u32>(chosenWin(), 0xFFFF)));
    mSubStep = sub(eBall::PocketIn);
}

// ---- The end of a game ----

void cQelLuckyChallengeSatellite2::finish() {
    if (cQelDataSatellite* data = getData()) data->packMessage(10, 0);
    mEnd = 1;
}

// ---- Frame ----

void cQelLuckyChallengeSatellite2::update() {
    if (mSuspended) return;
    adoptStage();
    if (mpCockpit) mpCockpit->update();
    if (mState != mLastStep) {
        mSubStep = kSubStart;
        // The phase was reset just before, so the entry work can still pick its own starting
        // phase. mLastStep is stored afterwards to keep the entry from repeating next frame.
        entryWork(mState);
        mLastStep = mState;
    }
    stepWork(mState);
}

void cQelLuckyChallengeSatellite2::entryWork(s32 step) {
    if (commonEntryWork(step, mScreens[SCR_TITLE], mScreens[SCR_CANCEL], mScreens[SCR_WIPE])) return;
    if (step == s32(eStep::BetTime)) requestLuckySe(17);
    if (step == s32(eStep::PocketRule) && mpCockpit) mpCockpit->openPocketRule();
}

void cQelLuckyChallengeSatellite2::stepWork(s32 step) {
    if (commonStepWork(step, mScreens[SCR_TITLE])) return;
    switch (static_cast<eStep>(step)) {
        // The cockpit's pocket rule is opened on entry, and this version does not wait for it to
        // settle.
        case eStep::PocketRule: resetStep(); break;
        case eStep::PrepareBet: prepareBetWork(); break;
        case eStep::BetTime:
            if (mSubStep != kSubSignalled) break;  // the bets closed
            if (mpCockpit) mpCockpit->closeBetWindow();
            // The record is started only when the bet window has closed.
            if (mpPayout) mpPayout->start();
            resetStep();
            break;
        case eStep::Cancel:
            if (mScreens[SCR_CANCEL].get()) break;
            // A cancelled game is marked failed and ended without the step() that a played game
            // gets when it settles.
            if (mpPayout) {
                mpPayout->mFailed = 1;
                mpPayout->end();
            }
            finish();
            resetStep();
            break;
        case eStep::Ball:
            // Holds until a pocket is known. The else-if chain then moves one phase per frame, so
            // the phases Landed, Counted and Done take a frame each and resetStep() comes on the
            // fourth frame.
            if (mSubStep == sub(eBall::PocketIn) && mResultPocket >= 0)
                mSubStep = sub(eBall::Landed);
            else if (mSubStep == sub(eBall::Landed))
                mSubStep = sub(eBall::Counted);
            else if (mSubStep == sub(eBall::Counted))
                mSubStep = sub(eBall::Done);
            else if (mSubStep == sub(eBall::Done))
                resetStep();
            break;
        case eStep::Result: resultWork(); break;
        case eStep::Close:
            if (cQelDataSatellite* data = getData()) {
                data->setLinkCounter(0);
                data->setLuckyShortValue(0);
            }
            resetStep();
            break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite2::prepareBetWork() {
    switch (static_cast<ePrepare>(mSubStep)) {
        case ePrepare::CloseTitle:
        case ePrepare::WaitTitleGone: prepareBetOpening(mScreens[SCR_TITLE], mScreens[SCR_WIPE]); break;
        case ePrepare::BuildStage:
            // Crowd, title, motions and camera are set while the wipe is fully in.
            if (!isWipeIn(mScreens[SCR_WIPE])) break;
            setupMobs();
            if (mpCockpit) mpCockpit->openTitle();
            setCharacterMotions(0);
            // The characters on the deck while the bets are taken: this
            // version stays above the water, where the first version's
            // cut 1 dives to its chests.
            setCameraCut(kBetCut, 0.0f);
            mSubStep = sub(ePrepare::StartWipeOut);
            break;
        case ePrepare::StartWipeOut:
            // The wipe opens one frame after the camera cut was set, so the new cut is in place
            // first.
            wipeOut(mScreens[SCR_WIPE]);
            mSubStep = sub(ePrepare::WaitWipeOut);
            break;
        case ePrepare::WaitWipeOut:
            if (!isWipeOut(mScreens[SCR_WIPE])) break;
            qelKillUnit(mScreens[SCR_WIPE]);
            mSubStep = sub(ePrepare::ShowRule);
            break;
        case ePrepare::ShowRule:
            mScreens[SCR_RULE] = addScreen(new uQelLuckyChallengeSatellite2Rule(), 13);
            requestLuckySe(16);
            logPhase("rule");
            mSubStep = sub(ePrepare::WaitRule);
            break;
        case ePrepare::WaitRule:
            if (mScreens[SCR_RULE].get()) break;
            // The bet window waits for the rule screen to go, so the two are not up together.
            if (mpCockpit) mpCockpit->openBetWindow();
            mSubStep = sub(ePrepare::WaitBetRule);
            break;
        case ePrepare::WaitBetRule:
            // A bet explanation that cannot be shown is not waited for.
            if (mpCockpit && mpCockpit->getBetRule() && !mpCockpit->isBetRuleOpen()) break;
            mSubStep = sub(ePrepare::StartBetting);
            break;
        case ePrepare::StartBetting:
            // Betting starts here, at the end of the preparation, and not on entry to the bet step
            // as in the first version. The entry of that step only requests its sound.
            if (mpCockpit) mpCockpit->startBetting();
            logPhase("bet time");
            mSubStep = sub(ePrepare::Done);
            break;
        case ePrepare::Done: resetStep(); break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite2::resultWork() {
    cQelDataSatellite* data = getData();
    switch (static_cast<eResult>(mSubStep)) {
        case eResult::WaitWipeIn:
            // The windows go away and the characters and camera return to their starting state
            // behind the full wipe.
            if (!isWipeIn(mScreens[SCR_WIPE])) break;
            if (mpCockpit) mpCockpit->hideWindows();
            setCharacterMotions(0);
            setCameraCut(0, 0.0f);
            wipeOut(mScreens[SCR_WIPE]);
            mSubStep = sub(eResult::WaitWipeOut);
            break;
        case eResult::WaitWipeOut:
            if (!isWipeOut(mScreens[SCR_WIPE])) break;
            qelKillUnit(mScreens[SCR_WIPE]);
            // The win is fixed once here and reused by the result screen and the record, so they
            // show the same amount.
            mBetWin = chosenWin();
            mWin = mBetWin;
            if (data) {
                // Only the 16-bit value is capped; the link counter gets the full win.
                data->setLuckyShortValue(static_cast<u16>(std::min<u32>(mBetWin, 0xFFFF)));
                data->setLinkCounter(mBetWin);
            }
            mSubStep = sub(eResult::ShowVerdict);
            break;
        case eResult::ShowVerdict:
            // Three routes follow. The losing pocket shows the lose screen, any other pocket with
            // a win of 0 goes straight to the motion wait, and a win shows the clear screen first.
            if (mResultPocket == kLosePocket) {
                mScreens[SCR_LOSE] = addScreen(new uQelLuckyChallengeSatellite2Lose(), 13);
                logPhase("result");
                requestSe(72);
                mSubStep = sub(eResult::WaitLoseOpen);
            } else if (mWin == 0) {
                mSubStep = sub(eResult::WaitMotions);
            } else {
                mScreens[SCR_CLEAR] = addScreen(new uQelLuckyChallengeSatelliteClear(), 13);
                requestLuckySe(25);
                mSubStep = sub(eResult::WaitClear);
            }
            break;
        case eResult::WaitLoseOpen: {
            auto* lose = qelUnitAs<uQelLuckyChallengeSatellite2Lose>(mScreens[SCR_LOSE]);
            // close() has a phase of its own, so it is asked for once, and only after the screen
            // has fully opened. A missing lose screen passes both this wait and the next.
            if (lose && !lose->isOpen()) break;
            if (lose) lose->close();
            mSubStep = sub(eResult::WaitLoseClosed);
            break;
        }
        case eResult::WaitLoseClosed: {
            const auto* lose = qelUnitAs<uQelLuckyChallengeSatellite2Lose>(mScreens[SCR_LOSE]);
            if (lose && !lose->isClosed()) break;
            qelKillUnit(mScreens[SCR_LOSE]);
            // The losing motions start only after the lose screen is removed, just as the winning
            // ones wait for the clear screen.
            setCharacterMotions(5);
            mSubStep = sub(eResult::WaitMotions);
            break;
        }
        case eResult::WaitClear:
            if (mScreens[SCR_CLEAR].get()) break;
            setCharacterMotions(3);
            mSubStep = sub(eResult::WaitMotions);
            break;
        case eResult::WaitMotions:
            // Set 3 leads to 4 after a win and 5 to 6 after a loss, so one wait serves both
            // routes.
            if (advanceMotions(3, 4, 5, 6)) break;
            // The losing pocket has had its screen and skips the result screen. A win of 0 on
            // another pocket still gets one.
            mSubStep = mResultPocket == kLosePocket ? sub(eResult::Settle) : sub(eResult::ShowResult);
            break;
        case eResult::ShowResult: {
            auto* result = new uQelLuckyChallengeSatellite2Result();
            // A missing selection is passed on as 4, with a rate and a win of 0.
            const u32 chosen = mpCockpit ? mpCockpit->getSelected() : kNone;
            const u32 rate = mpPayout && chosen < kCharacters ? static_cast<u32>(mpPayout->mWeight[chosen]) : 0;
            result->setValues(mStation, chosen, rate, mpCockpit ? mpCockpit->getSelectedBet() : 0,
                              mpCockpit ? mpCockpit->getSelectedHits() : 0, mBetWin);
            mScreens[SCR_RESULT] = addScreen(result, 12);
            logPhase("result");
            mSubStep = sub(eResult::WaitResult);
            break;
        }
        case eResult::WaitResult: {
            const auto* result = qelUnitAs<uQelLuckyChallengeSatellite2Result>(mScreens[SCR_RESULT]);
            if (result && !result->isDone()) break;
            // Stored before the settling phase, because step() and end() work on the record
            // afterwards.
            if (mpPayout) mpPayout->mBaseWin = mpPayout->mFinalWin = mBetWin;
            mSubStep = sub(eResult::WaitResultGone);
            break;
        }
        case eResult::WaitResultGone:
            if (mScreens[SCR_RESULT].get()) break;
            mSubStep = sub(eResult::Settle);
            break;
        case eResult::Settle:
            // Both routes meet here. The record is closed before finish() packs the message and
            // marks the game ended, and the move to Done keeps this from running twice.
            if (mpPayout) {
                mpPayout->step();
                mpPayout->end();
            }
            finish();
            mSubStep = sub(eResult::Done);
            break;
        case eResult::Done: resetStep(); break;
        default: break;
    }
}
