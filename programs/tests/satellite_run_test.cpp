// The satellite program from power-on to play, end to end: QelSatellite,
// headless, against the board simulator's mechanics board and the link
// harness's host standing in for the center. The center's flag bits then
// close the cabinet. A discovery port of the test's own keeps it apart from
// every other cabinet on the machine.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "programs/tests/ProgramRun.h"
#include "testing/TempTree.h"

using programtest::ProgramRun;

namespace {

const char kSatelliteRunHeadless[] =
    "[window]\nbackend=headless\n[input]\nbackend=headless\n[gpu]\nbackend=null\n[audio]\nbackend=null\n"
    "[net]\nloopback=on\n";

std::string satelliteRunLineAfter(const std::string& text, const std::string& head) {
    const size_t at = text.find(head);
    if (at == std::string::npos) return {};
    const size_t start = at + head.size();
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

TEST(SatelliteRun, FromPowerOnToPlayAndClosedByTheCenter) {
    testing_fs::TempTree dir;
    const unsigned port = programtest::freePort();
    ASSERT_NE(port, 0u);
    const std::string portVariable = "QEL_NET_DISCOVERY_PORT=" + std::to_string(port);

    ProgramRun sim;
    ASSERT_TRUE(
        sim.start(std::string(QEL_BUILD_DIR) + "/tools/board_sim", dir.root(), "board_sim", {"--satellites", "1"}));
    // The simulator names the mechanics board's terminal, then the lamp board's.
    ASSERT_TRUE(sim.waitForText("SAT1 COM2 ")) << sim.text();
    const std::string com1 = satelliteRunLineAfter(sim.text(), "SAT1 COM1 ");
    ASSERT_FALSE(com1.empty()) << sim.text();

    const std::string com2 = satelliteRunLineAfter(sim.text(), "SAT1 COM2 ");
    ASSERT_FALSE(com2.empty()) << sim.text();
    ASSERT_TRUE(dir.write("launch/config/st/platform.ini",
                          kSatelliteRunHeadless + ("[serial]\nCOM1=" + com1 + "\nCOM2=" + com2 + "\n")));
    ASSERT_EQ(symlink(QEL_SATELLITE_PROGRAM, dir.path("launch/QelSatellite").c_str()), 0);
    const std::string content = std::string(QEL_BUILD_DIR) + "/content/nativeDX11";
    ASSERT_EQ(symlink(content.c_str(), dir.path("launch/nativeDX11").c_str()), 0);
    ProgramRun satellite;
    ASSERT_TRUE(satellite.start(QEL_SATELLITE_PROGRAM, dir.path("launch"), "./QelSatellite", {},
                                {"QEL_SYS_DEBUGGER=off", portVariable}));
    ASSERT_TRUE(satellite.waitForText("mechanics board: version", testing_wait::stretched(60000))) << satellite.text();

    // The center comes up once the satellite's board answered, so that the
    // satellite is searching by then: the host waits 600 frames for PCs 2
    // and 3, which never come, then answers for their stations.
    ProgramRun host;
    ASSERT_TRUE(host.start(QEL_LINK_HOST, dir.root(), "link_host",
                           {"--port", std::to_string(port), "--key", "0", "--timeout", "600"}));

    // The host runs its exchange once the satellite has joined and its
    // versions are read; the title waits for the center's bit 7.
    ASSERT_TRUE(host.waitForText("READY", testing_wait::stretched(120000))) << host.text() << "\n" << satellite.text();
    ASSERT_TRUE(host.sendLine("flags 128"));
    ASSERT_TRUE(satellite.waitForText("sQelSystem: stations 0 and 1 running", testing_wait::stretched(120000)))
        << satellite.text();

    // Bit 6 (maintenance reset) and then bit 9 (exit): the countdown, then
    // the program ends by itself with 0.
    ASSERT_TRUE(host.sendLine("flags 64"));
    ASSERT_TRUE(host.sendLine("flags 512"));
    ASSERT_TRUE(satellite.waitForText("sQelSystem: the center closes the cabinet", testing_wait::stretched(60000)))
        << satellite.text();
    EXPECT_EQ(satellite.wait(testing_wait::stretched(60000)), 0) << satellite.text();

    ASSERT_TRUE(host.sendLine("quit"));
    EXPECT_EQ(host.wait(), 0) << host.text();
    ASSERT_TRUE(sim.signal(SIGTERM));
    EXPECT_EQ(sim.wait(), 0) << sim.text();
}
