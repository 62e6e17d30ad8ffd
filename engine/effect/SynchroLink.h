#pragma once
// The link that every unit made for a particle keeps to the unit it follows
// (the effect unit of its generator): the source, the view word and the
// viewport mask the generator hands over, and a distance test that drops
// the viewports whose camera is missing or too far from a point. The
// follower asks the link each frame whether its source still lives and
// takes the source's visibility through it.
//
// Used by the thread that moves the follower and, for the values the
// generator writes, by the thread that moves the effect unit; the unit
// passes never run the two at the same time for one follower.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"

class cUnit;

// A light set handed to a unit made for a particle: a sphere (centre,
// radius in w), a segment, a point (position, value in w), each with its
// on flag, and its kind.
struct SynchroLightSet {
    VxVector4 mSphere = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mSegment[2] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    VxVector4 mPoint = {0.0f, 0.0f, 0.0f, 0.0f};
    u8 mSphereOn = 0;
    u8 mSegmentOn = 0;
    u8 mPointOn = 0;
    u8 mKind = 0;

    void clearParts() { mSphereOn = mSegmentOn = mPointOn = 0; }
};

// A light set into a unit's record: its three parts, their on flags and
// its kind.
void copyLightSet(SynchroLightSet* destination, const SynchroLightSet& source);

struct SynchroLink {
    // The unit followed; the link drops it by itself once it is deleted.
    UnitLink mSource;
    u16 mViewWord = 0;
    u16 mViewportMask = 0;
    // The distance test: on, the squared distance limit and the point.
    u32 mDistanceCulling = 0;
    f32 mCullDistanceSq = 0.0f;
    VxVector4 mPosition = {0.0f, 0.0f, 0.0f, 0.0f};

    // The source exists and is new or active.
    bool isSourceAlive() const;
    // The follower's Draw switch from the source (active, both draw
    // switches on, on a move line whose units are drawn), the view word as
    // its draw mode and the culled viewport mask as its view mask.
    void apply(cUnit* follower) const;
    // The mask without the viewports whose camera is missing or whose eye
    // lies farther from mPosition than the limit; unchanged with the test
    // off.
    u32 cullViews(u32 mask) const;
};
