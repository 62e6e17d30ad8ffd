#pragma once
// The sound directional set ("sdsr"): the angle-to-factor curves of the
// positional mix. Each element maps x = |angle| / pi between a source's
// facing and the listener (0 in front, 1 behind) to a factor through its
// curve; requests select an element by number.
//
// Loaded on the loading thread; read by the update thread once bound.

#include <vector>

#include "engine/core/cResource.h"
#include "engine/sound/cSoundCurvePoints.h"

class rSoundDirectionalSet : public cResource {
    VX_DTI_DECLARE(rSoundDirectionalSet)

public:
    static constexpr s32 kNoCurve = -1;
    struct Element {
        u16 mNumber = 0xFFFF;  // 0xFFFF is never found
        u32 mCarried = 0;
        s32 mCurve = kNoCurve;  // index into the curves
    };
    // t is the angle divided by pi.
    using Point = cSoundCurvePoint;
    struct Curve {
        f32 mZeroValue = 0.0f;
        f32 mPiValue = 0.0f;
        u32 mCarried = 0;
        bool mHasPoints = false;  // a point array is named (it may be empty)
        std::vector<Point> mPoints;

        f32 evaluate(f32 x) const;
    };

    static constexpr u32 kVersion = 2;

    rSoundDirectionalSet() { mAttr = 0x12; }
    const char* getExtension() const override { return "sdsr"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // The factor of an element at x = |angle| / pi; 1 for an element the
    // set does not hold or one without a curve.
    f32 evaluate(s32 element, f32 x) const;

    u32 getElementNum() const { return static_cast<u32>(mElements.size()); }
    u32 getCurveNum() const { return static_cast<u32>(mCurves.size()); }

private:
    std::vector<Element> mElements;
    std::vector<Curve> mCurves;
    // Element number to entry; 0xFFFF = none.
    std::vector<u16> mIndex;
};
