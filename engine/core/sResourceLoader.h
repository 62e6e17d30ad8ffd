#pragma once
// The resource manager's archive read-ahead: the state one parallel archive
// load shares between the thread that loads the archive (it reads the file
// into the ring) and the decompression workers (they inflate members
// straight out of the ring), and the stream through which a worker hands a
// member's bytes to the member's loader.
//
// Offsets are relative to the first member's data. The ring position of a
// byte is its offset modulo the ring size. The ring is filled in read
// blocks at block-aligned offsets, so a block never wraps; a new block is
// read only while the bytes from the lowest one still needed up to the read
// position stay two blocks short of the ring, so no read lands on bytes a
// worker may still be inflating. Members are inflated in record order of
// their data, which the archive keeps ascending.

#include <zlib.h>

#include <condition_variable>
#include <mutex>

#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"

// One member of the archive under way.
struct sResource::MemberRecord {
    static constexpr u32 FLAG_FINISHED = 0x1;
    static constexpr u32 FLAG_BY_WORKER = 0x2;  // a worker ran its load
    static constexpr u32 FLAG_POST_LOADED = 0x40000000;  // its postLoad ran (the loading thread's own bit)
    static constexpr u32 FLAG_POST_FAILED = 0x80000000;  // ... and returned false
    static constexpr u32 kWorkerShift = 2;  // the index of the worker that took it

    cResource* mpResource;
    u32 mOffset;
    u32 mSize;
    u32 mCompressedSize;
    u32 mConsumed;  // compressed bytes before the chunk its worker inflates now
    u32 mFlags;
    bool mCreated;  // the entry was made for this archive
    bool mShared;  // an earlier record of the archive holds the same resource
};

struct sResource::ReadAhead {
    std::mutex mLock;  // the counters and the records
    std::condition_variable mChanged;  // data arrived, a member finished, the cycle ended
    std::atomic<bool> mInUse{false};  // a cycle runs (beginArchive .. decompressArchive)
    VxStream* mpStream = nullptr;
    cResource* mpArchive = nullptr;
    u32 mArchiveSize = 0;
    u32 mTotalMemberSize = 0;
    u8* mpBuffer = nullptr;
    u32 mBufferSize = 0;
    u32 mLowestNeeded = 0;
    u32 mBytesRead = 0;
    u32 mEnd = 0;  // the data's end: the stream's size less the first member's offset
    u32 mMemberCount = 0;
    u32 mNextMember = 0;
    u32 mFirstUnfinished = 0;
    bool mAbort = false;  // no further member is taken; members waiting for data fail
    bool mReadFailed = false;  // the file delivered less than its size
    MemberRecord mMembers[kMemberRecordCount];

    // Every byte that will ever arrive has arrived (the lock is held).
    bool isReadDone() const { return mReadFailed || mBytesRead >= mEnd; }
};

// The stream a worker feeds a member's loader from: it inflates the
// member's compressed bytes chunk by chunk out of the ring, waiting for
// chunks that have not arrived yet. A stream whose data breaks off, fails
// to inflate, or does not inflate to exactly the member's size reports
// itself broken: reads stop short at that point, and the read that reaches
// the size comes back 0 when the data does not end there.
class sResource::DecompressStream final : public VxStream {
    VX_DTI_DECLARE(DecompressStream)

public:
    DecompressStream() = default;
    ~DecompressStream() override;
    DecompressStream(const DecompressStream&) = delete;
    DecompressStream& operator=(const DecompressStream&) = delete;

    // Starts inflating the member. False when zlib cannot be set up.
    bool open(ReadAhead* readAhead, MemberRecord* member);
    void close() override;

    bool isReadable() const override { return true; }
    u32 tell() const override { return mPosition; }
    u32 getSize() const override { return mLength; }
    u32 read(void* buffer, u32 count) override;
    bool isBroken() const { return mBroken; }
    // Inflates what the member's loader left unread: true when the data
    // inflated to exactly the member's size and its zlib stream ended there.
    bool finish();

private:
    // Inflates up to count bytes; the bytes made.
    u32 inflateInto(u8* out, u32 count);
    // The next chunk of compressed bytes as zlib's input; false when none
    // will come.
    bool fetchChunk();

    ReadAhead* mpReadAhead = nullptr;
    MemberRecord* mpMember = nullptr;
    u32 mPosition = 0;
    u32 mLength = 0;
    z_stream mZ = {};
    bool mOpen = false;
    u32 mChunk = 0;  // length of the chunk zlib reads from
    bool mEnded = false;
    bool mBroken = false;
};
