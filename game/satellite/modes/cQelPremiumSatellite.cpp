/*
 * Runs one seat's premium game as a sequence of steps: intro, countdown, timed jumping, then the
 * result with its chests. Each frame update() compares getState() with the last step; a changed
 * step goes through enterStep(), which puts up the first screens and picks an mState, and
 * runStep() then advances mState. A finished sequence sets mState to Idle and calls resetStep(),
 * and no new sequence begins until a different step is read. The seat supplies time, wins and
 * chest counts, mpPayout holds the amounts, and the links in mLink are how later states find the
 * units that earlier ones made.
 */
#include "game/satellite/modes/cQelPremiumSatellite.h"

#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uLight.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUISize.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/modes/uQelPremiumSatelliteChest.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelPremiumSatelliteListener, nQelNetwork::cQelListener, 0);
VX_DTI_DEFINE(cQelPremiumSatellite, cQelGameBaseSatellite, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_PREMIUM, new cQelPremiumSatellite(args.mStation));

namespace {
constexpr u32 kScreenLayer = 10;
constexpr s32 kLandingFrames = 12;
}  // namespace

// ---- Listener ----

cQelDataSatellite* cQelPremiumSatelliteListener::seat() const { return cQelSeatUnits::seatOf(mStation); }

// Looks the seat up anew on every call instead of keeping a pointer, so a notification that
// arrives while the station has no seat does nothing.
void cQelPremiumSatelliteListener::notify() {
    if (cQelDataSatellite* s = seat()) s->stepRequestHandshake();
}

// ---- Mode ----

cQelPremiumSatellite::cQelPremiumSatellite(s32 station) : cQelGameBaseSatellite(station) {}

// A live mpListener means init() ran without a matching end(), so the full teardown is done here.
// end() leaves mpPayout null, which makes the delete after it harmless; that delete matters only
// if a payout exists without a listener.
cQelPremiumSatellite::~cQelPremiumSatellite() {
    if (mpListener) end();
    delete mpPayout;
}

cQelDataSatellite* cQelPremiumSatellite::seat() const { return cQelSeatUnits::seatOf(mStation); }

cQelPayoutPremium* cQelPremiumSatellite::createPayout() {
    auto* payout = new cQelPayoutPremium();
    payout->setup(mStation);
    return payout;
}

// The caller owns the returned listener even when it is also registered. With no flow services or
// a negative station it is still created, just not registered. end() repeats the same condition
// when it unregisters.
cQelPremiumSatelliteListener* cQelPremiumSatellite::createListener() {
    auto* listener = new cQelPremiumSatelliteListener(mStation);
    if (cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance(); flow && mStation >= 0)
        flow->addStationListener(static_cast<u32>(mStation), listener);
    return listener;
}

// The station is checked for being negative before the cast, because -1 as a u32 would become
// 4294967295 and be used as a station number. The other helpers that cast mStation do the same.
bool cQelPremiumSatellite::isJumpTouched() const {
    const sQelGesture* g = sQelGesture::getInstance();
    return g && mStation >= 0 && g->isPressedRow22(static_cast<u32>(mStation), kJumpArea);
}

void cQelPremiumSatellite::setTouchArea(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance(); g && mStation >= 0)
        g->setAreaRow22(static_cast<u32>(mStation), on);
}

void cQelPremiumSatellite::playSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->requestPremiumSe(static_cast<u32>(mStation), n);
}

void cQelPremiumSatellite::playVoice(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->requestGameVoice(static_cast<u32>(mStation), n);
}

// Reports idle when there is no sound service or no valid station. WaitStartVoice blocks on this,
// so answering false there would hold the game in that state with no voice to wait for.
bool cQelPremiumSatellite::isVoiceIdle(s32 n) const {
    const cQelSoundSatellite* s = cQelSoundSatellite::getInstance();
    return !s || mStation < 0 || s->isGameVoiceFinished(static_cast<u32>(mStation), n);
}

void cQelPremiumSatellite::loadSounds() {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->loadGameKind(static_cast<u32>(mStation), 5);
}

