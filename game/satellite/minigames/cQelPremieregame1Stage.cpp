/*
 * Builds a slot's 3D scene in setup, then plays the game as a state machine that update advances
 * once a frame. start, startRound, onResult and showResult put it into a state, and the handlers
 * carry it on until it parks in STATE_WAIT, STATE_RESULT_WAIT or STATE_OVER. mRound, mRoundResult
 * and mPrize link the rounds: onResult judges a result against the earlier ones, and the handlers
 * open that round's box and move on. mStep and mTimer are shared by the states, so a state with
 * entry work must be entered with mStep at Begin. An absent cockpit, notice, camera or wipe counts
 * as finished, so no wait hangs on it. The prizes and cockpit must be set before setup, which
 * shows the third prize as the jackpot.
 */
#include "game/satellite/minigames/cQelPremieregame1Stage.h"

#include "engine/effect/rEffectList.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/shadow/uLightSpaceShadow.h"
#include "game/common/uQelModel.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelPremieregame1UI.h"
#include "game/satellite/minigames/uQelPremieregame1Camera.h"
#include "game/satellite/minigames/uQelPremieregame1Notice.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(cQelPremieregame1Stage, cQelMinigameObject, 0);

namespace {

// Indexed by UnitSetup::model, so the order is fixed: 0 to 3 characters, 4 to 6 boxes, 7 the
// figure shared by three units. setup loops over exactly eight entries, matching mpModel.
constexpr const char* kModelPath[8] = {"chr\\pc\\tobin\\mod\\tobin_m3",
                                       "chr\\pc\\garvo\\mod\\garvo_m3",
                                       "chr\\pc\\selka\\mod\\selka_m3",
                                       "chr\\pc\\rumbo\\mod\\rumbo_m3",
                                       "chr\\obj\\treasurebox\\mod\\treasurebox00",
                                       "chr\\obj\\treasurebox\\mod\\treasurebox02",
                                       "chr\\obj\\treasurebox\\mod\\treasurebox01",
                                       "chr\\npc\\dimbo\\dimbo_m2"};
// Indexed by UnitSetup::motions. The three boxes share entry 4 and the three figures entry 5,
// which is why there are fewer lists than models.
constexpr const char* kMotionPath[6] = {"chr\\pc\\tobin\\mot\\tobin_m3",      "chr\\pc\\garvo\\mot\\garvo_m3",
                                        "chr\\pc\\selka\\mot\\selka_m3",      "chr\\pc\\rumbo\\mot\\rumbo_m3",
                                        "chr\\obj\\treasurebox\\mot\\trebox", "chr\\npc\\dimbo\\mot\\dimbo"};

// Start values of one scene unit. The row number in kUnitSetup is the unit number used everywhere
// else: characters 0 to 3, boxes 4 to 6, figures 7 to 9, so box b is unit 4 + b and its figure 7 +
// b.
struct UnitSetup {
    s32 model, motions;
    f32 x, y, z, scale;
};
constexpr UnitSetup kUnitSetup[cQelPremieregame1Stage::kUnits] = {
    {0, 0, 19, 0, 36, 1}, {1, 1, 40, 0, 12, 1},  {2, 2, 40, 0, -12, 1},   {3, 3, 19, 0, -36, 1},
    {4, 4, 0, 0, 25, 1},  {5, 4, 0, 0, 0, 1.5f}, {6, 4, 0, 0, -25, 2.0f}, {7, 5, 0, -10, 25, 1},
    {7, 5, 0, -10, 0, 1}, {7, 5, 0, -10, -25, 1}};

// Motion numbers of the characters by column.
constexpr u32 kColumn[4][10] = {{39, 32, 33, 1, 2, 75, 76, 74, 40, 41},
                                {37, 30, 31, 1, 2, 73, 74, 72, 38, 39},
                                {37, 30, 31, 1, 2, 74, 75, 73, 38, 39},
                                {37, 30, 31, 1, 2, 73, 74, 72, 38, 39}};
// Must agree with the z values of units 4 to 9 in kUnitSetup, because stepDrop places boxes and
// figures anew from this table every frame.
constexpr f32 kBoxZ[3] = {25.0f, 0.0f, -25.0f};

// The order the state handlers run in each frame.
constexpr s32 kOrder[] = {cQelPremieregame1Stage::STATE_INTRO,
                          cQelPremieregame1Stage::STATE_DROP,
                          cQelPremieregame1Stage::STATE_OPEN,
                          cQelPremieregame1Stage::STATE_WAIT,
                          cQelPremieregame1Stage::STATE_ROUND,
                          cQelPremieregame1Stage::STATE_FIT,
                          cQelPremieregame1Stage::STATE_REVEAL,
                          cQelPremieregame1Stage::STATE_MISS,
                          cQelPremieregame1Stage::STATE_WAIT_COMPLETION,
                          cQelPremieregame1Stage::STATE_AWARD,
                          cQelPremieregame1Stage::STATE_WAIT_JACKPOT,
                          cQelPremieregame1Stage::STATE_WIPE_IN,
                          cQelPremieregame1Stage::STATE_NEXT_ROUND,
                          cQelPremieregame1Stage::STATE_WIPE_OUT,
                          cQelPremieregame1Stage::STATE_NAVI,
                          cQelPremieregame1Stage::STATE_PAUSE,
                          cQelPremieregame1Stage::STATE_SHOW_RESULT,
                          cQelPremieregame1Stage::STATE_RESULT_HOLD};

}  // namespace

