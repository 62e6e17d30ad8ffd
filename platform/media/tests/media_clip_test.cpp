// Movie files written with the writer and read back with the reader, and
// BMP pictures converted to JPEG; every clip and picture is made here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/media/MovieReader.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/StillImage.h"
#include "testing/AvClipWriter.h"
#include "testing/TempTree.h"

using namespace platform::media;

namespace {

// Bottom-up 24-bit rows, padded to 4 bytes: the top half white, the bottom
// half of grey level `bottom`.
std::vector<uint8_t> halves(int w, int h, uint8_t bottom, size_t* stride) {
    *stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    // The stride rounds 3 * w up to a multiple of 4: 48 for a width of 16, and 52 for 17, where
    // one zero byte follows the 51 of colour.
    std::vector<uint8_t> rows(*stride * h, 0);
    for (int y = 0; y < h; ++y) {  // y counts stored rows: the bottom row first
        const uint8_t v = y < h / 2 ? bottom : 255;
        for (int x = 0; x < w * 3; ++x) rows[static_cast<size_t>(y) * *stride + x] = v;
    }
    return rows;
}

struct Case {
    const char* name;
    Container container;
    VideoCodec codec;
    const char* ext;
};

}  // namespace

// Each frame carries its index as the grey level of its bottom half, so the luma near the bottom
// edge shows the order of the frames and the white at the top shows that the picture is not upside
// down.
TEST(MovieClip, WrittenFramesReadBackInOrderAndUpright) {
    const Case cases[] = {
        {"avi raw", Container::Avi, VideoCodec::RawBgr24, "avi"},
        {"avi mjpeg", Container::Avi, VideoCodec::MotionJpeg, "avi"},
        {"asf raw 4:2:0", Container::WindowsMedia, VideoCodec::RawYuv420, "wmv"},
        {"asf windows media", Container::WindowsMedia, VideoCodec::WindowsMediaVideo, "wmv"},
    };
    testing_fs::TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 32, h = 16, frames = 3;
        MovieSettings s;
        s.container = c.container;
        s.codec = c.codec;
        s.width = w;
        s.height = h;
        if (c.container == Container::Avi) {
            // One unit is 1000/30000, that is 1/30 of a second, so the time of an AVI frame is
            // simply its index.
            s.timeNum = 1000;
            s.timeDen = 30000;
        } else {
            // Units of 100 ns: frame 1 is then at 10000000 / 30 = 333333 and frame 2 at 666666.
            s.timeNum = 1;
            s.timeDen = 10000000;
        }
        s.rateNum = 30;
        s.quality = 95;
        const std::string path = tree.root() + "\\clip." + c.ext;
        MovieWriter writer;
        ASSERT_TRUE(writer.open(path.c_str(), s)) << writer.lastError();
        for (int f = 0; f < frames; ++f) {
            size_t stride = 0;
            const std::vector<uint8_t> rows = halves(w, h, static_cast<uint8_t>(f * 60), &stride);
            const int64_t time = c.container == Container::Avi ? f : f * 10000000LL / 30;
            ASSERT_TRUE(writer.writeFrame(rows.data(), stride, true, time));
        }
        ASSERT_TRUE(writer.close());

        MovieReader reader;
        ASSERT_TRUE(reader.open(path.c_str()));
        EXPECT_EQ(reader.info().width, w);
        EXPECT_EQ(reader.info().height, h);
        VideoPicture picture;
        int read = 0;
        while (reader.readPicture(&picture)) {
            // The luma plane is expected without row padding, 32 * 16 = 512 bytes, which makes the
            // index y * w + x used below valid.
            ASSERT_EQ(picture.y.size(), static_cast<size_t>(w * h));
            // Top rows white, bottom rows at the frame's grey level.
            EXPECT_GT(picture.y[w / 2], 220) << "frame " << read;
            // Grey 0, 60 and 120 become luma 16, 67 and 119. The tolerance of 24 is less than half
            // the gap of 51, so the accepted ranges do not overlap and swapped frames fail.
            const int expected = 16 + (read * 60) * 219 / 255;  // limited-range luma
            EXPECT_NEAR(picture.y[static_cast<size_t>(h - 1) * w + w / 2], expected, 24) << "frame " << read;
            ++read;
        }
        EXPECT_EQ(read, frames);
    }
}

