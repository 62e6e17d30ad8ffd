// Render targets and target sets of the recorder, one view's scene passes
// and the render system's output passes, recorded on the null device and
// executed.

#include <cmath>
#include <cstring>

#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/shader/rShader2.h"
#include "platform/gpu/Format.h"
#include "testing/DrawFixture.h"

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
            if (c.misuse != platform::gpu::Misuse::None) {
                ++n;
                ADD_FAILURE() << "misuse " << static_cast<int>(c.misuse) << " in call " << static_cast<int>(c.call);
            }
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

namespace {

// The sets the tags of the open section run in, with whether they sit at
// the start (priority 0) or the end (all priority bits) of their set.
std::vector<std::pair<u32, bool>> tagSets(const cDraw& d, u32 from) {
    std::vector<std::pair<u32, bool>> out;
    for (u32 i = from; i < d.getTagNum(); ++i) {
        const u32 key = d.getTags()[i].key;
        out.emplace_back(key >> 27, (key & 0x7FFFFFF) >= 0x7FFFF00u);
    }
    return out;
}

bool has(const std::vector<std::pair<u32, bool>>& v, u32 set, bool end) {
    for (const auto& e : v)
        if (e.first == set && e.second == end) return true;
    return false;
}

}  // namespace

TEST_F(DrawTargets, ScenePassesOfAPlainSceneAndOfTheOverlay) {
    nDraw::Scene* s = scene(0);
    const s32 v[4] = {0, 0, 64, 64};
    draw->setViewport(v);
    draw->mView = 13;
    u32 first = draw->getTagNum();
    drawScenePasses(draw.get(), s, 1, "Common");
    EXPECT_EQ(draw->getTagNum(), first);
    EXPECT_EQ(draw->getScene(), s);
    EXPECT_EQ(draw->mSortWord & 0x1F, 1u);
    draw->closeSection();

    draw->mView = 0;
    first = draw->getTagNum();
    drawScenePasses(draw.get(), s, 1, "Scene");
    const auto sets = tagSets(*draw, first);
    EXPECT_TRUE(has(sets, 12, false));
    EXPECT_TRUE(has(sets, 19, true));
    EXPECT_TRUE(has(sets, 23, true));
    EXPECT_FALSE(has(sets, 3, false));
    draw->closeSection();
    draw->finish();
    EXPECT_EQ(misuses(execute(draw->getTags(), draw->getTagNum())), 0u);
}

namespace {

// The clears recorded at the start of `set` from tag `from` on.
std::vector<const nDraw::ClearRecord*> startClears(const cDraw& d, u32 from, u32 set) {
    std::vector<const nDraw::ClearRecord*> out;
    for (u32 i = from; i < d.getTagNum(); ++i) {
        const nDraw::CommandTag& t = d.getTags()[i];
        const auto* r = static_cast<const nDraw::ClearRecord*>(t.record);
        if ((t.key >> 27) == set && (t.key & 0x7FFFFFF) == 0 && nDraw::commandKind(r->header) == nDraw::CMD_CLEAR)
            out.push_back(r);
    }
    return out;
}

}  // namespace

