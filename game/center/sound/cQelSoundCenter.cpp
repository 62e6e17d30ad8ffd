/*
 * Turns the center scenes' sound requests into calls on the shared sound system, choosing the slot
 * or stream and the volume. Requests go through centerSound; when it gives null, plays stay silent
 * and the done queries answer true. setBankSet has to come before event sounds, because it loads
 * their banks and sets mEventSeSlot, which admits or blocks event effects and voices. Volumes come
 * from volumeOf, which combines scene, kind and mute, and three fields remember the last music
 * started so that it can be stopped later.
 */
#include "game/center/sound/cQelSoundCenter.h"

#include "game/common/sQelSound.h"

VX_DTI_DEFINE(cQelSoundCenter, cQelSound, 0);

cQelSoundCenter* cQelSoundCenter::sInstance = nullptr;

cQelSoundCenter::cQelSoundCenter() : mpPrevious(sInstance) { sInstance = this; }

cQelSoundCenter::~cQelSoundCenter() {
    // An instance that is no longer the global one goes without disturbing the one that replaced
    // it.
    if (sInstance == this) sInstance = mpPrevious;
}

namespace {

constexpr s32 kAll = -1;
constexpr s32 kNone = -1;  // the owner of every center sound

// Null covers both a missing sound system and one that is not the center build, so callers need a
// single test.
sQelSound* centerSound() {
    sQelSound* s = sQelSound::getInstance();
    return s && s->isCenter() ? s : nullptr;
}

// The event set's banks: effects, voices (none: slot 5 keeps what it holds)
// and music, for sets 1 to 5.
struct EventSet {
    const char* mSe;
    const char* mVoice;
    const char* mBgm;
};
constexpr EventSet kEventSets[5] = {
    {"sound\\se_center\\boss_battle_ct\\boss_battle_ct", "sound\\voice_center\\boss_battle_v_ct\\boss_battle_v_ct",
     "sound\\bgm_center\\boss_battle_ct\\boss_battle_ct"},
    {"sound\\se_center\\urgent_event_ct\\urgent_event_ct", "sound\\voice_center\\urgent_event_v_ct\\urgent_event_v_ct",
     "sound\\bgm_center\\urgent_event_ct\\urgent_event_ct"},
    {"sound\\se_center\\lucky_challenge_ct\\lucky_challenge_ct",
     "sound\\voice_center\\lucky_challenge_v_ct\\lucky_challenge_v_ct",
     "sound\\bgm_center\\lucky_challenge_ct\\lucky_challenge_ct"},
    {"sound\\se_center\\jp_chance_ct\\jp_chance_ct", "sound\\voice_center\\jp_chance_v_ct\\jp_chance_v_ct",
     "sound\\bgm_center\\jp_chance_ct\\jp_chance_ct"},
    {"sound\\se_center\\jp_premium_ct\\jp_premium_ct", nullptr, "sound\\bgm_center\\jp_premium_ct\\jp_premium_ct"},
};

}  // namespace

void cQelSoundCenter::playSe(s32 number) {
    if (number < 0) return;
    if (sQelSound* s = centerSound()) {
        const f32 volume = (number == 28 || number == 29) ? 1.0f : volumeOf(KIND_SE);
        s->playSe(kSlotCommonSe, number, volume, kNone);
    }
}

void cQelSoundCenter::playSeUnscaled(s32 number) {
    if (number < 0) return;
    if (sQelSound* s = centerSound()) s->playSe(kSlotCommonSe, number, mMuted ? 0.0f : 1.0f, kNone);
}

void cQelSoundCenter::stopSe(s32 number) {
    if (sQelSound* s = centerSound()) s->stopSe(kSlotCommonSe, number, kNone);
}

void cQelSoundCenter::playEventSe(s32 number) {
    if (number < 0 || mEventSeSlot == static_cast<s32>(kNoSlot)) return;
    if (sQelSound* s = centerSound()) s->playSe(static_cast<u32>(mEventSeSlot), number, volumeOf(KIND_SE), kNone);
}

void cQelSoundCenter::stopEventSe(s32 number) {
    if (mEventSeSlot == static_cast<s32>(kNoSlot)) return;
    if (sQelSound* s = centerSound()) s->stopSe(static_cast<u32>(mEventSeSlot), number, kNone);
}

void cQelSoundCenter::stopAllSe() {
    if (sQelSound* s = centerSound()) {
        s->stopBank(kSlotCommonSe);
        s->stopBank(kSlotEventSe);
    }
}

bool cQelSoundCenter::isEventSeDone(s32 number) const {
    const sQelSound* s = centerSound();
    // Answering true without a sound system keeps a scene that waits for the effect's end from
    // waiting forever.
    return !s || s->isDone(kSlotEventSe, number, kNone);
}

void cQelSoundCenter::playVoice(s32 number) {
    if (number < 0 || number > kLastVoice) return;
    if (sQelSound* s = centerSound()) s->playSe(kSlotCommonVoice, number, volumeOf(KIND_VOICE), kNone);
}

bool cQelSoundCenter::isVoiceDone(s32 number) const {
    const sQelSound* s = centerSound();
    return !s || s->isDone(kSlotCommonVoice, number, kNone);
}

void cQelSoundCenter::playEventVoice(s32 number) {
    // The effect slot serves here as the sign that an event set is selected; the voice itself uses
    // its own fixed slot.
    if (number < 0 || mEventSeSlot == static_cast<s32>(kNoSlot)) return;
    if (sQelSound* s = centerSound()) s->playSe(kSlotEventVoice, number, volumeOf(KIND_VOICE), kNone);
}

bool cQelSoundCenter::isEventVoiceDone(s32 number) const {
    const sQelSound* s = centerSound();
    return !s || s->isDone(kSlotEventVoice, number, kNone);
}

