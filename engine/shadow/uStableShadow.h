#pragma once
// The stable cascaded shadow of a directional light: the scene camera's
// view range split into up to three cascades, each rendered into its own
// square of one atlas and handed to receivers as a light matrix with its
// split distance. Each cascade's light projection is built around a sphere
// whose radius depends only on the camera's projection and the split, its
// centre snapped to whole shadow-map texels along the light's axes, so the
// shadow does not shimmer while the camera moves or turns.
//
// The cascade computation and the receive block run on the thread that
// owns the draw context; the move on the unit's move line.

#include "engine/shadow/uShadow.h"

class uStableShadow : public uShadow {
    VX_DTI_DECLARE(uStableShadow)

public:
    // Floats of the receive block the kind writes (through the third matrix).
    static constexpr u32 kReceiveFloats = 60;

    struct Cascade {
        VxMatrix view;
        VxMatrix projection;
        f32 split;  // far split distance
        VxVector4 corners[8];  // the slice in light view space (when asked)
    };

    uStableShadow();
    void registerProperties(VxPropertyList* list) override;
    // Follows the target light's direction.
    void movePassB() override;
    // The map (an atlas of the cascades, one row each).
    void createTargets() override;
    // Every view of the frame, then the receivers.
    void renderShadowMaps(cDraw* draw) override;
    // Block 583: the direction to the scene; the directional caster program.
    void writeCasterParams(cDraw* draw) override;
    void writeReceiveParams(cDraw* draw, f32* block, bool planes) override;

    u32 getCascadeCount() const { return mCascadeEnable ? mCascadeMode : 1u; }
    bool getCascadeEnable() const { return mCascadeEnable; }
    u32 getCascadeWord() const override { return mCascadeEnable ? 3u : 1u; }
    void setCascadeEnable(bool on);
    u32 getCascadeMode() const { return mCascadeMode; }
    void setCascadeMode(u32 mode);

    // Cascade i of n for a camera of the given view and projection matrices
    // and near clip distance; the corners only when `corners` is set.
    void computeCascade(const VxMatrix& view, const VxMatrix& projection, f32 nearClip, u32 i, u32 n, bool corners,
                        Cascade* out) const;
    // The split distances of a camera range, before the slices are built.
    void computeSplit(f32 nearClip, f32 farClip, u32 i, u32 n, f32* from, f32* to) const;
    // The kind's part of the receive block: floats 5-7 the direction to
    // the scene, 8-10 the split distances, 11 1 / view distance, 12-59 the
    // world-to-atlas matrices of the cascades.
    void writeReceiveBlock(const VxMatrix& view, const VxMatrix& projection, f32 nearClip, f32* block) const;

    VxVector4 mLightDir = {0.0f, 1.0f, 0.0f, 0.0f};
    bool mCascadeEnable = true;
    u32 mCascadeMode = 3;
    bool mSmoothCascade = false;
    f32 mShadowDistribution = 0.3f;
    bool mCascadeSplitCustomizeEnable = false;
    f32 mThreshold0 = 0.083333336f;
    f32 mThreshold1 = 0.25f;
};
