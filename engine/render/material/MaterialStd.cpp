/*
 * Adds a lighting pass, a tangent pass and an environment-view pass to what the base material sets
 * up. setupDraw runs the base set-up first, then raises its pass count for the passes the scene
 * and the material ask for; beginPass later switches target set, technique variant and bindings
 * for pass 0 or 1 and refuses others. They share the draw's own state: the set number in the low
 * bits of mSortWord, the slot bindings, and bit 0x100 of viewStatus, cleared in set-up and raised
 * in beginPass. endPass undoes one binding of the tangent pass.
 */
#include "engine/render/material/MaterialStd.h"

#include "engine/render/device/Scene.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialConstant.h"
#include "engine/render/material/MaterialSetupHelpers.h"
#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE_NAMED(nDraw::MaterialConstant, "nDraw::MaterialConstant", nDraw::Material, 0);
VX_DTI_DEFINE_NAMED(nDraw::MaterialStd, "nDraw::MaterialStd", nDraw::Material, 0);
VX_DTI_DEFINE_NAMED(nDraw::MaterialStdEst, "nDraw::MaterialStdEst", nDraw::MaterialStd, 0);
VX_DTI_DEFINE_NAMED(nDraw::MaterialStdPN, "nDraw::MaterialStdPN", nDraw::MaterialStd, 0);
VX_DTI_DEFINE_NAMED(nDraw::MaterialStdDM, "nDraw::MaterialStdDM", nDraw::MaterialStd, 0);

