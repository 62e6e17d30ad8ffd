#pragma once
// GUI objects: the nodes of the object tree that one layout animation is
// shown as. A cGUIObjRoot heads each tree; placed objects (cGUIObj2D and
// below) carry position, rotation and the reference switches; polygons,
// textures and texture sets draw rectangles; colour adjustments and scissor
// masks act on their subtrees. Message and text objects are in
// cGUIObjMessage.h.
//
// Every visible feature is a named property: layouts and animation tracks
// write the ones without the read-only attribute through the GUI system's
// parameter tables; code reads and writes all of them by name. Setters
// compare first and change nothing on equality; a change marks the world
// matrix dirty, invalidates vertices or marks the root's draw list dirty.
//
// A tree belongs to one GUI unit and is changed in its update and walked in
// its draw, never both at once; it carries no locks.

#include "engine/core/VxObject.h"
#include "engine/gui/sGUI.h"
#include "engine/math/VxVector.h"

class uGUI;
class rGUI;
class cGUIObjRoot;
namespace nGUI {
class Draw;

// Values of the compound properties, in their in-memory form.
struct Size2 {
    s32 w;
    s32 h;
};
struct Float2 {
    f32 x;
    f32 y;
};
struct Float4 {
    f32 v[4];
};
}  // namespace nGUI

class cGUIObject : public VxObject {
    VX_DTI_DECLARE(cGUIObject)

public:
    // mFlags bits.
    static constexpr u32 FLAG_VISIBLE = 1u << 0;
    static constexpr u32 FLAG_LOOP = 1u << 2;
    static constexpr u32 FLAG_FIX_FRAME = 1u << 3;
    static constexpr u32 FLAG_NEEDS_UPDATE = 1u << 4;
    static constexpr u32 FLAG_CLEAR_ON_HIDE = 1u << 5;
    static constexpr u32 FLAG_FRAME_SET = 1u << 16;
    static constexpr u32 FLAG_MATRIX_DIRTY = 1u << 17;
    static constexpr u32 FLAG_MATRIX_CHANGED = 1u << 18;
    static constexpr u32 FLAG_SORT = 1u << 19;
    static constexpr u32 FLAG_MATRIX_DONE = 1u << 21;
    static constexpr u32 FLAG_Y_UP = 1u << 22;
    static constexpr u32 FLAG_ANIMATED = 1u << 23;
    static constexpr u32 FLAG_SUBTREE_DIRTY = 1u << 24;
    static constexpr u32 FLAG_DRAWABLE = 1u << 25;

    // Degrees and radians, at single precision.
    static constexpr f32 kRadToDeg = 57.2957764f;
    static constexpr f32 kDegToRad = 0.0174532924f;

    cGUIObject();
    // Deletes the whole subtree, level by level without recursion.
    ~cGUIObject() override;
    cGUIObject(const cGUIObject&) = delete;
    cGUIObject& operator=(const cGUIObject&) = delete;

    void registerProperties(VxPropertyList* list) override;

    virtual bool isDrawClass() const { return false; }
    virtual u32 getResolutionAdjust() const { return mResolutionAdjust; }
    virtual void update(f32) {}
    virtual void beginDraw(nGUI::Draw*) {}
    virtual void draw(nGUI::Draw*) {}
    virtual void endDraw(nGUI::Draw*) {}
    virtual void onHide() {}
    virtual void invalidateVertices() {}
    virtual void setInheritedResolutionAdjust(u32 index);
    // Work blocks from the heap of the object family's class record.
    virtual void* allocWork(u32 size);
    virtual void freeWork(void* block);
    virtual void setResourceParam(u32) {}

    // ---- Tree ----
    void setFirstChild(cGUIObject* child);
    void setNextSibling(cGUIObject* sibling);
    // The nearest root among this object and its ancestors, or null.
    cGUIObjRoot* findRoot() const;
    void markDrawListDirty() const;
    // Sets or clears the drawable bit; a change marks the draw list dirty.
    void setDrawable(bool on);
    bool isDrawable() const { return (mFlags & FLAG_DRAWABLE) != 0; }
    bool isVisible() const { return (mFlags & FLAG_VISIBLE) != 0; }
    void setVisible(bool on);
    bool isYUp() const { return (mFlags & FLAG_Y_UP) != 0; }

