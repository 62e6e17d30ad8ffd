// The capture's file writers: movies through the platform's media layer,
// BMP and TGA stills written here, JPEG stills converted from a BMP.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/scene/sCapture.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/StillImage.h"

namespace media = platform::media;

namespace {
constexpr u32 kWriterBuffer = 4096;
}

void sCapture::getFolder(char* out, u32 size) const {
    std::snprintf(out, size, "%s", mFilePath.getText());
    const size_t n = std::strlen(out);
    // The path can come straight from the constructor, without the trimming in setFilePath, so a
    // last backslash is removed here to keep the names from getting two.
    if (n && out[n - 1] == '\\') out[n - 1] = '\0';
}

void sCapture::makeFileName(char* out, u32 size) const {
    if (!out || size == 0) return;
    out[0] = '\0';
    static const char* const kExtension[] = {"avi", "bmp", "tga", "wmv", "jpg"};
    if (mFormat > FORMAT_JPG) return;
    char folder[kPathLength];
    getFolder(folder, sizeof folder);
    const char* name = mFileName.getText();
    const char* ext = kExtension[mFormat];
    // For name cap, take 3 and frame 12: a movie is cap0003.avi, a still cap0003-00012.bmp. With
    // mFileOverWrite the take number is dropped, giving cap-00012.bmp, or just cap.bmp for a
    // one-frame capture, so a later capture uses the same names. Movies keep the take number in
    // both cases.
    if (mFormat == FORMAT_AVI || mFormat == FORMAT_WMV)
        std::snprintf(out, size, "%s\\%s%04d.%s", folder, name, mTakeNumber, ext);
    else if (!mFileOverWrite)
        std::snprintf(out, size, "%s\\%s%04d-%05d.%s", folder, name, mTakeNumber, mFrameNumber, ext);
    else if (mCaptureFrame == 1)
        std::snprintf(out, size, "%s\\%s.%s", folder, name, ext);
    else
        std::snprintf(out, size, "%s\\%s-%05d.%s", folder, name, mFrameNumber, ext);
}

u32 sCapture::getDivisor() const {
    // The number of samples added to one output pixel. A half-size output gets 2 x 2 source pixels
    // per image, a quarter-size one 4 x 4. Supersampling is left out because each of its cells
    // fills other output pixels: factor 2 with 4 samples and 2 blur steps renders 32 images, but a
    // pixel gets 8.
    u32 d = mMotionBlur * mAntiAliasing;
    if (mScaling == 1) d *= 4;
    if (mScaling == 2) d *= 16;
    return d ? d : 1;
}

// Needs the stream and mpRowBuffer, which writeFrame checks, and getRowSize24 bytes at out.
// mpRowBuffer is shared with accumulate, which has stored its last row by then.
void sCapture::buildRow24(u32 y, u32 divisor, u8* out) {
    mpAccStream->seek(static_cast<s64>(y) * mOutputWidth * 8, VxStream::ORIGIN_BEGIN);
    mpAccStream->read(mpRowBuffer, mOutputWidth * 8);
    const u32 rowSize = getRowSize24();
    // Sets the padding to zero as well: 5 pixels take 15 bytes in a row of 16.
    std::memset(out, 0, rowSize);
    for (u32 x = 0; x < mOutputWidth; ++x) {
        const u8* s = mpRowBuffer + static_cast<size_t>(x) * 8;
        // The low byte of a sum comes first, as sumAdd stores it. The division truncates: a sum of
        // 1003 over 8 samples gives 125.
        const u32 r = static_cast<u32>(s[0] | s[1] << 8) / divisor;
        const u32 g = static_cast<u32>(s[2] | s[3] << 8) / divisor;
        const u32 b = static_cast<u32>(s[4] | s[5] << 8) / divisor;
        out[x * 3 + 0] = static_cast<u8>(b);
        out[x * 3 + 1] = static_cast<u8>(g);
        out[x * 3 + 2] = static_cast<u8>(r);
    }
}

