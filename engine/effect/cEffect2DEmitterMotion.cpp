// The envelopes and motions of 2D effect particles.

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

static_assert(sizeof(Effect2DEnvelopeFade) == 16 && sizeof(Effect2DEnvelopeTrack) <= 16 &&
                  sizeof(Effect2DEnvelopeCurve) == 48,
              "the envelope records fill their areas");
static_assert(sizeof(Effect2DMotionFollow) == 16 && sizeof(Effect2DMotionAccel) == 64,
              "the motion records fill their areas");

namespace {

using P = cEffect2DParticle;

// Envelope block fields.
constexpr u32 E_FADE_IN = 0, E_HOLD_RANGE = 4, E_FADE_OUT = 8, E_HOLD_WORD = 12, E_HOLD_LIMIT = 14, E_DELAY = 16;
// The envelope block's layout depends on the mode: offset 0 is the fade-in range in the hold
// modes, the fade-out range in modes 3 and 4, and the start of the curve in the remaining ones.
constexpr u32 E_TRACK_FADE_OUT = 0, E_TRACK = 4;
constexpr u32 E_DURATION = 32, E_CURVE_FADE_OUT = 36;
// Motion block fields.
constexpr u32 M_ANGLE = 0, M_SPEED = 8, M_GRAVITY_X = 16, M_GRAVITY_Y = 24, M_ANGLE_TRACK = 32, M_SPEED_TRACK = 36,
              M_DRIFT_TRACK = 40, M_ACCEL = 48;
// Header: the blend of the shape's direction.
constexpr u32 H_BLEND = 88;

// The fade envelope can pass through all of these states; the track and curve envelopes start in
// HOLD and use only the last three.
enum : u8 { DELAY = 0, FADE_IN = 1, HOLD = 2, FADE_OUT = 3, ENDED = 4 };

void normalise2(const f32 v[2], f32 out[2]) {
    const f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // A vector shorter than kVxEpsilon is passed through unchanged to avoid dividing by zero, so
    // callers cannot rely on unit length. (3, 4) gives (0.6, 0.8), while (0, 0) stays (0, 0).
    if (len < kVxEpsilon) {
        out[0] = v[0];
        out[1] = v[1];
    } else {
        out[0] = v[0] / len;
        out[1] = v[1] / len;
    }
}

// These modes keep an Effect2DEnvelopeFade in the envelope area; 5 and 6 also start with a delay.
// Modes 3 and 4 use the track record, and what remains uses the curve record.
bool isHoldMode(u32 mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 6; }

// The time of a track's last key.
u32 lastKeyTime(const u8* track, u32 keySize) {
    const u32 n = ParticleTrack::keyCount(readLE32(track));
    // Keys follow a 4-byte header and begin with their time: with 3 keys of 8 bytes the last time
    // is read at byte 20. An empty track gives 0.
    return n ? readLE32(track + 4 + (n - 1) * keySize) : 0;
}

}  // namespace

const u8* cEffect2DEmitter::blockTrack(const u8* block, u32 offset, u32 keySize) const {
    // Offsets count from the start of the block, so 0 can stand for "no track". The end of the
    // resource data is handed on as the limit for resolving it.
    if (!block || offset == 0) return nullptr;
    return ParticleTrack::resolveTrack(block, offset, mpResource->getData() + mpResource->getDataSize(), keySize);
}

const u8* cEffect2DEmitter::motionTrack(u32 field, u32 keySize) const {
    return mpMotionBlock ? blockTrack(mpMotionBlock, readLE32(mpMotionBlock + field), keySize) : nullptr;
}

// ---- Envelopes ----

void cEffect2DEmitter::startFade(Effect2DEnvelopeFade& a) {
    if (a.mFadeIn > 0) {
        a.mCounter = 0;
        a.mState = FADE_IN;
        // A fade-in of 3 starts at 1/4, and stepFade then gives 2/4, 3/4 and 1. The added one
        // keeps the first value above zero.
        a.mValue = 1.0f / static_cast<f32>(a.mFadeIn + 1);
    } else if (a.mHold > 0) {
        a.mValue = 1.0f;
        a.mState = HOLD;
        a.mCounter = a.mHold;
    } else {
        a.mValue = 1.0f;
        a.mState = FADE_OUT;
        // Starts at full value even without a fade-out. The counter of at least 1 makes the next
        // stepFade call the one that ends the envelope.
        a.mCounter = a.mFadeOut ? a.mFadeOut : 1;
    }
}

