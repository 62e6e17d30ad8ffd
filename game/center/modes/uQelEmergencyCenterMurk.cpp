/*
 * Drives the Murk, its feet and the creatures that circle the wheel, each as a small state machine
 * advanced by its move(). The Murk's public calls pick a motion and an action; its move() then
 * waits for motions to end or links to empty before it goes on. Feet and effects are separate
 * units held through links, so a link that reads null means the unit is gone and its slot is free.
 * The Murk takes the effect lists in startup(), lends the splash list to its feet and releases the
 * lists in its destructor.
 */
#include "game/center/modes/uQelEmergencyCenterMurk.h"

#include <cmath>
#include <cstdio>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"

VX_DTI_DEFINE(uQelEmergencyCenterMurkFoot, uModel, 0);
VX_DTI_DEFINE(uQelEmergencyCenterMurk, uQelModel, 0);
// The circling creatures' shared body, out of the class tree.
VX_DTI_DEFINE_UNLISTED(uQelEmergencyCenterCreature, uQelModel, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelEmergencyCenterVarn, uQelModel, 0);
VX_DTI_DEFINE(uQelEmergencyCenterPelvo, uQelModel, 0);
VX_DTI_DEFINE(uQelEmergencyCenterFint, uQelModel, 0);

namespace {
constexpr const char* kFootModel = "chr\\npc\\murk\\mod\\foot_murk";
constexpr const char* kFootMotions = "chr\\npc\\murk\\mot_60fps\\foot_murk";

void sceneSe(s32 n) {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playEventSe(n);
}
void stopSceneSe(s32 n) {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->stopEventSe(n);
}
// One subtraction is enough, as the callers add at most 0.3 to angles that start no higher than
// 450: 450.2 becomes 90.2.
f32 emergencyCenterMurkWrap360(f32 a) { return a >= 360.0f ? a - 360.0f : a; }
bool shown(const cUnit* u) {
    return u->getState() == cUnit::STATE_ACTIVE && (u->getFlags() & cUnit::kDrawOnMask) == cUnit::kDrawOnMask;
}
}  // namespace

const f32 uQelEmergencyCenterMurk::kBattleRadius[8] = {45, 48, 52, 55, 58, 62, 65, 68};
// Degrees. The ends, 15 and 345, lie 30 apart across zero, more than the 15 that stepBattleFeet()
// counts as near, so its plain subtraction needs no wrap. Entries nearer to 0 or 360 could break
// that.
const f32 uQelEmergencyCenterMurk::kBattleAngle[32] = {15,  20,  25,  30,  35,  40,  70,  75,  105, 110, 140,
                                                       145, 150, 155, 160, 165, 195, 200, 205, 210, 215, 220,
                                                       250, 255, 285, 290, 320, 325, 330, 335, 340, 345};
// Each row is a set of up to four feet: delay in frames, radius, angle in degrees. A radius of 0
// marks an unused place.
const uQelEmergencyCenterMurk::FootEntry uQelEmergencyCenterMurk::kWanderingSets[10][4] = {
    {{0, 60, 340}, {0, 70, 10}, {0, 65, 175}, {0, 0, 0}},    {{0, 60, 160}, {0, 70, 185}, {0, 65, 350}, {0, 0, 0}},
    {{0, 70, 350}, {0, 70, 85}, {0, 70, 180}, {0, 70, 260}}, {{0, 70, 0}, {0, 70, 95}, {0, 70, 160}, {0, 70, 275}},
    {{0, 60, 80}, {0, 70, 100}, {0, 65, 270}, {0, 0, 0}},    {{0, 60, 255}, {0, 70, 280}, {0, 65, 90}, {0, 0, 0}},
    {{0, 65, 0}, {20, 65, 172}, {40, 65, 90}, {0, 0, 0}},    {{20, 65, 0}, {0, 65, 172}, {40, 65, 268}, {0, 0, 0}},
    {{0, 70, 85}, {30, 70, 265}, {60, 70, 5}, {0, 0, 0}},    {{30, 70, 95}, {0, 70, 275}, {60, 70, 170}, {0, 0, 0}},
};

