#pragma once
// The satellite's serial system: the owner of its two cabinet boards, the
// mechanics interface (mechanics board on COM1), which it runs each frame,
// and the lamp board on COM2, which the station controls, the modes and the
// test pages reach through it for their lamp patterns. Frame thread only.

#include "engine/core/cSystem.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelLedControl;
class sQelSatelliteMechaInterface;

namespace nQelSatellite {

class sQelSerial : public cSystem {
    VX_DTI_DECLARE(sQelSerial)

public:
    sQelSerial();
    ~sQelSerial() override;
    // The last serial system constructed (null once it is deleted).
    static sQelSerial* getInstance() { return sInstance; }

    // Creates the mechanics interface and opens its board on COM1, then
    // creates the lamp board and opens it on COM2.
    virtual void openBoards();
    void startMechanics();
    void update() override;

    sQelSatelliteMechaInterface* getMechaInterface() const { return mpMecha; }
    cQelLedControl* getLedControl() const { return mpLed; }
    // The lamp board of the serial system, when there is one.
    static cQelLedControl* findLedControl() { return sInstance ? sInstance->mpLed : nullptr; }
    // The mechanics interface of the serial system, when there is one.
    static sQelSatelliteMechaInterface* findMechaInterface() { return sInstance ? sInstance->mpMecha : nullptr; }

private:
    static sQelSerial* sInstance;
    sQelSatelliteMechaInterface* mpMecha = nullptr;
    cQelLedControl* mpLed = nullptr;
};

}  // namespace nQelSatellite
