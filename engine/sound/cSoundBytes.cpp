/*
 * Checks the tag and version that open a sound file, reports refusals on the error output, and
 * moves whole streams to and from byte vectors. refuseSoundFile returns false in every case, so a
 * check can report and fail in one return statement.
 */
#include "engine/sound/cSoundBytes.h"

#include <cstdio>

#include "engine/core/VxStream.h"

bool refuseSoundFile(const char* kind, const char* path, const char* what) {
    std::fprintf(stderr, "%s %s: %s\n", kind, path && *path ? path : "(stream)", what);
    return false;
}

bool checkSoundFileHeader(cSoundByteReader& in, const char* kind, const char* path, const char (&tag)[5], u32 version) {
    u8 got[4] = {};
    in.bytes(got, 4);
    const u32 v = in.u32v();
    char what[128];
    // Tested before got and v are compared, so a truncated file is reported as short and not as
    // one with a wrong tag.
    if (!in.ok()) return refuseSoundFile(kind, path, "too short for its header");
    if (std::memcmp(got, tag, 4) != 0) {
        // Four bytes of at most four characters each, as in \x00, plus the terminator make 17.
        char shown[17] = {};
        size_t at = 0;
        for (u32 i = 0; i < 4; ++i) {
            const unsigned c = got[i];
            const int n = std::snprintf(shown + at, sizeof shown - at, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
            at += n > 0 ? static_cast<size_t>(n) : 0;
        }
        std::snprintf(what, sizeof what, "the tag is \"%s\", not \"%s\"; refused", shown, tag);
        return refuseSoundFile(kind, path, what);
    }
    if (v != version) {
        std::snprintf(what, sizeof what, "version %u, not %u; refused", v, version);
        return refuseSoundFile(kind, path, what);
    }
    return true;
}

bool readWholeSoundStream(VxStream* stream, std::vector<u8>* out) {
    if (!stream || !out) return false;
    const u32 size = stream->getSize();
    const u32 at = stream->tell();
    // A position at or past the end gives 0 instead of a wrapped unsigned difference; out is then
    // empty and the call succeeds.
    const u32 n = size > at ? size - at : 0;
    out->resize(n);
    return n == 0 || stream->read(out->data(), n) == n;
}

bool writeWholeSoundStream(VxStream* stream, const std::vector<u8>& bytes) {
    if (!stream) return false;
    return bytes.empty() || stream->write(bytes.data(), static_cast<u32>(bytes.size())) == bytes.size();
}
