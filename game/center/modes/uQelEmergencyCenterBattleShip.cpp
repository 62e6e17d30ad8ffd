/*
 * Moves the ships of a sea battle on the center display. A battle ship glides in to its ring,
 * sways there and, once attack() is called, fires a shell at the centre; a clear ship sails in
 * along a straight line and then circles. Riders, wakes, shells and effects are separate units
 * held through links, so the ships show them, replace them and kill them in their destructors.
 * Shared helpers look up resources, add effects and convert angle and radius into a position.
 */
#include "game/center/modes/uQelEmergencyCenterBattleShip.h"

#include <cmath>
#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"
#include "engine/model/rModel.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"

VX_DTI_DEFINE(uQelEmergencyCenterBattleShip, uModel, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelEmergencyCenterBattleShipTobin, uQelEmergencyCenterBattleShip, 0);
VX_DTI_DEFINE(uQelEmergencyCenterBattleShipGarvo, uQelEmergencyCenterBattleShip, 0);
VX_DTI_DEFINE(uQelEmergencyCenterBattleShipSelka, uQelEmergencyCenterBattleShip, 0);
VX_DTI_DEFINE(uQelEmergencyCenterBattleShipRumbo, uQelEmergencyCenterBattleShip, 0);
VX_DTI_DEFINE(uQelEmergencyCenterClearShip, uModel, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelEmergencyCenterMurkShip, uQelEmergencyCenterClearShip, 0);
VX_DTI_DEFINE(uQelEmergencyCenterSalvageShip, uQelEmergencyCenterClearShip, 0);
VX_DTI_DEFINE(uQelEmergencyCenterSubmarineShip, uQelEmergencyCenterClearShip, 0);
VX_DTI_DEFINE(uQelEmergencyCenterWhiteShip, uQelEmergencyCenterClearShip, 0);

namespace {
// Compared with a squared speed in stepShot(), below which a shell counts as stopped.
constexpr f32 kEmergencyCenterBattleShipShortest = kVxEpsilon;
// In each pair the model path comes first and the motion list second.
constexpr const char* kTobin[2] = {"chr\\pc\\tobin\\mod\\tobin_m3", "chr\\pc\\tobin\\mot_60fps\\tobin_m3_60f"};
constexpr const char* kGarvo[2] = {"chr\\pc\\garvo\\mod\\garvo_m3", "chr\\pc\\garvo\\mot_60fps\\garvo_m3_60f"};
constexpr const char* kSelka[2] = {"chr\\pc\\selka\\mod\\selka_m3", "chr\\pc\\selka\\mot_60fps\\selka_m3_60f"};
constexpr const char* kRumbo[2] = {"chr\\pc\\rumbo\\mod\\rumbo_m3", "chr\\pc\\rumbo\\mot_60fps\\rumbo_m3_60f"};

uModel* modelOf(const UnitLink& l) {
    cUnit* u = l.get();
    return u ? u->as<uModel>() : nullptr;
}

// Angles are in degrees and are turned into radians here. The model must not be null.
void place(uModel* m, f32 angle, f32 radius, f32 z, f32 heading) {
    m->mPos = VxVector4{std::cos(angle * kVxDegToRad) * radius, std::sin(angle * kVxDegToRad) * radius, z, 0.0f};
    m->setAngle(VxVector4{90.0f * kVxDegToRad, heading * kVxDegToRad, 0.0f, 0.0f});
}

// A rider on a ship's joint, on the display line with the ship's views and
// groups, hidden until the ship shows.
uModel* newRider(uModel* ship, const char* model, const char* motions, s32 joint, u32 motion) {
    auto* r = new uModel();
    qelCenterUnits::bindModel(r, model, motions);
    r->mScale = VxVector4{0.65f, 0.65f, 0.65f, 0.0f};
    r->setDraw(false);
    // A rider that could not be added yields null, and the ship then sails without it.
    if (!qelCenterUnits::addChild(ship, r, qelCenterUnits::kLineDisplay)) return nullptr;
    r->setParent(ship, joint);
    qelCenterUnits::playMotion(r, motion, 10.0f);
    return r;
}
}  // namespace

