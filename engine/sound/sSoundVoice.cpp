/*
 * Turns a voice's requested settings into what the audio engine plays: a row of speaker levels, a
 * send level and a frequency ratio. Requests arrive through applyParameter, which stores them and
 * marks the mix dirty. The next apply runs computeMix, converts the summed pitch cents to a ratio
 * and hands both to the native voice. updatePosition follows the attached joint and leaves Doppler
 * cents for the apply after it. The SE voice adds a start delay, envelopes and its wave bank, and
 * takes its native voice only when the delay is over. Its release must drop the references it
 * holds before the shared reset writes over them.
 */
#include "engine/sound/sSoundVoice.h"

#include <cmath>
#include <cstring>

#include <algorithm>

#include "engine/app/sMain.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/model/uModel.h"
#include "engine/sound/cSoundPanner.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "platform/time/Clock.h"

namespace {

// NaN passes through unchanged, because both comparisons are false for it. Callers that may hold
// one test with isnan first.
f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Not finite: 0; above 2: 2.
f32 sanitize(f32 v) {
    // Also turns a negative zero into a plain zero.
    if (v == 0.0f) return 0.0f;
    if (!std::isfinite(v)) return 0.0f;
    return v > 2.0f ? 2.0f : v;
}

// Copies the bits and does not convert the number: the word 0x3F800000 gives 1.0, not
// 1065353216.0.
f32 wordFloat(u32 w) {
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}

}  // namespace

// ---- Voice ----

sSound::Voice::Voice(u32 kind) : mKind(kind) {
    // These gains are factors in the mix, so they start at 1; a zero would silence a mono voice
    // for that listener.
    for (auto& row : mListenerGain)
        for (f32& g : row) g = 1.0f;
}

sSound::Voice::~Voice() = default;

// Puts the request's settings back to their defaults for the next sound. It leaves mNativeVoice
// and mSource alone and writes null over mRequest without dropping a reference, so whoever owns
// these has to let go of them before calling it.
void sSound::Voice::resetVoice() {
    mState = STATE_FREE;
    mCommand = 0;
    mRequest = nullptr;
    mRequestNo = -1;
    mObject = -1;
    mMatchMode = 0;
    for (s32& g : mGroup) g = 0;
    mPriority = 0;
    mStealEqual = 0;
    mLimit = 0;
    mSerial = -1;
    mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    mLocalPos = {0.0f, 0.0f, 0.0f, 0.0f};
    mQuat = {0.0f, 0.0f, 0.0f, 1.0f};
    mAttachModel = nullptr;
    mAttachJoint = -1;
    // Marks the stored distances as unusable. Otherwise the first updatePosition of a reused voice
    // would compare against the previous sound's distances and produce a false Doppler jump.
    mListenerValid = 0;
    mVolume = 1.0f;
    mPan = -1;
    mPitchOffset = 0;
    mDryLevel = 1.0f;
    mSendLevel = 1.0f;
    // The send and LFE volumes start at 0 while the main volume starts at 1, so a voice feeds
    // neither until a parameter raises them.
    mSendVolume = 0.0f;
    mChannels = 0;
    mVolumeCurve = mSendCurve = mDirCurve = -1;
    mMinInterval = 0;
    mUserValue = -1;
    mPauseBits = 0;
    mPosMode = POS_NONE;
    mFreqRatio = 1.0f;
    mCallback = nullptr;
    mCallbackData = nullptr;
    mUserWord[0] = mUserWord[1] = 0;
    mDryGain = mSendGain = 1.0f;
    mStartTime = 0;
    mDelay = 0;
    // Clears every other flag, the playing flag among them, and makes the first apply of the next
    // sound run a full mix.
    mFlags = FLAG_MIX_DIRTY;
    mFilterFreq = mFilterGain = mFilterQ = mFilterFreqNow = 0.0f;
    // With both at 1 the panning is worked out again on every mix. Parameter 13 switches to a pan
    // that is taken once and then kept.
    mContinuousPan = 1;
    mPanPending = 1;
    for (f32& v : mChannelSend) v = 0.0f;
    mLfeVolume = 0.0f;
    mLfeLevel = 1.0f;
    mCentrePercent = 100;
    mLfeCurve = -1;
    mOutputSubmix = -1;
    mReverbSubmix = -1;
    mListenerMask = 0;
    for (auto& row : mListener)
        for (f32& d : row) d = 0.0f;
    for (auto& row : mMatrix)
        for (f32& v : row) v = 0.0f;
    for (f32& g : mSpeakerGain) g = 1.0f;
    for (auto& row : mListenerGain)
        for (f32& g : row) g = 1.0f;
    mDopplerFactor = 0.0f;
    mDopplerCents = 0;
    mInnerRadius = 0.0f;
    mSpeakerSet = nullptr;
    mEnvVolume = 1.0f;
    mPitchCents = 0.0f;
    mPanOffset = 0;
    mFilterFreqScale = 1.0f;
    mOutputBus = 0;
    mTag = 0;
    // Clears bit 3 and bit 4 together: parameter 39 writes bit 4 only while bit 3 is clear, so a
    // leftover bit 3 would block it for the next sound.
    mFlags2 &= ~0x18u;
    mLink = -1;
}

