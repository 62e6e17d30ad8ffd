#pragma once
// Helpers of the audio tests: an engine on a null sink, PCM test signals,
// a WAV reader that checks the file field by field, and a callback that
// records its events and the thread they ran on.

#include "platform/audio/Engine.h"
#include "platform/audio/NullSink.h"
#include "testing/TempTree.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio_test {

using namespace platform::audio;

// An engine on a null sink of `deviceChannels` with a mastering voice of
// `channels` channels.
struct NullGraph {
    explicit NullGraph(uint32_t channels = 2, uint32_t deviceChannels = 2) {
        auto made = std::make_unique<NullSink>(deviceChannels);
        sink = made.get();
        engine = Engine::create(std::move(made));
        if (engine) master = engine->createMasteringVoice(channels);
    }
    // Renders `frames` and returns them (interleaved, the mastering voice's channels).
    std::vector<float> render(uint32_t frames) {
        const size_t before = sink->captured().size();
        sink->render(frames);
        const std::vector<float> all = sink->captured();
        return std::vector<float>(all.begin() + static_cast<long>(before), all.end());
    }
    NullSink* sink = nullptr;
    std::unique_ptr<Engine> engine;
    MasteringVoice* master = nullptr;
};

// 16-bit little-endian PCM of one channel.
inline std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
    }
    return out;
}

inline std::vector<int16_t> sine16(uint32_t frames, double hz, double amplitude) {
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(lrint(amplitude * 32767.0 * sin(2.0 * M_PI * hz * i / 48000.0)));
    return s;
}

inline Buffer wholeBuffer(const std::vector<uint8_t>& bytes, uint32_t flags = kEndOfStream, void* context = nullptr) {
    Buffer b;
    b.flags = flags;
    b.data = bytes.data();
    b.bytes = static_cast<uint32_t>(bytes.size());
    b.context = context;
    return b;
}

inline Format mono16() {
    Format f;
    f.channels = 1;
    return f;
}

// A WAV file of 32-bit floats as NullSink writes it.
struct Wav {
    bool ok = false;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint32_t factFrames = 0;
    std::vector<float> samples;
};

inline uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
        (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8) |
        (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16) |
        (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
inline uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

inline Wav readWav(const std::string& path) {
    Wav w;
    const std::string b = testing_fs::TempTree::readAbsolute(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
    if (le32(b, 4) != b.size() - 8) return w;
    size_t at = 12;
    bool haveData = false;
    while (at + 8 <= b.size()) {
        const std::string tag = b.substr(at, 4);
        const uint32_t size = le32(b, at + 4);
        if (at + 8 + size > b.size()) return w;
        const size_t body = at + 8;
        if (tag == "fmt " && size >= 16) {
            w.formatTag = le16(b, body);
            w.channels = le16(b, body + 2);
            w.sampleRate = le32(b, body + 4);
            if (le32(b, body + 8) != w.sampleRate * w.channels * 4u) return w;
            if (le16(b, body + 12) != w.channels * 4u) return w;
            w.bitsPerSample = le16(b, body + 14);
        } else if (tag == "fact" && size == 4) {
            w.factFrames = le32(b, body);
        } else if (tag == "data") {
            w.samples.resize(size / 4);
            for (size_t i = 0; i < w.samples.size(); ++i) {
                const uint32_t bits = le32(b, body + 4 * i);
                memcpy(&w.samples[i], &bits, 4);
            }
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    w.ok = haveData && w.formatTag == 3 && w.bitsPerSample == 32 && w.channels > 0;
    return w;
}

// Renders through the sink, writes its WAV file and reads the frames back.
inline std::vector<float> renderThroughWav(NullGraph& g, uint32_t frames, const testing_fs::TempTree& tree,
                                           uint32_t* channels = nullptr) {
    g.sink->clearCapture();
    g.sink->render(frames);
    const std::string path = tree.path("out.wav");
    if (!g.sink->writeWav(path.c_str())) return {};
    const Wav w = readWav(path);
    if (!w.ok || w.factFrames != frames || w.sampleRate != 48000) return {};
    if (channels) *channels = w.channels;
    return w.samples;
}

// Records the events of a source voice and where they ran.
class Recorder : public VoiceCallback {
public:
    struct Entry {
        char kind;  // 'S' start, 'E' end, 'L' loop end, 'X' stream end
        void* context;
        std::thread::id thread;
    };
    void onBufferStart(void* c) override { add('S', c); }
    void onBufferEnd(void* c) override { add('E', c); }
    void onLoopEnd(void* c) override { add('L', c); }
    void onStreamEnd() override { add('X', nullptr); }
    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }
    std::string kinds() const {
        std::string s;
        for (const Entry& e : entries()) s += e.kind;
        return s;
    }

private:
    void add(char kind, void* context) {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.push_back({kind, context, std::this_thread::get_id()});
    }
    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;
};

// Peak of channel `c` over frames [from, to).
inline float peak(const std::vector<float>& s, uint32_t channels, uint32_t c, size_t from, size_t to) {
    float p = 0.0f;
    for (size_t f = from; f < to && f * channels + c < s.size(); ++f) p = fmaxf(p, fabsf(s[f * channels + c]));
    return p;
}

}  // namespace audio_test
