#pragma once
// The particle generator base: the part every generator kind shares that
// the effect unit drives. An effect unit creates one generator per enabled
// list entry through the class record named by the entry's type, sets it up
// for the entry, hands it its joint record and work block, and then steps,
// idles, finishes, restarts and draws it. The kinds override the steps.
//
// A generator is used by the thread that updates its effect; draw runs on
// draw workers, never at the same time as the steps.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

class uEffect;
class cDraw;
class EffectJoint;

// The common base of what an effect runs for one list entry: the particle
// generators and the particle nodes.
class cParticleManager : public VxObject {
    VX_DTI_DECLARE(cParticleManager)

public:
    cParticleManager() = default;
    ~cParticleManager() override = default;
};

class cParticleGenerator : public cParticleManager {
    VX_DTI_DECLARE(cParticleGenerator)

public:
    // mFlags: alive bits 0-2, ending bit 29, hold-off bit 30.
    static constexpr u32 FLAG_ALIVE = 0x7;
    static constexpr u32 FLAG_ENDING = 1u << 29;
    static constexpr u32 FLAG_HOLD_OFF = 1u << 30;
    // mFlags2: hold bit 28, link bit 29.
    static constexpr u32 FLAG2_HOLD = 1u << 28;
    static constexpr u32 FLAG2_LINK = 1u << 29;
    // mSoundWord: request number in bits 0-15, fixed position, stop without asking.
    static constexpr u32 SOUND_FIXED = 1u << 16;
    static constexpr u32 SOUND_STOP_ALWAYS = 1u << 17;

    cParticleGenerator() = default;
    ~cParticleGenerator() override = default;

    // Binds the generator to entry `entry` of the effect's list; false for
    // an entry whose record is not complete or that is not in the list.
    virtual bool setup(uEffect* effect, u32 entry, u32 ordinal);
    virtual void attachWork(void* block) { mpWork = block; }
    virtual void update() {}
    virtual void prepare() {}
    // Alive again from the start.
    virtual void restart() { mFlags = (mFlags & ~(FLAG_ENDING | FLAG_HOLD_OFF)) | FLAG_ALIVE; }
    virtual void finish(bool) {}
    virtual void preStep() {}
    virtual bool validate() { return true; }
    virtual void addEmitterMove(const VxVector4&) {}
    // One effect frame; answers whether the generator is still alive.
    virtual bool step() { return (mFlags & FLAG_ALIVE) != 0; }
    // The update of a frame without steps.
    virtual void updateChildGenerator() {}
    virtual void frameEnd() {}
    virtual void draw(cDraw*, u32 /*alpha*/, void* /*work*/) {}
    virtual bool isVisible(cDraw*) { return true; }
    // The non-virtual step before the first update.
    void preSetup() {}

    bool isAlive() const override { return (mFlags & FLAG_ALIVE) != 0; }

    cParticleGenerator* mpNext = nullptr;
    uEffect* mpEffect = nullptr;
    u16 mOrdinal = 0;
    u16 mEntryIndex = 0;
    u16 mJointIndex = 0;
    u16 mRecordIndex = 0;
    EffectJoint* mpJoint = nullptr;
    u32 mWorkSize = 0;
    u32 mFlags = FLAG_ALIVE;
    u32 mFlags2 = 0;
    u32 mSoundWord = 0;
    u32 mBuffSize = 0;
    u8 mAttr = 0;
    void* mpWork = nullptr;
};
