/*
 * Demuxes a movie with FFmpeg and hands out decoded pictures and sound one at a time. Both open()
 * calls set up mpFormat, one from a path and one through callbacks onto a ByteSource, and then
 * share openInput(), which needs a video stream and takes sound only if it fits. readSample() is
 * the pump: it empties the decoders, feeds them one more packet and repeats, while convert() and
 * convertAudio() turn the shared mpFrame into the caller's buffers. Times leave and enter in
 * 100-ns units, rescaled from each stream's own time base. A failed open goes back through
 * close(), so the reader can be opened again.
 */
#include "platform/media/MovieReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include "platform/fs/Path.h"

namespace platform::media {

MovieReader::~MovieReader() { close(); }

// Safe to call at any stage of a half-finished open, since each pointer is tested and the fields
// return to their defaults. The order matters: the format context reads through mpIo, so it goes
// first and the I/O context after it.
void MovieReader::close() {
    if (mpScale) sws_freeContext(mpScale);
    mpScale = nullptr;
    if (mpPacket) av_packet_free(&mpPacket);
    if (mpFrame) av_frame_free(&mpFrame);
    if (mpCodec) avcodec_free_context(&mpCodec);
    if (mpAudioCodec) avcodec_free_context(&mpAudioCodec);
    if (mpFormat) avformat_close_input(&mpFormat);
    if (mpIo) {
        // The buffer is freed through the context, not through the pointer first allocated,
        // because FFmpeg may have replaced it meanwhile. Freeing the context does not free the
        // buffer.
        av_freep(&mpIo->buffer);
        avio_context_free(&mpIo);
    }
    mpSource = nullptr;
    mStream = -1;
    mAudioStream = -1;
    mDraining = false;
    mEnded = false;
    mInfo = VideoInfo{};
    mAudioInfo = AudioInfo{};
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

// FFmpeg's read callback. The source reports its end as 0, but FFmpeg expects AVERROR_EOF there,
// so the two are translated.
int readPacket(void* opaque, uint8_t* buffer, int size) {
    const int n = static_cast<ByteSource*>(opaque)->read(buffer, size);
    if (n == 0) return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

// FFmpeg's seek callback. Relative moves are turned into an offset from the start, the one form
// ByteSource::seek takes: SEEK_END with -128 on a source of 1000 bytes seeks to 872 and returns
// 872.
int64_t seekSource(void* opaque, int64_t offset, int whence) {
    ByteSource* source = static_cast<ByteSource*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
        // A question about the size, not a move: the read position stays where it is.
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
    // From here the context owns the buffer, and close() frees both. If the allocation fails the
    // buffer still belongs to this function. The 0 makes the context read-only.
    mpIo = avio_alloc_context(buffer, kIoBuffer, 0, source, readPacket, nullptr, seekSource);
    if (!mpIo) {
        av_free(buffer);
        return close(), false;
    }
    mpFormat = avformat_alloc_context();
    if (!mpFormat) return close(), false;
    mpFormat->pb = mpIo;
    // Tells FFmpeg that the I/O context belongs to the caller, so closing the input leaves mpIo
    // for close() to free.
    mpFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&mpFormat, nullptr, nullptr, nullptr) < 0) {
        mpFormat = nullptr;  // freed by the failed open
        return close(), false;
    }
    return openInput();
}

// Second half of both opens; mpFormat must already be an opened input. Video is required, and each
// failure closes everything, whereas openAudio() cannot make the open fail.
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
    // The OR has its lowest bit set if either side is odd, so 640 x 481 is refused. convert()
    // relies on this when it halves the width and quarters the area for the colour planes.
    if (w <= 0 || h <= 0 || ((w | h) & 1)) return close(), false;
    mpFrame = av_frame_alloc();
    mpPacket = av_packet_alloc();
    if (!mpFrame || !mpPacket) return close(), false;
    mInfo.width = w;
    mInfo.height = h;
    // The average rate is preferred; a zero numerator means it is unknown, and the stream's base
    // rate is used. 30000/1001 becomes about 29.97.
    const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
    mInfo.frameRate = rate.den ? av_q2d(rate) : 0.0;
    // The container's duration counts microseconds. An unknown duration is a negative marker, so
    // the test leaves the field at 0.
    if (mpFormat->duration > 0) mInfo.duration = static_cast<double>(mpFormat->duration) / AV_TIME_BASE;
    mInfo.codecTag = stream->codecpar->codec_tag;
    openAudio();
    return true;
}

