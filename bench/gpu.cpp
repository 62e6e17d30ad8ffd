// The null graphics device: a frame of 10,000 draws with their binds (the
// counter "of_frame" is the frame's time as a fraction of the satellite's
// 33.3 ms frame), and a 1280x720 RGBA8 region copy against memcpy of the
// same rows.
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "platform/gpu/NullDevice.h"
#include "platform/shader/ShaderBlob.h"

namespace {

using namespace platform::gpu;

// Times three loops against the null device or plain memory, so the figures show CPU cost with no
// GPU work behind them. The frame loop relies on a fixture that builds every buffer, texture,
// shader and state before timing starts, then binds them in rotating combinations and turns its
// elapsed time into a share of the frame length. The two copy loops move the same number of bytes
// per iteration, so their throughput can be compared directly.
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr uint32_t kDraws = 10000;
constexpr uint32_t kWidth = 1280, kHeight = 720;

// Holds one reference to each object it creates, taken in the constructor and given back in the
// destructor. It must outlive the frame loop, which passes these pointers straight to the context.
struct Scene {
    NullDevice* device = nullptr;
    Context* context = nullptr;
    Buffer* vertices[4] = {};
    Buffer* indices = nullptr;
    Buffer* constants = nullptr;
    Texture* textures[8] = {};
    ShaderView* views[8] = {};
    SamplerState* samplers[2] = {};
    Shader* vertexShader = nullptr;
    Shader* pixelShader = nullptr;
    InputLayout* layout = nullptr;
    Texture* target = nullptr;
    TargetView* targetView = nullptr;
    BlendState* blend = nullptr;
    DepthStencilState* depth = nullptr;
    RasterizerState* rasterizer = nullptr;

    Scene() {
        NullDevice::create(defaultNullConfig(), nullptr, 0, nullptr, &device, &context, nullptr);
        for (Buffer*& b : vertices)
            device->createBuffer(BufferDesc{1 << 16, Usage::Default, kBindVertexBuffer, 0}, nullptr, &b);
        device->createBuffer(BufferDesc{1 << 16, Usage::Default, kBindIndexBuffer, 0}, nullptr, &indices);
        // The size matches the 256-byte block the frame loop uploads for each draw.
        device->createBuffer(BufferDesc{256, Usage::Default, kBindConstantBuffer, 0}, nullptr, &constants);
        TextureDesc td;
        td.width = td.height = 64;
        td.format = Format::Rgba8Unorm;
        td.bindFlags = kBindShaderResource;
        for (int i = 0; i < 8; ++i) {
            device->createTexture(td, nullptr, &textures[i]);
            device->createShaderView(textures[i], nullptr, &views[i]);
        }
        for (SamplerState*& s : samplers) device->createSamplerState(SamplerDesc{}, &s);
        platform::shader::Reflection vs;
        vs.stage = platform::shader::Stage::Vertex;
        // These two inputs must agree in name and index with the elements given to
        // createInputLayout below.
        vs.inputs = {{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}};
        vs.glsl = "void main() {}";
        std::vector<uint8_t> blob;
        platform::shader::writeBlob(vs, &blob);
        device->createShader(ShaderStage::Vertex, blob.data(), blob.size(), &vertexShader);
        // Position takes 12 bytes at offset 0 and the texture coordinate 8 bytes at offset 12,
        // which gives the stride of 20 used when the vertex buffers are bound.
        const InputElementDesc elements[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0, InputRate::PerVertex, 0},
                                             {"TEXCOORD", 0, Format::Rg32Float, 0, 12, InputRate::PerVertex, 0}};
        // Needs the vertex shader's bytes, so it has to run before `blob` is written again for the
        // pixel shader.
        device->createInputLayout(elements, 2, blob.data(), blob.size(), &layout);
        platform::shader::Reflection ps;
        ps.stage = platform::shader::Stage::Pixel;
        ps.outputs = {{platform::shader::OutputKind::Colour, 0}};
        ps.glsl = "void main() {}";
        platform::shader::writeBlob(ps, &blob);
        device->createShader(ShaderStage::Pixel, blob.data(), blob.size(), &pixelShader);
        TextureDesc rt = td;
        rt.width = kWidth;
        rt.height = kHeight;
        rt.bindFlags = kBindRenderTarget | kBindShaderResource;
        device->createTexture(rt, nullptr, &target);
        device->createTargetView(target, nullptr, &targetView);
        device->createBlendState(BlendDesc{}, &blend);
        device->createDepthStencilState(DepthStencilDesc{}, &depth);
        device->createRasterizerState(RasterizerDesc{}, &rasterizer);
    }

    ~Scene() {
        // Unbinds everything first, so nothing is still bound when its reference is dropped.
        context->clearState();
        // The target's view comes before the target itself, as each shader view goes before its
        // texture in the loop below; context and device go last.
        Object* objects[] = {vertices[0], vertices[1], vertices[2],  vertices[3], indices, constants,
                             samplers[0], samplers[1], vertexShader, pixelShader, layout,  targetView,
                             target,      blend,       depth,        rasterizer};
        for (Object* o : objects)
            if (o) o->release();
        for (int i = 0; i < 8; ++i) {
            views[i]->release();
            textures[i]->release();
        }
        context->release();
        device->release();
    }
};

