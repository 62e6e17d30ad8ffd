/*
 * Runs a boss made of a head and a chain of body segments, placed by angle and radius round the
 * stage's centre. Calls such as onHit(), startRage() and leave() leave a request in
 * mRequestedAction; move() then lets changeAction() deal with it and has step() advance the
 * current action, through mActionPhase where it has phases. enterAction() sets up the motions,
 * sounds and effects that step() later relies on. While walking, standing or being hit, the body's
 * places follow from mAngle alone; the entrance and the exit keep a place for each segment in
 * mPart instead. startup() has to come first, as it loads the models and effect lists.
 */
#include "game/center/modes/uQelBossBattleUnitSorri.h"

#include <math.h>

#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/uQelModel.h"

VX_DTI_DEFINE(uQelBossBattleUnitSorri, uQelBossBattleUnitBase, 0);

namespace {
// Entry 0 is the head; entries 1 and 2 alternate along the body.
const char* const kModels[3] = {"chr\\npc\\sorri\\mod\\a0\\sorr_a0", "chr\\npc\\sorri\\mod\\a1\\sorr_a1",
                                "chr\\npc\\sorri\\mod\\a2\\sorr_a2"};
// Entry 0 moves the head, entry 1 is shared by the segments.
const char* const kMotionLists[2] = {"chr\\npc\\sorri\\mot_60fps\\a0\\sorr_a0",
                                     "chr\\npc\\sorri\\mot_60fps\\a1\\sorr_a1"};
const char* const kEffects[7] = {"eff\\boss\\efl\\ef_boss_leaf03", "eff\\boss\\efl\\ef_boss_hit_nm",
                                 "eff\\boss\\efl\\ef_boss_hit_sp", "eff\\boss\\efl\\ef_boss_sm00",
                                 "eff\\boss\\efl\\ef_boss_sm01",   "eff\\boss\\efl\\ef_boss_sm02",
                                 "eff\\boss\\efl\\ef_boss_led00"};
// Indices into kEffects and mpEffectList, so the order here has to match the order of the paths.
enum { E_LEAVES, E_HIT, E_HIT_BIG, E_RAGE, E_LOST, E_DEFEAT, E_AURA };
constexpr f32 kScale = 1.56f;
constexpr f32 kSwellTop = 1.248f;
// Radius of the circle the boss walks on. enterAction() puts mRadius back to it for each action,
// and the entrance then overrides it.
constexpr f32 kCircle = 75.0f;
// Radius at which a leaving part stops; the exit is over once the last segment has reached it.
constexpr f32 kOutside = 120.0f;
// Radius at which a leaving part bursts into leaves and lets the next segment start outward.
constexpr f32 kLeafLine = 80.07f;
// Length of one degree of arc on the walking circle, about 1.309. It turns a speed in degrees into
// a radial step of the same length: 0.4 degrees a frame becomes about 0.524 units.
constexpr f32 kArc = kVxDegToRad * 75.0f;

// Gives the delay for one segment; pose() multiplies it by the segment's place in the chain. A
// pose outside the table gets 5.
s32 delayOf(s32 m) {
    // The delay of the body behind the head in each pose.
    static constexpr s32 kDelay[8] = {10, 5, 5, 5, 8, 3, 5, 10};
    return m >= 0 && m < 8 ? kDelay[m] : 5;
}
}  // namespace

uQelBossBattleUnitSorri::uQelBossBattleUnitSorri(bool direction) : uQelBossBattleUnitBase(direction) {
    mSoundOn = true;
}

uQelBossBattleUnitSorri::~uQelBossBattleUnitSorri() {
    for (rEffectList*& e : mpEffectList) {
        releaseResource(e);
        e = nullptr;
    }
    killParts();
    for (cResource*& r : mpModelRes) releaseResource(r), r = nullptr;
    for (cResource*& r : mpMotionRes) releaseResource(r), r = nullptr;
}

