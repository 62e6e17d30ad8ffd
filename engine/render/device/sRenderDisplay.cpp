// The render system's display modes, screen size and device reset: the
// mode table of the first output, the fitting of the screen to the aspect,
// the display options, and the reset that applies them between two frames.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/device/Buffer.h"
#include "engine/render/device/ExternalRegion.h"
#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/device/sRenderLists.h"
#include "platform/gpu/Device.h"
#include "platform/window/Window.h"

using platform::gpu::Result;

namespace {

using namespace platform::gpu;

// Width and height pairs for a system without an output. Each width divides by 8 and each size is
// at least 640x480, so the table keeps the rule that the output's own modes are filtered by.
constexpr u32 kFallbackModes[3][2] = {{800, 600}, {1024, 768}, {1280, 720}};

// This text is also the key by which rates are compared, so two rates that agree to two decimals
// count as one: 60000/1001 gives "59.94Hz". Taking the array by reference keeps sizeof at 16
// instead of a pointer's size.
void rateText(char (&out)[16], f32 rate) { std::snprintf(out, sizeof out, "%.2fHz", static_cast<f64>(rate)); }

// The test subtracts instead of adding, so it can't overflow itself; a sum past the top stays at
// the largest u64.
u64 saturatingAdd(u64 a, u64 b) { return a > ~0ull - b ? ~0ull : a + b; }

// Taking the smaller from the larger avoids unsigned wrap. The difference fits 32 bits, so its
// square fits 64.
u64 square(u32 a, u32 b) {
    const u64 d = a > b ? a - b : b - a;
    return d * d;
}

// The score of a mode for a size and rate: size first, rate second; in 64
// bits with the rate term saturated, so distant sizes never wrap round.
u64 modeScore(const sRender::DisplayMode& m, sRender::Size size, f32 rate) {
    // A lower score is better. Being one pixel off in one direction adds 1 << 8 = 256, as much as
    // a rate that is 8 Hz off (4 * 8 * 8). An 8-pixel step adds 64 << 8 = 16384, which equals 64
    // Hz.
    const u64 sizeTerm = saturatingAdd(square(m.mWidth, size.w), square(m.mHeight, size.h));
    // A term above 2^56 - 1 would lose its top bits in the shift and look near again, so it goes
    // to the maximum.
    const u64 scaled = sizeTerm > (~0ull >> 8) ? ~0ull : sizeTerm << 8;
    const f64 dr = static_cast<f64>(m.mRate) - static_cast<f64>(rate);
    const f64 rateTerm = 4.0 * dr * dr;
    // Converting a NaN or an out-of-range f64 to an integer is undefined, so both are caught first
    // and get the cap. The cast truncates: rates less than 0.5 Hz apart score 0.
    const u64 r = std::isfinite(rateTerm) && rateTerm < 4294967295.0 ? static_cast<u64>(rateTerm) : 0xFFFFFFFFull;
    return saturatingAdd(scaled, r);
}

}  // namespace

// ---- The shell's view ----

void sRender::View::getDisplayRect(s32 rect[4]) const {
    // resetDevice() computes this rectangle as its last step, so between a size change and the
    // next reset it still describes the old layout.
    const Rect& r = mpRender->mPresentRect;
    rect[0] = r.left;
    rect[1] = r.top;
    rect[2] = r.right;
    rect[3] = r.bottom;
}

// The render size is the area after fitting to the aspect, while getScreenSize() below gives the
// back buffer around it. With a 4:3 aspect in 1280x720 this returns 960x720.
void sRender::View::getRenderSize(u32* width, u32* height) const {
    *width = mpRender->mScreenSize.w;
    *height = mpRender->mScreenSize.h;
}

bool sRender::View::isFullScreen() const { return mpRender->mFullScreen; }

void sRender::View::getScreenSize(u32* width, u32* height) const {
    *width = mpRender->mBackBufferSize.w;
    *height = mpRender->mBackBufferSize.h;
}

// Records the wish and raises reset requests; swap chains and windows don't change until
// resetDevice() runs. The qualified call binds straight to sRender's own function.
void sRender::View::setScreenSize(u32 width, u32 height, bool fullScreen, bool force) {
    mpRender->sRender::setScreenSize(Size{width, height}, fullScreen, force);
}

