/*
 * Turns a model file into one memory block of arrays plus device buffers, then binds materials to
 * it. load clears the model and calls build, which reads the header, proves that the sections fit
 * the file, allocates the block, reads forward through the stream and runs check before any device
 * buffer is created. The steps share the Layout, whose sizes both the section test and the carving
 * use. Materials come later, through postLoad, since they need the model's path and the resource
 * manager rather than the stream. unload undoes both stages and leaves null pointers, so it can
 * run on an empty or half-built model.
 */
#include "engine/model/rModel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/nModelFile.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE(rModel, cResource, 0);

namespace {

constexpr u32 kReaderBufferSize = 65536;
// One joint takes 152 bytes in the file: its 24-byte record and one 64-byte matrix in each of two
// arrays.
constexpr u32 kJointBytes = 24 + 64 + 64;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The value is
// taken in the machine's own byte order.
template <class T>
T field(const u8* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

struct FreeBlock {
    // The block comes from the nothrow operator new[], so it goes back through the matching
    // operator delete[].
    void operator()(u8* p) const { ::operator delete[](p, std::nothrow); }
};
using Temp = std::unique_ptr<u8[], FreeBlock>;
// Temporary data before the device buffers exist; null when memory runs out.
Temp tempBlock(u64 size) { return Temp(static_cast<u8*>(::operator new[](size ? size : 1, std::nothrow))); }

}  // namespace

// The header's counts and section offsets.
struct rModel::Layout {
    // J, P, M, G and B count joints, primitives, material names, parts and bounding records; V is
    // the vertex data's size in bytes. B is not in the 128-byte header but in the word right after
    // it, so build fills it separately.
    u64 fileSize;
    u32 J, P, M, G, B;
    u32 vertexNum, indexNum, polygonNum, V;
    u32 jointOff, partOff, materialOff, primitiveOff, vertexOff, indexOff, updateOff;
};

rModel::rModel() {
    mAttr = ATTR_NATIVE;
    // The two tables have no initializer in the class; filling them with 255 makes a lookup before
    // any load answer "none".
    std::memset(mJointTable, kNoJoint, sizeof mJointTable);
    std::memset(mJointPalette, kNoJoint, sizeof mJointPalette);
}

rModel::~rModel() { unload(); }

void rModel::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    constexpr u32 kAttr = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_U32>(this, "mJointNum", &mJointNum, kAttr);
    list->addMember<VX_TYPE_U32>(this, "mPrimitiveNum", &mPrimitiveNum, kAttr);
    list->addMember<VX_TYPE_U32>(this, "mPolygonNum", &mPolygonNum, kAttr);
    list->addMember<VX_TYPE_U32>(this, "mVertexNum", &mVertexNum, kAttr);
    list->addMember<VX_TYPE_U32>(this, "mIndexNum", &mIndexNum, kAttr);
    list->addMember<VX_TYPE_U32>(this, "mMaterialNum", &mMaterialNum, kAttr);
}

// Also gives 0 while there is no sShader2 instance, so a model can load without the renderer but
// then keeps no layout hash.
u32 rModel::resolveVertexFormat(u32 formatWord) {
    sShader2* shader = sShader2::getInstance();
    return shader ? shader->findObject(formatWord) : 0u;
}

