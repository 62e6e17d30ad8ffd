/*
 * Runs a station's boss battle as a state machine steered by the request number from getState.
 * When the number changes, onRequestChange starts the screens for it and picks the first sub-step;
 * after that update polls the matching step each frame and calls resetStep once it is finished. A
 * ball's step also waits for setAttack, which is called from outside update. The payout object
 * collects the attacks, is settled at the end of play and is then read by the result screens, so
 * those steps must come in that order.
 */
#include "game/satellite/modes/cQelBossBattleSatellite2.h"

#include "engine/scene/uOrthoCamera.h"
#include "game/satellite/modes/cQelBossBattleSatelliteUI2.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelBossBattleSatellite2, cQelGameBaseSatellite, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_BOSS_BATTLE, new cQelBossBattleSatellite2(args.mStation, args.mpView));

namespace {
// The jackpot-chance count of the payout object lives in its seventh
// logged counter; its jackpot flag says whether the count is non-zero.
constexpr u32 kJackpotChanceCounter = 6;
}  // namespace

cQelBossBattleSatellite2::cQelBossBattleSatellite2(s32 station, cQelViewControl* view)
    : cQelGameBaseSatellite(station), mpView(view) {}

cQelBossBattleSatellite2::~cQelBossBattleSatellite2() { end(); }

cQelDataSatellite* cQelBossBattleSatellite2::seat() const { return cQelSeatUnits::seatOf(mStation); }

cQelBossBattleSatelliteUI2* cQelBossBattleSatellite2::createScreen() {
    auto* screen = new cQelBossBattleSatelliteUI2(mStation, mpPayout, mpSound);
    screen->loadLayouts();
    return screen;
}

cQelPayoutBossBattle* cQelBossBattleSatellite2::createPayout() {
    auto* payout = new cQelPayoutBossBattle();
    payout->setup(mStation);
    return payout;
}

bool cQelBossBattleSatellite2::init() {
    // The parity of the station picks the draw group and layer. The screen's groupMask and
    // layerBits return the same pairs, so both places must change together.
    const bool odd = (mStation & 1) != 0;
    if (!cQelSeatUnits::get(mCamera)) {
        auto* camera = new uOrthoCamera();
        if (cQelSeatUnits::add(camera, 10, odd ? 0x8280000u : 0x8140000u, odd ? 0x400000u : 0x10000u)) {
            mCamera.set(camera);
            cQelSeatUnits::setViewportCamera(odd ? 6u : 0u, camera);
        }
    }
    mpSound = cQelSoundSatellite::getInstance();
    if (mpSound && mStation >= 0) mpSound->loadBossBattle(static_cast<u32>(mStation));
    if (!mpPayout) {
        mpPayout = createPayout();
        if (mpPayout) mpPayout->setRank(0, 500);
    }
    // The screen comes last because createScreen hands it the payout object and the sound set
    // above.
    if (!mpScreen) mpScreen = createScreen();
    return true;
}

void cQelBossBattleSatellite2::end() {
    cQelSeatUnits::kill(mCamera);
    // The screen goes before the payout object, to which it holds a plain pointer.
    delete mpScreen;
    mpScreen = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
}

bool cQelBossBattleSatellite2::bossDefeated() const {
    const cQelDataSatellite* s = seat();
    return s && s->isModeSucceeded();
}

bool cQelBossBattleSatellite2::screenAlive() const { return mpScreen != nullptr; }

void cQelBossBattleSatellite2::update() {
    // Suspension also stops the screen's updateFrame, so sub-steps and frame counts stay where
    // they are.
    if (mFlags & FLAG_SUSPENDED) return;
    const s32 request = getState();
    // The entry work runs once per change of number. Two balls in a row both start afresh because
    // 40 is posted between the two 38s.
    if (request != mLastRequest) {
        onRequestChange(request);
        mLastRequest = request;
    }
    switch (static_cast<eStep>(request)) {
        case eStep::Intro: runIntro(); break;
        case eStep::RoundStart:
            if (mpScreen && mpScreen->arePortraitsOpen()) resetStep();
            break;
        case eStep::WaitScreen:
            if (screenAlive()) resetStep();
            break;
        case eStep::Ball: runBall(); break;
        case eStep::NextBall:
            // With the boss defeated no portraits were refreshed on entry, so there is nothing to
            // wait for.
            if (bossDefeated() || (mpScreen && mpScreen->arePortraitsOpen())) resetStep();
            break;
        case eStep::EndOfPlay: resetStep(); break;
        case eStep::Result: runResult(); break;
        case eStep::CloseResult:
            if (mpScreen && mpScreen->areResultScreensGone()) resetStep();
            break;
        default: break;
    }
    if (mpScreen) mpScreen->updateFrame();
}