void sRender::View::resetDevice() { mpRender->resetDevice(); }

// ---- Display modes ----

void sRender::createDisplayModeInfo() {
    // Rebuilding the table invalidates pointers handed out earlier by getDisplayMode() and
    // findDisplayMode(), since they point into this vector.
    OptionLists& l = *mpLists;
    std::vector<DisplayMode>& modes = l.mModes;
    modes.clear();
    Output* output = nullptr;
    // If no swap chain exists, or it yields no output, the pointer stays null and the fallback
    // modes fill the table.
    if (mDisplayNum > 0 && mDisplay[0].pSwapChain) mDisplay[0].pSwapChain->getContainingOutput(&output);
    auto add = [&](u32 w, u32 h, u32 numerator, u32 denominator, u32 format, u32 scanline, u32 scaling) {
        DisplayMode m{};
        std::snprintf(m.mResolution, sizeof m.mResolution, "%ux%u", w, h);
        // A zero denominator would divide by zero; such a mode gets rate 0 and the text "0.00Hz".
        // The exact fraction is kept as well, because the reset hands it back to the swap chain.
        m.mRate = denominator ? static_cast<f32>(numerator) / static_cast<f32>(denominator) : 0.0f;
        rateText(m.mRefreshRate, m.mRate);
        m.mWidth = w;
        m.mHeight = h;
        m.mFormat = format;
        m.mRefreshNumerator = numerator;
        m.mRefreshDenominator = denominator;
        m.mScanlineOrdering = scanline;
        m.mScaling = scaling;
        modes.push_back(m);
    };
    if (output) {
        uint32_t count = 0;
        // The list is fetched in two calls: with a null array the first one yields the count
        // alone, and the second fills an array of that size.
        checkResult(output->getDisplayModeList(Format::Rgba8Unorm, &count, nullptr),
                    "poutput->GetDisplayModeList( format , flags , &modenum, NULL)createDisplayModeInfo() "
                    "GetDisplayModeList NULL");
        std::vector<ModeDesc> list(count);
        if (count)
            checkResult(output->getDisplayModeList(Format::Rgba8Unorm, &count, list.data()),
                        "poutput->GetDisplayModeList( format, flags, &modenum, pmode)createDisplayModeInfo() "
                        "GetDisplayModeList pmode");
        // The second call may write count again, so the loop is bounded both by it and by the
        // entries really allocated.
        for (uint32_t i = 0; i < count && i < list.size(); ++i) {
            const ModeDesc& m = list[i];
            // A width of 1366 leaves 6 over when divided by 8 and is dropped, while 1360 stays.
            if (m.width % 8 != 0 || m.width < 640 || m.height < 480) continue;
            add(m.width, m.height, m.refreshNumerator, m.refreshDenominator, static_cast<u32>(m.format),
                static_cast<u32>(m.scanlineOrder), static_cast<u32>(m.scaling));
        }
        output->release();
    } else {
        for (const auto& s : kFallbackModes) add(s[0], s[1], 60, 1, static_cast<u32>(Format::Rgba8Unorm), 0, 0);
    }

    // The lists: distinct texts in order of first appearance.
    u32 n = 0, r = 0;
    // Modes that differ in rate alone share one resolution entry: 1280x720 at 60 and at 59.94 Hz
    // gives one resolution and two rates. When a list is full, later texts are left out of it, but
    // their modes remain in the table.
    for (const DisplayMode& m : modes) {
        bool seen = false;
        for (u32 i = 0; i < n && !seen; ++i) seen = std::strcmp(l.mResolutionNames[i], m.mResolution) == 0;
        if (!seen && n < kResolutionListSize) {
            std::snprintf(l.mResolutionNames[n], sizeof l.mResolutionNames[n], "%.23s", m.mResolution);
            // The entry points at the name stored beside it in the same OptionLists, so the names
            // must stay in place as long as the list is used.
            l.mResolution[n] = {l.mResolutionNames[n], n};
            ++n;
        }
        seen = false;
        for (u32 i = 0; i < r && !seen; ++i) seen = std::strcmp(l.mRefreshRateNames[i], m.mRefreshRate) == 0;
        if (!seen && r < kRefreshRateListSize) {
            std::snprintf(l.mRefreshRateNames[r], sizeof l.mRefreshRateNames[r], "%.15s", m.mRefreshRate);
            l.mRefreshRate[r] = {l.mRefreshRateNames[r], r};
            ++r;
        }
    }
    // The null name ends the list for the loops in the index getters. n can reach
    // kResolutionListSize, so the array needs one entry beyond that; the same goes for the rates.
    l.mResolution[n] = {nullptr, 0};
    l.mRefreshRate[r] = {nullptr, 0};
}

