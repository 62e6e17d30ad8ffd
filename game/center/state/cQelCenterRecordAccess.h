#pragma once
// The test-mode right groups of the link's shared memory, for the center's
// own tests; null members until the link runs. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelSharedMemoryTestModeClockRight;
class cQelSharedMemoryTestModeProjectorRight;
class cQelSharedMemoryTestModeSpeakerRight;

struct cQelCenterRecordAccess {
    cQelSharedMemoryTestModeClockRight* mpClock = nullptr;
    cQelSharedMemoryTestModeProjectorRight* mpProjector = nullptr;
    cQelSharedMemoryTestModeSpeakerRight* mpSpeaker = nullptr;
    // The time the clock right asks the center to take (seconds since
    // 1970), 0 for none.
    s64 requestedClock() const;
};
