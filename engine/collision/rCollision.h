#pragma once
// A collision mesh ("sbc" file): triangles grouped into parts, each part
// with its own spatial index over its primitives (one or two triangles),
// and one index over the parts. Read-only once loaded; the registered
// collision objects of the collision system hold it, and hit records point
// into its tables.
//
// The loader checks the whole file before the mesh takes it: every count,
// every index between the tables and every stored tree; a file with any
// fault is refused whole and the mesh stays empty.

#include <memory>
#include <vector>

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/cGridCollision.h"
#include "engine/core/cResource.h"

class VxStreamReader;

class rCollision : public cResource {
    VX_DTI_DECLARE(rCollision)

public:
    static constexpr u32 kVersionDay = 20111206;  // accepted versions: this times 100 plus 0..99
    static constexpr u32 kHeaderSize = 80;
    static constexpr u32 kPartSize = 80;
    static constexpr u32 kTriangleSize = 32;
    static constexpr u32 kVertexSize = 16;
    static constexpr u32 kAttributeSize = 32;
    static constexpr u32 kPrimitiveSize = 10;
    static constexpr u16 kNoTriangle = 0xFFFF;

    // Structure kinds of the top level and of the parts.
    enum Structure : u32 { STRUCTURE_TREE = 0, STRUCTURE_TREE_ALT = 1, STRUCTURE_GRID = 2 };

    struct Header {
        u32 mMagic = 0;
        u32 mVersion = 0;
        u32 mTopKind = 0;
        u32 mPartKind = 0;
        u16 mPartCount = 0;
        u16 mAttributeCount = 0;
        u32 mPrimitiveCount = 0;
        u32 mTriangleCount = 0;
        u32 mVertexCount = 0;
        u32 mReserved = 0;
        VxAABB mBounds{};
    };
    struct Part {
        VxAABB mBox;
        u32 mFirstPrimitive;
        u16 mPrimitiveCount;
        u16 mId;  // the part's identifier, shared by parts that move together
        u32 mFirstTriangle;
        u32 mFirstVertex;
        cBVHCollision* mpTree;  // the part's index: a stored tree,
        cGridCollision* mpGrid;  // or a grid over its primitives' items, or neither
    };
    struct Triangle {
        VxVector4 mNormal;  // w 0
        u16 mVertex[3];  // from the part's first vertex
        u16 mAttribute;  // into the attribute table
    };
    struct Attribute {
        u32 mWord;  // the collision attribute bits of a face
    };
    struct Primitive {
        u16 mTriangle[2];  // from the part's first triangle; the second may be kNoTriangle
        u16 mAttribute;
    };

    rCollision();
    ~rCollision() override;

    const char* getExtension() const override { return "sbc"; }
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return false; }
    void unload() override { clearData(); }

    bool read(VxStreamReader& reader);
    // Empties the mesh; it can be loaded again.
    void clearData();

    // Which parts may touch the shape (callback with part numbers), and
    // which primitives of one part (part-relative primitive numbers).
    int queryPartsFirst(const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                        const void* query) const;
    int queryParts(const VxGeometry* shape, void* context, cBVHCollision::Callback callback, const void* query) const;
    int queryPartFirst(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                       const void* query) const;
    int queryPart(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                  const void* query) const;
    // The same on the walk stacks of the thread slot the caller's query
    // record carries (the forms above take the calling thread's).
    int queryPartsFirst(const VxGeometry* shape, void* context, cBVHCollision::Callback callback, const void* query,
                        s32 slot) const;
    int queryParts(const VxGeometry* shape, void* context, cBVHCollision::Callback callback, const void* query,
                   s32 slot) const;
    int queryPartFirst(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback,
                       const void* query, s32 slot) const;
    int queryPart(u32 part, const VxGeometry* shape, void* context, cBVHCollision::Callback callback, const void* query,
                  s32 slot) const;

    const Header& getHeader() const { return mHeader; }
    u32 getPartCount() const { return static_cast<u32>(mParts.size()); }
    const Part* getPart(u32 i) const { return i < mParts.size() ? &mParts[i] : nullptr; }
    const Triangle* getTriangles() const { return mTriangles.data(); }
    const VxVector4* getVertices() const { return mVertices.data(); }
    const Attribute* getAttributes() const { return mAttributes.data(); }
    const Primitive* getPrimitives() const { return mPrimitives.data(); }
    u32 getTriangleCount() const { return static_cast<u32>(mTriangles.size()); }
    u32 getVertexCount() const { return static_cast<u32>(mVertices.size()); }
    u32 getAttributeCount() const { return static_cast<u32>(mAttributes.size()); }
    u32 getPrimitiveCount() const { return static_cast<u32>(mPrimitives.size()); }
    const cBVHCollision* getTopTree() const { return mpTopTree.get(); }
    const cGridCollision* getTopGrid() const { return mpTopGrid.get(); }

    // The face of primitive prim of part: its triangles' records (the
    // second may be null).
    bool getPrimitiveTriangles(u32 part, u32 prim, const Triangle** first, const Triangle** second) const;

    static constexpr u32 kGridItemSize = 28;

private:
    using GridItems = std::vector<cGridCollision::GridItem>;
    struct GridWalk;
    bool checkTables() const;
    // How far outside their leaves' boxes the hits on a part's faces can lie
    // (see cBVHCollision::getLeafReach).
    f32 measureLeafReach(u32 part) const;
    static bool readGridItems(VxStreamReader& reader, u32 count, GridItems& out);
    int queryGrid(const cGridCollision& grid, GridItems& items, const VxGeometry* shape, void* context,
                  cBVHCollision::Callback callback, const void* query, bool first, s32 slot) const;

    Header mHeader;
    std::vector<Part> mParts;
    std::vector<std::unique_ptr<cBVHCollision>> mPartTrees;
    std::unique_ptr<cBVHCollision> mpTopTree;
    std::vector<std::unique_ptr<cGridCollision>> mPartGrids;
    // The grid items of each grid part and of a grid top level; their
    // stamps change during queries, one entry per thread slot and depth.
    mutable std::vector<GridItems> mPartGridItems;
    std::unique_ptr<cGridCollision> mpTopGrid;
    mutable GridItems mTopGridItems;
    std::vector<Triangle> mTriangles;
    std::vector<VxVector4> mVertices;
    std::vector<Attribute> mAttributes;
    std::vector<Primitive> mPrimitives;
};
