#include "platform/audio/MsAdpcm.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "testing/AvAdpcmDecoder.h"

#include <gtest/gtest.h>

#include <random>

using namespace audio_test;

namespace {

// A test signal: two tones with a little noise, and a loud burst that drives
// the deltas up and makes the encoder clip.
std::vector<int16_t> signal(uint32_t frames, uint32_t channels, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-300, 300);
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            const double t = i / 48000.0;
            double v = 9000 * sin(2 * M_PI * (220.0 + 110.0 * c) * t) + 4000 * sin(2 * M_PI * 3100.0 * t);
            if (i % 4000 < 300) v = (i % 2 ? 32767 : -32768);
            v += noise(rng);
            s[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    return s;
}

}  // namespace

TEST(MsAdpcm, FormatChecksBlockLayout) {
    EXPECT_EQ(AdpcmFormat::samplesForBlock(256, 1), 500u);
    EXPECT_EQ(AdpcmFormat::samplesForBlock(512, 2), 500u);
    EXPECT_EQ(AdpcmFormat::samplesForBlock(14, 2), 0u);
    AdpcmFormat f = AdpcmFormat::standard(2, 48000, 512);
    EXPECT_TRUE(f.isValid());
    f.samplesPerBlock = 501;
    EXPECT_FALSE(f.isValid());
    f = AdpcmFormat::standard(3, 48000, 512);
    EXPECT_FALSE(f.isValid());
    f = AdpcmFormat::standard(1, 48000, 256);
    f.coefCount = 0;
    EXPECT_FALSE(f.isValid());
    // Bytes that are not whole blocks are refused.
    f = AdpcmFormat::standard(1, 48000, 256);
    std::vector<uint8_t> data(300);
    std::vector<int16_t> out(1000);
    EXPECT_FALSE(decodeMsAdpcm(f, data.data(), data.size(), out.data()));
}

// Sample for sample the same as libavcodec's decoder, mono and stereo, for
// several block sizes; and close to the signal that was encoded.
TEST(MsAdpcm, DecodesExactlyAsTheReference) {
    struct Case {
        uint32_t channels, blockAlign;
    } cases[] = {{1, 256}, {1, 512}, {1, 1024}, {1, 36}, {2, 512}, {2, 1024}, {2, 2048}, {2, 70}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, block " << c.blockAlign);
        const AdpcmFormat f = AdpcmFormat::standard(c.channels, 48000, c.blockAlign);
        ASSERT_TRUE(f.isValid());
        const uint32_t frames = 12000 + seed * 37;
        const std::vector<int16_t> pcm = signal(frames, c.channels, seed++);
        std::vector<uint8_t> coded(msAdpcmEncodedSize(f, frames));
        ASSERT_TRUE(encodeMsAdpcm(f, pcm.data(), frames, coded.data()));
        std::vector<int16_t> ours(coded.size() / c.blockAlign * f.samplesPerBlock * c.channels);
        ASSERT_TRUE(decodeMsAdpcm(f, coded.data(), coded.size(), ours.data()));

        testing_av::AdpcmDecoder reference(c.channels, 48000, c.blockAlign);
        ASSERT_TRUE(reference.ok());
        std::vector<int16_t> theirs;
        ASSERT_TRUE(reference.decode(coded.data(), coded.size(), &theirs));
        ASSERT_EQ(ours.size(), theirs.size());
        size_t firstDiff = ours.size();
        for (size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != theirs[i]) {
                firstDiff = i;
                break;
            }
        EXPECT_EQ(firstDiff, ours.size()) << "first difference at sample " << firstDiff;

        // The encoder is good enough for content: the tones come back.
        double err = 0, power = 0;
        for (size_t i = 0; i < pcm.size(); ++i) {
            err += (double(pcm[i]) - ours[i]) * (double(pcm[i]) - ours[i]);
            power += double(pcm[i]) * pcm[i];
        }
        EXPECT_LT(err / power, 0.05);
    }
}

