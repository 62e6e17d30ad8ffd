// GUI draws end to end: a GUI unit draws objects through its draw context
// into the recorder on the engine's built shader package, every draw
// resolves a combination of the GUI technique, and the executor runs the
// list on the null device. The tests read the records' blocks and bound
// values and the device's call log.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/texture/rTexture.h"
#include "testing/DrawFixture.h"

namespace draw_exec_test {

namespace {

using platform::gpu::Call;
using platform::gpu::CallRecord;
constexpr u32 N = rGUI::kNone;

// A texture resource of a given nominal size.
class SizedTexture : public rTexture {
public:
    using rTexture::setNominalSize;
};

constexpr u32 kSize = 64;
const VxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Opens an object, draws it and what `inner` draws, closes it: the order
// in which a root's draw list walks an object with children.
void drawObject(nGUI::Draw* context, cGUIObject& object, const std::function<void()>& inner = {}) {
    object.beginDraw(context);
    object.draw(context);
    if (inner) inner();
    object.endDraw(context);
}

void setProperty(cGUIObject& object, const char* name, u32 value) {
    VxPropertyList list;
    object.registerProperties(&list);
    list.findByName(name)->setU32(value);
    list.release();
}

class GuiDrawExec : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        render->mScreenSize = sRender::Size{kSize, kSize};  // the alpha mask's size
        gui = new sGUI(sGUI::Values{64, 0x10000, 0x10000, 1});
        colour = colourTexture(kSize, kSize);
        depth = depthTexture(kSize, kSize);
        picture = new nDraw::Texture(32, 64, 1, 1, 7, 0, 0, nullptr, nullptr);
        pictureRes.setTexture(picture);
        pictureRes.setNominalSize(32, 64, 1);
        // An atlas cell: 16 x 8 pixels at (8, 16) of the 32 x 64 texture.
        cell = rGUI::Texture{1, 4, {8, 16, 16, 8}, {0, 0, 0, 0}, &pictureRes, nullptr, nullptr};
    }
    void TearDown() override {
        cHookInst::sHook = nullptr;
        pictureRes.releaseTexture();
        unit.clear();
        delete layout;
        delete gui;
        DrawFixture::TearDown();
    }

    // Binds a layout of one hook instance (attribute word attr), playing.
    void bind(u32 attr = 0, u32 baseZ = 0) {
        rGUIWriter w;
        w.setScreen(kSize, kSize);
        w.setSetting(baseZ, 0, 0);
        w.setAttr(attr);
        w.instance(10, N, N, 0, "hook", cHookInst::DTI.getId(), 0, N);
        std::vector<u8> bytes = w.build();
        layout = new rGUI();
        ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
        layout->addRef();
        unit.setResource(layout);
        unit.setPlay(1);
        unit.findInstanceById(10)->setExecute(true);
    }

    // The unit's draw of one frame with `hook` as the instance's drawing;
    // the draw records it made, in recording order. The GUI's vertex memory
    // of the frame is kept in `vertices`.
    std::vector<const nDraw::DrawRecord*> drawFrame(const std::function<void(nGUI::Draw*)>& hook) {
        newFrame();
        draw->setRenderTarget(0, colour->getRenderTargetView(0));
        draw->setDepthTarget(depth->getDepthStencilView(0));
        draw->setTargetSize(kSize, kSize);
        draw->setViewport(0, 0, 0, kSize, kSize);
        draw->setViewportCount(1);
        if (camera) camera();
        const u32 first = draw->getTagNum();
        cHookInst::sHook = hook;
        gui->beginFrame();
        unit.draw(draw.get());
        const auto* base = static_cast<const u8*>(gui->getVertexWrite());
        vertices.assign(base, base + 0x10000);
        gui->endFrame();
        std::vector<const nDraw::DrawRecord*> out;
        for (u32 i = first; i < draw->getTagNum(); ++i) {
            const void* record = draw->getTags()[i].record;
            const u32 kind = record ? nDraw::commandKind(*static_cast<const u32*>(record)) : ~0u;
            if (kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED)
                out.push_back(static_cast<const nDraw::DrawRecord*>(record));
            if (kind == nDraw::CMD_CLEAR) out.push_back(static_cast<const nDraw::ClearRecord*>(record)->quad);
        }
        return out;
    }