// Runs from kill() and again from the destructor, so it has to cope with links that are already
// empty. Effects go before the models they were spawned on.
void uQelBossBattleUnitSorri::killParts() {
    killLink(mHitEffect);
    for (UnitLink& e : mSegmentEffect) killLink(e);
    killLink(mHeadEffect);
    killLink(mRageAura);
    for (UnitLink& s : mSegment) killLink(s);
    killLink(mHead);
}

void uQelBossBattleUnitSorri::kill() {
    killParts();
    uQelBossBattleUnitBase::kill();
}

// Knows nothing of the current count. digest() compares the two and drops segments just when the
// result is smaller, so the body does not grow back when life rises.
s32 uQelBossBattleUnitSorri::segmentsForLife(u32 life) {
    if (life >= 19) return 8;
    if (life >= 13) return 7;
    if (life >= 7) return 6;
    if (life >= 1) return 5;
    return 4;
}

// Signed distance in degrees from the head to one spacing behind the last segment. With 8 segments
// it is 8 * 10.13 + 7.75, about 88.8, and negative when the angle grows, because the body then
// trails at smaller angles.
f32 uQelBossBattleUnitSorri::getTailOffset() const {
    const f32 t = static_cast<f32>(mSegmentCount) * mSegmentSpacing + mSegmentOffset;
    return isGrowing() ? -t : t;
}

// The angle of the last remaining segment itself, one spacing nearer the head than
// getTailOffset(): about 78.7 degrees behind it with 8 segments.
f32 uQelBossBattleUnitSorri::getTailAngle() const {
    const f32 t = mSegmentOffset + static_cast<f32>(mSegmentCount - 1) * mSegmentSpacing;
    return isGrowing() ? mAngle - t : mAngle + t;
}

// Place of segment k on the circle, behind the head against the walking direction. With the head
// at 100 and the angle growing, segment 0 is at about 92.3 and segment 1 at about 82.1.
f32 uQelBossBattleUnitSorri::bodyAngle(s32 k) const {
    const f32 t = mSegmentOffset + static_cast<f32>(k) * mSegmentSpacing;
    return isGrowing() ? mAngle - t : mAngle + t;
}

void uQelBossBattleUnitSorri::startup() {
    for (u32 i = 0; i < 3; ++i)
        if (!mpModelRes[i]) mpModelRes[i] = loadResource(&rModel::DTI, kModels[i]);
    for (u32 i = 0; i < 2; ++i)
        if (!mpMotionRes[i]) mpMotionRes[i] = loadResource(&rMotionList::DTI, kMotionLists[i]);
    mHead = createModel(static_cast<rModel*>(mpModelRes[0]), static_cast<rMotionList*>(mpMotionRes[0]), kScale);
    // Has to be set before look() below, which keeps the head undrawn while this delay is running;
    // move() draws the parts when it ends.
    mShowDelay = 2;
    for (s32 k = 0; k < kSegments; ++k) {
        // Even segments take model 1 and odd ones model 2.
        cUnit* seg = createModel(static_cast<rModel*>(mpModelRes[1 + (k & 1)]),
                                 static_cast<rMotionList*>(mpMotionRes[1]), kScale);
        playMotion(seg, 0, 10.0f, 0.0f, 1.0f);
        mSegment[k] = seg;
    }
    look(LOOK_NORMAL);
    setFlagBit(F_DONE, false);
    // The entrance is requested like any other action, so its effects are spawned from
    // enterAction(), when the lists loaded below are in place.
    mRequestedAction = A_ENTRANCE;
    for (u32 i = 0; i < 7; ++i)
        if (!mpEffectList[i]) mpEffectList[i] = static_cast<rEffectList*>(loadResource(&rEffectList::DTI, kEffects[i]));
    mDepth = mHomeDepth = -1300.0f;
    mRadius = 90.0f;
    mSpeed = 0.4f;
}

