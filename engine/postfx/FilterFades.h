#pragma once
// The fades a parameter block with a world position applies to an
// intensity, shared by the blocks of the bloom and colour-correction kinds
// (both name their fields alike): the distance fade, then, when switched
// on, the angle fade and the screen-edge fade. Any recording thread.

#include <cmath>

#include "engine/render/draw/ScreenPass.h"

namespace nScreenPass {

template <class Block>
f32 angleAndEdgeFades(const cDraw* draw, const Block& p, f32 x) {
    if (p.mAngleFadeEnable)
        x *= computeAngleFade(p.mAngleFadeMin, p.mInnerAngle, p.mOuterAngle, p.mAngleFadeTwoSided != 0,
                              p.mAngleFadeTakeLower != 0, eyeDirectionFrom(draw, p.mPos), p.mFadeAxis);
    if (p.mEdgeFadeEnable) x *= computeScreenEdgeFade(draw, p.mEdgeFadeMin, p.mEdgeFadeWidth, p.mPos);
    return x;
}

// The ranking of a block: all three fades, the distance fade always.
template <class Block>
f32 rankedIntensity(const cDraw* draw, const Block& p, f32 x) {
    return angleAndEdgeFades(draw, p, distanceFade(draw, p.mPos, p.mStartZ, p.mEndZ, x));
}

// |pos . plane.xyz + plane.w|, truncated.
inline s32 planeDepth(const VxVector4& plane, const VxVector4& pos) {
    return static_cast<s32>(std::fabs(pos.x * plane.x + pos.y * plane.y + pos.z * plane.z + plane.w));
}

}  // namespace nScreenPass
