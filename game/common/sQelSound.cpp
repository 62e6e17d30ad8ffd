/*
 * Holds the sound banks and streams in numbered slots and passes play, stop and level requests for
 * them to the engine's sound system. On the satellite the two seats have their own bank slots; on
 * the center both seat numbers lead to the same ones. A slot has to be loaded before it can sound:
 * requests to an empty slot, or without a sound system, do nothing.
 */
#include "game/common/sQelSound.h"

#include "engine/core/VxErrorHandler.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundRing.h"
#include "game/common/QelBuild.h"
#include "game/common/cQelSound.h"

VX_DTI_DEFINE(sQelSound, cSystem, 0);

sQelSound* sQelSound::sInstance = nullptr;

namespace {

// No build record counts as the satellite, and the mask must equal CENTER exactly, not merely
// contain it.
bool buildIsCenter() {
    const QelBuild* build = QelBuild::get();
    return build && build->mMask == QelBuild::CENTER;
}

// Carries the search of isFinished() through the callback's user pointer and brings the result
// back in mFound.
struct QueuedMatch {
    const cResource* mpBank;
    s32 mNumber;
    s32 mOwner;
    bool mFound;
};

}  // namespace

sQelSound::sQelSound() : sQelSound(buildIsCenter()) {}

sQelSound::sQelSound(bool center) : mCenter(center) { sInstance = this; }

sQelSound::~sQelSound() {
    // A later instance may have taken over the pointer, and it must not be cleared by the older
    // one.
    if (sInstance == this) sInstance = nullptr;
    // A null path only releases. On the center both seats lead to the same slots, so the second
    // round finds them already empty.
    for (u32 seat = 0; seat < kSeats; ++seat)
        for (u32 slot = 0; slot < kSlots; ++slot) loadBank(seat, slot, nullptr);
    for (u32 slot = 0; slot < kCenterStreams; ++slot) releaseStream(slot);
    delete mpSeatSound;
}

// Does not check the slot, so callers must keep it below kSlots. Only the lowest bit of the seat
// counts: seat 3 is seat 1.
cResource*& sQelSound::slotRef(u32 seat, u32 slot) { return mpBank[mCenter ? 0 : (seat & 1)][slot]; }

cResource* sQelSound::getBank(u32 seat, u32 slot) const {
    if (slot >= getSlotCount()) return nullptr;
    return mpBank[mCenter ? 0 : (seat & 1)][slot];
}

namespace {

// Gives back the held resource, then takes the path's resource of the kind
// into it: the resident one, or on the center one loaded now. A resource
// that cannot be had ends the program.
void hold(cResource*& held, const VxDTI* kind, const char* path, bool load) {
    if (held) {
        if (sResource* resources = sResource::getInstance())
            resources->releaseResource(held);
        else
            held->release();
        held = nullptr;
    }
    if (!path) return;
    sResource* resources = sResource::getInstance();
    cResource* r = resources
        ? resources->getResource(kind, path, load ? sResource::REQ_LOAD_NOW : sResource::REQ_LOOKUP)
        : nullptr;
    // A resource that came back without being loaded is given back first, so that no reference is
    // left behind, and then treated as missing.
    if (r && !r->isLoaded()) {
        resources->releaseResource(r);
        r = nullptr;
    }
    if (!r) {
        VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path);
        return;
    }
    held = r;
}

}  // namespace

void sQelSound::loadBank(u32 seat, u32 slot, const char* path) {
    if (slot >= kSlots) return;
    // A slot that exists in the array but not in this build gets a null path: it is emptied and
    // nothing is loaded. On the satellite the bank must already be resident, as only the center
    // loads here.
    hold(slotRef(seat, slot), &rSoundRequest::DTI, slot < getSlotCount() ? path : nullptr, mCenter);
}

void sQelSound::loadStream(u32 slot, const char* path) {
    if (slot >= kCenterStreams) return;
    hold(mpStream[slot], &rSoundStreamRequest::DTI, path, true);
}