u32 sRender::getDisplayModeCount() const { return static_cast<u32>(mpLists->mModes.size()); }

// An index past the end gives null. The pointer is good until the table is rebuilt.
const sRender::DisplayMode* sRender::getDisplayMode(u32 index) const {
    return index < mpLists->mModes.size() ? &mpLists->mModes[index] : nullptr;
}

// Looks for the exact size and rate text first, then falls back on the lowest score. The result is
// null only for an empty table.
const sRender::DisplayMode* sRender::findDisplayMode(Size size) const {
    const std::vector<DisplayMode>& modes = mpLists->mModes;
    // A refresh rate that is no number counts as 0.
    const f32 rate = std::isfinite(mRefreshRate) ? mRefreshRate : 0.0f;
    char text[16];
    rateText(text, rate);
    for (const DisplayMode& m : modes)
        if (m.mWidth == size.w && m.mHeight == size.h && std::strcmp(m.mRefreshRate, text) == 0) return &m;
    const DisplayMode* best = nullptr;
    u64 bestScore = 0;
    for (const DisplayMode& m : modes) {
        const u64 score = modeScore(m, size, rate);
        // The first mode is taken whatever its score, so even a saturated one yields a result. The
        // strict comparison keeps the earlier mode on a tie.
        if (!best || score < bestScore) {
            best = &m;
            bestScore = score;
        }
    }
    return best;
}

// ---- Screen size and the display options ----

void sRender::fitScreen(bool fullScreen, bool force) {
    // Widened to 64 bits so that the products in fit can't overflow 32.
    const u64 w = mBackBufferSize.w, h = mBackBufferSize.h;
    u64 sw = w, sh = h;
    // Tries the full width first; if the height that follows is too tall, it takes the full height
    // and rounds the width down to a multiple of 8. For 16:9 in 1280x1024 the height is 9 * 1280 /
    // 16 = 720, which fits. For 16:10 in 1366x768 the height would be 853, so the width becomes 16
    // * 768 / 10 = 1228, rounded to 1224. A zero side gives 0x0.
    auto fit = [&](u64 across, u64 down) {
        sw = w;
        sh = down * w / across;
        if (h < sh) {
            sw = (across * h / down) & ~7ull;
            sh = h;
        }
    };
    // Any other aspect value leaves the screen as large as the back buffer.
    switch (mAspect) {
        case 1: fit(4, 3); break;
        case 2: fit(16, 9); break;
        case 3: fit(16, 10); break;
        default: break;
    }
    mScreenSize = Size{static_cast<u32>(sw), static_cast<u32>(sh)};
    requestReset(RESET_SIZE);
    if (fullScreen != mFullScreen || force) {
        requestReset(RESET_FULL_SCREEN);
        mFullScreen = fullScreen;
        // A window has no refresh rate of its own to set, so a rate change still waiting is
        // withdrawn. The mask is changed atomically, which leaves the other request bits as they
        // are.
        if (!fullScreen) mResetRequest.fetch_and(~RESET_REFRESH_RATE, std::memory_order_acq_rel);
    }
}

// Force does two things: it skips the canPresent() test here, and in fitScreen() it raises the
// full-screen request even if that state doesn't change. Without mDisplayOptions full screen is
// refused either way.
void sRender::setScreenSize(Size size, bool fullScreen, bool force) {
    if (!mDisplayOptions) fullScreen = false;
    if (!force && !canPresent()) return;
    mBackBufferSize = size;
    fitScreen(fullScreen, force);
}

void sRender::setFullScreen(bool on) {
    if (!mDisplayOptions) on = false;
    if (on == mFullScreen || !canPresent()) return;
    fitScreen(on, false);
}

