/*
 * Lets god-rays parameter blocks live in the entries of the shared multi-filter: each untyped
 * block pointer is cast to the god-rays type and the work passed on to that type or to
 * uGodRaysFilter. Ranking goes through rankParam and getEntryDepth, and the chosen entries are
 * drawn through drawEntry. Every block has its own work textures, so they are made, tested and
 * released per entry.
 */
#include "engine/postfx/uMultiGodRaysFilter.h"

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/postfx/FilterFades.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uMultiGodRaysFilter, uMultiFilter, VxDTI::ATTR_HIDDEN);

namespace {

using GodRaysParam = uGodRaysFilter::Param;

GodRaysParam& godRaysBlock(void* p) { return *static_cast<GodRaysParam*>(p); }
const GodRaysParam& godRaysBlock(const void* p) { return *static_cast<const GodRaysParam*>(p); }

}  // namespace

// Has to run here: once the base destructor is reached, virtual calls no longer find this class's
// releaseParam.
uMultiGodRaysFilter::~uMultiGodRaysFilter() { releaseEntries(); }

void uMultiGodRaysFilter::resetParam(void* param) { godRaysBlock(param).reset(); }

void uMultiGodRaysFilter::assignParam(void* to, const void* from) { godRaysBlock(to).assign(godRaysBlock(from)); }

bool uMultiGodRaysFilter::hasResources(const void* param) const { return godRaysBlock(param).hasModeTargets(); }

void uMultiGodRaysFilter::releaseParam(void* param) { godRaysBlock(param).releaseTargets(); }

void uMultiGodRaysFilter::createResources(void* param) {
    // What the slot holds goes first: a block keeps one set of textures.
    godRaysBlock(param).releaseTargets();
    godRaysBlock(param).createTargets(*this);
}

f32 uMultiGodRaysFilter::rankParam(cDraw* draw, const EntryHeader& header, const void* param) {
    const GodRaysParam& p = godRaysBlock(param);
    f32 x = viewIntensity(header, draw->mView);
    // The call gets the address of x, so what it does to the intensity reaches the returned rank.
    const VxVector4 light = uGodRaysFilter::lightPosition(draw, p, &x);
    const u32 mode = p.mode();
    if (mode == 1 || mode == 2) {
        const f32* eye = draw->getEyePosition();
        const f32 dx = light.x - eye[0], dy = light.y - eye[1], dz = light.z - eye[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < kVxEpsilon) return 0.0f;
    }
    return x;
}

s32 uMultiGodRaysFilter::getEntryDepth(const VxVector4& plane, u32 index) {
    const void* param = getParam(index);
    // Only a block with a point has a depth; the others rank at 0.
    if (!param || !godRaysBlock(param).has(uGodRaysFilter::FLAG_USE_POINT)) return 0;
    return nScreenPass::planeDepth(plane, godRaysBlock(param).mPoint);
}

void uMultiGodRaysFilter::drawEntry(cDraw* draw, u32 index, f32 intensity) {
    void* param = getParam(index);
    if (param) uGodRaysFilter::drawGodRaysPass(draw, *this, godRaysBlock(param), intensity);
}
