// How a shadow binds itself for the objects and lights that receive it:
// the switches that pick the receiver's shader variant, the shadow map and
// the receive constant blocks, for the scene shadow and for the four
// per-object slots.
#include <cstring>

#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/shadow/uShadow.h"

namespace {

// The receive block of `index`: the package's default contents, then the
// first bytes cleared. Null (and bound as null) without frame memory; null
// too, nothing written, when the package's block is smaller than the words
// the kinds and the common part write.
f32* newReceiveBlock(cDraw* draw, u32 index) {
    f32* block = draw->writeConstantBlock(index, uShadow::kReceiveClearBytes / 4u);
    if (!block) return nullptr;
    const u32 words = draw->getBlockWords(index);
    if (const cDraw::Binding* defaults = draw->getDefaultBinding(index))
        if (defaults->mValue) std::memcpy(block, reinterpret_cast<const void*>(defaults->mValue), words * 4u);
    const u32 clear = uShadow::kReceiveClearBytes < words * 4u ? uShadow::kReceiveClearBytes : words * 4u;
    std::memset(block, 0, clear);
    return block;
}

// A texture slot: the texture (stamped used), or nothing with key 0.
void bindMap(cDraw* draw, u32 index, nDraw::Texture* texture) {
    if (texture)
        draw->bindTexture(index, texture);
    else
        draw->setBinding(index, 0, 0);
}

void putWords(f32* block, u32 at, u32 a, u32 b) {
    std::memcpy(block + at, &a, 4);
    std::memcpy(block + at + 1, &b, 4);
}

}  // namespace

void uShadow::bindDefaultResource(cDraw* draw, u32 switchIndex, u32 variant) {
    if (!draw || variant == 0) return;
    const cDraw::Binding* target = draw->getDefaultBinding(variant);
    if (!target) return;
    if (draw->getBinding(switchIndex).mValue == target->mValue) return;
    draw->setFunction(switchIndex, variant == switchIndex ? 0u : cDraw::shaderObjectId(variant));
}

void uShadow::getReceiveVariant(u32 variant[8]) const {
    variant[0] = OBJ_VARIANT_KIND + (mShadowKind < 5 ? mShadowKind : 0);
    variant[2] = variant[0];
    // The filter: depth maps by `mPCFType`, variance maps the kind's
    // variance filter; the point kind's through entry 4. A cascaded
    // variance map of the directional kinds leaves the switch alone (the
    // receivers filter it as a variance map by its receive block).
    const bool variance = mShadowMapType == 1;
    const bool cascaded = getCascadeWord() == 3;
    if (mShadowKind == KIND_POINT) {
        variant[4] = variance ? OBJ_POINT_FILTER_VARIANCE
            : mPCFType < 3    ? OBJ_POINT_FILTER_PCF[mPCFType]
                              : OBJ_FILTER_PLAIN;
    } else if (!variance) {
        variant[3] = mPCFType < 3 ? OBJ_FILTER_PCF[mPCFType] : OBJ_FILTER_PLAIN;
    } else if (mShadowKind == KIND_LIGHT_SPACE) {
        variant[3] = cascaded ? 0u : OBJ_FILTER_VARIANCE_LIGHT_SPACE;
    } else if (mShadowKind == KIND_STABLE) {
        variant[3] = cascaded ? 0u : OBJ_VARIANT_VARIANCE;
    } else {
        variant[3] = OBJ_FILTER_VARIANCE;
    }
}

u32 uShadow::filterCode(u32 variant) {
    for (u32 i = 0; i < 3; ++i)
        if (variant == OBJ_FILTER_PCF[i] || variant == OBJ_POINT_FILTER_PCF[i]) return FILTER_PCF0 + i;
    if (variant == OBJ_VARIANT_VARIANCE || variant == OBJ_FILTER_VARIANCE ||
        variant == OBJ_FILTER_VARIANCE_LIGHT_SPACE || variant == OBJ_POINT_FILTER_VARIANCE)
        return FILTER_VARIANCE;
    return FILTER_PLAIN;
}

