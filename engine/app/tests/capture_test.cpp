// The screen capture: its frame cycle, what it changes in the main system
// and the camera system and gives back, the accumulation of sub-frames and
// the files of each format, read back byte by byte (BMP, TGA), decoded
// (JPG) or through the media layer's reader (AVI, WMV).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/VxFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sCapture.h"
#include "platform/fs/Path.h"
#include "platform/media/MovieReader.h"
#include "platform/media/StillImage.h"
#include "testing/PacedMain.h"
#include "testing/TempTree.h"

namespace capture_test {

namespace {

// The capture over an image of the test's own instead of the renderer's.
class TestCapture : public sCapture {
public:
    // The default source is 4 x 2 pixels in layout 7, which the tests feed as bytes R, G, B, A. A
    // test that sets another format must keep bytesPerPixel in step, since the row pitch is worked
    // out from it.
    u32 width = 4;
    u32 height = 2;
    u32 format = 7;
    u32 bytesPerPixel = 4;
    bool hasSource = true;
    bool srgb = false;
    // The images handed out by successive maps (the last one repeats).
    std::vector<std::vector<u8>> images;
    // Counts the maps across captures and is not reset by a start. A test that hands out several
    // images in more than one capture sets it back to 0, or the later captures see only the last
    // image.
    int maps = 0;

    // An image of one pixel value everywhere.
    std::vector<u8> uniform(std::vector<u8> pixel) const {
        std::vector<u8> out;
        for (u32 i = 0; i < width * height; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
        return out;
    }
    using sCapture::accumulate;

protected:
    bool getSource(Source* out) override {
        if (!hasSource) return false;
        *out = Source{width, height, format};
        return true;
    }
    // Picks the image by the number of maps so far and stays on the last one when they run out:
    // with three images, maps 0, 1, 2, 3 give images 0, 1, 2, 2. The rows are tightly packed, so
    // the pitch has no padding. The pointer leads into `images`, which must not change while it is
    // mapped.
    const u8* mapSource(u32* rowPitch) override {
        if (images.empty()) return nullptr;
        const size_t i = static_cast<size_t>(maps) < images.size() ? static_cast<size_t>(maps) : images.size() - 1;
        ++maps;
        *rowPitch = width * bytesPerPixel;
        return images[i].data();
    }
    // Nothing to release: the mapped pointer is the test's own vector.
    void unmapSource() override {}
    bool isSRGBEnabled() const override { return srgb; }
};

// A file that can't be opened gives an empty vector, not an error. The tests check the size or
// emptiness before they index the bytes.
std::vector<u8> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}
// The bytes are widened to u32 before the shift; as a promoted int, a top byte of 128 or more
// would be shifted into the sign bit.
u32 le32(const std::vector<u8>& b, size_t at) {
    return static_cast<u32>(b[at]) | static_cast<u32>(b[at + 1]) << 8 | static_cast<u32>(b[at + 2]) << 16 |
        static_cast<u32>(b[at + 3]) << 24;
}
u16 le16(const std::vector<u8>& b, size_t at) { return static_cast<u16>(b[at] | b[at + 1] << 8); }

class CaptureTest : public ::testing::Test {
protected:
    // The starting values differ from those a capture sets (frame wait on, pause on, a black
    // background), so a value that was not given back shows up in the checks.
    void SetUp() override {
        mMain.mFps = 30.0f;
        mMain.setFrameWait(false);
        mMain.mPause = false;
        mCamera.mBGColor = 0xFF102030u;
        // Setting the path also makes the folder, so a test can put a file of its own into it
        // before the capture starts.
        mCapture.setFilePath((mTree.root() + "\\shots").c_str());
    }
    std::string shot(const char* name) const { return mTree.root() + "/shots/" + name; }
    // Runs updates until the capture has stopped; the count of updates.
    int runToEnd(int limit = 10000) {
        // The limit ends the loop for a capture that never stops, so that such a test fails on its
        // checks instead of hanging.
        int n = 0;
        while (mCapture.isCapturing() && n < limit) {
            mCapture.update();
            ++n;
        }
        return n;
    }

