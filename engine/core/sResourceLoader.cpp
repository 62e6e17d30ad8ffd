// The resource manager's loading threads: the loader thread that serves the
// load queue, the decompression workers, the archive read-ahead they share
// and the stream a worker inflates a member through.

#include "engine/core/sResourceLoader.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

VX_DTI_DEFINE_NAMED(sResource::DecompressStream, "sResource::DecompressStream", VxStream, 0);

namespace {

constexpr u32 kLoaderIdealProcessor = 3;
constexpr u32 kPauseSleepMs = 10;
// A worker's done event is looked at this often while its thread may have
// ended without one.
constexpr u32 kWorkerPollMs = 20;
constexpr u32 kBlock = sResource::kReadBlockSize;

// The read-ahead whose members this thread is finishing (the loading
// thread inside finishMembers), else null.
thread_local sResource::ReadAhead* tFinishing = nullptr;

// Waits for the stream's read in flight; false when it came up short.
bool waitForSource(VxStream* stream) {
    if (VxFileStream* fileStream = stream->as<VxFileStream>()) {
        VxFile* file = fileStream->getFile();
        return file && file->wait();
    }
    stream->wait();
    return true;
}

}  // namespace

struct sResource::Worker {
    Worker() : mStart(false), mDone(false) {}
    sResource* mpOwner = nullptr;
    u32 mIndex = 0;
    platform::Thread mThread;
    platform::Event mStart;  // auto-reset
    platform::Event mDone;  // auto-reset
};

// ---- Threads ----

u32 sResource::decompressWorkerCount(u32 processors) {
    if (processors <= 1) return 1;
    const u32 count = processors - 1;
    return count > kMaxWorkers ? kMaxWorkers : count;
}

u32 sResource::getReadAheadSize() const { return mpReadAhead ? mpReadAhead->mBufferSize : 0; }

void sResource::startThreads(u32 readAheadSize, u32 workerCount) {
    if (mpLoaderThread) return;

    // The ring: whole read blocks, at least four (two are kept free).
    u64 size = (static_cast<u64>(readAheadSize) + kBlock - 1) / kBlock * kBlock;
    if (size < 4ull * kBlock) size = 4ull * kBlock;
    if (size > 0x40000000ull) size = 0x40000000ull;
    mpReadAhead = new ReadAhead;
    mpReadAhead->mpBuffer = static_cast<u8*>(DTI.getAllocator()->alloc(static_cast<u32>(size), 16));
    if (mpReadAhead->mpBuffer) {
        std::memset(mpReadAhead->mpBuffer, 0, static_cast<size_t>(size));
        mpReadAhead->mBufferSize = static_cast<u32>(size);
    }

    u32 workers = workerCount != 0 ? workerCount : decompressWorkerCount(platform::processorCount());
    if (workers > kMaxWorkers) workers = kMaxWorkers;
    if (!mpReadAhead->mpBuffer) workers = 0;  // archives then inflate on the loading thread

    mpLoaderThread = new platform::Thread;
    if (!mpLoaderThread->create(&sResource::loaderEntry, this, 0, "ResourceLoader", true)) {
        VxErrorHandler::fatal("sResource: cannot create the loader thread\n");
    }
    mpLoaderThread->setIdealProcessor(kLoaderIdealProcessor);
    for (u32 i = 0; i < workers; ++i) {
        Worker* worker = new Worker;
        worker->mpOwner = this;
        worker->mIndex = i;
        char name[32];
        std::snprintf(name, sizeof(name), "Decompress%u", i);
        if (!worker->mThread.create(&sResource::workerEntry, worker, 0, name, true)) {
            delete worker;
            break;
        }
        mpWorkers[mWorkerCount++] = worker;
    }
    mpLoaderThread->resume();
    for (u32 i = 0; i < mWorkerCount; ++i) mpWorkers[i]->mThread.resume();
}

void sResource::loaderEntry(void* self) { static_cast<sResource*>(self)->loaderThread(); }

void sResource::workerEntry(void* worker) {
    Worker* w = static_cast<Worker*>(worker);
    w->mpOwner->decompressThread(w->mIndex);
}

