#pragma once
// The single object through which the center's scenes ask for sound: common
// effects and voices, event effects, the music, and the volume scene
// (0 normal, 1 advertise, 2 jackpot). Its plays go to the game's sound
// system (sQelSound, center build) when there is one; without it nothing
// sounds and every voice counts as played out.
//
// One instance at a time is the global one (the newest constructed). The
// operations are virtual so the scenes' tests can watch what is asked.
// Frame thread only.

#include "game/common/cQelSound.h"

class cQelSoundCenter : public cQelSound {
    VX_DTI_DECLARE(cQelSoundCenter)

public:
    static constexpr s32 kLastVoice = 492;
    static constexpr s32 kLastSceneVoice = 204;
    // Bank slots of the center's sound system.
    static constexpr u32 kSlotCommonSe = 0, kSlotEventSe = 3, kSlotCommonVoice = 4, kSlotEventVoice = 5;

    cQelSoundCenter();
    ~cQelSoundCenter() override;

    static cQelSoundCenter* getInstance() { return sInstance; }

    virtual void playSe(s32 number);
    virtual void playEventSe(s32 number);
    virtual void stopEventSe(s32 number);
    // True when the event effect is neither waiting nor playing.
    virtual bool isEventSeDone(s32 number) const;
    // Numbers above 492 are ignored.
    virtual void playVoice(s32 number);
    virtual bool isVoiceDone(s32 number) const;
    virtual void stopAllVoice();
    // A voice of the event scene's voice bank; numbers above 204 are ignored.
    virtual void playSceneVoice(s32 number);
    virtual bool isSceneVoiceDone(s32 number) const;
    virtual void playBgm(s32 number);
    virtual void stopBgm(s32 value);
    // Sets the volume scene: 2 for set 4, else 0.
    virtual void setBankSet(s32 set);

    // The volume of a scene (0 normal, 1 advertise, 2 jackpot) and kind (0
    // effects, 1 music, 2 voices), 0.0 to 1.0.
    virtual void setVolume(u32 scene, u32 kind, f32 volume);
    void setSeVolume(f32 v) { setVolume(0, 0, v); }
    void setBgmVolume(f32 v) { setVolume(0, 1, v); }
    void setVoiceVolume(f32 v) { setVolume(0, 2, v); }
    void setAdvertiseSeVolume(f32 v) { setVolume(1, 0, v); }
    void setAdvertiseBgmVolume(f32 v) { setVolume(1, 1, v); }
    void setAdvertiseVoiceVolume(f32 v) { setVolume(1, 2, v); }
    void setJackpotSeVolume(f32 v) { setVolume(2, 0, v); }
    void setJackpotBgmVolume(f32 v) { setVolume(2, 1, v); }
    void setJackpotVoiceVolume(f32 v) { setVolume(2, 2, v); }
    f32 getVolume(u32 scene, u32 kind) const { return scene < 3 && kind < 3 ? mVolume[scene][kind] : 0.0f; }

    void setScene(s32 scene) { mScene = scene; }
    s32 getScene() const { return mScene; }
    s32 getBankSet() const { return mBankSet; }

protected:
    f32 volumeOf(u32 kind) const { return mMuted ? 0.0f : mVolume[mScene >= 0 && mScene < 3 ? mScene : 0][kind]; }

    u8 mMuted = 0;
    s32 mScene = 0;
    f32 mVolume[3][3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f}};
    s32 mBankSet = -1;
    s32 mEventSeSlot = 6;
    u8 mBgmPlaying = 0;
    s32 mBgmSlot = 0;
    s32 mBgmNumber = -1;

private:
    static cQelSoundCenter* sInstance;
    cQelSoundCenter* mpPrevious = nullptr;
};