void sCapture::writeFrame() {
    // Without a stream nothing is written, but the frame number still advances and the capture
    // ends as usual.
    if (mpAccStream && mpRowBuffer) {
        mpAccStream->seek(0, VxStream::ORIGIN_BEGIN);
        const u32 divisor = getDivisor();
        switch (mFormat) {
            case FORMAT_AVI: writeAviFrame(divisor); break;
            case FORMAT_BMP: {
                char name[kPathLength];
                makeFileName(name, sizeof name);
                writeBmp(divisor, name);
                break;
            }
            case FORMAT_TGA: writeTga(divisor); break;
            case FORMAT_WMV: writeWmvFrame(divisor); break;
            case FORMAT_JPG: writeJpeg(divisor); break;
            default: break;
        }
    }
    // Raised only after the writers, since the file names and the AVI time use the number of the
    // frame just written.
    ++mFrameNumber;
    if (mpRowMarks) std::memset(mpRowMarks, 0, (static_cast<size_t>(mOutputHeight) + 7) / 8);
}

// ---- Movies ----

bool sCapture::openAvi() {
    media::MovieSettings s;
    s.container = media::Container::Avi;
    // The compressor the user chose (the platform's settings).
    if (!media::chooseAviCompressor(&s.codec, nullptr)) return false;
    // Frames per 1000 seconds, cut to a whole number: an f32 of 29.97 lies just below that value
    // and gives 29969. One time unit is then 1000 / rate seconds, one frame, so writeAviFrame can
    // pass the plain frame number.
    const f64 rate = std::trunc(static_cast<f64>(mFps) * 1000.0);
    // The negated test also refuses a not-a-number rate and keeps the cast to int in range.
    if (!(rate >= 1.0 && rate <= 2147483647.0)) return false;
    s.width = static_cast<int>(mOutputWidth);
    s.height = static_cast<int>(mOutputHeight);
    s.timeNum = 1000;
    s.timeDen = static_cast<int>(rate);
    s.rateNum = static_cast<int>(rate);
    s.rateDen = 1000;
    s.streamName = "Video #1";
    char name[kPathLength];
    makeFileName(name, sizeof name);
    mpMovie = std::make_unique<media::MovieWriter>();
    return mpMovie->open(name, s);
}

bool sCapture::openWmv() {
    media::MovieSettings s;
    s.container = media::Container::WindowsMedia;
    const f64 fps = static_cast<f64>(mFps);
    if (!(fps > 0.0 && fps * 1000.0 <= 2147483647.0)) return false;
    switch (mVideoFormat) {
        case 0:
            // 24-bit frames: the media layer's container holds no
            // uncompressed rows, so they go in as pictures of the finest
            // quality.
            s.codec = media::VideoCodec::MotionJpeg;
            s.quality = 100;
            break;
        case 1: s.codec = media::VideoCodec::RawYuv420; break;
        case 2:
        case 3:
            s.codec = media::VideoCodec::WindowsMediaVideo;
            s.bitRate = 100000;
            s.quality = static_cast<int>(mVbrQuality > 100 ? 100 : mVbrQuality);
            break;
        default: return false;
    }
    // At most 3 seconds between key frames with predicted frames, else every
    // frame a key frame.
    s.keyFrameSpacing = mUsePredictedFrame ? static_cast<int>(fps * 3.0) : 0;
    s.width = static_cast<int>(mOutputWidth);
    s.height = static_cast<int>(mOutputHeight);
    // Time counts in units of 1 / 10000000 second, which writeWmvFrame has to use for its times.
    s.timeNum = 1;
    s.timeDen = 10000000;
    s.rateNum = static_cast<int>(fps * 1000.0);
    s.rateDen = 1000;
    char name[kPathLength];
    makeFileName(name, sizeof name);
    mpMovie = std::make_unique<media::MovieWriter>();
    return mpMovie->open(name, s);
}