void rModel::unload() {
    if (mppMaterials) {
        // Slots may be null where no reference was taken. mResolvedNum is the number of filled
        // slots, so it bounds this loop rather than mMaterialNum.
        for (u32 i = 0; i < mResolvedNum; ++i)
            if (mppMaterials[i]) mppMaterials[i]->release();
        // Up to four materials live in the member array, which must not be handed to the
        // allocator.
        if (mppMaterials != mInlineMaterials) vxObjectFree(&DTI, mppMaterials);
    }
    std::memset(mInlineMaterials, 0, sizeof mInlineMaterials);
    mppMaterials = nullptr;
    mResolvedNum = 0;
    if (mpVertexBuffer) mpVertexBuffer->release();
    if (mpIndexBuffer) mpIndexBuffer->release();
    mpVertexBuffer = nullptr;
    mpIndexBuffer = nullptr;
    if (mpMaterialResource) mpMaterialResource->release();
    mpMaterialResource = nullptr;
    // The joints, matrices, primitives, boundings, parts and names all point into this one block,
    // so they are cleared with it and never freed singly.
    if (mpBlock) vxObjectFree(&DTI, mpBlock);
    mpBlock = nullptr;
    mpJoints = nullptr;
    mpBindMatrices = mpFurtherMatrices = nullptr;
    mpPrimitives = nullptr;
    mpBoundings = nullptr;
    mpParts = nullptr;
    mpMaterialNames = nullptr;
    mJointNum = mPrimitiveNum = mBoundingNum = mMaterialNum = mPartNum = 0;
    mPolygonNum = mVertexNum = mIndexNum = mVertexDataSize = 0;
    mUpdatePresent = 0;
    mUpdateWidth = mUpdateHeight = 0;
    for (nDraw::VertexBuffer*& b : mpUpdateBuffers) {
        if (b) b->release();
        b = nullptr;
    }
    if (mpUpdateOffsets) vxObjectFree(&DTI, mpUpdateOffsets);
    mpUpdateOffsets = nullptr;
    // A model loaded next with fewer joints must not find this one's.
    std::memset(mJointTable, kNoJoint, sizeof mJointTable);
    std::memset(mJointPalette, kNoJoint, sizeof mJointPalette);
}

bool rModel::load(VxStream* stream) {
    unload();
    if (stream && build(stream)) return true;
    // build can fail after it has set the block or some buffers; this second unload releases
    // whatever it got, so build's own error paths need no cleanup of members.
    unload();
    return false;
}

// The header's counts and section offsets.
void rModel::readLayout(const u8* h, Layout* layout) {
    Layout& l = *layout;
    l.J = field<u16>(h + 6);
    l.P = field<u16>(h + 8);
    l.M = field<u16>(h + 10);
    l.vertexNum = field<u32>(h + 12);
    l.indexNum = field<u32>(h + 16);
    l.polygonNum = field<u32>(h + 20);
    l.V = field<u32>(h + 24);
    l.G = field<u32>(h + 32);
    l.jointOff = field<u32>(h + 36);
    l.partOff = field<u32>(h + 40);
    l.materialOff = field<u32>(h + 44);
    l.primitiveOff = field<u32>(h + 48);
    l.vertexOff = field<u32>(h + 52);
    l.indexOff = field<u32>(h + 56);
    l.updateOff = field<u32>(h + 60);
}

// The data block cut into the arrays that come from the file.
void rModel::carveBlock(const Layout& l) {
    // Cuts the block in order of alignment: the matrices and the records of 144, 32 and 48 bytes
    // keep each start on a multiple of 16, and the 24-byte joints and the characters, which need
    // less, come last. The lengths must add up to blockSize in build.
    u8* at = mpBlock;
    auto carve = [&](u64 len) {
        u8* p = at;
        at += len;
        return p;
    };
    mpBindMatrices = reinterpret_cast<VxMatrix*>(carve(u64{l.J} * 64));
    mpFurtherMatrices = reinterpret_cast<VxMatrix*>(carve(u64{l.J} * 64));
    mpBoundings = reinterpret_cast<Bounding*>(carve(u64{l.B} * sizeof(Bounding)));
    mpParts = reinterpret_cast<Part*>(carve(u64{l.G} * sizeof(Part)));
    mpPrimitives = reinterpret_cast<Primitive*>(carve(u64{l.P} * sizeof(Primitive)));
    mpJoints = reinterpret_cast<Joint*>(carve(u64{l.J} * sizeof(Joint)));
    mpMaterialNames = reinterpret_cast<char*>(carve(u64{l.M} * kMaterialNameSize));
}

