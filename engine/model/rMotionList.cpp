/*
 * Loads a motion list as a single block, checks it once and then answers queries by adding stored
 * offsets to the block's start. load reads the block and runs validate, which walks the motion
 * table twice: first to check each motion's arrays, then to match shared arrays with their
 * holders. The accessors do little checking of their own and rely on that pass, so whatever they
 * dereference has to be covered there. Pointers they return point into the block and end with
 * unload, which load also calls first.
 */
#include "engine/model/rMotionList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/VxStream.h"
#include "engine/core/nModelFile.h"

VX_DTI_DEFINE(rMotionList, cResource, 0);

namespace {
constexpr u32 kHeaderSize = 8;
}

rMotionList::rMotionList() { mAttr = ATTR_NATIVE; }

rMotionList::~rMotionList() { unload(); }

// Can run repeatedly, since the pointer and size are reset together. With the size at 0, inBlock
// refuses any non-empty range.
void rMotionList::unload() {
    if (mpBlock) vxObjectFree(&DTI, mpBlock);
    mpBlock = nullptr;
    mBlockSize = 0;
}

// Gives 0 for a word outside the block, the same value as a stored 0, so callers that must tell
// them apart check the range first. memcpy lets the offset be unaligned.
u32 rMotionList::readU32(u64 offset) const {
    u32 v = 0;
    if (inBlock(offset, 4)) std::memcpy(&v, mpBlock + offset, 4);
    return v;
}

bool rMotionList::load(VxStream* stream) {
    unload();
    mpBlock = nModelFile::readBlock(stream, &DTI, &mBlockSize);
    // A failed read and a failed check end alike, with nothing loaded, so the accessors never see
    // a block that was refused.
    if (!mpBlock || !validate()) {
        unload();
        return false;
    }
    return true;
}

bool rMotionList::validate() const {
    // The size test comes first because the compare and the two header reads below need all 8
    // bytes. The fourth byte must be zero.
    if (mBlockSize < kHeaderSize || std::memcmp(mpBlock, "LMT\0", 4) != 0) {
        nModelFile::refuse("motion list", mPath, "not a motion list");
        return false;
    }
    u16 version, count;
    std::memcpy(&version, mpBlock + 4, 2);
    std::memcpy(&count, mpBlock + 6, 2);
    if (version != kVersion) {
        nModelFile::refuse("motion list", mPath, "unknown version");
        return false;
    }
    // The product is taken in 64 bits. Three motions need 12 bytes after the header, so a block of
    // at least 20.
    if (!inBlock(kHeaderSize, u64{count} * 4)) {
        nModelFile::refuse("motion list", mPath, "motion table past the end");
        return false;
    }
    // Indexed by the Array enum, as kUnowned is below, so the three orders must stay the same.
    static constexpr u16 kMarks[ARRAY_COUNT] = {TRACKS_RESOLVED, SEQUENCES_RESOLVED, KEYFRAMES_RESOLVED};
    // The arrays of the motions that hold their own, by kind.
    std::vector<Range> owned[ARRAY_COUNT];
    for (u32 i = 0; i < count; ++i) {
        u32 off = readU32(kHeaderSize + u64{i} * 4);
        if (off == 0) continue;
        // Alignment and range are tested before the cast, as validateMotion reads the whole record
        // through the reference.
        if ((off & 3u) != 0 || !inBlock(off, kMotionRecordSize) ||
            !validateMotion(*reinterpret_cast<const Motion*>(mpBlock + off))) {
            nModelFile::refuse("motion list", mPath, "a motion record is damaged");
            return false;
        }
        if ((reinterpret_cast<const Motion*>(mpBlock + off)->mFlags & MOTION_PART_RECORD) != 0 &&
            !validatePartRecord(off)) {
            nModelFile::refuse("motion list", mPath, "a part-visibility record runs past the end");
            return false;
        }
        const auto& m = *reinterpret_cast<const Motion*>(mpBlock + off);
        Range r;
        // Collects only arrays without the mark; a marked one cannot vouch for another marked one.
        for (u32 k = 0; k < ARRAY_COUNT; ++k)
            if ((m.mKeyFrameWord & kMarks[k]) == 0 && arrayRange(m, k, &r)) owned[k].push_back(r);
    }
    // Per kind, by start, with the furthest end of the arrays up to each.
    std::vector<u64> furthest[ARRAY_COUNT];
    for (u32 k = 0; k < ARRAY_COUNT; ++k) {
        std::sort(owned[k].begin(), owned[k].end(), [](const Range& a, const Range& b) { return a.mBegin < b.mBegin; });
        u64 end = 0;
        // Running maximum of the ends: ranges [100, 400) and [200, 250) give 400 and 400. A long
        // early array thus still counts after shorter ones that start later.
        for (const Range& r : owned[k]) furthest[k].push_back(end = std::max(end, r.mEnd));
    }
    static constexpr const char* kUnowned[ARRAY_COUNT] = {
        "a motion shares tracks that no other motion holds",
        "a motion shares sequences that no other motion holds",
        "a motion shares key frames that no other motion holds",
    };
    // Needs its own pass because a sharing motion may stand in the table before the motion that
    // holds the array.
    for (u32 i = 0; i < count; ++i) {
        u32 off = readU32(kHeaderSize + u64{i} * 4);
        if (off == 0) continue;
        const auto& m = *reinterpret_cast<const Motion*>(mpBlock + off);
        for (u32 k = 0; k < ARRAY_COUNT; ++k) {
            Range r;
            if ((m.mKeyFrameWord & kMarks[k]) == 0 || !arrayRange(m, k, &r)) continue;
            // Some array that starts at or before this one reaches its end.
            const auto after = std::upper_bound(owned[k].begin(), owned[k].end(), r.mBegin,
                                                [](u64 begin, const Range& o) { return begin < o.mBegin; });
            // Number of held arrays starting at or before this one. For [220, 300) against [100,
            // 400) and [200, 250) it is 2, and the furthest end, 400, covers 300, so the array is
            // accepted. With an end of 401 it would be refused.
            const auto before = static_cast<size_t>(after - owned[k].begin());
            if (before == 0 || furthest[k][before - 1] < r.mEnd) {
                nModelFile::refuse("motion list", mPath, kUnowned[k]);
                return false;
            }
        }
    }
    return true;
}

