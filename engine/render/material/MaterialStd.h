#pragma once
// The standard lit materials. Besides the passes of every material they add
// a lighting pass under deferred lighting (the extra pass), a tangent pass,
// and a pass for the environment-map view. The three variants differ only in
// their technique.
//
// Frame thread (and the recording threads, which only read them).

#include "engine/render/material/Material.h"

namespace nDraw {

class MaterialStd : public Material {
    VX_DTI_DECLARE(MaterialStd)

public:
    static constexpr u32 kKindId = 0x25FCFA99u;

    MaterialStd() { mKindId = kKindId; }
    ~MaterialStd() override = default;

    u32 setupDraw(cDraw* draw, u32 passKind) override;
    // Pass 0: the extra (lighting) pass; pass 1: the tangent pass.
    bool beginPass(cDraw* draw, u32 pass) override;
    void endPass(cDraw* draw, u32 pass) override;

private:
    // n, or n + 1 with the extra pass's bindings made when the scene lights
    // this draw in a pass of its own.
    u32 addExtraPass(cDraw* draw, u32 n);
};

class MaterialStdEst : public MaterialStd {
    VX_DTI_DECLARE(MaterialStdEst)

public:
    static constexpr u32 kKindId = 0xC111EA9Cu;
    MaterialStdEst() { mKindId = kKindId; }
};

class MaterialStdPN : public MaterialStd {
    VX_DTI_DECLARE(MaterialStdPN)

public:
    static constexpr u32 kKindId = 0x9F515A9Fu;
    MaterialStdPN() { mKindId = kKindId; }
};

class MaterialStdDM : public MaterialStd {
    VX_DTI_DECLARE(MaterialStdDM)

public:
    static constexpr u32 kKindId = 0xE73FAAA1u;
    MaterialStdDM() { mKindId = kKindId; }
};

}  // namespace nDraw
