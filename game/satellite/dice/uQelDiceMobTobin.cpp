// The dice board's piece, in sections:
//
//   Seams
//   Course values
//   Helpers
//   Snapshot and placement
//   Unit operations
//   Idle
//   Die throw
//   Walking
//   Area ends and entries
//   Event-code steps
//   Goal
//   Fortress
//   Turning
//   Block hit

#include "game/satellite/dice/uQelDiceMobTobin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/cQelDiceActionControl.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/cQelDiceCourse.h"
#include "game/satellite/dice/cQelDiceStage.h"
#include "game/satellite/dice/uQelDiceGui.h"
#include "game/satellite/dice/uQelDicePanel.h"
#include "game/satellite/dice/uQelDiceStageObj.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

// Runs the piece that walks a player's squares on the dice board, as a chain of states with a
// sub-step in mSub. Each frame move() settles the command that just ended, lets the base class
// move, keeps the die above the piece's square and takes the next command last. A throw leads
// through walkStart and oneStep to arrive, which takes the next square or hands over to an event
// step, an area end, a fortress or the goal. Those paths meet again in enterIdle, and commandDone
// tells the action control that the command is over. Between areas the piece is hidden and without
// a course until its stage places it.
VX_DTI_DEFINE(uQelDiceMobTobin, uQelMob, 0);

namespace {

constexpr const char* kModel = "chr\\pc\\tobin\\mod\\tobin_m3";
// The position in this array is the slot number that loadResources gives to setMotionList, so
// reordering the entries changes which list a motion number finds.
constexpr const char* kMotionLists[5] = {
    "chr\\pc\\tobin\\mot\\tobin_m3",
    "st\\sugo\\event\\area01\\mot\\tobin\\area01_tobin",
    "st\\sugo\\event\\area02\\mot\\tobin\\area02_tobin",
    "st\\sugo\\event\\area03\\mot\\tobin\\area03_tobin",
    "st\\sugo\\event\\area04\\mot\\tobin\\area04_tobin",
};
constexpr u32 kSoundJump = 0x3001;
constexpr u32 kSoundHit = 0x3003;
constexpr u32 kSoundGoOn = 0x3005;
constexpr u32 kSoundCount = 0x3008;
constexpr u32 kSoundAreaEvent = 0x3013;
constexpr u32 kSoundBlock = 0x3038;
constexpr f32 kAnchorHeight = 22.0f;

// Area ends (0-2) and the goal run (3).
struct AreaEnd {
    // mSoundAt is compared with a timer that sums mDeltaTime from the start of the motion; the
    // rows with 0 stay silent because stAreaEnd tests for a value above zero first.
    s32 mCameraRow;
    u32 mMotion;
    f32 mSoundAt;  // 0: none
};
constexpr AreaEnd kAreaEnds[4] = {{1, 0x101, 0.0f}, {6, 0x204, 68.0f}, {9, 0x302, 78.0f}, {14, 0x404, 0.0f}};

// Entries of areas 2-4: camera rows and motions (walking on, standing).
struct AreaEntry {
    s32 mCameraRow[2];
    u32 mMotion[2];
    bool mSound;
};
constexpr AreaEntry kAreaEntries[3] = {
    {{2, 3}, {0x200, 0x201}, false}, {{7, 8}, {0x300, 0x301}, true}, {{10, 11}, {0x400, 0x401}, true}};

// Four entries because stIdle picks one with drawRandom() & 3; another length needs another way of
// drawing.
constexpr u32 kIdleMotions[4] = {33, 82, 8, 39};

// fmod drops whole turns and keeps the sign of the input: 450 degrees becomes 90, -450 becomes
// -90, and 270 stays 270. Callers therefore compare the absolute value of the result.
f32 wrapAngle(f32 a) { return std::fmod(a, 2.0f * kVxPi); }

}  // namespace

// A new piece waits for its stage to place it.
uQelDiceMobTobin::uQelDiceMobTobin() : mWaitingForStage(1) { setState(&uQelDiceMobTobin::stAreaEntry); }

// The die, the screen and the opening car belong to the piece for as long as its links hold them,
// so they are killed with it. A link can be empty by now, hence the test before each kill.
uQelDiceMobTobin::~uQelDiceMobTobin() {
    killDie();
    for (UnitLink* l : {&mScreen, &mOpening}) {
        if (cUnit* u = l->get()) u->kill();
        l->set(nullptr);
    }
}

void uQelDiceMobTobin::setup(u32 view, s32 station, cQelDiceCamera* camera, cQelDiceActionControl* action,
                             cQelSoundDicegame* sound, cQelPayoutDicegame* payout) {
    // These pointers are borrowed: the piece doesn't delete them, and most uses test them for null
    // first. endTurn and dispatch don't, because move() reaches them only with an action control
    // set.
    mView = view;
    mStation = station;
    mpCamera = camera;
    mpAction = action;
    mpSound = sound;
    mpPayout = payout;
}

cQelDataSatellite* uQelDiceMobTobin::seat() const { return QelDiceSeat::get(mStation); }

// ---- seams ----

void uQelDiceMobTobin::loadResources() {
    rModel* model = loadModelResource(kModel);
    setModel(model);
    // The reference obtained from loading is given back as soon as the model has been handed over;
    // the motion lists below follow the same pattern.
    model->release();
    for (u32 i = 0; i < 5; ++i) {
        rMotionList* list = loadMotionListResource(kMotionLists[i]);
        setMotionList(i, list);
        list->release();
    }
    setPartMotion(101);
    setPartAnimation(true);
}

void uQelDiceMobTobin::changeMotion(u32 motion, f32 blend, f32 speed) {
    uQelModel::changeMotion(motion, blend, 0.0f, speed, 0);
}

bool uQelDiceMobTobin::isMotionEnd() { return (getMotionSlot(0).mState & STATE_END) != 0; }

// Looks up mMotion, which setMotion writes, so the answer is about the motion last started through
// setMotion. With no such motion the length is 0.
f32 uQelDiceMobTobin::getMotionLength() {
    const rMotionList::Motion* m = getMotion(mMotion);
    return m ? static_cast<f32>(m->mFrameNum) : 0.0f;
}

void uQelDiceMobTobin::playSound(u32 id) {
    if (mpSound) mpSound->play(static_cast<s32>(id));
}

void uQelDiceMobTobin::requestVoice(s32 voice) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance())
        s->requestSatelliteVoice(static_cast<u32>(mStation), voice);
}

// Returns null without a unit manager. stThrow treats a missing die as one whose result is already
// shown and finished, so a throw still ends in a walk.
uQelDiceDice* uQelDiceMobTobin::createDie(const uQelDiceDice::Setup& setup) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    auto* die = new uQelDiceDice();
    die->setup(setup);
    units->addUnit(kMoveLine, die, QelDiceSeat::groupsOf(mStation));
    return die;
}

