#pragma once
// What the center's game controls share when a game is held or ends: the
// abort (the control's unit groups switched off, its mode object and the
// roulette aborted, the control suspended) and the end of a mode object.
// Frame thread only.

#include "engine/base/VxTypes.h"

class cQelGameBase;
class cQelGameControlBase;
class cQelRoulette;

namespace qelCenterControls {

// Disables unit group `group` and group 18, aborts the mode object and the
// roulette, and says suspended.
void abort(cQelGameControlBase& control, u32 group, cQelGameBase* mode, cQelRoulette* roulette);

// Phase 0 of a control: the mode object's init (retried every frame until
// it succeeds); true once it has, with the control ready.
bool startMode(cQelGameControlBase& control, cQelGameBase* mode);

// Phase 1 of a control: true once the director's go has stood for 60
// frames (counted in frames).
bool waitForGo(const cQelGameControlBase& control, u32& frames);

// Phases 0 and 1 of a control: in phase 0 (once its view is up) the mode
// object's start, then phase 1 step 2; in phase 1 the wait for the go, then
// phase 2 step 3. Other phases are left alone.
void runStart(cQelGameControlBase& control, cQelGameBase* mode, bool viewUp, u32& phase, u32& step, u32& frames);

// Ends and deletes a mode object and empties the pointer.
template <class T>
void endMode(T*& mode) {
    if (!mode) return;
    mode->end();
    delete mode;
    mode = nullptr;
}

}  // namespace qelCenterControls
