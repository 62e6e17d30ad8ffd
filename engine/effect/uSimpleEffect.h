#pragma once
// The light-weight effect unit: one entry of an effect list played as one
// motionless particle on each vertex of a vertices resource. Each particle
// draws its start values once (pattern, start frame, colour, size,
// rotation, variation) from the entry's parameter block through the shared
// random tables, starting at the entry's seed, and afterwards only steps its
// texture-pattern animation. Only billboard (0), polygon (2) and size
// billboard (20) entries can be played; any other entry is refused (mode
// bit 26) and nothing is drawn.
//
// The draw writes one quad of four 32-byte vertices and one primitive
// record per particle into the primitive context of the drawing worker
// (uSimpleEffectDraw.cpp), through one of twelve routines chosen when the
// entry is prepared.
//
// move and the setters run on the unit passes and are the only writers;
// draw only reads the unit and its particles, possibly on a draw worker.
// No lock of its own.

#include "engine/effect/rEffectList.h"
#include "engine/effect/uBaseEffect.h"

class rVertices;
class cPrim;
namespace nPrim {
struct ParamSet;
}

// True when the point's projected depth under the view-projection matrix
// lies outside [0, 1].
bool isOutsideDepthRange(const VxMatrix& viewProjection, const VxVector4& point);

class uSimpleEffect : public uBaseEffect {
    VX_DTI_DECLARE(uSimpleEffect)

public:
    static constexpr u8 kNoEntryType = 27;
    static constexpr u32 kParticleBytes = 112;

    // The texture-pattern animator of one particle.
    struct PatternAnim {
        u32 mFlags;  // low half the animation flags, high half the pattern
        u16 mFrameNum;
        u16 mLastFrame;
        f32 mFrame;
        f32 mStep;
    };

    struct alignas(16) Particle {
        virtual ~Particle() = default;
        VxVector4 mLocalPos;
        Particle* mpPrev;
        Particle* mpNext;
        u32 mId;
        u16 mFactor;
        u8 mVariation;
        u8 mActive : 1;
        u8 mAlphaRequest : 1;
        PatternAnim mAnim;
        u32 mPrimWord;
        u32 mDrawFlags;
        f32 mDrawFrame;
        u32 mColor;
        f32 mAlpha;
        f32 mAlphaFactor;
        f32 mRot[4];
        f32 mSize[2];

        u32 getAnimFlags() const { return mAnim.mFlags & 0xFFFF; }
        u32 getPattern() const { return mAnim.mFlags >> 16; }
    };

    // A corner of a polygon quad as the polygon routines write it.
    struct PolygonCorner {
        VxVector4 mPos;
        u32 mColor;
        u16 mFactor;
        f32 mU;
        f32 mV;
    };

    uSimpleEffect();
    ~uSimpleEffect() override;
    static uSimpleEffect* create();

    void registerProperties(VxPropertyList* list) override;
    void startup() override {}
    void move() override;
    void movePassB() override {}
    void movePassC() override {}
    void draw(cDraw* draw) override;
    // The squared culling distance of the unit's group, or a negative value
    // when the group is not culled by distance (group 8 and above).
    f32 cullDistance2() const;
    // The world position of the particles' origin: mPos plus the joint
    // block's offset unless OfsInvalidMode is on.
    VxVector4 particleBase() const;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool setEffectList(rEffectList* list) override;
    void finish() override {}
    void restart() override {}
    void clear() override {}
    void keepHoldOff() override {}
    // One animation step of one particle.
    virtual void updateParticle(Particle* particle);

    // Stepping past either end of the list wraps round.
    void setListNo(u32 n);
    u32 getListNo() const { return mListNo; }
    void setVertices(rVertices* vertices);
    rVertices* getVertices() const { return mpVertices; }
    bool isOfsInvalidMode() const { return mOfsInvalid; }
    void setOfsInvalidMode(bool on) { mOfsInvalid = on; }
    bool isPrepared() const { return (mStateFlags & STATE_BUILT) != 0; }

    // A new particle at the head of the list (initialised when the entry
    // is prepared), or null when it cannot be allocated.
    Particle* addParticle();
    void clearParticles();
    Particle* getParticleTop() const { return mpParticleTop; }

    // The start frame of a parameter block for the random value r.
    static u32 pickStartFrame(const u8* paramBlock, u32 r);
    // The four corners of a polygon particle: frame record (24 bytes) or
    // null, and its world matrix (row 3 the position).
    void buildPolygonVertices(const Particle& p, const u8* frameRecord, const VxMatrix& m, PolygonCorner out[4]) const;
    // The frame record of a particle's pattern and frame, or null when the
    // entry has no texture animation or the record lies outside it.
    const u8* findFrameRecord(const Particle& p) const;
    // The colour of a particle faded by the extension block's distance
    // fade at distance d.
    u32 applyDistanceFade(u32 colour, f32 d) const;

