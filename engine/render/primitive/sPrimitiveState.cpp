// The draw state of a primitive batch: choices made from the header (kind,
// blend mode) and the flags word, and the output-merger state and alpha
// test written into the recorder.

#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/shader/sShader2.h"

namespace nPrim {

u32 techniqueOf(u32 kind, u32* variant) {
    if (kind >= 8 && kind <= 15) {
        *variant = 0;
        return 2735;
    }
    *variant = kind == 17 || kind == 18 ? 1 : kind == 19 || kind == 20 ? 2 : 0;
    return 2734;
}

u32 lightingModeOf(u32 flags, bool parallax) {
    auto bit = [flags](u32 b) { return (flags >> b & 1u) != 0; };
    if (bit(19)) return 7;
    if (bit(5) || bit(31)) return 1;
    if (bit(11)) return parallax ? 5 : 0;
    if (bit(0) && bit(21)) return 12;
    if (bit(0)) return bit(24) ? 10 : bit(25) ? 11 : 3;
    if (bit(21)) return 9;
    if (bit(10)) return 4;
    if (bit(20)) return 8;
    if (bit(9)) return 2;
    return 0;
}

u32 fogClassOf(u32 kind, u32 flags, u32 lighting, u32 blend) {
    if ((kind >= 8 && kind <= 15) || (flags & 1u << 12)) return 0;
    if (lighting == 3 || (lighting >= 9 && lighting <= 12)) return 2;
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

u32 vertexFormatOf(u32 kind, u32 flags) {
    const bool b22 = (flags & 1u << 22) != 0;
    switch (kind) {
        case 1:
        case 3:
        case 19:
        case 9:
        case 11: return 71;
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
    const u32 v = static_cast<const u32*>(params->mParam[4])[10] & 15u;
    return v == 1 ? 2202 : v == 2 ? 2203 : 2201;
}

u32 switch1974Of(u32 flags, const ParamSet* params) {
    const bool b29 = (flags & 1u << 29) != 0, b30 = (flags & 1u << 30) != 0;
    if ((!b29 && !b30) || !params || !params->mParam[6]) return 1974;
    const s32 w = static_cast<const s32*>(params->mParam[6])[2];
    const u32 base = b29 ? 1975 : 1978;
    return w == 0 ? base : w < 0 ? base + 1 : base + 2;
}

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
    if (!sh || slot >= sShader2::kMaxObjects || variant >= sShader2::kMaxObjects) return;
    if (draw->getBinding(slot).mValue == sh->getDefaults()[variant].mValue) return;
    draw->setFunction(slot, variant == slot ? 0 : sh->getObjectId(variant));
}

template <class T>
T* boundState(const cDraw* draw, u32 index) {
    return reinterpret_cast<T*>(draw->getBinding(index).mValue);
}
}  // namespace

u32 sPrimitive::blendIndex(const cDraw* draw, u32 header, u32 flags) {
    u32 index = header >> 5 & 0x7FFu;
    if ((draw->mDrawModeAny & 2u) || (flags & 1u << 6)) index += 17;
    return index;
}

void sPrimitive::writeBlend(cDraw* draw, u32 index) const {
    const u32 object = mBlend.mKey[index < cBlendState::kModes ? index : 1] & 0xFFFu;
    auto* state = boundState<nDraw::BlendState>(draw, object);
    const nDraw::OutputMergerBlock& om = draw->getState().outputMerger;
    if (state && om.blend != state) draw->setBlendState(state);
}

void sPrimitive::setBlendState(cDraw* draw, u32 header, u32 flags, u32) {
    const u32 index = blendIndex(draw, header, flags);
    selectSwitch(draw, 1958, index == 14 || index == 15 ? 1959 : 1958);
    writeBlend(draw, index);
}

void sPrimitive::setDepthStencilState(cDraw* draw, u32 header, u32 flags) {
    const nDraw::OutputMergerBlock& om = draw->getState().outputMerger;
    auto* ds = boundState<nDraw::DepthStencilState>(draw, nPrim::depthStencilOf(flags, mPrimStencilFunc));
    const bool stencil = (flags & 1u << 13) != 0 && (mPrimStencilFunc == 0 || mPrimStencilFunc == 1);
    const u32 ref = stencil ? mPrimStencilRef : 0u;
    if (ds && om.depthStencil != ds) draw->setDepthStencilState(ds);
    if ((om.stateWord & nDraw::OM_STENCIL_REF_MASK) != ref) draw->setStencilRef(ref);
    const u32 kind = header & 31u;
    auto* rs = boundState<nDraw::RasterizerState>(draw, kind == 19 || kind == 20 || (flags & 1u << 17) ? 432 : 447);
    if (rs && om.rasterizer != rs) draw->setRasterizerState(rs);
}

void sPrimitive::setAlphaTest(cDraw* draw) const {
    const u32 key = draw->getState().shaderKey;
    const bool on = mPrimAlphaClip > 0.0f;
    const u32 ref = on
        ? static_cast<u32>(static_cast<u8>(mPrimAlphaClip >= 1.0f ? 255u : static_cast<u32>(mPrimAlphaClip * 255.0f)))
        : 0u;
    const u32 want = (on ? cDraw::KEY_ROP_TEST : 0u) | (on ? 4u : 7u) << 3 | ref << 11;
    if ((key & (cDraw::KEY_ROP_TEST | 0xFFu << 3 | 0xFFu << 11)) != want) draw->setROPTest(on, on ? 4 : 7, ref);
}

void applyPrimBlendState(cDraw* draw, u32 header) {
    if (sPrimitive* p = sPrimitive::getInstance()) p->writeBlend(draw, header >> 5 & 0x7FFu);
}
