#pragma once
// The base of the device-side materials: what a draw sets up for the
// material of a primitive (its technique, output-merger states, stencil and
// raster-operation settings) and the parameters that bind shader objects for
// the draw. The kinds (null, standard, constant, ...) derive from it.
//
// Shader objects are named by 32-bit object ids: bits 12-31 the name hash,
// bits 0-11 the index in the shader system's object table.
//
// Made and released by the thread that owns the material (the frame
// thread); parameters change between frames.

#include "engine/render/device/Resource.h"
#include "engine/render/draw/cDraw.h"

namespace nDraw {

class Texture;
class Animation;
class CBufferSystem;

class Material : public Resource, public ShaderObject {
    VX_DTI_DECLARE(Material)

public:
    // Parameter kinds.
    static constexpr u32 PARAM_FUNCTION = 0;  // binds a function slot to a function
    static constexpr u32 PARAM_CONSTANT = 1;  // constant data
    static constexpr u32 PARAM_OBJECT = 2;  // sampler or state object (reference held)
    static constexpr u32 PARAM_TEXTURE = 3;  // nDraw::Texture (reference held, may be null)
    static constexpr u32 PARAM_GENERATED = 4;  // generated render texture, before expansion
    static constexpr u32 kListNum = 4;
    static constexpr u32 kMaxParameters = 511;

    // Object ids fixed in the material code.
    static constexpr u32 kMaterialConstantsId = 0x6C8011FCu;
    static constexpr u32 kBaseTextureId = 0xCD06F34Bu;
    static constexpr u32 kDefaultBlendId = 0x4D2C8173u;
    static constexpr u32 kDefaultBlendIndex = 371;
    static constexpr u32 kDefaultRasterizerIndex = 432;
    static constexpr u32 kDefaultDepthStencilIndex = 423;

    // One parameter: word 0 (bits 0-3 kind, bits 20-31 object index of the
    // bound object), the value at full width (an address: function, constant
    // data, object or texture) and the id word the binding table takes
    // beside it. Constant data also carries its byte length, so writes stay
    // inside it.
    struct Parameter {
        u32 mWord0 = 0;
        u32 mId = 0;
        uintptr_t mValue = 0;
        u32 mDataSize = 0;
        // The value is package data (a slot default), which holds no
        // reference.
        bool mUncounted = false;

        u32 kind() const { return mWord0 & 0xFu; }
        u32 objectIndex() const { return mWord0 >> 20; }
    };

    // A texture a kind-4 parameter asked for: the texture (the appended
    // kind-3 record holds its reference), a flag from the function's
    // descriptor and the four function bindings that render into it.
    struct Generated {
        Texture* mpTexture = nullptr;
        u16 mFlag = 0;
        u16 mCount = 0;
        Parameter mBindings[4];
    };
    static constexpr u32 kMaxGeneratedPerDimension = 4;

    Material();
    ~Material() override;

    void registerProperties(VxPropertyList* list) override;

    // A new material of this one's class with its settings, parameters (and
    // their references) and animation; null when the class makes no
    // instances.
    virtual Material* clone() const;

    virtual void setBaseColor(const f32 color[4]);
    // (1, 1, 1, 1) without the material constant block or its data.
    virtual void getBaseColor(f32 out[4]) const;
    virtual void setBaseTexture(Texture* texture) { setTexture(kBaseTextureId, texture); }
    virtual Texture* getBaseTexture() const;

    // Playback slot: the track set it plays (-1 idle) and its time in
    // frames.
    struct Slot {
        s16 mSet = -1;
        u16 mPad = 0;
        f32 mTime = 0.0f;
    };
    static constexpr u32 kSlotNum = 4;

    // Evaluates the playing sets at their times, then advances them by
    // dt x mAnimationSpeed frames.
    virtual void update(f32 dt);
    // Attaches an animation (one reference held) and resets playback.
    void setAnimation(Animation* animation);
    Animation* getAnimation() const { return mpAnimation; }
    // Every slot idle, then the auto-play sets in order into slots 0-3.
    void resetPlayback();
    // Slot `slot` plays set `set` from time 0; a set the animation lacks
    // plays nothing.
    void play(u32 slot, s32 set);
    // Stores the constant data of every object the playing sets list into
    // the copy of the current frame parity.
    void storeAnimatedConstants();
    bool hasAnimatedConstants() const;
    CBufferSystem* getAnimatedConstants() const { return mpAnimatedConstants; }
    const Slot& getSlot(u32 i) const { return mSlots[i & 3u]; }
    void setSlotTime(u32 i, f32 time) { mSlots[i & 3u].mTime = time; }