TEST_F(DrawTargets, TheMainClearLeavesDepthToAnEarlierSetAndTakesTheColourInSRGB) {
    const s32 v[4] = {0, 0, 64, 64};
    draw->setViewport(v);
    draw->mView = 0;
    // Flag 0x2 clears depth in set 3, deferred lighting (0x4000) in set 4:
    // set 12 then clears colour only.
    const struct {
        u32 flags;
        u32 depthSet;
        u32 mainFlags;
    } cases[] = {{0, 0, 63}, {0x2, 3, 15}, {0x4000, 4, 15}, {0x4002, 3, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        nDraw::Scene* s = scene(c.flags);
        const u32 first = draw->getTagNum();
        drawScenePasses(draw.get(), s, 1, "Scene");
        const auto main = startClears(*draw, first, 12);
        const auto earlier = startClears(*draw, first, c.depthSet);
        draw->closeSection();
        ASSERT_EQ(main.size(), 1u);
        EXPECT_EQ(main[0]->flags, c.mainFlags);
        if (c.depthSet) {
            ASSERT_FALSE(earlier.empty());
            EXPECT_NE(earlier[0]->flags & 0x10, 0u);
        }
    }

    // Clear colour (255, 128, 0, 255) on a plain (non-sRGB) target of HDR
    // mode 0, made while sRGB output was off: with it on, the colour is
    // linearised.
    render->mSRGBEnable = false;
    nDraw::Scene* s = scene(0);
    ASSERT_EQ(s->mClearColor, 0xFF0080FFu);
    ASSERT_FALSE(s->getTargetTexture(12, 0)->isSRGB());
    for (const bool srgb : {false, true}) {
        SCOPED_TRACE(srgb);
        render->mSRGBEnable = srgb;
        const u32 first = draw->getTagNum();
        drawScenePasses(draw.get(), s, 1, "Scene");
        const auto main = startClears(*draw, first, 12);
        draw->closeSection();
        ASSERT_EQ(main.size(), 1u);
        const f32 g = srgb ? std::pow(128.0f / 255.0f, 2.2f) : 128.0f / 255.0f;
        EXPECT_FLOAT_EQ(main[0]->colour[0], 1.0f);
        EXPECT_FLOAT_EQ(main[0]->colour[1], g);
        EXPECT_FLOAT_EQ(main[0]->colour[2], 0.0f);
        EXPECT_FLOAT_EQ(main[0]->colour[3], 1.0f);
    }
}

TEST_F(DrawTargets, AWholeViewportWithFlag40RecordsNoFinalCopy) {
    nDraw::Scene* s = scene(0x40);
    const s32 v[4] = {0, 0, 64, 64};
    draw->setViewport(v);
    draw->mView = 0;
    const u32 first = draw->getTagNum();
    drawScenePasses(draw.get(), s, 1, "Scene");
    EXPECT_FALSE(has(tagSets(*draw, first), 23, true));
    draw->closeSection();
}

namespace {

// The quads of the recorder's top level from `from` on, in recording
// order: draws, and the quads clears draw with.
std::vector<const nDraw::DrawRecord*> drawsFrom(const cDraw& d, u32 from) {
    std::vector<const nDraw::DrawRecord*> out;
    for (u32 i = from; i < d.getTagNum(); ++i) {
        const auto* r = static_cast<const nDraw::DrawRecord*>(d.getTags()[i].record);
        if (!r) continue;
        if (nDraw::commandKind(r->header) == nDraw::CMD_DRAW) out.push_back(r);
        if (nDraw::commandKind(r->header) == nDraw::CMD_CLEAR)
            out.push_back(static_cast<const nDraw::ClearRecord*>(d.getTags()[i].record)->quad);
    }
    return out;
}

// The vertex bytes of a draw in the frame's vertex memory.
std::vector<u8> vertexBytes(const sRender& render, const nDraw::DrawRecord& r) {
    const u8* at = render.getMappedVertices() + r.vertices->offsets[0] + r.start * r.vertices->strides[0];
    return std::vector<u8>(at, at + r.count * r.vertices->strides[0]);
}

template <size_t N>
std::vector<u8> bytesOf(const f32 (&values)[N]) {
    std::vector<u8> out(sizeof values);
    std::memcpy(out.data(), values, sizeof values);
    return out;
}

}  // namespace

namespace {

// A draw's technique index and pass, as the recorder resolved them.
std::pair<u32, u32> techniqueOf(const nDraw::DrawRecord& r) {
    const u32 word = r.resources ? r.resources->second : 0;
    return {word & 0xFFF, word >> 16};
}

// The value bound to shader object `object` in a draw, or 0 when its
// combination does not read it.
uintptr_t boundIn(const nDraw::DrawRecord& r, u32 object) {
    if (!r.resources || !r.resources->combination) return 0;
    const auto* c = r.resources->combination;
    for (u32 i = 0; i < c->itemCount; ++i)
        if ((c->items[i] & 0xFFF) == object) return r.resources->values()[i];
    return 0;
}

// Whether a draw's combination reads shader object `object`.
bool reads(const nDraw::DrawRecord& r, u32 object) {
    if (!r.resources || !r.resources->combination) return false;
    const auto* c = r.resources->combination;
    for (u32 i = 0; i < c->itemCount; ++i)
        if ((c->items[i] & 0xFFF) == object) return true;
    return false;
}

// The four (x, y, u, v) of a strip over the whole viewport from a source
// rectangle of a source of the given size.
std::vector<u8> stripBytes(const s32 source[4], f32 w, f32 h) {
    const f32 u0 = static_cast<f32>(source[0]) / w, v0 = static_cast<f32>(source[1]) / h;
    const f32 u1 = static_cast<f32>(source[2]) / w, v1 = static_cast<f32>(source[3]) / h;
    const f32 q[16] = {-1, 1, u0, v0, -1, -1, u0, v1, 1, 1, u1, v0, 1, -1, u1, v1};
    return bytesOf(q);
}

}  // namespace

TEST_F(DrawTargets, OutputLetterBoxesTheSceneIntoTheBackBufferThroughTheScreenTechnique) {
    // A 1920 x 1080 back buffer showing a 4:3 screen.
    render->setAspect(1);
    render->setScreenSize(sRender::Size{1920, 1080}, true, true);
    render->resetDevice();
    ASSERT_EQ(render->mPresentRect.left, 240);
    ASSERT_EQ(render->mPresentRect.right, 1680);
    ASSERT_EQ(render->mScreenSize.w, 1440u);
    newFrame();
    const u32 before = draw->getTagNum();
    render->drawDisplayOutput(draw.get(), 0);
    EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);

    const auto draws = drawsFrom(*draw, before);
    ASSERT_EQ(draws.size(), 2u);
    // The whole back buffer cleared to black: a clear quad of zero colour.
    const s32* viewport = draws[0]->renderState->viewport[0];
    EXPECT_EQ(viewport[2], 1920);
    EXPECT_EQ(viewport[3], 1080);
    const f32 black[28] = {-1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, -1, -1, 1, 0, 0, 0, 0, 1, -1, 1, 0, 0, 0, 0};
    EXPECT_EQ(vertexBytes(*render, *draws[0]), bytesOf(black));
    // The scene image into the present rectangle: a strip of (x, y, u, v).
    const f32 quad[16] = {-0.75f, 1, 0, 0, -0.75f, -1, 0, 1, 0.75f, 1, 1, 0, 0.75f, -1, 1, 1};
    EXPECT_EQ(vertexBytes(*render, *draws[1]), bytesOf(quad));
    ASSERT_NE(draws[1]->resources->combination, nullptr);
    // Full screen: the plain copy; the gamma ramp applies Gamma.
    EXPECT_EQ(draw->getBinding(997).mValue, shader->getDefaults()[997].mValue);

    draw->finish();
    const auto calls = execute(draw->getTags(), draw->getTagNum());
    EXPECT_EQ(misuses(calls), 0u);
    // The clear of the whole target is a device clear; the quad one draw.
    u32 cleared = 0, drawn = 0;
    for (const CallRecord& c : calls) {
        cleared += c.call == Call::ClearTarget;
        drawn += c.call == Call::Draw;
    }
    EXPECT_EQ(cleared, 1u);
    EXPECT_EQ(drawn, 1u);
}

