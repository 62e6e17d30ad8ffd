#pragma once
// Fault hooks of the audio layer: they make every engine made from then on
// see no device, a device of another channel count, or fail to start.
// Process-wide; tests set them and clear them again.

#include <stdint.h>

namespace platform::audio {

struct Faults {
    bool noDevice = false;  // probe fails and no mastering voice can be made
    uint32_t deviceChannels = 0;  // not 0: the device reports this many channels
    bool failEngineStart = false;  // Engine::create answers null
};

void setFaults(const Faults& faults);
Faults currentFaults();
void clearFaults();

}  // namespace platform::audio
