/*
 * Loads a bundle of resources from one stream and holds a reference to each member until unload.
 * After the header, loadFrom branches: a reference archive only looks up keys in the resource
 * manager, while the others read an entry table, through a cipher if the magic asks for it, and
 * then create the members. That runs through the manager's parallel path when the stream is
 * asynchronous and the entries suit it, or one by one through DecompressStream, which inflates
 * from two alternating block buffers. Failures travel back to load, which calls unload to release
 * what was already entered.
 */
#include "engine/core/rArchive.h"

#include <zlib.h>

#include <cstring>
#include <optional>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxCipherStream.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"

VX_DTI_DEFINE(rArchive, cResource, 0);

namespace {

constexpr u32 kArchiveTemporaryCategory = 5;
// Entries are read in pieces of this many.
constexpr u32 kEntryBatch = 64;

rArchive::EntryFilter sEntryFilter = nullptr;
void* sEntryFilterUser = nullptr;
rArchive::ApprovalHook sApprovalHook = nullptr;

// Archives being loaded on this thread, outermost first.
thread_local u32 tNesting = 0;

VxAllocator* scratch() { return getCategoryAllocator(kArchiveTemporaryCategory); }

// A block of scratch memory for the length of one load.
class ScratchBlock {
public:
    // Size 0 and sizes beyond 32 bits leave the pointer null, just as a failed allocation does, so
    // callers test get() before use.
    explicit ScratchBlock(u64 size) {
        if (size != 0 && size <= 0xFFFFFFFFull) mpData = scratch()->alloc(static_cast<u32>(size), 16);
    }
    ~ScratchBlock() {
        if (mpData) scratch()->free(mpData);
    }
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    void* get() const { return mpData; }

private:
    void* mpData = nullptr;
};

}  // namespace

// One parsed row of the entry table. It lives in raw scratch memory where no constructor runs, so
// readEntries must assign each field.
struct rArchive::Entry {
    char mPath[kPathFieldSize];
    const VxDTI* mpDTI;  // null: no concrete resource class has the identifier
    u32 mCompressedSize;
    u32 mSize;
    u32 mQuality;
    u32 mOffset;
    bool mAccepted;
};

// ---- The archive ----

rArchive::rArchive() { mAttr = ATTR_NATIVE; }

rArchive::~rArchive() { rArchive::unload(); }

void rArchive::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    constexpr u32 kView = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_U32, &rArchive::getResourceNum>(this, "ResourceNum", kView);
    list->addAccessor<VX_TYPE_U32, &rArchive::getTotalSize>(this, "TotalSize", kView);
    list->addMember<VX_TYPE_F32>(this, "mElapsedTime", &mElapsedTime, kView);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &rArchive::getResource, nullptr, &rArchive::getResourceNum>(
        this, "Resources", kView);
}

// Null covers an index out of range, a missing table, and a slot whose member was filtered out or,
// in a reference archive, not found.
cResource* rArchive::getResource(u32 index) const {
    return mppMembers && index < mMemberCount ? mppMembers[index] : nullptr;
}

u32 rArchive::getTotalSize() const {
    u64 total = 0;
    for (u32 i = 0; i < mMemberCount; ++i) {
        const cResource* member = mppMembers ? mppMembers[i] : nullptr;
        if (!member) continue;
        // An inner archive counts only as a table, 8 bytes plus 8 per member, so 3 members add 32;
        // the sizes of its members are not added.
        if (const rArchive* inner = const_cast<cResource*>(member)->as<rArchive>()) {
            total += 8ull + 8ull * inner->getResourceNum();
        } else {
            total += member->getSize();
        }
    }
    return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(total);
}

u32 rArchive::memberQuality(u32 entryQuality, u32 archiveQuality) {
    // 2 is the neutral level on either side: entry 1 in an archive of quality 2 stays 1, while
    // entry 0 in one of quality 1 gives -1 and is raised to 0. The arithmetic is signed for that
    // negative step.
    const s32 quality = static_cast<s32>(entryQuality) + static_cast<s32>(archiveQuality) - 2;
    return quality < 0 ? 0u : quality > static_cast<s32>(kMaxQuality) ? kMaxQuality : static_cast<u32>(quality);
}