// The screens and the opening car; a screen that is not there counts as
// ready and finished.
cUnit* uQelDiceMobTobin::createScreen(eScreen screen) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    uQelDiceGui* gui = nullptr;
    // The default case is the opening car, which is not a uQelDiceGui and returns early; the code
    // after the switch can then rely on gui being set.
    switch (screen) {
        case SCREEN_GOAL: gui = new uQelDiceGuiGoal(); break;
        case SCREEN_CHECKPOINT: gui = new uQelDiceGuiCheckPoint(); break;
        case SCREEN_START: gui = new uQelDiceGuiStart(); break;
        default: {
            auto* car = new uQelDiceStage01OpObj();
            car->setPlacement(mView, mStation);
            units->addUnit(kMoveLine, car, QelDiceSeat::groupsOf(mStation));
            return car;
        }
    }
    // Flag 112 is read here once, at creation. checkFortressFlag has to set it before the
    // checkpoint screen is made, which is why arrive calls it ahead of enterIdle.
    const cQelDataSatellite* s = seat();
    gui->setup({mView, mStation, mpSound, s && s->getDiceFlag(112), vxVector(0.0f, 0.0f, 0.0f)});
    units->addUnit(kScreenLine, gui, QelDiceSeat::groupsOf(mStation));
    return gui;
}

// The casts here and below hold for the three screens kept in mScreen. The opening car lives in
// mOpening and must not be passed to them.
bool uQelDiceMobTobin::isScreenReady(cUnit* screen) { return static_cast<uQelDiceGui*>(screen)->isShown(); }
bool uQelDiceMobTobin::isScreenFinished(cUnit* screen) { return static_cast<uQelDiceGui*>(screen)->isFinished(); }
void uQelDiceMobTobin::proceedScreen(cUnit* screen) { static_cast<uQelDiceGui*>(screen)->requestClose(); }
void uQelDiceMobTobin::closeScreen(cUnit* screen) { static_cast<uQelDiceGui*>(screen)->requestClose(); }
void uQelDiceMobTobin::sendStageEvent(s32 event) {
    // The stage pointer is null from an area's end until the next stage takes over the piece.
    if (mpStage) mpStage->onEvent(event);
}

u32 uQelDiceMobTobin::drawRandom() { return gRandom.next(); }

// ---- course values ----

VxVector4 uQelDiceMobTobin::nodeOf(s32 square) const {
    // The course is dropped at each area end while move() keeps asking for positions and angles,
    // so the course lookups answer with zeros when there is none.
    return mpCourse ? mpCourse->getPosition(square) : vxVector(0.0f, 0.0f, 0.0f);
}
f32 uQelDiceMobTobin::moveAngleOf(s32 square) const { return mpCourse ? mpCourse->getMoveAngle(square) : 0.0f; }
f32 uQelDiceMobTobin::arriveAngleOf(s32 square) const { return mpCourse ? mpCourse->getArriveAngle(square) : 0.0f; }
s32 uQelDiceMobTobin::panelIdOf(s32 square) const { return mpCourse ? mpCourse->getPanelId(square) : 0; }
s32 uQelDiceMobTobin::eventOf(s32 square) const { return mpCourse ? mpCourse->getPanelEvent(square) : 0; }
s32 uQelDiceMobTobin::firstOfArea(s32 square) const { return mpCourse ? mpCourse->getFirstSquareOfArea(square) : 0; }

bool uQelDiceMobTobin::isLastOfArea123(s32 square) const {
    // Area 4 is left out because its last square leads to the goal, not to another area. A true
    // result also proves that mpCourse is set, which walkStart and arrive rely on when they use it
    // directly.
    return mpCourse &&
        (square == mpCourse->getLastSquareOfArea1() || square == mpCourse->getLastSquareOfArea2() ||
         square == mpCourse->getLastSquareOfArea3());
}

// ---- helpers ----

cUnit* uQelDiceMobTobin::panelUnit() const { return mpCourse ? mpCourse->getPanel(mSquare) : nullptr; }

// Use this instead of changeMotion when the motion itself changes: mMotionKind lets oneStep keep a
// running walk or run cycle, and stJump and getMotionLength read mMotion.
void uQelDiceMobTobin::setMotion(u32 motion, s32 kind, f32 blend, f32 speed) {
    mMotion = motion;
    mMotionKind = kind;
    changeMotion(motion, blend, speed);
}

// The course gives degrees while mAngle is in radians.
void uQelDiceMobTobin::faceMoveAngle() { mAngle = moveAngleOf(mSquare) * kVxDegToRad; }

void uQelDiceMobTobin::placeOnNode() { mMobPos = nodeOf(mSquare); }

void uQelDiceMobTobin::writeRemaining() {
    // Stores the squares left to the goal, not the square itself: 0 on the last square,
    // kLastSquare at the start.
    if (cQelDataSatellite* s = seat()) s->setMapValue(static_cast<u32>(kLastSquare - mSquare));
}

void uQelDiceMobTobin::killDie() {
    // The link is cleared at once, so getDie returns null from here on. arrive and stAreaEntry
    // both decide by the presence of the die.
    if (cUnit* d = mDie.get()) d->kill();
    mDie.set(nullptr);
}

void uQelDiceMobTobin::setDieCounterVisible(bool on) {
    if (uQelDiceDice* d = getDie()) d->setCounterVisible(on);
}

void uQelDiceMobTobin::checkFortressFlag() {
    cQelDataSatellite* s = seat();
    // Applies to a fortress square with event 4 alone, although enterIdle also starts a fortress
    // for event 5.
    if (!s || panelIdOf(mSquare) != cQelDiceCourse::kKindFortress || eventOf(mSquare) != 4) return;
    if (!s->getDiceFlag(101) || !s->getSeatStateFlag()) return;
    // The seat state flag is used up here, so flag 112 is set once for each time that flag was
    // raised.
    s->clearSeatStateFlag();
    s->setDiceFlag(112, true);
}

void uQelDiceMobTobin::goalReached() {
    mGoal = 1;
    if (cQelDataSatellite* s = seat()) {
        s->setSeatRequest();
        s->setSeatFlag();
        s->setDiceFlag(113, true);
    }
}

// ---- snapshot and placement ----

uQelDiceMobTobin::Snapshot uQelDiceMobTobin::getSnapshot() const {
    // Covers the values of the walk and the turn, not the world position, the timers, the state or
    // the die. stAreaEntry can build the die again from mSteps, mRemaining and m_eDiceId.
    Snapshot s;
    s.mMoved = mMoved;
    s.mActionExecute = mActionExecute;
    s.mSquare = mSquare;
    s.mTarget = mTarget;
    s.mLittleStars = mLittleStars;
    s.mSteps = mSteps;
    s.mRemaining = mRemaining;
    s.mMotionKind = mMotionKind;
    s.mDiceId = m_eDiceId;
    s.mDiceIdFirst = m_eDiceIdFirst;
    return s;
}

