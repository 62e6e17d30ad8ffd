// The center's sound heard in the cabinet of scripts/run, its null audio
// writing what it played to a WAV file: when the title closes, the center
// plays effect 0 of its common effect bank at its effect volume, and the
// file holds that effect's tone at that level.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/tests/ContentSound.h"
#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

using programtest::ProgramRun;

namespace center_sound_test {

constexpr double kRate = 48000.0;

uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
        static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// A float WAV file's channels and interleaved samples; no channels when the
// file is not one.
struct Wav {
    uint32_t channels = 0;
    std::vector<float> samples;
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

Wav readWav(const std::string& b) {
    Wav w;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
    uint32_t channels = 0, tag = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(b, at + 4);
        if (at + 8 + size > b.size()) return w;
        if (b.compare(at, 4, "fmt ") == 0 && size >= 16) {
            tag = le32(b, at + 8) & 0xFFFFu;
            channels = le32(b, at + 8) >> 16;
            bits = le32(b, at + 22) & 0xFFFFu;
        } else if (b.compare(at, 4, "data") == 0 && tag == 3 && bits == 32 && channels) {
            w.samples.resize(size / 4);
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 4);
            w.channels = channels;
        }
        at += 8 + size + (size & 1u);
    }
    return w;
}

// The source's own frequency: the one whose component over the source is
// the strongest, searched in steps of 1 Hz.
double toneOf(const std::vector<float>& tone) {
    double best = 0.0, bestLevel = -1.0;
    for (double f = 50.0; f < 5000.0; f += 1.0) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < tone.size(); ++i)
            sum += static_cast<double>(tone[i]) * std::polar(1.0, -2.0 * M_PI * f * i / kRate);
        if (std::abs(sum) > bestLevel) {
            bestLevel = std::abs(sum);
            best = f;
        }
    }
    return best;
}

// The gain that best makes `tone` of the frames from `at` on, per channel
// (least squares): the level at which the tone was played there.
double gainAt(const Wav& w, const std::vector<float>& tone, size_t at, uint32_t channel) {
    double dot = 0.0, norm = 0.0;
    for (size_t i = 0; i < tone.size() && at + i < w.frames(); ++i) {
        dot += static_cast<double>(w.samples[(at + i) * w.channels + channel]) * tone[i];
        norm += static_cast<double>(tone[i]) * tone[i];
    }
    return norm > 0.0 ? dot / norm : 0.0;
}

// Where the tone first sounds in the file: the first window of its length
// whose component at the tone's frequency reaches a quarter of the
// strongest such window's, then, around it, the frame at which the source
// itself fits best (summed over the channels).
size_t findTone(const Wav& w, const std::vector<float>& tone, double hertz) {
    const size_t n = tone.size(), hop = n / 4;
    std::vector<std::complex<double>> probe(n);
    for (size_t i = 0; i < n; ++i) probe[i] = std::polar(1.0, -2.0 * M_PI * hertz * i / kRate);
    std::vector<double> level;
    for (size_t at = 0; at + n <= w.frames(); at += hop) {
        double power = 0.0;
        for (uint32_t c = 0; c < w.channels; ++c) {
            std::complex<double> sum = 0.0;
            for (size_t i = 0; i < n; ++i) sum += static_cast<double>(w.samples[(at + i) * w.channels + c]) * probe[i];
            power += std::norm(sum);
        }
        level.push_back(power);
    }
    if (level.empty()) return SIZE_MAX;
    const double strongest = *std::max_element(level.begin(), level.end());
    if (strongest <= 0.0) return SIZE_MAX;
    size_t first = 0;
    while (level[first] < strongest / 16.0) ++first;  // a quarter of the amplitude
    const size_t from = first * hop > n ? first * hop - n : 0, to = std::min(first * hop + n, w.frames());
    size_t best = from;
    double bestFit = -1.0;
    for (size_t at = from; at < to; ++at) {
        double fit = 0.0;
        for (uint32_t c = 0; c < w.channels; ++c) {
            const double g = gainAt(w, tone, at, c);
            fit += g * g;
        }
        if (fit > bestFit) {
            bestFit = fit;
            best = at;
        }
    }
    return best;
}

bool has(const std::string& text, const char* line) { return text.find(line) != std::string::npos; }

}  // namespace center_sound_test

using namespace center_sound_test;

