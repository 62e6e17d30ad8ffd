/*
 * Drives one owned request from move(): errors are handled first, then a finished poll is routed
 * by mState to one hook.
 */
#include "engine/network/uNetStorage.h"

VX_DTI_DEFINE(uNetStorage, cUnit, 0);

uNetStorage::~uNetStorage() {
    delete mpRequest;
    mpRequest = nullptr;
    mResult = {0, 0, 0};
    mState = STATE_NONE;
}

void uNetStorage::move() {
    if (!mpRequest) return;
    if (mpRequest->hasError()) {
        VxNetFatal record = {0, 0, 0};
        mpRequest->getError(&record);
        onError(record);
        mState = STATE_FAILED;
    }
    if (mState == STATE_NONE || mState == STATE_FAILED) return;
    if (mpRequest->poll(&mResult) != 1) return;
    switch (mState) {
        case 2: onRequestDone2(); break;
        case 3: onRequestDone3(); break;
        case 4: onRequestDone4(); break;
        case 5: onRequestDone5(); break;
        default: break;
    }
    // Written after the hook returns, so a state the hook sets itself is replaced by STATE_IDLE.
    mState = STATE_IDLE;
}