// One settings object is changed step by step, so each open also meets what the earlier steps left
// in it, such as the 4:2:0 codec set for the odd width.
TEST(MovieClip, RefusedSettingsLeaveNoFile) {
    testing_fs::TempTree tree;
    const std::string path = tree.root() + "/bad.avi";
    MovieWriter writer;
    MovieSettings s;
    s.width = 0;
    s.height = 8;
    EXPECT_FALSE(writer.open(path.c_str(), s));
    s.width = 7;
    s.codec = VideoCodec::RawYuv420;
    EXPECT_FALSE(writer.open(path.c_str(), s)) << "odd width for 4:2:0";
    s.width = 8;
    s.timeDen = 0;
    EXPECT_FALSE(writer.open(path.c_str(), s));
    EXPECT_FALSE(writer.isOpen());
    // After refused opens the writer takes no frame, while close returns true: closing a writer
    // that is not open is no error.
    EXPECT_FALSE(writer.writeFrame(nullptr, 0, true, 0));
    EXPECT_TRUE(writer.close());
    // An input stream does not create the file, so good() would be true only if a refused open had
    // left one behind.
    std::ifstream probe(path);
    EXPECT_FALSE(probe.good());
    s.timeDen = 30;
    EXPECT_FALSE(writer.open((tree.root() + "/missing/folder/x.avi").c_str(), s));
    s.container = Container::WindowsMedia;
    // Raw BGR rows are written to AVI in the first test, but this container has to refuse them.
    s.codec = VideoCodec::RawBgr24;
    EXPECT_FALSE(writer.open((tree.root() + "/rows.wmv").c_str(), s));
    EXPECT_FALSE(std::ifstream(tree.root() + "/rows.wmv").good());
}

// Three refusals: a text file under a movie name, a file that does not exist, and a read from a
// reader that has nothing open.
TEST(MovieClip, ReaderRefusesWhatIsNoMovie) {
    testing_fs::TempTree tree;
    const std::string path = tree.root() + "/noise.wmv";
    std::ofstream(path) << "not a movie at all";
    MovieReader reader;
    EXPECT_FALSE(reader.open(path.c_str()));
    EXPECT_FALSE(reader.open((tree.root() + "/absent.wmv").c_str()));
    VideoPicture p;
    EXPECT_FALSE(reader.readPicture(&p));
}

// Sound beside the pictures: 48 kHz sound of one, two or six channels is
// read as interleaved 16-bit blocks in file order, every frame of it once,
// and again after a seek; other rates and shapes leave the pictures alone.
TEST(MovieClip, SoundIsReadBesideThePicturesWhenItIs48kHz) {
    struct SoundCase {
        int rate, channels;
        bool selected;
    };
    // The last two cases break one condition each: 44100 Hz is a wrong rate with a good channel
    // count, three channels the reverse.
    const SoundCase cases[] = {
        {48000, 1, true}, {48000, 2, true}, {48000, 6, true}, {44100, 2, false}, {48000, 3, false}};
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        testing_fs::TempTree tree;
        const std::string path = tree.root() + "/clip.avi";
        testing_media::ClipDesc d;
        d.sampleRate = c.rate;
        d.channels = c.channels;
        ASSERT_TRUE(testing_media::writeClipWithSound(path, d));
        MovieReader reader;
        ASSERT_TRUE(reader.open(path.c_str()));
        EXPECT_EQ(reader.audioInfo().channels, c.selected ? c.channels : 0);
        // The second pass runs after setPosition(0) and must give the same counts and peak, so the
        // seek may neither lose nor repeat sound.
        for (int pass = 0; pass < 2; ++pass) {
            int pictures = 0;
            size_t frames = 0;
            int16_t peak = 0;
            VideoPicture p;
            AudioBlock a;
            for (;;) {
                const MovieReader::Sample s = reader.readSample(&p, &a);
                if (s == MovieReader::Sample::None) break;
                if (s == MovieReader::Sample::Picture) {
                    EXPECT_EQ(p.y[0], d.grey(pictures));
                    ++pictures;
                    continue;
                }
                // A sound frame is one 16-bit sample for each channel, so 12 bytes for six
                // channels; a block ending inside a frame would make the count below wrong.
                ASSERT_EQ(a.pcm.size() % (2u * c.channels), 0u);
                frames += a.pcm.size() / (2u * c.channels);
                for (size_t i = 0; i + 1 < a.pcm.size(); i += 2) {
                    int16_t v;
                    std::memcpy(&v, a.pcm.data() + i, 2);
                    peak = std::max<int16_t>(peak, v);
                }
            }
            EXPECT_TRUE(reader.atEnd());
            EXPECT_EQ(pictures, d.frames);
            // 1600 sound frames to a picture is 1/30 of a second at 48000 Hz. Sound that is not
            // selected must deliver no block at all.
            EXPECT_EQ(frames, c.selected ? static_cast<size_t>(d.frames) * 1600u : 0u);
            EXPECT_EQ(peak, c.selected ? d.level : 0);
            // Also runs after the second pass, so the loop over pictures alone below starts at the
            // first one.
            ASSERT_TRUE(reader.setPosition(0));
        }
        // Reading pictures alone skips the sound.
        VideoPicture p;
        int pictures = 0;
        while (reader.readPicture(&p)) ++pictures;
        EXPECT_EQ(pictures, d.frames);
    }
}