// Does nothing unless the voice is free. Pause bits set beforehand take it straight to paused, and
// the pause time is noted so that resume can work out how long the pause lasted.
void sSound::Voice::start() {
    if (mState != STATE_FREE) return;
    mState = STATE_ACTIVE;
    if (mPauseBits != 0) {
        mState = STATE_PAUSED;
        if (mNativeVoice) mNativeVoice->pause();
        mPauseTime = platform::milliseconds();
    }
    mStartTime = mpSystem ? mpSystem->getSoundClockMs() : 0;
}

void sSound::Voice::stop() {}

void sSound::Voice::update() { apply(); }

// The native voice is stopped, stripped of its effects and reset while the pointer is still held.
// The source hears of the stop before its reference goes, and resetVoice comes last because it
// frees the state and clears the settings.
void sSound::Voice::release() {
    if (mNativeVoice) {
        mNativeVoice->stop();
        mNativeVoice->releaseEffects();
        mNativeVoice->reset();
    }
    if (mSource) mSource->onVoiceStop();
    mFlags &= ~FLAG_PLAYING;
    mNativeVoice = nullptr;
    dropReference(&mSource);
    resetVoice();
}

void sSound::Voice::pause() {
    if (mState != STATE_ACTIVE) return;
    mState = STATE_PAUSED;
    if (mNativeVoice) mNativeVoice->pause();
    mPauseTime = platform::milliseconds();
}

void sSound::Voice::resume() {
    // A prepared stream voice starts on its resume.
    if (mState == STATE_PREPARED) {
        mState = STATE_ACTIVE;
        mStartTime = mpSystem ? mpSystem->getSoundClockMs() : 0;
        return;
    }
    if (mState != STATE_PAUSED) return;
    if (mNativeVoice) {
        // Levels and pitch go to the native voice before it runs again, so that it does not
        // restart with the values from before the pause.
        mNativeVoice->applyMatrix(*this);
        mNativeVoice->applyFrequency(*this);
    }
    mState = STATE_ACTIVE;
    if (mNativeVoice) mNativeVoice->resume();
    // Moves the start time on by the length of the pause, so paused time does not count towards
    // the start delay. Started at 1000 with a delay of 300 and paused from 1100 to 6100, the start
    // becomes 6000 and the voice sounds at 6300.
    mStartTime += platform::milliseconds() - mPauseTime;
}

// A waiting command outweighs the state: 1 or 5 makes even a free voice live, and 2 makes a voice
// in any state not live.
bool sSound::Voice::isLive() const {
    if (mCommand == 1 || mCommand == 5) return true;
    return mState != STATE_FREE && mCommand != 2;
}

// A null request and a -1 number or object match anything, so (null, -1, -1) matches every voice,
// free ones included. The state is not looked at here.
bool sSound::Voice::matches(cResource* request, s32 number, intptr_t object) const {
    return (!request || request == mRequest) && (number == -1 || number == mRequestNo) &&
        (object == -1 || object == mObject);
}

bool sSound::Voice::matchesGroup(cResource* owner, u32 mode, s32 g0, s32 g1, s32 g2, intptr_t object) const {
    auto key = [](s32 q, s32 v) { return q == -1 || q == v; };
    const bool groups = key(g0, mGroup[0]) && key(g1, mGroup[1]) && key(g2, mGroup[2]);
    // A voice with match mode 0 is compared by owner, groups and object whatever mode the caller
    // asks for; the modes below apply only when both sides are non-zero.
    if (mode == 0 || mMatchMode == 0)
        return (!owner || owner == mRequest) && groups && (object == -1 || object == mObject);
    switch (mode) {
        case 1: return groups;
        case 2: return groups && (object == -1 || object == mObject);
        // Mode 3 reaches only voices that were themselves set to mode 3, and ignores the object.
        case 3: return mMatchMode == 3 && (!owner || owner == mRequest) && groups;
        default: return false;
    }
}

// Averages the distances stored by the last updatePosition or positional mix and does not measure
// again. An empty voice mask means the system's active listeners; without a system it means
// listener 0. With no listener selected the result is 0.
f32 sSound::Voice::meanListenerDistance() const {
    const u32 mask = mListenerMask ? mListenerMask : (mpSystem ? mpSystem->getListenerActiveMask() : 1u);
    f32 sum = 0.0f;
    u32 n = 0;
    for (u32 k = 0; k < kListenerNum; ++k)
        if (mask & (1u << k)) {
            sum += mListener[k][0];
            ++n;
        }
    return n ? sum / static_cast<f32>(n) : 0.0f;
}

