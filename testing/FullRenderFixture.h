/*
 * Lets a test run the render system against a null device and inspect the calls that reach it,
 * either from the system's own frames or from command lists written by hand. SetUp installs a
 * clock, a settings path and a device source, and make() then builds the system, whose device
 * comes back through static members because the creation callback has no fixture pointer. TearDown
 * deletes the system first and then asks the device whether anything was misused or left alive.
 * ListBuilder is independent of the fixture: it owns the blocks that its draws and tags point to,
 * so it must outlive any execution of its list.
 */
#pragma once
// A whole render system (device, displays, frame memories, rendering thread)
// over a null device of the test's configuration, on a manual clock, with a
// settings file of its own; and small command lists that tests build in
// their own memory.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/core/VxRegistry.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/NullDevice.h"
#include "platform/time/Clock.h"
#include "testing/TempTree.h"

namespace rendertest {

using namespace platform::gpu;

class FullRenderFixture : public ::testing::Test {
protected:
    // The configuration the next system's device is made with.
    virtual NullConfig config() { return defaultNullConfig(); }

    // No device exists yet when this returns; a test or derived fixture calls make() for that. An
    // override has to call this first, since make() depends on the device source set here.
    void SetUp() override {
        platform::installClock(&clock);
        // The old path is saved before it is replaced, so that TearDown can put it back for later
        // tests in the same process.
        mPathBefore = VxRegistry::getInstance().getPath();
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, (tree.root() + "/config.ini").c_str(), 0);
        // config() is virtual and is read once per test, here; createNull later sees only this
        // static copy.
        sConfig = config();
        source.create = &FullRenderFixture::createNull;
        sRender::setDeviceSource(&source);
    }

    // A derived fixture releases its own GPU resources before calling this, or they count as live
    // objects below.
    void TearDown() override {
        delete render;
        render = nullptr;
        sRender::setDeviceSource(nullptr);
        // Stays null when the test never called make(), and the checks are then skipped.
        if (device) {
            EXPECT_EQ(device->misuseTotal(), 0u);
            EXPECT_EQ(device->liveObjects(), 0u);
            device->release();
            device = nullptr;
        }
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
        platform::installClock(nullptr);
    }

    // A render system with small dynamic buffers (the reserve and a little
    // more) unless told otherwise.
    sRender* make(u32 flags = sRender::kDefaultFlags, u32 commandMemory = sRender::kDefaultCommandMemory,
                  u32 vertices = 0x30000, u32 indices = 0x60000) {
        render =
            new sRender(flags, commandMemory, commandMemory, vertices, indices, 2, 0, sRender::kDefaultSceneAttribute);
        // The pointer left by createNull moves into the fixture and the static is cleared. The
        // added reference keeps the device alive after the system is deleted, which is what lets
        // TearDown read its counters.
        device = sDevice;
        sDevice = nullptr;
        device->addRef();
        return render;
    }

    void writeSetting(const char* section, const char* key, const char* value) {
        VxRegistry::getInstance().writeString(section, key, value);
    }

    // Calls of a kind logged since the last clearLog.
    std::vector<CallRecord> logged(Call call) const {
        std::vector<CallRecord> out;
        for (const CallRecord& r : device->callLog())
            if (r.call == call) out.push_back(r);
        return out;
    }
    std::vector<Call> calls() const {
        std::vector<Call> out;
        // Reference counting calls are dropped so that a test can compare the sequence of real
        // device work.
        for (const CallRecord& r : device->callLog())
            if (r.call != Call::AddRef && r.call != Call::Release) out.push_back(r.call);
        return out;
    }

    static Result createNull(const FeatureLevel* levels, u32 count, const SwapChainDesc* desc, Device** out,
                             Context** context, SwapChain** chain) {
        // A local of the concrete type is needed because out takes the base type, while sDevice
        // keeps the NullDevice interface with its log and counters.
        NullDevice* made = nullptr;
        const Result r = NullDevice::create(sConfig, levels, count, desc, &made, context, chain);
        *out = made;
        sDevice = made;
        return r;
    }

    static inline NullConfig sConfig;
    static inline NullDevice* sDevice = nullptr;

    platform::ManualClock clock{1000000};
    testing_fs::TempTree tree;
    sRender::DeviceSource source;
    sRender* render = nullptr;
    NullDevice* device = nullptr;

private:
    std::string mPathBefore;
};

