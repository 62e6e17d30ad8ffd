#include "engine/sound/rSoundEQ.h"

#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/sound/cSoundBytes.h"

VX_DTI_DEFINE(rSoundEQ, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundEQ::cEQData, "rSoundEQ::cEQData", VxObject, 0);

void rSoundEQ::cEQData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mId", &mId);
    list->addMember<VX_TYPE_U32>(this, "mCategory", &mCategory);
    list->addMember<VX_TYPE_U32>(this, "mEnable", &mEnable);
    list->addMember<VX_TYPE_U32>(this, "mLowType", &mLowType);
    list->addMember<VX_TYPE_U32>(this, "mHighType", &mHighType);
    list->addMember<VX_TYPE_F32>(this, "mLowFreq", &mLowFreq);
    list->addMember<VX_TYPE_F32>(this, "mLowGain", &mLowGain);
    list->addMember<VX_TYPE_F32>(this, "mLowQ", &mLowQ);
    list->addMember<VX_TYPE_F32>(this, "mMidLowFreq", &mMidLowFreq);
    list->addMember<VX_TYPE_F32>(this, "mMidLowGain", &mMidLowGain);
    list->addMember<VX_TYPE_F32>(this, "mMidLowQ", &mMidLowQ);
    list->addMember<VX_TYPE_F32>(this, "mMidHighFreq", &mMidHighFreq);
    list->addMember<VX_TYPE_F32>(this, "mMidHighGain", &mMidHighGain);
    list->addMember<VX_TYPE_F32>(this, "mMidHighQ", &mMidHighQ);
    list->addMember<VX_TYPE_F32>(this, "mHighFreq", &mHighFreq);
    list->addMember<VX_TYPE_F32>(this, "mHighGain", &mHighGain);
    list->addMember<VX_TYPE_F32>(this, "mHighQ", &mHighQ);
}

void rSoundEQ::cEQData::fill(const u8* bytes, u32 id, u32 category) {
    cSoundByteReader in(bytes, 60);
    mId = id;
    mCategory = category;
    mEnable = in.u32v();
    mLowType = in.u32v();
    mHighType = in.u32v();
    for (f32* band : {&mLowFreq, &mLowGain, &mLowQ, &mMidLowFreq, &mMidLowGain, &mMidLowQ, &mMidHighFreq, &mMidHighGain,
                      &mMidHighQ, &mHighFreq, &mHighGain, &mHighQ})
        *band = in.f32v();
}

f32 rSoundEQ::cEQData::getBand(u32 i) const {
    const f32 bands[12] = {mLowFreq,     mLowGain,     mLowQ,     mMidLowFreq, mMidLowGain, mMidLowQ,
                           mMidHighFreq, mMidHighGain, mMidHighQ, mHighFreq,   mHighGain,   mHighQ};
    return i < 12 ? bands[i] : 0.0f;
}

rSoundEQ::rSoundEQ() {
    mAttr = 0x16;
    mData.mAutoDelete = true;
}

rSoundEQ::~rSoundEQ() { mData.deleteAll(true); }

bool rSoundEQ::load(VxStream* stream) {
    cSoundPresetFile file;
    if (!file.read(stream, "EQUR", cEQData::kBytes)) return false;
    mHeader = file.mHeader;
    mData.deleteAll(true);
    std::vector<u32> ids;
    for (u32 i = 0; i < file.mHeader.mCount; ++i) {
        const u8* entry = file.entry(i, cEQData::kBytes);
        cSoundByteReader head(entry, 8);
        const u32 id = head.u32v();
        const u32 category = head.u32v();
        auto* data = new cEQData();
        data->fill(entry + 8, id, category);
        mData.push(data);
        ids.push_back(id);
    }
    mIndex.build(ids);  // without an index, lookups search in order
    return true;
}

const rSoundEQ::cEQData* rSoundEQ::findData(u32 id) const {
    const s32 i = mIndex.find(id);
    return i >= 0 ? getData(static_cast<u32>(i)) : nullptr;
}
