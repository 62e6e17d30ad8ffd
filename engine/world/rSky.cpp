/*
 * Loads and saves two resources, the sky settings and the star list, by way of byte vectors in
 * memory. A sky file is read whole, parsed field by field into a temporary and copied to the
 * members once the last field was there; its textures are then fetched by path. A star file has
 * its count checked against its size before the array is allocated. Both savers build the complete
 * file first and hand it to the stream in one write, so field order in load and save must stay the
 * same.
 */
#include "engine/world/rSky.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/render/texture/rTexture.h"
#include "engine/zone/ResourceBytes.h"

VX_DTI_DEFINE(rSky, cResource, 0);
VX_DTI_DEFINE(rStarCatalog, cResource, 0);

namespace {

void skyRefuse(const char* kind, const char* path, const char* what) {
    std::fprintf(stderr, "%s %s: %s\n", kind, path && *path ? path : "(stream)", what);
}

// Reads fields in order from a whole file, refusing reads past its end.
class Cursor : public VxByteReader {
public:
    explicit Cursor(const std::vector<u8>& b) : VxByteReader(b.data(), b.size()) {}
    u32 u32le() { return u32v(); }
    f32 f32le() { return f32v(); }
    VxVector4 vec4() {
        VxVector4 v;
        v.x = f32le(), v.y = f32le(), v.z = f32le(), v.w = f32le();
        return v;
    }
    // Up to the zero byte, which must be there; longer paths are cut.
    std::string path(u32 keep) {
        std::string s;
        // Characters beyond the limit are still consumed, so the next field starts in the right
        // place: of a 300-character path 258 are kept, and 42 and the zero byte are skipped. The
        // loop ends without a return only when the bytes run out, which load notices through ok().
        while (const u8* p = take(1)) {
            const char c = static_cast<char>(*p);
            if (c == '\0') return s;
            if (s.size() < keep) s.push_back(c);
        }
        return s;
    }
};

void put32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}
void skyPutF(std::vector<u8>& out, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    put32(out, bits);
}
void putV(std::vector<u8>& out, const VxVector4& v) {
    skyPutF(out, v.x), skyPutF(out, v.y), skyPutF(out, v.z), skyPutF(out, v.w);
}
void putPath(std::vector<u8>& out, const rTexture* t) {
    // No texture is written as a lone zero byte, which keeps the field in place for the reader.
    const char* p = t ? t->getPath() : "";
    out.insert(out.end(), p, p + std::strlen(p) + 1);
}

rTexture* loadTexture(const std::string& path) {
    sResource* resources = sResource::getInstance();
    if (!resources) return nullptr;
    // The reference obtained here passes to the caller, which stores it without another addRef;
    // releaseTextures gives it back. A resource of another type is released on the spot.
    cResource* r = resources->getResource(&rTexture::DTI, path.c_str(), sResource::REQ_LOAD_NOW);
    rTexture* t = r ? r->as<rTexture>() : nullptr;
    if (r && !t) r->release();
    return t;
}

}  // namespace

// ---- rSky ----

f32 rSky::defaultRayleighCoefficient() {
    // Integrates exp(-h / 25) over heights 0 to 100, the default scale height and atmosphere
    // height, which gives about 24.54. Solving exp(-4 pi k x 24.54) = 0.75 for k then gives about
    // 0.000933. The two defaults are repeated here as numbers, so changing them in the class does
    // not change this result.
    const f32 e = static_cast<f32>(std::exp(-0.04));
    const f32 column = (std::pow(e, 100.0f) - 1.0f) / std::log(e);
    return std::log(0.75f) * (-1.0f / (4.0f * kVxPi * column));
}

rSky::rSky() : mRayleighCoefficient(defaultRayleighCoefficient()) { mAttr = 16; }

rSky::~rSky() { releaseTextures(); }

void rSky::setTextures(rTexture* sun, rTexture* moon) {
    // The new references are taken before the old ones are dropped, so passing a texture already
    // held cannot free it in between.
    if (sun) sun->addRef();
    if (moon) moon->addRef();
    releaseTextures();
    mpSunTexture = sun;
    mpMoonTexture = moon;
}

