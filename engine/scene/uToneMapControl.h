#pragma once
// The tone-map control: the filter that measures the scene's luminance per
// view, adapts an exposure to it over time and hands the scene the view's
// tone-map constants. It is the one filter that is also a scene entry (kind
// 6). Its draw reduces the quarter-size HDR image of the view to one
// average in a 16 x 1 texture (and, with queries, to a sample count); its
// move reads the previous frame's value back, moves the view's luminance
// towards it at separate rates for brightening and darkening, shapes it
// with the adjust curve and derives the tone-map factor.
//
// draw runs in the unit manager's draw pass (any recording thread, its own
// context), move on the unit's move line, applyToneMap on the
// recording threads while the camera sets up a view.

#include "engine/math/VxCurve.h"
#include "engine/scene/uFilter.h"

class cDraw;

namespace nDraw {
class OcclusionQuery;
class Texture;
}  // namespace nDraw

class uToneMapControl : public uFilter {
    VX_DTI_DECLARE(uToneMapControl)

public:
    static constexpr u32 kViews = 14;
    static constexpr u32 kRing = 4;
    // The package's objects the control uses.
    static constexpr u32 kLuminanceTechnique = 0xF29D7AA9u;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_INPUT_A = 790;
    static constexpr u32 OBJ_INPUT_C = 811;
    static constexpr u32 OBJ_INPUT_SAMPLER = 511;
    static constexpr u32 OBJ_SAMPLER_ENTRY = 363;
    static constexpr u32 OBJ_PASS_VARIANT = 1196;
    static constexpr u32 OBJ_MEASURE = 678;
    static constexpr u32 OBJ_TONE_MAP = 357;
    static constexpr u32 OBJ_TONE_CURVE = 994;

    // Registers with the scene system (kind 6) and makes its work targets
    // and queries; leaves the scene and releases them when gone.
    uToneMapControl();
    ~uToneMapControl() override;

    void registerProperties(VxPropertyList* list) override;
    // Kind 6, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    // Reads the last frame's measurement back and adapts the drawn views.
    void move() override;
    // The measurement passes of the context's view.
    void draw(cDraw* draw) override;
    // The view's tone-map block and tone curve.
    virtual void applyToneMap(cDraw* draw);

    // One view's adaptation to its measured value (move's last step).
    void adapt(u32 view);

    u32 mToneMapType = 1;
    VxHermiteCurve mAdjustCurve;
    f32 mMidGray = 0.18f;
    f32 mMinLuminance = 0.1f;
    f32 mMaxLuminance = 50.0f;
    f32 mBtSensitivity = 0.05f;
    f32 mDkSensitivity = 0.05f;
    f32 mCenterRegion = 0.5f;
    f32 mCenterWeight = 0.5f;
    f32 mCompressRange = 2.0f;
    f32 mAvgLuminance[kViews];
    f32 mCurLuminance[kViews];
    f32 mToneMapFactor[kViews];
    bool mQueryEnable = true;

    nDraw::Texture* mpLogScene = nullptr;
    nDraw::Texture* mpLogScene64 = nullptr;
    nDraw::Texture* mpLogScene16 = nullptr;
    nDraw::Texture* mpLogScene4 = nullptr;
    nDraw::Texture* mpLogScene4C = nullptr;
    nDraw::Texture* mpAvgLuminance[kRing] = {};
    nDraw::Texture* mpDummy = nullptr;
    nDraw::Texture* mpDummyZ = nullptr;
    nDraw::OcclusionQuery* mpQuery[kViews] = {};
    // Per ring slot and view: what undoes the average pass's normalisation.
    f32 mLuminanceScale[kRing][kViews];

private:
    void reduce(cDraw* draw, const s32 source[4], nDraw::Texture* last);
};
