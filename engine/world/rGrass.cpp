/*
 * Loads, saves and draws grass fields, and computes the bent blade templates of their settings.
 * rGrass::load checks the file's structure in full first, then creates the vertex buffer, the
 * clusters with their bounds in the tree, and last the settings. The clusters belong to mClusters,
 * and the tree only points at them, so both are emptied together in unload. Settings hold counted
 * texture references and store the results of buildChainBlades, which runs again when scale or
 * aspect is set. Each load and save pair shares a packed layout and must change in step.
 */
#include "engine/world/rGrass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(rGrass, cResource, 0);
VX_DTI_DEFINE_NAMED(rGrass::cChainGrass, "rGrass::cChainGrass", VxObject, 0);
VX_DTI_DEFINE_NAMED(rGrass::cSetting, "rGrass::cSetting", VxObject, 0);
VX_DTI_DEFINE_NAMED(rGrass::cCluster, "rGrass::cCluster", VxObject, 0);

namespace {
// One 255th, which turns a colour byte into 0 to 1: 255 gives 1.0 and 128 about 0.502.
constexpr f32 kByteScale = 0.003921569f;

void grassPut32(std::vector<u8>* out, u32 v) {
    u8 b[4];
    writeLE32(b, v);
    out->insert(out->end(), b, b + 4);
}
void grassPutF(std::vector<u8>* out, f32 v) {
    u32 bits;
    // Copies the bit pattern, so the float reaches the file exactly, without a numeric conversion.
    std::memcpy(&bits, &v, 4);
    grassPut32(out, bits);
}
void putVectors(std::vector<u8>* out, const VxVector4* v, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        grassPutF(out, v[i].x);
        grassPutF(out, v[i].y);
        grassPutF(out, v[i].z);
        grassPutF(out, v[i].w);
    }
}
VxVector4 readVector(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), readLEF32(p + 12)}; }

// All four components count, so a w that is not zero lengthens the vector. The chain builder has
// to clear w for that reason.
f32 len4(const VxVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }
VxVector4 add4(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
VxVector4 sub4(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
VxVector4 scale4(const VxVector4& a, f32 s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }

// b moved along the line from a through b to distance `length` from a.
void constrain(const VxVector4& a, VxVector4* b, f32 length) {
    // With a at the origin, b at (0, 4, 0) and length 2, b ends at (0, 2, 0). The two points must
    // differ, since their distance is the divisor.
    const VxVector4 d = sub4(*b, a);
    *b = add4(a, scale4(d, length / len4(d)));
}

// v moved along its direction from m by (width - L), L its distance.
void keepWidth(const VxVector4& m, VxVector4* v, f32 width) {
    VxVector4 d = sub4(*v, m);
    const f32 l = len4(d);
    // A vertex 3 away from m with a width of 5 moves out by 2; one at 7 moves in by 2. Below the
    // epsilon the direction is left unscaled, which avoids a division by almost zero.
    if (l >= kVxEpsilon) d = scale4(d, 1.0f / l);
    *v = add4(*v, scale4(d, width - l));
}

VxVector4 normal3(const VxVector4& v) {
    // Only x, y and z count, and the result's w is zero. A vector too short to normalise comes
    // back at its own length, so a zero input stays zero.
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l >= kVxEpsilon ? VxVector4{v.x / l, v.y / l, v.z / l, 0.0f} : VxVector4{v.x, v.y, v.z, 0.0f};
}

// Two triangles for each of the three quads between a blade's four vertex pairs, as indices within
// one blade of eight. All wind the same way, so on a flat blade the face normals agree and do not
// cancel when they are summed.
constexpr u32 kTriangles[6][3] = {{1, 0, 3}, {0, 2, 3}, {4, 3, 2}, {3, 4, 5}, {5, 4, 7}, {4, 6, 7}};
}  // namespace

// ---------------------------------------------------------------- chain grass

void rGrass::cChainGrass::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDirection", &mDirection);
    list->addMember<VX_TYPE_F32>(this, "mPower", &mPower);
    list->addMember<VX_TYPE_F32>(this, "mTheta", &mTheta);
}

// ---------------------------------------------------------------- setting

