#pragma once
// Inside the GL back end: the GL thread, the objects and their GL names.
//
// Names ending in Gl are touched only on the GL thread. Producer-side
// fields (what a map answers at once) are guarded as noted.

#define GL_GLEXT_PROTOTYPES 1
#include "platform/gpu/gl/GlDevice.h"
#include "platform/gpu/gl/GlXImage.h"
#include "platform/shader/ShaderBlob.h"
#include "platform/window/Window.h"

#include <GL/glcorearb.h>
#include <stdint.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::gpu::gl {

class DeviceImpl;

// Objects are destroyed on the GL thread (their GL names go with them).
class Retirable {
public:
    virtual ~Retirable() = default;
    virtual void destroyGl() {}
};

// The reference counting of every object of the device.
template <class Interface>
class Counted : public Interface, public Retirable {
public:
    explicit Counted(DeviceImpl* device);
    ~Counted() override;
    uint32_t addRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release() override;
    DeviceImpl* device() const { return mDevice; }

private:
    std::atomic<uint32_t> mRefs{1};
    DeviceImpl* mDevice;
};

// A reference held by a queued call.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : mP(p) {  // NOLINT: implicit on purpose
        if (mP) mP->addRef();
    }
    Ref(const Ref& o) : Ref(o.mP) {}
    Ref(Ref&& o) noexcept : mP(o.mP) { o.mP = nullptr; }
    Ref& operator=(Ref o) {
        std::swap(mP, o.mP);
        return *this;
    }
    ~Ref() {
        if (mP) mP->release();
    }
    T* get() const { return mP; }
    T* operator->() const { return mP; }
    explicit operator bool() const { return mP != nullptr; }
    bool operator==(const Ref& o) const { return mP == o.mP; }

private:
    T* mP = nullptr;
};

// ---- Formats ----

struct GlFormat {
    GLenum internal = 0;  // storage (0: no GL form)
    GLenum format = 0;  // client data of uploads and reads
    GLenum type = 0;
    bool compressed = false;
    bool swizzleAlphaOne = false;  // BGRX: alpha reads 1
    bool alphaFromRed = false;  // A8: (0, 0, 0, r)
    bool depthStencil = false;  // D24S8 family: client words swap depth and stencil
};
const GlFormat& glFormat(Format format);
// Comparison functions of depth, stencil and samplers.
GLenum glComparison(Comparison c);
// Vertex attribute form: components, type, normalised, integer.
bool glVertexFormat(Format format, GLint* size, GLenum* type, GLboolean* normalized, bool* integer);

// ---- Resources ----

class BufferImpl final : public Counted<Buffer> {
public:
    BufferImpl(DeviceImpl* device, const BufferDesc& desc) : Counted(device), mDesc(desc) {}
    ResourceKind kind() const override { return ResourceKind::Buffer; }
    void getDesc(BufferDesc* out) const override { *out = mDesc; }
    void destroyGl() override;

    // The GL buffer and byte offset the current copy lives at (GL thread).
    GLuint nameGl() const;
    GLintptr offsetGl() const;

    BufferDesc mDesc;
    uint64_t mBytes = 0;  // what the device counts for it (stats)
    GLuint mName = 0;  // default usage
    // Staging: the bytes in CPU memory.
    std::vector<uint8_t> mCpu;
    // Dynamic: copies of the buffer in persistently mapped chunks. A slot
    // is free once the GL thread has seen the fence after its last use.
    struct Chunk {
        GLuint name = 0;
        uint8_t* data = nullptr;
        uint32_t first = 0;  // its first slot
        uint32_t count = 0;
    };
    static constexpr uint32_t kMaxChunks = 24;
    std::array<Chunk, kMaxChunks> mChunks{};
    std::atomic<uint32_t> mChunkCount{0};
    std::unique_ptr<std::atomic<uint8_t>[]> mSlotFree;  // per slot; sized for every chunk
    uint32_t mSlotCapacity = 0;
    uint32_t mSlot = 0;  // producer's current slot
    uint32_t mSlotGl = 0;  // GL thread's current slot
    uint32_t mSlotStride = 0;  // bytes between slots (aligned)
    bool mMapped = false;  // producer
    std::atomic<uint32_t> mPending{0};  // queued calls that touch mCpu

