// The draw of the simple effect unit: a short preamble, then one of twelve
// routines (billboard, billboard around a texel pivot, polygon, polygon
// turned toward the camera, size billboard, size billboard around its
// pivot, each with or without a distance fade) writing one quad of four
// 32-byte vertices and one primitive record per particle.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleKernels.h"
#include "engine/effect/ParticleView.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uSimpleEffect.h"
#include "engine/math/VxQuaternion.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"

namespace {

// A record whose flags hold none of these bits carries no parameter set; commandParams tests the
// mask and returns null for it.
constexpr u32 kParamSetMask = 0xF88900A0u;
constexpr u32 kQuadBytes = 128;

// Truncates toward zero and stays defined for every input, since casting a NaN or an out-of-range
// float to an integer is undefined in C++. NaN gives 0, and large values stop at 2147483520, the
// largest float below 2^31. So 3.9 gives 3 and -3.9 gives -3.
s32 simpleDrawTruncS32(f32 f) {
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return 2147483520;
    if (f <= -2147483520.0f) return -2147483520;
    return static_cast<s32>(f);
}

void writeF32(u8* p, f32 f) { std::memcpy(p, &f, 4); }

// Ignores w, so the billboard routines may pass points with w 0 and the polygon routines points
// with w 1.
f32 distance2(const VxVector4& a, const VxVector4& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Vertex space for one quad: a fresh window when the current one is short.
u8* reserveQuad(cPrim* c) { return static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, kQuadBytes)); }

}  // namespace

// The point's own w is ignored and taken as 1, which is why row 3 is added unscaled. The small
// constant keeps a divisor of exactly zero from being divided by, and the negated test makes a NaN
// depth count as outside.
bool isOutsideDepthRange(const VxMatrix& m, const VxVector4& w) {
    const f32 z = w.x * m.m[0][2] + w.y * m.m[1][2] + w.z * m.m[2][2] + m.m[3][2];
    const f32 d = w.x * m.m[0][3] + w.y * m.m[1][3] + w.z * m.m[2][3] + m.m[3][3] + 0.0000005f;
    const f32 depth = z / d;
    return !(depth >= 0.0f && depth <= 1.0f);
}

f32 uSimpleEffect::cullDistance2() const {
    const u32 group = getCullingGroup();
    const sEffect* fx = sEffect::getInstance();
    // Without an effect system the result is negative too, and the draw loops then skip their
    // distance test.
    if (group >= sEffect::kCullGroups || !fx) return -1.0f;
    return fx->getCullDist2(group);
}

VxVector4 uSimpleEffect::particleBase() const {
    // The result has w 0; each draw form reads the base once and adds every particle's local
    // position to it.
    VxVector4 b{mPos.x, mPos.y, mPos.z, 0.0f};
    if (!mOfsInvalid && mpJointBlock) {
        b.x += readLEF32(mpJointBlock + 32);
        b.y += readLEF32(mpJointBlock + 36);
        b.z += readLEF32(mpJointBlock + 40);
    }
    return b;
}

