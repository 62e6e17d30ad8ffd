/*
 * Turns a stream request block into records, source entries and shape tables, and writes them
 * back. Loading checks the whole block in local containers, moves them into the members under the
 * lock, and only then requests the kind-0 sources, which postLoad later keeps or lets go. Other
 * sources are requested when getSource first asks for them. Lookups go from a request number
 * through an index to a record, and from the record's position to its source entry. The lock is
 * recursive because getSource holds it while calling requestSource.
 */
#include "engine/sound/rSoundStreamRequest.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/sound/cSoundBytes.h"
#include "engine/sound/rSoundSource.h"

VX_DTI_DEFINE(rSoundStreamRequest, cResource, 0);

namespace {

constexpr u8 kSoundStreamRequestMagic[4] = {'S', 'T', 'Q', 'R'};
// The words a record holds only in memory: written as 0.
constexpr u32 kSoundStreamRequestMemoryWords[] = {132, 136};
// The source table directly follows the header: 8 bytes of magic and version, 8 of source and
// record counts, 16 of table counts, 8 for two table offsets and 16 for the four shape table
// offsets make 56.
constexpr u32 kSourceOffset = 56;

// The resource manager's request flags of a source: kind 1 sources are
// marked and may take one of two further variants by their load mode.
u32 loadFlagsFor(s32 sourceKind, u32 loadMode) {
    // Any kind other than 1 is loaded at once. For kind 1, load mode 2 gives REQ_MARK | 5, mode 3
    // gives REQ_MARK | 9, and every other mode gives REQ_MARK | 1.
    if (sourceKind != 1) return sResource::REQ_LOAD_NOW;
    const u32 variant = loadMode == 2 ? 5u : (loadMode == 3 ? 9u : 1u);
    return sResource::REQ_MARK | variant;
}

}  // namespace

rSoundStreamRequest::rSoundStreamRequest() { mAttr = 18; }

rSoundStreamRequest::~rSoundStreamRequest() { dropContents(); }

void rSoundStreamRequest::unload() { dropContents(); }

// Releases the held source resources before the entries that point to them are cleared. Record and
// source entry pointers handed out earlier are invalid afterwards.
void rSoundStreamRequest::dropContents() {
    platform::ScopedLock hold(mSourceLock);
    for (Source& s : mSources)
        if (s.mpResource) s.mpResource->release();
    mSources.clear();
    mRecords.clear();
    mRecordSource.clear();
    mTables.clear();
    mIndex.clear();
}

