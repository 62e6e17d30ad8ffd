// The GL device: its thread and context, driver errors, and the creation
// calls.
//
// Index (its sections, in order):
//   The thread
//   Dynamic buffer slots
//   Creation
//   Device creation
#include "platform/gpu/BackendOffer.h"
#include "platform/gpu/Format.h"
#include "platform/gpu/gl/GlInternal.h"
#include "platform/ini/PlatformSettings.h"
#include "platform/window/Window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <chrono>

namespace platform::gpu::gl {

namespace {

// Matches whole words in a space-separated extension list. In "EGL_KHR_image_base EGL_KHR_image" a
// search for "EGL_KHR_image" first hits the longer name, sees '_' after it and goes on; the second
// hit has a space before it and the terminator after it, so the answer is true. A null list, which
// eglQueryString gives on failure, counts as holding nothing.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += n) {
        // The test p == list comes first so that p[-1] is not read in front of the string.
        if ((p == list || p[-1] == ' ') && (p[n] == '\0' || p[n] == ' ')) return true;
    }
    return false;
}

// Must be called straight after the EGL call that failed: eglGetError reports the latest call on
// this thread and resets the error as it reads it. The text comes out as, for example,
// "eglInitialize failed (EGL error 0x3001)", cut off at 159 characters.
std::string eglStep(const char* step) {
    char text[160];
    snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", step, static_cast<unsigned>(eglGetError()));
    return text;
}

// Takes the message id of the debug callback as a GL error code. An id that is none of the codes
// listed here becomes Fail, which handOut may then turn into a more telling answer.
Result codeOfGlError(GLuint id) {
    switch (id) {
        case GL_OUT_OF_MEMORY: return Result::OutOfMemory;
        case GL_INVALID_ENUM:
        case GL_INVALID_VALUE: return Result::InvalidArg;
        case GL_INVALID_OPERATION:
        case GL_INVALID_FRAMEBUFFER_OPERATION: return Result::InvalidCall;
        default: return Result::Fail;
    }
}

// A value outside the enumeration gives 0, which glCreateShader does not accept; linkGl then finds
// no shader name and marks the program as refused.
GLenum glStageOf(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return GL_VERTEX_SHADER;
        case ShaderStage::Pixel: return GL_FRAGMENT_SHADER;
        case ShaderStage::Geometry: return GL_GEOMETRY_SHADER;
        case ShaderStage::Hull: return GL_TESS_CONTROL_SHADER;
        case ShaderStage::Domain: return GL_TESS_EVALUATION_SHADER;
        case ShaderStage::Compute: return GL_COMPUTE_SHADER;
    }
    return 0;
}

GLenum glAddress(AddressMode mode) {
    switch (mode) {
        case AddressMode::Wrap: return GL_REPEAT;
        case AddressMode::Mirror: return GL_MIRRORED_REPEAT;
        case AddressMode::Clamp: return GL_CLAMP_TO_EDGE;
        case AddressMode::Border: return GL_CLAMP_TO_BORDER;
        case AddressMode::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    }
    return GL_CLAMP_TO_EDGE;
}

// Answers 0 for a dimension it does not know; createShaderView turns that into InvalidArg before
// it makes an object.
GLenum viewTarget(ViewDimension d) {
    switch (d) {
        case ViewDimension::Texture1D: return GL_TEXTURE_1D;
        case ViewDimension::Texture1DArray: return GL_TEXTURE_1D_ARRAY;
        case ViewDimension::Texture2D: return GL_TEXTURE_2D;
        case ViewDimension::Texture2DArray: return GL_TEXTURE_2D_ARRAY;
        case ViewDimension::Texture2DMS: return GL_TEXTURE_2D_MULTISAMPLE;
        case ViewDimension::Texture2DMSArray: return GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
        case ViewDimension::Texture3D: return GL_TEXTURE_3D;
        case ViewDimension::TextureCube: return GL_TEXTURE_CUBE_MAP;
    }
    return 0;
}

// The view a null description stands for: the whole texture.
ViewDesc wholeView(const TextureDesc& t) {
    // The zero counts mean "everything from the first one on" to the functions that read a
    // ViewDesc here, so mipCount 0 covers the whole chain and sliceCount 0 the whole depth of a 3D
    // texture.
    ViewDesc v;
    v.format = t.format;
    v.firstMip = 0;
    v.mipCount = 0;
    v.firstSlice = 0;
    v.sliceCount = t.dimension == TextureDimension::Texture3D ? 0 : t.arraySize;
    switch (t.dimension) {
        case TextureDimension::Texture1D:
            v.dimension = t.arraySize > 1 ? ViewDimension::Texture1DArray : ViewDimension::Texture1D;
            break;
        case TextureDimension::Texture2D:
            // The cube flag is looked at before the array size: a cube has at least six slices and
            // would otherwise be taken for a 2D array.
            if (t.flags & kTextureCube)
                v.dimension = ViewDimension::TextureCube;
            else if (t.sampleCount > 1)
                v.dimension = t.arraySize > 1 ? ViewDimension::Texture2DMSArray : ViewDimension::Texture2DMS;
            else
                v.dimension = t.arraySize > 1 ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
            break;
        case TextureDimension::Texture3D: v.dimension = ViewDimension::Texture3D; break;
    }
    return v;
}

// Counts the levels down to 1x1 by halving the largest side: 256x64 goes 256, 128, 64, 32, 16, 8,
// 4, 2, 1, which is 9 levels; 100x30 goes 100, 50, 25, 12, 6, 3, 1, which is 7. Depth takes part
// for 3D textures alone, since array slices do not shrink with the level.
uint32_t fullChain(const TextureDesc& d) {
    uint32_t size = d.width > d.height ? d.width : d.height;
    if (d.dimension == TextureDimension::Texture3D && d.depth > size) size = d.depth;
    uint32_t levels = 1;
    while (size > 1) size >>= 1, ++levels;
    return levels;
}

// The swizzle belongs to the texture object, not to its storage, so it is set once on the texture
// and again on each view made by ShaderViewImpl::nameGl, by the view's own format.
void setSwizzle(GLuint name, Format format) {
    const GlFormat& f = glFormat(format);
    if (f.swizzleAlphaOne) glTextureParameteri(name, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Formats with this flag keep their alpha in the red channel of the storage: a shader reads
    // (0, 0, 0, red).
    if (f.alphaFromRed) {
        const GLint s[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, s);
    }
}

// Threads of devices that ended themselves (their last object went on the
// GL thread): joined by the next device made, and at the latest as the
// program ends, so that none outlives the driver.
struct Reaper {
    std::mutex mutex;
    std::condition_variable ended;
    uint32_t ending = 0;  // devices between their last release and handing in their thread
    std::vector<std::thread> threads;
    // Waits until no device is between its last release and reapLater, then joins what was handed
    // in. The list is swapped out under the lock and joined outside it, so that a device ending
    // meanwhile can still take the mutex.
    void joinAll() {
        std::vector<std::thread> done;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ended.wait(lock, [this] { return ending == 0; });
            done.swap(threads);
        }
        for (std::thread& t : done)
            if (t.joinable()) t.join();
    }
    ~Reaper() { joinAll(); }
};

// Built at the first call and destroyed at program exit, where its destructor joins the threads
// still listed. The moment of that first call therefore decides the order of destruction; see
// createGlDevice.
Reaper& reaper() {
    static Reaper r;
    return r;
}

// Called by the ending thread itself, after its device is deleted, so it may touch nothing of the
// device. The push and the decrement share one lock: whoever sees ending at 0 also finds the
// thread in the list.
void reapLater(std::thread thread) {
    {
        std::lock_guard<std::mutex> lock(reaper().mutex);
        reaper().threads.push_back(std::move(thread));
        --reaper().ending;
    }
    reaper().ended.notify_all();
}

// A creation's end: the object to the caller, or released with the
// failure (Fail answered as failAs).
template <class T, class Out>
Result handOut(Result r, T* made, Out** out, Result failAs) {
    if (!succeeded(r)) {
        made->release();
        return r == Result::Fail ? failAs : r;
    }
    *out = made;
    return Result::Ok;
}

}  // namespace

// Filled in by initGl under its core or its EXT name; stays null when both lookups give nothing.
PFNGLPOLYGONOFFSETCLAMPPROC gPolygonOffsetClamp = nullptr;