// Puts the values back without moving the piece or starting a motion; placeAt or placeOnNode has
// to bring it to the square.
void uQelDiceMobTobin::setSnapshot(const Snapshot& s) {
    mMoved = s.mMoved;
    mActionExecute = s.mActionExecute;
    mSquare = s.mSquare;
    mTarget = s.mTarget;
    mLittleStars = s.mLittleStars;
    mSteps = s.mSteps;
    mRemaining = s.mRemaining;
    mMotionKind = s.mMotionKind;
    m_eDiceId = s.mDiceId;
    m_eDiceIdFirst = s.mDiceIdFirst;
}

void uQelDiceMobTobin::placeAt(s32 square, bool resetTarget) {
    mSquare = square;
    // Keeping the target lets a walk go on after an area change: placed on square 20 with target
    // 23, the piece still has three squares ahead. Square 0 drops the target in either case, as a
    // new round has no walk left over.
    if (resetTarget || square == 0) mTarget = square;
    placeOnNode();
}

// ---- unit operations ----

void uQelDiceMobTobin::startup() {
    // Resources come first because the stand motion below needs the motion lists.
    loadResources();
    setMotion(kMotionStand, KIND_IDLE);
    mMobPos = vxVector(0.0f, 0.0f, 0.0f);
    mLayer = mView;
    setDrawView(mView);
    // Hidden until stAreaEntry or stStartEvent shows it, so the piece isn't seen at the origin
    // before the stage places it.
    setDisplaySwitch(false);
    setState(&uQelDiceMobTobin::stAreaEntry);
    mSub = ENTRY_ARRIVE;
}

// Runs when the last command of the turn is over and none is waiting. It stores the position, the
// used blocks and the command list in the seat's data, then closes the payout's turn.
void uQelDiceMobTobin::endTurn() {
    mpAction->finishTurn();
    // -1 marks that no die has been thrown yet; dispatch keeps the first die of the next turn in
    // its place.
    m_eDiceIdFirst = -1;
    if (cQelDataSatellite* s = seat()) {
        s->setBoardPosition(static_cast<u8>(std::clamp(mSquare, 0, kLastSquare)));
        // Square numbers serve directly as flag numbers, so a square number reaching 101 would run
        // into the other dice flags used in this code. Flags are only set here and not cleared for
        // unused blocks.
        if (mpCourse)
            for (s32 n = 0; n <= kLastSquare; ++n)
                if (mpCourse->isBlockUsed(n)) s->setDiceFlag(static_cast<u32>(n), true);
        for (u32 i = 0; i < cQelDiceActionControl::kCommands; ++i)
            s->setActionWord(i, mpAction->getCommand(i).toWord());
    }
    // The block result is reset to -1 for the next turn, except for kind 6, whose kind and medal
    // count stay.
    if (mBlockKind != -1 && mBlockKind != 6) mBlockKind = mBlockMedals = -1;
    if (mpPayout) mpPayout->end();
}

void uQelDiceMobTobin::move() {
    const cQelDataSatellite* s = seat();
    // A seat with its flag byte set holds back new commands; a piece without seat data isn't held
    // back.
    const bool flagClear = !s || s->getSeatFlagByte() == 0;
    bool canTake = false;
    if (mActionExecute) {
        // A command that stopped running since the last frame is settled here, before anything new
        // is taken. The turn ends only if nothing else is waiting.
        if (!(mpAction && mpAction->isCommandRunning())) {
            mActionExecute = 0;
            if (mpAction && !mpAction->hasWaitingCommand()) endTurn();
            canTake = mpAction && mpAction->hasWaitingCommand() && mIdle && flagClear;
        }
    } else {
        canTake = mpAction && mpAction->hasWaitingCommand() && mIdle && flagClear;
    }
    if (mpCamera && mpCourse) mpCamera->setItemTarget(panelUnit(), arriveAngleOf(mSquare), nodeOf(mSquare));
    if (mpAction) {
        // The action control gets this frame's idle state, course and square before the base class
        // moves the piece.
        mpAction->setPlayerAccept(mIdle != 0);
        mpAction->setCourse(mpCourse);
        mpAction->setPosition(mSquare);
    }
    uQelMob::move();
    // Comes after the base move so that the die uses the square the piece has now. The die hangs
    // over the square's node, while its counter follows the piece itself.
    if (uQelDiceDice* die = getDie()) {
        const VxVector4 node = nodeOf(mSquare);
        die->setPosition(vxVector(node.x, node.y + mDieHeight, node.z));
        die->setRotation(arriveAngleOf(mSquare) * kVxDegToRad);
        die->setCounterAnchor(vxVector(mMobPos.x, mMobPos.y + kAnchorHeight, mMobPos.z));
    }
    if (canTake) dispatch();
}

void uQelDiceMobTobin::dispatch() {
    const cQelDiceActionControl::sCommand c = mpAction->takeCommand();
    switch (c.eActionType) {
        case cQelDiceActionControl::ACTION_MOVE_D6:
        case cQelDiceActionControl::ACTION_MOVE_D3:
        case cQelDiceActionControl::ACTION_MOVE_D456:
        case cQelDiceActionControl::ACTION_MOVE_D10: {
            // Indexed by action type minus 1, so the four move actions must have the values 1 to
            // 4. Type 2, for example, reads entry 1 and gives die 3.
            static constexpr s32 kDiceOf[4] = {0, 3, 1, 2};
            m_eDiceId = kDiceOf[c.eActionType - 1];
            // Remembers the first die of a turn; later throws change m_eDiceId but leave this one.
            if (m_eDiceIdFirst == -1) m_eDiceIdFirst = m_eDiceId;
            mMoveSteps = c.iParam[0];
            if (mIdle) {
                m_eReqId = REQUEST_THROW;
                mParam = mMoveSteps;
                startThrow();
            }
            mActionExecute = 1;
            break;
        }
        case cQelDiceActionControl::ACTION_BLOCK:
            mBlockKind = c.iParam[0];
            // The second parameter counts for kind 6 alone: {6, 20} gives 20 medals, {2, 20} gives
            // 1.
            mBlockMedals = c.iParam[0] == 6 ? c.iParam[1] : 1;
            if (mIdle) {
                m_eReqId = REQUEST_BLOCK;
                startBlockHit();
            }
            mActionExecute = 1;
            break;
        case cQelDiceActionControl::ACTION_FORTRESS:
            mFortressParam[0] = c.iParam[0];
            mFortressParam[1] = c.iParam[0] == 6 ? c.iParam[1] : 1;
            if (mIdle) {
                m_eReqId = REQUEST_FORTRESS;
                // Unlike a throw or a block, this command is reported done before its scene plays,
                // so the next move() can already close the turn while the fortress runs.
                mpAction->commandDone();
                mFortress = 1;
                startFortress();
            }
            mActionExecute = 1;
            break;
        default: break;
    }
}

