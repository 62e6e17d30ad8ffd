// The four-band equaliser measured from the outside: sines and white noise
// through it, their spectra taken by FFT and held to the response that the
// cookbook design of each band gives (computed here in double precision from
// the band's frequency, gain and Q); bypass leaves the samples bit for bit;
// settings that are not numbers never reach the output.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/sound/cSoundMultiBandEQ.h"

namespace equaliser_test {

namespace {

using cd = std::complex<double>;
using EQ = cSoundMultiBandEQ;
constexpr double kRate = 48000.0;

void fft(std::vector<cd>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const cd w(std::cos(-2.0 * M_PI / static_cast<double>(len)), std::sin(-2.0 * M_PI / static_cast<double>(len)));
        for (size_t i = 0; i < n; i += len) {
            cd wk(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const cd u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

struct BandSetting {
    u32 band;
    u32 kind;
    f32 freq, gainDb, q;
};

// |H| in dB of one band as the cookbook designs it (bilinear transform,
// shelf slope 1, fixed Q of 1/sqrt 2 for the passes), at f Hz.
double designedDb(const BandSetting& s, double f) {
    const double f0 = std::min<double>(s.freq, 23900.0);
    const double w0 = 2.0 * M_PI * f0 / kRate, c = std::cos(w0), sn = std::sin(w0);
    const double A = std::pow(10.0, s.gainDb / 40.0);
    double b[3], a[3];
    switch (s.kind) {
        case EQ::KIND_PEAKING: {
            const double al = sn / (2.0 * s.q);
            b[0] = 1 + al * A, b[1] = -2 * c, b[2] = 1 - al * A, a[0] = 1 + al / A, a[1] = -2 * c, a[2] = 1 - al / A;
            break;
        }
        case EQ::KIND_LOW_SHELF: {
            const double t = 2 * std::sqrt(A) * sn / std::sqrt(2.0);
            b[0] = A * ((A + 1) - (A - 1) * c + t), b[1] = 2 * A * ((A - 1) - (A + 1) * c),
            b[2] = A * ((A + 1) - (A - 1) * c - t);
            a[0] = (A + 1) + (A - 1) * c + t, a[1] = -2 * ((A - 1) + (A + 1) * c), a[2] = (A + 1) + (A - 1) * c - t;
            break;
        }
        case EQ::KIND_HIGH_SHELF: {
            const double t = 2 * std::sqrt(A) * sn / std::sqrt(2.0);
            b[0] = A * ((A + 1) + (A - 1) * c + t), b[1] = -2 * A * ((A - 1) + (A + 1) * c),
            b[2] = A * ((A + 1) + (A - 1) * c - t);
            a[0] = (A + 1) - (A - 1) * c + t, a[1] = 2 * ((A - 1) - (A + 1) * c), a[2] = (A + 1) - (A - 1) * c - t;
            break;
        }
        default: {  // high-pass or low-pass
            const double al = sn / std::sqrt(2.0);
            const bool hp = s.kind == EQ::KIND_HIGH_PASS;
            b[0] = b[2] = (hp ? 1 + c : 1 - c) / 2, b[1] = hp ? -(1 + c) : 1 - c;
            a[0] = 1 + al, a[1] = -2 * c, a[2] = 1 - al;
        }
    }
    const cd z = std::polar(1.0, -2.0 * M_PI * f / kRate);
    const cd h = (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z);
    return 20.0 * std::log10(std::abs(h));
}

double designedDb(const std::vector<BandSetting>& bands, double f) {
    double db = 0.0;
    for (const BandSetting& s : bands) db += designedDb(s, f);
    return db;
}

void apply(EQ& eq, const BandSetting& s) {
    switch (s.band) {
        case EQ::BAND_LOW: eq.setLowBand(true, s.kind, s.freq, s.gainDb, s.q); break;
        case EQ::BAND_MID_LOW: eq.setMidLowBand(true, s.freq, s.gainDb, s.q); break;
        case EQ::BAND_MID_HIGH: eq.setMidHighBand(true, s.freq, s.gainDb, s.q); break;
        default: eq.setHighBand(true, s.kind, s.freq, s.gainDb, s.q);
    }
}

struct Case {
    const char* name;
    std::vector<BandSetting> bands;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"low peaking", {{EQ::BAND_LOW, EQ::KIND_PEAKING, 100.0f, 6.0f, 0.70710677f}}},
        {"low shelf", {{EQ::BAND_LOW, EQ::KIND_LOW_SHELF, 200.0f, -9.0f, 3.0f}}},
        {"high-pass", {{EQ::BAND_LOW, EQ::KIND_HIGH_PASS, 300.0f, 12.0f, 5.0f}}},
        {"mid-low cut", {{EQ::BAND_MID_LOW, EQ::KIND_PEAKING, 500.0f, -12.0f, 2.0f}}},
        {"mid-high boost", {{EQ::BAND_MID_HIGH, EQ::KIND_PEAKING, 1000.0f, 6.0f, 0.70710677f}}},
        {"high shelf", {{EQ::BAND_HIGH, EQ::KIND_HIGH_SHELF, 6000.0f, 6.0f, 1.0f}}},
        {"low-pass", {{EQ::BAND_HIGH, EQ::KIND_LOW_PASS, 8000.0f, 0.0f, 1.0f}}},
        {"high peaking above its limit", {{EQ::BAND_HIGH, EQ::KIND_PEAKING, 30000.0f, 6.0f, 0.7f}}},
        {"four bands in cascade",
         {{EQ::BAND_LOW, EQ::KIND_LOW_SHELF, 150.0f, 4.0f, 1.0f},
          {EQ::BAND_MID_LOW, EQ::KIND_PEAKING, 700.0f, -6.0f, 1.5f},
          {EQ::BAND_MID_HIGH, EQ::KIND_PEAKING, 3000.0f, 3.0f, 0.8f},
          {EQ::BAND_HIGH, EQ::KIND_LOW_PASS, 12000.0f, 0.0f, 1.0f}}},
    };
    return c;
}

// An equaliser of `channels` channels with the case's bands on.
void setUp(EQ& eq, const Case& c, u32 channels) {
    eq.setChannelNum(channels);
    eq.setEnable(true);
    for (const BandSetting& s : c.bands) apply(eq, s);
}

// The level in dB at `bin` of an N-point FFT of one channel.
double binDb(const std::vector<f32>& s, u32 channels, u32 ch, size_t from, size_t n, size_t bin) {
    std::vector<cd> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = s[(from + i) * channels + ch];
    fft(a);
    return 20.0 * std::log10(std::abs(a[bin]) * 2.0 / static_cast<double>(n));
}

}  // namespace

// Sines on FFT bins, in stereo, the two channels at once: after the filter
// has settled, each comes out at the designed gain for its frequency.
TEST(SoundEqualiser, SinesComeOutAtTheDesignedGain) {
    constexpr size_t kN = 8192;
    const size_t bins[] = {12, 34, 68, 171, 512, 1024, 2048, 3072};  // 70 Hz to 18 kHz
    for (const Case& c : cases()) {
        for (size_t bin : bins) {
            const double f = static_cast<double>(bin) * kRate / kN;
            EQ eq;
            setUp(eq, c, 2);
            std::vector<f32> s(2 * kN * 2);
            for (size_t i = 0; i < 2 * kN; ++i)
                s[2 * i] = s[2 * i + 1] = static_cast<f32>(0.25 * std::sin(2.0 * M_PI * f * i / kRate));
            eq.run(s.data(), 2 * kN);
            const double want = designedDb(c.bands, f) + 20.0 * std::log10(0.25);
            for (u32 ch = 0; ch < 2; ++ch)
                EXPECT_NEAR(binDb(s, 2, ch, kN, kN, bin), want, 0.5) << c.name << " at " << f << " Hz, channel " << ch;
        }
    }
}

// White noise: the cross spectrum over many Hann-windowed segments gives
// the response at every frequency from 50 Hz to 20 kHz.
TEST(SoundEqualiser, WhiteNoiseSpectrumFollowsTheDesignedResponse) {
    constexpr size_t kSeg = 4096, kSegments = 48;
    std::mt19937 rng(7);
    std::uniform_real_distribution<f32> noise(-0.5f, 0.5f);
    std::vector<f32> in(kSeg * (kSegments + 1));
    for (f32& v : in) v = noise(rng);
    for (const Case& c : cases()) {
        EQ eq;
        setUp(eq, c, 1);
        std::vector<f32> out = in;
        eq.run(out.data(), static_cast<u32>(out.size()));
        std::vector<cd> sxy(kSeg), sxx(kSeg);
        for (size_t k = 1; k <= kSegments; ++k) {  // the first segment lets the filter settle
            std::vector<cd> x(kSeg), y(kSeg);
            for (size_t i = 0; i < kSeg; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kSeg);
                x[i] = w * in[k * kSeg + i];
                y[i] = w * out[k * kSeg + i];
            }
            fft(x), fft(y);
            for (size_t i = 0; i < kSeg; ++i) sxy[i] += std::conj(x[i]) * y[i], sxx[i] += std::norm(x[i]);
        }
        for (size_t bin = 5; bin < kSeg / 2; bin += 7) {
            const double f = static_cast<double>(bin) * kRate / kSeg;
            if (f > 20000.0) break;
            const double got = 20.0 * std::log10(std::abs(sxy[bin] / sxx[bin]));
            ASSERT_NEAR(got, designedDb(c.bands, f), 0.5) << c.name << " at " << f << " Hz";
        }
    }
}

// Bypassed, disabled or without bands, the equaliser leaves the samples
// exactly as they were; the designed points of a band are where the
// cookbook puts them.
TEST(SoundEqualiser, BypassAndInactiveStatesAreBitExact) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<f32> noise(-1.0f, 1.0f);
    std::vector<f32> in(6 * 4800);
    for (f32& v : in) v = noise(rng);
    for (int state = 0; state < 3; ++state) {
        EQ eq;
        setUp(eq, cases().back(), 6);
        if (state == 0) eq.setBypass(true);
        if (state == 1) eq.setEnable(false);
        if (state == 2)
            for (u32 b = 0; b < EQ::kBandNum; ++b) eq.setBandEnable(b, false);
        EXPECT_FALSE(eq.isActive()) << state;
        std::vector<f32> out = in;
        eq.run(out.data(), 4800);
        EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(f32)), 0) << state;
    }
    EQ fresh;
    fresh.setChannelNum(1);
    std::vector<f32> out = in;
    fresh.process(out.data(), static_cast<u32>(out.size()));
    EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(f32)), 0) << "a new equaliser passes everything";
}

