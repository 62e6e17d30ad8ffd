/*
 * Converts three fixed-size board resources between their members and little-endian byte blocks,
 * and offers those members as properties. Each load fills a temporary block through readBlock and
 * decodes it only when that succeeds, so a refused stream leaves the members untouched. Each save
 * fills a zeroed block at the same offsets and hands it to QelPayoutFile. The offsets are spelled
 * out as numbers in both directions, so load, save and kBlockSize have to change together.
 */
#include "game/satellite/dice/rQelResourceCourse.h"

#include <string.h>

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelResourceCourse, cResource, 0);
VX_DTI_DEFINE(rQelResourceNode, cResource, 0);
VX_DTI_DEFINE(rQelResourceCamera, cResource, 0);

namespace {

// The board files' attribute word.
constexpr u32 kBoardFileAttr = 22;

// The fourth float of a stored vector, at p + 12, is skipped and w becomes 0, so a file cannot
// bring another w into the members.
VxVector4 readVector(const u8* p) { return vxVector(readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f); }

// Fills 16 bytes from p, with 0 in the last four whatever v.w holds.
void writeVector(u8* p, const VxVector4& v) {
    writeLEF32(p, v.x);
    writeLEF32(p + 4, v.y);
    writeLEF32(p + 8, v.z);
    writeLEF32(p + 12, 0.0f);
}

// The whole block or nothing.
bool readBlock(VxStream* stream, u32 magic, u32 version, std::vector<u8>& block) {
    // The vector's size is the number of bytes asked for, so a caller must size it to its
    // kBlockSize first.
    return QelPayoutFile::load(stream, magic, version, block.data(), static_cast<u32>(block.size()));
}

VxVector4 zeroVector() { return vxVector(0.0f, 0.0f, 0.0f); }

}  // namespace

// ---- course ----

rQelResourceCourse::rQelResourceCourse() {
    mAttr = kBoardFileAttr;
    setDefaults();
}

void rQelResourceCourse::setDefaults() {
    // The memset also clears the reserved words and the event codes, so it has to come before the
    // non-zero values below.
    memset(&mData, 0, sizeof mData);
    mData.mTotal = kSquares;
    // Four areas of 25 squares add up to the 100 squares of mTotal.
    for (u32& a : mData.mArea) a = 25;
    // Every square gets kind 2 first; then the two ends are overwritten, square 0 with 0 and
    // square 99 with 1. Swapping the order would lose the ends.
    for (u32 i = 0; i < kSquares; ++i) mData.m_sMapPanelData.aePanelId[i] = 2;
    mData.m_sMapPanelData.aePanelId[0] = 0;
    mData.m_sMapPanelData.aePanelId[kSquares - 1] = 1;
}

bool rQelResourceCourse::load(VxStream* stream) {
    std::vector<u8> b(kBlockSize);
    if (!readBlock(stream, kMagic, kVersion, b)) return false;
    // The stored total is kept as plain data: the loops and the indexed getters are bounded by
    // kSquares, not by this value.
    mData.mTotal = readLE32(&b[0]);
    for (u32 i = 0; i < kAreas; ++i) mData.mArea[i] = readLE32(&b[4 + 4 * i]);
    for (u32 i = 0; i < 3; ++i) mData.mReserved[i] = readLE32(&b[20 + 4 * i]);
    // The kinds fill bytes 32 to 431 and the event codes 432 to 831. For square 99 the offsets are
    // 32 + 396 = 428 and 432 + 396 = 828, the last word of the 832-byte block.
    for (u32 i = 0; i < kSquares; ++i) {
        mData.m_sMapPanelData.aePanelId[i] = static_cast<s32>(readLE32(&b[32 + 4 * i]));
        mData.m_sMapPanelData.aePanelEv[i] = static_cast<s32>(readLE32(&b[432 + 4 * i]));
    }
    return true;
}

bool rQelResourceCourse::save(VxStream* stream) {
    std::vector<u8> b(kBlockSize);
    writeLE32(&b[0], mData.mTotal);
    for (u32 i = 0; i < kAreas; ++i) writeLE32(&b[4 + 4 * i], mData.mArea[i]);
    // The reserved words go back out as they were read, so loading and saving a file keeps them.
    for (u32 i = 0; i < 3; ++i) writeLE32(&b[20 + 4 * i], mData.mReserved[i]);
    for (u32 i = 0; i < kSquares; ++i) {
        writeLE32(&b[32 + 4 * i], static_cast<u32>(mData.m_sMapPanelData.aePanelId[i]));
        writeLE32(&b[432 + 4 * i], static_cast<u32>(mData.m_sMapPanelData.aePanelEv[i]));
    }
    return QelPayoutFile::save(stream, kMagic, kVersion, b.data(), kBlockSize);
}