void rArchive::setEntryFilter(EntryFilter filter, void* user) {
    sEntryFilter = filter;
    sEntryFilterUser = user;
}

void rArchive::setApprovalHook(ApprovalHook hook) { sApprovalHook = hook; }

bool rArchive::acceptEntry(const char* archivePath, const VxDTI* dti, const char* entryPath) {
    // Both the filter and its user pointer must be set; with a null user the filter is not asked
    // and the entry is accepted.
    if (!sEntryFilter || !sEntryFilterUser) return true;
    return sEntryFilter(archivePath, dti, entryPath, sEntryFilterUser);
}

bool rArchive::allocateMembers(u32 count) {
    if (count == 0) return true;
    // The allocator takes a 32-bit size: a table that would not fit is refused.
    if (count > 0xFFFFFFFFu / sizeof(cResource*)) return false;
    mppMembers = static_cast<cResource**>(DTI.getAllocator()->alloc(static_cast<u32>(count * sizeof(cResource*)), 16));
    if (!mppMembers) return false;
    // Cleared slots let unload run after a load that stopped halfway: it releases only what was
    // entered.
    std::memset(mppMembers, 0, count * sizeof(cResource*));
    mMemberCount = count;
    return true;
}

// Drops one reference per filled slot, then frees the table and resets the sizes. A repeated call
// changes nothing, which matters because it runs before each load, after a failed one and from the
// destructor.
void rArchive::unload() {
    if (mppMembers) {
        for (u32 i = 0; i < mMemberCount; ++i) {
            if (mppMembers[i]) mppMembers[i]->release();
            mppMembers[i] = nullptr;
        }
        DTI.getAllocator()->free(mppMembers);
        mppMembers = nullptr;
    }
    mMemberCount = 0;
    mEntrySize = 0;
    mLoadedSize = 0;
    mEnciphered = false;
}

bool rArchive::load(VxStream* stream) {
    unload();
    // The limit bounds the recursion when a member is itself an archive and comes back into load
    // on the same thread. This return stands before the increment, so the count stays paired with
    // the decrement below.
    if (!stream || !sResource::getInstance() || tNesting >= kMaxNesting) return false;
    ++tNesting;
    bool ok = false;
    if (stream->isSeekable()) {
        ok = loadFrom(stream, stream->getSize());
    } else {
        // The member stream of an outer archive reads forward only: the
        // archive is taken in whole first.
        const u32 size = stream->getSize();
        ScratchBlock block(size);
        if (block.get() && stream->read(block.get(), size) == size) {
            VxMemoryStream memory(block.get(), size, VxMemoryStream::FLAG_READ);
            ok = loadFrom(&memory, size);
        }
    }
    --tNesting;
    if (!ok) unload();
    return ok;
}

bool rArchive::loadFrom(VxStream* stream, u32 fileSize) {
    u8 header[kHeaderSize];
    if (stream->read(header, kHeaderSize) != kHeaderSize) return false;
    // The header is read directly from the stream, never through the cipher: 4 bytes of magic, 2
    // of version, 2 of member count. The count therefore cannot pass 65535.
    const u32 magic = readLE32(header);
    const u32 count = readLE16(header + 6);
    if (readLE16(header + 4) != kVersion) return false;
    if (magic == MAGIC_ARCS) return loadReferences(stream, count, fileSize);
    if (magic != MAGIC_ARC && magic != MAGIC_ARCC) return false;

    mEnciphered = magic == MAGIC_ARCC;
    // The table and the data are read through source. For MAGIC_ARCC it points into cipher, which
    // is declared at this level so that it outlives the loader calls below.
    VxStream* source = stream;
    std::optional<VxArchiveCipherReader> cipher;
    if (mEnciphered) {
        char key[kKeyBufferSize] = {};
        // The hook supplies the key and may refuse. A refusal or a missing hook marks the archive
        // as abandoned, unlike the format errors, which only return false.
        if (!sApprovalHook || !sApprovalHook(key, sizeof(key), this)) {
            addState(STATE_ABANDONED);
            return false;
        }
        key[sizeof(key) - 1] = '\0';
        cipher.emplace(stream, key);
        source = &*cipher;
    }

    // Checked before the tables are allocated, so that a short file cannot ask for a large one.
    if (kHeaderSize + static_cast<u64>(count) * kEntrySize > fileSize) return false;
    ScratchBlock table(static_cast<u64>(count) * sizeof(Entry));
    if (count != 0 && !table.get()) return false;
    Entry* entries = static_cast<Entry*>(table.get());
    if (!readEntries(source, count, fileSize, entries)) return false;
    if (!allocateMembers(count)) return false;
    u64 total = 0;
    // Filtered entries count as well; loadSequential adds them to mLoadedSize too, so both sums
    // cover the same entries.
    for (u32 i = 0; i < count; ++i) total += entries[i].mSize;
    mEntrySize = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(total);

    if (!(getAttr() & ATTR_BACKGROUND) && stream->isAsync()) {
        const int parallel = loadParallel(source, entries, count);
        if (parallel >= 0) return parallel == 1;
    }
    return loadSequential(source, entries, count);
}

