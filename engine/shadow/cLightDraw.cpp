/*
 * Records deferred lights as volume meshes or a full-screen quad. The light's hooks create an
 * object by class, update it as the light moves and call drawLight, which rejects lights not worth
 * drawing, picks the shadow entries, and draws into the transparent targets when the scene has
 * translucency and then into the main ones. A volume must have been built by update before it is
 * drawn, while the near box is rebuilt from the view of the context being recorded. Slot bindings
 * outlive a draw, so the code puts several back to their plain entry afterwards.
 */
#include "engine/shadow/cLightDraw.h"

#include <cmath>
#include <cstdint>

#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"
#include "engine/shadow/uShadow.h"

namespace {

// The lighting program's passes.
constexpr u32 kVariantMark = 0;
constexpr u32 kVariantShade = 4;
constexpr u32 kVariantScreen = 8;
constexpr u32 kSeparateSpecular = 2;
// Render-target sets of the light-accumulation passes.
constexpr u32 kMainLightSet = 7;
constexpr u32 kTransparentLightSet = 9;
constexpr u32 kClearStencil = 0x20;

// Row-vector product: the translation sits in row 3 and counts in proportion to p.w. The result is
// not divided by its w.
VxVector4 transformW(const VxVector4& p, const VxMatrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2],
            p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3]};
}

// Programs come in pairs, with the separate-specular one directly after its base: shading uses 4
// or 5, the screen quad 8 or 9. Without a render system the base is used.
u32 variant(u32 base) {
    const sRender* render = sRender::getInstance();
    return base + ((render && render->getDeferredLightingLight() == kSeparateSpecular) ? 1u : 0u);
}

// The light's address as the sort value, keeping the render-target set.
void sortByLight(cDraw* draw, const uLight* light) {
    // The low five bits stay and the address fills the rest, cut to 32 bits: low bits 7 and
    // address 0x1000 give 0x20007. The render-target set must therefore be chosen before this
    // call.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | static_cast<u32>(reinterpret_cast<uintptr_t>(light) << 5);
}

VxVector4 worldPoint(const VxVector4& p, cUnit* parent, s32 number) {
    uCoord* coord = parent ? parent->as<uCoord>() : nullptr;
    const VxMatrix* m = coord ? coord->getWorldMatrix(number) : nullptr;
    // Without a parent matrix the point is taken as already in world space. Both paths return w =
    // 0, so callers get the same form.
    if (!m) return {p.x, p.y, p.z, 0.0f};
    VxVector4 r = vxTransformPoint({p.x, p.y, p.z, 1.0f}, *m);
    r.w = 0.0f;
    return r;
}

bool hasVolume(const uLight* light) { return light->isLocal(); }

// The switch and texture slots of the light passes, and the entries they
// take.
constexpr u32 kShadowVariantSlot = 1662, kShadowVariant2Slot = 1700, kShadowVariant2On = 2304;
constexpr u32 kLightVariantSlot = 1749;
constexpr u32 kTransparentTypeSlot = 1753, kTransparentTypeOther = 1754;
constexpr u32 kMarkSlot = 1760, kMarkOn = 1761;
constexpr u32 kTransparentPassSlot = 1762, kTransparentPassOn = 1763;
constexpr u32 kDirectTestSlot = 1764, kDirectSlot = 1766, kDirectOn = 1767;
constexpr u32 kDepthSlot = 792, kDiscontinuitySlot = 841, kShadowGroupSlot = 853, kGBufferSlot = 887;
constexpr u32 kGBufferSet = 4, kReducedGBufferSet = 8;
// The light variant by shadow groups (both, group 0 only, group 1 only):
// served by a shadow unit; not served in the transparent and main passes.
enum Row : u32 { kServedRow = 0, kTransparentRow = 1, kMainRow = 2 };
// Rows follow Row, columns the shadow groups in use. A light with group 0 alone takes 1750 in the
// main pass and 1755 in the transparent one. In the served row, group 0 alone and both groups
// share 1758.
constexpr u32 kLightVariants[3][3] = {{1758, 1758, 1759}, {1757, 1755, 1756}, {1752, 1750, 1751}};

