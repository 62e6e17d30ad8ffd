/*
 * Reads Ogg Vorbis sounds through libvorbisfile, whose callbacks fetch bytes from the base class's
 * readData and undo the byte scrambling on the way. parseHeader opens a temporary Decoder, gathers
 * the stream facts and the tagged comments in locals, and stores them once the file is accepted.
 * Playback goes through openStream, then decode as often as needed, then closeStream, with a
 * Decoder and cursor belonging to the reader. The source's own mCursor and mScrambleKey are shared
 * by all of them and are set anew whenever a decoder is opened.
 */
#include "engine/sound/rSoundSourceOggVorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/VxBytes.h"

VX_DTI_DEFINE(rSoundSourceOggVorbis, rSoundSourcePC, 0);

struct rSoundSourceOggVorbis::Decoder::State {
    OggVorbis_File mFile;
};

rSoundSourceOggVorbis::Decoder::Decoder() : mpState(std::make_unique<State>()) {
    std::memset(&mpState->mFile, 0, sizeof mpState->mFile);
}

rSoundSourceOggVorbis::Decoder::~Decoder() {
    // Frees the library's state but leaves the source's open count alone; a stream begun with
    // openStream is ended with closeStream, which lowers it.
    if (mOpen) ov_clear(&mpState->mFile);
}

// The decoder's callbacks over the reader pair (the decoder itself).
struct rSoundSourceOggVorbis::Callbacks {
    static size_t read(void* buffer, size_t size, size_t count, void* source) {
        auto* d = static_cast<Decoder*>(source);
        rSoundSourceOggVorbis* s = d->mpSource;
        if (size == 0 || count == 0) return 0;
        const u64 want = static_cast<u64>(size) * count;
        const u32 n = want > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(want);
        // readData moves the cursor, and descramble needs the position the bytes came from, so it
        // is kept beforehand.
        const u32 before = *d->mpCursor;
        const u32 got = s->readData(buffer, n, d->mpCursor);
        if (s->mScrambleKey != kPlainKey) s->descramble(static_cast<u8*>(buffer), got, before);
        // Counts whole items, as fread does.
        return got / size;
    }

    static int seek(void* source, ogg_int64_t offset, int whence) {
        auto* d = static_cast<Decoder*>(source);
        rSoundSourceOggVorbis* s = d->mpSource;
        s64 target = 0;
        switch (whence) {
            case SEEK_SET: target = offset; break;
            // Relative seeks start from the source's own cursor, which openDecoder leaves just
            // after the first four bytes. The library's opening probe, a relative seek by 0,
            // thereby puts the reader's cursor at byte 4, whatever it held before.
            case SEEK_CUR: target = offset + static_cast<s64>(s->mCursor); break;
            case SEEK_END: target = offset + static_cast<s64>(s->mDataSize); break;
            default: target = 0; break;
        }
        if (s->mOpenCount == 0) return target == 0 ? 0 : -1;
        if (target < 0) return -1;
        // A target past the last byte is held to it and answered as cut.
        const s64 limit = s->mDataSize ? static_cast<s64>(s->mDataSize) - 1 : 0;
        // For 1000 bytes, a seek to the end asks for 1000, leaves the cursor at 999 and returns
        // -1.
        const s64 taken = std::min(target, limit);
        *d->mpCursor = static_cast<u32>(taken);
        return taken == target ? static_cast<int>(std::min<s64>(taken, 0x7FFFFFFF)) : -1;
    }

    static int close(void*) { return 0; }

    static long tell(void* source) { return static_cast<long>(*static_cast<Decoder*>(source)->mpCursor); }
};

