/*
 * Opens, reads, writes and positions files, and offers static operations on paths, files and
 * folders on top of platform::fs. Both open calls meet in openFile, which settles the mode, and
 * that mode decides the path of later calls: plain modes use the system's file position, while
 * sector mode works from its own mPosition and mSize and fetches unaligned ends through a sector
 * buffer. A sector read may leave its middle pending, and wait, the next sector read or close
 * collects it. Failures travel through errno or mFile.error() into mLastError, and the open and
 * static calls also store a process-wide value. makeAbsolutePath depends on the base folder that
 * setCurrentFolder remembers.
 */
#include "engine/core/VxFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(VxFile, VxObject, 0);
VX_DTI_DEFINE_NAMED(VxFile::FileInfo, "VxFile::FileInfo", VxObject, 0);

namespace {

// openFile allocates the sector buffer from this category and close frees it there, so the two
// must keep using the same value.
constexpr u32 kFileTemporaryCategory = 5;

// The file layer's process-wide state. Constant-initialised, so the settings
// object's start-up code can use it from any static initialiser.
char sBaseFolder[VxFile::kPathLength];
// One value serves all threads, so a later operation on another thread replaces it. Relaxed order
// is enough because no other data is published through it.
std::atomic<u32> sLastError{0};

// Reads errno at the moment of the call, so it has to follow the operation directly; anything in
// between could replace the cause. Success stores 0 and clears an earlier error.
void recordError(bool ok) { sLastError.store(ok ? 0u : static_cast<u32>(errno), std::memory_order_relaxed); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// True when the text is well-formed UTF-8 (plain ASCII included).
bool isUtf8(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // The lead byte gives the number of continuation bytes: 0xC3 needs one, 0xE2 two, 0xF0
        // three, and a stray 0x80 gives -1. 0xC0 and 0xC1 could only start overlong forms and are
        // refused.
        int extra = (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || *p == 0xC0 || *p == 0xC1) return false;
        ++p;
        for (; extra > 0; --extra, ++p) {
            // The terminating zero fails this test too, so a sequence cut off by the end of the
            // text is refused before p can pass it.
            if ((*p & 0xC0) != 0x80) return false;
        }
    }
    return true;
}

// Bytes of the character at p. Texts that are not UTF-8 are taken as
// two-byte encoded: a byte of 0x80 or more leads a two-byte character whose
// second byte may look like '\\'. In UTF-8 no ASCII byte occurs inside a
// character, so each byte can go on its own.
size_t charLength(const char* p, bool utf8) {
    // The test of p[1] makes a lead byte at the very end count as one byte. Without it the loops
    // that step by this length would jump over the terminator.
    return (!utf8 && static_cast<unsigned char>(*p) >= 0x80 && p[1]) ? 2 : 1;
}

// The last separator of a path outside two-byte characters, or null.
const char* lastSeparator(const char* path, char separator) {
    const bool utf8 = isUtf8(path);
    const char* last = nullptr;
    for (const char* p = path; *p; p += charLength(p, utf8)) {
        // A separator argument of 0 means either slash.
        if (*p == separator || (separator == 0 && isSeparator(*p))) last = p;
    }
    return last;
}

// Copies at most size - 1 characters.
void copyText(char* out, size_t size, const char* text, size_t length) {
    // size must be at least 1, since size - 1 would wrap at 0. Longer text is cut and still
    // terminated.
    const size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Negative results, which the file calls use for failure, become 0, and sizes beyond 32 bits stick
// at the maximum: 5,000,000,000 gives 4,294,967,295.
u32 clampSize(int64_t size) {
    if (size < 0) return 0;
    return size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(size);
}

// Normalises src into out (kPathLength bytes); false when it does not fit.
//  - leading backslashes stay, every other slash is written as a backslash;
//  - a backslash right after a backslash of the source is dropped (the source
//    is tested, so "a//b" keeps both and fails the path check later);
//  - "..\\" at the start of a component removes the component before it;
//    at the root it is dropped;
//  - two-byte characters are copied whole.
bool normalisePath(char* out, const char* src) {
    const bool utf8 = isUtf8(src);
    const size_t cap = VxFile::kPathLength - 1;
    size_t seps[VxFile::kPathLength];  // output positions of the separators written
    // seps works as a stack of the separators still present in out. Each entry stands for one byte
    // written, so sepCount never exceeds o and the array cannot overflow while o stays within cap.
    size_t sepCount = 0;
    size_t i = 0, o = 0;
    bool afterBackslash = false;  // the previous source character was a backslash
    while (src[i] == '\\') {
        if (o >= cap) return false;
        seps[sepCount++] = o;
        out[o++] = src[i++];
        afterBackslash = true;
    }
    while (src[i]) {
        const size_t n = charLength(src + i, utf8);
        if (n == 2) {
            if (o + 2 > cap) return false;
            out[o++] = src[i++];
            out[o++] = src[i++];
            afterBackslash = false;
            continue;
        }
        const char c = src[i];
        if (c == '\\' && afterBackslash) {
            ++i;
            continue;
        }
        // True when the last byte written is a separator, so the ".." in "a..\b" is not taken for
        // a parent step.
        const bool componentStart = sepCount > 0 && seps[sepCount - 1] == o - 1;
        if (c == '.' && src[i + 1] == '.' && src[i + 2] == '\\' && componentStart) {
            if (sepCount >= 2) {
                // For "C:\a\b\..\c" the stack holds 2, 4, 6 and o is 7 when ".." is met. Popping
                // one entry sets o to 4 + 1 = 5, which leaves "C:\a\", and the result becomes
                // "C:\a\c". With a single entry, as in "C:\..\x", nothing is popped and the result
                // is "C:\x".
                --sepCount;
                o = seps[sepCount - 1] + 1;
            }
            i += 3;
            // The skipped text ended in a backslash, so another one directly after it is dropped
            // as a repeat.
            afterBackslash = true;
            continue;
        }
        if (o >= cap) return false;
        if (isSeparator(c)) seps[sepCount++] = o;
        out[o++] = c == '/' ? '\\' : c;
        afterBackslash = c == '\\';
        ++i;
    }
    out[o] = '\0';
    return true;
}

// The folder part of a path (before the last separator); empty for none.
std::string folderOf(const char* path) {
    const char* last = lastSeparator(path, 0);
    return last ? std::string(path, static_cast<size_t>(last - path)) : std::string();
}

}  // namespace

// --- Paths ---

const char* makeAbsolutePath(VxFilePath* out, const char* path) {
    // Clearing the whole structure makes the parts empty text on the early returns and for parts
    // the path does not have.
    std::memset(out, 0, sizeof(*out));
    if (!path) return out->mFullPath;

    // A single leading backslash does not count as absolute: "\x" goes behind the base folder, and
    // normalisePath drops the doubled backslash at the joint, giving "base\x".
    bool absolute = (path[0] == '\\' && path[1] == '\\') || path[0] == '/';
    const bool utf8 = isUtf8(path);
    for (const char* p = path; *p && !absolute; p += charLength(p, utf8)) {
        if (*p == ':') absolute = true;
    }
    std::string source;
    if (absolute) {
        source = path;
    } else {
        source = sBaseFolder[0] ? std::string(sBaseFolder) : platform::fs::currentFolder();
        source += '\\';
        source += path;
    }
    // The length limit applies to the joined text before ".." steps shorten it, so a long source
    // is refused even if its result would fit. normalisePath can stop halfway, which is why the
    // full path is emptied on failure.
    if (source.size() >= VxFile::kPathLength || !normalisePath(out->mFullPath, source.c_str())) {
        out->mFullPath[0] = '\0';
        return out->mFullPath;
    }

    const char* full = out->mFullPath;
    // Normalising has turned forward slashes into backslashes, so looking for the backslash alone
    // is enough.
    const char* lastSlash = lastSeparator(full, '\\');
    if (lastSlash) copyText(out->mFolder, sizeof(out->mFolder), full, static_cast<size_t>(lastSlash - full));
    if (full[0] == '\\' && full[1] == '\\') {
        std::strcpy(out->mDrive, "\\\\");
    } else if (const char* colon = std::strchr(full, ':')) {
        copyText(out->mDrive, sizeof(out->mDrive), full, static_cast<size_t>(colon - full));
    }
    const char* name = lastSlash ? lastSlash + 1 : full;
    copyText(out->mFileName, sizeof(out->mFileName), name, std::strlen(name));
    // The first dot splits the name: "C:\dir\a.b.c" gives the folder "C:\dir", drive "C", base
    // name "a" and extension "b.c". For ".cfg" the base name is empty and the extension is "cfg".
    const char* dot = std::strchr(out->mFileName, '.');
    if (dot) {
        copyText(out->mBaseName, sizeof(out->mBaseName), out->mFileName, static_cast<size_t>(dot - out->mFileName));
        copyText(out->mExtension, sizeof(out->mExtension), dot + 1, std::strlen(dot + 1));
    } else {
        copyText(out->mBaseName, sizeof(out->mBaseName), out->mFileName, std::strlen(out->mFileName));
    }
    return out->mFullPath;
}

bool VxFile::checkPath(char* out, const char* path) {
    out[0] = '\0';
    if (!path) return false;
    const size_t length = std::strlen(path);
    if (length >= kPathLength) return false;
    const bool utf8 = isUtf8(path);
    // The scan starts behind a leading network pair, so "\\server\a" passes while "a\/b" is
    // refused. Stepping by whole characters keeps a second byte that looks like a backslash from
    // counting as a separator.
    size_t i = (path[0] == '\\' && path[1] == '\\') ? 2 : 0;
    for (; i + 1 < length; i += charLength(path + i, utf8)) {
        if (isSeparator(path[i]) && isSeparator(path[i + 1])) return false;
    }
    std::memcpy(out, path, length + 1);
    return true;
}

// Judges the text alone and never asks the file system. Only a part of exactly two dots is
// refused, so "a..b" and "..." pass.
bool VxFile::isContainedPath(const char* path) {
    if (!path || !*path || isSeparator(path[0])) return false;
    if (std::strchr(path, ':')) return false;
    const bool utf8 = isUtf8(path);
    const char* part = path;
    // The loop has no end condition because the terminator must close the last part as well: in
    // "a\.." the ".." is found only when p reaches the zero.
    for (const char* p = path;; p += charLength(p, utf8)) {
        if (*p == '\0' || isSeparator(*p)) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') break;
            part = p + 1;
        }
    }
    return true;
}

