/*
 * Animates four characters and two backgrounds and passes the game's calls on to a ball field.
 * requestMotion starts a reaction or the group scene; each move then advances the reaction, the
 * scene, the models and last the field. Position, angle and visibility live in arrays that
 * placeModels copies to the models every frame, so a value set directly on a character's model is
 * overwritten. mMotionBusy holds back isTurnOver while a reaction runs. Field, payout and sound
 * are borrowed and may be null.
 */
#include "game/satellite/minigames/uQelMinigame1.h"

#include <cstdlib>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUI.h"
#include "game/common/uQelModel.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame1Field.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/records/cQelPayoutMinigames.h"

VX_DTI_DEFINE(uQelMinigame1, cUnit, 0);

namespace {

// Both tables are indexed by Character. Tobin and Selka come from the left (negative x), Garvo and
// Rumbo from the right, and the angles in the scene code depend on that.
constexpr f32 kStartX[4] = {-280.0f, 400.0f, -400.0f, 400.0f};
constexpr f32 kEndX[4] = {-50.0f, 70.0f, -150.0f, 200.0f};
constexpr const char* kLayoutPath[uQelMinigame1::kLayouts] = {
    "eff\\mini1\\gui\\eff_ball_van1", "eff\\mini1\\gui\\eff_ball_van2", "eff\\mini1\\gui\\eff_ball_chance",
    "eff\\mini1\\gui\\eff_ball_def",  "eff\\mini1\\gui\\eff_dice_def",  "eff\\mini1\\gui\\eff_ball_block",
    "eff\\mini1\\gui\\eff_ball_bomb"};

}  // namespace

// This reseeds the shared generator, so its other users also continue from the new seed.
uQelMinigame1::uQelMinigame1() { gRandom.seed(static_cast<u32>(std::rand())); }

// The field keeps its own references on the layouts and may outlive the
// unit (the game object deletes it), so it is not touched here.
uQelMinigame1::~uQelMinigame1() {
    for (rGUI*& l : mpLayouts) {
        if (l) l->release();
        l = nullptr;
    }
    for (UnitLink& l : mCharacterModels) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mBackgrounds) cQelMinigameObject::killLink(l);
}

uModel* uQelMinigame1::getBackgroundModel(s32 index) const {
    return index == 0 || index == 1 ? cQelMinigameObject::linked<uModel>(mBackgrounds[index]) : nullptr;
}

uQelModel* uQelMinigame1::getCharacterModel(Character c) const {
    return c >= TOBIN && c < CHARACTERS ? cQelMinigameObject::linked<uQelModel>(mCharacterModels[c]) : nullptr;
}

bool uQelMinigame1::isMotionEnd(Character c) const {
    uQelModel* m = getCharacterModel(c);
    // A missing model or a motion that did not start counts as ended, so the follow-ups and the
    // scene still advance without models instead of waiting forever.
    return !m || !mPlaying[c] || m->getMotionSlot(0).isEnd();
}

// The backgrounds and the four characters, each from its model (and
// motions) when the set has them; one without stays an empty unit.
void uQelMinigame1::createModels() {
    sUnit* units = sUnit::getInstance();
    sResource* resources = sResource::getInstance();
    if (!units) return;
    // Shared by both model types; the backgrounds pass no motion path. Each lookup returns a
    // reference, which is released once the unit has been given the resource.
    auto load = [resources](auto* unit, const char* modelPath, const char* motionPath) {
        if (!resources) return;
        if (cResource* m = resources->getResource(&rModel::DTI, modelPath, sResource::REQ_LOOKUP)) {
            unit->setModel(static_cast<rModel*>(m));
            m->release();
        }
        if (!motionPath) return;
        if (cResource* l = resources->getResource(&rMotionList::DTI, motionPath, sResource::REQ_LOOKUP)) {
            unit->setMotionList(0, static_cast<rMotionList*>(l));
            l->release();
        }
    };
    for (s32 i = 0; i < 2; ++i) {
        // A slot whose unit is still alive is skipped, so another call fills just the empty ones.
        if (mBackgrounds[i].get()) continue;
        auto* bg = new uModel();
        load(bg, kBackgroundPath[i], nullptr);
        bg->mScale = {3.2f, 3.2f, 3.2f, 0.0f};
        bg->mPos = {0.0f, kFloorY, 0.0f, 0.0f};
        bg->setDrawView(getDrawView());
        bg->setDraw(false);
        if (units->addUnit(12, bg, getUnitGroup()))
            mBackgrounds[i] = bg;
        else
            delete bg;
    }
    for (u32 c = 0; c < CHARACTERS; ++c) {
        if (mCharacterModels[c].get()) continue;
        auto* m = new uQelModel();
        load(m, kModelPath[c][0], kModelPath[c][1]);
        m->mScale = {8.0f, 8.0f, 8.0f, 0.0f};
        // A provisional place for all four; startup calls placeModels right afterwards, which
        // applies each one's own mX.
        m->mPos = {kStartX[TOBIN], kFloorY, 0.0f, 0.0f};
        m->setDrawView(getDrawView());
        m->setDraw(false);
        if (!units->addUnit(12, m, getUnitGroup())) {
            delete m;
            continue;
        }
        mCharacterModels[c] = m;
        mPlaying[c] = m->changeMotion(MOTION_STAND, 10.0f, 0.0f, 1.0f, 0);
        m->setPartMotion(kPartMotion);
        m->setPartAnimation(true);
    }
}

