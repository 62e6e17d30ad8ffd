#pragma once
// The null back end's objects (NullDevice.h), shared by its source files.

#include "platform/gpu/Format.h"
#include "platform/gpu/NullDevice.h"
#include "platform/shader/ShaderBlob.h"
#include "platform/sys/Event.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::gpu::null {

class DeviceImpl;

// What every null object has: its device, id, reference count and whether
// its last reference went. Owned objects (outputs, the context, back
// buffers) belong to their maker and stay when their count reaches 0.
struct Base {
    Base(DeviceImpl* device, uint32_t id, bool owned) : mDevice(device), mId(id), mOwned(owned), mRefs(owned ? 0 : 1) {}
    virtual ~Base() = default;
    // The last reference went: give back memory and the references held.
    virtual void dropContents() {}
    // An owned object's count reached 0.
    virtual void unreferenced() {}

    DeviceImpl* mDevice;
    uint32_t mId;
    bool mOwned;
    std::atomic<uint32_t> mRefs;
    std::atomic<bool> mReleased{false};
    size_t mLiveIndex = 0;  // place in the device's list of live objects
};

template <class Interface>
class Counted : public Interface, public Base {
public:
    Counted(DeviceImpl* device, uint32_t id, bool owned) : Base(device, id, owned) {}
    uint32_t addRef() override;
    uint32_t release() override;
};

class BufferImpl : public Counted<Buffer> {
public:
    using Counted::Counted;
    ResourceKind kind() const override { return ResourceKind::Buffer; }
    void getDesc(BufferDesc* out) const override { *out = mDesc; }
    void dropContents() override;

    BufferDesc mDesc;
    std::vector<uint8_t> mBytes;
    bool mMapped = false;
};

struct Level {
    uint32_t width, height, depth;
    uint32_t rowPitch, rows, depthPitch;
};

class SwapChainImpl;

// Writes the texel (texelBytes long) over the row of rowBytes, a whole
// number of texels: the texel once, then what is written so far doubled.
void repeatTexel(uint8_t* row, size_t rowBytes, const uint8_t* texel, uint32_t texelBytes);

class TextureImpl : public Counted<Texture> {
public:
    using Counted::Counted;
    ResourceKind kind() const override { return ResourceKind::Texture; }
    void getDesc(TextureDesc* out) const override { *out = mDesc; }
    void dropContents() override;

    uint32_t subresourceCount() const { return static_cast<uint32_t>(mSubs.size()); }
    uint32_t levelOf(uint32_t sub) const { return sub % mDesc.mipLevels; }
    uint32_t sliceOf(uint32_t sub) const { return sub / mDesc.mipLevels; }
    // Bytes of one sample plane of a subresource.
    size_t planeBytes(uint32_t sub) const {
        const Level& l = mLevels[levelOf(sub)];
        return static_cast<size_t>(l.depthPitch) * l.depth;
    }

    // A subresource whose texels (every texel of every sample plane) all
    // hold the same bytes may keep only that texel, pending: its memory is
    // written when something reads it or changes part of it. Clears and
    // whole copies of targets that nothing reads back then touch no memory.
    // The rows' padding is never part of a pending fill: it stays in mSubs.
    // A subresource's memory is taken when something first needs it; until
    // then every byte of it is zero but for its pending fill.
    struct PendingFill {
        bool pending = false;
        uint8_t texel[16] = {};
    };

    // The subresource's exact bytes, a pending fill written out first.
    uint8_t* bytes(uint32_t sub) {
        if (mSubs[sub].empty()) takeMemory(sub);
        if (mFills[sub].pending) writeFill(sub);
        return mSubs[sub].data();
    }
    // The subresource's memory for a caller that writes every texel of it
    // (in every plane): a pending fill is dropped unwritten.
    uint8_t* overwrite(uint32_t sub) {
        if (mSubs[sub].empty()) takeMemory(sub);
        mFills[sub].pending = false;
        return mSubs[sub].data();
    }
    // The source's bytes of a subresource become this one's (the same
    // layout): its memory, or none while the source has taken none.
    void copyFrom(const TextureImpl& source, uint32_t sub);
    // The pending texel of the subresource, or null when its memory is exact.
    uint8_t* pendingTexel(uint32_t sub) { return mFills[sub].pending ? mFills[sub].texel : nullptr; }
    const uint8_t* pendingTexel(uint32_t sub) const { return mFills[sub].pending ? mFills[sub].texel : nullptr; }
    // Every texel of the subresource holds the texel (of the format's size).
    void setFill(uint32_t sub, const uint8_t* texel);
    // Whether the subresource's texels may be kept as one pending texel:
    // plain (not block) formats.
    bool fillable() const;

