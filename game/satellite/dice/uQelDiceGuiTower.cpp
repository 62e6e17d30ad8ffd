#include "game/satellite/dice/uQelDiceGuiTower.h"

#include "engine/core/VxRandom.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(uQelDiceGuiTowerExplain1, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelDiceGuiTowerExplain2, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelDiceGuiTowerInfo, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelDiceGuiTowerLane, uExtGUI, 0);

namespace {

constexpr u32 kScreenLine = 13;
constexpr s32 kSeqChosen = 10012;
constexpr s32 kSeqDisabled = 7;
constexpr s32 kSeqLane = 10020;

void bindDiceLayout(uExtGUIInstantDisp* d, const char* path, u32 view, u32 layer, u32 priority) {
    rGUI* layout = uExtGUI::loadGuiResource(path);
    d->setResource(layout);
    layout->release();
    d->setDrawView(view);
    d->setScreenLayer(layer);
    d->setPriority(priority);
}

}  // namespace

// ---- pick screen ----

uQelDiceGuiTowerExplain1::~uQelDiceGuiTowerExplain1() { release(); }

void uQelDiceGuiTowerExplain1::setup(u32 view, s32 station, cQelSoundDicegame* sound) {
    mView = view;
    mStation = station;
    mpSound = sound;
}

void uQelDiceGuiTowerExplain1::release() {
    qelKillUnit(mCountdown);
    for (UnitLink& b : mButtons) qelKillUnit(b);
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow13(static_cast<u32>(mStation), false);
}

s32 uQelDiceGuiTowerExplain1::touchedLane() {
    const sQelGesture* g = sQelGesture::getInstance();
    if (!g) return -1;
    for (s32 lane = 0; lane < 4; ++lane)
        if (g->isPressedRow13(static_cast<u32>(mStation), static_cast<u32>(74 + lane))) return lane;
    return -1;
}

void uQelDiceGuiTowerExplain1::setTouchAreas(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow13(static_cast<u32>(mStation), on);
}

u32 uQelDiceGuiTowerExplain1::drawRandom() { return gRandom.next(); }

void uQelDiceGuiTowerExplain1::createParts() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    const u64 groups = QelDiceSeat::groupsOf(mStation);
    auto* countdown = new uExtGUICounterPlus();
    bindDiceLayout(countdown, "st\\cmn\\gui\\timegame", mView, 10, 6000);
    countdown->setParts("insanm");
    countdown->setNumberParts("setnum_BLU", "insnum_BLU_1", "insnum_BLU_2");
    countdown->setPosition(640.0f, 484.0f);
    countdown->setDigitStyle(mCount - 1 < 10 ? 1 : 2);
    countdown->setValue(static_cast<u32>(mCount - 1));
    units->addUnit(kScreenLine, countdown, groups);
    mCountdown = countdown;
    for (s32 i = 0; i < 4; ++i) {
        auto* b = new uQelGUIMultiDisp();
        rGUI* layout = uExtGUI::loadGuiResource("st\\sugo\\gui\\toride_btn_pk");
        b->setResource(layout);
        layout->release();
        b->setParts("insmlt");
        b->setItemSequenceInParts("setmlt", kSeqLane + i);
        b->setDrawView(mView);
        b->setPosition(136.0f * static_cast<f32>(i), 0.0f);
        b->setScreenLayer(10);
        b->setPriority(1700u + static_cast<u32>(i));
        units->addUnit(kScreenLine, b, groups);
        b->playSequence(2, false);
        mButtons[i] = b;
    }
}

bool uQelDiceGuiTowerExplain1::arePartsReady() {
    for (UnitLink& l : mButtons)
        if (auto* b = static_cast<uQelGUIMultiDisp*>(l.get()); b && !b->isAnimationEnd()) return false;
    auto* c = static_cast<uExtGUIInstantDisp*>(mCountdown.get());
    return !c || c->isOpen();
}

void uQelDiceGuiTowerExplain1::showChoice(s32 lane) {
    for (s32 i = 0; i < 4; ++i)
        if (auto* b = static_cast<uQelGUIMultiDisp*>(mButtons[i].get()))
            b->playSequence(i == lane ? kSeqChosen : kSeqDisabled, false);
}

