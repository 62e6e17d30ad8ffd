#pragma once
// The abstract base of the units that play effects: the effect list being
// played, the mode word (sleep, scheduler, event and the other switches),
// the time base that turns game frames into whole effect frames with a
// carried fraction, the end and boundary rules, the effect matrix that
// follows the parent unit or one of its joints, a direction turned onto a
// basis axis, an offset and one transparency per camera viewport.
//
// A unit of the unit manager: updated on the unit passes (possibly on job
// workers), drawn on draw workers. It takes no lock of its own; reading the
// parent's matrices relies on the parent's line running first.

#include "engine/scene/uCoord.h"

class rEffectList;
class cDraw;

class uBaseEffect : public uCoord {
    VX_DTI_DECLARE(uBaseEffect)

public:
    // Mode word bits.
    static constexpr u32 MODE_FIRST_FRAME = 1u << 0;
    static constexpr u32 MODE_SLEEP = 1u << 1;
    static constexpr u32 MODE_SCHEDULER = 1u << 2;
    static constexpr u32 MODE_EVENT = 1u << 3;
    static constexpr u32 MODE_RESTART = 1u << 4;
    static constexpr u32 MODE_TERMINATE = 1u << 5;
    static constexpr u32 MODE_TIMER_CONTROL = 1u << 6;
    static constexpr u32 MODE_TEXTURE_OMIT = 1u << 7;
    static constexpr u32 MODE_VB_INVALID = 1u << 8;
    static constexpr u32 MODE_NO_FOG = 1u << 9;
    static constexpr u32 MODE_JOINT_FIX = 1u << 14;
    static constexpr u32 MODE_JOINT_UPDATE = 1u << 15;
    static constexpr u32 MODE_CHAIN_RESET = 1u << 16;
    static constexpr u32 MODE_UG_INVALID = 1u << 17;
    static constexpr u32 MODE_CONST_UPDATE = 1u << 18;
    static constexpr u32 MODE_UNIT_GENERATOR = 1u << 19;
    static constexpr u32 MODE_CHILD_INIT = 1u << 20;
    static constexpr u32 MODE_CHILD_RUNNING = 1u << 21;
    static constexpr u32 MODE_SE_STOP = 1u << 22;
    static constexpr u32 MODE_PARENT_SYMMETRY = 1u << 23;
    static constexpr u32 MODE_ERROR_NOTHING = 1u << 24;
    static constexpr u32 MODE_ERROR_ALLOC = 1u << 25;
    static constexpr u32 MODE_ERROR_REFUSED = 1u << 26;
    static constexpr u32 MODE_WORK_OVERFLOW = 1u << 28;

    // State word bits beyond the packed fields.
    static constexpr u32 STATE_BUILT = 1u << 24;
    static constexpr u32 STATE_DETACHED = 1u << 25;
    static constexpr u32 STATE_MODEL_PARENT = 1u << 26;
    static constexpr u32 STATE_CULLING_DATA = 1u << 27;

    static constexpr u32 kViewports = 12;
    static constexpr u32 kNoDirection = 6;

    uBaseEffect();
    ~uBaseEffect() override;

    // ---- uCoord / cUnit ----
    // attachParent, then the joint number.
    void setParent(uCoord* parent, s32 parentNo) override;
    void updateWorldMatrix() override;
    const char* getName() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // ---- The effect unit's operations ----
    virtual void attachParent(uCoord* unit);
    virtual bool isSleep() const { return (mModeFlags & MODE_SLEEP) != 0; }
    virtual void setSleep(bool on) { setMode(MODE_SLEEP, on); }
    virtual bool isRestart() const { return (mModeFlags & MODE_RESTART) != 0; }
    virtual void setRestart(bool on) { setMode(MODE_RESTART, on); }
    virtual bool setEffectList(rEffectList* list);
    virtual void finish() {}
    virtual void restart() { resetState(); }
    virtual void clear();
    virtual void keepHoldOff() {}
    virtual void resetState();
    virtual void updateDeltaTimeRate();
    // False applies the end rule while the parent still lives.
    virtual bool isParentValid() { return true; }

    // ---- Placement ----
    void placeFree(const VxVector4& quat, const VxVector4& pos, u32 order);
    void placeAttached(const VxVector4& quat, uCoord* parent, s32 jointNo, const VxVector4& offset, u32 order);
    void placeByMatrix(const VxMatrix& matrix, const VxVector4& offset, u32 order);
    void placeFreeWithDir(const VxVector4& dir, const VxVector4& pos, u32 order, u32 axisType);
    void placeAttachedWithDir(const VxVector4& dir, uCoord* parent, s32 jointNo, const VxVector4& offset, u32 order,
                              u32 axisType);
    void setAxisType(u32 kind);
    void setDir(const VxVector4& dir);

