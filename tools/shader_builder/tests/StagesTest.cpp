/*
 * Builds a small shader source with tessellation, geometry and compute techniques and follows it
 * from text to loaded shaders. The first test stays in the builder: it resolves, composes and
 * reflects the tessellated combination, then breaks one function to see how the error is worded.
 * The second writes the package, root archive and cache files into the fixture's tree, then asks
 * the engine for the three combinations. Both append the same text to the content's own sources,
 * so counts and positions are taken relative to that content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/ShaderFixture.h"
#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/RootPackage.h"
#include "tools/shader_builder/tests/BuildHelpers.h"

using shaderbuild::Sources;
using namespace shaderbuildtest;

namespace {

// A tessellated pass (vertex, hull, domain, geometry, pixel), a pass with a
// geometry stage and a compute pass; textures read through a sampler object.
const char* const kStages = R"(
block CBTess
  member gTess 0 4 4.0 2.0 0.0 0.0
end
texture THeight
end
texture TBase
end
sampler SLinear
  desc 0x7 0.0 0.0 1000.0 0.0 0.0 0.0 0.0
end
function VSPass
  glsl
layout(location = 0) in vec3 iPOSITION_0;
layout(location = 0) out vec2 vUv;
void VSPass() { gl_Position = vec4(iPOSITION_0, 1.0); vUv = iPOSITION_0.xy; }
  endglsl
end
function HSPass
  slot CBTess
  glsl
layout(vertices = 3) out;
layout(location = 0) in vec2 vUv[];
layout(location = 0) out vec2 hUv[];
void HSPass() {
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    hUv[gl_InvocationID] = vUv[gl_InvocationID];
    gl_TessLevelOuter[0] = gTess.x; gl_TessLevelOuter[1] = gTess.x; gl_TessLevelOuter[2] = gTess.x;
    gl_TessLevelInner[0] = gTess.y;
}
  endglsl
end
function DSPass
  sample THeight SLinear
  glsl
layout(triangles) in;
layout(location = 0) in vec2 hUv[];
layout(location = 0) out vec2 vUv;
void DSPass() {
    vUv = hUv[0] * gl_TessCoord.x + hUv[1] * gl_TessCoord.y + hUv[2] * gl_TessCoord.z;
    gl_Position = gl_in[0].gl_Position * gl_TessCoord.x + gl_in[1].gl_Position * gl_TessCoord.y +
        gl_in[2].gl_Position * gl_TessCoord.z + vec4(0.0, textureLod(THeight_SLinear, vUv, 0.0).x, 0.0, 0.0);
}
  endglsl
end
function GSPass
  glsl
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
layout(location = 0) in vec2 vUv[];
layout(location = 0) out vec2 gUv;
void GSPass() {
    for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; gUv = vUv[i]; EmitVertex(); }
    EndPrimitive();
}
  endglsl
end
function PSPass
  sample TBase SLinear
  sample THeight SLinear
  glsl
layout(location = 0) in vec2 gUv;
vec4 PSPass() { return texture(TBase_SLinear, gUv) * texture(THeight_SLinear, gUv).x; }
  endglsl
end
function CSFill
  slot TBase
  glsl
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) buffer Out { vec4 gOut[]; };
void CSFill() { gOut[gl_LocalInvocationIndex] = texelFetch(TBase, ivec2(gl_LocalInvocationID.xy), 0); }
  endglsl
end
technique TTess
  pass P vs=VSPass hs=HSPass ds=DSPass gs=GSPass ps=PSPass
end
technique TGeometry
  pass P vs=VSPass gs=GSPass ps=PSPass
end
technique TFill
  pass P cs=CSFill
end
combination TTess 0 formats=VFPositionColour
combination TGeometry 0 formats=VFPositionColour
combination TFill 0
)";

// Gives the engine test its suite name on top of the shared fixture, whose tree, resources and
// shader it uses. The compose test is a plain TEST because it needs none of them.
class Stages : public shadertest::ShaderFixture {};

TEST(StagesCompose, EveryStageIsComposedAndPairsShareTheirUnitAcrossStages) {
    Files files = contentSources();
    files.push_back({"stages.txt", kStages});
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
    ASSERT_TRUE(shaderbuild::checkCombinations(s, &error)) << error;

    // One slot per stage, indexed by stage number: 0 vertex, 1 pixel, 2 geometry, 3 hull, 4
    // domain, 5 compute. The checks below and the engine's mpShader and mStage arrays use the same
    // numbers.
    shaderbuild::Program programs[shaderbuild::kStageCount];
    platform::shader::Reflection r[shaderbuild::kStageCount];
    // stages.txt is appended last and ends in three combinations, so its first one stands third
    // from the end. The name check after it stops the test if that order changes.
    const shaderbuild::Combination& tess = s.combinations()[s.combinations().size() - 3];
    ASSERT_EQ(tess.mTechnique, "TTess");
    ASSERT_TRUE(shaderbuild::compose(s, tess, programs, &error)) << error;
    // The pass names five graphics stages, so slots 0 to 4 carry text and the compute slot stays
    // empty.
    for (u32 st = 0; st < 5; ++st) EXPECT_FALSE(programs[st].mText.empty()) << st;
    EXPECT_TRUE(programs[5].mText.empty());
    ASSERT_TRUE(shaderbuild::compileAndReflect(programs, r, &error)) << error;
    using platform::shader::Stage;
    EXPECT_EQ(r[3].stage, Stage::Hull);
    ASSERT_EQ(r[3].constantBlocks.size(), 1u);
    EXPECT_EQ(r[3].constantBlocks[0].name, "CBTess");
    // The height map: one unit in the domain and the pixel stage, with its
    // sampler object; the base texture a unit of its own.
    ASSERT_EQ(r[4].texturePairs.size(), 1u);
    EXPECT_EQ(r[4].texturePairs[0].texture, "THeight");
    EXPECT_EQ(r[4].texturePairs[0].sampler, "SLinear");
    ASSERT_EQ(r[1].texturePairs.size(), 2u);
    // The order of the pairs is left open. Each is matched by its texture name, and THeight must
    // have the unit the domain stage gave it while TBase must not.
    for (const auto& p : r[1].texturePairs) {
        EXPECT_EQ(p.sampler, "SLinear");
        if (p.texture == "THeight") {
            EXPECT_EQ(p.unit, r[4].texturePairs[0].unit);
        } else {
            EXPECT_NE(p.unit, r[4].texturePairs[0].unit);
        }
    }
    EXPECT_TRUE(r[2].texturePairs.empty());  // the geometry stage reads none
    for (u32 st = 0; st < 5; ++st) {
        std::vector<u8> blob;
        EXPECT_TRUE(platform::shader::writeBlob(r[st], &blob)) << st;
    }
    // A fault in a later stage names its function.
    for (auto& [name, text] : files) {
        // Misspells the call only in the file that contains it; 15 is the length of
        // "EndPrimitive();". The files still resolve afterwards, because the fault lies inside
        // GLSL and shows up only when the combination is checked.
        const size_t at = text.find("EndPrimitive();");
        if (at != std::string::npos) text.replace(at, 15, "EndPrimitiv();");
    }
    Sources broken;
    ASSERT_TRUE(resolveAll(files, &broken, &error)) << error;
    EXPECT_FALSE(shaderbuild::checkCombinations(broken, &error));
    EXPECT_NE(error.find("stages.txt:54: GSPass:"), std::string::npos) << error;
}

TEST_F(Stages, TheEngineMakesEveryStageFromThePackageAndTheCacheFiles) {
    Files files = contentSources();
    files.push_back({"stages.txt", kStages});
    const std::string native = tree.root() + "/nativeDX11";
    // The fixture's resource object is dropped before any file is written, and a new one is made
    // once the package, archive and cache files are in place.
    delete resources;
    resources = nullptr;
    std::vector<u8> root;
    std::vector<std::string> warnings;
    std::vector<shaderbuild::CacheFile> caches;
    std::string error;
    Sources s;
    std::vector<u8> package;
    ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
    ASSERT_TRUE(shaderbuild::writePackage(s, &package, &error)) << error;
    ASSERT_TRUE(shaderbuild::writeFile(native + "/system/shader/ShaderPackage.mfx", package, &error)) << error;
    // Cache files only where the package cannot hold the combination.
    ASSERT_TRUE(shaderbuild::buildRootArchive(s, native, &root, &error, &warnings, &caches, false)) << error;
    // The content's own tessellated combinations have theirs too: one
    // warning and one cache file each.
    std::vector<std::string> own;
    for (const std::string& w : warnings)
        if (w.find("stages.txt:") != std::string::npos) own.push_back(w);
    ASSERT_EQ(own.size(), 2u);
    // Every warning that is not from stages.txt accounts for one cache file of the content's own.
    // With 3 such warnings there are 5 warnings and 5 caches, and 5 - (5 - 2) leaves the 2 for
    // TTess and TFill.
    ASSERT_EQ(caches.size() - (warnings.size() - own.size()), 2u);
    EXPECT_NE(own[0].find("stages.txt:83: hull, domain or compute stages"), std::string::npos) << own[0];
    ASSERT_TRUE(shaderbuild::writeFile(native + "/sa/DX11/root.arc", root, &error)) << error;
    for (const auto& c : caches) ASSERT_TRUE(shaderbuild::writeFile(native + "/" + c.mPath, c.mBytes, &error));

    resources = new sResource();
    resources->setRootDirectory(tree.root().c_str());
    shader = new sShader2();
    std::vector<sShader2::Binding> bindings(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
    // The vertex format goes in the first of four slots. The compute pass has no vertex input, so
    // it is asked for with the all-zero list instead.
    const u32 format[4] = {shader->findObjectByName("VFPositionColour"), 0, 0, 0};
    const u32 none[4] = {};

    // The geometry pass from the root package.
    const sShader2::Combination* geometry =
        shader->getCombination(shader->findObjectByName("TGeometry"), 0, bindings.data(), format, 0, 0);
    ASSERT_NE(geometry, nullptr);
    EXPECT_NE(geometry->mpShader[2], nullptr);
    // Pixel stage: a sampler word and a texture word for each of its two pairs.
    EXPECT_EQ(geometry->mStage[1] & 0xFFFFFF00u, 2u << 8 | 2u << 16);

    // Tessellation and compute from their cache files, with dynamic loading.
    const u32 tess = shader->findObjectByName("TTess"), fill = shader->findObjectByName("TFill");
    // The package does not hold this combination, so without dynamic loading the answer is null.
    // The identical request succeeds after the switch, which shows that the earlier miss does not
    // stick.
    EXPECT_EQ(shader->getCombination(tess, 0, bindings.data(), format, 0, 0), nullptr);
    shader->setDynamicShaderLoading(true);
    const sShader2::Combination* t = shader->getCombination(tess, 0, bindings.data(), format, 0, 0);
    ASSERT_NE(t, nullptr);
    for (u32 st = 0; st < 5; ++st) EXPECT_NE(t->mpShader[st], nullptr) << st;
    EXPECT_EQ(t->mStage[3] >> 24, 1u);  // the hull stage's block
    EXPECT_EQ(t->mStage[4] & 0xFFFFFF00u, 1u << 8 | 1u << 16);  // the domain stage's pair
    const sShader2::Combination* f = shader->getCombination(fill, 0, bindings.data(), none, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->mpShader[5], nullptr);
    // texelFetch reads TBase through a plain slot, so the texture count is 1 and the sampler count
    // 0, giving 0x00010000.
    EXPECT_EQ(f->mStage[5] & 0xFFFFFF00u, 1u << 16);  // a texel read: no sampler
}

}  // namespace
