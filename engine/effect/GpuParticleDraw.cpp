// The draw routines of the GPU particle emitters: each picks the target set
// and sort key of its batch, sets the particle shader's switches, states
// and blocks on the caller's recorder, copies the slot's temporary data into
// the space reserved in the shared buffers, binds it and records one draw.
//
// Runs on every draw worker at once; each call touches only the caller's
// thread slot and recorder, and reads the system's settings.

#include <cstring>

#include "engine/effect/sGpuParticle.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"

namespace {

// Primitive codes of the recorder's shader key (0 point list, 1 line list,
// 4 triangle strip).
constexpr u32 kTopologyPoints = 0;
constexpr u32 kTopologyLines = 1;
constexpr u32 kTopologyTriangleStrip = 4;
// Marks a value with no name in the table, as distinct from index 0, which means the package lacks
// the named object.
constexpr u32 kNoVariant = 0xFFFFFFFFu;

// Switches and the package names of their values (empty: not used).
enum Switch : u32 {
    // The order matches the rows of kSwitchNames and indexes mSlot and mVariant, so a switch added
    // here needs its row at the same place.
    SW_PRIMITIVE,
    SW_FIXED,
    SW_SINGLE_VERTEX,
    SW_TEXTURE,
    SW_TEXTURE_SAMPLE,
    SW_FLAG18,
    SW_FLAG8,
    SW_BLEND,
    SW_BLEND_AUX,
    SW_COLOR_ADJUST,
    SW_INF_MODE0,
    SW_INF_MODE1,
    SW_INF_FIXED,
    SW_INF_TEXTURE,
    SW_INF_TEXTURE_AUX,
    SW_INF_TEXTURE_MODE,
    SW_INF_VARIANT,
    SW_COUNT
};
// Sized for the switch with the most values, SW_INF_MODE1, which uses 0 to 4.
constexpr u32 kValues = 5;

// Per switch: the slot, then the function of each value 0-4 (the slot's own
// function serves its first value).
constexpr const char* kSwitchNames[SW_COUNT][1 + kValues] = {
    {"GpuParticlePrimitive", "GpuParticlePrimitive", "GpuParticlePrimitive1", "GpuParticlePrimitive2",
     "GpuParticlePrimitive3", ""},
    {"GpuParticleFixed", "", "GpuParticleFixed", "", "", ""},
    {"GpuParticleSingleVertex", "GpuParticleSingleVertex", "GpuParticleSingleVertex1", "", "", ""},
    {"GpuParticleTexture", "", "GpuParticleTexture", "GpuParticleTexture2", "GpuParticleTexture3", ""},
    {"GpuParticleTextureSample", "", "GpuParticleTextureSample", "GpuParticleTextureSample2",
     "GpuParticleTextureSample3", ""},
    {"GpuParticleFlag18", "", "GpuParticleFlag18", "GpuParticleFlag18v2", "", ""},
    {"GpuParticleFlag8", "", "GpuParticleFlag8", "GpuParticleFlag8v2", "", ""},
    {"GpuParticleBlend", "GpuParticleBlend", "GpuParticleBlend1", "GpuParticleBlend2", "GpuParticleBlend3", ""},
    {"GpuParticleBlendAux", "GpuParticleBlendAux", "GpuParticleBlendAux1", "", "", ""},
    {"GpuParticleColorAdjust", "GpuParticleColorAdjust", "GpuParticleColorAdjust1", "GpuParticleColorAdjust2",
     "GpuParticleColorAdjust3", ""},
    {"GpuParticleInfiniteMode0", "", "GpuParticleInfiniteMode0", "GpuParticleInfiniteMode0v2", "", ""},
    {"GpuParticleInfiniteMode1", "GpuParticleInfiniteMode1", "GpuParticleInfiniteMode1v1", "GpuParticleInfiniteMode1v2",
     "GpuParticleInfiniteMode1v3", "GpuParticleInfiniteMode1v4"},
    {"GpuParticleInfiniteFixed", "", "GpuParticleInfiniteFixed", "", "", ""},
    {"GpuParticleInfiniteTexture", "GpuParticleInfiniteTexture", "GpuParticleInfiniteTexture1", "", "", ""},
    {"GpuParticleInfiniteTextureAux", "GpuParticleInfiniteTextureAux", "GpuParticleInfiniteTextureAux1", "", "", ""},
    {"GpuParticleInfiniteTextureMode", "GpuParticleInfiniteTextureMode", "GpuParticleInfiniteTextureMode1",
     "GpuParticleInfiniteTextureMode2", "", ""},
    {"GpuParticleInfiniteVariant", "GpuParticleInfiniteVariant", "GpuParticleInfiniteVariant1", "", "", ""},
};

// The package objects the routines address (indices; 0 when the package
// lacks one).
struct Objects {
    // The owner and package the cache was filled for; when either differs, objects() looks
    // everything up again.
    const sShader2* mpOwner = nullptr;
    const void* mpPackage = nullptr;
    // Techniques and formats keep the whole id from the lookup, while the entries marked as
    // indices keep its low 12 bits.
    u32 mTechnique = 0;  // ids
    u32 mTechniqueInfinite = 0;
    u32 mFormat = 0;
    u32 mFormatSeed = 0;
    u32 mBlockFade = 0;  // indices
    u32 mBlockTexture = 0;
    u32 mBlockColor = 0;
    u32 mBlockKeys = 0;
    u32 mBlockInfiniteTexture = 0;
    u32 mTexture = 0;
    u32 mSlot[SW_COUNT] = {};
    u32 mVariant[SW_COUNT][kValues] = {};
};

// The low 12 bits of an id are the object's index, so an id of 0x5123 gives 0x123.
u32 indexOf(const sShader2* sh, const char* name) { return sh->findObjectByName(name) & 0xFFFu; }

// Resolved once per worker thread and shader system.
const Objects& objects() {
    // One cache per thread lets the draw workers read it without a lock, at the cost of one lookup
    // pass each.
    thread_local Objects cache;
    const sShader2* sh = sShader2::getInstance();
    // The package is compared too, so a new package under the same shader system refreshes the
    // indices. With no shader system a fresh cache already matches (null and null) and comes back
    // zeroed.
    if (cache.mpOwner == sh && cache.mpPackage == (sh ? sh->getPackage() : nullptr)) return cache;
    cache = Objects{};
    cache.mpOwner = sh;
    if (!sh) return cache;
    cache.mpPackage = sh->getPackage();
    cache.mTechnique = sh->findObjectByName("TGpuParticle");
    cache.mTechniqueInfinite = sh->findObjectByName("TGpuParticleInfinite");
    cache.mFormat = sh->findObjectByName("VFGpuParticle");
    cache.mFormatSeed = sh->findObjectByName("VFGpuParticleSeed");
    cache.mBlockFade = indexOf(sh, "CBGpuParticleFade");
    cache.mBlockTexture = indexOf(sh, "CBGpuParticleTexture");
    cache.mBlockColor = indexOf(sh, "CBGpuParticleColor");
    cache.mBlockKeys = indexOf(sh, "CBGpuParticleKeys");
    cache.mBlockInfiniteTexture = indexOf(sh, "CBGpuParticleInfiniteTexture");
    cache.mTexture = indexOf(sh, "TexGpuParticle");
    for (u32 s = 0; s < SW_COUNT; ++s) {
        cache.mSlot[s] = indexOf(sh, kSwitchNames[s][0]);
        // Column 0 is the slot name, so value v is found in column 1 + v. An empty name is
        // recorded as kNoVariant without a lookup.
        for (u32 v = 0; v < kValues; ++v)
            cache.mVariant[s][v] = kSwitchNames[s][1 + v][0] ? indexOf(sh, kSwitchNames[s][1 + v]) : kNoVariant;
    }
    return cache;
}

// Binds the function of the switch's value to its slot unless it holds it
// already; values the package does not have leave the switch as it was.
void setSwitch(cDraw* draw, Switch s, u32 value) {
    const sShader2* sh = sShader2::getInstance();
    const Objects& o = objects();
    if (!sh || value >= kValues) return;
    const u32 slot = o.mSlot[s];
    const u32 variant = o.mVariant[s][value];
    if (slot == 0 || variant == kNoVariant || variant == 0) return;
    // The bound value is compared with the default value of the wanted function's object, so a
    // repeated setting costs no setFunction call.
    if (draw->getBinding(slot).mValue == sh->getDefaults()[variant].mValue) return;
    // The slot's own function is requested as 0, another one by its full id. SW_BLEND 0 names the
    // slot itself and so passes 0, while SW_BLEND 1 passes an id.
    draw->setFunction(slot, variant == slot ? 0 : sh->getObjectId(variant));
}

template <class T>
T* boundState(const cDraw* draw, u32 index) {
    // Bindings hold pointers as integers and nothing checks T, so the index must belong to an
    // object of that type.
    return reinterpret_cast<T*>(draw->getBinding(index).mValue);
}

constexpr bool bit(u32 flags, u32 b) { return (flags >> b & 1u) != 0; }

// Converting a float outside the integer's range is undefined in C++, so both bounds are tested
// before the cast. With bounds 0 and 0x7FFF, 12.9 gives 12, -3 gives 0 and 40000 gives 32767.
s32 clampTrunc(f32 v, s32 lo, s32 hi) {
    if (!(v > static_cast<f32>(lo))) return lo;  // NaN too
    if (v >= static_cast<f32>(hi)) return hi;
    return static_cast<s32>(v);
}

// Multiplies p as a row vector by the view matrix's third column and negates the result, so a
// point with negative view z gets a positive depth.
f32 viewDepth(const cDraw* draw, const f32 p[3]) {
    const VxMatrix& v = *draw->getViewMatrix();
    return -(p[0] * v.m[0][2] + p[1] * v.m[1][2] + p[2] * v.m[2][2] + v.m[3][2]);
}

// Target set and sort key of a batch (steps 2-6 of every routine).
void selectTargetAndKey(cDraw* draw, const sGpuParticle& system, u32 identity, s32 targetSet, u32 flags0, u32 flags1,
                        bool computed, s32 depth, u32 sortValue) {
    u32 set = static_cast<u32>(targetSet) & 0x1F;
    if (computed && set != 17 && set != 19 && set != 21) {
        draw->setRenderTargetSet(set, false);
        // The sort word holds a 15-bit value from bit 17, a 12-bit identity from bit 5 and five
        // low bits that are preserved. Here the depth goes in directly with an identity of all
        // ones: depth 100 stores 100, where the path below would store 32667.
        draw->mSortWord = (static_cast<u32>(depth) << 17) | (0xFFFu << 5) | (draw->mSortWord & 0x1F);
        return;
    }
    // The blend mode is the 11 bits from bit 5 up, so flags0 of 0x20 means mode 1. Just modes 0
    // and 1 may move to set 19 below, and flags1 bit 1 forbids it.
    const u32 mode = flags0 >> 5 & 0x7FF;
    const bool eligible = !bit(flags1, 1) && (mode == 0 || mode == 1);
    if (set == 17 && system.mAutoReduction && eligible) {
        // Limiting the distance to 0x7FFF keeps the subtraction below from wrapping. A distance of
        // 1000 moves sort values above 31767 to set 19, which for a computed depth means depths
        // under 1000.
        const u32 r = system.mReductionDist > 0x7FFF ? 0x7FFFu : system.mReductionDist;
        if (sortValue > 0x7FFFu - r) set = 19;
    }
    draw->setRenderTargetSet(set, false);
    // The identity is shifted in without a mask, so it must fit 12 bits to stay clear of the sort
    // value.
    draw->mSortWord = (sortValue << 17) | (identity << 5) | (draw->mSortWord & 0x1F);
}

// A clip of 0 or less turns the test off with reference 0. Otherwise the clip is scaled to a byte
// and truncated: 0.5 gives 127, and 1 or more gives 255.
void setAlphaTest(cDraw* draw, f32 clip) {
    const u32 key = draw->getState().shaderKey;
    const bool on = clip > 0.0f;
    const u32 ref =
        on ? (clip >= 1.0f ? 255u : static_cast<u32>(static_cast<u8>(static_cast<u32>(clip * 255.0f)))) : 0u;
    // Built in the layout of the shader key, with the function from bit 3 and the reference from
    // bit 11, so one masked compare shows whether setROPTest is needed.
    const u32 want = (on ? cDraw::KEY_ROP_TEST : 0u) | (on ? 4u : 7u) << 3 | ref << 11;
    if ((key & (cDraw::KEY_ROP_TEST | 0xFFu << 3 | 0xFFu << 11)) != want) draw->setROPTest(on, on ? 4 : 7, ref);
}

// The depth-stencil preset by draw-flag bits 3 and 4, stencil reference 0,
// and the further state (rasterizer) preset.
void setDepthPreset(cDraw* draw, u32 flags1) {
    // With neither bit set the row is 0 (425), bit 4 alone gives row 1 (423), bit 3 alone row 2
    // (422), and both give row 3 (426).
    static constexpr u32 kPreset[4] = {425, 423, 422, 426};  // by bit 3 << 1 | bit 4
    const u32 row = (flags1 >> 3 & 1u) << 1 | (flags1 >> 4 & 1u);
    const nDraw::OutputMergerBlock& om = draw->getState().outputMerger;
    auto* ds = boundState<nDraw::DepthStencilState>(draw, kPreset[row]);
    // A preset whose binding is empty reads as null and leaves the current state bound.
    if (ds && om.depthStencil != ds) draw->setDepthStencilState(ds);
    if ((om.stateWord & nDraw::OM_STENCIL_REF_MASK) != 0) draw->setStencilRef(0);
    auto* rs = boundState<nDraw::RasterizerState>(draw, 447);
    if (rs && om.rasterizer != rs) draw->setRasterizerState(rs);
}

// Bit 1 of mDrawModeAny selects the entries 17 further on, so mode 2 reads key 19. A mode past the
// table falls back to mode 1. The shift applies to the state object alone; setBlend receives the
// unshifted mode.
void setBlendState(cDraw* draw, const sGpuParticle& system, u32 flags0) {
    u32 m = flags0 >> 5 & 0x7FF;
    if (draw->mDrawModeAny & 2u) m += 17;
    if (m >= cBlendState::kModes) m = 1;
    const u32 object = system.mBlendState.mKey[m] & 0xFFFu;
    const nDraw::OutputMergerBlock& om = draw->getState().outputMerger;
    auto* state = boundState<nDraw::BlendState>(draw, object);
    if (state && om.blend != state) draw->setBlendState(state);
    if (om.blendFactor != 0xFFFFFFFFu) draw->setBlendFactor(0xFFFFFFFFu);
}

// Copies the bits without converting, so the integer 3 is stored as an integer and not as 3.0f.
void putU32(f32* at, u32 v) { std::memcpy(at, &v, 4); }

nDraw::Texture* deviceTexture(const rTexture* t) { return t ? t->getTexture() : nullptr; }

// Index 0 means the package has no such texture object, so nothing is bound. A null texture is
// accepted and compares as 0.
void bindTexture(cDraw* draw, u32 index, nDraw::Texture* texture) {
    if (index && draw->getBinding(index).mValue != reinterpret_cast<uintptr_t>(texture))
        draw->bindTexture(index, texture);
}

// Writes the size and its reciprocals: 256 by 128 gives 256, 128, 1/256 and 1/128. Without a
// texture, or with a zero side, the reciprocal stays 0 and no division takes place.
void writeTextureSize(f32* b, const rTexture* t) {
    const f32 w = t ? static_cast<f32>(t->getWidth()) : 0.0f;
    const f32 h = t ? static_cast<f32>(t->getHeight()) : 0.0f;
    b[0] = w;
    b[1] = h;
    b[2] = w > 0.0f ? 1.0f / w : 0.0f;
    b[3] = h > 0.0f ? 1.0f / h : 0.0f;
}

// With flags1 bit 29 clear the adjustment is switched off and the block is not written, since
// value 0 selects the slot's own function.
void writeColour(cDraw* draw, const cGpuParticleEmitter::ThreadSlot& s, u32 flags1) {
    if (!bit(flags1, 29)) {
        setSwitch(draw, SW_COLOR_ADJUST, 0);
        return;
    }
    // Seven floats are reserved, but b[3] is not written: the three weights occupy the first group
    // of four. If no block is returned, the switch is still set and the draw goes on.
    if (f32* b = draw->writeConstantBlock(objects().mBlockColor, 7)) {
        b[0] = s.mColorWeight[0];
        b[1] = s.mColorWeight[1];
        b[2] = s.mColorWeight[2];
        b[4] = s.mColorParam0;
        b[5] = s.mColorParam1;
        b[6] = static_cast<f32>(s.mColorMode);
    }
    // Mode 0 selects value 1, a negative mode value 2 and a positive mode value 3.
    setSwitch(draw, SW_COLOR_ADJUST, s.mColorMode == 0 ? 1 : s.mColorMode < 0 ? 2 : 3);
}

// The stride is fixed at 32 bytes, so pooled vertices and infinite seeds must both have that size.
// The changed flag is raised just for a real difference, which avoids needless binding work.
void bindStream(cDraw* draw, nDraw::VertexBuffer* buffer, u32 offset, nDraw::IndexBuffer* indices) {
    cDraw::State& state = draw->editState();
    nDraw::VertexBindingBlock& v = state.unitVertices;
    if (v.buffers[0] != buffer || v.strides[0] != 32 || v.offsets[0] != offset) {
        v.buffers[0] = buffer;
        v.strides[0] = 32;
        v.offsets[0] = offset;
        state.unitVerticesChanged = true;
    }
    // A null index buffer leaves the earlier one bound; the non-indexed draws that pass null do
    // not read it.
    if (indices && v.indexBuffer != indices) {
        v.indexBuffer = indices;
        state.unitVerticesChanged = true;
    }
    // Outside the comparisons on purpose of use: a buffer that was already bound still has to be
    // marked for this draw.
    if (buffer) buffer->markUsed();
    if (indices) indices->markUsed();
}

void recordDraw(cDraw* draw, u32 kind, u32 count, u32 start) {
    draw->commitState();
    const u32 status = draw->getStatus();
    // Status is read after commitState. A capture records the draw even when the batch failed or
    // has no pass; otherwise either flag drops it.
    if ((status & cDraw::STATUS_CAPTURE) || !(status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS))) {
        if (auto* r = static_cast<nDraw::DrawRecord*>(draw->allocCommand(sizeof(nDraw::DrawRecord)))) {
            *r = nDraw::DrawRecord{};
            r->header = nDraw::commandHeader(kind);
            r->count = count;
            r->start = start;
            r->base = 0;
            draw->recordDraw(r);
        }
    }
    // Reached on each path, so a draw that was dropped or got no command memory is still closed.
    draw->endDraw();
}