    // Runs the frame's list; the device calls, none of them a misuse.
    std::vector<CallRecord> run() {
        draw->finish();
        std::vector<CallRecord> calls = execute(draw->getTags(), draw->getTagNum());
        for (const CallRecord& c : calls)
            EXPECT_EQ(c.misuse, platform::gpu::Misuse::None) << platform::gpu::callName(c.call);
        return calls;
    }
    static std::vector<CallRecord> only(const std::vector<CallRecord>& calls, Call call) {
        std::vector<CallRecord> out;
        for (const CallRecord& c : calls)
            if (c.call == call) out.push_back(c);
        return out;
    }

    // The value a draw's resource record gives an object of its
    // combination (0 when the combination does not use it).
    static uintptr_t valueOf(const nDraw::DrawRecord* d, u32 object) {
        const nDraw::ShaderCombination* c = d->resources ? d->resources->combination : nullptr;
        if (!c) return 0;
        for (u32 i = 0; i < c->itemCount; ++i)
            if ((c->items[i] & 0xFFF) == object) return d->resources->values()[i];
        return 0;
    }
    static const f32* blockOf(const nDraw::DrawRecord* d, u32 object) {
        return reinterpret_cast<const f32*>(valueOf(d, object) & ~uintptr_t{15});
    }
    template <class T>
    T* bound(u32 index) const {
        return reinterpret_cast<T*>(shader->getDefaults()[index & 0xFFF].mValue);
    }
    u32 deviceId(const nDraw::BlendState* s) const { return device->objectId(s->getHandle()); }
    u32 deviceId(const nDraw::DepthStencilState* s) const { return device->objectId(s->getHandle()); }

    sGUI* gui = nullptr;
    rGUI* layout = nullptr;
    uGUI unit;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    nDraw::Texture* picture = nullptr;  // owned by pictureRes
    SizedTexture pictureRes;
    rGUI::Texture cell{};
    std::vector<u8> vertices;
    std::function<void()> camera;  // run before the unit draws
};