// Called by the driver inside the GL call at fault, because initGl asks for synchronous debug
// output. That is what lets DeviceImpl::create tie an error to the creation that caused it.
// Messages that are not errors, such as performance hints, are dropped.
void glDebugCallback(GLenum, GLenum type, GLuint id, GLenum severity, GLsizei, const GLchar* message,
                     const void* user) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    auto* device = static_cast<DeviceImpl*>(const_cast<void*>(user));
    device->noteError(codeOfGlError(id), message ? message : "");
    (void)severity;
}

namespace {

// The steady clock does not jump when the system time is set, so differences between two readings
// are real durations. The value 0 is kept in mWindowCallSince to mean that no window call is in
// hand.
int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often a thread waiting for the GL thread looks whether it hangs.
constexpr std::chrono::milliseconds kHangLook{100};

}  // namespace

// ---- The thread ----

DeviceImpl::~DeviceImpl() = default;

uint32_t DeviceImpl::release() {
    // A caller's release first lets the GL thread finish what is queued,
    // objects given back included: the device then goes here and now when
    // this was the last reference, its thread drained and joined.
    if (!onGlThread() && mThread.joinable() && !mStop) run([] {});
    // Counted down after the queue was let run, since the calls in it may themselves give back
    // references to the device. Whoever brings the count to 0 takes the device down; the others
    // return here.
    const uint32_t left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left != 0) return left;
    // A thread that hangs in the driver cannot be joined, nor the device
    // it uses taken down: both stay as they are until the process ends.
    if (hung()) {
        if (!onGlThread() && mThread.joinable()) mThread.detach();
        return 0;
    }
    if (onGlThread()) {
        // The last object went on the GL thread: it ends itself once the
        // call in hand is done.
        {
            std::lock_guard<std::mutex> lock(reaper().mutex);
            // Counted before the thread is handed in, so that Reaper::joinAll waits for this
            // device even if it runs between now and reapLater.
            ++reaper().ending;
        }
        // threadMain reads this after the current batch. The device must not be deleted here,
        // because the call in hand and the loop around it still use its members.
        mSelfDestruct = true;
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // Set under the queue's lock, or the GL thread could test its wait condition just before
        // and go to sleep just after, missing the wake. The thread still empties its queue before
        // it stops.
        mStop = true;
    }
    mQueueWake.notify_one();
    // Joined before the delete: threadMain uses the device's members up to its last step, the
    // release of the context in shutdownGl.
    if (mThread.joinable()) mThread.join();
    delete this;
    return 0;
}

// Starts the GL thread and blocks until it has its context or has failed, which makes it fine for
// the thread to write through the caller's window and why pointers. False means the thread has
// stopped and *why holds the reason.
bool DeviceImpl::start(const WindowTarget* window, std::string* why) {
    // Held while the thread is made, so that mThread and mThreadId are set before the thread can
    // take the lock and report itself done.
    std::unique_lock<std::mutex> lock(mQueueMutex);
    mThread = std::thread([this, window, why] { threadMain(window, why); });
    mThreadId = mThread.get_id();
    // The thread answers as its first call done.
    mQueueDone.wait(lock, [this] { return mDone == 1; });
    return !mStop;
}

// The whole life of the GL thread: it makes the context, carries out queued calls in batches, and
// takes the context down again. The GL work sits on this one thread because a context is current
// on one thread at a time.
void DeviceImpl::threadMain(const WindowTarget* window, std::string* why) {
    const bool ok = initEgl(window, why);
    if (ok) initGl();
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // Starting up counts as ticket 1, so the first queued call gets ticket 2. Ticket 0 stays
        // free to mean "not queued".
        mDone = 1;
        mQueued = 1;
        if (!ok) mStop = true;
    }
    mQueueDone.notify_all();
    if (!ok) {
        // initEgl may have failed halfway, with a display or even a context already made;
        // shutdownGl takes down what is there.
        shutdownGl();
        return;
    }

    for (;;) {
        std::deque<Queued> batch;
        {
            std::unique_lock<std::mutex> lock(mQueueMutex);
            mQueueWake.wait(lock, [this] { return mStop || !mQueue.empty(); });
            // Stops on an empty queue alone: calls posted before mStop was set are still carried
            // out.
            if (mQueue.empty() && mStop) break;
            // Takes the whole queue at once, so that other threads can go on posting while the
            // calls run without the lock.
            batch.swap(mQueue);
        }
        const uint64_t n = batch.size();
        for (Queued& q : batch) {
            // The context settles its clears before a call runs, unless the call came through
            // postKeepingClears. Calls from post and run go through this.
            if (ContextImpl* c = q.keepsClears ? nullptr : mContext.load(std::memory_order_acquire))
                c->settleClearsGl();
            q.call();
            q.call = nullptr;  // its references go here, on this thread
            // Back from a call it was found hanging in: the calls after it
            // were given up by those who queued them.
            if (mHungSeenGl) return;
        }
        mCommands.fetch_add(n, std::memory_order_relaxed);
        // Slots given up during this batch get their fence here, and older fences are looked at
        // without waiting, so slots become free again as the thread works.
        fenceRetiringGl();
        pollFencesGl(false);
        bool selfDestruct = false;
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            // Tickets are counted as done for the batch as a whole: with mDone at 1 and three
            // calls taken, it goes to 4 at the end, and the waiter for ticket 2 wakes after all
            // three.
            mDone += n;
            // With calls still queued the end is put off to a later round, so that nothing already
            // posted is lost.
            selfDestruct = mSelfDestruct && mQueue.empty();
        }
        mQueueDone.notify_all();
        if (selfDestruct) {
            shutdownGl();
            // Moved out first, because destroying a std::thread that is still joinable ends the
            // program, and a thread cannot join itself. The local copy outlives the device and
            // goes to the reaper.
            std::thread self = std::move(mThread);
            delete this;
            reapLater(std::move(self));
            return;
        }
    }
    shutdownGl();
}

// Picks one of two ways: an X11 display when the window's backend gives an X11 window and EGL
// supports that platform, or else Mesa's surfaceless platform, which needs no window system. On
// failure *why is filled, and what was made so far stays in the members for shutdownGl.
bool DeviceImpl::initEgl(const WindowTarget* window, std::string* why) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        *why = "EGL has no platform displays";
        return false;
    }
    void* x11Display = nullptr;
    unsigned long x11Window = 0;
    // Order matters here: the backend is asked first, and its answer fills x11Display and
    // x11Window, which the X11 way needs.
    const bool x11 = window && window->backend && window->backend->x11Window(window->window, &x11Display, &x11Window) &&
        hasExtension(clientExtensions, "EGL_EXT_platform_x11");
    EGLDisplay display = EGL_NO_DISPLAY;
    if (x11) {
        display = getPlatformDisplay(EGL_PLATFORM_X11_EXT, x11Display, nullptr);
    } else {
        if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            *why = "EGL has no surfaceless platform";
            return false;
        }
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) {
        *why = eglStep("eglGetPlatformDisplayEXT");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        *why = eglStep("eglInitialize");
        return false;
    }
    // Stored once the display is initialised, not before: shutdownGl takes a null mDisplay as a
    // sign that there is nothing of EGL to undo.
    mDisplay = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *why = eglStep("eglBindAPI(OpenGL)");
        return false;
    }
    EGLConfig config = nullptr;
    // A window surface must match the context's config, so the X11 way chooses one with at least 8
    // bits for red, green and blue. The surfaceless way has no config and needs
    // EGL_KHR_no_config_context to make its context.
    if (x11) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
            *why = eglStep("eglChooseConfig(window)");
            return false;
        }
        mConfig = config;
    } else if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
        *why = "EGL cannot make a context without a surface";
        return false;
    }
    // The 4.5 core profile brings the calls that name their object directly, such as
    // glCreateTextures and glNamedBufferStorage, which the creation code relies on.
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, x11 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        *why = eglStep("eglCreateContext(OpenGL 4.5 core)");
        return false;
    }
    mEglContext = context;
    // Made current without a surface: creation and drawing into textures need none.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        *why = eglStep("eglMakeCurrent");
        return false;
    }
    mX11 = x11;
    if (x11) mWindows = window->backend;
    return true;
}

