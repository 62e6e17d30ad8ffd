#pragma once
// What the center's event units share: their layouts looked up by path (one
// the resource set does not hold is left out with a message naming it, and
// the unit shows nothing), the turn of a layout's null object, and child
// displays that take their parent's views and groups. Frame thread only.

#include "engine/base/VxTypes.h"

class cUnit;
class rGUI;
class uGUI;

namespace qelCenterUnits {

// Every center layout stands in the middle of the 1024 x 768 screen.
constexpr f32 kScreenX = 512.0f;
constexpr f32 kScreenY = 384.0f;
// Move lines of the center's events.
constexpr u32 kLineTimeline = 5;
constexpr u32 kLineWipe = 6;
constexpr u32 kLineModel = 12;
constexpr u32 kLineDisplay = 13;
constexpr u32 kLineEffect = 14;

// The layout at the path with one reference for the caller, or null (and
// a message on standard error) when the resource set lacks it.
rGUI* findLayout(const char* path);
// Turns the named object of the layout by the angle when it is there and
// is a null object; false otherwise.
bool turnObject(uGUI* gui, const char* name, f32 degrees);
// Adds the child to the line with the parent's views and groups; a child
// that cannot be added is deleted (false).
bool addChild(cUnit* parent, cUnit* child, u32 line);

}  // namespace qelCenterUnits