void rSky::releaseTextures() {
    if (mpSunTexture) mpSunTexture->release();
    if (mpMoonTexture) mpMoonTexture->release();
    mpSunTexture = mpMoonTexture = nullptr;
}

VxVector4 rSky::getRayleighCoefficients() const {
    // The third wavelength is the reference and its ratio is 1. With the defaults it gets 0.01 /
    // 0.000933, about 10.7; the second, 570 / 475 = 1.2 times as long, gets 1.2^4 = 2.07 times
    // that, about 22.2.
    const f32 ref = mWaveLength.z;
    auto channel = [&](f32 lambda) {
        const f64 ratio = std::pow(static_cast<f64>(lambda) / static_cast<f64>(ref), -4.0);
        return static_cast<f32>(0.01 / (ratio * static_cast<f64>(mRayleighCoefficient)));
    };
    return {channel(mWaveLength.x), channel(mWaveLength.y), channel(mWaveLength.z), 0.0f};
}

bool rSky::load(VxStream* stream) {
    // The plain assignments of the new textures at the end rely on both pointers being null from
    // here on; otherwise the old references would leak.
    releaseTextures();
    std::vector<u8> bytes;
    if (!readWholeStream(stream, &bytes, kMaxFileSize)) {
        skyRefuse("sky", mPath, "unreadable or too large");
        return false;
    }
    Cursor c(bytes);
    if (c.u32le() != kMagic || c.u32le() != kVersion || !c.ok()) {
        skyRefuse("sky", mPath, "not a sky file of version 6");
        return false;
    }
    // Read into a copy, kept only when the whole file was there.
    struct Fields {
        VxVector4 sunRadiance, waveLength, nightAmbient, starry[4], moonRadiance;
        f32 f[24];
        u32 reverse, season;
        std::string sunPath, moonPath;
    } v;
    v.sunRadiance = c.vec4();
    v.f[0] = c.f32le();  // Rayleigh
    v.waveLength = c.vec4();
    v.nightAmbient = c.vec4();
    v.f[1] = c.f32le();  // axial tilt
    v.reverse = c.u32le();
    v.season = c.u32le();
    for (u32 i = 2; i < 13; ++i) v.f[i] = c.f32le();  // latitude .. sun distance
    v.sunPath = c.path(kMaxPath);
    for (VxVector4& k : v.starry) k = c.vec4();
    for (u32 i = 14; i < 19; ++i) v.f[i] = c.f32le();  // gradients, moon phase, inclination, node
    v.moonRadiance = c.vec4();
    for (u32 i = 19; i < 24; ++i) v.f[i] = c.f32le();  // moon draw scale .. halo scale
    v.moonPath = c.path(kMaxPath);
    // One check covers all the reads above. Bytes left over after the moon path are not looked at.
    if (!c.ok()) {
        skyRefuse("sky", mPath, "ends before its last field");
        return false;
    }
    mSunRadiance = v.sunRadiance;
    mRayleighCoefficient = v.f[0];
    mWaveLength = v.waveLength;
    mNightAmbientColor = v.nightAmbient;
    mAxialTilt = v.f[1];
    mReverseRotation = v.reverse;
    mSeasonAngle = v.season;
    // The order is that of the file and of the list in save: entry 0 takes v.f[2], the latitude,
    // and entry 10 takes v.f[12], the sun distance.
    f32* const middle[11] = {&mLatitude,   &mSunDrawScale,   &mEarthRadius,  &mAtmosphereHeight, &mRayleighScaleHeight,
                             &mMieHeight,  &mMieScaleHeight, &mScatterScale, &mSunSizeFactor,    &mSunDiameter,
                             &mSunDistance};
    for (u32 i = 0; i < 11; ++i) *middle[i] = v.f[2 + i];
    for (u32 i = 0; i < 4; ++i) mStarrySkyColor[i] = v.starry[i];
    mStarrySkyGradient0 = v.f[14];
    mStarrySkyGradient1 = v.f[15];
    mMoonPhaseOffset = v.f[16];
    mMoonInclination = v.f[17];
    mMoonNodeAngle = v.f[18];
    mMoonRadiance = v.moonRadiance;
    mMoonDrawScale = v.f[19];
    mMoonSizeFactor = v.f[20];
    mMoonRadius = v.f[21];
    mMoonDistance = v.f[22];
    mMoonHaloScale = v.f[23];
    // A texture that cannot be had leaves its pointer null and the load still succeeds.
    mpSunTexture = loadTexture(v.sunPath);
    mpMoonTexture = loadTexture(v.moonPath);
    return true;
}