// Accepts a request only while idle. True means that it was accepted, not that the piece moves: a
// walk to the own square, for instance, is accepted and does nothing.
bool uQelDiceMobTobin::request(s32 id, s32 param) {
    if (!mIdle) return false;
    m_eReqId = id;
    mParam = param;
    const s32 p = std::clamp(param, 0, kLastSquare);
    switch (id) {
        case REQUEST_IDLE: enterIdle(); break;
        case REQUEST_WALK_TO:
            if (p == mSquare) break;
            // No walking back out of an area: its squares before the first one belong to another
            // stage.
            if (p < mSquare && mSquare == firstOfArea(mSquare)) break;
            mTarget = p;
            walkStart();
            break;
        case REQUEST_WALK: walkStart(); break;
        case REQUEST_FORWARD:
            // On an area's last square this request does nothing, whereas REQUEST_WALK and a throw
            // go on into the area's end.
            if (mpCourse && mSquare == mpCourse->getLastSquareOfArea(mSquare)) break;
            mTarget = std::min(mSquare + param, kLastSquare);
            walkStart();
            break;
        case REQUEST_BACK:
            if (mSquare == firstOfArea(mSquare)) break;
            // The target may lie before the area's first square; arrive stops the piece on that
            // square anyway.
            mTarget = std::max(mSquare - param, 0);
            walkStart();
            break;
        case REQUEST_PLACE:
            // Moves the piece without a walk, so the target goes along; otherwise the old one
            // would still count as a walk ahead.
            mSquare = mTarget = p;
            placeOnNode();
            resetMotion();
            integrate();
            if (mpCamera) mpCamera->setPieceSquare(p);
            break;
        case REQUEST_TURN: startTurn(arriveAngleOf(mSquare), false); break;
        case REQUEST_THROW:
            mMoveSteps = param;
            startThrow();
            break;
        case REQUEST_AREA_END_1: startAreaEnd(0); break;
        case REQUEST_AREA_END_2: startAreaEnd(1); break;
        case REQUEST_AREA_END_3: startAreaEnd(2); break;
        case REQUEST_GOAL: startGoal(); break;
        case REQUEST_BLOCK: startBlockHit(); break;
        case REQUEST_FORTRESS:
            if (mpAction) mpAction->commandDone();
            mFortress = 1;
            startFortress();
            break;
        default: break;
    }
    return true;
}

// ---- idle ----

void uQelDiceMobTobin::enterIdle() {
    // The idle state is set up first and the goal or fortress checks come last, because startGoal
    // and startFortress replace the state set here.
    mIdle = 1;
    if (mMotionKind != KIND_IDLE) setMotion(kMotionStand, KIND_IDLE);
    mFrame = 0;
    mSub = IDLE_WAIT;
    setState(&uQelDiceMobTobin::stIdle);
    const cQelDataSatellite* s = seat();
    const s32 ev = eventOf(mSquare);
    // A piece that comes to rest on the last square goes straight on to the goal, however it got
    // there.
    if (mSquare == kLastSquare) {
        mGoal = 1;
        startGoal();
    } else if (s && ((ev == 4 && s->getDiceFlag(101)) || (ev == 5 && s->getDiceFlag(102)))) {
        mFortress = 1;
        startFortress();
    }
}

void uQelDiceMobTobin::stIdle() {
    ++mFrame;
    if (mFrame >= 60) mIdleNotice = 1;
    if (mSub == IDLE_WAIT) {
        if (mFrame < 450) return;
        mFrame = 0;
        const f32 diff = wrapAngle(arriveAngleOf(mSquare) * kVxDegToRad - mAngle);
        // After a long wait the piece first turns to the square's angle if it is off by more than
        // one turn step. The turn ends in enterIdle, which restarts the count, so an idle motion
        // comes after another 450 frames.
        if (std::fabs(diff) > mTurnStep * kVxDegToRad) {
            startTurn(arriveAngleOf(mSquare), false);
            return;
        }
        setMotion(kIdleMotions[drawRandom() & 3], KIND_ANIM);
        mTimer = 0.0f;
        mSub = IDLE_ANIMATION;
        return;
    }
    mTimer += mDeltaTime;
    // The idle motion is cut by time, not by its own end. Its kind is KIND_ANIM, so enterIdle sees
    // a kind other than idle and goes back to standing.
    if (mTimer >= 150.0f) enterIdle();
}

// ---- die throw ----

void uQelDiceMobTobin::startThrow() {
    mIdle = 0;
    mSub = THROW_PREPARE;
    setState(&uQelDiceMobTobin::stThrow);
}

void uQelDiceMobTobin::stThrow() {
    uQelDiceDice* die = getDie();
    switch (mSub) {
        case THROW_PREPARE: {
            // The die is made once per throw, already with the number of steps it will show.
            // mRemaining gets the same number, which arrive counts down.
            if (!die) {
                mRemaining = mMoveSteps;
                const VxVector4 node = nodeOf(mSquare);
                die = createDie({mView, mStation, mMoveSteps, m_eDiceId, vxVector(node.x, node.y + mDieHeight, node.z),
                                 mMoveSteps, false, mpSound});
                mDie = die;
                // mThrows has one entry per die id 0 to 3; the range test keeps the -1 of an unset
                // id out of the array.
                if (mpPayout && m_eDiceId >= 0 && m_eDiceId < 4) ++mpPayout->mThrows[m_eDiceId];
                mIdleNotice = 0;
            }
            resetMotion();
            setMotion(kMotionStand, KIND_IDLE);
            mFrame = 0;
            mSub = THROW_WAIT;
            break;
        }
        case THROW_WAIT:
            if (++mFrame < 15) break;
            setMotion(kMotionThrow, KIND_JUMP, 10.0f, 1.2f);
            mFrame = 0;
            mSoundOnce = 0;
            mSub = THROW_JUMP;
            break;
        default: {
            // The jump: its sounds and the hit counted from its start.
            ++mFrame;
            // mSoundOnce holds one bit per event, 1 for the jump sound and 2 for the hit, so each
            // happens once although the frame count stays above its limit.
            if (mFrame >= 9 && !(mSoundOnce & 1)) {
                playSound(kSoundJump);
                mSoundOnce |= 1;
            }
            if (mFrame >= 12 && !(mSoundOnce & 2)) {
                if (die) die->hit();
                playSound(kSoundHit);
                mSoundOnce |= 2;
            }
            if (mMotionKind == KIND_JUMP && isMotionEnd()) setMotion(kMotionStand, KIND_IDLE);
            // Nothing of the die's result is asked for before the hit has happened.
            if (!(mSoundOnce & 2)) break;
            if (mSub == THROW_JUMP && (!die || die->isResultShown())) {
                if (die) {
                    die->goOn();
                    die->setCount(mMoveSteps);
                }
                playSound(kSoundGoOn);
                mSub = THROW_GO_ON;
            }
            // A separate test, not an else, so without a die both steps pass in the same frame and
            // the walk starts at once.
            if (mSub == THROW_GO_ON && (!die || die->isFinished())) {
                // A throw never carries past the goal: a 5 thrown two squares before it becomes a
                // walk of 2.
                mTarget = std::min(mSquare + mMoveSteps, kLastSquare);
                walkStart();
            }
            break;
        }
    }
}

// ---- walking ----

