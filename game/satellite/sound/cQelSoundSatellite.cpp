/*
 * Carries sound requests made by station to sQelSound, using two tables that all sound objects
 * share: usage counts per seat and slot, and mix volumes per seat and group. A counted bank load
 * raises its slot's usage, and requestSe lets effects through only while that usage is above 0;
 * voices skip this check. reset has to run before volumes are set, because it overwrites them, and
 * before banks are loaded, because it clears their counts.
 */
#include "game/satellite/sound/cQelSoundSatellite.h"

#include "game/common/sQelSound.h"

VX_DTI_DEFINE(cQelSoundSatelliteBase, cQelSound, 0);
VX_DTI_DEFINE(cQelSoundSatellite, cQelSoundSatelliteBase, 0);

u32 cQelSoundSatelliteBase::sUsage[kSeats][kSlots] = {};
f32 cQelSoundSatelliteBase::sVolume[kSeats][kGroups][3] = {};
cQelSoundSatellite* cQelSoundSatellite::sInstance = nullptr;

namespace {

constexpr const char* kCommonSe = "sound\\se_satellite\\common_st\\common_st";
constexpr const char* kCommonVoice = "sound\\voice_satellite\\common_v_st\\common_v_st";
constexpr const char* kMinigameVoice = "sound\\voice_satellite\\minigame_v_st\\minigame_v_st";
constexpr const char* kBossBattle = "sound\\se_satellite\\boss_battle_st\\boss_battle_st";
constexpr const char* kLuckyChallenge = "sound\\se_satellite\\lucky_challenge_st\\lucky_challenge_st";
constexpr const char* kJpChance = "sound\\se_satellite\\jp_chance_st\\jp_chance_st";
constexpr const char* kJpPremium = "sound\\se_satellite\\jp_premium_st\\jp_premium_st";
constexpr const char* kJpPremiumVoice = "sound\\voice_satellite\\jp_premium_v_st\\jp_premium_v_st";

// Stations 0, 2 and 4 share seat 0, and 1, 3 and 5 share seat 1; play and stop calls therefore
// also pass the station, to tell the owners apart.
u32 seatOf(u32 station) { return station & 1; }

}  // namespace

// ---- Class-wide tables ----

u32 cQelSoundSatelliteBase::getUsage(u32 seat, u32 slot) { return slot < kSlots ? sUsage[seat & 1][slot] : 0; }

f32 cQelSoundSatelliteBase::getVolume(u32 seat, u32 group, u32 which) {
    return group < kGroups && which < 3 ? sVolume[seat & 1][group][which] : 0.0f;
}

void cQelSoundSatelliteBase::setVolumeValue(u32 seat, u32 group, u32 which, f32 value) {
    if (group < kGroups && which < 3) sVolume[seat & 1][group][which] = value;
}

void cQelSoundSatelliteBase::resetTables() {
    for (u32 seat = 0; seat < kSeats; ++seat) {
        for (u32 slot = 0; slot < kSlots; ++slot) sUsage[seat][slot] = 0;
        for (u32 g = 0; g < kGroups; ++g)
            for (u32 w = 0; w < 3; ++w) sVolume[seat][g][w] = 0.4f;
    }
}

f32 cQelSoundSatelliteBase::groupFactor(u32 seat, u32 group) {
    // Group 6 lies outside the table, so it is tested before the bounds check, which would give it
    // 0 as it does group 5.
    if (group == kGroupFull) return 1.0f;
    return group < kGroups ? sVolume[seat & 1][group][0] : 0.0f;
}

// ---- Requests into the game sound system ----

void cQelSoundSatelliteBase::requestSe(u32 station, s32 slot, s32 number, bool play, u32 group, f32 scale) {
    // kNoSlot equals kSlots, so this one test refuses an object without a bank and also keeps the
    // table index in range.
    if (slot < 0 || slot >= kNoSlot) return;
    const u32 seat = seatOf(station);
    if (sUsage[seat][slot] == 0) return;
    sQelSound* sound = sQelSound::getInstance();
    if (!sound) return;
    // A group volume of 0.6 at scale 0.125 plays at 0.075; a stop ignores group and scale.
    if (play)
        sound->play(seat, static_cast<u32>(slot), number, groupFactor(seat, group) * scale, static_cast<s32>(station));
    else
        sound->stop(seat, static_cast<u32>(slot), number, static_cast<s32>(station));
}

// Voice banks are loaded uncounted, so their slots stay at usage 0 and a check like requestSe's
// would mute them.
void cQelSoundSatelliteBase::requestVoice(u32 station, u32 slot, s32 number) {
    const u32 seat = seatOf(station);
    if (sQelSound* sound = sQelSound::getInstance())
        sound->play(seat, slot, number, sVolume[seat][0][2], static_cast<s32>(station));
}

void cQelSoundSatelliteBase::loadCounted(u32 station, u32 slot, const char* path) {
    if (slot >= kSlots) return;
    if (sQelSound* sound = sQelSound::getInstance()) sound->loadBank(seatOf(station), slot, path);
    ++sUsage[seatOf(station)][slot];
}

