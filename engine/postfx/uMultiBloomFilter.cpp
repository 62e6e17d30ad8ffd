/*
 * Plugs the bloom parameter block into the slots of uMultiFilter: the base class owns the storage,
 * ranks the entries and picks which to draw, while the overrides here cast a raw slot to its block
 * and forward the work to it.
 */
#include "engine/postfx/uMultiBloomFilter.h"

#include <cmath>
#include <cstring>

#include "engine/postfx/FilterFades.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uMultiBloomFilter, uMultiFilter, VxDTI::ATTR_HIDDEN);

namespace {

using Param = uBloomFilter::Param;

Param& block(void* p) { return *static_cast<Param*>(p); }
const Param& block(const void* p) { return *static_cast<const Param*>(p); }

}  // namespace

// Done at this level because releaseEntries frees the blocks through virtual calls, which stop
// resolving to this class once its destructor has finished.
uMultiBloomFilter::~uMultiBloomFilter() { releaseEntries(); }

void uMultiBloomFilter::resetParam(void* param) { block(param).reset(); }

void uMultiBloomFilter::assignParam(void* to, const void* from) { block(to).assign(block(from)); }

bool uMultiBloomFilter::hasResources(const void* param) const { return block(param).hasTargets(); }

void uMultiBloomFilter::releaseParam(void* param) { block(param).releaseTargets(); }

void uMultiBloomFilter::createResources(void* param) {
    const sRender* render = sRender::getInstance();
    // Without a renderer the block stays without targets, and addEntry asks again on the slot's
    // next submission.
    if (render) block(param).createTargets(render->mScreenSize.w, render->mScreenSize.h);
}

f32 uMultiBloomFilter::rankParam(cDraw* draw, const EntryHeader& header, const void* param) {
    return nScreenPass::rankedIntensity(draw, block(param), viewIntensity(header, draw->mView));
}

s32 uMultiBloomFilter::getEntryDepth(const VxVector4& plane, u32 index) {
    const void* param = getParam(index);
    return param ? nScreenPass::planeDepth(plane, block(param).mPos) : 0;
}

void uMultiBloomFilter::drawEntry(cDraw* draw, u32 index, f32 intensity) {
    void* param = getParam(index);
    if (!param || !draw->getScene()) return;
    uBloomFilter::drawBloom(draw, *this, block(param), intensity);
}