// Turning bands on and off: one band alone runs on its own, a second one
// clears the history and switches to the cascade, which then matches a
// fresh equaliser with both bands; a kind the band does not know keeps its
// section; tiny outputs are exactly 0.
TEST(SoundEqualiser, BandChangesKeepTheFilterConsistent) {
    std::vector<f32> in(4096);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<f32>(0.3 * std::sin(0.05 * static_cast<double>(i)));
    EQ eq;
    eq.setChannelNum(1);
    eq.setEnable(true);
    eq.setMidHighBand(true, 1000.0f, 6.0f, 0.70710677f);
    EXPECT_EQ(eq.getSingleBand(), 2);
    std::vector<f32> a = in;
    eq.run(a.data(), 2048);  // leaves history behind
    eq.setLowBand(true, EQ::KIND_LOW_SHELF, 200.0f, 3.0f, 1.0f);
    EXPECT_EQ(eq.getSingleBand(), -1);
    EQ both;
    both.setChannelNum(1);
    both.setEnable(true);
    both.setMidHighBand(true, 1000.0f, 6.0f, 0.70710677f);
    both.setLowBand(true, EQ::KIND_LOW_SHELF, 200.0f, 3.0f, 1.0f);
    std::vector<f32> x = in, y = in;
    eq.run(x.data(), 4096);
    both.run(y.data(), 4096);
    EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(f32)), 0) << "the history was cleared";

    const EQ::Section before = eq.getSection(EQ::BAND_LOW);
    eq.setLowType(EQ::KIND_HIGH_SHELF);  // not a low-band kind
    const EQ::Section after = eq.getSection(EQ::BAND_LOW);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    eq.setBandEnable(EQ::BAND_LOW, false);
    EXPECT_EQ(eq.getSection(EQ::BAND_LOW).b0, 1.0f);
    EXPECT_EQ(eq.getSection(EQ::BAND_LOW).f1, 0.0f);

    std::vector<f32> tiny(64, 5e-7f);
    EQ unity;
    unity.setChannelNum(1);
    unity.setEnable(true);
    unity.setMidLowBand(true, 400.0f, 0.0f, 1.0f);
    unity.run(tiny.data(), 64);
    for (f32 v : tiny) ASSERT_EQ(v, 0.0f);
}

