// Display modes, the fitting of the screen to the aspect, the display
// options and the device reset, read from the null device's call log and the
// headless windows.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "platform/window/Window.h"
#include "testing/FullRenderFixture.h"

using namespace rendertest;

namespace {

// Takes a render system through changes of size, aspect, refresh rate and full screen, and checks
// what a device reset does with them. The setters collect bits in a reset request; resetDevice()
// carries the request out and clears it, unless the displays cannot present. mModes and mNoOutput
// shape the null device's outputs, so they are set first, then reconfigure() is called, then
// make(). Results are read from the request bits, the order of calls in the device log, and the
// windows of the headless back end.
ModeDesc mode(u32 w, u32 h, u32 rate = 60) {
    ModeDesc m;
    m.width = w;
    m.height = h;
    m.refreshNumerator = rate;
    m.refreshDenominator = 1;
    m.format = Format::Rgba8Unorm;
    return m;
}

class DisplayReset : public FullRenderFixture {
protected:
    NullConfig config() override {
        NullConfig c = defaultNullConfig();
        // An empty mode list means the default configuration, and mNoOutput is then not looked at.
        if (mModes.empty()) return c;
        if (mNoOutput) {
            c.outputs.clear();
            return c;
        }
        c.outputs[0].modes = mModes;
        return c;
    }
    // The base set-up runs first, so that this class's configuration is the one that stays in
    // sConfig.
    void SetUp() override {
        FullRenderFixture::SetUp();
        sConfig = config();
    }
    // Needed after a change to mModes or mNoOutput and before make(), as SetUp() has already built
    // sConfig without them.
    void reconfigure() { sConfig = config(); }

    // A system with its main window in the headless back end at (x, y).
    void makeWindowed(s32 width, s32 height, s32 x = 100, s32 y = 50) {
        platform::window::WindowDesc desc;
        desc.x = x;
        desc.y = y;
        desc.clientWidth = width;
        desc.clientHeight = height;
        source.ownWindows = true;
        source.windows = &windows;
        source.mainWindow = windows.createWindow(desc, nullptr, nullptr);
        make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    }

    // The position of the first logged call of a kind from `from` on; the log
    // size when there is none.
    size_t find(const std::vector<CallRecord>& log, Call call, size_t from = 0) const {
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].call == call) return i;
        // Larger than any real position, so a missing call fails an "earlier than" check. Compare
        // with the log size before using the result as an index.
        return log.size();
    }

    std::vector<ModeDesc> mModes;
    bool mNoOutput = false;
    // A member, so the windows outlive the test body and the tests need not delete the system
    // themselves.
    platform::window::HeadlessBackend windows;
};

TEST_F(DisplayReset, TheScreenIsFittedToTheAspect) {
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    struct Case {
        u32 w, h, aspect, sw, sh;
    };
    // Aspect 1 is 4:3, 2 is 16:9 and 3 is 16:10; 0 and 7 leave the size alone. 1920x1080 at 4:3
    // gives 1080 * 4 / 3 = 1440 wide, while 1280x1024 at 16:9 loses height: 1280 * 9 / 16 = 720.
    // 700 lines would give 1244.4, and the expected width is 1240. 1366x768 keeps its width
    // although 768 * 16 / 9 is 1365.3.
    const Case cases[] = {
        {1920, 1080, 1, 1440, 1080}, {1920, 1080, 3, 1728, 1080}, {1280, 1024, 2, 1280, 720},
        {1280, 700, 2, 1240, 700},   {1366, 768, 2, 1366, 768},   {1920, 1080, 0, 1920, 1080},
        {1024, 768, 1, 1024, 768},   {1000, 1000, 7, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " aspect " << c.aspect);
        render->setAspect(c.aspect);
        // Setting the aspect can raise a request too, so it is cleared before the size is set.
        render->clearResetRequest();
        render->setScreenSize(sRender::Size{c.w, c.h}, false, false);
        EXPECT_EQ(render->mScreenSize.w, c.sw);
        EXPECT_EQ(render->mScreenSize.h, c.sh);
        // The back buffer keeps the whole width asked for; the fitting applies to the screen size.
        EXPECT_EQ(render->mBackBufferSize.w, c.w);
        EXPECT_EQ(render->getResetRequest(), sRender::RESET_SIZE);
    }
}

