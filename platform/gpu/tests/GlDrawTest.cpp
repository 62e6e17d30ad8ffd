// The GL back end drawing on llvmpipe: reference pictures, repeatability,
// the dynamic vertex ring, formats and the errors the driver reports.
#include "GlTestSupport.h"
#include "testing/ScopedEnv.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>

using namespace gltest;
using platform::shader::Stage;

// Draws small pictures through the device interface and checks chosen pixels, whole reference
// pictures or counters afterwards. Painter keeps the programs, layouts and states the pictures
// share, and Batch adds an indexed batch whose vertices are rewritten for each frame. Calls on the
// context are queued for a GL thread, so a test reads a texture back, maps a copy or calls
// finish() before it compares anything. Many tests end by taking the error the device has kept,
// which must be none. The last test starts this program again, with a changed copy of the
// environment.
extern char** environ;

namespace {

// Programs, layouts and states for the pictures below.
struct Painter {
    // Kept by reference: the fixture, its device and its context have to outlive the painter.
    GlFixture& f;
    GlFixture::Owned<Shader> colourVs, colourPs, texturedVs, texturedPs;
    GlFixture::Owned<InputLayout> colourLayout, texturedLayout;
    GlFixture::Owned<RasterizerState> noCull, backCull;
    GlFixture::Owned<BlendState> opaque, alpha;
    GlFixture::Owned<DepthStencilState> noDepth;
    GlFixture::Owned<SamplerState> point, linear;

    // Failures are recorded with EXPECT because gtest's ASSERT macros return from the function,
    // which a constructor cannot do. After a failed creation the rest is still attempted, so the
    // first failure reported is the one to look at.
    explicit Painter(GlFixture& fixture) : f(fixture) {
        Device* d = f.device;
        const auto cv = colourVertexBlob(), cp = colourPixelBlob(), tv = texturedVertexBlob(), tp = texturedPixelBlob();
        EXPECT_EQ(d->createShader(Stage::Vertex, cv.data(), cv.size(), colourVs.out()), Result::Ok);
        EXPECT_EQ(d->createShader(Stage::Pixel, cp.data(), cp.size(), colourPs.out()), Result::Ok);
        EXPECT_EQ(d->createShader(Stage::Vertex, tv.data(), tv.size(), texturedVs.out()), Result::Ok);
        EXPECT_EQ(d->createShader(Stage::Pixel, tp.data(), tp.size(), texturedPs.out()), Result::Ok);
        // The last number of an element is its byte offset in the vertex: two floats fill bytes 0
        // to 7, so the colour starts at 8. A change to ColourVertex has to be followed here. The
        // vertex program's blob goes along with the layout, which is made for that program's
        // inputs.
        const InputElementDesc ce[] = {{"POSITION", 0, Format::Rg32Float, 0, 0},
                                       {"COLOR", 0, Format::Rgba8Unorm, 0, 8}};
        EXPECT_EQ(d->createInputLayout(ce, 2, cv.data(), cv.size(), colourLayout.out()), Result::Ok);
        // Here a second pair of floats sits between the position and the colour, which moves the
        // colour to byte 16.
        const InputElementDesc te[] = {{"POSITION", 0, Format::Rg32Float, 0, 0},
                                       {"TEXCOORD", 0, Format::Rg32Float, 0, 8},
                                       {"COLOR", 0, Format::Rgba8Unorm, 0, 16}};
        EXPECT_EQ(d->createInputLayout(te, 3, tv.data(), tv.size(), texturedLayout.out()), Result::Ok);
        RasterizerDesc r;
        r.cull = CullMode::None;
        EXPECT_EQ(d->createRasterizerState(r, noCull.out()), Result::Ok);
        // The same description is used again with one field changed, so the two states differ in
        // culling alone.
        r.cull = CullMode::Back;
        EXPECT_EQ(d->createRasterizerState(r, backCull.out()), Result::Ok);
        BlendDesc b;
        EXPECT_EQ(d->createBlendState(b, opaque.out()), Result::Ok);
        // Colour becomes source times its alpha plus target times the rest. Alpha uses a factor of
        // One for the source: 160 of 255 over an opaque target gives 0.63 + 0.37, so the target
        // stays opaque. The opaque state was made from the same description before these lines.
        b.targets[0].enable = 1;
        b.targets[0].src = BlendFactor::SrcAlpha;
        b.targets[0].dest = BlendFactor::InvSrcAlpha;
        b.targets[0].srcAlpha = BlendFactor::One;
        b.targets[0].destAlpha = BlendFactor::InvSrcAlpha;
        EXPECT_EQ(d->createBlendState(b, alpha.out()), Result::Ok);
        DepthStencilDesc ds;
        // With the test and the writes both off, pictures drawn through target() depend on the
        // order of their draws and not on the vertices' depth.
        ds.depthEnable = 0;
        ds.depthWrite = 0;
        EXPECT_EQ(d->createDepthStencilState(ds, noDepth.out()), Result::Ok);
        SamplerDesc s;
        // Neither linear bit is set, so this sampler takes the nearest texel and expected colours
        // can be exact.
        s.filter = 0;
        EXPECT_EQ(d->createSamplerState(s, point.out()), Result::Ok);
        s.filter = kFilterMinLinear | kFilterMagLinear;
        EXPECT_EQ(d->createSamplerState(s, linear.out()), Result::Ok);
    }

    // Targets one view with a viewport over (x, y, w, h).
    void target(TargetView* view, float x, float y, float w, float h) {
        // Replaces whatever targets were bound and leaves no depth view. The rectangle is in
        // pixels from the top left corner. The scissor is not touched, so a test that sets one has
        // to keep it in mind for its later draws.
        Context* c = f.context;
        c->setRenderTargets(1, &view, nullptr);
        const Viewport vp{x, y, w, h, 0.0f, 1.0f};
        c->setViewports(1, &vp);
        c->setDepthStencilState(noDepth, 0);
    }

    void useColour(RasterizerState* raster, BlendState* blend) {
        Context* c = f.context;
        c->setShader(Stage::Vertex, colourVs);
        c->setShader(Stage::Pixel, colourPs);
        c->setInputLayout(colourLayout);
        c->setRasterizerState(raster);
        // No blend factor is needed by either state, and a mask of all ones keeps every sample.
        c->setBlendState(blend, nullptr, 0xFFFFFFFF);
    }

    void useTextured(ShaderView* view, SamplerState* sampler, BlendState* blend) {
        Context* c = f.context;
        c->setShader(Stage::Vertex, texturedVs);
        c->setShader(Stage::Pixel, texturedPs);
        c->setInputLayout(texturedLayout);
        c->setRasterizerState(noCull);
        c->setBlendState(blend, nullptr, 0xFFFFFFFF);
        // View and sampler go to slot 0 of the pixel stage. They stay bound when useColour() is
        // called later, as that changes neither.
        c->setShaderViews(Stage::Pixel, 0, 1, &view);
        c->setSamplers(Stage::Pixel, 0, 1, &sampler);
    }

    // A vertex buffer of the default usage holding the vertices.
    template <class V>
    Buffer* vertices(const std::vector<V>& v) {
        // The buffer comes back with one reference that belongs to the caller: drawStrip()
        // releases it itself, other callers put it into an Owned. If the creation fails the result
        // is null and the failure is already recorded.
        BufferDesc d;
        d.byteWidth = static_cast<uint32_t>(v.size() * sizeof(V));
        d.bindFlags = kBindVertexBuffer;
        SubresourceData s;
        s.data = v.data();
        Buffer* b = nullptr;
        EXPECT_EQ(f.device->createBuffer(d, &s, &b), Result::Ok);
        return b;
    }

    template <class V>
    void drawStrip(const std::vector<V>& v) {
        Buffer* b = vertices(v);
        const uint32_t stride = sizeof(V), offset = 0;
        f.context->setVertexBuffers(0, 1, &b, &stride, &offset);
        f.context->setTopology(Topology::TriangleStrip);
        f.context->draw(static_cast<uint32_t>(v.size()), 0);
        // Let go of as soon as the draw is queued; the queued call keeps the buffer until it has
        // been carried out. The creation on each call also matters to tests that watch when clears
        // are made: they use buffers prepared beforehand instead.
        b->release();
    }
};

// The corners are given as left, top, right, bottom, with top the larger y. On a 32 x 32 target,
// quad(-1, 1, -0.5, 0.5) covers the 8 x 8 pixels in the top left corner. The first triangle runs
// clockwise on the screen, which is a front face here.
std::vector<ColourVertex> quad(float l, float t, float r, float b, uint8_t red, uint8_t green, uint8_t blue,
                               uint8_t a = 255) {
    // Clip space: y up. Strip order top-left, top-right, bottom-left, bottom-right.
    return {{l, t, {red, green, blue, a}},
            {r, t, {red, green, blue, a}},
            {l, b, {red, green, blue, a}},
            {r, b, {red, green, blue, a}}};
}

// The textured, blended batch: quads of a checkered texture, each tinted and
// half transparent, written into a dynamic vertex buffer and drawn with
// 16-bit indices.
struct Batch {
    // Fixture and painter are borrowed and have to outlive the batch.
    GlFixture& f;
    Painter& p;
    GlFixture::Owned<Texture> image, checker;
    GlFixture::Owned<TargetView> view;
    GlFixture::Owned<ShaderView> checkerView;
    GlFixture::Owned<Buffer> vertexRing, indices;
    // Twelve quads make 48 vertices and 72 indices. The vertex buffer, the index list, the writing
    // loop and the draw all take their size from this.
    static constexpr uint32_t kQuads = 12;

