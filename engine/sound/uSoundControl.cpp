/*
 * Carries its public fields to the sound system once per move: both percentages as master gains,
 * then at most one pending request for the effects and one for the streams. The state fields work
 * as mailboxes that outside code fills and move empties.
 */
#include "engine/sound/uSoundControl.h"

#include "engine/core/VxPropertyList.h"
#include "engine/sound/sSound.h"

VX_DTI_DEFINE(uSoundControl, cUnit, 0);

void uSoundControl::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mSeVolumeParcent", &mSeVolumeParcent);
    list->addMember<VX_TYPE_F32>(this, "mStreamVolumeParcent", &mStreamVolumeParcent);
    list->addMember<VX_TYPE_S8>(this, "mAllSeState", &mAllSeState);
    list->addMember<VX_TYPE_S8>(this, "mAllStreamState", &mAllStreamState);
}

void uSoundControl::move() {
    // Written on every move, so a master volume set elsewhere lasts only until this unit moves
    // again. 50 percent becomes a gain of 0.5.
    setSeVolume(mSeVolumeParcent);
    setStreamVolume(mStreamVolumeParcent);
    if (mAllSeState == REQUEST_PAUSE || mAllSeState == REQUEST_RESUME) {
        if (mAllSeState == REQUEST_PAUSE)
            pauseAllSe();
        else
            resumeAllSe();
        // Cleared whether or not a sound system took the call, so a request made before one exists
        // is dropped, not retried.
        mAllSeState = REQUEST_NONE;
    }
    if (mAllStreamState == REQUEST_PAUSE || mAllStreamState == REQUEST_RESUME) {
        if (mAllStreamState == REQUEST_PAUSE)
            pauseAllStream();
        else
            resumeAllStream();
        mAllStreamState = REQUEST_NONE;
    }
}

// Before the sound system exists there is nothing to set.
void uSoundControl::setSeVolume(f32 percent) {
    if (sSound* s = sSound::getInstance()) s->setSeMasterVolume(percent * 0.01f, false);
}

void uSoundControl::setStreamVolume(f32 percent) {
    if (sSound* s = sSound::getInstance()) s->setBgmMasterVolume(percent * 0.01f, false);
}

void uSoundControl::pauseAllSe() {
    // Null and the two -1 single out no request, number or owner.
    if (sSound* s = sSound::getInstance()) s->pauseSe(nullptr, -1, -1, false);
}

void uSoundControl::resumeAllSe() {
    if (sSound* s = sSound::getInstance()) s->resumeSe(nullptr, -1, -1, false);
}

void uSoundControl::pauseAllStream() {
    if (sSound* s = sSound::getInstance()) s->pauseStream(nullptr, -1, -1, false);
}

void uSoundControl::resumeAllStream() {
    if (sSound* s = sSound::getInstance()) s->resumeStream(nullptr, -1, -1, false);
}
