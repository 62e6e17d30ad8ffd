/*
 * Builds the file image that rModel loads, in a byte vector. build reserves a zeroed header,
 * appends the sections in the order the loader demands, and writes each offset back into the
 * header as its section begins. It tests only what the format's fields can hold; parents, material
 * numbers and index ranges are left to the loader's check. After a false result the vector may
 * hold a partial image.
 */
#include "engine/model/rModelWriter.h"

#include <cstring>

namespace {

// Rounds up with zero bytes: 132 becomes 144, and 144 stays.
void align16(std::vector<u8>* out) { out->resize((out->size() + 15u) & ~size_t{15}); }

void append(std::vector<u8>* out, const void* data, size_t size) {
    const u8* p = static_cast<const u8*>(data);
    out->insert(out->end(), p, p + size);
}

// Overwrites bytes that already exist, so the vector must reach at least to at + sizeof(T).
template <class T>
void poke(std::vector<u8>* out, size_t at, T v) {
    std::memcpy(out->data() + at, &v, sizeof(T));
}

}  // namespace

bool rModelWriter::build(std::vector<u8>* out) const {
    const size_t J = mJoints.size(), P = mPrimitives.size(), M = mMaterials.size();
    if (J > rModel::kMaxJoints || P > 0xffff || M > 0xffff) return false;
    // The loader reads exactly one offset per primitive, with no count in the file.
    if (mHasUpdate && mUpdate.mOffsets.size() != P) return false;
    u32 B = 0;
    for (const PrimitiveDesc& p : mPrimitives) {
        if (p.mBoundings.size() > 0xff) return false;
        B += static_cast<u32>(p.mBoundings.size());
    }
    // Drops old contents. Offsets of sections not written stay 0, which the loader accepts for
    // empty ones.
    out->assign(rModel::kHeaderSize + 4, 0);
    std::memcpy(out->data(), "MOD", 4);
    poke<u16>(out, 4, rModel::kVersion);
    poke<u16>(out, 6, static_cast<u16>(J));
    poke<u16>(out, 8, static_cast<u16>(P));
    poke<u16>(out, 10, static_cast<u16>(M));
    poke<u32>(out, 12, mVertexNum);
    poke<u32>(out, 16, static_cast<u32>(mIndices.size()));
    poke<u32>(out, 20, mPolygonNum);
    poke<u32>(out, 24, static_cast<u32>(mVertices.size()));
    poke<u32>(out, 32, static_cast<u32>(mParts.size()));
    poke(out, 64, mSphere);
    for (int c = 0; c < 3; ++c) {
        poke(out, 80 + 4 * static_cast<size_t>(c), (&mBoxMin.x)[c]);
        poke(out, 96 + 4 * static_cast<size_t>(c), (&mBoxMax.x)[c]);
    }
    std::memcpy(out->data() + 112, mKept, 16);
    poke<u32>(out, 128, B);

    auto begin = [&](size_t headerField) {
        align16(out);
        poke<u32>(out, headerField, static_cast<u32>(out->size()));
    };
    if (J > 0) {
        begin(36);
        u8 table[256];
        std::memset(table, rModel::kNoJoint, sizeof table);
        for (size_t j = 0; j < J; ++j) {
            append(out, &mJoints[j].mJoint, sizeof(rModel::Joint));
            u8 no = mJoints[j].mJoint.mNo;
            // The table maps a joint's number to its array index: numbers 5 and 9 give table[5] =
            // 0 and table[9] = 1. A repeated number is refused. Indices end at 254, so none looks
            // like an empty entry.
            if (table[no] != rModel::kNoJoint) return false;
            table[no] = static_cast<u8>(j);
        }
        for (const JointDesc& j : mJoints) append(out, &j.mBind, 64);
        for (const JointDesc& j : mJoints) append(out, &j.mFurther, 64);
        append(out, table, sizeof table);
    }
    if (!mParts.empty()) {
        begin(40);
        append(out, mParts.data(), mParts.size() * sizeof(rModel::Part));
    }
    begin(44);
    for (const std::string& name : mMaterials) {
        // At most 127 characters, which leaves the terminating zero the loader looks for.
        if (name.size() >= rModel::kMaterialNameSize) return false;
        char rec[rModel::kMaterialNameSize] = {};
        std::memcpy(rec, name.data(), name.size());
        append(out, rec, sizeof rec);
    }
    begin(48);
    for (const PrimitiveDesc& p : mPrimitives) {
        rModel::Primitive prim = p.mPrimitive;
        // The count follows the actual list; the batch and first index are computed at load.
        prim.mBoundingNum = static_cast<u8>(p.mBoundings.size());
        prim.mBatch = 0;
        prim.mBoundingIndex = 0;
        append(out, &prim, sizeof prim);
    }
    // Follows the primitives without alignment or offset, in primitive order, since the loader
    // finds each first record by summing counts.
    for (const PrimitiveDesc& p : mPrimitives)
        if (!p.mBoundings.empty()) append(out, p.mBoundings.data(), p.mBoundings.size() * sizeof(rModel::Bounding));
    if (!mVertices.empty()) {
        begin(52);
        append(out, mVertices.data(), mVertices.size());
    }
    begin(56);
    if (!mIndices.empty()) append(out, mIndices.data(), mIndices.size() * 2);
    // The flag is written even without an update, as 0.
    begin(60);
    u32 present = mHasUpdate ? 1u : 0u;
    append(out, &present, 4);
    if (mHasUpdate) {
        append(out, &mUpdate.mWidth, 2);
        append(out, &mUpdate.mHeight, 2);
        if (!mUpdate.mOffsets.empty()) append(out, mUpdate.mOffsets.data(), mUpdate.mOffsets.size() * 4);
        for (const std::vector<u8>* d : {&mUpdate.mData1, &mUpdate.mData2}) {
            u32 size = static_cast<u32>(d->size());
            append(out, &size, 4);
            if (size) append(out, d->data(), size);
        }
    }
    // Offsets are 32-bit, so a larger image could not be addressed.
    return out->size() < 0xffffffffu;
}