// The title's close chooses the common bank set and plays its effect 0
// (before it nothing of that bank can sound: the bank comes in with it).
// Effect 0 is a chime of its own pitch, which nothing the center plays
// before it holds, so the effect is found as the first place where that
// pitch sounds in the file; its
// level is the least-squares gain of the decoded source against the file
// there, per channel, the channels' gains taken together as the root of
// their squares (the panning keeps the power; the center routes its effects
// to one side). The center's effect volume at the close is that of the
// normal scene: 0.5 from the boot's defaults, and 0.5 too from the link
// data of a new cabinet (its center record holds 5). Tolerance 5 %, for the
// panner's rounding and for the music and voices that sound at the same
// time (tones of other pitches, which the fit over the tone's length all but
// ignores).
//
// The wait: the center logs "running" once its game control has its first
// game ready, which comes after the title's close, so the effect has been
// asked for by then; closing the cabinet then ends the file, which holds
// everything the sound played up to the close.
//
// The same short session's mix, in the center's file and in the first
// satellite's (whose left seat takes five medals), never reaches full
// scale: everything the title, the music, the announcer, the medals and
// the stations' screens played together stays under it.
TEST(CenterSound, TheTitlesCloseSoundsEffect0AtTheEffectVolumeAndNoMixReachesFullScale) {
    testing_fs::TempTree dir;
    ASSERT_FALSE(dir.root().empty());
    ProgramRun run;
    ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT},
                          {"QEL_RUN_NO_BUILD=1", std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                           "QEL_CABINET_DIR=" + dir.path("cabinet"), "QEL_RUN_CLOSE_BOUND=60", "QEL_RUN_WAV=1",
                           "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort())}));
    ASSERT_TRUE(run.waitForText("run: cabinet running", testing_wait::stretched(180000))) << run.text();
    ASSERT_TRUE(testing_wait::eventually(
        [&] { return has(dir.read("cabinet/center/output.log"), "sQelSystem: running"); }, 180000))
        << dir.read("cabinet/center/output.log");
    // Medals in at the first satellite's left seat, each a clink and the
    // credit counting up, until the seat has counted them all (medals the
    // seat takes before the center's settings have come come back and go
    // in again).
    const std::string fiveMedals = "ok: satellite 1 seat 0: 5 medals in\n";
    auto answers = [&] {
        run.takeOutput();
        size_t n = 0;
        for (size_t at = run.text().find("satellite 1 seat 0: "); at != std::string::npos;
             at = run.text().find("satellite 1 seat 0: ", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(testing_wait::eventually([&] {
        const size_t before = answers();
        if (!run.sendLine("medal 1 0 5")) return false;
        // The simulator's answer, then whether it took them all (the line
        // ends there) or gave them back.
        return testing_wait::eventually([&] { return answers() > before; }) && has(run.text(), fiveMedals.c_str());
    })) << run.text();
    ASSERT_TRUE(testing_wait::eventually(
        [&] { return programtest::seatCredit(dir.read("cabinet/st1/output.log"), 0) == 5; }, 180000))
        << dir.read("cabinet/st1/output.log");
    ASSERT_TRUE(run.signal(SIGINT));
    ASSERT_EQ(run.wait(testing_wait::stretched(90000)), 0) << run.text();

    const std::vector<float> tone = programtest::decodeContentSound(testing_fs::TempTree::readAbsolute(
        std::string(QEL_BUILD_DIR) + "/content/nativeDX11/sound/se_center/common_ct/n0.xsew"));
    ASSERT_GE(tone.size(), 480u) << "the common effect bank's tone source";
    const double hertz = toneOf(tone);
    const Wav w = readWav(dir.read("cabinet/center/sound.wav"));
    ASSERT_GE(w.channels, 1u);
    ASSERT_GT(w.frames(), tone.size());
    const size_t at = findTone(w, tone, hertz);
    ASSERT_NE(at, SIZE_MAX) << "no " << hertz << " Hz tone in the file of " << w.frames() << " frames";
    double power = 0.0;
    std::string gains;
    for (uint32_t c = 0; c < w.channels; ++c) {
        const double g = gainAt(w, tone, at, c);
        power += g * g;
        gains += " " + std::to_string(g);
    }
    const double volume = 0.5;
    EXPECT_NEAR(std::sqrt(power), volume, volume * 0.05)
        << "at frame " << at << " of " << w.frames() << ", channel gains" << gains;

    for (const char* file : {"cabinet/center/sound.wav", "cabinet/st1/sound.wav"}) {
        const Wav mix = file == std::string("cabinet/center/sound.wav") ? w : readWav(dir.read(file));
        ASSERT_GT(mix.frames(), 48000u) << file << ": a second or more of the session";
        size_t over = 0;
        float peak = 0.0f;
        for (float v : mix.samples) {
            peak = std::max(peak, std::fabs(v));
            if (std::fabs(v) >= 1.0f) ++over;
        }
        EXPECT_EQ(over, 0u) << file << ": samples at or past full scale, the peak " << peak;
        EXPECT_GT(peak, 0.01f) << file << ": the session sounds";
    }
}