// The aspect is stored even when nothing can be presented; the next fitScreen() call, from
// whichever setter, then picks it up.
void sRender::setAspect(u32 aspect) {
    if (aspect == mAspect) return;
    mAspect = aspect;
    if (canPresent()) fitScreen(mFullScreen, false);
}

// The index counts distinct texts, not modes, so it is turned back into a mode through its name.
// Modes with the same text have the same size, so it doesn't matter which of them is found.
void sRender::setResolutionIndex(s32 index) {
    if (index < 0 || static_cast<u32>(index) >= getResolutionListCount() || !canPresent()) return;
    const char* name = mpLists->mResolution[index].mpName;
    const DisplayMode* found = nullptr;
    for (const DisplayMode& m : mpLists->mModes)
        if (std::strcmp(m.mResolution, name) == 0) found = &m;
    if (!found || (found->mWidth == mBackBufferSize.w && found->mHeight == mBackBufferSize.h)) return;
    mBackBufferSize = Size{found->mWidth, found->mHeight};
    fitScreen(mFullScreen, false);
}

// Returns -1 when the current size isn't in the list, which can happen in a window whose size came
// from the fitting, such as 1224x768. The format must match the one used to build the table, since
// the texts are compared.
s32 sRender::getResolutionIndex() const {
    char text[24];
    std::snprintf(text, sizeof text, "%ux%u", mBackBufferSize.w, mBackBufferSize.h);
    for (u32 i = 0; mpLists->mResolution[i].mpName; ++i)
        if (std::strcmp(mpLists->mResolution[i].mpName, text) == 0) return static_cast<s32>(i);
    return -1;
}

void sRender::setRefreshRateIndex(s32 index) {
    if (index < 0 || static_cast<u32>(index) >= getRefreshRateListCount() || !mDisplayOptions || !canPresent()) return;
    const char* name = mpLists->mRefreshRate[index].mpName;
    // The loop runs on to the last mode with this text. Choosing the same index again therefore
    // finds the same mRate, and the exact comparison below makes it a no-op.
    const DisplayMode* found = nullptr;
    for (const DisplayMode& m : mpLists->mModes)
        if (std::strcmp(m.mRefreshRate, name) == 0) found = &m;
    // While a full-screen change is waiting, the rate can't be altered; the call is dropped and
    // has to be repeated after the reset.
    if (!found || found->mRate == mRefreshRate || (getResetRequest() & RESET_FULL_SCREEN)) return;
    mRefreshRate = found->mRate;
    // In a window the rate is just remembered, for findDisplayMode() to use at a later switch to
    // full screen.
    if (mFullScreen) requestReset(RESET_REFRESH_RATE);
    fitScreen(mFullScreen, false);
}

s32 sRender::getRefreshRateIndex() const {
    char text[16];
    rateText(text, mRefreshRate);
    for (u32 i = 0; mpLists->mRefreshRate[i].mpName; ++i)
        if (std::strcmp(mpLists->mRefreshRate[i].mpName, text) == 0) return static_cast<s32>(i);
    return -1;
}

// ---- Device reset ----

