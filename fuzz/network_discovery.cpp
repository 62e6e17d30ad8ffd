// The session protocol's message reader over arbitrary bytes.
//
// Input: one byte of mode, then the message.
//  - mode bit 0 clear: the rest is a datagram as it arrives, read as a
//    discovery message and (from a copy) as a member message;
//  - mode bit 0 set: the next byte picks the message id (1 to 12), and the
//    rest becomes that message's body behind a correct header, scramble and
//    checksum, so that every field reader is reached.
// Checked on every input:
//  - a message that reads as valid has an id of its kind, and its fields
//    encode again into a message of the same size that reads as valid;
//  - received names are terminated, and id texts stay within their room;
//  - the buffer's reads never go past what is there (the sanitizers watch)
//    and never grow what remains.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "engine/network/VxNetBuffer.h"
#include "engine/network/VxNetLanProtocol.h"

namespace {

using P = VxNetLanProtocol;

// The bytes as a message of id: header, body (cut or zero-padded to the
// layout), scramble and checksum.
std::vector<u8> frame(u16 id, const u8* body, size_t size) {
    const u16 total = P::getSize(id);
    const u16 hash = P::getLayoutHash(id);
    std::vector<u8> m(total, 0);
    m[0] = static_cast<u8>(total >> 8);
    m[1] = static_cast<u8>(total);
    m[4] = static_cast<u8>(id >> 8);
    m[5] = static_cast<u8>(id);
    m[6] = static_cast<u8>(hash >> 8);
    m[7] = static_cast<u8>(hash);
    const size_t room = total - P::kHeaderSize;
    if (size > 0) memcpy(m.data() + P::kHeaderSize, body, size < room ? size : room);
    VxNetBuffer b;
    b.setThreadSafe(false);
    b.attachFull(m.data(), total);
    b.scramble(P::getSeed(total, hash), P::kHeaderSize, static_cast<u32>(room));
    const u16 crc = vxNetCrc16(m.data(), total);
    m[2] = static_cast<u8>(crc >> 8);
    m[3] = static_cast<u8>(crc);
    return m;
}

void check(bool condition) {
    if (!condition) abort();
}

void readAs(std::vector<u8> bytes, bool member) {
    const std::vector<u8> original = bytes;
    VxNetLanFields fields;
    u16 id = 0;
    const P::Result r = P::decode(bytes.data(), static_cast<u32>(bytes.size()), member, &id, &fields);
    if (r != P::RESULT_OK) return;
    check(member ? P::isMemberMessage(id) : P::isDiscoveryMessage(id));
    check(strnlen(fields.mMemberName, 32) < 32 && strnlen(fields.mHostName, 32) < 32);
    u8 again[P::kMaxMessageSize];
    const u32 size = P::encode(id, fields, again, sizeof again);
    check(size == original.size());
    VxNetLanFields twice;
    u16 id2 = 0;
    check(P::decode(again, size, member, &id2, &twice) == P::RESULT_OK && id2 == id);
}

// The buffer's own reads over the raw bytes, with small destinations.
void readPrimitives(const u8* data, size_t size) {
    std::vector<u8> bytes(data, data + size);
    VxNetBuffer b;
    b.setThreadSafe(false);
    b.attachFull(bytes.data(), static_cast<u32>(bytes.size()));
    u8 small[5];
    for (int i = 0; i < 64 && b.mDataLength > 0; ++i) {
        const u32 before = b.mDataLength;
        switch (bytes.empty() ? 0 : (i + before) % 5) {
            case 0: {
                VxNetBuffer::Block block = {small, sizeof small, 0};
                b.readBlock(&block);
                check(block.mSize <= sizeof small);
                break;
            }
            case 1: {
                VxNetUniqueId id;
                b.readId(&id);
                char text[80];
                id.toText(text, sizeof text);
                check(strlen(text) < sizeof text);
                break;
            }
            case 2: {
                u32 v;
                b.readU32(&v);
                break;
            }
            case 3: {
                u16 v;
                b.readU16(&v);
                break;
            }
            default: {
                u8 v;
                b.readU8(&v);
                break;
            }
        }
        check(b.mDataLength <= before);
        if (b.mDataLength == before) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const u8 mode = data[0];
    if ((mode & 1) == 0) {
        std::vector<u8> bytes(data + 1, data + size);
        readAs(bytes, false);
        readAs(bytes, true);
        readPrimitives(data + 1, size - 1);
        return 0;
    }
    if (size < 2) return 0;
    const u16 id = static_cast<u16>(data[1] % P::kMessageCount + 1);
    const std::vector<u8> message = frame(id, data + 2, size - 2);
    readAs(message, P::isMemberMessage(id));
    return 0;
}
