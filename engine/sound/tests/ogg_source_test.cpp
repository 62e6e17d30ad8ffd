/*
 * Builds small Ogg Vorbis files in memory, loads them as sound sources and checks header values,
 * comment tables, loops, damaged input and decoded samples. A generated tone goes through the
 * writer into bytes, the source parses those bytes on load, and a decoder opened on the source
 * then delivers 16-bit blocks. Decoding follows a fixed order of openStream, an optional
 * seekStream, repeated decode calls and closeStream. Because the tone can be generated again,
 * decoded audio can be compared with what was encoded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/sound/cSoundSngwWriter.h"
#include "engine/sound/rSoundSourceOggVorbis.h"
#include "testing/TempTree.h"

namespace ogg_source_test {

namespace {

using Ogg = rSoundSourceOggVorbis;

// Gives interleaved samples in which channel 1 runs at twice the frequency of channel 0, so
// swapped or merged channels would show in a comparison. The amplitude of 9000 stays well inside
// 16 bits.
std::vector<s16> tone(u32 frames, u32 channels) {
    std::vector<s16> s(static_cast<size_t>(frames) * channels);
    for (u32 i = 0; i < frames; ++i)
        for (u32 c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] = static_cast<s16>(9000.0 * std::sin(0.02 * i * (c + 1)));
    return s;
}

// Encodes the tone and returns the file bytes. The default version comment matters: a file without
// one is refused on load. With key 0 the loaded source reports the plain key.
std::vector<u8> sngw(u32 frames, std::vector<std::string> comments = {"Ver=0001"}, u32 key = 0, u32 channels = 2) {
    cSoundSngwWriter::Desc d;
    d.mChannels = channels;
    d.mComments = std::move(comments);
    d.mScrambleKey = key;
    std::vector<u8> out;
    EXPECT_TRUE(cSoundSngwWriter::write(d, tone(frames, channels).data(), frames, &out));
    return out;
}

// The memory stream ends with this function, so decoding after the load cannot go back to the
// stream object.
bool loadFromMemory(rSoundSource* s, std::vector<u8>& bytes) {
    VxMemoryStream m(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return s->load(&m);
}

// Decodes a whole stream block by block as a stream voice does; returns the
// 16-bit frames and the blocks' frame counts.
struct Played {
    std::vector<s16> mSamples;
    std::vector<u32> mBlocks;
    std::vector<u32> mPositionsAfter;
};

// The block limit ends the loop for sounds that jump back at a loop end and so never run dry;
// other sounds stop earlier, at the first block that delivers nothing. Each block's frame count
// and the position after it are kept, which lets a test see where a jump happened.
Played play(Ogg* s, u32 startFrame, u32 blockBytes, u32 blocks) {
    Played p;
    Ogg::Decoder decoder;
    u32 cursor = 0;
    EXPECT_TRUE(s->openStream(&decoder, &cursor));
    EXPECT_TRUE(s->seekStream(&decoder, startFrame));
    std::vector<u8> buffer(blockBytes);
    Ogg::DecodeRequest r;
    r.mpBuffer = buffer.data();
    r.mBufferSize = blockBytes;
    r.mPosition = startFrame;
    r.mpDecoder = &decoder;
    for (u32 b = 0; b < blocks; ++b) {
        // Cleared before every call, so a count left from the block before cannot be taken for new
        // data.
        r.mDelivered = 0;
        // The source stays locked for the whole decode call and is released before the samples are
        // copied, since the buffer belongs to this function.
        s->lock();
        EXPECT_TRUE(s->decode(&r));
        s->unlock();
        if (r.mDelivered == 0) break;
        const size_t n = static_cast<size_t>(r.mDelivered) * s->mChannels;
        const size_t at = p.mSamples.size();
        // Frames times channels gives samples, and two bytes each are copied. The buffer is larger
        // than that, because its size is counted in floats when the frames per block are worked
        // out.
        p.mSamples.resize(at + n);
        std::memcpy(p.mSamples.data() + at, buffer.data(), n * 2);
        p.mBlocks.push_back(r.mDelivered);
        p.mPositionsAfter.push_back(r.mPosition);
    }
    s->closeStream(&decoder);
    return p;
}

double rmsError(const std::vector<s16>& a, const std::vector<s16>& b, size_t n) {
    double e = 0;
    // One factor is widened to double before multiplying. Two 16-bit samples can differ by 65535,
    // and the square of that does not fit in an int.
    for (size_t i = 0; i < n; ++i) e += (a[i] - b[i]) * static_cast<double>(a[i] - b[i]);
    return std::sqrt(e / static_cast<double>(n));
}

}  // namespace

TEST(OggVorbisSource, HeaderValuesAndTheWholeSoundDecoded) {
    // Not a multiple of the block size: 48777 frames come out as two blocks of 16384 and one of
    // 16009, so the end of the sound falls inside a block.
    const u32 frames = 48000 + 777;
    std::vector<u8> file = sngw(frames);
    Ogg* s = new Ogg;
    ASSERT_TRUE(loadFromMemory(s, file));
    EXPECT_EQ(s->mChannels, 2u);
    EXPECT_EQ(s->mSampleRate, 48000u);
    EXPECT_EQ(s->mBitPerSample, 0u);
    EXPECT_EQ(s->mFormat, 3u);
    EXPECT_EQ(s->getVersion(), 1u);
    // Every frame, the last page's too.
    EXPECT_EQ(s->getSamples(), frames);
    EXPECT_NEAR(s->mDuration, frames / 48000.0, 1e-3);
    EXPECT_FALSE(s->hasLoop());
    // Without loop comments the loop end reads as the largest 32-bit value, which no position in
    // the sound reaches.
    EXPECT_EQ(s->getLoopEnd(), 0xFFFFFFFFu);
    EXPECT_STREQ(s->getStreamExtension(), "sngw");
    EXPECT_EQ(s->getOpenCount(), 0) << "the header parse closes what it opened";

    const Played p = play(s, 0, 0x20000, 100);
    u32 total = 0;
    for (u32 b : p.mBlocks) total += b;
    EXPECT_EQ(total, frames) << "decoding stops delivering at the end";
    const std::vector<s16> original = tone(frames, 2);
    // Vorbis is lossy, so the samples cannot match exactly. An error of 300 is under five percent
    // of the tone's own effective value of about 6364.
    EXPECT_LT(rmsError(p.mSamples, original, original.size()), 300.0) << "the tone comes back";
    s->release();
}

TEST(OggVorbisSource, ScrambledDataDecodesLikePlainData) {
    const u32 frames = 20000;
    std::vector<u8> plainFile = sngw(frames);
    std::vector<u8> scrambled = sngw(frames, {"Ver=0001"}, 0xA5C3F00Du);
    ASSERT_EQ(plainFile.size(), scrambled.size());
    // Scrambling keeps the length but changes even the first four bytes, where a plain Ogg file
    // has its page signature.
    ASSERT_NE(std::memcmp(plainFile.data(), scrambled.data(), 4), 0);
    Ogg* a = new Ogg;
    Ogg* b = new Ogg;
    ASSERT_TRUE(loadFromMemory(a, plainFile));
    ASSERT_TRUE(loadFromMemory(b, scrambled));
    EXPECT_EQ(a->getScrambleKey(), Ogg::kPlainKey);
    // The loader was given nothing but the bytes, so it has to work out the key from them.
    EXPECT_EQ(b->getScrambleKey(), 0xA5C3F00Du);
    EXPECT_EQ(a->getSamples(), b->getSamples());
    EXPECT_EQ(play(a, 0, 0x8000, 100).mSamples, play(b, 0, 0x8000, 100).mSamples);
    a->release();
    b->release();
}

TEST(OggVorbisSource, LoopEndsTheBlockAndContinuesAtTheLoopStart) {
    std::vector<u8> file = sngw(100000, {"Ver=0001", "LoopStart=44100", "LoopEnd=88200"});
    Ogg* s = new Ogg;
    ASSERT_TRUE(loadFromMemory(s, file));
    EXPECT_EQ(s->getLoopStart(), 44100u);
    EXPECT_EQ(s->getLoopEnd(), 88200u);
    // 0x20000 bytes of two-channel floats is 16384 frames a block.
    const Played p = play(s, 80000, 0x20000, 3);
    ASSERT_EQ(p.mBlocks.size(), 3u);
    // The block starts at 80000 and the loop ends at 88200, leaving 8200 frames. The rest of the
    // buffer is not filled from the loop start; that begins with the next block, at position
    // 44100.
    EXPECT_EQ(p.mBlocks[0], 8200u) << "the block crossing the loop end ends there";
    EXPECT_EQ(p.mPositionsAfter[0], 44100u);
    EXPECT_EQ(p.mBlocks[1], 16384u);
    EXPECT_EQ(p.mPositionsAfter[1], 44100u + 16384u);

    // What plays after the jump is the sound from the loop start.
    const Played fromLoop = play(s, 44100, 0x20000, 1);
    const size_t n = static_cast<size_t>(16384) * 2;
    // Skips the 8200 frames before the jump, times two channels, and compares the next full block
    // with one decoded after a direct seek to the loop start. They must be identical, with no
    // trace of the sound before the jump.
    EXPECT_EQ(std::vector<s16>(p.mSamples.begin() + 8200 * 2, p.mSamples.begin() + 8200 * 2 + static_cast<long>(n)),
              std::vector<s16>(fromLoop.mSamples.begin(), fromLoop.mSamples.begin() + static_cast<long>(n)));
    s->release();
}

TEST(OggVorbisSource, VersionDecidesTheLoad) {
    // A missing version is refused just like a wrong one, and a second version comment can still
    // refuse a file whose first was right. A loop start without an end does not prevent loading.
    struct Case {
        std::vector<std::string> comments;
        bool loads;
    } cases[] = {
        {{"Ver=0001"}, true},
        {{"Ver=0002"}, false},
        {{}, false},
        {{"ENCODER=x", "Ver=0001", "LoopStart=10"}, true},
        {{"Ver=0001", "Ver=0003"}, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> file = sngw(4000, c.comments);
        Ogg* s = new Ogg;
        EXPECT_EQ(loadFromMemory(s, file), c.loads) << (c.comments.empty() ? "" : c.comments.back());
        s->release();
    }
}

TEST(OggVorbisSource, MarkersTimeAndPeriodsFromComments) {
    std::vector<u8> file = sngw(9000,
                                {"Ver=0001", "MarkerNum=0002", "M=0100000400", "M=02000012C0", "Time=20120306153000",
                                 "PeriodNum=3", "P=100,50", "P=9", "P=200,60"});
    Ogg* s = new Ogg;
    ASSERT_TRUE(loadFromMemory(s, file));
    ASSERT_EQ(s->getMarkerNum(), 2u);
    EXPECT_EQ(s->getMarkers()[0].mId, 1u);
    // A marker is hexadecimal: two digits of identifier, then eight of position. 00000400 is 1024
    // and 000012C0 is 4800.
    EXPECT_EQ(s->getMarkers()[0].mPos, 1024u);
    EXPECT_EQ(s->getMarkers()[1].mId, 2u);
    EXPECT_EQ(s->getMarkers()[1].mPos, 4800u);
    EXPECT_EQ(s->getMarkerIndex(2), 1u);
    // Position 2000 lies after the marker at 1024 and before the one at 4800, so the answer is
    // index 1, an index and not an identifier.
    EXPECT_EQ(s->findNextMarker(2000), 1u);
    // The time comment is one run of digits: four for the year, then two each for month, day,
    // hour, minute and second.
    const rSoundSource::Time& t = s->getTime();
    EXPECT_EQ(t.mYear, 2012u);
    EXPECT_EQ(t.mMonth, 3u);
    EXPECT_EQ(t.mDay, 6u);
    EXPECT_EQ(t.mHour, 15u);
    EXPECT_EQ(t.mMinute, 30u);
    EXPECT_EQ(t.mSecond, 0u);
    // "P=9" has no comma and is not stored; the list keeps its declared size.
    ASSERT_EQ(s->getPeriodNum(), 3u);
    EXPECT_EQ(s->getPeriods()[0].mPos, 100);
    EXPECT_EQ(s->getPeriods()[0].mPeriod, 50);
    // The rejected entry takes no slot, so the third period comment lands at index 1 and the zero
    // entry is left at the end.
    EXPECT_EQ(s->getPeriods()[1].mPos, 200);
    EXPECT_EQ(s->getPeriods()[1].mPeriod, 60);
    EXPECT_EQ(s->getPeriods()[2].mPos, 0);
    s->release();

    // A declared table with fewer entries than it says holds zeros, and a
    // period list without entries is dropped.
    std::vector<u8> sparse = sngw(9000, {"Ver=0001", "MarkerNum=0003", "M=0500000010", "PeriodNum=4"});
    Ogg* t2 = new Ogg;
    ASSERT_TRUE(loadFromMemory(t2, sparse));
    ASSERT_EQ(t2->getMarkerNum(), 3u);
    EXPECT_EQ(t2->getMarkers()[1].mId, 0u);
    EXPECT_EQ(t2->getMarkers()[2].mPos, 0u);
    EXPECT_EQ(t2->getPeriodNum(), 0u);
    EXPECT_EQ(t2->getPeriods(), nullptr);
    t2->release();
}

TEST(OggVorbisSource, QualityLevelsByBitRateAndChannels) {
    // The same bit rate means different levels for different channel counts: 192000 matches level
    // 6 with two channels but level 0 with six. The mono rows sit on either side of a limit, where
    // 60000 matches level 1 and 60001 already matches level 0.
    struct Case {
        u32 channels, bitRate, level;
        bool expect;
    } cases[] = {
        {6, 192000, 0, true},  {6, 192000, 6, false},  {6, 660000, 6, true}, {2, 192000, 6, true},
        {2, 192000, 0, false}, {1, 60000, 1, true},    {4, 60000, 1, true},  {1, 60001, 0, true},
        {2, 499821, 10, true}, {2, 499821, 11, false},
    };
    for (const Case& c : cases) {
        Ogg s;
        s.mChannels = c.channels;
        s.mBitRate = c.bitRate;
        EXPECT_EQ(s.checkQuality(c.level), c.expect) << c.channels << " " << c.bitRate << " " << c.level;
    }
}

TEST(OggVorbisSource, DamagedBytesAreRefusedAndTheOldSoundStays) {
    std::vector<u8> good = sngw(6000);
    Ogg* s = new Ogg;
    ASSERT_TRUE(loadFromMemory(s, good));
    const u32 samples = s->getSamples();

    // The damage goes deeper step by step: nothing at all, a bare page signature, a cut within the
    // first 60 bytes, bytes with no structure, and a file of full length with its header region
    // altered.
    std::vector<std::vector<u8>> bad;
    bad.push_back({});
    bad.push_back({'O', 'g', 'g', 'S'});
    bad.push_back(std::vector<u8>(good.begin(), good.begin() + 60));
    std::vector<u8> noise(5000);
    // A multiplicative pattern instead of a random generator, so every run sees the same bytes.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<u8>(i * 2654435761u >> 13);
    bad.push_back(noise);
    std::vector<u8> headerHit = good;
    for (size_t i = 30; i < 200 && i < headerHit.size(); ++i) headerHit[i] ^= 0x5A;
    bad.push_back(headerHit);
    for (std::vector<u8>& b : bad) {
        EXPECT_FALSE(loadFromMemory(s, b)) << b.size();
        // The refused loads go to the source that already holds a sound, so its length and key
        // show whether a failed parse wrote anything before it gave up.
        EXPECT_EQ(s->getSamples(), samples);
        EXPECT_EQ(s->getScrambleKey(), Ogg::kPlainKey);
    }
    EXPECT_EQ(play(s, 0, 0x8000, 10).mSamples.size(), static_cast<size_t>(samples) * 2) << "still plays";

    // A stream cut after its headers loads with what it has and decodes it.
    std::vector<u8> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Ogg* c = new Ogg;
    // Half a file may load or be refused. Only when it loads are there rules to check: it reports
    // fewer frames than the whole, and it never delivers more than it reports.
    if (loadFromMemory(c, cut)) {
        EXPECT_LT(c->getSamples(), samples);
        u32 total = 0;
        for (u32 n : play(c, 0, 0x8000, 20).mBlocks) total += n;
        EXPECT_LE(total, c->getSamples());
    }
    c->release();
    s->release();
}

TEST(OggVorbisSource, TwoStreamsOverOneFileStreamedSource) {
    testing_fs::TempTree tree;
    sResource manager;
    manager.setRootDirectory(tree.root().c_str());
    std::vector<u8> file = sngw(40000, {"Ver=0001"}, 0x11223344u);
    ASSERT_TRUE(tree.write("nativeDX11/bgm/title.sngw", std::string(file.begin(), file.end())));
    // The name has a backslash and neither platform folder nor extension; the manager has to turn
    // it into nativeDX11/bgm/title.sngw below the root.
    cResource* r = manager.getResource(&Ogg::DTI, "bgm\\title", sResource::REQ_LOAD_NOW);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->isLoaded());
    Ogg* s = r->as<Ogg>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isFileStreamed());
    // Decoded with no other stream open, as the reference for both interleaved streams below.
    const std::vector<s16> alone = play(s, 0, 0x4000, 100).mSamples;

    // Two decoders, blocks taken in turn: each reads its own bytes.
    Ogg::Decoder d1, d2;
    u32 c1 = 0, c2 = 0;
    ASSERT_TRUE(s->openStream(&d1, &c1));
    ASSERT_TRUE(s->openStream(&d2, &c2));
    EXPECT_EQ(s->getOpenCount(), 2);
    std::vector<u8> b1(0x4000), b2(0x4000);
    Ogg::DecodeRequest r1, r2;
    r1.mpBuffer = b1.data();
    r2.mpBuffer = b2.data();
    r1.mBufferSize = r2.mBufferSize = 0x4000;
    r1.mpDecoder = &d1;
    r2.mpDecoder = &d2;
    std::vector<s16> out1, out2;
    // A call delivers at most 2048 frames, so 40000 frames need 20 rounds. The remaining rounds
    // deliver nothing and append nothing, which also shows that decoding past the end stays quiet.
    for (int i = 0; i < 100; ++i) {
        r1.mDelivered = r2.mDelivered = 0;
        s->decode(&r1);
        s->decode(&r2);
        const size_t n1 = static_cast<size_t>(r1.mDelivered) * 2, n2 = static_cast<size_t>(r2.mDelivered) * 2;
        out1.insert(out1.end(), reinterpret_cast<s16*>(b1.data()), reinterpret_cast<s16*>(b1.data()) + n1);
        out2.insert(out2.end(), reinterpret_cast<s16*>(b2.data()), reinterpret_cast<s16*>(b2.data()) + n2);
    }
    s->closeStream(&d1);
    s->closeStream(&d2);
    EXPECT_EQ(s->getOpenCount(), 0);
    // If the two decoders shared a read position or key state, each would receive pieces of the
    // other's data and neither would equal the reference.
    EXPECT_EQ(out1, alone);
    EXPECT_EQ(out2, alone);
    s->release();
}

}  // namespace ogg_source_test