uQelPremiumSatelliteChestStock* cQelPremiumSatellite::createChestStock() {
    return new uQelPremiumSatelliteChestStock();
}
uQelPremiumSatelliteChest* cQelPremiumSatellite::createChest() { return new uQelPremiumSatelliteChest(); }

u32 cQelPremiumSatellite::layerBits() const { return cQelSeatUnits::modeLayer(mStation); }
// The upper 32 bits are all set; the lower half depends only on whether the station is odd or
// even. Stations 0 and 2 get 0x80140000, stations 1 and 3 get 0x80280000.
u64 cQelPremiumSatellite::groupMask() const {
    return 0xFFFFFFFF00000000ull | ((mStation & 1) ? 0x80280000u : 0x80140000u);
}

// Reads 0 before init() has made the payout and again after end() has deleted it, so the amount
// has to be fetched before end().
u32 cQelPremiumSatellite::getWinAmount() const { return mpPayout ? mpPayout->mFinalWin : 0; }

// Can be called again without doubling anything: each unit is built only if its link is empty, and
// the listener and payout only if their pointers are null. A link is set only when the add
// succeeded, so a unit that failed to add is tried again by the next call.
bool cQelPremiumSatellite::init() {
    mState = eState::Idle;
    if (!mpListener) mpListener = createListener();
    const u32 layer = layerBits();
    const u64 groups = groupMask();
    if (!cQelSeatUnits::get(mLink[L_WALL])) {
        auto* wall = new uQelSeatLayout();
        cQelSeatUnits::setUp(wall, "st\\jp\\pre\\gui\\wall", 0, 0, nullptr, layer);
        wall->setPartSequenceByName("insanm", 1);
        if (cQelSeatUnits::add(wall, kMoveLine, groups, layer)) {
            mLink[L_WALL].set(wall);
            wall->play(true);
        }
    }
    // Both kinds of chest are given this camera in their setup, so it has to exist before play
    // begins. It becomes the viewport's camera only after it was added.
    if (!cQelSeatUnits::get(mLink[L_CAMERA])) {
        auto* camera = new uFreeCamera();
        if (cQelSeatUnits::add(camera, 10, groups, layer)) {
            mLink[L_CAMERA].set(camera);
            cQelSeatUnits::setViewportCamera(cQelSeatUnits::modeViewport(mStation), camera);
        }
    }
    if (!cQelSeatUnits::get(mLink[L_LIGHT])) {
        auto* light = new uHemiSphereLight();
        if (cQelSeatUnits::add(light, 11, groups, layer)) mLink[L_LIGHT].set(light);
    }
    // The flags are set between creation and start(), so start() already sees mPremiumGame as 1
    // and mEnded as 0. A repeated init() skips the whole block and leaves a running payout's
    // amounts alone.
    if (!mpPayout) {
        mpPayout = createPayout();
        loadSounds();
        mpPayout->mPremiumGame = 1;
        mpPayout->mEnded = 0;
        mpPayout->start();
    }
    return true;
}

// The order matters. Units go first because an opening chest was handed the payout pointer, and
// the listener is unregistered before it is deleted so the flow services keep no pointer to freed
// memory. Nulling both pointers lets the destructor, or a second end(), run without deleting
// twice.
void cQelPremiumSatellite::end() {
    for (UnitLink& l : mLink) cQelSeatUnits::kill(l);
    if (mpListener) {
        if (cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance(); flow && mStation >= 0)
            flow->removeStationListener(static_cast<u32>(mStation), mpListener);
        delete mpListener;
        mpListener = nullptr;
    }
    delete mpPayout;
    mpPayout = nullptr;
    setTouchArea(false);
}

// Stops the jumping: leaving the Jumping state means no more touches are read, even before
// EndTouch switches the touch area off. The step is not finished here; runPlay() does that once
// the notice is gone and the last chests have landed.
void cQelPremiumSatellite::endPlay() {
    if (auto* b = cQelSeatUnits::as<uExtGUIButton>(mLink[L_BUTTON])) b->hide();
    cQelSeatUnits::kill(mLink[L_TIME]);
    cQelSeatUnits::kill(mLink[L_END_NOTICE]);
    auto* notice = new uQelNoticeGameEnd();
    notice->setSeat(mStation);
    notice->setPosition(640.0f, 360.0f, 0.0f);
    if (cQelSeatUnits::add(notice, kMoveLine, groupMask(), layerBits())) mLink[L_END_NOTICE].set(notice);
    mState = eState::EndTouch;
}

