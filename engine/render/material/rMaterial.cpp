#include "engine/render/material/rMaterial.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/VxCrc.h"
#include "engine/core/VxStream.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE(rMaterial, cResource, 0);

namespace {

u32 word(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

bool fits(u64 offset, u64 size, u64 total) { return offset <= total && size <= total - offset; }

}  // namespace

rMaterial::rMaterial() { mAttr = ATTR_NATIVE; }

rMaterial::~rMaterial() { unload(); }

nDraw::Material* rMaterial::getDefaultMaterial() {
    sShader2* shader = sShader2::getInstance();
    return shader ? shader->getNullMaterial() : nullptr;
}

void rMaterial::unload() {
    if (mppMaterials) {
        for (u32 i = 0; i < mMaterialNum; ++i)
            if (mppMaterials[i]) mppMaterials[i]->release();
        vxObjectFree(&DTI, mppMaterials);
        mppMaterials = nullptr;
    }
    if (mpImage) vxObjectFree(&DTI, mpImage);
    mpImage = nullptr;
    mImageSize = mMaterialNum = mTextureNum = mMaterialTable = 0;
}

bool rMaterial::load(VxStream* stream) {
    unload();
    if (!stream) return false;
    u32 size = stream->getSize();
    auto refuse = [&](const char* what) {
        std::fprintf(stderr, "material file %s: %s\n", mPath, what);
        unload();
        return false;
    };
    if (size < kHeaderSize) return refuse("too short");
    mpImage = static_cast<u8*>(vxObjectTryAlloc(&DTI, size, 16));
    if (!mpImage) return refuse("out of memory");
    mImageSize = size;
    const bool complete = stream->readFull(mpImage, size);
    if (!complete) return refuse("short read");
    if (std::memcmp(mpImage, "MRL", 4) != 0) return refuse("not a material file");
    if (word(mpImage + 4) != kVersion) return refuse("unknown version");
    u32 materials = word(mpImage + 8), textures = word(mpImage + 12);
    u32 textureTable = word(mpImage + 20), materialTable = word(mpImage + 24);
    if (textures != 0 && !fits(textureTable, u64{textures} * kTextureRecordSize, size))
        return refuse("texture table past the end");
    if (materials != 0 && !fits(materialTable, u64{materials} * kMaterialRecordSize, size))
        return refuse("material table past the end");
    mMaterialNum = materials;
    mTextureNum = textures;
    mMaterialTable = materialTable;
    if (materials != 0) {
        mppMaterials = static_cast<nDraw::Material**>(vxObjectTryAlloc(&DTI, sizeof(void*) * materials, 16));
        if (!mppMaterials) return refuse("out of memory");
        std::memset(mppMaterials, 0, sizeof(void*) * materials);
    }
    return true;
}

bool rMaterial::postLoad() {
    for (u32 i = 0; i < mMaterialNum; ++i) {
        const u8* rec = mpImage + mMaterialTable + u64{i} * kMaterialRecordSize;
        auto* m = new nDraw::Material();
        m->mNameKey = word(rec + 4);
        m->ID = (word(rec + 24) >> 21) & 0xffu;
        mppMaterials[i] = m;
    }
    return true;
}

nDraw::Material* rMaterial::getMaterial(u32 n) const {
    return mppMaterials && n < mMaterialNum ? mppMaterials[n] : nullptr;
}

nDraw::Material* rMaterial::findMaterial(const char* name) const {
    if (mppMaterials && name) {
        u32 key = crc32(name, 0xffffffffu);
        for (u32 i = 0; i < mMaterialNum; ++i)
            if (mppMaterials[i] && mppMaterials[i]->mNameKey == key) return mppMaterials[i];
    }
    return getDefaultMaterial();
}

bool rMaterialWriter::build(std::vector<u8>* out) const {
    u32 count = static_cast<u32>(mNames.size());
    out->assign(rMaterial::kHeaderSize + 4 + size_t{count} * rMaterial::kMaterialRecordSize, 0);
    auto put = [&](size_t at, u32 v) { std::memcpy(out->data() + at, &v, 4); };
    std::memcpy(out->data(), "MRL", 4);
    put(4, rMaterial::kVersion);
    put(8, count);
    u32 table = rMaterial::kHeaderSize + 4;  // records on a 16-byte boundary
    put(24, count ? table : 0);
    for (u32 i = 0; i < count; ++i) {
        size_t rec = table + size_t{i} * rMaterial::kMaterialRecordSize;
        if (mNames[i].id > 0xff) return false;
        put(rec, nDraw::Material::DTI.getId());
        put(rec + 4, crc32(mNames[i].name, 0xffffffffu));
        put(rec + 24, mNames[i].id << 21);
    }
    return true;
}