// F_RAGE is raised at once, while the rage parts appear later, at frame 86 of the motion in
// step(). From here on a hit leads to A_HIT_RAGE.
void uQelBossBattleUnitSorri::startRage() {
    mRequestedAction = A_RAGE;
    setFlagBit(F_DONE, false);
    setFlagBit(F_RAGE, true);
}

void uQelBossBattleUnitSorri::defeat() {
    mRequestedAction = A_DEFEAT;
    setFlagBit(F_DONE, false);
}

// Has no effect once A_DEFEAT has been entered, as that is where F_DEFEATED is set.
void uQelBossBattleUnitSorri::leave() {
    if (hasFlag(F_DEFEATED)) return;
    mRequestedAction = A_LEAVE;
    setFlagBit(F_DONE, false);
}

// The effect sits on the last remaining segment; levels 0 to 2 use the normal one and 3 upward the
// big one. F_DIGEST makes placeBody() apply mSwell, which restarts from 1 here so that a second
// hit begins its swell afresh.
void uQelBossBattleUnitSorri::onHit(u32 level) {
    killLink(mHitEffect);
    cUnit* last = mSegmentCount > 0 ? mSegment[mSegmentCount - 1].get() : nullptr;
    mHitEffect = spawnEffect(mpEffectList[level < 3 ? E_HIT : E_HIT_BIG], last);
    mRequestedAction = hasFlag(F_RAGE) ? A_HIT_RAGE : A_HIT;
    setFlagBit(F_DIGEST, true);
    mSwellFrame = 0.0f;
    mSwell = 1.0f;
}

void uQelBossBattleUnitSorri::look(Look l) {
    mLook = l;
    // Normal: head parts 0-5, each segment part 0; rage: head parts 0-4 and
    // 7, each segment part 1; segments 4-7 also part 2; gone: nothing.
    if (auto* head = mHead.get() ? mHead->as<uModel>() : nullptr) {
        head->setAllParts(false);
        if (l != LOOK_GONE)
            for (u32 p : {0u, 1u, 2u, 3u, 4u, l == LOOK_RAGE ? 7u : 5u}) head->setPartDisp(p, true);
        // Within the show delay the head stays hidden whatever the look; move() draws it later
        // from mLook.
        head->setDraw(l != LOOK_GONE && mShowDelay <= 0);
    }
    for (s32 k = 0; k < kSegments; ++k) {
        auto* seg = mSegment[k].get() ? mSegment[k]->as<uModel>() : nullptr;
        if (!seg) continue;
        seg->setAllParts(false);
        // A segment that is gone just has its parts switched off; stepDefeat() clears its draw
        // flag itself.
        if (l == LOOK_GONE) continue;
        seg->setPartDisp(l == LOOK_RAGE ? 1u : 0u, true);
        if (k >= 4) seg->setPartDisp(2, true);
    }
}

// Starts a motion on the head and, later and later, down the body. With pose 1 the delay is 5, so
// segment 0 starts at frame -5 and segment 7 at -40, and the movement runs from head to tail.
// Asking for the current pose again changes nothing unless forced, which keeps a running motion
// from restarting.
void uQelBossBattleUnitSorri::pose(s32 m, bool force) {
    if (!force && (m == mPose || m == -1)) return;
    playMotion(mHead.get(), m, 10.0f, 0.0f, 1.0f);
    // The two hit poses move the head alone; the segments carry on with their motion and show the
    // hit by their swell.
    if (m != 2 && m != 6) {
        const f32 d = static_cast<f32>(delayOf(m));
        for (s32 k = 0; k < kSegments; ++k) playMotion(mSegment[k].get(), m, 10.0f, -static_cast<f32>(k + 1) * d, 1.0f);
    }
    // Pose 3 is the change into rage itself. F_RAGE is already set by then, so without the
    // exception the new parts would show before frame 86.
    if (hasFlag(F_RAGE) && m != 3) look(LOOK_RAGE);
    mPose = m;
}

