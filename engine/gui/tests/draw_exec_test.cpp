// GUI draws end to end: a GUI unit draws objects through its draw context
// into the recorder on the engine's built shader package, every draw
// resolves a combination of the GUI technique, and the executor runs the
// list on the null device. The tests read the records' blocks and bound
// values and the device's call log.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/draw/tests/DrawFixture.h"
#include "engine/render/texture/rTexture.h"

// An instance that draws whatever the test hands it.
class cHookInst : public cGUIInstance {
    VX_DTI_DECLARE(cHookInst)

public:
    void update(f32) override {}
    void draw(nGUI::Draw* context) override {
        if (sHook) sHook(context);
    }
    static inline std::function<void(nGUI::Draw*)> sHook;
};

VX_DTI_DEFINE(cHookInst, cGUIInstance, 0);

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
    void bind(u32 attr = 0) {
        rGUIWriter w;
        w.setScreen(kSize, kSize);
        w.setSetting(0, 0, 0);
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
