/*
 * Builds small MS ADPCM sound files in memory, loads them into sources and checks what the sources
 * report, hand out and refuse. The xsew helper encodes a tone with cSoundXsewWriter,
 * loadFromMemory feeds the bytes to a source, and put16 and put32 alter chosen header fields. A
 * source loaded from a memory stream points into the test's own vector, so that vector has to stay
 * alive and unresized for as long as the source uses it. MarkerSource skips files and fills the
 * marker table directly, while PlainStream forces the path on which the source makes a copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/sound/cSoundXsewWriter.h"
#include "engine/sound/rSoundSourceMSADPCM.h"
#include "testing/AvAdpcmDecoder.h"
#include "testing/TempTree.h"

namespace source_test {

namespace {

// A stream that is neither a file nor a memory stream, as an archive
// member being inflated is.
class PlainStream : public VxStream {
public:
    explicit PlainStream(const std::vector<u8>& bytes) : mBytes(bytes) {}
    bool isReadable() const override { return true; }
    u32 getSize() const override { return static_cast<u32>(mBytes.size()); }
    u32 read(void* buffer, u32 count) override {
        // mPos never passes the size, so the subtraction can't wrap; at the end n is 0 and the
        // caller gets a short read.
        const u32 n = std::min<u32>(count, getSize() - mPos);
        std::memcpy(buffer, mBytes.data() + mPos, n);
        mPos += n;
        return n;
    }

private:
    std::vector<u8> mBytes;
    u32 mPos = 0;
};

// Samples are interleaved. The slow sine runs c + 1 times as fast in channel c, so swapped
// channels give a different result. The two peaks add up to at most 15000, which fits an s16
// without clipping.
std::vector<s16> tone(u32 frames, u32 channels) {
    std::vector<s16> s(static_cast<size_t>(frames) * channels);
    for (u32 i = 0; i < frames; ++i)
        for (u32 c = 0; c < channels; ++c)
            s[i * channels + c] = static_cast<s16>(12000.0 * std::sin(0.01 * i * (c + 1)) + 3000.0 * std::sin(0.3 * i));
    return s;
}

// loopLast is the last frame inside the loop, while the source reports the frame after it: 4999
// reads back as a loop end of 5000. Leaving both loop values at 0 gives a file without a loop.
std::vector<u8> xsew(u32 channels, u32 block, u32 frames, u32 loopStart = 0, u32 loopLast = 0) {
    cSoundXsewWriter::Desc d;
    d.mChannels = channels;
    d.mBlockAlign = block;
    d.mLoopStart = loopStart;
    d.mLoopLast = loopLast;
    d.mYear = 2025;
    d.mMonth = 7;
    d.mSecond = 59;
    std::vector<u8> out;
    EXPECT_TRUE(cSoundXsewWriter::write(d, tone(frames, channels).data(), frames, &out));
    return out;
}

// Overwrites four bytes in place, lowest byte first as RIFF fields are stored. The vector isn't
// grown, so at + 3 has to lie inside it.
void put32(std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
void put16(std::vector<u8>& b, size_t at, u32 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}

// The stream object ends with this call but the source goes on pointing at the bytes, so the
// caller has to release or reload the source before the vector goes.
bool loadFromMemory(rSoundSource* s, std::vector<u8>& bytes) {
    VxMemoryStream m(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return s->load(&m);
}

// A source whose header is a table of markers and a loop, for the lookups.
class MarkerSource : public rSoundSourcePC {
public:
    void set(std::vector<Marker> markers, u32 loopStart, u32 loopEnd, u32 samples) {
        mMarkerNum = static_cast<u32>(markers.size());
        mpMarker.reset(new Marker[markers.size()]);
        for (size_t i = 0; i < markers.size(); ++i) mpMarker[i] = markers[i];
        mLoopStart = loopStart;
        mLoopEnd = loopEnd;
        mSamples = samples;
        // Takes no arguments, so the table and its count have to be in place before this call;
        // otherwise the lookups would answer for the earlier markers.
        buildMarkerIndex();
    }
};

}  // namespace

TEST(SoundSource, MemoryStreamIsBorrowedOtherStreamsAreCopied) {
    std::vector<u8> file = xsew(1, 256, 3000);
    rSoundSourceMSADPCM* borrowed = new rSoundSourceMSADPCM;
    ASSERT_TRUE(loadFromMemory(borrowed, file));
    EXPECT_EQ(borrowed->getMemoryData(), file.data());
    EXPECT_FALSE(borrowed->ownsData());
    EXPECT_EQ(borrowed->getDataSize(), file.size());

    rSoundSourceMSADPCM* copied = new rSoundSourceMSADPCM;
    PlainStream plain(file);
    ASSERT_TRUE(copied->load(&plain));
    EXPECT_NE(copied->getMemoryData(), file.data());
    EXPECT_TRUE(copied->ownsData());
    EXPECT_EQ(std::memcmp(copied->getMemoryData(), file.data(), file.size()), 0);
    const u8* data = nullptr;
    ASSERT_TRUE(copied->getData(&data, nullptr));
    // The samples start after 12 bytes of RIFF header, 8 of chunk header, 50 of format and 8 of
    // data chunk header: 78.
    EXPECT_EQ(data, copied->getMemoryData() + 78);
    borrowed->release();
    copied->release();  // frees its copy (the leak check of the sanitizer build sees it)
}

TEST(SoundSource, ReadsNeedAnOpenAndKeepTheirCursors) {
    std::vector<u8> file = xsew(2, 512, 2000);
    rSoundSourceMSADPCM* s = new rSoundSourceMSADPCM;
    ASSERT_TRUE(loadFromMemory(s, file));
    u8 b[16];
    EXPECT_EQ(s->readData(b, 4), 0u) << "not open";
    EXPECT_FALSE(s->closeData());
    ASSERT_TRUE(s->openData());
    // Cursors count from the start of the file, header included. Three bytes before the end, a
    // read of 16 gives 3 and moves the cursor by 3.
    u32 cursor = static_cast<u32>(file.size()) - 3;
    EXPECT_EQ(s->readData(b, 16, &cursor), 3u) << "cut to what is left";
    EXPECT_EQ(cursor, file.size());
    EXPECT_EQ(s->seekDataTop(&cursor), 78u);
    EXPECT_EQ(cursor, 78u);
    EXPECT_TRUE(s->closeData());
    s->release();

    // An empty source: the cursor lands on size - 1.
    rSoundSourcePC* empty = new rSoundSourcePC;
    u8 none = 0;
    VxMemoryStream m(&none, 0, VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(empty->load(&m)) << "the plain level knows no header";
    empty->release();
}

TEST(SoundSource, TwoCursorsOverOneFileStreamedSource) {
    testing_fs::TempTree tree;
    sResource manager;
    manager.setRootDirectory(tree.root().c_str());
    std::vector<u8> file = xsew(1, 256, 8000);
    ASSERT_TRUE(tree.write("nativeDX11/se/hit.xsew", std::string(file.begin(), file.end())));
    cResource* r = manager.getResource(&rSoundSourceMSADPCM::DTI, "se\\hit", sResource::REQ_LOAD_NOW);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->isLoaded());
    auto* s = static_cast<rSoundSourceMSADPCM*>(r);
    EXPECT_TRUE(s->isFileStreamed());
    EXPECT_FALSE(s->isDataResident());
    EXPECT_EQ(s->getLoopStart(), s->getLoopEnd());

    ASSERT_TRUE(s->openData());
    // The reads alternate on one open file, so each has to go to its own cursor instead of
    // continuing where the other stopped: a reads at 100, 137 and 174, b at 2000, 2037 and 2074.
    u32 a = 100, b = 2000;
    for (int round = 0; round < 3; ++round) {
        u8 got[37];
        const u32 atA = a, atB = b;
        ASSERT_EQ(s->readData(got, sizeof got, &a), sizeof got);
        EXPECT_EQ(std::memcmp(got, file.data() + atA, sizeof got), 0);
        ASSERT_EQ(s->readData(got, sizeof got, &b), sizeof got);
        EXPECT_EQ(std::memcmp(got, file.data() + atB, sizeof got), 0);
    }
    EXPECT_TRUE(s->closeData());
    // The expected bytes serve as the buffer here. A read that still went through would put the
    // byte at offset 211 into file[0], and the comparison after loadToMemory would be made against
    // a changed header.
    EXPECT_EQ(s->readData(&file[0], 1, &a), 0u) << "closed";
    ASSERT_TRUE(s->loadToMemory());
    EXPECT_TRUE(s->isDataResident());
    EXPECT_FALSE(s->isFileStreamed());
    EXPECT_EQ(std::memcmp(s->getMemoryData(), file.data(), file.size()), 0);
    s->release();
}

TEST(SoundSource, MarkerIndexAndNextMarker) {
    MarkerSource* s = new MarkerSource;
    s->set({{3, 100}, {200, 300}}, 0, 0, 1000);
    // The index has a slot for each id from 0 up to the highest it takes in, here 3. Id 200 isn't
    // found although its marker stands in the table, and id 1 has a slot but no marker.
    EXPECT_EQ(s->getMarkerIndexNum(), 4u);
    EXPECT_EQ(s->getMarkerIndex(3), 0u);
    EXPECT_EQ(s->getMarkerIndex(200), rSoundSource::kNoMarker);
    EXPECT_EQ(s->getMarkerIndex(1), rSoundSource::kNoMarker);

    // Markers at 100, 300, 500, 700; loop 200..800.
    s->set({{1, 100}, {2, 300}, {3, 500}, {4, 700}}, 200, 800, 1000);
    struct Case {
        u32 p, next;
    } cases[] = {{0, 0},   {100, 0},     {101, 1}, {300, 1},
                 {301, 2}, {699, 3},     {700, 1},  // the last marker wraps to the loop: the first at or after 200
                 {750, 1}, {800, 0xFFFF}};
    // A marker exactly at p counts as the next one, so 100 gives index 0 and 101 gives 1. The last
    // marker differs while there is a loop: 700 already wraps to index 1, the marker at 300. At
    // the loop end, 800, there is none.
    for (const Case& c : cases) EXPECT_EQ(s->findNextMarker(c.p), c.next) << c.p;
    EXPECT_EQ(s->getMarkerPosition(2), 500u);
    EXPECT_EQ(s->getMarkerPosition(9), 0u);

    // Without a loop, past the last marker: none.
    s->set({{1, 100}, {2, 300}}, 0, 0, 1000);
    EXPECT_EQ(s->findNextMarker(300), 0xFFFFu);
    EXPECT_EQ(s->findNextMarker(500), 0xFFFFu);
    // The last marker on the loop start: wrapping answers it.
    s->set({{1, 100}, {2, 300}}, 300, 900, 1000);
    EXPECT_EQ(s->findNextMarker(300), 1u);
    s->release();
}

TEST(SoundSourceMSADPCM, HeaderValuesAndLoop) {
    std::vector<u8> file = xsew(2, 512, 10000, 1000, 4999);
    rSoundSourceMSADPCM* s = new rSoundSourceMSADPCM;
    ASSERT_TRUE(loadFromMemory(s, file));
    EXPECT_EQ(s->getLoopStart(), 1000u);
    EXPECT_EQ(s->getLoopEnd(), 5000u);
    EXPECT_EQ(s->getDataOffset(), 78u) << "a 50-byte format chunk";
    EXPECT_EQ(s->getChannels(), 2u);
    EXPECT_EQ(s->mBitPerSample, 16u);
    EXPECT_EQ(s->getFormat(), 2u);
    EXPECT_EQ(s->getSamples(), 0u);
    EXPECT_EQ(s->getVersion(), 1u);
    EXPECT_EQ(s->getTime().mYear, 2025);
    EXPECT_EQ(s->getTime().mMonth, 7);
    EXPECT_EQ(s->getTime().mSecond, 59);
    // Each channel's block header takes 7 bytes and holds two samples; the rest packs two samples
    // a byte. For stereo that is (512 - 14) * 2 / 2 + 2 = 500.
    EXPECT_EQ(s->getAdpcmFormat().samplesPerBlock, 500u);
    EXPECT_EQ(s->getWaveBytes() % 512, 0u);
    // 52 bytes kept: the last two are the start of the data chunk's header.
    EXPECT_EQ(s->getWaveFormat()[50], 'd');
    EXPECT_EQ(s->getWaveFormat()[51], 'a');

    std::vector<u8> plain = xsew(1, 256, 1000, 0, 0);
    ASSERT_TRUE(loadFromMemory(s, plain));
    EXPECT_FALSE(s->hasLoop());
    s->release();
}

// What the source hands the voice decodes as libavcodec decodes it.
TEST(SoundSourceMSADPCM, DataDecodesAsTheReferenceDecoder) {
    for (u32 ch : {1u, 2u}) {
        for (u32 block : {128u * ch, 1024u * ch}) {
            std::vector<u8> file = xsew(ch, block, 7000);
            rSoundSourceMSADPCM* s = new rSoundSourceMSADPCM;
            ASSERT_TRUE(loadFromMemory(s, file));
            const u8* data = nullptr;
            s->getData(&data, nullptr);
            const auto& f = s->getAdpcmFormat();
            // The decoder fills whole blocks, so getFrames has to count the padding of the last
            // one too. Mono blocks of 128 bytes hold 244 frames, so 7000 frames take 29 blocks, or
            // 7076 frames. Comparing the vectors below checks this length as well as the samples.
            std::vector<s16> ours(s->getFrames() * ch);
            ASSERT_TRUE(platform::audio::decodeMsAdpcm(f, data, s->getWaveBytes(), ours.data()));
            testing_av::AdpcmDecoder reference(ch, 48000, block);
            std::vector<int16_t> theirs;
            ASSERT_TRUE(reference.decode(data, s->getWaveBytes(), &theirs));
            EXPECT_EQ(std::vector<int16_t>(ours.begin(), ours.end()), theirs) << ch << " ch, block " << block;
            s->release();
        }
    }
}

// Every refusal leaves the previous sound in place.
TEST(SoundSourceMSADPCM, BadFilesAreRefusedAndTheOldSoundStays) {
    std::vector<u8> good = xsew(1, 256, 4000, 10, 99);
    rSoundSourceMSADPCM* s = new rSoundSourceMSADPCM;
    ASSERT_TRUE(loadFromMemory(s, good));
    // Offset of the data chunk's size field: 20 bytes up to the format, 50 of format and the
    // 4-byte chunk name, so 74.
    const size_t dataSizeAt = 20 + 50 + 4;
    const u32 D = s->getWaveBytes();
    // First byte after the samples, where the trailing chunk begins. The offsets are taken from
    // the good file and fit the bad ones because those are built with the same arguments.
    const size_t tail = 28 + 50 + D;
    struct Case {
        const char* what;
        // Gets both offsets although most edits use fixed ones. The coefficient count sits at byte
        // 40 of the file; 7 pairs of 4 bytes exactly fill the 50-byte format chunk, so 8 would
        // need 54.
        void (*edit)(std::vector<u8>&, size_t dataSizeAt, size_t tail);
    } cases[] = {
        {"version 2", [](std::vector<u8>& b, size_t, size_t t) { put32(b, t + 92, 2); }},
        {"data past the end", [](std::vector<u8>& b, size_t d, size_t) { put32(b, d, 0x7FFFFF00); }},
        {"format chunk past the end", [](std::vector<u8>& b, size_t, size_t) { put32(b, 16, 0xFFFFFFF0); }},
        {"format tag 1", [](std::vector<u8>& b, size_t, size_t) { put16(b, 20, 1); }},
        {"3 channels", [](std::vector<u8>& b, size_t, size_t) { put16(b, 22, 3); }},
        {"44100 Hz", [](std::vector<u8>& b, size_t, size_t) { put32(b, 24, 44100); }},
        {"samples per block off", [](std::vector<u8>& b, size_t, size_t) { put16(b, 38, 499); }},
        {"no coefficients", [](std::vector<u8>& b, size_t, size_t) { put16(b, 40, 0); }},
        {"coefficients past the chunk", [](std::vector<u8>& b, size_t, size_t) { put16(b, 40, 8); }},
        {"data not whole blocks", [](std::vector<u8>& b, size_t d, size_t) { put32(b, d, 255); }},
        {"truncated", [](std::vector<u8>& b, size_t, size_t) { b.resize(b.size() - 1); }},
        {"header only", [](std::vector<u8>& b, size_t, size_t) { b.resize(16); }},
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = xsew(1, 256, 4000, 10, 99);
        c.edit(bad, dataSizeAt, tail);
        EXPECT_FALSE(loadFromMemory(s, bad)) << c.what;
        // The pointer is the telling check: most of the bad files carry the same loop, channel
        // count and version as the good one, so those values alone wouldn't show that the sound
        // had been replaced.
        EXPECT_EQ(s->getMemoryData(), good.data()) << c.what;
        EXPECT_EQ(s->getLoopStart(), 10u) << c.what;
        EXPECT_EQ(s->getLoopEnd(), 100u) << c.what;
        EXPECT_EQ(s->getChannels(), 1u) << c.what;
        EXPECT_EQ(s->getVersion(), 1u) << c.what;
    }

    // Loops that would end before they start are held to the sound.
    struct Loop {
        // The end is last + 1, held to the 4000 frames. Starting at 500 with last 0 gives an end
        // of 1, before the start, so the loop is dropped. With 0xFFFFFFFF the sum would wrap to 0,
        // yet 4000 is wanted. Starting at 4500 lies past the held end, so that loop is dropped
        // too.
        u32 start, last, wantStart, wantEnd;
    } loops[] = {{500, 0, 0, 0}, {0, 0xFFFFFFFF, 0, 4000}, {100, 99999, 100, 4000}, {4500, 5000, 0, 0}};
    for (const Loop& l : loops) {
        std::vector<u8> f = xsew(1, 256, 4000, l.start, l.last);
        ASSERT_TRUE(loadFromMemory(s, f));
        EXPECT_EQ(s->getLoopStart(), l.wantStart) << l.start << ".." << l.last;
        EXPECT_EQ(s->getLoopEnd(), l.wantEnd) << l.start << ".." << l.last;
        // Points the source back at good before f goes out of scope, since it borrows the bytes it
        // was loaded from.
        ASSERT_TRUE(loadFromMemory(s, good));
    }
    s->release();
}

}  // namespace source_test
