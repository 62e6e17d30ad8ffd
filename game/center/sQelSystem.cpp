/*
 * Steps the boot as a switch over the state number, with a state change taking effect at the next
 * update. The states poll the serial interface and wait without blocking, and an error row lets
 * the flow go on instead of holding it. Waiting meter pulses are served ahead of the switch,
 * whatever the boot is doing from state 43 on. The instance pointer belongs to the newest object
 * and is cleared only by that object.
 */
#include "game/center/sQelSystem.h"

#include <stdio.h>
#include <string.h>

#include "game/center/sQelBackup.h"
#include "game/center/sQelCenterSerialInterface.h"
#include "game/center/sQelPayoutCenter.h"
#include "game/center/sQelSerial.h"

VX_DTI_DEFINE(sQelSystem, cSystem, 0);

sQelSystem* sQelSystem::sInstance = nullptr;

sQelSystem::sQelSystem() {
    memset(static_cast<void*>(&mCenterData), 0, sizeof(mCenterData));
    sInstance = this;
}

sQelSystem::~sQelSystem() {
    if (sInstance == this) sInstance = nullptr;
}

void sQelSystem::activate() {
    mActive = 1;
    if (mState == 0) mState = kStateStartUp;
}

void sQelSystem::cleanUp() {
    if (sQelBackup* backup = sQelBackup::getInstance()) backup->disableSave();
    mState = 0;
    mActive = 0;
}

namespace {

// The size 10 matches a row of mBoardVersion: a longer text is cut to nine characters plus the
// terminator, and a null text becomes an empty one.
void copyVersion(char* out, const char* text) { snprintf(out, 10, "%s", text ? text : ""); }

bool isPortError(u32 row) { return row == 62 || row == 63; }

}  // namespace

void sQelSystem::update() {
    if (!mActive) return;
    using Io = sQelCenterSerialInterface;
    // The count drops only when the meter accepts the pulse, so a busy or absent meter loses
    // nothing and the pulse is tried again next frame.
    if (mState >= 43 && mCenterData.mPayoutByte != 0) {
        Io::cMeter* meter = Io::getMeter();
        if (meter && meter->addPulse()) --mCenterData.mPayoutByte;
    }
    switch (mState) {
        case kStateStartUp:
            // The display, the backup memory, the sound, the archives and the
            // logo come before the boards in the full flow.
            mState = 21;
            break;
        case 21:
            if (sQelSerial* serial = sQelSerial::getInstance()) serial->startLinks();
            mState = 22;
            break;
        case 22:
            // The port error is tested first, since a board that cannot be reached might never
            // identify itself and the boot would wait here.
            if (isPortError(Io::getErrorRow())) {
                copyVersion(mBoardVersion[0], "error");
                copyVersion(mBoardVersion[1], "error");
            } else if (Io::areBoardsIdentified()) {
                copyVersion(mBoardVersion[0], Io::getBoard1Version());
                copyVersion(mBoardVersion[1], Io::getBoard2Version());
            } else {
                break;
            }
            printf("sQelSystem: boards %s %s\n", mBoardVersion[0], mBoardVersion[1]);
            fflush(stdout);
            mState = 31;
            break;
        case 31:
            Io::enableWatch();
            mState = 43;
            break;
        case 43:
            // An error skips the launch and state 44, so the payout tables still load.
            if (Io::getErrorRow() != 0) {
                mState = 100;
            } else if (Io::isReadyForLucky()) {
                if (Io::cKurun* kurun = Io::getKurun()) kurun->armLaunch();
                mState = 44;
            }
            break;
        case 44:
            if (Io::getErrorRow() != 0 || (Io::getKurun() && Io::getKurun()->isAligned())) {
                printf("sQelSystem: mechanics %s\n", Io::getErrorRow() ? "in error" : "aligned");
                fflush(stdout);
                mState = 100;
            }
            break;
        case 100:
            if (sQelPayoutCenter* payout = sQelPayoutCenter::getInstance()) payout->load();
            mState = 200;
            break;
        default: break;
    }
}
