#pragma once
// The render system: one per program, reached through getInstance() from
// every part of the renderer. It owns the graphics device and its immediate
// context, publishes the frame number that device objects are stamped
// with, and keeps the registries that let device objects outlive a device
// reset and die only once no command list in flight can use them:
//
//  - the resume list: buffers and textures whose device objects a reset
//    drops (releaseDeviceObjects) and re-creates (resume);
//  - the shared-texture table: named render targets of different groups
//    that share one device texture (nDraw::Texture pooled construction);
//  - the deferred-release queue: objects whose last reference went while a
//    command list in flight could still use them, deleted at the end of the
//    first frame above their last-use frame.
//
// The registries are bounded as the renderer has always sized them: a full
// resume list or texture table refuses the object (the caller is told and
// goes on without it), a full deferred queue spills into an overflow list
// that follows the same frame rule.
//
// The registries may be used from any thread; they are guarded by the
// system lock, which the render system always takes.
//
// The full system (the eight-argument constructor, create()) also opens the
// device and the displays, registers the render options with the shell,
// owns the frame memories, records each frame's command list through its
// recorder mDraw and executes it, one frame later, on its rendering thread
// (or at the end of the same frame when the RenderingThread option is off):
//
//     beginFrame   (frame thread) frame number + 1, parity flipped, the
//                  rendering thread released on the list of the last frame
//     update       (frame thread) records this frame's list
//     endFrame     (frame thread) waits for the list in flight, presents
//
// The frame operations, options and resets run on the frame thread; the
// allocators on any thread, lock-free.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/VxPerformance.h"
#include "engine/core/cSystem.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/draw/cDraw.h"
#include "platform/gpu/Result.h"
#include "platform/gpu/Types.h"

namespace platform {
class Event;
class Thread;
}  // namespace platform

namespace platform::window {
class Backend;
}

namespace platform::gpu {
class Device;
class Context;
class SwapChain;
class Texture;
class Output;
class Query;
class Buffer;
}  // namespace platform::gpu

namespace nDraw {
class Resource;
class Buffer;
class Texture;
class VertexBuffer;
class IndexBuffer;
class RenderTargetView;
class Scene;
class ExternalRegion;
}  // namespace nDraw

class sRender : public cSystem {
    VX_DTI_DECLARE(sRender)

public:
    static constexpr u32 kResumeListSize = 4096;
    static constexpr u32 kSharedTextureTableSize = 512;
    static constexpr u32 kDeferredQueueSize = 8192;
    static constexpr u32 kMaxDisplays = 2;
    static constexpr u32 kTimerSlots = 3;
    static constexpr u32 kDynamicSlots = 3;
    static constexpr u32 kTagsPerList = 262144;
    // Held back from the scene passes for the overlay, menus and output.
    static constexpr u32 kFrameReserve = 0x20000;
    static constexpr u32 kExecStackDepth = 256;
    static constexpr u32 kResolutionListSize = 256;
    static constexpr u32 kRefreshRateListSize = 32;
    static constexpr u32 kAntiAliasListSize = 10;

    // Creation flags.
    static constexpr u32 FLAG_VSYNC = 0x8;  // VSYNC on by default
    static constexpr u32 FLAG_NO_RENDERING_THREAD = 0x80;
    static constexpr u32 FLAG_NO_SRGB = 0x200;  // sRGB output off
    static constexpr u32 kDefaultFlags = 2;
    static constexpr u32 kDefaultCommandMemory = 2097152;
    static constexpr u32 kDefaultDynamicVertices = 4194304;
    static constexpr u32 kDefaultDynamicIndices = 1048576;
    static constexpr u32 kDefaultSceneAttribute = 0x23E;

    // Reset request bits that this system's settings raise.
    static constexpr u32 RESET_FULL_SCREEN = 0x1;
    static constexpr u32 RESET_REFRESH_RATE = 0x2;
    static constexpr u32 RESET_SIZE = 0x4;
    static constexpr u32 RESET_AT_CREATION = 0x14;
    static constexpr u32 RESET_SCENE = 0x40;
    static constexpr u32 RESET_ANTIALIAS = 0x80;
    static constexpr u32 RESET_DISPLAY_MODE = 0x100;

