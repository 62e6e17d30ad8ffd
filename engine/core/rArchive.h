#pragma once
// Archive files (extension "arc", under the native folder): many resources
// packed as zlib streams, each under its path and class. Loading an archive
// enters every member in the resource manager's table as a resource of its
// own; the archive keeps one reference to each and gives them back when it
// is unloaded or deleted.
//
// File layout, little-endian:
//   0  u32 magic: "ARC\0" plain, "ARCC" enciphered, "ARCS" references
//   4  u16 version 7
//   6  u16 entry count n
//   8  n entries of 80 bytes ("ARC\0", "ARCC") or n keys of 8 bytes ("ARCS")
//   then the members' zlib streams at the offsets the entries give.
// Entry: char[64] path (NUL-terminated, without extension), u32 class
// identifier, u32 compressed size, u32 uncompressed size in bits 0-28 with
// the quality in bits 29-31, u32 offset of the data from the file's start.
// Key: u32 path hash, u32 class identifier (the member's resource key, low
// half first).
//
// Archive files are outside input. The whole entry table is checked before
// anything is entered: a path not terminated within its field, empty, or
// leaving the resource folders, data outside the file or overlapping the
// table, a size that no zlib stream of that length can inflate to, or a
// member that is the archive itself fail the load, and so does a member
// that does not inflate to exactly its size, whatever its loader read of it
// (the archive then gives back every member it took). Enciphered archives are read only when an approval
// hook is installed and accepts them; none is in this system.
//
// Members inflate one after the other on the loading thread through
// rArchive::DecompressStream, or, when the archive comes through the
// loader thread's asynchronous stream, in parallel on the manager's
// decompression workers (sResource::beginArchive .. decompressArchive).

#include "engine/core/VxStream.h"
#include "engine/core/cResource.h"

struct z_stream_s;

class rArchive : public cResource {
    VX_DTI_DECLARE(rArchive)

public:
    class DecompressStream;

    static constexpr u32 MAGIC_ARC = 0x00435241;  // "ARC\0"
    static constexpr u32 MAGIC_ARCC = 0x43435241;  // "ARCC"
    static constexpr u32 MAGIC_ARCS = 0x53435241;  // "ARCS"
    static constexpr u16 kVersion = 7;
    static constexpr u32 kHeaderSize = 8;
    static constexpr u32 kEntrySize = 80;
    static constexpr u32 kKeySize = 8;
    static constexpr u32 kPathFieldSize = 64;
    static constexpr u32 kSizeMask = 0x1FFFFFFFu;  // bits 0-28 of the size word
    static constexpr u32 kQualityShift = 29;
    // No zlib stream inflates to more than this many bytes per input byte.
    static constexpr u32 kMaxInflateRatio = 1032;
    // Archives inside archives load to at most this depth.
    static constexpr u32 kMaxNesting = 8;
    // Room the approval hook gets for the key text (terminated by the archive).
    static constexpr u32 kKeyBufferSize = 256;

    // The entry filter: asked for every member; null accepts every entry.
    using EntryFilter = bool (*)(const char* archivePath, const VxDTI* dti, const char* entryPath, void* user);
    // The approval of an enciphered archive: fills the cipher's key text
    // into the buffer and answers whether the archive may be read.
    using ApprovalHook = bool (*)(char* keyBuffer, u32 size, rArchive* archive);

    rArchive();
    // Unloads first.
    ~rArchive() override;

    // ResourceNum, TotalSize, mElapsedTime, Resources.
    void registerProperties(VxPropertyList* list) override;

    const char* getExtension() const override { return "arc"; }
    bool load(VxStream* stream) override;
    // Releases every member and forgets the entry table.
    void unload() override;

    u32 getResourceNum() const { return mMemberCount; }
    // The member of an entry; null for refused entries, missing references
    // and out-of-range indices. The archive keeps its reference.
    cResource* getResource(u32 index) const;
    // The sizes of the present members; a member that is itself an archive
    // counts 8 + 8 per member.
    u32 getTotalSize() const;
    // The sum of the entries' uncompressed sizes.
    u32 getEntrySize() const { return mEntrySize; }
    // Uncompressed bytes the one-after-the-other load went through.
    u32 getLoadedSize() const { return mLoadedSize; }
    bool isEnciphered() const { return mEnciphered; }

