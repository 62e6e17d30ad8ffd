// Each program started with "-openautomate <socket>" connects to the
// automation harness listening there, greets it once its frames run, and
// answers its lines in order: a touch on one of its screens goes into its
// window queue (READY), a touch it cannot deliver or a bad line is refused
// with the reason, and EXIT closes the program as its close signals do.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/automation/Harness.h"
#include "programs/tests/ProgramRun.h"
#include "testing/TempTree.h"

namespace program_harness_test {

using programtest::ProgramRun;
using testing_wait::kPatienceMs;

const char kHeadless[] =
    "[window]\nbackend=headless\n[input]\nbackend=headless\n[gpu]\nbackend=null\n[audio]\nbackend=null\n"
    "[net]\nloopback=on\n[backup]\npath=backup.bin\n[serial]\nCOM1=/nonexistent/qel-com1\n"
    "COM2=/nonexistent/qel-com2\n";

struct Exchange {
    const char* line;
    const char* refusal;  // "" when the program takes it
};

struct Program {
    const char* name;
    const char* binary;
    const char* config;
    std::vector<Exchange> exchanges;
};

TEST(ProgramHarness, TheProgramAnswersItsHarnessInOrderAndClosesOnExit) {
    const Program programs[] = {
        {"QelCenter",
         QEL_CENTER_PROGRAM,
         "config/ct",
         {
             {"TOUCH\tMAIN\tDOWN\t640\t360", ""},
             {"TOUCH\tMAIN\tMOVE\t641.5\t361\t0", ""},
             {"TOUCH\tMAIN\tUP\t641.5\t361", ""},
             {"TOUCH\tMAIN\tDOWN\t1280\t0", "the point is outside the screen"},
             {"TOUCH\tSUB\tDOWN\t1\t1", "the program has no second screen"},
             {"TOUCH\tST1\tDOWN\t1\t1", "the program has no screen ST1"},
             {"TOUCH\tST1\tTAP\t1\t1", "unknown touch action (DOWN, MOVE or UP)"},
             {"GET_BENCHMARKS", "this program runs no benchmarks"},
         }},
        {"QelSatellite",
         QEL_SATELLITE_PROGRAM,
         "config/st",
         {
             {"TOUCH\tSUB\tDOWN\t504\t625\t2", ""},
             {"TOUCH\tSUB\tUP\t504\t625\t2", ""},
             {"TOUCH\tMAIN\tDOWN\t0\t719.99", ""},
             {"TOUCH\tMAIN\tUP\t0\t719.99", ""},
             // Alone, without boards or a center, its stations never run.
             {"TOUCH\tST1\tDOWN\t504\t625", "the stations do not run yet"},
             {"TOUCH\tST1\tDOWN\t-4\t625", "the point is no number from 0 to below 8192"},
         }},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        testing_fs::TempTree dir;
        ASSERT_TRUE(dir.write(std::string("launch/") + p.config + "/platform.ini", kHeadless));
        ASSERT_EQ(symlink(p.binary, dir.path(std::string("launch/") + p.name).c_str()), 0);
        const std::string content = QEL_BUILD_DIR "/content/nativeDX11";
        ASSERT_EQ(symlink(content.c_str(), dir.path("launch/nativeDX11").c_str()), 0);
        platform::automation::Harness harness;
        ASSERT_TRUE(harness.listen(dir.path("h.sock")));

        ProgramRun run;
        ASSERT_TRUE(run.start(p.binary, dir.path("launch"), std::string("./") + p.name,
                              {"-openautomate", dir.path("h.sock")}, {"QEL_SYS_DEBUGGER=off"}));
        ASSERT_TRUE(harness.accept(kPatienceMs)) << run.text();
        std::vector<std::string> lines;
        ASSERT_TRUE(harness.readUntilReady(&lines, kPatienceMs)) << run.text();
        EXPECT_TRUE(lines.empty());
        for (const Exchange& e : p.exchanges) {
            SCOPED_TRACE(e.line);
            lines.clear();
            ASSERT_TRUE(harness.send(std::string(e.line) + "\n"));
            ASSERT_TRUE(harness.readUntilReady(&lines, kPatienceMs)) << run.text();
            if (*e.refusal)
                EXPECT_EQ(lines, std::vector<std::string>{std::string("REFUSED\t") + e.refusal});
            else
                EXPECT_TRUE(lines.empty()) << lines[0];
        }
        ASSERT_TRUE(harness.send("EXIT\n"));
        ASSERT_TRUE(harness.readUntilReady(&lines, kPatienceMs));
        EXPECT_EQ(run.wait(), 0) << run.text();
    }
}

}  // namespace program_harness_test
