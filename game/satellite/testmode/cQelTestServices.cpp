/*
 * Gives the test pages one set of plain calls over the game's mechanics, touch, sound, error and
 * shared memory systems. Each system is looked up again on every call, and no pointer to one is
 * kept between calls. If a system is absent or the station is negative, a query gives a neutral
 * result such as false, 0 or null, and a setter does nothing. Mechanics and sound get the seat,
 * the low bit of the station, while touch, errors and shared data get the whole station number.
 * Shared memory is reached through getMemory(), on which the group getters and the calls for
 * rights are built.
 */
#include "game/satellite/testmode/cQelTestServices.h"

#include <ctime>

#include "game/common/cQelNetwork2.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordCenterMechanics.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelSatelliteErrorData.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/cQelVersion.h"
#include "game/common/sQelGesture.h"
#include "game/common/sQelSound.h"
#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"
#include "game/satellite/system/sQelErrorSystem.h"

namespace {

// May be null, so every caller tests the result before using it.
sQelSatelliteMechaInterface* mecha() { return sQelSatelliteMechaInterface::getInstance(); }

// Keeps the low bit: stations 4 and 5 become seats 0 and 1. A station of -1 would become seat 1,
// which is why callers refuse negative stations first.
u32 seatOf(s32 station) { return static_cast<u32>(station) & 1u; }

// The mechanics' switch bit of a test input.
u32 switchBit(u32 sw) {
    // The result is a bit number to shift by, not a mask. Any input not listed counts as SW_UP.
    switch (sw) {
        case cQelTestServices::SW_ENTER: return sQelSatelliteMechaInterface::SW_TEST;
        case cQelTestServices::SW_CANCEL: return sQelSatelliteMechaInterface::SW_CANCEL;
        case cQelTestServices::SW_DOWN: return sQelSatelliteMechaInterface::SW_DOWN;
        default: return sQelSatelliteMechaInterface::SW_UP;
    }
}

cQelSharedMemoryTestModeRight* testRight(cQelNetworkSharedMemory* m, u32 right) {
    if (!m) return nullptr;
    // RIGHT_CENTER has no case here because it belongs to the center mechanics group, which is
    // another type; callers handle it before coming here. For an unknown right the null makes
    // requests fail and the holder read as -1.
    switch (right) {
        case cQelTestServices::RIGHT_CONFIG: return m->getTestModeConfigRight();
        case cQelTestServices::RIGHT_CLOCK: return m->getTestModeClockRight();
        case cQelTestServices::RIGHT_PROJECTOR: return m->getTestModeProjectorRight();
        case cQelTestServices::RIGHT_SPEAKER: return m->getTestModeSpeakerRight();
        case cQelTestServices::RIGHT_CENTER_POCKET_CLEAR: return m->getTestModeCenterPocketClearRight();
        default: return nullptr;
    }
}

}  // namespace

bool cQelTestServices::isTestEntryPressed(s32 station) {
    sQelSatelliteMechaInterface* m = mecha();
    if (!m || station < 0) return false;
    // While the attendant is active on the seat, the button does not open test mode.
    return !m->isAttendantActive(seatOf(station)) && isPressed(station, SW_ENTER);
}

bool cQelTestServices::isPressed(s32 station, u32 sw) {
    sQelSatelliteMechaInterface* m = mecha();
    if (!m || station < 0) return false;
    // The word holds one bit per switch. For bit 3, a word of 8 shifts down to 1 and reads as
    // pressed, while a word of 4 shifts down to 0.
    return ((static_cast<u32>(m->getSwitchPress(seatOf(station))) >> switchBit(sw)) & 1u) != 0;
}

bool cQelTestServices::isPayoutPressed(s32 station) {
    sQelSatelliteMechaInterface* m = mecha();
    if (!m || station < 0) return false;
    // Payout needs its own call: switchBit() does not know it and would turn it into SW_UP.
    return ((static_cast<u32>(m->getSwitchPress(seatOf(station))) >> sQelSatelliteMechaInterface::SW_PAYOUT) & 1u) != 0;
}

