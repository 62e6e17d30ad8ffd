/*
 * Presents plain bytes over a source stream that holds enciphered ones. The block stream keeps one
 * deciphered block in memory: mBlockStart is its offset in the source, and mPosition normally lies
 * inside it. Reads and writes copy through that buffer and move on when the block is used up; a
 * seek or skip that leaves the block drops it, in writing mode after a flush. The buffer is
 * allocated by the first read or write after open(). The archive reader has no buffer and
 * deciphers directly in the caller's memory.
 */
#include "engine/core/VxCipherStream.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"

VX_DTI_DEFINE(VxCipherStream, VxStream, 0);

namespace {

constexpr u32 kTemporaryCategory = 5;

VxAllocator* temporaryAllocator() { return getCategoryAllocator(kTemporaryCategory); }

u32 roundUp8(u32 n) { return (n + 7u) & ~7u; }

}  // namespace

VxCipherStream::~VxCipherStream() { close(); }

bool VxCipherStream::open(VxStream* source, u32 mode, u32 blockSize, const char* key) {
    close();
    if (!source || (mode != MODE_READ && mode != MODE_WRITE)) return false;
    if (blockSize == 0) blockSize = kDefaultBlockSize;
    // Bounds the size so that rounding it up to a multiple of 8 cannot wrap around 32 bits.
    if (blockSize > 0x7FFFFFF8u) return false;
    blockSize = roundUp8(blockSize);
    // Without a key the cipher keeps the one it holds, which may come from an earlier open(),
    // since close() does not reset it.
    if (key) mCipher.setKey(key);
    if (!mCipher.initialise()) return false;
    const u32 at = source->tell();
    // With 4096-byte blocks and a source at 5001, start is 4096 and the first byte handled lies
    // 905 bytes into the block.
    const u32 start = at - at % blockSize;
    if (start != at) {
        // Blocks are counted from offset 0: start reading or writing at the
        // beginning of the block that holds the source's position.
        if (!source->isSeekable() || source->seek(start, ORIGIN_BEGIN) != start) return false;
    }
    mpSource = source;
    mMode = mode;
    mBlockSize = blockSize;
    mBlockStart = start;
    mPosition = at;
    // Reading sees the source's data; writing starts its data where it is.
    mSize = mode == MODE_READ ? source->getSize() : at;
    if (mSize < at) mSize = at;
    return true;
}

bool VxCipherStream::isReadable() const { return mMode == MODE_READ && mpSource && mpSource->isReadable(); }

bool VxCipherStream::isWritable() const { return mMode == MODE_WRITE && mpSource && mpSource->isWritable(); }

bool VxCipherStream::isSeekable() const { return mpSource && mpSource->isSeekable(); }

bool VxCipherStream::allocateBlock() {
    if (!mpBlock) mpBlock = static_cast<u8*>(temporaryAllocator()->alloc(mBlockSize, 16));
    return mpBlock != nullptr;
}

void VxCipherStream::freeBlock() {
    if (mpBlock) temporaryAllocator()->free(mpBlock);
    mpBlock = nullptr;
    mBlockValid = 0;
}

// Reads at the source's current position, which must be mBlockStart, and leaves the source after
// the bytes it delivered. mBlockValid records a short block, so that read() stops there instead of
// handing out the zeros that fill the rest.
void VxCipherStream::fillBlock() {
    const u32 got = mpSource->read(mpBlock, mBlockSize);
    mBlockValid = got < mBlockSize ? got : mBlockSize;
    mCipher.decipher(mpBlock, mpBlock, mBlockValid, mBlockValid);
    if (mBlockValid < mBlockSize) std::memset(mpBlock + mBlockValid, 0, mBlockSize - mBlockValid);
}