void uQelMinigame1::showBackground(s32 index) {
    // Any index other than 1 shows background 0.
    mBackground = index == 1 ? 1 : 0;
    for (s32 i = 0; i < 2; ++i)
        if (uModel* bg = getBackgroundModel(i)) bg->setDraw(i == mBackground);
}

void uQelMinigame1::placeModels() {
    for (u32 c = 0; c < CHARACTERS; ++c) {
        uQelModel* m = getCharacterModel(static_cast<Character>(c));
        if (!m) continue;
        m->mPos = {mX[c], kFloorY, 0.0f, 0.0f};
        m->setAngleY(mAngle[c]);
        m->setDraw(mShown[c] != 0);
    }
}

void uQelMinigame1::setField(cQelMinigame1Field* field) {
    mpField = field;
    if (!mpField) return;
    mpField->setScene(this);
    for (u32 i = 0; i < kLayouts; ++i) mpField->setLayout(static_cast<cQelMinigame1Field::Layout>(i), mpLayouts[i]);
}

void uQelMinigame1::startup() {
    cUnit::startup();
    for (u32 i = 0; i < kLayouts; ++i)
        if (!mpLayouts[i]) mpLayouts[i] = uExtGUI::loadGuiResource(kLayoutPath[i]);
    createModels();
    showBackground(0);
    // Has to precede placeModels, which makes Tobin's model visible from mShown.
    showTobin();
    placeModels();
    // Repeated for a field set before startup, which was handed null layouts because they had not
    // been loaded yet.
    setField(mpField);
}

void uQelMinigame1::showTobin() {
    mShown[TOBIN] = 1;
    mState = SCENE_NONE;
}

void uQelMinigame1::play(Character c, s32 motion) {
    // Noted even without a model, because stepFollowUp decides by mMotion what comes next.
    mMotion[c] = motion;
    if (uQelModel* m = getCharacterModel(c))
        mPlaying[c] = m->changeMotion(static_cast<u32>(motion), 10.0f, 0.0f, 1.0f, 0);
}

void uQelMinigame1::requestMotion(s32 type, s32 value) {
    mRequestType = type;
    mRequestValue = value;
    // Set first for all types; requests with nothing to wait for clear it again below, the others
    // leave that to stepFollowUp.
    mMotionBusy = 1;
    switch (type) {
        case REQUEST_STAND:
            mMotionBusy = 0;
            play(TOBIN, MOTION_STAND);
            break;
        case REQUEST_REACT: play(TOBIN, MOTION_REACT); break;
        case REQUEST_JUMP: play(TOBIN, MOTION_JUMP); break;
        case REQUEST_NOD: play(TOBIN, MOTION_NOD); break;
        case REQUEST_CHEER: play(TOBIN, MOTION_CHEER); break;
        case REQUEST_CHALLENGE_SCENE:
        case REQUEST_ALL_CLEAR_SCENE: {
            static constexpr s32 kMotion[4] = {74, 72, 73, 72};
            for (u32 c = 0; c < CHARACTERS; ++c) {
                mX[c] = kStartX[c];
                play(static_cast<Character>(c), kMotion[c]);
                // Each character faces the way it walks: pi/2 towards +x for the two from the
                // left, -pi/2 for the others.
                mAngle[c] = c == TOBIN || c == SELKA ? kVxPi / 2 : -kVxPi / 2;
                mShown[c] = 1;
            }
            mProgress = 0.0f;
            mState = SCENE_WALK_IN;
            break;
        }
        case REQUEST_RETURN:
            play(TOBIN, MOTION_STAND);
            mX[TOBIN] = kStartX[TOBIN];
            mAngle[TOBIN] = kVxPi;
            mShown[TOBIN] = 1;
            mShown[GARVO] = mShown[SELKA] = mShown[RUMBO] = 0;
            mMotionBusy = 0;
            break;
        case REQUEST_POSE:
            mMotionBusy = 0;
            play(TOBIN, MOTION_POSE);
            break;
        case REQUEST_NONE: mMotionBusy = 0; break;
        default: break;
    }
}

