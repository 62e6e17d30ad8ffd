// The sound content: the source's rules and their messages, the speech and
// the cache of the build, and the built archives loaded the way the
// programs load them, each request finding its own sound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundSourceMSADPCM.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "platform/audio/MsAdpcm.h"
#include "tools/sound_content/SoundContent.h"
#include "tools/sound_content/Speech.h"
#include "tools/sound_content/Synth.h"

using namespace sound_content;

namespace {

// A file that cannot be opened reads as an empty string and reports nothing here, so a missing
// file shows up only in what the caller checks next, such as the parse or the number of samples.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An MS-ADPCM source's bytes decoded to samples of -1..1 (empty for bytes
// the source refuses).
std::vector<f64> decode(std::vector<u8> bytes) {
    // The bytes come in by value, so the stream has a buffer of its own that lives longer than it
    // does. The checks below are nested: when loading, fetching the data or decoding fails, out
    // stays empty and the callers' length checks report it.
    std::vector<f64> out;
    auto* source = new rSoundSourceMSADPCM;
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    const u8* data = nullptr;
    if (source->load(&stream) && source->getData(&data, nullptr) && data) {
        const platform::audio::AdpcmFormat& format = source->getAdpcmFormat();
        // Whole blocks only, by integer division: with a blockAlign of 140, 1000 bytes of data
        // give 7 blocks and the last 20 bytes are left out. The buffer below has room for all the
        // samples of those blocks, as the decoder fills each block completely.
        const size_t blocks = (source->getDataSize() - source->getDataOffset()) / format.blockAlign;
        std::vector<int16_t> pcm(blocks * format.samplesPerBlock);
        if (platform::audio::decodeMsAdpcm(format, data, blocks * format.blockAlign, pcm.data())) {
            // The last block is decoded to its full length, beyond the end of the sound, so the
            // tail is cut at the frame count: 3 blocks of 128 samples make 384, and a sound of 300
            // frames keeps 300. The min keeps resize from adding zeros when the count is larger.
            // One frame counts as one sample, which holds for mono sound.
            pcm.resize(std::min<size_t>(pcm.size(), source->getFrames()));
            // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
            for (int16_t s : pcm) out.push_back(s / 32768.0);
        }
    }
    // Reached whether or not the decoding worked, so the source is given back on each path, and
    // only after its samples have been copied out.
    source->release();
    return out;
}

// A sound's spectrum in bands of 50 Hz from 100 Hz to 8 kHz, as a unit
// vector: two sounds alike have a product near 1.
std::vector<f64> spectrum(const std::vector<f64>& s) {
    // Each band is one term of a Fourier sum, taken at the band's own frequency. From 100 Hz in
    // steps of 50 up to 7950 Hz that makes 158 bands, the same number for a sound of any length,
    // which is what lets likeness pair them up.
    std::vector<f64> bands;
    f64 norm = 0.0;
    for (f64 f = 100.0; f < 8000.0; f += 50.0) {
        std::complex<f64> sum = 0.0, turn = 1.0;
        // The turn for two samples, since the loop below takes every second one to halve the work:
        // at 100 Hz it is 1/240 of a circle, so 240 steps, or 480 samples, go once around.
        // Sampling at 24 kHz this way still covers frequencies up to 12 kHz, above the highest
        // band. The factor 2.0 and the loop's i += 2 must change together.
        const std::complex<f64> step = std::polar(1.0, -2.0 * M_PI * f * 2.0 / kSynthRate);
        // The phase is carried along by one multiplication a sample, in place of a new sine and
        // cosine each time.
        for (size_t i = 0; i < s.size(); i += 2, turn *= step) sum += s[i] * turn;
        bands.push_back(std::abs(sum));
        norm += bands.back() * bands.back();
    }
    // Scaling to length 1 takes loudness and duration out of the comparison, leaving the shape of
    // the spectrum. Silence has a norm of 0 and is divided by 1 instead, so its bands stay 0
    // rather than turning into NaN.
    for (f64& b : bands) b /= std::sqrt(norm > 0.0 ? norm : 1.0);
    return bands;
}

// The cosine of the angle between the two spectra. The bands are magnitudes, never negative, so
// the result lies between 0 (no band in common) and 1 (the same shape); for example (0.6, 0.8) and
// (0.8, 0.6) give 0.96.
f64 likeness(const std::vector<f64>& a, const std::vector<f64>& b) {
    const std::vector<f64> x = spectrum(a), y = spectrum(b);
    f64 dot = 0.0;
    for (size_t i = 0; i < x.size(); ++i) dot += x[i] * y[i];
    return dot;
}

// The largest magnitude, so a swing below zero counts as much as one above. No samples give 0,
// which fails a check for a least level.
f64 peakOf(const std::vector<f64>& s) {
    f64 p = 0.0;
    for (f64 v : s) p = std::max(p, std::fabs(v));
    return p;
}

}  // namespace

