/*
 * Drives the two board links through arrays indexed by port number, so slot 0 of each array stays
 * unused. A port's open flag, set in startBoards, decides whether the read and write phases and
 * the destructor touch that port.
 */
#include "game/center/sQelSerial.h"

#include <stdio.h>

#include "game/center/cQelCenterRs232cApp.h"

VX_DTI_DEFINE(sQelSerial, cSystem, 0);

std::atomic<sQelSerial*> sQelSerial::sInstance{nullptr};

sQelSerial::sQelSerial()
    : mpBoard1(std::make_unique<cQelCenterRs232cAppCOM1>()), mpBoard2(std::make_unique<cQelCenterRs232cAppCOM2>()) {
    sInstance.store(this, std::memory_order_release);
}

sQelSerial::~sQelSerial() {
    // The ports close here, before the members' own destruction frees the board objects.
    for (s32 port = 1; port <= 2; ++port)
        if (mOpen[port]) cQelCenterRs232cBase::close(port);
    // The exchange needs a local it may overwrite. The pointer is cleared only while it still
    // names this object.
    sQelSerial* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sQelSerial::startBoards() {
    cQelCenterRs232cApp* boards[3] = {nullptr, mpBoard1.get(), mpBoard2.get()};
    for (s32 port = 1; port <= 2; ++port) {
        // A repeated call tries only the ports that are not open yet.
        if (mOpen[port]) continue;
        mOpen[port] = boards[port]->openPort(port);
        if (mOpen[port])
            boards[port]->startLink();
        else
            fprintf(stderr, "sQelSerial: COM%d cannot be opened\n", port);
    }
}

bool sQelSerial::isBoardOpen(s32 port) const { return port >= 1 && port <= 2 && mOpen[port]; }

void sQelSerial::readBoards() {
    cQelCenterRs232cApp* boards[3] = {nullptr, mpBoard1.get(), mpBoard2.get()};
    for (s32 port = 1; port <= 2; ++port) {
        if (!mOpen[port]) continue;
        boards[port]->update();
        char name[cQelCenterRs232cApp::kBoardNameSize];
        if (!mIdentified[port] && boards[port]->getBoardName(name, sizeof name)) {
            mIdentified[port] = true;
            printf("sQelSerial: COM%d board %s\n", port, name);
            fflush(stdout);
        }
    }
}

bool sQelSerial::isBoardIdentified(s32 port) const { return port >= 1 && port <= 2 && mIdentified[port]; }

void sQelSerial::writeBoards() {
    if (mOpen[1]) mpBoard1->send();
    if (mOpen[2]) mpBoard2->send();
}
