/*
 * Runs an angler as a state machine that goes from turning and casting through strike and reel-in
 * to a reaction and a rest. Requests enter through onRequest, which sets mState and a few flags;
 * move then counts mTimer down and, once it is zero, lets stepState advance. Two waits end from
 * outside: stopWaiting releases the strike, and catchDone hands over the grade while the reel is
 * held. Body motions are asked for by Action and looked up through the virtual character(), so the
 * subclasses supply nothing but data. Rod, icon and sweat effect are linked units that may be
 * gone, so null is an expected result.
 */
#include "game/satellite/minigames/uQelMiniGame3Angler.h"

#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uQelMiniGame3Rod.h"

VX_DTI_DEFINE(uQelMiniGame3Angler, uQelMiniGame3Model, 0);
VX_DTI_DEFINE(uQelMiniGame3Tobin, uQelMiniGame3Angler, 0);
VX_DTI_DEFINE(uQelMiniGame3Garvo, uQelMiniGame3Angler, 0);
VX_DTI_DEFINE(uQelMiniGame3Selka, uQelMiniGame3Angler, 0);
VX_DTI_DEFINE(uQelMiniGame3Rumbo, uQelMiniGame3Angler, 0);

namespace {

// Motions: high reaction, its follow-up, idle, reel, reel loop, cast, wait,
// strike, tension, turn, catch pose, its follow-up, two unused, miss, its
// follow-up.
const uQelMiniGame3Angler::Character kTobin = {0,
                                               "chr\\pc\\tobin\\mod\\tobin_m3",
                                               "chr\\pc\\tobin\\mot\\tobin_m3",
                                               28,
                                               4,
                                               3,
                                               10020,
                                               {0, 1, 39, 68, 69, 70, 71, 72, 93, 83, 40, 41, 26, 35, 75, 76}};
// The motion array is indexed by Action, so its order has to follow that enum: A_STRIKE is index
// 7, which gives 70 here and 72 for Tobin.
const uQelMiniGame3Angler::Character kGarvo = {1,
                                               "chr\\pc\\garvo\\mod\\garvo_m3",
                                               "chr\\pc\\garvo\\mot\\garvo_m3",
                                               28,
                                               5,
                                               3,
                                               10022,
                                               {0, 1, 37, 66, 67, 68, 69, 70, 87, 81, 38, 39, 24, 33, 73, 74}};
const uQelMiniGame3Angler::Character kSelka = {2,
                                               "chr\\pc\\selka\\mod\\selka_m3",
                                               "chr\\pc\\selka\\mot\\selka_m3",
                                               29,
                                               6,
                                               6,
                                               10023,
                                               {0, 1, 37, 67, 68, 69, 70, 71, 88, 82, 38, 39, 24, 33, 74, 75}};
const uQelMiniGame3Angler::Character kRumbo = {3,
                                               "chr\\pc\\rumbo\\mod\\rumbo_m3",
                                               "chr\\pc\\rumbo\\mot\\rumbo_m3",
                                               30,
                                               7,
                                               6,
                                               10021,
                                               {0, 1, 37, 66, 67, 68, 69, 70, 87, 81, 38, 39, 24, 33, 73, 74}};

}  // namespace

const f32 uQelMiniGame3Angler::kIconPos[4][2] = {{308, 140}, {392, 130}, {476, 120}, {560, 110}};

// The base class falls back to Tobin's data, so a plain angler also has a model and motions.
const uQelMiniGame3Angler::Character& uQelMiniGame3Angler::character() const { return kTobin; }
const uQelMiniGame3Angler::Character& uQelMiniGame3Tobin::character() const { return kTobin; }
const uQelMiniGame3Angler::Character& uQelMiniGame3Garvo::character() const { return kGarvo; }
const uQelMiniGame3Angler::Character& uQelMiniGame3Selka::character() const { return kSelka; }
const uQelMiniGame3Angler::Character& uQelMiniGame3Rumbo::character() const { return kRumbo; }

// Passing null gives back the layout reference without taking a new one.
uQelMiniGame3Angler::~uQelMiniGame3Angler() {
    releaseUnits();
    setIconLayout(nullptr);
}

