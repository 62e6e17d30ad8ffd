/*
 * Holds the strip's parameter buffer and turns its vertices and triangles into positions and
 * normals. Loading checks the whole image before the held buffer is replaced, and the samplers
 * rely on that check when they follow part offsets and triangle indices. Each sampler finds its
 * part, tests the indices it was given, and lets a Placer choose the space once before it places
 * the vertices; the interpolating forms then blend the placed results in sampleN. The attached
 * forms return whether the result is in world space, so a null model gives filled outputs and
 * false, while the Local forms return whether the request was in range.
 */
#include "engine/effect/rEffectStrip.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(rEffectStrip, cResource, 0);

namespace {

constexpr f32 kOneThird = 0.33333334f;
constexpr f32 kByteWeight = 0.003921569f;  // 1/255

// Leaves w at 0, because the fourth word of a position holds the palette indices and that of a
// normal the weights.
VxVector4 readVec3(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }
VxVector4 effectStripMul3(const VxVector4& a, const VxVector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }
VxVector4 stripMadd(const VxVector4& acc, const VxVector4& v, f32 k) {
    return {acc.x + v.x * k, acc.y + v.y * k, acc.z + v.z * k, 0.0f};
}
VxVector4 stripXyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
const VxVector4 kEffectStripZero{0.0f, 0.0f, 0.0f, 0.0f};

// Adds all sixteen elements, so weighted matrices can be summed one by one.
void addScaled(VxMatrix& acc, const VxMatrix& m, f32 k) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) acc.m[r][c] += m.m[r][c] * k;
}

}  // namespace

// Expands the interpolating cubic into powers of u. With x values 0, 1, 4 and 9 the sums give c1 =
// 0, c2 = 1 and c3 = 0, which is u squared, so evaluate(2) returns the third point's 4.
void CubicCurve::setPoints(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& p3) {
    c0 = stripXyz(p0);
    c1 = stripMadd(stripMadd(stripMadd(vxScale(stripXyz(p0), -1.8333334f), p1, 3.0f), p2, -1.5f), p3, 0.33333334f);
    c2 = stripMadd(stripMadd(stripMadd(stripXyz(p0), p1, -2.5f), p2, 2.0f), p3, -0.5f);
    c3 = stripMadd(stripMadd(stripMadd(vxScale(stripXyz(p0), -0.16666667f), p1, 0.5f), p2, -0.5f), p3, 0.16666667f);
    c1.w = c2.w = c3.w = 0.0f;
}

VxVector4 CubicCurve::evaluate(f32 u) const {
    return {((c3.x * u + c2.x) * u + c1.x) * u + c0.x, ((c3.y * u + c2.y) * u + c1.y) * u + c0.y,
            ((c3.z * u + c2.z) * u + c1.z) * u + c0.z, 0.0f};
}

// Fills a view that borrows its pointers: the model unit and its resource must stay alive and
// unchanged while the view is used.
bool EffectStripModel::fromModel(uModel* model) {
    const rModel* resource = model ? model->getModel() : nullptr;
    if (!resource) return false;
    mJointNum = model->getJointNum();
    // Points at the matrix inside the first joint; with the stride of a whole Joint, jointWorld(i)
    // reaches the same member of joint i.
    mpJointWorld = mJointNum ? &model->getJoints()[0].getWorldMatrix() : nullptr;
    mJointStride = sizeof(uModel::Joint);
    mpSkinBase = resource->getFurtherMatrices();
    mpJointTable = resource->getJointTable();
    mpPalette = resource->getJointPalette();
    const VxMatrix* world = model->getWorldMatrix(-1);
    mUnitWorld = world ? *world : vxIdentity();
    mBoxMin = resource->getBoxMin();
    const VxVector4 d = vxSub(resource->getBoxMax(), resource->getBoxMin());
    const f32 side = d.x > d.y ? (d.x > d.z ? d.x : d.z) : (d.y > d.z ? d.y : d.z);
    // A model without joints or with an empty box gets 1, so the division in place() changes
    // nothing. A box of 2 by 5 by 3 gives 5.
    mExtent = mJointNum == 0 || side <= 0.0f ? 1.0f : side;
    return true;
}