    testing_fs::TempTree mTree;
    // The clock is declared before the main system because mMain is built from it; destruction in
    // reverse order keeps it alive until mMain is gone.
    ManualClockScope mClock;
    PacedMain mMain{mClock.clock()};
    sCamera mCamera;
    TestCapture mCapture;
};

// The 24-bit pixel (B, G, R) at x, y (top row 0) of a BMP file's bytes.
std::vector<u8> bmpPixel(const std::vector<u8>& b, u32 x, u32 y) {
    const u32 w = le32(b, 18), h = le32(b, 22);
    // BMP rows are rounded up to a multiple of 4 bytes: 5 pixels are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes for 15 used.
    const size_t row = (static_cast<size_t>(w) * 24 + 31) / 32 * 4;
    // The pixels start after 54 bytes of headers with the bottom row first, so row y lies h - 1 -
    // y rows in. With h = 3, y = 2 is at offset 54 and y = 0 two rows later.
    const size_t at = 54 + row * (h - 1 - y) + x * 3;
    return {b[at], b[at + 1], b[at + 2]};
}

}  // namespace

// Starts through the property list, as a menu would, and leaves the capture's own settings at
// their defaults. The loop pins the timing: the file must not exist after four updates and must be
// complete after the fifth, which also ends the capture.
TEST_F(CaptureTest, DefaultsWriteOneBmpInTheFifthUpdateAndGiveEverythingBack) {
    mCapture.images = {mCapture.uniform({10, 20, 30, 255})};
    VxPropertyList list;
    mCapture.registerProperties(&list);
    VxProperty* start = list.findByName("Start Capture");
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->invoke());
    ASSERT_TRUE(mCapture.isCapturing());
    EXPECT_TRUE(mMain.getFrameWait());
    EXPECT_TRUE(mMain.mPause);
    EXPECT_EQ(mCamera.mBGColor, 0xFF000000u) << "the capture's clear colour, alpha forced";

    for (int update = 1; update <= 4; ++update) {
        mCapture.update();
        EXPECT_TRUE(mCapture.isCapturing()) << update;
        EXPECT_FALSE(VxFile::exists(shot("capture0000-00000.bmp").c_str())) << update;
    }
    mCapture.update();
    EXPECT_FALSE(mCapture.isCapturing());
    const std::vector<u8> b = readFile(shot("capture0000-00000.bmp"));
    // A row is 4 x 3 = 12 bytes, already a multiple of 4, so there is no padding here.
    ASSERT_EQ(b.size(), 54u + 12u * 2u);
    EXPECT_EQ(bmpPixel(b, 0, 0), (std::vector<u8>{30, 20, 10}));
    EXPECT_EQ(mMain.getFrameWait(), false);
    EXPECT_EQ(mMain.mPause, false);
    EXPECT_EQ(mCamera.mBGColor, 0xFF102030u);
    EXPECT_EQ(mCapture.getFrameNumber(), 1);
}

