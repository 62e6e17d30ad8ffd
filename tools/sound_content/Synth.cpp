#include "tools/sound_content/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sound_content {

namespace {

constexpr f64 kRate = kSynthRate;
constexpr f64 kTwoPi = 6.283185307179586;

struct KindInfo {
    EffectKind kind;
    const char* word;
    f64 hertz;  // default pitch
    f64 highest;  // highest pitch allowed
};

constexpr KindInfo kKinds[] = {
    {EffectKind::Clink, "clink", 2600.0, 4000.0}, {EffectKind::Coin, "coin", 1500.0, 6000.0},
    {EffectKind::Press, "press", 1200.0, 8000.0}, {EffectKind::Bet, "bet", 660.0, 5000.0},
    {EffectKind::Win, "win", 523.0, 1500.0},      {EffectKind::Jackpot, "jackpot", 523.0, 1500.0},
    {EffectKind::Error, "error", 200.0, 1000.0},  {EffectKind::Alarm, "alarm", 880.0, 3000.0},
    {EffectKind::Tick, "tick", 1760.0, 8000.0},   {EffectKind::Wipe, "wipe", 300.0, 2000.0},
    {EffectKind::Noise, "noise", 0.0, 0.0},       {EffectKind::Tone, "tone", 1000.0, 16000.0},
    {EffectKind::Chime, "chime", 880.0, 5000.0},  {EffectKind::Notice, "notice", 784.0, 4000.0},
    {EffectKind::Cue, "cue", 220.0, 1000.0},
};

const KindInfo& info(EffectKind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[0];
}

// A small deterministic noise source: the same effect always makes the
// same samples.
class Noise {
public:
    explicit Noise(u32 seed) : mState(seed * 2654435761u + 1u) {}
    f64 next() {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<f64>(mState >> 8) / 8388608.0 - 1.0;
    }

private:
    u32 mState;
};

// A buffer of mono samples the sounds are mixed into.
class Buffer {
public:
    explicit Buffer(f64 seconds) : mSamples(static_cast<size_t>(seconds * kRate) + 1, 0.0) {}
    size_t frames() const { return mSamples.size(); }
    f64& at(size_t i) { return mSamples[i]; }
    std::vector<f64>& samples() { return mSamples; }

    // A sum of partials (frequency ratio, level, decay time) struck at
    // `start` seconds, each decaying by its own time, with a 2 ms attack.
    struct Partial {
        f64 ratio, level, decay;
    };
    void strike(f64 start, f64 hertz, const Partial* partials, size_t count, f64 length) {
        const size_t from = static_cast<size_t>(start * kRate);
        const size_t n = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < n && from + i < frames(); ++i) {
            const f64 t = static_cast<f64>(i) / kRate;
            const f64 attack = std::min(1.0, t / 0.002);
            f64 v = 0.0;
            for (size_t p = 0; p < count; ++p) {
                const f64 f = hertz * partials[p].ratio;
                if (f >= kRate * 0.45) continue;
                v += partials[p].level * std::exp(-t / partials[p].decay) * std::sin(kTwoPi * f * t);
            }
            mSamples[from + i] += attack * v;
        }
    }

    // A note of a band-limited wave (odd harmonics at 1/k for a square,
    // 1/k^2 for a triangle-like tone, all harmonics 1/k for a saw) with an
    // attack, a hold and a release, and an optional vibrato.
    enum class Wave { Sine, Square, Triangle, Saw };
    void note(f64 start, f64 hertz, f64 length, f64 level, Wave wave, f64 release = 0.02, f64 vibrato = 0.0,
              f64 glide = 0.0) {
        const size_t from = static_cast<size_t>(start * kRate);
        const size_t n = static_cast<size_t>((length + release) * kRate);
        f64 phase = 0.0;
        for (size_t i = 0; i < n && from + i < frames(); ++i) {
            const f64 t = static_cast<f64>(i) / kRate;
            f64 env = std::min(1.0, t / 0.004);
            if (t > length) env *= std::max(0.0, 1.0 - (t - length) / release);
            const f64 f = hertz * (1.0 + glide * std::min(1.0, t / std::max(length, 0.001))) *
                (1.0 + vibrato * std::sin(kTwoPi * 5.5 * t));
            phase += kTwoPi * f / kRate;
            mSamples[from + i] += level * env * waveAt(wave, phase, f);
        }
    }

    static f64 waveAt(Wave wave, f64 phase, f64 hertz) {
        if (wave == Wave::Sine) return std::sin(phase);
        f64 v = 0.0;
        for (u32 k = 1; k <= 15; ++k) {
            if (hertz * k >= kRate * 0.45) break;
            if (wave == Wave::Saw) {
                v += std::sin(phase * k) / k;
            } else if (k % 2 == 1) {
                v += wave == Wave::Square ? std::sin(phase * k) / k : std::sin(phase * k) / (k * k);
            }
        }
        return v;
    }

