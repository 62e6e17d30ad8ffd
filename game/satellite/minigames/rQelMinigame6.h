#pragma once
// Minigame 6's data resource (extension "mg6"): the drift per frame to the
// left of the fever field's balloons. The file is 12 little-endian bytes:
// the magic "MG6\0", the version 1, then the speed as a float. A file of
// another magic or version, or one too short for its body, is refused and
// leaves the speed at 0.

#include "engine/core/cResource.h"

class rQelMinigame6 : public cResource {
    VX_DTI_DECLARE(rQelMinigame6)

public:
    static constexpr u32 kMagic = 0x0036474Du;  // "MG6\0"
    static constexpr u32 kVersion = 1;
    static constexpr u32 kFileSize = 12;
    static constexpr f32 kDefaultSpeed = 0.75f;

    rQelMinigame6();
    ~rQelMinigame6() override = default;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "mg6"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    f32 mFeverSpeed = kDefaultSpeed;
};