TEST_F(DrawTargets, AnImageOverTheWholeBackBufferIsDrawnWithoutItsClear) {
    // A window: the back buffer takes the screen size, and the scene image
    // covers all of it.
    render->setScreenSize(sRender::Size{1024, 768}, false, true);
    render->resetDevice();
    ASSERT_NE(render->getPrimaryScene(), nullptr);
    // An alpha test left on may drop pixels of the copy: the clear stays.
    struct Case {
        bool ropTest;
        u32 clears, draws;
    };
    for (const Case c : {Case{false, 0, 1}, Case{true, 1, 1}}) {
        SCOPED_TRACE(c.ropTest);
        newFrame();
        draw->setROPTest(c.ropTest, 4, 128);
        const u32 before = draw->getTagNum();
        render->drawDisplayOutput(draw.get(), 0);
        EXPECT_EQ(drawsFrom(*draw, before).size(), c.clears + c.draws);
        draw->finish();
        const auto calls = execute(draw->getTags(), draw->getTagNum());
        EXPECT_EQ(misuses(calls), 0u);
        u32 cleared = 0, drawn = 0;
        for (const CallRecord& r : calls) {
            cleared += r.call == Call::ClearTarget;
            drawn += r.call == Call::Draw;
        }
        EXPECT_EQ(cleared, c.clears);
        EXPECT_EQ(drawn, c.draws);
    }
}

