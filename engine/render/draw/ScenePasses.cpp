// One view's scene passes over the render-target sets of a scene.

#include "engine/render/draw/ScenePasses.h"

#include <cmath>

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"

namespace {

constexpr u32 kScreenTechnique = 2694;
constexpr u32 kAntiAliasTechnique = 2696;
constexpr u32 kAllPriority = ~0x1Fu;
constexpr f32 kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr f32 kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

struct Passes {
    cDraw* d;
    nDraw::Scene* scene;
    sRender* render;
    s32 v[4];
    u32 mw, mh;
    // The scene's flags and modes and the renderer's switches for the view.
    u32 flags = 0;
    s32 aa = 0, hdr = 0;
    u32 altAA = 0;
    bool srgb = false;
    nDraw::Texture* D = nullptr;
    // The tags of the geometry sets' own passes and, among them, the copy of
    // the depth after the pre-pass (empty where there is none).
    u32 ownFirst = 0, ownEnd = 0, copyFirst = 0, copyEnd = 0;
    // The clear of the final target that may stand in for the composite,
    // and the composite (empty where there is none).
    u32 clearFirst = 0, clearEnd = 0, compositeFirst = 0, compositeEnd = 0;
    // Where the view's output is read (within v; empty: everywhere), and
    // the composite over it alone and over the whole view.
    s32 band[4] = {};
    bool banded = false;
    cDraw::ReadRuns readRuns{};

    nDraw::Texture* R(u32 set) const { return scene->getSetResolve(set); }
    bool has(u32 set) const { return scene->getSetTexture(set, 0) != nullptr; }

    // Set s at the start (priority 0) or at the end (all priority bits).
    void at(u32 set, bool end) {
        d->setRenderTargetSet(set, false);
        d->mSortWord = (d->mSortWord & 0x1Fu) | (end ? kAllPriority : 0u);
    }
    void clear(u32 what, const f32 colour[4], u32 stencil = 0) { d->clear(what, colour, 1.0f, stencil); }
    void copy(nDraw::Texture* t, u32 slot) {
        const s32 point[2] = {v[0], v[1]};
        if (t) d->copyTargetRect(v, point, t, slot, 0);
    }
    void screen(u32 pass) { d->setTechnique(cDraw::shaderObjectId(kScreenTechnique) | kScreenTechnique, pass); }
    void fullScreen(const s32 target[4], const s32 source[4], u32 w, u32 h) {
        if (render) render->drawFullScreen(d, target, source, w, h, 0, false);
    }
    void overV() { fullScreen(v, v, mw, mh); }
    void bindAlone(nDraw::Texture* t) { d->setRenderTarget(t ? t->getRenderTargetView(0) : nullptr, nullptr, 0); }
    void function(u32 slot, u32 fn) { d->setFunction(slot, fn ? cDraw::shaderObjectId(fn) | fn : 0); }
    void depthToColour() {
        screen(5);
        if (f32* b = d->writeConstantBlock(454)) b[0] = 0.0f;
        d->bindTexture(792, scene->mpDepthTexture);
        overV();
    }

    // The view's steps, in order.
    void viewFunctions();
    bool geometrySets();
    void mainClear(bool A);
    nDraw::Texture* reductionAndHdr();
    void finalSet(nDraw::Texture* S);
    void opaquePrepass();
    bool composesClearAsBlack() const;
    void takeReadRect(const s32* rect);
};

}  // namespace