    Particle* mpParticleTop = nullptr;
    u32 mParticleNum = 0;
    u32 mParticleCreateNum = 0;
    rVertices* mpVertices = nullptr;
    const rEffectList::EntryResources* mpEntryResources = nullptr;
    const u8* mpEmitterBlock = nullptr;
    const u8* mpParamBlock = nullptr;
    const u8* mpJointBlock = nullptr;
    u16 mListNo = 0;
    u16 mSeed = 0;
    u8 mEntryType = kNoEntryType;
    u8 mTargetSet = 17;
    u8 mDrawVariant = 0;
    bool mReinitRequest = false;
    bool mOfsInvalid = false;
    f32 mTimeScale = 1.0f;
    u32 mDrawFlags = 0;
    u32 mParticleBuffSize = 0;
    u32 mEffectParam = 0;
    u32 mRandomIndex = 0;

private:
    bool prepareEntry();
    void setupEntry();
    void initParticle(Particle* p);
    void reinitParticles();
    u32 nextInteger();
    f32 nextFloat();
    f32 drawValue(u32 base, u32 range);
    const u8* getExtensionBlock() const;

    // Draw routines (uSimpleEffectDraw.cpp).
    // form: 0 billboard, 1 billboard around the texel pivot, 2 size
    // billboard, 3 size billboard around the particle pivot.
    void drawBillboardForm(cDraw* draw, cPrim* c, u32 form, bool fade) const;
    // The twelve routines that mDrawVariant numbers, in its order.
    static constexpr u32 kDrawVariants = 12;
    void drawBillboard(cDraw* draw, cPrim* c) const;
    void drawBillboardPivot(cDraw* draw, cPrim* c) const;
    void drawPolygon(cDraw* draw, cPrim* c) const;
    void drawPolygonFacing(cDraw* draw, cPrim* c) const;
    void drawSizeBillboard(cDraw* draw, cPrim* c) const;
    void drawSizeBillboardPivot(cDraw* draw, cPrim* c) const;
    void drawBillboardFade(cDraw* draw, cPrim* c) const;
    void drawBillboardPivotFade(cDraw* draw, cPrim* c) const;
    void drawPolygonFade(cDraw* draw, cPrim* c) const;
    void drawPolygonFacingFade(cDraw* draw, cPrim* c) const;
    void drawSizeBillboardFade(cDraw* draw, cPrim* c) const;
    void drawSizeBillboardPivotFade(cDraw* draw, cPrim* c) const;
    void drawPolygonForm(cDraw* draw, cPrim* c, bool facing, bool fade) const;
    // The parameter set of a record whose flags need it: copied into
    // command memory once per draw.
    static const nPrim::ParamSet* commandParams(cDraw* draw, cPrim* c, u32 flags, const nPrim::ParamSet** copy);
    // The entry's three texture slots as the context's state record.
    static void bindEntryTextures(cDraw* draw, cPrim* c, const rEffectList::EntryResources* r);

    // Property accessors.
    template <u32 Bit>
    bool getMode() const {
        return (mModeFlags & Bit) != 0;
    }
    template <u32 Bit>
    void setModeProperty(bool on) {
        setMode(Bit, on);
    }
    bool getSleepProperty() const { return isSleep(); }
    void setSleepProperty(bool on) { setSleep(on); }
    bool getOfsInvalidProperty() const { return mOfsInvalid; }
    void setOfsInvalidProperty(bool on) { mOfsInvalid = on; }
    f32 getDeltaTimeCoefProperty() const { return mDeltaTimeCoef; }
    void setDeltaTimeCoefProperty(f32 v) { mDeltaTimeCoef = v; }
    u32 getTimerProperty() const { return mTimer; }
    void setTimerProperty(u32 v) {
        if (mModeFlags & MODE_TIMER_CONTROL) mTimer = v;
    }
    u32 getLoopFrameProperty() const { return mLoopFrame; }
    void setLoopFrameProperty(u32 v) {
        if (v >= 1 && v <= 600) mLoopFrame = static_cast<u16>(v);
    }
    u32 getKillNoProperty() const { return getKillNo(); }
    void setKillNoProperty(u32 v) { setKillNo(v); }
    u32 getCullingGroupProperty() const { return getCullingGroup(); }
    void setCullingGroupProperty(u32 v) { setCullingGroup(v); }
    cResource* getEffectListProperty() const;
    void setEffectListProperty(cResource* const* resource);
    u32 getListNoProperty() const { return mListNo; }
    void setListNoProperty(u32 v) { setListNo(v); }
    cResource* getVerticesProperty() const;
    void setVerticesProperty(cResource* const* resource);
};