TEST_F(DrawTargets, AWindowWithSRGBCopiesThroughTheGammaFunction) {
    render->mFullScreen = false;
    // The gamma copy raises the colour to 1 / Gamma; at a Gamma of 1 the
    // plain copy draws the same.
    struct Case {
        f32 gamma;
        bool srgb, gammaCopy;
    };
    for (const Case c : {Case{2.0f, false, false}, Case{2.0f, true, true}, Case{1.0f, true, false}}) {
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " srgb " << c.srgb);
        render->setGamma(c.gamma);
        render->mSRGBEnable = c.srgb;
        newFrame();
        const u32 first = draw->getTagNum();
        render->drawDisplayOutput(draw.get(), 0);
        // The back buffer's clear and the copy, which resolves with the
        // slot's function.
        const auto quads = drawsFrom(*draw, first);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(techniqueOf(*quads[1]), std::make_pair(2694u, 0u));
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        const auto& slot = draw->getBinding(997);
        if (c.gammaCopy) {
            EXPECT_EQ(slot.mKey, 0x6AE9A3E6u);
            EXPECT_EQ(slot.mValue, shader->getDefaults()[998].mValue);
        } else {
            EXPECT_EQ(slot.mValue, shader->getDefaults()[997].mValue);
        }
        // Block 451 holds 1 / Gamma in a window either way.
        const f32* block = reinterpret_cast<const f32*>(draw->getBinding(451).mValue & ~uintptr_t{15});
        ASSERT_NE(block, nullptr);
        EXPECT_FLOAT_EQ(block[0], 1.0f / c.gamma);
        draw->finish();
        const auto calls = execute(draw->getTags(), draw->getTagNum());
        EXPECT_EQ(misuses(calls), 0u);
        u32 drawn = 0;
        for (const CallRecord& r : calls) drawn += r.call == Call::Draw;
        EXPECT_EQ(drawn, 2u);
    }
}