    bool slotOf(uint32_t slot, const Chunk** chunk, uint32_t* index) const;
};

class TextureImpl final : public Counted<Texture> {
public:
    TextureImpl(DeviceImpl* device, const TextureDesc& desc) : Counted(device), mDesc(desc) {}
    ResourceKind kind() const override { return ResourceKind::Texture; }
    void getDesc(TextureDesc* out) const override { *out = mDesc; }
    void destroyGl() override;

    uint32_t subresources() const {
        return mDesc.mipLevels * (mDesc.dimension == TextureDimension::Texture3D ? 1 : mDesc.arraySize);
    }
    // Size of a level and the layout of a subresource's bytes in CPU memory.
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t levelDepth(uint32_t level) const;
    uint32_t rowPitch(uint32_t level) const;
    uint32_t slicePitch(uint32_t level) const;

    TextureDesc mDesc;
    uint64_t mBytes = 0;  // what the device counts for it (stats)
    // A texture made without data has no storage in the driver until it is
    // first drawn into, read, cleared or written (its GL name stays 0
    // until then): a program makes render targets of every screen and
    // filter it may draw, and a frame uses some of them. A staging texture
    // never has any (its bytes are mCpu).
    GLuint mName = 0;
    GLenum mTarget = 0;  // set at creation
    bool mStorageWaits = false;  // counted in texturesWaiting
    // Makes the storage when it is still to be made (GL thread); false when
    // the texture has none (staging) or the driver could not make it.
    bool storageGl();
    // Staging and dynamic: each subresource's bytes (rows of rowPitch).
    std::vector<std::vector<uint8_t>> mCpu;
    std::vector<uint8_t> mMapped;  // producer: per subresource
    std::atomic<uint32_t> mPending{0};
};

class ShaderViewImpl final : public Counted<ShaderView> {
public:
    ShaderViewImpl(DeviceImpl* device, TextureImpl* texture, const ViewDesc& desc)
        : Counted(device), mTexture(texture), mDesc(desc) {}
    Texture* texture() const override { return mTexture.get(); }
    void getDesc(ViewDesc* out) const override { *out = mDesc; }
    void destroyGl() override;

    // The GL texture view, made when first bound (GL thread).
    GLuint nameGl();

    Ref<TextureImpl> mTexture;
    ViewDesc mDesc;
    GLuint mName = 0;  // a GL texture view
    GLenum mTargetGl = 0;  // ... its target, levels and layers
    uint32_t mMips = 0;
    uint32_t mFirstLayer = 0;
    uint32_t mLayers = 0;
};

// Target and depth views: what a framebuffer attaches.
struct Attachment {
    GLuint texture = 0;
    GLint level = 0;
    GLint layer = -1;  // -1: every layer (or a plain 2D texture)
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t samples = 1;
};

// A target or depth view's attachment, completed when first attached: the
// texture's storage, and a texture view when the view's format is not the
// storage's (GL thread).
const Attachment* attachmentGl(TextureImpl* texture, const ViewDesc& desc, Attachment* attachment, GLuint* view,
                               bool* ready);

template <class Interface>
class AttachmentView final : public Counted<Interface> {
public:
    AttachmentView(DeviceImpl* device, TextureImpl* texture, const ViewDesc& desc)
        : Counted<Interface>(device), mTexture(texture), mDesc(desc) {}
    Texture* texture() const override { return mTexture.get(); }
    void getDesc(ViewDesc* out) const override { *out = mDesc; }
    void destroyGl() override;
    // The attachment, its GL objects made when first attached (GL thread).
    const Attachment* attachmentGl() { return gl::attachmentGl(mTexture.get(), mDesc, &mAttach, &mView, &mReadyGl); }

    Ref<TextureImpl> mTexture;
    ViewDesc mDesc;
    GLuint mView = 0;  // a GL texture view when the format differs from the storage
    GLuint mFramebuffer = 0;  // for clears, made when first needed
    Attachment mAttach;  // its size and samples set at creation
    bool mReadyGl = false;
};
using TargetViewImpl = AttachmentView<TargetView>;
using DepthViewImpl = AttachmentView<DepthView>;

// ---- States ----