// The widths cover the padding cases: 1 pixel has 3 bytes and 1 of padding, 4 pixels have 12 and
// none, 5 pixels have 15 and 1. The value x * 40 in R and y * 70 in G make a swapped row, column
// or channel visible.
TEST_F(CaptureTest, BmpRowsArePaddedAndStoredBottomFirst) {
    for (u32 w : {1u, 4u, 5u}) {
        SCOPED_TRACE(w);
        mCapture.width = w;
        mCapture.height = 3;
        std::vector<u8> image;
        for (u32 y = 0; y < 3; ++y)
            for (u32 x = 0; x < w; ++x)
                image.insert(image.end(), {static_cast<u8>(x * 40), static_cast<u8>(y * 70), 5, 255});
        mCapture.images = {image};
        mCapture.maps = 0;
        mCapture.startCaptureEvent();
        char name[sCapture::kPathLength];
        // The name is asked for after the start, which picks the take number, and before the first
        // update, while the frame number is still 0. That makes it the name of the file this run
        // writes.
        mCapture.makeFileName(name, sizeof name);
        runToEnd();
        const std::vector<u8> b = readFile(platform::fs::resolvePath(name));
        // Worked out in bytes, apart from the formula in bmpPixel, so that the two check each
        // other.
        const u32 rowSize = (w * 3 + 3) / 4 * 4;
        ASSERT_EQ(b.size(), 54u + rowSize * 3);
        // The bytes 'B', 'M' read as a little-endian 16-bit number. The checks below follow the
        // header: file size, offset of the pixels, size of the info header, width, height, planes
        // and bits per pixel.
        EXPECT_EQ(le16(b, 0), 0x4D42);
        EXPECT_EQ(le32(b, 2), b.size());
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(le32(b, 18), w);
        EXPECT_EQ(le32(b, 22), 3u);
        EXPECT_EQ(le16(b, 26), 1);
        EXPECT_EQ(le16(b, 28), 24);
        // The rest of the info header (compression, image size, resolution and palette counts) is
        // expected to be zero.
        for (size_t i = 30; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
        // The first stored row is the image's bottom row; padding is zero.
        EXPECT_EQ(b[54 + 1], 140) << "G of the bottom row";
        for (u32 i = w * 3; i < rowSize; ++i) EXPECT_EQ(b[54 + i], 0);
        for (u32 y = 0; y < 3; ++y)
            for (u32 x = 0; x < w; ++x)
                EXPECT_EQ(bmpPixel(b, x, y), (std::vector<u8>{5, static_cast<u8>(y * 70), static_cast<u8>(x * 40)}));
    }
}

// The first take leaves its file behind, so the second start has to move on to number 1 instead of
// writing over it.
TEST_F(CaptureTest, EachStartTakesTheNextFreeTakeNumber) {
    mCapture.images = {mCapture.uniform({1, 2, 3, 255})};
    for (int take = 0; take < 2; ++take) {
        mCapture.startCaptureEvent();
        EXPECT_EQ(mCapture.getTakeNumber(), take);
        runToEnd();
    }
    EXPECT_TRUE(VxFile::exists(shot("capture0000-00000.bmp").c_str()));
    EXPECT_TRUE(VxFile::exists(shot("capture0001-00000.bmp").c_str()));
}

// Follows the capture from the outside, one update per sub-frame, and records what it sets in the
// camera and the main system. The image values then show which maps went into which file.
TEST_F(CaptureTest, SubFramesAreAveragedAndSteerTheCameraAndThePause) {
    // Four jittered samples and two blur steps: eight sub-frames a frame.
    mCapture.mAntiAliasing = 4;
    mCapture.mMotionBlur = 2;
    mCapture.mViewBlurPower = 1.0f;
    mCapture.mWorldBlurPower = 0.5f;
    mCapture.mCaptureFrame = 2;
    // Sixteen images for 2 frames of 8 sub-frames. The first eight differ, so a map during the
    // warm-up or one too many in the first frame would shift its mean away from 56.
    for (u8 v : {0, 16, 32, 48, 64, 80, 96, 112, 200, 200, 200, 200, 200, 200, 200, 200})
        mCapture.images.push_back(mCapture.uniform({v, 0, 0, 255}));
    mCapture.startCaptureEvent();
    ASSERT_EQ(mCapture.getSubFrames(), 8);
    // The two warm-up updates are left out of the records, so that index 0 below is sub-frame 0.
    mCapture.update();
    mCapture.update();  // warm-up
    std::vector<f32> blends, offsets;
    std::vector<bool> paused;
    while (mCapture.isCapturing()) {
        mCapture.update();
        // The update that ends the capture has already given the camera and the pause back, so its
        // values don't belong to a sub-frame.
        if (!mCapture.isCapturing()) break;
        blends.push_back(mCamera.mPrevFrameBlend);
        offsets.push_back(mCamera.mCaptureOffsetX);
        paused.push_back(mMain.mPause);
    }
    // Blur steps: sample a, step b = s / 4 mod 2: blend (1 - (b + 1) / 2).
    for (size_t s = 0; s < 8; ++s) EXPECT_FLOAT_EQ(blends[s], s < 4 ? 0.5f : 0.0f) << s;
    // Samples on a 2 x 2 grid: x offsets in (0, 0.5] for column 0, ...
    for (size_t s = 0; s < 8; ++s) {
        // The camera's offset is 1 - x, so this recovers x. For s = 1 the column is 1 and x lies
        // in 0.5 to 1; for s = 2 it is column 0 of the next row, with x in 0 to 0.5. The ranges
        // leave room for the jitter inside a cell.
        const f32 x = 1.0f - offsets[s];
        const u32 column = (s % 4) % 2;
        EXPECT_GE(x, 0.5f * static_cast<f32>(column)) << s;
        EXPECT_LE(x, 0.5f * static_cast<f32>(column + 1)) << s;
    }
    // The game advances once per captured frame.
    EXPECT_TRUE(paused[0]);
    // Index 8 is the first sub-frame of the second frame. The pause is lifted there, and the other
    // sub-frames of a frame see a world that stands still.
    EXPECT_FALSE(paused[8]);
    for (size_t s = 1; s < 8; ++s) EXPECT_TRUE(paused[s]) << s;
    EXPECT_EQ(mMain.mPause, false);

    const std::vector<u8> first = readFile(shot("capture0000-00000.bmp"));
    const std::vector<u8> second = readFile(shot("capture0000-00001.bmp"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(bmpPixel(first, 0, 0)[2], 56) << "(0 + 16 + ... + 112) / 8";
    EXPECT_EQ(bmpPixel(second, 3, 1)[2], 200);
}

// Scaling 1 averages 2 x 2 source pixels and scaling 2 averages 4 x 4. The mean's fraction is
// dropped: 110 / 4 = 27.5 is written as 27, and 56.5 as 56.
TEST_F(CaptureTest, HalfAndQuarterSizesAverageNeighbours) {
    mCapture.width = 8;
    mCapture.height = 4;
    std::vector<u8> image;
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 8; ++x) image.insert(image.end(), {static_cast<u8>(x * 10 + y), 0, 0, 255});
    mCapture.images = {image};
    mCapture.mScaling = 1;
    mCapture.startCaptureEvent();
    EXPECT_EQ(mCapture.getOutputWidth(), 4u);
    EXPECT_EQ(mCapture.getOutputHeight(), 2u);
    runToEnd();
    std::vector<u8> b = readFile(shot("capture0000-00000.bmp"));
    ASSERT_FALSE(b.empty());
    // Output (1, 1): sources x 2-3, y 2-3: (20+2 + 30+2 + 20+3 + 30+3) / 4.
    EXPECT_EQ(bmpPixel(b, 1, 1)[2], 27);

    // The first picture's file is still there, so this start becomes take 1 and its file is read
    // below.
    mCapture.mScaling = 2;
    mCapture.startCaptureEvent();
    EXPECT_EQ(mCapture.getOutputWidth(), 2u);
    EXPECT_EQ(mCapture.getOutputHeight(), 1u);
    runToEnd();
    b = readFile(shot("capture0001-00000.bmp"));
    ASSERT_FALSE(b.empty());
    // Output (1, 0): x 4-7, y 0-3: mean of x * 10 + y = 55 + 1.5.
    EXPECT_EQ(bmpPixel(b, 1, 0)[2], 56);
}

// Scaling 3 doubles the size by taking four sub-frames shifted by half a pixel each way, one for
// each pixel of a 2 x 2 output block. The samples are placed side by side and not averaged.
TEST_F(CaptureTest, DoubleSizeInterleavesTheFourPhases) {
    mCapture.width = 2;
    mCapture.height = 2;
    mCapture.mScaling = 3;
    // Phase p = sub-frame: px = p mod 2, py = p / 2; each phase's image
    // has its own value.
    for (u8 p = 0; p < 4; ++p) mCapture.images.push_back(mCapture.uniform({static_cast<u8>(50 * (p + 1)), 0, 0, 255}));
    mCapture.startCaptureEvent();
    EXPECT_EQ(mCapture.getSubFrames(), 4);
    EXPECT_EQ(mCapture.getOutputWidth(), 4u);
    runToEnd();
    const std::vector<u8> b = readFile(shot("capture0000-00000.bmp"));
    ASSERT_FALSE(b.empty());
    // The pixel's odd or even position names its phase: (3, 1) has x % 2 = 1 and y % 2 = 1, so
    // phase 3 and the value 50 * 4 = 200.
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x) EXPECT_EQ(bmpPixel(b, x, y)[2], 50 * ((x % 2) + 2 * (y % 2) + 1)) << x << "," << y;
}

namespace {
// Gives the bit pattern of a 16-bit float. Values that are not listed come back as 0, so a new
// test value needs its own line here or the test would quietly use zero.
u16 half(f32 v) {
    // Exact for the few values used here.
    if (v == 0.0f) return 0;
    if (v == 1.0f) return 0x3C00;
    if (v == 0.5f) return 0x3800;
    if (v == -0.5f) return 0xB800;
    if (v == 2.0f) return 0x4000;
    return 0;
}
}  // namespace

// Runs a one-pixel image through each layout and reads the sums back from a TGA, which keeps the
// alpha channel that a 24-bit BMP would lose.
TEST_F(CaptureTest, EveryPixelLayoutAddsItsChannels) {
    struct Case {
        const char* name;
        u32 format;
        u32 bytes;
        std::vector<u8> pixel;
        std::vector<u8> rgba;  // the expected R, G, B, A
    };
    // Low byte first, as the pixel lies in memory.
    auto h = [](f32 v) {
        const u16 x = half(v);
        return std::vector<u8>{static_cast<u8>(x), static_cast<u8>(x >> 8)};
    };
    std::vector<u8> halfPixel;
    for (f32 v : {0.5f, -0.5f, 2.0f, 1.0f}) {
        const std::vector<u8> p = h(v);
        halfPixel.insert(halfPixel.end(), p.begin(), p.end());
    }
    // 10-10-10-2: R 1023, G 0, B 511, A 1.
    const u32 packed1010 = 1023u | 0u << 10 | 511u << 20 | 1u << 30;
    // 11-11-10 floats: R 0.5 (exponent 14), G 1.0 (15), B 4.0 (17).
    const u32 packed111110 = (14u << 6) | (15u << 17) | (17u << 27);
    auto bytes4 = [](u32 v) {
        return std::vector<u8>{static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16),
                               static_cast<u8>(v >> 24)};
    };
    // The expected bytes are the channel times 255 with the fraction dropped: 0.5 gives 127, and
    // values above 1, such as 2.0 or 4.0, stop at 255. In 10-10-10-2, B = 511 of 1023 gives 127
    // and A = 1 of 3 gives 85. The 11-11-10 layout has no alpha, so it counts as opaque. An
    // unknown layout adds nothing, which leaves all four channels at 0.
    const Case cases[] = {
        {"16-bit floats", 2, 8, halfPixel, {127, 255, 255, 255}},
        {"10-10-10-2", 6, 4, bytes4(packed1010), {255, 0, 127, 85}},
        {"10-10-10-2 (46)", 46, 4, bytes4(packed1010), {255, 0, 127, 85}},
        {"R G B A", 9, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"B G R A", 39, 4, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {"A R G B", 45, 4, {4, 1, 2, 3}, {1, 2, 3, 4}},
        {"11-11-10 floats", 38, 4, bytes4(packed111110), {127, 255, 255, 255}},
        {"unknown", 99, 4, {9, 9, 9, 9}, {0, 0, 0, 0}},
    };
    mCapture.mFormat = sCapture::FORMAT_TGA;
    mCapture.setAlpha(2);  // alpha as accumulated
    mCapture.width = 1;
    mCapture.height = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mCapture.format = c.format;
        // Has to match the layout, since the 16-bit floats take 8 bytes a pixel and the others 4.
        mCapture.bytesPerPixel = c.bytes;
        mCapture.images = {c.pixel};
        mCapture.maps = 0;
        mCapture.startCaptureEvent();
        char name[sCapture::kPathLength];
        mCapture.makeFileName(name, sizeof name);
        runToEnd();
        const std::vector<u8> t = readFile(platform::fs::resolvePath(name));
        ASSERT_EQ(t.size(), 18u + 4u);
        // A TGA pixel is stored as B, G, R, A after the 18-byte header; the indices put it back
        // into R, G, B, A.
        EXPECT_EQ((std::vector<u8>{t[20], t[19], t[18], t[21]}), c.rgba);
    }
}