void drawScenePasses(cDraw* d, nDraw::Scene* scene, u16 viewMask, const char* name, const s32* readRect) {
    if (!d || !scene) return;
    d->beginSection(viewMask, name);
    scene->markUsed();
    d->setScene(scene);
    const u32 passesFirst = d->getTagNum();
    Passes p{d, scene, sRender::getInstance(), {}, 0, 0};
    const s32* current = d->getState().renderState.viewport[0];
    for (u32 i = 0; i < 4; ++i) p.v[i] = current[i];
    d->setRenderTargetSet(1, false);
    d->setViewport(p.v);
    d->mSortWord &= 0x1Fu;
    d->setROPTest(false, 7, 0);
    d->editState().shaderKey |= 1u << 19 | cDraw::KEY_CONSTANTS;
    if (d->mView == 12 || d->mView == 13) return;

    sRender* r = p.render;
    p.flags = scene->getFlags();
    p.aa = scene->getAntiAliasMode();
    p.hdr = scene->getHDRMode();
    p.altAA = r ? r->getAltAntiAlias() : 0;
    p.srgb = r && r->mSRGBEnable;
    if (scene->mpRTMainTarget) {
        const nDraw::RenderTargetView* main = scene->mpRTMainTarget->getRenderTargetView(0);
        p.mw = main ? main->getWidth() : scene->mpRTMainTarget->getWidth();
        p.mh = main ? main->getHeight() : scene->mpRTMainTarget->getHeight();
    }
    p.D = scene->mpDepthTexture;
    p.takeReadRect(readRect);

    p.viewFunctions();
    p.ownFirst = d->getTagNum();
    const bool A = p.geometrySets();
    p.ownEnd = d->getTagNum();
    p.mainClear(A);
    nDraw::Texture* S = p.reductionAndHdr();
    p.finalSet(S);
    p.opaquePrepass();
    // A scene nothing draws into but its clear composes that clear over the
    // whole final target: the clear of the final target stands in for it
    // (see finalSet), unless a unit of the view draws into the scene.
    if (p.clearEnd > p.clearFirst) {
        const nDraw::Texture* const written[2] = {scene->getSetTexture(12, 0), p.R(17)};
        d->dropCompositeUnlessDrawn(written, 2, passesFirst, d->getTagNum(), p.clearFirst, p.clearEnd, p.compositeFirst,
                                    p.compositeEnd);
    }
    if (p.banded) {
        p.readRuns.own[0] = passesFirst;
        p.readRuns.own[1] = d->getTagNum();
        d->holdToReadRect(scene, p.band, p.v, p.readRuns);
    }
}

// What reads the view's output within a part of it needs only that part
// drawn, where every pass between the draws and the output takes each
// pixel from the same pixel: no multisampling and no alternative
// anti-alias. The reduced image read around a pixel, laid over the scene,
// goes with nothing drawn into it (the section checks it went); the bloom
// reductions and the distortion's copy feed only draws that sample the
// scene's targets, which the section's check finds.
void Passes::takeReadRect(const s32* rect) {
    if (!rect) return;
    const s32 r[4] = {rect[0] > v[0] ? rect[0] : v[0], rect[1] > v[1] ? rect[1] : v[1], rect[2] < v[2] ? rect[2] : v[2],
                      rect[3] < v[3] ? rect[3] : v[3]};
    if (r[2] <= r[0] || r[3] <= r[1]) return;
    if (r[0] == v[0] && r[1] == v[1] && r[2] == v[2] && r[3] == v[3]) return;
    if (aa != 0 || (altAA >= 1 && altAA <= 3) || scene->mpBackFaceDepthStencil) return;
    // (With the second HDR mode the composite reads the reduced image.)
    if (scene->mpMainTargetReduction && scene->mpReductionDepth && hdr == 2) return;
    for (u32 i = 0; i < 4; ++i) band[i] = r[i];
    banded = true;
}

// Whether the composite, laid over the whole final target, makes opaque
// black of the scene image as the main clear leaves it: a clear to opaque
// black (every decode of the scene image and every encode of the final
// target keep black black and the composite writes alpha 1), the view the
// whole target and the final target of the main target's size, no reduced
// image over it and the default last step (no alternative anti-alias).
bool Passes::composesClearAsBlack() const {
    if (scene->mClearColor != 0xFF000000u) return false;
    if (v[0] != 0 || v[1] != 0 || v[2] != static_cast<s32>(mw) || v[3] != static_cast<s32>(mh)) return false;
    const nDraw::RenderTargetView* target = d->getState().renderState.colour[0];
    if (!target || target->getWidth() != mw || target->getHeight() != mh) return false;
    if ((d->getState().renderState.targetWord & nDraw::TARGET_COUNT_MASK) != 1) return false;
    return scene->getSetTexture(12, 0) && R(17);
}

