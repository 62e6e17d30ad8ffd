/*
 * Encodes interleaved 16-bit samples to Ogg Vorbis in memory and, with a key, scrambles the
 * finished bytes. write sends the three header packets first, then feeds the encoder in chunks,
 * moving each packet into the Ogg stream and each completed page into out until the end page
 * appears. scramble runs last because its key bytes follow positions in the whole output.
 */
#include "engine/sound/cSoundSngwWriter.h"

#include <vorbis/vorbisenc.h>

#include <cstring>

namespace {

constexpr u32 kPlainKey = 0x5367674F;

u8 swapHalves(u8 b) { return static_cast<u8>((b << 4) | (b >> 4)); }

void appendPage(std::vector<u8>* out, const ogg_page& page) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

void cSoundSngwWriter::scramble(std::vector<u8>* bytes, u32 key) {
    // Key byte 0x12 turns 0x34 into 0x26, which is stored as 0x62.
    if (key == 0 || key == kPlainKey || bytes->size() < 4) return;
    // The first word carries the key (each byte's halves swapped); every
    // later byte b at offset p is stored so that swapping its halves and
    // XOR-ing key byte p mod 4 gives b back.
    for (size_t p = 4; p < bytes->size(); ++p)
        (*bytes)[p] = swapHalves(static_cast<u8>((*bytes)[p] ^ static_cast<u8>(key >> (8 * (p & 3)))));
    // Overwrites the first four bytes, which in an Ogg stream are the fixed capture pattern, so a
    // reader can put them back.
    for (u32 i = 0; i < 4; ++i) (*bytes)[i] = swapHalves(static_cast<u8>(key >> (8 * i)));
}

bool cSoundSngwWriter::write(const Desc& desc, const s16* samples, u32 frames, std::vector<u8>* out) {
    if (!out || desc.mChannels == 0 || desc.mChannels > 255 || desc.mSampleRate == 0 || (frames && !samples))
        return false;
    // From here a failure leaves out empty; rejected arguments leave it untouched.
    out->clear();
    vorbis_info vi;
    vorbis_info_init(&vi);
    const long channels = static_cast<long>(desc.mChannels);
    const long rate = static_cast<long>(desc.mSampleRate);
    const int init = desc.mBitRate > 0 ? vorbis_encode_init(&vi, channels, rate, -1, desc.mBitRate, -1)
                                       : vorbis_encode_init_vbr(&vi, channels, rate, desc.mQuality);
    if (init != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : desc.mComments) vorbis_comment_add(&vc, c.c_str());

    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x51454C31);

    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    // Flushing closes the header pages, so audio data starts on a page of its own as Vorbis in Ogg
    // requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) appendPage(out, page);

    constexpr u32 kChunk = 1024;
    u32 done = 0;
    bool end = false;
    while (!end) {
        const u32 n = frames - done < kChunk ? frames - done : kChunk;
        // Zero frames tell the encoder the input is over; only then does the end page come that
        // stops the loop. 2500 frames go in as 1024, 1024, 452, 0.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Interleaved samples go to one buffer per channel; -32768 becomes -1.0.
            for (u32 f = 0; f < n; ++f)
                for (u32 c = 0; c < desc.mChannels; ++c)
                    buffer[c][f] =
                        static_cast<float>(samples[(static_cast<size_t>(done) + f) * desc.mChannels + c]) / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    appendPage(out, page);
                    if (ogg_page_eos(&page)) end = true;
                }
            }
        }
    }
    // vorbis_info goes last, as the encoder state still refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    scramble(out, desc.mScrambleKey);
    return true;
}
