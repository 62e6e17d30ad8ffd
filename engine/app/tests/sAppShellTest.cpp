#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxRegistry.h"
#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"
#include "testing/VirtualDisplay.h"
#include "testing/XWindowShot.h"

extern char** environ;

namespace s_app_shell_test {

using platform::window::Event;
using platform::window::EventType;
using platform::window::HeadlessBackend;
using platform::window::WindowId;

class ShellTestMain;

namespace {

using Clock = std::chrono::steady_clock;

// What the test main system does; set before init, read by the frame thread.
struct Script {
    bool backgroundMove = true;
    std::atomic<bool> canClose{true};
    std::atomic<u32> canCloseCalls{0};
    std::atomic<u32> frames{0};
    std::atomic<bool> created{false};
    std::atomic<bool> timedOut{false};
    // Called on the frame thread at the end of the main system's
    // construction, before the shell publishes it.
    std::function<void()> onConstruct;
    // Called on the frame thread after each frame's waitFrame (frame counts
    // from 1).
    std::function<void(ShellTestMain& main, u32 frame)> onFrame;
    // The settings file's [CPU] ShellCount when the main system was deleted.
    std::string countAtDeletion;

    void reset() {
        backgroundMove = true;
        canClose = true;
        canCloseCalls = 0;
        frames = 0;
        created = false;
        timedOut = false;
        onConstruct = nullptr;
        onFrame = nullptr;
        countAtDeletion.clear();
    }
};
Script gScript;

const sApp::EnumValue kShellModes[] = {{"Low", 0}, {"High", 1}, {nullptr, 0}};
const sApp::EnumValue kShellFlags[] = {{"A", 1}, {"B", 2}, {"C", 4}, {nullptr, 0}};

std::string readIni(const char* section, const char* key) {
    return VxRegistry::getInstance().readString(section, key, "<missing>").getText();
}

template <class F>
VxProperty record(VxObject* owner, u32 type, const char* name, F* field) {
    VxProperty p{};
    p.initMember(owner, type, name, field, 0, 0);
    return p;
}

using testing_wait::eventually;

}  // namespace

// A main system that counts its frames, registers one option of each kind
// and answers canClose as the script says.
class ShellTestMain : public sMain {
    VX_DTI_DECLARE(ShellTestMain)

public:
    // A hang guard: a main system still running after this ends itself.
    static constexpr int kTimeoutMs = 2 * testing_wait::kPatienceMs;

    ShellTestMain() {
        sApp* app = sApp::getInstance();
        app->setBackgroundMove(gScript.backgroundMove);
        app->addBoolOption(sApp::GROUP_GRAPHICS, record(this, VX_TYPE_BOOL, "ShellOn", &mOn), nullptr, 0);
        app->addIntOption(sApp::GROUP_CPU, record(this, VX_TYPE_S32, "ShellCount", &mCount), 1, 8, nullptr, 0);
        app->addFloatOption(sApp::GROUP_GAME, record(this, VX_TYPE_F32, "ShellSpeed", &mSpeed), 0.5f, 4.0f, nullptr, 0);
        app->addEnumOption(sApp::GROUP_DISPLAY, record(this, VX_TYPE_U32, "ShellMode", &mMode), kShellModes, nullptr,
                           nullptr, 0);
        if (sApp::Item* flags = app->addOption(sApp::KIND_FLAGS, sApp::GROUP_JOYPAD,
                                               record(this, VX_TYPE_U32, "ShellFlags", &mFlags), nullptr, 0))
            flags->mpValues = kShellFlags;
        mStart = Clock::now();
        if (gScript.onConstruct) gScript.onConstruct();
        gScript.created = true;
    }
    ~ShellTestMain() override { gScript.countAtDeletion = readIni("CPU", "ShellCount"); }

    void update() override {
        sMain::update();
        const u32 frame = ++gScript.frames;
        if (gScript.onFrame) gScript.onFrame(*this, frame);
        if (!gScript.timedOut && Clock::now() - mStart > std::chrono::milliseconds(kTimeoutMs)) {
            gScript.timedOut = true;
            requestExit();
        }
    }

    bool canClose() override {
        ++gScript.canCloseCalls;
        return gScript.canClose;
    }

