#pragma once
// Placing a seat's GUI units: the resident layout of a path, and a unit
// given its layout, layer, priority and draw view and added to a move line
// with its groups. A layout that is not resident leaves the unit out (the
// caller's logic runs on, nothing of it is drawn).
//
// Frame thread only.

#include "engine/base/VxTypes.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/screens/QelStationScreen.h"  // qelKillUnit

class rGUI;
class uExtGUI;

class VxDTI;
class cResource;

// The resident resource of the class and path with one reference for the
// caller, or null.
cResource* qelLookUpResource(const VxDTI* cls, const char* path);
template <class R>
R* qelLookUp(const char* path) {
    return static_cast<R*>(qelLookUpResource(&R::DTI, path));
}

// The resident layout of the path with one reference for the caller, or null.
rGUI* qelFindResidentLayout(const char* path);

// The unit keeps its own reference of the layout. The unit is deleted, and
// null returned, when its layout is not resident or it cannot be added.
uExtGUI* qelPlaceSeatUnit(uExtGUI* unit, const char* path, u32 line, u32 layer, u32 priority, u32 view, u64 groups);

// The linked unit as the class its owner made it of (null once it is gone).
template <class T>
T* qelUnitAs(const UnitLink& link) {
    return static_cast<T*>(link.get());
}
