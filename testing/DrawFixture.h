#pragma once
// A render system over the null device with the engine's built shader
// package loaded, and a recorder with a tag array of its own; helpers to
// record draws and run the list through the executor.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"
#include "platform/shader/ShaderBlob.h"
#include "testing/FullRenderFixture.h"

namespace drawtest {

using namespace rendertest;

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DrawFixture : public FullRenderFixture {
protected:
    static constexpr u32 kTags = 1u << 16;

    void SetUp() override {
        FullRenderFixture::SetUp();
        make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, sRender::kDefaultCommandMemory, 0x100000,
             0x100000);
        resources = new sResource();
        resources->setRootDirectory(tree.root().c_str());
        const std::string native = QEL_CONTENT_NATIVE;
        ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx",
                               readFile(native + "/system/shader/ShaderPackage.mfx")));
        ASSERT_TRUE(tree.write("nativeDX11/sa/DX11/root.arc", readFile(native + "/sa/DX11/root.arc")));
        shader = new sShader2();
        ASSERT_NE(shader->getPackage(), nullptr);
        technique = shader->findObjectByName("TClear");
        format = shader->findObjectByName("VFPositionColour");
        ASSERT_NE(technique, 0u);
        checkClearLayouts();
        render->beginFrame();
        tags.assign(kTags, nDraw::CommandTag{});
        draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
    }

    void TearDown() override {
        draw.reset();
        for (nDraw::Resource* r : owned) r->release();
        owned.clear();
        delete render;
        render = nullptr;
        delete shader;
        shader = nullptr;
        delete resources;
        resources = nullptr;
        FullRenderFixture::TearDown();
    }

    // The built package's clear and copy combinations come with the input
    // layout that feeds their vertex program.
    void checkClearLayouts() {
        std::vector<sShader2::Binding> bindings(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
        const u32 selectors[4] = {format, 0, 0, 0};
        for (const u32 pass : {1u, 14u, 15u, 16u}) {
            const sShader2::Combination* c = shader->getCombination(technique, pass, bindings.data(), selectors, 0, 0);
            ASSERT_NE(c, nullptr) << pass;
            ASSERT_NE(c->mpInputLayout, nullptr) << "pass " << pass;
        }
    }

    nDraw::Texture* colourTexture(u32 w = 64, u32 h = 64) {
        auto* t = new nDraw::Texture(w, h, 1, 1, 7, 2, 0, nullptr, nullptr);
        owned.push_back(t);
        return t;
    }
    nDraw::Texture* depthTexture(u32 w = 64, u32 h = 64) {
        auto* t = new nDraw::Texture(w, h, 1, 1, 15, 5, 0, nullptr, nullptr);
        owned.push_back(t);
        return t;
    }
    nDraw::DepthStencilState* depthState(u32 depth, u32 stencil = 0) {
        auto* s = new nDraw::DepthStencilState(nDraw::DepthStencilState::Desc{depth, stencil});
        owned.push_back(s);
        return s;
    }

    // The clear technique's first pass with its vertex format, drawing into
    // target and depth of w x h.
    void basicState(cDraw& d, nDraw::Texture* target, nDraw::Texture* depth, u32 w = 64, u32 h = 64) {
        d.setTechnique(technique, 1);
        d.setVertexFormat(0, format);
        d.setRenderTarget(0, target ? target->getRenderTargetView(0) : nullptr);
        d.setDepthTarget(depth ? depth->getDepthStencilView(0) : nullptr);
        d.setTargetSize(w, h);
        d.setViewport(0, 0, 0, static_cast<s32>(w), static_cast<s32>(h));
        d.setViewportCount(1);
    }

    // Closes the render system's frame and opens the next, and starts the
    // recorder's frame in it.
    void newFrame() {
        if (render->isFrameOpen()) render->endFrame();
        render->beginFrame();
        draw->beginFrame(tags.data(), kTags);
    }

    // One batch of `draws` triangles.
    void batch(cDraw& d, u32 draws = 1) {
        d.commitState();
        for (u32 i = 0; i < draws; ++i) d.allocVertexData(3, 28);
        d.endDraw();
    }

    // Runs tags through the executor; the calls it made.
    std::vector<CallRecord> execute(const nDraw::CommandTag* list, u32 count) {
        // The frame's dynamic buffers are given back to the device first.
        if (render->isFrameOpen()) render->endFrame();
        device->clearLog();
        render->executeList(list, count);
        std::vector<CallRecord> out;
        for (const CallRecord& r : device->callLog())
            if (r.call != Call::AddRef && r.call != Call::Release) out.push_back(r);
        return out;
    }

    const nDraw::DrawBlocks* recordAt(u32 i) const {
        return static_cast<const nDraw::DrawBlocks*>(draw->getTags()[i].record);
    }

    sResource* resources = nullptr;
    sShader2* shader = nullptr;
    u32 technique = 0;
    u32 format = 0;
    std::vector<nDraw::CommandTag> tags;
    std::unique_ptr<cDraw> draw;
    std::vector<nDraw::Resource*> owned;
};

}  // namespace drawtest
