// Per-draw lighting, shadows, fog, tone map and the scene-wide values a
// frame's recording starts with: everything here writes into the given
// recorder's binding table. The queries over lights, shadows, fogs and tone
// maps are the hooks' that their folders fill (SceneHooks.h); what stands
// when none applies is here.

#include <cstring>

#include "engine/render/device/Scene.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/SceneHooks.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"

// A value equal to the shader's own default for that index is a plain pointer and is returned
// unchanged. In other values the low four bits are not part of the address (bindPalette stores a
// size in 16-byte units there), so they are masked off: 0x1003 gives 0x1000. The draw must not be
// null.
const f32* sScene::getBoundBlock(const cDraw* draw, u32 index) {
    const uintptr_t value = draw->getBinding(index).mValue;
    if (value == 0) return nullptr;
    const sShader2* shader = sShader2::getInstance();
    // The range test has to come before the lookup, since it keeps the index inside the defaults
    // table.
    if (shader && index < sShader2::kMaxObjects && value == shader->getDefaults()[index].mValue)
        return reinterpret_cast<const f32*>(value);
    return reinterpret_cast<const f32*>(value & ~static_cast<uintptr_t>(15));
}

// The default is bound before the block is requested. The result can be null, so callers test it
// before writing.
f32* sScene::newDefaultBlock(cDraw* draw, u32 index) {
    draw->bindDefault(index, index);
    return draw->writeConstantBlock(index);
}

namespace {

void selectOwnDefault(cDraw* draw, u32 slot) { draw->setFunction(slot, slot); }

// Unlike selectOwnDefault, the variant is an object index and goes through shaderObjectId before
// it is set.
void selectVariant(cDraw* draw, u32 slot, u32 variant) { draw->setFunction(slot, cDraw::shaderObjectId(variant)); }

}  // namespace

// A null draw or a view outside the range gives 0, an empty mask, so the shift never uses an
// unchecked count. View 3 gives 8.
u32 sScene::getViewBit(const cDraw* draw) { return draw && draw->mView < kViewCount ? 1u << draw->mView : 0u; }

void sScene::gatherLights(cDraw* draw, u32 groupMask, u32 flags, const VxVector4& sphere) const {
    const auto gather = nSceneHooks::lights().gather;
    if (draw && gather) gather(*this, draw, groupMask, flags, sphere);
}

// The hook never receives a maximum above kLightSlots, whatever the caller asks for.
void sScene::writeLightParams(cDraw* draw, u32 groupMask, u32 maximum, const VxVector4& sphere) const {
    const auto write = nSceneHooks::lights().writeParams;
    if (draw && write) write(*this, draw, groupMask, maximum < kLightSlots ? maximum : kLightSlots, sphere);
}

// The value is stored as a fraction of 255, so 51 becomes about 0.2. The bound block is read back
// first, and nothing is written when it already holds the value.
void sScene::setLightGroupParam(cDraw* draw, u32 value) {
    if (!draw) return;
    const f32* bound = getBoundBlock(draw, OBJ_LIGHT_GROUP);
    // With nothing bound the current value counts as 0, so asking for 0 then leaves the draw
    // untouched.
    const u32 current = bound ? static_cast<u32>(255.0f * bound[0]) : 0u;
    if (current == value) return;
    if (f32* block = draw->writeConstantBlock(OBJ_LIGHT_GROUP)) block[0] = static_cast<f32>(value) * 0.003921569f;
}

// The fog hook answers first: if it returns true, its value is returned and the switches are left
// to it. Otherwise all three fog switches go to their own defaults and the default of OBJ_FOG is
// returned, or 0 when there is no shader system.
uintptr_t sScene::findEnvEntry(cDraw* draw, u32 classMask) const {
    if (!draw) return 0;
    uintptr_t value = 0;
    const auto write = nSceneHooks::fogs().write;
    if (write && write(*this, draw, classMask, &value)) return value;
    selectOwnDefault(draw, OBJ_FOG_SECOND);
    selectOwnDefault(draw, OBJ_FOG_THIRD);
    selectOwnDefault(draw, OBJ_FOG);
    const sShader2* shader = sShader2::getInstance();
    return shader ? shader->getDefaults()[OBJ_FOG].mValue : 0;
}