bool rSoundStreamRequest::load(VxStream* stream) {
    dropContents();
    std::vector<u8> block;
    if (!readWholeSoundStream(stream, &block)) return false;
    cSoundByteReader in(block.data(), block.size());
    u8 magic[4] = {};
    in.bytes(magic, 4);
    if (!in.ok() || std::memcmp(magic, kSoundStreamRequestMagic, 4) != 0 || in.u32v() != kVersion) return false;
    const u32 S = in.u32v(), N = in.u32v();
    u32 counts[4], offsets[4];
    for (u32& c : counts) c = in.u32v();
    const u32 sourceTable = in.u32v(), recordTable = in.u32v();
    for (u32& o : offsets) o = in.u32v();
    // Index entries are 16-bit and 0xFFFF means no record, so at most 65534 records are accepted
    // and the highest position stored is 65533.
    if (!in.ok() || N >= kNoIndex || sourceTable != kSourceOffset) return false;
    // The sum is done in 64 bits so that a huge count from the file cannot wrap to a small end.
    // Two sources end at 56 + 2 * 36 = 128.
    const u64 sourcesEnd = kSourceOffset + static_cast<u64>(S) * kSourceBytes;
    if (sourcesEnd > block.size() || recordTable < sourcesEnd ||
        static_cast<u64>(recordTable) + static_cast<u64>(N) * kRecordBytes > block.size())
        return false;
    if (!cSoundShapeTables::fit(offsets, counts, block.size())) return false;

    std::vector<Record> records(N);
    in.seek(recordTable);
    for (Record& r : records) {
        in.bytes(r.mRaw, kRecordBytes);
        // Bytes 132 to 139 are the last two words of the record. Clearing them on load lets save
        // write the raw record unchanged and still leave zeros there.
        for (u32 o : kSoundStreamRequestMemoryWords) std::memset(r.mRaw + o, 0, 4);
    }
    cSoundShapeTables tables;
    if (!tables.read(in, offsets, counts)) return false;
    std::vector<u32> recordSource(N);
    for (u32 i = 0; i < N; ++i) {
        const s32 number = records[i].getSourceNumber();
        // After this check the stored source positions are in range, which getSourceEntry relies
        // on when it indexes mSources without testing again.
        if (number < 0 || static_cast<u32>(number) >= S || !tables.validShape(records[i].getTableAIndex()))
            return false;
        recordSource[i] = static_cast<u32>(number);
    }

    // Each source takes its kind and load flags from the first record that
    // names it; a source no record names makes the file unusable.
    std::vector<Source> sources(S);
    for (u32 j = 0; j < S; ++j) {
        const Record* first = nullptr;
        for (u32 i = 0; i < N && !first; ++i)
            if (recordSource[i] == j) first = &records[i];
        if (!first) return false;
        Source& src = sources[j];
        src.mNumber = static_cast<s32>(j);
        src.mSourceKind = first->getSourceKind();
        src.mLoadFlags = loadFlagsFor(src.mSourceKind, first->getLoadMode());
        cSoundByteReader entry(block.data(), block.size());
        // An entry is nine 32-bit words, 36 bytes, read in the order save writes them. The first
        // is the path's offset in the block.
        entry.seek(kSourceOffset + static_cast<size_t>(j) * kSourceBytes);
        const u32 pathOffset = entry.u32v();
        src.mDataSize = entry.u32v();
        src.mSamples = entry.u32v();
        src.mChannels = entry.u32v();
        src.mSampleRate = entry.u32v();
        src.mLoopStart = entry.u32v();
        src.mLoopEnd = entry.u32v();
        src.mClassId = entry.u32v();
        src.mFormat = entry.u32v();
        char path[kPathMax + 1];
        // The path has to lie at or beyond the record table. The buffer holds 260 bytes, but a
        // length of 259 is already refused, so the longest accepted path has 258 characters.
        if (!entry.ok() || pathOffset < recordTable || !entry.seek(pathOffset) || !entry.string(path, sizeof path) ||
            std::strlen(path) >= kPathMax)
            return false;
        src.mPath = path;
    }

    u32 highest = 0;
    for (const Record& r : records) highest = r.getNumber() > highest ? r.getNumber() : highest;
    std::vector<u16> index(static_cast<size_t>(highest) + 1, kNoIndex);
    // With duplicate numbers the first record wins, as in findRecord's linear search. Records
    // numbered 3, 7, 3 give eight entries, with 0 at position 3 and 1 at position 7.
    for (u32 i = 0; i < N; ++i)
        if (index[records[i].getNumber()] == kNoIndex) index[records[i].getNumber()] = static_cast<u16>(i);

    {
        platform::ScopedLock hold(mSourceLock);
        mRecords = std::move(records);
        mRecordSource = std::move(recordSource);
        mSources = std::move(sources);
        mTables = std::move(tables);
        mIndex = std::move(index);
    }
    // The entries must already be in mSources, since requestSource stores the resource in them and
    // dropContents releases from there when a later request fails.
    for (Source& s : mSources)
        if (s.mSourceKind == 0 && !requestSource(&s)) {
            dropContents();
            return false;
        }
    return true;
}

bool rSoundStreamRequest::postLoad() {
    platform::ScopedLock hold(mSourceLock);
    if (mSources.empty()) return false;
    for (Source& s : mSources) {
        if (s.mSourceKind != 0 || !s.mpResource) continue;
        if (s.mpResource->isLoaded()) {
            s.mpResource->postLoad();
        } else {
            // Setting the pointer to null along with the release keeps dropContents from releasing
            // twice, and lets getSource request the source again.
            s.mpResource->release();
            s.mpResource = nullptr;
        }
    }
    return true;
}