void uQelDiceGuiTowerExplain1::startup() {
    bindDiceLayout(this, "st\\sugo\\gui\\serifu_pkselect", mView, 10, 1600);
    setParts("insmlt");
    open();
    mCount = kCount;
    mTimer = kStepFrames;
    createParts();
}

void uQelDiceGuiTowerExplain1::move() {
    uExtGUIInstantDisp::move();
    switch (mStep) {
        case PICK_OPEN:
            if (auto* c = static_cast<uExtGUIInstantDisp*>(mCountdown.get())) c->open();
            for (UnitLink& l : mButtons)
                if (auto* b = static_cast<uQelGUIMultiDisp*>(l.get())) b->setPlay(1);
            mStep = PICK_WAIT_PARTS;
            return;
        case PICK_WAIT_PARTS:
            if (!arePartsReady()) return;
            setTouchAreas(true);
            mStep = PICK_CHOOSE;
            return;
        case PICK_CHOOSE: {
            if (mCount > 0) {
                mTimer -= mDeltaTime;
                if (mTimer < 0.0f) {
                    mTimer = kStepFrames;
                    --mCount;
                }
            }
            if (auto* c = static_cast<uExtGUICounter*>(mCountdown.get())) {
                const s32 shown = getShownCount();
                c->setDigitStyle(shown < 10 ? 1 : 2);
                c->setValue(static_cast<u32>(shown));
            }
            s32 lane = touchedLane();
            if (lane < 0 && mCount == 0) {
                lane = static_cast<s32>(drawRandom() & 3);
                mTouch = 0;
            }
            if (lane < 0) return;
            mLane = lane;
            showChoice(lane);
            setTouchAreas(false);
            mDecided = 1;
            mStep = PICK_WAIT_SHOWN;
            return;
        }
        case PICK_WAIT_SHOWN:
            if (!arePartsReady()) return;
            mTimer = 30.0f;
            mStep = PICK_HOLD;
            return;
        case PICK_HOLD:
            mTimer -= mDeltaTime;
            if (mTimer >= 0.0f) return;
            qelKillUnit(mCountdown);
            for (UnitLink& b : mButtons) qelKillUnit(b);
            close();
            mStep = PICK_CLOSE;
            return;
        case PICK_CLOSE:
            if (!isClosed()) return;
            mFinished = 1;
            mStep = PICK_DONE;
            return;
        default: return;
    }
}

// ---- decide screen ----

void uQelDiceGuiTowerExplain2::setup(u32 view, s32 station, cQelSoundDicegame* sound) {
    mView = view;
    mStation = station;
    mpSound = sound;
}

void uQelDiceGuiTowerExplain2::startup() {
    bindDiceLayout(this, "st\\sugo\\gui\\serifu_pkdecide", mView, 10, 1800);
    setParts("insmlt");
    setSubItemSequence("setmlt", kSeqLane);
    open();
}

void uQelDiceGuiTowerExplain2::move() {
    uExtGUIInstantDisp::move();
    switch (mStep) {
        case DECIDE_WAIT_OPEN:
            if (isOpen()) mStep = DECIDE_WAIT_DECISION;
            return;
        case DECIDE_WAIT_DECISION:
            if (!mShowDecision) return;
            setSubItemSequence("setmlt", kSeqLane + 1);
            mStep = DECIDE_WAIT_CLOSE;
            return;
        case DECIDE_WAIT_CLOSE:
            if (!mCloseRequest) return;
            close();
            mStep = DECIDE_CLOSING;
            return;
        case DECIDE_CLOSING:
            if (!isClosed()) return;
            mFinished = 1;
            mStep = DECIDE_DONE;
            return;
        default: return;
    }
}

// ---- lane marker ----

void uQelDiceGuiTowerLane::setResource(rGUI* layout) {
    uExtGUI::setResource(layout);
    playPart(findAnimationPart("insanm"), 1, false);
    cGUIInstAnimation* lanePart = findAnimationPart("insmlt");
    playPart(lanePart, 1, false);
    if (lanePart) lanePart->setVisible(false);
    mSequence = 1;
    startPlayback(true);
}

