/*
 * Darkens the ambient light of a scene from its depth buffer, at a local and a global scale, and
 * can add an indirect colour bounce. For each scale the draw makes linear depth, then normals from
 * it, then occlusion, then a two-way blur; one composite writes both results into the ambient
 * mask. The local scale has to run first, because the global one may read or reuse its maps. The
 * bounce comes last: it reuses the depth and normal maps but overwrites the occlusion maps. The
 * passes take their area from the current viewport, and settings that change the maps rebuild them
 * at once.
 */
#include "engine/postfx/uAmbientOcclusionFilter.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(uAmbientOcclusionFilter, uFilter, 0);

namespace {

constexpr u32 kAttrWork = 0x30000;
constexpr u32 kMarkedMisc = 0xB0F002u;
constexpr u32 kFormatColour = 7, kFormatFloat = 14, kFormatDepthStencil = 15;
// Set numbers fill the low five bits of the sort word and the priority starts at bit 5, so a set
// must stay below 32. Set 10 with priority 1 gives 10 + 32 = 42.
constexpr u32 kAmbientSet = 10, kBounceSet = 20, kBounceCompositeSet = 22;
// The most negative finite f32, written to the linear depth maps outside the viewport.
constexpr f32 kFarBelow = -3.4028235e38f;

// Pass variants of slot 1196 and the stage entries, with their key words.
struct Variant {
    // The two numbers are handed to bindVariant as a pair, so an entry must not be changed without
    // its key.
    u32 entry, key;
};
constexpr Variant kComposite{2103, 0x2B1B0837u}, kBounceComposite{2104, 0xF8DD8838u};
constexpr Variant kDepthCopy{2089, 0x0B8BD829u}, kDepthStencilDown{2087, 0x4425B827u},
    kLinearDepthDown{2088, 0x8F4A0828u};
constexpr Variant kWeightedAcross{1900, 0xAA7F576Cu}, kWeightedDown{1901, 0x59A9676Du};
constexpr Variant kPlainAcross{1893, 0xF83FF765u}, kPlainDown{1894, 0x0BE9C766u};
constexpr Variant kIntensityTable{1899, 0x0E4F276Bu};
constexpr Variant kWeightedStage{1898, 0xA021E76Au}, kPlainStage{1896, 0x3D2A0768u};
constexpr Variant kOcclusionStage{2094, 0x62BD082Eu};
constexpr u32 kSamplerBlur = 360;

void variant(cDraw* draw, u32 slot, const Variant& v) { nScreenPass::bindVariant(draw, slot, v.entry, v.key); }

// Points into the live state of the context. A pass that sets a viewport while it still needs the
// old one takes a copy first.
const s32* currentViewport(const cDraw* draw) { return draw->getState().renderState.viewport[0]; }

void copyRect(s32 out[4], const s32 in[4]) {
    for (u32 k = 0; k < 4; ++k) out[k] = in[k];
}

// Every coordinate times 1/d, truncated toward zero.
void divideRect(s32 out[4], const s32 in[4], u32 d) {
    // A divisor of 0 counts as 1. With d = 4 the rectangle {0, 0, 1282, 720} becomes {0, 0, 320,
    // 180}, as 320.5 loses its fraction.
    const f32 scale = 1.0f / static_cast<f32>(d ? d : 1);
    for (u32 k = 0; k < 4; ++k) out[k] = static_cast<s32>(static_cast<f32>(in[k]) * scale);
}

// A missing texture reports 0 by 0, so a caller that divides by the size has to guard against it.
void textureSize(const nDraw::Texture* t, s32 size[2]) {
    size[0] = t ? static_cast<s32>(t->getWidth()) : 0;
    size[1] = t ? static_cast<s32>(t->getHeight()) : 0;
}

// Binds the texture without a depth buffer. On false the previous target is still bound, so the
// caller must not go on to draw. Methods with a parameter of the same name call it as ::target.
bool target(cDraw* draw, nDraw::Texture* t) {
    nDraw::RenderTargetView* view = t ? t->getRenderTargetView(0) : nullptr;
    if (!view) return false;
    draw->setRenderTarget(view, nullptr, 0);
    return true;
}

void clearOutside(cDraw* draw, f32 r, f32 g, f32 b, f32 a) {
    const f32 colour[4] = {r, g, b, a};
    draw->clearOutsideViewport(15, colour, 1.0f, 0);
}

void screenPassState(cDraw* draw) { nScreenPass::useScreenStates(draw, uAmbientOcclusionFilter::OBJ_BLEND); }

// Puts the default screen stage back as well, so a pass binds its own variant after this call.
void screenProgram(cDraw* draw) {
    draw->setTechnique(uAmbientOcclusionFilter::kScreenPassTechnique, 0);
    draw->bindDefault(uAmbientOcclusionFilter::OBJ_SCREEN_STAGE, uAmbientOcclusionFilter::OBJ_SCREEN_STAGE);
}

// A work texture: named ones share their device texture with any of the
// same owner, name and description.
nDraw::Texture* makeTexture(u32 w, u32 h, u32 format, u32 misc, const char* owner, const char* name) {
    // A screen size of zero, or one smaller than the divisor, leaves the map null. The passes cope
    // with that, because they skip a target they cannot bind.
    if (w == 0 || h == 0) return nullptr;
    if (owner)
        return new nDraw::Texture(
            nDraw::Texture::PoolDesc{owner, name, w, h, 1, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, misc});
    return new nDraw::Texture(w, h, 1, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, misc, nullptr, nullptr);
}

}  // namespace

