#include "engine/render/device/sRender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxRegistry.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRenderLists.h"
#include "platform/gpu/Device.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"
#include "platform/window/Window.h"

VX_DTI_DEFINE(sRender, cSystem, 0);

std::atomic<sRender*> sRender::sInstance{nullptr};
std::atomic<u32> sRender::sFrameNumber{0};
std::atomic<u32> sRender::sFramesInFlight{1};

using platform::gpu::Result;

namespace {

using namespace platform::gpu;

const sRender::DeviceSource* gDeviceSource = nullptr;

// The windows the displays present into.
struct ShellWindows {
    platform::window::Backend* backend = nullptr;
    u32 main = 0;
    u32 sub = 0;
};

ShellWindows shellWindows() {
    ShellWindows w;
    if (gDeviceSource && gDeviceSource->ownWindows) {
        w.backend = gDeviceSource->windows;
        w.main = gDeviceSource->mainWindow;
        w.sub = gDeviceSource->subWindow;
    } else if (sApp* app = sApp::getInstance()) {
        w.backend = app->getWindowBackend();
        w.main = app->getMainWindow();
        w.sub = app->getSubWindow();
    }
    return w;
}

u32 processorCount() {
    if (const sMain* main = sMain::getInstance()) return main->mCPULogicalProcessorNum;
    return platform::processorCount();
}

}  // namespace

void sRender::setDeviceSource(const DeviceSource* source) { gDeviceSource = source; }

sRender::sRender()
    : sRender(kDefaultFlags, kDefaultCommandMemory, kDefaultCommandMemory, kDefaultDynamicVertices,
              kDefaultDynamicIndices, 2, 0, kDefaultSceneAttribute) {}

sRender::sRender(RegistriesOnly, u32 flags)
    : mCreationFlags(flags), mSRGBEnable((flags & FLAG_NO_SRGB) == 0), mpLists(std::make_unique<OptionLists>()) {
    setLockAlways(true);
    mScreenSize = mDisplaySize;
    sFrameNumber.store(0, std::memory_order_release);
    sFramesInFlight.store(1, std::memory_order_release);
    sInstance.store(this, std::memory_order_release);
}

sRender::sRender(u32 flags, u32 commandMemorySize, u32, u32 dynamicVertexSize, u32 dynamicIndexSize, u32 hdr,
                 u32 antiAlias, u32 sceneAttribute)
    : sRender(kRegistriesOnly, flags) {
    mFullSystem = true;
    mFrameTimer.reset();
    mPresentInterval = (flags & FLAG_VSYNC) ? 1 : 0;
    mRefreshRate = 60.0f;
    mHDR = hdr;
    mAntiAlias = antiAlias;
    mSceneAttribute = sceneAttribute;

    createDevice(flags);

    // Frame command memories and the tag areas, one of each per parity.
    mDrawBufferSize = commandMemorySize / 2;
    for (u32 p = 0; p < 2; ++p) {
        mpDrawBuffer[p] = mDrawBufferSize ? static_cast<u8*>(vxObjectTryAlloc(&DTI, mDrawBufferSize, 16)) : nullptr;
        mpTags[p] = static_cast<nDraw::CommandTag*>(
            vxObjectTryAlloc(&DTI, static_cast<size_t>(kTagsPerList) * sizeof(nDraw::CommandTag), 16));
    }
    if (!mpDrawBuffer[0] || !mpDrawBuffer[1]) {
        std::fprintf(stderr, "sRender: no frame command memory (%u bytes); nothing will be drawn\n", commandMemorySize);
        mDrawBufferSize = 0;
    }
    mDrawBufferPt.store(0, std::memory_order_relaxed);
    mDrawBufferFrameStart = 0;

    mpStartEvent = std::make_unique<platform::Event>(false, false);
    mpDoneEvent = std::make_unique<platform::Event>(false, false);
    mpRenderThread = std::make_unique<platform::Thread>();
    if (!mpRenderThread->create(&sRender::renderThreadEntry, this, 0, "sRender::RenderThread", true))
        VxErrorHandler::fatal("The rendering thread cannot be created.");

    mTempVertexBufSize = dynamicVertexSize;
    mTempIndexBufSize = dynamicIndexSize / 2;
    for (u32 i = 0; i < kDynamicSlots; ++i) {
        mpTempVertexBuf[i] = new nDraw::VertexBuffer(mTempVertexBufSize, nDraw::Buffer::USAGE_STATIC, nullptr);
        mpTempIndexBuf[i] = new nDraw::IndexBuffer(mTempIndexBufSize * 2, nDraw::Buffer::USAGE_STATIC, nullptr);
    }

    mpView = std::make_unique<View>(this);
    RenderView::setCurrent(mpView.get());

    if (sApp* app = sApp::getInstance()) {
        app->setGroupNote(sApp::GROUP_GRAPHICS | sApp::GROUP_DISPLAY, mCaps.mAdapterName);
        registerOptions();
    }
    mpRenderThread->resume();
}

