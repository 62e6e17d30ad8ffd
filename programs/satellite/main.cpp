// QelSatellite: one satellite PC's program (two stations).
#include <stdio.h>

#include "engine/app/sGesture.h"
#include "game/common/QelProgram.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/flow/sQelSystem.h"
#include "platform/automation/Protocol.h"
#include "programs/ProgramHarness.h"

namespace {

// A station's screen is the window its seat's touches come from: seat 0
// (the satellite's first station) reads touch device 0, seat 1 device 1,
// swapped when the PC's touch setting says so; device 1 is the second
// window.
platform::window::WindowId stationWindow(const sApp& app, const std::string& screen, std::string* reason) {
    const u32 station = platform::automation::touchStation(screen);
    if (station == 0) return programharness::programWindow(app, screen, reason);
    const nQelSatellite::sQelSystem* system = nQelSatellite::sQelSystem::getInstance();
    if (!system || !system->areSeatsReady()) {
        *reason = "the stations do not run yet";
        return 0;
    }
    const u32 index = station - 1;
    const u32 seat = index == system->getStationA() ? 0u : index == system->getStationB() ? 1u : 2u;
    if (seat == 2) {
        *reason = screen + " is not a station of this satellite";
        return 0;
    }
    const sQelGesture* gestures = sQelGesture::getInstance();
    const u32 device = gestures && gestures->mDeviceMapping != 0 ? 1u - seat : seat;
    const platform::window::WindowId window = device == 1 ? app.getSubWindow() : app.getMainWindow();
    if (window == 0) *reason = screen + " has no screen of its own: the program runs on one display";
    return window;
}

}  // namespace

int main() {
    // The operator's log is the program's standard output, most often a
    // file: each line reaches it as it is written, so that the log says
    // what the program is doing now, not what it did a buffer ago.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    programharness::start(&stationWindow);
    const int result = runQelProgram();
    programharness::stop();
    return result;
}
