/*
 * Fits an orthographic light view around a slice of the camera's range and turns the result into
 * the constants receivers sample with. computeCascade does the main work: it cuts the camera
 * frustum, takes the slice's distances from computeSplit, wraps the slice in a sphere and snaps
 * the centre to a texel grid. writeReceiveBlock runs it for each matrix it writes and appends the
 * atlas transform. These computations keep no results between calls, whereas the cascade setters
 * replace the targets.
 */
#include "engine/shadow/uStableShadow.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uStableShadow, uShadow, 0);

namespace {

// Takes p as a row vector whose w is 1, whatever p.w holds, and divides by the resulting w. An
// affine inverse such as the camera's gives a w of 1, so the same helper also carries plain points
// from view to world space. A zero w skips the division.
VxVector4 unproject(const VxVector4& p, const VxMatrix& inverse) {
    const f32 x = p.x * inverse.m[0][0] + p.y * inverse.m[1][0] + p.z * inverse.m[2][0] + inverse.m[3][0];
    const f32 y = p.x * inverse.m[0][1] + p.y * inverse.m[1][1] + p.z * inverse.m[2][1] + inverse.m[3][1];
    const f32 z = p.x * inverse.m[0][2] + p.y * inverse.m[1][2] + p.z * inverse.m[2][2] + inverse.m[3][2];
    const f32 w = p.x * inverse.m[0][3] + p.y * inverse.m[1][3] + p.z * inverse.m[2][3] + inverse.m[3][3];
    return w != 0.0f ? VxVector4{x / w, y / w, z / w, 0.0f} : VxVector4{x, y, z, 0.0f};
}

// A near-zero vector comes back unchanged, which avoids dividing by its length.
VxVector4 normalised(const VxVector4& v) {
    const f32 length = vxLength3(v);
    return length < kVxEpsilon ? v : vxScale(v, 1.0f / length);
}

VxVector4 lerp(const VxVector4& a, const VxVector4& b, f32 t) { return vxAdd(a, vxScale(vxSub(b, a), t)); }

f32 stableClamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clip space onto the atlas row `row` of `rows`: u = 0.5 x + 0.5,
// v = (0.5 - 0.5 y + row) / rows.
VxMatrix atlasBias(f32 row, f32 rows) {
    // Row 1 of 3 sends y = 1 to v = 1/3 and y = -1 to v = 2/3. The offsets sit in the last row
    // because points multiply from the left.
    return VxMatrix{{{0.5f, 0, 0, 0}, {0, -0.5f / rows, 0, 0}, {0, 0, 1, 0}, {0.5f, (0.5f + row) / rows, 0, 1}}};
}

void putMatrix(f32* out, const VxMatrix& m) { std::memcpy(out, &m, sizeof(VxMatrix)); }

}  // namespace

uStableShadow::uStableShadow() { mShadowKind = KIND_STABLE; }

void uStableShadow::registerProperties(VxPropertyList* list) {
    uShadow::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightDir", &mLightDir);
    list->addMember<VX_TYPE_BOOL>(this, "mTargetLightEnable", &mTargetLightEnable);
    list->addAccessor<VX_TYPE_CLASSREF, &uShadow::getTargetLight, &uShadow::setTargetLight>(this, "mpTargetLight",
                                                                                            VxProperty::ATTR_REFERENCE);
    // The two cascade settings go through their setters so that a change also rebuilds the
    // targets; the plain members below are simply read at the next computation.
    list->addAccessor<VX_TYPE_BOOL, &uStableShadow::getCascadeEnable, &uStableShadow::setCascadeEnable>(
        this, "mCascadeEnable");
    list->addAccessor<VX_TYPE_U32, &uStableShadow::getCascadeMode, &uStableShadow::setCascadeMode>(this,
                                                                                                   "mCascadeMode");
    list->addMember<VX_TYPE_BOOL>(this, "mSmoothCascade", &mSmoothCascade);
    list->addMember<VX_TYPE_F32>(this, "mShadowDistribution", &mShadowDistribution);
    list->addMember<VX_TYPE_BOOL>(this, "mCascadeSplitCustomizeEnable", &mCascadeSplitCustomizeEnable);
    list->addMember<VX_TYPE_F32>(this, "mThreshold0", &mThreshold0);
    list->addMember<VX_TYPE_F32>(this, "mThreshold1", &mThreshold1);
}

void uStableShadow::movePassB() { followTargetLight(&mLightDir); }

void uStableShadow::setCascadeEnable(bool on) {
    if (on == mCascadeEnable) return;
    mCascadeEnable = on;
    // The new value must be stored before this point, since the atlas is laid out by the cascade
    // count.
    releaseTargets();
    createTargets();
}