void uQelDiceMobTobin::walkStart() {
    mIdle = 0;
    // Equal squares count as backward here, but the zero-step test below ends that case.
    mBackward = mSquare >= mTarget ? 1 : 0;
    // mSteps stays fixed for the whole walk and decides between walking and running; mRemaining
    // goes down.
    mSteps = mRemaining = std::abs(mTarget - mSquare);
    mMoved = 0;
    if (mSteps == 0) {
        enterIdle();
        return;
    }
    if (!mBackward) {
        // Special squares act when the piece leaves them forward. Here they are checked for a walk
        // that starts on one; arrive makes the same checks for a walk that passes over one. An
        // area's end goes before an event.
        if (isLastOfArea123(mSquare)) {
            startAreaEnd(mpCourse->getAreaOf(mSquare));
            return;
        }
        const s32 ev = eventOf(mSquare);
        if (ev == 2 || ev == 3) {
            startEventStep(ev);
            return;
        }
    }
    oneStep();
}

void uQelDiceMobTobin::oneStep() {
    const s32 n = mSquare + (mBackward ? -1 : 1);
    if (n < 0 || n > kLastSquare) {
        enterIdle();
        return;
    }
    const VxVector4 from = nodeOf(mSquare);
    const VxVector4 to = nodeOf(n);
    // Event 1 means a higher jump off the square, also onto a node of equal height. Going backward
    // it has no effect.
    if (!mBackward && eventOf(mSquare) == 1) {
        startJump(n, true);
        return;
    }
    // A height difference above 0.1 can't be walked, so it becomes a normal jump.
    if (std::fabs(to.y - from.y) > 0.1f) {
        startJump(n, false);
        return;
    }
    const VxVector4 d = vxSub(to, from);
    mAngle = std::atan2(d.x, d.z);
    // Decided by the length of the whole walk: a single square is walked, two or more are run to
    // the end, including the last one.
    const bool walk = mSteps < 2;
    const f32 speed = walk ? mWalkSpeed : mRunSpeed;
    // The frame count is cut to a whole number and the velocity is derived from it, so the steps
    // add up to the distance: 50 units at speed 4 give 12 frames of about 4.17. The minimum of 1
    // avoids a division by zero.
    const s32 frames = std::max(1, static_cast<s32>(vxLength3(d) / speed));
    if (mpCamera) mpCamera->moveCourseCamera(mSquare, frames, mBackward ? -1 : 1);
    mVelocity = vxScale(d, 1.0f / static_cast<f32>(frames));
    mVelocity.w = 0.0f;
    mAccel = vxVector(0.0f, 0.0f, 0.0f);
    // Starting the motion only on a change of kind keeps the cycle running from square to square
    // instead of restarting at each.
    if (walk && mMotionKind != KIND_WALK) setMotion(kMotionWalk, KIND_WALK);
    if (!walk && mMotionKind != KIND_RUN) setMotion(kMotionRun, KIND_RUN);
    mNext = n;
    mStepFrames = frames;
    mFrame = 0;
    setState(&uQelDiceMobTobin::stStep);
}

void uQelDiceMobTobin::stStep() {
    integrate();
    if (++mFrame >= mStepFrames) arrive();
}

void uQelDiceMobTobin::startJump(s32 next, bool extra) {
    const VxVector4 from = nodeOf(mSquare);
    const VxVector4 to = nodeOf(next);
    const f32 g = mGravity;
    const f32 j = mJumpHeight;
    const f32 dh = to.y - from.y;
    f32 v;
    // The take-off speed comes from v = sqrt(2gh), with h the height to reach above the start. The
    // top lies mJumpHeight above the higher of the two nodes; an extra jump to a node that isn't
    // higher adds another 10.
    if (extra)
        v = dh > 0.0f ? std::sqrt(2.0f * g * (dh + j)) : std::sqrt(2.0f * g * (j + 10.0f));
    else
        v = std::sqrt(2.0f * g * (j + std::max(dh, 0.0f)));
    // Solves dh = r*n - g*n*n/2 for the later n, where the piece comes down onto the target. The
    // g/2 in r accounts for whole frames that move first and lower the speed afterwards. With g =
    // 1, jump height 8 and level nodes, v is 4, r is 4.5 and the jump takes 9 frames.
    const f32 r = g / 2.0f + v;
    const s32 jumpFrames = static_cast<s32>(std::ceil((std::sqrt(std::max(r * r - 2.0f * g * dh, 0.0f)) + r) / g));
    const f32 dx = to.x - from.x;
    const f32 dz = to.z - from.z;
    const f32 flat = std::sqrt(dx * dx + dz * dz);
    // A normal jump lasts at least as long as running the same flat distance, so a wide gap isn't
    // crossed faster than by running; the piece then lands early and covers the rest on the
    // ground. An extra jump keeps its own flight time.
    const s32 frames = std::max(1, extra ? jumpFrames : std::max(jumpFrames, static_cast<s32>(flat / mRunSpeed)));
    mAngle = std::atan2(dx, dz);
    mVelocity = vxVector(dx / static_cast<f32>(frames), v, dz / static_cast<f32>(frames));
    mAccel = vxVector(0.0f, -g, 0.0f);
    if (mpCamera) mpCamera->moveCourseCamera(mSquare, frames, mBackward ? -1 : 1);
    setMotion(kMotionJumpUp, KIND_JUMP);
    mNext = next;
    mStepFrames = frames;
    mGroundY = to.y;
    mFrame = 0;
    mLanded = 0;
    setState(&uQelDiceMobTobin::stJump);
}

void uQelDiceMobTobin::stJump() {
    integrate();
    ++mFrame;
    if (mLanded == 0) {
        // Switches from take-off to the air motion once, since the test asks for the take-off
        // motion, and only while still rising.
        if (mVelocity.y > 0.0f && static_cast<f32>(mFrame) >= mJumpAirDelay && mMotion == kMotionJumpUp)
            setMotion(kMotionJumpAir, KIND_JUMP);
        // The speed test is needed for jumps upward: the piece starts below mGroundY and would
        // otherwise count as landed on its first frame.
        if (mVelocity.y <= 0.0f && mMobPos.y <= mGroundY) {
            mMobPos.y = mGroundY;
            // Only the vertical part is stopped, so the piece keeps moving toward the node until
            // the frames are used up.
            mVelocity.y = 0.0f;
            mAccel.y = 0.0f;
            setMotion(kMotionJumpLand, KIND_JUMP);
            mLanded = 1;
        }
    } else if (++mLanded == mLandingTime + 1) {
        setMotion(kMotionRun, KIND_RUN);
    }
    // The frame count decides the arrival, not the landing; arrive then sets the piece exactly on
    // the node.
    if (mFrame >= mStepFrames) arrive();
}

