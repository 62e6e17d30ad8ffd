#pragma once
// The texture maps of a grass field's colour pass, shared by both
// generations' drawing: the settings' maps and the point map, each bound
// with a word of the field block (0x2e6) that tells the programs whether it
// is there.

#include "engine/core/cResource.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

namespace grassdraw {

constexpr u32 kFieldBlock = 0x2e6;

inline void bindResourceTexture(cDraw* d, u32 index, const cResource* texture) {
    const auto* t = texture && texture->isKindOf(&rTexture::DTI) ? static_cast<const rTexture*>(texture) : nullptr;
    d->bindTexture(index, t ? t->getTexture() : nullptr);
}

// Which maps the programs read, by their word of the field block (from word
// 16 on): the setting's albedo, mask and normal maps, the detail normal map,
// and the point map. The programs read white, a flat normal or no point map
// for a map that is not bound (an unbound texture unit may still hold
// another draw's texture).
enum MapWord : u32 { MAP_ALBEDO = 16, MAP_MASK = 17, MAP_NORMAL = 18, MAP_DETAIL_NORMAL = 19, MAP_POINT = 20 };

inline void markMap(cDraw* d, MapWord word, u32 index) {
    if (f32* b = d->writeConstantBlock(kFieldBlock, 29)) b[word] = d->getBinding(index).mValue != 0 ? 1.0f : 0.0f;
}

inline void bindMap(cDraw* d, MapWord word, const cResource* texture) {
    static constexpr u32 kIndex[4] = {0x3ae, 0x35e, 0x34e, 0x350};
    bindResourceTexture(d, kIndex[word - MAP_ALBEDO], texture);
    markMap(d, word, kIndex[word - MAP_ALBEDO]);
}

// The point map (or nothing) for the colour pass.
inline void bindPointMap(cDraw* d, nDraw::Texture* texture) {
    d->bindTexture(0x355, texture);
    markMap(d, MAP_POINT, 0x355);
}

}  // namespace grassdraw
