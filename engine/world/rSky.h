#pragma once
// The settings of one sky ("sky"): planet and atmosphere sizes, the light
// wavelengths and the Rayleigh scattering strength, the observer's latitude
// and season, the sun and moon geometry, colours and textures, and the
// colours of the starry sky. The sky unit reads them.
//
// File (little-endian, version 6): magic "SKY ", version, the sun and
// atmosphere fields, the sun texture's path (zero-terminated), the starry
// sky and moon fields, the moon texture's path. A file of another magic or
// version, or one that ends early, is refused; the fields keep their values
// and only the two texture references are dropped. Paths resolve to
// textures at once (none when they name nothing loadable). One thread.

#include <string>

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rTexture;

class rSky : public cResource {
    VX_DTI_DECLARE(rSky)

public:
    static constexpr u32 kMagic = 0x20594B53;  // "SKY "
    static constexpr u32 kVersion = 6;
    // Characters of a path that are kept; the rest is skipped.
    static constexpr u32 kMaxPath = 258;
    static constexpr u32 kMaxFileSize = 0x10000;

    rSky();
    ~rSky() override;

    const char* getExtension() const override { return "sky"; }
    bool load(VxStream* stream) override;
    // False only when the stream refuses the bytes.
    bool save(VxStream* stream) override;

    // Per channel 0.01 / ((lambda_c / lambda_3)^-4 x mRayleighCoefficient);
    // w 0.
    VxVector4 getRayleighCoefficients() const;
    // The default Rayleigh strength: a vertical transmittance of 0.75
    // through the default atmosphere.
    static f32 defaultRayleighCoefficient();

    rTexture* getSunTexture() const { return mpSunTexture; }
    rTexture* getMoonTexture() const { return mpMoonTexture; }
    // Takes references to the two textures (either may be null) in place of
    // the current ones.
    void setTextures(rTexture* sun, rTexture* moon);

    VxVector4 mSunRadiance{14.0f, 14.0f, 14.0f, 0.0f};
    VxVector4 mNightAmbientColor{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mWaveLength{650.0f, 570.0f, 475.0f, 0.0f};
    f32 mRayleighCoefficient;
    f32 mAxialTilt = 23.4f;
    u32 mReverseRotation = 0;
    u32 mSeasonAngle = 0;
    f32 mLatitude = 34.6f;
    f32 mSunDrawScale = 1.0f;
    f32 mEarthRadius = 6367.0f;
    f32 mAtmosphereHeight = 100.0f;
    f32 mRayleighScaleHeight = 25.0f;
    f32 mMieHeight = 10.0f;
    f32 mMieScaleHeight = 2.5f;
    f32 mScatterScale = 2.5f;
    f32 mSunSizeFactor = 0.1f;
    f32 mSunDiameter = 1392000.0f;
    f32 mSunDistance = 149597872.0f;
    VxVector4 mStarrySkyColor[4] = {};
    f32 mStarrySkyGradient0 = 0.8660254f;
    f32 mStarrySkyGradient1 = 0.5f;
    f32 mMoonPhaseOffset = 0.0f;
    f32 mMoonInclination = 5.1454f;
    f32 mMoonNodeAngle = 0.0f;
    f32 mMoonSizeFactor = 0.1f;
    f32 mMoonRadius = 1737.15f;
    f32 mMoonDistance = 384400.0f;
    f32 mMoonDrawScale = 1.0f;
    VxVector4 mMoonRadiance{1.0f, 1.0f, 1.0f, 0.0f};
    f32 mMoonHaloScale = 0.01f;

private:
    void releaseTextures();

    rTexture* mpSunTexture = nullptr;
    rTexture* mpMoonTexture = nullptr;
};

// A list of stars for the star field ("stc"): per star its right ascension
// and declination (radians), colour temperature (kelvin) and luminance.
//
// File (little-endian): magic "STAR", u32 version 0, u32 count, then the
// 16-byte records. Loading empties the catalogue first; another magic or
// version, or fewer records than the count, leave it empty. One thread.
class rStarCatalog : public cResource {
    VX_DTI_DECLARE(rStarCatalog)

public:
    static constexpr u32 kMagic = 0x52415453;  // "STAR"
    static constexpr u32 kVersion = 0;
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 kRecordSize = 16;
    static constexpr u32 kMaxFileSize = 0x4000000;

    struct alignas(16) Star {
        f32 mRightAscension;
        f32 mDeclination;
        f32 mTemperature;
        f32 mLuminance;
    };

    rStarCatalog();
    ~rStarCatalog() override;

    const char* getExtension() const override { return "stc"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    u32 getCount() const { return mCount; }
    // No bound check: callers stay below the count.
    const Star& getStar(u32 i) const { return mpStars[i]; }
    // Replaces the records (for writers of catalogues).
    void setStars(const Star* stars, u32 count);

private:
    void freeStars();

    u32 mCount = 0;
    Star* mpStars = nullptr;
};
