// Device creation of a whole render system: displays, capabilities, the
// AntiAlias list and the shell options.

#include <cstring>
#include <string>

#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"
#include "platform/window/Window.h"
#include "testing/FullRenderFixture.h"

using namespace rendertest;

namespace {

// Creates a whole render system over the null device and checks what creation and the options
// leave in it. The fixture supplies a configuration with two outputs, and make() turns it into the
// system and its device. Settings, windows and configuration have to be in place before make().
// Sample levels changed on the device afterwards reach the anti-alias list through createCaps()
// and then updateAntiAliasList(), in that order. Setters are judged by the bits they add to the
// reset request, so tests clear the request before they look at it.
class DeviceOptions : public FullRenderFixture {
protected:
    // The second output is a copy of the first, so only its name tells them apart. mVendor is read
    // at the time of the call: a test that changes it has to build the configuration again.
    NullConfig config() override {
        NullConfig c = defaultNullConfig();
        c.outputs.push_back(c.outputs[0]);
        c.outputs[1].name = "NULL2";
        c.adapter.vendorId = mVendor;
        std::snprintf(c.adapter.description, sizeof c.adapter.description, "Test adapter");
        return c;
    }

    std::vector<std::string> antiAliasNames() const {
        std::vector<std::string> out;
        for (u32 i = 0; i < render->getAntiAliasListCount(); ++i) out.push_back(render->getAntiAliasListName(i));
        return out;
    }

    u32 mVendor = 0x1002;
};

}  // namespace

TEST_F(DeviceOptions, CreationOpensTheDeviceOnTheMainWindowOnly) {
    // Has to be written before make(): the present interval of 1 checked below comes from this
    // setting at creation.
    writeSetting("DISPLAY", "VSYNC", "on");
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    EXPECT_EQ(render->mFeatureLevel, 5);
    // Two outputs, but no "SubDisplay" window: one display.
    EXPECT_EQ(render->getDisplayCount(), 1u);
    EXPECT_NE(render->getDisplay(0).pSwapChain, nullptr);
    // Creation leaves its own request pending; it stays so here because nothing calls
    // resetDevice().
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_AT_CREATION);
    EXPECT_EQ(render->getPresentInterval(), 1u);
    EXPECT_FALSE(render->mParallelRendering);
    EXPECT_STREQ(render->getCaps().mAdapterName, "Test adapter");
    EXPECT_EQ(render->getCaps().mFormat, 0x0Fu);
    // Counts 1, 2, 4 and 8 of a colour format have quality levels.
    EXPECT_EQ(render->getCaps().mMultiSample[sRender::Caps::FORMAT_RGBA8], 0x0Fu);
    // With the default vendor id there are no coverage bits, although the multisample bits are all
    // there.
    EXPECT_EQ(render->getCaps().mCoverageSample[sRender::Caps::FORMAT_RGBA8], 0u);
    EXPECT_EQ(render->getRenderFps(), 0.01f);
}

TEST_F(DeviceOptions, ASubDisplayWindowGetsTheSecondOutput) {
    platform::window::HeadlessBackend windows;
    platform::window::WindowDesc desc;
    desc.clientWidth = 800;
    desc.clientHeight = 600;
    // The fixture hands these windows over in make(), so the source is filled in completely first.
    source.ownWindows = true;
    source.windows = &windows;
    source.mainWindow = windows.createWindow(desc, nullptr, nullptr);
    // The title makes the second window the sub display; size and the rest of the description are
    // shared with the main window.
    desc.title = "SubDisplay";
    source.subWindow = windows.createWindow(desc, nullptr, nullptr);
    make();
    EXPECT_EQ(render->getDisplayCount(), 2u);
    EXPECT_EQ(render->getDisplay(1).window.window, source.subWindow);
    EXPECT_NE(render->getDisplay(1).pSwapChain, render->getDisplay(0).pSwapChain);
    EXPECT_EQ(render->mScreenSize.w, 800u);
    EXPECT_EQ(render->mBackBufferSize.h, 600u);
    EXPECT_TRUE(render->canPresent());
    // The back end lives on this test's stack and would be gone before the fixture is torn down.
    // The system that uses its windows is therefore deleted here, and the pointer cleared so that
    // it isn't used again.
    delete render;
    render = nullptr;
}

TEST_F(DeviceOptions, PresentIntervalKeepsZeroToThree) {
    make();
    for (u32 v : {0u, 1u, 3u}) {
        render->setPresentInterval(v);
        EXPECT_EQ(render->getPresentInterval(), v);
    }
    // A value past the range turns into 0; it is not clamped to 3.
    render->setPresentInterval(5);
    EXPECT_EQ(render->getPresentInterval(), 0u);
    // VSync is the same state as the interval: switching it on takes the 0 left by the line above
    // to 1.
    render->setVSync(true);
    EXPECT_EQ(render->getPresentInterval(), 1u);
}

