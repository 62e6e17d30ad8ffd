#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/RootPackage.h"
#include "tools/shader_builder/tests/BuildHelpers.h"

using shaderbuild::Sources;
using namespace shaderbuildtest;
namespace fs = std::filesystem;

namespace {

constexpr u32 kNone = ~0u;

// A small source set with many programs: one technique per job with its
// own vertex and pixel program (every sixth job also declared twice, and
// every eighth with a compute pass of its own). A `broken` job's pixel
// program reads a name it never declares; the `unencoded` job asks for an
// output encoding the set has no function for, which fails its composing.
std::string manyPrograms(u32 count, const std::set<u32>& broken = {}, u32 unencoded = kNone) {
    std::string text = R"(format VFPositionColour
  element POSITION 0x1840
  element COLOR 0x30C2040
end
function FOutputEncodeNone
  param c 4
  glsl
vec4 FOutputEncodeNone(vec4 c) { return c; }
  endglsl
end
)";
    for (u32 i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "function VSJob" + n + "\n  glsl\nlayout(location = 0) in vec3 iPOSITION_0;\n" +
            "layout(location = 0) out vec4 vColour;\nvoid VSJob" + n + "() { gl_Position = vec4(iPOSITION_0 * " + n +
            ".0, 1.0); vColour = vec4(" + n + ".0); }\n  endglsl\nend\n";
        text += "function PSJob" + n + "\n  glsl\nlayout(location = 0) in vec4 vColour;\nvec4 PSJob" + n +
            "() { return " + (broken.count(i) ? "vColour" + n + "x" : std::string("vColour")) + " * " + n +
            ".5; }\n  endglsl\nend\n";
        text += "technique TJob" + n + "\n  pass P vs=VSJob" + n + " ps=PSJob" + n + "\n";
        if (i % 8 == 0) {
            text += "  pass C cs=CSJob" + n + "\n";
            text += "end\nfunction CSJob" + n +
                "\n  glsl\nlayout(local_size_x = 4) in;\nlayout(std430, binding = 0) buffer Out { float gOut[]; };\n"
                "void CSJob" +
                n + "() { gOut[gl_LocalInvocationIndex] = " + n + ".0; }\n  endglsl\n";
        }
        text += "end\n";
        const std::string combination = "combination TJob" + n + " 0 formats=VFPositionColour";
        text += combination + (i == unencoded ? " encode=1\n" : "\n");
        if (i % 6 == 0) text += combination + "\n";
        if (i % 8 == 0) text += "combination TJob" + n + " 1\n";
    }
    return text;
}

// Points the compile cache at `folder` (none when empty) for the life of the
// object.
class CacheFolder {
public:
    explicit CacheFolder(const std::string& folder) {
        const char* old = std::getenv("QEL_SHADER_COMPILE_CACHE");
        mHad = old != nullptr;
        if (old) mOld = old;
        if (folder.empty())
            unsetenv("QEL_SHADER_COMPILE_CACHE");
        else
            setenv("QEL_SHADER_COMPILE_CACHE", folder.c_str(), 1);
    }
    ~CacheFolder() {
        if (mHad)
            setenv("QEL_SHADER_COMPILE_CACHE", mOld.c_str(), 1);
        else
            unsetenv("QEL_SHADER_COMPILE_CACHE");
    }

private:
    bool mHad = false;
    std::string mOld;
};

class CompileJobs : public ::testing::Test {
protected:
    void SetUp() override {
        mOut = fs::temp_directory_path() / ("shader_builder_jobs_" + std::to_string(getpid()));
        fs::remove_all(mOut);
        fs::create_directories(mOut);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(mOut, ec);
    }

    // Everything a build writes (package, root archive, cache files), or
    // its error.
    std::string build(const Files& files, u32 jobs, const std::string& name, bool* ok) {
        const std::string native = (mOut / name / "nativeDX11").string();
        std::vector<u8> root;
        std::vector<std::string> warnings;
        std::vector<shaderbuild::CacheFile> caches;
        std::string error;
        *ok = buildInto(files, native, &root, &error, &warnings, &caches, jobs);
        if (!*ok) return error;
        std::string all = readFile(native + "/system/shader/ShaderPackage.mfx") + std::string(root.begin(), root.end());
        for (const auto& c : caches) all += c.mPath + std::string(c.mBytes.begin(), c.mBytes.end());
        for (const std::string& w : warnings) all += w;
        return all;
    }

