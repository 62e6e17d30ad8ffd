#pragma once
// Minigame 3's scene layout (extension "mg3"): where the four anglers
// stand and face, their floats, the rod and footing offsets, the camera's
// default, close and wide views, and how long a strike is held. The file
// is 408 little-endian bytes: the magic "MG3\0", the version 9, then the
// 400-byte block below. A file of another magic or version, or one too
// short for its block, is refused and leaves the block cleared.

#include "engine/core/cResource.h"

class rQelMiniGame3 : public cResource {
    VX_DTI_DECLARE(rQelMiniGame3)

public:
    static constexpr u32 kMagic = 0x0033474Du;  // "MG3\0"
    static constexpr u32 kVersion = 9;
    static constexpr u32 kBlockSize = 400;
    static constexpr u32 kFileSize = 8 + kBlockSize;

    // A position or angle triple; w is read and ignored, always 0 here.
    struct Vec {
        f32 x = 0.0f;
        f32 y = 0.0f;
        f32 z = 0.0f;
        f32 w = 0.0f;
    };
    struct Data {
        Vec spot[4];
        Vec rodOffset;
        Vec rodAngles;
        Vec standOffset;
        Vec floatPos[4];
        Vec cameraPos;
        Vec cameraTarget;
        Vec fishViewPos[4];
        Vec wideViewPos;
        Vec fishViewTarget[4];
        Vec wideViewTarget;
        f32 baseAngle[4] = {};
        f32 holdSeconds = 0.0f;
        u8 reserved[12] = {};
    };

    rQelMiniGame3();
    ~rQelMiniGame3() override = default;

    const char* getExtension() const override { return "mg3"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // The block's defaults (the layout the game was built with).
    static Data defaults();
    // The block from / into its 400 bytes, field by field.
    static void decode(const u8* block, Data& out);
    static void encode(const Data& in, u8* block);

    Data mData;
};