namespace {

// Exchanges the two four-bit halves, 0x4F becoming 0xF4; applying it twice restores the byte.
u8 soundSourceOggVorbisSwapHalves(u8 b) { return static_cast<u8>((b << 4) | (b >> 4)); }

// Digits of a comment from an offset: decimals as far as they go, hex
// fields of an exact width (fewer when the comment ends).
u32 decimalAt(const char* text, u32 length, u32 at, u32 maxDigits = 0xFFFFFFFFu) {
    // Large numbers wrap at 32 bits, so 4294967297 gives 1. Text without a digit at the offset
    // gives 0.
    u64 v = 0;
    for (u32 i = at, n = 0; i < length && n < maxDigits && text[i] >= '0' && text[i] <= '9'; ++i, ++n)
        v = (v * 10 + static_cast<u64>(text[i] - '0')) & 0xFFFFFFFFull;
    return static_cast<u32>(v);
}

u32 hexAt(const char* text, u32 length, u32 at, u32 digits) {
    u32 v = 0;
    for (u32 i = at; i < length && i < at + digits; ++i) {
        const char c = text[i];
        u32 d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<u32>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<u32>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<u32>(c - 'A' + 10);
        else
            break;
        v = (v << 4) | d;
    }
    return v;
}

// Works by length and needs no terminator. It finds the key anywhere in the text, while
// parseHeader reads values at fixed offsets that fit a comment beginning with its key.
bool contains(const char* text, u32 length, const char* key) {
    const u32 k = static_cast<u32>(std::strlen(key));
    if (k > length) return false;
    for (u32 i = 0; i + k <= length; ++i)
        if (std::memcmp(text + i, key, k) == 0) return true;
    return false;
}

// Nominal bit rates of the quality levels 1 to 10 by channel layout.
constexpr u32 kQuality[3][10] = {
    {60000, 70000, 80000, 86000, 96000, 110000, 120000, 140000, 160000, 239920},
    {80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000, 499821},
    {360000, 420000, 480000, 516000, 576000, 660000, 720000, 840000, 960000, 1439525},
};

}  // namespace

rSoundSourceOggVorbis::rSoundSourceOggVorbis() {
    mAttr = ATTR_NATIVE;
    mFormat = kFormatOggVorbis;
}

rSoundSourceOggVorbis::~rSoundSourceOggVorbis() = default;

// Levels 1 to 10 ask for an exact match, level 0 for a rate that is in no column of the row, and
// higher levels fail. A stereo source at 128000 passes level 4 only. Channel counts other than 2
// and 6 use the first row.
bool rSoundSourceOggVorbis::checkQuality(u32 level) const {
    const u32* row = kQuality[mChannels == 2 ? 1 : (mChannels == 6 ? 2 : 0)];
    if (level == 0) {
        for (u32 i = 0; i < 10; ++i)
            if (row[i] == mBitRate) return false;
        return true;
    }
    return level <= 10 && row[level - 1] == mBitRate;
}

void rSoundSourceOggVorbis::descramble(u8* bytes, u32 n, u32 offset) const {
    for (u32 i = 0; i < n; ++i) {
        // The key byte follows the position in the resource, not in the buffer, so a read may
        // start anywhere: the byte at position 6 uses bits 16 to 23 of the key.
        const u32 p = offset + i;
        bytes[i] =
            static_cast<u8>(soundSourceOggVorbisSwapHalves(bytes[i]) ^ static_cast<u8>(mScrambleKey >> (8 * (p & 3))));
    }
}

bool rSoundSourceOggVorbis::openDecoder(Decoder* decoder, u32* cursor) {
    u8 word[4];
    // Reads through mCursor, not the reader's cursor, so callers have to set mCursor to the start
    // first.
    if (readData(word, 4, &mCursor) != 4) return false;
    const u32 first = readLE32(word);
    if (first == kPlainKey) {
        mScrambleKey = kPlainKey;
    } else {
        // The key is the first word with the halves of each byte exchanged. Those four bytes would
        // decode to zero under it, which is why the library is handed a literal "OggS" in their
        // place below.
        mScrambleKey = 0;
        for (u32 i = 0; i < 4; ++i)
            mScrambleKey |= static_cast<u32>(soundSourceOggVorbisSwapHalves(word[i])) << (8 * i);
    }
    // The library keeps the decoder's address and the decoder keeps the cursor's, so neither may
    // move or go away while the stream is open.
    decoder->mpSource = this;
    decoder->mpCursor = cursor;
    const ov_callbacks callbacks = {&Callbacks::read, &Callbacks::seek, &Callbacks::close, &Callbacks::tell};
    if (ov_open_callbacks(decoder, &decoder->mpState->mFile, "OggS", 4, callbacks) != 0) return false;
    // Set only after success, so that ov_clear runs just on files the library has opened.
    decoder->mOpen = true;
    return true;
}

