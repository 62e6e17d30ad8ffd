#include "game/satellite/testmode/uQelTestDebug.h"

#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestDebugPage, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestDebugMenu, uQelTestDebugPage, 0);
VX_DTI_DEFINE(uQelTestExpoMenu, uQelTestDebugPage, 0);
VX_DTI_DEFINE(uQelTestDebugSoundSetAll, uQelTestDebugPage, 0);
VX_DTI_DEFINE(uQelTestDebugEmergencyEnable, uQelTestDebugPage, 0);
VX_DTI_DEFINE(uQelTestDebugTobinGoalMove, uQelTestDebugPage, 0);

namespace {

constexpr cQelTestItemDef kDebugDefs[] = {{7, 6, "RETURN"}, {7, 10, "SOUND SET ALL"}, {7, 12, "EMERGENCY"}};
constexpr cQelTestItemDef kExpoDefs[] = {{7, 6, "RETURN"}, {7, 10, "BOSS BATTLE"}, {7, 12, "EMERGENCY"}};
constexpr cQelTestItemDef kSoundDefs[] = {
    {7, 6, "RETURN"}, {7, 10, "SET MUTE"}, {7, 11, "SET VOLUME 1"}, {7, 12, "SET VOLUME 4"}, {7, 13, "SET VOLUME 10"}};
constexpr cQelTestItemDef kEmergencyDefs[] = {{7, 6, "RETURN"}, {7, 10, "ENABLE"}};
constexpr cQelTestItemDef kGoalDefs[] = {{7, 6, "RETURN"}, {7, 10, "TOBIN -> GOAL"}};

cQelTestItemTable<3> gDebug(kDebugDefs);
cQelTestItemTable<3> gExpo(kExpoDefs);
cQelTestItemTable<5> gSound(kSoundDefs);

constexpr u8 kGoal = 99;

}  // namespace

void uQelTestDebugPage::drawPage() {
    updateRows();
    drawHeader(title());
    mItemCount = drawItems(items(), mCursor, 0, 1, false);
}

void uQelTestDebugPage::updatePage() {
    updateRows();
    cQelTestItem* rows = items();
    if (!rows) return;
    const s32 row = listInput(rows, 1);
    if (row > 0) choose(row);
}

cQelTestItem* uQelTestDebugMenu::items() const { return gDebug.mRows; }
void uQelTestDebugMenu::choose(s32 row) {
    openNamedPage(row == 1 ? "uQelTestDebugSoundSetAll" : "uQelTestDebugEmergencyEnable");
}

cQelTestItem* uQelTestExpoMenu::items() const { return gExpo.mRows; }
void uQelTestExpoMenu::choose(s32 row) {
    openNamedPage(row == 1 ? "uQelTestDebugTobinGoalMove" : "uQelTestDebugEmergencyEnable");
}

cQelTestItem* uQelTestDebugSoundSetAll::items() const { return gSound.mRows; }
void uQelTestDebugSoundSetAll::choose(s32 row) {
    static constexpr u8 kLevels[] = {0, 1, 4, 10};
    setAll(services(), kLevels[(row - 1) & 3]);
}

void uQelTestDebugSoundSetAll::setAll(cQelTestServices& services, u8 level) {
    cQelSharedMemoryConfigSound* sound = services.getConfigSound();
    if (!sound) return;
    for (u32 l = 0; l < 9; ++l) sound->setCenterLevel(static_cast<cQelSharedMemoryConfigSound::CenterLevel>(l), level);
    for (u32 l = 0; l < 8; ++l)
        for (u32 s = 0; s < 6; ++s)
            sound->setStationLevel(s, static_cast<cQelSharedMemoryConfigSound::StationLevel>(l), level);
}

void uQelTestDebugEmergencyEnable::updateRows() {
    if (!mBuilt) {
        buildItems(mRows, kEmergencyDefs, 2);
        mBuilt = true;
    }
    mRows[1].mVisible = mEnabled ? 0 : 1;
}

// Asks the center for its emergency sea battle after its next normal game
// with three stations or more, as if its time of play had passed; once
// while the page lives (the row hides).
void uQelTestDebugEmergencyEnable::choose(s32) {
    if (!mEnabled)
        if (cQelDataSatellite* data = services().getSeatData(mStation)) data->requestEmergency();
    mEnabled = true;
    mCursor = 0;
}

void uQelTestDebugTobinGoalMove::updateRows() {
    if (!mBuilt) {
        buildItems(mRows, kGoalDefs, 2);
        mBuilt = true;
    }
    cQelDataSatellite* data = services().getSeatData(mStation);
    mRows[1].mVisible = data && data->getBoardPosition() < kGoal ? 1 : 0;
}

void uQelTestDebugTobinGoalMove::choose(s32) {
    if (cQelDataSatellite* data = services().getSeatData(mStation)) {
        data->setBoardPosition(kGoal);
        data->setSeatRequest();
        data->setSeatFlag();
        data->markSeatFlag();
    }
    mCursor = 0;
}