uAmbientOcclusionFilter::uAmbientOcclusionFilter() {
    // Used for the sort word of the bounce composite; the occlusion passes use a fixed priority of
    // 1.
    mPriority = 1000;
    buildKernel();
    rebuildTargets();
}

uAmbientOcclusionFilter::~uAmbientOcclusionFilter() { releaseTargets(); }

// Settings that decide the work maps or the kernel go through accessors, so that a change rebuilds
// them. The plain members are read again during the draw and need no such step.
void uAmbientOcclusionFilter::registerProperties(VxPropertyList* list) {
    using C = uAmbientOcclusionFilter;
    uFilter::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &C::getResolution, &C::setResolution>(this, "mResolution");
    list->addMember<VX_TYPE_F32>(this, "mDistanceDispersion", &mDistanceDispersion);
    list->addMember<VX_TYPE_F32>(this, "mIntensityDispersion", &mIntensityDispersion);
    list->addMember<VX_TYPE_U32>(this, "mBlurTapNum", &mBlurTapNum);
    list->addAccessor<VX_TYPE_BOOL, &C::getUseBackFace, &C::setUseBackFace>(this, "UseBackFace");
    list->addMember<VX_TYPE_U32>(this, "mAmbientMaskGroup", &mAmbientMaskGroup);
    list->addMember<VX_TYPE_F32>(this, "mIntensity", &mIntensity);
    list->addAccessor<VX_TYPE_BOOL, &C::getIndirectBounce, &C::setIndirectBounce>(this, "IndirectBounce");
    list->addMember<VX_TYPE_F32>(this, "mBounceIntensity", &mBounceIntensity);
    list->addAccessor<VX_TYPE_U32, &C::getOccluderNum, &C::setOccluderNum>(this, "mOccluderNum");
    list->addMember<VX_TYPE_F32>(this, "mLocalSpaceOccRadius", &mLocalSpaceOccRadius);
    list->addMember<VX_TYPE_F32>(this, "mLocalSpaceFallOff", &mLocalSpaceFallOff);
    list->addMember<VX_TYPE_F32>(this, "mGlobalSpaceOccRadius", &mGlobalSpaceOccRadius);
    list->addMember<VX_TYPE_F32>(this, "mGlobalSpaceFallOff", &mGlobalSpaceFallOff);
    list->addMember<VX_TYPE_F32>(this, "mMaxRadius", &mMaxRadius);
    list->addMember<VX_TYPE_F32>(this, "mOccDecayRatio", &mOccDecayRatio);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLocalSpaceMap", &mpLocalSpaceMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpGlobalSpaceMap", &mpGlobalSpaceMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLocalNormalMap", &mpLocalNormalMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpGlobalNormalMap", &mpGlobalNormalMap, kAttrWork);
}

// ---- Settings and work textures ----

void uAmbientOcclusionFilter::setResolution(u32 value) {
    // Scales past the table have no work sizes: the last one stands for them.
    if (value >= kResolutionNum) value = kResolutionNum - 1;
    // Compared after the clamp, so setting the same out-of-range value twice does not rebuild the
    // textures a second time.
    if (value == mResolution) return;
    mResolution = value;
    rebuildTargets();
}

void uAmbientOcclusionFilter::setUseBackFace(bool value) {
    if (value == mUseBackFace) return;
    mUseBackFace = value;
    rebuildTargets();
}

void uAmbientOcclusionFilter::setIndirectBounce(bool value) {
    if (value == mIndirectBounce) return;
    // The bounce adds the half-size normal maps and also decides whether the local maps may be
    // shared by name, hence the full rebuild.
    mIndirectBounce = value;
    rebuildTargets();
}

void uAmbientOcclusionFilter::setOccluderNum(u32 value) {
    // Values above the table size are cut to it. The kernel depends on the count in its angles
    // too, so the rows are computed again, not just more or fewer of them used.
    mOccluderNum = value < kKernelRows ? value : kKernelRows;
    buildKernel();
}

void uAmbientOcclusionFilter::releaseTargets() {
    using nScreenPass::releaseTexture;
    // A new work map must be added to this list. rebuildTargets assigns only the maps the settings
    // call for, and the drawing code tells by a null pointer that a scale has no map of its own.
    for (nDraw::Texture** t :
         {&mpLocalSpaceMap, &mpLocalDepthMap, &mpLocalNormalMap, &mpLocalHalfNormalMap, &mpGlobalSpaceMap,
          &mpGlobalDepthMap, &mpGlobalNormalMap, &mpGlobalHalfNormalMap, &mpTempDepthMap, &mpLocalTempMap,
          &mpGlobalTempMap, &mpIntensityTable, &mpLocalBackDepthMap, &mpGlobalBackDepthMap})
        releaseTexture(*t);
}