void uShadow::writeSwitchWords(cDraw* draw, u32 row, const f32* receive, u32 cascadeWord) {
    if (!draw || row > 4) return;
    // The switches of the row: range, kind (entry 0 of the scene, 2 of a
    // slot), filter (entry 3, the point kind's entry 4), and its map.
    const bool scene = row == 0;
    const u32 slot = scene ? 0u : row - 1;
    const u32 range = scene ? OBJ_RANGE_SWITCH : slotObject(slot, SLOT_RANGE);
    const u32 kindSwitch = scene ? OBJ_SCENE_SWITCH[0] : slotObject(slot, SLOT_SWITCH);
    const u32 map = scene ? OBJ_SCENE_MAP : slotObject(slot, SLOT_MAP);
    // A switch's key names the variant it holds in its low 12 bits (its own
    // index at its plain variant).
    auto held = [draw](u32 index) { return draw->getBinding(index).mKey & 0xFFFu; };
    const u32 kindVariant = held(kindSwitch);
    const bool hasKind = kindVariant >= OBJ_VARIANT_KIND && kindVariant < OBJ_VARIANT_KIND + 5;
    const u32 kind = hasKind ? kindVariant - OBJ_VARIANT_KIND : 0u;
    const u32 filterSwitch = kind == KIND_POINT ? (scene ? OBJ_SCENE_SWITCH[3] : slotObject(slot, SLOT_SWITCH + 2))
                                                : (scene ? OBJ_SCENE_SWITCH[2] : slotObject(slot, SLOT_SWITCH + 1));
    if (draw->getBlockWords(OBJ_RECEIVE_WORDS) < kSceneSwitchAt + 4) return;
    f32* block = draw->writeConstantBlock(OBJ_RECEIVE_WORDS);
    if (!block) return;
    f32* words = block + (scene ? kSceneSwitchAt : kSlotWords * slot + kSlotWords - 4);
    if (!scene && receive) std::memcpy(block + kSlotWords * slot, receive, (kSlotWords - 4) * sizeof(f32));
    // A slot is read only with the receive words it was bound with.
    const bool bound = hasKind && draw->getBinding(map).mValue && (scene || receive);
    words[0] = bound ? static_cast<f32>(kind + 1) : 0.0f;
    words[1] = static_cast<f32>(filterCode(held(filterSwitch)));
    words[2] = held(range) == OBJ_RANGE_LIMITED ? 1.0f : 0.0f;
    words[3] = static_cast<f32>(cascadeWord);
    // The block keeps the other rows' words as they were written last.
    bool any = block[kSceneSwitchAt] != 0.0f;
    for (u32 s = 0; s < 4; ++s) any = any || block[kSlotWords * s + kSlotWords - 4] != 0.0f;
    draw->setFunction(OBJ_RECEIVE_SWITCH, any ? cDraw::shaderObjectId(OBJ_RECEIVE_TERMS) : 0u);
}

void uShadow::fillReceiveBlock(f32* block) const {
    if (!block) return;
    if (mShadowMapType == 0) {
        f32 w = 1.0f, h = 1.0f;
        if (mpDepthMap && mpDepthMap->getWidth() && mpDepthMap->getHeight()) {
            w = static_cast<f32>(mpDepthMap->getWidth());
            h = static_cast<f32>(mpDepthMap->getHeight());
        }
        block[RECEIVE_MAP_SIZE] = w;
        block[RECEIVE_MAP_SIZE + 1] = h;
        block[RECEIVE_MAP_SIZE + 2] = 1.0f / w;
        block[RECEIVE_MAP_SIZE + 3] = 1.0f / h;
    } else {
        block[RECEIVE_EPSILON] = mVarianceEpsilon;
        block[RECEIVE_PMAX] = mPmaxPower;
    }
    VxMatrix box;
    VxVector4 extent;
    if (mLimitRangeEnable && getRangeBox(&box, &extent)) {
        const VxVector4& origin = *reinterpret_cast<const VxVector4*>(box.m[3]);
        const f32 extents[3] = {extent.x, extent.y, extent.z};
        for (u32 i = 0; i < 3; ++i) {
            const f32* axis = box.m[i];
            const f32 d = -(axis[0] * origin.x + axis[1] * origin.y + axis[2] * origin.z);
            const f32 inverse = extents[i] != 0.0f ? 1.0f / extents[i] : 0.0f;
            f32* row = block + RECEIVE_RANGE + 4 * i;
            row[0] = axis[0] * inverse, row[1] = axis[1] * inverse, row[2] = axis[2] * inverse, row[3] = d * inverse;
        }
    }
    block[RECEIVE_GRADATION] = mBorderGradation != 0.0f ? 1.0f / mBorderGradation : 0.0f;
    block[RECEIVE_SCALE] = 1024.0f;
}