void uStableShadow::setCascadeMode(u32 mode) {
    if (mode == mCascadeMode) return;
    mCascadeMode = mode;
    releaseTargets();
    createTargets();
}

void uStableShadow::computeSplit(f32 nearClip, f32 farClip, u32 i, u32 n, f32* from, f32* to) const {
    if (!mCascadeSplitCustomizeEnable) {
        // Blends a logarithmic and an even split. With near 0.1, far 100, t = 1/3 and a
        // distribution of 0.3, the logarithmic distance is 1, the even one 33.4 and the result
        // 10.72. nearClip must be above zero for the ratio.
        auto split = [&](f32 t) {
            const f32 logarithmic = nearClip * std::pow(farClip / nearClip, t);
            const f32 uniform = nearClip + (farClip - nearClip) * t;
            return logarithmic + (uniform - logarithmic) * mShadowDistribution;
        };
        const f32 count = static_cast<f32>(n ? n : 1u);
        *from = split(static_cast<f32>(i) / count);
        *to = split(static_cast<f32>(i + 1) / count);
        return;
    }
    // The thresholds are fractions of the range: 1/12 and 1/4 between 1 and 121 give 11 and 31. A
    // single cascade keeps the whole range.
    f32 a = 0.0f, b = 1.0f;
    if (n > 1) {
        // Taking the larger threshold keeps the second cascade from ending before it starts.
        const f32 t1 = std::fmax(mThreshold0, mThreshold1);
        if (i == 0) {
            b = mThreshold0;
        } else if (i == 1) {
            a = mThreshold0;
            b = t1;
        } else if (i == 2) {
            a = t1;
        } else {
            b = 0.0f;
        }
    }
    *from = nearClip + (farClip - nearClip) * a;
    *to = nearClip + (farClip - nearClip) * b;
}