    bool mOn = true;
    s32 mCount = 2;
    f32 mSpeed = 1.5f;
    u32 mMode = 1;
    u32 mFlags = 5;

private:
    Clock::time_point mStart;
};

VX_DTI_DEFINE_NAMED(ShellTestMain, "ShellTestMain_sAppShellTest", sMain, 0);

namespace {

// Posts an event for a window of the running shell (any thread).
void postTo(WindowId window, EventType type, int64_t param1 = 0) {
    Event e;
    e.type = type;
    e.window = window;
    e.param1 = param1;
    sApp::getInstance()->getWindowBackend()->post(e);
}

// A temporary launch folder with its own config.ini: the process works in
// it for the test (so the single-copy lock is the test's own).
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        gScript.reset();
        ASSERT_NE(getcwd(mFolderBefore, sizeof(mFolderBefore)), nullptr);
        ASSERT_FALSE(mTree.root().empty());
        ASSERT_EQ(chdir(mTree.root().c_str()), 0);
        VxRegistry& registry = VxRegistry::getInstance();
        mPathBefore = registry.getPath();
        registry.setPath(VxRegistry::PATH_EXPLICIT, (mTree.root() + "/config.ini").c_str(), 0);
    }
    void TearDown() override {
        gScript.onFrame = nullptr;
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
        ASSERT_EQ(chdir(mFolderBefore), 0);
    }

    // Hands a headless back end to the shell; the shell owns it.
    HeadlessBackend* headless(sApp& app) {
        auto backend = std::make_unique<HeadlessBackend>();
        HeadlessBackend* h = backend.get();
        app.setWindowBackend(std::move(backend));
        return h;
    }

    void write(const char* section, const char* key, const char* text) {
        ASSERT_TRUE(VxRegistry::getInstance().writeString(section, key, text));
    }

    testing_fs::TempTree mTree;
    std::string mPathBefore;
    char mFolderBefore[PATH_MAX] = {};
};

}  // namespace

// ---- Command line ----

TEST(ShellCommandLine, SplitsAtBlanksOutsideQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"prog \"a b\" c\"d e\"f", {"prog", "a b", "c\"d e\"f"}},
        {"prog \"\"", {"prog", ""}},
        {" \t prog  x\t\ty ", {"prog", "x", "y"}},
        {"prog \"a b", {"prog", "\"a b"}},  // an open quote stays
        {"prog \"\"\"\"", {"prog", "\"\""}},  // only the outer pair goes
        {"prog \"", {"prog", "\""}},  // a single quote is too short to strip
        {"prog a\"b c\"", {"prog", "a\"b c\""}},  // quotes inside stay
        // Shift-JIS pairs stay whole, also with a trail byte that is a letter.
        {"prog \x82\xA0\x82\x61 x", {"prog", "\x82\xA0\x82\x61", "x"}},
        {"", {}},
        {"   ", {}},
    };
    sApp app;
    for (const Case& c : cases) {
        app.parseCommandLine(c.line);
        std::vector<std::string> got;
        for (s32 i = 0; i < sApp::getArgCount(); ++i) got.push_back(sApp::getArg(i));
        EXPECT_EQ(got, c.args) << c.line;
        EXPECT_EQ(sApp::getArg(sApp::getArgCount()), nullptr);
    }
    // Null changes nothing.
    app.parseCommandLine("one two");
    app.parseCommandLine(nullptr);
    EXPECT_EQ(sApp::getArgCount(), 2);
}

TEST(ShellCommandLine, ResponseFileGivesItsFirstLine) {
    testing_fs::TempTree tree;
    ASSERT_TRUE(tree.write("args.txt", "prog -x \"a b\"\r\nsecond line\n"));
    ASSERT_TRUE(tree.write("sjis.txt", std::string("\x82\xA0\x82\x61 y\nz")));
    ASSERT_TRUE(tree.write("nul.txt", std::string("one\0two three", 13)));
    ASSERT_TRUE(tree.write("long.txt", std::string(10000, 'x') + "\nnot this"));
    ASSERT_TRUE(tree.write("empty.txt", ""));
    const std::string root = tree.root();

    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"@" + root + "/args.txt tail", {"prog", "-x", "a b", "tail"}},
        {"  @\"" + root + "/args.txt\" tail", {"prog", "-x", "a b", "tail"}},
        // The rest follows the file's text directly.
        {"@" + root + "/args.txt", {"prog", "-x", "a b"}},
        {"@" + root + "/sjis.txt x", {"\x82\xA0\x82\x61", "y", "x"}},
        {"@" + root + "/nul.txt x", {"one", "x"}},
        {"@" + root + "/long.txt", {std::string(10000, 'x')}},
        {"@" + root + "/empty.txt a", {"a"}},
        // A missing file counts as empty.
        {"@" + root + "/missing.txt a \"b c\"", {"a", "b c"}},
        {"@ a", {"a"}},
        // A folder is no response file either.
        {"@" + root + " a", {"a"}},
    };
    sApp app;
    for (const Case& c : cases) {
        app.parseCommandLine(c.line.c_str());
        std::vector<std::string> got;
        for (s32 i = 0; i < sApp::getArgCount(); ++i) got.push_back(sApp::getArg(i));
        EXPECT_EQ(got, c.args) << c.line;
    }
}

