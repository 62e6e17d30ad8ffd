#pragma once
// Light units. Every light has a colour, a group mask, a priority and a
// light word:
//   bits 0-7   mAttr: 0x2 spherical-harmonics light, 0x4 negative light,
//              0x10 direction in the space of viewport 0's camera, 0x80
//              clipped to the range box (0x8 only on kinds with a code)
//   bits 8-13  kind code: 1 infinite, 2 point, 3 spot, 4 ambient,
//              5 capsule, 6 cuboid; 0 for the base, back, hemisphere and
//              cube-map kinds
//   bit 14     local (finite extent: bounding sphere and box)
//   bit 15     frame parity: selects the half of each block pair written
//              this frame (the rendering thread reads the other)
//   bit 16     mApproximateDisable
//   bits 17-31 mPriority
// Each frame a light writes its parameter blocks (48 floats, double-
// buffered by frame parity) and ends in the common tail (update). Lights
// flagged 0x2 are not drawn as volumes: they answer a spherical-harmonics
// contribution for each model instead (getSphericalHarmonics).

#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"
#include "engine/render/scene/SceneTreeRecord.h"
#include "engine/scene/cUnit.h"

class cDraw;
class cLightDraw;

class uLight : public cUnit {
    VX_DTI_DECLARE(uLight)

public:
    static constexpr u32 kBlockFloats = 48;
    // Coefficient block of getSphericalHarmonics: three channel slots of
    // twelve floats (red, green, blue), nine coefficients each.
    static constexpr u32 kSHFloats = 36;
    static constexpr u32 kSHSlot = 12;

    enum : u32 {
        ATTR_SH = 0x2,
        ATTR_NEGATIVE = 0x4,
        ATTR_VIEW_SPACE = 0x10,
        ATTR_LIMIT_RANGE = 0x80,
        KIND_SHIFT = 8,
        KIND_MASK = 0x3Fu << KIND_SHIFT,
        LOCAL_BIT = 1u << 14,
        PARITY_BIT = 1u << 15,
        APPROXIMATE_DISABLE_BIT = 1u << 16,
        PRIORITY_SHIFT = 17,
    };

    ~uLight() override;

    void registerProperties(VxPropertyList* list) override;
    u64 getClassGroups() override { return 4; }
    // Flips the frame parity.
    void move() override;
    // The kind's update, then the common tail.
    void movePassB() override;
    // A light with a draw object draws itself into the light-accumulation
    // targets through it (its volume, or a screen quad).
    void draw(cDraw* draw) override;
    // The draw object, made by the common tail once the light has a
    // lighting program; owned by the light.
    cLightDraw* getLightDraw() const { return mpLightDraw; }
    // What the light asks of its draw object, whose source (engine/shadow)
    // fills these when the engine loads: make one for a light (null for
    // none), follow the light, draw it, end it. Left empty, no light makes
    // one.
    struct DrawObjectHooks {
        cLightDraw* (*create)(uLight* light) = nullptr;
        void (*update)(cLightDraw* object, uLight* light) = nullptr;
        void (*draw)(cLightDraw* object, cDraw* draw, uLight* light) = nullptr;
        void (*destroy)(cLightDraw* object) = nullptr;
    };
    static DrawObjectHooks& drawObjectHooks();
    bool getBoundingSphere(VxVector4* sphere) override;
    // Class 1 for a global light, 0 for a local one; value 255 minus the
    // low byte of the priority.
    void getSortKey(u32* sortClass, u32* sortValue) override;

