// The center program booting against the board simulator program: the
// boards identify themselves, the mechanics settle and align, the payout
// tables load from the built content; and a program whose payout data are
// missing ends with the resource message.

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

// A center alone waits the link's time-out (3600 frames) for the
// satellites before the rest of its boot.
constexpr int kLinkBoundMs = 180000;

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
        const std::string content = QEL_BUILD_DIR "/content/nativeDX11";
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
    ASSERT_TRUE(sim.start(QEL_BUILD_DIR "/tools/board_sim", dir.root(), "board_sim"));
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
    // With no satellite the link numbers the PCs only at its time-out.
    for (const char* line : {"sQelSystem: link data ready", "sQelSystem: mechanics aligned",
                             "sQelPayoutCenter: payout tables loaded", "sQelSystem: running"})
        ASSERT_TRUE(center.waitForText(line, kLinkBoundMs)) << line << "\n" << center.text();
    ASSERT_TRUE(center.signal(SIGTERM));
    EXPECT_EQ(center.wait(), 0) << center.text();
    ASSERT_TRUE(sim.signal(SIGTERM));
    EXPECT_EQ(sim.wait(), 0) << sim.text();
}

TEST_F(CenterBoot, MissingPayoutDataEndTheProgramWithTheResourceMessage) {
    // No boards either: the boot goes on once both links have failed.
    layOut("[serial]\nCOM1=/nonexistent/qel-com1\nCOM2=/nonexistent/qel-com2\n", false);
    ProgramRun center;
    ASSERT_TRUE(center.start(QEL_CENTER_PROGRAM, dir.path("launch"), "./QelCenter", {}, {"QEL_SYS_DEBUGGER=off"}));
    EXPECT_EQ(center.wait(kLinkBoundMs), 1) << center.text();
    EXPECT_NE(center.text().find("sQelSystem: boards error error"), std::string::npos) << center.text();
    EXPECT_NE(center.text().find("リソースが読み込めませんでした [ct\\payout\\roulette]"), std::string::npos)
        << center.text();
}

}  // namespace
