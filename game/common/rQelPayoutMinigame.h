#pragma once
// The six minigames' payout tables ("st\payout\minigame1" to "minigame6"):
// a four-character magic, a version and one block of little-endian values
// of the minigame's size, kept as read and read through the accessors. The
// block starts with three event tables (one per acquisition tendency), the
// base and the deduction. A file of another magic or version, or one that
// ends before the block does, is refused whole and leaves the defaults.
// Both programs register the six classes, each under the resource class;
// their common base has no class record of its own and is never made
// alone. A loaded table is read-only and may be read from any thread.

#include "engine/core/cResource.h"
#include "game/common/cQelPayoutRange.h"

class rQelPayoutMinigame : public cResource {
public:
    static constexpr u32 kMaxBlock = 2696;
    static constexpr u32 kEventTableSize = 532;
    static constexpr u32 kEvents = 33;
    static constexpr u32 kBaseOffset = 1596;
    static constexpr u32 kDeductionOffset = 1600;

    ~rQelPayoutMinigame() override = default;

    const char* getExtension() const override { return mpExtension; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // The block to the table's defaults: event tables empty.
    virtual void setDefaults();

    u32 getMagic() const { return mMagic; }
    u32 getVersion() const { return mVersion; }
    u32 getBlockSize() const { return mSize; }
    const u8* getBlock() const { return mBlock; }

    // Values at block offsets; 0 past the block, setters ignore it.
    s32 getS32(u32 offset) const;
    f32 getF32(u32 offset) const;
    u8 getU8(u32 offset) const;
    void setS32(u32 offset, s32 value);
    void setF32(u32 offset, f32 value);
    void setU8(u32 offset, u8 value);
    // The range record at the offset, normalised.
    cQelPayoutRange getRange(u32 offset) const;
    void setRange(u32 offset, f32 lower, f32 upper, f32 centre, bool bell = false);

    // Event table t (0-2): its threshold, and entry i (0-32) of each column.
    s32 getEventThreshold(u32 table) const { return getS32(eventOffset(table)); }
    f32 getPlaceProbability(u32 table, u32 i) const { return getF32(eventOffset(table) + 4 + 4 * (i % kEvents)); }
    s32 getEventSlot(u32 table, u32 i) const { return getS32(eventOffset(table) + 136 + 4 * (i % kEvents)); }
    s32 getEventDice(u32 table, u32 i) const { return getS32(eventOffset(table) + 268 + 4 * (i % kEvents)); }
    f32 getAppearProbability(u32 table, u32 i) const { return getF32(eventOffset(table) + 400 + 4 * (i % kEvents)); }

protected:
    rQelPayoutMinigame(u32 magic, u32 version, u32 size, const char* extension);
    static u32 eventOffset(u32 table) { return (table % 3) * kEventTableSize; }

private:
    u32 mMagic;
    u32 mVersion;
    u32 mSize;
    const char* mpExtension;
    alignas(4) u8 mBlock[kMaxBlock];
};

#define QEL_PAYOUT_MINIGAME(Name)                                                                                      \
    class Name : public rQelPayoutMinigame {                                                                           \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    public:                                                                                                            \
        Name();                                                                                                        \
        ~Name() override = default;                                                                                    \
        void setDefaults() override;                                                                                   \
    };

QEL_PAYOUT_MINIGAME(rQelPayoutMinigame1)
QEL_PAYOUT_MINIGAME(rQelPayoutMinigame2)
QEL_PAYOUT_MINIGAME(rQelPayoutMinigame3)
QEL_PAYOUT_MINIGAME(rQelPayoutMinigame4)
QEL_PAYOUT_MINIGAME(rQelPayoutMinigame5)
QEL_PAYOUT_MINIGAME(rQelPayoutMinigame6)

#undef QEL_PAYOUT_MINIGAME