// The reference stays with the entry until dropContents or postLoad releases it; the returned
// pointer carries no count of its own. The class test comes first because the cast below does not
// check the type.
rSoundSource* rSoundStreamRequest::requestSource(Source* source) {
    platform::ScopedLock hold(mSourceLock);
    if (source->mpResource) return source->mpResource;
    sResource* manager = sResource::getInstance();
    const VxDTI* dti = VxDTI::findById(source->mClassId);
    if (!manager || source->mPath.empty() || !dti || !dti->isKindOf(&rSoundSource::DTI)) return nullptr;
    cResource* r = manager->getResource(dti, source->mPath.c_str(), source->mLoadFlags);
    if (!r) return nullptr;
    source->mpResource = static_cast<rSoundSource*>(r);
    return source->mpResource;
}

rSoundSource* rSoundStreamRequest::getSource(u32 index) {
    platform::ScopedLock hold(mSourceLock);
    return index < mSources.size() ? requestSource(&mSources[index]) : nullptr;
}

bool rSoundStreamRequest::save(VxStream* stream) {
    // An empty request reports success without writing anything.
    if (mRecords.empty()) return true;
    cSoundByteWriter out;
    out.bytes(kSoundStreamRequestMagic, 4);
    out.u32v(kVersion);
    out.u32v(static_cast<u32>(mSources.size()));
    out.u32v(static_cast<u32>(mRecords.size()));
    out.u32v(static_cast<u32>(mTables.mA.size()));
    out.u32v(static_cast<u32>(mTables.mB.size()));
    out.u32v(static_cast<u32>(mTables.mC.size()));
    out.u32v(static_cast<u32>(mTables.mD.size()));
    out.u32v(kSourceOffset);
    const size_t offsets = out.mBytes.size();
    // Five placeholders: the record table offset, patched once the sources are written, then four
    // shape table offsets, whose position is handed to mTables.write.
    for (int i = 0; i < 5; ++i) out.u32v(kNone);
    std::vector<size_t> pathWords;
    for (const Source& s : mSources) {
        pathWords.push_back(out.mBytes.size());
        for (u32 v :
             {0u, s.mDataSize, s.mSamples, s.mChannels, s.mSampleRate, s.mLoopStart, s.mLoopEnd, s.mClassId, s.mFormat})
            out.u32v(v);
    }
    out.patch32(offsets, static_cast<u32>(out.mBytes.size()));
    for (const Record& r : mRecords) out.bytes(r.mRaw, kRecordBytes);
    out.padTo(16);
    mTables.write(out, offsets + 4);
    for (size_t j = 0; j < mSources.size(); ++j) {
        const Source& s = mSources[j];
        // A held resource supplies its own path; otherwise the path read from the file is used.
        const char* path = s.mpResource ? s.mpResource->getPath() : s.mPath.c_str();
        out.patch32(pathWords[j], static_cast<u32>(out.mBytes.size()));
        out.string(path);
    }
    // Offsets in the file are 32-bit words, so a larger block could not be addressed.
    if (out.mBytes.size() > 0xFFFFFFFFu) return false;
    return writeWholeSoundStream(stream, out.mBytes);
}

const rSoundStreamRequest::Record* rSoundStreamRequest::findRecord(u32 number) const {
    if (!mIndex.empty()) {
        if (number >= mIndex.size() || mIndex[number] == kNoIndex) return nullptr;
        return &mRecords[mIndex[number]];
    }
    for (const Record& r : mRecords)
        if (r.getNumber() == number) return &r;
    return nullptr;
}

const rSoundStreamRequest::Source* rSoundStreamRequest::getSourceEntry(const Record* record) const {
    // The record has to point into mRecords, because its position there, not its content, selects
    // the source.
    if (!record || mRecords.empty() || record < &mRecords[0] || record >= &mRecords[0] + mRecords.size())
        return nullptr;
    return &mSources[mRecordSource[static_cast<size_t>(record - &mRecords[0])]];
}

const cSoundShapeTables::TableA* rSoundStreamRequest::getShape(const Record* record) const {
    // The entry lookup also rejects a null record before its table index is read.
    return getSourceEntry(record) ? mTables.shape(record->getTableAIndex()) : nullptr;
}
