#include "game/satellite/modes/cQelLuckyChallengeSatellite2.h"

#include "game/common/cQelDataSatellite.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite2Cockpit.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/screens/uQelWipeSatellite.h"
#include "game/satellite/station/QelSeatUnits.h"

VX_DTI_DEFINE(cQelLuckyChallengeSatellite2, cQelLuckyChallengeBaseSatellite, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_LUCKY_2, new cQelLuckyChallengeSatellite2(args.mStation));

namespace {
constexpr s32 kLosePocket = 4;
constexpr u32 kNone = 4;

}  // namespace

cQelLuckyChallengeSatellite2::cQelLuckyChallengeSatellite2(s32 station) : cQelLuckyChallengeBaseSatellite(station) {}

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
    mSubStep = 0;
    mLastStep = 0;
    mSuspended = 0;
    mBetWin = 0;
    setupStage(true);
    createCharacters();
    setCharacterMotions(0);
    createCamera();
    delete mpPayout;
    mpPayout = new cQelPayoutLuckyChallenge2();
    preparePayout();
    delete mpCockpit;
    mpCockpit = createCockpit();
    mpCockpit->setup(mStation, mpPayout);
    loadSoundBank();
    if (cQelDataSatellite* data = getData()) data->setLuckyValue(0);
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
    mSuspended = 1;
    if (cQelDataSatellite* data = getData()) data->setLuckyValue(0);
}

u32 cQelLuckyChallengeSatellite2::chosenWin() const {
    const u32 chosen = mpCockpit ? mpCockpit->getSelected() : kNone;
    return mpPayout && chosen < kCharacters ? static_cast<u32>(mpPayout->mWin4[chosen]) : 0;
}

void cQelLuckyChallengeSatellite2::setResultPocket(s32 pocket) {
    if (pocket < 0) return;
    mResultPocket = pocket;
    if (mpPayout) {
        ++mpPayout->mCounter[1];
        if (pocket <= kLosePocket) ++mpPayout->mCounter[2 + pocket];
        mpPayout->judge();
    }
    if (mpCockpit) mpCockpit->addHit(pocket);
    if (cQelDataSatellite* data = getData())
        data->setLuckyValue(static_cast<u16>(pocket == kLosePocket ? 0 : std::min<u32>(chosenWin(), 0xFFFF)));
    mSubStep = 2;
}

// ---- The end of a game ----

void cQelLuckyChallengeSatellite2::finish() {
    if (cQelDataSatellite* data = getData()) data->packMessage(10, 0);
    mEnd = 1;
}

// ---- Frame ----

void cQelLuckyChallengeSatellite2::update() {
    if (mSuspended) return;
    if (mpCockpit) mpCockpit->update();
    if (mState != mLastStep) {
        mSubStep = 0;
        entryWork(mState);
        mLastStep = mState;
    }
    stepWork(mState);
}

void cQelLuckyChallengeSatellite2::entryWork(s32 step) {
    if (commonEntryWork(step, mScreens[SCR_TITLE], mScreens[SCR_CANCEL], mScreens[SCR_WIPE])) return;
    if (step == 76) requestLuckySe(17);
    if (step == 78 && mpCockpit) mpCockpit->openPocketRule();
}