// Sets the state that holds for the context as a whole and reads the driver's limits. It runs
// once, right after initEgl and before start returns, so its results are there before a caller can
// use the device.
void DeviceImpl::initGl() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    mRenderer = renderer ? renderer : "";
    glEnable(GL_DEBUG_OUTPUT);
    // Makes the driver report an error before the failing call returns and on the same thread.
    // Without it an error could arrive after create has stopped capturing and be blamed on later
    // work.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(glDebugCallback, this);
    // The engine's matrices: row 0 on top, depth from 0 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // The highest value of the index type restarts the strip, 0xFFFF for 16-bit and 0xFFFFFFFF for
    // 32-bit indices, without setting an index per draw.
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    // Writes are converted to sRGB for attachments whose format is sRGB; other formats are not
    // touched by it.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Point sprites take their size from the vertex program; their texture
    // coordinates run down the picture as the rows do (row 0 on top).
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    // Rows are taken as tightly packed. With GL's default of 4, a one-byte format 3 pixels wide
    // would be read as 4 bytes a row, and the picture would shear.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGetIntegerv(GL_MAX_SAMPLES, &mMaxSamples);
    gPolygonOffsetClamp = reinterpret_cast<PFNGLPOLYGONOFFSETCLAMPPROC>(eglGetProcAddress("glPolygonOffsetClamp"));
    if (!gPolygonOffsetClamp)
        gPolygonOffsetClamp =
            reinterpret_cast<PFNGLPOLYGONOFFSETCLAMPPROC>(eglGetProcAddress("glPolygonOffsetClampEXT"));
    querySamples();
    // A software rasteriser's windows are shown from memory (see
    // xImageWindowGl). Where one still has a surface, its swap waits until
    // the picture is drawn, then hands it to the X server; drawn first, the
    // picture leaves no time between the last look at the display and the
    // driver's call on it.
    mSoftwareRasteriser =
        mX11 && (mRenderer.find("llvmpipe") != std::string::npos || mRenderer.find("softpipe") != std::string::npos);
}

// Fills mSampleSupport, indexed by format and by sample count less one, so 4 samples stand at
// index 3. createTexture and checkMultisampleQualityLevels read it from the caller's side without
// a trip to the GL thread.
void DeviceImpl::querySamples() {
    for (uint32_t f = 1; f < static_cast<uint32_t>(Format::Count); ++f) {
        const Format format = static_cast<Format>(f);
        const FormatInfo& info = formatInfo(format);
        const GlFormat& g = glFormat(format);
        // Formats without GL storage and compressed ones keep zeros throughout, so even a count of
        // 1 is not reported for them.
        if (!g.internal || g.compressed) continue;
        mSampleSupport[f][0] = 1;
        if (!info.renderable && !info.depth) continue;
        GLint n = 0;
        glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, g.internal, GL_NUM_SAMPLE_COUNTS, 1, &n);
        // The bound of 16 is the size of the array below; counts above 8 are left out because the
        // table and createTexture end at 8.
        if (n <= 0 || n > 16) continue;
        GLint counts[16] = {};
        glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, g.internal, GL_SAMPLES, n, counts);
        for (GLint i = 0; i < n; ++i)
            if (counts[i] > 1 && counts[i] <= 8) mSampleSupport[f][static_cast<size_t>(counts[i] - 1)] = 1;
    }
}

// Runs on the GL thread with the context still current, since the fences need it. After a failed
// initEgl there are no fences, so the first two calls do nothing and no GL is called without a
// context.
void DeviceImpl::shutdownGl() {
    fenceRetiringGl();
    pollFencesGl(true);
    if (!mDisplay) return;
    auto display = static_cast<EGLDisplay>(mDisplay);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (mEglContext) eglDestroyContext(display, static_cast<EGLContext>(mEglContext));
    // The display stays initialised: EGL hands every device of the process
    // the same one, and another device may still use it.
    eglReleaseThread();
    mDisplay = nullptr;
}

uint64_t DeviceImpl::post(std::function<void()> call) { return queue(std::move(call), false); }

uint64_t DeviceImpl::postKeepingClears(std::function<void()> call) { return queue(std::move(call), true); }

// Queues a call and returns its ticket, or 0 when the thread hangs and the call is dropped. It
// does not wait: whoever needs the result passes the ticket to waitFor. A ticket of 0 makes
// waitFor return at once.
uint64_t DeviceImpl::queue(std::function<void()> call, bool keepsClears) {
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (!hung()) {
            mQueue.push_back(Queued{std::move(call), keepsClears});
            // Counted under the same lock as the push, so tickets follow the order of the queue.
            // That is why mDone reaching a ticket proves that this call and those before it have
            // run.
            ticket = ++mQueued;
        }
    }
    // A dropped call's references go here, outside the lock.
    if (ticket == 0) return 0;
    mQueueWake.notify_one();
    return ticket;
}

// Called with the queue's lock held, which wait_for gives up while it sleeps. It wakes when a
// batch is done or after kHangLook, then looks for a hang, because a GL thread stuck in the driver
// will not notify anyone. False means the wait was given up.
bool DeviceImpl::waitDone(std::unique_lock<std::mutex>& lock, uint64_t ticket) {
    while (mDone < ticket) {
        if (hung()) return false;
        if (mQueueDone.wait_for(lock, kHangLook) == std::cv_status::timeout) lookForHangLocked();
    }
    return true;
}

void DeviceImpl::lookForHangLocked() {
    const int64_t since = mWindowCallSince.load(std::memory_order_acquire);
    // Three things must come together: a window call in hand, longer than kHangMs, and a lost
    // display. A slow call on a living display is simply waited for, however long it takes. The
    // factor 1000000 turns milliseconds into the nanoseconds of steadyNs.
    if (since == 0 || hung() || steadyNs() - since < kHangMs * 1000000 || !displayLost()) return;
    // Never set back in this code: from here on, post drops calls, waiters give up and creations
    // answer DeviceRemoved. The caller holds the queue's lock, so the change cannot fall between
    // the check and the push in queue.
    mHung.store(true, std::memory_order_release);
    fprintf(stderr,
            "gl: the driver has not come back from a call on the lost X display for %lld ms; the device carries "
            "out nothing more\n",
            static_cast<long long>((steadyNs() - since) / 1000000));
    mQueueDone.notify_all();
}

// Wraps a driver call that touches the window and may block when the display is gone. False means
// that the call was not made, or that the device was given up while it ran; threadMain then leaves
// its loop.
bool DeviceImpl::windowCallGl(const std::function<void()>& call) {
    if (mHungSeenGl || displayLost()) return false;
    mWindowCallSince.store(steadyNs(), std::memory_order_release);
    call();
    // Under the lock: a waiter either sees the call still in hand and may
    // count the thread as hanging, or sees it done; never a thread that
    // goes on with calls given up.
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mWindowCallSince.store(0, std::memory_order_release);
    mHungSeenGl = hung();
    return !mHungSeenGl;
}

// Returns when the ticket's batch is done, or early when the device hangs, without telling which.
void DeviceImpl::waitFor(uint64_t ticket) {
    std::unique_lock<std::mutex> lock(mQueueMutex);
    waitDone(lock, ticket);
}

bool DeviceImpl::run(const std::function<void()>& call) {
    // On the GL thread the call runs at once: queued, it would wait for the very thread that is
    // waiting. It also means the call runs ahead of calls still in the queue.
    if (onGlThread()) {
        call();
        return true;
    }
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (hung()) return false;
        // The queue holds a reference to the call, not a copy, which works because this method
        // blocks until the ticket is done. Calls still queued when a hang is found are not run.
        mQueue.push_back(Queued{[&call] { call(); }, false});
        ticket = ++mQueued;
    }
    mQueueWake.notify_one();
    std::unique_lock<std::mutex> lock(mQueueMutex);
    return waitDone(lock, ticket);
}

// Runs a creation on the GL thread and gathers the driver's errors for it. An error outranks the
// call's own answer: if glNamedBufferStorage runs out of memory and the call still returns true,
// the result is OutOfMemory. Without an error, false becomes Fail.
Result DeviceImpl::create(const std::function<bool()>& call) {
    // Stays as the answer when run gives up on a hanging thread, since the lambda then does not
    // get to set it.
    Result result = Result::DeviceRemoved;
    run([&] {
        mCapturing = true;
        mCaptured = Result::Ok;
        const bool ok = call();
        mCapturing = false;
        result = mCaptured != Result::Ok ? mCaptured : ok ? Result::Ok : Result::Fail;
    });
    return result;
}

// Takes over the object and deletes it on the GL thread, because destroyGl needs the current
// context. Posted after the calls already queued, the deletion comes when those that use the
// object have run.
void DeviceImpl::retire(Retirable* object) {
    // Objects of a device whose thread hangs stay: a call in hand may still
    // use them.
    if (hung() && !onGlThread()) return;
    if (onGlThread()) {
        object->destroyGl();
        delete object;
        return;
    }
    post([object] {
        object->destroyGl();
        delete object;
    });
}

