// The draw state of a primitive batch: choices made from the header (kind,
// blend mode) and the flags word, and the output-merger state and alpha
// test written into the recorder.

#include <cstring>
#include <initializer_list>

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/FogSlots.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"

namespace nPrim {

// Kinds 8 to 15 use technique 2735 with variant 0, and every other kind uses 2734, where the
// variant separates 17 and 18 (1) and 19 and 20 (2) from the rest (0). The variant is written on
// both paths, so the pointer must not be null.
u32 techniqueOf(u32 kind, u32* variant) {
    if (kind >= 8 && kind <= 15) {
        *variant = 0;
        return 2735;
    }
    *variant = kind == 17 || kind == 18 ? 1 : kind == 19 || kind == 20 ? 2 : 0;
    return 2734;
}

// The first matching test wins, so the order is a priority list. With bits 0, 21 and 10 set the
// answer is 12; with bits 0, 24 and 25 it is 10.
u32 lightingModeOf(u32 flags, bool parallax) {
    auto bit = [flags](u32 b) { return (flags >> b & 1u) != 0; };
    if (bit(19)) return 7;
    if (bit(5) || bit(31)) return 1;
    // With parallax switched off, bit 11 still ends the search: the answer is 0, and lower bits
    // such as 10 or 9 are not looked at.
    if (bit(11)) return parallax ? 5 : 0;
    // The pair has to be tested before either bit alone, or bit 0 would answer 3, 10 or 11 and
    // mode 12 could not be reached.
    if (bit(0) && bit(21)) return 12;
    if (bit(0)) return bit(24) ? 10 : bit(25) ? 11 : 3;
    if (bit(21)) return 9;
    if (bit(10)) return 4;
    if (bit(20)) return 8;
    if (bit(9)) return 2;
    return 0;
}

// The kind and flags bit 12 can rule fog out before anything else counts. The vertex-lit modes (3
// and 9 to 12) then take class 2 whatever the blend, and only the remaining modes are classed by
// blend mode.
u32 fogClassOf(u32 kind, u32 flags, u32 lighting, u32 blend) {
    if ((kind >= 8 && kind <= 15) || (flags & 1u << 12)) return 0;
    if (lighting == 3 || (lighting >= 9 && lighting <= 12)) return 2;
    // Modes 17 to 33 are the alternate bank of 0 to 16 and share their classes: 22 becomes 5,
    // which is class 2. A mode of 34 or more is not folded and ends in the default, class 0.
    const u32 m = blend >= 17 && blend <= 33 ? blend - 17 : blend;
    switch (m) {
        case 0:
        case 5:
        case 6: return 2;
        case 1:
        case 10:
        case 11:
        case 16: return 1;
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
        case 12:
        case 13:
        case 14:
        case 15: return 3;
        default: return 0;
    }
}

// The pair switch's colour-fog variants follow the fog colour switch's
// (1223-1228) in the same order; the scattering fog's pair is 1238, the
// sky's fog binds its one program to both switches.
u32 fogCodeOf(u32 pairVariant) {
    // Variants 1231 to 1236 map in order to codes 1 to 6, so 1233 gives 3. The codes and the
    // variants have to keep the same order for this subtraction to hold.
    constexpr u32 kColourPairFirst = 1231, kScatterPair = 1238;
    if (pairVariant >= kColourPairFirst && pairVariant < kColourPairFirst + FOG_COLOUR_LAST)
        return FOG_COLOUR_FIRST + (pairVariant - kColourPairFirst);
    if (pairVariant == kScatterPair) return FOG_SCATTER;
    if (pairVariant == nFogSlots::kSkyFogObject) return FOG_SKY;
    return FOG_NONE;
}

// 1981 and 1982 are the variants selectFog binds for fog classes 2 and 3. A variant not listed
// here reads as plain.
u32 fogBlendCodeOf(u32 blendVariant) {
    switch (blendVariant) {
        case nFogSlots::kDiffuseBlend: return FOG_BLEND_DIFFUSE;
        case 1981: return FOG_BLEND_SOLID;
        case 1982: return FOG_BLEND_WHITE;
        default: return FOG_BLEND_PLAIN;
    }
}

// Flags bit 22 matters only to kinds 4 and 20. The answer 0 makes selectKindSwitches leave the
// bound vertex format alone.
u32 vertexFormatOf(u32 kind, u32 flags) {
    const bool b22 = (flags & 1u << 22) != 0;
    switch (kind) {
        case 3:
        case 19:
        case 9:
        case 11: return 71;
        case 1:  // a line's pairs carry a ribbon's words
        case 2:
        case 10: return 70;
        case 4:
        case 20: return b22 ? 68 : 69;
        case 13: return 68;
        case 17: return 66;
        case 18: return 67;
        default: return 0;  // unchanged
    }
}

// A flag that asks for a parameter the set does not carry selects the
// base variant rather than reading through a null pointer.
u32 switch2201Of(u32 flags, const ParamSet* params) {
    if (!(flags & 1u << 23) || !params || !params->mParam[4]) return 2201;
    // Word 10 of parameter 4 selects a program variant by its low four bits and is not copied to
    // block 646; values other than 1 and 2 take the base variant.
    const u32 v = static_cast<const u32*>(params->mParam[4])[10] & 15u;
    return v == 1 ? 2202 : v == 2 ? 2203 : 2201;
}

// Bit 29 wins when both bits are set. The sign of word 2 of parameter 6 then picks within the
// group: for bit 29, zero gives 1975, negative 1976 and positive 1977; for bit 30 alone, 1978 to
// 1980.
u32 switch1974Of(u32 flags, const ParamSet* params) {
    const bool b29 = (flags & 1u << 29) != 0, b30 = (flags & 1u << 30) != 0;
    if ((!b29 && !b30) || !params || !params->mParam[6]) return 1974;
    const s32 w = static_cast<const s32*>(params->mParam[6])[2];
    const u32 base = b29 ? 1975 : 1978;
    return w == 0 ? base : w < 0 ? base + 1 : base + 2;
}

// Bits 3 and 4 choose the row, and bit 13 moves to the stencil table only for functions 0 and 1.
// Bits 3 and 13 with function 1 give row 2 and object 658; with function 2 they give the plain
// 422. setDepthStencilState repeats this stencil condition for the reference, so the two must
// change together.
u32 depthStencilOf(u32 flags, s32 stencilFunc) {
    static constexpr u32 kPlain[4] = {425, 423, 422, 426};  // by bit 3 << 1 | bit 4
    static constexpr u32 kStencil[4][2] = {{659, 660}, {663, 664}, {657, 658}, {661, 662}};
    const u32 row = (flags >> 3 & 1u) << 1 | (flags >> 4 & 1u);
    if ((flags & 1u << 13) && (stencilFunc == 0 || stencilFunc == 1)) return kStencil[row][stencilFunc];
    return kPlain[row];
}

}  // namespace nPrim

