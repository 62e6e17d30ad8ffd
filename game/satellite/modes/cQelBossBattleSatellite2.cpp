#include "game/satellite/modes/cQelBossBattleSatellite2.h"

#include "engine/scene/uOrthoCamera.h"
#include "game/common/cQelDataSatellite.h"
#include "game/satellite/flow/cQelSoundSatellite.h"
#include "game/satellite/flow/cQelViewControl.h"
#include "game/satellite/modes/cQelBossBattleSatelliteUI2.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/station/cQelSeatUnits.h"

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
    if (!mpScreen) mpScreen = createScreen();
    return true;
}

void cQelBossBattleSatellite2::end() {
    cQelSeatUnits::kill(mCamera);
    delete mpScreen;
    mpScreen = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
}

bool cQelBossBattleSatellite2::bossDefeated() const {
    const cQelDataSatellite* s = seat();
    return s && s->getCenterStateFlagB();
}

bool cQelBossBattleSatellite2::screenAlive() const { return mpScreen != nullptr; }

void cQelBossBattleSatellite2::update() {
    if (mFlags & FLAG_SUSPENDED) return;
    const s32 request = getState();
    if (request != mLastRequest) {
        onRequestChange(request);
        mLastRequest = request;
    }
    switch (request) {
        case 35: runIntro(); break;
        case 36:
            if (mpScreen && mpScreen->arePortraitsOpen()) resetStep();
            break;
        case 37:
            if (screenAlive()) resetStep();
            break;
        case 38: runBall(); break;
        case 40:
            if (bossDefeated() || (mpScreen && mpScreen->arePortraitsOpen())) resetStep();
            break;
        case 45: resetStep(); break;
        case 47: runResult(); break;
        case 48:
            if (mpScreen && mpScreen->areResultScreensGone()) resetStep();
            break;
        default: break;
    }
    if (mpScreen) mpScreen->updateFrame();
}

void cQelBossBattleSatellite2::onRequestChange(s32 request) {
    mSubState = -1;
    switch (request) {
        case 35: mSubState = 1; break;
        case 36:
            if (mpScreen) mpScreen->showRoundStart();
            break;
        case 38: mSubState = bossDefeated() ? 11 : 0; break;
        case 40:
            if (!bossDefeated() && mpScreen) mpScreen->refreshPerTypeDisplays();
            break;
        case 45: settlePayout(); break;
        case 47:
            if (bossDefeated()) {
                mSubState = 11;
            } else {
                if (mpScreen) mpScreen->showResultBase();
                mResultCounter = 0;
                mSubState = 0;
            }
            break;
        case 48:
            if (mpScreen) mpScreen->closeResultScreens();
            break;
        default: break;
    }
}

void cQelBossBattleSatellite2::runIntro() {
    switch (mSubState) {
        case 1:
            if (mpScreen) mpScreen->showTitleCall();
            mFrameCounter = 0;
            mSubState = 2;
            break;
        case 2:
            if (++mFrameCounter >= kIntroTitleFrames) {
                if (mpScreen) mpScreen->closeTitleCall();
                mSubState = 3;
            }
            break;
        case 3:
            if (!mpScreen || mpScreen->isTitleCallGone()) {
                if (mpView) mpView->requestMode1(static_cast<u32>(mStation));
                mSubState = 4;
            }
            break;
        case 4:
            if (!mpView || mpView->isMode1(static_cast<u32>(mStation))) {
                if (mpScreen) mpScreen->showBattleScreen();
                mSubState = 5;
            }
            break;
        case 5:
            if (screenAlive()) {
                resetStep();
                mSubState = 11;
            }
            break;
        default: break;
    }
}

void cQelBossBattleSatellite2::runBall() {
    bool settled = false;
    if (mSubState != 0 && mpScreen) settled = mpScreen->updateGauge();
    switch (mSubState) {
        case 0: mFrameCounter = 0; break;
        case 1:
            if (!screenAlive()) break;
            if (mAttackType == 4) {
                mpScreen->closePerTypeDisplays();
                mDefeated = 0;
                mSubState = 6;
            } else {
                mSubState = 2;
            }
            break;
        case 2:
            if (settled) mSubState = 3;
            break;
        case 3: {
            const cQelDataSatellite* s = seat();
            if (s && s->getCenterStateFlagA() != 0) {
                mSubState = 11;
            } else if (bossDefeated()) {
                if (mpScreen) {
                    mpScreen->closePerTypeDisplays();
                    mpScreen->hideGauge();
                    mpScreen->closeNavi();
                    mpScreen->closeAttackDisplays();
                }
                mDefeated = 1;
                mFrameCounter = 0;
                mSubState = 6;
            }
            break;
        }
        case 6:
            if (!mpScreen || mpScreen->arePerTypeDisplaysGone()) {
                if (mpScreen) mpScreen->showBossResult(mDefeated != 0);
                mFrameCounter = 0;
                mSubState = 7;
            }
            break;
        case 7:
            if (++mFrameCounter >= 60) {
                if (mpScreen) mpScreen->closeBossResult();
                mSubState = 8;
            }
            break;
        case 8:
            if (!mpScreen || mpScreen->isBossResultGone()) {
                if (mDefeated) {
                    if (mpScreen) mpScreen->launchJackpotIcon();
                    mSubState = 4;
                } else {
                    mSubState = 11;
                }
            }
            break;
        case 4:
            if (!mpScreen || mpScreen->isJackpotIconGone()) {
                if (mpPayout) {
                    ++mpPayout->mCounter[kJackpotChanceCounter];
                    mpPayout->mJackpot = true;
                }
                mSubState = 11;
            }
            break;
        case 11: resetStep(); break;
        default: break;
    }
}

void cQelBossBattleSatellite2::runResult() {
    switch (mSubState) {
        case 0:
            if (mpScreen && mpScreen->isResultBaseOpen() && ++mResultCounter >= 15) {
                mpScreen->showResultPoint();
                mResultCounter = 0;
                mSubState = 2;
            }
            break;
        case 2:
            if (++mResultCounter >= 15) {
                if (mpScreen) mpScreen->showResultWin();
                mResultCounter = 0;
                mSubState = 3;
            }
            break;
        case 3:
            if (++mResultCounter >= 25) {
                if (mpScreen) mpScreen->showResultTotal();
                mSubState = 4;
            }
            break;
        case 4:
            if (!mpScreen || mpScreen->areResultValuesOpen()) {
                if (cQelDataSatellite* s = seat()) s->revealBossBattleWin();
                mResultCounter = 120;
                mSubState = 5;
            }
            break;
        case 5:
            if (--mResultCounter <= 0) mSubState = 11;
            break;
        case 11: resetStep(); break;
        default: break;
    }
}

void cQelBossBattleSatellite2::setAttack(s32 type) {
    if (type == -1) return;
    mAttackType = type;
    if (bossDefeated()) return;
    mSubState = 1;
    if (mpScreen) {
        mpScreen->closePerTypeDisplays();
        mpScreen->setExpectedHits(type);
        mpScreen->showAttack(type);
    }
    if (mpPayout && type >= 0 && type <= 5) {
        ++mpPayout->mHipDrops;
        ++mpPayout->mCounter[type];
        mpPayout->mAttackPoints += static_cast<s32>(cQelBossBattleSatelliteUI2::countOfType(seat(), type));
    }
}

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