void cQelLuckyChallengeSatellite2::stepWork(s32 step) {
    if (commonStepWork(step, mScreens[SCR_TITLE])) return;
    switch (step) {
        case 78: resetStep(); break;
        case 75: prepareBetWork(); break;
        case 76:
            if (mSubStep != 2) break;
            if (mpCockpit) mpCockpit->closeBetWindow();
            if (mpPayout) mpPayout->start();
            resetStep();
            break;
        case 77:
            if (mScreens[SCR_CANCEL].get()) break;
            if (mpPayout) {
                mpPayout->mFailed = 1;
                mpPayout->end();
            }
            finish();
            resetStep();
            break;
        case 80:
            if (mSubStep == 2 && mResultPocket >= 0)
                mSubStep = 3;
            else if (mSubStep == 3)
                mSubStep = 4;
            else if (mSubStep == 4)
                mSubStep = 15;
            else if (mSubStep == 15)
                resetStep();
            break;
        case 85: resultWork(); break;
        case 88:
            if (cQelDataSatellite* data = getData()) {
                data->setLinkCounter(0);
                data->setLuckyValue(0);
            }
            resetStep();
            break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite2::prepareBetWork() {
    switch (mSubStep) {
        case 0:
        case 2: prepareBetOpening(mScreens[SCR_TITLE], mScreens[SCR_WIPE]); break;
        case 3:
            if (!isWipeIn(mScreens[SCR_WIPE])) break;
            setupMobs();
            if (mpCockpit) mpCockpit->openTitle();
            setCharacterMotions(0);
            setCameraCut(1, 299.0f);
            mSubStep = 4;
            break;
        case 4:
            wipeOut(mScreens[SCR_WIPE]);
            mSubStep = 5;
            break;
        case 5:
            if (!isWipeOut(mScreens[SCR_WIPE])) break;
            qelKillUnit(mScreens[SCR_WIPE]);
            mSubStep = 6;
            break;
        case 6:
            mScreens[SCR_RULE] = addScreen(new uQelLuckyChallengeSatellite2Rule(), 13);
            requestLuckySe(16);
            mSubStep = 7;
            break;
        case 7:
            if (mScreens[SCR_RULE].get()) break;
            if (mpCockpit) mpCockpit->openBetWindow();
            mSubStep = 8;
            break;
        case 8:
            // A bet explanation that cannot be shown is not waited for.
            if (mpCockpit && mpCockpit->getBetRule() && !mpCockpit->isBetRuleOpen()) break;
            mSubStep = 12;
            break;
        case 12:
            if (mpCockpit) mpCockpit->startBetting();
            mSubStep = 15;
            break;
        case 15: resetStep(); break;
        default: break;
    }
}

void cQelLuckyChallengeSatellite2::resultWork() {
    cQelDataSatellite* data = getData();
    switch (mSubStep) {
        case 2:
            if (!isWipeIn(mScreens[SCR_WIPE])) break;
            if (mpCockpit) mpCockpit->hideWindows();
            setCharacterMotions(0);
            setCameraCut(0, 0.0f);
            wipeOut(mScreens[SCR_WIPE]);
            mSubStep = 3;
            break;
        case 3:
            if (!isWipeOut(mScreens[SCR_WIPE])) break;
            qelKillUnit(mScreens[SCR_WIPE]);
            mBetWin = chosenWin();
            mWin = mBetWin;
            if (data) {
                data->setLuckyValue(static_cast<u16>(std::min<u32>(mBetWin, 0xFFFF)));
                data->setLinkCounter(mBetWin);
            }
            mSubStep = 4;
            break;
        case 4:
            if (mResultPocket == kLosePocket) {
                mScreens[SCR_LOSE] = addScreen(new uQelLuckyChallengeSatellite2Lose(), 13);
                requestSe(72);
                mSubStep = 5;
            } else if (mWin == 0) {
                mSubStep = 8;
            } else {
                mScreens[SCR_CLEAR] = addScreen(new uQelLuckyChallengeSatelliteClear(), 13);
                requestLuckySe(25);
                mSubStep = 7;
            }
            break;
        case 5: {
            auto* lose = qelUnitAs<uQelLuckyChallengeSatellite2Lose>(mScreens[SCR_LOSE]);
            if (lose && !lose->isOpen()) break;
            if (lose) lose->close();
            mSubStep = 6;
            break;
        }
        case 6: {
            const auto* lose = qelUnitAs<uQelLuckyChallengeSatellite2Lose>(mScreens[SCR_LOSE]);
            if (lose && !lose->isClosed()) break;
            qelKillUnit(mScreens[SCR_LOSE]);
            setCharacterMotions(5);
            mSubStep = 8;
            break;
        }
        case 7:
            if (mScreens[SCR_CLEAR].get()) break;
            setCharacterMotions(3);
            mSubStep = 8;
            break;
        case 8:
            if (advanceMotions(3, 4, 5, 6)) break;
            mSubStep = mResultPocket == kLosePocket ? 14 : 9;
            break;
        case 9: {
            auto* result = new uQelLuckyChallengeSatellite2Result();
            const u32 chosen = mpCockpit ? mpCockpit->getSelected() : kNone;
            const u32 rate = mpPayout && chosen < kCharacters ? static_cast<u32>(mpPayout->mWeight[chosen]) : 0;
            result->setValues(mStation, chosen, rate, mpCockpit ? mpCockpit->getSelectedBet() : 0,
                              mpCockpit ? mpCockpit->getSelectedHits() : 0, mBetWin);
            mScreens[SCR_RESULT] = addScreen(result, 12);
            mSubStep = 10;
            break;
        }
        case 10: {
            const auto* result = qelUnitAs<uQelLuckyChallengeSatellite2Result>(mScreens[SCR_RESULT]);
            if (result && !result->isDone()) break;
            if (mpPayout) mpPayout->mBaseWin = mpPayout->mFinalWin = mBetWin;
            mSubStep = 11;
            break;
        }
        case 11:
            if (mScreens[SCR_RESULT].get()) break;
            mSubStep = 14;
            break;
        case 14:
            if (mpPayout) {
                mpPayout->step();
                mpPayout->end();
            }
            finish();
            mSubStep = 15;
            break;
        case 15: resetStep(); break;
        default: break;
    }
}