TEST(ShellCommandLine, SwitchesAreFoundWithoutCase) {
    sApp app;
    app.parseCommandLine("prog /MultiDisplay");
    EXPECT_TRUE(sApp::hasArgContaining("/multidisplay"));
    EXPECT_FALSE(sApp::hasArgContaining("-multidisplay"));
    app.shutdown();
    EXPECT_EQ(sApp::getArgCount(), 0);
    EXPECT_FALSE(sApp::hasArgContaining("/multidisplay"));
}

TEST(ShellLanguage, LocaleNamesGiveTheLanguageIndex) {
    struct Case {
        const char* locale;
        s32 index;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", 0}, {"en_US.UTF-8", 1},  {"en_GB", 21}, {"en", 1},          {"es_MX.UTF-8", 23},
        {"es_ES", 3},       {"pt_BR", 20},       {"pt_PT", 9},  {"zh_TW.UTF-8", 7}, {"zh_HK", 8},
        {"zh_CN", 8},       {"nb_NO.UTF-8", 16}, {"nn_NO", 16}, {"no_NO", 16},      {"de_DE@euro", 4},
        {"fr_CA", 2},       {"it_IT", 5},        {"ko_KR", 6},  {"ru_RU", 10},      {"pl_PL", 11},
        {"nl_NL", 12},      {"fi_FI", 13},       {"sv_SE", 14}, {"da_DK", 15},      {"cs_CZ", 17},
        {"hu_HU", 18},      {"sk_SK", 19},       {"tr_TR", 22}, {"ar_EG", 24},      {"th_TH", 25},
        {"el_GR", 26},      {"uk_UA", 27},       {"C", 28},     {"POSIX", 28},      {"C.UTF-8", 28},
        {"", 28},           {nullptr, 28},       {"xx_YY", 28}, {"EN_gb", 21},      {"zh_Hant_TW", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sApp::languageFromLocale(c.locale), c.index) << (c.locale ? c.locale : "(null)");
}

TEST(ShellMemory, EngineCategoriesAreNamed) {
    const u32 countBefore = getAllocatorCategoryCount();
    sApp::nameEngineCategories();
    const char* const expected[] = {"RESOURCE", "SYSTEM", "UNIT",   "AREA", "SOUND",     "PHYSICS",
                                    "NETWORK",  "AI",     "EFFECT", "GUI",  "INSTANCING"};
    for (u32 i = 0; i < 11; ++i) EXPECT_STREQ(getAllocatorCategoryName(10 + i), expected[i]);
    EXPECT_EQ(getAllocatorCategoryCount(), 21u);
    setAllocatorCategoryCount(countBefore);
}

TEST(ShellResolution, TextsParseAndClamp) {
    struct Case {
        const char* text;
        s32 width;
        s32 height;
    };
    const Case cases[] = {
        {"1280x720", 1280, 720},
        {"800", 800, 720},
        {"320x200", 640, 480},
        {"9999x9999", 8192, 8192},
        {"1920 x 1080", 1920, 1080},
        {"WXGA_1366-768", 1366, 768},
        {"1024*768", 1024, 720},  // one run: "1024*768" reads as 1024
        {"", 1280, 720},
        {"x", 1280, 720},
        {"99999999999999999999x5", 8192, 480},
        {"#x#", 640, 480},
        {nullptr, 1280, 720},
    };
    for (const Case& c : cases) {
        s32 w = 0;
        s32 h = 0;
        sApp::parseResolution(c.text, &w, &h);
        EXPECT_EQ(w, c.width) << (c.text ? c.text : "(null)");
        EXPECT_EQ(h, c.height) << (c.text ? c.text : "(null)");
    }
}

// ---- Running headless ----

TEST_F(ShellTest, ScriptedCloseEndsTheProgramAndSavesEverything) {
    write("DISPLAY", "Resolution", "800");
    write("CPU", "ShellCount", "4");
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame == 3) main.mCount = 6;  // changed after the start-up save
        if (frame == 5) postTo(sApp::getInstance()->getMainWindow(), EventType::Close);
    };
    sApp app;
    HeadlessBackend* h = headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    const WindowId main = app.getMainWindow();
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(h->isVisible(main));
    EXPECT_EQ(app.getSubWindow(), 0u);
    s32 w = 0, hgt = 0;
    EXPECT_TRUE(h->getClientSize(main, &w, &hgt));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(hgt, 720);
    EXPECT_FALSE(h->isScreenSaverEnabled());

    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(gScript.timedOut);
    EXPECT_GE(gScript.frames.load(), 5u);
    EXPECT_GE(gScript.canCloseCalls.load(), 1u);
    EXPECT_FALSE(app.isFrameThreadRunning());
    EXPECT_EQ(sMain::getInstance(), nullptr);
    EXPECT_FALSE(h->exists(main));
    EXPECT_EQ(app.getOptionCount(), 0u);

    // Saved on the frame thread after the last frame, before the main system
    // went away.
    EXPECT_EQ(gScript.countAtDeletion, "6");
    EXPECT_EQ(readIni("Window", "MainX"), "32");
    EXPECT_EQ(readIni("Window", "MainY"), "32");
    EXPECT_EQ(readIni("Window", "SubX"), "<missing>");
    EXPECT_EQ(readIni("GRAPHICS", "ShellOn"), "ON");
    EXPECT_EQ(readIni("CPU", "ShellCount"), "6");
    EXPECT_EQ(readIni("GAME", "ShellSpeed"), "1.500000");
    EXPECT_EQ(readIni("DISPLAY", "ShellMode"), "High");
    EXPECT_EQ(readIni("JOYPAD", "ShellFlags"), "A | C");

    app.shutdown();
    EXPECT_TRUE(h->isScreenSaverEnabled());
}

