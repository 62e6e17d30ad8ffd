#pragma once
// A stream over a VxFile. The stream does not own the file: destroying the
// stream leaves the file open; close() closes the file and detaches it.
// Every operation answers 0 or false while no file is attached.

#include "engine/core/VxStream.h"

class VxFile;

class VxFileStream : public VxStream {
    VX_DTI_DECLARE(VxFileStream)

public:
    VxFileStream() = default;
    explicit VxFileStream(VxFile* file) : mpFile(file) {}
    ~VxFileStream() override = default;
    VxFileStream(const VxFileStream&) = delete;
    VxFileStream& operator=(const VxFileStream&) = delete;

    bool isReadable() const override;
    bool isWritable() const override;
    // A file is attached and open for reading or writing.
    bool isSeekable() const override;
    bool isAsync() const override;
    u32 tell() const override;
    void close() override;
    // Only while the file is open for reading (writing).
    u32 read(void* buffer, u32 count) override;
    u32 readAsync(void* buffer, u32 count) override;
    void wait() override;
    bool isReadPending() const override;
    u32 write(const void* buffer, u32 count) override;
    u32 getSize() const override;
    // A move backwards from the current position becomes a move to the
    // absolute position (clamped at 0): the file moves forward only from
    // where it is.
    u32 seek(s64 offset, s32 origin) override;

    virtual void attach(VxFile* file) { mpFile = file; }
    VxFile* getFile() const { return mpFile; }

private:
    VxFile* mpFile = nullptr;
};