void uQelDiceGuiTowerLane::hold(s32 sequence, s32 lane) {
    if (cGUIInstAnimation* lanePart = findAnimationPart("insmlt")) lanePart->setVisible(true);
    setSequence(sequence);
    showLane(lane);
}

void uQelDiceGuiTowerLane::setSequence(s32 sequence) {
    mSequence = sequence;
    playPart(findAnimationPart("insmlt"), sequence, false);
}

void uQelDiceGuiTowerLane::showLane(s32 lane) {
    mLane = lane;
    setItemSequence(findAnimationPart("insmlt"), "setmlt", kSeqLane + lane);
}

bool uQelDiceGuiTowerLane::isHeld() const {
    const cGUIInstAnimation* lanePart = findAnimationPart("insmlt");
    return lanePart && (lanePart->mFlags & cGUIInstance::FLAG_VISIBLE) != 0;
}

// ---- info screen ----

uQelDiceGuiTowerInfo::~uQelDiceGuiTowerInfo() { release(); }

void uQelDiceGuiTowerInfo::release() {
    for (UnitLink& part : mParts) qelKillUnit(part);
}

uQelDiceGuiTowerLane* uQelDiceGuiTowerInfo::lane(ePart part) const {
    return static_cast<uQelDiceGuiTowerLane*>(mParts[part].get());
}

uExtGUIInstantDisp* uQelDiceGuiTowerInfo::display(ePart part) const {
    return static_cast<uExtGUIInstantDisp*>(mParts[part].get());
}

void uQelDiceGuiTowerInfo::createParts() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    const u64 groups = QelDiceSeat::groupsOf(mStation);
    for (u32 side = 0; side < 2; ++side) {
        auto* marker = new uQelDiceGuiTowerLane();
        rGUI* layout = uExtGUI::loadGuiResource("st\\sugo\\gui\\toride_pk");
        marker->setResource(layout);
        layout->release();
        marker->setPosition(192.0f * static_cast<f32>(side), 0.0f);
        marker->setScreenLayer(10);
        marker->setPriority(1200);
        marker->setDrawView(mView);
        units->addUnit(kScreenLine, marker, groups);
        mParts[side == 0 ? PART_PLAYER_LANE : PART_BOSS_LANE] = marker;
    }
    for (u32 side = 0; side < 2; ++side) {
        auto* count = new uExtGUICounterPlus();
        bindDiceLayout(count, "st\\sugo\\gui\\toride_cnt", mView, 10, 1100);
        count->setNumberParts("setnum", "insnum_1", "insnum_2");
        count->setPosition(352.0f * static_cast<f32>(side), 0.0f);
        const u32 value = side == 0 ? mPlayerCount : mBossCount;
        count->setDigitStyle(value < 10 ? 1 : 2);
        count->setValue(value);
        count->setDraw(false);
        count->open();
        units->addUnit(kScreenLine, count, groups);
        mParts[side == 0 ? PART_PLAYER_COUNT : PART_BOSS_COUNT] = count;
    }
    auto* prize = new uExtGUICounterPlus();
    bindDiceLayout(prize, "st\\sugo\\gui\\toride_win", mView, 10, 1000);
    prize->setParts("insanm");
    prize->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
    prize->setDigitStyle(mBasePrize < 10 ? 1 : mBasePrize < 100 ? 2 : 3);
    prize->setValue(static_cast<u32>(mBasePrize));
    prize->setDraw(false);
    prize->open();
    units->addUnit(kScreenLine, prize, groups);
    mParts[PART_PRIZE] = prize;
    auto* navi = new uExtGUIInstantDisp();
    bindDiceLayout(navi, "st\\sugo\\gui\\toride_navi", mView, 9, 10);
    navi->setParts("insanm");
    units->addUnit(kScreenLine, navi, groups);
    mParts[PART_NAVI] = navi;
    auto* result = new uExtGUIInstantDisp();
    bindDiceLayout(result, "st\\sugo\\gui\\toride_result", mView, 10, 1500);
    result->setParts("insmlt");
    units->addUnit(kScreenLine, result, groups);
    mParts[PART_RESULT] = result;
}