u32 VxCipherStream::read(void* buffer, u32 count) {
    if (!isReadable()) return 0;
    if (!mpBlock) {
        if (!allocateBlock()) return 0;
        fillBlock();
    }
    if (mPosition >= mSize) return 0;
    const u32 left = mSize - mPosition;
    const u32 n = count < left ? count : left;
    u8* dst = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < n) {
        const u32 at = mPosition - mBlockStart;
        if (at >= mBlockValid) break;  // the source ran short
        u32 piece = mBlockValid - at;
        if (piece > n - done) piece = n - done;
        std::memcpy(dst + done, mpBlock + at, piece);
        done += piece;
        mPosition += piece;
        // The next block is fetched as soon as this one is used up, even if the request is already
        // met, so the offset into the buffer stays below mBlockSize.
        if (mPosition - mBlockStart == mBlockSize) {
            mBlockStart += mBlockSize;
            fillBlock();
        }
    }
    return done;
}

// On success the source must stand at mBlockStart again, because commitBlock() and flush() write
// at its current position.
bool VxCipherStream::loadBlock() {
    if (!allocateBlock()) return false;
    std::memset(mpBlock, 0, mBlockSize);
    if (mBlockStart >= mSize) return true;
    // The block holds earlier data: read it back, as far as the data goes.
    if (!mpSource->isReadable() || !mpSource->isSeekable()) return false;
    // Enciphered data comes in whole 8-byte units: with the block at 4096 and a size of 5001, the
    // 905 plain bytes need 912 bytes from the source.
    u32 want = roundUp8(mSize - mBlockStart);
    if (want > mBlockSize) want = mBlockSize;
    u32 got = mpSource->read(mpBlock, want);
    if (got > want) got = want;
    mCipher.decipher(mpBlock, mpBlock, got, got);
    if (got < want) std::memset(mpBlock + got, 0, mBlockSize - got);
    // Steps back over the bytes just read, so that the completed block overwrites them instead of
    // landing behind them.
    if (got != 0) mpSource->seek(-static_cast<s64>(got), ORIGIN_CURRENT);
    return mpSource->tell() == mBlockStart;
}

// Enciphers in place, so the buffer no longer holds plain bytes afterwards; write() has to reload
// or free it.
bool VxCipherStream::commitBlock() {
    mCipher.encipher(mpBlock, mpBlock, mBlockSize);
    return mpSource->write(mpBlock, mBlockSize) == mBlockSize;
}

u32 VxCipherStream::write(const void* buffer, u32 count) {
    if (!isWritable()) return 0;
    if (!mpBlock && !loadBlock()) {
        freeBlock();
        return 0;
    }
    const u8* src = static_cast<const u8*>(buffer);
    u32 done = 0;
    while (done < count) {
        const u32 at = mPosition - mBlockStart;
        u32 piece = mBlockSize - at;
        if (piece > count - done) piece = count - done;
        std::memcpy(mpBlock + at, src + done, piece);
        done += piece;
        mPosition += piece;
        if (mPosition > mSize) mSize = mPosition;
        if (mPosition - mBlockStart < mBlockSize) continue;
        // A full block goes to the source.
        const u32 inBlock = done < mBlockSize ? done : mBlockSize;  // this call's bytes in it
        // A failed block does not count as written, and the position returns to its start. For
        // example, 10000 bytes written from a block boundary with 4096-byte blocks: if the second
        // block fails, done is 8192 and the call returns 4096.
        if (!commitBlock()) {
            freeBlock();
            mPosition = mBlockStart;
            if (mSize > mPosition) mSize = mPosition;
            if (mpSource->isSeekable()) mpSource->seek(mBlockStart, ORIGIN_BEGIN);
            return done - inBlock;
        }
        mBlockStart += mBlockSize;
        if (!loadBlock()) {
            freeBlock();
            return done;
        }
    }
    return done;
}