// --- The file object ---

VxFile::VxFile() = default;

// During construction the virtual open resolves to this class, so an override in a derived class
// is not called from here. The same holds for close in the destructor.
VxFile::VxFile(const char* path, s32 mode) {
    if (path) open(path, mode);
}

VxFile::~VxFile() { close(); }

bool VxFile::isReadableMode(s32 mode) const {
    return mode == MODE_READ || mode == MODE_READ_SECTOR || mode == MODE_READ_WRITE_CREATE ||
        mode == MODE_READ_WRITE_OPEN;
}

bool VxFile::isWritableMode(s32 mode) const {
    return mode == MODE_WRITE_CREATE || mode == MODE_WRITE_OPEN || mode == MODE_READ_WRITE_CREATE ||
        mode == MODE_READ_WRITE_OPEN;
}

bool VxFile::open(const char* path, s32 mode, u32) { return openFile(path, mode, true); }

bool VxFile::tryOpen(const char* path, s32 mode) { return openFile(path, mode, false); }

// Closing first means that a failed attempt leaves the object closed rather than attached to its
// previous file. The failing branches put their cause in errno, so the block at the end can treat
// them alike.
bool VxFile::openFile(const char* path, s32 mode, bool fatal) {
    close();
    using platform::fs::File;
    unsigned access = 0;
    File::Creation creation = File::Creation::OpenExisting;
    switch (mode) {
        case MODE_READ:
        case MODE_READ_SECTOR: access = File::kRead; break;
        case MODE_WRITE_CREATE:
            access = File::kWrite;
            creation = File::Creation::CreateAlways;
            break;
        case MODE_WRITE_OPEN:
            access = File::kWrite;
            creation = File::Creation::OpenAlways;
            break;
        case MODE_READ_WRITE_CREATE:
            access = File::kRead | File::kWrite;
            creation = File::Creation::CreateAlways;
            break;
        case MODE_READ_WRITE_OPEN:
            access = File::kRead | File::kWrite;
            creation = File::Creation::OpenAlways;
            break;
        default: break;
    }

    // Volumes with sectors larger than the sector buffer read plainly.
    if (mode == MODE_READ_SECTOR && path) {
        std::string folder = folderOf(path);
        if (folder.empty()) folder = ".";
        // The changed mode is the one stored in mMode, so such a file reports isAsync() as false
        // and its readAsync calls complete at once through read().
        if (platform::fs::volumeSectorSize(folder.c_str()) > kSectorSize) mode = MODE_READ;
    }

    bool ok = false;
    // access is still 0 only when the switch did not know the mode. mPath is cleared by hand here
    // because checkPath, which would empty it, is not reached.
    if (access == 0) {
        errno = EINVAL;
        mPath[0] = '\0';
    } else if (!checkPath(mPath, path)) {
        errno = ENOENT;
    } else {
        ok = mFile.open(mPath, access, creation);
        if (!ok) errno = mFile.error();
    }
    if (ok && mode == MODE_READ_SECTOR) {
        // Allocated after the file has opened, so a failed open has no buffer to release; a failed
        // allocation has to close the file again.
        mpSectorBuffer = static_cast<u8*>(getCategoryAllocator(kFileTemporaryCategory)->alloc(kSectorSize, 64));
        if (!mpSectorBuffer) {
            mFile.close();
            errno = ENOMEM;
            ok = false;
        }
    }
    if (!ok) {
        mLastError = static_cast<u32>(errno);
        sLastError.store(mLastError, std::memory_order_relaxed);
        if (fatal) VxErrorHandler::fatal("Failed open file. %s %d\n", path ? path : "", static_cast<int>(mLastError));
        return false;
    }
    mLastError = 0;
    mMode = mode;
    mPosition = 0;
    // Sector mode takes the size once, and its reads and seeks are bounded by this value even if
    // the file grows later. Plain modes ask the system each time and leave mSize at 0.
    mSize = mode == MODE_READ_SECTOR ? clampSize(mFile.size()) : 0;
    return true;
}