// Stores one parameter, whose words are floats or integers depending on the kind. Settings that
// are fixed for the length of a sound, such as the delay, bus and submixes, are taken only while
// the voice is free and are otherwise ignored without notice. Kinds that multiply or add work on
// the current value, so their order matters.
void sSound::Voice::applyParameter(u32 kind, const u32* w, u32 tag) {
    // Decoded for every kind but used only by those whose first word is a float; for the others
    // the value means nothing.
    const f32 f = wordFloat(w[0]);
    const bool freeVoice = mState == STATE_FREE && !(mFlags & FLAG_PLAYING);
    switch (kind) {
        case 0: mPos = {wordFloat(w[0]), wordFloat(w[1]), wordFloat(w[2]), mPos.w}; break;
        case 1:
            if (mKind == KIND_SE) overrideAttack(w[0]);
            break;
        case 2: mVolume = f; break;
        case 3: mVolume *= f; break;
        case 4: mDryLevel = f; break;
        case 5:
        case 28: mSendVolume = f; break;
        case 6: mSendVolume *= f; break;
        case 7: mSendLevel = f; break;
        case 8: mPan = static_cast<s32>(w[0]); break;
        case 9: mPan += static_cast<s32>(w[0]); break;
        case 10: mPitchOffset = static_cast<s32>(w[0]); break;
        case 11: mPitchOffset += static_cast<s32>(w[0]); break;
        // Turns a listener index into a one-bit mask. Index 2 gives 4; index 5 gives 32, which the
        // limits below turn into 0, meaning the system's active listeners.
        case 12: mListenerMask = w[0] < 32 ? 1u << w[0] : 0u; break;
        case 13:
            // Asks for one more pan calculation, after which computeMix clears the pending mark
            // and the gains stay as they are.
            mContinuousPan = 0;
            mPanPending = 1;
            break;
        case 14: mListenerMask = w[0]; break;
        case 15:
            if (w[0] < 2) mUserWord[w[0]] = w[1];
            break;
        case 16:
            if (freeVoice && mCommand != 5) mDelay = w[0];
            break;
        case 17: mDryGain = f; break;
        case 18: mSendGain = f; break;
        case 22: mCentrePercent = w[0]; break;
        case 24: mQuat = {wordFloat(w[0]), wordFloat(w[1]), wordFloat(w[2]), wordFloat(w[3])}; break;
        case 26:
            if (mKind == KIND_STREAM && mState == STATE_FREE) {
                auto* s = static_cast<StreamVoice*>(this);
                s->mStartPos = s->mPlayPosition = w[0];
            }
            break;
        case 27:
            if (mKind == KIND_STREAM && mState == STATE_FREE) {
                auto* s = static_cast<StreamVoice*>(this);
                s->mStartMarker = static_cast<s32>(w[0]);
                s->mMarkerMode = w[1] & 0xFFFF;
            }
            break;
        case 29:
            if (mKind == KIND_SE) requestFilterScale(std::exp2(f));
            break;
        case 30: mLocalPos = {wordFloat(w[0]), wordFloat(w[1]), wordFloat(w[2]), wordFloat(w[3])}; break;
        case 31: mVolumeCurve = static_cast<s32>(w[0]); break;
        case 32: mSendCurve = static_cast<s32>(w[0]); break;
        case 33: mDirCurve = static_cast<s32>(w[0]); break;
        case 34:
            if (freeVoice) mOutputBus = w[0] & 7;
            // Three bits are kept here but only buses 0 to 3 pass the limits below: 6 stays 6
            // under the mask and then becomes 0.
            break;
        case 35:
            if (freeVoice) mOutputSubmix = static_cast<s32>(w[0]);
            break;
        case 36: mVolume = mSendVolume = mLfeVolume = f; break;
        case 37:
            mVolume *= f;
            mSendVolume *= f;
            mLfeVolume *= f;
            break;
        case 38: mDryLevel = mSendLevel = mLfeLevel = f; break;
        case 39:
            if (freeVoice && !(mFlags2 & 0x8)) mFlags2 = (mFlags2 & ~0x10u) | ((w[0] & 1) << 4);
            break;
        case 40: mLfeVolume = f; break;
        case 41: mLfeVolume *= f; break;
        case 42: mLfeLevel = f; break;
        case 43: mLfeCurve = static_cast<s32>(w[0]); break;
        case 44:
            if (mState == STATE_FREE) mReverbSubmix = static_cast<s32>(w[0]);
            break;
        case 45: mDopplerFactor = f; break;
        case 46:
            if (w[0] < kChannelMax) mSpeakerGain[w[0]] = wordFloat(w[1]);
            break;
        case 47:
            if (mKind == KIND_STREAM && mState == STATE_FREE)
                static_cast<StreamVoice*>(this)->mPitchShiftRequest = w[0];
            break;
        case 48:
            if (mKind == KIND_STREAM && mState == STATE_FREE)
                static_cast<StreamVoice*>(this)->mMeterOn = w[0] == 1 ? 1 : 0;
            break;
        case 49: mTag = tag; break;
        default: break;
    }
    // The limits after every kind. A value that is not a number clamps to 0.
    mSendVolume = clampf(std::isnan(mSendVolume) ? 0.0f : mSendVolume, 0.0f, kMaxVolume);
    mLfeVolume = clampf(std::isnan(mLfeVolume) ? 0.0f : mLfeVolume, 0.0f, kMaxVolume);
    if (mListenerMask >= 16) mListenerMask = 0;
    if (mOutputSubmix >= 4 || mOutputSubmix < -1) mOutputSubmix = -1;
    if (mReverbSubmix >= 4 || mReverbSubmix < -1) mReverbSubmix = -1;
    if (mOutputBus >= 4) mOutputBus = 0;
    mDopplerFactor = clampf(std::isnan(mDopplerFactor) ? 0.0f : mDopplerFactor, 0.0f, 40.0f);
    if (mPriority > 127) mPriority = 127;
    mStealEqual = mStealEqual ? 1 : 0;
    if (mCentrePercent > 100) mCentrePercent = 100;
    // Set even for an unknown kind, since the limits above may have changed a value. The new
    // settings reach the native voice at the next apply of an active or paused voice.
    mFlags |= FLAG_MIX_DIRTY;
}