TEST_F(DisplayReset, TheModeTableKeepsUsableModes) {
    mModes = {mode(1366, 768),  mode(600, 480),       mode(1280, 720),
              mode(1920, 1080), mode(1920, 1080, 50), mode(1280, 720, 50)};
    reconfigure();
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    // Of the six modes 1366x768 and 600x480 are dropped. The other four keep their order, so entry
    // 2 is 1920x1080 at 50 Hz.
    ASSERT_EQ(render->getDisplayModeCount(), 4u);
    EXPECT_STREQ(render->getDisplayMode(0)->mResolution, "1280x720");
    EXPECT_STREQ(render->getDisplayMode(2)->mRefreshRate, "50.00Hz");
    // The lists hold each value once: four modes give two resolutions and two rates.
    ASSERT_EQ(render->getResolutionListCount(), 2u);
    EXPECT_STREQ(render->getResolutionListName(1), "1920x1080");
    EXPECT_EQ(render->getRefreshRateListCount(), 2u);
}

TEST_F(DisplayReset, WithoutAnOutputThreeModesAt60Hz) {
    // This mode is never used. It makes the list non-empty, without which config() would return
    // before it looks at mNoOutput.
    mModes = {mode(1, 1)};
    mNoOutput = true;
    reconfigure();
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    EXPECT_EQ(render->getDisplayCount(), 0u);
    ASSERT_EQ(render->getResolutionListCount(), 3u);
    EXPECT_STREQ(render->getResolutionListName(0), "800x600");
    EXPECT_STREQ(render->getResolutionListName(1), "1024x768");
    EXPECT_STREQ(render->getResolutionListName(2), "1280x720");
    ASSERT_EQ(render->getRefreshRateListCount(), 1u);
    // The index is found from the current rate, so the rate is set to the one in the list.
    render->mRefreshRate = 60.0f;
    EXPECT_EQ(render->getRefreshRateIndex(), 0);
}

TEST_F(DisplayReset, FindingAModeBySizeThenRate) {
    mModes = {mode(640, 480),       mode(1280, 720, 50),  mode(1280, 720, 60),
              mode(1920, 1080, 60), mode(1920, 1080, 75), mode(4096, 2160, 30)};
    reconfigure();
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    struct Case {
        u32 w, h;
        f32 rate;
        u32 mw, mh, mrate;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // The size decides first and the rate second. 55 Hz is 5 away from both 50 and 60, and the
    // earlier mode wins; 72 is 3 from 75 and 12 from 60. The size 70000 is 65904 away from 4096, a
    // distance whose square no longer fits in 32 bits. With the rate counted as 0, 60 is closer
    // than 75.
    const Case cases[] = {
        {1280, 720, 60.0f, 1280, 720, 60},  // exact
        {1280, 720, 50.0f, 1280, 720, 50},  // exact, the other rate
        {1280, 720, 55.0f, 1280, 720, 50},  // the size; the first of two equal rates
        {1920, 1080, 72.0f, 1920, 1080, 75},  // the size, then the closest rate
        {1900, 1000, 60.0f, 1920, 1080, 60},  // the closest size
        // A size far from every mode: its distances do not wrap round.
        {70000, 70000, 60.0f, 4096, 2160, 30},
        {1920, 1080, nan, 1920, 1080, 60},  // a rate that is no number counts as 0
        {1920, 1080, std::numeric_limits<f32>::infinity(), 1920, 1080, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.rate);
        // The rate is not a parameter: findDisplayMode() takes the size and reads the wanted rate
        // from the system.
        render->mRefreshRate = c.rate;
        const sRender::DisplayMode* m = render->findDisplayMode(sRender::Size{c.w, c.h});
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mWidth, c.mw);
        EXPECT_EQ(m->mHeight, c.mh);
        EXPECT_EQ(m->mRefreshNumerator, c.mrate);
    }
}

