/*
 * Turns fog settings into shader constants and function choices, and applies them either as a
 * full-screen pass or inside the shaders of the objects. For both fogs movePassB packs the
 * settings into registers, draw records the volume depths and the screen pass, and
 * writeFogParameters binds the same registers for object shading. The colour fog also renders its
 * curves into a one-row table texture, which both routes read. The scattering fog works out
 * extinction and in-scattered light per colour channel instead. Registers and choices are only as
 * fresh as the last movePassB, so it has to run before drawing.
 */
#include "engine/world/uColorFog.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uColorFog, uFog, 0);
VX_DTI_DEFINE(uLightScatteringFog, uFog, 0);

namespace {
constexpr u32 kAttrSwitch = 0x0800;
// The fog table's texture format: the one of the scene's G-buffer targets.
constexpr u32 kFogTableFormat = 7;
constexpr f32 kRayleighPhase = 0.059683103f;  // 3 / (16 pi)
constexpr f32 kMiePhase = 0.07957747f;  // 1 / (4 pi)

// color is set at OBJ_COLOUR for the screen pass and for objects; pair is set at OBJ_COLOUR_PAIR
// for objects only.
struct ColorSwitch {
    u32 color;
    u32 pair;
};

// The fog colour switch pair by colour kind, curve distance and range base.
ColorSwitch colorSwitch(bool fromTable, bool curveDistance, bool rangeBase) {
    // The curve distance changes the choice only when the colour comes from the table as well;
    // with a plain colour the range base alone decides.
    if (fromTable) {
        if (curveDistance) return rangeBase ? ColorSwitch{0x2e4234cb, 0x961754d3} : ColorSwitch{0x72e314cc, 0xf5a4a4d4};
        return rangeBase ? ColorSwitch{0x19e3d4c9, 0x2c23d4d1} : ColorSwitch{0x311544ca, 0x2f1c54d2};
    }
    return rangeBase ? ColorSwitch{0x16c024c7, 0x5095a4cf} : ColorSwitch{0x6b37d4c8, 0xe97724d0};
}

// Type 4 is the curve distance, whose amount is read from the fog table. Type 0 and unknown values
// both select no distance function.
u32 distanceSwitch(s32 type) {
    switch (type) {
        case 1: return 0xf94a94bf;
        case 2: return 0xf73624c0;
        case 3: return 0xf6e874c1;
        case 4: return 0x4cdd94c4;
        case 5: return 0xb85e74c2;
        case 6: return 0xb3dde4c3;
        default: return uColorFog::kShaderDistanceNone;
    }
}

// These types take their scale from mExponentDensity; the others take it from mStart and mEnd.
bool isExponential(s32 type) { return type == 2 || type == 3 || type == 5 || type == 6; }
}  // namespace

uColorFog::uColorFog() {
    // The table is created once and kept for the life of the fog; later curve edits only change
    // what draw renders into it.
    mpFogTable = new nDraw::Texture(kFogTableWidth, 1, 1, kFogTableFormat, nDraw::Buffer::USAGE_RENDER_TARGET, 0,
                                    nullptr, nullptr);
}

uColorFog::~uColorFog() {
    if (mpFogTable) mpFogTable->release();
    mpFogTable = nullptr;
}

VxObject* uColorFog::getFogTableProperty() const { return mpFogTable; }

void uColorFog::registerProperties(VxPropertyList* list) {
    uFog::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mDistanceType", &mDistanceType);
    list->addMember<VX_TYPE_BOOL>(this, "mRangeBase", &mRangeBase);
    list->addMember<VX_TYPE_F32>(this, "mDensity", &mDensity);
    list->addMember<VX_TYPE_F32>(this, "mExponentDensity", &mExponentDensity);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
    list->addMember<VX_TYPE_BOOL>(this, "mDiffuseBlend", &mDiffuseBlend);
    list->addMember<VX_TYPE_F32>(this, "mDiffuseBlendFactor", &mDiffuseBlendFactor);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mCurve", &mCurve, kAttrSwitch);
    list->addMember<VX_TYPE_S32>(this, "mFogColorType", &mFogColorType, kAttrSwitch);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mRCurve", &mRCurve);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mGCurve", &mGCurve);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mBCurve", &mBCurve);
    // The content is rendered by draw, so the table is shown read-only and is not saved.
    list->addAccessor<VX_TYPE_CLASSREF, &uColorFog::getFogTableProperty>(
        this, "mpFogTable", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mColor", &mColor, kAttrSwitch);
}