// The blend class of each mode: 1 (Blend 1, Aux 1), 2 or 3 (Aux 0).
constexpr u8 kBlendClass[cBlendState::kModes] = {2, 1, 3, 3, 3, 2, 2, 3, 3, 3, 1, 1, 3, 3, 2, 1, 3,
                                                 3, 3, 2, 2, 3, 3, 3, 1, 1, 3, 3, 1, 1, 1, 1, 1, 1};

}  // namespace

// Blending off sets both switches to 0. Otherwise mode 1 is class 1 and sets Blend 1 with Aux 1,
// while mode 2 is class 3 and sets Blend 3 with Aux 0. A mode past the table counts as class 1,
// the class of the mode 1 that setBlendState falls back to.
void cGpuParticleEmitter::setBlend(cDraw* draw, bool blendOn, u32 blendMode) {
    if (!blendOn) {
        setSwitch(draw, SW_BLEND, 0);
        setSwitch(draw, SW_BLEND_AUX, 0);
        return;
    }
    const u32 c = blendMode < cBlendState::kModes ? kBlendClass[blendMode] : 1u;
    setSwitch(draw, SW_BLEND, c);
    setSwitch(draw, SW_BLEND_AUX, c == 1 ? 1 : 0);
}

// Shared by the four pooled submitBatch routines, which must first have found the slot open, n at
// least 1 and the sort value not negative. It sets the full state, copies the temporary data into
// the reserved space, records one draw and returns the slot to idle.
u32 cGpuParticleEmitter::drawPooled(cDraw* draw, ThreadSlot& s, s32 targetSet, u32 n, u32 flags0, u32 flags1,
                                    s32 sortValue, const PooledDraw& how) {
    const sGpuParticle& system = *mpSystem;
    const cGpuParticleBufferPool* pool = system.getBufferPool();
    const Objects& o = objects();

    // Sort depth.
    const bool computed = sortValue == 0x7FFF;
    s32 depth = 0;
    u32 v = static_cast<u32>(sortValue) & 0x7FFF;
    // A sort value of 0x7FFF asks for a depth, and the first temporary vertex stands for the whole
    // batch: its first 12 bytes are its position. Depth 100.7 becomes 100 and the key 32667, so
    // nearer batches get larger keys.
    if (computed) {
        f32 p[3];
        std::memcpy(p, s.mpTempVertex, sizeof p);
        depth = clampTrunc(viewDepth(draw, p), 0, 0x7FFF);
        v = 0x7FFFu - static_cast<u32>(depth);
    }
    selectTargetAndKey(draw, system, identity(), targetSet, flags0, flags1, computed, depth, v);

    draw->setTechnique(o.mTechnique, how.pass);
    draw->setVertexFormat(0, o.mFormat);
    draw->setPrimitive(how.primitive);
    setSwitch(draw, SW_PRIMITIVE, how.primitiveSwitch);
    setSwitch(draw, SW_FIXED, 1);
    setSwitch(draw, SW_SINGLE_VERTEX, how.singleVertex);
    setAlphaTest(draw, system.mAlphaClip);
    setDepthPreset(draw, flags1);
    setBlendState(draw, system, flags0);

    if (how.textureSwitch) {
        // Floats 0 to 3 are the texture size, 4 and 5 take raw integer bits, and 6 to 8 hold the
        // three values converted to float.
        if (f32* b = draw->writeConstantBlock(o.mBlockTexture, 9)) {
            writeTextureSize(b, s.mpTexture);
            putU32(b + 4, s.mTextureParam[0]);
            putU32(b + 5, s.mTextureParam[1]);
            for (u32 k = 0; k < 3; ++k) b[6 + k] = static_cast<f32>(s.mTextureValue[k]);
        }
    }
    if (f32* b = draw->writeConstantBlock(o.mBlockFade, 4)) {
        b[0] = system.mNearStart;
        b[1] = system.mNearEnd;
        b[2] = system.mFarStart;
        b[3] = system.mFarEnd;
    }
    // A textured routine whose slot has no texture takes the same branch as an untextured one, so
    // no sampling function is left over from an earlier draw.
    if (how.textureSwitch && s.mpTexture) {
        bindTexture(draw, o.mTexture, deviceTexture(s.mpTexture));
        setSwitch(draw, SW_TEXTURE, how.textureSwitch);
        setSwitch(draw, SW_TEXTURE_SAMPLE, bit(flags1, 2) ? 2 : 3);
    } else {
        setSwitch(draw, SW_TEXTURE, 1);
        setSwitch(draw, SW_TEXTURE_SAMPLE, 1);
    }
    // Value 0 of this switch and the next has no function and would change nothing, so off is 1
    // and on is 2.
    setSwitch(draw, SW_FLAG18, bit(flags1, 18) ? 2 : 1);
    setSwitch(draw, SW_FLAG8, bit(flags1, 8) ? 2 : 1);
    writeColour(draw, s, flags1);
    setBlend(draw, !bit(flags1, 12), flags0 >> 5 & 0x7FF);

    const bool indexed = how.primitive == kTopologyTriangleStrip;
    u32 count = n;
    u32 start = 0;
    if (indexed) {
        // The cast relies on the triangle strip being requested by the polyline emitter alone;
        // another emitter class passing that primitive would be read as the wrong type.
        const auto& strip = static_cast<cGpuParticleEmitterPolyline*>(this)->stripOf(draw);
        // Vertices are 32 bytes and indices 2. The counts were checked against the reserved
        // capacity in submitBatch, and nothing here limits them again.
        std::memcpy(s.mpVertex, s.mpTempVertex, u64{strip.mVertexCount} * 32);
        std::memcpy(s.mpIndex, s.mpTempIndex, u64{strip.mIndexCount} * 2);
        count = strip.mIndexCount;
        // The draw counts in indices, so a byte offset of 600 starts at index 300. The vertex
        // offset goes into the stream binding instead, so index 0 means the strip's own first
        // vertex.
        start = s.mIndexOffset / 2;
        bindStream(draw, pool->currentVertexBuffer(), s.mVertexOffset, pool->currentIndexBuffer());
    } else {
        // A line element has two vertices, so 10 lines copy and draw 20.
        const u32 vertices = how.primitive == kTopologyLines ? n * 2 : n;
        std::memcpy(s.mpVertex, s.mpTempVertex, u64{vertices} * 32);
        count = vertices;
        bindStream(draw, pool->currentVertexBuffer(), s.mVertexOffset, nullptr);
    }
    recordDraw(draw, indexed ? nDraw::CMD_DRAW_INDEXED : nDraw::CMD_DRAW, count, start);

    // Counts elements, not vertices. Clearing the pointers and the state means the slot must be
    // opened again before another batch, since the reserved space now belongs to the recorded
    // draw.
    s.mDrawnCount += n;
    s.mCount = 0;
    s.mpIndex = nullptr;
    s.mpVertex = nullptr;
    s.mState = STATE_IDLE;
    return DRAW_OK;
}

