#pragma once
// Motion tracks and their key codec. A track is a run of compact keys, each
// holding a value and the number of frames until the next key; the codec
// evaluates a track at a fractional frame through a small cursor, so that
// playback frame after frame touches one or two keys. The track records lie
// in their resource's block as stored: their key and bounds fields are byte
// offsets from the start of that block, resolved when a cursor is set up.
//
// Evaluation allocates nothing and only reads the track data; a cursor
// belongs to one thread at a time.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

namespace nMotion {

// Key formats of vector tracks.
enum Format : u8 {
    FORMAT_NONE = 0,
    FORMAT_CONSTANT = 1,
    FORMAT_CONSTANT2 = 2,
    FORMAT_F32 = 3,
    FORMAT_U16 = 4,
    FORMAT_U8 = 5,
    FORMAT_QUAT14 = 6,
    FORMAT_QUAT7 = 7,
    FORMAT_F32_FRAMES = 8,
    FORMAT_QUAT_F32_FRAMES = 9,
    FORMAT_NONE2 = 10,
    FORMAT_ROT_X = 11,
    FORMAT_ROT_Y = 12,
    FORMAT_ROT_Z = 13,
    FORMAT_QUAT11 = 14,
    FORMAT_QUAT9 = 15,
};
inline constexpr u32 kFormatCount = 16;
inline constexpr u32 kScalarFormatCount = 6;

// The vector track as stored (36 bytes).
struct Track {
    u8 mFormat;
    u8 mUsage;  // 0 joint rotation, 1 translation, 2 scale, 3 root rotation, 4 root translation
    u8 mJointKind;
    u8 mJointNo;
    f32 mWeight;
    u32 mReserved;
    u32 mKeyOffset;  // 0 = no keys
    f32 mConstant[4];
    u32 mBoundsOffset;  // 0 = none
};
static_assert(sizeof(Track) == 36);

// Dequantisation range of a track: component = offset + scale * code fraction.
struct TrackBounds {
    f32 mScale[4];
    f32 mOffset[4];
};
static_assert(sizeof(TrackBounds) == 32);

// The one-value track (20 bytes): format in the low byte of the first word.
struct ScalarTrack {
    u32 mFormatWord;
    u32 mReserved;
    f32 mOffset;  // also the constant of format 2
    f32 mScale;
    u32 mKeyOffset;
};
static_assert(sizeof(ScalarTrack) == 20);

struct Cursor {
    const Track* mpTrack;  // null = no track
    f32 mTime;  // frame at which the current key starts
    f32 mWeight;
    u32 mFormat;  // the format evaluated: the track's, or none when it has no keys
    const u8* mpKey;
    const u8* mpFirst;
    const u8* mpLast;  // formats with one key per frame: the last key
    const TrackBounds* mpBounds;
};

struct ScalarCursor {
    const ScalarTrack* mpTrack;
    f32 mTime;
    u32 mFormat;
    const u8* mpKey;
    const u8* mpFirst;
};

// Key sizes in bytes (0 for formats without keys).
u32 keySize(u32 format);
u32 scalarKeySize(u32 format);
// True for the formats whose bounds field names a TrackBounds record.
bool usesBounds(u32 format);
// True for the formats that hold one key per frame and no end mark.
inline bool isPerFrame(u32 format) { return format == FORMAT_F32_FRAMES || format == FORMAT_QUAT_F32_FRAMES; }
// True for the quaternion formats.
bool isQuaternion(u32 format);

// True when a track's format is one the codec knows and everything a cursor
// on it may read (bounds, keys to the end mark, or keyCount per-frame keys)
// lies inside the `size` bytes at `base` that its offsets count from.
bool checkTrack(const Track& track, const u8* base, u32 size, u32 keyCount);
bool checkScalarTrack(const ScalarTrack& track, const u8* base, u32 size);

// Sets the cursor up for a track whose offsets count from `base`. keyCount
// bounds the formats with one key per frame (the motion's frame count; at
// least one key is assumed). A null track makes a cursor that evaluates to
// the identity.
void initCursor(Cursor* cursor, const Track* track, const u8* base, u32 keyCount = 1);
void initScalarCursor(ScalarCursor* cursor, const ScalarTrack* track, const u8* base);

// The track's value at the frame; the cursor moves to the key that holds it.
VxVector4 evalTrack(Cursor* cursor, f32 frame);
// The same written to *out, for loops over many tracks (a value returned
// comes back in two halves that the caller puts together through memory).
void evalTrack(Cursor* cursor, f32 frame, VxVector4* out);
f32 evalScalarTrack(ScalarCursor* cursor, f32 frame);

// One key decoded as stored (no renormalising); used by the encoder's checks.
VxVector4 decodeKey(u32 format, const u8* key, const TrackBounds* bounds);
// The duration field of one key.
u32 keyDuration(u32 format, const u8* key);
u32 scalarKeyDuration(u32 format, const u8* key);

// The stored single-precision reciprocals of the quantisation divisors.
f32 reciprocal(u32 bits);

}  // namespace nMotion