// Settings from outside (EQ requests, object files) that are not numbers,
// or a Q that is not above zero, leave the band as it was, and a huge gain
// leaves it passing: nothing but numbers reaches the mix.
TEST(SoundEqualiser, SettingsThatAreNotNumbersNeverReachTheOutput) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    struct Bad {
        f32 freq, gain, q;
    } bad[] = {{nan, 6.0f, 1.0f},      {1000.0f, nan, 1.0f},  {1000.0f, 6.0f, nan},
               {inf, 6.0f, 1.0f},      {1000.0f, -inf, 1.0f}, {1000.0f, 6.0f, 0.0f},
               {1000.0f, 6.0f, -2.0f}, {-5.0f, 6.0f, 1.0f},   {1000.0f, 4000.0f, 1.0f}};
    std::vector<f32> in(2000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<f32>(0.5 * std::sin(0.1 * static_cast<double>(i)));
    for (const Bad& b : bad) {
        EQ eq;
        eq.setChannelNum(1);
        eq.setEnable(true);
        eq.setMidLowBand(true, b.freq, b.gain, b.q);
        eq.setFreq(EQ::BAND_MID_LOW, b.freq);
        eq.setGain(EQ::BAND_MID_LOW, b.gain);
        eq.setQ(EQ::BAND_MID_LOW, b.q);
        EXPECT_TRUE(std::isfinite(eq.getFreq(1)) && std::isfinite(eq.getGain(1)) && eq.getQ(1) > 0.0f);
        std::vector<f32> out = in;
        eq.run(out.data(), static_cast<u32>(out.size()));
        for (f32 v : out) ASSERT_TRUE(std::isfinite(v)) << b.freq << " " << b.gain << " " << b.q;
    }
    // A NaN in the input does not stay in the filter's history.
    EQ eq;
    eq.setChannelNum(1);
    eq.setEnable(true);
    eq.setMidLowBand(true, 400.0f, 6.0f, 1.0f);
    std::vector<f32> s = in;
    s[10] = nan;
    eq.run(s.data(), static_cast<u32>(s.size()));
    for (size_t i = 11; i < s.size(); ++i) ASSERT_TRUE(std::isfinite(s[i])) << i;
}