void cQelSoundCenter::stopAllVoice() {
    if (sQelSound* s = centerSound()) {
        s->stopBank(kSlotCommonVoice);
        s->stopBank(kSlotEventVoice);
    }
}

void cQelSoundCenter::playBgm(s32 number) {
    if (number < 0 || number >= kBgmCount) return;
    if (sQelSound* s = centerSound()) s->playStream(kStreamCommon, number, volumeOf(KIND_BGM), kNone);
    // Recorded even when no sound system took the play, so isBgmPlaying reports what was asked
    // for, not what is heard.
    mBgmSlot = kStreamCommon;
    mBgmNumber = number;
    mBgmPlaying = 1;
}

void cQelSoundCenter::playEventBgm(s32 number) {
    if (number < 0) return;
    if (sQelSound* s = centerSound()) s->playStream(kStreamEvent, number, volumeOf(KIND_BGM), kNone);
    mBgmSlot = kStreamEvent;
    mBgmNumber = number;
    mBgmPlaying = 1;
}

void cQelSoundCenter::stopBgm(s32 value) {
    if (!mBgmPlaying) return;
    if (sQelSound* s = centerSound()) {
        // Zero stops the remembered piece by number, while other values fade everything on its
        // stream: 1500 fades over 1500 ms, and a negative value passes a time of 0.
        if (value == 0)
            s->stopStream(static_cast<u32>(mBgmSlot), mBgmNumber, kNone);
        else
            s->fadeStream(static_cast<u32>(mBgmSlot), kAll, kAll, value > 0 ? static_cast<u32>(value) : 0u);
    }
    // Cleared as soon as a fade begins, so isBgmPlaying is already false while the music is still
    // dying away.
    mBgmPlaying = 0;
}

void cQelSoundCenter::setBankSet(s32 set) {
    // Asking for the current set again reloads nothing and leaves the music running; only the
    // scene at the end is set anew.
    if (set != mBankSet) {
        sQelSound* s = centerSound();
        // Music from either stream is stopped first, because the event stream is released next and
        // may be the one playing.
        if (mBgmPlaying) {
            if (s) s->stopStream(static_cast<u32>(mBgmSlot), mBgmNumber, kNone);
            mBgmPlaying = 0;
        }
        if (s) s->releaseStream(kStreamEvent);
        mBankSet = set;
        if (set == 0) {
            // The flag is raised only when a sound system took the loads, so a later change back
            // to set 0 tries again if there was none.
            if (!mCommonLoaded && s) {
                s->loadBank(0, kSlotCommonSe, "sound\\se_center\\common_ct\\common_ct");
                s->loadBank(0, kSlotCommonVoice, "sound\\voice_center\\common_v_ct\\common_v_ct");
                s->loadStream(kStreamCommon, "sound\\bgm_center\\common_ct\\common_ct");
                mCommonLoaded = 1;
            }
            mEventSeSlot = kNoSlot;
        } else if (set >= 1 && set <= 5) {
            // Sets count from 1 and the table from 0: set 4 reads entry 3, the jp_chance banks.
            const EventSet& e = kEventSets[set - 1];
            if (s) {
                s->loadBank(0, kSlotEventSe, e.mSe);
                if (e.mVoice) s->loadBank(0, kSlotEventVoice, e.mVoice);
                s->loadStream(kStreamEvent, e.mBgm);
            }
            mEventBgmType = set;
            mEventSeSlot = kSlotEventSe;
        } else {
            // A number outside 0 to 5 is still remembered as the current set, but event effects
            // and voices stay blocked.
            mEventSeSlot = kNoSlot;
        }
    }
    // Runs even when the set is unchanged, so it overrides a scene given earlier through setScene.
    // Sounds started from now on use the new scene's volumes.
    mScene = set == 4 ? 2 : 0;
}

void cQelSoundCenter::applyVolume(u32 kind) {
    sQelSound* s = centerSound();
    if (!s) return;
    const f32 v = volumeOf(kind);
    switch (kind) {
        case KIND_SE: s->setSeVolume(kSlotCommonSe, kAll, v, kAll); break;
        case KIND_BGM:
            s->setStreamVolume(kStreamCommon, kAll, kAll, v);
            s->setStreamVolume(kStreamEvent, kAll, kAll, v);
            break;
        default:
            s->setSeVolume(kSlotCommonVoice, kAll, v, kAll);
            s->setSeVolume(kSlotEventVoice, kAll, v, kAll);
            break;
    }
}

void cQelSoundCenter::setTestMode(bool on) {
    if ((mMuted != 0) == on) return;
    // The flag has to change before the loop, since applyVolume reads it through volumeOf: 0 for
    // each kind when on, the scene's own volumes when off.
    mMuted = on ? 1 : 0;
    for (u32 kind = 0; kind < 3; ++kind) applyVolume(kind);
}

void cQelSoundCenter::setVolume(u32 scene, u32 kind, f32 volume) {
    if (scene >= 3 || kind >= 3) return;
    mVolume[scene][kind] = volume;
    // A current scene outside 0 to 2 counts as 0, as in volumeOf. With scene 2 current, a new
    // volume for scene 1 is only stored; while muted, a change to the current scene is stored but
    // applied as 0.
    if (static_cast<s32>(scene) == (mScene >= 0 && mScene < 3 ? mScene : 0)) applyVolume(kind);
}

// The center's build of the game's sound system makes its sound object here,
// where the object's class is known.
void sQelSound::createSoundCenter() {
    // An existing sound object is kept, so calling this again does not create a second one.
    if (!getSeatSound()) adoptSeatSound(new cQelSoundCenter());
}
