// What a material writes into the recorder's drawing state for its passes:
// target set, technique and variant, output-merger states, shader-key bits
// and bindings, chosen by the section's view mask and the pass kind.

#include <cstring>

#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Animation.h"
#include "engine/render/material/CBuffer.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/MaterialSetupHelpers.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"

namespace nDraw {

namespace setup {

// The value comes back raw. Where it is used as an address, boundWords first clears its low four
// bits.
uintptr_t bound(const cDraw* draw, u32 index) { return draw->getBinding(index).mValue; }

// The low 12 bits of a key are an object index, and they alone are compared; differing upper bits
// don't matter.
bool names(const cDraw* draw, u32 index, u32 id) { return (draw->getBinding(index).mKey & 0xFFFu) == (id & 0xFFFu); }

// Zero stands for no shader system, no defaults table or an index past the table, so a caller
// can't tell these from a default that is itself zero.
uintptr_t defaultOf(u32 index) {
    const sShader2* shader = sShader2::getInstance();
    return shader && shader->getDefaults() && index < sShader2::kMaxObjects ? shader->getDefaults()[index].mValue : 0;
}

// The value alone decides. If it already matches, the key in the slot stays as it was, even when
// `key` differs.
void bindIfChanged(cDraw* draw, u32 index, uintptr_t value, u32 key) {
    if (bound(draw, index) != value) draw->setBinding(index, value, key);
}

// `from` picks the entry of the defaults table and `index` the slot that receives it; with both
// equal the slot goes back to its own default. In the calls here the low 12 bits of the key equal
// `from`, which is what names() tests later: 0x49D9B6F5 ends in 0x6F5 = 1781.
void bindDefaultOf(cDraw* draw, u32 index, u32 from, u32 key) { bindIfChanged(draw, index, defaultOf(from), key); }

void bindTexture(cDraw* draw, u32 index, Texture* texture, u32 keyHigh) {
    // A null texture leaves the slot with whatever it held. A caller that needs the slot empty
    // must clear it itself, as setupDraw does with slot 889.
    if (!texture) return;
    texture->markUsed();
    // Counted as a read even where the slot holds it already: what drops a
    // pass whose target nothing reads (cDraw::dropUnlessBound) looks here.
    texture->noteBound();
    bindIfChanged(draw, index, reinterpret_cast<uintptr_t>(texture), texture->mCRC | keyHigh);
}

// Null comes back when the scene or the target is missing. The result can go straight into
// bindTexture, which ignores null.
Texture* sceneTexture(const cDraw* draw, u32 set, u32 slot) {
    const Scene* scene = draw->getScene();
    const RenderTargetView* view = scene ? scene->getTargetTexture(set, slot) : nullptr;
    return view ? view->getTexture() : nullptr;
}

// The count is the size the shader package declares for the object, not a measure of the bound
// data. It is set to 0 first, so each early return leaves a usable count.
const u32* boundWords(const cDraw* draw, u32 index, u32* count) {
    *count = 0;
    const uintptr_t value = bound(draw, index) & ~uintptr_t{15};
    const sShader2* shader = sShader2::getInstance();
    if (!value || !shader || !shader->getPackage() || shader->getObjectKind(index) != rShader2::KIND_CONSTANT_BLOCK)
        return nullptr;
    *count = shader->getPackage()->getObject(index).blockWords();
    return reinterpret_cast<const u32*>(value);
}

// An unbound block, an object of another kind and a word past the end all read as 0, the same as a
// stored 0. Flags tested through this are therefore off when their block is missing.
u32 boundWord(const cDraw* draw, u32 index, u32 word) {
    u32 count = 0;
    const u32* words = boundWords(draw, index, &count);
    return words && word < count ? words[word] : 0;
}

f32 boundFloat(const cDraw* draw, u32 index, u32 word) {
    const u32 w = boundWord(draw, index, word);
    f32 f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// Each state takes two 32-bit words, so cull mode 2 is read from words 4 and 5 and needs a count
// of at least 6. The address is copied out because the list is an array of words.
uintptr_t casterRasterizer(const cDraw* draw, u32 cull) {
    constexpr u32 kCasterStates = 587;
    u32 count = 0;
    const u32* words = boundWords(draw, kCasterStates, &count);
    const u32 at = 2 * cull;
    if (!words || cull > 2 || at + 1 >= count) return 0;
    uintptr_t address = 0;
    std::memcpy(&address, words + at, sizeof address);
    return address;
}

bool isCasterRasterizer(const cDraw* draw, uintptr_t state) {
    // Null has to be turned away before the loop: casterRasterizer returns 0 for a missing entry,
    // and a null state would match that.
    if (!state) return false;
    for (u32 cull = 0; cull < 3; ++cull)
        if (casterRasterizer(draw, cull) == state) return true;
    return false;
}

// State and factor are compared as a pair, and both are written when either differs. `factor` is
// in the packed form of packFactor.
void setBlend(cDraw* draw, uintptr_t state, u32 factor) {
    const OutputMergerBlock& om = draw->getState().outputMerger;
    if (reinterpret_cast<uintptr_t>(om.blend) == state && om.blendFactor == factor) return;
    draw->setBlendState(reinterpret_cast<BlendState*>(state));
    draw->setBlendFactor(factor);
}

// The state and the stencil reference are compared separately, so a new reference alone does not
// set the state again. Of `ref`, the low eight bits count in the comparison.
void setDepthStencil(cDraw* draw, uintptr_t state, u32 ref) {
    const OutputMergerBlock& om = draw->getState().outputMerger;
    if (reinterpret_cast<uintptr_t>(om.depthStencil) != state)
        draw->setDepthStencilState(reinterpret_cast<DepthStencilState*>(state));
    if ((om.stateWord & OM_STENCIL_REF_MASK) != (ref & 0xFFu)) draw->setStencilRef(ref);
}

void setRasterizer(cDraw* draw, uintptr_t state) {
    if (reinterpret_cast<uintptr_t>(draw->getState().outputMerger.rasterizer) != state)
        draw->setRasterizerState(reinterpret_cast<RasterizerState*>(state));
}

// The low five bits of the sort word hold the target set and the priority sits above them: set 8
// with priority 3 gives 0x68. A priority has room for 27 bits.
void setPriority(cDraw* draw, u32 priority) { draw->mSortWord = (draw->mSortWord & 0x1Fu) | priority << 5; }

}  // namespace setup

using namespace setup;

namespace {

// Fixed objects and key words of the set-up.
constexpr u32 kTechniquePassB = 0x17E15AA3u;
constexpr u32 kTechniquePassC = 0x66F2AA95u;
constexpr u32 kTechniquePassD = 0x76B01A92u;
constexpr u32 kTechniqueMask = 0x90AF1A94u;
// The low 12 bits of the id are 0x5AE = 1454, the slot's own index. The switch is thus on while
// the slot names its own object and off once another is bound there.
constexpr u32 kTranslucentSwitch = 1454, kTranslucentOn = 0x62F3B5AEu;
constexpr u32 kLightingSlot = 1327, kExtraSlot = 1325;
// MaterialStd.cpp tests the same bit of mCreationFlags under a constant of its own, so the two
// values have to be changed together.
constexpr u32 kOptionExtraBinding = 0x200000;

bool sceneSet(u32 set) { return set == 12 || set == 13; }

// Channel 0 goes into the lowest byte, and fractions are cut off, not rounded. {1, 0.5, 0, 1}
// gives bytes 255, 127, 0, 255, which is 0xFF007FFF.
u32 packFactor(const f32 factor[4]) {
    u32 word = 0;
    for (u32 c = 0; c < 4; ++c) {
        const f32 v = factor[c] * 255.0f;
        // Written as "not greater than 0" so that NaN also ends as 0; converting NaN or an
        // out-of-range float to u32 would be undefined.
        const u32 b = !(v > 0.0f) ? 0u : v >= 255.0f ? 255u : static_cast<u32>(v);
        word |= b << (8 * c);
    }
    return word;
}

// The set a translucent draw of set 12, 13 or 17 goes to.
u32 translucentSet(const cDraw* draw, u32 set) {
    const bool on = names(draw, kTranslucentSwitch, kTranslucentOn);
    // With ropFactor 0.5 a draw of set 12 goes to 17 when the switch is on and to 13 when it is
    // off; with ropFactor 1 it stays in 12.
    if (sceneSet(set) && draw->getState().ropFactor < 1.0f) return on ? 17 : 13;
    if (set == 17 && !on) return 13;
    return set;
}

}  // namespace

void Material::useTechnique(cDraw* draw, u32 id, u32 variant) {
    const cDraw::State& s = draw->getState();
    // The technique word is checked too, since it packs the same choice a second time: the id's
    // low 12 bits and the variant from bit 16. kTechniquePassB with variant 1 gives 0x10AA3. All
    // three must agree before the call is skipped.
    if (s.technique == id && draw->mTechniquePass == variant &&
        s.techniqueWord == ((id & 0xFFFu) | (variant & 0xFFu) << 16))
        return;
    draw->setTechnique(id, variant);
}

void Material::transferShaderKey(cDraw* draw) const {
    u32& key = draw->editState().shaderKey;
    const u32 f = mFlags1;
    // The fields owned by the material are cleared and the rest of the key is kept. Bits 3 to 10
    // are cleared although three of them are refilled, so bits 6 to 10 end as zero.
    u32 want = key & ~(0x100000u | 0x7F8u | 0x7F800u | 0x80000u);
    want |= ((f >> 8) & 1u) << 20;
    want |= ((f >> 9) & 7u) << 3;
    want |= ((f >> 14) & 0xFFu) << 11;
    want |= ((f >> 13) & 1u) << 19;
    // The constants flag is raised when a field really changed; an equal key is left untouched.
    if (want != key) key = want | cDraw::KEY_CONSTANTS;
}

// Bindings are written without comparing, so both key flags are raised each time, even for a
// material with no parameters.
void Material::bindParameters(cDraw* draw) const {
    for (u32 i = 0; i < mParameterNum; ++i) {
        const Parameter& p = mpParameters[i];
        draw->setBinding(p.objectIndex(), p.mValue, p.mId);
    }
    draw->editState().shaderKey |= cDraw::KEY_CONSTANTS | cDraw::KEY_SELECTION;
}

void Material::bindAnimatedConstants(cDraw* draw) {
    if (!mpAnimation || !hasAnimatedConstants()) return;
    CBuffer* list = mpAnimatedConstants->getAnimated();
    for (const Slot& slot : mSlots) {
        // A negative set number means the slot plays nothing. Numbers past the animation's count
        // are skipped as well, because getSet is given no other check here.
        if (slot.mSet < 0 || static_cast<u32>(slot.mSet) >= mpAnimation->getSetCount()) continue;
        for (u32 id : mpAnimation->getSet(static_cast<u32>(slot.mSet)).mListed) {
            mpAnimatedConstants->markUsed();
            list->bind(draw, id);
        }
    }
}

// Each listed constant block is copied from where it is bound now into command memory, and the
// slot is pointed at the copy. The draw then keeps these values even if the source block is
// changed later. It must run after bindParameters, whose bindings it copies.
void Material::snapshotAnimatedConstants(cDraw* draw) {
    if (!mpAnimation) return;
    const sShader2* shader = sShader2::getInstance();
    for (const Slot& slot : mSlots) {
        if (slot.mSet < 0 || static_cast<u32>(slot.mSet) >= mpAnimation->getSetCount()) continue;
        for (u32 id : mpAnimation->getSet(static_cast<u32>(slot.mSet)).mListed) {
            const u32 index = id & 0xFFFu;
            if (!shader || shader->getObjectKind(index) != rShader2::KIND_CONSTANT_BLOCK) continue;
            const u32 bytes = shader->getPackage()->getObject(index).blockWords() * 4;
            const uintptr_t from = bound(draw, index) & ~uintptr_t{15};
            if (!bytes || !from) continue;
            void* copy = draw->allocCommand(bytes);
            // If the command memory has no room, the slot keeps pointing at the source block and
            // the draw still has data.
            if (!copy) continue;
            std::memcpy(copy, reinterpret_cast<const void*>(from), bytes);
            draw->setBoundValue(index, reinterpret_cast<uintptr_t>(copy));
        }
    }
}

void Material::bindAnimated(cDraw* draw) {
    if (mSnapshotConstants)
        snapshotAnimatedConstants(draw);
    else
        bindAnimatedConstants(draw);
}

void Material::applyState(cDraw* draw, u32 variant) {
    markUsed();
    useTechnique(draw, mKindId, variant);
    setDepthStencil(draw, mDepthStencilState, getStencilRef());
    // The low 12 bits of mBlendId name a slot, and the state is whatever that slot holds at this
    // moment, before this material's own parameters are bound.
    setBlend(draw, bound(draw, mBlendId & 0xFFFu), packFactor(mBlendFactor));
    setRasterizer(draw, mRasterizerState);
    transferShaderKey(draw);
    bindParameters(draw);
    // Comes after bindParameters so that animated blocks replace or copy the static ones; the
    // other way round the static values would win.
    bindAnimated(draw);
}

// Returns the number of passes to draw, 0 for none. The view mask is tested from the main pass
// down and the first match decides, so a mask with bits of several passes sets up one kind.
u32 Material::setupDraw(cDraw* draw, u32 passKind) {
    f32 colour[4];
    getBaseColor(colour);
    // An almost invisible surface is dropped here, before anything in the recorder is touched.
    if (colour[3] < 0.001f) return 0;
    // Pass kinds 0 to 24 are target set numbers themselves; higher ones ask for the material's
    // default set.
    const u32 set = passKind < 25 ? passKind : getDefaultTargetSet();
    const u32 mask = draw->mDrawModeAny;
    // Draws with mask 0x104 go to set 6, but `set` keeps the requested number, because setupPassC
    // picks its variant and blend state from that.
    draw->setRenderTargetSet((mask & 0x104u) ? 6 : set, false);
    Texture* target = sceneTexture(draw, 10, 0);
    if (sceneSet(set) && target) {
        bindDefaultOf(draw, 1780, 1781, 0x49D9B6F5u);
        bindTexture(draw, 889, target, 0x0A820000u);
    } else {
        bindDefaultOf(draw, 1780, 1780, 0x6F4u);
        bindIfChanged(draw, 889, 0, 0);
    }
    if (mask & 0x8813u) {
        if (sScene* scene = sScene::getInstance()) scene->findEnvEntry(draw, mFlags1 >> 31);
        applyState(draw, 0);
        const sScene* scene = sScene::getInstance();
        // Tested after applyState, as the material's parameters may fill this slot. 0x52F is 1327,
        // the slot's own index, so the swap happens while the slot still names its own object.
        if (scene && scene->mUseBruteForceLighting && names(draw, kLightingSlot, 0x2399052Fu)) {
            if (scene->mUseApproximateLighting)
                bindDefaultOf(draw, kLightingSlot, 2171, 0x59C2587Bu);
            else
                bindDefaultOf(draw, kLightingSlot, 2169, 0x91801879u);
        }
        const sRender* render = sRender::getInstance();
        if ((mFlags3 & 2u) && render && (render->mCreationFlags & kOptionExtraBinding))
            bindDefaultOf(draw, kExtraSlot, 1326, 0x602F652Eu);
        if (mFlags1 & (1u << 22)) setBlend(draw, bound(draw, 382), 0xFF0000FFu);
        const u32 to = translucentSet(draw, set);
        // The draw is moving to set 17, so the blend state is replaced once more. This has to
        // follow applyState and the bit 22 case, or they would overwrite it.
        if (to == 17 && sceneSet(set)) setBlend(draw, bound(draw, 374), 0xFFFFFFFFu);
        if (to != set) draw->setRenderTargetSet(to, false);
        return 1;
    }
    if (mask & 0x20u) return setupPassD(draw, set) ? 1 : 0;
    if (mask & 0x1000u) return setupMaskPass(draw, set) ? 1 : 0;
    if (mask & 0x208u) return setupPassB(draw, set) ? 1 : 0;
    if (mask & 0x104u) return setupPassC(draw, (mask & 4u) ? 0 : 1, translucentSet(draw, set)) ? 1 : 0;
    return 0;
}

bool Material::setupPassB(cDraw* draw, u32 set) {
    markUsed();
    // The variant is settled before the recorder is written, so a refused set leaves the drawing
    // state as it was.
    u32 variant;
    if (set == 12)
        variant = 0;
    else if (set == 13 || set == 17 || set == 21)
        variant = 1;
    else
        return false;
    useTechnique(draw, kTechniquePassB, variant);
    setDepthStencil(draw, bound(draw, 423), 0);
    setBlend(draw, bound(draw, 371), 0xFFFFFFFFu);
    // The shadow pass lists its caster rasterizer states by cull mode
    // (none, front, back); the material's own without one.
    const auto* raster = reinterpret_cast<const RasterizerState*>(mRasterizerState);
    // The cull mode sits in bits 3 to 5: mode 0x08 gives 1, front. Without a state, or with a
    // value above 2, the back-cull entry is used, which keeps the index inside the list of three.
    u32 cull = raster ? (raster->mDesc.mode >> 3) & 7u : 2u;
    if (cull > 2) cull = 2;
    const uintptr_t caster = casterRasterizer(draw, cull);
    setRasterizer(draw, caster ? caster : mRasterizerState);
    transferShaderKey(draw);
    bindParameters(draw);
    bindAnimated(draw);
    return true;
}

bool Material::setupPassC(cDraw* draw, u32 alpha, u32 set) {
    markUsed();
    const bool scene = sceneSet(set);
    if (!scene && set != 17 && set != 21) return false;
    // Materials with bit 25 sit this pass out on sets 12 and 13 while word 0 of block 586 is
    // nonzero. On sets 17 and 21 the bit has no effect.
    if ((mFlags1 & (1u << 25)) && boundWord(draw, 586, 0) != 0 && scene) return false;
    if (!scene && !names(draw, 1860, 0xDA122744u)) return false;
    alpha &= 1u;
    // Gives variants 0 and 1 for set 12, 2 and 3 for set 13, and 4 and 5 for sets 17 and 21, the
    // odd one of each pair being for alpha 1.
    const u32 variant = set == 12 ? alpha : set == 13 ? 2 + alpha : 4 + alpha;
    useTechnique(draw, kTechniquePassC, variant);
    static constexpr u32 kRows[4][2] = {{600, 602}, {601, 603}, {604, 606}, {605, 607}};
    const u32 w = boundWord(draw, 585, 0) != 0 ? 1u : 0u;
    // The row is alpha plus 2 when block 585 is switched on, the column the kind of set. Alpha 1
    // with w 1 is row 3: slot 605 for sets 12 and 13, slot 607 for 17 and 21.
    setBlend(draw, bound(draw, kRows[alpha + 2 * w][scene ? 0 : 1]), 0xFFFFFFFFu);
    setRasterizer(draw, mRasterizerState);
    transferShaderKey(draw);
    bindParameters(draw);
    bindAnimated(draw);
    return true;
}

bool Material::setupPassD(cDraw* draw, u32 set) {
    markUsed();
    if (!sceneSet(set)) return false;
    // Bit 10 of viewStatus set gives variant 0, clear gives 1.
    const u32 variant = 1u - ((draw->getState().viewStatus >> 10) & 1u);
    useTechnique(draw, kTechniquePassD, variant);
    setBlend(draw, bound(draw, 371), 0xFFFFFFFFu);
    setDepthStencil(draw, bound(draw, 423), 0);
    setRasterizer(draw, mRasterizerState);
    u32& key = draw->editState().shaderKey;
    key &= ~(0x7F8u | 0x100000u | 0xFF800u);
    // Unlike transferShaderKey this ignores the material's own bits 8 to 11: the three-bit field
    // is fixed at 7 and bit 20 stays clear. The other two fields are carried over as usual.
    key |= 7u << 3 | ((mFlags1 >> 14) & 0xFFu) << 11 | ((mFlags1 >> 13) & 1u) << 19 | cDraw::KEY_CONSTANTS;
    bindParameters(draw);
    return true;
}

bool Material::setupMaskPass(cDraw* draw, u32 set) {
    markUsed();
    if (!sceneSet(set)) return false;
    u32 maskWords = 0, rangeWords = 0;
    const u32* m = boundWords(draw, 580, &maskWords);
    const u32* p = boundWords(draw, 579, &rangeWords);
    // The enable values are words 4 to 7, hence the minimum of eight words.
    if (!m || maskWords < 8) return false;
    // Channel c is on for stencil references inside [P[4c], P[4c + 1]].
    f32 enable[4], range[16] = {};
    std::memcpy(enable, m + 4, sizeof enable);
    // At most 16 words are copied, and what a short or missing block doesn't supply stays 0. Such
    // a channel has the range 0 to 0 and matches stencil reference 0 alone.
    if (p) std::memcpy(range, p, 4 * (rangeWords < 16 ? rangeWords : 16));
    if (enable[0] == 0.0f && enable[1] == 0.0f && enable[2] == 0.0f && enable[3] == 0.0f) return false;
    // The ranges are stored as fractions of 255: reference 51 becomes 0.2 and falls inside a range
    // of 0.1 to 0.3.
    const f32 x = static_cast<f32>(getStencilRef()) / 255.0f;
    f32 channel[4];
    bool any = false;
    for (u32 c = 0; c < 4; ++c) {
        channel[c] = enable[c] > 0.0f && range[4 * c] <= x && x <= range[4 * c + 1] ? 1.0f : 0.0f;
        any = any || channel[c] != 0.0f;
    }
    if (!any) return false;
    const bool depthPass = boundWord(draw, 579, 41) != 0;
    const bool second = boundWord(draw, 579, 40) != 0;
    useTechnique(draw, kTechniqueMask, depthPass ? 1 : 0);
    // The block is rewritten from the local copies. The enables go back to words 4 to 7, where the
    // next material with this pass reads them.
    if (f32* block = draw->writeConstantBlock(580)) {
        std::memcpy(block, channel, sizeof channel);
        std::memcpy(block + 4, enable, sizeof enable);
    }
    // The depth variant leaves the blend state alone. In both branches, word 40 of block 579
    // chooses between two depth-stencil states.
    if (depthPass) {
        setDepthStencil(draw, bound(draw, second ? 582 : 423), getStencilRef());
    } else {
        setBlend(draw, bound(draw, 384), 0xFFFFFFFFu);
        setDepthStencil(draw, bound(draw, second ? 581 : 425), getStencilRef());
    }
    setRasterizer(draw, mRasterizerState);
    transferShaderKey(draw);
    return true;
}

}  // namespace nDraw
