#pragma once
// The viewer area: a free camera on viewport 0 and a hemisphere light, for
// looking at content. Ready at once; its end kills every living unit.

#include "engine/scene/cArea.h"

class aViewer : public cArea {
    VX_DTI_DECLARE(aViewer)

public:
    aViewer() = default;

    bool isReady() override { return true; }
    // Creates the camera (move line 1) and the light (move line 2) and puts
    // the camera on viewport 0 with the grey clear colour.
    void start() override;
    // Releases the area's resource and kills every living unit.
    void releaseResource() override;
};
