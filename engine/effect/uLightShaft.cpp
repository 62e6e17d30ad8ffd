/*
 * Turns a light's settings into a closed triangle volume and hands it to the beam shader. draw
 * asks buildVolume for the light's frustum in world space, cut by a plane just in front of the
 * eye, and uploads the result. buildVolume works in stages that feed one another: corners, cut
 * flags, cap points on the cut edges, the constant block and last the indices. Corners take vertex
 * numbers 0 to 7 and cap points follow from 8, a numbering both methods rely on.
 */
#include "engine/effect/uLightShaft.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uLightShaft, cUnit, 0);

namespace {

// Near corners 0 to 3, then far corners 4 to 7 with x mirrored, so near corner 0 pairs with far
// corner 5, 1 with 4, 2 with 7 and 3 with 6. kEdge and kFace depend on this numbering.
const f32 kClipCorner[8][3] = {{-1, -1, 0}, {1, -1, 0},  {1, 1, 0},  {-1, 1, 0},
                               {1, -1, 1},  {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
const u8 kEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                         {6, 7}, {7, 4}, {0, 5}, {1, 4}, {2, 7}, {3, 6}};
// Corners run round the perimeter, so neighbours in a row, last to first included, form an edge of
// kEdge; the search for cap points in buildVolume needs that.
const u8 kFace[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {5, 0, 3, 6}, {1, 4, 7, 2}, {1, 0, 5, 4}, {3, 2, 7, 6}};

VxVector4 shaftUnitNormalisedOrSame(const VxVector4& v) {
    // A vector shorter than kVxEpsilon comes back unscaled, which avoids a division by zero.
    const f32 len = std::sqrt(vxDot3(v, v));
    return len >= kVxEpsilon ? VxVector4{v.x / len, v.y / len, v.z / len, 0.0f} : VxVector4{v.x, v.y, v.z, 0.0f};
}

// The point (x, y, z, w) times the matrix, w included.
VxVector4 transform4(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r;
    f32* o = &r.x;
    for (u32 c = 0; c < 4; ++c) o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
    return r;
}

// Without a live, active uCoord parent, or when it gives no matrix for the number, p is returned
// as it is and so counts as a world position.
VxVector4 through(const UnitLink& parent, s32 number, const VxVector4& p) {
    cUnit* unit = parent.get();
    if (!unit || !unit->isActive() || !unit->getDTI()->isKindOf(&uCoord::DTI)) return p;
    const VxMatrix* m = static_cast<uCoord*>(unit)->getWorldMatrix(number);
    return m ? vxTransformPoint({p.x, p.y, p.z, 1.0f}, *m) : p;
}

// The vertices of a polygon in fan order: from the first, each next one
// the first remaining vertex with none of the others on its negative side
// seen along n.
u32 orderFan(const VxVector4* pos, u16* ids, u32 count, const VxVector4& n) {
    // Works in place on a convex polygon and keeps ids[0]. With n = +z and the points (0,0),
    // (1,1), (1,0), (0,1), the candidate (1,1) fails because (1,0) lies on its negative side;
    // (1,0) passes and is swapped into place 1. The last place needs no search.
    for (u32 k = 1; k + 1 < count; ++k) {
        const VxVector4 s = pos[ids[k - 1]];
        for (u32 c = k; c < count; ++c) {
            const VxVector4 v = vxSub(pos[ids[c]], s);
            bool ok = true;
            for (u32 u = 0; u < count && ok; ++u) {
                if (u == c || ids[u] == ids[k - 1] || ids[u] == ids[c]) continue;
                ok = vxDot3(n, vxCross3(v, vxSub(pos[ids[u]], s))) >= 0.0f;
            }
            if (ok) {
                std::swap(ids[k], ids[c]);
                break;
            }
        }
    }
    return count;
}

}  // namespace

uLightShaft::uLightShaft() { setDrawMode(1); }

uLightShaft::~uLightShaft() { setCookieTexture(nullptr); }

void uLightShaft::setCookieTexture(rTexture* texture) {
    if (texture == mpCookieTexture) return;
    // The new reference is taken before the old one is dropped; null on either side is allowed.
    if (texture) texture->addRef();
    if (mpCookieTexture) mpCookieTexture->release();
    mpCookieTexture = texture;
}

void uLightShaft::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mNumPlane", &mNumPlane);
    list->addMember<VX_TYPE_F32>(this, "mLSNear", &mLSNear);
    list->addMember<VX_TYPE_F32>(this, "mLSFar", &mLSFar);
    list->addMember<VX_TYPE_F32>(this, "mLSFov", &mLSFov);
    list->addMember<VX_TYPE_F32>(this, "mLSAspect", &mLSAspect);
    list->addCustom(this, "mpCookieTexture", "resource", &mpCookieTexture);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPosition", &mPosition);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLookAt", &mLookAt);
    list->addAccessor<VX_TYPE_CLASSREF, &uLightShaft::getPositionParent, &uLightShaft::setPositionParent>(
        this, "mpPositionParent", 0x100000);
    list->addMember<VX_TYPE_S32>(this, "mPositionParentNo", &mPositionParentNo);
    list->addAccessor<VX_TYPE_CLASSREF, &uLightShaft::getLookAtParent, &uLightShaft::setLookAtParent>(
        this, "mpLookAtParent", 0x100000);
    list->addMember<VX_TYPE_S32>(this, "mLookAtParentNo", &mLookAtParentNo);
    list->addMember<VX_TYPE_F32>(this, "mDecayStart", &mDecayStart);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mColor);
    list->addMember<VX_TYPE_VECTOR4>(this, "mRegion", &mRegion);
}