void cEffect2DEmitter::envelopeBirth(cEffect2DParticle& p) {
    // Without an envelope the value stays 1, and envelopeStep never ends the particle.
    if (!mEnvOffset || !mpEnvBlock) {
        p.mEnvelope = 1.0f;
        return;
    }
    const u8* b = mpEnvBlock;
    if (isHoldMode(mEnvMode)) {
        auto& a = *areaAt<Effect2DEnvelopeFade>(p, mEnvOffset);
        a.mFadeIn = static_cast<u16>(randomU16Range(b + E_FADE_IN));
        const u16 holdWord = readLE16(b + E_HOLD_WORD);
        // Bit 0 of the word is masked off to get the track offset; if the rest is 0, the hold time
        // comes from the range instead.
        if (const u8* track = blockTrack(b, holdWord & 0xFFFEu, ParticleTrack::kIntKey)) {
            const u32 r = randomInt();
            a.mHold = static_cast<u16>(ParticleTrack::evaluateIntTrack(track, trackInput(track, &p), r));
        } else {
            a.mHold = static_cast<u16>(randomU16Range(b + E_HOLD_RANGE));
        }
        a.mFadeOut = static_cast<u16>(randomU16Range(b + E_FADE_OUT));
        a.mHoldLimit = readLE16(b + E_HOLD_LIMIT);
        // The particle remembers for itself that it is held, so it can be released while the
        // emitter goes on holding others.
        a.mHeld = (mEmitterFlags & FLAG_HOLD) ? 1 : 0;
        if (mEnvMode >= 5) {
            const u16 delay = static_cast<u16>(randomU16Range(b + E_DELAY));
            // A drawn delay of 0 still becomes 1, so the particle is born with envelope 0 and
            // starts its fade on the first step.
            a.mCounter = delay ? delay : 1;
            a.mState = DELAY;
            a.mValue = 0.0f;
        } else {
            startFade(a);
        }
        p.mEnvelope = a.mValue;
    } else if (mEnvMode == 3 || mEnvMode == 4) {
        auto& a = *areaAt<Effect2DEnvelopeTrack>(p, mEnvOffset);
        a.mFadeOut = a.mCounter = static_cast<u16>(randomU16Range(b + E_TRACK_FADE_OUT));
        a.mState = HOLD;
        a.mValue = 0.0f;
        a.mInput = 0.0f;
        if (const u8* track = blockTrack(b, readLE32(b + E_TRACK), ParticleTrack::kScalarKey)) {
            // Kept for the particle's life, so later evaluations of a live track use the same
            // random input.
            a.mInput = randomFloat();
            const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), a.mInput);
            a.mValue = v > 0.0f ? v : 0.0f;
            // Without this flag stepTrackEnvelope leaves the birth value as it is, and releaseFade
            // alone decides when the envelope ends.
            if (ParticleTrack::isLive(readLE32(track))) p.mAnimFlags |= ANIM_ENVELOPE_TRACK;
        }
        p.mEnvelope = a.mValue;
    } else {
        auto& a = *areaAt<Effect2DEnvelopeCurve>(p, mEnvOffset);
        // Each particle gets its own copy of the curve, and stepCurveEnvelope reads only that
        // copy.
        std::memcpy(a.mCurve, b, sizeof a.mCurve);
        a.mDuration = static_cast<u16>(randomU16Range(b + E_DURATION));
        a.mFadeOut = a.mFadeCounter = static_cast<u16>(randomU16Range(b + E_CURVE_FADE_OUT));
        a.mState = HOLD;
        a.mStepCounter = 0;
        a.mValue = ParticleTrack::evaluateFourKeyCurve(a.mCurve, 0.0f);
        p.mEnvelope = a.mValue;
    }
}