// Works on the record's numbers alone and does not look at the block, so the result is meaningful
// only after validateMotion has passed the motion. A key-frame word of 0x0403 gives three records,
// 36 bytes.
bool rMotionList::arrayRange(const Motion& m, u32 array, Range* out) {
    u64 begin = 0, size = 0;
    switch (array) {
        case ARRAY_TRACKS:
            begin = m.mTrackOffset;
            size = u64{m.mTrackNum} * sizeof(nMotion::Track);
            break;
        case ARRAY_SEQUENCES:
            begin = m.mSequenceOffset;
            size = kSequenceCount * kSequenceRecordSize;
            break;
        default:
            begin = m.mKeyFrameOffset;
            size = u64{static_cast<u32>(m.mKeyFrameWord & KEYFRAME_COUNT_MASK)} * kKeyFrameRecordSize;
            break;
    }
    // Offset 0 is the file header, so it stands for an array that is absent.
    if (begin == 0 || size == 0) return false;
    *out = {begin, begin + size};
    return true;
}

// Every array is checked, shared or not: a motion that shares another's
// tracks may run longer than it, and its per-frame keys with it.
bool rMotionList::validateMotion(const Motion& m) const {
    if (m.mTrackOffset != 0 && m.mTrackNum != 0) {
        if ((m.mTrackOffset & 3u) != 0 || !inBlock(m.mTrackOffset, u64{m.mTrackNum} * sizeof(nMotion::Track)))
            return false;
        const auto* tracks = reinterpret_cast<const nMotion::Track*>(mpBlock + m.mTrackOffset);
        for (u32 i = 0; i < m.mTrackNum; ++i)
            if (!validateTrack(tracks[i], m.mFrameNum)) return false;
    }
    if (m.mSequenceOffset != 0) {
        if ((m.mSequenceOffset & 3u) != 0 || !inBlock(m.mSequenceOffset, kSequenceCount * kSequenceRecordSize))
            return false;
        for (u32 s = 0; s < kSequenceCount; ++s) {
            u64 rec = u64{m.mSequenceOffset} + u64{s} * kSequenceRecordSize;
            // Each sequence record ends with its entry count at byte 64 and their offset at byte
            // 68. The offset is ignored when the count is 0, as in getSequenceEntries.
            u32 n = readU32(rec + 64), off = readU32(rec + 68);
            if (n != 0 && !inBlock(off, u64{n} * kSequenceEntrySize)) return false;
        }
    }
    u32 e = m.mKeyFrameWord & KEYFRAME_COUNT_MASK;
    if (e != 0 && m.mKeyFrameOffset != 0) {
        if ((m.mKeyFrameOffset & 3u) != 0 || !inBlock(m.mKeyFrameOffset, u64{e} * kKeyFrameRecordSize)) return false;
        for (u32 i = 0; i < e; ++i) {
            // The data offset is the last word of the 12-byte record; 0 means no data, which
            // getKeyFrameData returns as null.
            u32 off = readU32(u64{m.mKeyFrameOffset} + u64{i} * kKeyFrameRecordSize + 8);
            if (off != 0 && off >= mBlockSize) return false;
        }
    }
    return true;
}

// The head must fit before its key count is read, since readU32 would otherwise turn a cut-off
// count into 0 keys. Two keys take 68 + 16 bytes.
bool rMotionList::validatePartRecord(u64 recordOffset) const {
    const u64 at = recordOffset + kPartRecordGap;
    if (!inBlock(at, kPartRecordHeadSize)) return false;
    const u32 keys = readU32(at + kPartChannelNum * 2);
    return inBlock(at + kPartRecordHeadSize, u64{keys} * kPartKeySize);
}

