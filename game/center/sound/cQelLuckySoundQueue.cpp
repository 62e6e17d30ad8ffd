/*
 * Runs voices and pauses strictly in sequence: push appends at mCount, update moves mCurrent
 * forward once the current entry is over, and both begin an entry through start.
 */
#include "game/center/sound/cQelLuckySoundQueue.h"

#include "game/center/sound/cQelSoundCenter.h"

VX_DTI_DEFINE(cQelLuckySoundQueue, VxObject, 0);

cQelLuckySoundQueue* cQelLuckySoundQueue::create(cQelSoundCenter* sound) { return new cQelLuckySoundQueue(sound); }

cQelSoundCenter* cQelLuckySoundQueue::sound() const { return mpSound ? mpSound : cQelSoundCenter::getInstance(); }

void cQelLuckySoundQueue::start(const Entry& e) {
    mWaitLeft = e.frames;
    cQelSoundCenter* s = sound();
    // The frame count is stored before this exit, so pauses keep their length even without a sound
    // object.
    if (!s || e.request == -1) return;
    if (e.kind == kCommon)
        s->playCommonVoice(e.request);
    else
        s->playSceneVoice(e.request);
}

bool cQelLuckySoundQueue::isIdle(const Entry& e) const {
    const cQelSoundCenter* s = sound();
    if (!s) return true;
    return e.kind == kCommon ? s->isCommonVoiceIdle(e.request) : s->isSceneVoiceIdle(e.request);
}

void cQelLuckySoundQueue::push(s32 request, s32 seconds, s32 kind) {
    if (mCount >= kEntries) return;
    Entry& e = mEntry[mCount];
    e = {request, seconds * 60, kind};
    // The two are equal only when the queue is empty (both 0), since update rewinds them as soon
    // as they meet.
    if (mCount == mCurrent) start(e);
    ++mCount;
}

void cQelLuckySoundQueue::update() {
    if (mCount == 0) return;
    const Entry& cur = mEntry[mCurrent];
    // A pause of 2 seconds is stored as 120 frames and ends on the 120th update.
    if (cur.request == -1) {
        // A pause of no length ends at once rather than holding the queue.
        if (--mWaitLeft > 0) return;
    } else if (!isIdle(cur)) {
        return;
    }
    ++mCurrent;
    if (mCurrent < mCount) {
        start(mEntry[mCurrent]);
    } else {
        mCount = 0;
        mCurrent = 0;
    }
}
