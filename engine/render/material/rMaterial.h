#pragma once
// The materials of one model, loaded from the "mrl" file at the model's own
// resource path. The file is read whole and checked; the post-load step
// makes one material object per record, which the model finds by name.
// Loading runs on one thread; lookups may come from any thread once loaded.
//
// So far this reads the header and the material records (name key and
// material ID); texture records are checked to lie in the file but not
// loaded, and parameter and animation blocks are not interpreted.

#include <vector>

#include "engine/core/cResource.h"

namespace nDraw {
class Material;
}

class rMaterial : public cResource {
    VX_DTI_DECLARE(rMaterial)

public:
    static constexpr u32 kVersion = 34;
    static constexpr u32 kHeaderSize = 28;
    static constexpr u32 kTextureRecordSize = 76;
    static constexpr u32 kMaterialRecordSize = 60;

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

    // The shader system's null material, which stands in for names no file
    // holds; null while there is no shader system.
    static nDraw::Material* getDefaultMaterial();

private:
    u8* mpImage = nullptr;
    u32 mImageSize = 0;
    u32 mMaterialNum = 0;
    u32 mTextureNum = 0;
    u32 mMaterialTable = 0;
    nDraw::Material** mppMaterials = nullptr;
};

// Builds the least material file: material records with their names and
// IDs, no textures, parameters or animations.
class rMaterialWriter {
public:
    void add(const char* name, u32 id = 0) { mNames.push_back({name, id}); }
    bool build(std::vector<u8>* out) const;

private:
    struct Entry {
        const char* name;
        u32 id;
    };
    std::vector<Entry> mNames;
};