    struct Size {
        u32 w;
        u32 h;
    };
    struct Rect {
        s32 left;
        s32 top;
        s32 right;
        s32 bottom;
    };

    // What the device offers, read once at device creation.
    struct Caps {
        // Formats of the multisample and coverage-sampling masks.
        enum : u32 { FORMAT_RGBA16F = 0, FORMAT_RGBA8 = 1, FORMAT_RGB10A2 = 2, FORMAT_RG11B10F = 3 };
        char mAdapterName[256];
        const char* mpAdapterName;
        u32 mVideoMemory;
        u8 mGammaRamp;
        // Bit i: sample count {1, 2, 4, 8, 16}[i] has a quality level.
        u16 mMultiSample[4];
        // Bit i: coverage mode {4/8, 8/8, 4/16, 8/16, 8/32}[i] (samples /
        // quality levels above) is there; one vendor's adapters only.
        u16 mCoverageSample[4];
        u32 mFeature;  // 0x0E
        u32 mFormat;  // 0x0F: bit 1 RGBA16F, bit 2 RGB10A2, bit 3 RG11B10F targets
    };

    // A display mode of display 0's output.
    struct DisplayMode {
        char mResolution[64];  // "%dx%d"
        char mRefreshRate[16];  // "%.2fHz"
        u32 mWidth;
        u32 mHeight;
        f32 mRate;  // numerator / denominator
        u32 mFormat;
        u32 mRefreshNumerator;
        u32 mRefreshDenominator;
        u32 mScanlineOrdering;
        u32 mScaling;
    };

    // The ten construction values of the primary scene.
    struct SceneDesc {
        u32 width;
        u32 height;
        s32 hdrMode;
        s32 antiAliasMode;
        u32 flags;
        f32 hdrEmphasis;
        u32 clearColor;
        s32 lightAccumulationCount;
        s32 lightAccumulationMode;
        s32 translucentSizeMode;
    };

    // One display: its window, output, swap chain and back-buffer target.
    struct Display {
        platform::gpu::WindowTarget window;
        platform::gpu::Output* pOutput;
        platform::gpu::SwapChain* pSwapChain;
        nDraw::RenderTargetView* pBackBuffer;
        Rect savedRect;
    };

    // Where createDevice finds its device and its windows. By default the
    // device comes from the back end platform.ini names and the windows
    // from the shell (no shell: no window); tools and tests may put their
    // own in place before the system is made.
    struct DeviceSource {
        platform::gpu::Result (*create)(const platform::gpu::FeatureLevel* levels, u32 count,
                                        const platform::gpu::SwapChainDesc* desc, platform::gpu::Device** device,
                                        platform::gpu::Context** context, platform::gpu::SwapChain** chain) = nullptr;
        bool ownWindows = false;  // use the windows below instead of the shell's
        platform::window::Backend* windows = nullptr;
        u32 mainWindow = 0;
        u32 subWindow = 0;  // 0: no "SubDisplay" window
    };
    // Null restores the default. The source must outlive its use.
    static void setDeviceSource(const DeviceSource* source);

    // The full render system with the default sizes (class-record create).
    sRender();
    // The full render system: device and displays, frame memories, the
    // rendering thread and the options. Both command memories together take
    // commandMemorySize bytes; thirdSize is not used.
    sRender(u32 flags, u32 commandMemorySize, u32 thirdSize, u32 dynamicVertexSize, u32 dynamicIndexSize, u32 hdr,
            u32 antiAlias, u32 sceneAttribute);
    // The registries only: no device, no frame memories, no rendering
    // thread (device-object tools and tests hand in a device with setDevice).
    struct RegistriesOnly {};
    static constexpr RegistriesOnly kRegistriesOnly{};
    explicit sRender(RegistriesOnly, u32 flags = kDefaultFlags);
    // The same, for callers that name only the flags.
    explicit sRender(u32 flags) : sRender(kRegistriesOnly, flags) {}
    // Ends the rendering thread, then gives back the device objects, the
    // table's references and the device.
    ~sRender() override;
    sRender(const sRender&) = delete;
    sRender& operator=(const sRender&) = delete;

