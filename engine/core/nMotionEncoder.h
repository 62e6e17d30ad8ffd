#pragma once
// Encodes float-keyed tracks into the motion key formats: the content tools
// and the tests write motion lists with it. Keys stand on whole frames,
// the first at frame 0, frames rising; a gap longer than a format's
// duration field holds is split by keys interpolated as the codec would.
// Quantised formats get bounds that span the values, so that every key
// decodes within half a quantum of its value.
//
// Plain functions over their arguments; any thread.

#include <vector>

#include "engine/core/nMotion.h"

namespace nMotion {

struct EncoderKey {
    u32 mFrame;
    VxVector4 mValue;
};

struct EncodedTrack {
    std::vector<u8> mKeys;
    TrackBounds mBounds{};
    bool mHasBounds = false;
    VxVector4 mConstant{0.0f, 0.0f, 0.0f, 1.0f};
    u32 mKeyCount = 0;
};

struct EncoderScalarKey {
    u32 mFrame;
    f32 mValue;
};

struct EncodedScalarTrack {
    std::vector<u8> mKeys;
    f32 mScale = 0.0f;
    f32 mOffset = 0.0f;
    u32 mKeyCount = 0;
};

// False for an unknown format, no keys where the format needs some, frames
// that do not start at 0 or do not rise, non-finite values, or a
// per-frame format whose frame count is 0 or does not reach the last key.
// frameCount is read by the per-frame formats (8, 9; scalar 1) only.
bool encodeTrack(u32 format, const EncoderKey* keys, u32 count, u32 frameCount, EncodedTrack* out);
bool encodeScalarTrack(u32 format, const EncoderScalarKey* keys, u32 count, u32 frameCount, EncodedScalarTrack* out);

// The largest duration a key of the format holds.
u32 maxDuration(u32 format);

}  // namespace nMotion