    // ---- Fields ----
    VxMatrix mWorldMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    u32 mId = 0xFFFFFFFFu;
    u32 mFlags = FLAG_VISIBLE | FLAG_MATRIX_DIRTY | FLAG_SORT;
    f32 mFrame = -1.0f;
    u16 mEndFrame = 0;
    u16 mLoopStartFrame = 0;
    u16 mPriority = 0;
    u8 mResolutionAdjust = 1;  // 4 bits
    u8 mTrackNum = 0;
    void* mpTrackState = nullptr;
    cGUIObject* mpChild = nullptr;
    cGUIObject* mpNext = nullptr;
    cGUIObject* mpParent = nullptr;
    uGUI* mpGUI = nullptr;
    rGUI* mpLayout = nullptr;
    const void* mpLayoutInfo = nullptr;

protected:
    void setFlag(u32 bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
    void markMatrixDirty() { mFlags |= FLAG_MATRIX_DIRTY; }

    // Flag-bit properties: bool views of one bit of mFlags.
    template <u32 Bit>
    bool getFlagBit() const {
        return (mFlags & Bit) != 0;
    }
    template <u32 Bit>
    void setFlagBit(bool on) {
        setFlag(Bit, on);
    }

private:
    bool getVisibleProperty() const { return isVisible(); }
    void setVisibleProperty(bool on) { setVisible(on); }
    u32 getPriority() const { return mPriority; }
    void setPriority(u32 value);
    u32 getLoopStartFrame() const { return mLoopStartFrame; }
    void setLoopStartFrame(u32 value) { mLoopStartFrame = static_cast<u16>(value); }
};

// Adds the read-only attribute (not a layout parameter) to the named records
// of a list being registered.
void guiMarkNotParam(VxPropertyList* list, const char* const* names, u32 count);

// ---- Root ----

class cGUIObjRoot : public cGUIObject {
    VX_DTI_DECLARE(cGUIObjRoot)

public:
    static constexpr u32 ROOT_DRAW_LIST_DIRTY = 1u << 0;
    static constexpr u32 ROOT_MATRICES_PENDING = 1u << 1;
    static constexpr u32 kEventCount = 16;

    cGUIObjRoot() = default;
    ~cGUIObjRoot() override;
    void registerProperties(VxPropertyList* list) override;
    virtual void resetAll() {}

    bool isDrawListDirty() const { return (mRootFlags & ROOT_DRAW_LIST_DIRTY) != 0; }
    // Event n (0-15) of the layout animation: the owning unit's hook.
    void fireEvent(u32 n);

    void* mpDrawList = nullptr;
    u32 mOwnerId = 0xFFFFFFFFu;
    u32 mAnimationId = 0xFFFFFFFFu;
    u32 mRootFlags = ROOT_DRAW_LIST_DIRTY;
    u32 mSequenceNum = 0;
    const void* mpCurSequence = nullptr;
    const void* mpSequence = nullptr;
    const void* mpObjectHeader = nullptr;
    cGUIObject** mpObjects = nullptr;
    void* mpWork = nullptr;
};

// ---- Colour adjustment ----

class cGUIObjColorAdjust : public cGUIObject {
    VX_DTI_DECLARE(cGUIObjColorAdjust)

public:
    cGUIObjColorAdjust();
    void registerProperties(VxPropertyList* list) override;
    bool isDrawClass() const override { return true; }

    u32 mColorControl = 0;  // bits 0-3
    u32 mAmbientColor = 0;  // R, G, B, A from the low byte
    alignas(16) f32 mColorScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};

private:
    u32 getColorControl() const { return mColorControl & 0xF; }
    void setColorControl(u32 v) { mColorControl = (mColorControl & ~0xFu) | (v & 0xFu); }
    nGUI::Float4 getColorScale() const;
    void setColorScale(const nGUI::Float4& v);
    u32 getAmbientColor() const { return mAmbientColor; }
    void setAmbientColor(u32 v) { mAmbientColor = v; }
    f32 getSaturation() const { return mColorScale[3]; }
    void setSaturation(f32 v) { mColorScale[3] = v; }
};

// ---- Placed objects ----

class cGUIObj2D : public cGUIObject {
    VX_DTI_DECLARE(cGUIObj2D)

public:
    static constexpr u32 kTransformDefault = 0xFF0;

    cGUIObj2D() = default;
    void registerProperties(VxPropertyList* list) override;