void sResource::abandonTable() {
    for (u32 b = 0; b < kBucketCount; ++b) {
        for (u32 i = 0; i < kBucketSlots; ++i) {
            if (mTable[b][i]) mTable[b][i]->addState(cResource::STATE_ABANDONED);
        }
    }
}

void sResource::stopThreads() {
    lock();
    const bool first = !mEndRequest.exchange(true);
    if (first && mpLoaderThread) abandonTable();
    unlock();

    if (mpReadAhead) {
        // An archive under way stops taking members.
        std::lock_guard<std::mutex> guard(mpReadAhead->mLock);
        if (mpReadAhead->mInUse.load(std::memory_order_acquire)) mpReadAhead->mAbort = true;
        mpReadAhead->mChanged.notify_all();
    }

    if (mpLoaderThread) {
        mLoadSemaphore.release();
        for (u32 i = 0; i < mWorkerCount; ++i) mpWorkers[i]->mStart.set();
        for (u32 i = 0; i < mWorkerCount; ++i) mpWorkers[i]->mThread.join();
        mpLoaderThread->join();
        delete mpLoaderThread;
        mpLoaderThread = nullptr;
        // An archive still under way on another thread ends (it was told to
        // abort) before the workers' records go.
        while (mpReadAhead && mpReadAhead->mInUse.load()) platform::sleepMs(1);
        for (u32 i = 0; i < mWorkerCount; ++i) {
            delete mpWorkers[i];
            mpWorkers[i] = nullptr;
        }
        mWorkerCount = 0;
    }
    // Whatever no loader served ends failed.
    abandonQueue();
}

void sResource::freeReadAhead() {
    if (!mpReadAhead) return;
    if (mpReadAhead->mpBuffer) DTI.getAllocator()->free(mpReadAhead->mpBuffer);
    delete mpReadAhead;
    mpReadAhead = nullptr;
}

void sResource::getCurrentLoad(char* path, u32* attr) {
    lock();
    if (path) std::memcpy(path, mCurrentPath, sizeof(mCurrentPath));
    if (attr) *attr = mCurrentAttr;
    unlock();
}

// ---- The loader thread ----

void sResource::loaderThread() {
    for (;;) {
        lock();
        const bool end = mEndRequest.load(std::memory_order_acquire) && mLoadQueueLength == 0;
        unlock();
        if (end) return;

        mLoadSemaphore.wait();
        while (mLoaderPaused.load(std::memory_order_acquire) && !mEndRequest.load(std::memory_order_acquire)) {
            platform::sleepMs(kPauseSleepMs);
        }

        bool empty = false;
        lock();
        cResource* resource = nullptr;
        if (mLoadQueueLength > 0) {
            resource = mLoadQueue[0];
            std::memmove(&mLoadQueue[0], &mLoadQueue[1], (mLoadQueueLength - 1) * sizeof(mLoadQueue[0]));
            mLoadQueue[--mLoadQueueLength] = nullptr;
            mLoaderBusy.store(true, std::memory_order_release);
            empty = mLoadQueueLength == 0;
        } else {
            mLoaderBusy.store(false, std::memory_order_release);
        }
        unlock();
        // One more pass once the queue ran empty, to clear the busy flag.
        if (empty) mLoadSemaphore.release();

        if (!resource) {
            platform::sleepMs(1);
            continue;
        }
        if (!resource->isLoaded()) {
            lock();
            std::memcpy(mCurrentPath, resource->mPath, sizeof(mCurrentPath));
            mCurrentAttr = resource->getAttr();
            unlock();
        }
        loadRequested(resource);
        lock();
        mCurrentPath[0] = '\0';
        mCurrentAttr = 0;
        unlock();
    }
}

// ---- The decompression workers ----

