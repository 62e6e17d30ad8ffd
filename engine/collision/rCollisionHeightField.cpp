/*
 * Loads a ground height field, writes it back in the same byte order, and answers lookups and
 * shape queries on it. Loading fills local tables and moves them into the members after the last
 * check, so the accessors index heights and attributes without testing again. Cell lookups go
 * through the grid to a quad number, and from there to the quad's normals and attribute records;
 * corner positions are computed from the grid bounds and the height table. Shape queries stamp the
 * quads they visit, even through const methods. The registry at the end holds one counted
 * reference per entry.
 */
#include "engine/collision/rCollisionHeightField.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/collision/CollisionBytes.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"

VX_DTI_DEFINE(rCollisionHeightField, cResource, 0);

using namespace nCollisionBytes;

// The word is the first four bytes of the record, little-endian; the other 28 are kept as read so
// that write can return them unchanged.
u32 rCollisionHeightField::Attribute::getWord() const { return readLE32(mBytes); }

void rCollisionHeightField::clearData() {
    mpGrid.reset();
    mQuads.clear();
    mAttributes.clear();
    mHeights.clear();
    mMagic = mVersion = 0;
}

bool rCollisionHeightField::load(VxStream* stream) {
    // Clearing comes first, so any failed load, even one with a null stream, leaves the resource
    // empty and not holding its former data.
    clearData();
    if (!stream) return false;
    VxStreamReader reader(stream, 4096);
    u8 h[20];
    if (!readExact(reader, h, sizeof h)) return false;
    if (readLE32(h) != kMagic || readLE32(h + 4) != kVersion) return false;
    const u32 quadCount = readLE32(h + 8), attributeCount = readLE32(h + 12), heightCount = readLE32(h + 16);
    auto grid = std::make_unique<cGridCollision>();
    // The grid lies between the header and the quads, so it has to be read here; it gets the quad
    // count because its items are quad numbers.
    if (!grid->read(reader, quadCount)) return false;
    // Quads, attributes and heights are taken as they arrive, so a file
    // that claims more than it holds fails at its end.
    std::vector<Quad> quads;
    for (u32 i = 0; i < quadCount; ++i) {
        u8 b[kQuadSize];
        if (!readExact(reader, b, kQuadSize)) return false;
        Quad q;
        // Small fields fill the fourth word of each vector: the attributes follow the first normal
        // at 12, the flags follow the second at 28, and the item id sits at 44 between the box
        // corners. The diagonal byte at 68 ends the 69-byte record.
        q.mNormal[0] = readVec3(b);
        q.mAttribute[0] = readLE16(b + 12);
        q.mAttribute[1] = readLE16(b + 14);
        q.mNormal[1] = readVec3(b + 16);
        q.mPresent[0] = b[28];
        q.mPresent[1] = b[29];
        q.mSharedAttribute = b[30];
        q.mReserved = b[31];
        q.mItem.mBox = {readVec3(b + 32), readVec3(b + 48)};
        q.mItem.mId = static_cast<s32>(readLE32(b + 44));
        q.mX0 = static_cast<s16>(readLE16(b + 60));
        q.mZ0 = static_cast<s16>(readLE16(b + 62));
        q.mX1 = static_cast<s16>(readLE16(b + 64));
        q.mZ1 = static_cast<s16>(readLE16(b + 66));
        q.mDiagonal = b[68];
        quads.push_back(q);
    }
    std::vector<Attribute> attributes;
    for (u32 i = 0; i < attributeCount; ++i) {
        Attribute a;
        if (!readExact(reader, a.mBytes, kAttributeSize)) return false;
        attributes.push_back(a);
    }
    std::vector<f32> heights;
    for (u32 i = 0; i < heightCount; ++i) {
        u8 b[4];
        if (!readExact(reader, b, 4)) return false;
        heights.push_back(readLEF32(b));
    }
    // Every quad's corners lie on the height grid and its attributes exist.
    const s32 nx = grid->getColumns(), nz = grid->getRows();
    // Vertices number one more than cells along each axis: 4 columns and 2 rows need 5 * 3 = 15
    // heights. The product is taken in 64 bits so that it cannot wrap to a small number; surplus
    // heights are accepted.
    if (u64{heightCount} < u64(nx + 1) * u64(nz + 1)) return false;
    for (const Quad& q : quads) {
        for (s16 x : {q.mX0, q.mX1})
            if (x < 0 || x > nx) return false;
        for (s16 z : {q.mZ0, q.mZ1})
            if (z < 0 || z > nz) return false;
        // Both indices must be valid even when the quad shares one record, and with an empty
        // attribute table any quad is refused.
        if (q.mAttribute[0] >= attributeCount || q.mAttribute[1] >= attributeCount) return false;
    }
    mMagic = kMagic;
    mVersion = kVersion;
    mpGrid = std::move(grid);
    mQuads = std::move(quads);
    mAttributes = std::move(attributes);
    mHeights = std::move(heights);
    return true;
}

