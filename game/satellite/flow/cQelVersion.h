#pragma once
// The program's version text, which the session key carries to the center
// and the test menu shows. Any thread.

#include "engine/core/VxObject.h"
#include "game/satellite/flow/QelSatelliteNames.h"

namespace nQelSatellite {

class cQelVersion : public VxObject {
    VX_DTI_DECLARE(cQelVersion)

public:
    static constexpr const char* kText = "1.00H";
    static const char* getVersionText() { return kText; }
};

}  // namespace nQelSatellite