    static sRender* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // ---- Device ----
    // Takes the device and its immediate context, one reference each, and
    // gives back those held before.
    void setDevice(platform::gpu::Device* device, platform::gpu::Context* context);
    platform::gpu::Device* getDevice() const { return mpDevice; }
    // Callers take ImmediateContextGuard around each call on it.
    platform::gpu::Context* getDeviceContext() const { return mpContext; }
    // Success and status codes pass; every failure ends the program with
    // the code's name (or, for a code it has no name for, its value) and
    // the call's text.
    static void checkResult(platform::gpu::Result result, const char* text);
    // Opens the device and the displays, reads the capabilities and builds
    // the option lists.
    void createDevice(u32 flags);
    void createCaps();
    // Every display's swap chain would show a present now.
    bool canPresent();
    const Caps& getCaps() const { return mCaps; }
    u32 getDisplayCount() const { return mDisplayNum; }
    const Display& getDisplay(u32 index) const { return mDisplay[index < kMaxDisplays ? index : 0]; }

    // ---- Options and settings ----
    // The AntiAlias list for the HDR option and the capabilities.
    void updateAntiAliasList();
    // Entries of the AntiAlias list (terminator not counted).
    u32 getAntiAliasListCount() const;
    const char* getAntiAliasListName(u32 index) const;
    u32 getAntiAliasListValue(u32 index) const;
    u32 getResolutionListCount() const;
    // Entry i of the Resolution list ("1280x720"), null past the end.
    const char* getResolutionListName(u32 index) const;
    u32 getRefreshRateListCount() const;
    void setPresentInterval(u32 interval);
    u32 getPresentInterval() const { return mPresentInterval; }
    u32 getPresentThreshold() const { return 0; }
    void setPresentThreshold(u32) {}
    u32 getPresentWidth() const { return static_cast<u32>(mPresentRect.right - mPresentRect.left); }
    void setPresentWidth(u32 width) { mPresentRect.right = mPresentRect.left + static_cast<s32>(width); }
    u32 getPresentHeight() const { return static_cast<u32>(mPresentRect.bottom - mPresentRect.top); }
    void setPresentHeight(u32 height) { mPresentRect.bottom = mPresentRect.top + static_cast<s32>(height); }
    f32 getGamma() const { return mGamma; }
    void setGamma(f32 gamma);
    u32 getScaleMode() const { return mScaleMode; }
    void setScaleMode(u32 mode) { mScaleMode = mode; }
    u32 getHDR() const { return mHDR; }
    void setHDR(u32 hdr);
    u32 getAntiAlias() const { return mAntiAlias; }
    void setAntiAlias(u32 value);
    u32 getAltAntiAlias() const { return mAltAntiAlias; }
    void setAltAntiAlias(u32 value) { mAltAntiAlias = value; }
    // The Resolution entry of the back-buffer size, -1 when absent.
    s32 getResolutionIndex() const;
    void setResolutionIndex(s32 index);
    u32 getAspect() const { return mAspect; }
    void setAspect(u32 aspect);
    u32 getDeferredLightingLight() const { return mDeferredLightingLight; }
    void setDeferredLightingLight(u32 value);
    u32 getDeferredLightingHDR() const { return mDeferredLightingHDR; }
    void setDeferredLightingHDR(u32 value);
    // The RefreshRate entry of the refresh rate, -1 when absent.
    s32 getRefreshRateIndex() const;
    void setRefreshRateIndex(s32 index);
    bool getSLI() const { return mSLI; }
    void setSLI(bool on);
    bool getStereo() const { return mStereo; }
    void setStereo(bool on);
    bool getFullScreen() const { return mFullScreen; }
    void setFullScreen(bool on);
    bool getVSync() const { return mPresentInterval != 0; }
    void setVSync(bool on) { mPresentInterval = on ? 1 : 0; }
    u32 getSceneAttribute() const { return mSceneAttribute; }
    void setSceneAttribute(u32 value);
    f32 getHDREmphasis() const { return mHDREmphasis; }
    void setHDREmphasis(f32 value) { mHDREmphasis = value; }
    f32 getHalfLambertBlendCoeff() const { return mHalfLambertBlendCoeff; }
    void setHalfLambertBlendCoeff(f32 value) { mHalfLambertBlendCoeff = value; }
    u32 getDeferredLightingNormalType() const { return mDeferredLightingNormalType; }
    void setDeferredLightingNormalType(u32 value) { mDeferredLightingNormalType = value; }
    u32 getDeferredLightingTransparentType() const { return mDeferredLightingTransparentType; }
    void setDeferredLightingTransparentType(u32 value);
    f32 getDeferredLightingFadeOutLightinDistance() const { return mDeferredLightingFadeOutLightinDistance; }
    void setDeferredLightingFadeOutLightinDistance(f32 value);
    // "RenderFps": timestamp frequency / GPU frame ticks, 0.01 before the
    // first measurement.
    f32 getRenderFps() const;
    void setRenderFps(f32) {}
    bool isDisplayOptionsEnabled() const { return mDisplayOptions; }
    u32 getResetRequest() const { return mResetRequest.load(std::memory_order_acquire); }
    void requestReset(u32 bits) { mResetRequest.fetch_or(bits, std::memory_order_acq_rel); }
    void clearResetRequest() { mResetRequest.store(0, std::memory_order_release); }