void VxFile::close() {
    // A read still in flight writes into the caller's buffer from the open
    // file: it has to finish before the file goes.
    if (mPendingCount != 0) wait();
    if (mFile.isOpen()) {
        mFile.close();
        mLastError = static_cast<u32>(mFile.error());
    }
    if (mpSectorBuffer) {
        getCategoryAllocator(kFileTemporaryCategory)->free(mpSectorBuffer);
        mpSectorBuffer = nullptr;
    }
    // mPath is kept, so getPath() and the message in fail() can still name the file after closing.
    mMode = MODE_CLOSED;
    mSize = 0;
    mPosition = 0;
}

// Does not return, and its callers depend on that: a result of -1 would otherwise be cast to a
// count of 4,294,967,295.
void VxFile::fail() {
    mLastError = static_cast<u32>(mFile.isOpen() ? mFile.error() : EBADF);
    sLastError.store(mLastError, std::memory_order_relaxed);
    VxErrorHandler::fatal("Failed open file. %s %d\n", mPath, static_cast<int>(mLastError));
}

// The offset must be a multiple of kSectorSize, which the calls in readSectorMode ensure. A
// failure records its cause and returns 0, which the caller then treats as a short read.
u32 VxFile::readSector(u32 offset) {
    const int64_t got = mFile.readAt(mpSectorBuffer, kSectorSize, offset);
    if (got < 0) {
        mLastError = static_cast<u32>(mFile.error());
        return 0;
    }
    return static_cast<u32>(got);
}

