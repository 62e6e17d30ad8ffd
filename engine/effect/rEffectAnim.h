#pragma once
// An effect animation ("ean"): one block of texture-animation patterns that
// the particle generators and the simple effect step through. The resource
// only loads, keeps and saves the block; a pattern is a 32-byte entry (u32
// offset of its frame array in the block, u16 frame count) and a frame a
// 24-byte record (u16 x, y, width, height, then f32 u0, v0, u1, v1).
//
// File: magic "EAN\0", version 0x20120224, u32 data size n, a 24-bit value
// and a flag byte (kept, not interpreted), then n bytes. A file whose block
// does not fit the bytes read is refused and the resource keeps what it
// held. Loading runs on one thread; a loaded resource is read-only.

#include "engine/core/cResource.h"

class rEffectAnim : public cResource {
    VX_DTI_DECLARE(rEffectAnim)

public:
    static constexpr u32 kMagic = 0x004E4145;  // "EAN\0"
    static constexpr u32 kVersion = 0x20120224;
    static constexpr u32 kHeaderSize = 16;

    rEffectAnim();
    ~rEffectAnim() override;

    const char* getExtension() const override { return "ean"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // A zero-filled block of n bytes in place of the old one; false for 0
    // bytes or on exhaustion (the old block then stays).
    bool allocData(u32 size);

    const u8* getData() const { return mpData; }
    u8* getData() { return mpData; }
    u32 getDataSize() const { return mDataSize; }
    u32 getValue() const { return mValue; }
    u8 getFlag() const { return mFlag; }
    void setValue(u32 value) { mValue = value & 0xFFFFFFu; }
    void setFlag(bool on) { mFlag = on ? 1 : 0; }

private:
    u8* mpData = nullptr;
    u32 mDataSize = 0;
    u32 mValue = 0;  // 24 bits
    u8 mFlag = 0;
};