namespace {
// Step 1 of the pooled routines: true to go on with n elements, else false
// with the answer.
bool checkPooled(const sGpuParticle& system, const cGpuParticleEmitter::ThreadSlot& s, s32 count, s32 sortValue, u32* n,
                 u32* answer) {
    *answer = cGpuParticleEmitter::DRAW_OK;
    // Each answer is stored before its test, so the first failing test leaves its own code. With
    // drawing switched off the caller gets DRAW_OK and the slot is left untouched.
    if (!system.mDrawParticle) return false;
    *answer = cGpuParticleEmitter::DRAW_NOT_OPEN;
    if (s.mState != cGpuParticleEmitter::STATE_OPEN) return false;
    // A negative count becomes 0 and a large one is cut to what the slot holds: 50 asked with 20
    // held gives 20.
    const u32 want = count < 0 ? 0u : static_cast<u32>(count);
    *n = want < s.mCount ? want : s.mCount;
    *answer = cGpuParticleEmitter::DRAW_NOTHING;
    if (*n < 1) return false;
    *answer = cGpuParticleEmitter::DRAW_NEGATIVE_SORT;
    // On success the answer still reads DRAW_NEGATIVE_SORT, so callers may use it just when this
    // returns false.
    return sortValue >= 0;
}
}  // namespace