TEST_F(ShellTest, RealWindowsUnderXvfbHaveTheConfiguredClientSize) {
    const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    platform::window::testing_window::VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    ScopedEnv env;
    env.set("DISPLAY", server.display().c_str());
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", "x11");
    env.set("QEL_WINDOW_BACKEND", "sdl");
    write("DISPLAY", "Resolution", "1024x640");
    write("Window", "MainX", "40");
    write("Window", "MainY", "48");
    // Closed once the program runs; the message loop handles it only when
    // run() is called below.
    gScript.onFrame = [](ShellTestMain&, u32 frame) {
        if (frame == 1) postTo(sApp::getInstance()->getMainWindow(), EventType::Close);
    };

    sApp app;
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    platform::window::Backend* windows = app.getWindowBackend();
    ASSERT_NE(windows, nullptr);
    EXPECT_STREQ(windows->name(), "sdl");
    const WindowId main = app.getMainWindow();
    SDL_Window* sdl = platform::window::sdlWindowOf(*windows, main);
    ASSERT_NE(sdl, nullptr);

    // The server maps the window on its own time; read it back once it is.
    XWindowShot shot;
    ASSERT_TRUE(eventually([&] {
        SDL_PumpEvents();
        return takeXWindowShot(sdl, &shot) && shot.viewable && shot.gotImage;
    }));
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 640);
    EXPECT_EQ(shot.imageWidth, 1024);
    EXPECT_EQ(shot.imageHeight, 640);
    // No window manager draws a frame here: the drawing area is the window.
    EXPECT_EQ(shot.rootX, 40);
    EXPECT_EQ(shot.rootY, 48);
    EXPECT_EQ(shot.errors, 0);

    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(gScript.timedOut);
    EXPECT_EQ(readIni("Window", "MainX"), "40");
    EXPECT_EQ(readIni("Window", "MainY"), "48");
}

TEST_F(ShellTest, CloseDuringStartUpIsKeptUntilTheMainSystemExists) {
    // The operator closes the window while the main system is still being
    // built: the close is handled by the message thread before the main
    // system exists, and must still end the program once it does.
    gScript.onConstruct = [] {
        sApp* app = sApp::getInstance();
        auto* windows = static_cast<HeadlessBackend*>(app->getWindowBackend());
        postTo(app->getMainWindow(), EventType::Close);
        // A second event behind it: once both are taken, the close has been
        // handled.
        postTo(app->getMainWindow(), EventType::KeyDown);
        EXPECT_TRUE(eventually([windows] { return windows->queuedEventCount() == 0; }));
    };
    sApp app;
    headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(gScript.timedOut);
    EXPECT_EQ(gScript.canCloseCalls.load(), 1u);
}