bool cEffect2DEmitter::stepFade(cEffect2DParticle& p, Effect2DEnvelopeFade& a) {
    // A release is permanent: mHeld is cleared here and set only at birth.
    if (p.mStatus & P::STATUS_RELEASE_HOLD) a.mHeld = 0;
    const bool held = (mEmitterFlags & FLAG_HOLD) && a.mHeld;
    switch (a.mState) {
        case DELAY:
            p.mStatus |= P::STATUS_ENVELOPE_CHANGED;
            if (a.mCounter > 0) --a.mCounter;
            // When the delay runs out, the fade's first value is already used in this same step.
            if (a.mCounter == 0) startFade(a);
            break;
        case FADE_IN:
            ++a.mCounter;
            if (a.mCounter < a.mFadeIn) {
                a.mValue = static_cast<f32>(a.mCounter + 1) / static_cast<f32>(a.mFadeIn + 1);
            } else {
                a.mValue = 1.0f;
                if (a.mHold > 0 || held) {
                    a.mState = HOLD;
                    // A held particle with no hold time needs a counter of 1, because HOLD ends as
                    // soon as the counter is 0, held or not.
                    a.mCounter = a.mHold ? a.mHold : 1;
                } else if (a.mFadeOut > 0) {
                    a.mState = FADE_OUT;
                    a.mCounter = a.mFadeOut;
                } else {
                    a.mState = ENDED;
                }
            }
            p.mStatus |= P::STATUS_ENVELOPE_CHANGED;
            break;
        case HOLD:
            // While held, the hold time stands still and only the hold limit counts. A limit of 3
            // ends the hold on the third held step, however much hold time is left; a limit of 0
            // holds until release.
            if (!held) {
                if (a.mCounter > 0) --a.mCounter;
            } else if (a.mHoldLimit != 0 && --a.mHoldLimit == 0) {
                a.mCounter = 0;
            }
            if (a.mCounter == 0) {
                if (a.mFadeOut > 0) {
                    a.mState = FADE_OUT;
                    a.mCounter = a.mFadeOut;
                } else {
                    a.mState = ENDED;
                }
            }
            break;
        case FADE_OUT:
            if (a.mCounter > 0) --a.mCounter;
            if (a.mCounter > 0) {
                // With a fade-out of 4 the value goes 0.75, 0.5, 0.25, and the fourth step sets 0
                // and ends the envelope.
                a.mValue = static_cast<f32>(a.mCounter) / static_cast<f32>(a.mFadeOut ? a.mFadeOut : 1);
                p.mStatus |= P::STATUS_ENVELOPE_CHANGED;
            } else {
                a.mValue = 0.0f;
                a.mState = ENDED;
            }
            break;
        default: break;
    }
    if (a.mState == ENDED) p.mStatus |= P::STATUS_ENVELOPE_ENDED;
    p.mEnvelope = a.mValue;
    // Tests the status bit, not the state, so an envelope once marked as ended keeps answering
    // false.
    return !(p.mStatus & P::STATUS_ENVELOPE_ENDED);
}

namespace {

// The fade factor of the track and curve envelopes: held in state 2 until
// the hold is released, then counting down.
template <class A>
f32 releaseFade(cEffect2DParticle& p, A& a, u16& counter, bool emitterHold) {
    // The counter is passed separately because the two records name it differently. The zero here
    // is what a call that ends the envelope returns.
    f32 f = 0.0f;
    if (a.mState == HOLD) {
        f = 1.0f;
        // The call that notices the release still answers 1 and only loads the counter. With a
        // fade-out of 2 the factors are 1, 0.5, 0; with none, the state becomes ENDED and the same
        // call answers 0.
        if (!emitterHold || (p.mStatus & P::STATUS_RELEASE_HOLD)) {
            counter = a.mFadeOut;
            a.mState = a.mFadeOut ? FADE_OUT : ENDED;
        }
    } else if (a.mState == FADE_OUT) {
        if (counter > 0) --counter;
        if (counter == 0) {
            a.mState = ENDED;
        } else {
            // The division is sound because FADE_OUT is entered only with a fade-out above zero.
            f = static_cast<f32>(counter) / static_cast<f32>(a.mFadeOut);
            p.mStatus |= P::STATUS_ENVELOPE_CHANGED;
        }
    }
    if (a.mState == ENDED) {
        p.mStatus |= P::STATUS_ENVELOPE_ENDED;
        f = 0.0f;
    }
    return f;
}

}  // namespace