sRender::~sRender() {
    dropDeferredCopies();
    if (mpView && RenderView::getCurrent() == mpView.get()) RenderView::setCurrent(nullptr);
    if (mFullSystem) {
        {
            ImmediateContextGuard lock;
            if (Context* context = lock.lock()) context->flush();
        }
        mShutdown.store(true, std::memory_order_release);
        mpDoneEvent->reset();
        mpStartEvent->set();
        mpRenderThread->join();
        for (u32 i = 0; i < kDynamicSlots; ++i) {
            if (mpTempVertexBuf[i]) mpTempVertexBuf[i]->release();
            if (mpTempIndexBuf[i]) mpTempIndexBuf[i]->release();
            mpTempVertexBuf[i] = nullptr;
            mpTempIndexBuf[i] = nullptr;
        }
        if (mpFrameCacheBuffer) {
            mpFrameCacheBuffer->release();
            mpFrameCacheBuffer = nullptr;
        }
        if (mpPrimaryScene) {
            mpPrimaryScene->release();
            mpPrimaryScene = nullptr;
        }
        if (mpContext) mpContext->clearState();
        for (Display& d : mDisplay)
            if (d.pBackBuffer) {
                d.pBackBuffer->release();
                d.pBackBuffer = nullptr;
            }
    }
    deleteDeferred(true);
    // The table's references: a texture whose only holder is the table goes
    // now; one still held elsewhere goes with its last holder.
    for (;;) {
        nDraw::Texture* texture = nullptr;
        {
            VxSystemLock::Guard guard(getLock());
            if (mSharedTextureCount == 0) break;
            texture = mSharedTextures[--mSharedTextureCount].texture;
            mSharedTextures[mSharedTextureCount] = SharedTexture{};
        }
        if (texture->tryMarkDestroyed(1)) delete texture;
    }
    deleteDeferred(true);
    releaseDevice();
    for (u32 p = 0; p < 2; ++p) {
        if (mpDrawBuffer[p]) vxObjectFree(&DTI, mpDrawBuffer[p]);
        if (mpTags[p]) vxObjectFree(&DTI, mpTags[p]);
        mpDrawBuffer[p] = nullptr;
        mpTags[p] = nullptr;
    }
    sRender* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sRender::releaseDevice() {
    for (GpuTimer& t : mTimer) {
        for (platform::gpu::Query** q : {&t.pStart, &t.pEnd, &t.pDisjoint})
            if (*q) {
                (*q)->release();
                *q = nullptr;
            }
    }
    // Swap chains go windowed before they are given back.
    for (u32 i = 0; i < mDisplayNum; ++i) {
        Display& d = mDisplay[i];
        if (!d.pSwapChain) continue;
        bool fullscreen = false;
        if (d.pSwapChain->getFullscreenState(&fullscreen, nullptr) == Result::Ok && fullscreen)
            d.pSwapChain->setFullscreenState(false, nullptr);
    }
    for (Display& d : mDisplay) {
        if (d.pOutput) d.pOutput->release();
        if (d.pSwapChain) d.pSwapChain->release();
        d = Display{};
    }
    mDisplayNum = 0;
    mpSwapChain = nullptr;
    setDevice(nullptr, nullptr);
}

// ---- Device ----

void sRender::setDevice(platform::gpu::Device* device, platform::gpu::Context* context) {
    if (device) device->addRef();
    if (context) context->addRef();
    if (mpContext) mpContext->release();
    if (mpDevice) mpDevice->release();
    mpDevice = device;
    mpContext = context;
}

void sRender::checkResult(Result result, const char* text) {
    if (!text) text = "";
    switch (result) {
        case Result::OutOfMemory: VxErrorHandler::fatal("ERR08 : Memory overrun.(%s)", text);
        case Result::Unsupported:
        case Result::InvalidCall:
        case Result::LegacyInvalidCall: VxErrorHandler::fatal("ERR09 : Unsupported function.");
        case Result::Fail:
        case Result::InvalidArg:
        case Result::TooManyStateObjects:
        case Result::FileNotFound:
        case Result::NotFound:
        case Result::MoreData:
        case Result::DeviceRemoved:
        case Result::DeviceHung:
        case Result::DeviceReset:
        case Result::WasStillDrawing:
        case Result::DriverInternalError:
        case Result::Nonexclusive: VxErrorHandler::fatal("%s : %s", platform::gpu::resultName(result), text);
        default: break;
    }
    // A failure without a name of its own ends the program as well, named by
    // its value: passing it on as success would go on with objects that were
    // never made.
    if (!platform::gpu::succeeded(result))
        VxErrorHandler::fatal("0x%08X : %s", platform::gpu::resultCode(result), text);
}

void sRender::createDevice(u32 flags) {
    // 1. A clean slate.
    releaseDevice();
    {
        VxSystemLock::Guard guard(getLock());
        mResumeCount = 0;
    }
    VxRegistry& registry = VxRegistry::getInstance();
    mSLI = registry.readBool("GRAPHICS", "SLI", false);
    mStereo = registry.readBool("GRAPHICS", "Stereo", false);
    mDisplayOptions = true;
    mSkinningBorder = 0;
    mFullScreen = registry.readBool("DISPLAY", "FullScreen", false);

    // 2-3. Rendering thread and presentation defaults.
    mParallelRendering = processorCount() > 1 && (flags & FLAG_NO_RENDERING_THREAD) == 0;
    mPresentInterval = registry.readBool("DISPLAY", "VSYNC", mPresentInterval != 0) ? 1 : 0;

    // 4. Sizes from the main window.
    const ShellWindows windows = shellWindows();
    s32 w = 0, h = 0;
    if (windows.backend && windows.main && windows.backend->getClientSize(windows.main, &w, &h) && w > 0 && h > 0)
        mScreenSize = Size{static_cast<u32>(w), static_cast<u32>(h)};
    else
        mScreenSize = mDisplaySize;
    mBackBufferSize = mScreenSize;

    // 5. The swap chain of the main window.
    SwapChainDesc sd;
    sd.mode.width = mScreenSize.w;
    sd.mode.height = mScreenSize.h;
    sd.mode.refreshNumerator = 60;
    sd.mode.refreshDenominator = 1;
    sd.mode.format = Format::Rgba8Unorm;
    sd.sampleCount = 1;
    sd.sampleQuality = 0;
    sd.bufferCount = 1;
    sd.window = WindowTarget{windows.backend, windows.main};
    sd.windowed = 1;
    sd.flags = 0;

    // 6-7. The device at the best level offered.
    static const FeatureLevel kLevels[] = {FeatureLevel::Level11_0, FeatureLevel::Level10_1, FeatureLevel::Level10_0,
                                           FeatureLevel::Level9_3,  FeatureLevel::Level9_2,  FeatureLevel::Level9_1};
    Device* device = nullptr;
    Context* context = nullptr;
    SwapChain* chain = nullptr;
    const Result r = gDeviceSource && gDeviceSource->create
        ? gDeviceSource->create(kLevels, 6, &sd, &device, &context, &chain)
        : platform::gpu::createDeviceFromSettings(kLevels, 6, &sd, &device, &context, &chain);
    if (r == Result::Unsupported && !device) VxErrorHandler::fatal("ERR03 : Failed to initialize DirectX11.");
    if (!platform::gpu::succeeded(r) || !device || !context)
        VxErrorHandler::fatal("ERR03 : Failed to initialize DirectX11. maybe dx11 debug dll not found");
    setDevice(device, context);
    context->release();
    device->release();
    mpSwapChain = chain;

    // 8. Feature level.
    switch (device->featureLevel()) {
        case FeatureLevel::Level9_1: mFeatureLevel = 0; break;
        case FeatureLevel::Level9_2: mFeatureLevel = 1; break;
        case FeatureLevel::Level9_3: mFeatureLevel = 2; break;
        case FeatureLevel::Level10_0: mFeatureLevel = 3; break;
        case FeatureLevel::Level10_1: mFeatureLevel = 4; break;
        case FeatureLevel::Level11_0: mFeatureLevel = 5; break;
    }

    // 9. GPU timer ring.
    for (GpuTimer& t : mTimer) {
        checkResult(device->createQuery(QueryKind::Timestamp, &t.pStart),
                    "mpDevice->CreateQuery(&desc, &pinfo->mpStart)");
        checkResult(device->createQuery(QueryKind::Timestamp, &t.pEnd), "mpDevice->CreateQuery(&desc, &pinfo->mpEnd)");
        checkResult(device->createQuery(QueryKind::TimestampDisjoint, &t.pDisjoint),
                    "mpDevice->CreateQuery(&desc, &pinfo->mpDisjoint)");
    }

    // 10-12. Displays: one per output, the second only on a "SubDisplay"
    // window, never more than two.
    mDisplayNum = 0;
    for (u32 i = 0; i < kMaxDisplays; ++i) {
        if (i >= 1 && windows.sub == 0) break;
        Output* output = nullptr;
        if (device->getOutput(i, &output) != Result::Ok || !output) break;
        Display& d = mDisplay[i];
        d.window = WindowTarget{windows.backend, i == 0 ? windows.main : windows.sub};
        // The window's place as it was made: a windowed reset before any
        // switch or size change puts the window back there, not at the
        // desktop's corner.
        platform::window::Rect placed;
        if (d.window.backend && d.window.backend->getWindowRect(d.window.window, &placed))
            d.savedRect = Rect{placed.left, placed.top, placed.right, placed.bottom};
        if (i == 0) {
            d.pSwapChain = chain;
            mpSwapChain = nullptr;
        } else {
            SwapChainDesc further = sd;
            further.window = d.window;
            checkResult(device->createSwapChain(further, &d.pSwapChain),
                        "pFactory->CreateSwapChain(getDevice(),&sd,&mDisplay[i].pSwapChain)");
        }
        d.pOutput = output;
        checkResult(device->associateWindow(d.window,
                                            kAssociateNoAltEnter | kAssociateNoWindowChanges | kAssociateNoPrintScreen),
                    "pFactory->MakeWindowAssociation(mDisplay[i].hWnd,DXGI_MWA_NO_ALT_ENTER|DXGI_MWA_NO_WINDOW_"
                    "CHANGES|DXGI_MWA_NO_PRINT_SCREEN)");
        ++mDisplayNum;
    }
    if (mpSwapChain) {
        // No output at all: the swap chain made with the device is not shown.
        mpSwapChain->release();
        mpSwapChain = nullptr;
    }

    // 13-14. Refresh rate, capabilities and the option lists.
    mRefreshRate = registry.readFloat("DISPLAY", "RefreshRate", 0.0f);
    createCaps();
    createDisplayModeInfo();
    updateAntiAliasList();

    // 15-16.
    mPresentRect = Rect{0, 0, static_cast<s32>(mScreenSize.w), static_cast<s32>(mScreenSize.h)};
    if (mFullScreen) {
        mFullScreen = false;
        setFullScreen(true);
    }
    requestReset(RESET_AT_CREATION);
}

void sRender::createCaps() {
    mCaps = Caps{};
    if (!mpDevice) return;
    AdapterInfo info;
    mpDevice->getAdapterInfo(&info);
    std::snprintf(mCaps.mAdapterName, sizeof mCaps.mAdapterName, "%s", info.description);
    mCaps.mpAdapterName = mCaps.mAdapterName;
    mCaps.mVideoMemory =
        info.dedicatedVideoMemory > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(info.dedicatedVideoMemory);
    mCaps.mGammaRamp = 1;
    mCaps.mFeature = 0x0E;
    mCaps.mFormat = 0x0F;
    static const Format kFormats[4] = {Format::Rgba16Float, Format::Rgba8Unorm, Format::Rgb10A2Unorm,
                                       Format::Rg11B10Float};
    static const u32 kCounts[5] = {1, 2, 4, 8, 16};
    for (u32 f = 0; f < 4; ++f)
        for (u32 i = 0; i < 5; ++i) {
            uint32_t levels = 0;
            if (mpDevice->checkMultisampleQualityLevels(kFormats[f], kCounts[i], &levels) == Result::Ok && levels > 0)
                mCaps.mMultiSample[f] = static_cast<u16>(mCaps.mMultiSample[f] | (1u << i));
        }
    if (info.vendorId == 0x10DE) {
        static const u32 kModes[5][2] = {{4, 8}, {8, 8}, {4, 16}, {8, 16}, {8, 32}};
        for (u32 f = 0; f < 4; ++f)
            for (u32 i = 0; i < 5; ++i) {
                uint32_t levels = 0;
                if (mpDevice->checkMultisampleQualityLevels(kFormats[f], kModes[i][0], &levels) == Result::Ok &&
                    levels > kModes[i][1])
                    mCaps.mCoverageSample[f] = static_cast<u16>(mCaps.mCoverageSample[f] | (1u << i));
            }
    }
}

bool sRender::canPresent() {
    for (u32 i = 0; i < mDisplayNum; ++i)
        if (!mDisplay[i].pSwapChain || mDisplay[i].pSwapChain->present(0, kPresentTest) != Result::Ok) return false;
    return true;
}

// ---- Resume list ----

bool sRender::addResumeBuffer(nDraw::Buffer* buffer) {
    if (!buffer) return false;
    VxSystemLock::Guard guard(getLock());
    if (mResumeCount >= kResumeListSize) {
        std::fprintf(stderr, "sRender: the resume list is full (%u objects); an object of class %s is left off it\n",
                     kResumeListSize, buffer->getDTI()->getName());
        return false;
    }
    mResumeList[mResumeCount++] = buffer;
    return true;
}

void sRender::removeResumeBuffer(nDraw::Buffer* buffer) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mResumeCount; ++i) {
        if (mResumeList[i] != buffer) continue;
        std::copy(mResumeList + i + 1, mResumeList + mResumeCount, mResumeList + i);
        mResumeList[--mResumeCount] = nullptr;
        return;
    }
}