// Gives back the resources that setup looked up and kills the units it added. The sound, cockpit
// and notice were handed in by setters and are left alone.
cQelPremieregame1Stage::~cQelPremieregame1Stage() {
    if (mpTimeline) mpTimeline->release();
    if (mpClearEffect) mpClearEffect->release();
    for (rModel*& m : mpModel) {
        if (m) m->release();
        m = nullptr;
    }
    for (rMotionList*& m : mpMotionList) {
        if (m) m->release();
        m = nullptr;
    }
    for (UnitLink& u : mUnit) killLink(u);
    killLink(mWipe);
    killLink(mTimelineUnit);
    killLink(mShadow);
    killLink(mCamera);
}

void cQelPremieregame1Stage::setNotice(uQelPremieregame1Notice* notice) { mNotice = notice; }
uQelPremieregame1Notice* cQelPremieregame1Stage::getNotice() const { return linked<uQelPremieregame1Notice>(mNotice); }
uQelPremieregame1Camera* cQelPremieregame1Stage::getCamera() const { return linked<uQelPremieregame1Camera>(mCamera); }

void cQelPremieregame1Stage::playSound(s32 cue) {
    if (mpSound) mpSound->playPremiere(cue);
}
void cQelPremieregame1Stage::stopSound(s32 cue) {
    if (mpSound) mpSound->stopPremiere(cue);
}

// ---- scene ----

