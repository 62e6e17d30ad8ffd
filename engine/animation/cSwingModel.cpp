/*
 * Prepares the draws of models that sway in the wind, with up to two layers of swing data per
 * primitive. For each draw, beginDraw copies pointers and counts from the held resources into a
 * DrawInfo, and selectPrimitive picks each layer's entry for a mesh. writePrimitiveParams and
 * bindPrimitiveStreams then turn those entries into constants, textures and shader switches, so
 * they must run after the selection. setupDraw needs only the main swing resource and writes
 * shadow switches, the sway projection and the winds. The record takes no references, so the
 * resources must stay held while it is in use.
 */
#include "engine/animation/cSwingModel.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxVectorOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialSetupHelpers.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(cSwingModel, cSwing, 0);

namespace {

// A switch at its variant (the default binding of `variant`) or its own default.
void setSwitch(cDraw* draw, u32 slot, bool on, u32 variant) { draw->bindDefault(slot, on ? variant : slot); }

void clearSlot(cDraw* draw, u32 slot) {
    const cDraw::Binding& b = draw->getBinding(slot);
    // An already empty slot is left alone, which avoids a needless setBinding.
    if (b.mValue != 0 || b.mKey != 0) draw->setBinding(slot, 0, 0);
}

void writeWinds(cDraw* draw, u32 count, const VxAABB& box, u32 mask, u32 group, f32 frequency) {
    if (const sScene* scene = sScene::getInstance())
        scene->writeWindParams(draw, count, box, mask, group, frequency, 1.0f, 1.0f);
}

// Holds `resource` in `*held` when it is of the class (a reference taken
// first, the old one dropped); anything else leaves nothing held.
template <class R>
void hold(R** held, cResource* resource, const VxDTI* kind) {
    R* next = resource && resource->isKindOf(kind) ? static_cast<R*>(resource) : nullptr;
    // Setting the held resource again changes no reference count.
    if (next == *held) return;
    // A refused reference counts as no resource: the old one is still dropped and null is stored.
    if (next && !next->addRef()) next = nullptr;
    if (*held) (*held)->release();
    *held = next;
}

}  // namespace

cSwingModel::~cSwingModel() {
    hold(&mpSwing, nullptr, &rSwing::DTI);
    hold(&mpAfterSwing, nullptr, &rSwing::DTI);
    hold(&mpDepthBiasTexture, nullptr, &rTexture::DTI);
}

void cSwingModel::registerProperties(VxPropertyList* list) {
    cSwing::registerProperties(list);
    list->addAccessorCustom<&cSwingModel::getSwingProperty, &cSwingModel::setSwingProperty>(this, "mpSwing",
                                                                                            "resource");
    list->addAccessorCustom<&cSwingModel::getAfterSwingProperty, &cSwingModel::setAfterSwingProperty>(
        this, "mpAfterSwing", "resource");
    list->addMember<VX_TYPE_F32>(this, "mShadowDepthBias", &mShadowDepthBias);
    list->addAccessorCustom<&cSwingModel::getDepthBiasProperty, &cSwingModel::setDepthBiasProperty>(
        this, "mpDepthBiasTexture", "resource");
}

// The resource's frequency takes precedence over the inherited field, which serves only while no
// main swing is held; writePrimitiveParams follows the same rule.
f32 cSwingModel::getFrequencyFactor() const { return mpSwing ? mpSwing->mFrequency : mFrequencyFactor; }

void cSwingModel::setSwing(cResource* resource) { hold(&mpSwing, resource, &rSwing::DTI); }

void cSwingModel::setAfterSwing(cResource* resource) { hold(&mpAfterSwing, resource, &rSwing::DTI); }

void cSwingModel::setDepthBiasTexture(cResource* resource) { hold(&mpDepthBiasTexture, resource, &rTexture::DTI); }

// ---- Draw steps ----

