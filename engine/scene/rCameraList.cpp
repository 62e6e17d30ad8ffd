/*
 * Keeps a camera list as one block of file bytes and reads the cuts straight out of it. load drops
 * the former block, reads the new one and has validate walk the header, the cut table and each
 * cut's tracks; getCut then only follows offsets that passed. The Cut views hold plain pointers
 * into the block and own nothing, so unload, another load or the destructor ends their use.
 */
#include "engine/scene/rCameraList.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "engine/core/nModelFile.h"

VX_DTI_DEFINE(rCameraList, cResource, 0);

namespace {
constexpr const char* kKind = "camera list";

}  // namespace

rCameraList::rCameraList() { mAttr = 18; }

rCameraList::~rCameraList() { unload(); }

void rCameraList::unload() {
    if (mpBlock) vxObjectFree(&DTI, mpBlock);
    mpBlock = nullptr;
    mBlockSize = 0;
}

bool rCameraList::save(VxStream*) { return false; }

bool rCameraList::load(VxStream* stream) {
    // The old block goes first, so a failed load leaves the list empty and does not bring back the
    // former cuts.
    unload();
    mpBlock = nModelFile::readBlock(stream, &DTI, &mBlockSize);
    if (!mpBlock) {
        nModelFile::refuse(kKind, mPath, "empty or short file");
        return false;
    }
    if (!validate()) {
        unload();
        return false;
    }
    return true;
}

u32 rCameraList::getCutCount() const { return mpBlock ? readLE16(mpBlock + 6) : 0; }

// Checks nothing itself: a block must be loaded and n must be below the cut count. Entry 3 lies at
// byte 8 + 4 * 3 = 20.
u32 rCameraList::cutOffset(u32 n) const { return readLE32(mpBlock + kHeaderSize + 4 * n); }

bool rCameraList::validate() const {
    if (mBlockSize < kHeaderSize || readLE32(mpBlock) != kMagic) {
        nModelFile::refuse(kKind, mPath, "not a camera list");
        return false;
    }
    if (readLE16(mpBlock + 4) != kVersion) {
        nModelFile::refuse(kKind, mPath, "unknown version");
        return false;
    }
    const u32 count = getCutCount();
    // The header check above has to come first, or this subtraction would wrap for a block shorter
    // than 8 bytes. Three cuts need 12 table bytes, so a block of at least 20.
    if (u64{count} * 4 > mBlockSize - kHeaderSize) {
        nModelFile::refuse(kKind, mPath, "cut table past the end");
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        const u32 off = cutOffset(i);
        if (off == 0) continue;
        // The order matters: off is compared with the block size before it is subtracted from it.
        // In a block of 300 bytes the last offset that fits a 172-byte record is 128. The offset
        // must be a multiple of 4 because the record is used in place through a cast.
        if ((off & 3u) != 0 || off > mBlockSize || sizeof(CutRecord) > mBlockSize - off ||
            !validateCut(*reinterpret_cast<const CutRecord*>(mpBlock + off))) {
            nModelFile::refuse(kKind, mPath, "a cut is damaged");
            return false;
        }
    }
    return true;
}

bool rCameraList::validateCut(const CutRecord& cut) const {
    // A cut without frames is absent: nothing of it is read.
    if (cut.mFrameCount == 0) return true;
    return nMotion::checkTrack(cut.mEye, mpBlock, mBlockSize, cut.mFrameCount) &&
        nMotion::checkTrack(cut.mTarget, mpBlock, mBlockSize, cut.mFrameCount) &&
        nMotion::checkTrack(cut.mOrientation, mpBlock, mBlockSize, cut.mFrameCount) &&
        nMotion::checkScalarTrack(cut.mFov, mpBlock, mBlockSize);
}

rCameraList::Cut rCameraList::getCut(u32 n) const {
    if (!mpBlock || n >= getCutCount()) return {};
    const u32 off = cutOffset(n);
    if (off == 0) return {};
    const auto* record = reinterpret_cast<const CutRecord*>(mpBlock + off);
    if (record->mFrameCount == 0) return {};
    return Cut(mpBlock, record);
}

void rCameraList::Cut::initCursors(nMotion::Cursor* eye, nMotion::Cursor* target, nMotion::Cursor* orientation,
                                   nMotion::ScalarCursor* fov) const {
    const u32 frames = getFrameCount();
    // An empty view still sets up all four cursors, with null tracks and a frame count of 0, so
    // the caller has none left unset.
    nMotion::initCursor(eye, mpRecord ? &mpRecord->mEye : nullptr, mpBase, frames);
    nMotion::initCursor(target, mpRecord ? &mpRecord->mTarget : nullptr, mpBase, frames);
    nMotion::initCursor(orientation, mpRecord ? &mpRecord->mOrientation : nullptr, mpBase, frames);
    nMotion::initScalarCursor(fov, mpRecord ? &mpRecord->mFov : nullptr, mpBase);
}

VxVector4 rCameraList::Cut::evaluate(const nMotion::Track& track, f32 frame) const {
    // The cursor is local to the call, so calls share no state and frames may be asked for in any
    // order.
    nMotion::Cursor cursor;
    nMotion::initCursor(&cursor, &track, mpBase, getFrameCount());
    return nMotion::evalTrack(&cursor, frame);
}

VxVector4 rCameraList::Cut::getPosition(f32 frame) const {
    return mpRecord ? evaluate(mpRecord->mEye, frame) : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

VxVector4 rCameraList::Cut::getTarget(f32 frame) const {
    return mpRecord ? evaluate(mpRecord->mTarget, frame) : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}
