/*
 * Keeps a player id in 64 bytes inside the object, a kind byte followed by a value from offset 4,
 * and converts, compares and prints it. The kind decides how the value is read, so the getters
 * branch on it, and kind 5 goes through one shared four-word form. The inherited buffer fields
 * point at the object's own bytes, so an id can be handed on as a plain net buffer.
 */
#include "engine/network/VxNetUniqueId.h"

#include <cstdio>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxTextEncoding.h"

VX_DTI_DEFINE(VxNetUniqueId, VxNetObject, 0);

namespace {

u32 readBe32(const u8* p) {
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}

// Text of at most 64 bytes from UTF-16 stored most significant byte first,
// up to its first zero unit, through the engine's text conversion (which
// ends the text before a character that does not fit).
void utf16BeToText(const u8* value, u32 units, char* out, u32 size) {
    u16 text[VxNetUniqueId::kMaxValueSize / 2];
    int count = 0;
    for (u32 i = 0; i < units && i < VxNetUniqueId::kMaxValueSize / 2; ++i) {
        text[i] = static_cast<u16>((value[2 * i] << 8) | value[2 * i + 1]);
        if (text[i] == 0) break;
        ++count;
    }
    constexpr u32 kMaxText = 64;
    // Room for 64 bytes and the terminator at most: toText passes 80, so 65 applies.
    const int room = static_cast<int>(size < kMaxText + 1 ? size : kMaxText + 1);
    // Ended first, so a value whose first unit is zero gives empty text.
    out[0] = '\0';
    if (count > 0) utf16ToUtf8(text, count, out, room, false);
}

}  // namespace

VxNetUniqueId::VxNetUniqueId() {
    std::memset(mIdData, 0, sizeof mIdData);
    mData = mIdData;
    mBufferSize = kSize;
    mDataLength = 0;
}

VxNetUniqueId::VxNetUniqueId(const VxNetUniqueId& other) : VxNetBuffer() {
    std::memcpy(mIdData, other.mIdData, sizeof mIdData);
    // Points at this object's own array; the other id's pointer would dangle once that id is gone.
    mData = mIdData;
    mBufferSize = kSize;
    mDataLength = other.mDataLength;
}

VxNetUniqueId& VxNetUniqueId::operator=(const VxNetUniqueId& other) {
    if (this != &other) {
        std::memcpy(mIdData, other.mIdData, sizeof mIdData);
        mDataLength = other.mDataLength;
    }
    return *this;
}

void VxNetUniqueId::registerProperties(VxPropertyList* list) {
    VxNetBuffer::registerProperties(list);
    list->addMemberArray<VX_TYPE_U8>(this, "mData", mIdData);
}

void VxNetUniqueId::set(u8 kind, const void* value, u32 size) {
    // A refused value leaves the previous id as it was.
    if (!value || size == 0 || size > kMaxValueSize) return;
    // Cleared so that a shorter value leaves no tail of the old one, which the 64-byte comparisons
    // would see.
    std::memset(mIdData, 0, sizeof mIdData);
    mIdData[0] = kind;
    std::memcpy(mIdData + kValueOffset, value, size);
    mDataLength = kSize;
}

void VxNetUniqueId::getForm16(u32 out[4]) const {
    const u8* v = mIdData + kValueOffset;
    const u64 first = (static_cast<u64>(readBe32(v)) << 32) | readBe32(v + 4);
    // Value bytes 01 02 03 04 05 06 07 08 give out[0] = 0x05060708 and out[1] = 0x01020304.
    out[0] = static_cast<u32>(first);
    out[1] = static_cast<u32>(first >> 32);
    out[2] = readBe32(v + 8);
    out[3] = readBe32(v + 12);
}

void VxNetUniqueId::getValue(void* out, u32 size) const {
    if (!out) return;
    if (size > kMaxValueSize) size = kMaxValueSize;
    if (getKind() == 5) {
        u32 form[4];
        getForm16(form);
        // Kind 5 fills only 16 bytes, in the machine's byte order; a larger request gets zeros
        // after them.
        u8 bytes[kMaxValueSize] = {};
        std::memcpy(bytes, form, sizeof form);
        std::memcpy(out, bytes, size);
        return;
    }
    std::memcpy(out, mIdData + kValueOffset, size);
}

bool VxNetUniqueId::sameAs(const VxNetUniqueId& other) const {
    if (!isValid() || !other.isValid() || getKind() != other.getKind()) return false;
    switch (getKind()) {
        case 1:
        case 2:
        case 8:
        case 15:
        case 20: return std::memcmp(mIdData, other.mIdData, kSize) == 0;
        case 5: {
            u32 a[4];
            u32 b[4];
            getForm16(a);
            other.getForm16(b);
            // Equal nonzero third words settle it. The first pair counts only when both third
            // words are zero, and the fourth word is the last resort: {1,0,0,9} and {2,0,7,9}
            // match through the 9.
            if (a[2] == b[2] && a[2] != 0) return true;
            if (a[2] == 0 && b[2] == 0 && a[0] == b[0] && a[1] == b[1] && (a[0] != 0 || a[1] != 0)) return true;
            return a[3] == b[3] && a[3] != 0;
        }
        default: return false;
    }
}

void VxNetUniqueId::toText(char* out, u32 size) const {
    if (!out || size == 0) return;
    const u8* v = mIdData + kValueOffset;
    char text[80];
    switch (getKind()) {
        case 3:
        case 21: {
            u32 n = 0;
            while (n < 16 && v[n] != 0) {
                text[n] = static_cast<char>(v[n]);
                ++n;
            }
            text[n] = '\0';
            break;
        }
        case 5: {
            u32 form[4];
            getForm16(form);
            // The high word goes first, so the digits follow the stored byte order.
            std::snprintf(text, sizeof text, "%08X%08X%08X%08X", form[1], form[0], form[2], form[3]);
            break;
        }
        case 20: utf16BeToText(v, kMaxValueSize / 2, text, sizeof text); break;
        default: {
            const unsigned long long first = (static_cast<u64>(readBe32(v)) << 32) | readBe32(v + 4);
            // Value bytes C0 A8 00 02 00 00 12 34 print as C0A8000200001234.
            std::snprintf(text, sizeof text, "%016llX", first);
            break;
        }
    }
    const size_t length = std::strlen(text);
    const size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool VxNetUniqueId::equals(const VxNetBuffer& other) const {
    // The other buffer may be of any class, so its size is checked before 64 bytes are read.
    if (!other.mData || other.mBufferSize < kSize) return false;
    return std::memcmp(mIdData, other.mData, kSize) == 0;
}