rGrass::cSetting::cSetting() {
    // The first key sits at (0, 0) and all later ones at (1, 1), so the unused keys coincide with
    // the end of the curve.
    for (u32 i = 0; i < VxHermiteCurve::kKeys; ++i) {
        mWeightCurve.mX[i] = i == 0 ? 0.0f : 1.0f;
        mWeightCurve.mY[i] = i == 0 ? 0.0f : 1.0f;
    }
    static constexpr f32 kV[4] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f};
    for (u32 b = 0; b < 2; ++b) {
        for (u32 i = 0; i < 8; ++i) {
            const u32 at = b * 8 + i;
            mChainPos[at] = {};
            mChainNormal[at] = {};
            mChainAcross[at] = {};
            // Even vertices lie on the u = 1 edge and odd ones on u = 0, while v runs from 1 at
            // the root pair to 0 at the tip pair. load, save and buildChainBlades do not touch
            // these coordinates, so this is where they get their values.
            mChainUV[at] = {(i & 1) ? 0.0f : 1.0f, kV[i / 2], 0.0f, 0.0f};
        }
    }
}

rGrass::cSetting::~cSetting() {
    for (cResource** t : {&mpAlbedoMap, &mpMaskMap, &mpNormalMap}) {
        if (*t) (*t)->release();
        *t = nullptr;
    }
}

void rGrass::cSetting::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    using S = cSetting;
    constexpr u32 kRO = VxProperty::ATTR_READONLY;
    // The textures go through accessors so that an edit keeps the reference counts right.
    list->addAccessorCustom<&S::getAlbedoMap, &S::setAlbedoProperty>(this, "mpAlbedoMap", "resource");
    list->addAccessorCustom<&S::getMaskMap, &S::setMaskProperty>(this, "mpMaskMap", "resource");
    list->addAccessorCustom<&S::getNormalMap, &S::setNormalProperty>(this, "mpNormalMap", "resource");
    // Registered by address, so an edit changes only the stored value. Colours, the weight curve
    // and the bending parameters reach the templates and float colours at the next
    // buildChainBlades, while mScale and mAspect below use setters that run it at once.
    list->addMember<VX_TYPE_COLOR>(this, "mColorOne", &mColorOne);
    list->addMember<VX_TYPE_COLOR>(this, "mColorTwo", &mColorTwo);
    list->addMember<VX_TYPE_F32>(this, "mSpecularPower", &mSpecularPower);
    list->addMember<VX_TYPE_F32>(this, "mTranslucent", &mTranslucent);
    list->addMember<VX_TYPE_F32>(this, "mBegin", &mBegin, kRO);
    list->addMember<VX_TYPE_F32>(this, "mWidth", &mWidth, kRO);
    list->addMember<VX_TYPE_F32>(this, "mRatio", &mRatio);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mWeightCurve", &mWeightCurve);
    list->addAccessor<VX_TYPE_F32, &S::getScale, &S::setScale>(this, "mScale");
    list->addAccessor<VX_TYPE_F32, &S::getAspect, &S::setAspect>(this, "mAspect");
    list->addMember<VX_TYPE_CLASS>(this, "mChainGrassParams[0]", &mChainGrassParams[0]);
    list->addMember<VX_TYPE_CLASS>(this, "mChainGrassParams[1]", &mChainGrassParams[1]);
    list->addMember<VX_TYPE_F32>(this, "mAmplification", &mAmplification);
    list->addMember<VX_TYPE_F32>(this, "mFrequency", &mFrequency);
}

void rGrass::cSetting::setTexture(cResource** slot, cResource* texture) {
    if (*slot) (*slot)->release();
    *slot = nullptr;
    if (!texture) return;
    // Such a texture is not stored itself: the slot receives what the resource system returns for
    // the same class and path, or stays null when there is no resource system.
    if (texture->mAttr & 8u) {
        if (sResource* manager = sResource::getInstance())
            *slot = manager->getResource(texture->getDTI(), texture->getPath(), 1);
        return;
    }
    // The slot is filled only when the reference was granted; otherwise it stays null.
    if (texture->addRef()) *slot = texture;
}

void rGrass::cSetting::setScale(f32 scale) {
    mScale = scale;
    buildChainBlades();
}

void rGrass::cSetting::setAspect(f32 aspect) {
    mAspect = aspect;
    buildChainBlades();
}

