#pragma once
// What the particle generator families with a pool of their own share of
// the effect's slots: the pool made before the first step (and whatever
// else a family needs then), the frame's blend fractions, the step cycle,
// a restart from the schedule's start and the stop of emission. Not a
// class of its own in the registry.
//
// Used by the thread that updates its effect.

#include "engine/effect/cParticleGenerator.h"

class cPrim;

class cParticlePoolGenerator : public cParticleGenerator {
public:
    void prepare() override { mPrepared = preparePool(); }
    bool validate() override { return mPrepared; }
    void preStep() override { syncFrame(); }
    // The frame's step, gated by the visibility: nothing moves while paused
    // hidden; hidden with the stop mode, emission stops with the holds
    // ended; with the finish mode, the generator ends at once.
    bool step() override {
        if (!(mFlags & FLAG_ALIVE)) return false;
        switch (updateVisibility()) {
            case VISIBILITY_PAUSED: return true;
            case VISIBILITY_STOP:
                mMode &= ~MODE_HOLD;
                cParticleGenerator::requestStop(false);
                break;
            case VISIBILITY_FINISH:
                cParticleGenerator::requestStop(true);
                releaseAllParticles();
                mFlags &= ~FLAG_ALIVE;
                return false;
            default: break;
        }
        return stepGenerator();
    }
    void restart() override {
        cParticleGenerator::restart();
        restartParticles();
    }
    // The effect's stop of its generators ends emission as the schedules
    // do, never at once.
    void requestStop(bool) override { cParticleGenerator::requestStop(false); }
    // The move of every particle, then the family's step of each; a
    // particle whose step fails is released. The live count counts every
    // particle the walk visited.
    bool sortParticles() override {
        if (!moveParticles()) return false;
        u32 visited = 0;
        for (ParticleRecord* p = mpFirst; p; ++visited) p = stepParticle(p) ? p->mpNext : releaseParticle(p);
        mLiveCount = static_cast<u16>(visited);
        return true;
    }

    // The render-target set the particles draw into, through the primitive
    // system and the GPU particle emitters alike.
    static constexpr u32 PARTICLE_TARGET_SET = 17;

    // What a draw of the family opens with: the worker's primitive context
    // on the particles' target set, the generator's depth key (0x7FFF: one
    // per primitive) and the thinning mask.
    struct DrawStart {
        cPrim* mpContext;
        s32 mDepthKey;
        u32 mMask;
    };
    // False when nothing is to be drawn (no primitive system or context, or
    // the generator lies outside the key range).
    bool beginParticleDraw(cDraw* draw, DrawStart* out) const;

protected:
    // The rotation order and facing kind the particle matrix builders read
    // (mDrawFlags bits 16-19 and 24-27). Facing kinds from 7 up face the
    // zero vector, which is no facing at all: they are kept as 6, so that
    // bit 27 (tracks off) is never set from a kind.
    void setMatrixKinds(u32 order, u32 facing) {
        const u32 f = facing < 7 ? facing : 6u;
        mDrawFlags = (mDrawFlags & ~(0xFu << 16 | 0x7u << 24)) | (order & 0xFu) << 16 | f << 24;
    }
    // One particle's step of the family; false ends the particle.
    virtual bool stepParticle(ParticleRecord*) { return true; }
    // The pool and what else the family needs before its first step;
    // false fails the effect's start.
    virtual bool preparePool() { return allocatePool(); }

    bool mPrepared = false;
};