TEST_F(GuiDrawExec, PolygonAndAtlasTextureResolveAndExecute) {
    bind();
    cGUIObjPolygon polygon;
    polygon.setSize(nGUI::Float2{20, 10});
    polygon.setVertexColor(0xFF0000FFu);
    polygon.calcWorldMatrix(VxMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 6, 0, 1}}});
    cGUIObjTexture texture;
    texture.mpTexture = &cell;
    setProperty(texture, "BlendState", 0);
    setProperty(texture, "SamplerState", 1);
    texture.calcWorldMatrix(kIdentity);

    const auto draws = drawFrame([&](nGUI::Draw* c) {
        drawObject(c, polygon);
        drawObject(c, texture);
    });
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    ASSERT_EQ(draws.size(), 2u);
    for (const nDraw::DrawRecord* d : draws) {
        ASSERT_NE(d->resources, nullptr);
        ASSERT_NE(d->resources->combination, nullptr);
        EXPECT_NE(d->resources->combination->inputLayout, nullptr);
        EXPECT_EQ(nDraw::primitiveCode(d->resources->shaderKey), nGUI::Draw::PRIMITIVE_STRIP);
        EXPECT_EQ(d->count, 4u);
        // The unit's screen block: pixels to clip space.
        const f32* screen = blockOf(d, nGUI::Draw::BLOCK_SCREEN);
        ASSERT_NE(screen, nullptr);
        const f32 expected[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
        for (u32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(screen[i], expected[i]) << i;
        // The GUI defaults: no scissor test, no depth test, reference 0.
        EXPECT_EQ(d->outputMerger->rasterizer, bound<nDraw::RasterizerState>(nGUI::Draw::RASTER_PLAIN));
        EXPECT_EQ(d->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(422));
        EXPECT_EQ(d->outputMerger->stateWord & 0xFF, 0u);
        EXPECT_EQ(d->outputMerger->blendFactor, 0xFFFFFFFFu);
    }
    // The polygon: its world block and blend entry 1, its vertices.
    const f32* world = blockOf(draws[0], nGUI::Draw::BLOCK_WORLD);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world[12], 4.0f);
    EXPECT_EQ(world[13], 6.0f);
    EXPECT_EQ(draws[0]->outputMerger->blend, bound<nDraw::BlendState>(0x23baf176));
    EXPECT_EQ(draws[0]->vertices->strides[0], 24u);
    f32 corner[2];
    std::memcpy(corner, vertices.data() + polygon.mVertexRecord.mOffset + 72, sizeof corner);
    EXPECT_EQ(corner[0], 20.0f);
    EXPECT_EQ(corner[1], 10.0f);
    // The texture: entry 0's blend, sampler 1 (point) and the atlas cell's
    // transform x/w, y/h, w/w, h/h, 1/w, 1/h.
    EXPECT_EQ(draws[1]->outputMerger->blend, bound<nDraw::BlendState>(0x4d2c8173));
    EXPECT_EQ(valueOf(draws[1], nGUI::Draw::INPUT_TEXTURE), reinterpret_cast<uintptr_t>(picture));
    EXPECT_EQ(valueOf(draws[1], nGUI::Draw::SLOT_SAMPLER), shader->getDefaults()[0x172].mValue);
    const f32* atlas = blockOf(draws[1], nGUI::Draw::BLOCK_TEXTURE_TRANSFORM);
    ASSERT_NE(atlas, nullptr);
    const f32 transform[6] = {8.0f / 32, 16.0f / 64, 16.0f / 32, 8.0f / 64, 1.0f / 32, 1.0f / 64};
    for (u32 i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(atlas[i], transform[i]) << i;
    EXPECT_NE(draws[0]->resources->combination, draws[1]->resources->combination);

    const auto calls = run();
    const auto drawn = only(calls, Call::Draw);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].args[0], 4u);
    // Both programs of both combinations went to the device.
    u32 pixelPrograms = 0;
    for (const CallRecord& c : only(calls, Call::SetShader)) pixelPrograms += c.args[0] == 1 && c.args[1] != 0;
    EXPECT_EQ(pixelPrograms, 2u);
    const auto blends = only(calls, Call::SetBlendState);
    ASSERT_EQ(blends.size(), 2u);
    EXPECT_EQ(blends[0].args[0], deviceId(bound<nDraw::BlendState>(0x23baf176)));
    EXPECT_EQ(blends[1].args[0], deviceId(bound<nDraw::BlendState>(0x4d2c8173)));
    EXPECT_EQ(only(calls, Call::SetSamplers).size(), 1u);
    EXPECT_FALSE(only(calls, Call::SetShaderViews).empty());
}

}  // namespace

namespace {

// A polygon of the given mask kind covering (x, y, w, h).
struct MaskedPolygon : cGUIObjPolygon {
    MaskedPolygon(u32 mask, f32 x, f32 y, f32 w, f32 h) {
        setProperty(*this, "Mask", mask);
        setSize(nGUI::Float2{w, h});
        calcWorldMatrix(VxMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, 0, 1}}});
    }
};