// Two places for an error: within create it goes to the creation's result, otherwise it is kept
// for pendingError or takeError. Either way the first error stays and later ones are just printed,
// as they often follow from the first.
void DeviceImpl::noteError(Result code, const std::string& message) {
    if (mCapturing) {
        if (mCaptured == Result::Ok) mCaptured = code;
    }
    fprintf(stderr, "gl: %s: %s\n", resultName(code), message.c_str());
    if (mCapturing) return;
    std::lock_guard<std::mutex> lock(mErrorMutex);
    if (mError == Result::Ok) {
        mError = code;
        mErrorMessage = message;
    }
}

// Reads and clears the kept error without waiting, so errors of calls still queued are not in it.
// takeError waits for them.
Result DeviceImpl::pendingError() {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    const Result r = mError;
    mError = Result::Ok;
    mErrorMessage.clear();
    return r;
}

Result DeviceImpl::takeError(std::string* message) {
    // Lets the queued calls run and the driver finish first, so that their errors are counted in.
    // It comes before the lock, because noteError on the GL thread takes the same mutex and would
    // otherwise block while this thread waits for it.
    finish();
    std::lock_guard<std::mutex> lock(mErrorMutex);
    const Result r = mError;
    if (message) *message = mErrorMessage;
    mError = Result::Ok;
    mErrorMessage.clear();
    return r;
}

// The glFinish is queued behind the earlier calls, so on return those have been carried out by the
// driver too, not just handed to it. When the thread hangs it returns without that.
void DeviceImpl::finish() {
    run([] { glFinish(); });
}

// The counters are read one after another while other threads may change them, so the figures need
// not belong to the same instant.
GlStats DeviceImpl::stats() const {
    GlStats s;
    s.commands = mCommands.load();
    s.mapWaits = mMapWaits.load();
    s.dynamicSlots = mDynamicSlots.load();
    s.presents = mPresents.load();
    s.presentsFromMemory = mPresentsFromMemory.load();
    s.programsLinked = mProgramsLinked.load();
    s.programsRefused = mProgramsRefused.load();
    s.textures = mTextures.load();
    s.texturesWaiting = mTexturesWaiting.load();
    s.textureBytes = mTextureBytes.load();
    s.buffers = mBuffers.load();
    s.bufferBytes = mBufferBytes.load();
    s.programsWaiting = mProgramsWaiting.load();
    return s;
}

void DeviceImpl::getAdapterInfo(AdapterInfo* out) const {
    *out = AdapterInfo{};
    snprintf(out->description, sizeof out->description, "%s", mRenderer.c_str());
    // A fixed 512 MiB (536,870,912 bytes), not a figure asked of the driver.
    out->dedicatedVideoMemory = 512ull << 20;
}

// ---- Dynamic buffer slots ----

void DeviceImpl::fenceSlotGl(BufferImpl* buffer, uint32_t slot) { mRetiring.push_back({buffer, slot}); }

void DeviceImpl::fenceRetiringGl() {
    if (mRetiring.empty()) return;
    // One fence after the calls carried out so far covers every copy left
    // by them (a fence per copy would make the driver flush each time).
    PendingFence f;
    // The fence signals once the GPU has finished all commands before it, including the draws that
    // read the slots in mRetiring. The swap empties that list, so a slot is fenced once.
    f.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    f.slots.swap(mRetiring);
    mFences.push_back(std::move(f));
}

// Frees the slots whose fences the GPU has passed. Fences are kept in the order they were made and
// signal in that order, so the first one still pending ends the look. With all set it waits on
// each, up to one second (1000000000 ns), and empties the list.
void DeviceImpl::pollFencesGl(bool all) {
    while (!mFences.empty()) {
        PendingFence& f = mFences.front();
        const GLenum r = glClientWaitSync(f.fence, all ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, all ? 1000000000ull : 0);
        if (r == GL_TIMEOUT_EXPIRED && !all) break;
        glDeleteSync(f.fence);
        // The store with release order comes after the wait, so a thread that sees the slot free
        // through an acquiring read also sees that the GPU is done with it.
        for (const RetiredSlot& s : f.slots) s.buffer->mSlotFree[s.slot].store(1, std::memory_order_release);
        mFences.pop_front();
    }
}

// Adds one chunk of slots to a dynamic buffer, twice the size of the last: 3, 6, 12 and so on,
// starting at slots 0, 3 and 9. Earlier chunks are neither moved nor remapped, so pointers into
// them stay good. False means a limit is reached or the driver gave no memory.
bool DeviceImpl::growDynamicGl(BufferImpl* b) {
    const uint32_t n = b->mChunkCount.load();
    if (n == BufferImpl::kMaxChunks) return false;
    const uint32_t first = n == 0 ? 0 : b->mChunks[n - 1].first + b->mChunks[n - 1].count;
    const uint32_t count = n == 0 ? 3 : b->mChunks[n - 1].count * 2;
    // With a capacity of 4096, ten chunks give 3069 slots; an eleventh of 3072 would end at 6141
    // and is turned down.
    if (first + count > b->mSlotCapacity) return false;
    BufferImpl::Chunk c;
    c.first = first;
    c.count = count;
    // Persistent and coherent: the chunk stays mapped while the GPU reads it, and the CPU's writes
    // become visible to later commands without a flush. The storage and the mapping must both
    // carry these flags.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    const auto bytes = static_cast<GLsizeiptr>(b->mSlotStride) * count;
    glCreateBuffers(1, &c.name);
    glNamedBufferStorage(c.name, bytes, nullptr, flags);
    c.data = static_cast<uint8_t*>(glMapNamedBufferRange(c.name, 0, bytes, flags));
    if (!c.data) {
        glDeleteBuffers(1, &c.name);
        return false;
    }
    b->mChunks[n] = c;
    for (uint32_t i = 0; i < count; ++i) b->mSlotFree[first + i].store(1);
    // Raised last, after the chunk and its free flags are written, so that a thread which sees the
    // new count finds a complete chunk behind it.
    b->mChunkCount.store(n + 1);
    mDynamicSlots.fetch_add(count);
    b->mBytes += static_cast<uint64_t>(bytes);
    mBufferBytes.fetch_add(static_cast<uint64_t>(bytes));
    return true;
}

// ---- Creation ----

Result DeviceImpl::createBuffer(const BufferDesc& desc, const SubresourceData* initialData, Buffer** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    if (desc.byteWidth == 0) return Result::InvalidArg;
    if (desc.usage == Usage::Dynamic && (desc.cpuAccess != kCpuWrite || desc.bindFlags == 0)) return Result::InvalidArg;
    if (desc.usage == Usage::Staging && (desc.bindFlags != 0 || desc.cpuAccess == 0)) return Result::InvalidArg;
    if (desc.usage == Usage::Default && desc.cpuAccess != 0) return Result::InvalidArg;
    const void* data = initialData ? initialData->data : nullptr;
    auto* b = new BufferImpl(this, desc);
    mBuffers.fetch_add(1);
    // Dynamic buffers are left out here because growDynamicGl counts their bytes chunk by chunk.
    if (desc.usage != Usage::Dynamic) {
        b->mBytes = desc.byteWidth;
        mBufferBytes.fetch_add(b->mBytes);
    }
    Result r = Result::Ok;
    if (desc.usage == Usage::Staging) {
        b->mCpu.assign(desc.byteWidth, 0);
        if (data) memcpy(b->mCpu.data(), data, desc.byteWidth);
    } else if (desc.usage == Usage::Dynamic) {
        // Rounded up to a multiple of 256 so that each slot starts at such an offset: 100 bytes
        // take 256, 256 stay 256, and 300 take 512.
        b->mSlotStride = (desc.byteWidth + 255u) & ~255u;
        b->mSlotCapacity = 4096;
        b->mSlotFree = std::make_unique<std::atomic<uint8_t>[]>(b->mSlotCapacity);
        r = create([&] {
            if (!growDynamicGl(b)) return false;
            // Slot 0 starts as the buffer's current one, holding the initial data, so it must not
            // be given out as free. Its bytes lie at the very start of chunk 0.
            b->mSlotFree[0].store(0);
            if (data) memcpy(b->mChunks[0].data, data, desc.byteWidth);
            return true;
        });
    } else {
        r = create([&] {
            glCreateBuffers(1, &b->mName);
            // The storage cannot be resized afterwards; the flag allows its contents to be updated
            // later through glNamedBufferSubData.
            glNamedBufferStorage(b->mName, desc.byteWidth, data, GL_DYNAMIC_STORAGE_BIT);
            return true;
        });
    }
    return handOut(r, b, out, Result::OutOfMemory);
}

