#pragma once
// The graphics device: resources, views, states, programs and queries made
// by a Device, the commands of its immediate Context, and the Outputs and
// SwapChains that put pictures on a display.
//
// Objects are reference counted: whoever creates or is handed an object
// (every out-parameter) owns one reference and gives it back with release().
// A device stays alive while any object made by it is alive. Calling into
// an object after its last release is a fault of the caller; the null back
// end reports such calls and does not follow them.
//
// Threads: a Device's create calls may run on any thread. A Context is used
// by one thread at a time (callers serialise it); only its map, unmap and
// query reads answer at once, every other context call may be queued and
// carried out later in call order, so it reports nothing. Swap-chain and
// output calls run on the thread that drives the displays.
//
// Back ends: "null" (resources in memory, a call log, fault injection and
// simulated outputs; see NullDevice.h) and "gl" (OpenGL 4.5 over EGL, in the
// platform_gl library; see gl/GlDevice.h). createDevice() picks the one that
// platform.ini [gpu] backend names (QEL_GPU_BACKEND over it).

#include "platform/gpu/Result.h"
#include "platform/gpu/Types.h"

#include <stddef.h>
#include <stdint.h>

namespace platform::gpu {

class Object {
public:
    // The new count.
    virtual uint32_t addRef() = 0;
    // The count left; the object goes when it reaches 0.
    virtual uint32_t release() = 0;

protected:
    virtual ~Object() = default;
};

enum class ResourceKind : uint32_t { Buffer = 0, Texture = 1 };

class Resource : public Object {
public:
    virtual ResourceKind kind() const = 0;
};

class Buffer : public Resource {
public:
    virtual void getDesc(BufferDesc* out) const = 0;
};

// A texture of any dimension, its storage fixed at creation. A swap chain's
// back buffer is a texture too.
class Texture : public Resource {
public:
    // mipLevels as created (a full chain asked for with 0 is counted).
    virtual void getDesc(TextureDesc* out) const = 0;
};

// Views hold a reference on their texture; texture() answers it without
// adding one.
class ShaderView : public Object {
public:
    virtual Texture* texture() const = 0;
    virtual void getDesc(ViewDesc* out) const = 0;
};

class TargetView : public Object {
public:
    virtual Texture* texture() const = 0;
    virtual void getDesc(ViewDesc* out) const = 0;
};

class DepthView : public Object {
public:
    virtual Texture* texture() const = 0;
    virtual void getDesc(ViewDesc* out) const = 0;
};

class BlendState : public Object {
public:
    virtual void getDesc(BlendDesc* out) const = 0;
};

class RasterizerState : public Object {
public:
    virtual void getDesc(RasterizerDesc* out) const = 0;
};

class DepthStencilState : public Object {
public:
    virtual void getDesc(DepthStencilDesc* out) const = 0;
};

class SamplerState : public Object {
public:
    virtual void getDesc(SamplerDesc* out) const = 0;
};

// One stage program, made from a shader blob (platform/shader).
class Shader : public Object {
public:
    virtual ShaderStage stage() const = 0;
};

class InputLayout : public Object {};

class Query : public Object {
public:
    virtual QueryKind queryKind() const = 0;
    // Bytes of its data (8, or 16 for TimestampDisjoint).
    virtual uint32_t dataSize() const = 0;
};

class Output : public Object {
public:
    virtual void getDesc(OutputDesc* out) const = 0;
    // The modes of the format in the output's own order. modes null: *count
    // is set to their number. Otherwise up to *count modes are written and
    // *count set to the number written; MoreData when there were more.
    virtual Result getDisplayModeList(Format format, uint32_t* count, ModeDesc* modes) = 0;
    // Gamma control works while a swap chain holds the output in full
    // screen; InvalidCall otherwise.
    virtual Result getGammaControlCapabilities(GammaCaps* out) = 0;
    virtual Result setGammaControl(const GammaRamp& ramp) = 0;
    virtual Result getGammaControl(GammaRamp* out) = 0;
};

class SwapChain : public Object {
public:
    // Shows the back buffer after syncInterval vertical blanks (0-4).
    // Occluded when the window cannot be seen; with kPresentTest nothing is
    // shown, only that answer given.
    virtual Result present(uint32_t syncInterval, uint32_t flags) = 0;
    // New back buffers (0 for a size, Format::Unknown or a count of 0: keep
    // it). InvalidCall while a reference to a back buffer is held anywhere.
    virtual Result resizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format,
                                 uint32_t flags) = 0;
    // Windowed: the window's client size; full screen: the display mode.
    virtual Result resizeTarget(const ModeDesc& mode) = 0;
    // output null: the output the window is on.
    virtual Result setFullscreenState(bool fullscreen, Output* output) = 0;
    // Either out pointer may be null; *output gets a reference.
    virtual Result getFullscreenState(bool* fullscreen, Output** output) = 0;
    // Back buffer 0 (the only one drawn into), with a reference.
    virtual Result getBuffer(uint32_t index, Texture** out) = 0;
    virtual Result getContainingOutput(Output** out) = 0;
    virtual void getDesc(SwapChainDesc* out) const = 0;
};