void sResource::decompressThread(u32 index) {
    Worker* worker = mpWorkers[index];
    ReadAhead& ra = *mpReadAhead;
    for (;;) {
        worker->mStart.wait();
        if (mEndRequest.load(std::memory_order_acquire)) {
            worker->mDone.set();  // a cycle started meanwhile does not wait for this worker
            return;
        }
        for (;;) {
            MemberRecord* member = nullptr;
            {
                std::unique_lock<std::mutex> lk(ra.mLock);
                while (!ra.mAbort && ra.mNextMember < ra.mMemberCount) {
                    MemberRecord& next = ra.mMembers[ra.mNextMember];
                    // Taken once its first bytes are in (or will never come).
                    if (next.mShared || next.mpResource->isLoaded() || next.mOffset < ra.mBytesRead ||
                        ra.isReadDone()) {
                        ++ra.mNextMember;
                        next.mFlags |= index << MemberRecord::kWorkerShift;
                        member = &next;
                        break;
                    }
                    ra.mChanged.wait(lk);
                }
            }
            if (!member) break;

            bool byWorker = false;
            cResource* resource = member->mpResource;
            if (!member->mShared && !resource->isLoaded()) {
                byWorker = true;
                bool loaded = false;
                if (member->mSize != 0) {
                    DecompressStream stream;
                    if (stream.open(&ra, member)) {
                        // The data must end at the member's size, however
                        // much of it the loader read.
                        loaded = resource->load(&stream) && stream.finish();
                        stream.close();
                    }
                }
                // The loaded bit follows with postLoad, on the loading thread.
                if (loaded)
                    resource->setTag(nextLoadTag());
                else
                    resource->addState(cResource::STATE_FAILED);
            }
            {
                std::lock_guard<std::mutex> guard(ra.mLock);
                member->mConsumed = member->mCompressedSize;
                member->mFlags |= MemberRecord::FLAG_FINISHED | (byWorker ? MemberRecord::FLAG_BY_WORKER : 0u);
            }
            ra.mChanged.notify_all();
        }
        worker->mDone.set();
    }
}

// ---- The archive read-ahead ----

bool sResource::beginArchive(VxStream* stream) {
    ReadAhead* ra = mpReadAhead;
    if (!stream || !ra) return false;
    // The cycle is claimed before the end request is looked at: stopThreads
    // sets that request first and then waits for claimed cycles to end.
    bool idle = false;
    if (!ra->mInUse.compare_exchange_strong(idle, true)) return false;
    if (mEndRequest.load() || mWorkerCount == 0) {
        ra->mInUse.store(false);
        return false;
    }
    std::lock_guard<std::mutex> guard(ra->mLock);
    ra->mpStream = stream;
    ra->mpArchive = nullptr;
    ra->mArchiveSize = 0;
    ra->mTotalMemberSize = 0;
    ra->mLowestNeeded = 0;
    ra->mBytesRead = 0;
    const u32 size = stream->getSize();
    const u32 here = stream->tell();
    ra->mEnd = size > here ? size - here : 0;
    ra->mMemberCount = 0;
    ra->mNextMember = 0;
    ra->mFirstUnfinished = 0;
    ra->mAbort = false;
    ra->mReadFailed = false;
    std::memset(ra->mMembers, 0, sizeof(ra->mMembers));
    return true;
}

void sResource::endArchive() {
    ReadAhead* ra = mpReadAhead;
    if (!ra) return;
    {
        std::lock_guard<std::mutex> guard(ra->mLock);
        // What this cycle made or loaded and did not finish stays no one's
        // pending entry.
        for (u32 i = 0; i < ra->mMemberCount; ++i) {
            MemberRecord& member = ra->mMembers[i];
            const bool ours = member.mCreated || (member.mFlags & MemberRecord::FLAG_BY_WORKER);
            if (ours && member.mpResource->isPending()) member.mpResource->addState(cResource::STATE_FAILED);
        }
        ra->mpArchive = nullptr;
        ra->mpStream = nullptr;
        ra->mMemberCount = 0;
        ra->mNextMember = 0;
    }
    ra->mInUse.store(false, std::memory_order_release);
}