bool rSky::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out;
    put32(out, kMagic);
    put32(out, kVersion);
    putV(out, mSunRadiance);
    skyPutF(out, mRayleighCoefficient);
    putV(out, mWaveLength);
    putV(out, mNightAmbientColor);
    skyPutF(out, mAxialTilt);
    put32(out, mReverseRotation);
    put32(out, mSeasonAngle);
    for (f32 f : {mLatitude, mSunDrawScale, mEarthRadius, mAtmosphereHeight, mRayleighScaleHeight, mMieHeight,
                  mMieScaleHeight, mScatterScale, mSunSizeFactor, mSunDiameter, mSunDistance})
        skyPutF(out, f);
    putPath(out, mpSunTexture);
    for (const VxVector4& k : mStarrySkyColor) putV(out, k);
    for (f32 f : {mStarrySkyGradient0, mStarrySkyGradient1, mMoonPhaseOffset, mMoonInclination, mMoonNodeAngle})
        skyPutF(out, f);
    putV(out, mMoonRadiance);
    // The draw scale comes first in the file, although the class declares it after the distance.
    for (f32 f : {mMoonDrawScale, mMoonSizeFactor, mMoonRadius, mMoonDistance, mMoonHaloScale}) skyPutF(out, f);
    putPath(out, mpMoonTexture);
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}

// ---- rStarCatalog ----

rStarCatalog::rStarCatalog() { mAttr = 16; }

rStarCatalog::~rStarCatalog() { freeStars(); }

void rStarCatalog::freeStars() {
    // Pointer and count are reset together, since getStar and save trust the count.
    delete[] mpStars;
    mpStars = nullptr;
    mCount = 0;
}

void rStarCatalog::setStars(const Star* stars, u32 count) {
    // The old records go first, so the source must not be this catalogue's own array. If the
    // allocation fails, the catalogue stays empty.
    freeStars();
    if (!count) return;
    mpStars = new (std::nothrow) Star[count];
    if (!mpStars) return;
    std::memcpy(mpStars, stars, static_cast<size_t>(count) * sizeof(Star));
    mCount = count;
}

bool rStarCatalog::load(VxStream* stream) {
    freeStars();
    std::vector<u8> bytes;
    if (!readWholeStream(stream, &bytes, kMaxFileSize)) {
        skyRefuse("star catalogue", mPath, "unreadable or too large");
        return false;
    }
    if (bytes.size() < kHeaderSize || readLE32(bytes.data()) != kMagic || readLE32(bytes.data() + 4) != kVersion) {
        skyRefuse("star catalogue", mPath, "not a star catalogue of version 0");
        return false;
    }
    // Dividing the bytes by the record size avoids a product that could overflow. A 44-byte file
    // has room for (44 - 12) / 16 = 2 records, so a count of 3 is refused.
    const u32 count = readLE32(bytes.data() + 8);
    // The count is checked against the bytes there before anything is taken.
    if ((bytes.size() - kHeaderSize) / kRecordSize < count) {
        skyRefuse("star catalogue", mPath, "fewer records than the count");
        return false;
    }
    // An empty catalogue is valid and keeps a null array.
    if (count == 0) return true;
    auto* stars = new (std::nothrow) Star[count];
    if (!stars) {
        skyRefuse("star catalogue", mPath, "no memory for the records");
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        const u8* r = bytes.data() + kHeaderSize + static_cast<size_t>(i) * kRecordSize;
        stars[i] = {readLEF32(r), readLEF32(r + 4), readLEF32(r + 8), readLEF32(r + 12)};
    }
    mpStars = stars;
    mCount = count;
    return true;
}

bool rStarCatalog::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out;
    put32(out, kMagic);
    put32(out, kVersion);
    put32(out, mCount);
    for (u32 i = 0; i < mCount; ++i) {
        const Star& s = mpStars[i];
        skyPutF(out, s.mRightAscension), skyPutF(out, s.mDeclination), skyPutF(out, s.mTemperature),
            skyPutF(out, s.mLuminance);
    }
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}
