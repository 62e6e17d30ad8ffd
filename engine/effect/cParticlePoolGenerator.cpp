/*
 * Opens a family draw in a set order: the primitive context comes first because the depth key is
 * found while writing parameters into it, then two bits of thinning mask.
 */
#include "engine/effect/cParticlePoolGenerator.h"

#include "engine/render/primitive/sPrimitive.h"

bool cParticlePoolGenerator::beginParticleDraw(cDraw* draw, DrawStart* out) const {
    sPrimitive* prim = sPrimitive::getInstance();
    if (!prim || !draw) return false;
    out->mpContext = prim->beginContext(draw, PARTICLE_TARGET_SET, this);
    if (!out->mpContext) return false;
    out->mDepthKey = writeDrawParams(draw, out->mpContext);
    if (out->mDepthKey < 0) return false;
    out->mMask = getThinningMask(draw) & 3u;
    return true;
}
