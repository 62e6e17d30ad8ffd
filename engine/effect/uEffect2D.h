#pragma once
// A 2D effect unit: plays an rEffect2D in screen space. Each entry that the
// group and material masks enable becomes one cEffect2DEmitter; the unit
// owns one block holding every emitter and its particle pool, steps the
// emitters in effect frames at the resource's frame rate and ends itself
// by its end rule, its life, its kill number or when no emitter is left.
//
// A unit of the unit manager: moved, updated and drawn by its thread.

#include <memory>
#include <vector>

#include "engine/effect/cEffect2DEmitter.h"
#include "engine/scene/uCoord.h"

class rEffect2D;
class cResource;
class uBaseModel;

class uEffect2D : public uCoord {
    VX_DTI_DECLARE(uEffect2D)

public:
    // mModeFlags bits.
    static constexpr u16 MODE_FIRST_FRAME = 0x1;
    static constexpr u16 MODE_SLEEP = 0x2;
    static constexpr u16 MODE_SCHEDULER = 0x4;
    static constexpr u16 MODE_EVENT = 0x8;
    static constexpr u16 MODE_RESTART = 0x10;
    static constexpr u16 MODE_TERMINATE = 0x20;
    static constexpr u16 MODE_TIMER_CONTROL = 0x100;
    static constexpr u16 MODE_WORLD_POS = 0x200;
    static constexpr u16 MODE_ERROR_SETUP = 0x1000;
    static constexpr u16 MODE_ERROR_ALLOC = 0x2000;
    static constexpr u16 MODE_ERROR_NO_DATA = 0x4000;
    // mStateWord fields.
    static constexpr u32 STATE_KILL_MASK = 0xFFFF;
    static constexpr u32 STATE_PATH_SHIFT = 16;
    static constexpr u32 STATE_END_SHIFT = 20;
    static constexpr u32 STATE_SIZE_ADJUST_SHIFT = 24;
    static constexpr u32 STATE_STARTED = 1u << 28;
    static constexpr u32 STATE_TARGETS = 1u << 29;

    uEffect2D();
    ~uEffect2D() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassB() override { update(); }
    bool getBoundingSphere(VxVector4* sphere) override;
    const char* getName() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    void updateWorldMatrix() override;
    // Draws every drawn emitter once per pass into the primitive system.
    void draw(cDraw* draw) override;
    // The screen scaling of the emitters' draws (sx, sy, s): the effect
    // scale, by the size-adjust type when the viewport differs from the
    // effect system's base screen; the viewport's size on the side.
    void screenScale(cDraw* draw, f32 scale[3], f32* viewWidth = nullptr, f32* viewHeight = nullptr) const;
    // The screen origin of an emitter's draw: its anchor projected when the
    // unit follows a world position without render targets, else (0, 0).
    // False when the anchor is behind the camera (the emitter is skipped).
    bool drawOrigin(const cEffect2DEmitter& e, cDraw* draw, f32 origin[2]) const;

    virtual void attachParent(uCoord* unit);
    virtual bool isSleep() const { return (mModeFlags & MODE_SLEEP) != 0; }
    virtual void setSleep(bool on) { setMode(MODE_SLEEP, on); }
    virtual bool isRestart() const { return (mModeFlags & MODE_RESTART) != 0; }
    virtual void setRestart(bool on) { setMode(MODE_RESTART, on); }
    virtual bool isParentValid() { return true; }
    virtual bool start();
    virtual bool destroyEmitters();
    // Called by the births: the particle's two 2D positions at the start
    // point plus the emitter's origin, and its extra part's four floats.
    virtual void placeNewParticle(cEffect2DEmitter& e, cEffect2DParticle& p, f32* extra, const f32* start,
                                  const f32* second);
    // The position buffer that the particle's current bit selects takes the
    // source's third and fourth floats plus the emitter's origin.
    virtual bool moveParticleTo(cEffect2DEmitter& e, cEffect2DParticle& p, const f32* source);

    void setResource(rEffect2D* resource);
    rEffect2D* getResource() const { return mpEffect2D; }
    void update();
    void finish();
    void keepHoldOff();
    void restart();
    void clear();
    void terminate();
    // The end rule of mEndType: true when the unit is to end now.
    bool handleLifeEnd();

    // Record sizing of an entry's particles.
    static u32 getKindExtraSize(u32 kind, const u8* kindParams);
    // (particle count, record size) of an entry; false for a kind above 4
    // or an entry without base parameters.
    bool getEntrySize(u32 entry, u32* count, u32* size) const;
    bool isEntryEnabled(u32 entry) const;

    // The draw alpha (0 to 256 x mAlphaRate) at a viewer distance.
    s32 fadeAt(f32 distance) const;

    u32 getKillNo() const { return mStateWord & STATE_KILL_MASK; }
    void setKillNo(u32 v) { mStateWord = (mStateWord & ~STATE_KILL_MASK) | (v & STATE_KILL_MASK); }
    u32 getEndType() const { return (mStateWord >> STATE_END_SHIFT) & 0xF; }
    void setEndType(u32 v) { setField(STATE_END_SHIFT, v); }
    u32 getSizeAdjustType() const { return (mStateWord >> STATE_SIZE_ADJUST_SHIFT) & 0xF; }
    void setSizeAdjustType(u32 v) { setField(STATE_SIZE_ADJUST_SHIFT, v); }
    u32 getDrawPath() const { return (mStateWord >> STATE_PATH_SHIFT) & 3u; }
    bool isStarted() const { return (mStateWord & STATE_STARTED) != 0; }
    cEffect2DEmitter* getEmitter(u32 j) const { return j < mGeneratorNum ? &mpEmitters[j] : nullptr; }
    const Effect2DOwner& getOwnerRecord() const { return mOwner; }