TEST(MovieClip, AviCompressorComesFromTheSettings) {
    // None of the calls below is expected to give this value, so a codec that is never stored
    // shows up.
    VideoCodec codec = VideoCodec::WindowsMediaVideo;
    std::string code;
    setenv("QEL_MEDIA_AVICOMPRESSOR", "MJPG", 1);
    EXPECT_TRUE(chooseAviCompressor(&codec, &code));
    EXPECT_EQ(codec, VideoCodec::MotionJpeg);
    setenv("QEL_MEDIA_AVICOMPRESSOR", "XVID", 1);
    EXPECT_FALSE(chooseAviCompressor(&codec, &code));
    EXPECT_EQ(codec, VideoCodec::MotionJpeg);
    // Without the variable the choice falls to raw rows. Removing it also keeps the value from
    // tests that run later in this process.
    unsetenv("QEL_MEDIA_AVICOMPRESSOR");
    EXPECT_TRUE(chooseAviCompressor(&codec, &code));
    EXPECT_EQ(codec, VideoCodec::RawBgr24);
    EXPECT_EQ(code, "DIB ");
}

namespace {

// A 24-bit BMP, bottom row first: left half red, right half blue (top half)
// and green (bottom half).
std::vector<uint8_t> makeBmp(int w, int h) {
    const size_t row = (static_cast<size_t>(w) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> b(54 + row * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        // Low byte first, as le32 reads the fields back: 54 is stored as 0x36, 0, 0, 0.
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    // Planes and bit depth are 16-bit fields; their high bytes and the compression field at 30
    // keep the 0 they were filled with.
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // y counts stored rows from the bottom, so y >= h / 2 is the upper half of the
            // picture.
            uint8_t* p = &b[54 + row * y + x * 3];  // B, G, R
            if (x < w / 2)
                p[2] = 255;
            else if (y >= h / 2)
                p[0] = 255;
            else
                p[1] = 255;
        }
    return b;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on to open it.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(StillImage, BmpBecomesJpegWithItsColoursUpright) {
    testing_fs::TempTree tree;
    const int w = 17, h = 8;  // an odd width: padded rows
    writeFile(tree.root() + "/in.bmp", makeBmp(w, h));
    std::string error;
    ASSERT_TRUE(convertBmpToJpeg((tree.root() + "\\in.bmp").c_str(), (tree.root() + "\\out.jpg").c_str(), 95, &error))
        << error;
    int rw = 0, rh = 0;
    std::vector<uint8_t> rgb;
    // Opened with a forward slash, so the backslash in the output path above must have been taken
    // as a separator and not as part of the file name.
    ASSERT_TRUE(readJpeg((tree.root() + "/out.jpg").c_str(), &rw, &rh, &rgb));
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    auto at = [&](int x, int y, int c) { return rgb[(static_cast<size_t>(y) * w + x) * 3 + c]; };
    // The source values are 255; the limit of 200 leaves room for the loss of JPEG coding.
    EXPECT_GT(at(1, 1, 0), 200);  // red on the left
    EXPECT_GT(at(w - 2, 1, 2), 200);  // blue at the top right
    EXPECT_GT(at(w - 2, h - 2, 1), 200);  // green at the bottom right
}

TEST(StillImage, BadBmpsAreRefusedWithoutAJpeg) {
    testing_fs::TempTree tree;
    std::vector<uint8_t> good = makeBmp(8, 8);
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Bad> bad;
    bad.push_back({"empty", {}});
    // 246 bytes become 236, which leaves 182 after the headers; 182 / 24 is 7 whole rows, fewer
    // than the 8 needed.
    bad.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10)});
    std::vector<uint8_t> b = good;
    b[28] = 32;
    bad.push_back({"32 bits", b});
    b = good;
    b[0] = 'X';
    bad.push_back({"magic", b});
    b = good;
    b[10] = 0xFF;
    b[11] = 0xFF;
    bad.push_back({"pixels past the end", b});
    b = good;
    // A width of 8 fits in the lowest byte of the field, so clearing that byte clears the whole
    // width.
    b[18] = 0;  // width 0
    bad.push_back({"no width", b});
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        writeFile(tree.root() + "/bad.bmp", c.bytes);
        std::string error;
        EXPECT_FALSE(
            convertBmpToJpeg((tree.root() + "/bad.bmp").c_str(), (tree.root() + "/bad.jpg").c_str(), 90, &error));
        EXPECT_FALSE(error.empty());
        std::ifstream probe(tree.root() + "/bad.jpg");
        EXPECT_FALSE(probe.good());
    }
    // No error string is passed here, so this refusal also runs through setError with a null
    // pointer.
    EXPECT_FALSE(convertBmpToJpeg((tree.root() + "/absent.bmp").c_str(), (tree.root() + "/x.jpg").c_str(), 90));
}