// Selects sound only if all of it works: the codec stays in a local until it is open, so
// mpAudioCodec, mAudioStream and mAudioInfo are set together or not at all. Passing mStream makes
// FFmpeg prefer sound that belongs with the chosen video.
void MovieReader::openAudio() {
    const AVCodec* decoder = nullptr;
    const int s = av_find_best_stream(mpFormat, AVMEDIA_TYPE_AUDIO, -1, mStream, &decoder, 0);
    if (s < 0 || !decoder) return;
    const AVCodecParameters* par = mpFormat->streams[s]->codecpar;
    const int channels = par->ch_layout.nb_channels;
    if (par->sample_rate != 48000 || (channels != 1 && channels != 2 && channels != 6)) return;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, par) < 0 || avcodec_open2(codec, decoder, nullptr) < 0) {
        avcodec_free_context(&codec);
        return;
    }
    mpAudioCodec = codec;
    mAudioStream = s;
    mAudioInfo.channels = channels;
    mAudioInfo.sampleRate = 48000;
    mAudioInfo.bitsPerSample = 16;
}

namespace {

// One sample of a decoded frame as a float in -1 .. 1 (or beyond).
double sampleAt(const uint8_t* base, size_t index, AVSampleFormat packed) {
    switch (packed) {
        case AV_SAMPLE_FMT_U8: return (static_cast<double>(base[index]) - 128.0) / 128.0;
        case AV_SAMPLE_FMT_S16: {
            int16_t v;
            std::memcpy(&v, base + index * 2, 2);
            return v / 32768.0;
        }
        case AV_SAMPLE_FMT_S32: {
            int32_t v;
            std::memcpy(&v, base + index * 4, 4);
            return v / 2147483648.0;
        }
        case AV_SAMPLE_FMT_FLT: {
            float v;
            std::memcpy(&v, base + index * 4, 4);
            return v;
        }
        case AV_SAMPLE_FMT_DBL: {
            double v;
            std::memcpy(&v, base + index * 8, 8);
            return v;
        }
        default: return 0.0;
    }
}

int16_t toS16(double v) {
    if (!(v > -1.0)) return -32768;  // NaN too
    if (v >= 32767.0 / 32768.0) return 32767;
    return static_cast<int16_t>(v * 32768.0);
}

}  // namespace

// Expects a decoded sound frame in mpFrame. It checks the frame again, not just the stream's
// header, because the shape can change midway; a frame that no longer matches mAudioInfo is
// refused before the block is touched.
bool MovieReader::convertAudio(AudioBlock* out) {
    const int n = mpFrame->nb_samples, channels = mAudioInfo.channels;
    const AVSampleFormat format = static_cast<AVSampleFormat>(mpFrame->format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    if (n <= 0 || mpFrame->ch_layout.nb_channels != channels || mpFrame->sample_rate != 48000) return false;
    if (packed != AV_SAMPLE_FMT_U8 && packed != AV_SAMPLE_FMT_S16 && packed != AV_SAMPLE_FMT_S32 &&
        packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_DBL)
        return false;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const size_t frames = static_cast<size_t>(n), width = static_cast<size_t>(channels);
    out->pcm.resize(frames * width * 2);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < width; ++c) {
            // Planar sound keeps each channel in its own plane, indexed by i alone; packed sound
            // has one plane with the channels interleaved. The output is interleaved either way:
            // in stereo, frame 3 of channel 1 is sample 7, at byte 14.
            const uint8_t* base = mpFrame->extended_data[planar ? c : 0];
            const int16_t v = toS16(sampleAt(base, planar ? i : i * width + c, packed));
            std::memcpy(out->pcm.data() + (i * width + c) * 2, &v, 2);
        }
    const AVRational base = mpFormat->streams[mAudioStream]->time_base;
    const int64_t pts = mpFrame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : mpFrame->best_effort_timestamp;
    out->time100ns = av_rescale_q(pts, base, AVRational{1, 10000000});
    return true;
}

