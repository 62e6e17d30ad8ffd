// The program entry's switches and the main system over the program's own
// table, in this process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/sApp.h"
#include "engine/core/VxRegistry.h"
#include "engine/gui/sGUI.h"
#include "game/common/QelBuild.h"
#include "game/common/QelProgram.h"
#include "game/common/cExtLogFile.h"
#include "game/common/sExtArchiveManager.h"
#include "game/common/sExtGUI.h"
#include "game/common/sQelGesture.h"
#include "game/common/sQelMain.h"
#include "game/common/sQelRender.h"
#include "platform/gpu/Device.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"

namespace {

// The center's settings as a value of its own; a default QelBuild, used throughout these tests,
// stands for the satellite.
QelBuild centerBuild() {
    QelBuild b;
    b.mMask = QelBuild::CENTER;
    b.mConfigFolder = "config/ct";
    b.mReadDisplaySwitches = false;
    b.mFps = 60.0f;
    b.mResolution = "1024x768";
    b.mFullScreen = "ON";
    b.mWriteSubPosition = false;
    b.mCorrectSwitch = true;
    b.mFullScreenAtStart = true;
    return b;
}

// A switch counts when its text, with the slash or dash, appears anywhere in an argument and in
// any case: "x-singledisplayy" matches, while "singledisplay" without a mark and the shorter
// "/view" do not.
TEST(QelEntryTest, DisplaySwitchesInAnyArgumentClearTheTwoDisplayFlag) {
    sApp app;
    const QelBuild satellite;
    const struct {
        const char* line;
        bool two;
    } kCases[] = {
        {"/opt/qel/QelSatellite", true},
        {"QelSatellite /SINGLEDISPLAY", false},
        {"QelSatellite /SingleDisplay", false},
        {"QelSatellite x-singledisplayy", false},
        {"QelSatellite /Viewer", false},
        {"/viewer/QelSatellite", false},  // argument 0 counts too
        {"QelSatellite /single", true},
        {"QelSatellite -single /view singledisplay", true},
        {"QelSatellite one two /VIEWER three", false},
    };
    for (const auto& c : kCases) {
        // The flag is read from the line parsed last, so parsing has to come before each check.
        app.parseCommandLine(c.line);
        EXPECT_EQ(readTwoDisplayFlag(satellite), c.two) << c.line;
    }
    // The center reads none and runs on one display.
    app.parseCommandLine("QelCenter");
    // The line holds no switch at all, so the false comes from the center's build settings.
    EXPECT_FALSE(readTwoDisplayFlag(centerBuild()));
}

// The construction step that reads the command line, alone.
const QelSystemRow* devLogStep() {
    // Returns a pointer into the program's own table. Callers pass it on with a count of 1, which
    // makes a table of just this step.
    u32 count = 0;
    const QelSystemRow* table = getQelSystemTable(&count);
    for (u32 i = 0; i < count; ++i)
        if (std::string(table[i].mName) == "DevLog") return &table[i];
    return nullptr;
}

// Unlike the display switches, this one skips argument 0: "/correct/QelCenter" does not set it.
// The satellite ignores it even as a proper argument.
TEST(QelEntryTest, CorrectAfterTheFirstArgumentIsTheCentersOnly) {
    sApp app;
    const QelBuild center = centerBuild();
    const QelBuild satellite;
    const struct {
        const char* line;
        const QelBuild* build;
        bool correct;
    } kCases[] = {
        {"QelCenter /CORRECT", &center, true},        {"QelCenter x/correcty /nodevlog", &center, true},
        {"/correct/QelCenter", &center, false},       {"QelCenter /nodevlog", &center, false},
        {"QelSatellite /correct", &satellite, false},
    };
    for (const auto& c : kCases) {
        app.parseCommandLine(c.line);
        // The command line is read while the main system is constructed, so each case parses its
        // line first and builds a new one.
        sQelMain main(devLogStep(), 1, c.build);
        EXPECT_EQ(main.isCorrectSwitch(), c.correct) << c.line;
        EXPECT_TRUE(isDevLogDisabled()) << "the development log is off with or without /nodevlog";
        EXPECT_STREQ(getDevLogFolder(), "E:\\QEL\\DevLog\\");
    }
}

// The satellite's table with the systems this program has, stepped for a
// few frames; the settings file gets the display defaults.
TEST(QelEntryTest, TheProgramsTableRunsFramesAndWritesTheDisplayDefaults) {
    // Runs the whole table twice, first as the satellite without a debugger, then as the center
    // with one, and compares what each run leaves in the same settings file.
    testing_fs::TempTree dir;
    const std::string ini = dir.root() + "/config.ini";
    ASSERT_TRUE(dir.write("config.ini",
                          std::string("[DISPLAY]\nResolution=640x480\nFullScreen=ON\n[Window]\nMainX=77\nSubX=5\n")));
    // Set before a main system exists, so that the display settings are read from and written to
    // the temporary file.
    VxRegistry::getInstance().setPath(2, ini.c_str(), 0);
    ScopedEnv env;
    // Fixes the debugger answer for the test, because it decides whether the window keys are
    // rewritten.
    env.set("QEL_SYS_DEBUGGER", "off");
    const QelBuild satellite;
    {
        // The satellite's own systems are not in this program.
        u32 satCount = 0;
        const QelSystemRow* satTable = getQelSystemTable(&satCount);
        // The table is constant, so the rows are copied before any is changed. Clearing mpCreate
        // leaves the row in its place but without a system to make.
        std::vector<QelSystemRow> satRows(satTable, satTable + satCount);
        for (QelSystemRow& row : satRows)
            if (row.mBuilds == QelBuild::SATELLITE && row.mKind == QelSystemRow::SYSTEM) row.mpCreate = nullptr;
        sQelMain main(satRows.data(), satCount, &satellite);
        EXPECT_EQ(main.mFps, 30.0f);
        EXPECT_TRUE(main.getFrameWait());
        EXPECT_NE(main.getSystem("sQelRender"), nullptr);
        EXPECT_NE(main.getSystem("sQelUnit"), nullptr);
        EXPECT_NE(main.getSystem("sArea"), nullptr);
        EXPECT_NE(main.getSystem("sShader2"), nullptr);
        EXPECT_NE(main.getSystem("sNetwork"), nullptr);
        // Frame waiting is turned off and the rate raised only after the real values were checked,
        // so the three updates below run without delay.
        main.setFrameWait(false);
        main.mFps = 3000.0f;
        auto* render = static_cast<sQelRender*>(main.getSystem("sQelRender"));
        ASSERT_NE(render->getDevice(), nullptr) << "the device is made with the render system";
        auto* gui = static_cast<sGUI*>(main.getSystem("sExtGUI"));
        ASSERT_NE(gui, nullptr);
        // The base class's instance, the game class's instance and the lookup by name must all
        // give one object; a plain sGUI in its place would fail the type check below.
        EXPECT_EQ(gui, sGUI::getInstance());
        EXPECT_EQ(gui->getDTI(), &sExtGUI::DTI);
        EXPECT_EQ(gui, sExtGUI::getInstance());
        EXPECT_EQ(main.getSystem("sExtArchiveManager"), sExtArchiveManager::getInstance());
        EXPECT_NE(sExtArchiveManager::getInstance(), nullptr);
        EXPECT_NE(sQelGesture::getInstance(), nullptr);
        EXPECT_EQ(main.getSystem("sQelGesture"), sQelGesture::getInstance());
        EXPECT_EQ(gui->getTagCount(), 16384u);
        EXPECT_EQ(gui->mVBSize, 0xC0000u);
        EXPECT_EQ(gui->mIBSize, 0x10000u);
        EXPECT_NE(gui->findWrapPoint(' '), nullptr);
        for (int i = 0; i < 3; ++i) {
            main.update();
            EXPECT_FALSE(render->isFrameOpen()) << "every frame ends within its update";
            EXPECT_EQ(gui->getVertexWrite(), nullptr) << "the GUI buffers are closed with the frame";
        }
        EXPECT_EQ(render->getFrameCounter(), 3u);
        EXPECT_EQ(render->getPresentCount(), 3u);
        EXPECT_EQ(gui->getBufferIndex(), 0u);  // three frames from 0 round to 0
        bool full = false;
        // The display is full screen here although the settings file, checked below, ends up with
        // FullScreen=OFF.
        ASSERT_EQ(render->getDisplay(0).pSwapChain->getFullscreenState(&full, nullptr), platform::gpu::Result::Ok);
        EXPECT_TRUE(full) << "the render system's watch keeps the display in full screen";
    }
    std::string text = dir.read("config.ini");
    // The old values must be replaced (640x480 by 1280x720, MainX 77 by 0, SubX 5 by 1280) and
    // keys the file lacked, such as AntiAlias and MainY, added.
    for (const char* line : {"Resolution=1280x720", "AntiAlias=NONE", "FullScreen=OFF", "VSYNC=ON", "MainX=0",
                             "MainY=0", "SubX=1280", "SubY=0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // Under a debugger the window keys stay as they were.
    ASSERT_TRUE(dir.write(
        "config.ini",
        std::string("[DISPLAY]\nResolution=640x480\nFullScreen=ON\nVSYNC=OFF\n[Window]\nMainX=77\nSubX=5\n")));
    // From here on a debugger counts as attached. The first main system has already ended with its
    // block, so the second starts without it.
    env.set("QEL_SYS_DEBUGGER", "on");
    // The center's own systems are not in this program.
    u32 count = 0;
    const QelSystemRow* table = getQelSystemTable(&count);
    std::vector<QelSystemRow> rows(table, table + count);
    for (QelSystemRow& row : rows)
        if (row.mBuilds == QelBuild::CENTER && row.mKind == QelSystemRow::SYSTEM) row.mpCreate = nullptr;
    const QelBuild center = centerBuild();
    {
        sQelMain main(rows.data(), count, &center);
        EXPECT_EQ(main.mFps, 60.0f);
        EXPECT_TRUE(main.isDebuggerAttached());
    }
    text = dir.read("config.ini");
    // The display keys are rewritten as before, with VSYNC going from OFF to ON, but MainX and
    // SubX keep the 77 and 5 put into the file.
    for (const char* line :
         {"Resolution=1024x768", "AntiAlias=NONE", "FullScreen=ON", "VSYNC=ON", "MainX=77", "SubX=5"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Window keys that were absent are not added either.
    EXPECT_EQ(text.find("MainY"), std::string::npos) << text;
}

}  // namespace