void uAmbientOcclusionFilter::rebuildTargets() {
    releaseTargets();
    const sRender* render = sRender::getInstance();
    // Without a renderer both sizes are 0 and the screen-sized maps stay null; the intensity table
    // has a fixed size and is still made.
    const u32 w = render ? render->mScreenSize.w : 0, h = render ? render->mScreenSize.h : 0;
    const Scale& s = kScales[mResolution < kResolutionNum ? mResolution : kResolutionNum - 1];
    // Integer division drops the remainder: a 1280 by 720 screen with divisor 4 gives 320 by 180.
    const u32 lw = w / s.local, lh = h / s.local, gw = w / s.global, gh = h / s.global;
    constexpr u32 screen = nDraw::Texture::MISC_SCREEN_RELATIVE;
    // The local maps are shared by name only below full size and without
    // the bounce, which writes into them.
    const bool shared = s.local > 1 && !mIndirectBounce;
    const char* local = shared ? "SSAO Local" : nullptr;

    // Passing no owner keeps the two result maps private to this filter, whatever the sharing of
    // the others.
    mpLocalSpaceMap = makeTexture(lw, lh, kFormatColour, screen, nullptr, nullptr);
    mpGlobalSpaceMap = makeTexture(gw, gh, kFormatColour, screen, nullptr, nullptr);
    mpLocalDepthMap = makeTexture(lw, lh, kFormatFloat, screen, local, "LocalLinearDepthMap");
    mpLocalNormalMap = makeTexture(lw, lh, kFormatColour, kMarkedMisc, local, "LocalNormalMap");
    mpLocalTempMap = makeTexture(lw, lh, kFormatColour, screen, local, "LocalTempMap");
    // Without its own maps the global scale works from the local depth, normal and temporary maps,
    // so these pointers stay null.
    if (s.ownGlobal) {
        mpGlobalDepthMap = makeTexture(gw, gh, kFormatFloat, screen, "SSAO Global", "GlobalLinearDepthMap");
        mpGlobalNormalMap = makeTexture(gw, gh, kFormatColour, kMarkedMisc, "SSAO Global", "GlobalNormalMap");
        mpGlobalTempMap = makeTexture(gw, gh, kFormatColour, screen, "SSAO Global", "GlobalTempMap");
    }
    if (mIndirectBounce) {
        // Half the size of the scale's own normal map, not of the screen.
        mpLocalHalfNormalMap = makeTexture(lw / 2, lh / 2, kFormatColour, kMarkedMisc, nullptr, nullptr);
        if (s.ownGlobal)
            mpGlobalHalfNormalMap = makeTexture(gw / 2, gh / 2, kFormatColour, kMarkedMisc, nullptr, nullptr);
    }
    // A quarter-size local map is reached in two halving steps, and this holds the step at half
    // the screen size.
    if (s.local == 4) mpTempDepthMap = makeTexture(w / 2, h / 2, kFormatFloat, screen, "SSAO Local", "TempDepthMap");
    mpIntensityTable = new nDraw::Texture(kIntensityTableWidth, 1, 1, kFormatColour, nDraw::Buffer::USAGE_RENDER_TARGET,
                                          0, nullptr, nullptr);
    // Made from the setting alone. Whether they are filled and read depends on the scene as well,
    // see hasBackFaces.
    if (mUseBackFace) {
        mpLocalBackDepthMap = makeTexture(lw, lh, kFormatFloat, screen, nullptr, nullptr);
        if (s.ownGlobal) mpGlobalBackDepthMap = makeTexture(gw, gh, kFormatFloat, screen, nullptr, nullptr);
    }
}

void uAmbientOcclusionFilter::buildKernel() {
    // Rows past the count stay zero. With a count of 0 the loop below does not run, so there is no
    // division by zero.
    for (VxVector4& row : mKernel) row = {0.0f, 0.0f, 0.0f, 0.0f};
    const u32 n = mOccluderNum < kKernelRows ? mOccluderNum : kKernelRows;
    for (u32 i = 0; i < n; ++i) {
        const f32 t = static_cast<f32>(i) / static_cast<f32>(n);
        // Unit directions spiral up around the y axis: a rises from 30 degrees towards 90 and b
        // makes two and a half turns; 0.0055555557 is 1 / 180. For n = 4, row 0 is (0.866, 0.5,
        // 0). Row 2 has t = 0.5, so a is 60 degrees and b is 450, which gives (0, 0.866, 0.5).
        const f32 a = (30.0f + 60.0f * t) * kVxPi * 0.0055555557f;
        const f32 b = 5.0f * kVxPi * t;
        mKernel[i] = {std::cos(b) * std::cos(a), std::sin(a), std::sin(b) * std::cos(a), 1.0f};
    }
}

// ---- Drawing ----

bool uAmbientOcclusionFilter::hasBackFaces(const cDraw* draw) const {
    const nDraw::Scene* scene = draw->getScene();
    // The setting and the scene's own back-face depth must both be there. The occlusion and bounce
    // passes use the answer to choose their technique pass.
    return mUseBackFace && scene && scene->mpBackFaceDepthStencil;
}

