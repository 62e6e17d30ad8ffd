// A satellite that comes up after its center went on without it: the
// cabinet of scripts/run, headless, whose first satellite starts only once
// the center runs its link with the other two PCs (their stations' blocks
// answered, its own answered for by the center). The late PC still links:
// the center logs it, takes its stations' blocks and its stations run.
//
// The late start is the test's own: the build folder the script is given
// holds the programs of the real build, but its satellite program starts
// the real one in the first satellite's folder only once the test opens a
// gate (a file), which it does when the center's log says it went on.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "programs/tests/ProgramRun.h"
#include "testing/TempTree.h"

using programtest::count;
using programtest::ProgramRun;

namespace late_link_test {

// The satellite program of the test's build folder: the real one, in the
// first satellite's launch folder once the gate is open, in the others once
// the center's log says it read its boards (its link starts then), so that
// they do not search long for a center still starting.
std::string gatedSatellite(const std::string& gate, const std::string& cabinet) {
    return "#!/bin/bash\n"
           "if [ \"$(basename \"$PWD\")\" = st1 ]; then\n"
           "  until [ -e '" +
        gate +
        "' ]; do sleep 0.1; done\n"
        "else\n"
        "  until grep -q '^sQelSystem: boards ' '" +
        cabinet +
        "/center/output.log' 2>/dev/null; do sleep 0.1; done\n"
        "fi\n"
        "exec -a \"$0\" '" +
        std::string(QEL_SATELLITE_PROGRAM) + "' \"$@\"\n";
}

// The center program of the test's build folder: the real one once the
// gate is open.
std::string gatedCenter(const std::string& gate) {
    return "#!/bin/bash\n"
           "until [ -e '" +
        gate +
        "' ]; do sleep 0.1; done\n"
        "exec -a \"$0\" '" +
        std::string(QEL_CENTER_PROGRAM) + "' \"$@\"\n";
}

class LateLink : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.root().empty());
        ASSERT_TRUE(dir.mkdirs("build/programs"));
        ASSERT_TRUE(dir.mkdirs("build/tools"));
        ASSERT_EQ(symlink(QEL_CENTER_PROGRAM, dir.path("build/programs/QelCenter").c_str()), 0);
        ASSERT_EQ(symlink((std::string(QEL_BUILD_DIR) + "/tools/board_sim").c_str(),
                          dir.path("build/tools/board_sim").c_str()),
                  0);
        ASSERT_EQ(symlink((std::string(QEL_BUILD_DIR) + "/content").c_str(), dir.path("build/content").c_str()), 0);
        ASSERT_TRUE(dir.write("build/programs/QelSatellite", gatedSatellite(dir.path("gate"), dir.path("cabinet"))));
        ASSERT_EQ(chmod(dir.path("build/programs/QelSatellite").c_str(), 0755), 0);
    }

    // A failed run leaves the programs' logs and the board simulator's in the
    // test's folder (late_link_logs/) and shows the programs' last lines: a
    // satellite that stops on a board error names only that it did.
    void TearDown() override {
        if (!HasFailure() || !dir.exists("cabinet")) return;
        std::printf("%s",
                    programtest::keepCabinetLogs(dir.path("cabinet"), {"center", "st1", "st2", "st3"}, "late_link_logs")
                        .c_str());
        const std::string boards = dir.read("cabinet/board_sim.log");
        if (FILE* out = std::fopen("late_link_logs/board_sim.log", "wb")) {
            std::fwrite(boards.data(), 1, boards.size(), out);
            std::fclose(out);
        }
    }

    std::string logOf(const std::string& folder) const { return dir.read("cabinet/" + folder + "/output.log"); }

    // The cabinet of the run script with the test's build folder, its own
    // discovery port, and a bound on a start long enough for a gated
    // program.
    bool startCabinet(ProgramRun& run) {
        return run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT},
                         {"QEL_RUN_NO_BUILD=1", "QEL_BUILD_DIR=" + dir.path("build"),
                          "QEL_CABINET_DIR=" + dir.path("cabinet"), "QEL_RUN_CLOSE_BOUND=60",
                          "QEL_RUN_START_BOUND=1200",
                          "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort())});
    }

    testing_fs::TempTree dir;
};