bool rArchive::readEntries(VxStream* stream, u32 count, u32 fileSize, Entry* entries) {
    const u64 tableEnd = kHeaderSize + static_cast<u64>(count) * kEntrySize;
    u8 raw[kEntryBatch * kEntrySize];
    for (u32 first = 0; first < count; first += kEntryBatch) {
        const u32 batch = count - first < kEntryBatch ? count - first : kEntryBatch;
        if (stream->read(raw, batch * kEntrySize) != batch * kEntrySize) return false;
        for (u32 k = 0; k < batch; ++k) {
            const u8* p = raw + k * kEntrySize;
            Entry& entry = entries[first + k];
            // The path must be non-empty and end inside its field; without a terminator the string
            // calls below would run on past it.
            const void* end = std::memchr(p, 0, kPathFieldSize);
            if (!end || end == p) return false;
            std::memcpy(entry.mPath, p, kPathFieldSize);
            char normalized[kPathSize];
            if (!sResource::normalizePath(normalized, entry.mPath) || !VxFile::isContainedPath(normalized)) {
                return false;
            }
            const u32 classId = readLE32(p + 64);
            entry.mCompressedSize = readLE32(p + 68);
            const u32 sizeWord = readLE32(p + 72);
            entry.mSize = sizeWord & kSizeMask;
            entry.mQuality = sizeWord >> kQualityShift;
            entry.mOffset = readLE32(p + 76);
            if (entry.mOffset < tableEnd) return false;
            // Widened to 64 bits because offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass.
            if (static_cast<u64>(entry.mOffset) + entry.mCompressedSize > fileSize) return false;
            // Bounds the stated output by the input, so a small entry cannot announce a huge
            // member; an entry with no compressed data must state size 0.
            if (static_cast<u64>(entry.mSize) > static_cast<u64>(entry.mCompressedSize) * kMaxInflateRatio) {
                return false;
            }
            const VxDTI* dti = VxDTI::findById(classId);
            // An unknown, unrelated or abstract class is no error yet: loadSequential refuses the
            // archive for it, while loadParallel passes over the entry.
            if (dti && (!dti->isKindOf(&cResource::DTI) || dti->isAbstract())) dti = nullptr;
            entry.mpDTI = dti;
            if (dti == &rArchive::DTI) {
                // An archive that holds itself would never be let go.
                u64 key;
                if (sResource::makeKey(dti, entry.mPath, &key) && key == mID) return false;
            }
            entry.mAccepted = dti ? acceptEntry(mPath, dti, entry.mPath) : true;
        }
    }
    return true;
}

bool rArchive::loadReferences(VxStream* stream, u32 count, u32 fileSize) {
    if (kHeaderSize + static_cast<u64>(count) * kKeySize > fileSize) return false;
    if (!allocateMembers(count)) return false;
    sResource* manager = sResource::getInstance();
    u8 raw[kEntryBatch * kKeySize];
    for (u32 first = 0; first < count; first += kEntryBatch) {
        const u32 batch = count - first < kEntryBatch ? count - first : kEntryBatch;
        if (stream->read(raw, batch * kKeySize) != batch * kKeySize) return false;
        for (u32 k = 0; k < batch; ++k) {
            const u64 key = readLE32(raw + k * kKeySize) | (static_cast<u64>(readLE32(raw + k * kKeySize + 4)) << 32);
            if (key == mID) continue;  // the archive itself is no member of its own
            // findByKey hands over a reference, which the table keeps or the filter branch gives
            // back. A key that is not found leaves a null slot and the archive still loads, since
            // nothing is created here.
            cResource* member = manager->findByKey(key);
            if (member && !acceptEntry(mPath, member->getDTI(), member->mPath)) {
                member->release();
                member = nullptr;
            }
            mppMembers[first + k] = member;
        }
    }
    return true;
}

