#pragma once
// The swing settings of a swinging model: the cSwing settings, the model's
// sway data (rSwing, and an optional second layer "after swing"), the
// shadow depth bias and its texture, and the draw steps the swing models
// run before they draw a mesh: the per-draw record of the sway data, the
// selection of a mesh's entries, the sway textures and shader switches,
// the wind constants and sway block of a mesh, and the shadow pass's
// states and projection. Embedded in uSwingModel and uSwingJointModel;
// the draw steps run on the drawing threads, each on its own record.

#include "engine/animation/cSwing.h"
#include "engine/animation/rSwing.h"

class cResource;
namespace nDraw {
class Texture;
}

class cSwingModel : public cSwing {
    VX_DTI_DECLARE(cSwingModel)

public:
    // Objects of the shader package the swing steps bind. A switch is on
    // with the default binding of the object after it.
    static constexpr u32 OBJ_DEPTH_BIAS_TEXTURE = 900;
    static constexpr u32 OBJ_SWING_TEXTURE = 912;  // layers 0-2 at 912-914
    static constexpr u32 kSwingLayerNum = 3;
    static constexpr u32 OBJ_SWING_BLOCK = 554;  // one entry
    static constexpr u32 OBJ_SWING_BLOCK2 = 555;  // two entries
    static constexpr u32 OBJ_SWING_PROJECTION = 557;
    // The shadow pass's depth bias: its block (the bias, the mode), and the
    // switch of the caster programs that reads the depth-bias texture
    // (its default: no bias).
    static constexpr u32 OBJ_DEPTH_BIAS_BLOCK = 3760;
    static constexpr u32 OBJ_DEPTH_BIAS_MAP_SWITCH = 3761;
    static constexpr u32 OBJ_DEPTH_BIAS_MAP = 3762;
    static constexpr u32 OBJ_LAYER_SWITCH = 1480;  // variants 1480 + layers
    static constexpr u32 OBJ_SWING_SWITCH = 1481;  // variant A at +1, B second switch
    static constexpr u32 OBJ_SWING_SWITCH_B = 1476;
    static constexpr u32 OBJ_DEPTH_BIAS_SWITCH = 1478;
    static constexpr u32 OBJ_SHADOW_SWITCH = 1470;  // three shadow switches at 1470, 1472, 1474
    static constexpr u32 OBJ_SHADOW_VARIANT = 1485;  // the variant state, one of four
    static constexpr u32 OBJ_SHADOW_RESET = 1135;
    // Depth-bias modes by pass kind: fixed-point units (2^-24) for kind
    // 12, units of the depth's own float precision for kinds 13 and 17;
    // any other kind keeps mode 0, the fixed-point units of the state.
    static constexpr u32 kShadowKindFixed = 12;
    static constexpr u32 kShadowKindFloat = 13;
    static constexpr u32 kShadowKindCube = 17;
    static constexpr u32 kDepthBiasModeFixed = 2;
    static constexpr u32 kDepthBiasModeFloat = 3;

    // One layer of a draw record.
    struct Layer {
        nDraw::Texture* mpData;
        const rSwing::Entry* mpEntries;
        u32 mEntryNum;
        const rSwing::Entry* mpSelected;
        u32 mHandle;
        u32 mEnabled;
        u32 mSelector;
    };
    // The per-draw record: the swing layer, the after-swing layer and a
    // spare word. All zero means no swing.
    struct DrawInfo {
        Layer mSwing;
        Layer mAfter;
        u32 mSpare;
    };

    cSwingModel() = default;
    ~cSwingModel() override;
    cSwingModel(const cSwingModel&) = delete;
    cSwingModel& operator=(const cSwingModel&) = delete;

    void registerProperties(VxPropertyList* list) override;
    // mpSwing's frequency while it is set, else the factor.
    f32 getFrequencyFactor() const override;

    // Resources: the setters take a reference to the new one before they
    // drop the old; a resource of another class is refused (nothing held).
    void setSwing(cResource* resource);
    void setAfterSwing(cResource* resource);
    void setDepthBiasTexture(cResource* resource);
    rSwing* getSwing() const { return mpSwing; }
    rSwing* getAfterSwing() const { return mpAfterSwing; }
    cResource* getDepthBiasTexture() const { return mpDepthBiasTexture; }

    // ---- Draw steps ----
    void beginDraw(DrawInfo* record) const;
    static void selectPrimitive(DrawInfo* record, u32 mesh);
    void writePrimitiveParams(cDraw* draw, const VxAABB& box, const DrawInfo& record) const;
    void bindPrimitiveStreams(cDraw* draw, DrawInfo* record) const;
    void setupSwingShaderSwitches(cDraw* draw, bool enable, bool variantA, bool variantB, bool depthBias) const;
    void setupDraw(cDraw* draw, const VxAABB& box) const;

    f32 mShadowDepthBias = 1000.0f;
    rSwing* mpSwing = nullptr;
    rSwing* mpAfterSwing = nullptr;
    cResource* mpDepthBiasTexture = nullptr;

private:
    cResource* getSwingProperty() const { return mpSwing; }
    void setSwingProperty(cResource* const* r) { setSwing(r ? *r : nullptr); }
    cResource* getAfterSwingProperty() const { return mpAfterSwing; }
    void setAfterSwingProperty(cResource* const* r) { setAfterSwing(r ? *r : nullptr); }
    cResource* getDepthBiasProperty() const { return mpDepthBiasTexture; }
    void setDepthBiasProperty(cResource* const* r) { setDepthBiasTexture(r ? *r : nullptr); }
};
