#pragma once
// The scheduler unit: plays a timeline (rScheduler). Every move step it
// keeps the units its unit tracks ask for alive on their move lines, binds
// the objects and properties the other tracks name, evaluates every value
// track at the current frame and writes the result through the property
// records, then advances its frame by its speed, looping or holding at the
// end. It knows markers (key frames of the marker track): it can hold just
// before a marker and move between markers.
//
// The unit runs in the move pass of its own line; the properties its
// tracks write belong to objects that tolerate writes during that pass.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/VxProperty.h"
#include "engine/gui/rScheduler.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uScheduler : public cUnit {
    VX_DTI_DECLARE(uScheduler)

public:
    // Runtime state of one track.
    struct TrackObject {
        const rScheduler::Track* mpTrack = nullptr;  // null: disabled
        u32 mKind = 0;
        u32 mKey = 0;  // key index the search starts from
        VxObject* mpObject = nullptr;  // bound object (not unit tracks)
        UnitLink mUnit;  // unit tracks: the created unit
        VxProperty mProperty{};
        bool mHasProperty = false;
    };

    uScheduler();
    ~uScheduler() override;
    void registerProperties(VxPropertyList* list) override;

    void setScheduler(rScheduler* timeline);
    rScheduler* getScheduler() const { return mpScheduler; }
    void setPause(bool paused);
    void move() override;
    void kill() override;

    u32 getEndFrame() const { return mpScheduler ? mpScheduler->getEndFrame() : 0; }
    cUnit* getTrackObject(u32 i) const;
    u32 getUnitTrackNum() const { return static_cast<u32>(mUnitTracks.size()); }
    s32 findTrackByName(const VxDTI* cls, const char* name) const;
    u32 getMarkerNo() const;
    void setMarkerNo(u32 n);
    f32 getMarkerFrame() const;
    void setMarkerFrame(f32 x);

    f32 mFrame = 0.0f;
    f32 mPrevFrame = -1.0f;
    f32 mSpeed = 1.0f;
    bool mPause = true;
    bool mLoop = true;
    bool mFloorFrame = false;
    bool mMarkerAdjust = true;

protected:
    void applyTracks(bool evaluate);
    void evaluateTrack(TrackObject& to, s64 f, f32 c, f32 p);
    f32 adjustToMarker(f32 x) const;
    void buildTracks();
    void clearTracks();

private:
    bool bindProperty(TrackObject& to, VxObject* parent);
    VxObject* boundObject(u32 track) const;
    void writeValue(TrackObject& to, u32 l, s64 f, f32 c);
    u32 getFrameProperty() const;
    void setFrameProperty(u32 v);
    void setUnitListProperty(cUnit* unit, u32 i);
    cResource* getSchedulerProperty() const;
    void setSchedulerProperty(cResource* const* value);

    rScheduler* mpScheduler = nullptr;
    std::vector<TrackObject> mTracks;
    std::vector<TrackObject*> mUnitTracks;
    // Class and name pairs of tracks whose property the class lacks, told
    // once per timeline.
    std::set<std::pair<const VxDTI*, std::string>> mUnknown;
};

// The same unit under a class of its own, for editing tools.
class uSchedulerEdit : public uScheduler {
    VX_DTI_DECLARE(uSchedulerEdit)
};
