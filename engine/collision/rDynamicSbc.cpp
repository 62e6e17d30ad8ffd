/*
 * Reads and writes a skinned collision mesh as one flat run of bytes, with all the counts ahead of
 * the data. load empties the resource, checks magic, version and counts, then fills the arrays in
 * file order while a single flag gathers the results of the index checks; one bad index empties
 * everything again. save emits the same sections in the same order, so a change to the layout has
 * to be made in both methods.
 */
#include "engine/collision/rDynamicSbc.h"

#include <cstring>

#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"

VX_DTI_DEFINE(rDynamicSbc, cResource, 0);

namespace {

// Counts above these are refused before anything is allocated.
constexpr u32 kMaxVertices = 65536;
constexpr u32 kMaxTriangles = 1u << 24;
// Vertices name their joints with a byte, so 256 joints, numbered 0 to 255, are the most they can
// address.
constexpr u32 kMaxJoints = 256;
// A triangle holds its attribute index in a u16, so records past index 65535 could not be named.
constexpr u32 kMaxAttributes = 1u << 16;
constexpr u32 kMaxParts = 1u << 16;

// Shifting puts the low byte first whatever the byte order of the host: kMagic, 0x63627364, goes
// out as 64 73 62 63.
void dynamicSbcPut32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// Copies the bit pattern rather than converting the value, so 1.0f is stored as 00 00 80 3F.
void dynamicSbcPutF(std::vector<u8>& out, f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    dynamicSbcPut32(out, v);
}

void dynamicSbcPut16(std::vector<u8>& out, u16 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}

void readVec(VxStreamReader& r, VxVector4& v) {
    v.x = r.readF32();
    v.y = r.readF32();
    v.z = r.readF32();
    v.w = r.readF32();
}

}  // namespace

rDynamicSbc::rDynamicSbc() {
    mAttr = 18;
    std::memset(mJointTable, kNoJoint, sizeof(mJointTable));
}

rDynamicSbc::~rDynamicSbc() { rDynamicSbc::unload(); }

void rDynamicSbc::unload() {
    mTriangles.clear();
    mJointIndexes.clear();
    mPositions.clear();
    mWeights.clear();
    mJoints.clear();
    mAttributes.clear();
    mParts.clear();
    std::memset(mJointTable, kNoJoint, sizeof(mJointTable));
}

bool rDynamicSbc::load(VxStream* stream) {
    unload();
    if (!stream) return false;
    VxStreamReader r(stream, 4096);
    if (r.readU32() != kMagic || r.readU32() != kVersion) return false;
    const u32 v = r.readU32(), t = r.readU32(), j = r.readU32(), a = r.readU32(), p = r.readU32();
    // The resizes below take these counts as they are, so the limits must be tested first.
    if (v > kMaxVertices || t > kMaxTriangles || j > kMaxJoints || a > kMaxAttributes || p > kMaxParts) return false;
    bool valid = true;
    mJointIndexes.resize(v);
    for (auto& ji : mJointIndexes) {
        for (u8& k : ji) {
            k = r.readU8();
            // All four slots are checked, even one whose weight is zero, so an unused slot must
            // still name an existing joint. A mesh with vertices but no joints is therefore
            // refused.
            valid = valid && k < j;
        }
    }
    mPositions.resize(v);
    for (VxVector4& pos : mPositions) readVec(r, pos);
    mWeights.resize(v);
    for (VxVector4& w : mWeights) readVec(r, w);
    mTriangles.resize(t);
    for (Triangle& tri : mTriangles) {
        for (u16& vi : tri.mVertex) {
            vi = r.readU16();
            valid = valid && vi < v;
        }
        tri.mAttribute = r.readU16();
        valid = valid && tri.mAttribute < a;
    }
    mJoints.resize(j);
    for (JointRecord& rec : mJoints) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) rec.mInvBind.m[row][col] = r.readF32();
        r.read(rec.mReserved, sizeof(rec.mReserved));
    }
    mAttributes.resize(a);
    for (auto& rec : mAttributes)
        for (u32& w : rec) w = r.readU32();
    r.read(mJointTable, sizeof(mJointTable));
    for (u8 entry : mJointTable) valid = valid && (entry == kNoJoint || entry < j);
    mParts.resize(p);
    for (Part& part : mParts) {
        if (!valid) break;
        part.mNumber = r.readU32();
        const u32 n = r.readU32();
        // The count is held to the triangle total before the resize: with 10 triangles, a part
        // claiming 11 is refused without allocating its list.
        valid = part.mNumber < 256 && n <= t;
        if (!valid) break;
        part.mTriangles.resize(n);
        for (u32& index : part.mTriangles) {
            index = r.readU32();
            valid = valid && index < t;
        }
    }
    r.close();
    if (!valid) {
        unload();
        return false;
    }
    return true;
}

// Builds the whole image in memory and hands it over in one write. Three vertices, one triangle,
// one joint, one attribute record and no parts give 28 + 108 + 8 + 80 + 32 + 256 = 512 bytes.
bool rDynamicSbc::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out;
    dynamicSbcPut32(out, kMagic);
    dynamicSbcPut32(out, kVersion);
    dynamicSbcPut32(out, getVertexNum());
    dynamicSbcPut32(out, getTriangleNum());
    dynamicSbcPut32(out, getJointNum());
    dynamicSbcPut32(out, getAttributeNum());
    dynamicSbcPut32(out, getPartNum());
    for (const auto& ji : mJointIndexes) out.insert(out.end(), ji.begin(), ji.end());
    for (const VxVector4& pos : mPositions)
        dynamicSbcPutF(out, pos.x), dynamicSbcPutF(out, pos.y), dynamicSbcPutF(out, pos.z), dynamicSbcPutF(out, pos.w);
    for (const VxVector4& w : mWeights)
        dynamicSbcPutF(out, w.x), dynamicSbcPutF(out, w.y), dynamicSbcPutF(out, w.z), dynamicSbcPutF(out, w.w);
    for (const Triangle& tri : mTriangles) {
        for (u16 vi : tri.mVertex) dynamicSbcPut16(out, vi);
        dynamicSbcPut16(out, tri.mAttribute);
    }
    for (const JointRecord& rec : mJoints) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) dynamicSbcPutF(out, rec.mInvBind.m[row][col]);
        out.insert(out.end(), rec.mReserved, rec.mReserved + sizeof(rec.mReserved));
    }
    for (const auto& rec : mAttributes)
        for (u32 w : rec) dynamicSbcPut32(out, w);
    out.insert(out.end(), mJointTable, mJointTable + sizeof(mJointTable));
    for (const Part& part : mParts) {
        dynamicSbcPut32(out, part.mNumber);
        dynamicSbcPut32(out, static_cast<u32>(part.mTriangles.size()));
        for (u32 index : part.mTriangles) dynamicSbcPut32(out, index);
    }
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}
