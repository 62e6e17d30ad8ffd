#pragma once
// Render-target and depth-stencil views of one subresource of a texture
// (view index i: level i mod level count, slice i / level count), and the
// render-target view that wraps a swap chain's back buffer. A view holds no
// reference on its texture.

#include "engine/render/device/Resource.h"

namespace platform::gpu {
class TargetView;
class DepthView;
}  // namespace platform::gpu

namespace nDraw {

class Texture;

class RenderTargetView : public Resource {
    VX_DTI_DECLARE(RenderTargetView)

public:
    // A view without a device view.
    RenderTargetView() = default;
    // The texture's subresource `index`, in the texture's device format.
    RenderTargetView(Texture* texture, u32 index);
    // Wraps a device view (a back buffer's) of width x height, with a
    // reference of its own; sRGB and encode mode 5 when the render system's
    // sRGB output is on.
    RenderTargetView(platform::gpu::TargetView* view, u32 width, u32 height);
    ~RenderTargetView() override;

    platform::gpu::TargetView* getHandle() const { return mpHandle; }
    Texture* getTexture() const { return mpTexture; }
    u32 getWidth() const { return mSize & 0xFFFF; }
    u32 getHeight() const { return (mSize >> 16) & 0x7FFF; }
    bool isSRGB() const { return (mSize & 0x80000000u) != 0; }
    u32 getIndex() const { return mIndex; }
    u32 getMiscFlags() const { return mMiscFlags; }
    u32 getGPUFormat() const { return mGPUFormat; }

private:
    Texture* mpTexture = nullptr;
    platform::gpu::TargetView* mpHandle = nullptr;
    // Bits 0-15 width, 16-30 height, 31 sRGB.
    u32 mSize = 0;
    u32 mIndex = 0;
    u32 mMiscFlags = 0;
    u32 mGPUFormat = 0;
};

class DepthStencilView : public Resource {
    VX_DTI_DECLARE(DepthStencilView)

public:
    DepthStencilView() = default;
    // The subresource `index` of the texture's depth texture, as
    // D24_UNORM_S8_UINT. 3D and cube textures have no depth views: the
    // device refuses the request.
    DepthStencilView(Texture* texture, u32 index);
    ~DepthStencilView() override;

    platform::gpu::DepthView* getHandle() const { return mpHandle; }
    Texture* getTexture() const { return mpTexture; }
    u32 getWidth() const { return mWidth; }
    u32 getHeight() const { return mHeight; }
    u32 getIndex() const { return mIndex; }
    u32 getMiscFlags() const { return mMiscFlags; }
    u32 getGPUFormat() const { return mGPUFormat; }

private:
    Texture* mpTexture = nullptr;
    platform::gpu::DepthView* mpHandle = nullptr;
    u16 mWidth = 0;
    u16 mHeight = 0;
    u32 mIndex = 0;
    u32 mMiscFlags = 0;
    u32 mGPUFormat = 0;
};

}  // namespace nDraw