bool cEffect2DEmitter::stepTrackEnvelope(cEffect2DParticle& p, Effect2DEnvelopeTrack& a) {
    const f32 f = releaseFade(p, a, a.mCounter, (mEmitterFlags & FLAG_HOLD) != 0);
    const u8* track = blockTrack(mpEnvBlock, readLE32(mpEnvBlock + E_TRACK), ParticleTrack::kScalarKey);
    // A track that cannot be resolved ends the particle instead of leaving it at its last value.
    if (!track) {
        a.mValue = 0.0f;
        p.mStatus |= P::STATUS_ENVELOPE_ENDED;
    } else if (p.mAnimFlags & ANIM_ENVELOPE_TRACK) {
        const u32 t = trackInput(track, &p);
        const f32 v = ParticleTrack::evaluateScalarTrack(track, t, a.mInput) * f;
        a.mValue = v > 0.0f ? v : 0.0f;
        p.mStatus |= P::STATUS_ENVELOPE_CHANGED;
        const u32 header = readLE32(track);
        // A track that does not loop ends the particle only at zero: if its last key is at time 30
        // with value 0, the particle goes at 30, but with value 0.5 it lives on until the release
        // fade.
        if (!(header & ParticleTrack::LOOP) && t >= lastKeyTime(track, ParticleTrack::kScalarKey) && a.mValue == 0.0f)
            p.mStatus |= P::STATUS_ENVELOPE_ENDED | P::STATUS_ENVELOPE_CHANGED;
    }
    p.mEnvelope = a.mValue;
    return !(p.mStatus & P::STATUS_ENVELOPE_ENDED);
}

bool cEffect2DEmitter::stepCurveEnvelope(cEffect2DParticle& p, Effect2DEnvelopeCurve& a) {
    const f32 f = releaseFade(p, a, a.mFadeCounter, (mEmitterFlags & FLAG_HOLD) != 0);
    ++a.mStepCounter;
    // A zero duration evaluates the end of the curve straight away and avoids the division.
    const f32 x = a.mDuration ? static_cast<f32>(a.mStepCounter) / static_cast<f32>(a.mDuration) : 1.0f;
    const f32 v = ParticleTrack::evaluateFourKeyCurve(a.mCurve, x) * f;
    a.mValue = v > 0.0f ? v : 0.0f;
    p.mStatus |= P::STATUS_ENVELOPE_CHANGED;
    if (a.mStepCounter >= a.mDuration) {
        // A nonzero word at byte 12 of the curve makes it loop. With a duration of 60, step 60 is
        // evaluated at 1.0 and only then wraps to 0, so the next step evaluates 1/60.
        if (readLE32(a.mCurve + 12) != 0) {
            if (a.mDuration) a.mStepCounter = static_cast<u16>(a.mStepCounter % a.mDuration);
        } else if (a.mValue == 0.0f) {
            p.mStatus |= P::STATUS_ENVELOPE_ENDED;
        }
    }
    p.mEnvelope = a.mValue;
    return !(p.mStatus & P::STATUS_ENVELOPE_ENDED);
}

bool cEffect2DEmitter::envelopeStep(cEffect2DParticle& p) {
    if (!mEnvOffset || !mpEnvBlock) return true;
    // This choice has to match envelopeBirth, since the same area is read as a different record in
    // each case.
    if (isHoldMode(mEnvMode)) return stepFade(p, *areaAt<Effect2DEnvelopeFade>(p, mEnvOffset));
    if (mEnvMode == 3 || mEnvMode == 4) return stepTrackEnvelope(p, *areaAt<Effect2DEnvelopeTrack>(p, mEnvOffset));
    return stepCurveEnvelope(p, *areaAt<Effect2DEnvelopeCurve>(p, mEnvOffset));
}

// ---- Motion ----

