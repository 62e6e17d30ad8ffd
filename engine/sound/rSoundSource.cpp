/*
 * Keeps the coded bytes of one sound in memory or behind a file opened on demand, and serves both
 * through one cursor-based read. load builds the new data aside in a Holding, swaps it in, lets
 * the virtual parseHeader judge it and swaps back on refusal. openData and closeData count the
 * users, and reads return nothing while that count is zero, so a format's parseHeader has to open
 * the data first. The marker functions work on the table a format fills in, mapping identifiers to
 * marker numbers and following playback around the loop.
 */
#include "engine/sound/rSoundSource.h"

#include <cstring>
#include <new>

#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"

VX_DTI_DEFINE(rSoundSource, cResource, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(rSoundSourcePC, rSoundSource, 0);

namespace {
constexpr u32 kPropertyAttr = 0x10000;
}

rSoundSource::rSoundSource() { mAttr = ATTR_NATIVE; }

rSoundSource::~rSoundSource() {
    // Moves the members into a local Holding so that freeHolding, which load uses as well, decides
    // by ownership what is deleted.
    Holding none;
    swapHolding(&none);
    freeHolding(&none);
}

rSoundSourcePC::~rSoundSourcePC() = default;

void rSoundSource::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Channels", &mChannels, kPropertyAttr);
    list->addMember<VX_TYPE_U32>(this, "SampleRate", &mSampleRate, kPropertyAttr);
    list->addMember<VX_TYPE_U32>(this, "BitPerSample", &mBitPerSample, kPropertyAttr);
    list->addMember<VX_TYPE_U32>(this, "BitRate", &mBitRate, kPropertyAttr);
    list->addMember<VX_TYPE_F32>(this, "Duration", &mDuration, kPropertyAttr);
    list->addMember<VX_TYPE_U32>(this, "Samples", &mSamples, kPropertyAttr);
    list->addMember<VX_TYPE_U32>(this, "Format", &mFormat, kPropertyAttr);
    list->addMember<VX_TYPE_U32>(this, "MarkerNum", &mMarkerNum, kPropertyAttr);
}

// ---- Data holding ----

void rSoundSource::swapHolding(Holding* other) {
    std::swap(mpData, other->mpData);
    std::swap(mDataBufferSize, other->mDataBufferSize);
    std::swap(mDataSize, other->mDataSize);
    // mOwnData is a u8 in the class and a bool in Holding, so std::swap cannot take the pair
    // directly and a bool copy goes between.
    bool own = mOwnData != 0;
    std::swap(own, other->mOwnData);
    mOwnData = own ? 1 : 0;
    std::swap(mpFile, other->mpFile);
    std::swap(mpFileStream, other->mpFileStream);
}

void rSoundSource::freeHolding(Holding* holding) {
    // A borrowed block is only forgotten here. The stream goes before the file, since openData
    // attaches it to that file.
    if (holding->mOwnData) delete[] holding->mpData;
    holding->mpData = nullptr;
    holding->mOwnData = false;
    if (holding->mpFileStream) holding->mpFileStream->close();
    holding->mpFileStream.reset();
    holding->mpFile.reset();
}

bool rSoundSource::load(VxStream* stream) {
    if (!stream) return false;
    // parseHeader calls openData, which locks again on the same thread; that works because mLock
    // is recursive.
    platform::ScopedLock hold(mLock);
    Holding next;
    if (stream->as<VxFileStream>()) {
        if (mOpenCount != 0) return false;
        next.mpFile = std::make_unique<VxFile>();
        next.mpFileStream = std::make_unique<VxFileStream>();
        // Of the given stream only the type and size are used; openData opens the file itself by
        // the path the resource manager makes.
        next.mDataSize = stream->getSize();
    } else if (VxMemoryStream* memory = stream->as<VxMemoryStream>()) {
        // The block has to outlive this data, because reads copy straight from it.
        next.mpData = memory->getBuffer();
        next.mDataBufferSize = next.mDataSize = memory->getSize();
        if (!next.mpData) return false;
    } else {
        const u32 size = stream->getSize();
        next.mpData = new (std::nothrow) u8[size ? size : 1];
        if (!next.mpData) return false;
        next.mOwnData = true;
        next.mDataBufferSize = next.mDataSize = size;
        if (stream->read(next.mpData, size) != size) {
            freeHolding(&next);
            return false;
        }
    }
    // The new data is parsed in place of the old, which comes back when the
    // header is refused.
    const s32 openCount = mOpenCount;
    const u32 cursor = mCursor;
    swapHolding(&next);
    // From a count of zero the parser's first openData really opens the new file instead of just
    // counting up.
    mOpenCount = 0;
    mCursor = 0;
    const bool ok = parseHeader();
    if (!ok) {
        swapHolding(&next);
        mOpenCount = openCount;
        mCursor = cursor;
    }
    // After success next holds the previous data, after refusal the rejected data, so one call
    // releases whichever is not in use.
    freeHolding(&next);
    return ok;
}