template <class Interface, class Desc>
class StateImpl final : public Counted<Interface> {
public:
    StateImpl(DeviceImpl* device, const Desc& desc) : Counted<Interface>(device), mDesc(desc) {}
    void getDesc(Desc* out) const override { *out = mDesc; }
    void destroyGl() override {
        if (mName) glDeleteSamplers(1, &mName);
    }
    Desc mDesc;
    GLuint mName = 0;  // samplers only
};
using BlendImpl = StateImpl<BlendState, BlendDesc>;
using RasterImpl = StateImpl<RasterizerState, RasterizerDesc>;
using DepthStencilImpl = StateImpl<DepthStencilState, DepthStencilDesc>;
using SamplerImpl = StateImpl<SamplerState, SamplerDesc>;

class ShaderImpl final : public Counted<Shader> {
public:
    ShaderImpl(DeviceImpl* device, ShaderStage stage) : Counted(device), mStage(stage) {}
    ShaderStage stage() const override { return mStage; }
    void destroyGl() override;
    ShaderStage mStage;
    // The program, once compiled and linked. A device that links on first
    // use compiles and links when a draw first binds it, and until then
    // holds nothing in the driver; a refused compile or link leaves it 0
    // (and mRefused set), and draws with it are dropped. The GLSL text of
    // the reflection goes once the driver has it.
    GLuint mProgram = 0;
    bool mRefused = false;
    bool mWaiting = false;  // counted in programsWaiting
    platform::shader::Reflection mReflection;
};

class InputLayoutImpl final : public Counted<InputLayout> {
public:
    explicit InputLayoutImpl(DeviceImpl* device) : Counted(device) {}
    void destroyGl() override;
    GLuint mVao = 0;
    uint32_t mSlotsUsed = 0;  // bit per vertex buffer slot
};

class QueryImpl final : public Counted<Query> {
public:
    QueryImpl(DeviceImpl* device, QueryKind kind) : Counted(device), mKind(kind) {}
    QueryKind queryKind() const override { return mKind; }
    uint32_t dataSize() const override { return mKind == QueryKind::TimestampDisjoint ? 16 : 8; }
    void destroyGl() override;
    QueryKind mKind;
    GLuint mName = 0;
    bool mEnded = false;  // producer
    bool mEndedGl = false;
};

// ---- Displays ----

class SwapChainImpl;

class OutputImpl final : public Counted<Output> {
public:
    OutputImpl(DeviceImpl* device, uint32_t index) : Counted(device), mIndex(index) {}
    void getDesc(OutputDesc* out) const override;
    Result getDisplayModeList(Format format, uint32_t* count, ModeDesc* modes) override;
    Result getGammaControlCapabilities(GammaCaps* out) override;
    Result setGammaControl(const GammaRamp& ramp) override;
    Result getGammaControl(GammaRamp* out) override;
    uint32_t mIndex;
};

// What the window back end tells of a window the context can draw into.
struct WindowSurface {
    void* surface = nullptr;  // EGLSurface
};

class SwapChainImpl final : public Counted<SwapChain> {
public:
    SwapChainImpl(DeviceImpl* device, const SwapChainDesc& desc) : Counted(device), mDesc(desc) {}
    ~SwapChainImpl() override;
    Result present(uint32_t syncInterval, uint32_t flags) override;
    Result resizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format, uint32_t flags) override;
    Result resizeTarget(const ModeDesc& mode) override;
    Result setFullscreenState(bool fullscreen, Output* output) override;
    Result getFullscreenState(bool* fullscreen, Output** output) override;
    Result getBuffer(uint32_t index, Texture** out) override;
    Result getContainingOutput(Output** out) override;
    void getDesc(SwapChainDesc* out) const override { *out = mDesc; }
    void destroyGl() override;
    void showFromMemoryGl(TextureImpl& buffer);

    SwapChainDesc mDesc;
    Ref<TextureImpl> mBuffer;
    bool mFullscreen = false;
    std::deque<uint64_t> mFrames;  // tickets of the presents not yet known done
    void* mSurfaceGl = nullptr;  // EGLSurface of the window
    // The window's pixels, for a software rasteriser (see DeviceImpl's
    // xImageWindowGl); the window then has no surface.
    std::unique_ptr<XImageWindow> mXImageGl;
    GLuint mReadFramebufferGl = 0;
};

// ---- The context's state on the GL thread ----