void cQelPremiumSatellite::update() {
    const s32 step = getState();
    // enterStep() runs once per change of step, and runStep() follows in the same frame, so the
    // state it picked gets its first pass at once. A step that repeats without a different value
    // in between is not entered again.
    if (step != mLastStep) {
        enterStep(step);
        mLastStep = step;
    }
    runStep(step);
    // A jump sets the delay to 1 and this line already raises it to 2 in that same frame, so it
    // reaches 12 and plays the sound ten frames after the press. Zero means no sound is waiting.
    // Another jump within that time starts the count over, and the earlier jump's sound is
    // dropped.
    if (mJumpSoundDelay != 0 && ++mJumpSoundDelay >= kLandingFrames) {
        playSe(2);
        mJumpSoundDelay = 0;
    }
}

// Picks the digits by range: 0 to 3 one red digit, 4 to 9 one blue digit, 10 and up two blue
// digits. The parts and style are set before the value. Without a time counter on screen it
// returns early, which also skips the warning sound.
void cQelPremiumSatellite::showTime(u32 t) {
    auto* c = cQelSeatUnits::as<uExtGUICounter>(mLink[L_TIME]);
    if (!c) return;
    if (t <= 3) {
        c->setNumberParts("setnum_RED", "insnum_RED_1");
        c->setDigitStyle(11);
    } else if (t < 10) {
        c->setNumberParts("setnum_BLU", "insnum_BLU_1");
        c->setDigitStyle(1);
        // showTime() runs every frame, so the flag keeps the sound to the first frame below ten
        // seconds instead of repeating it through 9 to 4.
        if (!mTimeWarned) {
            playSe(22);
            mTimeWarned = true;
        }
    } else {
        c->setNumberParts("setnum_BLU", "insnum_BLU_1", "insnum_BLU_2");
        c->setDigitStyle(2);
    }
    c->setValue(t);
}

void cQelPremiumSatellite::enterStep(s32 step) {
    const u32 layer = layerBits();
    const u64 groups = groupMask();
    switch (step) {
        case kStepIntro:
            if (auto* t = cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_TITLE], "st\\jp\\pre\\gui\\title", 1400,
                                                                  kScreenLayer, kMoveLine, groups, layer))
                t->open();
            playVoice(0);
            mFrameCount = 0;
            mState = eState::ShowTitle;
            break;
        // Nothing is shown yet; runIntro() puts the counter up itself when the seat's countdown
        // reads 3.
        case kStepCountdown: mState = eState::CountDown; break;
        case kStepPlay: {
            const cQelDataSatellite* s = seat();
            // Uses the same link as the start countdown, which killed its own counter when it
            // reached 0, so this one begins with its own layout.
            if (auto* c = cQelSeatUnits::show<uExtGUICounterPlus>(mLink[L_TIME], "st\\cmn\\gui\\timegame", 6000, 30,
                                                                  kMoveLine, groups, layer)) {
                c->setPosition(640.0f, 486.0f, 0.0f);
                c->open();
            }
            showTime(s ? s->getSecondsLeft() : 0);
            // The button has been on screen, disabled, since the title closed. It is enabled
            // together with the touch area, since a jump is read from the gesture area and not
            // from the button.
            if (auto* b = cQelSeatUnits::as<uExtGUIButton>(mLink[L_BUTTON])) b->setEnable(true);
            setTouchArea(true);
            playVoice(5);
            mState = eState::Jumping;
            break;
        }
        case kStepResult: {
            // Cleared here for ResultHold, two states later; the states in between do not touch
            // the count.
            mFrameCount = 0;
            if (auto* c =
                    cQelSeatUnits::show<uExtGUICounterPlus>(mLink[L_WIN_TOTAL], "st\\jp\\pre\\gui\\stock_mdl", 1200,
                                                            kScreenLayer, kMoveLine, groups, layer, nullptr)) {
                c->setParts("inswin", "insbase");
                c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
                c->setDigitStyle(1);
                c->setValue(0);
                c->open();
            }
            if (auto* b = cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_RESULT_BASE], "st\\jp\\pre\\gui\\result_base",
                                                                  1300, kScreenLayer, kMoveLine, groups, layer))
                b->open();
            playSe(19);
            mState = eState::ShowResult;
            break;
        }
        default: break;
    }
}

