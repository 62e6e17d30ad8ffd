// Render targets and target sets of the recorder, one view's scene passes
// and the render system's output passes, recorded on the null device and
// executed.

#include <cmath>
#include <cstring>

#include "DrawFixture.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScenePasses.h"

using namespace drawtest;

namespace {

class DrawTargets : public DrawFixture {
protected:
    nDraw::Scene* scene(u32 flags, s32 hdr = 0, s32 aa = 0, u32 w = 64, u32 h = 64) {
        auto* s = new nDraw::Scene(w, h, hdr, aa, flags, 0.0f, 0xFF0080FFu, 1, 1, 0);
        owned.push_back(s);
        return s;
    }
    bool dirty() const { return (draw->getState().renderState.targetWord & nDraw::TARGET_DIRTY) != 0; }
    void clean() { draw->editState().renderState.targetWord &= ~nDraw::TARGET_DIRTY; }
    u32 misuses(const std::vector<CallRecord>& calls) const {
        u32 n = 0;
        for (const CallRecord& c : calls)
            if (c.misuse != platform::gpu::Misuse::None) ++n;
        return n;
    }
};

}  // namespace

TEST_F(DrawTargets, ASetBindsOnceUnlessForcedAndSetsPastTheTableChangeOnlyTheIndex) {
    nDraw::Scene* s = scene(0);
    draw->setScene(s);
    // A new frame starts on set 12 with nothing bound: select another first.
    draw->setRenderTargetSet(1, false);
    draw->setRenderTargetSet(12, false);
    EXPECT_EQ(draw->getState().renderState.colour[0], s->getTargetTexture(12, 0));
    EXPECT_EQ(draw->getState().renderState.depth, s->getDepthTarget(12));
    EXPECT_EQ(draw->getBindFlags(), cDraw::BIND_DEPTH_DUPLICATE);
    clean();
    draw->setRenderTargetSet(12, false);
    EXPECT_FALSE(dirty());
    draw->setRenderTargetSet(12, true);
    EXPECT_TRUE(dirty());

    for (u32 set = 25; set < 32; ++set) {
        clean();
        const nDraw::RenderStateBlock before = draw->getState().renderState;
        draw->setRenderTargetSet(set, false);
        EXPECT_EQ(draw->mSortWord & 0x1F, set);
        EXPECT_FALSE(dirty()) << set;
        EXPECT_EQ(draw->getState().renderState.colour[0], before.colour[0]) << set;
    }
    // Without a scene only the index changes.
    draw->setScene(nullptr);
    clean();
    draw->setRenderTargetSet(3, false);
    EXPECT_EQ(draw->mSortWord & 0x1F, 3u);
    EXPECT_FALSE(dirty());
}

TEST_F(DrawTargets, TheSameTargetsAgainChangeNothingAndANewColourTargetResetsTheEightObjects) {
    nDraw::Texture* a = colourTexture(64, 32);
    nDraw::Texture* b = colourTexture(64, 32);
    draw->setRenderTarget(a->getRenderTargetView(0), nullptr, 0);
    EXPECT_EQ(draw->mTargetSize, 64u | 32u << 16);
    clean();
    draw->setRenderTarget(a->getRenderTargetView(0), nullptr, 0);
    EXPECT_FALSE(dirty());

    const auto* defaults = shader->getDefaults();
    draw->setBoundValue(374, 0x1230);
    draw->setRenderTarget(b->getRenderTargetView(0), nullptr, 0);
    EXPECT_EQ(draw->getBinding(374).mValue, defaults[374].mValue);
    // A scene texture takes the alternates.
    nDraw::Texture* sceneTexture = colourTexture(64, 32);
    sceneTexture->MiscFlags |= 0x80000000u;
    draw->setRenderTarget(sceneTexture->getRenderTargetView(0), nullptr, 0);
    EXPECT_EQ(draw->getBinding(374).mValue, defaults[417].mValue);
    EXPECT_EQ(draw->getBinding(380).mValue, defaults[418].mValue);
    EXPECT_EQ(draw->getBinding(372).mValue, defaults[373].mValue);
}

TEST_F(DrawTargets, EverySetOfEverySceneBindsWithoutAMismatch) {
    const u32 flagSets[] = {0, 0x10, 0x10010, 0x6000 | 0x20, 0x4000 | 0x10 | 0x4 | 0x20000, 0x100000};
    for (const s32 aa : {0, 2})
        for (const u32 flags : flagSets) {
            nDraw::Scene* s = scene(flags, 1, aa);
            draw->setScene(s);
            for (u32 set = 0; set < 32; ++set) {
                draw->setRenderTargetSet(set, true);
                batch(*draw);
            }
        }
    draw->finish();
    const auto calls = execute(draw->getTags(), draw->getTagNum());
    EXPECT_EQ(misuses(calls), 0u);
}
