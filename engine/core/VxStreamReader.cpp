/*
 * Serves small reads from a window of bytes fetched ahead from the stream. The bytes from
 * mPosition up to mFilled are fetched but not yet consumed, so the stream stands that far ahead of
 * the reader, and tell, seek and close allow for this lead. Values are copied from the window when
 * they fit and otherwise go through takeSlow, which refills it.
 */
#include "engine/core/VxStreamReader.h"

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxStream.h"
#include "engine/math/VxVector.h"

namespace {

constexpr u32 kStreamReaderTemporaryCategory = 5;
constexpr u32 kBufferAlignment = 128;

VxAllocator* streamReaderTemporaryAllocator() { return getCategoryAllocator(kStreamReaderTemporaryCategory); }

}  // namespace

VxStreamReader::VxStreamReader(VxStream* stream, u32 bufferSize)
    : mpStream(stream), mBufferSize(bufferSize < kMinBufferSize ? kMinBufferSize : bufferSize) {
    if (VxAllocator* a = streamReaderTemporaryAllocator())
        mpBuffer = static_cast<u8*>(a->alloc(mBufferSize, kBufferAlignment));
    if (!mpBuffer) mBufferSize = 0;  // reads nothing; every value is 0
}

VxStreamReader::~VxStreamReader() { close(); }

void VxStreamReader::close() {
    // After an earlier close this returns at once, so the destructor does not seek the stream back
    // twice.
    if (!mpBuffer) return;
    streamReaderTemporaryAllocator()->free(mpBuffer);
    mpBuffer = nullptr;
    if (mpStream && mFilled != mPosition) {
        // With 100 bytes filled and 30 consumed, this seeks by -70.
        mpStream->seek(static_cast<s64>(mPosition) - static_cast<s64>(mFilled), VxStream::ORIGIN_CURRENT);
    }
    mPosition = 0;
    mFilled = 0;
    mBufferSize = 0;
}

bool VxStreamReader::refill() {
    if (!mpBuffer || !mpStream) return false;
    const u32 kept = mFilled - mPosition;
    // The kept bytes and their new place can overlap, hence memmove.
    if (kept != 0 && mPosition != 0) std::memmove(mpBuffer, mpBuffer + mPosition, kept);
    // Read as many bytes as the buffer held before, so that the stream is
    // read in pieces of the same size; the whole rest of the buffer when it
    // held nothing or only the kept bytes.
    const u32 want = mFilled > kept ? mFilled - kept : mBufferSize - kept;
    const u32 got = want != 0 ? mpStream->read(mpBuffer + kept, want) : 0;
    // Holding got to want keeps mFilled within the buffer, whatever the stream answers.
    mFilled = kept + (got < want ? got : want);
    mPosition = 0;
    // Also true when only kept bytes remain and nothing new came, so callers that need progress
    // must compare the counts.
    return mFilled != 0;
}

bool VxStreamReader::takeSlow(void* out, u32 size) {
    // A source may deliver less than asked; refill while more comes.
    while (mPosition + size > mFilled) {
        const u32 had = mFilled - mPosition;
        refill();
        // A value is at most 16 bytes and the buffer at least that, so there was room for more; no
        // growth means the stream gave nothing.
        if (mFilled - mPosition <= had) return false;  // not all there: 0, nothing consumed
    }
    std::memcpy(out, mpBuffer + mPosition, size);
    mPosition += size;
    return true;
}

void VxStreamReader::readFloats(VxVector4* out, u32 count) {
    f32 v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const u32 size = count * 4;
    if (mPosition + size <= mFilled) {
        std::memcpy(v, mpBuffer + mPosition, size);
        mPosition += size;
    } else if (!takeSlow(v, size)) {
        v[0] = v[1] = v[2] = v[3] = 0.0f;
    }
    // A null out still consumes the floats.
    if (!out) return;
    out->x = v[0];
    out->y = v[1];
    if (count > 2) out->z = v[2];
    if (count > 3) out->w = v[3];
}

u32 VxStreamReader::read(void* buffer, u32 count) {
    if (count == 0) return 0;
    u8* dst = static_cast<u8*>(buffer);
    // The comparison is strict, so a request that exactly drains the window takes the path below
    // and refills at once. The 64-bit sum cannot wrap.
    if (mPosition + static_cast<u64>(count) < mFilled) {
        std::memcpy(dst, mpBuffer + mPosition, count);
        mPosition += count;
        return count;
    }
    // The buffered rest, then the remainder straight from the stream, then
    // a fresh fill of the buffer.
    const u32 rest = mFilled - mPosition;
    if (rest != 0) std::memcpy(dst, mpBuffer + mPosition, rest);
    u32 direct = 0;
    // With 64 bytes held and 40 consumed, a request for 100 copies 24 from the window and asks the
    // stream for 76, then for 64 to refill. Only one direct read is made, so the result can be
    // short.
    if (mpStream && count > rest) direct = mpStream->read(dst + rest, count - rest);
    const u32 heldBefore = mFilled;
    mPosition = 0;
    mFilled = 0;
    if (mpBuffer && mpStream) {
        const u32 want = heldBefore != 0 ? heldBefore : mBufferSize;
        const u32 got = mpStream->read(mpBuffer, want);
        mFilled = got < want ? got : want;
    }
    return rest + direct;
}

// A string may span several refills. Reading "hello" into a buffer of size 4 stores "hel", returns
// 3 and leaves the position after the NUL. A null buffer consumes the string and returns 0.
u32 VxStreamReader::readString(char* buffer, u32 size) {
    u32 stored = 0;
    for (;;) {
        if (mPosition >= mFilled && !refill()) break;
        if (mPosition >= mFilled) break;
        // Scan the buffered bytes for the end of the string.
        const u8* start = mpBuffer + mPosition;
        const u32 avail = mFilled - mPosition;
        const void* nul = std::memchr(start, 0, avail);
        const u32 length = nul ? static_cast<u32>(static_cast<const u8*>(nul) - start) : avail;
        if (buffer && size != 0 && stored < size - 1) {
            const u32 room = size - 1 - stored;
            const u32 n = length < room ? length : room;
            std::memcpy(buffer + stored, start, n);
            stored += n;
        }
        if (nul) {
            mPosition += length + 1;
            break;
        }
        mPosition += length;
    }
    if (buffer && size != 0) buffer[stored] = '\0';
    return stored;
}

// Goes through the window and never seeks the stream, so it also works where seeking is not
// possible.
void VxStreamReader::skip(u32 count) {
    while (count != 0) {
        if (mPosition >= mFilled && !refill()) return;
        const u32 avail = mFilled - mPosition;
        if (avail == 0) return;
        const u32 n = count < avail ? count : avail;
        mPosition += n;
        count -= n;
    }
}

void VxStreamReader::align(u32 n) {
    if (n == 0) return;
    // At position 13 with n 8, over is 5 and 3 bytes are skipped, giving 16.
    const u32 over = tell() & (n - 1);
    if (over != 0) skip(n - over);
}

u32 VxStreamReader::tell() const {
    if (!mpStream) return 0;
    // A stream at 128 with 64 bytes filled and 10 consumed gives 74.
    return mpStream->tell() + mPosition - mFilled;
}

u32 VxStreamReader::seek(s64 offset, s32 origin) {
    if (!mpStream) return 0;
    if (origin == VxStream::ORIGIN_CURRENT) {
        // Must be resolved before the counts are cleared, because the stream's own position lies
        // ahead of the reader's.
        offset += tell();
        origin = VxStream::ORIGIN_BEGIN;
    }
    mPosition = 0;
    mFilled = 0;
    return mpStream->seek(offset, origin);
}
