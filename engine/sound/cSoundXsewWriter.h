#pragma once
// Writes "xsew" files: a RIFF wave file of MS-ADPCM blocks with the chunk
// sequence the MS-ADPCM source reads (format, data, sampler with one loop,
// time stamp, version). The content tool and the tests make their sources
// with it. Any thread.

#include <vector>

#include "engine/base/VxTypes.h"

class cSoundXsewWriter {
public:
    struct Desc {
        u32 mChannels = 1;  // 1 or 2
        u32 mBlockAlign = 512;
        // Loop frames as the sampler chunk stores them: the first frame and
        // the last one (not the one after it); 0, 0 is no loop.
        u32 mLoopStart = 0;
        u32 mLoopLast = 0;
        // Date and time of the stamp.
        u16 mYear = 2026;
        u8 mMonth = 1, mDay = 1, mHour = 0, mMinute = 0, mSecond = 0;
    };

    // Encodes `frames` interleaved 16-bit frames at 48 kHz into `out`.
    // False for a channel count or block size the format does not allow.
    static bool write(const Desc& desc, const s16* samples, u32 frames, std::vector<u8>* out);

    // Offsets in a written file with the standard 50-byte format chunk.
    static constexpr u32 kFormatChunkSize = 50;
    static constexpr u32 kDataOffset = 28 + kFormatChunkSize;
};