// Brings the seat's jump win and chest count into the payout and on screen. It follows the step
// and not mState, so chests go on flying in during EndTouch and WaitEndShown while the step is
// still kStepPlay.
void cQelPremiumSatellite::stepChestStock() {
    cQelDataSatellite* s = seat();
    if (!s || !mpPayout) return;
    bool changed = false;
    const u32 jumpWin = s->getPremiumJumpWin();
    // Only a rise counts, so a value seen before is ignored: going from 100 to 150 updates both
    // amounts and plays the sound once, and later frames at 150 do nothing.
    if (jumpWin > mpPayout->mBaseWin) {
        mpPayout->mBaseWin = jumpWin;
        mpPayout->mFinalWin = jumpWin;
        playSe(3);
        changed = true;
    }
    const s32 chests = s->getPremiumChestCount();
    // mChestsShown counts chests sent flying, mChestCount those the seat has reported. If the seat
    // jumps from 1 to 3, the count becomes 3 with one sound, but the chests fly one at a time: the
    // second now, the third only after the link is free again.
    if (chests != 0 && chests != mChestsShown) {
        if (!cQelSeatUnits::get(mLink[L_FLYING_CHEST])) {
            uQelPremiumSatelliteChestStock* chest = createChestStock();
            chest->setup(mLink[L_CAMERA].get(), mStation);
            if (cQelSeatUnits::add(chest, kMoveLine, groupMask(), layerBits())) mLink[L_FLYING_CHEST].set(chest);
            ++mChestsShown;
        }
        if (chests != mpPayout->mChestCount) {
            mpPayout->mChestCount = chests;
            playSe(1);
            changed = true;
        }
    }
    // The stock number grows on arrival, not on launch, so it matches what the player has seen
    // land. The first arrival creates the counter; later ones only raise it, with two digits from
    // 10 on.
    if (auto* flying = cQelSeatUnits::as<uQelPremiumSatelliteChestStock>(mLink[L_FLYING_CHEST]);
        flying && flying->isArrived()) {
        cQelSeatUnits::kill(mLink[L_FLYING_CHEST]);
        const u32 shown = static_cast<u32>(mChestsShown);
        if (auto* c = cQelSeatUnits::as<uExtGUICounter>(mLink[L_STOCK_COUNTER])) {
            if (c->getValue() < shown) {
                c->setDigitStyle(shown < 10 ? 1 : 2);
                c->setValue(shown);
            }
        } else if (auto* n = cQelSeatUnits::show<uExtGUICounterPlus>(mLink[L_STOCK_COUNTER],
                                                                     "st\\jp\\pre\\gui\\cnt_stock", 1100, kScreenLayer,
                                                                     kMoveLine, groupMask(), layerBits())) {
            n->setNumberParts("setnum", "insnum_1", "insnum_2");
            n->setValue(shown);
            n->open();
        }
    }
    // One step() covers a new win and a new chest count in the same frame, and it runs after both
    // have been stored.
    if (changed) mpPayout->step();
}

void cQelPremiumSatellite::runStep(s32 step) {
    if (step == kStepPlay) stepChestStock();
    // Chooses the handler by the order of the eState values, so a new state must be placed inside
    // its own phase's range or the wrong handler gets it. Idle has no case in any of the three and
    // simply does nothing.
    if (mState <= eState::WaitStartVoice)
        runIntro();
    else if (mState <= eState::WaitEndShown)
        runPlay();
    else
        runResult();
}