// Alpha is 0 up to d0, rises to d1, holds the particle's own value to d2, falls to d3 and is 0
// from there on. With distances 10, 20, 50, 60 and alpha 200, d = 15 gives 0.5 * 200 = 100, d = 30
// keeps 200 and d = 55 gives 100. Without an extension block the colour comes back unchanged.
u32 uSimpleEffect::applyDistanceFade(u32 colour, f32 d) const {
    const u8* ext = getExtensionBlock();
    if (!ext) return colour;
    const f32 d0 = readLEF32(ext + 16), d1 = readLEF32(ext + 20), d2 = readLEF32(ext + 24), d3 = readLEF32(ext + 28);
    const u32 f = readLE16(ext + 2);
    const f32 a = static_cast<f32>(colour >> 24);
    u32 alpha = colour >> 24;
    // The outer limits must be tested first. The ramps below then run only with d0 < d < d1 or d2
    // < d < d3, so neither divisor can be zero. The negated comparisons also send a NaN distance
    // to alpha 0.
    if (!(d > d0) || !(d < d3))
        alpha = 0;
    else if (d < d1)
        alpha = (f & 0x4000u) ? 0u : static_cast<u32>(simpleDrawTruncS32((d - d0) / (d1 - d0) * a)) & 0xFFu;
    else if (d > d2)
        alpha = (f & 0x8000u) ? 0u : static_cast<u32>(simpleDrawTruncS32((1.0f - (d - d2) / (d3 - d2)) * a)) & 0xFFu;
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// The caller keeps one copy pointer per draw, starting at null, and every particle that needs the
// set shares the block behind it. The copy holds c->mParams as it stands at the first such
// particle, so draw fills in its parameter blocks before it calls a routine. A failed allocation
// leaves the pointer null, and the next particle tries again.
const nPrim::ParamSet* uSimpleEffect::commandParams(cDraw* draw, cPrim* c, u32 flags, const nPrim::ParamSet** copy) {
    if (!(flags & kParamSetMask)) return nullptr;
    if (!*copy) {
        auto* block = static_cast<nPrim::ParamSet*>(draw->allocCommand(sizeof(nPrim::ParamSet)));
        if (!block) return nullptr;
        copyPrimTextureSet(block, c->mParams);
        *copy = block;
    }
    return *copy;
}

void uSimpleEffect::bindEntryTextures(cDraw* draw, cPrim* c, const rEffectList::EntryResources* r) {
    // The first source is the device texture itself; the primitive system
    // reads the second and third as holders of one, which live in the
    // frame's command memory as long as the state table does.
    nPrim::StateEntry entry{0, {nullptr, nullptr, nullptr, nullptr}};
    if (nDraw::Texture* t = r->mpTexture[0] ? r->mpTexture[0]->getTexture() : nullptr) {
        entry.mFlags |= 2u;
        entry.mpSource[0] = t;
    }
    // A slot without a texture, or whose holder cannot be allocated, keeps its flag bit clear and
    // its source null; the other slot is still tried.
    for (u32 slot = 1; slot < 3; ++slot) {
        nDraw::Texture* t = r->mpTexture[slot] ? r->mpTexture[slot]->getTexture() : nullptr;
        if (!t) continue;
        auto* holder = static_cast<nPrim::TextureHolder*>(draw->allocCommand(sizeof(nPrim::TextureHolder)));
        if (!holder) continue;
        *holder = nPrim::TextureHolder{t, {0.0f, 0.0f}};
        entry.mFlags |= slot == 1 ? 4u : 8u;
        entry.mpSource[slot] = holder;
    }
    c->mStateRecord = entry;
    // An equal entry already in the table is reused, and 0 means that none was found. The routines
    // put the low ten bits of this number into each record's header, so it has to be set before
    // they run.
    u32 number = findPrimStateEntry(&c->mStateWindow, entry);
    if (number == 0) number = addPrimStateEntry(&c->mStateWindow, entry);
    c->mStateIndex = number;
}

void uSimpleEffect::draw(cDraw* draw) {
    // Nothing is drawn while a reinitialisation is pending, because the particles do not yet hold
    // the values they are about to be given.
    if (!draw || !mpEffectList || isSleep() || !isPrepared() || mReinitRequest || !mpEntryResources) return;
    sPrimitive* prim = sPrimitive::getInstance();
    if (!prim) return;
    cPrim* c = prim->beginContext(draw, mTargetSet, this);
    if (!c) return;
    // The block is the unit's position in three floats followed by the effect parameter. The
    // 12-byte copy relies on x, y and z lying next to each other in mPos.
    if (mEffectParam != 0) {
        if (auto* block = static_cast<u32*>(draw->allocCommand(16))) {
            std::memcpy(block, &mPos.x, 12);
            block[3] = mEffectParam;
            c->mParams.mParam[0] = block;
        }
    }
    const rEffectList::EntryResources* r = mpEntryResources;
    bindEntryTextures(draw, c, r);
    // The three parameters go along only with a third texture; the last four bytes are zeroed to
    // fill the 16-byte block.
    if (r->mpTexture[2]) {
        if (auto* block = static_cast<u8*>(draw->allocCommand(16))) {
            std::memcpy(block, &r->mParamA, 4);
            std::memcpy(block + 4, &r->mParamB, 4);
            std::memcpy(block + 8, &r->mParamC, 4);
            std::memset(block + 12, 0, 4);
            c->mParams.mParam[2] = block;
        }
    }
    using Routine = void (uSimpleEffect::*)(cDraw*, cPrim*) const;
    // The order is fixed by the values of mDrawVariant. The second six repeat the first six with
    // the distance fade, so variant 1 is the pivot billboard and variant 7 the same with fade.
    static constexpr Routine kRoutines[kDrawVariants] = {
        &uSimpleEffect::drawBillboard,         &uSimpleEffect::drawBillboardPivot,
        &uSimpleEffect::drawPolygon,           &uSimpleEffect::drawPolygonFacing,
        &uSimpleEffect::drawSizeBillboard,     &uSimpleEffect::drawSizeBillboardPivot,
        &uSimpleEffect::drawBillboardFade,     &uSimpleEffect::drawBillboardPivotFade,
        &uSimpleEffect::drawPolygonFade,       &uSimpleEffect::drawPolygonFacingFade,
        &uSimpleEffect::drawSizeBillboardFade, &uSimpleEffect::drawSizeBillboardPivotFade,
    };
    if (mDrawVariant < kDrawVariants) (this->*kRoutines[mDrawVariant])(draw, c);
}

void uSimpleEffect::drawBillboard(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 0, false); }
void uSimpleEffect::drawBillboardPivot(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 1, false); }
void uSimpleEffect::drawPolygon(cDraw* draw, cPrim* c) const { drawPolygonForm(draw, c, false, false); }
void uSimpleEffect::drawPolygonFacing(cDraw* draw, cPrim* c) const { drawPolygonForm(draw, c, true, false); }
void uSimpleEffect::drawSizeBillboard(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 2, false); }
void uSimpleEffect::drawSizeBillboardPivot(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 3, false); }
void uSimpleEffect::drawBillboardFade(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 0, true); }
void uSimpleEffect::drawBillboardPivotFade(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 1, true); }
void uSimpleEffect::drawPolygonFade(cDraw* draw, cPrim* c) const { drawPolygonForm(draw, c, false, true); }
void uSimpleEffect::drawPolygonFacingFade(cDraw* draw, cPrim* c) const { drawPolygonForm(draw, c, true, true); }
void uSimpleEffect::drawSizeBillboardFade(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 2, true); }
void uSimpleEffect::drawSizeBillboardPivotFade(cDraw* draw, cPrim* c) const { drawBillboardForm(draw, c, 3, true); }

