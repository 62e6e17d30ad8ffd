#pragma once
// Collision ground as a regular grid of vertex heights over the X-Z plane
// ("sbch" file), cut into quads of two triangles each. A packed grid lists
// for every cell the quad that covers it; a quad spanning many cells
// reports itself once per query through its stamp table.
//
// The loader checks the whole file: every quad's corners lie on the
// height grid, its attribute indices name records, and the grid names
// quads; a file with any fault is refused and the resource stays empty.

#include <memory>
#include <vector>

#include "engine/collision/cGridCollision.h"
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/core/cResource.h"

class rCollisionHeightField : public cResource {
    VX_DTI_DECLARE(rCollisionHeightField)

public:
    static constexpr u32 kMagic = 0x48434253;  // "SBCH"
    static constexpr u32 kVersion = 0x77cf9564;
    static constexpr u32 kQuadSize = 69;
    static constexpr u32 kAttributeSize = 32;

    struct Quad {
        VxVector4 mNormal[2]{};
        u16 mAttribute[2] = {0, 0};
        u8 mPresent[2] = {1, 1};
        u8 mSharedAttribute = 0;
        u8 mReserved = 0;
        cGridCollision::GridItem mItem;  // bounds, tag and stamps
        s16 mX0 = 0, mZ0 = 0, mX1 = 0, mZ1 = 0;
        u8 mDiagonal = 0;  // 0: split from (x0, z0) to (x1, z1); 1: from (x0, z1) to (x1, z0)
    };
    struct Attribute {
        u8 mBytes[kAttributeSize];
        u32 getWord() const;
    };

    // (userData, x, z, quad, context, stamp) once per quad and query.
    using QuadCallback = cGridCollision::ItemCallback;

    rCollisionHeightField() { mAttr = 18; }
    ~rCollisionHeightField() override = default;

    const char* getExtension() const override { return "sbch"; }
    bool load(VxStream* stream) override;
    // The file as loaded; false without data.
    bool save(VxStream* stream) override;
    void unload() override { clearData(); }
    // Drops the grid, quads, attributes and heights (the resource's own
    // reference count is cResource::release's).
    void clearData();

    // The bytes of the file (empty without data).
    std::vector<u8> write() const;

    u32 getQuadCount() const { return static_cast<u32>(mQuads.size()); }
    const Quad* getQuad(u32 index) const { return index < mQuads.size() ? &mQuads[index] : nullptr; }
    // The quad listed first in cell (x, z); -1 when the cell lists none.
    s32 getCellQuad(u32 x, u32 z) const;
    // Triangle 0 or 1 of the quad (w 0); false for a quad or triangle
    // number past the tables.
    bool getTriangle(VxVector4 out[3], u32 quad, u32 triangle) const;
    // The four corners of the quad (w 0) and both of its triangles, as
    // getTriangle gives them; false for a quad past the table.
    bool getQuadTriangles(VxVector4 out0[3], VxVector4 out1[3], VxVector4& corner00, VxVector4& corner01,
                          VxVector4& corner10, VxVector4& corner11, u32 quad) const;
    // The stored normal of a triangle of the quad of cell (x, z); zero when
    // the cell lists no quad or the triangle number is past 1.
    VxVector4 getNormal(u32 x, u32 z, u32 triangle) const;
    // The attribute record of a triangle of the quad of cell (x, z), or null.
    const Attribute* getAttribute(u32 x, u32 z, u32 triangle) const;
    u32 getAttributeWord(u32 x, u32 z, u32 triangle) const;
    const cGridCollision* getGrid() const { return mpGrid.get(); }

    // Every quad of the cells the shape touches, once per query.
    int query(const VxGeometry* shape, void* userData, QuadCallback callback, void* context, s32 threadSlot = -1) const;

private:
    struct Visit;
    VxVector4 vertex(s32 x, s32 z) const;

    u32 mMagic = 0;
    u32 mVersion = 0;
    std::unique_ptr<cGridCollision> mpGrid;
    mutable std::vector<Quad> mQuads;  // stamp tables change during queries
    std::vector<Attribute> mAttributes;
    std::vector<f32> mHeights;
};

namespace sCollision {

// The collision system's registered height fields; an entry's position is
// the height-field index that hit records carry.
class cSbcHeightField {
public:
    struct cHeightField {
        ~cHeightField();
        u8 mEnabled = 1;
        nCollision::cScrCommonFilter mFilter;
        rCollisionHeightField* mpResource = nullptr;  // one reference held
    };

    // Appends an entry holding a reference to the resource; its index.
    s32 add(rCollisionHeightField* resource, u32 scrType, u8 groupIndex);
    u32 getNum() const { return static_cast<u32>(mEntries.size()); }
    cHeightField* get(s32 index) const {
        return index >= 0 && static_cast<u32>(index) < mEntries.size() ? mEntries[static_cast<u32>(index)].get()
                                                                       : nullptr;
    }
    void clear() { mEntries.clear(); }

private:
    std::vector<std::unique_ptr<cHeightField>> mEntries;
};

}  // namespace sCollision
