#pragma once
// Streams that encipher what they write and decipher what they read, with
// the engine's block cipher, over another stream (the source) that holds
// the enciphered bytes at the same offsets as the plain ones.
//
// VxCipherStream works block by block through a buffer of the block size (a
// multiple of 8). In writing mode the last partial block reaches the source
// only through flush() or close(), padded with zeros to whole 8-byte blocks;
// a reader of such data sees the padding as trailing zero bytes.
//
// VxArchiveCipherReader is the thin reader the archive code puts over an
// enciphered archive: every read is deciphered in place, everything else
// goes to the source.

#include "engine/core/VxCipher.h"
#include "engine/core/VxStream.h"

class VxCipherStream final : public VxStream {
    VX_DTI_DECLARE(VxCipherStream)

public:
    enum Mode : u32 { MODE_NONE = 0, MODE_READ = 1, MODE_WRITE = 2 };
    static constexpr u32 kDefaultBlockSize = 4096;

    VxCipherStream() = default;
    ~VxCipherStream() override;
    VxCipherStream(const VxCipherStream&) = delete;
    VxCipherStream& operator=(const VxCipherStream&) = delete;

    // Attaches the source in mode 1 (reading) or 2 (writing), with a block
    // size rounded up to a multiple of 8, starting at the source's position.
    // A key replaces the configured pass phrase. Runs the key schedule.
    // False, and nothing attached, for another mode, no source, an empty
    // key, or a source position inside a block that it cannot seek back to.
    bool open(VxStream* source, u32 mode, u32 blockSize = kDefaultBlockSize, const char* key = nullptr);

    bool isReadable() const override;
    bool isWritable() const override;
    bool isSeekable() const override;
    u32 tell() const override { return mPosition; }
    u32 getSize() const override { return mSize; }
    // Reads and deciphers block by block; stops where the source ran short.
    u32 read(void* buffer, u32 count) override;
    // Writes into the block buffer; each full block is enciphered and
    // written to the source. Refuses (returns the bytes taken so far) where
    // a block holding earlier data cannot be read back from the source.
    u32 write(const void* buffer, u32 count) override;
    // Writing: enciphers the buffered block up to the size and writes it,
    // then flushes the source and runs the key schedule again.
    void flush() override;
    // The target is clamped to 0 and the size.
    u32 seek(s64 offset, s32 origin) override;
    void skip(s64 count) override;
    void resize(u32 size) override;
    // Flushes, closes and detaches the source; frees the block buffer.
    void close() override;

    VxCipher& getCipher() { return mCipher; }
    u32 getMode() const { return mMode; }
    u32 getBlockSize() const { return mBlockSize; }

private:
    bool allocateBlock();
    void freeBlock();
    // Reading: reads and deciphers the block at the block start.
    void fillBlock();
    // Writing: a cleared buffer, holding the block's earlier bytes when the
    // block lies inside the data. False when those cannot be read back.
    bool loadBlock();
    // Writing: enciphers the full block and writes it to the source.
    bool commitBlock();

    u32 mMode = MODE_NONE;
    VxCipher mCipher;
    VxStream* mpSource = nullptr;
    u32 mPosition = 0;
    u32 mSize = 0;
    u8* mpBlock = nullptr;
    u32 mBlockStart = 0;
    u32 mBlockSize = kDefaultBlockSize;
    u32 mBlockValid = 0;  // reading: bytes of the block the source delivered
};

// No class record of its own: it answers the stream's record.
class VxArchiveCipherReader : public VxStream {
public:
    // Sets the key and runs the key schedule.
    VxArchiveCipherReader(VxStream* source, const char* key);
    ~VxArchiveCipherReader() override = default;
    VxArchiveCipherReader(const VxArchiveCipherReader&) = delete;
    VxArchiveCipherReader& operator=(const VxArchiveCipherReader&) = delete;

    bool isReadable() const override { return mpSource && mCipher.isInitialised() && mpSource->isReadable(); }
    bool isWritable() const override { return mpSource && mpSource->isWritable(); }
    u32 tell() const override { return mpSource ? mpSource->tell() : 0; }
    void close() override {
        if (mpSource) mpSource->close();
    }
    // Reads from the source and deciphers the bytes read in place.
    u32 read(void* buffer, u32 count) override;
    // Reads at once: the bytes must be there before they can be deciphered.
    u32 readAsync(void* buffer, u32 count) override { return read(buffer, count); }
    // Flushes the source and runs the key schedule again.
    void flush() override;
    void resize(u32 size) override {
        if (mpSource) mpSource->resize(size);
    }
    u32 getSize() const override { return mpSource ? mpSource->getSize() : 0; }
    u32 seek(s64 offset, s32 origin) override { return mpSource ? mpSource->seek(offset, origin) : 0; }
    void skip(s64 count) override {
        if (mpSource) mpSource->skip(count);
    }

    VxCipher& getCipher() { return mCipher; }

private:
    VxCipher mCipher;
    VxStream* mpSource;
};