bool rArchive::loadSequential(VxStream* source, const Entry* entries, u32 count) {
    // An entry without a class fails the archive before anything is entered.
    for (u32 i = 0; i < count; ++i) {
        if (!entries[i].mpDTI) return false;
    }
    if (count == 0) return true;
    sResource* manager = sResource::getInstance();
    DecompressStream stream;
    if (!stream.attach(source)) return false;
    for (u32 i = 0; i < count; ++i) {
        if (getState() & STATE_ABANDONED) return false;
        const Entry& entry = entries[i];
        if (!entry.mAccepted) {
            mLoadedSize += entry.mSize;
            continue;
        }
        if (!stream.open(entry.mOffset, entry.mCompressedSize, entry.mSize)) return false;
        // A member that is in the table already is not loaded from here
        // (as on the workers).
        u64 key = 0;
        // The reference to known is held across createFromStream, so a new member cannot turn up
        // at the same address. If the pointers match, the member was there before and its data
        // here need not be read to the end.
        cResource* known = sResource::makeKey(entry.mpDTI, entry.mPath, &key) ? manager->findByKey(key) : nullptr;
        cResource* member =
            manager->createFromStream(&stream, entry.mpDTI, entry.mPath, memberQuality(entry.mQuality, getQuality()));
        if (known) known->release();
        // A loader that reads only what its own format needs leaves the
        // rest: the data must still end exactly at the stated size.
        const bool broken = member && member != known && !stream.finish();
        stream.close();
        mLoadedSize += entry.mSize;
        if (!member) return false;
        // Stored before the test for broken data, so that unload releases the member in that case
        // too.
        mppMembers[i] = member;
        if (broken) {
            // Its loader took what the data gave: no one else may have it.
            member->addState(STATE_FAILED);
            return false;
        }
    }
    return true;
}

// Returns 1 for success, 0 for failure and -1 when the archive does not suit this path. Each -1
// comes before the first member is added, so loadFrom can still start the sequential loader with
// an empty table.
int rArchive::loadParallel(VxStream* source, const Entry* entries, u32 count) {
    // The read-ahead takes members in the order of their data.
    u32 taken = 0;
    u64 previousEnd = 0;
    u32 base = 0;
    for (u32 i = 0; i < count; ++i) {
        const Entry& entry = entries[i];
        if (!entry.mpDTI || !entry.mAccepted) continue;
        if (taken == 0) base = entry.mOffset;
        // Data must rise without overlap: after an entry at 4096 with 100 bytes the next may start
        // at 4196, but one at 4100 sends the archive to the sequential loader, which seeks for
        // each entry.
        if (entry.mOffset < previousEnd) return -1;
        previousEnd = static_cast<u64>(entry.mOffset) + entry.mCompressedSize;
        ++taken;
    }
    if (taken > sResource::kMemberRecordCount) return -1;
    sResource* manager = sResource::getInstance();
    // Entries are handed to the manager with offsets relative to base, the start of the first
    // accepted one, so the source must stand there before beginArchive.
    if (source->seek(base, VxStream::ORIGIN_BEGIN) != base) return -1;
    if (!manager->beginArchive(source)) return -1;

    for (u32 i = 0; i < count; ++i) {
        const Entry& entry = entries[i];
        if (!entry.mpDTI || !entry.mAccepted) continue;
        cResource* member =
            manager->addDeferredEntry(entry.mPath, entry.mpDTI, entry.mOffset - base, entry.mCompressedSize,
                                      entry.mSize, memberQuality(entry.mQuality, getQuality()));
        if (!member) {
            manager->endArchive();
            return 0;
        }
        mppMembers[i] = member;
    }
    return manager->decompressArchive(this) ? 1 : 0;
}

