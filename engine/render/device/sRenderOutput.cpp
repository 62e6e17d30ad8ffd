// The full-screen passes of the render system: the screen quad, each
// display's output from the primary scene's image, the mip-chain builder for
// render textures and the frame cache.

#include <cstring>

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Format.h"

namespace {

constexpr u32 kScreenTechnique = 2694;
constexpr u32 kScreenFormat = 0xABEE5001u;
constexpr u32 kTriangleStrip = 4;
constexpr u32 kSourceTexture = 790;
constexpr u32 kColourFunction = 997;
constexpr u32 kGammaCopy = 998;
constexpr u32 kLevelBlock = 356;
constexpr u32 kGammaBlock = 451;
constexpr u32 kClearSelect = 457;
constexpr u32 kClearOn = 361;
constexpr u32 kClearOff = 360;
constexpr u32 kRasterCache = 447;
constexpr u32 kRasterShow = 431;
constexpr f32 kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void screenPass(cDraw* d, u32 pass) {
    d->setTechnique(cDraw::shaderObjectId(kScreenTechnique) | kScreenTechnique, pass);
}

void writeQuad(cDraw* d, f32 l, f32 t, f32 r, f32 b, f32 u0, f32 v0, f32 u1, f32 v1) {
    d->commitState();
    if (auto* v = static_cast<f32*>(d->allocVertexData(4, 16))) {
        const f32 q[16] = {l, t, u0, v0, l, b, u0, v1, r, t, u1, v0, r, b, u1, v1};
        std::memcpy(v, q, sizeof q);
    }
    d->endDraw();
}

}  // namespace

void sRender::screenQuadCorners(const s32 target[4], u32 backWidth, u32 backHeight, f32 out[4]) {
    out[0] = -1.0f;
    out[1] = 1.0f;
    out[2] = 1.0f;
    out[3] = -1.0f;
    if (!backWidth || !backHeight) return;
    const f32 bw = static_cast<f32>(backWidth), bh = static_cast<f32>(backHeight);
    out[0] = 2.0f * static_cast<f32>(target[0]) / bw - 1.0f;
    out[2] = out[0] + 2.0f * static_cast<f32>(target[2] - target[0]) / bw;
    out[1] = 1.0f - 2.0f * static_cast<f32>(target[1]) / bh;
    out[3] = out[1] - 2.0f * static_cast<f32>(target[3] - target[1]) / bh;
}

void sRender::drawFullScreen(cDraw* d, const s32 target[4], const s32 source[4], u32 width, u32 height, u32, bool whole,
                             bool overwrites) {
    if (!d || !target || !source) return;
    f32 l = -1.0f, r = 1.0f, t = 1.0f, b = -1.0f;
    if (whole) {
        const s32 all[4] = {0, 0, static_cast<s32>(mBackBufferSize.w), static_cast<s32>(mBackBufferSize.h)};
        d->setViewport(all);
        d->bindDefault(kClearSelect, kClearOn);
        // A quad over the whole back buffer that overwrites what it covers
        // leaves nothing of the clear: a full-screen pass saved (the
        // letter-boxed screen still clears its bars).
        const bool covered =
            overwrites && target[0] <= 0 && target[1] <= 0 && target[2] >= all[2] && target[3] >= all[3];
        if (!covered) d->clear(0xF, kZero, 1.0f, 0);
        f32 c[4];
        screenQuadCorners(target, mBackBufferSize.w, mBackBufferSize.h, c);
        l = c[0];
        t = c[1];
        r = c[2];
        b = c[3];
    } else {
        d->setViewport(target);
    }
    d->setVertexFormat(0, kScreenFormat);
    d->setPrimitive(kTriangleStrip);
    const f32 w = width ? static_cast<f32>(width) : 1.0f, h = height ? static_cast<f32>(height) : 1.0f;
    writeQuad(d, l, t, r, b, static_cast<f32>(source[0]) / w, static_cast<f32>(source[1]) / h,
              static_cast<f32>(source[2]) / w, static_cast<f32>(source[3]) / h);
    if (whole) d->bindDefault(kClearSelect, kClearOff);
}