// Picked by kindIndex(). The start angles lie 90 degrees apart, so the four ships come in from
// different sides.
const uQelEmergencyCenterBattleShip::Kind uQelEmergencyCenterBattleShip::kKinds[4] = {
    {1, 150.0f, kTobin[0], kTobin[1]},
    {3, 240.0f, kGarvo[0], kGarvo[1]},
    {4, 330.0f, kSelka[0], kSelka[1]},
    {2, 60.0f, kRumbo[0], kRumbo[1]},
};

namespace battle_ship_fx {
// The resource of that class at the path, looked up; reported when missing.
cResource* shipResource(const VxDTI* type, const char* path) {
    // The caller owns the reference it gets and has to release it.
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(type, path, sResource::REQ_LOOKUP) : nullptr;
    // A resource of another class at that path is given back and then reported as missing, so
    // callers can cast the result.
    if (r && !r->isKindOf(type)) {
        r->release();
        r = nullptr;
    }
    if (!r && resources) qelCenterUnits::reportMissing("sea battle", path);
    return r;
}

// Returns null without a list or a unit manager, or when the unit is refused. A negative joint
// leaves the effect unattached, and groups of 0 stand for the owner's groups.
cUnit* addEffect(uModel* owner, rEffectList* list, s32 joint, u64 groups) {
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return nullptr;
    auto* effect = new uEffect();
    effect->setEffectList(list);
    if (owner) {
        effect->setDrawView(owner->getDrawView());
        if (joint >= 0) effect->setParent(owner, joint);
    }
    if (!units->addUnit(qelCenterUnits::kLineEffect, effect, groups ? groups : owner ? owner->getUnitGroup() : 0)) {
        // A refused unit has no other owner, so it is deleted here.
        delete effect;
        return nullptr;
    }
    return effect;
}
}  // namespace battle_ship_fx

using namespace battle_ship_fx;

cUnit* qelShipEffect(uModel* owner, const char* path, s32 joint, u64 groups) {
    auto* list = static_cast<rEffectList*>(shipResource(&rEffectList::DTI, path));
    cUnit* effect = addEffect(owner, list, joint, groups);
    // Gives back the reference from shipResource(), whether or not an effect came of it.
    if (list) list->release();
    return effect;
}

namespace {
template <class T>
void releaseHeld(T*& r) {
    if (r) r->release();
    r = nullptr;
}
}  // namespace

// ---- Battle ships ----

uQelEmergencyCenterBattleShip::~uQelEmergencyCenterBattleShip() {
    // These are units of their own and would otherwise outlive the ship.
    for (UnitLink* l : {&mRider, &mShell, &mWake, &mLaunchFx, &mHitFx})
        if (cUnit* u = l->get()) u->kill();
    releaseHeld(mpShellModel);
    releaseHeld(mpLaunchList);
}

void uQelEmergencyCenterBattleShip::startup() {
    mShowDelay = 2;
    qelCenterUnits::bindModel(this, "ct\\kinkyu\\mod\\battle_ship\\battle_ship",
                              "ct\\kinkyu\\mot\\battle_ship\\battle_ship");
    qelCenterUnits::playMotion(this, 0, 10.0f);
    mOrder = 2;
    mScale = VxVector4{kDrawScale, kDrawScale, kDrawScale, 0.0f};
    // Leaves just part 0 and, further down, the part that belongs to this kind of ship.
    setAllParts(false);
    setPartDisp(0, true);
    setDraw(false);
    mWake = qelShipEffect(this, kWakeList, 1);
    // The launch effect and the shell model are held for the ship's life, so a shot needs no
    // lookup for them; the destructor releases them.
    if (!mpLaunchList) mpLaunchList = static_cast<rEffectList*>(shipResource(&rEffectList::DTI, kLaunchList));
    if (!mpShellModel) mpShellModel = static_cast<rModel*>(shipResource(&rModel::DTI, kShellModel));
    // The mask keeps the index within the four entries.
    const Kind& k = kKinds[kindIndex() & 3];
    setPartDisp(static_cast<u32>(k.partBit), true);
    mAngle = mBaseAngle = k.startAngle;
    // The heading at the start of the arrival, opposite to the ship's own angle: a ship at 150
    // heads 330, towards the centre.
    mHeadingBase = k.startAngle + 180.0f;
    mRider = newRider(this, k.riderModel, k.riderMotions, 6, static_cast<u32>(getIdleMotion()));
    // The rider takes the ship's scale: it stands on the deck at half the
    // ship's, over the sail of its colour.
    if (uModel* r = modelOf(mRider)) r->mScale = vxScale(r->mScale, kRiderScale / kDrawScale);
}