struct StageBindings {
    std::array<Ref<ShaderViewImpl>, kShaderViewSlots> views;
    std::array<Ref<SamplerImpl>, kSamplerSlots> samplers;
    std::array<Ref<BufferImpl>, kConstantBufferSlots> constants;
    Ref<ShaderImpl> shader;
};

struct GlState {
    Ref<InputLayoutImpl> layout;
    Topology topology = Topology::Undefined;
    Ref<BufferImpl> indexBuffer;
    uint32_t indexOffset = 0;
    std::array<Ref<BufferImpl>, kVertexBufferSlots> vertexBuffers;
    std::array<uint32_t, kVertexBufferSlots> strides{};
    std::array<uint32_t, kVertexBufferSlots> offsets{};
    std::array<StageBindings, kShaderStageCount> stages;
    uint32_t viewportCount = 0;
    std::array<Viewport, kViewportSlots> viewports{};
    uint32_t scissorCount = 0;
    std::array<Rect, kViewportSlots> scissors{};
    Ref<RasterImpl> raster;
    Ref<BlendImpl> blend;
    std::array<float, 4> blendFactor{1, 1, 1, 1};
    uint32_t sampleMask = 0xFFFFFFFF;
    Ref<DepthStencilImpl> depthStencil;
    uint32_t stencilRef = 0;
    uint32_t targetCount = 0;
    std::array<Ref<TargetViewImpl>, kTargetSlots> targets;
    Ref<DepthViewImpl> depth;
    bool targetsDirty = true;
    bool programDirty = true;
    bool statesDirty = true;
};

class ContextImpl final : public Counted<Context> {
public:
    explicit ContextImpl(DeviceImpl* device) : Counted(device) {}
    void destroyGl() override;
    void clearState() override;
    void flush() override;
    void setInputLayout(InputLayout* layout) override;
    void setTopology(Topology topology) override;
    void setIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override;
    void setVertexBuffers(uint32_t first, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override;
    void setShader(ShaderStage stage, Shader* shader) override;
    void setShaderViews(ShaderStage stage, uint32_t first, uint32_t count, ShaderView* const* views) override;
    void setSamplers(ShaderStage stage, uint32_t first, uint32_t count, SamplerState* const* samplers) override;
    void setConstantBuffers(ShaderStage stage, uint32_t first, uint32_t count, Buffer* const* buffers) override;
    void setViewports(uint32_t count, const Viewport* viewports) override;
    void setScissorRects(uint32_t count, const Rect* rects) override;
    void setRasterizerState(RasterizerState* state) override;
    void setBlendState(BlendState* state, const float factor[4], uint32_t sampleMask) override;
    void setDepthStencilState(DepthStencilState* state, uint32_t stencilRef) override;
    void setRenderTargets(uint32_t count, TargetView* const* targets, DepthView* depth) override;
    void draw(uint32_t vertexCount, uint32_t startVertex) override;
    void drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                       uint32_t startInstance) override;
    void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                              int32_t baseVertex, uint32_t startInstance) override;
    void clearTarget(TargetView* target, const float colour[4]) override;
    void clearDepth(DepthView* depth, uint32_t flags, float depthValue, uint8_t stencil) override;
    void copyResource(Resource* dest, Resource* source) override;
    void copySubresourceRegion(Resource* dest, uint32_t destSubresource, uint32_t x, uint32_t y, uint32_t z,
                               Resource* source, uint32_t sourceSubresource, const Box* box) override;
    void resolveSubresource(Texture* dest, uint32_t destSubresource, Texture* source, uint32_t sourceSubresource,
                            Format format) override;
    void updateSubresource(Resource* dest, uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch,
                           uint32_t depthPitch) override;
    Result map(Resource* resource, uint32_t subresource, MapType type, MappedSubresource* out) override;
    void unmap(Resource* resource, uint32_t subresource) override;
    void begin(Query* query) override;
    void end(Query* query) override;
    Result getData(Query* query, void* data, uint32_t size) override;

    // GL thread.
    GlState mState;
    // Clears wait until a call uses what they clear. A draw whose targets
    // they clear makes them on its own framebuffer, right before it: the
    // software rasteriser then clears each part of the target as it draws
    // there, instead of once more on a framebuffer of the clear's own
    // before the draws. Every other call of the GL thread (a copy, an
    // upload, a read, a draw into other targets, ...) makes them first as
    // they were asked for. Either way they are made in the order asked.
    struct PendingClear {
        Ref<TargetViewImpl> target;  // a colour clear, or
        Ref<DepthViewImpl> depth;  // a depth and stencil one
        std::array<float, 4> colour{};
        uint32_t flags = 0;
        float depthValue = 0;
        uint8_t stencil = 0;
    };
    std::vector<PendingClear> mPendingClearsGl;
    void settleClearsGl();
    // Makes each waiting clear, on the bound framebuffer where it clears one
    // of its targets (those attached by applyTargetsGl).
    void foldClearsGl();
    // A clear on the framebuffer given (the view's own when 0), at its draw
    // buffer `slot`.
    void clearTargetGl(TargetViewImpl* target, const std::array<float, 4>& colour, GLuint framebuffer, GLint slot);
    void clearDepthGl(DepthViewImpl* depth, uint32_t flags, float depthValue, uint8_t stencil, GLuint framebuffer);
    void drawGl(uint32_t count, uint32_t instances, uint32_t first, int32_t baseVertex, uint32_t startInstance,
                bool indexed);
    bool prepareGl();
    void applyTargetsGl();
    void applyStatesGl();
    void applyProgramGl();
    void bindResourcesGl();
    GLuint mFramebufferGl = 0;
    GLuint mPipelineGl = 0;
    GLuint mEmptyVaoGl = 0;
    bool mFramebufferOk = true;
    bool mProgramsOk = true;  // every bound stage has its program
};