namespace {
// Switch S <- V: binds V's default to S unless S already holds it.
void selectSwitch(cDraw* draw, u32 slot, u32 variant) {
    const sShader2* sh = sShader2::getInstance();
    // Without a shader system, or with an index past the object table, the binding stays as it
    // was. This check also guards the array read below.
    if (!sh || slot >= sShader2::kMaxObjects || variant >= sShader2::kMaxObjects) return;
    // Comparing the bound values skips the recorder call when consecutive batches agree, which is
    // why callers can set their switches for every batch.
    if (draw->getBinding(slot).mValue == sh->getDefaults()[variant].mValue) return;
    // A variant equal to its slot means the slot's own default, which is passed as 0 instead of an
    // object id.
    draw->setFunction(slot, variant == slot ? 0 : sh->getObjectId(variant));
}

// Reads an object's bound value as a state pointer. Nothing checks the type, so the caller must
// name an object that holds a T; the result can be null and is tested before use.
template <class T>
T* boundState(const cDraw* draw, u32 index) {
    return reinterpret_cast<T*>(draw->getBinding(index).mValue);
}
}  // namespace

namespace {
constexpr u32 bit(u32 flags, u32 b) { return flags >> b & 1u; }

// Objects the batches address.
constexpr u32 kBaseTexture = 790;
// The second to fourth textures are bound for each batch by its state entry, while the scene depth
// and scene colour below are bound once by beginChunk.
constexpr u32 kSecondTexture = 903;
constexpr u32 kThirdTexture = 904;
constexpr u32 kFourthTexture = 906;
constexpr u32 kSceneDepth = 902;
constexpr u32 kSceneTexture = 905;
// Blocks 640, 642 and 643 are filled once a chunk by beginChunk; 641 is filled for each batch that
// has a base texture.
constexpr u32 kBlockScreen = 640;
constexpr u32 kBlockBaseTexture = 641;
constexpr u32 kBlockScene = 642;
constexpr u32 kBlockTess = 643;
// The base texture switch's variant that reads at the texel centres.
constexpr u32 kBaseTexel = 1921;

// Null is compared like any other texture, so a null argument clears a slot that still holds one.
void bindTextureIfNew(cDraw* draw, u32 index, nDraw::Texture* texture) {
    if (draw->getBinding(index).mValue != reinterpret_cast<uintptr_t>(texture)) draw->bindTexture(index, texture);
}

nDraw::Texture* holderTexture(const void* source) {
    return source ? static_cast<const nPrim::TextureHolder*>(source)->mpTexture : nullptr;
}

// Writes `n` words of a block from `words` (null: from `otherwise`, null
// again: zeros), starting at word `at`.
void putWords(f32* block, u32 at, const void* words, u32 n, const f32* otherwise = nullptr) {
    // Given words are copied as raw bits, so an integer reaches the block unconverted and the
    // source needs no alignment. The fallback values are used only when there are no words at all.
    for (u32 i = 0; i < n; ++i) {
        if (words)
            std::memcpy(&block[at + i], static_cast<const u8*>(words) + 4 * i, 4);
        else
            block[at + i] = otherwise ? otherwise[i] : 0.0f;
    }
}

// Callers must test for null first: an offset from null would no longer be null, and putWords
// would read from it.
const void* word(const void* words, u32 i) { return static_cast<const u8*>(words) + 4 * i; }
}  // namespace

