#pragma once
// Texture resources ("tex") and render-target texture resources ("rtex"),
// so that layouts, materials and units can name a texture by resource path.
//
// A TEX file holds the full mip chain of an image (or of six cube faces, or
// of a volume) with a table of level offsets, so that the loader can start
// below the top: the scene system's "TextureDetail" drops the largest levels
// (never below 128 texels) and its "TextureMipLimite" the smallest. The file
// is outside input: everything the chosen levels need is checked against the
// file and the device's limits, and a file that fails keeps the texture the
// resource had.
//
// An RTX file (rRenderTargetTexture) describes an empty render target: its
// size (fixed, or a fraction of the screen), levels, format and kind.
//
// Loaded on the loader threads, used on any thread once loaded.

#include <vector>

#include "engine/core/cResource.h"

namespace nDraw {
class Texture;
}

class rTexture : public cResource {
    VX_DTI_DECLARE(rTexture)

public:
    static constexpr u32 kMagic = 0x00584554;  // "TEX\0"
    static constexpr u32 kVersion = 157;  // with sRGB output
    static constexpr u32 kVersionLinear = 0x809D;  // without it
    static constexpr u32 kCubeBlockFloats = 27;

    // Dimension kinds of the file.
    static constexpr u32 KIND_2D = 2;
    static constexpr u32 KIND_VOLUME = 3;
    static constexpr u32 KIND_CUBE = 6;

    rTexture();
    ~rTexture() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "tex"; }
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return false; }
    void unload() override { releaseTexture(); }

    // Releases the held texture and holds the given one (its reference
    // passes to the resource).
    void setTexture(nDraw::Texture* texture);
    void releaseTexture();
    nDraw::Texture* getTexture() const { return mpTexture; }

    // Nominal size: the stored size shifted by the file's size shift.
    u32 getWidth() const { return mNominalWidth; }
    u32 getHeight() const { return mNominalHeight; }
    u32 getDepth() const { return mNominalDepth; }
    f32 getInvWidth() const { return mInvWidth; }
    f32 getInvHeight() const { return mInvHeight; }
    // Halvings from the nominal size to the loaded top level.
    u32 getLevelBias() const { return mLevelBias; }
    const f32* getCubeBlock() const { return mCubeBlock; }

    // The frame table of an animated texture: 32-byte sequence records
    // whose first word is the byte offset (from the table start) of the
    // sequence's 24-byte frame records; each frame record begins with four
    // signed 16-bit texel values x, y, width, height. Copied in.
    void setFrameTable(const void* data, u32 bytes);
    bool hasFrameTable() const { return !mFrameTable.empty(); }
    // The texel rectangle of a frame of a sequence; false (and zeros) when
    // the table does not hold that record.
    bool getFrameRect(u32 sequence, s32 frame, s16 out[4]) const;

protected:
    // Reads the 16-byte header; false on a short read or another magic.
    static bool readHeader(VxStream* stream, u32 magic, u32 (&words)[3]);
    void setNominalSize(u32 width, u32 height, u32 depth);

    f32 mCubeBlock[kCubeBlockFloats] = {};
    nDraw::Texture* mpTexture = nullptr;
    f32 mInvWidth = 0.0f;
    f32 mInvHeight = 0.0f;
    u32 mNominalWidth = 0;
    u32 mNominalHeight = 0;
    u32 mNominalDepth = 0;
    u32 mLevelBias = 0;
    std::vector<u8> mFrameTable;
};

class rRenderTargetTexture : public rTexture {
    VX_DTI_DECLARE(rRenderTargetTexture)

public:
    static constexpr u32 kMagic = 0x00585452;  // "RTX\0"
    static constexpr u32 kVersion = 158;
    static constexpr u32 kScreenRelativeBit = 1u << 29;
    static constexpr u32 kRenderTargetBit = 1u << 30;
    // The device's largest target side.
    static constexpr u32 kMaxSize = 16384;

    rRenderTargetTexture();
    const char* getExtension() const override { return "rtex"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // Replaces the texture by an empty render target: kind 1 or 2 a 2D
    // target (kind 2 with a normal-map name takes format 7 and the
    // normal-map modes), kind 6 a cube. False for other kinds (then without
    // texture) and for a description the device cannot make.
    bool createTarget(u32 kind, u32 width, u32 height, u32 levels, u32 format, bool screenRelative);
};