    TextureDesc mDesc;
    std::vector<Level> mLevels;
    std::vector<std::vector<uint8_t>> mSubs;  // each: sampleCount planes, or empty before it is needed
    std::vector<PendingFill> mFills;  // per subresource
    std::vector<uint8_t> mMapped;  // per subresource
    uint32_t mMappedCount = 0;
    uint64_t mBytes = 0;
    SwapChainImpl* mChain = nullptr;  // back buffer of this chain

private:
    void writeFill(uint32_t sub);
    // The subresource's memory, all zero.
    void takeMemory(uint32_t sub);
};

template <class Interface>
class ViewImpl : public Counted<Interface> {
public:
    using Counted<Interface>::Counted;
    Texture* texture() const override { return mTexture; }
    void getDesc(ViewDesc* out) const override { *out = mDesc; }
    void dropContents() override;

    TextureImpl* mTexture = nullptr;  // held
    ViewDesc mDesc;
    // Resolved range: levels [firstMip, firstMip + mipCount), slices
    // [firstSlice, firstSlice + sliceCount) (depth slices for 3D targets).
    uint32_t mFirstMip = 0, mMipCount = 1, mFirstSlice = 0, mSliceCount = 1;
};

// A full-screen switch of the chain's, off (NullDisplay.cpp).
void leaveFullscreen(SwapChainImpl* chain);

using ShaderViewImpl = ViewImpl<ShaderView>;
using TargetViewImpl = ViewImpl<TargetView>;
using DepthViewImpl = ViewImpl<DepthView>;

template <class Interface, class Desc>
class StateImpl : public Counted<Interface> {
public:
    using Counted<Interface>::Counted;
    void getDesc(Desc* out) const override { *out = mDesc; }
    Desc mDesc;
};

using BlendStateImpl = StateImpl<BlendState, BlendDesc>;
using RasterizerStateImpl = StateImpl<RasterizerState, RasterizerDesc>;
using DepthStencilStateImpl = StateImpl<DepthStencilState, DepthStencilDesc>;
using SamplerStateImpl = StateImpl<SamplerState, SamplerDesc>;

class ShaderImpl : public Counted<Shader> {
public:
    using Counted::Counted;
    ShaderStage stage() const override { return mStage; }
    ShaderStage mStage = ShaderStage::Vertex;
    std::vector<platform::shader::StageInput> mInputs;
};

struct LayoutElement {
    std::string semantic;
    uint32_t semanticIndex;
    Format format;
    uint32_t slot;
    uint32_t offset;
};

class InputLayoutImpl : public Counted<InputLayout> {
public:
    using Counted::Counted;
    std::vector<LayoutElement> mElements;
};

class QueryImpl : public Counted<Query> {
public:
    using Counted::Counted;
    QueryKind queryKind() const override { return mKind; }
    uint32_t dataSize() const override { return mKind == QueryKind::TimestampDisjoint ? 16 : 8; }

    enum class State : uint8_t { Idle, Begun, Ended };
    QueryKind mKind = QueryKind::Occlusion;
    State mState = State::Idle;
    uint64_t mValue = 0;
};

class OutputImpl : public Counted<Output> {
public:
    OutputImpl(DeviceImpl* device, uint32_t id, bool owned, uint32_t index)
        : Counted(device, id, owned), mIndex(index) {}
    void getDesc(OutputDesc* out) const override;
    Result getDisplayModeList(Format format, uint32_t* count, ModeDesc* modes) override;
    Result getGammaControlCapabilities(GammaCaps* out) override;
    Result setGammaControl(const GammaRamp& ramp) override;
    Result getGammaControl(GammaRamp* out) override;

    uint32_t mIndex;
    NullOutputConfig mConfig;
    SwapChainImpl* mFullscreenChain = nullptr;
    bool mRampSet = false;
    GammaRamp mRamp;
    ModeDesc mCurrentMode;
};

