#include "engine/effect/cParticlePoolGenerator.h"

#include "engine/render/primitive/sPrimitive.h"

namespace {
// The primitive target set the particles record into.
constexpr u32 kTargetSet = 17;
}  // namespace

bool cParticlePoolGenerator::beginParticleDraw(cDraw* draw, DrawStart* out) const {
    sPrimitive* prim = sPrimitive::getInstance();
    if (!prim || !draw) return false;
    out->mpContext = prim->beginContext(draw, kTargetSet, this);
    if (!out->mpContext) return false;
    out->mDepthKey = computeDepthKey(out->mpContext);
    if (out->mDepthKey < 0) return false;
    out->mMask = getThinningMask(draw) & 3u;
    return true;
}