void cEffect2DEmitter::motionBirth(cEffect2DParticle& p, const Effect2DShapeResult& shape) {
    const u8* b = mpMotionBlock;
    if (mMotionMode == 1 || mMotionMode == 2) {
        auto& m = *areaAt<Effect2DMotionAccel>(p, mMotionOffset);
        // Clearing matters beyond tidiness: mode 2 uses mAccelVector as its drift without setting
        // it at birth, and mode 1 may have no drift track, so both must start at zero.
        std::memset(&m, 0, sizeof m);
        const bool accel = mMotionMode == 1;
        f32 angle;
        const u8* angleTrack = accel ? motionTrack(M_ANGLE_TRACK, ParticleTrack::kScalarKey) : nullptr;
        bool angleLive = false;
        if (angleTrack) {
            m.mAngleInput = randomFloat();
            angle = ParticleTrack::evaluateScalarTrack(angleTrack, trackInput(angleTrack, &p), m.mAngleInput);
            if (ParticleTrack::isLive(readLE32(angleTrack))) {
                p.mAnimFlags |= ANIM_ANGLE_TRACK;
                angleLive = true;
            }
        } else {
            angle = b ? randomRange(b + M_ANGLE) : 0.0f;
        }
        f32 d[2] = {tableCos(angle), tableSin(angle)};
        // Only a particle already marked as moved at this point takes on the shape's direction. A
        // live angle track is left out, as motionStep rebuilds the velocity from it anyway.
        if ((p.mStatus & P::STATUS_MOVED) && !angleLive) {
            const f32 w = randomRange(mpHeader + H_BLEND);
            // A weight of 0.25 gives three quarters of the angle's direction and one quarter of
            // the shape's. The result is not brought back to length 1, so directions that disagree
            // also lower the starting speed.
            d[0] = (1.0f - w) * d[0] + w * shape.mDirection[0];
            d[1] = (1.0f - w) * d[1] + w * shape.mDirection[1];
        }
        const u8* speedTrack = accel ? motionTrack(M_SPEED_TRACK, ParticleTrack::kScalarKey) : nullptr;
        if (speedTrack) {
            m.mSpeedInput = randomFloat();
            m.mSpeed = ParticleTrack::evaluateScalarTrack(speedTrack, trackInput(speedTrack, &p), m.mSpeedInput);
            if (ParticleTrack::isLive(readLE32(speedTrack))) p.mAnimFlags |= ANIM_SPEED_TRACK;
        } else {
            m.mSpeed = b ? randomRange(b + M_SPEED) : 0.0f;
        }
        // The acceleration, or the damping of mode 2, then the gravity.
        m.mAccel = b ? randomRange(b + M_ACCEL) : 0.0f;
        m.mGravity[0] = b ? randomRange(b + M_GRAVITY_X) : 0.0f;
        m.mGravity[1] = b ? randomRange(b + M_GRAVITY_Y) : 0.0f;
        m.mVelocity[0] = d[0] * m.mSpeed;
        m.mVelocity[1] = d[1] * m.mSpeed;
        if (accel) {
            // The acceleration keeps the birth direction, so it does not turn with the particle
            // later.
            m.mAccelVector[0] = d[0] * m.mAccel;
            m.mAccelVector[1] = d[1] * m.mAccel;
            if (const u8* drift = motionTrack(M_DRIFT_TRACK, ParticleTrack::kVector2Key)) {
                m.mDriftInput[0] = randomFloat();
                m.mDriftInput[1] = randomFloat();
                ParticleTrack::evaluateVector2Track(m.mDrift, drift, trackInput(drift, &p), m.mDriftInput);
                // Without the live flag the track gives only the starting drift, which gravity
                // then builds on.
                if (ParticleTrack::isLive(readLE32(drift))) p.mAnimFlags |= ANIM_DRIFT_TRACK;
            }
        }
        m.mDirection[0] = d[0];
        m.mDirection[1] = d[1];
        p.mStatus |= P::STATUS_MOVED;
        return;
    }
    auto* m = areaAt<Effect2DMotionFollow>(p, mMotionOffset);
    m->mDirection[0] = shape.mDirection[0];
    m->mDirection[1] = shape.mDirection[1];
    m->mOffset[0] = shape.mOffset[0];
    m->mOffset[1] = shape.mOffset[1];
    // Called after direction and offset are filled in, so the callback can read or replace them.
    if (mMotionMode == 3 && mpOwner->mpMotionBirth) mpOwner->mpMotionBirth(*this, p, m, shape);
}

