/*
 * Turns each game's request numbers into bank numbers and sends them to one slot of its seat.
 * Every init stores the station first, since loadOwnBank does nothing while it is negative, then
 * loads the game's bank and has the seat object load the common ones. After that, play and stop
 * check the number, subtract its base and call requestSe, which drops it if no slot was obtained.
 */
#include "game/satellite/sound/cQelSoundGames.h"

#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelSoundDicegame, cQelSoundSatelliteBase, 0);
VX_DTI_DEFINE(cQelSoundMinigame, cQelSoundSatelliteBase, 0);
VX_DTI_DEFINE(cQelSoundPremiergame, cQelSoundSatelliteBase, 0);

namespace {

constexpr const char* kDiceBank = "sound\\se_satellite\\main_map\\main_map";
constexpr const char* kMinigameBank[cQelSoundMinigame::kMinigames] = {
    "sound\\se_satellite\\ball_puzzle\\ball_puzzle",
    "sound\\se_satellite\\bingo_st\\bingo_st",
    "sound\\se_satellite\\fintfint\\fintfint",
    "sound\\se_satellite\\desert_trap_st\\desert_trap_st",
    "sound\\se_satellite\\mecha_grumm_st\\mecha_grumm_st",
    "sound\\se_satellite\\trampoline_st\\trampoline_st"};
constexpr const char* kPremiereBank[2] = {"sound\\se_satellite\\extra_chance_st\\extra_chance_st",
                                          "sound\\se_satellite\\vizoze_jump_st\\vizoze_jump_st"};
// The last number of each hundred a minigame plays (100-156 ... 600-624).
constexpr s32 kMinigameLast[6] = {56, 30, 32, 25, 34, 24};

// Kind 0 loads the common effects once per seat and the minigame voices every time; with no live
// seat object neither is loaded here.
void loadCommonKind(u32 station) {
    if (cQelSoundSatellite* seat = cQelSoundSatellite::getInstance()) seat->loadGameKind(station, 0);
}

}  // namespace

// ---- Dice game ----

void cQelSoundDicegame::init(u32 station) {
    mStation = static_cast<s32>(station);
    loadOwnBank(0, kDiceBank);
    loadCommonKind(station);
}

void cQelSoundDicegame::play(s32 number) {
    // 0x3005 requests number 5; 0x305A is 90 past the base and is ignored.
    if (mStation < 0 || number < kBase || number >= kBase + kCount) return;
    requestSe(static_cast<u32>(mStation), mSlot, number - kBase, true, 0, 1.0f);
}

void cQelSoundDicegame::stop(s32 number) {
    if (mStation < 0 || number < kBase || number >= kBase + kCount) return;
    requestSe(static_cast<u32>(mStation), mSlot, number - kBase, false, 0, 1.0f);
}

// ---- Minigames ----

void cQelSoundMinigame::init(u32 station, s32 minigame, s32 viewKind) {
    mStation = static_cast<s32>(station);
    mMinigame = minigame;
    mViewKind = viewKind;
    // The range is checked before the path table is read; any other value loads no bank, and a new
    // object then keeps slot 9, on which requestSe does nothing.
    if (minigame >= 0 && minigame < static_cast<s32>(kMinigames)) loadOwnBank(1, kMinigameBank[minigame]);
    loadCommonKind(station);
}

f32 cQelSoundMinigame::scale() const {
    const cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow && flow->getView(mStation, mViewKind) ? 0.125f : 1.0f;
}

void cQelSoundMinigame::play(s32 number, bool flag) {
    if (mStation < 0) return;
    const s32 hundred = number / 100;
    const s32 rest = number % 100;
    // The test against 100 must come first, as it keeps the index hundred - 1 from going below 0.
    // 331 gives hundred 3 and rest 31, within 32, and plays 31; 426 gives rest 26, above 25, and
    // is ignored.
    if (number < 100 || hundred > 6 || rest > kMinigameLast[hundred - 1]) return;
    requestSe(static_cast<u32>(mStation), mSlot, rest, true, flag ? 0u : 1u, scale());
}

void cQelSoundMinigame::stop(s32 number) {
    if (mStation < 0) return;
    const s32 hundred = number / 100;
    const s32 rest = number % 100;
    if (number < 100 || hundred > 6 || rest > kMinigameLast[hundred - 1]) return;
    requestSe(static_cast<u32>(mStation), mSlot, rest, false, 0, 1.0f);
}

// Uses slot 0, not the own slot, so it works even when no extra slot was free, provided the common
// effects were loaded.
void cQelSoundMinigame::playCommon(s32 number, bool flag) {
    if (mStation < 0 || number < 0) return;
    if (number == 73 || number == 81) {
        requestSe(static_cast<u32>(mStation), SLOT_COMMON_SE, number, true, 0, 1.0f);
        return;
    }
    requestSe(static_cast<u32>(mStation), SLOT_COMMON_SE, number, true, flag ? 0u : 1u, scale());
}

// ---- Premiere games ----

void cQelSoundPremiergame::init(u32 station, s32 game, s32 value) {
    mStation = static_cast<s32>(station);
    mGame = game;
    mValue = value;
    if (game == 0 || game == 1) loadOwnBank(2, kPremiereBank[game]);
    loadCommonKind(station);
}

void cQelSoundPremiergame::play(s32 number) {
    if (mStation < 0) return;
    // Both ranges land on the same bank numbers: 4100 and 8196 each request 4 from whichever bank
    // init loaded.
    if (number >= 4096 && number <= 4122)
        requestSe(static_cast<u32>(mStation), mSlot, number - 4096, true, 0, 1.0f);
    else if (number >= 8192 && number <= 8220)
        requestSe(static_cast<u32>(mStation), mSlot, number - 8192, true, 0, 1.0f);
}

void cQelSoundPremiergame::stop(s32 number) {
    if (mStation < 0) return;
    if (number >= 4096 && number <= 4122)
        requestSe(static_cast<u32>(mStation), mSlot, number - 4096, false, 0, 1.0f);
    else if (number >= 8192 && number <= 8220)
        requestSe(static_cast<u32>(mStation), mSlot, number - 8192, false, 0, 1.0f);
}

void cQelSoundPremiergame::playCommon(s32 number) {
    if (cQelSoundSatellite* seat = cQelSoundSatellite::getInstance())
        seat->requestSatelliteSe(static_cast<u32>(mStation), number);
}