void sRender::addExternalRegion(nDraw::ExternalRegion* region) {
    if (!region) return;
    VxSystemLock::Guard guard(getLock());
    if (std::find(mExternalRegions.begin(), mExternalRegions.end(), region) == mExternalRegions.end())
        mExternalRegions.push_back(region);
}

void sRender::removeExternalRegion(nDraw::ExternalRegion* region) {
    VxSystemLock::Guard guard(getLock());
    mExternalRegions.erase(std::remove(mExternalRegions.begin(), mExternalRegions.end(), region),
                           mExternalRegions.end());
}

u32 sRender::getResumeCount() {
    VxSystemLock::Guard guard(getLock());
    return mResumeCount;
}

nDraw::Buffer* sRender::getResumeBuffer(u32 index) {
    VxSystemLock::Guard guard(getLock());
    return index < mResumeCount ? mResumeList[index] : nullptr;
}

// ---- Shared textures ----

namespace {

// The texture whose device memory a texture uses: its shared source, or
// itself.
const nDraw::Texture* memoryOf(const nDraw::Texture* t) { return t->getSource() ? t->getSource() : t; }

}  // namespace

nDraw::Texture* sRender::findSharedTexture(const char* group, const char* name, nDraw::Texture* texture, u32* out) {
    if (!group) group = "";
    if (!name) name = "";
    VxSystemLock::Guard guard(getLock());
    if (mSharedTextureCount >= kSharedTextureTableSize || !texture) {
        if (texture)
            std::fprintf(stderr, "sRender: the shared-texture table is full (%u entries); %s %s is made on its own\n",
                         kSharedTextureTableSize, group, name);
        if (out) *out = 1;
        return nullptr;
    }
    nDraw::Texture* found = nullptr;
    for (u32 i = 0; i < mSharedTextureCount && !found; ++i) {
        const SharedTexture& e = mSharedTextures[i];
        if (e.texture->getRefCount() < 0 || !texture->isCompatible(e.texture)) continue;
        if (e.group == group) {
            if (e.name == name) found = e.texture;
            continue;
        }
        // Two targets of one group are live together, so they never share
        // memory: the candidate is refused when a texture of the asking
        // group already uses the candidate's memory.
        const nDraw::Texture* memory = memoryOf(e.texture);
        bool conflict = false;
        for (u32 j = 0; j < mSharedTextureCount && !conflict; ++j)
            conflict = mSharedTextures[j].group == group && memoryOf(mSharedTextures[j].texture) == memory;
        if (!conflict) found = e.texture;
    }
    SharedTexture& entry = mSharedTextures[mSharedTextureCount++];
    entry.group = group;
    entry.name = name;
    entry.texture = texture;
    texture->addRef();
    if (out) *out = 0;
    return found;
}

