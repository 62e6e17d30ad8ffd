/*
 * Builds the colour, work and depth-stencil textures of spot maps (one square) and point maps (six
 * faces in a 3 by 2 atlas). The two ShadowMaps makers count what they make and share depth memory
 * through a slot that the first depth map fills. The two Targets makers take the textures to share
 * from the caller and pass each result through keepIfMade, so a texture the device failed to make
 * ends as null. In both families a null output pointer means that map is not wanted.
 */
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
    // The first call of a group passes null here and gets memory of its own; later calls pass the
    // texture kept in the slot.
    Texture* texture = new Texture(width, height, 1, 1, kDepthFormat, Texture::USAGE_DEPTH_STENCIL,
                                   readable ? Texture::MISC_DEPTH_READABLE : 0u, shared, nullptr);
    // The slot takes its own reference, so the texture outlives the release of the map returned
    // here. If addRef fails, the slot stays null and the next call tries again.
    if (!shared && texture->addRef()) shared = texture;
    return texture;
}

// Level count of a depth map that is sampled at reduced size: one level per
// halving down to 32 texels.
u32 levelsFor(u32 size) {
    // A size of 1024 is halved five times to reach 32, giving 6 levels; 32 or less gives 1.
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
        // The full level chain is made for a set whose shared square slot is still empty;
        // otherwise the map has one level.
        const u32 levels = (forSet && !shared[0]) ? levelsFor(size) : 1u;
        if (map) {
            *map = new Texture(size, size, levels, 1, kDepthFormat, Texture::USAGE_DEPTH_STENCIL,
                               Texture::MISC_DEPTH_READABLE, nullptr, nullptr);
            ++counters[forCache ? 3 : 0];
        }
        // Type 0 leaves *work and *depthStencil unwritten, so the caller must have initialised
        // them.
        return;
    }
    if (map) {
        *map = makeColour(size, size, type == 1 ? kVarianceFormat : kDepthMapFormat);
        // Cache maps count in slot 3, ordinary maps in slot 0.
        ++counters[forCache ? 3 : 0];
    }
    // Types above 1 get no work map, even when the caller asks for one.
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
    // Three faces across and two down: size 512 gives 1536 x 1024.
    const u32 width = size * 3;
    const u32 height = size * 2;
    const u32 format = type == 1 ? kVarianceFormat : kDepthMapFormat;
    if (map) {
        *map = makeColour(width, height, format);
        ++counters[forCache ? 3 : 0];
    }
    // Unlike the spot maker, this depends on the pointer alone and not on the type.
    if (work) {
        *work = makeColour(width, height, format);
        ++counters[1];
    }
    if (depthStencil) {
        *depthStencil = makeDepth(width, height, shared[1], false);
        ++counters[2];
    }
}

namespace {

constexpr u32 kMomentsFormat = 12;  // two 16-bit moments
constexpr u32 kDistanceFormat = 14;
constexpr u32 kTargetFlags = 0;  // plain targets: no encoding on output or input

Texture* makeTarget(u32 w, u32 h, u32 format, s32 usage, u32 flags, Texture* share) {
    return keepIfMade(new Texture(w, h, 1, 1, format, usage, flags, share, nullptr));
}

Texture* makeNamed(const char* owner, const char* name, u32 w, u32 h, u32 format, s32 usage, u32 flags) {
    return keepIfMade(new Texture(Texture::PoolDesc{owner, name, w, h, 1, 1, format, usage, flags}));
}

// The depth-stencil target of a colour map.
Texture* makeDepthTarget(const char* owner, u32 w, u32 h, bool cache, Texture* shareDepth, bool pooled) {
    // The cache flag wins over pooled. Both of these branches share shareDepth's memory, while the
    // named texture below ignores it.
    if (cache) return makeTarget(w, h, kDepthFormat, Texture::USAGE_DEPTH_STENCIL, 0x80, shareDepth);
    if (pooled) return makeTarget(w, h, kDepthFormat, Texture::USAGE_DEPTH_STENCIL, 0, shareDepth);
    return makeNamed(owner, "DepthStencil", w, h, kDepthFormat, Texture::USAGE_DEPTH_STENCIL, 0);
}

Texture* makeScratch(const char* owner, u32 w, u32 h, u32 format, u32 flags, Texture* shareColour, bool pooled) {
    // shareColour matters to the pooled branch alone.
    if (pooled) return makeTarget(w, h, format, Texture::USAGE_RENDER_TARGET, flags, shareColour);
    return makeNamed(owner, "TempTexture", w, h, format, Texture::USAGE_RENDER_TARGET, flags);
}

}  // namespace

void createShadowSquareTargets(u32 type, u32 size, Texture** map, Texture** scratch, Texture** depthStencil, bool cache,
                               Texture* shareColour, Texture* shareDepth, bool pooled) {
    static constexpr const char* kOwner = "uSpotShadow";
    if (type == 0) {
        // For type 0 the depth texture is the map itself, so the separate depth-stencil slot is
        // set to null and *scratch is left untouched.
        if (map) *map = makeTarget(size, size, kDepthFormat, Texture::USAGE_DEPTH_STENCIL, 0x80, shareDepth);
        if (depthStencil) *depthStencil = nullptr;
        return;
    }
    if (map) *map = makeTarget(size, size, kMomentsFormat, Texture::USAGE_RENDER_TARGET, kTargetFlags, shareColour);
    if (scratch && type == 1)
        *scratch = makeScratch(kOwner, size, size, kMomentsFormat, kTargetFlags, shareColour, pooled);
    if (depthStencil) *depthStencil = makeDepthTarget(kOwner, size, size, cache, shareDepth, pooled);
}

void createShadowAtlasTargets(u32 type, u32 size, Texture** map, Texture** scratch, Texture** depthStencil, bool cache,
                              Texture* shareColour, Texture* shareDepth, bool pooled) {
    static constexpr const char* kOwner = "uPointShadow";
    const u32 w = 3 * size, h = 2 * size;
    const u32 format = type == 1 ? kMomentsFormat : kDistanceFormat;
    const u32 flags = type == 1 ? kTargetFlags : 0u;
    if (map) *map = makeTarget(w, h, format, Texture::USAGE_RENDER_TARGET, flags, shareColour);
    if (scratch) *scratch = makeScratch(kOwner, w, h, format, flags, shareColour, pooled);
    if (depthStencil) *depthStencil = makeDepthTarget(kOwner, w, h, cache, shareDepth, pooled);
}

Texture* keepIfMade(Texture* texture) {
    // Either a handle or a depth-stencil is enough to count as made. Otherwise the reference is
    // released here, so callers must use the returned pointer and not the one they passed.
    if (texture && !texture->getHandle() && !texture->getDepthStencil()) {
        texture->release();
        return nullptr;
    }
    return texture;
}
