#pragma once
// The panels of the jackpot's notices and wheel overlay on the center: an
// instant display (or counter) with its layout, priority and screen layer,
// standing in the middle of the screen on move line 13, its "Null_rot"
// turned when an angle is given, opened at once. Also what every unit of
// the jackpot shares: its draw view, its unit groups and the loading of
// its resources. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/center/screens/QelCenterUnits.h"

class cGUIInstNull;
class cResource;
class rGUI;
class uExtGUIInstantDisp;
class VxDTI;

namespace qelJpPanel {
constexpr f32 kNoTurn = -100000.0f;
// Every unit of the jackpot draws in viewport 3 alone, the one the view
// control shows for the jackpot's view, and is in the jackpot's group.
constexpr u32 kView = 1u << 3;
constexpr u64 kGroups = qelCenterUnits::groupMask(qelCenterUnits::kGroupJackpot);
// Who the jackpot's missing resources are reported by.
constexpr const char* kWho = "jackpot";
// A resource of the jackpot with one reference for the caller, or null
// (reported missing for the jackpot).
cResource* load(const VxDTI* type, const char* path);
void release(cResource* resource);
// Kills what the link holds, then opens the display in it; false (and the
// display deleted) without the layout or the unit manager.
bool open(UnitLink& link, uExtGUIInstantDisp* display, rGUI* layout, s32 priority, s32 screenLayer, const char* part,
          f32 angle, const cUnit* owner);
// The display's "Null_rot" when it is of the null class.
cGUIInstNull* nullRot(cUnit* display);
void turn(cGUIInstNull* rot, f32 degrees);
f32 angleOf(const cGUIInstNull* rot);
// The link's display as an instant display, or null.
uExtGUIInstantDisp* display(const UnitLink& link);
bool isOpen(const UnitLink& link);
bool isClosed(const UnitLink& link);
void close(const UnitLink& link);
void kill(UnitLink& link);
// The station panels' angles, station 0-5.
f32 stationAngle(s32 station);
// The level look of a jackpot rank (0 and -1: 10024 ... 4: 10020).
s32 rankLook(s32 rank);
}  // namespace qelJpPanel