    // Member quality: entry quality + archive quality - 2, within 0..4.
    static u32 memberQuality(u32 entryQuality, u32 archiveQuality);

    static void setEntryFilter(EntryFilter filter, void* user);
    static void setApprovalHook(ApprovalHook hook);
    static bool acceptEntry(const char* archivePath, const VxDTI* dti, const char* entryPath);

    f32 mElapsedTime = 0.0f;

private:
    struct Entry;

    bool loadFrom(VxStream* stream, u32 fileSize);
    bool loadReferences(VxStream* stream, u32 count, u32 fileSize);
    // Reads and checks the entry table; false for a table that must not be
    // entered.
    bool readEntries(VxStream* stream, u32 count, u32 fileSize, Entry* entries);
    bool loadSequential(VxStream* source, const Entry* entries, u32 count);
    // 1: loaded, 0: failed, -1: the parallel load is not available.
    int loadParallel(VxStream* source, const Entry* entries, u32 count);
    bool allocateMembers(u32 count);
    cResource* getMember(u32 index) { return getResource(index); }

    cResource** mppMembers = nullptr;
    u32 mMemberCount = 0;
    u32 mEntrySize = 0;
    u32 mLoadedSize = 0;
    bool mEnciphered = false;
};

// Inflates one member after another from the archive's stream. The source
// is read in 128 KB blocks at multiples of 128 KB in the file through two
// buffers: while zlib takes one block, the next is read ahead into the
// other, and consecutive members that share a block read it once. Reads
// report a broken member the way sResource::DecompressStream does.
class rArchive::DecompressStream final : public VxStream {
    VX_DTI_DECLARE(DecompressStream)

public:
    static constexpr u32 kBlockSize = 0x20000;

    DecompressStream() = default;
    ~DecompressStream() override;
    DecompressStream(const DecompressStream&) = delete;
    DecompressStream& operator=(const DecompressStream&) = delete;

    // Takes the buffers; the source must be seekable. False when memory runs out.
    bool attach(VxStream* source);
    // Starts a member: its data offset in the file, compressed and uncompressed sizes.
    bool open(u32 offset, u32 compressedSize, u32 size);
    // Ends the member, then flushes the source.
    void close() override;

    bool isReadable() const override { return true; }
    u32 tell() const override { return mPosition; }
    u32 getSize() const override { return mSize; }
    u32 read(void* buffer, u32 count) override;
    bool isBroken() const { return mBroken; }
    // Inflates what the member's loader left unread: true when the data
    // inflated to exactly the member's size and its zlib stream ended there.
    bool finish();

private:
    u32 inflateInto(u8* out, u32 count);
    // Feeds zlib the member's bytes from buffer `index` at `inBlock`, then
    // reads the following block ahead into the other buffer.
    bool handOut(u32 index, u32 inBlock);
    // The block into buffer `index`, at once.
    bool fill(u32 index, u32 block);
    bool waitPending();
    bool nextInput();
    void release();

    VxStream* mpSource = nullptr;
    u32 mPosition = 0;
    u32 mSourceSize = 0;
    u32 mDataOffset = 0;
    u32 mCompressedSize = 0;
    u32 mSize = 0;
    u32 mFed = 0;  // compressed bytes handed to zlib
    u8* mpBuffers[2] = {};
    u32 mFilled[2] = {};
    s64 mBlock[2] = {-1, -1};  // the block each buffer holds (or is reading)
    s32 mPending = -1;  // the buffer with a read in flight
    u32 mCurrent = 0;  // the buffer zlib reads from
    z_stream_s* mpZ = nullptr;
    bool mOpen = false;
    bool mStarted = false;
    bool mEnded = false;
    bool mBroken = false;
};
