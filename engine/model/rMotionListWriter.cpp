/*
 * Collects motion descriptions and lays them out as one motion-list file in a growing byte vector.
 * addMotion fills two parallel lists, and build walks them, appending each motion's parts and
 * writing offsets back into space reserved earlier. Positions are kept as offsets because growing
 * the vector may move its storage.
 */
#include "engine/model/rMotionListWriter.h"

#include <cstring>

#include "engine/model/rMotionList.h"

namespace {

// Rounds the size up and fills the gap with zeros: 20 becomes 32, while 32 stays.
void alignMotionList16(std::vector<u8>* out) { out->resize((out->size() + 15u) & ~size_t{15}); }

// Overwrites bytes that already exist; the caller must have grown the vector to at least at +
// sizeof(T).
template <class T>
void pokeMotionList(std::vector<u8>* out, size_t at, const T& v) {
    std::memcpy(out->data() + at, &v, sizeof(T));
}

}  // namespace

bool rMotionListWriter::addMotion(const MotionDesc* motion) {
    if (mMotions.size() >= 0xffffu) return false;
    // An empty slot still gets a default description, so both lists share one index.
    mMotions.push_back(motion ? *motion : MotionDesc{});
    mPresent.push_back(motion != nullptr);
    return true;
}

// When it returns false, out holds a partly built file and must not be used.
bool rMotionListWriter::build(std::vector<u8>* out) const {
    u16 version = rMotionList::kVersion, count = static_cast<u16>(mMotions.size());
    // The table starts as zeros, so a skipped slot keeps offset 0, which the loader reads as
    // empty.
    out->assign(8 + size_t{count} * 4u, 0);
    std::memcpy(out->data(), "LMT", 4);
    pokeMotionList(out, 4, version);
    pokeMotionList(out, 6, count);
    for (size_t m = 0; m < mMotions.size(); ++m) {
        if (!mPresent[m]) continue;
        const MotionDesc& d = mMotions[m];
        alignMotionList16(out);
        size_t rec = out->size();
        pokeMotionList(out, 8 + m * 4, static_cast<u32>(rec));
        out->resize(rec + rMotionList::kMotionRecordSize);
        rMotionList::Motion r{};
        r.mTrackNum = static_cast<u32>(d.mTracks.size());
        r.mFrameNum = d.mFrameNum;
        r.mLoopFrame = d.mLoopFrame;
        std::memcpy(r.mEndTrans, &d.mEndTrans, 16);
        std::memcpy(r.mEndQuat, &d.mEndQuat, 16);
        r.mFlags = d.mFlags;
        if (d.mHasParts) {
            r.mFlags |= rMotionList::MOTION_PART_RECORD;
            // The record is 60 bytes and the gap 64, so 4 zero bytes lie between. Two keys make
            // the part record end at rec + 148.
            const size_t at = rec + rMotionList::kPartRecordGap;
            const u32 keys = static_cast<u32>(d.mParts.mKeys.size());
            out->resize(at + rMotionList::kPartRecordHeadSize + size_t{keys} * rMotionList::kPartKeySize);
            std::memcpy(out->data() + at, d.mParts.mChannels, sizeof d.mParts.mChannels);
            pokeMotionList(out, at + sizeof d.mParts.mChannels, keys);
            size_t k = at + rMotionList::kPartRecordHeadSize;
            for (const auto& key : d.mParts.mKeys) {
                pokeMotionList(out, k, key.first);
                pokeMotionList(out, k + 4, key.second);
                k += rMotionList::kPartKeySize;
            }
        } else {
            // A caller's flags may carry the bit without a record; left set, the loader would take
            // the following bytes for one.
            r.mFlags &= static_cast<u16>(~rMotionList::MOTION_PART_RECORD);
        }
        // Tracks, then each track's bounds and keys.
        std::vector<nMotion::Track> tracks(d.mTracks.size());
        std::vector<nMotion::EncodedTrack> encoded(d.mTracks.size());
        for (size_t i = 0; i < d.mTracks.size(); ++i) {
            const TrackDesc& t = d.mTracks[i];
            if (!nMotion::encodeTrack(t.mFormat, t.mKeys.data(), static_cast<u32>(t.mKeys.size()), d.mFrameNum,
                                      &encoded[i]))
                return false;
            nMotion::Track& tr = tracks[i];
            tr = nMotion::Track{};
            tr.mFormat = t.mFormat;
            tr.mUsage = t.mUsage;
            tr.mJointKind = t.mJointKind;
            tr.mJointNo = t.mJointNo;
            tr.mWeight = t.mWeight;
            std::memcpy(tr.mConstant, &encoded[i].mConstant, 16);
        }
        alignMotionList16(out);
        size_t trackAt = out->size();
        if (!tracks.empty()) r.mTrackOffset = static_cast<u32>(trackAt);
        // Reserves the track array now and fills it after the loop, when the bounds and key
        // offsets are known.
        out->resize(trackAt + tracks.size() * sizeof(nMotion::Track));
        for (size_t i = 0; i < tracks.size(); ++i) {
            const nMotion::EncodedTrack& e = encoded[i];
            if (e.mHasBounds) {
                alignMotionList16(out);
                tracks[i].mBoundsOffset = static_cast<u32>(out->size());
                out->resize(out->size() + sizeof(nMotion::TrackBounds));
                pokeMotionList(out, tracks[i].mBoundsOffset, e.mBounds);
            }
            if (!e.mKeys.empty()) {
                alignMotionList16(out);
                tracks[i].mKeyOffset = static_cast<u32>(out->size());
                out->insert(out->end(), e.mKeys.begin(), e.mKeys.end());
            }
            // Below this limit, rounding the size up to 16 still gives an offset that fits in 32
            // bits.
            if (out->size() >= 0xfffffff0u) return false;
        }
        if (!tracks.empty()) std::memcpy(out->data() + trackAt, tracks.data(), tracks.size() * sizeof(nMotion::Track));
        // Written last because the track offset and the final flags are set along the way.
        pokeMotionList(out, rec, r);
    }
    // Also covers motions without tracks, which never reach the check inside the loop.
    return out->size() < 0xffffffffu;
}
