#pragma once
// The oscillator value (property type "oscillator"): a waveform around a
// default value that its owner advances once per update. 48 bytes; the
// object files carry the 48 bytes as stored, and the step word, meaningful
// only inside the running program, is set again from the kind whenever a
// value is taken from a file (bindStep, readBytes).

#include "engine/base/VxTypes.h"

struct VxOscillator {
    enum Kind : s32 { KIND_RAMP = 0, KIND_SQUARE = 1, KIND_TRIANGLE = 2, KIND_SINE = 3, KIND_RANDOM = 4 };
    static constexpr u32 kKindCount = 5;
    static constexpr f32 kPeriodBase = 60.0f;
    static constexpr u32 kStoredSize = 48;

    // A sine of default 0, amplitude 1 and frequency 1 (initDefault).
    VxOscillator();

    // Sets the wave. A change of kind restarts it at the beginning of a
    // fresh cycle (or leaves it finished when trigger mode is on); enable is
    // set and envelope and trigger mode are reset.
    void init(s32 kind, f32 defaultValue, f32 amplitude, f32 frequency);
    void initDefault() { init(KIND_SINE, 0.0f, 1.0f, 1.0f); }
    // Trigger mode runs one cycle only. Turning it on parks the oscillator
    // at the end of a cycle, finished.
    void setTriggerMode(bool on);
    // Advances by the elapsed time, in the unit of the period base. Kinds
    // outside 0-4 have no step: the value stays as it is.
    void step(f32 elapsed);
    // Sets the step word from the kind.
    void bindStep();

    // The 48 stored bytes, little-endian field by field; reading binds the
    // step from the kind (the stored step word is ignored).
    void writeBytes(u8 out[kStoredSize]) const;
    void readBytes(const u8 in[kStoredSize]);

    s32 mKind;
    f32 mDefaultValue;
    f32 mValue;  // default value plus offset
    f32 mAmplitude;
    f32 mOffset;  // current deviation from the default value
    f32 mPeriodBase;
    f32 mFrequency;  // cycles per period base
    f32 mPhase;  // time accumulated in the current cycle
    u8 mEnable;
    u8 mEnvelopeMode;
    u8 mTriggerMode;  // one cycle only
    u8 mFinished;
    f32 mEnvelopeTime;
    f32 mEnvelopeElapsed;
    u32 mStep;  // the waveform step in use: kind + 1, or 0 for none
};

static_assert(sizeof(VxOscillator) == VxOscillator::kStoredSize, "the oscillator is stored as 48 bytes");
