/*
 * Builds the decoration models from constant descriptor rows and keeps their motions going. The
 * derived classes differ only in the row their desc() returns, and startup and move branch on that
 * row's idle kind. setPlacement has to run before startup, which reads the stored view, position
 * and angles. From then on move waits for the running motion to end and picks the next one by the
 * kind, with mControl as the state carried between motions. The opening car at the end is a
 * separate unit that creates its own riders and holds them through links, so that they end with
 * it.
 */
#include "game/satellite/dice/uQelDiceStageObj.h"

#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/dice/QelDiceSeat.h"

VX_DTI_DEFINE(uQelDiceStageObj, uQelModel, 0);

namespace {}  // namespace

// Defines a class's type information and its desc(). The row is taken as variadic arguments
// because the preprocessor splits a braced list at its commas. It is a function static, so the
// returned reference stays valid after the call.
#define QEL_DICE_STAGE_OBJ_DEFINE(Name, ...)                                                                           \
    VX_DTI_DEFINE(Name, uQelDiceStageObj, 0);                                                                          \
    const uQelDiceStageObj::Desc& Name::desc() const {                                                                 \
        static const Desc d = __VA_ARGS__;                                                                             \
        return d;                                                                                                      \
    }

// Rows follow the field order of Desc: model, motion list, idle kind, table, three-angle flag.
// Only IDLE_TABLE reads the table; the other kinds fill it with {0, -1} to complete the row. A
// table row {2, 3} means motion 2 followed by motion 3, while {8, -1} is motion 8 alone.
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage01EdObj,
                          {"st\\sugo\\event\\area01\\mod\\bg_capro\\bg_capro",
                           "st\\sugo\\event\\area01\\mot\\bg_capro\\bg_capro",
                           IDLE_BACKGROUND,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage01Obj01,
                          {"chr\\npc\\moffo\\mod\\moffo_m3",
                           "chr\\npc\\moffo\\mot\\moffo_mob",
                           IDLE_RANDOM3_SNAP,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage01Obj02,
                          {"chr\\pc\\fenna\\mod\\fenna_m3",
                           "chr\\pc\\fenna\\mot\\fenna_mob",
                           IDLE_NONE,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage01Obj03,
                          {"chr\\npc\\ostra\\mod\\ostra_m1",
                           "chr\\npc\\ostra\\mot\\ostra_mob",
                           IDLE_NONE,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage02Obj01,
                          {"chr\\npc\\lanko\\mod\\lanko_m3",
                           "chr\\npc\\lanko\\mot\\lanko_mob",
                           IDLE_NONE,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage02Obj02,
                          {"chr\\npc\\grebo\\mod\\grebo_m3",
                           "chr\\npc\\grebo\\mot\\grebo_mob",
                           IDLE_ALTERNATE,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage02Obj03,
                          {"chr\\npc\\batto\\mod\\batto",
                           "chr\\npc\\batto\\mot\\batto_mob",
                           IDLE_NONE,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage03Obj01,
                          {"chr\\npc\\chirro\\mod\\chirro_m1",
                           "chr\\npc\\chirro\\mot\\chirro_mob",
                           IDLE_RANDOM2,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           true})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage03Obj02,
                          {"chr\\npc\\batto\\mod\\batto",
                           "chr\\npc\\batto\\mot\\batto_mob",
                           IDLE_NONE,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage04Obj01,
                          {"chr\\pc\\garvo\\mod\\garvo_m3",
                           "chr\\pc\\garvo\\mot\\garvo_m3",
                           IDLE_TABLE,
                           {{8, -1}, {21, -1}, {37, -1}, {80, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage04Obj02,
                          {"chr\\pc\\selka\\mod\\selka_m3",
                           "chr\\pc\\selka\\mot\\selka_m3",
                           IDLE_TABLE,
                           {{2, 3}, {8, -1}, {37, -1}, {81, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage04Obj03,
                          {"chr\\pc\\rumbo\\mod\\rumbo_m3",
                           "chr\\pc\\rumbo\\mot\\rumbo_m3",
                           IDLE_TABLE,
                           {{8, -1}, {37, -1}, {38, 39}, {80, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage04Obj04,
                          {"chr\\pc\\pollo\\mod\\pollo_m3",
                           "chr\\pc\\pollo\\mot\\pollo",
                           IDLE_TABLE,
                           {{0, -1}, {14, 15}, {33, -1}, {37, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage04Obj05,
                          {"chr\\npc\\shelby\\mod\\shelby_m3",
                           "chr\\npc\\shelby\\mot\\shelby_mob",
                           IDLE_TABLE,
                           {{0, 1}, {2, -1}, {3, -1}, {4, -1}},
                           false})
QEL_DICE_STAGE_OBJ_DEFINE(uQelDiceStage04Obj06,
                          {"chr\\npc\\moffo\\mod\\moffo_m3",
                           "chr\\npc\\moffo\\mot\\moffo_mob",
                           IDLE_RANDOM3_SNAP,
                           {{0, -1}, {0, -1}, {0, -1}, {0, -1}},
                           false})
#undef QEL_DICE_STAGE_OBJ_DEFINE

const uQelDiceStageObj::Desc& uQelDiceStageObj::desc() const {
    // Fallback row for an object whose class does not override desc(); IDLE_NONE makes move leave
    // its motion alone.
    static const Desc d = {"", "", IDLE_NONE, {{0, -1}, {0, -1}, {0, -1}, {0, -1}}, false};
    return d;
}

// Only stores the values; the model is not touched until startup applies them. A call after
// startup changes the position only when a snapping idle next returns to mStoredPos, and the view
// and angles not at all.
void uQelDiceStageObj::setPlacement(const Placement& p) {
    mDrawView = p.mView;
    mStation = p.mStation;
    mStoredPos = vxVector(p.mPosition.x, p.mPosition.y, p.mPosition.z);
    mDirection = p.mAngle;
}

// Each resource is handed to the model first and the local reference is released after that, so
// the local pointers must not be used past their release.
void uQelDiceStageObj::loadResources() {
    const Desc& d = desc();
    rModel* model = loadModelResource(d.mModel);
    setModel(model);
    model->release();
    rMotionList* list = loadMotionListResource(d.mMotionList);
    setMotionList(0, list);
    list->release();
}

// Records the motion number before starting it, so getCurrentMotion() reports the motion last
// requested through here.
void uQelDiceStageObj::playMotion(u32 motion) {
    mCurrent = motion;
    changeMotion(motion, 10.0f, 0.0f, 1.0f, 0);
}

bool uQelDiceStageObj::isMotionOver() { return (getMotionSlot(0).mState & STATE_END) != 0; }

u32 uQelDiceStageObj::drawRandom() { return gRandom.next(); }

// Starts a motion by the idle kind, for startup and again for table idles in move. For a table the
// low two bits of the draw select one of the four rows: a draw of 6 gives entry 2, which for
// uQelDiceStage04Obj02 is {37, -1}, so motion 37 plays. mEntry is kept because move looks up the
// follow-up in the same row.
void uQelDiceStageObj::chooseEntry() {
    const Desc& d = desc();
    switch (d.mIdle) {
        case IDLE_RANDOM3_SNAP: playMotion(drawRandom() % 3); break;
        case IDLE_RANDOM2: playMotion(drawRandom() & 1); break;
        case IDLE_TABLE:
            mEntry = static_cast<s32>(drawRandom() & 3);
            playMotion(static_cast<u32>(d.mTable[mEntry][0]));
            break;
        default: playMotion(0); break;
    }
}

// Resources come first, since the motions started below are taken from the list loaded there.
void uQelDiceStageObj::startup() {
    loadResources();
    setDrawView(mDrawView);
    const Desc& d = desc();
    // The background prop leaves here with motion 0 running, so its placement position and angles,
    // part motion and draw layer are never applied.
    if (d.mIdle == IDLE_BACKGROUND) {
        playMotion(0);
        return;
    }
    chooseEntry();
    mPos = mStoredPos;
    // Placement angles are in degrees and the model takes radians. Without the flag only y is
    // used, and x and z of the placement are ignored.
    if (d.mThreeAngles)
        setAngle(vxVector(mDirection.x * kVxDegToRad, mDirection.y * kVxDegToRad, mDirection.z * kVxDegToRad));
    else
        setAngleY(mDirection.y * kVxDegToRad);
    setPartMotion(101);
    setPartAnimation(true);
    mDrawMode = kDrawLayer;
}

// Other events and other idle kinds are ignored. Motion 1 then stays the last one, because move
// picks no successor for the background kind.
void uQelDiceStageObj::onStageEvent(s32 event) {
    if (event == 0 && desc().mIdle == IDLE_BACKGROUND) playMotion(1);
}

// The base step runs first, so the end test below sees the motion state as that step left it.
// Until the motion has ended nothing more is done.
void uQelDiceStageObj::move() {
    uQelModel::move();
    const Desc& d = desc();
    if (d.mIdle == IDLE_NONE || d.mIdle == IDLE_BACKGROUND || !isMotionOver()) return;
    switch (d.mIdle) {
        case IDLE_RANDOM3_SNAP:
            // A nonzero mControl, settable through setControl, holds the random idles: the ended
            // motion gets no successor until it is zero again.
            if (mControl != 0) return;
            playMotion(drawRandom() % 3);
            // Drops any displacement mPos has picked up, so repeated motions cannot carry the
            // character away from its square.
            mPos = mStoredPos;
            break;
        case IDLE_RANDOM2:
            if (mControl != 0) return;
            playMotion(drawRandom() & 1);
            break;
        // Startup began with motion 0 and mControl 0, so the first end leads to motion 1, the next
        // back to motion 0. mControl names the motion now playing; with any other value neither
        // branch runs.
        case IDLE_ALTERNATE:
            if (mControl == 0) {
                playMotion(1);
                mControl = 1;
            } else if (mControl == 1) {
                playMotion(0);
                mControl = 0;
            }
            break;
        case IDLE_TABLE:
            // The follow-up comes from the row whose lead has just ended. A row with -1 has none
            // and goes straight to a new draw: {8, -1} plays 8, then chooseEntry picks again.
            if (mControl == 0 && d.mTable[mEntry][1] >= 0) {
                playMotion(static_cast<u32>(d.mTable[mEntry][1]));
                mControl = 1;
            } else if (mControl == 0 || mControl == 1) {
                chooseEntry();
            }
            break;
        default: break;
    }
}

// ---- the opening car ----

VX_DTI_DEFINE(uQelDiceStage01OpObj, uModel, 0);

// Covers a car destroyed without kill(). After a kill() the links are already empty and this does
// nothing.
uQelDiceStage01OpObj::~uQelDiceStage01OpObj() { killRiders(); }

void uQelDiceStage01OpObj::setPlacement(u32 view, s32 station) {
    mView = view;
    mStation = station;
}

// Clearing each link after the kill makes a second call harmless, which matters because both
// kill() and the destructor come here.
void uQelDiceStage01OpObj::killRiders() {
    for (UnitLink& r : mRiders) {
        if (cUnit* u = r.get()) u->kill();
        r.set(nullptr);
    }
}

void uQelDiceStage01OpObj::kill() {
    killRiders();
    uModel::kill();
}

// Needs setPlacement first: the view is given to the car and its riders, and the station selects
// the riders' unit groups.
void uQelDiceStage01OpObj::startup() {
    // Column 0 is the model, column 1 the motion list. The row order is also the index getRider()
    // takes, so 1 is the selka model.
    static const char* const kRiderModels[kRiders][2] = {
        {"chr\\pc\\garvo\\mod\\garvo_m3", "st\\sugo\\event\\area01\\mot\\garvo\\mot\\area01_garvo"},
        {"chr\\pc\\selka\\mod\\selka_m3", "st\\sugo\\event\\area01\\mot\\selka\\mot\\area01_selka"},
        {"chr\\pc\\rumbo\\mod\\rumbo_m3", "st\\sugo\\event\\area01\\mot\\rumbo\\area01_rumbo"},
    };
    rModel* model = loadModelResource("st\\sugo\\event\\area01\\mod\\car\\car");
    setModel(model);
    model->release();
    rMotionList* list = loadMotionListResource("st\\sugo\\event\\area01\\mot\\car\\area01_car");
    setMotionList(0, list);
    list->release();
    setDrawView(mView);
    setMotionSlot0(0, 10.0f, 0.0f, 1.0f, 0);
    sUnit* units = sUnit::getInstance();
    // Riders are units of their own, not parts of the car model. They start motion 0 with the same
    // parameters as the car and in the same call, which keeps the four motions in step.
    for (u32 i = 0; i < kRiders; ++i) {
        rModel* riderModel = loadModelResource(kRiderModels[i][0]);
        rMotionList* riderMotions = loadMotionListResource(kRiderModels[i][1]);
        auto* rider = new uQelModel();
        rider->setModel(riderModel);
        rider->setMotionList(0, riderMotions);
        riderModel->release();
        riderMotions->release();
        rider->setDrawView(mView);
        if (units) units->addUnit(12, rider, QelDiceSeat::groupsOf(mStation));
        rider->changeMotion(0, 10.0f, 0.0f, 1.0f, 0);
        rider->setPartMotion(101);
        mRiders[i] = rider;
    }
}