void uAmbientOcclusionFilter::setSamplingParams(cDraw* draw, const s32 r[4], u32 w, u32 h, f32 radius, f32 fallOff) {
    const f32 fw = static_cast<f32>(w), fh = static_cast<f32>(h);
    if (f32* b = draw->writeConstantBlock(OBJ_CLAMP)) {
        // Samples are kept one pixel inside the viewport. For {0, 0, 320, 180} in a map of that
        // size, x runs from 1 / 320 = 0.003125 to 319 / 320 = 0.996875. blurOcclusion writes its
        // own clamp into the same block, so this has to be called again before the next occlusion
        // or bounce pass.
        b[0] = static_cast<f32>(r[0] + 1) / fw;
        b[1] = static_cast<f32>(r[1] + 1) / fh;
        b[2] = static_cast<f32>(r[2] - 1) / fw;
        b[3] = static_cast<f32>(r[3] - 1) / fh;
    }
    // The block takes 162 floats, and the last index written below is 161. The kernel rows come
    // first and must end before index 132, where the view constants start.
    if (f32* b = draw->writeConstantBlock(OBJ_SAMPLING, 162)) {
        const u32 n = mOccluderNum < kKernelRows ? mOccluderNum : kKernelRows;
        for (u32 i = 0; i < n; ++i) {
            b[4 * i] = mKernel[i].x, b[4 * i + 1] = mKernel[i].y;
            b[4 * i + 2] = mKernel[i].z, b[4 * i + 3] = mKernel[i].w;
        }
        const VxMatrix& m4 = *draw->getViewMatrix4();
        // The row vector (1, 1, 0, 1) times the matrix. Only the ratios of x and y to z are used,
        // so no division by w is needed: it would cancel out.
        const f32 cx = m4.m[0][0] + m4.m[1][0] + m4.m[3][0];
        const f32 cy = m4.m[0][1] + m4.m[1][1] + m4.m[3][1];
        const f32 cz = m4.m[0][2] + m4.m[1][2] + m4.m[3][2];
        const f32 kx = cx / cz, ky = cy / cz;
        b[132] = kx;
        b[133] = ky;
        // The span from -kx to kx spread over the viewport's width, so the step for one pixel.
        // With kx = 1 and 320 pixels it is 0.00625.
        b[134] = kx * 2.0f / static_cast<f32>(r[2] - r[0]);
        b[135] = ky * 2.0f / static_cast<f32>(r[3] - r[1]);
        const VxMatrix& p = *draw->getProjectionMatrix();
        const f32* screen = draw->getScreenBlock();
        const f32 s[4] = {screen ? screen[0] : 0.0f, screen ? screen[1] : 0.0f, screen ? screen[2] : 0.0f,
                          screen ? screen[3] : 0.0f};
        b[136] = -(p.m[0][0] * s[2]);
        b[137] = -(s[3] * p.m[1][1]);
        b[138] = s[2] * s[0];
        b[139] = s[1] * s[3];
        VxMatrix t = vxIdentity();
        // Shifts z by -1 / 65536 of w. It stands between the projection and the second matrix, so
        // the shift acts on projected depth; the order of the two products matters.
        t.m[3][2] = -0.0000152587890625f;
        const VxMatrix ptm = vxMul(vxMul(p, t), m4);
        for (u32 row = 0; row < 4; ++row)
            for (u32 col = 0; col < 4; ++col) b[140 + 4 * row + col] = ptm.m[row][col];
        b[156] = radius;
        b[157] = mOccDecayRatio;
        b[158] = 1.0f / fallOff;
        b[159] = 1.0f / static_cast<f32>(n);
        b[160] = kx * mMaxRadius;
        b[161] = mMaxRadius / b[134];
    }
    if (f32* b = draw->writeConstantBlock(OBJ_SAMPLING_EXTRA)) b[0] = 0.0f;
}

void uAmbientOcclusionFilter::draw(cDraw* draw) {
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    // Nothing is recorded or changed without a scene, its depth texture and the texture of the
    // ambient set.
    if (!scene || !scene->mpDepthTexture || !scene->getSetTexture(kAmbientSet, 0)) return;
    nDraw::RenderTargetView* mask = scene->getTargetTexture(kAmbientSet, 0);
    if (!mask) return;
    draw->setRenderTargetSet(kAmbientSet, false);
    draw->mSortWord = kAmbientSet | 1u << 5;
    // Turns the largest radius into pixels, so it must follow the line that sets b[134]. With a
    // step of 0.00625 a radius of 0.1 becomes 16 pixels.
    s32 v[4];
    // Copied because the passes below replace the viewport, and the composite needs the full one
    // again.
    copyRect(v, currentViewport(draw));
    nScreenPass::setPresetShader(draw, mOccluderNum);

    // The table comes before the scales because their blur reads it, and the local scale before
    // the global one because that may take its depth from the local maps.
    drawIntensityTable(draw);
    drawOcclusionScale(draw, false, v);
    drawOcclusionScale(draw, true, v);

    // The composite into the ambient mask's group.
    const bool pushed = draw->pushState(false);
    draw->setRenderTarget(mask, nullptr, 0);
    // The blend objects of the four groups must have consecutive ids, since the group is added to
    // the first one. A group of 4 or more uses the last, so 7 becomes 3.
    const u32 group = mAmbientMaskGroup < 4 ? mAmbientMaskGroup : 3;
    nScreenPass::useScreenStates(draw, OBJ_BLEND_MASK_GROUP0 + group);
    screenProgram(draw);
    variant(draw, OBJ_PASS_VARIANT, kComposite);
    draw->bindTexture(OBJ_LOCAL_MAP, mpLocalSpaceMap);
    draw->bindTexture(OBJ_GLOBAL_MAP, mpGlobalSpaceMap);
    draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
    if (f32* b = draw->writeConstantBlock(OBJ_COMPOSITE)) {
        b[0] = mIntensity;
        b[1] = mBounceIntensity;
    }
    s32 source[4], size[2];
    compositeSource(draw, v, source, size);
    draw->setViewport(v);
    nScreenPass::drawScreenQuad(draw, v, source, size);
    if (pushed) draw->popState(false);

    // Must follow the composite: the bounce draws over the two occlusion maps that the composite
    // has just read.
    if (mIndirectBounce) drawBounce(draw, v);
}

