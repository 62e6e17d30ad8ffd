#pragma once
// A 2D effect ("e2d"): the settings of a 2D effect unit (draw mode, target
// set, distance fade, draw priority, view bits, render-target colours), the
// paths of up to three render-target textures and three textures, and a
// list of emitter entries whose parameter blocks the particle kernels read.
// Loading resolves every path into a reference held until release: the
// effect's render-target textures and textures, and for each entry its
// animation and up to three textures (kinds 0-2) or its model (kind 4).
// A reference that is not obtained is recorded in the entry's missing bits;
// it never fails the load.
//
// File: magic "E2D\0", version 0x20120306, u32 data size n, u32 entry
// count, f32 base frame rate, three reserved words, then n bytes: the
// settings (448 bytes, paths at 64-447) and 16-byte entries. A file whose
// data is shorter than the settings and its entries, whose entries point
// outside the data or whose paths are not terminated within their 64
// bytes is refused whole and the resource keeps what it held. Loading runs
// on one thread; a loaded resource is read-only.

#include "engine/core/cResource.h"

class rTexture;
class rRenderTargetTexture;

class rEffect2D : public cResource {
    VX_DTI_DECLARE(rEffect2D)

public:
    static constexpr u32 kMagic = 0x00443245;  // "E2D\0"
    static constexpr u32 kVersion = 0x20120306;
    static constexpr u32 kHeaderSize = 32;
    static constexpr u32 kSettingsSize = 448;
    static constexpr u32 kEntrySize = 16;
    static constexpr u32 kRenderTargetPaths = 64;
    static constexpr u32 kTexturePaths = 256;

    // Missing bits of an entry.
    static constexpr u32 MISSING_TEXTURE0 = 0x1;
    static constexpr u32 MISSING_ANIM = 0x8;
    static constexpr u32 MISSING_MODEL = 0x10;
    static constexpr u32 NO_ANIM = 0x1000;
    static constexpr u32 NO_MODEL = 0x2000;
    static constexpr u32 NO_TEXTURE = 0x4000;

    struct EntryResources {
        u32 mMissingFlags = 0;
        rTexture* mpTexture[3] = {};
        // The entry's animation (kinds 0-2) or its model (kind 4).
        cResource* mpResource = nullptr;
        bool isReady() const { return mMissingFlags == 0; }
    };

    rEffect2D();
    ~rEffect2D() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "e2d"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    // unload and entry count 0.
    void unload() override;

    // Drops every reference, the entry records and the data block; the
    // entry count stays.
    void unloadBody();
    // Entry records for the entry count and a zero-filled data block of n
    // bytes; false for 0 bytes or on exhaustion.
    bool allocBody(u32 size);
    // Turns every path of the data block into references.
    void resolveEntries();
    void loadEntryResources(EntryResources* entry, const u8* block, u32 kind);
    void loadEntryModel(EntryResources* entry, const char* path);

    f32 getBaseFps() const { return mBaseFps; }
    const u8* getData() const { return mpData; }
    u32 getDataSize() const { return mDataSize; }
    u32 getEntryCount() const { return mEntryCount; }
    const EntryResources* getEntries() const { return mpEntries; }
    rRenderTargetTexture* getRenderTarget(u32 n) const { return n < 3 ? mpRenderTarget[n] : nullptr; }
    u32 getRenderTargetCount() const { return mRenderTargetCount; }
    rTexture* getTexture(u32 n) const { return n < 3 ? mpTextureSlot[n] : nullptr; }

private:
    bool validate(const u8* data, u32 size, u32 count) const;
    u32 getResourceSize() const;
    u32 getListNum() const { return mEntryCount; }

    f32 mBaseFps = 0.0f;
    u8* mpData = nullptr;
    u32 mDataSize = 0;
    u32 mEntryCount = 0;
    u32 mRecordCount = 0;
    EntryResources* mpEntries = nullptr;
    rRenderTargetTexture* mpRenderTarget[3] = {};
    u32 mRenderTargetCount = 0;
    rTexture* mpTextureSlot[3] = {};
};