// The levels of a voice without position: the fixed pan (and the pan
// offset) places a mono source, the channels of a stereo or 5.1 source go
// to their own speakers. No distance curve applies; a mono source takes
// the direction curve at its fixed pan angle.
// The centre speaker's share (mCentrePercent): the rest goes to the front
// pair, half each, or by the -3 dB pan depth rule followed by the square
// roots of the gains.
void sSound::Voice::applyCentre(f32* g, u32 P) const {
    // 99 already counts as the full share, so the centre gain then stays whole.
    const f32 p = mCentrePercent >= 99 ? 1.0f : static_cast<f32>(mCentrePercent) / 100.0f;
    const f32 centre = g[2];
    const f32 C = centre * p;
    if (mpSystem && mpSystem->mIsPanDepthMinus3dB && (P == 6 || P == 8)) {
        f32 R = g[1] + centre / 2, L = g[0] + centre / 2;
        // Each front side is counted with half the centre and scaled so the two sum to 1; the zero
        // test avoids a division by zero when the front is silent.
        const f32 sum = R + L;
        if (sum != 0.0f) R /= sum, L /= sum;
        f32 J, K;
        if (R > L) {
            // The weaker side's share of what leaves the centre: a root up to 0.25, a square above
            // it. The two pieces meet at 0.25 and reach 0.5 when the sides are equal, so the split
            // has no step where the branches change over.
            J = L > 0.25f ? ((4 * (L - 0.25f)) * (4 * (L - 0.25f)) + 1) / 4 : std::sqrt(4 * L) / 4;
            K = 1 - J;
        } else {
            K = R > 0.25f ? ((4 * (R - 0.25f)) * (4 * (R - 0.25f)) + 1) / 4 : std::sqrt(4 * R) / 4;
            J = 1 - K;
        }
        g[2] = C;
        g[0] += (centre - C) * J;
        g[1] += (centre - C) * K;
        // The roots turn shares of power into gains. With 50 percent and front gains 0.25, 0.25
        // and centre 0.5, the shares become 0.375, 0.375 and 0.25; the roots are about 0.61, 0.61
        // and 0.5, whose squares sum to 1 again.
        for (u32 j = 0; j < P; ++j) g[j] = std::sqrt(g[j] > 0.0f ? g[j] : 0.0f);
    } else if (P == 6 || P == 8) {
        const f32 h = (centre - C) / 2;
        g[2] = C;
        g[0] += h;
        g[1] += h;
    }
}

