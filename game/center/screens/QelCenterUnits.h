#pragma once
// What the center's event units share: their layouts looked up by path (one
// the resource set does not hold is left out with a message naming it, and
// the unit shows nothing), the turn of a layout's null object, and child
// displays that take their parent's views and groups. Frame thread only.

#include "engine/base/VxTypes.h"

class cResource;
class cUnit;
class rGUI;
class VxDTI;
class uExtGUI;
class uExtGUIInstantDisp;
class uGUI;
class UnitLink;
namespace qelCenterUnits {

// Tells on standard error, once a run for each path, that a resource the
// center asked for is missing ("<who>: resource not found [<path>]; <what>").
void reportMissing(const char* who, const char* path, const char* what = "it is not shown");
// How many missing paths have been reported (tests).
u32 missingReported();
// Who reported the path missing first, or null when nobody has (tests).
const char* missingReportedBy(const char* path);
// The resource of the class at the path with one reference for the caller,
// or null when the resource set lacks it (or holds another class there);
// then, while a resource system runs, the path is reported missing on
// behalf of `who`, the event asking.
cResource* loadResource(const VxDTI* type, const char* path, const char* who);

// The unit groups of the jackpot chance's and the premium game's units;
// their controls switch the group off when the game is held.
constexpr u32 kGroupJackpot = 24;
constexpr u32 kGroupPremium = 25;
constexpr u64 groupMask(u32 group) { return 1ull << group; }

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
// is a null object, or, when the layout has no object of that name, its
// null instance of that name; false otherwise.
bool turnObject(uGUI* gui, const char* name, f32 degrees);
// Adds the child to the line with the parent's views and groups; a child
// that cannot be added is deleted (false).
bool addChild(cUnit* parent, cUnit* child, u32 line);
// Binds the layout to the display in the middle of the screen on screen
// layer 10 with the priority; a display whose layout is missing is killed
// (false).
bool bindOrGo(uExtGUI* display, const char* path, u32 priority);
// The display a link holds, null once gone or of another class.
uExtGUIInstantDisp* displayOf(const UnitLink& link);
// Every display held is closed (or gone).
bool allClosed(const UnitLink* links, u32 n);
void killAll(UnitLink* links, u32 n);
// A shell from the muzzle at (x, y) towards the centre: it starts 15 in
// front of the muzzle at height -1450 and leaves at one unit a frame; a
// muzzle on the centre gives no direction.
void aimAtCentre(f32 x, f32 y, f32 (&pos)[3], f32 (&vel)[4]);

}  // namespace qelCenterUnits

class uModel;

namespace qelCenterUnits {

// Binds the model and the motion list (slot 0) found in the resource set;
// false (with a message) when either is missing: the unit then runs its
// steps without a model, its motions counting as played out.
bool bindModel(uModel* unit, const char* model, const char* motions);
// Plays a motion in slot 0 (start 0, speed 1).
void playMotion(uModel* unit, u32 motion, f32 blend);
// Slot 0's motion has ended, or there is none to play.
bool isMotionOver(uModel* unit);
// Slot 0's frame (0 without a motion).
f32 motionFrame(uModel* unit);
// The world (x, y) of a joint of the unit's model; false without it.
bool jointXY(uModel* unit, u32 joint, f32* x, f32* y);

}  // namespace qelCenterUnits
