#pragma once
// The sea battle's ships on the center display. Battle ships (one per
// playable character, its rider aboard) sail in to a circle of radius 69
// round the Murk (the wheel's rim, which they ride over), sway about their
// arrival angle, and on the mode's order fire a shell at the centre; the
// mode counts the hit once the shell has come within 10 of the centre.
// Each shot starts with a launch effect at the muzzle and ends with a hit
// effect where the shell lands; every ship draws its wake. Clear ships sail in from the side after a won battle and
// circle the centre. Missing models and effect lists are reported and leave
// a ship's course and its shot as they are, without anything drawn. Frame
// thread only.

#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"

class rEffectList;
class rModel;

// An effect of the sea battle's ships on the effect line with the owner's
// views and groups (or the groups given), attached to the owner's joint
// when one is given; null (reported) without its effect list.
cUnit* qelShipEffect(uModel* owner, const char* path, s32 joint, u64 groups = 0);

class uQelEmergencyCenterBattleShip : public uModel {
    VX_DTI_DECLARE(uQelEmergencyCenterBattleShip)

public:
    enum Action : s32 { ACTION_ARRIVE = 0, ACTION_SWAY = 1, ACTION_ATTACK = 2 };
    struct Kind {
        s32 partBit;
        f32 startAngle;
        const char* riderModel;
        const char* riderMotions;
    };
    static const Kind kKinds[4];

    ~uQelEmergencyCenterBattleShip() override;
    void startup() override;
    void move() override;

    void attack();
    void setIdle();
    bool hasArrived() const { return mAction != ACTION_ARRIVE; }
    bool isIdle() const { return mAction == ACTION_SWAY; }
    bool hasHit() const { return mAction == ACTION_ATTACK && mActionCount >= 15; }
    static s32 getIdleMotion() { return 11; }
    static s32 getAttackMotion() { return 13; }

    static constexpr const char* kWakeList = "eff\\kinkyu\\efl\\ef_kinkyu_wt01_ship01";
    static constexpr const char* kLaunchList = "eff\\kinkyu\\efl\\ef_kinkyu_bm00";
    static constexpr const char* kHitList = "eff\\kinkyu\\efl\\ef_kinkyu_bm00_hit";
    static constexpr const char* kShellModel = "ct\\kinkyu\\mod\\tama\\mod\\tama";
    static constexpr u64 kHitGroups = 0x400000;
    // As the ships are drawn: three times their model's size, so that each
    // reads as a ship from across the cabinet, and on the water over the
    // wheel's rim (its pockets stand at -1500), under the shells and the
    // balls, so that they stay in sight when they reach their circle.
    static constexpr f32 kDrawScale = 3.0f;
    // The rider's size as drawn, of its own (the ship's scale taken in).
    static constexpr f32 kRiderScale = 1.5f;
    static constexpr f32 kWaterZ = -1497.0f;

    UnitLink mRider, mShell, mWake, mLaunchFx, mHitFx;
    rModel* mpShellModel = nullptr;
    rEffectList* mpLaunchList = nullptr;
    f32 mShellVel[4] = {};
    f32 mShellPos[3] = {};
    s32 mAction = ACTION_ARRIVE;
    s32 mActionCount = 0;
    s32 mShowDelay = 2;
    f32 mBaseAngle = 0.0f;
    f32 mAngle = 0.0f;
    f32 mHeadingBase = 180.0f;
    f32 mHeading = 0.0f;
    f32 mRadius = 95.0f;
    f32 mSwaySpeed = 0.0f;
    f32 mSwayTarget = 0.0f;

protected:
    uQelEmergencyCenterBattleShip() = default;
    virtual u32 kindIndex() const = 0;

private:
    void setAction(s32 a);
    void sway();
    void stepShot();
};