namespace nDraw {

using namespace setup;

namespace {

constexpr u32 kSceneDeferred = 1u << 14;
constexpr u32 kSceneTranslucentLighting = 1u << 13;
constexpr u32 kSceneTangents = 1u << 20;
constexpr u32 kViewExtraPass = 0x100;
constexpr u32 kViewNoExtraPass = 0x200;
constexpr u32 kStdOptionExtraBinding = 0x200000;

bool isSceneSet(u32 set) { return set == 12 || set == 13; }
u32 currentSet(const cDraw* draw) { return draw->mSortWord & 0x1Fu; }

// The lighting slot by the scene's light-accumulation count, and the second
// accumulation target for count 2.
void bindLighting(cDraw* draw, const Scene& scene, u32 set) {
    // Counts above 2 leave the lighting slot as it was.
    switch (scene.getLightAccumulationCount()) {
        case 0: bindDefaultOf(draw, 1327, 1333, 0x3DCF8535u); break;
        case 1: bindDefaultOf(draw, 1327, 1334, 0xFA80B536u); break;
        case 2:
            bindDefaultOf(draw, 1327, 1335, 0x6820D537u);
            bindTexture(draw, 839, sceneTexture(draw, set, 1), 0x51520000u);
            break;
        default: break;
    }
}

}  // namespace

u32 MaterialStd::addExtraPass(cDraw* draw, u32 n) {
    const sRender* render = sRender::getInstance();
    const Scene* scene = draw->getScene();
    if ((render && render->mDeferredLightingForcedForwardRendering) || !scene || !(scene->getFlags() & kSceneDeferred))
        return n;
    const u32 set = currentSet(draw);
    // Set 17 joins in when both the scene and the material allow it. Bit 30 of mFlags2 comes from
    // the material's file record.
    const bool translucent = set == 17 && (scene->getFlags() & kSceneTranslucentLighting) && (mFlags2 & (1u << 30));
    if (!(isSceneSet(set) || set == 15 || translucent) || !(draw->mDrawModeAny & 0x11u)) return n;
    // The low 12 bits of the two ids are 1325 and 1326: the slot's own object, or the one
    // Material::setupDraw may have put there. With anything else in the slot there is no extra
    // pass.
    if (!names(draw, 1325, 0x1A1C752Du) && !names(draw, 1325, 0x7A33152Eu)) return n;
    draw->editState().viewStatus &= ~kViewExtraPass;
    if (set == 17) {
        const s32 z = scene->getTranslucentSizeMode();
        if (z == 0)
            bindDefaultOf(draw, 1329, 1330, 0x1E320532u);
        else if (z == 1)
            bindDefaultOf(draw, 1329, 1331, 0x22920533u);
        else
            bindDefaultOf(draw, 1329, 1332, 0x9FFED534u);
        // Stencil class 3 has no offsets.
        static constexpr f32 kOffsets[4][4] = {
            {1, 0, -0.4f, 0.4f}, {0, 1, 0.4f, -0.4f}, {1, 1, -0.4f, -0.4f}, {0, 0, 0, 0}};
        if (f32* block = draw->writeConstantBlock(522))
            for (u32 i = 0; i < 4; ++i) block[i] = kOffsets[(mFlags1 >> 23) & 3u][i];
        // Set 8 is the one beginPass draws into for set 17, so the main pass reads here what the
        // lighting pass wrote.
        bindTexture(draw, 841, sceneTexture(draw, 8, 1), 0xF0061000u);
        bindTexture(draw, 838, sceneTexture(draw, 9, 0), 0x225B6000u);
        bindLighting(draw, *scene, 9);
    } else {
        bindDefaultOf(draw, 1329, 1329, 1329);
        bindTexture(draw, 838, sceneTexture(draw, 7, 0), 0x225B6000u);
        bindLighting(draw, *scene, 7);
    }
    return n + 1;
}

u32 MaterialStd::setupDraw(cDraw* draw, u32 passKind) {
    u32 n = Material::setupDraw(draw, passKind);
    // Read after the base set-up, which may have moved the draw to another set.
    const u32 set = currentSet(draw);
    if (n > 0) {
        n = addExtraPass(draw, n);
        const sRender* render = sRender::getInstance();
        const Scene* scene = draw->getScene();
        if ((mFlags3 & 1u) && isSceneSet(currentSet(draw)) && render && render->mTangentRendering && scene &&
            (scene->getFlags() & kSceneTangents))
            ++n;
        return n;
    }
    // Reached when the base class found no pass of its own for this mask.
    if ((draw->mDrawModeAny & 0x4000u) && isSceneSet(set)) {
        if (sScene* scenes = sScene::getInstance()) scenes->findEnvEntry(draw, 0);
        applyState(draw, 3);
        return 1;
    }
    return 0;
}

bool MaterialStd::beginPass(cDraw* draw, u32 pass) {
    draw->editState().viewStatus |= kViewExtraPass;
    if (pass == 1) {
        draw->setRenderTargetSet(11, false);
        applyState(draw, 0);
        // applyState has just bound the material's parameters, so these slots are put back to
        // their defaults after it; earlier, the parameters would replace them.
        for (u32 index : {1375u, 1357u, 1347u, 1434u, 1388u, 1428u, 1438u, 1448u})
            bindDefaultOf(draw, index, index, index);
        bindDefaultOf(draw, 1327, 1365, 0xDC240555u);
        bindDefaultOf(draw, 1460, 2164, 0x88F81874u);
        setDepthStencil(draw, bound(draw, 425), 0);
        return true;
    }
    if (pass != 0) return false;
    // Done before the refusal below, so slot 1327 is back at its default even when the pass is
    // skipped.
    bindDefaultOf(draw, 1327, 1327, 1327);
    if (draw->getState().viewStatus & kViewNoExtraPass) return false;
    const u32 set = currentSet(draw);
    if (set == 17) {
        draw->setRenderTargetSet(8, false);
        const u32 p = draw->mSortWord >> 5;
        // Turns the order round: old priority 0 becomes 0x7FFF000 and 0x10 becomes 0x7FFEFF0, so a
        // higher one sorts lower. The mask keeps the result within the 27 priority bits.
        setPriority(draw, (0xFFFFF000u - p) & 0x7FFFFFFu);
        applyState(draw, 2);
        const Scene* scene = draw->getScene();
        if (!scene || scene->getTranslucentSizeMode() != 0)
            setDepthStencil(draw, bound(draw, 423), 0);
        else
            setDepthStencil(draw, bound(draw, 610), ((mFlags1 >> 23) & 3u) + 2);
        setBlend(draw, bound(draw, 371), 0xFFFFFFFFu);
    } else if (set == 15) {
        draw->setRenderTargetSet(5, false);
        applyState(draw, 1);
        setBlend(draw, bound(draw, 404), 0xFFFFFFFFu);
        bindDefaultOf(draw, 1738, 1740, 0x9AC506CCu);
        // Leaves early because the code below would bind slot 1738 again and lose object 1740.
        return true;
    } else {
        draw->setRenderTargetSet(4, false);
        applyState(draw, 1);
    }
    const sRender* render = sRender::getInstance();
    if ((mFlags3 & 2u) && render && (render->mCreationFlags & kStdOptionExtraBinding))
        bindDefaultOf(draw, 1738, 1739, 0x86C276CBu);
    else
        bindDefaultOf(draw, 1738, 1738, 1738);
    return true;
}

void MaterialStd::endPass(cDraw* draw, u32) {
    // Slot 1460 was redirected for the tangent pass in set 11. Comparing first avoids a needless
    // binding.
    if (currentSet(draw) == 11 && bound(draw, 1460) != defaultOf(1460)) bindDefaultOf(draw, 1460, 1460, 1460);
}

}  // namespace nDraw
