// What a program frame's passes cost on llvmpipe at their least: the same
// targets, sizes, clears, image copies and draws (by count and by the
// samples each writes) as one frame of the program's busiest screens, each
// draw with the cheapest program of its kind, opaque or blended as the
// program draws it: a screen pass (the frames' screen passes are the
// scenes' composites) reads its one source texel, unfiltered as the
// composite reads it texel for texel; a display copy of an image of the
// back buffer's size and format is an image copy, as the renderer makes
// it; a GUI draw or a scene picture writes one constant colour (through
// its blend where it has one), a model draw one constant colour through
// its depth test. A diagnostic of how much of the frame budget a software
// rasterizer leaves to the passes' own programs, not a reference of
// anything: "frame_share" is the process's CPU time per floor frame over
// the program's frame time. Run it held to one core (taskset, and
// LP_NUM_THREADS=0) for the share of one core.
#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/shader/ShaderBlob.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace platform::gpu;
using platform::shader::Stage;

namespace {

enum class Kind { Clear, ClearDepth, Copy, CopyDepth, Screen, Flat, FlatDepth };

// One row: `count` times per frame, on a target of w x h; a draw writes
// `samples` pixels (a rectangle of the target's width, or the whole
// target where it is 0).
struct Step {
    Kind kind;
    uint32_t w, h, count;
    uint32_t samples;
    bool blend;
};

// The tables are the per-draw GL profile's rows (bench/profile: the
// satellite's bench_satellite_frame linked/gl and dice/gl, the center's
// bench_center_frame_jackpot gl, each held to one core), per frame, as the
// renderer draws them now: no depth duplicates ahead of the opaque models
// (and no depth copy after them), the satellite's scene pictures unblended
// and trimmed under the dice strip, no scene for a view the strip hides
// whole, no clear of a light mask nothing draws into or reads, and the
// scene of a view shown in part drawn and composed only over the rows the
// view reads (the small dice strip's band, the large minigame view's rows
// below the enlarged strip). The scene pictures a view shows texel for
// texel now read their texels unfiltered; the floor's pictures read
// nothing, so their rows stay. A model's opaque draws now go front to back
// by each primitive's own bounds, so the panels' models shade fewer
// samples.

// The satellite's linked cockpits (1280 x 720 main display, the 3D view
// 1280 x 552, the stations' three 768 x 512 panels).
// clang-format off
const Step kSatelliteLinked[] = {
    {Kind::Screen, 1280, 720, 1, 0, false},  // the main display's scene read
    {Kind::Screen, 1280, 552, 1, 240640, false},  // composite, over the strip's 188 rows
    {Kind::Screen, 768, 512, 3, 0, false},  // composites
    {Kind::Flat, 1280, 720, 4, 176384, false},  // the seat's scene pictures, opaque
    {Kind::Flat, 768, 512, 76, 12723, true},  // GUI (three panels: 25, 26 and 25 draws)
    {Kind::Flat, 768, 512, 211, 195, true},  // GUI, textured
    {Kind::Flat, 1280, 720, 21, 13511, true},  // GUI on the main display
    {Kind::Flat, 1280, 720, 29, 629, true},  // GUI on the main display, textured
    {Kind::FlatDepth, 1280, 552, 39, 6259, false},  // models, within the strip's rows
    {Kind::FlatDepth, 768, 512, 141, 9612, false},  // the panels' models (98, 20 and 23 draws)
    {Kind::ClearDepth, 1280, 720, 1, 0, false},
    {Kind::ClearDepth, 1280, 552, 1, 0, false},
    {Kind::ClearDepth, 768, 512, 3, 0, false},
    {Kind::Clear, 768, 512, 3, 0, false},
    {Kind::Clear, 1280, 720, 1, 0, false},
    {Kind::Clear, 1280, 552, 1, 0, false},
    {Kind::Copy, 768, 512, 9, 0, false},
    {Kind::CopyDepth, 768, 512, 3, 0, false},
    {Kind::Copy, 1280, 720, 4, 0, false},  // three image copies and the display copy
    {Kind::CopyDepth, 1280, 720, 3, 0, false},
    {Kind::Copy, 1280, 552, 2, 0, false},
    {Kind::CopyDepth, 1280, 552, 1, 0, false},
};
// clang-format on

// The satellite's dice turn, its busiest frame in GL time: the dice strip
// enlarged over the views (the upper small view's scene not drawn, the large
// one's picture trimmed to the rows it leaves), many small model draws on
// the dice board.
const Step kSatelliteDice[] = {
    {Kind::Screen, 1280, 720, 1, 0, false},  // the main display's scene read
    {Kind::Screen, 1280, 552, 1, 0, false},  // composite
    {Kind::Screen, 768, 512, 1, 0, false},  // the small view's composite
    {Kind::Screen, 768, 512, 1, 130560, false},  // the large view's, over its 170 rows read
    {Kind::Flat, 1280, 720, 3, 291328, false},  // the seat's scene pictures, opaque
    {Kind::Flat, 768, 512, 30, 7685, true},  // GUI (two panels)
    {Kind::Flat, 768, 512, 120, 120, true},  // GUI, textured
    {Kind::Flat, 1280, 720, 14, 13455, true},  // GUI on the main display
    {Kind::Flat, 1280, 720, 20, 700, true},  // GUI on the main display, textured
    {Kind::FlatDepth, 1280, 552, 200, 4337, false},  // the dice board's models
    {Kind::FlatDepth, 768, 512, 118, 8140, false},  // the panels' models (20, and 98 within 170 rows)
    {Kind::ClearDepth, 1280, 720, 1, 0, false},
    {Kind::ClearDepth, 1280, 552, 1, 0, false},
    {Kind::ClearDepth, 768, 512, 2, 0, false},
    {Kind::Clear, 768, 512, 2, 0, false},
    {Kind::Clear, 1280, 720, 1, 0, false},
    {Kind::Clear, 1280, 552, 1, 0, false},
    {Kind::Copy, 768, 512, 6, 0, false},
    {Kind::CopyDepth, 768, 512, 2, 0, false},
    {Kind::Copy, 1280, 720, 4, 0, false},  // three image copies and the display copy
    {Kind::CopyDepth, 1280, 720, 3, 0, false},
    {Kind::Copy, 1280, 552, 2, 0, false},
    {Kind::CopyDepth, 1280, 552, 1, 0, false},
};

// The center's jackpot chance (its 1024 x 768 display and scene). The
// scene read, clears and copies are bench_center_frame_jackpot's; that
// benchmark's chance now draws nothing into its scene, so its GUI and
// models are those of an earlier profile of it, the models without the
// depth duplicates of that profile's 18 model draws. With the models in
// its scene the composite stays.
const Step kCenterJackpot[] = {
    {Kind::Screen, 1024, 768, 1, 0, false},  // the scene read
    {Kind::Flat, 1024, 768, 19, 27300, true},  // GUI
    {Kind::Flat, 1024, 768, 19, 1540, true},  // GUI, textured
    {Kind::FlatDepth, 1024, 768, 9, 4400, false},  // models
    {Kind::ClearDepth, 1024, 768, 1, 0, false},   {Kind::Clear, 1024, 768, 1, 0, false},
    {Kind::Copy, 1024, 768, 4, 0, false},  // three image copies and the display copy
    {Kind::CopyDepth, 1024, 768, 2, 0, false},
};

// The center's chance as bench_center_frame_jackpot's measured chances draw
// it now: nothing drawn into its scene, whose composite of its black clear
// is a clear of the display's target; its clears and copies as profiled.
const Step kCenterChance[] = {
    {Kind::ClearDepth, 1024, 768, 1, 0, false},
    {Kind::Clear, 1024, 768, 2, 0, false},  // the scene's clear and the composite's
    {Kind::Copy, 1024, 768, 4, 0, false},  // three image copies and the display copy
    {Kind::CopyDepth, 1024, 768, 2, 0, false},
};

// The rows' groups: every step, or the steps of one kind of work.
enum Group : int64_t { kAll, kScreenPasses, kFlatDraws, kModels, kClears, kCopies };

bool inGroup(const Step& s, int64_t group) {
    switch (group) {
        case kScreenPasses: return s.kind == Kind::Screen;
        case kFlatDraws: return s.kind == Kind::Flat;
        case kModels: return s.kind == Kind::FlatDepth;
        case kClears: return s.kind == Kind::Clear || s.kind == Kind::ClearDepth;
        case kCopies: return s.kind == Kind::Copy || s.kind == Kind::CopyDepth;
        default: return true;
    }
}

std::vector<uint8_t> blob(Stage stage, const char* glsl, bool sampled) {
    platform::shader::Reflection r;
    r.stage = stage;
    r.glsl = glsl;
    if (stage == Stage::Pixel) {
        if (sampled) r.texturePairs.push_back({"tSource", "sSource", 0});
        r.outputs.push_back({});
    }
    std::vector<uint8_t> out;
    platform::shader::writeBlob(r, &out);
    return out;
}

const char* const kVertex =
    "#version 450 core\n"
    "layout(location = 0) out vec2 vUv;\n"
    "void main() { vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "    gl_Position = vec4(p, 0.5, 1.0); vUv = p * 0.5 + 0.5; }\n";