// The count restarts just on a change of action. A second attack() during an attack therefore
// replays the rider's motion but fires no new shot; setIdle() has to come in between.
void uQelEmergencyCenterBattleShip::setAction(s32 a) {
    if (a != mAction) mActionCount = 0;
    mAction = a;
}

void uQelEmergencyCenterBattleShip::attack() {
    setAction(ACTION_ATTACK);
    if (uModel* r = modelOf(mRider)) qelCenterUnits::playMotion(r, static_cast<u32>(getAttackMotion()), 10.0f);
}

void uQelEmergencyCenterBattleShip::setIdle() {
    setAction(ACTION_SWAY);
    if (uModel* r = modelOf(mRider)) qelCenterUnits::playMotion(r, static_cast<u32>(getIdleMotion()), 10.0f);
}

// Swings the ship about mBaseAngle like a slow pendulum. The speed settles near 0.05 degrees a
// frame; once the ship is 10 degrees out the target flips, and the speed changes by 0.001 a frame,
// so it takes about 50 frames to turn round and overshoots a little. The heading takes the same
// steps and keeps its relation to the angle.
void uQelEmergencyCenterBattleShip::sway() {
    mAngle += mSwaySpeed;
    mHeading += mSwaySpeed;
    if (mSwaySpeed >= 0.0f) {
        if (mSwayTarget > 0.0f) {
            mSwaySpeed += mSwaySpeed > 0.05f ? -0.001f : 0.001f;
            if (mAngle >= mBaseAngle + mSwayTarget) mSwayTarget = -10.0f;
        } else {
            mSwaySpeed -= 0.001f;
        }
    } else {
        if (mSwayTarget < 0.0f) {
            mSwaySpeed += mSwaySpeed < -0.05f ? 0.001f : -0.001f;
            if (mAngle <= mBaseAngle + mSwayTarget) mSwayTarget = 10.0f;
        } else {
            mSwaySpeed += 0.001f;
        }
    }
}

