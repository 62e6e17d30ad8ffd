#pragma once
// The common base of the boss battle's actors on the center display: the
// four characters and the boss. Every actor stands on a circle around the
// stage's centre, seen from above: an angle in degrees, a radius and a
// depth. The direction bit says which way round it walks (set: towards
// growing angles).
//
// The actors read and write the boss life in the common block through the
// center data object given to them. Frame thread only.

#include "engine/math/VxConstants.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cQelDataCenter;
class cQelSoundCenter;
class cResource;
class VxDTI;
class rModel;
class rMotionList;
class rEffectList;
class uQelModel;

class uQelBossBattleUnitBase : public cUnit {
    VX_DTI_DECLARE(uQelBossBattleUnitBase)

public:
    enum : u32 {
        F_DONE = 1u << 0,
        F_DIRECTION = 1u << 1,
        F_CAUGHT_UP = 1u << 2,
        F_TURNED = 1u << 3,
        F_CHAIN = 1u << 5,
        F_RAGE = 1u << 6,
        F_DIGEST = 1u << 7,
        F_DEFEATED = 1u << 8,
    };
    static constexpr u32 kFullLife = 24;
    static constexpr u64 kGroups = 0x200000;

    explicit uQelBossBattleUnitBase(bool direction = false);

    virtual f32 getAngle() const { return mAngle; }
    virtual f32 getTailOffset() const { return 0.0f; }
    virtual f32 getTailAngle() const { return 0.0f; }

    bool isDone() const { return (mBattleFlags & F_DONE) != 0; }
    bool hasFlag(u32 f) const { return (mBattleFlags & f) != 0; }
    bool isGrowing() const { return (mBattleFlags & F_DIRECTION) != 0; }
    // Moves the angle by speed in the unit's direction, kept within the circle.
    void turn(f32 speed);
    void setData(cQelDataCenter* data) { mpData = data; }
    cQelDataCenter* getData() const { return mpData; }
    // The boss life of the common block (full life while there is no data).
    u32 getLife() const;
    void setLife(u32 life);

    // A resource by path and class; one the resource set does not hold is
    // named on stderr and left out, so the battle runs on without drawing it.
    static cResource* loadResource(const VxDTI* type, const char* path);
    static void releaseResource(cResource* r);
    // Kills the linked unit, if any, and empties the link.
    static void killLink(UnitLink& link);

    u32 mBattleFlags = 0;
    // The action being played, the one before it, the one asked for next and
    // the step inside the action (each action starts at its first phase; the
    // units name the rest).
    static constexpr s32 kFirstPhase = 0;
    static constexpr s32 kNoAction = -1;
    s32 mAction = kNoAction;
    s32 mPrevAction = kNoAction;
    s32 mRequestedAction = kNoAction;
    s32 mActionPhase = kFirstPhase;
    // Frames until the models are made drawable.
    s32 mShowDelay = 0;
    f32 mAngle = 0.0f;
    f32 mDepth = 0.0f;
    f32 mRadius = 0.0f;
    f32 mSpeed = 0.0f;
    f32 mHomeDepth = 0.0f;
    cQelSoundCenter* mpSound = nullptr;

protected:
    // The entry of a newly asked-for action.
    virtual void enterAction(s32) {}
    // Counts the show delay down: true in the frame it runs out.
    bool countShowDelay() { return mShowDelay > 0 && --mShowDelay == 0; }
    // Enters the asked-for action when it differs from the current one.
    void changeAction();
    void setFlagBit(u32 f, bool on) { mBattleFlags = on ? (mBattleFlags | f) : (mBattleFlags & ~f); }
    // A model unit on move line 12, not drawable yet; null without the model.
    static uQelModel* createModel(rModel* model, rMotionList* motions, f32 scale);
    // Starts a motion on the model; nothing without one.
    static void playMotion(cUnit* model, s32 motion, f32 blend, f32 frame, f32 speed);
    // A model without a running motion counts as ended, so the actions run
    // on without content.
    static bool isMotionEnd(cUnit* model);
    static f32 getMotionFrame(cUnit* model);
    // Position (cos a x r, sin a x r, depth), Euler angles in degrees.
    static void place(cUnit* model, f32 angleDeg, f32 radius, f32 depth, f32 rx, f32 ry, f32 rz, f32 sx, f32 sy,
                      f32 sz);
    // An effect unit playing the list, attached to the unit when given; null
    // without the list.
    static cUnit* spawnEffect(rEffectList* list, cUnit* attach);
    void playSe(s32 n);
    void stopSe(s32 n);

    cQelDataCenter* mpData = nullptr;
    bool mSoundOn = false;
};
