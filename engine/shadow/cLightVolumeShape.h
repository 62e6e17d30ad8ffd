#pragma once
// A light-volume shape: the closed volume around what a light reaches,
// with its mesh transform, its mesh draw and an overlap test against an
// oriented box (the camera's near box). The point and spot light draw
// objects and shadow units embed the sphere and cone kinds. Used on the
// thread that owns the light or shadow.

#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

class cDraw;

class cLightVolumeShape {
public:
    cLightVolumeShape() = default;
    virtual ~cLightVolumeShape() = default;
    cLightVolumeShape(const cLightVolumeShape&) = default;
    cLightVolumeShape& operator=(const cLightVolumeShape&) = default;

    // The transform of the unit mesh onto the volume.
    virtual VxMatrix getMatrix() const = 0;
    // Draws the unit mesh with the current state.
    virtual void drawMesh(cDraw* draw) const = 0;
    // Whether the volume overlaps the box.
    virtual bool intersectsBox(const VxOBB& box) const = 0;
};