bool cQelTestServices::isHeld(s32 station, u32 sw) {
    sQelSatelliteMechaInterface* m = mecha();
    if (!m || station < 0) return false;
    // Same bit test as isPressed(), but on the switch state word instead of the press word.
    return ((static_cast<u32>(m->getSwitchState(seatOf(station))) >> switchBit(sw)) & 1u) != 0;
}

bool cQelTestServices::isTapped(s32 station, u32 area) {
    sQelGesture* g = sQelGesture::getInstance();
    // The sign test has to stand before the cast, since -1 would become row input 4294967295.
    // isTouching() follows the same order and asks about the same row.
    return g && station >= 0 && g->isPressed(sQelGesture::seatRow(static_cast<u32>(station), 1), area);
}

bool cQelTestServices::isTouching(s32 station, u32 area) {
    sQelGesture* g = sQelGesture::getInstance();
    return g && station >= 0 && g->isHeld(sQelGesture::seatRow(static_cast<u32>(station), 1), area);
}

void cQelTestServices::setTouchMode(s32 station, u32 mode) {
    // cQelTestSatellite passes mode 2 when test mode begins and 0 when it ends.
    if (sQelGesture* g = sQelGesture::getInstance(); g && station >= 0) g->setAreaRow1(static_cast<u32>(station), mode);
}

void cQelTestServices::setTestMode(s32 station, bool on) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setTest(seatOf(station), on);
}

void cQelTestServices::setCoinBlockerTestControl(s32 station, bool on) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setCoinTestControlEnabled(seatOf(station), on);
}

// Sets the blocker's test value only. Whether the test controls the blocker at all is a separate
// switch, setCoinBlockerTestControl(); the medal blocker is split the same way.
void cQelTestServices::setCoinBlocker(s32 station, bool closed) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setCoinTestBlock(seatOf(station), closed);
}

void cQelTestServices::setMedalBlockerTestControl(s32 station, bool on) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setMedalTestControlEnabled(seatOf(station), on);
}

void cQelTestServices::setMedalBlocker(s32 station, bool closed) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setMedalTestBlock(seatOf(station), closed);
}

void cQelTestServices::setPayoutLamp(s32 station, s32 value) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setTestLampValue(seatOf(station), value);
}

u32 cQelTestServices::takeTestCount(s32 station, u32 device) {
    sQelSatelliteMechaInterface* m = mecha();
    if (!m || station < 0) return 0;
    // Any device other than DEVICE_COIN reads the medal count. The hopper has its own counter,
    // read by getHopperCount().
    return device == DEVICE_COIN ? m->takeCoinTestCount(seatOf(station)) : m->takeMedalTestCount(seatOf(station));
}

u32 cQelTestServices::getHopperCount(s32 station) {
    sQelSatelliteMechaInterface* m = mecha();
    return m && station >= 0 ? m->getHopperTestCount(seatOf(station)) : 0;
}

void cQelTestServices::clearHopperCount(s32 station) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->clearHopperTestCount(seatOf(station));
}

// Reports nothing back; whether the hopper is running is asked through isHopperRunning().
void cQelTestServices::setHopperRun(s32 station, bool on) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setHopperTest(seatOf(station), on);
}

bool cQelTestServices::isHopperRunning(s32 station) {
    sQelSatelliteMechaInterface* m = mecha();
    return m && station >= 0 && m->isHopperTestRunning(seatOf(station));
}

bool cQelTestServices::isDeviceSensorOn(s32 station, u32 device) {
    sQelSatelliteMechaInterface* m = mecha();
    if (!m || station < 0) return false;
    // Two sensors are told apart here: the coin selector's switch, and the hopper's sensor for
    // every other device number.
    return device == DEVICE_COIN ? m->isCoinSelectorSwitchOn(seatOf(station)) : m->isHopperSensorOn(seatOf(station));
}

u32 cQelTestServices::getDeviceError(s32 station, u32 device) {
    sQelErrorSystem* e = sQelErrorSystem::getInstance();
    if (!e || station < 0) return 0;
    const u32 s = static_cast<u32>(station);
    // The error system is asked with the whole station number, not the seat. A device other than
    // coin or medal gives the hopper's error.
    switch (device) {
        case DEVICE_COIN: return e->getCoinSelectorError(s);
        case DEVICE_MEDAL: return e->getMedalSelectorError(s);
        default: return e->getHopperError(s);
    }
}

