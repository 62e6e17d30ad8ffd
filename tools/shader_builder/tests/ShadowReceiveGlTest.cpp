// The shadow receivers' kind and filter functions as the shader sources hold
// them, against their plain formulation (each kind's branch testing its own
// map, each filter reading its own taps, the cascade's rows picked by a
// computed index): on the GL back end, the same term to the bit at every
// pixel of a quad of world points, for every kind, filter and cascade
// setting over a table of receive terms and maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/gpu/tests/GlTestSupport.h"
#include "platform/shader/ShaderBlob.h"
#include "tools/shader_builder/ShaderSource.h"

using namespace platform::gpu;

namespace shadow_receive_gl_test {

constexpr uint32_t kSize = 64;  // the quad's pixels a side
constexpr uint32_t kMap = 32;  // the map's texels a side

// The formulation the sources' functions must match.
const char* const kPlain = R"(
float FShadowDepthTest(sampler2D map, ShadowTerms t, uint mode, vec2 uv, float depth) {
    vec2 size = max(t.mapSize.xy, vec2(1.0));
    ivec2 last = ivec2(size) - 1;
    float d = depth - t.terms[0].z - 1.0 / 65536.0;
    vec2 p = uv * size - 0.5;
    vec2 base = floor(p);
    vec2 f = p - base;
    ivec2 b = ivec2(base);
    if (mode == 1u || mode == 2u) {
        float t00 = FShadowTap(map, b, last, d), t10 = FShadowTap(map, b + ivec2(1, 0), last, d);
        float t01 = FShadowTap(map, b + ivec2(0, 1), last, d), t11 = FShadowTap(map, b + ivec2(1, 1), last, d);
        if (mode == 1u) return (t00 + t10 + t01 + t11) * 0.25;
        return mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
    }
    if (mode == 3u) {
        float sum = 0.0;
        for (int y = -1; y <= 2; ++y)
            for (int x = -1; x <= 2; ++x) sum += FShadowTap(map, b + ivec2(x, y), last, d);
        return sum * (1.0 / 16.0);
    }
    return FShadowTap(map, ivec2(floor(uv * size)), last, d);
}
float FShadowReceiveKind(sampler2D map, ShadowTerms t, uint kind, bool cascaded, uint mode, vec3 world,
                         float viewDepth) {
    bool variance = t.mapSize.x <= 0.0 || mode == 4u;
    if (kind == 4u) {
        vec3 v = world - t.light.xyz;
        float ratio = length(v) * t.light.w;
        if (ratio >= 1.0 || ratio <= 0.0) return 1.0;
        vec2 uv = FShadowPointCoord(t.face, v);
        float d = ratio - t.lightDir.x;
        return variance ? FShadowVarianceTest(map, t, uv, d) : FShadowDepthTest(map, t, mode, uv, d);
    }
    uint cascade = 0u;
    if (kind <= 2u) {
        if (viewDepth > t.split.z) return 1.0;
        if (cascaded) cascade = viewDepth <= t.split.x ? 0u : viewDepth <= t.split.y ? 1u : 2u;
    } else if (length(world - t.light.xyz) * t.light.w >= 1.0) {
        return 1.0;
    }
    mat4 m = mat4(t.cascade[4u * cascade], t.cascade[4u * cascade + 1u], t.cascade[4u * cascade + 2u],
                  t.cascade[4u * cascade + 3u]);
    vec4 c = m * vec4(world, 1.0);
    if (c.w <= 0.0) return 1.0;
    vec3 p = c.xyz / c.w;
    if (p.x < 0.0 || p.x > 1.0 || p.z > 1.0) return 1.0;
    return variance ? FShadowVarianceTest(map, t, p.xy, p.z) : FShadowDepthTest(map, t, mode, p.xy, p.z);
}
)";

// The case's words: the receive terms (23 rows), then kind, filter and the
// cascade switch. The quad spans world x and z -4 to 4, y -1 to 1, view
// depths 0 to 20.
const char* const kHead = R"(#version 450 core
layout(std140, binding = 0) uniform CBCase { vec4 gTerms[23]; vec4 gCase; };
layout(binding = 0) uniform sampler2D tMap;
layout(location = 0) out vec4 oColour;
)";

