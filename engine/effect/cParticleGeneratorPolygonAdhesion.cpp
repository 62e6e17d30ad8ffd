// The adhesion pass: each particle of the adhesion generator projects its
// texture onto the collision triangles under it through its own decal
// unit, as one decal for the whole particle or one decal per triangle
// turned to that triangle's face.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uSynchroAdhesion.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"

namespace {

// Three corners of 16 bytes each, so triangle k of the scratch array starts at tris[3 * k].
constexpr u32 kTriangleBytes = 48;
constexpr u32 kTriangleSlotBytes = kTriangleBytes + 4;  // the triangle and its order entry
// A bit of mDrawFlags. When it is set, getOrCreateUnit asks the effect system for room before
// making a unit, and the unit is told that it counts against that budget.
constexpr u32 kBudgetBit = 1u << 28;
// mDrawStateFlags: the generator has an attached object (lit vertices).
constexpr u32 kAttachedObject = 0x80;

VxVector4 v3(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }
VxVector4 polygonAdhesionAdd(const VxVector4& a, const VxVector4& b) { return v3(a.x + b.x, a.y + b.y, a.z + b.z); }
VxVector4 polygonAdhesionSub(const VxVector4& a, const VxVector4& b) { return v3(a.x - b.x, a.y - b.y, a.z - b.z); }
VxVector4 scale(const VxVector4& a, f32 s) { return v3(a.x * s, a.y * s, a.z * s); }
f32 dot(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VxVector4 cross(const VxVector4& a, const VxVector4& b) {
    return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Left as it is below the length limit.
VxVector4 polygonAdhesionNormalised(const VxVector4& v) {
    // A vector shorter than kVxEpsilon comes back unscaled, which avoids a division by zero.
    // Callers can therefore receive a near-zero vector instead of a unit one, for example from a
    // triangle with no area.
    const f32 len = std::sqrt(dot(v, v));
    return len < kVxEpsilon ? v3(v.x, v.y, v.z) : scale(v, 1.0f / len);
}
// The row vector a turned by the upper 3x3 of m.
VxVector4 turn(const VxVector4& a, const VxMatrix& m) {
    return v3(a.x * m.m[0][0] + a.y * m.m[1][0] + a.z * m.m[2][0], a.x * m.m[0][1] + a.y * m.m[1][1] + a.z * m.m[2][1],
              a.x * m.m[0][2] + a.y * m.m[1][2] + a.z * m.m[2][2]);
}
// The side the normal points to follows from the order of the corners: (0,0,0), (1,0,0), (0,1,0)
// gives +Z, and swapping the last two gives -Z.
VxVector4 faceNormal(const VxVector4 t[3]) {
    return polygonAdhesionNormalised(cross(polygonAdhesionSub(t[1], t[0]), polygonAdhesionSub(t[2], t[0])));
}
// v turned by the unit quaternion (axis part q, scalar w).
VxVector4 rotate(const VxVector4& q, f32 w, const VxVector4& v) {
    // Expands the quaternion product into two cross products. A quarter turn about Z has q = (0,
    // 0, 0.7071) and w = 0.7071; for v = (1,0,0), t is (0, 1.4142, 0), and v + t * w + q x t gives
    // (0,1,0).
    const VxVector4 t = scale(cross(q, v), 2.0f);
    return polygonAdhesionAdd(polygonAdhesionAdd(v, scale(t, w)), cross(q, t));
}
f32 polygonAdhesionLerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

}  // namespace

// Textures and light are filled once per pass; the other fields are overwritten for each particle
// before they are used, so nothing carries over from one particle to the next.
struct cParticleGeneratorAdhesion::DecalValues {
    u32 mColor;
    f32 mRect[4];
    f32 mScaleX;
    f32 mScaleY;
    s32 mVertexValue;
    u8 mPattern;
    nDraw::Texture* mpTexture[3];
    f32 mLight[3];
};

// Liveness is tested before the attached pointer is used. The type test compares the exact type
// record, so a unit of a class derived from uSynchroAdhesion would not match either.
uSynchroAdhesion* cParticleGeneratorAdhesion::getAdhesionUnit(const ParticleRecord* p) const {
    cUnit* unit = isAttachedUnitAlive(p) ? attachedUnit(p) : nullptr;
    return unit && unit->getDTI() == &uSynchroAdhesion::DTI ? static_cast<uSynchroAdhesion*>(unit) : nullptr;
}

// Gives back the live unit if there is one, else makes, attaches and registers a new one. Null
// means the particle can have no unit now, and postMove then releases the particle.
uSynchroAdhesion* cParticleGeneratorAdhesion::getOrCreateUnit(ParticleRecord* p) {
    if (uSynchroAdhesion* live = getAdhesionUnit(p)) return live;
    sUnit* units = sUnit::getInstance();
    if (!units || !mpEffect) return nullptr;
    sEffect* fx = sEffect::getInstance();
    const bool budgeted = (mDrawFlags & kBudgetBit) != 0;
    // The limit is consulted only for budgeted generators and only when the effect system exists.
    if (budgeted && fx && !fx->canAddAdhesion()) return nullptr;
    auto* unit = new uSynchroAdhesion(mpEffect, budgeted);
    if (!unit) return nullptr;
    // Attaching comes before registration, so on failure the unit is known to no one else here and
    // can simply be deleted.
    if (!attachUnit(p, unit)) {
        delete unit;
        return nullptr;
    }
    const bool event = (mpEffect->mModeFlags & uEffect::MODE_EVENT) != 0;
    const u32 line = fx ? (event ? fx->getAdhesionUnitEventLine() : fx->getAdhesionUnitLine()) : (event ? 31u : 30u);
    units->addUnitLike(line, unit, mpEffect);
    unit->mLinkWord = mDrawStateFlags & kAttachedObject;
    return unit;
}

void cParticleGeneratorAdhesion::postMove() {
    if (!mpParticleParam || !mpEffect) return;
    const u8* P = mpParticleParam;
    // Size of the particle block, needed because the material record is found through an offset
    // stored in the block itself.
    const size_t blockBytes = static_cast<size_t>(mpBodyEnd - mpParticleParam);
    const rEffectList* list = mpEffect->getEffectList();
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    const bool omit = (mpEffect->mModeFlags & uEffect::MODE_TEXTURE_OMIT) != 0;
    DecalValues v{};
    if (e) {
        // Slot 0 is kept even when the effect omits textures; slots 1 and 2 become null then.
        // setDecal tests those two for null to decide which optional settings an item gets.
        for (u32 k = 0; k < 3; ++k)
            v.mpTexture[k] = e->mpTexture[k] && (k == 0 || !omit) ? e->mpTexture[k]->getTexture() : nullptr;
        v.mLight[0] = e->mParamA;
        v.mLight[1] = e->mParamB;
        std::memcpy(&v.mLight[2], &e->mParamC, 4);
    }
    const u16 materialAt = readLE16(P + 0x3C);
    // Offset 0 means no material. The last word read lies at +0x18 and takes four bytes, hence
    // 0x1C: an offset of 0x200 needs a block of at least 0x21C bytes.
    const bool material = materialAt != 0 && size_t{materialAt} + 0x1C <= blockBytes;
    const PolygonQuad::BuildInputs in = buildInputs();

    // The loop has no step of its own because a particle may be released on the way:
    // releaseParticle then supplies the record to go on with, otherwise mpNext does.
    for (ParticleRecord* r = mpFirst; r;) {
        auto* p = static_cast<PolygonParticle*>(r);
        uSynchroAdhesion* unit = getOrCreateUnit(p);
        if (!unit) {
            r = releaseParticle(p);
            continue;
        }
        if (material) {
            const u8* m = P + materialAt;
            unit->mMaterial.mWord = readLE32(m + 4);
            unit->mMaterial.mValueA = readLEF32(m + 8);
            unit->mMaterial.mValueB = readLEF32(m + 0xC);
            std::memcpy(unit->mMaterial.mBytes, m + 0x10, 8);
            unit->mMaterial.mWord2 = readLE32(m + 0x18);
        }
        // Written on every pass, so the switch always agrees with whether the material fields
        // above were filled.
        unit->mMaterialOn = material;
        s16 texSize[2];
        PolygonQuad::textureRect(*p, in, v.mRect, texSize);
        const u32 prev = p->previous(), cur = p->current();
        v.mColor = PolygonQuad::blendPolygonColor(*p, mFrameWord);
        v.mScaleX = polygonAdhesionLerp(p->mScaleX[prev], p->mScaleX[cur], mFrameFraction);
        v.mScaleY = polygonAdhesionLerp(p->mScaleY[prev], p->mScaleY[cur], mFrameFraction);
        // Blends in integers with mFrameWord in 256ths: from 100 to 200 at 128 gives 100 + (100 *
        // 128 >> 8) = 150. The product is formed in 64 bits so that a large difference does not
        // overflow it.
        v.mVertexValue = p->mVertexValue[prev] +
            static_cast<s32>((s64{p->mVertexValue[cur] - p->mVertexValue[prev]} * s64{mFrameWord}) >> 8);
        v.mPattern = p->mPattern;
        if (p->mAdhesionFlags != 0) {
            // Drops the one-time mark and keeps the lasting one: 0x01 becomes 0 and the next pass
            // only refreshes, while 0x11 becomes 0x10 and projects again. The mark is spent even
            // if the projection finds no triangles.
            p->mAdhesionFlags = static_cast<u8>(p->mAdhesionFlags & ~PROJECT_NEXT);
            projectParticle(p, unit, v);
        } else {
            // Without a projection the item matrices and clipped triangles stay as they were; only
            // values that change with the particle's age or animation are written again.
            for (s32 i = 0; i < unit->mItemCount; ++i) {
                unit->setItemColor(i, v.mColor);
                unit->setItemUVRect(i, &v.mRect[0], &v.mRect[2]);
                unit->setItemVertexShort(i, static_cast<u16>(v.mVertexValue));
            }
        }
        finishUnit(unit);
        r = p->mpNext;
    }
}

// Collects the triangles in a box along the particle's projection direction, then clips them into
// the unit's items. Returns taken before unit->reset() leave the earlier decals in place; later
// ones leave the unit with just the items allocated since the reset.
void cParticleGeneratorAdhesion::projectParticle(PolygonParticle* p, uSynchroAdhesion* unit, const DecalValues& v) {
    const u8* P = mpParticleParam;
    const bool single = P[0x1F0] == 0;
    const f32 start = readLEF32(P + 0x1F8);
    const f32 depth = readLEF32(P + 0x1FC);
    const f32 t = mFrameFraction;
    const u32 kind = (mKinds >> 20) & 0xFu;

    // Frame, direction and box.
    const VxMatrix frame = buildParticleMatrixB(p->mDirFlags, PolygonQuad::blendPolygonRotation(*p, t),
                                                PolygonQuad::blendPolygonDirection(*p, t), 1.0f);
    // The projection runs against the facing axis, hence the -1. The frame is built with size 1,
    // so the particle's size enters only through the box extents and the projection.
    const VxVector4 dir = polygonAdhesionNormalised(scale(turn(getBasisVector(kind), frame), -1.0f));
    const VxVector4 up = polygonAdhesionNormalised(turn(getUpAxis(kind), frame));
    const VxVector4 pos = PolygonQuad::blendPosition(*p, t);
    f32 size = polygonAdhesionLerp(p->mSize[p->previous()], p->mSize[p->current()], t);
    // The per-triangle form narrows the size by 1 / sqrt(2): 10 becomes 7.07. Both the query box
    // and the projection below use the reduced value, so they stay matched.
    if (!single) size *= 0.70710677f;
    VxGeomOBB box;
    box.mOBB.coord = frame;
    // The box centre lies halfway through the projected range: with start 1 and depth 4 it is 3
    // units from the particle, and the half depth of 2 then spans distances 1 to 5.
    const VxVector4 centre = polygonAdhesionAdd(pos, scale(dir, start + depth * 0.5f));
    box.mOBB.coord.m[0][3] = box.mOBB.coord.m[1][3] = box.mOBB.coord.m[2][3] = 0.0f;
    box.mOBB.coord.m[3][0] = centre.x;
    box.mOBB.coord.m[3][1] = centre.y;
    box.mOBB.coord.m[3][2] = centre.z;
    box.mOBB.coord.m[3][3] = 1.0f;
    box.mOBB.extent = v3(size * v.mScaleX, depth * 0.5f, size * v.mScaleY);

    // The query set.
    sCollision::TriangleQuery query;
    query.mParam = sCollision::DefaultParam;
    sEffect* fx = sEffect::getInstance();
    if (fx) {
        // The effect system's masks replace the default ones; without it the query runs on the
        // defaults.
        query.mParam.mScrTypeMask = fx->getCollisionMaskA();
        query.mParam.mAttributeMask = fx->getCollisionMaskB();
    }
    query.mHasDirection = 1;
    query.mDirection = dir;
    query.mFacing = single ? 1.0f : 0.0f;

    // The calling job thread's scratch buffer.
    const sMain* main = sMain::getInstance();
    const s32 thread = main ? main->getJobThreadIndex() : 0;
    u8* scratch = fx ? static_cast<u8*>(fx->getWorkSlice(thread)) : nullptr;
    // Each triangle costs 52 bytes here, 48 for its corners and 4 for its order entry: 5200 bytes
    // hold 100 triangles, with the order array starting at byte 4800.
    const u32 capacity = scratch ? fx->getTempBuffSize() / kTriangleSlotBytes : 0;
    if (capacity == 0) return;
    auto* tris = reinterpret_cast<VxVector4*>(scratch);
    u32* order = reinterpret_cast<u32*>(scratch + size_t{capacity} * kTriangleBytes);
    // The generator's own limit can lower the room further. With a room of 0 the query is not run
    // at all.
    const u32 room = std::min(capacity, mMaxAdhesionTriangles);
    const s32 found = room ? sCollision::collectTriangles(box, tris, room, query) : 0;
    // A negative result is treated as no triangles, which also keeps it from turning into a huge
    // unsigned count.
    u32 count = found > 0 ? static_cast<u32>(found) : 0u;
    if (count == 0) return;

    // Room in the unit.
    const s32 decals = single ? 1 : static_cast<s32>(count);
    // The node pool is sized at four nodes per collected triangle, so 10 triangles ask for 40.
    const s32 clips = static_cast<s32>(count * 4);
    // Pools are created only when the present ones are too small. If that fails, the count drops
    // to 0, and the unit is still reset below before the return.
    if (unit->mItemCount < decals || unit->mNodeCount < clips) {
        if (!unit->createPools(decals, clips)) count = 0;
    }
    p->mAdhesionCount = static_cast<u16>(count);
    unit->reset();
    if (count == 0) return;

    // Width and height are twice the half lengths given to the box: a size of 3 with an X scale of
    // 2 gives an extent of 6 and a width of 12.
    const VxMatrix projection =
        matrixOrthographic(2.0f * size * v.mScaleX, 2.0f * size * v.mScaleY, 1.0f, start + depth);
    if (single) {
        const VxVector4 target = polygonAdhesionAdd(pos, scale(dir, start + depth));
        const VxMatrix decal = vxMul(matrixLookAt(pos, target, up), projection);
        const s32 item = unit->allocItem();
        if (item < 0) return;
        setDecal(unit, item, decal, polygonAdhesionNormalised(polygonAdhesionSub(target, pos)), *p, v);
        // All triangles are clipped into the same item with one shared matrix, each with its own
        // face normal.
        for (u32 k = 0; k < count; ++k) unit->clipTriangle(item, decal, &tris[3 * k], faceNormal(&tris[3 * k]), 0.0f);
        return;
    }

    // Per triangle: the hit under the particle's centre first.
    const VxVector4 segment[2] = {polygonAdhesionAdd(pos, scale(dir, start)),
                                  polygonAdhesionAdd(pos, scale(dir, start + depth))};
    // With almost no depth there is no segment to test, so no decal is made.
    if (dot(polygonAdhesionSub(segment[1], segment[0]), polygonAdhesionSub(segment[1], segment[0])) < kVxEpsilon)
        return;
    sCollision::TriangleInfo hit;
    const sCollision::Param segmentParam(query.mParam);
    if (!sCollision::checkLineSegment(segment, 0, &hit, segmentParam)) return;
    for (u32 k = 0; k < count; ++k) order[k] = k;
    VxVector4 h[3];
    // Looks for the struck triangle among the collected ones by exact equality of all three
    // corners in the same order, and moves it to the front. With four triangles and a match at 2
    // the order becomes 2, 0, 1, 3; without a match it stays 0, 1, 2, 3.
    if (!hit.mDynamicObject && hit.getHitTriangle(h[0], h[1], h[2])) {
        for (u32 k = 0; k < count; ++k) {
            const VxVector4* c = &tris[3 * k];
            bool same = true;
            for (u32 j = 0; j < 3; ++j) same &= c[j].x == h[j].x && c[j].y == h[j].y && c[j].z == h[j].z;
            if (!same) continue;
            order[0] = k;
            for (u32 j = 0, n = 1; j < count; ++j)
                if (j != k) order[n++] = j;
            break;
        }
    }
    const VxVector4 hitPoint = v3(hit.mHitPos.x, hit.mHitPos.y, hit.mHitPos.z);
    const VxVector4 hitNormal = v3(hit.mPlane.x, hit.mPlane.y, hit.mPlane.z);
    // The eye stands off the target by 90 percent of the reach: for a start + depth of 10 it is 9
    // away, which keeps the target within the 10 given to the projection.
    const f32 eyeDistance = 0.9f * (start + depth);
    const VxVector4 back = scale(dir, -1.0f);
    for (u32 k = 0; k < count; ++k) {
        const VxVector4* tri = &tris[3 * order[k]];
        VxVector4 target = hitPoint, normal = hitNormal;
        // The first triangle uses the hit point and hit plane directly. The others get their
        // target from the original hit, not from the previous triangle, so no error builds up
        // along the list.
        if (k != 0) {
            normal = faceNormal(tri);
            const VxVector4 plane{normal.x, normal.y, normal.z, -dot(normal, tri[0])};
            target = uAdhesion::foldPoint(plane, hitNormal, hitPoint);
            target.w = 0.0f;
        }
        // The decal turned from the particle's axis onto the face.
        const f32 d = dot(back, normal);
        VxVector4 q;
        f32 w;
        // Near opposite directions 1 + d approaches 0 and the general form would divide by almost
        // nothing. A half turn (w = 0) about an axis perpendicular to back is used instead; for
        // back = (1,0,0) the fixed vector is Y and the axis (0,0,-1).
        if (d < -0.999f) {
            const VxVector4 fixed = std::fabs(back.x) <= 0.01f ? v3(1, 0, 0)
                : std::fabs(back.y) <= 0.01f                   ? v3(0, 1, 0)
                                                               : v3(0, 0, 1);
            q = polygonAdhesionNormalised(cross(fixed, back));
            w = 0.0f;
        } else {
            // Half-angle form of the turn from back to normal, s being twice the cosine of half
            // the angle. For perpendicular vectors d = 0, s = 1.414 and w = 0.707, a quarter turn;
            // for equal ones s = 2, q = 0 and w = 1, no turn.
            const f32 s = std::sqrt((1.0f + d) * 2.0f);
            q = scale(cross(back, normal), 1.0f / s);
            w = s * 0.5f;
        }
        // Turning the up axis with the same rotation carries the particle's roll over to each
        // face.
        const VxVector4 turnedUp = polygonAdhesionNormalised(rotate(q, w, up));
        const VxVector4 eye = polygonAdhesionAdd(target, scale(normal, eyeDistance));
        const VxMatrix decal = vxMul(matrixLookAt(eye, target, turnedUp), projection);
        const s32 item = unit->allocItem();
        // Stops when no item is left; the decals already built stay in the unit.
        if (item < 0) break;
        setDecal(unit, item, decal, polygonAdhesionNormalised(polygonAdhesionSub(target, eye)), *p, v);
        unit->clipTriangle(item, decal, tri, normal, 0.0f);
    }
}

// Fills one freshly allocated item for both projection forms. The settings tied to textures 1 and
// 2 are written only when that texture is present.
void cParticleGeneratorAdhesion::setDecal(uSynchroAdhesion* unit, s32 item, const VxMatrix& m,
                                          const VxVector4& direction, const PolygonParticle& p,
                                          const DecalValues& v) const {
    const u8* P = mpParticleParam;
    unit->setItemMatrix(item, m, direction);
    unit->setItemTextures(item, v.mpTexture[0], v.mpTexture[1], v.mpTexture[2]);
    // Only the lowest bit of each mirror counter matters: an odd count means mirrored, an even one
    // not.
    if (v.mpTexture[1]) unit->setItemFlags(item, (p.mMirrorParity & 1u) != 0, (p.mMirrorParity2 & 1u) != 0);
    if (v.mpTexture[2]) unit->setItemParams(item, readLEF32(P + 0x1F4), P[0x1F2], P[0x1F3], v.mLight);
    unit->setItemColor(item, v.mColor);
    unit->setItemUVRect(item, &v.mRect[0], &v.mRect[2]);
    unit->setItemPrimWords(item, p.mDrawState, p.mDrawState2);
    unit->setItemVertexShort(item, static_cast<u16>(v.mVertexValue));
    unit->setItemVertexByte(item, v.mPattern);
    unit->setItemVertexWord(item, static_cast<s32>(readLE32(P + 0x0C)));
}

// Runs for every particle that has a unit on each pass, whether or not it was projected, so the
// unit follows changes in the effect's flags, view mask and culling group.
void cParticleGeneratorAdhesion::finishUnit(uSynchroAdhesion* unit) const {
    unit->copyDrawFlags(mpEffect);
    unit->copyViewMask(mpEffect);
    const u32 group = mpEffect->getCullingGroup();
    const sEffect* fx = sEffect::getInstance();
    // Group 8 asks for none; the others are the effect system's distance
    // groups.
    if (group >= sEffect::kCullGroups || !fx) {
        unit->setGroup(false, 0.0f, {});
    } else {
        // The culling centre is the translation row of the generator's matrix, so all units of one
        // generator are culled by the same point instead of by their particles' positions.
        unit->setGroup(true, fx->getCullDist(group),
                       v3(mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2]));
    }
    // The effect's volume: each part copied when present; without one the
    // unit's parts are off.
    if (!fillLightSet(&unit->mVolume)) unit->mVolume.clearParts();
}
