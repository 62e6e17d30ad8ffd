/*
 * Plays the numbers in mVoice in order with a small state machine, advanced by one run call per
 * frame. The first -1 ends the sequence, so entries have to be filled from the front without gaps.
 * When the sequence ends, clear resets everything, including the delay, which must be set again
 * for the next batch.
 */
#include "game/center/sound/cQelCenterVoiceQueue.h"

#include "game/center/sound/cQelSoundCenter.h"

void cQelCenterVoiceQueue::clear() {
    mState = STATE_IDLE;
    mIndex = 0;
    mTimer = 0;
    mDelay = 0;
    for (s32& v : mVoice) v = -1;
}

bool cQelCenterVoiceQueue::isIdle() const {
    return mState == STATE_IDLE && (mIndex >= kEntries || mVoice[mIndex] == -1);
}

u32 cQelCenterVoiceQueue::firstEmpty() const {
    for (u32 i = 0; i < kEntries; ++i)
        if (mVoice[i] == -1) return i;
    return kEntries;
}

void cQelCenterVoiceQueue::run(cQelSoundCenter* sound) {
    auto play = [&](s32 number) {
        if (sound) sound->playVoice(number);
    };
    switch (mState) {
        case STATE_IDLE:
            if (mIndex >= kEntries || mVoice[mIndex] == -1) return;
            if (mDelay != 0) {
                mState = STATE_DELAYING;
            } else {
                play(mVoice[mIndex]);
                mState = STATE_PLAYING;
            }
            mTimer = 0;
            break;
        case STATE_DELAYING:
            // The frame that enters this state is not counted: a delay of 3 plays on the third run
            // after it.
            if (++mTimer >= mDelay) {
                play(mVoice[mIndex]);
                mState = STATE_PLAYING;
                mTimer = 0;
            }
            break;
        case STATE_PLAYING:
            // Without a sound object a voice counts as finished, so the queue still empties, one
            // entry per frame.
            if (sound && !sound->isVoiceDone(mVoice[mIndex])) return;
            ++mIndex;
            if (mIndex < kEntries && mVoice[mIndex] != -1) {
                play(mVoice[mIndex]);
                mTimer = 0;
            } else {
                clear();
            }
            break;
        default: clear(); break;
    }
}