// Places the vertices of one sampling call: strip space, skinned, or rigid
// on one matrix found once per call.
struct rEffectStrip::Placer {
    enum Mode { STRIP, SKINNED, RIGID };
    const rEffectStrip& strip;
    const EffectStripModel* model;
    VxVector4 scale;
    // Null means no offset. It is kept as a pointer, so the caller's vector must outlive the
    // Placer.
    const VxVector4* origin;
    Mode mode = STRIP;
    VxMatrix rigid = vxIdentity();

    Placer(const rEffectStrip& st, const EffectStripModel* m, u32 joint, const VxVector4& s, const VxVector4* o)
        : strip(st), model(m), scale(s), origin(o) {
        if (!m) return;
        // Skinning needs a strip that has joints, no more of them than the model has, and all
        // three matrix and palette sources. If one condition fails, the strip is attached rigidly
        // instead.
        if (st.mJointNum != 0 && st.mJointNum <= m->mJointNum && m->mpSkinBase && m->mpPalette && m->mpJointWorld) {
            mode = SKINNED;
            return;
        }
        mode = RIGID;
        // Only the low byte picks the entry, so joint 0x105 reads entry 5. Without a table the
        // index becomes 255, which stands for no joint.
        const u32 index = m->mpJointTable ? m->mpJointTable[joint & 0xFFu] : 255u;
        // No joint, an index beyond the model's joints or missing joint matrices fall back to the
        // unit's own matrix, so a rigid placement still has one to use.
        rigid = (index == 255u || index >= m->mJointNum || !m->mpJointWorld) ? m->mUnitWorld : m->jointWorld(index);
    }
    bool world() const { return mode != STRIP; }

    // Places one 32-byte vertex record: position at 0, palette indices at 12, normal at 16,
    // weights at 28. The normal may be null when only positions are wanted.
    void place(const u8* v, VxVector4* pos, VxVector4* normal) const {
        const VxVector4 p = readVec3(v);
        switch (mode) {
            case STRIP: {
                VxVector4 q = effectStripMul3(p, scale);
                if (origin) q = vxAdd(q, stripXyz(*origin));
                *pos = stripXyz(q);
                // The stored normal is passed on as it is, neither scaled nor normalized.
                if (normal) *normal = readVec3(v + 16);
                return;
            }
            case SKINNED: {
                // The matrix is built for each vertex, as weights and joints differ between them.
                // It already contains the scale, so the position is not multiplied by it here; the
                // origin takes no part in this mode.
                const VxMatrix k = strip.computeSkinMatrix(v, *model, scale);
                const f32 inv = model->mExtent != 0.0f ? 1.0f / model->mExtent : 1.0f;
                // Moves the position to the box's minimum corner and divides all axes by the one
                // largest side, which keeps proportions: with minimum -2 and extent 4, an x of 0
                // becomes 0.5.
                const VxVector4 q = vxScale(vxSub(p, stripXyz(model->mBoxMin)), inv);
                *pos = stripXyz(vxTransformPoint(q, k));
                // Blended and scaled matrices change a normal's length, so it is brought back to
                // unit length.
                if (normal) *normal = vxNormalize3(vxTransformVector(readVec3(v + 16), k));
                return;
            }
            case RIGID: {
                // Scale and origin are applied before the matrix, so the origin is an offset in
                // the joint's space and turns with it.
                VxVector4 q = effectStripMul3(p, scale);
                if (origin) q = vxAdd(q, stripXyz(*origin));
                *pos = stripXyz(vxTransformPoint(q, rigid));
                if (normal) *normal = vxNormalize3(vxTransformVector(readVec3(v + 16), rigid));
                return;
            }
        }
    }
};

rEffectStrip::rEffectStrip() { mAttr = 22; }

// The parameter buffer belongs to this object and is freed here.
rEffectStrip::~rEffectStrip() { unload(); }

void rEffectStrip::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    // The counts describe the loaded buffer, so they are marked read-only and not to be saved as
    // properties; save() writes them to the file header instead.
    const u32 attr = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addMember<VX_TYPE_U32>(this, "mParamBuffSize", &mParamBuffSize, attr);
    list->addMember<VX_TYPE_U32>(this, "mPartsNum", &mPartsNum, attr);
    list->addMember<VX_TYPE_U32>(this, "mJointNum", &mJointNum, attr);
    list->addMember<VX_TYPE_U32>(this, "mTotalVertexNum", &mTotalVertexNum, attr);
    list->addMember<VX_TYPE_U32>(this, "mTotalIndexNum", &mTotalIndexNum, attr);
}