// The main pass's depth duplicates fill the depth ahead of it, for the
// sets between (the G-buffer, the lights and masks) and for the main pass
// itself, which tests less or equal and writes depth too: for a batch it
// draws opaque, that only rejects early what it would shade and then draw
// over, which costs more than it saves on a rasteriser that shades every
// covered pixel. Where nothing else reads the depth before the main pass
// those duplicates go (see cDraw), and the copy of the depth after the
// pre-pass, which the main pass's own copy (set 14) overwrites. With
// multisampling the depth is copied at sets 3 and 18 instead, and the
// translucent geometry set (8) reads the copy in the scene passes
// themselves: those keep the pre-pass.
void Passes::opaquePrepass() {
    if (aa != 0 || (has(8) && !(render && render->mDeferredLightingForcedForwardRendering))) return;
    nDraw::Texture* const copies[2] = {D, scene->mpStencilRO};
    d->dropOpaquePrepass(ownFirst, ownEnd, copyFirst, copyEnd, copies, 2);
}

// Function slots and textures of the view.
void Passes::viewFunctions() {
    if (flags & 0x400)
        function(989, R(22) && R(22)->getFormat() == 6 ? 990 : 991);
    else
        function(989, 0);
    function(983, srgb ? 984 : 0);
    function(1264, srgb ? 1265 : 0);
    for (u32 t : {840u, 882u, 883u, 884u}) d->bindTexture(t, nullptr);
    const bool lightMode3 = scene->getLightAccumulationMode() == 3;
    function(1271, lightMode3 ? 1779 : 0);
    function(1272, lightMode3 ? 1274 : 0);
    function(1269, lightMode3 ? 1270 : 0);
    function(1764, 0);
    function(1275, 0);
    function(1276, render && render->getDeferredLightingNormalType() == 1 ? 1277 : 0);
    function(1745, render && render->mDeferredLightingFadeOutLighting ? 1746 : 0);
}

// The geometry-side sets: their clears and depth copies. True while the
// main clear must clear depth and stencil too.
bool Passes::geometrySets() {
    const f32* K = scene->getLightAccumulationMode() == 3 ? kWhite : kZero;
    const u32 CM = (flags & 0x2) ? 15 : 63;
    bool A = true;
    const bool DL = !(render && render->mDeferredLightingForcedForwardRendering);

    if (scene->mpBackFaceDepthStencil) {
        at(2, false);
        clear(0x30, kZero);
        at(2, true);
        copy(scene->mpBackFaceDepthStencil, 4);
    }
    if (aa != 0) {
        if (D || (flags & 0x2)) {
            at(3, false);
            clear(0x30, kZero);
        }
        if (D) {
            at(3, true);
            copy(D, 4);
            at(18, true);
            copy(D, 4);
        }
        if (R(6)) {
            at(6, false);
            clear(CM, kZero);
        }
    } else {
        if (flags & 0x2) {
            at(3, false);
            clear(0x30, kZero);
            A = false;
        }
        if ((!DL || !has(4)) && (flags & 0x2) && D) {
            at(3, true);
            copyFirst = d->getTagNum();
            copy(D, 4);
            copyEnd = d->getTagNum();
        }
        if (R(6)) {
            at(6, false);
            const u32 maskFirst = d->getTagNum();
            clear(CM, kZero);
            // The light mask is drawn by the units that mask the lights and
            // read by what binds it; in a frame where nothing draws into
            // it, samples or copies it, its clear changes no picture and
            // goes. A clear that takes the depth and stencil with it stays
            // (the scene's depth is the set's depth), and with
            // multisampling (above) the mask shares its storage with the
            // post target, so that one stays too.
            if (CM == 15) {
                nDraw::Texture* const mask[1] = {scene->getSetTexture(6, 0)};
                d->dropUnlessBound(mask, 1, maskFirst, d->getTagNum());
            }
        }
        if (D) {
            at(14, true);
            copy(D, 4);
            at(17, true);
            copy(D, 4);
        }
    }
    if (DL) {
        if (has(4)) {
            at(4, false);
            if (!(flags & 0x2)) A = false;
            clear((flags & 0x2) ? 15 : 63, kZero);
            if (D) {
                at(5, true);
                copyFirst = d->getTagNum();
                copy(D, 4);
                copyEnd = d->getTagNum();
            }
        }
        if (has(7)) {
            at(7, false);
            clear(15, K);
            at(7, true);
            clear(0x20, kZero);
        }
        if (has(8)) {
            at(8, false);
            clear(63, kZero, 1);
            depthToColour();
            if (scene->getTranslucentSizeMode() == 0) {
                screen(24);
                d->useDepthStencilObject(430);
                const f32 marks[3][2] = {{1, 0}, {0, 1}, {1, 1}};
                for (u32 i = 0; i < 3; ++i) {
                    if (f32* b = d->writeConstantBlock(456)) {
                        b[0] = marks[i][0];
                        b[1] = marks[i][1];
                    }
                    d->setStencilRef(2 + i);
                    overV();
                }
            }
        }
        if (has(9)) {
            at(9, false);
            clear(15, K);
        }
    }
    if (has(10)) {
        at(10, false);
        bindAlone(scene->getSetTexture(10, 0));
        clear(15, kZero);
    }
    return A;
}

