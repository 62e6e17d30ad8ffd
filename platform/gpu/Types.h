#pragma once
// Formats, descriptions and small records of the device interface.
//
// Resource, view and state descriptions are plain 32-bit words with no
// padding: callers may compare or hash their bytes (state objects are told
// apart by a CRC of theirs).

#include "platform/shader/Stage.h"

#include <stdint.h>

namespace platform::window {
class Backend;
}

namespace platform::gpu {

using ShaderStage = platform::shader::Stage;
constexpr uint32_t kShaderStageCount = platform::shader::kStageCount;

// Slots per stage and of the output merger.
constexpr uint32_t kShaderViewSlots = 16;
constexpr uint32_t kSamplerSlots = 16;
constexpr uint32_t kConstantBufferSlots = 14;
constexpr uint32_t kVertexBufferSlots = 32;
constexpr uint32_t kInputElementsMax = 32;
constexpr uint32_t kTargetSlots = 8;
constexpr uint32_t kViewportSlots = 16;

enum class Format : uint32_t {
    Unknown = 0,
    Rgba32Float,
    Rgb32Float,
    Rg32Float,
    R32Float,
    R32Uint,
    Rgba16Float,
    Rgba16Unorm,
    Rgba16Snorm,
    Rgba16Uint,
    Rgba16Sint,
    Rg16Float,
    Rg16Unorm,
    Rg16Snorm,
    Rg16Uint,
    Rg16Sint,
    R16Float,
    R16Unorm,
    R16Uint,
    Rgb10A2Unorm,
    Rg11B10Float,
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Rgba8Snorm,
    Rgba8Uint,
    Rgba8Sint,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Bgrx8Unorm,
    B5G6R5Unorm,
    B5G5R5A1Unorm,
    R8Unorm,
    A8Unorm,
    // Depth and stencil: storage without a type, the depth target's format
    // and the two ways a shader reads it.
    R24G8Typeless,
    D24UnormS8Uint,
    R24UnormX8Typeless,
    X24TypelessG8Uint,
    // Block compressed (4 x 4 texel blocks).
    Bc1Unorm,
    Bc1UnormSrgb,
    Bc2Unorm,
    Bc2UnormSrgb,
    Bc3Unorm,
    Bc3UnormSrgb,
    Bc4Unorm,
    Bc4Snorm,
    Bc5Snorm,
    Count
};

enum class Usage : uint32_t {
    Default = 0,  // device memory; written by copies and updates
    Dynamic = 1,  // the CPU writes it through Map (discard or no-overwrite)
    Staging = 2,  // CPU memory for copies to and from the device
};

// Bind flags.
constexpr uint32_t kBindVertexBuffer = 0x1;
constexpr uint32_t kBindIndexBuffer = 0x2;
constexpr uint32_t kBindConstantBuffer = 0x4;
constexpr uint32_t kBindShaderResource = 0x8;
constexpr uint32_t kBindRenderTarget = 0x20;
constexpr uint32_t kBindDepthStencil = 0x40;

// CPU access flags.
constexpr uint32_t kCpuWrite = 0x1;
constexpr uint32_t kCpuRead = 0x2;

// Texture flags.
constexpr uint32_t kTextureCube = 0x4;

struct BufferDesc {
    uint32_t byteWidth = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
};

enum class TextureDimension : uint32_t { Texture1D = 1, Texture2D = 2, Texture3D = 3 };

// One description for textures of every dimension. A 2D texture with
// sampleCount above 1 is multisampled; a cube is a 2D texture with
// kTextureCube and six slices per cube. Storage is fixed at creation.
struct TextureDesc {
    TextureDimension dimension = TextureDimension::Texture2D;
    uint32_t width = 1;
    uint32_t height = 1;  // 1 for 1D
    uint32_t depth = 1;  // 3D only
    uint32_t mipLevels = 1;  // 0: the full chain
    uint32_t arraySize = 1;  // 1 for 3D
    Format format = Format::Unknown;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
    uint32_t flags = 0;  // kTextureCube
};

// Initial data of one subresource. Subresource i of a texture is level
// (i mod levels) of slice (i / levels); a 3D texture's subresource is its
// level.
struct SubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;  // bytes between rows (of blocks)
    uint32_t slicePitch = 0;  // bytes between depth slices (3D)
};