void uColorFog::movePassB() {
    // The base pass goes first, so the values written below are the ones that stay. Registers 2
    // and 3 and the x and y of register 1 are not touched here.
    uFog::movePassB();
    VxVector4* c = mFogParams;
    c[0] = {mColor.x, mColor.y, mColor.z, mDensity};
    c[1].z = mStart;
    // Register 1 w is the distance scale. For the range types it is one over the span: a start of
    // 100 and an end of 600 give 0.002.
    if (isExponential(mDistanceType)) {
        // The fourth power makes the setting steep: 10 gives a scale of 0.0001, and doubling the
        // setting divides the scale by 16. A larger mExponentDensity therefore means a smaller
        // scale.
        const f32 sq = mExponentDensity * mExponentDensity;
        c[1].w = 1.0f / (sq * sq);
    } else {
        // Equal distances give an infinite reciprocal, which the shaders take as
        // a fog that is full at once.
        c[1].w = 1.0f / (mEnd - mStart);
    }
    c[4].x = mDiffuseBlendFactor;
    // The screen pass's own reading of the kinds (the per-object shaders
    // take them from the switches).
    c[4].y = static_cast<f32>(mDistanceType);
    // Only colour type 1 reads the table; any other value falls back to mColor.
    c[4].z = mFogColorType == 1 ? 1.0f : 0.0f;
    c[4].w = static_cast<f32>(mHeightType);
    const ColorSwitch s = colorSwitch(mFogColorType == 1, mDistanceType == 4, mRangeBase);
    mShaderColor = s.color;
    mShaderColor2 = s.pair;
    mShaderDistance = distanceSwitch(mDistanceType);
    // With neither distance nor height fog there is nothing to colour. This has to come after
    // mShaderColor is assigned, or the choice above would overwrite it.
    if (mDistanceType == 0 && mHeightType == 0) mShaderColor = kShaderColorNoFog;
}

void uLightScatteringFog::registerProperties(VxPropertyList* list) {
    uFog::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRaylieghScattering", &mRaylieghScattering);
    list->addMember<VX_TYPE_VECTOR3>(this, "mMeiScattering", &mMeiScattering);
    list->addMember<VX_TYPE_F32>(this, "mMeiDirective", &mMeiDirective);
    list->addMember<VX_TYPE_F32>(this, "mDensity", &mDensity);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunColor", &mSunColor);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunDir", &mSunDir);
}

