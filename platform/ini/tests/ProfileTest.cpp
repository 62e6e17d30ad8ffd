/*
 * Runs readString and writeString against real files in temporary folders and compares results
 * byte for byte. Tables of cases cover the parsing rules, the places where a key can be written,
 * and the refused arguments. The remaining tests cover what a table cannot show: a write that
 * fails halfway, permissions and symbolic links, and several threads writing to one file. Most
 * checks read back through get, which also checks the returned count.
 */
#include "platform/ini/Profile.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using platform::ini::readString;
using platform::ini::writeString;
using testing_fs::TempTree;

namespace {

std::string get(const std::string& path, const char* section, const char* key, const char* def = "",
                size_t size = 256) {
    // The buffer starts full of '#', so the count equals strlen only if readString itself puts the
    // terminator right behind the copied characters. The spare byte lies beyond the size that
    // readString is told.
    std::vector<char> out(size + 1, '#');
    const size_t n = readString(path.c_str(), section, key, def, out.data(), size);
    EXPECT_EQ(n, strlen(out.data()));
    return out.data();
}

// The order is whatever readdir gives, so the result suits comparisons with a single expected
// name.
std::vector<std::string> folderNames(const TempTree& t) {
    std::vector<std::string> names;
    if (DIR* d = opendir(t.root().c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

}  // namespace

TEST(ProfileTest, ReadsWithTheProfileRules) {
    TempTree t;
    // One file holds the awkward cases together: a byte-order mark, a key before any section, a
    // repeated key and a repeated section in other letter cases, both kinds of line break, and a
    // last line without one.
    ASSERT_TRUE(t.write("Config.INI",
                        "\xEF\xBB\xBF"
                        "top=before any section\r\n"
                        "[Display]\r\n"
                        "  Width = 1280  \r\n"
                        "FullScreen=ON\r\n"
                        "Quoted=\"  spaced  \"\r\n"
                        "Single='x'\r\n"
                        "Half=\"open\r\n"
                        "Empty=\r\n"
                        "NoValueLine\r\n"
                        "width=999\r\n"
                        "eq=a=b\r\n"
                        ";comment=1\r\n"
                        "[ sound ]\n"
                        "Volume=80\n"
                        "[display]\n"
                        "Height=720\n"
                        "[Last]\n"
                        "tail=no newline"));
    const std::string p = t.path("config.ini");  // another letter case of the name
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"DISPLAY", "width", "1280"},  // names are case-blind; the first key wins
        {"display", "FULLSCREEN", "ON"},
        {"Display", "Quoted", "  spaced  "},  // quotes go, what they enclose stays
        {"Display", "Single", "x"},
        {"Display", "Half", "\"open"},
        {"Display", "Empty", ""},
        {"Display", "NoValueLine", ""},
        {"Display", "eq", "a=b"},
        {"Display", "comment", ""},
        {"Display", ";comment", "1"},
        {"Display", "Height", ""},  // only the first section of a name counts
        {"Sound", "volume", "80"},
        {"Last", "tail", "no newline"},
        {"", "top", ""},
        {"Missing", "x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(get(p, c.section, c.key), c.want) << c.section << "/" << c.key;

    EXPECT_EQ(get(p, "Missing", "x", "default  "), "default");
    EXPECT_EQ(get(t.path("none.ini"), "a", "b", "dflt"), "dflt");
    EXPECT_EQ(get(p, "Display", "Quoted", "", 5), "  sp");  // cut to size - 1
    // Room for the terminator alone: nothing is copied, but the byte must still be set.
    char one[1] = {'#'};
    EXPECT_EQ(readString(p.c_str(), "Display", "Width", "", one, 1), 0u);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(readString(p.c_str(), "Display", "Width", "", nullptr, 10), 0u);
}

// Each case gives the file before and after one write. Together they reach the three branches of
// writeString (replace the key's line, add to the section, add the section), with CR LF and LF,
// with and without a final line break. Replacing "  k = old ; keep" by an empty value leaves "k=",
// since the whole line is rewritten and a trailing note counts as part of the value.
TEST(ProfileTest, WritesKeysIntoTheFile) {
    struct Case {
        const char* before;  // null: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {nullptr, "Display", "Width", "640", "[Display]\r\nWidth=640\r\n"},
        {"", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"[A]\r\nk=1\r\nother=2\r\n", "a", "K", "5", "[A]\r\nK=5\r\nother=2\r\n"},
        {"[A]\nk=1\n\n[B]\nx=1\n", "A", "new", "n", "[A]\nk=1\nnew=n\n\n[B]\nx=1\n"},
        {"[A]\nk=1\n\n[B]\nx=1", "B", "y", "2", "[A]\nk=1\n\n[B]\nx=1\ny=2\n"},
        {"[A]\nk=1\n", "C", "z", "3", "[A]\nk=1\n\n[C]\nz=3\n"},
        {"[A]\nk=1", "C", "z", "3", "[A]\nk=1\n\n[C]\nz=3\n"},
        {"[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"; note\r\n[A]\r\n  k = old ; keep\r\n", "A", "k", "", "; note\r\n[A]\r\nk=\r\n"},
        {"\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "2", "\xEF\xBB\xBF[A]\nk=2\n"},
    };
    for (const Case& c : cases) {
        TempTree t;
        if (c.before) {
            ASSERT_TRUE(t.write("config.ini", c.before));
        }
        // An existing file is found under another letter case of its name.
        const char* name = c.before ? "CONFIG.ini" : "config.ini";
        EXPECT_TRUE(writeString(t.path(name).c_str(), c.section, c.key, c.value)) << c.after;
        // Another program reading the file sees the key at once.
        EXPECT_EQ(t.read("config.ini"), c.after) << (c.before ? c.before : "(none)");
        // A single name shows that no temporary file is left behind and that the other spelling
        // did not create a second file.
        EXPECT_EQ(folderNames(t), std::vector<std::string>{"config.ini"});
        EXPECT_EQ(get(t.path("config.ini"), c.section, c.key), c.value);
    }
}

// The first value would smuggle in a section of its own; the other cases have names that could not
// be found again, or empty or null arguments.
TEST(ProfileTest, RefusesWhatWouldBreakTheFile) {
    TempTree t;
    const std::string before = "[A]\r\nk=1\r\n";
    ASSERT_TRUE(t.write("c.ini", before));
    const std::string p = t.path("c.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "k", "1\r\n[B]\r\nx=2"},
        {"A\n", "k", "1"},
        {"A", "k\r", "1"},
        {"A", "k=j", "1"},
        {"A]", "k", "1"},
        {"", "k", "1"},
        {"A", "", "1"},
        {nullptr, "k", "1"},
        {"A", nullptr, "1"},
        {"A", "k", nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that EINVAL must come from this call and not from the one
        // before.
        errno = 0;
        EXPECT_FALSE(writeString(p.c_str(), c.section, c.key, c.value));
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(t.read("c.ini"), before);
    // The missing folder passes as a missing file when reading, so this failure comes from writing
    // the new file.
    EXPECT_FALSE(writeString(t.path("nofolder/c.ini").c_str(), "A", "k", "1"));
    EXPECT_FALSE(writeString(t.root().c_str(), "A", "k", "1"));  // a folder, not a file
}

TEST(ProfileTest, AFailedWriteLeavesTheOldFileWhole) {
    TempTree t;
    const std::string before = "[A]\nk=1\n";
    ASSERT_TRUE(t.write("c.ini", before));
    const std::string p = t.path("c.ini");
    // Files may not grow past 64 bytes in the child: the new file cannot be
    // written whole.
    auto child = [&p] {
        // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error that writeString can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The new contents would be 207 bytes: "[A]\n", "k=", 200 times 'v' and a line break.
        const bool ok = writeString(p.c_str(), "A", "k", std::string(200, 'v').c_str());
        // Exit code 0 stands for the expected refusal, 1 for a write that claimed success.
        std::exit(ok ? 1 : 0);
    };
    // The statement runs in a child process, so the size limit and the ignored signal do not reach
    // the other tests.
    ASSERT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(t.read("c.ini"), before);
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(folderNames(t), std::vector<std::string>{"c.ini"});
}

TEST(ProfileTest, KeepsModeAndWritesThroughALink) {
    TempTree t;
    ASSERT_TRUE(t.write("real/c.ini", "[A]\nk=1\n"));
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so the last
    // check fails if the mode is not carried over.
    ASSERT_EQ(chmod(t.path("real/c.ini").c_str(), 0640), 0);
    ASSERT_EQ(symlink(t.path("real/c.ini").c_str(), t.path("link.ini").c_str()), 0);
    EXPECT_TRUE(writeString(t.path("link.ini").c_str(), "A", "k", "2"));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell whether a regular
    // file had taken its place.
    ASSERT_EQ(lstat(t.path("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(t.read("real/c.ini"), "[A]\nk=2\n");
    ASSERT_EQ(stat(t.path("real/c.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Each write reads and replaces the whole file, so unserialised writers would overwrite each
// other's keys. Four threads with ten keys each must leave all 40.
TEST(ProfileTest, WritersInOneProcessDoNotLoseKeys) {
    TempTree t;
    const std::string p = t.path("c.ini");
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the loop changes it while the threads run; p can be a
        // reference since it outlives the joins.
        threads.emplace_back([&p, i] {
            for (int k = 0; k < 10; ++k) {
                const std::string key = "k" + std::to_string(i) + "_" + std::to_string(k);
                writeString(p.c_str(), "S", key.c_str(), "1");
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(get(p, "S", ("k" + std::to_string(i) + "_" + std::to_string(k)).c_str()), "1");
    }
}
