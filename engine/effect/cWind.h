#pragma once
// The wandering wind: one wind vector per frame whose direction swings
// around a base direction and whose speed swings around a mean, without a
// visible period. Three oscillators drive the pitch, the yaw and the speed;
// each swings as a sine, and whenever its phase wraps its amplitude takes a
// step of a logistic map in the chaotic range, so successive swings differ
// in size. The effect system keeps one as its wind model.
//
// Used on the thread that owns it (the effect system's update).

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

class cWind : public VxObject {
    VX_DTI_DECLARE(cWind)

public:
    // A sine whose amplitude steps through the logistic map at every wrap
    // of its cycle (cycle in [0, 1], advanced by mCycleAdd per frame).
    struct Oscillator {
        f32 mAmpValue;
        f32 mAmpRate;
        f32 mCycle;
        f32 mCycleAdd;
        // Advances by delta frames: the sine of the cycle (from the sine
        // table) times the amplitude.
        f32 step(f32 delta);
    };
    // A range as a centre and a half width.
    struct Range {
        f32 mCentre;
        f32 mHalfWidth;
    };
    // The range as its properties show it: start and (positive) width.
    struct Span {
        f32 mStart;
        f32 mWidth;
    };

    cWind() = default;
    ~cWind() override = default;
    void registerProperties(VxPropertyList* list) override;

    // Advances the oscillators by delta frames and answers the new wind
    // vector (also kept; w 0).
    VxVector4 solve(f32 delta);
    const VxVector4& getWind() const { return mWind; }

    VxVector4 mWind{0, 0, 0, 0};
    VxVector4 mBaseDir{0, 0, 1, 0};
    Oscillator mPitch{0.5f, 3.96f, 0.0f, 0.01f};
    Oscillator mYaw{0.1f, 3.96f, 0.25f, -0.01f};
    Oscillator mSpeed{0.9f, 3.96f, 0.5f, 0.02f};
    Range mPitchRange{0.0f, 45.0f};
    Range mYawRange{0.0f, 45.0f};
    Range mSpeedRange{35.0f, 5.0f};

private:
    const VxVector4* getBaseDir(VxVector4*) const { return &mBaseDir; }
    void setBaseDir(const VxVector4& v) { mBaseDir = {v.x, v.y, v.z, 0.0f}; }
    const VxVector4* getWindDir(VxVector4* scratch) const;
    void setWindDir(const VxVector4&) {}
    // An oscillator field as it is.
    template <Oscillator cWind::*O, f32 Oscillator::*F>
    f32 getField() const {
        return (this->*O).*F;
    }
    template <Oscillator cWind::*O, f32 Oscillator::*F>
    void setField(f32 v) {
        (this->*O).*F = v;
    }
    template <Oscillator cWind::*O>
    void setAmpValue(f32 v);
    template <Oscillator cWind::*O>
    void setAmpRate(f32 v);
    template <Range cWind::*R>
    Span getSpan() const;
    template <Range cWind::*R>
    void setSpan(const Span& s);
    template <Oscillator cWind::*O, Range cWind::*R>
    void registerSwing(VxPropertyList* list, const char* cycle, const char* cycleAdd, const char* ampValue,
                       const char* ampRate, const char* param);
};