// Gives the rectangle v in the pixels of a work map, together with that map's size. The global
// depth map is preferred and the local one stands in when the global scale has none.
void uAmbientOcclusionFilter::compositeSource(const cDraw* draw, const s32 v[4], s32 source[4], s32 size[2]) const {
    u32 rw = 0, rh = 0;
    sCamera::getTargetSize(draw, &rw, &rh);
    const nDraw::Texture* map = mpGlobalDepthMap ? mpGlobalDepthMap : mpLocalDepthMap;
    f32 r = 1.0f;
    if (map && map->getWidth()) {
        textureSize(map, size);
        // The ratio of the widths serves both axes. A target 1280 wide and a map 320 wide give r =
        // 4, so {0, 0, 1280, 720} becomes {0, 0, 320, 180}.
        r = static_cast<f32>(rw) / static_cast<f32>(map->getWidth());
    } else {
        size[0] = static_cast<s32>(rw), size[1] = static_cast<s32>(rh);
    }
    // A target width of 0 would make r zero; the rectangle is then left unscaled.
    const f32 scale = r > 0.0f ? 1.0f / r : 1.0f;
    for (u32 k = 0; k < 4; ++k) source[k] = static_cast<s32>(static_cast<f32>(v[k]) * scale);
}

// Fills a strip one pixel high from mIntensityDispersion, so a change of that setting takes effect
// at the next draw. blurOcclusion reads it in place of computing the weights itself.
void uAmbientOcclusionFilter::drawIntensityTable(cDraw* draw) {
    const bool pushed = draw->pushState(false);
    if (f32* b = draw->writeConstantBlock(OBJ_TABLE_PARAM)) b[0] = mIntensityDispersion;
    variant(draw, OBJ_SCREEN_COLOUR, kIntensityTable);
    // The table reads nothing: no input left from earlier passes keys it.
    draw->bindTexture(OBJ_INPUT_A, nullptr);
    draw->setTechnique(kScreenTechnique, 0);
    if (target(draw, mpIntensityTable)) {
        screenPassState(draw);
        const s32 rect[4] = {0, 0, static_cast<s32>(kIntensityTableWidth), 1};
        const s32 size[2] = {static_cast<s32>(kIntensityTableWidth), 1};
        draw->setViewport(rect);
        nScreenPass::drawScreenQuad(draw, rect, rect, size);
    }
    if (pushed) draw->popState(false);
}