    alignas(16) f32 mPos[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 mRotation[4] = {};
    u32 mTransformAttr = kTransformDefault;

protected:
    u32 getControlPoint() const { return mTransformAttr & 0xF; }
    // Stores bits [shift, shift + width) of mTransformAttr; true when they
    // changed.
    bool storeTransformBits(u32 shift, u32 width, u32 value);

private:
    void setControlPoint(u32 v) {
        if (storeTransformBits(0, 4, v)) invalidateVertices();
    }
    template <u32 Shift, u32 Width>
    u32 getTransformBits() const {
        return (mTransformAttr >> Shift) & ((1u << Width) - 1);
    }
    template <u32 Shift, u32 Width>
    void setTransformBitsDirty(u32 v) {
        if (storeTransformBits(Shift, Width, v)) markMatrixDirty();
    }
    bool getRefPos() const { return getTransformBits<4, 1>() != 0; }
    void setRefPos(bool on) { setTransformBitsDirty<4, 1>(on ? 1 : 0); }
    bool getRefRot() const { return getTransformBits<5, 1>() != 0; }
    void setRefRot(bool on) { setTransformBitsDirty<5, 1>(on ? 1 : 0); }
    template <u32 I>
    f32 getPos() const {
        return mPos[I];
    }
    template <u32 I>
    void setPos(f32 v) {
        storeFloat(&mPos[I], v);
    }
    template <u32 I>
    f32 getRot() const {
        return mRotation[I] * kRadToDeg;
    }
    template <u32 I>
    void setRot(f32 v) {
        storeFloat(&mRotation[I], v * kDegToRad);
    }

protected:
    // Compares (a NaN always differs), stores and marks the matrix dirty.
    void storeFloat(f32* at, f32 v);
};

class cGUIObjNull : public cGUIObj2D {
    VX_DTI_DECLARE(cGUIObjNull)

public:
    cGUIObjNull() = default;
    void registerProperties(VxPropertyList* list) override;

    alignas(16) f32 mScale[4] = {1.0f, 1.0f, 1.0f, 0.0f};

private:
    template <u32 I>
    f32 getScl() const {
        return mScale[I];
    }
    template <u32 I>
    void setScl(f32 v) {
        storeFloat(&mScale[I], v);
    }
};

class cGUIObjChildAnimationRoot : public cGUIObjNull {
    VX_DTI_DECLARE(cGUIObjChildAnimationRoot)

public:
    static constexpr u32 CHILD_PLAY = 1u << 0;

    cGUIObjChildAnimationRoot();
    // Deletes the nested tree and returns its object array.
    ~cGUIObjChildAnimationRoot() override;
    void registerProperties(VxPropertyList* list) override;
    bool isDrawClass() const override { return true; }

    void setChildAnimFrame(u32 frame) { mChildAnimFrame = static_cast<f32>(frame); }
    u32 getChildSequenceId() const { return mChildSequenceId; }
    void setChildSequenceId(u32 id) { mChildSequenceId = id; }

    u32 mChildAnimFlags = CHILD_PLAY;
    u32 mChildSequenceId = 1;
    cGUIObject** mpChildObjects = nullptr;
    cGUIObjRoot* mpChildRoot = nullptr;
    f32 mChildAnimFrame = 0.0f;

private:
    bool getPlay() const { return (mChildAnimFlags & CHILD_PLAY) != 0; }
    void setPlay(bool on) { mChildAnimFlags = on ? (mChildAnimFlags | CHILD_PLAY) : (mChildAnimFlags & ~CHILD_PLAY); }
};

class cGUIObjScissorMask : public cGUIObj2D {
    VX_DTI_DECLARE(cGUIObjScissorMask)

public:
    static constexpr u32 SCISSOR_ENABLE = 1u << 0;
    static constexpr u32 SCISSOR_RECT_DIRTY = 1u << 1;
    static constexpr u32 SCISSOR_SAVED = 1u << 2;

    cGUIObjScissorMask();
    void registerProperties(VxPropertyList* list) override;
    bool isDrawClass() const override { return true; }

    u32 mScissorFlags = SCISSOR_ENABLE | SCISSOR_RECT_DIRTY;
    s32 mSize[2] = {128, 128};
    s32 mRect[4] = {};
    s32 mSavedRect[4] = {};

private:
    bool getEnable() const { return (mScissorFlags & SCISSOR_ENABLE) != 0; }
    void setEnable(bool on) {
        mScissorFlags = on ? (mScissorFlags | SCISSOR_ENABLE) : (mScissorFlags & ~SCISSOR_ENABLE);
    }
    nGUI::Size2 getSize() const { return nGUI::Size2{mSize[0], mSize[1]}; }
    void setSize(const nGUI::Size2& v);
};

// ---- Polygon family ----

class cGUIObjPolygon : public cGUIObj2D {
    VX_DTI_DECLARE(cGUIObjPolygon)

public:
    enum Corner : u32 { LT = 0, RT = 1, LB = 2, RB = 3 };

