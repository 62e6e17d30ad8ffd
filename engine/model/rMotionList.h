#pragma once
// A list of motions (joint animations) for models, loaded from an "lmt"
// file. The file stays in memory as one block exactly as read; its records
// hold byte offsets from the start of the block, which the accessors turn
// into pointers after the load has checked that everything they reach lies
// inside the block. Loading runs on one thread; a loaded list is read-only
// and may be read from any thread.

#include "engine/core/cResource.h"
#include "engine/core/nMotion.h"

class rMotionList : public cResource {
    VX_DTI_DECLARE(rMotionList)

public:
    static constexpr u16 kVersion = 67;
    static constexpr u32 kMotionRecordSize = 60;
    static constexpr u32 kSequenceCount = 4;
    static constexpr u32 kSequenceRecordSize = 72;
    static constexpr u32 kSequenceEntrySize = 8;
    static constexpr u32 kKeyFrameRecordSize = 12;

    // Bits of mKeyFrameWord.
    static constexpr u16 KEYFRAME_COUNT_MASK = 0x1f;
    // A motion may share another motion's tracks, sequences or key frames:
    // the file marks the sharer's array as already resolved, since a loader
    // that rewrote offsets into pointers in place would do the owner's once.
    // Nothing is rewritten here, so a shared array is read and checked as
    // any other; the load refuses a marked array that lies inside no array
    // of that kind of a motion without the mark.
    static constexpr u16 TRACKS_RESOLVED = 0x100;
    static constexpr u16 SEQUENCES_RESOLVED = 0x200;
    static constexpr u16 KEYFRAMES_RESOLVED = 0x400;

    // Bit of mFlags: the motion carries a part-visibility record, which
    // starts 64 bytes after the motion record: 32 u16 channel entries (a
    // part takes part in the record when its entry is not 0), a u32 key
    // count, then that many keys of a u32 part word and a u32 duration in
    // frames. Older files leave the bit clear and have no record.
    static constexpr u16 MOTION_PART_RECORD = 0x8000;
    static constexpr u32 kPartRecordGap = 64;
    static constexpr u32 kPartChannelNum = 32;
    static constexpr u32 kPartRecordHeadSize = kPartChannelNum * 2 + 4;
    static constexpr u32 kPartKeySize = 8;

    // A motion record as stored (60 bytes).
    struct Motion {
        u32 mTrackOffset;
        u32 mTrackNum;
        u32 mFrameNum;
        s32 mLoopFrame;  // negative: the motion does not loop
        f32 mEndTrans[4];
        f32 mEndQuat[4];
        u16 mFlags;
        u16 mKeyFrameWord;  // key-frame count E in bits 0-4, resolved marks above
        u32 mSequenceOffset;
        u32 mKeyFrameOffset;
    };
    static_assert(sizeof(Motion) == kMotionRecordSize);

    rMotionList();
    ~rMotionList() override;

    const char* getExtension() const override { return "lmt"; }
    bool load(VxStream* stream) override;
    void unload() override;

    // Motion n, or null when nothing is loaded, n is not below the motion
    // count or the slot is empty.
    const Motion* getMotion(u32 n) const;
    u32 getMotionNum() const;
    // Track i of a motion of this list; null beyond its tracks.
    const nMotion::Track* getTrack(const Motion* motion, u32 i) const;
    // Sets a cursor up for track i (a null track when there is none).
    void initCursor(nMotion::Cursor* cursor, const Motion* motion, u32 i) const;
    // Sequence record s (0-3, 72 bytes) and its entries (8 bytes each).
    const u8* getSequenceRecord(const Motion* motion, u32 s) const;
    const u8* getSequenceEntries(const Motion* motion, u32 s, u32* count) const;
    // Key-frame record i (12 bytes) and the data its offset names.
    u32 getKeyFrameNum(const Motion* motion) const;
    const u8* getKeyFrameRecord(const Motion* motion, u32 i) const;
    const u8* getKeyFrameData(const Motion* motion, u32 i) const;

    // The part-visibility record of a motion of this list: whether it has
    // one, its channel entry i (0 beyond 31 or without a record), its key
    // count and key i (false past the keys).
    bool hasPartRecord(const Motion* motion) const;
    u16 getPartChannel(const Motion* motion, u32 i) const;
    u32 getPartKeyNum(const Motion* motion) const;
    bool getPartKey(const Motion* motion, u32 i, u32* value, u32* duration) const;
    // The part word the record gives frame f: the value of the first key
    // whose running sum of durations exceeds f, 0 when none does.
    u32 getPartWord(const Motion* motion, u32 frame) const;

    const u8* getBlock() const { return mpBlock; }
    u32 getBlockSize() const { return mBlockSize; }

private:
    // An array a motion record names: [mBegin, mEnd) of the block.
    struct Range {
        u64 mBegin;
        u64 mEnd;
    };
    enum Array { ARRAY_TRACKS, ARRAY_SEQUENCES, ARRAY_KEYFRAMES, ARRAY_COUNT };
    bool validate() const;
    bool validateMotion(const Motion& m) const;
    // The bytes array `array` of the motion takes; false when it has none.
    static bool arrayRange(const Motion& m, u32 array, Range* out);
    bool validateTrack(const nMotion::Track& t, u32 frameNum) const;
    bool validatePartRecord(u64 recordOffset) const;
    // Offset of a motion's part record in the block; 0 without one.
    u64 partRecordOffset(const Motion* motion) const;
    // True when [offset, offset + size) lies in the block.
    bool inBlock(u64 offset, u64 size) const { return offset <= mBlockSize && size <= mBlockSize - offset; }
    u32 readU32(u64 offset) const;

    u8* mpBlock = nullptr;
    u32 mBlockSize = 0;
};
