/*
 * Runs colour-correction entries through the slots of uMultiFilter, which handles storage, ranking
 * and selection while the overrides here forward to the block in each slot. The one step of its
 * own is movePassB, which builds the matrices of the submitted blocks ahead of their use in
 * drawing.
 */
#include "engine/postfx/uMultiColorCorrectFilter.h"

#include <cmath>

#include "engine/postfx/FilterFades.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uMultiColorCorrectFilter, uMultiFilter, VxDTI::ATTR_HIDDEN);

namespace {

using CorrectParam = uColorCorrectFilter::Param;

CorrectParam& correctBlock(void* p) { return *static_cast<CorrectParam*>(p); }
const CorrectParam& correctBlock(const void* p) { return *static_cast<const CorrectParam*>(p); }

}  // namespace

// The blocks are released while virtual calls still reach releaseParam of this class; the base
// destructor then finds nothing left to free.
uMultiColorCorrectFilter::~uMultiColorCorrectFilter() { releaseEntries(); }

void uMultiColorCorrectFilter::movePassB() {
    // Stops at mEntry rather than at the capacity, since later slots may hold blocks left from
    // earlier submissions.
    for (u32 i = 0; i < mEntry; ++i)
        if (void* param = getParam(i)) correctBlock(param).buildMatrix();
}

void uMultiColorCorrectFilter::resetParam(void* param) { correctBlock(param).reset(); }

void uMultiColorCorrectFilter::assignParam(void* to, const void* from) { correctBlock(to).assign(correctBlock(from)); }

bool uMultiColorCorrectFilter::hasResources(const void* param) const { return correctBlock(param).hasResources(); }

void uMultiColorCorrectFilter::releaseParam(void* param) { correctBlock(param).release(); }

void uMultiColorCorrectFilter::createResources(void* param) { correctBlock(param).createToneMap(); }

f32 uMultiColorCorrectFilter::rankParam(cDraw* draw, const EntryHeader& header, const void* param) {
    return nScreenPass::rankedIntensity(draw, correctBlock(param), viewIntensity(header, draw->mView));
}

s32 uMultiColorCorrectFilter::getEntryDepth(const VxVector4& plane, u32 index) {
    const void* param = getParam(index);
    return param ? nScreenPass::planeDepth(plane, correctBlock(param).mPos) : 0;
}

void uMultiColorCorrectFilter::drawEntry(cDraw* draw, u32 index, f32 intensity) {
    void* param = getParam(index);
    if (!param || !draw->getScene()) return;
    // A slot whose tone map could not be had is drawn without its curves.
    drawColorCorrectPass(draw, this, &correctBlock(param), intensity);
}
