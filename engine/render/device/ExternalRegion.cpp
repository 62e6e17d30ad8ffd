/*
 * Gives an extra window its own swap chain and target view, so that a picture can be shown outside
 * the main window. The constructor creates the window, installs the window procedure, builds the
 * device objects in resume() and then hands the region to the render system; the destructor takes
 * these steps back in the opposite order. One mutex guards the swap chain against being presented
 * while it is built or released. Windows come from a registered WindowSource, or from sApp if
 * there is none. The window procedure also switches the engine keyboard off during text
 * composition and records that in KeyboardHold.
 */
#include "engine/render/device/ExternalRegion.h"

#include <atomic>

#include "engine/app/sApp.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE_NAMED(nDraw::ExternalRegion, "nDraw::ExternalRegion", nDraw::Buffer, 0);

namespace nDraw {

namespace {

namespace gpu = platform::gpu;
using platform::window::Event;
using platform::window::EventType;
using platform::window::WindowId;

// Marks a window as a region. The window procedure touches the keyboard only if the event's window
// carries this property.
constexpr const char* kRegionProperty = "ExtRgnHandle";

// Null means that the application supplies the windows. Only the pointer is kept, so a source must
// outlive its registration. The release store pairs with the acquire loads: a thread that sees the
// pointer also sees the fields filled in before it was set.
std::atomic<const ExternalRegion::WindowSource*> gSource{nullptr};

// The back end of the region windows and their owner.
platform::window::Backend* hostWindows(WindowId* owner) {
    // Loaded once, so the owner and the back end come from the same source even if another one is
    // set meanwhile.
    if (const ExternalRegion::WindowSource* s = gSource.load(std::memory_order_acquire)) {
        if (owner) *owner = s->owner;
        return s->windows;
    }
    sApp* app = sApp::getInstance();
    if (owner) *owner = app ? app->getMainWindow() : 0;
    return app ? app->getWindowBackend() : nullptr;
}

// Returns 0 if no window could be made. The rectangle is x0, y0, x1, y1, as the size computation
// below shows.
WindowId createWindow(const s32 rect[4], bool activate) {
    const ExternalRegion::WindowSource* s = gSource.load(std::memory_order_acquire);
    if (!s) {
        sApp* app = sApp::getInstance();
        return app ? app->requestExternalRegion(nullptr, rect, activate) : 0;
    }
    if (!s->windows) return 0;
    platform::window::WindowDesc desc;
    desc.title = desc.className = "ExternalRegion";
    desc.x = rect[0];
    desc.y = rect[1];
    // An inverted rectangle gives size 0 instead of a negative one: x from 100 to 420 is 320 wide,
    // x from 100 to 90 is 0.
    desc.clientWidth = rect[2] > rect[0] ? rect[2] - rect[0] : 0;
    desc.clientHeight = rect[3] > rect[1] ? rect[3] - rect[1] : 0;
    desc.owner = s->owner;
    desc.popup = true;
    desc.systemMenu = desc.minimizeBox = desc.closeBox = false;
    const WindowId id = s->windows->createWindow(desc, nullptr, nullptr);
    if (!id) return 0;
    // The window procedure only tests whether the property is there, so any non-null value does; s
    // is known to be non-null at this point.
    s->windows->setProperty(id, kRegionProperty, const_cast<ExternalRegion::WindowSource*>(s));
    s->windows->show(id, activate);
    return id;
}

// The path is chosen by whether a source is set now, not when the window was created. A source
// must therefore not be set or cleared while a region window exists, or the window goes back to
// the wrong side.
void destroyWindow(WindowId id) {
    if (gSource.load(std::memory_order_acquire)) {
        WindowId owner = 0;
        if (platform::window::Backend* windows = hostWindows(&owner)) windows->destroyWindow(id);
    } else if (sApp* app = sApp::getInstance()) {
        app->releaseExternalRegion(id);
    }
}

}  // namespace

void ExternalRegion::setWindowSource(const WindowSource* source) { gSource.store(source, std::memory_order_release); }

// Bit 0: a composition is running. Bit 1: the keyboard was active when it began. So 3 means switch
// it on again at the end, 1 means leave it off, and 0 means no composition.
std::atomic<u32> ExternalRegion::KeyboardHold{0};

u32 ExternalRegion::getImeState() { return KeyboardHold.load(std::memory_order_acquire); }

ExternalRegion::ExternalRegion() : ExternalRegion(nullptr, true) {}

ExternalRegion::ExternalRegion(const s32 rect[4], bool activate) : Buffer(USAGE_RENDER_TARGET) {
    if (rect)
        for (u32 i = 0; i < 4; ++i) mRect[i] = rect[i];
    mWindow = createWindow(mRect, activate);
    // Installed here so that it covers windows from a source and from the application alike.
    if (mWindow)
        if (platform::window::Backend* windows = hostWindows(nullptr))
            windows->setProcedure(mWindow, &externalRegionWindowProc, nullptr);
    resume();
    // Presented from the end of the next frame on, now that it is whole.
    if (sRender* render = sRender::getInstance()) render->addExternalRegion(this);
}

ExternalRegion::~ExternalRegion() {
    // Off the render system's lists first: it presents no more.
    if (sRender* render = sRender::getInstance()) render->removeExternalRegion(this);
    if (mResumeRegistered)
        if (sRender* render = sRender::getInstance()) render->removeResumeBuffer(this);
    mResumeRegistered = 0;
    {
        // A present() in progress finishes before the swap chain goes, and a later present() or
        // resume() sees mClosing and returns. The window is destroyed only after this block,
        // because the swap chain draws into it.
        std::lock_guard<std::mutex> lock(mPresentLock);
        mClosing = true;
        releaseSwapChain();
    }
    if (mWindow) destroyWindow(mWindow);
    mWindow = 0;
    for (s32& r : mRect) r = 0;
}

// The caller must hold mPresentLock; taking it here would deadlock, as std::mutex is not
// recursive. Release runs from the wrapper through the target view to the swap chain, the reverse
// of how resume() builds them. Nulling the pointers makes a repeated call do nothing and lets
// resume() build again.
void ExternalRegion::releaseSwapChain() {
    if (mpView) mpView->release();
    mpView = nullptr;
    if (mpBackBuffer) mpBackBuffer->release();
    mpBackBuffer = nullptr;
    if (mpSwapChain) mpSwapChain->release();
    mpSwapChain = nullptr;
}

// Keeps the window, so a later resume() can attach a new swap chain to it.
void ExternalRegion::releaseDeviceObjects() {
    if (!mWindow) return;
    std::lock_guard<std::mutex> lock(mPresentLock);
    releaseSwapChain();
}

// Builds the swap chain and its views if they are missing. It does nothing without a window, a
// positive size or a device, or in full-screen mode. The test of mpSwapChain is made under the
// lock, so a repeated or concurrent call does not create a second chain.
void ExternalRegion::resume() {
    const sRender* render = sRender::getInstance();
    gpu::Device* device = render ? render->getDevice() : nullptr;
    if (!mWindow || getWidth() <= 0 || getHeight() <= 0 || !device || render->mFullScreen) return;
    std::lock_guard<std::mutex> lock(mPresentLock);
    if (mClosing || mpSwapChain) return;
    gpu::SwapChainDesc sd;
    sd.mode.width = static_cast<u32>(getWidth());
    sd.mode.height = static_cast<u32>(getHeight());
    sd.mode.refreshNumerator = 60;
    sd.mode.refreshDenominator = 1;
    sd.mode.format = gpu::Format::Rgba8Unorm;
    sd.sampleCount = 1;
    sd.sampleQuality = 0;
    sd.bufferCount = 1;
    sd.window = gpu::WindowTarget{hostWindows(nullptr), mWindow};
    sd.windowed = 1;
    sd.flags = 0;
    sRender::checkResult(device->createSwapChain(sd, &mpSwapChain),
                         "pFactory->CreateSwapChain(IRender->getDevice(), &sd, &mpSwapChain)nDraw::ExternalRegion::"
                         "resume() CreateSwapChain");
    // Keeps the graphics layer from reacting to window changes and Alt+Enter on the region by
    // itself.
    if (sMain::getInstance())
        sRender::checkResult(
            device->associateWindow(sd.window, gpu::kAssociateNoWindowChanges | gpu::kAssociateNoAltEnter),
            "pFactory->MakeWindowAssociation()nDraw::ExternalRegion::resume()");
    gpu::Texture* buffer = nullptr;
    sRender::checkResult(mpSwapChain->getBuffer(0, &buffer),
                         "mpSwapChain->GetBuffer(0,__uuidof( ID3D11Texture2D ), (LPVOID*)&pbackbuffer)nDraw::"
                         "ExternalRegion::resume() GetBuffer");
    gpu::ViewDesc view;
    view.format = gpu::Format::Rgba8Unorm;
    view.dimension = gpu::ViewDimension::Texture2D;
    view.firstMip = 0;
    view.mipCount = 1;
    sRender::checkResult(device->createTargetView(buffer, &view, &mpBackBuffer),
                         "IRender->getDevice()->CreateRenderTargetView( pbackbuffer,&rtvdesc, &mpBackBuffer "
                         ")nDraw::ExternalRegion::resume() CreateRenderTargetView");
    // Drops the reference obtained from getBuffer(), which was needed only to create the target
    // view.
    buffer->release();
    mpView = new RenderTargetView(mpBackBuffer, sd.mode.width, sd.mode.height);
}

// Presents with sync interval 0, so it does not wait for the vertical blank. The lock is held for
// the whole call, which makes a release on another thread wait. A region whose device objects are
// released is skipped.
void ExternalRegion::present() {
    std::lock_guard<std::mutex> lock(mPresentLock);
    if (mClosing || !mWindow || !mpSwapChain) return;
    mpSwapChain->present(0, 0);
}

// Close is swallowed by returning 0. The other cases do their extra work and then break, so the
// default procedure still handles the event.
int64_t externalRegionWindowProc(void*, const Event& event) {
    WindowId main = 0;
    platform::window::Backend* windows = hostWindows(&main);
    if (!windows) return 0;
    switch (event.type) {
        case EventType::Activate: {
            // The main window keeps its active caption while a region has
            // the focus.
            const sApp* app = sApp::getInstance();
            const bool inactive = app && !app->isActive();
            // Applies only when the region gains activation (param1 not 0), the main window exists
            // and is not minimized, and the application does not report itself inactive.
            if (event.param1 != 0 && main && !inactive && !windows->isMinimized(main)) {
                Event ncActivate;
                ncActivate.type = EventType::NcActivate;
                ncActivate.param1 = 1;
                windows->send(main, ncActivate);
            }
            break;
        }
        case EventType::Close: return 0;  // a region window stays
        case EventType::CompositionStart: {
            const u32 state = ExternalRegion::KeyboardHold.load(std::memory_order_acquire);
            // A second start without an end in between is ignored. Otherwise it would find mActive
            // already false, store 1 over 3, and the keyboard would stay off after the
            // composition.
            if (windows->getProperty(event.window, kRegionProperty) && !(state & 1)) {
                sKeyboard* keyboard = sKeyboard::getInstance();
                const bool active = keyboard && keyboard->mActive;
                if (keyboard) keyboard->mActive = false;
                ExternalRegion::KeyboardHold.store(1u | (active ? 2u : 0u), std::memory_order_release);
            }
            break;
        }
        case EventType::CompositionEnd: {
            const u32 state = ExternalRegion::KeyboardHold.load(std::memory_order_acquire);
            if (windows->getProperty(event.window, kRegionProperty) && (state & 1)) {
                // Restores what the start recorded: 3 switches the keyboard on, 1 leaves it off.
                // This comes before the word is cleared, so a thread that reads 0 there also sees
                // the restored flag.
                if (sKeyboard* keyboard = sKeyboard::getInstance()) keyboard->mActive = (state & 2) != 0;
                ExternalRegion::KeyboardHold.store(0, std::memory_order_release);
            }
            break;
        }
        default: break;
    }
    return windows->defaultProcedure(event);
}

}  // namespace nDraw