class Context : public Object {
public:
    // Unbinds everything and restores every state to its default.
    virtual void clearState() = 0;
    // Starts what is queued; returns without waiting for it.
    virtual void flush() = 0;

    // ---- Input assembly ----
    virtual void setInputLayout(InputLayout* layout) = 0;
    virtual void setTopology(Topology topology) = 0;
    // Only Format::R16Uint indices.
    virtual void setIndexBuffer(Buffer* buffer, Format format, uint32_t offset) = 0;
    virtual void setVertexBuffers(uint32_t first, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                                  const uint32_t* offsets) = 0;

    // ---- Stages ----
    virtual void setShader(ShaderStage stage, Shader* shader) = 0;
    // A texture and the sampler that samples it share one slot number.
    virtual void setShaderViews(ShaderStage stage, uint32_t first, uint32_t count, ShaderView* const* views) = 0;
    virtual void setSamplers(ShaderStage stage, uint32_t first, uint32_t count, SamplerState* const* samplers) = 0;
    virtual void setConstantBuffers(ShaderStage stage, uint32_t first, uint32_t count, Buffer* const* buffers) = 0;

    // ---- Rasterizer and output merger ----
    virtual void setViewports(uint32_t count, const Viewport* viewports) = 0;
    virtual void setScissorRects(uint32_t count, const Rect* rects) = 0;
    virtual void setRasterizerState(RasterizerState* state) = 0;
    // factor null: (1, 1, 1, 1).
    virtual void setBlendState(BlendState* state, const float factor[4], uint32_t sampleMask) = 0;
    virtual void setDepthStencilState(DepthStencilState* state, uint32_t stencilRef) = 0;
    virtual void setRenderTargets(uint32_t count, TargetView* const* targets, DepthView* depth) = 0;

