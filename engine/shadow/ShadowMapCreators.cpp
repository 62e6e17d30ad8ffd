#include "engine/shadow/ShadowMapCreators.h"

#include "engine/render/device/Texture.h"

namespace {

using nDraw::Texture;

// Engine format codes.
constexpr u32 kDepthFormat = 15;  // 24-bit depth, 8-bit stencil storage
constexpr u32 kDepthMapFormat = 14;  // one 32-bit float: depth
constexpr u32 kVarianceFormat = 5;  // two 32-bit floats: depth and its square

Texture* makeColour(u32 width, u32 height, u32 format) {
    return new Texture(width, height, 1, 1, format, Texture::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
}

// A depth-stencil map, sharing the device memory of the group's one of
// the same shape when there is one.
Texture* makeDepth(u32 width, u32 height, Texture*& shared, bool readable) {
    Texture* texture = new Texture(width, height, 1, 1, kDepthFormat, Texture::USAGE_DEPTH_STENCIL,
                                   readable ? Texture::MISC_DEPTH_READABLE : 0u, shared, nullptr);
    if (!shared && texture->addRef()) shared = texture;
    return texture;
}

// Level count of a depth map that is sampled at reduced size: one level per
// halving down to 32 texels.
u32 levelsFor(u32 size) {
    u32 levels = 1;
    while (size > 32) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace

void createSpotShadowMaps(u32 type, u32 size, Texture** map, Texture** work, Texture** depthStencil, bool forCache,
                          Texture* shared[2], u32 counters[4], bool forSet) {
    if (type == 0) {
        const u32 levels = (forSet && !shared[0]) ? levelsFor(size) : 1u;
        if (map) {
            *map = new Texture(size, size, levels, 1, kDepthFormat, Texture::USAGE_DEPTH_STENCIL,
                               Texture::MISC_DEPTH_READABLE, nullptr, nullptr);
            ++counters[forCache ? 3 : 0];
        }
        return;
    }
    if (map) {
        *map = makeColour(size, size, type == 1 ? kVarianceFormat : kDepthMapFormat);
        ++counters[forCache ? 3 : 0];
    }
    if (type == 1 && work) {
        *work = makeColour(size, size, kVarianceFormat);
        ++counters[1];
    }
    if (depthStencil) {
        *depthStencil = makeDepth(size, size, shared[0], false);
        ++counters[2];
    }
}

void createPointShadowMaps(u32 type, u32 size, Texture** map, Texture** work, Texture** depthStencil, bool forCache,
                           Texture* shared[2], u32 counters[4], bool) {
    const u32 width = size * 3;
    const u32 height = size * 2;
    const u32 format = type == 1 ? kVarianceFormat : kDepthMapFormat;
    if (map) {
        *map = makeColour(width, height, format);
        ++counters[forCache ? 3 : 0];
    }
    if (work) {
        *work = makeColour(width, height, format);
        ++counters[1];
    }
    if (depthStencil) {
        *depthStencil = makeDepth(width, height, shared[1], false);
        ++counters[2];
    }
}