// Changes the pixel layout only, never the size, so a frame whose size differs from the one found
// at opening is refused. The planes are packed without row padding: 640 x 480 gives 307200 bytes
// of Y and 76800 for each colour plane.
bool MovieReader::convert(VideoPicture* out) {
    const int w = mInfo.width, h = mInfo.height;
    if (mpFrame->width != w || mpFrame->height != h) return false;
    // Reuses the scaler while size and format stay the same and replaces it when the decoder's
    // pixel format changes.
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
    // With no duration on the frame, one is derived from the frame rate: 25 frames per second
    // gives 400000 units.
    if (out->duration100ns == 0 && mInfo.frameRate > 0.0)
        out->duration100ns = static_cast<int64_t>(10000000.0 / mInfo.frameRate);
    out->cleanPoint = mpFrame->key_frame != 0;
    return true;
}

// A picture buffer is required; a null audio block means sound is decoded and dropped. Each pass
// reads a packet only after both decoders have had nothing to give, which is also why they have
// room for it.
MovieReader::Sample MovieReader::readSample(VideoPicture* picture, AudioBlock* audio) {
    if (!mpCodec || !picture) return Sample::None;
    for (;;) {
        // What the decoders hold comes first: a picture, then sound.
        const int r = avcodec_receive_frame(mpCodec, mpFrame);
        if (r == 0) {
            const bool ok = convert(picture);
            av_frame_unref(mpFrame);
            return ok ? Sample::Picture : Sample::None;
        }
        if (r != AVERROR_EOF && r != AVERROR(EAGAIN)) return Sample::None;
        if (mpAudioCodec) {
            const int a = avcodec_receive_frame(mpAudioCodec, mpFrame);
            if (a == 0) {
                const bool ok = audio && convertAudio(audio);
                av_frame_unref(mpFrame);
                if (ok) return Sample::Audio;
                continue;  // skipped, or a frame of another shape: dropped
            }
        }
        if (mDraining) {
            // Only the video decoder's end-of-stream answer counts as the end; other ways of
            // returning None leave atEnd() false.
            if (r == AVERROR_EOF) mEnded = true;
            return Sample::None;
        }
        const int got = av_read_frame(mpFormat, mpPacket);
        if (got < 0) {
            mDraining = true;
            // A null packet starts draining: the decoder then gives up the pictures it was still
            // holding, and the loop goes on to collect them.
            if (avcodec_send_packet(mpCodec, nullptr) < 0) return Sample::None;
            if (mpAudioCodec) avcodec_send_packet(mpAudioCodec, nullptr);
            continue;
        }
        if (mpPacket->stream_index == mStream && avcodec_send_packet(mpCodec, mpPacket) < 0) {
            av_packet_unref(mpPacket);
            return Sample::None;
        }
        // A sound packet the decoder refuses is left out; the pictures go on.
        if (mpAudioCodec && mpPacket->stream_index == mAudioStream) avcodec_send_packet(mpAudioCodec, mpPacket);
        av_packet_unref(mpPacket);
    }
}

// Passes no audio block, so readSample() drops the sound on the way. The sound decoder is still
// fed and stays in step with the file.
bool MovieReader::readPicture(VideoPicture* out) {
    for (;;) {
        const Sample s = readSample(out, nullptr);
        if (s != Sample::Audio) return s == Sample::Picture;
    }
}

// A negative time counts as 0. The time is converted to the stream's units: 25000000 (2.5 s) in a
// 1/90000 base is 225000.
bool MovieReader::setPosition(int64_t time100ns) {
    if (!mpCodec) return false;
    const AVRational base = mpFormat->streams[mStream]->time_base;
    const int64_t target = av_rescale_q(time100ns < 0 ? 0 : time100ns, AVRational{1, 10000000}, base);
    if (av_seek_frame(mpFormat, mStream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // The decoders still hold data from the old position, and after draining they accept no
    // packets until flushed. With the flags cleared as well, reading can resume even after the end
    // was reached.
    avcodec_flush_buffers(mpCodec);
    if (mpAudioCodec) avcodec_flush_buffers(mpAudioCodec);
    mDraining = false;
    mEnded = false;
    return true;
}

}  // namespace platform::media
