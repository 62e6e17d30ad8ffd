/*
 * Passes stream calls through to one attached VxFile, which holds the position and the open mode;
 * the stream itself keeps just the pointer. read() and write() test the file's mode here, while
 * readAsync() and wait() leave such checks to the file.
 */
#include "engine/core/VxFileStream.h"

#include "engine/core/VxFile.h"

VX_DTI_DEFINE(VxFileStream, VxStream, 0);

bool VxFileStream::isReadable() const { return mpFile && mpFile->isReadable(); }

bool VxFileStream::isWritable() const { return mpFile && mpFile->isWritable(); }

bool VxFileStream::isSeekable() const { return mpFile && (mpFile->isReadable() || mpFile->isWritable()); }

bool VxFileStream::isAsync() const { return mpFile && mpFile->isAsync(); }

bool VxFileStream::isReadPending() const { return mpFile && mpFile->isReadPending(); }

u32 VxFileStream::tell() const { return mpFile ? mpFile->tell() : 0; }

u32 VxFileStream::getSize() const { return mpFile ? mpFile->getSize() : 0; }

void VxFileStream::close() {
    if (!mpFile) return;
    mpFile->close();
    // Dropping the pointer makes a second close() do nothing and puts later calls on their
    // detached path.
    mpFile = nullptr;
}

u32 VxFileStream::read(void* buffer, u32 count) {
    return mpFile && mpFile->isReadable() ? mpFile->read(buffer, count) : 0;
}

u32 VxFileStream::readAsync(void* buffer, u32 count) { return mpFile ? mpFile->readAsync(buffer, count) : 0; }

void VxFileStream::wait() {
    if (mpFile) mpFile->wait();
}

u32 VxFileStream::write(const void* buffer, u32 count) {
    return mpFile && mpFile->isWritable() ? mpFile->write(buffer, count) : 0;
}

u32 VxFileStream::seek(s64 offset, s32 origin) {
    if (!mpFile) return 0;
    const auto clamp = [](s64 v) { return clampSeek(v, 0xFFFFFFFFull); };
    switch (origin) {
        case ORIGIN_BEGIN: return mpFile->seek(clamp(offset), VxFile::ORIGIN_BEGIN);
        case ORIGIN_CURRENT:
            if (offset < 0) {
                // tell() is widened to s64 so that the sum can go below zero before it is clamped.
                // At position 100, an offset of -30 gives an absolute seek to 70.
                const s64 target = static_cast<s64>(mpFile->tell()) + offset;
                return mpFile->seek(clamp(target), VxFile::ORIGIN_BEGIN);
            }
            return mpFile->seek(clamp(offset), VxFile::ORIGIN_CURRENT);
        case ORIGIN_END: return mpFile->seek(clamp(offset), VxFile::ORIGIN_END);
        default: return 0;
    }
}