// The order matters. The lighting mode feeds the fog class and the texture switches, and the
// texture switches replace some of the variants the lighting step has just chosen, so they have to
// follow it.
u32 sPrimitive::selectShaders(cDraw* draw, u32 header, u32 flags, nPrim::ParamCache* cache,
                              const nPrim::ParamSet* params) {
    const u32 kind = header & 31u;
    // This is the mode as recorded, without the shift to the alternate bank that blendIndex adds;
    // fogClassOf gives both banks the same class.
    const u32 blend = header >> 5 & 0x7FFu;
    selectTechnique(draw, kind);
    const u32 lighting = selectLightingMode(draw, flags);
    const u32 fog = selectFogClass(draw, kind, flags, lighting, blend);
    selectVertexInput(draw, flags);
    writeParameterBlocks(draw, kind, flags, cache, params);
    selectTextureSwitches(draw, header, flags, lighting);
    selectSwitch(draw, 1945, bit(flags, 18) ? 1946 : 1945);
    selectSwitch(draw, 2221, bit(flags, 26) ? 2222 : 2221);
    selectKindSwitches(draw, kind, flags);
    setAlphaTest(draw);
    return fog;
}

void sPrimitive::selectTechnique(cDraw* draw, u32 kind) const {
    const sShader2* sh = sShader2::getInstance();
    u32 variant = 0;
    const u32 index = nPrim::techniqueOf(kind, &variant);
    // Without a shader system the object index itself serves as the technique id.
    const u32 id = sh ? sh->getObjectId(index) : index;
    // The technique is set again if its id, its packed word or the pass differs. The word holds
    // the variant above bit 16: index 2734 with variant 2 is 0x20AAE.
    const cDraw::State& st = draw->getState();
    if (st.technique != id || st.techniqueWord != (index | variant << 16) || draw->mTechniquePass != variant)
        draw->setTechnique(id, variant);
    // Kinds 19 and 20 share technique variant 2, and this switch tells them apart. Other kinds do
    // not touch it.
    if (kind == 19 || kind == 20) selectSwitch(draw, 2227, kind == 19 ? 2227 : 2228);
}

u32 sPrimitive::selectLightingMode(cDraw* draw, u32 flags) const {
    // The mode comes from the flags and the parallax setting, and is handed back because the fog
    // and texture choices depend on it. Each switch group below is written for both outcomes, so a
    // batch does not inherit its predecessor's lighting.
    const u32 mode = nPrim::lightingModeOf(flags, mParallaxEnable);
    // Light model.
    const u32 a = mode == 2 || mode == 4 || mode == 8 ? 2188 : 2187;
    const u32 b = mode == 4 ? 2194 : 2193;
    // Modes 2, 4 and 8 share variant 2188 and differ here; mode 4 also differs in switch 2193.
    const u32 c = mode == 2 ? 2190 : mode == 4 ? 2192 : mode == 8 ? 2191 : 2189;
    selectSwitch(draw, 2187, a);
    selectSwitch(draw, 2193, b);
    selectSwitch(draw, 2189, c);
    // Parallax.
    selectSwitch(draw, 2204, mode == 5 ? 2205 : 2204);
    selectSwitch(draw, 2215, mode == 5 ? 2216 : 2215);
    selectSwitch(draw, 2217, mode == 5 ? 2218 : 2217);
    // Vertex-lit modes.
    auto vertexLit = [&](u32 variant1934) {
        selectSwitch(draw, 1928, 1928);
        selectSwitch(draw, 1930, 1931);
        // lightingModeOf answers with a vertex-lit mode before it reaches bit 9, so the light
        // model set above was the base one. This puts back the three variants mode 2 would have
        // had.
        if (bit(flags, 9)) {
            selectSwitch(draw, 2187, 2188);
            selectSwitch(draw, 2193, 2193);
            selectSwitch(draw, 2189, 2190);
        }
        selectSwitch(draw, 1934, variant1934);
        selectSwitch(draw, 1925, 1926);
    };
    switch (mode) {
        case 3: vertexLit(1937); break;
        case 10: vertexLit(1939); break;
        case 11: vertexLit(1940); break;
        case 9: vertexLit(1935); break;
        // Mode 12 keeps switch 1925 at its own default where the other vertex-lit modes take 1926,
        // and it does not apply the light model of bit 9.
        case 12:
            selectSwitch(draw, 1928, 1928);
            selectSwitch(draw, 1930, 1931);
            selectSwitch(draw, 1934, 1943);
            selectSwitch(draw, 1925, 1925);
            break;
        // The remaining modes restore 1930 and 1934 to their defaults, since an earlier vertex-lit
        // batch may have changed them.
        default:
            selectSwitch(draw, 1928, 1929);
            selectSwitch(draw, 1930, 1930);
            selectSwitch(draw, 1934, 1934);
            selectSwitch(draw, 1925, 1926);
            break;
    }
    // Bits 5 and 31 both lead to mode 1, so the mode alone cannot say that bit 31 was set; this
    // switch carries it.
    selectSwitch(draw, 2250, bit(flags, 31) ? 2251 : 2250);
    return mode;
}

u32 sPrimitive::selectFogClass(cDraw* draw, u32 kind, u32 flags, u32 lighting, u32 blend) const {
    const u32 fog = nPrim::fogClassOf(kind, flags, lighting, blend);
    // Indexed by fog class, first for switch 2195 and then for 2199. Only class 1 takes 2200;
    // class 0 leaves both at their defaults.
    static constexpr u32 kFog[4][2] = {{2195, 2199}, {2196, 2200}, {2197, 2199}, {2198, 2199}};
    selectSwitch(draw, 2195, kFog[fog][0]);
    selectSwitch(draw, 2199, kFog[fog][1]);
    return fog;
}