TEST_F(GuiDrawExec, NestedStencilMasksClearOnceAndTestTheirOwnValues) {
    bind();
    unit.mPos = vxVector(8, 0, 0);  // the unit's screen block differs from the clear's
    MaskedPolygon outer(1, 0, 0, 40, 40), inner(1, 10, 10, 20, 20), outside(2, 0, 0, 8, 8);
    MaskedPolygon innerContent(0, 12, 12, 4, 4), outerContent(0, 2, 2, 4, 4), outsideContent(0, 0, 0, 64, 64);
    MaskedPolygon plain(0, 0, 0, 4, 4);
    const auto draws = drawFrame([&](nGUI::Draw* c) {
        drawObject(c, outer, [&] {
            drawObject(c, inner, [&] { drawObject(c, innerContent); });
            drawObject(c, outerContent);
        });
        drawObject(c, outside, [&] { drawObject(c, outsideContent); });
        drawObject(c, plain);
    });
    struct Step {
        u32 depthStencil;
        u32 ref;
        bool shape;  // writes the stencil only
    };
    // The clear, then: outer shape, inner shape (nest), inner content,
    // outer content, the outside group's shape and content, the plain one
    // (no stencil test, at the last group's base).
    const Step steps[] = {{721, 1, true}, {724, 1, true},  {722, 2, false}, {722, 1, false},
                          {721, 3, true}, {723, 3, false}, {422, 2, false}};
    ASSERT_EQ(draws.size(), 1u + std::size(steps));
    for (const nDraw::DrawRecord* d : draws) ASSERT_NE(d->resources->combination, nullptr);

    // The clear quad: the whole viewport, blend entry 3 with its zero
    // colour, the write state with reference 0, in its own screen block.
    const nDraw::DrawRecord* clear = draws[0];
    EXPECT_EQ(clear->outputMerger->blend, bound<nDraw::BlendState>(0x04f9217a));
    EXPECT_EQ(clear->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(721));
    EXPECT_EQ(clear->outputMerger->stateWord & 0xFF, 0u);
    const f32* screen = blockOf(clear, nGUI::Draw::BLOCK_SCREEN);
    EXPECT_FLOAT_EQ(screen[0], 2.0f / kSize);
    EXPECT_FLOAT_EQ(screen[2], -1.0f);
    const u8* quad = render->getMappedVertices() + clear->vertices->offsets[0] + clear->start * 24;
    const f32 corners[4][2] = {{0, 0}, {kSize, 0}, {0, kSize}, {kSize, kSize}};
    for (u32 i = 0; i < 4; ++i) {
        f32 v[6];
        std::memcpy(v, quad + 24 * i, sizeof v);
        EXPECT_EQ(v[0], corners[i][0]);
        EXPECT_EQ(v[1], corners[i][1]);
        EXPECT_EQ(v[3], 0.0f);  // colour bytes zero
    }

    for (u32 i = 0; i < std::size(steps); ++i) {
        const nDraw::DrawRecord* d = draws[1 + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(d->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(steps[i].depthStencil));
        EXPECT_EQ(d->outputMerger->stateWord & 0xFF, steps[i].ref);
        if (steps[i].shape) {
            EXPECT_EQ(d->outputMerger->blend, bound<nDraw::BlendState>(cDraw::OBJ_BLEND_NONE));
            EXPECT_EQ(d->outputMerger->blendFactor, 0u);
        } else {
            EXPECT_EQ(d->outputMerger->blend, bound<nDraw::BlendState>(0x23baf176));
        }
        // The unit's screen block is back after the clear.
        EXPECT_FLOAT_EQ(blockOf(d, nGUI::Draw::BLOCK_SCREEN)[2], 2.0f * 8 / kSize - 1.0f);
    }

    // The device sees the same states and references, in the same order.
    const auto calls = run();
    EXPECT_EQ(only(calls, Call::Draw).size(), draws.size());
    std::vector<std::pair<u32, u32>> want = {{deviceId(bound<nDraw::DepthStencilState>(721)), 0}};
    for (const Step& s : steps) {
        const std::pair<u32, u32> next{deviceId(bound<nDraw::DepthStencilState>(s.depthStencil)), s.ref};
        if (next != want.back()) want.push_back(next);
    }
    std::vector<std::pair<u32, u32>> got;
    for (const CallRecord& c : only(calls, Call::SetDepthStencilState)) got.emplace_back(c.args[0], c.args[1]);
    EXPECT_EQ(got, want);
    EXPECT_EQ(only(calls, Call::SetBlendState).front().args[0], deviceId(bound<nDraw::BlendState>(0x04f9217a)));
}

TEST_F(GuiDrawExec, NestedTextureMasksDrawIntoTheMaskAndSampleIt) {
    bind(rGUI::ATTR_ALPHA_MASK);
    nDraw::Texture* mask = gui->getAlphaMask();
    ASSERT_NE(mask, nullptr);
    MaskedPolygon outer(3, 0, 0, 40, 40), inner(6, 10, 10, 20, 20);
    MaskedPolygon innerContent(0, 12, 12, 4, 4), outerContent(0, 2, 2, 4, 4), plain(0, 0, 0, 4, 4);
    const auto draws = drawFrame([&](nGUI::Draw* c) {
        drawObject(c, outer, [&] {
            drawObject(c, inner, [&] { drawObject(c, innerContent); });
            drawObject(c, outerContent);
        });
        drawObject(c, plain);
    });
    // The mask's clear quad, then the shapes into the mask and the content
    // into the scene's target, sampling the mask.
    ASSERT_EQ(draws.size(), 6u);
    for (const nDraw::DrawRecord* d : draws) ASSERT_NE(d->resources->combination, nullptr);
    EXPECT_EQ(draws[0]->renderState->colour[0], mask->getRenderTargetView(0));
    struct Step {
        bool intoMask;
        bool sampled;
    };
    const Step steps[] = {{true, false}, {true, false}, {false, true}, {false, true}, {false, false}};
    const nDraw::ShaderCombination* shapeProgram = draws[1]->resources->combination;
    for (u32 i = 0; i < std::size(steps); ++i) {
        const nDraw::DrawRecord* d = draws[1 + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(d->renderState->colour[0],
                  steps[i].intoMask ? mask->getRenderTargetView(0) : colour->getRenderTargetView(0));
        EXPECT_EQ(d->renderState->depth, depth->getDepthStencilView(0));
        EXPECT_EQ(valueOf(d, nGUI::Draw::INPUT_MASK_TEXTURE), steps[i].sampled ? reinterpret_cast<uintptr_t>(mask) : 0);
        if (steps[i].sampled) {
            const f32* map = blockOf(d, nGUI::Draw::BLOCK_MASK_MAP);
            ASSERT_NE(map, nullptr);
            const f32 whole[4] = {0, 0, 1, 1};
            for (u32 k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(map[k], whole[k]);
        }
        EXPECT_EQ(d->resources->combination == shapeProgram, steps[i].intoMask);
    }

    // The mask is read only while it is not drawn into (the device counts
    // a misuse otherwise); the content draws as often as the shapes.
    const auto calls = run();
    EXPECT_EQ(only(calls, Call::Draw).size() + only(calls, Call::ClearTarget).size(), draws.size());
}

}  // namespace

namespace {

TEST_F(GuiDrawExec, EveryObjectKindResolvesIn2DAnd3D) {
    nDraw::VertexBuffer strip(24 * 64, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
    const f32 cells[12] = {0, 0, 10, 10, 10, 0, 20, 10, 20, 0, 30, 10};
    for (const bool is3D : {false, true}) {
        SCOPED_TRACE(is3D);
        if (is3D) {
            unit.clear();
            delete layout;
        }
        bind(is3D ? rGUI::ATTR_3D : 0);
        cGUIObjColorAdjust tint, grey;
        tint.mColorScale[0] = 0.5f;
        tint.mAmbientColor = 0x000000FFu;  // red offset 1
        grey.mColorControl = 1;
        grey.mColorScale[3] = 0.25f;  // the saturation
        cGUIObjPolygon polygon;
        polygon.calcWorldMatrix(kIdentity);
        cGUIObjTexture linear, tiled;
        for (cGUIObjTexture* t : {&linear, &tiled}) {
            t->mpTexture = &cell;
            setProperty(*t, "SamplerState", 2);
            t->calcWorldMatrix(kIdentity);
        }
        setProperty(tiled, "Tiling", 1);
        tiled.setSize(nGUI::Float2{100, 32});
        cGUIObjTextureSet set;
        set.mpCell = cells;
        set.mCellNum = 3;
        set.mpVertexBuffer = &strip;
        set.mpTexture = &cell;
        set.setVertexColor(0x80FF0000u);
        set.calcWorldMatrix(kIdentity);
        MaskedPolygon mask(1, 0, 0, 40, 40), masked(0, 2, 2, 4, 4);

        const auto draws = drawFrame([&](nGUI::Draw* c) {
            drawObject(c, tint, [&] { drawObject(c, polygon); });
            drawObject(c, grey, [&] { drawObject(c, linear); });
            drawObject(c, tiled);
            drawObject(c, set);
            drawObject(c, mask, [&] { drawObject(c, masked); });
        });
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        ASSERT_EQ(draws.size(), 7u);
        for (const nDraw::DrawRecord* d : draws) ASSERT_NE(d->resources->combination, nullptr);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(draws[i]->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(is3D ? 423 : 422));
        // The stencil clear is a 2D quad in either; the mask by the depth mode.
        EXPECT_EQ(draws[4]->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(721));
        EXPECT_EQ(draws[5]->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(is3D ? 428 : 721));
        EXPECT_EQ(draws[6]->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(is3D ? 731 : 722));
        // The clear places its quad on the screen; 3D content goes through the view.
        EXPECT_NE(valueOf(draws[4], nGUI::Draw::BLOCK_SCREEN), 0u);
        EXPECT_EQ(valueOf(draws[6], nGUI::Draw::BLOCK_SCREEN) != 0, !is3D);
        EXPECT_EQ(draw->getTags()[draw->getTagNum() - 1].key >> 27, is3D ? 17u : 23u);
        // The colour transform (M, A) and the saturation (s, s, s, 0).
        const f32* transform = blockOf(draws[0], nGUI::Draw::BLOCK_COLOR);
        ASSERT_NE(transform, nullptr);
        EXPECT_FLOAT_EQ(transform[0], 0.5f);
        EXPECT_FLOAT_EQ(transform[4], 1.0f);
        const f32* saturation = blockOf(draws[1], nGUI::Draw::BLOCK_SATURATION);
        ASSERT_NE(saturation, nullptr);
        EXPECT_FLOAT_EQ(saturation[2], 0.25f);
        EXPECT_EQ(saturation[3], 0.0f);
        EXPECT_EQ(blockOf(draws[2], nGUI::Draw::BLOCK_COLOR), nullptr);  // closed again
        EXPECT_EQ(nDraw::commandKind(draws[2]->header), nDraw::CMD_DRAW_INDEXED);
        // The texture set: its strip, its colour from the block.
        EXPECT_EQ(draws[3]->count, 16u);
        const f32* tone = blockOf(draws[3], nGUI::Draw::BLOCK_VERTEX_COLOR);
        ASSERT_NE(tone, nullptr);
        EXPECT_FLOAT_EQ(tone[2], 1.0f);
        EXPECT_FLOAT_EQ(tone[3], 128.0f / 255.0f);

        const auto calls = run();
        EXPECT_EQ(only(calls, Call::Draw).size() + only(calls, Call::DrawIndexed).size(), draws.size());
    }
}

TEST_F(GuiDrawExec, ScissorMaskClipsThroughTheRecordersRectangle) {
    bind();
    cGUIObjScissorMask scissor;
    scissor.mSize[0] = 20;
    scissor.mSize[1] = 16;
    scissor.calcWorldMatrix(VxMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 8, 0, 1}}});
    cGUIObjPolygon inside, after;
    inside.calcWorldMatrix(kIdentity);
    after.calcWorldMatrix(kIdentity);
    const auto draws = drawFrame([&](nGUI::Draw* c) {
        drawObject(c, scissor, [&] { drawObject(c, inside); });
        drawObject(c, after);
    });
    ASSERT_EQ(draws.size(), 2u);
    const nDraw::RenderStateBlock* clipped = draws[0]->renderState;
    EXPECT_EQ(clipped->scissorCount, 1u);
    const s32 rect[4] = {scissor.mRect[0], scissor.mRect[1], scissor.mRect[2], scissor.mRect[3]};
    EXPECT_LT(rect[0], rect[2]);
    EXPECT_LT(rect[1], rect[3]);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(clipped->scissor[0][i], rect[i]) << i;
        EXPECT_EQ(clipped->halfScissor[i], rect[i] / 2) << i;
    }
    EXPECT_EQ(draws[0]->outputMerger->rasterizer, bound<nDraw::RasterizerState>(nGUI::Draw::RASTER_SCISSOR));
    // Past the mask: no scissor test, the rectangle back to the empty one.
    EXPECT_EQ(draws[1]->outputMerger->rasterizer, bound<nDraw::RasterizerState>(nGUI::Draw::RASTER_PLAIN));
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(draws[1]->renderState->scissor[0][i], 0) << i;

    const auto calls = run();
    const auto scissors = only(calls, Call::SetScissorRects);
    ASSERT_FALSE(scissors.empty());
    EXPECT_EQ(scissors.front().args[0], 1u);
    std::vector<u32> rasterizers;
    for (const CallRecord& c : only(calls, Call::SetRasterizerState)) rasterizers.push_back(c.args[0]);
    auto rasterizer = [&](u32 index) { return device->objectId(bound<nDraw::RasterizerState>(index)->getHandle(0)); };
    const std::vector<u32> want = {rasterizer(nGUI::Draw::RASTER_SCISSOR), rasterizer(nGUI::Draw::RASTER_PLAIN)};
    EXPECT_EQ(rasterizers, want);
}