void uShadow::bindReceiver(cDraw* draw, bool planes, bool useRange) {
    if (!draw) return;
    if (f32* kind = draw->writeConstantBlock(OBJ_KIND_BLOCK)) putWords(kind, 0, mShadowKind, getCascadeWord());
    bindDefaultResource(draw, OBJ_RANGE_SWITCH, mLimitRangeEnable && useRange ? OBJ_RANGE_LIMITED : OBJ_RANGE_SWITCH);

    u32 variant[8] = {};
    getReceiveVariant(variant);
    static constexpr u32 kSceneEntries[6] = {0, 1, 3, 4, 5, 6};
    for (u32 k = 0; k < 6; ++k) bindDefaultResource(draw, OBJ_SCENE_SWITCH[k], variant[kSceneEntries[k]]);
    if (variant[7]) draw->bindDefault(OBJ_SCENE_EXTRA, variant[7]);

    if (f32* block = newReceiveBlock(draw, OBJ_RECEIVE_BLOCK)) {
        fillReceiveBlock(block);
        writeReceiveParams(draw, block, planes);
    }
    nDraw::Texture* map = mDrawEnable ? mpDepthMap : nullptr;
    if (draw->getBinding(OBJ_SCENE_MAP).mValue != reinterpret_cast<uintptr_t>(map)) bindMap(draw, OBJ_SCENE_MAP, map);

    for (u32 s = 0; s < 4; ++s) {
        draw->bindDefault(slotObject(s, SLOT_EXTRA), slotObject(s, SLOT_EXTRA));
        bindMap(draw, slotObject(s, SLOT_MAP), nullptr);
    }
    writeSwitchWords(draw, 0, nullptr, getCascadeWord());
    for (u32 row = 1; row < 5; ++row) writeSwitchWords(draw, row);
}

void uShadow::bindReceiveSlot(cDraw* draw, u32 slot) {
    if (!draw || slot > 3) return;
    const u32 range = slotObject(slot, SLOT_RANGE);
    bindDefaultResource(draw, range, mLimitRangeEnable ? OBJ_RANGE_LIMITED : range);
    u32 variant[8] = {};
    getReceiveVariant(variant);
    for (u32 k = 0; k < 5; ++k) bindDefaultResource(draw, slotObject(slot, SLOT_SWITCH + k), variant[2 + k]);
    if (variant[7]) draw->bindDefault(slotObject(slot, SLOT_EXTRA), variant[7]);
    f32* block = newReceiveBlock(draw, slotObject(slot, SLOT_BLOCK));
    if (block) {
        fillReceiveBlock(block);
        writeReceiveParams(draw, block, false);
    }
    const u32 mapIndex = slotObject(slot, SLOT_MAP);
    nDraw::Texture* map = mDrawEnable ? mpDepthMap : nullptr;
    if (draw->getBinding(mapIndex).mValue != reinterpret_cast<uintptr_t>(map)) bindMap(draw, mapIndex, map);
    writeSwitchWords(draw, slot + 1, block);
}

void uShadow::clearReceiveSlot(cDraw* draw, u32 slot) {
    if (!draw || slot > 3) return;
    for (const u32 k : {u32{SLOT_RANGE}, u32{SLOT_SWITCH}, u32{SLOT_SWITCH + 3}, u32{SLOT_SWITCH + 4}})
        bindDefaultResource(draw, slotObject(slot, k), slotObject(slot, k));
    draw->bindDefault(slotObject(slot, SLOT_EXTRA), slotObject(slot, SLOT_EXTRA));
    bindMap(draw, slotObject(slot, SLOT_MAP), nullptr);
    writeSwitchWords(draw, slot + 1);
}
