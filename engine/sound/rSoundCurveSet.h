#pragma once
// The sound curve set ("scsr"): the distance curves of the positional mix.
// A table of entries names up to four curves each by number (columns 0 to
// 3, -1 = none); a curve runs in straight segments from its value at
// distance 0 through its points to its value at its maximum distance.
//
// Loaded on the loading thread; read by the update thread once bound.

#include <array>
#include <vector>

#include "engine/core/cResource.h"
#include "engine/sound/cSoundCurvePoints.h"

class rSoundCurveSet : public cResource {
    VX_DTI_DECLARE(rSoundCurveSet)

public:
    // t is a fraction of the maximum distance.
    using Point = cSoundCurvePoint;
    struct Curve {
        f32 mMaxDistance = 0.0f;
        f32 mZeroValue = 0.0f;
        f32 mMaxValue = 0.0f;
        std::vector<Point> mPoints;

        // The value at distance x.
        f32 evaluate(f32 x) const;
    };
    using Entry = std::array<s16, 4>;

    static constexpr u32 kVersion = 2;

    rSoundCurveSet() { mAttr = 0x12; }
    const char* getExtension() const override { return "scsr"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // The value of the curve in column 1, 2 or 3 of an entry at a distance;
    // 1 when nothing is loaded, the entry is past the table or the column
    // names no curve. Column 0 is kept and written but not looked up.
    f32 getCurveValue(u32 column, s32 entry, f32 distance) const;

    u32 getEntryNum() const { return static_cast<u32>(mEntries.size()); }
    u32 getCurveNum() const { return static_cast<u32>(mCurves.size()); }
    bool isLoaded() const { return mLoaded; }

private:
    std::vector<Entry> mEntries;
    std::vector<Curve> mCurves;
    bool mLoaded = false;
};
