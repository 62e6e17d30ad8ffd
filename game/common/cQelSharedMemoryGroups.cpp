#include "game/common/cQelSharedMemoryGroups.h"

#include "engine/core/VxString.h"

VX_DTI_DEFINE(cQelSharedMemoryPlayLog, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryGameLog, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryErrorLog, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigSound, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigPayout, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigSystem, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigGame, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryConfigExchange, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryInspection, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryCenterMechanics, VxObject, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeRight, VxObject, 1);
VX_DTI_DEFINE(cQelSharedMemoryTestModeConfigRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeCenterRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeSpeakerRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeProjectorRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeClockRight, cQelSharedMemoryTestModeRight, 0);
VX_DTI_DEFINE(cQelSharedMemoryTestModeCenterPocketClearRight, cQelSharedMemoryTestModeRight, 0);

void cQelSharedMemoryPlayLog::buildKeys() {
    addKeys("income_total_%d", 1, 6);
    addKeys("income_payout_%d", 1, 6);
    for (u32 st = 1; st <= 6; ++st)
        for (u32 day = 0; day < 10; ++day) {
            VxString key;
            key.format("income_10days_st%d_%02d", st, day);
            addKey(key.getText());
        }
    addKey("income_attendant");
}

void cQelSharedMemoryGameLog::buildKeys() {
    addKeys("jackpot_%d", 0, 9, 1, true);
    addStationRings("rent_st%d_%d", kRing);
    addStationRings("credit_st%d_%d", kRing);
    addStationRings("last_game_st%d_%d", kRing, 5);
}

cQelRecordFields* cQelSharedMemoryGameLog::addLastGameLog(u32 station, const u8* message, s64 now) {
    if (station >= 6 || !message) return nullptr;
    checkStation(station, "他のサテライトのラストゲーム履歴を登録しようとしました ST-%d");
    // jackpot (10), rent (60), credit (60), then the last-game rings.
    cQelRecordFields* r = addRingEntry(10 + 60 + 60 + station * kRing, kRing, now);
    if (!r) return nullptr;
    for (u32 i = 0; i < 5; ++i)
        r->mField[i] = static_cast<u32>(message[4 * i]) | static_cast<u32>(message[4 * i + 1]) << 8 |
            static_cast<u32>(message[4 * i + 2]) << 16 | static_cast<u32>(message[4 * i + 3]) << 24;
    return r;
}

void cQelSharedMemoryErrorLog::buildKeys() {
    for (u32 st = 1; st <= 6; ++st)
        for (u32 i = 0; i < 40; ++i) {
            VxString key;
            key.format("error_st%d_%03d", st, i);
            addKey(key.getText(), 1, true);
        }
    addKeys("error_ct_%03d", 0, 39, 1, true);
}

void cQelSharedMemoryConfigSound::buildKeys() {
    addKeys("config_volume_st%d", 1, 6);
    addKey("config_volume_ct");
}

void cQelSharedMemoryConfigPayout::buildKeys() { addKeys("config_payout_st%d", 1, 6, 0); }

void cQelSharedMemoryConfigSystem::buildKeys() { addKey("config_system", 0); }
void cQelSharedMemoryConfigGame::buildKeys() { addKey("config_game"); }
void cQelSharedMemoryConfigExchange::buildKeys() { addKey("config_exchange"); }

void cQelSharedMemoryInspection::buildKeys() {
    addKey("inspection_lot_pocket_count");
    addKeys("inspection_play_profile_%d", 1, 6);
    addKeys("event_log_%d", 0, 9);
    addKey("jackpot_win");
    addKey("center_pocket");
    addKey("all_games_ball");
    addKeys("bet_games_ball_%d", 0, 9);
}

void cQelSharedMemoryCenterMechanics::buildKeys() {
    for (const char* key : {"ct_mecha_right", "ct_mecha_status", "ct_mecha_ct_pocket", "ct_mecha_pocket",
                            "ct_mecha_lifter", "ct_mecha_roulette"})
        addKey(key);
}

void cQelSharedMemoryTestModeRight::buildKeys() { addKey(mpKey); }

cQelSharedMemoryTestModeConfigRight::cQelSharedMemoryTestModeConfigRight()
    : cQelSharedMemoryTestModeRight("testmode_config_right") {}
cQelSharedMemoryTestModeCenterRight::cQelSharedMemoryTestModeCenterRight()
    : cQelSharedMemoryTestModeRight("testmode_center_right") {}
cQelSharedMemoryTestModeSpeakerRight::cQelSharedMemoryTestModeSpeakerRight()
    : cQelSharedMemoryTestModeRight("testmode_speaker_right") {}
cQelSharedMemoryTestModeProjectorRight::cQelSharedMemoryTestModeProjectorRight()
    : cQelSharedMemoryTestModeRight("testmode_projector_right") {}
cQelSharedMemoryTestModeClockRight::cQelSharedMemoryTestModeClockRight()
    : cQelSharedMemoryTestModeRight("testmode_clock_right") {}
cQelSharedMemoryTestModeCenterPocketClearRight::cQelSharedMemoryTestModeCenterPocketClearRight()
    : cQelSharedMemoryTestModeRight("testmode_center_pocket_clear_right") {}
