/*
 * Reads and writes a cloud shape as a flat little-endian byte image, with load and save as mirror
 * images that share one set of fixed byte offsets. load pulls the whole stream into memory, proves
 * that the zero-terminated path lies past the fixed fields, and then copies those fields out
 * without further range checks. The values are plain public data, while the texture is a counted
 * reference that load, setCloudTexture and the destructor look after. A change to the layout has
 * to be made in both load and save.
 */
#include "engine/world/rCloud.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"
#include "engine/zone/ResourceBytes.h"

VX_DTI_DEFINE(rCloud, cResource, 0);

namespace {

void refuse(const char* path, const char* what) {
    std::fprintf(stderr, "cloud %s: %s\n", path && *path ? path : "(stream)", what);
}

void readVectors(const u8* p, VxVector4* out) {
    // Covers all 16 slots whatever mPuffNum says. One table is therefore 256 bytes, which is why
    // the one at byte 16 is followed by the next at 272.
    for (u32 i = 0; i < rCloud::kMaxPuffs; ++i, p += 16)
        out[i] = {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), readLEF32(p + 12)};
}

void writeVectors(u8* p, const VxVector4* in) {
    for (u32 i = 0; i < rCloud::kMaxPuffs; ++i, p += 16) {
        writeLEF32(p, in[i].x), writeLEF32(p + 4, in[i].y), writeLEF32(p + 8, in[i].z), writeLEF32(p + 12, in[i].w);
    }
}

}  // namespace

rCloud::rCloud() {
    // mPuffScale is the one puff table without an initialiser in the class, so it gets its neutral
    // value here.
    for (f32& s : mPuffScale) s = 1.0f;
}

rCloud::~rCloud() {
    if (mpCloudTexture) mpCloudTexture->release();
    mpCloudTexture = nullptr;
}

bool rCloud::load(VxStream* stream) {
    if (mpCloudTexture) mpCloudTexture->release();
    mpCloudTexture = nullptr;
    std::vector<u8> b;
    if (!readWholeStream(stream, &b, kMaxFileSize)) {
        refuse(mPath, "unreadable or too large");
        return false;
    }
    if (b.size() < 8 || readLE32(b.data()) != kMagic || readLE32(b.data() + 4) != kVersion) {
        refuse(mPath, "not a cloud file of version 2");
        return false;
    }
    // The path must end with its zero byte inside the file.
    const u8* end = b.size() > kPathOffset
        ? static_cast<const u8*>(std::memchr(b.data() + kPathOffset, 0, b.size() - kPathOffset))
        : nullptr;
    // A terminator found at or after byte 1206 also proves that every fixed field before it is
    // present, so the reads below need no checks of their own.
    if (!end) {
        refuse(mPath, "ends before its last field");
        return false;
    }
    const u8* p = b.data();
    mSeed = static_cast<s16>(readLE16(p + 8));
    mBaseRate30 = p[10];
    // Keeps the count within the 16-entry tables: a stored 20 becomes 16.
    mPuffNum = p[11] > kMaxPuffs ? static_cast<u8>(kMaxPuffs) : p[11];
    mOriented = p[12];
    mFlipFlags = p[13];
    readVectors(p + 16, mPuffPos);
    readVectors(p + 272, mPuffVelocity);
    for (u32 i = 0; i < kMaxPuffs; ++i) {
        mPuffSize[i] = readLEF32(p + 528 + 4 * i);
        mPuffTime[i] = readLE16(p + 592 + 2 * i);
        // For puff 2 the rectangle starts at 624 + 16 = 640, and its fourth value is at 646.
        for (u32 k = 0; k < 4; ++k) mPuffRect[i][k] = readLE16(p + 624 + 8 * i + 2 * k);
        mPuffRotOrder[i] = readLE32(p + 1008 + 4 * i);
        mPuffScale[i] = readLEF32(p + 1072 + 4 * i);
    }
    readVectors(p + 752, mPuffAngle);
    mPosJitter = readLEF32(p + 1136);
    mVelocityJitter = readLEF32(p + 1140);
    mSizeJitter = readLEF32(p + 1144);
    mTimeJitter = readLE16(p + 1148);
    // The two-byte mTimeJitter before these leaves the remaining four-byte fields at offsets that
    // are not multiples of four, so they go through the byte helpers and cannot be overlaid with
    // an ordinary struct.
    for (u32 k = 0; k < 3; ++k) mReserved[k] = readLEF32(p + 1150 + 4 * k);
    mFadeSpeed = readLEF32(p + 1162);
    mReserved2 = readLEF32(p + 1166);
    mGrowSpeed = readLEF32(p + 1170);
    mLifeTime = readLE32(p + 1174);
    mShadeRangeA = readLEF32(p + 1178);
    mShadeRangeB = readLEF32(p + 1182);
    mSunScale0 = readLEF32(p + 1186);
    mSunScale1 = readLEF32(p + 1190);
    mSunScale2 = readLEF32(p + 1194);
    mColorA = readLE32(p + 1198);
    mColorB = readLE32(p + 1202);
    // With "abc" stored at 1206, end is at 1209 and the length is 3. Longer paths are cut to
    // kMaxPath characters.
    const size_t length = static_cast<size_t>(end - (p + kPathOffset));
    const std::string path(reinterpret_cast<const char*>(p + kPathOffset), length < kMaxPath ? length : kMaxPath);
    if (sResource* resources = sResource::getInstance()) {
        cResource* r = resources->getResource(&rTexture::DTI, path.c_str(), sResource::REQ_LOAD_NOW);
        mpCloudTexture = r ? r->as<rTexture>() : nullptr;
        // The reference from getResource passes to mpCloudTexture. A resource of another class
        // fails the cast, and its reference is given back here. The load still succeeds without a
        // texture.
        if (r && !mpCloudTexture) r->release();
    }
    return true;
}

