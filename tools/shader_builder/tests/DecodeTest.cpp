#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/RootPackage.h"
#include "tools/shader_builder/tests/BuildHelpers.h"

using shaderbuild::Sources;
using namespace shaderbuildtest;

namespace decode_test {

// A pass that reads one texture itself (nested in its own read too) and
// another only through a callee: the first one's decode mode is part of
// the combination's key, the callee's is not.
const char* const kDecoding = R"(
texture TDecodeOwn
end
texture TDecodeCallee
end
sampler SDecode
  desc 0x29206 0.0 0.0 1000.0 0.0 0.0 0.0 0.0
end
function VSDecode
  glsl
layout(location = 0) in vec4 iPOSITION_0;
layout(location = 0) out vec2 vUv;
void VSDecode() { gl_Position = vec4(iPOSITION_0.xy, 0.0, 1.0); vUv = iPOSITION_0.zw; }
  endglsl
end
function FDecodeCallee
  sample TDecodeCallee SDecode
  glsl
vec4 FDecodeCallee(vec2 uv) { return texture(TDecodeCallee_SDecode, uv); }
  endglsl
end
function PSDecode
  call FDecodeCallee
  sample TDecodeOwn SDecode
  glsl
layout(location = 0) in vec2 vUv;
vec4 PSDecode() {
    return textureLod(TDecodeOwn_SDecode, textureLod(TDecodeOwn_SDecode, vUv, 0.0).xy, 0.0) + FDecodeCallee(vUv);
}
  endglsl
end
technique TDecode
  pass P vs=VSDecode ps=PSDecode
end
combination TDecode 0 formats=VFScreen textures=TDecodeOwn,TDecodeCallee
combination TDecode 0 formats=VFScreen textures=TDecodeOwn:13,TDecodeCallee:13
combination TDecode 0 encode=5 formats=VFScreen textures=TDecodeOwn:13,TDecodeCallee:13
combination TDecode 0 encode=5 formats=VFScreen textures=TDecodeOwn:17,TDecodeCallee
combination TDecode 0 encode=5 formats=VFScreen textures=TDecodeOwn:40,TDecodeCallee
)";

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each read of a keyed texture whose decode mode has a function is wrapped
// in it (the sRGB form where the pass writes sRGB), and the programs
// compile; an unkeyed texture, decode 0 and a mode without a function are
// read as they are.
TEST(ShaderDecode, KeyedReadsOfEncodedTexturesAreDecodedByTheirMode) {
    Files files = contentSources();
    files.push_back({"decode.txt", kDecoding});
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
    const struct {
        const char* decode;  // the function the own texture's reads go through, or none
    } cases[] = {{nullptr}, {"FTextureDecode13("}, {"FTextureDecodeSRGB13("}, {"FTextureDecodeSRGB17("}, {nullptr}};
    size_t i = 0;
    for (const auto& c : s.combinations()) {
        if (c.mTechnique != "TDecode") continue;
        ASSERT_LT(i, std::size(cases));
        SCOPED_TRACE(i);
        shaderbuild::Program programs[shaderbuild::kStageCount];
        platform::shader::Reflection reflection[shaderbuild::kStageCount];
        ASSERT_TRUE(shaderbuild::compose(s, c, programs, &error)) << error;
        const std::string& pixel = programs[1].mText;
        for (const char* name : {"FTextureDecode13(", "FTextureDecodeSRGB13(", "FTextureDecodeSRGB17("})
            EXPECT_EQ(count(pixel, std::string(name) + "textureLod(TDecodeOwn_SDecode"),
                      cases[i].decode && std::string(name) == cases[i].decode ? 2u : 0u)
                << name << "\n"
                << pixel;
        EXPECT_EQ(count(pixel, "(texture(TDecodeCallee_SDecode"), 0u) << pixel;
        EXPECT_TRUE(shaderbuild::compileAndReflect(programs, reflection, &error)) << error << "\n" << pixel;
        ++i;
    }
    EXPECT_EQ(i, std::size(cases));
}

// Reads spelled with spaces, a read inside another call's arguments, a
// texture function that reads no texel and a texture whose name begins
// with the decoded one's.
const char* const kSpots = R"(
texture TSpot
end
texture TSpotMore
end
function PSSpot
  sample TSpot SDecode
  sample TSpotMore SDecode
  glsl
layout(location = 0) in vec2 vUv;
vec4 PSSpot() {
    vec4 a = texture (  TSpot_SDecode ,vUv);
    vec4 b = texelFetch(TSpot_SDecode, ivec2(textureSize(TSpot_SDecode, 0) / 2), 0);
    return a + b + texture(TSpotMore_SDecode, vUv);
}
  endglsl
end
technique TSpots
  pass P vs=VSDecode ps=PSSpot
end
combination TSpots 0 formats=VFScreen textures=TSpot:13,TSpotMore
)";