void sPrimitive::selectFog(cDraw* draw, u32 flags, u32 fogClass, nPrim::ParamCache* cache) const {
    const bool fogged = fogClass != 0 && !bit(flags, 12);
    // Never 0, so that a chunk's first batch always chooses.
    const u32 key = 1u << 31 | (draw->mSortWord & 31u) << 8 | fogClass << 1 | (fogged ? 1u : 0u);
    // The key holds the target set from bit 8, the class in bits 1 and 2 and the fogged bit
    // lowest: target set 3 with class 2 and fog gives 0x80000305. A null cache means the fog is
    // chosen on every call.
    if (cache && cache->mFogKey == key) return;
    if (cache) cache->mFogKey = key;
    // This has to precede everything below: the codes for the programs are read back from the
    // bindings as the scene left them.
    if (const sScene* scene = sScene::getInstance()) scene->findEnvEntry(draw, fogged ? 1u : 0u);
    // Classes 2 and 3 replace the blend variant after the scene has chosen, so theirs stands.
    // Class 1 keeps the scene's.
    if (fogged && fogClass == 2) selectSwitch(draw, nFogSlots::OBJ_DIFFUSE, 1981);
    if (fogged && fogClass == 3) selectSwitch(draw, nFogSlots::OBJ_DIFFUSE, 1982);
    // Without a scene nothing chose a fog: the programs take none.
    const u32 code = fogged && sScene::getInstance()
        ? nPrim::fogCodeOf(draw->getBinding(nFogSlots::OBJ_COLOUR_PAIR).mKey & 0xFFFu)
        : nPrim::FOG_NONE;
    // The low 12 bits of a binding's key are the index of the bound object, which is what the code
    // functions compare.
    const u32 blend = nPrim::fogBlendCodeOf(draw->getBinding(nFogSlots::OBJ_DIFFUSE).mKey & 0xFFFu);
    if (f32* b = draw->writeConstantBlock(nPrim::kFogBlock, 4)) {
        b[0] = static_cast<f32>(code);
        b[1] = static_cast<f32>(blend);
        b[2] = static_cast<f32>(fogClass);
        b[3] = 0.0f;
    }
}

void sPrimitive::selectVertexInput(cDraw* draw, u32 flags) const {
    selectSwitch(draw, 2185, bit(flags, 8) ? 2186 : 2185);
}

void sPrimitive::gatherLights(cDraw* draw, u32 mask, const f32 sphere[4]) {
    const sScene* scene = sScene::getInstance();
    if (!scene) return;
    // The fourth component carries the radius, so one vector describes the whole sphere to both
    // calls.
    const VxVector4 at{sphere[0], sphere[1], sphere[2], sphere[3]};
    // The approximate lights, the shadow regions and the environment cube;
    // no point lights of their own.
    scene->gatherLights(draw, mask,
                        sScene::GATHER_APPROXIMATE | sScene::GATHER_SHADOW_REGIONS | sScene::GATHER_ENV_CUBE, at);
    // Runs after the gather with the same mask and sphere, so that the parameters written belong
    // to the lights just gathered.
    scene->writeLightParams(draw, mask, 0, at);
}