// A region in texels (bytes for buffers): [left, right) x [top, bottom) x
// [front, back).
struct Box {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t front = 0;
    uint32_t right = 0;
    uint32_t bottom = 1;
    uint32_t back = 1;
};

enum class MapType : uint32_t {
    Read = 1,
    Write = 2,
    ReadWrite = 3,
    WriteDiscard = 4,  // dynamic resources: the old contents go
    WriteNoOverwrite = 5,  // dynamic resources: data in use is not written
};

struct MappedSubresource {
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

enum class ViewDimension : uint32_t {
    Texture1D = 1,
    Texture1DArray,
    Texture2D,
    Texture2DArray,
    Texture2DMS,
    Texture2DMSArray,
    Texture3D,
    TextureCube,
};

// A view of a texture. Shader views read mipCount levels from firstMip
// (0: every level from firstMip on); target and depth views write level
// firstMip. Slices: array slices, or depth slices of a 3D target view
// (sliceCount 0: every one from firstSlice on).
struct ViewDesc {
    Format format = Format::Unknown;
    ViewDimension dimension = ViewDimension::Texture2D;
    uint32_t firstMip = 0;
    uint32_t mipCount = 0;
    uint32_t firstSlice = 0;
    uint32_t sliceCount = 1;
};

// ---- State descriptions ----

enum class FillMode : uint32_t { Wireframe = 0, Solid = 1 };
enum class CullMode : uint32_t { None = 0, Front = 1, Back = 2 };

struct RasterizerDesc {
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::Back;
    uint32_t frontCounterClockwise = 0;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    uint32_t depthClip = 1;
    uint32_t scissor = 0;
    uint32_t multisample = 0;
    uint32_t antialiasedLines = 0;
};

enum class BlendFactor : uint32_t {
    Zero = 0,
    One,
    SrcColour,
    InvSrcColour,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColour,
    InvDestColour,
    SrcAlphaSat,
    Constant,
    InvConstant,
    Src1Colour,
    InvSrc1Colour,
    Src1Alpha,
    InvSrc1Alpha,
};

enum class BlendOp : uint32_t { Add = 0, Subtract, RevSubtract, Min, Max };

constexpr uint32_t kWriteAll = 0xF;

struct TargetBlend {
    uint32_t enable = 0;
    BlendFactor src = BlendFactor::One;
    BlendFactor dest = BlendFactor::Zero;
    BlendOp op = BlendOp::Add;
    BlendFactor srcAlpha = BlendFactor::One;
    BlendFactor destAlpha = BlendFactor::Zero;
    BlendOp opAlpha = BlendOp::Add;
    uint32_t writeMask = kWriteAll;  // bits 0-3: red, green, blue, alpha
};

struct BlendDesc {
    uint32_t alphaToCoverage = 0;
    uint32_t independentBlend = 0;  // 0: target 0's blend serves every target
    TargetBlend targets[kTargetSlots];
};

enum class Comparison : uint32_t { Never = 0, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp : uint32_t { Keep = 0, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };

struct StencilFace {
    StencilOp fail = StencilOp::Keep;
    StencilOp depthFail = StencilOp::Keep;
    StencilOp pass = StencilOp::Keep;
    Comparison func = Comparison::Always;
};

struct DepthStencilDesc {
    uint32_t depthEnable = 1;
    uint32_t depthWrite = 1;
    Comparison depthFunc = Comparison::Less;
    uint32_t stencilEnable = 0;
    uint32_t stencilReadMask = 0xFF;
    uint32_t stencilWriteMask = 0xFF;
    StencilFace front;
    StencilFace back;
};

// Filter bits: linear (else point) for mip, magnification and minification,
// anisotropic, and comparison sampling.
constexpr uint32_t kFilterMipLinear = 0x1;
constexpr uint32_t kFilterMagLinear = 0x2;
constexpr uint32_t kFilterMinLinear = 0x4;
constexpr uint32_t kFilterAnisotropic = 0x8;
constexpr uint32_t kFilterComparison = 0x10;

enum class AddressMode : uint32_t { Wrap = 0, Mirror, Clamp, Border, MirrorOnce };

struct SamplerDesc {
    uint32_t filter = kFilterMinLinear | kFilterMagLinear | kFilterMipLinear;
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    AddressMode addressW = AddressMode::Clamp;
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    Comparison comparison = Comparison::Never;
    float borderColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float minLod = -3.402823466e+38f;
    float maxLod = 3.402823466e+38f;
};

// ---- Input assembly ----

enum class InputRate : uint32_t { PerVertex = 0, PerInstance = 1 };

struct InputElementDesc {
    const char* semanticName = "";
    uint32_t semanticIndex = 0;
    Format format = Format::Unknown;
    uint32_t inputSlot = 0;
    uint32_t byteOffset = 0;
    InputRate rate = InputRate::PerVertex;
    uint32_t instanceStepRate = 0;
};

enum class Topology : uint32_t {
    Undefined = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    // PatchList1 .. PatchList32: n control points is PatchList1 + n - 1.
    PatchList1 = 33,
    PatchList32 = 64,
};

// ---- Output merger and rasterizer ----

struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Depth-stencil clear flags.
constexpr uint32_t kClearDepth = 0x1;
constexpr uint32_t kClearStencil = 0x2;

// ---- Queries ----

enum class QueryKind : uint32_t {
    Occlusion = 0,  // data: u64 samples that passed
    Timestamp = 1,  // data: u64 ticks; End only
    TimestampDisjoint = 2,  // data: TimestampDisjoint
};

struct TimestampDisjoint {
    uint64_t frequency = 0;
    uint32_t disjoint = 0;
    uint32_t reserved = 0;
};

// ---- Adapter, outputs and swap chains ----

enum class FeatureLevel : uint32_t {
    Level9_1 = 0x9100,
    Level9_2 = 0x9200,
    Level9_3 = 0x9300,
    Level10_0 = 0xA000,
    Level10_1 = 0xA100,
    Level11_0 = 0xB000,
};

struct AdapterInfo {
    char description[256] = {};  // UTF-8
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint64_t dedicatedVideoMemory = 0;
};

enum class ScanlineOrder : uint32_t { Unspecified = 0, Progressive, UpperFieldFirst, LowerFieldFirst };
enum class Scaling : uint32_t { Unspecified = 0, Centered, Stretched };

struct ModeDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
    Format format = Format::Unknown;
    ScanlineOrder scanlineOrder = ScanlineOrder::Unspecified;
    Scaling scaling = Scaling::Unspecified;
};

struct OutputDesc {
    char name[32] = {};
    Rect desktop;  // where the output sits on the desktop
    uint32_t attached = 0;
};

constexpr uint32_t kGammaControlPointsMax = 1025;

struct GammaCaps {
    uint32_t scaleAndOffsetSupported = 0;
    float maxConverted = 1.0f;
    float minConverted = 0.0f;
    uint32_t controlPointCount = 0;
    float controlPoints[kGammaControlPointsMax] = {};
};

struct GammaRgb {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

struct GammaRamp {
    GammaRgb scale{1.0f, 1.0f, 1.0f};
    GammaRgb offset;
    GammaRgb curve[kGammaControlPointsMax];
};

// The window a swap chain presents into: a window of a window back end.
struct WindowTarget {
    platform::window::Backend* backend = nullptr;
    uint32_t window = 0;
};

// Swap chain flags.
constexpr uint32_t kSwapAllowModeSwitch = 0x2;

struct SwapChainDesc {
    ModeDesc mode;  // buffer size and format, refresh rate
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    uint32_t bufferCount = 1;
    WindowTarget window;
    uint32_t windowed = 1;
    uint32_t flags = 0;
};

// Present flags.
constexpr uint32_t kPresentTest = 0x1;  // presents nothing; tells whether a present would show

// Window association flags.
constexpr uint32_t kAssociateNoWindowChanges = 0x1;
constexpr uint32_t kAssociateNoAltEnter = 0x2;
constexpr uint32_t kAssociateNoPrintScreen = 0x4;

}  // namespace platform::gpu
