#pragma once
// Function curves: keys that map a frame time to one float. A key holds its
// frame, the interpolation kind of the segment that starts at it, its value,
// the tangents of a two-dimensional Bezier segment and the left and right
// values with slopes of a Hermite segment. The curve and its keys are
// registered classes, stored in object files and edited through their
// properties; evaluateSegment works on the key data alone, which is also
// the packed 36-byte key record that other resources (facial animation)
// keep.

#include "engine/core/VxArray.h"
#include "engine/core/VxObject.h"

// The data of one key, in record order.
struct VxFCurveKeyData {
    static constexpr u32 kBytes = 36;
    // Interpolation kinds.
    static constexpr u32 KIND_DEFAULT = 0;  // the caller's default value
    static constexpr u32 KIND_STEP = 1;
    static constexpr u32 KIND_LINEAR = 2;
    static constexpr u32 KIND_BEZIER = 3;
    static constexpr u32 KIND_HERMITE = 4;

    s32 mFrame = 0;
    u32 mInterpolation = KIND_LINEAR;
    f32 mValue = 0.0f;
    f32 mRtany = 0.0f;  // Bezier: value offset of the outgoing control point; Hermite: outgoing slope
    f32 mLtany = 0.0f;  // Bezier: value offset of the incoming control point; Hermite: incoming slope
    f32 mRight = 0.0f;  // Hermite: value just after the key
    f32 mLeft = 0.0f;  // Hermite: value just before the key
    f32 mRtanx = 0.0f;  // Bezier: frame offset of the outgoing control point
    f32 mLtanx = 0.0f;  // Bezier: frame offset of the incoming control point

    // The little-endian 36-byte record.
    void read(const u8* p);
    void write(u8* p) const;
};

class VxFCurve : public VxObject {
    VX_DTI_DECLARE(VxFCurve)

public:
    class Key : public VxObject {
        VX_DTI_DECLARE(Key)

    public:
        Key() = default;
        ~Key() override = default;
        // "frame", "interpolation", "value", "rtany", "ltany", "right",
        // "left", "rtanx", "ltanx".
        void registerProperties(VxPropertyList* list) override;

        VxFCurveKeyData mData;
    };

    // Default value 0 and two keys at frame 0 (linear, value 0).
    VxFCurve();
    // Deletes every key, whatever the array's own flag says.
    ~VxFCurve() override;

    // "mKeys", then "mDefaultValue".
    void registerProperties(VxPropertyList* list) override;

    u32 getKeyCount() const { return mKeys.getLength(); }
    Key* getKey(u32 index) const { return static_cast<Key*>(mKeys.get(index)); }

    // The value at frame x of the segment from key a to key b, by a's
    // interpolation kind: 0 the default value given, 1 a's value, 2 linear,
    // 3 cubic Bezier in frame and value (its parameter found by 21 rounds of
    // bisection on the frame), 4 cubic Hermite from a.right to b.left; any
    // other kind gives 0. Outside [a, b] the linear and Hermite forms
    // extrapolate; the Bezier parameter stays within [0, 1].
    static f32 evaluateSegment(f32 x, const VxFCurveKeyData* a, const VxFCurveKeyData* b, f32 defaultValue);

    f32 mDefaultValue = 0.0f;
    VxArray mKeys;  // VxFCurve::Key, in frame order
};