const char* const uQelEmergencyCenterMurk::kListPath[kLists] = {
    "eff\\kinkyu\\efl\\ef_kinkyu_bm00_hit", "eff\\kinkyu\\efl\\ef_kinkyu_finish",
    "eff\\kinkyu\\efl\\ef_kinkyu_wt01_jump02", "eff\\kinkyu\\efl\\ef_kinkyu_wt01_murko00"};

namespace murk_effects {
// An effect of the list on the unit (its views, the effect line, its
// groups); null without the list.
cUnit* playOn(uModel* owner, rEffectList* list, UnitLink& link) {
    // The old effect goes before the checks below, so a call without a list still ends it and
    // leaves the link empty.
    if (cUnit* old = link.get()) old->kill();
    link = nullptr;
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return nullptr;
    auto* effect = new uEffect();
    effect->setEffectList(list);
    effect->setDrawView(owner->getDrawView());
    effect->setParent(owner, 0);
    if (!units->addUnit(qelCenterUnits::kLineEffect, effect, owner->getUnitGroup())) {
        delete effect;
        return nullptr;
    }
    link = effect;
    return effect;
}

rEffectList* hold(const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rEffectList::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    // The cast below depends on the type, so a resource of another type is given back. A non-null
    // result holds a reference that the caller must release.
    if (r && !r->isKindOf(&rEffectList::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r && resources) qelCenterUnits::reportMissing("sea battle", path);
    return static_cast<rEffectList*>(r);
}
}  // namespace murk_effects

// ---- Foot ----

uQelEmergencyCenterMurkFoot::~uQelEmergencyCenterMurkFoot() {
    if (cUnit* u = mSplash.get()) u->kill();
}

void uQelEmergencyCenterMurkFoot::play(s32 motion) {
    mMotion = motion;
    qelCenterUnits::playMotion(this, static_cast<u32>(motion), 10.0f);
}

void uQelEmergencyCenterMurkFoot::startup() {
    if (!getModel()) qelCenterUnits::bindModel(this, kFootModel, kFootMotions);
    setDraw(false);
    // Polar to x and y, with degrees turned to radians: radius 60 at 340 degrees gives about
    // (56.4, -20.5).
    mPos =
        VxVector4{std::cos(mAngle * kVxDegToRad) * mRadius, std::sin(mAngle * kVxDegToRad) * mRadius, -7510.0f, 0.0f};
    setAngle(VxVector4{90.0f * kVxDegToRad, 0.0f, 0.0f, 0.0f});
    murk_effects::playOn(this, mpSplashList, mSplash);
}

void uQelEmergencyCenterMurkFoot::move() {
    if (mFinished) {
        kill();
        return;
    }
    // A delay of 20 hides the foot for 20 moves and shows it on the 21st; a delay of 0 shows it on
    // the first. mDelay then rests at -1, which hasAppeared() reads.
    if (mDelay >= 0) {
        if (--mDelay >= 0) {
            uModel::move();
            return;
        }
        setDraw(true);
        play(0);
        stopSceneSe(14);
        sceneSe(14);
    }
    // Its motions come in threes: it rises, holds for a while, and sinks.
    enum : s32 { kRise, kHold, kSink };
    // The motions run 0, 1, 2 from the play(0) above. When startInk() zeroes mHold, a holding foot
    // sinks on its next move, while a rising one finishes its rise first.
    switch (mMotion % 3) {
        case kRise:
            if (qelCenterUnits::isMotionOver(this)) play(mMotion + 1);
            break;
        case kHold:
            if (mHold > 0) --mHold;
            if (mHold <= 0) play(mMotion + 1);
            break;
        case kSink:
            if (qelCenterUnits::isMotionOver(this)) mFinished = 1;
            break;
        default: break;
    }
    uModel::move();
}

// ---- Murk ----

uQelEmergencyCenterMurk::uQelEmergencyCenterMurk(VxRandom* random) : mpRandom(random) {
    // Gives 60 to 130 frames in steps of 10; a draw whose low three bits are 3 gives 90. The
    // parameter hides the method of the same name, hence this->.
    for (s32& c : mBattleCount) c = 60 + 10 * static_cast<s32>(this->random().next() & 7);
}

uQelEmergencyCenterMurk::~uQelEmergencyCenterMurk() {
    for (UnitLink* l : {&mDefeatFx, &mInkFx})
        if (cUnit* u = l->get()) u->kill();
    for (rEffectList*& list : mpList) {
        if (list) list->release();
        list = nullptr;
    }
    for (UnitLink& l : mFoot)
        if (cUnit* u = l.get()) u->kill();
    for (UnitLink& l : mBattleFoot)
        if (cUnit* u = l.get()) u->kill();
}

VxRandom& uQelEmergencyCenterMurk::random() const { return mpRandom ? *mpRandom : gRandom; }

void uQelEmergencyCenterMurk::startup() {
    for (u32 i = 0; i < kLists; ++i)
        if (!mpList[i]) mpList[i] = murk_effects::hold(kListPath[i]);
    mHasModel =
        qelCenterUnits::bindModel(this, "chr\\npc\\murk\\mod\\murk_m0", "chr\\npc\\murk\\mot_60fps\\murk") ? 1 : 0;
    // Hidden until appear(); while hidden, the Murk neither spins nor raises feet.
    setDraw(false);
    mPos.z = kDrawZ;
    mScale = VxVector4{kDrawScale, kDrawScale, kDrawScale, 0.0f};
}

void uQelEmergencyCenterMurk::setAction(s32 a) {
    // Asking again for the current action keeps its step, so a second startDefeat() does not
    // rewind a defeat that has got further.
    if (a != mAction) mActionStep = kActionStart;
    mAction = a;
}

void uQelEmergencyCenterMurk::play(s32 motion, f32 blend) {
    mMotion = motion;
    qelCenterUnits::playMotion(this, static_cast<u32>(motion), blend);
}

bool uQelEmergencyCenterMurk::motionOver() { return qelCenterUnits::isMotionOver(this); }
f32 uQelEmergencyCenterMurk::frame() { return qelCenterUnits::motionFrame(this); }
bool uQelEmergencyCenterMurk::isShown() const { return shown(this); }

void uQelEmergencyCenterMurk::appear() {
    setDraw(true);
    play(0, 0.0f);
}

void uQelEmergencyCenterMurk::enterPinch() {
    play(2);
    // From here on ACTION_REACT ends in motion 3 instead of 0, and hits play 4 instead of 1.
    mPinch = 1;
    setAction(ACTION_REACT);
}

void uQelEmergencyCenterMurk::hitReaction() {
    play(mPinch ? 4 : 1);
    setAction(ACTION_REACT);
}

void uQelEmergencyCenterMurk::startInk() {
    setAction(ACTION_INK_WINDUP);
    // The ink waits until the wandering feet are gone. Those still hidden are marked finished and
    // go on their next move; visible ones lose the rest of their hold. Battle feet are left alone
    // and do not delay it.
    for (UnitLink& l : mFoot)
        if (auto* f = l.get() ? l->as<uQelEmergencyCenterMurkFoot>() : nullptr) {
            if (!f->hasAppeared())
                f->mFinished = 1;
            else
                f->mHold = 0;
        }
}

bool uQelEmergencyCenterMurk::isInkMoment() {
    // mMotion holds the number asked for, so the slot is checked too for what is really running.
    // Without a model this stays false, so nothing should wait on it alone.
    return mHasModel && mMotion == 8 && getMotionSlot(0).mMotionNo == 8 && frame() == 45.0f;
}

void uQelEmergencyCenterMurk::startDefeat() {
    play(7);
    setAction(ACTION_DEFEAT);
    sceneSe(10);
}

uQelEmergencyCenterMurkFoot* uQelEmergencyCenterMurk::newFoot(s32 delay, f32 radius, f32 angle) {
    auto* f = new uQelEmergencyCenterMurkFoot();
    // The foot borrows the splash list, which may be null; the reference stays with the Murk.
    f->setup(delay, radius, angle, mpList[LIST_SPLASH]);
    qelCenterUnits::bindModel(f, kFootModel, kFootMotions);
    return qelCenterUnits::addChild(this, f, qelCenterUnits::kLineDisplay) ? f : nullptr;
}

void uQelEmergencyCenterMurk::stepBattleFeet() {
    for (u32 i = 0; i < kBattleFeet; ++i) {
        // A living foot stops its slot's countdown. At zero the count is drawn anew whether or not
        // a foot comes of it, so a refused place costs another 60 to 130 frames.
        if (mBattleFoot[i].get()) continue;
        if (mBattleCount[i] > 0) --mBattleCount[i];
        if (mBattleCount[i] != 0) continue;
        mBattleCount[i] = 60 + 10 * static_cast<s32>(random().next() & 7);
        const f32 radius = kBattleRadius[random().next() & 7];
        const f32 angle = kBattleAngle[random().next() & 31];
        bool near = false;
        // Both limits must hold for a clash. Beside a foot at radius 55 and 150 degrees, 62 and
        // 160 is refused (7 and 10 apart), while 68 and 160 passes, being 13 apart in radius.
        for (const UnitLink& l : mBattleFoot)
            if (auto* f = l.get() ? l->as<uQelEmergencyCenterMurkFoot>() : nullptr)
                near = near || (std::fabs(f->mRadius - radius) <= 10.0f && std::fabs(f->mAngle - angle) <= 15.0f);
        if (!near) mBattleFoot[i] = newFoot(0, radius, angle);
    }
}

void uQelEmergencyCenterMurk::stepWanderingFeet() {
    for (const UnitLink& l : mFoot)
        if (l.get()) return;
    // Calls that find a count of 0 to 120 return, so the set comes on the 122nd call after the
    // last foot has gone.
    if (mFootFrames++ <= 120) return;
    const FootEntry* row = kWanderingSets[random().next() % 10];
    for (u32 i = 0; i < kWanderingFeet; ++i)
        if (row[i].radius > 1.0f) mFoot[i] = newFoot(row[i].delay, row[i].radius, row[i].angle);
    mFootFrames = 0;
}

void uQelEmergencyCenterMurk::move() {
    switch (mAction) {
        case ACTION_IDLE:
            if (!isShown()) break;
            // The stance comes first. A requested battle move without the stance raises no new
            // feet, though feet already out run to their end.
            if (mBattleStance)
                stepBattleFeet();
            else if (!mBattleMove)
                stepWanderingFeet();
            break;
        case ACTION_REACT:
            // Hits, the pinch and the ink all end here: once the motion is over, the idle motion
            // that suits mPinch starts and isReady() turns true.
            if (motionOver()) {
                play(mPinch ? 3 : 0);
                setAction(ACTION_IDLE);
            }
            break;
        case ACTION_INK_WINDUP: {
            bool gone = true;
            for (const UnitLink& l : mFoot) gone = gone && !l.get();
            if (gone) {
                play(8);
                setAction(ACTION_INK);
            }
            break;
        }
        case ACTION_INK: {
            const f32 f = frame();
            if (mHasModel && f == 15.0f) sceneSe(16);
            // Without its model the ink has no frames to wait for; a motion
            // list that lacks the ink motion, or ends it before its frame,
            // brings the ink once the motion has played out.
            if (!mHasModel || f == 85.0f || motionOver()) {
                murk_effects::playOn(this, mpList[LIST_INK], mInkFx);
                sceneSe(17);
                setDraw(false);
                mPos.z = -7650.0f;
                setAction(ACTION_REACT);
            }
            break;
        }
        case ACTION_DEFEAT:
            // Motion 7 ends, the finish effect starts, and the defeat is over when the effect's
            // link turns null. Without the list the link is null already, so the next move ends
            // it.
            if (mActionStep == kDefeatSinking && motionOver()) {
                murk_effects::playOn(this, mpList[LIST_FINISH], mDefeatFx);
                sceneSe(11);
                setDraw(false);
                mActionStep = kDefeatGone;
            } else if (mActionStep == kDefeatGone && !mDefeatFx.get()) {
                mActionStep = kDefeatOver;
            }
            break;
        default: break;
    }
    if (isShown()) mSpin = emergencyCenterMurkWrap360(mSpin + 0.3f);
    setAngle(VxVector4{0.0f, 0.0f, mSpin * kVxDegToRad, 0.0f});
    uQelModel::move();
}

// ---- Creatures ----

VxRandom& uQelEmergencyCenterCreature::random() const { return mpRandom ? *mpRandom : gRandom; }

void uQelEmergencyCenterCreature::play(s32 motion) {
    mMotion = motion;
    qelCenterUnits::playMotion(this, static_cast<u32>(motion), 10.0f);
}

bool uQelEmergencyCenterCreature::motionOver() { return qelCenterUnits::isMotionOver(this); }

void uQelEmergencyCenterCreature::startup() {
    mShowFrames = 2;
    qelCenterUnits::bindModel(this, modelPath(), motionPath());
    play(1);
    mOrder = 2;
    // y is -mRadius so that the swim along x meets the circle at its lowest point. A creator's own
    // radius must be set before this.
    mPos = VxVector4{-75.0f, -mRadius, mHeight, 0.0f};
    mScale = VxVector4{0.65f, 0.65f, 0.65f, 0.0f};
    setAngle(VxVector4{90.0f * kVxDegToRad, 90.0f * kVxDegToRad, 0.0f, 0.0f});
    setDraw(false);
}

void uQelEmergencyCenterCreature::move() {
    if (mAction == 0) {
        mPos.x += 0.2f;
        if (mPos.x >= 0.0f) {
            // At x = 0 the creature is at (0, -mRadius), which is 270 degrees on the circle, so it
            // does not jump. A heading of 450 is the same direction as the 90 set in startup().
            mCircleAngle = 270.0f;
            mHeading = 450.0f;
            mAction = 1;
        }
    } else {
        mCircleAngle = emergencyCenterMurkWrap360(mCircleAngle + 0.2f);
        mHeading = emergencyCenterMurkWrap360(mHeading + 0.2f);
        // Comes before the position is worked out, so a new mHeight counts in the same move.
        stepCircling();
        mPos = VxVector4{std::cos(mCircleAngle * kVxDegToRad) * mRadius, std::sin(mCircleAngle * kVxDegToRad) * mRadius,
                         mHeight, 0.0f};
        setAngle(VxVector4{90.0f * kVxDegToRad, mHeading * kVxDegToRad, 0.0f, 0.0f});
    }
    if (mShowFrames > 0 && --mShowFrames == 0) setDraw(true);
    uQelModel::move();
}

void uQelEmergencyCenterPelvo::stepCircling() {
    // The motions of its circling: the swim, and the jump up and down.
    enum : s32 { kSwim = 1, kJumpUp = 4, kJumpDown = 5 };
    switch (mMotion) {
        case kSwim:
            // On the 61st swimming move a coin is tossed: an odd draw starts the jump, an even one
            // begins another round of swimming.
            if (mFrameCount++ >= 60) {
                mFrameCount = 0;
                // The jump's own sound lies outside the scene's effects: none.
                if (random().next() & 1) play(kJumpUp);
            }
            break;
        case kJumpUp:
            mHeight += 1.0f;
            if (motionOver()) play(kJumpDown);
            break;
        case kJumpDown:
            mHeight -= 1.0f;
            if (motionOver()) {
                play(kSwim);
                // The two jump motions need not last equally long, so the swimming height is set
                // outright; otherwise each jump could leave the creature a little higher or lower.
                mHeight = -7515.0f;
                sceneSe(14);
            }
            break;
        default: break;
    }
}

void uQelEmergencyCenterFint::stepCircling() {
    if (mMotion == 1) {
        // The same coin toss on the 121st move of motion 1; the count stands still during motion
        // 23.
        if (mFrameCount++ >= 120) {
            mFrameCount = 0;
            if (random().next() & 1) play(23);
        }
    } else if (mMotion == 23 && motionOver()) {
        play(1);
    }
}
