/*
 * Turns a constraint resource into the bytes of its raw file by testing its class and appending a
 * common header and then that class's fields. The helpers add to the end of the caller's vector,
 * so the order of the calls is the layout of the file. Each branch has to match what the class's
 * load expects, down to the byte count in its kDataSize where it has one.
 */
#include "engine/animation/rConstraintWriter.h"

#include <cstring>

#include "engine/animation/rConstraint.h"
#include "engine/base/VxBytes.h"

namespace nCnsFile {

namespace {

// Keeps an index rather than a pointer, since resize may move the vector's storage.
void put32(std::vector<u8>* out, u32 v) {
    const size_t at = out->size();
    out->resize(at + 4);
    writeLE32(out->data() + at, v);
}

// Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000, stored as 00 00 80
// 3F.
void putF32(std::vector<u8>* out, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put32(out, bits);
}

void putFloat3(std::vector<u8>* out, const VxVector4& v) {
    putF32(out, v.x);
    putF32(out, v.y);
    putF32(out, v.z);
}

// Writes the 16 bytes of kHeaderSize. The identifier goes before the priority, the reverse of the
// members' order in the class.
void header(std::vector<u8>* out, u32 magic, const rConstraint& r) {
    put32(out, magic);
    put32(out, 0);
    put32(out, r.mCnsID);
    put32(out, r.mPri);
}

// Gives the resource as a T, or null when it is of another class; the cast relies on the isKindOf
// test.
template <class T>
const T* kind(const rConstraint& r) {
    return r.isKindOf(&T::DTI) ? static_cast<const T*>(&r) : nullptr;
}

}  // namespace

// Appends only after a class has matched, so a false return leaves out as it was. The out pointer
// must not be null.
bool build(const rConstraint& r, std::vector<u8>* out) {
    if (const auto* s = kind<rCnsScaleNormalize>(r)) {
        header(out, rCnsScaleNormalize::kMagic, r);
        put32(out, s->mJointNo);
        return true;
    }
    if (const auto* l = kind<rCnsRotateLimit>(r)) {
        header(out, rCnsRotateLimit::kMagic, r);
        // Three bytes and a zero pad, then two triples: 4 + 12 + 12 = 28 bytes, with the maximum
        // before the minimum.
        out->insert(out->end(), {l->mData.jointNo, l->mData.order, l->mData.axis, 0});
        putFloat3(out, l->mData.rotMax);
        putFloat3(out, l->mData.rotMin);
        return true;
    }
    if (const auto* a = kind<rCnsLookAt>(r)) {
        header(out, rCnsLookAt::kMagic, r);
        out->insert(out->end(), {a->mData.dir, a->mData.up, a->mData.jointNo, a->mData.targetJointNo});
        putFloat3(out, a->mData.targetPos);
        return true;
    }
    if (const auto* e = kind<rCnsLookAtEyeball>(r)) {
        header(out, rCnsLookAtEyeball::kMagic, r);
        putFloat3(out, e->mTargetPos);
        put32(out, e->mTargetJointNo);
        put32(out, e->mREyeJointNo);
        put32(out, e->mLEyeJointNo);
        // Four limits after a position and three joint numbers: 12 + 12 + 16 = 40 bytes.
        for (f32 v : {e->mRotLimitInside, e->mRotLimitOutside, e->mRotLimitUp, e->mRotLimitDown}) putF32(out, v);
        return true;
    }
    if (const auto* p = kind<rCnsParent>(r)) {
        header(out, rCnsParent::kMagic, r);
        out->insert(
            out->end(),
            {static_cast<u8>(p->mData.attr), static_cast<u8>(p->mData.attr >> 8), p->mData.jointNo, p->mData.parentNo});
        return true;
    }
    if (const auto* n = kind<rCnsParentN>(r)) {
        header(out, rCnsParentN::kMagic, r);
        put32(out, n->getJointNum());
        put32(out, n->mAttr2);
        // All the joint numbers come first, then all the parents, not pair by pair. Three pairs
        // make 16 + 8 + 6 = 30 bytes, with no padding.
        for (u32 i = 0; i < n->getJointNum(); ++i) out->push_back(n->getJointNo(i));
        for (u32 i = 0; i < n->getJointNum(); ++i) out->push_back(n->getParentNo(i));
        return true;
    }
    return false;
}

}  // namespace nCnsFile
