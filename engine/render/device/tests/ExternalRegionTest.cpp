// External output regions: their swap chains, presents, destruction during
// a present, device resets, and the region windows' procedure.
#include <thread>
#include <vector>

#include "RenderFixture.h"
#include "engine/app/sKeyboard.h"
#include "engine/render/device/ExternalRegion.h"
#include "engine/render/device/TextureView.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"

using namespace rendertest;
using platform::window::Event;
using platform::window::EventType;

namespace {

// Runs each test against a headless window backend with one main window that owns the regions.
// Regions find the backend and that owner through the static window source, so no region can be
// made on these terms before SetUp has registered it.
class ExternalRegions : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        platform::window::WindowDesc desc;
        desc.clientWidth = 640;
        desc.clientHeight = 480;
        main = windows.createWindow(desc, &ExternalRegions::mainProc, this);
        source.windows = &windows;
        source.owner = main;
        // The source is registered by address and lives in the fixture, so both fields are filled
        // in first and TearDown clears the pointer before the fixture goes away.
        nDraw::ExternalRegion::setWindowSource(&source);
    }
    void TearDown() override {
        nDraw::ExternalRegion::setWindowSource(nullptr);
        RenderFixture::TearDown();
    }
    // Keeps just the event types, in order of arrival, so a test can check exactly what reached
    // the main window. The list runs from window creation in SetUp onwards.
    static int64_t mainProc(void* user, const Event& e) {
        static_cast<ExternalRegions*>(user)->mainEvents.push_back(e.type);
        return 0;
    }
    // The arguments are edges, not a size: 100, 50, 420, 290 gives a region of 320 by 240. The
    // caller ends the region with release().
    nDraw::ExternalRegion* make(s32 l, s32 t, s32 r, s32 b, bool activate = true) {
        const s32 rect[4] = {l, t, r, b};
        return new nDraw::ExternalRegion(rect, activate);
    }

    platform::window::HeadlessBackend windows;
    platform::window::WindowId main = 0;
    nDraw::ExternalRegion::WindowSource source;
    std::vector<EventType> mainEvents;
};

TEST_F(ExternalRegions, ARegionPresentsIntoItsOwnWindow) {
    nDraw::ExternalRegion* r = make(100, 50, 420, 290, false);
    ASSERT_NE(r->getWindow(), 0u);
    EXPECT_EQ(windows.ownerOf(r->getWindow()), main);
    EXPECT_TRUE(windows.isVisible(r->getWindow()));
    ASSERT_NE(r->getSwapChain(), nullptr);
    SwapChainDesc d;
    r->getSwapChain()->getDesc(&d);
    EXPECT_EQ(d.mode.width, 320u);
    EXPECT_EQ(d.mode.height, 240u);
    EXPECT_EQ(d.window.window, r->getWindow());
    ASSERT_NE(r->getRenderTargetView(), nullptr);
    EXPECT_EQ(r->getRenderTargetView()->getWidth(), 320u);
    // Construction enters the region in the renderer's resume list, here as its first entry, and
    // release() takes it out again, which the count of 0 at the end confirms.
    EXPECT_EQ(render->getResumeBuffer(0), r);
    const u64 before = device->presentCount();
    r->present();
    EXPECT_EQ(device->presentCount(), before + 1);
    // The id is copied while the region is alive, because the check after release() can no longer
    // ask the region for it.
    const platform::window::WindowId w = r->getWindow();
    r->release();
    EXPECT_FALSE(windows.exists(w));
    EXPECT_EQ(render->getResumeCount(), 0u);
}