void sPrimitive::writeParameterBlocks(cDraw* draw, u32 kind, u32 flags, nPrim::ParamCache* cache,
                                      const nPrim::ParamSet* params) {
    // Without a parameter set no block is written, but the switches at the end are still chosen,
    // and switches 2201 and 1974 then take their base variants.
    if (params) {
        // The positions match the indices of ParamSet::mParam and ParamCache::mParam, and the bit
        // positions in mWritten. Parameters 5 and 9 are asked for by kind, parameter 8 by bits 27
        // and 11 together.
        const bool wanted[10] = {bit(flags, 7) != 0,
                                 bit(flags, 5) != 0,
                                 bit(flags, 16) != 0,
                                 bit(flags, 19) != 0,
                                 bit(flags, 23) != 0,
                                 kind == 17 || kind == 18,
                                 bit(flags, 29) || bit(flags, 30),
                                 bit(flags, 31) != 0,
                                 bit(flags, 27) && bit(flags, 11),
                                 kind == 20};
        bool changed[10] = {};
        // A block not yet written in this chunk is written even for a missing
        // parameter: it may still hold another chunk's values.
        for (u32 i = 0; i < 10; ++i) {
            // Parameters are compared by address, not by content, so a parameter's words must stay
            // unchanged while a chunk that uses it is being replayed.
            if (!wanted[i] || ((cache->mWritten >> i & 1u) && cache->mParam[i] == params->mParam[i])) continue;
            cache->mParam[i] = params->mParam[i];
            cache->mWritten |= 1u << i;
            changed[i] = true;
        }
        const void* const* src = params->mParam;
        if (changed[0] && src[0]) {
            f32 sphere[4];
            u32 mask = 0;
            // Three words of centre are followed by a word of light mask, copied as an integer.
            // The radius is not recorded: it is fixed at 10.
            std::memcpy(sphere, src[0], 12);
            std::memcpy(&mask, word(src[0], 3), 4);
            sphere[3] = 10.0f;
            gatherLights(draw, mask, sphere);
        }
        f32* b = nullptr;
        if (changed[1] && (b = draw->writeConstantBlock(647))) putWords(b, 0, src[1], 4);
        if (changed[2] && (b = draw->writeConstantBlock(644))) {
            putWords(b, 0, src[2], 3);
            b[3] = src[2] ? 16.0f : 0.0f;
        }
        if (changed[3] && (b = draw->writeConstantBlock(645))) putWords(b, 0, src[3], 4);
        if (changed[4] && (b = draw->writeConstantBlock(646))) {
            // Source words 8 and 9 land in block words 3 and 7, and source words 3 and 7 are not
            // sent. Each word is copied by itself because the order is not contiguous.
            static constexpr u32 kOrder[8] = {0, 1, 2, 8, 4, 5, 6, 9};
            for (u32 i = 0; i < 8; ++i) putWords(b, i, src[4] ? word(src[4], kOrder[i]) : nullptr, 1);
        }
        // A missing parameter 5 writes nothing here, where most other blocks receive fallback
        // values.
        if (changed[5] && src[5] && (b = draw->writeConstantBlock(650))) {
            const u8* s5 = static_cast<const u8*>(src[5]);
            putWords(b, 0, s5, 3);
            putWords(b, 4, s5 + 12, 2);
            // Bytes 20 to 27 of the source become eight floats from 0 to 1, so a byte of 51 is
            // written as 0.2.
            for (u32 i = 0; i < 8; ++i) b[8 + i] = static_cast<f32>(s5[20 + i]) / 255.0f;
            putWords(b, 16, s5 + 32, 12);
        }
        if (changed[6] && (b = draw->writeConstantBlock(648))) {
            // The two halves change places: source words 3 to 5 go first and words 0 to 2 start at
            // block word 4. Word 2 is also the one switch1974Of tests for its sign.
            putWords(b, 0, src[6] ? word(src[6], 3) : nullptr, 3);
            putWords(b, 4, src[6], 3);
        }
        if (changed[7] && (b = draw->writeConstantBlock(649))) {
            static constexpr f32 kNone[8] = {0, 0, 0, 0, 1, 0, 1, 1};
            putWords(b, 0, src[7], 8, kNone);
        }
        static constexpr f32 kNoLayers[10] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
        if (changed[8]) {
            static constexpr f32 kNone654[2] = {0.1f, 0.38f};
            if ((b = draw->writeConstantBlock(653))) putWords(b, 0, src[8], 10, kNoLayers);
            // The source runs on: words 0 to 9 fill block 653, and words 10 and 11 go here.
            if ((b = draw->writeConstantBlock(654))) putWords(b, 0, src[8] ? word(src[8], 10) : nullptr, 2, kNone654);
        }
        if (changed[9]) {
            static constexpr f32 kNone655[2] = {0.5f, 0.3f};
            if ((b = draw->writeConstantBlock(653))) {
                putWords(b, 0, src[9], 9, kNoLayers);
                // This source has only nine words for block 653, as its word 9 is already the
                // first of block 655. The tenth block word is therefore set by hand.
                b[9] = src[9] ? 0.0f : kNoLayers[9];
            }
            if ((b = draw->writeConstantBlock(655))) putWords(b, 0, src[9] ? word(src[9], 9) : nullptr, 2, kNone655);
        }
    }
    // Occlusion.
    if (!bit(flags, 5) && !bit(flags, 31)) {
        // With neither occlusion bit set, switch 1917 is left alone; it is chosen only when
        // occlusion is on.
        selectSwitch(draw, 1919, 1919);
        selectSwitch(draw, 1923, 1923);
    } else {
        selectSwitch(draw, 1917, bit(flags, 5) ? 1917 : 1918);
        // These two switches move as a pair: 1920 with 1923, or 1922 with 1924, depending on
        // mOcclusionVTF.
        selectSwitch(draw, 1919, mOcclusionVTF ? 1920 : 1922);
        selectSwitch(draw, 1923, mOcclusionVTF ? 1923 : 1924);
    }
    selectSwitch(draw, 2213, bit(flags, 19) ? 2214 : 2213);
    selectSwitch(draw, 2201, nPrim::switch2201Of(flags, params));
    selectSwitch(draw, 1974, nPrim::switch1974Of(flags, params));
}

