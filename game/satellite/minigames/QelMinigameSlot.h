#pragma once
// What the minigames' game objects share in their slot: the
// check that their content is there before the factory creates them, the
// slot's camera and light, and the cockpit's per-frame handling. Frame
// thread only.

#include "engine/base/VxTypes.h"

class UnitLink;
class cQelDataSatellite;
class VxDTI;
class cQelMinigameBase;
class cQelMinigameCptUI2;
class cQelPayoutBase;
class cUnit;
class uCamera;
class uScheduler;

namespace qelMinigameSlot {

// True when the payout table can be read and the cockpit's screens (and the
// game's own screen, when named) are loaded; otherwise says why on stderr
// (the slot stays without a game).
bool hasContent(const char* game, const VxDTI* tableClass, const char* tablePath, const char* ownLayout = nullptr);
// Adds the unit to the move line; on failure it is deleted and the link
// emptied.
bool addUnit(UnitLink& link, cUnit* unit, u32 line, u64 group);
// The slot's camera (entered into its viewport; an orthographic one when
// none is given) and light.
void addCameraAndLight(UnitLink& camera, UnitLink& light, s32 station, s32 unitIndex, uCamera* view = nullptr);
// The game-change button and key, the cockpit's step and the bet panel's
// report. True when a game change was accepted (the payout object is
// settled; the frame ends there).
bool stepCockpit(cQelMinigameBase& game, cQelMinigameCptUI2* ui, cQelPayoutBase* payout);
// The seat's data of the station (null without the game flow).
cQelDataSatellite* seatOf(s32 station);
// One frame of bet time: the slot's stock to the cockpit, and once the bet
// is closed the bet panel's close; the request ends when it is done.
void stepBetTime(cQelMinigameBase& game, cQelMinigameCptUI2* ui, const cQelDataSatellite* seat);
// A wipe of type 1 over the slot's screen (ScreenLayer 30, Priority 2910),
// covering at once; none without its layout (the scene is then exchanged
// unwiped, and the waits for it end at once).
void startWipe(UnitLink& link, s32 station, s32 unitIndex);
bool isWipeCovered(const UnitLink& link);
bool isWipeUncovered(const UnitLink& link);
// The units a scene timeline has made (its backdrop's and its props'
// models) draw in the slot's view, as the timeline's own unit does; the
// timeline makes them with no view of their own. Called after its steps.
void showTimelineUnits(const uScheduler& timeline);

}  // namespace qelMinigameSlot