void sRender::resetDevice() {
    const u32 request = getResetRequest();
    mLastResetRequest = request;
    if (request == 0) return;
    mGammaDirty = true;
    finishFrame();
    // Leaving here keeps the requests pending, so a later call tries again.
    if (!canPresent()) return;
    const DisplayMode* mode = findDisplayMode(mBackBufferSize);
    // Must come before mFullScreen is read into full below: with an empty table the reset goes on
    // as a window.
    if (!mode) mFullScreen = false;
    // The mode may move with the table; its values are kept.
    const DisplayMode chosen = mode ? *mode : DisplayMode{};
    // DXGI can't resize a swap chain's buffers while references to them are held, so the back
    // buffer views have to go before the loop below.
    releaseDeviceObjects();

    const bool full = mFullScreen;
    // The window's place is saved when entering full screen, or when a window merely changes size.
    // It isn't saved on the way out of full screen, since the rectangle read then would be the
    // full-screen one and would overwrite the place to return to.
    if (((request & RESET_FULL_SCREEN) && full) ||
        ((request & RESET_SIZE) && !(request & RESET_FULL_SCREEN) && !full)) {
        for (u32 i = 0; i < mDisplayNum; ++i) {
            Display& d = mDisplay[i];
            platform::window::Rect r;
            if (d.window.backend && d.window.backend->getWindowRect(d.window.window, &r))
                d.savedRect = Rect{r.left, r.top, r.right, r.bottom};
        }
    }

    if (request & 0x7) {
        for (u32 i = 0; i < mDisplayNum; ++i) {
            SwapChain* chain = mDisplay[i].pSwapChain;
            if (!chain) continue;
            bool chainFull = false;
            chain->getFullscreenState(&chainFull, nullptr);
            if (!full) {
                checkResult(chain->resizeBuffers(1, mScreenSize.w, mScreenSize.h, Format::Rgba8Unorm, 0),
                            "pchain->ResizeBuffers(1,mScreenSize.w,mScreenSize.h,DXGI_FORMAT_R8G8B8A8_UNORM,0)"
                            "resetDevice()window ResizeBuffers");
                // The chain's actual state is checked, not just the request, because a forced
                // request can arrive when the chain is already windowed.
                if ((request & RESET_FULL_SCREEN) && chainFull)
                    checkResult(chain->setFullscreenState(false, nullptr), "resresetDevice()window SetFullscreenState");
            } else {
                SwapChainDesc desc;
                chain->getDesc(&desc);
                // A pure rate change at the same size skips this and goes through resizeTarget()
                // alone. A switch to full screen resizes even at equal size, because the window
                // path sets the flags to 0 and the mode switch needs kSwapAllowModeSwitch.
                if (desc.mode.width != chosen.mWidth || desc.mode.height != chosen.mHeight ||
                    (request & RESET_FULL_SCREEN))
                    checkResult(chain->resizeBuffers(1, chosen.mWidth, chosen.mHeight, Format::Rgba8Unorm,
                                                     kSwapAllowModeSwitch),
                                "pchain->ResizeBuffers(1,pdi->w,pdi->h,DXGI_FORMAT_R8G8B8A8_UNORM, "
                                "DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH)resetDevice()fullscreen ResizeBuffers");
                ModeDesc target;
                target.width = chosen.mWidth;
                target.height = chosen.mHeight;
                target.refreshNumerator = chosen.mRefreshNumerator;
                target.refreshDenominator = chosen.mRefreshDenominator;
                target.format = static_cast<Format>(chosen.mFormat);
                // The mode is set on the target before the switch, so that the chain enters full
                // screen already at the chosen size and rate.
                checkResult(chain->resizeTarget(target),
                            "pchain->ResizeTarget(&mdesc)resetDevice()fullscreen ResizeTarget");
                if ((request & RESET_FULL_SCREEN) && !chainFull)
                    checkResult(chain->setFullscreenState(true, mDisplay[i].pOutput),
                                "resresetDevice()fullscreen SetFullscreenState");
            }
        }
        // In a window the buffers take the screen size, and so does the
        // back buffer: the picture is neither squeezed nor shifted.
        if (!full) mBackBufferSize = mScreenSize;
    }

    if (request & (RESET_FULL_SCREEN | RESET_SIZE)) {
        for (u32 i = 0; i < mDisplayNum; ++i) {
            const Display& d = mDisplay[i];
            platform::window::Backend* windows = d.window.backend;
            if (!windows || !d.window.window) continue;
            windows->setFullScreenStyle(d.window.window, full);
            // The window returns to its saved corner but takes the new screen size, not the saved
            // one.
            if (!full)
                windows->setPlacement(d.window.window, d.savedRect.left, d.savedRect.top,
                                      static_cast<int32_t>(mScreenSize.w), static_cast<int32_t>(mScreenSize.h));
        }
    }

    // Has to follow the resizing: the new views are made on the resized buffers, and the scene
    // takes its size from mScreenSize.
    resume();
    if (const auto flush = nRenderHooks::units().flushDrawCommandCache) flush();
    clearResetRequest();
    if (mScreenSize.w != 0 && mScreenSize.h != 0)
        if (const auto refresh = nRenderHooks::cameras().refreshScreenRect) refresh();
    // Centres the screen in the back buffer; the signed 64-bit step keeps the unsigned sizes from
    // wrapping. A 1280x720 screen in a 1280x1024 buffer gets top (1024 - 720) / 2 = 152 and bottom
    // 872. In a window whose buffers were just resized both sizes are equal and the corner is 0,
    // 0.
    const s32 left = static_cast<s32>((static_cast<s64>(mBackBufferSize.w) - mScreenSize.w) / 2);
    const s32 top = static_cast<s32>((static_cast<s64>(mBackBufferSize.h) - mScreenSize.h) / 2);
    mPresentRect = Rect{left, top, left + static_cast<s32>(mScreenSize.w), top + static_cast<s32>(mScreenSize.h)};
}