// Like pose(), but with the longer delays of the standing poses: 10 frames a segment for pose 0, 8
// for the other. digest() leads here first and A_STAND asks again on entry, which the test for the
// same pose turns into nothing.
void uQelBossBattleUnitSorri::stand(s32 m) {
    if (m == mPose) return;
    playMotion(mHead.get(), m, 10.0f, 0.0f, 1.0f);
    const f32 d = m == 0 ? 10.0f : 8.0f;
    for (s32 k = 0; k < kSegments; ++k) playMotion(mSegment[k].get(), m, 10.0f, -static_cast<f32>(k + 1) * d, 1.0f);
    if (hasFlag(F_RAGE)) look(LOOK_RAGE);
    mPose = m;
}

void uQelBossBattleUnitSorri::move() {
    if (countShowDelay()) {
        if (cUnit* head = mHead.get()) head->setDraw(mLook != LOOK_GONE);
        for (UnitLink& s : mSegment)
            if (cUnit* u = s.get()) u->setDraw(true);
    }
    // Comes before step(), so an action taken up in this frame also gets its first step in it.
    changeAction();
    step();
    // These two actions place the parts from mPart in their own steps; placeBody() would pull the
    // body back onto the circle.
    if (mAction != A_LEAVE && mAction != A_ENTRANCE) placeBody();
}

void uQelBossBattleUnitSorri::enterAction(s32 action) {
    // Sound 0 is the one A_WALK_RAGE starts, so it ends here when that action is left.
    stopSe(0);
    mRadius = kCircle;
    switch (action) {
        case A_STAND: stand(0); break;
        case A_WALK:
            mLastStepFrame = 0.0f;
            pose(1, false);
            break;
        case A_HIT: pose(2, false); break;
        case A_RAGE:
            pose(3, false);
            killLink(mHeadEffect);
            mHeadEffect = spawnEffect(mpEffectList[E_RAGE], mHead.get());
            playSe(33);
            break;
        case A_STAND_RAGE: stand(4); break;
        case A_WALK_RAGE:
            playSe(0);
            pose(5, false);
            break;
        case A_HIT_RAGE: pose(6, false); break;
        case A_LEAVE:
            mLeaveRadius = mRadius;
            mLeaveAngle = mAngle;
            // Each segment starts its way out from where it walked, so the body does not jump when
            // the exit begins. mRadius is already kCircle here.
            for (s32 k = 0; k < kSegments; ++k) {
                mPart[k].mRadius = mPart[k].mPrevRadius = mRadius;
                mPart[k].mAngle = mPart[k].mPrevAngle = bodyAngle(k);
                mPart[k].mTilt = 0.0f;
            }
            mHeadTilt = 0.0f;
            // Counts the segments that have crossed the leaf line.
            mPartsOut = 0;
            if (!hasFlag(F_RAGE))
                pose(1, false);
            else
                pose(5, false);
            break;
        case A_DEFEAT:
            setFlagBit(F_DEFEATED, true);
            mDefeatWait = 0.0f;
            effectOnAll(E_DEFEAT);
            playSe(39);
            break;
        case A_ENTRANCE:
            pose(1, true);
            mRadius = 100.0f;
            mAngle = -90.0f;
            mPartsOut = 0;
            for (s32 k = 0; k < kSegments; ++k) {
                // Lines the segments up behind the head, from 110.14 for segment 0 to 202.96 for
                // segment 7. This holds for the first step; kEntranceCircle then derives the
                // places from the head.
                mPart[k].mRadius = 110.14f + 13.26f * static_cast<f32>(k);
                mPart[k].mAngle = -90.0f;
            }
            effectOnAll(E_LEAVES);
            break;
        default: break;
    }
}

// Replaces whatever effects the head and the segments still carry. stepDefeat() later watches
// mHeadEffect to learn when the set has ended.
void uQelBossBattleUnitSorri::effectOnAll(s32 list) {
    killLink(mHeadEffect);
    mHeadEffect = spawnEffect(mpEffectList[list], mHead.get());
    for (s32 k = 0; k < kSegments; ++k) {
        killLink(mSegmentEffect[k]);
        mSegmentEffect[k] = spawnEffect(mpEffectList[list], mSegment[k].get());
    }
}