void cQelPremieregame1Stage::setup() {
    sUnit* units = sUnit::getInstance();
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    // Each resource is looked up only while its pointer is null, so a second setup doesn't take a
    // reference that the destructor's single release would not balance. Units, by contrast, are
    // killed and built again.
    if (!mpTimeline) mpTimeline = qelLookUp<rScheduler>("st\\mini\\cash1\\sch\\cash1_BG");
    if (mpTimeline && units) {
        killLink(mTimelineUnit);
        auto* s = new uScheduler();
        s->setScheduler(mpTimeline);
        s->setPause(false);
        s->mLoop = true;
        s->setDrawView(view);
        // Every unit here follows this pattern: once addUnit accepts it, only a link is kept; if
        // addUnit refuses, the unit is still ours and must be deleted.
        if (units->addUnit(5, s, group)) {
            mTimelineUnit = s;
            s->move();
            // The timeline brings its own units, which must get this slot's view and group too, or
            // they would not be bound to the slot like the rest of the scene.
            for (u32 i = 0; i < s->getUnitTrackNum(); ++i)
                if (cUnit* o = s->getTrackObject(i)) {
                    o->setDrawView(view);
                    units->setUnitGroups(o, group);
                }
        } else {
            delete s;
        }
    }
    if (!mpClearEffect) mpClearEffect = qelLookUp<rEffectList>("eff\\mini1\\efl\\ef_mini1_clear00");

    killLink(mCamera);
    auto* camera = new uQelPremieregame1Camera();
    camera->setDrawView(view);
    if (units && units->addUnit(10, camera, group)) {
        mCamera = camera;
        // Viewports go by the station's low bit: even stations use 2 to 4, odd ones 8 to 10.
        // Station 3 with unit 1 gets 8 + 1 = 9. The range check keeps a bad unit index from taking
        // another slot's viewport.
        if (mUnitIndex >= 0 && mUnitIndex <= 2)
            if (sCamera* cameras = sCamera::getInstance())
                cameras->setViewportCamera(static_cast<u32>(((mStation & 1) != 0 ? 8 : 2) + mUnitIndex), camera);
    } else {
        delete camera;
    }

    killLink(mShadow);
    auto* shadow = new uLightSpaceShadow();
    shadow->mMapSize = 1024;
    shadow->mShadowViewDistance = 1000.0f;
    shadow->setDrawView(view);
    if (units && units->addUnit(16, shadow, group))
        mShadow = shadow;
    else
        delete shadow;

    for (s32 i = 0; i < 8; ++i)
        if (!mpModel[i]) mpModel[i] = qelLookUp<rModel>(kModelPath[i]);
    for (s32 i = 0; i < 6; ++i)
        if (!mpMotionList[i]) mpMotionList[i] = qelLookUp<rMotionList>(kMotionPath[i]);

    for (s32 i = 0; i < kUnits; ++i) {
        killLink(mUnit[i]);
        const UnitSetup& u = kUnitSetup[i];
        auto* m = new uQelModel();
        if (mpModel[u.model]) m->setModel(mpModel[u.model]);
        m->setDrawView(view);
        m->setAngleY(kVxHalfPi);
        if (mpMotionList[u.motions]) m->setMotionList(0, mpMotionList[u.motions]);
        if (i < 4 || i >= 7) m->setDrawMode(m->getDrawMode() | 8u);
        m->mPos = {u.x, u.y, u.z, 0.0f};
        m->mScale = {u.scale, u.scale, u.scale, 0.0f};
        if (units && units->addUnit(12, m, group))
            mUnit[i] = m;
        else
            delete m;
    }
    // Characters start turned the opposite way from the boxes and figures, which keep the angle
    // set above. stepOpen turns them round when the intro ends.
    for (s32 c = 0; c < 4; ++c) {
        playColumn(c, 2);
        setAngleY(c, -kVxHalfPi);
    }
    // A negative prize is shown as 0; cast directly, -1 would become 4294967295.
    if (mpUI) mpUI->setJackpotValue(static_cast<u32>(mPrize[2] < 0 ? 0 : mPrize[2]));
}

// The number is recorded even when the unit has no model, because stepDrop decides from mMotion
// and must work the same without loaded files.
void cQelPremieregame1Stage::playMotion(s32 unit, s32 motion) {
    if (unit < 0 || unit >= kUnits) return;
    mMotion[unit] = motion;
    if (auto* m = linked<uQelModel>(mUnit[unit]); m && m->getModel())
        m->setMotionSlot0(static_cast<u32>(motion), 10.0f, 0.0f, 1.0f, 0);
}

// Translates a shared column into the character's own motion number, as the lists are numbered
// differently: column 8 is motion 40 for character 0 but 38 for character 1. A column outside 0 to
// 9 is ignored and leaves mColumn as it was.
void cQelPremieregame1Stage::playColumn(s32 chara, s32 column) {
    if (chara < 0 || chara > 3 || column < 0 || column > 9) return;
    mColumn[chara] = column;
    playMotion(chara, static_cast<s32>(kColumn[chara][column]));
}

void cQelPremieregame1Stage::playColumnInPlay(s32 column) {
    for (s32 c = 0; c < 4; ++c)
        if (mCharacterOn[c]) playColumn(c, column);
}