TEST_F(ShellTest, CloseRefusedKeepsTheProgramRunning) {
    gScript.canClose = false;
    gScript.onFrame = [](ShellTestMain&, u32 frame) {
        const WindowId main = sApp::getInstance()->getMainWindow();
        if (frame == 3) postTo(main, EventType::Close);
        // Refused: frames go on; the second close is accepted.
        if (frame > 3 && gScript.canCloseCalls == 1 && frame % 50 == 0) {
            gScript.canClose = true;
            postTo(main, EventType::Close);
        }
    };
    sApp app;
    headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(gScript.timedOut);
    EXPECT_EQ(gScript.canCloseCalls.load(), 2u);
    EXPECT_GE(gScript.frames.load(), 50u);
}

TEST_F(ShellTest, MinimisedMainWindowWritesNoPositions) {
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame != 3) return;
        sApp* app = sApp::getInstance();
        static_cast<HeadlessBackend*>(app->getWindowBackend())->setMinimized(app->getMainWindow(), true);
        main.requestExit();  // from the frame thread
    };
    sApp app;
    app.setMultiDisplay(true);
    headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(gScript.timedOut);
    for (const char* key : {"MainX", "MainY", "SubX", "SubY"}) EXPECT_EQ(readIni("Window", key), "<missing>") << key;
    // The options are written all the same.
    EXPECT_EQ(readIni("CPU", "ShellCount"), "2");
}

TEST_F(ShellTest, TwoDisplaysOpenTheSubWindowAndKeepItsPosition) {
    write("Window", "MainX", "100");
    write("Window", "MainY", "50");
    write("Window", "SubX", "900");
    write("Window", "SubY", "40");
    write("DISPLAY", "Resolution", "1024x600");
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame == 2) main.requestExit();
    };
    sApp app;
    HeadlessBackend* h = headless(app);
    app.setMultiDisplay(true);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    const WindowId main = app.getMainWindow();
    const WindowId sub = app.getSubWindow();
    ASSERT_NE(sub, 0u);
    EXPECT_EQ(h->findByTitle("SubDisplay"), sub);
    EXPECT_EQ(h->ownerOf(sub), main);
    EXPECT_TRUE(h->isVisible(sub));
    s32 w = 0, hgt = 0;
    EXPECT_TRUE(h->getClientSize(sub, &w, &hgt));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(hgt, 600);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(readIni("Window", "MainX"), "100");
    EXPECT_EQ(readIni("Window", "MainY"), "50");
    EXPECT_EQ(readIni("Window", "SubX"), "900");
    EXPECT_EQ(readIni("Window", "SubY"), "40");
}

TEST_F(ShellTest, StartFailsWhenAWindowOrTouchCannotBeHad) {
    struct Case {
        const char* what;
        bool multiDisplay;
        std::function<void(HeadlessBackend*)> arrange;
    };
    const Case cases[] = {
        {"main window", false, [](HeadlessBackend* h) { h->failNextCreate(); }},
        {"touch", false, [](HeadlessBackend* h) { h->setTouchFails(true); }},
        {"touch with two displays", true, [](HeadlessBackend* h) { h->setTouchFails(true); }},
        {"no main-system class", false, nullptr},
    };
    for (const Case& c : cases) {
        sApp app;
        app.setMultiDisplay(c.multiDisplay);
        HeadlessBackend* h = headless(app);
        if (c.arrange) c.arrange(h);
        EXPECT_FALSE(
            app.init("Shell test", "Shell test", c.arrange ? &ShellTestMain::DTI : nullptr, sApp::WindowOptions{}))
            << c.what;
        EXPECT_FALSE(app.isFrameThreadRunning()) << c.what;
        EXPECT_EQ(app.run(), 1) << c.what;
    }
    EXPECT_FALSE(gScript.created);  // no main system was ever made
}