void uQelDiceGuiTowerInfo::showCount(ePart part, u32 value) {
    if (auto* count = static_cast<uExtGUICounter*>(mParts[part].get())) {
        count->setDigitStyle(value < 10 ? 1 : 2);
        count->setValue(value);
    }
}

void uQelDiceGuiTowerInfo::showPrize() {
    if (auto* prize = static_cast<uExtGUICounter*>(mParts[PART_PRIZE].get())) {
        // The digits follow the base prize, whatever the pool adds.
        prize->setDigitStyle(mBasePrize < 10 ? 1 : mBasePrize < 100 ? 2 : 3);
        prize->setValue(static_cast<u32>(mPrize));
    }
}

void uQelDiceGuiTowerInfo::setPlayerLane(s32 lane) {
    mPlayerLane = lane;
    if (uQelDiceGuiTowerLane* marker = this->lane(PART_PLAYER_LANE)) marker->hold(2, lane);
}

void uQelDiceGuiTowerInfo::showCounts() {
    for (ePart part : {PART_PLAYER_COUNT, PART_BOSS_COUNT})
        if (cUnit* count = mParts[part].get()) count->setDraw(true);
}

void uQelDiceGuiTowerInfo::setup(const Setup& s) {
    mView = s.mView;
    mStation = s.mStation;
    mpSound = s.mpSound;
    mPlayerLane = s.mPlayerLane;
    mBossLane = s.mBossLane;
    mBasePrize = s.mBasePrize;
}

u32 uQelDiceGuiTowerInfo::getPocketCount(s32 pocket) {
    const cQelDataSatellite* seat = QelDiceSeat::get(mStation);
    return seat && pocket >= 0 ? seat->getPocketCount(static_cast<u32>(pocket)) : 0;
}

u32 uQelDiceGuiTowerInfo::getFortressPool() {
    const cQelDataSatellite* seat = QelDiceSeat::get(mStation);
    return seat ? seat->getFortressPool() : 0;
}

u32 uQelDiceGuiTowerInfo::drawRandom() { return gRandom.next(); }

void uQelDiceGuiTowerInfo::playSound(s32 id) {
    if (mpSound) mpSound->play(id);
}

void uQelDiceGuiTowerInfo::setBossLane(s32 lane) {
    mBossLane = lane;
    mRoulette = 1;
}

void uQelDiceGuiTowerInfo::setNavigation(s32 value) {
    if (cUnit* prize = mParts[PART_PRIZE].get()) prize->setDraw(true);
    mNavigation = value != 0 ? 1 : 0;
    mPrizeHeld = value == 0 ? 1 : 0;
}

s32 uQelDiceGuiTowerInfo::getResultSequence() const {
    if (mPlayerCount < mBossCount) return kSeqLane + 1;
    if (mPlayerCount == mBossCount) return kSeqLane + 2;
    return kSeqLane;
}

void uQelDiceGuiTowerInfo::startup() {
    bindDiceLayout(this, "st\\sugo\\gui\\toride_titlemini", mView, 10, 1300);
    setParts("insanm");
    open();
    mPrize = mBasePrize;
    createParts();
    if (mBossLane < 0) return;
    // A resumed duel: both lanes, the counts and the prize at once, held.
    mPlayerCount = mLastPlayer = getPocketCount(mPlayerLane < 0 ? 0 : mPlayerLane);
    mBossCount = mLastBoss = getPocketCount(mBossLane);
    if (uQelDiceGuiTowerLane* marker = lane(PART_PLAYER_LANE)) marker->hold(1, mPlayerLane);
    if (uQelDiceGuiTowerLane* marker = lane(PART_BOSS_LANE)) marker->hold(1, mBossLane);
    showCount(PART_PLAYER_COUNT, mPlayerCount);
    showCount(PART_BOSS_COUNT, mBossCount);
    showCounts();
    mPrize = mBasePrize + static_cast<s32>(0.1 * static_cast<f64>(getFortressPool()));
    showPrize();
    if (cUnit* prize = mParts[PART_PRIZE].get()) prize->setDraw(true);
    mPrizeHeld = mCountsHeld = 1;
    mStep = INFO_COUNTING;
}

