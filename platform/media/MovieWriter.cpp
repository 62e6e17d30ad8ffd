/*
 * Encodes 24-bit frames into an AVI or ASF file through FFmpeg. open() checks the settings,
 * prepares encoder, frame and scaler, and creates the file last; writeFrame() converts a frame
 * into mpFrame and sends it to the encoder; drain() moves finished packets to the container.
 * close() flushes the encoder and writes the trailer before release() frees everything. A failed
 * open ends in fail() instead, which records the reason and removes the file if it was created.
 */
#include "platform/media/MovieWriter.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/fs/Path.h"
#include "platform/ini/PlatformSettings.h"

namespace platform::media {

namespace {

// At this limit a 24-bit frame is 16384 x 16384 x 3 = 805306368 bytes, which still fits a 32-bit
// int.
constexpr int kMaxSide = 16384;

// What open() needs to know of a codec: the FFmpeg encoder, the layout the scaler must produce for
// it, and the tag to store.
struct CodecChoice {
    AVCodecID id;
    AVPixelFormat pixels;
    uint32_t tag;  // 0: the container's own tag for the codec
};

// The first character goes into the lowest byte, so 'I','Y','U','V' gives 0x56555949. The casts
// through uint8_t keep a negative char from spreading its sign into the upper bytes.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

CodecChoice choiceOf(VideoCodec codec) {
    switch (codec) {
        case VideoCodec::RawBgr24: return {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24, 0};
        case VideoCodec::RawYuv420: return {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, fourcc('I', 'Y', 'U', 'V')};
        case VideoCodec::MotionJpeg: return {AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, 0};
        case VideoCodec::WindowsMediaVideo: return {AV_CODEC_ID_WMV2, AV_PIX_FMT_YUV420P, 0};
    }
    // Reached by a value outside the enumeration; open() then finds no encoder for it and fails.
    return {AV_CODEC_ID_NONE, AV_PIX_FMT_NONE, 0};
}

}  // namespace

bool chooseAviCompressor(VideoCodec* codec, std::string* fourccOut) {
    // Codes are four characters long, so a shorter setting is padded: "DIB" matches "DIB ". The
    // comparison is case-sensitive. Either output pointer may be null, and neither output is
    // written for an unknown code.
    std::string code = ini::platformSetting("media", "AviCompressor", "DIB ");
    while (code.size() < 4) code += ' ';
    VideoCodec chosen;
    if (code == "DIB ")
        chosen = VideoCodec::RawBgr24;
    else if (code == "MJPG")
        chosen = VideoCodec::MotionJpeg;
    else
        return false;
    if (codec) *codec = chosen;
    if (fourccOut) *fourccOut = code;
    return true;
}

MovieWriter::~MovieWriter() { close(); }

// Returns false so that open() can leave with it in one statement. Whether the file was created
// must be read before release() clears mpFormat. If it was not, a file already at that path is
// left alone.
bool MovieWriter::fail(const char* what) {
    mLastError = what;
    const bool created = mpFormat && mpFormat->pb;
    release();
    if (created) std::remove(mPath.c_str());
    return false;
}

// Frees without finishing the movie: no flush and no trailer, which are the work of close(). The
// output file is closed explicitly because freeing the format context does not do it. mpStream
// belongs to that context and is only cleared.
void MovieWriter::release() {
    if (mpScale) sws_freeContext(mpScale);
    mpScale = nullptr;
    if (mpPacket) av_packet_free(&mpPacket);
    if (mpFrame) av_frame_free(&mpFrame);
    if (mpCodec) avcodec_free_context(&mpCodec);
    if (mpFormat) {
        if (mpFormat->pb) avio_closep(&mpFormat->pb);
        avformat_free_context(mpFormat);
    }
    mpFormat = nullptr;
    mpStream = nullptr;
    mHeaderWritten = false;
}

bool MovieWriter::open(const char* path, const MovieSettings& s) {
    close();
    mLastError.clear();
    av_log_set_level(AV_LOG_ERROR);  // the library's notices stay off the program's output
    if (!path || !*path) return fail("no file name");
    if (s.width <= 0 || s.height <= 0 || s.width > kMaxSide || s.height > kMaxSide) return fail("bad frame size");
    if (s.timeNum <= 0 || s.timeDen <= 0 || s.rateNum <= 0 || s.rateDen <= 0) return fail("bad frame rate");
    const CodecChoice choice = choiceOf(s.codec);
    // FFmpeg's Windows Media container cannot hold uncompressed 24-bit rows.
    if (s.container == Container::WindowsMedia && s.codec == VideoCodec::RawBgr24)
        return fail("24-bit rows cannot go into this container");
    // In 4:2:0 one colour sample covers two columns and two rows, so both sides must be even.
    // 24-bit rows have no such limit.
    if (choice.pixels != AV_PIX_FMT_BGR24 && ((s.width | s.height) & 1)) return fail("odd frame size for 4:2:0");
    mPath = fs::toSlashes(path);

    const char* containerName = s.container == Container::Avi ? "avi" : "asf";
    if (avformat_alloc_output_context2(&mpFormat, nullptr, containerName, mPath.c_str()) < 0 || !mpFormat)
        return fail("container not available");
    const AVCodec* encoder = avcodec_find_encoder(choice.id);
    if (!encoder) return fail("encoder not available");
    mpStream = avformat_new_stream(mpFormat, nullptr);
    mpCodec = avcodec_alloc_context3(encoder);
    if (!mpStream || !mpCodec) return fail("out of memory");

    mpCodec->width = s.width;
    mpCodec->height = s.height;
    mpCodec->pix_fmt = choice.pixels;
    mpCodec->time_base = AVRational{s.timeNum, s.timeDen};
    mpCodec->framerate = AVRational{s.rateNum, s.rateDen};
    mpCodec->gop_size = s.keyFrameSpacing > 0 ? s.keyFrameSpacing : 0;
    if (s.bitRate > 0) mpCodec->bit_rate = s.bitRate;
    if (s.quality >= 0 && choice.id != AV_CODEC_ID_RAWVIDEO) {
        // Quality 100 is the finest quantiser (2), 0 the coarsest (31).
        const int q = 2 + (100 - (s.quality > 100 ? 100 : s.quality)) * 29 / 100;
        mpCodec->flags |= AV_CODEC_FLAG_QSCALE;
        mpCodec->global_quality = FF_QP2LAMBDA * q;
    }
    if (choice.tag) mpCodec->codec_tag = choice.tag;
    // Such containers keep the codec's setup data in their own header rather than in the packets.
    // The encoder has to know this before it is opened.
    if (mpFormat->oformat->flags & AVFMT_GLOBALHEADER) mpCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(mpCodec, encoder, nullptr) < 0) return fail("encoder refused the settings");
    if (avcodec_parameters_from_context(mpStream->codecpar, mpCodec) < 0) return fail("stream parameters");
    // Only a proposal: writing the header may replace it with the container's own time base, which
    // is why drain() rescales each packet.
    mpStream->time_base = mpCodec->time_base;
    mpStream->avg_frame_rate = mpCodec->framerate;
    if (!s.streamName.empty() && av_dict_set(&mpStream->metadata, "title", s.streamName.c_str(), 0) < 0)
        return fail("out of memory");
    if (choice.tag) mpStream->codecpar->codec_tag = choice.tag;

