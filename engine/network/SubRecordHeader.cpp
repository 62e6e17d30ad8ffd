/*
 * Converts a sub-record header between fields and bytes, and lets a sender put it in front of
 * parts whose lengths are known only later. The order is reserve, the parts, then write; the ends
 * and the path must keep their size in between. mReserved carries the header's start from reserve
 * to write and is -1 while no room is held. For both ends, mIdLength 0 means the key form.
 */
#include "engine/network/SubRecordHeader.h"

#include <cstring>

#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/VxNetUniqueId.h"

namespace nNetwork {

void SubRecordHeader::End::setKey(u32 key) {
    mKey = key;
    mIdLength = 0;
    std::memset(mId, 0, sizeof(mId));
}

// Only trailing zeros go: the bytes 7, 0, 5 followed by 61 zeros give length 3. The id must not
// point into this end's own mId, which setKey clears before the copy.
void SubRecordHeader::End::setId(const u8 id[kIdSize]) {
    u32 n = kIdSize;
    while (n > 0 && id[n - 1] == 0) --n;
    setKey(0);
    mIdLength = static_cast<u8>(n);
    std::memcpy(mId, id, n);
}

void SubRecordHeader::End::setId(const VxNetUniqueId& id) { setId(id.getBytes()); }

void SubRecordHeader::End::getId(u8 out[kIdSize]) const {
    std::memset(out, 0, kIdSize);
    std::memcpy(out, mId, mIdLength);
}

namespace {

bool readEnd(BitReader& reader, bool asId, SubRecordHeader::End& end) {
    end.setKey(0);
    if (!asId) {
        end.mKey = reader.readU32();
        return !reader.hasError();
    }
    u8 n = 0;
    reader.readBytes(&n, 1);
    // Length 0 is refused because it marks the key form in End, and a length above 64 would
    // overrun mId. The check must precede the read into mId.
    if (reader.hasError() || n == 0 || n > SubRecordHeader::kIdSize) return false;
    reader.readBytes(end.mId, n);
    if (reader.hasError()) return false;
    end.mIdLength = n;
    return true;
}

void writeEnd(BitWriter& writer, const SubRecordHeader::End& end) {
    if (end.mIdLength == 0) {
        writer.writeU32(end.mKey);
        return;
    }
    writer.writeBytes(&end.mIdLength, 1);
    writer.writeBytes(end.mId, end.mIdLength);
}

}  // namespace

bool SubRecordHeader::read(BitReader& reader) {
    u8 head[4];
    reader.readBytes(head, 4);
    mSequence = reader.readU32();
    if (reader.hasError()) return false;
    const u8 flags = head[0];
    mChannel = flags & FLAG_CHANNEL_MASK;
    mRecent = (flags & FLAG_RECENT) != 0;
    mPathLength = head[1] >> 4;
    mHops = head[1] & 0x0F;
    // Bit 8 of a length travels in the flags: a low byte of 0x2C with FLAG_FIRST_HIGH set gives
    // 0x12C, 300 bytes.
    mFirstLength = head[2] | ((flags & FLAG_FIRST_HIGH) ? 0x100u : 0u);
    mSecondLength = head[3] | ((flags & FLAG_SECOND_HIGH) ? 0x100u : 0u);
    if (!readEnd(reader, (flags & FLAG_SOURCE_ID) != 0, mSource)) return false;
    if (!readEnd(reader, (flags & FLAG_DEST_ID) != 0, mDestination)) return false;
    std::memset(mPath, 0, sizeof(mPath));
    // mPathLength came from four bits, so it is at most 15 and fits mPath.
    if (mPathLength) reader.readBytes(mPath, mPathLength);
    return !reader.hasError();
}

bool SubRecordHeader::reserve(PacketWriter& writer) {
    mReserved = -1;
    if (mPathLength > kMaxPath || mSource.mIdLength > kIdSize || mDestination.mIdLength > kIdSize) return false;
    const u32 need = size();
    if (writer.remaining() < need) return false;
    VxMemoryStream* stream = writer.getStream();
    mReserved = static_cast<s32>(stream->tell());
    mReservedSize = need;
    stream->seek(need, VxStream::ORIGIN_CURRENT);
    return true;
}

bool SubRecordHeader::write(PacketWriter& writer) {
    if (mReserved < 0) return false;
    VxMemoryStream* stream = writer.getStream();
    const u32 start = static_cast<u32>(mReserved);
    const u32 end = stream->tell();
    // The reservation is spent whether or not the write succeeds; another write needs a new
    // reserve.
    mReserved = -1;
    // With start 100, 16 bytes reserved and end 150, the two parts must add up to 34. The test of
    // end against start comes before the subtraction, which is unsigned and would wrap. A changed
    // header size would overwrite the parts or leave a gap.
    const bool valid = (mFirstLength || mSecondLength) && mFirstLength <= kMaxPartLength &&
        mSecondLength <= kMaxPartLength && size() == mReservedSize && end >= start + mReservedSize &&
        end - start - mReservedSize == mFirstLength + mSecondLength;
    if (!valid) {
        stream->seek(start, VxStream::ORIGIN_BEGIN);
        return false;
    }
    u8 bytes[8 + 2 * (1 + kIdSize) + kMaxPath];
    const u32 n = encode(bytes, sizeof bytes);
    stream->seek(start, VxStream::ORIGIN_BEGIN);
    stream->write(bytes, n);
    stream->seek(end, VxStream::ORIGIN_BEGIN);
    return true;
}

u32 SubRecordHeader::encode(u8* out, u32 capacity) const {
    const u32 n = size();
    if (!out || n > capacity || mPathLength > kMaxPath) return 0;
    // The part lengths are not checked here; bits above bit 8 would be lost, so write refuses
    // lengths over 511 first.
    u8 flags = mChannel & FLAG_CHANNEL_MASK;
    if (mSource.mIdLength) flags |= FLAG_SOURCE_ID;
    if (mDestination.mIdLength) flags |= FLAG_DEST_ID;
    if (mRecent) flags |= FLAG_RECENT;
    if (mFirstLength & 0x100) flags |= FLAG_FIRST_HIGH;
    if (mSecondLength & 0x100) flags |= FLAG_SECOND_HIGH;
    const u8 head[4] = {flags, static_cast<u8>((mPathLength << 4) | (mHops & 0x0F)), static_cast<u8>(mFirstLength),
                        static_cast<u8>(mSecondLength)};
    // The stream is exactly n bytes long, and the writer's scope ends before the position is
    // compared, so a mismatch with size() is reported as 0.
    VxMemoryStream stream(out, n, VxMemoryStream::FLAG_WRITE);
    {
        BitWriter bits(&stream);
        bits.writeBytes(head, 4);
        bits.writeU32(mSequence);
        writeEnd(bits, mSource);
        writeEnd(bits, mDestination);
        if (mPathLength) bits.writeBytes(mPath, mPathLength);
    }
    return stream.tell() == n ? n : 0;
}

}  // namespace nNetwork
