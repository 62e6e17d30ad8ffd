#pragma once
// The source format of short sound effects: a RIFF wave file of Microsoft
// ADPCM blocks ("xsew", native folder). It parses the file's fixed chunk
// sequence (format, data, sampler, time stamp, version) and keeps the wave
// format, the loop, the creation time and the place of the data; the audio
// layer decodes the blocks. Threads as rSoundSource.

#include "engine/sound/rSoundSource.h"
#include "platform/audio/MsAdpcm.h"

class rSoundSourceMSADPCM : public rSoundSourcePC {
    VX_DTI_DECLARE(rSoundSourceMSADPCM)

public:
    static constexpr u32 kWaveFormatSize = 52;
    static constexpr u32 kFormatTag = 2;
    static constexpr u32 kSampleRate = 48000;
    static constexpr u32 kVersion = 1;
    // Bytes of the chunk sequence besides the format and data chunks.
    static constexpr u32 kFixedBytes = 124;

    rSoundSourceMSADPCM();
    ~rSoundSourceMSADPCM() override;

    const char* getExtension() const override { return "xsew"; }
    u32 getDataOffset() const override { return mDataOffset; }
    // Checks the chunk sequence against the file, the format (tag 2, one or
    // two channels, 48000 Hz, a block layout that agrees with its size,
    // the coefficient table inside the chunk), whole blocks of data and
    // version 1; holds the loop to the sound. Nothing changes on failure.
    bool parseHeader() override;

    const u8* getWaveFormat() const { return mWaveFormat; }
    // The decoder's view of the format: channels, block size, coefficients.
    const platform::audio::AdpcmFormat& getAdpcmFormat() const { return mAdpcm; }
    // Frames of the whole sound.
    u32 getFrames() const { return mFrames; }

private:
    u8 mWaveFormat[kWaveFormatSize] = {};
    u32 mDataOffset = 0;
    platform::audio::AdpcmFormat mAdpcm;
    u32 mFrames = 0;
};