u32 cGpuParticleEmitterBillboard::submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1,
                                              s32 sortValue) {
    ThreadSlot& s = slotOf(draw);
    u32 n = 0;
    u32 answer = 0;
    if (!checkPooled(*mpSystem, s, count, sortValue, &n, &answer)) return answer;
    // A billboard travels as one vertex of a point list, so n particles copy n * 32 bytes.
    return drawPooled(draw, s, targetSet, n, flags0, flags1, sortValue, {1, kTopologyPoints, 1, 1, 2});
}

u32 cGpuParticleEmitterPoint::submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1,
                                          s32 sortValue) {
    ThreadSlot& s = slotOf(draw);
    u32 n = 0;
    u32 answer = 0;
    if (!checkPooled(*mpSystem, s, count, sortValue, &n, &answer)) return answer;
    return drawPooled(draw, s, targetSet, n, flags0, flags1, sortValue, {0, kTopologyPoints, 0, 1, 0});
}

u32 cGpuParticleEmitterLine::submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) {
    ThreadSlot& s = slotOf(draw);
    u32 n = 0;
    u32 answer = 0;
    if (!checkPooled(*mpSystem, s, count, sortValue, &n, &answer)) return answer;
    // The line list makes drawPooled copy two vertices for each element, 64 bytes a line.
    return drawPooled(draw, s, targetSet, n, flags0, flags1, sortValue, {0, kTopologyLines, 2, 0, 0});
}

