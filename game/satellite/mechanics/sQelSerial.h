#pragma once
// The satellite's serial system: the owner of its cabinet boards. For now
// it holds the mechanics interface (mechanics board on COM1) and runs it
// each frame; the lamp board joins it with its own work. Frame thread only.

#include "engine/core/cSystem.h"
#include "game/satellite/flow/QelSatelliteNames.h"

class sQelSatelliteMechaInterface;

namespace nQelSatellite {

class sQelSerial : public cSystem {
    VX_DTI_DECLARE(sQelSerial)

public:
    sQelSerial();
    ~sQelSerial() override;
    // The last serial system constructed (null once it is deleted).
    static sQelSerial* getInstance() { return sInstance; }

    // Creates the mechanics interface and opens its board on COM1.
    virtual void openBoards();
    void startMechanics();
    void update() override;

    sQelSatelliteMechaInterface* getMechaInterface() const { return mpMecha; }

private:
    static sQelSerial* sInstance;
    sQelSatelliteMechaInterface* mpMecha = nullptr;
};

}  // namespace nQelSatellite