// Ends one step. It updates the square, the die's counter and the seat first, and then decides in
// a fixed order: walk over, fortress on the way, area end, goal, event step, next square.
void uQelDiceMobTobin::arrive() {
    mSquare += mBackward ? -1 : 1;
    mMoved = 1;
    // Steps are counted down only while a die exists, so a walk by request leaves mRemaining as it
    // is. On the last step the die disappears before the piece settles.
    if (uQelDiceDice* die = getDie()) {
        --mRemaining;
        if (mRemaining > 0) {
            die->setCount(mRemaining);
        } else {
            playSound(kSoundCount);
            killDie();
            if (cQelDataSatellite* s = seat()) s->setDiceMoveFlag(0);
        }
    }
    writeRemaining();
    // Setting the piece on the node removes what rounding left over, so errors don't add up over a
    // long walk.
    placeOnNode();
    mVelocity = mAccel = vxVector(0.0f, 0.0f, 0.0f);
    if (mpCamera) mpCamera->setPieceSquare(mSquare);

    // Going backward, the first square of the area ends the walk even when the target lies further
    // back.
    const bool over = mSquare == mTarget || (mBackward && mSquare == firstOfArea(mSquare));
    if (over) {
        setMotion(kMotionStand, KIND_IDLE);
        if (mpAction) mpAction->commandDone();
        // Both branches must run before enterIdle, which starts the goal or the fortress and
        // thereby the screen that reads flag 112.
        if (mSquare == kLastSquare)
            goalReached();
        else
            checkFortressFlag();
        // Plays once, when a walk ends on one of the last ten squares; merely passing over them
        // doesn't trigger it.
        if (mSquare >= kLastSquare - 9 && !mNearGoalVoice) {
            mNearGoalVoice = 1;
            requestVoice(kNearGoalVoice);
        }
        enterIdle();
        return;
    }
    if (panelIdOf(mSquare) == cQelDiceCourse::kKindFortress && mpAction && mpAction->isCommandRunning()) {
        // The piece stops at a fortress on its way, also at one on the last
        // square of its area: the turn's list ends with that fortress, which
        // is met on its own square before the area ends (the next throw
        // starts with the area's end). Walking on into the next area would
        // meet the fortress there, on a square that is none, and in the last
        // area its end is the goal.
        mpAction->commandDone();
        checkFortressFlag();
        enterIdle();
        return;
    }
    if (!mBackward && isLastOfArea123(mSquare)) {
        startAreaEnd(mpCourse->getAreaOf(mSquare));
        return;
    }
    if (mSquare == kLastSquare) {
        if (mpAction) mpAction->commandDone();
        goalReached();
        startGoal();
        return;
    }
    const s32 ev = eventOf(mSquare);
    if (!mBackward && (ev == 2 || ev == 3)) {
        startEventStep(ev);
        return;
    }
    oneStep();
}

// ---- area ends and entries ----

void uQelDiceMobTobin::startAreaEnd(s32 kind) {
    // Plays the scene at the end of an area, or the goal run as kind 3. The square isn't changed
    // here; for areas 1 to 3 the entry expects the placement to have put the piece on the next
    // area's first square.
    kind = std::clamp(kind, 0, 3);
    mIdle = 0;
    faceMoveAngle();
    // For areas 1 to 3 the step across to the next area doesn't go through arrive, so it is taken
    // off the count here.
    --mRemaining;
    setMotion(kAreaEnds[kind].mMotion, KIND_ANIM);
    setDieCounterVisible(false);
    if (mpCamera) mpCamera->playMotion(kAreaEnds[kind].mCameraRow);
    if (kind == 0) sendStageEvent(0);
    mAreaEndKind = kind;
    mTimer = 0.0f;
    mSoundOnce = 0;
    setState(&uQelDiceMobTobin::stAreaEnd);
}

void uQelDiceMobTobin::stAreaEnd() {
    mTimer += mDeltaTime;
    const f32 at = kAreaEnds[mAreaEndKind].mSoundAt;
    if (at > 0.0f && !mSoundOnce && mTimer >= at) {
        playSound(kSoundAreaEvent);
        mSoundOnce = 1;
    }
    if (!isMotionEnd()) return;
    // Raised before the state changes, so stAreaEntry waits until the stage has placed the piece
    // and cleared it.
    mWaitingForStage = 1;
    if (mAreaEndKind < 3) {
        // Marks the walk as under way, so endAnimatedMove carries on in the next area if the
        // target is still ahead.
        mMoved = 1;
    } else {
        mLittleStars = 0;
        mIdle = 0;
        // After the goal run the piece starts again from square 0 with no target left.
        mTarget = mSquare = 0;
    }
    mStageEnd = 1;
    setMotion(kMotionRun, KIND_RUN);
    setDisplaySwitch(false);
    // The old stage's course must not be used any more; until a new one is set, the course lookups
    // answer with zeros.
    mpCourse = nullptr;
    mpStage = nullptr;
    mSub = ENTRY_ARRIVE;
    setState(&uQelDiceMobTobin::stAreaEntry);
}

void uQelDiceMobTobin::stAreaEntry() {
    if (mWaitingForStage) return;
    if (mSub != ENTRY_ARRIVE) return;
    // A walk that crosses into a new area may arrive with steps left but without a die. The new
    // one is given both the full step count and the number that remains.
    if (mRemaining != 0 && !getDie()) {
        const VxVector4 node = nodeOf(mSquare);
        mDie = createDie({mView, mStation, mSteps, m_eDiceId, vxVector(node.x, node.y + mDieHeight, node.z), mRemaining,
                          true, mpSound});
    }
    if (mSquare == 0) {
        if (mpCamera) mpCamera->playMotion(0);
        mSub = ENTRY_START_EVENT;
        setState(&uQelDiceMobTobin::stStartEvent);
        return;
    }
    if (mpCourse &&
        (mSquare == mpCourse->getFirstSquareOfArea2() || mSquare == mpCourse->getFirstSquareOfArea3() ||
         mSquare == mpCourse->getFirstSquareOfArea4())) {
        // The second area's first square has area number 1, so subtracting 1 gives the first row
        // of kAreaEntries.
        const s32 a = mpCourse->getAreaOf(mSquare) - 1;
        const AreaEntry& e = kAreaEntries[std::clamp(a, 0, 2)];
        // Picks the column: 1 if the walk ends on this very square, 0 if it goes on. For area 2
        // that is camera row 3 with motion 0x201, or row 2 with 0x200.
        const s32 standing = mSquare == mTarget ? 1 : 0;
        faceMoveAngle();
        if (mpCamera) mpCamera->playMotion(e.mCameraRow[standing]);
        setMotion(e.mMotion[standing], KIND_ANIM, 0.0f);
        if (e.mSound) playSound(kSoundAreaEvent);
        setDisplaySwitch(true);
        // Taken after setMotion, so it measures the entry motion.
        mTimer = getMotionLength() - 18.0f;
        setState(&uQelDiceMobTobin::stAnimatedEntry);
        return;
    }
    // Reached by a piece placed somewhere else than on an area's first square: it just appears and
    // stands, with no scene.
    setDisplaySwitch(true);
    writeRemaining();
    faceMoveAngle();
    enterIdle();
}

void uQelDiceMobTobin::stAnimatedEntry() {
    mTimer -= mDeltaTime;
    if (mTimer > 0.0f || !isMotionEnd()) return;
    writeRemaining();
    endAnimatedMove();
}

