#pragma once
// The common payout table of the minigames and events
// ("st\payout\MinigameCommon", extension "pomc"): "POMC", the version 28
// and a block of 260 little-endian bytes, kept as read and read through the
// accessors. A file of another magic or version, or one that ends before
// the block does, is refused whole and leaves the defaults. Both programs
// register the class; the center reads the jackpot challenge's values. A
// loaded resource is read-only and may be read from any thread.

#include "engine/core/cResource.h"

class rQelPayoutMinigameCommon : public cResource {
    VX_DTI_DECLARE(rQelPayoutMinigameCommon)

public:
    static constexpr u32 kMagic = 0x434D4F50;  // "POMC"
    static constexpr u32 kVersion = 28;
    static constexpr u32 kBlockSize = 260;
    // The jackpot challenge's five unit values (s32) and its ratio (f32).
    static constexpr u32 kJpUnitOffset = 140;
    static constexpr u32 kJpRatioOffset = 160;

    rQelPayoutMinigameCommon();
    ~rQelPayoutMinigameCommon() override = default;

    const char* getExtension() const override { return "pomc"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // The defaults of every field.
    void setDefaults();

    // Values at block offsets; 0 past the block.
    s32 getS32(u32 offset) const;
    f32 getF32(u32 offset) const;
    u16 getU16(u32 offset) const;
    void setS32(u32 offset, s32 value);
    void setF32(u32 offset, f32 value);
    void setU16(u32 offset, u16 value);

    const u8* getBlock() const { return mBlock; }

private:
    alignas(4) u8 mBlock[kBlockSize];
};