// The hook's true result means it has set up the draw completely. Only otherwise are the fixed
// parameters and the default texture bound here, and the texture is bound even if no block could
// be written.
void sScene::applyToneMap(cDraw* draw) const {
    if (!draw) return;
    const auto apply = nSceneHooks::toneMaps().apply;
    if (apply && apply(*this, draw)) return;
    if (f32* block = newDefaultBlock(draw, OBJ_TONE_MAP)) {
        block[0] = 0.5f;
        block[1] = 2.0f;
        block[2] = 1.0f;
        block[3] = 1.0f;
    }
    draw->bindDefault(OBJ_TONE_MAP_TEXTURE, OBJ_TONE_MAP_TEXTURE);
}

// ---- Shadows (the shadow system answers) ----

bool sScene::findShadow(cDraw* draw, u32 id) const {
    const auto find = nSceneHooks::shadows().find;
    return draw && find && find(*this, draw, id);
}

void sScene::selectObjectShadows(cDraw* draw, u32 idMask, u32 limit0, u32 limit1, const VxVector4& sphere) const {
    if (!draw) return;
    // Both limits are capped at 2 before the hook sees them. With no hook for selection, the
    // shadow slots are cleared so that none stays set from earlier.
    if (const auto select = nSceneHooks::shadows().selectObject)
        select(*this, draw, idMask, limit0 < 2 ? limit0 : 2, limit1 < 2 ? limit1 : 2, sphere);
    else
        clearShadows(draw);
}

void sScene::clearShadows(cDraw* draw) {
    const auto clear = nSceneHooks::shadows().clearSlot;
    if (!draw || !clear) return;
    for (u32 s = 0; s < 4; ++s) clear(draw, s);
}

uShadow* sScene::findShadowFor(cUnit* object) const {
    const auto find = nSceneHooks::shadows().findFor;
    return object && find ? find(*this, object) : nullptr;
}

// ---- Scene-wide values ----

void sScene::setupSceneParams(cDraw* draw) {
    if (!draw) return;
    // The block is sixteen floats: the parameter in 0 to 3, the direction in 4 to 6 with the type
    // in 7, then the two colours from 8 and 12.
    if (f32* block = newDefaultBlock(draw, OBJ_TEST_BLOCK)) {
        std::memcpy(block, &mTestParam, 4 * sizeof(f32));
        block[4] = mTestDirection.x;
        block[5] = mTestDirection.y;
        block[6] = mTestDirection.z;
        block[7] = mTestType;
        std::memcpy(block + 8, &mTestColor, 4 * sizeof(f32));
        std::memcpy(block + 12, &mDummyColor, 4 * sizeof(f32));
    }
    draw->bindTexture(OBJ_TEST_TEXTURE, mpTestTexture ? mpTestTexture->getTexture() : nullptr);
    // The flags are written as integer bits through a u32 pointer; converting them to a float
    // would change the pattern.
    if (auto* flags = reinterpret_cast<u32*>(newDefaultBlock(draw, OBJ_SCENE_FLAGS))) flags[0] = 0xFFFFFFFFu;
    // This entry is null if the cube resource failed to load in createSystemTextures.
    draw->bindTexture(OBJ_ENV_CUBE, mpSystemTextures[TEX_DEFAULT_CUBE]);
    const sRender* render = sRender::getInstance();
    if (render && render->mSRGBEnable)
        selectVariant(draw, OBJ_ENCODE_SWITCH, OBJ_ENCODE_SRGB);
    else
        selectOwnDefault(draw, OBJ_ENCODE_SWITCH);
}
