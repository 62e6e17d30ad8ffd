// The two programs as processes: where they read their settings, which
// folder they run in, what they write into the settings file, one copy per
// folder, the close on SIGTERM and SIGINT, and the cabinet of scripts/run.

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "programs/tests/ProgramRun.h"
#include "testing/TempTree.h"
#include "testing/VirtualDisplay.h"
#include "testing/XRemote.h"

using programtest::ProgramRun;

namespace {

const char kProgramsHeadless[] =
    "[window]\nbackend=headless\n[input]\nbackend=headless\n[gpu]\nbackend=null\n[audio]\nbackend=null\n"
    "[net]\nloopback=on\n[serial]\nCOM1=/nonexistent/qel-com1\nCOM2=/nonexistent/qel-com2\n";

std::string realPath(const std::string& path) {
    char out[PATH_MAX];
    return realpath(path.c_str(), out) ? std::string(out) : std::string();
}

std::string cwdOf(pid_t pid) {
    char out[PATH_MAX];
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), out, sizeof out - 1);
    if (n <= 0) return {};
    out[n] = '\0';
    return out;
}

bool has(const std::string& text, const char* line) { return text.find(line) != std::string::npos; }

class ProgramsTest : public testing::Test {
protected:
    // scripts/run over the built programs, in the folder's "cabinet".
    void startCabinet(ProgramRun& run) {
        ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT},
                              {"QEL_RUN_NO_BUILD=1", std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                               "QEL_CABINET_DIR=" + dir.path("cabinet"), "QEL_RUN_CLOSE_BOUND=60",
                               "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort())}));
        ASSERT_TRUE(run.waitForText("run: cabinet running", programtest::cabinetStartBoundMs())) << run.text();
    }

    void SetUp() override { ASSERT_FALSE(dir.root().empty()); }

    // A launch folder and, apart from it, the program's folder with the
    // program linked in.
    void layOut(const char* configFolder, const char* program, const std::string& extraPlatform = "") {
        launch = dir.path("launch");
        programFolder = dir.path("programs");
        ASSERT_TRUE(
            dir.write(std::string("launch/") + configFolder + "/platform.ini", kProgramsHeadless + extraPlatform));
        ASSERT_TRUE(dir.write(std::string("launch/") + configFolder + "/config.ini",
                              "[DISPLAY]\nResolution=640x480\nFullScreen=ON\nVSYNC=OFF\n[GRAPHICS]\nAntiAlias=MSAA4\n"
                              "[Window]\nMainX=77\nMainY=88\nSubX=5\nSubY=6\n"));
        ASSERT_TRUE(dir.mkdirs("programs"));
        ASSERT_EQ(symlink(program, dir.path(std::string("programs/") + programName(program)).c_str()), 0);
        // The built content, in whichever folder the program runs.
        const std::string content = std::string(QEL_BUILD_DIR) + "/content/nativeDX11";
        ASSERT_EQ(symlink(content.c_str(), dir.path("programs/nativeDX11").c_str()), 0);
        ASSERT_EQ(symlink(content.c_str(), dir.path("launch/nativeDX11").c_str()), 0);
    }
    static std::string programName(const char* path) {
        const std::string p = path;
        return p.substr(p.find_last_of('/') + 1);
    }

    testing_fs::TempTree dir;
    std::string launch;
    std::string programFolder;
};

TEST_F(ProgramsTest, SatelliteReadsItsSettingsInTheLaunchFolderThenRunsInItsOwnFolder) {
    layOut("config/st", QEL_SATELLITE_PROGRAM);
    ProgramRun sat;
    ASSERT_TRUE(
        sat.start(QEL_SATELLITE_PROGRAM, launch, programFolder + "/QelSatellite", {}, {"QEL_SYS_DEBUGGER=off"}));
    ASSERT_TRUE(sat.waitForText("sQelMain: running at 30 frames a second")) << sat.text();
    EXPECT_EQ(cwdOf(sat.pid()), realPath(programFolder));
    const std::string ini = dir.read("launch/config/st/config.ini");
    for (const char* line : {"Resolution=1280x720", "AntiAlias=NONE", "FullScreen=OFF", "VSYNC=ON", "MainX=0",
                             "MainY=0", "SubX=1280", "SubY=0"})
        EXPECT_TRUE(has(ini, line)) << line << "\n" << ini;
    ASSERT_TRUE(sat.signal(SIGTERM));
    EXPECT_EQ(sat.wait(), 0) << sat.text();
}

