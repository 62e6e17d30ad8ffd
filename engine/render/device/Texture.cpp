/*
 * Creates a texture from a packed description, either as a new device texture or as a sharer of
 * another texture's, and carries it through device loss, processor maps and release. The
 * constructors run setDescription and then create, which picks createShared when a compatible
 * source can be referenced and createFresh otherwise. A sharer borrows the source's device
 * pointers under one counted reference to the source, but builds its own render-target and depth
 * views. releaseDeviceObjects drops the device side and keeps the description, from which resume
 * rebuilds it, a source before its sharer. map and unmap work as a pair, with one map open at a
 * time, and go directly to the texture, through a staging resource or through a block of ordinary
 * memory.
 */
#include "engine/render/device/Texture.h"

#include <cstring>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE_NAMED(nDraw::Texture, "nDraw::Texture", nDraw::Buffer, 0);

namespace gpu = platform::gpu;

namespace nDraw {

namespace {

// Halves the size once per level and stops at 1: a size of 5 gives 2 at level 1 and 1 from level 2
// on. The test for 32 comes first because shifting a 32-bit value by 32 or more is undefined.
u32 levelSize(u32 size, u32 level) { return level < 32 && (size >> level) ? size >> level : 1; }

// The kind of the general constructor.
u32 generalKind(u32 arrays, u32 misc) {
    // Multisampling is tested before the cube bit, so a description with both becomes a
    // multisampled 2D kind. Array counts of 0 and 1 both mean a single texture.
    if (misc & Texture::MISC_MSAA_MASK) return arrays <= 1 ? Texture::KIND_2D_MS : Texture::KIND_2D_MS_ARRAY;
    if (misc & Texture::MISC_CUBE) return Texture::KIND_CUBE;
    return arrays < 2 ? Texture::KIND_2D : Texture::KIND_2D_ARRAY;
}

bool isOneDimensional(u32 kind) { return kind == Texture::KIND_1D || kind == Texture::KIND_1D_ARRAY; }
bool isMultisampled(u32 kind) { return kind == Texture::KIND_2D_MS || kind == Texture::KIND_2D_MS_ARRAY; }

// Call texts of the shader view of a fresh texture, by kind.
const char* shaderViewText(u32 kind) {
    if (isOneDimensional(kind))
        return "IRender->getDevice()->CreateShaderResourceView(mpTexture,&srvdesc,&mpSRView)Texture::create() "
               "CreateShaderResourceView 1D";
    if (isMultisampled(kind))
        return "IRender->getDevice()->CreateShaderResourceView(mpTexture,&srvdesc,&mpSRView)Texture::create() "
               "CreateShaderResourceView 2DMS";
    if (kind == Texture::KIND_3D)
        return "IRender->getDevice()->CreateShaderResourceView(mpTexture,&srvdesc,&mpSRView)Texture::create() "
               "CreateShaderResourceView 3D";
    return "IRender->getDevice()->CreateShaderResourceView(mpTexture,&srvdesc,&mpSRView)Texture::create() "
           "CreateShaderResourceView 2D";
}

constexpr const char* kSharedViewText =
    "IRender->getDevice()->CreateShaderResourceView(mpTexture,&srvdesc,&mpSRView)Texture::create() "
    "CreateShaderResourceView";
constexpr const char* kResumeViewText =
    "IRender->getDevice()->CreateShaderResourceView(mpTexture,&srvdesc,&mpSRView)Texture::resume()";

// The shader view of every level from level 0; array views show slice 0.
gpu::ViewDesc shaderViewDesc(u32 kind, gpu::Format format) {
    gpu::ViewDesc d;
    d.format = format;
    d.firstMip = 0;
    d.mipCount = 0;
    d.firstSlice = 0;
    d.sliceCount = 1;
    switch (kind) {
        case Texture::KIND_1D: d.dimension = gpu::ViewDimension::Texture1D; break;
        case Texture::KIND_3D: d.dimension = gpu::ViewDimension::Texture3D; break;
        case Texture::KIND_1D_ARRAY: d.dimension = gpu::ViewDimension::Texture1DArray; break;
        case Texture::KIND_2D_ARRAY: d.dimension = gpu::ViewDimension::Texture2DArray; break;
        // A cube array is viewed with the same dimension as a single cube.
        case Texture::KIND_CUBE:
        case Texture::KIND_CUBE_ARRAY: d.dimension = gpu::ViewDimension::TextureCube; break;
        case Texture::KIND_2D_MS: d.dimension = gpu::ViewDimension::Texture2DMS; break;
        case Texture::KIND_2D_MS_ARRAY: d.dimension = gpu::ViewDimension::Texture2DMSArray; break;
        default: d.dimension = gpu::ViewDimension::Texture2D; break;
    }
    return d;
}

// The decode byte that asks for the stencil of a depth texture.
constexpr u32 kDecodeStencil = 16;

}  // namespace

// ---- Construction ----

Texture::Texture() : Buffer(USAGE_STATIC) {}

// The volume form. The array count is stored in the description, but createFresh passes 1 to the
// device, since a volume has no array slices.
Texture::Texture(u32 width, u32 height, u32 depth, u32 levels, u32 arrays, u32 format, s32 usage, u32 misc,
                 Texture* source, const void* initialData)
    : Buffer(usage) {
    setDescription(KIND_3D, width, height, depth, levels, arrays, format, misc);
    create(source, initialData);
}

Texture::Texture(u32 width, u32 height, u32 levels, u32 arrays, u32 format, s32 usage, u32 misc, Texture* source,
                 const void* initialData)
    : Buffer(usage) {
    setDescription(generalKind(arrays, misc), width, height, 1, levels, arrays, format, misc);
    create(source, initialData);
}

Texture::Texture(u32 width, u32 levels, u32 arrays, u32 format, s32 usage, u32 misc, Texture* source,
                 const void* initialData)
    : Buffer(usage) {
    setDescription(arrays < 2 ? KIND_1D : KIND_1D_ARRAY, width, 1, 1, levels, arrays, format, misc);
    create(source, initialData);
}

// Each call returns a new Texture object of its own. What equal descriptions have in common is the
// device texture behind it, reached through mpSource.
Texture* Texture::createPooled(const PoolDesc& desc) { return new Texture(desc); }

Texture::Texture(const PoolDesc& d) : Buffer(d.usage) {
    sRender* render = sRender::getInstance();
    // The lock is held from before the table lookup until create has finished, so the lookup and
    // the decision to share or to build form one step.
    if (render) render->lock();
    setDescription(generalKind(d.arrays, d.misc), d.width, d.height, 1, d.levels, d.arrays, d.format, d.misc);
    Texture* found = nullptr;
    // Starts as refused, so the pooled bit survives only if the lookup clears this value.
    u32 refused = 1;
    if (render) {
        // Has to follow setDescription, which assigns the whole of mSizeWord and would wipe the
        // bit. The bit decides which path release takes later.
        mSizeWord |= SIZE_POOLED;
        found = render->findSharedTexture(d.group, d.name, this, &refused);
        // Not in the table: made on its own, and released as any texture.
        if (refused) mSizeWord &= ~SIZE_POOLED;
    }
    // This reference only keeps the found texture alive during create, which takes a second one
    // for mpSource. When addRef fails, the found texture can no longer be shared and a fresh one
    // is built.
    if (found && found->addRef()) {
        create(found, nullptr);
        found->dropRef();
    } else {
        create(nullptr, nullptr);
    }
    if (render) render->unlock();
}

Texture::~Texture() {
    releaseViews();
    if (mpSRView) mpSRView->release();
    if (mpStaging) mpStaging->release();
    // A sharer copied the device pointers without counting them, so it gives back only its
    // reference to the source. An owner releases the depth texture and the readable texture
    // separately, as each pointer holds its own reference. The shader view above is released in
    // both cases because a sharer counts that one itself.
    if (mpSource) {
        mpSource->release();
    } else {
        if (mpDepthTexture) mpDepthTexture->release();
        if (mpTexture) mpTexture->release();
    }
}

void Texture::registerProperties(VxPropertyList* list) {
    Buffer::registerProperties(list);
    constexpr u32 kRead = VxProperty::ATTR_READONLY;
    list->addAccessor<VX_TYPE_U32, &Texture::getWidth, &Texture::setWidth>(this, "Width");
    list->addAccessor<VX_TYPE_U32, &Texture::getHeight, &Texture::setHeight>(this, "Height");
    list->addAccessor<VX_TYPE_U32, &Texture::getDepth, &Texture::setDepth>(this, "Depth");
    list->addAccessor<VX_TYPE_U32, &Texture::getLevelCount, &Texture::setLevelCount>(this, "LevelCount");
    list->addAccessor<VX_TYPE_U32, &Texture::getArrayCount, &Texture::setArrayCount>(this, "ArrayCount");
    list->addAccessor<VX_TYPE_U32, &Texture::getFormat, &Texture::setFormat>(this, "Format");
    list->addAccessor<VX_TYPE_U32, &Texture::getGPUFormat>(this, "GPUFormat", kRead);
    list->addAccessor<VX_TYPE_BOOL, &Texture::isSRGB>(this, "SRGB", kRead);
    list->addAccessor<VX_TYPE_U32, &Texture::getMiscFlags>(this, "MiscFlags", kRead);
    list->addAccessor<VX_TYPE_U32, &Texture::getEncodeMode, &Texture::setEncodeMode>(this, "EncodeMode");
    list->addAccessor<VX_TYPE_U32, &Texture::getDecodeMode, &Texture::setDecodeMode>(this, "DecodeMode");
    list->addAccessor<VX_TYPE_U32, &Texture::getMSAAMode, &Texture::setMSAAMode>(this, "MSAAMode");
}

// ---- Description ----

void Texture::setDescription(u32 kind, u32 width, u32 height, u32 depth, u32 levels, u32 arrays, u32 format, u32 misc) {
    // Width takes 16 bits and height 14, so they must not exceed 65535 and 16383; higher bits are
    // cut off. 1920 x 1080 packs to 0x04380780. The bits above the height are left zero here and
    // hold flags such as SIZE_SRGB.
    mSizeWord = (width & 0xFFFF) | ((height & 0x3FFF) << 16);
    // The array count has 8 bits, the depth 11 and the kind 4, giving limits of 255, 2047 and 15.
    mLayout = (arrays & 0xFF) | ((depth & 0x7FF) << 16) | ((kind & 0xF) << 27);
    Format = format;
    // A zero decode or encode field means the caller made no choice, and the format's default is
    // filled in. A zero mode therefore cannot be requested for a format whose default is something
    // else.
    if ((misc & MISC_DECODE_BYTE) == 0) misc |= formatDefaultDecode(format) << 12;
    if ((misc & MISC_ENCODE_MASK) == 0) misc |= formatDefaultEncode(format) << 20;
    if (formatIsSRGB(format)) {
        mSizeWord |= SIZE_SRGB;
        if (UsageType == USAGE_RENDER_TARGET) {
            if (format == 9 || format == 40) misc |= MISC_SRGB_TARGET;
            const u32 encode = (misc & MISC_ENCODE_MASK) >> 20;
            // Modes 0 to 4 move up by 5 on an sRGB render target, so 2 becomes 7. Modes from 5 on
            // are taken as already moved and stay as they are.
            if (encode <= 4) misc = (misc & ~MISC_ENCODE_MASK) | ((encode + 5) << 20);
        }
    }
    MiscFlags = misc;
    // mCRC receives the decode byte from the final flags, so this must come after the defaults are
    // filled in.
    mCRC = (misc & MISC_DECODE_BYTE) >> 12;
    // Zero levels asks for the full chain down to 1 x 1. The loop counts the binary digits of the
    // largest dimension: 256 gives 9 levels, and 1920 x 1080 gives 11. It reads the getters, so
    // the packed words must already be set.
    if (levels == 0) {
        u32 largest = getWidth();
        if (getHeight() > largest) largest = getHeight();
        if (getDepth() > largest) largest = getDepth();
        while (largest) {
            ++levels;
            largest >>= 1;
        }
    }
    setLevelCount(levels);
    mWidthRate = mHeightRate = 1.0f;
    // The size is remembered as a fraction of the screen for resume to apply to a new screen size.
    // A width of 960 on a 1920 screen stores 0.5. A screen dimension of 0 leaves its rate at 1 and
    // avoids a division by zero.
    if (misc & MISC_SCREEN_RELATIVE) {
        if (sRender* render = sRender::getInstance()) {
            if (render->mScreenSize.w)
                mWidthRate = static_cast<f32>(getWidth()) / static_cast<f32>(render->mScreenSize.w);
            if (render->mScreenSize.h)
                mHeightRate = static_cast<f32>(getHeight()) / static_cast<f32>(render->mScreenSize.h);
        }
    }
    gpu::Format device = formatDeviceFormat(format);
    // A render target gets the plain 8-bit format, so the device applies no sRGB conversion of its
    // own. That the content is sRGB stays recorded in Format, SIZE_SRGB and the encode mode.
    if (UsageType == USAGE_RENDER_TARGET) {
        if (device == gpu::Format::Rgba8UnormSrgb) device = gpu::Format::Rgba8Unorm;
        if (device == gpu::Format::Bgra8UnormSrgb) device = gpu::Format::Bgra8Unorm;
    }
    GPUFormat = static_cast<u32>(device);
}

// The pooled bit and the decode byte take no part in the comparison. Two textures may thus share
// one depth-stencil texture while one reads its depth and the other its stencil; shareShaderView
// then picks the view for each.
bool Texture::isCompatible(const Texture* other) const {
    if (!other) return false;
    constexpr u32 kSizeBits = 0xFFFFu | (0x3FFFu << 16) | SIZE_SRGB;
    constexpr u32 kMiscBits = MISC_ENCODE_MASK | MISC_SCREEN_RELATIVE;
    return (mSizeWord & kSizeBits) == (other->mSizeWord & kSizeBits) && mLayout == other->mLayout &&
        Format == other->Format && (MiscFlags & kMiscBits) == (other->MiscFlags & kMiscBits);
}

u32 Texture::shaderViewFormat(u32 format) const {
    // A typeless 24/8 depth format cannot be sampled as it is, so the view has to name the part it
    // reads: stencil for decode byte 16, depth for any other. Other formats pass through
    // unchanged.
    if (static_cast<gpu::Format>(format) != gpu::Format::R24G8Typeless) return format;
    const bool stencil = ((MiscFlags & MISC_DECODE_BYTE) >> 12) == kDecodeStencil;
    return static_cast<u32>(stencil ? gpu::Format::X24TypelessG8Uint : gpu::Format::R24UnormX8Typeless);
}

// ---- Creation ----

void Texture::create(Texture* source, const void* initialData) {
    // The reference taken by this test becomes the one held in mpSource and is given back by the
    // destructor. It comes last so that a rejected source is left with its count unchanged.
    // Initial data is ignored when sharing, because the contents are the source's.
    if (source && source != this && isCompatible(source) && source->addRef()) {
        createShared(source);
        return;
    }
    createFresh(initialData);
}

void Texture::createFresh(const void* initialData) {
    gpu::Device* dev = renderDevice();
    // Without a device the texture keeps its description and has no device objects.
    if (!dev) return;
    const u32 kind = getKind();
    gpu::TextureDesc desc;
    desc.width = getWidth();
    desc.height = isOneDimensional(kind) ? 1 : getHeight();
    desc.depth = 1;
    desc.mipLevels = getLevelCount();
    desc.arraySize = getArrayCount();
    desc.format = static_cast<gpu::Format>(GPUFormat);
    const char* text = "IRender->getDevice()->CreateTexture2D(&desc,pinitdata,&ptex)Texture::create() CreateTexture2D";
    if (isOneDimensional(kind)) {
        desc.dimension = gpu::TextureDimension::Texture1D;
        text = "IRender->getDevice()->CreateTexture1D(&desc,pinitdata,&ptex)Texture::create() CreateTexture1D";
    } else if (kind == KIND_3D) {
        desc.dimension = gpu::TextureDimension::Texture3D;
        desc.depth = getDepth();
        desc.arraySize = 1;
        text = "IRender->getDevice()->CreateTexture3D(&desc,pinitdata,&ptex)Texture::create() CreateTexture3D";
    } else if (isMultisampled(kind)) {
        // The mode in bits 8 to 11 is turned into a sample count and quality. Multisampled
        // textures cannot have mip levels, hence the fixed 1 below.
        msaaSamples((MiscFlags & MISC_MSAA_MASK) >> 8, &desc.sampleCount, &desc.sampleQuality);
        desc.mipLevels = 1;
        text = "IRender->getDevice()->CreateTexture2D(&desc,pinitdata,&ptex)Texture::create() CreateTexture2D 2DMS";
    } else if (kind == KIND_CUBE) {
        desc.flags = gpu::kTextureCube;
    }
    switch (UsageType) {
        case USAGE_DYNAMIC:
            desc.usage = gpu::Usage::Dynamic;
            desc.cpuAccess = gpu::kCpuWrite;
            desc.bindFlags = gpu::kBindShaderResource;
            break;
        case USAGE_RENDER_TARGET: desc.bindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource; break;
        // Staging textures get no bind flags, since the pipeline cannot bind them. They are
        // therefore also skipped when the shader view is made further down.
        case USAGE_STAGING:
            desc.usage = gpu::Usage::Staging;
            desc.cpuAccess = gpu::kCpuRead | gpu::kCpuWrite;
            break;
        case USAGE_DEPTH_STENCIL:
            desc.bindFlags =
                gpu::kBindDepthStencil | ((MiscFlags & MISC_DEPTH_READABLE) ? gpu::kBindShaderResource : 0);
            break;
        // Static and readback textures both land here. A readback texture is an ordinary shader
        // texture with a separate staging resource made at the end of this method.
        default: desc.bindFlags = gpu::kBindShaderResource; break;
    }

    // Initial data: slice by slice, each slice's levels in order; a volume
    // level holds all its depth slices.
    std::vector<gpu::SubresourceData> records;
    // The data must be tightly packed and cover every slice and level, as no length is passed to
    // check against.
    if (initialData) {
        const u8* at = static_cast<const u8*>(initialData);
        for (u32 slice = 0; slice < desc.arraySize; ++slice)
            for (u32 level = 0; level < desc.mipLevels; ++level) {
                const Pitch p = getSubresourcePitch(getWidth(), desc.height, level, Format);
                const u32 planes = kind == KIND_3D ? levelSize(desc.depth, level) : 1;
                records.push_back({at, p.rowPitch, p.rowPitch * p.rows});
                // Steps over all planes of the level just recorded. With a row pitch of 1024 and
                // 256 rows, a 2D level advances 262144 bytes; in a volume of depth 4, level 0
                // advances four times that, and level 1 counts two planes of its own size.
                at += static_cast<size_t>(p.rowPitch) * p.rows * planes;
            }
    }

    gpu::Texture* made = nullptr;
    sRender::checkResult(dev->createTexture(desc, records.empty() ? nullptr : records.data(), &made), text);
    // For depth textures mpDepthTexture is what gets written and mpTexture is what shaders read.
    // mpTexture stays null when the depth is not readable, so no shader view is made.
    if (UsageType == USAGE_DEPTH_STENCIL) {
        mpDepthTexture = made;
        if (made && (MiscFlags & MISC_DEPTH_READABLE)) {
            if (isOneDimensional(kind) || isMultisampled(kind)) {
                // Read through a colour companion of the same shape.
                gpu::TextureDesc companion = desc;
                companion.format = gpu::Format::Rgba8Unorm;
                companion.bindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource;
                sRender::checkResult(
                    dev->createTexture(companion, nullptr, &mpTexture),
                    isOneDimensional(kind)
                        ? "IRender->getDevice()->CreateTexture1D(&desc,NULL,&ptex)Texture::create() CreateTexture1D "
                          "NULL"
                        : "IRender->getDevice()->CreateTexture2D(&desc,NULL,&ptex)Texture::create() CreateTexture2D "
                          "2DMS NULL");
            } else {
                // Both pointers now name one object and are released independently, so it needs a
                // second reference.
                made->addRef();
                mpTexture = made;
            }
        }
    } else {
        mpTexture = made;
    }

    if ((desc.bindFlags & gpu::kBindShaderResource) && mpTexture) {
        // The format is asked of mpTexture and not taken from GPUFormat, because a colour
        // companion has a different format from the depth texture it stands beside.
        gpu::TextureDesc own;
        mpTexture->getDesc(&own);
        const gpu::ViewDesc view =
            shaderViewDesc(kind, static_cast<gpu::Format>(shaderViewFormat(static_cast<u32>(own.format))));
        sRender::checkResult(dev->createShaderView(mpTexture, &view, &mpSRView), shaderViewText(kind));
    }

    if (UsageType == USAGE_RENDER_TARGET) {
        // One view for each level of each slice: 3 levels and 6 array slices give 18. The count
        // must be set before createViews, which sizes its lists by it.
        mViewCount = getLevelCount() * (kind == KIND_3D ? getDepth() : 1) * getArrayCount();
        createViews(true, false);
    } else if (UsageType == USAGE_DEPTH_STENCIL) {
        mViewCount = getLevelCount() * getArrayCount();
        createViews(false, true);
    } else if (UsageType == USAGE_READBACK && mpTexture) {
        // This staging resource stays for later maps; unmap keeps it for readback textures and
        // drops it for others.
        mpStaging = createStagingResource(mpTexture);
    }
}

// The caller has already taken the reference stored here. The two device pointers are copied
// uncounted and stay valid through that reference, so they must not be released by this texture.
void Texture::createShared(Texture* source) {
    mpSource = source;
    mpTexture = source->mpTexture;
    mpDepthTexture = source->mpDepthTexture;
    GPUFormat = source->GPUFormat;
    mViewCount = source->mViewCount;
    shareShaderView(kSharedViewText);
    createViews(!source->mRenderTargetViews.empty(), !source->mDepthStencilViews.empty());
}

void Texture::shareShaderView(const char* text) {
    if (!mpSource->mpSRView) return;
    gpu::ViewDesc sourceView;
    mpSource->mpSRView->getDesc(&sourceView);
    gpu::Device* dev = renderDevice();
    // Passing the typeless format makes shaderViewFormat choose by this texture's own decode byte,
    // so a sharer can read the stencil of a source that reads depth.
    if (sourceView.format == gpu::Format::R24UnormX8Typeless && dev && mpTexture) {
        // A depth texture: this texture may read its depth or its stencil.
        const gpu::ViewDesc view = shaderViewDesc(
            getKind(), static_cast<gpu::Format>(shaderViewFormat(static_cast<u32>(gpu::Format::R24G8Typeless))));
        sRender::checkResult(dev->createShaderView(mpTexture, &view, &mpSRView), text);
    } else {
        // The view itself is shared, with a reference of its own that the destructor or
        // releaseDeviceObjects gives back.
        mpSRView = mpSource->mpSRView;
        mpSRView->addRef();
    }
}

void Texture::createViews(bool targets, bool depths) {
    if (targets) {
        mRenderTargetViews.resize(mViewCount, nullptr);
        for (u32 i = 0; i < mViewCount; ++i) mRenderTargetViews[i] = new RenderTargetView(this, i);
    }
    if (depths) {
        mDepthStencilViews.resize(mViewCount, nullptr);
        for (u32 i = 0; i < mViewCount; ++i) mDepthStencilViews[i] = new DepthStencilView(this, i);
    }
}

// Also drops the cached level textures, since their views refer to the device texture about to go.
// With the lists cleared, the view getters return null until createViews runs again, and a second
// call finds nothing to release.
void Texture::releaseViews() {
    for (RenderTargetView* v : mRenderTargetViews)
        if (v) v->release();
    for (DepthStencilView* v : mDepthStencilViews)
        if (v) v->release();
    for (Texture* t : mLevelTextures)
        if (t) t->release();
    mRenderTargetViews.clear();
    mDepthStencilViews.clear();
    mLevelTextures.clear();
    mViewCount = 0;
}

// Made on first request and cached. The pointer returned is not counted for the caller: the cache
// holds the reference and drops it in releaseViews, so it should be fetched again after a device
// reset.
Texture* Texture::getLevelTexture(u32 level) {
    const u32 levels = getLevelCount();
    if (level >= levels || !mpTexture || !mpSRView) return nullptr;
    if (mLevelTextures.size() < levels) mLevelTextures.resize(levels, nullptr);
    if (mLevelTextures[level]) return mLevelTextures[level];
    gpu::Device* dev = renderDevice();
    if (!dev) return nullptr;
    // Starting from the texture's own view keeps its format and dimension. Level 3 becomes
    // firstMip 3 with mipCount 1, which a shader then sees as level 0.
    gpu::ViewDesc view;
    mpSRView->getDesc(&view);
    view.firstMip = level;
    view.mipCount = 1;
    gpu::ShaderView* handle = nullptr;
    // A failure is not cached, so the next call tries again.
    if (dev->createShaderView(mpTexture, &view, &handle) != gpu::Result::Ok || !handle) return nullptr;
    // The level's reader: a static texture (never on the resume list) with
    // this description and the one view; the device texture stays ours.
    auto* t = new Texture();
    // The pooled bit must go, or release would take the table's path for a texture that was not
    // entered there. The size copied is that of the whole texture, not of the level, and mpTexture
    // stays null so that the reader's destructor releases only the view.
    t->mSizeWord = mSizeWord & ~SIZE_POOLED;
    t->mLayout = mLayout;
    t->Format = Format;
    t->MiscFlags = MiscFlags;
    t->GPUFormat = GPUFormat;
    t->mpSRView = handle;
    mLevelTextures[level] = t;
    return t;
}

// Null for an index past the list, which includes every index while the views are released.
RenderTargetView* Texture::getRenderTargetView(u32 index) const {
    return index < mRenderTargetViews.size() ? mRenderTargetViews[index] : nullptr;
}

DepthStencilView* Texture::getDepthStencilView(u32 index) const {
    return index < mDepthStencilViews.size() ? mDepthStencilViews[index] : nullptr;
}

// ---- Lifetime and resets ----

void Texture::release() {
    const s32 n = dropRef();
    if (n > 1) return;
    // The table counts as one holder, so a pooled texture is finished at 1 and not at 0. With two
    // users the count is 3: the first release leaves 2 and returns, the second leaves 1 and goes
    // on. If tryMarkDestroyed fails, the texture stays alive.
    if (isPooled()) {
        // Only the table's reference is left: the texture leaves the table.
        if (n != 1 || !tryMarkDestroyed(1)) return;
        if (sRender* render = sRender::getInstance()) render->removeSharedTexture(this);
    } else if (n != 0) {
        return;
    }
    destroyWhenUnused();
}

void Texture::releaseDeviceObjects() {
    releaseViews();
    if (mpSRView) mpSRView->release();
    mpSRView = nullptr;
    // The pointers are cleared below for owners and sharers alike, because resume takes a pointer
    // that is not null to mean the texture is already rebuilt.
    if (!mpSource) {
        if (mpDepthTexture) mpDepthTexture->release();
        if (mpTexture) mpTexture->release();
    }
    mpDepthTexture = nullptr;
    mpTexture = nullptr;
}

void Texture::resume() {
    // The source must be rebuilt first, since its new pointers are copied below. Clearing its
    // pending mark records that its turn has been taken.
    if (mpSource && mpSource->isResumePending()) {
        mpSource->resume();
        mpSource->setResumePending(false);
    }
    Buffer::resume();
    // Only the storage comes back: createFresh is called below without data, so whoever fills the
    // texture must do so again.
    mContentsLost = true;
    if (mpSource) {
        // The source may have taken a new size from the screen, so the sharer follows it instead
        // of applying its own rates.
        setWidth(mpSource->getWidth());
        setHeight(mpSource->getHeight());
        setLevelCount(mpSource->getLevelCount());
        mpTexture = mpSource->mpTexture;
        mpDepthTexture = mpSource->mpDepthTexture;
        mViewCount = mpSource->mViewCount;
        shareShaderView(kResumeViewText);
        createViews(!mpSource->mRenderTargetViews.empty(), !mpSource->mDepthStencilViews.empty());
        return;
    }
    // Already rebuilt, for instance by a sharer that resumed its source early. Building again
    // would overwrite live pointers.
    if (mpTexture || mpDepthTexture) return;
    // A stored rate of 0.5 gives 1280 on a screen 2560 wide. Fractions are cut off, not rounded.
    if (MiscFlags & MISC_SCREEN_RELATIVE) {
        if (sRender* render = sRender::getInstance()) {
            setWidth(static_cast<u32>(mWidthRate * static_cast<f32>(render->mScreenSize.w)));
            setHeight(static_cast<u32>(mHeightRate * static_cast<f32>(render->mScreenSize.h)));
        }
    }
    createFresh(nullptr);
}

// ---- Maps ----

Texture::Mapped Texture::map(u32 subresource, u32 mode, const Box* box) {
    Mapped out{nullptr, 0, 0};
    // A second map before the unmap gets a null pointer, as do all failures below. Callers must
    // test the data pointer.
    if (mMapOpen) return out;
    // What the processor reads or writes here is as the lists left it.
    if (sRender* render = sRender::getInstance(); render && mpTexture) render->settleDeferredCopies(mpTexture);
    gpu::MapType type;
    gpu::Resource* target = mpTexture;
    bool ownStaging = false;
    // Reached when the usage offers no direct map for this mode. A discarding write goes to a
    // zeroed block in ordinary memory that unmap uploads; other modes use a staging resource made
    // for this one map.
    if (!mapModeFor(mode, &type)) {
        if (mode == MAP_WRITE_DISCARD) {
            const u32 levels = getLevelCount() ? getLevelCount() : 1;
            // Subresources are numbered level first, then slice, so the remainder is the level:
            // with 3 levels, subresource 4 is level 1 of slice 1.
            const Pitch p = getSubresourcePitch(getWidth(), getHeight(), subresource % levels, Format);
            const u32 depth = getDepth() ? getDepth() : 1;
            const u64 bytes = static_cast<u64>(p.rowPitch) * p.rows * depth;
            mpShadow = allocShadow(bytes);
            if (!mpShadow) return out;
            // The whole copy is uploaded at the unmap: what the writer leaves
            // out is zero, not what the allocator's block held before.
            std::memset(mpShadow, 0, static_cast<size_t>(bytes));
            mMapOpen = 1;
            return {mpShadow, p.rowPitch, p.rowPitch * p.rows};
        }
        if (!mpTexture) return out;
        mpStaging = createStagingResource(mpTexture);
        target = mpStaging;
        type = gpu::MapType::ReadWrite;
        ownStaging = true;
    } else if (UsageType == USAGE_READBACK) {
        // A missing box is stored as all zeros, which unmap recognises by its empty width or
        // height and treats as the whole subresource.
        mCopyBox = box ? *box : Box{0, 0, 0, 0};
        target = mpStaging;
    }
    if (!target) return out;
    gpu::MappedSubresource mapped;
    gpu::Result result = gpu::Result::Fail;
    // The context is held only for the map call, not while the caller uses the memory. If no
    // context is available, the result keeps its initial failure.
    ImmediateContextGuard lock;
    if (gpu::Context* context = lock.lock()) result = context->map(target, subresource, type, &mapped);
    lock.unlock();
    // Only a staging resource made by this call is dropped; a readback texture keeps its own.
    // mMapOpen is still 0, so an unmap after a failed map does nothing.
    if (!gpu::succeeded(result) || !mapped.data) {
        if (ownStaging) {
            mpStaging->release();
            mpStaging = nullptr;
        }
        return out;
    }
    mMapOpen = 1;
    return {mapped.data, mapped.rowPitch, mapped.depthPitch};
}

void Texture::unmap(u32 subresource) {
    if (!mMapOpen) return;
    mMapOpen = 0;
    ImmediateContextGuard lock;
    // The block is freed even when there is no texture or context to upload to, so it does not
    // outlive the map.
    if (mpShadow) {
        const u32 levels = getLevelCount() ? getLevelCount() : 1;
        const Pitch p = getSubresourcePitch(getWidth(), getHeight(), subresource % levels, Format);
        if (mpTexture)
            if (gpu::Context* context = lock.lock())
                context->updateSubresource(mpTexture, subresource, nullptr, mpShadow, p.rowPitch, p.rowPitch * p.rows);
        lock.unlock();
        freeShadow(mpShadow);
        mpShadow = nullptr;
        return;
    }
    // Must name the same resource that map opened: the staging resource if there is one, else the
    // texture itself.
    gpu::Resource* mapped = mpStaging ? mpStaging : mpTexture;
    if (gpu::Context* context = lock.lock()) context->unmap(mapped, subresource);
    lock.unlock();
    // A directly mapped texture is finished once unmapped. A staging resource still has to be
    // copied into the texture, and only after its own unmap, since a mapped resource cannot be
    // copied from.
    if (!mpStaging) return;
    if (mpTexture) {
        // The remembered box goes back where it was read from; no box: the
        // whole subresource.
        const bool whole = mCopyBox.right == mCopyBox.left || mCopyBox.bottom == mCopyBox.top;
        // A box from (16, 8) to (48, 40) copies 32 x 32 texels back to (16, 8). The depth range 0
        // to 1 covers a single plane.
        const gpu::Box region{mCopyBox.left, mCopyBox.top, 0, mCopyBox.right, mCopyBox.bottom, 1};
        if (gpu::Context* context = lock.lock())
            context->copySubresourceRegion(mpTexture, subresource, whole ? 0 : mCopyBox.left, whole ? 0 : mCopyBox.top,
                                           0, mpStaging, subresource, whole ? nullptr : &region);
        lock.unlock();
    }
    // Comes after the copy that reads from it. Clearing the pointer matters as well, because the
    // next unmap uses it to tell a staged map from a direct one.
    if (UsageType != USAGE_READBACK) {
        mpStaging->release();
        mpStaging = nullptr;
    }
}

}  // namespace nDraw