TEST_F(DrawTargets, MipChainLevelsAndTheClearedLastLevel) {
    auto* t = new nDraw::Texture(256, 64, 9, 1, 7, 2, 0, nullptr, nullptr);
    owned.push_back(t);
    ASSERT_EQ(t->getLevelCount(), 9u);
    const s32 sizes[8][2] = {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (const bool clearLast : {false, true}) {
        SCOPED_TRACE(clearLast);
        const u32 before = draw->getTagNum();
        render->copyTexture(draw.get(), t, nullptr, shader->getObjectId(997), clearLast, 0);
        // One quad per level into that level's view, at its size.
        const auto quads = drawsFrom(*draw, before);
        ASSERT_EQ(quads.size(), 8u);
        for (u32 level = 1; level < 9; ++level) {
            const nDraw::RenderStateBlock* rs = quads[level - 1]->renderState;
            EXPECT_EQ(rs->colour[0], t->getRenderTargetView(level)) << level;
            EXPECT_EQ(rs->viewport[0][2], sizes[level - 1][0]) << level;
            EXPECT_EQ(rs->viewport[0][3], sizes[level - 1][1]) << level;
        }
        // With the clear flag the 1 x 1 level is cleared white.
        const auto* last = static_cast<const nDraw::ClearRecord*>(draw->getTags()[draw->getTagNum() - 1].record);
        ASSERT_EQ(nDraw::commandKind(last->header) == nDraw::CMD_CLEAR, clearLast);
        if (clearLast) {
            for (const f32 c : last->colour) EXPECT_EQ(c, 1.0f);
        }
    }
    // Level n reads level n - 1 alone: the source is a reader of that one
    // level, so the device never sees the texture as source and target of
    // one draw.
    newFrame();
    u32 before = draw->getTagNum();
    render->copyTexture(draw.get(), t, nullptr, shader->getObjectId(997), false, 0);
    const auto levelQuads = drawsFrom(*draw, before);
    ASSERT_EQ(levelQuads.size(), 8u);
    for (u32 level = 1; level < 9; ++level) {
        const auto* source = reinterpret_cast<const nDraw::Texture*>(boundIn(*levelQuads[level - 1], 790));
        ASSERT_NE(source, nullptr) << level;
        EXPECT_EQ(source, t->getLevelTexture(level - 1)) << level;
        platform::gpu::ViewDesc view;
        source->getShaderView()->getDesc(&view);
        EXPECT_EQ(view.firstMip, level - 1);
        EXPECT_EQ(view.mipCount, 1u);
        const f32 full[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
        EXPECT_EQ(vertexBytes(*render, *levelQuads[level - 1]), bytesOf(full)) << level;
    }
    draw->finish();
    {
        const auto calls = execute(draw->getTags(), draw->getTagNum());
        EXPECT_EQ(misuses(calls), 0u);
        u32 drawn = 0;
        for (const CallRecord& c : calls) drawn += c.call == Call::Draw;
        EXPECT_EQ(drawn, 8u);
    }

    // Through a work texture each level is filtered into it and copied back:
    // no texture is ever source and target of one draw.
    newFrame();
    nDraw::Texture* work = colourTexture(128, 32);
    before = draw->getTagNum();
    render->copyTexture(draw.get(), t, work, shader->getObjectId(997), false, 0);
    const auto quads = drawsFrom(*draw, before);
    ASSERT_EQ(quads.size(), 16u);
    EXPECT_EQ(quads[4]->renderState->colour[0], work->getRenderTargetView(0));
    EXPECT_EQ(quads[4]->renderState->viewport[0][2], 32);
    EXPECT_EQ(quads[5]->renderState->colour[0], t->getRenderTargetView(3));
    draw->finish();
    EXPECT_EQ(misuses(execute(draw->getTags(), draw->getTagNum())), 0u);
}

// The frame cache: "Begin Cache" and a frame capture the scene image (a
// device copy when the image has the cache's format, the quad always);
// shown while captured; "End Cache" shows nothing.
TEST_F(DrawTargets, FrameCacheStates) {
    for (const u32 hdr : {0u, 2u}) {
        SCOPED_TRACE(hdr);
        render->setHDR(hdr);
        render->setScreenSize(sRender::Size{64, 32}, false, true);
        render->resetDevice();
        ASSERT_NE(render->mpFrameCacheBuffer, nullptr);
        nDraw::Texture* cache = render->mpFrameCacheBuffer;
        newFrame();
        u32 before = draw->getTagNum();
        render->drawFrameCache(draw.get(), nullptr, nullptr);
        EXPECT_EQ(draw->getTagNum(), before);

        render->beginCache();
        EXPECT_EQ(render->getFrameCacheState(), 1u);
        draw->setScene(render->mpPrimaryScene);
        draw->setRenderTargetSet(24, false);
        const nDraw::Texture* image = draw->getState().renderState.colour[0]->getTexture();
        // HDR 0: the image has the cache's format (or its sRGB twin).
        EXPECT_EQ(platform::gpu::copyFormatsFit(nDraw::Texture::formatDeviceFormat(image->getFormat()),
                                                nDraw::Texture::formatDeviceFormat(cache->getFormat())),
                  hdr == 0);
        before = draw->getTagNum();
        render->captureFrameCache(draw.get());
        EXPECT_EQ(render->getFrameCacheState(), 2u);
        bool copied = false;
        for (u32 i = before; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::CopyRecord*>(draw->getTags()[i].record);
            copied |= r && nDraw::commandKind(r->header) == nDraw::CMD_COPY && r->dest == cache;
        }
        EXPECT_EQ(copied, hdr == 0);
        auto quads = drawsFrom(*draw, before);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0]->renderState->colour[0], cache->getRenderTargetView(0));
        EXPECT_EQ(boundIn(*quads[0], 790), reinterpret_cast<uintptr_t>(render->mpPrimaryScene->getSetTexture(24, 0)));
        const f32 whole[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
        EXPECT_EQ(vertexBytes(*render, *quads[0]), bytesOf(whole));

        // Shown into the left half from its right half.
        const s32 target[4] = {0, 0, 32, 32}, source[4] = {32, 0, 64, 32};
        draw->setRenderTargetSet(23, true);
        before = draw->getTagNum();
        render->drawFrameCache(draw.get(), target, source);
        quads = drawsFrom(*draw, before);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(boundIn(*quads[0], 790), reinterpret_cast<uintptr_t>(cache));
        EXPECT_EQ(quads[0]->renderState->viewport[0][2], 32);
        const f32 right[16] = {-1, 1, 0.5f, 0, -1, -1, 0.5f, 1, 1, 1, 1, 0, 1, -1, 1, 1};
        EXPECT_EQ(vertexBytes(*render, *quads[0]), bytesOf(right));
        draw->finish();
        EXPECT_EQ(misuses(execute(draw->getTags(), draw->getTagNum())), 0u);

        newFrame();
        render->endCache();
        before = draw->getTagNum();
        render->drawFrameCache(draw.get(), nullptr, nullptr);
        EXPECT_EQ(draw->getTagNum(), before);
        EXPECT_EQ(render->getFrameCacheState(), 0u);
    }
}

// The full-screen steps of the scene passes each draw with the screen or
// anti-aliasing technique's pass into the right target, and execute with
// no misuse: a reduced scene with bloom (depth into the reduced target,
// its image over the main one, half and quarter reduction, the
// composite), deferred lighting with translucent buffers (the depth pass
// and three stencil marks) and each anti-aliasing choice.
TEST_F(DrawTargets, ScenePassFullScreenQuadsResolveAndDrawIntoTheirTargets) {
    constexpr u32 kScreen = 2694, kAA = 2696;
    using Steps = std::vector<std::pair<u32, u32>>;
    const struct Case {
        const char* name;
        u32 flags;
        s32 hdr;
        f32 emphasis;
        u32 altAA;
        Steps steps;
    } cases[] = {
        {"reduction and bloom",
         0x20 | 0x8,
         1,
         0.0f,
         0,
         {{kScreen, 5}, {kScreen, 0}, {kScreen, 2}, {kScreen, 23}, {kScreen, 4}}},
        {"bloom above the emphasis", 0x8, 1, 0.5f, 0, {{kScreen, 22}, {kScreen, 23}, {kScreen, 4}}},
        {"reduction at HDR mode 2", 0x20 | 0x8, 2, 0.0f, 0, {{kScreen, 5}, {kScreen, 2}, {kScreen, 23}, {kScreen, 4}}},
        {"translucent lighting",
         0x4000 | 0x2000,
         0,
         0.0f,
         0,
         {{kScreen, 5}, {kScreen, 24}, {kScreen, 24}, {kScreen, 24}}},
        {"FXAA", 0, 1, 0.0f, 1, {{kScreen, 4}, {kAA, 0}}},
        {"FXAA3", 0, 1, 0.0f, 2, {{kScreen, 4}, {kAA, 1}}},
        {"FXAA3HQ", 0, 0, 0.0f, 3, {{kAA, 2}}},
    };
    // A viewport inside the 64 x 64 main target, so the source rectangles
    // show in the texture coordinates.
    const s32 v[4] = {16, 8, 48, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newFrame();
        render->setAltAntiAlias(c.altAA);
        auto* s = new nDraw::Scene(64, 64, c.hdr, 0, c.flags, c.emphasis, 0xFF0080FFu, 1, 1, 0);
        owned.push_back(s);
        draw->setViewport(v);
        draw->mView = 0;
        const u32 first = draw->getTagNum();
        drawScenePasses(draw.get(), s, 1, "Scene");
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        std::vector<const nDraw::DrawRecord*> quads;
        for (const nDraw::DrawRecord* r : drawsFrom(*draw, first))
            if (techniqueOf(*r).first == kScreen || techniqueOf(*r).first == kAA) quads.push_back(r);
        // Something drawn reduced (the depth fill once more), so that the
        // reduced set's passes run.
        if ((c.flags & 0x20) && !quads.empty()) {
            draw->setRenderTargetSet(19, false);
            draw->tagCommand(quads[0]);
        }
        // A filter reading the quarter-size reduction, so that both
        // reductions run.
        if (s->mpHDRTargetQuarter) draw->bindTexture(790, s->mpHDRTargetQuarter);
        draw->closeSection();
        Steps steps;
        for (const nDraw::DrawRecord* r : quads) steps.push_back(techniqueOf(*r));
        ASSERT_EQ(steps, c.steps);

        const s32 half[4] = {8, 4, 24, 20};
        for (size_t i = 0; i < quads.size(); ++i) {
            const nDraw::DrawRecord& q = *quads[i];
            const auto [technique, pass] = c.steps[i];
            const nDraw::RenderStateBlock* rs = q.renderState;
            SCOPED_TRACE(pass);
            if (technique == kScreen && pass == 5 && (c.flags & 0x20)) {
                // The scene depth into the reduced target, read from the depth copy.
                EXPECT_EQ(rs->colour[0], s->getTargetTexture(19, 0));
                EXPECT_EQ(boundIn(q, 792), reinterpret_cast<uintptr_t>(s->mpDepthTexture));
                EXPECT_EQ(vertexBytes(*render, q), stripBytes(v, 64, 64));
            } else if (technique == kScreen && pass == 0) {
                // The reduced image over the main image, alone.
                EXPECT_EQ(rs->colour[0], s->getSetResolve(17)->getRenderTargetView(0));
                EXPECT_EQ(rs->depth, nullptr);
                EXPECT_EQ(boundIn(q, 790), reinterpret_cast<uintptr_t>(s->getSetResolve(19)));
            } else if (technique == kScreen && (pass == 2 || pass == 22)) {
                EXPECT_EQ(rs->colour[0], s->mpHDRTarget->getRenderTargetView(0));
                EXPECT_EQ(rs->viewport[0][2] - rs->viewport[0][0], 16);
                EXPECT_EQ(vertexBytes(*render, q), stripBytes(v, 64, 64));
            } else if (technique == kScreen && pass == 23) {
                EXPECT_EQ(rs->colour[0], s->mpHDRTargetQuarter->getRenderTargetView(0));
                EXPECT_EQ(rs->viewport[0][2] - rs->viewport[0][0], 8);
                EXPECT_EQ(boundIn(q, 790), reinterpret_cast<uintptr_t>(s->mpHDRTarget));
                EXPECT_EQ(vertexBytes(*render, q), stripBytes(half, 32, 32));
            } else if (technique == kScreen && pass == 4) {
                EXPECT_EQ(boundIn(q, 790), reinterpret_cast<uintptr_t>(s->getSetResolve(17)));
                // The reduced image is laid over the scene image where it is
                // kept (HDR mode 2); without one nothing is sampled for it.
                const nDraw::Texture* reduced = (c.flags & 0x20) && c.hdr == 2 ? s->getSetResolve(19) : nullptr;
                EXPECT_EQ(reads(q, 796), reduced != nullptr);
                if (reduced) {
                    EXPECT_EQ(boundIn(q, 796), reinterpret_cast<uintptr_t>(reduced));
                }
                if (c.altAA) {
                    EXPECT_EQ(rs->colour[0], s->getSetResolve(21)->getRenderTargetView(0));
                }
                EXPECT_EQ(vertexBytes(*render, q), stripBytes(v, 64, 64));
            } else if (technique == kAA) {
                EXPECT_EQ(rs->colour[0], s->getTargetTexture(21, 0));
                EXPECT_EQ(boundIn(q, 790), reinterpret_cast<uintptr_t>(s->getSetResolve(21)));
                EXPECT_EQ(vertexBytes(*render, q), stripBytes(v, 64, 64));
            }
        }
        draw->finish();
        const auto calls = execute(draw->getTags(), draw->getTagNum());
        EXPECT_EQ(misuses(calls), 0u);
        u32 drawn = 0;
        for (const CallRecord& call : calls) drawn += call.call == Call::Draw;
        EXPECT_GE(drawn, quads.size());
    }
    render->setAltAntiAlias(0);
}

TEST_F(DrawTargets, TheReducedSetsPassesRunOnlyWhenSomethingIsDrawnReduced) {
    // With nothing drawn reduced the reduced image is its clear, and laid
    // over the main image it changes nothing: its clear, its depth fill and
    // its composition do not run. One reduced draw brings all three back.
    const s32 v[4] = {0, 0, 64, 64};
    u32 drawn[2] = {}, cleared[2] = {};
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        newFrame();
        auto* s = new nDraw::Scene(64, 64, 1, 0, 0x20 | 0x8, 0.0f, 0xFF0080FFu, 1, 1, 0);
        owned.push_back(s);
        draw->setViewport(v);
        draw->mView = 0;
        const u32 first = draw->getTagNum();
        drawScenePasses(draw.get(), s, 1, "Scene");
        const std::vector<const nDraw::DrawRecord*> records = drawsFrom(*draw, first);
        ASSERT_FALSE(records.empty());
        if (reduced) {
            draw->setRenderTargetSet(19, false);
            draw->tagCommand(records[0]);
        }
        draw->closeSection();
        draw->finish();
        const auto calls = execute(draw->getTags(), draw->getTagNum());
        EXPECT_EQ(misuses(calls), 0u);
        for (const CallRecord& call : calls) {
            drawn[reduced] += call.call == Call::Draw;
            cleared[reduced] += call.call == Call::ClearTarget;
        }
    }
    // The depth fill, the composition and the reduced draw itself.
    EXPECT_EQ(drawn[1], drawn[0] + 3);
    EXPECT_EQ(cleared[1], cleared[0] + 1);
}

