#pragma once
// A sound of the built content (an MS-ADPCM source) decoded to samples of
// -1..1, for the tests that compare what a program played with what it was
// asked to play. Any thread.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundSourceMSADPCM.h"
#include "platform/audio/MsAdpcm.h"

namespace programtest {

// Empty when the bytes are not a one-channel source.
inline std::vector<float> decodeContentSound(std::string bytes) {
    std::vector<float> out;
    auto* source = new rSoundSourceMSADPCM;
    VxMemoryStream stream(reinterpret_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()),
                          VxMemoryStream::FLAG_READ);
    const u8* data = nullptr;
    if (source->load(&stream) && source->getData(&data, nullptr) && data && source->getAdpcmFormat().channels == 1) {
        const platform::audio::AdpcmFormat& format = source->getAdpcmFormat();
        const size_t blocks = (source->getDataSize() - source->getDataOffset()) / format.blockAlign;
        std::vector<int16_t> pcm(blocks * format.samplesPerBlock);
        if (platform::audio::decodeMsAdpcm(format, data, blocks * format.blockAlign, pcm.data())) {
            pcm.resize(std::min<size_t>(pcm.size(), source->getFrames()));
            for (int16_t v : pcm) out.push_back(static_cast<float>(v) / 32768.0f);
        }
    }
    source->release();
    return out;
}

}  // namespace programtest