void cQelBossBattleSatellite2::onRequestChange(s32 request) {
    mSubState = eSub::None;
    switch (static_cast<eStep>(request)) {
        case eStep::Intro: mSubState = eSub::IntroTitle; break;
        case eStep::RoundStart:
            if (mpScreen) mpScreen->showRoundStart();
            break;
        case eStep::Ball: mSubState = bossDefeated() ? eSub::Done : eSub::BallWaitPocket; break;
        case eStep::NextBall:
            if (!bossDefeated() && mpScreen) mpScreen->refreshPerTypeDisplays();
            break;
        case eStep::EndOfPlay: settlePayout(); break;
        case eStep::Result:
            if (bossDefeated()) {
                mSubState = eSub::Done;
            } else {
                if (mpScreen) mpScreen->showResultBase();
                mResultCounter = 0;
                mSubState = eSub::ResultBase;
            }
            break;
        case eStep::CloseResult:
            if (mpScreen) mpScreen->closeResultScreens();
            break;
        default: break;
    }
}

void cQelBossBattleSatellite2::runIntro() {
    switch (mSubState) {
        case eSub::IntroTitle:
            if (mpScreen) mpScreen->showTitleCall();
            mFrameCounter = 0;
            mSubState = eSub::IntroTitleHold;
            break;
        case eSub::IntroTitleHold:
            if (++mFrameCounter >= kIntroTitleFrames) {
                if (mpScreen) mpScreen->closeTitleCall();
                mSubState = eSub::IntroTitleGone;
            }
            break;
        case eSub::IntroTitleGone:
            if (!mpScreen || mpScreen->isTitleCallGone()) {
                if (mpView) mpView->requestMode1(static_cast<u32>(mStation));
                mSubState = eSub::IntroWaitView;
            }
            break;
        case eSub::IntroWaitView:
            if (!mpView || mpView->isMode1(static_cast<u32>(mStation))) {
                if (mpScreen) mpScreen->showBattleScreen();
                mSubState = eSub::IntroWaitScreen;
            }
            break;
        case eSub::IntroWaitScreen:
            if (screenAlive()) {
                // runIntro has no case for Done, so the intro is answered just once even if the
                // request still stands on the next frame.
                resetStep();
                mSubState = eSub::Done;
            }
            break;
        default: break;
    }
}

void cQelBossBattleSatellite2::runBall() {
    bool settled = false;
    // The gauge is stepped in each sub-step once the pocket is known, so it keeps moving while
    // later displays play. Only BallGauge uses the result.
    if (mSubState != eSub::BallWaitPocket && mpScreen) settled = mpScreen->updateGauge();
    switch (mSubState) {
        case eSub::BallWaitPocket: mFrameCounter = 0; break;
        case eSub::BallAttack:
            if (!screenAlive()) break;
            // Pocket 4 has no attacking character, yet setExpectedHits records one hit for it.
            // BallGauge would wait for a loss of hit points that this ball does not bring, so the
            // step goes directly to the boss result.
            if (mAttackType == 4) {
                mpScreen->closePerTypeDisplays();
                mDefeated = 0;
                mSubState = eSub::BallShowBossResult;
            } else {
                mSubState = eSub::BallGauge;
            }
            break;
        case eSub::BallGauge:
            if (settled) mSubState = eSub::BallJudge;
            break;
        // Hit points left mean the battle goes on. At zero the sub-step stays here until the
        // defeated flag is set too, so the result is not shown before both agree.
        case eSub::BallJudge: {
            const cQelDataSatellite* s = seat();
            if (s && s->getBossHitPoints() != 0) {
                mSubState = eSub::Done;
            } else if (bossDefeated()) {
                if (mpScreen) {
                    mpScreen->closePerTypeDisplays();
                    mpScreen->hideGauge();
                    mpScreen->closeNavi();
                    mpScreen->closeAttackDisplays();
                }
                mDefeated = 1;
                mFrameCounter = 0;
                mSubState = eSub::BallShowBossResult;
            }
            break;
        }
        case eSub::BallShowBossResult:
            if (!mpScreen || mpScreen->arePerTypeDisplaysGone()) {
                if (mpScreen) mpScreen->showBossResult(mDefeated != 0);
                mFrameCounter = 0;
                mSubState = eSub::BallBossResultHold;
            }
            break;
        case eSub::BallBossResultHold:
            if (++mFrameCounter >= 60) {
                if (mpScreen) mpScreen->closeBossResult();
                mSubState = eSub::BallBossResultGone;
            }
            break;
        case eSub::BallBossResultGone:
            if (!mpScreen || mpScreen->isBossResultGone()) {
                // BallJudge set mDefeated to 1, pocket 4 set it to 0; only the first earns the
                // icon.
                if (mDefeated) {
                    if (mpScreen) mpScreen->launchJackpotIcon();
                    mSubState = eSub::BallJackpotIcon;
                } else {
                    mSubState = eSub::Done;
                }
            }
            break;
        case eSub::BallJackpotIcon:
            if (!mpScreen || mpScreen->isJackpotIconGone()) {
                // Counted when the icon has gone. Moving on to Done in the same pass keeps the
                // next frame from counting it again.
                if (mpPayout) {
                    ++mpPayout->mCounter[kJackpotChanceCounter];
                    mpPayout->mJackpot = true;
                }
                mSubState = eSub::Done;
            }
            break;
        case eSub::Done: resetStep(); break;
        default: break;
    }
}

