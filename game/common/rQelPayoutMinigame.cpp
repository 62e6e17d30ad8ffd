/*
 * Implements the minigame payout tables as one base class that works on a block of bytes, plus six
 * classes that supply magic, version, size, extension and defaults. The base does the bounds
 * checks, byte order and file access against mSize, the part of the fixed buffer that the minigame
 * uses. Each setDefaults() first runs the base version, which zeroes the buffer, and then writes
 * its own values by block offset. load() restores those defaults before it reads.
 */
#include "game/common/rQelPayoutMinigame.h"

#include <string.h>

#include "engine/base/VxBytes.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelPayoutMinigame1, cResource, 0);
VX_DTI_DEFINE(rQelPayoutMinigame2, cResource, 0);
VX_DTI_DEFINE(rQelPayoutMinigame3, cResource, 0);
VX_DTI_DEFINE(rQelPayoutMinigame4, cResource, 0);
VX_DTI_DEFINE(rQelPayoutMinigame5, cResource, 0);
VX_DTI_DEFINE(rQelPayoutMinigame6, cResource, 0);

namespace {
// Packs four characters with the first in the lowest byte, so "POM1" becomes 0x314D4F50. The
// parameter type accepts four characters plus the terminator. The casts to u8 keep a negative char
// from spreading its sign into the higher bytes.
constexpr u32 magicOf(const char (&s)[5]) {
    return static_cast<u32>(static_cast<u8>(s[0])) | static_cast<u32>(static_cast<u8>(s[1])) << 8 |
        static_cast<u32>(static_cast<u8>(s[2])) << 16 | static_cast<u32>(static_cast<u8>(s[3])) << 24;
}
}  // namespace

// The size is cut to the buffer's length, so mSize can serve as the limit for the accessors. The
// extension pointer is kept, not copied, so it must outlive the object; the six classes pass
// literals.
rQelPayoutMinigame::rQelPayoutMinigame(u32 magic, u32 version, u32 size, const char* extension)
    : mMagic(magic), mVersion(version), mSize(size < kMaxBlock ? size : kMaxBlock), mpExtension(extension) {
    mAttr = 22;
    memset(mBlock, 0, sizeof mBlock);
}

void rQelPayoutMinigame::setDefaults() { memset(mBlock, 0, sizeof mBlock); }

bool rQelPayoutMinigame::load(VxStream* stream) {
    // A virtual call, so the defaults are those of the actual minigame and not just zeros.
    setDefaults();
    return QelPayoutFile::load(stream, mMagic, mVersion, mBlock, mSize);
}

bool rQelPayoutMinigame::save(VxStream* stream) { return QelPayoutFile::save(stream, mMagic, mVersion, mBlock, mSize); }

s32 rQelPayoutMinigame::getS32(u32 offset) const {
    // The whole word must fit: with a block of 1736 bytes, offset 1732 is the last that is read
    // and 1733 gives 0.
    return offset + 4 <= mSize ? static_cast<s32>(readLE32(mBlock + offset)) : 0;
}
f32 rQelPayoutMinigame::getF32(u32 offset) const { return offset + 4 <= mSize ? readLEF32(mBlock + offset) : 0.0f; }
u8 rQelPayoutMinigame::getU8(u32 offset) const { return offset < mSize ? mBlock[offset] : u8(0); }
void rQelPayoutMinigame::setS32(u32 offset, s32 value) {
    if (offset + 4 <= mSize) writeLE32(mBlock + offset, static_cast<u32>(value));
}
void rQelPayoutMinigame::setF32(u32 offset, f32 value) {
    u32 bits;
    memcpy(&bits, &value, 4);
    // Going through setS32() gives floats the same bounds check and byte order as integers.
    setS32(offset, static_cast<s32>(bits));
}
void rQelPayoutMinigame::setU8(u32 offset, u8 value) {
    if (offset < mSize) mBlock[offset] = value;
}

cQelPayoutRange rQelPayoutMinigame::getRange(u32 offset) const {
    cQelPayoutRange r;
    // If the record does not fit, r keeps its constructed values; normalise() runs in either case.
    if (offset + cQelPayoutRange::kFileSize <= mSize) r = cQelPayoutRange::read(mBlock + offset);
    r.normalise();
    return r;
}