TEST_F(GuiDrawExec, WithoutCommandMemoryDrawsAreSkippedAndMaskStepsStillRun) {
    bind();
    MaskedPolygon first(0, 0, 0, 8, 8), mask(1, 0, 0, 40, 40), content(0, 2, 2, 4, 4);
    u32 attempts = 0;
    u32 stencilDepth = ~0u, stencilFunc = ~0u;
    const auto draws = drawFrame([&](nGUI::Draw* c) {
        drawObject(c, first);
        while (draw->allocCommand(cDraw::kCommandWindow)) {}
        while (draw->allocCommand(16)) {}
        drawObject(c, mask, [&] { drawObject(c, content); });
        attempts = c->getDrawCount();
        stencilDepth = c->mStencilDepth;
        stencilFunc = c->mStencilFunc;
    });
    ASSERT_EQ(draws.size(), 1u);  // the first polygon only
    // Neither polygon got as far as a draw with the first one's world block.
    EXPECT_EQ(attempts, 1u);
    EXPECT_EQ(stencilDepth, 0u);
    EXPECT_EQ(stencilFunc, static_cast<u32>(nGUI::Draw::STENCIL_OFF));
    run();
}

}  // namespace

namespace {

TEST_F(GuiDrawExec, FixedStencilReferenceAndFontPages) {
    bind();
    unit.mFlags |= uGUI::FLAG_DRAW_STENCIL;
    unit.mStencilRef = 9;
    MaskedPolygon mask(1, 0, 0, 40, 40), content(0, 2, 2, 4, 4);
    const f32* font = nullptr;
    const auto draws = drawFrame([&](nGUI::Draw* c) {
        drawObject(c, mask, [&] { drawObject(c, content); });
        // A font page: its reciprocal size, zeros where an atlas cell goes.
        c->setFontTexture(picture);
        font = reinterpret_cast<const f32*>(draw->getBinding(nGUI::Draw::BLOCK_TEXTURE_TRANSFORM).mValue);
    });
    // No clear and no mask: everything writes the unit's reference with
    // function 1.
    ASSERT_EQ(draws.size(), 2u);
    for (const nDraw::DrawRecord* d : draws) {
        EXPECT_EQ(d->outputMerger->depthStencil, bound<nDraw::DepthStencilState>(721));
        EXPECT_EQ(d->outputMerger->stateWord & 0xFF, 9u);
    }
    ASSERT_NE(font, nullptr);
    const f32 page[6] = {0, 0, 0, 0, 1.0f / 32, 1.0f / 64};
    for (u32 i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(font[i], page[i]) << i;
    run();
}

}  // namespace

namespace {

TEST_F(GuiDrawExec, BaseDepthModesMoveTheWorldBlock) {
    // A camera whose view parameter and near clip the modes take.
    const VxMatrix projection = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.001f, 1}, {0, 0, -0.5f, 0}}};
    const s32 viewport[4] = {0, 0, kSize, kSize};
    camera = [&] { draw->setView(kIdentity, projection, viewport, 7.5f); };
    for (const u32 baseZ : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(baseZ);
        if (layout) {
            unit.clear();
            delete layout;
        }
        bind(0, baseZ);
        cGUIObjPolygon polygon;
        polygon.calcWorldMatrix(kIdentity);
        const auto draws = drawFrame([&](nGUI::Draw* c) { drawObject(c, polygon); });
        ASSERT_EQ(draws.size(), 1u);
        const f32 near = draw->getNearClip();
        EXPECT_NE(near, 0.0f);
        EXPECT_FLOAT_EQ(draw->getViewParam(), 7.5f);
        const f32 want[4] = {0.0f, 7.5f, near + 0.25f, 0.0f};  // set 23: 12 and up
        EXPECT_FLOAT_EQ(blockOf(draws[0], nGUI::Draw::BLOCK_WORLD)[14], want[baseZ]);
    }
}

}  // namespace