// Drops references in stages, with a flush after each: Direct3D 11 defers destruction, so a
// released object can live on until the context is flushed. resume() is the counterpart that
// builds everything again.
void sRender::releaseDeviceObjects() {
    dropDeferredCopies();
    auto flush = [] {
        ImmediateContextGuard lock;
        if (Context* context = lock.lock()) context->flush();
    };
    {
        // Objects still bound to the context would be kept alive by it, so they are unbound before
        // anything is released.
        ImmediateContextGuard lock;
        if (Context* context = lock.lock()) context->clearState();
    }
    mGammaDirty = true;
    flush();
    reset();

    // The pointers are nulled as they are released, because the create functions overwrite them
    // without releasing, and the frame cache isn't recreated for an empty screen.
    if (mpPrimaryScene) mpPrimaryScene->release();
    mpPrimaryScene = nullptr;
    if (mpFrameCacheBuffer) mpFrameCacheBuffer->release();
    mpFrameCacheBuffer = nullptr;
    for (Display& d : mDisplay) {
        if (d.pBackBuffer) d.pBackBuffer->release();
        d.pBackBuffer = nullptr;
    }
    flush();
    reset();

    {
        VxSystemLock::Guard guard(getLock());
        for (u32 i = 0; i < mResumeCount; ++i) {
            mResumeList[i]->releaseDeviceObjects();
            // The mark tells resume() which objects lost their device side; those without it are
            // left alone there.
            mResumeList[i]->setResumePending(true);
        }
    }
    flush();
    reset();

    for (u32 round = 0; round < 2; ++round)
        for (u32 i = 0; i < mDisplayNum; ++i)
            if (mDisplay[i].pSwapChain) mDisplay[i].pSwapChain->present(0, 0);
}

void sRender::resume() {
    {
        VxSystemLock::Guard guard(getLock());
        // The first pass restores shared textures alone, so they exist before the second restores
        // the rest. Clearing the mark keeps the second pass from resuming a texture twice.
        for (int pass = 0; pass < 2; ++pass) {
            for (u32 i = 0; i < mResumeCount; ++i) {
                nDraw::Buffer* b = mResumeList[i];
                if (!b->isResumePending()) continue;
                if (pass == 0) {
                    nDraw::Texture* t = b->as<nDraw::Texture>();
                    if (!t || !isSharedTexture(t)) continue;
                }
                b->resume();
                b->setResumePending(false);
            }
        }
    }
    if (mFullSystem) {
        createBackBufferTargets();
        createSceneTargets();
    }
    // Called last, when the new targets are already in place.
    if (const auto reset = nRenderHooks::gui().onDeviceReset) reset();
}

// Expects pBackBuffer to have been released already, since it is overwritten here.
void sRender::createBackBufferTargets() {
    for (u32 i = 0; i < mDisplayNum; ++i) {
        Display& d = mDisplay[i];
        if (!d.pSwapChain || !mpDevice) continue;
        platform::gpu::Texture* buffer = nullptr;
        checkResult(d.pSwapChain->getBuffer(0, &buffer),
                    "mDisplay[i].pSwapChain->GetBuffer(0,__uuidof( ID3D11Texture2D ), (LPVOID*)&ptex)resume() "
                    "GetBuffer");
        ViewDesc desc;
        desc.format = Format::Rgba8Unorm;
        desc.dimension = ViewDimension::Texture2D;
        desc.firstMip = 0;
        desc.mipCount = 1;
        TargetView* view = nullptr;
        checkResult(mpDevice->createTargetView(buffer, &desc, &view),
                    "getDevice()->CreateRenderTargetView(ptex,&rtvdesc,&pview)resume() CreateRenderTargetView");
        // The size is read from the buffer itself, so the view is right even when the chosen
        // full-screen mode differs from mBackBufferSize.
        TextureDesc size;
        buffer->getDesc(&size);
        d.pBackBuffer = new nDraw::RenderTargetView(view, size.width, size.height);
        // Both local references end here, so the wrapper has to hold its own on the view. A buffer
        // reference left over would block the next resize.
        view->release();
        buffer->release();
    }
}