TEST_F(CaptureTest, SrgbTableAppliesToTheArgbLayout) {
    mCapture.format = 45;
    mCapture.srgb = true;
    mCapture.width = mCapture.height = 1;
    // In layout 45 this is A 255, R 0, G 128, B 255. The curve leaves 0 and 255 where they are, so
    // G is the channel that shows whether the table was applied.
    mCapture.images = {{255, 0, 128, 255}};
    mCapture.startCaptureEvent();
    runToEnd();
    const std::vector<u8> b = readFile(shot("capture0000-00000.bmp"));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(bmpPixel(b, 0, 0), (std::vector<u8>{255, 186, 0}));  // (128/255)^(1/2.2) x 255 = 186.x
}

TEST_F(CaptureTest, TgaAlphaTreatments) {
    mCapture.mFormat = sCapture::FORMAT_TGA;
    mCapture.width = 2;
    mCapture.height = 1;
    struct Case {
        u32 alpha;
        std::vector<u8> pixel;  // R G B A
        std::vector<u8> bgra;
    };
    // The same pixel under treatments 0 and 2 differs only in alpha: forced to 255, or kept at 40.
    // Treatment 1 reads the accumulated alpha as what is left uncovered, writes 1 - a, and divides
    // the colours by it: 40 / 0.8 = 50.
    const Case cases[] = {
        {0, {10, 20, 30, 40}, {30, 20, 10, 255}},
        {2, {10, 20, 30, 40}, {30, 20, 10, 40}},
        // Full coverage: alpha 0 and colours as they are.
        {1, {10, 20, 30, 255}, {30, 20, 10, 0}},
        // Half coverage (a = 0.2): colours scaled by 1 / 0.8, alpha 0.8.
        {1, {40, 80, 160, 51}, {200, 100, 50, 204}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        mCapture.setAlpha(c.alpha);
        mCapture.images = {mCapture.uniform(c.pixel)};
        mCapture.startCaptureEvent();
        char name[sCapture::kPathLength];
        mCapture.makeFileName(name, sizeof name);
        runToEnd();
        const std::vector<u8> t = readFile(platform::fs::resolvePath(name));
        ASSERT_EQ(t.size(), 18u + 8u);
        const std::vector<u8> head(t.begin(), t.begin() + 18);
        // An uncompressed true-colour TGA: type 2 at byte 2, width 2 at byte 12, height 1 at byte
        // 14, 32 bits at byte 16. The last byte is 0, which means rows from the bottom up.
        EXPECT_EQ(head, (std::vector<u8>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0}));
        // One step of tolerance, because the division by the coverage can land just below a whole
        // number.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(t[18 + i], c.bgra[static_cast<size_t>(i)], 1) << i;
    }
}

