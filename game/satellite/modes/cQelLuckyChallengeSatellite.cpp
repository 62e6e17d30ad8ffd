/*
 * Runs one station's chest game as a state machine driven once per frame. Each update runs the
 * cockpit, does a step's entry work once when mState changes, and then does that step's frame
 * work, where mSubStep tells which phase is current. Two calls from outside move the phases on:
 * endBetTime closes the bets and setResultPocket delivers the ball. The chests keep the hits and
 * the cockpit keeps coins and treasures; the result step joins the two into the win and writes it
 * to the payout record. Screens are held by links, and an empty link is read as a screen that has
 * finished.
 */
#include "game/satellite/modes/cQelLuckyChallengeSatellite.h"

#include "game/satellite/modes/cQelLuckyChallengeSatelliteCockpit.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"
#include "game/satellite/modes/uQelLuckyChallengeStage.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelLuckyChallengeSatellite, cQelLuckyChallengeBaseSatellite, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_LUCKY_1, new cQelLuckyChallengeSatellite(args.mStation));

namespace {
constexpr f32 kChestX[4] = {-90.0f, -30.0f, 30.0f, 90.0f};
constexpr f32 kCoinY[2] = {-415.0f, -275.0f};
constexpr u32 kChestLine = 11;
constexpr u32 kCoinLine = 12;
}  // namespace

cQelLuckyChallengeSatellite::cQelLuckyChallengeSatellite(s32 station) : cQelLuckyChallengeBaseSatellite(station) {}

// A virtual call in a destructor runs this class's own end(). Since end() nulls the payout and the
// cockpit, running it again after an explicit end() deletes neither twice.
cQelLuckyChallengeSatellite::~cQelLuckyChallengeSatellite() { end(); }

uQelLuckyChallengeSatelliteChest* cQelLuckyChallengeSatellite::getChest(u32 c) const {
    return c < kCharacters ? qelUnitAs<uQelLuckyChallengeSatelliteChest>(mChests[c]) : nullptr;
}

uQelLuckyChallengeSatelliteResultChest* cQelLuckyChallengeSatellite::getResultChest(u32 c) const {
    return c < kCharacters ? qelUnitAs<uQelLuckyChallengeSatelliteResultChest>(mResultChests[c]) : nullptr;
}

void cQelLuckyChallengeSatellite::preparePayout() {
    if (mpPayout) mpPayout->setup(mStation);
}

cQelLuckyChallengeSatelliteCockpit* cQelLuckyChallengeSatellite::createCockpit() {
    return new cQelLuckyChallengeSatelliteCockpit();
}

void cQelLuckyChallengeSatellite::changeCameraCut(s32 cut) {
    if (auto* camera = qelUnitAs<uQelLuckyChallengeSatelliteCamera>(mCamera); camera && cut >= 0)
        camera->changeCut(static_cast<u32>(cut));
}

f32 cQelLuckyChallengeSatellite::getCameraFrame() const {
    const auto* camera = qelUnitAs<uQelLuckyChallengeSatelliteCamera>(mCamera);
    return camera ? camera->mFrame : 0.0f;
}

f32 cQelLuckyChallengeSatellite::getCut1EndFrame() const { return mCut1End; }

// ---- Life ----

bool cQelLuckyChallengeSatellite::init() {
    mLastStep = 0;
    mSubStep = kSubStart;
    mResultPocket = -1;
    setupStage(true);
    createCharacters();
    setCharacterMotions(0);
    createCamera();
    // Cut 1 is selected just long enough to read its length, then cut 0 is put back. Frames count
    // from 0, so a cut of 120 frames ends on frame 119. The value is kept because the rule screen
    // waits for that frame much later.
    if (auto* camera = qelUnitAs<uQelLuckyChallengeSatelliteCamera>(mCamera)) {
        camera->mCut = 1;
        mCut1End = camera->getCutFrameCount() - 1.0f;
        camera->mCut = 0;
    }
    // Deleting first lets init() run again without leaking the earlier record. The payout has to
    // exist and be prepared before the cockpit is set up, as the cockpit is handed the pointer.
    delete mpPayout;
    mpPayout = new cQelPayoutLuckyChallenge();
    preparePayout();
    delete mpCockpit;
    mpCockpit = createCockpit();
    mpCockpit->setup(mStation, mpPayout);
    loadSoundBank();
    return true;
}