cResource* sResource::addDeferredEntry(const char* path, const VxDTI* dti, u32 offset, u32 compressedSize, u32 size,
                                       u32 quality) {
    ReadAhead* ra = mpReadAhead;
    if (!ra || !ra->mInUse.load(std::memory_order_acquire)) return nullptr;
    {
        std::lock_guard<std::mutex> guard(ra->mLock);
        if (ra->mMemberCount >= kMemberRecordCount) return nullptr;
    }
    u64 key;
    if (!makeKey(dti, path, &key)) return nullptr;
    cResource* resource = findByKey(key);
    const bool created = resource == nullptr;
    if (!resource) resource = createEntry(dti, path, size, quality);
    if (!resource) return nullptr;

    std::lock_guard<std::mutex> guard(ra->mLock);
    bool shared = false;
    if (!created) {
        // The same member twice in one archive loads once.
        for (u32 i = 0; i < ra->mMemberCount && !shared; ++i) shared = ra->mMembers[i].mpResource == resource;
    }
    MemberRecord& record = ra->mMembers[ra->mMemberCount++];
    record.mpResource = resource;
    record.mOffset = offset;
    record.mSize = size;
    record.mCompressedSize = compressedSize;
    record.mConsumed = 0;
    record.mFlags = 0;
    record.mCreated = created;
    record.mShared = shared;
    return resource;
}

// The loading thread's side of one parallel archive load: it reads the
// archive into the ring a block at a time while the workers inflate the
// members out of it, then waits for the workers and finishes the members.
struct sResource::ArchiveFeed {
    // What one look at the shared state decided.
    struct Step {
        bool finished;  // every member is done, or the cycle failed
        bool readMore;  // the ring has room for another block
        u32 lowest;  // the lowest offset a member still needs
    };

    ArchiveFeed(sResource& owner, ReadAhead& ra, cResource* archive)
        : mOwner(owner), mRa(ra), mpStream(ra.mpStream), mpArchive(archive), mRingSize(ra.mBufferSize) {}

    // Hands the archive to the cycle and wakes the workers.
    void start(bool result) {
        {
            std::lock_guard<std::mutex> guard(mRa.mLock);
            mRa.mpArchive = mpArchive;
            mRa.mArchiveSize = mpArchive ? mpArchive->getSize() : 0;
            u64 total = 0;
            for (u32 i = 0; i < mRa.mMemberCount; ++i) total += mRa.mMembers[i].mSize;
            mRa.mTotalMemberSize = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(total);
            if (!result) mRa.mAbort = true;
        }
        for (u32 i = 0; i < mOwner.mWorkerCount; ++i) {
            mOwner.mpWorkers[i]->mDone.reset();
            mOwner.mpWorkers[i]->mStart.set();
        }
    }

    // Starts the read of the next block into the ring.
    void issueRead() {
        const u32 left = mRa.mEnd - mBytesRead;
        mAsked = left < kBlock ? left : kBlock;
        mGot = mpStream->readAsync(mRa.mpBuffer + mBytesRead % mRingSize, mAsked);
        mIssued = true;
    }