void cQelSoundSatelliteBase::loadUncounted(u32 station, u32 slot, const char* path) {
    if (sQelSound* sound = sQelSound::getInstance()) sound->loadBank(seatOf(station), slot, path);
}

void cQelSoundSatelliteBase::loadOwnBank(s32 mode, const char* path) {
    if (mStation < 0) return;
    const u32 seat = seatOf(static_cast<u32>(mStation));
    s32 slot = kNoSlot;
    if (mode == 0) {
        slot = static_cast<s32>(SLOT_GAME_SE);
    } else {
        // With usage 1, 0, 0 on slots 6 to 8 this picks slot 7; the slot test in the loop
        // condition ends the search at the first free one.
        for (u32 s = SLOT_EXTRA; s < kSlots && slot == kNoSlot; ++s)
            if (sUsage[seat][s] == 0) slot = static_cast<s32>(s);
    }
    mLoadMode = mode;
    mpPath = path;
    mSlot = slot;
    if (slot == kNoSlot) return;
    if (sQelSound* sound = sQelSound::getInstance()) sound->loadBank(seat, static_cast<u32>(slot), path);
    // Slot 3 may still carry the count of a bank this one replaces, so it is set, not raised; an
    // extra slot was just seen at 0, so raising it gives 1 too.
    if (mode == 0)
        sUsage[seat][slot] = 1;
    else
        ++sUsage[seat][slot];
}

// Only the count is given back; the bank itself is not unloaded here. Slot 3 drops straight to 0,
// which blocks effects on it until something is loaded there again. The seat object's own station
// stays -1, so its destruction leaves the counts alone.
cQelSoundSatelliteBase::~cQelSoundSatelliteBase() {
    if (mStation < 0 || mSlot < 0 || mSlot >= kNoSlot) return;
    u32& usage = sUsage[seatOf(static_cast<u32>(mStation))][mSlot];
    if (mSlot >= static_cast<s32>(SLOT_EXTRA)) {
        // The count may already be 0 if resetTables ran while the object lived; an unsigned
        // decrement would then wrap.
        if (usage > 0) --usage;
    } else {
        usage = 0;
    }
}

// ---- The seat sound ----

cQelSoundSatellite::cQelSoundSatellite() { sInstance = this; }

cQelSoundSatellite::~cQelSoundSatellite() {
    if (sInstance == this) sInstance = nullptr;
}

// The common flags must be cleared along with the counts: a flag left set would make loadGameKind
// skip the common effects, and slot 0 would stay at usage 0 and silent.
void cQelSoundSatellite::reset() {
    resetTables();
    for (u32 seat = 0; seat < kSeats; ++seat) {
        mCommonLoaded[seat] = 0;
        mGameKind[seat] = -1;
    }
}

u32 cQelSoundSatellite::seGroup(s32 number) {
    // The sounds that play in a group of their own; all others in group 0.
    static constexpr struct {
        s32 number;
        u32 group;
    } kGroups[] = {{5, 3}, {9, 3}, {24, 3}, {16, 4}, {75, kGroupFull}, {76, kGroupFull}};
    for (const auto& g : kGroups)
        if (g.number == number) return g.group;
    return 0;
}

void cQelSoundSatellite::requestSatelliteSe(u32 station, s32 number) {
    if (number < 0 || number > 120) return;
    requestSe(station, SLOT_COMMON_SE, number, true, seGroup(number), 1.0f);
}

void cQelSoundSatellite::requestSatelliteJingle(u32 station, s32 number) {
    if (number >= 0 && number <= 5) requestSe(station, SLOT_GAME_SE, number, true, 0, 1.0f);
}

// Shares slot 3 with the jingles and premium effects, so the bank loaded last decides what a
// number sounds like; the volume comes from group 2 where those two use group 0.
void cQelSoundSatellite::requestJackpotSe(u32 station, s32 number) {
    if (number >= 0 && number <= 40) requestSe(station, SLOT_GAME_SE, number, true, 2, 1.0f);
}

void cQelSoundSatellite::requestLuckyChallengeSe(u32 station, s32 number) {
    if (number >= 0 && number <= 26) requestSe(station, SLOT_EXTRA, number, true, 0, 1.0f);
}

void cQelSoundSatellite::requestPremiumSe(u32 station, s32 number) {
    if (number >= 0 && number <= 23) requestSe(station, SLOT_GAME_SE, number, true, 0, 1.0f);
}

void cQelSoundSatellite::requestSatelliteVoice(u32 station, s32 number) {
    if (number >= 0 && number <= 45) requestVoice(station, SLOT_COMMON_VOICE, number);
}

void cQelSoundSatellite::requestGameVoice(u32 station, s32 number) { requestVoice(station, SLOT_GAME_VOICE, number); }

void cQelSoundSatellite::stopSatelliteSe(u32 station, s32 number) {
    requestSe(station, SLOT_COMMON_SE, number, false, 0, 1.0f);
}

void cQelSoundSatellite::stopJackpotSe(u32 station, s32 number) {
    requestSe(station, SLOT_GAME_SE, number, false, 0, 1.0f);
}

void cQelSoundSatellite::stopLuckyChallengeSe(u32 station, s32 number) {
    requestSe(station, SLOT_EXTRA, number, false, 0, 1.0f);
}

