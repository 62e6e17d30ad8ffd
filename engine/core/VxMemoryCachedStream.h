#pragma once
// A scratch stream kept in one memory window over a file: reads and writes
// go to the window, and when the position leaves it, the window's bytes go
// to the file and the window moves to the block (a multiple of the window
// size) that holds the new position. The file is created anew (read and
// write) on first need and holds the data that lies outside the window.

#include "engine/core/VxStream.h"
#include "engine/core/VxString.h"

class VxFile;

class VxMemoryCachedStream final : public VxStream {
    VX_DTI_DECLARE(VxMemoryCachedStream)

public:
    static constexpr u32 kDefaultWindowSize = 0x10000;

    // No file name: everything must fit the window, and moving it fails.
    VxMemoryCachedStream() = default;
    VxMemoryCachedStream(const char* fileName, u32 windowSize);
    ~VxMemoryCachedStream() override;
    VxMemoryCachedStream(const VxMemoryCachedStream&) = delete;
    VxMemoryCachedStream& operator=(const VxMemoryCachedStream&) = delete;

    // The file's abilities once it exists; before that, true.
    bool isReadable() const override;
    bool isWritable() const override;
    bool isSeekable() const override;
    u32 tell() const override { return mPosition; }
    u32 getSize() const override { return mSize; }
    u32 read(void* buffer, u32 count) override;
    // The bytes written; fewer when the window cannot move (no file).
    u32 write(const void* buffer, u32 count) override;
    // Writes the window's data to the file.
    void flush() override;
    // A target past the size leaves the position where it is.
    u32 seek(s64 offset, s32 origin) override;
    // Shortens the size (never lengthens it).
    void resize(u32 size) override;
    // Flushes, frees the window and lets go of the file.
    void close() override;

    const char* getFileName() const { return mFileName.getText(); }
    u32 getWindowSize() const { return mWindowSize; }

private:
    // Creates the file when there is none; false when it cannot be had or
    // cannot be written.
    bool ensureFile();
    // Writes the window's bytes that hold data to the file.
    bool writeWindow();
    // Moves the window when the position has reached its end; false when it
    // cannot move.
    bool windowHoldsPosition();

    u8* mpWindow = nullptr;
    u32 mPosition = 0;
    u32 mWindowSize = kDefaultWindowSize;
    u32 mWindowStart = 0;
    u32 mSize = 0;
    VxString mFileName;
    VxFile* mpFile = nullptr;
};
