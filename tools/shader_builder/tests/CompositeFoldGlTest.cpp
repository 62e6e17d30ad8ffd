// The composite of a view without a reduced image, where the builder folds
// the scene image's decode into the sRGB output: on the GL back end, the
// folded program writes the same bytes as the composite composed as it
// stands, over every colour and scale byte of the range-compressed scene
// image; and the fold is taken only where the combination leaves the
// decoded read as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/gpu/tests/GlTestSupport.h"
#include "platform/shader/ShaderBlob.h"
#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/tests/BuildHelpers.h"

using namespace platform::gpu;

namespace composite_fold_gl_test {

using shaderbuild::Combination;
using shaderbuild::Program;
using shaderbuild::Sources;

// The composites the table asks about, after the content's own.
const char* const kCases = R"(
combination TScreen 4 encode=5 formats=VFScreen bind=FScreenOver:FScreenOverNone textures=TexSource:13
combination TScreen 4 encode=5 formats=VFScreen bind=FScreenOver:FScreenOverNone,FFixed995:FFixed996 textures=TexSource:13
combination TScreen 4 encode=5 formats=VFScreen textures=TexSource:13,TexFixed796
combination TScreen 4 formats=VFScreen bind=FScreenOver:FScreenOverNone textures=TexSource:13
combination TScreen 4 encode=5 formats=VFScreen bind=FScreenOver:FScreenOverNone textures=TexSource
)";

// The content sources with the cases; `plain` drops the composite's fold.
bool sources(bool plain, Sources* out, std::string* error) {
    shaderbuildtest::Files files = shaderbuildtest::contentSources();
    if (plain)
        for (auto& [name, text] : files) {
            const size_t at = text.find("  fold PSScreenSceneRead ");
            if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
        }
    files.emplace_back("cases.txt", kCases);
    return shaderbuildtest::resolveAll(files, out, error);
}

// The cases, as the set holds them.
std::vector<Combination> cases(const Sources& s) {
    std::vector<Combination> out;
    for (const Combination& c : s.combinations())
        if (c.mAt.mFile == "cases.txt") out.push_back(c);
    return out;
}

std::string pixelText(const Sources& s, const Combination& c) {
    Program programs[shaderbuild::kStageCount];
    std::string error;
    EXPECT_TRUE(shaderbuild::compose(s, c, programs, &error)) << error;
    return programs[1].mText;
}

TEST(CompositeFold, IsTakenOnlyWhereTheCompositeLeavesTheDecodedReadAsItIs) {
    Sources s;
    std::string error;
    ASSERT_TRUE(sources(false, &s, &error)) << error;
    const std::vector<Combination> c = cases(s);
    ASSERT_EQ(c.size(), 5u);
    const struct {
        const char* what;
        bool folded;
    } table[] = {
        {"no reduced image, sRGB output of the range-compressed scene", true},
        {"luma to alpha as the last step, which reads the decoded colour", false},
        {"a reduced image over the scene", false},
        {"an output without the sRGB encoding", false},
        {"a scene image without a decode", false},
    };
    for (size_t i = 0; i < c.size(); ++i) {
        SCOPED_TRACE(table[i].what);
        const std::string text = pixelText(s, c[i]);
        EXPECT_EQ(text.find("FTextureFoldSRGB13(") != std::string::npos, table[i].folded) << text;
        // A fold reads the scene image as stored; otherwise each read is decoded as before.
        EXPECT_EQ(text.find("FTextureDecodeSRGB13(textureLod(TexSource_SScreen") == std::string::npos,
                  table[i].folded || i == 3 || i == 4)
            << text;
    }
}

struct CompositeFoldGl : gltest::GlFixture {
    void TearDown() override {
        for (Object* o : held) o->release();
        GlFixture::TearDown();
    }
    template <class T>
    T* hold(T* o) {
        if (o) held.push_back(o);
        return o;
    }
    Shader* shader(const platform::shader::Reflection& r) {
        std::vector<uint8_t> blob;
        EXPECT_TRUE(platform::shader::writeBlob(r, &blob));
        Shader* s = nullptr;
        EXPECT_EQ(device->createShader(r.stage, blob.data(), blob.size(), &s), Result::Ok);
        return hold(s);
    }
    // The combination's pixel program as the builder compiles it.
    Shader* built(const Sources& s, const Combination& c, uint32_t* unit) {
        Program programs[shaderbuild::kStageCount];
        platform::shader::Reflection reflection[shaderbuild::kStageCount];
        std::string error;
        EXPECT_TRUE(shaderbuild::compose(s, c, programs, &error)) << error;
        programs[0] = Program{};  // the test's own vertex program stands for the screen quad's
        EXPECT_TRUE(shaderbuild::compileAndReflect(programs, reflection, &error)) << error;
        const auto& pairs = reflection[1].texturePairs;
        EXPECT_EQ(pairs.size(), 1u);
        *unit = pairs.empty() ? 0 : pairs[0].unit;
        return shader(reflection[1]);
    }
    std::vector<Object*> held;
};