TEST(ShaderDecode, OnlyTheReadsOfTheEncodedTextureAreWrapped) {
    Files files = contentSources();
    files.push_back({"decode.txt", kDecoding});
    files.push_back({"spots.txt", kSpots});
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
    const auto c = std::find_if(s.combinations().begin(), s.combinations().end(),
                                [](const auto& c) { return c.mTechnique == "TSpots"; });
    ASSERT_NE(c, s.combinations().end());
    shaderbuild::Program programs[shaderbuild::kStageCount];
    ASSERT_TRUE(shaderbuild::compose(s, *c, programs, &error)) << error;
    const std::string& pixel = programs[1].mText;
    EXPECT_EQ(count(pixel, "FTextureDecode13(texture (  TSpot_SDecode ,vUv)"), 1u) << pixel;
    EXPECT_EQ(count(pixel, "FTextureDecode13(texelFetch(TSpot_SDecode, ivec2(textureSize(TSpot_SDecode, 0) / 2), 0))"),
              1u)
        << pixel;
    EXPECT_EQ(count(pixel, "FTextureDecode13("), 3u) << pixel;  // the two reads and the function itself
    platform::shader::Reflection reflection[shaderbuild::kStageCount];
    EXPECT_TRUE(shaderbuild::compileAndReflect(programs, reflection, &error)) << error << "\n" << pixel;
}

// A screen pass that reads colour as its target stored it (named
// `encoded`, read by the entry and by a slot's bound function) and a depth
// through the same kind of read.
const char* const kEncodedColour = R"(
texture TEncColour
end
texture TEncDepth
end
function FEncTap
  glsl
vec4 FEncTap(vec2 uv) { return vec4(0.0); }
  endglsl
end
function FEncTapColour
  sample TEncColour SDecode
  encoded TEncColour
  glsl
vec4 FEncTapColour(vec2 uv) { return texture(TEncColour_SDecode, uv); }
  endglsl
end
function PSEnc
  slot FEncTap
  sample TEncColour SDecode
  sample TEncDepth SDecode
  encoded TEncColour
  glsl
layout(location = 0) in vec2 vUv;
vec4 PSEnc() { return textureLod(TEncColour_SDecode, vUv, 0.0) * texture(TEncDepth_SDecode, vUv).r + FEncTap(vUv); }
  endglsl
end
technique TEnc
  pass P vs=VSDecode ps=PSEnc
end
combination TEnc 0 formats=VFScreen bind=FEncTap:FEncTapColour textures=TEncColour,TEncDepth
combination TEnc 0 encode=5 formats=VFScreen bind=FEncTap:FEncTapColour textures=TEncColour,TEncDepth
combination TEnc 0 encode=5 formats=VFScreen bind=FEncTap:FEncTapColour textures=TEncColour:13,TEncDepth
)";

// Where the pass writes sRGB, the reads of the colour a function names
// `encoded` are decoded once, by the sRGB decode where its key holds no
// mode and by its mode's where it does; the depth and a pass writing plain
// colour read as stored.
TEST(ShaderDecode, ColourNamedEncodedIsDecodedWhereThePassWritesSRGB) {
    Files files = contentSources();
    files.push_back({"decode.txt", kDecoding});
    files.push_back({"encoded.txt", kEncodedColour});
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
    const struct {
        const char* decode;  // the function the colour's reads go through, or none
    } cases[] = {{nullptr}, {"FTextureDecodeSRGB0("}, {"FTextureDecodeSRGB13("}};
    size_t i = 0;
    for (const auto& c : s.combinations()) {
        if (c.mTechnique != "TEnc") continue;
        ASSERT_LT(i, std::size(cases));
        SCOPED_TRACE(i);
        shaderbuild::Program programs[shaderbuild::kStageCount];
        platform::shader::Reflection reflection[shaderbuild::kStageCount];
        ASSERT_TRUE(shaderbuild::compose(s, c, programs, &error)) << error;
        const std::string& pixel = programs[1].mText;
        for (const char* name : {"FTextureDecodeSRGB0(", "FTextureDecodeSRGB13("}) {
            const bool used = cases[i].decode && std::string(name) == cases[i].decode;
            EXPECT_EQ(count(pixel, std::string(name) + "textureLod(TEncColour_SDecode"), used ? 1u : 0u) << name << "\n"
                                                                                                         << pixel;
            EXPECT_EQ(count(pixel, std::string(name) + "texture(TEncColour_SDecode"), used ? 1u : 0u) << name << "\n"
                                                                                                      << pixel;
            EXPECT_EQ(count(pixel, std::string(name) + "texture(TEncDepth_SDecode"), 0u) << name << "\n" << pixel;
        }
        EXPECT_TRUE(shaderbuild::compileAndReflect(programs, reflection, &error)) << error << "\n" << pixel;
        ++i;
    }
    EXPECT_EQ(i, std::size(cases));
}

}  // namespace decode_test