// The settings as properties, in their order, set through the property
// list as an object file or a debug menu would.
TEST(SoundEqualiser, PropertiesSetTheBands) {
    EQ eq;
    VxPropertyList list;
    eq.registerProperties(&list);
    const char* names[] = {"Bypass",     "Enable",        "LowEnable",    "LowType",    "LowFreq",
                           "LowQ",       "LowGain",       "MidLowEnable", "MidLowFreq", "MidLowQ",
                           "MidLowGain", "MidHighEnable", "MidHighFreq",  "MidHighQ",   "MidHighGain",
                           "HighEnable", "HighType",      "HighFreq",     "HighQ",      "HighGain"};
    std::vector<std::string> got;
    for (u32 i = 0; i < list.getCount(); ++i) got.push_back(list.getAt(i)->getName());
    ASSERT_GE(got.size(), std::size(names));
    const size_t first = got.size() - std::size(names);
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(got[first + i], names[i]);
    VxProperty* p[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) p[i] = list.getAt(static_cast<u32>(first + i));
    p[1]->setU8(1);
    p[15]->setU8(1);
    p[16]->setU32(EQ::KIND_LOW_PASS);
    p[17]->setF32(2000.0f);
    EXPECT_TRUE(eq.isActive());
    EXPECT_EQ(eq.getBandEnable(), 8u);
    EXPECT_EQ(eq.getHighType(), static_cast<u32>(EQ::KIND_LOW_PASS));
    const EQ::Section want = EQ::design(EQ::KIND_LOW_PASS, 2000.0f, 0.0f, 1.0f);
    const EQ::Section got3 = eq.getSection(EQ::BAND_HIGH);
    EXPECT_EQ(std::memcmp(&want, &got3, sizeof want), 0);
    p[0]->setU8(1);
    EXPECT_FALSE(eq.isActive());
}

}  // namespace equaliser_test
