#include "engine/effect/tests/effect_units_support.h"

namespace fxtest {
VX_DTI_DEFINE(cTestGenerator, cParticleGenerator, 0);
VX_DTI_DEFINE_NAMED(cTestLineGenerator, "cParticleGeneratorLine", cTestGenerator, 0);
VX_DTI_DEFINE_NAMED(cTestPointGenerator, "cParticleGeneratorPoint", cTestGenerator, 0);
VX_DTI_DEFINE_NAMED(uTestBlurFilter, "uMultiBlurFilter", uMultiFilter, 0);
VX_DTI_DEFINE(uTestBones, uCoord, 0);
}  // namespace fxtest