// Writes each quad as four copies of the particle's centre, with the corner offsets, angle and
// size packed beside it, so the corners are not expanded here. All tests that can drop a particle
// come before the vertex space is reserved, so a dropped one takes none.
void uSimpleEffect::drawBillboardForm(cDraw* draw, cPrim* c, u32 form, bool fade) const {
    const u8* G = mpParamBlock;
    const bool sized = form >= 2;
    const VxVector4 base = particleBase();
    const VxVector4 eye = ParticleView::getViewTranslation(draw);
    const f32 cull2 = cullDistance2();
    const VxMatrix* vp = draw->getViewProjectionMatrix();
    // Keeps the low 16 bits with a bias of 0x8000, so a stored 0 becomes 0x8000 and -1 becomes
    // 0x7FFF.
    const u16 shaderOffset = static_cast<u16>(static_cast<u32>(readLE32(G + 12)) + 0x8000u);
    // The pivot in texels; only form 1 uses it.
    const s32 px = static_cast<s32>(readLE32(G + 96)), py = static_cast<s32>(readLE32(G + 100));
    const nPrim::ParamSet* paramCopy = nullptr;
    for (const Particle* p = mpParticleTop; p; p = p->mpNext) {
        const VxVector4 w{base.x + p->mLocalPos.x, base.y + p->mLocalPos.y, base.z + p->mLocalPos.z, 0.0f};
        if (!p->mActive || (p->mColor >> 24) == 0) continue;
        const f32 dist2 = distance2(eye, w);
        // Compares squared distances, so the square root is needed only for the fade.
        if (cull2 >= 0.0f && dist2 > cull2) continue;
        u32 colour = p->mColor;
        if (fade) {
            colour = applyDistanceFade(colour, std::sqrt(dist2));
            // The fade can bring a visible particle down to alpha 0, so the test is made again.
            if ((colour >> 24) == 0) continue;
        }
        // Without a frame record there is no texel rectangle to draw from.
        const u8* R = findFrameRecord(*p);
        if (!R) continue;
        if (vp && isOutsideDepthRange(*vp, w)) continue;
        s32 k = computeDrawDepthKey(c, w);
        // A negative key drops the particle; keys above 32766 all become 32766.
        if (k < 0) continue;
        k = std::min(k, 32766);
        const s32 x = readLE16(R), y = readLE16(R + 2), fw = readLE16(R + 4), fh = readLE16(R + 6);
        const bool flipU = (p->mPrimWord >> 26) & 1u, flipV = (p->mPrimWord >> 27) & 1u,
                   turn = (p->mPrimWord >> 28) & 1u;
        // A flip swaps the two edges and moves both back by one texel. With x = 64 and fw = 32,
        // left and right are 64 and 96, and flipped they are 95 and 63.
        const s32 left = flipU ? x + fw - 1 : x, right = flipU ? x - 1 : x + fw;
        const s32 top = flipV ? y + fh - 1 : y, bottom = flipV ? y - 1 : y + fh;
        s32 u[4], v[4];
        if (!turn) {
            u[0] = left, v[0] = top, u[1] = right, v[1] = top, u[2] = left, v[2] = bottom, u[3] = right, v[3] = bottom;
        } else {
            // Turns the picture by a quarter: the texture's right edge lies along the quad's top,
            // and corners 0 and 3 are moved one texel inward. The rectangle 64..96 by 0..16 gives
            // (95, 0), (96, 16), (64, 0), (65, 16).
            u[0] = right - 1, v[0] = top, u[1] = right, v[1] = bottom, u[2] = left, v[2] = top, u[3] = left + 1,
            v[3] = bottom;
        }
        s32 lx = 0, rx = 0, ty = 0, by = 0;
        switch (form) {
            // Offsets are in units of four texels, so a frame 64 wide reaches from -8 to 8.
            // Texture rows run opposite to corner y, hence the positive top.
            case 0: lx = -(fw >> 3), rx = fw >> 3, ty = fh >> 3, by = -(fh >> 3); break;
            // The shift rounds down for negative values: fw = 64 and px = 30 give -30 >> 2 = -8
            // and 34 >> 2 = 8.
            case 1: lx = (-px) >> 2, rx = (fw - px) >> 2, ty = -((-py) >> 2), by = -((fh - py) >> 2); break;
            // Sized corners travel in the particle kernels' fixed point.
            case 2: {
                const s32 a = ParticleKernels::encodeSizedCorner(p->mSize[0] * 0.5f),
                          b = ParticleKernels::encodeSizedCorner(p->mSize[1] * 0.5f);
                lx = -a, rx = a, ty = b, by = -b;
                break;
            }
            default:
                // In this form mRot[0] and mRot[1] hold the pivot in size units, not angles. A
                // width of 10 with pivot 3 runs from -3 to 7; vertically the signs are turned, so
                // the same numbers give 3 at the top and -7 at the bottom.
                lx = ParticleKernels::encodeSizedCorner(-p->mRot[0]);
                rx = ParticleKernels::encodeSizedCorner(p->mSize[0] - p->mRot[0]);
                ty = -ParticleKernels::encodeSizedCorner(-p->mRot[1]);
                by = -ParticleKernels::encodeSizedCorner(p->mSize[1] - p->mRot[1]);
                break;
        }
        // Corner order is top left, top right, bottom left, bottom right, and must match the order
        // of u and v above.
        const s32 cx[4] = {lx, rx, lx, rx}, cy[4] = {ty, ty, by, by};
        u8* out = reserveQuad(c);
        // When no space is left only this particle is skipped; the next one asks again.
        if (!out) continue;
        // The factor is 4096 / (2 * pi), so a full turn is 4096 units and 1 radian gives 651.
        const s32 angle = simpleDrawTruncS32(p->mRot[2] * 651.8986f);
        for (u32 i = 0; i < 4; ++i) {
            u8* o = out + 32 * i;
            writeF32(o, w.x);
            writeF32(o + 4, w.y);
            writeF32(o + 8, w.z);
            writeLE32(o + 12, colour);
            writeLE16(o + 16, static_cast<u16>(u[i]));
            writeLE16(o + 18, static_cast<u16>(v[i]));
            writeLE16(o + 20, shaderOffset);
            writeLE16(o + 22, p->mFactor);
            // The plain layout packs the size as fixed point, width with 8 and height with 4
            // fraction bits (1.5 gives 384 and 24), and corners as bytes. The angle is wrapped to
            // 12 bits, so -651 becomes 3445. The sized layout has no size fields, as its corners
            // already include the size, and uses 16 bits for each value.
            if (!sized) {
                writeLE16(o + 24, static_cast<u16>(simpleDrawTruncS32(p->mSize[0] * 256.0f)));
                writeLE16(o + 26, static_cast<u16>(angle & 0xFFF));
                o[28] = static_cast<u8>(cx[i]);
                o[29] = static_cast<u8>(cy[i]);
                o[30] = static_cast<u8>(simpleDrawTruncS32(p->mSize[1] * 16.0f));
                // Moves the variation from 0..255 to -128..127, so 128 is stored as 0.
                o[31] = static_cast<u8>(p->mVariation - 128);
            } else {
                writeLE16(o + 24, static_cast<u16>(angle));
                writeLE16(o + 26, static_cast<u16>(cx[i]));
                writeLE16(o + 28, static_cast<u16>(cy[i]));
                writeLE16(o + 30, static_cast<u16>(static_cast<s32>(p->mVariation) - 128));
            }
        }
        c->mVertexWindow.commit();
        // Bit 0x400000 follows the vertex layout written above, whatever the particle's own flags
        // say: set for the plain layout, clear for the sized one.
        const u32 flags = sized ? (p->mDrawFlags & ~0x400000u) : (p->mDrawFlags | 0x400000u);
        // Clears bits 0 to 4 and 16 to 25 of the particle's word and puts the state index into the
        // upper gap; index 5 adds 0x50000. The flip and turn bits 26 to 28 stay in the header.
        const u32 header = (p->mPrimWord & ~0x03FF001Fu) | ((c->mStateIndex & 0x3FFu) << 16);
        nPrim::Record rec;
        initPrimDrawRecord(&rec, 4, header, flags, makePrimSortKey(c->mTargetSet, k, c->mObjectId), &c->mVertexWindow,
                           commandParams(draw, c, flags, &paramCopy), out, 0, 4, 6);
        rec.mWord9 = 0;
        pushDrawCommands(&c->mTagList, &rec, 1);
    }
}

