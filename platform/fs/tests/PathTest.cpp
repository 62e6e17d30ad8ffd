/*
 * Tests path mapping and wildcard matching, mostly with tables of inputs and expected results. The
 * lookup tests create real files with mixed-case names, so they need a file system that tells
 * letter case apart.
 */
#include "platform/fs/Path.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

using platform::fs::matchPattern;
using platform::fs::resolvePath;
using testing_fs::TempTree;

TEST(PathTest, BackslashesBecomeSlashes) {
    // In the source text "\\\\" stands for two backslashes; they become two slashes and are not
    // merged into one.
    EXPECT_EQ(platform::fs::toSlashes("a\\b/c\\\\d"), "a/b/c//d");
    EXPECT_EQ(platform::fs::toSlashes(nullptr), "");
    EXPECT_EQ(resolvePath(nullptr), "");
}

TEST(PathTest, ResolvesEachComponentWithoutRegardToCase) {
    TempTree t;
    ASSERT_TRUE(t.write("Resource/Model/Car.MOD", "x"));
    ASSERT_TRUE(t.mkdirs("nativeDX11"));
    const std::string r = t.root();
    // Both sides begin with the tree's root, which exists as written, so only the part after it is
    // looked up. In the row with Other, the miss ends the search, and Sub and x.bin are copied
    // unchanged. In the last row "." and ".." stay in the result while the names around them are
    // corrected.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {r + "/Resource/Model/Car.MOD", r + "/Resource/Model/Car.MOD"},  // exact
        {r + "\\resource\\MODEL\\car.mod", r + "/Resource/Model/Car.MOD"},  // Windows-shaped
        {r + "/RESOURCE/model/", r + "/Resource/Model/"},  // trailing separator kept
        {r + "/resource/model/new.bin", r + "/Resource/Model/new.bin"},  // missing name kept as given
        {r + "/resource/Other/Sub/x.bin", r + "/Resource/Other/Sub/x.bin"},  // rest kept after a miss
        {r + "/NATIVEdx11", r + "/nativeDX11"},
        {r + "/resource/./model/../MODEL/car.mod", r + "/Resource/./Model/../Model/Car.MOD"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvePath(c.in.c_str()), c.out) << c.in;
}

TEST(PathTest, PrefersTheExactNameAndElseTheEarliestMatch) {
    TempTree t;
    ASSERT_TRUE(t.write("dir/readme", "1"));
    ASSERT_TRUE(t.write("dir/README", "2"));
    ASSERT_TRUE(t.write("dir/ReadMe", "3"));
    // An exact name wins even though README comes earlier in byte order.
    EXPECT_EQ(resolvePath(t.path("dir/ReadMe").c_str()), t.path("dir/ReadMe"));
    // No file has this spelling. README wins over ReadMe because 'E' sorts before 'e', and both
    // come before readme because 'R' sorts before 'r'.
    EXPECT_EQ(resolvePath(t.path("dir/rEADME").c_str()), t.path("dir/README"));
}

TEST(PathTest, MatchesPatterns) {
    // In "a?c" against "ac" the '?' takes the 'c' and nothing is left for the last letter. "*b*b"
    // needs the second star to be extended after a first try. An empty pattern fits only an empty
    // name, while "*" fits that as well.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything.txt", true},
        {"*.*", "noext", true},
        {"*.arc", "DATA.ARC", true},
        {"*.arc", "data.arcx", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*b*b", "abxbb", true},
        {"*.tar.gz", "a.tar.gz", true},
        {"x*", "y", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(matchPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    EXPECT_FALSE(matchPattern(nullptr, "a"));
}
