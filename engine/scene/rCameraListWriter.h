#pragma once
// Builds camera-list files in the layout rCameraList loads: the header and
// cut table, then each cut's record followed by its bounds records and key
// data, every part on a 16-byte boundary. Tracks are given as float keys and
// encoded by the motion encoder. The same input always gives the same bytes.

#include <vector>

#include "engine/core/nMotionEncoder.h"

class rCameraListWriter {
public:
    struct TrackDesc {
        u8 mFormat = nMotion::FORMAT_CONSTANT;
        std::vector<nMotion::EncoderKey> mKeys;  // format 1 and 2: the first key's value
    };
    struct ScalarDesc {
        u8 mFormat = 2;
        std::vector<nMotion::EncoderScalarKey> mKeys;
    };
    struct CutDesc {
        u32 mFrameCount = 0;
        u32 mFovType = 0;
        TrackDesc mEye;
        TrackDesc mTarget;
        TrackDesc mOrientation;
        ScalarDesc mFov;
    };

    // A cut, or an absent one for null. False past 65535 cuts.
    bool addCut(const CutDesc* cut);
    // The file's bytes; false when a track does not encode or the file
    // would reach 4 GB.
    bool build(std::vector<u8>* out) const;

private:
    std::vector<CutDesc> mCuts;
    std::vector<bool> mPresent;
};