// Field order and widths must mirror load exactly; a change to one needs the same change in the
// other.
std::vector<u8> rCollisionHeightField::write() const {
    std::vector<u8> out;
    if (!mpGrid) return out;
    put32(out, mMagic);
    put32(out, mVersion);
    put32(out, static_cast<u32>(mQuads.size()));
    put32(out, static_cast<u32>(mAttributes.size()));
    put32(out, static_cast<u32>(mHeights.size()));
    mpGrid->write(out);
    for (const Quad& q : mQuads) {
        putVec3(out, q.mNormal[0]);
        put16(out, q.mAttribute[0]);
        put16(out, q.mAttribute[1]);
        putVec3(out, q.mNormal[1]);
        out.push_back(q.mPresent[0]);
        out.push_back(q.mPresent[1]);
        out.push_back(q.mSharedAttribute);
        out.push_back(q.mReserved);
        putVec3(out, q.mItem.mBox.minpos);
        put32(out, static_cast<u32>(q.mItem.mId));
        putVec3(out, q.mItem.mBox.maxpos);
        for (s16 v : {q.mX0, q.mZ0, q.mX1, q.mZ1}) put16(out, static_cast<u16>(v));
        out.push_back(q.mDiagonal);
    }
    for (const Attribute& a : mAttributes) out.insert(out.end(), a.mBytes, a.mBytes + kAttributeSize);
    for (f32 v : mHeights) putF(out, v);
    return out;
}

bool rCollisionHeightField::save(VxStream* stream) {
    if (!stream) return false;
    const std::vector<u8> bytes = write();
    if (bytes.empty()) return false;
    // A short write counts as failure, though the stream may already have taken part of the data.
    return stream->write(bytes.data(), static_cast<u32>(bytes.size())) == bytes.size();
}

s32 rCollisionHeightField::getCellQuad(u32 x, u32 z) const {
    const cGridCollision::PackedCell* cell = mpGrid ? mpGrid->getPackedCell(x, z) : nullptr;
    // The count is tested before the first item is fetched, since an empty cell has no item 0.
    return cell && cell->mCount && mpGrid->getItemKind() != cGridCollision::ITEMS_NONE
        ? static_cast<s32>(mpGrid->getCellItem(*cell, 0))
        : -1;
}

// Needs a loaded grid and corner numbers within it. Positions are evenly spaced from the minimum
// corner: with x bounds 10 to 30 and 4 columns the step is 5, so x = 2 lies at 20. An axis without
// cells gets step 0, which avoids a division by zero.
VxVector4 rCollisionHeightField::vertex(s32 x, s32 z) const {
    const u32 nx = mpGrid->getColumns();
    const VxAABB& b = mpGrid->getBounds();
    const f32 sx = nx ? (b.maxpos.x - b.minpos.x) / static_cast<f32>(nx) : 0.0f;
    const u32 nz = mpGrid->getRows();
    const f32 sz = nz ? (b.maxpos.z - b.minpos.z) / static_cast<f32>(nz) : 0.0f;
    // Heights are stored row by row along x, nx + 1 to a row: with 4 columns, vertex (2, 1) is
    // entry 2 + 1 * 5 = 7.
    const f32 height = mHeights[static_cast<u32>(x) + static_cast<u32>(z) * (nx + 1)];
    return {static_cast<f32>(x) * sx + b.minpos.x, height, static_cast<f32>(z) * sz + b.minpos.z, 0.0f};
}

