#pragma once
// Spoken cues for the voice banks: a text read by a speech synthesizer
// (espeak-ng, run as a program of its own) into a WAV file, and that file's
// samples. Any thread; each call uses a temporary folder of its own.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace sound_content {

struct Speech {
    std::vector<s16> mSamples;  // mono
    u32 mRate = 0;
};

// Reads `text` with the synthesizer `program` (looked up on PATH when it
// has no slash) in its voice `voice`. False with a message for a
// synthesizer that is not there, that fails, that gives no file or a file
// without speech (only silence).
bool speak(const std::string& program, const std::string& voice, const std::string& text, Speech* out,
           std::string* error);

// The 16-bit mono PCM samples of a WAV file's bytes; false for anything
// else.
bool readPcmWav(const std::vector<u8>& bytes, Speech* out);

}  // namespace sound_content
