/*
 * Sets up one video and one audio stream, writes the header, then a picture packet and a sound
 * packet per frame, and ends with the trailer. A single status flag runs through the steps: after
 * a failure the later writes are skipped, while the packet, file and context are still released.
 * Both packets of a frame go through the same AVPacket, refilled in turn.
 */
#pragma once
// Writes small movie clips with a sound track for tests, through FFmpeg:
// AVI holding raw planar 4:2:0 video and 16-bit PCM sound. Frame f is
// grey level `grey(f)`; the sound is a square wave of the given level on
// every channel, written in blocks of one video frame's length, each block
// after its frame. The colour planes hold `cb` and `cr` throughout.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace testing_media {

struct ClipDesc {
    int width = 16, height = 8;
    int frames = 4;
    int fps = 30;
    int sampleRate = 48000;
    int channels = 2;
    int16_t level = 8000;
    uint8_t cb = 128, cr = 128;
    // The cast wraps at 256: frames 0 to 3 give 40, 90, 140 and 190, while frame 5 gives 290,
    // stored as 34.
    std::function<uint8_t(int)> grey = [](int f) { return static_cast<uint8_t>(40 + 50 * f); };
};

inline bool writeClipWithSound(const std::string& path, const ClipDesc& d) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()) < 0 || !fmt) return false;
    bool ok = true;
    AVStream* video = avformat_new_stream(fmt, nullptr);
    AVStream* audio = avformat_new_stream(fmt, nullptr);
    ok = video && audio;
    if (ok) {
        AVCodecParameters* v = video->codecpar;
        v->codec_type = AVMEDIA_TYPE_VIDEO;
        v->codec_id = AV_CODEC_ID_RAWVIDEO;
        v->codec_tag = MKTAG('I', '4', '2', '0');
        v->format = AV_PIX_FMT_YUV420P;
        v->width = d.width;
        v->height = d.height;
        video->time_base = AVRational{1, d.fps};
        video->avg_frame_rate = AVRational{d.fps, 1};
        AVCodecParameters* a = audio->codecpar;
        a->codec_type = AVMEDIA_TYPE_AUDIO;
        a->codec_id = AV_CODEC_ID_PCM_S16LE;
        a->sample_rate = d.sampleRate;
        av_channel_layout_default(&a->ch_layout, d.channels);
        a->bits_per_coded_sample = 16;
        a->block_align = 2 * d.channels;
        audio->time_base = AVRational{1, d.sampleRate};
    }
    ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(fmt, nullptr) >= 0;
    AVPacket* pkt = av_packet_alloc();
    // Integer division drops any remainder: 48000 / 30 is exactly 1600, but 44100 / 24 gives 1837.
    const int perFrame = d.sampleRate / d.fps;
    for (int f = 0; ok && pkt && f < d.frames; ++f) {
        const size_t y = static_cast<size_t>(d.width) * d.height;
        // Starts out full of cr, so only the first two planes need overwriting. At 16x8 the luma
        // takes bytes 0-127, cb 128-159 and cr 160-191.
        std::vector<uint8_t> picture(y + y / 2, d.cr);
        std::memset(picture.data(), d.grey(f), y);
        std::memset(picture.data() + y, d.cb, y / 4);
        ok = av_new_packet(pkt, static_cast<int>(picture.size())) >= 0;
        if (!ok) break;
        std::memcpy(pkt->data, picture.data(), picture.size());
        pkt->stream_index = video->index;
        // Writing the header may change a stream's time base, so times are converted to the one it
        // holds now.
        pkt->pts = pkt->dts = av_rescale_q(f, AVRational{1, d.fps}, video->time_base);
        pkt->duration = av_rescale_q(1, AVRational{1, d.fps}, video->time_base);
        pkt->flags |= AV_PKT_FLAG_KEY;
        // This takes over the packet's data and leaves the packet blank, ready for the sound.
        ok = av_interleaved_write_frame(fmt, pkt) >= 0;
        std::vector<int16_t> sound(static_cast<size_t>(perFrame) * d.channels);
        // The sign flips every 24 samples and each block starts again at -level. A block of 1600
        // ends with 16 samples at -level, so the low run across a block border is 40 long.
        for (int i = 0; i < perFrame; ++i)
            for (int c = 0; c < d.channels; ++c)
                sound[static_cast<size_t>(i) * d.channels + c] =
                    ((i / 24) & 1) ? d.level : static_cast<int16_t>(-d.level);
        // A failed picture write skips this allocation and leaves through the break below.
        ok = ok && av_new_packet(pkt, static_cast<int>(sound.size() * 2)) >= 0;
        if (!ok) break;
        std::memcpy(pkt->data, sound.data(), sound.size() * 2);
        pkt->stream_index = audio->index;
        pkt->pts = pkt->dts =
            av_rescale_q(static_cast<int64_t>(f) * perFrame, AVRational{1, d.sampleRate}, audio->time_base);
        pkt->duration = av_rescale_q(perFrame, AVRational{1, d.sampleRate}, audio->time_base);
        ok = av_interleaved_write_frame(fmt, pkt) >= 0;
    }
    if (pkt) av_packet_free(&pkt);
    // Reached with ok still set only if the header was written, which the trailer requires.
    ok = ok && av_write_trailer(fmt) >= 0;
    if (fmt->pb) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

}  // namespace testing_media
