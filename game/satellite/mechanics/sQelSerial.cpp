/*
 * Creates and destroys the objects for both boards: openBoards builds them once, the frame update
 * drives the mechanics interface alone, and callers reach the lamp board through the getters.
 */
#include "game/satellite/mechanics/sQelSerial.h"

#include <stdio.h>

#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"

VX_DTI_DEFINE(sQelSerial, cSystem, 0);

sQelSerial* sQelSerial::sInstance = nullptr;

sQelSerial::sQelSerial() { sInstance = this; }

sQelSerial::~sQelSerial() {
    // The interface was given the lamp board's pointer, so it drops it before either object goes.
    if (mpMecha) mpMecha->setLedControl(nullptr);
    delete mpMecha;
    delete mpLed;
    if (sInstance == this) sInstance = nullptr;
}

void sQelSerial::openBoards() {
    if (mpMecha) return;
    mpMecha = new sQelSatelliteMechaInterface();
    mpMecha->openBoard("COM1");
    mpLed = new cQelLedControl();
    if (!mpLed->open("COM2")) {
        printf("lamp board: COM2 cannot be opened\n");
        fflush(stdout);
    }
    mpMecha->setLedControl(mpLed);
}

void sQelSerial::startMechanics() {
    if (mpMecha) mpMecha->requestStart();
}

void sQelSerial::update() {
    if (mpMecha) mpMecha->update();
}
