/*
 * Loads, makes and saves GPU render targets described by a 16-byte header, with nothing read past
 * it. Loading checks the header, turns its size into pixels against the current screen, stores
 * that as the nominal size and then has createTarget make the texture. Saving goes the other way,
 * from the nominal size and the live texture, so a target shrunk to fit the screen is written at
 * its shrunk size.
 */
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/texture/rTexture.h"
#include "platform/gpu/Format.h"

VX_DTI_DEFINE(rRenderTargetTexture, rTexture, 0);

namespace {

namespace gpu = platform::gpu;

// Counts the halvings until nothing is left, which is the longest mip chain a side allows: 1280
// takes 11 steps, 1 takes one and 0 takes none.
u32 chainLength(u32 size) {
    u32 n = 0;
    while (size) {
        ++n;
        size >>= 1;
    }
    return n;
}

// The render system's screen size (the default one without a system).
void screenSize(u32* width, u32* height) {
    const sRender* render = sRender::getInstance();
    *width = render ? render->mScreenSize.w : 1280;
    *height = render ? render->mScreenSize.h : 720;
}

// Whether a target of the format can be made (sRGB formats are made as
// their linear storage).
bool renderableFormat(u32 format) {
    if (format >= nDraw::Texture::kFormatCount) return false;
    gpu::Format device = nDraw::Texture::formatDeviceFormat(format);
    if (device == gpu::Format::Rgba8UnormSrgb) device = gpu::Format::Rgba8Unorm;
    if (device == gpu::Format::Bgra8UnormSrgb) device = gpu::Format::Bgra8Unorm;
    const gpu::FormatInfo& info = gpu::formatInfo(device);
    return device != gpu::Format::Unknown && info.renderable && !info.typeless;
}

// Whether a token of the upper-cased file name, split at '_', '-' and the
// digits, names a normal, parallax or displacement map.
bool isMapName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    char token[64];
    u32 n = 0;
    for (const char* p = name;; ++p) {
        const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        // The end of the string closes the last token just as a separator does, so a name ending
        // in NM still matches. "wall_nm_01" gives WALL, then NM, and returns true at the second
        // '_'.
        if (ch == 0 || std::strchr("_-0123456789", ch)) {
            token[n] = 0;
            if (n == 2 && (!std::strcmp(token, "NM") || !std::strcmp(token, "PM") || !std::strcmp(token, "DM")))
                return true;
            n = 0;
            if (ch == 0) return false;
            continue;
        }
        // Characters past 63 are dropped to leave room for the closing 0. A match needs exactly
        // two characters, so the cut cannot create one.
        if (n < sizeof token - 1) token[n++] = ch;
    }
}

void refuse(const char* path, const char* why) {
    std::fprintf(stderr, "rRenderTargetTexture: %s: %s; no target is made\n", path && *path ? path : "(stream)", why);
}

}  // namespace

rRenderTargetTexture::rRenderTargetTexture() { mAttr = 16; }

bool rRenderTargetTexture::load(VxStream* stream) {
    u32 words[3];
    if (!readHeader(stream, kMagic, words) || (words[0] & 0xFFFF) != kVersion || !(words[2] & kRenderTargetBit)) {
        refuse(mPath, "not an RTX file of this version and a render target");
        return false;
    }
    const u32 kind = words[0] >> 28;
    u32 levels = words[1] & 0x3F;
    u32 width = (words[1] >> 6) & 0x1FFF, height = (words[1] >> 19) & 0x1FFF;
    const u32 format = (words[2] >> 8) & 0xFF;
    const bool relative = (words[2] & kScreenRelativeBit) != 0;
    u32 sw = 0, sh = 0;
    screenSize(&sw, &sh);
    if (relative) {
        // The stored side counts 4096ths of the screen: 2048 on a 1280-wide screen gives 640. The
        // 13-bit field ends at 8191, just under twice the screen.
        width = static_cast<u32>(static_cast<f64>(width) / 4096.0 * sw);
        height = static_cast<u32>(static_cast<f64>(height) / 4096.0 * sh);
        // A fraction too small for a pixel still makes one.
        if (width == 0) width = 1;
        if (height == 0) height = 1;
    } else {
        if (width == 0 || height == 0) {
            refuse(mPath, "a size of 0");
            return false;
        }
        // Halved until it fits the screen, one level fewer each time; never
        // below 1 x 1 and one level (a screen of 0 would never fit).
        while ((width > sw || height > sh) && (width > 1 || height > 1)) {
            // On a 1280 x 720 screen, 2048 x 2048 with 3 levels becomes 1024 x 1024 with 2, then
            // 512 x 512 with 1. Both sides halve even if only one is too large, which roughly
            // keeps the proportions until a side reaches 1.
            width = width > 1 ? width >> 1 : 1;
            height = height > 1 ? height >> 1 : 1;
            if (levels > 1) --levels;
        }
    }
    // save works from the nominal size, so this has to be the final pixel size and not the one in
    // the file.
    setNominalSize(width, height, 0);
    return createTarget(kind, width, height, levels, format, relative);
}