    // ---- Frames ----
    // The current frame number and the frames a recorded list stays in
    // flight (2 with the rendering thread, else 1), as the last frame opened
    // published them.
    static u32 getFrameNumber() { return sFrameNumber.load(std::memory_order_acquire); }
    static u32 getFramesInFlight() { return sFramesInFlight.load(std::memory_order_acquire); }
    // The last frame in which a command recorded now can be executed.
    static s32 getLastUseFrame() { return static_cast<s32>(getFrameNumber() + getFramesInFlight()); }
    // Opens the next frame's numbers: counter + 1, published with the frames
    // in flight that mParallelRendering gives, and the parity flipped.
    void advanceFrame();
    u32 getFrameCounter() const { return mFrameCounter; }
    u32 getFrameParity() const { return mFrameParity; }

    // Opens a frame and starts the rendering thread on the last frame's
    // list; nothing when the last frame is still open (its present was
    // dropped).
    void beginFrame();
    // Records this frame's command list (nothing while a reset is pending).
    void update() override;
    // Waits for the list in flight (within the frame budget when mFrameSkip
    // is set), presents every display and frees what is due.
    void endFrame();
    // Executes this frame's list when the rendering thread does not, or
    // waits for the rendering thread's; reads the GPU timer. Nothing
    // without an open frame.
    void finishFrame();
    // Closes an open frame, forgets both lists and deletes every deferred
    // object whatever its frame.
    void reset() override;
    bool isFrameOpen() const { return mFrameOpen != 0; }
    // True while the rendering thread executes the list of the current
    // frame's other parity: from beginFrame until the frame is finished.
    bool isRenderingThreadDrawing() const { return mFrameOpen != 0 && mRenderingThisFrame; }
    // Frames presented since the system was made.
    u64 getPresentCount() const { return mPresentCount; }

    // ---- Frame memory (any thread, lock-free) ----
    // A block of the current parity's command memory, or null. A request
    // that would end at or past the limit fails, and so does every later one
    // of the frame.
    void* allocFrameMemory(u32 bytes);
    // Bytes of the mapped dynamic vertex buffer, or null.
    void* allocTempVertices(u32 bytes);
    // count 16-bit indices of the mapped dynamic index buffer, or null.
    u16* allocTempIndices(u32 count);
    bool isFrameMemory(const void* address) const;
    // The list handed to the executor for a parity.
    const nDraw::CommandTag* getListHead(u32 parity) const { return mListHead[parity & 1]; }
    u32 getListCount(u32 parity) const { return mListCount[parity & 1]; }
    u32 getListTotal() const { return mListTotal; }
    // The dynamic vertex and index buffer of a frame slot.
    nDraw::VertexBuffer* getDynamicVertexBuffer(u32 slot) const { return mpTempVertexBuf[slot % kDynamicSlots]; }
    nDraw::IndexBuffer* getDynamicIndexBuffer(u32 slot) const { return mpTempIndexBuf[slot % kDynamicSlots]; }
    u8* getMappedVertices() const { return mpTempVertexMapped; }
    u16* getMappedIndices() const { return mpTempIndexMapped; }