bool cQelTestServices::isInputOn(s32 station, u32 input) {
    sQelSatelliteMechaInterface* m = mecha();
    if (!m || station < 0) return false;
    // Any input number without a case reads the door switch.
    switch (input) {
        case INPUT_SATELLITE_SWITCH: return m->isSatelliteSwitchOn(seatOf(station));
        case INPUT_PAYOUT: return m->isPayoutButtonOn(seatOf(station));
        default: return m->isDoorSwitchOn(seatOf(station));
    }
}

void cQelTestServices::setLampTest(s32 station, bool on) {
    if (sQelSatelliteMechaInterface* m = mecha(); m && station >= 0) m->setTestLampFlag(seatOf(station), on);
}

void cQelTestServices::setLampBoardPattern(s32 station, s32 pattern) {
    // The LED control is found through the serial system, not the mechanics interface, and takes
    // the whole station number.
    if (cQelLedControl* led = sQelSerial::findLedControl(); led && station >= 0)
        led->setSeatPattern(static_cast<u32>(station), pattern, -1);
}

bool cQelTestServices::isBoardReady() {
    sQelSatelliteMechaInterface* m = mecha();
    return m && m->isBoardReady();
}

void cQelTestServices::stopTestSe(s32 station, s32 number) {
    if (station < 0 || number < 0) return;
    // Uses the same seat, second argument and number as playTestSe(), so a start and a stop with
    // equal arguments address the same sound.
    if (sQelSound* sound = sQelSound::getInstance()) sound->stop(static_cast<u32>(station) & 1u, 0, number, -1);
}

void cQelTestServices::setSpeakerSwitch(u32 sw, bool on) {
    cQelNetworkSharedMemory* m = getMemory();
    cQelSharedMemoryTestModeSpeakerRight* g = m ? m->getTestModeSpeakerRight() : nullptr;
    if (!g) return;
    // Switch 0 is the noise and any other number the tone. Each call changes one of them and
    // leaves the other as it was. The switches live in the same group that carries RIGHT_SPEAKER.
    if (sw == 0)
        g->setNoise(on);
    else
        g->setTone(on);
}

void cQelTestServices::setTouchMarkers(s32 station, bool on) {
    if (sQelGesture* g = sQelGesture::getInstance(); g && station >= 0) g->setMarkers(static_cast<u32>(station), on);
}

bool cQelTestServices::getTouchPanelSwap(s32 station) {
    cQelSharedMemoryConfigGame* g = getConfigGame();
    const cQelRecordConfigGame* r = g ? g->getGame() : nullptr;
    // Two neighbouring stations share a flag, and the numbering repeats every six: stations 2 and
    // 3 give index 1, and station 10 gives 4 / 2 = 2. The sign test has to come first, as station
    // -2 would give index -1.
    return r && station >= 0 && r->mTouchSwap[(station % 6) / 2] != 0;
}

void cQelTestServices::setTouchPanelSwap(s32 station, bool swapped) {
    // Passes the whole station number to the group, whereas the getter above works out the index
    // itself and reads the record.
    if (cQelSharedMemoryConfigGame* g = getConfigGame(); g && station >= 0)
        g->setTouchSwap(static_cast<u32>(station), swapped);
}

// The result can be null, so callers test it on every use, as enter() and leave() of
// cQelTestSatellite do.
cQelDataSatellite* cQelTestServices::getSeatData(s32 station) {
    cQelSatelliteFlowServices* s = cQelSatelliteFlowServices::getInstance();
    return s && station >= 0 ? s->getDataSatellite(static_cast<u32>(station)) : nullptr;
}

void cQelTestServices::addCreditLog(s32 station, s32 kind, u32 before, u32 after) {
    cQelSharedMemoryGameLog* log = getGameLog();
    // The entry is stamped with the current time in seconds. Without a log the change goes
    // unrecorded and the caller is not told.
    if (log && station >= 0)
        log->addCreditLog(static_cast<u32>(station), kind, before, after, static_cast<s64>(::time(nullptr)));
}