// ---- The device ----

class DeviceImpl final : public GlDevice {
public:
    DeviceImpl() = default;
    ~DeviceImpl() override;
    uint32_t addRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release() override;

    FeatureLevel featureLevel() const override { return FeatureLevel::Level11_0; }
    void getAdapterInfo(AdapterInfo* out) const override;
    Result createBuffer(const BufferDesc& desc, const SubresourceData* initialData, Buffer** out) override;
    Result createTexture(const TextureDesc& desc, const SubresourceData* initialData, Texture** out) override;
    Result createShaderView(Texture* texture, const ViewDesc* desc, ShaderView** out) override;
    Result createTargetView(Texture* texture, const ViewDesc* desc, TargetView** out) override;
    Result createDepthView(Texture* texture, const ViewDesc* desc, DepthView** out) override;
    Result createBlendState(const BlendDesc& desc, BlendState** out) override;
    Result createRasterizerState(const RasterizerDesc& desc, RasterizerState** out) override;
    Result createDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out) override;
    Result createSamplerState(const SamplerDesc& desc, SamplerState** out) override;
    Result createShader(ShaderStage stage, const void* blob, size_t size, Shader** out) override;
    Result createInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBlob, size_t size,
                             InputLayout** out) override;
    Result createQuery(QueryKind kind, Query** out) override;
    Result checkMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* levels) override;
    Result getOutput(uint32_t index, Output** out) override;
    Result createSwapChain(const SwapChainDesc& desc, SwapChain** out) override;
    Result associateWindow(const WindowTarget& window, uint32_t flags) override;
    Result takeError(std::string* message) override;
    void finish() override;
    GlStats stats() const override;
    std::string renderer() const override { return mRenderer; }
    void linkOnFirstUse(bool later) override { mLinkLater.store(later); }

    // ---- The GL thread ----
    // Starts the thread and makes the context (on the X11 display of the
    // window when one is given); false with the reason when it cannot.
    bool start(const WindowTarget* window, std::string* why);
    bool onGlThread() const { return std::this_thread::get_id() == mThreadId; }
    // Queues a call; answers its ticket for waitFor. Once the thread hangs
    // the call is dropped.
    uint64_t post(std::function<void()> call);
    // The same for a call that only sets the context's state, or clears: the
    // clears asked for before it may still wait for the next draw.
    uint64_t postKeepingClears(std::function<void()> call);
    // Waits until the call of the ticket has been carried out, or until the
    // thread is found hanging.
    void waitFor(uint64_t ticket);
    // Runs a call on the GL thread after everything queued and waits for
    // it; false when the thread hangs and the call is never carried out.
    bool run(const std::function<void()>& call);
    // Runs a creation call and answers the first driver error it raised
    // (DeviceRemoved when the thread hangs).
    Result create(const std::function<bool()>& call);
    // ---- The X server of the windows ----
    // The display of the device's windows has gone (any thread).
    bool displayLost() const { return mWindows && mWindows->isDisplayLost(); }
    // Carries out a call of the driver that talks to the windows' X server
    // (GL thread); false when the display is lost (the call is not made) or
    // the thread was found hanging in it. The driver answers a lost display
    // in some of its calls by looping for good over the X library's
    // answers: while such a call runs, a thread that waits for the GL
    // thread looks at the display, and once it has gone and the call has
    // not come back for kHangMs, the thread counts as hanging. From then on
    // nothing more is carried out or waited for, and the device and its
    // thread are left as they are.
    bool windowCallGl(const std::function<void()>& call);
    bool hung() const { return mHung.load(std::memory_order_acquire); }
    bool finishesBeforeSwapGl() const { return mSoftwareRasteriser; }
    static constexpr int64_t kHangMs = 2000;
    // An object's last reference went: destroyed on the GL thread.
    void retire(Retirable* object);
    // Error reporting from the debug callback (GL thread).
    void driverError(GLenum type, GLenum severity, const char* message);
    void noteError(Result code, const std::string& message);
    // The first error kept since the last take, without waiting.
    Result pendingError();
    void* displayGl() const { return mDisplay; }
    // Copies of dynamic buffers the GL thread left: fenced together after
    // the calls in hand, free again once the fence has passed (all: waits
    // for every fence).
    void fenceSlotGl(BufferImpl* buffer, uint32_t slot);
    void fenceRetiringGl();
    void pollFencesGl(bool all);
    // A new chunk of slots for a dynamic buffer (GL thread).
    bool growDynamicGl(BufferImpl* buffer);
    // Compiles a stage's text and links it into its program, once; false
    // when the driver refuses either (the error kept, or answered by a
    // creation call).
    bool linkGl(ShaderImpl* shader);
    // Makes a texture's storage in the driver (GL thread); false when the
    // driver could not.
    bool textureStorageGl(TextureImpl* texture);
    // Makes the context current on a window's surface, or on none.
    bool makeCurrentGl(void* surface);
    void* createWindowSurfaceGl(const WindowTarget& window);
    // A software rasteriser's picture shown in its window: the driver's own
    // way there, a pass drawing the picture into the window's buffer turned
    // over and then its copy to the X server, costs that rasteriser about
    // what a pass of the frame's own does; read back into memory the X
    // server is handed, it costs a copy. Null for a device on a GPU, and for
    // a window that cannot be shown so (the window then gets a surface).
    std::unique_ptr<XImageWindow> xImageWindowGl(const WindowTarget& window);
    void destroySurfaceGl(void* surface);

    std::atomic<uint32_t> mRefs{1};
    // The immediate context (it holds a device reference): set by the
    // creating thread, read and cleared on the GL thread.
    std::atomic<ContextImpl*> mContext{nullptr};
    std::string mRenderer;
    std::atomic<uint64_t> mMapWaits{0};
    std::atomic<uint64_t> mPresents{0};
    std::atomic<uint64_t> mPresentsFromMemory{0};
    std::atomic<uint32_t> mDynamicSlots{0};
    std::atomic<uint32_t> mProgramsLinked{0};
    std::atomic<uint32_t> mProgramsRefused{0};
    std::atomic<uint32_t> mProgramsWaiting{0};
    std::atomic<uint32_t> mTextures{0};
    std::atomic<uint32_t> mTexturesWaiting{0};
    std::atomic<uint64_t> mTextureBytes{0};
    std::atomic<uint32_t> mBuffers{0};
    std::atomic<uint64_t> mBufferBytes{0};
    std::atomic<bool> mLinkLater{true};
    // Swap chains holding the output in full screen; while there are any,
    // the output keeps the gamma ramp it is given (the display server owns
    // the real one, so it offers no control points).
    std::atomic<uint32_t> mFullscreenChains{0};
    // The back end of the windows whose X display the context is made on
    // (null for a headless device).
    platform::window::Backend* mWindows = nullptr;
    std::mutex mGammaMutex;
    GammaRamp mGammaRamp;
    GLint mMaxSamples = 1;
    std::array<std::array<uint8_t, 8>, static_cast<size_t>(Format::Count)> mSampleSupport{};  // by count/2 bits
    bool mX11 = false;

