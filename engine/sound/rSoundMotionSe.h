#pragma once
// A table of motion sound-effect definitions ("mser"): which sound to play
// when a model's motion reaches a marked frame - the request kind and
// number, the joint, an offset, whether the sound follows the joint and
// whether it goes through the attribute sound-effect table. Motions name a
// definition by its 16-bit identifier. Stored as a binary object file.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rSoundMotionSe : public cResource {
    VX_DTI_DECLARE(rSoundMotionSe)

public:
    class cSoundMotionSeData : public VxObject {
        VX_DTI_DECLARE(cSoundMotionSeData)

    public:
        void registerProperties(VxPropertyList* list) override;
        bool hasOffset() const { return mOffset.x != 0.0f || mOffset.y != 0.0f || mOffset.z != 0.0f; }

        VxVector4 mOffset{0.0f, 0.0f, 0.0f, 0.0f};
        u32 mReqType = 0;  // 0-7 the unit's request resources, 8 its stream
        s32 mSeJointID = -1;  // -1: the model itself
        f32 mUpMarginY = 10.0f;
        f32 mDownMarginY = -10.0f;
        s16 mUniqueID = -1;
        s16 mSeReqNo[3] = {0, -1, -1};
        u8 mFreeArea[2] = {};
        bool mSeJointAttachFlag = true;
        bool mAttributeSeFlag = false;
    };

    static constexpr u16 kFormatId = 1;
    static constexpr u16 kNoEntry = 0xFFFF;

    rSoundMotionSe();
    ~rSoundMotionSe() override;
    const char* getExtension() const override { return "mser"; }
    void registerProperties(VxPropertyList* list) override;
    // A file that cannot be read keeps the definitions and their lookup.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    // The definition of an identifier, or null.
    cSoundMotionSeData* findByUniqueId(u16 id) const;
    // Rebuilds the identifier lookup from the definitions. Any negative
    // identifier disables every lookup.
    void buildIdTable();
    u16 getIdTableSize() const { return static_cast<u16>(mIdTable.size()); }

    VxArray mMotionSe;

private:
    std::vector<u16> mIdTable;
};