// Checks the description, then goes one of three ways: staging textures get CPU memory and no GL
// object, textures without initial data put off their storage to first use, and the others are
// made and filled now on the GL thread.
Result DeviceImpl::createTexture(const TextureDesc& in, const SubresourceData* initialData, Texture** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    // A copy, because the number of levels is filled in below and the texture must keep the real
    // figure rather than 0.
    TextureDesc desc = in;
    const GlFormat& g = glFormat(desc.format);
    const FormatInfo& info = formatInfo(desc.format);
    if (!g.internal || desc.width == 0 || desc.height == 0 || desc.depth == 0 || desc.arraySize == 0)
        return Result::InvalidArg;
    if (desc.sampleCount == 0 || desc.sampleCount > 8) return Result::InvalidArg;
    // Multisampling is limited to 2D textures of one level, with a count the driver reported in
    // querySamples. A level count of 0 passes and becomes 1.
    if (desc.sampleCount > 1) {
        if (desc.dimension != TextureDimension::Texture2D || desc.mipLevels > 1 || desc.sampleQuality != 0 ||
            !mSampleSupport[static_cast<size_t>(desc.format)][desc.sampleCount - 1])
            return Result::InvalidArg;
        desc.mipLevels = 1;
    }
    if (desc.sampleQuality != 0) return Result::InvalidArg;
    // Six faces per cube and square faces: an arraySize of 12 is two cubes, 8 is refused.
    if ((desc.flags & kTextureCube) && (desc.arraySize % 6 != 0 || desc.width != desc.height))
        return Result::InvalidArg;
    if (info.block > 1 && desc.mipLevels == 1 && (desc.width % 4 || desc.height % 4) && initialData == nullptr) {
        // Block formats: level 0 is whole blocks.
    }
    if (desc.mipLevels == 0) desc.mipLevels = fullChain(desc);
    // GL refuses more levels than the size allows: 256x256 may have 9 at most.
    if (desc.mipLevels > fullChain(desc)) return Result::InvalidArg;
    if (desc.usage == Usage::Staging && desc.bindFlags != 0) return Result::InvalidArg;
    if (desc.usage == Usage::Dynamic && desc.cpuAccess != kCpuWrite) return Result::InvalidArg;
    if ((desc.bindFlags & kBindRenderTarget) && !info.renderable) return Result::InvalidArg;
    // R24G8Typeless is let through by name, since makeAttachment later reads it as D24UnormS8Uint
    // for a depth view.
    if ((desc.bindFlags & kBindDepthStencil) && !(info.depth || desc.format == Format::R24G8Typeless))
        return Result::InvalidArg;

    auto* t = new TextureImpl(this, desc);
    const uint32_t subs = t->subresources();
    // The CPU copies of staging and dynamic textures; the driver's storage
    // is counted once it is made.
    uint64_t bytes = 0;
    for (uint32_t s = 0; s < subs; ++s) {
        uint32_t level = 0, slice = 0;
        splitSubresource(desc, s, &level, &slice);
        if (desc.usage != Usage::Default) bytes += static_cast<uint64_t>(t->slicePitch(level)) * t->levelDepth(level);
    }
    t->mBytes = bytes;
    mTextures.fetch_add(1);
    mTextureBytes.fetch_add(bytes);
    if (desc.usage != Usage::Default) {
        // One zeroed block per subresource, sized by that level's slice pitch times its depth, so
        // a texture made without data does not show old memory.
        t->mCpu.resize(subs);
        for (uint32_t s = 0; s < subs; ++s) {
            uint32_t level = 0, slice = 0;
            splitSubresource(desc, s, &level, &slice);
            t->mCpu[s].assign(static_cast<size_t>(t->slicePitch(level)) * t->levelDepth(level), 0);
        }
        t->mMapped.assign(subs, 0);
    }
    if (desc.usage == Usage::Staging) {
        if (initialData) {
            for (uint32_t s = 0; s < subs; ++s) {
                uint32_t level = 0, slice = 0;
                splitSubresource(desc, s, &level, &slice);
                // Copied row by row, because the caller's pitches may differ from the texture's
                // own. For block formats formatRows and formatRowBytes give the rows and bytes to
                // copy.
                copyRows(t->mCpu[s].data(), t->rowPitch(level), t->slicePitch(level),
                         static_cast<const uint8_t*>(initialData[s].data), initialData[s].rowPitch,
                         initialData[s].slicePitch, formatRowBytes(desc.format, t->levelWidth(level)),
                         formatRows(desc.format, t->levelHeight(level)), t->levelDepth(level));
            }
        }
        *out = t;
        return Result::Ok;
    }
    switch (desc.dimension) {
        case TextureDimension::Texture1D: t->mTarget = desc.arraySize > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D; break;
        case TextureDimension::Texture2D:
            if (desc.sampleCount > 1)
                t->mTarget = desc.arraySize > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
            else if (desc.flags & kTextureCube)
                t->mTarget = desc.arraySize > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
            else
                t->mTarget = desc.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
            break;
        case TextureDimension::Texture3D: t->mTarget = GL_TEXTURE_3D; break;
    }
    if (!initialData) {
        // Made when first used (TextureImpl::storageGl); a device whose
        // thread hangs makes nothing more.
        if (hung()) {
            t->release();
            return Result::DeviceRemoved;
        }
        t->mStorageWaits = true;
        mTexturesWaiting.fetch_add(1);
        *out = t;
        return Result::Ok;
    }
    // Initial data cannot wait for first use: the caller's memory is read during this call, and
    // create blocks until the GL thread has copied it.
    const Result r = create([&] {
        if (!textureStorageGl(t)) return false;
        for (uint32_t s = 0; s < subs; ++s) {
            uint32_t level = 0, slice = 0;
            splitSubresource(desc, s, &level, &slice);
            Box box;
            box.right = t->levelWidth(level);
            box.bottom = t->levelHeight(level);
            box.back = t->levelDepth(level);
            // A subresource whose data pointer is null is left unwritten.
            if (initialData[s].data)
                writeTextureGl(t, s, box, static_cast<const uint8_t*>(initialData[s].data), initialData[s].rowPitch,
                               initialData[s].slicePitch);
        }
        return true;
    });
    return handOut(r, t, out, Result::OutOfMemory);
}

// Makes the GL storage on the GL thread, from createTexture or at first use through
// TextureImpl::storageGl. Calling it again is harmless, as an existing name ends it at once.
// Staging textures have no GL object and answer false.
bool DeviceImpl::textureStorageGl(TextureImpl* t) {
    if (t->mName) return true;
    if (t->mDesc.usage == Usage::Staging) return false;
    const TextureDesc& desc = t->mDesc;
    const GlFormat& g = glFormat(desc.format);
    const auto levels = static_cast<GLsizei>(desc.mipLevels);
    const auto w = static_cast<GLsizei>(desc.width), h = static_cast<GLsizei>(desc.height);
    const auto layers = static_cast<GLsizei>(desc.arraySize);
    const auto samples = static_cast<GLsizei>(desc.sampleCount);
    GLuint name = 0;
    glCreateTextures(t->mTarget, 1, &name);
    // Nothing is recorded yet, so the texture still counts as waiting and a later use tries again.
    if (!name) return false;
    switch (t->mTarget) {
        case GL_TEXTURE_1D: glTextureStorage1D(name, levels, g.internal, w); break;
        case GL_TEXTURE_1D_ARRAY: glTextureStorage2D(name, levels, g.internal, w, layers); break;
        // GL_TRUE asks for fixed sample locations, the same for every texel of the texture.
        case GL_TEXTURE_2D_MULTISAMPLE: glTextureStorage2DMultisample(name, samples, g.internal, w, h, GL_TRUE); break;
        case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
            glTextureStorage3DMultisample(name, samples, g.internal, w, h, layers, GL_TRUE);
            break;
        case GL_TEXTURE_2D:
        // For a cube map the 2D call sets up all six faces at once, so no layer count is passed.
        case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(name, levels, g.internal, w, h); break;
        case GL_TEXTURE_3D: glTextureStorage3D(name, levels, g.internal, w, h, static_cast<GLsizei>(desc.depth)); break;
        // For cube arrays the layers are counted in faces, as arraySize is: two cubes pass 12.
        default: glTextureStorage3D(name, levels, g.internal, w, h, layers); break;  // 2D and cube arrays
    }
    if (desc.sampleCount == 1) {
        glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(desc.mipLevels - 1));
        setSwizzle(name, desc.format);
    }
    t->mName = name;
    uint64_t bytes = 0;
    for (uint32_t s = 0; s < t->subresources(); ++s) {
        uint32_t level = 0, slice = 0;
        splitSubresource(desc, s, &level, &slice);
        // An estimate from the format's pitches, not the driver's own figure: a 256x256 level of 4
        // bytes a pixel with 4 samples counts as 1 MiB.
        bytes += static_cast<uint64_t>(t->slicePitch(level)) * t->levelDepth(level) * desc.sampleCount;
    }
    // Added to what is there, because a dynamic texture has already counted its CPU copies.
    t->mBytes += bytes;
    mTextureBytes.fetch_add(bytes);
    if (t->mStorageWaits) {
        t->mStorageWaits = false;
        mTexturesWaiting.fetch_sub(1);
    }
    return true;
}

