// Each program started with "-openautomate <socket>" connects to the
// automation harness listening there, greets it once its frames run, and
// answers its lines in order: a touch on one of its screens goes into its
// window queue (READY), a touch it cannot deliver or a bad line is refused
// with the reason (REFUSED), and EXIT closes the program as its close
// signals do (which still close it, however its harness reads).

#include <gtest/gtest.h>
#include <signal.h>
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
    "[net]\nloopback=on\n[backup]\npath=backup.bin\n";

std::string lineAfter(const std::string& text, const std::string& head) {
    const size_t at = text.find(head);
    if (at == std::string::npos) return {};
    const size_t start = at + head.size();
    return text.substr(start, text.find('\n', start) - start);
}

struct Exchange {
    const char* line;
    const char* refusal;  // "" when the program takes it
};

struct Program {
    const char* name;
    const char* binary;
    const char* config;
    const char* boards;  // the simulator's names of the program's terminals
    const char* booted;  // the line once its boot has gone past the loading
    bool bySignal;  // closed by SIGTERM, which its harness's reader must leave to the program
    std::vector<Exchange> exchanges;
};

TEST(ProgramHarness, TheProgramAnswersItsHarnessInOrderAndClosesOnExit) {
    const Program programs[] = {
        {"QelCenter",
         QEL_CENTER_PROGRAM,
         "config/ct",
         "\n",
         "sQelSystem: boards 1.00 1.00",
         false,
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
         "SAT1 ",
         "mechanics board: version",
         true,
         {
             {"TOUCH\tSUB\tDOWN\t504\t625\t2", ""},
             {"TOUCH\tSUB\tUP\t504\t625\t2", ""},
             {"TOUCH\tMAIN\tDOWN\t0\t719.99", ""},
             {"TOUCH\tMAIN\tUP\t0\t719.99", ""},
             // Without a center its stations never run.
             {"TOUCH\tST1\tDOWN\t504\t625", "the stations do not run yet"},
             {"TOUCH\tST1\tDOWN\t-4\t625", "the point is no number from 0 to below 8192"},
         }},
    };
    // The programs wait in the link on their boards, each alone.
    testing_fs::TempTree sims;
    ProgramRun sim;
    ASSERT_TRUE(
        sim.start(std::string(QEL_BUILD_DIR) + "/tools/board_sim", sims.root(), "board_sim", {"--satellites", "1"}));
    ASSERT_TRUE(sim.waitForText("SAT1 COM2 ")) << sim.text();
    const std::string boards = "\n" + sim.text();
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        testing_fs::TempTree dir;
        const std::string com1 = lineAfter(boards, std::string(p.boards) + "COM1 ");
        const std::string com2 = lineAfter(boards, std::string(p.boards) + "COM2 ");
        ASSERT_FALSE(com1.empty() || com2.empty()) << sim.text();
        ASSERT_TRUE(dir.write(std::string("launch/") + p.config + "/platform.ini",
                              kHeadless + ("[serial]\nCOM1=" + com1 + "\nCOM2=" + com2 + "\n")));
        ASSERT_EQ(symlink(p.binary, dir.path(std::string("launch/") + p.name).c_str()), 0);
        const std::string content = std::string(QEL_BUILD_DIR) + "/content/nativeDX11";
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
            ASSERT_TRUE(harness.readAnswer(&lines, kPatienceMs)) << run.text();
            if (*e.refusal)
                EXPECT_EQ(lines, std::vector<std::string>{std::string("REFUSED\t") + e.refusal});
            else
                EXPECT_TRUE(lines.empty()) << lines[0];
        }
        // Closed in the midst of its loading a program ends with 1.
        ASSERT_TRUE(run.waitForText(p.booted)) << run.text();
        if (p.bySignal) {
            ASSERT_TRUE(run.signal(SIGTERM));
        } else {
            ASSERT_TRUE(harness.send("EXIT\n"));
            lines.clear();
            ASSERT_TRUE(harness.readAnswer(&lines, kPatienceMs));
            EXPECT_TRUE(lines.empty());
        }
        EXPECT_EQ(run.wait(), 0) << run.text();
    }
    ASSERT_TRUE(sim.signal(SIGTERM));
    EXPECT_EQ(sim.wait(), 0) << sim.text();
}

}  // namespace program_harness_test
