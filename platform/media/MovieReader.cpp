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
    mStream = -1;
    mDraining = false;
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

}  // namespace platform::media