    // ---- Execution ----
    struct ExecState;
    // Executes the list beginExecution chooses.
    void executeCommandList();
    // Executes a list of tags (count of them; null executes nothing) and
    // ends with ClearState. Its copies are made by the time it returns;
    // asFrame runs it as the frame's own list, whose copies may wait for the
    // next list (see settleDeferredCopies).
    void executeList(const nDraw::CommandTag* tags, u32 count, bool asFrame = false);
    void beginExecution(ExecState& state);
    void applyRenderStateBlock(ExecState& state, const nDraw::RenderStateBlock* block);
    void applyOutputMergerBlock(ExecState& state, const nDraw::OutputMergerBlock* block);
    void applyVertexBindingBlock(ExecState& state, const nDraw::VertexBindingBlock* block);
    void applyResourceBindingRecord(ExecState& state, const nDraw::ResourceBindingRecord* record);
    // The shader system's device constant buffers, one per object index
    // (4096; null entries have none). Null: no object has one.
    void setConstantBufferTable(platform::gpu::Buffer* const* table) { mpConstantBuffers = table; }
    platform::gpu::Buffer* const* getConstantBufferTable() const { return mpConstantBuffers; }
    // Section records nested deeper than the execution stack, skipped.
    u64 getSkippedSections() const { return mSkippedSections.load(std::memory_order_relaxed); }
    // Copies left out because a later copy wrote their destination over
    // whole before anything read it.
    u64 getUnseenCopies() const { return mUnseenCopies.load(std::memory_order_relaxed); }
    // A whole copy after which nothing of its list uses its destination or
    // its source waits: the next list makes it before anything else, or
    // leaves it out when it first writes the destination over whole itself.
    // Whatever reads a texture outside the lists makes the waiting copies
    // first (settleDeferredCopies); a reset lets them go.
    // (All of them, or those that read or write the device texture given.)
    void settleDeferredCopies(const platform::gpu::Texture* touching = nullptr);
    void dropDeferredCopies();
    void beginGpuTimer();
    void endGpuTimer();

    // The cursors as the properties show them (at most the s32 range).
    s32 getDrawBufferPt() const { return clampCursor(mDrawBufferPt.load(std::memory_order_relaxed)); }
    s32 getTempVertexBufPt() const { return clampCursor(mTempVertexBufPt.load(std::memory_order_relaxed)); }
    s32 getTempIndexBufPt() const { return clampCursor(mTempIndexBufPt.load(std::memory_order_relaxed)); }
    u32 getDrawBufferSize() const { return mDrawBufferSize; }
    u32 getTempVertexBufSize() const { return mTempVertexBufSize; }
    u32 getTempIndexBufSize() const { return mTempIndexBufSize; }

    // ---- Display output ----
    // One screen quad with the current technique, targets and bindings:
    // source rectangle `source` of a source of width x height onto `target`
    // (whole: target in back-buffer pixels, the back buffer cleared first;
    // else target is the viewport). `overwrites`: the quad writes every
    // channel of every pixel it covers, blending nothing, so a back buffer
    // it covers whole is not cleared first (every cleared pixel would be
    // drawn over). The spare argument is not read.
    void drawFullScreen(cDraw* draw, const s32 target[4], const s32 source[4], u32 width, u32 height, u32 spare,
                        bool whole, bool overwrites = false);
    // Clip-space left, top, right, bottom of a rectangle of a back buffer.
    static void screenQuadCorners(const s32 target[4], u32 backWidth, u32 backHeight, f32 out[4]);
    // Builds mip levels 1 .. n-1 of `texture` from level 0 downwards with the
    // colour function `function` (through `work` when given); clearLast
    // clears the 1 x 1 levels to white. The spare argument is not read.
    void copyTexture(cDraw* draw, nDraw::Texture* texture, nDraw::Texture* work, u32 function, bool clearLast,
                     u32 spare);
    // Shows the cached frame (null rectangles: the whole screen) when one
    // was captured.
    void drawFrameCache(cDraw* draw, const s32 target[4], const s32 source[4]);
    u32 getFrameCacheState() const { return mFrameCacheState; }
    // "Begin Cache" asks for the next frame's image; "End Cache" drops it.
    void beginCache() { mFrameCacheState = 1; }
    void endCache() { mFrameCacheState = 0; }
    // Records the frame-cache capture when one was asked for.
    void captureFrameCache(cDraw* draw);
    // Records display `display`'s output pass.
    void drawDisplayOutput(cDraw* draw, u32 display);
    // Whether `image` goes onto `target` (a back buffer) texel for texel at
    // the present rectangle: its one level, the same size and plain format.
    bool copiesWhole(const nDraw::Texture* image, const nDraw::RenderTargetView* target, const s32 present[4]) const;
    // Binds the colour and depth targets of the primary scene's set 24, the
    // targets the scene's last passes and the overlay draw into.
    void bindOutputSet(cDraw* draw);
    // Copies the bound colour target into the primary scene's output
    // texture (set 24's resolve), which the display output shows; nothing
    // when the target is that texture itself or the scene has none.
    void copySceneOutput(cDraw* draw);