// Carries on from Tobin's current motion once it ends. For example, requestMotion(1, 3) plays the
// reaction, then the hold, and on the 16th move of the hold requests the nod with value 0; when
// the nod ends, that 0 requests the stand.
void uQelMinigame1::stepFollowUp() {
    ++mFrames;
    switch (mMotion[TOBIN]) {
        case MOTION_CHEER:
            if (!isMotionEnd(TOBIN)) break;
            play(TOBIN, MOTION_CHEER_END);
            mMotionBusy = 0;
            mFrames = 0;
            break;
        case MOTION_NOD:
            if (!isMotionEnd(TOBIN)) break;
            mMotionBusy = 0;
            mFrames = 0;
            requestMotion(mRequestValue, 0);
            break;
        case MOTION_JUMP:
            if (!isMotionEnd(TOBIN)) break;
            play(TOBIN, MOTION_STAND);
            mMotionBusy = 0;
            break;
        case MOTION_REACT:
            if (!isMotionEnd(TOBIN)) break;
            play(TOBIN, MOTION_REACT_HOLD);
            mMotionBusy = 0;
            mFrames = 0;
            break;
        case MOTION_REACT_HOLD:
            // The type check stops a repeat: if the follow-up is REQUEST_NONE, Tobin stays in the
            // hold motion, but mRequestType is no longer REQUEST_REACT.
            if (mRequestType == REQUEST_REACT && mFrames > 15) requestMotion(mRequestValue, 0);
            break;
        default: break;
    }
}