void sCapture::writeAviFrame(u32 divisor) {
    if (!mpMovie || !mpMovie->isOpen()) return;
    const u32 rowSize = getRowSize24();
    std::unique_ptr<u8[]> rows(new (std::nothrow) u8[static_cast<size_t>(rowSize) * mOutputHeight]);
    if (!rows) return;
    // Accumulation row 0 is the top one, and the movie gets the rows bottom first.
    for (u32 i = 0; i < mOutputHeight; ++i)
        buildRow24(mOutputHeight - 1 - i, divisor, rows.get() + size_t{rowSize} * i);
    mpMovie->writeFrame(rows.get(), rowSize, true, mFrameNumber);
}

void sCapture::writeWmvFrame(u32 divisor) {
    if (!mpMovie || !mpMovie->isOpen()) return;
    const u32 rowSize = getRowSize24();
    // A sample that cannot be had loses this frame only.
    std::unique_ptr<u8[]> rows(new (std::nothrow) u8[static_cast<size_t>(rowSize) * mOutputHeight]);
    if (!rows) return;
    for (u32 i = 0; i < mOutputHeight; ++i)
        buildRow24(mOutputHeight - 1 - i, divisor, rows.get() + size_t{rowSize} * i);
    // The time follows the sub-frame counter, not mFrameNumber: with 4 sub-frames the first frame
    // is written at count 5, 5 / 4 = 1, and at 60 fps gets time 166666; the next, at count 9, gets
    // 333333.
    const s64 frame = mSubFrames ? mSubFrameCounter / mSubFrames : 0;
    const s64 time = static_cast<s64>(static_cast<f64>(frame) * 10000000.0 / static_cast<f64>(mFps));
    mpMovie->writeFrame(rows.get(), rowSize, true, time);
}

// ---- Stills ----

void sCapture::writeBmp(u32 divisor, const char* name) {
    const u32 rowSize = getRowSize24();
    VxFile file;
    file.open(name, VxFile::MODE_WRITE_CREATE);  // a file that cannot be made ends the program
    VxFileStream stream(&file);
    {
        VxStreamWriter w(&stream, kWriterBuffer, 0);
        w.writeU16(0x4D42);
        // 54 is the size of the two headers, 14 + 40 bytes, and the offset of the pixels below.
        // 1920 x 1080 gives 5760 * 1080 + 54 = 6220854.
        w.writeU32(rowSize * mOutputHeight + 54);
        w.writeU16(0);
        w.writeU16(0);
        w.writeU32(54);
        w.writeU32(40);
        w.writeU32(mOutputWidth);
        w.writeU32(mOutputHeight);
        w.writeU16(1);
        w.writeU16(24);
        for (u32 i = 0; i < 6; ++i) w.writeU32(0);
        std::unique_ptr<u8[]> row(new u8[rowSize]);
        for (u32 i = 0; i < mOutputHeight; ++i) {
            // A positive height in the header means rows stored from the bottom up.
            buildRow24(mOutputHeight - 1 - i, divisor, row.get());
            w.write(row.get(), rowSize);
        }
        w.flush();
    }
    file.close();
}