    // Noise through a resonant band-pass whose centre moves from `from` Hz
    // to `to` Hz over the length, with a rise and a fall.
    void sweep(Noise& noise, f64 start, f64 length, f64 fromHz, f64 toHz, f64 level) {
        const size_t begin = static_cast<size_t>(start * kRate);
        const size_t n = static_cast<size_t>(length * kRate);
        f64 low = 0.0, band = 0.0;
        for (size_t i = 0; i < n && begin + i < frames(); ++i) {
            const f64 x = static_cast<f64>(i) / static_cast<f64>(n);
            const f64 centre = fromHz * std::pow(toHz / fromHz, x);
            const f64 f = 2.0 * std::sin(M_PI * std::min(centre, kRate * 0.2) / kRate);
            const f64 q = 0.25;
            const f64 high = noise.next() - low - q * band;
            band += f * high;
            low += f * band;
            const f64 env = std::sin(M_PI * x);
            mSamples[begin + i] += level * env * band;
        }
    }

    void noiseBurst(Noise& noise, f64 start, f64 length, f64 level) {
        const size_t from = static_cast<size_t>(start * kRate);
        const size_t n = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < n && from + i < frames(); ++i)
            mSamples[from + i] += level * (1.0 - static_cast<f64>(i) / static_cast<f64>(n)) * noise.next();
    }

private:
    std::vector<f64> mSamples;
};

using Wave = Buffer::Wave;

f64 semis(f64 hertz, f64 steps) { return hertz * std::pow(2.0, steps / 12.0); }

// The samples at the peak, with 3 ms fades at both ends (no click where a
// sound starts or is cut).
std::vector<s16> toPcm(std::vector<f64>& v, f64 peak) {
    const size_t fade = std::min<size_t>(144, v.size() / 2);
    for (size_t i = 0; i < fade; ++i) {
        const f64 g = static_cast<f64>(i) / static_cast<f64>(fade);
        v[i] *= g;
        v[v.size() - 1 - i] *= g;
    }
    f64 highest = 0.0;
    for (f64 s : v) highest = std::max(highest, std::fabs(s));
    std::vector<s16> out(v.size());
    const f64 gain = highest > 0.0 ? peak * 32767.0 / highest : 0.0;
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<s16>(std::lround(v[i] * gain));
    return out;
}

