#pragma once
// Screens of a player station: a layout shown as an instant display on the
// station's half of the cabinet (its draw view chosen by the seat), on a move
// line with the seat's unit groups. A layout that the resource set does not
// hold shows nothing: the game logic runs on without it. Frame thread only.

#include "engine/base/VxTypes.h"

class UnitLink;
class uExtGUIInstantDisp;

struct QelStationScreen {
    const char* mPath;
    u32 mScreenLayer;
    u32 mPriority;
    const char* mPart;  // null for none
    u32 mMoveLine;
    u32 mGroupsLeft;
    u32 mGroupsRight;
};

// The draw view of a station's screens (0x200000 left seat, 0x8000000 right).
constexpr u32 qelStationDrawView(s32 station) { return (station & 1) ? 0x8000000u : 0x200000u; }

// Whether the resource set holds the layout.
bool qelHasLayout(const char* path);

// Shows the screen (opened) and keeps it in the link; null when the layout
// is missing or there is no unit system.
uExtGUIInstantDisp* qelShowStationScreen(UnitLink& link, s32 station, const QelStationScreen& screen);

// Kills the unit held by the link and empties it.
void qelKillUnit(UnitLink& link);

// The unit of a link as an instant display (null when none).
uExtGUIInstantDisp* qelDisplayOf(const UnitLink& link);
