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
#include "engine/effect/rEffectList.h"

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

    // The children's placement kind in mDrawFlags bits 12-15 (from the
    // unit emitter block's word at 0x30, bits 0-3): 6 places them on the
    // frame record's rotation with axis type 6, any other kind along the
    // master's direction with that axis type. mEmitFlags bit 25 (the block's
    // u16 at 0x7A, bit 0): serials count spawn cycles, not children.
    static constexpr u32 PLACEMENT_MASK = 0xF000u;
    u32 placementKind() const { return (mDrawFlags & PLACEMENT_MASK) >> 12; }

    // The bytes of a child's slot for a unit move type.
    static u32 childSlotBytes(u32 moveType) { return kRecordBytes + particleRecordSize(moveType); }
    static ParticleMotion* childMotion(ParticleRecord* slot) {
        return reinterpret_cast<ParticleMotion*>(reinterpret_cast<u8*>(slot) + kRecordBytes);
    }

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void preStep() override { syncFrame(); }
    void restart() override;
    // Stops spawning: the cut request with the cut option, a new run after
    // the loop delay with the loop option, else the end of emission.
    void requestStop(bool immediate) override;
    bool step() override;

    // Places a new child where the master stands, by the placement kind:
    // attached to the master's parent at the frame record's bone and offset
    // when the master has a parent and the unit entry is bound to a strip or
    // a model, else free at the master's position; the frame record's
    // relation bits (bits 8-11 of its flag word) give the rotation order.
    void placeChild(uEffect* child, const rEffectList::EntryResources* record) const;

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
