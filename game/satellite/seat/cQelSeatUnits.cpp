/*
 * Gives the seat code one way to put units into the scene, hold them through links, open and close
 * them, and start schedulers. A link counts as empty once its unit is no longer active, which get
 * checks for the other helpers. Creating helpers hand a unit over to the unit system or delete it,
 * so callers keep only what is returned or linked. Makers of flying icons are installed in a table
 * at run time and looked up by kind.
 */
#include "game/satellite/seat/cQelSeatUnits.h"

#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelSchedulerSound.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

namespace {
cQelSeatUnits::IconMaker sIconMaker[cQelSeatUnits::ICON_KINDS] = {};
}  // namespace

// Takes over the unit: if it cannot be added it is deleted here, so the caller must not touch its
// pointer after a false return. The draw view is the upper half of layerBits, so 0x30000 gives 3.
bool cQelSeatUnits::add(cUnit* unit, u32 line, u64 groups, u32 layerBits) {
    if (!unit) return false;
    unit->setDrawView(layerBits >> 16);
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(line, unit, groups)) {
        delete unit;
        return false;
    }
    return true;
}

cUnit* cQelSeatUnits::get(const UnitLink& link) {
    cUnit* u = link.get();
    return u && u->isActive() ? u : nullptr;
}

// The link is emptied even when its unit was already inactive, so it is ready for the next unit.
void cQelSeatUnits::kill(UnitLink& link) {
    if (cUnit* u = get(link)) u->kill();
    link.set(nullptr);
}

void cQelSeatUnits::assign(UnitLink& link, cUnit* unit) { link.set(unit); }

void cQelSeatUnits::setViewportCamera(u32 viewport, uCamera* camera) {
    if (sCamera* cameras = sCamera::getInstance()) cameras->setViewportCamera(viewport, camera);
}

bool cQelSeatUnits::setUp(uExtGUI* gui, const char* path, u32 priority, u32 screenLayer, const char* part,
                          u32 layerBits) {
    rGUI* layout = uExtGUI::loadGuiResource(path);
    gui->setResource(layout);
    layout->release();  // the display holds its own reference
    gui->setPriority(priority);
    // Layers above 127 are held at 127, so 200 becomes 127.
    gui->setScreenLayer(screenLayer > 127 ? 127 : screenLayer);
    gui->setDrawView(layerBits >> 16);
    if (part)
        if (auto* d = dynamic_cast<uExtGUIInstantDisp*>(gui)) d->setParts(part);
    return true;
}

bool cQelSeatUnits::isOpen(const UnitLink& link) {
    auto* d = as<uExtGUIInstantDisp>(link);
    return d && d->isOpen();
}

// Differs from isOpen only when there is no such display: here that counts as done, so a wait for
// opening cannot get stuck on it.
bool cQelSeatUnits::isAbsentOrOpen(const UnitLink& link) {
    auto* d = as<uExtGUIInstantDisp>(link);
    return !d || d->isOpen();
}

// Not a pure query: it empties a dead link and kills a display that has finished closing. A unit
// that is not a uExtGUIInstantDisp counts as gone only once it is inactive.
bool cQelSeatUnits::isGone(UnitLink& link) {
    cUnit* u = get(link);
    if (!u) {
        link.set(nullptr);
        return true;
    }
    auto* d = dynamic_cast<uExtGUIInstantDisp*>(u);
    if (d && d->isClosed()) {
        kill(link);
        return true;
    }
    return false;
}

void cQelSeatUnits::open(const UnitLink& link) {
    if (auto* d = as<uExtGUIInstantDisp>(link)) d->open();
}

void cQelSeatUnits::close(const UnitLink& link) {
    if (auto* d = as<uExtGUIInstantDisp>(link)) d->close();
}