void cQelPremiumSatellite::runIntro() {
    cQelDataSatellite* s = seat();
    const u32 layer = layerBits();
    const u64 groups = groupMask();
    switch (mState) {
        case eState::ShowTitle:
            // Frames are counted only while the title is fully open, so the 60 do not include its
            // opening animation. The other timed screens of the intro count the same way.
            if (cQelSeatUnits::isOpen(mLink[L_TITLE]) && ++mFrameCount >= 60) {
                cQelSeatUnits::close(mLink[L_TITLE]);
                if (auto* r =
                        cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_RULE], "st\\jp\\pre\\gui\\rule", 1000,
                                                                kScreenLayer, kMoveLine, groups, layer, "insmlt")) {
                    // The item number selects the variant for the station: station 2 uses 10022.
                    r->findItemInParts("setmlt", 10020 + mStation);
                    r->open();
                }
                // Any older button is killed before the link is given the new one, since
                // overwriting the link would lose track of it.
                cQelSeatUnits::kill(mLink[L_BUTTON]);
                auto* button = new uExtGUIButton();
                cQelSeatUnits::setUp(button, "st\\jp\\pre\\gui\\btn_jamp", 1500, kScreenLayer, nullptr, layer);
                button->setParts("insanm");
                if (cQelSeatUnits::add(button, kMoveLine, groups, layer)) {
                    mLink[L_BUTTON].set(button);
                    button->open();
                    button->setEnable(false);
                }
                playVoice(3);
                mFrameCount = 0;
                mState = eState::ShowRule;
            }
            break;
        case eState::ShowRule:
            if (cQelSeatUnits::isOpen(mLink[L_RULE]) && ++mFrameCount > 89) {
                cQelSeatUnits::close(mLink[L_RULE]);
                mState = eState::WaitRuleGone;
            }
            break;
        case eState::WaitRuleGone:
            if (cQelSeatUnits::isGone(mLink[L_RULE])) {
                if (auto* n = cQelSeatUnits::show<uQelGUIInstantDispSize>(mLink[L_NAVI], "st\\cmn\\gui\\navi", 1000, 20,
                                                                          kMoveLine, groups, layer, "insmlt")) {
                    n->setSize(0);
                    n->open();
                }
                if (auto* d = cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_DIM], "st\\cmn\\sceneeff\\gui\\dim", 100,
                                                                      20, kMoveLine, groups, layer))
                    d->open();
                mFrameCount = 0;
                mState = eState::ShowNavi;
            }
            break;
        case eState::ShowNavi:
            if (cQelSeatUnits::isOpen(mLink[L_NAVI]) && cQelSeatUnits::isOpen(mLink[L_DIM]) && ++mFrameCount >= 90) {
                cQelSeatUnits::close(mLink[L_NAVI]);
                cQelSeatUnits::close(mLink[L_DIM]);
                mState = eState::WaitNaviGone;
            }
            break;
        case eState::WaitNaviGone: {
            // Both links are queried before the test, so neither call is skipped while the other
            // screen is still closing.
            const bool navi = cQelSeatUnits::isGone(mLink[L_NAVI]);
            const bool dim = cQelSeatUnits::isGone(mLink[L_DIM]);
            if (navi && dim) {
                mState = eState::Idle;
                resetStep();
            }
            break;
        }
        case eState::CountDown: {
            // A missing seat reads as 0, which ends the countdown at once instead of leaving the
            // game waiting.
            const u32 c = s ? s->getCountdown() : 0;
            auto* counter = cQelSeatUnits::as<uExtGUICounter>(mLink[L_TIME]);
            // The counter is created only on a reading of 3. If the first reading is already 2, no
            // digits appear, but the start notice still comes at 0.
            if (!counter && c == 3) {
                counter = cQelSeatUnits::show<uExtGUICounterPlus>(mLink[L_TIME], "st\\cmn\\gui\\startend_cnt", 6000, 30,
                                                                  kMoveLine, groups, layer, nullptr);
                if (counter) {
                    counter->setPosition(640.0f, 360.0f, 0.0f);
                    counter->setNumberParts("setnum_RED", "insnum_RED_1");
                    counter->setDigitStyle(11);
                    counter->setValue(3);
                    counter->open();
                }
            }
            if (counter) counter->setValue(c);
            if (c == 0) {
                cQelSeatUnits::kill(mLink[L_TIME]);
                cQelSeatUnits::kill(mLink[L_START_NOTICE]);
                auto* notice = new uQelNoticeGameStartLarge();
                notice->setSeat(mStation);
                notice->setPosition(640.0f, 360.0f, 0.0f);
                if (cQelSeatUnits::add(notice, kMoveLine, groups, layer)) mLink[L_START_NOTICE].set(notice);
                playVoice(4);
                mState = eState::WaitStartVoice;
            }
            break;
        }
        case eState::WaitStartVoice:
            if (isVoiceIdle(4)) {
                mState = eState::Idle;
                resetStep();
            }
            break;
        default: break;
    }
}