// Clearing the pointer and the counts makes findPart answer null afterwards, and lets a second
// call pass without freeing again.
void rEffectStrip::unload() {
    if (mpParamBuff) vxObjectFree(&DTI, mpParamBuff);
    mpParamBuff = nullptr;
    mParamBuffSize = mPartsNum = mJointNum = mTotalVertexNum = mTotalIndexNum = 0;
    mAttr = 22;
}

// Takes the counts from the header only after the buffer was replaced, so a failure leaves the old
// buffer and its counts together. Without a header the counts stay as they are.
bool rEffectStrip::allocParamBuffer(u32 size, const u8* header) {
    if (!nEffectFile::replaceBlock(&DTI, &mpParamBuff, &mParamBuffSize, size)) return false;
    if (header) {
        mPartsNum = readLE32(header + 16);
        mJointNum = readLE32(header + 20);
        mTotalVertexNum = readLE32(header + 24);
        mTotalIndexNum = readLE32(header + 28);
    }
    return true;
}

// Checks from the outside in, so that nothing is read before its range is known: the offset table,
// then each part's two counts, then its arrays, then the triangle indices. Offsets count from the
// start of the buffer, table included.
bool rEffectStrip::validate(const u8* buffer, u32 size, u32 parts) const {
    if (!nEffectFile::fits(size, 0, u64{parts} * 4)) return false;
    for (u32 p = 0; p < parts; ++p) {
        const u32 off = readLE32(buffer + 4 * p);
        if (!nEffectFile::fits(size, off, 8)) return false;
        // The counts are widened to 64 bits so the size cannot wrap: 0x08000000 vertices of 32
        // bytes make 2^32, which would be 0 in 32 bits.
        const u64 v = readLE32(buffer + off), f = readLE32(buffer + off + 4);
        if (!nEffectFile::fits(size, off, 8 + v * kVertexSize + f * kTriangleSize)) return false;
        const u8* tri = buffer + off + 8 + v * kVertexSize;
        // Every corner must name a vertex of its own part; the last two bytes of the 8-byte record
        // are not looked at. A part without vertices can therefore hold no triangles.
        for (u64 i = 0; i < f; ++i)
            for (u32 c = 0; c < 3; ++c)
                if (readLE16(tri + i * kTriangleSize + 2 * c) >= v) return false;
    }
    return true;
}

bool rEffectStrip::load(VxStream* stream) {
    nEffectFile::Image image;
    if (!image.readSized(stream, kMagic, kVersion, kHeaderSize, "effect strip", mPath)) return false;
    const u8* p = image.data();
    const u32 n = image.blockSize();
    // Runs on the temporary image, before allocParamBuffer touches the held data, so a refused
    // file changes nothing here. The word at 16 is the part count.
    if (!validate(p + kHeaderSize, n, readLE32(p + 16))) {
        nEffectFile::refuse("effect strip", mPath, "a part lies outside the buffer");
        return false;
    }
    if (!allocParamBuffer(n, p)) return false;
    std::memcpy(mpParamBuff, p + kHeaderSize, n);
    return true;
}

// Writes the header fields at the offsets load and allocParamBuffer read them from, then the
// buffer unchanged. Nothing is written without a buffer.
bool rEffectStrip::save(VxStream* stream) {
    if (!mpParamBuff || !stream) return false;
    u8 image[kHeaderSize] = {};
    writeLE32(image, kMagic);
    writeLE32(image + 4, kVersion);
    writeLE32(image + 8, mParamBuffSize);
    writeLE32(image + 12, 0);
    writeLE32(image + 16, mPartsNum);
    writeLE32(image + 20, mJointNum);
    writeLE32(image + 24, mTotalVertexNum);
    writeLE32(image + 28, mTotalIndexNum);
    return nEffectFile::writeImage(stream, image, kHeaderSize, mpParamBuff, mParamBuffSize);
}

