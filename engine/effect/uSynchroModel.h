#pragma once
// The model unit that a particle of the model generator carries into the
// scene: it follows the effect unit of its generator, which writes its
// place, model, primitive, colour, sort value, fog and lights every frame,
// and kills itself once that unit is gone. While the unit lives the model
// takes its visibility from it and runs its own move and material update
// in the second move pass, after the generator has written it. Its draw
// takes its transparency from the factor of the viewport drawn, and its
// primitives go through the symmetry draw when its symmetry flag is set,
// else through the plain model draw.
//
// Moved by the unit passes of its move line; written by the thread that
// moves its effect unit; drawn like every model unit.

#include "engine/effect/SynchroLink.h"
#include "engine/model/uModelSymmetry.h"

class uSynchroModel : public uModelSymmetry {
    VX_DTI_DECLARE(uSynchroModel)

public:
    static constexpr u32 kViewports = 12;

    // Without a unit to follow (made through the class record): it kills
    // itself in its first second pass.
    uSynchroModel() = default;
    explicit uSynchroModel(cUnit* source) { mSynchro.mSource = source; }

    void move() override {}
    void movePassB() override;
    void draw(cDraw* context) override;
    void drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials, const VxVector4& sortPosition,
                        s32 cullMask, s32 shadowCull) override;

    // ---- What the model generator writes ----
    // The view word, the viewport mask (one bit a camera viewport) and the
    // factor of each viewport.
    void setLink(u16 viewWord, u16 viewportMask, const f32 factors[kViewports]);
    void setDrawWord(u32 word) { mDrawWord = word; }
    // The primitive system's model light count into bits 25-28 of the
    // draw flags (the model's light count).
    void setDrawFlagsNibble(u32 nibble) { setMaxLightNum(nibble & 0xFu); }
    // The flag byte: the symmetry flag (a mirrored owner).
    void setFlagByte(u8 value) { mSymmetry = value; }
    void setAlpha(f32 alpha) { mAlpha = alpha; }
    // The sort value (the model's priority bias, clamped as it is).
    void setSortValue(s32 value) { setPriorityBias(value); }
    void setFog(bool on, f32 distance, const VxVector4& position);
    void setLightSet(const SynchroLightSet& set) { copyLightSet(&mLightSet, set); }
    // No lights: the light set's parts off and its kind 0.
    void clearLightSet();

    f32 getViewFactor(u32 viewport) const { return viewport < kViewports ? mViewFactor[viewport] : 0.0f; }
    u32 getDrawWord() const { return mDrawWord; }
    f32 getAlpha() const { return mAlpha; }
    bool getFogOn() const { return mFogOn != 0; }
    f32 getFogDistance() const { return mFogDistance; }
    const VxVector4& getFogPosition() const { return mFogPosition; }
    const SynchroLightSet& getLightSet() const { return mLightSet; }

    SynchroLink mSynchro;
    // Set: the primitives go through the symmetry draw.
    u8 mSymmetry = 0;

private:
    f32 mViewFactor[kViewports] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    u32 mDrawWord = 0;
    u8 mFogOn = 0;
    f32 mAlpha = 1.0f;
    f32 mFogDistance = 0.0f;
    VxVector4 mFogPosition{0.0f, 0.0f, 0.0f, 0.0f};
    SynchroLightSet mLightSet;
};