// ---- The one-after-the-other decompress stream ----

VX_DTI_DEFINE_NAMED(rArchive::DecompressStream, "rArchive::DecompressStream", VxStream, 0);

rArchive::DecompressStream::~DecompressStream() { release(); }

// Keeps source without owning it, so source must outlive this stream or its release. A
// half-finished allocation is undone by release, which frees only non-null pointers.
bool rArchive::DecompressStream::attach(VxStream* source) {
    release();
    if (!source) return false;
    for (u8*& buffer : mpBuffers) {
        buffer = static_cast<u8*>(scratch()->alloc(kBlockSize, 64));
        if (!buffer) {
            release();
            return false;
        }
    }
    mpZ = static_cast<z_stream_s*>(scratch()->alloc(sizeof(z_stream), 16));
    if (!mpZ) {
        release();
        return false;
    }
    mpSource = source;
    mSourceSize = source->getSize();
    // -1 marks a buffer without a valid block; in mPending it means that no read is in flight.
    mBlock[0] = mBlock[1] = -1;
    mFilled[0] = mFilled[1] = 0;
    mPending = -1;
    mCurrent = 0;
    return true;
}

void rArchive::DecompressStream::release() {
    // This class's own close: release also runs from the destructor.
    DecompressStream::close();
    // A read in flight still writes into a buffer, so it must end before the buffers are freed.
    if (mpSource) waitPending();
    for (u8*& buffer : mpBuffers) {
        if (buffer) scratch()->free(buffer);
        buffer = nullptr;
    }
    if (mpZ) scratch()->free(mpZ);
    mpZ = nullptr;
    mpSource = nullptr;
}

// Starts a member but keeps the block buffers, so blocks read for the previous member can be used
// again. mOpen is set only after inflateInit succeeds, because close pairs it with inflateEnd.
bool rArchive::DecompressStream::open(u32 offset, u32 compressedSize, u32 size) {
    close();
    if (!mpSource || !mpZ) return false;
    mDataOffset = offset;
    mCompressedSize = compressedSize;
    mSize = size;
    mPosition = 0;
    mFed = 0;
    mStarted = false;
    mEnded = false;
    mBroken = false;
    std::memset(mpZ, 0, sizeof(z_stream));
    if (inflateInit(mpZ) != Z_OK) return false;
    mOpen = true;
    return true;
}

void rArchive::DecompressStream::close() {
    if (!mOpen) return;
    inflateEnd(mpZ);
    mOpen = false;
    mpSource->flush();
}

u32 rArchive::DecompressStream::read(void* buffer, u32 count) {
    if (!mOpen || count == 0 || mPosition >= mSize || mBroken) return 0;
    if (count > mSize - mPosition) count = mSize - mPosition;
    const u32 made = inflateInto(static_cast<u8*>(buffer), count);
    mPosition += made;
    if (made < count) {
        mBroken = true;
        return made;
    }
    if (mPosition == mSize && !mEnded) {
        // The data must end exactly at the member's size.
        u8 extra;
        // One more byte is asked for: zlib must reach its end mark and produce nothing. This also
        // makes inflate check the trailing checksum, which it does before it reports Z_STREAM_END.
        if (inflateInto(&extra, 1) != 0 || !mEnded) {
            mBroken = true;
            return 0;
        }
    }
    return made;
}

bool rArchive::DecompressStream::finish() {
    if (!mOpen) return false;
    // Read through: the read that reaches the size checks that the data ends there.
    skip(mSize - mPosition);
    return !mBroken && mEnded;
}

u32 rArchive::DecompressStream::inflateInto(u8* out, u32 count) {
    mpZ->next_out = out;
    mpZ->avail_out = count;
    while (mpZ->avail_out > 0 && !mEnded) {
        // Input is refilled only once zlib has used it up; running out before the end mark is an
        // error.
        if (mpZ->avail_in == 0 && !nextInput()) {
            mBroken = true;
            break;
        }
        const int ret = inflate(mpZ, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            mEnded = true;
        } else if (ret != Z_OK) {
            mBroken = true;
            break;
        }
    }
    return count - mpZ->avail_out;
}

