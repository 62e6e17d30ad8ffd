#pragma once
// Writes "sngw" files: an Ogg Vorbis stream of 16-bit interleaved frames
// with the program's own comments (loop points, version, time stamp,
// periods, markers), stored plain or with the light byte scramble the Ogg
// Vorbis source undoes. The content tool and the tests make their music with
// it. Any thread.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

class cSoundSngwWriter {
public:
    struct Desc {
        u32 mChannels = 2;
        u32 mSampleRate = 48000;
        // Nominal bit rate (bits per second) of a managed encode; 0 encodes
        // by quality.
        s32 mBitRate = 0;
        f32 mQuality = 0.3f;  // -0.1 .. 1.0
        // User comments in order, e.g. "Ver=0001", "LoopStart=44100".
        std::vector<std::string> mComments = {"Ver=0001"};
        // Key word of the scramble; "OggS" (0x5367674F) or 0 stores plain.
        u32 mScrambleKey = 0;
    };

    // Encodes `frames` frames into `out`; false for a layout the encoder
    // refuses.
    static bool write(const Desc& desc, const s16* samples, u32 frames, std::vector<u8>* out);
    // The stored form of a plain stream under `key` (0 or "OggS": unchanged).
    static void scramble(std::vector<u8>* bytes, u32 key);
};
