#pragma once
// The light shaft: a volumetric beam, the frustum of a spot-like light
// (position, target, near and far distances, field of view, aspect) drawn
// as one closed volume of triangles for the beam shader, which lights the
// part of each view ray inside it with a cookie texture projected from the
// light, a colour and a fade towards the far distance. Where the camera's
// near plane cuts the volume, a cap closes it. The unit does its work in
// draw; it keeps no state between frames.
//
// Properties are set on the frame thread; draw runs on a draw worker.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class rTexture;

class uLightShaft : public cUnit {
    VX_DTI_DECLARE(uLightShaft)

public:
    // The beam program (by its name key) and its inputs in the shader
    // package.
    static constexpr u32 kBeamTechnique = 0x66677AB4u;
    static constexpr u32 kBeamBlock = 2741;
    static constexpr u32 kCookieSlot = 0;
    static constexpr u32 kDepthSlot = 1;
    static constexpr u32 kTargetSet = 17;
    static constexpr u32 kMaxCap = 6;
    // Faces: six of at most 9 indices, the cap of at most 12.
    static constexpr u32 kMaxIndices = 6 * 9 + 3 * kMaxCap - 6;

    // The volume of one view.
    struct Volume {
        VxVector4 mCorner[8];
        bool mCut[8];
        u32 mCutCount;
        VxVector4 mCap[kMaxCap];
        u8 mCapEdge[kMaxCap];
        u32 mCapCount;
        // The beam parameter block: sixteen float4 registers.
        f32 mBlock[64];
        u16 mIndex[kMaxIndices];
        u32 mIndexCount;
    };

    uLightShaft();
    ~uLightShaft() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    // The volume seen from an eye looking along `forward` with near
    // distance `nearClip`; false when all eight corners lie behind the cut
    // plane (nothing to draw).
    bool buildVolume(const VxVector4& eye, const VxVector4& forward, f32 nearClip, Volume* out) const;
    // The light's position and target, through their parents while those
    // live.
    VxVector4 lightPosition() const;
    VxVector4 lightTarget() const;

    // One counted reference; null for none.
    void setCookieTexture(rTexture* texture);
    rTexture* getCookieTexture() const { return mpCookieTexture; }

    u32 mNumPlane = 16;
    f32 mLSNear = 10.0f;
    f32 mLSFar = 200.0f;
    f32 mLSFov = 30.0f;
    f32 mLSAspect = 1.0f;
    VxVector4 mPosition = {0.0f, 200.0f, 0.0f, 0.0f};
    VxVector4 mLookAt = {0.0f, 0.0f, 0.0f, 0.0f};
    s32 mPositionParentNo = -1;
    s32 mLookAtParentNo = -1;
    f32 mDecayStart = 150.0f;
    VxVector4 mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    VxVector4 mRegion = {0.0f, 0.0f, 1.0f, 1.0f};
    UnitLink mpPositionParent;
    UnitLink mpLookAtParent;

private:
    cUnit* getPositionParent() const { return mpPositionParent.get(); }
    void setPositionParent(cUnit* unit) { mpPositionParent = unit; }
    cUnit* getLookAtParent() const { return mpLookAtParent.get(); }
    void setLookAtParent(cUnit* unit) { mpLookAtParent = unit; }

    rTexture* mpCookieTexture = nullptr;
};
