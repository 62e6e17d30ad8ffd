#pragma once
// The texture maps of a grass field's colour pass, shared by both
// generations' drawing: the settings' maps and the point map, each bound
// with a word of the field block (0x2e6) that tells the programs whether it
// is there.

#include "engine/core/cResource.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"

namespace grassdraw {

constexpr u32 kFieldBlock = 0x2e6;

// The grass techniques of the shader package and the render-state bit of
// the fixed draws, the same for both generations.
constexpr u32 kMainTechnique = 0xc28e5ab7u;
constexpr u32 kShadowTechnique = 0x172f3ab8u;
constexpr u32 kFixedBit = 0x80000;  // render-state bit 19

// Blocks and parameters of the shader package.
enum : u32 {
    OBJ_TEXTURE_QUALITY = 0x2e5,
    OBJ_FIELD = kFieldBlock,
    OBJ_SETTING = 0x2e7,
    OBJ_CHAIN = 0x2e8,
    OBJ_QUAD = 0x2e9,
    OBJ_WAVE = 0x2ea,
    OBJ_CORNERS = 0x2eb,
    OBJ_CLUSTER = 0x2ec,
    OBJ_POINT_MAP = 0x2ed,
};

// P := entry Q.
inline void entry(cDraw* d, u32 p, u32 q) { d->bindDefault(p, q); }

template <class T>
T* boundState(const cDraw* d, u32 index) {
    return reinterpret_cast<T*>(d->getBinding(index).mValue);
}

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

// Copies the programs read from the field block in place of their own
// blocks (a program of the colour pass has no binding left for them): the
// point-map block's words 4-23 (mapping values 1-4 and the view's matrix)
// at words 32-51, and the flat blade's quad block (axis and four corners,
// 20 words) at words 52-71.
constexpr u32 kPointMapCopy = 32, kQuadCopy = 52;
inline void copyPointMapWords(cDraw* d, const f32* pointMap) {
    if (f32* b = d->writeConstantBlock(kFieldBlock, kQuadCopy + 20))
        for (u32 i = 0; i < 20; ++i) b[kPointMapCopy + i] = pointMap[4 + i];
}
inline void copyQuadWords(cDraw* d, const f32* quad) {
    if (f32* b = d->writeConstantBlock(kFieldBlock, kQuadCopy + 20))
        for (u32 i = 0; i < 20; ++i) b[kQuadCopy + i] = quad[i];
}

// Two more words of the field block: whether the programs take the scene
// shadow's term (a bound scene shadow may be left over from another draw,
// so the programs read it only where this word says the grass bound it),
// and the point map's shadow filter (0, or 1-5 by the filter parameter's
// choice).
enum ShadowWord : u32 { SHADOW_SCENE = 21, SHADOW_FILTER = 22 };

inline void setShadowWord(cDraw* d, ShadowWord word, f32 value) {
    if (f32* b = d->writeConstantBlock(kFieldBlock, 29)) b[word] = value;
}

// The scene's shadow of group `id` bound as the scene shadow for what the
// grass draws next (sScene::findShadow); true when there was one.
inline bool takeSceneShadow(cDraw* d, u32 id) {
    const sScene* scene = sScene::getInstance();
    const bool found = scene && scene->findShadow(d, id);
    setShadowWord(d, SHADOW_SCENE, found ? 1.0f : 0.0f);
    return found;
}

// The filter that the point map's filter parameter (0x68f) holds: 1-5 for
// its entries 0x691, 0x694, 0x97d, 0x97f and 0x981, 0 for any other.
constexpr u32 kShadowFilter = 0x68f;
inline u32 boundShadowFilter(const cDraw* d) {
    static constexpr u32 kEntries[5] = {0x691, 0x694, 0x97d, 0x97f, 0x981};
    const u32 entry = d->getBinding(kShadowFilter).mKey & 0xFFFu;
    for (u32 i = 0; i < 5; ++i)
        if (kEntries[i] == entry) return i + 1;
    return 0;
}

// The point-map pass's filter by `mPCFType`: 1-5 bind the filter
// parameter to its entry, other values leave it as it is; the field block
// then carries the filter the parameter holds.
inline void bindShadowFilter(cDraw* d, u32 pcfType) {
    static constexpr u32 kEntries[6] = {0, 0x691, 0x694, 0x97d, 0x97f, 0x981};
    if (pcfType >= 1 && pcfType <= 5) d->bindDefault(kShadowFilter, kEntries[pcfType]);
    setShadowWord(d, SHADOW_FILTER, static_cast<f32>(boundShadowFilter(d)));
}

// The scene's shadow for the colour pass. Its shadow target is the depth
// target of render-target set 31 of the draw's scene (none where the
// scene's table has no such set, as in every scene of this renderer), and
// the programs read no point map from it; the shadow itself comes as the
// scene shadow of the group the field casts in, which the programs take
// into their light.
inline void bindSceneShadow(cDraw* d, u32 group) {
    const nDraw::Scene* scene = d->getScene();
    nDraw::Texture* target = scene ? scene->getSetDepth(31) : nullptr;
    d->bindTexture(0x355, target);
    if (f32* b = d->writeConstantBlock(kFieldBlock, 29)) b[MAP_POINT] = 0.0f;
    takeSceneShadow(d, group);
}

}  // namespace grassdraw
