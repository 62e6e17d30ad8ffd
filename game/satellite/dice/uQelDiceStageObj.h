#pragma once
// The decoration models of the dice areas: characters and props that idle
// on the board. Every member is the same model unit told apart by a row of
// one table: its model, its motion list, its first motion and what it does
// when a motion ends. The stage creates them hidden with a placement
// record and shows them with itself; the area-1 background prop answers the
// stage's event 0 with its motion 1. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class uQelDiceStageObj : public uQelModel {
    VX_DTI_DECLARE(uQelDiceStageObj)

public:
    enum eIdle : s32 {
        IDLE_NONE,  // first motion 0, nothing at the end of a motion
        IDLE_RANDOM3_SNAP,  // random mod 3, back to the stored position each time
        IDLE_ALTERNATE,  // motions 1 and 0 in turn
        IDLE_RANDOM2,  // random & 1
        IDLE_TABLE,  // an entry of four (lead, follow-up) drawn by random & 3
        IDLE_BACKGROUND,  // the area-1 background: no position, no idle
    };
    struct Desc {
        const char* mModel;
        const char* mMotionList;
        eIdle mIdle;
        s32 mTable[4][2];  // lead, follow-up (-1 none)
        bool mThreeAngles;
    };
    struct Placement {
        u32 mView;
        s32 mStation;
        VxVector4 mPosition;
        VxVector4 mAngle;  // degrees: y only, or x, y, z for three angles
    };
    static constexpr u32 kDrawLayer = 9;

    void setPlacement(const Placement& p);
    void startup() override;
    void move() override;
    // Stage event 0 (the background prop's motion 1).
    virtual void onStageEvent(s32 event);

    virtual const Desc& desc() const;
    s32 getControl() const { return mControl; }
    void setControl(s32 control) { mControl = control; }
    s32 getEntry() const { return mEntry; }
    u32 getCurrentMotion() const { return mCurrent; }
    const VxVector4& getStoredPosition() const { return mStoredPos; }

protected:
    virtual void loadResources();
    virtual void playMotion(u32 motion);
    virtual bool isMotionOver();
    virtual u32 drawRandom();

private:
    void chooseEntry();

    u32 mDrawView = 0;
    s32 mStation = -1;
    VxVector4 mStoredPos{};
    VxVector4 mDirection{};
    s32 mControl = 0;
    s32 mEntry = 0;
    f32 mTimer = 0.0f;
    u32 mCurrent = 0;
};

#define QEL_DICE_STAGE_OBJ(Name)                                                                                       \
    class Name : public uQelDiceStageObj {                                                                             \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    public:                                                                                                            \
        const Desc& desc() const override;                                                                             \
    }

QEL_DICE_STAGE_OBJ(uQelDiceStage01EdObj);
QEL_DICE_STAGE_OBJ(uQelDiceStage01Obj01);
QEL_DICE_STAGE_OBJ(uQelDiceStage01Obj02);
QEL_DICE_STAGE_OBJ(uQelDiceStage01Obj03);
QEL_DICE_STAGE_OBJ(uQelDiceStage02Obj01);
QEL_DICE_STAGE_OBJ(uQelDiceStage02Obj02);
QEL_DICE_STAGE_OBJ(uQelDiceStage02Obj03);
QEL_DICE_STAGE_OBJ(uQelDiceStage03Obj01);
QEL_DICE_STAGE_OBJ(uQelDiceStage03Obj02);
QEL_DICE_STAGE_OBJ(uQelDiceStage04Obj01);
QEL_DICE_STAGE_OBJ(uQelDiceStage04Obj02);
QEL_DICE_STAGE_OBJ(uQelDiceStage04Obj03);
QEL_DICE_STAGE_OBJ(uQelDiceStage04Obj04);
QEL_DICE_STAGE_OBJ(uQelDiceStage04Obj05);
QEL_DICE_STAGE_OBJ(uQelDiceStage04Obj06);

// The opening car of area 1 with its three riders, which the piece shows
// when it arrives on the board. Killing it kills its riders.
class uQelDiceStage01OpObj : public uModel {
    VX_DTI_DECLARE(uQelDiceStage01OpObj)

public:
    static constexpr u32 kRiders = 3;
    ~uQelDiceStage01OpObj() override;
    void setPlacement(u32 view, s32 station);
    void startup() override;
    void kill() override;
    cUnit* getRider(u32 i) const { return i < kRiders ? mRiders[i].get() : nullptr; }

private:
    void killRiders();
    u32 mView = 0;
    s32 mStation = 0;
    UnitLink mRiders[kRiders];
};