// Splits a read into head, middle and tail. At position 3000 with count 6000, and enough file
// left, the head is the 1096 bytes up to 4096, the middle is two sectors or 4096 bytes, and the
// tail is 808 bytes from the sector at 8192. The position ends at 9000.
u32 VxFile::readSectorMode(void* buffer, u32 count, bool async) {
    // mAsync and mPendingCount describe one read only, so an earlier one must be collected before
    // another can start.
    wait();
    const u32 left = mPosition < mSize ? mSize - mPosition : 0;
    if (count > left) count = left;
    if (count == 0) return 0;

    u8* out = static_cast<u8*>(buffer);
    const u32 start = mPosition;
    u32 done = 0;
    bool shortRead = false;

    // The partial first sector.
    const u32 head = start % kSectorSize;
    if (head != 0) {
        // start - head rounds down to the sector boundary. A read may also end inside this sector:
        // position 100 with count 50 takes 50 bytes here and leaves middle and tail at 0.
        const u32 got = readSector(start - head);
        u32 want = kSectorSize - head;
        if (want > count) want = count;
        // A sector that ends before the head offset supplies nothing; the test keeps the unsigned
        // subtraction from wrapping.
        const u32 have = got > head ? got - head : 0;
        const u32 take = have < want ? have : want;
        std::memcpy(out, mpSectorBuffer + head, take);
        done = take;
        shortRead = take < want;
    }

    // The whole sectors in the middle, straight into the destination.
    const u32 middle = shortRead ? 0 : (count - done) / kSectorSize * kSectorSize;
    const u32 middleAt = done;
    u32 tail = shortRead ? 0 : count - done - middle;
    if (middle != 0 && !async) {
        const int64_t got = mFile.readAt(out + done, middle, start + done);
        if (got < 0) mLastError = static_cast<u32>(mFile.error());
        const u32 have = got > 0 ? static_cast<u32>(got) : 0;
        done += have;
        if (have < middle) {
            shortRead = true;
            tail = 0;
        }
    } else if (middle != 0) {
        done += middle;  // counted now, checked by wait()
    }

    // The partial last sector.
    if (tail != 0) {
        const u32 got = readSector(start + done);
        const u32 take = got < tail ? got : tail;
        std::memcpy(out + done, mpSectorBuffer, take);
        done += take;
        shortRead = take < tail;
    }

    if (async && middle != 0) {
        // Started last, when the sector buffer is no longer needed. If it cannot start, done falls
        // back to the head alone: the tail bytes are already in the caller's buffer but lie behind
        // a gap and are not counted.
        if (mAsync.start(mFile, out + middleAt, middle, start + middleAt)) {
            mPendingCount = middle;
        } else {
            mLastError = static_cast<u32>(mAsync.error());
            done = middleAt;
            shortRead = true;
        }
    }
    // EIO is filled in only where no more exact cause has been recorded.
    if (shortRead && mLastError == 0) mLastError = EIO;
    // Pending bytes are included, so tell() and the next read continue behind them. The position
    // is not moved back if wait() later reports a shortfall.
    mPosition += done;
    return done;
}