std::vector<s16> effectSamples(const Effect& e) {
    const f64 hz = e.mHertz > 0.0 ? e.mHertz : defaultHertz(e.mKind);
    Noise noise(static_cast<u32>(hz * 16.0) + static_cast<u32>(e.mKind) * 7919u + e.mSize);
    switch (e.mKind) {
        case EffectKind::Clink: {
            // A medal against metal: two strikes of inharmonic partials.
            Buffer b(0.26);
            const Buffer::Partial p[] = {{1.0, 1.0, 0.05}, {2.76, 0.6, 0.03}, {5.4, 0.35, 0.015}, {8.9, 0.2, 0.008}};
            b.strike(0.0, hz, p, 4, 0.2);
            b.strike(0.045, hz * 1.06, p, 4, 0.2);
            b.noiseBurst(noise, 0.0, 0.003, 0.4);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Coin: {
            // A coin dropping in: three bounces of a lower, longer ring.
            Buffer b(0.42);
            const Buffer::Partial p[] = {{1.0, 1.0, 0.09}, {1.52, 0.5, 0.06}, {2.41, 0.3, 0.04}};
            b.strike(0.0, hz, p, 3, 0.3);
            b.strike(0.075, hz, p, 3, 0.25);
            for (size_t i = static_cast<size_t>(0.075 * kRate); i < b.frames(); ++i) b.at(i) *= 0.85;
            b.strike(0.125, hz, p, 3, 0.25);
            b.noiseBurst(noise, 0.0, 0.004, 0.3);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Press: {
            // A button: a short click and a blip.
            Buffer b(0.07);
            const Buffer::Partial p[] = {{1.0, 1.0, 0.012}, {2.0, 0.3, 0.006}};
            b.strike(0.0, hz, p, 2, 0.06);
            b.noiseBurst(noise, 0.0, 0.004, 0.5);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Bet: {
            // A bet placed: two rising blips, a fifth apart.
            Buffer b(0.16);
            b.note(0.0, hz, 0.045, 1.0, Wave::Triangle, 0.015);
            b.note(0.06, semis(hz, 7), 0.06, 1.0, Wave::Triangle, 0.03);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Win: {
            // A win: a rising major arpeggio, longer and higher with its
            // size, its last note held with a vibrato.
            const f64 steps[] = {0, 4, 7, 12, 16, 19, 24};
            const u32 notes = std::min<u32>(e.mSize + 2, 7);
            const f64 len = 0.075;
            const f64 hold = 0.15 + 0.12 * e.mSize;
            Buffer b(notes * len + hold + 0.1);
            for (u32 i = 0; i + 1 < notes; ++i) b.note(i * len, semis(hz, steps[i]), len * 0.8, 1.0, Wave::Square);
            b.note((notes - 1) * len, semis(hz, steps[notes - 1]), hold, 1.0, Wave::Square, 0.08, 0.008);
            if (e.mSize >= 3)
                b.note((notes - 1) * len, semis(hz, steps[notes - 1] - 12), hold, 0.5, Wave::Triangle, 0.08);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Jackpot: {
            // The jackpot: a fast run over two octaves, then a held chord
            // with a tremolo, and bells over it.
            const f64 run[] = {0, 4, 7, 12, 16, 19, 24, 28};
            Buffer b(0.055 * 8 + 1.4);
            for (u32 i = 0; i < 8; ++i) b.note(i * 0.055, semis(hz, run[i]), 0.045, 0.8, Wave::Square);
            const f64 at = 0.055 * 8;
            for (f64 s : {0.0, 4.0, 7.0, 12.0}) b.note(at, semis(hz, s), 1.1, 0.45, Wave::Saw, 0.2, 0.01);
            const Buffer::Partial p[] = {{1.0, 0.6, 0.25}, {2.0, 0.3, 0.15}};
            for (u32 i = 0; i < 4; ++i) b.strike(at + 0.25 * i, semis(hz, 24 + run[i % 4]), p, 2, 0.5);
            for (size_t i = static_cast<size_t>(at * kRate); i < b.frames(); ++i)
                b.at(i) *= 0.8 + 0.2 * std::sin(kTwoPi * 7.0 * static_cast<f64>(i) / kRate);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Error: {
            // An error: two low buzzes, the second a little flat.
            Buffer b(0.42);
            b.note(0.0, hz, 0.14, 1.0, Wave::Saw, 0.02);
            b.note(0.2, hz * 0.94, 0.16, 1.0, Wave::Saw, 0.03);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Alarm: {
            // The attendant's alarm: a two-tone siren, four times.
            Buffer b(1.0);
            for (u32 i = 0; i < 8; ++i) b.note(i * 0.12, i % 2 ? hz * 0.75 : hz, 0.11, 1.0, Wave::Square, 0.008);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Tick: {
            // A countdown tick.
            Buffer b(0.06);
            const Buffer::Partial p[] = {{1.0, 1.0, 0.015}, {3.0, 0.25, 0.005}};
            b.strike(0.0, hz, p, 2, 0.05);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Wipe: {
            // A wipe: a whoosh of noise sweeping up or down.
            Buffer b(0.36);
            const f64 high = hz * 12.0;
            b.sweep(noise, 0.0, 0.35, e.mDown ? high : hz, e.mDown ? hz : high, 1.0);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Noise: {
            // The speaker check's noise: a second of even white noise.
            Buffer b(1.0);
            for (size_t i = 0; i < b.frames(); ++i) b.at(i) = noise.next();
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Tone: {
            // The speaker check's tone: a second of one sine.
            Buffer b(1.0);
            b.note(0.0, hz, 0.99, 1.0, Wave::Sine, 0.005);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Chime: {
            // A chime: a bell of three partials.
            Buffer b(0.42);
            const Buffer::Partial p[] = {{1.0, 1.0, 0.14}, {2.0, 0.35, 0.08}, {3.0, 0.15, 0.05}};
            b.strike(0.0, hz, p, 3, 0.42);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Notice: {
            // A notice: two notes up a major third, asking to look.
            Buffer b(0.3);
            b.note(0.0, hz, 0.08, 1.0, Wave::Triangle, 0.02);
            b.note(0.11, semis(hz, 4), 0.12, 1.0, Wave::Triangle, 0.05);
            return toPcm(b.samples(), kEffectPeak);
        }
        case EffectKind::Cue: {
            // A voice bank's cue: a vowel-like buzz that falls a little,
            // as a short word would.
            Buffer b(0.3);
            b.note(0.0, hz, 0.2, 1.0, Wave::Saw, 0.06, 0.0, -0.12);
            // Two formant-like partials over it.
            const Buffer::Partial p[] = {{3.2, 0.25, 0.08}, {5.1, 0.15, 0.05}};
            b.strike(0.0, hz, p, 2, 0.25);
            return toPcm(b.samples(), kEffectPeak);
        }
    }
    return {};
}

}  // namespace

const char* effectWord(EffectKind kind) { return info(kind).word; }

bool effectKindOf(const std::string& word, EffectKind* kind) {
    for (const KindInfo& k : kKinds)
        if (word == k.word) {
            *kind = k.kind;
            return true;
        }
    return false;
}

f64 defaultHertz(EffectKind kind) { return info(kind).hertz; }
f64 highestHertz(EffectKind kind) { return info(kind).highest; }

std::vector<s16> renderEffect(const Effect& effect) { return effectSamples(effect); }

std::vector<s16> renderLoop(const Loop& loop) {
    const f64 eighth = 30.0 / std::max<u32>(loop.mTempo, 1);
    const size_t steps = loop.mMelody.size();
    const f64 pass = static_cast<f64>(steps) * eighth;
    const size_t frames = static_cast<size_t>(std::lround(pass * kRate));
    // The lead and the bass each in a buffer of their own, a pass and a
    // release long; what sounds past the pass wraps to its start.
    Buffer lead(pass + 0.3), bass(pass + 0.3), hat(pass + 0.3);
    for (size_t i = 0; i < steps; ++i) {
        const f64 f = loop.mMelody[i];
        if (f <= 0.0) continue;
        size_t held = 1;
        while (i + held < steps && loop.mMelody[i + held] < 0.0) ++held;
        lead.note(static_cast<f64>(i) * eighth, f, static_cast<f64>(held) * eighth * 0.85, 1.0, Wave::Square, 0.04,
                  0.004);
    }
    if (!loop.mBass.empty()) {
        const f64 each = pass / static_cast<f64>(loop.mBass.size());
        for (size_t i = 0; i < loop.mBass.size(); ++i)
            if (loop.mBass[i] > 0.0)
                bass.note(static_cast<f64>(i) * each, loop.mBass[i], each * 0.9, 1.0, Wave::Triangle, 0.05);
    }
    Noise noise(loop.mTempo * 31u + static_cast<u32>(steps));
    for (size_t i = 0; i < steps; i += 2)
        hat.noiseBurst(noise, static_cast<f64>(i) * eighth, 0.025, i % 8 == 0 ? 0.5 : 0.3);
    std::vector<f64> mix(frames * 2, 0.0);
    for (size_t i = 0; i < lead.frames(); ++i) {
        const size_t at = i % frames;
        const f64 l = lead.at(i) * 0.5, b = bass.at(i) * 0.55, h = hat.at(i) * 0.12;
        mix[2 * at] += l * 0.75 + b * 0.7 + h * 0.4;
        mix[2 * at + 1] += l * 0.45 + b * 0.7 + h * 0.8;
    }
    f64 highest = 0.0;
    for (f64 s : mix) highest = std::max(highest, std::fabs(s));
    std::vector<s16> out(mix.size());
    const f64 gain = highest > 0.0 ? kMusicPeak * 32767.0 / highest : 0.0;
    for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<s16>(std::lround(mix[i] * gain));
    return out;
}

std::vector<s16> levelSpeech(const std::vector<s16>& samples, u32 rate) {
    if (samples.empty() || rate == 0) return {};
    const f64 step = static_cast<f64>(rate) / kRate;
    const size_t frames = static_cast<size_t>(static_cast<f64>(samples.size() - 1) / step) + 1;
    std::vector<f64> v(frames);
    for (size_t i = 0; i < frames; ++i) {
        // Cubic (Catmull-Rom) between the synthesizer's samples.
        const f64 x = static_cast<f64>(i) * step;
        const size_t k = static_cast<size_t>(x);
        const f64 t = x - static_cast<f64>(k);
        auto s = [&](s64 j) {
            j = std::clamp<s64>(j, 0, static_cast<s64>(samples.size()) - 1);
            return static_cast<f64>(samples[static_cast<size_t>(j)]);
        };
        const s64 j = static_cast<s64>(k);
        const f64 p0 = s(j - 1), p1 = s(j), p2 = s(j + 1), p3 = s(j + 2);
        v[i] = p1 + 0.5 * t * (p2 - p0 + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
    }
    return toPcm(v, kSpeechPeak);
}

bool noteHertz(const std::string& name, f64* hertz) {
    static const s32 kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G') return false;
    s32 step = kSteps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++step;
        ++at;
    } else if (name[at] == 'b') {
        --step;
        ++at;
    }
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '9') return false;
    const s32 octave = name[at] - '0';
    const s32 midi = 12 * (octave + 1) + step;
    *hertz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

}  // namespace sound_content
