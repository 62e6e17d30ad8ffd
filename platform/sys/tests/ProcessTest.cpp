/*
 * Checks the command line, the locale name and the current folder that the process reports about
 * itself. The command line is tested by starting this same binary again with chosen arguments: the
 * child runs just the ProcessChild test, writes what it sees to a file, and the parent compares
 * that file. The other tests change the environment or the working folder, which belong to the
 * whole process, and put them back.
 */
#include "platform/sys/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Carries the output path to the child and also acts as its switch: without it the child test is
// skipped.
constexpr const char* kChildOutput = "QEL_PROCESS_CHILD_OUTPUT";

// Sets or clears an environment variable for the scope, then puts it back.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : mName(name) {
        // Copied into a string before the variable changes, as setenv() may invalidate the pointer
        // getenv() returned.
        if (const char* old = getenv(name)) mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope() {
        if (mOld)
            setenv(mName.c_str(), mOld->c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName;
    // Empty optional means the variable did not exist, which differs from an existing variable
    // with an empty value.
    std::optional<std::string> mOld;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Runs only when ProcessTest.CommandLine starts this binary again: writes
// what the child sees as its command line.
TEST(ProcessChild, WritesItsCommandLine) {
    const char* out = getenv(kChildOutput);
    if (!out) GTEST_SKIP() << "runs only as the child of ProcessTest.CommandLine";
    std::ofstream(out, std::ios::binary) << platform::processCommandLine();
}

TEST(ProcessTest, CommandLineJoinsArgumentsAndQuotesBlankOrEmptyOnes) {
    char dir[] = "/tmp/qel_process_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string output = std::string(dir) + "/cmdline.txt";

    // The filter keeps the child from running CommandLine itself, which would start further
    // children without end.
    std::vector<std::string> args = {"child", "--gtest_filter=ProcessChild.*", "a b", "", "tab\there", "plain"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child's own test report is not wanted here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = -1;
    {
        // Needed just while spawning, since the child gets its own copy of the environment.
        EnvScope env(kChildOutput, output.c_str());
        spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The blank, the tab and the empty argument bring quotes; the other arguments stay bare.
    EXPECT_EQ(readFile(output), "child --gtest_filter=ProcessChild.* \"a b\" \"\" \"tab\there\" plain");
    std::remove(output.c_str());
    rmdir(dir);
}

TEST(ProcessTest, LocaleComesFromTheFirstSetVariable) {
    // A null field clears the variable, while "" sets it to an empty value.
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "en_GB", "de_DE", "ja_JP.UTF-8"},
        {"", "en_GB", "de_DE", "en_GB"},  // empty counts as not set
        {nullptr, nullptr, "pt_BR.UTF-8", "pt_BR.UTF-8"},
        {nullptr, "", "", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const Case& c : cases) {
        EnvScope all("LC_ALL", c.all);
        EnvScope messages("LC_MESSAGES", c.messages);
        EnvScope lang("LANG", c.lang);
        EXPECT_EQ(platform::userLocaleName(), c.expected) << (c.all ? c.all : "(unset)");
    }
}

TEST(ProcessTest, CurrentFolderFitsOrFailsEmpty) {
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    char dir[] = "/tmp/qel_process_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);

    // The reported folder has links resolved, so the expected path must be resolved too in case
    // /tmp is a link.
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir, real), nullptr);
    char out[PATH_MAX];
    EXPECT_TRUE(platform::currentFolder(out, sizeof(out)));
    EXPECT_STREQ(out, real);

    // Filled with x so that the check for '\0' proves the failed call wrote an empty string.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(platform::currentFolder(small, sizeof(small)));
    EXPECT_EQ(small[0], '\0');
    EXPECT_FALSE(platform::currentFolder(nullptr, 16));

    // Must come before any later test that relies on the working folder, and before the temporary
    // one is removed.
    ASSERT_EQ(chdir(before), 0);
    rmdir(dir);
}