    Batch(GlFixture& fixture, Painter& painter) : f(fixture), p(painter) {
        image.p = f.texture(128, 96, kBindRenderTarget | kBindShaderResource);
        EXPECT_EQ(f.device->createTargetView(image, nullptr, view.out()), Result::Ok);
        uint8_t texels[8 * 8 * 4];
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                uint8_t* t = &texels[(y * 8 + x) * 4];
                // Texels whose coordinates add up to an even number are white, so (0, 0) is white
                // and (1, 0) dark. All are opaque; the transparency of the batch comes from the
                // vertex colours.
                const bool on = (x + y) % 2 == 0;
                t[0] = on ? 255 : 40, t[1] = on ? 255 : 40, t[2] = on ? 255 : 40;
                t[3] = 255;
            }
        // The last argument is the row pitch: 8 texels of 4 bytes.
        checker.p = f.texture(8, 8, kBindShaderResource, Format::Rgba8Unorm, 1, texels, 32);
        EXPECT_EQ(f.device->createShaderView(checker, nullptr, checkerView.out()), Result::Ok);
        BufferDesc vd;
        // Room for the vertices of one frame. Later frames do not append to it but map it with
        // discard, which lets the device give them another copy while the GL thread still reads
        // the older one.
        vd.byteWidth = kQuads * 4 * sizeof(TexturedVertex);
        vd.usage = Usage::Dynamic;
        vd.bindFlags = kBindVertexBuffer;
        vd.cpuAccess = kCpuWrite;
        EXPECT_EQ(f.device->createBuffer(vd, nullptr, vertexRing.out()), Result::Ok);
        std::vector<uint16_t> idx;
        // Both triangles share the edge between corners 1 and 2. Quad 1 gives 4, 5, 6, 6, 5, 7,
        // and the last quad ends at 47, well inside 16 bits.
        for (uint16_t q = 0; q < kQuads; ++q)
            for (uint16_t k : {0, 1, 2, 2, 1, 3}) idx.push_back(static_cast<uint16_t>(q * 4 + k));
        BufferDesc id;
        id.byteWidth = static_cast<uint32_t>(idx.size() * 2);
        id.bindFlags = kBindIndexBuffer;
        SubresourceData s;
        s.data = idx.data();
        EXPECT_EQ(f.device->createBuffer(id, &s, indices.out()), Result::Ok);
    }

    // Writes frame n's quads (moved by n pixels' worth) and draws them.
    void draw(uint32_t frame) {
        Context* c = f.context;
        const float clear[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        c->clearTarget(view, clear);
        MappedSubresource m;
        // Discard keeps nothing of the old contents, so the loop below writes all 48 vertices. If
        // the map fails, ASSERT leaves this method alone and the calling test goes on, with the
        // failure recorded.
        ASSERT_EQ(c->map(vertexRing, 0, MapType::WriteDiscard, &m), Result::Ok);
        auto* v = static_cast<TexturedVertex*>(m.data);
        for (uint32_t q = 0; q < kQuads; ++q) {
            // The quads step right and down, overlapping their neighbours, so a wrong blending
            // order shows. A frame moves them by 0.01 in clip space, 0.64 of a pixel at a width of
            // 128, and the picture repeats after 8 frames. The last quads reach past the right
            // edge and are clipped.
            const float x = -0.9f + 0.15f * static_cast<float>(q) + 0.01f * static_cast<float>(frame % 8);
            const float y = 0.8f - 0.12f * static_cast<float>(q);
            const float s = 0.5f;
            // Both stay within a byte: the last quad has 255 - 165 = 90 red and 60 + 165 = 225
            // green.
            const uint8_t r = static_cast<uint8_t>(255 - q * 15), g = static_cast<uint8_t>(60 + q * 15);
            const uint8_t col[4] = {r, g, 200, 160};
            const TexturedVertex corners[4] = {
                {x, y, 0, 0, {}}, {x + s, y, 1, 0, {}}, {x, y - s, 0, 1, {}}, {x + s, y - s, 1, 1, {}}};
            for (int k = 0; k < 4; ++k) {
                // The corners are listed in the order the indices expect: top left, top right,
                // bottom left, bottom right. Their colour is left empty in the list and filled in
                // by the copy below.
                v[q * 4 + k] = corners[k];
                memcpy(v[q * 4 + k].rgba, col, 4);
            }
        }
        // The mapping ends before the draw that reads the vertices is queued. After this the
        // pointer v must not be used.
        c->unmap(vertexRing, 0);
        p.target(view, 0, 0, 128, 96);
        p.useTextured(checkerView, p.point, p.alpha);
        Buffer* vb = vertexRing;
        const uint32_t stride = sizeof(TexturedVertex), offset = 0;
        c->setVertexBuffers(0, 1, &vb, &stride, &offset);
        c->setIndexBuffer(indices, Format::R16Uint, 0);
        c->setTopology(Topology::TriangleList);
        // Six indices a quad; start index and base vertex are 0, since a discarding map leaves the
        // frame's vertices at the buffer's beginning.
        c->drawIndexed(kQuads * 6, 0, 0);
    }
};

}  // namespace

using GlDraw = GlFixture;

TEST_F(GlDraw, ReportsLevel11AndOnlyTheSampleCountsTheDriverHas) {
    EXPECT_EQ(device->featureLevel(), FeatureLevel::Level11_0);
    AdapterInfo info;
    device->getAdapterInfo(&info);
    EXPECT_NE(info.description[0], '\0');
    // llvmpipe renders 4 samples per pixel and no other count.
    const bool llvmpipe = device->renderer().find("llvmpipe") != std::string::npos;
    for (Format format : {Format::Rgba8Unorm, Format::D24UnormS8Uint}) {
        // Starts at a value no check below expects, so an answer that is not written gets noticed.
        uint32_t levels = 9;
        ASSERT_EQ(device->checkMultisampleQualityLevels(format, 1, &levels), Result::Ok);
        EXPECT_EQ(levels, 1u);
        ASSERT_EQ(device->checkMultisampleQualityLevels(format, 4, &levels), Result::Ok);
        EXPECT_EQ(levels, 1u) << formatName(format);
        if (!llvmpipe) continue;
        for (uint32_t n : {2u, 8u}) {
            // A count the driver lacks is a valid question: the call succeeds and answers zero
            // levels.
            ASSERT_EQ(device->checkMultisampleQualityLevels(format, n, &levels), Result::Ok);
            EXPECT_EQ(levels, 0u) << formatName(format) << " " << n;
        }
    }
    if (llvmpipe) {
        TextureDesc d;
        d.width = d.height = 16;
        d.format = Format::Rgba8Unorm;
        d.sampleCount = 8;
        d.bindFlags = kBindRenderTarget;
        Texture* t = nullptr;
        // Creation has to agree with the query above: the count without quality levels is refused,
        // and no object is handed out.
        EXPECT_EQ(device->createTexture(d, nullptr, &t), Result::InvalidArg);
        EXPECT_EQ(t, nullptr);
    }
}

TEST_F(GlDraw, SwapChainResizeAndGammaWhileFullScreen) {
    SwapChainDesc sd;
    sd.mode.width = 32;
    sd.mode.height = 32;
    Owned<SwapChain> chain;
    ASSERT_EQ(device->createSwapChain(sd, chain.out()), Result::Ok);
    {
        // A view of the back buffer blocks a resize; calls still queued with
        // it do not once the caller has let it go.
        Owned<Texture> back;
        ASSERT_EQ(chain->getBuffer(0, back.out()), Result::Ok);
        TargetView* view = nullptr;
        ASSERT_EQ(device->createTargetView(back, nullptr, &view), Result::Ok);
        // Both the texture and a view of it are held here, so the resize is refused and the chain
        // keeps its old size.
        EXPECT_EQ(chain->resizeBuffers(1, 64, 48, Format::Rgba8Unorm, 0), Result::InvalidCall);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        // Queues a run of clears so that some may still be waiting when the view is released
        // below. The successful resize after the block shows that such references, held by queued
        // calls, do not count as the caller's.
        for (int i = 0; i < 16; ++i) context->clearTarget(view, grey);
        view->release();
    }
    EXPECT_EQ(chain->resizeBuffers(1, 64, 48, Format::Rgba8Unorm, 0), Result::Ok);
    SwapChainDesc now;
    chain->getDesc(&now);
    // The description has to follow the new size, which also shows that the refused call before it
    // was not the one that counted.
    EXPECT_EQ(now.mode.width, 64u);
    EXPECT_EQ(now.mode.height, 48u);

    // Gamma control answers only while a chain holds the output in full
    // screen; it offers no control points and keeps the ramp it is given.
    Owned<Output> output;
    ASSERT_EQ(chain->getContainingOutput(output.out()), Result::Ok);
    GammaCaps caps;
    GammaRamp ramp;
    // The chain is still windowed, so asking and setting are both refused.
    EXPECT_EQ(output->getGammaControlCapabilities(&caps), Result::InvalidCall);
    EXPECT_EQ(output->setGammaControl(ramp), Result::InvalidCall);
    ASSERT_EQ(chain->setFullscreenState(true, output), Result::Ok);
    // A value other than the expected zero is put in first, to prove that the call writes the
    // field.
    caps.controlPointCount = 7;
    ASSERT_EQ(output->getGammaControlCapabilities(&caps), Result::Ok);
    EXPECT_EQ(caps.controlPointCount, 0u);
    // One entry of the ramp with three different values is enough to show that the ramp read back
    // is the one that was set.
    ramp.curve[3] = GammaRgb{0.25f, 0.5f, 0.75f};
    EXPECT_EQ(output->setGammaControl(ramp), Result::Ok);
    GammaRamp read;
    ASSERT_EQ(output->getGammaControl(&read), Result::Ok);
    EXPECT_EQ(read.curve[3].green, 0.5f);
    // A chain that goes while in full screen gives the output back (once
    // the GL thread is done with it).
    chain->release();
    // The reference has been given back by hand, so the pointer is emptied to keep the owner from
    // releasing it again.
    chain.p = nullptr;
    // The output is let go on the GL thread, so the check below would come too early without this
    // wait.
    device->finish();
    EXPECT_EQ(output->getGammaControlCapabilities(&caps), Result::InvalidCall);
}