const char* const kScreen = "#version 450 core\n"
                            "layout(binding = 0) uniform sampler2D tSource;\n"
                            "layout(location = 0) in vec2 vUv;\n"
                            "layout(location = 0) out vec4 oColour;\n"
                            "void main() { oColour = textureLod(tSource, vUv, 0.0); }\n";
const char* const kFlat = "#version 450 core\n"
                          "layout(location = 0) out vec4 oColour;\n"
                          "void main() { oColour = vec4(0.5, 0.4, 0.3, 0.5); }\n";

// A target of one size: colour, its readable copy, depth and its copy.
struct Target {
    Texture *colour = nullptr, *colourCopy = nullptr, *depth = nullptr, *depthCopy = nullptr;
    TargetView* view = nullptr;
    DepthView* depthView = nullptr;
    ShaderView* source = nullptr;  // the copy, read by the screen passes
};

template <size_t N>
void floorFrame(benchmark::State& state, const Step (&steps)[N], double frameSeconds) {
    const FeatureLevel level = FeatureLevel::Level11_0;
    GlDevice* device = nullptr;
    Context* c = nullptr;
    if (GlDevice::create(&level, 1, nullptr, &device, &c, nullptr) != Result::Ok) {
        state.SkipWithError("no EGL OpenGL 4.5 context");
        return;
    }
    std::vector<Object*> owned;
    auto own = [&](Object* o) {
        if (o) owned.push_back(o);
    };
    std::map<std::pair<uint32_t, uint32_t>, Target> targets;
    for (const Step& s : steps) {
        Target& t = targets[{s.w, s.h}];
        if (t.colour) continue;
        TextureDesc d;
        d.width = s.w;
        d.height = s.h;
        d.format = Format::Rgba8Unorm;
        d.bindFlags = kBindRenderTarget | kBindShaderResource;
        device->createTexture(d, nullptr, &t.colour);
        device->createTexture(d, nullptr, &t.colourCopy);
        d.format = Format::D24UnormS8Uint;
        d.bindFlags = kBindDepthStencil;
        device->createTexture(d, nullptr, &t.depth);
        device->createTexture(d, nullptr, &t.depthCopy);
        device->createTargetView(t.colour, nullptr, &t.view);
        device->createDepthView(t.depth, nullptr, &t.depthView);
        device->createShaderView(t.colourCopy, nullptr, &t.source);
        for (Object* o : std::initializer_list<Object*>{t.source, t.view, t.depthView, t.colour, t.colourCopy, t.depth,
                                                        t.depthCopy})
            own(o);
    }
    const auto vb = blob(Stage::Vertex, kVertex, false), sb = blob(Stage::Pixel, kScreen, true),
               fb = blob(Stage::Pixel, kFlat, false);
    Shader *vs = nullptr, *screen = nullptr, *flat = nullptr;
    device->createShader(Stage::Vertex, vb.data(), vb.size(), &vs);
    device->createShader(Stage::Pixel, sb.data(), sb.size(), &screen);
    device->createShader(Stage::Pixel, fb.data(), fb.size(), &flat);
    BlendDesc bd;
    bd.targets[0].enable = 1;
    bd.targets[0].src = BlendFactor::SrcAlpha;
    bd.targets[0].dest = BlendFactor::InvSrcAlpha;
    BlendState *blend = nullptr, *opaque = nullptr;
    device->createBlendState(bd, &blend);
    device->createBlendState(BlendDesc{}, &opaque);
    RasterizerDesc rd;
    rd.cull = CullMode::None;
    rd.scissor = 1;
    RasterizerState* raster = nullptr;
    device->createRasterizerState(rd, &raster);
    DepthStencilDesc dd;
    DepthStencilState* depthTest = nullptr;
    device->createDepthStencilState(dd, &depthTest);
    dd.depthEnable = 0;
    dd.depthWrite = 0;
    DepthStencilState* noDepth = nullptr;
    device->createDepthStencilState(dd, &noDepth);
    SamplerState* sampler = nullptr;
    SamplerDesc nearest;
    nearest.filter = 0;
    device->createSamplerState(nearest, &sampler);
    for (Object* o :
         std::initializer_list<Object*>{vs, screen, flat, blend, opaque, raster, depthTest, noDepth, sampler})
        own(o);

    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    auto processSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const double start = processSeconds();
    for (auto _ : state) {
        c->setTopology(Topology::TriangleList);
        c->setShader(Stage::Vertex, vs);
        c->setRasterizerState(raster);
        c->setSamplers(Stage::Pixel, 0, 1, &sampler);
        for (const Step& s : steps) {
            if (!inGroup(s, state.range(0))) continue;
            Target& t = targets[{s.w, s.h}];
            for (uint32_t n = 0; n < s.count; ++n) {
                switch (s.kind) {
                    case Kind::Clear: c->clearTarget(t.view, clear); break;
                    case Kind::ClearDepth: c->clearDepth(t.depthView, kClearDepth | kClearStencil, 1.0f, 0); break;
                    case Kind::Copy: c->copyResource(t.colourCopy, t.colour); break;
                    case Kind::CopyDepth: c->copyResource(t.depthCopy, t.depth); break;
                    default: {
                        const bool depth = s.kind == Kind::FlatDepth;
                        c->setRenderTargets(1, &t.view, depth ? t.depthView : nullptr);
                        const Viewport vp{0, 0, static_cast<float>(s.w), static_cast<float>(s.h), 0, 1};
                        c->setViewports(1, &vp);
                        const uint32_t rows =
                            s.samples ? std::min(s.h, std::max(1u, (s.samples + s.w - 1) / s.w)) : s.h;
                        const uint32_t width = s.samples ? std::min(s.w, s.samples) : s.w;
                        const Rect r{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(rows)};
                        c->setScissorRects(1, &r);
                        c->setBlendState(s.blend ? blend : opaque, nullptr, 0xFFFFFFFF);
                        c->setDepthStencilState(depth ? depthTest : noDepth, 0);
                        if (s.kind == Kind::Screen) {
                            c->setShader(Stage::Pixel, screen);
                            c->setShaderViews(Stage::Pixel, 0, 1, &t.source);
                        } else {
                            c->setShader(Stage::Pixel, flat);
                        }
                        c->draw(3, 0);
                        ShaderView* none = nullptr;
                        if (s.kind == Kind::Screen) c->setShaderViews(Stage::Pixel, 0, 1, &none);
                    }
                }
            }
        }
        device->finish();
    }
    const double perFrame = (processSeconds() - start) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["frame_share"] = perFrame / frameSeconds;
    std::reverse(owned.begin(), owned.end());
    for (Object* o : owned) o->release();
    c->release();
    device->release();
}