TEST_F(DrawTargets, TheBloomReductionsRunOnlyWhenSomethingInTheViewBindsTheirTargets) {
    // The half- and quarter-size reductions feed the view's filters alone:
    // with no filter binding either target before the view's section
    // closes, neither runs; a reader of either one, in the section or in a
    // section within it, brings both back.
    enum Reader { NONE, QUARTER, HALF, HALF_AS_TARGET, NESTED, BEFORE };
    const struct {
        Reader reader;
        bool run;
    } cases[] = {{NONE, false}, {QUARTER, true}, {HALF, true}, {HALF_AS_TARGET, true}, {NESTED, true}, {BEFORE, false}};
    const s32 v[4] = {0, 0, 64, 64};
    u32 drawn[2] = {};
    bool seen[2] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reader));
        newFrame();
        auto* s = new nDraw::Scene(64, 64, 1, 0, 0x8, 0.0f, 0xFF0080FFu, 1, 1, 0);
        owned.push_back(s);
        ASSERT_NE(s->mpHDRTarget, nullptr);
        ASSERT_NE(s->mpHDRTargetQuarter, nullptr);
        // A bind of an earlier view does not count for this one.
        if (c.reader == BEFORE) draw->bindTexture(790, s->mpHDRTargetQuarter);
        draw->setViewport(v);
        draw->mView = 0;
        drawScenePasses(draw.get(), s, 1, "Scene");
        switch (c.reader) {
            case QUARTER: draw->bindTexture(790, s->mpHDRTargetQuarter); break;
            case HALF: draw->bindTexture(796, s->mpHDRTarget); break;
            case HALF_AS_TARGET: draw->setRenderTarget(s->mpHDRTarget->getRenderTargetView(0), nullptr, 0); break;
            case NESTED:
                draw->beginSection(1, "Filters");
                draw->bindTexture(790, s->mpHDRTargetQuarter);
                draw->endSection();
                break;
            default: break;
        }
        draw->closeSection();
        draw->finish();
        const auto calls = execute(draw->getTags(), draw->getTagNum());
        EXPECT_EQ(misuses(calls), 0u);
        u32 n = 0;
        for (const CallRecord& call : calls) n += call.call == Call::Draw;
        if (seen[c.run]) {
            EXPECT_EQ(n, drawn[c.run]);
        }
        seen[c.run] = true;
        drawn[c.run] = n;
    }
    // The half-size and the quarter-size passes.
    EXPECT_EQ(drawn[1], drawn[0] + 2);
    // Without an open section there is nothing to mark.
    newFrame();
    nDraw::Texture* none[1] = {nullptr};
    EXPECT_FALSE(draw->dropUnlessBound(none, 1, 0, 0));
}