void uQelBossBattleUnitSorri::step() {
    switch (mAction) {
        case A_WALK: {
            turn(mSpeed);
            const f32 f = mSegment[0].get() ? getMotionFrame(mSegment[0].get()) : 0.0f;
            // Compares the last frame with this one, so a step sounds once even if the motion
            // skips the exact frame: 18.6 then 19.2 plays it, 19.2 then 19.8 does not. When the
            // motion loops, the frame falls back and both steps are armed again.
            if (mLastStepFrame < 19.0f && f >= 19.0f) playSe(4);
            if (mLastStepFrame < 38.0f && f >= 38.0f) playSe(5);
            mLastStepFrame = f;
            break;
        }
        case A_HIT:
        case A_HIT_RAGE:
            if (digest()) {
                const s32 standing = mAction == A_HIT ? 0 : 4;
                stand(standing);
                mRequestedAction = standing == 0 ? A_STAND : A_STAND_RAGE;
            }
            break;
        case A_RAGE: {
            const s32 f = headMotionFrame();
            // This is where the rage parts replace the normal ones; pose() held them back.
            if (f >= 86) look(LOOK_RAGE);
            if (f == 86) {
                playSe(1);
                killLink(mRageAura);
                mRageAura = spawnEffect(mpEffectList[E_AURA], mHead.get());
            }
            if (isMotionEnd(mHead.get())) {
                // The boss stays in A_RAGE until another action is requested. From now on it moves
                // at twice its starting speed of 0.4.
                setFlagBit(F_DONE, true);
                mSpeed = 0.8f;
            }
            break;
        }
        case A_WALK_RAGE: turn(mSpeed); break;
        case A_LEAVE: stepLeave(); break;
        case A_DEFEAT: stepDefeat(); break;
        case A_ENTRANCE: stepEntrance(); break;
        default: break;
    }
}

// Runs two things side by side: the swell, over 14 frames, and the loss of segments, which goes by
// mActionPhase and may last far longer. Returns true in the frame in which the segment count has
// reached its target.
bool uQelBossBattleUnitSorri::digest() {
    mSwellFrame += 1.0f;
    const f32 n = mSwellFrame;
    if (n < 7.0f) {
        // Rises from about 1.035 at frame 1 to the top of 1.248 at frame 7; the next branch brings
        // it down again to about 1.035 at frame 13.
        mSwell = (1.0f - n / 7.0f) * (1.0f - kSwellTop) + kSwellTop;
    } else if (n < 14.0f) {
        mSwell = ((n - 7.0f) / 7.0f) * (1.0f - kSwellTop) + kSwellTop;
    } else {
        // Held at 14 so that later frames stay in this branch and the scale stays at 1.
        mSwellFrame = 14.0f;
        mSwell = 1.0f;
    }
    bool finished = false;
    switch (mActionPhase) {
        case kPhaseStart:
            // The loss starts when the hit motion has ended. Effect data that
            // end before the motion would leave the boss waiting for good, so
            // a hit effect that has already gone (or never came, without
            // content) does not hold it.
            if (!isMotionEnd(mHead.get())) break;
            // Without mChainFinish the earlier target stands and life is not looked at. With 8
            // segments and a life of 12 the target is 6, so two segments go, one after the other.
            if (mChainFinish) mSegmentTarget = segmentsForLife(getLife());
            if (mSegmentTarget >= mSegmentCount) {
                finished = true;
            } else {
                mLossWait = 0;
                mActionPhase = kDigestLoseSegment;
            }
            break;
        case kDigestLoseSegment: {
            // Waits 180 frames before the first loss.
            if (++mLossWait < 180) break;
            const s32 k = mSegmentCount - 1;
            killLink(mSegmentEffect[k]);
            mSegmentEffect[k] = spawnEffect(mpEffectList[E_LOST], mSegment[k].get());
            playSe(24);
            // Hidden but not yet killed: the model stays until the effect spawned on it has ended,
            // and the count drops after that.
            if (cUnit* s = mSegment[k].get()) s->setDraw(false);
            mActionPhase = kDigestWaitSegmentGone;
            break;
        }
        case kDigestWaitSegmentGone: {
            const s32 k = mSegmentCount - 1;
            if (mSegmentEffect[k].get()) break;
            killLink(mSegment[k]);
            --mSegmentCount;
            if (mSegmentTarget < mSegmentCount) {
                // Already past the 180 tested above, so the next segment goes in the following
                // frame without another wait.
                mLossWait = 270;
                mActionPhase = kDigestLoseSegment;
            } else {
                finished = true;
            }
            break;
        }
        default: break;
    }
    // With the flag off, placeBody() uses a scale of 1 again, whatever mSwell holds.
    if (finished) setFlagBit(F_DIGEST, false);
    return finished;
}

