#pragma once
// The file form the payout tables share: a four-byte magic, a 32-bit version
// (both little-endian) and one data block of a fixed size. Any thread.

#include "engine/base/VxTypes.h"

class VxStream;

namespace QelPayoutFile {

// Reads the head and the block. All or nothing: another magic or version,
// or a stream that ends before the block does, leaves `block` untouched and
// answers false.
bool load(VxStream* stream, u32 magic, u32 version, u8* block, u32 size);
bool save(VxStream* stream, u32 magic, u32 version, const u8* block, u32 size);
// As much as the stream gives, up to count bytes; the count read.
u32 readAll(VxStream* stream, u8* out, u32 count);

}  // namespace QelPayoutFile
