// The datagram check and the sub-record header reader over arbitrary bytes.
//
// Input: one byte of mode, then the bytes.
//  - mode bit 0 clear: the rest is a datagram as it arrives: checked, and
//    when the check passes its sub-records are walked;
//  - mode bit 0 set: the rest is finalised as a datagram's body first, so
//    the check passes and every header field reader is reached.
// Checked on every input:
//  - a datagram built by the writer passes the check;
//  - a header that reads as valid keeps its fields in range (path up to 15,
//    ids 1 to 64 bytes, part lengths up to 511), and the walk never reads
//    past the datagram (the sanitizers watch) and always ends.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/SubRecordHeader.h"

namespace {

using nNetwork::PacketReader;
using nNetwork::PacketWriter;
using nNetwork::SubRecordHeader;

void walk(PacketReader& reader) {
    BitReader bits(reader.getStream());
    u32 guard = 0;
    while (reader.remaining() >= 8) {
        SubRecordHeader h;
        if (!h.read(bits)) return;
        if (h.mPathLength > 15 || h.mFirstLength > 511 || h.mSecondLength > 511) abort();
        if (h.mSource.mIdLength > 64 || h.mDestination.mIdLength > 64) abort();
        const u32 parts = h.mFirstLength + h.mSecondLength;
        if (parts > reader.remaining()) return;  // runs past the datagram: the rest is dropped
        if (parts == 0) return;  // never written: malformed
        std::vector<u8> skip(parts);
        bits.readBytes(skip.data(), parts);
        if (bits.hasError()) abort();
        if (++guard > 4096) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 2048) return 0;
    const u8 mode = data[0];
    if ((mode & 1) == 0) {
        std::vector<u8> bytes(data + 1, data + size);
        PacketReader reader(bytes.data(), static_cast<u32>(bytes.size()));
        if (reader.check(nNetwork::kPacketFormatTag)) walk(reader);
        return 0;
    }
    PacketWriter writer(PacketWriter::kBufferSize);
    const u32 body = static_cast<u32>(size - 1) < writer.remaining() ? static_cast<u32>(size - 1) : writer.remaining();
    {
        BitWriter bits(writer.getStream());
        bits.writeBytes(data + 1, body);
    }
    const u32 length = writer.finalize(0x5A5A5A5A, nNetwork::kPacketFormatTag);
    if (length == 0) abort();
    std::vector<u8> bytes(writer.getData(), writer.getData() + length);
    PacketReader reader(bytes.data(), length);
    if (!reader.check(nNetwork::kPacketFormatTag)) abort();
    walk(reader);
    return 0;
}