class uQelEmergencyCenterBattleShipTobin : public uQelEmergencyCenterBattleShip {
    VX_DTI_DECLARE(uQelEmergencyCenterBattleShipTobin)
    u32 kindIndex() const override { return 0; }
};
class uQelEmergencyCenterBattleShipGarvo : public uQelEmergencyCenterBattleShip {
    VX_DTI_DECLARE(uQelEmergencyCenterBattleShipGarvo)
    u32 kindIndex() const override { return 1; }
};
class uQelEmergencyCenterBattleShipSelka : public uQelEmergencyCenterBattleShip {
    VX_DTI_DECLARE(uQelEmergencyCenterBattleShipSelka)
    u32 kindIndex() const override { return 2; }
};
class uQelEmergencyCenterBattleShipRumbo : public uQelEmergencyCenterBattleShip {
    VX_DTI_DECLARE(uQelEmergencyCenterBattleShipRumbo)
    u32 kindIndex() const override { return 3; }
};

// A ship of the clear parade: sails in along x from -75, then circles the
// centre at radius 65, one turn every 1800 frames.
class uQelEmergencyCenterClearShip : public uModel {
    VX_DTI_DECLARE(uQelEmergencyCenterClearShip)

public:
    ~uQelEmergencyCenterClearShip() override;
    void startup() override;
    void move() override;

    static constexpr const char* kWakeList = "eff\\kinkyu\\efl\\ef_kinkyu_wt02_ship00";

    UnitLink mRider[4];
    UnitLink mWake;
    s32 mAction = 0;
    s32 mCount = 0;
    s32 mShowDelay = 2;
    f32 mAngle = 0.0f;
    f32 mHeading = 0.0f;
    f32 mRadius = 0.0f;
    f32 mHeight = -7490.0f;

protected:
    uQelEmergencyCenterClearShip() = default;
    virtual const char* shipModel() const = 0;
    virtual const char* shipMotions() const { return nullptr; }
    virtual f32 startHeading() const { return 90.0f; }
    virtual f32 circlingOffset() const { return 180.0f; }
    virtual const char* wakeList() const { return kWakeList; }
    virtual s32 wakeJoint() const { return 1; }
    virtual void makeRiders() = 0;
    void addRider(u32 slot, const char* model, const char* motions, s32 joint, u32 motion, f32 turn = 0.0f,
                  f32 lift = 0.0f);
};

class uQelEmergencyCenterMurkShip : public uQelEmergencyCenterClearShip {
    VX_DTI_DECLARE(uQelEmergencyCenterMurkShip)
    const char* shipModel() const override { return "ct\\kinkyu\\mod\\murk_ship\\murk_ship"; }
    void makeRiders() override;
};
class uQelEmergencyCenterSalvageShip : public uQelEmergencyCenterClearShip {
    VX_DTI_DECLARE(uQelEmergencyCenterSalvageShip)
    const char* shipModel() const override { return "ct\\kinkyu\\mod\\salvage_ship\\salvage_ship"; }
    s32 wakeJoint() const override { return 8; }
    void makeRiders() override;
};
class uQelEmergencyCenterSubmarineShip : public uQelEmergencyCenterClearShip {
    VX_DTI_DECLARE(uQelEmergencyCenterSubmarineShip)
    const char* shipModel() const override { return "ct\\kinkyu\\mod\\submarine_ship\\submarine_ship"; }
    void makeRiders() override;
};
class uQelEmergencyCenterWhiteShip : public uQelEmergencyCenterClearShip {
    VX_DTI_DECLARE(uQelEmergencyCenterWhiteShip)
    const char* shipModel() const override { return "ct\\kinkyu\\mod\\white_ship\\white_ship"; }
    const char* shipMotions() const override { return "ct\\kinkyu\\mot\\battle_ship\\battle_ship"; }
    f32 startHeading() const override { return 0.0f; }
    f32 circlingOffset() const override { return 90.0f; }
    const char* wakeList() const override { return "eff\\kinkyu\\efl\\ef_kinkyu_wt02_ship02"; }
    s32 wakeJoint() const override { return 2; }
    void makeRiders() override;
};