// Places a part facing along the circle, mirrored between the two walking directions. With a at 30
// and no tilt the first angle is 120 one way and -120 the other, with the second angle's sign
// turned as well. The factor f stretches one axis, and t adds a tilt in degrees. A lost segment
// comes in as null and is skipped.
void uQelBossBattleUnitSorri::placePart(cUnit* model, f32 a, f32 r, f32 f, f32 t) {
    if (!model) return;
    if (!isGrowing())
        place(model, a, r, mDepth, a + t + 90.0f, -90.0f, 0.0f, kScale, kScale * f, kScale);
    else
        place(model, a, r, mDepth, -(a - t) - 90.0f, 90.0f, 0.0f, kScale, kScale * f, kScale);
}

void uQelBossBattleUnitSorri::placeBody() {
    placePart(mHead.get(), mAngle, mRadius, 1.0f, 0.0f);
    // The swell is for the segments; the head above keeps its size.
    const f32 f = hasFlag(F_DIGEST) ? mSwell : 1.0f;
    for (s32 k = 0; k < kSegments; ++k) placePart(mSegment[k].get(), bodyAngle(k), mRadius, f, 0.0f);
}

// Brings the boss in from outside: first the head spirals in with the segments strung out behind
// it, then the segments join the circle one by one. At speed 0.4 the head covers the 25 units from
// 100 to 75 in 48 frames, turning 0.2 degrees in each.
void uQelBossBattleUnitSorri::stepEntrance() {
    const f32 s = mSpeed;
    const f32 sign = isGrowing() ? 1.0f : -1.0f;
    const f32 inward = s * kArc;
    switch (mActionPhase) {
        case kPhaseStart:
            mActionPhase = kEntranceCircle;
            playSe(13);
            break;
        case kEntranceCircle:
            mAngle += sign * s * 0.5f;
            mRadius -= inward;
            if (mRadius < kCircle) {
                mRadius = kCircle;
                mActionPhase = kEntranceParts;
                mPartsOut = 0;
                killLink(mHeadEffect);
            }
            for (s32 k = 0; k < kSegments; ++k) {
                mPart[k].mRadius = mRadius + 7.605f + 9.945f * static_cast<f32>(k);
                // Outside the circle the segments trail at three quarters of their walking
                // spacing, one 9.945 units further out than the other.
                mPart[k].mAngle = mAngle - sign * 0.75f * (mSegmentOffset + static_cast<f32>(k) * mSegmentSpacing);
            }
            break;
        case kEntranceParts: {
            mAngle += sign * s;
            // Segments that have arrived walk with the head, which now turns at full speed.
            for (s32 k = 0; k < mPartsOut && k < kSegments; ++k) {
                mPart[k].mRadius = kCircle;
                mPart[k].mAngle = bodyAngle(k);
            }
            if (mPartsOut < kSegments) {
                Part& p = mPart[mPartsOut];
                // The segment now coming in takes its walking angle at once and closes the radius
                // alone. Segment 0 starts 7.605 units out and needs 15 frames at speed 0.4.
                p.mAngle = bodyAngle(mPartsOut);
                p.mRadius -= inward;
                if (p.mRadius < kCircle) {
                    p.mRadius = kCircle;
                    killLink(mSegmentEffect[mPartsOut]);
                    ++mPartsOut;
                }
                // The rest hang on the one in front, so the loop has to go from front to back. In
                // the frame of an arrival mPartsOut has just moved on, and the next segment keeps
                // its place until the following frame.
                for (s32 k = mPartsOut + 1; k < kSegments; ++k) {
                    mPart[k].mRadius = mPart[k - 1].mRadius + 9.945f;
                    mPart[k].mAngle = mPart[k - 1].mAngle - sign * 0.75f * mSegmentSpacing;
                }
            }
            if (mPartsOut >= kSegments) {
                stopSe(13);
                mActionPhase = kPhaseDone;
            }
            break;
        }
        case kPhaseDone:
            setFlagBit(F_DONE, true);
            mRequestedAction = A_WALK;
            break;
        default: break;
    }
    // The steps place the parts here, since move() leaves placeBody() out during the entrance.
    placePart(mHead.get(), mAngle, mRadius, 1.0f, 0.0f);
    for (s32 k = 0; k < kSegments; ++k) placePart(mSegment[k].get(), mPart[k].mAngle, mPart[k].mRadius, 1.0f, 0.0f);
}