void uLightScatteringFog::movePassB() {
    uFog::movePassB();
    // Only the density is set in register 0; this class writes no colour there, since its colour
    // comes from the scatter registers.
    mFogParams[0].w = mDensity;
    // The normalized direction is written back to the property, so mSunDir reads as unit length
    // from here on, whatever length was set.
    mSunDir = vxNormalize3(mSunDir);
    mSunDir.w = 0.0f;
    const f32 g = mMeiDirective;
    const f32 r[3] = {mRaylieghScattering.x, mRaylieghScattering.y, mRaylieghScattering.z};
    const f32 m[3] = {mMeiScattering.x, mMeiScattering.y, mMeiScattering.z};
    const f32 sun[3] = {mSunColor.x, mSunColor.y, mSunColor.z};
    f32 s0[3], s1[3], s2[3], s3[3];
    // Despite its name this is (1 - g) squared, not 1 - g squared: g = 0.5 gives 0.25. Together
    // with -2g and 1 + g squared, stored below, it supplies the parts of a Henyey-Greenstein style
    // phase function that do not depend on the angle.
    const f32 oneMinusG2 = (1.0f - g) * (1.0f - g);
    for (int i = 0; i < 3; ++i) {
        const f32 r2 = r[i] * r[i];
        // Rayleigh scattering falls with the fourth power, so the property behaves like a
        // wavelength: doubling a channel divides its scattering by 16. Channels must not be zero,
        // because an infinite betaR makes k zero and their product in s1 NaN.
        const f32 betaR = 1.0f / (r2 * r2);
        // Mie scattering falls much more slowly, with a power of about 0.84. A channel of 1 gives
        // 0.00001; zero or negative channels give no finite value.
        const f32 betaM = 0.00001f / static_cast<f32>(std::pow(static_cast<double>(m[i]), 0.8399999737739563));
        const f32 ext = betaR + betaM;
        // Dividing by the extinction turns each coefficient into its share of the total. With
        // betaR 0.3 and betaM 0.1 the extinction is 0.4, so s1 carries 0.75 of the sun colour and
        // s2 0.25, each then scaled by its phase constant and the density.
        const f32 k = sun[i] / ext;
        s0[i] = -ext;
        s1[i] = k * kRayleighPhase * betaR * mDensity;
        s2[i] = k * kMiePhase * betaM * oneMinusG2 * mDensity;
        s3[i] = k;
    }
    // The w components carry the phase terms next to the per-channel values, so the shader layout
    // depends on this packing order.
    mScatterParams[0] = {s0[0], s0[1], s0[2], -2.0f * g};
    mScatterParams[1] = {s1[0], s1[1], s1[2], 1.0f + g * g};
    mScatterParams[2] = {s2[0], s2[1], s2[2], oneMinusG2};
    mScatterParams[3] = {s3[0], s3[1], s3[2], 0.0f};
    mScatterParams[4].x = mSunDir.x;
    mScatterParams[4].y = mSunDir.y;
    mScatterParams[4].z = mSunDir.z;
}

// ---- Drawing ----

