// The sound system's mixer graph: 128 mono and 8 stereo 16-bit PCM source
// voices into the group mixes and a reverb send, through the group and main
// stages, one reverb and the final mix, on the null output; in µs per 10 ms
// quantum and as a fraction of that budget. The same graph with no voice
// playing (where a cabinet spends most of its time) and with three mono
// voices and one stereo voice. Then plain mixing of the same
// buffers (every source straight to a stereo output, no stage, no effect)
// against SDL_MixAudioFormat mixing them into 16-bit stereo, as a ratio.
//
// Two parts of the platform graph on their own, per quantum: a reverb at
// 100 % diffusion with silent input once a burst has rung out, against the
// same reverb while it sounds; and 128 mono and 8 stereo MS-ADPCM voices
// of the system's blocks (128 frames) that decode what they play, each
// buffer submitted afresh as it ends, against 16-bit PCM voices playing the
// same decoded samples at the same rates. Run the program against the
// platform library of two builds (the same program, another library on
// LD_LIBRARY_PATH) to compare them.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/SoundBenchSummary.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "platform/audio/Engine.h"
#include "platform/audio/MsAdpcm.h"
#include "platform/audio/NullSink.h"
#include "platform/audio/Reverb.h"

namespace {

using namespace platform::audio;

constexpr u32 kMono = 128;
constexpr u32 kStereo = 8;
constexpr u32 kSourceFrames = 48000;  // one second each, looped

// One second of noise-like 16-bit PCM per source.
struct Sources {
    std::vector<std::vector<u8>> mono;
    std::vector<std::vector<u8>> stereo;
    Sources() {
        std::mt19937 rng(61u);
        std::uniform_int_distribution<int> d(-8000, 8000);
        auto make = [&](u32 channels) {
            std::vector<u8> bytes(static_cast<size_t>(kSourceFrames) * channels * 2);
            for (size_t i = 0; i < bytes.size(); i += 2) {
                const s16 v = static_cast<s16>(d(rng));
                bytes[i] = static_cast<u8>(v & 0xFF);
                bytes[i + 1] = static_cast<u8>((static_cast<u16>(v) >> 8) & 0xFF);
            }
            return bytes;
        };
        for (u32 i = 0; i < kMono; ++i) mono.push_back(make(1));
        for (u32 i = 0; i < kStereo; ++i) stereo.push_back(make(2));
    }
};

const Sources& sources() {
    static const Sources s;
    return s;
}

Buffer looping(const std::vector<u8>& bytes) {
    Buffer b;
    b.data = bytes.data();
    b.bytes = static_cast<u32>(bytes.size());
    b.loopCount = kLoopInfinite;
    return b;
}

// The layer's graph with a hall on reverb slot 0 and `mono` + `stereo`
// looping voices into the group mixes and the reverb sends, rendered by
// the quantum.
void runLayerGraph(benchmark::State& state, u32 mono, u32 stereo) {
    sSound sound(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
    auto* layer = dynamic_cast<sSound::NativeSystemXAudio2*>(sound.getNativeSystem());
    if (!layer || !layer->isAvailable()) {
        state.SkipWithError("no output layer");
        return;
    }
    // A hall on reverb slot 0.
    sSoundEffectRequest hall;
    hall.mWord[0] = sSoundEffectRequest::KIND_REVERB;
    const f32 values[] = {1.0f, -1000.0f, -300.0f, 2.0f, 0.8f, -600.0f, 0.02f, 0.0f, 0.03f, 100.0f, 100.0f, 5000.0f};
    for (u32 i = 0; i < 12; ++i) hall.setFloat(3 + i, values[i]);
    layer->setEffectParam(hall);

    std::mt19937 rng(7u);
    std::uniform_real_distribution<f32> gain(0.0f, 0.3f);
    std::uniform_real_distribution<f32> pitch(0.75f, 1.25f);
    auto route = [&](SourceVoice* v, u32 channels, u32 index) {
        SubmixVoice* group = layer->getGroupMix(index % 4);
        SubmixVoice* send = layer->getReverbSend(0, index % 4);
        Voice* to[] = {group, send};
        v->setOutputVoices(to, 2);
        std::vector<f32> pan(6 * channels, 0.0f);
        for (u32 d = 0; d < 6; ++d)
            for (u32 c = 0; c < channels; ++c) pan[d * channels + c] = d == 3 ? 0.0f : gain(rng);
        v->setOutputMatrix(group, channels, 6, pan.data());
        std::vector<f32> level(channels, 0.2f);
        v->setOutputMatrix(send, channels, 1, level.data());
        v->setFrequencyRatio(pitch(rng));
        v->start();
    };
    for (u32 i = 0; i < mono; ++i) {
        SourceVoice* v = layer->createStreamSourceVoice(1, nullptr);
        v->submitBuffer(looping(sources().mono[i]));
        route(v, 1, i);
    }
    for (u32 i = 0; i < stereo; ++i) {
        SourceVoice* v = layer->createStreamSourceVoice(2, nullptr);
        v->submitBuffer(looping(sources().stereo[i]));
        route(v, 2, i);
    }
    auto* sink = dynamic_cast<NullSink*>(layer->getEngine()->sink());
    sink->setCapture(false);
    for (auto _ : state) sink->render(kQuantumFrames);
    state.counters["of_10ms_budget"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.010,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SoundGraphQuantum(benchmark::State& state) { runLayerGraph(state, kMono, kStereo); }
void BM_SoundGraphIdle(benchmark::State& state) { runLayerGraph(state, 0, 0); }
void BM_SoundGraphFewVoices(benchmark::State& state) { runLayerGraph(state, 3, 1); }

void BM_PlainMixGraph(benchmark::State& state) {
    auto made = std::make_unique<NullSink>(2);
    NullSink* sink = made.get();
    std::unique_ptr<Engine> engine = Engine::create(std::move(made));
    MasteringVoice* master = engine->createMasteringVoice(2);
    Format mono;
    mono.channels = 1;
    Format stereo;
    stereo.channels = 2;
    const f32 monoLevels[2] = {0.25f, 0.25f};
    const f32 stereoLevels[4] = {0.25f, 0.0f, 0.0f, 0.25f};
    for (u32 i = 0; i < kMono; ++i) {
        SourceVoice* v = engine->createSourceVoice(mono);
        v->setOutputMatrix(master, 1, 2, monoLevels);
        v->submitBuffer(looping(sources().mono[i]));
        v->start();
    }
    for (u32 i = 0; i < kStereo; ++i) {
        SourceVoice* v = engine->createSourceVoice(stereo);
        v->setOutputMatrix(master, 2, 2, stereoLevels);
        v->submitBuffer(looping(sources().stereo[i]));
        v->start();
    }
    sink->setCapture(false);
    for (auto _ : state) sink->render(kQuantumFrames);
}

// SDL mixes buffers of its output's format: the mono sources are given to
// it as stereo (made beforehand, not timed).
void BM_PlainMixSdl(benchmark::State& state) {
    std::vector<std::vector<u8>> stereo;
    for (const std::vector<u8>& m : sources().mono) {
        std::vector<u8> s(m.size() * 2);
        for (size_t f = 0; f < m.size() / 2; ++f) {
            s[4 * f] = s[4 * f + 2] = m[2 * f];
            s[4 * f + 1] = s[4 * f + 3] = m[2 * f + 1];
        }
        stereo.push_back(std::move(s));
    }
    for (const std::vector<u8>& s : sources().stereo) stereo.push_back(s);
    const u32 bytes = kQuantumFrames * 4;
    std::vector<u8> out(bytes);
    u32 frame = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0);
        for (const std::vector<u8>& s : stereo)
            SDL_MixAudioFormat(out.data(), s.data() + static_cast<size_t>(frame) * 4, AUDIO_S16LSB, bytes,
                               SDL_MIX_MAXVOLUME / 4);
        frame = (frame + kQuantumFrames) % (kSourceFrames - kQuantumFrames);
        benchmark::ClobberMemory();
    }
}

// A mono reverb submix (the slot's hall at 100 % diffusion) fed by one
// voice. `tail`: the voice plays a burst of 200 ms and the graph renders
// 30 s more before timing, past the end of its 2 s tail (500 dB down at 60 dB
// per 2 s is 17 s, and the pre-delay holds zeros for 0.7 s); else the voice
// loops noise, so the reverb sounds all the time.
void runReverb(benchmark::State& state, bool tail) {
    auto made = std::make_unique<NullSink>(2);
    NullSink* sink = made.get();
    std::unique_ptr<Engine> engine = Engine::create(std::move(made));
    engine->createMasteringVoice(2);
    ReverbI3DL2 hall;
    hall.room = -1000.0f;
    hall.roomHF = -300.0f;
    hall.decayTime = 2.0f;
    hall.decayHFRatio = 0.8f;
    hall.reflections = -600.0f;
    hall.reverb = 0.0f;
    hall.reverbDelay = 0.03f;
    hall.diffusion = 100.0f;
    EffectSlot slot{std::make_shared<Reverb>(hall), true};
    SubmixVoice* mix = engine->createSubmixVoice(1, 1, &slot, 1);
    Format mono;
    mono.channels = 1;
    SourceVoice* v = engine->createSourceVoice(mono);
    Voice* to[] = {mix};
    v->setOutputVoices(to, 1);
    Buffer b = looping(sources().mono[0]);
    if (tail) {
        b.loopCount = 0;
        b.playLength = 9600;
    }
    v->submitBuffer(b);
    v->start();
    sink->setCapture(false);
    if (tail) sink->render(48000 * 30);
    for (auto _ : state) sink->render(kQuantumFrames);
}

void BM_ReverbAfterTail(benchmark::State& state) { runReverb(state, true); }
void BM_ReverbSounding(benchmark::State& state) { runReverb(state, false); }

// One second of each of the sources, MS-ADPCM coded in the system's blocks
// (70 bytes mono, 140 stereo: 128 frames), and the same decoded to 16-bit.
struct CodedSources {
    static constexpr u32 kClips = 8;
    AdpcmFormat mono = AdpcmFormat::standard(1, 48000, 70);
    AdpcmFormat stereo = AdpcmFormat::standard(2, 48000, 140);
    std::vector<std::vector<u8>> coded[2];
    std::vector<std::vector<u8>> decoded[2];
    CodedSources() {
        for (u32 k = 0; k < 2; ++k) {
            const AdpcmFormat& f = k ? stereo : mono;
            for (u32 i = 0; i < kClips; ++i) {
                const std::vector<u8>& raw = k ? sources().stereo[i] : sources().mono[i];
                std::vector<s16> pcm(raw.size() / 2);
                for (size_t j = 0; j < pcm.size(); ++j) pcm[j] = static_cast<s16>(raw[2 * j] | (raw[2 * j + 1] << 8));
                std::vector<u8> c(msAdpcmEncodedSize(f, kSourceFrames));
                encodeMsAdpcm(f, pcm.data(), kSourceFrames, c.data());
                const size_t frames = c.size() / f.blockAlign * f.samplesPerBlock;
                std::vector<s16> out(frames * f.channels);
                decodeMsAdpcm(f, c.data(), c.size(), out.data());
                std::vector<u8> bytes(out.size() * 2);
                for (size_t j = 0; j < out.size(); ++j) {
                    bytes[2 * j] = static_cast<u8>(out[j] & 0xFF);
                    bytes[2 * j + 1] = static_cast<u8>((static_cast<u16>(out[j]) >> 8) & 0xFF);
                }
                coded[k].push_back(std::move(c));
                decoded[k].push_back(std::move(bytes));
            }
        }
    }
};

const CodedSources& codedSources() {
    static const CodedSources s;
    return s;
}

// Submits its buffer again each time it ends, so that a coded voice keeps
// decoding what it plays.
struct Resubmit final : VoiceCallback {
    SourceVoice* voice = nullptr;
    Buffer buffer;
    void onBufferEnd(void*) override { voice->submitBuffer(buffer); }
};

// 128 mono and 8 stereo voices, one to a clip in turn, at pitches of
// 0.75 .. 1.25 (one in four at 1.0), straight to a stereo output.
void runVoices(benchmark::State& state, bool coded) {
    const CodedSources& src = codedSources();
    auto made = std::make_unique<NullSink>(2);
    NullSink* sink = made.get();
    std::unique_ptr<Engine> engine = Engine::create(std::move(made));
    MasteringVoice* master = engine->createMasteringVoice(2);
    std::vector<std::unique_ptr<Resubmit>> callbacks;
    std::mt19937 rng(11u);
    std::uniform_real_distribution<f32> pitch(0.75f, 1.25f);
    const f32 monoLevels[2] = {0.25f, 0.25f};
    const f32 stereoLevels[4] = {0.25f, 0.0f, 0.0f, 0.25f};
    for (u32 i = 0; i < kMono + kStereo; ++i) {
        const u32 k = i < kMono ? 0 : 1;
        const std::vector<u8>& bytes =
            coded ? src.coded[k][i % CodedSources::kClips] : src.decoded[k][i % CodedSources::kClips];
        auto cb = std::make_unique<Resubmit>();
        Format pcm;
        pcm.channels = k + 1;
        cb->voice = coded ? engine->createAdpcmSourceVoice(k ? src.stereo : src.mono, kMaxFrequencyRatio, cb.get())
                          : engine->createSourceVoice(pcm, kMaxFrequencyRatio, cb.get());
        cb->buffer.data = bytes.data();
        cb->buffer.bytes = static_cast<u32>(bytes.size());
        cb->voice->setOutputMatrix(master, k + 1, 2, k ? stereoLevels : monoLevels);
        cb->voice->setFrequencyRatio(i % 4 == 0 ? 1.0f : pitch(rng));
        cb->voice->submitBuffer(cb->buffer);
        cb->voice->start();
        callbacks.push_back(std::move(cb));
    }
    sink->setCapture(false);
    for (auto _ : state) sink->render(kQuantumFrames);
    state.counters["of_10ms_budget"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.010,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto& cb : callbacks) engine->destroyVoice(cb->voice);
}

void BM_AdpcmVoicesQuantum(benchmark::State& state) { runVoices(state, true); }
void BM_Pcm16VoicesQuantum(benchmark::State& state) { runVoices(state, false); }

}  // namespace

BENCHMARK(BM_SoundGraphQuantum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundGraphIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundGraphFewVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMixGraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMixSdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReverbAfterTail)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReverbSounding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdpcmVoicesQuantum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pcm16VoicesQuantum)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return sound_bench::run(argc, argv, [](const sound_bench::SecondsReporter& r) {
        const double graph = r.seconds("BM_SoundGraphQuantum");
        const double plain = r.seconds("BM_PlainMixGraph");
        const double sdl = r.seconds("BM_PlainMixSdl");
        if (graph > 0)
            std::printf("\nmixer graph: %.1f us per 10 ms quantum = %.4f of the budget\n", graph * 1e6, graph / 0.010);
        const double idle = r.seconds("BM_SoundGraphIdle");
        const double few = r.seconds("BM_SoundGraphFewVoices");
        if (idle > 0 && few > 0)
            std::printf("the same graph idle: %.1f us, with four voices: %.1f us per quantum\n", idle * 1e6, few * 1e6);
        if (plain > 0 && sdl > 0)
            std::printf("plain mixing, graph / SDL_MixAudioFormat time: %.2f (below 1: the graph is faster)\n",
                        plain / sdl);
        const double rested = r.seconds("BM_ReverbAfterTail");
        const double sounding = r.seconds("BM_ReverbSounding");
        if (rested > 0 && sounding > 0)
            std::printf(
                "reverb at 100%% diffusion after its tail: %.2f us per quantum, %.4f of it sounding (%.2f us)\n",
                rested * 1e6, rested / sounding, sounding * 1e6);
        const double adpcm = r.seconds("BM_AdpcmVoicesQuantum");
        const double pcm16 = r.seconds("BM_Pcm16VoicesQuantum");
        if (adpcm > 0 && pcm16 > 0)
            std::printf("136 MS-ADPCM voices: %.1f us per quantum, %.2f of 16-bit PCM voices (%.1f us)\n", adpcm * 1e6,
                        adpcm / pcm16, pcm16 * 1e6);
    });
}