void cQelPremiumSatellite::runPlay() {
    cQelDataSatellite* s = seat();
    switch (mState) {
        case eState::Jumping:
            // A jump is taken only when the seat has no request pending, so touches made meanwhile
            // are dropped, not queued. mJumpCount counts requests sent, whatever their outcome.
            if (s && !s->isRequestPending() && isJumpTouched()) {
                if (auto* b = cQelSeatUnits::as<uExtGUIButton>(mLink[L_BUTTON])) b->press();
                mJumpSoundDelay = 1;
                playSe(0);
                s->requestPremiumJump(0);
                if (mpPayout) ++mpPayout->mJumpCount;
            }
            showTime(s ? s->getSecondsLeft() : 0);
            break;
        case eState::EndTouch:
            setTouchArea(false);
            mState = eState::WaitEndShown;
            break;
        case eState::WaitEndShown:
            // All of this must hold before the result is fixed. The counts alone are not enough,
            // because mChestsShown rises at launch and matches while the last chest is still in
            // the air; the link alone is not enough either, because it is empty between two
            // flights. With 5 reported and 4 launched, it waits for the fifth.
            if (!cQelSeatUnits::get(mLink[L_END_NOTICE]) && !cQelSeatUnits::get(mLink[L_FLYING_CHEST]) && mpPayout &&
                mChestsShown == mpPayout->mChestCount) {
                mState = eState::Idle;
                auto* stock = cQelSeatUnits::as<uExtGUICounter>(mLink[L_STOCK_COUNTER]);
                // The number of chests comes from the stock counter on screen, or 0 if no chest
                // ever landed. The chests are drawn before end() closes the payout, and the
                // message is packed after both.
                mpPayout->drawChests(stock ? static_cast<s32>(stock->getValue()) : 0);
                mpPayout->end();
                if (s) s->packMessage(5, 0);
                mResultSent = true;
                resetStep();
            }
            break;
        default: break;
    }
}