void rQelPayoutMinigame::setRange(u32 offset, f32 lower, f32 upper, f32 centre, bool bell) {
    // Checked for the whole record up front, so that a range at the end of the block is never
    // written in part.
    if (offset + cQelPayoutRange::kFileSize > mSize) return;
    setF32(offset, lower);
    setF32(offset + 4, upper);
    setF32(offset + 8, centre);
    setU8(offset + 12, bell ? 1 : 0);
}

// Each constructor calls setDefaults() itself, because a virtual call from the base constructor
// would not reach the derived version.
rQelPayoutMinigame1::rQelPayoutMinigame1() : rQelPayoutMinigame(magicOf("POM1"), 60, 1736, "pom1") { setDefaults(); }
rQelPayoutMinigame2::rQelPayoutMinigame2() : rQelPayoutMinigame(magicOf("POM2"), 60, 1680, "pom2") { setDefaults(); }
// Minigame 3's files carry minigame 1's extension.
rQelPayoutMinigame3::rQelPayoutMinigame3() : rQelPayoutMinigame(magicOf("POM3"), 60, 1796, "pom1") { setDefaults(); }
rQelPayoutMinigame4::rQelPayoutMinigame4() : rQelPayoutMinigame(magicOf("POM4"), 61, 1700, "pom4") { setDefaults(); }
rQelPayoutMinigame5::rQelPayoutMinigame5() : rQelPayoutMinigame(magicOf("POM5"), 64, 2696, "pom5") { setDefaults(); }
rQelPayoutMinigame6::rQelPayoutMinigame6() : rQelPayoutMinigame(magicOf("POM6"), 60, 2368, "pom6") { setDefaults(); }

void rQelPayoutMinigame1::setDefaults() {
    // Has to come first, as it clears the whole block and would wipe the values set below.
    rQelPayoutMinigame::setDefaults();
    setF32(kBaseOffset, 0.2f);
    setF32(kDeductionOffset, 0.1f);
    for (u32 i = 0; i < 4; ++i) setRange(1616 + 16 * i, 2.0f, 4.0f, 3.0f);
    // Results count from 1 and the words from 0, so result 4 is word 3, at 1712. Result 9 is at
    // 1732, the last word of the block.
    setF32(1700 + 4 * 3, 0.1f);  // result 4
    setF32(1700 + 4 * 8, 0.5f);  // result 9
}

void rQelPayoutMinigame2::setDefaults() {
    rQelPayoutMinigame::setDefaults();
    setF32(kBaseOffset, 1.516717f);
    setF32(kDeductionOffset, 0.1f);
    const f32 centres[4] = {7.5f, 9.5f, 11.0f, 14.0f};
    // Four records 16 bytes apart, starting right behind the deduction at 1600. They differ only
    // in their centre, and the last one starts at 1652, so the word at 1668 lies behind them.
    for (u32 i = 0; i < 4; ++i) setRange(1604 + 16 * i, 0.0f, 16.0f, centres[i]);
    setF32(1668, 0.5f);
    setF32(1676, 0.05f);
}

void rQelPayoutMinigame3::setDefaults() {
    rQelPayoutMinigame::setDefaults();
    setF32(kBaseOffset, 0.2f);
    setF32(kDeductionOffset, 0.1f);
}

void rQelPayoutMinigame4::setDefaults() {
    rQelPayoutMinigame::setDefaults();
    setF32(kBaseOffset, 0.355f);
    setF32(kDeductionOffset, 0.1f);
    setF32(1604, 0.4f);
    setF32(1624, 3.1f);
    // A single byte; the three bytes after it stay 0 from the clearing above.
    setU8(1628, 1);
    setF32(1688, 5.0f);
    setF32(1692, 1.0f);
    setF32(1696, 0.0f);
}

void rQelPayoutMinigame5::setDefaults() {
    rQelPayoutMinigame::setDefaults();
    setF32(kBaseOffset, 0.2f);
    setF32(kDeductionOffset, 0.1f);
}

void rQelPayoutMinigame6::setDefaults() {
    rQelPayoutMinigame::setDefaults();
    setF32(kBaseOffset, 0.2f);
    setF32(kDeductionOffset, 0.1f);
}