// The count argument is ignored, because the indices describe the strip as a whole. The empty test
// comes before the drawing switch, so an empty slot answers DRAW_NOT_OPEN even with drawing off.
u32 cGpuParticleEmitterPolyline::submitBatch(cDraw* draw, s32 targetSet, s32, u32 flags0, u32 flags1, s32 sortValue) {
    ThreadSlot& s = slotOf(draw);
    if (s.mCount == 0) return DRAW_NOT_OPEN;
    if (!mpSystem->mDrawParticle) return DRAW_OK;
    if (s.mState != STATE_OPEN) return DRAW_NOT_OPEN;
    if (sortValue < 0) return DRAW_NEGATIVE_SORT;
    Strip& strip = stripOf(draw);
    // What the writer appended must lie in the reserved space.
    if (strip.mVertexCount > strip.mVertexCapacity || strip.mIndexCount > strip.mIndexCapacity) return DRAW_NOTHING;
    const u32 r =
        drawPooled(draw, s, targetSet, s.mCount, flags0, flags1, sortValue, {0, kTopologyTriangleStrip, 3, 0, 3});
    // Cleared after the draw, since drawPooled reads the counts through stripOf. The early returns
    // above leave the strip as it was.
    strip.mIndexCount = strip.mIndexCapacity = strip.mVertexCount = strip.mVertexCapacity = strip.mNextVertex = 0;
    return r;
}

