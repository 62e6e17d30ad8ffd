// The cabinet of scripts/run killed without its close: the board simulator
// and the programs the script started end with it, whether the script
// itself is killed or the test process that started it.

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace run_script_kill_test {

using programtest::ProgramRun;

constexpr const char* kHelperVariable = "QEL_RUN_SCRIPT_KILL_HELPER";

// Stand-ins for the two programs that close on SIGTERM as the programs do;
// the simulator is the real one.
const char kStandIn[] = "#!/bin/sh\ntrap 'exit 0' TERM INT\necho 'sQelMain: running'\n"
                        "while :; do sleep 0.05; done\n";

// The parent of a process, -1 when it is gone.
pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    char state = 0;
    int parent = -1;
    return std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : -1;
}

std::string exeOf(pid_t pid) {
    char out[PATH_MAX];
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), out, sizeof out - 1);
    if (n <= 0) return {};
    out[n] = '\0';
    return out;
}

struct Child {
    pid_t pid;
    int fd;  // a pidfd: readable once the process has ended
    std::string exe;
};

// The processes the script has started, each held by a pidfd from here on
// (one that ends before it is held is left out).
std::vector<Child> childrenOf(pid_t parent) {
    std::vector<Child> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end || parentOf(static_cast<pid_t>(pid)) != parent) continue;
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
        if (fd < 0) continue;
        // Still the script's: the number was not taken again in between.
        if (parentOf(static_cast<pid_t>(pid)) != parent) {
            close(fd);
            continue;
        }
        children.push_back({static_cast<pid_t>(pid), fd, exeOf(static_cast<pid_t>(pid))});
    }
    closedir(proc);
    return children;
}

bool ended(const Child& child, int boundMs) {
    pollfd p{child.fd, POLLIN, 0};
    return poll(&p, 1, boundMs) == 1;
}

class RunScriptKill : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.root().empty());
        ASSERT_TRUE(dir.write("build/programs/QelCenter", kStandIn));
        ASSERT_TRUE(dir.write("build/programs/QelSatellite", kStandIn));
        for (const char* f : {"build/programs/QelCenter", "build/programs/QelSatellite"})
            ASSERT_EQ(chmod(dir.path(f).c_str(), 0755), 0);
        ASSERT_TRUE(dir.mkdirs("build/tools"));
        ASSERT_EQ(symlink((std::string(QEL_BUILD_DIR) + "/tools/board_sim").c_str(),
                          dir.path("build/tools/board_sim").c_str()),
                  0);
    }

    static bool startScript(ProgramRun& run, const std::string& root) {
        return run.start("/bin/bash", root, "bash", {QEL_RUN_SCRIPT},
                         {"QEL_RUN_NO_BUILD=1", "QEL_BUILD_DIR=" + root + "/build",
                          "QEL_CABINET_DIR=" + root + "/cabinet",
                          "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort())}) &&
            run.waitForText("run: cabinet running", programtest::cabinetStartBoundMs());
    }

    testing_fs::TempTree dir;
};

TEST_F(RunScriptKill, WhatTheScriptStartedEndsWhenTheScriptOrItsStarterIsKilled) {
    if (const char* root = getenv(kHelperVariable)) {
        // The stand-in for a cabinet test: it starts the script, tells its
        // number and waits until it is killed.
        ProgramRun script;
        ASSERT_TRUE(startScript(script, root)) << script.text();
        printf("script %d is running\n", static_cast<int>(script.pid()));
        fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0) {}
        return;
    }
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    char simulator[PATH_MAX];
    ASSERT_TRUE(realpath((std::string(QEL_BUILD_DIR) + "/tools/board_sim").c_str(), simulator));
    for (const bool killTest : {false, true}) {
        SCOPED_TRACE(killTest ? "the test process that started the script killed" : "the script killed");
        const std::string root = dir.path(killTest ? "test" : "script");
        ASSERT_TRUE(dir.mkdirs(killTest ? "test" : "script"));
        ASSERT_EQ(symlink(dir.path("build").c_str(), (root + "/build").c_str()), 0);
        ProgramRun killed;
        pid_t script = -1;
        if (killTest) {
            ASSERT_TRUE(killed.start(self, "/", "programs_tests",
                                     {"--gtest_filter=RunScriptKill."
                                      "WhatTheScriptStartedEndsWhenTheScriptOrItsStarterIsKilled"},
                                     {std::string(kHelperVariable) + "=" + root}));
            ASSERT_TRUE(killed.waitForText(" is running", programtest::cabinetStartBoundMs())) << killed.text();
            const size_t at = killed.text().rfind("script ", killed.text().find(" is running"));
            if (at != std::string::npos) script = static_cast<pid_t>(atoi(killed.text().c_str() + at + 7));
        } else {
            ASSERT_TRUE(startScript(killed, root)) << killed.text();
            script = killed.pid();
        }
        ASSERT_GT(script, 0) << killed.text();
        const std::vector<Child> children = childrenOf(script);
        size_t simulators = 0;
        for (const Child& child : children) simulators += child.exe == simulator;
        EXPECT_EQ(simulators, 1u) << "the script's processes: " << children.size();
        const std::string log = dir.read((killTest ? "test" : "script") + std::string("/cabinet/board_sim.log"));
        const size_t keys = log.find("SAT1 KEYS ");
        ASSERT_NE(keys, std::string::npos) << log;
        const std::string keyFile = log.substr(keys + 10, log.find('\n', keys) - keys - 10);
        const std::string keyFolder = keyFile.substr(0, keyFile.rfind('/'));

        ASSERT_TRUE(killed.signal(SIGKILL));
        EXPECT_EQ(killed.wait(), 128 + SIGKILL);
        for (const Child& child : children) {
            EXPECT_TRUE(ended(child, testing_wait::kPatienceMs)) << child.pid << " " << child.exe << " outlived it";
            close(child.fd);
        }
        // The simulator ended by its close: its key sockets went with it.
        struct stat st;
        EXPECT_NE(stat(keyFolder.c_str(), &st), 0) << keyFolder;
    }
}

}  // namespace run_script_kill_test