u32 VxFile::read(void* buffer, u32 count) {
    if (mMode == MODE_READ_SECTOR) return readSectorMode(buffer, count, false);
    if (!mFile.isOpen()) fail();
    const int64_t got = mFile.read(buffer, count);
    // Only a negative result is fatal; fewer bytes than asked for, as at the end of the file, are
    // returned as the count.
    if (got < 0) fail();
    return static_cast<u32>(got);
}

u32 VxFile::readAsync(void* buffer, u32 count) {
    if (mMode == MODE_READ_SECTOR) return readSectorMode(buffer, count, true);
    return read(buffer, count);
}

// The caller's buffer must stay valid until this returns. The pending count is cleared before the
// result is given, so a failure is reported once and a second call returns true. Asking for 4096
// bytes and getting 4000 counts as failure with EIO.
bool VxFile::wait() {
    if (mPendingCount == 0) return true;
    const int64_t got = mAsync.wait();
    const bool ok = got == static_cast<int64_t>(mPendingCount);
    mPendingCount = 0;
    if (!ok) mLastError = got < 0 ? static_cast<u32>(mAsync.error()) : static_cast<u32>(EIO);
    return ok;
}

bool VxFile::isReadPending() const { return mAsync.isPending(); }

u32 VxFile::write(const void* buffer, u32 count) {
    if (!mFile.isOpen() || mMode == MODE_READ_SECTOR) {
        // EBADF is set here instead of calling fail(), which would report mFile.error() for a
        // sector-mode file that is open.
        errno = EBADF;
        mLastError = EBADF;
        sLastError.store(mLastError, std::memory_order_relaxed);
        VxErrorHandler::fatal("Failed open file. %s %d\n", mPath, static_cast<int>(mLastError));
    }
    const int64_t put = mFile.write(buffer, count);
    if (put < 0) fail();
    return static_cast<u32>(put);
}

u32 VxFile::seek(u32 distance, s32 origin) {
    if (origin != ORIGIN_BEGIN && origin != ORIGIN_CURRENT && origin != ORIGIN_END) return 0;
    if (mMode == MODE_READ_SECTOR) {
        const u64 size = mSize;
        // The sum is formed in 64 bits so that it cannot wrap before the clamp: 4,000,000,000 plus
        // 1,000,000,000 would not fit in 32 bits. The distance is unsigned, so moving back needs
        // origin begin or end.
        u64 target;
        if (origin == ORIGIN_BEGIN) {
            target = distance;
        } else if (origin == ORIGIN_CURRENT) {
            target = static_cast<u64>(mPosition) + distance;
        } else {
            target = distance < size ? size - distance : 0;
        }
        mPosition = static_cast<u32>(target < size ? target : size);
        return mPosition;
    }
    if (!mFile.isOpen()) return 0;
    const int64_t size = mFile.size();
    int64_t target;
    if (origin == ORIGIN_BEGIN) {
        target = distance;
    } else if (origin == ORIGIN_CURRENT) {
        const int64_t here = mFile.seek(0, SEEK_CUR);
        target = here + distance;
        // At 80 in a file of 100 bytes, a distance of 50 stops at 100. A position already past the
        // end, such as 150, stays where it is instead of being pulled back. A failed size query
        // skips the clamp.
        if (size >= 0 && target > size) target = here > size ? here : size;
    } else {
        target = size > static_cast<int64_t>(distance) ? size - distance : 0;
    }
    const int64_t pos = mFile.seek(target, SEEK_SET);
    if (pos < 0) mLastError = static_cast<u32>(mFile.error());
    return clampSize(pos);
}