TEST_F(ProgramsTest, UnderADebuggerTheFolderAndTheWindowKeysStay) {
    layOut("config/st", QEL_SATELLITE_PROGRAM, "[sys]\ndebugger=on\n");
    ProgramRun sat;
    ASSERT_TRUE(sat.start(QEL_SATELLITE_PROGRAM, launch, programFolder + "/QelSatellite", {"/nodevlog"}));
    ASSERT_TRUE(sat.waitForText("sQelMain: running")) << sat.text();
    EXPECT_EQ(cwdOf(sat.pid()), realPath(launch));
    ASSERT_TRUE(sat.signal(SIGINT));
    EXPECT_EQ(sat.wait(), 0) << sat.text();
    const std::string ini = dir.read("launch/config/st/config.ini");
    for (const char* line : {"Resolution=1280x720", "AntiAlias=NONE", "VSYNC=ON", "FullScreen=ON", "MainX=77",
                             "MainY=88", "SubX=5", "SubY=6"})
        EXPECT_TRUE(has(ini, line)) << line << "\n" << ini;
}

TEST_F(ProgramsTest, CenterWritesItsOwnDisplayDefaultsAndRunsAtSixty) {
    layOut("config/ct", QEL_CENTER_PROGRAM);
    ProgramRun center;
    ASSERT_TRUE(
        center.start(QEL_CENTER_PROGRAM, launch, programFolder + "/QelCenter", {"/correct"}, {"QEL_SYS_DEBUGGER=off"}));
    ASSERT_TRUE(center.waitForText("sQelMain: running at 60 frames a second")) << center.text();
    // While it runs: at the close the shell writes the window's place back.
    const std::string ini = dir.read("launch/config/ct/config.ini");
    for (const char* line : {"Resolution=1024x768", "AntiAlias=NONE", "FullScreen=ON", "VSYNC=ON", "MainX=0", "MainY=0",
                             "SubX=5", "SubY=6"})
        EXPECT_TRUE(has(ini, line)) << line << "\n" << ini;
    ASSERT_TRUE(center.signal(SIGTERM));
    EXPECT_EQ(center.wait(), 0) << center.text();
}

TEST_F(ProgramsTest, AWindowedSatelliteWhoseDisplayGoesAwayClosesAsByItsCloseBox) {
    const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    platform::window::testing_window::VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    // Real SDL windows and input on the virtual server.
    layOut("config/st", QEL_SATELLITE_PROGRAM);
    std::string platform = kProgramsHeadless;
    for (const char* area : {"[window]\nbackend=headless", "[input]\nbackend=headless"}) {
        const std::string headless = area;
        platform.replace(platform.find(headless), headless.size(), headless.substr(0, headless.find('=') + 1) + "sdl");
    }
    ASSERT_TRUE(dir.write("launch/config/st/platform.ini", platform));
    ProgramRun sat;
    ASSERT_TRUE(
        sat.start(QEL_SATELLITE_PROGRAM, launch, programFolder + "/QelSatellite", {},
                  {"QEL_SYS_DEBUGGER=off", "DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="}));
    ASSERT_TRUE(sat.waitForText("sQelMain: running")) << sat.text();
    // The settings file as the start left it, then emptied: what the close
    // writes shows that the records were saved.
    ASSERT_TRUE(has(dir.read("launch/config/st/config.ini"), "Resolution=1280x720"));
    ASSERT_TRUE(dir.write("launch/config/st/config.ini", "[DISPLAY]\n"));

    server.stop();
    EXPECT_EQ(sat.wait(), 0) << sat.text();
    EXPECT_TRUE(has(sat.text(), "window: the X display is lost")) << sat.text();
    EXPECT_FALSE(has(sat.text(), "fatal")) << sat.text();
    const std::string ini = dir.read("launch/config/st/config.ini");
    for (const char* line : {"Resolution=", "AntiAlias=", "VSYNC=", "JobThread=", "MainX=", "MainY="})
        EXPECT_TRUE(has(ini, line)) << line << "\n" << ini;
}

