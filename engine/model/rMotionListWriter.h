#pragma once
// Builds motion-list files in the layout rMotionList loads: the header and
// motion table, then each motion's record, its track array, the bounds
// records and the key data, every part on a 16-byte boundary. A motion
// given a part-visibility record gets it right after its record (and the
// flag that says so). Tracks are given as float keys and encoded here
// (nMotionEncoder). Sequence blocks and key-frame tables are not written
// (their offsets stay 0). The same input always gives the same bytes.

#include <utility>
#include <vector>

#include "engine/core/nMotionEncoder.h"

class rMotionListWriter {
public:
    struct TrackDesc {
        u8 mFormat = 0;
        u8 mUsage = 0;
        u8 mJointKind = 2;
        u8 mJointNo = 0;
        f32 mWeight = 1.0f;
        std::vector<nMotion::EncoderKey> mKeys;
    };
    // Which parts a motion shows frame by frame: the parts whose channel is
    // not 0 follow the keys' part words, each for its duration in frames.
    struct PartRecordDesc {
        u16 mChannels[32] = {};
        std::vector<std::pair<u32, u32>> mKeys;  // {part word, duration}
    };
    struct MotionDesc {
        u32 mFrameNum = 0;
        s32 mLoopFrame = -1;
        VxVector4 mEndTrans{0.0f, 0.0f, 0.0f, 0.0f};
        VxVector4 mEndQuat{0.0f, 0.0f, 0.0f, 1.0f};
        u16 mFlags = 0;
        std::vector<TrackDesc> mTracks;
        bool mHasParts = false;
        PartRecordDesc mParts;
    };

    // A motion, or an empty slot for null. False past 65535 motions.
    bool addMotion(const MotionDesc* motion);
    // The file's bytes; false when a track does not encode or the file
    // would reach 4 GB.
    bool build(std::vector<u8>* out) const;

private:
    std::vector<MotionDesc> mMotions;
    std::vector<bool> mPresent;
};
