/*
 * Both classes work by polling: one call writes a request, and later calls compare the shared
 * state with what was remembered, so nothing here blocks.
 */
#include "game/satellite/testmode/cQelTestCenterChannel.h"

#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"

void cQelTestRightRequest::start(cQelTestServices& services, u32 right, s32 station) {
    mRight = right;
    mStation = station;
    mTime = 0.0f;
    mWaiting = true;
    services.requestRight(right, station);
}

cQelTestRightRequest::eResult cQelTestRightRequest::step(cQelTestServices& services, f32 deltaTime) {
    if (!mWaiting) return RESULT_IDLE;
    // The holder is checked before time is added, so a right that arrives on the very frame that
    // would reach the limit still counts as granted.
    if (services.isHolder(mRight, mStation)) {
        mWaiting = false;
        return RESULT_GRANTED;
    }
    mTime += deltaTime;
    if (mTime >= kWaitFrames) {
        mWaiting = false;
        return RESULT_TIMED_OUT;
    }
    return RESULT_WAITING;
}

bool cQelTestRightRequest::isHeldByOther(cQelTestServices& services, u32 right, s32 station) {
    const s32 holder = services.getHolder(right);
    // -1 stands for no holder, so a free right disables nothing.
    return holder != -1 && holder != station;
}

void cQelTestCenterCommand::send(cQelDataSatellite* data, u8 code) {
    mCode = code;
    mSent = true;
    if (data) data->setTestCommand(code);
}

bool cQelTestCenterCommand::isDone(const cQelDataSatellite* data) const {
    // The sum is an int; the cast wraps it to a byte, so code 200 waits for 44, not 300.
    return mSent && data && data->getTestAnswer() == static_cast<u8>(mCode + kDoneOffset);
}

bool cQelTestCenterCommand::isRunning(const cQelDataSatellite* data) const {
    return mSent && data && data->getTestAnswer() == mCode;
}
