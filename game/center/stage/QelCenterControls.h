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

// The start of a control: the mode object's init (retried every frame until
// it succeeds); true once it has, with the control ready.
bool startMode(cQelGameControlBase& control, cQelGameBase* mode);

// The wait of a control for its go: true once the director's go has stood for 60
// frames (counted in frames).
bool waitForGo(const cQelGameControlBase& control, u32& frames);

// The first two phases of a control: in `Phase::Starting` (once its view is up)
// the mode object's start, then `Phase::WaitingForGo` with
// `Step::WaitingForGo`; there the wait for the go, then `running` with
// `first`. Other phases are left alone.
template <class Phase, class Step>
void runStart(cQelGameControlBase& control, cQelGameBase* mode, bool viewUp, Phase& phase, Step& step, u32& frames,
              Phase running, Step first) {
    if (phase == Phase::Starting && viewUp && startMode(control, mode)) {
        frames = 0;
        phase = Phase::WaitingForGo;
        step = Step::WaitingForGo;
    } else if (phase == Phase::WaitingForGo && waitForGo(control, frames)) {
        phase = running;
        step = first;
    }
}

// Ends and deletes a mode object and empties the pointer.
template <class T>
void endMode(T*& mode) {
    if (!mode) return;
    mode->end();
    delete mode;
    mode = nullptr;
}

}  // namespace qelCenterControls
