#pragma once
// Sound effects by ground attribute ("aser"): rows of a request kind,
// sixteen request numbers (one per attribute value 0-15) and a flag that
// makes the row ground-dependent. The motion sound-effect unit picks the
// number for the attribute under the sound. Stored as a binary object
// file (format 1); it is not saved.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include <vector>

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class cUnit;

class rSoundAttributeSe : public cResource {
    VX_DTI_DECLARE(rSoundAttributeSe)

public:
    class cSoundAttributeSeData : public VxObject {
        VX_DTI_DECLARE(cSoundAttributeSeData)

    public:
        static constexpr u32 kAttributes = 16;
        void registerProperties(VxPropertyList* list) override;
        void copyFrom(const cSoundAttributeSeData& source);

        bool mUseFindIntersect = false;
        u32 mReqType = 0;
        u32 mSeReqId[kAttributes] = {};
    };

    static constexpr u16 kFormatId = 1;

    rSoundAttributeSe();
    ~rSoundAttributeSe() override;
    const char* getExtension() const override { return "aser"; }
    void registerProperties(VxPropertyList* list) override;
    // A file that cannot be read keeps the rows.
    bool load(VxStream* stream) override;
    // Not supported: writes nothing.
    bool save(VxStream* stream) override;

    cSoundAttributeSeData* getData(u32 index) const;
    // The request number of the row for the attribute: attributes 1-15
    // their own, 0 and any other value that of attribute 0; 0 without the
    // row.
    u32 getSeReqId(u32 index, u32 attribute) const;
    bool getUseFindIntersect(u32 index) const;
    bool resize(u32 count);
    void setData(u32 index, const cSoundAttributeSeData* source);
    u32 getDataNum() const { return static_cast<u32>(mData.size()); }

    // The sound requests of the sound units.
    virtual void playOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint);
    virtual void playAtPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& position);
    virtual void play(cResource* request, s32 number, intptr_t owner);

private:
    cSoundAttributeSeData* getDataProperty(u32 index) const { return getData(index); }
    void setDataProperty(cSoundAttributeSeData* source, u32 index) { setData(index, source); }
    s32 getDataNumProperty() const { return static_cast<s32>(mData.size()); }
    void setDataNumProperty(s32 count) { resize(count > 0 ? static_cast<u32>(count) : 0u); }
    u32 getCountProperty() const { return getDataNum(); }
    bool resizeProperty(u32 count) { return resize(count); }

    std::vector<cSoundAttributeSeData*> mData;
};