bool rSoundSourceOggVorbis::parseHeader() {
    if (!openData()) return false;
    resetCursor(&mCursor);
    // openDecoder overwrites the key; a refused file gets the earlier one back through fail.
    const u32 keyBefore = mScrambleKey;
    Decoder probe;
    auto fail = [&]() {
        // The library lets go of the stream before closeData may close the file under it.
        if (probe.mOpen) ov_clear(&probe.mpState->mFile);
        probe.mOpen = false;
        mScrambleKey = keyBefore;
        closeData();
        return false;
    };
    if (!openDecoder(&probe, &mCursor)) return fail();
    OggVorbis_File* vf = &probe.mpState->mFile;
    const vorbis_info* info = ov_info(vf, -1);
    const vorbis_comment* comments = ov_comment(vf, -1);
    if (!info || !comments || info->channels <= 0) return fail();

    const ogg_int64_t pcm = ov_pcm_total(vf, -1);
    const ogg_int64_t raw = ov_raw_total(vf, -1);
    // Without loop tags both ends stay equal, which hasLoop reads as no loop, and decode's limit
    // falls back to mSamples.
    u32 loopStart = 0xFFFFFFFFu, loopEnd = 0xFFFFFFFFu;
    u32 version = 0;
    // Starts from the present stamp, so a file without a Time tag leaves it unchanged.
    Time time = mTime;
    std::unique_ptr<Period[]> periods;
    u32 periodNum = 0, periodsStored = 0;
    std::unique_ptr<Marker[]> markers;
    u32 markerNum = 0, markersStored = 0;

    for (int c = 0; c < comments->comments; ++c) {
        const char* text = comments->user_comments[c];
        const int len = comments->comment_lengths ? comments->comment_lengths[c] : 0;
        if (!text || len <= 0) continue;
        const u32 n = static_cast<u32>(len);
        if (contains(text, n, "LoopStart=")) loopStart = decimalAt(text, n, 10);
        if (contains(text, n, "LoopEnd=")) loopEnd = decimalAt(text, n, 8);
        if (contains(text, n, "Ver=")) {
            // Four hex digits. A file without this tag keeps version 0 and is refused after the
            // loop.
            version = hexAt(text, n, 4, 4);
            if (version != 1) return fail();
        }
        if (contains(text, n, "PeriodNum=")) {
            periods.reset();
            periodNum = decimalAt(text, n, 10);
            periodsStored = 0;
            if (periodNum > 0 && periodNum <= kPeriodNumMax) {
                periods.reset(new (std::nothrow) Period[periodNum]());
            }
            // A count of zero, one above the maximum or a failed allocation means no periods, but
            // the file is still accepted.
            if (!periods) periodNum = 0;
        }
        // Entries count only after a PeriodNum comment has made the array, and those beyond the
        // declared number are dropped.
        if (contains(text, n, "P=") && periods && periodsStored < periodNum) {
            // A value without its comma is malformed and is not stored.
            const u32 look = std::min<u32>(n, 2 + 127);
            u32 comma = 2;
            while (comma < look && text[comma] != ',') ++comma;
            if (comma < look) {
                // In "P=1200,48" the comma is at index 6, giving position 1200 and period 48.
                periods[periodsStored].mPos = static_cast<s32>(decimalAt(text, look, 2));
                periods[periodsStored].mPeriod = static_cast<s32>(decimalAt(text, look, comma + 1));
                ++periodsStored;
            }
        }
        if (contains(text, n, "Time=")) {
            // Fixed-width decimal fields without separators: four digits of year, then two each
            // for month, day, hour, minute and second.
            time.mYear = static_cast<u16>(decimalAt(text, n, 5, 4));
            time.mMonth = static_cast<u8>(decimalAt(text, n, 9, 2));
            time.mDay = static_cast<u8>(decimalAt(text, n, 11, 2));
            time.mHour = static_cast<u8>(decimalAt(text, n, 13, 2));
            time.mMinute = static_cast<u8>(decimalAt(text, n, 15, 2));
            time.mSecond = static_cast<u8>(decimalAt(text, n, 17, 2));
        }
        if (contains(text, n, "MarkerNum=")) {
            // The count is hexadecimal, so "0010" declares 16 markers; four digits keep it within
            // 16 bits.
            const u32 count = hexAt(text, n, 10, 4);
            if (count != 0) {
                // Zeroed, so that a file with fewer entries than it declares
                // leaves no stray markers.
                markers.reset(new (std::nothrow) Marker[count]());
                if (!markers) return fail();
                markerNum = count;
                markersStored = 0;
            }
        }
        if (contains(text, n, "M=") && markers && markersStored < markerNum) {
            // Two hex digits of identifier, then eight of position: "M=0A00001F40" is identifier
            // 10 at frame 8000.
            markers[markersStored].mId = hexAt(text, n, 2, 2);
            markers[markersStored].mPos = hexAt(text, n, 4, 8);
            ++markersStored;
        }
    }
    if (version != 1) return fail();

    // info belongs to the open stream, so its values are copied before ov_clear.
    const u32 channels = static_cast<u32>(info->channels);
    const u32 bitRate = static_cast<u32>(info->bitrate_nominal > 0 ? info->bitrate_nominal : 0);
    const u32 sampleRate = static_cast<u32>(info->rate > 0 ? info->rate : 0);
    const double seconds = ov_time_total(vf, -1);
    ov_clear(vf);
    probe.mOpen = false;
    closeData();

    mChannels = channels;
    mBitPerSample = 0;
    mBitRate = bitRate;
    mSampleRate = sampleRate;
    mDuration = seconds > 0.0 ? static_cast<f32>(seconds) : 0.0f;
    // The library reports errors as negative totals, which become 0; larger totals are held to 32
    // bits.
    mSamples = pcm > 0 ? static_cast<u32>(std::min<ogg_int64_t>(pcm, 0xFFFFFFFF)) : 0;
    mWaveBytes = raw > 0 ? static_cast<u32>(std::min<ogg_int64_t>(raw, 0xFFFFFFFF)) : 0;
    mLoopStart = loopStart;
    mLoopEnd = loopEnd;
    mVersion = version;
    mTime = time;
    mBitstream = 0;
    if (periodsStored == 0) {
        periods.reset();
        periodNum = 0;
    }
    mpPeriod = std::move(periods);
    mPeriodNum = periodNum;
    // The old index holds numbers into the previous marker table, so it goes before that table is
    // replaced.
    mpMarkerIndex.reset();
    mMarkerIndexNum = 0;
    mpMarker = std::move(markers);
    mMarkerNum = mpMarker ? markerNum : 0;
    // With markers present this fails only for lack of memory; the sound is then kept without
    // markers.
    if (mpMarker && !buildMarkerIndex()) {
        mpMarker.reset();
        mMarkerNum = 0;
    }
    return true;
}