void cSwingModel::beginDraw(DrawInfo* record) const {
    // Zeroing comes first because fill skips a missing resource: its layer then has null entries
    // and a count of 0, and selectPrimitive finds nothing in it.
    std::memset(record, 0, sizeof *record);
    auto fill = [](Layer* layer, const rSwing* r) {
        if (!r) return;
        layer->mpData = r->getData();
        layer->mpEntries = r->getEntries();
        layer->mEntryNum = r->getEntryNum();
        layer->mSelector = r->mFlagBytes[0];
    };
    fill(&record->mSwing, mpSwing);
    fill(&record->mAfter, mpAfterSwing);
}

void cSwingModel::selectPrimitive(DrawInfo* record, u32 mesh) {
    // A mesh index past the table selects nothing: with 3 entries, mesh 2 gets the last one and
    // mesh 3 gets null.
    for (Layer* layer : {&record->mSwing, &record->mAfter})
        layer->mpSelected = layer->mpEntries && mesh < layer->mEntryNum ? &layer->mpEntries[mesh] : nullptr;
}

void cSwingModel::writePrimitiveParams(cDraw* draw, const VxAABB& box, const DrawInfo& record) const {
    const rSwing::Entry* s = record.mSwing.mpSelected;
    const rSwing::Entry* a = record.mAfter.mpSelected;
    const bool sOn = s && s->mEnabled, aOn = a && a->mEnabled;
    // An after layer that is on alone moves to first place and uses the one-entry block. This
    // matches bindPrimitiveStreams, which gives the first enabled layer the first texture slot.
    if (!sOn && aOn) {
        s = a;
        a = nullptr;
    } else if (!aOn) {
        a = nullptr;
    }
    if (!sOn && !aOn) {
        // No sway: the wind switch back at its off state.
        draw->setFunction(sScene::OBJ_WIND_SWITCH, cDraw::shaderObjectId(sScene::OBJ_WIND_OFF));
        return;
    }
    // The entry in first place decides about wind for both layers; the flag of a second entry is
    // not looked at.
    if (s->mFlagByte & rSwing::ENTRY_NO_WIND)
        writeWinds(draw, 0, box, 0, 0xFFFFFFFFu, 1.0f);
    else
        writeWinds(draw, 8, box, mWindMask, mWindGroup, mpSwing ? mpSwing->mFrequency : mFrequencyFactor);
    // Each entry has 16 floats of room, so one takes 16 and two take 32. An rSwing::Entry must not
    // outgrow 64 bytes, or the copies would overlap or run past the block.
    const u32 entries = a ? 2 : 1;
    if (f32* block = draw->writeConstantBlockSized(a ? OBJ_SWING_BLOCK2 : OBJ_SWING_BLOCK, 16 * entries)) {
        std::memcpy(block, s, sizeof *s);
        if (a) std::memcpy(block + 16, a, sizeof *a);
    }
}

void cSwingModel::bindPrimitiveStreams(cDraw* draw, DrawInfo* record) const {
    u32 layers = 0;
    for (Layer* layer : {&record->mSwing, &record->mAfter}) {
        const rSwing::Entry* e = layer->mpSelected;
        if (!e) continue;
        layer->mEnabled = e->mEnabled;
        if (!e->mEnabled) continue;
        // Only enabled layers advance the count, so the textures in use fill the slots from the
        // first without gaps.
        const u32 slot = OBJ_SWING_TEXTURE + layers;
        draw->bindTexture(slot, layer->mpData);
        // The entry's handle and the layer's selector travel in the key.
        const cDraw::Binding& b = draw->getBinding(slot);
        // The selector's low two bits land in bits 6 and 7 of the key, so a selector of 2 adds
        // 0x80. The texture must be bound before this, as its value and key are read back and
        // kept.
        draw->setBinding(slot, b.mValue, b.mKey | ((layer->mSelector & 0x3u) << 6));
        layer->mHandle = e->mHandle;
        ++layers;
    }
    // One layer binds the variant one past the switch and two layers the variant two past it; with
    // none the switch gets its own default.
    setSwitch(draw, OBJ_LAYER_SWITCH, layers != 0, OBJ_LAYER_SWITCH + layers);
    // Slots beyond the enabled layers are emptied so that no texture of an earlier primitive stays
    // bound.
    for (u32 i = layers; i < kSwingLayerNum; ++i) clearSlot(draw, OBJ_SWING_TEXTURE + i);
    // Flags come from the main layer's entry alone; without one they are zero and the swing switch
    // goes to its off state.
    const u32 flags = record->mSwing.mpSelected ? record->mSwing.mpSelected->mFlags : 0;
    const bool depthBias = (draw->mDrawModeAny & (0x8u | 0x200u)) == 0;
    setupSwingShaderSwitches(draw, (flags & rSwing::ENTRY_ENABLE) != 0, (flags & rSwing::ENTRY_VARIANT_A) != 0,
                             (flags & rSwing::ENTRY_VARIANT_B) != 0, depthBias);
}