void uAmbientOcclusionFilter::drawOcclusionScale(cDraw* draw, bool global, const s32 v[4]) {
    const bool pushed = draw->pushState(false);
    const u32 res = mResolution < kResolutionNum ? mResolution : kResolutionNum - 1;
    const Scale& s = kScales[res];
    s32 r[4];
    divideRect(r, v, global ? s.global : s.local);
    nDraw::Texture* map = global ? mpGlobalSpaceMap : mpLocalSpaceMap;
    s32 mapSize[2];
    textureSize(map, mapSize);
    setSamplingParams(draw, r, static_cast<u32>(mapSize[0]), static_cast<u32>(mapSize[1]),
                      global ? mGlobalSpaceOccRadius : mLocalSpaceOccRadius,
                      global ? mGlobalSpaceFallOff : mLocalSpaceFallOff);
    // The passes below do not get a rectangle as an argument; they read this viewport from the
    // context.
    draw->setViewport(r);
    nDraw::Scene* scene = draw->getScene();
    const bool back = hasBackFaces(draw);

    if (global && !s.ownGlobal) {
        // The global scale coincides with the local one's maps.
        drawOcclusion(draw, mpGlobalSpaceMap, mpLocalDepthMap, mpLocalBackDepthMap, mpLocalNormalMap);
        blurOcclusion(draw, mpGlobalSpaceMap, mpLocalTempMap);
        if (pushed) draw->popState(false);
        return;
    }
    nDraw::Texture* depth = global ? mpGlobalDepthMap : mpLocalDepthMap;
    nDraw::Texture* backDepth = global ? mpGlobalBackDepthMap : mpLocalBackDepthMap;
    nDraw::Texture* normals = global ? mpGlobalNormalMap : mpLocalNormalMap;
    nDraw::Texture* halfNormals = global ? mpGlobalHalfNormalMap : mpLocalHalfNormalMap;
    if (!global && s.local == 1) {
        if (back) {
            draw->setViewport(r);
            // At full size the depth is converted one to one, with no halving step.
            copyLinearDepth(draw, mpLocalBackDepthMap, scene->mpBackFaceDepthStencil);
        }
        draw->setViewport(r);
        copyLinearDepth(draw, mpLocalDepthMap, scene->mpDepthTexture);
    } else if (!global && s.local == 4) {
        s32 half[4];
        for (u32 k = 0; k < 4; ++k) half[k] = v[k] / 2;
        // Back and front faces share the one temporary map, so the back-face chain has to be
        // finished before the front-face depth is written into it.
        if (back) {
            draw->setViewport(half);
            downsampleLinearDepth(draw, mpTempDepthMap, scene->mpBackFaceDepthStencil);
            draw->setViewport(r);
            downsampleLinearDepth(draw, mpLocalBackDepthMap, mpTempDepthMap);
        }
        draw->setViewport(half);
        downsampleLinearDepth(draw, mpTempDepthMap, scene->mpDepthTexture);
        draw->setViewport(r);
        downsampleLinearDepth(draw, mpLocalDepthMap, mpTempDepthMap);
    } else {
        // Local at half size, or global from the scene (scale 1) or from
        // the local maps (scale 3) by one halving step.
        const bool fromScene = !global || res == 1;
        if (back) {
            draw->setViewport(r);
            downsampleLinearDepth(draw, backDepth, fromScene ? scene->mpBackFaceDepthStencil : mpLocalBackDepthMap);
        }
        draw->setViewport(r);
        downsampleLinearDepth(draw, depth, fromScene ? scene->mpDepthTexture : mpLocalDepthMap);
    }
    drawNormals(draw, normals, depth);
    if (mIndirectBounce) {
        s32 keep[4];
        // downsampleNormals leaves its half-size viewport behind. Without putting this one back,
        // drawOcclusion would cover just a quarter of the map's area.
        copyRect(keep, currentViewport(draw));
        downsampleNormals(draw, halfNormals, normals);
        draw->setViewport(keep);
    }
    drawOcclusion(draw, map, depth, backDepth, normals);
    blurOcclusion(draw, map, global ? mpGlobalTempMap : mpLocalTempMap);
    if (pushed) draw->popState(false);
}

void uAmbientOcclusionFilter::copyLinearDepth(cDraw* draw, nDraw::Texture* target, nDraw::Texture* source) {
    if (!::target(draw, target)) return;
    clearOutside(draw, kFarBelow, kFarBelow, kFarBelow, kFarBelow);
    screenProgram(draw);
    variant(draw, OBJ_PASS_VARIANT, kDepthCopy);
    draw->bindTexture(OBJ_INPUT_B, source);
    screenPassState(draw);
    s32 u[4], size[2];
    copyRect(u, currentViewport(draw));
    textureSize(source, size);
    draw->setViewport(u);
    nScreenPass::drawScreenQuad(draw, u, u, size);
}

// Draws into the current viewport, which the caller must have set to the target's size, half that
// of the source.
void uAmbientOcclusionFilter::downsampleLinearDepth(cDraw* draw, nDraw::Texture* target, nDraw::Texture* source) {
    if (!::target(draw, target)) return;
    screenProgram(draw);
    // The scene's depth buffer and an already linear float map need different passes, told apart
    // by the format of the source.
    variant(draw, OBJ_PASS_VARIANT,
            source && source->getFormat() == kFormatDepthStencil ? kDepthStencilDown : kLinearDepthDown);
    draw->bindTexture(OBJ_INPUT_B, source);
    screenPassState(draw);
    const s32* u = currentViewport(draw);
    s32 size[2];
    textureSize(source, size);
    const f32 sw = static_cast<f32>(size[0] ? size[0] : 1), sh = static_cast<f32>(size[1] ? size[1] : 1);
    const f32 f[4] = {static_cast<f32>(u[0]), static_cast<f32>(u[1]), static_cast<f32>(u[2]), static_cast<f32>(u[3])};
    // Target coordinates are doubled and divided by the source size: 320 in the target over a
    // source 640 wide gives 2 * 320 / 640 = 1. The quad is also shifted by one source texel each
    // way.
    nScreenPass::drawShiftedQuadEx(draw, -1.0f / sw, -1.0f / sh, nScreenPass::allOnes(), 2.0f * f[0] / sw,
                                   2.0f * f[1] / sh, 2.0f * f[2] / sw, 2.0f * f[3] / sh);
    clearOutside(draw, kFarBelow, kFarBelow, kFarBelow, kFarBelow);
}

void uAmbientOcclusionFilter::drawNormals(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depth) {
    if (!::target(draw, target)) return;
    // With the usual coding of normals as n * 0.5 + 0.5 this colour is (0, 0, 1), a neutral normal
    // rather than a black texel.
    clearOutside(draw, 0.5f, 0.5f, 1.0f, 1.0f);
    draw->setTechnique(kOcclusionTechnique, 2);
    draw->bindTexture(OBJ_INPUT_B, depth);
    screenPassState(draw);
    s32 u[4], size[2];
    copyRect(u, currentViewport(draw));
    textureSize(target, size);
    draw->setViewport(u);
    nScreenPass::drawScreenQuad(draw, u, u, size);
}

