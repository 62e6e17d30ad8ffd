#pragma once
// The shadows of local lights: a spot shadow renders one perspective view
// along the light's cone, a point shadow the six faces of a cube around the
// light. Both can follow their light unit and be managed by the shadow
// system, which ranks them, lends them maps and queries the light volume
// they embed. The move on the unit's move line; the draw in the draw pass.

#include "engine/shadow/cLightVolume.h"
#include "engine/shadow/uShadow.h"

// What the two kinds share: the caster program and the caster section,
// which draws only static casters into the cache and only the others over
// it.
namespace nLocalShadow {
constexpr u32 OBJ_CASTER_PROGRAM = 1845, OBJ_CASTER_DEPTH = 1846, OBJ_CASTER_DISTANCE = 1847;
void beginCasterSection(uShadow* shadow, cDraw* draw, const uShadow::ShadowView& view);
// What both kinds compare with the cache: the position and the range box.
struct Placement {
    VxVector4 position = {0.0f, 0.0f, 0.0f, 0.0f};
    VxMatrix rangeCoord = vxIdentity();
    VxVector4 rangeExtent = {200.0f, 200.0f, 200.0f, 0.0f};
    // Whether the live values match; the copies take them either way.
    bool follow(const VxVector4& pos, const VxMatrix& coord, const VxVector4& extent);
};
}  // namespace nLocalShadow

class uSpotShadow : public uShadow {
    VX_DTI_DECLARE(uSpotShadow)

public:
    // Registers with the shadow system; leaves it when gone.
    uSpotShadow();
    ~uSpotShadow() override;
    void registerProperties(VxPropertyList* list) override;
    // Follows the target spot light and rebuilds the light volume.
    void movePassB() override;
    // Draws the occlusion query of a managed shadow.
    void draw(cDraw* draw) override;
    // The sphere through the apex and the rim of the cone.
    bool getBoundingSphere(VxVector4* sphere) override;
    // Whether the object sphere meets the bounding sphere.
    bool covers(const VxVector4& sphere) override;
    const cLightVolumeShape* getVolumeShape() const override { return mManagedType ? &mVolume : nullptr; }

    // A square map: a depth map, or a variance map with its scratch and
    // depth buffer; the cache pair when the cache is on.
    void createTargets() override;
    // The view along the cone (with the cache: fill, copy, live view),
    // then the receivers.
    void renderShadowMaps(cDraw* draw) override;
    // Block 583: position, 1 / view distance, direction; the caster program.
    void writeCasterParams(cDraw* draw) override;
    void beginCasterSection(cDraw* draw, const ShadowView& view) override {
        nLocalShadow::beginCasterSection(this, draw, view);
    }
    void writeReceiveParams(cDraw* draw, f32* block, bool planes) override;
    bool getRangeBox(VxMatrix* box, VxVector4* extent) const override;
    // The light's view and projection.
    void buildLightMatrices(VxMatrix* view, VxMatrix* projection) const;
    // Position (within a float step), direction, cone, spread and range
    // box as when the cache was made; the copies follow.
    bool isUnchangedSinceCache() override;

    VxVector4 mLightPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mLightDir = {0.0f, 0.0f, 1.0f, 0.0f};
    f32 mLightCone = 45.0f;
    f32 mLightSpread = 15.0f;
    VxMatrix mRangeCoord = vxIdentity();
    VxVector4 mRangeExtent = {200.0f, 200.0f, 200.0f, 0.0f};

private:
    cLightVolumeCone mVolume;
    nLocalShadow::Placement mCached;
    VxVector4 mCachedDir = {0.0f, 0.0f, 1.0f, 0.0f};
    f32 mCachedCone = 45.0f;
    f32 mCachedSpread = 15.0f;
};

class uPointShadow : public uShadow {
    VX_DTI_DECLARE(uPointShadow)

public:
    uPointShadow();
    ~uPointShadow() override;
    void registerProperties(VxPropertyList* list) override;
    // Follows the target point light and rebuilds the light volume.
    void movePassB() override;
    void draw(cDraw* draw) override;
    // The light's reach.
    bool getBoundingSphere(VxVector4* sphere) override;
    // Whether the object sphere meets the bounding sphere.
    bool covers(const VxVector4& sphere) override;
    const cLightVolumeShape* getVolumeShape() const override { return mManagedType ? &mVolume : nullptr; }

    // A cube atlas with its scratch and depth buffer; the cache pair when
    // the cache is on.
    void createTargets() override;
    // The six faces (with the cache: fill, copy, live faces), the margins,
    // the blur of a variance map, then the receivers.
    void renderShadowMaps(cDraw* draw) override;
    // The faces into target (viewports inset by the margin).
    void renderCubeFaces(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depthTarget, bool clear, s32 mode);
    void writeCasterParams(cDraw* draw) override;
    void beginCasterSection(cDraw* draw, const ShadowView& view) override {
        nLocalShadow::beginCasterSection(this, draw, view);
    }
    void writeReceiveParams(cDraw* draw, f32* block, bool planes) override;
    bool getRangeBox(VxMatrix* box, VxVector4* extent) const override;
    // Position (within a float step) and range box as when the cache was
    // made; the copies follow.
    bool isUnchangedSinceCache() override;

    VxVector4 mLightPos = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mShadowDistanceBias = 0.0f;
    VxMatrix mRangeCoord = vxIdentity();
    VxVector4 mRangeExtent = {200.0f, 200.0f, 200.0f, 0.0f};

private:
    cLightVolumeSphere mVolume;
    nLocalShadow::Placement mCached;
};
