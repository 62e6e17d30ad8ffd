#pragma once
// Writes a movie file (AVI or Windows Media container) frame by frame
// through FFmpeg. Frames come in as 24-bit B, G, R rows (each row padded as
// the caller says, stored bottom row first or top row first) and are
// converted to the encoder's pixel layout.
//
// One thread at a time; a writer is opened, fed and closed by its owner.

#include <stddef.h>
#include <stdint.h>

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform::media {

enum class Container : uint8_t {
    Avi,  // "avi"
    WindowsMedia,  // "asf"
};

enum class VideoCodec : uint8_t {
    RawBgr24,  // uncompressed 24-bit rows (AVI only)
    RawYuv420,  // uncompressed planar 4:2:0 (I420 / IYUV)
    MotionJpeg,  // one JPEG picture per frame
    WindowsMediaVideo,  // the Windows Media video encoder that FFmpeg offers
};

struct MovieSettings {
    Container container = Container::Avi;
    VideoCodec codec = VideoCodec::RawBgr24;
    int width = 0;
    int height = 0;
    // Frame times: a frame's time is counted in timeNum / timeDen seconds.
    int timeNum = 1;
    int timeDen = 30;
    // Nominal frame rate as a fraction (frames per second = rateNum / rateDen).
    int rateNum = 30;
    int rateDen = 1;
    int64_t bitRate = 0;  // bits per second; 0: the encoder's default
    int keyFrameSpacing = 0;  // frames between key frames; 0: every frame a key frame
    int quality = -1;  // 0-100 for the compressed codecs; negative: the encoder's default
    // The video stream's name in the container (an AVI stream's "strn"
    // chunk); empty: none.
    std::string streamName;
};

// The compressor of AVI captures: the four-character code in platform.ini
// [media] "AviCompressor" (default "DIB ", uncompressed). False for a code
// this layer does not know ("DIB ", "MJPG"); *codec is left unchanged then.
bool chooseAviCompressor(VideoCodec* codec, std::string* fourcc);

class MovieWriter {
public:
    MovieWriter() = default;
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Creates the file (either path separator) and writes its header. False,
    // with nothing left open and the partial file removed, on any failure:
    // a size that is not positive or too large, an odd size for the 4:2:0
    // codecs, a codec the container cannot hold, a file that cannot be made.
    bool open(const char* path, const MovieSettings& settings);
    bool isOpen() const { return mpFormat != nullptr; }

    // Encodes one frame of 24-bit rows: `stride` bytes from one row to the
    // next (at least width x 3), the bottom row first when `bottomUp`.
    // `time` in the settings' time units. False when the writer is not open
    // or the encoder or file refuses the frame.
    bool writeFrame(const uint8_t* rows, size_t stride, bool bottomUp, int64_t time);

    // Drains the encoder, writes the trailer and closes the file. False when
    // any of that fails (the file is closed either way). Nothing to do when
    // not open: true.
    bool close();

    const std::string& lastError() const { return mLastError; }

private:
    void release();
    bool drain(bool flush);
    bool fail(const char* what);

    AVFormatContext* mpFormat = nullptr;
    AVCodecContext* mpCodec = nullptr;
    AVStream* mpStream = nullptr;
    AVFrame* mpFrame = nullptr;
    AVPacket* mpPacket = nullptr;
    SwsContext* mpScale = nullptr;
    bool mHeaderWritten = false;
    std::string mPath;
    std::string mLastError;
};

}  // namespace platform::media