private:
    void threadMain(const WindowTarget* window, std::string* why);
    uint64_t queue(std::function<void()> call, bool keepsClears);
    bool initEgl(const WindowTarget* window, std::string* why);
    void initGl();
    void shutdownGl();
    void querySamples();
    // Waits (the queue's lock held) until the ticket's call is done; false
    // once the thread hangs.
    bool waitDone(std::unique_lock<std::mutex>& lock, uint64_t ticket);
    // With the queue's lock held: counts the GL thread as hanging when it
    // is (see windowCallGl).
    void lookForHangLocked();

    std::thread mThread;
    std::thread::id mThreadId;
    mutable std::mutex mQueueMutex;
    std::condition_variable mQueueWake;
    std::condition_variable mQueueDone;
    // A call, and whether it leaves the context's clears waiting (see
    // ContextImpl::settleClearsGl).
    struct Queued {
        std::function<void()> call;
        bool keepsClears = false;
    };
    std::deque<Queued> mQueue;
    uint64_t mQueued = 0;
    uint64_t mDone = 0;
    bool mStop = false;
    bool mSelfDestruct = false;
    std::atomic<uint64_t> mCommands{0};
    // When the window call in hand began (steady clock, nanoseconds; 0
    // outside one); written by the GL thread, read by the waiting ones.
    std::atomic<int64_t> mWindowCallSince{0};
    std::atomic<bool> mHung{false};
    bool mHungSeenGl = false;  // GL thread: it came back from a call after it was found hanging
    bool mSoftwareRasteriser = false;  // see initGl

    // Driver errors.
    std::mutex mErrorMutex;
    Result mError = Result::Ok;
    std::string mErrorMessage;
    bool mCapturing = false;  // GL thread: a creation call is collecting errors
    Result mCaptured = Result::Ok;

    struct RetiredSlot {
        Ref<BufferImpl> buffer;
        uint32_t slot;
    };
    struct PendingFence {
        GLsync fence = nullptr;
        std::vector<RetiredSlot> slots;
    };
    std::vector<RetiredSlot> mRetiring;
    std::deque<PendingFence> mFences;

    // EGL (void* keeps EGL's headers out of this one).
    void* mDisplay = nullptr;
    void* mEglContext = nullptr;
    void* mConfig = nullptr;
    void* mCurrentSurface = nullptr;
};