// Gives finished world-space corners. Without a frame record the texture coordinates span 0 to 1
// and the corner builder gets no texture size. The colour in the corners is the particle's own,
// without the distance fade.
void uSimpleEffect::buildPolygonVertices(const Particle& p, const u8* R, const VxMatrix& m,
                                         PolygonCorner out[4]) const {
    const u8* G = mpParamBlock;
    const u32 orient = readLE32(G + 416);
    const s32 pivot[2] = {static_cast<s32>(readLE32(G + 96)), static_cast<s32>(readLE32(G + 100))};
    const f32 scales[4] = {readLEF32(G + 480), readLEF32(G + 484), readLEF32(G + 488), readLEF32(G + 492)};
    s16 texSize[2] = {};
    f32 u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (R) {
        texSize[0] = static_cast<s16>(readLE16(R + 4));
        texSize[1] = static_cast<s16>(readLE16(R + 6));
        u0 = readLEF32(R + 8), v0 = readLEF32(R + 12), u1 = readLEF32(R + 16), v1 = readLEF32(R + 20);
    }
    const u32 flags = p.getAnimFlags();
    // Mirroring swaps the coordinate ends, while the positions come from buildQuadCorners, which
    // receives the same flags.
    if (flags & 0x100u) std::swap(u0, u1);
    if (flags & 0x200u) std::swap(v0, v1);
    VxVector4 pos[4];
    buildQuadCorners(pos, (orient >> 16) & 0xF, orient & 0xF, pivot, scales, m, p.mSize[0], p.mSize[1],
                     R ? texSize : nullptr, flags);
    // Follows the corner order of the billboards: u changes between neighbours, v between the two
    // pairs.
    const f32 us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    for (u32 i = 0; i < 4; ++i) out[i] = PolygonCorner{pos[i], p.mColor, p.mFactor, us[i], vs[i]};
}