void uAmbientOcclusionFilter::downsampleNormals(cDraw* draw, nDraw::Texture* target, nDraw::Texture* normals) {
    if (!::target(draw, target)) return;
    clearOutside(draw, 0.5f, 0.5f, 1.0f, 1.0f);
    draw->setTechnique(kScreenTechnique, 2);
    draw->bindTexture(OBJ_INPUT_A, normals);
    draw->bindTexture(OBJ_CLEAR_C, nullptr);
    draw->bindTexture(OBJ_CLEAR_D, nullptr);
    screenPassState(draw);
    s32 u[4], half[4], size[2];
    copyRect(u, currentViewport(draw));
    // The current viewport is that of the full-size normals and serves as the source: {0, 0, 640,
    // 360} is drawn into {0, 0, 320, 180}. The half-size viewport stays set on return.
    for (u32 k = 0; k < 4; ++k) half[k] = static_cast<s32>(static_cast<f32>(u[k]) * 0.5f);
    textureSize(normals, size);
    draw->setViewport(half);
    nScreenPass::drawScreenQuad(draw, half, u, size);
}

void uAmbientOcclusionFilter::drawOcclusion(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depth,
                                            nDraw::Texture* backDepth, nDraw::Texture* normals) {
    if (!::target(draw, target)) return;
    clearOutside(draw, 0.0f, 0.0f, 0.0f, 0.0f);
    // Pass 0 is for scenes with back-face depth and pass 1 for those without. drawBounceScale
    // makes the same choice and has to stay in step with this.
    draw->setTechnique(kOcclusionTechnique, hasBackFaces(draw) ? 0 : 1);
    draw->bindTexture(OBJ_INPUT_B, depth);
    draw->bindTexture(OBJ_BACK_DEPTH, backDepth);
    draw->bindTexture(OBJ_NORMAL_MAP, normals);
    variant(draw, OBJ_OCCLUSION_STAGE, kOcclusionStage);
    screenPassState(draw);
    s32 u[4], size[2];
    copyRect(u, currentViewport(draw));
    textureSize(depth, size);
    draw->setViewport(u);
    nScreenPass::drawScreenQuad(draw, u, u, size);
}

// Blurs in two one-dimensional passes, across from the map into the temporary and down from there
// back into the map, so the result ends where it began. The temporary is needed because a pass
// cannot read the texture it writes. If either is missing the map stays unblurred.
void uAmbientOcclusionFilter::blurOcclusion(cDraw* draw, nDraw::Texture* map, nDraw::Texture* temp) {
    if (!map || !temp) return;
    s32 u[4], size[2];
    copyRect(u, currentViewport(draw));
    textureSize(map, size);
    const f32 w = static_cast<f32>(size[0]), h = static_cast<f32>(size[1]);
    // Half a pixel inside the viewport, the centres of the outermost texels, so the blur does not
    // pick up what lies beyond the edge.
    const f32 clamp[4] = {(static_cast<f32>(u[0]) + 0.5f) / w, (static_cast<f32>(u[1]) + 0.5f) / h,
                          (static_cast<f32>(u[2]) - 0.5f) / w, (static_cast<f32>(u[3]) - 0.5f) / h};
    const u32 taps = mBlurTapNum < kBlurTaps ? mBlurTapNum : kBlurTaps;
    nScreenPass::setPresetShader(draw, taps);
    screenPassState(draw);
    screenProgram(draw);
    draw->bindDefault(OBJ_INPUT_SAMPLER, kSamplerBlur);
    // A dispersion of 0 or less selects the plain blur variants in both passes.
    const bool weighted = mIntensityDispersion > 0.0f;

    // Called once for each direction, because the offsets depend on the size of the map along the
    // blur.
    auto kernel = [&](u32 textureSize) {
        f32* b = draw->writeConstantBlock(OBJ_CLAMP);
        if (!b) return;
        for (u32 k = 0; k < 4; ++k) b[k] = clamp[k];
        f32 offsets[kBlurTaps] = {}, weights[kBlurTaps] = {};
        nScreenPass::buildGaussianKernel(taps, offsets, weights, textureSize, 1.0f, mDistanceDispersion);
        // Taps past the count weigh nothing.
        for (u32 i = 0; i < kBlurTaps; ++i) {
            // Row 0 holds the clamp, offsets start at row 1 and weights at row 12, so there is
            // room for 11 taps before they overlap. Tap 0 uses b[4] and b[48], tap 3 uses b[16]
            // and b[60].
            b[4 * (i + 1)] = offsets[i];
            b[4 * (i + 12)] = weights[i];
        }
    };

    // Across into the temporary.
    if (::target(draw, temp)) {
        draw->bindTexture(OBJ_INPUT_A, map);
        draw->bindTexture(OBJ_INTENSITY_TABLE, mpIntensityTable);
        kernel(static_cast<u32>(size[0]));
        variant(draw, OBJ_PASS_VARIANT, weighted ? kWeightedAcross : kPlainAcross);
        variant(draw, OBJ_BLUR_STAGE, weighted ? kWeightedStage : kPlainStage);
        draw->setViewport(u);
        nScreenPass::drawScreenQuad(draw, u, u, size);
    }
    // Down back into the map.
    if (::target(draw, map)) {
        draw->bindTexture(OBJ_INPUT_A, temp);
        // The height replaces the width here; on a map that is not square the across offsets would
        // give the wrong spacing.
        kernel(static_cast<u32>(size[1]));
        draw->bindDefault(OBJ_SCREEN_STAGE, OBJ_SCREEN_STAGE);
        variant(draw, OBJ_PASS_VARIANT, weighted ? kWeightedDown : kPlainDown);
        draw->setViewport(u);
        nScreenPass::drawScreenQuad(draw, u, u, size);
    }
}