TEST_F(DisplayReset, OptionsThatChangeNothingRequestNothing) {
    mModes = {mode(1280, 720, 60), mode(1920, 1080, 60), mode(1920, 1080, 50)};
    reconfigure();
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    // Creation leaves a request pending, which would hide whether the options below add anything.
    render->clearResetRequest();
    // The current resolution.
    ASSERT_EQ(render->getResolutionIndex(), 0);
    render->setResolutionIndex(0);
    // Indices 7 and -1 lie outside the list of two resolutions and are ignored, like the current
    // one.
    render->setResolutionIndex(7);
    render->setResolutionIndex(-1);
    EXPECT_EQ(render->getResetRequest(), 0u);
    render->setResolutionIndex(1);
    // The wanted size changes at once; the device itself follows at the next reset.
    EXPECT_EQ(render->mBackBufferSize.w, 1920u);
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_SIZE);

    // A refresh rate while a full-screen switch is pending.
    render->mRefreshRate = 60.0f;
    render->setFullScreen(true);
    ASSERT_NE(render->getResetRequest() & sRender::RESET_FULL_SCREEN, 0u);
    // Index 1 is 50 Hz. It is ignored while the full-screen bit is pending and accepted after
    // resetDevice() has cleared it.
    render->setRefreshRateIndex(1);
    EXPECT_EQ(render->mRefreshRate, 60.0f);
    render->resetDevice();
    render->setRefreshRateIndex(1);
    EXPECT_EQ(render->mRefreshRate, 50.0f);
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_REFRESH_RATE | sRender::RESET_SIZE);
    // Leaving full screen drops the pending mode change.
    render->setFullScreen(false);
    // The request held the refresh rate and the size; the refresh-rate bit is gone and the
    // full-screen bit has joined the size.
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_FULL_SCREEN | sRender::RESET_SIZE);
}

TEST_F(DisplayReset, FullScreenResizesToTheModeAndSetsIt) {
    // Read at creation, so it is written before make().
    writeSetting("DISPLAY", "FullScreen", "on");
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    render->mRefreshRate = 60.0f;
    ASSERT_TRUE(render->mFullScreen);
    // Drops the calls of creation, so the positions below belong to the reset alone.
    device->clearLog();
    render->resetDevice();
    EXPECT_EQ(render->getResetRequest(), 0u);
    const std::vector<CallRecord> log = device->callLog();
    const size_t resize = find(log, Call::ResizeBuffers);
    const size_t target = find(log, Call::ResizeTarget);
    const size_t full = find(log, Call::SetFullscreenState);
    ASSERT_LT(full, log.size());
    // The buffers are resized first, then the target mode is set, then full screen is entered.
    EXPECT_LT(resize, target);
    EXPECT_LT(target, full);
    EXPECT_EQ(log[resize].args[0], 1280u);
    EXPECT_EQ(log[resize].args[1], 720u);
    // Argument 2 of ResizeTarget is the refresh rate, here the 60 Hz set above.
    EXPECT_EQ(log[target].args[2], 60u);
    EXPECT_EQ(log[full].args[0], 1u);
    EXPECT_EQ(device->currentMode(0).width, 1280u);
    // The views, the scene and the frame cache after the swap chain work.
    EXPECT_LT(full, find(log, Call::GetBuffer));
    ASSERT_NE(render->getPrimaryScene(), nullptr);
    EXPECT_EQ(render->getPrimaryScene()->getFlags(), sRender::kDefaultSceneAttribute | 0x40);
    ASSERT_NE(render->mpFrameCacheBuffer, nullptr);
    EXPECT_EQ(render->mpFrameCacheBuffer->getWidth(), 1280u);
    EXPECT_NE(render->getDisplay(0).pBackBuffer, nullptr);
}

TEST_F(DisplayReset, AWindowGetsTheFittedSizeAtItsPlace) {
    makeWindowed(1920, 1080, 100, 50);
    // Aspect 1 is 4:3, so the 1920x1080 client area is to become 1440x1080.
    render->setAspect(1);
    render->resetDevice();
    EXPECT_EQ(render->getResetRequest(), 0u);
    s32 w = 0, h = 0;
    ASSERT_TRUE(windows.getClientSize(source.mainWindow, &w, &h));
    EXPECT_EQ(w, 1440);
    EXPECT_EQ(h, 1080);
    platform::window::Rect r;
    ASSERT_TRUE(windows.getWindowRect(source.mainWindow, &r));
    // The window changes its size but not its corner, which stays at (100, 50).
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_FALSE(windows.isFullScreenStyle(source.mainWindow));
    SwapChainDesc d;
    render->getDisplay(0).pSwapChain->getDesc(&d);
    EXPECT_EQ(d.mode.width, 1440u);
    // The back buffer takes the buffers' size: the picture fills it.
    EXPECT_EQ(render->mBackBufferSize.w, 1440u);
    // The back buffer shrank to 1440 as well, so the picture starts at 0 and leaves no bars at the
    // sides.
    EXPECT_EQ(render->mPresentRect.left, 0);
    EXPECT_EQ(render->mPresentRect.right, 1440);
    EXPECT_EQ(render->getDisplay(0).pBackBuffer->getWidth(), 1440u);
    // A target mode is set for full screen; a window is resized through the back end instead.
    EXPECT_EQ(device->callCount(Call::ResizeTarget), 0u);
}

