/*
 * The constructor opens a codec context, and decode() then cuts the input into blocks, sends each
 * as a packet and passes the resulting frames to take(), which appends their samples to the
 * output. One packet and one frame are allocated up front, reused for all blocks and freed with
 * the object. A codec that can't be found or opened shows up in ok() and as a false return from
 * decode().
 */
#pragma once
// The reference MS-ADPCM decoder for tests and benchmarks: libavcodec's
// "adpcm_ms", fed one block per packet. The target that includes this links
// libavcodec and libavutil.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace testing_av {

class AdpcmDecoder {
public:
    AdpcmDecoder(uint32_t channels, uint32_t sampleRate, uint32_t blockAlign) : mChannels(channels) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS);
        if (!codec) return;
        mCtx = avcodec_alloc_context3(codec);
        av_channel_layout_default(&mCtx->ch_layout, static_cast<int>(channels));
        mCtx->sample_rate = static_cast<int>(sampleRate);
        mCtx->block_align = static_cast<int>(blockAlign);
        if (avcodec_open2(mCtx, codec, nullptr) < 0) {
            // This also sets mCtx back to null, which is how ok() and decode() tell that opening
            // failed.
            avcodec_free_context(&mCtx);
            return;
        }
        mPacket = av_packet_alloc();
        mFrame = av_frame_alloc();
        mBlockAlign = blockAlign;
    }
    ~AdpcmDecoder() {
        av_frame_free(&mFrame);
        av_packet_free(&mPacket);
        avcodec_free_context(&mCtx);
    }
    AdpcmDecoder(const AdpcmDecoder&) = delete;
    AdpcmDecoder& operator=(const AdpcmDecoder&) = delete;

    bool ok() const { return mCtx != nullptr; }

    // Decodes whole blocks into interleaved 16-bit samples appended to out.
    bool decode(const uint8_t* data, size_t bytes, std::vector<int16_t>* out) {
        if (!mCtx) return false;
        // A tail shorter than one block is ignored without an error: with 1024-byte blocks, 2500
        // bytes decode as two blocks and the last 452 are left out.
        for (size_t at = 0; at + mBlockAlign <= bytes; at += mBlockAlign) {
            if (av_new_packet(mPacket, static_cast<int>(mBlockAlign)) < 0) return false;
            memcpy(mPacket->data, data + at, mBlockAlign);
            const int sent = avcodec_send_packet(mCtx, mPacket);
            // The codec holds its own reference to the data, so the packet can be emptied on
            // success and failure alike.
            av_packet_unref(mPacket);
            if (sent < 0) return false;
            while (avcodec_receive_frame(mCtx, mFrame) == 0) {
                take(out);
                av_frame_unref(mFrame);
            }
        }
        return true;
    }

private:
    void take(std::vector<int16_t>* out) {
        const int n = mFrame->nb_samples;
        const auto fmt = static_cast<AVSampleFormat>(mFrame->format);
        for (int i = 0; i < n; ++i) {
            for (uint32_t c = 0; c < mChannels; ++c) {
                const int16_t* plane = reinterpret_cast<const int16_t*>(
                    av_sample_fmt_is_planar(fmt) ? mFrame->extended_data[c] : mFrame->extended_data[0]);
                // With two channels, sample 3 of channel 1 is element 3 of plane 1 if planar,
                // element 7 of plane 0 if packed.
                out->push_back(av_sample_fmt_is_planar(fmt) ? plane[i] : plane[i * static_cast<int>(mChannels) + c]);
            }
        }
    }

    uint32_t mChannels;
    uint32_t mBlockAlign = 0;
    AVCodecContext* mCtx = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
};

}  // namespace testing_av
