#pragma once
// The satellite's sound requests by seat. cQelSoundSatelliteBase is what
// every game sound object shares: its station, the bank slot it loaded and
// the effect and voice requests into the game sound system (sQelSound) at
// the seat's volume. cQelSoundSatellite, the one instance the game sound
// system owns, loads the bank sets of the game kinds, keeps the seats'
// volume tables and offers the requests the game code makes by station.
// The slot usage counts and volume tables are class-wide. Frame thread only.

#include "game/common/cQelSound.h"

class cQelSoundSatelliteBase : public cQelSound {
    VX_DTI_DECLARE(cQelSoundSatelliteBase)

public:
    static constexpr u32 kSeats = 2;
    static constexpr u32 kSlots = 9;
    static constexpr s32 kNoSlot = 9;
    static constexpr u32 kGroups = 5;
    static constexpr u32 kGroupFull = 6;  // always full volume

    // Bank slots by use.
    static constexpr u32 SLOT_COMMON_SE = 0;
    static constexpr u32 SLOT_GAME_SE = 3;
    static constexpr u32 SLOT_COMMON_VOICE = 4;
    static constexpr u32 SLOT_GAME_VOICE = 5;
    static constexpr u32 SLOT_EXTRA = 6;  // 6 to 8

    cQelSoundSatelliteBase() = default;
    explicit cQelSoundSatelliteBase(s32 station) : mStation(station) {}
    // Gives back the slot's usage for the seat.
    ~cQelSoundSatelliteBase() override;

    s32 getStation() const { return mStation; }
    s32 getSlot() const { return mSlot; }
    s32 getLoadMode() const { return mLoadMode; }

    // ---- Class-wide tables ----
    static u32 getUsage(u32 seat, u32 slot);
    static f32 getVolume(u32 seat, u32 group, u32 which);
    static void setVolumeValue(u32 seat, u32 group, u32 which, f32 value);
    // Every usage 0, every volume value 0.4.
    static void resetTables();
    // The volume factor of a mix group: 1 for group 6, the seat's first
    // value for groups 0-4, 0 otherwise.
    static f32 groupFactor(u32 seat, u32 group);

protected:
    // A sound effect on the slot: nothing on slot 9 or while the slot's
    // usage is 0; a play at group factor x scale, or a stop.
    static void requestSe(u32 station, s32 slot, s32 number, bool play, u32 group, f32 scale);
    // A voice: the seat's third value of group 0, no usage check.
    static void requestVoice(u32 station, u32 slot, s32 number);
    // Loads the bank into a named slot and counts its usage up.
    static void loadCounted(u32 station, u32 slot, const char* path);
    static void loadUncounted(u32 station, u32 slot, const char* path);
    // The game object's own bank: mode 0 into slot 3 (its usage starts
    // anew at 1), modes 1 and 2 into the first extra slot not in use (none
    // free: no bank, the object stays silent).
    void loadOwnBank(s32 mode, const char* path);

    s32 mStation = -1;
    s32 mLoadMode = -1;
    s32 mSlot = kNoSlot;
    s32 mVoiceSlot = kNoSlot;
    const char* mpPath = nullptr;
    u32 mReserved[2] = {};

private:
    static u32 sUsage[kSeats][kSlots];
    static f32 sVolume[kSeats][kGroups][3];
};

class cQelSoundSatellite : public cQelSoundSatelliteBase {
    VX_DTI_DECLARE(cQelSoundSatellite)

public:
    // The sound sets of a game kind (loadGameKind).
    enum class eGameKind : s32 {
        Minigame = 0,
        BossBattle = 1,
        LuckyChallenge = 3,
        JpChance = 4,
        JpPremium = 5,
    };
    static constexpr u32 kStations = 6;

    cQelSoundSatellite();
    ~cQelSoundSatellite() override;

    // The live instance, or null: requests then go nowhere.
    static cQelSoundSatellite* getInstance() { return sInstance; }

    // Usage counts 0, common bank flags clear, game kinds -1, volumes 0.4.
    void reset();

    // ---- Requests (station 0-5; numbers outside an operation's range are ignored) ----
    virtual void requestSatelliteSe(u32 station, s32 number);
    void requestSatelliteJingle(u32 station, s32 number);
    void requestJackpotSe(u32 station, s32 number);
    void requestLuckyChallengeSe(u32 station, s32 number);
    void requestPremiumSe(u32 station, s32 number);
    void requestSatelliteVoice(u32 station, s32 number);
    void requestGameVoice(u32 station, s32 number);
    void stopSatelliteSe(u32 station, s32 number);
    void stopJackpotSe(u32 station, s32 number);
    void stopLuckyChallengeSe(u32 station, s32 number);
    // Stops every sound of slots 0-8 of the station's seat.
    virtual void stopSeatSounds(u32 station);
    bool isCommonVoiceFinished(u32 station, s32 number) const;
    bool isGameVoiceFinished(u32 station, s32 number) const;
    // The test mode's sound page: at the volume given, no group, no usage check.
    void playTestSe(u32 station, s32 number, f32 volume);

    // ---- Banks ----
    void loadCommonSe(u32 station);
    void loadBossBattle(u32 station);
    void loadGameKind(u32 station, s32 kind);
    bool isCommonLoaded(u32 station) const { return mCommonLoaded[station & 1] != 0; }
    s32 getGameKind(u32 station) const { return mGameKind[station & 1]; }

    // ---- Volumes ----
    // One value of group 0, 1 or 2 (which: 0 effects, 1 unused, 2 voices).
    void setVolume(u32 station, u32 group, u32 which, f32 value);
    // All three values of group 3 or 4.
    void setGroupVolume(u32 station, u32 group, f32 value);
    // The boot values: groups 0-2 first and third 0.6, second 0; groups 3
    // and 4 all 0.6.
    void setBootVolumes(u32 station);
    // The eight levels of the station volume settings record (0-10, x 0.1):
    // group 0 first, group 0 third, group 2 first, group 2 third, group 1
    // first, group 1 third, group 3, group 4.
    void applyVolumeLevels(u32 station, const u8 levels[8]);

    // The mix group of a common-bank effect number.
    static u32 seGroup(s32 number);

private:
    static cQelSoundSatellite* sInstance;
    u8 mCommonLoaded[kSeats] = {};
    s32 mGameKind[kSeats] = {-1, -1};
};