TEST_F(DeviceOptions, TheAntiAliasListFollowsHDRAndTheSampleCounts) {
    make();
    // The float format of HDR 2 lacks 8 samples here; 8-bit colour lacks 4.
    device->setSampleLevels(Format::Rg11B10Float, 8, 0);
    device->setSampleLevels(Format::Rgba8Unorm, 4, 0);
    // The list is built from the capabilities, so these are read from the device again first.
    // Clearing the request last leaves the checks below with what setAntiAlias() asks for.
    render->createCaps();
    render->updateAntiAliasList();
    render->clearResetRequest();
    EXPECT_EQ(antiAliasNames(), (std::vector<std::string>{"NONE", "MSAA2X", "MSAA4X"}));
    // The list has three entries here. The refused value leaves both the mode and the request as
    // they were.
    render->setAntiAlias(3);  // not in the list
    EXPECT_EQ(render->getAntiAlias(), 0u);
    EXPECT_EQ(render->getResetRequest(), 0u);
    render->setAntiAlias(2);
    EXPECT_EQ(render->getAntiAlias(), 2u);
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_ANTIALIAS);

    render->clearResetRequest();
    // setHDR() rebuilds the list itself. It now follows 8-bit colour: 4 samples drop out and 8
    // come back, the reverse of the float format.
    render->setHDR(0);
    EXPECT_EQ(antiAliasNames(), (std::vector<std::string>{"NONE", "MSAA2X", "MSAA8X"}));
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_SCENE);
    render->setHDR(7);
    EXPECT_EQ(antiAliasNames(), (std::vector<std::string>{"NONE"}));
}

TEST_F(DeviceOptions, CoverageModesOfOneVendorReplaceEightSamples) {
    // The vendor id counts at creation, so the configuration is made anew from mVendor before
    // make().
    mVendor = 0x10DE;
    sConfig = config();
    make();
    device->setSampleLevels(Format::Rg11B10Float, 4, 17);
    device->setSampleLevels(Format::Rg11B10Float, 8, 20);
    render->createCaps();
    render->updateAntiAliasList();
    // 4/8, 8/8, 4/16 and 8/16 are above their thresholds; 8/32 is not.
    EXPECT_EQ(render->getCaps().mCoverageSample[sRender::Caps::FORMAT_RG11B10F], 0x0Fu);
    // The four coverage bits of 0x0F give the four CSAA names. MSAA8X is gone although the format
    // still has quality levels for 8 samples.
    EXPECT_EQ(antiAliasNames(),
              (std::vector<std::string>{"NONE", "MSAA2X", "MSAA4X", "CSAA8X", "CSAA8XQ", "CSAA16X", "CSAA16XQ"}));
}

TEST_F(DeviceOptions, TheShellListsThirteenOptionsInOrder) {
    sApp app;
    // Options the shell already holds are skipped by this offset, so the test depends just on
    // those the render system adds.
    const u32 before = app.getOptionCount();
    make();
    struct Expected {
        const char* name;
        u16 group;
        u8 attr;
    };
    const Expected expected[] = {
        {"RenderingThread", sApp::GROUP_CPU, 0},
        {"HDR", sApp::GROUP_GRAPHICS, 1},
        {"AntiAlias", sApp::GROUP_GRAPHICS, 1},
        {"AltAntiAlias", sApp::GROUP_GRAPHICS, 1},
        {"Resolution", sApp::GROUP_DISPLAY, 1},
        {"Aspect", sApp::GROUP_DISPLAY, 1},
        {"DeferredLightingLight", sApp::GROUP_GRAPHICS, 1},
        {"DeferredLightingHDR", sApp::GROUP_GRAPHICS, 1},
        {"RefreshRate", sApp::GROUP_DISPLAY, 1},
        {"SLI", sApp::GROUP_GRAPHICS, 1},
        {"Stereo", sApp::GROUP_GRAPHICS, 1},
        {"FullScreen", sApp::GROUP_DISPLAY, 1},
        {"VSYNC", sApp::GROUP_DISPLAY, 0},
    };
    ASSERT_EQ(app.getOptionCount() - before, 13u);
    // The position in the table is the position in the shell, so a reordered option fails here by
    // name.
    for (u32 i = 0; i < 13; ++i) {
        const sApp::Item* item = app.getOption(before + i);
        EXPECT_STREQ(item->mProperty.getName(), expected[i].name);
        EXPECT_EQ(item->mGroup, expected[i].group) << expected[i].name;
        EXPECT_EQ(item->mAttr, expected[i].attr) << expected[i].name;
    }
    EXPECT_STREQ(app.getGroupNote(sApp::GROUP_GRAPHICS), "Test adapter");

    // Options go through the system's own setters.
    sApp::Item* hdr = app.getOption(before + 1);
    render->clearResetRequest();
    // The text is turned into code 0. The system starts with HDR 2, so this is a real change and
    // asks for a new scene.
    hdr->parseValue("NONE");
    EXPECT_EQ(render->getHDR(), 0u);
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_SCENE);
    sApp::Item* antiAlias = app.getOption(before + 2);
    antiAlias->setInt(3);  // "MSAA8X": in the list for 8-bit colour
    EXPECT_EQ(render->getAntiAlias(), 3u);
    sApp::Item* vsync = app.getOption(before + 12);
    vsync->setBool(true);
    EXPECT_EQ(render->getPresentInterval(), 1u);
    char text[64];
    vsync->formatValue(text, sizeof text);
    EXPECT_STREQ(text, "ON");
    // The system goes first, while the shell that holds its options still exists on the stack.
    delete render;
    render = nullptr;
}