TEST_F(CaptureTest, JpegReplacesAStaleTemporaryFileAndLeavesNone) {
    mCapture.mFormat = sCapture::FORMAT_JPG;
    mCapture.width = 16;
    mCapture.height = 8;
    mCapture.images = {mCapture.uniform({200, 40, 40, 255})};
    // The stream is a temporary and closes at the end of this statement, so the capture doesn't
    // meet an open file.
    std::ofstream(shot("_temporary.bmp")) << "left over";
    mCapture.startCaptureEvent();
    runToEnd();
    EXPECT_FALSE(VxFile::exists(shot("_temporary.bmp").c_str()));
    int w = 0, h = 0;
    std::vector<u8> rgb;
    ASSERT_TRUE(platform::media::readJpeg(shot("capture0000-00000.jpg").c_str(), &w, &h, &rgb));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    // JPEG is lossy, so the colour is only near the source.
    EXPECT_NEAR(rgb[0], 200, 6);
    EXPECT_NEAR(rgb[1], 40, 6);
    EXPECT_FALSE(VxFile::exists(shot("capture0000-00000.bmp").c_str()));
}

TEST_F(CaptureTest, MoviesHoldOneFramePerCapturedFrame) {
    struct Case {
        u32 format;
        u32 video;
        const char* file;
    };
    // The order matters: the files stay in the folder, and the take numbers count up for each
    // extension on their own. The first WMV is therefore 0000 although an AVI with that number
    // exists, and the following ones are 0001 to 0003.
    const Case cases[] = {
        {sCapture::FORMAT_AVI, 0, "capture0000.avi"}, {sCapture::FORMAT_WMV, 0, "capture0000.wmv"},
        {sCapture::FORMAT_WMV, 1, "capture0001.wmv"}, {sCapture::FORMAT_WMV, 2, "capture0002.wmv"},
        {sCapture::FORMAT_WMV, 3, "capture0003.wmv"},
    };
    mCapture.width = 16;
    mCapture.height = 8;
    mCapture.mCaptureFrame = 3;
    mCapture.mUsePredictedFrame = true;
    // Three rising greys, one for each captured frame, let the decoded pictures be told apart.
    for (u8 v : {40, 120, 220}) mCapture.images.push_back(mCapture.uniform({v, v, v, 255}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        mCapture.mFormat = c.format;
        mCapture.mVideoFormat = c.video;
        // Without this the second movie would start on the last image and hold three equal
        // pictures.
        mCapture.maps = 0;
        mCapture.startCaptureEvent();
        ASSERT_TRUE(mCapture.isCapturing());
        runToEnd();
        platform::media::MovieReader reader;
        ASSERT_TRUE(reader.open(shot(c.file).c_str()));
        EXPECT_EQ(reader.info().width, 16);
        EXPECT_EQ(reader.info().height, 8);
        platform::media::VideoPicture p;
        int frames = 0;
        std::vector<int> luma;
        while (reader.readPicture(&p)) {
            luma.push_back(p.y[0]);
            ++frames;
        }
        EXPECT_EQ(frames, 3);
        ASSERT_EQ(luma.size(), 3u);
        // The order of brightness is compared, not the values, which the codec and the conversion
        // to luma change.
        EXPECT_LT(luma[0], luma[1]);
        EXPECT_LT(luma[1], luma[2]);
    }
}

TEST_F(CaptureTest, FailedStartsGiveBackWhatTheyChanged) {
    // No capture source.
    mCapture.hasSource = false;
    mCapture.startCaptureEvent();
    EXPECT_FALSE(mCapture.isCapturing());
    EXPECT_FALSE(mMain.getFrameWait());
    EXPECT_EQ(mCamera.mBGColor, 0xFF102030u);
    // An unknown WMV video format fails the writer's open.
    mCapture.hasSource = true;
    // Frame wait is on this time, so giving back a fixed "off" would fail; the start has to
    // restore the value it found.
    mMain.setFrameWait(true);
    mCapture.mFormat = sCapture::FORMAT_WMV;
    mCapture.mVideoFormat = 7;
    mCapture.startCaptureEvent();
    EXPECT_FALSE(mCapture.isCapturing());
    EXPECT_TRUE(mMain.getFrameWait());
    EXPECT_FALSE(mMain.mPause);
    EXPECT_EQ(mCamera.mBGColor, 0xFF102030u);
    EXPECT_FALSE(VxFile::exists(shot("capture0000.wmv").c_str()));
}

// A count of zero taken as it stands would make the number of sub-frames zero and leave nothing to
// average. Both counts are raised to one, so the picture is the plain source value.
TEST_F(CaptureTest, ZeroSampleCountsCountAsOne) {
    mCapture.mAntiAliasing = 0;
    mCapture.mMotionBlur = 0;
    mCapture.images = {mCapture.uniform({90, 0, 0, 255})};
    mCapture.startCaptureEvent();
    EXPECT_EQ(mCapture.getSubFrames(), 1);
    runToEnd();
    const std::vector<u8> b = readFile(shot("capture0000-00000.bmp"));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(bmpPixel(b, 0, 0)[2], 90);
}

TEST_F(CaptureTest, TemporaryAccumulationFileGivesTheSamePictureAndIsRemoved) {
    // The temporary file has a relative name, so the current folder is moved into the test's own
    // tree first and the "resource" folder is made there.
    ASSERT_TRUE(VxFile::setCurrentFolder(mTree.root().c_str()));
    VxFile::createFolder("resource");
    mCapture.mUseTempFile = true;
    mCapture.mAntiAliasing = 2;
    mCapture.images = {mCapture.uniform({100, 0, 0, 255}), mCapture.uniform({50, 0, 0, 255})};
    mCapture.startCaptureEvent();
    // The file is made by the start, before the first update.
    EXPECT_TRUE(VxFile::exists("resource\\acctemp.bin"));
    runToEnd();
    EXPECT_FALSE(VxFile::exists("resource\\acctemp.bin"));
    const std::vector<u8> b = readFile(shot("capture0000-00000.bmp"));
    ASSERT_FALSE(b.empty());
    // The two sub-frames average to (100 + 50) / 2 = 75, as they would when accumulated in memory.
    EXPECT_EQ(bmpPixel(b, 2, 1)[2], 75);
}

TEST_F(CaptureTest, FileNamesFolderAndCurrentFrame) {
    char name[sCapture::kPathLength];
    const std::string folder = mTree.root() + "\\shots";
    struct Case {
        u32 format;
        bool overwrite;
        s32 frames;
        const char* expected;
    };
    // Movies keep the take number even with overwriting on and have no frame number. Stills lose
    // the take number when overwriting, and the frame number too if just one frame is captured;
    // with five frames it stays, or they would land in the same file.
    const Case cases[] = {
        {sCapture::FORMAT_AVI, false, 1, "\\capture0000.avi"},
        {sCapture::FORMAT_WMV, true, 1, "\\capture0000.wmv"},
        {sCapture::FORMAT_BMP, false, 1, "\\capture0000-00000.bmp"},
        {sCapture::FORMAT_TGA, true, 1, "\\capture.tga"},
        {sCapture::FORMAT_JPG, true, 5, "\\capture-00000.jpg"},
    };
    for (const Case& c : cases) {
        mCapture.mFormat = c.format;
        mCapture.mFileOverWrite = c.overwrite;
        mCapture.mCaptureFrame = c.frames;
        mCapture.makeFileName(name, sizeof name);
        EXPECT_EQ(std::string(name), folder + c.expected);
    }
    // A format outside the known ones gives an empty name.
    mCapture.mFormat = 5;
    mCapture.makeFileName(name, sizeof name);
    EXPECT_STREQ(name, "");

    // A trailing separator goes; the folders are made.
    mCapture.setFilePath((mTree.root() + "\\a\\b\\").c_str());
    EXPECT_EQ(std::string(mCapture.getFilePath()), mTree.root() + "\\a\\b");
    EXPECT_TRUE(VxFile::exists((mTree.root() + "/a/b").c_str()));

    // mCurrentFrame counts whole captured frames of sub-frames.
    mCapture.mFormat = sCapture::FORMAT_BMP;
    mCapture.mAntiAliasing = 3;
    mCapture.images = {mCapture.uniform({0, 0, 0, 255})};
    mCapture.startCaptureEvent();
    // Three samples make three sub-frames a frame, so frame 2 sets the counter to 2 * 3 = 6, and
    // reading it back divides again.
    mCapture.setCurrentFrame(2);
    EXPECT_EQ(mCapture.getSubFrameCounter(), 6);
    EXPECT_EQ(mCapture.getCurrentFrame(), 2);
    // This capture is never run to its end, so it is stopped by hand.
    mCapture.stopCapture();
}

}  // namespace capture_test
