#pragma once
// A grass wind animation ("grw"): named tracks over a number of frames, each
// driving one float property of a grass effect unit between a minimum and a
// maximum, with flags for looping and for ending the unit at the end. The
// particle force entries of effect lists name one for the winds they make.
//
// File (little-endian, packed): magic "GRW\0", u16 version 3396, two
// padding bytes, u32 class identifier, u32 frame count, u32 priority, u8
// loop, u8 auto death, u32 track count N, then N tracks: u32 name length L,
// L bytes and a zero byte, f32 maximum, f32 minimum, u32 key count K, K
// keys. A key: frame in bits 17-31, value / 65535 in bits 1-16. A file
// that ends early, or whose track names are not terminated or longer than
// 255 bytes, is refused whole and the resource keeps what it held.
// Loading runs on one thread.

#include "engine/core/VxArray.h"
#include "engine/core/VxString.h"
#include "engine/core/cResource.h"

class rGrassWind : public cResource {
    VX_DTI_DECLARE(rGrassWind)

public:
    static constexpr u32 kMagic = 0x00575247;  // "GRW\0"
    static constexpr u16 kVersion = 3396;
    static constexpr u32 kHeaderSize = 26;
    static constexpr u32 kNameMax = 255;

    // One track.
    class cParamSet : public VxObject {
        VX_DTI_DECLARE(cParamSet)

    public:
        cParamSet() = default;
        ~cParamSet() override;
        void registerProperties(VxPropertyList* list) override;

        // The track's value in [0, 1] at a frame: held before the first key
        // and after the last, linear between keys (the interval chosen by
        // the whole frame number); 0 without keys.
        f32 evaluate(f32 frame) const;
        // Takes over count keys (copied).
        bool setKeys(const u32* keys, u32 count);
        // Appends the track's bytes.
        void appendTo(u8** out) const;
        u32 savedSize() const { return 4 + mName.getLength() + 1 + 12 + 4 * mParamNum; }

        VxString mName;
        f32 mMax = 1.0f;
        f32 mMin = 0.0f;
        u32 mParamNum = 0;
        u32* mpParams = nullptr;

    private:
        u32 getKey(u32 i) const { return i < mParamNum ? mpParams[i] : 0; }
        void setKey(u32 v, u32 i) {
            if (i < mParamNum) mpParams[i] = v;
        }
        u32 keyCount() const { return mParamNum; }
    };

    rGrassWind();
    ~rGrassWind() override = default;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "grw"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    u32 getParamSetNum() const { return mParamSetArray.getLength(); }
    cParamSet* getParamSet(u32 i) const { return static_cast<cParamSet*>(mParamSetArray.get(i)); }

    VxArray mParamSetArray;
    u32 mMaxFrame = 100;
    u32 mDTI;
    bool mLoop = false;
    bool mAutoDeath = false;
    u32 mPriority = 127;
};