void rGrass::cSetting::buildChainBlades() {
    // w is half the blade's width and s the length of one of its three segments. With the
    // defaults, scale 100 and aspect 1, w is 100 and s about 66.7, so the blade is 200 wide and
    // about 200 long. The lower bound of 0.01 keeps a zero or negative size from collapsing the
    // blade.
    const f32 w = std::max(mScale, 0.01f);
    const f32 s = std::max(mAspect * mScale * 2.0f * 0.33333334f, 0.01f);
    mWeightRoot = evaluateHermiteCurve(mWeightCurve, 0.0f);
    mWeightTip = evaluateHermiteCurve(mWeightCurve, 1.0f);
    for (u32 b = 0; b < 2; ++b) {
        VxVector4* pos = mChainPos + b * 8;
        VxVector4* nrm = mChainNormal + b * 8;
        VxVector4* across = mChainAcross + b * 8;
        const cChainGrass& param = mChainGrassParams[b];
        // d steers the even edge. f, the same vector turned about the y axis by mTheta, steers the
        // odd edge, so the two edges drift apart as the blade grows.
        VxVector4 d = scale4(param.mDirection, param.mPower);
        const f32 t = param.mTheta;
        const f32 ct = std::cos(t), st = std::sin(t);
        VxVector4 f{ct * d.x + st * d.z, d.y, -st * d.x + ct * d.z, 0.0f};
        VxVector4 pa{}, pb{};
        // pa and pb walk up from the root, one per edge, while oa and ob are the sideways offsets
        // from them to the edge vertices.
        VxVector4 oa{w, 0.0f, 0.0f, 0.0f}, ob{-w, 0.0f, 0.0f, 0.0f};
        for (u32 k = 0; k < 4; ++k) {
            VxVector4& va = pos[2 * k];
            VxVector4& vb = pos[2 * k + 1];
            va = add4(pa, oa);
            vb = add4(pb, ob);
            nrm[2 * k] = {};
            nrm[2 * k + 1] = {};
            // Fixing the segment length disturbs the width and the other way round, so the two
            // corrections alternate for four rounds. Width comes last and is the one that holds
            // when the loop ends. The root pair has no row below it and gets the width correction
            // alone.
            for (int round = 0; round < 4; ++round) {
                if (k > 0) {
                    constrain(pos[2 * k - 1], &vb, s);
                    constrain(pos[2 * k - 2], &va, s);
                }
                // The midpoint is taken once for both calls, so moving vb does not shift the
                // centre from which va is measured.
                const VxVector4 m = scale4(add4(va, vb), 0.5f);
                keepWidth(m, &vb, w);
                keepWidth(m, &va, w);
            }
            // Lowering y after each row makes the blade bend over. With the default direction and
            // power, y starts at 22.8, and the steps to the second, third and fourth rows use
            // 17.9, 13.0 and 8.1.
            d.y -= 4.9f;
            f.y -= 4.9f;
            const VxVector4 stepA{d.x, d.y, d.z, 1.0f};
            const f32 lenA = len4(stepA);
            pa = add4(pa, scale4(stepA, s / lenA));
            pb = add4(pb, scale4(f, s / len4(f)));
            const VxVector4 u{d.x / lenA, d.y / lenA, d.z / lenA, 0.0f};
            // Builds a rotation by about mTheta around the growth direction from a quaternion,
            // hence the half angle, and turns both offsets with it. The turns add up: the root row
            // has none and the fourth row has had three.
            const f32 h = t / 2.0f, sh = std::sin(h);
            const f32 qx = sh * u.x, qy = sh * u.y, qz = sh * u.z, qw = std::cos(h);
            const VxVector4 r0{1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy), 0.0f};
            const VxVector4 r1{2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx), 0.0f};
            const VxVector4 r2{2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy), 0.0f};
            for (VxVector4* o : {&oa, &ob}) *o = add4(add4(scale4(r0, o->x), scale4(r1, o->y)), scale4(r2, o->z));
            // w must be zero before this pair becomes the reference for the next row, because
            // constrain measures in four components.
            va.w = 0.0f;
            vb.w = 0.0f;
            const VxVector4 a = normal3(sub4(vb, va));
            across[2 * k] = a;
            across[2 * k + 1] = a;
        }
        // The weights go into w only after all four rows are placed; written earlier, they would
        // count as distance in constrain. The curve is sampled at 0, 1/3, 2/3 and 1, and both
        // vertices of a row share the value.
        for (u32 k = 0; k < 4; ++k) {
            const f32 weight = evaluateHermiteCurve(mWeightCurve, static_cast<f32>(k) * 0.33333334f);
            pos[2 * k].w = weight;
            pos[2 * k + 1].w = weight;
        }
        for (const auto& tri : kTriangles) {
            const VxVector4 e1 = sub4(pos[tri[1]], pos[tri[0]]);
            const VxVector4 e2 = sub4(pos[tri[2]], pos[tri[0]]);
            const VxVector4 n = normal3(vxCross3(e1, e2));
            // Unit face normals are summed, so a large and a small triangle count alike at a
            // shared vertex. The sums start from the zeros written in the row loop and are
            // normalised afterwards.
            for (u32 i : tri) nrm[i] = add4(nrm[i], VxVector4{n.x, n.y, n.z, 0.0f});
        }
        for (u32 i = 0; i < 8; ++i) nrm[i] = normal3(nrm[i]);
    }
    // Converts the three low bytes only; element 3 of both arrays keeps its value. The second
    // array holds a difference, so adding it to the first gives the second colour: 255 and 128
    // become 1.0 and about -0.498.
    for (u32 j = 0; j < 3; ++j) {
        mColorOneF[j] = static_cast<f32>((mColorOne >> (8 * j)) & 0xFFu) * kByteScale;
        mColorDiffF[j] = static_cast<f32>((mColorTwo >> (8 * j)) & 0xFFu) * kByteScale - mColorOneF[j];
    }
}