bool cEffect2DEmitter::motionStep(cEffect2DParticle& p) {
    const u32 cur = p.current(), prev = p.previous();
    if (mMotionMode == 1 || mMotionMode == 2) {
        auto& m = *areaAt<Effect2DMotionAccel>(p, mMotionOffset);
        const bool accel = mMotionMode == 1;
        // Gravity is gathered in a vector of its own, outside the velocity: mDrift in mode 1,
        // mAccelVector in mode 2, where it is not needed for an acceleration.
        f32* drift = accel ? m.mDrift : m.mAccelVector;
        // The move is fixed before speed, velocity and drift change, so those changes show one
        // step later. In mode 2 a velocity of 8 with a factor of 0.5 moves the particle by 8, 4,
        // then 2.
        const f32 move[2] = {m.mVelocity[0] + drift[0], m.mVelocity[1] + drift[1]};
        normalise2(move, m.mDirection);
        if (accel) {
            const u8* speedTrack =
                (p.mAnimFlags & ANIM_SPEED_TRACK) ? motionTrack(M_SPEED_TRACK, ParticleTrack::kScalarKey) : nullptr;
            if (speedTrack)
                m.mSpeed = ParticleTrack::evaluateScalarTrack(speedTrack, trackInput(speedTrack, &p), m.mSpeedInput);
            const u8* angleTrack =
                (p.mAnimFlags & ANIM_ANGLE_TRACK) ? motionTrack(M_ANGLE_TRACK, ParticleTrack::kScalarKey) : nullptr;
            if (angleTrack) {
                const f32 a = ParticleTrack::evaluateScalarTrack(angleTrack, trackInput(angleTrack, &p), m.mAngleInput);
                // A live angle replaces the whole velocity, so acceleration from earlier steps
                // does not add up; only this step's share is added below.
                m.mVelocity[0] = tableCos(a) * m.mSpeed;
                m.mVelocity[1] = tableSin(a) * m.mSpeed;
            } else if (speedTrack) {
                f32 n[2];
                // With only the speed live, the heading is kept and the length replaced. A
                // velocity near zero has no heading and stays near zero.
                normalise2(m.mVelocity, n);
                m.mVelocity[0] = n[0] * m.mSpeed;
                m.mVelocity[1] = n[1] * m.mSpeed;
            }
            // A live drift track overwrites the gathered gravity too, leaving just the one share
            // added below.
            if (p.mAnimFlags & ANIM_DRIFT_TRACK) {
                if (const u8* t = motionTrack(M_DRIFT_TRACK, ParticleTrack::kVector2Key))
                    ParticleTrack::evaluateVector2Track(m.mDrift, t, trackInput(t, &p), m.mDriftInput);
            }
            m.mVelocity[0] += m.mAccelVector[0];
            m.mVelocity[1] += m.mAccelVector[1];
        } else {
            // In this mode mAccel is a factor on the velocity, not an amount added to it.
            m.mVelocity[0] *= m.mAccel;
            m.mVelocity[1] *= m.mAccel;
        }
        drift[0] += m.mGravity[0];
        drift[1] += m.mGravity[1];
        p.mPosition[cur][0] = p.mPosition[prev][0] + move[0];
        p.mPosition[cur][1] = p.mPosition[prev][1] + move[1];
        p.mStatus |= P::STATUS_MOVED;
        return true;
    }
    auto* m = areaAt<Effect2DMotionFollow>(p, mMotionOffset);
    // The callback takes over the whole step, and its answer decides whether the particle lives
    // on.
    if (mMotionMode == 3 && mpOwner->mpMotionStep) return mpOwner->mpMotionStep(*this, p, m);
    // Placed from the emitter's present position plus the offset stored at birth, not from the
    // previous position, so the particle follows the emitter without lagging behind.
    p.mPosition[cur][0] = mEmitterPos[0] + m->mOffset[0];
    p.mPosition[cur][1] = mEmitterPos[1] + m->mOffset[1];
    return true;
}

// When the motion ends the particle, the envelope is not stepped at all.
bool cEffect2DEmitter::stepMotionAndEnvelope(cEffect2DParticle& p) { return motionStep(p) && envelopeStep(p); }
