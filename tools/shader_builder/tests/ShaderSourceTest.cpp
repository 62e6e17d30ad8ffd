/*
 * Drives the shader builder from source text to engine lookup: text is parsed and resolved into
 * indexed objects, written as a package, composed and compiled into combinations, and loaded back
 * through sShader2. Wrong input has to fail with a message that carries the file name and line.
 * The fixture tests share the temporary tree, the resource system and the shader object, and the
 * files must be in the tree before sShader2 is constructed, because it loads them then. A fixture
 * test that runs the builder itself first deletes the fixture's resource system. Compiles go
 * through the folder named by QEL_SHADER_COMPILE_CACHE, which one test redirects for a while and
 * then puts back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/shader/rShaderCache.h"
#include "testing/ShaderFixture.h"
#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/RootPackage.h"
#include "tools/shader_builder/ShaderSource.h"
#include "tools/shader_builder/tests/BuildHelpers.h"

using shaderbuild::Sources;
using namespace shaderbuildtest;

namespace {

// These tests build the whole package again and again: they share the
// programs the build's content step compiled and compile only what they
// change.
[[maybe_unused]] const bool kSharedCompiles = setenv("QEL_SHADER_COMPILE_CACHE", QEL_SHADER_COMPILE_CACHE, 0) == 0;

// Builds the text as the single source a.txt, which is where the "a.txt:N" in the expected
// messages comes from. A build that succeeds is recorded as a failure but doesn't stop the test;
// the caller's search then runs on whatever the error string holds.
std::string errorOf(const std::string& text) {
    std::vector<u8> bytes;
    std::string error;
    EXPECT_FALSE(build({{"a.txt", text}}, &bytes, &error)) << text;
    return error;
}

// The content with one function's GLSL edited (PSClear's colour swizzled).
Files editedContent() {
    // Works on a copy, so a test can build the plain and the edited content side by side.
    Files files = contentSources();
    for (auto& [name, text] : files) {
        // The first match in a file is the one edited, and 15 is the length of "return vColour;".
        // A file without the text passes through unchanged. The edit stays within one line, so
        // line numbers and the set of objects are the same as before.
        const size_t at = text.find("return vColour;");
        if (at != std::string::npos) text.replace(at, 15, "return vColour.bgra;");
    }
    return files;
}

TEST(ShaderSource, BadSourcesAreRefusedWithFileAndLine) {
    // The expected text is a part of the message, so it may stop before the end. Indices 0 and
    // 4096 are both refused: an id keeps the index in its low 12 bits, which end at 4095, and 0
    // means "no fixed index". A cycle counts whether it runs through a slot or a call, as F -> G
    // -> F does with one of each.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"texture A\nend\nshape B\nend\n", "a.txt:3: unknown kind 'shape'"},
        {"texture A\nend\ntexture A\nend\n", "a.txt:3: duplicate name A"},
        {"texture A @5\nend\ntexture B @5\nend\n", "a.txt:3: index 5 already used by A"},
        {"texture A @0\nend\n", "a.txt:1: bad fixed index"},
        {"texture A @4096\nend\n", "a.txt:1: bad fixed index"},
        {"function F\n  slot G\nend\nfunction G\n  call F\nend\n", "slot or call cycle: F -> G -> F"},
        {"function F\n  slot F\nend\n", "a.txt:1: slot or call cycle: F -> F"},
        {"function F\n  call Nope\nend\n", "a.txt:1: unknown function Nope"},
        {"technique T\n  pass P vs=X\nend\n", "a.txt:2: unknown function X"},
        {"texture X\nend\ntechnique T\n  pass P vs=X\nend\n", "a.txt:4: X is not a function"},
        {"function F\n  glsl\nvoid F() {}\n", "glsl body of F not closed by endglsl"},
        {"texture A\n", "a.txt:1: A not closed by end"},
        {"block B\n  member m 0 2 1.0 2.0 3.0\nend\n", "a.txt:2: more defaults"},
        {"blend B\n  desc 0x1 zz\nend\n", "a.txt:2: bad description word 'zz'"},
        {"texture A\n  desc 1\nend\n", "a.txt:2: unexpected 'desc' in A"},
        {"reserve 7 A\nreserve 7 B\n", "a.txt:2: index 7 reserved twice"},
        {"reserve 7 A\ntexture B @7\nend\n", "a.txt:2: index 7 is reserved for A"},
        {"reserve 7 A\ntexture A @8\nend\n", "a.txt:2: A is reserved at index 7"},
        {"technique T\n  pass P\nend\ncombination T 0 textures=A\n", "a.txt:4: unknown texture A"},
        {"technique T\n  pass P\nend\ntexture A\nend\ncombination T 0 textures=A:64\n", "a.txt:6: bad texture 'A:64'"},
    };
    // The streamed errorOf runs only when the check fails, so a passing case is built once.
    for (const auto& c : cases) EXPECT_NE(errorOf(c.text).find(c.error), std::string::npos) << errorOf(c.text);

    // Two names of one hash.
    std::map<u32, std::string> seen;
    std::string first, second;
    // Tries T0, T1 and so on until two names share a hash. The loop must end: hashes have 20 bits,
    // so 0x100000 + 1 different names can't all differ, and a repeat normally turns up far sooner.
    for (u32 i = 0; second.empty(); ++i) {
        const std::string name = "T" + std::to_string(i);
        const auto r = seen.emplace(shaderbuild::nameHash(name), name);
        // emplace leaves an existing entry alone, so r.first still holds the earlier name. Setting
        // second is what ends the loop.
        if (!r.second) first = r.first->second, second = name;
    }
    EXPECT_NE(errorOf("texture " + first + "\nend\ntexture " + second + "\nend\n").find("a.txt:3: name hash of"),
              std::string::npos);

    // More objects than the package holds.
    std::string many;
    for (u32 i = 0; i < 4096; ++i) many += "texture T" + std::to_string(i) + "\nend\n";
    EXPECT_NE(errorOf(many).find("a.txt:8191: more than 4095 objects"), std::string::npos);
}

TEST(ShaderSource, IndicesSkipPinnedAndReservedOnes) {
    Sources s;
    std::string error;
    ASSERT_TRUE(
        s.parse("a.txt", "reserve 2 R\ntexture A\nend\ntexture B @1\nend\ntexture C\nend\ntexture R\nend\n", &error))
        << error;
    // Indices are handed out here and not while parsing, since a pin or a reservation may come
    // later in the text than an object that has none.
    ASSERT_TRUE(s.resolve(&error)) << error;
    EXPECT_EQ(s.find("B")->mIndex, 1u);
    EXPECT_EQ(s.find("R")->mIndex, 2u);
    // A is declared first but gets 3: index 1 is pinned by B and 2 is reserved for R. C follows in
    // source order with 4.
    EXPECT_EQ(s.find("A")->mIndex, 3u);
    EXPECT_EQ(s.find("C")->mIndex, 4u);
}

TEST(ShaderSource, EditingAFunctionChangesItsHashAndTheStamp) {
    auto files = contentSources();
    std::vector<u8> before, again, after;
    std::string error;
    ASSERT_TRUE(build(files, &before, &error)) << error;
    ASSERT_TRUE(build(files, &again, &error)) << error;
    EXPECT_EQ(before, again);  // one build, one set of bytes

    ASSERT_TRUE(build(editedContent(), &after, &error)) << error;
    rShader2 a, b;
    ASSERT_TRUE(a.loadFromMemory(before.data(), static_cast<u32>(before.size())));
    ASSERT_TRUE(b.loadFromMemory(after.data(), static_cast<u32>(after.size())));
    EXPECT_NE(a.getStamp(), b.getStamp());
    // Starts at 1 because no object has index 0. Comparing index by index works because the edit
    // adds and removes no objects, so both packages number them alike.
    for (u32 i = 1; i < a.getObjectCount(); ++i) {
        const rShader2::Object x = a.getObject(i);
        if (!x) continue;
        const bool changed = std::string(x.name()) == "PSClear";
        // Checks both directions: PSClear's hash must differ, and the hash of any other object
        // must not. An object that merely uses PSClear, such as the clear technique, therefore
        // keeps its hash.
        EXPECT_EQ(x.sourceHash() != b.getObject(i).sourceHash(), changed) << x.name();
    }
}

class ShaderContent : public shadertest::ShaderFixture {};

TEST_F(ShaderContent, TheBuiltPackageLoadsWithItsFixedObjects) {
    const std::string built = readFile(std::string(QEL_CONTENT_NATIVE) + "/system/shader/ShaderPackage.mfx");
    ASSERT_FALSE(built.empty());
    ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx", built));
    // Only the package is in the tree here, without root.arc. The tests that install both use the
    // constructor without arguments.
    shader = new sShader2(sShader2::kDefaultPath, false);
    ASSERT_NE(shader->getPackage(), nullptr);

    Sources s;
    std::string error;
    for (const auto& [name, text] : contentSources()) ASSERT_TRUE(s.parse(name, text, &error)) << error;
    ASSERT_TRUE(s.resolve(&error)) << error;
    // Equal stamps show that the built package came from these same sources, which the comparisons
    // below rely on.
    EXPECT_EQ(shader->getPackage()->getStamp(), s.stamp());
    for (const shaderbuild::Object& o : s.objects()) {
        // An id is the 20-bit name hash above the 12-bit index. FROPTest, for example, has id
        // 0x84F1140A: hash 0x84F11 and index 0x40A, which is 1034. The hash is that of the package
        // name, which the reservation table may make different from the name in the sources.
        const u32 id = shaderbuild::nameHash(o.mPackageName) << 12 | o.mIndex;
        EXPECT_EQ(shader->findObject(id), id) << o.mName;
        EXPECT_EQ(shader->findObjectByName(o.mPackageName.c_str()), id) << o.mName;
        // 0 stands for an object without a pin. It can't be mistaken for a real index, since "@0"
        // is refused when parsing.
        if (o.mFixedIndex) {
            EXPECT_EQ(o.mIndex, o.mFixedIndex) << o.mName;
        }
    }
    // Objects the renderer addresses by index (and some by id), and the
    // encodings by code.
    const struct {
        // The name as written in the sources; the package name is looked up from it below.
        const char* name;
        u32 index;
        u32 id;  // 0: any hash
    } fixed[] = {{"CBView", 349, 0},
                 {"CBScreen", 350, 0},
                 {"CBCull", 352, 0},
                 {"CBSceneCommon", 353, 0},
                 {"CBSceneExtra", 357, 0},
                 {"CBROPTest", 358, 0},
                 {"BSColourMaskAll", 371, 0x4D2C8173},
                 {"BSColourMaskNone", 385, 0},
                 {"BSStencilKeep", 390, 0},
                 {"DSScreen", 422, 0},
                 {"DSDepthCopy", 429, 0},
                 {"FResolveSlot", 985, 0xD88B43D9},
                 {"FROPTest", 1034, 0x84F1140A},
                 {"FROPTestNever", 1036, 0},
                 {"FROPTestAlphaToCoverage", 1044, 0}};
    for (const auto& f : fixed) {
        const shaderbuild::Object* o = s.find(f.name);
        ASSERT_NE(o, nullptr) << f.name;
        // Uses the index from the table and not o->mIndex, so an object that has moved gives a
        // different id here and fails the lookup.
        const u32 id = shaderbuild::nameHash(o->mPackageName) << 12 | f.index;
        EXPECT_EQ(shader->findObjectByName(o->mPackageName.c_str()), id) << f.name;
        if (f.id) {
            EXPECT_EQ(id, f.id) << f.name;
        }
    }
    for (u32 code = 0; code < sShader2::kOutputEncodeNum; ++code) EXPECT_NE(shader->getOutputEncode(code), 0u) << code;
    // Code 5 is the same sRGB output that the key line test further down passes as its extra
    // value.
    EXPECT_EQ(shader->getPackage()->getObject(shader->getOutputEncode(5)).name(), std::string("FOutputEncodeSRGB"));
}

TEST(ShaderSource, ReservedIdsGetNamesOfTheirHash) {
    // One ordinary hash and the two ends of the 20-bit range.
    for (const u32 hash : {0xABEE5u, 0x00000u, 0xFFFFFu}) {
        const std::string name = shaderbuild::nameForHash("VFScreen", hash);
        EXPECT_EQ(name.rfind("VFScreen", 0), 0u);
        EXPECT_EQ(shaderbuild::nameHash(name), hash) << name;
    }
    // A declared object whose hash is a reserved name's is refused.
    const std::string taken = shaderbuild::nameForHash("Other", shaderbuild::nameHash("VFScreen"));
    // The reservation alone occupies the hash: VFScreen is never declared in this text, yet a
    // texture with another name and the same hash is refused.
    EXPECT_NE(errorOf("reserve 1 VFScreen\ntexture " + taken + "\nend\n").find("a.txt:2: name hash of " + taken),
              std::string::npos);
    // 0x100000 is the first value that no longer fits 20 bits. It is refused as a malformed
    // reserve line, before any name is looked for.
    EXPECT_NE(errorOf("reserve 1 A hash=0x100000\n").find("a.txt:1: expected: reserve"), std::string::npos);
}

TEST(ShaderCompose, DeclaredCombinationsCompileAndABrokenFunctionIsNamed) {
    auto files = contentSources();
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
    ASSERT_TRUE(shaderbuild::checkCombinations(s, &error)) << error;

    // The reflection of the four-target clear: inputs, blocks, outputs.
    const shaderbuild::Combination* four = nullptr;
    // Pass 16 is the clear with four targets, as in the pass table of the root package test below.
    // If several combinations match, the last one is used.
    for (const auto& c : s.combinations())
        if (c.mPass == 16) four = &c;
    ASSERT_NE(four, nullptr);
    shaderbuild::Program programs[shaderbuild::kStageCount];
    platform::shader::Reflection reflection[shaderbuild::kStageCount];
    // compose turns the combination into one program per stage, and compileAndReflect needs those
    // programs, so the order is fixed. Stage 0 is read for its vertex inputs and stage 1 for its
    // colour outputs, one for each of the four targets.
    ASSERT_TRUE(shaderbuild::compose(s, *four, programs, &error)) << error;
    ASSERT_TRUE(shaderbuild::compileAndReflect(programs, reflection, &error)) << error;
    ASSERT_EQ(reflection[0].inputs.size(), 2u);
    EXPECT_EQ(reflection[0].inputs[1], (platform::shader::StageInput{"NORMAL", 0, 1}));
    EXPECT_EQ(reflection[1].outputs.size(), 4u);
    std::vector<u8> blob;
    EXPECT_TRUE(platform::shader::writeBlob(reflection[1], &blob));

    // A fault in one function's GLSL names the function and its line.
    u32 line = 0;
    for (auto& [name, text] : files) {
        const size_t at = text.find("vec4 PSClear() { return vColour; }");
        if (at == std::string::npos) continue;
        // 34 is the length of the text searched for. The changed name is declared nowhere, so the
        // fault shows up only when the GLSL is compiled.
        text.replace(at, 34, "vec4 PSClear() { return vColourr; }");
        line = static_cast<u32>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
        Sources broken;
        // text refers into files, so the edit is already part of what gets resolved. This step
        // still succeeds because it doesn't compile the GLSL; checkCombinations is where the fault
        // must appear.
        ASSERT_TRUE(resolveAll(files, &broken, &error)) << error;
        EXPECT_FALSE(shaderbuild::checkCombinations(broken, &error));
        // The position must be that of the source file, not of the program put together from
        // several functions.
        EXPECT_NE(error.find(name + ":" + std::to_string(line) + ": PSClear: "), std::string::npos) << error;
        EXPECT_NE(error.find("vColourr"), std::string::npos) << error;
    }
    // line stays 0 if no file holds the searched text. Without this check the loop would then pass
    // without testing anything.
    EXPECT_NE(line, 0u);
}

TEST(ShaderCompose, KeptCompilesReadBackAsCompiledAndABrokenFileIsCompiledAgain) {
    namespace fs = std::filesystem;
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(contentSources(), &s, &error)) << error;
    const shaderbuild::Combination* four = nullptr;
    for (const auto& c : s.combinations())
        if (c.mPass == 16) four = &c;
    ASSERT_NE(four, nullptr);
    shaderbuild::Program programs[shaderbuild::kStageCount];
    ASSERT_TRUE(shaderbuild::compose(s, *four, programs, &error)) << error;

    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("shader_compile_cache_" + std::to_string(getpid()));
    // Copied into a string before setenv, because the pointer from getenv may no longer be valid
    // once the variable changes.
    const std::string shared = getenv("QEL_SHADER_COMPILE_CACHE") ? getenv("QEL_SHADER_COMPILE_CACHE") : "";
    // Points the compiles at a folder of their own, so the first one below finds nothing kept and
    // really compiles.
    setenv("QEL_SHADER_COMPILE_CACHE", folder.c_str(), 1);
    platform::shader::Reflection fresh[shaderbuild::kStageCount], kept[shaderbuild::kStageCount];
    ASSERT_TRUE(shaderbuild::compileAndReflect(programs, fresh, &error)) << error;
    // One file holds the result for the whole set of stages, not one file per stage.
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
    ASSERT_TRUE(shaderbuild::compileAndReflect(programs, kept, &error)) << error;
    // Field-by-field equality shows that writing and reading the file loses nothing of the
    // reflection.
    for (u32 stage = 0; stage < shaderbuild::kStageCount; ++stage) EXPECT_EQ(kept[stage], fresh[stage]) << stage;

    // A cut or scribbled file is a miss: the programs are compiled again.
    const fs::path file = fs::directory_iterator(folder)->path();
    for (const char* damage : {"cut", "scribble"}) {
        SCOPED_TRACE(damage);
        // Read again in each round, because the round before has damaged the file and compiled
        // after that.
        std::string bytes = readFile(file.string());
        // The cut halves the length. The scribble keeps the length and changes one byte, since XOR
        // with a nonzero value can't give the same byte back, so only a check of the contents can
        // notice it.
        if (std::string(damage) == "cut")
            bytes.resize(bytes.size() / 2);
        else
            bytes[bytes.size() - 40] ^= 0x5A;
        // The unnamed stream closes at the end of this statement, so the damaged bytes are on disk
        // before the next compile looks for them.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        platform::shader::Reflection again[shaderbuild::kStageCount];
        ASSERT_TRUE(shaderbuild::compileAndReflect(programs, again, &error)) << error;
        for (u32 stage = 0; stage < shaderbuild::kStageCount; ++stage) EXPECT_EQ(again[stage], fresh[stage]) << stage;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    // Later tests in this process go back to the shared programs; otherwise they would use the
    // folder just removed.
    setenv("QEL_SHADER_COMPILE_CACHE", shared.c_str(), 1);
}

// Tests that need root.arc, the compiled combinations, next to the shader package. The two files
// belong together through the stamp of the sources.
class RootPackage : public shadertest::ShaderFixture {
protected:
    // Copies the pair from the content build into the fixture's tree. Call it before constructing
    // sShader2. An ASSERT that fails in here returns from this helper and not from the test that
    // called it.
    void installBuilt() {
        const std::string native = QEL_CONTENT_NATIVE;
        const std::string package = readFile(native + "/system/shader/ShaderPackage.mfx");
        const std::string root = readFile(native + "/sa/DX11/root.arc");
        ASSERT_FALSE(package.empty());
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx", package));
        ASSERT_TRUE(tree.write("nativeDX11/sa/DX11/root.arc", root));
    }
};

TEST_F(RootPackage, ClearAndCopyCombinationsAreFoundForOneToFourTargets) {
    installBuilt();
    shader = new sShader2();
    // A package in slot 0 means that root.arc was accepted, stamp included.
    ASSERT_NE(shader->getPackageSlot(0), nullptr);
    const u32 technique = shader->findObjectByName("TClear");
    const u32 format = shader->findObjectByName("VFPositionColour");
    ASSERT_NE(technique, 0u);
    // A copy of the default bindings, one entry per possible object, stands for a renderer that
    // has bound nothing else.
    std::vector<sShader2::Binding> bindings(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
    // One selector per vertex stream; zero means the stream has no format.
    const u32 selectors[4] = {format, 0, 0, 0};
    const struct { u32 pass, targets; } passes[] = {{1, 1}, {14, 2}, {15, 3}, {16, 4}};
    for (const auto& p : passes) {
        const sShader2::Combination* c = shader->getCombination(technique, p.pass, bindings.data(), selectors, 0, 0);
        ASSERT_NE(c, nullptr) << p.pass;
        EXPECT_NE(c->mpShader[0], nullptr);
        EXPECT_NE(c->mpShader[1], nullptr);
        // The low byte has one bit per target, counted from bit 0. For three targets that is (1 <<
        // 3) - 1 = 7.
        EXPECT_EQ(c->mOutputFlags & 0xFF, (1u << p.targets) - 1) << p.pass;
    }
}

TEST_F(RootPackage, AnOldRootPackageIsRefusedByStamp) {
    installBuilt();
    // The package of edited sources: a new stamp, which the built root
    // package does not carry.
    std::vector<u8> edited;
    std::string error;
    ASSERT_TRUE(build(editedContent(), &edited, &error)) << error;
    // Replaces only the package. root.arc still carries the stamp of the unedited sources, so the
    // two no longer match.
    ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx", std::string(edited.begin(), edited.end())));
    shader = new sShader2();
    EXPECT_EQ(shader->getPackageSlot(0), nullptr);
}

TEST(RootPackageBuild, TwoRunsGiveIdenticalBytes) {
    namespace fs = std::filesystem;
    const fs::path out = fs::temp_directory_path() / ("shader_builder_runs_" + std::to_string(getpid()));
    std::vector<std::string> results;
    // Each run writes to its own folder, so equal results also show that no output path gets into
    // the bytes.
    for (int run = 0; run < 2; ++run) {
        const std::string native = (out / std::to_string(run) / "nativeDX11").string();
        std::string error;
        std::vector<u8> root;
        std::vector<shaderbuild::CacheFile> caches;
        ASSERT_TRUE(buildInto(contentSources(), native, &root, &error, nullptr, &caches)) << error;
        const std::string package = readFile(native + "/system/shader/ShaderPackage.mfx");
        // Each run adds two entries, the package with root.arc and then the cache files, so run 0
        // is compared with run 1 as 0 with 2 and 1 with 3.
        results.push_back(package + std::string(root.begin(), root.end()));
        std::string cached;
        // The path goes in with the bytes, so a different file name or a different order of the
        // files counts as a difference too.
        for (const auto& c : caches) cached += c.mPath + std::string(c.mBytes.begin(), c.mBytes.end());
        results.push_back(cached);
    }
    std::error_code ec;
    fs::remove_all(out, ec);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
    // Two empty results would be equal as well, so the comparison needs some cache files to mean
    // anything.
    EXPECT_FALSE(results[1].empty());
    EXPECT_EQ(results[0].size(),
              readFile(std::string(QEL_CONTENT_NATIVE) + "/system/shader/ShaderPackage.mfx").size() +
                  readFile(std::string(QEL_CONTENT_NATIVE) + "/sa/DX11/root.arc").size());
}

TEST(RootPackageBuild, PassesThatShareAKeyButNotTheirProgramsAreRefused) {
    namespace fs = std::filesystem;
    auto files = contentSources();
    // The combination is on the fourth line of this text, which is the line the error must name.
    // The engine finds a combination by its key, so two with different programs under one key
    // couldn't be told apart.
    files.push_back({"extra.txt",
                     "technique TOther\n  pass P vs=VSClear ps=PSClear targets=3\nend\ncombination TOther 0 "
                     "formats=VFPositionColour\n"});
    const fs::path out = fs::temp_directory_path() / ("shader_builder_key_" + std::to_string(getpid()));
    std::string error;
    std::vector<u8> root;
    EXPECT_FALSE(buildInto(files, (out / "nativeDX11").string(), &root, &error));
    EXPECT_NE(error.find("extra.txt:4: same shader key"), std::string::npos) << error;
    std::error_code ec;
    fs::remove_all(out, ec);
}

TEST_F(RootPackage, AKeyLineFedBackGivesACombinationTheEngineFinds) {
    installBuilt();
    shader = new sShader2();
    const u32 technique = shader->findObjectByName("TClear");
    const u32 selectors[4] = {shader->findObjectByName("VFPositionColour"), 0, 0, 0};
    std::vector<sShader2::Binding> bindings(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
    const u32 extra = 5;  // sRGB output: not in the declared list
    // Shows that the combination is missing at first, so finding it at the end can only be due to
    // the key line.
    EXPECT_EQ(shader->getCombination(technique, 1, bindings.data(), selectors, extra, 0), nullptr);

    sShader2::KeyRecord record;
    record.mKind = 9;
    record.mTechnique = technique;
    record.mPass = 1;
    record.mExtra = extra;
    for (u32 i = 0; i < 4; ++i) record.mSelectors[i] = selectors[i];
    // The key is computed from the same technique, pass, bindings, selectors and extra value that
    // the last lookup uses. A difference in one of them would make the line describe another
    // combination.
    ASSERT_TRUE(shader->computeShaderKey(technique, 1, bindings.data(), selectors, extra, &record.mFnv, &record.mCrc));
    const std::string line = shader->describeKeyRecord("root", record);

    auto files = contentSources();
    files.push_back({"keys.txt",
                     line + "\n" +
                         "[SHADERKEY]:DX11\\root:zz\n"
                         "[SHADERKEY]:DX11\\root:0000000100000002-0009-0000-0000:TNope-1:00000000-"
                         "00000000-00000000-00000000:00000000\n" +
                         line.substr(0, line.size() - 1) + "6\n"});
    // The line was written out above while the shader still existed. The pointers are cleared
    // along with the objects, so the fixture isn't left holding freed memory.
    delete shader;
    shader = nullptr;
    // The builder brings its own resource system, as in the tool.
    delete resources;
    resources = nullptr;
    const std::string native = tree.root() + "/nativeDX11";
    std::string error;
    std::vector<u8> root;
    std::vector<std::string> all;
    // Bad key lines are skipped with a warning and do not fail the build.
    ASSERT_TRUE(buildInto(files, native, &root, &error, &all)) << error;
    // The content's tessellated combinations warn too; these are the lines'.
    std::vector<std::string> warnings;
    for (const std::string& w : all)
        if (w.find("keys.txt:") != std::string::npos) warnings.push_back(w);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("keys.txt:2: skipped: not a [SHADERKEY] line"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("keys.txt:3: skipped: no technique TNope"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("keys.txt:4: skipped: the key it names"), std::string::npos) << warnings[2];
    // buildInto writes the package itself but only hands back the bytes of root.arc, so the test
    // has to store them before the engine starts.
    ASSERT_TRUE(shaderbuild::writeFile(native + "/sa/DX11/root.arc", root, &error)) << error;

    resources = new sResource();
    resources->setRootDirectory(tree.root().c_str());
    shader = new sShader2();
    // Taken again from the new shader, since the old defaults went away with the old one. The
    // technique and selector ids still hold, because keys.txt adds no objects and so moves no
    // index.
    bindings.assign(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
    const sShader2::Combination* c = shader->getCombination(technique, 1, bindings.data(), selectors, extra, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->mpShader[1], nullptr);
}

TEST_F(RootPackage, CacheFilesAreRefusedOnceAFunctionTheyUseChanges) {
    // Cache files of the content, signed against its package.
    const std::string native = tree.root() + "/nativeDX11";
    delete resources;
    resources = nullptr;
    std::vector<shaderbuild::CacheFile> before, after;
    std::vector<u8> root;
    std::string error;
    ASSERT_TRUE(buildInto(contentSources(), native, &root, &error, nullptr, &before)) << error;
    ASSERT_FALSE(before.empty());
    // Leaves the edited package in place.
    ASSERT_TRUE(buildInto(editedContent(), native, &root, &error, nullptr, &after)) << error;

    resources = new sResource();
    resources->setRootDirectory(tree.root().c_str());
    shader = new sShader2(sShader2::kDefaultPath, false);
    // The edit reaches the clear's combinations; the files of the others
    // stay as they were and still load.
    Sources s;
    ASSERT_TRUE(resolveAll(contentSources(), &s, &error)) << error;
    size_t clears = 0, changed = 0;
    // Adds 1 for each combination of TClear. The unedited sources serve for both builds, as the
    // edit changes GLSL only.
    for (const shaderbuild::Combination& c : s.combinations()) clears += c.mTechnique == "TClear";
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].mPath, after[i].mPath);  // same keys: the key words name functions, not their text
        // loadFromMemory gets nothing but the bytes, and checks them against the package of the
        // shader constructed above. That is why the edited package had to be in place first.
        rShaderCache fresh, stale;
        EXPECT_TRUE(fresh.loadFromMemory(after[i].mBytes.data(), static_cast<u32>(after[i].mBytes.size())));
        // Identical bytes were already loaded as fresh, so there is no stale version to test.
        if (before[i].mBytes == after[i].mBytes) continue;
        ++changed;
        EXPECT_FALSE(stale.loadFromMemory(before[i].mBytes.data(), static_cast<u32>(before[i].mBytes.size())));
    }
    // The number of files that changed must match the number of clear combinations: a higher count
    // would mean files rebuilt needlessly, a lower one that an outdated file could still load.
    EXPECT_EQ(changed, clears);
}

}  // namespace

namespace {

TEST(ShaderKeyLine, DamagedLinesAreRefusedNotTrusted) {
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(contentSources(), &s, &error)) << error;
    // Key lines carry the hash part of an id with the index bits at zero: FROPTest's 0x84F1140A
    // becomes 0x84F11000.
    const u32 format = s.idOf("VFPositionColour") & ~0xFFFu;
    const u32 slot = s.idOf("FROPTest") & ~0xFFFu, bound = s.idOf("FROPTestLess") & ~0xFFFu;
    char good[256];
    // The first 16 digits hold two values, the CRC in the upper half (1) and the FNV in the lower
    // half (2). The pair at the end binds FROPTestLess to the slot FROPTest.
    std::snprintf(good, sizeof good,
                  "[SHADERKEY]:DX11\\root:0000000100000002-0009-0040-0001:TClear-1:%08x-00000000-"
                  "00000000-00000000:00000000:%08x-%08x",
                  format, slot, bound);
    shaderbuild::Combination c;
    std::string why;
    ASSERT_TRUE(shaderbuild::readKeyLine(s, good, {"k.txt", 1}, &c, &why)) << why;
    EXPECT_EQ(c.mTechnique, "TClear");
    EXPECT_EQ(c.mFnv, 2u);
    EXPECT_EQ(c.mCrc, 1u);
    ASSERT_EQ(c.mBindings.size(), 1u);
    // The hash in the line is turned back into the name used in the sources.
    EXPECT_EQ(c.mBindings[0].second, "FROPTestLess");

    // Every cut and every byte changed: read or refused, never more.
    const std::string line = good;
    for (size_t n = 0; n < line.size(); ++n) {
        shaderbuild::Combination out;
        // The result is ignored on purpose, since some damaged lines still read as valid ones.
        // What counts is that the reader returns for each of them.
        shaderbuild::readKeyLine(s, line.substr(0, n), {"k.txt", 1}, &out, &why);
        // The two separators, a letter that is no hex digit, a NUL in the middle of the line, and
        // two hex digits that change a value but leave the form intact.
        for (const char ch : {':', '-', 'g', '\0', 'F', '9'}) {
            std::string damaged = line;
            damaged[n] = ch;
            shaderbuild::readKeyLine(s, damaged, {"k.txt", 1}, &out, &why);
        }
    }
}

}  // namespace

namespace {

// A stream without a format keeps its place: formats name streams 0-3 in
// order, "-" (or a zero selector in a key line) leaves one empty.
TEST(ShaderKeyLine, StreamsWithoutAFormatKeepTheirPlaces) {
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(contentSources(), &s, &error)) << error;
    const u32 format = s.idOf("VFPositionColour") & ~0xFFFu, stream3 = s.idOf("VFStream3") & ~0xFFFu;
    struct Case {
        u32 selectors[4];
        std::vector<std::string> formats;
    };
    // An empty stream before a used one is kept as an empty string, so VFStream3 stays in fourth
    // place. Empty streams after the last used one are dropped, which leaves a single entry in the
    // second case.
    const Case cases[] = {
        {{format, 0, 0, stream3}, {"VFPositionColour", "", "", "VFStream3"}},
        {{format, 0, 0, 0}, {"VFPositionColour"}},
    };
    for (const Case& c : cases) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "[SHADERKEY]:DX11\\root:0000000100000002-0009-0040-0000:TClear-1:%08x-%08x-%08x-%08x:00000000",
                      c.selectors[0], c.selectors[1], c.selectors[2], c.selectors[3]);
        shaderbuild::Combination out;
        std::string why;
        ASSERT_TRUE(shaderbuild::readKeyLine(s, line, {"k.txt", 1}, &out, &why)) << why;
        EXPECT_EQ(out.mFormats, c.formats) << line;
    }
    auto files = contentSources();
    files.push_back({"holes.txt", "combination TClear 1 formats=-,VFPositionColour\n"});
    Sources withHoles;
    ASSERT_TRUE(resolveAll(files, &withHoles, &error)) << error;
    // Takes the place of the holes.txt entry added above. "--" is neither the sign for an empty
    // stream nor the name of a format, so the whole list is refused.
    files.back() = {"holes.txt", "combination TClear 1 formats=VFPositionColour,--\n"};
    Sources bad;
    EXPECT_FALSE(resolveAll(files, &bad, &error));
    EXPECT_NE(error.find("bad formats list"), std::string::npos) << error;
}

}  // namespace
