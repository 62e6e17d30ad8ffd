/*
 * Carries six speakers' positions, angles and direction curves between an XML document and this
 * object by way of the registered property list. Loading parses into a scratch object and copies
 * from it only after the parse succeeds, so a refused document changes nothing here. Curve slots
 * are changed through setDirectionalCurve, which also ends the object's hold on them.
 */
#include "engine/sound/rSoundSpeakerSetXml.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(rSoundSpeakerSetXml, cResource, 0);

rSoundSpeakerSetXml::~rSoundSpeakerSetXml() {
    // Passing null gives up the reference counted for each slot; without this the curves would
    // outlive their last user.
    for (u32 i = 0; i < kSpeakers; ++i) setDirectionalCurve(i, nullptr);
}

void rSoundSpeakerSetXml::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mCoordinate", &mCoordinate);
    list->addMember<VX_TYPE_U32>(this, "mSpeakerSetting", &mSpeakerSetting);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "mSpeakerPosition", mSpeakerPosition);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "mSpeakerOrientation", mSpeakerOrientation);
    list->addIndexedAccessorCustom<&rSoundSpeakerSetXml::getCurveProperty, &rSoundSpeakerSetXml::setCurveProperty,
                                   &rSoundSpeakerSetXml::getSpeakerCountProperty>(this, "mpDirectionalCurve",
                                                                                  "resource");
}

void rSoundSpeakerSetXml::setDirectionalCurve(u32 speaker, cResource* curve) {
    // A speaker number of 6 or more is ignored, so no slot past the array is touched.
    if (speaker < kSpeakers) nSoundUnit::hold(&mpDirectionalCurve[speaker], curve);
}

bool rSoundSpeakerSetXml::load(VxStream* stream) {
    rSoundSpeakerSetXml scratch;
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    if (!stream || !s.loadXml(stream, "SoundSpeakerSet", &scratch, VxSerializer::MODE_ALL)) return false;
    mCoordinate = scratch.mCoordinate;
    mSpeakerSetting = scratch.mSpeakerSetting;
    for (u32 i = 0; i < kSpeakers; ++i) {
        mSpeakerPosition[i] = scratch.mSpeakerPosition[i];
        mSpeakerOrientation[i] = scratch.mSpeakerOrientation[i];
        // The curve is held here while scratch still holds it; scratch's destructor then clears
        // only its own slots.
        setDirectionalCurve(i, scratch.mpDirectionalCurve[i]);
    }
    return true;
}

bool rSoundSpeakerSetXml::save(VxStream* stream) {
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    return stream && s.saveXml(stream, "SoundSpeakerSet", this, VxSerializer::MODE_ALL);
}