// The motion must come from this list, because its offset is found by subtracting the block's
// start. The gap is always added, so a real record never gives 0.
u64 rMotionList::partRecordOffset(const Motion* motion) const {
    if (!mpBlock || !motion || (motion->mFlags & MOTION_PART_RECORD) == 0) return 0;
    return static_cast<u64>(reinterpret_cast<const u8*>(motion) - mpBlock) + kPartRecordGap;
}

bool rMotionList::hasPartRecord(const Motion* motion) const { return partRecordOffset(motion) != 0; }

u16 rMotionList::getPartChannel(const Motion* motion, u32 i) const {
    const u64 at = partRecordOffset(motion);
    if (at == 0 || i >= kPartChannelNum) return 0;
    u16 v;
    std::memcpy(&v, mpBlock + at + u64{i} * 2, 2);
    return v;
}

u32 rMotionList::getPartKeyNum(const Motion* motion) const {
    const u64 at = partRecordOffset(motion);
    return at == 0 ? 0 : readU32(at + kPartChannelNum * 2);
}

// Leaves both outputs untouched when it returns false. A motion without a record has 0 keys, so
// the first test also covers null.
bool rMotionList::getPartKey(const Motion* motion, u32 i, u32* value, u32* duration) const {
    if (i >= getPartKeyNum(motion)) return false;
    const u64 key = partRecordOffset(motion) + kPartRecordHeadSize + u64{i} * kPartKeySize;
    *value = readU32(key);
    *duration = readU32(key + 4);
    return true;
}

u32 rMotionList::getPartWord(const Motion* motion, u32 frame) const {
    const u32 n = getPartKeyNum(motion);
    // Summed in 64 bits so that large durations cannot wrap. With durations 10 and 5, frame 9 gets
    // the first value, frames 10 to 14 the second, and frame 15 gets 0. A key of duration 0 is
    // never chosen.
    u64 sum = 0;
    for (u32 i = 0; i < n; ++i) {
        u32 value = 0, duration = 0;
        getPartKey(motion, i, &value, &duration);
        sum += duration;
        if (sum > frame) return value;
    }
    return 0;
}

bool rMotionList::validateTrack(const nMotion::Track& t, u32 frameNum) const {
    return nMotion::checkTrack(t, mpBlock, mBlockSize, frameNum);
}

// An empty slot holds offset 0. Other offsets were checked for alignment and range at load, so the
// cast needs no further test.
const rMotionList::Motion* rMotionList::getMotion(u32 n) const {
    if (!mpBlock || n >= getMotionNum()) return nullptr;
    u32 off = readU32(kHeaderSize + u64{n} * 4);
    return off ? reinterpret_cast<const Motion*>(mpBlock + off) : nullptr;
}

u32 rMotionList::getMotionNum() const {
    if (!mpBlock) return 0;
    u16 count;
    std::memcpy(&count, mpBlock + 6, 2);
    return count;
}

const nMotion::Track* rMotionList::getTrack(const Motion* motion, u32 i) const {
    if (!motion || motion->mTrackOffset == 0 || i >= motion->mTrackNum) return nullptr;
    return reinterpret_cast<const nMotion::Track*>(mpBlock + motion->mTrackOffset) + i;
}

// Without a motion, getTrack gives null and the frame count passed is 0.
void rMotionList::initCursor(nMotion::Cursor* cursor, const Motion* motion, u32 i) const {
    nMotion::initCursor(cursor, getTrack(motion, i), mpBlock, motion ? motion->mFrameNum : 0);
}

const u8* rMotionList::getSequenceRecord(const Motion* motion, u32 s) const {
    if (!motion || motion->mSequenceOffset == 0 || s >= kSequenceCount) return nullptr;
    return mpBlock + motion->mSequenceOffset + s * kSequenceRecordSize;
}

// The count is cleared before anything can fail, so a null result always comes with 0.
const u8* rMotionList::getSequenceEntries(const Motion* motion, u32 s, u32* count) const {
    *count = 0;
    const u8* rec = getSequenceRecord(motion, s);
    if (!rec) return nullptr;
    u32 n, off;
    std::memcpy(&n, rec + 64, 4);
    std::memcpy(&off, rec + 68, 4);
    if (n == 0) return nullptr;
    *count = n;
    return mpBlock + off;
}

u32 rMotionList::getKeyFrameNum(const Motion* motion) const {
    if (!motion || motion->mKeyFrameOffset == 0) return 0;
    return motion->mKeyFrameWord & KEYFRAME_COUNT_MASK;
}

// The key-frame count is 0 for a null motion or a missing table, so this one comparison guards the
// dereference below.
const u8* rMotionList::getKeyFrameRecord(const Motion* motion, u32 i) const {
    if (i >= getKeyFrameNum(motion)) return nullptr;
    return mpBlock + motion->mKeyFrameOffset + i * kKeyFrameRecordSize;
}

const u8* rMotionList::getKeyFrameData(const Motion* motion, u32 i) const {
    const u8* rec = getKeyFrameRecord(motion, i);
    if (!rec) return nullptr;
    u32 off;
    std::memcpy(&off, rec + 8, 4);
    return off ? mpBlock + off : nullptr;
}
