#pragma once
// The GUI icon information resource ("gii"): a table of icon names, each
// with a 32-bit value, in file order and closed by an entry {null, 0}. The
// layouts list it among their resources; nothing looks names up in it.
//
// File: magic "GII\0", version 0x10000, u32 entry count N, then (only when
// N is above 0) N u32 values, the u32 size B of the name block and the B
// bytes of N zero-terminated names. The file is outside input: a wrong
// magic or version, an empty name block with N above 0, a block that holds
// fewer than N names, or a file shorter than its counts say is refused and
// the resource keeps what it held, with the reason in getError().
//
// Loading runs on one thread; a loaded table is read-only.

#include "engine/core/cResource.h"

class rGUIIconInfo : public cResource {
    VX_DTI_DECLARE(rGUIIconInfo)

public:
    static constexpr u32 kMagic = 0x00494947;  // "GII\0"
    static constexpr u32 kVersion = 0x10000;

    struct Entry {
        const char* mpName;
        u32 mValue;
    };

    rGUIIconInfo();
    ~rGUIIconInfo() override;

    const char* getExtension() const override { return "gii"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // The table, closed by {null, 0}; null before a load.
    const Entry* getEntries() const { return mpEntries; }
    u32 getVersion() const { return mVersion; }
    const char* getError() const { return mpError; }

private:
    void release();

    u32 mVersion = kVersion;
    Entry* mpEntries = nullptr;
    char* mpNames = nullptr;
    const char* mpError = "";
};