// Uses the table offset without a further check, relying on validate. The pointer leads into the
// buffer and does not outlive a reload or unload.
const u8* rEffectStrip::findPart(u32 part) const {
    if (!mpParamBuff || part >= mPartsNum) return nullptr;
    return mpParamBuff + readLE32(mpParamBuff + 4 * part);
}

// A missing part counts as empty, so loops and range tests over it need no special case.
u32 rEffectStrip::getVertexCount(u32 part) const {
    const u8* p = findPart(part);
    return p ? readLE32(p) : 0;
}

u32 rEffectStrip::getTriangleCount(u32 part) const {
    const u8* p = findPart(part);
    return p ? readLE32(p + 4) : 0;
}

// Blends the palette's joints by the vertex weights. The first weight byte, v[28], is not read:
// joint 0 gets what the other three leave. Bytes 51, 51 and 0 weigh 0.2, 0.2 and 0, so joint 0
// gets 0.6.
VxMatrix rEffectStrip::computeSkinMatrix(const u8* v, const EffectStripModel& model, const VxVector4& s) const {
    VxMatrix a{};
    f32 sum = 0.0f;
    auto blend = [&](u32 j, f32 w) {
        const u32 x = model.mpPalette[v[12 + j]];
        // A palette entry beyond the model's joints adds nothing, and its share is not passed to
        // the others.
        if (x >= model.mJointNum) return;
        addScaled(a, vxMul(model.mpSkinBase[x], model.jointWorld(x)), w);
    };
    for (u32 k = 1; k <= 3; ++k) {
        const u8 wk = v[28 + k];
        if (wk == 0) continue;
        const f32 w = static_cast<f32>(wk) * kByteWeight;
        blend(k, w);
        sum += w;
    }
    // Comes after the loop because it needs the finished sum.
    blend(0, 1.0f - sum);
    // Scales the first three columns in all four rows, which is why place() applies no scale of
    // its own when skinning.
    for (int r = 0; r < 4; ++r) {
        a.m[r][0] *= s.x;
        a.m[r][1] *= s.y;
        a.m[r][2] *= s.z;
    }
    return a;
}

// The shared path of the interpolating samplers: checks the N indices, places those vertices and
// lets combine reduce them to one result. Null origin and null normal are allowed; a missing part
// or a bad index gives zero outputs.
template <u32 N, class Fn>
bool rEffectStrip::sampleN(u32 part, const u32 (&idx)[N], const VxVector4& s, const EffectStripModel* model, u32 joint,
                           const VxVector4* origin, VxVector4* pos, VxVector4* normal, Fn combine) const {
    const u8* p = findPart(part);
    const u32 count = p ? readLE32(p) : 0;
    bool inRange = p != nullptr;
    for (u32 i = 0; i < N && inRange; ++i) inRange = idx[i] < count;
    if (!inRange) {
        *pos = kEffectStripZero;
        if (normal) *normal = kEffectStripZero;
        return false;
    }
    const Placer placer(*this, model, joint, s, origin);
    VxVector4 pp[N], nn[N];
    // Vertices are placed before they are blended, since with skinning each has its own matrix.
    // The 8 skips the part's two counts.
    for (u32 i = 0; i < N; ++i) placer.place(p + 8 + kVertexSize * idx[i], &pp[i], normal ? &nn[i] : nullptr);
    *pos = combine(pp);
    // A blend of unit normals is shorter than one: halfway between (1,0,0) and (0,1,0) the length
    // is about 0.707.
    if (normal) *normal = vxNormalize3(combine(nn));
    // False here also covers a good result in strip space, so the Local forms work out their own
    // answer.
    return placer.world();
}