TEST_F(DeviceOptions, PropertiesListTheRenderSystemsState) {
    make();
    VxPropertyList list;
    render->registerProperties(&list);
    VxProperty* fps = list.find(VX_TYPE_F32, "RenderFps");
    ASSERT_NE(fps, nullptr);
    EXPECT_FLOAT_EQ(fps->getF32(), 0.01f);
    VxProperty* interval = list.find(VX_TYPE_U32, "PresentInterval");
    ASSERT_NE(interval, nullptr);
    // Writing the property runs the setter's range rule: 9 is stored as 0, just as
    // setPresentInterval(5) is.
    interval->setU32(9);
    EXPECT_EQ(render->getPresentInterval(), 0u);
    VxProperty* width = list.find(VX_TYPE_U32, "PresentWidth");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->getU32(), render->mScreenSize.w);
    VxProperty* scene = list.find(VX_TYPE_U32, "SceneAttribute");
    ASSERT_NE(scene, nullptr);
    render->clearResetRequest();
    // 0x23E is the value the system starts with, so writing it asks for nothing. 0x23F differs in
    // bit 0 and requests a new scene.
    scene->setU32(0x23E);
    EXPECT_EQ(render->getResetRequest(), 0u);
    scene->setU32(0x23F);
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_SCENE);
    EXPECT_NE(list.find(VX_TYPE_S32, "mDrawBufferPt"), nullptr);
    EXPECT_NE(list.find(VX_TYPE_EVENT, "Begin Cache"), nullptr);
    list.release();
}

// checkResult() is static, so no render system is needed. The exit happens in the death test's
// child process, and the expected text is a regular expression, hence the escaped brackets.
TEST(RenderCreation, AnOutOfMemoryDeviceCallEndsTheProgramWithItsText) {
    EXPECT_EXIT(sRender::checkResult(Result::OutOfMemory, "mpDevice->CreateQuery(&desc, &pinfo->mpStart)"),
                ::testing::ExitedWithCode(1),
                "ERR08 : Memory overrun\\.\\(mpDevice->CreateQuery\\(&desc, &pinfo->mpStart\\)\\)");
}

TEST_F(DeviceOptions, TheClassRecordMakesTheSystemWithItsDefaultSizes) {
    const VxDTI* dti = VxDTI::findByName("sRender");
    ASSERT_NE(dti, nullptr);
    // The registry makes the system without make(), so the fixture's render and device pointers
    // have to be filled in by hand.
    render = static_cast<sRender*>(dti->newInstance());
    ASSERT_NE(render, nullptr);
    device = sDevice;
    sDevice = nullptr;
    // The fixture's pointer gets a reference of its own, beside the one the system holds.
    device->addRef();
    // The three sizes are 1 MiB, 4 MiB and 512 KiB.
    EXPECT_EQ(render->getDrawBufferSize(), 1048576u);
    EXPECT_EQ(render->getTempVertexBufSize(), 4194304u);
    EXPECT_EQ(render->getTempIndexBufSize(), 524288u);
    EXPECT_EQ(render->getHDR(), 2u);
    EXPECT_EQ(render->getAntiAlias(), 0u);
    EXPECT_EQ(render->getSceneAttribute(), 0x23Eu);
    EXPECT_EQ(render->getPresentInterval(), 0u);  // creation bit 3 clear
    EXPECT_TRUE(render->mSRGBEnable);
    EXPECT_TRUE(render->mConnectDrawCall);
    EXPECT_EQ(render->mDisplaySize.w, 1280u);
}
