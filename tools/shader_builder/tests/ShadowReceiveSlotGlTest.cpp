// The lit models' receive terms slot: every combination that reaches it is
// built bound to the terms too, and where no switch word holds a shadow the
// model program with the slot unbound writes the same colour to the bit as
// the program that reads the terms, over a table of lights, group weights
// and lit and unlit pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/gpu/tests/GlTestSupport.h"
#include "platform/shader/ShaderBlob.h"
#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/tests/BuildHelpers.h"

using namespace platform::gpu;

namespace shadow_receive_slot_gl_test {

using shaderbuild::Combination;
using shaderbuild::Program;
using shaderbuild::Sources;

// Side of the square colour target and of the viewport. The readback sizes itself from the
// texture's description, so no other constant has to follow a change here.
constexpr uint32_t kSize = 64;

// A pass that reaches the slot through a callee, one that binds it, one
// that does not reach it.
const char* const kTwins = R"(
function FTwinSlot
  twin FTwinOn
  glsl
float FTwinSlot() { return 0.0; }
  endglsl
end
function FTwinOn
  glsl
float FTwinOn() { return 1.0; }
  endglsl
end
function FTwinCallee
  slot FTwinSlot
  glsl
float FTwinCallee() { return FTwinSlot(); }
  endglsl
end
function PSTwin
  call FTwinCallee
  glsl
vec4 PSTwin() { return vec4(FTwinCallee()); }
  endglsl
end
function PSTwinNone
  glsl
vec4 PSTwinNone() { return vec4(0.5); }
  endglsl
end
technique TTwin
  pass Reaches vs=VSScreen ps=PSTwin
  pass Not vs=VSScreen ps=PSTwinNone
end
combination TTwin 0 formats=VFScreen
combination TTwin 0 formats=VFScreen bind=FTwinSlot:FTwinOn
combination TTwin 1 formats=VFScreen
)";

// The twins text is added to the content's own sources because it names VSScreen and VFScreen
// without declaring them. Resolving the whole set gives the list of combinations, which is then
// read back in order.
TEST(ShadowReceiveSlot, CombinationsReachingATwinnedSlotUnboundAreBuiltBoundToo) {
    shaderbuildtest::Files files = shaderbuildtest::contentSources();
    files.emplace_back("twins.txt", kTwins);
    Sources s;
    std::string error;
    ASSERT_TRUE(shaderbuildtest::resolveAll(files, &s, &error)) << error;
    std::vector<std::string> built;
    for (const Combination& c : s.combinations()) {
        if (c.mTechnique != "TTwin") continue;
        // Each combination becomes its pass number followed by its slot:function pairs, so pass 0
        // with the slot bound reads "0 FTwinSlot:FTwinOn". Comparing whole vectors checks order
        // and duplicates too: the bound text is expected twice, once as the added twin and once as
        // declared.
        std::string text = std::to_string(c.mPass);
        for (const auto& [slot, fn] : c.mBindings) text += " " + slot + ":" + fn;
        built.push_back(text);
    }
    // The first declared is followed by its twin; the others have none.
    EXPECT_EQ(built, (std::vector<std::string>{"0", "0 FTwinSlot:FTwinOn", "0 FTwinSlot:FTwinOn", "1"}));

    // Every model combination of the content has its twin with the terms.
    size_t unbound = 0, bound = 0;
    for (const Combination& c : s.combinations()) {
        if (c.mTechnique != "TMaterialStd" || c.mPass != 0) continue;
        bool terms = false;
        // Or-ing over the bindings lets the terms count wherever they stand among a combination's
        // other slots.
        for (const auto& [slot, fn] : c.mBindings)
            terms = terms || (slot == "FShadowReceive" && fn == "FShadowReceiveTerms");
        (terms ? bound : unbound) += 1;
    }
    // Without this, a content that held no model combination would pass the equality below as 0 ==
    // 0.
    EXPECT_GT(unbound, 0u);
    // The equality also needs the content to declare no terms binding itself. Pass 0 of the twins
    // text, which does, would count 1 unbound and 2 bound.
    EXPECT_EQ(bound, unbound);
}