namespace {
// Passes a single vertex through sampleN unchanged.
struct Pick {
    VxVector4 operator()(const VxVector4* v) const { return v[0]; }
};
// Gives v[0] at t = 0 and v[1] at t = 1; t is not clamped, so values outside extend the line.
struct Lerp {
    f32 t;
    VxVector4 operator()(const VxVector4* v) const { return stripMadd(v[0], vxSub(v[1], v[0]), t); }
};
// Uses the three weights as given, without making them sum to 1; the caller supplies weights that
// do if the point is to lie in the triangle's plane.
struct Bary {
    f32 a, b, c;
    VxVector4 operator()(const VxVector4* v) const { return stripMadd(stripMadd(vxScale(v[0], a), v[1], b), v[2], c); }
};
// A curve from v[0] to v[1]; v[2] only shapes the arrival, through the end tangent v[2] - v[1].
// The start tangent is v[1] - v[0]. With x values 0, 1 and 3, t = 0.5 gives 0.5 + 0.125 - 0.25 =
// 0.375.
struct Hermite {
    f32 t;
    VxVector4 operator()(const VxVector4* v) const {
        const f32 t2 = t * t, t3 = t2 * t;
        const f32 h00 = 2 * t3 - 3 * t2 + 1, h01 = -2 * t3 + 3 * t2, h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
        const VxVector4 m0 = vxSub(v[1], v[0]), m1 = vxSub(v[2], v[1]);
        return stripXyz(stripMadd(stripMadd(stripMadd(vxScale(v[0], h00), v[1], h01), m0, h10), m1, h11));
    }
};
// Runs one curve through all four vertices, with u from 0 at the first to 3 at the last.
struct Cubic {
    f32 u;
    VxVector4 operator()(const VxVector4* v) const {
        CubicCurve c;
        c.setPoints(v[0], v[1], v[2], v[3]);
        return c.evaluate(u);
    }
};
// Amounts to k + t: segment 1 at t = 0.5 gives 1.5, halfway between the second and third points in
// u. Segments 0 to 2 with t in 0 to 1 stay between the end points.
f32 cubicParam(u32 k, f32 t) { return 3.0f * (static_cast<f32>(k) * kOneThird + t * kOneThird); }
}  // namespace

// Places one vertex without blending, so a strip-space normal keeps its stored length, unlike one
// from sampleN. Both outputs must be given.
bool rEffectStrip::getVertex(u32 part, u32 i, const VxVector4& s, const EffectStripModel* model, u32 joint,
                             const VxVector4& origin, VxVector4* pos, VxVector4* normal) const {
    const u8* p = findPart(part);
    if (!p || i >= readLE32(p)) {
        *pos = *normal = kEffectStripZero;
        return false;
    }
    const Placer placer(*this, model, joint, s, &origin);
    placer.place(p + 8 + kVertexSize * i, pos, normal);
    return placer.world();
}

bool rEffectStrip::getVertexLocal(u32 part, u32 i, const VxVector4& s, VxVector4* pos, VxVector4* normal) const {
    const u8* p = findPart(part);
    if (!p || i >= readLE32(p)) {
        *pos = *normal = kEffectStripZero;
        return false;
    }
    // A null model keeps the Placer in strip space, and without an origin only the scale is
    // applied.
    Placer(*this, nullptr, 0, s, nullptr).place(p + 8 + kVertexSize * i, pos, normal);
    return true;
}

bool rEffectStrip::getVertexPosition(u32 part, u32 i, const VxVector4& s, const EffectStripModel* model, u32 joint,
                                     VxVector4* pos) const {
    const u32 idx[1] = {i};
    // Goes through sampleN for its range check; the null arguments leave out origin and normal.
    return sampleN(part, idx, s, model, joint, nullptr, pos, nullptr, Pick{});
}

namespace {
// Checks a list of vertex indices against a part's count.
bool listInRange(const u16* list, u32 n, u32 count) {
    for (u32 i = 0; i < n; ++i)
        if (list[i] >= count) return false;
    return true;
}
}  // namespace

// Tests the whole list first, so one bad index zeroes all n outputs instead of leaving a partly
// filled array. Outputs follow the order of the list, and repeated indices are placed again.
bool rEffectStrip::gatherVertices(u32 part, const u16* list, u32 n, const VxVector4& s, const EffectStripModel* model,
                                  u32 joint, const VxVector4& origin, VxVector4* pos, VxVector4* normal) const {
    const u8* p = findPart(part);
    if (!p || !listInRange(list, n, readLE32(p))) {
        for (u32 i = 0; i < n; ++i) pos[i] = normal[i] = kEffectStripZero;
        return false;
    }
    // One Placer serves the whole list, so the joint lookup is done once.
    const Placer placer(*this, model, joint, s, &origin);
    for (u32 i = 0; i < n; ++i) placer.place(p + 8 + kVertexSize * list[i], &pos[i], &normal[i]);
    return placer.world();
}