void VxCipherStream::flush() {
    if (mMode != MODE_WRITE || !mpSource) return;
    bool wrote = false;
    if (mpBlock && mBlockStart < mSize) {
        u32 n = mSize - mBlockStart;
        if (n > mBlockSize) n = mBlockSize;
        // Only the used part of the block goes out, rounded up to 8: 13 pending bytes are written
        // as 16.
        const u32 padded = mCipher.encipher(mpBlock, mpBlock, n);
        wrote = mpSource->write(mpBlock, padded) == padded;
    }
    freeBlock();
    mpSource->flush();
    if (wrote && mpSource->isReadable() && mpSource->isSeekable() &&
        mpSource->seek(mBlockStart, ORIGIN_BEGIN) == mBlockStart) {
        // The partial block is read back and completed by the next write,
        // so the data goes on without a gap of padding.
    } else {
        mBlockStart = mpSource->tell();
        mPosition = mBlockStart;
        if (mSize < mPosition) mSize = mPosition;
    }
    // Runs after the pending block has been written, so a key set through getCipher() does not
    // affect that block.
    mCipher.initialise();
}

u32 VxCipherStream::seek(s64 offset, s32 origin) {
    if (!mpSource || !isSeekable()) return 0;
    s64 target;
    if (!seekTarget(offset, origin, mPosition, mSize, &target)) return 0;
    const u32 to = clampSeek(target, mSize);
    // Inside the current block only the position moves and the buffer stays. The first test also
    // keeps the unsigned subtraction from wrapping.
    if (to < mBlockStart || to - mBlockStart >= mBlockSize) {
        if (mMode == MODE_WRITE) {
            flush();
        } else {
            freeBlock();
        }
        // Set after flush(), which may change mBlockStart itself. A target of 10000 with 4096-byte
        // blocks gives 8192, leaving an offset of 1808; the next read or write loads the block.
        mBlockStart = to - to % mBlockSize;
        mpSource->seek(mBlockStart, ORIGIN_BEGIN);
    }
    mPosition = to;
    return mPosition;
}

void VxCipherStream::skip(s64 count) {
    if (count <= 0 || !mpSource) return;
    s64 target = static_cast<s64>(mPosition) + count;
    if (target > static_cast<s64>(mSize)) target = mSize;
    const u32 to = static_cast<u32>(target);
    if (to - mBlockStart < mBlockSize) {
        mPosition = to;
        return;
    }
    if (mMode == MODE_WRITE) {
        flush();
    } else {
        freeBlock();
    }
    const u32 start = to - to % mBlockSize;
    // The source may already stand past the buffered block: with block 0 read in, it is at 4096,
    // so a skip to 5000 needs no move at all.
    const u32 here = mpSource->tell();
    if (start > here) {
        mpSource->skip(start - here);
    } else if (start < here) {
        mpSource->seek(start, ORIGIN_BEGIN);
    }
    mBlockStart = start;
    mPosition = to;
}

void VxCipherStream::resize(u32 size) {
    if (size < mSize) mSize = size;
    if (mpSource) mpSource->resize(mSize);
}

void VxCipherStream::close() {
    if (mpSource) {
        // Has to precede closing the source, as it writes the pending block; in reading mode it
        // returns at once. The source is closed but not deleted.
        flush();
        mpSource->close();
    }
    freeBlock();
    mpSource = nullptr;
    mMode = MODE_NONE;
    mPosition = 0;
    mSize = 0;
    mBlockStart = 0;
}

// --- archive reader ---

VxArchiveCipherReader::VxArchiveCipherReader(VxStream* source, const char* key) : mpSource(source) {
    mCipher.setKey(key);
    // If the schedule cannot be built, isReadable() stays false and read() returns 0.
    mCipher.initialise();
}

// Each call is deciphered on its own with nothing carried over, so reads have to start at
// multiples of 8 and, except at the end of the data, cover whole 8-byte blocks.
u32 VxArchiveCipherReader::read(void* buffer, u32 count) {
    if (!isReadable()) return 0;
    u32 got = mpSource->read(buffer, count);
    if (got > count) got = count;
    if (got != 0) mCipher.decipher(buffer, buffer, got, got);
    return got;
}

void VxArchiveCipherReader::flush() {
    if (mpSource) mpSource->flush();
    mCipher.initialise();
}