// Windowed on a display of the test's own, from a settings file that names
// another size: the center's window is the center's screen from the first
// start on, and its picture reaches every corner of the window.
TEST_F(ProgramsTest, TheCenterWindowIsItsWholeScreenFromTheFirstStart) {
    const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    platform::window::testing_window::VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    XRemote x;
    ASSERT_TRUE(x.open(server.display()));
    layOut("config/ct", QEL_CENTER_PROGRAM);
    std::string platform = kProgramsHeadless;
    for (const char* area : {"[window]\nbackend=headless", "[input]\nbackend=headless", "[gpu]\nbackend=null"}) {
        const std::string from = area;
        const std::string to = from.substr(0, from.find('=') + 1) + (has(area, "gpu") ? "gl" : "sdl");
        platform.replace(platform.find(from), from.size(), to);
    }
    ASSERT_TRUE(dir.write("launch/config/ct/platform.ini", platform));
    ProgramRun center;
    ASSERT_TRUE(center.start(
        QEL_CENTER_PROGRAM, launch, programFolder + "/QelCenter", {},
        {"QEL_SYS_DEBUGGER=off", "DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="}));
    // The center draws on the machine's software renderer: its start (the
    // device, the shaders, the stage) takes some seconds alone and many
    // times that beside the suite's other drawing tests, so its waits take
    // six times the plain bound (within the test's own time-out).
    const int startMs = 6 * testing_wait::kPatienceMs;
    ASSERT_TRUE(center.waitForText("sQelMain: running", startMs)) << center.text();

    unsigned long window = 0;
    ASSERT_TRUE(testing_wait::eventually([&] {
        const std::vector<unsigned long> found = x.windowsOf(center.pid(), "VX RUNTIME");
        window = found.size() == 1 ? found[0] : 0;
        return window != 0;
    }));
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    auto lit = [&](uint32_t px, uint32_t py) {
        const uint8_t* p = &rgba[(size_t{py} * width + px) * 4];
        return p[0] + p[1] + p[2] > 0;
    };
    // Once the first pictures are shown, none of the corners stays black.
    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            if (!x.picture(window, &width, &height, &rgba) || width != 1024 || height != 768) return false;
            return lit(0, 0) && lit(width - 1, 0) && lit(0, height - 1) && lit(width - 1, height - 1);
        },
        startMs))
        << width << "x" << height;
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
    ASSERT_TRUE(center.signal(SIGTERM));
    EXPECT_EQ(center.wait(), 0) << center.text();
}

TEST_F(ProgramsTest, ASecondSatelliteFromOneFolderEndsWithOne) {
    layOut("config/st", QEL_SATELLITE_PROGRAM);
    // Launched from the program's own folder, as the cabinet does.
    ASSERT_TRUE(dir.write("programs/config/st/platform.ini", kProgramsHeadless));
    ProgramRun first;
    ASSERT_TRUE(first.start(QEL_SATELLITE_PROGRAM, programFolder, "./QelSatellite"));
    ASSERT_TRUE(first.waitForText("sQelMain: running")) << first.text();
    ProgramRun second;
    ASSERT_TRUE(second.start(QEL_SATELLITE_PROGRAM, programFolder, "./QelSatellite"));
    EXPECT_EQ(second.wait(), 1) << second.text();
    EXPECT_FALSE(has(second.text(), "sQelMain: running"));
    ASSERT_TRUE(first.signal(SIGTERM));
    EXPECT_EQ(first.wait(), 0) << first.text();
}

TEST_F(ProgramsTest, TheCabinetOfTheRunScriptClosesAllFourOnSigint) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(startCabinet(run));
    // The center's boards answer on the simulator's terminals.
    EXPECT_TRUE(testing_wait::eventually([&] {
        const std::string out = dir.read("cabinet/center/output.log");
        return has(out, "sQelSerial: COM1 board QELA") && has(out, "sQelSerial: COM2 board QELB");
    })) << dir.read("cabinet/center/output.log");
    for (const char* folder : {"st1", "st2", "st3"})
        EXPECT_TRUE(has(dir.read(std::string("cabinet/") + folder + "/output.log"), "running at 30 frames"));
    const pid_t script = run.pid();
    ASSERT_TRUE(run.signal(SIGINT));
    EXPECT_EQ(run.wait(testing_wait::stretched(90000)), 0) << run.text();
    // Each program says who closed it: the script, with SIGTERM.
    const std::string closed = "sQelMain: signal 15 from process " + std::to_string(script) + ": closing";
    for (const char* folder : {"center", "st1", "st2", "st3"}) {
        const std::string out = dir.read(std::string("cabinet/") + folder + "/output.log");
        EXPECT_TRUE(has(out, closed.c_str())) << folder << "\n" << out;
    }
    for (const char* line : {"QelCenter (center) ended with 0", "QelSatellite (st1) ended with 0",
                             "QelSatellite (st2) ended with 0", "QelSatellite (st3) ended with 0", "cabinet closed"})
        EXPECT_TRUE(has(run.text(), line)) << line << "\n" << run.text();
}

// The cabinet of the script links up: the three satellites find and join
// the center over loopback, take their settings and the common block and
// send their station blocks, which the center reports per PC; the center's
// boot goes on past the link to its payout tables and to running. On the
// way no program asks for a resource its archives do not hold.
TEST_F(ProgramsTest, TheCabinetOfTheRunScriptLinksAllThreeSatellites) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(startCabinet(run));
    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            const std::string out = dir.read("cabinet/center/output.log");
            return has(out, "sQelSystem: PC 1 linked") && has(out, "sQelSystem: PC 2 linked") &&
                has(out, "sQelSystem: PC 3 linked") && has(out, "sQelSystem: running");
        },
        testing_wait::stretched(180000)))
        << dir.read("cabinet/center/output.log");
    ASSERT_TRUE(run.signal(SIGINT));
    EXPECT_EQ(run.wait(testing_wait::stretched(90000)), 0) << run.text();
    for (const char* program : {"center", "st1", "st2", "st3"}) {
        const std::string out = dir.read(std::string("cabinet/") + program + "/output.log");
        EXPECT_FALSE(has(out, "not found")) << program << "\n" << out;
    }
}

