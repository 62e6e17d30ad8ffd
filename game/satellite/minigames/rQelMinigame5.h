#pragma once
// Minigame 5's data resource (extension "mg5"): two 32-bit values. The
// file is 16 little-endian bytes: the magic "MG5\0", the version 2, then
// the two values. A file of another magic or version, or one too short for
// its body, is refused and leaves both values 0.

#include "engine/core/cResource.h"

class rQelMinigame5 : public cResource {
    VX_DTI_DECLARE(rQelMinigame5)

public:
    static constexpr u32 kMagic = 0x0035474Du;  // "MG5\0"
    static constexpr u32 kVersion = 2;
    static constexpr u32 kFileSize = 16;

    rQelMinigame5();
    ~rQelMinigame5() override = default;

    const char* getExtension() const override { return "mg5"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    s32 mValueA = 5;
    s32 mValueB = 4;
};
