#pragma once
// The force generator (entry kind 24): draws nothing; each particle owns a
// grass-wind source and moves it: a point wind at the particle (kind 0), a
// direction wind along an axis of the particle's rotating frame (kind 1),
// or a line wind from the particle back along its recent path (kind 2).
// The winds follow the effect unit and die with it; a particle whose wind
// died by other hands is released at its next step.
//
// Steps and the wind pass run on the thread that updates the effect.

#include "engine/effect/cParticlePoolGenerator.h"

class cUnit;

class cParticleGeneratorForce : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorForce)

public:
    static constexpr u32 kParamBytes = 0xC0;
    static constexpr u8 kDrawType = 55;
    enum : u8 { KIND_POINT = 0, KIND_DIRECTION = 1, KIND_LINE = 2 };
    // Particle flags: the rotation spins, or follows its track.
    static constexpr u32 FLAG_SPIN = 0x400;
    static constexpr u32 FLAG_ROTATION_TRACK = 0x200000;

    struct Particle : ParticleRecord {
        u8 mForceKind;
        u8 mPointCount;
        u16 mReserved;
        u32 mWindGroup;
    };
    // Behind the record of a direction particle.
    struct ForceDirectionState {
        VxVector4 mDirection[2];  // the normalised direction of motion
        VxVector4 mRotation[2];
        VxVector4 mRotationSpeed;  // the rotation track's inputs while it is live

        void setDirection(const VxVector4& d) { mDirection[0] = mDirection[1] = {d.x, d.y, d.z, 0.0f}; }
        void setRotation(const VxVector4& angles, const VxVector4& speed) {
            mRotation[0] = mRotation[1] = {angles.x, angles.y, angles.z, 0.0f};
            mRotationSpeed = {speed.x, speed.y, speed.z, 0.0f};
        }
    };

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    // Direction winds: both direction slots follow the direction of motion.
    void updateChildGenerator() override;
    // Every live wind written from its particle.
    void postMove() override;
    void draw(cDraw*, u32, void*) override {}
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    u8 forceKind() const { return mpParticleParam[0x80]; }
    ForceDirectionState* directionOf(ParticleRecord* p) const {
        return reinterpret_cast<ForceDirectionState*>(reinterpret_cast<u8*>(p) + mRecordSize);
    }
    // The line kind's history behind the record, 48 bytes a point: the
    // offsets of slot 0 and of slot 1 (N each, a point less the particle's
    // position when it was written), then the positions, newest first.
    struct ForceLineState {
        VxVector4* mOffsets[2];
        VxVector4* mHistory;
    };
    ForceLineState lineStateOf(const ParticleRecord* p) const {
        auto* at = reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(const_cast<ParticleRecord*>(p)) + mRecordSize);
        return {{at, at + mPointCount}, at + 2 * size_t{mPointCount}};
    }

    u8 mDrawType = 0;
    u32 mPointCount = 0;

protected:
    bool stepParticle(ParticleRecord* p) override;

private:
    VxVector4 moveDirection(const ParticleRecord* p) const;
    bool follows() const;
};
