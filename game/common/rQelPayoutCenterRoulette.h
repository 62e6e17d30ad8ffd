#pragma once
// The center roulette's payout data ("ct\payout\roulette", extension
// "rpd"): occurrence rates (percent) and rows of 18 pocket values for the
// normal roulette and five special roulettes, and three tables of effect
// rates. The file is "RPD\0", the version 1 and a block of 10,496 bytes of
// little-endian 32-bit words; the block is kept as read and its fields are
// read through the accessors. A file of another magic or version, or one
// that ends before the block does, is refused whole and leaves the block
// zero. Both programs register the class; only the center loads it. A
// loaded resource is read-only and may be read from any thread.

#include "engine/core/cResource.h"

class rQelPayoutCenterRoulette : public cResource {
    VX_DTI_DECLARE(rQelPayoutCenterRoulette)

public:
    static constexpr u32 kMagic = 0x00445052;  // "RPD\0"
    static constexpr u32 kVersion = 1;
    static constexpr u32 kBlockSize = 10496;
    static constexpr u32 kPockets = 18;

    // The tables, in block order.
    enum Table : u32 {
        NORMAL,  // 72 rows
        LUCKY2,  // 5 rows
        BOSS4,  // 6 rows
        BOSS5,  // 12 rows
        BOSS6,  // 4 rows
        BOSS7,  // 38 rows (the expanded roulette)
        STAGING,  // 6 rates, no rows
        BOSS_EFFECT,  // 8 rates, no rows
        IN_GAME,  // 7 rates, no rows
        TABLE_COUNT
    };

    rQelPayoutCenterRoulette();
    ~rQelPayoutCenterRoulette() override = default;

    const char* getExtension() const override { return "rpd"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void registerProperties(VxPropertyList* list) override;

    // Every field 0.
    void clear();

    static u32 getEntryCount(Table table);
    static bool hasPockets(Table table);
    // Byte offsets of a table's rates and of its rows in the block.
    static u32 getRateOffset(Table table);
    static u32 getRowOffset(Table table);

    // Rate of entry i; 0 outside the table.
    f32 getRate(Table table, u32 entry) const;
    // Pocket value (entry, pocket); 0 outside the table.
    s32 getPocket(Table table, u32 entry, u32 pocket) const;
    void setRate(Table table, u32 entry, f32 rate);
    void setPocket(Table table, u32 entry, u32 pocket, s32 value);

    const u8* getBlock() const { return mBlock; }

private:
    alignas(4) u8 mBlock[kBlockSize];
};
