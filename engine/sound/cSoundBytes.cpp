#include "engine/sound/cSoundBytes.h"

#include "engine/core/VxStream.h"

bool readWholeSoundStream(VxStream* stream, std::vector<u8>* out) {
    if (!stream || !out) return false;
    const u32 size = stream->getSize();
    const u32 at = stream->tell();
    const u32 n = size > at ? size - at : 0;
    out->resize(n);
    return n == 0 || stream->read(out->data(), n) == n;
}

bool writeWholeSoundStream(VxStream* stream, const std::vector<u8>& bytes) {
    if (!stream) return false;
    return bytes.empty() || stream->write(bytes.data(), static_cast<u32>(bytes.size())) == bytes.size();
}
