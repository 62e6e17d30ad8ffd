#pragma once
// A sound bank ("sbkr"): the waves that SE requests play, in wave groups.
// Each wave names a sound source by class and path and carries the start
// parameters an SE voice takes from it; a group lists consecutive waves
// with random weights, key and velocity ranges and flags. When a request
// plays, the bank picks the waves of its group (pickWaves).
//
// Threads: loaded by the resource manager; read by the sound system's update
// thread (picking) once loaded.

#include <memory>

#include "engine/core/cResource.h"

class rSoundSource;

class rSoundBank : public cResource {
    VX_DTI_DECLARE(rSoundBank)

public:
    static constexpr u32 kVersion = 4;
    static constexpr u32 kWaveBytes = 80;  // bytes 4..83 of a wave record
    static constexpr u32 kKeyAny = 255;

    // Flags (byte 9).
    static constexpr u8 WAVE_FIXED_KEY = 0x01, WAVE_RANDOM_VOLUME = 0x02, WAVE_RANDOM_PITCH = 0x04,
                        WAVE_RANDOM_PAN = 0x08, WAVE_AMP_ENVELOPE = 0x10, WAVE_PITCH_ENVELOPE = 0x20,
                        WAVE_NO_REPEAT = 0x40;
    // Byte 10.
    static constexpr u8 WAVE_LINKED_ONLY = 0x01, WAVE_FILTER = 0x02, WAVE_RANDOM_FILTER = 0x04, WAVE_OFF = 0x10;

    // A wave record: the source and the 80 bytes of 4..83 as stored. The
    // named reads below are its fields.
    struct Wave {
        rSoundSource* mpSource = nullptr;  // counted reference, or null
        char mPath[64] = {};  // the path it was loaded with, kept for saving
        u8 mRaw[kWaveBytes] = {};

        u8 at8(u32 offset) const { return mRaw[offset - 4]; }
        s8 atS8(u32 offset) const { return static_cast<s8>(mRaw[offset - 4]); }
        u16 at16(u32 offset) const { return static_cast<u16>(mRaw[offset - 4] | (mRaw[offset - 3] << 8)); }
        s16 atS16(u32 offset) const { return static_cast<s16>(at16(offset)); }
        u32 at32(u32 offset) const { return at16(offset) | (static_cast<u32>(at16(offset + 2)) << 16); }
        f32 atF32(u32 offset) const;

        u32 getClassId() const { return at32(4); }
        u8 getMode() const { return at8(8) & 0x0F; }
        bool mayPlayWithoutSource() const { return at8(8) != 0; }
        u8 getFlags() const { return at8(9); }
        u8 getFlags2() const { return at8(10); }
        u8 getExclusiveGroup() const { return at8(11); }
        u8 getWeight() const { return at8(12); }
        u8 getLinkGroup() const { return at8(19); }
        u8 getVelocityLow() const { return at8(28); }
        u8 getVelocityHigh() const { return at8(29); }
        u16 getRandomLow() const { return at16(66); }
        u16 getRandomHigh() const { return at16(68); }
        u8 getRootKey() const { return at8(79); }
        u8 getKeyLow() const { return at8(80); }
        u8 getKeyHigh() const { return at8(81); }
        u16 getKeyBits() const { return at16(82); }
        bool excludesKey(u32 key) const { return key != kKeyAny && (key < getKeyLow() || key > getKeyHigh()); }
    };

    struct Group {
        u16 mNumber = 0;
        u16 mBits = 0;  // bit 0 exclusive request, bits 1-10 wave count, bit 11 no-repeat
        u32 mFirstWave = 0;  // index into the wave table
        u32 mWeightAndKey = 0;  // bits 0-23 total weight, 24-31 attribute key

        bool isExclusive() const { return (mBits & 1) != 0; }
        u32 getWaveCount() const { return (mBits >> 1) & 0x3FF; }
        bool isNoRepeat() const { return (mBits & 0x800) != 0; }
        u32 getTotalWeight() const { return mWeightAndKey & 0xFFFFFF; }
        u32 getAttributeKey() const { return mWeightAndKey >> 24; }
    };

    struct Record {
        f32 mVolume = 1.0f;
        u8 mKey = 0;
        u8 mUnused = 0;
        s16 mPitch = 0;
    };

    // Called for each picked wave with the number started so far; false
    // ends the picking.
    using PickFunction = bool (*)(const Wave* wave, void* context, u32 started);

    rSoundBank();
    ~rSoundBank() override;

    const char* getExtension() const override { return "sbkr"; }
    // Reads the whole bank; on any fault (magic, version, counts, a group
    // outside the wave table, a truncated file) nothing changes.
    bool load(VxStream* stream) override;
    // Makes every loaded source memory-resident; a source that refuses
    // fails the bank (contents dropped); an unloaded one is let go.
    bool postLoad() override;
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getGroupCount() const { return mGroupCount; }
    u32 getWaveCount() const { return mWaveCount; }
    u32 getRecordCount() const { return mRecordCount; }
    const Group* findGroup(u32 number) const;
    const Group* getGroup(u32 index) const { return index < mGroupCount ? &mpGroups[index] : nullptr; }
    const Wave* getWave(u32 index) const { return index < mWaveCount ? &mpWaves[index] : nullptr; }
    // -1 for a wave of another bank.
    s32 getWaveIndex(const Wave* wave) const;
    const Record* findRecord(u32 key) const;
    u32 pickWaves(PickFunction fn, void* context, u32 group, u32 key, u32 velocity);

private:
    void dropContents();

    std::unique_ptr<Group[]> mpGroups;
    std::unique_ptr<Wave[]> mpWaves;
    std::unique_ptr<Record[]> mpRecords;
    u32 mGroupCount = 0;
    u32 mWaveCount = 0;
    u32 mRecordCount = 0;
};