// Makes the texture and hands it to setTexture, which releases the former one. An unknown kind
// also clears the texture, while the later refusal leaves the former one in place.
bool rRenderTargetTexture::createTarget(u32 kind, u32 width, u32 height, u32 levels, u32 format, bool screenRelative) {
    u32 misc = screenRelative ? nDraw::Texture::MISC_SCREEN_RELATIVE : 0;
    if (kind != 1 && kind != 2 && kind != 6) {
        refuse(mPath, "an unknown kind");
        setTexture(nullptr);
        return false;
    }
    // For a map name the caller's format is replaced before renderableFormat runs, so the test
    // below judges the format actually used.
    if (kind == 2 && isMapName(mPath)) {
        format = 7;
        misc |= 0xB0F000;
    }
    // Kind 6 is square: width stands for both sides, and height is not looked at here or in the
    // constructor call.
    const u32 h = kind == 6 ? width : height;
    if (width == 0 || h == 0 || width > kMaxSize || h > kMaxSize || levels > chainLength(width > h ? width : h) ||
        !renderableFormat(format)) {
        refuse(mPath, "a target the device cannot make");
        return false;
    }
    nDraw::Texture* made = nullptr;
    if (kind == 6)
        made = new nDraw::Texture(width, width, levels, 6, format, nDraw::Buffer::USAGE_RENDER_TARGET, 0x408008,
                                  nullptr, nullptr);
    else
        made = new nDraw::Texture(width, height, levels, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, misc, nullptr,
                                  nullptr);
    setTexture(made);
    return true;
}

bool rRenderTargetTexture::save(VxStream* stream) {
    const nDraw::Texture* t = mpTexture;
    if (!t || !stream) return false;
    const bool relative = (t->getMiscFlags() & nDraw::Texture::MISC_SCREEN_RELATIVE) != 0;
    u32 width = mNominalWidth, height = mNominalHeight;
    if (relative) {
        u32 sw = 0, sh = 0;
        screenSize(&sw, &sh);
        if (sw == 0 || sh == 0) return false;
        // Inverse of the scaling in load: 640 on a 1280-wide screen is written as 2048 again.
        width = static_cast<u32>(static_cast<f64>(mNominalWidth) / sw * 4096.0);
        height = static_cast<u32>(static_cast<f64>(mNominalHeight) / sh * 4096.0);
    }
    // A size its 13-bit field cannot hold is not written cut.
    if (width > 0x1FFF || height > 0x1FFF) return false;
    const u32 a = kVersion | (t->getKind() << 28);
    // Width and height go in unmasked and rely on the 13-bit test above; a larger width would
    // spill into the bits of the height.
    const u32 b = (t->getLevelCount() & 0x3F) | (width << 6) | (height << 19);
    const u32 c = (relative ? kScreenRelativeBit : 0) |
        (t->getUsageType() == nDraw::Buffer::USAGE_RENDER_TARGET ? kRenderTargetBit : 0) |
        ((mNominalDepth & 0x1FFF) << 16) | (t->getArrayCount() & 0xFF) | ((t->getFormat() & 0xFF) << 8);
    u8 out[16];
    writeLE32(out, kMagic);
    writeLE32(out + 4, a);
    writeLE32(out + 8, b);
    writeLE32(out + 12, c);
    return stream->write(out, 16) == 16;
}