namespace {

// Inside the inner radius a source spreads towards the layout's fixed gains
// (they sum to 1 and give the LFE speaker nothing).
void innerRadiusBlend(f32 r, f32 radius, u32 n, f32* g) {
    // The negated comparisons also turn away NaN, and a radius of 0 switches the blend off before
    // the division.
    if (!(radius > 0.0f) || n == 0 || !(r < radius)) return;
    static const f32 k2[2] = {0.5f, 0.5f};
    static const f32 k6[6] = {1.0f / 6, 1.0f / 6, 1.0f / 6, 0.0f, 0.25f, 0.25f};
    static const f32 k8[8] = {1.0f / 9, 1.0f / 9, 1.0f / 9, 0.0f, 1.0f / 6, 1.0f / 6, 1.0f / 6, 1.0f / 6};
    const f32* fixed = n == 2 ? k2 : (n == 6 ? k6 : k8);
    const u32 count = n == 2 ? 2 : (n == 6 ? 6 : 8);
    // 0 at the listener gives the fixed gains, 1 at the edge leaves the panned ones, so crossing
    // the radius makes no jump. With radius 100, distance 25 and stereo gains 1 and 0, t is 0.25
    // and the result is 0.625 and 0.375.
    const f32 t = r / radius;
    for (u32 i = 0; i < count; ++i) g[i] = fixed[i] * (1.0f - t) + g[i] * t;
}

f32 distance(const VxVector4& a, const VxVector4& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

// The distance curves of the bound curve set (column 1 volume, 2 send,
// 3 LFE) and the direction curve of the bound directional set; a factor of
// 1 while no set is bound or the voice names no curve.
f32 sSound::Voice::curveFactor(u32 column, s32 entry, f32 distance) const {
    const auto* set = mpSystem ? static_cast<const rSoundCurveSet*>(mpSystem->getCurveSet()) : nullptr;
    if (!set || entry == -1) return 1.0f;
    return set->getCurveValue(column, entry, distance);
}
// The absolute angle makes left and right alike, and dividing by pi gives the curve a range of 0
// to 1: a quarter turn to either side reads it at 0.5.
f32 sSound::Voice::directionFactor(f32 azimuth) const {
    const auto* set = mpSystem ? static_cast<const rSoundDirectionalSet*>(mpSystem->getDirectionalSet()) : nullptr;
    if (!set || mDirCurve == -1) return 1.0f;
    return set->evaluate(mDirCurve, std::fabs(azimuth) / kVxPi);
}

// A positioned source, heard by every listener of the mask: the mono
// source panned per listener, the stereo and 5.1 channels on their own
// speakers; distance curves, the reverb send of the loudest listener, and
// the sum over listeners scaled by sqrt(1/n).
void sSound::Voice::computePositionalMix(f32 dry, f32 send, f32 lfe, u32 mask, u32 P) {
    // Everything below adds to this row or takes a maximum, so computeMix must have zeroed the
    // matrix and the sends first.
    f32* row = mMatrix[0];
    cSoundPanner* panner = mpSystem ? mpSystem->getPanner() : nullptr;
    // A pan offset of 128 is half a turn, so 32 rotates by -pi/4.
    const f32 yaw = -(static_cast<f32>(mPanOffset) / 128.0f) * kVxPi;
    const bool diffuse = mpSystem && P == 8 && mpSystem->getIs51SourceDiffuse();
    u32 n = 0;
    for (u32 k = 0; k < kListenerNum; ++k) {
        if (!(mask & (1u << k))) continue;
        ++n;
        const f32 r = mpSystem ? distance(mPos, mpSystem->getListenerPosition(k)) : 0.0f;
        mListener[k][0] = r;
        const f32 V = curveFactor(1, mVolumeCurve, r), S = curveFactor(2, mSendCurve, r),
                  L = curveFactor(3, mLfeCurve, r);
        if (mChannels == 1) {
            // Kept per listener between mixes. Once the pan is no longer pending these gains are
            // reused, while distance and volume go on changing the level.
            f32* g = mPanGain[k];
            if (mPanPending) {
                for (u32 j = 0; j < kChannelMax; ++j) g[j] = 0.0f;
                f32 a = 0.0f;
                if (mPan == -1) {
                    if (panner) panner->calcGain(k, mPos, P, &a, g, yaw);
                } else {
                    // Pan 64 is angle 0. The signed byte lets larger values run on round the
                    // circle: 0 becomes -64 and gives pi/2, while 192 becomes -128 and gives pi,
                    // which the loops below bring to -pi.
                    const s8 o = static_cast<s8>(static_cast<u8>(static_cast<u8>(mPan) - 64));
                    a = yaw - (static_cast<f32>(o) / 128.0f) * kVxPi;
                    while (a >= kVxPi) a -= 2.0f * kVxPi;
                    while (a < -kVxPi) a += 2.0f * kVxPi;
                    if (panner) panner->calcGainByAngle(P, a, g);
                }
                // Stored so that the direction curve still has its angle on mixes that skip the
                // pan calculation.
                mPanAzimuth[k] = a;
                innerRadiusBlend(r, mInnerRadius, P, g);
                applyCentre(g, P);
            }
            const f32 D = directionFactor(mPanAzimuth[k]);
            const f32 common = D * mListenerGain[k][0] * mSpeakerGain[0] * mDryGain;
            const f32 I = V * dry * common;
            // Speaker 3 gets the LFE level with its own distance curve instead of a pan gain. A
            // mono source has one channel, so only the first speaker gain applies to all its
            // outputs.
            for (u32 j = 0; j < P && j < kChannelMax; ++j) row[j] += j == 3 ? L * lfe * common : g[j] * I;
            mChannelSend[0] = std::max(mChannelSend[0], S * send * D * mListenerGain[k][0] * mSendGain);
        } else if (mChannels == 2) {
            const f32 level = V * dry * mDryGain;
            row[0] += mSpeakerGain[0] * level;
            row[1] += mSpeakerGain[1] * level;
            if (mpSystem && mpSystem->getIsStereoLFE()) row[3] += L * lfe * mDryGain * mSpeakerGain[3];
            mChannelSend[0] = std::max(mChannelSend[0], S * send * mSendGain);
        } else {
            // Speakers 4 to 7 of a 5.1 source. Normally 4 and 5 play at full level and 6 and 7
            // stay silent; with eight speakers and the diffuse setting on, the system's output
            // gains spread the sound over all four.
            const f32 e[4] = {diffuse ? mpSystem->getOutputGain(GAIN_SURROUND_1) : 1.0f,
                              diffuse ? mpSystem->getOutputGain(GAIN_SURROUND_2) : 1.0f,
                              diffuse ? mpSystem->getOutputGain(GAIN_ENHANCE_1) : 0.0f,
                              diffuse ? mpSystem->getOutputGain(GAIN_ENHANCE_2) : 0.0f};
            const f32 X = V * dry * mDryGain;
            for (u32 j = 0; j < 3; ++j) row[j] += mSpeakerGain[j] * X;
            row[3] += mSpeakerGain[3] * L * lfe * mDryGain;
            for (u32 j = 4; j < 8; ++j) row[j] += mSpeakerGain[j] * X * e[j - 4];
            mChannelSend[0] = std::max(mChannelSend[0], S * send * mSendGain);
        }
    }
    // Two listeners that each hear level 1 give 2 * 0.707, about 1.41, instead of 2. The send is
    // left out because it is a maximum and not a sum.
    if (n > 1) {
        const f32 scale = std::sqrt(1.0f / static_cast<f32>(n));
        for (u32 j = 0; j < kChannelMax; ++j) row[j] *= scale;
    }
}

void sSound::Voice::updatePosition() {
    // Following the model's joint: the offset in the joint's space, or the
    // joint itself.
    cUnit* model = mAttachModel.get();
    // When the model, its type or the joint cannot be had, or a speaker set is bound, mPos keeps
    // its last value.
    if (mPosMode == POS_JOINT && model && !mSpeakerSet) {
        auto* m = model->as<uModel>();
        const VxMatrix* j = m ? m->getJointMatrix(mAttachJoint) : nullptr;
        if (j) {
            // Rows 0 to 2 of the matrix are the joint's axes and row 3 its translation. A zero
            // offset would give the translation alone, so that case skips the multiplications.
            const VxVector4& o = mLocalPos;
            if (o.x != 0.0f || o.y != 0.0f || o.z != 0.0f) {
                mPos = {o.x * j->m[0][0] + o.y * j->m[1][0] + o.z * j->m[2][0] + j->m[3][0],
                        o.x * j->m[0][1] + o.y * j->m[1][1] + o.z * j->m[2][1] + j->m[3][1],
                        o.x * j->m[0][2] + o.y * j->m[1][2] + o.z * j->m[2][2] + j->m[3][2], 0.0f};
            } else {
                mPos = {j->m[3][0], j->m[3][1], j->m[3][2], 0.0f};
            }
        }
    }
    // The distances, and how fast they change.
    f32 v = 0.0f;
    if (mPosMode != POS_NONE && mpSystem) {
        const u32 mask = mListenerMask ? mListenerMask : mpSystem->getListenerActiveMask();
        f32 before = 0.0f, now = 0.0f;
        u32 n = 0;
        for (u32 k = 0; k < kListenerNum; ++k) {
            if (!(mask & (1u << k))) continue;
            const f32 d = distance(mPos, mpSystem->getListenerPosition(k));
            // The old distance has to be read before it is overwritten two lines on; the
            // difference of the means is the movement per frame, positive when moving away.
            before += mListener[k][0];
            now += d;
            mListener[k][0] = d;
            ++n;
        }
        // The first frame has no distance to compare with.
        if (n && mListenerValid) v = (now - before) / static_cast<f32>(n);
        mListenerValid = 1;
    }
    if (mDopplerFactor > 0.0f && mpSystem) {
        const sMain* main = sMain::getInstance();
        const f32 fps = main && main->mFps > 0.0f ? main->mFps : 60.0f;
        const f32 scale = main && main->mGlobalSpeed > 0.0f ? main->mGlobalSpeed : 1.0f;
        const f32 c = mpSystem->mSonicSpeed;
        // Movement per frame becomes movement per second, and dividing by the game speed takes
        // slow or fast motion out of the pitch.
        const f32 speed = v * fps / scale;
        const f32 e = c + speed;
        // Approaching at half the speed of sound gives ratio 2, or +1200 cents at factor 1 and
        // scaler 1; receding at the speed of sound gives 0.5, or -1200. The floor of a tenth of c
        // limits the ratio to 10 and keeps the divisor above zero for faster approaches.
        const f32 ratio = c / std::max(e, 0.1f * c);
        mDopplerCents =
            static_cast<s32>(1200.0f * std::log2(ratio) * mDopplerFactor * mpSystem->getDopplerMasterScaler());
    } else {
        mDopplerCents = 0;
    }
}

// Builds the speaker row and the send from nothing on each call. Positioned voices go through
// computePositionalMix, the others are placed here by channel count. A count other than 1, 2 or 6
// leaves everything at zero and the voice silent.
void sSound::Voice::computeMix() {
    NativeSystem* layer = mpSystem ? mpSystem->getNativeSystem() : nullptr;
    const f32 cat = layer ? layer->getCategoryVolume(mBus) : 1.0f;
    const f32 dry = mDryLevel * mVolume * mEnvVolume * cat;
    const f32 send = mSendVolume * mSendLevel * mEnvVolume * cat;
    const f32 lfe = mLfeLevel * mLfeVolume * mEnvVolume * cat * (mpSystem ? mpSystem->getLfeVolume() : 1.0f);
    for (auto& row : mMatrix)
        for (f32& v : row) v = 0.0f;
    for (f32& v : mChannelSend) v = 0.0f;
    const u32 P = mpSystem ? mpSystem->getPanChannelNum() : 6;
    const u32 mask = mListenerMask ? mListenerMask : (mpSystem ? mpSystem->getListenerActiveMask() : 1u);
    // Without a position there is no mix per listener, so the gains of all selected listeners are
    // multiplied into one factor; a single gain of 0 mutes a mono voice.
    f32 t = 1.0f;
    for (u32 k = 0; k < kListenerNum; ++k)
        if (mask & (1u << k)) t *= mListenerGain[k][0];
    f32* row = mMatrix[0];
    if (mPosMode != POS_NONE && (mChannels == 1 || mChannels == 2 || mChannels == 6)) {
        computePositionalMix(dry, send, lfe, mask, P);
    } else if (mChannels == 1) {
        const s8 offset = static_cast<s8>(static_cast<u8>(static_cast<u8>(mPan) - 64));
        const f32 yaw = -(static_cast<f32>(mPanOffset) / 128.0f) * kVxPi;
        f32 a = yaw - (static_cast<f32>(offset) / 128.0f) * kVxPi;
        while (a >= kVxPi) a -= 2.0f * kVxPi;
        while (a < -kVxPi) a += 2.0f * kVxPi;
        // A local array, so a fixed pan is calculated on every mix and does not depend on the
        // pending mark.
        f32 g[kChannelMax] = {};
        if (mpSystem && mpSystem->getPanner()) mpSystem->getPanner()->calcGainByAngle(P, a, g);
        applyCentre(g, P);
        const f32 D = directionFactor(a);
        const f32 level = D * dry * t * mSpeakerGain[0] * mDryGain;
        for (u32 j = 0; j < P && j < kChannelMax; ++j)
            row[j] = j == 3 ? D * lfe * t * mSpeakerGain[0] * mDryGain : g[j] * level;
        mChannelSend[0] = D * send * t * mSendGain;
    } else if (mChannels == 2) {
        row[0] = mSpeakerGain[0] * dry * mDryGain;
        row[1] = mSpeakerGain[1] * dry * mDryGain;
        if (mpSystem && mpSystem->getIsStereoLFE()) row[3] = lfe * mDryGain * mSpeakerGain[3];
        mChannelSend[0] = mSendGain * send;
    } else if (mChannels == 6) {
        const bool diffuse = mpSystem && P == 8 && mpSystem->getIs51SourceDiffuse();
        const f32 e[4] = {diffuse ? mpSystem->getOutputGain(GAIN_SURROUND_1) : 1.0f,
                          diffuse ? mpSystem->getOutputGain(GAIN_SURROUND_2) : 1.0f,
                          diffuse ? mpSystem->getOutputGain(GAIN_ENHANCE_1) : 0.0f,
                          diffuse ? mpSystem->getOutputGain(GAIN_ENHANCE_2) : 0.0f};
        const f32 X = dry * mDryGain;
        for (u32 j = 0; j < 3; ++j) row[j] = mSpeakerGain[j] * X;
        row[3] = mSpeakerGain[3] * lfe * mDryGain;
        for (u32 j = 4; j < 8; ++j) row[j] = mSpeakerGain[j] * X * e[j - 4];
        mChannelSend[0] = mSendGain * send;
    }
    // The last stop before the native voice: a NaN or infinite level from any factor above becomes
    // silence for that speaker alone.
    for (u32 j = 0; j < kChannelMax; ++j) row[j] = sanitize(row[j]);
    mChannelSend[0] = sanitize(mChannelSend[0]);
    // A one-time pan has now been taken, and later positional mixes reuse its stored gains.
    if (!mContinuousPan) mPanPending = 0;
}

// Sends the current settings to the native voice, in full when something changed or a new frame
// began, otherwise only what an envelope moves. Paused voices are kept up to date too; a free one
// just drops its source.
void sSound::Voice::apply() {
    if (mState == STATE_FREE) {
        dropReference(&mSource);
        return;
    }
    if (mState != STATE_ACTIVE && mState != STATE_PAUSED) return;
    const bool newFrame = mpSystem && static_cast<s32>(mpSystem->getFrameCount()) != mpSystem->getFrameCountSeen();
    // Doppler, requested offset and envelope pitch add up in cents before conversion: 1200 doubles
    // the frequency and -1200 halves it.
    const f32 cents = static_cast<f32>(mDopplerCents + mPitchOffset) + mPitchCents;
    if (!(mFlags & FLAG_MIX_DIRTY) && !newFrame) {
        // The levels carry the envelope: a changing volume is mixed again.
        if (mFlags & FLAG_VOLUME_CHANGING) {
            computeMix();
            if (mNativeVoice) mNativeVoice->applyMatrix(*this);
        }
        if (mFlags & FLAG_PITCH_CHANGING) {
            mFreqRatio = std::exp2(cents / 1200.0f);
            if (mNativeVoice) mNativeVoice->applyFrequency(*this);
        }
        return;
    }
    computeMix();
    mFreqRatio = std::exp2(cents / 1200.0f);
    if (mFlags & FLAG_FILTER) mFilterFreqNow = mFilterFreqScale * mFilterFreq;
    if (mNativeVoice) {
        mNativeVoice->applyMatrix(*this);
        mNativeVoice->applyFrequency(*this);
    }
    mFlags &= ~FLAG_MIX_DIRTY;
}

// ---- SE voice ----

void sSound::SeVoice::resetVoice() {
    Voice::resetVoice();
    mBus = 0;
    mFlags &= ~FLAG_PLAYING;
    mReleaseFlags &= ~3u;
    mEnv = Envelope{};
    // Keeps the low four bits, which beginSounding tests, and refills the rest: 0x123 becomes
    // 0xFF3.
    mKey = (mKey & 0xF) | 0xFF0;
    mVelocityVolume = 1.0f;
    mKeyPitch = 0.0f;
    mFilterFreqScale = 1.0f;
    mFilterScaleRequest = 1.0f;
    mDelay = 0;
    mBankRequestNo = 0;
    mWaveNo = 0;
}

void sSound::SeVoice::start() { Voice::start(); }

void sSound::SeVoice::stop() {
    if (mNativeVoice && mState >= STATE_ACTIVE && mState <= STATE_PREPARED) mNativeVoice->stop();
    mState = STATE_FREE;
    release();
}

// mRequest has to be dropped before the shared release, whose reset would overwrite the pointer
// with null and lose the reference.
void sSound::SeVoice::release() {
    dropReference(&mSecondRequest);
    dropReference(&mBank);
    dropReference(&mRequest);
    Voice::release();
}

// The rate is the reciprocal of the time, so 200 ms gives 0.005; 0 ms gives 1 and avoids the
// division. The level restarts at 0, and a later resetVoice discards the override together with
// the whole envelope.
void sSound::SeVoice::overrideAttack(u32 ms) {
    mEnv.mAttack = ms;
    mEnv.mAttackRate = ms ? 1.0f / static_cast<f32>(ms) : 1.0f;
    mEnv.mEnvLevel = 0.0f;
    mEnv.mAttackOverridden = true;
}

const rSoundBank::Wave* sSound::SeVoice::getWave() const { return mBank ? mBank->getWave(mWaveNo) : nullptr; }

// Envelopes advance before apply so that this pass mixes with their new values. Only then is the
// clock checked, either to begin the sound once its delay is over or to free a finished one.
void sSound::SeVoice::update() {
    if (mState == STATE_ACTIVE) {
        if ((mFlags & (FLAG_VOLUME_CHANGING | FLAG_PITCH_CHANGING)) && (mFlags & FLAG_PLAYING)) {
            advanceEnvelopes();
            if (mState == STATE_FREE) return;  // the release ran out
            mEnvVolume = mVelocityVolume * mEnv.mEnvLevel;
            mPitchCents = mKeyPitch + mEnv.mEnvPitch;
        }
        mFilterFreqScale = mFilterScaleRequest;
    }
    apply();
    if (mState != STATE_ACTIVE || !mpSystem) return;
    const u32 now = mpSystem->getSoundClockMs();
    if (!(mFlags & FLAG_PLAYING)) {
        if (now - mStartTime >= mDelay) beginSounding();
        return;
    }
    const bool loops = mSource && mSource->hasLoop();
    const bool finished = !mNativeVoice || mNativeVoice->isFinished();
    // A looping source is not ended here and has to be stopped or run out its release. Others also
    // wait for the minimum interval: with a delay of 100 and an interval of 50, a very short sound
    // holds its voice until more than 150 ms have passed. A lost native voice counts as finished.
    if (!loops && finished && now - mStartTime > mDelay + mMinInterval) {
        mState = STATE_FREE;
        release();
    }
}

// Called only from update, which has checked that mpSystem is set and the voice is active. Sounds
// that exclude this one are cut before the native voice is fetched.
void sSound::SeVoice::beginSounding() {
    if (mBank) mpSystem->exclusiveCut(mBank, mBankRequestNo, mWaveNo, this);
    NativeSystem* layer = mpSystem->getNativeSystem();
    NativeVoice* native = layer ? layer->getNativeVoice(KIND_SE, mSlot) : nullptr;
    if (!native) {
        mState = STATE_FREE;
        dropReference(&mBank);
        dropReference(&mSource);
        dropReference(&mSecondRequest);
        return;
    }
    mNativeVoice = native;
    // Key mode has no playback here: such a voice stays silent.
    if ((mKey & 0xF) == 0 && mSource && mSource->isDataResident()) native->prepareWave(*this);
    // mNativeVoice is already set, so this forced full mix gives it levels and pitch before play;
    // otherwise it could start with settings that are not this sound's. The playing flag comes
    // last and lets update advance the envelopes from the next pass on.
    mFlags |= FLAG_MIX_DIRTY;
    apply();
    native->play();
    mFlags |= FLAG_PLAYING;
}

// ---- PCM input voice ----