TEST_F(CompositeFoldGl, WritesTheBytesOfTheCompositeAsItStandsForEveryColourAndScaleByte) {
    Sources folding, plain;
    std::string error;
    ASSERT_TRUE(sources(false, &folding, &error)) << error;
    ASSERT_TRUE(sources(true, &plain, &error)) << error;
    const Combination c = cases(folding).at(0);
    ASSERT_NE(pixelText(folding, c), pixelText(plain, c));

    // The screen quad's texture coordinates at the pixel centres, as the
    // composite reads its same-size scene image.
    platform::shader::Reflection vr;
    vr.stage = ShaderStage::Vertex;
    vr.glsl = "#version 450 core\n"
              "layout(location = 0) out vec2 vUv;\n"
              "void main() { vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
              "    gl_Position = vec4(p, 0.5, 1.0); vUv = p * 0.5 + 0.5; }\n";
    Shader* vertex = shader(vr);
    uint32_t foldedUnit = 0, plainUnit = 0;
    Shader* folded = built(folding, c, &foldedUnit);
    Shader* reference = built(plain, c, &plainUnit);
    ASSERT_TRUE(vertex && folded && reference);
    ASSERT_EQ(foldedUnit, plainUnit);

    // Red: every colour byte along x against every scale byte (alpha)
    // along y; green and blue other colours of the same scale.
    std::vector<uint8_t> texels(256 * 256 * 4);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            uint8_t* t = &texels[(y * 256 + x) * 4];
            t[0] = static_cast<uint8_t>(x), t[1] = static_cast<uint8_t>(255 - x);
            t[2] = static_cast<uint8_t>(x * 7 + y), t[3] = static_cast<uint8_t>(y);
        }
    Owned<Texture> source, target;
    source.p = texture(256, 256, kBindShaderResource, Format::Rgba8Unorm, 1, texels.data());
    target.p = texture(256, 256, kBindRenderTarget);
    Owned<ShaderView> sourceView;
    Owned<TargetView> targetView;
    Owned<SamplerState> sampler;
    Owned<RasterizerState> raster;
    ASSERT_EQ(device->createShaderView(source, nullptr, sourceView.out()), Result::Ok);
    ASSERT_EQ(device->createTargetView(target, nullptr, targetView.out()), Result::Ok);
    SamplerDesc sd;
    sd.filter = kFilterMinLinear | kFilterMagLinear;
    ASSERT_EQ(device->createSamplerState(sd, sampler.out()), Result::Ok);
    RasterizerDesc rd;
    rd.cull = CullMode::None;
    ASSERT_EQ(device->createRasterizerState(rd, raster.out()), Result::Ok);
    context->setRasterizerState(raster);
    TargetView* tv = targetView;
    context->setRenderTargets(1, &tv, nullptr);
    Viewport vp;
    vp.width = vp.height = 256.0f;
    context->setViewports(1, &vp);
    context->setTopology(Topology::TriangleList);
    context->setShader(ShaderStage::Vertex, vertex);
    ShaderView* sv = sourceView;
    SamplerState* ss = sampler;
    context->setShaderViews(ShaderStage::Pixel, foldedUnit, 1, &sv);
    context->setSamplers(ShaderStage::Pixel, foldedUnit, 1, &ss);
    auto draw = [&](Shader* pixel) {
        context->setShader(ShaderStage::Pixel, pixel);
        context->draw(3, 0);
        return readBack(target);
    };
    const gltest::Image want = draw(reference);
    const gltest::Image got = draw(folded);
    ASSERT_EQ(want.rgba.size(), got.rgba.size());
    uint32_t differ = 0, full = 0, between = 0;
    for (size_t i = 0; i < want.rgba.size(); ++i) {
        differ += want.rgba[i] != got.rgba[i];
        if (i % 4 != 3) (want.rgba[i] == 255 ? full : want.rgba[i] ? between : full) += 1;
    }
    EXPECT_EQ(differ, 0u);
    // The scales both saturate colours and leave them between.
    EXPECT_GT(full, 0u);
    EXPECT_GT(between, 0u);
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

}  // namespace composite_fold_gl_test