// Unlike the billboards, the corners are fully transformed here, so the vertices carry four
// different positions and no angle or size. The orientation word supplies the Euler order (bits 4
// to 7), the billboard axis (bits 20 to 23) and the product order (bit 28).
void uSimpleEffect::drawPolygonForm(cDraw* draw, cPrim* c, bool facing, bool fade) const {
    const u8* G = mpParamBlock;
    const u32 orient = readLE32(G + 416);
    const VxVector4 base = particleBase();
    const VxVector4 eye = ParticleView::getViewTranslation(draw);
    const f32 cull2 = cullDistance2();
    const u16 shaderOffset = static_cast<u16>(static_cast<u32>(readLE32(G + 12)) + 0x8000u);
    VxMatrix face = vxIdentity();
    // The camera matrix is the same for all particles, so it is fetched and limited to its axis
    // once, before the loop.
    if (facing) {
        face = ParticleView::getCameraToWorldMatrix(draw);
        ParticleView::applyBillboardAxis(face, (orient >> 20) & 0xF);
    }
    const nPrim::ParamSet* paramCopy = nullptr;
    for (const Particle* p = mpParticleTop; p; p = p->mpNext) {
        const VxVector4 w{base.x + p->mLocalPos.x, base.y + p->mLocalPos.y, base.z + p->mLocalPos.z, 1.0f};
        if (!p->mActive || (p->mColor >> 24) == 0) continue;
        const f32 dist2 = distance2(eye, w);
        if (cull2 >= 0.0f && dist2 > cull2) continue;
        u32 colour = p->mColor;
        if (fade) {
            colour = applyDistanceFade(colour, std::sqrt(dist2));
            if ((colour >> 24) == 0) continue;
        }
        const VxMatrix rot = matrixFromEulerOrder({p->mRot[0], p->mRot[1], p->mRot[2], 0.0f}, (orient >> 4) & 0xF);
        VxMatrix m = rot;
        if (facing) {
            VxMatrix f = face;
            f.m[3][0] = f.m[3][1] = f.m[3][2] = 0.0f;
            f.m[3][3] = 1.0f;
            // Rotations do not commute, so bit 28 decides how the particle's own rotation combines
            // with the turn toward the camera.
            m = (orient & 0x10000000u) ? vxMul(f, rot) : vxMul(rot, f);
        }
        // The position row is set last because the product above replaces the whole matrix.
        m.m[3][0] = w.x, m.m[3][1] = w.y, m.m[3][2] = w.z, m.m[3][3] = 1.0f;
        PolygonCorner q[4];
        // A missing frame record does not drop a polygon as it does a billboard.
        buildPolygonVertices(*p, findFrameRecord(*p), m, q);
        // The sort depth comes from corner 0 rather than the centre, so the corners have to be
        // built before this test.
        s32 k = computeDrawDepthKey(c, q[0].mPos);
        if (k < 0) continue;
        k = std::min(k, 32766);
        u8* out = reserveQuad(c);
        if (!out) continue;
        for (u32 i = 0; i < 4; ++i) {
            u8* o = out + 32 * i;
            writeF32(o, q[i].mPos.x);
            writeF32(o + 4, q[i].mPos.y);
            writeF32(o + 8, q[i].mPos.z);
            // Uses the local colour, since only that one has the fade applied.
            writeLE32(o + 12, colour);
            // Texture coordinates are stored with 12 fraction bits: 0.5 gives 2048 and 1.0 gives
            // 4096.
            writeLE16(o + 16, static_cast<u16>(simpleDrawTruncS32(q[i].mU * 4096.0f)));
            writeLE16(o + 18, static_cast<u16>(simpleDrawTruncS32(q[i].mV * 4096.0f)));
            writeLE16(o + 20, shaderOffset);
            writeLE16(o + 22, q[i].mFactor);
            o[31] = static_cast<u8>(p->mVariation - 128);
        }
        c->mVertexWindow.commit();
        const u32 header = (p->mPrimWord & ~0x03FF001Fu) | ((c->mStateIndex & 0x3FFu) << 16);
        nPrim::Record rec;
        // The particle's draw flags go in unchanged here; the layout bit that the billboards force
        // is left as the particle has it.
        initPrimDrawRecord(&rec, 3, header, p->mDrawFlags, makePrimSortKey(c->mTargetSet, k, c->mObjectId),
                           &c->mVertexWindow, commandParams(draw, c, p->mDrawFlags, &paramCopy), out, 0, 4, 4);
        rec.mWord9 = 0;
        pushDrawCommands(&c->mTagList, &rec, 1);
    }
}