void uQelMinigame1::stepScene() {
    const f32 dt = mDeltaTime;
    switch (mState) {
        case SCENE_NONE: mProgress = 0.0f; break;
        case SCENE_WALK_IN: {
            mProgress += 0.05f * dt;
            // Progress is clamped so that everyone stops exactly at kEndX. Halfway, at p 0.5,
            // Tobin is at -165, between -280 and -50.
            const f32 p = mProgress < 1.0f ? mProgress : 1.0f;
            for (u32 c = 0; c < CHARACTERS; ++c) mX[c] = (1.0f - p) * kStartX[c] + p * kEndX[c];
            if (mProgress < 1.0f) break;
            for (f32& a : mAngle) a = kVxPi;
            play(TOBIN, MOTION_CHEER);
            play(GARVO, 0);
            play(SELKA, 8);
            play(RUMBO, 8);
            // Forgets a goOn() that came before or during the walk in. One that comes later is
            // kept and takes effect when the scene reaches SCENE_SHOWING.
            mGoOn = 0;
            if (mpSound) mpSound->playCommon(71);
            mState = SCENE_WAIT_TURN;
            break;
        }
        case SCENE_WAIT_TURN:
            // stepFollowUp runs earlier in the same move and has by then swapped the finished
            // cheer for MOTION_CHEER_END, so the motion tested here is that second one.
            if (!isMotionEnd(TOBIN)) break;
            mWaitFrames = 0;
            mState = mRequestType == REQUEST_ALL_CLEAR_SCENE ? SCENE_SHOWING : SCENE_WAIT;
            break;
        case SCENE_WAIT:
            // Counts moves, so the challenge scene waits 31 of them; the all-clear scene skips
            // this state.
            if (++mWaitFrames > 30) mState = SCENE_SHOWING;
            break;
        case SCENE_SHOWING:
            // There is no timeout: the scene stays here until goOn() is called.
            if (mGoOn) mState = SCENE_LEAVE;
            break;
        case SCENE_LEAVE:
            play(TOBIN, 82);
            play(GARVO, 80);
            play(SELKA, 81);
            play(RUMBO, 80);
            if (mRequestType == REQUEST_ALL_CLEAR_SCENE)
                for (u32 c = 0; c < CHARACTERS; ++c) mAngle[c] = c == TOBIN || c == SELKA ? kVxPi / 2 : -kVxPi / 2;
            mProgress = 0.0f;
            mState = SCENE_LEAVING;
            break;
        case SCENE_LEAVING:
            // The leaving motions get 10 units of delta time while mX stays unchanged.
            mProgress += 0.1f * dt;
            if (mProgress < 1.0f) break;
            if (mRequestType == REQUEST_ALL_CLEAR_SCENE) {
                static constexpr s32 kMotion[4] = {74, 72, 73, 72};
                for (u32 c = 0; c < CHARACTERS; ++c) {
                    play(static_cast<Character>(c), kMotion[c]);
                    mAngle[c] = c == TOBIN || c == SELKA ? -kVxPi / 2 : kVxPi / 2;
                }
                mProgress = 0.0f;
                mState = SCENE_WALK_BACK;
            } else {
                // The challenge scene finishes with all four still shown at kEndX; REQUEST_RETURN
                // puts Tobin back at his start and hides the others.
                mState = SCENE_FINISHED;
            }
            break;
        case SCENE_WALK_BACK: {
            mProgress += 0.05f * dt;
            const f32 p = mProgress < 1.0f ? mProgress : 1.0f;
            // The walk in with its ends swapped, which brings mX back to kStartX before the other
            // three are hidden.
            for (u32 c = 0; c < CHARACTERS; ++c) mX[c] = (1.0f - p) * kEndX[c] + p * kStartX[c];
            if (mProgress < 1.0f) break;
            play(TOBIN, MOTION_STAND);
            mAngle[TOBIN] = kVxPi;
            mShown[GARVO] = mShown[SELKA] = mShown[RUMBO] = 0;
            mState = SCENE_FINISHED;
            break;
        }
        default: break;
    }
}

void uQelMinigame1::move() {
    cUnit::move();
    stepFollowUp();
    stepScene();
    placeModels();
    // The field comes last, so a request it makes in this update is first followed up in the next
    // move.
    if (mpField) mpField->update(mDeltaTime);
}

void uQelMinigame1::startPlay(u32 stock) {
    if (mpField) mpField->startPlay(stock);
}

void uQelMinigame1::applyDiceResult(s32 result) {
    if (mpPayout) {
        ++mpPayout->mRolls;
        // mRolls counts every result, while the table counts just the faces 0 to 5, which also
        // keeps the index in bounds.
        if (result >= 0 && result <= 5) ++mpPayout->mRollResults[result];
    }
    if (result == 4 && mpPayout) {
        // Face 4's reaction by how the game stands: B the bet, W the win.
        const u32 b = mpPayout->mBet, w = mpPayout->mBaseWin;
        // With a bet of 100, a win of 100 or more leads to the cheer (4), 50 to 99 to the nod (3)
        // and less to nothing more (10). A bet of 0 is tested first, because any win would
        // otherwise pass as w >= b.
        const s32 value = b == 0 ? 10 : w >= b ? 4 : w >= b / 2 ? 3 : 10;
        requestMotion(1, value);
    }
    if (mpField) mpField->applyDiceResult(result);
}

void uQelMinigame1::prepareNextRoll() {
    if (mpField) mpField->prepareNextRoll();
}

void uQelMinigame1::markRollReady() {
    if (mpField) mpField->markRollReady();
}

// Without a field these queries answer true, so the caller is not left waiting for one.
bool uQelMinigame1::isSettled() { return !mpField || mpField->isSettled(true); }

bool uQelMinigame1::hasNoFreeBallPending() const { return !mpField || mpField->hasNoFreeBallPending(); }

// Needs the characters as well as the field: a reaction still marked busy keeps the turn open.
bool uQelMinigame1::isTurnOver() { return (!mpField || mpField->isTurnOver()) && !mMotionBusy; }

void uQelMinigame1::settleGame() {
    if (!mpPayout) return;
    mpPayout->step();
    mpPayout->end();
}
