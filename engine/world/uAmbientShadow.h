#pragma once
// Projects a shape (an analytic blob with an optional spread, or a
// texture's picture) onto the scene into one channel of the scene's ambient
// mask. The projector has a position (optionally carried by a joint of a
// parent unit), a direction, an orthographic top-down or a perspective
// projection and a distance range with a decay length at each end; the
// unit draws the projector's volume as a box and the shader evaluates the
// shape for every scene pixel inside it. Move passes on the frame thread
// (or a job worker); draw on a recording thread.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cResource;

class uAmbientShadow : public cUnit {
    VX_DTI_DECLARE(uAmbientShadow)

public:
    static constexpr u32 kTechnique = 0x543D7ABFu;
    static constexpr u32 kVertexFormat = 0x507E4068u;
    static constexpr u32 kAmbientMaskSet = 10;
    static constexpr u32 OBJ_BLOCK = 782, OBJ_TEXTURE = 978, OBJ_DEPTH = 792, OBJ_PROJECTION = 2640, OBJ_SHAPE = 2643;
    static constexpr u32 kBlockWords = 38;

    // Draws in the main scene (1), reflection (2) and environment (0x10)
    // sections.
    uAmbientShadow();
    // Releases the texture.
    ~uAmbientShadow() override;

    void registerProperties(VxPropertyList* list) override;
    // The world position and direction, from the parent's joint when set.
    void movePassB() override;
    void draw(cDraw* draw) override;

    // The projector's view x projection by mProjectionType (identity for
    // a type other than 0 and 1).
    VxMatrix projectorMatrix() const;
    // The decay values at floats 33-35 of the block.
    void decayValues(f32 out[3]) const;
    // The pass and blend object for the blend type and mask group; false
    // when the recorder's technique and blend stay as they are.
    static bool passAndBlend(u32 blendType, u32 group, u32* pass, u32* blend);

    cResource* getTexture() const { return mpTexture; }
    void setTexture(cResource* texture);
    cUnit* getParent() const { return mpParent.get(); }
    void setParent(cUnit* unit) { mpParent = unit; }

    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mDir{0.0f, 0.0f, 1.0f, 0.0f};
    s32 mParentNo = -1;
    VxVector4 mWorldPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mWorldDir{0.0f, 0.0f, 0.0f, 0.0f};
    u32 mProjectionType = 0;
    u32 mAmbientMaskGroup = 0;
    u32 mBlendType = 0;
    u32 mPriority = 4096;
    f32 mSize = 50.0f;
    f32 mFov = 30.0f;
    f32 mStart = 1.0f;
    f32 mEnd = 100.0f;
    f32 mStartDecay = 10.0f;
    f32 mEndDecay = 50.0f;
    f32 mSpread = 0.0f;
    f32 mIntensity = 1.0f;

private:
    void setTextureProperty(cResource* const* texture) { setTexture(texture ? *texture : nullptr); }

    UnitLink mpParent;
    cResource* mpTexture = nullptr;
};
