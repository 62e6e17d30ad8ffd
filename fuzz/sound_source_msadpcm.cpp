// The MS-ADPCM sound source's header parser over arbitrary bytes. A file it
// accepts must hold its data chunk, in whole blocks of a valid format,
// inside the file, with a loop inside the sound; the data then decodes.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundSourceMSADPCM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    auto* source = new rSoundSourceMSADPCM;
    VxMemoryStream in(bytes.data(), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (source->load(&in)) {
        const platform::audio::AdpcmFormat& f = source->getAdpcmFormat();
        if (!f.isValid() || source->getWaveBytes() % f.blockAlign != 0) abort();
        if (static_cast<uint64_t>(source->getDataOffset()) + source->getWaveBytes() > size) abort();
        if (source->hasLoop() &&
            (source->getLoopStart() >= source->getLoopEnd() || source->getLoopEnd() > source->getFrames()))
            abort();
        const uint8_t* wave = nullptr;
        source->getData(&wave, nullptr);
        std::vector<int16_t> pcm(static_cast<size_t>(source->getFrames()) * f.channels);
        if (!platform::audio::decodeMsAdpcm(f, wave, source->getWaveBytes(), pcm.data())) abort();
    }
    source->release();
    return 0;
}
