#pragma once
// The common base of what an effect runs for one entry of its effect list:
// the particle generators and the particle nodes. It holds what every kind
// shares: the owning effect unit, the flag word, the random seed and the
// running counter into the shared particle random tables, the sub-frame
// fraction copied from the effect each frame, and the pad vibration the
// entry's manager block may ask for when the kind starts.
//
// Manager block fields read here: byte 15 the seed count and the i32 seeds
// from offset 16 (a negative seed draws a random one, 0-4095); the
// vibration mode at 0x31 (0 none, 1 on the pads, 2 at the emitter
// position, 3 on the effect's parent at the emitter's joint, or at the
// position without a parent), the tag word from bytes 0x33 and 0x32, the
// i32 parameter at 0x34, the u16 pattern at 0x38 and at 0x3A bit 0 "stop
// the vibration with the manager".
//
// A manager is used by the thread that updates its effect; the vibration
// system locks its own request table.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

class cDraw;
class cResource;
class uEffect;

class cParticleManager : public VxObject {
    VX_DTI_DECLARE(cParticleManager)

public:
    // mFlags: bits 0-2 alive (7 at start and restart), bit 4 a vibration
    // runs, bit 5 it stops with the manager, bit 6 the entry's sound is
    // registered with the effect unit.
    static constexpr u32 FLAG_ALIVE = 0x7;
    static constexpr u32 FLAG_VIBRATION = 0x10;
    static constexpr u32 FLAG_VIBRATION_STOP = 0x20;
    static constexpr u32 FLAG_SOUND = 0x40;
    // Manager block bytes the seed and vibration fields need.
    static constexpr u32 kSeedTableOffset = 16;
    static constexpr u32 kVibrationBytes = 0x3B;

    cParticleManager() = default;
    ~cParticleManager() override;

    // The seed from the manager block (null: 0): the first seed for a count
    // below 2, else one of them drawn from the effect system's generator;
    // a negative seed is replaced by a random one AND 0xFFF. `bytes` is how
    // many bytes of the block may be read. Sets the seed, the random base
    // and the counter.
    void pickSeed(const u8* block, u32 bytes);
    static u32 drawSeed(const u8* block, u32 bytes);
    // The counter and its base back to the seed.
    virtual void resetRandom() { mRandomCounter = mRandomBase = mSeed; }
    // The effect unit's sub-frame fraction and frame word (clamped 0-256).
    void syncFrame();
    // Starts the vibration the manager block asks for (when the effect
    // system's vibration switch is on) with the entry's vibration data, at
    // the emitter position and joint; `block` null or shorter than
    // kVibrationBytes asks nothing.
    void startVibration(const u8* block, u32 bytes, cResource* data, const VxVector4& position, s32 joint);
    // Stops a vibration that stops with the manager; clears the bits.
    void stopVibration();
    bool isVibrating() const { return (mFlags & FLAG_VIBRATION) != 0; }

    // ---- The draw settings ----
    // The 48-byte draw-setting block (the distance and view-angle fade of
    // ParticleFade) copied into out: from source when one is given, else
    // from the block's default block (its u16 offset at +0x3E; `bytes` is
    // how many bytes of the block may be read). False, with out zeroed,
    // when there is neither; false, with the copy made, when the block asks
    // the draws to hand the shaders the particle position (its flag bit 1)
    // while the effect system's occlusion switch is off.
    static constexpr u32 kDrawSettingBytes = 48;
    static constexpr u32 kDrawSettingField = 0x3E;
    bool copyDrawSettings(u8* out, const u8* source, const u8* block, u32 bytes) const;

    // Bytes of a particle's life envelope by life kind: 16 for the fade
    // kinds 1-6, 48 for the curve kinds 7 and 8, 4 (the alpha alone) for
    // the others.
    static u32 envelopeSize(u32 lifeKind);
    // Frames a particle of a fade life kind (1, 2, 5, 6) has left by its
    // envelope (the layout of cParticleGenerator::AppearFade): in the start
    // delay the whole fade, in the fade-in what is left of it and the
    // rest, in the hold the counter and the fade-out, in the fade-out its
    // counter, 0 once dead. -1 for the other kinds and for a particle that
    // holds until it is stopped.
    static s32 remainingLife(u32 lifeKind, const void* envelope);

    // ---- Culling of the manager's emitter ----
    // Culling tests: sphere, box, distance to the viewer.
    static constexpr u8 CULL_SPHERE = 0x1;
    static constexpr u8 CULL_BOX = 0x2;
    static constexpr u8 CULL_DISTANCE = 0x4;
    // The manager block's tests (bits 16-19 of its word at 0xA0) and the
    // culling record they use (its u16 offset at 0xBE from the block: box
    // min and max, each four floats, the radius and the squared distance);
    // no tests without the record, when the record does not lie inside
    // the `bytes` that may be read, or when `off` is set.
    void initCulling(const u8* block, u32 bytes, bool off);
    // Whether the draw's view culls an emitter at `position` scaled by
    // `scale`: beyond the squared distance, or with a sphere or box test
    // whose shape the view's frustum does not accept. Never without tests.
    bool isCulled(const cDraw* draw, const VxVector4& position, f32 scale) const;
    static constexpr u32 kCullRecordBytes = 40;
    u8 mCullTests = 0;
    VxVector4 mCullBoxMin{0, 0, 0, 0};
    VxVector4 mCullBoxMax{0, 0, 0, 0};
    f32 mCullRadius = 0.0f;
    f32 mCullDistance2 = 0.0f;

    uEffect* mpEffect = nullptr;
    u32 mFlags = FLAG_ALIVE;
    u16 mSeed = 0;
    u32 mRandomBase = 0;
    u32 mRandomCounter = 0;
    f32 mFrameFraction = 1.0f;
    u32 mFrameWord = 256;
    s32 mVibrationHandle = -1;
};
