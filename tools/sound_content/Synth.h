#pragma once
// The sounds of the content, made from a few words each: a short effect of
// a named kind (a medal's clink, a coin, a button press, a bet, a win of a
// size, the jackpot, an error, the alarm, a countdown tick, a wipe, the
// speaker check's noise and tone, chimes, notices and the voice banks'
// cues) and the music's loops, a melody over a bass line. Everything is
// made at 48 kHz from sine partials, band-limited waves, noise and
// envelopes, and brought to one peak level per use, so that sounds that
// play together stay well under full scale. Any thread; no state.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace sound_content {

constexpr u32 kSynthRate = 48000;

// The kinds of effect, by the word a source names them with.
enum class EffectKind {
    Clink,
    Coin,
    Press,
    Bet,
    Win,
    Jackpot,
    Error,
    Alarm,
    Tick,
    Wipe,
    Noise,
    Tone,
    Chime,
    Notice,
    Cue
};

// One effect: its kind, its pitch in Hz (the kind's own when 0) and, for a
// win, its size 1 to 5 and, for a wipe, its direction.
struct Effect {
    EffectKind mKind = EffectKind::Chime;
    f64 mHertz = 0.0;
    u32 mSize = 1;
    bool mDown = false;
};

// The word of a kind, and the kind of a word (false for no such word).
const char* effectWord(EffectKind kind);
bool effectKindOf(const std::string& word, EffectKind* kind);
// The pitch a kind plays at when the source gives none.
f64 defaultHertz(EffectKind kind);
// The highest pitch a kind may be given: its partials stay below half the
// rate.
f64 highestHertz(EffectKind kind);

// The effect as mono samples at the effect peak level.
std::vector<s16> renderEffect(const Effect& effect);

// A loop of music: tempo in beats a minute, the melody in eighth notes
// (0 a rest, a negative value holds the note before) and the bass line,
// each of its notes as long as the melody's length over the bass's count.
struct Loop {
    u32 mTempo = 120;
    std::vector<f64> mMelody;  // Hz; 0 rest, -1 hold
    std::vector<f64> mBass;  // Hz; 0 rest
};

// The loop as interleaved stereo samples, exactly one pass long, so that it
// repeats without a gap.
std::vector<s16> renderLoop(const Loop& loop);

// Speech as the synthesizer gave it (mono samples at `rate`), resampled to
// 48 kHz and brought to the voice peak level.
std::vector<s16> levelSpeech(const std::vector<s16>& samples, u32 rate);

// The peaks the sounds are brought to, as parts of full scale: effects and
// speech, and the music's loops (which sound under everything else).
constexpr f64 kEffectPeak = 0.3;
constexpr f64 kSpeechPeak = 0.35;
constexpr f64 kMusicPeak = 0.22;

// The frequency of a note name ("A4" 440 Hz, "C#5", "Bb3"); false for text
// that is not one.
bool noteHertz(const std::string& name, f64* hertz);

}  // namespace sound_content