class SwapChainImpl : public Counted<SwapChain> {
public:
    using Counted::Counted;
    Result present(uint32_t syncInterval, uint32_t flags) override;
    Result resizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format, uint32_t flags) override;
    Result resizeTarget(const ModeDesc& mode) override;
    Result setFullscreenState(bool fullscreen, Output* output) override;
    Result getFullscreenState(bool* fullscreen, Output** output) override;
    Result getBuffer(uint32_t index, Texture** out) override;
    Result getContainingOutput(Output** out) override;
    void getDesc(SwapChainDesc* out) const override { *out = mDesc; }
    void dropContents() override;

    SwapChainDesc mDesc;
    TextureImpl* mBackBuffer = nullptr;  // owned
    OutputImpl* mFullscreenOutput = nullptr;
    ModeDesc mTargetMode;  // what resizeTarget last asked for
};

struct VertexStream {
    BufferImpl* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t offset = 0;
};

struct StageBindings {
    ShaderImpl* shader = nullptr;
    ShaderViewImpl* views[kShaderViewSlots] = {};
    SamplerStateImpl* samplers[kSamplerSlots] = {};
    BufferImpl* constants[kConstantBufferSlots] = {};
};

class ContextImpl : public Counted<Context> {
public:
    using Counted::Counted;
    void unreferenced() override;
    void dropContents() override;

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

    // Whether a bound target or depth view writes a subresource the view reads.
    bool boundAsTarget(const ShaderViewImpl* view) const;

    // Bindings (each holds a reference).
    InputLayoutImpl* mLayout = nullptr;
    Topology mTopology = Topology::Undefined;
    BufferImpl* mIndexBuffer = nullptr;
    uint32_t mIndexOffset = 0;
    VertexStream mStreams[kVertexBufferSlots];
    StageBindings mStages[kShaderStageCount];
    uint32_t mViewportCount = 0;
    Viewport mViewports[kViewportSlots];
    uint32_t mScissorCount = 0;
    Rect mScissors[kViewportSlots];
    RasterizerStateImpl* mRasterizer = nullptr;
    BlendStateImpl* mBlend = nullptr;
    float mBlendFactor[4] = {1, 1, 1, 1};
    uint32_t mSampleMask = 0xFFFFFFFF;
    DepthStencilStateImpl* mDepthStencil = nullptr;
    uint32_t mStencilRef = 0;
    uint32_t mTargetCount = 0;
    TargetViewImpl* mTargets[kTargetSlots] = {};
    DepthViewImpl* mDepth = nullptr;
    // The last program and layout pair found to fit, so draws check a pair once.
    const ShaderImpl* mCheckedShader = nullptr;
    const InputLayoutImpl* mCheckedLayout = nullptr;
};

// One call in progress: waits out a delay set for its kind, takes the
// device's lock, answers an injected failure, and logs the call when it
// goes out of scope.
class CallScope {
public:
    CallScope(DeviceImpl* device, Call call, uint32_t object);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // Set when an injection answers the call; the call is then not carried out.
    bool injected() const { return mInjected; }
    // Records a misuse (the first one names the call's) and answers result.
    Result misuse(Misuse misuse, Result result = Result::InvalidArg);
    Result finish(Result result) { return mRecord.result = result; }
    void arg(int i, uint32_t value) { mRecord.args[i] = value; }
    void setObject(uint32_t id) { mRecord.object = id; }
    Result result() const { return mRecord.result; }

private:
    DeviceImpl* mDevice;
    std::unique_lock<std::recursive_mutex> mLock;
    CallRecord mRecord;
    bool mInjected = false;
};

class DeviceImpl : public NullDevice {
public:
    DeviceImpl(const NullConfig& config, FeatureLevel level);
    ~DeviceImpl() override;

    // Object
    uint32_t addRef() override;
    uint32_t release() override;

    // Device
    FeatureLevel featureLevel() const override { return mLevel; }
    void getAdapterInfo(AdapterInfo* out) const override { *out = mConfig.adapter; }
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

