#include "engine/effect/cParticleGenerator.h"

#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"

VX_DTI_DEFINE(cParticleManager, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cParticleGenerator, cParticleManager, VxDTI::ATTR_ABSTRACT);

bool cParticleGenerator::setup(uEffect* effect, u32 entry, u32 ordinal) {
    mpEffect = effect;
    mEntryIndex = static_cast<u16>(entry);
    mOrdinal = static_cast<u16>(ordinal);
    const rEffectList* list = effect ? effect->getEffectList() : nullptr;
    const rEffectList::EntryResources* record = list ? list->getEntry(entry) : nullptr;
    if (!record || !record->isComplete()) return false;
    mJointIndex = static_cast<u16>(entry < list->getListNum() ? (list->getEntryWord(entry, 0) & 0xFF) : 0);
    return true;
}