void cQelBossBattleSatellite2::runResult() {
    switch (mSubState) {
        case eSub::ResultBase:
            // The count is the last operand, so the 15 frames start only when the base is open.
            if (mpScreen && mpScreen->isResultBaseOpen() && ++mResultCounter >= 15) {
                mpScreen->showResultPoint();
                mResultCounter = 0;
                mSubState = eSub::ResultPoint;
            }
            break;
        case eSub::ResultPoint:
            if (++mResultCounter >= 15) {
                if (mpScreen) mpScreen->showResultWin();
                mResultCounter = 0;
                mSubState = eSub::ResultWin;
            }
            break;
        case eSub::ResultWin:
            if (++mResultCounter >= 25) {
                if (mpScreen) mpScreen->showResultTotal();
                mSubState = eSub::ResultValues;
            }
            break;
        case eSub::ResultValues:
            if (!mpScreen || mpScreen->areResultValuesOpen()) {
                // The win is revealed in the seat data only after the result values have opened.
                // From here the counter runs down from 120 instead of up.
                if (cQelDataSatellite* s = seat()) s->revealBossBattleWin();
                mResultCounter = 120;
                mSubState = eSub::ResultHold;
            }
            break;
        case eSub::ResultHold:
            if (--mResultCounter <= 0) mSubState = eSub::Done;
            break;
        case eSub::Done: resetStep(); break;
        default: break;
    }
}

// Starts the ball's sequence and must come after an update has seen request 38: a change of
// request resets mSubState and would drop the attack. BallAttack shares the value 1 with
// IntroTitle, so a call during the intro would send it back to the title call.
void cQelBossBattleSatellite2::setAttack(s32 type) {
    if (type == -1) return;
    mAttackType = type;
    // The type is kept, but a ball after the defeat is neither shown nor counted.
    if (bossDefeated()) return;
    mSubState = eSub::BallAttack;
    if (mpScreen) {
        mpScreen->closePerTypeDisplays();
        mpScreen->setExpectedHits(type);
        mpScreen->showAttack(type);
    }
    // mCounter[6] holds the jackpot chances, so a type above 5 must not reach the index. Pocket 4
    // still counts as a ball and in mCounter[4].
    if (mpPayout && type >= 0 && type <= 5) {
        ++mpPayout->mHipDrops;
        ++mpPayout->mCounter[type];
        mpPayout->mAttackPoints += static_cast<s32>(cQelBossBattleSatelliteUI2::countOfType(seat(), type));
    }
}

// judge runs before mProduct is copied, and end comes last on both paths. If the boss still
// stands, the product becomes both base and final win with a bet of 0; if the boss is defeated, no
// win is written here.
void cQelBossBattleSatellite2::settlePayout() {
    if (!mpPayout) return;
    mpPayout->judge();
    if (bossDefeated()) {
        ++mpPayout->mCounter[kJackpotChanceCounter];
        mpPayout->mJackpot = true;
    } else {
        mpPayout->mBaseWin = static_cast<u32>(mpPayout->mProduct);
        mpPayout->mFinalWin = static_cast<u32>(mpPayout->mProduct);
        mpPayout->mBet = 0;
    }
    mpPayout->end();
}
