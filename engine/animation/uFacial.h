#pragma once
// A unit that animates the face of one model. A pattern resource holds, for
// a set of face joints, a neutral value and one value per expression
// pattern; a facial animation holds one curve per channel. Each move sets
// the face joints to their neutral values, adds every pattern's difference
// from neutral weighted by its channel (channel c >= 4 weights pattern
// c - 3), turns the two eye joints by the angles of channels 0 to 3, has
// the model recompute its joint matrices and advances the frame.
//
// The pattern resource is a motion list whose block is read as the pattern
// table (little-endian): u16 record count at byte 6, 16-byte records from
// byte 24: byte 0 value layout, byte 1 target (0 rotation, 1 translation,
// 2 scale), byte 3 joint number, bytes 12-15 the byte offset of the values
// in the block. Rotations are 4 f32, translations and scales 3 f32; a
// rotation of layout 3 or a vector of layout 1 holds one value per pattern,
// any other layout one value for all. Value 0 is the neutral value. Records
// and values that do not lie inside the block are passed over.
//
// The unit holds one reference on each resource and none on the model,
// which it drops once it is neither new nor active. It runs in the move
// pass, before the model's joints are read by anyone else.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
class rFacialAnimation;
class rMotionList;
class uModel;

class uFacial : public cUnit {
    VX_DTI_DECLARE(uFacial)

public:
    static constexpr u32 kRecordSize = 16;
    static constexpr u32 kRecordTable = 24;
    static constexpr f32 kMinWeight = 1e-9f;

    // One pattern record's neutral values as last applied.
    struct alignas(16) WorkEntry {
        VxVector4 mRot;
        VxVector4 mTrans;
        VxVector4 mScale;
    };

    uFacial();
    ~uFacial() override;
    uFacial(const uFacial&) = delete;
    uFacial& operator=(const uFacial&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw*) override {}
    // The file name of the animation's path, or the class name without one.
    const char* getName() override;

    // Each holds one reference on the new resource and rebuilds the work
    // arrays; a pattern that is no motion list is refused.
    void setPattern(cResource* pattern);
    void setAnimation(rFacialAnimation* animation);
    rMotionList* getPattern() const { return mpPattern; }
    rFacialAnimation* getAnimation() const { return mpAnimation; }
    // Stores the frame and searches every channel's key again from key 0.
    void setFrame(f32 frame);
    f32 getFrame() const { return mFrame; }
    uModel* getModel() const { return mpModel; }
    void setModel(uModel* model) { mpModel = model; }

    void rebuildWork();
    void blendPatterns();
    void applyEyes();
    void applyNeutralPose(u32 jointNo);
    void advance();

    u16 getWorkCount() const { return mWorkCount; }
    const WorkEntry* getWork() const { return mpWork; }
    const u32* getCursors() const { return mpCursor; }

    uModel* mpModel = nullptr;
    rMotionList* mpPattern = nullptr;
    rFacialAnimation* mpAnimation = nullptr;
    WorkEntry* mpWork = nullptr;
    u16 mWorkCount = 0;
    f32 mFrame = 0.0f;
    f32 mSpeed = 1.0f;
    bool mLoop = true;
    bool mPause = false;
    u32* mpCursor = nullptr;

private:
    u32 recordCount() const;
    const u8* record(u32 r) const;
    // Value k of a record (its single value for other layouts); false when
    // it does not lie inside the pattern block.
    bool value(const u8* rec, u32 k, VxVector4* out) const;
    f32 channelValue(u32 c) const;
    void freeWork();

    VxObject* getModelProperty() const;
    void setModelProperty(VxObject* model);
    cResource* getPatternProperty() const;
    void setPatternProperty(cResource* const* resource);
    cResource* getAnimationProperty() const;
    void setAnimationProperty(cResource* const* resource);
    s32 getEyeRight() const;
    s32 getEyeLeft() const;
};