// The main scene clear, in the scene's clear colour as the target encodes it.
void Passes::mainClear(bool A) {
    at(12, false);
    const u32 c = scene->mClearColor;
    f32 C[4];
    for (u32 i = 0; i < 4; ++i) C[i] = static_cast<f32>((c >> (8 * i)) & 0xFF) / 255.0f;
    const nDraw::RenderTargetView* bound = d->getState().renderState.colour[0];
    if (srgb && !(bound && bound->isSRGB()))
        for (u32 i = 0; i < 3; ++i) C[i] = std::pow(C[i], 2.2f);
    const u32 encode = R(12) ? (R(12)->getMiscFlags() >> 20) & 0xF : 0;
    if (encode == 1 || encode == 6 || encode == 2 || encode == 7) {
        const f32* factor = reinterpret_cast<const f32*>(d->getBinding(cDraw::OBJ_SCENE_EXTRA).mValue & ~uintptr_t{15});
        if (factor) {
            const f32 m = (encode == 1 || encode == 6) ? factor[0] : factor[2];
            for (u32 i = 0; i < 3; ++i) C[i] *= m;
        }
    }
    clear(A ? 63 : 15, C);
}

// The reduction and HDR sets; the reduced depth colour left to compose, or
// null.
nDraw::Texture* Passes::reductionAndHdr() {
    nDraw::Texture* S = nullptr;
    const bool reduction = scene->mpMainTargetReduction && scene->mpReductionDepth;
    u32 reducedFirst = 0, reducedEnd = 0;
    if (reduction) {
        at(18, false);
        d->setRenderTarget(scene->getTargetTexture(17, 0), scene->getDepthTarget(17), 0);
        if (hdr != 0 || scene->mpHDRTarget) copy(R(17), 0);
        at(19, false);
        reducedFirst = d->getTagNum();
        clear(63, kBlack);
        depthToColour();
        reducedEnd = d->getTagNum();
        S = R(19);
    } else {
        at(19, true);
        copy(R(19), 0);
    }
    at(20, false);
    if (reduction && hdr != 2) {
        bindAlone(R(17));
        screen(0);
        d->useBlendObject(376);
        d->bindTexture(790, S);
        const u32 overFirst = d->getTagNum();
        overV();
        // Nothing reduced drawn: the reduced image is its clear, black and
        // opaque, and laid over the copy it leaves every pixel as it was;
        // neither it nor its depth is made then.
        d->dropSetUnlessDrawn(19, reducedFirst, reducedEnd, overFirst, d->getTagNum());
        readRuns.around[0] = overFirst;
        readRuns.around[1] = d->getTagNum();
        S = nullptr;
    }
    if (f32* b = d->writeConstantBlock(455)) b[0] = scene->mHDREmphasis;
    d->bindTexture(796, S);
    d->bindTexture(790, R(17));
    d->bindTexture(795, nullptr);
    if (scene->mpHDRTarget) {
        const u32 reductionFirst = d->getTagNum();
        bindAlone(scene->mpHDRTarget);
        const s32 H[4] = {v[0] / 2, v[1] / 2, v[2] / 2, v[3] / 2};
        screen(scene->mHDREmphasis == 0.0f ? 2 : 22);
        d->useBlendObject(cDraw::OBJ_BLEND_ALL);
        fullScreen(H, v, mw, mh);
        bindAlone(scene->mpHDRTargetQuarter);
        const s32 Q[4] = {v[0] / 4, v[1] / 4, v[2] / 4, v[3] / 4};
        screen(23);
        d->useBlendObject(cDraw::OBJ_BLEND_ALL);
        d->bindTexture(790, scene->mpHDRTarget);
        d->bindTexture(795, nullptr);
        fullScreen(Q, H, mw / 2, mh / 2);
        // The two reductions feed the view's filters alone (bloom, god rays,
        // occlusion, tone mapping): where none of them binds either target
        // in this section, they are not drawn.
        nDraw::Texture* const made[2] = {scene->mpHDRTarget, scene->mpHDRTargetQuarter};
        d->dropUnlessBound(made, 2, reductionFirst, d->getTagNum());
    }
    return S;
}

