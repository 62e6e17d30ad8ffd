// Outputs and swap chains of the GL device. A swap chain's back buffer is a
// texture; present blits it to the window (turned over, so that row 0 is
// the window's top row) and swaps the window's buffers, or, on a software
// rasteriser, reads it back into the window's memory on the X server's
// side. Without a window the picture stays in the texture.
#include "platform/gpu/gl/GlInternal.h"
#include "platform/window/Window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <stdio.h>
#include <string.h>

namespace platform::gpu::gl {

namespace {

const uint32_t kModeSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};

// The outputs a device offers: a main and a second display, each shown in
// a window of its own, side by side on the desktop.
constexpr uint32_t kOutputs = 2;

// Frames a present may run ahead of the GL thread.
constexpr size_t kFramesAhead = 2;

bool windowSize(const WindowTarget& window, uint32_t* width, uint32_t* height) {
    if (!window.backend) return false;
    int32_t w = 0, h = 0;
    if (!window.backend->getClientSize(window.window, &w, &h) || w <= 0 || h <= 0) return false;
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

Result makeBackBuffer(DeviceImpl* device, const ModeDesc& mode, uint32_t width, uint32_t height,
                      Ref<TextureImpl>* out) {
    TextureDesc t;
    t.width = width;
    t.height = height;
    t.format = mode.format == Format::Unknown ? Format::Rgba8Unorm : mode.format;
    t.bindFlags = kBindRenderTarget | kBindShaderResource;
    Texture* made = nullptr;
    const Result r = device->createTexture(t, nullptr, &made);
    if (!succeeded(r)) return r;
    *out = static_cast<TextureImpl*>(made);
    made->release();
    return Result::Ok;
}

}  // namespace

// ---- EGL surfaces ----

void* DeviceImpl::createWindowSurfaceGl(const WindowTarget& window) {
    if (!mX11 || !window.backend) return nullptr;
    void* display = nullptr;
    unsigned long x11Window = 0;
    if (!window.backend->x11Window(window.window, &display, &x11Window)) return nullptr;
    auto create = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (!create) return nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    if (!windowCallGl([&] {
            surface = create(static_cast<EGLDisplay>(mDisplay), static_cast<EGLConfig>(mConfig), &x11Window, nullptr);
        }))
        return nullptr;  // the display is lost: the window shows nothing
    if (surface == EGL_NO_SURFACE) {
        fprintf(stderr, "gl: no EGL surface for window %u (EGL error 0x%04x)\n", window.window,
                static_cast<unsigned>(eglGetError()));
        return nullptr;
    }
    return surface;
}

void DeviceImpl::destroySurfaceGl(void* surface) {
    if (!surface) return;
    if (mCurrentSurface == surface) makeCurrentGl(nullptr);
    // On a lost display the surface stays: its end would be a call on the
    // X server that is gone.
    if (mCurrentSurface == surface) return;
    windowCallGl([&] { eglDestroySurface(static_cast<EGLDisplay>(mDisplay), static_cast<EGLSurface>(surface)); });
}

bool DeviceImpl::makeCurrentGl(void* surface) {
    if (mCurrentSurface == surface) return true;
    auto s = surface ? static_cast<EGLSurface>(surface) : EGL_NO_SURFACE;
    bool made = false;
    if (!windowCallGl([&] {
            made = eglMakeCurrent(static_cast<EGLDisplay>(mDisplay), s, s, static_cast<EGLContext>(mEglContext));
        }) ||
        !made)
        return false;
    mCurrentSurface = surface;
    return true;
}

std::unique_ptr<XImageWindow> DeviceImpl::xImageWindowGl(const WindowTarget& window) {
    if (!mSoftwareRasteriser || !window.backend) return nullptr;
    void* display = nullptr;
    unsigned long x11Window = 0;
    if (!window.backend->x11Window(window.window, &display, &x11Window)) return nullptr;
    std::unique_ptr<XImageWindow> made;
    if (!windowCallGl([&] { made = XImageWindow::make(display, x11Window); })) return nullptr;
    return made;
}

// ---- Outputs ----

Result DeviceImpl::getOutput(uint32_t index, Output** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    if (index >= kOutputs) return Result::NotFound;
    *out = new OutputImpl(this, index);
    return Result::Ok;
}

void OutputImpl::getDesc(OutputDesc* out) const {
    *out = OutputDesc{};
    snprintf(out->name, sizeof out->name, "GL%u", mIndex + 1);
    const int32_t left = static_cast<int32_t>(mIndex) * 1920;
    out->desktop = Rect{left, 0, left + 1920, 1080};
    out->attached = 1;
}

Result OutputImpl::getDisplayModeList(Format format, uint32_t* count, ModeDesc* modes) {
    if (!count) return Result::InvalidArg;
    const uint32_t n = format == Format::Rgba8Unorm ? 5 : 0;
    if (!modes) {
        *count = n;
        return Result::Ok;
    }
    uint32_t written = 0;
    for (; written < n && written < *count; ++written) {
        ModeDesc m;
        m.width = kModeSizes[written][0];
        m.height = kModeSizes[written][1];
        m.refreshNumerator = 60;
        m.refreshDenominator = 1;
        m.format = format;
        modes[written] = m;
    }
    *count = written;
    return written < n ? Result::MoreData : Result::Ok;
}

// Gamma ramps belong to the display server: while a swap chain holds the
// output in full screen, the output answers as the interface asks, offers
// no control points and keeps the ramp it is given; otherwise InvalidCall.
Result OutputImpl::getGammaControlCapabilities(GammaCaps* out) {
    if (!out) return Result::InvalidArg;
    if (device()->mFullscreenChains.load() == 0) return Result::InvalidCall;
    *out = GammaCaps{};
    return Result::Ok;
}

Result OutputImpl::setGammaControl(const GammaRamp& ramp) {
    DeviceImpl* dev = device();
    if (dev->mFullscreenChains.load() == 0) return Result::InvalidCall;
    std::lock_guard<std::mutex> lock(dev->mGammaMutex);
    dev->mGammaRamp = ramp;
    return Result::Ok;
}

Result OutputImpl::getGammaControl(GammaRamp* out) {
    if (!out) return Result::InvalidArg;
    DeviceImpl* dev = device();
    if (dev->mFullscreenChains.load() == 0) return Result::InvalidCall;
    std::lock_guard<std::mutex> lock(dev->mGammaMutex);
    *out = dev->mGammaRamp;
    return Result::Ok;
}

// ---- Swap chains ----

Result DeviceImpl::createSwapChain(const SwapChainDesc& desc, SwapChain** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    if (desc.sampleCount != 1 || desc.bufferCount == 0) return Result::InvalidArg;
    uint32_t width = desc.mode.width, height = desc.mode.height;
    if (width == 0 || height == 0) {
        uint32_t w = 0, h = 0;
        if (!windowSize(desc.window, &w, &h)) return Result::InvalidArg;
        if (width == 0) width = w;
        if (height == 0) height = h;
    }
    auto* s = new SwapChainImpl(this, desc);
    s->mDesc.mode.width = width;
    s->mDesc.mode.height = height;
    if (s->mDesc.mode.format == Format::Unknown) s->mDesc.mode.format = Format::Rgba8Unorm;
    const Result r = makeBackBuffer(this, s->mDesc.mode, width, height, &s->mBuffer);
    if (!succeeded(r)) {
        s->release();
        return r;
    }
    // Queued with what it needs of its own: a thread that hangs making the
    // surface leaves the call in hand (see windowCallGl).
    Ref<SwapChainImpl> made(s);
    waitFor(post([this, made, window = desc.window] {
        made->mXImageGl = xImageWindowGl(window);
        if (!made->mXImageGl) made->mSurfaceGl = createWindowSurfaceGl(window);
        glCreateFramebuffers(1, &made->mReadFramebufferGl);
    }));
    if (hung()) {
        s->release();
        return Result::DeviceRemoved;
    }
    *out = s;
    return Result::Ok;
}

void SwapChainImpl::destroyGl() {
    if (mXImageGl && !device()->windowCallGl([this] { mXImageGl->close(true); })) mXImageGl->close(false);
    device()->destroySurfaceGl(mSurfaceGl);
    if (mReadFramebufferGl) glDeleteFramebuffers(1, &mReadFramebufferGl);
}

Result SwapChainImpl::present(uint32_t syncInterval, uint32_t flags) {
    if (syncInterval > 4) return Result::InvalidArg;
    DeviceImpl* dev = device();
    const WindowTarget& w = mDesc.window;
    // A window that is gone, or whose display is, shows nothing.
    const bool shown = !w.backend || (w.backend->exists(w.window) && !w.backend->isDisplayLost());
    if (flags & kPresentTest) return Result::Ok;
    if (dev->hung()) return Result::DeviceRemoved;
    if (shown) {
        Ref<TextureImpl> buffer = mBuffer;
        const uint64_t ticket = dev->post([this, dev, buffer, syncInterval, &w] {
            // The window may have gone since the present was asked for.
            if ((!mSurfaceGl && !mXImageGl) || (w.backend && !w.backend->exists(w.window))) {
                glFlush();
                return;
            }
            if (mXImageGl) {
                showFromMemoryGl(*buffer.get());
                return;
            }
            // Each step that reaches the X server goes only while its
            // display is there (windowCallGl): making the context current
            // on the window, drawing into it (the driver asks the server for
            // the window's size) and the swap.
            if (!dev->makeCurrentGl(mSurfaceGl)) {
                glFlush();
                return;
            }
            if (ContextImpl* c = dev->mContext.load(std::memory_order_acquire)) c->mState.statesDirty = true;
            const auto width = static_cast<GLint>(buffer->mDesc.width),
                       height = static_cast<GLint>(buffer->mDesc.height);
            buffer->storageGl();
            glNamedFramebufferTexture(mReadFramebufferGl, GL_COLOR_ATTACHMENT0, buffer->mName, 0);
            glNamedFramebufferReadBuffer(mReadFramebufferGl, GL_COLOR_ATTACHMENT0);
            glDisable(GL_SCISSOR_TEST);
            glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The window shows the buffer's bytes as they are. A window's
            // framebuffer may be sRGB-capable (Mesa's are), and with sRGB
            // writes on the blit would encode the colours a second time.
            glDisable(GL_FRAMEBUFFER_SRGB);
            const bool drawn = dev->windowCallGl([&] {
                // Row 0 of the buffer is the top; the window's row 0 its bottom.
                glBlitNamedFramebuffer(mReadFramebufferGl, 0, 0, 0, width, height, 0, height, width, 0,
                                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
                if (dev->finishesBeforeSwapGl()) glFinish();
            });
            glEnable(GL_FRAMEBUFFER_SRGB);
            if (!drawn) return;
            auto display = static_cast<EGLDisplay>(dev->displayGl());
            dev->windowCallGl([&] {
                eglSwapInterval(display, static_cast<EGLint>(syncInterval));
                eglSwapBuffers(display, static_cast<EGLSurface>(mSurfaceGl));
            });
        });
        dev->mPresents.fetch_add(1);
        mFrames.push_back(ticket);
        while (mFrames.size() > kFramesAhead) {
            dev->waitFor(mFrames.front());
            mFrames.pop_front();
        }
    }
    return dev->hung() ? Result::DeviceRemoved : dev->pendingError();
}

// The picture read back into the window's memory, its rows as they are
// (row 0 of both the top) and its bytes as the window lays them out, and
// the window handed that memory. The read-back waits for the picture.
void SwapChainImpl::showFromMemoryGl(TextureImpl& buffer) {
    DeviceImpl* dev = device();
    const uint32_t width = buffer.mDesc.width, height = buffer.mDesc.height;
    uint8_t* pixels = nullptr;
    if (!dev->windowCallGl([&] { pixels = mXImageGl->pixels(width, height); }) || !pixels) {
        glFlush();
        return;
    }
    const uint32_t rowBytes = mXImageGl->rowBytes();
    if (!buffer.storageGl() || rowBytes < width * 4) {
        glFlush();
        return;
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowBytes / 4));
    glGetTextureSubImage(buffer.mName, 0, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 1,
                         GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(rowBytes * height), pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (dev->windowCallGl([this] { mXImageGl->put(); })) dev->mPresentsFromMemory.fetch_add(1);
}

Result SwapChainImpl::resizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format, uint32_t) {
    // No reference but the chain's own may be held. Calls still queued for
    // the GL thread hold references of their own until they have run: they
    // are drained first, so that only the callers' references count.
    device()->finish();
    const uint32_t refs = mBuffer->addRef();
    mBuffer->release();
    if (refs > 2) return Result::InvalidCall;
    SwapChainDesc d = mDesc;
    if (bufferCount) d.bufferCount = bufferCount;
    if (format != Format::Unknown) d.mode.format = format;
    uint32_t ww = 0, wh = 0;
    const bool sized = windowSize(d.window, &ww, &wh);
    d.mode.width = width ? width : sized ? ww : d.mode.width;
    d.mode.height = height ? height : sized ? wh : d.mode.height;
    Ref<TextureImpl> buffer;
    const Result r = makeBackBuffer(device(), d.mode, d.mode.width, d.mode.height, &buffer);
    if (!succeeded(r)) return r;
    mBuffer = buffer;
    mDesc = d;
    return Result::Ok;
}

Result SwapChainImpl::resizeTarget(const ModeDesc&) { return Result::Ok; }

SwapChainImpl::~SwapChainImpl() {
    if (mFullscreen) device()->mFullscreenChains.fetch_sub(1);
}

Result SwapChainImpl::setFullscreenState(bool fullscreen, Output*) {
    if (fullscreen != mFullscreen) {
        if (fullscreen)
            device()->mFullscreenChains.fetch_add(1);
        else
            device()->mFullscreenChains.fetch_sub(1);
    }
    mFullscreen = fullscreen;
    return Result::Ok;
}

Result SwapChainImpl::getFullscreenState(bool* fullscreen, Output** output) {
    if (fullscreen) *fullscreen = mFullscreen;
    if (output) {
        *output = nullptr;
        if (mFullscreen) return device()->getOutput(0, output);
    }
    return Result::Ok;
}

Result SwapChainImpl::getBuffer(uint32_t index, Texture** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    if (index != 0) return Result::InvalidArg;
    mBuffer->addRef();
    *out = mBuffer.get();
    return Result::Ok;
}

Result SwapChainImpl::getContainingOutput(Output** out) { return device()->getOutput(0, out); }

}  // namespace platform::gpu::gl
