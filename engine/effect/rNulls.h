#pragma once
// A nulls file ("nls"): a counted array of 240-byte null records and a type
// word, kept and written back unchanged (nothing interprets them).
//
// File: magic "NLS\0", u16 version 5, u16 record count, u32 type, then the
// records. A file shorter than its records is refused and the resource
// keeps what it held. Loading runs on one thread.

#include "engine/core/cResource.h"

class rNulls : public cResource {
    VX_DTI_DECLARE(rNulls)

public:
    static constexpr u32 kMagic = 0x00534C4E;  // "NLS\0"
    static constexpr u16 kVersion = 5;
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 kRecordSize = 240;

    rNulls();
    ~rNulls() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "nls"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    // Frees the records; the count and the type stay.
    void unload() override;

    const u8* getRecords() const { return mpRecords; }

    u32 mNullsCount = 0;
    u32 mType = 1;

private:
    u8* mpRecords = nullptr;
};
