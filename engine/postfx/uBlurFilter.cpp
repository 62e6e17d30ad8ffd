/*
 * Runs the blur as three stages inside one draw call: a reduction into the first of two work
 * textures, blur rounds between the two, and a composite back onto the target the colour came
 * from. The constructor makes the textures once from the screen size, and draw gives up when
 * either is missing. Type 2 swaps the plain reduction for one set up by writeSphereMask. The
 * stages reuse the same binding slots, so a stage must bind its own inputs before it draws.
 */
#include "engine/postfx/uBlurFilter.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"
#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(uBlurFilter, uFilter, 0);

namespace {

// Pass variants of the screen-pass program and the keys they are bound with.
constexpr u32 kSphereDown = 2154, kSphereDownKey = 0x9082686Au;
constexpr u32 kBlurComposite = 2155, kBlurCompositeKey = 0x6B5A986Bu;
constexpr u32 kSphereNear = 2151, kSphereNearKey = 0x0C6DD867u;
constexpr u32 kSphereAlpha = 2153, kSphereAlphaKey = 0x15AD1869u;

void bindBlurVariant(cDraw* draw, u32 slot, u32 entry, u32 key) {
    if (const cDraw::Binding* b = draw->getDefaultBinding(entry)) draw->setBinding(slot, b->mValue, key);
}

bool isKind(u32 index, u32 kind) {
    const sShader2* shader = sShader2::getInstance();
    return shader && shader->getObjectKind(index) == kind;
}

void useBlend(cDraw* draw, u32 object) {
    // The kind check guards the cast: a binding's value is a raw word, and reading it as a
    // BlendState pointer is valid only for a blend object. On any other kind, or without a shader
    // system, the current blend state stays.
    if (!isKind(object, rShader2::KIND_BLEND)) return;
    draw->setBlendState(reinterpret_cast<nDraw::BlendState*>(draw->getBinding(object).mValue));
    draw->setBlendFactor(0xFFFFFFFFu);
}

void useDepth(cDraw* draw, u32 object, u32 stencil) {
    // The stencil reference changes together with the state, so a rejected object leaves both as
    // they were.
    if (!isKind(object, rShader2::KIND_DEPTH_STENCIL)) return;
    draw->setDepthStencilState(reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(object).mValue));
    draw->setStencilRef(stencil);
}

}  // namespace

uBlurFilter::uBlurFilter() {
    mPriority = 4129;
    const sRender* render = sRender::getInstance();
    // Halves round down, so 1366x767 gives 683x383. Without a render system, or with a side below
    // 2, no texture is made and draw returns early.
    const s32 w = render ? static_cast<s32>(render->mScreenSize.w) / 2 : 0;
    const s32 h = render ? static_cast<s32>(render->mScreenSize.h) / 2 : 0;
    const u32 format = render && render->mSRGBEnable ? 9 : 7;
    if (w > 0 && h > 0)
        for (nDraw::Texture*& t : mpTempTexture)
            t = new nDraw::Texture(static_cast<u32>(w), static_cast<u32>(h), 1, 1, format,
                                   nDraw::Buffer::USAGE_RENDER_TARGET, nDraw::Texture::MISC_SCREEN_RELATIVE, nullptr,
                                   nullptr);
}

uBlurFilter::~uBlurFilter() {
    for (nDraw::Texture*& t : mpTempTexture) {
        if (t) t->release();
        t = nullptr;
    }
}

void uBlurFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBlendStateType", &mBlendStateType);
    list->addMember<VX_TYPE_U32>(this, "mType", &mType);
    list->addMember<VX_TYPE_U32>(this, "mBlurCount", &mBlurCount);
    list->addMember<VX_TYPE_F32>(this, "mBlurParam", &mBlurParam);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mColor);
    list->addMember<VX_TYPE_S32>(this, "mStencilID", &mStencilID);
    list->addMember<VX_TYPE_BOOL>(this, "mUseAlphaMask", &mUseAlphaMask);
    list->addMember<VX_TYPE_F32>(this, "mAttenuation", &mAttenuation);
    list->addMember<VX_TYPE_F32>(this, "mNearDistance", &mNearDistance);
    list->addMemberArray<VX_TYPE_SPHERE>(this, "mSpheres", mSpheres);
}

u32 uBlurFilter::colourWord() const {
    const f32 c[4] = {mColor.x, mColor.y, mColor.z, mColor.w};
    u32 word = 0;
    for (u32 k = 0; k < 4; ++k) {
        // Clamps to 0..255 and truncates; the test on v also turns a NaN into 0. The colour (1,
        // 0.5, 0, 1) gives bytes 255, 127, 0, 255 and the word 0xFF007FFF.
        const f32 v = c[k] > 1.0f ? 255.0f : c[k] * 255.0f;
        const u32 byte = v > 0.0f ? static_cast<u32>(v) : 0u;
        word |= (byte & 0xFFu) << (8 * k);
    }
    return word;
}

