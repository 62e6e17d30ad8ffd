/*
 * Builds a complete RIFF wave file in memory, front to back, through small little-endian append
 * helpers. The sample data is encoded straight into the output vector, and the RIFF size, known
 * only at the end, is patched in last.
 */
#include "engine/sound/cSoundXsewWriter.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "platform/audio/MsAdpcm.h"

namespace {

void put16(std::vector<u8>* o, u32 v) {
    o->push_back(static_cast<u8>(v & 0xFF));
    o->push_back(static_cast<u8>((v >> 8) & 0xFF));
}

void put32(std::vector<u8>* o, u32 v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

void putId(std::vector<u8>* o, const char* id) {
    for (int i = 0; i < 4; ++i) o->push_back(static_cast<u8>(id[i]));
}

}  // namespace

bool cSoundXsewWriter::write(const Desc& desc, const s16* samples, u32 frames, std::vector<u8>* out) {
    using platform::audio::AdpcmFormat;
    const AdpcmFormat f = AdpcmFormat::standard(desc.mChannels, 48000, desc.mBlockAlign);
    // Zero frames may come with null samples. Refusals up to the size check leave out untouched; a
    // failing encode leaves it partly written.
    if (!out || !f.isValid() || (frames && !samples)) return false;
    const size_t coded = platform::audio::msAdpcmEncodedSize(f, frames);
    if (coded > 0x7FFFFFFF) return false;
    const u32 D = static_cast<u32>(coded);

    std::vector<u8>& o = *out;
    o.clear();
    putId(&o, "RIFF");
    put32(&o, 0);  // patched below
    putId(&o, "WAVE");
    putId(&o, "fmt ");
    // 18 bytes of fixed fields plus the 32 extra bytes announced below: two counts of 2 bytes and
    // seven coefficient pairs of 4.
    put32(&o, kFormatChunkSize);
    put16(&o, 2);
    put16(&o, f.channels);
    put32(&o, f.sampleRate);
    put32(&o, static_cast<u32>(static_cast<u64>(f.sampleRate) * f.blockAlign / f.samplesPerBlock));
    put16(&o, f.blockAlign);
    put16(&o, 4);
    put16(&o, 32);
    put16(&o, f.samplesPerBlock);
    put16(&o, f.coefCount);
    for (u32 i = 0; i < f.coefCount; ++i) {
        put16(&o, static_cast<u16>(f.coef[i][0]));
        put16(&o, static_cast<u16>(f.coef[i][1]));
    }
    putId(&o, "data");
    put32(&o, D);
    // Kept as an offset because resize may move the buffer.
    const size_t at = o.size();
    o.resize(at + D);
    if (!platform::audio::encodeMsAdpcm(f, samples, frames, o.data() + at)) return false;

    putId(&o, "smpl");
    // Nine 4-byte header fields and one loop of six: 36 + 24 = 60. The loop is written even when
    // both its frames are 0.
    put32(&o, 60);
    for (int i = 0; i < 7; ++i) put32(&o, 0);  // maker, product, period, note, fraction, SMPTE format, offset
    put32(&o, 1);  // one loop
    put32(&o, 0);  // sampler data
    put32(&o, 0);  // cue point
    put32(&o, 0);  // forward loop
    put32(&o, desc.mLoopStart);
    put32(&o, desc.mLoopLast);
    put32(&o, 0);  // fraction
    put32(&o, 0);  // endless
    putId(&o, "date");
    put32(&o, 8);
    put16(&o, desc.mYear);
    for (u8 b : {desc.mMonth, desc.mDay, desc.mHour, desc.mMinute, desc.mSecond, u8{0}}) o.push_back(b);
    putId(&o, "vers");
    put32(&o, 4);
    put32(&o, 1);
    // The RIFF size leaves out its own field and the id before it, 8 bytes in all.
    const u32 riff = static_cast<u32>(o.size() - 8);
    writeLE32(o.data() + 4, riff);
    return true;
}
