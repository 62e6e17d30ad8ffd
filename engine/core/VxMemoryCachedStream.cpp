/*
 * Spreads one stream over a buffer of mWindowSize bytes, which covers the data from mWindowStart
 * on, and a file that takes the rest. read and write copy in pieces and ask windowHoldsPosition
 * before each one, which moves the window through seek. The buffer is made at the first write, the
 * file when the window first moves or is flushed, so small data may stay in memory until close.
 */
#include "engine/core/VxMemoryCachedStream.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxMemory.h"

VX_DTI_DEFINE(VxMemoryCachedStream, VxStream, 0);

namespace {

constexpr u32 kMemoryCachedStreamTemporaryCategory = 5;

VxAllocator* memoryCachedStreamTemporaryAllocator() {
    return getCategoryAllocator(kMemoryCachedStreamTemporaryCategory);
}

}  // namespace

VxMemoryCachedStream::VxMemoryCachedStream(const char* fileName, u32 windowSize)
    : mWindowSize(windowSize != 0 ? windowSize : kDefaultWindowSize), mFileName(fileName) {}

VxMemoryCachedStream::~VxMemoryCachedStream() {
    // close comes first because its flush may still have to create the file from the name.
    close();
    mFileName.release();
}

bool VxMemoryCachedStream::isReadable() const { return mpFile ? mpFile->isReadable() : true; }

bool VxMemoryCachedStream::isWritable() const { return mpFile ? mpFile->isWritable() : true; }

bool VxMemoryCachedStream::isSeekable() const { return mpFile ? mpFile->isReadable() : true; }

bool VxMemoryCachedStream::ensureFile() {
    if (!mpFile) {
        if (mFileName.isEmpty()) return false;
        VxFile* file = new VxFile();
        if (!file->tryOpen(mFileName.getText(), VxFile::MODE_READ_WRITE_CREATE)) {
            delete file;
            return false;
        }
        mpFile = file;
    }
    return mpFile->isWritable();
}

bool VxMemoryCachedStream::writeWindow() {
    // When the size ends at or before the window's start, as after a resize, there is nothing to
    // store and that counts as success. With start 0x10000 and size 0x12345, 0x2345 bytes are
    // written.
    if (!mpWindow || mSize <= mWindowStart) return true;
    u32 n = mSize - mWindowStart;
    if (n > mWindowSize) n = mWindowSize;
    if (mpFile->seek(mWindowStart, VxFile::ORIGIN_BEGIN) != mWindowStart) return false;
    return mpFile->write(mpWindow, n) == n;
}

u32 VxMemoryCachedStream::seek(s64 offset, s32 origin) {
    if (!isSeekable()) return 0;
    s64 target;
    if (!seekTarget(offset, origin, mPosition, mSize, &target)) return 0;
    if (target < 0 || target > static_cast<s64>(mSize)) return mPosition;
    const u32 to = static_cast<u32>(target);
    if (to < mWindowStart || to - mWindowStart >= mWindowSize) {
        // The window's bytes may exist nowhere else, so they must be stored before its start
        // changes. On failure, window and position stay as they were.
        if (!ensureFile() || !writeWindow()) return 0;
        // Rounds down to a whole block: with a window of 0x10000, target 0x2ABCD gives 0x20000.
        mWindowStart = to - to % mWindowSize;
        mpFile->seek(mWindowStart, VxFile::ORIGIN_BEGIN);
        // The file is always made anew here, so it holds nothing past the
        // size but what a resize cut off.
        u32 end = mpFile->getSize();
        if (end > mSize) end = mSize;
        if (mpWindow && end > mWindowStart) {
            u32 n = end - mWindowStart;
            if (n > mWindowSize) n = mWindowSize;
            mpFile->read(mpWindow, n);
        }
    }
    mPosition = to;
    return mPosition;
}

bool VxMemoryCachedStream::windowHoldsPosition() {
    // The difference is unsigned, so a position below the window's start wraps to a large number
    // and fails the test too.
    if (mPosition - mWindowStart < mWindowSize) return true;
    // Moves the window on to the block that holds the position.
    const u32 at = mPosition;
    // A failed seek returns 0, which equals the position if a resize has set that to 0; the second
    // test catches this case.
    return seek(at, ORIGIN_BEGIN) == at && mPosition - mWindowStart < mWindowSize;
}

u32 VxMemoryCachedStream::read(void* buffer, u32 count) {
    if (!isReadable() || !mpWindow || mPosition >= mSize) return 0;
    const u32 left = mSize - mPosition;
    const u32 n = count < left ? count : left;
    u8* dst = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < n && windowHoldsPosition()) {
        const u32 at = mPosition - mWindowStart;
        u32 piece = mWindowSize - at;
        // With a window of 16, position 12 and 10 bytes to read, the pieces are 4 and then 6, with
        // a window move between them.
        if (piece > n - done) piece = n - done;
        std::memcpy(dst + done, mpWindow + at, piece);
        done += piece;
        mPosition += piece;
    }
    return done;
}

u32 VxMemoryCachedStream::write(const void* buffer, u32 count) {
    if (!isWritable()) return 0;
    if (!mpWindow) {
        mpWindow = static_cast<u8*>(memoryCachedStreamTemporaryAllocator()->alloc(mWindowSize, 16));
        if (!mpWindow) return 0;
        seek(0, ORIGIN_CURRENT);
    }
    // Keeps the position within 32 bits: at 0xFFFFFFF0 a count of 0x20 is cut to 0xF.
    if (static_cast<u64>(mPosition) + count > 0xFFFFFFFFull) count = 0xFFFFFFFFu - mPosition;
    const u8* src = static_cast<const u8*>(buffer);
    u32 done = 0;
    while (done < count && windowHoldsPosition()) {
        const u32 at = mPosition - mWindowStart;
        u32 piece = mWindowSize - at;
        if (piece > count - done) piece = count - done;
        std::memcpy(mpWindow + at, src + done, piece);
        done += piece;
        mPosition += piece;
        if (mPosition > mSize) mSize = mPosition;
    }
    return done;
}

void VxMemoryCachedStream::flush() {
    if (!isWritable() || !mpWindow) return;
    if (!ensureFile()) return;
    writeWindow();
}

void VxMemoryCachedStream::resize(u32 size) {
    if (size < mSize) mSize = size;
    if (mPosition > mSize) mPosition = mSize;
}

void VxMemoryCachedStream::close() {
    if (mpWindow && mSize > mWindowStart && !mFileName.isEmpty()) flush();
    if (mpWindow) memoryCachedStreamTemporaryAllocator()->free(mpWindow);
    mpWindow = nullptr;
    delete mpFile;
    mpFile = nullptr;
    mPosition = 0;
    mWindowStart = 0;
    mSize = 0;
}