TEST_F(ShellTest, InactiveWithoutBackgroundMoveRunsNoFrames) {
    // The first frame tells whether the focus had been given when it ran:
    // a frame run too early is seen however slowly it came.
    static std::atomic<bool> activated;
    static std::atomic<bool> firstFrameAfterActivation;
    activated = false;
    firstFrameAfterActivation = false;
    gScript.backgroundMove = false;
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame == 1) firstFrameAfterActivation = activated.load();
        if (frame == 3) main.requestExit();
    };
    sApp app;
    headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    const WindowId main = app.getMainWindow();
    std::thread user([main] {
        // The main system exists but waits for the focus.
        ASSERT_TRUE(eventually([] { return gScript.created.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a chance to run a frame wrongly
        EXPECT_EQ(gScript.frames.load(), 0u);
        activated = true;
        postTo(main, EventType::ActivateApp, 1);
    });
    EXPECT_EQ(app.run(), 0);
    user.join();
    EXPECT_GE(gScript.frames.load(), 3u);
    EXPECT_TRUE(firstFrameAfterActivation.load());
}

TEST_F(ShellTest, ActivationFollowsTheWindowEvents) {
    std::atomic<int> step{0};
    sApp app;
    HeadlessBackend* h = headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    const WindowId main = app.getMainWindow();
    std::thread user([&] {
        sApp* shell = sApp::getInstance();
        // The message thread takes the events in order: once a caption drag
        // posted after them has begun and ended, the events before it have
        // been handled.
        auto settle = [&] {
            postTo(main, EventType::CaptionButtonDown);
            ASSERT_TRUE(eventually([&] { return shell->isCaptionDrag(); }));
            postTo(main, EventType::HitTest);
            ASSERT_TRUE(eventually([&] { return !shell->isCaptionDrag(); }));
        };
        // The flag turns before the screen saver does: settle before looking
        // at both.
        postTo(main, EventType::ActivateApp, 1);
        settle();
        EXPECT_TRUE(shell->isActive());
        EXPECT_FALSE(h->isScreenSaverEnabled());
        postTo(main, EventType::ActivateApp, 0);
        settle();
        EXPECT_FALSE(shell->isActive());
        EXPECT_TRUE(h->isScreenSaverEnabled());
        // A minimised window does not make the program active.
        h->setMinimized(main, true);
        postTo(main, EventType::NcActivate, 1);
        postTo(main, EventType::Activate, 1);
        settle();
        EXPECT_FALSE(shell->isActive());
        h->setMinimized(main, false);
        postTo(main, EventType::Activate, 1);
        ASSERT_TRUE(eventually([&] { return shell->isActive(); }));
        // Active with the frame shown active: another Activate keeps it.
        postTo(main, EventType::Activate, 2);
        settle();
        EXPECT_TRUE(shell->isActive());
        // Without the active frame it turns the program inactive.
        postTo(main, EventType::NcActivate, 0);
        postTo(main, EventType::Activate, 1);
        ASSERT_TRUE(eventually([&] { return !shell->isActive(); }));
        postTo(main, EventType::CaptionButtonDown);
        ASSERT_TRUE(eventually([&] { return shell->isCaptionDrag(); }));
        postTo(main, EventType::HitTest);
        ASSERT_TRUE(eventually([&] { return !shell->isCaptionDrag(); }));
        step = 1;
        postTo(main, EventType::Close);
    });
    EXPECT_EQ(app.run(), 0);
    user.join();
    EXPECT_EQ(step.load(), 1);
}

TEST_F(ShellTest, RequestsAreServedFromAnyThreadAndOnTheMessageThreadAtOnce) {
    struct Seen {
        WindowId window = 0;
        WindowId stored = 0;
        WindowId owner = 0;
        bool visible = false;
        void* handle = nullptr;
        s32 width = 0;
        s32 height = 0;
        bool gone = false;
        bool cursorHidden = false;
        bool cursorShown = false;
    };
    static Seen seen;
    seen = Seen{};
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame != 2) return;
        sApp* app = sApp::getInstance();
        auto* h = static_cast<HeadlessBackend*>(app->getWindowBackend());
        const s32 rect[4] = {10, 20, 110, 70};
        seen.window = app->requestExternalRegion(&seen.stored, rect, false);
        seen.owner = h->ownerOf(seen.window);
        seen.visible = h->isVisible(seen.window);
        seen.handle = h->getProperty(seen.window, "ExtRgnHandle");
        h->getClientSize(seen.window, &seen.width, &seen.height);
        app->releaseExternalRegion(seen.window);
        seen.gone = eventually([&] { return !h->exists(seen.window); });
        app->setCursorVisible(false);
        seen.cursorHidden = eventually([&] { return !h->isCursorVisible(); });
        app->setCursorVisible(true);
        seen.cursorShown = eventually([&] { return h->isCursorVisible(); });
        main.requestExit();
    };
    sApp app;
    HeadlessBackend* h = headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    const WindowId main = app.getMainWindow();

    // On the message thread (before the loop runs): carried out at once.
    const s32 rect[4] = {0, 0, 64, 32};
    WindowId stored = 0;
    const WindowId region = app.requestExternalRegion(&stored, rect, true);
    ASSERT_NE(region, 0u);
    EXPECT_EQ(stored, region);
    EXPECT_EQ(h->findByTitle("ExternalRegion"), region);
    EXPECT_EQ(h->ownerOf(region), main);
    EXPECT_EQ(h->getProperty(region, "ExtRgnHandle"), &app);
    app.releaseExternalRegion(region);
    EXPECT_FALSE(h->exists(region));
    app.setCursorVisible(false);
    EXPECT_FALSE(h->isCursorVisible());
    app.setCursorVisible(true);
    EXPECT_TRUE(h->isCursorVisible());

    // From the frame thread: served by the loop.
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(gScript.timedOut);
    ASSERT_NE(seen.window, 0u);
    EXPECT_EQ(seen.stored, seen.window);
    EXPECT_EQ(seen.owner, main);
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.handle, &app);
    EXPECT_EQ(seen.width, 100);
    EXPECT_EQ(seen.height, 50);
    EXPECT_TRUE(seen.gone);
    EXPECT_TRUE(seen.cursorHidden);
    EXPECT_TRUE(seen.cursorShown);
}