    static ino_t inodeOf(const fs::path& path) {
        struct stat st = {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    static u32 openDescriptors() {
        u32 n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    }

    fs::path mOut;
};

TEST_F(CompileJobs, OneAndFourThreadsWriteTheSameFilesFreshAndFromTheCache) {
    const Files files = {{"jobs.txt", manyPrograms(24)}};
    const u32 descriptors = openDescriptors();
    std::vector<std::string> built;
    // Each with a cold cache of its own, then four threads again on the
    // cache they filled.
    for (const u32 jobs : {1u, 4u, 4u}) {
        SCOPED_TRACE(jobs);
        const std::string cache = (mOut / ("cache" + std::to_string(jobs))).string();
        CacheFolder folder(cache);
        bool ok = false;
        built.push_back(build(files, jobs, std::to_string(built.size()), &ok));
        ASSERT_TRUE(ok) << built.back();
        // One cache file per distinct program set, and no scratch left.
        u32 kept = 0;
        for (const auto& e : fs::directory_iterator(cache)) {
            EXPECT_EQ(e.path().extension(), ".bin") << e.path();
            ++kept;
        }
        EXPECT_EQ(kept, 27u);
    }
    EXPECT_EQ(built[0], built[1]);
    EXPECT_EQ(built[0], built[2]);
    // No descriptor was left open.
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(CompileJobs, TheFirstFaultyCombinationFailsTheBuildWithTheSameMessageOnAnyThreadCount) {
    struct Case {
        const char* what;
        std::set<u32> broken;
        u32 unencoded;
        const char* expected;
    };
    const Case cases[] = {
        {"one broken program", {13}, kNone, "PSJob13: "},
        {"an early fault among late ones", {3, 12, 15, 18}, kNone, "PSJob3: "},
        {"a broken program before a combination that cannot be composed", {5}, 14, "PSJob5: "},
        {"a combination that cannot be composed before a broken program", {14}, 5, "no function FOutputEncodeRCRGB"},
    };
    // The sound programs, the same in every case, compile once; a faulty
    // one is never kept, so it is compiled by every build.
    CacheFolder folder((mOut / "cache").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Files files = {{"jobs.txt", manyPrograms(20, c.broken, c.unencoded)}};
        std::vector<std::string> errors;
        for (const u32 jobs : {1u, 4u}) {
            bool ok = true;
            errors.push_back(build(files, jobs, "broken" + std::to_string(jobs), &ok));
            EXPECT_FALSE(ok);
            EXPECT_NE(errors.back().find(std::string("jobs.txt:")), std::string::npos) << errors.back();
            EXPECT_NE(errors.back().find(c.expected), std::string::npos) << errors.back();
            Sources s;
            std::string error;
            ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
            EXPECT_FALSE(shaderbuild::checkCombinations(s, &error, jobs));
            EXPECT_EQ(error, errors.back());
        }
        EXPECT_EQ(errors[0], errors[1]);
    }
}

TEST_F(CompileJobs, WritersOfOneCacheFileSideBySideEachLeaveItWhole) {
    const Files files = {{"jobs.txt", manyPrograms(4)}};
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(files, &s, &error)) << error;
    std::vector<std::array<shaderbuild::Program, shaderbuild::kStageCount>> sets;
    for (const u32 i : {0u, 1u, 2u}) {
        sets.emplace_back();
        ASSERT_TRUE(shaderbuild::compose(s, s.combinations()[i == 0 ? 0 : i + 1], sets.back().data(), &error)) << error;
    }
    std::vector<std::array<platform::shader::Reflection, shaderbuild::kStageCount>> serial(sets.size());
    {
        CacheFolder none("");
        for (size_t i = 0; i < sets.size(); ++i)
            ASSERT_TRUE(shaderbuild::compileAndReflect(sets[i].data(), serial[i].data(), &error)) << error;
    }

    // Eight threads compile and store each set at once, into an empty cache.
    const std::string cache = (mOut / "cache").string();
    CacheFolder folder(cache);
    constexpr u32 kWriters = 8;
    std::vector<std::array<platform::shader::Reflection, shaderbuild::kStageCount>> got(kWriters * sets.size());
    std::vector<std::string> errors(got.size());
    std::vector<char> ok(got.size(), 0);
    std::latch start(static_cast<std::ptrdiff_t>(got.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            ok[t] = shaderbuild::compileAndReflect(sets[t % sets.size()].data(), got[t].data(), &errors[t]);
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t t = 0; t < got.size(); ++t) {
        ASSERT_TRUE(ok[t]) << errors[t];
        EXPECT_EQ(got[t], serial[t % sets.size()]) << t;
    }
    u32 kept = 0;
    for (const auto& e : fs::directory_iterator(cache)) {
        EXPECT_EQ(e.path().extension(), ".bin") << e.path();
        ++kept;
    }
    EXPECT_EQ(kept, sets.size());

    // Every set reads back whole from the cache, and a read stores nothing
    // (each file keeps its inode); a set whose file is gone is compiled and
    // kept again.
    std::map<fs::path, ino_t> inodes;
    for (const auto& e : fs::directory_iterator(cache)) inodes[e.path()] = inodeOf(e.path());
    for (size_t i = 0; i < sets.size(); ++i) {
        std::array<platform::shader::Reflection, shaderbuild::kStageCount> again;
        EXPECT_TRUE(shaderbuild::compileAndReflect(sets[i].data(), again.data(), &error)) << error;
        EXPECT_EQ(again, serial[i]);
    }
    for (const auto& [path, inode] : inodes) EXPECT_EQ(inodeOf(path), inode) << path;
    const fs::path gone = inodes.begin()->first;
    fs::remove(gone);
    for (size_t i = 0; i < sets.size(); ++i) {
        std::array<platform::shader::Reflection, shaderbuild::kStageCount> again;
        EXPECT_TRUE(shaderbuild::compileAndReflect(sets[i].data(), again.data(), &error)) << error;
        EXPECT_EQ(again, serial[i]);
    }
    EXPECT_TRUE(fs::exists(gone));
}

}  // namespace