// Keeps every object given to hold() until the test ends and releases them before the base
// fixture's own teardown runs.
struct ShadowReceiveSlotGl : gltest::GlFixture {
    void TearDown() override {
        for (Object* o : held) o->release();
        GlFixture::TearDown();
    }
    // Takes over the caller's reference and hands the pointer back so calls can be chained. Null
    // passes through unstored, which lets TearDown release each entry without a check.
    template <class T>
    T* hold(T* o) {
        if (o) held.push_back(o);
        return o;
    }
    // Failures are recorded with EXPECT, since ASSERT cannot return from a function that gives a
    // value. A shader that was not created comes back as null, so callers must test the result
    // before drawing.
    Shader* shader(const platform::shader::Reflection& r) {
        std::vector<uint8_t> blob;
        EXPECT_TRUE(platform::shader::writeBlob(r, &blob));
        Shader* s = nullptr;
        EXPECT_EQ(device->createShader(r.stage, blob.data(), blob.size(), &s), Result::Ok);
        return hold(s);
    }
    // The float target's texels, as bytes.
    std::vector<uint8_t> readFloats(Texture* t) {
        // Starting from the source's own description gives the staging copy the same size and
        // format; just the usage, binding and CPU access change.
        TextureDesc d;
        t->getDesc(&d);
        d.usage = Usage::Staging;
        d.bindFlags = 0;
        d.cpuAccess = kCpuRead;
        Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(d, nullptr, &staging), Result::Ok);
        // 16 bytes a texel is four 32-bit floats, so t must have such a format. The 64 by 64
        // target gives 65536 bytes.
        std::vector<uint8_t> out(static_cast<size_t>(d.width) * d.height * 16);
        if (!staging) return out;
        context->copySubresourceRegion(staging, 0, 0, 0, 0, t, 0, nullptr);
        MappedSubresource m;
        EXPECT_EQ(context->map(staging, 0, MapType::Read, &m), Result::Ok);
        // Rows are copied one at a time because the mapped row pitch may be larger than the 1024
        // bytes of a 64 texel row. A failed map with no data leaves the zeros in place.
        for (uint32_t y = 0; y < d.height && m.data; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * d.width * 16],
                        static_cast<const uint8_t*>(m.data) + y * m.rowPitch, d.width * 16);
        context->unmap(staging, 0);
        // Released here and not held, as every draw makes a new staging texture.
        staging->release();
        return out;
    }
    std::vector<Object*> held;
};

// A block member's byte offset in the program's text; -1 where it has none.
int offsetOf(const std::string& text, const std::string& member) {
    std::smatch m;
    // The type must be a single word of lower case letters and digits, such as mat4 or vec4. The
    // closing "[" or ";" makes the whole name match, so gLight would not find gLightRecords. The
    // first match in the text wins.
    const std::regex at("layout\\(offset = ([0-9]+)\\) [a-z0-9]+ " + member + "[\\[;]");
    return std::regex_search(text, m, at) ? std::stoi(m[1]) : -1;
}

