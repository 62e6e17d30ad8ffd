#include "engine/render/device/TextureView.h"

#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE_NAMED(nDraw::RenderTargetView, "nDraw::RenderTargetView", nDraw::Resource, 0);
VX_DTI_DEFINE_NAMED(nDraw::DepthStencilView, "nDraw::DepthStencilView", nDraw::Resource, 0);

namespace gpu = platform::gpu;

namespace nDraw {

namespace {

struct Subresource {
    u32 level;
    u32 slice;
    u32 width;
    u32 height;
};

Subresource subresourceOf(const Texture* t, u32 index) {
    const u32 levels = t->getLevelCount() ? t->getLevelCount() : 1;
    Subresource s;
    s.level = index % levels;
    s.slice = index / levels;
    s.width = s.level < 32 && (t->getWidth() >> s.level) ? t->getWidth() >> s.level : 1;
    s.height = s.level < 32 && (t->getHeight() >> s.level) ? t->getHeight() >> s.level : 1;
    return s;
}

// An array view of one slice at one level.
gpu::ViewDesc sliceView(gpu::ViewDimension dimension, u32 level, u32 slice) {
    gpu::ViewDesc d;
    d.dimension = dimension;
    d.firstMip = level;
    d.mipCount = 1;
    d.firstSlice = slice;
    d.sliceCount = 1;
    return d;
}

}  // namespace

// ---- RenderTargetView ----

RenderTargetView::RenderTargetView(Texture* texture, u32 index) : mpTexture(texture), mIndex(index) {
    if (!texture) return;
    const Subresource s = subresourceOf(texture, index);
    mSize = (s.width & 0xFFFF) | ((s.height & 0x7FFF) << 16) | (texture->isSRGB() ? 0x80000000u : 0);
    mMiscFlags = texture->getMiscFlags();
    mGPUFormat = texture->getGPUFormat();
    gpu::Device* dev = renderDevice();
    if (!dev || !texture->getHandle()) return;
    gpu::ViewDesc desc;
    switch (texture->getKind()) {
        case Texture::KIND_1D: desc = sliceView(gpu::ViewDimension::Texture1D, s.level, 0); break;
        case Texture::KIND_2D: desc = sliceView(gpu::ViewDimension::Texture2D, s.level, 0); break;
        case Texture::KIND_3D: {
            // One depth slice of one level; a slice the level does not
            // have gets no view.
            const u32 depth = s.level < 32 && (texture->getDepth() >> s.level) ? texture->getDepth() >> s.level : 1;
            if (s.slice >= depth) return;
            desc = sliceView(gpu::ViewDimension::Texture3D, s.level, s.slice);
            break;
        }
        case Texture::KIND_1D_ARRAY: desc = sliceView(gpu::ViewDimension::Texture1DArray, s.level, s.slice); break;
        case Texture::KIND_2D_ARRAY:
        case Texture::KIND_CUBE:
        case Texture::KIND_CUBE_ARRAY: desc = sliceView(gpu::ViewDimension::Texture2DArray, s.level, s.slice); break;
        case Texture::KIND_2D_MS: desc = sliceView(gpu::ViewDimension::Texture2DMS, 0, 0); break;
        case Texture::KIND_2D_MS_ARRAY: desc = sliceView(gpu::ViewDimension::Texture2DMSArray, 0, index); break;
        default: desc = sliceView(static_cast<gpu::ViewDimension>(0), s.level, 0); break;
    }
    desc.format = static_cast<gpu::Format>(mGPUFormat);
    sRender::checkResult(dev->createTargetView(texture->getHandle(), &desc, &mpHandle),
                         "IRender->getDevice()->CreateRenderTargetView(ptex->getHandle(),&rtvdesc,&mpHandle)"
                         "RenderTargetView::RenderTargetView()");
}

RenderTargetView::RenderTargetView(gpu::TargetView* view, u32 width, u32 height) : mpHandle(view) {
    if (view) {
        view->addRef();
        gpu::ViewDesc desc;
        view->getDesc(&desc);
        mGPUFormat = static_cast<u32>(desc.format);
    }
    sRender* render = sRender::getInstance();
    const bool srgb = render && render->mSRGBEnable;
    mSize = (width & 0xFFFF) | ((height & 0x7FFF) << 16) | (srgb ? 0x80000000u : 0);
    mMiscFlags = srgb ? 0x500000u : 0;
}

RenderTargetView::~RenderTargetView() {
    if (mpHandle) mpHandle->release();
}

// ---- DepthStencilView ----

DepthStencilView::DepthStencilView(Texture* texture, u32 index) : mpTexture(texture), mIndex(index) {
    if (!texture) return;
    const Subresource s = subresourceOf(texture, index);
    mWidth = static_cast<u16>(s.width);
    mHeight = static_cast<u16>(s.height);
    mMiscFlags = texture->getMiscFlags();
    mGPUFormat = texture->getGPUFormat();
    gpu::Device* dev = renderDevice();
    if (!dev || !texture->getDepthStencil()) return;
    gpu::ViewDesc desc;
    switch (texture->getKind()) {
        case Texture::KIND_1D: desc = sliceView(gpu::ViewDimension::Texture1D, s.level, 0); break;
        case Texture::KIND_2D: desc = sliceView(gpu::ViewDimension::Texture2D, s.level, 0); break;
        case Texture::KIND_1D_ARRAY: desc = sliceView(gpu::ViewDimension::Texture1DArray, s.level, s.slice); break;
        case Texture::KIND_2D_ARRAY: desc = sliceView(gpu::ViewDimension::Texture2DArray, s.level, s.slice); break;
        case Texture::KIND_2D_MS: desc = sliceView(gpu::ViewDimension::Texture2DMS, 0, 0); break;
        case Texture::KIND_2D_MS_ARRAY: desc = sliceView(gpu::ViewDimension::Texture2DMSArray, 0, index); break;
        default: desc = sliceView(static_cast<gpu::ViewDimension>(0), s.level, 0); break;
    }
    desc.format = gpu::Format::D24UnormS8Uint;
    sRender::checkResult(dev->createDepthView(texture->getDepthStencil(), &desc, &mpHandle),
                         "IRender->getDevice()->CreateDepthStencilView(ptex->getDepthStencil(),&dsvdesc,&mpHandle)"
                         "DepthStencilView::DepthStencilView()");
}

DepthStencilView::~DepthStencilView() {
    if (mpHandle) mpHandle->release();
}

}  // namespace nDraw
