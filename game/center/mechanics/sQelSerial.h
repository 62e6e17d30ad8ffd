#pragma once
// The center's serial system: the owner of the two board objects (COM1 and
// COM2), the mechanics state and the device facade, run once per frame:
// readPhase in the main system's early serial hook, update as the system
// update, writePhase in the late serial hook. open runs once, during the
// main system's construction; startLinks once at boot. Frame thread only.

#include "engine/core/cSystem.h"
#include "game/center/state/QelCenterNames.h"

class cQelCenterRs232cAppCOM1;
class cQelCenterRs232cAppCOM2;
class sQelCenterMecha;
class sQelCenterSerialInterface;

namespace nQelCenter {

class sQelSerial : public cSystem {
    VX_DTI_DECLARE(sQelSerial)

public:
    sQelSerial();
    ~sQelSerial() override;

    static sQelSerial* getInstance() { return sInstance; }

    // Makes, once each, both board objects (and opens their ports at
    // 115200 baud, 8N1), the mechanics state and the facade. A port that
    // cannot be opened is reported once and tried again every second (60
    // frames) by readPhase; its link comes up once it opens and the board
    // answers.
    void open();
    // Gives both boards their first turn.
    void startLinks();
    // Both boards read (board 2, then 1), the mechanics state watches them,
    // the facade's read update.
    void readPhase();
    // The facade's update, then the mechanics state's mailbox.
    void update() override;
    // The mechanics state's commands, then both boards send.
    void writePhase();

    bool isBoardOpen(s32 port) const;
    // The board has named itself (reported once on the standard output).
    bool isBoardIdentified(s32 port) const;

    cQelCenterRs232cAppCOM1* getBoard1() const { return mpBoard1; }
    cQelCenterRs232cAppCOM2* getBoard2() const { return mpBoard2; }
    sQelCenterMecha* getMecha() const { return mpMecha; }
    sQelCenterSerialInterface* getInterface() const { return mpInterface; }

    static constexpr u32 kRetryFrames = 60;

private:
    static void reportClosed(s32 port);
    void retryClosedPorts();

    static sQelSerial* sInstance;
    cQelCenterRs232cAppCOM1* mpBoard1 = nullptr;
    cQelCenterRs232cAppCOM2* mpBoard2 = nullptr;
    sQelCenterMecha* mpMecha = nullptr;
    sQelCenterSerialInterface* mpInterface = nullptr;
    bool mOpen[3] = {};
    bool mIdentified[3] = {};
    u32 mRetryFrames[3] = {};
};

}  // namespace nQelCenter
