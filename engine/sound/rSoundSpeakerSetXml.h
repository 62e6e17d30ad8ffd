#pragma once
// The editable form of a speaker set ("sssr.xml", root "SoundSpeakerSet"):
// the coordinate mode and six virtual speakers, each with a position,
// orientation angles and an optional direction curve. Tools turn it into
// the speaker-set tables of the sound requests; here it loads and saves
// through its properties only.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rSoundSpeakerSetXml : public cResource {
    VX_DTI_DECLARE(rSoundSpeakerSetXml)

public:
    static constexpr u32 kSpeakers = 6;

    rSoundSpeakerSetXml() { mAttr = 6; }
    ~rSoundSpeakerSetXml() override;
    rSoundSpeakerSetXml(const rSoundSpeakerSetXml&) = delete;
    rSoundSpeakerSetXml& operator=(const rSoundSpeakerSetXml&) = delete;
    const char* getExtension() const override { return "sssr.xml"; }
    void registerProperties(VxPropertyList* list) override;
    // A document that cannot be read keeps the set.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // A speaker's direction curve (counted reference); null clears it.
    void setDirectionalCurve(u32 speaker, cResource* curve);
    cResource* getDirectionalCurve(u32 speaker) const {
        return speaker < kSpeakers ? mpDirectionalCurve[speaker] : nullptr;
    }

    u32 mCoordinate = 0;  // 0 listener-relative, 1 world, 2 source-relative, 3 around the source
    u32 mSpeakerSetting = 0;
    VxVector4 mSpeakerPosition[kSpeakers] = {};
    VxVector4 mSpeakerOrientation[kSpeakers] = {};  // angles a, b, c (radians)

private:
    cResource* getCurveProperty(u32 speaker) const { return getDirectionalCurve(speaker); }
    void setCurveProperty(cResource* const* curve, u32 speaker) {
        setDirectionalCurve(speaker, curve ? *curve : nullptr);
    }
    u32 getSpeakerCountProperty() const { return kSpeakers; }

    cResource* mpDirectionalCurve[kSpeakers] = {};  // counted
};
