#pragma once
// The light generator (entry kind 10): every particle is a scene light, a
// point light or, for light kind 1, a spot light, that the generator makes
// on the effect system's light line the first time the particle needs it
// and writes every frame: position, colour, attenuation range and, for
// spot lights, direction and cone. The light dies with its particle; a
// light that died by other hands is made again. Nothing is drawn.
//
// Steps and the light pass run on the thread that updates the effect.

#include "engine/effect/cParticlePoolGenerator.h"

class cUnit;

class cParticleGeneratorLight : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorLight)

public:
    // Particle block bytes of point lights and of spot lights.
    static constexpr u32 kPointParamBytes = 0x78;
    static constexpr u32 kSpotParamBytes = 0xD0;
    static constexpr u8 kDrawType = 53;
    // Particle flags: the radii and the spot angles change by their steps.
    static constexpr u32 FLAG_RADIUS_STEP = 0x1;
    static constexpr u32 FLAG_ANGLE_STEP = 0x2;
    static constexpr u32 FLAG_ROTATION_TRACK = 0x1000000;
    static constexpr u32 FLAG_SPIN = 0x4;
    // 1 / (255 x 255): alpha times level scales the colour.
    static constexpr f32 kColorScale = 1.53787e-5f;

    struct Particle : ParticleRecord {
        VxVector4 mLightColor[2];  // per slot, w 0
        f32 mInnerRadius[2];
        f32 mOuterRadius[2];
        u32 mBaseColor;  // before the appear fade
        u16 mColorTrackSeed;
        u8 mLightKind;  // 1 spot light, else point light
        u8 mLightMode;
        u32 mLightAttr;
        f32 mLightBalance;
        f32 mBaseInnerRadius;
        f32 mBaseOuterRadius;
        f32 mInnerRadiusStep;
        f32 mOuterRadiusStep;
    };
    // Behind the record of a spot light.
    struct SpotFields {
        VxVector4 mDirection[2];
        VxVector4 mRotation[2];
        VxVector4 mRotationSpeed;  // the rotation track's inputs while it is live
        f32 mCone[2];
        f32 mConeStep;
        f32 mSpread[2];
        f32 mSpreadStep;
    };

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    // Spot lights: both direction slots follow the direction of motion.
    void updateChildGenerator() override;
    // The light pass: every particle's light made when needed and written.
    void postMove() override;
    void draw(cDraw*, u32, void*) override {}
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // The particle's light while it lives, else a new one on the light
    // line; null when none can be made.
    cUnit* getOrCreateLight(ParticleRecord* p);
    // The particle's light kind (block byte 0x45, low nibble) and its mode,
    // attribute and balance by block byte 0x40.
    static void initLightKind(Particle* p, const u8* block);
    bool spotLights() const { return (mpParticleParam[0x45] & 0xF) == 1; }
    SpotFields* spotOf(ParticleRecord* p) const {
        return reinterpret_cast<SpotFields*>(reinterpret_cast<u8*>(p) + mRecordSize);
    }

    u8 mDrawType = 0;

protected:
    bool stepParticle(ParticleRecord* p) override;

private:
    u32 initColor(Particle* p);
    VxVector4 moveDirection(const ParticleRecord* p) const;
    void writeLight(Particle* p, cUnit* light);
};