namespace {
// A byte source over a vector, for opening a movie without a path. mAt never passes mBytes.size():
// read stops there and seek refuses anything beyond.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    int read(uint8_t* buffer, int count) override {
        // The subtraction cannot wrap while mAt stays within the size. With 10 bytes, mAt at 8 and
        // a count of 4, n is 2; at the end it is 0.
        const size_t n = std::min(static_cast<size_t>(count), mBytes.size() - mAt);
        std::memcpy(buffer, mBytes.data() + mAt, n);
        mAt += n;
        return static_cast<int>(n);
    }
    bool seek(int64_t offset) override {
        if (offset < 0 || static_cast<size_t>(offset) > mBytes.size()) return false;
        mAt = static_cast<size_t>(offset);
        return true;
    }
    int64_t size() override { return static_cast<int64_t>(mBytes.size()); }
    int64_t tell() override { return static_cast<int64_t>(mAt); }

private:
    std::vector<uint8_t> mBytes;
    size_t mAt = 0;
};
}  // namespace

// The reader has to work from memory alone, report its end, and after setPosition(0) clear that
// state and give the first picture again.
TEST(MovieClip, ByteSourceReadsAndStartsOver) {
    testing_fs::TempTree tree;
    const std::string path = tree.root() + "/clip.wmv";
    MovieSettings s;
    s.container = Container::WindowsMedia;
    s.codec = VideoCodec::RawYuv420;
    s.width = 16;
    s.height = 8;
    s.timeNum = 1;
    s.timeDen = 10000000;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), s));
    for (int f = 0; f < 4; ++f) {
        size_t stride = 0;
        const std::vector<uint8_t> rows = halves(16, 8, static_cast<uint8_t>(f * 50), &stride);
        ASSERT_TRUE(writer.writeFrame(rows.data(), stride, true, f * 333333LL));
    }
    ASSERT_TRUE(writer.close());
    std::ifstream in(path, std::ios::binary);
    MemorySource source(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    MovieReader reader;
    ASSERT_TRUE(reader.open(&source));
    VideoPicture p;
    std::vector<int64_t> times;
    while (reader.readPicture(&p)) times.push_back(p.time100ns);
    EXPECT_TRUE(reader.atEnd());
    ASSERT_EQ(times.size(), 4u);
    EXPECT_LT(times[0], times[1]);
    // Three steps of 333333 units of 100 ns are 999999; the slack of 10000 units, one millisecond,
    // allows for a container that stores coarser times.
    EXPECT_NEAR(static_cast<double>(times[3] - times[0]), 3 * 333333.0, 10000.0);
    ASSERT_TRUE(reader.setPosition(0));
    EXPECT_FALSE(reader.atEnd());
    ASSERT_TRUE(reader.readPicture(&p));
    EXPECT_EQ(p.time100ns, times[0]);
    EXPECT_TRUE(p.cleanPoint);
}

// What a standard reader sees of an AVI capture: one video stream ("vids")
// under the name the writer gave it.
TEST(MovieClip, AnAviHoldsANamedVideoStreamThatFFmpegOpens) {
    testing_fs::TempTree tree;
    MovieSettings s;
    s.width = 16;
    s.height = 8;
    s.timeNum = 1000;
    s.timeDen = 30000;
    s.streamName = "Video #1";
    const std::string path = tree.path("named.avi");
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), s)) << writer.lastError();
    size_t stride = 0;
    const std::vector<uint8_t> rows = halves(16, 8, 40, &stride);
    ASSERT_TRUE(writer.writeFrame(rows.data(), stride, true, 0));
    ASSERT_TRUE(writer.close());

    const std::string bytes = testing_fs::TempTree::readAbsolute(path);
    // An AVI chunk is a four-character name, a 4-byte length and then the data, so the data starts
    // 8 bytes after the name; that of strh begins with the stream type.
    const size_t strh = bytes.find("strh");
    ASSERT_NE(strh, std::string::npos);
    EXPECT_EQ(bytes.substr(strh + 8, 4), "vids");
    const size_t strn = bytes.find("strn");
    ASSERT_NE(strn, std::string::npos);
    EXPECT_EQ(bytes.substr(strn + 8, 8), "Video #1");

    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    ASSERT_EQ(format->nb_streams, 1u);
    const AVStream* stream = format->streams[0];
    EXPECT_EQ(stream->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(stream->codecpar->width, 16);
    // libavformat reports the strn chunk of an AVI stream as the metadata entry "title".
    const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->value, "Video #1");
    avformat_close_input(&format);
}