    // ---- Resume list ----
    // False when the list is full: the buffer stays off it, so a reset
    // leaves its device objects as they are.
    bool addResumeBuffer(nDraw::Buffer* buffer);
    // Keeps the order of the rest; nothing when absent.
    void removeResumeBuffer(nDraw::Buffer* buffer);
    u32 getResumeCount();
    // Entry i, or null past the end. Hold the system lock while walking.
    nDraw::Buffer* getResumeBuffer(u32 index);
    // The regions presented at the end of every frame: a region comes on
    // once it is whole and goes first thing in its destructor, so the
    // present never meets one half made (buffers are made on the loading
    // threads while the frame presents).
    void addExternalRegion(nDraw::ExternalRegion* region);
    void removeExternalRegion(nDraw::ExternalRegion* region);

    // ---- Shared textures ----
    // Registers the texture under its group and target name, taking one
    // reference on it, and returns a texture whose device memory it may
    // share, or null. *out (when given) is 0 when the texture was
    // registered and 1 when the table was full: then it is not registered,
    // no reference is taken and null is returned.
    nDraw::Texture* findSharedTexture(const char* group, const char* name, nDraw::Texture* texture, u32* out);
    // Removes the texture's entry (order kept); its reference is the
    // caller's to settle. Nothing when absent.
    void removeSharedTexture(nDraw::Texture* texture);
    u32 getSharedTextureCount();
    bool isSharedTexture(const nDraw::Texture* texture);

    // ---- Deferred release ----
    void deferRelease(nDraw::Resource* object);
    // Deletes every queued object whose last-use frame is below the current
    // frame number; the rest keep their order.
    void flushDeferredDeletes();
    // Queued objects, overflow included.
    u32 getDeferredCount();

    // ---- Display modes, screen size and device resets (frame thread) ----
    // The mode table of display 0's output (three 60 Hz fallbacks without
    // one) and the Resolution and RefreshRate lists built from it.
    void createDisplayModeInfo();
    u32 getDisplayModeCount() const;
    const DisplayMode* getDisplayMode(u32 index) const;
    // The mode of that size at the RefreshRate, else the closest by size,
    // then by rate; null without modes.
    const DisplayMode* findDisplayMode(Size size) const;
    // The shell's window size or full-screen toggle: the back-buffer size,
    // the screen size fitted to the aspect and a reset asked for. Nothing
    // while the displays cannot present, unless forced.
    void setScreenSize(Size size, bool fullScreen, bool force);
    // Applies the reset request between two frames: swap chains, windows,
    // device objects, the primary scene and the frame cache. Nothing
    // without a request; a request waits while the displays cannot present.
    void resetDevice();
    // Before a device reset: the primary scene, the frame cache and the
    // back-buffer targets go, and every object of the resume list drops its
    // device objects and is marked pending.
    void releaseDeviceObjects();
    // After it: the pending objects re-create theirs, the shared textures
    // of the table first, so that those sharing them find them ready; then
    // the back-buffer targets and the scene targets.
    void resume();
    // The primary scene and the frame cache at the screen size.
    void createSceneTargets();
    void getSceneDesc(SceneDesc* out) const;
    // The output's gamma ramp for value = x ^ exponent (full screen only).
    void applyGammaCurve(f32 exponent);
    nDraw::Scene* getPrimaryScene() const { return mpPrimaryScene; }

