/*
 * Turns little-endian stream data into collision parts and shape objects, and back into bytes. The
 * resource reads its header and the shared records, then hands the reader to each part in turn,
 * which takes its own bounds, value words and shapes. Writing walks the same order, so a change to
 * one side needs the same change on the other. Parts own their shapes and the resource owns its
 * parts. Loading builds local lists and moves them into the members only after the last part has
 * been read.
 */
#include "engine/collision/rCollisionObj.h"

#include "engine/collision/CollisionBytes.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"

VX_DTI_DEFINE(rCollisionObj, cResource, 0);
VX_DTI_DEFINE_NAMED(rCollisionObj::cPartsData, "rCollisionObj::cPartsData", VxObject, 0);

using namespace nCollisionBytes;

namespace {

// A shape's stream form: its fields as four-float vectors and floats, in
// the order its record holds them (the kind word and margin are not part
// of it: the type word before it chooses the class, which sets both).
bool readFloats(VxStreamReader& reader, f32* out, u32 count) {
    // Room for 20 floats, the oriented box's count and the largest that readShape asks for; a
    // larger count would overrun b.
    u8 b[4 * 20];
    if (!readExact(reader, b, 4 * count)) return false;
    for (u32 i = 0; i < count; ++i) out[i] = readLEF32(b + 4 * i);
    return true;
}

VxVector4 vec(const f32* f) { return VxVector4{f[0], f[1], f[2], f[3]}; }

void putVec4(std::vector<u8>& out, const VxVector4& v) {
    putF(out, v.x);
    putF(out, v.y);
    putF(out, v.z);
    putF(out, v.w);
}

// Reads the fields that follow the type word and returns a new shape, which the caller must take
// over. Null means the data ended or the type has no class. The floats are read before the shape
// is allocated, so a short read leaves nothing to free.
VxGeometry* readShape(VxStreamReader& reader, u32 type) {
    f32 f[20];
    switch (type) {
        case VxGeometry::TYPE_SPHERE: {
            if (!readFloats(reader, f, 4)) return nullptr;
            auto* s = new VxGeomSphere();
            // All four floats go into pos, w included, so writeShape gives back the same 16 bytes.
            s->mSphere.pos = vec(f);
            return s;
        }
        case VxGeometry::TYPE_CAPSULE: {
            if (!readFloats(reader, f, 9)) return nullptr;
            auto* s = new VxGeomCapsule();
            s->mCapsule.p0 = vec(f);
            s->mCapsule.p1 = vec(f + 4);
            s->mCapsule.r = f[8];
            return s;
        }
        case VxGeometry::TYPE_AABB: {
            if (!readFloats(reader, f, 8)) return nullptr;
            auto* s = new VxGeomAABB();
            s->mAABB.minpos = vec(f);
            s->mAABB.maxpos = vec(f + 4);
            return s;
        }
        case VxGeometry::TYPE_OBB: {
            // The matrix fills f[0] to f[15] row by row, so coord.m[2][1] comes from f[4 * 2 + 1]
            // = f[9], and the extent starts at f[16].
            if (!readFloats(reader, f, 20)) return nullptr;
            auto* s = new VxGeomOBB();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) s->mOBB.coord.m[r][c] = f[4 * r + c];
            s->mOBB.extent = vec(f + 16);
            return s;
        }
        case VxGeometry::TYPE_TRIANGLE: {
            if (!readFloats(reader, f, 12)) return nullptr;
            auto* s = new VxGeomTriangle();
            s->mTriangle.p0 = vec(f);
            s->mTriangle.p1 = vec(f + 4);
            s->mTriangle.p2 = vec(f + 8);
            return s;
        }
        default: return nullptr;
    }
}

// Writes the type word that readShape switches on, then the fields in the order readShape takes
// them.
void writeShape(std::vector<u8>& out, const VxGeometry& shape) {
    put32(out, shape.getType());
    switch (shape.getType()) {
        case VxGeometry::TYPE_SPHERE: putVec4(out, static_cast<const VxGeomSphere&>(shape).mSphere.pos); break;
        case VxGeometry::TYPE_CAPSULE: {
            const VxCapsule& c = static_cast<const VxGeomCapsule&>(shape).mCapsule;
            putVec4(out, c.p0);
            putVec4(out, c.p1);
            putF(out, c.r);
            break;
        }
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = static_cast<const VxGeomAABB&>(shape).mAABB;
            putVec4(out, b.minpos);
            putVec4(out, b.maxpos);
            break;
        }
        case VxGeometry::TYPE_OBB: {
            const VxOBB& b = static_cast<const VxGeomOBB&>(shape).mOBB;
            for (int r = 0; r < 4; ++r)
                putVec4(out, VxVector4{b.coord.m[r][0], b.coord.m[r][1], b.coord.m[r][2], b.coord.m[r][3]});
            putVec4(out, b.extent);
            break;
        }
        case VxGeometry::TYPE_TRIANGLE: {
            const VxTriangle& t = static_cast<const VxGeomTriangle&>(shape).mTriangle;
            putVec4(out, t.p0);
            putVec4(out, t.p1);
            putVec4(out, t.p2);
            break;
        }
        default: break;
    }
}

// A failed read leaves *out as it was.
bool readU32(VxStreamReader& reader, u32* out) {
    u8 b[4];
    if (!readExact(reader, b, 4)) return false;
    *out = readLE32(b);
    return true;
}

}  // namespace

// --- parts -------------------------------------------------------------------

void rCollisionObj::cPartsData::clear() {
    mShapes.deleteAll(false);
    // clear alone keeps the vector's memory; the shrink_to_fit after it asks for that to be given
    // back.
    mShapeValues.clear();
    mShapeValues.shrink_to_fit();
}

