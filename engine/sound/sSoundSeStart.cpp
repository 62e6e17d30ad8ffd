// What an SE voice takes from its bank wave when it starts: key and pitch,
// the start volume from velocity and random ranges, the pan offset, the
// voice filter and the two envelopes; their advance per pass, the release
// and the exclusive cut.

#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/math/VxCurve.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/sSoundVoice.h"

namespace {

// One draw of the engine's generator in [0, 1).
f32 rnd() { return static_cast<f32>(static_cast<f64>(gRandom.next()) * (1.0 / 4294967296.0)); }

// Turns a stage length into a rate per millisecond: 200 gives 0.005. Zero gives 1 instead of a
// division by zero, so a release of length 0 is over after 1 ms.
f32 reciprocal(u32 ms) { return ms ? 1.0f / static_cast<f32>(ms) : 1.0f; }

}  // namespace

// Packs mKey as mode in bits 0 to 3, key in bits 4 to 11 and, through takeWaveParameters, the
// wave's key bits from 12 up. Without a bank or wave the voice is left as it was.
void sSound::SeVoice::setKey(u32 bankRequestNo, u32 waveNo, u32 velocity, u32 key) {
    const rSoundBank::Wave* w = mBank ? mBank->getWave(waveNo) : nullptr;
    if (!w) return;
    const u32 mode = w->getMode();
    const bool fixed = (w->getFlags() & rSoundBank::WAVE_FIXED_KEY) != 0;
    mKey = (mKey & ~0xFu) | mode;
    if (mode != 0) {
        key = fixed ? w->getRootKey() : key;
        mKey = (mKey & ~0xFF0u) | ((key & 0xFF) << 4);
        const f32 k = static_cast<f32>(key);
        // Mode 7 counts cents from key 33. The other modes run straight below 48 and from 96 up,
        // and repeat every twelve keys between: 47 gives -1000, 48 gives -900, 59 gives 200, 60
        // gives -900 again, 95 gives 200 and 96 gives 300.
        if (mode == 7)
            mKeyPitch = k * 100.0f - 3300.0f + (mpSystem ? mpSystem->getNoteTuneCentsLow() : 0.0f);
        else
            mKeyPitch = (key < 48       ? k * 100.0f - 5700.0f
                             : key < 96 ? static_cast<f32>(key % 12) * 100.0f - 900.0f
                                        : k * 100.0f - 9300.0f) +
                (mpSystem ? mpSystem->getNoteTuneCents() : 0.0f);
    } else {
        if (!mSource || !mSource->isDataResident()) return;
        // A request for any key plays the sample as it is.
        if (key == rSoundBank::kKeyAny) key = w->getRootKey();
        // 100 cents per key away from the root: root 60 and key 72 give 1200.
        if (!fixed) mKeyPitch = (static_cast<f32>(key) - static_cast<f32>(w->getRootKey())) * 100.0f;
        mKey = (mKey & ~0xFF0u) | ((key & 0xFF) << 4);
    }
    // Must come after mKeyPitch is set, because takeWaveParameters adds to it rather than
    // replacing it.
    takeWaveParameters(bankRequestNo, waveNo, velocity, key);
}