    // ---- Fields other systems read and set ----
    u8 mFrameOpen = 0;
    bool mFrameSkip = false;
    bool mFullScreen = false;
    bool mDisableRendering = false;
    bool mParallelTrans = true;
    bool mParallelRendering = false;
    bool mRenderingThisFrame = false;
    f32 mPersRate = 0.5f;
    u32 mCreationFlags;
    bool mConnectDrawCall = true;
    bool mSRGBEnable;
    s32 mFeatureLevel = 2;
    Rect mPresentRect{0, 0, 1280, 720};
    // The render size, and the size of the display before a device exists.
    Size mScreenSize{1280, 720};
    Size mDisplaySize{1280, 720};
    Size mBackBufferSize{1280, 720};
    bool mDynamicTrans = true;
    u32 mSkinningBorder = 0;
    f32 mMipLODBias = 0.0f;
    bool mDeferredLightingHybridLighting = true;
    bool mDeferredLightingForcedForwardRendering = false;
    f32 mDeferredLightingDiffuseLuminanceThreshold = 0.125f;
    bool mDeferredLightingFadeOutLighting = false;
    f32 mDeferredLightingLodThreshold = 0.057f;
    f32 mDeferredLightingFactor = 1.0f;
    bool mTangentRendering = false;
    // The frame recorder.
    cDraw mDraw;
    f32 mRefreshRate = 60.0f;
    // 0 idle, 1 capture requested, 2 captured.
    u32 mFrameCacheState = 0;
    nDraw::Texture* mpFrameCacheBuffer = nullptr;
    nDraw::Scene* mpPrimaryScene = nullptr;
    u64 mGpuFrameTicks = 0;
    u64 mTimestampFrequency = 0;
    // The last reset request applied, for other systems.
    u32 mLastResetRequest = 0;

private:
    struct SharedTexture {
        std::string group;
        std::string name;
        nDraw::Texture* texture = nullptr;
    };
    struct GpuTimer {
        platform::gpu::Query* pStart;
        platform::gpu::Query* pEnd;
        platform::gpu::Query* pDisjoint;
    };

    static s32 clampCursor(s64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(v); }
    void registerOptions();
    // The screen size from the back-buffer size and the aspect; a size
    // reset, and a full-screen switch when `fullScreen` differs (or force).
    void fitScreen(bool fullScreen, bool force);
    void createBackBufferTargets();
    // Takes out the queued objects that are due (all of them with `all`),
    // under the lock, and deletes them outside it.
    void deleteDeferred(bool all);
    static void renderThreadEntry(void* self);
    // Body of the rendering thread.
    void renderThread();
    void walk(ExecState& state);
    void findUnseenCopies(ExecState& state);
    // A copy waiting for the next list (see settleDeferredCopies).
    struct DeferredCopy {
        platform::gpu::Texture* dest;
        u32 destSubresource;
        platform::gpu::Texture* source;
        u32 sourceSubresource;
    };
    void keepCopy(platform::gpu::Texture* dest, u32 destSubresource, platform::gpu::Texture* source,
                  u32 sourceSubresource);
    // Takes the waiting copies out: all of them, or those that read or write
    // the device texture given.
    std::vector<DeferredCopy> takeDeferredCopies(const platform::gpu::Texture* touching);
    // Makes the copy (when asked) and lets its textures go.
    void endDeferredCopy(DeferredCopy& copy, bool make);
    // Commands of walk.
    void executeClear(ExecState& state, const nDraw::ClearRecord* record);
    void executeCopy(ExecState& state, const nDraw::CopyRecord* record, const nDraw::CommandTag** next,
                     const nDraw::CommandTag* end);
    void readGpuTimer();
    void mapDynamicBuffers();
    // Uploads what the frame wrote of the dynamic buffers: from their start
    // to the furthest either cursor reached since the map.
    void unmapDynamicBuffers();
    void noteDynamicHighWater();
    void present();
    void presentExternalRegions();
    void recordFrame();
    bool frameBudgetSpent();
    void releaseDevice();

    static std::atomic<sRender*> sInstance;
    static std::atomic<u32> sFrameNumber;
    static std::atomic<u32> sFramesInFlight;

    platform::gpu::Device* mpDevice = nullptr;
    platform::gpu::Context* mpContext = nullptr;
    platform::gpu::SwapChain* mpSwapChain = nullptr;
    u32 mFrameParity = 0;
    u32 mFrameCounter = 0;
    bool mFullSystem = false;

