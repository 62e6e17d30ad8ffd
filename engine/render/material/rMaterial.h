#pragma once
// The materials of one model, loaded from the "mrl" file at the model's own
// resource path. The file is read whole and kept as read: every table,
// parameter block and animation block is checked against the image and
// reached through offsets into it, never by rewriting the image. The load
// reads the textures the file names and generates its curve textures; the
// post-load makes one material object per record, which the model finds by
// name. Loading runs on one thread; lookups may come from any thread once
// loaded.

#include <string>
#include <vector>

#include "engine/core/cResource.h"

namespace nDraw {
class Material;
class Texture;
}  // namespace nDraw

class rMaterial : public cResource {
    VX_DTI_DECLARE(rMaterial)

public:
    static constexpr u32 kVersion = 34;
    static constexpr u32 kHeaderSize = 28;
    static constexpr u32 kTextureRecordSize = 76;
    static constexpr u32 kMaterialRecordSize = 60;
    static constexpr u32 kParameterRecordSize = 12;
    static constexpr u32 kCurveTableSize = 512;
    static constexpr u32 kCurveFormat = 14;  // R32_FLOAT
    static constexpr u32 kMaxListedObjects = 256;

    rMaterial();
    ~rMaterial() override;

    const char* getExtension() const override { return "mrl"; }
    bool load(VxStream* stream) override;
    bool postLoad() override;
    void unload() override;

    u32 getMaterialCount() const { return mMaterialNum; }
    u32 getTextureCount() const { return mTextureNum; }
    // Material n, null beyond the count or before the post-load.
    nDraw::Material* getMaterial(u32 n) const;
    // The material whose name has the same CRC-32, the first in file order;
    // the default material when none has it or nothing is loaded. No
    // reference is added.
    nDraw::Material* findMaterial(const char* name) const;
    // Texture record n: the loaded texture resource, or the generated texture.
    cResource* getTextureResource(u32 n) const { return n < mTextureNum ? mpTextures[n].mpResource : nullptr; }
    nDraw::Texture* getGeneratedTexture(u32 n) const { return n < mTextureNum ? mpTextures[n].mpGenerated : nullptr; }
    // The device texture of 1-based texture index `index`, or null.
    nDraw::Texture* getTextureByIndex(u32 index) const;
    // The image as read and the offset of material n's animation block (0
    // when it has none; checked by the load).
    const u8* getImage() const { return mpImage; }
    u32 getImageSize() const { return mImageSize; }
    u32 getAnimationOffset(u32 n) const;

    // Fills the 512-float table from a 64-byte curve block (the record from
    // its offset 12): c samples of the curve, then c forward differences, c
    // = width / 2. Other formats than R32_FLOAT leave the table zeroed.
    // False for blocks the device could not read inside the table: a width
    // of 0 or above 512, or levels (0: the whole chain) whose texels
    // together pass 512 or that the width does not have.
    static bool generateCurveTexture(f32* table, const u8* curveBlock);

    // Checks an animation block at `offset` of the image: track sets, their
    // listed objects, tracks and keys inside the image, texture-switch keys
    // inside the texture count. A track offset of 0 is no track.
    static bool checkAnimationBlock(const u8* image, u32 size, u32 offset, u32 textureNum);

    // The shader system's null material, which stands in for names no file
    // holds; null while there is no shader system.
    static nDraw::Material* getDefaultMaterial();

private:
    struct TextureSlot {
        cResource* mpResource;
        nDraw::Texture* mpGenerated;
    };
    bool makeMaterial(u32 n);

    u8* mpImage = nullptr;
    u32 mImageSize = 0;
    u32 mMaterialNum = 0;
    u32 mTextureNum = 0;
    u32 mMaterialTable = 0;
    TextureSlot* mpTextures = nullptr;
    nDraw::Material** mppMaterials = nullptr;
};

// Writes material files: the model content tool and the tests build them
// with it. Shader objects are given by name and stored as name hashes.
class rMaterialWriter {
public:
    struct Parameter {
        u32 mKind = 0;
        std::string mObject;  // the bound shader object
        u32 mValue = 0;  // kind 1: data offset in the block; kind 3: texture index
        std::string mValueObject;  // kinds 0, 2, 4: the named object
        std::vector<u32> mData;  // kind 1: constant data (placed when mValue is 0)
    };
    struct Material {
        std::string mName;
        u32 mClassId = 0;  // 0: nDraw::Material
        u32 mId = 0;
        std::string mBlend = "BSColourMaskAll";
        std::string mDepthStencil = "DSFixed423";
        std::string mRasterizer = "RSFixed432";
        u32 mWordA = 0;  // bits 12-31 (count and ID are filled in)
        u32 mWordB = 0;
        f32 mBlendFactor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::vector<Parameter> mParameters;
        std::vector<u8> mAnimation;  // an animation block as it stands in the file
    };
    struct Texture {
        u32 mClassId = 0;  // 0: a curve texture
        std::string mPath;
        u32 mCurveType = 0;
        u32 mFormat = 14;
        s32 mWidth = 256;
        u32 mLevels = 1;
        f32 mMin = 0.0f, mMax = 1.0f, mP = 0.0f;
        u16 mKeyX[8] = {}, mKeyY[8] = {};
    };

    struct Track {
        std::string mTarget;
        u32 mKind = 0;
        u32 mMode = 1;
        bool mDisabled = false;
        u32 mSelector = 0;
        u32 mKeyCount = 0;
        std::vector<u32> mKeys;  // the key words as they stand in the file
    };
    struct TrackSet {
        std::string mName;
        u32 mLength = 60;
        bool mLoop = false;
        bool mAutoPlay = false;
        std::vector<std::string> mListed;
        std::vector<Track> mTracks;
    };
    // An animation block for Material::mAnimation.
    static std::vector<u8> animationBlock(const std::vector<TrackSet>& sets);

    u32 mStamp = 0;
    std::vector<Material> mMaterials;
    std::vector<Texture> mTextures;

    void add(const char* name, u32 id = 0) {
        Material m;
        m.mName = name;
        m.mId = id;
        mMaterials.push_back(m);
    }
    // The file's name hash of a shader object name: its 20-bit CRC in bits
    // 12-31.
    static u32 nameHash(const std::string& name);
    bool build(std::vector<u8>* out) const;
};