bool rEffectStrip::gatherVerticesLocal(u32 part, const u16* list, u32 n, const VxVector4& s, VxVector4* pos,
                                       VxVector4* normal) const {
    const u8* p = findPart(part);
    if (!p || !listInRange(list, n, readLE32(p))) {
        for (u32 i = 0; i < n; ++i) pos[i] = normal[i] = kEffectStripZero;
        return false;
    }
    // Always strip space here, so the return value can simply tell that the list was valid.
    const Placer placer(*this, nullptr, 0, s, nullptr);
    for (u32 i = 0; i < n; ++i) placer.place(p + 8 + kVertexSize * list[i], &pos[i], &normal[i]);
    return true;
}

bool rEffectStrip::gatherVertexPositions(u32 part, const u16* list, u32 n, const VxVector4& s,
                                         const EffectStripModel* model, u32 joint, VxVector4* pos) const {
    const u8* p = findPart(part);
    if (!p || !listInRange(list, n, readLE32(p))) {
        // There is no normal array in this form, so only the positions are cleared.
        for (u32 i = 0; i < n; ++i) pos[i] = kEffectStripZero;
        return false;
    }
    const Placer placer(*this, model, joint, s, nullptr);
    for (u32 i = 0; i < n; ++i) placer.place(p + 8 + kVertexSize * list[i], &pos[i], nullptr);
    return placer.world();
}

// Places every vertex of the part in stored order; out needs room for getVertexCount(part)
// elements. A missing part leaves out untouched, as its length is unknown here.
bool rEffectStrip::transformPartPositions(u32 part, const VxVector4& s, const EffectStripModel* model, u32 joint,
                                          VxVector4* out) const {
    const u8* p = findPart(part);
    if (!p) return false;
    const u32 count = readLE32(p);
    const Placer placer(*this, model, joint, s, nullptr);
    for (u32 i = 0; i < count; ++i) placer.place(p + 8 + kVertexSize * i, &out[i], nullptr);
    return placer.world();
}

bool rEffectStrip::sampleTriangle(u32 part, u32 f, f32 a, f32 b, f32 c, const VxVector4& s,
                                  const EffectStripModel* model, u32 joint, const VxVector4& origin, VxVector4* pos,
                                  VxVector4* normal) const {
    const u8* p = findPart(part);
    if (!p || f >= readLE32(p + 4)) {
        *pos = *normal = kEffectStripZero;
        return false;
    }
    // Triangles follow the vertices: in a part of 10 vertices, triangle 2 starts at 8 + 320 + 16 =
    // 344 bytes from the part.
    const u8* tri = p + 8 + kVertexSize * readLE32(p) + kTriangleSize * f;
    const u32 idx[3] = {readLE16(tri), readLE16(tri + 2), readLE16(tri + 4)};
    return sampleN(part, idx, s, model, joint, &origin, pos, normal, Bary{a, b, c});
}

bool rEffectStrip::sampleTriangleLocal(u32 part, u32 f, f32 a, f32 b, f32 c, const VxVector4& s, VxVector4* pos,
                                       VxVector4* normal) const {
    const u8* p = findPart(part);
    if (!p || f >= readLE32(p + 4)) {
        *pos = *normal = kEffectStripZero;
        return false;
    }
    const u8* tri = p + 8 + kVertexSize * readLE32(p) + kTriangleSize * f;
    const u32 idx[3] = {readLE16(tri), readLE16(tri + 2), readLE16(tri + 4)};
    // The result of sampleN is dropped because it is false in strip space; the triangle was
    // checked above and its corners at load.
    sampleN(part, idx, s, nullptr, 0, nullptr, pos, normal, Bary{a, b, c});
    return true;
}

bool rEffectStrip::sampleLinear(u32 part, u32 i0, u32 i1, f32 t, const VxVector4& s, const EffectStripModel* model,
                                u32 joint, const VxVector4& origin, VxVector4* pos, VxVector4* normal) const {
    const u32 idx[2] = {i0, i1};
    return sampleN(part, idx, s, model, joint, &origin, pos, normal, Lerp{t});
}

