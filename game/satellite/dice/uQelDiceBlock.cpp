/*
 * Steps a block and its medal through two small state machines, one step per call of move. hit
 * only records the medals and raises a flag; the next move in the waiting state acts on it and
 * creates the effect and the medal. From then on the block polls its children through unit links,
 * and an empty link counts as finished, so a lost child cannot stall the sequence. setup has to
 * come before startup, which places the model from the stored values.
 */
#include "game/satellite/dice/uQelDiceBlock.h"

#include <numbers>

#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelNoticeGetMedalDice.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(uQelDiceBlockMedal, uModel, 0);
VX_DTI_DEFINE(uQelDiceBlock, uModel, 0);

namespace {

constexpr const char* kBlockModel = "chr\\obj\\block\\mod\\block";
constexpr const char* kMedalModel = "chr\\obj\\coin\\mod\\coin";
constexpr const char* kMedalMotion = "chr\\obj\\coin\\mot\\sugo\\sugo_coin";
constexpr const char* kHitEffect = "eff\\cmn\\efl\\ef_c_bk02_obj00";

// Block angles are stored in degrees and converted where they are used: 90 becomes about 1.571.
f32 radians(f32 degrees) { return degrees * kVxPi / 180.0f; }

}  // namespace

// ---- medal ----

void uQelDiceBlockMedal::setup(u32 view, const VxVector4& position, f32 rotation, cQelSoundDicegame* sound) {
    // The rotation is already in radians here, unlike the angles given to the block's setup, and
    // startup passes it on unconverted.
    mView = view;
    mMedalPos = position;
    mRotation = rotation;
    mpSound = sound;
}

void uQelDiceBlockMedal::startup() {
    rModel* model = loadModelResource(kMedalModel);
    setModel(model);
    model->release();
    rMotionList* motions = loadMotionListResource(kMedalMotion);
    setMotionList(0, motions);
    // The reference from the load is given up once the slot has its list, as with the model above,
    // so neither pointer may be used after its release.
    motions->release();
    mPos = mMedalPos;
    setAngleY(mRotation);
    setDrawView(mView);
}

// Looks at motion slot 0, so the answer only means something once move has started the jump there;
// STATE_WAIT_JUMP keeps that order.
bool uQelDiceBlockMedal::isJumpOver() { return (getMotionSlot(0).mState & STATE_END) != 0; }

void uQelDiceBlockMedal::playSound(u32 id) {
    if (mpSound) mpSound->play(static_cast<s32>(id));
}

void uQelDiceBlockMedal::move() {
    switch (mState) {
        case STATE_JUMP:
            // createMedal adds the medal hidden, and it appears in the same step that starts its
            // jump.
            setDisplaySwitch(true);
            setMotionSlot0(kJumpMotion, 10.0f, 0.0f, 1.0f, 0);
            playSound(kLandSound);
            mState = STATE_WAIT_JUMP;
            break;
        case STATE_WAIT_JUMP:
            // The flag is not cleared afterwards, so the block may poll isDone any number of
            // frames later.
            if (isJumpOver()) mDone = 1;
            break;
        default: break;
    }
    uModel::move();
}

// ---- block ----

uQelDiceBlock::~uQelDiceBlock() { killChildren(); }

// Links may be empty here: the destructor comes this way even for a block that was never hit.
void uQelDiceBlock::killChildren() {
    qelKillUnit(mEffect);
    qelKillUnit(mMedal);
    qelKillUnit(mNotice);
}

void uQelDiceBlock::setup(u32 view, s32 station, const VxVector4& position, f32 moveAngle, f32 arriveAngle,
                          cQelSoundDicegame* sound) {
    mView = view;
    mStation = station;
    mSquarePos = vxVector(position.x, position.y, position.z);
    // The model hangs 28 units above its square: a square at y = 10 puts it at y = 38. The effect
    // and the medal start from this raised point too.
    mModelPos = vxVector(position.x, position.y + kModelHeight, position.z);
    mMoveAngle = moveAngle;
    mArriveAngle = arriveAngle;
    mpSound = sound;
}

void uQelDiceBlock::startup() {
    rModel* model = loadModelResource(kBlockModel);
    setModel(model);
    model->release();
    mPos = mModelPos;
    setAngleY(radians(mMoveAngle));
    setDrawView(mView);
}

void uQelDiceBlock::hit(s32 blockKind, s32 medals) {
    (void)blockKind;
    // A repeated hit neither restarts the sequence nor changes the medals of the first one.
    if (mHit) return;
    mHit = 1;
    // Only the low byte is kept: 200 stays 200, while 256 becomes 0 and -1 becomes 255.
    mMedals = static_cast<u8>(medals);
}

cUnit* uQelDiceBlock::createEffect(const char* path, const VxVector4& position, f32 rotation) {
    return createDiceEffect(path, position, rotation, mView, mStation);
}

uQelDiceBlockMedal* uQelDiceBlock::createMedal() {
    sUnit* units = sUnit::getInstance();
    // A null result is allowed, since STATE_MEDAL treats a missing medal as landed.
    if (!units) return nullptr;
    auto* m = new uQelDiceBlockMedal();
    // setup and the hiding come before addUnit, so the values are in place whenever the scene
    // starts the medal.
    m->setup(mView, mModelPos, radians(mMoveAngle), mpSound);
    m->setDisplaySwitch(false);
    units->addUnit(kMedalLine, m, QelDiceSeat::groupsOf(mStation));
    return m;
}

cUnit* uQelDiceBlock::createNotice() {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    auto* n = new uQelNoticeGetMedalDiceCommon();
    n->setMedals(mMedals, 0);
    n->setKind(4);
    n->mSize = 2;
    n->setDrawView(mView);
    n->setSeat(mStation);
    units->addUnit(kNoticeLine, n, QelDiceSeat::groupsOf(mStation));
    n->requestOpen();
    return n;
}

bool uQelDiceBlock::isNoticeFinished(cUnit* notice) {
    // The cast is unchecked, so an override of createNotice that returns another type needs its
    // own isNoticeFinished as well.
    return static_cast<uQelNoticeGetMedalDiceCommon*>(notice)->isFinished();
}

void uQelDiceBlock::bookMedals(u32 medals) {
    if (cQelDataSatellite* seat = QelDiceSeat::get(mStation)) seat->addBoardWin(medals);
}

void uQelDiceBlock::move() {
    switch (mState) {
        case STATE_WAIT_HIT:
            if (!mHit) break;
            setDisplaySwitch(false);
            mEffect = createEffect(kHitEffect, mModelPos, radians(mMoveAngle));
            mMedal = createMedal();
            mState = STATE_MEDAL;
            break;
        case STATE_MEDAL: {
            auto* medal = static_cast<uQelDiceBlockMedal*>(mMedal.get());
            // A medal that is gone (or could not be made) counts as landed.
            if (medal && !medal->isDone()) break;
            qelKillUnit(mMedal);
            mNotice = createNotice();
            mState = STATE_NOTICE;
            break;
        }
        case STATE_NOTICE: {
            cUnit* notice = mNotice.get();
            if (notice && !isNoticeFinished(notice)) break;
            qelKillUnit(mNotice);
            // The state changes in the same step, so the medals are booked once per block.
            bookMedals(mMedals);
            mState = STATE_FINISHED;
            break;
        }
        // isFinished turns true one move after the booking, so whoever polls it finds the medals
        // already booked.
        case STATE_FINISHED: mFinished = 1; break;
        default: break;
    }
    uModel::move();
}