TEST_F(ExternalRegions, WithoutASwapChainPresentsDoNothing) {
    struct Case {
        const char* what;
        s32 rect[4];
        bool fullScreen;
        bool window;
    };
    const Case cases[] = {
        {"zero width", {10, 10, 10, 60}, false, true},
        {"zero height", {10, 10, 60, 10}, false, true},
        {"full screen", {0, 0, 64, 64}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is set before the region is constructed. That case has a valid 64 by 64
        // rectangle, so the flag alone accounts for the missing swap chain.
        render->mFullScreen = c.fullScreen;
        nDraw::ExternalRegion* r = new nDraw::ExternalRegion(c.rect, true);
        EXPECT_EQ(r->getWindow() != 0, c.window);
        EXPECT_EQ(r->getSwapChain(), nullptr);
        const u64 before = device->callCount(Call::Present);
        r->present();
        EXPECT_EQ(device->callCount(Call::Present), before);
        // Releasing device objects must also work when there is no swap chain, and release() must
        // still work after it.
        r->releaseDeviceObjects();
        r->release();
    }
    // Cleared again so that the next region lacks a swap chain because of its rectangle, not
    // because of full screen.
    render->mFullScreen = false;
    // The class record's region: the empty rectangle.
    VxObject* o = nDraw::ExternalRegion::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(static_cast<nDraw::ExternalRegion*>(o)->getSwapChain(), nullptr);
    static_cast<nDraw::ExternalRegion*>(o)->release();
}

TEST_F(ExternalRegions, DestructionWaitsForARunningPresent) {
    platform::ManualClock clock(1000);
    platform::installClock(&clock);
    nDraw::ExternalRegion* r = make(0, 0, 32, 32);
    // The log identifies objects by id, so the id is read now, while the swap chain still exists.
    const u32 chain = device->objectId(r->getSwapChain());
    device->setCallDelay(Call::Present, 50);
    std::thread presenting([&] { r->present(); });
    // Returns once the present is inside the delayed device call. The manual clock stands still,
    // so the call stays there until the clock moves by its 50 ms.
    ASSERT_TRUE(device->waitForDelayedCall(10000));
    std::thread destroying([&] { r->release(); });
    clock.advanceMs(50);
    presenting.join();
    destroying.join();
    device->setCallDelay(Call::Present, 0);
    platform::installClock(nullptr);
    // The present ran on a live swap chain, which went after it.
    size_t present = 0, gone = 0;
    const std::vector<CallRecord> log = device->callLog();
    for (size_t i = 0; i < log.size(); ++i) {
        // Positions are stored plus one so that 0 can mean not found: a present at index 0 gives
        // 1. Later matches replace earlier ones, so the last release of the chain is compared.
        if (log[i].call == Call::Present && log[i].object == chain) present = i + 1;
        if (log[i].call == Call::Release && log[i].object == chain) gone = i + 1;
    }
    ASSERT_NE(present, 0u);
    ASSERT_NE(gone, 0u);
    EXPECT_LT(present, gone);
}

TEST_F(ExternalRegions, RegionsSurviveDeviceResets) {
    nDraw::ExternalRegion* r = make(0, 0, 64, 48);
    platform::gpu::SwapChain* before = r->getSwapChain();
    ASSERT_NE(before, nullptr);
    render->releaseDeviceObjects();
    EXPECT_EQ(r->getSwapChain(), nullptr);
    // Between the release and resume() the region has no swap chain, and a present must pass
    // harmlessly. Resuming then rebuilds the chain at the region's own 64 by 48.
    r->present();
    render->resume();
    ASSERT_NE(r->getSwapChain(), nullptr);
    SwapChainDesc d;
    r->getSwapChain()->getDesc(&d);
    EXPECT_EQ(d.mode.width, 64u);
    EXPECT_EQ(r->getRenderTargetView()->getHeight(), 48u);
    r->release();
}

TEST_F(ExternalRegions, TheWindowProcedure) {
    sKeyboard keyboard;
    nDraw::ExternalRegion* r = make(0, 0, 64, 48);
    const platform::window::WindowId w = r->getWindow();

    // A close request leaves the window.
    Event close;
    close.type = EventType::Close;
    windows.send(w, close);
    EXPECT_TRUE(windows.exists(w));

    // Activation keeps the main window's caption active, unless it is
    // minimised.
    Event activate;
    activate.type = EventType::Activate;
    activate.param1 = 1;
    windows.send(w, activate);
    // Comparing the whole list also shows that creating the region sent the main window nothing.
    EXPECT_EQ(mainEvents, std::vector<EventType>{EventType::NcActivate});
    windows.setMinimized(main, true);
    windows.send(w, activate);
    activate.param1 = 0;
    windows.setMinimized(main, false);
    windows.send(w, activate);
    // Each of the two later sends breaks one condition: first param1 is 1 with the main window
    // minimised, then 0 with it restored. Neither adds to the single event.
    EXPECT_EQ(mainEvents.size(), 1u);

    // A composition holds keyboard polling and its end gives back what was
    // there, also when it was off.
    for (bool was : {true, false}) {
        SCOPED_TRACE(was);
        keyboard.mActive = was;
        ASSERT_TRUE(windows.postComposition(w, true));
        Event e;
        // The composition event is queued, and the procedure sees it when it is dispatched. The
        // copy in e is kept to be dispatched a second time below.
        ASSERT_TRUE(windows.waitEvent(&e, 0));
        windows.dispatch(e);
        EXPECT_FALSE(keyboard.mActive);
        EXPECT_EQ(nDraw::ExternalRegion::getImeState(), was ? 3u : 1u);
        // A second start changes nothing.
        windows.dispatch(e);
        // Were the second start to save the polling flag again, it would save the false set by the
        // first: the state would drop from 3 to 1 and the end would leave polling off.
        EXPECT_EQ(nDraw::ExternalRegion::getImeState(), was ? 3u : 1u);
        ASSERT_TRUE(windows.postComposition(w, false));
        ASSERT_TRUE(windows.waitEvent(&e, 0));
        windows.dispatch(e);
        EXPECT_EQ(keyboard.mActive, was);
        EXPECT_EQ(nDraw::ExternalRegion::getImeState(), 0u);
    }
    // Outside a region window nothing is held.
    Event start;
    start.type = EventType::CompositionStart;
    // The procedure recognises a region window by this property. Without it, the same start event
    // that switched polling off above leaves it on.
    windows.removeProperty(w, "ExtRgnHandle");
    // The last loop pass ended with polling off, so it is switched on here; otherwise a hold would
    // not show.
    keyboard.mActive = true;
    windows.send(w, start);
    EXPECT_TRUE(keyboard.mActive);
    r->release();
}

}  // namespace
