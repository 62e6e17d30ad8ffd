#pragma once
// The sway data of a swinging model: the data the swing shaders read (a
// texture of per-vertex sway values), one 64-byte entry per mesh of the
// model that says whether and how the mesh sways, the selector and shadow
// switch bytes, the shadow variant and the sway frequency. A plain,
// reference-counted resource filled by its owner; read on the drawing
// threads.

#include "engine/core/cResource.h"

namespace nDraw {
class Texture;
}

class rSwing : public cResource {
    VX_DTI_DECLARE(rSwing)

public:
    // Flag-word bits of an entry.
    static constexpr u32 ENTRY_ENABLE = 1u << 25;
    static constexpr u32 ENTRY_VARIANT_A = 1u << 26;
    static constexpr u32 ENTRY_VARIANT_B = 1u << 27;
    // Flag-byte bit of an entry: wind does not act on the mesh.
    static constexpr u8 ENTRY_NO_WIND = 0x1;

    struct Entry {
        u32 mHandle = 0;  // the entry's part of the data, bound with it
        u32 mFlags = 0;
        u8 mEnabled = 0;
        u8 mFlagByte = 0;
        u8 mReserved[2] = {};
        f32 mParams[13] = {};  // what the swing constant block takes of the entry
    };
    static_assert(sizeof(Entry) == 64);

    rSwing() = default;
    ~rSwing() override;
    rSwing(const rSwing&) = delete;
    rSwing& operator=(const rSwing&) = delete;

    // One reference to the texture is taken (the old one dropped).
    void setData(nDraw::Texture* data);
    nDraw::Texture* getData() const { return mpData; }
    // The entries, one per mesh (copied).
    bool setEntries(const Entry* entries, u32 count);
    const Entry* getEntries() const { return mEntryNum ? mpEntries : nullptr; }
    u32 getEntryNum() const { return mEntryNum; }

    u8 mFlagBytes[4] = {};  // selector, then the three shadow switches
    u32 mVariant = 0;
    f32 mFrequency = 1.0f;

private:
    void freeEntries();

    nDraw::Texture* mpData = nullptr;
    Entry* mpEntries = nullptr;
    u32 mEntryNum = 0;
};
