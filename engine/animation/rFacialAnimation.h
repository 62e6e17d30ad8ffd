#pragma once
// A face animation ("fca"): scalar key-frame tracks over a frame range and
// the joint numbers of the model's right and left eye. The facial unit
// steps a frame counter, asks for the key segment of each track and
// evaluates it; tracks 0 and 1 turn the right eye, 2 and 3 the left.
//
// File (little-endian): a 60-byte header (u32 magic "FCA\0", u32 version
// 0x77CEF6CC, u32 track count, u32 frame count, s32 right-eye joint, s32
// left-eye joint, u8 skip-eyes flag, 35 bytes kept as they are), then per
// track: u32 key count, f32 default value, key count x 36-byte curve keys.
// A file with another magic or version, cut short, or too large to hold
// leaves the resource with a zeroed header and no tracks.
//
// Loading runs on the resource loader's thread; afterwards the resource is
// read only.

#include "engine/core/VxFCurve.h"
#include "engine/core/cResource.h"

class rFacialAnimation : public cResource {
    VX_DTI_DECLARE(rFacialAnimation)

public:
    static constexpr u32 kMagic = 0x00414346;  // "FCA\0"
    static constexpr u32 kVersion = 0x77CEF6CCu;
    static constexpr u32 kHeaderBytes = 60;
    static constexpr u32 kHeaderRest = 35;

    struct Track {
        u32 mKeyNum = 0;
        f32 mDefault = 0.0f;
        VxFCurveKeyData* mpKeys = nullptr;
    };

    rFacialAnimation();
    ~rFacialAnimation() override;
    rFacialAnimation(const rFacialAnimation&) = delete;
    rFacialAnimation& operator=(const rFacialAnimation&) = delete;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "fca"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // Replaces the tracks (tools and tests build content with it); the
    // header's track count follows. False when they cannot be held.
    bool setTracks(const Track* tracks, u32 count);

    u32 getTrackNum() const { return mTrackNum; }
    const Track* getTrack(u32 i) const { return i < mTrackNum && mpTracks ? &mpTracks[i] : nullptr; }
    const VxFCurveKeyData* getKey(const Track* track, u32 index) const;
    // The key that starts the segment holding the frame, scanning forwards
    // from the hint (the last segment plus 1, or 0).
    u32 findKeySegment(const Track* track, f32 frame, u32 hint) const;
    // The value at the frame within the segment; a track without keys gives
    // its default value.
    f32 evaluateTrack(const Track* track, f32 frame, u32 segment) const;
    bool isEyeSkip() const { return mSkipEyes != 0; }

    u32 mMagic = 0;
    u32 mVersion = 0;
    u32 mTrackNum = 0;
    u32 mFrameNum = 100;
    s32 mEyeJointR = 0;
    s32 mEyeJointL = 0;
    u8 mSkipEyes = 0;
    u8 mHeaderRest[kHeaderRest] = {};

private:
    Track* mpTracks = nullptr;

    void freeTracks();
    void zeroHeader();
    static Track* allocTracks(u32 count);
    static VxFCurveKeyData* allocKeys(u32 count);
};
