#pragma once
// The light-space perspective shadow of a directional light: its map is
// rendered through a perspective frustum fitted around the part of the
// camera's view volume being shadowed, so that texels are spent near the
// camera; one view, or three depth slices stacked in a 1 x 3 atlas. The
// shadowed range shrinks as the view lines up with the light.
//
// The matrices are computed on the thread that owns the draw context; the
// move on the unit's move line.

#include "engine/shadow/uShadow.h"

class uLightSpaceShadow : public uShadow {
    VX_DTI_DECLARE(uLightSpaceShadow)

public:
    uLightSpaceShadow();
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

    bool getCascadeEnable() const { return mCascadeEnable; }
    u32 getCascadeWord() const override { return mCascadeEnable ? 3u : 1u; }
    void setCascadeEnable(bool on);

    // The shadowed range [*nearOut, *farOut] of a camera: its projection's
    // y scale, its own near distance and its backward axis (row 2 of its
    // camera-to-world matrix); persRate is the renderer's setting.
    void computeRange(f32 projectionY, f32 cameraNear, const VxVector4& backward, f32 persRate, f32* nearOut,
                      f32* farOut) const;
    // The depth slice of cascade i (0-2) as fractions of the range.
    void cascadeSlice(u32 i, f32* from, f32* to) const;
    // The light view and the fitted perspective projection of the camera's
    // view volume between the distances n and f.
    void buildLightSpaceMatrices(const VxMatrix& cameraToWorld, const VxMatrix& viewProjection, f32 n, f32 f,
                                 VxMatrix* view, VxMatrix* projection) const;
    // The ease curve of the range reduction at x.
    f32 evaluateReductionCurve(f32 x) const;

    VxVector4 mLightDir = {0.0f, 1.0f, 0.0f, 0.0f};
    bool mCascadeEnable = true;
    bool mSmoothCascade = false;
    f32 mThreshold0 = 0.083333336f;
    f32 mThreshold1 = 0.25f;
    f32 mLSMMaxReduction = 0.0f;
    bool mAdjustNearPlane = false;
    f32 mNearPlaneDistance = 16.0f;
    f32 mLSMReductionCurve[2] = {0.33333f, 0.66666f};
};