    mpFrame = av_frame_alloc();
    mpPacket = av_packet_alloc();
    if (!mpFrame || !mpPacket) return fail("out of memory");
    mpFrame->format = choice.pixels;
    mpFrame->width = s.width;
    mpFrame->height = s.height;
    // Allocates the planes from the format and size just set, so those must come first.
    if (av_frame_get_buffer(mpFrame, 0) < 0) return fail("out of memory");
    mpScale = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height, choice.pixels, SWS_POINT, nullptr,
                             nullptr, nullptr);
    if (!mpScale) return fail("pixel conversion not available");

    // The file is created only after the encoder and scaler have accepted the settings, so the
    // failures above touch nothing on disk.
    if (avio_open(&mpFormat->pb, mPath.c_str(), AVIO_FLAG_WRITE) < 0) {
        mpFormat->pb = nullptr;
        return fail("file cannot be created");
    }
    if (avformat_write_header(mpFormat, nullptr) < 0) return fail("container refused the header");
    // From here the file needs a trailer, and close() goes by this flag to write one.
    mHeaderWritten = true;
    return true;
}

// Writes each packet the encoder has ready. Wanting more input and having reached the end are both
// normal ways to stop; other errors, from the encoder or the file, give false.
bool MovieWriter::drain(bool flush) {
    for (;;) {
        const int r = avcodec_receive_packet(mpCodec, mpPacket);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // Packet times count in the encoder's units. With a 1/30 base and a container counting
        // milliseconds, time 3 becomes 100.
        av_packet_rescale_ts(mpPacket, mpCodec->time_base, mpStream->time_base);
        mpPacket->stream_index = mpStream->index;
        const int w = av_interleaved_write_frame(mpFormat, mpPacket);
        av_packet_unref(mpPacket);
        if (w < 0) return false;
        (void)flush;
    }
}

bool MovieWriter::writeFrame(const uint8_t* rows, size_t stride, bool bottomUp, int64_t time) {
    if (!isOpen() || !rows) return false;
    const int w = mpCodec->width, h = mpCodec->height;
    // Padding is allowed: a width of 5 needs 15 bytes and may come with a stride of 16. The upper
    // bound is there because the scaler takes the pitch as an int.
    if (stride < static_cast<size_t>(w) * 3 || stride > static_cast<size_t>(INT32_MAX)) return false;
    // The encoder may still hold a reference to the previous picture's buffer. This gives mpFrame
    // a buffer of its own then, so the conversion below cannot overwrite that picture.
    if (av_frame_make_writable(mpFrame) < 0) return false;
    const uint8_t* source[4] = {rows, nullptr, nullptr, nullptr};
    int pitch[4] = {static_cast<int>(stride), 0, 0, 0};
    if (bottomUp) {
        // The top row is stored last, so reading starts there and steps backwards: with 480 rows
        // of 1920 bytes it begins at byte 919680 with a pitch of -1920.
        source[0] = rows + stride * static_cast<size_t>(h - 1);
        pitch[0] = -pitch[0];
    }
    sws_scale(mpScale, source, pitch, 0, h, mpFrame->data, mpFrame->linesize);
    mpFrame->pts = time;
    if (avcodec_send_frame(mpCodec, mpFrame) < 0) return false;
    return drain(false);
}

// A null frame tells the encoder that no more will come, and drain() then collects what it held
// back. The trailer is attempted even if that fails, and the resources are freed in either case. A
// second call finds nothing open and returns true.
bool MovieWriter::close() {
    if (!isOpen()) return true;
    bool ok = true;
    if (mHeaderWritten) {
        if (avcodec_send_frame(mpCodec, nullptr) < 0 || !drain(true)) ok = false;
        if (av_write_trailer(mpFormat) < 0) ok = false;
    }
    release();
    return ok;
}

}  // namespace platform::media