TEST_F(GlDraw, AnIndexedDrawWithoutALayoutReadsItsIndexBuffer) {
    // A program without inputs: a quad from the vertex numbers. After a draw
    // with a layout, the layout is taken away; the indexed draw must still
    // read the bound index buffer (the indices pick the quad's corners).
    Painter p(*this);
    Owned<Texture> t;
    t.p = texture(16, 16, kBindRenderTarget | kBindShaderResource);
    Owned<TargetView> view;
    ASSERT_EQ(device->createTargetView(t, nullptr, view.out()), Result::Ok);
    const float black[4] = {0, 0, 0, 1};
    context->clearTarget(view, black);
    p.target(view, 0, 0, 16, 16);
    p.useColour(p.noCull, p.opaque);
    // This draw binds a layout with a vertex buffer and leaves blue in the 4 x 4 pixels at the top
    // left. Both matter below: the layout is state to be removed, and the blue has to be painted
    // over.
    p.drawStrip(quad(-1, 1, -0.5f, 0.5f, 0, 0, 255));
    // The vertex number supplies the position: bit 0 is x and bit 1 is y, so 0 to 3 give (-1, -1),
    // (1, -1), (-1, 1) and (1, 1). No attribute is read.
    const auto vs = blob(platform::shader::Stage::Vertex,
                         "void main() {\n"
                         "    vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                         "    gl_Position = vec4(c * 2.0 - 1.0, 0.5, 1.0);\n"
                         "}\n");
    const auto ps = blob(platform::shader::Stage::Pixel,
                         "layout(location = 0) out vec4 oColour;\n"
                         "void main() { oColour = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    Owned<Shader> v, f;
    ASSERT_EQ(device->createShader(Stage::Vertex, vs.data(), vs.size(), v.out()), Result::Ok);
    ASSERT_EQ(device->createShader(Stage::Pixel, ps.data(), ps.size(), f.out()), Result::Ok);
    context->setShader(Stage::Vertex, v);
    context->setShader(Stage::Pixel, f);
    // The state without culling is still bound from useColour(), so the winding of the new
    // triangles does not matter.
    context->setInputLayout(nullptr);
    // With these indices the two triangles fill the target, whereas the plain numbers 0 to 5 would
    // put the last two vertices outside it.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    BufferDesc d;
    d.byteWidth = sizeof indices;
    d.bindFlags = kBindIndexBuffer;
    SubresourceData data;
    data.data = indices;
    Owned<Buffer> ib;
    ASSERT_EQ(device->createBuffer(d, &data, ib.out()), Result::Ok);
    context->setIndexBuffer(ib, Format::R16Uint, 0);
    context->setTopology(Topology::TriangleList);
    context->drawIndexed(6, 0, 0);
    const Image image = readBack(t);
    // This pixel was blue and the one in the opposite corner black, so green in both shows that
    // the indexed draw reached the whole target.
    EXPECT_TRUE(isColour(image, 0, 0, 0, 255, 0, 255));
    EXPECT_TRUE(isColour(image, 15, 15, 0, 255, 0, 255));
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

TEST_F(GlDraw, ClearByViewAndByQuadWithRowZeroOnTop) {
    Painter p(*this);
    Owned<Texture> t;
    t.p = texture(64, 48, kBindRenderTarget | kBindShaderResource);
    Owned<TargetView> view;
    ASSERT_EQ(device->createTargetView(t, nullptr, view.out()), Result::Ok);
    const float blue[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    context->clearTarget(view, blue);
    // A quad over the whole of a viewport in the upper left quarter: the
    // clear by drawing.
    p.target(view, 8, 4, 24, 16);
    p.useColour(p.noCull, p.opaque);
    p.drawStrip(quad(-1, 1, 1, -1, 255, 0, 0));
    // Over the whole target, two triangles in the lower half: the one
    // clockwise on the screen is a front face and stays under back-face
    // culling; the counter-clockwise one goes.
    p.target(view, 0, 0, 64, 48);
    // The rasterizer state is the one difference from the draws before; the winding of the
    // triangles now decides whether they show.
    p.useColour(p.backCull, p.opaque);
    // From top left to top right to bottom left, clockwise on the screen. It covers pixel (8, 32),
    // which is checked below.
    p.drawStrip(std::vector<ColourVertex>{
        {-0.9f, -0.2f, {0, 255, 0, 255}}, {-0.1f, -0.2f, {0, 255, 0, 255}}, {-0.9f, -0.9f, {0, 255, 0, 255}}});
    // From top left to bottom left to top right, the other way round. Pixel (44, 32) lies inside
    // it, so the blue of the clear there means the triangle was culled and not merely missed.
    p.drawStrip(std::vector<ColourVertex>{
        {0.1f, -0.2f, {255, 255, 0, 255}}, {0.1f, -0.9f, {255, 255, 0, 255}}, {0.9f, -0.2f, {255, 255, 0, 255}}});
    const Image image = readBack(t);
    ASSERT_EQ(image.width, 64u);
    EXPECT_TRUE(isColour(image, 0, 0, 0, 0, 128, 255));
    EXPECT_TRUE(isColour(image, 8, 4, 255, 0, 0, 255));  // the viewport's top-left texel is row 4
    EXPECT_TRUE(isColour(image, 31, 19, 255, 0, 0, 255));
    EXPECT_TRUE(isColour(image, 32, 20, 0, 0, 128, 255));
    EXPECT_TRUE(isColour(image, 8, 32, 0, 255, 0, 255));  // the clockwise triangle
    EXPECT_TRUE(isColour(image, 44, 32, 0, 0, 128, 255));  // the culled one
    EXPECT_TRUE(matchesReference("gl_clear_view_and_quad", image));
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

// A clear waits for the call that uses what it clears: a draw into it makes
// it on the draw's own framebuffer, anything else first as asked. Either
// way it clears the whole view whatever the scissor and write masks bound,
// in the order the clears were asked for, before the call that reads it.
// Everything a case draws with is made before its clears: a creation call
// in between would make them first.
TEST_F(GlDraw, ClearsAreMadeBeforeWhatUsesThemWhereverTheyWait) {
    Painter p(*this);
    // Writes the same colour to two targets; the shared pixel program has one output and could not
    // show which slot a clear went to.
    const auto mrtPs = blob(Stage::Pixel,
                            "layout(location = 0) in vec4 vColour;\n"
                            "layout(location = 0) out vec4 oColour0;\n"
                            "layout(location = 1) out vec4 oColour1;\n"
                            "void main() { oColour0 = vColour; oColour1 = vColour; }\n");
    Owned<Shader> bothPs;
    ASSERT_EQ(device->createShader(Stage::Pixel, mrtPs.data(), mrtPs.size(), bothPs.out()), Result::Ok);
    Owned<DepthStencilState> less;
    ASSERT_EQ(device->createDepthStencilState(DepthStencilDesc{}, less.out()), Result::Ok);
    Owned<RasterizerState> scissored;
    RasterizerDesc r;
    r.cull = CullMode::None;
    r.scissor = 1;
    ASSERT_EQ(device->createRasterizerState(r, scissored.out()), Result::Ok);
    Owned<BlendState> nothing;
    BlendDesc bd;
    // With no channel enabled a draw leaves the colour alone, and a clear must not be held back by
    // it.
    bd.targets[0].writeMask = 0;
    ASSERT_EQ(device->createBlendState(bd, nothing.out()), Result::Ok);
    // Corner quads cover the 8 x 8 pixels at the top left. They leave the pixel at (20, 20) to the
    // clear and put the draw's colour at (2, 2), so one picture shows both.
    Owned<Buffer> wholeGreen, wholeBlue, cornerGreen, cornerBlue, wholeTextured;
    wholeGreen.p = p.vertices(quad(-1, 1, 1, -1, 0, 255, 0));
    wholeBlue.p = p.vertices(quad(-1, 1, 1, -1, 0, 0, 255));
    cornerGreen.p = p.vertices(quad(-1, 1, -0.5f, 0.5f, 0, 255, 0));
    cornerBlue.p = p.vertices(quad(-1, 1, -0.5f, 0.5f, 0, 0, 255));
    wholeTextured.p = p.vertices(std::vector<TexturedVertex>{{-1, 1, 0, 0, {255, 255, 255, 255}},
                                                             {1, 1, 1, 0, {255, 255, 255, 255}},
                                                             {-1, -1, 0, 1, {255, 255, 255, 255}},
                                                             {1, -1, 1, 1, {255, 255, 255, 255}}});
    // Draws from a buffer that already exists. Painter::drawStrip() would create one on each call,
    // and that creation would make the waiting clears before the draw under test.
    auto strip = [&](Buffer* b, uint32_t stride) {
        const uint32_t offset = 0;
        context->setVertexBuffers(0, 1, &b, &stride, &offset);
        context->setTopology(Topology::TriangleStrip);
        context->draw(4, 0);
    };
    const uint32_t colourStride = sizeof(ColourVertex);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1}, yellow[4] = {1, 1, 0, 1},
                black[4] = {0, 0, 0, 1};
    // Made anew for each case, so no clear or binding of an earlier case can influence the next
    // one.
    struct Targets {
        Owned<Texture> a, b, depth;
        Owned<TargetView> aView, bView;
        Owned<ShaderView> bRead;
        Owned<DepthView> depthView;
    };
    // A green draw over A at depth 0.5 through the depth view, tested less.
    auto depthDraw = [&](Targets& t) {
        // Sets the targets itself instead of through Painter::target(), which would bind neither
        // the depth view nor the state with the depth test.
        TargetView* a = t.aView;
        context->setRenderTargets(1, &a, t.depthView);
        const Viewport vp{0, 0, 32, 32, 0.0f, 1.0f};
        context->setViewports(1, &vp);
        context->setDepthStencilState(less, 0);
        p.useColour(p.noCull, p.opaque);
        strip(wholeGreen, colourStride);
    };
    // The expected colours are plain bytes without alpha, which is 255 in all of them. The steps
    // run after both colour targets have been made black.
    struct Case {
        const char* name;
        std::function<void(Targets&)> steps;
        uint8_t a[3], aCorner[3], b[3];  // A at (20, 20) and (2, 2), B at (20, 20)
    };
    const Case cases[] = {
        {"the depth cleared behind the draw's test (fails)",
         [&](Targets& t) {
             context->clearTarget(t.aView, red);
             // The draw's 0.5 is not less than 0.25, so it fails everywhere and the red clear
             // stays. Green here would mean that the depth clear was lost or came after the draw.
             context->clearDepth(t.depthView, kClearDepth | kClearStencil, 0.25f, 0);
             depthDraw(t);
         },
         {255, 0, 0},
         {255, 0, 0},
         {0, 0, 0}},
        {"the depth cleared in front of it (passes)",
         [&](Targets& t) {
             context->clearTarget(t.aView, red);
             // Now 0.5 is less than 1.0 and the draw covers the whole target. This is the
             // counterpart that shows the draw of the case before was stopped by its depth test.
             context->clearDepth(t.depthView, kClearDepth, 1.0f, 0);
             depthDraw(t);
         },
         {0, 255, 0},
         {0, 255, 0},
         {0, 0, 0}},
        {"a scissor and a write mask of nothing bound before the clear and the draw",
         [&](Targets& t) {
             // Binds the target, the scissor and the empty write mask before the clear is asked
             // for, so a clear carried out under the draw's own state would be cut down or lost.
             p.target(t.aView, 0, 0, 32, 32);
             p.useColour(scissored, nothing);
             const Rect corner{0, 0, 8, 8};
             context->setScissorRects(1, &corner);
             context->clearTarget(t.aView, blue);
             // Writes nothing because of the mask, but it is the call the clear has waited for.
             // Blue at (20, 20), outside the scissor, shows that the clear ignored both limits.
             strip(wholeGreen, colourStride);
             // Drawn again with the mask whole: only the scissor's corner.
             p.useColour(scissored, p.opaque);
             strip(wholeGreen, colourStride);
         },
         {0, 0, 255},
         {0, 255, 0},
         {0, 0, 0}},
        {"a copy out of a target cleared and never drawn into",
         [&](Targets& t) {
             context->clearTarget(t.bView, blue);
             // No draw touches B, so the copy itself has to bring the clear about. If it did not,
             // both textures would still be black.
             context->copyResource(t.a, t.b);
         },
         {0, 0, 255},
         {0, 0, 255},
         {0, 0, 255}},
        {"a draw reading the cleared texture",
         [&](Targets& t) {
             // The cleared texture is read by the draw and not drawn into, so its clear has to be
             // made ahead of the draw on a framebuffer of its own. Otherwise A would show black.
             context->clearTarget(t.bView, yellow);
             p.target(t.aView, 0, 0, 32, 32);
             p.useTextured(t.bRead, p.point, p.opaque);
             strip(wholeTextured, sizeof(TexturedVertex));
         },
         {255, 255, 0},
         {255, 255, 0},
         {255, 255, 0}},
        {"two clears before the draw: the second",
         [&](Targets& t) {
             // The order of the two has to be kept: green is expected outside the blue corner, and
             // red there would mean that the first clear came last or the second was dropped.
             context->clearTarget(t.aView, red);
             context->clearTarget(t.aView, green);
             p.target(t.aView, 0, 0, 32, 32);
             p.useColour(p.noCull, p.opaque);
             strip(cornerBlue, colourStride);
         },
         {0, 255, 0},
         {0, 0, 255},
         {0, 0, 0}},
        {"a draw into another target first",
         [&](Targets& t) {
             context->clearTarget(t.aView, red);
             // The draw goes to B while A's clear is still waiting. A must not lose its red, and B
             // must not receive it.
             p.target(t.bView, 0, 0, 32, 32);
             p.useColour(p.noCull, p.opaque);
             strip(wholeBlue, colourStride);
         },
         {255, 0, 0},
         {255, 0, 0},
         {0, 0, 255}},
        {"both targets of a draw into two, each at its own slot",
         [&](Targets& t) {
             context->clearTarget(t.aView, yellow);
             context->clearTarget(t.bView, red);
             // Slot 0 is A and slot 1 is B, with different clear colours, so swapped slots would
             // show at (20, 20).
             TargetView* both[2] = {t.aView, t.bView};
             context->setRenderTargets(2, both, nullptr);
             const Viewport vp{0, 0, 32, 32, 0.0f, 1.0f};
             context->setViewports(1, &vp);
             // Set by hand, as Painter::target() binds a single target.
             context->setDepthStencilState(p.noDepth, 0);
             p.useColour(p.noCull, p.opaque);
             // Has to follow useColour(), which binds the program with one output.
             context->setShader(Stage::Pixel, bothPs);
             strip(cornerGreen, colourStride);
         },
         {255, 255, 0},
         {0, 255, 0},
         {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Targets t;
        t.a.p = texture(32, 32, kBindRenderTarget | kBindShaderResource);
        t.b.p = texture(32, 32, kBindRenderTarget | kBindShaderResource);
        t.depth.p = texture(32, 32, kBindDepthStencil, Format::D24UnormS8Uint);
        ASSERT_EQ(device->createTargetView(t.a, nullptr, t.aView.out()), Result::Ok);
        ASSERT_EQ(device->createTargetView(t.b, nullptr, t.bView.out()), Result::Ok);
        ASSERT_EQ(device->createShaderView(t.b, nullptr, t.bRead.out()), Result::Ok);
        ASSERT_EQ(device->createDepthView(t.depth, nullptr, t.depthView.out()), Result::Ok);
        // Both start black, made before the case's steps.
        context->clearTarget(t.aView, black);
        context->clearTarget(t.bView, black);
        // The copy reads B and writes A, so it uses both textures and their black clears cannot
        // wait any longer. The steps then begin with nothing pending on either.
        context->copyResource(t.a, t.b);
        c.steps(t);
        // Takes the case's targets, programs and scissor off the context before the pictures are
        // read. The next case has to start without this one's bindings.
        context->clearState();
        // Reading back is itself a use of the textures, so a clear that is still waiting is made
        // by now at the latest.
        const Image a = readBack(t.a), b = readBack(t.b);
        EXPECT_TRUE(isColour(a, 20, 20, c.a[0], c.a[1], c.a[2], 255));
        EXPECT_TRUE(isColour(a, 2, 2, c.aCorner[0], c.aCorner[1], c.aCorner[2], 255));
        EXPECT_TRUE(isColour(b, 20, 20, c.b[0], c.b[1], c.b[2], 255));
    }
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

TEST_F(GlDraw, CopyAndFourSampleResolve) {
    Painter p(*this);
    Owned<Texture> ms, resolved, copy;
    // The last argument asks for four samples per pixel. Without them the edges of the triangle
    // would be either black or white and the count below would stay at 0.
    ms.p = texture(64, 64, kBindRenderTarget, Format::Rgba8Unorm, 4);
    resolved.p = texture(64, 64, kBindShaderResource);
    copy.p = texture(96, 80, kBindShaderResource | kBindRenderTarget);
    Owned<TargetView> msView, copyView;
    ASSERT_EQ(device->createTargetView(ms, nullptr, msView.out()), Result::Ok);
    ASSERT_EQ(device->createTargetView(copy, nullptr, copyView.out()), Result::Ok);
    const float black[4] = {0, 0, 0, 1}, grey[4] = {0.25f, 0.25f, 0.25f, 1};
    context->clearTarget(msView, black);
    // Fills the whole copy, so pixels outside the copied rectangle have a known colour that
    // differs from both the triangle and its background.
    context->clearTarget(copyView, grey);
    p.target(msView, 0, 0, 64, 64);
    p.useColour(p.noCull, p.opaque);
    p.drawStrip(std::vector<ColourVertex>{{-0.8f, 0.9f, {255, 255, 255, 255}},
                                          {0.9f, 0.3f, {255, 255, 255, 255}},
                                          {-0.3f, -0.85f, {255, 255, 255, 255}}});
    // Turns the four samples of a pixel into one value: with white on some of them and black on
    // the others, the result lies in between.
    context->resolveSubresource(resolved, 0, ms, 0, Format::Rgba8Unorm);
    Box box;
    // The box is 48 x 56 texels and lands at (40, 20), so it fills columns 40 to 87 and rows 20 to
    // 75 of the 96 x 80 copy. Both its origin and its destination are away from zero, which would
    // reveal either being ignored.
    box.left = 8, box.top = 4, box.right = 56, box.bottom = 60;
    context->copySubresourceRegion(copy, 0, 40, 20, 0, resolved, 0, &box);
    const Image image = readBack(copy);
    // Edges of the resolved triangle hold partly covered pixels.
    const Image whole = readBack(resolved);
    uint32_t partial = 0;
    // Looks at the red byte of each pixel and counts those strictly between black and white; the
    // comparison adds 0 or 1.
    for (size_t i = 0; i < whole.rgba.size(); i += 4) partial += whole.rgba[i] > 0 && whole.rgba[i] < 255;
    EXPECT_GT(partial, 20u);
    // The pixel diagonally before the destination corner still has the clear's colour: 0.25 of 255
    // is 63.75, rounded to 64.
    EXPECT_TRUE(isColour(image, 39, 19, 64, 64, 64, 255));
    EXPECT_TRUE(matchesReference("gl_copy_and_resolve", image));
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

TEST_F(GlDraw, DisplayOutputLetterBoxes1440x1080Into1920x1080) {
    Painter p(*this);
    // The game's picture: 4 x 3 blocks of colour with a white frame.
    const uint32_t w = 1440, h = 1080;
    std::vector<uint8_t> texels(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* t = &texels[(static_cast<size_t>(y) * w + x) * 4];
            // Blocks are 360 texels square and are numbered along the rows, 0 to 11. The largest
            // gives 11 * 21 = 231, so the colours stay within a byte.
            const uint32_t block = (y / 360) * 4 + x / 360;
            // The frame is 4 texels wide on all sides. It marks the picture's outermost columns,
            // so a viewport shifted by a single pixel is seen in the checks below.
            const bool frame = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            t[0] = frame ? 255 : static_cast<uint8_t>(block * 21);
            t[1] = frame ? 255 : static_cast<uint8_t>(255 - block * 21);
            t[2] = frame ? 255 : static_cast<uint8_t>((block % 3) * 120);
            t[3] = 255;
        }
    Owned<Texture> game;
    game.p = texture(w, h, kBindShaderResource | kBindRenderTarget, Format::Rgba8Unorm, 1, texels.data(), w * 4);
    Owned<ShaderView> gameView;
    ASSERT_EQ(device->createShaderView(game, nullptr, gameView.out()), Result::Ok);
    // The display's swap chain, without a window.
    SwapChainDesc sd;
    sd.mode.width = 1920;
    sd.mode.height = 1080;
    sd.mode.format = Format::Rgba8Unorm;
    Owned<SwapChain> chain;
    ASSERT_EQ(device->createSwapChain(sd, chain.out()), Result::Ok);
    Owned<Texture> back;
    ASSERT_EQ(chain->getBuffer(0, back.out()), Result::Ok);
    Owned<TargetView> backView;
    ASSERT_EQ(device->createTargetView(back, nullptr, backView.out()), Result::Ok);
    // Black bars, then the picture into the centred 1440 x 1080 viewport.
    const float black[4] = {0, 0, 0, 1};
    context->clearTarget(backView, black);
    // The bars share what is left of the width: (1920 - 1440) / 2 = 240 on either side. The
    // picture fills columns 240 to 1679 at one texel per pixel, which together with point sampling
    // keeps its colours exact.
    p.target(backView, 240, 0, 1440, 1080);
    p.useTextured(gameView, p.point, p.opaque);
    p.drawStrip(std::vector<TexturedVertex>{{-1, 1, 0, 0, {255, 255, 255, 255}},
                                            {1, 1, 1, 0, {255, 255, 255, 255}},
                                            {-1, -1, 0, 1, {255, 255, 255, 255}},
                                            {1, -1, 1, 1, {255, 255, 255, 255}}});
    EXPECT_EQ(chain->present(0, 0), Result::Ok);
    // Read after the present, through the reference taken before it: the picture is expected to be
    // still in the back buffer.
    const Image image = readBack(back);
    EXPECT_TRUE(isColour(image, 239, 500, 0, 0, 0, 255));
    EXPECT_TRUE(isColour(image, 240, 500, 255, 255, 255, 255));
    EXPECT_TRUE(isColour(image, 1679, 500, 255, 255, 255, 255));
    EXPECT_TRUE(isColour(image, 1680, 500, 0, 0, 0, 255));
    // This is texel (10, 10) of the picture, inside the frame and in block 0, whose colour is (0,
    // 255, 0). With the rows upside down it would be block 8.
    EXPECT_TRUE(isColour(image, 250, 10, 0, 255, 0, 255));  // block 0 on top
    EXPECT_TRUE(matchesReference("gl_display_letterbox_1440x1080_in_1920x1080", image));
}

TEST_F(GlDraw, TexturedBlendedBatchAndTheSameFrameTwice) {
    Painter p(*this);
    Batch batch(*this, p);
    batch.draw(0);
    const Image first = readBack(batch.image);
    EXPECT_TRUE(matchesReference("gl_textured_blended_batch", first));
    // The same frame number gives the same vertices, but the map with discard may place them in
    // another copy of the buffer. The two pictures have to be equal byte for byte all the same.
    batch.draw(0);
    const Image second = readBack(batch.image);
    EXPECT_EQ(first.rgba, second.rgba) << "the same frame drew two different pictures";
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

TEST_F(GlDraw, DynamicRingWrittenWhileTheGlThreadDrawsThePreviousFrames) {
    Painter p(*this);
    Batch batch(*this, p);
    // The pictures of the 8 positions, drawn one at a time.
    std::vector<Image> expected;
    // Reading back after each draw waits for it, so these pictures cannot suffer from the overlap
    // the second half provokes. They serve as its reference.
    for (uint32_t i = 0; i < 8; ++i) {
        batch.draw(i);
        expected.push_back(readBack(batch.image));
    }
    // Now 48 frames queued back to back, each copied out to its own staging
    // texture, read only at the end: the vertex ring is rewritten while the
    // GL thread still draws the frames before.
    SwapChainDesc sd;
    // The chain is there for its present, which ends a frame; the batch itself is drawn into its
    // own texture, so the chain's size does not matter.
    sd.mode.width = 16;
    sd.mode.height = 16;
    Owned<SwapChain> chain;
    ASSERT_EQ(device->createSwapChain(sd, chain.out()), Result::Ok);
    constexpr uint32_t kFrames = 48;
    // Plain pointers with one reference each, released in the loop that compares them.
    std::vector<Texture*> copies(kFrames, nullptr);
    TextureDesc td;
    td.width = 128;
    td.height = 96;
    td.format = Format::Rgba8Unorm;
    td.usage = Usage::Staging;
    td.cpuAccess = kCpuRead;
    for (auto& c : copies) ASSERT_EQ(device->createTexture(td, nullptr, &c), Result::Ok);
    const GlStats before = device->stats();
    for (uint32_t f = 0; f < kFrames; ++f) {
        batch.draw(f);
        // Queued between this frame's draw and the next frame's clear, so the copy holds this
        // frame's picture although the same target is used for all of them.
        context->copyResource(copies[f], batch.image);
        EXPECT_TRUE(succeeded(chain->present(0, 0)));
    }
    const GlStats after = device->stats();
    for (uint32_t f = 0; f < kFrames; ++f) {
        MappedSubresource m;
        ASSERT_EQ(context->map(copies[f], 0, MapType::Read, &m), Result::Ok);
        // Batch::draw() moves its quads by the frame number modulo 8, so frame 11 has to look like
        // frame 3. Vertices overwritten too early would show a neighbour's position.
        const Image& want = expected[f % 8];
        bool same = true;
        // Compared row by row because a mapped texture's rows may be further apart than 128 * 4
        // bytes. The loop stops at the first row that differs.
        for (uint32_t y = 0; y < 96 && same; ++y)
            same = memcmp(static_cast<const uint8_t*>(m.data) + y * m.rowPitch, want.at(0, y), 128 * 4) == 0;
        EXPECT_TRUE(same) << "frame " << f << " does not show its own vertices";
        context->unmap(copies[f], 0);
        copies[f]->release();
    }
    // Copies of the ring are made while frames are in flight, and a bounded
    // number of them serves any number of frames.
    EXPECT_LE(after.dynamicSlots, 3u + 6u + 12u);
    EXPECT_EQ(after.presents - before.presents, kFrames);
}

TEST_F(GlDraw, FormatPaths) {
    Painter p(*this);
    // BC1: one block, colour 0 red and every index 0.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    uint8_t blocks[4 * 8];
    // An 8 x 8 texture is four blocks, two to a row, hence the pitch of 16 bytes given below.
    for (int i = 0; i < 4; ++i) memcpy(blocks + i * 8, block, 8);
    Owned<Texture> bc1;
    bc1.p = texture(8, 8, kBindShaderResource, Format::Bc1Unorm, 1, blocks, 16);
    Owned<ShaderView> bc1View;
    ASSERT_EQ(device->createShaderView(bc1, nullptr, bc1View.out()), Result::Ok);
    // An sRGB view of UNORM storage writes encoded values.
    Owned<Texture> target;
    target.p = texture(16, 16, kBindRenderTarget | kBindShaderResource);
    ViewDesc srgb;
    // The view's format differs from the texture's: the storage stays plain, and the conversion
    // happens as values are written through this view.
    srgb.format = Format::Rgba8UnormSrgb;
    Owned<TargetView> srgbView, plainView;
    ASSERT_EQ(device->createTargetView(target, &srgb, srgbView.out()), Result::Ok);
    ASSERT_EQ(device->createTargetView(target, nullptr, plainView.out()), Result::Ok);
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    context->clearTarget(srgbView, half);
    Image image = readBack(target);
    // The read-back gives the stored bytes: 0.5 encoded as sRGB is 188, where an unencoded write
    // would have left 128.
    EXPECT_TRUE(isColour(image, 3, 3, 188, 188, 188, 255));
    // The BC1 texture drawn into the left half.
    p.target(plainView, 0, 0, 8, 16);
    p.useTextured(bc1View, p.point, p.opaque);
    p.drawStrip(std::vector<TexturedVertex>{{-1, 1, 0, 0, {255, 255, 255, 255}},
                                            {1, 1, 1, 0, {255, 255, 255, 255}},
                                            {-1, -1, 0, 1, {255, 255, 255, 255}},
                                            {1, -1, 1, 1, {255, 255, 255, 255}}});
    image = readBack(target);
    EXPECT_TRUE(isColour(image, 2, 2, 255, 0, 0, 255));
    EXPECT_TRUE(isColour(image, 12, 2, 188, 188, 188, 255));

    // Typeless depth: a depth view clears it, a shader view reads the depth.
    TextureDesc dd;
    dd.width = dd.height = 8;
    // The storage names no type; the depth view and the shader view below each bring the format
    // they need.
    dd.format = Format::R24G8Typeless;
    dd.bindFlags = kBindDepthStencil | kBindShaderResource;
    Owned<Texture> depth;
    ASSERT_EQ(device->createTexture(dd, nullptr, depth.out()), Result::Ok);
    ViewDesc dv;
    dv.format = Format::D24UnormS8Uint;
    Owned<DepthView> depthView;
    ASSERT_EQ(device->createDepthView(depth, &dv, depthView.out()), Result::Ok);
    ViewDesc rv;
    rv.format = Format::R24UnormX8Typeless;
    Owned<ShaderView> depthRead;
    ASSERT_EQ(device->createShaderView(depth, &rv, depthRead.out()), Result::Ok);
    // Depth and stencil get values that cannot be mistaken for each other, as both are looked for
    // in the same word further down.
    context->clearDepth(depthView, kClearDepth | kClearStencil, 0.25f, 7);
    context->setRenderTargets(1, &plainView.p, nullptr);
    p.target(plainView, 0, 0, 16, 16);
    p.useTextured(depthRead, p.point, p.opaque);
    p.drawStrip(std::vector<TexturedVertex>{{-1, 1, 0, 0, {255, 255, 255, 255}},
                                            {1, 1, 1, 0, {255, 255, 255, 255}},
                                            {-1, -1, 0, 1, {255, 255, 255, 255}},
                                            {1, -1, 1, 1, {255, 255, 255, 255}}});
    image = readBack(target);
    // 0.25 in red, written through no sRGB encoding.
    EXPECT_TRUE(isColour(image, 5, 5, 64, 0, 0, 255, 1)) << "depth read back through its shader view";
    // Its bytes through a staging copy: depth in the low 24 bits, stencil on top.
    dd.usage = Usage::Staging;
    dd.bindFlags = 0;
    dd.cpuAccess = kCpuRead;
    Owned<Texture> depthCopy;
    ASSERT_EQ(device->createTexture(dd, nullptr, depthCopy.out()), Result::Ok);
    context->copyResource(depthCopy, depth);
    MappedSubresource m;
    ASSERT_EQ(context->map(depthCopy, 0, MapType::Read, &m), Result::Ok);
    uint32_t word = 0;
    // The first texel stands for all of them, as the clear covered the whole texture. The expected
    // word is 0x07400000 or very close to it.
    memcpy(&word, m.data, 4);
    context->unmap(depthCopy, 0);
    EXPECT_EQ(word >> 24, 7u);
    // The tolerance is about 16 steps of the 24-bit depth, which leaves room for rounding but not
    // for swapped bytes.
    EXPECT_NEAR(static_cast<double>(word & 0xFFFFFF) / 0xFFFFFF, 0.25, 1e-6);
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

TEST_F(GlDraw, QueriesCountSamplesAndNanoseconds) {
    Painter p(*this);
    Owned<Texture> t;
    t.p = texture(64, 48, kBindRenderTarget);
    Owned<TargetView> view;
    ASSERT_EQ(device->createTargetView(t, nullptr, view.out()), Result::Ok);
    Owned<Query> occlusion, start, stop, disjoint;
    ASSERT_EQ(device->createQuery(QueryKind::Occlusion, occlusion.out()), Result::Ok);
    ASSERT_EQ(device->createQuery(QueryKind::Timestamp, start.out()), Result::Ok);
    ASSERT_EQ(device->createQuery(QueryKind::Timestamp, stop.out()), Result::Ok);
    ASSERT_EQ(device->createQuery(QueryKind::TimestampDisjoint, disjoint.out()), Result::Ok);
    uint64_t value = 0;
    EXPECT_EQ(context->getData(occlusion, &value, 8), Result::InvalidCall);  // never ended
    // The disjoint query has to enclose both timestamps, because its answer is about the time
    // between its begin and end. A timestamp has an end alone.
    context->begin(disjoint);
    context->end(start);
    context->begin(occlusion);
    p.target(view, 16, 8, 32, 24);
    p.useColour(p.noCull, p.opaque);
    // Fills the viewport of 32 x 24 pixels, so 768 samples pass, fewer than the target has: the
    // count follows the viewport.
    p.drawStrip(quad(-1, 1, 1, -1, 255, 255, 255));
    context->end(occlusion);
    context->end(stop);
    context->end(disjoint);
    Result r = Result::NotReady;
    // Asks until the answer is there. A result other than NotReady ends the loop, so a failure
    // reaches the check below instead of turning forever.
    while ((r = context->getData(occlusion, &value, 8)) == Result::NotReady) {}
    ASSERT_EQ(r, Result::Ok);
    EXPECT_EQ(value, 32u * 24u);
    uint64_t t0 = 0, t1 = 0;
    while ((r = context->getData(start, &t0, 8)) == Result::NotReady) {}
    while ((r = context->getData(stop, &t1, 8)) == Result::NotReady) {}
    EXPECT_LE(t0, t1);
    TimestampDisjoint d;
    // Asked once without waiting: it ended right after the second timestamp, whose answer has
    // arrived by now.
    ASSERT_EQ(context->getData(disjoint, &d, sizeof d), Result::Ok);
    // Ticks are nanoseconds, so the difference of two timestamps needs no conversion.
    EXPECT_EQ(d.frequency, 1000000000ull);
    EXPECT_EQ(d.disjoint, 0u);
    // A timestamp is 8 bytes; a smaller size is refused rather than cut off, even though the
    // answer is ready.
    EXPECT_EQ(context->getData(start, &t0, 4), Result::InvalidCall);

    // With no target bound at all the quad still rasterises and counts.
    context->setRenderTargets(0, nullptr, nullptr);
    context->begin(occlusion);
    p.drawStrip(quad(-1, 1, 1, -1, 255, 255, 255));
    context->end(occlusion);
    while ((r = context->getData(occlusion, &value, 8)) == Result::NotReady) {}
    ASSERT_EQ(r, Result::Ok);
    EXPECT_EQ(value, 32u * 24u);
}

TEST_F(GlDraw, DriverRefusalsAreFailuresWithTheirLog) {
    // A program the driver does not compile, on a device that compiles and
    // links at creation (on first use, see the test below).
    const auto bad = blob(Stage::Pixel, "layout(location = 0) out vec4 oColour;\nvoid main() { oColour = nope; }\n");
    Shader* shader = nullptr;
    // Compiling at creation lets the creation itself report the driver's refusal. The setting
    // belongs to the device and is put back below, since the rest of the test draws with programs
    // made the usual way.
    device->linkOnFirstUse(false);
    EXPECT_EQ(device->createShader(Stage::Pixel, bad.data(), bad.size(), &shader), Result::Fail);
    EXPECT_EQ(shader, nullptr);
    device->linkOnFirstUse(true);
    // A blob of another stage, and bytes that are no blob.
    const auto vs = colourVertexBlob();
    // These are turned down as bad arguments although linking now waits for the first use: the
    // blob's form and its stage are checked at creation.
    EXPECT_EQ(device->createShader(Stage::Pixel, vs.data(), vs.size(), &shader), Result::InvalidArg);
    EXPECT_EQ(device->createShader(Stage::Pixel, "QSHBxxxx", 8, &shader), Result::InvalidArg);

    // Targets GL cannot put in one framebuffer (one and four samples): the
    // draw is refused and the error kept.
    Painter p(*this);
    Owned<Texture> one, four;
    one.p = texture(16, 16, kBindRenderTarget);
    four.p = texture(16, 16, kBindRenderTarget, Format::Rgba8Unorm, 4);
    Owned<TargetView> oneView, fourView;
    ASSERT_EQ(device->createTargetView(one, nullptr, oneView.out()), Result::Ok);
    ASSERT_EQ(device->createTargetView(four, nullptr, fourView.out()), Result::Ok);
    const float black[4] = {0, 0, 0, 1};
    // Gives the single-sample target a known colour. The refused draw is white, so black at the
    // end proves that it drew nothing and that the clear was not lost with it.
    context->clearTarget(oneView, black);
    TargetView* both[2] = {oneView, fourView};
    context->setRenderTargets(2, both, nullptr);
    const Viewport vp{0, 0, 16, 16, 0, 1};
    context->setViewports(1, &vp);
    p.useColour(p.noCull, p.opaque);
    p.drawStrip(quad(-1, 1, 1, -1, 255, 255, 255));
    std::string message;
    // Waits for the queued draw's outcome. Taking the error also removes it, which the last line
    // of the test relies on when it expects Ok.
    EXPECT_EQ(device->takeError(&message), Result::InvalidArg);
    EXPECT_NE(message.find("incomplete"), std::string::npos) << message;
    // The pair that cannot be drawn into is unbound before the texture is read back.
    context->setRenderTargets(0, nullptr, nullptr);
    EXPECT_TRUE(isColour(readBack(one), 8, 8, 0, 0, 0, 255));
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

TEST_F(GlDraw, ProgramsLinkedOnFirstUseLinkOnceAndAnswerARefusalAtTheDraw) {
    // Pixel programs the driver refuses: one that does not compile (it
    // reads a name it never declares), one that compiles but does not link
    // (it calls a function it never defines).
    const struct {
        // The log is searched for the name each program gets wrong, so the test does not depend on
        // the wording of a particular driver.
        const char* what;
        const char* text;
        const char* logHas;  // what the driver's log names
    } cases[] = {
        {"compile", "layout(location = 0) out vec4 oColour;\nvoid main() { oColour = nope; }\n", "nope"},
        {"link", "layout(location = 0) out vec4 oColour;\nvec4 shade();\nvoid main() { oColour = shade(); }\n",
         "shade"},
    };
    Owned<Texture> image;
    image.p = texture(16, 16, kBindRenderTarget);
    Owned<TargetView> view;
    ASSERT_EQ(device->createTargetView(image, nullptr, view.out()), Result::Ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto refusedBlob = blob(Stage::Pixel, c.text);
        // Linked at creation, the refusal is the creation's failure.
        device->linkOnFirstUse(false);
        Shader* refused = nullptr;
        EXPECT_EQ(device->createShader(Stage::Pixel, refusedBlob.data(), refusedBlob.size(), &refused), Result::Fail);
        EXPECT_EQ(refused, nullptr);
        std::string message;
        // A refusal at creation is answered by the result alone; it must not be kept as a device
        // error as well and turn up in a later check.
        EXPECT_EQ(device->takeError(&message), Result::Ok) << message;

        // On first use the device makes nothing in the driver until a draw
        // binds the program: a creation is neither compiled nor linked.
        device->linkOnFirstUse(true);
        // Made anew in each case: its programs have not been drawn with, so the first draw below
        // has two of them to link. They are already in the waiting count when the counters are
        // taken.
        Painter p(*this);
        device->finish();  // the last case's programs gone
        const GlStats before = device->stats();
        Owned<Shader> later;
        ASSERT_EQ(device->createShader(Stage::Pixel, refusedBlob.data(), refusedBlob.size(), later.out()), Result::Ok);
        // The creation succeeds although the program is bad, and neither counter moves: the driver
        // has not seen the text yet.
        EXPECT_EQ(device->stats().programsLinked, before.programsLinked);
        EXPECT_EQ(device->stats().programsRefused, before.programsRefused);
        EXPECT_EQ(device->stats().programsWaiting, before.programsWaiting + 1);

        const float black[4] = {0, 0, 0, 1};
        context->clearTarget(view, black);
        p.target(view, 0, 0, 16, 16);
        // The first draws compile and link the two programs they use, once.
        p.useColour(p.noCull, p.opaque);
        p.drawStrip(quad(-1, 1, 1, -1, 255, 0, 0));
        // Green covers the left half over the red of the draw before, which gives the two pixels
        // below different colours.
        p.drawStrip(quad(-1, 1, 0, -1, 0, 255, 0));
        EXPECT_TRUE(isColour(readBack(image), 4, 8, 0, 255, 0, 255));
        EXPECT_TRUE(isColour(readBack(image), 12, 8, 255, 0, 0, 255));
        // One vertex and one pixel program for two draws: the second draw found them linked.
        EXPECT_EQ(device->stats().programsLinked, before.programsLinked + 2);
        EXPECT_EQ(device->takeError(&message), Result::Ok) << message;

        // A draw with the program the driver refuses is dropped, and the
        // refusal kept with its log; the next draws with it are dropped too.
        const uint32_t waiting = device->stats().programsWaiting;
        context->setShader(Stage::Pixel, later);
        // Blue over the whole target, a colour that must not appear in the read-back further down.
        p.drawStrip(quad(-1, 1, 1, -1, 0, 0, 255));
        EXPECT_EQ(device->takeError(&message), Result::Fail);
        EXPECT_NE(message.find(c.logHas), std::string::npos) << message;
        // Tried again on purpose. The counter of refusals stays at one more than before and no new
        // error is kept, so the driver was not asked a second time.
        p.drawStrip(quad(-1, 1, 1, -1, 0, 0, 255));
        EXPECT_TRUE(isColour(readBack(image), 4, 8, 0, 255, 0, 255));
        EXPECT_EQ(device->stats().programsRefused, before.programsRefused + 1);
        EXPECT_EQ(device->stats().programsLinked, before.programsLinked + 2);
        // A refused program has had its answer and stops waiting, just as a linked one does.
        EXPECT_EQ(device->stats().programsWaiting, waiting - 1);
        EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
        // Bound again, the good programs draw as before.
        p.useColour(p.noCull, p.opaque);
        // A refusal must not leave the context unable to draw: white has to arrive once good
        // programs are bound.
        p.drawStrip(quad(-1, 1, 1, -1, 255, 255, 255));
        EXPECT_TRUE(isColour(readBack(image), 4, 8, 255, 255, 255, 255));
        EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
    }

    // A program released before any draw used it was never compiled.
    const auto vs = colourVertexBlob();
    // The painters of the loop have released their programs; waiting here keeps their departure
    // out of the counters taken next.
    device->finish();
    const GlStats before = device->stats();
    Shader* unused = nullptr;
    ASSERT_EQ(device->createShader(Stage::Vertex, vs.data(), vs.size(), &unused), Result::Ok);
    unused->release();
    device->finish();
    // Releasing has to take the program out of the waiting count even though it was never linked.
    EXPECT_EQ(device->stats().programsWaiting, before.programsWaiting);
    EXPECT_EQ(device->stats().programsLinked, before.programsLinked);
}

TEST_F(GlDraw, TheDeviceCountsTheStorageItHolds) {
    // Each texture's storage: every level, slice and sample (rows of four
    // bytes' multiples), made only once the texture is first used; a
    // staging texture's CPU copy alone, a dynamic one's both.
    const auto desc = [](uint32_t w, uint32_t h, uint32_t levels, uint32_t array, Format f, uint32_t samples,
                         Usage usage, uint32_t bind) {
        TextureDesc d;
        d.width = w;
        d.height = h;
        d.mipLevels = levels;
        d.arraySize = array;
        d.format = f;
        d.sampleCount = samples;
        d.usage = usage;
        d.bindFlags = bind;
        // Staging textures are read by the CPU and dynamic ones written; the others have no CPU
        // access.
        d.cpuAccess = usage == Usage::Staging ? kCpuRead : usage == Usage::Dynamic ? kCpuWrite : 0;
        return d;
    };
    // The sizes are written as sums to be checked by hand. Zero levels ask for the full chain, 8,
    // 4, 2 and 1 texels wide, 85 texels or 340 bytes. Rows of 3 bytes take 4, so two of them make
    // 8.
    const struct {
        const char* what;
        TextureDesc desc;
        uint64_t copy;  // the CPU copy, held from the creation
        uint64_t storage;  // the driver's, from the first use
    } cases[] = {
        {"a target", desc(64, 32, 1, 1, Format::Rgba8Unorm, 1, Usage::Default, kBindRenderTarget), 0, 64 * 32 * 4},
        {"four samples", desc(64, 32, 1, 1, Format::Rgba16Float, 4, Usage::Default, kBindRenderTarget), 0,
         64 * 32 * 8 * 4},
        {"a mip chain", desc(8, 8, 0, 1, Format::Rgba8Unorm, 1, Usage::Default, kBindShaderResource), 0,
         (64 + 16 + 4 + 1) * 4},
        {"an array", desc(4, 4, 1, 3, Format::R8Unorm, 1, Usage::Default, kBindShaderResource), 0, 3 * 16},
        {"odd rows", desc(3, 2, 1, 1, Format::R8Unorm, 1, Usage::Default, kBindShaderResource), 0, 2 * 4},
        {"staging", desc(16, 16, 1, 1, Format::Rgba8Unorm, 1, Usage::Staging, 0), 16 * 16 * 4, 0},
        {"dynamic", desc(16, 16, 1, 1, Format::Rgba8Unorm, 1, Usage::Dynamic, kBindShaderResource), 16 * 16 * 4,
         16 * 16 * 4},
    };
    const std::vector<uint8_t> zeros(64 * 32 * 4, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Releases of the case before may still be queued. They have to be through before the
        // counters are taken, or they would be subtracted from this case.
        device->finish();
        const GlStats before = device->stats();
        Owned<Texture> t;
        ASSERT_EQ(device->createTexture(c.desc, nullptr, t.out()), Result::Ok);
        // A staging texture is its CPU copy and gets no storage from the driver, so it has nothing
        // to wait for.
        const bool waits = c.desc.usage != Usage::Staging;
        EXPECT_EQ(device->stats().textures, before.textures + 1);
        EXPECT_EQ(device->stats().texturesWaiting, before.texturesWaiting + (waits ? 1 : 0));
        EXPECT_EQ(device->stats().textureBytes - before.textureBytes, c.copy);
        // A view alone makes no storage; the first draw, clear or write does.
        Owned<ShaderView> sampled;
        if (c.desc.bindFlags & kBindShaderResource) {
            ASSERT_EQ(device->createShaderView(t, nullptr, sampled.out()), Result::Ok);
        }
        Owned<TargetView> target;
        if (c.desc.bindFlags & kBindRenderTarget) {
            ASSERT_EQ(device->createTargetView(t, nullptr, target.out()), Result::Ok);
        }
        device->finish();
        // Checked again after the queue has run dry, so storage made late on the GL thread because
        // of a view would be seen.
        EXPECT_EQ(device->stats().textureBytes - before.textureBytes, c.copy);
        if (target) {
            const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
            context->clearTarget(target, grey);
        } else if (c.desc.usage == Usage::Dynamic) {
            // For a dynamic texture the first use is a write through a mapping. Its CPU copy was
            // counted from the creation, and the driver's storage is now added to it.
            MappedSubresource m;
            ASSERT_EQ(context->map(t, 0, MapType::WriteDiscard, &m), Result::Ok);
            context->unmap(t, 0);
        } else if (waits) {
            // Writes the first subresource alone, yet the expected size is that of all levels and
            // slices: storage is made whole. The zeros are more than enough for the cases that
            // come here.
            context->updateSubresource(t, 0, nullptr, zeros.data(), formatRowBytes(c.desc.format, c.desc.width), 0);
        }
        device->finish();
        EXPECT_EQ(device->stats().texturesWaiting, before.texturesWaiting);
        EXPECT_EQ(device->stats().textureBytes - before.textureBytes, c.copy + c.storage);
        // The views go along with the texture, as the storage can only be freed when nothing
        // refers to it. The pointers are emptied afterwards so that their owners do not release
        // them again.
        if (sampled.p) sampled.p->release();
        if (target.p) target.p->release();
        t.p->release();
        sampled.p = nullptr, target.p = nullptr, t.p = nullptr;
        device->finish();
        EXPECT_EQ(device->stats().textures, before.textures);
        EXPECT_EQ(device->stats().textureBytes, before.textureBytes);
    }
    // A texture released before its first use never had storage.
    device->finish();
    // The counters are taken once more here and serve as the starting point for the remaining
    // checks, buffers included.
    const GlStats before = device->stats();
    Texture* unused = nullptr;
    ASSERT_EQ(device->createTexture(desc(64, 64, 1, 1, Format::Rgba8Unorm, 1, Usage::Default, kBindRenderTarget),
                                    nullptr, &unused),
              Result::Ok);
    // Nothing has used it, so its release has to lower the waiting count and must not subtract
    // bytes that were never added.
    unused->release();
    device->finish();
    EXPECT_EQ(device->stats().texturesWaiting, before.texturesWaiting);
    EXPECT_EQ(device->stats().textureBytes, before.textureBytes);
    // One the device refuses counts nothing.
    Texture* refused = nullptr;
    // A width of 0 is not a texture. The refusal must leave the count as it was, so a creation
    // that fails halfway has to undo its own entry.
    EXPECT_NE(device->createTexture(desc(0, 4, 1, 1, Format::Rgba8Unorm, 1, Usage::Default, kBindShaderResource),
                                    nullptr, &refused),
              Result::Ok);
    device->finish();
    EXPECT_EQ(device->stats().textures, before.textures);

    // Buffers: a default one's bytes; a dynamic one's every copy, in
    // steps of 256 bytes (three to begin with, more as maps outrun the
    // driver).
    BufferDesc plain;
    plain.byteWidth = 100;
    plain.bindFlags = kBindVertexBuffer;
    BufferDesc dynamic = plain;
    dynamic.usage = Usage::Dynamic;
    dynamic.cpuAccess = kCpuWrite;
    Buffer* a = nullptr;
    Buffer* b = nullptr;
    ASSERT_EQ(device->createBuffer(plain, nullptr, &a), Result::Ok);
    EXPECT_EQ(device->stats().bufferBytes - before.bufferBytes, 100u);
    ASSERT_EQ(device->createBuffer(dynamic, nullptr, &b), Result::Ok);
    EXPECT_EQ(device->stats().buffers, before.buffers + 2);
    // 100 bytes round up to 256 for a copy, and three copies make 768, on top of the 100 of the
    // plain buffer. The step keeps each copy's offset a multiple of 256.
    EXPECT_EQ(device->stats().bufferBytes - before.bufferBytes, 100u + 3 * 256);
    a->release();
    b->release();
    device->finish();
    EXPECT_EQ(device->stats().buffers, before.buffers);
    EXPECT_EQ(device->stats().bufferBytes, before.bufferBytes);
}

TEST_F(GlDraw, TheLinkSettingChoosesWhenANewDeviceLinksItsPrograms) {
    // platform.ini's [gpu] link_programs (or QEL_GPU_LINK_PROGRAMS); unset
    // or not known, it is read as first use.
    const struct {
        // Covers both known values in two spellings, an unknown word and, as null, the variable
        // left unset.
        const char* value;
        bool later;
    } cases[] = {{"first_use", true}, {"First_Use", true}, {"creation", false},
                 {"Creation", false}, {"soon", true},      {nullptr, true}};
    const auto vs = colourVertexBlob();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Lives for one turn of the loop, and the device has to be created while it does: the
        // setting is read for a new device, not for the fixture's.
        ScopedEnv env;
        env.set("QEL_GPU_LINK_PROGRAMS", c.value);
        const FeatureLevel level = FeatureLevel::Level11_0;
        GlDevice* other = nullptr;
        Context* otherContext = nullptr;
        ASSERT_EQ(GlDevice::create(&level, 1, nullptr, &other, &otherContext, nullptr), Result::Ok);
        Shader* shader = nullptr;
        EXPECT_EQ(other->createShader(Stage::Vertex, vs.data(), vs.size(), &shader), Result::Ok);
        // No draw follows the creation, so the counter tells the two settings apart: 1 if it
        // linked at once, 0 if it waits.
        EXPECT_EQ(other->stats().programsLinked, c.later ? 0u : 1u);
        // Released first, while the context and the device it belongs to are still there.
        if (shader) shader->release();
        otherContext->release();
        other->release();
    }
}

TEST_F(GlDraw, ObjectsOutliveTheirCallerUntilTheGlThreadIsDone) {
    // Every reference given back right after the calls that use them: the
    // queued calls keep them, and the device goes last, after draining.
    Painter p(*this);
    Texture* t = texture(32, 32, kBindRenderTarget | kBindShaderResource);
    TargetView* view = nullptr;
    ASSERT_EQ(device->createTargetView(t, nullptr, &view), Result::Ok);
    const float red[4] = {1, 0, 0, 1};
    context->clearTarget(view, red);
    // The last reference the test holds goes while the clear may still be queued. Red in the last
    // pixel shows that the clear was carried out with a view that was still alive.
    view->release();
    const Image image = readBack(t);
    t->release();
    EXPECT_TRUE(isColour(image, 31, 31, 255, 0, 0, 255));
}

// Without EGL (no vendor library found) creation fails with Unsupported,
// which the renderer reports as its start-up error; nothing crashes. Runs
// in a child process of this program with the EGL vendors hidden.
TEST(GlNoEgl, CreationFailsWithUnsupported) {
    // Set in the child alone. This branch makes the attempt and returns, which also keeps the
    // child from starting a child of its own.
    if (getenv("QEL_GL_NO_EGL_CHILD")) {
        const FeatureLevel level = FeatureLevel::Level11_0;
        Device* d = nullptr;
        Context* c = nullptr;
        EXPECT_EQ(createDevice("gl", &level, 1, nullptr, &d, &c, nullptr), Result::Unsupported);
        // The failed call has to leave both outputs null, so a caller can tell that there is
        // nothing to release.
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(c, nullptr);
        return;
    }
    char self[4096] = {};
    // readlink() writes no terminating zero. The array starts out zeroed and one byte is held
    // back, so the path is a proper string in any case.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::vector<std::string> env;
    // The child gets a copy of the environment with additions. Changing this process's own would
    // affect the tests that run after this one.
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back("QEL_GL_NO_EGL_CHILD=1");
    env.emplace_back("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json");
    env.emplace_back("__EGL_VENDOR_LIBRARY_DIRS=/nonexistent");
    std::vector<char*> envp;
    // The pointers are taken once the list is complete: a further string added to it could move
    // the others and leave them dangling. The list has to end with a null.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Limits the child to this one test, whose result then decides its exit code.
    std::string filter = "--gtest_filter=GlNoEgl.CreationFailsWithUnsupported";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn() returns the error number itself and 0 on success; a positive pid is not its
    // result but is stored through the first argument.
    ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Tells a crash from a failed check: a child ended by a signal has not exited, and its exit
    // code would mean nothing.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    // gtest's main ends with 0 when the checks in the child held, so a failure there becomes a
    // failure here.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
