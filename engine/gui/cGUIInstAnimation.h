#pragma once
// Animation instances: a null instance that shows one layout animation (a
// tree of GUI objects) and plays its sequences.
//
// cGUIInstAnimation builds the tree of AnimationId from its own layout or
// from the layout it references by ResourceId, plays the current sequence
// at Speed frames per update, stops at an optional stop frame, passes its
// matrix, colour, mask, foundation and billboard settings to the objects
// and reports picks and bounds.
//
// cGUIInstAnimVariable shows the frame a GUI variable of the unit holds;
// cGUIInstAnimControl plays the frame range or sequence that the
// variable's value selects from a table of the layout.

#include "engine/gui/cGUIInstNull.h"

class cGUIObject;
class cGUIObjRoot;
class cGUIVariable;

class cGUIInstAnimation : public cGUIInstNull {
    VX_DTI_DECLARE(cGUIInstAnimation)

public:
    static constexpr u32 ANIM_FOUNDATION = 1u << 8;
    // mFrame stops advancing here.
    static constexpr f32 kFrameLimit = 65535.0f;

    cGUIInstAnimation();
    // Deletes the tree (the children follow in the base destructor).
    ~cGUIInstAnimation() override;
    void registerProperties(VxPropertyList* list) override;
    void registerEventProperties(VxPropertyList* list) override;
    void reset() override;
    void unload() override;
    bool isAnimationEnd() override;
    void update(f32 frames) override;
    void beginDraw(nGUI::Draw* context) override;
    void draw(nGUI::Draw* context) override;
    void endDraw(nGUI::Draw* context) override;
    void calcWorldMatrix(const VxMatrix& parent) override;
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray, const VxMatrix* camera) override;
    void onStop() override;
    void getBoundingBox(nGUI::Box* out, const VxMatrix* camera) override;
    void setResolutionAdjust(u32 n) override;
    void setInheritedResolutionAdjust(u32 n) override;
    void resetFrame() override;
    // 1 without a tree, -1 without a current sequence, else its number.
    s32 getSequence() const override;

    // A different sequence starts at frame 0; the current one changes
    // nothing.
    void setSequence(s32 n);
    void setFrame(f32 f, bool force);
    // The frame on an object and its subtree, nested animations excepted.
    static void setObjectFrame(cGUIObject* object, f32 f, bool force);
    void playFromFrame(f32 f, bool force);
    void setAnimationId(s32 n);
    void setResourceId(s32 id);
    // Frame count of the tree's current sequence (0 without one).
    u32 getSequenceFrameCount() const;
    cGUIObjRoot* getTree() const { return mpAnimRoot; }

    u32 getMask() const { return mAnimAttr & 0xF; }
    u32 getBillboard() const { return (mAnimAttr >> 4) & 0xF; }
    bool isFoundation() const { return (mAnimAttr & ANIM_FOUNDATION) != 0; }

    // Builds the object tree of animation n of the layout after checking
    // its records (counts, first index, links): null, and nothing built,
    // when the animation is missing or its records are not a tree.
    static cGUIObjRoot* createGUIAnimation(uGUI* unit, rGUI* layout, s32 n, cGUIObject*** outObjects);

    f32 mFrame = 0.0f;
    f32 mStopFrame = -1.0f;
    u32 mAnimAttr = 0;
    f32 mSpeed = 1.0f;
    s32 mResourceId = -1;
    s32 mAnimationId = -1;
    cGUIObject** mpObjects = nullptr;
    cGUIObjRoot* mpAnimRoot = nullptr;

protected:
    // The timed playback: mSpeed * frames.
    void play(f32 frames);
    void releaseTree();
    // The sort depth of the recorder's key from a point and the view.
    static void setSortDepth(nGUI::Draw* context, f32 depth);

private:
    u32 getResourceIdProperty() const { return static_cast<u32>(mResourceId); }
    void setResourceIdProperty(u32 v) { setResourceId(static_cast<s32>(v)); }
    u32 getAnimationIdProperty() const { return static_cast<u32>(mAnimationId); }
    void setAnimationIdProperty(u32 v) { setAnimationId(static_cast<s32>(v)); }
    u32 getSequenceProperty() const { return static_cast<u32>(getSequence()); }
    void setSequenceProperty(u32 v) { setSequence(static_cast<s32>(v)); }
    void setMask(u32 v) { mAnimAttr = (mAnimAttr & ~0xFu) | (v & 0xF); }
    void setFoundation(bool on) { mAnimAttr = on ? (mAnimAttr | ANIM_FOUNDATION) : (mAnimAttr & ~ANIM_FOUNDATION); }
    void setBillboard(u32 v);
    void frameResetEvent() { resetFrame(); }
};

class cGUIInstAnimVariable : public cGUIInstAnimation {
    VX_DTI_DECLARE(cGUIInstAnimVariable)

public:
    cGUIInstAnimVariable() = default;
    void registerProperties(VxPropertyList* list) override;
    // The frame is the variable's value (negative values show frame 0).
    void update(f32 frames) override;
    void setVariableId(s32 id) override;

    s32 mVariableId = -1;
    cGUIVariable* mpVariable = nullptr;

protected:
    // The variable's value as an integer (a float variable's value
    // truncated) and as a float (0 for other classes).
    s32 variableInt() const;
    f32 variableFloat() const;

private:
    u32 getVariableProperty() const { return static_cast<u32>(mVariableId); }
    void setVariableProperty(u32 v) { setVariableId(static_cast<s32>(v)); }
};

class cGUIInstAnimControl : public cGUIInstAnimVariable {
    VX_DTI_DECLARE(cGUIInstAnimControl)

public:
    static constexpr u32 kRangeSize = 20;
    static constexpr u32 RANGE_LOOP = 1u << 0;
    static constexpr u32 RANGE_REVERSE = 1u << 1;

    // A range record as read from the layout's block.
    struct Range {
        u32 mFlags;
        s32 mValue;
        f32 mFirst;  // range mode
        f32 mLast;
        s32 mSequence;  // sequence mode
    };

    cGUIInstAnimControl() = default;
    void registerProperties(VxPropertyList* list) override;
    void reset() override;
    bool isAnimationEnd() override { return mpCurRange == nullptr; }
    void update(f32 frames) override;
    void resetFrame() override { restartRange(); }
    // A u32 count and count 20-byte records; a block shorter than its count
    // says leaves the control without records.
    void setLayoutParam(const u8* data, u32 size) override;
    void copyLayoutParam(cGUIInstance* other) override;
    void restartRange() override;

    u32 mRangeNum = 0;
    s32 mLastValue = -1;
    f32 mPosition = 0.0f;
    u8 mUseSequence = 0;
    const u8* mpTable = nullptr;
    const u8* mpCurRange = nullptr;

private:
    const u8* findRange(s32 value) const;
    void startRange(const Range& r);
    void updateRange(f32 frames, bool started);
    void updateSequence(f32 frames, bool started);
    bool getUseSequence() const { return mUseSequence != 0; }
    void setUseSequence(bool on) { mUseSequence = on ? 1 : 0; }
};