// The result says whether the group accepted the request, not that the station now holds the
// right. cQelTestRightRequest therefore ignores it and polls isHolder() instead.
bool cQelTestServices::requestRight(u32 right, s32 station) {
    if (station < 0) return false;
    cQelNetworkSharedMemory* m = getMemory();
    if (right == RIGHT_CENTER) {
        cQelSharedMemoryCenterMechanics* g = m ? m->getCenterMechanics() : nullptr;
        return g && g->requestRight(static_cast<u32>(station));
    }
    cQelSharedMemoryTestModeRight* g = testRight(m, right);
    return g && g->requestRight(static_cast<u32>(station));
}

bool cQelTestServices::releaseRight(u32 right, s32 station) {
    if (station < 0) return false;
    cQelNetworkSharedMemory* m = getMemory();
    // Picks the group in the same way as requestRight(), so a right is given back to the group it
    // was asked from.
    if (right == RIGHT_CENTER) {
        cQelSharedMemoryCenterMechanics* g = m ? m->getCenterMechanics() : nullptr;
        return g && g->releaseRight(static_cast<u32>(station));
    }
    cQelSharedMemoryTestModeRight* g = testRight(m, right);
    return g && g->releaseRight(static_cast<u32>(station));
}

s32 cQelTestServices::getHolder(u32 right) {
    cQelNetworkSharedMemory* m = getMemory();
    if (right == RIGHT_CENTER) {
        cQelSharedMemoryCenterMechanics* g = m ? m->getCenterMechanics() : nullptr;
        // Without shared memory the answer is -1, which isHeldByOther() takes as nobody holding
        // the right, so no item is disabled on that account.
        return g ? g->getHolder() : -1;
    }
    cQelSharedMemoryTestModeRight* g = testRight(m, right);
    return g ? g->getHolder() : -1;
}

bool cQelTestServices::isHolder(u32 right, s32 station) {
    // -1 is both an unset station and the mark for no holder, so negative stations are refused
    // before a comparison could match the two.
    if (station < 0) return false;
    cQelNetworkSharedMemory* m = getMemory();
    if (right == RIGHT_CENTER) {
        cQelSharedMemoryCenterMechanics* g = m ? m->getCenterMechanics() : nullptr;
        return g && g->isHeldBy(static_cast<u32>(station));
    }
    cQelSharedMemoryTestModeRight* g = testRight(m, right);
    return g && g->isHeldBy(static_cast<u32>(station));
}

const char* cQelTestServices::getVersionText() { return cQelVersion::getVersionText(); }

u32 cQelTestServices::getCurrentError(s32 station, const char** text) {
    // Built once, on the first call, and kept until the program ends, so text that lies in the
    // table outlives this call.
    static const cQelSatelliteErrorData kTable;
    sQelErrorSystem* e = sQelErrorSystem::getInstance();
    // Row 0 means no error and is never looked up: the number is then 0 and the text empty. A
    // missing error system or a negative station ends in the same row.
    const u32 row = e && station >= 0 ? e->getShownError(static_cast<u32>(station)) : 0;
    // The text is optional; a caller that needs just the number passes null.
    if (text) *text = row ? kTable.getErrorText(row) : "";
    return row ? kTable.getErrorNumber(row) : 0;
}

u32 cQelTestServices::getBoardErrorNumber(s32 station) {
    static const cQelSatelliteErrorData kTable;
    sQelErrorSystem* e = sQelErrorSystem::getInstance();
    // Differs from getCurrentError() in its source: the row comes from the board error index, not
    // from the error being shown.
    const u32 row = e && station >= 0 ? e->getBoardErrorIndex(static_cast<u32>(station)) : 0;
    return row ? kTable.getErrorNumber(row) : 0;
}

bool cQelTestServices::getCenterPocketCounts(u32* in, u32* tries) {
    cQelSharedMemoryInspection* g = getInspection();
    // On failure neither output is written, so callers have to check the result before reading
    // them. Either pointer may be null when that count is not wanted.
    if (!g) return false;
    if (in) *in = g->getCenterPocketEntries();
    if (tries) *tries = g->getCenterPocketTries();
    return true;
}

