// The satellite's sound as a person at the windowed cabinet of scripts/run
// hears it, on a virtual X display of the test's own: SDL's disk driver
// stands in for the sound device, so the run script's probe finds that SDL
// can open an output, the first satellite (the one program in windows)
// plays through SDL ("[audio] backend=sdl"), and the driver writes what it
// plays to a file as it plays. A medal, a coin and the attendant's alarm of
// an error each sound in the file, each like its own sound of the content
// and unlike the others.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "programs/tests/ContentSound.h"
#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"
#include "testing/VirtualDisplay.h"

using programtest::ProgramRun;

namespace satellite_sound_test {

constexpr double kRate = 48000.0;
constexpr size_t kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(float);

// Frames SDL has written to the file so far.
size_t framesIn(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) / kFrameBytes : 0;
}

// The file's frames, both channels summed to one.
std::vector<float> readMono(const std::string& bytes) {
    std::vector<float> out(bytes.size() / kFrameBytes);
    for (size_t i = 0; i < out.size(); ++i) {
        float s[kChannels];
        std::memcpy(s, bytes.data() + i * kFrameBytes, sizeof s);
        out[i] = s[0] + s[1];
    }
    return out;
}

// The first sounding frame at or after `from` (SIZE_MAX: none).
size_t onset(const std::vector<float>& s, size_t from) {
    for (size_t i = from; i < s.size(); ++i)
        if (std::fabs(s[i]) > 0.01f) return i;
    return SIZE_MAX;
}

// The spectrum of `length` frames from `at` in bands of 50 Hz from 100 Hz
// to 8 kHz, as a unit vector: two sounds alike have a product near 1.
std::vector<double> spectrum(const std::vector<float>& s, size_t at, size_t length) {
    std::vector<double> bands;
    double norm = 0.0;
    for (double f = 100.0; f < 8000.0; f += 50.0) {
        std::complex<double> sum = 0.0, turn = 1.0;
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * f / kRate);
        for (size_t i = at; i < at + length && i < s.size(); ++i, turn *= step) sum += static_cast<double>(s[i]) * turn;
        bands.push_back(std::abs(sum));
        norm += bands.back() * bands.back();
    }
    for (double& b : bands) b /= std::sqrt(norm > 0.0 ? norm : 1.0);
    return bands;
}

double likeness(const std::vector<double>& a, const std::vector<double>& b) {
    double dot = 0.0;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) dot += a[k] * b[k];
    return dot;
}

}  // namespace satellite_sound_test

using namespace satellite_sound_test;