void sRender::createSceneTargets() {
    SceneDesc d;
    getSceneDesc(&d);
    mpPrimaryScene =
        new nDraw::Scene(d.width, d.height, d.hdrMode, d.antiAliasMode, d.flags, d.hdrEmphasis, d.clearColor,
                         d.lightAccumulationCount, d.lightAccumulationMode, d.translucentSizeMode);
    if (mScreenSize.w && mScreenSize.h)
        mpFrameCacheBuffer = new nDraw::Texture(mScreenSize.w, mScreenSize.h, 1, 1, 7,
                                                nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    // The new frame cache is empty: a captured image is taken again.
    if (mFrameCacheState == 2) mFrameCacheState = 1;
}

// The values are matched to SceneDesc by position, so their order must follow its declaration.
void sRender::getSceneDesc(SceneDesc* out) const {
    *out = SceneDesc{mScreenSize.w,
                     mScreenSize.h,
                     static_cast<s32>(mHDR),
                     static_cast<s32>(mAntiAlias),
                     mSceneAttribute | 0x40,
                     0.0f,
                     0xFF404040u,
                     static_cast<s32>(mDeferredLightingLight),
                     static_cast<s32>(mDeferredLightingHDR),
                     static_cast<s32>(mDeferredLightingTransparentType)};
}

// ---- External regions ----

void sRender::presentExternalRegions() {
    // Under the list lock: a region leaves the list first thing in its
    // destructor, so none goes while it presents here.
    VxSystemLock::Guard guard(getLock());
    for (nDraw::ExternalRegion* r : mExternalRegions) r->present();
}

// ---- Gamma ----

void sRender::applyGammaCurve(f32 exponent) {
    if (!mCaps.mGammaRamp || mDisplayNum == 0 || !mDisplay[0].pSwapChain) return;
    SwapChain* chain = mDisplay[0].pSwapChain;
    bool full = false;
    // DXGI gamma control works in full screen only, so a window, or a failed query, leaves the
    // ramp untouched.
    if (chain->getFullscreenState(&full, nullptr) != Result::Ok || !full) return;
    Output* output = nullptr;
    if (chain->getContainingOutput(&output) != Result::Ok || !output) return;
    auto capsBlock = std::make_unique<GammaCaps>();
    GammaCaps& caps = *capsBlock;
    checkResult(output->getGammaControlCapabilities(&caps),
                "poutput->GetGammaControlCapabilities(&caps)applyGammaCurve() GetGammaControlCapabilities");
    // The reported count is capped to the size of the ramp's array.
    const u32 n = std::min<u32>(caps.controlPointCount, kGammaControlPointsMax);
    if (n) {
        auto rampBlock = std::make_unique<GammaRamp>();
        GammaRamp& ramp = *rampBlock;
        // The points run from 0 to 1 inclusive: the top of the ramp is the
        // output's maximum.
        for (u32 i = 0; i < n; ++i) {
            // A single point would give 0 / 0, so it takes the top value instead.
            const f32 x = n > 1 ? static_cast<f32>(i) / static_cast<f32>(n - 1) : 1.0f;
            // The curve is computed on 0 to 1 and then stretched to the output's range. With 5
            // points and exponent 2, point 2 has x = 0.5 and v = 0.25 on a range of 0 to 1.
            const f32 v = std::pow(x, exponent) * (caps.maxConverted - caps.minConverted) + caps.minConverted;
            ramp.curve[i] = GammaRgb{v, v, v};
        }
        checkResult(output->setGammaControl(ramp), "poutput->SetGammaControl(&gamma)applyGammaCurve() SetGammaControl");
    }
    // Balances the reference that getContainingOutput() returned.
    output->release();
}