// The rod is not killed here, just told to drop its effects; the angler does not create it but
// gets it through setRod.
void uQelMiniGame3Angler::releaseUnits() {
    cQelMinigameObject::killLink(mIcon);
    cQelMinigameObject::killLink(mSweat);
    if (uQelMiniGame3Rod* rod = getRod()) rod->dropEffects();
}

// The new reference is taken before the old one is given back, so setting the same layout again
// cannot free it in between.
void uQelMiniGame3Angler::setIconLayout(rGUI* layout) {
    if (layout) layout->addRef();
    if (mpIconLayout) mpIconLayout->release();
    mpIconLayout = layout;
}

void uQelMiniGame3Angler::setRod(uQelMiniGame3Rod* rod) { mRod = rod; }
uQelMiniGame3Rod* uQelMiniGame3Angler::getRod() const { return cQelMinigameObject::linked<uQelMiniGame3Rod>(mRod); }

bool uQelMiniGame3Angler::isSweatShown() const {
    cUnit* s = mSweat.get();
    return s && (s->getFlags() & FLAG_DISPLAY) != 0;
}

// mAngle and mBaseAngle are kept in degrees and converted here: 90 becomes about 1.571 radians.
void uQelMiniGame3Angler::setYaw(f32 degrees) { setAngleY(degrees * kVxDegToRad); }

void uQelMiniGame3Angler::showSweat(bool on) {
    if (cUnit* s = mSweat.get()) s->setDisplaySwitch(on);
}

void uQelMiniGame3Angler::rodLetGo() {
    if (uQelMiniGame3Rod* rod = getRod()) rod->attach(false, false);
}

// Needs mHome and mBaseAngle set beforehand, as position and yaw are copied from them. The model
// and motion list are loaded before the idle motion is asked for.
void uQelMiniGame3Angler::startup() {
    uQelMiniGame3Model::startup();
    loadModel(character().mModel, character().mMotionList);
    mPos = mHome;
    mAngle = mBaseAngle;
    setYaw(mAngle);
    if (!isPlaying(motionOf(A_IDLE))) play(motionOf(A_IDLE));
    mDrawMode |= 8u;
    mTurn = 0.0f;
    // Makes turnTowards last one second: at 30 frames per second mTurn has to grow to 30 before
    // the product reaches 1.
    mTurnRate = 1.0f / frameRate();
    // A new bet time makes the sweat anew; the earlier one goes.
    cQelMinigameObject::killLink(mSweat);
    mSweat = addEffect("eff\\mini3\\efl\\ef_mini3_ase00", 5, VxVector4{}, false);
}

void uQelMiniGame3Angler::closeIcon() {
    if (auto* icon = cQelMinigameObject::linked<uExtGUIInstantDisp>(mIcon); icon && icon->isOpen()) icon->close();
}

// Sets the state but leaves the work to stepState, which move does not call until a running mTimer
// has expired.
void uQelMiniGame3Angler::onRequest(s32 request, s32 chosen) {
    switch (request) {
        case cQelMinigameBase::STEP_BET_TIME:
            startup();
            mState = S_STANDING;
            break;
        case cQelMinigameBase::STEP_PLAY_WITH_BET:
        case cQelMinigameBase::STEP_PLAY_WITHOUT_BET:
            mState = S_TURNING;
            mWaitBite = 0;
            // Staggers the casts by spot: spot 0 starts turning at once, spot 3 after 0.75
            // seconds.
            mTimer = seconds(static_cast<f32>(mSpot) * 0.25f);
            break;
        case cQelMinigameBase::STEP_POCKET:
            mMiss = mGaveUp = 0;
            mAction = REACTION_NONE;
            // Holds S_STRIKE until stopWaiting clears the flag.
            mWaitBite = 1;
            // The angler strikes when its own spot is chosen, and also for 5 and 6, which no
            // single spot matches. For 4 it goes through the strike as well, but mMiss sends it to
            // the miss afterwards. With chosen 2, the angler of spot 2 strikes while the one of
            // spot 1 gives up.
            if (chosen == mSpot || chosen == 5 || chosen == 6) {
                mState = S_STRIKE;
            } else if (chosen == 4) {
                mMiss = 1;
                closeIcon();
                mState = S_STRIKE;
            } else {
                // No action is set, so S_REACTION passes to the rest without a follow-up motion.
                // The flag is kept for S_BACK, which then skips the new cast.
                mGaveUp = 1;
                closeIcon();
                mState = S_REACTION;
            }
            break;
        case cQelMinigameBase::STEP_NEXT_ROUND:
            closeIcon();
            mAction = REACTION_NONE;
            mState = S_BACK;
            mWaitBite = 0;
            break;
        default: break;
    }
}

