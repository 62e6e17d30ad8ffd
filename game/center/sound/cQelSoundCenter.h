#pragma once
// The single object through which the center's scenes ask for sound: common
// effects and voices, the effects, voices and music of the current event
// (its bank set), the common music, the nine volumes (effects, music and
// voices for the normal, advertise and jackpot scenes) and the silence of
// the test mode. Its plays go to the game's sound system (sQelSound, center
// build), which owns it; without that system nothing sounds and every sound
// counts as played out.
//
// One instance at a time is the global one (the newest constructed). The
// operations are virtual so the scenes' tests can watch what is asked.
// Frame thread only.

#include "game/common/cQelSound.h"

class cQelSoundCenter : public cQelSound {
    VX_DTI_DECLARE(cQelSoundCenter)

public:
    static constexpr s32 kLastVoice = 492;
    static constexpr s32 kLastJackpotVoice = 204;
    static constexpr s32 kLastUrgentSe = 18;
    static constexpr s32 kLastJackpotSe = 78;
    static constexpr s32 kBgmCount = 26;
    // Bank slots and music streams of the center's sound system; slot 6 is
    // no bank (no event set loaded).
    static constexpr u32 kSlotCommonSe = 0, kSlotEventSe = 3, kSlotCommonVoice = 4, kSlotEventVoice = 5, kNoSlot = 6;
    static constexpr u32 kStreamCommon = 0, kStreamEvent = 1;
    // Volume kinds.
    enum : u32 { KIND_SE = 0, KIND_BGM = 1, KIND_VOICE = 2 };

    cQelSoundCenter();
    ~cQelSoundCenter() override;

    static cQelSoundCenter* getInstance() { return sInstance; }

    // Common effects; 28 and 29 (the test noise and tone) always play at
    // full volume, even while muted.
    virtual void playSe(s32 number);
    // A common effect at the bank's own level, without the volume setting
    // (silent while muted).
    virtual void playSeUnscaled(s32 number);
    virtual void stopSe(s32 number);
    // Effects of the event set; nothing without one. The urgent form takes
    // numbers up to 18, the jackpot form up to 78.
    virtual void playEventSe(s32 number);
    void playUrgentSe(s32 number) {
        if (number <= kLastUrgentSe) playEventSe(number);
    }
    void playJackpotSe(s32 number) {
        if (number <= kLastJackpotSe) playEventSe(number);
    }
    virtual void stopEventSe(s32 number);
    virtual void stopAllSe();
    // True when the event effect is neither waiting nor playing.
    virtual bool isEventSeDone(s32 number) const;

    // Common voices; numbers above 492 are ignored.
    virtual void playVoice(s32 number);
    virtual bool isVoiceDone(s32 number) const;
    // Voices of the event set; the jackpot form takes numbers up to 204.
    virtual void playEventVoice(s32 number);
    void playJackpotVoice(s32 number) {
        if (number <= kLastJackpotVoice) playEventVoice(number);
    }
    virtual bool isEventVoiceDone(s32 number) const;
    // The voice lines of the sea battle and the lucky challenge: a voice of
    // the common bank (at most kLastVoice) or of the current scene's bank,
    // and whether it is neither waiting to start nor playing.
    void playCommonVoice(s32 number) { playVoice(number); }
    void playSceneVoice(s32 number) { playEventVoice(number); }
    bool isCommonVoiceIdle(s32 number) const { return isVoiceDone(number); }
    bool isSceneVoiceIdle(s32 number) const { return isEventVoiceDone(number); }
    virtual void stopAllVoice();

    // Common music below 26, and the event set's music; one piece at a time
    // is remembered as playing.
    virtual void playBgm(s32 number);
    virtual void playEventBgm(s32 number);
    // Stops the playing music: at once for 0, else fading over that many
    // milliseconds.
    virtual void stopBgm(s32 value);

    // Loads bank set 0 (the common banks, once) or an event set 1-5 and
    // sets the volume scene: 2 for set 4, else 0.
    virtual void setBankSet(s32 set);
    // The test mode's silence: every common effect, voice and the music at
    // volume 0 while on; leaving it gives each kind its scene's volume.
    virtual void setTestMode(bool on);

    // The volume of a scene (0 normal, 1 advertise, 2 jackpot) and kind,
    // 0.0 to 1.0; applied at once to what plays when the scene is current.
    virtual void setVolume(u32 scene, u32 kind, f32 volume);
    void setSeVolume(f32 v) { setVolume(0, KIND_SE, v); }
    void setBgmVolume(f32 v) { setVolume(0, KIND_BGM, v); }
    void setVoiceVolume(f32 v) { setVolume(0, KIND_VOICE, v); }
    void setAdvertiseSeVolume(f32 v) { setVolume(1, KIND_SE, v); }
    void setAdvertiseBgmVolume(f32 v) { setVolume(1, KIND_BGM, v); }
    void setAdvertiseVoiceVolume(f32 v) { setVolume(1, KIND_VOICE, v); }
    void setJackpotSeVolume(f32 v) { setVolume(2, KIND_SE, v); }
    void setJackpotBgmVolume(f32 v) { setVolume(2, KIND_BGM, v); }
    void setJackpotVoiceVolume(f32 v) { setVolume(2, KIND_VOICE, v); }
    f32 getVolume(u32 scene, u32 kind) const { return scene < 3 && kind < 3 ? mVolume[scene][kind] : 0.0f; }

    // The volume scene, set directly by the game control for its title;
    // sounds already playing keep their volume.
    void setScene(s32 scene) { mScene = scene; }
    s32 getScene() const { return mScene; }
    s32 getBankSet() const { return mBankSet; }
    bool isMuted() const { return mMuted != 0; }
    bool isBgmPlaying() const { return mBgmPlaying != 0; }

protected:
    f32 volumeOf(u32 kind) const { return mMuted ? 0.0f : mVolume[mScene >= 0 && mScene < 3 ? mScene : 0][kind]; }
    // Gives the kind's current volume to everything of that kind playing.
    void applyVolume(u32 kind);

    u8 mMuted = 0;
    s32 mScene = 0;
    f32 mVolume[3][3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f}};
    s32 mBankSet = -1;
    s32 mEventSeSlot = kNoSlot;
    s32 mEventBgmType = -1;
    u8 mBgmPlaying = 0;
    s32 mBgmSlot = 0;
    s32 mBgmNumber = -1;
    u8 mCommonLoaded = 0;

private:
    static cQelSoundCenter* sInstance;
    cQelSoundCenter* mpPrevious = nullptr;
};