void sRender::drawDisplayOutput(cDraw* d, u32 display) {
    if (!d || display >= mDisplayNum) return;
    d->setRenderTarget(mDisplay[display].pBackBuffer, nullptr, 0);
    d->mSortWord |= ~0x1Fu;
    nDraw::Texture* image = mpPrimaryScene ? mpPrimaryScene->getSetResolve(24) : nullptr;
    if (!image && mpPrimaryScene) image = mpPrimaryScene->getSetTexture(24, 0);
    d->bindTexture(kSourceTexture, image);
    d->setFunction(kColourFunction, 0);
    bool plain = true;
    if (!mFullScreen) {
        const f32 exponent = mGamma != 0.0f ? 1.0f / mGamma : 1.0f;
        if (f32* block = d->writeConstantBlock(kGammaBlock)) block[0] = exponent;
        // The colour raised to 1 is the colour: the plain copy draws the
        // same without a power a channel.
        if (mSRGBEnable && exponent != 1.0f) {
            d->setFunction(kColourFunction, cDraw::shaderObjectId(kGammaCopy) | kGammaCopy);
            plain = false;
        }
    }
    screenPass(d, 0);
    d->useBlendObject(cDraw::OBJ_BLEND_ALL);
    const s32 present[4] = {mPresentRect.left, mPresentRect.top, mPresentRect.right, mPresentRect.bottom};
    const s32 screen[4] = {0, 0, static_cast<s32>(mScreenSize.w), static_cast<s32>(mScreenSize.h)};
    // With its blend state, the copy of an image writes every channel as
    // the image holds it, unless an alpha test left on drops pixels; without
    // an image it reads what no texture holds. In either case the clear
    // stays.
    const bool overwrites = image && !(d->getState().shaderKey & cDraw::KEY_ROP_TEST);
    // The plain copy of an image of the back buffer's own size and format
    // onto the whole of it reads each texel at its centre and writes it as
    // it is: the device copies it instead, without a shaded pass.
    if (plain && overwrites && copiesWhole(image, mDisplay[display].pBackBuffer, present) &&
        d->copyTextureToTarget(image))
        return;
    drawFullScreen(d, present, screen, mScreenSize.w, mScreenSize.h, 0, true, overwrites);
}

bool sRender::copiesWhole(const nDraw::Texture* image, const nDraw::RenderTargetView* target,
                          const s32 present[4]) const {
    if (!image || !target || target->getTexture() || !target->getHandle()) return false;
    // The pass writes a back buffer without an encode of its own (its view
    // has no texture of the renderer's), so a view and buffer of the plain
    // format take the bytes as the shader gives them; an sRGB one would
    // encode them.
    platform::gpu::Texture* buffer = target->getHandle()->texture();
    if (!buffer || static_cast<platform::gpu::Format>(target->getGPUFormat()) != platform::gpu::Format::Rgba8Unorm)
        return false;
    platform::gpu::TextureDesc desc;
    buffer->getDesc(&desc);
    if (desc.format != platform::gpu::Format::Rgba8Unorm || desc.sampleCount > 1) return false;
    // The image is read as it is stored, in the plain format too (a render
    // target of an sRGB format is stored and read plain): the copy takes its
    // bytes as the pass would read them.
    platform::gpu::ShaderView* read = image->getShaderView();
    platform::gpu::Texture* stored = image->getHandle();
    if (!read || !stored) return false;
    platform::gpu::ViewDesc view;
    read->getDesc(&view);
    platform::gpu::TextureDesc source;
    stored->getDesc(&source);
    if (view.format != platform::gpu::Format::Rgba8Unorm || source.format != platform::gpu::Format::Rgba8Unorm ||
        source.sampleCount > 1)
        return false;
    const u32 w = target->getWidth(), h = target->getHeight();
    // One level (the pass reads the level its block names), one sample,
    // the target's format and size, placed at its origin over the whole.
    return desc.width == w && desc.height == h && image->getLevelCount() == 1 && source.width == w &&
        source.height == h && image->getWidth() == w && image->getHeight() == h && mBackBufferSize.w == w &&
        mBackBufferSize.h == h && present[0] == 0 && present[1] == 0 && present[2] == static_cast<s32>(w) &&
        present[3] == static_cast<s32>(h);
}

void sRender::bindOutputSet(cDraw* d) {
    if (!d || !mpPrimaryScene) return;
    d->setRenderTarget(mpPrimaryScene->getTargetTexture(24, 0), mpPrimaryScene->getDepthTarget(24), 0);
}

void sRender::copySceneOutput(cDraw* d) {
    if (!d || !mpPrimaryScene) return;
    nDraw::Texture* output = mpPrimaryScene->getSetResolve(24);
    const nDraw::RenderTargetView* current = d->getState().renderState.colour[0];
    const nDraw::Texture* target = current ? current->getTexture() : nullptr;
    if (!output || !target || target == output || target->getHandle() == output->getHandle()) return;
    d->copyTargetToTexture(output, 0, 0);
}

