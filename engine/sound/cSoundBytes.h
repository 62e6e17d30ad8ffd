#pragma once
// Little-endian reading and writing of the sound resources' file forms:
// a bounds-checked reader over a block of bytes and an appending writer.
// Any thread; one object per caller.

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/base/VxTypes.h"

class VxStream;

// The bits of a float as the request records carry them.
inline u32 soundFloatWord(f32 f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The engine's byte reader, with the string form of the sound files.
class cSoundByteReader : public VxByteReader {
public:
    using VxByteReader::VxByteReader;

    // A NUL-terminated string that must end before the data does; at most
    // size - 1 characters are kept and out is always terminated.
    bool string(char* out, size_t size) {
        size_t kept = 0;
        for (;;) {
            const u8* p = take(1);
            if (!p) return false;
            const char c = static_cast<char>(*p);
            if (c == '\0') break;
            if (kept + 1 < size) out[kept++] = c;
        }
        if (size) out[kept] = '\0';
        return true;
    }
};

class cSoundByteWriter {
public:
    std::vector<u8> mBytes;

    void bytes(const void* data, size_t n) {
        const u8* p = static_cast<const u8*>(data);
        mBytes.insert(mBytes.end(), p, p + n);
    }
    void u8v(u32 v) { mBytes.push_back(static_cast<u8>(v)); }
    void u16v(u32 v) {
        u8v(v & 0xFF);
        u8v((v >> 8) & 0xFF);
    }
    void u32v(u32 v) {
        u16v(v & 0xFFFF);
        u16v(v >> 16);
    }
    void f32v(f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        u32v(bits);
    }
    void string(const char* s) { bytes(s, std::strlen(s) + 1); }
    void patch32(size_t at, u32 v) { writeLE32(mBytes.data() + at, v); }
    void padTo(size_t multiple) {
        while (mBytes.size() % multiple) mBytes.push_back(0);
    }
};

// Checks the tag and version that open a sound file (four bytes, then a
// u32). A file of another tag or version is refused with a line on the
// error output naming the kind of file, its path, what it holds and what
// was wanted; false then.
bool checkSoundFileHeader(cSoundByteReader& in, const char* kind, const char* path, const char (&tag)[5], u32 version);
// Refuses a sound file with a line on the error output; false.
bool refuseSoundFile(const char* kind, const char* path, const char* what);

// The whole stream into out; false when it does not all arrive.
bool readWholeSoundStream(VxStream* stream, std::vector<u8>* out);
// Writes every byte; false when the stream takes fewer.
bool writeWholeSoundStream(VxStream* stream, const std::vector<u8>& bytes);