void uStableShadow::computeCascade(const VxMatrix& view, const VxMatrix& projection, f32 nearClip, u32 i, u32 n,
                                   bool corners, Cascade* out) const {
    // Light axes.
    const VxVector4 d = {-mLightDir.x, -mLightDir.y, -mLightDir.z, 0.0f};
    // Picks whichever of Y and Z the light leans on less, so the cross product cannot vanish for a
    // unit direction.
    const VxVector4 h = std::fabs(mLightDir.y) > std::fabs(mLightDir.z) ? VxVector4{0.0f, 0.0f, 1.0f, 0.0f}
                                                                        : VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    const VxVector4 r = normalised(vxCross3(d, h));
    const VxVector4 u = normalised(vxCross3(r, d));

    // The camera frustum in view space, cut at the shadow's view distance.
    VxMatrix inverse;
    vxInverseOrIdentity(projection, &inverse);
    VxVector4 nearCorner[4], farCorner[4];
    // Bit 0 of c picks the side in x and bit 1 the side in y, so near and far corners with the
    // same index share a frustum edge.
    for (u32 c = 0; c < 4; ++c) {
        const f32 x = (c & 1u) ? 1.0f : -1.0f;
        const f32 y = (c & 2u) ? 1.0f : -1.0f;
        nearCorner[c] = unproject({x, y, 0.0f, 1.0f}, inverse);
        farCorner[c] = unproject({x, y, 1.0f, 1.0f}, inverse);
    }
    // View space looks down negative z, hence the sign.
    f32 farClip = -unproject({0.0f, 0.0f, 1.0f, 1.0f}, inverse).z;
    if (farClip > mShadowViewDistance) {
        const f32 t = mShadowViewDistance / farClip;
        // Scaling slides each far corner along its ray from the eye, so a perspective frustum
        // keeps its shape.
        for (VxVector4& c : farCorner) c = vxScale(c, t);
        farClip = mShadowViewDistance;
    }

    f32 from = 0.0f, to = 0.0f;
    computeSplit(nearClip, farClip, i, n, &from, &to);
    const f32 span = farClip - nearClip;
    // Distances become fractions along the frustum edges. nearClip has to match the projection,
    // because the near corners come from the matrix; an empty range yields 0.
    const f32 f0 = span != 0.0f ? stableClamp01((from - nearClip) / span) : 0.0f;
    const f32 f1 = span != 0.0f ? stableClamp01((to - nearClip) / span) : 0.0f;
    out->split = to;

    // The slice's bounding sphere; its radius depends on the split alone.
    VxVector4 lo = {kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
    VxVector4 hi = {-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0.0f};
    for (u32 c = 0; c < 4; ++c)
        for (f32 f : {f0, f1}) {
            const VxVector4 p = lerp(nearCorner[c], farCorner[c], f);
            lo = vxMin3(lo, p);
            hi = vxMax3(hi, p);
        }
    const VxVector4 viewCentre = vxScale(vxAdd(lo, hi), 0.5f);
    // Half the diagonal of the view-space box: a 6 by 8 by 24 slice gives 13. Measuring before the
    // camera's rotation is applied keeps the size fixed as the camera turns.
    const f32 radius = vxLength3(vxSub(hi, lo)) * 0.5f;
    VxMatrix cameraToWorld;
    vxInverseOrIdentity(view, &cameraToWorld);
    const VxVector4 centre = unproject({viewCentre.x, viewCentre.y, viewCentre.z, 1.0f}, cameraToWorld);

    // Snap to whole texels across the light.
    const f32 k = radius > 0.0f ? (static_cast<f32>(mMapSize) * 0.5f) / radius : 0.0f;
    auto snap = [k](f32 v) { return k > 0.0f ? std::ceil(v * k) / k : v; };
    const VxVector4 snapped = vxAdd(vxAdd(vxScale(u, snap(vxDot3(centre, u))), vxScale(r, snap(vxDot3(centre, r)))),
                                    vxScale(d, vxDot3(centre, d)));

    // Standing back beyond the sphere brings casters between the light and the slice into the
    // depth range.
    const VxVector4 eye = vxSub(snapped, vxScale(d, mBackforwardViewDistance + radius));
    out->view = matrixLookAt(eye, snapped, u);
    f32 extra = radius;
    // For this map type the depth reaches as far as a corner of the whole cut range, not just the
    // slice.
    if (mShadowMapType == 1) extra = vxLength3(vxSub(farCorner[0], viewCentre));
    out->projection = matrixOrthographic(2.0f * radius, 2.0f * radius, 0.0f, mBackforwardViewDistance + radius + extra);

    if (!corners) return;
    const bool variance = mShadowMapType == 1;
    // Starting a tenth earlier overlaps the previous slice: 0.25 becomes 0.225, while the first
    // slice stays at 0.
    const f32 nearF = (mSmoothCascade || variance) ? f0 * 0.9f : f0;
    const f32 farF = variance ? 1.0f : f1;
    for (u32 c = 0; c < 4; ++c) {
        const VxVector4 a = lerp(nearCorner[c], farCorner[c], nearF);
        const VxVector4 b = lerp(nearCorner[c], farCorner[c], farF);
        for (u32 e = 0; e < 2; ++e) {
            const VxVector4& p = e ? b : a;
            const VxVector4 world = unproject({p.x, p.y, p.z, 1.0f}, cameraToWorld);
            VxVector4 light = vxTransformPoint({world.x, world.y, world.z, 1.0f}, out->view);
            light.w = 0.0f;
            // Corners 0-3 are the near end and 4-7 the far end.
            out->corners[c + 4 * e] = light;
        }
    }
}

void uStableShadow::writeReceiveBlock(const VxMatrix& view, const VxMatrix& projection, f32 nearClip,
                                      f32* block) const {
    block[5] = -mLightDir.x;
    block[6] = -mLightDir.y;
    block[7] = -mLightDir.z;
    Cascade c;
    auto receive = [&](u32 i, u32 n, f32 row, f32 rows, u32 slot) {
        computeCascade(view, projection, nearClip, i, n, false, &c);
        // Matrix slots start at floats 12, 28 and 44.
        putMatrix(block + 12 + 16 * slot, vxMul(vxMul(c.view, c.projection), atlasBias(row, rows)));
        return c.split;
    };
    if (mCascadeEnable && mCascadeMode == 3) {
        for (u32 i = 0; i < 3; ++i) block[8 + i] = receive(i, 3, static_cast<f32>(i), 3.0f, i);
    } else if (mCascadeEnable && mCascadeMode == 2) {
        block[8] = receive(0, 2, 0.0f, 2.0f, 0);
        block[9] = block[10] = receive(1, 2, 1.0f, 2.0f, 1);
        // The third slot repeats the second cascade one row below the atlas, with v from 1 to 1.5,
        // and its split equals the second.
        receive(1, 2, 2.0f, 2.0f, 2);
    } else if (!mCascadeEnable) {
        block[8] = block[9] = block[10] = receive(0, 1, 0.0f, 1.0f, 0);
        // Clears the second and third matrices, floats 28-59.
        std::memset(block + 28, 0, sizeof(f32) * 32);
    } else {
        return;
    }
    block[11] = 1.0f / mShadowViewDistance;
}