TEST_F(ShadowReceiveSlotGl, ModelsWithoutABoundShadowGiveTheTermsProgramsColourToTheBit) {
    shaderbuildtest::Files files = shaderbuildtest::contentSources();
    Sources s;
    std::string error;
    ASSERT_TRUE(shaderbuildtest::resolveAll(files, &s, &error)) << error;
    // The plain model combination, and its twin.
    const Combination* plain = nullptr;
    const Combination* terms = nullptr;
    for (const Combination& c : s.combinations()) {
        // Both programs must come from the same pass and vertex format with no textures, so that
        // the receive slot's binding is what sets them apart.
        if (c.mTechnique != "TMaterialStd" || c.mPass != 0 || c.mFormats.size() != 1 ||
            c.mFormats[0] != "VF_pos3f_uv2f" || !c.mBoundTextures.empty() || !c.mTextureKeys.empty())
            continue;
        if (c.mBindings.empty() && !plain) plain = &c;
        if (c.mBindings.size() == 1 && c.mBindings[0].first == "FShadowReceive" && !terms) terms = &c;
    }
    ASSERT_TRUE(plain && terms);

    // What a draw needs of one program: the reflection lists the blocks to create, and the text
    // gives the offsets of their members. The fixture holds the shader, so copies of this struct
    // own nothing.
    struct Built {
        Shader* pixel = nullptr;
        platform::shader::Reflection reflection;
        std::string text;
    };
    auto build = [&](const Combination& c) {
        Built b;
        Program programs[shaderbuild::kStageCount];
        platform::shader::Reflection reflection[shaderbuild::kStageCount];
        EXPECT_TRUE(shaderbuild::compose(s, c, programs, &error)) << error;
        programs[0] = Program{};  // the test's own vertex program feeds the pixels
        EXPECT_TRUE(shaderbuild::compileAndReflect(programs, reflection, &error)) << error;
        // Stage 1 is the pixel stage. Its text is kept beside the reflection because draw looks up
        // member offsets in it.
        b.text = programs[1].mText;
        b.reflection = reflection[1];
        b.pixel = shader(reflection[1]);
        return b;
    };
    const Built unbound = build(*plain), bound = build(*terms);
    ASSERT_TRUE(unbound.pixel && bound.pixel);
    // Shows that the two programs really differ in the terms code; otherwise the comparison could
    // be between two equal programs.
    ASSERT_EQ(unbound.text.find("FShadowSceneFactor"), std::string::npos);
    ASSERT_NE(bound.text.find("FShadowSceneFactor"), std::string::npos);

    // Varyings over the quad: texture coordinates, normals facing every
    // way, lit on most of it (vLit >= 0.5), world points over a span.
    platform::shader::Reflection vr;
    vr.stage = ShaderStage::Vertex;
    // One triangle with corners (-1,-1), (3,-1) and (-1,3) covers the whole target. The products
    // of p.x and p.y are taken at the corners and interpolated linearly, so the normal's z is -0.3
    // * (1 + x + y) inside. vLit reaches 0.5 at x = -0.7, which leaves pixel columns 0 to 9 unlit
    // and 10 to 63 lit.
    vr.glsl =
        "#version 450 core\n"
        "layout(location = 0) out vec2 vUV;\n"
        "layout(location = 1) out vec3 vNormal;\n"
        "layout(location = 2) out float vLit;\n"
        "layout(location = 3) out vec3 vWorld;\n"
        "void main() { vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
        "    gl_Position = vec4(p, 0.5, 1.0); vUV = p * 0.5 + 0.5; vNormal = vec3(p.x, 0.6 - p.y, 0.3 * p.x * p.y);\n"
        "    vLit = p.x + 1.2; vWorld = vec3(p.x * 4.0, p.y * 2.0 + 1.0, p.x * p.y * 3.0); }\n";
    Shader* vertex = shader(vr);
    ASSERT_TRUE(vertex);

    Owned<Texture> target;
    // A float target keeps colours above 1 and small differences that an 8-bit format would clamp
    // or round away before the comparison.
    target.p = texture(kSize, kSize, kBindRenderTarget, Format::Rgba32Float);
    Owned<TargetView> view;
    ASSERT_EQ(device->createTargetView(target, nullptr, view.out()), Result::Ok);
    Owned<RasterizerState> raster;
    RasterizerDesc rd;
    rd.cull = CullMode::None;
    ASSERT_EQ(device->createRasterizerState(rd, raster.out()), Result::Ok);
    context->setRasterizerState(raster);
    // The call takes the address of an array of plain pointers, so the view is first copied out of
    // its owner.
    TargetView* tv = view;
    context->setRenderTargets(1, &tv, nullptr);
    Viewport vp;
    vp.width = vp.height = static_cast<float>(kSize);
    context->setViewports(1, &vp);
    context->setTopology(Topology::TriangleList);
    context->setShader(ShaderStage::Vertex, vertex);

    // The blocks' words: every member zero (no shadow: the receive words'
    // kind words 0), the view an identity, the light as the case has it.
    struct Case {
        const char* what;
        float towards[3], colour[3], ambient[3], weight0, weight1;
    };
    // The weights lie at 0, at 1, between them and outside them on both sides, and the last case
    // has a zero light direction.
    const Case cases[] = {
        {"weights 0", {0.3f, 0.8f, 0.5f}, {1.0f, 0.9f, 0.7f}, {0.2f, 0.2f, 0.25f}, 0.0f, 0.0f},
        {"weights 1", {-0.6f, 0.2f, 0.7f}, {0.8f, 1.0f, 1.2f}, {0.1f, 0.05f, 0.0f}, 1.0f, 1.0f},
        {"weights between", {0.1f, -0.9f, 0.3f}, {2.0f, 1.5f, 0.3f}, {0.3f, 0.1f, 0.2f}, 0.3f, 0.7f},
        {"weights beyond", {0.7f, 0.7f, -0.1f}, {0.6f, 0.6f, 0.6f}, {0.0f, 0.0f, 0.0f}, -0.5f, 1.7f},
        {"no light direction", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.4f, 0.4f, 0.4f}, 0.5f, 0.5f},
    };
    // Builds fresh constant blocks from this program's own reflection and text, since the two
    // programs may lay out their blocks differently, then draws and reads the target back. The
    // other pipeline state is set once above and shared by all draws.
    auto draw = [&](const Built& b, const Case& c) {
        std::vector<Buffer*> blocks;
        for (const platform::shader::ConstantBlock& cb : b.reflection.constantBlocks) {
            // Sizes are in bytes and words in floats; the four spare words keep the buffer from
            // being empty and cover a size that is not a multiple of 4.
            std::vector<float> words(cb.size / 4 + 4, 0.0f);
            // Members are set in the block that declares them.
            const size_t open = b.text.find("uniform " + cb.name + " {");
            const size_t close = b.text.find("};", open);
            // Writes n floats from word `at` of a member, so a member at byte 32 with `at` 4
            // starts at word 12. A member that is absent, or whose first mention lies outside this
            // block's braces, is skipped, which lets the same calls run for every block of both
            // programs.
            auto put = [&](const char* member, uint32_t at, const float* v, uint32_t n) {
                const int o = offsetOf(b.text, member);
                const size_t declared = b.text.find(std::string(" ") + member);
                if (o < 0 || open == std::string::npos || declared < open || declared > close) return;
                for (uint32_t i = 0; i < n; ++i) words[static_cast<size_t>(o) / 4 + at + i] = v[i];
            };
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            put("gViewProjection", 0, identity, 16);
            put("gLighting", 0, c.ambient, 3);
            // The records are rows of four floats: each weight sits in the fourth word of its row,
            // the direction fills row 1 and the colour row 2, starting at word 8.
            const float record0[4] = {0.0f, 0.0f, 0.0f, c.weight0};
            const float record1[4] = {c.towards[0], c.towards[1], c.towards[2], c.weight1};
            put("gLightRecords", 0, record0, 4);
            put("gLightRecords", 4, record1, 4);
            put("gLightRecords", 8, c.colour, 3);
            BufferDesc bd;
            bd.byteWidth = static_cast<uint32_t>(words.size() * 4);
            bd.bindFlags = kBindConstantBuffer;
            SubresourceData data{words.data(), 0, 0};
            Buffer* buffer = nullptr;
            EXPECT_EQ(device->createBuffer(bd, &data, &buffer), Result::Ok);
            blocks.push_back(hold(buffer));
            // The binding comes from the reflection, and the pointer's address is used at once
            // because a later push_back may move the vector's storage.
            context->setConstantBuffers(ShaderStage::Pixel, cb.binding, 1, &blocks.back());
        }
        context->setShader(ShaderStage::Pixel, b.pixel);
        // Three vertices without a vertex buffer, as the positions come from gl_VertexID.
        context->draw(3, 0);
        return readFloats(target);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> want = draw(bound, c);
        const std::vector<uint8_t> got = draw(unbound, c);
        // The sizes must agree first, as memcmp reads want.size() bytes from both.
        ASSERT_EQ(want.size(), got.size());
        // Comparing bytes is stricter than comparing floats: 0 and -0 differ, while NaNs with the
        // same bits agree.
        EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size()), 0);
    }
    std::string message;
    // The state and draw calls above are made without checking a result, so the device is asked
    // for an error once at the end.
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
}

}  // namespace shadow_receive_slot_gl_test
