#pragma once
// The model generator (entry kind 5): every particle shows one mesh
// primitive of the model the entry binds, chosen by its group number.
// The group can be random at birth and step from update to update like a
// flip-book through the model's primitives; a particle can also play one
// animation of the entry's effect animation, carry up to three scrolling
// texture-coordinate layers, and be turned like a billboard. Each visible
// particle is one primitive draw of the worker's primitive context, with a
// world matrix composed from its rotation, direction, per-axis scale and
// position.
//
// Steps and the end-of-frame refresh run on the thread that updates the
// effect; draw on one draw worker at a time, never during a step.

#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;
class rModel;
class rEffectAnim;
class uBaseModel;
class uSynchroModel;

struct ModelParticle : ParticleRecord {
    // mFlags bits of the family.
    static constexpr u32 PRIM_CHANGED = 0x1;
    static constexpr u32 COLOR_CHANGED = 0x2;
    static constexpr u32 GROUP_SKIP = 0x4;
    static constexpr u32 GROUP_STEPS = 0x8;
    static constexpr u32 UV_ANIMATED = 0x10;
    static constexpr u32 SPIN = 0x400;
    static constexpr u32 SCALE_DAMPING = 0x8000;
    static constexpr u32 COLOR_TRACK = 0x20000;
    static constexpr u32 FRAME_TRACK = 0x80000;
    static constexpr u32 ROTATION_TRACK = 0x200000;
    static constexpr u32 ROTATION_ANIMATION = 0x200400;
    static constexpr u32 SCALE_TRACK = 0x800000;
    static constexpr u32 GROUP_TRACK = 0x1000000;
    static constexpr u32 GROUP_STEP_TRACK = 0x2000000;
    // mPartFlags bits.
    static constexpr u16 PART_STEP = 0x1;
    static constexpr u16 PART_LOOP = 0x2;
    static constexpr u16 PART_REVERSE = 0x4;
    static constexpr u16 PART_END_KILLS = 0x8;
    static constexpr u16 PART_RANDOM_REVERSE = 0x10;
    // Animation play flags (the same meaning as the group's low bits).
    static constexpr u16 PLAY_ON = 0x1;
    static constexpr u16 PLAY_LOOP = 0x2;
    static constexpr u16 PLAY_REVERSE = 0x4;
    static constexpr u16 PLAY_END_KILLS = 0x8;
    static constexpr u16 PLAY_TRACK_FRAME = 0x8000;

    // Playback of one animation of the entry's effect animation.
    struct Anim {
        u16 mPlayFlags;
        u16 mSet;
        u16 mFrameCount;
        u16 mLastFrame;
        f32 mFrame;
        f32 mSpeed;
        f32 mFrames[2];
        f32 mTrackInput;
        u8 mOptions;  // non-zero: the animation steps
    };

    // A texture-coordinate layer in the extra area, after the 32-byte
    // scroll state.
    struct UvLayer {
        f32 mUv[2][2];  // per slot: u, v
        f32 mDu;
        f32 mDv;
        u32 mFlags;  // SCROLL_U, SCROLL_V
        f32 mDamping;
    };
    static constexpr u32 SCROLL_U = 0x800;
    static constexpr u32 SCROLL_V = 0x1000;

    Anim mAnim;
    u16 mPartFlags;
    // Bits 0-7 drawn primitive, 8-9 stepped layers, 10-11 layer mode,
    // 12-15 draw option nibble.
    u16 mPartWord;
    u16 mUvBlock;  // offset of the extra area, 0 without one
    u16 mUvLayers;  // offset of the first layer, 0 without layers
    u16 mColorTrackSeed;
    u8 mNeedsStep;
    VxVector4 mScaleVector[2];
    VxVector4 mScaleVectorSpeed;  // or the scale track's inputs
    VxVector4 mRotation[2];
    VxVector4 mDirection[2];
    VxVector4 mSpin;  // or the rotation track's inputs
    u32 mColor[2];
    u32 mBaseColor;
    f32 mDrawValue;
    f32 mPartFrame;
    f32 mPartStep;  // or the group track's input

    u32 drawnPrimitive() const { return mPartWord & 0xFFu; }
    u32 steppedLayers() const { return (mPartWord >> 8) & 0x3u; }
};

class cParticleGeneratorModel : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorModel)

