/*
 * Forwards the game controls' questions and orders to the wheel, the lucky device, the lamps and
 * the payout system, looking each one up anew on every call. Where the target is absent, orders do
 * nothing and questions give a fixed neutral answer. get() hands out the installed instance or,
 * with none installed, a static default, so callers need no null check.
 */
#include "game/center/stage/cQelCenterGameServices.h"

#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/roulette/sQelPayoutCenter.h"

namespace {
cQelCenterGameServices gDefault;
cQelCenterGameServices* gInstalled = nullptr;

using Serial = sQelCenterSerialInterface;

sQelPayoutCenter* payout() {
    // A payout system that exists but is not set up is treated as absent, so the lottery methods
    // give their neutral answers until it is ready.
    sQelPayoutCenter* p = sQelPayoutCenter::getInstance();
    return p && p->isSetUp() ? p : nullptr;
}
}  // namespace

cQelCenterGameServices::~cQelCenterGameServices() {
    // Destroying the installed instance puts the default back in force, so that get() never
    // returns a dead pointer. An instance that was installed earlier is not brought back.
    if (gInstalled == this) gInstalled = nullptr;
}

cQelCenterGameServices* cQelCenterGameServices::get() { return gInstalled ? gInstalled : &gDefault; }

cQelCenterGameServices* cQelCenterGameServices::install(cQelCenterGameServices* services) {
    // Ownership stays with the caller, as nothing here deletes an instance. A null result means
    // the default was in force, and passing it back to install() restores that.
    cQelCenterGameServices* previous = gInstalled;
    gInstalled = services;
    return previous;
}

bool cQelCenterGameServices::isWheelReady() { return Serial::isKurunReady(); }
bool cQelCenterGameServices::isWheelArrived() { return Serial::isKurunArrived(); }
bool cQelCenterGameServices::isWheelIdle() {
    const Serial::cKurun* k = Serial::getKurun();
    // Without a wheel the answer is false, so a caller that waits for idle keeps waiting;
    // isLuckyDone() goes the other way.
    return k && k->isIdle();
}
void cQelCenterGameServices::moveWheelTo(u32 move) {
    if (Serial::cKurun* k = Serial::getKurun()) k->launchUpTo(static_cast<s32>(move));
}
u32 cQelCenterGameServices::getWheelMoveCount() {
    const Serial::cKurun* k = Serial::getKurun();
    return k ? k->getLaunchedCount() : 0;
}
s32 cQelCenterGameServices::pocketOfMove(u32 move) {
    const Serial::cKurun* k = Serial::getKurun();
    // -1 lies outside the pocket range 0 to 20, so it cannot be mistaken for a result.
    return k ? k->getPocketAt(move) : -1;
}
void cQelCenterGameServices::setWheelHold(bool on) {
    if (Serial::cKurun* k = Serial::getKurun()) k->setSync(on);
}
void cQelCenterGameServices::moveWheelHome() {
    if (Serial::cKurun* k = Serial::getKurun()) k->stopNow();
}
void cQelCenterGameServices::startWheelFreeRun() {
    if (Serial::cKurun* k = Serial::getKurun()) k->requestOperation5();
}
void cQelCenterGameServices::armWheelRequest() {
    if (Serial::cKurun* k = Serial::getKurun()) k->armLaunch();
}
// The wheel's calibration at the end of a game and after a ball in a lucky
// pocket is its stop sequence: it takes the balls in and, when the lucky
// device held something (its cover raised by the centre pocket, or a ball
// on a lucky lifter), gives it back and reports the device done, which the
// games that stopped it or saw the lucky ball wait for before they start it
// again. A game that ended with the device at rest finds nothing to take.
void cQelCenterGameServices::calibrateWheel() {
    if (Serial::cKurun* k = Serial::getKurun()) k->requestStopSequence();
}
f32 cQelCenterGameServices::getWheelAngle() {
    const Serial::cKurun* k = Serial::getKurun();
    return k ? k->getAngle() : 0.0f;
}
void cQelCenterGameServices::describeWheel(char* out, u32 size) { Serial::describeKurun(out, size); }
void cQelCenterGameServices::startLucky() {
    if (Serial::cLucky* l = Serial::getLucky()) l->start();
}
void cQelCenterGameServices::stopLucky() {
    if (Serial::cLucky* l = Serial::getLucky()) l->stop();
}
bool cQelCenterGameServices::isLuckyDone() {
    const Serial::cLucky* l = Serial::getLucky();
    // A missing device counts as done, so a game waiting for it goes on; isLuckyBusy() and
    // luckyHasValue() answer false in that case.
    return !l || l->isDone();
}
bool cQelCenterGameServices::isLuckyBusy() {
    const Serial::cLucky* l = Serial::getLucky();
    return l && l->isBusy();
}
bool cQelCenterGameServices::luckyHasValue() {
    const Serial::cLucky* l = Serial::getLucky();
    return l && l->hasValue();
}
void cQelCenterGameServices::releaseLeftLucky() {
    Serial::cLucky* l = Serial::getLucky();
    // The device must exist and report done: isLuckyDone() alone would not do, since it is also
    // true without a device.
    if (l && l->isDone()) l->start();
}
void cQelCenterGameServices::setLedPattern(s32 pattern) {
    if (Serial::cLed* l = Serial::getLed()) l->setPattern(pattern, 0, 0, 0);
}
void cQelCenterGameServices::setBoardModeFlag(bool on) { Serial::setExtraBallMode(on); }