// A block whose predictor index is outside the table decodes to silence,
// and only that block: decoding a clip in one call (mono blocks go two at
// a time) gives what decoding it block by block gives, whichever of a
// pair is damaged.
TEST(MsAdpcm, BadPredictorIndexSilencesItsBlockOnly) {
    for (uint32_t channels : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << channels << " ch");
        const AdpcmFormat f = AdpcmFormat::standard(channels, 48000, 70 * channels);
        const uint32_t spb = f.samplesPerBlock;
        const uint32_t blocks = 5;
        const std::vector<int16_t> pcm = signal(spb * blocks, channels, 7 + channels);
        std::vector<uint8_t> coded(msAdpcmEncodedSize(f, spb * blocks));
        ASSERT_TRUE(encodeMsAdpcm(f, pcm.data(), spb * blocks, coded.data()));
        coded[1 * f.blockAlign] = 9;  // only 7 pairs
        coded[2 * f.blockAlign + channels - 1] = 7;
        const size_t blockSamples = static_cast<size_t>(spb) * channels;
        std::vector<int16_t> whole(blockSamples * blocks, 1);
        ASSERT_TRUE(decodeMsAdpcm(f, coded.data(), coded.size(), whole.data()));
        for (uint32_t b = 0; b < blocks; ++b) {
            std::vector<int16_t> one(blockSamples, 1);
            ASSERT_TRUE(decodeMsAdpcm(f, coded.data() + b * f.blockAlign, f.blockAlign, one.data()));
            bool silent = true;
            for (size_t i = 0; i < blockSamples; ++i) {
                ASSERT_EQ(whole[b * blockSamples + i], one[i]) << "block " << b << " sample " << i;
                silent = silent && one[i] == 0;
            }
            EXPECT_EQ(silent, b == 1 || b == 2) << "block " << b;
        }
    }
}

// A file may carry its own pairs, as large as -32768: the prediction from
// two full-scale samples is then 2^31 / 256 and clamps to full scale
// instead of wrapping round to the other end.
TEST(MsAdpcm, ExtremeCoefficientsClamp) {
    AdpcmFormat f = AdpcmFormat::standard(1, 48000, 8);
    f.coefCount = 1;
    f.coef[0][0] = f.coef[0][1] = -32768;
    // Pair 0, delta 16, both samples -32768, one byte of zero nibbles.
    const uint8_t block[8] = {0, 16, 0, 0x00, 0x80, 0x00, 0x80, 0x00};
    int16_t out[4] = {};
    ASSERT_TRUE(decodeMsAdpcm(f, block, sizeof block, out));
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], 128);  // (32767 x -32768 + -32768 x -32768) / 256
}

// An MS-ADPCM source voice plays the decoded blocks through the graph.
TEST(MsAdpcm, SourceVoicePlaysDecodedBlocks) {
    NullGraph g(2);
    const AdpcmFormat f = AdpcmFormat::standard(2, 48000, 512);
    const uint32_t frames = f.samplesPerBlock * 4;
    const std::vector<int16_t> pcm = signal(frames, 2, 99);
    std::vector<uint8_t> coded(msAdpcmEncodedSize(f, frames));
    ASSERT_TRUE(encodeMsAdpcm(f, pcm.data(), frames, coded.data()));
    std::vector<int16_t> want(frames * 2);
    ASSERT_TRUE(decodeMsAdpcm(f, coded.data(), coded.size(), want.data()));

    SourceVoice* v = g.engine->createAdpcmSourceVoice(f);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->adpcmFormat(), nullptr);
    EXPECT_EQ(v->format().bitsPerSample, 16u);
    Buffer bad = wholeBuffer(coded);
    bad.bytes = 500;  // not whole blocks
    EXPECT_FALSE(v->submitBuffer(bad));
    ASSERT_TRUE(v->submitBuffer(wholeBuffer(coded)));
    v->start();
    const std::vector<float> out = g.render(frames);
    for (uint32_t i = 0; i < frames * 2; ++i) ASSERT_FLOAT_EQ(out[i], want[i] / 32768.0f) << i;

    AdpcmFormat wrong = f;
    wrong.samplesPerBlock = 7;
    EXPECT_EQ(g.engine->createAdpcmSourceVoice(wrong), nullptr);
}

