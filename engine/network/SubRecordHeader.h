#pragma once
// The header of one sub-record of a datagram: flags (channel, identity
// forms, recent-contact flag, bit 8 of each part length), path length and
// remaining hops, the two part lengths, a sequence number, the source and
// destination (a 32-bit session key, or the leading non-zero bytes of a
// 64-byte unique id) and the relay path. 16 to 150 bytes, big-endian.

#include "engine/base/VxTypes.h"

class BitReader;
class VxNetUniqueId;

namespace nNetwork {

class PacketWriter;

struct SubRecordHeader {
    static constexpr u8 FLAG_CHANNEL_MASK = 0x03;
    static constexpr u8 FLAG_SOURCE_ID = 0x08;
    static constexpr u8 FLAG_DEST_ID = 0x10;
    static constexpr u8 FLAG_RECENT = 0x20;
    static constexpr u8 FLAG_FIRST_HIGH = 0x40;
    static constexpr u8 FLAG_SECOND_HIGH = 0x80;
    static constexpr u32 kIdSize = 64;
    static constexpr u32 kMaxPath = 15;
    static constexpr u32 kMaxPartLength = 511;
    static constexpr u32 kMinSize = 16;

    // One end: the key, or (mIdLength > 0) the first mIdLength bytes of a
    // unique id.
    struct End {
        u32 mKey = 0;
        u8 mIdLength = 0;
        u8 mId[kIdSize] = {};

        void setKey(u32 key);
        // The id without its trailing zero bytes; an all-zero id sets key 0.
        void setId(const u8 id[kIdSize]);
        void setId(const VxNetUniqueId& id);
        // The full 64 bytes (zeros after mIdLength).
        void getId(u8 out[kIdSize]) const;
        u32 size() const { return mIdLength ? 1u + mIdLength : 4u; }
    };

    u8 mChannel = 0;
    bool mRecent = false;
    u8 mPathLength = 0;
    u8 mHops = 0;
    u32 mFirstLength = 0;
    u32 mSecondLength = 0;
    u32 mSequence = 0;
    End mSource;
    End mDestination;
    u8 mPath[kMaxPath] = {};

    // Bytes the header takes with its present ends and path.
    u32 size() const { return 8 + mSource.size() + mDestination.size() + mPathLength; }

    // Parses a header. False when the reader runs past the end or an id
    // length byte is 0 or above 64; the datagram is then read no further.
    bool read(BitReader& reader);
    // Keeps room for the header at the writer's position and moves behind
    // it; the ends and path must be set. False, nothing moved, when the
    // room is missing.
    bool reserve(PacketWriter& writer);
    // Writes the header into the reserved room and returns to the end of
    // the parts. When both part lengths are 0, a part is longer than 511
    // bytes or the parts do not match what was written, the room is given
    // back (the writer returns to where the header began) and false is
    // reported.
    bool write(PacketWriter& writer);
    // The header's bytes as write puts them (the flags rebuilt from the
    // ends and the part lengths): the size, or 0 when they do not fit.
    u32 encode(u8* out, u32 capacity) const;

private:
    s32 mReserved = -1;
    u32 mReservedSize = 0;
};

}  // namespace nNetwork
