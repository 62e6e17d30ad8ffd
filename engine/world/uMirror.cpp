/*
 * Renders a planar reflection and keeps the state it needs up to date. move turns position,
 * rotation and parent into the world matrix, from which updatePlane derives the plane and the
 * reflection matrix that draw later reads. Choosing a texture marks the targets dirty, and
 * movePassC then makes the depth and blur textures; until the depth texture exists, draw does
 * nothing. renderReflection opens a section, draws the units again through the reflected view,
 * blurs the result if asked, closes the section and hands the texture to drawSurface.
 */
#include "engine/world/uMirror.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxHalf.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uMirror, cUnit, 0);

namespace {
constexpr f32 kGuard = kVxEpsilon;
constexpr f32 kNearStart = 1000000.0f;
constexpr f32 kMirrorViewParam = 100.0f;
constexpr u32 kMirrorStrip = 4;
// Property flags of the saved scene placement and of the computed matrices.
constexpr u32 kAttrScene = VxProperty::ATTR_SCENE;
constexpr u32 kAttrComputed = VxProperty::ATTR_NOSAVE;

// The point times the matrix, divided by w (a zero w gives a zero factor).
VxVector4 projectPoint(const VxVector4& p, const VxMatrix& m) {
    const f32 x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const f32 y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const f32 z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    const f32 f = w != 0.0f ? 1.0f / w : 0.0f;
    return {x * f, y * f, z * f, 1.0f};
}

VxVector4 normalizeGuarded(const VxVector4& v) {
    const f32 len = vxLength3(v);
    return len < kGuard ? VxVector4{v.x, v.y, v.z, 0.0f} : vxScale(v, 1.0f / len);
}

// The plane through `point` with normal a x b (normalised unless tiny); a
// point p is inside when n.p + d >= 0.
void writePlane(f32* out, const VxVector4& a, const VxVector4& b, const VxVector4& point) {
    const VxVector4 n = normalizeGuarded(vxCross3(a, b));
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
    out[3] = -vxDot3(n, point);
}

// The low five bits come from the set itself and the rest from sortBits: set 22 with 1 gives 0x16
// | 0x20 = 0x36.
void mirrorSelectSet(cDraw* draw, u32 set, u32 sortBits) {
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (set & 0x1Fu) | sortBits << 5;
}
}  // namespace

uMirror::uMirror() {
    setDrawMode(1);
    // Brings mReflection, an identity by default, into line with the default plane before the
    // first move.
    updatePlane();
    if (const sShader2* shaders = sShader2::getInstance()) {
        u32 word = 0;
        if (shaders->findVertexElement("Normal", &word)) {
            // Written at the element's own place in the vertex: no source
            // index and no offset.
            mNormalElement = word & 0x8003FFFFu;
            mHasNormal = true;
        }
    }
}

uMirror::~uMirror() {
    if (mpRTTex) mpRTTex->release();
    mpRTTex = nullptr;
    destroyTargets();
}

void uMirror::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos, kAttrScene);
    // The angle is another view of mQuat, which is registered on its own, so it is not saved.
    list->addAccessor<VX_TYPE_VECTOR3, &uMirror::getAngle, &uMirror::setAngle>(this, "mAngle", VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat, kAttrScene);
    list->addAccessor<VX_TYPE_CLASSREF, &uMirror::getParent, &uMirror::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_MATRIX44>(this, "mReflection", &mReflection, kAttrComputed);
    list->addMember<VX_TYPE_MATRIX44>(this, "mWmat", &mWmat, kAttrComputed);
    list->addAccessor<VX_TYPE_F32, &uMirror::getDrawDist, &uMirror::setDrawDist>(this, "mDrawDist");
    list->addAccessor<VX_TYPE_COLOR, &uMirror::getClearColor, &uMirror::setClearColor>(this, "mClearColor");
    list->addAccessor<VX_TYPE_FLOAT2, &uMirror::getRectSize, &uMirror::setRectSize>(this, "mRectSize");
    list->addAccessor<VX_TYPE_F32, &uMirror::getFar, &uMirror::setFar>(this, "mFar");
    list->addAccessorCustom<&uMirror::getRTTex, &uMirror::setRTTex>(this, "mpRTTex", "resource");
    list->addMember<VX_TYPE_F32>(this, "mBlur", &mBlur);
    list->addMember<VX_TYPE_BOOL>(this, "mDisp", &mDisp);
    list->addMember<VX_TYPE_U32>(this, "mMSAA", &mMSAA);
}

VxVector4 uMirror::getAngle() const { return matrixToEulerOrder4(quaternionToMatrix(mQuat)); }

