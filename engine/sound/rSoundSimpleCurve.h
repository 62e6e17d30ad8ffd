#pragma once
// A unit-square curve: points between the fixed ends (0, 0) and (1, 1),
// evaluated piecewise linearly or as a smooth cubic, optionally mirrored
// in time. The sub-mixer shapes its transitions with such curves. Stored
// as a binary object file (format 1, extension "sscr").
//
// Loaded on the loading thread; evaluated from any thread once loaded.

#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"

class rSoundSimpleCurve : public cResource {
    VX_DTI_DECLARE(rSoundSimpleCurve)

public:
    // One point of the curve.
    class Element : public VxObject {
        VX_DTI_DECLARE(Element)

    public:
        void registerProperties(VxPropertyList* list) override;
        f32 mX = 0.0f;
        f32 mY = 0.0f;
    };

    static constexpr u16 kFormatId = 1;
    enum Style : u32 { STYLE_LINEAR = 1, STYLE_CUBIC = 2 };

    rSoundSimpleCurve();
    ~rSoundSimpleCurve() override = default;
    const char* getExtension() const override { return "sscr"; }
    void registerProperties(VxPropertyList* list) override;
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // The value at t (reverse: at 1 - t) in the style's form; any other
    // style answers 0, a t outside [0, 1] -1.
    f32 evaluate(f32 t, bool reverse, u32 style) const;

    // Replaces the points (for tools and tests) and rebuilds the tables.
    void setPoints(const std::vector<std::pair<f32, f32>>& points);
    u32 getPointCount() const { return mElementArray.getLength(); }

private:
    void rebuildTables();
    f32 evaluateLinear(f32 t) const;
    f32 evaluateCubic(f32 t) const;

    VxArray mElementArray;
    // Entry 0 is (0, 0), entries 1 to count the points, the last (1, 1).
    std::vector<f32> mX;
    std::vector<f32> mY;
};
