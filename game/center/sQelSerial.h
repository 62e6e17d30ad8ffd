#pragma once
// The center's serial system: the owner of the two board links on COM1 and
// COM2. The frame reads both boards in its early hook and writes both in
// its late hook; the boards are opened once, during the main system's
// construction (startBoards).

#include <atomic>
#include <memory>

#include "engine/core/cSystem.h"

class cQelCenterRs232cAppCOM1;
class cQelCenterRs232cAppCOM2;

class sQelSerial : public cSystem {
    VX_DTI_DECLARE(sQelSerial)

public:
    sQelSerial();
    ~sQelSerial() override;

    static sQelSerial* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // Opens both ports and gives each board its first turn; a port that
    // cannot be opened is reported once and stays closed.
    void startBoards();
    bool isBoardOpen(s32 port) const;
    // The board has named itself (reported once on the standard output).
    bool isBoardIdentified(s32 port) const;

    // The read phase of both boards (frame start).
    void readBoards();
    // The write phase of both boards (after the serial update).
    void writeBoards();

    cQelCenterRs232cAppCOM1* getBoard1() const { return mpBoard1.get(); }
    cQelCenterRs232cAppCOM2* getBoard2() const { return mpBoard2.get(); }

private:
    static std::atomic<sQelSerial*> sInstance;
    std::unique_ptr<cQelCenterRs232cAppCOM1> mpBoard1;
    std::unique_ptr<cQelCenterRs232cAppCOM2> mpBoard2;
    bool mOpen[3] = {};
    bool mIdentified[3] = {};
};