void cSwingModel::setupSwingShaderSwitches(cDraw* draw, bool enable, bool variantA, bool variantB,
                                           bool depthBias) const {
    // The caster programs read the depth-bias texture only while their
    // switch says so: both go together.
    auto noDepthBias = [draw] {
        clearSlot(draw, OBJ_DEPTH_BIAS_TEXTURE);
        draw->setFunction(OBJ_DEPTH_BIAS_MAP_SWITCH, 0);
    };
    if (!enable) {
        setSwitch(draw, OBJ_SWING_SWITCH, false, 0);
        noDepthBias();
        return;
    }
    // On: variant A or the plain one; B and the depth-bias switch beside it.
    draw->bindDefault(OBJ_SWING_SWITCH, OBJ_SWING_SWITCH + (variantA ? 2u : 1u));
    setSwitch(draw, OBJ_SWING_SWITCH_B, variantB, OBJ_SWING_SWITCH_B + 1);
    setSwitch(draw, OBJ_DEPTH_BIAS_SWITCH, depthBias, OBJ_DEPTH_BIAS_SWITCH + 1);
    // The bias acts only on a shadow caster draw: its rasterizer state is
    // one of those the shadow pass lists.
    const bool shadowRaster =
        nDraw::setup::isCasterRasterizer(draw, reinterpret_cast<uintptr_t>(draw->getState().outputMerger.rasterizer));
    auto* texture = static_cast<rTexture*>(mpDepthBiasTexture);
    // Written as a negated comparison, the last test also sends a NaN bias down the path without
    // bias.
    if (!texture || !texture->getTexture() || !shadowRaster || !(std::fabs(mShadowDepthBias) > kVxEpsilon)) {
        noDepthBias();
        return;
    }
    f32* block = draw->writeConstantBlockSized(OBJ_DEPTH_BIAS_BLOCK, 4);
    if (!block) {
        noDepthBias();  // frame memory used up: drawn without the bias
        return;
    }
    // The low five bits of drawBias give the shadow kind, which picks the mode stored beside the
    // bias; a kind not named here stores 0.
    const u32 kind = draw->getState().drawBias & 0x1Fu;
    block[0] = mShadowDepthBias;
    block[1] = kind == kShadowKindFixed                       ? static_cast<f32>(kDepthBiasModeFixed)
        : kind == kShadowKindFloat || kind == kShadowKindCube ? static_cast<f32>(kDepthBiasModeFloat)
                                                              : 0.0f;
    // Texture and switch are set only once the constants are written, so the map is never switched
    // on without its block.
    draw->bindTexture(OBJ_DEPTH_BIAS_TEXTURE, texture->getTexture());
    draw->setFunction(OBJ_DEPTH_BIAS_MAP_SWITCH, cDraw::shaderObjectId(OBJ_DEPTH_BIAS_MAP));
}

