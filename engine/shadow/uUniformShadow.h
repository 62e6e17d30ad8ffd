#pragma once
// The uniform shadow of a directional light: one orthographic map of fixed
// world size, centred on the point the camera looks at and moved only in
// whole texels across the light, so that it does not shimmer while the
// camera moves. The matrices are computed on the thread that owns the
// draw context; the move on the unit's move line.

#include "engine/shadow/uShadow.h"

class uUniformShadow : public uShadow {
    VX_DTI_DECLARE(uUniformShadow)

public:
    uUniformShadow();
    void registerProperties(VxPropertyList* list) override;
    // Follows the target light's direction.
    void movePassB() override;
    // The map.
    void createTargets() override;
    // Every view of the frame, then the receivers.
    void renderShadowMaps(cDraw* draw) override;
    // Block 583: the direction to the scene; the directional caster program.
    void writeCasterParams(cDraw* draw) override;
    void writeReceiveParams(cDraw* draw, f32* block, bool planes) override;
    // The point the map is centred on: the camera's focus.
    static VxVector4 focusOf(const cDraw* draw);

    // The light view around a focus point, snapped to whole texels, and
    // its orthographic projection.
    void buildLightMatrices(const VxVector4& focus, VxMatrix* view, VxMatrix* projection) const;
    // The kind's part of the receive block: floats 5-7 the direction to the
    // scene, 8-11 (D, D, D, 1 / D) with D the depth range, 12-27 the
    // world-to-map matrix.
    void writeReceiveBlock(const VxVector4& focus, f32* block) const;

    VxVector4 mLightDir = {0.0f, 1.0f, 0.0f, 0.0f};
};