void cQelLuckyChallengeSatellite::end() {
    delete mpPayout;
    mpPayout = nullptr;
    delete mpCockpit;
    mpCockpit = nullptr;
    for (UnitLink& link : mScreens) qelKillUnit(link);
    for (u32 c = 0; c < kCharacters; ++c) {
        qelKillUnit(mChests[c]);
        qelKillUnit(mResultChests[c]);
        qelKillUnit(mCoins[c][0]);
        qelKillUnit(mCoins[c][1]);
    }
    killCamera();
    releaseStage();
    killCharacters();
}

void cQelLuckyChallengeSatellite::setResultPocket(s32 pocket) {
    // A negative pocket means no result and leaves counters and phase untouched.
    if (pocket < 0) return;
    if (mpPayout) {
        // Slot 1 counts the results and slots 2 to 8 count pockets 0 to 6, so pocket 6 raises
        // mCounter[8]. The chance pocket, 7, is counted in slot 1 alone.
        ++mpPayout->mCounter[1];
        if (pocket < 7) ++mpPayout->mCounter[2 + pocket];
    }
    mResultPocket = pocket;
    // Starts the ball phases from outside update(). Entering a new step sets mSubStep back to
    // kSubStart, so this value lasts only while the step does not change.
    mSubStep = sub(eBall::PocketIn);
}

void cQelLuckyChallengeSatellite::finish() {
    if (cQelDataSatellite* data = getData()) data->packMessage(6, 0);
    mEnd = 1;
}

// Maps a treasure to a chest size: 1001 and up gives 2, 501 to 1000 gives 1. At 500 or less the
// chest keeps the size it has, so this never shrinks one back to its first size. The force flag is
// set when the cockpit reports a grown treasure and clear for the frame by frame refresh during
// betting.
void cQelLuckyChallengeSatellite::showChestSize(u32 c, bool force) {
    uQelLuckyChallengeSatelliteChest* chest = getChest(c);
    const u32 treasure = mpCockpit ? mpCockpit->getTreasure(c) : 0;
    if (!chest) return;
    if (treasure > 1000)
        chest->setSize(2, force);
    else if (treasure > 500)
        chest->setSize(1, force);
}

// A missing chest counts as resting, so a chest that could not be made cannot hold up the ball
// phases.
bool cQelLuckyChallengeSatellite::chestsAtRest() const {
    for (u32 c = 0; c < kCharacters; ++c)
        if (const auto* chest = getChest(c); chest && !chest->isAtRest()) return false;
    return true;
}

// ---- Frame ----

void cQelLuckyChallengeSatellite::update() {
    adoptStage();
    if (mpCockpit) {
        mpCockpit->update();
        // The cockpit reports the character whose treasure grew. Character 0 is a valid answer, so
        // a negative value stands for none.
        const s32 grown = mpCockpit->takeGrownTreasure();
        if (grown >= 0) showChestSize(static_cast<u32>(grown), true);
    }
    // The phase is reset before the entry work so that the entry work may choose another starting
    // phase. The step's frame work then follows in the same frame.
    if (mState != mLastStep) {
        mSubStep = kSubStart;
        entryWork(mState);
        mLastStep = mState;
    }
    stepWork(mState);
}