// A grade is accepted in S_HOLDING alone. On false nothing was stored, so the caller has to offer
// it again later.
bool uQelMiniGame3Angler::catchDone(s32 grade) {
    if (mState != S_HOLDING) return false;
    mAction = grade;
    return true;
}

// mTurn is cleared so that the turn back starts from its beginning rather than from the end of the
// previous one.
void uQelMiniGame3Angler::detachAndTurnBack() {
    rodLetGo();
    mTurn = 0.0f;
    mState = S_TURNING_BACK;
}

void uQelMiniGame3Angler::setRodLevel(s32 level) {
    if (uQelMiniGame3Rod* rod = getRod()) rod->setLevel(level);
}

// Shared base of the middle and high reactions: it faces the angler to its base angle, lets the
// rod go and clears the timer so the next move can step. They call it first and then replace its
// idle motion and empty action with their own.
void uQelMiniGame3Angler::lowReaction() {
    mAngle = mBaseAngle;
    setYaw(mAngle);
    play(motionOf(A_IDLE));
    mState = S_REACTION;
    mAction = REACTION_NONE;
    rodLetGo();
    mTimer = 0.0f;
    mGaveUp = 0;
}

void uQelMiniGame3Angler::middleReaction() {
    lowReaction();
    play(motionOf(A_CATCH));
    mAction = REACTION_CATCH;
    showSweat(false);
}

void uQelMiniGame3Angler::highReaction() {
    lowReaction();
    play(motionOf(A_HIGH));
    mAction = REACTION_HIGH;
    showSweat(false);
}

// Does not go through lowReaction, so the angler keeps its current angle and timer.
void uQelMiniGame3Angler::missReaction() {
    play(motionOf(A_MISS));
    mState = S_REACTION;
    mAction = REACTION_MISS;
    rodLetGo();
    showSweat(false);
}

s32 uQelMiniGame3Angler::getLevel() const {
    // By the spot's catch kind: kinds 3 to 7 show a level, the others none.
    static constexpr s32 kLevelOfKind[8] = {LEVEL_NONE,   LEVEL_NONE,    LEVEL_NONE,    LEVEL_SMALL,
                                            LEVEL_NORMAL, LEVEL_SPECIAL, LEVEL_SPECIAL, LEVEL_GIANT};
    // Kinds outside the table count as no level: 7 gives LEVEL_GIANT, while 8 or -1 gives
    // LEVEL_NONE.
    return mLevelKind >= 0 && mLevelKind < 8 ? kLevelOfKind[mLevelKind] : LEVEL_NONE;
}

