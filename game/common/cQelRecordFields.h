#pragma once
// The least record kind the groups need until each kind has its own class:
// a date and an 8-bit sequence for ring records, then a number of 32-bit
// fields, and the update flag (not packed).

#include "game/common/cQelRecordBase.h"

class cQelRecordFields : public cQelRecordBase {
public:
    static constexpr u32 kMaxFields = 8;

    cQelRecordFields(const char* key, u8 delta, bool ring, u32 fields);
    ~cQelRecordFields() override = default;

    void pack(std::vector<u8>& out) const override;
    void unpack(const u8* data) override;
    u32 getPackedSize() const override { return (mRing ? 5u : 0u) + 4u * mFieldCount; }
    u8* getUpdateFlag() override { return &mUpdate; }
    s64* getRingDate() override { return mRing ? &mDate : nullptr; }
    u8* getRingSequence() override { return mRing ? &mSequence : nullptr; }

    bool isRing() const { return mRing; }
    s64 mDate = 0;
    u8 mSequence = 0;
    u32 mField[kMaxFields] = {};

private:
    bool mRing;
    u32 mFieldCount;
    u8 mUpdate = 0;
};