    // ---- Draw set-up ----
    // As the recorder's shader object: the pass count for a pass kind, then
    // further pass i = 0 .. count - 2.
    u32 beginShaderObject(cDraw* draw, u32 passKind) override { return setupDraw(draw, passKind); }
    bool beginExtraPass(cDraw* draw, u32 pass) override { return beginPass(draw, pass); }
    void endExtraPass(cDraw* draw, u32 pass) override { endPass(draw, pass); }
    // Sets up the first pass for the section's view mask and the pass kind
    // (its target set below 25, else the material's default set); the
    // number of passes, 0 when the material does not draw here.
    virtual u32 setupDraw(cDraw* draw, u32 passKind);
    virtual bool beginPass(cDraw*, u32) { return false; }
    virtual void endPass(cDraw*, u32) {}
    // The ordinary first-pass state with technique variant `variant`: the
    // kind's technique, the material's output-merger states, its shader-key
    // bits, its parameters and animated constants.
    void applyState(cDraw* draw, u32 variant);
    // The passes the view mask selects (false: the material does not draw).
    bool setupPassB(cDraw* draw, u32 set);
    bool setupPassC(cDraw* draw, u32 alpha, u32 set);
    bool setupPassD(cDraw* draw, u32 set);
    bool setupMaskPass(cDraw* draw, u32 set);
    // Binds every parameter in the recorder's binding table.
    void bindParameters(cDraw* draw) const;
    // The constant blocks the playing sets animate: their copy of the frame
    // parity, or (snapshot) a copy of what is bound made now.
    void bindAnimatedConstants(cDraw* draw);
    void snapshotAnimatedConstants(cDraw* draw);
    u32 getDefaultTargetSet() const { return (mFlags1 >> 26) & 0x1Fu; }

    // Called at the end of setParameters.
    virtual void onParametersChanged() {}

    // Rebinds the object reference of `objectId` to the default value of
    // the object `sourceId`; false when the material has no such parameter
    // or there is no shader system.
    virtual bool setObject(u32 objectId, u32 sourceId);
    // Selector: bits 8-9 rows - 1, bits 10-11 columns - 1, bits 12-21 word
    // offset into the constant data of `objectId`. Writes past the data are
    // dropped whole.
    virtual void setInt(u32 objectId, u32 selector, s32 value);
    virtual void setFloat(u32 objectId, u32 selector, f32 value);
    virtual void setVector(u32 objectId, u32 selector, const void* words);
    // `words` holds rows x columns packed words; row r goes to offset + 4r.
    virtual void setMatrix(u32 objectId, u32 selector, const void* words);
    // False when the material has no texture parameter of `objectId`.
    virtual bool setTexture(u32 objectId, Texture* texture);

    // Copies `count` records (and the `dataSize` bytes of constant data at
    // `data`, which kind-1 values point into) as the material's own, takes
    // the references they hold, and with `buildLists` sorts them into the
    // four per-kind index lists. A kind-4 record makes its texture: it
    // becomes the function binding that samples it, and a kind-3 record
    // binding the texture is appended. False (and no parameters) beyond 511
    // records, for a kind-4 record whose object is no function or whose size
    // exponent is past 14, and beyond four generated textures of one
    // dimension.
    bool setParameters(const Parameter* records, u32 count, const u8* data, u32 dataSize, bool buildLists);
    void releaseParameters();
    // The record of kind 0-3 binding object index `index`, or null.
    const Parameter* findParameter(u32 kind, u32 index) const;
    u32 getParameterCount() const { return mParameterNum; }
    u32 getGeneratedCount() const { return mGeneratedNum; }
    const Generated* getGenerated(u32 i) const { return i < mGeneratedNum ? &mpGenerated[i] : nullptr; }
    const Parameter* getParameters() const { return mpParameters; }
    u32 getListCount(u32 kind) const { return kind < kListNum ? mListNum[kind] : 0; }
    // Record number `n` of list `kind`.
    u32 getListEntry(u32 kind, u32 n) const { return mpLists[kind][n]; }

