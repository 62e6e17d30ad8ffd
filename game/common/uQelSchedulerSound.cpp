/*
 * Publishes the sound number and play type as named properties; the last played pair stays
 * unpublished.
 */
#include "game/common/uQelSchedulerSound.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uQelSchedulerSound, cUnit, 0);

void uQelSchedulerSound::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "PlayType", &mPlayType);
    list->addMember<VX_TYPE_S32>(this, "SoundId", &mSoundId);
}
