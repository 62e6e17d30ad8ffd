#pragma once
// A device texture of any dimension with the views the renderer needs: a
// shader view, one render-target view per subresource of a render target,
// one depth-stencil view per subresource of a depth buffer, and a staging
// copy while the CPU reads it back.
//
// The description is kept in engine terms: an engine format code (0-52,
// formatDeviceFormat), a dimension kind, the usage type of nDraw::Buffer and
// misc flags that carry the shaders' encode and decode modes and the MSAA
// mode. Named render targets can share device memory through the render
// system's shared-texture table (pooled construction), and textures whose
// size follows the screen are re-made at the new size after a device reset.
//
// A texture made with a compatible source shares the source's device
// texture (it holds a reference on the source, not on its device objects)
// and has views of its own; it follows the source through resets.

#include <atomic>
#include <vector>

#include "engine/render/device/Buffer.h"

namespace platform::gpu {
class Texture;
class ShaderView;
enum class Format : uint32_t;
}  // namespace platform::gpu

namespace nDraw {

class RenderTargetView;
class DepthStencilView;

class Texture : public Buffer {
    VX_DTI_DECLARE(Texture)

public:
    // Dimension kinds.
    static constexpr u32 KIND_1D = 1;
    static constexpr u32 KIND_2D = 2;
    static constexpr u32 KIND_3D = 3;
    static constexpr u32 KIND_1D_ARRAY = 4;
    static constexpr u32 KIND_2D_ARRAY = 5;
    static constexpr u32 KIND_CUBE = 6;
    static constexpr u32 KIND_CUBE_ARRAY = 7;
    static constexpr u32 KIND_2D_MS = 8;
    static constexpr u32 KIND_2D_MS_ARRAY = 9;

    // MiscFlags bits.
    static constexpr u32 MISC_SCREEN_RELATIVE = 0x2;
    static constexpr u32 MISC_CUBE = 0x8;
    static constexpr u32 MISC_DEPTH_READABLE = 0x80;
    static constexpr u32 MISC_MSAA_MASK = 0xF00;
    static constexpr u32 MISC_DECODE_MASK = 0x3F000;
    static constexpr u32 MISC_DECODE_BYTE = 0xFF000;
    static constexpr u32 MISC_SRGB_TARGET = 0x80000;
    static constexpr u32 MISC_ENCODE_MASK = 0xF00000;
    static constexpr u32 MISC_FLOAT_TARGET = 0x80000000;

    // Size word bits.
    static constexpr u32 SIZE_SRGB = 0x40000000;
    static constexpr u32 SIZE_POOLED = 0x80000000;

    static constexpr u32 kFormatCount = 53;

    // Pooled construction: a named target of a group.
    struct PoolDesc {
        const char* group;
        const char* name;
        u32 width;
        u32 height;
        u32 levels;
        u32 arrays;
        u32 format;
        s32 usage;
        u32 misc;
    };

    struct Pitch {
        u32 rowPitch;
        u32 rows;
    };

    struct Mapped {
        void* data;
        u32 rowPitch;
        u32 depthPitch;
    };

    // A region of a subresource: [left, right) x [top, bottom).
    struct Box {
        u32 left;
        u32 top;
        u32 right;
        u32 bottom;
    };

    // An empty static texture without device objects.
    Texture();
    // Volume: kind 3.
    Texture(u32 width, u32 height, u32 depth, u32 levels, u32 arrays, u32 format, s32 usage, u32 misc, Texture* source,
            const void* initialData);
    // General: multisampled (kind 8, or 9 with more than one slice) when an
    // MSAA mode is set, else a cube (6) with MISC_CUBE, else 2D (2) or a 2D
    // array (5).
    Texture(u32 width, u32 height, u32 levels, u32 arrays, u32 format, s32 usage, u32 misc, Texture* source,
            const void* initialData);
    // One-dimensional: kind 1, or 4 with more than one slice.
    Texture(u32 width, u32 levels, u32 arrays, u32 format, s32 usage, u32 misc, Texture* source,
            const void* initialData);
    // Pooled: registered in the shared-texture table, sharing the device
    // texture of a compatible target of another group when there is one.
    explicit Texture(const PoolDesc& desc);
    // The same as a new object: a pooled target of the group (one
    // reference for the caller).
    static Texture* createPooled(const PoolDesc& desc);
    ~Texture() override;

    void registerProperties(VxPropertyList* list) override;

    // Drops a reference. A pooled texture leaves the table when only the
    // table's reference is left, and is deleted then.
    void release() override;
    void releaseDeviceObjects() override;
    void resume() override;

    // Fills the description (level count 0: the full chain) and the modes
    // that follow from the format and usage.
    void setDescription(u32 kind, u32 width, u32 height, u32 depth, u32 levels, u32 arrays, u32 format, u32 misc);
    // Makes the device objects, or shares those of a compatible source
    // (then the initial data is not used). Initial data: the subresources
    // slice by slice, each slice's levels in order, each level's rows at the
    // pitch of getSubresourcePitch and a volume level's slices one after
    // another.
    void create(Texture* source, const void* initialData);

    // Maps subresource `subresource` (level = index mod level count). A
    // read-back texture remembers the box (none: the whole subresource) and
    // writes it back in place on unmap. Null data when the map fails.
    Mapped map(u32 subresource, u32 mode, const Box* box);
    void unmap(u32 subresource);

    // Equal size, levels, slices, kind, format, sRGB flag, encode mode and
    // screen-relative bit.
    bool isCompatible(const Texture* other) const;

