/*
 * Finds a station's seat data and loads the dice board's resources. Lookups go to the game flow
 * unless an override is set, and a failed load ends in a fatal error that names the path. The
 * typed loaders pass their own class's DTI, which is what their downcasts rely on.
 */
#include "game/satellite/dice/QelDiceSeat.h"

#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

namespace QelDiceSeat {

namespace {
cQelDataSatellite* sOverride[2] = {};
bool sOverridden = false;
}  // namespace

cQelDataSatellite* get(s32 station) {
    if (station < 0) return nullptr;
    // Once either override is set, the flow is no longer asked: with only an even one given,
    // station 1 gets null.
    if (sOverridden) return sOverride[station & 1];
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(station)) : nullptr;
}

void setOverride(cQelDataSatellite* even, cQelDataSatellite* odd) {
    sOverride[0] = even;
    sOverride[1] = odd;
    sOverridden = even || odd;
}

}  // namespace QelDiceSeat

cResource* loadResourceOrDie(const VxDTI* dti, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(dti, path, sResource::REQ_LOAD_NOW) : nullptr;
    if (!r) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path);
    return r;
}

rModel* loadModelResource(const char* path) { return static_cast<rModel*>(loadResourceOrDie(&rModel::DTI, path)); }

rMotionList* loadMotionListResource(const char* path) {
    return static_cast<rMotionList*>(loadResourceOrDie(&rMotionList::DTI, path));
}

rEffectList* loadEffectList(const char* path) {
    return static_cast<rEffectList*>(loadResourceOrDie(&rEffectList::DTI, path));
}

cUnit* createDiceEffect(const char* path, const VxVector4& position, f32 rotation, u32 view, s32 station) {
    sUnit* units = sUnit::getInstance();
    // Leaving before the load means no resource reference or effect is left without an owner.
    if (!units) return nullptr;
    rEffectList* list = loadEffectList(path);
    auto* e = new uEffect();
    e->setEffectList(list);
    // Gives back the reference loadEffectList() handed to this function, now that the effect has
    // its list.
    list->release();
    e->mPos = position;
    e->setAngleY(rotation);
    e->setDrawView(view);
    units->addUnit(14, e, QelDiceSeat::groupsOf(station));
    return e;
}