// glPolygonOffsetClamp where the driver has it (4.6 or the EXT extension).
extern PFNGLPOLYGONOFFSETCLAMPPROC gPolygonOffsetClamp;

// Debug output names a call by what it did.
void glDebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message,
                     const void* user);

// ---- Counted, once DeviceImpl is known ----

template <class Interface>
Counted<Interface>::Counted(DeviceImpl* device) : mDevice(device) {
    mDevice->addRef();
}

template <class Interface>
Counted<Interface>::~Counted() {
    mDevice->release();
}

template <class Interface>
uint32_t Counted<Interface>::release() {
    const uint32_t left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) mDevice->retire(this);
    return left;
}

template <class Interface>
void AttachmentView<Interface>::destroyGl() {
    if (mView) glDeleteTextures(1, &mView);
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
}

// Subresource -> level and slice.
inline void splitSubresource(const TextureDesc& d, uint32_t sub, uint32_t* level, uint32_t* slice) {
    *level = sub % d.mipLevels;
    *slice = sub / d.mipLevels;
}

// Copies depth slices of rows of rowBytes bytes between two layouts.
void copyRows(uint8_t* to, uint32_t toRowPitch, uint32_t toSlicePitch, const uint8_t* from, uint32_t fromRowPitch,
              uint32_t fromSlicePitch, uint32_t rowBytes, uint32_t rows, uint32_t depth);

// Reads a texture's subresource region into CPU memory laid out with the
// device's row pitch, and writes one (GL thread).
void readTextureGl(TextureImpl* texture, uint32_t sub, const Box& box, uint8_t* out, uint32_t rowPitch,
                   uint32_t slicePitch);
void writeTextureGl(TextureImpl* texture, uint32_t sub, const Box& box, const uint8_t* data, uint32_t rowPitch,
                    uint32_t slicePitch);

}  // namespace platform::gpu::gl
