// One view's scene passes over the render-target sets of a scene.

#include "engine/render/draw/ScenePasses.h"

#include <cmath>

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"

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

    // Set s at the start (priority 0) or at the end (all priority bits).
    void at(u32 set, bool end) {
        d->setRenderTargetSet(set, false);
        d->mSortWord = (d->mSortWord & 0x1Fu) | (end ? kAllPriority : 0u);
    }
    void clear(u32 flags, const f32 colour[4], u32 stencil = 0) { d->clear(flags, colour, 1.0f, stencil); }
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
};

}  // namespace

void drawScenePasses(cDraw* d, nDraw::Scene* scene, u16 viewMask, const char* name) {
    if (!d || !scene) return;
    d->beginSection(viewMask, name);
    scene->markUsed();
    d->setScene(scene);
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
    const u32 flags = scene->getFlags();
    const s32 aa = scene->getAntiAliasMode(), hdr = scene->getHDRMode();
    const u32 altAA = r ? r->getAltAntiAlias() : 0;
    const bool srgb = r && r->mSRGBEnable;
    if (scene->mpRTMainTarget) {
        const nDraw::RenderTargetView* main = scene->mpRTMainTarget->getRenderTargetView(0);
        p.mw = main ? main->getWidth() : scene->mpRTMainTarget->getWidth();
        p.mh = main ? main->getHeight() : scene->mpRTMainTarget->getHeight();
    }
    nDraw::Texture* D = scene->mpDepthTexture;
    auto R = [&](u32 set) { return scene->getSetResolve(set); };
    auto has = [&](u32 set) { return scene->getSetTexture(set, 0) != nullptr; };

    // Function slots and textures of the view.
    if (flags & 0x400)
        p.function(989, R(22) && R(22)->getFormat() == 6 ? 990 : 991);
    else
        p.function(989, 0);
    p.function(983, srgb ? 984 : 0);
    p.function(1264, srgb ? 1265 : 0);
    for (u32 t : {840u, 882u, 883u, 884u}) d->bindTexture(t, nullptr);
    const bool lightMode3 = scene->getLightAccumulationMode() == 3;
    p.function(1271, lightMode3 ? 1779 : 0);
    p.function(1272, lightMode3 ? 1274 : 0);
    p.function(1269, lightMode3 ? 1270 : 0);
    const f32* K = lightMode3 ? kWhite : kZero;
    p.function(1764, 0);
    p.function(1275, 0);
    p.function(1276, r && r->getDeferredLightingNormalType() == 1 ? 1277 : 0);
    p.function(1745, r && r->mDeferredLightingFadeOutLighting ? 1746 : 0);
    const u32 CM = (flags & 0x2) ? 15 : 63;
    bool A = true;
    const bool DL = !(r && r->mDeferredLightingForcedForwardRendering);

    // Geometry-side sets.
    if (scene->mpBackFaceDepthStencil) {
        p.at(2, false);
        p.clear(0x30, kZero);
        p.at(2, true);
        p.copy(scene->mpBackFaceDepthStencil, 4);
    }
    if (aa != 0) {
        if (D || (flags & 0x2)) {
            p.at(3, false);
            p.clear(0x30, kZero);
        }
        if (D) {
            p.at(3, true);
            p.copy(D, 4);
            p.at(18, true);
            p.copy(D, 4);
        }
        if (R(6)) {
            p.at(6, false);
            p.clear(CM, kZero);
        }
    } else {
        if (flags & 0x2) {
            p.at(3, false);
            p.clear(0x30, kZero);
            A = false;
        }
        if ((!DL || !has(4)) && (flags & 0x2) && D) {
            p.at(3, true);
            p.copy(D, 4);
        }
        if (R(6)) {
            p.at(6, false);
            p.clear(CM, kZero);
        }
        if (D) {
            p.at(14, true);
            p.copy(D, 4);
            p.at(17, true);
            p.copy(D, 4);
        }
    }
    if (DL) {
        if (has(4)) {
            p.at(4, false);
            if (!(flags & 0x2)) A = false;
            p.clear((flags & 0x2) ? 15 : 63, kZero);
            if (D) {
                p.at(5, true);
                p.copy(D, 4);
            }
        }
        if (has(7)) {
            p.at(7, false);
            p.clear(15, K);
            p.at(7, true);
            p.clear(0x20, kZero);
        }
        if (has(8)) {
            p.at(8, false);
            p.clear(63, kZero, 1);
            p.depthToColour();
            if (scene->getTranslucentSizeMode() == 0) {
                p.screen(24);
                d->useDepthStencilObject(430);
                const f32 marks[3][2] = {{1, 0}, {0, 1}, {1, 1}};
                for (u32 i = 0; i < 3; ++i) {
                    if (f32* b = d->writeConstantBlock(456)) {
                        b[0] = marks[i][0];
                        b[1] = marks[i][1];
                    }
                    d->setStencilRef(2 + i);
                    p.overV();
                }
            }
        }
        if (has(9)) {
            p.at(9, false);
            p.clear(15, K);
        }
    }
    if (has(10)) {
        p.at(10, false);
        p.bindAlone(scene->getSetTexture(10, 0));
        p.clear(15, kZero);
    }

    // Main scene clear.
    p.at(12, false);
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
    p.clear(A ? 63 : 15, C);

    // Reduction and HDR.
    nDraw::Texture* S = nullptr;
    const bool reduction = scene->mpMainTargetReduction && scene->mpReductionDepth;
    if (reduction) {
        p.at(18, false);
        d->setRenderTarget(scene->getTargetTexture(17, 0), scene->getDepthTarget(17), 0);
        if (hdr != 0 || scene->mpHDRTarget) p.copy(R(17), 0);
        p.at(19, false);
        p.clear(63, kBlack);
        p.depthToColour();
        S = R(19);
    } else {
        p.at(19, true);
        p.copy(R(19), 0);
    }
    p.at(20, false);
    if (reduction && hdr != 2) {
        p.bindAlone(R(17));
        p.screen(0);
        d->useBlendObject(376);
        d->bindTexture(790, S);
        p.overV();
        S = nullptr;
    }
    if (f32* b = d->writeConstantBlock(455)) b[0] = scene->mHDREmphasis;
    d->bindTexture(796, S);
    d->bindTexture(790, R(17));
    d->bindTexture(795, nullptr);
    if (scene->mpHDRTarget) {
        p.bindAlone(scene->mpHDRTarget);
        const s32 H[4] = {p.v[0] / 2, p.v[1] / 2, p.v[2] / 2, p.v[3] / 2};
        p.screen(scene->mHDREmphasis == 0.0f ? 2 : 22);
        d->useBlendObject(cDraw::OBJ_BLEND_ALL);
        p.fullScreen(H, p.v, p.mw, p.mh);
        p.bindAlone(scene->mpHDRTargetQuarter);
        const s32 Q[4] = {p.v[0] / 4, p.v[1] / 4, p.v[2] / 4, p.v[3] / 4};
        p.screen(23);
        d->useBlendObject(cDraw::OBJ_BLEND_ALL);
        d->bindTexture(790, scene->mpHDRTarget);
        d->bindTexture(795, nullptr);
        p.fullScreen(Q, H, p.mw / 2, p.mh / 2);
    }

    // Final set.
    p.at(21, false);
    const bool altOn = altAA >= 1 && altAA <= 3;
    bool A2 = true;
    if (altOn) {
        p.bindAlone(R(21));
        A2 = false;
    }
    if (S || hdr != 0) {
        d->bindTexture(796, S);
        d->bindTexture(790, R(17));
        d->bindTexture(795, nullptr);
        p.screen(4);
        p.function(995, altAA < 2 ? 0 : 996);
        d->useBlendObject(cDraw::OBJ_BLEND_ALL);
        p.overV();
    } else {
        d->bindTexture(796, nullptr);
        d->bindTexture(795, nullptr);
    }
    if (flags & nDraw::Scene::FLAG_DISTORTION) {
        if (A2) {
            p.copy(R(21), 0);
            A2 = false;
        }
        d->bindTexture(867, R(21));
    } else {
        d->bindTexture(867, nullptr);
    }
    if (altOn) {
        d->setRenderTargetSet(21, true);
        if (A2) p.copy(R(21), 0);
        d->bindTexture(790, R(21));
        d->setTechnique(cDraw::shaderObjectId(kAntiAliasTechnique) | kAntiAliasTechnique, altAA - 1);
        p.overV();
    }
    d->setViewport(p.v);
    if ((flags & 0x40) && p.v[0] == 0 && p.v[1] == 0 && p.v[2] == static_cast<s32>(p.mw) &&
        p.v[3] == static_cast<s32>(p.mh))
        return;
    p.at(23, true);
    p.copy(R(23), 0);
}
