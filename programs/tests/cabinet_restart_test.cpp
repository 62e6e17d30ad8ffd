// A cabinet closed for the night and started again in the morning in the
// same launch folders: the center finds both its boards again, whether the
// boards ran on through the night (the programs closed and started again on
// the same simulator) or came up new with the cabinet (scripts/run closed
// and run again, a new simulator on new terminals).

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace cabinet_restart_test {

using programtest::ProgramRun;

constexpr int kBoundMs = 600000;

// The value of `key=` in the text's lines ("" when none).
std::string valueOf(const std::string& text, const std::string& key) {
    const std::string head = "\n" + key + "=";
    const size_t at = ("\n" + text).find(head);
    if (at == std::string::npos) return "";
    const size_t from = at + head.size() - 1;
    return text.substr(from, text.find('\n', from) - from);
}

// What follows the line head in the simulator's log ("" when none).
std::string deviceOf(const std::string& log, const std::string& head) {
    const size_t at = ("\n" + log).find("\n" + head + " ");
    if (at == std::string::npos) return "";
    const size_t from = at + head.size() + 1;
    return log.substr(from, log.find('\n', from) - from);
}

// Whether the center's start has heard both its boards name themselves, or
// the reason it has not: which board never answered.
testing::AssertionResult bothBoardsAnswer(const std::function<std::string()>& log) {
    const bool decided = testing_wait::eventually(
        [&] {
            const std::string text = log();
            return (text.find("sQelSerial: COM1 board ") != std::string::npos &&
                    text.find("sQelSerial: COM2 board ") != std::string::npos) ||
                text.find("has never answered") != std::string::npos;
        },
        kBoundMs);
    const std::string text = log();
    if (decided && text.find("has never answered") == std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the center's boards did not both answer:\n" << text;
}

// The programs closed as at the night's end (SIGTERM, each one's close) and
// started again in their folders, the boards running on throughout.
TEST(CabinetRestart, ProgramsClosedAndStartedAgainOnTheSameBoardsFindThem) {
    soak::SoakCabinetOptions options;
    options.seed = 7;
    options.satellites = 1;
    soak::SoakCabinet cabinet(options);
    std::string why;
    ASSERT_TRUE(cabinet.start(&why)) << why;
    for (int night = 0; night < 2; ++night) {
        SCOPED_TRACE(night == 0 ? "the first start" : "the start after the close");
        ProgramRun& center = cabinet.current(soak::SoakCabinet::kCenter);
        ASSERT_TRUE(bothBoardsAnswer([&] {
            center.takeOutput();
            return center.text();
        }));
        ASSERT_TRUE(center.waitForText("sQelSystem: running", kBoundMs)) << center.text();
        if (night == 1) break;
        for (uint32_t p = 0; p <= options.satellites; ++p) ASSERT_TRUE(cabinet.current(p).signal(SIGTERM));
        for (uint32_t p = 0; p <= options.satellites; ++p) {
            EXPECT_EQ(cabinet.current(p).wait(120000), 0) << cabinet.current(p).text();
            ASSERT_TRUE(cabinet.startAgain(p));
        }
    }
    for (int code : cabinet.close()) EXPECT_EQ(code, 0);
}

// The run script's cabinet closed (its Ctrl-C) and run again in the same
// folders: each program is given the new simulator's terminals, not those
// the last night's simulator printed into the folder's log. Between the two
// runs another program of the machine takes a terminal, so that the new
// simulator's terminals are not the old ones.
TEST(CabinetRestart, TheRunScriptsCabinetRunAgainInItsFoldersGivesTheProgramsTheNewBoards) {
    testing_fs::TempTree dir;
    ASSERT_FALSE(dir.root().empty());
    const std::vector<std::string> env = {"QEL_RUN_NO_BUILD=1", std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                                          "QEL_CABINET_DIR=" + dir.path("cabinet"), "QEL_RUN_CLOSE_BOUND=60",
                                          "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort())};
    std::vector<int> taken;
    for (int night = 0; night < 6; ++night) {
        SCOPED_TRACE("night " + std::to_string(night + 1));
        ProgramRun script;
        ASSERT_TRUE(script.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT}, env));
        ASSERT_TRUE(script.waitForText("run: cabinet running", programtest::cabinetStartBoundMs())) << script.text();
        const std::string boards = dir.read("cabinet/board_sim.log");
        const struct {
            const char* ini;
            const char* com1;
            const char* com2;
        } kPrograms[] = {{"center/config/ct/platform.ini", "COM1", "COM2"},
                         {"st1/config/st/platform.ini", "SAT1 COM1", "SAT1 COM2"},
                         {"st2/config/st/platform.ini", "SAT2 COM1", "SAT2 COM2"},
                         {"st3/config/st/platform.ini", "SAT3 COM1", "SAT3 COM2"}};
        for (const auto& p : kPrograms) {
            const std::string ini = dir.read(std::string("cabinet/") + p.ini);
            EXPECT_NE(deviceOf(boards, p.com1), "") << boards;
            EXPECT_EQ(valueOf(ini, "COM1"), deviceOf(boards, p.com1)) << p.ini << ":\n" << ini << boards;
            EXPECT_EQ(valueOf(ini, "COM2"), deviceOf(boards, p.com2)) << p.ini << ":\n" << ini << boards;
        }
        EXPECT_TRUE(bothBoardsAnswer([&] { return dir.read("cabinet/center/output.log"); }));
        ASSERT_TRUE(script.signal(SIGINT));
        EXPECT_EQ(script.wait(testing_wait::stretched(180000)), 0) << script.text();
        if (testing::Test::HasFailure()) break;
        for (int i = 0; i < 16; ++i) {
            int master = -1, terminal = -1;
            if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) break;
            taken.push_back(master);
            taken.push_back(terminal);
        }
    }
    for (int fd : taken) close(fd);
}

}  // namespace cabinet_restart_test