// Fires one shot, with mActionCount as its state: 0 waits for the rider and launches, 1 is the
// flight, and from 15 up it counts the frames since the hit.
void uQelEmergencyCenterBattleShip::stepShot() {
    if (mActionCount == 0) {
        uModel* rider = modelOf(mRider);
        // The shot leaves when the rider's attack motion is over, or at once if there is no rider.
        if (rider && !qelCenterUnits::isMotionOver(rider)) return;
        if (cUnit* old = mShell.get()) old->kill();
        f32 x = std::cos(mAngle * kVxDegToRad) * mRadius;
        f32 y = std::sin(mAngle * kVxDegToRad) * mRadius;
        qelCenterUnits::jointXY(this, 4, &x, &y);
        qelCenterUnits::aimAtCentre(x, y, mShellPos, mShellVel);
        if (mpShellModel) {
            auto* shell = new uModel();
            shell->setModel(mpShellModel);
            shell->mScale = VxVector4{2.5f, 2.5f, 2.5f, 0.0f};
            shell->mPos = VxVector4{mShellPos[0], mShellPos[1], mShellPos[2], 0.0f};
            // The flight is reckoned in mShellPos and mShellVel, so the shot still lands and shows
            // its hit if there is no shell model.
            if (qelCenterUnits::addChild(this, shell, qelCenterUnits::kLineDisplay)) mShell = shell;
        }
        if (cUnit* old = mLaunchFx.get()) old->kill();
        mLaunchFx = addEffect(this, mpLaunchList, 5, 0);
        if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) {
            s->stopEventSe(9);
            s->playEventSe(9);
        }
        mActionCount = 1;
    } else if (mActionCount == 1) {
        for (u32 i = 0; i < 3; ++i) mShellPos[i] += mShellVel[i];
        // The slowing limits the reach to about 66 times the first step, which is why a shell can
        // come to rest before the centre.
        for (f32& v : mShellVel) v *= 0.985f;
        if (uModel* s = modelOf(mShell)) {
            s->mPos = VxVector4{mShellPos[0], mShellPos[1], mShellPos[2], 0.0f};
            s->mScale = vxScale(s->mScale, 0.9995f);
        }
        const f32 d = std::sqrt(mShellPos[0] * mShellPos[0] + mShellPos[1] * mShellPos[1]);
        // A shell with no way left lands where it stands.
        const bool stuck =
            mShellVel[0] * mShellVel[0] + mShellVel[1] * mShellVel[1] < kEmergencyCenterBattleShipShortest;
        // A hit is within 10 units of the centre, measured in the plane without depth.
        if (d <= 10.0f || stuck) {
            if (cUnit* old = mHitFx.get()) old->kill();
            // The hit belongs to no ship, so it gets its groups from kHitGroups and its position
            // and view by hand.
            if (cUnit* hit = qelShipEffect(nullptr, kHitList, -1, kHitGroups)) {
                static_cast<uEffect*>(hit)->mPos = VxVector4{mShellPos[0], mShellPos[1], mShellPos[2], 0.0f};
                hit->setDrawView(getDrawView());
                mHitFx = hit;
            }
            if (cUnit* s = mShell.get()) s->kill();
            mShell = nullptr;
            // Jumps past 1 so that the flight is not stepped again.
            mActionCount = 15;
        }
    } else {
        ++mActionCount;
    }
}

void uQelEmergencyCenterBattleShip::move() {
    switch (mAction) {
        case ACTION_ARRIVE: {
            // Steps of 0.1 down to radius 73, then a fortieth of the remaining way, so the ship
            // slows as it nears its ring at 69.
            const f32 d = (mRadius - 69.0f) * 0.025f;
            mRadius -= d < 0.1f ? d : 0.1f;
            // The shrinking steps would never quite get there, so the last tenth is taken in one
            // go.
            if (mRadius - 0.1f <= 69.0f) {
                mRadius = 69.0f;
                // Points the same way as the arrival formula does at its end, where base + 180 +
                // 90 equals the angle less 90, so the ship does not jerk round.
                mHeading = mAngle - 90.0f;
                setAction(ACTION_SWAY);
                // Until now this was the start angle; from here it is the middle of the sway.
                mBaseAngle = mAngle;
                // Carries on the turn of 0.1 degrees a frame that the arrival ends with; sway()
                // then slows it.
                mSwaySpeed = -0.1f;
                mSwayTarget = -10.0f;
            } else {
                // The factor is 1/26, so t goes from 0 at radius 95 to 1 at 69. Over that stretch
                // the ship turns 90 degrees, from facing the centre to lying along the ring.
                const f32 t = 1.0f - (mRadius - 69.0f) * 0.03846154f;
                mAngle -= t * 0.1f;
                mHeading = (mAngle - mBaseAngle) + mHeadingBase + 90.0f * t;
            }
            break;
        }
        case ACTION_SWAY: sway(); break;
        case ACTION_ATTACK:
            sway();
            stepShot();
            break;
        default: break;
    }
    place(this, mAngle, mRadius, kWaterZ, mHeading);
    // With the delay of 2 the ship and its rider appear together in the second frame, after
    // place() has put the ship in position.
    if (mShowDelay != 0 && --mShowDelay == 0) {
        setDraw(true);
        if (cUnit* r = mRider.get()) r->setDraw(true);
    }
    uModel::move();
}

// ---- Clear ships ----

uQelEmergencyCenterClearShip::~uQelEmergencyCenterClearShip() {
    for (UnitLink& l : mRider)
        if (cUnit* u = l.get()) u->kill();
    if (cUnit* u = mWake.get()) u->kill();
}