const char* const kMain = R"(
void main() {
    vec2 q = gl_FragCoord.xy / 64.0;
    vec3 world = vec3(q.x * 8.0 - 4.0, q.x * q.y * 2.0 - 1.0, q.y * 8.0 - 4.0);
    ShadowTerms t = ShadowTerms(gTerms[0], gTerms[1], gTerms[2],
                                vec4[12](gTerms[3], gTerms[4], gTerms[5], gTerms[6], gTerms[7], gTerms[8],
                                         gTerms[9], gTerms[10], gTerms[11], gTerms[12], gTerms[13], gTerms[14]),
                                gTerms[15], gTerms[16], gTerms[17], vec4[3](gTerms[18], gTerms[19], gTerms[20]),
                                vec4[2](gTerms[21], gTerms[22]));
    oColour = vec4(FShadowReceiveKind(tMap, t, uint(gCase.x), gCase.z > 0.5, uint(gCase.y), world, q.x * 20.0),
                   0.0, 0.0, 1.0);
}
)";

std::string readSources(std::string* error) {
    std::ifstream in(std::string(QEL_CONTENT_SHADER_SOURCE) + "/shadow.txt");
    std::stringstream text;
    text << in.rdbuf();
    shaderbuild::Sources sources;
    if (!sources.parse("shadow.txt", text.str(), error)) return "";
    std::string glsl;
    for (const char* name : {"FShadowDepthTest", "FShadowVarianceTest", "FShadowPointCoord", "FShadowReceiveKind"}) {
        const shaderbuild::Object* f = nullptr;
        for (const shaderbuild::Object& o : sources.objects())
            if (o.mName == name) f = &o;
        if (!f) {
            *error = std::string("no ") + name;
            return "";
        }
        glsl += f->mGlsl + "\n";
    }
    return glsl;
}

// The plain program: the sources' terms structure, tap, variance test and
// point coordinates with the plain depth test and kind.
std::string plainProgram(const std::string& sources) {
    const size_t test = sources.find("float FShadowDepthTest(");
    const size_t variance = sources.find("float FShadowVarianceTest(");
    const size_t point = sources.find("vec2 FShadowPointCoord(");
    const size_t kind = sources.find("float FShadowReceiveKind(");
    if (test == std::string::npos || variance == std::string::npos || point == std::string::npos ||
        kind == std::string::npos || !(test < variance && variance < point && point < kind))
        return "";
    return sources.substr(0, test) + sources.substr(variance, kind - variance) + kPlain;
}

struct Case {
    float kind, filter, cascaded;
    bool varianceMap;  // no map size: the variance test
    float power;  // the variance test's sharpening
};

// The receive terms of the table: cascade rows that map the quad into the
// map's square at three scales, splits at view depths 5, 10 and 15, a light
// at (0.5, 2, 0.25) reaching 6 with its atlas faces' margins, the bias
// terms.
std::vector<float> terms(const Case& c) {
    std::vector<float> w(24 * 4, 0.0f);
    auto row = [&](int r, float a, float b, float cc, float d) {
        w[r * 4] = a, w[r * 4 + 1] = b, w[r * 4 + 2] = cc, w[r * 4 + 3] = d;
    };
    row(0, 0.5f, 2.0f, 0.25f, 1.0f / 6.0f);
    row(1, 0.002f, 0.0f, 1.0f, 0.0f);
    row(2, 5.0f, 10.0f, 15.0f, 1.0f / 15.0f);
    for (int k = 0; k < 3; ++k) {
        const float s = 0.06f + 0.03f * static_cast<float>(k);
        // Columns: x to u, z to v, y to depth; w 1.
        row(3 + 4 * k, s, 0.0f, 0.0f, 0.0f);
        row(4 + 4 * k, 0.0f, 0.0f, 0.2f, 0.0f);
        row(5 + 4 * k, 0.0f, s, 0.0f, 0.0f);
        row(6 + 4 * k, 0.5f, 0.5f, 0.45f + 0.02f * static_cast<float>(k), 1.0f);
    }
    row(15, 1.0f, 0.5f, 0.0f, 0.0f);
    row(16, 0.004f, 0.006f, 0.32f, 0.48f);
    const float size = c.varianceMap ? 0.0f : static_cast<float>(kMap);
    row(17, size, size, size ? 1.0f / size : 0.0f, size ? 1.0f / size : 0.0f);
    row(21, 0.0f, 0.0f, 0.001f, 1.0e-4f);
    row(22, c.power, 0.0f, 0.0f, 0.0f);
    row(23, c.kind, c.filter, c.cascaded, 0.0f);
    return w;
}

