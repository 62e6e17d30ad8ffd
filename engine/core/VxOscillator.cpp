/*
 * Produces a periodic value around mDefaultValue: step advances mPhase, turns it into a cycle
 * fraction, computes mOffset from the waveform and adds the two into mValue. step chooses the
 * waveform by mStep, so bindStep must follow each change of mKind. In trigger mode the end of a
 * cycle sets mFinished and returns the phase to 0 instead of running on. step reads neither
 * mEnable nor mFinished, so its caller decides whether the oscillator runs.
 */
#include "engine/core/VxOscillator.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxSinTable.h"

namespace {

constexpr u32 kStepNone = 0;

// Sine table index of the cycle fraction x: round(4096 x) mod 4096. Values
// far outside one cycle (and NaN) are folded before the conversion.
int sineIndex(f32 x) {
    f32 steps = x * 4096.0f;
    // The negated test also catches NaN, for which the comparison is false. Below the limit the
    // rounded value fits an int.
    if (!(std::fabs(steps) < 1.0e9f)) {
        steps = std::isfinite(steps) ? std::fmod(steps, 4096.0f) : 0.0f;
    }
    return static_cast<int>(std::lround(steps)) & VxSinTable::kMask;
}

}  // namespace

VxOscillator::VxOscillator()
    : mKind(-1), mDefaultValue(0.0f), mValue(0.0f), mAmplitude(0.0f), mOffset(0.0f), mPeriodBase(kPeriodBase),
      mFrequency(0.0f), mPhase(0.0f), mEnable(0), mEnvelopeMode(0), mTriggerMode(0), mFinished(0), mEnvelopeTime(0.0f),
      mEnvelopeElapsed(0.0f), mStep(kStepNone) {
    initDefault();
}

void VxOscillator::bindStep() {
    // Shifted by one so that 0 can mean no waveform: kind 0 becomes 1, kind -1 becomes 0.
    mStep = (mKind >= 0 && static_cast<u32>(mKind) < kKindCount) ? static_cast<u32>(mKind) + 1 : kStepNone;
}

void VxOscillator::init(s32 kind, f32 defaultValue, f32 amplitude, f32 frequency) {
    mAmplitude = amplitude;
    mDefaultValue = defaultValue;
    mValue = defaultValue;
    mOffset = 0.0f;
    mPeriodBase = kPeriodBase;
    mFrequency = frequency;
    mPhase = 0.0f;
    // Only a change of kind sets the first output at once: the phase stands at a whole cycle, so
    // step(0) takes the wrap branch. With the same kind, the value rests at the default until the
    // next step.
    if (kind != mKind) {
        mKind = kind;
        bindStep();
        mValue = defaultValue;
        mPhase = kPeriodBase / frequency;  // one whole cycle
        mEnvelopeElapsed = 0.0f;
        step(0.0f);
    }
    mEnable = 1;
    mEnvelopeMode = 0;
    mTriggerMode = 0;
    mEnvelopeTime = 1.0f;
    mEnvelopeElapsed = 0.0f;
}

void VxOscillator::setTriggerMode(bool on) {
    mTriggerMode = on ? 1 : 0;
    if (!on) return;
    mValue = mDefaultValue;
    // Runs the end-of-cycle branch at once, which leaves the value where the waveform ends: the
    // default minus the amplitude for the ramp, the plain default for the sine.
    mPhase = mPeriodBase / mFrequency;
    mEnvelopeElapsed = 0.0f;
    step(0.0f);
    mFinished = 1;
}

