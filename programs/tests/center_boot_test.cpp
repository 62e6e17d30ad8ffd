// The center program booting alone against the board simulator program:
// the boards identify themselves and the flow goes on to the link, where it
// waits for its satellites; without boards both versions read "error". The
// boot past the link is the cabinet test's (programs_test.cpp).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "programs/tests/ProgramRun.h"
#include "testing/TempTree.h"

using programtest::ProgramRun;

namespace {

const char kHeadless[] =
    "[window]\nbackend=headless\n[input]\nbackend=headless\n[gpu]\nbackend=null\n[audio]\nbackend=null\n"
    "[net]\nloopback=on\n[backup]\npath=backup.bin\n";

std::string lineAfter(const std::string& text, const std::string& head) {
    const size_t at = text.find(head);
    if (at == std::string::npos) return {};
    const size_t start = at + head.size();
    return text.substr(start, text.find('\n', start) - start);
}

class CenterBoot : public testing::Test {
protected:
    // A launch folder with the program linked in and the given content folder.
    void layOut(const std::string& serial, bool payout) {
        ASSERT_TRUE(dir.write("launch/config/ct/platform.ini", kHeadless + serial));
        ASSERT_EQ(symlink(QEL_CENTER_PROGRAM, dir.path("launch/QelCenter").c_str()), 0);
        const std::string content = std::string(QEL_BUILD_DIR) + "/content/nativeDX11";
        if (payout) {
            ASSERT_EQ(symlink(content.c_str(), dir.path("launch/nativeDX11").c_str()), 0);
            return;
        }
        // Everything of the built content but the payout tables.
        ASSERT_TRUE(dir.mkdirs("launch/nativeDX11"));
        for (const char* part : {"system", "sa", "gui", "model"})
            ASSERT_EQ(
                symlink((content + "/" + part).c_str(), dir.path(std::string("launch/nativeDX11/") + part).c_str()), 0);
    }

    testing_fs::TempTree dir;
};

TEST_F(CenterBoot, BootsAgainstTheSimulatedBoardsAndLoadsThePayoutTables) {
    ProgramRun sim;
    ASSERT_TRUE(sim.start(std::string(QEL_BUILD_DIR) + "/tools/board_sim", dir.root(), "board_sim"));
    ASSERT_TRUE(sim.waitForText("export ")) << sim.text();
    const std::string com1 = lineAfter(sim.text(), "COM1 ");
    const std::string com2 = lineAfter(sim.text(), "COM2 ");
    ASSERT_FALSE(com1.empty() || com2.empty()) << sim.text();
    layOut("[serial]\nCOM1=" + com1 + "\nCOM2=" + com2 + "\n", true);

    ProgramRun center;
    ASSERT_TRUE(center.start(QEL_CENTER_PROGRAM, dir.path("launch"), "./QelCenter", {}, {"QEL_SYS_DEBUGGER=off"}));
    for (const char* line :
         {"sQelSerial: COM1 board QELA 1.00", "sQelSerial: COM2 board QELB 1.00", "sQelSystem: boards 1.00 1.00"})
        ASSERT_TRUE(center.waitForText(line)) << line << "\n" << center.text();
    // Alone, the center waits in the link for its satellites; the rest of
    // the boot is the cabinet test's.
    ASSERT_TRUE(center.signal(SIGTERM));
    EXPECT_EQ(center.wait(), 0) << center.text();
    ASSERT_TRUE(sim.signal(SIGTERM));
    EXPECT_EQ(sim.wait(), 0) << sim.text();
}

TEST_F(CenterBoot, WithoutBoardsBothVersionsReadErrorAndTheFlowGoesOn) {
    layOut("[serial]\nCOM1=/nonexistent/qel-com1\nCOM2=/nonexistent/qel-com2\n", true);
    ProgramRun center;
    ASSERT_TRUE(center.start(QEL_CENTER_PROGRAM, dir.path("launch"), "./QelCenter", {}, {"QEL_SYS_DEBUGGER=off"}));
    ASSERT_TRUE(center.waitForText("sQelSystem: boards error error")) << center.text();
    ASSERT_TRUE(center.signal(SIGTERM));
    EXPECT_EQ(center.wait(), 0) << center.text();
}

}  // namespace
