#pragma once
// The light draw objects of deferred lighting: each light unit that takes
// part owns one, made by create by the light's class. It keeps the light's
// volume (a box, a sphere, a half-ellipsoid around a spot cone, or none:
// a full-screen quad) up to date, decides whether the light is worth
// drawing, tells whether the camera's near plane cuts into the volume, and
// records the light into the light-accumulation targets.
//
// update runs in the light's move; the rest on the thread that records the
// given draw context. No locks.

#include "engine/math/VxShape.h"
#include "engine/shadow/cLightVolume.h"

class cDraw;
class uLight;

class cLightDraw {
public:
    // Light-pass bits of the light's draw mode.
    static constexpr u32 kLightPassBits = 0x11;
    // The constant slot of the volume matrix and of the fade block.
    static constexpr u32 kVolumeMatrixSlot = 353;
    static constexpr u32 kFadeSlot = 618;

    cLightDraw() = default;
    virtual ~cLightDraw() = default;
    cLightDraw(const cLightDraw&) = delete;
    cLightDraw& operator=(const cLightDraw&) = delete;

    // The object for the light's class; null for a null light.
    static cLightDraw* create(uLight* light);

    virtual void update(uLight* light) = 0;
    // Frustum, occluders and distance fade; writes the fade block.
    virtual bool isCulled(cDraw*, uLight*) { return false; }
    // Records the light; transparent: into the transparent targets.
    virtual void draw(cDraw* draw, uLight* light, bool transparent) = 0;
    virtual void buildVolume(uLight*) {}
    virtual VxMatrix getVolumeMatrix() const { return vxIdentity(); }
    virtual bool isCameraInside(cDraw*, uLight*) { return false; }
    virtual void drawVolumeMesh(cDraw*) {}

    // Records the light into the light-accumulation targets.
    static void drawLight(cLightDraw* object, cDraw* draw, uLight* light);
    // Whether the light is drawn with the stencil technique: when the
    // camera is inside its volume or the light is large on screen.
    static bool useStencil(cDraw* draw, uLight* light, bool inside, f32 scale);
    // The |view-space depth| of a point in the context's view, at least
    // the float epsilon.
    static f32 viewDepth(const cDraw* draw, const VxVector4& point);
};

// Lights without a volume: a full-screen quad.
class cLightDrawScreen : public cLightDraw {
public:
    void update(uLight* light) override;
    void draw(cDraw* draw, uLight* light, bool transparent) override;
    static void drawScreenQuad(cDraw* draw);
};

// What the volume kinds share.
class cLightDrawVolume : public cLightDraw {
public:
    cLightDrawVolume() { nearBox.extent.w = 0.0f; }
    void update(uLight* light) override;
    bool isCulled(cDraw* draw, uLight* light) override;
    void draw(cDraw* draw, uLight* light, bool transparent) override;

    // Rebuilds the near box from the context's current view.
    void buildNearBox(const cDraw* draw);

    VxOBB nearBox = {};
};

// The light's axis-aligned bounding box as volume.
class cLightDrawBounds : public cLightDrawVolume {
public:
    void buildVolume(uLight* light) override;
    VxMatrix getVolumeMatrix() const override { return volumeMatrix; }
    bool isCameraInside(cDraw* draw, uLight* light) override;
    void drawVolumeMesh(cDraw* draw) override { nLightVolume::drawUnitBox(draw); }

    VxMatrix volumeMatrix = vxIdentity();
};

class cLightDrawPoint : public cLightDrawVolume {
public:
    void buildVolume(uLight* light) override;
    VxMatrix getVolumeMatrix() const override { return shape.getMatrix(); }
    bool isCameraInside(cDraw* draw, uLight* light) override;
    void drawVolumeMesh(cDraw* draw) override { shape.drawMesh(draw); }

    cLightVolumeSphere shape;
};

class cLightDrawSpot : public cLightDrawVolume {
public:
    void buildVolume(uLight* light) override;
    VxMatrix getVolumeMatrix() const override { return shape.getMatrix(); }
    bool isCameraInside(cDraw* draw, uLight* light) override;
    void drawVolumeMesh(cDraw* draw) override { shape.drawMesh(draw); }

    cLightVolumeCone shape;
};

// The capsule and cuboid kinds: an oriented box.
class cLightDrawBox : public cLightDrawVolume {
public:
    cLightDrawBox() { volumeBox.extent.w = 0.0f; }
    VxMatrix getVolumeMatrix() const override { return volumeMatrix; }
    bool isCameraInside(cDraw* draw, uLight* light) override;
    void drawVolumeMesh(cDraw* draw) override { nLightVolume::drawUnitBox(draw); }

    VxOBB volumeBox = {};
    VxMatrix volumeMatrix = vxIdentity();
};

class cLightDrawCapsule : public cLightDrawBox {
public:
    void buildVolume(uLight* light) override;
};

class cLightDrawCuboid : public cLightDrawBox {
public:
    void buildVolume(uLight* light) override;
};