public:
    // One model particle's step: false when it ends.
    bool stepModelParticle(ParticleRecord* p);
    // Particle block bytes the generator reads.
    static constexpr u32 kParamBytes = 320;
    static constexpr u32 kAnimBlockBytes = 80;
    static constexpr u32 kLayerRecordBytes = 48;
    static constexpr u32 kMaterialBlockBytes = 28;

    cParticleGeneratorModel() = default;
    ~cParticleGeneratorModel() override;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void updateChildGenerator() override { updateChildAndResetDirections<ModelParticle>(); }
    // The end-of-frame refresh: every particle's draw value from the
    // effect's per-particle value hook; with scene units, every particle's
    // model unit (made when it has none) given the particle's place,
    // primitive, colour, transparency, sort value, fog and lights.
    void postMove() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // The frame advance of an animation: false when it ran past its end
    // with PLAY_END_KILLS.
    static bool advanceFrame(ModelParticle::Anim& a);
    // The frame set to a value by the loop rules; false as above.
    static bool setPlaybackFrame(ModelParticle::Anim& a, f32 value);
    // The index of the first primitive with the group number, 0 for none.
    static u32 findPrimitive(const rModel* model, u32 group);

    const rModel* getModel() const { return mpModel; }
    rEffectAnim* getAnim() const { return mpAnim; }
    // The draw chosen at update: 5 plain, 30 distance-faded, 55 scene units
    // (nothing drawn).
    u8 mDrawType = 0;
    // The emitter's y axis, for the viewport-facing orientation.
    f32 mEmitterAxisX = 0.0f;
    f32 mEmitterAxisY = 0.0f;
    f32 mEmitterAxisZ = 0.0f;
    // Particles drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

    // The world matrix of a particle drawn with orientation kind 13:
    // turned toward every viewport camera in turn, then the emitter matrix.
    VxMatrix faceViewports(const VxMatrix& m) const;

    // What a draw reads of its view once: the camera-to-world matrix V
    // (turned by the orientation kind), its normalised up row, the eye row,
    // the view-line offset and the orientation switches.
    struct DrawView {
        VxMatrix mFacing;
        VxVector4 mUp;
        VxVector4 mEye;
        f32 mOffset;
        u32 mKind;
        bool mOffsetOn;
        bool mMatrixFirst;
        bool mLookAt;
    };
    DrawView drawView(const VxMatrix& cameraToWorld) const;
    // A particle's world matrix at the blend t: rotation, direction and
    // per-axis scale, turned by the orientation, at the blended position,
    // moved along the line of sight by the view-line offset. The look-at
    // orientation turns the view's facing matrix for the particles after.
    VxMatrix particleWorldMatrix(const ModelParticle& p, DrawView& view, f32 t) const;

    // Scene units: the particle's live model unit, or a new one on the
    // effect system's model line, given the model; null when none can be
    // made.
    uSynchroModel* acquireSceneModel(ModelParticle* p);
    // The particle's values into its model unit.
    void writeSceneModel(ModelParticle* p, uSynchroModel* unit);

    // One update of a particle's animation and group; false ends it.
    bool stepParticleAnimation(ModelParticle* p);
    bool stepGroup(ModelParticle* p);

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* p) override { return stepModelParticle(p); }

private:
    const u8* block(u32 offset, u32 size) const;
    const u8* animBlock() const { return block(readParam16(312), kAnimBlockBytes); }
    u32 readParam16(u32 at) const;
    u32 readParam32(u32 at) const;
    void initParticleAnimation(ModelParticle* p);
    void initParticleUvLayers(ModelParticle* p);
    void scrollParticleUvLayers(ModelParticle* p);
    f32 trackValue(u32 field, const ModelParticle* p, f32 input) const;
    bool sceneUnitMode() const { return (readParam32(24) & 0x10000u) != 0; }
    // The two draw paths: plain (draw type 5) and distance-faded (30).
    void drawModels(cDraw* draw, u32 alpha) { drawModelPass(draw, alpha, false); }
    void drawModelsFaded(cDraw* draw, u32 alpha) { drawModelPass(draw, alpha, true); }
    void drawModelPass(cDraw* draw, u32 alpha, bool faded);
    bool bindModelDraw(cDraw* draw, cPrim* context);

    rModel* mpModel = nullptr;
    rEffectAnim* mpAnim = nullptr;
    // The model as the primitive context draws it.
    uBaseModel* mpBinding = nullptr;
};
