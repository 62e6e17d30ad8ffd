#include "engine/effect/cEffectUnitGenerator.h"

#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"

VX_DTI_DEFINE(cEffectUnitGenerator, cParticleGenerator, 0);

bool cEffectUnitGenerator::setup(uEffect* effect, u32 entry, u32 ordinal) {
    mpEffect = effect;
    mEntryIndex = static_cast<u16>(entry);
    mOrdinal = static_cast<u16>(ordinal);
    const rEffectList* list = effect ? effect->getEffectList() : nullptr;
    const rEffectList::EntryResources* record = list ? list->getEntry(list->getListNum()) : nullptr;
    return record && record->isComplete();
}
