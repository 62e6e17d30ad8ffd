#pragma once
// The player id of the network layer: a net buffer over its own 64 bytes,
//   offset 0   kind (1 to 21 valid, 0 no id)
//   offset 1   3 bytes zero
//   offset 4   60 value bytes (zero after the value)
// Kind 1 is the local-network player id that this system makes: the 4
// octets of the machine's selected IPv4 address followed by the process
// identifier, most significant byte first. The other kinds come from other
// platforms; their comparison and text rules are kept.

#include "engine/network/VxNetBuffer.h"

class VxNetUniqueId : public VxNetBuffer {
    VX_DTI_DECLARE(VxNetUniqueId)

public:
    static constexpr u32 kSize = 64;
    static constexpr u32 kValueOffset = 4;
    static constexpr u32 kMaxValueSize = 60;
    static constexpr u8 KIND_LAN = 1;

    VxNetUniqueId();
    VxNetUniqueId(const VxNetUniqueId& other);
    VxNetUniqueId& operator=(const VxNetUniqueId& other);
    ~VxNetUniqueId() override = default;

    // The VxNetBuffer properties, then "mData" (64 u8).
    void registerProperties(VxPropertyList* list) override;

    // Clears the 64 bytes and writes kind and value (size 1 to 60; anything
    // else, or a null value, is ignored); the length becomes 64.
    void set(u8 kind, const void* value, u32 size);
    // Copies size (at most 60) value bytes; kind 5 gives its 16-byte form.
    void getValue(void* out, u32 size) const;
    u8 getKind() const { return mIdData[0]; }
    bool isValid() const { return mIdData[0] >= 1 && mIdData[0] <= 21; }
    // The comparison by kind: kinds 1, 2, 8, 15, 20 by all 64 bytes, kind 5
    // by its 16-byte form, every other kind never the same.
    bool sameAs(const VxNetUniqueId& other) const;
    // The text form by kind, cut to size - 1 characters; nothing for a
    // null out or size 0.
    void toText(char* out, u32 size) const;
    // Plain comparison of the 64 bytes.
    bool equals(const VxNetBuffer& other) const override;

    const u8* getBytes() const { return mIdData; }

private:
    // Kind 5: the first 8 value bytes as a big-endian 64-bit number (two
    // words, low first), then value bytes 8-11 and 12-15, big-endian.
    void getForm16(u32 out[4]) const;

    u8 mIdData[kSize];
};