// The final set: the composition, distortion, the alternative anti-alias
// and the copy of the finished view.
void Passes::finalSet(nDraw::Texture* S) {
    at(21, false);
    const bool altOn = altAA >= 1 && altAA <= 3;
    bool A2 = true;
    if (altOn) {
        bindAlone(R(21));
        A2 = false;
    }
    if (S || hdr != 0) {
        d->bindTexture(796, S);
        d->bindTexture(790, R(17));
        d->bindTexture(795, nullptr);
        screen(4);
        function(995, altAA < 2 ? 0 : 996);
        // Without a reduced image the second source is not bound and reads
        // as cleared, which leaves the scene image as it is: the composite
        // then goes without its sample.
        if (const sShader2* shader = sShader2::getInstance()) {
            const u32 slot = shader->findObjectByName("FScreenOver") & 0xFFF;
            if (slot) d->setFunction(slot, S ? 0 : shader->findObjectByName("FScreenOverNone"));
        }
        d->useBlendObject(cDraw::OBJ_BLEND_ALL);
        // Over a scene image that is still its black clear the composite
        // writes opaque black everywhere: a clear does the same for a
        // fraction of a full-screen pass. Both are recorded; the section
        // keeps one as it closes.
        if (!S && !altOn && composesClearAsBlack()) {
            clearFirst = d->getTagNum();
            // (The reductions before leave their own viewport.)
            d->setViewport(v);
            clear(15, kBlack);
            clearEnd = d->getTagNum();
        }
        compositeFirst = d->getTagNum();
        if (banded) {
            // The composite maps its image texel for texel: over the read
            // part alone it writes there what it writes over the whole.
            readRuns.band[0] = d->getTagNum();
            fullScreen(band, band, mw, mh);
            readRuns.band[1] = readRuns.whole[0] = d->getTagNum();
        } else {
            readRuns.whole[0] = d->getTagNum();
        }
        overV();
        compositeEnd = readRuns.whole[1] = d->getTagNum();
    } else {
        d->bindTexture(796, nullptr);
        d->bindTexture(795, nullptr);
    }
    if (flags & nDraw::Scene::FLAG_DISTORTION) {
        if (A2) {
            copy(R(21), 0);
            A2 = false;
        }
        d->bindTexture(867, R(21));
    } else {
        d->bindTexture(867, nullptr);
    }
    if (altOn) {
        d->setRenderTargetSet(21, true);
        if (A2) copy(R(21), 0);
        d->bindTexture(790, R(21));
        d->setTechnique(cDraw::shaderObjectId(kAntiAliasTechnique) | kAntiAliasTechnique, altAA - 1);
        overV();
    }
    d->setViewport(v);
    if ((flags & 0x40) && v[0] == 0 && v[1] == 0 && v[2] == static_cast<s32>(mw) && v[3] == static_cast<s32>(mh))
        return;
    at(23, true);
    copy(R(23), 0);
}