    // The light's contribution to a model bounded by the sphere (centre,
    // radius in w) into out (kSHFloats); false when it has none.
    virtual bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out);
    // Writes the light's 192-byte record at the start of a block bound to
    // the light-record object and selects the slot's light shader (the
    // approximate one when asked for and allowed).
    virtual void writeLightRecord(cDraw* draw, u32 slot, bool approximate);

    u32 getLightWord() const { return mLightWord; }
    u32 getAttr() const { return mLightWord & 0xFFu; }
    // The low byte; 0x8 only on a light whose kind code is not 0.
    void setAttr(u32 attr);
    u32 getPriority() const { return mLightWord >> PRIORITY_SHIFT; }
    void setPriority(u32 priority);
    bool getApproximateDisable() const { return (mLightWord & APPROXIMATE_DISABLE_BIT) != 0; }
    void setApproximateDisable(bool on);
    u32 getKindCode() const { return (mLightWord & KIND_MASK) >> KIND_SHIFT; }
    bool isLocal() const { return (mLightWord & LOCAL_BIT) != 0; }
    // The half of each block pair written this frame.
    u32 getHalf() const { return (mLightWord & PARITY_BIT) ? 1u : 0u; }

    const f32* getExactBlock(u32 half) const { return mExactBlock[half & 1]; }
    const f32* getApproximateBlock(u32 half) const { return mApproximateBlock[half & 1]; }
    u32 getExactTechnique() const { return mExactTechnique; }
    u32 getApproximateTechnique() const { return mApproximateTechnique; }
    const u8* getDrawKey() const { return mDrawKey; }

    // What a bind into a light slot hands over: the technique and block
    // chosen, exact unless approximate is requested, the light has an
    // approximate technique and does not refuse it. False when the light
    // has no exact technique (the slot keeps its default).
    bool chooseBinding(bool approximate, u32* technique, const f32** block) const;

    // The range box: axes in rows 0-2, centre in row 3, half extent.
    virtual bool getRangeOBB(VxMatrix* coord, VxVector4* extent);
    virtual void setRangeOBB(const VxMatrix& coord, const VxVector4& extent);

    // The projection texture (one counted reference; null for none).
    void setProjectionTexture(class rTexture* texture);
    class rTexture* getProjectionTexture() const {
        return mpProjectionTexture;
    }

    // The box of a local light (w words 0), kept in the scene's light tree.
    void getBoundingBox(VxAABB* box) const {
        box->minpos = {mBoxMin.x, mBoxMin.y, mBoxMin.z, 0.0f};
        box->maxpos = {mBoxMax.x, mBoxMax.y, mBoxMax.z, 0.0f};
    }
    // The sphere getBoundingSphere answers, as it stands.
    const VxVector4& getSphere() const { return mSphere; }

    SceneTreeRecord mTreeRecord;
    cLightDraw* mpLightDraw = nullptr;
    u32 mGroup = 1;
    f32 mBalance = 0.0f;
    f32 mShadowGroup0 = 1.0f;
    f32 mShadowGroup1 = 0.0f;
    s32 mMode = 0;
    VxVector4 mColor = {1.0f, 1.0f, 1.0f, 0.0f};

protected:
    // kind code, default mAttr and local bit of the kind.
    uLight(u32 kindCode, u32 attr, bool local);
    // The kind's own per-frame work before the common tail.
    virtual void updateKind() {}
    // The common tail: range rows, draw key.
    void update();

    // The colour a block carries: mColor, negated for a negative light.
    VxVector4 blockColor() const;
    // Row 2 of the block by the lighting mode, from the plain mColor.
    void applyModeColor(f32* block) const;
    // The exact technique of the mode (1, 2, 3 and the others, in order)
    // from the kind's table; in mode 3 the exact colour is scaled by the
    // balance.
    void chooseExactTechnique(const u32 (&byMode)[4], f32* exact);

    static void setRow(f32* block, u32 row, f32 x, f32 y, f32 z, f32 w);
    // 1 / (end - start), the difference held at 2^-23 so that ends that
    // meet give a steep but finite fall-off.
    static f32 inverseSpan(f32 start, f32 end);
    // The unit's world matrix number, or null when it has none.
    static const VxMatrix* worldMatrixOf(cUnit* unit, s32 number);
    // The scale-bias of a projection texture repeated w times.
    static VxMatrix textureScaleBias(f32 wrap);
    // A directional contribution along d with the colour scaled by a.
    bool writeDirectionalSH(const VxVector4& d, f32 a, f32* out) const;

    f32* exactBlock() { return mExactBlock[getHalf()]; }
    f32* approximateBlock() { return mApproximateBlock[getHalf()]; }

    u32 mLightWord = 127u << PRIORITY_SHIFT;
    f32 mExactBlock[2][kBlockFloats] = {};
    f32 mApproximateBlock[2][kBlockFloats] = {};
    u32 mExactTechnique = 0;
    u32 mApproximateTechnique = 0;
    VxVector4 mBoxMin = {};
    VxVector4 mBoxMax = {};
    VxVector4 mSphere = {};
    u8 mDrawKey[8] = {};
    class rTexture* mpProjectionTexture = nullptr;
};

// Lights global ambience: the scene system reads its colour, attenuations
// and environment cube texture when it lights a model.
class uAmbientLight : public uLight {
    VX_DTI_DECLARE(uAmbientLight)

public:
    uAmbientLight();
    void registerProperties(VxPropertyList* list) override;
    void movePassB() override {}
    void getSortKey(u32* sortClass, u32* sortValue) override;

    ~uAmbientLight() override;

    // The environment cube (one counted reference; null for none).
    void setEnvCubeTexture(class rTexture* texture);
    class rTexture* getEnvCubeTexture() const {
        return mpEnvCubeTexture;
    }

    f32 mLightMapAtten = 1.0f;
    f32 mEnvMapAtten = 0.75f;

private:
    class rTexture* mpEnvCubeTexture = nullptr;
};

// A directional harmonics light along the viewer's direction.
class uBackLight : public uLight {
    VX_DTI_DECLARE(uBackLight)

public:
    uBackLight();
    void move() override {}
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;
};

// A two-colour harmonics light: mColor around +mDir, mRevColor around
// -mDir.
class uHemiSphereLight : public uLight {
    VX_DTI_DECLARE(uHemiSphereLight)

public:
    uHemiSphereLight();
    void registerProperties(VxPropertyList* list) override;
    void move() override {}
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    VxVector4 mRevColor = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mDir = {0.0f, 1.0f, 0.0f, 0.0f};
};