// Builds the row-vector matrix for a turn about z, then x, then y, in radians, and stores it as
// the quaternion; the world matrix follows at the next move. An angle of pi / 2 about y alone
// makes the third row 1, 0, 0, so the mirror's front turns from +z to +x.
void uMirror::setAngle(const VxVector4& angle) {
    const f32 sx = std::sin(angle.x), cx = std::cos(angle.x);
    const f32 sy = std::sin(angle.y), cy = std::cos(angle.y);
    const f32 sz = std::sin(angle.z), cz = std::cos(angle.z);
    VxMatrix r = vxIdentity();
    r.m[0][0] = cy * cz + sx * sy * sz;
    r.m[0][1] = cx * sz;
    r.m[0][2] = sx * cy * sz - sy * cz;
    r.m[1][0] = sx * sy * cz - cy * sz;
    r.m[1][1] = cx * cz;
    r.m[1][2] = sx * cy * cz + sy * sz;
    r.m[2][0] = cx * sy;
    r.m[2][1] = -sx;
    r.m[2][2] = cx * cy;
    mQuat = quaternionFromMatrix(r);
}

void uMirror::setRTTex(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (!r || !r->isKindOf(&rRenderTargetTexture::DTI)) return;
    // The new reference is taken before the old one is given up, so a refused addRef leaves the
    // mirror with its present resource.
    if (r == mpRTTex || !r->addRef()) return;
    if (mpRTTex) mpRTTex->release();
    mpRTTex = r;
    mTargetsDirty = true;
}

void uMirror::move() {
    VxMatrix local = quaternionToMatrix(mQuat);
    vxSetRow(local, 3, {mPos.x, mPos.y, mPos.z, 1.0f});
    // The link is cleared, not just skipped, so the mirror does not follow that parent again
    // unless it is set anew.
    if (mParent.get() && !mParent->isActive()) mParent = nullptr;
    const uCoord* coord = mParent.get() ? mParent->as<uCoord>() : nullptr;
    const VxMatrix* parent = coord ? const_cast<uCoord*>(coord)->getWorldMatrix(mParentNo) : nullptr;
    if (parent) {
        mWmat = vxMul(local, *parent);
        mWorldPos = projectPoint({0.0f, 0.0f, 0.0f, 1.0f}, mWmat);
        mWorldPos.w = 0.0f;
    } else {
        mWmat = local;
        mWorldPos = {mPos.x, mPos.y, mPos.z, 0.0f};
    }
    updatePlane();
}

// Uses the local +z axis as the front normal, so it must run after mWmat and mWorldPos are set. An
// unturned mirror at z = 5 has the plane 0, 0, 1, -5; a point at z = 8 is 3 in front and reflects
// to z = 2.
void uMirror::updatePlane() {
    const VxVector4 n = vxTransformVector({0.0f, 0.0f, 1.0f, 0.0f}, mWmat);
    mPlane = {n.x, n.y, n.z, -vxDot3(n, mWorldPos)};
    mReflection = matrixReflect(mPlane);
}

void uMirror::movePassC() {
    if (!mTargetsDirty) return;
    if (mpRTTex) createTargets();
    mTargetsDirty = false;
}

void uMirror::destroyTargets() {
    if (mpBlurTex) mpBlurTex->release();
    if (mpDepthTex) mpDepthTex->release();
    mpBlurTex = nullptr;
    mpDepthTex = nullptr;
}