// A windowed start whose request holds the full-screen switch (what the
// settings' FullScreen=OFF gives) keeps both windows where they were made:
// side by side, never moved to the corner of the desktop.
TEST_F(DisplayReset, AWindowedStartKeepsBothWindowsWhereTheyStand) {
    // Two outputs, one for each window.
    sConfig.outputs.push_back(sConfig.outputs.front());
    platform::window::WindowDesc desc;
    desc.clientWidth = 1280;
    desc.clientHeight = 720;
    desc.x = 40;
    desc.y = 30;
    source.ownWindows = true;
    source.windows = &windows;
    source.mainWindow = windows.createWindow(desc, nullptr, nullptr);
    // 40 + 1280 = 1320: the second window starts where the first one ends.
    desc.x = 1320;
    desc.title = "SubDisplay";
    source.subWindow = windows.createWindow(desc, nullptr, nullptr);
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    ASSERT_EQ(render->getDisplayCount(), 2u);
    ASSERT_FALSE(render->mFullScreen);
    // Switching on and off again ends with mFullScreen false but the full-screen bit still in the
    // request, the state this test needs.
    render->setFullScreen(true);
    render->setFullScreen(false);
    ASSERT_NE(render->getResetRequest() & sRender::RESET_FULL_SCREEN, 0u);
    render->resetDevice();
    const struct {
        u32 window;
        s32 left;
    } cases[] = {{source.mainWindow, 40}, {source.subWindow, 1320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        platform::window::Rect r;
        ASSERT_TRUE(windows.getWindowRect(c.window, &r));
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, 30);
        // The width is checked with the corner: a window may neither move nor be resized.
        EXPECT_EQ(r.right - r.left, 1280);
    }
}

TEST_F(DisplayReset, SharedTexturesComeBackFirstThenViewsSceneAndFrameCache) {
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    // Carries out the request of creation, so that the logged reset below handles the size request
    // alone.
    render->resetDevice();
    // A target of one group shares the device texture of another group's.
    nDraw::Texture* a = new nDraw::Texture(nDraw::Texture::PoolDesc{"A", "t", 64, 64, 1, 1, 7, 2, 0x2});
    // Differs from the first in its group name alone; equal descriptions end up on the same device
    // texture.
    nDraw::Texture* b = new nDraw::Texture(nDraw::Texture::PoolDesc{"B", "t", 64, 64, 1, 1, 7, 2, 0x2});
    // Made without a pool description, so it has a device texture of its own to bring back.
    nDraw::Texture* own = new nDraw::Texture(32, 32, 1, 1, 7, 2, 0, nullptr, nullptr);
    ASSERT_EQ(a->getHandle(), b->getHandle());
    render->requestReset(sRender::RESET_SIZE);
    device->clearLog();
    render->resetDevice();
    const std::vector<CallRecord> log = device->callLog();
    const size_t first = find(log, Call::CreateTexture2D);
    const size_t view = find(log, Call::GetBuffer);
    ASSERT_LT(view, log.size());
    // The shared texture, then the one of its own, then the back buffer.
    EXPECT_EQ(log[first].object, device->objectId(a->getHandle()));
    // A second texture is made before the back buffer is fetched. That is the unshared one.
    EXPECT_EQ(find(log, Call::CreateTexture2D, first + 1) < view, true);
    // Sharing survives the reset: both still have one handle between them.
    EXPECT_EQ(a->getHandle(), b->getHandle());
    // The frame cache is the last texture made.
    size_t last = first;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].call == Call::CreateTexture2D) last = i;
    EXPECT_GT(last, view);
    EXPECT_EQ(log[last].object, device->objectId(render->mpFrameCacheBuffer->getHandle()));
    a->release();
    b->release();
    own->release();
}