    // Options.
    f32 mGamma = 1.0f;
    bool mGammaDirty = true;
    u32 mScaleMode = 0;
    u32 mAspect = 0;
    u32 mAntiAlias = 0;
    u32 mAltAntiAlias = 0;
    u32 mHDR = 2;
    u32 mSceneAttribute = kDefaultSceneAttribute;
    f32 mHDREmphasis = 1.0f;
    u32 mDeferredLightingLight = 1;
    u32 mDeferredLightingHDR = 3;
    u32 mDeferredLightingNormalType = 0;
    u32 mDeferredLightingTransparentType = 0;
    f32 mDeferredLightingFadeOutLightinDistance = 4000000.0f;
    f32 mHalfLambertBlendCoeff = 1.0f;
    u32 mPresentInterval = 0;
    bool mSLI = false;
    bool mStereo = false;
    bool mDisplayOptions = false;
    std::atomic<u32> mResetRequest{0};
    // Puts this system in place as the shell's view of the renderer.
    struct View;
    std::unique_ptr<View> mpView;

    // Frame machinery.
    VxPerformance mFrameTimer;
    std::unique_ptr<platform::Thread> mpRenderThread;
    std::unique_ptr<platform::Event> mpStartEvent;
    std::unique_ptr<platform::Event> mpDoneEvent;
    std::atomic<bool> mShutdown{false};
    u8* mpDrawBuffer[2] = {};
    // Cursors in 64 bits: failed requests keep them growing, and in 32 bits
    // they could wrap round into success.
    std::atomic<s64> mDrawBufferPt{0};
    // Where the frame's recording starts: past what the frame took of its
    // memory when it began (the palette's copies), which stays the frame's.
    s64 mDrawBufferFrameStart = 0;
    u32 mDrawBufferSize = 0;
    nDraw::CommandTag* mpTags[2] = {};
    const nDraw::CommandTag* mListHead[2] = {};
    u32 mListCount[2] = {};
    u32 mListTotal = 0;
    nDraw::VertexBuffer* mpTempVertexBuf[kDynamicSlots] = {};
    nDraw::IndexBuffer* mpTempIndexBuf[kDynamicSlots] = {};
    u8* mpTempVertexMapped = nullptr;
    u16* mpTempIndexMapped = nullptr;
    s32 mMappedSlot = -1;
    u32 mTempVertexBufSize = 0;
    u32 mTempIndexBufSize = 0;  // indices
    std::atomic<s64> mTempVertexBufPt{0};
    std::atomic<s64> mTempIndexBufPt{0};
    // The furthest the cursors reached since the buffers were mapped (the
    // cursors go back to 0 when the recording starts).
    s64 mTempVertexHighWater = 0;
    s64 mTempIndexHighWater = 0;
    GpuTimer mTimer[kTimerSlots] = {};
    // The frame counter at each slot's last end (~0: none to read).
    u32 mTimerFrame[kTimerSlots] = {~0u, ~0u, ~0u};
    u64 mPresentCount = 0;
    platform::gpu::Buffer* const* mpConstantBuffers = nullptr;
    std::atomic<u64> mSkippedSections{0};
    std::atomic<u64> mUnseenCopies{0};
    // The copies waiting for the next list, in the order made; their
    // textures referenced until then.
    std::mutex mDeferredMutex;
    std::vector<DeferredCopy> mDeferredCopies;

    // Displays and capabilities.
    Caps mCaps{};
    Display mDisplay[kMaxDisplays] = {};
    u32 mDisplayNum = 0;
    // The value lists of the Resolution, RefreshRate and AntiAlias options
    // (the shell's option table points into them).
    struct OptionLists;
    std::unique_ptr<OptionLists> mpLists;

    nDraw::Resource* mDeferred[kDeferredQueueSize] = {};
    u32 mDeferredCount = 0;
    std::vector<nDraw::Resource*> mDeferredOverflow;

    SharedTexture mSharedTextures[kSharedTextureTableSize];
    u32 mSharedTextureCount = 0;

    nDraw::Buffer* mResumeList[kResumeListSize] = {};
    u32 mResumeCount = 0;
    std::vector<nDraw::ExternalRegion*> mExternalRegions;
};
