// The game's render, unit and tool systems, the test-mode text entries and
// the development log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/app/sTool.h"
#include "game/common/cExtLogFile.h"
#include "game/common/cQelLineInfo.h"
#include "game/common/sQelRender.h"
#include "game/common/sQelTool.h"
#include "game/common/sQelUnit.h"
#include "testing/FullRenderFixture.h"
#include "testing/TempTree.h"

using platform::gpu::Format;
using platform::gpu::ModeDesc;
using platform::gpu::Result;

namespace {

// A group without a name of its own gets one made from its number, and the prefix depends on the
// range: 6 and 15 give "SystemGroup" with the number, 32 to 63 give "Group" with the number. From
// 64 on the name is a fixed "undefined", so the pointer can be used for any of these numbers.
TEST(sQelUnitTest, GroupNamesByNumber) {
    sQelUnit units(24, 32);
    const struct {
        u32 group;
        const char* name;
    } kCases[] = {
        {0, "SystemFilter"}, {5, "SystemBaseModel"}, {6, "SystemGroup6"}, {15, "SystemGroup15"}, {16, "Global"},
        {17, "Cockpit"},     {18, "Satellite L"},    {21, "Pause R"},     {31, "Premium"},       {32, "Group32"},
        {63, "Group63"},     {64, "undefined"},      {70, "undefined"},
    };
    for (const auto& c : kCases) EXPECT_STREQ(units.getGroupName(c.group), c.name) << c.group;
}

TEST(sQelToolTest, TheToolSystemIsTheCurrentOneWhileItLives) {
    // The current tool system is one pointer for the whole process. It must be null before the
    // inner scope, is set by the constructor and is null again once the scope has destroyed the
    // object.
    EXPECT_EQ(sToolBase::getInstance(), nullptr);
    {
        sQelTool tool;
        EXPECT_EQ(sToolBase::getInstance(), &tool);
        EXPECT_EQ(tool.getValue(), 0x10000u);
        // A label or hint that was not set reads as an empty string and not as null.
        EXPECT_STREQ(tool.getLabel(3), "");
        EXPECT_STREQ(tool.getHint(3), "");
        tool.beginFrame();
        EXPECT_TRUE(tool.getDTI()->isKindOf(&sTool::DTI));
    }
    EXPECT_EQ(sToolBase::getInstance(), nullptr);
}

TEST(cQelInfoTest, TextIsKeptToOneHundredTwentyEightCharacters) {
    cQelStringInfo info;
    EXPECT_EQ(info.getColor(), 0xFFFFFFFFu);
    EXPECT_EQ(info.getBackgroundColor(), 0xFF000000u);
    EXPECT_FALSE(info.hasBackground());

    const std::string longText(200, 'x');
    // 200 characters go in and the first 128 come back. This setter also turns the background on;
    // the plain set below turns it off again.
    info.setWithBackground(3, 4, longText.c_str(), 0xFF00FF00u, 0xFF112233u);
    EXPECT_EQ(std::string(info.getText()), std::string(128, 'x'));
    EXPECT_TRUE(info.hasBackground());
    EXPECT_EQ(info.getBackgroundColor(), 0xFF112233u);

    // A shorter text has to end the string itself, or the tail of the 128 characters before it
    // would still show.
    info.set(1, 2, "short", 0xFFABCDEFu);
    EXPECT_STREQ(info.getText(), "short");
    EXPECT_FALSE(info.hasBackground());
    EXPECT_EQ(info.getColor(), 0xFFABCDEFu);
    EXPECT_EQ(info.getX(), 1);
    // Exactly 128 characters fit without loss. The temporary string is gone after this statement,
    // so the text read on the next line has to be the object's own copy.
    info.set(0, 0, std::string(128, 'y').c_str(), 0);
    EXPECT_EQ(std::string(info.getText()).size(), 128u);
    info.set(0, 0, nullptr, 0);
    EXPECT_STREQ(info.getText(), "");

    cQelLineInfo line;
    EXPECT_EQ(line.getColor(), 0xFFFFFFFFu);
    EXPECT_EQ(line.getFlag(), 0);
    line.set(10, 20, 300, 0xFF0000FFu, 1);
    EXPECT_EQ(line.getLength(), 300);
    EXPECT_EQ(line.getFlag(), 1);
}

// The switch is one-way for the process: each case runs in a child.
TEST(cExtLogFileTest, WritesNothingOnceTheDevelopmentLogIsOff) {
    testing_fs::TempTree dir;
    const std::string path = dir.root() + "/dev.log";
    // Every path ends in _exit with its own code, so a failure names its step: 2 and 4 for the
    // opens, 3 and 5 for the writes, 6 for the file's content. _exit runs no destructors, so the
    // child leaves the folder object to the parent process.
    auto child = [&] {
        cExtLogFile before;
        if (!before.open(path.c_str(), VxFile::MODE_WRITE_CREATE)) _exit(2);
        if (before.write("abc", 3) != 3) _exit(3);
        before.close();
        disableDevLog();
        cExtLogFile after;
        // With the log off, opening still succeeds and only the write reports 0 bytes, so a caller
        // cannot tell from open that nothing will be stored.
        if (!after.open(path.c_str(), VxFile::MODE_WRITE_OPEN)) _exit(4);
        if (after.write("0123456789", 10) != 0) _exit(5);
        after.close();
        FILE* f = fopen(path.c_str(), "rb");
        char buf[16] = {};
        // The buffer is larger than the three expected bytes, so anything added by the second
        // write would raise the count: all ten digits would make it 13. A file that cannot be
        // opened counts as 0 bytes and also ends in code 6.
        const size_t n = f ? fread(buf, 1, sizeof buf, f) : 0;
        if (f) fclose(f);
        _exit(n == 3 && memcmp(buf, "abc", 3) == 0 ? 0 : 6);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST(cExtLogFileTest, TheFolderKeepsAtMost259BytesAndItsTerminator) {
    const std::string longFolder(300, 'f');
    // The folder is one setting for the process. Of the 300 characters the first 259 stay; the
    // next call replaces them all, and null empties the setting.
    setDevLogFolder(longFolder.c_str());
    EXPECT_EQ(std::string(getDevLogFolder()), std::string(259, 'f'));
    setDevLogFolder("E:\\QEL\\DevLog\\");
    EXPECT_STREQ(getDevLogFolder(), "E:\\QEL\\DevLog\\");
    setDevLogFolder(nullptr);
    EXPECT_STREQ(getDevLogFolder(), "");
}

// The game's render system over a null device of the test's own.
class sQelRenderTest : public rendertest::FullRenderFixture {
protected:
    // The device is picked up from sDevice only after the constructor has run. The added reference
    // keeps it usable by the test apart from the render system, so a test that makes a second
    // system deletes the first, then releases the device and clears both members.
    template <class... Args>
    sQelRender* makeQel(Args... args) {
        auto* made = new sQelRender(args...);
        render = made;
        device = sDevice;
        sDevice = nullptr;
        device->addRef();
        return made;
    }
    // The refresh rate and format are the same for every mode, so modes built here differ in size
    // alone.
    static ModeDesc mode(uint32_t w, uint32_t h) {
        ModeDesc m;
        m.width = w;
        m.height = h;
        m.refreshNumerator = 60;
        m.refreshDenominator = 1;
        m.format = Format::Rgba8Unorm;
        return m;
    }
    // Asks the swap chain itself. The render system's getFullScreen tells what is wanted, which
    // can differ from what the display is doing.
    bool swapChainFullScreen(sQelRender* r) {
        bool full = false;
        EXPECT_EQ(r->getDisplay(0).pSwapChain->getFullscreenState(&full, nullptr), Result::Ok);
        return full;
    }
};

TEST_F(sQelRenderTest, CreationValuesReachTheRenderSystemThenVsyncAndFullScreen) {
    // Settings ask for neither; the game's render system asks for both.
    writeSetting("DISPLAY", "VSYNC", "OFF");
    // Both settings are written before the system is made, so the vertical sync and full screen
    // found on below cannot come from them.
    writeSetting("DISPLAY", "FullScreen", "OFF");
    sQelRender* byMain = makeQel(3u, 0x600000u, 0x200000u, 0x200000u, 0x80000u, 1u, 0u, 574u);
    const u32 kMain[8] = {3, 0x600000, 0x200000, 0x200000, 0x80000, 1, 0, 574};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(byMain->getCreationValues()[i], kMain[i]) << i;
    EXPECT_NE(byMain->getDevice(), nullptr);
    EXPECT_EQ(byMain->getDisplayCount(), 1u);
    EXPECT_EQ(byMain->mCreationFlags, 3u);
    // The values are kept as given, but the sizes in use are derived from them: 0x600000 bytes of
    // draw buffer make two halves of 0x300000, and 0x80000 bytes of index buffer hold 0x40000
    // indices of two bytes.
    EXPECT_EQ(byMain->getDrawBufferSize(), 0x300000u);  // each of the two halves
    EXPECT_EQ(byMain->getTempVertexBufSize(), 0x200000u);
    EXPECT_EQ(byMain->getTempIndexBufSize(), 0x40000u);  // 16-bit indices
    EXPECT_EQ(byMain->getHDR(), 1u);
    EXPECT_EQ(byMain->getAntiAlias(), 0u);
    EXPECT_EQ(byMain->getSceneAttribute(), 574u);
    EXPECT_EQ(byMain->getPresentInterval(), 1u);
    EXPECT_TRUE(byMain->getVSync());
    EXPECT_TRUE(byMain->getFullScreen());
    delete render;
    render = nullptr;
    device->release();
    device = nullptr;

    // Made without arguments, the system brings its own creation values. Its draw buffer of
    // 0x200000 again halves, to 0x100000.
    sQelRender* byRecord = makeQel();
    const u32 kRecord[8] = {2, 0x200000, 0x200000, 0x400000, 0x100000, 2, 0, 574};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(byRecord->getCreationValues()[i], kRecord[i]) << i;
    EXPECT_EQ(byRecord->getDrawBufferSize(), 0x100000u);
    EXPECT_EQ(byRecord->getHDR(), 2u);
}

TEST_F(sQelRenderTest, OnlyAnExactModeNameIsApplied) {
    sQelRender* r = makeQel();
    ASSERT_EQ(r->getResolutionListCount(), 5u) << "the first output's sizes";
    EXPECT_STREQ(r->getResolutionListName(3), "1280x720");
    EXPECT_EQ(r->getResolutionListName(5), nullptr);
    // Starts from a size other than the one selected next, so the change can be seen.
    r->setScreenSize(false, 800, 600, false);
    EXPECT_TRUE(r->selectDisplayMode("1280x720"));
    EXPECT_EQ(r->mBackBufferSize.w, 1280u);
    EXPECT_EQ(r->mBackBufferSize.h, 720u);
    EXPECT_EQ(r->getResolutionIndex(), 3);
    delete render;
    render = nullptr;
    device->release();
    device = nullptr;

    // A list without exactly that name changes nothing. Sizes the display
    // cannot take as a back buffer (width not a multiple of 8, below
    // 640x480) and repeats are not listed.
    sConfig.outputs[0].modes = {mode(1280, 7200), mode(1024, 768), mode(12800, 720),
                                mode(1366, 768),  mode(320, 240),  mode(1024, 768)};
    r = makeQel();
    // Six modes leave three: 1366 is not a multiple of 8, 320x240 is too small and the second
    // 1024x768 is a repeat. What stays is 1280x7200, 1024x768 and 12800x720, in that order, which
    // puts 1024x768 at index 1.
    ASSERT_EQ(r->getResolutionListCount(), 3u);
    r->setScreenSize(false, 800, 600, false);
    const char* const kNames[] = {"1280x720", "1280x72", "1280X720", "1366x768", "320x240", "", nullptr};
    // "1280x720" is the beginning of the listed "1280x7200", so comparing only the length of the
    // asked name would wrongly accept it. A capital X, an empty name and null are refused as well,
    // and the size stays 800x600 each time.
    for (const char* name : kNames) {
        EXPECT_FALSE(r->selectDisplayMode(name)) << (name ? name : "null");
        EXPECT_EQ(r->mBackBufferSize.w, 800u);
        EXPECT_EQ(r->mBackBufferSize.h, 600u);
    }
    EXPECT_TRUE(r->selectDisplayMode("1024x768"));
    EXPECT_EQ(r->mBackBufferSize.w, 1024u);
    EXPECT_EQ(r->mScreenSize.h, 768u);
    EXPECT_EQ(r->getResolutionIndex(), 1);
}

TEST_F(sQelRenderTest, TheWatchTakesTheDisplayBackIntoFullScreen) {
    sQelRender* r = makeQel();
    // Asked for at creation; the first frame's watch switches.
    EXPECT_FALSE(swapChainFullScreen(r));
    r->checkFullScreen();
    EXPECT_TRUE(swapChainFullScreen(r));

    device->takeBackFullscreen(0);  // another program took the display
    // The display must really have left full screen here, or the next check would pass without the
    // watch doing anything.
    ASSERT_FALSE(swapChainFullScreen(r));
    r->checkFullScreen();
    EXPECT_TRUE(swapChainFullScreen(r));

    // Windowed by setting: the watch leaves the window alone.
    r->setScreenSize(false, 1280, 720, false);
    // The switch to a window happens in setScreenSize itself, before the watch runs again.
    EXPECT_FALSE(swapChainFullScreen(r));
    EXPECT_FALSE(r->getFullScreen());
    r->checkFullScreen();
    EXPECT_FALSE(swapChainFullScreen(r));
}

}  // namespace