    // ---- Frame work ----
    // Whole effect frames for this game frame, the fraction carried.
    void advanceTime();
    // The visibility nibble after the boundary tests.
    u32 updateVisibility();
    // True when the effect is culled in camera viewport i.
    bool testViewportCulling(u32 viewport);
    // True when the effect is culled in the draw context's view.
    bool testViewCulling(cDraw* draw);
    // Kills the unit, or puts it to sleep in SchedulerMode.
    void terminate();
    // The end rule for a life that ran out: true when the caller terminates.
    bool handleLifeEnd();
    // Draw-state flags of a generator's draw block.
    u32 computeDrawStateFlags(u32 blockFlags, u8 optionByte, u8 count0, u8 count1, const u16* switchWord) const;
    f32 getTransparency(u32 viewport) const { return mTransparency[viewport < kViewports ? viewport : 0]; }

    // ---- Packed fields ----
    u16 getKillNo() const { return static_cast<u16>(mPacked & 0xFFFF); }
    void setKillNo(u32 v) { mPacked = (mPacked & ~0xFFFFu) | (v & 0xFFFF); }
    u8 getExclusionTrait() const { return static_cast<u8>(mPacked >> 16); }
    void setExclusionTrait(u32 v) { mPacked = (mPacked & ~0xFF0000u) | ((v & 0xFF) << 16); }
    u32 getAxisType() const { return (mPacked >> 24) & 0xF; }
    u32 getRelationType() const { return mPacked >> 28; }
    void setRelationType(u32 v) { mPacked = (mPacked & 0x0FFFFFFFu) | ((v & 0xF) << 28); }
    u32 getEndType() const { return mStateFlags & 0xF; }
    void setEndType(u32 v) { setNibble(0, v); }
    u32 getCullingGroup() const { return (mStateFlags >> 4) & 0xF; }
    void setCullingGroup(u32 v) { setNibble(4, v); }
    u32 getParticleVolume() const { return (mStateFlags >> 8) & 0xF; }
    // 3 is kept; any other value is capped at the effect system's volume.
    void setParticleVolume(u32 v);
    u32 getFilterVolume() const { return (mStateFlags >> 12) & 0xF; }
    void setFilterVolume(u32 v) { setNibble(12, v); }
    u32 getLifeFrameVolume() const { return (mStateFlags >> 16) & 0xF; }
    void setLifeFrameVolume(u32 v) { setNibble(16, v); }
    u32 getBoundaryType() const { return (mStateFlags >> 20) & 0xF; }
    void setBoundaryType(u32 v) { setNibble(20, v); }
    u32 getVisibility() const { return mStateFlags >> 28; }
    bool hasMode(u32 bits) const { return (mModeFlags & bits) != 0; }
    void setMode(u32 bits, bool on) { mModeFlags = on ? (mModeFlags | bits) : (mModeFlags & ~bits); }
    // The parent while it is new or active, else null.
    uCoord* getLiveParent() const;
    void setTargetUnit(cUnit* unit) {
        mpTargetUnit = unit;
        mHasTargetUnit = unit != nullptr;
    }
    // True once a watched unit has ended (or its link let it go).
    bool hasLostTargetUnit() const { return mHasTargetUnit && !(mpTargetUnit.get() && mpTargetUnit->isActive()); }
    const VxMatrix& getEffectMatrix() const { return mEffectMatrix; }
    const VxMatrix& getWorldMatrixRef() const { return mWorldMatrix; }
    rEffectList* getEffectList() const { return mpEffectList; }

    u32 mModeFlags = MODE_FIRST_FRAME;
    rEffectList* mpEffectList = nullptr;
    f32 mBaseFps = 60.0f;
    f32 mDeltaTimeRate = 1.0f;
    f32 mDeltaTimeCoef = 1.0f;
    f32 mTimeInterpolationRate = 1.0f;
    s32 mTimeInterpolationFix = 256;
    u32 mTimer = 0;
    u16 mFrameSteps = 0;
    u16 mLoopFrame = 1;
    u32 mPacked = 0x06000000;  // kill number, exclusion trait, axis type, relation type
    u32 mStateFlags = 0;
    // A second watched unit: the effect ends once it is neither new nor
    // active (a link, so a deleted unit is never read).
    UnitLink mpTargetUnit;
    bool mHasTargetUnit = false;
    VxMatrix mEffectMatrix = vxIdentity();
    VxVector4 mOfs{0, 0, 0, 0};
    VxVector4 mDir{0, 0, 0, 0};
    f32 mTransparency[kViewports];
    // The unit's attribute bits: cleared when a list is set, gathered from
    // the generators' attribute bytes when they are built.
    u8 mUnitAttr = 0;

    // Frames a game frame may run at most, whatever the rates say.
    static constexpr u16 kMaxFrameSteps = 600;

protected:
    // The matrix of the parent for a joint number (below 0: its own).
    const VxMatrix* parentMatrix(uCoord* parent, s32 jointNo) const;
    // Reads the list's option block into the view mask, boundary type and
    // the culling bit.
    void readListOptions();
    void setNibble(u32 shift, u32 v) { mStateFlags = (mStateFlags & ~(0xFu << shift)) | ((v & 0xF) << shift); }
    // The effect matrix from mQuat and mPos, or the parent's frame.
    void computeEffectMatrix(uCoord* parent);
    void applyEndRule();
    void setVisibility(u32 v) { mStateFlags = (mStateFlags & 0x0FFFFFFFu) | ((v & 0xF) << 28); }

    bool mHasParent = false;
};