    // Waits for the read in flight, then, under the lock, counts its bytes,
    // moves past the finished members and decides what comes next. result
    // turns false when a member failed or the cycle was stopped.
    Step settle(bool& result) {
        const bool readOk = !mIssued || waitForSource(mpStream);
        Step step;
        {
            std::lock_guard<std::mutex> guard(mRa.mLock);
            if (mIssued) {
                if (!readOk || mGot != mAsked) {
                    mRa.mReadFailed = true;
                } else {
                    mRa.mBytesRead += mGot;
                    mBytesRead = mRa.mBytesRead;
                }
            }
            if ((mpArchive && (mpArchive->getState() & cResource::STATE_ABANDONED)) ||
                mOwner.mEndRequest.load(std::memory_order_acquire) || mRa.mReadFailed) {
                mRa.mAbort = true;
            }
            while (mRa.mFirstUnfinished < mRa.mMemberCount &&
                   (mRa.mMembers[mRa.mFirstUnfinished].mFlags & MemberRecord::FLAG_FINISHED)) {
                if (mRa.mMembers[mRa.mFirstUnfinished].mpResource->isFailed()) result = false;
                ++mRa.mFirstUnfinished;
            }
            if (mRa.mFirstUnfinished < mRa.mMemberCount) {
                const MemberRecord& first = mRa.mMembers[mRa.mFirstUnfinished];
                step.lowest = first.mOffset + first.mConsumed;
            } else {
                step.lowest = mRa.mEnd;
            }
            mRa.mLowestNeeded = step.lowest;
            const bool takenFinished = mRa.mFirstUnfinished >= mRa.mNextMember;
            if (mRa.mAbort && takenFinished) result = false;
            // A failed cycle stops: members under way give up on data that
            // no longer comes, and no further one is taken.
            if (!result) mRa.mAbort = true;
            step.finished = !result || mRa.mFirstUnfinished >= mRa.mMemberCount;
            const u32 inUse = mBytesRead > step.lowest ? mBytesRead - step.lowest : 0;
            step.readMore = !mRa.mAbort && !mRa.isReadDone() && inUse < mRingSize - 2 * kBlock;
        }
        mRa.mChanged.notify_all();
        mIssued = false;
        return step;
    }

    // Passes over data nobody needs (refused members), then reads the next
    // block if any is left.
    void readNext(u32 lowest) {
        if (mBytesRead < lowest) {
            const u32 skip = (lowest - mBytesRead) / kBlock * kBlock;
            if (skip != 0) {
                mpStream->skip(skip);
                std::lock_guard<std::mutex> guard(mRa.mLock);
                mRa.mBytesRead += skip;
                mBytesRead = mRa.mBytesRead;
            }
        }
        if (mBytesRead < mRa.mEnd) issueRead();
    }

    // Until a member finishes or data is wanted (at most a millisecond).
    void idle() {
        std::unique_lock<std::mutex> lk(mRa.mLock);
        mRa.mChanged.wait_for(lk, std::chrono::milliseconds(1));
    }

    void waitForWorkers() {
        for (u32 i = 0; i < mOwner.mWorkerCount; ++i) {
            Worker* worker = mOwner.mpWorkers[i];
            while (!worker->mDone.wait(kWorkerPollMs)) {
                if (worker->mThread.hasExited()) break;
            }
        }
    }

    // The members' own finishing steps, in record order: false at the
    // first that fails. A member that an earlier member's postLoad asks
    // for is finished then (finishIfPending), so that a model finds the
    // materials stored after it in its archive.
    bool finishMembers() {
        tFinishing = &mRa;
        bool ok = true;
        for (u32 i = 0; i < mRa.mMemberCount && ok; ++i) ok = finishMember(mRa.mMembers[i]);
        tFinishing = nullptr;
        return ok;
    }

    // One member's postLoad and loaded bit, once.
    static bool finishMember(MemberRecord& member) {
        if (!(member.mFlags & MemberRecord::FLAG_BY_WORKER)) return true;
        if (member.mFlags & MemberRecord::FLAG_POST_LOADED) return !(member.mFlags & MemberRecord::FLAG_POST_FAILED);
        // Marked first: a member asking for itself is not finished twice.
        member.mFlags |= MemberRecord::FLAG_POST_LOADED;
        if (!member.mpResource->postLoad()) {
            member.mFlags |= MemberRecord::FLAG_POST_FAILED;
            return false;
        }
        member.mpResource->addState(cResource::STATE_LOADED);
        return true;
    }

    sResource& mOwner;
    ReadAhead& mRa;
    VxStream* mpStream;
    cResource* mpArchive;
    const u32 mRingSize;
    u32 mBytesRead = 0;  // the loading thread's own copy of mRa.mBytesRead
    u32 mAsked = 0;
    u32 mGot = 0;
    bool mIssued = false;
};

void sResource::finishIfPending(cResource* resource) {
    ReadAhead* ra = tFinishing;
    if (!ra || resource->isLoaded()) return;
    // The workers are done: the records no longer change under the lock.
    for (u32 i = 0; i < ra->mMemberCount; ++i) {
        MemberRecord& member = ra->mMembers[i];
        if (member.mpResource != resource) continue;
        // A failure shows when finishMembers reaches the member.
        ArchiveFeed::finishMember(member);
        return;
    }
}

