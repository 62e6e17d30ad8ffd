#pragma once
// Minigame 1's data resource (extension "mg1"): one base position of two
// floats. The file is 16 little-endian bytes: the magic "MG1\0", the
// version 1, then x and y. A file of another magic or version, or one too
// short for its body, is refused and the position is left as it was.

#include "engine/core/cResource.h"

class rQelMinigame1 : public cResource {
    VX_DTI_DECLARE(rQelMinigame1)

public:
    static constexpr u32 kMagic = 0x0031474Du;  // "MG1\0"
    static constexpr u32 kVersion = 1;
    static constexpr u32 kFileSize = 16;

    struct PointF {
        f32 x = 0.0f;
        f32 y = 0.0f;
    };
    struct Data {
        PointF BasePos;
    };

    rQelMinigame1();
    ~rQelMinigame1() override = default;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "mg1"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    Data m_Data;
};