// ---- Open, close, read ----

bool rSoundSource::openData() {
    platform::ScopedLock hold(mLock);
    if (!mpData && !mpFileStream) return false;
    // Only the step from 0 to 1 opens the file; later opens just count, and memory data needs the
    // count alone. A failed first open puts the count back to 0.
    if (mOpenCount++ == 0 && !mpData) {
        char path[sResource::kFilePathSize];
        sResource* manager = sResource::getInstance();
        if (!manager || !manager->makeFilePath(path, sizeof path, this) || !mpFile->tryOpen(path, VxFile::MODE_READ)) {
            mOpenCount = 0;
            return false;
        }
        mpFileStream->attach(mpFile.get());
        // A freshly opened file stands at its start; readData compares cursors with this value to
        // decide whether to seek.
        mFilePos = 0;
    }
    return true;
}

bool rSoundSource::closeData() {
    platform::ScopedLock hold(mLock);
    if ((!mpData && !mpFileStream) || mOpenCount <= 0) return false;
    // The last close detaches the stream before closing the file. Both objects stay, ready for the
    // next openData.
    if (--mOpenCount == 0 && mpFileStream) {
        mpFileStream->attach(nullptr);
        mpFile->close();
    }
    return true;
}

u32 rSoundSource::readData(void* destination, u32 n, u32* cursor) {
    platform::ScopedLock hold(mLock);
    if (mOpenCount == 0 || !destination) return 0;
    u32* at = cursor ? cursor : &mCursor;
    u32 got = 0;
    if (mpData) {
        // A cursor at or past the end gives 0 instead of wrapping below zero. With 100 bytes and
        // the cursor at 90, a request for 20 copies 10.
        const u32 left = *at < mDataBufferSize ? mDataBufferSize - *at : 0;
        got = n < left ? n : left;
        if (got) std::memcpy(destination, mpData + *at, got);
    } else {
        if (!mpFileStream || !mpFile->isReadable()) return 0;
        // Readers with their own cursors share one file, so a seek is needed whenever the previous
        // read ended somewhere else.
        if (*at != mFilePos) mpFileStream->seek(*at, VxStream::ORIGIN_BEGIN);
        got = mpFileStream->read(destination, n);
    }
    *at += got;
    mFilePos = *at;
    return got;
}

u32 rSoundSource::resetCursor(u32* cursor) {
    u32* at = cursor ? cursor : &mCursor;
    *at = 0;
    return *at;
}

bool rSoundSource::loadToMemory() {
    platform::ScopedLock hold(mLock);
    if (mpData) return true;
    if (!mpFileStream) return false;
    u8* buffer = new (std::nothrow) u8[mDataSize ? mDataSize : 1];
    if (!buffer) return false;
    if (!openData()) {
        delete[] buffer;
        return false;
    }
    // A local cursor leaves the source's own position where it was.
    u32 cursor = 0;
    const u32 got = readData(buffer, mDataSize, &cursor);
    const bool closed = closeData();
    if (!closed || got != mDataSize) {
        delete[] buffer;
        return false;
    }
    // Members change only after a complete read, so a failure leaves the source on its file.
    // Readers that have it open carry on at the same cursors, because the buffer starts at file
    // byte 0 and readData looks at mpData first.
    mpFileStream.reset();
    mpFile.reset();
    mpData = buffer;
    mDataBufferSize = mDataSize;
    mOwnData = 1;
    return true;
}

// Returns the offset as it is but holds the cursor to the last byte: for 1000 bytes, an offset of
// 1200 returns 1200 and sets the cursor to 999. Closed data keeps its cursor.
u32 rSoundSource::seekDataTop(u32* cursor) {
    const u32 v = getDataOffset();
    if (mOpenCount > 0) {
        u32* at = cursor ? cursor : &mCursor;
        *at = v < mDataSize - 1 ? v : mDataSize - 1;
    }
    return v;
}

