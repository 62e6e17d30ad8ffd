#pragma once
// Collision object resource ("obc"): an object's collision as a list of
// parts, each a bounding box with a list of primitive shapes (spheres,
// capsules, boxes, oriented boxes, triangles) and one value word per shape,
// plus a table of 32-byte records the parts share. Loaded once and kept
// until the resource is destroyed. One thread at a time.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"
#include "engine/math/VxShape.h"

class VxGeometry;
class VxStreamReader;

class rCollisionObj : public cResource {
    VX_DTI_DECLARE(rCollisionObj)

public:
    static constexpr u32 kVersion = 0x77b15dd8u;
    static constexpr u32 kRecordSize = 32;

    class cPartsData : public VxObject {
        VX_DTI_DECLARE(cPartsData)

    public:
        cPartsData() { mShapes.mAutoDelete = true; }
        ~cPartsData() override { clear(); }
        cPartsData(const cPartsData&) = delete;
        cPartsData& operator=(const cPartsData&) = delete;

        // Deletes the shapes and frees the value words.
        void clear();
        // False at the end of the data or at a shape type the format has no
        // class for.
        bool readPart(VxStreamReader& reader);
        void writePart(std::vector<u8>& out) const;

        u32 getShapeNum() const { return mShapes.getLength(); }
        const VxGeometry* getShape(u32 index) const;

        u32 mPartWord = 0;
        VxAABB mBounds{};
        VxArray mShapes;
        std::vector<u32> mShapeValues;
    };

    rCollisionObj();

    // "mMagic", "mVersion", "mPartsNum", then the resource's own.
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "obc"; }
    // False for another version or a file that ends early or holds a shape
    // the format does not know; the resource then has no parts.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    bool read(VxStreamReader& reader);
    // The file's bytes; only the two header words when the version is wrong
    // (and then false).
    bool write(std::vector<u8>& out) const;

    u32 getPartsNum() const { return mPartsNum; }
    const cPartsData* getPart(u32 index) const { return index < mParts.size() ? mParts[index].get() : nullptr; }
    u32 getRecordCount() const { return static_cast<u32>(mRecords.size()); }
    const u8* getRecord(u32 index) const { return index < mRecords.size() ? mRecords[index].data() : nullptr; }

    u32 mMagic = 0;
    u32 mVersion = 0;
    u32 mPartsNum = 0;

private:
    std::vector<std::unique_ptr<cPartsData>> mParts;
    std::vector<std::array<u8, kRecordSize>> mRecords;
};
