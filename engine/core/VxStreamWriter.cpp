/*
 * Gathers output in a buffer whose first byte belongs at the stream's current position, so the
 * writer's position is the stream's plus mUsed. Failures are collected in mFailed, which nothing
 * here clears. Pointers are written as 32-bit offsets from the base of the current scope:
 * writePointerRef leaves a 0 and a pending entry when the target is not yet placed, and
 * definePointer, called where the object starts, fills those in. The big-endian writer changes the
 * byte order underneath, so this logic serves both.
 */
#include "engine/core/VxStreamWriter.h"

#include <bit>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxStream.h"
#include "engine/math/VxVector.h"

namespace {

constexpr u32 kStreamWriterTemporaryCategory = 5;
constexpr u32 kStreamWriterBufferAlignment = 16;

VxAllocator* streamWriterTemporaryAllocator() { return getCategoryAllocator(kStreamWriterTemporaryCategory); }

template <class T>
T loadUnaligned(const u8* p) {
    // Copied by memcpy because fields in a packed record may lie at any address.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

}  // namespace

VxStreamWriter::VxStreamWriter(VxStream* stream, u32 bufferSize, u32 fixupCapacity)
    : mpStream(stream), mBufferSize(bufferSize) {
    VxAllocator* a = streamWriterTemporaryAllocator();
    if (a && bufferSize != 0) mpBuffer = static_cast<u8*>(a->alloc(bufferSize, kStreamWriterBufferAlignment));
    mCapacity = mpBuffer ? bufferSize : 0;
    if (a && fixupCapacity != 0) {
        // The product is taken in 64 bits, so a table too large for a u32 size is not allocated
        // and counts as a failure below.
        const u64 bytes = static_cast<u64>(fixupCapacity) * sizeof(Fixup);
        if (bytes <= 0xFFFFFFFFull) mpFixups = static_cast<Fixup*>(a->alloc(static_cast<u32>(bytes), 16));
    }
    mFixupCapacity = mpFixups ? fixupCapacity : 0;
    // A size of 0 is a valid choice, not a failure: without a buffer, bytes go straight to the
    // stream.
    if ((bufferSize != 0 && !mpBuffer) || (fixupCapacity != 0 && !mpFixups)) mFailed = true;
}

VxStreamWriter::~VxStreamWriter() { close(); }

void VxStreamWriter::close() {
    // Must come before the buffer is freed, since it still holds unwritten bytes.
    flush();
    VxAllocator* a = streamWriterTemporaryAllocator();
    if (mpBuffer) a->free(mpBuffer);
    if (mpFixups) a->free(mpFixups);
    mpBuffer = nullptr;
    mpFixups = nullptr;
    mCapacity = 0;
    mFixupCapacity = 0;
    // Back to the outermost scope with an empty range. References still pending are forgotten and
    // stay 0 in the output.
    mScopes[0] = Scope{};
    mpScope = mScopes;
    mScopeDepth = 0;
}

void VxStreamWriter::flush() {
    if (mUsed == 0) return;
    const u32 n = mUsed;
    // Cleared before the write, so bytes the stream refuses are dropped and not sent again by the
    // next flush.
    mUsed = 0;
    if (!mpStream || mpStream->write(mpBuffer, n) != n) mFailed = true;
}

void VxStreamWriter::putSlow(const void* bytes, u32 size) {
    // Earlier bytes must reach the stream first, or a direct write below would overtake them.
    flush();
    if (size <= mCapacity) {
        std::memcpy(mpBuffer, bytes, size);
        mUsed = size;
        return;
    }
    // No buffer large enough: straight to the stream.
    if (!mpStream || mpStream->write(bytes, size) != size) mFailed = true;
}

void VxStreamWriter::writeU8(u8 value) {
    if (mUsed >= mCapacity) flush();
    put(&value, 1);
}

u32 VxStreamWriter::write(const void* buffer, u32 count) {
    if (count == 0) return 0;
    // A block that would exactly fill the buffer also flushes first: with capacity 64 and 60 used,
    // 4 more bytes start a new buffer. A block of 64 or more then goes directly to the stream.
    if (mUsed + static_cast<u64>(count) >= mCapacity) flush();
    if (count < mCapacity) {
        std::memcpy(mpBuffer + mUsed, buffer, count);
        mUsed += count;
        // The bytes are only buffered here; a later failure to write them shows in mFailed, not in
        // this result.
        return count;
    }
    const u32 n = mpStream ? mpStream->write(buffer, count) : 0;
    if (n != count) mFailed = true;
    return n;
}

void VxStreamWriter::writeString(const char* text) {
    // A null text is written like an empty one, as a single NUL.
    if (text) write(text, static_cast<u32>(std::strlen(text)));
    writeU8(0);
}

void VxStreamWriter::writeFloat3(const VxVector4& v) {
    writeF32(v.x);
    writeF32(v.y);
    writeF32(v.z);
}

void VxStreamWriter::align(u32 n) {
    // n must be a power of two, as n - 1 serves as a bit mask.
    if (n == 0) return;
    while ((tell() & (n - 1)) != 0) writeU8(0);
}

u32 VxStreamWriter::tell() const { return (mpStream ? mpStream->tell() : 0) + mUsed; }

// Asks the stream alone; bytes still in the buffer are not added.
u32 VxStreamWriter::getSize() const { return mpStream ? mpStream->getSize() : 0; }

u32 VxStreamWriter::seek(s64 offset, s32 origin) {
    // Buffered bytes belong at the old position, and a seek from the current position must count
    // them.
    flush();
    return mpStream ? mpStream->seek(offset, origin) : 0;
}

void VxStreamWriter::pokeU32(u32 offset, u32 value) {
    // The offset is from the start of the buffer, not of the stream. With 10 bytes used, offset 6
    // is the last one accepted; beyond that nothing is written and no failure is noted.
    if (static_cast<u64>(offset) + 4 > mUsed) return;
    std::memcpy(mpBuffer + offset, &value, 4);
}

void VxStreamWriter::pokeU64(u32 offset, u32 first, u32 second) {
    if (static_cast<u64>(offset) + 8 > mUsed) return;
    std::memcpy(mpBuffer + offset, &first, 4);
    std::memcpy(mpBuffer + offset + 4, &second, 4);
}

// The word is already in native layout, so the widths matter only to the big-endian override.
void VxStreamWriter::writeBitFields(u32 value, const char*, u32) { writeU32(value); }

// The format describes one record and is repeated count times, while p runs on without padding:
// "WWD" with count 2 reads 16 bytes. Padding inside a record therefore needs letters of its own.
void VxStreamWriter::writeFormat(const void* record, const char* format, u32 count) {
    if (!record || !format) return;
    const u8* p = static_cast<const u8*>(record);
    for (u32 i = 0; i < count; ++i) {
        for (const char* f = format; *f; ++f) {
            switch (*f) {
                case 'B':
                case 'b':
                    writeU8(*p);
                    p += 1;
                    break;
                case 'W':
                case 'w':
                    writeU16(loadUnaligned<u16>(p));
                    p += 2;
                    break;
                case 'D':
                case 'd':
                    writeU32(loadUnaligned<u32>(p));
                    p += 4;
                    break;
                case 'Q':
                case 'q':
                    writeU64(loadUnaligned<u64>(p));
                    p += 8;
                    break;
                case 'L':
                case 'l':
                    // Takes a whole pointer from the record but writes only 4 bytes.
                    writePointerRef(loadUnaligned<const void*>(p));
                    p += sizeof(void*);
                    break;
                case '{': {
                    const char* widths = f + 1;
                    const char* end = widths;
                    while (*end && *end != '}') ++end;
                    writeBitFields(loadUnaligned<u32>(p), widths, static_cast<u32>(end - widths));
                    p += 4;
                    if (!*end) return;  // an unclosed field list ends the format
                    // Rests on the closing brace, which the loop's own step then passes.
                    f = end;
                    break;
                }
                // Other characters, such as spaces, consume no data.
                default: break;
            }
        }
    }
}

void VxStreamWriter::beginScope() {
    if (mScopeDepth + 1 >= kScopeCount) {
        mFailed = true;
        return;
    }
    Scope* next = mpScope + 1;
    // The new scope's range starts empty behind the parent's entries, so its lookups never see
    // them.
    next->mFirst = mpScope->mEnd;
    next->mEnd = mpScope->mEnd;
    next->mBase = tell();
    mpScope = next;
    ++mScopeDepth;
}

void VxStreamWriter::endScope() {
    if (mScopeDepth == 0) {
        mFailed = true;
        return;
    }
    // The parent's mEnd has not moved, so its next entry overwrites those of the closed scope.
    // References left pending there stay 0.
    --mpScope;
    --mScopeDepth;
}

void VxStreamWriter::writePointerRef(const void* object) {
    if (object) {
        for (u32 i = mpScope->mFirst; i < mpScope->mEnd; ++i) {
            const Fixup& e = mpFixups[i];
            // mWord has two meanings: with kPending set, the absolute position of a reference to
            // fill in; without it, the placed object's offset from the scope base.
            if (e.mpObject == object && (e.mWord & kPending) == 0) {
                writeU32(e.mWord & kOffsetMask);
                return;
            }
        }
        const u32 here = tell();
        if (mpScope->mEnd < mFixupCapacity && here <= kOffsetMask) {
            // Each forward reference gets its own entry, even for the same object, because each
            // position must be patched. The position has to leave the kPending bit free.
            mpFixups[mpScope->mEnd++] = Fixup{object, here | kPending};
        } else {
            mFailed = true;  // the reference stays 0
        }
    }
    writeU32(0);
}

bool VxStreamWriter::patchThroughSeek(u32 position, u32 value) {
    // Empties the buffer so that the stream's position is the writer's, and so that only the patch
    // is written at the earlier place.
    flush();
    if (!mpStream || !mpStream->isSeekable()) return false;
    const u32 back = mpStream->tell();
    bool ok = mpStream->seek(position, VxStream::ORIGIN_BEGIN) == position && mpStream->tell() == position;
    if (ok) {
        writeU32(value);  // in the writer's byte order
        flush();
        // mFailed stays set, so an earlier failure also makes this false.
        ok = !mFailed;
    }
    // The seek stands before "&& ok" so that the stream returns to its place even when the patch
    // failed.
    ok = mpStream->seek(back, VxStream::ORIGIN_BEGIN) == back && ok;
    return ok;
}

bool VxStreamWriter::definePointer(const void* object) {
    if (!object) return false;
    const u32 here = tell();
    // With the base at 100, a reference at 120 and the object at 160, the value 60 is written at
    // 120.
    const u32 value = here - mpScope->mBase;
    bool resolved = false;
    bool placed = false;
    for (u32 i = mpScope->mFirst; i < mpScope->mEnd; ++i) {
        Fixup& e = mpFixups[i];
        if (e.mpObject != object) continue;
        if ((e.mWord & kPending) == 0) {
            // Already placed; if no reference was waiting, the call ends with false and changes
            // nothing.
            placed = true;
            continue;
        }
        const u32 at = e.mWord & kOffsetMask;
        // Asked anew for each entry, because patchThroughSeek flushes and so moves the start of
        // the buffer.
        const u32 flushed = mpStream ? mpStream->tell() : 0;
        if (at >= flushed && static_cast<u64>(at - flushed) + 4 <= mUsed) {
            // If the stream stands at 112, the reference at 120 is still buffered, at offset 8.
            pokeU32(at - flushed, value);
        } else if (!patchThroughSeek(at, value)) {
            mFailed = true;
        }
        // Turns the entry into a placed one, so later references in this scope get the offset
        // directly.
        e.mWord = value & kOffsetMask;
        resolved = true;
    }
    if (resolved) return true;
    if (placed) return false;
    if (mpScope->mEnd >= mFixupCapacity || value > kOffsetMask) {
        mFailed = true;
        return false;
    }
    // Nothing was waiting, so the place is recorded for references still to come.
    mpFixups[mpScope->mEnd++] = Fixup{object, value};
    return true;
}

// --- big-endian ---

void VxStreamWriterBigEndian::writeU16(u16 value) {
    // The shifts work on int, and the cast drops the excess: 0x1234 becomes 0x3412.
    const u16 v = static_cast<u16>((value >> 8) | (value << 8));
    put(&v, 2);
}

void VxStreamWriterBigEndian::writeU32(u32 value) {
    const u32 v = __builtin_bswap32(value);
    put(&v, 4);
}

void VxStreamWriterBigEndian::writeU64(u64 value) {
    const u64 v = __builtin_bswap64(value);
    put(&v, 8);
}

// Goes through the integer bit pattern, so swapped bytes are never handled as a float.
void VxStreamWriterBigEndian::writeF32(f32 value) { writeU32(std::bit_cast<u32>(value)); }

void VxStreamWriterBigEndian::writeF64(f64 value) { writeU64(std::bit_cast<u64>(value)); }

void VxStreamWriterBigEndian::pokeU32(u32 offset, u32 value) {
    // Swapped here because the base copies the value as it is; a patched reference then matches
    // one written by writeU32.
    VxStreamWriter::pokeU32(offset, __builtin_bswap32(value));
}

// Repacks fields counted from the lowest bit so that the first one takes the highest bits. Bits
// that no width covers come out as 0.
void VxStreamWriterBigEndian::writeBitFields(u32 value, const char* widths, u32 length) {
    u32 packed = 0;
    u32 start = 0;
    u32 i = 0;
    while (i < length) {
        if (widths[i] < '0' || widths[i] > '9') {
            ++i;
            continue;
        }
        u32 width = 0;
        while (i < length && widths[i] >= '0' && widths[i] <= '9') {
            width = width * 10 + static_cast<u32>(widths[i] - '0');
            // Holding the width at 33 keeps a long run of digits from overflowing.
            if (width > 32) width = 33;  // too wide: ends the word below
            ++i;
        }
        // A zero width would lead to a shift by 32 below when start is 0.
        if (width == 0) continue;
        if (start + width > 32) break;  // fields past the word are dropped
        // Shifting a 32-bit value by 32 is undefined, so the full width has its own mask.
        const u32 mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
        // With widths "4,12,16", 0x56781234 holds 4, 0x123 and 0x5678, and becomes 0x41235678.
        packed |= ((value >> start) & mask) << (32 - start - width);
        start += width;
    }
    writeU32(packed);
}
