#pragma once
// Reads a movie file through FFmpeg: its video frame by frame, decoded
// into planar 4:2:0 pictures (a Y plane of width x height bytes, then the
// two colour planes of width/2 x height/2 bytes each), and beside it the
// sound of its first audio stream when that is 48 kHz with one, two or six
// channels, decoded to interleaved 16-bit PCM. Sound of any other rate or
// shape is not selected: the movie then reads as pictures alone.
//
// One thread at a time.

#include <stdint.h>

#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct AVIOContext;

namespace platform::media {

struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0.0;  // frames per second; 0 when the file does not say
    double duration = 0.0;  // seconds; 0 when the file does not say
    uint32_t codecTag = 0;  // the container's four-character code of the video codec
};

struct AudioInfo {
    int channels = 0;  // 0: no sound selected
    int sampleRate = 0;
    int bitsPerSample = 0;
};

// Interleaved signed 16-bit samples of every channel.
struct AudioBlock {
    std::vector<uint8_t> pcm;
    int64_t time100ns = 0;  // presentation time of its first frame
};

struct VideoPicture {
    std::vector<uint8_t> y, cb, cr;
    int64_t time100ns = 0;  // presentation time in 100-ns units
    int64_t duration100ns = 0;  // how long it shows; 0 when unknown
    bool cleanPoint = false;  // a key frame
};

// The bytes of a movie held elsewhere (a file, a block of memory). Called
// on the reading thread only.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes; 0 at the end; negative on an error.
    virtual int read(uint8_t* buffer, int count) = 0;
    // Moves to `offset` from the start; false when it cannot.
    virtual bool seek(int64_t offset) = 0;
    virtual int64_t size() = 0;
    virtual int64_t tell() = 0;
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
    // The same over a byte source, which must outlive the reader's use.
    bool open(ByteSource* source);
    void close();
    const VideoInfo& info() const { return mInfo; }
    const AudioInfo& audioInfo() const { return mAudioInfo; }

    enum class Sample { None, Picture, Audio };
    // The next picture or block of sound, in the order the file gives them;
    // None at the end or on a decoding error (atEnd() tells which).
    Sample readSample(VideoPicture* picture, AudioBlock* audio);
    // The next picture, the sound skipped.
    bool readPicture(VideoPicture* out);
    bool atEnd() const { return mEnded; }

    // Goes back to the key frame at or before the time (100-ns units); the
    // next pictures follow from there. False when the file cannot seek.
    bool setPosition(int64_t time100ns);

private:
    bool convert(VideoPicture* out);
    bool convertAudio(AudioBlock* out);
    bool openInput();
    void openAudio();

    AVFormatContext* mpFormat = nullptr;
    AVCodecContext* mpCodec = nullptr;
    AVFrame* mpFrame = nullptr;
    AVPacket* mpPacket = nullptr;
    SwsContext* mpScale = nullptr;
    int mStream = -1;
    AVCodecContext* mpAudioCodec = nullptr;
    int mAudioStream = -1;
    bool mDraining = false;
    bool mEnded = false;
    ByteSource* mpSource = nullptr;
    AVIOContext* mpIo = nullptr;
    VideoInfo mInfo;
    AudioInfo mAudioInfo;
};

}  // namespace platform::media