void cSwingModel::setupDraw(cDraw* draw, const VxAABB& box) const {
    // An after layer alone sets up nothing here; past this line mpSwing can be used without
    // further checks.
    if (!mpSwing) return;
    // Switches lie two apart, each followed by its on variant: for i = 2 the switch is at offset
    // 4, its variant at 5, and flag byte 3 decides. Byte 0 is the layer selector that beginDraw
    // copies.
    for (u32 i = 0; i < 3; ++i)
        setSwitch(draw, OBJ_SHADOW_SWITCH + 2 * i, mpSwing->mFlagBytes[1 + i] != 0, OBJ_SHADOW_SWITCH + 2 * i + 1);
    static constexpr u32 kVariants[4] = {OBJ_SHADOW_VARIANT, OBJ_SHADOW_VARIANT + 1, OBJ_SHADOW_VARIANT + 2,
                                         OBJ_SHADOW_VARIANT + 3};
    // A variant number of 4 or more falls back to the first one instead of reading past the table.
    draw->bindDefault(OBJ_SHADOW_VARIANT, kVariants[mpSwing->mVariant < 4 ? mpSwing->mVariant : 0]);
    draw->bindDefault(OBJ_SHADOW_RESET, OBJ_SHADOW_RESET);

    // The projection of the sway: the camera levelled, or the light's frame.
    VxMatrix frame = vxIdentity();
    const f32* dir = draw->getViewDirection();
    const VxVector4 light{dir[0], dir[1], dir[2], 0.0f};
    const bool lightPass = (draw->mDrawModeAny & 0x208u) != 0;
    // A light pass with a direction of almost no length also takes the camera path, since such a
    // vector cannot be normalized.
    if (!lightPass || vxLength3(light) < kVxEpsilon) {
        // Clamping keeps the square root's argument from going negative when rounding pushes the
        // component past 1. A value of 0.6 gives c = 0.8; a value of 0 makes the level matrix the
        // identity.
        const f32 s = dir[1] < -1.0f ? -1.0f : (dir[1] > 1.0f ? 1.0f : dir[1]);
        const f32 c = std::sqrt(1.0f - s * s);
        const VxMatrix level{{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 0, 0, 1}}};
        frame = vxMul(level, *draw->getInverseViewMatrix());
    } else {
        const VxVector4 z = vxNormalize3(light);
        // A nearly vertical light would be almost parallel to the Y axis and the cross product
        // would vanish, so Z serves as up instead.
        const VxVector4 up = std::fabs(z.y) > 0.9999f ? VxVector4{0, 0, 1, 0} : VxVector4{0, 1, 0, 0};
        const VxVector4 x = vxNormalize3(vxCross3(up, z));
        // No normalizing is needed, as z and x are already perpendicular unit vectors. A light
        // along (0, 0, 1) gives x = (1, 0, 0) and y = (0, 1, 0), the identity frame.
        const VxVector4 y = vxCross3(z, x);
        vxSetRow(frame, 0, x);
        vxSetRow(frame, 1, y);
        vxSetRow(frame, 2, z);
    }
    // The block holds 20 floats: the 16 of the matrix, then the side vector padded with a zero.
    if (f32* block = draw->writeConstantBlockSized(OBJ_SWING_PROJECTION, 20)) {
        std::memcpy(block, &frame, sizeof frame);
        // Subtracting two transformed points cancels the frame's translation and leaves a pure
        // direction. For an identity frame the side is (-1, 0, 0).
        const VxVector4 a = vxTransformPoint({-1, -1, 0, 0}, frame);
        const VxVector4 b = vxTransformPoint({1, -1, 0, 0}, frame);
        const VxVector4 side = vxNormalize3(vxSub(a, b));
        block[16] = side.x, block[17] = side.y, block[18] = side.z, block[19] = 0.0f;
    }
    writeWinds(draw, 8, box, mWindMask, mWindGroup, mpSwing->mFrequency);
}