bool rEffectStrip::sampleLinearLocal(u32 part, u32 i0, u32 i1, f32 t, const VxVector4& s, VxVector4* pos,
                                     VxVector4* normal) const {
    const u32 idx[2] = {i0, i1};
    const u32 count = getVertexCount(part);
    sampleN(part, idx, s, nullptr, 0, nullptr, pos, normal, Lerp{t});
    // Repeats the range test of sampleN, whose false would not tell a bad index from a good
    // strip-space result.
    return findPart(part) && i0 < count && i1 < count;
}

bool rEffectStrip::sampleLinearPosition(u32 part, u32 i0, u32 i1, f32 t, const VxVector4& s,
                                        const EffectStripModel* model, u32 joint, VxVector4* pos) const {
    const u32 idx[2] = {i0, i1};
    // The null origin means the joint's matrix acts on the scaled positions alone.
    return sampleN(part, idx, s, model, joint, nullptr, pos, nullptr, Lerp{t});
}

bool rEffectStrip::sampleHermite(u32 part, u32 i0, u32 i1, u32 i2, f32 t, const VxVector4& s,
                                 const EffectStripModel* model, u32 joint, const VxVector4& origin, VxVector4* pos,
                                 VxVector4* normal) const {
    const u32 idx[3] = {i0, i1, i2};
    // The point travels from i0 to i1; i2 is the vertex after them, and it must be valid too even
    // though the curve stops at i1.
    return sampleN(part, idx, s, model, joint, &origin, pos, normal, Hermite{t});
}

bool rEffectStrip::sampleHermiteLocal(u32 part, u32 i0, u32 i1, u32 i2, f32 t, const VxVector4& s, VxVector4* pos,
                                      VxVector4* normal) const {
    const u32 idx[3] = {i0, i1, i2};
    const u32 count = getVertexCount(part);
    sampleN(part, idx, s, nullptr, 0, nullptr, pos, normal, Hermite{t});
    // All three indices count, matching the test under which sampleN fills or zeroes the outputs.
    return findPart(part) && i0 < count && i1 < count && i2 < count;
}

bool rEffectStrip::sampleHermitePosition(u32 part, u32 i0, u32 i1, u32 i2, f32 t, const VxVector4& s,
                                         const EffectStripModel* model, u32 joint, VxVector4* pos) const {
    const u32 idx[3] = {i0, i1, i2};
    return sampleN(part, idx, s, model, joint, nullptr, pos, nullptr, Hermite{t});
}

bool rEffectStrip::sampleCubic(u32 part, const u32 idx[4], u32 k, f32 t, const VxVector4& s,
                               const EffectStripModel* model, u32 joint, const VxVector4& origin, VxVector4* pos,
                               VxVector4* normal) const {
    // An array parameter is really a pointer, while sampleN takes a reference to an array to learn
    // N, so the four indices are copied.
    const u32 i[4] = {idx[0], idx[1], idx[2], idx[3]};
    return sampleN(part, i, s, model, joint, &origin, pos, normal, Cubic{cubicParam(k, t)});
}

bool rEffectStrip::sampleCubicLocal(u32 part, const u32 idx[4], u32 k, f32 t, const VxVector4& s, VxVector4* pos,
                                    VxVector4* normal) const {
    const u32 i[4] = {idx[0], idx[1], idx[2], idx[3]};
    const u32 count = getVertexCount(part);
    // Here k picks the segment between idx[k] and idx[k + 1], and t the place within it; neither
    // is clamped.
    sampleN(part, i, s, nullptr, 0, nullptr, pos, normal, Cubic{cubicParam(k, t)});
    return findPart(part) && i[0] < count && i[1] < count && i[2] < count && i[3] < count;
}

bool rEffectStrip::sampleCubicPosition(u32 part, const u32 idx[4], u32 k, f32 t, const VxVector4& s,
                                       const EffectStripModel* model, u32 joint, VxVector4* pos) const {
    const u32 i[4] = {idx[0], idx[1], idx[2], idx[3]};
    // Without a normal output, sampleN skips reading and blending the normals.
    return sampleN(part, i, s, model, joint, nullptr, pos, nullptr, Cubic{cubicParam(k, t)});
}
