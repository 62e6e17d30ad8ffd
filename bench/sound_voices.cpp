// The SE path of the sound system.
//  - MS-ADPCM decoding of one stereo file (ten seconds, 1024-byte blocks)
//    in MB of coded data per second, against libavcodec's "adpcm_ms"
//    decoder on the same bytes, as a ratio.
//  - 127 SE requests posted in one frame, then the frame's publish and the
//    update thread's tick that drains them, picks their waves and starts
//    127 voices, in µs and as a share of the 5 ms tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/SoundBenchSummary.h"
#include "engine/core/sResource.h"
#include "engine/sound/cSoundXsewWriter.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSourceMSADPCM.h"
#include "engine/sound/sSound.h"
#include "platform/audio/Faults.h"
#include "platform/audio/MsAdpcm.h"
#include "platform/time/Clock.h"
#include "testing/AvAdpcmDecoder.h"
#include "testing/TempTree.h"

namespace {

using platform::audio::AdpcmFormat;

// 480000 frames at the 48000 Hz given to AdpcmFormat::standard below make ten seconds.
constexpr u32 kFrames = 480000;
// Both decoders are given this block size. It must match the one the bytes were encoded with,
// because the block boundaries are found from it.
constexpr u32 kBlock = 1024;

struct Coded {
    AdpcmFormat format = AdpcmFormat::standard(2, 48000, kBlock);
    std::vector<u8> bytes;
    Coded() {
        std::vector<s16> pcm(static_cast<size_t>(kFrames) * 2);
        // Samples are interleaved: frame i puts channel c at 2 * i + c. The second channel's main
        // tone has twice the first one's frequency. The peak is at most 12000 + 4000 = 16000, so
        // the cast to s16 can't overflow.
        for (u32 i = 0; i < kFrames; ++i)
            for (u32 c = 0; c < 2; ++c)
                pcm[2 * i + c] =
                    static_cast<s16>(12000.0 * std::sin(i * 0.013 * (c + 1)) + 4000.0 * std::sin(i * 0.31));
        // The encoder writes through a raw pointer, so the vector must have its full encoded size
        // before the call.
        bytes.resize(platform::audio::msAdpcmEncodedSize(format, kFrames));
        platform::audio::encodeMsAdpcm(format, pcm.data(), kFrames, bytes.data());
    }
};

// The function-local static is built on the first call and then shared. Both decode benchmarks
// call this before their loops, so synthesis and encoding are never timed.
const Coded& coded() {
    static const Coded c;
    return c;
}

void BM_DecodeOurs(benchmark::State& state) {
    const Coded& c = coded();
    // Room for whole blocks times samples per channel times two channels. The decoder gets no
    // output size, so this must cover everything it writes.
    std::vector<s16> out(c.bytes.size() / kBlock * c.format.samplesPerBlock * 2);
    for (auto _ : state) {
        platform::audio::decodeMsAdpcm(c.format, c.bytes.data(), c.bytes.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The count is of coded bytes, not of the PCM produced, so the reported rate is MB of ADPCM
    // per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes.size()));
}

void BM_DecodeLibavcodec(benchmark::State& state) {
    const Coded& c = coded();
    testing_av::AdpcmDecoder decoder(2, 48000, kBlock);
    std::vector<int16_t> out;
    out.reserve(c.bytes.size() / kBlock * c.format.samplesPerBlock * 2);
    for (auto _ : state) {
        // clear() keeps the reserved capacity, so later passes need not allocate again for the
        // same amount of output.
        out.clear();
        decoder.decode(c.bytes.data(), c.bytes.size(), &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes.size()));
}

// A sound system on the null sink and a manual clock, with a request whose
// record plays one short mono wave.
struct SePath {
    // Members are destroyed in reverse order, so the directory tree, declared first, outlives the
    // resource manager rooted in it.
    testing_fs::TempTree tree;
    sResource manager;
    platform::ManualClock clock{1000000000ull};
    std::unique_ptr<sSound> sound;
    rSoundRequest* request = nullptr;

    // Writes the low n bytes of v at offset at, least significant first, growing b with zeros if
    // it is too short. put(bank, 22, 1 << 1, 2) stores 02 00. n must not exceed 4, the width of v.
    static void put(std::vector<u8>& b, size_t at, u32 v, u32 n) {
        if (b.size() < at + n) b.resize(at + n);
        for (u32 i = 0; i < n; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
    }

    SePath() {
        // The clock and the two-channel device setting go in before sSound is constructed, so they
        // are already in force while it sets itself up.
        platform::installClock(&clock);
        platform::audio::Faults f;
        f.deviceChannels = 2;
        platform::audio::setFaults(f);
        manager.setRootDirectory(tree.root().c_str());
        sound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);

        std::vector<s16> pcm(4800);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<s16>(8000.0 * std::sin(i * 0.1));
        cSoundXsewWriter::Desc d;
        d.mBlockAlign = 256;
        std::vector<u8> src;
        cSoundXsewWriter::write(d, pcm.data(), static_cast<u32>(pcm.size()), &src);
        // The bank below names this wave as se\a, without the nativeDX11 folder or the extension.
        // Change the two together.
        tree.write("nativeDX11/se/a.xsew", std::string(src.begin(), src.end()));

        // Bank: group 1 of one wave.
        std::vector<u8> bank = {'S', 'B', 'K', 'R'};
        put(bank, 4, 4, 4), put(bank, 8, 1, 4), put(bank, 12, 1, 4), put(bank, 16, 0, 4);
        // These fields bring the buffer to 32 bytes, so the path starts at offset 32. With its
        // terminator it ends at 36, and the wave record follows at 37 with no padding.
        put(bank, 20, 1, 2), put(bank, 22, 1 << 1, 2), put(bank, 24, 0, 4), put(bank, 28, 0, 4);
        const std::string path = "se\\a";
        bank.insert(bank.end(), path.begin(), path.end());
        bank.push_back(0);
        std::vector<u8> wave(80, 0);
        put(wave, 0, rSoundSourceMSADPCM::DTI.getId(), 4);
        // The indices are written as an offset less 4: 13 - 4 is byte 9, and the highest, 81 - 4,
        // is byte 77 of the 80.
        wave[13 - 4] = wave[30 - 4] = wave[31 - 4] = wave[29 - 4] = 127;
        wave[79 - 4] = 60, wave[81 - 4] = 127;
        bank.insert(bank.end(), wave.begin(), wave.end());
        tree.write("nativeDX11/bank/b.sbkr", std::string(bank.begin(), bank.end()));

        // Request 1: play group 1 of the bank at key 60.
        std::vector<u8> req = {'S', 'R', 'Q', 'R'};
        put(req, 4, 3, 4), put(req, 8, 1, 4);
        for (u32 i = 0; i < 6; ++i) put(req, 12 + 4 * i, 0, 4);
        // This overwrites the zero just stored at 32 and extends the header to 52 bytes. Of these
        // five slots, the first is filled in below and the others stay 0xFFFFFFFF.
        for (u32 i = 0; i < 5; ++i) put(req, 32 + 4 * i, 0xFFFFFFFF, 4);
        std::vector<u8> rec(132, 0);
        put(rec, 0, 1, 2), rec[2] = 60, rec[3] = 127, put(rec, 8, 1, 4);
        put(rec, 14, 0xFFFF, 2), put(rec, 16, 0xFFFF, 2), put(rec, 18, 0xFFFF, 2);
        rec[20] = 64, put(rec, 28, 0xFFFF, 2), put(rec, 30, 1, 2), put(rec, 32, 64, 2);
        put(rec, 84, 0, 4), put(rec, 124, 0xFFFFFFFF, 4), put(rec, 104, 100, 4);
        req.insert(req.end(), rec.begin(), rec.end());
        // The header is 52 bytes and the record 132, so slot 32 receives 184. The next line stores
        // 188 at offset 184, which is where the bank name begins: slot to entry to string.
        put(req, 32, static_cast<u32>(req.size()), 4);
        put(req, req.size(), static_cast<u32>(req.size()) + 4, 4);
        const std::string name = "bank\\b";
        req.insert(req.end(), name.begin(), name.end());
        req.push_back(0);
        tree.write("nativeDX11/req/r.srqr", std::string(req.begin(), req.end()));
        request = static_cast<rSoundRequest*>(manager.getResource(&rSoundRequest::DTI, "req\\r", 1));
    }
    ~SePath() {
        // The sound system goes first, while the clock, the request and the manager still exist.
        // The clock is uninstalled last because it is a member about to be destroyed, and the
        // installed pointer would dangle.
        sound.reset();
        if (request) request->release();
        platform::audio::clearFaults();
        platform::installClock(nullptr);
    }
};

void BM_Post127AndStart(benchmark::State& state) {
    SePath path;
    if (!path.request || !path.request->isLoaded()) {
        state.SkipWithError("the request did not load");
        return;
    }
    sSound& s = *path.sound;
    u32 started = 0;
    for (auto _ : state) {
        // Each request carries its own i as third argument, so the count below can look up every
        // voice separately.
        for (intptr_t i = 0; i < 127; ++i) s.playSe(path.request, 1, i);
        // update() publishes the frame's requests and must precede tick(), which drains them. The
        // clock moves one 5 ms period in between.
        s.update();
        path.clock.advanceMs(5);
        s.tick();
        // Counting and stopping are kept out of the measured time.
        state.PauseTiming();
        // Reset on each pass, so the counter reports the last iteration's voices and not a running
        // sum.
        started = 0;
        for (u32 i = 0; i < s.getSeVoiceNum(); ++i) started += s.findSeVoice(path.request, 1, i) != 0 ? 1 : 0;
        s.stopAllSe();
        state.ResumeTiming();
    }
    state.counters["voices_started"] = started;
}

}  // namespace

// main looks results up by these function names as strings, so a rename has to be made there too.
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeLibavcodec)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post127AndStart)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return sound_bench::run(argc, argv, [](const sound_bench::SecondsReporter& r) {
        const double ours = r.seconds("BM_DecodeOurs"), theirs = r.seconds("BM_DecodeLibavcodec");
        const double mb = static_cast<double>(coded().bytes.size()) / 1e6;
        // The line is printed only if both times are positive, as a ratio needs both. With 2 ms
        // for ours and 3 ms for libavcodec, theirs / ours gives 1.50, so above 1 means ours is
        // faster.
        if (ours > 0 && theirs > 0)
            std::printf("\nMS-ADPCM decoding: %.0f MB/s, libavcodec %.0f MB/s: %.2f times libavcodec's speed\n",
                        mb / ours, mb / theirs, theirs / ours);
        const double path = r.seconds("BM_Post127AndStart");
        // Seconds over the 0.005 s tick: 50 us would print as 0.010.
        if (path > 0)
            std::printf("127 SE requests posted, published, drained and started: %.1f us = %.3f of the 5 ms tick\n",
                        path * 1e6, path / 0.005);
    });
}