void sQelSound::playStream(u32 slot, s32 number, f32 volume, s32 owner) {
    cResource* stream = getStream(slot);
    sSound* sound = sSound::getInstance();
    if (!stream || !sound) return;
    sound->playStream(stream, number, owner);
    sound->setStreamVolume(stream, number, owner, volume, true);
    sound->setStreamPan(stream, number, owner, 32, true);
}

void sQelSound::setStreamVolume(u32 slot, s32 number, s32 owner, f32 volume) {
    cResource* stream = getStream(slot);
    sSound* sound = sSound::getInstance();
    if (stream && sound) sound->setStreamVolume(stream, number, owner, volume, false);
}

void sQelSound::stopStream(u32 slot, s32 number, s32 owner) {
    cResource* stream = getStream(slot);
    sSound* sound = sSound::getInstance();
    if (stream && sound) sound->stopStream(stream, number, owner, false);
}

void sQelSound::fadeStream(u32 slot, s32 number, s32 owner, u32 ms) {
    cResource* stream = getStream(slot);
    sSound* sound = sSound::getInstance();
    if (stream && sound) sound->fadeRequest(stream, number, owner, ms);
}

void sQelSound::setVolume(u32 seat, u32 slot, s32 number, s32 owner, f32 volume) {
    cResource* bank = getBank(seat, slot);
    sSound* sound = sSound::getInstance();
    if (bank && sound) sound->setSeDryLevel(bank, number, owner, volume, false);
}

void sQelSound::play(u32 seat, u32 slot, s32 number, f32 volume, s32 owner) {
    cResource* bank = getBank(seat, slot);
    sSound* sound = sSound::getInstance();
    if (!bank || !sound) return;
    // Widening keeps the sign, so an owner of -1 is still -1 in the sound system's calls.
    const intptr_t object = owner;
    sound->playSe(bank, number, object);
    if (mCenter) {
        // The bank may be shared, but the routing is still asked for the seat as given. It is
        // passed on as the pan value.
        sound->setSeDryLevel(bank, number, object, volume, true);
        sound->setSePan(bank, number, object, static_cast<s32>(getRouting(seat)), true);
    } else {
        sound->setSePan(bank, number, object, static_cast<s32>(getRouting(seat)), true);
        sound->setSeDryLevel(bank, number, object, volume, true);
    }
}

void sQelSound::stop(u32 seat, u32 slot, s32 number, s32 owner) {
    cResource* bank = getBank(seat, slot);
    sSound* sound = sSound::getInstance();
    if (!bank || !sound) return;
    sound->stopSe(bank, number, owner, false);
}

// The -1 stands for any number and any owner, as it does in isFinished().
void sQelSound::stopAll(u32 seat, u32 slot) { stop(seat, slot, -1, -1); }

bool sQelSound::isFinished(u32 seat, u32 slot, s32 number, s32 owner) const {
    cResource* bank = getBank(seat, slot);
    sSound* sound = sSound::getInstance();
    // With nothing that could play, the answer is finished, so a caller waiting for the end is not
    // held up.
    if (!bank || !sound) return true;
    if (sound->findSeVoice(bank, number, owner) != 0) return false;
    if (!mCenter) return true;
    // On the center a request still in the queue has no voice yet but counts as unfinished. With
    // number 5 of owner 2 queued, asking for 5 and owner -1 gives false, while asking for 6 gives
    // true.
    QueuedMatch match{bank, number, owner, false};
    sound->forEachQueuedSePlay(
        [](const sSound::SeEntry& entry, void* user) {
            QueuedMatch* m = static_cast<QueuedMatch*>(user);
            if (entry.mRequest == m->mpBank && (m->mNumber == -1 || entry.mNumber == m->mNumber) &&
                (m->mOwner == -1 || entry.mObject == m->mOwner))
                m->mFound = true;
        },
        &match);
    return !match.mFound;
}

// Takes ownership: the sound must come from new, and it is deleted when replaced or with this
// system. Adopting the same pointer again must return early, or the sound would be deleted while
// still in use. Null just drops the current one.
void sQelSound::adoptSeatSound(cQelSound* sound) {
    if (sound == mpSeatSound) return;
    delete mpSeatSound;
    mpSeatSound = sound;
}