// A map of depths in rings and stripes (red) with their squares and a
// spread (green), so every filter finds edges.
std::vector<float> map() {
    std::vector<float> m(kMap * kMap * 4);
    for (uint32_t y = 0; y < kMap; ++y)
        for (uint32_t x = 0; x < kMap; ++x) {
            const float fx = static_cast<float>(x) - 15.5f, fy = static_cast<float>(y) - 15.5f;
            const float d = 0.35f + 0.25f * std::sin(0.45f * std::sqrt(fx * fx + fy * fy)) + 0.05f * ((x / 3) % 2);
            float* t = &m[(y * kMap + x) * 4];
            t[0] = d, t[1] = d * d + 0.002f, t[2] = 0.0f, t[3] = 1.0f;
        }
    return m;
}

struct ShadowReceiveSourcesGl : gltest::GlFixture {
    void TearDown() override {
        for (Object* o : held) o->release();
        GlFixture::TearDown();
    }
    template <class T>
    T* hold(T* o) {
        if (o) held.push_back(o);
        return o;
    }
    Shader* program(ShaderStage stage, const std::string& glsl, bool pixel) {
        platform::shader::Reflection r;
        r.stage = stage;
        r.glsl = glsl;
        if (pixel) {
            r.texturePairs.push_back({"tMap", "sMap", 0});
            r.constantBlocks.push_back({"CBCase", 24 * 16, 0});
            r.outputs.push_back({});
        }
        std::vector<uint8_t> blob;
        EXPECT_TRUE(platform::shader::writeBlob(r, &blob));
        Shader* s = nullptr;
        EXPECT_EQ(device->createShader(stage, blob.data(), blob.size(), &s), Result::Ok);
        return hold(s);
    }
    // The terms of every pixel of the quad drawn with `pixel`.
    std::vector<float> draw(Shader* pixel, const std::vector<float>& words) {
        BufferDesc bd;
        bd.byteWidth = static_cast<uint32_t>(words.size() * sizeof(float));
        bd.bindFlags = kBindConstantBuffer;
        SubresourceData data{words.data(), 0, 0};
        Buffer* block = nullptr;
        EXPECT_EQ(device->createBuffer(bd, &data, &block), Result::Ok);
        hold(block);
        context->setShader(ShaderStage::Pixel, pixel);
        context->setConstantBuffers(ShaderStage::Pixel, 0, 1, &block);
        context->draw(3, 0);
        TextureDesc sd;
        sd.width = sd.height = kSize;
        sd.format = Format::R32Float;
        sd.usage = Usage::Staging;
        sd.cpuAccess = kCpuRead;
        Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(sd, nullptr, &staging), Result::Ok);
        std::vector<float> out(kSize * kSize);
        if (!staging) return out;
        context->copySubresourceRegion(staging, 0, 0, 0, 0, target, 0, nullptr);
        MappedSubresource m;
        EXPECT_EQ(context->map(staging, 0, MapType::Read, &m), Result::Ok);
        for (uint32_t y = 0; y < kSize && m.data; ++y)
            std::memcpy(&out[y * kSize], static_cast<const uint8_t*>(m.data) + y * m.rowPitch, kSize * sizeof(float));
        context->unmap(staging, 0);
        staging->release();
        return out;
    }

    std::vector<Object*> held;
    Texture* target = nullptr;
};

