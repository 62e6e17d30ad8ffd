#pragma once
// The positioned instance and the scissor-mask instance.
//
// A null places its subtree: position, scale and Euler rotation, what it
// takes of the parent (position, rotation, per-axis scale), an anchor of
// the unit's screen rectangle (2D), and a resolution-adjust index into the
// unit's factor table (own, or inherited from the nearest null above that
// has one). It also carries colour and draw state down its subtree: a
// colour level or the saturation, the draw pass (render-target set) and the
// depth state. Every further instance class derives from it.
//
// A scissor mask clips its subtree to the screen rectangle of its
// transformed Size rectangle, inside any enclosing mask's rectangle.

#include "engine/gui/cGUIInstance.h"

class cGUIInstNull : public cGUIInstance {
    VX_DTI_DECLARE(cGUIInstNull)

public:
    static constexpr u32 kAttrDefault = 0xFF102000;
    static constexpr u32 ATTR_REF_POSITION = 1u << 24;
    static constexpr u32 ATTR_REF_ROTATION = 1u << 25;

    cGUIInstNull();
    void registerProperties(VxPropertyList* list) override;
    void update(f32) override {}
    // Colour level or saturation by ColorControl; endDraw closes what
    // beginDraw opened.
    void beginDraw(nGUI::Draw* context) override;
    // Draw pass (and the unit's sort key in 2D), then the depth state.
    void draw(nGUI::Draw* context) override;
    void endDraw(nGUI::Draw* context) override;
    void calcWorldMatrix(const VxMatrix& parent) override;
    void setResolutionAdjust(u32 n) override;
    void setInheritedResolutionAdjust(u32 n) override;

    u32 getOwnResolutionAdjust() const { return (mAttr >> 16) & 0xF; }
    u32 getInheritedResolutionAdjust() const { return (mAttr >> 20) & 0xF; }
    u32 getEffectiveResolutionAdjust() const {
        const u32 own = getOwnResolutionAdjust();
        return own ? own : getInheritedResolutionAdjust();
    }
    u32 getAttrBits(u32 shift, u32 width) const { return (mAttr >> shift) & ((1u << width) - 1); }

    // The billboard matrix of mode 1 (facing the camera) or 2 (turning
    // about the world up axis) under the unit's world matrix; camera is the
    // view's camera-to-world matrix (null: the unit's matrix). Other modes
    // leave out as it is and return false. A vertical back axis keeps the
    // last horizontal facing.
    bool calcBillboardMatrix(VxMatrix* out, u32 mode, const VxMatrix* camera);
    // The unit's world matrix (the identity without a unit).
    VxMatrix getUnitMatrix() const;

    u32 mAttr = kAttrDefault;
    u32 mAmbientColor = 0;  // R, G, B, A from the low byte
    alignas(16) f32 mColorScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    f32 mPos[4] = {};
    f32 mScale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    f32 mRotation[4] = {};
    u32 mOpened = 0;  // what beginDraw opened: 0 nothing, 1 colour, 2 saturation
    f32 mFacing[2] = {0.0f, 1.0f};  // last horizontal back axis (x, z) of mode 2

protected:
    // Stores bits [shift, shift + width); true when they changed.
    bool storeAttr(u32 shift, u32 width, u32 value);
    void storeFloat(f32* at, f32 value);
    // The unit's resolution factors of index k ((1, 1) without a unit).
    void resolutionFactor(u32 k, f32* fx, f32* fy) const;

private:
    template <u32 Shift, u32 Width>
    u32 getBits() const {
        return getAttrBits(Shift, Width);
    }
    template <u32 Shift, u32 Width>
    void setBits(u32 v) {
        storeAttr(Shift, Width, v);
    }
    template <u32 Shift, u32 Width>
    void setBitsDirty(u32 v) {
        if (storeAttr(Shift, Width, v)) mFlags |= FLAG_MATRIX_DIRTY;
    }
    template <u32 Bit>
    bool getBool() const {
        return (mAttr & (1u << Bit)) != 0;
    }
    template <u32 Bit>
    void setBoolDirty(bool on) {
        setBitsDirty<Bit, 1>(on ? 1 : 0);
    }
    u32 getResolutionProperty() const { return getOwnResolutionAdjust(); }
    void setResolutionProperty(u32 v) { setResolutionAdjust(v); }
    template <u32 I>
    f32 getPos() const {
        return mPos[I];
    }
    template <u32 I>
    void setPos(f32 v) {
        storeFloat(&mPos[I], v);
    }
    template <u32 I>
    f32 getScl() const {
        return mScale[I];
    }
    template <u32 I>
    void setScl(f32 v) {
        storeFloat(&mScale[I], v);
    }
    template <u32 I>
    f32 getRot() const;
    template <u32 I>
    void setRot(f32 degrees);
    struct Float4Value {
        f32 v[4];
    };
    Float4Value getColorScale() const;
    void setColorScale(const Float4Value& v);
    u32 getAmbient() const { return mAmbientColor; }
    void setAmbient(u32 v) { mAmbientColor = v; }
    f32 getSaturation() const { return mColorScale[3]; }
    void setSaturation(f32 v) { mColorScale[3] = v; }
};

class cGUIInstScissorMask : public cGUIInstNull {
    VX_DTI_DECLARE(cGUIInstScissorMask)

public:
    static constexpr u32 SCISSOR_ENABLE = 1u << 0;
    static constexpr u32 SCISSOR_RECT_DIRTY = 1u << 1;
    static constexpr u32 SCISSOR_SAVED = 1u << 2;

    cGUIInstScissorMask() = default;
    void registerProperties(VxPropertyList* list) override;
    void calcWorldMatrix(const VxMatrix& parent) override;
    // Clips the subtree to mRect within the enclosing rectangle, and back.
    void beginDraw(nGUI::Draw* context) override;
    void endDraw(nGUI::Draw* context) override;
    // 2D only: the screen rectangle grown by scale about its centre.
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray, const VxMatrix* camera) override;
    // Integer bounds (left, top, right, bottom) of the Size rectangle's
    // corners under the world matrix.
    void calcScreenRect(s32 (&out)[4]) const;

    u32 mScissorFlags = SCISSOR_ENABLE | SCISSOR_RECT_DIRTY;
    s32 mSize[2] = {128, 128};
    s32 mRect[4] = {};
    s32 mSavedRect[4] = {};

private:
    struct SizeValue {
        s32 w;
        s32 h;
    };
    bool getEnable() const { return (mScissorFlags & SCISSOR_ENABLE) != 0; }
    void setEnable(bool on) {
        mScissorFlags = on ? (mScissorFlags | SCISSOR_ENABLE) : (mScissorFlags & ~SCISSOR_ENABLE);
    }
    SizeValue getSize() const { return SizeValue{mSize[0], mSize[1]}; }
    void setSize(const SizeValue& v);
};