    // ---- Drawing ----
    virtual void draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                               uint32_t startInstance) = 0;
    virtual void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t startInstance) = 0;
    virtual void clearTarget(TargetView* target, const float colour[4]) = 0;
    virtual void clearDepth(DepthView* depth, uint32_t flags, float depthValue, uint8_t stencil) = 0;

    // ---- Copies and uploads ----
    virtual void copyResource(Resource* dest, Resource* source) = 0;
    // box null: the whole source subresource.
    virtual void copySubresourceRegion(Resource* dest, uint32_t destSubresource, uint32_t x, uint32_t y, uint32_t z,
                                       Resource* source, uint32_t sourceSubresource, const Box* box) = 0;
    virtual void resolveSubresource(Texture* dest, uint32_t destSubresource, Texture* source,
                                    uint32_t sourceSubresource, Format format) = 0;
    // box null: the whole subresource. rowPitch and depthPitch: bytes between
    // rows (of blocks) and depth slices of data.
    virtual void updateSubresource(Resource* dest, uint32_t subresource, const Box* box, const void* data,
                                   uint32_t rowPitch, uint32_t depthPitch) = 0;
    // Answers at once. Dynamic resources take WriteDiscard and
    // WriteNoOverwrite, staging resources Read, Write and ReadWrite as their
    // CPU access allows; anything else is InvalidArg. A subresource already
    // mapped gives InvalidCall.
    virtual Result map(Resource* resource, uint32_t subresource, MapType type, MappedSubresource* out) = 0;
    virtual void unmap(Resource* resource, uint32_t subresource) = 0;

    // ---- Queries ----
    virtual void begin(Query* query) = 0;
    virtual void end(Query* query) = 0;
    // Answers at once: Ok with the data, NotReady before it is there,
    // InvalidCall for a query never ended or a size other than dataSize().
    virtual Result getData(Query* query, void* data, uint32_t size) = 0;
};

class Device : public Object {
public:
    virtual FeatureLevel featureLevel() const = 0;
    virtual void getAdapterInfo(AdapterInfo* out) const = 0;

    // ---- Resources ----
    // initialData null, or one record (a buffer) or one per subresource.
    virtual Result createBuffer(const BufferDesc& desc, const SubresourceData* initialData, Buffer** out) = 0;
    virtual Result createTexture(const TextureDesc& desc, const SubresourceData* initialData, Texture** out) = 0;
    // desc null: the whole texture with its own format.
    virtual Result createShaderView(Texture* texture, const ViewDesc* desc, ShaderView** out) = 0;
    virtual Result createTargetView(Texture* texture, const ViewDesc* desc, TargetView** out) = 0;
    virtual Result createDepthView(Texture* texture, const ViewDesc* desc, DepthView** out) = 0;

    // ---- States ----
    virtual Result createBlendState(const BlendDesc& desc, BlendState** out) = 0;
    virtual Result createRasterizerState(const RasterizerDesc& desc, RasterizerState** out) = 0;
    virtual Result createDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out) = 0;
    virtual Result createSamplerState(const SamplerDesc& desc, SamplerState** out) = 0;

    // ---- Programs ----
    // blob: a shader blob of that stage.
    virtual Result createShader(ShaderStage stage, const void* blob, size_t size, Shader** out) = 0;
    // vertexBlob: the vertex program whose inputs the elements feed.
    virtual Result createInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBlob,
                                     size_t size, InputLayout** out) = 0;

    // ---- Queries and capabilities ----
    virtual Result createQuery(QueryKind kind, Query** out) = 0;
    // Quality levels of sampleCount samples for the format (0: none).
    virtual Result checkMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* levels) = 0;

    // ---- Displays ----
    // NotFound past the last output.
    virtual Result getOutput(uint32_t index, Output** out) = 0;
    virtual Result createSwapChain(const SwapChainDesc& desc, SwapChain** out) = 0;
    // Which window changes the device leaves to the program (kAssociate...).
    virtual Result associateWindow(const WindowTarget& window, uint32_t flags) = 0;
};

// Creates a device of the named back end at the first of the feature
// levels it offers, its immediate context and, when swapChain is given, a
// swap chain (out pointers may be null when not wanted, except device).
// Unsupported for an unknown back end or when no level is offered.
Result createDevice(const char* backend, const FeatureLevel* levels, uint32_t levelCount,
                    const SwapChainDesc* swapChain, Device** device, Context** context, SwapChain** chain);
// The same with the back end that platform.ini [gpu] backend names ("null"
// by default; QEL_GPU_BACKEND over it).
Result createDeviceFromSettings(const FeatureLevel* levels, uint32_t levelCount, const SwapChainDesc* swapChain,
                                Device** device, Context** context, SwapChain** chain);

}  // namespace platform::gpu