    // ---- Formats ----
    static u32 formatBitsPerPixel(u32 format);
    static bool formatIsBlock(u32 format);
    static bool formatIsSRGB(u32 format);
    static platform::gpu::Format formatDeviceFormat(u32 format);
    // Default decode and encode modes (unshifted), 0 for none.
    static u32 formatDefaultDecode(u32 format);
    static u32 formatDefaultEncode(u32 format);
    // Row pitch and row count of level `level` of a width x height image.
    static Pitch getSubresourcePitch(u32 width, u32 height, u32 level, u32 format);
    // Sample count and quality of an MSAA mode.
    static void msaaSamples(u32 mode, u32* count, u32* quality);

    // ---- Description ----
    u32 getWidth() const { return mSizeWord & 0xFFFF; }
    u32 getHeight() const { return (mSizeWord >> 16) & 0x3FFF; }
    u32 getDepth() const { return (mLayout >> 16) & 0x7FF; }
    u32 getLevelCount() const { return (mLayout >> 8) & 0xFF; }
    u32 getArrayCount() const { return mLayout & 0xFF; }
    u32 getKind() const { return (mLayout >> 27) & 0xF; }
    u32 getFormat() const { return Format; }
    u32 getGPUFormat() const { return GPUFormat; }
    bool isSRGB() const { return (mSizeWord & SIZE_SRGB) != 0; }
    bool isPooled() const { return (mSizeWord & SIZE_POOLED) != 0; }
    u32 getMiscFlags() const { return MiscFlags; }
    u32 getEncodeMode() const { return MiscFlags & MISC_ENCODE_MASK; }
    u32 getDecodeMode() const { return MiscFlags & MISC_DECODE_MASK; }
    u32 getMSAAMode() const { return MiscFlags & MISC_MSAA_MASK; }
    void setWidth(u32 width) { mSizeWord = (mSizeWord & ~0xFFFFu) | (width & 0xFFFF); }
    void setHeight(u32 height) { mSizeWord = (mSizeWord & ~(0x3FFFu << 16)) | ((height & 0x3FFF) << 16); }
    void setDepth(u32 depth) { mLayout = (mLayout & ~(0x7FFu << 16)) | ((depth & 0x7FF) << 16); }
    void setLevelCount(u32 levels) { mLayout = (mLayout & ~(0xFFu << 8)) | ((levels & 0xFF) << 8); }
    void setArrayCount(u32 arrays) { mLayout = (mLayout & ~0xFFu) | (arrays & 0xFF); }
    void setFormat(u32 format) { Format = format; }
    void setEncodeMode(u32 mode) { MiscFlags = (MiscFlags & ~MISC_ENCODE_MASK) | mode; }
    void setDecodeMode(u32 mode) { MiscFlags = (MiscFlags & ~MISC_DECODE_BYTE) | mode; }
    void setMSAAMode(u32 mode) { MiscFlags = (MiscFlags & ~MISC_MSAA_MASK) | mode; }
    f32 getWidthRate() const { return mWidthRate; }
    f32 getHeightRate() const { return mHeightRate; }

    // ---- Device objects ----
    platform::gpu::Texture* getHandle() const { return mpTexture; }
    platform::gpu::Texture* getDepthStencil() const { return mpDepthTexture; }
    platform::gpu::ShaderView* getShaderView() const { return mpSRView; }
    platform::gpu::Resource* getStaging() const { return mpStaging; }
    Texture* getSource() const { return mpSource; }
    u32 getViewCount() const { return mViewCount; }
    // View i, or null (also for a texture without views of that kind).
    RenderTargetView* getRenderTargetView(u32 index) const;
    DepthStencilView* getDepthStencilView(u32 index) const;
    // A texture that reads level `level` of this one alone: it has the same
    // description and a shader view of that level over this device texture,
    // so that level can be read while another is drawn into. Made on first
    // use and owned by this texture (gone with its views, made again after
    // a reset); null past the level count, without a shader view, or when
    // the device refuses the view.
    Texture* getLevelTexture(u32 level);

    u32 Format = 0;
    // How often a recorder has bound the texture, as a shader input, a
    // target or a copy's destination, since it was made: what records
    // passes that only feed later readers compares it before and after them
    // (cDraw::dropUnlessBound). Recorders on any thread count here.
    void noteBound() { mBindings.fetch_add(1, std::memory_order_relaxed); }
    u32 getBindCount() const { return mBindings.load(std::memory_order_relaxed); }
    u32 MiscFlags = 0;
    u32 GPUFormat = 0;
    // Set when the texture's contents are undefined: on creation and after
    // a device reset re-made it. Owners that keep rendered contents (the
    // shadow-map caches) clear it once they have noticed.
    bool mContentsLost = true;

private:
    void createFresh(const void* initialData);
    void createShared(Texture* source);
    // The shader view of a depth texture shared from the source, or the
    // source's own view.
    void shareShaderView(const char* text);
    void createViews(bool targets, bool depths);
    void releaseViews();
    // The view format of the shader view over a texture of `format`.
    u32 shaderViewFormat(u32 format) const;

    std::atomic<u32> mBindings{0};
    u32 mSizeWord = 0;
    u32 mLayout = 0;
    platform::gpu::Texture* mpTexture = nullptr;
    Texture* mpSource = nullptr;
    f32 mWidthRate = 1.0f;
    f32 mHeightRate = 1.0f;
    std::vector<RenderTargetView*> mRenderTargetViews;
    std::vector<DepthStencilView*> mDepthStencilViews;
    std::vector<Texture*> mLevelTextures;
    u32 mViewCount = 0;
    platform::gpu::ShaderView* mpSRView = nullptr;
    platform::gpu::Resource* mpStaging = nullptr;
    platform::gpu::Texture* mpDepthTexture = nullptr;
    Box mCopyBox{0, 0, 0, 0};
};

}  // namespace nDraw