void cQelLuckyChallengeSatellite::entryWork(s32 step) {
    // A true result means the shared code has dealt with this step; only the others reach the
    // switch.
    if (commonEntryWork(step, mScreens[SCR_TITLE], mScreens[SCR_CANCEL], mScreens[SCR_WIPE])) return;
    switch (static_cast<eStep>(step)) {
        case eStep::BetTime:
            if (mpCockpit) mpCockpit->startBetting();
            requestLuckySe(17);
            logPhase("bet time");
            break;
        case eStep::PocketRule:
            if (mpCockpit) mpCockpit->openPocketRule();
            changeCameraCut(2);
            break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite::stepWork(s32 step) {
    if (commonStepWork(step, mScreens[SCR_TITLE])) return;
    switch (static_cast<eStep>(step)) {
        case eStep::PrepareBet: prepareBetWork(); break;
        case eStep::BetTime: betTimeWork(); break;
        case eStep::Cancel:
            // The cancel screen is waited for first. The record is then marked failed before it is
            // ended, and the game is finished last.
            if (mScreens[SCR_CANCEL].get()) break;
            if (mpPayout) {
                mpPayout->mFailed = 1;
                mpPayout->end();
            }
            finish();
            resetStep();
            break;
        case eStep::PocketRule:
            if (!mpCockpit || !mpCockpit->isSliding()) resetStep();
            break;
        case eStep::Ball: ballWork(); break;
        case eStep::Result: resultWork(); break;
        case eStep::Close:
            // Takes back the win that the result step put in the link counter.
            if (cQelDataSatellite* data = getData()) data->setLinkCounter(0);
            resetStep();
            break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite::prepareBetWork() {
    switch (static_cast<ePrepare>(mSubStep)) {
        case ePrepare::CloseTitle:
        case ePrepare::WaitTitleGone: prepareBetOpening(mScreens[SCR_TITLE], mScreens[SCR_WIPE]); break;
        case ePrepare::BuildStage:
            // The stage, crowd and chests are exchanged only once the wipe is fully in, so the
            // change is not seen.
            if (!isWipeIn(mScreens[SCR_WIPE])) break;
            setupStage(false);
            setupMobs();
            if (mpCockpit) {
                mpCockpit->openTitle();
                mpCockpit->openMap();
            }
            for (u32 c = 0; c < kCharacters; ++c) {
                // Removes a chest left from an earlier pass before its link is reused. Chest and
                // coins of a character share one x from kChestX, which lines the coins up with the
                // chest.
                qelKillUnit(mChests[c]);
                auto* chest = new uQelLuckyChallengeSatelliteChest();
                chest->mPos = VxVector4{kChestX[c], 0.0f, 50.0f, 0.0f};
                chest->bind(getCharacter(c), c, mStation);
                mChests[c] = addScreen(chest, kChestLine);
            }
            setCharacterMotions(0);
            mSubStep = sub(ePrepare::StartCamera);
            break;
        case ePrepare::StartCamera:
            setCameraCut(1, 0.0f);
            wipeOut(mScreens[SCR_WIPE]);
            mSubStep = sub(ePrepare::WaitWipeOut);
            break;
        case ePrepare::WaitWipeOut:
            if (!isWipeOut(mScreens[SCR_WIPE])) break;
            qelKillUnit(mScreens[SCR_WIPE]);
            mSubStep = sub(ePrepare::ShowRule);
            break;
        case ePrepare::ShowRule: {
            const auto* chest = getChest(0);
            // Waits for chest 0 as the sample for all four, and for the camera to reach the end of
            // cut 1. A missing chest is not waited for. With no camera the frame reads 0 against
            // an end frame left at 0, so the wait passes as well.
            if ((chest && !chest->isAtRest()) || getCameraFrame() < getCut1EndFrame()) break;
            qelKillUnit(mScreens[SCR_RULE]);
            mScreens[SCR_RULE] = addScreen(new uQelLuckyChallengeSatelliteRule(), 13);
            requestLuckySe(16);
            logPhase("rule");
            mSubStep = sub(ePrepare::WaitRule);
            break;
        }
        case ePrepare::WaitRule:
            if (!mScreens[SCR_RULE].get()) resetStep();
            break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite::betTimeWork() {
    for (u32 c = 0; c < kCharacters && mpCockpit; ++c) {
        for (u32 row = 0; row < 2; ++row) {
            // Runs each frame of the betting, so a coin is made only when its icon is shown and
            // its link is empty; otherwise a new coin would be added every frame.
            if (!mpCockpit->hasCoinIcon(c, row) || mCoins[c][row].get()) continue;
            auto* coin = new uQelLuckyChallengeSatelliteCoin();
            coin->mPos = VxVector4{kChestX[c], kCoinY[row], 50.0f, 0.0f};
            mCoins[c][row] = addScreen(coin, kCoinLine);
        }
        showChestSize(c, false);
    }
    // The signal comes from endBetTime(). Coins and chest sizes are refreshed above before this
    // test, so a bet taken just before the close still shows.
    if (mSubStep != kSubSignalled) return;  // the bets closed
    if (mpCockpit) mpCockpit->closeBetWindow();
    resetStep();
}

void cQelLuckyChallengeSatellite::ballWork() {
    switch (static_cast<eBall>(mSubStep)) {
        case eBall::PocketIn:
            // Pockets 0 to 3 belong to one character, 6 to all of them and 7 to the chance. Other
            // pockets that are not negative, such as 5, go on to the chest phase without a
            // character motion or sound 20. While the pocket is still negative the phase simply
            // waits.
            if (mResultPocket >= 0 && mResultPocket < 4) {
                const u32 c = static_cast<u32>(mResultPocket);
                if (getCharacterMotion(c) >= 0) changeCharacterMotion(c, kMotions[1][c]);
                requestLuckySe(20);
                mSubStep = sub(eBall::RaiseChests);
            } else if (mResultPocket == kAll) {
                setCharacterMotions(1);
                requestLuckySe(20);
                mSubStep = sub(eBall::RaiseChests);
            } else if (mResultPocket == kChance) {
                requestLuckySe(24);
                mFrames = 0;
                mSubStep = sub(eBall::Chance);
            } else if (mResultPocket >= 0) {
                mSubStep = sub(eBall::RaiseChests);
            }
            break;
        case eBall::RaiseChests: {
            // The chests are held back until the motions started for the hit have run out.
            if (advanceMotions(1, 2)) break;
            const bool all = mResultPocket == kAll;
            for (u32 c = 0; c < kCharacters; ++c) {
                // For pocket 2 only character 2 gets past this test; for pocket 6 all four do.
                // Pocket 5 matches nobody, so no chest rises, yet the phases still run on to Done.
                if (!all && mResultPocket != static_cast<s32>(c)) continue;
                if (auto* chest = getChest(c)) chest->rise();
                if (mpCockpit) mpCockpit->advanceMapIcon(c);
            }
            requestLuckySe(14);
            mSubStep = sub(eBall::WaitChests);
            break;
        }
        case eBall::WaitChests: {
            if (!chestsAtRest()) break;
            // Sound 14 was started with the rise and is stopped by hand once the last chest rests.
            stopLuckySe(14);
            for (u32 c = 0; c < kCharacters; ++c)
                if (getCharacterMotion(c) == kMotions[2][c]) changeCharacterMotion(c, kMotions[0][c]);
            // Starts at 3, the hit count of a salvaged chest, and falls to the smallest count
            // found. Hits of 1, 2, 1 and 2 give 1 and cut 3; hits of 2, 2, 2 and 2 give 2 and cut
            // 4. A chest without a hit gives 0 and leaves the camera where it is.
            u32 lowest = 3;
            bool salvaged = false;
            for (u32 c = 0; c < kCharacters; ++c) {
                const auto* chest = getChest(c);
                if (!chest) continue;
                const u32 hits = chest->getHits();
                // The first hit collects the coin of row 0 and the second that of row 1, hence
                // hits - 1. Chests that did not move this time are visited too; a coin that is
                // gone has an empty link and is passed over.
                if (hits == 1 || hits == 2)
                    if (auto* coin = qelUnitAs<uQelLuckyChallengeSatelliteCoin>(mCoins[c][hits - 1])) coin->collect();
                lowest = hits < lowest ? hits : lowest;
                salvaged = salvaged || chest->isSalvaged();
            }
            // A salvaged chest takes precedence over the height of the others.
            if (salvaged)
                changeCameraCut(5);
            else if (lowest == 1)
                changeCameraCut(3);
            else if (lowest == 2)
                changeCameraCut(4);
            mSubStep = salvaged ? sub(eBall::ShowGoal) : sub(eBall::Done);
            break;
        }
        case eBall::ShowGoal: {
            bool treasure = false;
            for (u32 c = 0; c < kCharacters; ++c) {
                const auto* chest = getChest(c);
                // A salvaged chest counts here only if its character holds a treasure. If none
                // does, the goal screen still appears, but with sound 3 and without marking the
                // goal in the record.
                treasure = treasure || (chest && chest->isSalvaged() && mpCockpit && mpCockpit->getTreasure(c) != 0);
            }
            if (treasure) {
                requestLuckySe(0);
                if (mpPayout) mpPayout->mGoal = 1;
            } else {
                requestLuckySe(3);
            }
            qelKillUnit(mScreens[SCR_GOAL]);
            mScreens[SCR_GOAL] = addScreen(new uQelLuckyChallengeSatelliteGoal(), 13);
            mSubStep = sub(eBall::WaitGoal);
            break;
        }
        case eBall::WaitGoal:
            if (!mScreens[SCR_GOAL].get()) mSubStep = sub(eBall::Done);
            break;
        case eBall::Chance:
            // mFrames was cleared when the pocket came in, so the first 89 frames leave here and
            // the 90th applies the chance.
            if (++mFrames < kChanceFrames) break;
            if (mpCockpit) mpCockpit->applyChance();
            mSubStep = sub(eBall::Done);
            break;
        case eBall::Done: resetStep(); break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite::resultWork() {
    auto salvaged = [&](u32 c) {
        const auto* chest = getChest(c);
        return chest && chest->isSalvaged();
    };
    auto treasure = [&](u32 c) { return mpCockpit ? mpCockpit->getTreasure(c) : 0u; };
    switch (static_cast<eResult>(mSubStep)) {
        case eResult::WaitWipeIn:
            // The return to the ship is prepared behind the full wipe: stage, map, motions and
            // camera all change before it opens again.
            if (!isWipeIn(mScreens[SCR_WIPE])) break;
            setupStage(true);
            if (mpCockpit) mpCockpit->hideMap();
            setCharacterMotions(0);
            setCameraCut(0, 0.0f);
            wipeOut(mScreens[SCR_WIPE]);
            mSubStep = sub(eResult::ShowClear);
            break;
        case eResult::ShowClear: {
            if (!isWipeOut(mScreens[SCR_WIPE])) break;
            for (u32 c = 0; c < kCharacters; ++c) {
                if (!salvaged(c) || treasure(c) == 0) continue;
                qelKillUnit(mScreens[SCR_CLEAR]);
                mScreens[SCR_CLEAR] = addScreen(new uQelLuckyChallengeSatelliteClear(), 13);
                requestLuckySe(25);
                // Leaves only the loop, so one clear screen is shown however many chests pay, and
                // the win below is still added up.
                break;
            }
            // The win is the coins plus the treasures of salvaged chests. Coins of 30 with a
            // salvaged treasure of 600 and an unsalvaged one of 400 give 630.
            u32 win = mpCockpit ? mpCockpit->getCoinTotal() : 0;
            for (u32 c = 0; c < kCharacters; ++c)
                if (salvaged(c)) win += treasure(c);
            mWin = win;
            if (cQelDataSatellite* data = getData()) data->setLinkCounter(win);
            mSubStep = sub(eResult::ShowResultChests);
            break;
        }
        case eResult::ShowResultChests: {
            if (mScreens[SCR_CLEAR].get()) break;
            bool any = false;
            for (u32 c = 0; c < kCharacters; ++c) {
                if (!salvaged(c) || treasure(c) == 0) continue;
                auto* chest = new uQelLuckyChallengeSatelliteResultChest();
                // getChest(c) cannot be null here, because salvaged(c) already needed the chest.
                chest->setValues(mStation, treasure(c), c, getChest(c)->getSize());
                // Where the character stands on the ship again.
                auto* character = qelUnitAs<uCoord>(mCharacters[c]);
                const VxMatrix* world = character ? character->getWorldMatrix(0) : nullptr;
                // Row 3 of the world matrix holds the translation. Without a character the chest
                // falls back to its betting column at height 0.
                chest->mPos = world ? VxVector4{world->m[3][0], world->m[3][1], world->m[3][2], 0.0f}
                                    : VxVector4{kChestX[c], 0.0f, 0.0f, 0.0f};
                mResultChests[c] = addScreen(chest, kCoinLine);
                // Sound 71 is requested for the first chest only, so several winners do not stack
                // it; 72 is played when there is no chest at all.
                if (!any) requestSe(71);
                any = true;
            }
            if (!any) requestSe(72);
            mSubStep = sub(eResult::WaitResultChests);
            break;
        }
        case eResult::WaitResultChests: {
            bool any = false;
            for (u32 c = 0; c < kCharacters; ++c) {
                const auto* chest = getResultChest(c);
                // Returns from the whole method, since a break would leave only the loop and move
                // the phase on too early.
                if (chest && !chest->isReady()) return;
                any = any || chest;
            }
            for (u32 c = 0; c < kCharacters; ++c) {
                // With result chests on show, only their characters celebrate. With none, a
                // salvaged character whose treasure was 0 still plays the winning motion instead
                // of the losing one.
                const bool wins = any ? getResultChest(c) != nullptr : salvaged(c);
                if (getCharacterMotion(c) >= 0) changeCharacterMotion(c, kMotions[wins ? 3 : 5][c]);
            }
            mSubStep = sub(eResult::ShowResult);
            break;
        }
        case eResult::ShowResult: {
            // Winners go from motion set 3 to 4 and losers from 5 to 6 before the totals appear.
            if (advanceMotions(3, 4, 5, 6)) break;
            u32 treasures = 0;
            for (u32 c = 0; c < kCharacters; ++c) {
                auto* chest = getResultChest(c);
                // Treasures are summed over the result chests that are still there, and this sum
                // plus the coins is what the payout record receives.
                if (!chest) continue;
                chest->closeCounter();
                treasures += treasure(c);
            }
            const u32 coins = mpCockpit ? mpCockpit->getCoinTotal() : 0;
            auto* result = new uQelLuckyChallengeSatelliteResult();
            result->setValues(mStation, treasures, coins, mpCockpit ? mpCockpit->getTotalBet() : 0);
            mScreens[SCR_RESULT] = addScreen(result, 12);
            logPhase("result");
            mResultWin = coins + treasures;
            mSubStep = sub(eResult::WaitResult);
            break;
        }
        case eResult::WaitResult: {
            const auto* result = qelUnitAs<uQelLuckyChallengeSatelliteResult>(mScreens[SCR_RESULT]);
            if (result && !result->isDone()) break;
            // Both wins must be in the record before step() and end() run, and finish() comes
            // after them.
            if (mpPayout) {
                mpPayout->mBaseWin = mpPayout->mFinalWin = mResultWin;
                mpPayout->step();
                mpPayout->end();
            }
            finish();
            mSubStep = sub(eResult::WaitResultGone);
            break;
        }
        case eResult::WaitResultGone:
            // The game has already been marked ended; the step is held only until the result
            // screen has gone.
            if (!mScreens[SCR_RESULT].get()) resetStep();
            break;
        default: break;
    }
}