namespace {

using namespace nFogSlots;

// An unset height map gives null, which is bound as it is.
nDraw::Texture* colorFogDeviceTexture(const rTexture* t) { return t ? t->getTexture() : nullptr; }

void bindBlock(cDraw* draw, u32 index, const VxVector4* registers, u32 count) {
    // Each register takes four floats, so a block of 5 asks for 20. When no memory comes back the
    // write is skipped.
    if (f32* b = draw->writeConstantBlock(index, 4 * count))
        for (u32 r = 0; r < count; ++r)
            b[4 * r] = registers[r].x, b[4 * r + 1] = registers[r].y, b[4 * r + 2] = registers[r].z,
                  b[4 * r + 3] = registers[r].w;
}

// The inputs every fog shares: height map and the volume textures.
void bindVolumeInputs(cDraw* draw, const uFog& fog) {
    draw->bindTexture(OBJ_HEIGHT_MAP, colorFogDeviceTexture(fog.getHeightMap()));
    draw->bindTexture(OBJ_FRONT_DEPTH, fog.mpFrontDepth);
    draw->bindTexture(OBJ_BACK_DEPTH, fog.mpBackDepth);
    draw->bindTexture(OBJ_FRONT_COPY, fog.mpFrontDepthCopy);
    draw->bindTexture(OBJ_BACK_COPY, fog.mpBackDepthCopy);
}

// The screen pass's target set: 16 at the end of its sort values for
// render type 1, 21 at the start otherwise.
void selectScreenSet(cDraw* draw, s32 renderType) {
    if (renderType == 1) {
        draw->setRenderTargetSet(16, false);
        // The low five bits of the sort word hold the target set and the rest the sort value. All
        // ones there place the pass last: for set 16 the word becomes 0xFFFFFFF0. The value is
        // replaced after the set is selected, keeping its bits.
        draw->mSortWord = (draw->mSortWord & 0x1Fu) | 0xFFFFFFE0u;
    } else {
        draw->setRenderTargetSet(21, false);
        draw->mSortWord &= 0x1Fu;
    }
}

// The quad over the current viewport, its coordinates over the scene's
// main target.
void fogQuad(cDraw* draw, const nDraw::Scene* scene) {
    const s32* c = draw->getState().renderState.viewport[0];
    // Copied first, because c points into the draw state that setViewport is about to change.
    const s32 v[4] = {c[0], c[1], c[2], c[3]};
    const nDraw::Texture* main = scene->mpRTMainTarget;
    // Without a main target the viewport's own size is used. A 960x540 viewport at the origin of a
    // 1920x1080 target covers coordinates 0 to 0.5.
    const s32 size[2] = {main ? static_cast<s32>(main->getWidth()) : v[2],
                         main ? static_cast<s32>(main->getHeight()) : v[3]};
    draw->setViewport(v);
    nScreenPass::drawScreenQuad(draw, v, v, size);
}

void screenStates(cDraw* draw, u32 blend) {
    nScreenPass::setScreenRaster(draw);
    nScreenPass::useBlendBinding(draw, blend);
    // The depth state is optional and is left unchanged when nothing is bound. The rasterizer
    // state is set after setScreenRaster so that the bound one takes effect.
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
}

// Copies the viewport of colour slot 0 into the selected set's copy and
// answers it; null when the scene works in mode 2 (no copy).
nDraw::Texture* copySceneColour(cDraw* draw, const nDraw::Scene* scene) {
    if (scene->getHDRMode() == 2) return nullptr;
    // The set is read from the sort word, so selectScreenSet has to run before this. The copy is
    // needed because the pass cannot sample the target it is writing to.
    nDraw::Texture* copy = scene->getSetResolve(draw->mSortWord & 0x1Fu);
    if (copy) draw->copyTargetToTexture(copy, 0, 0);
    return copy;
}

bool hasReadableDepth(const cDraw* draw) {
    const nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    return scene && scene->mpDepthStencilRO && scene->mpDepthTexture;
}

}  // namespace