bool cQelCenterGameServices::getNormalPocketKinds(s32 out[kPockets]) {
    sQelPayoutCenter* p = payout();
    // A negative result from the draw means failure. The && skips the draw when there is no payout
    // system, which is why out stays untouched then.
    return p && p->drawNormalRoulette(out) >= 0;
}
bool cQelCenterGameServices::getLucky2PocketKinds(s32 out[kPockets]) {
    sQelPayoutCenter* p = payout();
    return p && p->drawLuckyRoulette(out) >= 0;
}
bool cQelCenterGameServices::getProductionPocketKinds(s32 out[kPockets]) {
    sQelPayoutCenter* p = payout();
    return p && p->drawBossRoulette(out) >= 0;
}
bool cQelCenterGameServices::getChasePocketKinds(const s32 current[kPockets], s32 out[kPockets]) {
    sQelPayoutCenter* p = payout();
    if (!p) return false;
    // No result is checked here, unlike in the other pocket methods: true only says that a payout
    // system was there to be asked.
    p->changePockets(current, out);
    return true;
}
s32 cQelCenterGameServices::drawStage() {
    sQelPayoutCenter* p = payout();
    return p ? p->nextBackground() : 0;
}
s32 cQelCenterGameServices::drawLivenUpEvent() {
    sQelPayoutCenter* p = payout();
    return p ? p->drawStagingEffect() : 0;
}
s32 cQelCenterGameServices::drawChaseBall() {
    sQelPayoutCenter* p = payout();
    // Makes no draw of its own: it reads mTurns as it stands, so repeated calls give the same
    // value until the payout system changes it.
    return p ? p->mTurns : 0;
}
s32 cQelCenterGameServices::drawProduction() {
    sQelPayoutCenter* p = payout();
    // The fallback is -1 here, while drawStage() and drawLivenUpEvent() fall back to 0.
    return p ? p->drawBossEffect() : -1;
}
s32 cQelCenterGameServices::getProductionCount() {
    sQelPayoutCenter* p = payout();
    return p ? p->drawInGameEffectCount() : 0;
}
void cQelCenterGameServices::getBossCounts(s32 out[4]) {
    if (sQelPayoutCenter* p = payout()) {
        p->drawInitialAttack(out);
        return;
    }
    // Without a payout system each of the four counts is 1, so out is filled on both paths.
    for (u32 i = 0; i < 4; ++i) out[i] = 1;
}
bool cQelCenterGameServices::drawEmergency(const bool entries[6]) {
    sQelPayoutCenter* p = payout();
    return p && p->takeEventPermission(entries);
}
bool cQelCenterGameServices::drawLuckyDevice(u32 level) {
    sQelPayoutCenter* p = payout();
    return p && p->drawEmergencyHit(level);
}
s32 cQelCenterGameServices::drawLuckyKind() {
    sQelPayoutCenter* p = payout();
    return p ? p->drawLuckyKind() : 1;
}
s32 cQelCenterGameServices::getConsolationAmount(s32 kind, s32 amount, s32 progress) {
    const sQelPayoutCenter* p = payout();
    return p ? p->computePayout(kind, amount, progress) : 0;
}
