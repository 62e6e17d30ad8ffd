/*
 * Plays entries one at a time from a fixed array, with mHead as the entry in progress and mUsed as
 * the end of the filled part. push() starts an entry itself only if it lands at the head; the rest
 * are started by update(), once per frame, as the one before them ends. Both indices go back to 0
 * when the head passes the last entry or when cut() finds no voice playing.
 */
#include "game/center/sound/cQelSoundQueue.h"

#include "game/center/sound/cQelSoundCenter.h"

VX_DTI_DEFINE(cQelSoundQueue, VxObject, 0);

cQelSoundQueue::cQelSoundQueue(cQelSoundCenter* sound) : mpSound(sound) {
    for (Entry& e : mEntries) e = {-1, 0, 0};
}

cQelSoundCenter* cQelSoundQueue::sound() const { return mpSound ? mpSound : cQelSoundCenter::getInstance(); }

void cQelSoundQueue::start(const Entry& e) {
    cQelSoundCenter* s = sound();
    if (!s || e.voice < 0) return;
    if (e.common)
        s->playCommonVoice(e.voice);
    else
        s->playJackpotVoice(e.voice);
}

bool cQelSoundQueue::isFinished(const Entry& e) const {
    const cQelSoundCenter* s = sound();
    if (!s) return true;
    return e.common ? s->isCommonVoiceIdle(e.voice) : s->isSceneVoiceIdle(e.voice);
}

void cQelSoundQueue::push(s32 voice, s32 seconds, bool common) {
    if (mUsed >= kEntries) return;
    Entry& e = mEntries[mUsed];
    // Whole seconds become frames at 60 per second: a pause of 2 is stored as 120 and moves on in
    // the 120th update().
    e = {voice, seconds * 60, static_cast<u8>(common ? 1 : 0)};
    if (mHead == mUsed) {
        mFrames = e.frames;
        start(e);
    }
    ++mUsed;
}

bool cQelSoundQueue::isHeadPlaying() const {
    if (mUsed == 0) return false;
    const Entry& e = mEntries[mHead];
    return e.voice >= 0 && !isFinished(e);
}

void cQelSoundQueue::update() {
    if (mUsed == 0) return;
    const Entry& cur = mEntries[mHead];
    if (cur.voice < 0) {
        // A pause ends as its count runs out; one of no length ends at once.
        const s32 before = mFrames--;
        if (before > 1) return;
    } else if (!isFinished(cur)) {
        return;
    }
    ++mHead;
    if (mHead < mUsed) {
        mFrames = mEntries[mHead].frames;
        start(mEntries[mHead]);
    } else {
        mUsed = 0;
        mHead = 0;
    }
}

void cQelSoundQueue::cut() {
    if (isHeadPlaying()) {
        mUsed = mHead + 1;
    } else {
        mUsed = 0;
        mHead = 0;
    }
}