void uColorFog::draw(cDraw* draw) {
    // The screen pass samples the scene depth, so without it nothing is recorded, not even the fog
    // table.
    if (!hasReadableDepth(draw)) return;
    nDraw::Scene* scene = draw->getScene();
    drawVolumeDepth(draw);
    bindBlock(draw, OBJ_FOG_PARAMS, mFogParams, 5);

    // The fog table: each curve evaluated by the GPU into its channel.
    const bool colours = mFogColorType == 1, amount = mDistanceType == 4;
    // Rendered only when a curve is in use; otherwise the shader choices made in movePassB do not
    // need the table.
    if (mpFogTable && (colours || amount)) {
        draw->setRenderTargetSet(0, false);
        // Puts 1000 in the sort value and keeps the set number in the low five bits.
        draw->mSortWord = (draw->mSortWord & 0x1Fu) | 1000u << 5;
        const bool pushed = draw->pushState(false);
        draw->setRenderTarget(mpFogTable->getRenderTargetView(0), nullptr, 0);
        const s32 rect[4] = {0, 0, static_cast<s32>(kFogTableWidth), 1};
        const s32 size[2] = {static_cast<s32>(kFogTableWidth), 1};
        draw->setViewport(rect);
        // White leaves 1 in every channel that no curve draws: with only the amount curve in use,
        // red, green and blue stay 1.
        const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        draw->clear(15, white, 1.0f, 0);
        screenStates(draw, OBJ_BLEND_COMPOSE);
        draw->setTechnique(kFogTableTechnique, 0);
        // The index picks both the curve and the blend binding that limits the quad to one
        // channel, so the order must stay red, green, blue, amount.
        const VxHermiteCurve* curves[4] = {colours ? &mRCurve : nullptr, colours ? &mGCurve : nullptr,
                                           colours ? &mBCurve : nullptr, amount ? &mCurve : nullptr};
        for (u32 channel = 0; channel < 4; ++channel) {
            const VxHermiteCurve* curve = curves[channel];
            if (!curve) continue;
            // Eight curve points, one register each, with x and y filled and the rest zero: 32
            // floats.
            if (f32* b = draw->writeConstantBlock(OBJ_CURVE, 32))
                for (u32 k = 0; k < 8; ++k)
                    b[4 * k] = curve->mX[k], b[4 * k + 1] = curve->mY[k], b[4 * k + 2] = 0.0f, b[4 * k + 3] = 0.0f;
            nScreenPass::useBlendBinding(draw, OBJ_BLEND_CHANNEL0 + channel);
            nScreenPass::drawScreenQuad(draw, rect, rect, size);
        }
        if (pushed) draw->popState(false);
    }

    // Type 0 has no screen pass; objects apply the fog themselves. The depth volumes and the table
    // are still recorded above, because writeFogParameters binds them.
    if (mRenderType == 0) return;
    const bool pushed = draw->pushState(false);
    draw->bindTexture(OBJ_SCENE_DEPTH, scene->mpDepthTexture);
    selectScreenSet(draw, mRenderType);
    nDraw::Texture* copy = mLegacyMode ? nullptr : copySceneColour(draw, scene);
    // When composing, the shader reads the scene copy and writes the finished colour; otherwise
    // the fog is blended over the target and no copy is bound. The blend state and the technique
    // pass below must both follow this choice.
    const bool composing = !mLegacyMode && scene->getHDRMode() != 2;
    draw->bindTexture(OBJ_SCENE_COLOUR, composing ? copy : nullptr);
    screenStates(draw, composing ? OBJ_BLEND_COMPOSE : OBJ_BLEND_BLENDED);
    draw->bindTexture(OBJ_FOG_TABLE, mpFogTable);
    bindVolumeInputs(draw, *this);
    draw->setFunction(OBJ_COLOUR, mShaderColor);
    draw->setFunction(OBJ_DISTANCE, mShaderDistance);
    draw->setFunction(OBJ_HEIGHT, mShaderHeight);
    draw->setTechnique(kScreenFogTechnique, composing ? 1 : 0);
    fogQuad(draw, scene);
    if (pushed) draw->popState(false);
}

uintptr_t uColorFog::writeFogParameters(cDraw* draw) {
    const nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const u32 set = draw ? draw->mSortWord & 0x1Fu : 0;
    // Type 0 fogs objects in any set. For type 1, sets up to 16 are left to the screen pass, so
    // only objects in later sets take the fog in their own shaders; other types never do.
    const bool applies = mRenderType == 0 || (mRenderType == 1 && set > 16 && scene && scene->mpDepthTexture);
    if (!draw) return 0;
    if (!applies) {
        // Cleared explicitly, so that choices left from an earlier fogged draw do not carry over.
        draw->setFunction(OBJ_COLOUR, 0);
        draw->setFunction(OBJ_COLOUR_PAIR, 0);
        draw->setFunction(OBJ_DIFFUSE, 0);
        return draw->getBinding(OBJ_COLOUR).mValue;
    }
    bindBlock(draw, OBJ_FOG_PARAMS, mFogParams, 5);
    // The table goes to two slots here, while the screen pass uses only the first.
    draw->bindTexture(OBJ_FOG_TABLE, mpFogTable);
    draw->bindTexture(OBJ_FOG_LOOKUP, mpFogTable);
    bindVolumeInputs(draw, *this);
    draw->setFunction(OBJ_COLOUR, mShaderColor);
    draw->setFunction(OBJ_COLOUR_PAIR, mShaderColor2);
    draw->setFunction(OBJ_HEIGHT_PAIR, mShaderHeight2);
    draw->setFunction(OBJ_DISTANCE, mShaderDistance);
    draw->setFunction(OBJ_HEIGHT, mShaderHeight);
    draw->setFunction(OBJ_DIFFUSE, mDiffuseBlend ? cDraw::shaderObjectId(kDiffuseBlend) : 0);
    // Read after the choice is set, so the caller gets the colour function now in force.
    return draw->getBinding(OBJ_COLOUR).mValue;
}