bool TextureImpl::storageGl() { return device()->textureStorageGl(this); }

namespace {

// A view's format on a texture: as the interface allows, or the sRGB or
// UNORM twin of the texture's own format (GL views share the storage).
bool viewFits(Format texture, Format view) {
    if (viewFormatFits(texture, view)) return true;
    const FormatInfo &t = formatInfo(texture), &v = formatInfo(view);
    // The twin must be of the same family and differ in sRGB, with neither side typeless; typeless
    // storage is left to viewFormatFits.
    return t.family == v.family && t.srgb != v.srgb && !t.typeless && !v.typeless;
}

}  // namespace

// Checks and resolves the range of levels and layers on the caller's thread and makes no GL call.
// nameGl makes the texture view from the stored range.
Result DeviceImpl::createShaderView(Texture* texture, const ViewDesc* in, ShaderView** out) {
    if (!out || !texture) return Result::InvalidArg;
    *out = nullptr;
    auto* t = static_cast<TextureImpl*>(texture);
    if (!(t->mDesc.bindFlags & kBindShaderResource) || t->mDesc.usage == Usage::Staging) return Result::InvalidArg;
    ViewDesc desc = in ? *in : wholeView(t->mDesc);
    if (desc.format == Format::Unknown) desc.format = t->mDesc.format;
    // A typeless format says nothing about how a shader should read the bits, so the view has to
    // name a concrete one.
    if (!viewFits(t->mDesc.format, desc.format) || formatInfo(desc.format).typeless) return Result::InvalidArg;
    if (desc.firstMip >= t->mDesc.mipLevels) return Result::InvalidArg;
    // Zero means the rest of the chain: with 9 levels and firstMip 2 the view holds 7.
    const uint32_t mips = desc.mipCount ? desc.mipCount : t->mDesc.mipLevels - desc.firstMip;
    const uint32_t layerTotal = t->mDesc.dimension == TextureDimension::Texture3D ? 1 : t->mDesc.arraySize;
    uint32_t firstLayer = desc.firstSlice, layers = desc.sliceCount ? desc.sliceCount : layerTotal - desc.firstSlice;
    // Views that are not arrays have a fixed number of layers whatever the description says: one
    // for a plain texture, six for a cube. Cube and 3D views also start at layer 0.
    switch (desc.dimension) {
        case ViewDimension::Texture1D:
        case ViewDimension::Texture2D:
        case ViewDimension::Texture2DMS: layers = 1; break;
        case ViewDimension::Texture3D: firstLayer = 0, layers = 1; break;
        case ViewDimension::TextureCube: firstLayer = 0, layers = 6; break;
        default: break;
    }
    if (desc.firstMip + mips > t->mDesc.mipLevels || firstLayer + layers > layerTotal) return Result::InvalidArg;
    const GLenum target = viewTarget(desc.dimension);
    if (!target) return Result::InvalidArg;
    // Made when first bound (ShaderViewImpl::nameGl).
    if (hung()) return Result::DeviceRemoved;
    auto* v = new ShaderViewImpl(this, t, desc);
    v->mTargetGl = target;
    // Multisample textures have a single level.
    v->mMips = target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY ? 1 : mips;
    v->mFirstLayer = firstLayer;
    v->mLayers = layers;
    *out = v;
    return Result::Ok;
}

// Makes the view at first bind, and the texture's storage before it if that is still waiting,
// since glTextureView needs immutable storage to refer to. Returns 0 when the storage cannot be
// made.
GLuint ShaderViewImpl::nameGl() {
    if (mName || !mTexture->storageGl()) return mName;
    // Uses glGenTextures and not glCreateTextures: glTextureView takes a fresh name that has no
    // target yet.
    glGenTextures(1, &mName);
    glTextureView(mName, mTargetGl, mTexture->mName, glFormat(mDesc.format).internal, mDesc.firstMip, mMips,
                  mFirstLayer, mLayers);
    // A combined depth and stencil texture shows a shader one part at a time; the view's format
    // decides which.
    if (glFormat(mDesc.format).depthStencil)
        glTextureParameteri(mName, GL_DEPTH_STENCIL_TEXTURE_MODE,
                            mDesc.format == Format::X24TypelessG8Uint ? GL_STENCIL_INDEX : GL_DEPTH_COMPONENT);
    setSwizzle(mName, mDesc.format);
    return mName;
}

namespace {

// Target and depth views: the level and slices a framebuffer attaches,
// through a texture view when the view's format is not the storage's.
template <class View>
Result makeAttachment(DeviceImpl* device, TextureImpl* t, const ViewDesc* in, bool depth, View** out) {
    if (!out || !t) return Result::InvalidArg;
    *out = nullptr;
    if (!(t->mDesc.bindFlags & (depth ? kBindDepthStencil : kBindRenderTarget)) || t->mDesc.usage == Usage::Staging)
        return Result::InvalidArg;
    ViewDesc desc = in ? *in : wholeView(t->mDesc);
    if (!in && t->mDesc.dimension != TextureDimension::Texture3D) desc.sliceCount = t->mDesc.arraySize;
    if (desc.format == Format::Unknown) desc.format = t->mDesc.format;
    // Typeless storage has no depth meaning of its own, so a depth view on it takes the matching
    // depth format before the checks below.
    if (desc.format == Format::R24G8Typeless && depth) desc.format = Format::D24UnormS8Uint;
    if (!viewFits(t->mDesc.format, desc.format)) return Result::InvalidArg;
    if (depth ? !formatInfo(desc.format).depth : !formatInfo(desc.format).renderable) return Result::InvalidArg;
    if (desc.firstMip >= t->mDesc.mipLevels) return Result::InvalidArg;
    const uint32_t layerTotal =
        t->mDesc.dimension == TextureDimension::Texture3D ? t->levelDepth(desc.firstMip) : t->mDesc.arraySize;
    const uint32_t layers = desc.sliceCount ? desc.sliceCount : layerTotal - desc.firstSlice;
    if (desc.firstSlice + layers > layerTotal) return Result::InvalidArg;
    // The GL objects are made when first attached (attachmentGl).
    if (device->hung()) return Result::DeviceRemoved;
    auto* v = new View(device, t, desc);
    Attachment& a = v->mAttach;
    a.width = t->levelWidth(desc.firstMip);
    a.height = t->levelHeight(desc.firstMip);
    a.samples = t->mDesc.sampleCount;
    *out = v;
    return Result::Ok;
}

}  // namespace

// Fills the attachment at first use and returns the same one afterwards. Null means the texture's
// storage could not be made; ready stays false then, so the next use tries again.
const Attachment* attachmentGl(TextureImpl* t, const ViewDesc& desc, Attachment* a, GLuint* view, bool* ready) {
    if (*ready) return a;
    if (!t->storageGl()) return nullptr;
    *ready = true;
    const bool layered =
        t->mTarget != GL_TEXTURE_2D && t->mTarget != GL_TEXTURE_1D && t->mTarget != GL_TEXTURE_2D_MULTISAMPLE;
    const uint32_t layerTotal =
        t->mDesc.dimension == TextureDimension::Texture3D ? t->levelDepth(desc.firstMip) : t->mDesc.arraySize;
    const uint32_t layers = desc.sliceCount ? desc.sliceCount : layerTotal - desc.firstSlice;
    // Compares GL's internal formats, not the Format values: two formats with the same GL storage
    // need no view and attach the texture itself.
    if (glFormat(desc.format).internal != glFormat(t->mDesc.format).internal) {
        glGenTextures(1, view);
        GLenum target = t->mTarget;
        // Seen as a 2D array, the faces of a cube become plain layers, so any run of them can be
        // viewed; a cube view would need six.
        if (target == GL_TEXTURE_CUBE_MAP || target == GL_TEXTURE_CUBE_MAP_ARRAY) target = GL_TEXTURE_2D_ARRAY;
        glTextureView(*view, target, t->mName, glFormat(desc.format).internal, desc.firstMip, 1,
                      layered ? desc.firstSlice : 0, layered ? layers : 1);
        a->texture = *view;
        a->level = 0;
        // The view already starts at the wanted level and slice, so both are 0 here. Slice 3 of an
        // array attached alone gives layer 0 through a view, but layer 3 on the texture itself in
        // the branch below. A layer of -1 stands for the level as a whole.
        a->layer = layered && layers == 1 ? 0 : -1;
    } else {
        a->texture = t->mName;
        a->level = static_cast<GLint>(desc.firstMip);
        a->layer = layered && layers == 1 ? static_cast<GLint>(desc.firstSlice) : -1;
    }
    return a;
}