VxVector4 uLightShaft::lightPosition() const { return through(mpPositionParent, mPositionParentNo, mPosition); }

VxVector4 uLightShaft::lightTarget() const { return through(mpLookAtParent, mLookAtParentNo, mLookAt); }

bool uLightShaft::buildVolume(const VxVector4& eye, const VxVector4& forward, f32 nearClip, Volume* out) const {
    const VxVector4 P = lightPosition(), T = lightTarget();
    const VxVector4 D = vxSub(T, P);
    // A light pointing straight up or down would be parallel to the y axis and give no usable view
    // matrix, so z serves as up. The default light, from (0, 200, 0) to the origin, takes this
    // case.
    const VxVector4 up =
        (std::fabs(D.x) < 0.0001f && std::fabs(D.z) < 0.0001f) ? VxVector4{0, 0, 1, 0} : VxVector4{0, 1, 0, 0};
    const VxMatrix V = matrixLookAt({P.x, P.y, P.z, 1.0f}, {T.x, T.y, T.z, 1.0f}, up);
    // Keeps the projection's depth range positive: near 10 with far 5 gives 11.
    const f32 farDist = mLSFar > mLSNear ? mLSFar : mLSNear + 1.0f;
    const VxMatrix R = matrixPerspective(mLSNear, farDist, mLSFov * (1.0f / 180.0f) * kVxPi, mLSAspect);
    const VxMatrix L = vxMul(V, R);
    VxMatrix inv;
    vxInverseOrIdentity(L, &inv);
    for (u32 i = 0; i < 8; ++i) {
        VxVector4 c = transform4({kClipCorner[i][0], kClipCorner[i][1], kClipCorner[i][2], 1.0f}, inv);
        // The inverse projection leaves a w other than 1, so the division is what yields the world
        // position.
        if (c.w != 0.0f) c = {c.x / c.w, c.y / c.w, c.z / c.w, 0.0f};
        out->mCorner[i] = {c.x, c.y, c.z, 0.0f};
    }
    // The cut plane n + 1 in front of the eye.
    const f32 planeD = vxDot3(forward, eye) + nearClip + 1.0f;
    f32 dist[8];
    out->mCutCount = 0;
    for (u32 i = 0; i < 8; ++i) {
        dist[i] = vxDot3(forward, out->mCorner[i]) - planeD;
        out->mCut[i] = dist[i] <= 0.0f;
        if (out->mCut[i]) ++out->mCutCount;
    }
    // An early exit: the cap count, block and index count are still unset here, so a caller must
    // not read them after false.
    if (out->mCutCount == 8) return false;
    out->mCapCount = 0;
    for (u32 e = 0; e < 12 && out->mCapCount < kMaxCap; ++e) {
        const u32 a = kEdge[e][0], b = kEdge[e][1];
        if (out->mCut[a] == out->mCut[b]) continue;
        // One end has a distance above zero and the other does not, so the divisor cannot be zero.
        // Distances 3 and -1 give t = 0.75, three quarters of the way from a to b.
        const f32 t = dist[a] / (dist[a] - dist[b]);
        const VxVector4 ca = out->mCorner[a], cb = out->mCorner[b];
        out->mCap[out->mCapCount] = {ca.x + (cb.x - ca.x) * t, ca.y + (cb.y - ca.y) * t, ca.z + (cb.z - ca.z) * t,
                                     0.0f};
        // The edge number lets the face loop below find the cap points on its own sides.
        out->mCapEdge[out->mCapCount++] = static_cast<u8>(e);
    }
    if (out->mCapCount < 3) out->mCapCount = 0;

    // The beam parameter block.
    f32* b = out->mBlock;
    std::memset(b, 0, sizeof out->mBlock);
    const f32 x0 = mRegion.x, y0 = mRegion.y, x1 = mRegion.z, y1 = mRegion.w;
    // Maps clip x -1..1 to x0..x1 and clip y 1..-1 to y0..y1, flipping y. The region 0, 0, 1, 1
    // gives sx = cx = cy = 0.5 and sy = -0.5, so clip (-1, 1) lands on (0, 0).
    const f32 sx = (x1 - x0) / 2.0f, cx = x0 + sx, sy = -(y1 - y0) / 2.0f, cy = y0 - sy;
    VxMatrix region = vxIdentity();
    region.m[0][0] = sx;
    region.m[1][1] = sy;
    region.m[3][0] = cx;
    region.m[3][1] = cy;
    const VxMatrix cookie = vxMul(L, region);
    std::memcpy(b, &cookie.m[0][0], 64);
    const VxVector4 dir = shaftUnitNormalisedOrSame(D);
    const f32 c4[4] = {P.x, P.y, P.z, 0.0f}, c5[4] = {dir.x, dir.y, dir.z, 0.0f};
    std::memcpy(b + 16, c4, 16);
    std::memcpy(b + 20, c5, 16);
    // The fade uses the far distance as set.
    if (mDecayStart < mLSFar) {
        // Scale and offset of a linear fade that is 1 at mDecayStart and 0 at mLSFar. With 150 and
        // 200 they are -0.02 and 4, so distance 175 gives 0.5. The other branch yields a constant
        // 1 and avoids dividing by zero.
        b[24] = 1.0f / (mDecayStart - mLSFar);
        b[25] = -mLSFar * b[24];
    } else {
        b[24] = 0.0f;
        b[25] = 1.0f;
    }
    b[26] = std::sqrt(vxDot3(vxSub(out->mCorner[7], out->mCorner[0]), vxSub(out->mCorner[7], out->mCorner[0])));
    b[28] = mColor.x;
    b[29] = mColor.y;
    b[30] = mColor.z;
    b[31] = mColor.w;
    VxVector4 normal[6];
    for (u32 f = 0; f < 6; ++f) {
        const VxVector4 c0 = out->mCorner[kFace[f][0]], c1 = out->mCorner[kFace[f][1]], c2 = out->mCorner[kFace[f][2]];
        const VxVector4 n = shaftUnitNormalisedOrSame(vxCross3(vxSub(c1, c0), vxSub(c2, c0)));
        const f32 d = -vxDot3(n, c0);
        normal[f] = n;
        b[32 + 4 * f] = n.x;
        b[33 + 4 * f] = n.y;
        b[34 + 4 * f] = n.z;
        b[35 + 4 * f] = d;
        // The eye's signed distance to the face plane. The index skips 59, so the six values fill
        // the first three floats of two registers.
        b[56 + (f < 3 ? f : f + 1)] = vxDot3(n, eye) + d;
    }

    // Triangles: every face by its uncut corners and the cap points on its
    // sides, then the cap facing the camera.
    VxVector4 pos[8 + kMaxCap];
    for (u32 i = 0; i < 8; ++i) pos[i] = out->mCorner[i];
    for (u32 i = 0; i < out->mCapCount; ++i) pos[8 + i] = out->mCap[i];
    out->mIndexCount = 0;
    auto emit = [&](u16* ids, u32 count, const VxVector4& n) {
        if (count < 3) return;
        orderFan(pos, ids, count, n);
        // A fan of n points gives 3 x (n - 2) indices: 9 for a five-sided face, 12 for a six-sided
        // cap, which is what kMaxIndices allows for.
        for (u32 k = 1; k + 1 < count; ++k) {
            out->mIndex[out->mIndexCount++] = ids[0];
            out->mIndex[out->mIndexCount++] = ids[k];
            out->mIndex[out->mIndexCount++] = ids[k + 1];
        }
    };
    for (u32 f = 0; f < 6; ++f) {
        u16 ids[5];
        u32 count = 0, cut = 0;
        for (u32 k = 0; k < 4; ++k) {
            if (out->mCut[kFace[f][k]])
                ++cut;
            else
                ids[count++] = kFace[f][k];
        }
        // A plane crosses at most two sides of a face, so one cut corner leaves 3 corners plus 2
        // cap points, the 5 that ids holds. Points are gathered in no particular order; orderFan
        // sorts them out.
        if (cut) {
            for (u32 i = 0; i < out->mCapCount && count < 5; ++i) {
                const u32 a = kEdge[out->mCapEdge[i]][0], bb = kEdge[out->mCapEdge[i]][1];
                for (u32 k = 0; k < 4; ++k) {
                    const u32 p = kFace[f][k], q = kFace[f][(k + 1) & 3];
                    // Both directions are tested because kEdge stores an edge one way while a face
                    // may walk it the other way.
                    if ((p == a && q == bb) || (p == bb && q == a)) {
                        ids[count++] = static_cast<u16>(8 + i);
                        break;
                    }
                }
            }
        }
        emit(ids, count, normal[f]);
    }
    if (out->mCapCount) {
        u16 ids[kMaxCap];
        for (u32 i = 0; i < out->mCapCount; ++i) ids[i] = static_cast<u16>(8 + i);
        emit(ids, out->mCapCount, {-forward.x, -forward.y, -forward.z, 0.0f});
    }
    return true;
}