void cQelPremiumSatellite::runResult() {
    cQelDataSatellite* s = seat();
    const u32 layer = layerBits();
    const u64 groups = groupMask();
    switch (mState) {
        case eState::ShowResult:
            if (cQelSeatUnits::isOpen(mLink[L_RESULT_BASE])) {
                const u32 jumpWin = mpPayout ? static_cast<u32>(mpPayout->mJumpWin) : 0;
                auto* stock = cQelSeatUnits::as<uExtGUICounter>(mLink[L_STOCK_COUNTER]);
                if (auto* w = cQelSeatUnits::show<uExtGUICounter>(mLink[L_RESULT_WIN], "st\\jp\\pre\\gui\\result_win",
                                                                  1301, kScreenLayer, kMoveLine, groups, layer)) {
                    w->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
                    w->setValue(jumpWin);
                    w->open();
                }
                if (auto* t = cQelSeatUnits::show<uExtGUICounter>(mLink[L_RESULT_TREASURE],
                                                                  "st\\jp\\pre\\gui\\result_treasure", 1302,
                                                                  kScreenLayer, kMoveLine, groups, layer)) {
                    t->setNumberParts("setnum", "insnum_1", "insnum_2");
                    t->setValue(stock ? stock->getValue() : 0);
                    t->open();
                }
                mState = eState::ShowResultTotal;
            }
            break;
        case eState::ShowResultTotal:
            if (cQelSeatUnits::isOpen(mLink[L_RESULT_WIN])) {
                if (auto* total = cQelSeatUnits::as<uExtGUICounter>(mLink[L_WIN_TOTAL])) {
                    const u32 jumpWin = mpPayout ? static_cast<u32>(mpPayout->mJumpWin) : 0;
                    // The digit count follows the amount, so 250 is shown with three digits and no
                    // leading zeros.
                    total->setDigitStyle(cQelSeatUnits::digitCount(jumpWin));
                    total->setValue(jumpWin);
                }
                mState = eState::ResultHold;
            }
            break;
        case eState::ResultHold:
            if (++mFrameCount >= 60) {
                for (eLink l : {L_RESULT_BASE, L_RESULT_WIN, L_RESULT_TREASURE}) cQelSeatUnits::close(mLink[l]);
                mFrameCount = 0;
                mState = eState::WaitResultClosed;
            }
            break;
        case eState::WaitResultClosed: {
            auto* base = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_RESULT_BASE]);
            auto* win = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_RESULT_WIN]);
            // A unit that no longer exists counts as closed, so a vanished screen cannot block the
            // result. The 30 frames begin once both are closed.
            if ((!base || base->isClosed()) && (!win || win->isClosed()) && ++mFrameCount >= 30) {
                mFrameCount = 0;
                mState = eState::OpenNextChest;
            }
            break;
        }
        // Takes one chest off the stock per pass and alternates with WaitChestOpened. A stock of 2
        // opens a chest, shows 1, opens the other, shows 0, and then goes on to the end telop. A
        // missing counter is read as 0 and ends the loop too.
        case eState::OpenNextChest: {
            auto* stock = cQelSeatUnits::as<uExtGUICounter>(mLink[L_STOCK_COUNTER]);
            const u32 n = stock ? stock->getValue() : 0;
            if (n > 0 && mpPayout) {
                // judge() has to come first, because the kind and value read below describe the
                // chest it has just settled.
                mpPayout->judge();
                s32 content = uQelPremiumSatelliteChest::CONTENT_MEDALS;
                u32 amount = 0;
                // Only medals carry an amount. The boss shows an empty chest and both item kinds
                // show dice, each with amount 0.
                switch (mpPayout->mCurrentKind) {
                    case cQelPayoutPremium::kChestMedals: amount = static_cast<u32>(mpPayout->mCurrentValue); break;
                    case cQelPayoutPremium::kChestBoss: content = uQelPremiumSatelliteChest::CONTENT_NOTHING; break;
                    case cQelPayoutPremium::kChestFirstItem:
                    case cQelPayoutPremium::kChestSecondItem: content = uQelPremiumSatelliteChest::CONTENT_DICE; break;
                    default: break;
                }
                uQelPremiumSatelliteChest* chest = createChest();
                chest->setup(mLink[L_CAMERA].get(), mLink[L_WIN_TOTAL].get(), mpPayout, content, amount, mStation);
                if (cQelSeatUnits::add(chest, 8, groups, layer)) mLink[L_OPENING_CHEST].set(chest);
                stock->setValue(n - 1);
                mState = eState::WaitChestOpened;
            } else {
                mState = eState::ShowEndTelop;
            }
            break;
        }
        case eState::WaitChestOpened: {
            auto* stock = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_STOCK_COUNTER]);
            auto* counter = cQelSeatUnits::as<uExtGUICounter>(mLink[L_STOCK_COUNTER]);
            // Closes the stock display as soon as the last chest has been taken from it, while
            // that chest is still opening. The phase check keeps close() from being called again
            // on every frame of the closing animation.
            if (counter && counter->getValue() == 0 && !stock->isClosed() &&
                stock->getPhase() != uExtGUIInstantDisp::PHASE_CLOSING)
                stock->close();
            // An empty link means the chest is finished. A chest that could not be added leaves
            // the link empty as well, so the loop moves on instead of stalling.
            if (!cQelSeatUnits::get(mLink[L_OPENING_CHEST])) mState = eState::OpenNextChest;
            break;
        }
        case eState::ShowEndTelop:
            cQelSeatUnits::close(mLink[L_STOCK_COUNTER]);
            if (auto* t = cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_END_TELOP], "st\\cmn\\gui\\telop_full", 2100,
                                                                  20, kMoveLine, groups, layer, "insmlt"))
                t->open();
            playSe(15);
            // Runs once per game, as the state goes to Idle right after it; it comes before
            // resetStep() gives up the result step.
            if (s) s->commitPendingCountB();
            mState = eState::Idle;
            resetStep();
            break;
        default: break;
    }
}