// Both seats play from the same resident banks, so the stop names the
// station: a stop of every owner would silence the other seat as well.
void cQelSoundSatellite::stopSeatSounds(u32 station) {
    // Calls sQelSound directly, since requestSe would skip slots with usage 0, among them voice
    // slots 4 and 5. Number -1 means every sound of the slot.
    if (sQelSound* sound = sQelSound::getInstance())
        for (u32 slot = 0; slot < kSlots; ++slot) sound->stop(seatOf(station), slot, -1, static_cast<s32>(station));
}

// Without a sound system a voice counts as finished, so a caller waiting for its end is not held
// up.
bool cQelSoundSatellite::isCommonVoiceFinished(u32 station, s32 number) const {
    sQelSound* sound = sQelSound::getInstance();
    return !sound || sound->isFinished(seatOf(station), SLOT_COMMON_VOICE, number, static_cast<s32>(station));
}

bool cQelSoundSatellite::isGameVoiceFinished(u32 station, s32 number) const {
    sQelSound* sound = sQelSound::getInstance();
    return !sound || sound->isFinished(seatOf(station), SLOT_GAME_VOICE, number, static_cast<s32>(station));
}

void cQelSoundSatellite::playTestSe(u32 station, s32 number, f32 volume) {
    if (sQelSound* sound = sQelSound::getInstance())
        sound->play(seatOf(station), SLOT_COMMON_SE, number, volume, static_cast<s32>(station));
}

void cQelSoundSatellite::loadCommonSe(u32 station) { loadCounted(station, SLOT_COMMON_SE, kCommonSe); }

void cQelSoundSatellite::loadBossBattle(u32 station) {
    loadCounted(station, SLOT_GAME_SE, kBossBattle);
    mGameKind[seatOf(station)] = 1;
}

void cQelSoundSatellite::loadGameKind(u32 station, s32 kind) {
    const u32 seat = seatOf(station);
    switch (static_cast<eGameKind>(kind)) {
        case eGameKind::Minigame:
            // Each game object's init asks for kind 0; the flag keeps the shared banks from being
            // loaded and counted again each time. loadCommonSe does not set it.
            if (!mCommonLoaded[seat]) {
                loadCounted(station, SLOT_COMMON_SE, kCommonSe);
                loadUncounted(station, SLOT_COMMON_VOICE, kCommonVoice);
                mCommonLoaded[seat] = 1;
            }
            // Loaded every time, because the premium jackpot puts its own voices into this same
            // slot 5.
            loadUncounted(station, SLOT_GAME_VOICE, kMinigameVoice);
            break;
        case eGameKind::BossBattle: loadCounted(station, SLOT_GAME_SE, kBossBattle); break;
        case eGameKind::LuckyChallenge: loadCounted(station, SLOT_EXTRA, kLuckyChallenge); break;
        case eGameKind::JpChance: loadCounted(station, SLOT_GAME_SE, kJpChance); break;
        case eGameKind::JpPremium:
            loadCounted(station, SLOT_GAME_SE, kJpPremium);
            loadUncounted(station, SLOT_GAME_VOICE, kJpPremiumVoice);
            break;
        default: break;
    }
    mGameKind[seat] = kind;
}

void cQelSoundSatellite::setVolume(u32 station, u32 group, u32 which, f32 value) {
    if (group <= 2) setVolumeValue(seatOf(station), group, which, value);
}

void cQelSoundSatellite::setGroupVolume(u32 station, u32 group, f32 value) {
    if (group != 3 && group != 4) return;
    for (u32 w = 0; w < 3; ++w) setVolumeValue(seatOf(station), group, w, value);
}

void cQelSoundSatellite::setBootVolumes(u32 station) {
    for (u32 g = 0; g <= 2; ++g) {
        setVolume(station, g, 0, 0.6f);
        setVolume(station, g, 1, 0.0f);
        setVolume(station, g, 2, 0.6f);
    }
    setGroupVolume(station, 3, 0.6f);
    setGroupVolume(station, 4, 0.6f);
}

void cQelSoundSatellite::applyVolumeLevels(u32 station, const u8 levels[8]) {
    // Level 6 becomes 0.6, the boot value. Levels are not clamped, so the caller must keep them
    // within 0 to 10.
    const f32 v[8] = {levels[0] * 0.1f, levels[1] * 0.1f, levels[2] * 0.1f, levels[3] * 0.1f,
                      levels[4] * 0.1f, levels[5] * 0.1f, levels[6] * 0.1f, levels[7] * 0.1f};
    // The record goes group 0, then 2, then 1, so v[2] belongs to group 2, not group 1. The second
    // value of these three groups is left as it was.
    setVolume(station, 0, 0, v[0]);
    setVolume(station, 0, 2, v[1]);
    setVolume(station, 2, 0, v[2]);
    setVolume(station, 2, 2, v[3]);
    setVolume(station, 1, 0, v[4]);
    setVolume(station, 1, 2, v[5]);
    setGroupVolume(station, 3, v[6]);
    setGroupVolume(station, 4, v[7]);
}