// The bounding sphere and box, the kept words and the position scale.
void rModel::takeBounds(const u8* h, const Layout& l) {
    mSphere = {field<f32>(h + 64), field<f32>(h + 68), field<f32>(h + 72), field<f32>(h + 76)};
    mBoxMin = {field<f32>(h + 80), field<f32>(h + 84), field<f32>(h + 88), 0.0f};
    mBoxMax = {field<f32>(h + 96), field<f32>(h + 100), field<f32>(h + 104), 0.0f};
    std::memcpy(mKept, h + 112, 16);
    if (l.J > 0) {
        // One scale serves all three axes: the largest box maximum minus the smallest box minimum.
        // A box from (-1, 0, -2) to (1, 3, 2) gives 3 - (-2) = 5 with offset (-1, 0, -2). A model
        // without joints gets scale 1 and offset 0.
        f32 hi = std::max(mBoxMax.x, std::max(mBoxMax.y, mBoxMax.z));
        f32 lo = std::min(mBoxMin.x, std::min(mBoxMin.y, mBoxMin.z));
        mPositionScale = hi - lo;
        mPositionOffset = {mBoxMin.x, mBoxMin.y, mBoxMin.z, 0.0f};
    } else {
        mPositionScale = 1.0f;
        mPositionOffset = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

bool rModel::build(VxStream* stream) {
    auto refuse = [&](const char* what) {
        nModelFile::refuse("model", mPath, what);
        return false;
    };
    Layout l{};
    l.fileSize = stream->getSize();
    VxStreamReader r(stream, kReaderBufferSize);
    u8 h[kHeaderSize];
    // The extra 4 bytes are the bounding count that follows the header.
    if (l.fileSize < kHeaderSize + 4 || r.read(h, kHeaderSize) != kHeaderSize) return refuse("too short");
    if (std::memcmp(h, "MOD", 4) != 0) return refuse("not a model file");
    if (field<u16>(h + 4) != kVersion) return refuse("unknown version");
    readLayout(h, &l);
    l.B = r.readU32();
    // Joint indices are bytes and 255 means "none", so the highest usable index is 254.
    if (l.J > kMaxJoints) return refuse("more than 255 joints");

    // Every section lies in the file after the one before it.
    u64 pos = kHeaderSize + 4;
    // pos is the end of the last accepted section. An empty section passes whatever its offset and
    // leaves pos alone. Gaps are allowed: with pos 132, two joints at offset 144 take 2 * 152 +
    // 256 = 560 bytes and move pos to 704. The offset is compared with the file size first, so the
    // subtraction cannot wrap.
    auto section = [&](u64 off, u64 len) {
        if (len == 0) return true;
        if (off < pos || off > l.fileSize || len > l.fileSize - off) return false;
        pos = off + len;
        return true;
    };
    const u64 jointLen = l.J ? u64{l.J} * kJointBytes + 256 : 0;
    if (!section(l.jointOff, jointLen) || !section(l.partOff, u64{l.G} * sizeof(Part)) ||
        !section(l.materialOff, u64{l.M} * kMaterialNameSize) ||
        !section(l.primitiveOff, u64{l.P} * sizeof(Primitive) + u64{l.B} * sizeof(Bounding)) ||
        !section(l.vertexOff, l.V) || !section(l.indexOff, u64{l.indexNum} * 2))
        return refuse("a section lies outside the file or out of order");
    // An offset of 0 or one equal to the file size both mean that there is no update block.
    const bool hasUpdate = l.updateOff != 0 && l.updateOff != l.fileSize;
    if (hasUpdate && !section(l.updateOff, 4)) return refuse("the update block lies outside the file");

    // The data block: every array that comes from the file.
    const u64 blockSize = u64{l.J} * 152 + u64{l.B} * 144 + u64{l.G} * 32 + u64{l.P} * 48 + u64{l.M} * 128;
    mpBlock = static_cast<u8*>(vxObjectTryAlloc(&DTI, static_cast<size_t>(blockSize ? blockSize : 16), 16));
    if (!mpBlock) return refuse("out of memory");
    carveBlock(l);

    // The reader only moves forward, so the calls below must keep the order that the section test
    // proved. An offset behind the current position fails.
    auto readAt = [&](u64 off, void* dst, u64 len) {
        if (len == 0) return true;
        u32 here = r.tell();
        if (off < here) return false;
        r.skip(static_cast<u32>(off - here));
        return r.read(dst, static_cast<u32>(len)) == len;
    };
    u8 table[256];
    bool ok = true;
    if (l.J > 0) {
        ok = readAt(l.jointOff, mpJoints, u64{l.J} * sizeof(Joint)) && r.read(mpBindMatrices, l.J * 64) == l.J * 64 &&
            r.read(mpFurtherMatrices, l.J * 64) == l.J * 64 && r.read(table, 256) == 256;
    }
    ok = ok && readAt(l.partOff, mpParts, u64{l.G} * sizeof(Part));
    ok = ok && readAt(l.materialOff, mpMaterialNames, u64{l.M} * kMaterialNameSize);
    ok = ok && readAt(l.primitiveOff, mpPrimitives, u64{l.P} * sizeof(Primitive));
    // The bounding records have no offset of their own; they start where the primitives end.
    ok = ok && (l.B == 0 || r.read(mpBoundings, l.B * static_cast<u32>(sizeof(Bounding))) == l.B * sizeof(Bounding));
    Temp vertices = tempBlock(l.V), indices = tempBlock(u64{l.indexNum} * 2);
    if (!vertices || !indices) return refuse("out of memory");
    ok = ok && readAt(l.vertexOff, vertices.get(), l.V);
    ok = ok && readAt(l.indexOff, indices.get(), u64{l.indexNum} * 2);

    // The update block: flag, sizes, per-primitive offsets, two buffers.
    u32 present = 0, s1 = 0, s2 = 0;
    u16 width = 0, height = 0;
    Temp offsets, data1, data2;
    if (ok && hasUpdate) {
        ok = readAt(l.updateOff, &present, 4);
        if (ok && present != 0) {
            // Claims len more bytes of the file after pos, which stands just behind the flag.
            // Claiming before tempBlock keeps a false size from causing an allocation larger than
            // the file.
            auto take = [&](u64 len) { return len <= l.fileSize - pos ? (pos += len, true) : false; };
            // Width and height, one offset per primitive, and the first buffer's size word. Three
            // primitives make 4 + 12 + 4 = 20 bytes.
            ok = take(4 + u64{l.P} * 4 + 4);
            if (ok) {
                width = r.readU16();
                height = r.readU16();
                offsets = tempBlock(u64{l.P} * 4);
                ok = offsets && r.read(offsets.get(), l.P * 4) == l.P * 4u;
            }
            if (ok) {
                s1 = r.readU32();
                // The second claim covers the size word of the second buffer, read in the next
                // step.
                ok = take(s1) && take(4) && (data1 = tempBlock(s1)) && r.read(data1.get(), s1) == s1;
            }
            if (ok) {
                s2 = r.readU32();
                ok = take(s2) && (data2 = tempBlock(s2)) && r.read(data2.get(), s2) == s2;
            }
        }
    }
    r.close();
    if (!ok) return refuse("the file ends inside a section");

    mJointNum = l.J;
    mPrimitiveNum = l.P;
    mBoundingNum = l.B;
    mMaterialNum = l.M;
    mPartNum = l.G;
    // The contents are still only in temporary memory and the block here; the steps after this
    // index the arrays without further range tests.
    if (!check(l, table, reinterpret_cast<const u16*>(indices.get()), offsets.get(), s2)) {
        mJointNum = mPrimitiveNum = mBoundingNum = mMaterialNum = mPartNum = 0;
        return refuse("inconsistent contents");
    }
    if (l.J > 0) std::memcpy(mJointTable, table, 256);
    // The palette is the identity: entry i names joint i, and entries from the joint count up stay
    // 255.
    for (u32 i = 0; i < l.J && i < 256; ++i) mJointPalette[i] = static_cast<u8>(i);
    mPolygonNum = l.polygonNum;
    mVertexNum = l.vertexNum;
    mIndexNum = l.indexNum;
    mVertexDataSize = l.V;
    takeBounds(h, l);
    // Must run before the loop below. That loop replaces the format words, and formats without a
    // layout all become 0, which would make different formats look equal.
    computeBatches();
    u32 next = 0;
    for (u32 i = 0; i < l.P; ++i) {
        Primitive& p = mpPrimitives[i];
        p.mVertexFormat = resolveVertexFormat(p.mVertexFormat);
        // The records lie in primitive order, so a running sum finds each first one: counts 2, 0,
        // 3 give indices 0, 2, 2.
        p.mBoundingIndex = next;
        next += p.mBoundingNum;
    }
    if (l.V > 0) mpVertexBuffer = new nDraw::VertexBuffer(l.V, nDraw::Buffer::USAGE_STATIC, vertices.get());
    mpIndexBuffer = new nDraw::IndexBuffer(l.indexNum * 2, nDraw::Buffer::USAGE_STATIC, indices.get());
    if (present != 0) {
        mUpdatePresent = present;
        mUpdateWidth = width;
        mUpdateHeight = height;
        if (l.P > 0) {
            mpUpdateOffsets = static_cast<u32*>(vxObjectTryAlloc(&DTI, u64{l.P} * 4, 16));
            // load's unload releases the vertex and index buffers made above.
            if (!mpUpdateOffsets) return refuse("out of memory");
            std::memcpy(mpUpdateOffsets, offsets.get(), u64{l.P} * 4);
        }
        mpUpdateBuffers[0] = new nDraw::VertexBuffer(s1, nDraw::Buffer::USAGE_STATIC, data1.get());
        mpUpdateBuffers[1] = new nDraw::VertexBuffer(s2, nDraw::Buffer::USAGE_STATIC, data2.get());
    }
    return true;
}

bool rModel::check(const Layout& l, const u8* table, const u16* indices, const u8* updateOffsets,
                   u64 updateSize) const {
    // These range tests come first because the walk over the parents below uses the values as
    // indices.
    for (u32 j = 0; j < l.J; ++j) {
        const Joint& jt = mpJoints[j];
        if ((jt.mParent != kNoJoint && jt.mParent >= l.J) || (jt.mSymmetry != kNoJoint && jt.mSymmetry >= l.J))
            return false;
    }
    for (u32 j = 0; j < l.J; ++j) {
        // The chain of parents reaches a root within J steps.
        u32 k = j, steps = 0;
        while (mpJoints[k].mParent != kNoJoint) {
            k = mpJoints[k].mParent;
            // A chain without a loop takes at most J - 1 steps, so passing J proves a cycle, such
            // as a joint that is its own parent.
            if (++steps > l.J) return false;
        }
    }
    for (u32 n = 0; l.J > 0 && n < 256; ++n)
        if (table[n] != kNoJoint && table[n] >= l.J) return false;
    for (u32 m = 0; m < l.M; ++m)
        if (!std::memchr(mpMaterialNames + size_t{m} * kMaterialNameSize, 0, kMaterialNameSize)) return false;
    // A model without joints places its bounds by the model's own matrix
    // and never reads the bounding joint (most such files hold 0 there).
    for (u32 b = 0; l.J > 0 && b < l.B; ++b)
        if (mpBoundings[b].mJoint >= l.J) return false;
    u64 boundings = 0;
    for (u32 i = 0; i < l.P; ++i) {
        const Primitive& p = mpPrimitives[i];
        // With no material names this refuses any primitive at all.
        if (p.getMaterial() >= l.M) return false;
        boundings += p.mBoundingNum;
        if (u64{p.mIndexStart} + p.mIndexNum > l.indexNum) return false;
        u32 top = 0;
        for (u32 k = 0; k < p.mIndexNum; ++k) top = std::max<u32>(top, indices[p.mIndexStart + k]);
        // Finds the end of the furthest vertex the indices reach. Offset 100, base vertex 10,
        // highest index 5 and stride 20 give 100 + (10 + 5 + 1) * 20 = 420, which must not pass V.
        // The sum is 64-bit so large fields cannot wrap. Without indices only the offset counts.
        u64 end = u64{p.mVertexOffset};
        if (p.mIndexNum > 0) end += (u64{p.mBaseVertex} + top + 1) * p.mStride;
        if (end > l.V) return false;
        // The offsets are held against the second buffer's size; one equal to that size still
        // passes.
        if (updateOffsets && field<u32>(updateOffsets + size_t{i} * 4) > updateSize) return false;
    }
    return boundings <= l.B;
}

// Numbers runs of neighbouring primitives that share format, vertex offset, material, topology and
// stride. Materials 0, 0, 1, 0 with the rest equal give batches 1, 1, 2, 3: equal primitives that
// are apart do not join. The primitive count comes from a 16-bit field, so the number fits mBatch.
void rModel::computeBatches() {
    for (u32 i = 0; i < mPrimitiveNum; ++i) {
        Primitive& p = mpPrimitives[i];
        if (i == 0) {
            p.mBatch = 1;
            continue;
        }
        const Primitive& q = mpPrimitives[i - 1];
        bool differs = p.mVertexFormat != q.mVertexFormat || p.mVertexOffset != q.mVertexOffset ||
            p.getMaterial() != q.getMaterial() || (p.mTopology & 0x3f) != (q.mTopology & 0x3f) ||
            p.mStride != q.mStride;
        p.mBatch = static_cast<u16>(q.mBatch + (differs ? 1 : 0));
    }
}

bool rModel::postLoad() {
    resolveMaterials();
    return true;
}

void rModel::resolveMaterials() {
    sResource* resources = sResource::getInstance();
    if (!mpMaterialResource && resources) {
        cResource* res = resources->getResource(&rMaterial::DTI, mPath, sResource::REQ_LOAD_NOW);
        mpMaterialResource = static_cast<rMaterial*>(res);
    }
    // A second call keeps the materials already resolved, so no reference is taken twice.
    if (mMaterialNum == 0 || mppMaterials) return;
    if (mMaterialNum <= kInlineMaterials) {
        mppMaterials = mInlineMaterials;
    } else {
        mppMaterials = static_cast<nDraw::Material**>(vxObjectTryAlloc(&DTI, sizeof(void*) * mMaterialNum, 16));
        // mppMaterials stays null, so getMaterial answers null for each index and a later call
        // tries again.
        if (!mppMaterials) return;
    }
    for (u32 i = 0; i < mMaterialNum; ++i) {
        nDraw::Material* m = mpMaterialResource && mpMaterialResource->isLoaded()
            ? mpMaterialResource->findMaterial(getMaterialName(i))
            : rMaterial::getDefaultMaterial();
        // Each non-null slot holds one reference, which unload gives back; a material that refuses
        // the reference leaves null.
        mppMaterials[i] = m && m->addRef() ? m : nullptr;
    }
    mResolvedNum = mMaterialNum;
}

nDraw::Material* rModel::getMaterial(u32 n) const {
    return mppMaterials && n < mResolvedNum ? mppMaterials[n] : nullptr;
}

// Compares against a 12-bit field, so a part above 4095 never matches. A model without primitives
// also gives 0, so test the primitive count before using the result as an index.
s32 rModel::findPrimitiveByPart(u32 part) const {
    for (u32 i = 0; i < mPrimitiveNum; ++i)
        if (mpPrimitives[i].getPart() == part) return static_cast<s32>(i);
    return 0;
}