void uQelDiceMobTobin::stStartEvent() {
    switch (mSub) {
        case ENTRY_START_EVENT:
            // mStartEvent is set from outside; the piece stays hidden until then.
            if (!mStartEvent) return;
            mTimer = getMotionLength() - 18.0f;
            faceMoveAngle();
            setMotion(0x100, KIND_ANIM, 0.0f);
            setDisplaySwitch(true);
            mOpening = createScreen(SCREEN_OPENING);
            mSub = ENTRY_START_SHOWN;
            return;
        case ENTRY_START_SHOWN:
            mTimer -= mDeltaTime;
            if (mTimer > 0.0f || !isMotionEnd()) return;
            writeRemaining();
            if (cUnit* o = mOpening.get()) o->kill();
            mOpening.set(nullptr);
            setMotion(kMotionStand, KIND_IDLE);
            // Without the flag mScreen stays empty, and takeFinishedScreen lets the next sub-step
            // pass at once.
            if (const cQelDataSatellite* s = seat(); s && s->getCombinedFlag()) mScreen = createScreen(SCREEN_START);
            mSub = ENTRY_START_SCREEN;
            return;
        default: {
            if (!takeFinishedScreen()) return;
            mStart = 1;
            endAnimatedMove();
            return;
        }
    }
}

// Common end of the area entries, the start event and the event steps: gives the camera back to
// the course, then either walks on or ends the command.
void uQelDiceMobTobin::endAnimatedMove() {
    if (mpCamera) mpCamera->setMode(cQelDiceCamera::MODE_COURSE);
    const bool ahead = mBackward ? mTarget < mSquare : mTarget > mSquare;
    // mMoved keeps a piece that was merely placed, with a target still ahead of it, from walking
    // off by itself.
    if (mMoved && ahead) {
        setDieCounterVisible(true);
        if (uQelDiceDice* die = getDie()) die->setExtra(0);
        setMotion(kMotionWalk, KIND_WALK);
        oneStep();
        return;
    }
    // With nothing left to walk, the die goes and the command is done before enterIdle checks for
    // a goal or a fortress.
    killDie();
    if (cQelDataSatellite* s = seat()) s->setDiceMoveFlag(0);
    if (mpAction) mpAction->commandDone();
    enterIdle();
}

// ---- event-code steps ----

void uQelDiceMobTobin::startEventStep(s32 code) {
    mIdle = 0;
    mEventCode = code;
    // A piece that has just run onto the square stands for a moment first; one that starts its
    // walk here moves right away.
    if (mMoved) {
        setMotion(kMotionStand, KIND_IDLE);
        mTimer = 30.0f;
        mSub = EVENT_PAUSE;
    } else {
        mSub = EVENT_MOVE;
    }
    setState(&uQelDiceMobTobin::stEventStep);
}

void uQelDiceMobTobin::stEventStep() {
    if (mSub == EVENT_PAUSE) {
        mTimer -= mDeltaTime;
        if (mTimer > 0.0f) return;
        mSub = EVENT_MOVE;
    }
    if (mSub == EVENT_MOVE) {
        faceMoveAngle();
        if (mpCamera) mpCamera->moveCourseCamera(mSquare, 1, 1);
        // The square is counted forward before the motion plays, while the position follows only
        // at its end through placeOnNode. The angle and the camera above still need the old
        // square, so they come first.
        ++mSquare;
        --mRemaining;
        // Camera row and motion come in pairs, for going on and for ending here: code 2 uses rows
        // 4 and 5 with motions 0x202 and 0x203, code 3 uses rows 12 and 13 with 0x402 and 0x403.
        const s32 last = mSquare == mTarget ? 1 : 0;
        const bool two = mEventCode == 2;
        if (mpCamera) mpCamera->playMotion(two ? 4 + last : 12 + last);
        setDieCounterVisible(false);
        setMotion(two ? 0x202u + static_cast<u32>(last) : 0x402u + static_cast<u32>(last), KIND_ANIM);
        mMoved = 1;
        mSub = EVENT_MOVING;
        return;
    }
    if (!isMotionEnd()) return;
    placeOnNode();
    if (mSquare == mTarget)
        setMotion(kMotionStand, KIND_IDLE, 0.0f);
    else
        setMotion(kMotionRun, KIND_RUN, 0.0f);
    writeRemaining();
    // The counter is set even at 0; endAnimatedMove removes the die right after when the target is
    // reached.
    if (uQelDiceDice* die = getDie()) die->setCount(mRemaining);
    endAnimatedMove();
}

// ---- goal ----

bool uQelDiceMobTobin::takeFinishedScreen() {
    // Polled each frame by the waiting sub-steps. A screen that is still running gives false; a
    // missing one counts as finished, so a failed creation can't block the sequence.
    cUnit* screen = mScreen.get();
    if (screen && !isScreenFinished(screen)) return false;
    if (screen) screen->kill();
    mScreen.set(nullptr);
    return true;
}

void uQelDiceMobTobin::startGoal() {
    mSub = GOAL_STAND;
    setState(&uQelDiceMobTobin::stGoal);
}

void uQelDiceMobTobin::stGoal() {
    switch (mSub) {
        case GOAL_STAND:
            setMotion(kMotionStand, KIND_IDLE);
            mTimer = 0.0f;
            mSub = GOAL_WAIT;
            return;
        case GOAL_WAIT:
            mTimer += mDeltaTime;
            if (mTimer < 15.0f) return;
            mScreen = createScreen(SCREEN_GOAL);
            setDieCounterVisible(false);
            if (cQelDataSatellite* s = seat()) s->setDiceMoveFlag(0);
            // Counted together with the creation of the screen, a sub-step that runs once per
            // goal.
            if (mpPayout) ++mpPayout->mGoals;
            mSub = GOAL_SCREEN;
            return;
        case GOAL_SCREEN:
            if (cUnit* screen = mScreen.get()) {
                if (!isScreenReady(screen)) return;
                // The goal screen is asked to close as soon as it is shown, whereas the checkpoint
                // screen stays open until the fortress event arrives.
                proceedScreen(screen);
            }
            mSub = GOAL_WAIT_SCREEN;
            return;
        case GOAL_WAIT_SCREEN:
            if (!takeFinishedScreen()) return;
            // Signals that the piece is waiting; the goal run begins when mGoalEvent is set from
            // outside.
            mBossWait = 1;
            mSub = GOAL_WAIT_EVENT;
            return;
        default:
            if (!mGoalEvent) return;
            mBossWait = 0;
            startAreaEnd(3);
            return;
    }
}

// ---- fortress ----

void uQelDiceMobTobin::startFortress() {
    mSub = FORTRESS_SCREEN;
    setState(&uQelDiceMobTobin::stFortress);
}

