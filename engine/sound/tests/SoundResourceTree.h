#pragma once
// A resource manager on a temporary folder for the sound tests: sources,
// banks and requests are written into its native folder and loaded through
// it, as the programs load them.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/sound/cSoundXsewWriter.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSourceMSADPCM.h"
#include "testing/TempTree.h"

namespace sound_files {

struct ResourceTree {
    ResourceTree() { mManager.setRootDirectory(mTree.root().c_str()); }

    bool write(const std::string& path, const char* extension, const std::vector<u8>& bytes) {
        return mTree.write("nativeDX11/" + path + "." + extension, std::string(bytes.begin(), bytes.end()));
    }
    // A mono or stereo source of `frames` frames of a steady tone.
    bool writeSource(const std::string& path, u32 frames, u32 channels = 1, u32 loopStart = 0, u32 loopLast = 0) {
        cSoundXsewWriter::Desc d;
        d.mChannels = channels;
        d.mBlockAlign = 256 * channels;
        d.mLoopStart = loopStart;
        d.mLoopLast = loopLast;
        std::vector<s16> pcm(static_cast<size_t>(frames) * channels);
        for (u32 i = 0; i < frames; ++i)
            for (u32 c = 0; c < channels; ++c)
                pcm[i * channels + c] = static_cast<s16>(16000.0 * std::sin(2 * M_PI * 1000.0 * i / 48000.0));
        std::vector<u8> bytes;
        return cSoundXsewWriter::write(d, pcm.data(), frames, &bytes) && write(path, "xsew", bytes);
    }
    template <class T>
    T* load(const char* path) {
        return static_cast<T*>(mManager.getResource(&T::DTI, path, sResource::REQ_LOAD_NOW));
    }

    testing_fs::TempTree mTree;
    sResource mManager;
};

inline u32 msadpcmClassId() { return rSoundSourceMSADPCM::DTI.getId(); }

template <class T>
bool loadBytes(T* resource, std::vector<u8>& bytes) {
    VxMemoryStream m(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return resource->load(&m);
}

template <class T>
std::vector<u8> saveBytes(T* resource) {
    VxMemoryStream m;
    if (!resource->save(&m)) return {};
    return std::vector<u8>(m.getBuffer(), m.getBuffer() + m.tell());
}

}  // namespace sound_files
