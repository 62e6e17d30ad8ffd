#pragma once
// The game's sound request banks and music from a readable source: each
// archive line opens an archive, each bank line adds a request bank to it
// whose numbers all play one short tone, each music line a stream request
// whose numbers all play one looping stereo tone. A request is a member of
// its archive; a bank's wave bank and tone source (MS-ADPCM) and a music's
// Ogg Vorbis source are files of their own beside it, which the request
// loads when the archive enters it, whatever order the members inflate in.
// The bytes are checked by the engine's own loaders and written by their
// savers.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace sound_content {

struct Bank {
    std::string mPath;  // the request bank's resource path
    u32 mCount = 0;  // request numbers 0 .. count - 1
    u32 mHertz = 0;  // the tone
};

// A music line: the stream request's path, its numbers and the tone.
struct Music {
    std::string mPath;
    u32 mCount = 0;
    u32 mHertz = 0;
};

struct Archive {
    std::string mPath;  // resource path of the archive
    // "archive <path> loose": every request is also written as a file of
    // its own, for a program that loads it without the archive.
    bool mLoose = false;
    std::vector<Bank> mBanks;
    std::vector<Music> mMusic;
};

// False with a message naming the line for text that is not a source.
bool parse(const std::string& text, std::vector<Archive>* out, std::string* error);

// The resource paths of a bank's tone source and wave bank.
std::string sourcePath(const Bank& bank);
std::string waveBankPath(const Bank& bank);
// The resource path of a music's source.
std::string musicSourcePath(const Music& music);

// The file forms of one bank's three resources, each loaded by the
// engine's loader before it is given out.
struct BankFiles {
    std::vector<u8> mSource;
    std::vector<u8> mWaveBank;
    std::vector<u8> mRequest;
};
bool buildBank(const Bank& bank, BankFiles* out, std::string* error);

// A file beside the archives: its path under the native folder (with the
// class's extension) and its bytes.
struct LooseFile {
    std::string mPath;
    std::vector<u8> mBytes;
};

// The archive's bytes ("ARC\0") and the files its banks load.
bool buildArchive(const Archive& archive, std::vector<u8>* out, std::vector<LooseFile>* loose, std::string* error);

}  // namespace sound_content