// Records, blocks and combinations of a hand-written command list, kept
// alive by the builder.
class ListBuilder {
public:
    // The two state objects come first because newOutputMerger() copies their pointers into the
    // block.
    ListBuilder() {
        nDraw::DepthStencilState::Desc ds{0x3 | (1u << 2), 0};
        mDepthStencil = new nDraw::DepthStencilState(ds);
        nDraw::RasterizerState::Desc rs{1 | (2u << 3), 0, 0.0f, 0.0f};
        mRasterizer = new nDraw::RasterizerState(rs);
        renderState = newRenderState(64, 64);
        outputMerger = newOutputMerger();
        vertices = &mVertices.emplace_back();
        resources = newResources(&emptyCombination);
    }
    ~ListBuilder() {
        mDepthStencil->release();
        mRasterizer->release();
    }
    // A copy would point into the first builder's storage and release its state objects a second
    // time.
    ListBuilder(const ListBuilder&) = delete;
    ListBuilder& operator=(const ListBuilder&) = delete;

    nDraw::RenderStateBlock* newRenderState(u16 width, u16 height) {
        nDraw::RenderStateBlock& b = mRenderStates.emplace_back();
        b = nDraw::RenderStateBlock{};
        b.viewport[0][2] = width;
        b.viewport[0][3] = height;
        b.viewportCount = 1;
        b.targetWidth = width;
        b.targetHeight = height;
        return &b;
    }
    nDraw::OutputMergerBlock* newOutputMerger() {
        nDraw::OutputMergerBlock& b = mOutputMergers.emplace_back();
        b = nDraw::OutputMergerBlock{0xFFFFFFFFu, 0, nullptr, mDepthStencil, mRasterizer};
        return &b;
    }
    nDraw::VertexBindingBlock* newVertices() {
        nDraw::VertexBindingBlock& b = mVertices.emplace_back();
        b = nDraw::VertexBindingBlock{};
        return &b;
    }
    // A resource-binding record of the combination with its item values.
    nDraw::ResourceBindingRecord* newResources(const nDraw::ShaderCombination* c, std::vector<uintptr_t> values = {},
                                               u32 primitive = 3) {
        // Two words hold the fixed fields and the values follow, with room for at least one: three
        // values take five words, none takes three.
        std::vector<uintptr_t>& storage = mRecordStorage.emplace_back(2 + (values.size() ? values.size() : 1));
        auto* r = reinterpret_cast<nDraw::ResourceBindingRecord*>(storage.data());
        // The primitive sits from bit 21 up, so the default 3 gives 0x600000.
        r->shaderKey = primitive << 21;
        r->second = 0;
        r->combination = c;
        for (size_t i = 0; i < values.size(); ++i) r->values()[i] = values[i];
        return r;
    }

    // The record takes the block pointers as they are now; assigning renderState or another public
    // pointer affects later draws only. The draw joins the list only once add() is called with it.
    nDraw::DrawRecord* draw(u32 count, u32 start = 0, u32 kind = nDraw::CMD_DRAW, s32 base = 0) {
        nDraw::DrawRecord& d = mDraws.emplace_back();
        d = nDraw::DrawRecord{
            nDraw::commandHeader(kind), renderState, outputMerger, resources, vertices, count, start, base};
        return &d;
    }
    template <class T>
    T* record() {
        // Zeroed words, rounded up and aligned for pointers: with 8-byte words, a 20-byte T gets
        // three and a 24-byte T gets four.
        auto& storage = mOther.emplace_back(sizeof(T) / sizeof(uintptr_t) + 1);
        return reinterpret_cast<T*>(storage.data());
    }

    // Appends a tag for the record.
    void add(const void* record) { tags.push_back(nDraw::CommandTag{0, record}); }

    nDraw::ShaderCombination emptyCombination{};
    nDraw::RenderStateBlock* renderState;
    nDraw::OutputMergerBlock* outputMerger;
    nDraw::VertexBindingBlock* vertices;
    nDraw::ResourceBindingRecord* resources;
    std::vector<nDraw::CommandTag> tags;

private:
    nDraw::DepthStencilState* mDepthStencil;
    nDraw::RasterizerState* mRasterizer;
    // Deques, because growing at the end leaves earlier elements in place, and records and tags
    // hold raw pointers to them.
    std::deque<nDraw::RenderStateBlock> mRenderStates;
    std::deque<nDraw::OutputMergerBlock> mOutputMergers;
    std::deque<nDraw::VertexBindingBlock> mVertices;
    std::deque<std::vector<uintptr_t>> mRecordStorage;
    std::deque<nDraw::DrawRecord> mDraws;
    std::deque<std::vector<uintptr_t>> mOther;
};

}  // namespace rendertest