void satelliteLinked(benchmark::State& state) { floorFrame(state, kSatelliteLinked, 1.0 / 30.0); }
void satelliteDice(benchmark::State& state) { floorFrame(state, kSatelliteDice, 1.0 / 30.0); }
void centerJackpot(benchmark::State& state) { floorFrame(state, kCenterJackpot, 1.0 / 60.0); }
void centerChance(benchmark::State& state) { floorFrame(state, kCenterChance, 1.0 / 60.0); }

void groups(benchmark::internal::Benchmark* b) {
    b->ArgName("group");
    for (int64_t g = kAll; g <= kCopies; ++g) b->Arg(g);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

}  // namespace

// Group 0 is the whole frame; 1 the screen passes, 2 the GUI draws and scene
// pictures, 3 the model draws, 4 the clears, 5 the image copies.
BENCHMARK(satelliteLinked)->Name("GlFrameFloor/satellite_linked")->Apply(groups);
BENCHMARK(satelliteDice)->Name("GlFrameFloor/satellite_dice")->Apply(groups);
BENCHMARK(centerJackpot)->Name("GlFrameFloor/center_jackpot")->Apply(groups);
BENCHMARK(centerChance)->Name("GlFrameFloor/center_chance")->Apply(groups);

BENCHMARK_MAIN();