void sSound::SeVoice::takeWaveParameters(u32 bankRequestNo, u32 waveNo, u32 velocity, u32 key) {
    const rSoundBank::Wave* w = mBank ? mBank->getWave(waveNo) : nullptr;
    if (!w) return;
    mBankRequestNo = static_cast<u16>(bankRequestNo);
    mWaveNo = static_cast<u16>(waveNo);
    const u8 flags = w->getFlags();
    const bool fixed = (flags & rSoundBank::WAVE_FIXED_KEY) != 0;
    // Distance from the root key in octaves; it scales the envelope times further down.
    const f32 u = (static_cast<f32>(key) - static_cast<f32>(w->getRootKey())) / 12.0f;

    // Volume from the velocity curve and the random range.
    const f32 base = static_cast<f32>(w->at8(13)) / 127.0f;
    const f32 lo = w->getVelocityLow(), hi = w->getVelocityHigh();
    const f32 volLow = w->at8(30), volHigh = w->at8(31);
    // Without a velocity range f stays 1, which also makes the filter's velocity tracking below
    // zero.
    f32 f = 1.0f, vol;
    // Also guards the division by hi - lo. With volumes 64 and 127, a curve value of 0.5 and a
    // base of 1, the result is 0.5 * 63/127 + 64/127, about 0.75.
    if (lo < hi) {
        f = (static_cast<f32>(velocity) - lo) / (hi - lo);
        vol = (evaluateEaseCurve(w->atF32(32), w->atF32(36), f) * (volHigh - volLow) / 127.0f + volLow / 127.0f) * base;
    } else {
        vol = volHigh / 127.0f * base;
    }
    if (flags & rSoundBank::WAVE_RANDOM_VOLUME)
        vol *= (rnd() * static_cast<f32>(w->at8(15) - w->at8(14)) + static_cast<f32>(w->at8(14))) / 127.0f;

    // Pitch, with the group's attribute record.
    f32 p = w->atS16(20);
    if (flags & rSoundBank::WAVE_RANDOM_PITCH)
        p += rnd() * static_cast<f32>(w->atS16(24) - w->atS16(22)) + static_cast<f32>(w->atS16(22));
    mKeyPitch += p;
    const rSoundBank::Group* group = mBank->findGroup(bankRequestNo);
    const rSoundBank::Record* attr = group ? mBank->findRecord(group->getAttributeKey()) : nullptr;
    if (attr) {
        vol *= attr->mVolume;
        mKeyPitch += attr->mPitch;
    }
    mVelocityVolume = vol;
    mEnvVolume = vol;
    mPitchCents = mKeyPitch;

    if (flags & rSoundBank::WAVE_RANDOM_PAN)
        mPanOffset =
            static_cast<s8>(rnd() * static_cast<f32>(w->atS8(18) - w->atS8(17)) + static_cast<f32>(w->atS8(17)));
    else
        mPanOffset = w->atS8(16);
    mKey = (mKey & 0xFFFu) | (static_cast<u32>(w->getKeyBits() & 0xFFF) << 12);

    // The voice filter follows the played pitch and the velocity.
    const u8 flags2 = w->getFlags2();
    f32 jitter = 0.0f;
    if ((mOutputSubmix != -1 || (flags2 & rSoundBank::WAVE_FILTER)) && (flags2 & rSoundBank::WAVE_RANDOM_FILTER))
        jitter = (2.0f * rnd() - 1.0f) * static_cast<f32>(w->at16(76));
    if (mOutputSubmix == -1 && (flags2 & rSoundBank::WAVE_FILTER)) {
        // Bits 5 to 7 of mFlags take the low three bits of the wave's byte; the old ones are
        // cleared first.
        mFlags = (mFlags & ~0xE0u) | FLAG_FILTER | ((w->at8(70) & 7u) << 5);
        // Zero at the top velocity (f = 1) and largest at f = 0, where a value of 12 gives -1200
        // cents and halves the frequency.
        const f32 track = static_cast<f32>(w->atS8(78)) * (f - 1.0f) * 100.0f;
        mFilterFreq = std::exp2((track + jitter + mKeyPitch) / 1200.0f) * static_cast<f32>(w->at16(74));
        mFilterGain = static_cast<f32>(w->atS16(72)) * 24.0f / 32767.0f;
        mFilterQ = static_cast<f32>(w->at8(71)) * 0.039215688f;
    }

    mEnv.mWaveFlags = flags;
    if (flags & rSoundBank::WAVE_AMP_ENVELOPE) {
        // An attack that was overridden for this voice wins over the wave's own, but is still
        // scaled by key below.
        if (!mEnv.mAttackOverridden) mEnv.mAttack = w->at16(40);
        mEnv.mDecay = w->at16(42);
        mEnv.mRelease = w->at16(46);
        mEnv.mSustainLevel = static_cast<f32>(w->at8(56)) / 127.0f;
        // Level lost per millisecond: a stored 4096 takes a full level of 1 down to 0 in 1000 ms.
        mEnv.mSustainDecline = static_cast<f32>(w->atS16(44)) / 4096.0f / 1000.0f;
        mEnv.mEnvLevel = mEnv.mAttack != 0 ? 0.0f : 1.0f;
        const s8 k = w->atS8(57);
        if (!fixed && k != 0) {
            // Higher keys run faster when k is positive: one octave above the root with k = 32
            // gives C = 2, which halves attack and decay and doubles the decline. The release time
            // is not scaled.
            const f32 C = std::exp2(u * static_cast<f32>(k) / 32.0f);
            mEnv.mAttack = static_cast<u32>(static_cast<f32>(mEnv.mAttack) / C);
            mEnv.mSustainDecline *= C;
            mEnv.mDecay = static_cast<u32>(static_cast<f32>(mEnv.mDecay) / C);
        }
        // Taken after the key scaling, so that the rates match the final times.
        mEnv.mAttackRate = reciprocal(mEnv.mAttack);
        mEnv.mDecayRate = reciprocal(mEnv.mDecay);
        mEnv.mReleaseRate = reciprocal(mEnv.mRelease);
        mFlags |= FLAG_VOLUME_CHANGING;
    }
    if (flags & rSoundBank::WAVE_PITCH_ENVELOPE) {
        const f32 range = static_cast<f32>(w->atS8(65)) * 100.0f;
        mEnv.mPitchT1 = w->at16(48);
        mEnv.mPitchT2 = w->at16(50);
        mEnv.mPitchT3 = w->at16(54);
        // 127 stands for the full range: with a range byte of 2, a level of 127 is 200 cents.
        for (u32 n = 0; n < 4; ++n) mEnv.mPitchLevel[n] = static_cast<f32>(w->atS8(59 + n)) * range / 127.0f;
        mEnv.mEnvPitch = mEnv.mPitchLevel[0];
        mEnv.mPitchRate = static_cast<f32>(w->atS16(52)) * range / 4096.0f / 1000.0f;
        const s8 k = w->atS8(63);
        if (!fixed && k != 0) {
            const f32 C = std::exp2(u * static_cast<f32>(k) / 32.0f);
            mEnv.mPitchRate *= C;
            mEnv.mPitchT1 = static_cast<u32>(static_cast<f32>(mEnv.mPitchT1) / C);
            mEnv.mPitchT2 = static_cast<u32>(static_cast<f32>(mEnv.mPitchT2) / C);
        }
        mEnv.mPitchR1 = reciprocal(mEnv.mPitchT1);
        mEnv.mPitchR2 = reciprocal(mEnv.mPitchT2);
        mEnv.mPitchR3 = reciprocal(mEnv.mPitchT3);
        mFlags |= FLAG_PITCH_CHANGING;
    }

    // A weighted pick of a no-repeat wave (or group) is remembered.
    const bool remember = (group && group->isNoRepeat()) || (flags & rSoundBank::WAVE_NO_REPEAT);
    if (w->getWeight() != 0 && remember && mpSystem)
        mpSystem->pushRecentPick(mBank, static_cast<s16>(bankRequestNo), static_cast<u16>(waveNo));
}

