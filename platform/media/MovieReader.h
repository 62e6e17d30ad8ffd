#pragma once
// Reads the video of a movie file through FFmpeg, frame by frame, decoded
// into planar 4:2:0 pictures (a Y plane of width x height bytes, then the
// two colour planes of width/2 x height/2 bytes each).
//
// One thread at a time.

#include <stdint.h>

#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform::media {

struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0.0;  // frames per second; 0 when the file does not say
    double duration = 0.0;  // seconds; 0 when the file does not say
    uint32_t codecTag = 0;  // the container's four-character code of the video codec
};

struct VideoPicture {
    std::vector<uint8_t> y, cb, cr;
    int64_t time100ns = 0;  // presentation time in 100-ns units
};

class MovieReader {
public:
    MovieReader() = default;
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // Opens the file (either path separator) and its first video stream.
    // False for a file that cannot be opened or has no decodable video of
    // even width and height.
    bool open(const char* path);
    void close();
    const VideoInfo& info() const { return mInfo; }

    // The next picture; false at the end of the video or on a decoding error.
    bool readPicture(VideoPicture* out);

private:
    bool convert(VideoPicture* out);

    AVFormatContext* mpFormat = nullptr;
    AVCodecContext* mpCodec = nullptr;
    AVFrame* mpFrame = nullptr;
    AVPacket* mpPacket = nullptr;
    SwsContext* mpScale = nullptr;
    int mStream = -1;
    bool mDraining = false;
    VideoInfo mInfo;
};

}  // namespace platform::media