void uQelDiceGuiTowerInfo::refresh() {
    if (!mCountsHeld) {
        mPlayerCount = getPocketCount(mPlayerLane < 0 ? 0 : mPlayerLane);
        mBossCount = getPocketCount(mBossLane < 0 ? 0 : mBossLane);
        if (mPlayerCount != mLastPlayer) playSound(kCountSound);
        if (mBossCount != mLastBoss) playSound(kCountSound);
        mLastPlayer = mPlayerCount;
        mLastBoss = mBossCount;
        showCount(PART_PLAYER_COUNT, mPlayerCount);
        showCount(PART_BOSS_COUNT, mBossCount);
    }
    if (!mPrizeHeld) {
        mPrize = mBasePrize + static_cast<s32>(0.1 * static_cast<f64>(getFortressPool()));
        showPrize();
    }
}

void uQelDiceGuiTowerInfo::move() {
    uExtGUIInstantDisp::move();
    refresh();
    switch (mStep) {
        case INFO_WAIT_OPEN:
            if (isOpen()) mStep = INFO_WAIT_ROULETTE;
            return;
        case INFO_WAIT_ROULETTE: {
            if (!mRoulette) return;
            s32 n = 0;
            for (s32 lane = 0; lane < 4; ++lane)
                if (lane != mPlayerLane && n < 3) mRouletteLane[n++] = lane;
            mRouletteIndex = static_cast<s32>(drawRandom() % 3);
            mTimer = kRouletteFrames;
            if (uQelDiceGuiTowerLane* marker = lane(PART_BOSS_LANE)) marker->hold(1, mRouletteLane[mRouletteIndex]);
            mStep = INFO_ROULETTE;
            return;
        }
        case INFO_ROULETTE:
        case INFO_ROULETTE_STOP: {
            uQelDiceGuiTowerLane* marker = lane(PART_BOSS_LANE);
            if (marker) marker->showLane(mRouletteLane[mRouletteIndex]);
            mTimer -= mDeltaTime;
            if (mTimer >= 0.0f) return;
            mRouletteIndex = (mRouletteIndex + 1) % 3;
            mTimer = kRouletteFrames;
            if (mStep == INFO_ROULETTE) {
                if (++mRouletteSteps > 10) mStep = INFO_ROULETTE_STOP;
                return;
            }
            if (mRouletteLane[mRouletteIndex] != mBossLane) return;
            if (marker) {
                marker->setSequence(2);
                marker->showLane(mBossLane);
            }
            mRoulette = 0;
            mStep = INFO_WAIT_NAVI;
            return;
        }
        case INFO_WAIT_NAVI:
            if (!mNavigation) return;
            if (uExtGUIInstantDisp* navi = display(PART_NAVI)) navi->open();
            mStep = INFO_NAVI;
            return;
        case INFO_NAVI:
            if (mNavigation) return;
            if (uExtGUIInstantDisp* navi = display(PART_NAVI)) navi->close();
            mStep = INFO_NAVI_CLOSING;
            return;
        case INFO_NAVI_CLOSING:
            if (uExtGUIInstantDisp* navi = display(PART_NAVI); navi && !navi->isClosed()) return;
            qelKillUnit(mParts[PART_NAVI]);
            mStep = INFO_COUNTING;
            return;
        case INFO_COUNTING:
            if (!mCountsHeld) return;
            if (uExtGUIInstantDisp* result = display(PART_RESULT)) {
                result->setSubItemSequence("setmlt", getResultSequence());
                result->open();
            }
            mStep = INFO_BANNER_OPENING;
            return;
        case INFO_BANNER_OPENING:
            if (uExtGUIInstantDisp* result = display(PART_RESULT); result && !result->isOpen()) return;
            mStep = INFO_HELD;
            return;
        default: return;
    }
}