void sRender::removeSharedTexture(nDraw::Texture* texture) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mSharedTextureCount; ++i) {
        if (mSharedTextures[i].texture != texture) continue;
        for (u32 j = i + 1; j < mSharedTextureCount; ++j) mSharedTextures[j - 1] = std::move(mSharedTextures[j]);
        mSharedTextures[--mSharedTextureCount] = SharedTexture{};
        return;
    }
}

u32 sRender::getSharedTextureCount() {
    VxSystemLock::Guard guard(getLock());
    return mSharedTextureCount;
}

bool sRender::isSharedTexture(const nDraw::Texture* texture) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mSharedTextureCount; ++i)
        if (mSharedTextures[i].texture == texture) return true;
    return false;
}

// ---- Deferred release ----

void sRender::deferRelease(nDraw::Resource* object) {
    if (!object) return;
    VxSystemLock::Guard guard(getLock());
    if (mDeferredCount < kDeferredQueueSize && mDeferredOverflow.empty())
        mDeferred[mDeferredCount++] = object;
    else
        mDeferredOverflow.push_back(object);
}

void sRender::flushDeferredDeletes() { deleteDeferred(false); }

u32 sRender::getDeferredCount() {
    VxSystemLock::Guard guard(getLock());
    return mDeferredCount + static_cast<u32>(mDeferredOverflow.size());
}

