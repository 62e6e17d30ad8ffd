// The soft-body impact sound player.
#include "engine/animation/cSoftBodySoundPlayer.h"

#include <cstring>

#include "engine/scene/uCoord.h"
#include "engine/sound/rSoundPhysics.h"
#include "engine/sound/sSound.h"

VX_DTI_DEFINE_UNLISTED(cSoftBodySoundPlayer, VxObject, 0);

cSoftBodySoundPlayer::~cSoftBodySoundPlayer() {
    if (mpResource) mpResource->release();
    mpResource = nullptr;
}

void cSoftBodySoundPlayer::setResource(rSoundPhysicsSoftBody* resource) {
    // A null argument returns before the release below, so this call can replace the held table
    // but never clear it; only the destructor lets it go.
    if (!resource) return;
    if (mpResource) mpResource->release();
    mpResource = resource;
    resource->addRef();
}

s32 cSoftBodySoundPlayer::choose(s32 attribute, f32 strength) const {
    if (!mpResource || attribute < 0 || attribute >= static_cast<s32>(rSoundPhysicsSoftBody::kIds)) return -1;
    // The attribute is range-checked first because it is the input of the conversion; the
    // converted id gets its own check before it is used to look up a group.
    const s32 id = mpResource->convertId(static_cast<u32>(attribute));
    const u32 count = mpResource->getArray().getLength();
    if (count == 0 || id < 0 || id >= static_cast<s32>(rSoundPhysicsSoftBody::kIds)) return -1;
    s32 i = mpResource->getFirstIndex(static_cast<u32>(id));
    if (i < 0) return -1;
    // The group's entry with the largest distance the strength reaches: the
    // first such entry of a group stored by falling distance, and the same
    // entry whatever order the table keeps its group in.
    s32 chosen = -1;
    f32 best = 0.0f;
    // Entries of one group must sit next to each other: the walk ends at the first entry with
    // another id, or at the end of the table.
    for (; static_cast<u32>(i) < count; ++i) {
        const auto* entry = mpResource->getData(static_cast<u32>(i));
        if (!entry || entry->mId != static_cast<u32>(id)) break;
        // With distances 10, 5 and 2 and a strength of 6, 10 is out of reach, 5 is taken and 2
        // does not beat it. The `chosen < 0` test lets the first reachable entry in even when its
        // distance is zero.
        if (strength >= entry->mDistance && (chosen < 0 || entry->mDistance > best)) {
            chosen = i;
            best = entry->mDistance;
        }
    }
    return chosen;
}

void cSoftBodySoundPlayer::play(s32 attribute, f32 strength, cUnit* model, s32 joint, cUnit* owner) {
    if (!model) return;
    const s32 i = choose(attribute, strength);
    if (i < 0) return;
    const auto* entry = mpResource->getData(static_cast<u32>(i));
    cResource* request = entry ? entry->getSoundRequest() : nullptr;
    sSound* sound = sSound::getInstance();
    if (!request || !sound) return;
    // Identity remains when the model is no uCoord or has no matrix for the joint, and the sound
    // then plays at the origin.
    VxMatrix world = vxIdentity();
    if (model->isKindOf(&uCoord::DTI))
        if (const VxMatrix* m = static_cast<uCoord*>(model)->getWorldMatrix(joint)) world = *m;
    // Row 3 of the matrix, its translation, fills the first four words bit for bit; the fifth
    // stays zero.
    u32 position[5] = {};
    std::memcpy(position, world.m[3], 16);
    sound->playSeAtPosition(request, static_cast<s32>(entry->mReqNo), reinterpret_cast<intptr_t>(owner), position);
}