// Draws both bounce scales in set 20 and then combines them in set 22. The depth and normal maps
// must still hold what the occlusion passes of this draw put there.
void uAmbientOcclusionFilter::drawBounce(cDraw* draw, const s32 v[4]) {
    draw->setRenderTargetSet(kBounceSet, false);
    draw->mSortWord = kBounceSet | 1u << 5;
    drawBounceScale(draw, false, v);
    drawBounceScale(draw, true, v);
    draw->setRenderTargetSet(kBounceCompositeSet, false);
    // The filter's own priority counts here: with 1000 the sort word is 22 + 32000 = 32022.
    draw->mSortWord = kBounceCompositeSet | mPriority << 5;

    const bool pushed = draw->pushState(false);
    s32 source[4], size[2];
    compositeSource(draw, v, source, size);
    screenProgram(draw);
    variant(draw, OBJ_PASS_VARIANT, kBounceComposite);
    draw->bindTexture(OBJ_LOCAL_MAP, mpLocalSpaceMap);
    draw->bindTexture(OBJ_GLOBAL_MAP, mpGlobalSpaceMap);
    // No target is bound in this function beyond the set chosen above, so the blended quad goes to
    // the target of set 22.
    nScreenPass::useBlendBinding(draw, OBJ_BLEND_BOUNCE);
    draw->setViewport(v);
    nScreenPass::drawScreenQuad(draw, v, source, size);
    if (pushed) draw->popState(false);
}

void uAmbientOcclusionFilter::drawBounceScale(cDraw* draw, bool global, const s32 v[4]) {
    const bool pushed = draw->pushState(false);
    const u32 res = mResolution < kResolutionNum ? mResolution : kResolutionNum - 1;
    const Scale& s = kScales[res];
    s32 r[4];
    divideRect(r, v, global ? s.global : s.local);
    nDraw::Texture* map = global ? mpGlobalSpaceMap : mpLocalSpaceMap;
    s32 size[2];
    textureSize(map, size);
    // Needed again although the occlusion pass had the same values, because the blur and the other
    // scale have since written to these blocks.
    setSamplingParams(draw, r, static_cast<u32>(size[0]), static_cast<u32>(size[1]),
                      global ? mGlobalSpaceOccRadius : mLocalSpaceOccRadius,
                      global ? mGlobalSpaceFallOff : mLocalSpaceFallOff);
    if (::target(draw, map)) {
        draw->setTechnique(kOcclusionTechnique, hasBackFaces(draw) ? 0 : 1);
        // The scene colour at the scale's size.
        const nDraw::Scene* scene = draw->getScene();
        const u32 divisor = global ? s.global : s.local;
        // Takes the scene colour whose size is closest to the scale: divisor 1 the resolve of set
        // 17, 2 the HDR target, larger ones the quarter-size target. If that one is absent the
        // resolve of set 20 is used.
        nDraw::Texture* colour = divisor == 1 ? scene->getSetResolve(17)
            : divisor == 2                    ? scene->mpHDRTarget
                                              : scene->mpHDRTargetQuarter;
        if (!colour) colour = scene->getSetResolve(20);
        draw->bindTexture(OBJ_INPUT_A, colour);
        const bool own = global && s.ownGlobal;
        draw->bindTexture(OBJ_INPUT_B, own ? mpGlobalDepthMap : mpLocalDepthMap);
        draw->bindTexture(OBJ_BACK_DEPTH, own ? mpGlobalBackDepthMap : mpLocalBackDepthMap);
        draw->bindTexture(OBJ_NORMAL_MAP, own ? mpGlobalNormalMap : mpLocalNormalMap);
        draw->bindTexture(OBJ_HALF_NORMAL_MAP, own ? mpGlobalHalfNormalMap : mpLocalHalfNormalMap);
        // The technique and its passes are those of drawOcclusion; the default stage in place of
        // the occlusion variant is what selects the bounce.
        draw->bindDefault(OBJ_OCCLUSION_STAGE, OBJ_OCCLUSION_STAGE);
        screenPassState(draw);
        draw->setViewport(r);
        nScreenPass::drawScreenQuad(draw, r, r, size);
        blurOcclusion(draw, map, own ? mpGlobalTempMap : mpLocalTempMap);
    }
    if (pushed) draw->popState(false);
}
