#pragma once
// The satellite program's first area: its start sets the game flow going;
// its end takes the flow's station objects down again.

#include "engine/scene/cArea.h"

class aQelSatellite : public cArea {
    VX_DTI_DECLARE(aQelSatellite)

public:
    aQelSatellite() = default;

    void start() override;
    void releaseResource() override;
};
