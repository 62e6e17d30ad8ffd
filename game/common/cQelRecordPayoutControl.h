#pragma once
// The two records per station that carry the payout-rate totals between the
// programs: the control record, which the center writes with the totals it
// keeps and a sequence number it raises with each publication, and the
// difference record, which the station's satellite adds what it commits to.
// Values in order: total bet, total win, then bet and win of minigames 1-6.

#include "game/common/cQelRecordBase.h"

class cQelRecordPayoutControl : public cQelRecordBase {
    VX_DTI_DECLARE(cQelRecordPayoutControl)

public:
    static constexpr u32 kValues = 14;
    static constexpr u32 kPackedSize = 1 + 4 * kValues;

    cQelRecordPayoutControl() = default;
    explicit cQelRecordPayoutControl(const char* key) : cQelRecordBase(key, 1, 1) {}
    ~cQelRecordPayoutControl() override = default;

    void pack(std::vector<u8>& out) const override;
    void unpack(const u8* data) override;
    u32 getPackedSize() const override { return kPackedSize; }

    u32 mValue[kValues] = {};
    u8 mSequence = 0;
};

class cQelRecordPayoutDifferent : public cQelRecordBase {
    VX_DTI_DECLARE(cQelRecordPayoutDifferent)

public:
    static constexpr u32 kValues = cQelRecordPayoutControl::kValues;
    static constexpr u32 kPackedSize = 4 * kValues;

    cQelRecordPayoutDifferent() = default;
    explicit cQelRecordPayoutDifferent(const char* key) : cQelRecordBase(key, 1, 1) {}
    ~cQelRecordPayoutDifferent() override = default;

    void pack(std::vector<u8>& out) const override;
    void unpack(const u8* data) override;
    u32 getPackedSize() const override { return kPackedSize; }
    u8* getUpdateFlag() override { return &mUpdate; }

    s32 mValue[kValues] = {};
    u8 mUpdate = 0;
};