u32 rSoundSource::seekLoopTop(u32* cursor) {
    if (!hasLoop()) return mLoopStart;
    const u32 v = getLoopTopOffset();
    if (mOpenCount > 0) {
        u32* at = cursor ? cursor : &mCursor;
        *at = v < mDataSize - 1 ? v : mDataSize - 1;
    }
    return v;
}

bool rSoundSource::getData(const u8** data, u32* samples) const {
    if (data) *data = mpData ? mpData + getDataOffset() : nullptr;
    if (samples) *samples = mSamples;
    return true;
}

// ---- Markers ----

bool rSoundSource::buildMarkerIndex() {
    if (mMarkerNum == 0 || !mpMarker) return false;
    mpMarkerIndex.reset();
    mMarkerIndexNum = 0;
    u32 m = 0;
    for (u32 k = 0; k < mMarkerNum; ++k) {
        const u32 id = mpMarker[k].mId & 0xFF;
        // The largest indexed identifier sets the table size. Identifiers 3, 1, 200 give m = 3 and
        // the entries none, 1, none, 0; 200 is left out.
        if (id < kMarkerIdIndexed && id > m) m = id;
    }
    mpMarkerIndex.reset(new (std::nothrow) u16[m + 1]);
    if (!mpMarkerIndex) return false;
    mMarkerIndexNum = static_cast<u16>(m + 1);
    for (u32 i = 0; i <= m; ++i) mpMarkerIndex[i] = kNoMarker;
    for (u32 k = 0; k < mMarkerNum; ++k) {
        const u32 id = mpMarker[k].mId & 0xFF;
        // When two markers share an identifier, the later one wins.
        if (id <= m) mpMarkerIndex[id] = static_cast<u16>(k);
    }
    return true;
}

u16 rSoundSource::getMarkerIndex(u32 id) const {
    if (!mpMarkerIndex || id >= mMarkerIndexNum) return kNoMarker;
    return mpMarkerIndex[id];
}

u32 rSoundSource::getMarkerPosition(u32 marker) const {
    const u32 n = mMarkerNum & 0xFFFF;
    if (n == 0 || !mpMarker || marker >= n) return 0;
    // Playback turns back at the loop end, so a marker there or beyond is never reached and
    // answers 0.
    if (hasLoop() && mpMarker[marker].mPos >= mLoopEnd) return 0;
    return mpMarker[marker].mPos;
}

u32 rSoundSource::findNextMarker(u32 p) const {
    const u32 n = mMarkerNum & 0xFFFF;
    const u32 end = hasLoop() ? mLoopEnd : mSamples;
    if (n == 0 || !mpMarker || p >= end || mpMarker[0].mPos >= end) return kNoMarker;
    if (p <= mpMarker[0].mPos) return 0;
    const u32 last = n - 1;
    if (p >= mpMarker[last].mPos) return wrapMarker(last);
    // The search relies on markers sorted by position and keeps lo before p and hi at or after it.
    // For positions 100, 200, 300, 400 and p = 250, lo becomes 1, then hi becomes 2, and marker 2
    // is the answer.
    u32 lo = 0, hi = last, mid = (lo + hi) / 2;
    for (u32 steps = 0; steps < n && hi - lo > 1; ++steps) {
        if (p <= mpMarker[mid].mPos)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    return mpMarker[hi].mPos < end ? hi : wrapMarker(lo);
}

u32 rSoundSource::wrapMarker(u32 marker) const {
    const u32 n = mMarkerNum & 0xFFFF;
    if (n == 0 || !mpMarker) return 0;
    // With sorted markers, if the last one before the wrap lies ahead of the loop start, the loop
    // contains none.
    if (!hasLoop() || mpMarker[marker].mPos < mLoopStart) return kNoMarker;
    // Playback goes on at the loop start: the first marker at or after it,
    // found directly (asking findNextMarker again would come back here when
    // the last marker sits on the loop start).
    for (u32 k = 0; k < n; ++k)
        if (mpMarker[k].mPos >= mLoopStart) return mpMarker[k].mPos < mLoopEnd ? k : kNoMarker;
    return kNoMarker;
}