// Each fault of a source is refused with the file and the line it stands
// on, and says what is wrong.
TEST(SoundContent, ABadSourceIsRefusedWithItsFileAndLine) {
    struct Case {
        const char* text;
        const char* error;  // what the message holds after "s.txt:"
    };
    const Case cases[] = {
        {"# only a comment\n", "s.txt: no archive"},
        {"bank s\\x\\x 3\n", "1: a bank before any archive"},
        {"archive a b\n", "1: an archive line"},
        {"archive a\nbank s\\x\\x 0\n", "2: a bank line is"},
        {"archive a\nbank sound\\a_path_that_leaves_no_room_for_its_wave_bank_xyzxyzxyzxyzxyz 3\n", "2: a bank line"},
        {"archive a\nsong x\n", "2: unknown word \"song\""},
        // A number the bank does not hold, or one given twice.
        {"archive a\nbank s\\x\\x 3\n  3 chime\n", "3: no request 3: the bank's numbers are 0 to 2"},
        {"archive a\nbank s\\x\\x 9\n  1-9 chime\n", "3: no request 9"},
        {"archive a\nbank s\\x\\x 9\n  5-2 chime\n", "3: the range 5-2 runs backwards"},
        {"archive a\nbank s\\x\\x 9\n  1,x chime\n", "3: \"1,x\" is not a list of request numbers"},
        {"archive a\nbank s\\x\\x 9\n  1 chime\n  0,1 coin\n  others tick\n",
         "4: request 1 already has a sound on line 3"},
        {"archive a\nbank s\\x\\x 3\n  0,1 chime\n", "2: request 2 has no sound"},
        {"archive a\nbank s\\x\\x 3\n  others chime\n  others tick\n", "4: a second others line"},
        // A sound that is not one, and pitches out of range.
        {"archive a\nbank s\\x\\x 3\n  0 trumpet\n  others chime\n", "3: \"trumpet\" is not a sound"},
        {"archive a\nbank s\\x\\x 3\n  0 chime 19000\n  others chime\n", "3: the tone 19000 is out of range"},
        {"archive a\nbank s\\x\\x 3\n  0 chime 10\n  others chime\n", "3: the tone 10 is out of range"},
        {"archive a\nbank s\\x\\x 3\n  0 clink C9\n  others chime\n", "3: the tone C9 is out of range"},
        {"archive a\nbank s\\x\\x 3\n  0 chime loud\n  others chime\n", "3: \"loud\" is not a pitch"},
        {"archive a\nbank s\\x\\x 3\n  others chime 4500\n", "3: the tone is out of range: the others' scale"},
        {"archive a\nbank s\\x\\x 3\n  0 win\n  others chime\n", "3: a win names its size"},
        {"archive a\nbank s\\x\\x 3\n  0 win 6\n  others chime\n", "3: a win names its size"},
        {"archive a\nbank s\\x\\x 3\n  0 wipe left\n  others chime\n", "3: a wipe names its direction"},
        {"archive a\nbank s\\x\\x 3\n  0 noise 440\n  others chime\n", "3: the noise takes no pitch"},
        {"archive a\nbank s\\x\\x 3\n  0 chime 440 extra\n  others chime\n", "3: more than the line can hold"},
        {"archive a\nbank s\\x\\x 3\n  0 say hello\n  others chime\n", "3: a say line gives its text in double quotes"},
        {"archive a\nbank s\\x\\x 3\n  0 say \"\"\n  others chime\n", "3: a say line's text is one line of words"},
        {"archive a\nbank s\\x\\x 3\n  others say \"hello\"\n", "3: the others play an effect or a cue"},
        {"speaker en us\n", "1: a speaker line names one voice"},
        // A bank in two archives that says two things.
        {"archive a\nbank s\\x\\x 2\n  others chime\narchive b\nbank s\\x\\x 2\n  0 coin\n  others chime\n",
         "5: the bank s\\x\\x differs from itself on line 2"},
        // Loops.
        {"archive a\nmusic s\\m\\m 2\n  others loop 300 C4\n", "3: a loop gives its tempo"},
        {"archive a\nmusic s\\m\\m 2\n  others loop 120 - C4\n", "3: a melody starts with a note or a rest"},
        {"archive a\nmusic s\\m\\m 2\n  others loop 120 C4 H4\n", "3: \"H4\" is not a note"},
        {"archive a\nmusic s\\m\\m 2\n  others loop 120 C4 C#8\n", "3: the tone C#8 is out of range"},
        {"archive a\nmusic s\\m\\m 2\n  others loop 120 C4 / C3 C3\n", "3: a loop has a melody of 1 to 256 eighths"},
        {"archive a\nmusic s\\m\\m 2\n  0 chime\n", "3: a music's numbers play a loop"},
        {"archive a\nmusic s\\m\\m 2\n  0 loop 120 C4\n", "2: request 1 has no sound"},
    };
    for (const Case& c : cases) {
        // Names the source text in each failure below, since all cases share the same checks.
        SCOPED_TRACE(c.text);
        std::vector<Archive> archives;
        std::string error;
        EXPECT_FALSE(parse(c.text, "s.txt", &archives, &error));
        // rfind from position 0 can match only at the start, so this tests the prefix. The next
        // check searches the whole message, so a case may leave out the end of the wording.
        EXPECT_EQ(error.rfind("s.txt:", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Numbers take the sound of their line; the others take eight steps of the
// scale by their number; a sharp within a word is no comment.
TEST(SoundContent, EachNumberTakesTheSoundOfItsLineAndTheOthersAScale) {
    std::vector<Archive> archives;
    std::string error;
    // The sharps of C#5 and of the quoted text must survive while those that follow a space
    // outside quotes start a comment. The list 0,2-3 mixes a single number with a range, and in
    // the melody the dash holds the note before and the dot is a rest.
    ASSERT_TRUE(parse("archive a\\b loose # the first\n"
                      "bank s\\x\\x 20\n"
                      "  5 clink          # a medal\n"
                      "  0,2-3 win 2 C#5\n"
                      "  7 say \"Ball # one\"\n"
                      "  others chime 440\n"
                      "music s\\m\\m 3\n"
                      "  1 loop 120 C5 - E5 . G5 / C3\n"
                      "  others loop 90 A4\n",
                      "s.txt", &archives, &error))
        << error;
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_TRUE(archives[0].mLoose);
    const Bank& b = archives[0].mBanks.at(0);
    // One sound for each of the three numbered lines, however many numbers a line lists, and eight
    // for the others line, although 15 numbers fall to it. mSoundOf maps a request number to its
    // index in mSounds, so numbers that share a sound share an index.
    ASSERT_EQ(b.mSounds.size(), 3u + 8u);
    EXPECT_EQ(b.mSounds[b.mSoundOf[5]].mEffect.mKind, EffectKind::Clink);
    EXPECT_EQ(b.mSoundOf[0], b.mSoundOf[3]);
    EXPECT_EQ(b.mSounds[b.mSoundOf[2]].mEffect.mSize, 2u);
    // C#5 lies four semitones above A4: 440 * 2^(4/12) = 554.37.
    EXPECT_NEAR(b.mSounds[b.mSoundOf[2]].mEffect.mHertz, 554.37, 0.01);
    EXPECT_EQ(b.mSounds[b.mSoundOf[7]].mText, "Ball # one");
    // The source has no speaker line, so this is the default voice.
    EXPECT_EQ(b.mSounds[b.mSoundOf[7]].mVoice, "en-us");
    // Numbers 1 and 9 a step apart, 1 and 17 on the same step.
    EXPECT_NEAR(b.mSounds[b.mSoundOf[8]].mEffect.mHertz, 440.0, 0.01);
    // The step is the number modulo 8: 8 gives step 0, the pitch as written, and 9 gives step 1,
    // two semitones up, about 493.88 Hz. In the same way 1 and 17 both give step 1, while 4 gives
    // another.
    EXPECT_NEAR(b.mSounds[b.mSoundOf[9]].mEffect.mHertz, 440.0 * std::pow(2.0, 2.0 / 12.0), 0.01);
    EXPECT_EQ(b.mSoundOf[1], b.mSoundOf[17]);
    EXPECT_NE(b.mSoundOf[1], b.mSoundOf[4]);
    const Music& m = archives[0].mMusic.at(0);
    ASSERT_EQ(m.mLoops.size(), 2u);
    // Loops are indexed in the order of their lines, not by request number: number 1 is named
    // first and has loop 0, and numbers 0 and 2 share the loop of the others line.
    EXPECT_EQ(m.mLoopOf[1], 0u);
    EXPECT_EQ(m.mLoopOf[0], 1u);
    EXPECT_EQ(m.mLoopOf[2], 1u);
    // Holds and rests take an entry of their own, so three notes, one hold and one rest make five
    // eighths.
    EXPECT_EQ(m.mLoops[0].mMelody.size(), 5u);
    EXPECT_EQ(m.mLoops[0].mBass.size(), 1u);
}

// A text the synthesizer will not read, a voice it does not have and a
// synthesizer that is not there are errors of the build at the say line.
TEST(SoundContent, SpeechTheSynthesizerRefusesIsAnErrorOfItsLine) {
    struct Case {
        const char* text;
        const char* program;
        const char* error;
    };
    // The first two cases run the real espeak-ng, so it has to be installed where the tests run;
    // the third names a program that does not exist. The blank line in the second case shows that
    // empty lines count towards the line number.
    const Case cases[] = {
        {"archive a\nbank s\\x\\x 2\n  0 say \"...\"\n  others cue\n", "espeak-ng",
         "s.txt:3: the speech synthesizer reads nothing aloud"},
        {"speaker xx\narchive a\nbank s\\x\\x 2\n\n  1 say \"Hello\"\n  others cue\n", "espeak-ng",
         "s.txt:5: the speech synthesizer refuses the text"},
        {"archive a\nbank s\\x\\x 2\n  0 say \"Hello\"\n  others cue\n", "/nonexistent/espeak-ng",
         "s.txt:3: the speech synthesizer /nonexistent/espeak-ng is not installed (Debian package espeak-ng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Archive> archives;
        std::string error;
        // The parse has to succeed here: the text is well formed, and what the synthesizer makes
        // of it comes out only in the build.
        ASSERT_TRUE(parse(c.text, "s.txt", &archives, &error)) << error;
        // No cache folder is set, so speech kept from an earlier run cannot stand in for the
        // synthesizer.
        BuildOptions options;
        options.mSpeechProgram = c.program;
        std::vector<u8> bytes;
        std::vector<LooseFile> loose;
        EXPECT_FALSE(buildArchive(archives[0], &options, &bytes, &loose, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The cache: a second build of the same source makes nothing and gives the
// same files; a changed line makes only its own sound again.
TEST(SoundContent, ASecondBuildTakesEverySoundFromTheCacheAndAChangeOnlyItsOwn) {
    // The process number keeps test runs at the same time out of each other's cache. The folder is
    // also cleared first, since files left in it would be taken as cached and the first build
    // would make fewer than five sounds.
    const std::string cache = testing::TempDir() + "sound_content_cache_" + std::to_string(getpid());
    std::filesystem::remove_all(cache);
    auto build = [&](const std::string& text, BuildOptions* options, std::vector<LooseFile>* loose) {
        std::vector<Archive> archives;
        std::string error;
        std::vector<u8> bytes;
        EXPECT_TRUE(parse(text, "s.txt", &archives, &error)) << error;
        // A failed EXPECT does not stop the function, so the test for an empty list guards
        // archives[0] after a parse that failed.
        EXPECT_TRUE(!archives.empty() && buildArchive(archives[0], options, &bytes, loose, &error)) << error;
    };
    // Four sounds in the bank and one loop of music: the five that the counts below add up to, as
    // made or as cached.
    const std::string first = "archive a\nbank s\\x\\x 4\n  0 clink\n  1 say \"Ball two\"\n  2 win 3\n  3 error\n"
                              "music s\\m\\m 1\n  0 loop 120 C5 E5 G5 E5 / C3\n";
    // One set of options for each build, because the counts of sounds made and cached are kept in
    // it; all three share the one cache folder.
    BuildOptions made, again, changed;
    made.mCacheFolder = again.mCacheFolder = changed.mCacheFolder = cache;
    std::vector<LooseFile> a, b, c;
    build(first, &made, &a);
    EXPECT_EQ(made.mMade, 5u);
    EXPECT_EQ(made.mCached, 0u);
    build(first, &again, &b);
    EXPECT_EQ(again.mMade, 0u);
    EXPECT_EQ(again.mCached, 5u);
    // The sizes must agree before the loop below uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].mBytes, b[i].mBytes) << a[i].mPath;
    std::string second = first;
    // Changes request 2 alone, so its sound is the one made again and the other four still come
    // from the cache.
    second.replace(second.find("win 3"), 5, "win 4");
    build(second, &changed, &c);
    EXPECT_EQ(changed.mMade, 1u);
    EXPECT_EQ(changed.mCached, 4u);
    std::filesystem::remove_all(cache);
}

// What the kinds make: every effect stays at its peak level, a win grows
// longer with its size, and a loop is a melody (its eighths at several
// pitches), exactly one pass long.
TEST(SoundContent, EffectsKeepTheirLevelWinsGrowWithTheirSizeAndALoopIsAMelody) {
    // The kinds are listed by hand, so a new one has to be added here to be tested. Pitch and size
    // keep their defaults: the kind's own pitch, and size 1.
    for (EffectKind kind :
         {EffectKind::Clink, EffectKind::Coin, EffectKind::Press, EffectKind::Bet, EffectKind::Win, EffectKind::Jackpot,
          EffectKind::Error, EffectKind::Alarm, EffectKind::Tick, EffectKind::Wipe, EffectKind::Noise, EffectKind::Tone,
          EffectKind::Chime, EffectKind::Notice, EffectKind::Cue}) {
        Effect e;
        e.mKind = kind;
        const std::vector<s16> s = renderEffect(e);
        // More than 480 samples, which is 10 ms at 48 kHz.
        ASSERT_GT(s.size(), 480u) << effectWord(kind);
        s32 peak = 0;
        for (s16 v : s) peak = std::max(peak, std::abs(static_cast<s32>(v)));
        // Full scale is 32767 here, so the effect peak of 0.3 is a sample value of about 9830, and
        // the tolerance allows some 33 to either side.
        EXPECT_NEAR(peak / 32767.0, kEffectPeak, 0.001) << effectWord(kind);
    }
    size_t last = 0;
    for (u32 size = 1; size <= 5; ++size) {
        Effect e;
        e.mKind = EffectKind::Win;
        e.mSize = size;
        const size_t length = renderEffect(e).size();
        EXPECT_GT(length, last) << size;
        last = length;
    }

    Loop loop;
    loop.mTempo = 120;  // an eighth is 12000 frames
    for (const char* n : {"C5", "E5", "G5", "C6"}) {
        f64 hz = 0.0;
        ASSERT_TRUE(noteHertz(n, &hz));
        loop.mMelody.push_back(hz);
    }
    // One bass note under all four eighths. Its 130.81 Hz lies below the 200 Hz where the search
    // for the melody starts.
    loop.mBass = {130.81};
    const std::vector<s16> pcm = renderLoop(loop);
    // At 120 beats a minute a beat is half a second and an eighth a quarter, 12000 frames at 48
    // kHz. Four eighths in two channels are 96000 samples, with no tail after the last note, as
    // that would break the repeat.
    ASSERT_EQ(pcm.size(), 4u * 12000u * 2u);
    std::set<s32> pitches;
    for (u32 step = 0; step < 4; ++step) {
        // The strongest pitch of the eighth's middle, above the bass.
        f64 best = 0.0, bestLevel = -1.0;
        // Tries one frequency after another in steps of 2 Hz and keeps the one with the strongest
        // sum, as spectrum does for its bands.
        for (f64 f = 200.0; f < 1500.0; f += 2.0) {
            std::complex<f64> sum = 0.0;
            // Frames 2000 to 7999 leave out the start of the note and its end, where it changes.
            // They last 0.125 s, which separates pitches about 8 Hz apart. The index times 2 picks
            // the first of the two interleaved channels.
            for (u32 i = 2000; i < 8000; ++i)
                sum += static_cast<f64>(pcm[(step * 12000 + i) * 2]) * std::polar(1.0, -2.0 * M_PI * f * i / 48000.0);
            if (std::abs(sum) > bestLevel) {
                bestLevel = std::abs(sum);
                best = f;
            }
        }
        // Rounded to tens of Hz, the four notes become 52, 66, 78 and 105, so a set of four shows
        // that the melody moves and does not repeat one pitch.
        pitches.insert(static_cast<s32>(std::lround(best / 10.0)));
        // 6 Hz is well inside a semitone, which is at least 29 Hz at C5, the lowest note here, so
        // a neighbouring note would fail.
        EXPECT_NEAR(best, loop.mMelody[step], 6.0) << step;
    }
    EXPECT_EQ(pitches.size(), 4u);
}

TEST(SoundContent, NotesNameTheirFrequencies) {
    struct Case {
        const char* name;
        f64 hertz;  // 0: not a note
    };
    // Octaves double the frequency, so A0 is 440 / 16 = 27.5, and Bb3 is a semitone above A3's
    // 220. The refused names show that the letter must be a capital from A to G and that exactly
    // one octave digit must follow.
    const Case cases[] = {{"A4", 440.0}, {"C4", 261.63}, {"C#5", 554.37}, {"Bb3", 233.08}, {"A0", 27.5},
                          {"H4", 0.0},   {"C", 0.0},     {"C#", 0.0},     {"c4", 0.0},     {"C44", 0.0}};
    for (const Case& c : cases) {
        f64 hz = 0.0;
        EXPECT_EQ(noteHertz(c.name, &hz), c.hertz > 0.0) << c.name;
        if (c.hertz > 0.0) {
            EXPECT_NEAR(hz, c.hertz, 0.01) << c.name;
        }
    }
}

// The parameter is the path of a source file; the tests below run once for each.
class BuiltSoundContent : public ::testing::TestWithParam<const char*> {};

// Every request of every archive loads with its wave bank and its own
// sound, each sound at its level; every music number finds its loop.
TEST_P(BuiltSoundContent, EveryRequestLoadsFromItsArchiveWithItsOwnSound) {
    std::vector<Archive> archives;
    std::string error;
    ASSERT_TRUE(parse(readFile(GetParam()), GetParam(), &archives, &error)) << error;

    sResource resources;
    // The resources' root is the folder above the native folder, while the files read directly
    // further down are named from the native folder itself.
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    for (const Archive& a : archives) {
        SCOPED_TRACE(a.mPath);
        // This has to come before the archive is loaded: afterwards a request could be found among
        // the archive's resources, and the check of its own file would prove nothing.
        if (a.mLoose) {
            // Without the archive, each request loads from its own file.
            for (const Bank& b : a.mBanks) {
                cResource* r = resources.getResource(&rSoundRequest::DTI, b.mPath.c_str(), sResource::REQ_LOAD_NOW);
                ASSERT_NE(r, nullptr) << b.mPath;
                EXPECT_EQ(static_cast<rSoundRequest*>(r)->getRecordCount(), b.mCount);
                resources.releaseResource(r);
            }
            for (const Music& m : a.mMusic) {
                cResource* r =
                    resources.getResource(&rSoundStreamRequest::DTI, m.mPath.c_str(), sResource::REQ_LOAD_NOW);
                ASSERT_NE(r, nullptr) << m.mPath;
                EXPECT_EQ(static_cast<rSoundStreamRequest*>(r)->getRecordCount(), m.mCount);
                resources.releaseResource(r);
            }
        }
        // Held until the end of the pass, since the lookups below count on what it brought in.
        cResource* arc = resources.getResource(&rArchive::DTI, a.mPath.c_str(), sResource::REQ_LOAD_NOW);
        ASSERT_NE(arc, nullptr);
        EXPECT_TRUE(arc->isLoaded());
        for (const Bank& b : a.mBanks) {
            SCOPED_TRACE(b.mPath);
            // A lookup asks for a resource that is already there, in contrast to REQ_LOAD_NOW
            // above, so a result shows that the archive delivered the request.
            cResource* found = resources.getResource(&rSoundRequest::DTI, b.mPath.c_str(), sResource::REQ_LOOKUP);
            ASSERT_NE(found, nullptr);
            auto* request = static_cast<rSoundRequest*>(found);
            ASSERT_EQ(request->getRecordCount(), b.mCount);
            // Numbers run from 0 to mCount - 1, so mCount is the first that must find nothing.
            EXPECT_EQ(request->findRecord(b.mCount), nullptr);
            for (u32 n = 0; n < b.mCount; ++n) {
                const rSoundRequest::Record* r = request->findRecord(n);
                ASSERT_NE(r, nullptr) << n;
                rSoundBank* bank = request->getBank(r);
                ASSERT_NE(bank, nullptr) << n;
                // Follows a request as far as its sound: the number gives a record, the record a
                // bank and a wave group, the group its first wave, and the wave its source. The
                // source's path must be the one the parsed bank gives for the same number, so a
                // mix-up at any step shows.
                const rSoundBank::Group* g = bank->findGroup(static_cast<u32>(r->getWaveGroup()));
                ASSERT_NE(g, nullptr) << n;
                const rSoundBank::Wave* w = bank->getWave(g->mFirstWave);
                ASSERT_NE(w, nullptr) << n;
                ASSERT_NE(w->mpSource, nullptr) << n;
                EXPECT_TRUE(w->mpSource->isLoaded()) << n;
                EXPECT_EQ(std::string(w->mpSource->getPath()), soundPath(b, b.mSounds[b.mSoundOf[n]])) << n;
            }
            resources.releaseResource(found);
            // Each sound near the peak it was made at, and well under full
            // scale (the encoder's error, at its most on noise, allowed for).
            for (const Sound& s : b.mSounds) {
                // The inner function builds the file's path, turning the backslashes of resource
                // paths into slashes for the file system; the outer one reads the file and passes
                // its bytes on as a vector.
                const std::vector<f64> pcm = decode([&] {
                    const std::string bytes = readFile(std::string(QEL_SOUND_NATIVE) + "/" + [&] {
                        std::string p = soundPath(b, s) + ".xsew";
                        std::replace(p.begin(), p.end(), '\\', '/');
                        return p;
                    }());
                    return std::vector<u8>(bytes.begin(), bytes.end());
                }());
                ASSERT_GT(pcm.size(), 480u) << s.mName;
                EXPECT_LT(peakOf(pcm), 0.5) << s.mName;
                // Four fifths of the peak the sound was made at: 0.24 for an effect and 0.28 for
                // speech.
                EXPECT_GT(peakOf(pcm), (s.mSpeech ? kSpeechPeak : kEffectPeak) * 0.8) << s.mName;
            }
        }
        for (const Music& m : a.mMusic) {
            SCOPED_TRACE(m.mPath);
            cResource* found = resources.getResource(&rSoundStreamRequest::DTI, m.mPath.c_str(), sResource::REQ_LOOKUP);
            ASSERT_NE(found, nullptr);
            auto* request = static_cast<rSoundStreamRequest*>(found);
            ASSERT_EQ(request->getRecordCount(), m.mCount);
            EXPECT_EQ(request->findRecord(m.mCount), nullptr);
            // Goes by loop, not by request number, as several numbers may share one. getSource is
            // what brings a loop in, so it is called before isLoaded is asked.
            for (u32 j = 0; j < m.mLoops.size(); ++j) {
                ASSERT_NE(request->getSource(j), nullptr) << "loop " << j << " loads on first use";
                EXPECT_TRUE(request->getSource(j)->isLoaded());
                EXPECT_EQ(std::string(request->getSource(j)->getPath()), loopPath(m, j));
            }
            resources.releaseResource(found);
        }
        resources.releaseResource(arc);
    }
}

// The paths come from the build as macros. These tests read the files already built in the native
// folder, so a changed source needs a new build before they can agree.
INSTANTIATE_TEST_SUITE_P(Sources, BuiltSoundContent, ::testing::Values(QEL_SOUND_SOURCE, QEL_SOUND_CENTER_SOURCE));

// The satellite's requests a player tells apart: a medal, a coin, a win, the
// jackpot, an error and the alarm, a button and a bet each sound unlike the
// others; wins of the three sizes differ too; the announcer's ball numbers
// are spoken, each its own.
TEST(SoundContent, ThePlayersRequestsSoundUnlikeEachOther) {
    std::vector<Archive> satellite, center;
    std::string error;
    ASSERT_TRUE(parse(readFile(QEL_SOUND_SOURCE), "satellite", &satellite, &error)) << error;
    ASSERT_TRUE(parse(readFile(QEL_SOUND_CENTER_SOURCE), "center", &center, &error)) << error;
    // Reads the built file that request n of the bank plays and decodes it; the numbers are the
    // bank's request numbers, not indexes into mSounds.
    auto samples = [&](const Bank& b, u32 n) {
        std::string p = std::string(QEL_SOUND_NATIVE) + "/" + soundPath(b, b.mSounds[b.mSoundOf[n]]) + ".xsew";
        std::replace(p.begin(), p.end(), '\\', '/');
        const std::string bytes = readFile(p);
        return decode(std::vector<u8>(bytes.begin(), bytes.end()));
    };
    const Bank& common = satellite.at(0).mBanks.at(0);
    // The request numbers below have their meaning in this bank alone, so the test stops here if
    // the source's archives or banks are put in another order.
    ASSERT_EQ(common.mPath, "sound\\se_satellite\\common_st\\common_st");
    struct Named {
        u32 number;
        const char* what;
    };
    const Named named[] = {{5, "medal"},  {24, "coin"},   {77, "total win"}, {110, "column win"}, {62, "jackpot"},
                           {16, "alarm"}, {117, "error"}, {14, "press"},     {6, "bet"},          {64, "countdown"},
                           {0, "wipe"},   {75, "noise"},  {76, "tone"}};
    std::vector<std::vector<f64>> sounds;
    for (const Named& n : named) {
        sounds.push_back(samples(common, n.number));
        ASSERT_GT(sounds.back().size(), 480u) << n.what;
    }
    // Each pair is compared once, 78 pairs for the 13 sounds. The limit of 0.9 leaves room for
    // sounds that share some partials.
    for (size_t i = 0; i < sounds.size(); ++i)
        for (size_t j = i + 1; j < sounds.size(); ++j)
            EXPECT_LT(likeness(sounds[i], sounds[j]), 0.9) << named[i].what << " and " << named[j].what;
    // A win's size is heard: the bigger the longer.
    EXPECT_LT(samples(common, 110).size(), samples(common, 29).size());
    // With the check above, the lengths must rise from request 110 through 29 to 77.
    EXPECT_LT(samples(common, 29).size(), samples(common, 77).size());

    const Bank& voices = center.at(0).mBanks.at(1);
    ASSERT_EQ(voices.mPath, "sound\\voice_center\\common_v_ct\\common_v_ct");
    // Each number is compared with the one before it, so 30 is also held against 29, outside the
    // range; numbers further apart are not compared.
    for (u32 n = 30; n <= 48; ++n) {
        const Sound& s = voices.mSounds[voices.mSoundOf[n]];
        EXPECT_TRUE(s.mSpeech) << n;
        EXPECT_NE(voices.mSoundOf[n], voices.mSoundOf[n - 1]) << n;
    }
    // Fixes one number to its words, so that a list shifted by one would be noticed even though
    // its neighbours still differ.
    EXPECT_EQ(voices.mSounds[voices.mSoundOf[31]].mText, "Ball three!");
}
