#include "engine/sound/sSoundVoice.h"

#include "engine/core/cResource.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "platform/time/Clock.h"

// ---- Voice ----

sSound::Voice::~Voice() = default;

void sSound::Voice::dropReference(cResource** field) {
    if (*field) (*field)->release();
    *field = nullptr;
}

void sSound::Voice::resetVoice() {
    mState = STATE_FREE;
    mCommand = 0;
    mRequest = nullptr;
    mRequestNo = -1;
    mObject = -1;
    mPriority = 0;
    mSerial = -1;
    mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    mLocalPos = {0.0f, 0.0f, 0.0f, 0.0f};
    mVolume = 1.0f;
    mPan = -1;
    mChannels = 0;
    mPauseBits = 0;
    mPosMode = POS_NONE;
    mFreqRatio = 1.0f;
    mCallback = nullptr;
    mCallbackData = nullptr;
    mStartTime = 0;
    mDelay = 0;
    mFlags = FLAG_MIX_DIRTY;
    mOutputSubmix = -1;
    mReverbSubmix = -1;
    mListenerMask = 0;
}

void sSound::Voice::start() {
    if (mState != STATE_FREE) return;
    mState = STATE_ACTIVE;
    if (mPauseBits != 0) {
        mState = STATE_PAUSED;
        if (mNativeVoice) mNativeVoice->pause();
        mPauseTime = platform::milliseconds();
    }
    mStartTime = mpSystem ? mpSystem->getSoundClockMs() : 0;
}

void sSound::Voice::stop() {}

void sSound::Voice::update() {
    if (mState == STATE_FREE) dropReference(&mSource);
}

void sSound::Voice::release() {
    if (mNativeVoice) {
        mNativeVoice->stop();
        mNativeVoice->releaseEffects();
        mNativeVoice->reset();
    }
    mFlags &= ~FLAG_PLAYING;
    mNativeVoice = nullptr;
    dropReference(&mSource);
    resetVoice();
}

void sSound::Voice::pause() {
    if (mState != STATE_ACTIVE) return;
    mState = STATE_PAUSED;
    if (mNativeVoice) mNativeVoice->pause();
    mPauseTime = platform::milliseconds();
}

void sSound::Voice::resume() {
    if (mState != STATE_PAUSED) return;
    mState = STATE_ACTIVE;
    if (mNativeVoice) mNativeVoice->resume();
    mStartTime += platform::milliseconds() - mPauseTime;
}

bool sSound::Voice::isLive() const {
    if (mCommand == 1 || mCommand == 5) return true;
    return mState != STATE_FREE && mCommand != 2;
}

bool sSound::Voice::matches(cResource* request, s32 number, intptr_t object) const {
    return (!request || request == mRequest) && (number == -1 || number == mRequestNo) &&
        (object == -1 || object == mObject);
}

// ---- SE voice ----

void sSound::SeVoice::resetVoice() {
    Voice::resetVoice();
    mBus = 0;
    mFlags &= ~FLAG_PLAYING;
    mReleaseFlags &= ~3u;
    mKey = (mKey & 0xF) | 0xFF0;
    mVelocityVolume = 1.0f;
    mFilterFreqScale = 1.0f;
    mDelay = 0;
}

void sSound::SeVoice::stop() {
    if (mNativeVoice && mState >= STATE_ACTIVE && mState <= STATE_PREPARED) mNativeVoice->stop();
    mState = STATE_FREE;
    dropReference(&mSecondRequest);
    dropReference(&mBank);
    release();
}

// ---- Stream voice ----

void sSound::StreamVoice::resetVoice() {
    Voice::resetVoice();
    mBus = 1;
    mLoadFlags = 0;
    mPlayPosition = 0;
    mCloseState = 0;
}

void sSound::StreamVoice::stop() {
    if (mState >= STATE_ACTIVE && mState <= STATE_PREPARED) mState = STATE_STOPPING;
}

void sSound::StreamVoice::update() {
    platform::ScopedLock hold(mLock);
    // Without an open source nothing is left to close: a stopping stream is
    // free at once.
    if (mState == STATE_STOPPING && !mSourceOpen) mCloseState = 2;
    if (mCloseState == 2) {
        release();
        return;
    }
    Voice::update();
}

// ---- PCM input voice ----

void sSound::PcmInputVoice::stop() {
    platform::ScopedLock hold(mLock);
    if (mNativeVoice) mNativeVoice->stop();
    mClaimed = false;
}
