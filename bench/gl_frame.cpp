// One reference frame on llvmpipe: 120 draws of 16 textured, tinted and
// blended quads, each with its own constant block and its vertices in a
// dynamic ring, into a 640 x 480 target. Drawn through the GL back end of
// the graphics device (its calls queued for the GL thread) and as the same
// draws issued by a plain single-threaded GL loop on a context of the
// benchmark's own thread. CPU time per frame, the frame finished (glFinish)
// in both.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/shader/ShaderBlob.h"

#include "bench/SurfacelessGl.h"

#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>
#include <vector>

using namespace platform::gpu;
using platform::shader::Stage;

namespace {

constexpr uint32_t kDraws = 120;
constexpr uint32_t kQuads = 16;
constexpr uint32_t kWidth = 640, kHeight = 480;

// 16 bytes without padding: position at offset 0, texture coordinate at 8. Both input layouts
// spell out these offsets, and the struct is copied to the buffers as it is, so a change here has
// to be made there too.
struct Vertex {
    float x, y, u, v;
};

// Used by both benchmarks, so the rasteriser does the same work in each. Under std140 the two vec4
// lie at bytes 0 and 16, 32 bytes in all, which is the order and size of the block that fillDraw
// writes.
const char* kVertexGlsl =
    "#version 450 core\n"
    "layout(std140, binding = 0) uniform cbDraw { vec4 uTint; vec4 uOffset; };\n"
    "layout(location = 0) in vec2 iPos;\n"
    "layout(location = 1) in vec2 iUv;\n"
    "layout(location = 0) out vec2 vUv;\n"
    "layout(location = 1) out vec4 vTint;\n"
    "void main() { gl_Position = vec4(iPos + uOffset.xy, 0.5, 1.0); vUv = iUv; vTint = uTint; }\n";

// The image is opaque, so the alpha that goes into the blend is the tint's, 0.4 in every draw.
const char* kPixelGlsl = "#version 450 core\n"
                         "layout(binding = 0) uniform sampler2D tImage;\n"
                         "layout(location = 0) in vec2 vUv;\n"
                         "layout(location = 1) in vec4 vTint;\n"
                         "layout(location = 0) out vec4 oColour;\n"
                         "void main() { oColour = texture(tImage, vUv) * vTint; }\n";

// The quads of draw d, and its constant block.
void fillDraw(uint32_t d, Vertex* v, float block[8]) {
    for (uint32_t q = 0; q < kQuads; ++q) {
        // Quads are 0.2 wide but only 0.11 apart, so neighbours overlap, and each draw lies 0.012
        // below the one before. Most of the covered area is therefore blended many times over.
        // With the block's offset added, everything stays within -1 to 1: the last quad ends at x
        // = 0.9, and the last draw reaches down to about y = -0.83.
        const float x = -0.95f + 0.11f * static_cast<float>(q), y = 0.9f - 0.012f * static_cast<float>(d);
        // Corner order: upper left, upper right, lower left, lower right. quadIndices depends on
        // it.
        const Vertex c[4] = {{x, y, 0, 0}, {x + 0.2f, y, 1, 0}, {x, y - 0.2f, 0, 1}, {x + 0.2f, y - 0.2f, 1, 1}};
        memcpy(v + q * 4, c, sizeof c);
    }
    const float f = static_cast<float>(d) / kDraws;
    // The first four values are uTint, the last four uOffset. Draw 60 has f = 0.5, so its tint is
    // (0.5, 0.5, 0.5, 0.4) and it moves down by 0.05. As each draw has other values, the block
    // really must be updated between draws.
    const float b[8] = {1.0f - f, f, 0.5f, 0.4f, 0.0f, -0.1f * f, 0, 0};
    memcpy(block, b, sizeof b);
}

std::vector<uint16_t> quadIndices() {
    std::vector<uint16_t> idx;
    // Two triangles a quad that share the edge between corners 1 and 2; quad 1 becomes 4, 5, 6, 6,
    // 5, 7. That makes 96 indices, the highest being 63, well within 16 bits.
    for (uint16_t q = 0; q < kQuads; ++q)
        for (uint16_t k : {0, 1, 2, 2, 1, 3}) idx.push_back(static_cast<uint16_t>(q * 4 + k));
    return idx;
}

std::vector<uint8_t> checker() {
    std::vector<uint8_t> t(64 * 64 * 4);
    for (uint32_t i = 0; i < 64 * 64; ++i) {
        // Squares of 8 by 8 texels: the column and row numbers of the square are added, and an odd
        // sum is white. Texel 8 (column 1, row 0) gives 255, texel 520 (column 1, row 1) gives 60.
        const uint8_t on = ((i % 64) / 8 + (i / 64) / 8) % 2 ? 255 : 60;
        t[i * 4] = t[i * 4 + 1] = t[i * 4 + 2] = on;
        t[i * 4 + 3] = 255;
    }
    return t;
}

// Packs GLSL text into the form createShader takes. The bindings are listed by hand, so they have
// to match the text: the 32-byte block cbDraw at 0, the inputs at locations 0 and 1, the image at
// 0. The pixel flag has to agree with the stage.
std::vector<uint8_t> blobOf(Stage stage, const char* glsl, bool pixel) {
    platform::shader::Reflection r;
    r.stage = stage;
    r.glsl = glsl;
    if (pixel) {
        r.texturePairs.push_back({"tImage", "sImage", 0});
        r.outputs.push_back({});
    } else {
        r.constantBlocks.push_back({"cbDraw", 32, 0});
        r.inputs = {{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}};
    }
    std::vector<uint8_t> out;
    platform::shader::writeBlob(r, &out);
    return out;
}

// ---- Through the GL back end ----

void BM_FrameThroughGlDevice(benchmark::State& state) {
    const FeatureLevel level = FeatureLevel::Level11_0;
    GlDevice* device = nullptr;
    Context* c = nullptr;
    // Without a device there is nothing to measure: the run is reported as skipped, and nothing
    // has been created that would need a release.
    if (GlDevice::create(&level, 1, nullptr, &device, &c, nullptr) != Result::Ok) {
        state.SkipWithError("no EGL OpenGL 4.5 context");
        return;
    }
    TextureDesc td;
    td.width = kWidth;
    td.height = kHeight;
    td.format = Format::Rgba8Unorm;
    td.bindFlags = kBindRenderTarget;
    Texture* target = nullptr;
    device->createTexture(td, nullptr, &target);
    TargetView* view = nullptr;
    device->createTargetView(target, nullptr, &view);
    const std::vector<uint8_t> texels = checker();
    // The description is reused: the format stays Rgba8Unorm, only size and use change.
    td.width = td.height = 64;
    td.bindFlags = kBindShaderResource;
    // 256 is the length of a row in bytes, 64 texels of 4 bytes.
    SubresourceData sd{texels.data(), 256, 0};
    Texture* image = nullptr;
    device->createTexture(td, &sd, &image);
    ShaderView* imageView = nullptr;
    device->createShaderView(image, nullptr, &imageView);
    const auto vb = blobOf(Stage::Vertex, kVertexGlsl, false), pb = blobOf(Stage::Pixel, kPixelGlsl, true);
    Shader *vs = nullptr, *ps = nullptr;
    device->createShader(Stage::Vertex, vb.data(), vb.size(), &vs);
    device->createShader(Stage::Pixel, pb.data(), pb.size(), &ps);
    const InputElementDesc elements[] = {{"POSITION", 0, Format::Rg32Float, 0, 0},
                                         {"TEXCOORD", 0, Format::Rg32Float, 0, 8}};
    InputLayout* layout = nullptr;
    // The layout is made together with the vertex shader's blob, whose inputs carry the same two
    // names as the elements above.
    device->createInputLayout(elements, 2, vb.data(), vb.size(), &layout);
    BufferDesc bd;
    // Room for the vertices of 64 draws of 1,024 bytes each, 65,536 bytes in all. Must be the same
    // as ringBytes below, which decides when the ring wraps.
    bd.byteWidth = kQuads * 4 * sizeof(Vertex) * 64;
    bd.usage = Usage::Dynamic;
    bd.bindFlags = kBindVertexBuffer;
    bd.cpuAccess = kCpuWrite;
    Buffer* ring = nullptr;
    device->createBuffer(bd, nullptr, &ring);
    // Dynamic usage and CPU write access carry over from the ring's description; the constant
    // buffer is mapped for every draw and needs both.
    bd.byteWidth = 32;
    bd.bindFlags = kBindConstantBuffer;
    Buffer* constants = nullptr;
    device->createBuffer(bd, nullptr, &constants);
    const std::vector<uint16_t> idx = quadIndices();
    BufferDesc ib;
    ib.byteWidth = static_cast<uint32_t>(idx.size() * 2);
    ib.bindFlags = kBindIndexBuffer;
    SubresourceData id{idx.data(), 0, 0};
    Buffer* indices = nullptr;
    device->createBuffer(ib, &id, &indices);
    BlendDesc blend;
    blend.targets[0].enable = 1;
    // The same blend as glBlendFunc sets in the plain loop; the two benchmarks are comparable only
    // while such states agree.
    blend.targets[0].src = BlendFactor::SrcAlpha;
    blend.targets[0].dest = BlendFactor::InvSrcAlpha;
    BlendState* blendState = nullptr;
    device->createBlendState(blend, &blendState);
    RasterizerDesc rd;
    rd.cull = CullMode::None;
    RasterizerState* raster = nullptr;
    device->createRasterizerState(rd, &raster);
    DepthStencilDesc dd;
    dd.depthEnable = 0;
    DepthStencilState* depth = nullptr;
    device->createDepthStencilState(dd, &depth);
    SamplerDesc smp;
    SamplerState* sampler = nullptr;
    device->createSamplerState(smp, &sampler);

    const uint32_t drawBytes = kQuads * 4 * sizeof(Vertex);
    const uint32_t ringBytes = kQuads * 4 * sizeof(Vertex) * 64;
    // Starts at the end, so the very first draw finds no room (65,536 + 1,024 is more than 65,536)
    // and begins with a discard.
    uint32_t ringAt = ringBytes;
    for (auto _ : state) {
        const float clear[4] = {0.1f, 0.1f, 0.2f, 1.0f};
        c->clearTarget(view, clear);
        c->setRenderTargets(1, &view, nullptr);
        const Viewport vp{0, 0, kWidth, kHeight, 0, 1};
        c->setViewports(1, &vp);
        c->setShader(Stage::Vertex, vs);
        c->setShader(Stage::Pixel, ps);
        c->setInputLayout(layout);
        c->setBlendState(blendState, nullptr, 0xFFFFFFFF);
        c->setRasterizerState(raster);
        c->setDepthStencilState(depth, 0);
        c->setShaderViews(Stage::Pixel, 0, 1, &imageView);
        c->setSamplers(Stage::Pixel, 0, 1, &sampler);
        c->setConstantBuffers(Stage::Vertex, 0, 1, &constants);
        c->setIndexBuffer(indices, Format::R16Uint, 0);
        c->setTopology(Topology::TriangleList);
        for (uint32_t d = 0; d < kDraws; ++d) {
            MappedSubresource m;
            // Discards when the next 1,024 bytes would not fit, otherwise appends behind what
            // earlier draws use. The position carries over from frame to frame: the first frame
            // discards at draws 0 and 64 and stops after 56 blocks; the second fills the remaining
            // 8 and discards at draws 8 and 72.
            const MapType type = ringAt + drawBytes > ringBytes ? MapType::WriteDiscard : MapType::WriteNoOverwrite;
            if (type == MapType::WriteDiscard) ringAt = 0;
            c->map(ring, 0, type, &m);
            float block[8];
            // WriteNoOverwrite is a promise to leave alone what queued draws may still read. It
            // holds because fillDraw writes exactly drawBytes from ringAt on, and ringAt only
            // grows until the next discard.
            fillDraw(d, reinterpret_cast<Vertex*>(static_cast<uint8_t*>(m.data) + ringAt), block);
            c->unmap(ring, 0);
            // The same 32 bytes are written anew for each draw, so every map discards: draws
            // already queued keep the values they were issued with.
            c->map(constants, 0, MapType::WriteDiscard, &m);
            memcpy(m.data, block, sizeof block);
            c->unmap(constants, 0);
            // The byte offset selects this draw's part of the ring, so the indices can start from
            // vertex 0 every time.
            const uint32_t stride = sizeof(Vertex), offset = ringAt;
            c->setVertexBuffers(0, 1, &ring, &stride, &offset);
            c->drawIndexed(kQuads * 6, 0, 0);
            // Moved on only after the draw, as both the write and the vertex offset above use the
            // old position.
            ringAt += drawBytes;
        }
        // The calls are only queued for another thread, so the frame has to be waited for;
        // otherwise the loop would time little more than the queueing.
        device->finish();
    }
    // The list needs its type spelled out, since the pointers are of different classes and only
    // share the base Object. What was made last is mostly released first, and the device goes
    // after everything that came from it.
    for (Object* o : std::initializer_list<Object*>{sampler, depth, raster, blendState, indices, constants, ring,
                                                    layout, vs, ps, imageView, image, view, target, c})
        o->release();
    device->release();
}
// Real time per finished frame; CPU: the calling thread's.
BENCHMARK(BM_FrameThroughGlDevice)->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU of the whole process (the GL thread and the driver's threads too).
BENCHMARK(BM_FrameThroughGlDevice)
    ->Name("BM_FrameThroughGlDevice/process")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// ---- A plain GL loop ----

GLuint program(GLenum stage, const char* text) {
    // Returns 0 if the stage does not compile or link; the context has to be current.
    GLuint p = glCreateShaderProgramv(stage, 1, &text);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok ? p : 0;
}

void BM_FramePlainGlLoop(benchmark::State& state) {
    SurfacelessGl gl;
    if (!gl.open(state)) return;
    // Puts the origin at the upper left and depth at 0 to 1. The flip also reverses the winding of
    // the triangles, which has no effect here because culling is off.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    GLuint target = 0, image = 0, fb = 0, vao = 0, pipeline = 0, sampler = 0, ring = 0, constants = 0, indices = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &target);
    glTextureStorage2D(target, 1, GL_RGBA8, kWidth, kHeight);
    glCreateFramebuffers(1, &fb);
    glNamedFramebufferTexture(fb, GL_COLOR_ATTACHMENT0, target, 0);
    const std::vector<uint8_t> texels = checker();
    glCreateTextures(GL_TEXTURE_2D, 1, &image);
    glTextureStorage2D(image, 1, GL_RGBA8, 64, 64);
    glTextureSubImage2D(image, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLuint vs = program(GL_VERTEX_SHADER, kVertexGlsl), ps = program(GL_FRAGMENT_SHADER, kPixelGlsl);
    glCreateProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
    const uint32_t drawBytes = kQuads * 4 * sizeof(Vertex);
    glCreateBuffers(1, &ring);
    // Holds one draw only, unlike the 64 of the other benchmark: every draw rewrites it from
    // offset 0. The storage is immutable, so glNamedBufferSubData is allowed only because of
    // GL_DYNAMIC_STORAGE_BIT.
    glNamedBufferStorage(ring, drawBytes, nullptr, GL_DYNAMIC_STORAGE_BIT);
    glCreateBuffers(1, &constants);
    glNamedBufferStorage(constants, 32, nullptr, GL_DYNAMIC_STORAGE_BIT);
    const std::vector<uint16_t> idx = quadIndices();
    glCreateBuffers(1, &indices);
    // No flags: the indices are handed over here and never change.
    glNamedBufferStorage(indices, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(), 0);
    glCreateVertexArrays(1, &vao);
    glEnableVertexArrayAttrib(vao, 0);
    glEnableVertexArrayAttrib(vao, 1);
    // Two floats each, at offsets 0 and 8 of Vertex. Both attributes read from binding 0, which is
    // given the ring and its stride of 16 bytes below.
    glVertexArrayAttribFormat(vao, 0, 2, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribFormat(vao, 1, 2, GL_FLOAT, GL_FALSE, 8);
    glVertexArrayAttribBinding(vao, 0, 0);
    glVertexArrayAttribBinding(vao, 1, 0);
    glVertexArrayVertexBuffer(vao, 0, ring, 0, sizeof(Vertex));
    // The vertex array remembers the index buffer as well as the ring, so binding it in the loop
    // brings in both.
    glVertexArrayElementBuffer(vao, indices);
    std::vector<Vertex> vertices(kQuads * 4);
    for (auto _ : state) {
        const float clear[4] = {0.1f, 0.1f, 0.2f, 1.0f};
        glClearNamedFramebufferfv(fb, GL_COLOR, 0, clear);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
        glViewport(0, 0, kWidth, kHeight);
        glBindProgramPipeline(pipeline);
        glBindVertexArray(vao);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glBindTextureUnit(0, image);
        glBindSampler(0, sampler);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, constants);
        for (uint32_t d = 0; d < kDraws; ++d) {
            float block[8];
            // Vertices are built in ordinary memory and copied by GL, whereas the device benchmark
            // writes them straight into the mapped ring.
            fillDraw(d, vertices.data(), block);
            // GL keeps the order of updates and draws: a draw issued earlier still sees the
            // contents from before this call, so overwriting the same bytes 120 times a frame is
            // correct.
            glNamedBufferSubData(ring, 0, drawBytes, vertices.data());
            glNamedBufferSubData(constants, 0, sizeof block, block);
            // With an index buffer bound, the null pointer means byte offset 0 in it.
            glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    const GLuint buffers[] = {ring, constants, indices};
    glDeleteBuffers(3, buffers);
    const GLuint textures[] = {target, image};
    glDeleteTextures(2, textures);
    glDeleteFramebuffers(1, &fb);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteSamplers(1, &sampler);
    glDeleteProgram(vs);
    glDeleteProgram(ps);
}
// The GL calls are made on the benchmark's own thread here, but the rasteriser's worker threads
// are not in this CPU figure; the second registration, of the same function, counts them too.
BENCHMARK(BM_FramePlainGlLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlainGlLoop)
    ->Name("BM_FramePlainGlLoop/process")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