bool rSoundSourceOggVorbis::openStream(Decoder* decoder, u32* cursor) {
    if (!decoder || !cursor || decoder->mOpen) return false;
    // Held across the whole opening, because openDecoder works through the shared mCursor and
    // mScrambleKey.
    platform::ScopedLock hold(mLock);
    if (!openData()) return false;
    mCursor = mDataSize == 0 ? 0xFFFFFFFFu : 0;
    if (!openDecoder(decoder, cursor)) {
        // Gives back the open taken above, keeping the count balanced.
        closeData();
        return false;
    }
    return true;
}

void rSoundSourceOggVorbis::closeStream(Decoder* decoder) {
    if (!decoder || !decoder->mOpen) return;
    ov_clear(&decoder->mpState->mFile);
    decoder->mOpen = false;
    closeData();
}

bool rSoundSourceOggVorbis::seekStream(Decoder* decoder, u32 frame) {
    if (!decoder || !decoder->mOpen) return false;
    return ov_pcm_seek(&decoder->mpState->mFile, static_cast<ogg_int64_t>(frame)) == 0;
}

bool rSoundSourceOggVorbis::decode(DecodeRequest* request) {
    // On the early returns the request is left untouched, mDelivered included.
    if (!request || request->mPosition >= mSamples) return true;
    Decoder* decoder = request->mpDecoder;
    const u32 channels = mChannels;
    if (!decoder || !decoder->mOpen || !request->mpBuffer || channels == 0) return true;
    const u32 limit = std::min(mSamples, mLoopEnd);
    // Frames are counted at four bytes a sample because the buffer first receives floats, though
    // the result is 16-bit. A stereo buffer of 4096 bytes takes 512 frames and ends up with 2048
    // bytes of sound.
    u32 frames = request->mBufferSize / (channels * 4);
    // A block stops at the loop end or the end of the sound: from position 900 with limit 1000,
    // 512 frames become 100. The 64-bit sum cannot wrap.
    if (request->mPosition >= limit)
        frames = 0;
    else if (request->mPosition + static_cast<u64>(frames) >= limit)
        frames = limit - request->mPosition;

    if (frames > 0) {
        auto* bytes = static_cast<u8*>(request->mpBuffer);
        std::memset(bytes, 0, request->mBufferSize);
        OggVorbis_File* vf = &decoder->mpState->mFile;
        u32 done = 0;
        while (done < frames) {
            float** pcm = nullptr;
            const int want = static_cast<int>(std::min(frames - done, kReadFrames));
            // The library may return fewer frames than asked, hence the loop. Zero or an error
            // ends the block with what has been decoded so far.
            const long got = ov_read_float(vf, &pcm, want, &mBitstream);
            if (got <= 0) break;
            // A later link of another channel count ends the block.
            const vorbis_info* info = ov_info(vf, -1);
            if (!info || info->channels != static_cast<int>(channels) || got > want) break;
            for (long f = 0; f < got; ++f)
                for (u32 c = 0; c < channels; ++c) {
                    // The library delivers one array per channel; the buffer is interleaved.
                    const float v = pcm[c][f];
                    std::memcpy(bytes + (static_cast<size_t>(done + static_cast<u32>(f)) * channels + c) * 4, &v, 4);
                }
            done += static_cast<u32>(got);
        }
        request->mPosition += done;
        request->mDelivered = done;
        const size_t samples = static_cast<size_t>(done) * channels;
        // Converts in place from the front. Sample i is read at byte 4i and written at 2i, so a
        // write never reaches a float still to be read.
        for (size_t i = 0; i < samples; ++i) {
            float v;
            std::memcpy(&v, bytes + i * 4, 4);
            // NaN is the one value unequal to itself and becomes silence. Clamping keeps the
            // product within s16, 1.0 giving 32767 and -1.0 giving -32767.
            v = v == v ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            const s16 s = static_cast<s16>(v * 32767.0f);
            std::memcpy(bytes + i * 2, &s, 2);
        }
    }
    // The block ended on the loop end, so the decoder and the position go back together and the
    // next call continues from the loop start.
    if (request->mPosition >= mLoopEnd) {
        seekStream(decoder, mLoopStart);
        request->mPosition = mLoopStart;
    }
    return true;
}