Result DeviceImpl::createTargetView(Texture* texture, const ViewDesc* desc, TargetView** out) {
    TargetViewImpl* v = nullptr;
    const Result r = makeAttachment(this, static_cast<TextureImpl*>(texture), desc, false, &v);
    if (out) *out = v;
    return r;
}

Result DeviceImpl::createDepthView(Texture* texture, const ViewDesc* desc, DepthView** out) {
    DepthViewImpl* v = nullptr;
    const Result r = makeAttachment(this, static_cast<TextureImpl*>(texture), desc, true, &v);
    if (out) *out = v;
    return r;
}

// Blend, rasterizer and depth-stencil states need no GL object, so these three do not go through
// the GL thread and do not fail on a driver error.
Result DeviceImpl::createBlendState(const BlendDesc& desc, BlendState** out) {
    if (!out) return Result::InvalidArg;
    *out = new BlendImpl(this, desc);
    return Result::Ok;
}

Result DeviceImpl::createRasterizerState(const RasterizerDesc& desc, RasterizerState** out) {
    if (!out) return Result::InvalidArg;
    *out = new RasterImpl(this, desc);
    return Result::Ok;
}

Result DeviceImpl::createDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out) {
    if (!out) return Result::InvalidArg;
    *out = new DepthStencilImpl(this, desc);
    return Result::Ok;
}