bool rArchive::DecompressStream::waitPending() {
    if (mPending < 0) return true;
    bool ok = true;
    // Only the file stream branch learns whether the read worked; otherwise ok stays true. A
    // failed read empties its buffer's record, so that it is not taken for loaded data.
    if (VxFileStream* fileStream = mpSource->as<VxFileStream>()) {
        ok = fileStream->getFile() && fileStream->getFile()->wait();
    } else {
        mpSource->wait();
    }
    if (!ok) {
        mBlock[mPending] = -1;
        mFilled[mPending] = 0;
    }
    mPending = -1;
    return ok;
}

bool rArchive::DecompressStream::fill(u32 index, u32 block) {
    waitPending();
    mBlock[index] = -1;
    mFilled[index] = 0;
    const u64 start = static_cast<u64>(block) * kBlockSize;
    if (start >= mSourceSize) return false;
    const u32 want = mSourceSize - start < kBlockSize ? static_cast<u32>(mSourceSize - start) : kBlockSize;
    if (mpSource->seek(static_cast<s64>(start), ORIGIN_BEGIN) != start) return false;
    const u32 got = mpSource->read(mpBuffers[index], want);
    if (got != want) return false;
    mBlock[index] = block;
    mFilled[index] = got;
    return true;
}

bool rArchive::DecompressStream::handOut(u32 index, u32 inBlock) {
    if (inBlock >= mFilled[index]) return false;
    u32 count = mFilled[index] - inBlock;
    // zlib gets no bytes past the member's own data, even when another member begins in the same
    // block.
    if (count > mCompressedSize - mFed) count = mCompressedSize - mFed;
    mpZ->next_in = mpBuffers[index] + inBlock;
    mpZ->avail_in = count;
    mFed += count;
    mCurrent = index;

    // The following block is read while zlib works on this one.
    const u32 other = 1 - index;
    const s64 next = mBlock[index] + 1;
    if (mBlock[other] == next) return true;
    waitPending();
    mBlock[other] = -1;
    mFilled[other] = 0;
    const u64 start = static_cast<u64>(next) * kBlockSize;
    // From here on a failed read-ahead is no error: the current block is already handed out, and
    // nextInput reads the following one itself if it is not there.
    if (start >= mSourceSize) return true;
    const u32 want = mSourceSize - start < kBlockSize ? static_cast<u32>(mSourceSize - start) : kBlockSize;
    if (mpSource->seek(static_cast<s64>(start), ORIGIN_BEGIN) != start) return true;
    const u32 got = mpSource->readAsync(mpBuffers[other], want);
    mPending = static_cast<s32>(other);  // even a short read may leave a part in flight
    if (got == want) {
        mBlock[other] = next;
        mFilled[other] = want;
    }
    return true;
}

bool rArchive::DecompressStream::nextInput() {
    if (mFed >= mCompressedSize) return false;
    const u32 other = 1 - mCurrent;
    if (!mStarted) {
        mStarted = true;
        // An offset of 2 * kBlockSize + 100 gives block 2 and position 100 inside it.
        const u32 block = mDataOffset / kBlockSize;
        const u32 inBlock = mDataOffset % kBlockSize;
        // Members that share a block read it once.
        if (mBlock[mCurrent] == block && mPending != static_cast<s32>(mCurrent)) return handOut(mCurrent, inBlock);
        if (mBlock[other] == block) {
            if (mPending == static_cast<s32>(other) && !waitPending()) return false;
            return handOut(other, inBlock);
        }
        if (!fill(other, block)) return false;
        return handOut(other, inBlock);
    }
    // Later input alternates between the buffers. The following block is normally there from the
    // read-ahead and may only need waiting for; if it was never requested, fill reads it now.
    const s64 next = mBlock[mCurrent] + 1;
    if (next <= 0) return false;
    if (mBlock[other] == next) {
        if (mPending == static_cast<s32>(other) && !waitPending()) return false;
        if (mBlock[other] != next) return false;
        return handOut(other, 0);
    }
    if (!fill(other, static_cast<u32>(next))) return false;
    return handOut(other, 0);
}