    cGUIObjPolygon();
    // Returns the vertex range to the GUI vertex memory.
    ~cGUIObjPolygon() override;
    void registerProperties(VxPropertyList* list) override;
    bool isDrawClass() const override { return true; }
    void invalidateVertices() override;

    virtual void setVertexColor(u32 rgba);
    virtual void setVertexAlpha(u8 alpha);
    virtual void setVertexRGB(u32 rgb);
    virtual void setSize(const nGUI::Float2& size);

    u32 mVertexColor[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    f32 mSize[2] = {32.0f, 32.0f};
    nGUI::Range mVertexRecord;
    u32 mPolygonAttr = 1u << 4;  // mask 0, blend state 1, not reversed

protected:
    // Stores the given corners (bit i = corner i) when any differs; then the
    // drawable flag follows the alphas and the vertices are invalidated.
    void storeCorners(u32 corners, u32 rgba);
    void refreshDrawable();
    void freeRange(nGUI::Range* range, bool index);

private:
    u32 getBlendState() const { return (mPolygonAttr >> 4) & 0xFF; }
    void setBlendState(u32 v) { mPolygonAttr = (mPolygonAttr & ~0xFF0u) | ((v & 0xFF) << 4); }
    nGUI::Float2 getSizeProperty() const { return nGUI::Float2{mSize[0], mSize[1]}; }
    void setSizeProperty(const nGUI::Float2& v) { setSize(v); }
    bool getReverse() const { return (mPolygonAttr & (1u << 12)) != 0; }
    void setReverse(bool on);
    u32 getMask() const { return mPolygonAttr & 0xF; }
    void setMask(u32 v) { mPolygonAttr = (mPolygonAttr & ~0xFu) | (v & 0xF); }
    template <u32 Corner>
    u32 getCorner() const {
        return mVertexColor[Corner];
    }
    template <u32 Corners>
    void setCorners(u32 rgba) {
        storeCorners(Corners, rgba);
    }
    u32 getVertexColorProperty() const { return mVertexColor[LT]; }
    void setVertexColorProperty(u32 v) { setVertexColor(v); }
    u8 getVertexAlpha() const { return static_cast<u8>(mVertexColor[LT] >> 24); }
    void setVertexAlphaProperty(u8 v) { setVertexAlpha(v); }
    void setVertexRGBProperty(u32 v) { setVertexRGB(v); }
};

class cGUIObjTexture : public cGUIObjPolygon {
    VX_DTI_DECLARE(cGUIObjTexture)

public:
    cGUIObjTexture();
    ~cGUIObjTexture() override;
    void registerProperties(VxPropertyList* list) override;
    void invalidateVertices() override;
    void setSize(const nGUI::Float2& size) override;

    bool isTiling() const { return ((mTextureAttr >> 4) & 3) != 0; }
    void setTexture(u32 id);

    u32 mTextureId = 0xFFFFFFFFu;
    const void* mpTexture = nullptr;  // the layout's texture entry (rGUI::Texture)
    u32 mTextureAttr = 0;  // bits 0-3 sampler state, 4-5 tiling
    f32 mTextureRect[4] = {0.0f, 0.0f, 32.0f, 32.0f};
    nGUI::Range mIndexRecord;

protected:
    void freeBothRecords();

private:
    u32 getSampler() const { return mTextureAttr & 0xF; }
    void setSampler(u32 v);
    u32 getTiling() const { return (mTextureAttr >> 4) & 3; }
    void setTiling(u32 v);
    u32 getTextureId() const { return mTextureId; }
    nGUI::Float4 getTextureRect() const;
    void setTextureRect(const nGUI::Float4& v);
};

class cGUIObjTextureSet : public cGUIObjTexture {
    VX_DTI_DECLARE(cGUIObjTextureSet)

public:
    cGUIObjTextureSet();
    void registerProperties(VxPropertyList* list) override;
    // Only the left-top colour: the colour constant of the set's draw.
    void setVertexColor(u32 rgba) override;

    u32 mCellNum = 0;
    const f32* mpCell = nullptr;
    u32 mFirstVertex = 0;
    const void* mpVertexBuffer = nullptr;
};