// Passing the slot's own number as the entry selects its plain entry; callers use this to reset a
// slot.
void setSlot(cDraw* draw, u32 slot, u32 entry) { uShadow::bindDefaultResource(draw, slot, entry); }

// A missing texture clears the slot, so one bound for an earlier light is not sampled by this one.
void bindOrClear(cDraw* draw, u32 slot, nDraw::Texture* texture) {
    if (texture)
        draw->bindTexture(slot, texture);
    else
        draw->setBinding(slot, 0, 0);
}

u32 lightVariant(const uLight* light, Row row) {
    const bool g0 = light->mShadowGroup0 > 0.0f, g1 = light->mShadowGroup1 > 0.0f;
    // A light with neither factor above zero gets the plain variant in every row.
    if (!g0 && !g1) return kLightVariantSlot;
    return kLightVariants[row][g0 && g1 ? 0 : (g0 ? 1 : 2)];
}

// A row without a shadow unit: the variant, and the shadow-group texture
// while it is not the plain one.
void bindLightVariant(cDraw* draw, const uLight* light, Row row) {
    const u32 v = lightVariant(light, row);
    setSlot(draw, kLightVariantSlot, v);
    const sScene* scene = sScene::getInstance();
    // The plain variant clears the texture slot, as does a missing scene system.
    bindOrClear(draw, kShadowGroupSlot, v != kLightVariantSlot && scene ? scene->getShadowTexture(0) : nullptr);
}

// Other bits of the draw mode are kept.
void setPassBits(uLight* light, bool on) {
    light->mDrawMode =
        on ? (light->mDrawMode | cLightDraw::kLightPassBits) : (light->mDrawMode & ~cLightDraw::kLightPassBits);
}

}  // namespace

// ---- Factory ----

namespace {

// The light units make, follow, draw and end their draw objects through
// their hooks.
[[maybe_unused]] const bool kLightDrawObjectHooks = [] {
    // Runs once during static initialisation. The object belongs to the light, which ends it
    // through destroy; deleting by base pointer works because the destructor is virtual.
    uLight::DrawObjectHooks& hooks = uLight::drawObjectHooks();
    hooks.create = [](uLight* light) { return cLightDraw::create(light); };
    hooks.update = [](cLightDraw* object, uLight* light) { object->update(light); };
    hooks.draw = [](cLightDraw* object, cDraw* draw, uLight* light) { cLightDraw::drawLight(object, draw, light); };
    hooks.destroy = [](cLightDraw* object) { delete object; };
    return true;
}();

}  // namespace

cLightDraw* cLightDraw::create(uLight* light) {
    if (!light) return nullptr;
    // This test comes first, so the class tests below see lights with a volume. A local light of a
    // class not listed falls back to its bounding box.
    if (!hasVolume(light)) return new cLightDrawScreen();
    if (light->as<uPointLight>()) return new cLightDrawPoint();
    if (light->as<uCapsuleLight>()) return new cLightDrawCapsule();
    if (light->as<uSpotLight>()) return new cLightDrawSpot();
    if (light->as<uCuboidLight>()) return new cLightDrawCuboid();
    return new cLightDrawBounds();
}

// ---- Screen ----

void cLightDrawScreen::update(uLight* light) {
    if (!light) return;
    const sRender* render = sRender::getInstance();
    // With no render system hybrid counts as on, which turns the light-pass bits off.
    const bool hybrid = render ? render->mDeferredLightingHybridLighting : true;
    setPassBits(light, light->getExactTechnique() != 0 && !hybrid);
}

void cLightDrawScreen::draw(cDraw* draw, uLight* light, bool) {
    if (!draw || !light) return;
    // The transparent flag is not needed: the quad covers the whole target and uses no stencil.
    nLightVolume::useLightProgram(draw, variant(kVariantScreen));
    drawScreenQuad(draw);
}

