#pragma once
// The grass-wind sources that force particles carry: a point, a direction
// and a line wind, each following the effect unit of its generator, which
// writes its place and wind group every frame, and killing itself once
// that unit is gone. While the unit lives, the wind runs its own per-frame
// wind work in the second move pass, after the generator has written it.
//
// What the generator writes goes through the set operations below, so the
// wind fields they touch are named in one place.
//
// Moved by the unit passes of its move line; written by the thread that
// moves its effect unit.

#include "engine/effect/SynchroLink.h"
#include "engine/scene/uGrassWind.h"

class cResource;

class uSynchroGrassWindPoint : public uGrassWindPoint {
    VX_DTI_DECLARE(uSynchroGrassWindPoint)

public:
    // At the origin, reaching 100, wind group 1; without a unit to follow
    // (made through the class record) it kills itself in its first second
    // pass.
    uSynchroGrassWindPoint();
    explicit uSynchroGrassWindPoint(cUnit* source);

    void move() override {}
    void movePassB() override;

    void setPoint(const VxVector4& point);
    VxVector4 getPoint() const;
    // The grass-wind animation the force entry names; anything else
    // leaves the wind without one.
    void setResource(cResource* resource);

    SynchroLink mSynchro;
};

class uSynchroGrassWindDirection : public uGrassWindDirection {
    VX_DTI_DECLARE(uSynchroGrassWindDirection)

public:
    // Blowing along +Z, wind group 1.
    uSynchroGrassWindDirection();
    explicit uSynchroGrassWindDirection(cUnit* source);

    void move() override {}
    void movePassB() override;

    void setDirection(const VxVector4& direction);
    VxVector4 getDirection() const;
    // The grass-wind animation the force entry names; anything else
    // leaves the wind without one.
    void setResource(cResource* resource);

    SynchroLink mSynchro;
};

class uSynchroGrassWindLine : public uGrassWindLine {
    VX_DTI_DECLARE(uSynchroGrassWindLine)

public:
    // Both ends at the origin, reaching 100 at each, wind group 1.
    uSynchroGrassWindLine();
    explicit uSynchroGrassWindLine(cUnit* source);

    void move() override {}
    void movePassB() override;

    void setEnds(const VxVector4& head, const VxVector4& tail);
    VxVector4 getHead() const;
    VxVector4 getTail() const;
    // The grass-wind animation the force entry names; anything else
    // leaves the wind without one.
    void setResource(cResource* resource);

    SynchroLink mSynchro;
};