// Stores the kind before asking getLevel, which reads it. The previous icon is killed first, so a
// repeated call replaces it instead of adding a second one.
void uQelMiniGame3Angler::showLevel(s32 kind, s32 count) {
    mLevelKind = kind;
    mLevelCount = count;
    const s32 level = getLevel();
    cQelMinigameObject::killLink(mIcon);
    if (mpIconLayout) {
        auto* icon = new uExtGUIInstantDisp();
        // Guards the position table and the number derived below: spot 3 gives 2101, and a spot
        // out of range is treated as spot 0.
        const s32 spot = mSpot >= 0 && mSpot < 4 ? mSpot : 0;
        if (cQelMinigameObject::addDisplay(mIcon, icon, mpIconLayout, static_cast<u32>(2104 - spot), 10, getDrawView(),
                                           13, getUnitGroup())) {
            icon->setPosition(kIconPos[spot][0], kIconPos[spot][1]);
            // Both tables are indexed by the level value, so a new level needs an entry in each.
            static constexpr const char* kPart[5] = {"insanm_bd", "insanm_bd", "insanm_nm", "insanm_sp", "insanm_ex"};
            static constexpr s32 kSequence[5] = {0, 0, 1, 2, 3};
            icon->setParts(kPart[level]);
            icon->open();
            icon->playSequence(kSequence[level], true);
            // Without a level the icon still exists and stays linked, but it is hidden.
            if (level == LEVEL_NONE) icon->setDisplaySwitch(false);
        }
    }
    if (level >= LEVEL_SMALL) playCommon(19);

    uQelMiniGame3Rod* rod = getRod();
    switch (level) {
        case LEVEL_NONE:
        case LEVEL_SMALL:
            if (rod) {
                rod->setPull(false);
                rod->attach(false, false);
            }
            // A small level looks the same as none on the body and rod; just the icon and the
            // sound differ.
            play(motionOf(A_WAIT));
            break;
        case LEVEL_NORMAL:
        case LEVEL_SPECIAL:
            if (level == LEVEL_NORMAL) {
                play(motionOf(A_STRIKE), 0.0f);
                if (rod) rod->setPull(false);
            } else {
                if (rod) rod->setPull(true);
                play(motionOf(A_STRIKE), 0.0f);
            }
            if (rod) {
                rod->attach(true, level == LEVEL_SPECIAL);
                // The second argument grows with the spot, 0.0 for spot 0 and 0.3 for spot 3, so
                // the rods do not all get the same value.
                rod->queueMotion(1, static_cast<f32>(mSpot) * 0.1f, false);
            }
            break;
        default:
            if (rod) rod->setPull(true);
            // The check keeps a repeated giant level from restarting the tension motion.
            if (!isPlaying(motionOf(A_TENSION))) play(motionOf(A_TENSION), 0.0f);
            if (rod) {
                rod->attach(true, true);
                static constexpr s32 kMotion[4] = {4, 7, 6, 5};
                rod->queueMotion(kMotion[mSpot >= 0 && mSpot < 4 ? mSpot : 0], 0.0f, false);
            }
            showSweat(true);
            break;
    }
}

// Interpolates the shown yaw while mAngle keeps the starting angle until the end. Turning from 40
// to 0 at 30 frames per second, mTurn 15 gives t 0.5 and a yaw of 20, with mAngle still 40.
// Writing the yaw back to mAngle on the way would move the starting point and bend the turn.
void uQelMiniGame3Angler::turnTowards(f32 to) {
    if (!isPlaying(motionOf(A_TURN))) play(motionOf(A_TURN));
    mTurn += mDeltaTime;
    f32 t = mTurn * mTurnRate;
    const f32 from = mAngle;
    if (t >= 1.0f) {
        // Assigns the target value itself, which is why stepState can compare the angles with ==.
        mAngle = to;
        t = 1.0f;
    }
    mPos = mHome;
    setYaw((to - from) * t + from);
}

// The step that brings the timer to zero does not advance the state; stepState runs on the next
// move. The model moves in either case, so motions go on during a wait.
void uQelMiniGame3Angler::move() {
    if (mTimer > 0.0f) {
        mTimer -= mDeltaTime;
        if (mTimer < 0.0f) mTimer = 0.0f;
    } else {
        stepState();
    }
    uQelMiniGame3Model::move();
}