// What the command-list executor sends for a frame: the targets once, then
// per draw the binds that change between neighbouring draws, a constant
// upload and the draw.
void BM_NullFrame10000Draws(benchmark::State& state) {
    Scene s;
    uint8_t constantData[256] = {};
    const uint32_t strides[] = {20};
    const uint32_t offsets[] = {0};
    const float factor[4] = {1, 1, 1, 1};
    Viewport viewport{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight), 0, 1};
    // Started after the fixture is built, so creating the objects does not count towards
    // "of_frame".
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.context->setRenderTargets(1, &s.targetView, nullptr);
        s.context->setViewports(1, &viewport);
        s.context->setBlendState(s.blend, factor, 0xFFFFFFFF);
        s.context->setDepthStencilState(s.depth, 0);
        s.context->setRasterizerState(s.rasterizer);
        s.context->setInputLayout(s.layout);
        s.context->setShader(ShaderStage::Vertex, s.vertexShader);
        s.context->setShader(ShaderStage::Pixel, s.pixelShader);
        s.context->setIndexBuffer(s.indices, Format::R16Uint, 0);
        s.context->setConstantBuffers(ShaderStage::Vertex, 0, 1, &s.constants);
        for (uint32_t i = 0; i < kDraws; ++i) {
            // Changes the first byte so neighbouring uploads differ; it wraps every 256 draws.
            constantData[0] = static_cast<uint8_t>(i);
            s.context->setTopology(Topology::TriangleList);
            // The masks rotate through the four vertex buffers, eight views and two samplers, so
            // each draw binds something different from the one before.
            s.context->setVertexBuffers(0, 1, &s.vertices[i & 3], strides, offsets);
            s.context->updateSubresource(s.constants, 0, nullptr, constantData, 256, 0);
            s.context->setShaderViews(ShaderStage::Pixel, 0, 1, &s.views[i & 7]);
            // The offset of 3 keeps the two slots on different views: at i = 6, slot 0 gets view 6
            // and slot 1 gets view (6 + 3) & 7 = 1.
            s.context->setShaderViews(ShaderStage::Pixel, 1, 1, &s.views[(i + 3) & 7]);
            s.context->setSamplers(ShaderStage::Pixel, 0, 1, &s.samplers[i & 1]);
            // The largest start is 255 * 36 = 9180, so a draw ends by index 9216, or 18432 bytes
            // of 16-bit indices, inside the 65536-byte buffer.
            s.context->drawIndexed(36, (i & 255) * 36, 0);
        }
        // Drops the bindings inside the timed loop, so the next iteration has to set its whole
        // state again.
        s.context->clearState();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A frame with rejected or wrong calls would give a meaningless time, so any counted misuse
    // turns the result into an error.
    if (s.device->misuseTotal() != 0) state.SkipWithError("the frame misused the device");
    state.counters["draws"] = kDraws;
    // For example, 100 iterations in 0.5 s are 5 ms a frame, reported as 0.15.
    state.counters["of_frame"] = seconds / (static_cast<double>(state.iterations()) * kFrameSeconds);
}

// The whole 1280x720 image as a region, subresource to subresource.
void BM_NullRegionCopy720p(benchmark::State& state) {
    NullDevice* device = nullptr;
    Context* context = nullptr;
    NullDevice::create(defaultNullConfig(), nullptr, 0, nullptr, &device, &context, nullptr);
    TextureDesc d;
    d.width = kWidth;
    d.height = kHeight;
    d.format = Format::Rgba8Unorm;
    d.bindFlags = kBindShaderResource;
    Texture *from = nullptr, *to = nullptr;
    device->createTexture(d, nullptr, &from);
    device->createTexture(d, nullptr, &to);
    // The far edges are exclusive, so this covers 1280 x 720 texels, one deep.
    Box box{0, 0, 0, kWidth, kHeight, 1};
    for (auto _ : state) {
        context->copySubresourceRegion(to, 0, 0, 0, 0, from, 0, &box);
        // Makes the compiler treat memory as read here, so the copied bytes cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
    // One iteration counts 1280 * 720 * 4 = 3,686,400 bytes; the total is formed in 64 bits, as
    // 1,166 iterations already pass the 32-bit range.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
    from->release();
    to->release();
    context->release();
    device->release();
}

// The same rows with memcpy, between blocks of the same size and pitch.
void BM_MemcpyRows720p(benchmark::State& state) {
    const size_t pitch = kWidth * 4;
    // Filling both blocks here writes their memory before the timed loop first touches it.
    std::vector<uint8_t> from(pitch * kHeight, 1), to(pitch * kHeight, 0);
    for (auto _ : state) {
        // Makes 720 copies of 5120 bytes instead of one large one, to follow a copy that walks an
        // image row by row.
        for (uint32_t row = 0; row < kHeight; ++row) memcpy(&to[row * pitch], &from[row * pitch], pitch);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

BENCHMARK(BM_NullFrame10000Draws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NullRegionCopy720p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyRows720p)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