TEST_F(LateLink, ASatelliteThatComesUpAfterTheCenterWentOnLinksAndItsStationsRun) {
    ProgramRun run;
    // The script waits for the first satellite's start while the gate is
    // shut: its bound on a start covers the center's wait for its PCs.
    ASSERT_TRUE(startCabinet(run));

    // The center has gone on with PCs 2 and 3: their blocks came in, and
    // the first satellite has not started.
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            const std::string center = logOf("center");
            return center.find("PC 2 linked\n") != std::string::npos &&
                center.find("PC 3 linked\n") != std::string::npos;
        },
        testing_wait::stretched(600000)))
        << logOf("center") << logOf("st2") << logOf("st3");
    EXPECT_EQ(logOf("st1"), "");
    ASSERT_TRUE(dir.write("gate", ""));
    ASSERT_TRUE(run.waitForText("run: cabinet running", testing_wait::stretched(600000))) << run.text();

    // The late PC links, and its stations run beside the others.
    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            return logOf("center").find("PC 1 linked\n") != std::string::npos &&
                logOf("st1").find("stations 0 and 1 running") != std::string::npos;
        },
        testing_wait::stretched(600000)))
        << logOf("center") << logOf("st1");
    EXPECT_EQ(count(logOf("center"), " linked\n"), 3u) << logOf("center");

    ASSERT_TRUE(run.signal(SIGINT));
    EXPECT_EQ(run.wait(testing_wait::stretched(120000)), 0) << run.text();
}

// A center that starts long after its satellites (switched on last, or slow
// to start on a busy machine): each satellite's search runs past its
// time-out, its stations show error 54, and it goes on searching; once the
// center runs, every PC links and its stations run.
TEST_F(LateLink, SatellitesThatSearchPastTheirTimeOutLinkWhenTheCenterComes) {
    ASSERT_EQ(unlink(dir.path("build/programs/QelCenter").c_str()), 0);
    ASSERT_TRUE(dir.write("build/programs/QelCenter", gatedCenter(dir.path("center-gate"))));
    ASSERT_EQ(chmod(dir.path("build/programs/QelCenter").c_str(), 0755), 0);
    // The satellites are the real program, started at once.
    ASSERT_EQ(unlink(dir.path("build/programs/QelSatellite").c_str()), 0);
    ASSERT_EQ(symlink(QEL_SATELLITE_PROGRAM, dir.path("build/programs/QelSatellite").c_str()), 0);
    ProgramRun run;
    ASSERT_TRUE(startCabinet(run));

    // Every satellite's search runs past its time-out.
    const char* timedOut = "go on searching\n";
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            for (const char* folder : {"st1", "st2", "st3"})
                if (logOf(folder).find(timedOut) == std::string::npos) return false;
            return true;
        },
        testing_wait::stretched(600000)))
        << logOf("st1") << logOf("st2") << logOf("st3");
    EXPECT_EQ(logOf("center"), "");
    ASSERT_TRUE(dir.write("center-gate", ""));
    ASSERT_TRUE(run.waitForText("run: cabinet running", testing_wait::stretched(600000))) << run.text();

    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            const std::string center = logOf("center");
            for (const char* pc : {"PC 1 linked\n", "PC 2 linked\n", "PC 3 linked\n"})
                if (center.find(pc) == std::string::npos) return false;
            const std::pair<const char*, const char*> stations[] = {{"st1", "stations 0 and 1 running"},
                                                                    {"st2", "stations 2 and 3 running"},
                                                                    {"st3", "stations 4 and 5 running"}};
            for (const auto& [folder, running] : stations)
                if (logOf(folder).find("found after the time-out") == std::string::npos ||
                    logOf(folder).find(running) == std::string::npos)
                    return false;
            return true;
        },
        testing_wait::stretched(600000)))
        << logOf("center") << logOf("st1") << logOf("st2") << logOf("st3");
    EXPECT_EQ(count(logOf("center"), " linked\n"), 3u) << logOf("center");

    ASSERT_TRUE(run.signal(SIGINT));
    EXPECT_EQ(run.wait(testing_wait::stretched(120000)), 0) << run.text();
}

}  // namespace late_link_test
