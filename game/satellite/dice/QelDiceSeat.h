#pragma once
// What every object of the dice board game shares about its seat: the seat
// data of a station, the seat's view bit and unit-group mask, and the
// loaders that end the program when a resource of the board is missing.
// Frame thread only.

#include "engine/base/VxTypes.h"

class cQelDataSatellite;
class cResource;
class rEffectList;
class rModel;
class rMotionList;
class VxDTI;

namespace QelDiceSeat {

// The seat data of the station from the game flow; null without one.
cQelDataSatellite* get(s32 station);
// Seat data that stands in for the game flow's (null: the flow's again).
// Index = station parity.
void setOverride(cQelDataSatellite* even, cQelDataSatellite* odd);

// 64 for an odd station, 1 for an even one.
constexpr u32 viewOf(s32 station) { return (station & 1) ? 64u : 1u; }
// Unit groups 19, 21, 22 for an odd station, 18, 20, 22 for an even one.
constexpr u64 groupsOf(s32 station) { return (station & 1) ? 0x680000ull : 0x540000ull; }

}  // namespace QelDiceSeat

// The resource of the class at the path, loaded now, with one reference
// for the caller; a missing one ends the program with the path.
cResource* loadResourceOrDie(const VxDTI* dti, const char* path);
rModel* loadModelResource(const char* path);
rMotionList* loadMotionListResource(const char* path);
rEffectList* loadEffectList(const char* path);

class cUnit;
struct VxVector4;
// An effect of the list at the path, placed and turned about the vertical
// axis, drawn in the seat's view, on the effect line (14) with the seat's
// groups; null without a unit manager.
cUnit* createDiceEffect(const char* path, const VxVector4& position, f32 rotation, u32 view, s32 station);