void sSound::SeVoice::advanceEnvelopes() {
    const u32 now = mpSystem ? mpSystem->getSoundClockMs() : 0;
    // Subtracted unsigned and then read as signed, so the elapsed time stays right when the
    // millisecond clock wraps.
    const f32 t = static_cast<f32>(static_cast<s32>(now - mDelay - mStartTime));
    const bool releasing = (mReleaseFlags & RELEASE_RUNNING) != 0;
    if (mEnv.mWaveFlags & rSoundBank::WAVE_AMP_ENVELOPE) {
        f32 level;
        if (releasing) {
            // Falls in a line from the level held when the release began: from 0.8 with a 200 ms
            // release, 50 ms later it is 0.6.
            level = (1.0f - static_cast<f32>(now - mEnv.mReleaseTime) * mEnv.mReleaseRate) * mEnv.mReleaseLevel;
        } else if (t < static_cast<f32>(mEnv.mAttack)) {
            level = t * mEnv.mAttackRate;
            // At t = 0 the attack level is 0, which the test below would take for the end and free
            // the voice on its first pass.
            if (level == 0.0f) level = 0.001f;
        } else if (t - static_cast<f32>(mEnv.mAttack) < static_cast<f32>(mEnv.mDecay)) {
            // Falls from 1 to the sustain level: with sustain 0.5 and a 100 ms decay, 50 ms in
            // gives 0.75.
            level = 1.0f + (t - static_cast<f32>(mEnv.mAttack)) * mEnv.mDecayRate * (mEnv.mSustainLevel - 1.0f);
        } else {
            level = mEnv.mSustainLevel -
                (t - static_cast<f32>(mEnv.mAttack) - static_cast<f32>(mEnv.mDecay)) * mEnv.mSustainDecline;
        }
        // Both a finished release and a sustain that has declined to nothing end the voice here,
        // before pitch or a pending release is handled.
        if (level <= 0.0f) {
            mEnv.mEnvLevel = 0.0f;
            mState = STATE_FREE;
            release();
            return;
        }
        mEnv.mEnvLevel = level;
    }
    if (mEnv.mWaveFlags & rSoundBank::WAVE_PITCH_ENVELOPE) {
        const f32* P = mEnv.mPitchLevel;
        const f32 t1 = static_cast<f32>(mEnv.mPitchT1), t2 = static_cast<f32>(mEnv.mPitchT2);
        if (releasing)
            mEnv.mEnvPitch = mEnv.mReleasePitch +
                static_cast<f32>(now - mEnv.mReleaseTime) * mEnv.mPitchR3 * (P[3] - mEnv.mReleasePitch);
        else if (t < t1)
            mEnv.mEnvPitch = P[0] + t * mEnv.mPitchR1 * (P[1] - P[0]);
        else if (t - t1 < t2)
            mEnv.mEnvPitch = P[1] + (t - t1) * mEnv.mPitchR2 * (P[2] - P[1]);
        else
            mEnv.mEnvPitch = P[2] + (t - t1 - t2) * mEnv.mPitchRate;
    }
    // Comes last so that the release starts from the level and pitch just computed, without a
    // jump. The test on releasing keeps a later pass from starting it again.
    if ((mReleaseFlags & RELEASE_REQUESTED) && !releasing) {
        mEnv.mReleaseLevel = mEnv.mEnvLevel;
        mEnv.mReleasePitch = mEnv.mEnvPitch;
        mEnv.mReleaseTime = now;
        mReleaseFlags |= RELEASE_RUNNING;
    }
}