void sRender::copyTexture(cDraw* d, nDraw::Texture* texture, nDraw::Texture* work, u32 function, bool clearLast, u32) {
    if (!d || !texture) return;
    screenPass(d, 0);
    d->useBlendObject(cDraw::OBJ_BLEND_ALL);
    d->setVertexFormat(0, kScreenFormat);
    d->setPrimitive(kTriangleStrip);
    const u32 levels = texture->getLevelCount();
    for (u32 level = 1; level < levels; ++level) {
        const u32 w = texture->getWidth() >> level, h = texture->getHeight() >> level;
        const s32 rect[4] = {0, 0, static_cast<s32>(w ? w : 1), static_cast<s32>(h ? h : 1)};
        nDraw::RenderTargetView* levelView = texture->getRenderTargetView(level);
        d->setRenderTarget(work ? work->getRenderTargetView(0) : levelView, nullptr, 0);
        d->setViewport(rect);
        if (clearLast && rect[2] == 1 && rect[3] == 1) {
            d->clear(0xF, kWhite, 1.0f, 0);
            continue;
        }
        if (f32* block = d->writeConstantBlock(kLevelBlock)) block[0] = static_cast<f32>(level - 1);
        d->setFunction(kColourFunction, function);
        // The source is read through a view of level - 1 alone, so the
        // level drawn into is never read by the same draw (a level past the
        // view's one reads that one).
        nDraw::Texture* source = texture->getLevelTexture(level - 1);
        if (source) texture->markUsed();
        d->bindTexture(kSourceTexture, source ? source : texture);
        writeQuad(d, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        if (work) {
            d->setRenderTarget(levelView, nullptr, 0);
            d->setFunction(kColourFunction, 0);
            d->bindTexture(kSourceTexture, work);
            writeQuad(d, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        }
    }
}

void sRender::captureFrameCache(cDraw* d) {
    if (!d || mFrameCacheState != 1 || !mpFrameCacheBuffer) return;
    mFrameCacheState = 2;
    // A device copy needs a format of the cache's group and its size; a
    // scene image of another (an HDR target) reaches the cache through the
    // quad below alone.
    const nDraw::RenderTargetView* current = d->getState().renderState.colour[0];
    const nDraw::Texture* image = current ? current->getTexture() : nullptr;
    if (image &&
        platform::gpu::copyFormatsFit(nDraw::Texture::formatDeviceFormat(image->getFormat()),
                                      nDraw::Texture::formatDeviceFormat(mpFrameCacheBuffer->getFormat())) &&
        image->getWidth() == mpFrameCacheBuffer->getWidth() && image->getHeight() == mpFrameCacheBuffer->getHeight())
        d->copyTargetToTexture(mpFrameCacheBuffer, 0, 0);
    if (!d->pushState(false)) return;
    d->setRenderTarget(mpFrameCacheBuffer->getRenderTargetView(0), nullptr, 0);
    d->bindTexture(kSourceTexture, mpPrimaryScene ? mpPrimaryScene->getSetTexture(24, 0) : nullptr);
    d->useBlendObject(cDraw::OBJ_BLEND_ALL);
    d->useDepthStencilObject(cDraw::OBJ_DEPTH_SCREEN);
    d->useRasterizerObject(kRasterCache);
    d->setFunction(kColourFunction, 0);
    screenPass(d, 0);
    const s32 screen[4] = {0, 0, static_cast<s32>(mScreenSize.w), static_cast<s32>(mScreenSize.h)};
    drawFullScreen(d, screen, screen, mScreenSize.w, mScreenSize.h, 0, false);
    d->popState(false);
}

void sRender::drawFrameCache(cDraw* d, const s32 target[4], const s32 source[4]) {
    if (!d || mFrameCacheState != 2 || !mpFrameCacheBuffer) return;
    d->setFunction(kColourFunction, 0);
    screenPass(d, 0);
    d->useDepthStencilObject(cDraw::OBJ_DEPTH_SCREEN);
    d->useRasterizerObject(kRasterShow);
    d->bindTexture(kSourceTexture, mpFrameCacheBuffer);
    const s32 screen[4] = {0, 0, static_cast<s32>(mScreenSize.w), static_cast<s32>(mScreenSize.h)};
    drawFullScreen(d, target ? target : screen, source ? source : screen, mScreenSize.w, mScreenSize.h, 0, false);
}