TEST_F(ShellTest, RegionWindowRequestsFromTwoThreadsAtOnceEachGetTheirOwnWindow) {
    // The frame thread and a second thread ask at the same time, one by each
    // name of the request: the one-slot mailbox serves them one after the
    // other, each caller gets the window of its own rectangle, and both
    // windows go again on the destroy requests.
    struct Seen {
        WindowId window[2] = {};
        WindowId stored[2] = {};
        s32 width[2] = {};
        bool gone = false;
    };
    static Seen seen;
    seen = Seen{};
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame != 2) return;
        sApp* app = sApp::getInstance();
        auto* h = static_cast<HeadlessBackend*>(app->getWindowBackend());
        std::thread other([&] {
            const s32 rect[4] = {0, 0, 40, 10};
            seen.window[1] = app->requestExternalRegion(&seen.stored[1], rect, false);
        });
        const s32 rect[4] = {0, 0, 30, 10};
        seen.window[0] = app->requestRegionWindow(&seen.stored[0], rect, false);
        other.join();
        for (int i = 0; i < 2; ++i) {
            s32 height = 0;
            h->getClientSize(seen.window[i], &seen.width[i], &height);
        }
        app->requestWindowDestroy(seen.window[0]);
        app->releaseExternalRegion(seen.window[1]);
        seen.gone = eventually([&] { return !h->exists(seen.window[0]) && !h->exists(seen.window[1]); });
        main.requestExit();
    };
    sApp app;
    headless(app);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(gScript.timedOut);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(seen.window[i], 0u) << i;
        EXPECT_EQ(seen.stored[i], seen.window[i]) << i;
        EXPECT_EQ(seen.width[i], 30 + 10 * i) << i;
    }
    EXPECT_NE(seen.window[0], seen.window[1]);
    EXPECT_TRUE(seen.gone);
}

TEST_F(ShellTest, RequestsAfterTheLoopEndedDoNotWait) {
    // The main system's destructor still asks for a window while the loop
    // waits for the frame thread; a shell that no longer serves answers 0.
    static WindowId lateWindow = 1;
    lateWindow = 1;
    sApp app;
    headless(app);
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame == 2) main.requestExit();
    };
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    EXPECT_EQ(app.run(), 0);
    std::thread late([&] {
        const s32 rect[4] = {0, 0, 10, 10};
        lateWindow = app.requestExternalRegion(nullptr, rect, true);
        app.releaseExternalRegion(5);
    });
    late.join();
    EXPECT_EQ(lateWindow, 0u);
}

TEST_F(ShellTest, FatalErrorsAreShownOnceTheWindowsExist) {
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        if (frame != 2) return;
        sApp::onFatalError("Broken board", 0);
        main.requestExit();
    };
    sApp app;
    HeadlessBackend* h = headless(app);
    // No window yet: nothing to show a box over (standard error has it).
    sApp::onFatalError("Too early", 0);
    EXPECT_EQ(h->messageBoxCount(), 0u);
    ASSERT_TRUE(app.init("Shell test", "Shell test", &ShellTestMain::DTI, sApp::WindowOptions{}));
    // Once the windows exist a box is shown, main system or not (an error of
    // its construction reaches the operator too).
    sApp::onFatalError("While starting", 0);
    EXPECT_EQ(h->messageBoxCount(), 1u);
    EXPECT_STREQ(h->lastMessageText(), "While starting");
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(h->messageBoxCount(), 2u);
    EXPECT_STREQ(h->lastMessageText(), "Broken board");
    EXPECT_STREQ(h->lastMessageCaption(), "Fatal error.");
}

using ShellDeathTest = ShellTest;

TEST_F(ShellDeathTest, FatalErrorBeforeTheMainSystemEndsWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sApp app;
            VxErrorHandler::fatal("Broken %s", "start");
        },
        ::testing::ExitedWithCode(1), "Broken start");
}

