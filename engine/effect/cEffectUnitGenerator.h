#pragma once
// The generator of unit-generator mode: the master effect's only
// generator, whose particles are child effect units. Here the least the
// effect unit needs of it: set-up on the list's unit-generator record and
// a step that lives until it is finished. Spawning children belongs to the
// particle core.

#include "engine/effect/cParticleGenerator.h"

class cEffectUnitGenerator : public cParticleGenerator {
    VX_DTI_DECLARE(cEffectUnitGenerator)

public:
    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void finish(bool) override { mFlags &= ~FLAG_ALIVE; }
};