// Asked for windows without a display, the script says what is missing and
// how to get a virtual one, and starts nothing.
TEST_F(ProgramsTest, TheRunScriptAskedForWindowsWithoutADisplaySaysHowToGetOne) {
    for (const char* display : {"DISPLAY=", "DISPLAY=:98765"}) {
        SCOPED_TRACE(display);
        ProgramRun run;
        ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--window"},
                              {"QEL_RUN_NO_BUILD=1", std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                               "QEL_CABINET_DIR=" + dir.path("cabinet"), display}));
        EXPECT_EQ(run.wait(), 2) << run.text();
        EXPECT_TRUE(has(run.text(), "run: --window needs an X display")) << run.text();
        EXPECT_TRUE(has(run.text(), "DISPLAY=:99 scripts/run --window")) << run.text();
        EXPECT_FALSE(dir.exists("cabinet")) << run.text();
    }
    ProgramRun bad;
    ASSERT_TRUE(bad.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--windows"}, {"QEL_RUN_NO_BUILD=1"}));
    EXPECT_EQ(bad.wait(), 2);
    EXPECT_TRUE(has(bad.text(), "usage: scripts/run [--window]")) << bad.text();
    // Windows asked for a program the cabinet does not have: refused
    // before anything starts.
    ProgramRun unknown;
    ASSERT_TRUE(
        unknown.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--window"},
                      {"QEL_RUN_NO_BUILD=1", "QEL_CABINET_DIR=" + dir.path("cabinet"), "QEL_RUN_WINDOWS=st1 st4"}));
    EXPECT_EQ(unknown.wait(), 2);
    EXPECT_TRUE(has(unknown.text(), "QEL_RUN_WINDOWS names \"st4\"")) << unknown.text();
    EXPECT_FALSE(dir.exists("cabinet")) << unknown.text();
}

// The script against stand-ins: one satellite ignores the close and is
// killed once the bound has passed, and the script says so.
TEST_F(ProgramsTest, TheRunScriptKillsAndReportsAProgramThatOutlivesTheBound) {
    const std::string closes = "#!/bin/sh\ntrap 'exit 0' TERM INT\necho 'sQelMain: running'\n"
                               "while :; do sleep 0.05; done\n";
    const std::string ignores = "#!/bin/sh\ntrap '' TERM INT\necho 'sQelMain: running'\n"
                                "while :; do sleep 0.05; done\n";
    const std::string boards = "#!/bin/sh\necho 'COM1 /nonexistent/a'\necho 'COM2 /nonexistent/b'\n"
                               "for n in 1 2 3; do echo \"SAT$n COM2 /nonexistent/l$n\"; done\n"
                               "for n in 1 2 3; do echo \"SAT$n COM1 /nonexistent/s$n\"; done\n"
                               "trap 'exit 0' TERM INT\nwhile :; do sleep 0.05; done\n";
    ASSERT_TRUE(dir.write("build/programs/QelCenter", closes));
    ASSERT_TRUE(dir.write("build/programs/QelSatellite", ignores));
    ASSERT_TRUE(dir.write("build/tools/board_sim", boards));
    for (const char* f : {"build/programs/QelCenter", "build/programs/QelSatellite", "build/tools/board_sim"})
        ASSERT_EQ(chmod(dir.path(f).c_str(), 0755), 0);
    ProgramRun run;
    ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT},
                          {"QEL_RUN_NO_BUILD=1", "QEL_BUILD_DIR=" + dir.path("build"),
                           "QEL_CABINET_DIR=" + dir.path("cabinet"), "QEL_RUN_CLOSE_BOUND=1"}));
    ASSERT_TRUE(run.waitForText("run: cabinet running", programtest::cabinetStartBoundMs())) << run.text();
    ASSERT_TRUE(run.signal(SIGTERM));
    EXPECT_EQ(run.wait(), 1) << run.text();
    EXPECT_TRUE(has(run.text(), "QelCenter (center) ended with 0")) << run.text();
    for (const char* folder : {"st1", "st2", "st3"}) {
        const std::string killed = std::string("QelSatellite (") + folder + ") did not end within 1 s and was killed";
        EXPECT_TRUE(has(run.text(), killed.c_str())) << run.text();
    }
    EXPECT_TRUE(has(run.text(), "cabinet closed"));
}

}  // namespace