u32 cGpuParticleEmitterInfinite::submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1,
                                             s32 sortValue) {
    // Draws from the first seed; drawRange limits the count to the seeds present.
    return drawRange(draw, targetSet, 0, count, flags0, flags1, sortValue);
}

// Draws a range of the seeds in the static buffer, with motion, size and colour keys passed as
// constants. It does not require an open slot, so the same seeds can be drawn again without a
// refill.
u32 cGpuParticleEmitterInfinite::drawRange(cDraw* draw, s32 targetSet, s32 start, s32 count, u32 flags0, u32 flags1,
                                           s32 sortValue) {
    const sGpuParticle& system = *mpSystem;
    if (!system.mDrawParticle) return DRAW_OK;
    if (mSeedCount == 0) return DRAW_NOTHING;
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    // The sum is taken in 64 bits so that two large values cannot overflow. With 100 seeds, start
    // 80 and count 50 leave 20, and start 120 leaves 0.
    if (static_cast<u64>(start) + static_cast<u64>(count) > mSeedCount)
        count = start >= static_cast<s32>(mSeedCount) ? 0 : static_cast<s32>(mSeedCount) - start;
    if (count == 0) return DRAW_NOTHING;

    // The draw below reads the device buffer, so seeds held in the CPU copy have to be uploaded
    // before it.
    if (mpStaticBuffer->hasCpuCopy()) {
        // The buffer's map and unmap take the device-context lock.
        mpStaticBuffer->upload();
        // A fill that follows starts a new copy.
        if (mSlot[0].mState == STATE_OPEN) mSlot[0].mState = STATE_IDLE;
    }

    const Objects& o = objects();
    const bool computed = sortValue == 0x7FFF;
    s32 depth = 0;
    u32 v = static_cast<u32>(sortValue) & 0x7FFF;
    if (computed) {
        // Row 3 of the matrix is its translation, so the emitter's origin gives the depth for the
        // whole range.
        const f32 p[3] = {mMatrix.m[3][0], mMatrix.m[3][1], mMatrix.m[3][2]};
        depth = clampTrunc(viewDepth(draw, p), 0, 0x7FFF);
        v = 0x7FFFu - static_cast<u32>(depth);
    }
    selectTargetAndKey(draw, system, identity(), targetSet, flags0, flags1, computed, depth, v);

    draw->setTechnique(o.mTechniqueInfinite, 1);
    draw->setVertexFormat(0, o.mFormatSeed);
    draw->setPrimitive(kTopologyPoints);
    // Value 0 of this switch has no function, so modes 0 and 1 map to values 1 and 2. The next
    // switch has one for value 0 and takes its mode unshifted. Modes out of range leave the
    // switches as they were.
    if (mMode0 <= 1) setSwitch(draw, SW_INF_MODE0, mMode0 + 1);
    if (mMode1 <= 4) setSwitch(draw, SW_INF_MODE1, mMode1);
    setSwitch(draw, SW_INF_FIXED, 1);
    setAlphaTest(draw, system.mAlphaClip);
    setBlend(draw, !bit(flags1, 12), flags0 >> 5 & 0x7FF);
    setDepthPreset(draw, flags1);
    setBlendState(draw, system, flags0);

    // The 68 floats are the matrix at 0, position keys at 16, period, time and cycle scale at 32
    // to 34, size keys at 36 and colour keys at 52. Float 35 is not written. Each key array has
    // room for 16 floats; a larger one would run into its neighbour or past the end.
    if (f32* b = draw->writeConstantBlock(o.mBlockKeys, 68)) {
        for (u32 r = 0; r < 4; ++r)
            for (u32 c = 0; c < 4; ++c) b[r * 4 + c] = mMatrix.m[r][c];
        std::memcpy(b + 16, mKeyPosition, sizeof mKeyPosition);
        b[32] = mPeriod;
        b[33] = mTime;
        b[34] = mCycleScale;
        std::memcpy(b + 36, mKeySize, sizeof mKeySize);
        std::memcpy(b + 52, mKeyColor, sizeof mKeyColor);
    }
    // Without a texture both switches go to 0, and the texture mode, binding and block are left
    // alone.
    if (!mpTexture) {
        setSwitch(draw, SW_INF_TEXTURE, 0);
        setSwitch(draw, SW_INF_TEXTURE_AUX, 0);
    } else {
        if (mTextureMode <= 2) setSwitch(draw, SW_INF_TEXTURE_MODE, mTextureMode);
        setSwitch(draw, SW_INF_TEXTURE, 1);
        setSwitch(draw, SW_INF_TEXTURE_AUX, 1);
        bindTexture(draw, o.mTexture, deviceTexture(mpTexture));
        // Size in floats 0 to 3, the rectangle in 4 to 7, then columns, rows and frames as raw
        // integers and the extra value as a float.
        if (f32* b = draw->writeConstantBlock(o.mBlockInfiniteTexture, 12)) {
            writeTextureSize(b, mpTexture);
            for (u32 k = 0; k < 4; ++k) b[4 + k] = mUVRect[k];
            putU32(b + 8, mPatternColumns);
            putU32(b + 9, mPatternRows);
            putU32(b + 10, mPatternFrames);
            b[11] = mTextureExtra;
        }
    }
    setSwitch(draw, SW_FLAG18, bit(flags1, 18) ? 2 : 1);
    setSwitch(draw, SW_INF_VARIANT, mVariantFlag ? 1 : 0);
    // The colour settings come from slot 0 whichever thread draws, unlike the pooled routines,
    // which use the calling thread's slot.
    writeColour(draw, mSlot[0], flags1);

    // The buffer is bound from offset 0 and the start goes into the draw as a seed number, so
    // different ranges share one binding.
    bindStream(draw, mpStaticBuffer->mpBuffer, 0, nullptr);
    recordDraw(draw, nDraw::CMD_DRAW, static_cast<u32>(count), static_cast<u32>(start));
    return DRAW_OK;
}