TEST_F(ShadowReceiveSourcesGl, ShadowReceiveKindsGiveThePlainTermsToTheBit) {
    std::string error;
    const std::string sources = readSources(&error);
    ASSERT_FALSE(sources.empty()) << error;
    const std::string plain = plainProgram(sources);
    ASSERT_FALSE(plain.empty()) << "the sources' functions are not in the order the plain program takes";
    Shader* vertex = program(ShaderStage::Vertex,
                             "#version 450 core\n"
                             "void main() { gl_Position = vec4(vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 "
                             "? 3.0 : -1.0), 0.5, 1.0); }\n",
                             false);
    Shader* built = program(ShaderStage::Pixel, kHead + sources + kMain, true);
    Shader* reference = program(ShaderStage::Pixel, kHead + plain + kMain, true);
    ASSERT_TRUE(vertex && built && reference);

    TextureDesc td;
    td.width = td.height = kSize;
    td.format = Format::R32Float;
    td.bindFlags = kBindRenderTarget;
    ASSERT_EQ(device->createTexture(td, nullptr, &target), Result::Ok);
    hold(target);
    TargetView* view = nullptr;
    ASSERT_EQ(device->createTargetView(target, nullptr, &view), Result::Ok);
    hold(view);
    const std::vector<float> texels = map();
    td.width = td.height = kMap;
    td.format = Format::Rgba32Float;
    td.bindFlags = kBindShaderResource;
    SubresourceData sd{texels.data(), kMap * 16, 0};
    Texture* mapTexture = nullptr;
    ASSERT_EQ(device->createTexture(td, &sd, &mapTexture), Result::Ok);
    hold(mapTexture);
    ShaderView* mapView = nullptr;
    ASSERT_EQ(device->createShaderView(mapTexture, nullptr, &mapView), Result::Ok);
    hold(mapView);
    SamplerState* sampler = nullptr;
    ASSERT_EQ(device->createSamplerState(SamplerDesc{}, &sampler), Result::Ok);
    hold(sampler);

    RasterizerDesc rd;
    rd.cull = CullMode::None;
    RasterizerState* raster = nullptr;
    ASSERT_EQ(device->createRasterizerState(rd, &raster), Result::Ok);
    hold(raster);
    context->setRasterizerState(raster);
    context->setRenderTargets(1, &view, nullptr);
    Viewport vp;
    vp.width = vp.height = static_cast<float>(kSize);
    context->setViewports(1, &vp);
    context->setTopology(Topology::TriangleList);
    context->setShader(ShaderStage::Vertex, vertex);
    context->setShaderViews(ShaderStage::Pixel, 0, 1, &mapView);
    context->setSamplers(ShaderStage::Pixel, 0, 1, &sampler);

    // Kinds: light space, stable, uniform (cascaded), spot, point; filters
    // plain, PCF 0-2, variance; depth maps and variance maps.
    for (float kind = 0; kind <= 4; ++kind)
        for (float filter = 0; filter <= 4; ++filter)
            for (const Case& c : {Case{kind, filter, 0.0f, false, 0.0f}, Case{kind, filter, 1.0f, false, 0.0f},
                                  Case{kind, filter, 1.0f, true, 2.0f}}) {
                SCOPED_TRACE(testing::Message() << "kind " << c.kind << " filter " << c.filter << " cascaded "
                                                << c.cascaded << " variance map " << c.varianceMap);
                const std::vector<float> words = terms(c);
                const std::vector<float> want = draw(reference, words);
                const std::vector<float> got = draw(built, words);
                uint32_t differ = 0, shaded = 0, lit = 0;
                for (uint32_t i = 0; i < want.size(); ++i) {
                    differ += std::memcmp(&want[i], &got[i], sizeof(float)) != 0;
                    shaded += want[i] < 1.0f;
                    lit += want[i] == 1.0f;
                }
                EXPECT_EQ(differ, 0u);
                // The case reaches the map: some points are shadowed, some lit.
                EXPECT_GT(shaded, 0u);
                EXPECT_GT(lit, 0u);
            }
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

}  // namespace shadow_receive_gl_test