void sPrimitive::selectTextureSwitches(cDraw* draw, u32 header, u32 flags, u32 lighting) const {
    const u32 kind = header & 31u;
    const nPrim::StateEntry* e = getStateEntry(header >> 16 & 0x3FFu);
    // No entry counts as no flags, so the batch takes the untextured paths, and e is dereferenced
    // only where one of its flag bits was found set.
    const u32 sf = e ? e->mFlags : 0;
    bool base = false;
    // Bit 0 means source 0 is a TextureHolder, bit 1 that it is a bare texture. The same pointer
    // is cast differently, so the flags must match what was stored; bit 0 wins if both are set.
    if (sf & 1u) {
        const auto* holder = static_cast<const nPrim::TextureHolder*>(e->mpSource[0]);
        bindTextureIfNew(draw, kBaseTexture, holder ? holder->mpTexture : nullptr);
        if (f32* b = draw->writeConstantBlock(kBlockBaseTexture)) {
            b[0] = holder ? holder->mValue[0] : 0.0f;
            b[1] = holder ? holder->mValue[1] : 0.0f;
            b[2] = holder ? holder->mOffset[0] : 0.0f;
            b[3] = holder ? holder->mOffset[1] : 0.0f;
        }
        base = true;
    } else if (sf & 2u) {
        auto* t = const_cast<nDraw::Texture*>(static_cast<const nDraw::Texture*>(e->mpSource[0]));
        bindTextureIfNew(draw, kBaseTexture, t);
        if (f32* b = draw->writeConstantBlock(kBlockBaseTexture)) {
            const u32 w = t ? t->getWidth() : 0, h = t ? t->getHeight() : 0;
            // A bare texture has no scale of its own, so one over its size is used: 256 by 128
            // gives 1/256 and 1/128, with no offset. A missing texture gives zeros.
            b[0] = w ? 1.0f / static_cast<f32>(w) : 0.0f;
            b[1] = h ? 1.0f / static_cast<f32>(h) : 0.0f;
            b[2] = b[3] = 0.0f;
        }
        base = true;
    }
    // The fourth texture counts only when the base comes from a holder; the second and third do
    // not depend on the base.
    const bool second = (sf & 4u) != 0, third = (sf & 8u) != 0, fourth = (sf & 1u) && (sf & 16u);
    if (second) bindTextureIfNew(draw, kSecondTexture, holderTexture(e->mpSource[1]));
    if (third) bindTextureIfNew(draw, kThirdTexture, holderTexture(e->mpSource[2]));
    if (fourth) bindTextureIfNew(draw, kFourthTexture, holderTexture(e->mpSource[3]));
    const bool b2 = bit(flags, 2) != 0;

    if (base) {
        // (A quad shown texel for texel reads at the texel centres, where
        // the filtered read takes the one texel.)
        selectSwitch(draw, 1906, (sf & nPrim::kStateTexelForTexel) ? kBaseTexel : b2 ? 1908 : 1910);
    } else {
        // Without a base texture, the vertex-lit variant set by selectLightingMode is replaced by
        // its untextured partner, for example 1937 by 1938 in mode 3. This fails if the lighting
        // step runs later.
        u32 untextured = 0;
        switch (lighting) {
            case 3: untextured = 1938; break;
            case 9: untextured = 1936; break;
            case 10: untextured = 1941; break;
            case 11: untextured = 1942; break;
            default: break;
        }
        if (untextured) {
            selectSwitch(draw, 1934, untextured);
            selectSwitch(draw, 1925, 1927);
        } else if (lighting == 12) {
            selectSwitch(draw, 1934, 1944);
        }
        selectSwitch(draw, 1906, 1907);
    }

    if (second) {
        // A kind not listed still has its second texture bound, but switches 2206 and 2211 stay at
        // their defaults.
        u32 v = 0;
        switch (kind) {
            case 2: v = 2209; break;
            case 3:
            case 19: v = 2207; break;
            case 4: v = 2208; break;
            case 20: v = 2210; break;
            default: break;
        }
        selectSwitch(draw, 2206, v ? v : 2206);
        selectSwitch(draw, 2211, v ? 2212 : 2211);
        // In parallax mode this replaces the read of switch 1906 chosen for the base above, so it
        // has to come after that choice.
        if (lighting == 5) {
            selectSwitch(draw, 1906, b2 ? 1909 : 1911);
            selectSwitch(draw, 1950, 1952);
        } else {
            selectSwitch(draw, 1950, 1951);
        }
    } else {
        selectSwitch(draw, 2206, 2206);
        selectSwitch(draw, 2211, 2211);
        // A third texture decides switch 1950 only when there is no second one.
        selectSwitch(draw, 1950, third ? 1953 : 1950);
    }

    if (third) {
        selectSwitch(draw, 2204, 2205);
        selectSwitch(draw, 1947, lighting == 5 ? 1949 : 1948);
        selectSwitch(draw, 1932, 1933);
        selectSwitch(draw, 2219, 2220);
    } else if (lighting != 5 && !second) {
        selectSwitch(draw, 2204, 2204);
        selectSwitch(draw, 1947, 1947);
        selectSwitch(draw, 2219, 2219);
        selectSwitch(draw, 1932, 1932);
    }

    if (fourth)
        selectSwitch(draw, 1912, lighting == 5 ? (b2 ? 1914 : 1916) : (b2 ? 1913 : 1915));
    else
        selectSwitch(draw, 1912, 1912);
}

namespace {
// A kind's switch: slot <- variant, or <- alternate when flags bit `bit` is
// set.
struct KindSwitch {
    // A slot of 0 marks an unused entry. An alternate of 0 means there is none; it must be checked
    // before the bit, because bit 0 is itself a real flag.
    u16 slot, variant, alternate;
    u8 bit;
};
struct KindSwitches {
    // Bit k stands for kind k, so one row can serve several kinds: 3 and 19 together are 0x80008.
    u32 kinds;  // bit per kind
    KindSwitch sw[5];
};
constexpr u32 kinds(std::initializer_list<u32> list) {
    u32 m = 0;
    for (const u32 k : list) m |= 1u << k;
    return m;
}
// Each listed kind appears in one row only, so the order of the rows does not matter. A kind
// without a row changes none of these switches. Unfilled entries are zero and are skipped.
constexpr KindSwitches kKindSwitches[] = {
    {kinds({3, 19}), {{2175, 2175, 0, 0}, {2179, 2179, 0, 0}, {1956, 1956, 0, 0}}},
    {kinds({1}), {{2175, 2175, 0, 0}, {2179, 2178, 0, 0}, {1956, 1956, 0, 0}}},
    {kinds({2}), {{2175, 2176, 2177, 22}, {2179, 2182, 0, 0}, {1956, 1956, 0, 0}}},
    {kinds({4, 20}), {{2175, 2177, 0, 0}, {2179, 2181, 2180, 22}, {1956, 1957, 0, 0}}},
    {kinds({9, 11}), {{2247, 2247, 0, 0}, {2243, 2243, 0, 0}, {1956, 1956, 0, 0}}},
    {kinds({10}), {{2247, 2248, 2249, 22}, {2243, 2244, 0, 0}, {1956, 1956, 0, 0}}},
    {kinds({13}), {{2247, 2249, 0, 0}, {2243, 2245, 2246, 31}, {1956, 1957, 0, 0}}},
    {kinds({17}), {{2179, 2183, 0, 0}, {1956, 1957, 0, 0}, {2175, 2177, 0, 0}, {2223, 2224, 0, 0}, {2225, 2226, 0, 0}}},
    {kinds({18}), {{2179, 2184, 0, 0}, {1956, 1957, 0, 0}, {2175, 2177, 0, 0}, {2223, 2224, 0, 0}, {2225, 2226, 0, 0}}},
};
}  // namespace