Result DeviceImpl::createSamplerState(const SamplerDesc& desc, SamplerState** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    // Checked whatever the filter is, so a sampler without anisotropic filtering also needs a
    // value from 1 to 16.
    if (desc.maxAnisotropy < 1 || desc.maxAnisotropy > 16) return Result::InvalidArg;
    auto* s = new SamplerImpl(this, desc);
    const Result r = create([&] {
        glCreateSamplers(1, &s->mName);
        const GLuint n = s->mName;
        const bool mip = desc.filter & kFilterMipLinear, mag = desc.filter & kFilterMagLinear,
                   min = desc.filter & kFilterMinLinear;
        // The minifying filter always takes part in mipmapping: linear min with point mip gives
        // GL_LINEAR_MIPMAP_NEAREST, and all point gives GL_NEAREST_MIPMAP_NEAREST. A limit to one
        // level comes from the LOD range instead.
        glSamplerParameteri(n, GL_TEXTURE_MIN_FILTER,
                            min ? (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                : (mip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
        glSamplerParameteri(n, GL_TEXTURE_MAG_FILTER, mag ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(n, GL_TEXTURE_WRAP_S, static_cast<GLint>(glAddress(desc.addressU)));
        glSamplerParameteri(n, GL_TEXTURE_WRAP_T, static_cast<GLint>(glAddress(desc.addressV)));
        glSamplerParameteri(n, GL_TEXTURE_WRAP_R, static_cast<GLint>(glAddress(desc.addressW)));
        glSamplerParameterf(n, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
        // A value of 1 switches anisotropic filtering off, so maxAnisotropy has no effect without
        // the filter flag.
        glSamplerParameterf(n, GL_TEXTURE_MAX_ANISOTROPY,
                            desc.filter & kFilterAnisotropic ? static_cast<float>(desc.maxAnisotropy) : 1.0f);
        if (desc.filter & kFilterComparison) {
            glSamplerParameteri(n, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glSamplerParameteri(n, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(glComparison(desc.comparison)));
        }
        glSamplerParameterfv(n, GL_TEXTURE_BORDER_COLOR, desc.borderColour);
        // Held to -1000 and 1000, GL's own defaults, so that a description with the largest float
        // for "no limit" passes a tame number.
        glSamplerParameterf(n, GL_TEXTURE_MIN_LOD, desc.minLod < -1000.0f ? -1000.0f : desc.minLod);
        glSamplerParameterf(n, GL_TEXTURE_MAX_LOD, desc.maxLod > 1000.0f ? 1000.0f : desc.maxLod);
        return true;
    });
    return handOut(r, s, out, Result::Fail);
}

namespace {

// The driver's log of a shader or program (its trailing ends of line and
// terminator dropped), through the getter pair of its kind.
template <class Get, class Read>
std::string driverLog(GLuint object, Get get, Read read) {
    // The length GL reports counts the terminator, which is why the loop below strips '\0' as well
    // as line ends. A length of 0 gives an empty string without a second call.
    GLint length = 0;
    get(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) read(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

}  // namespace

Result DeviceImpl::createShader(ShaderStage stage, const void* blob, size_t size, Shader** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    platform::shader::Reflection reflection;
    // The blob must be readable and made for the stage asked for; a pixel blob passed as a vertex
    // shader is refused here, before the driver sees it.
    if (!blob || platform::shader::readBlob(blob, size, &reflection) != platform::shader::BlobError::None ||
        reflection.stage != stage)
        return Result::InvalidArg;
    auto* s = new ShaderImpl(this, stage);
    s->mReflection = std::move(reflection);
    // A hanging device skips the late way and falls through to create, which answers
    // DeviceRemoved, so the caller does not get a shader that could never link.
    if (mLinkLater.load() && !hung()) {
        // Compiled and linked when a draw first binds it: a program loads
        // the whole shader package, and the driver keeps what it compiled
        // of each stage (hundreds of kilobytes apiece) until the link.
        s->mWaiting = true;
        mProgramsWaiting.fetch_add(1);
        *out = s;
        return Result::Ok;
    }
    const Result r = create([&] { return linkGl(s); });
    return handOut(r, s, out, Result::Fail);
}

// Runs on the GL thread, from create or when the program is first needed. It tries once: the
// outcome is kept in mProgram or mRefused and answered again on later calls.
bool DeviceImpl::linkGl(ShaderImpl* s) {
    if (s->mProgram || s->mRefused) return s->mProgram != 0;
    if (s->mWaiting) {
        s->mWaiting = false;
        mProgramsWaiting.fetch_sub(1);
    }
    // What glCreateShaderProgramv does, in steps: the stage compiled, then
    // linked into a separable program, and the compiled stage deleted.
    const char* text = s->mReflection.glsl.c_str();
    const GLuint shader = glCreateShader(glStageOf(s->mStage));
    GLint compiled = 0;
    if (shader) {
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    }
    const GLuint program = compiled ? glCreateProgram() : 0;
    GLint linked = 0;
    if (program) {
        // Separable programs hold one stage each and can be combined freely in a program pipeline,
        // so stages need not be linked in pairs. It must be set before the link.
        glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
        glAttachShader(program, shader);
        glLinkProgram(program);
        // Detached so that glDeleteShader below really frees the compiled stage; while attached it
        // would just be marked for deletion.
        glDetachShader(program, shader);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    std::string log;
    // Read before the shader is deleted, as its log goes with it.
    if (shader && !compiled) log = driverLog(shader, glGetShaderiv, glGetShaderInfoLog);
    if (shader) glDeleteShader(shader);
    // The driver has the text now (the reflection's tables stay: binding
    // the program's resources reads them).
    std::string().swap(s->mReflection.glsl);
    if (linked) {
        s->mProgram = program;
        mProgramsLinked.fetch_add(1);
        return true;
    }
    s->mRefused = true;
    mProgramsRefused.fetch_add(1);
    if (program) {
        log = driverLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
    }
    // During a creation this becomes the result of create; during a draw there is no caller to
    // answer, so it is kept as the device's pending error.
    noteError(Result::Fail,
              std::string("the driver refused a ") + platform::shader::stageName(s->mStage) + " program: " + log);
    return false;
}

// Matches the vertex shader's inputs with the caller's elements by semantic and builds a vertex
// array object holding formats but no buffers. Elements the shader does not read are ignored; an
// input without an element makes the layout invalid.
Result DeviceImpl::createInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBlob,
                                     size_t size, InputLayout** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    platform::shader::Reflection reflection;
    if ((!elements && count) || count > kInputElementsMax || !vertexBlob ||
        platform::shader::readBlob(vertexBlob, size, &reflection) != platform::shader::BlobError::None ||
        reflection.stage != ShaderStage::Vertex)
        return Result::InvalidArg;
    struct Attribute {
        GLuint location, slot, offset, divisor;
        GLint size;
        GLenum type;
        GLboolean normalized;
        bool integer;
    };
    std::vector<Attribute> attributes;
    uint32_t slots = 0;
    for (const platform::shader::StageInput& input : reflection.inputs) {
        const InputElementDesc* e = nullptr;
        // Semantic names are compared without regard to case, so "position" fits "POSITION"; the
        // index must be equal. The first match wins.
        for (uint32_t i = 0; i < count && !e; ++i)
            if (elements[i].semanticName && strcasecmp(elements[i].semanticName, input.semantic.c_str()) == 0 &&
                elements[i].semanticIndex == input.semanticIndex)
                e = &elements[i];
        if (!e || e->inputSlot >= kVertexBufferSlots) return Result::InvalidArg;
        Attribute a{};
        if (!glVertexFormat(e->format, &a.size, &a.type, &a.normalized, &a.integer)) return Result::InvalidArg;
        a.location = input.location;
        a.slot = e->inputSlot;
        a.offset = e->byteOffset;
        // A divisor of 0 steps per vertex, and N steps once every N instances. A per-instance
        // element with a step rate of 0 is taken as 1, since passing 0 on would turn it into a
        // per-vertex one.
        a.divisor = e->rate == InputRate::PerInstance ? (e->instanceStepRate ? e->instanceStepRate : 1) : 0;
        attributes.push_back(a);
        // One bit per vertex buffer slot in use: slots 0 and 2 give 5.
        slots |= 1u << e->inputSlot;
    }
    auto* l = new InputLayoutImpl(this);
    l->mSlotsUsed = slots;
    const Result r = create([&] {
        glCreateVertexArrays(1, &l->mVao);
        for (const Attribute& a : attributes) {
            glEnableVertexArrayAttrib(l->mVao, a.location);
            if (a.integer)
                glVertexArrayAttribIFormat(l->mVao, a.location, a.size, a.type, a.offset);
            else
                glVertexArrayAttribFormat(l->mVao, a.location, a.size, a.type, a.normalized, a.offset);
            glVertexArrayAttribBinding(l->mVao, a.location, a.slot);
            // In GL the divisor belongs to the binding slot and not to the attribute, so
            // attributes sharing a slot share the step rate set last.
            glVertexArrayBindingDivisor(l->mVao, a.slot, a.divisor);
        }
        return true;
    });
    return handOut(r, l, out, Result::Fail);
}

Result DeviceImpl::createQuery(QueryKind kind, Query** out) {
    if (!out) return Result::InvalidArg;
    *out = nullptr;
    if (kind != QueryKind::Occlusion && kind != QueryKind::Timestamp && kind != QueryKind::TimestampDisjoint)
        return Result::InvalidArg;
    auto* q = new QueryImpl(this, kind);
    // A disjoint query gets no GL object and needs no trip to the GL thread; its mName is not set
    // here.
    if (kind != QueryKind::TimestampDisjoint) {
        const Result r = create([&] {
            glCreateQueries(kind == QueryKind::Occlusion ? GL_SAMPLES_PASSED : GL_TIMESTAMP, 1, &q->mName);
            return true;
        });
        if (!succeeded(r)) {
            q->release();
            return r;
        }
    }
    *out = q;
    return Result::Ok;
}

// A combination that is not supported is no error: the answer is Ok with 0 levels, and 1 level
// where it is supported. Counts above 8 also give 0, as the table ends there.
Result DeviceImpl::checkMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* levels) {
    if (!levels) return Result::InvalidArg;
    *levels = 0;
    const auto f = static_cast<size_t>(format);
    if (f == 0 || f >= static_cast<size_t>(Format::Count) || sampleCount == 0) return Result::InvalidArg;
    if (sampleCount <= 8 && mSampleSupport[f][sampleCount - 1]) *levels = 1;
    return Result::Ok;
}

// Does nothing and answers Ok, so callers that set window options need not treat this backend
// apart.
Result DeviceImpl::associateWindow(const WindowTarget&, uint32_t) { return Result::Ok; }

// ---- Device creation ----

Result createGlDevice(const FeatureLevel* levels, uint32_t levelCount, const SwapChainDesc* swapChain,
                      DeviceImpl** device, Context** context, SwapChain** chain) {
    // No list of levels means that any will do; otherwise Level11_0 must be among them.
    bool offered = levels == nullptr || levelCount == 0;
    for (uint32_t i = 0; levels && i < levelCount; ++i) offered |= levels[i] == FeatureLevel::Level11_0;
    if (!offered) return Result::Unsupported;
    auto* d = new DeviceImpl();
    // When the driver links the stage programs (platform.ini [gpu]
    // link_programs): when a draw first uses them, or at their creation.
    // A program loads the whole shader package and a frame draws with a
    // few dozen of its programs: linked all at creation they hold some two
    // gigabytes of the driver's memory.
    const std::string link = platform::ini::platformSetting("gpu", "link_programs", "first_use");
    // Any value but "creation" links on first use, so a misspelt setting falls back to the lighter
    // way after a note on stderr.
    d->mLinkLater = strcasecmp(link.c_str(), "creation") != 0;
    if (d->mLinkLater && strcasecmp(link.c_str(), "first_use") != 0)
        fprintf(stderr, "gl: [gpu] link_programs \"%s\" is neither creation nor first_use: linking on first use\n",
                link.c_str());
    std::string why;
    if (!d->start(swapChain ? &swapChain->window : nullptr, &why)) {
        fprintf(stderr, "gl: no OpenGL 4.5 context: %s\n", why.c_str());
        // The thread has already stopped by itself; release joins it and deletes the device.
        d->release();
        return Result::Unsupported;
    }
    // Made after the driver is loaded, the reaper is gone (and has joined
    // every thread) before the driver unloads.
    reaper().joinAll();
    auto* c = new ContextImpl(d);
    // From here on the GL thread lets this context settle its clears before the calls that ask for
    // it.
    d->mContext = c;
    c->clearState();
    if (swapChain) {
        SwapChain* made = nullptr;
        const Result r = d->createSwapChain(*swapChain, &made);
        if (!succeeded(r)) {
            // The context goes before the device, in the reverse order of making.
            c->release();
            d->release();
            return r;
        }
        // A caller who passes no place for the swap chain or the context does not get one; the
        // reference is given up at once instead of being left without an owner.
        if (chain)
            *chain = made;
        else
            made->release();
    }
    if (context)
        *context = c;
    else
        c->release();
    *device = d;
    return Result::Ok;
}

}  // namespace platform::gpu::gl

namespace platform::gpu {

Result GlDevice::create(const FeatureLevel* levels, uint32_t levelCount, const SwapChainDesc* swapChain,
                        GlDevice** device, Context** context, SwapChain** chain) {
    // The outputs are cleared before anything can fail, so on failure the caller finds null
    // pointers. Device is required, context and chain are optional.
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    if (chain) *chain = nullptr;
    if (!device) return Result::InvalidArg;
    gl::DeviceImpl* made = nullptr;
    const Result r = gl::createGlDevice(levels, levelCount, swapChain, &made, context, chain);
    *device = made;
    return r;
}

}  // namespace platform::gpu

namespace {

// Fits GlDevice::create to the function type the backend list expects: the result goes out through
// the general Device pointer, null when creation failed.
platform::gpu::Result createFromBackend(const platform::gpu::FeatureLevel* levels, uint32_t levelCount,
                                        const platform::gpu::SwapChainDesc* swapChain, platform::gpu::Device** device,
                                        platform::gpu::Context** context, platform::gpu::SwapChain** chain) {
    platform::gpu::GlDevice* made = nullptr;
    const platform::gpu::Result r =
        platform::gpu::GlDevice::create(levels, levelCount, swapChain, &made, context, chain);
    if (device) *device = made;
    return r;
}

// Runs while the program's static objects are set up, so the GL backend is on offer before main
// without another file calling into this one. The value itself is not read, hence the attribute.
[[maybe_unused]] const bool gGlOffered = platform::gpu::internal::offerGlBackend(&createFromBackend);

}  // namespace