namespace {

TEST_F(GuiDrawExec, PixelsOfAlphaZeroAreDroppedExceptWithTheColourlessEntries) {
    bind();
    struct Case {
        u32 blend;
        u32 mask;
        bool dropped;
    };
    // Entries 19 and 21 keep every pixel; a stencil shape drops them
    // whatever its entry.
    const Case cases[] = {{1, 0, true}, {19, 0, false}, {21, 0, false}, {0, 0, true}, {19, 1, true}};
    std::deque<MaskedPolygon> polygons;
    for (const Case& c : cases) {
        polygons.emplace_back(c.mask, 0, 0, 8, 8);
        setProperty(polygons.back(), "BlendState", c.blend);
    }
    const auto draws = drawFrame([&](nGUI::Draw* c) {
        for (MaskedPolygon& p : polygons) drawObject(c, p);
    });
    ASSERT_EQ(draws.size(), std::size(cases) + 1);  // and the stencil clear
    const nDraw::ShaderCombination* kept = draws[1]->resources->combination;
    const nDraw::ShaderCombination* dropped = draws[0]->resources->combination;
    EXPECT_NE(kept, dropped);
    for (u32 i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const nDraw::DrawRecord* d = draws[i < 4 ? i : i + 1];
        const u32 key = d->resources->shaderKey;
        EXPECT_EQ((key & cDraw::KEY_ROP_TEST) != 0, cases[i].dropped);
        EXPECT_EQ((key >> 3) & 0xFF, 4u);  // greater than
        EXPECT_EQ((key >> 11) & 0xFF, 0u);  // than 0
        EXPECT_EQ(d->resources->combination, cases[i].dropped ? dropped : kept);
    }
    run();
}

}  // namespace

}  // namespace draw_exec_test