void sSound::SeVoice::requestRelease() {
    const rSoundBank::Wave* w = getWave();
    // Without an amplitude envelope there is nothing to fade with, so the voice stops at once.
    if (!w || !(w->getFlags() & rSoundBank::WAVE_AMP_ENVELOPE)) {
        stop();
        return;
    }
    // Only marks the request; advanceEnvelopes starts the fade on its next pass.
    if (mFlags & FLAG_PLAYING) mReleaseFlags |= RELEASE_REQUESTED;
}

// Has two strengths: an exclusive group releases every other playing voice of the same bank and
// request number, otherwise only voices whose wave shares the same nonzero exclusive group number
// are released.
void sSound::exclusiveCut(rSoundBank* bank, u32 bankRequestNo, u32 waveNo, SeVoice* self) {
    const rSoundBank::Group* group = bank->findGroup(bankRequestNo);
    const rSoundBank::Wave* w = bank->getWave(waveNo);
    if (!w) return;
    const bool exclusive = group && group->isExclusive();
    const u8 exclusiveGroup = w->getExclusiveGroup();
    if (!exclusive && exclusiveGroup == 0) return;
    for (u32 i = 0; i < mSeVoiceNum; ++i) {
        SeVoice& v = mpSeVoice[i];
        // The starting voice is passed as self so that it does not cut itself.
        if (&v == self || !(v.mFlags & Voice::FLAG_PLAYING) || v.mState == Voice::STATE_FREE || !v.isLive()) continue;
        if (v.mBank != bank || v.mBankRequestNo != bankRequestNo) continue;
        const rSoundBank::Wave* own = v.getWave();
        if (exclusive || (own && own->getExclusiveGroup() == exclusiveGroup)) v.requestRelease();
    }
}