// Seats one more character on a joint, with an optional turn in degrees and a lift. A failed rider
// leaves its slot as it was.
void uQelEmergencyCenterClearShip::addRider(u32 slot, const char* model, const char* motions, s32 joint, u32 motion,
                                            f32 turn, f32 lift) {
    uModel* r = newRider(this, model, motions, joint, motion);
    if (!r) return;
    r->mPos = VxVector4{0.0f, 0.0f, lift, 0.0f};
    if (turn != 0.0f) r->setAngle(VxVector4{0.0f, turn * kVxDegToRad, 0.0f, 0.0f});
    // There are four slots, and the mask would send slot 4 back to slot 0.
    mRider[slot & 3] = r;
}

void uQelEmergencyCenterClearShip::startup() {
    qelCenterUnits::bindModel(this, shipModel(), shipMotions());
    // A ship without a motion list stays in its model's rest pose.
    if (shipMotions()) qelCenterUnits::playMotion(this, 0, 10.0f);
    mShowDelay = 2;
    mOrder = 2;
    mPos = VxVector4{-75.0f, -65.0f, mHeight, 0.0f};
    setAngle(VxVector4{90.0f * kVxDegToRad, startHeading() * kVxDegToRad, 0.0f, 0.0f});
    setDraw(false);
    mWake = qelShipEffect(this, wakeList(), wakeJoint());
    makeRiders();
}

void uQelEmergencyCenterClearShip::move() {
    // The straight part covers the 75 units from x = -75 to 0 in about 375 frames.
    if (mAction == 0) {
        mPos.x += 0.2f;
        if (mPos.x >= 0.0f) {
            // At x = 0 the ship is at y = -65, which is exactly angle 270 on a circle of radius
            // 65, so it passes into the circle without a jump.
            mRadius = 65.0f;
            mAngle = 270.0f;
            mHeading = circlingOffset() + 270.0f;
            mAction = 1;
            mCount = 0;
        }
    } else {
        // One lap takes 1800 frames. Wrapping at 360 keeps both angles small however long the ship
        // circles.
        mAngle += 0.2f;
        mHeading += 0.2f;
        if (mAngle >= 360.0f) mAngle -= 360.0f;
        if (mHeading >= 360.0f) mHeading -= 360.0f;
        place(this, mAngle, mRadius, mHeight, mHeading);
    }
    if (mShowDelay != 0 && --mShowDelay == 0) {
        setDraw(true);
        for (UnitLink& l : mRider)
            if (cUnit* r = l.get()) r->setDraw(true);
    }
    uModel::move();
}

void uQelEmergencyCenterMurkShip::makeRiders() {
    addRider(0, "chr\\pc\\fenna\\mod\\fenna_m3", "chr\\pc\\fenna\\mot_60fps\\fenna_m3_60f", 4, 19);
}

// Fills the four slots, each rider on a joint of its own and playing the same motion number.
void uQelEmergencyCenterSalvageShip::makeRiders() {
    addRider(0, kTobin[0], kTobin[1], 3, 11);
    addRider(1, kRumbo[0], kRumbo[1], 2, 11);
    addRider(2, kSelka[0], kSelka[1], 1, 11);
    addRider(3, kGarvo[0], kGarvo[1], 4, 11);
}

void uQelEmergencyCenterSubmarineShip::makeRiders() {
    addRider(0, "chr\\pc\\pollo\\mod\\pollo_m3", "chr\\pc\\pollo\\mot_60fps\\pollo_m3_60f", 20, 11);
}

void uQelEmergencyCenterWhiteShip::makeRiders() {
    // Both riders are turned by 180 degrees on their joints, and the second is lifted by 4 as
    // well.
    addRider(0, "chr\\npc\\lanko\\mod\\lanko_m3", "chr\\npc\\lanko\\mot\\lanko_mob", 6, 0, 180.0f);
    addRider(1, "chr\\npc\\grebo\\mod\\grebo_m3", "chr\\npc\\grebo\\mot\\grebo_mob", 5, 0, 180.0f, 4.0f);
}