    // NullDevice
    std::vector<CallRecord> callLog() const override;
    bool lastCall(CallRecord* out) const override;
    uint64_t callTotal() const override;
    uint64_t callsDropped() const override;
    uint64_t callCount(Call call) const override;
    uint64_t misuseCount(Misuse misuse) const override;
    uint64_t misuseTotal() const override;
    void clearLog() override;
    void injectFailure(Call call, uint32_t nth, Result result) override;
    void setCallDelay(Call call, uint32_t ms) override;
    bool waitForDelayedCall(uint32_t timeoutMs) override;
    void setOutputModes(uint32_t output, const std::vector<ModeDesc>& modes) override;
    void setGammaCaps(uint32_t output, const GammaCaps& caps) override;
    void setOccluded(bool occluded) override;
    void takeBackFullscreen(uint32_t output) override;
    void setSampleLevels(Format format, uint32_t sampleCount, uint32_t levels) override;
    uint32_t objectId(const Object* object) const override;
    uint64_t memoryInUse() const override;
    uint32_t liveObjects() const override;
    ModeDesc currentMode(uint32_t output) const override;
    uint64_t presentCount() const override;

    // ---- Used by the objects ----
    uint32_t objectAddRef(Base* object);
    uint32_t objectRelease(Base* object);
    // A reference taken or dropped by the device itself (bindings, views),
    // not logged.
    void hold(Base* object);
    void drop(Base* object);
    // A reference of the device's moves from given to taken (neither null):
    // the device reference it stands for stays where it is.
    void move(Base* taken, Base* given);
    // Makes and registers a new object: an owned one with no reference, any
    // other with the caller's one. Under the lock.
    template <class T, class... Args>
    T* make(bool owned, Args&&... args);
    // Marks the object released, drops what it holds and keeps its husk.
    // Under the lock.
    void destroy(Base* object);
    // Memory counted for resources; reserve is false past the limit.
    bool reserveMemory(uint64_t bytes);
    void returnMemory(uint64_t bytes);
    // The texture's storage laid out for its description; false when it is
    // over the memory limit.
    bool allocateTexture(TextureImpl* texture);
    // Common checks on an object named by a call: null allowed or not, its
    // device, released. False (misuse recorded) when the call must not go on.
    bool check(CallScope& scope, const Base* object, bool allowNull);

    NullConfig mConfig;
    FeatureLevel mLevel;
    mutable std::recursive_mutex mMutex;
    CallLog mLog;
    std::atomic<uint32_t> mDeviceRefs{1};
    uint32_t mNextId = 1;
    std::vector<Base*> mLive;  // every object not yet released
    std::deque<Base*> mHusks;  // released objects kept to tell them
    uint64_t mMemory = 0;
    ContextImpl* mContext = nullptr;
    std::vector<OutputImpl*> mOutputs;
    bool mOccluded = false;
    uint64_t mPresents = 0;
    struct SampleLevels {
        Format format;
        uint32_t count;
        uint32_t levels;
    };
    std::vector<SampleLevels> mSampleLevels;
    struct Injection {
        Call call;
        uint32_t remaining;
        Result result;
    };
    std::vector<Injection> mInjections;
    std::atomic<uint32_t> mDelays[static_cast<size_t>(Call::Count)] = {};
    platform::Event mDelayStarted{false};

    friend class CallScope;

private:
    // The object's count down by one, destroyed (or told) at 0; the device
    // reference it stood for is the caller's to give back.
    void dropObject(Base* object);
};

// Texture storage helpers (NullResources.cpp).
uint32_t fullMipCount(const TextureDesc& desc);

template <class Interface>
uint32_t Counted<Interface>::addRef() {
    return mDevice->objectAddRef(this);
}

template <class Interface>
uint32_t Counted<Interface>::release() {
    return mDevice->objectRelease(this);
}

template <class Interface>
void ViewImpl<Interface>::dropContents() {
    if (mTexture) this->mDevice->drop(mTexture);
    mTexture = nullptr;
}

template <class T, class... Args>
T* DeviceImpl::make(bool owned, Args&&... args) {
    T* object = new T(this, mNextId++, owned, std::forward<Args>(args)...);
    object->mLiveIndex = mLive.size();
    mLive.push_back(object);
    if (!owned) mDeviceRefs.fetch_add(1);
    return object;
}

}  // namespace platform::gpu::null
