/*
 * Runs a test controller for each of a PC's two stations and decides which outside services they
 * work on. The constructor builds a default services object and the controllers; setStations gives
 * each controller its station and view layer and switches the system on. Until then update returns
 * at once, and afterwards it updates both controllers in slot order.
 */
#include "game/satellite/testmode/sQelTestSatellite.h"

#include "engine/core/VxPropertyList.h"
#include "game/satellite/testmode/cQelTestSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(sQelTestSatellite, cSystem, 0);

sQelTestSatellite* sQelTestSatellite::sInstance = nullptr;

namespace {
// Has to agree with getViewMask in the header: an odd station gives 2048 (0x800), an even one 32
// (0x20).
u32 layerOf(s32 station) { return (station & 1) ? 2048u : 32u; }
}  // namespace

sQelTestSatellite::sQelTestSatellite() {
    mpDefaultServices = new cQelTestServices();
    mpServices = mpDefaultServices;
    // A second object still gets its default services but no controllers, which is why the loops
    // below check for null.
    if (sInstance) return;
    sInstance = this;
    for (cQelTestSatellite*& t : mpTest) t = new cQelTestSatellite();
}

sQelTestSatellite::~sQelTestSatellite() {
    for (cQelTestSatellite*& t : mpTest) {
        delete t;
        t = nullptr;
    }
    delete mpDefaultServices;
    if (sInstance == this) sInstance = nullptr;
}

void sQelTestSatellite::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMemberArray<VX_TYPE_U32>(this, "タッチ同期", mTouchSync);
    list->addMemberArray<VX_TYPE_S32>(this, "タッチ結果", mTouchResult);
    for (cQelTestSatellite* t : mpTest)
        if (t) t->registerProperties(list);
}

void sQelTestSatellite::setServices(cQelTestServices* services) {
    mpServices = services ? services : mpDefaultServices;
    for (cQelTestSatellite* t : mpTest)
        if (t) t->setServices(services);
}

// getTestSatellite picks the slot by parity, so stationA has to be the even station and stationB
// the odd one, as in 2 and 3.
void sQelTestSatellite::setStations(s32 stationA, s32 stationB) {
    mStations[0] = stationA;
    mStations[1] = stationB;
    if (mpTest[0]) mpTest[0]->setStation(stationA, layerOf(stationA));
    if (mpTest[1]) mpTest[1]->setStation(stationB, layerOf(stationB));
    mEnabled = true;
}

void sQelTestSatellite::update() {
    if (!mEnabled) return;
    for (cQelTestSatellite* t : mpTest)
        if (t) t->update();
}