bool rGrass::cSetting::skipRecord(const u8* data, u32 size, u32* at) {
    // Walks on a copy, so the caller's position moves only when the whole record is good.
    u32 walk = *at;
    if (!nEffectFile::fits(size, walk, kSettingRecordSize)) return false;
    walk += kSettingRecordSize;
    for (u32 t = 0; t < 3; ++t) {
        if (!nEffectFile::fits(size, walk, 4)) return false;
        const u32 length = readLE32(data + walk);
        walk += 4;
        // An absent texture is the length word alone, with no class identifier after it.
        if (length == 0) continue;
        // The length counts the path with its terminator but not the four identifier bytes. A path
        // of one character has length 2 and takes 10 bytes with both words. The last byte must be
        // zero because load uses the path in place as a C string.
        if (length > kTexturePathMax || !nEffectFile::fits(size, walk, 4 + u64{length}) ||
            data[walk + 4 + length - 1] != 0)
            return false;
        walk += 4 + length;
    }
    *at = walk;
    return true;
}

bool rGrass::cSetting::load(const u8* data, u32 size, u32* at) {
    if (!nEffectFile::fits(size, *at, kSettingRecordSize)) return false;
    const u8* p = data + *at;
    // The record holds the finished templates and float colours, not the weight curve, byte
    // colours or bending parameters they are built from. Those keep their present values, and a
    // later setScale or setAspect rebuilds from them.
    mWeightRoot = readLEF32(p);
    mWeightTip = readLEF32(p + 4);
    mRatio = readLEF32(p + 8);
    for (u32 i = 0; i < kChainVertices; ++i) {
        mChainPos[i] = readVector(p + 12 + 16 * i);
        mChainNormal[i] = readVector(p + 268 + 16 * i);
        mChainAcross[i] = readVector(p + 524 + 16 * i);
    }
    mScale = readLEF32(p + 780);
    mAspect = readLEF32(p + 784);
    mBegin = readLEF32(p + 788);
    mWidth = readLEF32(p + 792);
    mAmplification = readLEF32(p + 796);
    mFrequency = readLEF32(p + 800);
    mWindPhase = readLEF32(p + 804);
    mWindBlend = readLEF32(p + 808);
    for (u32 j = 0; j < 4; ++j) {
        mColorOneF[j] = readLEF32(p + 812 + 4 * j);
        mColorDiffF[j] = readLEF32(p + 828 + 4 * j);
    }
    mSpecularPower = readLEF32(p + 844);
    *at += kSettingRecordSize;
    for (cResource** slot : {&mpAlbedoMap, &mpMaskMap, &mpNormalMap}) {
        if (!nEffectFile::fits(size, *at, 4)) return false;
        const u32 length = readLE32(data + *at);
        *at += 4;
        if (length == 0) {
            setTexture(slot, nullptr);
            continue;
        }
        if (length > kTexturePathMax || !nEffectFile::fits(size, *at, 4 + u64{length}) ||
            data[*at + 4 + length - 1] != 0)
            return false;
        const u32 classId = readLE32(data + *at);
        const char* path = reinterpret_cast<const char*>(data + *at + 4);
        *at += 4 + length;
        cResource* texture = nullptr;
        sResource* manager = sResource::getInstance();
        // An unknown class identifier or a missing resource system leaves the texture null; the
        // record is still accepted and the slot is emptied.
        if (const VxDTI* dti = VxDTI::findById(classId); dti && manager) texture = manager->getResource(dti, path, 1);
        setTexture(slot, texture);
        // setTexture took a reference for the slot, so the one obtained from getResource is given
        // back here.
        if (texture) texture->release();
    }
    return true;
}

