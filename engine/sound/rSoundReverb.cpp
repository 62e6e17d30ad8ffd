/*
 * Loads numbered reverb presets from a file of fixed-size entries and finds them by identifier.
 * load makes one object per entry in file order and builds the index from the identifiers in that
 * same order, so a position found in mIndex is also the position in mData. findData relies on that
 * match, which is why the list and the index are renewed together.
 */
#include "engine/sound/rSoundReverb.h"

#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/sound/cSoundBytes.h"
#include "engine/sound/sSound.h"

VX_DTI_DEFINE(rSoundReverb, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundReverb::cSoundReverbData, "rSoundReverb::cSoundReverbData", VxObject, 0);

void rSoundReverb::cSoundReverbData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mId", &mId);
    list->addMember<VX_TYPE_F32>(this, "mOutputLevel", &mOutputLevel);
    list->addMember<VX_TYPE_S32>(this, "mRoom", &mRoom);
    list->addMember<VX_TYPE_S32>(this, "mRoomHF", &mRoomHF);
    list->addMember<VX_TYPE_F32>(this, "mDecayTime", &mDecayTime);
    list->addMember<VX_TYPE_F32>(this, "mDecayHFRatio", &mDecayHFRatio);
    list->addMember<VX_TYPE_S32>(this, "mReflections", &mReflections);
    list->addMember<VX_TYPE_F32>(this, "mReflectionsDelay", &mReflectionsDelay);
    list->addMember<VX_TYPE_S32>(this, "mReverb", &mReverb);
    list->addMember<VX_TYPE_F32>(this, "mReverbDelay", &mReverbDelay);
    list->addMember<VX_TYPE_F32>(this, "mDiffusion", &mDiffusion);
    list->addMember<VX_TYPE_F32>(this, "mDensity", &mDensity);
    list->addMember<VX_TYPE_F32>(this, "mHFReference", &mHFReference);
    list->addMember<VX_TYPE_F32>(this, "mEarlyReflectionScaler", &mEarlyReflectionScaler, 0x10000);
    list->addMember<VX_TYPE_F32>(this, "mLFreference", &mLFreference, 0x10000);
    list->addMember<VX_TYPE_F32>(this, "mRoomLF", &mRoomLF, 0x10000);
}

// Reads 14 values of 4 bytes, which is the whole 56-byte part. The reads follow the order of the
// stored fields, so moving one line shifts the meaning of the values after it. The identifier and
// level come from the caller because they lie before these bytes.
void rSoundReverb::cSoundReverbData::fill(const u8* bytes, u32 id, f32 outputLevel) {
    cSoundByteReader in(bytes, 56);
    mId = id;
    mOutputLevel = outputLevel;
    mRoom = in.s32v();
    mRoomHF = in.s32v();
    mDecayTime = in.f32v();
    mDecayHFRatio = in.f32v();
    mReflections = in.s32v();
    mReflectionsDelay = in.f32v();
    mReverb = in.s32v();
    mReverbDelay = in.f32v();
    mDiffusion = in.f32v();
    mDensity = in.f32v();
    mHFReference = in.f32v();
    mEarlyReflectionScaler = in.f32v();
    mLFreference = in.f32v();
    mRoomLF = in.f32v();
}

const f32 rSoundReverb::DefaultLevel = sSound::gainToDb(1.0f);

rSoundReverb::rSoundReverb() {
    mAttr = 0x16;
    mData.mAutoDelete = true;
}

// The presets were made with new in load and belong to mData, so they are deleted with it.
rSoundReverb::~rSoundReverb() { mData.deleteAll(true); }

void rSoundReverb::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    // The name mReverb stands here for the whole preset list; inside a preset the same name is a
    // single integer value.
    list->addMember<VX_TYPE_CLASS>(this, "mReverb", &mData);
}

bool rSoundReverb::load(VxStream* stream) {
    cSoundPresetFile file;
    // The file is read into a local, so on a refusal mHeader and the index stay as they were along
    // with the presets.
    if (!file.read(stream, "REVR", cSoundReverbData::kBytes)) return false;
    mHeader = file.mHeader;
    mData.deleteAll(true);
    std::vector<u32> ids;
    for (u32 i = 0; i < file.mHeader.mCount; ++i) {
        const u8* entry = file.entry(i, cSoundReverbData::kBytes);
        // An entry's 64 bytes are 4 of identifier, 4 of output level and the 56 that fill reads
        // from entry + 8.
        cSoundByteReader head(entry, 8);
        const u32 id = head.u32v();
        const f32 level = head.f32v();
        auto* data = new cSoundReverbData();
        data->fill(entry + 8, id, level);
        mData.push(data);
        ids.push_back(id);
    }
    mIndex.build(ids);  // without an index, lookups search in order
    return true;
}

// A negative position means the identifier is unknown and gives null. The preset returned still
// belongs to the resource and is deleted by the next successful load.
const rSoundReverb::cSoundReverbData* rSoundReverb::findData(u32 id) const {
    const s32 i = mIndex.find(id);
    return i >= 0 ? getData(static_cast<u32>(i)) : nullptr;
}
