/*
 * Collects cut descriptions and lays them out as one growing byte vector. addCut copies each
 * description; build writes the header and a zeroed table, then for each present cut reserves room
 * for the record, appends the encoded track data and copies the finished record into its room.
 * Places are kept as offsets from the start of the vector, which are also the file's offsets.
 */
#include "engine/scene/rCameraListWriter.h"

#include <cstring>

#include "engine/base/VxBytes.h"

#include "engine/scene/rCameraList.h"

namespace {

// Rounds the size up to the next multiple of 16: 20 becomes 32, and 32 stays 32. The added bytes
// are zero, so the padding is the same on each build.
void align16(std::vector<u8>* out) { out->resize((out->size() + 15u) & ~size_t{15}); }

// Appends the track's bounds and keys and fills in its record.
bool writeTrack(const rCameraListWriter::TrackDesc& d, u32 frames, nMotion::Track* t, std::vector<u8>* out) {
    nMotion::EncodedTrack e;
    if (!nMotion::encodeTrack(d.mFormat, d.mKeys.data(), static_cast<u32>(d.mKeys.size()), frames, &e)) return false;
    *t = nMotion::Track{};
    t->mFormat = d.mFormat;
    t->mWeight = 1.0f;
    std::memcpy(t->mConstant, &e.mConstant, 16);
    if (e.mHasBounds) {
        align16(out);
        // Taken after the alignment and before the growth, so it names the first byte of the
        // bounds.
        t->mBoundsOffset = static_cast<u32>(out->size());
        out->resize(out->size() + sizeof(nMotion::TrackBounds));
        std::memcpy(out->data() + t->mBoundsOffset, &e.mBounds, sizeof e.mBounds);
    }
    if (!e.mKeys.empty()) {
        align16(out);
        t->mKeyOffset = static_cast<u32>(out->size());
        out->insert(out->end(), e.mKeys.begin(), e.mKeys.end());
    }
    // Offsets have 32 bits. A track that pushes the file past this limit fails the build, so an
    // offset cut short by the casts above never ends up in an accepted file.
    return out->size() < 0xfffffff0u;
}

bool writeScalar(const rCameraListWriter::ScalarDesc& d, u32 frames, nMotion::ScalarTrack* t, std::vector<u8>* out) {
    nMotion::EncodedScalarTrack e;
    if (!nMotion::encodeScalarTrack(d.mFormat, d.mKeys.data(), static_cast<u32>(d.mKeys.size()), frames, &e))
        return false;
    *t = nMotion::ScalarTrack{};
    t->mFormatWord = d.mFormat;
    t->mOffset = e.mOffset;
    t->mScale = e.mScale;
    if (!e.mKeys.empty()) {
        align16(out);
        t->mKeyOffset = static_cast<u32>(out->size());
        out->insert(out->end(), e.mKeys.begin(), e.mKeys.end());
    }
    return out->size() < 0xfffffff0u;
}

}  // namespace

bool rCameraListWriter::addCut(const CutDesc* cut) {
    // The header stores the count in 16 bits, so the 65536th cut is refused.
    if (mCuts.size() >= 0xffffu) return false;
    // An absent cut takes a slot too, which keeps the numbers of later cuts and keeps both vectors
    // the same length.
    mCuts.push_back(cut ? *cut : CutDesc{});
    mPresent.push_back(cut != nullptr);
    return true;
}

bool rCameraListWriter::build(std::vector<u8>* out) const {
    const u32 count = static_cast<u32>(mCuts.size());
    // The zero fill matters: an entry left at 0 is what the loader takes for an absent cut.
    out->assign(rCameraList::kHeaderSize + size_t{count} * 4u, 0);
    writeLE32(out->data() + 0, rCameraList::kMagic);
    writeLE16(out->data() + 4, rCameraList::kVersion);
    writeLE16(out->data() + 6, static_cast<u16>(count));
    for (u32 c = 0; c < count; ++c) {
        if (!mPresent[c]) continue;
        const CutDesc& d = mCuts[c];
        align16(out);
        const size_t at = out->size();
        writeLE32(out->data() + rCameraList::kHeaderSize + size_t{c} * 4u, static_cast<u32>(at));
        out->resize(at + sizeof(rCameraList::CutRecord));
        // Built in a local because the track writers grow the vector and may move its storage; a
        // pointer to the reserved room would not survive that.
        rCameraList::CutRecord r{};
        r.mFrameCount = d.mFrameCount;
        r.mFovType = d.mFovType;
        if (!writeTrack(d.mEye, d.mFrameCount, &r.mEye, out) ||
            !writeTrack(d.mTarget, d.mFrameCount, &r.mTarget, out) ||
            !writeTrack(d.mOrientation, d.mFrameCount, &r.mOrientation, out) ||
            !writeScalar(d.mFov, d.mFrameCount, &r.mFov, out))
            return false;
        std::memcpy(out->data() + at, &r, sizeof r);
    }
    return true;
}