bool rCollisionHeightField::getQuadTriangles(VxVector4 out0[3], VxVector4 out1[3], VxVector4& corner00,
                                             VxVector4& corner01, VxVector4& corner10, VxVector4& corner11,
                                             u32 quad) const {
    if (quad >= mQuads.size() || !mpGrid) return false;
    const Quad& q = mQuads[quad];
    corner00 = vertex(q.mX0, q.mZ0);
    corner01 = vertex(q.mX0, q.mZ1);
    corner10 = vertex(q.mX1, q.mZ0);
    corner11 = vertex(q.mX1, q.mZ1);
    const VxVector4 &c00 = corner00, &c01 = corner01, &c10 = corner10, &c11 = corner11;
    // Indexed by diagonal, triangle, then corner. Both triangles of a split contain its diagonal,
    // and with x0 < x1 and z0 < z1 all four wind the same way, so the choice of diagonal does not
    // flip a face.
    const VxVector4 t[2][2][3] = {{{c00, c11, c10}, {c00, c01, c11}}, {{c01, c10, c00}, {c01, c11, c10}}};
    const u32 d = q.mDiagonal ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        out0[i] = t[d][0][i];
        out1[i] = t[d][1][i];
    }
    return true;
}

bool rCollisionHeightField::getTriangle(VxVector4 out[3], u32 quad, u32 triangle) const {
    if (triangle > 1) return false;
    VxVector4 t[2][3], c00, c01, c10, c11;
    if (!getQuadTriangles(t[0], t[1], c00, c01, c10, c11, quad)) return false;
    for (int i = 0; i < 3; ++i) out[i] = t[triangle][i];
    return true;
}

VxVector4 rCollisionHeightField::getNormal(u32 x, u32 z, u32 triangle) const {
    const s32 quad = getCellQuad(x, z);
    if (quad < 0 || triangle > 1) return {0, 0, 0, 0};
    return mQuads[static_cast<u32>(quad)].mNormal[triangle];
}

const rCollisionHeightField::Attribute* rCollisionHeightField::getAttribute(u32 x, u32 z, u32 triangle) const {
    const s32 quad = getCellQuad(x, z);
    if (quad < 0 || triangle > 1) return nullptr;
    const Quad& q = mQuads[static_cast<u32>(quad)];
    // With the shared flag set, both triangles use the first index: for indices 3 and 7, triangle
    // 1 gets record 3 when shared and 7 otherwise. The pointer goes stale once the resource is
    // cleared or reloaded.
    return &mAttributes[q.mAttribute[q.mSharedAttribute ? 0 : triangle]];
}

u32 rCollisionHeightField::getAttributeWord(u32 x, u32 z, u32 triangle) const {
    const Attribute* a = getAttribute(x, z, triangle);
    // The fallback has the low 30 bits set, and a stored word could equal it; call getAttribute
    // where a missing record must be told apart.
    return a ? a->getWord() : 0x3fffffffu;
}

struct rCollisionHeightField::Visit {
    const rCollisionHeightField* mpField;
    void* mpUserData;
    QuadCallback mCallback;

    // Adapts the grid's per-cell callback to one call per quad. A quad covering 3 by 2 cells can
    // be offered six times; its stamp lets the first through and the rest return 0.
    static int quad(void* self, s32 x, s32 z, s32 item, void* context, const cGridCollision::QueryStamp* stamp) {
        auto* v = static_cast<Visit*>(self);
        if (item < 0 || static_cast<u32>(item) >= v->mpField->mQuads.size()) return 0;
        if (!v->mpField->mQuads[static_cast<u32>(item)].mItem.firstSeen(*stamp)) return 0;
        return v->mCallback(v->mpUserData, x, z, item, context, stamp);
    }
};

int rCollisionHeightField::query(const VxGeometry* shape, void* userData, QuadCallback callback, void* context,
                                 s32 threadSlot) const {
    if (!mpGrid || !callback) return 0;
    // The visit record lives on this stack frame, so it is valid only until queryDirect returns.
    Visit visit{this, userData, callback};
    return mpGrid->queryDirect(shape, &visit, &Visit::quad, context, threadSlot);
}

namespace sCollision {

cSbcHeightField::cHeightField::~cHeightField() {
    if (mpResource) mpResource->release();
}

s32 cSbcHeightField::add(rCollisionHeightField* resource, u32 scrType, u8 groupIndex) {
    auto entry = std::make_unique<cHeightField>();
    // Pairs with the release in the entry's destructor, which runs on clear. A null resource still
    // takes an entry, so indices keep counting; they stay valid until clear, as nothing else
    // removes entries.
    if (resource) resource->addRef();
    entry->mpResource = resource;
    entry->mFilter.mScrType = scrType;
    entry->mFilter.setGroupIndex(groupIndex);
    mEntries.push_back(std::move(entry));
    return static_cast<s32>(mEntries.size() - 1);
}

}  // namespace sCollision
