#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TempTree.h"

extern char** environ;

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) v.push_back(line);
        return v;
    }
    bool has(const std::string& line) const {
        for (const std::string& l : lines())
            if (l == line) return true;
        return false;
    }
    // The value of "<name> AvgFPS <value>", or -1.
    double avgFps(const std::string& name) const {
        const std::string head = name + " AvgFPS ";
        for (const std::string& l : lines())
            if (l.rfind(head, 0) == 0) return std::atof(l.c_str() + head.size());
        return -1.0;
    }
};

// Runs the harness tool on the demo program; the tool bounds its own waits.
ToolRun runTool(const std::vector<std::string>& actions, const std::string& socket) {
    ToolRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    std::vector<std::string> args = {QEL_AUTOMATE_PROGRAM, "--socket", socket, "--timeout", "30"};
    args.insert(args.end(), actions.begin(), actions.end());
    args.push_back("--");
    args.push_back(QEL_AUTOMATE_DEMO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fds[1], 1);
    posix_spawn_file_actions_addclose(&files, fds[0]);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(fds[1]);
    if (r != 0) {
        close(fds[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

}  // namespace

TEST(AutomateProgramTest, HarnessDrivesTheProgramThroughItsSocket) {
    testing_fs::TempTree tree;
    const ToolRun run = runTool({"--list-benchmarks", "--list-options", "--set", "Quality=High", "--set", "VSYNC=off",
                                 "--set", "Scale=1.5", "--options", "--run", "City", "--run", "NoSuchScene"},
                                tree.path("demo.sock"));
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out;
    for (const char* line :
         {"benchmark City", "benchmark Sea", "option Quality enum Low", "option Quality enum High",
          "option Scale float 0.5 2 0", "option Shadows int 0 4 0", "option VSYNC bool", "value Quality enum High",
          "value VSYNC bool 0", "value Scale float 1.5", "value Shadows int 2"})
        EXPECT_TRUE(run.has(line)) << line << "\n" << run.out;
    EXPECT_GT(run.avgFps("City"), 0.0) << run.out;
    // An unknown name runs the first benchmark.
    EXPECT_GT(run.avgFps("NoSuchScene"), 0.0) << run.out;
    EXPECT_FALSE(tree.exists("demo.sock")) << "the harness removes its socket";
}

TEST(AutomateProgramTest, ValueThatDoesNotFitItsOptionFailsButTheProgramStillEnds) {
    testing_fs::TempTree tree;
    const ToolRun run = runTool({"--set", "Shadows=many", "--list-benchmarks"}, tree.path("demo.sock"));
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_FALSE(run.has("benchmark City")) << "actions stop at the first failure";
}

// A touch the tool cannot write, or one the program refuses, fails the run
// with the reason; the program is still told to exit and ends.
TEST(AutomateProgramTest, TouchThatIsBadOrRefusedFailsButTheProgramStillEnds) {
    testing_fs::TempTree tree;
    for (const char* touch : {"ST9,DOWN,1,1", "MAIN,TAP,1,1", "MAIN,DOWN,1", "MAIN,DOWN,1,1"}) {
        SCOPED_TRACE(touch);
        const ToolRun run = runTool({"--touch", touch, "--list-benchmarks"}, tree.path("demo.sock"));
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        EXPECT_FALSE(run.has("benchmark City")) << "actions stop at the first failure";
    }
}
