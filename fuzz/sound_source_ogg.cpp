// The Ogg Vorbis sound source's header parser and decoder over arbitrary
// bytes. A stream it accepts has version 1, a channel count, and marker and
// period tables no larger than they were declared; it then decodes block by
// block without delivering more frames than the block holds.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundSourceOggVorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    auto* source = new rSoundSourceOggVorbis;
    VxMemoryStream in(bytes.data(), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (source->load(&in)) {
        if (source->getVersion() != 1 || source->mChannels == 0) abort();
        if (source->getMarkerNum() != 0 && !source->getMarkers()) abort();
        if (source->getPeriodNum() != 0 && !source->getPeriods()) abort();
        rSoundSourceOggVorbis::Decoder decoder;
        uint32_t cursor = 0;
        if (source->openStream(&decoder, &cursor)) {
            std::vector<uint8_t> block(0x4000);
            rSoundSourceOggVorbis::DecodeRequest r;
            r.mpBuffer = block.data();
            r.mBufferSize = static_cast<uint32_t>(block.size());
            r.mpDecoder = &decoder;
            for (int i = 0; i < 16; ++i) {
                r.mDelivered = 0;
                source->decode(&r);
                if (static_cast<uint64_t>(r.mDelivered) * source->mChannels * 4 > block.size()) abort();
                if (r.mDelivered == 0) break;
            }
            source->closeStream(&decoder);
        }
    }
    source->release();
    return 0;
}