// The cast relies on mShapes holding nothing but VxGeometry objects, which is what readPart
// pushes.
const VxGeometry* rCollisionObj::cPartsData::getShape(u32 index) const {
    return static_cast<const VxGeometry*>(mShapes.get(index));
}

// Clears first, so the same part can be read again. After a failure it keeps the shapes that had
// arrived, and rCollisionObj::read then drops the whole part.
bool rCollisionObj::cPartsData::readPart(VxStreamReader& reader) {
    clear();
    // Shape count, part word and two four-float vectors: 4 + 4 + 2 * 16 = 40 bytes, which is why
    // the floats start at h + 8.
    u8 h[40];
    if (!readExact(reader, h, sizeof h)) return false;
    const u32 n = readLE32(h);
    mPartWord = readLE32(h + 4);
    f32 f[8];
    for (u32 i = 0; i < 8; ++i) f[i] = readLEF32(h + 8 + 4 * i);
    mBounds.minpos = vec(f);
    mBounds.maxpos = vec(f + 4);
    // Counts come from the file: everything is taken as it arrives, so a
    // count larger than the data fails at the data's end.
    for (u32 i = 0; i < n; ++i) {
        u32 value = 0;
        if (!readU32(reader, &value)) return false;
        mShapeValues.push_back(value);
    }
    // All n value words come before the first shape, so word i belongs to shape i by position
    // alone.
    for (u32 i = 0; i < n; ++i) {
        u32 type = 0;
        if (!readU32(reader, &type)) return false;
        VxGeometry* shape = readShape(reader, type);
        if (!shape) return false;
        // Capacity grows in steps of 16: with 16 shapes held in 16 places, the next one raises it
        // to 32 before the push.
        if (mShapes.mLength == mShapes.mCapacity) mShapes.reserve(mShapes.mCapacity + 16);
        mShapes.push(shape);
    }
    return true;
}

void rCollisionObj::cPartsData::writePart(std::vector<u8>& out) const {
    put32(out, mShapes.getLength());
    put32(out, mPartWord);
    putVec4(out, mBounds.minpos);
    putVec4(out, mBounds.maxpos);
    // The shape count governs both lists: a shape without a value word gets 0, so readPart finds
    // as many words as shapes.
    for (u32 i = 0; i < mShapes.getLength(); ++i) put32(out, i < mShapeValues.size() ? mShapeValues[i] : 0u);
    for (u32 i = 0; i < mShapes.getLength(); ++i) writeShape(out, *getShape(i));
}

// --- resource ----------------------------------------------------------------

rCollisionObj::rCollisionObj() { mAttr = 22; }

void rCollisionObj::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mMagic", &mMagic);
    list->addMember<VX_TYPE_U32>(this, "mVersion", &mVersion);
    list->addMember<VX_TYPE_U32>(this, "mPartsNum", &mPartsNum);
    cResource::registerProperties(list);
}

bool rCollisionObj::read(VxStreamReader& reader) {
    // Emptied before anything is read, so a failure further down leaves no parts or records from
    // an earlier load.
    mParts.clear();
    mRecords.clear();
    mPartsNum = 0;
    u8 h[8];
    if (!readExact(reader, h, sizeof h)) return false;
    mMagic = readLE32(h);
    mVersion = readLE32(h + 4);
    // Nothing past the first 8 bytes is read under another version. mMagic is stored but not
    // compared.
    if (mVersion != kVersion) return false;
    u8 c[8];
    if (!readExact(reader, c, sizeof c)) return false;
    const u32 recordCount = readLE32(c);
    const u32 partsNum = readLE32(c + 4);
    std::vector<std::array<u8, kRecordSize>> records;
    for (u32 i = 0; i < recordCount; ++i) {
        std::array<u8, kRecordSize> r;
        if (!readExact(reader, r.data(), kRecordSize)) return false;
        records.push_back(r);
    }
    std::vector<std::unique_ptr<cPartsData>> parts;
    for (u32 i = 0; i < partsNum; ++i) {
        // cPartsData cannot be copied, so the list holds pointers; a part that fails to read is
        // freed with them on return.
        auto part = std::make_unique<cPartsData>();
        if (!part->readPart(reader)) return false;
        parts.push_back(std::move(part));
    }
    // The members change together, after the last read that can fail, so mPartsNum agrees with
    // mParts.
    mRecords = std::move(records);
    mParts = std::move(parts);
    mPartsNum = partsNum;
    return true;
}

// A null stream returns before read is entered, so parts loaded earlier stay in place.
bool rCollisionObj::load(VxStream* stream) {
    if (!stream) return false;
    VxStreamReader reader(stream, 4096);
    return read(reader);
}

bool rCollisionObj::write(std::vector<u8>& out) const {
    put32(out, mMagic);
    put32(out, mVersion);
    if (mVersion != kVersion) return false;
    put32(out, static_cast<u32>(mRecords.size()));
    // Counted from mParts and not from mPartsNum, which is exposed as a property and may have been
    // changed; the count must match the parts written below.
    put32(out, static_cast<u32>(mParts.size()));
    for (const auto& r : mRecords) out.insert(out.end(), r.begin(), r.end());
    for (const auto& part : mParts) part->writePart(out);
    return true;
}

bool rCollisionObj::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> bytes;
    const bool ok = write(bytes);
    // The bytes go out even when write refused the version, so the stream then receives the two
    // header words, and the result is still false.
    if (stream->write(bytes.data(), static_cast<u32>(bytes.size())) != bytes.size()) return false;
    return ok;
}
