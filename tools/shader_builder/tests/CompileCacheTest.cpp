// The bound of the compiled programs kept between builds: the least
// recently used go first until the rest fit, a read renews a file, version
// folders left empty go, and nothing but the cache's own names is touched.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testing/TempTree.h"
#include "tools/shader_builder/CompileCache.h"

namespace {

using testing_fs::TempTree;

constexpr const char* kOld = "aaaaaaaaaaaaaaaa";  // a version no build uses any more
constexpr const char* kNew = "0123456789abcdef";

std::string kept(const char* version, u32 n) {
    char name[40];
    std::snprintf(name, sizeof name, "%s/%016x.bin", version, n);
    return name;
}

// A file of `bytes` bytes last used `age` seconds after the epoch's start
// of the test.
void lay(const TempTree& t, const std::string& relative, u32 bytes, long age) {
    ASSERT_TRUE(t.write(relative, std::string(bytes, 'x')));
    const struct timespec times[2] = {{1000000 + age, 0}, {1000000 + age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, t.path(relative).c_str(), times, 0), 0);
}

TEST(CompileCache, LeastRecentlyUsedGoUntilTheRestFit) {
    TempTree t;
    ASSERT_FALSE(t.root().empty());
    // The old version's four files are older than the new one's four.
    for (u32 i = 0; i < 4; ++i) lay(t, kept(kOld, i), 100, i);
    for (u32 i = 0; i < 4; ++i) lay(t, kept(kNew, i), 100, 10 + i);
    // A file being written, old, and names the cache never gives.
    lay(t, std::string(kNew) + "/00000000000000ff.bin.Ab3dEf", 100, 5);
    lay(t, "notes.txt", 5000, 0);
    lay(t, "other/0000000000000001.bin", 5000, 0);
    lay(t, std::string(kNew) + "/00000000000000FF.bin", 5000, 0);

    // The new version's third file was read just now: it is the newest.
    shaderbuild::touchKept(t.path(kept(kNew, 2)));

    EXPECT_EQ(shaderbuild::trimCompileCache(t.root(), 350), 300u);
    for (u32 i = 0; i < 4; ++i) EXPECT_FALSE(t.exists(kept(kOld, i))) << i;
    EXPECT_FALSE(t.exists(kOld));  // its emptied folder goes too
    EXPECT_FALSE(t.exists(std::string(kNew) + "/00000000000000ff.bin.Ab3dEf"));
    EXPECT_FALSE(t.exists(kept(kNew, 0)));
    EXPECT_TRUE(t.exists(kept(kNew, 1)));
    EXPECT_TRUE(t.exists(kept(kNew, 2)));
    EXPECT_TRUE(t.exists(kept(kNew, 3)));
    EXPECT_TRUE(t.exists("notes.txt"));
    EXPECT_TRUE(t.exists("other/0000000000000001.bin"));
    EXPECT_TRUE(t.exists(std::string(kNew) + "/00000000000000FF.bin"));

    // Under the bound nothing goes; a missing root is nothing to trim.
    EXPECT_EQ(shaderbuild::trimCompileCache(t.root(), 1000), 300u);
    EXPECT_TRUE(t.exists(kept(kNew, 1)));
    EXPECT_EQ(shaderbuild::trimCompileCache(t.path("absent"), 0), 0u);
}

TEST(CompileCache, AFolderOfItsOwnIsTrimmedAlone) {
    // Without a shared root the build's own folder holds its files
    // directly.
    TempTree t;
    for (u32 i = 0; i < 3; ++i) lay(t, "own/" + kept(kNew, i).substr(17), 100, i);
    EXPECT_EQ(shaderbuild::trimCompileCache(t.path("own"), 100), 100u);
    EXPECT_FALSE(t.exists("own/" + kept(kNew, 0).substr(17)));
    EXPECT_FALSE(t.exists("own/" + kept(kNew, 1).substr(17)));
    EXPECT_TRUE(t.exists("own/" + kept(kNew, 2).substr(17)));
}

}  // namespace