bool rCloud::save(VxStream* stream) {
    if (!stream) return false;
    const char* path = mpCloudTexture ? mpCloudTexture->getPath() : "";
    // The zero fill supplies the path's terminator and bytes 14 and 15, which no field uses. A
    // path of nine characters gives 1216 bytes.
    std::vector<u8> b(kPathOffset + std::strlen(path) + 1, 0);
    u8* p = b.data();
    writeLE32(p, kMagic);
    writeLE32(p + 4, kVersion);
    writeLE16(p + 8, static_cast<u16>(mSeed));
    p[10] = mBaseRate30, p[11] = mPuffNum, p[12] = mOriented, p[13] = mFlipFlags;
    writeVectors(p + 16, mPuffPos);
    writeVectors(p + 272, mPuffVelocity);
    for (u32 i = 0; i < kMaxPuffs; ++i) {
        writeLEF32(p + 528 + 4 * i, mPuffSize[i]);
        writeLE16(p + 592 + 2 * i, mPuffTime[i]);
        for (u32 k = 0; k < 4; ++k) writeLE16(p + 624 + 8 * i + 2 * k, mPuffRect[i][k]);
        writeLE32(p + 1008 + 4 * i, mPuffRotOrder[i]);
        writeLEF32(p + 1072 + 4 * i, mPuffScale[i]);
    }
    writeVectors(p + 752, mPuffAngle);
    writeLEF32(p + 1136, mPosJitter);
    writeLEF32(p + 1140, mVelocityJitter);
    writeLEF32(p + 1144, mSizeJitter);
    writeLE16(p + 1148, mTimeJitter);
    for (u32 k = 0; k < 3; ++k) writeLEF32(p + 1150 + 4 * k, mReserved[k]);
    writeLEF32(p + 1162, mFadeSpeed);
    writeLEF32(p + 1166, mReserved2);
    writeLEF32(p + 1170, mGrowSpeed);
    writeLE32(p + 1174, mLifeTime);
    writeLEF32(p + 1178, mShadeRangeA);
    writeLEF32(p + 1182, mShadeRangeB);
    writeLEF32(p + 1186, mSunScale0);
    writeLEF32(p + 1190, mSunScale1);
    writeLEF32(p + 1194, mSunScale2);
    writeLE32(p + 1198, mColorA);
    writeLE32(p + 1202, mColorB);
    std::memcpy(p + kPathOffset, path, std::strlen(path));
    return stream->write(b.data(), static_cast<u32>(b.size())) == b.size();
}

void rCloud::setCloudTexture(rTexture* texture) {
    // The new reference is taken before the old one is dropped, so setting the texture that is
    // already held cannot free it in between.
    if (texture) texture->addRef();
    if (mpCloudTexture) mpCloudTexture->release();
    mpCloudTexture = texture;
}