// Handles one state per call, so a state set here is acted on in a later move.
void uQelMiniGame3Angler::stepState() {
    uQelMiniGame3Rod* rod = getRod();
    switch (mState) {
        case S_TURNING:
            rodLetGo();
            if (mAngle == 0.0f) {
                mState = S_WAITING;
                play(motionOf(A_CAST));
            } else {
                turnTowards(0.0f);
            }
            break;
        case S_WAITING:
            if (isPlaying(motionOf(A_CAST)) && isMotionEnd()) play(motionOf(A_WAIT));
            break;
        case S_STRIKE:
            // Nothing below runs until stopWaiting is called, so the icon stays open and the rod
            // is left alone.
            if (mWaitBite) break;
            closeIcon();
            // Delays the next state by the hold time, because move does not step while the timer
            // runs.
            mTimer = mHoldTime;
            mHooked = 0;
            if (rod) rod->attach(true, true);
            mState = mMiss ? S_MISSED : S_REEL_START;
            // showLevel may have started the strike already, and it must not begin again.
            if (!isPlaying(motionOf(A_STRIKE))) play(motionOf(A_STRIKE), 0.0f);
            if (rod) rod->queueMotion(1, 0.1f, false);
            break;
        case S_REEL_START:
            mState = S_REELING;
            play(motionOf(A_REEL));
            if (rod) rod->queueMotion(3, 0.0f, false);
            break;
        case S_REELING:
            // The hook comes 30 percent into the reel motion rather than at its end.
            if (isPlaying(motionOf(A_REEL)) && motionProgress() >= 0.3f) {
                mState = S_HOOKED;
                mHooked = 1;
                if (rod) rod->hooked();
                playCue(307);
            }
            break;
        case S_HOOKED:
            // mHooked was set one step earlier, so isHooked is true for a single step and has to
            // be polled on every move.
            mHooked = 0;
            if (isPlaying(motionOf(A_REEL))) mState = S_HOLDING;
            break;
        case S_HOLDING:
            switch (mAction) {
                case REACTION_NONE:
                    // Returning instead of breaking skips the shared end of this case, so the
                    // angler keeps reeling in a loop until catchDone changes mAction.
                    if (isPlaying(motionOf(A_REEL)) && isMotionEnd()) play(motionOf(A_REEL_LOOP));
                    return;
                case REACTION_GIVE_UP: {
                    // The cast shown at its last frame: the line stays out.
                    const rMotionList::Motion* cast =
                        getModel() ? getMotion(static_cast<u32>(motionOf(A_CAST))) : nullptr;
                    play(motionOf(A_CAST), 10.0f, cast ? static_cast<f32>(cast->mFrameNum) : 0.0f);
                    break;
                }
                case REACTION_CATCH:
                    play(motionOf(A_CATCH));
                    mAngle = mBaseAngle;
                    setYaw(mAngle);
                    rodLetGo();
                    break;
                case REACTION_MISS:
                    play(motionOf(A_MISS));
                    rodLetGo();
                    break;
                // Other grades start no motion here; for REACTION_HIGH that is done by
                // highReaction.
                default: rodLetGo(); break;
            }
            showSweat(false);
            mState = S_REACTION;
            break;
        case S_REACTION:
            // The follow-up is chosen by mAction after the reaction motion has ended, so mAction
            // must stay unchanged until then.
            if (!isMotionEnd()) break;
            switch (mAction) {
                case REACTION_GIVE_UP:
                    play(motionOf(A_WAIT));
                    rodLetGo();
                    break;
                case REACTION_CATCH: play(motionOf(A_CATCH_FOLLOW)); break;
                case REACTION_MISS: play(motionOf(A_MISS_FOLLOW)); break;
                case REACTION_HIGH: play(motionOf(A_HIGH_FOLLOW)); break;
                default: break;
            }
            mState = S_RESTING;
            // isBusy stays true through this half second, since it wants S_RESTING and an expired
            // timer.
            mTimer = seconds(0.5f);
            break;
        // An angler still waiting, or one that gave up, has its line out and need not cast again;
        // the others go back through the turn and the cast.
        case S_BACK: mState = isPlaying(motionOf(A_WAIT)) || mGaveUp ? S_WAITING : S_TURNING; break;
        case S_MISSED:
            // Reuses S_HOLDING for the miss: with the action already set, the next step plays the
            // miss motion and drops the rod without waiting for catchDone.
            mAction = REACTION_MISS;
            mState = S_HOLDING;
            break;
        case S_TURNING_BACK:
            // Equal from the start when the base angle is already reached, in which case no turn
            // motion is played.
            if (mAngle == mBaseAngle) {
                mState = S_RESTING;
                play(motionOf(A_IDLE));
                mAction = REACTION_NONE;
            } else {
                turnTowards(mBaseAngle);
            }
            break;
        default: break;
    }
}
