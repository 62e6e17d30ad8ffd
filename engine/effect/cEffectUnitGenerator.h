#pragma once
// The generator of unit-generator mode: the master effect's only
// generator, whose particles are child effect units. Its step spawns
// children by the list's unit emission schedule (the unit generator type:
// 2 continuous, any other the one-shot schedule) on the move line after
// the master's, each playing the master's list; every child keeps its own
// particle record (and the motion record of the unit move type) and moves
// it once per effect frame through initUnitParticle and moveUnitParticle.
// The generator keeps no list of its children: they count themselves into
// the master each frame, and the generator ends once its emission ended
// and no child is left.
//
// The step runs on the master's update; the child entry points on the
// children's updates, which the unit system runs on the lines after the
// master's. No lock of its own.

#include "engine/effect/cParticleGenerator.h"

class cEffectUnitGenerator : public cParticleGenerator {
    VX_DTI_DECLARE(cEffectUnitGenerator)

public:
    // Generator kind in the low byte of the mode word; appear kind 9 (none).
    static constexpr u32 kKind = 27;
    static constexpr u32 kAppearNone = 9;
    // The child's particle record takes this much of its slot; the motion
    // record follows it.
    static constexpr u32 kRecordBytes = (sizeof(ParticleRecord) + 15u) & ~15u;
    // Run flag: the children release their hold (keep-hold-off).
    static constexpr u32 RUN_RELEASE = 1u << 30;

    // The bytes of a child's slot for a unit move type.
    static u32 childSlotBytes(u32 moveType) { return kRecordBytes + particleMotionSize(moveType); }
    static ParticleMotion* childMotion(ParticleRecord* slot) {
        return reinterpret_cast<ParticleMotion*>(reinterpret_cast<u8*>(slot) + kRecordBytes);
    }

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void preStep() override { beginFrame(); }
    void restart() override;
    // Stops spawning: the cut request with the cut option, a new run after
    // the loop delay with the loop option, else the end of emission.
    void finish(bool immediate) override;
    bool step() override;

    // ---- The child's side ----
    // A child's particle at its birth: placed and given its motion as any
    // particle of the generator, with the child's own random counter in
    // place of the generator's motion counter and born at `fraction` of
    // the step. A rejected placement marks the particle ended (flag bit 0).
    void initUnitParticle(ParticleRecord* p, ParticleMotion* m, f32 fraction, u16* random);
    // One effect frame of a child's particle; false once it has ended.
    bool moveUnitParticle(ParticleRecord* p, ParticleMotion* m);

    // The particle flag that marks a child's particle as ended.
    static constexpr u32 PARTICLE_ENDED = 0x1;
};