void sPrimitive::selectKindSwitches(cDraw* draw, u32 kind, u32 flags) const {
    for (const KindSwitches& k : kKindSwitches) {
        // Tested before the shift, which would be undefined for a kind of 32 or more.
        if (kind >= 32 || !(k.kinds >> kind & 1u)) continue;
        for (const KindSwitch& w : k.sw)
            if (w.slot) selectSwitch(draw, w.slot, w.alternate && bit(flags, w.bit) ? w.alternate : w.variant);
    }
    const u32 format = nPrim::vertexFormatOf(kind, flags);
    const sShader2* sh = sShader2::getInstance();
    if (format && sh) draw->setVertexFormat(0, sh->getObjectId(format));
}

bool sPrimitive::beginChunk(cDraw* draw, u32 layout) {
    // Scene textures: the read-only depth and the scene colour (the
    // override when set).
    const nDraw::Scene* current = draw->getScene();
    // The override wins over the scene's own post target, and is used even when the recorder has
    // no scene.
    nDraw::Texture* scene = static_cast<nDraw::Texture*>(const_cast<void*>(mpSceneTextureOverride));
    bool reduction = false;
    if (current) {
        if (current->mpDepthTexture) bindTextureIfNew(draw, kSceneDepth, current->mpDepthTexture);
        if (!scene) scene = current->mpPostTarget;
        reduction = current->mpMainTargetReduction != nullptr;
    }
    // With a scene but no colour texture, null is bound so that no earlier texture stays in the
    // slot. With neither, the slot is left alone.
    if (scene || current) bindTextureIfNew(draw, kSceneTexture, scene);
    // Primitives never draw mirrored.
    nDraw::OutputMergerBlock& om = draw->editState().outputMerger;
    // The state word is edited in place, so the change has to be flagged by hand, and only if the
    // bit was really set.
    if (om.stateWord & nDraw::OM_RASTER_VARIANT) {
        om.stateWord &= ~nDraw::OM_RASTER_VARIANT;
        draw->editState().outputMergerChanged = true;
    }
    const s32* vp = draw->getState().renderState.viewport[0];
    // Zero stays zero, so an empty viewport, a missing scene texture or a virtual size of 0 does
    // not put infinities in the block.
    auto inverse = [](f32 v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    if (f32* b = draw->writeConstantBlock(kBlockScreen)) {
        const f32 w = static_cast<f32>(vp[2] - vp[0]), h = static_cast<f32>(vp[3] - vp[1]);
        // Scales for the viewport with both signs of each axis: 1280 by 720 gives 1/1280, -1/720,
        // -1/1280 and 1/720. Words 12 to 15 repeat the pattern for the virtual screen.
        b[0] = inverse(w);
        b[1] = -inverse(h);
        b[2] = -inverse(w);
        b[3] = inverse(h);
        const f32 tw = scene ? static_cast<f32>(scene->getWidth()) : 0.0f;
        const f32 th = scene ? static_cast<f32>(scene->getHeight()) : 0.0f;
        // The viewport's edges as fractions of the scene texture: a viewport from 0, 0 to 640, 360
        // on a 1280 by 720 texture gives 0, 0, 0.5 and 0.5.
        b[4] = static_cast<f32>(vp[0]) * inverse(tw);
        b[5] = static_cast<f32>(vp[1]) * inverse(th);
        b[6] = static_cast<f32>(vp[2]) * inverse(tw);
        b[7] = static_cast<f32>(vp[3]) * inverse(th);
        b[8] = mSceneClampRange;
        const f32 vw = static_cast<f32>(mVirtualScrW), vh = static_cast<f32>(mVirtualScrH);
        b[12] = inverse(vw);
        b[13] = -inverse(vh);
        b[14] = -inverse(vw);
        b[15] = inverse(vh);
    }
    if (f32* b = draw->writeConstantBlock(kBlockScene)) {
        b[0] = mNearStart;
        // The range is stored as its reciprocal: 256 to 512 gives 1/256. An end at or before the
        // start gives 0 instead of a division by zero or a negative slope.
        b[1] = mNearEnd - mNearStart > 0.0f ? 1.0f / (mNearEnd - mNearStart) : 0.0f;
        b[2] = mFarStart;
        b[3] = mFarEnd - mFarStart > 0.0f ? 1.0f / (mFarEnd - mFarStart) : 0.0f;
        b[4] = mVolumeScale;
        b[5] = mParallaxScale;
        b[6] = static_cast<f32>(mParallaxMinLoop);
        b[7] = static_cast<f32>(mParallaxMaxLoop);
        // Scale and bias of a linear ramp that is 0 at the start and 1 at the end: 800 to 1000
        // gives 0.005 and -4, so a distance of 900 yields 0.5.
        const f32 fade = mParallaxFadeEnd > mParallaxFadeStart ? 1.0f / (mParallaxFadeEnd - mParallaxFadeStart) : 0.0f;
        b[8] = fade;
        b[9] = fade != 0.0f ? -mParallaxFadeStart * fade : 0.0f;
        b[10] = mIntensityScale;
        b[11] = mRefractZThreshold;
        b[12] = mRefractZBlur;
        b[13] = mPrimAlphaClip;
        b[14] = mDepthCmpLimit;
    }
    if (f32* b = draw->writeConstantBlock(kBlockTess)) {
        b[0] = mTessDistMin;
        b[1] = mTessDistMax;
    }
    selectSwitch(draw, 1903, mSceneClampType == 1 ? 1904 : mSceneClampType == 2 ? 1905 : 1903);
    u32 screen = 2239;
    // The setting takes effect only for a layer opened with a layout flag; 2 then selects variant
    // 2241. Settings outside 1 to 3 keep the default.
    if (layout != 0 && mScreenLayout >= 1 && mScreenLayout <= 3) screen = 2239 + mScreenLayout;
    selectSwitch(draw, 2239, screen);
    const sShader2* sh = sShader2::getInstance();
    // These three objects go back to their defaults in case something drawn earlier on this
    // recorder left another value bound.
    for (const u32 index : {545u, 529u, 538u})
        if (sh && index < sShader2::kMaxObjects && draw->getBinding(index).mValue != sh->getDefaults()[index].mValue)
            draw->bindDefault(index, index);
    return reduction;
}

u32 sPrimitive::blendIndex(const cDraw* draw, u32 header, u32 flags) {
    u32 index = header >> 5 & 0x7FFu;
    // Either the recorder's draw mode or flags bit 6 moves the mode to the alternate bank, and
    // both together still add 17 once: mode 5 becomes 22.
    if ((draw->mDrawModeAny & 2u) || (flags & 1u << 6)) index += 17;
    return index;
}

void sPrimitive::writeBlend(cDraw* draw, u32 index) const {
    // An index past the table falls back to mode 1, the same mode DefaultHeader gives. The low 12
    // bits of the key name the object holding the state.
    const u32 object = mBlend.mKey[index < cBlendState::kModes ? index : 1] & 0xFFFu;
    auto* state = boundState<nDraw::BlendState>(draw, object);
    const nDraw::OutputMergerBlock& om = draw->getState().outputMerger;
    if (state && om.blend != state) draw->setBlendState(state);
}

void sPrimitive::setBlendState(cDraw* draw, u32 header, u32 flags, u32) {
    const u32 index = blendIndex(draw, header, flags);
    // The test uses the index after the bank shift, so only 14 and 15 of the first bank select
    // 1959.
    selectSwitch(draw, 1958, index == 14 || index == 15 ? 1959 : 1958);
    writeBlend(draw, index);
}

void sPrimitive::setDepthStencilState(cDraw* draw, u32 header, u32 flags) {
    const nDraw::OutputMergerBlock& om = draw->getState().outputMerger;
    auto* ds = boundState<nDraw::DepthStencilState>(draw, nPrim::depthStencilOf(flags, mPrimStencilFunc));
    const bool stencil = (flags & 1u << 13) != 0 && (mPrimStencilFunc == 0 || mPrimStencilFunc == 1);
    // Batches without a usable stencil function set the reference to 0, so the value of an earlier
    // batch does not carry over.
    const u32 ref = stencil ? mPrimStencilRef : 0u;
    if (ds && om.depthStencil != ds) draw->setDepthStencilState(ds);
    if ((om.stateWord & nDraw::OM_STENCIL_REF_MASK) != ref) draw->setStencilRef(ref);
    const u32 kind = header & 31u;
    // Kinds 19 and 20 take rasterizer 432 whatever their flags; other kinds need bit 17 for it.
    auto* rs = boundState<nDraw::RasterizerState>(draw, kind == 19 || kind == 20 || (flags & 1u << 17) ? 432 : 447);
    if (rs && om.rasterizer != rs) draw->setRasterizerState(rs);
}

void sPrimitive::setAlphaTest(cDraw* draw) const {
    const u32 key = draw->getState().shaderKey;
    const bool on = mPrimAlphaClip > 0.0f;
    // The threshold is cut down to a byte: 0.5 gives 127, and the default 0.001 gives 0 with the
    // test still on. Values of 1 or more are caught first, so the product cannot pass 255.
    const u32 ref = on
        ? static_cast<u32>(static_cast<u8>(mPrimAlphaClip >= 1.0f ? 255u : static_cast<u32>(mPrimAlphaClip * 255.0f)))
        : 0u;
    // Builds the bits the shader key would hold, with the function from bit 3 and the reference
    // from bit 11, so one masked comparison shows whether the recorder must be called.
    const u32 want = (on ? cDraw::KEY_ROP_TEST : 0u) | (on ? 4u : 7u) << 3 | ref << 11;
    if ((key & (cDraw::KEY_ROP_TEST | 0xFFu << 3 | 0xFFu << 11)) != want) draw->setROPTest(on, on ? 4 : 7, ref);
}

// Takes the mode straight from the header, so neither the draw mode nor the flags shift it, and
// switch 1958 keeps its current variant.
void applyPrimBlendState(cDraw* draw, u32 header) {
    if (sPrimitive* p = sPrimitive::getInstance()) p->writeBlend(draw, header >> 5 & 0x7FFu);
}
