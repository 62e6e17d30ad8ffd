#pragma once
// The source format of music and long sounds: an Ogg Vorbis file ("sngw",
// native folder), usually left in its file and decoded while it plays. The
// header parse reads the stream's values and the program's own comment keys
// (loop points, version, time stamp, pitch periods, markers). Any number of
// decoders run over one source, each with its own byte cursor; a decoder
// delivers 16-bit interleaved blocks and loops by seeking back to the loop
// start. Data stored with the light byte scramble is undone on every read.
//
// Threads: decoders run on the sound threads; the caller holds the source's
// lock around decode and seekStream. mBitstream is shared by all decoders.

#include <memory>

#include "engine/sound/rSoundSource.h"

class rSoundSourceOggVorbis : public rSoundSourcePC {
    VX_DTI_DECLARE(rSoundSourceOggVorbis)

public:
    // "OggS" read as a little-endian word: the data is stored plain.
    static constexpr u32 kPlainKey = 0x5367674F;
    static constexpr u32 kFormatOggVorbis = 3;
    // Frames asked of the decoder per read.
    static constexpr u32 kReadFrames = 1024;
    // Period entries beyond this many are taken as a failed allocation.
    static constexpr u32 kPeriodNumMax = 1u << 20;

    struct Period {
        s32 mPos;  // frame from which the period holds
        s32 mPeriod;  // pitch period in frames
    };

    // One playing stream's decoder: the vorbisfile state and the reader pair
    // (this source and the stream's own byte cursor).
    class Decoder {
    public:
        Decoder();
        ~Decoder();
        Decoder(const Decoder&) = delete;
        Decoder& operator=(const Decoder&) = delete;
        bool isOpen() const { return mOpen; }

    private:
        friend class rSoundSourceOggVorbis;
        struct State;
        std::unique_ptr<State> mpState;
        rSoundSourceOggVorbis* mpSource = nullptr;
        u32* mpCursor = nullptr;
        bool mOpen = false;
    };

    // Filled by the caller, read and updated by decode.
    struct DecodeRequest {
        void* mpBuffer = nullptr;
        u32 mPosition = 0;  // next frame to decode; updated
        u32 mDelivered = 0;  // frames delivered; written
        u32 mBufferNumber = 0;  // the caller's own
        u32 mBufferSize = 0;  // bytes
        Decoder* mpDecoder = nullptr;
    };

    rSoundSourceOggVorbis();
    ~rSoundSourceOggVorbis() override;

    const char* getExtension() const override { return "sngw"; }
    const char* getStreamExtension() const override { return "sngw"; }
    bool checkQuality(u32 level) const override;
    bool parseHeader() override;

    // Opens a decoder over the source for a playing stream that reads with
    // the given cursor; true on success.
    bool openStream(Decoder* decoder, u32* cursor);
    // Clears the decoder and closes the source's data once.
    void closeStream(Decoder* decoder);
    // Moves the decoder to a frame; false when the decoder refuses.
    bool seekStream(Decoder* decoder, u32 frame);
    // Decodes the next block into the request's buffer (16-bit interleaved)
    // and loops at the loop end; always true.
    virtual bool decode(DecodeRequest* request);

    u32 getPeriodNum() const { return mPeriodNum; }
    const Period* getPeriods() const { return mpPeriod.get(); }
    u32 getScrambleKey() const { return mScrambleKey; }
    const Marker* getMarkers() const { return mpMarker.get(); }

    s32 mBitstream = 0;

private:
    struct Callbacks;
    // Reads the first word, takes the key from it and opens the decoder
    // over the reader pair.
    bool openDecoder(Decoder* decoder, u32* cursor);
    void descramble(u8* bytes, u32 n, u32 offset) const;

    u32 mScrambleKey = kPlainKey;
    u32 mPeriodNum = 0;
    std::unique_ptr<Period[]> mpPeriod;
};
