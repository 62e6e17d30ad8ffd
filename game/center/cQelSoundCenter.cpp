/*
 * Turns the scenes' sound requests into calls on the sound system, choosing the bank slot and
 * volume for each. The bank set decides whether event sounds have a slot, and together with the
 * volume scene it shapes later plays. Each call fetches the sound system anew, so it may come or
 * go between calls.
 */
#include "game/center/cQelSoundCenter.h"

#include "game/common/sQelSound.h"

VX_DTI_DEFINE(cQelSoundCenter, cQelSound, 0);

cQelSoundCenter* cQelSoundCenter::sInstance = nullptr;

cQelSoundCenter::cQelSoundCenter() : mpPrevious(sInstance) { sInstance = this; }

cQelSoundCenter::~cQelSoundCenter() {
    // Hands the global place back to the instance before; destroying one that is not current
    // leaves it alone.
    if (sInstance == this) sInstance = mpPrevious;
}

namespace {
sQelSound* centerSound() {
    sQelSound* s = sQelSound::getInstance();
    // A sound system that is not the center's counts as none.
    return s && s->isCenter() ? s : nullptr;
}
}  // namespace

void cQelSoundCenter::playSe(s32 number) {
    if (sQelSound* s = centerSound()) {
        // Effects 28 and 29 sound at full volume even when muted, since they bypass volumeOf.
        const f32 volume = (number == 28 || number == 29) ? 1.0f : volumeOf(0);
        s->play(0, kSlotCommonSe, number, volume, -1);
    }
}

void cQelSoundCenter::playEventSe(s32 number) {
    if (mEventSeSlot == 6) return;
    if (sQelSound* s = centerSound()) s->play(0, static_cast<u32>(mEventSeSlot), number, volumeOf(0), -1);
}

void cQelSoundCenter::stopEventSe(s32 number) {
    if (mEventSeSlot == 6) return;
    if (sQelSound* s = centerSound()) s->stop(0, static_cast<u32>(mEventSeSlot), number, -1);
}

bool cQelSoundCenter::isEventSeDone(s32 number) const {
    const sQelSound* s = centerSound();
    // With no sound system or no event slot the answer is true, so a scene waiting for the end
    // does not hang.
    return !s || mEventSeSlot == 6 || s->isFinished(0, static_cast<u32>(mEventSeSlot), number, -1);
}

void cQelSoundCenter::playVoice(s32 number) {
    if (number < 0 || number > kLastVoice) return;
    if (sQelSound* s = centerSound()) s->play(0, kSlotCommonVoice, number, volumeOf(2), -1);
}

bool cQelSoundCenter::isVoiceDone(s32 number) const {
    const sQelSound* s = centerSound();
    return !s || s->isFinished(0, kSlotCommonVoice, number, -1);
}

void cQelSoundCenter::playSceneVoice(s32 number) {
    if (number < 0 || number > kLastSceneVoice || mEventSeSlot == 6) return;
    if (sQelSound* s = centerSound()) s->play(0, kSlotEventVoice, number, volumeOf(2), -1);
}

bool cQelSoundCenter::isSceneVoiceDone(s32 number) const {
    const sQelSound* s = centerSound();
    return !s || mEventSeSlot == 6 || s->isFinished(0, kSlotEventVoice, number, -1);
}

void cQelSoundCenter::stopAllVoice() {
    if (sQelSound* s = centerSound()) {
        s->stopAll(0, kSlotCommonVoice);
        s->stopAll(0, kSlotEventVoice);
    }
}

void cQelSoundCenter::playBgm(s32 number) {
    // Numbers outside 0 to 25 leave the current music state as it is.
    if (number < 0 || number >= 26) return;
    mBgmSlot = 0;
    mBgmNumber = number;
    mBgmPlaying = 1;
}

void cQelSoundCenter::stopBgm(s32) { mBgmPlaying = 0; }

void cQelSoundCenter::setBankSet(s32 set) {
    if (set != mBankSet) {
        mBgmPlaying = 0;
        mBankSet = set;
        // Sets 1 to 5 share slot 3; 6 stands for no event slot and must be tested before any play
        // or stop.
        mEventSeSlot = (set >= 1 && set <= 5) ? 3 : 6;
    }
    // Runs even when the set is unchanged, so repeating a set overrides an earlier setScene: set 4
    // gives scene 2, set 3 gives 0.
    mScene = set == 4 ? 2 : 0;
}

void cQelSoundCenter::setVolume(u32 scene, u32 kind, f32 volume) {
    if (scene >= 3 || kind >= 3) return;
    mVolume[scene][kind] = volume;
}
