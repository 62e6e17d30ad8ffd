#pragma once
// The vibration resource ("vib"): a numbered list of vibration entries, each
// with an optional pad part (two motor ramps) and camera part (a sine shake
// of the eye and target), read by the vibration system.
//
// File (little-endian): magic "VIB\0", version 0x20110824, data size N (u32),
// base frame rate (u16), list count (u16), then N bytes of data that begin
// with the list: 16-byte entries of a pad word and a camera word (kind in
// bits 0-7, byte offset of the record in the data in bits 8-31; 0: none),
// then 8 bytes not read. Pad records and camera records are 44 bytes.
//
// A file shorter than its header and data, a list that does not fit the
// data, or an entry whose evaluated record (kind 1) lies past the data is
// refused as a whole: nothing is ever read beyond the data block.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rVibration : public cResource {
    VX_DTI_DECLARE(rVibration)

public:
    static constexpr u32 kMagic = 0x00424956;  // "VIB\0"
    static constexpr u32 kVersion = 0x20110824;
    static constexpr u32 kHeaderSize = 16;
    static constexpr u32 kEntrySize = 16;
    static constexpr u32 kRecordSize = 44;
    static constexpr u32 kAttr = 22;

    struct Entry {
        u32 mPadWord;
        u32 mCameraWord;
        u32 padKind() const { return mPadWord & 0xFF; }
        u32 padOffset() const { return mPadWord >> 8; }
        u32 cameraKind() const { return mCameraWord & 0xFF; }
        u32 cameraOffset() const { return mCameraWord >> 8; }
    };
    struct PadRecord {
        u32 mFlags;  // bit 31: distance attenuation
        f32 mNear;
        f32 mFar;
        f32 mStart[2];  // ramp 1 (left motor), ramp 2 (right motor)
        f32 mEnd[2];
        u32 mDuration[2];  // vibration time units
    };
    struct CameraRecord {
        u32 mFlags;  // bit 31: distance attenuation
        f32 mNear;
        f32 mFar;
        VxVector4 mAmplitude;  // camera space, w 0
        f32 mTargetFactor;
        u32 mPeriod;
        u32 mDuration;
        u32 mFadeOut;
    };

    rVibration();
    ~rVibration() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "vib"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // Checks and takes a whole file image (what load reads).
    bool loadFromMemory(const u8* bytes, u32 size);

    // The list entry; false past the list.
    bool getEntry(u32 listNo, Entry* out) const;
    // The record at a byte offset of the data; false for offset 0 or one
    // whose record does not fit.
    bool getPadRecord(u32 offset, PadRecord* out) const;
    bool getCameraRecord(u32 offset, CameraRecord* out) const;

    const u8* getData() const { return mpData; }
    u32 getDataSize() const { return mDataSize; }
    u32 getResourceSize() const { return 120 + mDataSize; }

    f32 mBaseFps = 0.0f;
    u32 mListNum = 0;

private:
    void freeData();

    u8* mpData = nullptr;
    u32 mDataSize = 0;
};
