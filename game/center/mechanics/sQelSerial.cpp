/*
 * Runs both board links, the mechanics state and the device facade as one pipeline per frame. What
 * the boards receive goes through the mechanics state to the facade in readPhase; update lets the
 * facade act before the mechanics state applies, and writePhase steps the mechanics before both
 * boards send. open has to come first: until it has made the boards, the read and write phases
 * return at once.
 */
#include "game/center/mechanics/sQelSerial.h"

#include <stdio.h>

#include "game/center/mechanics/cQelCenterRs232cApp.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"

VX_DTI_DEFINE(sQelSerial, cSystem, 0);

sQelSerial* sQelSerial::sInstance = nullptr;

sQelSerial::sQelSerial() {
    // The first instance keeps the role; the destructor clears the pointer only for that one.
    if (!sInstance) sInstance = this;
}

sQelSerial::~sQelSerial() {
    // The facade and the mechanics state go before the boards, because setBoards gave the
    // mechanics state both board pointers.
    delete mpInterface;
    delete mpMecha;
    delete mpBoard1;
    delete mpBoard2;
    if (sInstance == this) sInstance = nullptr;
}

void sQelSerial::open() {
    if (!mpBoard1) {
        mpBoard1 = new cQelCenterRs232cAppCOM1();
        mOpen[1] = mpBoard1->openPort(1);
        if (!mOpen[1]) reportClosed(1);
    }
    if (!mpBoard2) {
        mpBoard2 = new cQelCenterRs232cAppCOM2();
        mOpen[2] = mpBoard2->openPort(2);
        if (!mOpen[2]) reportClosed(2);
    }
    if (!mpMecha) {
        mpMecha = new sQelCenterMecha();
        mpMecha->setBoards(mpBoard1, mpBoard2);
    }
    if (!mpInterface) mpInterface = new sQelCenterSerialInterface();
}

void sQelSerial::startLinks() {
    if (mpBoard1) mpBoard1->startLink();
    if (mpBoard2) mpBoard2->startLink();
}

void sQelSerial::reportClosed(s32 port) {
    printf("sQelSerial: COM%d cannot be opened; it is tried again every second\n", port);
    fflush(stdout);
}

void sQelSerial::retryClosedPorts() {
    cQelCenterRs232cApp* boards[3] = {nullptr, mpBoard1, mpBoard2};
    for (s32 port = 1; port <= 2; ++port) {
        // An open port is skipped before its counter moves. A closed one reaches 60 on the 60th
        // call, restarts at 0 and is tried once.
        if (mOpen[port] || ++mRetryFrames[port] < kRetryFrames) continue;
        mRetryFrames[port] = 0;
        mOpen[port] = boards[port]->openPort(port);
        if (!mOpen[port]) continue;
        printf("sQelSerial: COM%d opened\n", port);
        fflush(stdout);
    }
}

bool sQelSerial::isBoardOpen(s32 port) const { return port >= 1 && port <= 2 && mOpen[port]; }

bool sQelSerial::isBoardIdentified(s32 port) const { return port >= 1 && port <= 2 && mIdentified[port]; }

void sQelSerial::readPhase() {
    if (!mpBoard1 || !mpBoard2) return;
    retryClosedPorts();
    mpBoard2->update();
    mpBoard1->update();
    cQelCenterRs232cApp* boards[3] = {nullptr, mpBoard1, mpBoard2};
    for (s32 port = 1; port <= 2; ++port) {
        char name[cQelCenterRs232cApp::kBoardNameSize];
        // Once a port is identified, its board is no longer asked for a name.
        if (!mIdentified[port] && boards[port]->getBoardName(name, sizeof name)) {
            mIdentified[port] = true;
            printf("sQelSerial: COM%d board %s %s\n", port, name, boards[port]->getBoardVersion());
            fflush(stdout);
        }
    }
    sQelCenterMecha::updateBoards();
    if (mpInterface) mpInterface->readUpdate();
}

void sQelSerial::update() {
    if (mpInterface) mpInterface->update();
    if (mpMecha) mpMecha->apply();
}

void sQelSerial::writePhase() {
    if (!mpBoard1 || !mpBoard2) return;
    sQelCenterMecha::step();
    mpBoard1->send();
    mpBoard2->send();
}