// Sector reads pass explicit offsets to readAt, so mPosition is the position that counts in that
// mode, not the system's.
u32 VxFile::tell() {
    if (mMode == MODE_READ_SECTOR) return mPosition;
    if (!mFile.isOpen()) return 0;
    return clampSize(mFile.seek(0, SEEK_CUR));
}

u32 VxFile::getSize() {
    if (mMode == MODE_READ_SECTOR) return mSize;
    if (!mFile.isOpen()) return 0;
    return clampSize(mFile.size());
}

bool VxFile::setLength(u32 length) {
    if (!isWritable() || !mFile.isOpen()) return false;
    // The position is saved and put back whether or not truncating works. At position 500, a new
    // length of 100 leaves the position at 500, past the new end.
    const int64_t here = mFile.seek(0, SEEK_CUR);
    const bool ok = mFile.truncate(length);
    if (!ok) mLastError = static_cast<u32>(mFile.error());
    if (here >= 0) mFile.seek(here, SEEK_SET);
    return ok;
}

// --- The file layer ---

u32 VxFile::getLastSystemError() { return sLastError.load(std::memory_order_relaxed); }

bool VxFile::exists(const char* path) {
    char checked[kPathLength];
    // The && keeps a refused path from reaching the system; the other checked operations below use
    // the same pattern.
    const bool ok = checkPath(checked, path) && platform::fs::exists(checked);
    recordError(ok);
    return ok;
}

bool VxFile::copyFile(const char* from, const char* to) {
    const bool ok = platform::fs::copyFile(from, to);
    recordError(ok);
    return ok;
}

bool VxFile::moveFile(const char* from, const char* to) {
    char a[kPathLength], b[kPathLength];
    const bool ok = checkPath(a, from) && checkPath(b, to) && platform::fs::moveFile(a, b);
    recordError(ok);
    return ok;
}

bool VxFile::deleteFile(const char* path) {
    char checked[kPathLength];
    const bool ok = checkPath(checked, path) && platform::fs::deleteFile(checked);
    recordError(ok);
    return ok;
}

bool VxFile::createFolder(const char* path) {
    char checked[kPathLength];
    const bool ok = checkPath(checked, path) && platform::fs::createFolder(checked);
    recordError(ok);
    return ok;
}

// Works depth first: entries go before their folder, and each level of recursion has its own
// FileInfo and so its own search.
bool VxFile::deleteFolder(const char* path) {
    if (!exists(path)) return true;
    char pattern[kPathLength];
    if (std::snprintf(pattern, sizeof(pattern), "%s\\*", path) >= static_cast<int>(sizeof(pattern))) return false;
    FileInfo info;
    if (info.findNext(pattern)) {
        do {
            const char* name = info.mName.getText();
            // This also skips "." and "..", which would otherwise send the recursion back into the
            // same folder or up to its parent. continue jumps to the loop condition, so the search
            // still advances.
            if (name[0] == '.') continue;
            char child[kPathLength];
            if (std::snprintf(child, sizeof(child), "%s\\%s", path, name) >= static_cast<int>(sizeof(child))) continue;
            // A link to a folder goes to deleteFile, which leaves the contents of its target
            // alone.
            if ((info.mAttr & FileInfo::ATTR_FOLDER) && !platform::fs::isLink(child)) {
                deleteFolder(child);
            } else {
                deleteFile(child);
            }
        } while (info.findNext());
    }
    if (!exists(path)) return false;
    char checked[kPathLength];
    const bool removed = checkPath(checked, path) && platform::fs::removeFolder(checked);
    recordError(removed);
    // True even when the folder could not be removed, for instance because a dot entry remains in
    // it; that failure shows only in getLastSystemError().
    return true;
}