// The reserved words are not listed here, although load and save carry them.
void rQelResourceCourse::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_uiTotalPanel", &mData.mTotal);
    list->addMember<VX_TYPE_U32>(this, "m_uiArea1Panel", &mData.mArea[0]);
    list->addMember<VX_TYPE_U32>(this, "m_uiArea2Panel", &mData.mArea[1]);
    list->addMember<VX_TYPE_U32>(this, "m_uiArea3Panel", &mData.mArea[2]);
    list->addMember<VX_TYPE_U32>(this, "m_uiArea4Panel", &mData.mArea[3]);
    list->addMemberArray<VX_TYPE_S32>(this, "m_sMapPanelData.aePanelId", mData.m_sMapPanelData.aePanelId);
    list->addMemberArray<VX_TYPE_S32>(this, "m_sMapPanelData.aePanelEv", mData.m_sMapPanelData.aePanelEv);
}

// ---- node ----

rQelResourceNode::rQelResourceNode() {
    mAttr = kBoardFileAttr;
    setDefaults();
}

void rQelResourceNode::setDefaults() {
    for (u32 i = 0; i < kSquares; ++i) {
        mPosition[i] = zeroVector();
        mMoveAngle[i] = mArriveAngle[i] = 0.0f;
    }
}

VxVector4 rQelResourceNode::getPosition(u32 i) const { return i < kSquares ? mPosition[i] : zeroVector(); }

void rQelResourceNode::setSquare(u32 i, const VxVector4& position, f32 moveAngle, f32 arriveAngle) {
    // The index is unsigned, so a negative number passed in turns into a huge one and is ignored
    // here too.
    if (i >= kSquares) return;
    // Rebuilding the vector from x, y and z drops the caller's w, which keeps the w = 0 that
    // getPosition promises.
    mPosition[i] = vxVector(position.x, position.y, position.z);
    mMoveAngle[i] = moveAngle;
    mArriveAngle[i] = arriveAngle;
}

bool rQelResourceNode::load(VxStream* stream) {
    std::vector<u8> b(kBlockSize);
    if (!readBlock(stream, kMagic, kVersion, b)) return false;
    for (u32 i = 0; i < kSquares; ++i) {
        // Positions take 16 bytes each up to byte 1600, then come 400 bytes of moving angles and
        // 400 of arrival angles. Square 99 reads at 1584, 1996 and 2396, which ends the block at
        // 2400.
        mPosition[i] = readVector(&b[16 * i]);
        mMoveAngle[i] = readLEF32(&b[1600 + 4 * i]);
        mArriveAngle[i] = readLEF32(&b[2000 + 4 * i]);
    }
    return true;
}

bool rQelResourceNode::save(VxStream* stream) {
    std::vector<u8> b(kBlockSize);
    for (u32 i = 0; i < kSquares; ++i) {
        writeVector(&b[16 * i], mPosition[i]);
        writeLEF32(&b[1600 + 4 * i], mMoveAngle[i]);
        writeLEF32(&b[2000 + 4 * i], mArriveAngle[i]);
    }
    return QelPayoutFile::save(stream, kMagic, kVersion, b.data(), kBlockSize);
}

void rQelResourceNode::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "m_vPos", mPosition);
    list->addMemberArray<VX_TYPE_F32>(this, "m_fMoveAngle", mMoveAngle);
    list->addMemberArray<VX_TYPE_F32>(this, "m_fArriveAngle", mArriveAngle);
}

// ---- course camera ----

rQelResourceCamera::rQelResourceCamera() {
    mAttr = kBoardFileAttr;
    setDefaults();
}

void rQelResourceCamera::setDefaults() {
    for (u32 i = 0; i < kSquares; ++i) mCamera[i] = mTarget[i] = zeroVector();
}

VxVector4 rQelResourceCamera::getCameraPosition(u32 i) const { return i < kSquares ? mCamera[i] : zeroVector(); }
VxVector4 rQelResourceCamera::getTargetPosition(u32 i) const { return i < kSquares ? mTarget[i] : zeroVector(); }

void rQelResourceCamera::setSquare(u32 i, const VxVector4& camera, const VxVector4& target) {
    if (i >= kSquares) return;
    mCamera[i] = vxVector(camera.x, camera.y, camera.z);
    mTarget[i] = vxVector(target.x, target.y, target.z);
}

bool rQelResourceCamera::load(VxStream* stream) {
    std::vector<u8> b(kBlockSize);
    if (!readBlock(stream, kMagic, kVersion, b)) return false;
    for (u32 i = 0; i < kSquares; ++i) {
        mCamera[i] = readVector(&b[16 * i]);
        // The targets follow the 100 camera positions as a second run, not interleaved with them:
        // square 99 has its camera at 1584 and its target at 3184, ending at 3200.
        mTarget[i] = readVector(&b[1600 + 16 * i]);
    }
    return true;
}

bool rQelResourceCamera::save(VxStream* stream) {
    std::vector<u8> b(kBlockSize);
    for (u32 i = 0; i < kSquares; ++i) {
        writeVector(&b[16 * i], mCamera[i]);
        writeVector(&b[1600 + 16 * i], mTarget[i]);
    }
    return QelPayoutFile::save(stream, kMagic, kVersion, b.data(), kBlockSize);
}

void rQelResourceCamera::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "m_vCameraPos", mCamera);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "m_vTargetPos", mTarget);
}
