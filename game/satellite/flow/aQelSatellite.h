#pragma once
// The satellite program's first area: ready once the archive lists it holds
// have loaded; its start sets the game flow going; its end takes the flow's
// station objects down again and lets the lists go.

#include "engine/core/VxArray.h"
#include "engine/scene/cArea.h"

class aQelSatellite : public cArea {
    VX_DTI_DECLARE(aQelSatellite)

public:
    aQelSatellite();
    ~aQelSatellite() override;

    // False while the base area is not ready, and once more on the first
    // call after that; then true when every list in mLists has loaded.
    bool isReady() override;
    void start() override;
    void releaseResource() override;

    bool mStarted = false;
    VxArray mLists;  // owned cQelArchive lists
};