// A voice reads MS-ADPCM by runs of decoded blocks; what it plays is, to the
// bit, what a voice reading the decoded samples frame by frame plays (a
// voice of float samples, which takes every frame on its own): whatever the
// block size against the 480-frame quantum, the rate, the region and the
// size of the pieces the sink asks for, and with a damaged block among them.
TEST(MsAdpcm, VoiceReadsByBlocksAsFrameByFrame) {
    struct Case {
        uint32_t channels, samplesPerBlock, clipFrames, sampleRate;
        float ratio;
        uint32_t renderPiece;  // frames the sink asks for at a time
        bool region;  // play from the middle of a block, loop twice inside
        int damagedBlock;  // -1: none
    } cases[] = {
        {2, 3, 3000, 48000, 1.0f, 1, false, -1},  // many blocks to a quantum
        {2, 7, 3000, 48000, 0.61f, 7, false, -1},
        {1, 128, 5000, 48000, 1.0f, 128, true, 3},  // the system's blocks
        {2, 128, 5000, 48000, 1.9f, 129, false, 2},
        {1, 480, 5000, 48000, 1.0f, 480, false, -1},  // a block to a quantum
        {2, 481, 5000, 22050, 1.37f, 481, true, -1},
        {1, 3000, 2999, 48000, 0.5f, 0, true, -1},  // the whole clip one block (pieces 0: all at once)
        {2, 500, 5000, 44100, 1.0f, 1000, true, 1},
    };
    uint32_t seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.samplesPerBlock << " per block, ratio " << c.ratio
                                        << ", pieces of " << c.renderPiece);
        const uint32_t blockAlign = c.channels == 1 ? (c.samplesPerBlock - 2) / 2 + 7 : c.samplesPerBlock + 12;
        const AdpcmFormat f = AdpcmFormat::standard(c.channels, c.sampleRate, blockAlign);
        ASSERT_TRUE(f.isValid());
        ASSERT_EQ(f.samplesPerBlock, c.samplesPerBlock);
        const uint32_t frames = c.clipFrames;
        const std::vector<int16_t> pcm = signal(frames, c.channels, seed++);
        std::vector<uint8_t> coded(msAdpcmEncodedSize(f, frames));
        ASSERT_TRUE(encodeMsAdpcm(f, pcm.data(), frames, coded.data()));
        if (c.damagedBlock >= 0) coded[static_cast<size_t>(c.damagedBlock) * blockAlign] = 200;  // no such pair
        const uint32_t total = static_cast<uint32_t>(coded.size() / blockAlign * c.samplesPerBlock);
        std::vector<int16_t> decoded(static_cast<size_t>(total) * c.channels);
        ASSERT_TRUE(decodeMsAdpcm(f, coded.data(), coded.size(), decoded.data()));
        std::vector<uint8_t> floats(decoded.size() * sizeof(float));
        for (size_t i = 0; i < decoded.size(); ++i) {
            const float v = static_cast<float>(decoded[i]) * (1.0f / 32768.0f);
            memcpy(&floats[i * sizeof(float)], &v, sizeof v);
        }

        NullGraph g(c.channels, c.channels);
        SourceVoice* adpcm = g.engine->createAdpcmSourceVoice(f);
        Format floatFormat;
        floatFormat.channels = c.channels;
        floatFormat.sampleRate = c.sampleRate;
        floatFormat.bitsPerSample = 32;
        floatFormat.isFloat = true;
        SourceVoice* plain = g.engine->createSourceVoice(floatFormat);
        ASSERT_NE(adpcm, nullptr);
        ASSERT_NE(plain, nullptr);
        // Each plays alone into the mastering voice, one after the other.
        auto play = [&](SourceVoice* v, const std::vector<uint8_t>& bytes) {
            Buffer b = wholeBuffer(bytes);
            if (c.region) {
                b.playBegin = std::min(c.samplesPerBlock + c.samplesPerBlock / 2, total / 3);
                b.playLength = total - b.playBegin - 5;
                b.loopBegin = b.playBegin + 3;
                b.loopLength = b.playLength / 2;
                b.loopCount = 2;
            }
            EXPECT_TRUE(v->submitBuffer(b));
            v->setFrequencyRatio(c.ratio);
            v->start();
            const double step = c.ratio * c.sampleRate / 48000.0;
            // Whole quanta, so that the second voice starts where the first did.
            const uint32_t want = (static_cast<uint32_t>(3.0 * total / step) / kQuantumFrames + 2) * kQuantumFrames;
            const uint32_t piece = c.renderPiece ? c.renderPiece : want;
            std::vector<float> out;
            for (uint32_t done = 0; done < want; done += piece) {
                const std::vector<float> got = g.render(std::min(piece, want - done));
                out.insert(out.end(), got.begin(), got.end());
            }
            v->stop();
            return out;
        };
        const std::vector<float> got = play(adpcm, coded);
        const std::vector<float> want = play(plain, floats);
        ASSERT_EQ(got.size(), want.size());
        bool sound = false;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(memcmp(&got[i], &want[i], sizeof(float)), 0) << "sample " << i;
            sound = sound || got[i] != 0.0f;
        }
        EXPECT_TRUE(sound);
    }
}
