#pragma once
// Cube-map harmonics lights: 27 coefficients (nine per channel, in the
// first nine floats of "FactorR", "FactorG" and "FactorB") taken from a
// cube texture, scaled by the colour. The bounded kinds limit them to a
// sphere (point), a capsule (between two points) or an oriented box
// (cuboid), fading towards the edge.

#include "engine/scene/uLight.h"

class cResource;
class rTexture;

class uCubeMapLight : public uLight {
    VX_DTI_DECLARE(uCubeMapLight)

public:
    uCubeMapLight();
    ~uCubeMapLight() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override {}
    // False without a cube map; else the factors times the colour.
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    // Holds one reference to the texture (nothing when it is the one set)
    // and copies its 27 coefficients into the factors.
    void setCubeMap(rTexture* texture);
    rTexture* getCubeMap() const { return mpCubeMap; }
    // The "mpCubeMap" property: a resource that is not a texture is refused.
    cResource* getCubeMapProperty() const;
    void setCubeMapProperty(cResource* const* resource);

    VxVector4 mFactorR[3] = {};
    VxVector4 mFactorG[3] = {};
    VxVector4 mFactorB[3] = {};

protected:
    explicit uCubeMapLight(bool local);
    // The contribution attenuated by a in [0, 1]; false when s, the
    // distance from the model's surface, passes end.
    static bool attenuate(f32 s, f32 start, f32 end, f32* out);

private:
    rTexture* mpCubeMap = nullptr;
};

class uPointCubeMapLight : public uCubeMapLight {
    VX_DTI_DECLARE(uPointCubeMapLight)

public:
    uPointCubeMapLight();
    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    VxVector4 mPos = {};
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;

protected:
    void updateKind() override;
};

class uCapsuleCubeMapLight : public uCubeMapLight {
    VX_DTI_DECLARE(uCapsuleCubeMapLight)

public:
    uCapsuleCubeMapLight();
    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    VxVector4 mPosA = {};
    VxVector4 mPosB = {};
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;

protected:
    void updateKind() override;
};

class uCuboidCubeMapLight : public uCubeMapLight {
    VX_DTI_DECLARE(uCuboidCubeMapLight)

public:
    uCuboidCubeMapLight();
    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    // Fades per axis from mDecayStart of the half extent to the face; the
    // model's radius is not used.
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    // The middle of the box in world space.
    VxVector4 getBoxCenter() const;
    // Moves mCenter to the middle of the box; the box stays where it is.
    void adjustCenter();
    // Euler angles of mQuat in rotation order 4 (Rz Rx Ry), radians.
    const VxVector4* getAngle(VxVector4* scratch) const;
    void setAngle(const VxVector4& angle);

    const VxMatrix& getBoxMatrix() const { return mBoxMatrix; }

    f32 mTopFace = 500.0f;
    f32 mBottomFace = 500.0f;
    f32 mFrontFace = 500.0f;
    f32 mBackFace = 500.0f;
    f32 mLeftFace = 500.0f;
    f32 mRightFace = 500.0f;
    VxVector4 mCenter = {};
    VxVector4 mQuat = {0.0f, 0.0f, 0.0f, 1.0f};
    VxVector4 mDecayStart = {0.8f, 0.8f, 0.8f, 0.0f};

protected:
    void updateKind() override;

private:
    VxMatrix mBoxMatrix = {{{500, 0, 0, 0}, {0, 500, 0, 0}, {0, 0, 500, 0}, {0, 0, 0, 1}}};
    VxMatrix mInverseBox = vxIdentity();
    VxVector4 mDecayRate = {5.0f, 5.0f, 5.0f, 0.0f};
};