// Like the other group getters, this returns null as long as shared memory is not available.
// Callers have to test the result each time.
cQelSharedMemoryConfigPayout* cQelTestServices::getConfigPayout() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getConfigPayout() : nullptr;
}

cQelSharedMemoryConfigSound* cQelTestServices::getConfigSound() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getConfigSound() : nullptr;
}

cQelSharedMemoryConfigSystem* cQelTestServices::getConfigSystem() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getConfigSystem() : nullptr;
}

cQelSharedMemoryConfigGame* cQelTestServices::getConfigGame() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getConfigGame() : nullptr;
}

cQelSharedMemoryConfigExchange* cQelTestServices::getConfigExchange() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getConfigExchange() : nullptr;
}

void cQelTestServices::setClockChangeTime(s64 time) {
    cQelNetworkSharedMemory* m = getMemory();
    // The time is stored in the same group that carries RIGHT_CLOCK. The call does not look at who
    // holds that right.
    if (cQelSharedMemoryTestModeClockRight* g = m ? m->getTestModeClockRight() : nullptr) g->setTime(time);
}

u32 cQelTestServices::getCommonCounter() {
    cQelSatelliteFlowServices* s = cQelSatelliteFlowServices::getInstance();
    cQelDataCommonSatellite* c = s ? s->getDataCommon() : nullptr;
    // 0 also stands for missing common data, so a single reading of 0 does not tell the two apart.
    return c ? c->getCommonCounter() : 0;
}

u32 cQelTestServices::getJpCountLimit(s32 station) {
    cQelSharedMemoryConfigGame* g = getConfigGame();
    const cQelRecordConfigGame* r = g ? g->getGame() : nullptr;
    // The record is indexed by the station's place among six, so station 8 uses entry 2. A result
    // of 0 can also mean that there is no record.
    return r && station >= 0 ? r->mJackpotMax[station % 6] : 0;
}

const char* cQelTestServices::getMemberVersion(u32 which) {
    cQelSatelliteFlowServices* s = cQelSatelliteFlowServices::getInstance();
    const char* text = nullptr;
    switch (which) {
        case VERSION_MEMBER: {
            cQelDataCommonSatellite* c = s ? s->getDataCommon() : nullptr;
            // Only a positive PC number is looked up. The test also keeps a negative number from
            // turning into a huge index through the cast.
            text =
                s && c && c->getPcNumber() > 0 ? s->getMemberVersionText(static_cast<u32>(c->getPcNumber())) : nullptr;
            break;
        }
        case VERSION_BOARD: {
            sQelSatelliteMechaInterface* m = mecha();
            text = m ? m->getBoardVersion() : nullptr;
            break;
        }
        case VERSION_CENTER: text = s ? s->getCenterVersionText() : nullptr; break;
        case VERSION_CENTER_BOARD_1: text = s ? s->getCenterBoardVersion1() : nullptr; break;
        // Any selector without a case gives the version of the second center board.
        default: text = s ? s->getCenterBoardVersion2() : nullptr; break;
    }
    // Null becomes an empty string here, so callers can print the result without testing it.
    return text ? text : "";
}

u32 cQelTestServices::getCenterError(s32 station) {
    sQelErrorSystem* e = sQelErrorSystem::getInstance();
    // Takes the whole station number, and 0 covers both no error and no error system.
    return e && station >= 0 ? e->getCenterError(static_cast<u32>(station)) : 0;
}

void cQelTestServices::setProjectorSwitch(u32 sw, bool on) {
    cQelNetworkSharedMemory* m = getMemory();
    cQelSharedMemoryTestModeProjectorRight* g = m ? m->getTestModeProjectorRight() : nullptr;
    if (!g) return;
    // 0 is the color bar, 1 all white, and any other number the position adjustment. Switching one
    // on does not switch the others off; a caller that wants a single picture has to do that
    // itself.
    if (sw == 0)
        g->setColorBar(on);
    else if (sw == 1)
        g->setAllWhite(on);
    else
        g->setPositionAdjust(on);
}