void uQelBossBattleUnitSorri::stepDefeat() {
    switch (mActionPhase) {
        case kPhaseStart:
            mDefeatWait += 1.0f;
            // Lets the defeat effects play for 180 frames before the boss starts to fall.
            if (mDefeatWait < 180.0f) break;
            playMotion(mHead.get(), 8, 10.0f, 0.0f, 1.0f);
            for (s32 k = 0; k < kSegments; ++k)
                playMotion(mSegment[k].get(), 8, 10.0f, -static_cast<f32>(k + 1) * 5.0f, 1.0f);
            if (hasFlag(F_RAGE)) look(LOOK_RAGE);
            mPose = 8;
            playSe(3);
            mActionPhase = kDefeatFall;
            break;
        case kDefeatFall:
            // From frame 16 of the fall the rage form is dropped: normal parts return and the aura
            // ends.
            if (headMotionFrame() >= 16) {
                look(LOOK_NORMAL);
                killLink(mRageAura);
            }
            if (!isMotionEnd(mHead.get())) break;
            effectOnAll(E_LOST);
            playSe(24);
            look(LOOK_GONE);
            for (UnitLink& s : mSegment)
                if (cUnit* u = s.get()) u->setDraw(false);
            mActionPhase = kDefeatWaitEffect;
            break;
        case kDefeatWaitEffect:
            // The head's effect stands for the whole set. If none could be spawned, the phase ends
            // in the next frame.
            if (!mHeadEffect.get()) mActionPhase = kPhaseDone;
            break;
        case kPhaseDone: setFlagBit(F_DONE, true); break;
        default: break;
    }
}