    u16 mModeFlags = MODE_FIRST_FRAME;
    u8 mTargetSet = 17;
    u8 mFrameSteps = 1;
    f32 mBaseFps = 60.0f;
    f32 mDeltaTimeCoef = 1.0f;
    u32 mTimer = 0;
    f32 mTimeInterpolationRate = 1.0f;
    s32 mTimeInterpolationFix = 256;
    u32 mScratchSize = 0;
    u32 mDrawPriority = 0;
    u16 mLifeCount = 0;
    u16 mLoopFrame = 1;
    u16 mLifeFrame = 0;
    u16 mWaitFrame = 0;
    u16 mGeneratorNum = 0;
    u16 mGeneratorMoveNum = 0;
    u32 mGeneratorBuffSize = 0;
    u32 mGroupFlag = 0xFFFFFFFFu;
    u32 mMaterialFlag = 0xFFFFFFFFu;
    f32 mScreenPos[2] = {0.0f, 0.0f};
    u32 mStateWord = 0;
    f32 mEffectScale = 1.0f;
    u32 mRTBaseMapColor = 0xFF000000u;
    u32 mRTNormalMapColor = 0xFFFFFFFFu;
    u32 mRTMaskMapAlpha = 0;
    f32 mAlphaRate = 1.0f;

private:
    void setMode(u16 bit, bool on) { mModeFlags = static_cast<u16>(on ? (mModeFlags | bit) : (mModeFlags & ~bit)); }
    void setField(u32 shift, u32 v) { mStateWord = (mStateWord & ~(0xFu << shift)) | ((v & 0xFu) << shift); }
    void resetTime();
    bool prepareTargets();
    bool parentGone() const;
    void syncOwner();
    void stepTime();

    // Property accessors.
    template <u16 Bit>
    bool getModeProperty() const {
        return (mModeFlags & Bit) != 0;
    }
    template <u16 Bit>
    void setModeProperty(bool on) {
        setMode(Bit, on);
    }
    uCoord* getParentProperty() const { return getParent(); }
    void setParentProperty(uCoord* unit) { attachParent(unit); }
    f32 getDeltaTimeCoefProperty() const { return mDeltaTimeCoef; }
    void setDeltaTimeCoefProperty(f32 v) { mDeltaTimeCoef = v; }
    u32 getEndTypeProperty() const { return getEndType(); }
    void setEndTypeProperty(u32 v) { setEndType(v); }
    u32 getTimerProperty() const { return mTimer; }
    void setTimerProperty(u32 v) {
        if (mModeFlags & MODE_TIMER_CONTROL) mTimer = v;
    }
    u32 getLoopFrameProperty() const { return mLoopFrame; }
    void setLoopFrameProperty(u32 v) {
        if (v != mLoopFrame) mLoopFrame = static_cast<u16>(v);
    }
    u32 getLifeFrameProperty() const { return mLifeFrame; }
    void setLifeFrameProperty(u32 v) {
        if (v != mLifeFrame) mLifeFrame = mLifeCount = static_cast<u16>(v);
    }
    u32 getWaitFrameProperty() const { return mWaitFrame; }
    void setWaitFrameProperty(u32 v) { mWaitFrame = static_cast<u16>(v); }
    u32 getKillNoProperty() const { return getKillNo(); }
    void setKillNoProperty(u32 v) { setKillNo(v); }
    u32 getSizeAdjustTypeProperty() const { return getSizeAdjustType(); }
    void setSizeAdjustTypeProperty(u32 v) { setSizeAdjustType(v); }
    bool getGroupBit(u32 i) const { return i < 32 && ((mGroupFlag >> i) & 1u) != 0; }
    void setGroupBit(bool on, u32 i) {
        if (i < 32) mGroupFlag = on ? (mGroupFlag | (1u << i)) : (mGroupFlag & ~(1u << i));
    }
    bool getMaterialBit(u32 i) const { return i < 32 && ((mMaterialFlag >> i) & 1u) != 0; }
    void setMaterialBit(bool on, u32 i) {
        if (i < 32) mMaterialFlag = on ? (mMaterialFlag | (1u << i)) : (mMaterialFlag & ~(1u << i));
    }
    u32 bitCount() const { return 32; }
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* resource);
    void finishEvent() { finish(); }
    void restartEvent() { restart(); }
    void clearEvent() { clear(); }
    void keepHoldOffEvent() { keepHoldOff(); }
    u32 getGeneratorNumProperty() const { return mGeneratorNum; }
    u32 getGeneratorMoveNumProperty() const { return mGeneratorMoveNum; }
    u32 getGeneratorBuffSizeProperty() const { return mGeneratorBuffSize; }
    u32 getMaskAlphaProperty() const { return mRTMaskMapAlpha; }
    void setMaskAlphaProperty(u32 v) { mRTMaskMapAlpha = v; }

    rEffect2D* mpEffect2D = nullptr;
    void* mpBlock = nullptr;
    cEffect2DEmitter* mpEmitters = nullptr;
    Effect2DOwner mOwner;
    cEffect2DEmitter::Kernels mKernels{};
    // The model objects the model-part emitters draw with (one per emitter
    // that has a model, made at its first draw).
    std::vector<std::unique_ptr<uBaseModel>> mModelUnits;
    const uBaseModel* modelUnit(u32 emitter);
};
