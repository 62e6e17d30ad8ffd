#include "engine/sound/rSoundSourceMSADPCM.h"
#include "engine/base/VxBytes.h"

#include <cstring>
#include <vector>

VX_DTI_DEFINE(rSoundSourceMSADPCM, rSoundSourcePC, 0);

namespace {}  // namespace

rSoundSourceMSADPCM::rSoundSourceMSADPCM() { mAttr = ATTR_NATIVE; }

rSoundSourceMSADPCM::~rSoundSourceMSADPCM() = default;

bool rSoundSourceMSADPCM::parseHeader() {
    if (!openData()) return false;
    struct Closer {
        rSoundSource* s;
        ~Closer() { s->closeData(); }
    } closer{this};
    u32 cursor = 0;
    const u64 size = mDataSize;
    auto read = [&](void* to, u32 n) { return readData(to, n, &cursor) == n; };

    u8 head[20];
    if (size < 20 || !read(head, 20)) return false;
    const u32 F = readLE32(head + 16);
    if (static_cast<u64>(F) + 28 > size) return false;
    std::vector<u8> fmt(F);
    if (F && !read(fmt.data(), F)) return false;
    u8 dataHead[8];
    if (!read(dataHead, 8)) return false;
    const u32 D = readLE32(dataHead + 4);
    if (static_cast<u64>(F) + D + kFixedBytes > size) return false;
    const u32 dataOffset = 28 + F;
    cursor = dataOffset + D;
    u8 tail[96];
    if (!read(tail, sizeof tail)) return false;
    const u8* sampler = tail + 8;
    const u8* stamp = tail + 68 + 8;
    const u32 version = readLE32(tail + 92);
    if (version != kVersion) return false;

    // The format chunk: the common wave format, samples per block, the
    // coefficient count and the pairs, all inside the chunk.
    if (F < 22) return false;
    platform::audio::AdpcmFormat adpcm;
    adpcm.channels = readLE16(fmt.data() + 2);
    adpcm.sampleRate = readLE32(fmt.data() + 4);
    adpcm.blockAlign = readLE16(fmt.data() + 12);
    adpcm.samplesPerBlock = readLE16(fmt.data() + 18);
    adpcm.coefCount = readLE16(fmt.data() + 20);
    if (readLE16(fmt.data()) != kFormatTag || adpcm.sampleRate != kSampleRate) return false;
    if (adpcm.coefCount > platform::audio::kAdpcmMaxCoefficients || 22 + 4 * static_cast<u64>(adpcm.coefCount) > F)
        return false;
    for (u32 i = 0; i < adpcm.coefCount; ++i) {
        adpcm.coef[i][0] = static_cast<s16>(readLE16(fmt.data() + 22 + 4 * i));
        adpcm.coef[i][1] = static_cast<s16>(readLE16(fmt.data() + 24 + 4 * i));
    }
    if (!adpcm.isValid() || D % adpcm.blockAlign != 0) return false;
    const u64 frames = static_cast<u64>(D / adpcm.blockAlign) * adpcm.samplesPerBlock;
    if (frames > 0xFFFFFFFFu) return false;

    // The first 52 bytes of the format chunk as the file has them (beyond a
    // shorter chunk: the bytes that follow it).
    u8 waveFormat[kWaveFormatSize];
    u32 at = 20;
    if (readData(waveFormat, kWaveFormatSize, &at) != kWaveFormatSize) return false;

    // The loop: end + 1 is the frame after it; end 0 means no loop. A loop
    // that does not fit the sound is held to it, and one that ends up empty
    // is no loop.
    const u32 S = readLE32(sampler + 44);
    const u32 E = readLE32(sampler + 48);
    u64 loopStart = S, loopEnd = E != 0 ? static_cast<u64>(E) + 1 : 0;
    if (loopEnd > frames) loopEnd = frames;
    if (loopStart >= loopEnd) loopStart = loopEnd = 0;

    std::memcpy(mWaveFormat, waveFormat, sizeof mWaveFormat);
    mTime.mYear = readLE16(stamp);
    mTime.mMonth = stamp[2];
    mTime.mDay = stamp[3];
    mTime.mHour = stamp[4];
    mTime.mMinute = stamp[5];
    mTime.mSecond = stamp[6];
    mTime.mSpare = stamp[7];
    mVersion = version;
    mAdpcm = adpcm;
    mFrames = static_cast<u32>(frames);
    mDataOffset = dataOffset;
    mChannels = adpcm.channels;
    mLoopStart = static_cast<u32>(loopStart);
    mLoopEnd = static_cast<u32>(loopEnd);
    mBitPerSample = 16;
    mBitRate = 0;
    mDuration = 0.0f;
    mFormat = 2;
    mSamples = 0;
    mWaveBytes = D;
    return true;
}