void uLightShaft::draw(cDraw* draw) {
    if (!draw || !(draw->mDrawModeAny & 1u)) return;
    const f32* e = draw->getEyePosition();
    const f32* f = draw->getViewDirection();
    Volume v;
    if (!buildVolume({e[0], e[1], e[2], 0.0f}, {f[0], f[1], f[2], 0.0f}, draw->getNearClip(), &v)) return;
    if (v.mIndexCount == 0) return;
    draw->setRenderTargetSet(kTargetSet, false);
    draw->setPrimitive(3);
    draw->setTechnique(kBeamTechnique, 0);
    if (f32* block = draw->writeConstantBlockSized(kBeamBlock, 64)) std::memcpy(block, v.mBlock, sizeof v.mBlock);
    nScreenPass::setPresetShader(draw, mNumPlane);
    draw->bindTexture(kCookieSlot, mpCookieTexture ? mpCookieTexture->getTexture() : nullptr);
    const nDraw::Scene* scene = draw->getScene();
    draw->bindTexture(kDepthSlot, scene ? scene->mpDepthStencilRO : nullptr);
    draw->commitState();
    u16* indices = nullptr;
    // Twelve bytes per vertex are the three floats written below. Cut corners are uploaded too,
    // though no index uses them, so that the numbers in mIndex fit without remapping.
    auto* vertices = static_cast<f32*>(draw->allocVertexDataFormat(0, 8 + v.mCapCount, v.mIndexCount, 12, &indices));
    if (!vertices || !indices) return;
    for (u32 i = 0; i < 8 + v.mCapCount; ++i) {
        const VxVector4& p = i < 8 ? v.mCorner[i] : v.mCap[i - 8];
        vertices[3 * i] = p.x;
        vertices[3 * i + 1] = p.y;
        vertices[3 * i + 2] = p.z;
    }
    std::memcpy(indices, v.mIndex, v.mIndexCount * sizeof(u16));
    draw->resolveShader(kBeamTechnique, 0);
}