bool cQelTestServices::readCenterMechanics(CenterMechanics* out) {
    cQelNetworkSharedMemory* m = getMemory();
    cQelSharedMemoryCenterMechanics* g = m ? m->getCenterMechanics() : nullptr;
    const cQelRecordCenterMechanicsPocket* pocket = g ? g->getPocket() : nullptr;
    const cQelRecordCenterMechanicsCenterPocket* lucky = g ? g->getCenterPocket() : nullptr;
    const cQelRecordCenterMechanicsLifter* lifter = g ? g->getLifter() : nullptr;
    const cQelRecordCenterMechanicsRoulette* roulette = g ? g->getRoulette() : nullptr;
    // All records are checked before the first write, so a false result leaves the output
    // untouched. g needs no test of its own: if it were null, all four records would be null too.
    if (!out || !pocket || !lucky || !lifter || !roulette) return false;
    u32 n = 0;
    // Appends one count and its sensor at the same index. The order of the calls below therefore
    // fixes what each index means, and inserting one shifts all that follow.
    auto put = [&](u32 count, u8 sensor) {
        out->mCount[n] = count;
        out->mSensor[n] = sensor != 0;
        ++n;
    };
    // Pockets take indexes 0 to 20, and the cover's upper and lower sensors 21 and 22.
    for (u32 i = 0; i < 21; ++i) put(pocket->mHits[i], pocket->mSensor[i]);
    // The cover is the fourth entry of the center pocket record.
    put(lucky->mPocket[3].mUpperCount, lucky->mPocket[3].mUpper);
    put(lucky->mPocket[3].mLowerCount, lucky->mPocket[3].mLower);
    // Center pocket i takes 23 + 2i for its upper and 24 + 2i for its lower sensor, so the last
    // one, i = 2, fills 27 and 28.
    for (u32 i = 0; i < 3; ++i) {
        put(lucky->mPocket[i].mUpperCount, lucky->mPocket[i].mUpper);
        put(lucky->mPocket[i].mLowerCount, lucky->mPocket[i].mLower);
    }
    // The ball lifter's values come through the group's own calls, at indexes 29 to 31; its record
    // serves above just as a check that it exists.
    put(g->getBallLifterMoveSensorCount(), g->isBallLifterMoveSensorOn());
    put(g->getBallLifterWaitSensorCount(), g->isBallLifterWaitSensorOn());
    // The exit sensor has the ball count as its counter, the same value getCenterBallCount()
    // returns.
    put(g->getBallCount(), g->isBallLifterExitSensorOn());
    // The roulette takes 32 to 34 and the stirrer 35, which makes 36 entries; the output arrays
    // have to hold that many.
    for (u32 i = 0; i < 3; ++i) put(roulette->mSensorCount[i], roulette->mSensor[i]);
    put(roulette->mStirCount, roulette->mStirSensor);
    // Motors keep the sensors' order: 0 is the cover, 1 to 3 the center pockets, 4 the ball
    // lifter, 5 the roulette and 6 the stirrer.
    out->mMotor[0] = lucky->mPocket[3].mMotor != 0;
    for (u32 i = 0; i < 3; ++i) out->mMotor[1 + i] = lucky->mPocket[i].mMotor != 0;
    out->mMotor[4] = g->isBallLifterMotorOn();
    out->mMotor[5] = roulette->mMotor != 0;
    out->mMotor[6] = roulette->mStirMotor != 0;
    return true;
}

u32 cQelTestServices::getCenterBallCount() {
    cQelNetworkSharedMemory* m = getMemory();
    const cQelSharedMemoryCenterMechanics* g = m ? m->getCenterMechanics() : nullptr;
    // Needs the group alone, so it can give a count even when readCenterMechanics() fails for want
    // of a record.
    return g ? g->getBallCount() : 0;
}

s32 cQelTestServices::getErrorWaitSeconds(s32 station, u32 row) {
    sQelErrorSystem* e = sQelErrorSystem::getInstance();
    // 0 is also the answer without an error system, so it does not prove that a wait has run out.
    return e && station >= 0 ? static_cast<s32>(e->getErrorSeconds(static_cast<u32>(station), row)) : 0;
}