void cLightDrawScreen::drawScreenQuad(cDraw* draw) {
    static const f32 kQuad[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
    draw->setPrimitive(4);
    draw->commitState();
    // Four vertices of 12 bytes, three floats each, ordered top left, bottom left, top right,
    // bottom right. If the allocation returns null, nothing is written.
    if (auto* v = static_cast<f32*>(draw->allocVertexData(4, 12)))
        for (u32 i = 0; i < 12; ++i) v[i] = kQuad[i];
}

// ---- Volume kinds ----

void cLightDrawVolume::update(uLight* light) {
    if (!light) return;
    const bool on = light->getExactTechnique() != 0 && hasVolume(light);
    setPassBits(light, on);
    // A light that is switched off keeps its old volume, which is rebuilt once it takes part
    // again.
    if (on) buildVolume(light);
}

void cLightDrawVolume::buildNearBox(const cDraw* draw) {
    // Brings the near-plane corner (1, 1, 0) from clip space back to view space. Its absolute
    // coordinates become the half extents of a box centred on the camera, which therefore reaches
    // all four near-plane corners.
    VxVector4 corner = transformW({1.0f, 1.0f, 0.0f, 1.0f}, *draw->getViewMatrix4());
    if (corner.w > 0.0f) {
        corner.x /= corner.w;
        corner.y /= corner.w;
        corner.z /= corner.w;
    }
    nearBox.coord = *draw->getInverseViewMatrix();
    nearBox.extent = {std::fabs(corner.x), std::fabs(corner.y), std::fabs(corner.z), 0.0f};
}

bool cLightDrawVolume::isCulled(cDraw* draw, uLight* light) {
    // Null arguments and lights without a volume count as culled, so drawLight stops there.
    if (!draw || !light || !hasVolume(light)) return true;
    VxVector4 s;
    light->getBoundingSphere(&s);
    if (draw->cullSphere(s) < 0 || draw->isOccludedSphere(s)) return true;
    const f32 z = std::fabs(transformW({s.x, s.y, s.z, 1.0f}, *draw->getViewMatrix()).z);
    f32 fade = 1.0f;
    const sRender* render = sRender::getInstance();
    if (render && render->mDeferredLightingFadeOutLighting && (light->getAttr() & 1u)) {
        const f32 d = render->getDeferredLightingFadeOutLightinDistance();
        if (z > d) return true;
        // The light fades over the last fifth of the distance: with d = 100, z = 80 gives 1, z =
        // 90 gives 0.5 and z = 100 gives 0. Lights without attribute bit 0 skip this and keep 1.
        fade = (d - z) / (0.2f * d);
        fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
    }
    // Reached by surviving lights alone, and before their draw, which relies on these values.
    // Entries 1 and 2 are the nearest and farthest depth of the bounding sphere; the nearest goes
    // negative when the sphere reaches behind the camera.
    if (f32* block = draw->writeConstantBlock(kFadeSlot)) {
        block[0] = fade;
        block[1] = z - s.w;
        block[2] = z + s.w;
        block[3] = render ? render->mDeferredLightingFactor : 1.0f;
    }
    return false;
}

void cLightDrawVolume::draw(cDraw* draw, uLight* light, bool transparent) {
    if (!draw || !light) return;
    const bool inside = isCameraInside(draw, light);
    const VxMatrix m = getVolumeMatrix();
    // Writes the matrix by columns, four floats each, so the translation lands in entries 3, 7 and
    // 11. The fourth column is left out, as it is constant for an affine matrix.
    if (f32* block = draw->writeConstantBlock(kVolumeMatrixSlot))
        for (u32 i = 0; i < 3; ++i)
            for (u32 r = 0; r < 4; ++r) block[i * 4 + r] = m.m[r][i];
    // The 0.25 makes a light in the transparent pass look half as wide, so it must be twice as
    // near before it takes the stencil path.
    if (!useStencil(draw, light, inside, transparent ? 0.25f : 1.0f)) {
        nLightVolume::useLightProgram(draw, variant(kVariantShade));
        setSlot(draw, kMarkSlot, kMarkSlot);
        const cDraw::Binding* plain = draw->getDefaultBinding(kDirectTestSlot);
        // True while the test slot still holds its default binding.
        const bool direct = plain && draw->getBinding(kDirectTestSlot).mValue == plain->mValue;
        setSlot(draw, kDirectSlot, direct ? kDirectOn : kDirectSlot);
        drawVolumeMesh(draw);
        // Reset at once, so that later draws in this context do not inherit the direct entry.
        if (direct) setSlot(draw, kDirectSlot, kDirectSlot);
        return;
    }
    // Mark the volume's pixels in the stencil, then shade only those.
    setSlot(draw, kDirectSlot, kDirectSlot);
    static const f32 kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The main pass clears the stencil to 1 and marks with reference 0; the transparent pass
    // clears to 0 and marks with 1. Both then shade with reference 0. The clear must come first,
    // or marks from an earlier light would remain.
    draw->clear(kClearStencil, kNoColour, 1.0f, transparent ? 0u : 1u);
    draw->setStencilRef(transparent ? 1u : 0u);
    nLightVolume::useLightProgram(draw, variant(kVariantMark));
    setSlot(draw, kMarkSlot, kMarkOn);
    drawVolumeMesh(draw);
    draw->setStencilRef(0);
    nLightVolume::useLightProgram(draw, variant(kVariantShade));
    setSlot(draw, kMarkSlot, kMarkSlot);
    drawVolumeMesh(draw);
}

void cLightDrawBounds::buildVolume(uLight* light) {
    if (!light) return;
    VxAABB box;
    light->getBoundingBox(&box);
    const VxVector4 h = vxScale(vxSub(box.maxpos, box.minpos), 0.5f);
    const VxVector4 c = vxScale(vxAdd(box.maxpos, box.minpos), 0.5f);
    // Scales by the half extents and moves to the centre: a box from 2 to 6 in x has h.x = 2 and
    // c.x = 4, so -1 to 1 maps onto 2 to 6.
    volumeMatrix = {{{h.x, 0, 0, 0}, {0, h.y, 0, 0}, {0, 0, h.z, 0}, {c.x, c.y, c.z, 1}}};
}

bool cLightDrawBounds::isCameraInside(cDraw* draw, uLight* light) {
    if (!draw || !light) return false;
    buildNearBox(draw);
    VxAABB box;
    // The box is read from the light again, as it is not kept in axis-aligned form.
    light->getBoundingBox(&box);
    return testAABBOBB(box, nearBox);
}

void cLightDrawPoint::buildVolume(uLight* light) {
    auto* point = light ? light->as<uPointLight>() : nullptr;
    // A light of another class leaves the shape as it was.
    if (point) shape.build(point->getWorldPos(), point->mEnd);
}

bool cLightDrawPoint::isCameraInside(cDraw* draw, uLight*) {
    if (!draw) return false;
    buildNearBox(draw);
    return shape.intersectsBox(nearBox);
}

void cLightDrawSpot::buildVolume(uLight* light) {
    auto* spot = light ? light->as<uSpotLight>() : nullptr;
    if (spot) shape.build(spot->getWorldPos(), spot->getWorldDir(), spot->mCone, spot->mEnd);
}

bool cLightDrawSpot::isCameraInside(cDraw* draw, uLight*) {
    if (!draw) return false;
    buildNearBox(draw);
    return shape.intersectsBox(nearBox);
}

bool cLightDrawBox::isCameraInside(cDraw* draw, uLight*) {
    if (!draw) return false;
    buildNearBox(draw);
    // Uses volumeBox rather than volumeMatrix, because the test needs an unscaled frame with
    // separate extents.
    return testOBBOBB(volumeBox, nearBox);
}

void cLightDrawCapsule::buildVolume(uLight* light) {
    auto* capsule = light ? light->as<uCapsuleLight>() : nullptr;
    if (!capsule) return;
    const VxVector4 a = worldPoint(capsule->mPos0, capsule->getParent(), capsule->mParentNo);
    const VxVector4 b = worldPoint(capsule->mPos1, capsule->getParent(), capsule->mParentNo);
    const f32 r = capsule->mEnd;
    const VxVector4 d = vxSub(b, a);
    const f32 length = vxLength3(d);
    // When both ends coincide the direction is undefined, so z is used and the division by zero
    // avoided. The box then becomes a cube of half size r.
    const VxVector4 axis = length < kVxEpsilon ? VxVector4{0.0f, 0.0f, 1.0f, 0.0f} : vxScale(d, 1.0f / length);
    // The round caps add r at each end: ends 4 apart with r = 1 give a half length of 3.
    const f32 half = length * 0.5f + r;
    // Turns z onto the capsule's axis, which is why the third extent holds the half length.
    const VxMatrix rotation = nLightVolume::shortestArc({0.0f, 0.0f, 1.0f, 0.0f}, axis);
    const VxVector4 c = vxScale(vxAdd(a, b), 0.5f);
    volumeBox.coord = rotation;
    vxSetRow(volumeBox.coord, 3, {c.x, c.y, c.z, 1.0f});
    volumeBox.extent = {r, r, half, 0.0f};
    volumeMatrix = volumeBox.coord;
    // Scaling rows 0 to 2 applies the extents before the rotation, and row 3 keeps the centre.
    // volumeBox itself must stay unscaled for the camera test.
    for (int k = 0; k < 3; ++k) {
        volumeMatrix.m[0][k] *= r;
        volumeMatrix.m[1][k] *= r;
        volumeMatrix.m[2][k] *= half;
    }
}

void cLightDrawCuboid::buildVolume(uLight* light) {
    auto* cuboid = light ? light->as<uCuboidLight>() : nullptr;
    if (!cuboid) return;
    const VxVector4 target = vxAdd(cuboid->mPos, cuboid->mDir);
    const VxMatrix view = matrixLookAt(cuboid->mPos, target, cuboid->mUpDir);
    // Middle of the lit range along the view axis: a start of 2 and an end of 10 give d = 6 and a
    // half depth of 4.
    const f32 d = (cuboid->mIncreaseStart + cuboid->mDecreaseEnd) * 0.5f;
    const VxVector4 h = {cuboid->mWidth * 0.5f, cuboid->mHeight * 0.5f, cuboid->mDecreaseEnd - d, 0.0f};
    // The look-at view followed by +d along its z; its inverse places the box.
    VxMatrix shifted = view;
    // Moves the point at view z = -d to the origin, so the inverse puts the box centre there in
    // world space.
    shifted.m[3][2] += d;
    vxInverseOrIdentity(shifted, &volumeBox.coord);
    volumeBox.extent = h;
    volumeMatrix = volumeBox.coord;
    for (int k = 0; k < 3; ++k) {
        volumeMatrix.m[0][k] *= h.x;
        volumeMatrix.m[1][k] *= h.y;
        volumeMatrix.m[2][k] *= h.z;
    }
}

// ---- Drawing ----

f32 cLightDraw::viewDepth(const cDraw* draw, const VxVector4& point) {
    const f32 z = std::fabs(transformW({point.x, point.y, point.z, 1.0f}, *draw->getViewMatrix()).z);
    // The floor keeps useStencil from dividing by zero for a light level with the camera.
    return z < kVxEpsilon ? kVxEpsilon : z;
}

bool cLightDraw::useStencil(cDraw* draw, uLight* light, bool inside, f32 scale) {
    // Null arguments also answer true. A camera inside the volume needs the stencil path whatever
    // the light's size.
    if (!draw || !light || inside) return true;
    VxVector4 s;
    light->getBoundingSphere(&s);
    const f32 z = viewDepth(draw, s);
    const sRender* render = sRender::getInstance();
    const f32 threshold = render ? render->mDeferredLightingLodThreshold : 0.057f;
    // Compares the squared ratio of radius to depth. With threshold 0.057, scale 1 and radius 1, a
    // depth of 4 gives 0.0625 and uses the stencil, while a depth of 5 gives 0.04 and is drawn
    // directly.
    return !(threshold > s.w * s.w * scale / (z * z));
}

void cLightDraw::drawLight(cLightDraw* object, cDraw* draw, uLight* light) {
    if (!object || !draw || !light) return;
    const sRender* render = sRender::getInstance();
    if (render && render->mDeferredLightingForcedForwardRendering) return;
    if (light->getExactTechnique() == 0 || (draw->mDrawModeAny & kLightPassBits) == 0) return;
    if ((light->mGroup & 0xFFu) == 0) return;
    const nDraw::Scene* scene = draw->getScene();
    if (!scene || (scene->getFlags() & nDraw::Scene::FLAG_DEFERRED) == 0) return;
    // Follows the cheaper flag tests and must precede object->draw, since it also writes the fade
    // block.
    if (object->isCulled(draw, light)) return;
    const VxVector4& c = light->mColor;
    // A light with no visible colour adds nothing. Absolute values let a negative colour through.
    if (std::fabs(c.x) <= kVxEpsilon && std::fabs(c.y) <= kVxEpsilon && std::fabs(c.z) <= kVxEpsilon) return;

    bool served = false;
    if (draw->mDrawModeAny & 1u)
        if (sScene* sceneSystem = sScene::getInstance())
            if (uShadow* shadow = sceneSystem->findShadowFor(light)) {
                // The slots below are set after this call, so their entries stand whatever it
                // bound. A served light keeps this setup for both passes.
                shadow->setupShadowReceiving(draw, 0, 0);
                setSlot(draw, kShadowVariantSlot, kShadowVariantSlot);
                setSlot(draw, kShadowVariant2Slot, kShadowVariant2On);
                setSlot(draw, kLightVariantSlot, lightVariant(light, kServedRow));
                served = true;
            }

    if (scene->getFlags() & nDraw::Scene::FLAG_TRANSLUCENT) {
        if (!served) {
            const bool type2 = render && render->getDeferredLightingTransparentType() == 2;
            setSlot(draw, kTransparentTypeSlot, type2 ? kTransparentTypeSlot : kTransparentTypeOther);
            bindLightVariant(draw, light, kTransparentRow);
        }
        bindOrClear(draw, kGBufferSlot, scene->getSetTexture(kReducedGBufferSet, 0));
        bindOrClear(draw, kDiscontinuitySlot, scene->getSetTexture(kReducedGBufferSet, 1));
        setSlot(draw, kTransparentPassSlot, kTransparentPassOn);
        // Goes before sortByLight, which preserves the set held in the sort word.
        draw->setRenderTargetSet(kTransparentLightSet, false);
        sortByLight(draw, light);
        object->draw(draw, light, true);
    }
    // Needed even after the transparent pass, which left its own variant bound: a light using both
    // groups goes from 1757 to 1752.
    if (!served) bindLightVariant(draw, light, kMainRow);
    bindOrClear(draw, kGBufferSlot, scene->getSetTexture(kGBufferSet, 0));
    bindOrClear(draw, kDepthSlot, scene->mpDepthTexture);
    // Undoes the entry the transparent pass may have set above.
    setSlot(draw, kTransparentPassSlot, kTransparentPassSlot);
    draw->setRenderTargetSet(kMainLightSet, false);
    sortByLight(draw, light);
    object->draw(draw, light, false);
    // Done for served lights too, so the next draw in this context starts from the plain variant.
    setSlot(draw, kLightVariantSlot, kLightVariantSlot);
}