// Each request is made once the one before has had its second and a half
// in the file (the file grows as SDL plays). Where the file stood when the
// satellite logged the medal or the coin counted in (it asks for the sound
// in the same frame), or when the simulator's lamp board fell silent (the
// satellite shows the lamp error a few seconds later and calls the
// attendant with its alarm at once, then every three seconds), the sound
// is the first 0.3 s that sound from a little before it on and are not
// more like the station's countdown tick, which a round's bet time may
// sound meanwhile (the alarm's, the first after the mark that is more like
// the alarm than like the others). The medal and the coin are each most like their own request's
// sound of the content (common effects 5 and 24), and the three heard are
// unlike each other.
TEST(SatelliteSound, AMedalACoinAndAnErrorsAlarmSoundUnlikeEachOtherThroughSdl) {
    const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    platform::window::testing_window::VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error, "3584x2160x24")) << error;
    testing_fs::TempTree dir;
    const std::string raw = dir.path("sound.raw");
    ProgramRun run;
    std::vector<std::string> env = {"QEL_RUN_NO_BUILD=1",
                                    std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                                    "QEL_CABINET_DIR=" + dir.path("cabinet"),
                                    "QEL_RUN_CLOSE_BOUND=60",
                                    "QEL_RUN_WINDOWS=st1",
                                    "QEL_RUN_START_BOUND=600",
                                    "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort()),
                                    "DISPLAY=" + server.display(),
                                    "SDL_VIDEODRIVER=x11",
                                    "WAYLAND_DISPLAY=",
                                    "SDL_AUDIODRIVER=disk",
                                    "SDL_DISKAUDIOFILE=" + raw};
    for (const std::string& e : programtest::windowedSanitizerOptions()) env.push_back(e);
    ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--window"}, env));
    ASSERT_TRUE(run.waitForText("run: cabinet running", testing_wait::stretched(600000))) << run.text();
    EXPECT_EQ(run.text().find("run: no sound"), std::string::npos) << run.text();
    ASSERT_TRUE(dir.exists("cabinet/st1/config/st/platform.ini"));
    EXPECT_NE(dir.read("cabinet/st1/config/st/platform.ini").find("[audio]\nbackend=sdl\n"), std::string::npos);
    EXPECT_NE(dir.read("cabinet/st2/config/st/platform.ini").find("[audio]\nbackend=null\n"), std::string::npos)
        << "a program without windows keeps the null audio";
    auto log = [&] { return dir.read("cabinet/st1/output.log"); };
    ASSERT_TRUE(testing_wait::eventually(
        [&] { return log().find("sQelSystem: stations 0 and 1 running") != std::string::npos; }, 600000))
        << log();
    EXPECT_EQ(log().find("using the null output"), std::string::npos) << log();

    // A simulator command until the board takes it whole (a medal or coin
    // before the seat's selector opens comes back, and goes in again).
    auto command = [&](const std::string& line, const std::string& taken) {
        return testing_wait::eventually([&] {
            run.takeOutput();
            const size_t before = run.text().size();
            if (!run.sendLine(line)) return false;
            if (!testing_wait::eventually([&] {
                    run.takeOutput();
                    return run.text().find("ok: ", before) != std::string::npos ||
                        run.text().find("error: ", before) != std::string::npos;
                }))
                return false;
            return run.text().find(taken + "\n", before) != std::string::npos;
        });
    };
    // The frame the file stands at once the satellite's log holds the line.
    auto markAt = [&](const std::string& line) {
        size_t mark = SIZE_MAX;
        testing_wait::eventually([&] {
            mark = framesIn(raw);
            return log().find(line) != std::string::npos;
        });
        return log().find(line) != std::string::npos ? mark : SIZE_MAX;
    };
    auto played = [&](size_t mark) {
        return testing_wait::eventually([&] { return framesIn(raw) >= mark + static_cast<size_t>(1.5 * kRate); });
    };

    // The content's own sounds of the requests: the medal (5), the coin
    // (24), the alarm (16), and the station's countdown tick (64), which a
    // round's bet time may sound meanwhile.
    const size_t length = static_cast<size_t>(0.3 * kRate);
    auto ownSpectrum = [&](int number) {
        const std::vector<float> source = programtest::decodeContentSound(testing_fs::TempTree::readAbsolute(
            std::string(QEL_BUILD_DIR) + "/content/nativeDX11/sound/se_satellite/common_st/n" + std::to_string(number) +
            ".xsew"));
        EXPECT_GT(source.size(), 480u) << "request " << number;
        return spectrum(source, 0, length);
    };
    const std::vector<double> medalOwn = ownSpectrum(5), coinOwn = ownSpectrum(24), alarmOwn = ownSpectrum(16),
                              tickOwn = ownSpectrum(64);

    ASSERT_TRUE(command("medal 1 0 1", "ok: satellite 1 seat 0: 1 medal in")) << run.text();
    const size_t medalMark = markAt("mechanics board: seat 0: 1 medals in");
    ASSERT_NE(medalMark, SIZE_MAX) << log();
    ASSERT_TRUE(played(medalMark));

    ASSERT_TRUE(command("coin 1 0 1", "ok: satellite 1 seat 0: 1 coin in")) << run.text();
    const size_t coinMark = markAt("mechanics board: seat 0: 1 coins in");
    ASSERT_NE(coinMark, SIZE_MAX) << log();
    ASSERT_TRUE(played(coinMark));

    const size_t errorMark = framesIn(raw);
    ASSERT_TRUE(command("lamps 1 silent", "ok: satellite 1 lamps: silent")) << run.text();
    // The alarm comes with the error's screen, seconds after the board fell
    // silent: the first sound after the mark that is more like the alarm
    // than like a medal, a coin or a tick (of a bet time that runs
    // meanwhile), once the file holds its 0.3 s.
    std::vector<float> mono;
    size_t errorAt = SIZE_MAX;
    auto alarmFrom = [&](size_t from) {
        for (size_t at = onset(mono, from); at != SIZE_MAX && at + length <= mono.size();
             at = onset(mono, at + length)) {
            const std::vector<double> heard = spectrum(mono, at, length);
            const double alarm = likeness(heard, alarmOwn);
            if (alarm > likeness(heard, medalOwn) && alarm > likeness(heard, coinOwn) &&
                alarm > likeness(heard, tickOwn))
                return at;
        }
        return SIZE_MAX;
    };
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            mono = readMono(dir.read("sound.raw"));
            errorAt = alarmFrom(errorMark + static_cast<size_t>(0.5 * kRate));
            return errorAt != SIZE_MAX;
        },
        testing_wait::stretched(120000)))
        << log();

    ASSERT_TRUE(run.signal(SIGINT));
    EXPECT_EQ(run.wait(testing_wait::stretched(120000)), 0) << run.text();

    mono = readMono(dir.read("sound.raw"));
    const size_t early = static_cast<size_t>(0.2 * kRate);
    struct Heard {
        const char* what;
        size_t at;
        const std::vector<double>* own;  // its request's sound of the content
    };
    // The first sound from a little before the mark on that is not more
    // like a countdown's tick than like the request's own.
    auto firstLike = [&](size_t mark, const std::vector<double>& own) {
        for (size_t at = onset(mono, mark > early ? mark - early : 0); at != SIZE_MAX && at + length <= mono.size();
             at = onset(mono, at + length)) {
            const std::vector<double> h = spectrum(mono, at, length);
            if (likeness(h, own) >= likeness(h, tickOwn)) return at;
        }
        return SIZE_MAX;
    };
    const Heard heard[] = {{"the medal", firstLike(medalMark, medalOwn), &medalOwn},
                           {"the coin", firstLike(coinMark, coinOwn), &coinOwn},
                           {"the error's alarm", errorAt, &alarmOwn}};
    std::vector<std::vector<double>> spectra;
    for (const Heard& h : heard) {
        ASSERT_NE(h.at, SIZE_MAX) << h.what << " is not in the file of " << mono.size() << " frames";
        spectra.push_back(spectrum(mono, h.at, length));
    }
    for (size_t i = 0; i < spectra.size(); ++i) {
        for (size_t j = 0; j < spectra.size(); ++j) {
            if (j == i) continue;
            EXPECT_LT(likeness(spectra[i], spectra[j]), 0.8) << heard[i].what << " and " << heard[j].what;
            EXPECT_GT(likeness(spectra[i], *heard[i].own), likeness(spectra[i], *heard[j].own))
                << heard[i].what << " sounds more like " << heard[j].what << " of the content than its own";
        }
    }
}
