#include "platform/media/MovieReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "platform/fs/Path.h"

namespace platform::media {

MovieReader::~MovieReader() { close(); }

void MovieReader::close() {
    if (mpScale) sws_freeContext(mpScale);
    mpScale = nullptr;
    if (mpPacket) av_packet_free(&mpPacket);
    if (mpFrame) av_frame_free(&mpFrame);
    if (mpCodec) avcodec_free_context(&mpCodec);
    if (mpFormat) avformat_close_input(&mpFormat);
    if (mpIo) {
        av_freep(&mpIo->buffer);
        avio_context_free(&mpIo);
    }
    mpSource = nullptr;
    mStream = -1;
    mDraining = false;
    mEnded = false;
    mInfo = VideoInfo{};
}

bool MovieReader::open(const char* path) {
    close();
    if (!path) return false;
    av_log_set_level(AV_LOG_ERROR);  // the library's notices stay off the program's output
    const std::string real = fs::resolvePath(path);
    if (avformat_open_input(&mpFormat, real.c_str(), nullptr, nullptr) < 0) {
        mpFormat = nullptr;
        return false;
    }
    return openInput();
}

namespace {
constexpr int kIoBuffer = 65536;

int readPacket(void* opaque, uint8_t* buffer, int size) {
    const int n = static_cast<ByteSource*>(opaque)->read(buffer, size);
    if (n == 0) return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

int64_t seekSource(void* opaque, int64_t offset, int whence) {
    ByteSource* source = static_cast<ByteSource*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return source->size();
        case SEEK_SET: break;
        case SEEK_CUR: offset += source->tell(); break;
        case SEEK_END: offset += source->size(); break;
        default: return -1;
    }
    return source->seek(offset) ? offset : -1;
}
}  // namespace

bool MovieReader::open(ByteSource* source) {
    close();
    av_log_set_level(AV_LOG_ERROR);
    if (!source) return false;
    mpSource = source;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return close(), false;
    mpIo = avio_alloc_context(buffer, kIoBuffer, 0, source, readPacket, nullptr, seekSource);
    if (!mpIo) {
        av_free(buffer);
        return close(), false;
    }
    mpFormat = avformat_alloc_context();
    if (!mpFormat) return close(), false;
    mpFormat->pb = mpIo;
    mpFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&mpFormat, nullptr, nullptr, nullptr) < 0) {
        mpFormat = nullptr;  // freed by the failed open
        return close(), false;
    }
    return openInput();
}

bool MovieReader::openInput() {
    if (avformat_find_stream_info(mpFormat, nullptr) < 0) return close(), false;
    const AVCodec* decoder = nullptr;
    mStream = av_find_best_stream(mpFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (mStream < 0 || !decoder) return close(), false;
    const AVStream* stream = mpFormat->streams[mStream];
    mpCodec = avcodec_alloc_context3(decoder);
    if (!mpCodec || avcodec_parameters_to_context(mpCodec, stream->codecpar) < 0 ||
        avcodec_open2(mpCodec, decoder, nullptr) < 0)
        return close(), false;
    const int w = mpCodec->width, h = mpCodec->height;
    if (w <= 0 || h <= 0 || ((w | h) & 1)) return close(), false;
    mpFrame = av_frame_alloc();
    mpPacket = av_packet_alloc();
    if (!mpFrame || !mpPacket) return close(), false;
    mInfo.width = w;
    mInfo.height = h;
    const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
    mInfo.frameRate = rate.den ? av_q2d(rate) : 0.0;
    if (mpFormat->duration > 0) mInfo.duration = static_cast<double>(mpFormat->duration) / AV_TIME_BASE;
    mInfo.codecTag = stream->codecpar->codec_tag;
    return true;
}

bool MovieReader::convert(VideoPicture* out) {
    const int w = mInfo.width, h = mInfo.height;
    if (mpFrame->width != w || mpFrame->height != h) return false;
    mpScale = sws_getCachedContext(mpScale, w, h, static_cast<AVPixelFormat>(mpFrame->format), w, h, AV_PIX_FMT_YUV420P,
                                   SWS_POINT, nullptr, nullptr, nullptr);
    if (!mpScale) return false;
    const size_t ySize = static_cast<size_t>(w) * static_cast<size_t>(h), cSize = ySize / 4;
    out->y.resize(ySize);
    out->cb.resize(cSize);
    out->cr.resize(cSize);
    uint8_t* planes[4] = {out->y.data(), out->cb.data(), out->cr.data(), nullptr};
    int pitches[4] = {w, w / 2, w / 2, 0};
    sws_scale(mpScale, mpFrame->data, mpFrame->linesize, 0, h, planes, pitches);
    const AVRational base = mpFormat->streams[mStream]->time_base;
    const int64_t pts = mpFrame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : mpFrame->best_effort_timestamp;
    out->time100ns = av_rescale_q(pts, base, AVRational{1, 10000000});
    out->duration100ns =
        mpFrame->pkt_duration > 0 ? av_rescale_q(mpFrame->pkt_duration, base, AVRational{1, 10000000}) : 0;
    if (out->duration100ns == 0 && mInfo.frameRate > 0.0)
        out->duration100ns = static_cast<int64_t>(10000000.0 / mInfo.frameRate);
    out->cleanPoint = mpFrame->key_frame != 0;
    return true;
}

bool MovieReader::readPicture(VideoPicture* out) {
    if (!mpCodec || !out) return false;
    for (;;) {
        const int r = avcodec_receive_frame(mpCodec, mpFrame);
        if (r == 0) {
            const bool ok = convert(out);
            av_frame_unref(mpFrame);
            return ok;
        }
        if (r == AVERROR_EOF) mEnded = true;
        if (r != AVERROR(EAGAIN) || mDraining) return false;
        const int got = av_read_frame(mpFormat, mpPacket);
        if (got < 0) {
            mDraining = true;
            if (avcodec_send_packet(mpCodec, nullptr) < 0) return false;
            continue;
        }
        if (mpPacket->stream_index == mStream && avcodec_send_packet(mpCodec, mpPacket) < 0) {
            av_packet_unref(mpPacket);
            return false;
        }
        av_packet_unref(mpPacket);
    }
}

bool MovieReader::setPosition(int64_t time100ns) {
    if (!mpCodec) return false;
    const AVRational base = mpFormat->streams[mStream]->time_base;
    const int64_t target = av_rescale_q(time100ns < 0 ? 0 : time100ns, AVRational{1, 10000000}, base);
    if (av_seek_frame(mpFormat, mStream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(mpCodec);
    mDraining = false;
    mEnded = false;
    return true;
}

}  // namespace platform::media