void sCapture::writeTga(u32 divisor) {
    char name[kPathLength];
    makeFileName(name, sizeof name);
    VxFile file;
    file.open(name, VxFile::MODE_WRITE_CREATE);
    VxFileStream stream(&file);
    const bool srgb = isSRGBEnabled();
    {
        VxStreamWriter w(&stream, kWriterBuffer, 0);
        // Uncompressed 32-bit pixels; the last byte, 0, puts the origin at the bottom left, hence
        // the reversed rows below.
        const u8 head[18] = {0,
                             0,
                             2,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             static_cast<u8>(mOutputWidth),
                             static_cast<u8>(mOutputWidth >> 8),
                             static_cast<u8>(mOutputHeight),
                             static_cast<u8>(mOutputHeight >> 8),
                             32,
                             0};
        w.write(head, sizeof head);
        std::unique_ptr<u8[]> row(new u8[static_cast<size_t>(mOutputWidth) * 4]);
        for (u32 i = 0; i < mOutputHeight; ++i) {
            const u32 y = mOutputHeight - 1 - i;
            mpAccStream->seek(static_cast<s64>(y) * mOutputWidth * 8, VxStream::ORIGIN_BEGIN);
            mpAccStream->read(mpRowBuffer, mOutputWidth * 8);
            for (u32 x = 0; x < mOutputWidth; ++x) {
                const u8* s = mpRowBuffer + static_cast<size_t>(x) * 8;
                u32 c[4];
                for (u32 k = 0; k < 4; ++k) c[k] = static_cast<u32>(s[k * 2] | s[k * 2 + 1] << 8) / divisor;
                u8* out = row.get() + static_cast<size_t>(x) * 4;
                if (mAlpha == 1) {
                    // Straight alpha from the accumulated coverage.
                    f32 r = static_cast<f32>(c[0] & 0xFF) / 255.0f, g = static_cast<f32>(c[1] & 0xFF) / 255.0f;
                    f32 b = static_cast<f32>(c[2] & 0xFF) / 255.0f;
                    const f32 a = static_cast<f32>(c[3] & 0xFF) / 255.0f;
                    if (srgb) {
                        r = std::pow(r, 2.2f);
                        g = std::pow(g, 2.2f);
                        b = std::pow(b, 2.2f);
                    }
                    // The accumulated alpha a counts as the uncovered share: colours are divided
                    // by 1 - a and the output alpha is 1 - a. With a 0.2, a red of 0.4 becomes
                    // 0.5. At a 1 the division by zero is skipped.
                    if (a < 1.0f) {
                        const f32 scale = 1.0f / (1.0f - a);
                        r *= scale;
                        g *= scale;
                        b *= scale;
                        // m is at least 1, so only colours above the range are scaled, all three
                        // by the same factor: 1.5, 0.75, 0.3 become 1, 0.5, 0.2.
                        const f32 m = std::fmax(std::fmax(std::fmax(r, g), b), 1.0f);
                        r /= m;
                        g /= m;
                        b /= m;
                    }
                    if (srgb) {
                        r = std::pow(r, 1.0f / 2.2f);
                        g = std::pow(g, 1.0f / 2.2f);
                        b = std::pow(b, 1.0f / 2.2f);
                    }
                    out[0] = static_cast<u8>(b * 255.0f);
                    out[1] = static_cast<u8>(g * 255.0f);
                    out[2] = static_cast<u8>(r * 255.0f);
                    out[3] = static_cast<u8>((1.0f - a) * 255.0f);
                } else {
                    out[0] = static_cast<u8>(c[2]);
                    out[1] = static_cast<u8>(c[1]);
                    out[2] = static_cast<u8>(c[0]);
                    out[3] = mAlpha == 0 ? 255 : static_cast<u8>(c[3]);
                }
            }
            w.write(row.get(), mOutputWidth * 4);
        }
        w.flush();
    }
    file.close();
}

bool sCapture::startJpeg() {
    // libjpeg-turbo is linked in: the encoder is always there.
    mJpegStarted = true;
    return true;
}

void sCapture::writeJpeg(u32 divisor) {
    char name[kPathLength];
    makeFileName(name, sizeof name);
    // The BMP first gets the final .jpg name, is then moved to _temporary.bmp in the same folder
    // and converted back to that name.
    writeBmp(divisor, name);
    char temp[kPathLength + 16];
    const char* slash = std::strrchr(name, '\\');
    if (slash)
        std::snprintf(temp, sizeof temp, "%.*s_temporary.bmp", static_cast<int>(slash - name + 1), name);
    else
        std::snprintf(temp, sizeof temp, "_temporary.bmp");
    if (VxFile::exists(temp)) VxFile::deleteFile(temp);
    // If the move fails, the final name still holds BMP data, so it is deleted, as is the result
    // of a failed conversion.
    if (VxFile::moveFile(name, temp)) {
        if (!media::convertBmpToJpeg(temp, name,
                                     static_cast<int>(mJpegEncoderQuality > 100 ? 100 : mJpegEncoderQuality)))
            VxFile::deleteFile(name);
    } else {
        VxFile::deleteFile(name);
    }
    VxFile::deleteFile(temp);
}

void sCapture::closeWriter() {
    // Null for stills and for a start that failed early.
    if (mpMovie) {
        mpMovie->close();
        mpMovie.reset();
    }
    mJpegStarted = false;
}