void VxOscillator::step(f32 elapsed) {
    if (mStep == kStepNone) return;
    const f32 before = mPhase / mPeriodBase * mFrequency;
    mPhase += elapsed;
    // The phase in cycles: with base 60, frequency 2 and phase 15 it is 0.5. A wrap takes off just
    // one cycle, so the formulas below hold for steps shorter than a cycle.
    f32 x = mPhase / mPeriodBase * mFrequency;
    const f32 a = mAmplitude;
    const bool trigger = mTriggerMode != 0;

    switch (mStep - 1) {
        case KIND_RAMP:
            if (x < 1.0f) {
                // Falls from +a at x = 0 through 0 at x = 0.5 towards -a at x = 1.
                mOffset = a - 2.0f * a * x;
            } else if (trigger) {
                mFinished = 1;
                mPhase = 0.0f;
                mOffset = -a;
            } else {
                mPhase = mPeriodBase * (x - 1.0f) / mFrequency;
                mOffset = a - 2.0f * a * (x - 1.0f);
            }
            break;
        case KIND_SQUARE:
            if (x >= 1.0f) {
                // The first half of the cycle writes nothing, so the high level has to be set
                // here, at the wrap.
                mOffset = a;
                if (trigger) {
                    mFinished = 1;
                    mPhase = 0.0f;
                } else {
                    mPhase = mPeriodBase * (x - 1.0f) / mFrequency;
                }
            } else if (x > 0.5f) {
                mOffset = -a;
            } else {
                return;  // first half: nothing changes
            }
            break;
        case KIND_TRIANGLE:
            if (x >= 1.0f) {
                if (trigger) {
                    mFinished = 1;
                    mPhase = 0.0f;
                    mOffset = a;
                    mValue = mDefaultValue + a;
                    return;
                }
                x -= 1.0f;
                mPhase = mPeriodBase * x / mFrequency;
            }
            // Gives +a at x = 0, 0 at 0.25, -a at 0.5 and 0 again at 0.75.
            mOffset = x < 0.5f ? a - 4.0f * a * x : 4.0f * a * (x - 0.5f) - a;
            break;
        case KIND_SINE:
            if (x >= 1.0f) {
                if (trigger) {
                    mFinished = 1;
                    mPhase = 0.0f;
                    mOffset = 0.0f;
                    mValue = mDefaultValue;
                    return;
                }
                x -= 1.0f;
                mPhase = mPeriodBase * x / mFrequency;
            }
            mOffset = a * gSinTable.mSin[sineIndex(x)];
            break;
        // Draws a new value on crossing 0.5 and at the wrap. Other steps return early, which holds
        // the value and leaves the shared generator's sequence untouched.
        case KIND_RANDOM: {
            if (x >= 1.0f) {
                if (trigger) {
                    mFinished = 1;
                    mPhase = 0.0f;
                } else {
                    mPhase = mPeriodBase * (x - 1.0f) / mFrequency;
                }
            } else if (!(before < 0.5f && x >= 0.5f)) {
                return;
            }
            const u32 r = gRandom.next() >> 17;  // 0 to 32767
            // r = 0 gives -a and r = 32767 gives +a.
            mOffset = a * (static_cast<f32>(r) * 2.0f / 32767.0f - 1.0f);
            break;
        }
        default: return;
    }
    mValue = mDefaultValue + mOffset;
}

// The offsets are fixed and little-endian, 48 bytes in all; readBytes must use the same ones.
void VxOscillator::writeBytes(u8 out[kStoredSize]) const {
    writeLE32(out + 0, static_cast<u32>(mKind));
    writeLEF32(out + 4, mDefaultValue);
    writeLEF32(out + 8, mValue);
    writeLEF32(out + 12, mAmplitude);
    writeLEF32(out + 16, mOffset);
    writeLEF32(out + 20, mPeriodBase);
    writeLEF32(out + 24, mFrequency);
    writeLEF32(out + 28, mPhase);
    out[32] = mEnable;
    out[33] = mEnvelopeMode;
    out[34] = mTriggerMode;
    out[35] = mFinished;
    writeLEF32(out + 36, mEnvelopeTime);
    writeLEF32(out + 40, mEnvelopeElapsed);
    writeLE32(out + 44, mStep);
}

void VxOscillator::readBytes(const u8 in[kStoredSize]) {
    mKind = static_cast<s32>(readLE32(in + 0));
    mDefaultValue = readLEF32(in + 4);
    mValue = readLEF32(in + 8);
    mAmplitude = readLEF32(in + 12);
    mOffset = readLEF32(in + 16);
    mPeriodBase = readLEF32(in + 20);
    mFrequency = readLEF32(in + 24);
    mPhase = readLEF32(in + 28);
    mEnable = in[32];
    mEnvelopeMode = in[33];
    mTriggerMode = in[34];
    mFinished = in[35];
    mEnvelopeTime = readLEF32(in + 36);
    mEnvelopeElapsed = readLEF32(in + 40);
    // mStep is rebuilt from the kind and the stored word at offset 44 is not read, so a kind out
    // of range ends up with no waveform.
    bindStep();
}