    // Constant data of `objectId`, or null.
    u8* getConstantData(u32 objectId, u32* size = nullptr) const;
    // The function bound to the slot `objectId`, or 0.
    u32 getBoundFunction(u32 objectId) const;
    // The non-null textures of list 3 in list order, at most `max`.
    u32 collectTextures(Texture** out, u32 max) const;
    // Writes every record into a binding table indexed by object index:
    // values[index] and ids[index]; `keyWord` gets bits 0 and 1.
    void bindParameters(uintptr_t* values, u32* ids, u32 tableSize, u32* keyWord) const;

    void getUVOffset(f32 out[2]) const;
    void setUVOffset(const f32 uv[2]);
    void getUVScale(f32 out[2]) const;
    void setUVScale(const f32 uv[2]);

    void setBlendState(u32 objectId, const f32 factor[4]);
    void setDepthStencilState(u32 objectId, u8 stencilRef);
    void setRasterizerState(u32 objectId);

    u32 getID() const { return (mFlags2 >> 22) & 0xFFu; }
    void setID(u32 id) { mFlags2 = (mFlags2 & ~(0xFFu << 22)) | ((id & 0xFFu) << 22); }
    u8 getStencilRef() const { return static_cast<u8>(mFlags1 & 0xFFu); }
    void setStencilRef(u8 ref) { mFlags1 = (mFlags1 & ~0xFFu) | ref; }

    // Object id of the class's technique.
    u32 mKindId = 0;
    // Bits 0-7 stencil reference; 8 raster-operation test; 9-11 its
    // function; 13 state flag S; 14-21 alpha reference; 22 blend override;
    // 23-24 stencil class; 25 pass skip; 26-30 default target set; 31
    // environment kind.
    u32 mFlags1 = 0xB2002800u;
    // Bits 0-8 parameter count; 18-21 generated-texture count; 22-29 ID;
    // 30 set-17 pass.
    u32 mFlags2 = 1u << 30;
    // Bit 0 tangent pass; bit 1 extra binding.
    u32 mFlags3 = 0;
    f32 mAnimationSpeed = 1.0f;
    uintptr_t mBlendState = 0;
    uintptr_t mRasterizerState = 0;
    uintptr_t mDepthStencilState = 0;
    u32 mBlendId = kDefaultBlendId;
    f32 mBlendFactor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    u8 mSnapshotConstants = 1;
    // CRC-32 (register started at all ones) of the material's name: the key
    // the material file's lookup compares.
    u32 mNameKey = 0;

protected:
    // Technique `id` with `variant` unless it is current.
    static void useTechnique(cDraw* draw, u32 id, u32 variant);
    // The material's raster-operation test and alpha reference into the
    // shader-key word (when they differ).
    void transferShaderKey(cDraw* draw) const;
    void bindAnimated(cDraw* draw);
    // The default value of object index `index` in the shader system, 0
    // without one.
    static uintptr_t defaultValue(u32 index);
    static u32 defaultId(u32 index);

private:
    Parameter* findByObject(u32 kind, u32 objectId) const;
    void dropObject(Resource* object);
    u32* constantWords(u32 objectId, u32 selector, u32 words) const;

    void evaluateAnimation(f32 dt);
    // Makes the texture of kind-4 record `r` (rows: generated textures so
    // far per dimension) and turns r into its function binding; the kind-3
    // record for the texture in *texture. False when it cannot be made.
    bool expandGenerated(Parameter* r, u32 rows[2], Parameter* texture);

    Animation* mpAnimation = nullptr;
    CBufferSystem* mpAnimatedConstants = nullptr;
    Slot mSlots[kSlotNum];
    Parameter* mpParameters = nullptr;
    u32 mParameterNum = 0;
    u8* mpConstantData = nullptr;
    u32 mConstantSize = 0;
    u32* mpListBlock = nullptr;
    Generated* mpGenerated = nullptr;
    u32 mGeneratedNum = 0;
    u32* mpLists[kListNum] = {};
    u32 mListNum[kListNum] = {};
};

}  // namespace nDraw
