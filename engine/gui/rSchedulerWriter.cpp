/*
 * Collects track descriptions and serializes them into the byte layout rScheduler parses.
 * addTrack() checks a track's keys, values and resources against one another, and build() relies
 * on those sizes matching. build() lays down the header and track table, appends the string area,
 * fills the records and then appends the key and value arrays, patching in their offsets. Names
 * and resources are addressed from the start of the string area, arrays from the start of the
 * file.
 */
#include "engine/gui/rSchedulerWriter.h"

#include "engine/gui/GUIBytes.h"
#include "engine/gui/rScheduler.h"

bool rSchedulerWriter::addTrack(const TrackDesc& track) {
    if (mTracks.size() >= 0xffff) return false;
    if (track.mKind == rScheduler::KIND_STRING) return false;
    if (track.mKind < rScheduler::KIND_LABEL || track.mKind > rScheduler::KIND_MATRIX) return false;
    // The track record stores the key count in 16 bits.
    if (track.mKeys.size() > 0xffff) return false;
    if (track.mKind == rScheduler::KIND_RESOURCE) {
        if (track.mResources.size() != track.mKeys.size() || !track.mValues.empty()) return false;
    } else if (!track.mResources.empty()) {
        return false;
    } else if (rScheduler::Track::isValueKind(track.mKind)) {
        // Three vector keys, for example, need exactly 48 value bytes.
        if (track.mValues.size() != track.mKeys.size() * rScheduler::elementSize(track.mKind)) return false;
    } else if (!track.mKeys.empty() || !track.mValues.empty()) {
        return false;
    }
    mTracks.push_back(track);
    return true;
}

bool rSchedulerWriter::build(std::vector<u8>* out) const {
    // A larger frame would run into bit 24, the floor flag. Both failure returns leave *out
    // untouched.
    if (mEndFrame > 0xffffff) return false;
    const u32 n = static_cast<u32>(mTracks.size());
    std::vector<u8> b(rScheduler::kHeaderSize + rScheduler::kTrackSize * n, 0);
    // The string area; its offset 0 means "no name", so it starts with a NUL.
    const u32 area = static_cast<u32>(b.size());
    b.push_back(0);
    std::vector<u32> nameAt(n, 0);
    for (u32 i = 0; i < n; ++i) {
        const std::string& name = mTracks[i].mName;
        if (name.empty()) continue;
        nameAt[i] = static_cast<u32>(b.size()) - area;
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
    }
    // The resources of resource tracks: a class identifier, then the path.
    std::vector<std::vector<u32>> resourceAt(n);
    for (u32 i = 0; i < n; ++i)
        for (const TrackDesc::Resource& r : mTracks[i].mResources) {
            // Never 0, thanks to the leading NUL, so the loader cannot take it for a missing
            // reference.
            resourceAt[i].push_back(static_cast<u32>(b.size()) - area);
            u8 id[4];
            nGUI::wr32(id, r.mClassId);
            b.insert(b.end(), id, id + 4);
            b.insert(b.end(), r.mPath.begin(), r.mPath.end());
            b.push_back(0);
        }
    nGUI::wr32(b.data(), rScheduler::kMagic);
    nGUI::wr16(b.data() + 4, static_cast<u16>(rScheduler::kVersion));
    nGUI::wr16(b.data() + 6, static_cast<u16>(n));
    // End frame 600 with the floor flag gives 0x01000258.
    nGUI::wr32(b.data() + 12, mEndFrame | (mFloorFrame ? 1u << 24 : 0u));
    nGUI::wr32(b.data() + 16, mMarkerTrack);
    nGUI::wr32(b.data() + 20, area);
    for (u32 i = 0; i < n; ++i) {
        const TrackDesc& t = mTracks[i];
        u8* r = b.data() + rScheduler::kHeaderSize + rScheduler::kTrackSize * i;
        r[0] = t.mKind;
        r[1] = t.mType;
        nGUI::wr16(r + 2, static_cast<u16>(t.mKeys.size()));
        nGUI::wr32(r + 4, t.mArg);
        nGUI::wr32(r + 8, nameAt[i]);
        nGUI::wr32(r + 12, t.mElement);
        nGUI::wr32(r + 16, static_cast<u32>(t.mGroups));
        nGUI::wr32(r + 20, static_cast<u32>(t.mGroups >> 32));
    }
    for (u32 i = 0; i < n; ++i) {
        const TrackDesc& t = mTracks[i];
        // The array offsets stay 0, which the loader reads as no arrays.
        if (t.mKeys.empty()) continue;
        while (b.size() % 4) b.push_back(0);
        const u32 keys = static_cast<u32>(b.size());
        for (u32 k : t.mKeys) {
            u8 w[4];
            nGUI::wr32(w, k);
            b.insert(b.end(), w, w + 4);
        }
        const u32 values = static_cast<u32>(b.size());
        b.insert(b.end(), t.mValues.begin(), t.mValues.end());
        // addTrack() allows values or resources but not both, so one of these two inserts adds
        // nothing.
        for (u32 at : resourceAt[i]) {
            u8 w[4];
            nGUI::wr32(w, at);
            b.insert(b.end(), w, w + 4);
        }
        if (b.size() >= 0xfffffff0u) return false;
        // Fetched again for each track, since the inserts above can move the buffer.
        u8* r = b.data() + rScheduler::kHeaderSize + rScheduler::kTrackSize * i;
        nGUI::wr32(r + 24, keys);
        nGUI::wr32(r + 28, values);
    }
    *out = std::move(b);
    return true;
}