// A bad unit number or a dead unit also answers true, so a handler waiting on it goes on.
bool cQelPremieregame1Stage::isMotionEnded(s32 unit) const {
    auto* m = unit >= 0 && unit < kUnits ? linked<uQelModel>(mUnit[unit]) : nullptr;
    return !m || !m->getModel() || m->getMotionSlot(0).isEnd();
}

// One finished character is enough, since their motions may differ in length. At least one
// character stays in play, so this can't wait on an empty set.
bool cQelPremieregame1Stage::anyInPlayEnded() const {
    for (s32 c = 0; c < 4; ++c)
        if (mCharacterOn[c] && isMotionEnded(c)) return true;
    return false;
}

// The unit number isn't checked here or in setAngleY, so callers must pass 0 to 9.
void cQelPremieregame1Stage::place(s32 unit, f32 x, f32 y, f32 z) {
    if (auto* m = linked<uQelModel>(mUnit[unit])) m->mPos = {x, y, z, 0.0f};
}

// A missing unit gives the origin, which can't be told apart from a unit that really stands there.
VxVector4 cQelPremieregame1Stage::getPosition(s32 unit) const {
    const auto* m = unit >= 0 && unit < kUnits ? linked<uQelModel>(mUnit[unit]) : nullptr;
    return m ? m->mPos : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void cQelPremieregame1Stage::setAngleY(s32 unit, f32 angle) {
    if (auto* m = linked<uQelModel>(mUnit[unit])) m->setAngleY(angle);
}

// The flag is stored even if the unit is gone, so isDrawn reports what was asked for. chara must
// be 0 to 3.
void cQelPremieregame1Stage::setDrawn(s32 chara, bool on) {
    mDrawn[chara] = on ? 1 : 0;
    if (cUnit* u = mUnit[chara].get()) u->setDisplaySwitch(on);
}

bool cQelPremieregame1Stage::isDrawn(s32 chara) const { return chara >= 0 && chara < 4 && mDrawn[chara] != 0; }

void cQelPremieregame1Stage::killWipe() { killLink(mWipe); }

// ---- protocol ----

void cQelPremieregame1Stage::start() {
    mState = STATE_INTRO;
    mStep = Step::Begin;
}

// Clears mDone so the caller can wait for the new round. mRound is not advanced here:
// stepNextRound has already done that at the end of the round before.
void cQelPremieregame1Stage::startRound() {
    if (uQelPremieregame1Notice* notice = getNotice()) notice->closeMain();
    mDone = 0;
    mDecided = 0;
    mState = STATE_ROUND;
    mStep = Step::Begin;
}

// Judges a round's result: 0 to 3 names a character, 5 stands for all four, 4 is no fit. Calls are
// ignored once mRound is 3, which also keeps the index into mRoundResult in range.
void cQelPremieregame1Stage::onResult(s32 result) {
    if (mRound < 0 || mRound > 2) return;
    mNarrowed = 0;
    mDecided = 1;
    mRoundResult[mRound] = result;
    // Must come before the fit test. After a first result of 5, a 2 becomes mFirstResult here and
    // so passes the comparison below; set later, it would be compared with -1 and miss.
    if (mFirstResult == -1 && result != 5) mFirstResult = result;
    bool fit = result != 4;
    // A 5 always fits, and so does a repeat of the last result. After a 5 the character named
    // earlier counts: 2, 5, 2 fits, while 2, 5, 1 misses because mFirstResult is still 2.
    if (fit && mRound > 0) {
        const s32 p = mRoundResult[mRound - 1];
        fit = (p == 5 && result == mFirstResult) || result == p || result == 5;
    }
    if (!fit) {
        if (mpUI) mpUI->showJudgement(false);
        mStep = Step::Begin;
        mState = STATE_MISS;
        playColumnInPlay(5);
        if (mpUI) mpUI->clearRoundDisplays();
        return;
    }
    playSound(4107);
    if (mpUI) mpUI->showJudgement(true);
    mState = STATE_FIT;
    mStep = Step::Begin;
    // Happens at most once a game, as the mode then stays MATCH_ONE. mNarrowed makes stepWipeIn
    // cover the screen while the other three are hidden; the next onResult clears it.
    if (mMatchMode == MATCH_ALL && result >= 0 && result <= 3) {
        for (u8& on : mCharacterOn) on = 0;
        mCharacterOn[result] = 1;
        mNarrowed = 1;
        mMatchMode = MATCH_ONE;
    }
    playSound(4113);
    for (s32 c = 0; c < 4; ++c) playColumn(c, 8);
    playSound(4099);
    playMotion(4 + mRound, 0);
    // The second fit in a row raises the chain notice, which stepFit waits to see closed before it
    // reveals the prize.
    if (mRound == 1) {
        ++mChains;
        if (uQelPremieregame1Notice* notice = getNotice()) notice->showChain();
    }
    if (mpUI) mpUI->clearRoundDisplays();
}

void cQelPremieregame1Stage::showResult() {
    mDone = 0;
    const u32 win = mpUI ? mpUI->getStockCounterValue() : 0u;
    mStep = Step::Begin;
    // With nothing won there is no display: the stage is done at once, without waiting for another
    // update. A missing cockpit also counts as a win of 0.
    if (win == 0) {
        mDone = 1;
        mState = STATE_WAIT;
        return;
    }
    mState = STATE_SHOW_RESULT;
    uQelPremieregame1Notice* notice = getNotice();
    if (notice) notice->showResultFrame();
    playSound(4108);
    if (notice) notice->showResultAmount(win);
    playColumnInPlay(8);
}

// ---- every frame ----

void cQelPremieregame1Stage::update() {
    // A single pass, so a handler that moves to a state later in kOrder lets it run in the same
    // frame, as STATE_FIT to STATE_REVEAL does. A move back to STATE_WAIT takes effect next frame.
    // States not listed there stay put until a caller changes them.
    for (s32 state : kOrder) {
        if (mState != state) continue;
        if (!runState(state)) return;
    }
}

// True when the state changed and the next handlers may run this frame.
bool cQelPremieregame1Stage::runState(s32 state) {
    switch (state) {
        case STATE_INTRO:
            mBoxHeight = 0.0f;
            mBoxSpeed = 7.0f;
            playSound(4096);
            mState = STATE_DROP;
            mStep = Step::Begin;
            for (s32 u = 7; u < 10; ++u) playMotion(u, 2);
            playSound(4097);
            mFirstResult = -1;
            return true;
        case STATE_DROP: return stepDrop();
        case STATE_OPEN: return stepOpen();
        case STATE_WAIT: return false;
        case STATE_ROUND: return stepRound();
        case STATE_FIT: return stepFit();
        case STATE_MISS: return stepMiss();
        case STATE_REVEAL: return stepReveal();
        case STATE_WAIT_COMPLETION: {
            const uQelPremieregame1Notice* notice = getNotice();
            if (notice && !notice->isCompletionGone()) return false;
            mState = STATE_AWARD;
            return true;
        }
        case STATE_AWARD: return stepAward();
        // The prize notice opens only once the jackpot notice is fully open; stepWipeIn then waits
        // for both to go.
        case STATE_WAIT_JACKPOT: {
            const uQelPremieregame1Notice* notice = getNotice();
            if (notice && !notice->isJackpotOpen()) return false;
            if (mpUI) mpUI->showGetNotice(mPrize[2], 0, true);
            mState = STATE_WIPE_IN;
            return true;
        }
        case STATE_WIPE_IN: return stepWipeIn();
        case STATE_NEXT_ROUND: return stepNextRound();
        case STATE_WIPE_OUT: return stepWipeOut();
        case STATE_NAVI: return stepNavi();
        case STATE_PAUSE: return stepPause();
        case STATE_SHOW_RESULT: {
            const uQelPremieregame1Notice* notice = getNotice();
            if (notice && !notice->isResultFrameOpen()) return false;
            mTimer = 180.0f;
            mState = STATE_RESULT_HOLD;
            return true;
        }
        // The 180 set on entry gives 180 waiting runs, the first in the same frame; the next run
        // ends the display.
        case STATE_RESULT_HOLD:
            if (mTimer > 0.0f) {
                mTimer -= 1.0f;
                return false;
            }
            playColumnInPlay(9);
            mDone = 1;
            mState = STATE_WAIT;
            mStep = Step::Begin;
            return true;
        default: return false;
    }
}

// Throws the boxes up and lets them fall, each figure riding 10 below its box.
bool cQelPremieregame1Stage::stepDrop() {
    const f32 h = mBoxHeight;
    for (s32 b = 0; b < 3; ++b) {
        place(4 + b, 0.0f, h, kBoxZ[b]);
        place(7 + b, 0.0f, h - 10.0f, kBoxZ[b]);
    }
    // The speed test keeps the first frame, at height 0 and speed 7, from counting as a landing.
    // Height peaks near 46.6 after 14 steps and is about 3.8 after 27, so the next run snaps the
    // boxes to 10 and the figures to 0.
    if (h < 10.0f && mBoxSpeed < 0.0f) {
        mBoxHeight = 10.0f;
        for (s32 b = 0; b < 3; ++b) {
            place(4 + b, 0.0f, 10.0f, kBoxZ[b]);
            place(7 + b, 0.0f, 0.0f, kBoxZ[b]);
            playMotion(7 + b, 0);
        }
        playSound(4098);
        mState = STATE_OPEN;
        mStep = Step::Begin;
        mTimer = 10.0f;
        return true;
    }
    mBoxSpeed -= 0.49f;
    mBoxHeight += mBoxSpeed;
    // The speed first drops below zero after 15 steps (7 - 7.35). Motion 3 replaces 2 in
    // mMotion[7], so the switch happens once and isn't restarted every frame.
    if (mBoxSpeed < 0.0f && mMotion[7] == 2)
        for (s32 u = 7; u < 10; ++u) playMotion(u, 3);
    return false;
}

// Opens all boxes with their prize labels, closes them once all three labels are up, then readies
// the characters and counters. Its end shows as STATE_WAIT; mDone isn't raised here.
bool cQelPremieregame1Stage::stepOpen() {
    if (mTimer > 0.0f) {
        mTimer -= 1.0f;
        return false;
    }
    if (mStep == Step::Begin) {
        playSound(4099);
        for (s32 b = 0; b < 3; ++b) playMotion(4 + b, 0);
        if (mpUI)
            for (s32 b = 0; b < 3; ++b) mpUI->showBoxLabel(b, mPrize[b]);
        playSound(4102);
        mStep = Step::Wait;
    }
    if (mStep == Step::Wait) {
        if (mpUI && !(mpUI->isBoxLabelUp(0) && mpUI->isBoxLabelUp(1) && mpUI->isBoxLabelUp(2))) return false;
        for (s32 b = 0; b < 3; ++b) playMotion(4 + b, 1);
        playSound(4100);
        mStep = Step::Finish;
    }
    for (s32 b = 0; b < 3; ++b)
        if (!isMotionEnded(4 + b)) return false;
    for (s32 c = 0; c < 4; ++c) {
        setAngleY(c, kVxHalfPi);
        playColumn(c, 0);
    }
    if (mpUI) {
        for (s32 r = 0; r < 3; ++r) mpUI->showRoundMarker(r);
        mpUI->openCounters();
    }
    mTimer = 60.0f;
    mState = STATE_WAIT;
    mStep = Step::Begin;
    return true;
}

bool cQelPremieregame1Stage::stepRound() {
    uQelPremieregame1Notice* notice = getNotice();
    if (mStep == Step::Begin) {
        if (notice && !notice->isMainClosed()) return false;
        mStep = Step::Wait;
        if (mRound == 0) {
            playSound(4105);
            mTimer = 60.0f;
        } else {
            mTimer = 0.0f;
        }
    }
    if (notice && !notice->isSecondClosed()) return false;
    // Counting runs through 0 to -1, unlike the other timers: 60 costs 61 runs in the first round,
    // and 0 still costs one run in later rounds.
    if (mTimer >= 0.0f) {
        mTimer -= 1.0f;
        return false;
    }
    if (mRound == 0 && mpUI) {
        mpUI->showNavi(cQelPremieregame1UI::NAVI_NONE, -1);
        mpUI->showRoundPrize(0, mPrize[0]);
    }
    if (mRound == 0) playSound(4101);
    // This state has no handler, so the stage rests here until onResult is called.
    mState = STATE_RESULT_WAIT;
    return false;
}

bool cQelPremieregame1Stage::stepFit() {
    const uQelPremieregame1Notice* notice = getNotice();
    if (!isMotionEnded(4 + mRound) || !anyInPlayEnded() || (notice && !notice->isChainClosed())) return false;
    uQelPremieregame1Camera* camera = getCamera();
    // The step guards the zoom so it starts once, while the check below is repeated until the
    // camera is idle. The last round has no zoom.
    if (mStep == Step::Begin) {
        if (mRound < 2 && camera) camera->zoomTo(mRound);
        mStep = Step::Wait;
    }
    if (camera && camera->mZoomMode != uQelPremieregame1Camera::ZOOM_IDLE) return false;
    if (mpUI) mpUI->showBoxReveal(mRound, mPrize[mRound]);
    playSound(4103);
    mState = STATE_REVEAL;
    return true;
}

// Lets the judgement display finish before the game-end notice starts, then ends the game in
// STATE_OVER with mDone set.
bool cQelPremieregame1Stage::stepMiss() {
    if (mpUI && !mpUI->isNaviUp()) return false;
    uQelPremieregame1Notice* notice = getNotice();
    if (mStep == Step::Begin) {
        playSound(4111);
        if (notice) notice->showGameEnd();
        mStep = Step::Wait;
    }
    if ((notice && !notice->isGameEndClosed()) || !anyInPlayEnded()) return false;
    mDone = 1;
    mState = STATE_OVER;
    return true;
}

bool cQelPremieregame1Stage::stepReveal() {
    if (mpUI && !mpUI->isRevealUp()) return false;
    if (mRound == 2) {
        playSound(4110);
        if (uQelPremieregame1Notice* notice = getNotice()) notice->showCompletion();
        playColumnInPlay(3);
        mState = STATE_WAIT_COMPLETION;
    } else {
        if (uQelPremieregame1Camera* camera = getCamera()) camera->zoomBack();
        mState = STATE_AWARD;
    }
    return true;
}

// In the first two rounds this runs in the same frame as stepReveal; in the last it comes after
// the completion notice. mStep is reset here for stepNavi, since the states in between don't touch
// it.
bool cQelPremieregame1Stage::stepAward() {
    if (mpUI && !mpUI->isRevealUp()) return false;
    if (mRound == 2) {
        if (uQelPremieregame1Notice* notice = getNotice()) notice->showJackpot();
        mState = STATE_WAIT_JACKPOT;
    } else {
        if (mpUI) mpUI->showGetNotice(mPrize[mRound], 0, false);
        mState = STATE_WIPE_IN;
    }
    mStep = Step::Begin;
    if (mpUI) mpUI->closeReveal();
    return true;
}

bool cQelPremieregame1Stage::stepWipeIn() {
    const uQelPremieregame1Notice* notice = getNotice();
    if ((notice && !notice->isJackpotClosed()) || (mpUI && mpUI->hasGetNotice())) return false;
    // The last round ends the game here, so stepNextRound never raises mRound above 2 and its
    // index into mPrize stays valid. The 3 makes onResult refuse further results.
    if (mRound == 2) {
        if (mpUI) mpUI->swapPayoutCounter(false);
        mRound = 3;
        mDone = 1;
        mState = STATE_OVER;
        return true;
    }
    killWipe();
    // Only the round that picked the character needs a wipe. In other rounds, or if the layout is
    // missing, mWipe stays empty and the next two states pass without waiting.
    if (mNarrowed) {
        ++mWipes;
        sUnit* units = sUnit::getInstance();
        if (units && qelHasLayout(uQelWipeSatellite::layoutOf(0))) {
            auto* wipe = new uQelWipeSatellite();
            wipe->setWipeType(0);
            wipe->loadWipe();
            wipe->setupWipe(getViewMask());
            wipe->setScreenLayer(30);
            wipe->setPriority(2900);
            if (units->addUnit(6, wipe, getGroupMask())) {
                mWipe = wipe;
                wipe->wipeIn();
            } else {
                delete wipe;
            }
        }
    }
    mState = STATE_NEXT_ROUND;
    return true;
}

// Runs once the wipe has closed, so that moving the chosen character to the middle and hiding the
// others isn't seen. Repeating it in a later round with the same character changes nothing.
bool cQelPremieregame1Stage::stepNextRound() {
    auto* wipe = linked<uQelWipeSatellite>(mWipe);
    if (wipe && !wipe->isWipeInEnd()) return false;
    const s32 result = mRoundResult[mRound];
    if (result >= 0 && result <= 3) {
        playColumn(result, 0);
        place(result, 30.0f, 0.0f, 0.0f);
        for (s32 c = 0; c < 4; ++c)
            if (c != result) setDrawn(c, false);
    } else if (result == 5) {
        for (s32 c = 0; c < 4; ++c) playColumn(c, 0);
    }
    mRound += 1;
    playSound(4101);
    if (mpUI) {
        mpUI->showRoundPrize(mRound, mPrize[mRound]);
        // Markers are numbered 0 to 2: entering round 1 shows marker 2, and entering round 2 shows
        // none, as 3 would be out of range.
        if (mRound != 2) mpUI->showRoundMarker(mRound + 1);
    }
    if (wipe) wipe->wipeOut();
    mState = STATE_WIPE_OUT;
    return true;
}

bool cQelPremieregame1Stage::stepWipeOut() {
    auto* wipe = linked<uQelWipeSatellite>(mWipe);
    if (wipe && !wipe->isWipeOutEnd()) return false;
    killWipe();
    // Entering the last round swaps in the other payout counter; stepWipeIn swaps it back when
    // that round is won.
    if (mRound == 2) {
        if (uQelPremieregame1Notice* notice = getNotice()) notice->showFinalRound();
        playSound(4109);
        if (mpUI) mpUI->swapPayoutCounter(true);
        playColumnInPlay(1);
    }
    mState = STATE_NAVI;
    return true;
}

bool cQelPremieregame1Stage::stepNavi() {
    const uQelPremieregame1Notice* notice = getNotice();
    if (notice && !notice->isFinalRoundClosed()) return false;
    if (mStep == Step::Begin) {
        mTimer = 60.0f;
        playColumnInPlay(0);
        mStep = Step::Wait;
        return false;
    }
    if (mTimer > 0.0f) {
        mTimer -= 1.0f;
        return false;
    }
    if (mpUI) {
        const s32 r0 = mRoundResult[0], r1 = mRoundResult[1];
        if (mRound == 1) {
            if (r0 == 5)
                mpUI->showNavi(cQelPremieregame1UI::NAVI_NONE, -1);
            else
                mpUI->showNavi(cQelPremieregame1UI::NAVI_CHARACTER, r0);
        } else if (mRound == 2) {
            // Names the character the last round needs, in line with the fit test in onResult:
            // results 2, 5 give 2, results 5, 3 give 3, and 5, 5 leaves the choice open.
            if (r0 == 5 && r1 == 5)
                mpUI->showNavi(cQelPremieregame1UI::NAVI_NONE_TWICE, -1);
            else
                mpUI->showNavi(cQelPremieregame1UI::NAVI_CHARACTER_SECOND, r1 == 5 ? r0 : r1);
        }
    }
    mState = STATE_PAUSE;
    mStep = Step::Begin;
    return true;
}

bool cQelPremieregame1Stage::stepPause() {
    if (mStep == Step::Begin) {
        mTimer = 20.0f;
        mStep = Step::Wait;
        return false;
    }
    // Counts down before testing, so the 20 ends on the twentieth run after the one that set it.
    // mDone then tells the caller that the next startRound may come.
    mTimer -= 1.0f;
    if (mTimer > 0.0f) return false;
    mDone = 1;
    mState = STATE_WAIT;
    mStep = Step::Begin;
    return true;
}
