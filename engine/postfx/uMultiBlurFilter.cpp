/*
 * Runs radial blur entries through the slots of uMultiFilter, which stores, ranks and selects
 * them. On submission the base fills the slot first and addEntry then settles the mask reference.
 * On draw, rankParam and getEntryDepth decide the order and drawEntry gets the chosen slots; modes
 * 0 and 3 take their own path in both ranking and depth.
 */
#include "engine/postfx/uMultiBlurFilter.h"

#include <cmath>

#include "engine/core/cResource.h"
#include "engine/postfx/FilterFades.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uMultiBlurFilter, uMultiFilter, VxDTI::ATTR_HIDDEN);

namespace {

using BlurParam = uRadialBlurFilter::Param;

BlurParam& blurBlock(void* p) { return *static_cast<BlurParam*>(p); }
const BlurParam& blurBlock(const void* p) { return *static_cast<const BlurParam*>(p); }

}  // namespace

// Needed in this class: the base destructor can no longer reach releaseParam below, which gives
// back the mask references.
uMultiBlurFilter::~uMultiBlurFilter() { releaseEntries(); }

bool uMultiBlurFilter::addEntry(const void* source, cResource* mask) {
    // The base call advances mEntry, so the slot it fills is noted beforehand.
    const u32 slot = mEntry;
    if (!uMultiFilter::addEntry(source)) return false;
    BlurParam& p = blurBlock(getParam(slot));
    // Submitting the mask the slot already holds leaves its reference count alone.
    if (p.mpMaskTexture != mask) {
        if (p.mpMaskTexture) p.mpMaskTexture->release();
        p.mpMaskTexture = mask;
        if (mask) mask->addRef();
    }
    return true;
}

void uMultiBlurFilter::addRequest(const void* request, u32) { addEntry(request, nullptr); }

void uMultiBlurFilter::resetParam(void* param) { blurBlock(param).reset(); }

void uMultiBlurFilter::assignParam(void* to, const void* from) { blurBlock(to).assign(blurBlock(from)); }

bool uMultiBlurFilter::hasResources(const void* param) const {
    // The linear copy exists only where the renderer works in linear
    // colour: the occlusion factor is what every slot has.
    return blurBlock(param).mpOcclusionFactor != nullptr;
}

void uMultiBlurFilter::releaseParam(void* param) {
    BlurParam& p = blurBlock(param);
    if (p.mpMaskTexture) p.mpMaskTexture->release();
    p.mpMaskTexture = nullptr;
    p.releaseTextures();
}

void uMultiBlurFilter::createResources(void* param) {
    // hasResources looks at the occlusion factor only, so a linear copy may still be held here;
    // both textures start again from nothing.
    blurBlock(param).releaseTextures();
    blurBlock(param).createTextures(*this);
}

f32 uMultiBlurFilter::rankParam(cDraw* draw, const EntryHeader& header, const void* param) {
    const BlurParam& p = blurBlock(param);
    const f32 x = viewIntensity(header, draw->mView);
    // A rank of zero makes draw skip the entry.
    if (p.mMode > 5) return 0.0f;
    if (p.mMode == 0 || p.mMode == 3) return uRadialBlurFilter::computeCentre(draw, p, x).fade;
    f32 r = nScreenPass::distanceFade(draw, p.mWPos, p.mStartZ, p.mEndZ, x);
    if (p.has(uRadialBlurFilter::FLAG_ANGLE_FADE))
        r *= nScreenPass::computeAngleFade(
            p.mAngleFadeMin, p.mInnerAngle, p.mOuterAngle, p.has(uRadialBlurFilter::FLAG_ANGLE_TWO_SIDED),
            p.has(uRadialBlurFilter::FLAG_ANGLE_TAKE_LOWER), nScreenPass::eyeDirectionFrom(draw, p.mWPos), p.mFadeAxis);
    if (p.has(uRadialBlurFilter::FLAG_EDGE_FADE))
        r *= nScreenPass::computeScreenEdgeFade(draw, p.mEdgeFadeMin, p.mEdgeFadeWidth, p.mWPos);
    return r;
}

s32 uMultiBlurFilter::getEntryDepth(const VxVector4& plane, u32 index) {
    const void* param = getParam(index);
    // On equal keys the smaller depth ranks first, so these modes go ahead of entries with a
    // positive depth.
    if (!param || blurBlock(param).mMode == 0 || blurBlock(param).mMode == 3) return 0;
    return nScreenPass::planeDepth(plane, blurBlock(param).mWPos);
}

void uMultiBlurFilter::drawEntry(cDraw* draw, u32 index, f32 intensity) {
    void* param = getParam(index);
    if (!param || !draw->getScene()) return;
    uRadialBlurFilter::drawRadialBlur(draw, *this, blurBlock(param), intensity);
}
