/*
 * Guards and drives what the minigames put in their slot: a check of the content before a game is
 * made, units added with their ownership settled at once, and the cockpit's frame and bet time. A
 * unit that cannot join its move line is deleted on the spot and its link emptied, so later code
 * asks the link and not a raw pointer. The wipe functions build on that: without a wipe in the
 * link both waits report done, and the game goes on.
 */
#include "game/satellite/minigames/QelMinigameSlot.h"

#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uLight.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/records/cQelPayoutBase.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

namespace qelMinigameSlot {

bool hasContent(const char* game, const VxDTI* tableClass, const char* tablePath, const char* ownLayout) {
    sResource* resources = sResource::getInstance();
    cResource* table = resources ? resources->getResource(tableClass, tablePath, sResource::REQ_LOAD_NOW) : nullptr;
    if (!table) {
        std::fprintf(stderr, "%s: its payout table [%s] cannot be read; the slot stays without a game\n", game,
                     tablePath);
        return false;
    }
    table->release();
    // The table was loaded on demand above, but the layouts are merely looked up and must already
    // be there. A null ownLayout is skipped. The references taken are given back, so the check
    // holds nothing.
    for (const char* layout :
         {ownLayout, "st\\mini\\cmn\\gui\\minibet_btn_lock", "st\\mini\\cmn\\gui\\minibet_tobin"}) {
        if (!layout) continue;
        cResource* gui = resources->getResource(&rGUI::DTI, layout, sResource::REQ_LOOKUP);
        if (!gui) {
            std::fprintf(stderr, "%s: its layout [%s] is not loaded; the slot stays without a game\n", game, layout);
            return false;
        }
        gui->release();
    }
    return true;
}

bool addUnit(UnitLink& link, cUnit* unit, u32 line, u64 group) {
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(line, unit, group)) {
        delete unit;
        link = nullptr;
        return false;
    }
    link = unit;
    return true;
}

void addCameraAndLight(UnitLink& camera, UnitLink& light, s32 station, s32 unitIndex, uCamera* view) {
    const u64 group = cQelMinigameObject::groupMaskOf(station, unitIndex);
    cQelMinigameObject::killLink(camera);
    if (!view) view = new uOrthoCamera();
    // addUnit deletes the view when it fails, so the viewport gets it only on success. Station 0
    // uses viewports from 2 and station 1 from 8: station 1, unit 2 enters viewport 10.
    if (addUnit(camera, view, 10, group))
        if (sCamera* cameras = sCamera::getInstance())
            cameras->setViewportCamera(static_cast<u32>(((station & 1) != 0 ? 8 : 2) + unitIndex), view);
    cQelMinigameObject::killLink(light);
    auto* lamp = new uHemiSphereLight();
    lamp->setDrawView(cQelMinigameObject::viewMaskOf(station, unitIndex));
    addUnit(light, lamp, 11, group);
}

bool stepCockpit(cQelMinigameBase& game, cQelMinigameCptUI2* ui, cQelPayoutBase* payout) {
    if (!ui) return false;
    if (game.isChangeClosed()) ui->removeChangeButton();
    ui->setChangeKey(game.isChangePressed());
    // The button and the key are set first, so that this step already sees them.
    if (ui->update()) {
        game.setChangeRequested();
        if (payout) payout->end();
        return true;
    }
    if (!game.isBetShown() && ui->isBetShown()) game.setBetShown();
    return false;
}

cQelDataSatellite* seatOf(s32 station) {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(station)) : nullptr;
}

void stepBetTime(cQelMinigameBase& game, cQelMinigameCptUI2* ui, const cQelDataSatellite* seat) {
    if (!ui) return;
    if (seat) ui->setBetCount(seat->getUnitBet(static_cast<u32>(game.getUnitIndex())));
    if (!game.isBetClosed()) return;
    ui->closeBetTime();
    // closeBetTime is called again each frame while the panel is still closing; the step is reset
    // once the panel reports done.
    if (ui->isBetTimeDone()) game.resetStep();
}

void startWipe(UnitLink& link, s32 station, s32 unitIndex) {
    cQelMinigameObject::killLink(link);
    if (!qelHasLayout(uQelWipeSatellite::layoutOf(1))) return;
    auto* wipe = new uQelWipeSatellite();
    wipe->setWipeType(1);
    wipe->loadWipe();
    wipe->setupWipe(cQelMinigameObject::viewMaskOf(station, unitIndex));
    wipe->setScreenLayer(30);
    wipe->setPriority(2910);
    // wipeIn waits for the add, because a failed one has deleted the wipe.
    if (addUnit(link, wipe, 6, cQelMinigameObject::groupMaskOf(station, unitIndex))) wipe->wipeIn();
}

bool isWipeCovered(const UnitLink& link) {
    auto* wipe = cQelMinigameObject::linked<uQelWipeSatellite>(link);
    return !wipe || wipe->isWipeInEnd();
}

bool isWipeUncovered(const UnitLink& link) {
    auto* wipe = cQelMinigameObject::linked<uQelWipeSatellite>(link);
    return !wipe || wipe->isWipeOutEnd();
}

void showTimelineUnits(const uScheduler& timeline) {
    // Empty tracks are skipped, and units that already have the timeline's view are left alone, so
    // repeated calls change nothing.
    for (u32 i = 0; i < timeline.getUnitTrackNum(); ++i)
        if (cUnit* u = timeline.getTrackObject(i); u && u->getDrawView() != timeline.getDrawView())
            u->setDrawView(timeline.getDrawView());
}

}  // namespace qelMinigameSlot