void rGrass::cSetting::save(std::vector<u8>* out) const {
    grassPutF(out, mWeightRoot);
    grassPutF(out, mWeightTip);
    grassPutF(out, mRatio);
    putVectors(out, mChainPos, kChainVertices);
    putVectors(out, mChainNormal, kChainVertices);
    putVectors(out, mChainAcross, kChainVertices);
    // This order is the file order and has to match the offsets from 780 to 808 in load.
    for (f32 v : {mScale, mAspect, mBegin, mWidth, mAmplification, mFrequency, mWindPhase, mWindBlend})
        grassPutF(out, v);
    for (f32 v : mColorOneF) grassPutF(out, v);
    for (f32 v : mColorDiffF) grassPutF(out, v);
    grassPutF(out, mSpecularPower);
    for (const cResource* t : {mpAlbedoMap, mpMaskMap, mpNormalMap}) {
        if (!t) {
            grassPut32(out, 0);
            continue;
        }
        // The terminator is counted and written, as skipRecord and load require.
        const u32 length = static_cast<u32>(std::strlen(t->getPath())) + 1;
        grassPut32(out, length);
        grassPut32(out, t->getDTI()->getId());
        out->insert(out->end(), t->getPath(), t->getPath() + length);
    }
}

// ---------------------------------------------------------------- cluster

rGrass::cCluster::cCluster() {
    for (auto& samples : mCornerSamples)
        for (u32 i = 0; i < 8; ++i) samples[i] = i < 4 ? VxVector4{1.0f, 1.0f, 1.0f, 1.0f} : VxVector4{};
}

void rGrass::cCluster::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    constexpr u32 kRO = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_U32>(this, "mVertexCount", &mVertexCount, kRO);
    list->addMember<VX_TYPE_U32>(this, "mIndexCount", &mIndexCount, kRO);
    list->addMember<VX_TYPE_S32>(this, "mVertexBase", &mVertexBase, kRO);
    list->addMember<VX_TYPE_VECTOR4>(this, "mDequantizationCoordScale", &mDequantizationCoordScale, kRO);
    list->addMember<VX_TYPE_VECTOR4>(this, "mDequantizationCoordOffset", &mDequantizationCoordOffset, kRO);
}

void rGrass::cCluster::load(const u8* p) {
    // The record starts with the vertex base, unlike the order of the members, and its 44 bytes
    // are three words and two vectors.
    mVertexBase = static_cast<s32>(readLE32(p));
    mVertexCount = readLE32(p + 4);
    mIndexCount = readLE32(p + 8);
    mDequantizationCoordScale = readVector(p + 12);
    mDequantizationCoordOffset = readVector(p + 28);
}

void rGrass::cCluster::save(u8* p) const {
    writeLE32(p, static_cast<u32>(mVertexBase));
    writeLE32(p + 4, mVertexCount);
    writeLE32(p + 8, mIndexCount);
    const VxVector4* v[2] = {&mDequantizationCoordScale, &mDequantizationCoordOffset};
    for (u32 k = 0; k < 2; ++k) {
        const f32 f[4] = {v[k]->x, v[k]->y, v[k]->z, v[k]->w};
        std::memcpy(p + 12 + 16 * k, f, 16);
    }
}

