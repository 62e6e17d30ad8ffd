#pragma once
// The game's sound request banks and music from a readable source. Each
// archive line opens an archive; each bank line adds a request bank to it,
// and the lines under it say what its numbers play: an effect of a kind
// (Synth.h) or a text read aloud; each music line adds a stream request,
// and the lines under it give its numbers' loops. A request is a member of
// its archive; a bank's wave bank and its sounds (MS-ADPCM), and a music's
// loops (Ogg Vorbis), are files of their own beside it, which the request
// loads when the archive enters it, whatever order the members inflate in.
// The bytes are checked by the engine's own loaders and written by their
// savers. The made sounds are kept in a cache folder by what makes them,
// so that a build after a change of the source makes only what changed.
//
//   archive <path> [loose]
//   bank <path> <count>
//     <numbers> <kind> [<size 1-5> | up | down] [<pitch: Hz or a note>]
//     <numbers> say "<text>"
//     others <kind> [<pitch>]       every number without a line of its own,
//                                   on eight steps of a scale from the pitch
//   music <path> <count>
//     <numbers> loop <tempo> <melody in eighths> [/ <bass line>]
//     others loop ...
//   speaker <voice of the speech synthesizer>   for the say lines after it
//
// Numbers are a list such as "5", "0,1,3" or "30-48,441". Threads: any,
// one build at a time per cache folder.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"
#include "tools/sound_content/Synth.h"

namespace sound_content {

// What one line of a bank plays.
struct Sound {
    bool mSpeech = false;
    Effect mEffect;
    std::string mText;  // speech
    std::string mVoice;
    u32 mLine = 0;
    std::string mName;  // the source's file name in the bank's folder
};

struct Bank {
    std::string mPath;  // the request bank's resource path
    u32 mCount = 0;  // request numbers 0 .. count - 1
    u32 mLine = 0;
    std::vector<Sound> mSounds;  // wave group i + 1 each
    std::vector<u32> mSoundOf;  // per number, its sound
};

struct Music {
    std::string mPath;
    u32 mCount = 0;
    u32 mLine = 0;
    std::vector<Loop> mLoops;
    std::vector<u32> mLoopLines;
    std::vector<std::string> mLoopNames;
    std::vector<u32> mLoopOf;  // per number, its loop
};

struct Archive {
    std::string mPath;  // resource path of the archive
    std::string mFile;  // the source file, for messages
    // "archive <path> loose": every request is also written as a file of
    // its own, for a program that loads it without the archive.
    bool mLoose = false;
    std::vector<Bank> mBanks;
    std::vector<Music> mMusic;
};

// False with "<file>:<line>: <what is wrong>" for text that is not a source.
bool parse(const std::string& text, const std::string& file, std::vector<Archive>* out, std::string* error);

// The resource paths of a bank's wave bank, of one of its sounds and of
// one of a music's loops.
std::string waveBankPath(const Bank& bank);
std::string soundPath(const Bank& bank, const Sound& sound);
std::string loopPath(const Music& music, u32 loop);

struct BuildOptions {
    std::string mCacheFolder;  // empty: nothing kept
    std::string mSpeechProgram = "espeak-ng";
    // Counted by the build: sounds made, and sounds taken from the cache.
    u32 mMade = 0;
    u32 mCached = 0;
};

// A file beside the archives: its path under the native folder (with the
// class's extension) and its bytes.
struct LooseFile {
    std::string mPath;
    std::vector<u8> mBytes;
};

// The archive's bytes ("ARC\0") and the files its banks load; false with
// "<file>:<line>: ..." naming the line whose sound cannot be made.
bool buildArchive(const Archive& archive, BuildOptions* options, std::vector<u8>* out, std::vector<LooseFile>* loose,
                  std::string* error);

// One sound's encoded source (xsew), through the cache.
bool buildSound(const Sound& sound, BuildOptions* options, std::vector<u8>* out, std::string* error);

}  // namespace sound_content