TEST_F(ShellDeathTest, AMainSystemThatCannotBeMadeEndsWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A class record nobody registered: the frame thread cannot find it.
    static VxDTI unregistered("ShellUnregisteredMain_sAppShellTest", &sMain::DTI, sizeof(sMain), 0, 0, 0);
    EXPECT_EXIT(
        {
            sApp app;
            headless(app);
            if (app.init("Shell test", "Shell test", &unregistered, sApp::WindowOptions{})) app.run();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "is not registered");
}

// ---- A second copy (two real processes) ----

namespace {

constexpr const char* kChildRole = "QEL_SHELL_CHILD";
constexpr const char* kChildFolder = "QEL_SHELL_CHILD_FOLDER";

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

pid_t spawnChild(const std::string& role, const std::string& folder, const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {"shell-child", "--gtest_filter=ShellChild.*"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind(kChildRole, 0) == 0 || entry.rfind(kChildFolder, 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back(std::string(kChildRole) + "=" + role);
    env.push_back(std::string(kChildFolder) + "=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The child's exit code, or -1 when it did not exit normally in time.
int waitChild(pid_t pid, int timeoutMs = 2 * testing_wait::kPatienceMs) {
    int status = 0;
    const bool done = eventually(
        [&] {
            const pid_t r = waitpid(pid, &status, WNOHANG);
            return r == pid || r < 0;
        },
        timeoutMs);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Runs only when ShellInstance starts this binary again. The first copy
// runs until the file "close" appears, checks that the second copy called
// its window back, and ends like the program entry does; the second copy
// must not start.
TEST(ShellChild, RunsAShellLikeTheProgramEntry) {
    const char* role = getenv(kChildRole);
    const char* folderText = getenv(kChildFolder);
    if (!role || !folderText) GTEST_SKIP() << "runs only as a child of ShellInstance";
    const std::string folder = folderText;
    const bool first = std::string(role) == "first";
    ASSERT_EQ(chdir(folder.c_str()), 0);
    VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, (folder + "/config.ini").c_str(), 0);

    static std::atomic<bool> restored{false};
    static std::string sFolder;
    sFolder = folder;
    gScript.reset();
    gScript.onFrame = [](ShellTestMain& main, u32 frame) {
        sApp* app = sApp::getInstance();
        auto* h = static_cast<HeadlessBackend*>(app->getWindowBackend());
        if (frame == 1) {
            // The start-up switch came through the process's command line.
            // Whole or not at all: the parent reads it as soon as it is there.
            FILE* f = std::fopen((sFolder + "/ready.part").c_str(), "w");
            if (f) {
                std::fputs(app->getSubWindow() != 0 ? "two displays" : "one display", f);
                std::fclose(f);
                std::rename((sFolder + "/ready.part").c_str(), (sFolder + "/ready").c_str());
            }
        }
        if (h->restoreCount(app->getMainWindow()) > 0) restored = true;
        // The second copy has ended before the parent asks to close, so its
        // call is on its way: wait for it (the hang guard ends a wait for a
        // call that never comes, and the exit code tells).
        if (restored && fileExists(sFolder + "/close")) main.requestExit();
    };

    int code = 1;
    {
        sApp app;
        auto backend = std::make_unique<HeadlessBackend>();
        app.setWindowBackend(std::move(backend));
        if (app.init("Shell child", "Shell child", &ShellTestMain::DTI, sApp::WindowOptions{})) {
            code = app.run();
            if (first && code == 0 && (!restored || gScript.timedOut)) code = 3;
        }
        if (!first && app.getMainWindow() != 0) code = 4;  // the second copy made a window
    }
    std::fflush(stdout);
    std::exit(code);
}

TEST(ShellInstance, ASecondCopyEndsWithCode1WhileTheFirstRuns) {
    testing_fs::TempTree tree;
    ASSERT_FALSE(tree.root().empty());
    const std::string folder = tree.root();

    const pid_t first = spawnChild("first", folder, {"/multidisplay"});
    ASSERT_GT(first, 0);
    const bool ready = eventually([&] { return fileExists(folder + "/ready"); });
    if (!ready) {
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        FAIL() << "the first copy did not start";
    }
    EXPECT_EQ(tree.read("ready"), "two displays");

    const pid_t second = spawnChild("second", folder, {});
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitChild(second), 1);

    ASSERT_TRUE(tree.write("close", ""));
    EXPECT_EQ(waitChild(first), 0);
}

}  // namespace s_app_shell_test
