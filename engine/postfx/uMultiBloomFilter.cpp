#include "engine/postfx/uMultiBloomFilter.h"

#include <cmath>
#include <cstring>

#include "engine/postfx/ScreenPass.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uMultiBloomFilter, uMultiFilter, VxDTI::ATTR_HIDDEN);

namespace {

using Param = uBloomFilter::Param;

Param& block(void* p) { return *static_cast<Param*>(p); }
const Param& block(const void* p) { return *static_cast<const Param*>(p); }

}  // namespace

uMultiBloomFilter::~uMultiBloomFilter() { releaseEntries(); }

void uMultiBloomFilter::resetParam(void* param) { block(param).reset(); }

void uMultiBloomFilter::assignParam(void* to, const void* from) { block(to).assign(block(from)); }

bool uMultiBloomFilter::hasResources(const void* param) const { return block(param).hasTargets(); }

void uMultiBloomFilter::releaseParam(void* param) { block(param).releaseTargets(); }

void uMultiBloomFilter::createResources(void* param) {
    const sRender* render = sRender::getInstance();
    if (render) block(param).createTargets(render->mScreenSize.w, render->mScreenSize.h);
}

f32 uMultiBloomFilter::rankParam(cDraw* draw, const EntryHeader& header, const void* param) {
    const Param& p = block(param);
    f32 x = viewIntensity(header, draw->mView);
    const f32* eye = draw->getEyePosition();
    const VxVector4 toEye = vxSub({eye[0], eye[1], eye[2], 0.0f}, p.mPos);
    const f32 e = vxLength3(toEye);
    if (e > p.mEndZ)
        x = 0.0f;
    else if (e > p.mStartZ)
        x = p.mStartZ < p.mEndZ ? x * (p.mEndZ - e) / (p.mEndZ - p.mStartZ) : 0.0f;
    if (p.mAngleFadeEnable) {
        const VxMatrix& inv = *draw->getInverseViewMatrix();
        VxVector4 v = vxSub({inv.m[3][0], inv.m[3][1], inv.m[3][2], 0.0f}, p.mPos);
        const f32 length = vxLength3(v);
        if (length >= 1.1920929e-7f) v = {v.x / length, v.y / length, v.z / length, 0.0f};
        x *= nScreenPass::computeAngleFade(p.mAngleFadeMin, p.mInnerAngle, p.mOuterAngle, p.mAngleFadeTwoSided != 0,
                                           p.mAngleFadeTakeLower != 0, v, p.mFadeAxis);
    }
    if (p.mEdgeFadeEnable) x *= nScreenPass::computeScreenEdgeFade(draw, p.mEdgeFadeMin, p.mEdgeFadeWidth, p.mPos);
    return x;
}

s32 uMultiBloomFilter::getEntryDepth(const VxVector4& plane, u32 index) {
    const void* param = getParam(index);
    if (!param) return 0;
    const VxVector4& at = block(param).mPos;
    return static_cast<s32>(std::fabs(at.x * plane.x + at.y * plane.y + at.z * plane.z + plane.w));
}

void uMultiBloomFilter::drawEntry(cDraw* draw, u32 index, f32 intensity) {
    void* param = getParam(index);
    if (!param || !draw->getScene()) return;
    uBloomFilter::drawBloom(draw, *this, block(param), intensity);
}