void uQelDiceMobTobin::stFortress() {
    switch (mSub) {
        case FORTRESS_SCREEN:
            setMotion(kMotionStand, KIND_IDLE);
            mScreen = createScreen(SCREEN_CHECKPOINT);
            setDieCounterVisible(false);
            if (cQelDataSatellite* s = seat()) s->setDiceMoveFlag(0);
            // The rest of the throw is given up here. Target, steps and die ids are all reset, so
            // nothing of the old walk is left after the fortress.
            mMoved = mActionExecute = 0;
            mLittleStars = 0;
            mSteps = mRemaining = 0;
            mMotionKind = KIND_IDLE;
            mTarget = mSquare;
            m_eDiceId = m_eDiceIdFirst = -1;
            mSub = FORTRESS_WAIT_SCREEN;
            return;
        case FORTRESS_WAIT_SCREEN:
            if (cUnit* screen = mScreen.get(); screen && !isScreenReady(screen)) return;
            if (mpCamera) mpCamera->setMode(cQelDiceCamera::MODE_MULTI);
            // The turn takes over as the state and, because of the true argument, returns to this
            // function at FORTRESS_WAIT_EVENT.
            startTurn(arriveAngleOf(mSquare), true);
            return;
        case FORTRESS_WAIT_EVENT:
            if (!mFortressEvent) return;
            if (cUnit* screen = mScreen.get()) closeScreen(screen);
            mSub = FORTRESS_WAIT_CLOSED;
            return;
        case FORTRESS_WAIT_CLOSED:
            if (!takeFinishedScreen()) return;
            mStageEnd = 1;
            // The piece rests in an empty state after reporting the stage's end; it leaves it only
            // when something else sets a new state.
            setState(&uQelDiceMobTobin::stStopped);
            return;
        default: return;
    }
}

void uQelDiceMobTobin::stStopped() {}

// ---- turning ----

void uQelDiceMobTobin::startTurn(f32 degrees, bool fortress) {
    mIdle = 0;
    mTurnGoal = degrees * kVxDegToRad;
    mTurnForFortress = fortress ? 1 : 0;
    // Chooses the motion alone: a piece already within one step still passes through stTurn, which
    // ends on its first call.
    const bool facing = std::fabs(wrapAngle(mTurnGoal - mAngle)) < mTurnStep * kVxDegToRad;
    setMotion(facing ? kMotionTurnFacing : kMotionTurn, KIND_TURN);
    setState(&uQelDiceMobTobin::stTurn);
}

void uQelDiceMobTobin::stTurn() {
    const f32 step = mTurnStep * kVxDegToRad;
    const f32 diff = wrapAngle(mTurnGoal - mAngle);
    // Turns by at most one step per call and stops once less than a step is left, without snapping
    // to the goal. For 20 degrees in steps of 6, 14, 8 and then 2 remain, and the turn ends 2
    // degrees short.
    mAngle += std::clamp(diff, -step, step);
    // Restarts the same motion with a blend, so a long turn keeps its animation going.
    if (isMotionEnd()) changeMotion(mMotion, 10.0f);
    if (std::fabs(wrapAngle(mTurnGoal - mAngle)) >= step) return;
    if (mTurnForFortress) {
        setMotion(kMotionStand, KIND_IDLE);
        mSub = FORTRESS_WAIT_EVENT;
        setState(&uQelDiceMobTobin::stFortress);
    } else {
        enterIdle();
    }
}

// ---- block hit ----

void uQelDiceMobTobin::startBlockHit() {
    mIdle = 0;
    mSub = BLOCK_READY;
    setState(&uQelDiceMobTobin::stBlockHit);
}

void uQelDiceMobTobin::stBlockHit() {
    switch (mSub) {
        case BLOCK_READY:
            mTimer = 0.0f;
            setMotion(kMotionBlockReady, KIND_ANIM);
            mSub = BLOCK_WAIT;
            return;
        case BLOCK_WAIT:
            mTimer += mDeltaTime;
            if (mTimer < 15.0f) return;
            setMotion(kMotionThrow, KIND_JUMP);
            mTimer = 0.0f;
            mSub = BLOCK_HIT;
            return;
        case BLOCK_HIT:
            mTimer += mDeltaTime;
            if (mTimer < 12.0f) return;
            // 3 stands for a block that was hit and has to finish; without a course the answer is
            // 2, which the result step handles as no hit.
            mBlockAnswered = static_cast<u8>(
                mpCourse ? mpCourse->hitBlock(mSquare, cQelDiceCourse::kKindLucky, mBlockKind, mBlockMedals) : 2);
            playSound(kSoundBlock);
            mSub = BLOCK_WAIT_RESULT;
            return;
        default: {
            if (mMotionKind != KIND_IDLE && isMotionEnd()) setMotion(kMotionStand, KIND_IDLE);
            // With no block to hit (a stored action over a block already
            // used) there is nothing to wait for and nothing won.
            const bool hit = mBlockAnswered == 3;
            // Holds the command open until the block's own animation is over. A hit can come only
            // from a course, so the pointer needs no test here.
            if (hit && !mpCourse->isBlockFinished(mSquare, cQelDiceCourse::kKindLucky)) return;
            const s32 medals = hit ? mBlockMedals : 0;
            if (mpPayout) mpPayout->mMedalTotal += medals;
            mMedalsGot = hit ? 1 : 0;
            mMedalCount = medals;
            // Reported after the medals are booked, because the next move() may end the turn and
            // close the payout.
            if (mpAction) mpAction->commandDone();
            enterIdle();
            return;
        }
    }
}

void uQelDiceMobTobin::registerProperties(VxPropertyList* list) {
    // The list gets the addresses of the members, so each type tag has to match the type of its
    // member.
    uQelMob::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_uiView", &mView);
    list->addMember<VX_TYPE_S32>(this, "Position", &mSquare);
    list->addMember<VX_TYPE_S32>(this, "Target", &mTarget);
    list->addMember<VX_TYPE_U32>(this, "Little Stars", &mLittleStars);
    list->addMember<VX_TYPE_S32>(this, "m_eReqId", &m_eReqId);
    list->addMember<VX_TYPE_S32>(this, "Param", &mParam);
    list->addMember<VX_TYPE_S32>(this, "m_eDiceId", &m_eDiceId);
    list->addMember<VX_TYPE_S32>(this, "m_eDiceIdFirst", &m_eDiceIdFirst);
    list->addMember<VX_TYPE_F32>(this, "Run Speed", &mRunSpeed);
    list->addMember<VX_TYPE_F32>(this, "Walk Speed", &mWalkSpeed);
    list->addMember<VX_TYPE_F32>(this, "Jump Height", &mJumpHeight);
    list->addMember<VX_TYPE_F32>(this, "Gravity", &mGravity);
    list->addMember<VX_TYPE_F32>(this, "Jump Air Delay", &mJumpAirDelay);
    list->addMember<VX_TYPE_S32>(this, "Landing Time", &mLandingTime);
    list->addMember<VX_TYPE_F32>(this, "Turn Step", &mTurnStep);
    list->addMember<VX_TYPE_F32>(this, "Dice Height", &mDieHeight);
    list->addMember<VX_TYPE_U8>(this, "Debug Move", &mDiceIdDebug);
    list->addMember<VX_TYPE_U8>(this, "Debug JP Rank", &mDebugRank);
    list->addMember<VX_TYPE_S32>(this, "Rank Kind", &mDebugRankKind);
}