void uMirror::createTargets() {
    // The old pair goes first, so an early return leaves both pointers null and draw skips the
    // mirror.
    destroyTargets();
    const rTexture* resource = mpRTTex ? mpRTTex->as<rTexture>() : nullptr;
    const nDraw::Texture* target = resource ? resource->getTexture() : nullptr;
    if (!target || target->getWidth() == 0 || target->getHeight() == 0) return;
    const u32 w = target->getWidth(), h = target->getHeight();
    mpBlurTex = new nDraw::Texture(w, h, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    const nDraw::Texture::PoolDesc desc = {
        getDTI()->getName(), kDepthName, w, h, 1, 1, 15, nDraw::Buffer::USAGE_DEPTH_STENCIL, 0};
    mpDepthTex = new nDraw::Texture(desc);
}

// The divisor is used as it is and so plays the part of twice the variance: a blur of 2 gives
// about 0.399 at the centre and 0.242 beside it. Zero would make the centre 0 / 0, which is why
// renderReflection skips the blur then.
void uMirror::blurWeights(f32 blur, f32 weights[9]) {
    f32 sum = 0.0f;
    for (s32 k = -4; k <= 4; ++k) {
        weights[k + 4] = std::exp(-static_cast<f32>(k * k) / blur);
        sum += weights[k + 4];
    }
    for (u32 i = 0; i < 9; ++i) weights[i] /= sum;
}

f32 uMirror::nearDistance(const VxVector4 corners[4], const VxMatrix& view) {
    f32 nearest = kNearStart;
    for (u32 i = 0; i < 4; ++i) {
        const VxVector4& c = corners[i];
        const f32 z = c.x * view.m[0][2] + c.y * view.m[1][2] + c.z * view.m[2][2] + view.m[3][2];
        const f32 w = c.x * view.m[0][3] + c.y * view.m[1][3] + c.z * view.m[2][3] + view.m[3][3];
        // The absolute value serves views that look along either sign of z. Corner depths of 12,
        // 7, 9 and 15 give 7; a zero w counts as depth 0 and so ends at the minimum of 1.
        const f32 depth = std::fabs(w != 0.0f ? z / w : 0.0f);
        if (depth < nearest) nearest = depth;
    }
    return nearest <= 1.0f ? 1.0f : nearest;
}

void uMirror::draw(cDraw* draw) {
    if (!draw || (draw->mDrawModeAny & 1u) == 0) return;
    if (!mpRTTex || !mpDepthTex) return;
    const f32 w = mRectSize.width, h = mRectSize.height;
    // The full diagonal is a generous radius: for 100 by 100 it is about 141, while the corners of
    // the unscaled rectangle lie about 71 from the centre. The tighter box test, with zero
    // thickness, follows.
    const VxVector4 sphere = {mWorldPos.x, mWorldPos.y, mWorldPos.z, std::sqrt(w * w + h * h)};
    if (draw->cullSphere(sphere) < 0) return;
    if (draw->cullOBB(mWmat, {w * 0.5f, h * 0.5f, 0.0f, 0.0f}) < 0) return;
    renderReflection(draw);
}

void uMirror::renderReflection(cDraw* draw) {
    const rTexture* resource = mpRTTex->as<rTexture>();
    nDraw::Texture* target = resource ? resource->getTexture() : nullptr;
    if (!target) return;
    const u32 wt = target->getWidth(), ht = target->getHeight();
    const f32 w = mRectSize.width, h = mRectSize.height;
    // The corners run around the rectangle, so i and (i + 1) & 3 share an edge. The side planes
    // and writeSurfaceVertices depend on this order.
    const VxVector4 local[4] = {{w * 0.5f, h * 0.5f, 0.0f, 1.0f},
                                {w * 0.5f, -h * 0.5f, 0.0f, 1.0f},
                                {-w * 0.5f, -h * 0.5f, 0.0f, 1.0f},
                                {-w * 0.5f, h * 0.5f, 0.0f, 1.0f}};
    VxVector4 c[4];
    for (u32 i = 0; i < 4; ++i) c[i] = projectPoint(local[i], mWmat);

    const f32* eye = draw->getEyePosition();
    const VxVector4 e = {eye[0], eye[1], eye[2], 1.0f};
    const VxVector4 reflectedEye = projectPoint(e, mReflection);
    const f32 dist = vxLength3(vxSub(e, mPos));
    // Signed distance of the eye from the plane. With the eye on or behind it nothing is drawn,
    // the surface included, and the division by s further down never meets a zero.
    const f32 s = vxDot3(mPlane, e) + mPlane.w;
    if (s <= 0.0f) return;

    // Mirrors the world first and then applies the camera's view, which shows what the reflected
    // eye would see.
    const VxMatrix view = vxMul(mReflection, *draw->getViewMatrix());
    const f32 nearDist = nearDistance(c, view);
    const f32 farDist = nearDist + mFar;
    const VxMatrix& p = *draw->getProjectionMatrix();
    const bool rightHanded = p.m[2][3] < -0.5f;
    VxMatrix projection;
    // A perspective matrix has 0 in m[3][3], an orthographic one 1. The window size is read back
    // from the camera's scales, so its field of view is kept while near and far change: with
    // m[0][0] = 1.5 and a near distance of 6, the perspective width is 2 * 6 / 1.5 = 8.
    if (p.m[3][3] != 0.0f) {
        const f32 pw = 2.0f / p.m[0][0], ph = 2.0f / p.m[1][1];
        projection = rightHanded ? matrixOrthographic(pw, ph, nearDist, farDist)
                                 : matrixOrthographicLH(pw, ph, nearDist, farDist);
    } else {
        const f32 pw = 2.0f * nearDist / p.m[0][0], ph = 2.0f * nearDist / p.m[1][1];
        projection = rightHanded ? matrixPerspectiveSize(pw, ph, nearDist, farDist)
                                 : matrixPerspectiveSizeLH(pw, ph, nearDist, farDist);
    }

    mirrorSelectSet(draw, 0, 1);
    draw->beginSection(2, "Mirror");
    mirrorSelectSet(draw, 1, 1);
    draw->setRenderTarget(target->getRenderTargetView(0), mpDepthTex->getDepthStencilView(0), 0);
    const s32 viewport[4] = {0, 0, static_cast<s32>(wt), static_cast<s32>(ht)};
    draw->setView(view, projection, viewport, kMirrorViewParam);
    // The reflection turns the winding of every face around.
    cDraw::State& state = draw->editState();
    state.outputMerger.stateWord ^= nDraw::OM_RASTER_VARIANT;
    state.outputMergerChanged = true;
    // Red is the lowest byte: the default 0xFF808080 clears to about 0.502 in red, green and blue
    // and 1 in alpha.
    const f32 clear[4] = {
        static_cast<f32>(mClearColor & 0xFFu) / 255.0f, static_cast<f32>((mClearColor >> 8) & 0xFFu) / 255.0f,
        static_cast<f32>((mClearColor >> 16) & 0xFFu) / 255.0f, static_cast<f32>(mClearColor >> 24) / 255.0f};
    draw->clear(63, clear, 1.0f, 0);

    // Beyond the draw distance the unit pass is skipped, but the surface is still drawn and shows
    // the clear colour.
    if (mDrawDist >= dist) {
        // The nested pass sees only what lies beyond the mirror, inside the
        // volume from the reflected eye through the rectangle.
        VxVector4 f[4];
        for (u32 i = 0; i < 4; ++i) {
            VxVector4 v = vxSub(c[i], reflectedEye);
            const f32 len = vxLength3(v);
            if (len >= kGuard) v = vxScale(v, 1.0f / len);
            // Going len along the ray from the reflected eye covers the depth s, so a further mFar
            // * len / s ends mFar in front of the mirror plane. With s = 50, len = 100 and mFar =
            // 1000 the step is 2000.
            f[i] = vxAdd(c[i], vxScale(v, mFar * len / s));
            f[i].w = 1.0f;
        }
        if (f32* cull = draw->writeConstantBlockSized(cDraw::OBJ_CULL, 24)) {
            // Six planes of four floats: the mirror itself at 0, the four sides at 4 to 19 and the
            // far end at 20. The order of the two edge vectors in these cross products makes the
            // normals point inward; swapping them would turn the volume inside out.
            writePlane(cull, vxSub(c[1], c[2]), vxSub(c[0], c[2]), c[2]);
            for (u32 i = 0; i < 4; ++i)
                writePlane(cull + 4 * (i + 1), vxSub(c[i], f[i]), vxSub(c[(i + 1) & 3], f[i]), f[i]);
            writePlane(cull + 20, vxSub(f[1], f[0]), vxSub(f[2], f[0]), f[0]);
        }
        // The nested pass shares the caller's context, so the key is mixed with this mirror's
        // address for that pass and put back after it.
        const u32 key = draw->mViewKey;
        draw->mViewKey = key ^ static_cast<u32>(reinterpret_cast<uintptr_t>(this));
        if (sUnit* units = sUnit::getInstance()) units->draw(draw);
        draw->mViewKey = key;
        mirrorSelectSet(draw, 22, 1);
        if (mBlur != 0.0f) blur(draw, wt, ht);
    }
    mirrorSelectSet(draw, 24, 1);
    draw->closeSection();

    // Built from the local matrices, because blur replaces the draw's view with an identity.
    if (f32* t = draw->writeConstantBlock(OBJ_TEX_PROJECTION, 16)) {
        const VxMatrix m = vxMul(view, projection);
        std::memcpy(t, &m, 16 * sizeof(f32));
    }
    drawSurface(draw, c, target);
}

void uMirror::drawSurface(cDraw* draw, const VxVector4 c[4], nDraw::Texture* texture) {
    draw->setRenderTargetSet(14, false);
    // All bits above the set number are one, the highest sort value within set 14.
    draw->mSortWord = 14u | ~0x1Fu;
    draw->setTechnique(kSurfaceTechnique, 0);
    draw->setVertexFormat(0, kSurfaceFormat);
    draw->bindTexture(OBJ_MIRROR_TEXTURE, texture);
    setSurfaceState(draw);
    draw->commitState();
    if (void* v = draw->allocVertexData(4, kSurfaceStride))
        writeSurfaceVertices(v, c, mPlane, mNormalElement, mHasNormal);
    draw->endDraw();
}

void uMirror::writeSurfaceVertices(void* out, const VxVector4 c[4], const VxVector4& plane, u32 normalElement,
                                   bool hasNormal) {
    u8* v = static_cast<u8*>(out);
    // Bytes 0 to 11 hold the position, 12 to 15 the normal and 16 to 19 the texture coordinate;
    // clearing first leaves a skipped normal at zero.
    std::memset(v, 0, 4 * kSurfaceStride);
    struct Corner {
        u32 index;
        f32 u, v;
    };
    const Corner order[4] = {{3, 0.0f, 0.0f}, {2, 0.0f, 1.0f}, {0, 1.0f, 1.0f}, {1, 1.0f, 0.0f}};
    const f32 normal[3] = {plane.x, plane.y, plane.z};
    const nDraw::InputLayout::Element element = {0, normalElement};
    // The normal has one word of the vertex; an element of another size
    // would write over the texture coordinate (or past the last vertex), so
    // it is left out.
    const bool writeNormal = hasNormal && nDraw::InputLayout::elementSize(normalElement) == 4;
    for (u32 i = 0; i < 4; ++i, v += kSurfaceStride) {
        const VxVector4& p = c[order[i].index];
        const f32 position[3] = {p.x, p.y, p.z};
        std::memcpy(v, position, sizeof position);
        if (writeNormal) nDraw::InputLayout::writeElement(v + 12, element, normal);
        const VxHalf2 uv(order[i].u, order[i].v);
        std::memcpy(v + 16, &uv, sizeof uv);
    }
}

void uMirror::setSurfaceState(cDraw* draw) {
    draw->useDepthStencilObject(OBJ_SURFACE_DEPTH);
    // Bits 21 to 28 of the shader key hold the current primitive, which is set again only when it
    // differs.
    if (((draw->getState().shaderKey >> 21) & 0xFFu) != kMirrorStrip) draw->setPrimitive(kMirrorStrip);
}

// Two one-way passes do the work of a 9 by 9 kernel: across into mpBlurTex, then down back into
// the target, so the result ends where drawSurface samples it. The detour is needed because a
// texture cannot be read while it is rendered to.
void uMirror::blur(cDraw* draw, u32 width, u32 height) {
    draw->setTechnique(kBlurTechnique, 0);
    nScreenPass::setPresetShader(draw, kBlurPreset);
    nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
    f32 weights[9];
    blurWeights(mBlur, weights);
    const s32 viewport[4] = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
    draw->setView(vxIdentity(), vxIdentity(), viewport, kMirrorViewParam);
    const rTexture* resource = mpRTTex->as<rTexture>();
    nDraw::Texture* target = resource ? resource->getTexture() : nullptr;
    if (!target || !mpBlurTex) return;
    const s32 size[2] = {static_cast<s32>(width), static_cast<s32>(height)};

    draw->setRenderTarget(mpBlurTex->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_BLUR_SOURCE, target);
    writeBlurConstants(draw, weights, width);
    nScreenPass::bindVariant(draw, OBJ_BLUR_VARIANT, kBlurAcross, kBlurAcrossKey);
    nScreenPass::drawScreenPass(draw, viewport, viewport, size);

    draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_BLUR_SOURCE, mpBlurTex);
    // The tap spacing now follows the height, so the block is written again.
    writeBlurConstants(draw, weights, height);
    nScreenPass::bindVariant(draw, OBJ_BLUR_VARIANT, kBlurDown, kBlurDownKey);
    nScreenPass::drawScreenPass(draw, viewport, viewport, size);
}

void uMirror::writeBlurConstants(cDraw* draw, const f32 weights[9], u32 size) {
    f32* b = draw->writeConstantBlock(OBJ_BLUR_KERNEL, 84);
    if (!b) return;
    b[0] = 0.0f;
    b[1] = 0.0f;
    b[2] = 1.0f;
    b[3] = 1.0f;
    const f32 inverse = size ? 1.0f / static_cast<f32>(size) : 0.0f;
    // Offsets sit at b[4] to b[36] and weights at b[48] to b[80], one per four floats, hence the
    // block of 84. A size of 512 puts -4 / 512 = -0.0078125 in b[4].
    for (s32 k = -4; k <= 4; ++k) {
        b[4 * (k + 5)] = static_cast<f32>(k) * inverse;
        b[4 * (k + 16)] = weights[k + 4];
    }
}