// Sends the head outward first, then the segments in turn, each once the one before has crossed
// the leaf line. A part on its way out splits its speed, half into the turn and half into the
// radius, while the others keep walking the circle at full speed.
void uQelBossBattleUnitSorri::stepLeave() {
    const f32 s = mSpeed;
    const f32 sign = isGrowing() ? 1.0f : -1.0f;
    const f32 g = s * kArc * 0.5f;
    switch (mActionPhase) {
        case kPhaseStart: {
            const f32 before = mRadius;
            mAngle += sign * s * 0.5f;
            // The clamp yields exactly kOutside, which the equality test on the last segment
            // further down depends on.
            mRadius = fminf(mRadius + g, kOutside);
            // True in the single frame in which the head crosses the line, since the radius never
            // shrinks here.
            if (before <= kLeafLine && mRadius > kLeafLine) {
                killLink(mHeadEffect);
                mHeadEffect = spawnEffect(mpEffectList[E_LEAVES], mHead.get());
                playSe(13);
            }
            for (s32 k = 0; k < kSegments; ++k) {
                Part& p = mPart[k];
                p.mPrevRadius = p.mRadius;
                p.mPrevAngle = p.mAngle;
                if (k < mPartsOut) {
                    p.mAngle += sign * s * 0.5f;
                    p.mRadius = fminf(p.mRadius + g, kOutside);
                } else if (k == mPartsOut && mRadius >= kLeafLine) {
                    p.mAngle += sign * s * 0.5f;
                    p.mRadius = fminf(p.mRadius + g, kOutside);
                    if (p.mRadius > kLeafLine) {
                        killLink(mSegmentEffect[k]);
                        mSegmentEffect[k] = spawnEffect(mpEffectList[E_LEAVES], mSegment[k].get());
                        // Raising the count inside the loop lets the next segment start outward in
                        // this same frame.
                        ++mPartsOut;
                    }
                } else {
                    p.mAngle += sign * s;
                }
                // A part that has stopped at kOutside has no radial step, and the test keeps that
                // zero out of the division. On the way out each full step adds 0.5 degrees: at
                // speed 0.4, 0.2 * 1.309 * 0.5 / 0.2618.
                if (p.mRadius > kCircle && p.mRadius != p.mPrevRadius)
                    p.mTilt += fabsf(p.mAngle - p.mPrevAngle) * kArc * 0.5f / (p.mRadius - p.mPrevRadius);
            }
            // The places in mPart move on for lost segments too, so a shortened boss takes the
            // same time to leave.
            if (mPart[kSegments - 1].mRadius == kOutside) {
                stopSe(13);
                playVoice(5);
                mLeaveVoiceState = LeaveVoice::WaitOpening;
                mActionPhase = kLeaveWaitVoices;
            }
            break;
        }
        case kLeaveWaitVoices:
            if (mLeaveVoiceState == LeaveVoice::Idle) mActionPhase = kPhaseDone;
            break;
        case kPhaseDone: setFlagBit(F_DONE, true); break;
        default: break;
    }
    // Runs after the phases, so the state set when the last segment is out is looked at in the
    // same frame.
    runLeaveVoice();
    placePart(mHead.get(), mAngle, mRadius, 1.0f, mHeadTilt);
    for (s32 k = 0; k < kSegments; ++k)
        placePart(mSegment[k].get(), mPart[k].mAngle, mPart[k].mRadius, 1.0f, mPart[k].mTilt);
}

void uQelBossBattleUnitSorri::playVoice(s32 n) {
    mLeaveVoice = n;
    if (mpSound) mpSound->playEventVoice(n);
}

// Without a sound center each line counts as finished, so the exit still reaches its end.
bool uQelBossBattleUnitSorri::isVoiceDone(s32 n) const { return !mpSound || mpSound->isEventVoiceDone(n); }

void uQelBossBattleUnitSorri::runLeaveVoice() {
    switch (mLeaveVoiceState) {
        case LeaveVoice::WaitOpening:
            if (!isVoiceDone(5)) break;
            if (getLife() < 12) {
                playVoice(79);
                mLeaveVoiceState = LeaveVoice::WaitLowLife;
            } else {
                mLeaveVoiceState = LeaveVoice::Farewell;
            }
            break;
        case LeaveVoice::WaitLowLife:
            if (isVoiceDone(79)) mLeaveVoiceState = LeaveVoice::Farewell;
            break;
        case LeaveVoice::Farewell:
            playVoice(gRandom.getFloat() > 0.5f ? 80 : 13);
            mLeaveVoiceState = LeaveVoice::WaitFarewell;
            break;
        case LeaveVoice::WaitFarewell:
            // The farewell is picked at random, so the line to wait for is read from mLeaveVoice.
            if (isVoiceDone(mLeaveVoice)) mLeaveVoiceState = LeaveVoice::Idle;
            break;
        default: break;
    }
}