// Zero still takes one digit, and everything from 100000 up gives 6.
s32 cQelSeatUnits::digitCount(u32 value) {
    if (value < 10) return 1;
    if (value < 100) return 2;
    if (value < 1000) return 3;
    if (value < 10000) return 4;
    if (value < 100000) return 5;
    return 6;
}

// Returns the maker that was replaced, so a caller can put it back; null means either none was
// installed or the kind is out of range.
cQelSeatUnits::IconMaker cQelSeatUnits::setIconMaker(eFlyingIcon kind, IconMaker maker) {
    if (kind >= ICON_KINDS) return nullptr;
    IconMaker old = sIconMaker[kind];
    sIconMaker[kind] = maker;
    return old;
}

cUnit* cQelSeatUnits::makeIcon(eFlyingIcon kind, s32 station) {
    return kind < ICON_KINDS && sIconMaker[kind] ? sIconMaker[kind](station) : nullptr;
}

cUnit* cQelSeatUnits::startScheduler(const char* path, bool loop, u32 line, u64 groups, u32 layerBits) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rScheduler::DTI, path, sResource::REQ_LOAD_NOW) : nullptr;
    // A resource of another type is released and then treated like a failed load, since the cast
    // below does not check the type.
    if (r && !r->isKindOf(&rScheduler::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path);
    auto* scheduler = new uScheduler();
    scheduler->mLoop = loop;
    scheduler->setScheduler(static_cast<rScheduler*>(r));
    scheduler->setPause(false);
    r->release();
    // On failure add has already deleted the scheduler, so null is returned instead of a dangling
    // pointer.
    return add(scheduler, line, groups, layerBits) ? scheduler : nullptr;
}

cUnit* cQelSeatUnits::adoptSchedulerUnits(cUnit* unit, u64 groups, u32 layerBits, u32 viewport) {
    auto* scheduler = dynamic_cast<uScheduler*>(unit);
    if (!scheduler || !scheduler->isActive()) return nullptr;
    sUnit* units = sUnit::getInstance();
    cUnit* cue = nullptr;
    for (u32 i = 0; i < scheduler->getUnitTrackNum(); ++i) {
        cUnit* u = scheduler->getTrackObject(i);
        if (!u) continue;
        // Units already in the wanted group are skipped, so repeated calls move only newcomers and
        // set the viewport camera just once for each.
        if (units && u->getUnitGroup() != groups) {
            units->setUnitGroups(u, groups);
            u->setDrawView(layerBits >> 16);
            if (auto* camera = dynamic_cast<uCamera*>(u)) setViewportCamera(viewport, camera);
        }
        // The first sound unit in track order is returned, whether or not it was moved in this
        // call.
        if (!cue && dynamic_cast<uQelSchedulerSound*>(u)) cue = u;
    }
    return cue;
}

cQelDataSatellite* cQelSeatUnits::seatOf(s32 station) {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    // The sign is tested before the cast, because -1 would turn into a huge station number.
    return flow && station >= 0 ? flow->getDataSatellite(static_cast<u32>(station)) : nullptr;
}

void cQelSeatUnits::setDigitItems(uExtGUI* gui, const char* const* parts, u32 count, u32 value) {
    if (!gui) return;
    u32 limit = 1;
    for (u32 i = 0; i < count; ++i) limit *= 10;
    // A value with more digits than there are parts leaves the display as it was: with 3 parts the
    // limit is 1000.
    if (value >= limit) return;
    const u32 digits = static_cast<u32>(digitCount(value));
    u32 v = value;
    for (u32 i = 0; i < count; ++i) {
        // The first part takes the lowest digit. For 42 in 3 parts the items get 10002, 10004 and
        // 10000, and the third is hidden as a leading zero.
        cGUIObjChildAnimationRoot* item = uExtGUI::findItem(gui->findAnimationPart(parts[i]), "setnum");
        if (item) {
            uExtGUI::setItem(item, static_cast<s32>(10000 + v % 10));
            item->setVisible(i < digits);
        }
        v /= 10;
    }
}