// The last component is taken as a file name and not created. For "C:\a\b\f.txt" the folder is
// "C:\a\b": index 2 is skipped as a bare drive, then "C:\a" and "C:\a\b" are made in turn, parents
// first. The loop runs up to length itself because no separator follows the last folder.
void VxFile::createFolders(const char* path) {
    VxFilePath parts;
    makeAbsolutePath(&parts, path);
    const char* folder = parts.mFolder;
    const size_t length = std::strlen(folder);
    char prefix[kPathLength];
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && folder[i] != '\\') continue;
        // Skip the empty root and a bare drive.
        if (i == 0 || folder[i - 1] == '\\' || folder[i - 1] == ':') continue;
        std::memcpy(prefix, folder, i);
        prefix[i] = '\0';
        if (!exists(prefix)) createFolder(prefix);
    }
}

bool VxFile::setCurrentFolder(const char* path) {
    if (!path || std::strlen(path) >= kPathLength) {
        // No system call has run at this point, so errno must be set by hand for recordError to
        // store.
        errno = ENAMETOOLONG;
        recordError(false);
        return false;
    }
    char checked[kPathLength];
    const bool ok = checkPath(checked, path) && platform::fs::setCurrentFolder(checked);
    recordError(ok);
    // Stored only after the system accepted the folder, so a failed call keeps the previous base.
    // The length test above guarantees that the text fits.
    if (ok) std::strcpy(sBaseFolder, path);
    return ok;
}

// Returns the shared buffer itself, so the text changes with the next successful setCurrentFolder.
const char* VxFile::getCurrentFolder() { return sBaseFolder; }

bool VxFile::getLocalAppDataFolder(char* out, u32 size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    const std::string folder = platform::fs::localAppDataFolder();
    // An equal size is refused too, since the terminator needs a byte: a folder of 10 characters
    // needs size 11.
    if (folder.empty() || folder.size() >= size) return false;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}

// --- Folder enumeration ---

bool VxFile::FileInfo::findNext(const char* pattern) {
    if (pattern) {
        mSearch.close();
        char checked[kPathLength];
        if (!checkPath(checked, pattern)) {
            mLastError = ENOENT;
            return false;
        }
        if (!mSearch.open(checked)) {
            mLastError = static_cast<u32>(errno);
            return false;
        }
    }
    platform::fs::FolderEntry entry;
    // When this returns false, the name, size, attributes and times still hold the previous entry.
    if (!mSearch.next(entry)) {
        mLastError = static_cast<u32>(errno);
        return false;
    }
    mLastError = 0;
    mName = entry.name.c_str();
    mSize = entry.size;
    mAttr = 0;
    if (entry.folder) mAttr |= ATTR_FOLDER;
    if (entry.hidden) mAttr |= ATTR_HIDDEN;
    if (entry.readOnly) mAttr |= ATTR_READONLY;
    // Plain files with no other attribute carry the normal-file attribute.
    if (mAttr == 0 && entry.regular) mAttr = ATTR_NORMAL;
    mCreation = entry.creation;
    mLastAccess = entry.lastAccess;
    mLastWrite = entry.lastWrite;
    return true;
}

// mLastError and the running search are left out of the list.
void VxFile::FileInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    constexpr u32 kReadOnly = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_STRING>(this, "mName", &mName, kReadOnly);
    list->addMember<VX_TYPE_U64>(this, "mSize", &mSize, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr, kReadOnly);
    list->addAccessor<VX_TYPE_CSTRING, &FileInfo::getType>(this, "Type", kReadOnly);
    list->addMember<VX_TYPE_TIME>(this, "mCreation", &mCreation, kReadOnly);
    list->addMember<VX_TYPE_TIME>(this, "mLastAccess", &mLastAccess, kReadOnly);
    list->addMember<VX_TYPE_TIME>(this, "mLastWrite", &mLastWrite, kReadOnly);
}

// "a.tar.gz" gives "tar.gz", while "notes" and ".cfg" give empty text. An extension is returned as
// a pointer into mName, so it is valid only until the name changes, as the next successful
// findNext does.
const char* VxFile::FileInfo::getType() const {
    if (mAttr & ATTR_FOLDER) return "Folder";
    const char* name = mName.getText();
    const char* dot = std::strchr(name, '.');
    if (!dot || dot == name) return "";
    return dot + 1;
}