void rGrass::cCluster::draw(cDraw* d, u32 indexCount, u32 batchIndices, s32 firstVertex, s32 vertexStep) const {
    if (!d || batchIndices == 0) return;
    auto record = [d](u32 count, s32 base) {
        // The state is committed before the status is read, so the test sees the flags as they
        // stand afterwards. While capturing, the draw is recorded even if the batch failed or
        // there is no pass. endDraw follows in every case, also when no command could be
        // allocated.
        d->commitState();
        const u32 status = d->getStatus();
        if ((status & cDraw::STATUS_CAPTURE) || !(status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS))) {
            if (auto* r = static_cast<nDraw::DrawRecord*>(d->allocCommand(sizeof(nDraw::DrawRecord)))) {
                *r = nDraw::DrawRecord{};
                r->header = nDraw::commandHeader(nDraw::CMD_DRAW_INDEXED);
                r->count = count;
                // Each batch reads the same indices from the start; only the base vertex moves on
                // to the next vertices.
                r->start = 0;
                r->base = base;
                d->recordDraw(r);
            }
        }
        d->endDraw();
    };
    // 100 indices in batches of 48 give two full draws and one of 4, at the first base and then
    // one and two vertex steps further. The count is the caller's argument, not mIndexCount.
    const u32 batches = indexCount / batchIndices;
    s32 base = mVertexBase + firstVertex;
    for (u32 i = 0; i < batches; ++i, base += vertexStep) record(batchIndices, base);
    if (indexCount > batches * batchIndices) record(indexCount - batches * batchIndices, base);
}

// ---------------------------------------------------------------- resource

rGrass::rGrass() {
    mAttr = 0x12;
    mClusters.mAutoDelete = true;
    mExtraList.mAutoDelete = true;
    mSettingList[0].mRatio = 1.0f;
}

// Frees the clusters, tree and vertex buffer; the settings release their textures in their own
// destructors.
rGrass::~rGrass() { unload(); }

rGrass::cCluster* rGrass::getCluster(u32 i) const { return static_cast<cCluster*>(mClusters.get(i)); }

void rGrass::registerProperties(VxPropertyList* list) {
    constexpr u32 kRO = VxProperty::ATTR_READONLY;
    list->addMemberArray<VX_TYPE_CLASS>(this, "mSettingList", mSettingList, kRO);
    list->addMember<VX_TYPE_CLASS>(this, "mClusters", &mClusters, kRO);
    list->addMember<VX_TYPE_BOOL>(this, "mUseComp", &mUseComp, kRO);
    list->addMember<VX_TYPE_F32>(this, "mMaxLength", &mMaxLength, kRO);
}

void rGrass::unload() {
    mExtraList.deleteAll(true);
    // The tree's bounds point at these clusters, so it is cleared right after them and must not be
    // searched in between.
    mClusters.deleteAll(true);
    mClusterTree.clear();
    if (mpVertexBuffer) mpVertexBuffer->release();
    mpVertexBuffer = nullptr;
}