TEST_F(DisplayReset, ARequestWaitsWhileTheDisplaysCannotPresent) {
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    device->setOccluded(true);
    // While the output is occluded the reset does nothing: the whole request stays and no scene is
    // made.
    render->resetDevice();
    EXPECT_EQ(render->getResetRequest(), sRender::RESET_AT_CREATION);
    EXPECT_EQ(render->getPrimaryScene(), nullptr);
    // Nor do the options act.
    render->setAspect(2);
    render->setScreenSize(sRender::Size{1920, 1080}, false, false);
    EXPECT_EQ(render->mBackBufferSize.w, 1280u);
    device->setOccluded(false);
    render->resetDevice();
    EXPECT_EQ(render->getResetRequest(), 0u);
    // Keeps the bits the last reset carried out. A reset with nothing pending sets it to 0, as the
    // call below shows.
    EXPECT_EQ(render->mLastResetRequest, sRender::RESET_AT_CREATION);
    EXPECT_NE(render->getPrimaryScene(), nullptr);
    render->resetDevice();
    EXPECT_EQ(render->mLastResetRequest, 0u);
}

TEST_F(DisplayReset, ACapturedFrameCacheIsTakenAgainAfterAReset) {
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    render->resetDevice();
    // Stands for a frame cache that has been captured. The reset makes its texture anew, so the
    // state has to go back from 2 to 1.
    render->mFrameCacheState = 2;
    render->requestReset(sRender::RESET_SCENE);
    render->resetDevice();
    EXPECT_EQ(render->mFrameCacheState, 1u);
}

TEST_F(DisplayReset, TheGammaRampInFullScreenOnly) {
    GammaCaps caps;
    caps.minConverted = 0.1f;
    caps.maxConverted = 0.9f;
    caps.controlPointCount = 5;
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    device->setGammaCaps(0, caps);
    render->resetDevice();
    // The system starts in a window, so the curve is accepted without a call to the output.
    render->applyGammaCurve(1.0f / 2.2f);
    EXPECT_EQ(device->callCount(Call::SetGammaControl), 0u) << "a window sets no ramp";

    render->setFullScreen(true);
    render->resetDevice();
    render->applyGammaCurve(1.0f / 2.2f);
    ASSERT_EQ(device->callCount(Call::SetGammaControl), 1u);
    Output* output = nullptr;
    ASSERT_EQ(device->getOutput(0, &output), Result::Ok);
    auto ramp = std::make_unique<GammaRamp>();
    ASSERT_EQ(output->getGammaControl(ramp.get()), Result::Ok);
    // getOutput() handed out a reference, which is given back once the ramp has been read.
    output->release();
    for (u32 i = 0; i < 5; ++i) {
        // Five control points spread over 0 to 1 give 0, 0.25, 0.5, 0.75 and 1. The curve is
        // scaled into the output's range of 0.1 to 0.9: for 0.5 it is 0.7297 * 0.8 + 0.1, about
        // 0.684.
        const f32 x = static_cast<f32>(i) / 4.0f;
        EXPECT_FLOAT_EQ(ramp->curve[i].red, std::pow(x, 1.0f / 2.2f) * 0.8f + 0.1f) << i;
        EXPECT_EQ(ramp->curve[i].red, ramp->curve[i].blue);
    }
    EXPECT_FLOAT_EQ(ramp->curve[4].green, 0.9f) << "the top of the ramp is the output's maximum";
}

TEST_F(DisplayReset, AGammaWithoutAFiniteInverseIsRefused) {
    make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
    // A known good value, which has to survive each refused one below.
    render->setGamma(2.2f);
    // 1e-39 is positive and finite, but its inverse 1e39 is beyond the largest f32, about 3.4e38,
    // so it is refused like 0.
    for (f32 g : {0.0f, -1.0f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(), 1e-39f}) {
        render->setGamma(g);
        EXPECT_EQ(render->getGamma(), 2.2f) << g;
    }
}

}  // namespace