void uLightScatteringFog::draw(cDraw* draw) {
    if (!hasReadableDepth(draw)) return;
    drawVolumeDepth(draw);
    // As with the colour fog, type 0 stops after the volume depths that object shading needs.
    if (mRenderType == 0) return;
    nDraw::Scene* scene = draw->getScene();
    const bool pushed = draw->pushState(false);
    draw->bindTexture(OBJ_SCENE_DEPTH, scene->mpDepthTexture);
    selectScreenSet(draw, mRenderType);
    nDraw::Texture* copy = copySceneColour(draw, scene);
    bindBlock(draw, OBJ_SCATTER_PARAMS, mScatterParams, 5);
    bindBlock(draw, OBJ_FOG_PARAMS, mFogParams, 5);
    bindVolumeInputs(draw, *this);
    draw->setFunction(OBJ_HEIGHT, mShaderHeight);
    // One quad is enough when the shader can read the scene colour: it dims it and adds the
    // scattered light in one step. Otherwise blending does this in two quads.
    if (!mLegacyMode && scene->getHDRMode() != 2) {
        draw->bindTexture(OBJ_SCENE_COLOUR, copy);
        screenStates(draw, OBJ_BLEND_COMPOSE);
        draw->setTechnique(kScatterTechnique, 0);
        fogQuad(draw, scene);
    } else {
        // Extinction first (multiplied into the image), then the
        // in-scattered light (blended over it).
        const nDraw::Texture* target = scene->getSetTexture(mRenderType == 1 ? 17 : 21, 0);
        const u32 format = target ? target->getFormat() : 0;
        // A missing target counts as format 0, so not as a float target. Pass 2 is used only
        // outside legacy mode, which in this branch means mode 2, and with a target that is not
        // float; everything else takes pass 1.
        const bool floatTarget = format == 2 || format == 38;
        screenStates(draw, OBJ_BLEND_FIRST);
        draw->setTechnique(kScatterTechnique, !mLegacyMode && !floatTarget ? 2 : 1);
        fogQuad(draw, scene);
        // Has to come after the extinction quad: light blended in earlier would be dimmed by that
        // multiplication too.
        screenStates(draw, OBJ_BLEND_BLENDED);
        draw->setTechnique(kScatterTechnique, 3);
        fogQuad(draw, scene);
    }
    if (pushed) draw->popState(false);
}

uintptr_t uLightScatteringFog::writeFogParameters(cDraw* draw) {
    if (!draw) return 0;
    const u32 set = draw->mSortWord & 0x1Fu;
    // The same rule as for the colour fog, but without asking for a scene depth texture.
    const bool applies = mRenderType == 0 || (mRenderType == 1 && set > 16);
    if (applies) {
        bindBlock(draw, OBJ_SCATTER_PARAMS, mScatterParams, 5);
        bindBlock(draw, OBJ_FOG_PARAMS, mFogParams, 5);
        bindVolumeInputs(draw, *this);
        draw->setFunction(OBJ_COLOUR, kScatterColour);
        draw->setFunction(OBJ_COLOUR_PAIR, kScatterColourPair);
        draw->setFunction(OBJ_HEIGHT, mShaderHeight);
        draw->setFunction(OBJ_HEIGHT_PAIR, mShaderHeight2);
    } else {
        draw->setFunction(OBJ_COLOUR, 0);
        draw->setFunction(OBJ_COLOUR_PAIR, 0);
    }
    // This fog has no diffuse blend, so the slot is cleared in both cases and a colour fog's
    // choice cannot linger.
    draw->setFunction(OBJ_DIFFUSE, 0);
    return draw->getBinding(OBJ_COLOUR).mValue;
}