bool rGrass::load(VxStream* stream) {
    nEffectFile::Image file;
    if (!file.read(stream) || file.size() < 8) return false;
    const u8* p = file.data();
    const u32 size = file.size();
    if (readLE32(p) != kMagic || readLE16(p + 4) != kVersion) return false;
    auto refuse = [this](const char* what) {
        nEffectFile::refuse("grass field", mPath, what);
        return false;
    };
    // Everything is checked before anything is kept.
    if (size < kHeaderSize) return refuse("a header cut short");
    const u32 vertexNum = readLE32(p + 13), stride = readLE32(p + 17);
    // Computed in 64 bits: 65536 vertices of 65536 bytes would wrap to zero in 32 and pass the
    // check. The extra 4 in the check covers the cluster count that follows, and once it passes
    // the narrowing below loses nothing.
    const u64 vertexBytes = u64{vertexNum} * stride;
    if (!nEffectFile::fits(size, kHeaderSize, vertexBytes + 4)) return refuse("vertex data past the end of the file");
    u32 at = kHeaderSize + static_cast<u32>(vertexBytes);
    const u32 clusterNum = readLE32(p + at);
    at += 4;
    if (!nEffectFile::fits(size, at, u64{clusterNum} * kClusterRecordSize + 4))
        return refuse("clusters past the end of the file");
    const u32 clustersAt = at;
    at += clusterNum * kClusterRecordSize;
    const u32 settingNum = readLE32(p + at);
    at += 4;
    if (settingNum > kSettingNum) return refuse("more than eight settings");
    // The settings' records (texture paths included) are checked first, so
    // a refused file leaves every setting as it was.
    for (u32 i = 0, walk = at; i < settingNum; ++i)
        if (!cSetting::skipRecord(p, size, &walk)) return refuse("a setting past the end of the file or a bad texture");

    mUseComp = p[8] != 0;
    mBladeType = readLE32(p + 9);
    mVertexNum = vertexNum;
    mVertexStride = stride;
    mMaxLength = readLEF32(p + 21);
    if (vertexBytes > 0) {
        mpVertexBuffer =
            new nDraw::VertexBuffer(static_cast<u32>(vertexBytes), nDraw::Buffer::USAGE_STATIC, p + kHeaderSize);
    }
    const f32 l = mMaxLength;
    for (u32 i = 0; i < clusterNum; ++i) {
        auto* cluster = new cCluster;
        cluster->load(p + clustersAt + i * kClusterRecordSize);
        mClusters.push(cluster);
        const VxVector4& o = cluster->mDequantizationCoordOffset;
        const VxVector4& s = cluster->mDequantizationCoordScale;
        VxAABB box;
        // The box is widened by the longest blade on both sides in x and z but only upwards in y.
        // Offset (0, 0, 0), scale (10, 2, 10) and length 5 give (-5, 0, -5) to (15, 7, 15).
        box.minpos = {o.x - l, o.y, o.z - l, 0.0f};
        box.maxpos = {o.x + s.x + l, o.y + s.y + l, o.z + s.z + l, 0.0f};
        // OWN_NONE leaves the cluster with mClusters; an owning bound would free it a second time.
        mClusterTree.mBounds.push(new cClusterTree::Bound(box, cluster, cClusterTree::Bound::OWN_NONE));
    }
    mClusterTree.build(cClusterTree::kNoExcludedAxis);
    // skipRecord has already made the checks that load can fail on, so the result is not tested.
    // Settings beyond the stored number keep their values.
    for (u32 i = 0; i < settingNum; ++i) mSettingList[i].load(p, size, &at);
    return true;
}

bool rGrass::save(VxStream* stream) {
    if (!stream) return false;
    const u64 vertexBytes = u64{mVertexNum} * mVertexStride;
    std::vector<u8> out = {'G', 'R', 'S', 0, static_cast<u8>(kVersion & 0xFF), static_cast<u8>(kVersion >> 8), 0, 0};
    out.push_back(mUseComp ? 1 : 0);
    grassPut32(&out, mBladeType);
    grassPut32(&out, mVertexNum);
    grassPut32(&out, mVertexStride);
    grassPutF(&out, mMaxLength);
    if (vertexBytes > 0) {
        const u8* data = mpVertexBuffer ? static_cast<const u8*>(mpVertexBuffer->map(0)) : nullptr;
        // A field that has a vertex count but no buffer to map is not saved, and nothing has been
        // written to the stream by then.
        if (!data) return false;
        // The bytes are copied before unmap, since the mapped pointer is good only until then.
        out.insert(out.end(), data, data + vertexBytes);
        mpVertexBuffer->unmap();
    }
    // Clusters without vertices are left out, and the count precedes the records, so they are
    // counted in a pass of their own. Five clusters with two empty ones are written as three.
    u32 kept = 0;
    for (u32 i = 0; i < getClusterNum(); ++i) kept += getCluster(i)->mVertexCount != 0 ? 1u : 0u;
    grassPut32(&out, kept);
    for (u32 i = 0; i < getClusterNum(); ++i) {
        if (getCluster(i)->mVertexCount == 0) continue;
        u8 record[kClusterRecordSize];
        getCluster(i)->save(record);
        out.insert(out.end(), record, record + kClusterRecordSize);
    }
    // All eight settings are written, even when the loaded file held fewer.
    grassPut32(&out, kSettingNum);
    for (const cSetting& s : mSettingList) s.save(&out);
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}