void cQelTestServices::clearError(s32 station, u32 row) {
    if (sQelErrorSystem* e = sQelErrorSystem::getInstance(); e && station >= 0)
        e->cancelError(static_cast<u32>(station), row);
}

bool cQelTestServices::hasNetworkError(s32 station) {
    sQelErrorSystem* e = sQelErrorSystem::getInstance();
    // Reduces the error code to yes or no; a missing error system counts as no error.
    return e && station >= 0 && e->getNetworkError(static_cast<u32>(station)) != 0;
}

bool cQelTestServices::isMemberConnected(u32 pc) {
    cQelSatelliteFlowServices* s = cQelSatelliteFlowServices::getInstance();
    const char* v = s ? s->getMemberVersionText(pc) : nullptr;
    // A member counts as connected when its version text exists and is not empty; there is no
    // separate connection flag here.
    return v && *v;
}

s32 cQelTestServices::getPcNumber() {
    cQelSatelliteFlowServices* s = cQelSatelliteFlowServices::getInstance();
    cQelDataCommonSatellite* c = s ? s->getDataCommon() : nullptr;
    // 0 means that no number is known, which fits getMemberVersion(), where only positive numbers
    // are looked up.
    return c ? c->getPcNumber() : 0;
}

bool cQelTestServices::holdsError(s32 station, u32 row) {
    sQelErrorSystem* e = sQelErrorSystem::getInstance();
    // Asks about one given row, whether or not it is the error getCurrentError() would report.
    return e && station >= 0 && e->holdsError(static_cast<u32>(station), row);
}

u32 cQelTestServices::errorNumber(u32 row) {
    static const cQelSatelliteErrorData kTable;
    // The row goes to the table as it is, without the special case for row 0 that
    // getCurrentError() has. errorText() does the same.
    return kTable.getErrorNumber(row);
}

const char* cQelTestServices::errorText(u32 row) {
    static const cQelSatelliteErrorData kTable;
    return kTable.getErrorText(row);
}

cQelSharedMemoryGameLog* cQelTestServices::getGameLog() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getGameLog() : nullptr;
}

cQelSharedMemoryErrorLog* cQelTestServices::getErrorLog() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getErrorLog() : nullptr;
}

cQelSharedMemoryInspection* cQelTestServices::getInspection() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getInspection() : nullptr;
}

cQelSharedMemoryPlayLog* cQelTestServices::getPlayLog() {
    cQelNetworkSharedMemory* m = getMemory();
    return m ? m->getPlayLog() : nullptr;
}

void cQelTestServices::setCenterPocketClearRequest(bool on) {
    cQelNetworkSharedMemory* m = getMemory();
    // The request is a flag in the group that carries RIGHT_CENTER_POCKET_CLEAR. It stays as
    // written until a call changes it, so whoever sets it also has to take it back.
    if (auto* g = m ? m->getTestModeCenterPocketClearRight() : nullptr) g->setClearRequest(on);
}

// Seconds from the same clock that stamps the credit log, so the two can be compared directly.
s64 cQelTestServices::getCurrentTime() { return static_cast<s64>(::time(nullptr)); }

void cQelTestServices::playTestSe(s32 station, s32 number, f32 gain) {
    // A negative number plays nothing, so callers may pass it for no sound.
    if (station < 0 || number < 0) return;
    if (sQelSound* sound = sQelSound::getInstance()) sound->play(static_cast<u32>(station) & 1u, 0, number, gain, -1);
}

cQelNetworkSharedMemory* cQelTestServices::getMemory() {
    cQelSatelliteFlowServices* s = cQelSatelliteFlowServices::getInstance();
    // Each link of the chain may be missing, and a gap at any point gives null. As the chain is
    // followed anew on every call, shared memory that appears later is picked up without any setup
    // here.
    cQelSharedMemoryAccess* a = s ? s->getSharedMemoryAccess() : nullptr;
    return a ? a->getMemory() : nullptr;
}