u32 uBlurFilter::writeSphereMask(cDraw* draw) {
    u32 rows = 0;
    if (f32* block = draw->writeConstantBlock(OBJ_SPHERES)) {
        // Accepted spheres are packed from row 0 without gaps, so rows is both the next free row
        // and the count that picks the preset shader. Without a block the count is 0 and the
        // variants below are still bound.
        for (const VxVector4& s : mSpheres) {
            if (!(s.w > kVxEpsilon) || draw->cullSphere(s) == 0) continue;
            const f32 r = s.w <= 0.000001f ? 0.000001f : s.w;
            f32* row = block + 4 * rows++;
            row[0] = s.x, row[1] = s.y, row[2] = s.z, row[3] = 1.0f / r;
        }
        // Four spheres of four floats fill at most block[0] to block[15], so these two never
        // overlap them. The floor keeps the reciprocal finite: a distance of 0 gives 10000.
        block[32] = 1.0f / (mNearDistance > 0.0001f ? mNearDistance : 0.0001f);
        block[33] = mAttenuation;
    }
    nScreenPass::setPresetShader(draw, rows);
    if (mNearDistance > kVxEpsilon)
        bindBlurVariant(draw, OBJ_SPHERE_DISTANCE, kSphereNear, kSphereNearKey);
    else
        draw->bindDefault(OBJ_SPHERE_DISTANCE, OBJ_SPHERE_DISTANCE);
    // Needs an ID above 0, while the composite in draw stencils from 0 upwards, so ID 0 leaves the
    // mask at its default.
    if (mUseAlphaMask && mStencilID > 0)
        bindBlurVariant(draw, OBJ_SPHERE_ALPHA, kSphereAlpha, kSphereAlphaKey);
    else
        draw->bindDefault(OBJ_SPHERE_ALPHA, OBJ_SPHERE_ALPHA);
    bindBlurVariant(draw, OBJ_PASS_VARIANT, kSphereDown, kSphereDownKey);
    return rows;
}

void uBlurFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const sRender* render = sRender::getInstance();
    if (!scene || (render && render->getStereo())) return;
    if (!selectPassTarget(draw)) return;
    const u32 set = draw->mSortWord & 0x1Fu;
    nDraw::Texture* colour = scene->getSetTexture(set, 0);
    nDraw::Texture* depth = scene->mpDepthTexture;
    nDraw::DepthStencilView* setDepth = scene->getDepthTarget(set);
    // These exits come before pushState, so none of them leaves a pushed state behind.
    if (!colour || !depth || !mpTempTexture[0] || !mpTempTexture[1]) return;

    u32 width = 0, height = 0;
    sCamera::getTargetSize(draw, &width, &height);
    const s32 size[2] = {static_cast<s32>(width), static_cast<s32>(height)};
    draw->bindDefault(OBJ_INPUT_SAMPLER, OBJ_INPUT_SAMPLER);
    const bool pushed = draw->pushState(false);
    setScreenRaster(draw);
    useDepth(draw, OBJ_DEPTH, 0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    useBlend(draw, OBJ_BLEND);

    s32 v[4], vh[4];
    f32 clamp[4];
    halfViewport(draw, width, height, v, vh, clamp);

    // The half-size reduction of the set's colour.
    draw->setRenderTarget(mpTempTexture[0]->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_INPUT_A, colour);
    draw->bindTexture(OBJ_INPUT_B, depth);
    draw->setTechnique(kScreenPassTechnique, 0);
    draw->bindDefault(OBJ_DOWN_SWITCH, OBJ_DOWN_SWITCH);
    if (mType == 2)
        writeSphereMask(draw);
    else
        draw->bindDefault(OBJ_PASS_VARIANT, OBJ_PASS_VARIANT);
    f32 all;
    const u32 ones = 0xFFFFFFFFu;
    // The draw call carries a packed colour in an f32, so the bits are copied; a numeric
    // conversion would give 4294967296.0 instead of four bytes of 255.
    std::memcpy(&all, &ones, 4);
    drawScreenPassEx(draw, vh, v, size, all, clamp[0], clamp[1], clamp[2], clamp[3]);

    // The blur rounds over the two work targets.
    draw->bindDefault(OBJ_INPUT_SAMPLER, OBJ_SAMPLER_BLUR);
    drawSeparableBlur(draw, mpTempTexture, vh, clamp, mBlurCount, mBlurParam);

    // Back over the set's colour.
    draw->setRenderTarget(scene->getTargetTexture(set, 0), setDepth, 0);
    draw->setTechnique(kScreenPassTechnique, 0);
    draw->bindDefault(OBJ_INPUT_SAMPLER, OBJ_SAMPLER_BLUR);
    // A type outside the table keeps the blend state already set, which also keeps the index in
    // range. The default type 1 selects object 374.
    if (mBlendStateType < kBlendStates) useBlend(draw, kBlendObjects[mBlendStateType]);
    draw->bindTexture(OBJ_INPUT_A, mpTempTexture[0]);
    draw->bindTexture(OBJ_INPUT_C, mUseAlphaMask ? colour : nullptr);
    bindBlurVariant(draw, OBJ_PASS_VARIANT, kBlurComposite, kBlurCompositeKey);
    // A negative ID keeps the depth state set at the start. The reference is the low byte of the
    // ID, so 300 becomes 44.
    if (mStencilID >= 0) useDepth(draw, OBJ_DEPTH_STENCIL, static_cast<u32>(mStencilID) & 0xFFu);
    const u32 word = colourWord();
    f32 w;
    std::memcpy(&w, &word, 4);
    drawScreenPassEx(draw, v, v, size, w, 0.0f, 0.0f, 1.0f, 1.0f);
    if (pushed) draw->popState(false);
}