bool sResource::decompressArchive(cResource* archive) {
    ReadAhead* pra = mpReadAhead;
    if (!pra || !pra->mInUse.load(std::memory_order_acquire)) return false;
    ArchiveFeed feed(*this, *pra, archive);
    bool result = archive != nullptr && feed.mpStream != nullptr;
    feed.start(result);
    if (result && pra->mEnd > 0) feed.issueRead();
    for (;;) {
        const ArchiveFeed::Step step = feed.settle(result);
        if (step.finished) break;
        if (step.readMore)
            feed.readNext(step.lowest);
        else
            feed.idle();
    }
    feed.waitForWorkers();
    if (result) result = feed.finishMembers();
    endArchive();
    return result;
}

// ---- The stream a worker inflates through ----

sResource::DecompressStream::~DecompressStream() { close(); }

bool sResource::DecompressStream::open(ReadAhead* readAhead, MemberRecord* member) {
    close();
    if (!readAhead || !member) return false;
    mpReadAhead = readAhead;
    mpMember = member;
    mPosition = 0;
    mLength = member->mSize;
    mChunk = 0;
    mEnded = false;
    mBroken = false;
    mZ = {};
    if (inflateInit(&mZ) != Z_OK) return false;
    mOpen = true;
    return true;
}

void sResource::DecompressStream::close() {
    if (mOpen) inflateEnd(&mZ);
    mOpen = false;
}

u32 sResource::DecompressStream::read(void* buffer, u32 count) {
    if (!mOpen || count == 0 || mPosition >= mLength || mBroken) return 0;
    if (count > mLength - mPosition) count = mLength - mPosition;
    const u32 made = inflateInto(static_cast<u8*>(buffer), count);
    mPosition += made;
    if (made < count) {
        mBroken = true;
        return made;
    }
    if (mPosition == mLength && !mEnded) {
        // The data must end exactly at the member's size.
        u8 extra;
        if (inflateInto(&extra, 1) != 0 || !mEnded) {
            mBroken = true;
            return 0;
        }
    }
    return made;
}

bool sResource::DecompressStream::finish() {
    if (!mOpen) return false;
    // Read through: the read that reaches the size checks that the data ends there.
    skip(mLength - mPosition);
    return !mBroken && mEnded;
}

u32 sResource::DecompressStream::inflateInto(u8* out, u32 count) {
    mZ.next_out = out;
    mZ.avail_out = count;
    while (mZ.avail_out > 0 && !mEnded) {
        if (mZ.avail_in == 0 && !fetchChunk()) {
            mBroken = true;
            break;
        }
        const int ret = inflate(&mZ, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            mEnded = true;
        } else if (ret != Z_OK) {
            mBroken = true;
            break;
        }
    }
    return count - mZ.avail_out;
}

bool sResource::DecompressStream::fetchChunk() {
    ReadAhead& ra = *mpReadAhead;
    MemberRecord& member = *mpMember;
    std::unique_lock<std::mutex> lk(ra.mLock);
    if (mChunk != 0) {
        // zlib has taken the whole previous chunk.
        member.mConsumed += mChunk;
        mChunk = 0;
        ra.mChanged.notify_all();
    }
    const u32 left = member.mCompressedSize - member.mConsumed;
    if (left == 0) return false;
    const u32 start = member.mOffset + member.mConsumed;
    u32 length = left < kBlock ? left : kBlock;
    const u32 at = start % ra.mBufferSize;
    if (at + length > ra.mBufferSize) length = ra.mBufferSize - at;  // the rest follows from the ring's start
    const u64 end = static_cast<u64>(start) + length;
    while (ra.mBytesRead < end) {
        if (ra.mAbort || ra.isReadDone()) return false;
        ra.mChanged.wait(lk);
    }
    mZ.next_in = ra.mpBuffer + at;
    mZ.avail_in = length;
    mChunk = length;
    return true;
}