void sRender::deleteDeferred(bool all) {
    // A destructor may release further objects, which may queue again: an
    // emptying pass goes on until nothing is left.
    std::vector<nDraw::Resource*> due;
    do {
        due.clear();
        {
            VxSystemLock::Guard guard(getLock());
            const s32 frame = static_cast<s32>(getFrameNumber());
            u32 kept = 0;
            for (u32 i = 0; i < mDeferredCount; ++i) {
                nDraw::Resource* o = mDeferred[i];
                if (all || o->getRefFrame() < frame)
                    due.push_back(o);
                else
                    mDeferred[kept++] = o;
            }
            size_t keptOver = 0;
            for (nDraw::Resource* o : mDeferredOverflow) {
                if (all || o->getRefFrame() < frame)
                    due.push_back(o);
                else
                    mDeferredOverflow[keptOver++] = o;
            }
            mDeferredOverflow.resize(keptOver);
            // The queue takes back the overflow's oldest entries, order kept.
            size_t moved = 0;
            while (kept < kDeferredQueueSize && moved < mDeferredOverflow.size())
                mDeferred[kept++] = mDeferredOverflow[moved++];
            mDeferredOverflow.erase(mDeferredOverflow.begin(),
                                    mDeferredOverflow.begin() + static_cast<std::ptrdiff_t>(moved));
            for (u32 i = kept; i < mDeferredCount; ++i) mDeferred[i] = nullptr;
            mDeferredCount = kept;
        }
        for (nDraw::Resource* o : due) delete o;
    } while (all && !due.empty());
}
