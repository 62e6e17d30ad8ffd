#pragma once
// Builds timeline files in the layout rScheduler loads: the header, the
// track table, the string area (names) and then each value track's key and
// value arrays. Label, unit, object, empty, member and value tracks of the
// number kinds are written, and resource tracks, whose values are offsets
// into the string area (each a class identifier and a path there); string
// tracks are refused. The same input always gives the same bytes. Any
// thread.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

class rSchedulerWriter {
public:
    struct TrackDesc {
        u8 mKind = 0;  // rScheduler::Kind
        u8 mType = 0;
        u32 mArg = 0;  // unit tracks: move line; member and value tracks: track index
        std::string mName;  // empty: no name
        u32 mElement = 0;  // unit and object tracks: class identifier; else the element index
        u64 mGroups = 0;
        std::vector<u32> mKeys;  // frame (bits 0-23) and key type (bits 24-31)
        std::vector<u8> mValues;  // the value elements, rScheduler::elementSize bytes each
        // Resource tracks: one resource a key (its class identifier and
        // path) in place of mValues.
        struct Resource {
            u32 mClassId = 0;
            std::string mPath;
        };
        std::vector<Resource> mResources;
    };

    u32 mEndFrame = 0;  // below 2^24
    bool mFloorFrame = false;
    u32 mMarkerTrack = 0;  // 0: none

    // A track; false for a string track, a value track whose values (or a
    // resource track whose resources) do not match its keys, or past 65535
    // tracks.
    bool addTrack(const TrackDesc& track);
    // The file's bytes; false when the end frame does not fit or the file
    // would reach 4 GB.
    bool build(std::vector<u8>* out) const;

private:
    std::vector<TrackDesc> mTracks;
};
