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
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"

class uGUI;
class rGUI;
class cGUIObjRoot;
namespace nGUI {
class Draw;
struct TrackBinding;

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
// Axis-aligned world box: minimum x, y, z, 0 and maximum x, y, z, 0. All
// zeros is the empty box.
struct Box {
    f32 min[4];
    f32 max[4];
};
// Pick ray of Y-up layouts: origin and direction (x, y, z).
struct Ray {
    VxVector4 origin;
    VxVector4 dir;
};
// Local rectangle x0, y0, x1, y1.
struct Rect {
    f32 x0;
    f32 y0;
    f32 x1;
    f32 y1;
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
    // World-space box of the object alone.
    virtual void getBoundingBox(nGUI::Box* out) const;
    // Recomputes mWorldMatrix from the parent's.
    virtual void calcWorldMatrix(const VxMatrix& parent);
    // Whether the point (or, for Y-up objects, the ray) hits the object; the
    // tested shape grows by scale about its centre.
    virtual bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const;
    // Back to frame -1 with the matrix to recompute.
    virtual void resetAnimation();
    // The layout's initial parameters; the parent re-sorts its children.
    virtual void applyInitialValues();

    // ---- Animation ----
    // The object's layout record (an rGUI::Object) and its track states.
    void bindLayout(const void* record, nGUI::TrackBinding* states);
    // Moves to a frame (wrapped by the loop) and applies the tracks there;
    // without force a fix-frame object stays. Nothing when already there.
    void setFrame(f32 frame, bool force);
    // setFrame (frame, force) on the object and every object below it.
    static void setFrameRecursive(cGUIObject* top, f32 frame);
    // onHide on every object below this one, once each.
    void notifyHidden();
    // Stable sort of the children by priority, lowest first.
    void sortChildren();

    // ---- Placement ----
    // Recomputes every dirty matrix of this subtree, without recursion;
    // force recomputes all of them.
    void updateWorldMatrices(const VxMatrix& parent, bool force);
    // The owning unit's resolution factors of index i; (1, 1) without a unit
    // or for indices the table does not hold.
    nGUI::Float2 getResolutionFactor(u32 index) const;
    // mId of the front-most object of this subtree that the point (or ray)
    // hits, or 0xFFFFFFFF; invisible children and the subtree of a missed
    // scissor mask are skipped.
    u32 pick(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const;
    // The object's box merged with the non-empty boxes of its visible
    // children's subtrees.
    void getTreeBounds(nGUI::Box* out) const;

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
    // The root whose object table holds this object (the root itself for
    // entry 0), null outside a table; what an update of that root must
    // know of the object is told to it.
    cGUIObjRoot* mpTableRoot = nullptr;

protected:
    void setFlag(u32 bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
    // Sets the matrix-dirty bit; a clean object tells its root, whose
    // update then looks for dirty matrices again.
    void markMatrixDirty() {
        if (mFlags & FLAG_MATRIX_DIRTY) return;
        mFlags |= FLAG_MATRIX_DIRTY;
        tellRootMatrixDirty();
    }
    // Sets the parent's children-need-sort bit and tells the parent's root.
    void markParentUnsorted();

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
    void tellRootMatrixDirty() const;
    void noteRelink(const cGUIObject* moved) const;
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
    // Nested animations deeper than this are not built: a layout whose child
    // animation names itself or an enclosing one would never end.
    static constexpr u32 kMaxNesting = 8;

    // Draw list entry kinds.
    enum : u32 { DRAW_OPEN = 0, DRAW_CLOSE = 1, DRAW_END = 2 };
    struct DrawEntry {
        u32 mKind;
        cGUIObject* mpObject;
    };

    cGUIObjRoot() = default;
    ~cGUIObjRoot() override;
    void registerProperties(VxPropertyList* list) override;
    void setInheritedResolutionAdjust(u32 index) override;
    void resetAnimation() override;
    void update(f32 frames) override;
    // Walks the draw list (rebuilt first when dirty).
    void draw(nGUI::Draw* context) override;
    // resetAnimation on every object of the table.
    virtual void resetAll();

    // Builds the object tree of the layout's animation id under a new root:
    // null when the layout has no such animation, an object cannot be made
    // or depth passes kMaxNesting. The root owns the objects; *outObjects
    // gets their table (free it with freeWork after deleting the root).
    static cGUIObjRoot* createAnimation(uGUI* gui, rGUI* layout, u32 id, cGUIObject*** outObjects, u32 depth);

    // The object table (an rGUI::Animation) and its objects; allocates the
    // track states and the draw list.
    bool setObjectTable(const void* animation, cGUIObject** objects);
    void setSequence(u32 id);
    // The current sequence's id, or 0xFFFFFFFF.
    u32 getSequenceId() const;
    cGUIObject* findObjectByName(const char* name) const;
    void setOwnerId(u32 id);
    // Rebuilds the draw list from the tree.
    void buildDrawList();
    nGUI::TrackBinding* getTrackStates() const { return static_cast<nGUI::TrackBinding*>(mpWork); }
    u32 getObjectCount() const { return mObjectCount; }

    bool isDrawListDirty() const { return (mRootFlags & ROOT_DRAW_LIST_DIRTY) != 0; }

    // What the objects of the table tell their root between updates, so
    // that an update visits only the objects that have work to do:
    // a matrix that turned dirty, a parent whose children need sorting, a
    // change of which objects animate or update (a sequence switch, a
    // nested animation built).
    void noteMatrixDirty() {
        mScanFlags |= SCAN_MAY_DIRTY;
        ++mDirtyNotes;
    }
    void noteUnsorted() {
        mScanFlags |= SCAN_MAY_SORT;
        ++mChangeNotes;
    }
    void noteWorkChanged() {
        mScanFlags &= ~SCAN_LIST_VALID;
        ++mChangeNotes;
    }
    // An object joined or left the tree, with whatever bits it carries.
    void noteRelinked() {
        mScanFlags = (mScanFlags & ~SCAN_LIST_VALID) | SCAN_MAY_DIRTY | SCAN_MAY_SORT;
        ++mChangeNotes;
    }
    // Called at the end of a matrix pass over the whole tree, which leaves
    // no matrix dirty; dirtyNotes is the count taken when it began.
    void noteMatricesClean(u32 dirtyNotes) {
        if (dirtyNotes == mDirtyNotes) mScanFlags &= ~SCAN_MAY_DIRTY;
    }
    u32 getDirtyNotes() const { return mDirtyNotes; }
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
    u32 mObjectCount = 0;
    u32 mDrawListSize = 0;  // entries, end entry included
    u32 mDepth = 0;  // nesting of this root below the top root

private:
    // mScanFlags bits.
    static constexpr u32 SCAN_LIST_VALID = 1u << 0;  // mpActive matches the objects
    static constexpr u32 SCAN_MAY_DIRTY = 1u << 1;  // a matrix may be dirty
    static constexpr u32 SCAN_MAY_SORT = 1u << 2;  // children may need sorting
    static constexpr u32 SCAN_EVERY = 1u << 3;  // the table's update visits every object

    // The per-frame steps of one object; true when it asks for a sort.
    bool stepObject(cGUIObject* o, f32 frames);
    // Rebuilds mpActive: the objects that animate or have an update of
    // their own, in table order.
    void buildActiveList();
    // Whether this update may leave out the objects that are not in
    // mpActive.
    bool canSkipIdle();

    u32* mpActive = nullptr;  // table indices, from allocWork
    u32 mActiveNum = 0;
    u32 mScanFlags = SCAN_MAY_DIRTY | SCAN_MAY_SORT;
    u32 mDirtyNotes = 0;
    u32 mChangeNotes = 0;
};

// ---- Colour adjustment ----

class cGUIObjColorAdjust : public cGUIObject {
    VX_DTI_DECLARE(cGUIObjColorAdjust)

public:
    cGUIObjColorAdjust();
    void registerProperties(VxPropertyList* list) override;
    bool isDrawClass() const override { return true; }
    // Opens the colour level or the saturation of ColorControl; endDraw
    // closes what beginDraw opened.
    void beginDraw(nGUI::Draw* context) override;
    void endDraw(nGUI::Draw* context) override;

    u32 mColorControl = 0;  // bits 0-3
    u32 mAmbientColor = 0;  // R, G, B, A from the low byte
    alignas(16) f32 mColorScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    u32 mOpened = 0;  // what the last beginDraw opened: 0 nothing, 1 colour, 2 saturation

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
    void calcWorldMatrix(const VxMatrix& parent) override;

    // Local rectangle of a w x h size under the control point; parts of
    // control point 3 keep zero.
    nGUI::Rect calcRect(f32 w, f32 h) const;
    // World corners (x0, y0), (x0, y1), (x1, y1), (x1, y0) of a size
    // rectangle grown by scale about its centre.
    void getWorldCorners(VxVector4 (&out)[4], f32 w, f32 h, f32 scale) const;
    // Whether p lies inside the convex polygon of count corners (edges
    // included); false for a degenerate one.
    static bool isInsideConvex(const VxVector4* corners, u32 count, const VxVector4& p);

    // The turn about the screen axis (z), in degrees.
    void setRotationDeg(f32 degrees) { setRot<2>(degrees); }

    alignas(16) f32 mPos[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 mRotation[4] = {};
    u32 mTransformAttr = kTransformDefault;

protected:
    u32 getControlPoint() const { return mTransformAttr & 0xF; }
    // World = local (own scale sx, sy, sz) under the parent and the
    // reference switches, with the resolution factors of screen layouts.
    void composeWorldMatrix(const VxMatrix& parent, f32 sx, f32 sy, f32 sz);
    // Where the ray meets the object's local plane z = 0; false without a
    // ray or for a ray parallel to the plane.
    bool rayLocalHit(const nGUI::Ray* ray, f32* hx, f32* hy) const;
    // Corner scan of a size rectangle at scale 1.
    void sizeBox(nGUI::Box* out, f32 w, f32 h) const;
    // Polygon-style hit of a size rectangle.
    bool sizeHit(f32 w, f32 h, const VxVector4& point, f32 scale, const nGUI::Ray* ray) const;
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
        return mRotation[I] * kVxRadToDeg;
    }
    template <u32 I>
    void setRot(f32 v) {
        storeFloat(&mRotation[I], v * kVxDegToRad);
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
    void calcWorldMatrix(const VxMatrix& parent) override;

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
    void calcWorldMatrix(const VxMatrix& parent) override;
    void setInheritedResolutionAdjust(u32 index) override;
    void getBoundingBox(nGUI::Box* out) const override;
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const override;
    void update(f32 frames) override;
    void draw(nGUI::Draw* context) override;
    void resetAnimation() override;
    void applyInitialValues() override;
    // Builds the nested tree from the layout's animation of that id.
    void setResourceParam(u32 id) override;

    void setChildAnimFrame(u32 frame);
    u32 getChildSequenceId() const;
    void setChildSequenceId(u32 id);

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
    void calcWorldMatrix(const VxMatrix& parent) override;
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const override;
    // Integer screen rectangle (left, top, right, bottom) bounding the
    // corners of mSize under the world matrix.
    void calcScreenRect(s32 (&out)[4]) const;
    // Clips the subtree to mRect within the enclosing scissor, and back.
    void beginDraw(nGUI::Draw* context) override;
    void endDraw(nGUI::Draw* context) override;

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
    void getBoundingBox(nGUI::Box* out) const override;
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const override;
    // The mask steps around the subtree; draw ends with the after-shape step.
    void beginDraw(nGUI::Draw* context) override;
    void draw(nGUI::Draw* context) override;
    void endDraw(nGUI::Draw* context) override;

    virtual void setVertexColor(u32 rgba);
    virtual void setVertexAlpha(u8 alpha);
    virtual void setVertexRGB(u32 rgb);
    virtual void setSize(const nGUI::Float2& size);

    u32 mVertexColor[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    f32 mSize[2] = {32.0f, 32.0f};
    nGUI::Range mVertexRecord;
    u32 mPolygonAttr = 1u << 4;  // mask 0, blend state 1, not reversed

protected:
    // World matrix and blend state of a draw; false without command memory.
    bool beginObjectDraw(nGUI::Draw* context);
    void endMaskShape(nGUI::Draw* context) const;
    // Writes four vertices (strip order, Reverse applied) at out; uv null
    // leaves the texture coordinates unwritten.
    void writeQuad(u8* out, f32 x0, f32 y0, f32 x1, f32 y1, const f32* uv) const;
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
    void draw(nGUI::Draw* context) override;
    // One quad, or the tiles; false when nothing was drawn (the mask's
    // after-shape step has then run).
    bool drawSingle(nGUI::Draw* context);
    bool drawTiled(nGUI::Draw* context);
    // Tiles at most, and the byte limit of one vertex allocation.
    static constexpr u64 kMaxTiles = 16384;

    u32 mTextureId = 0xFFFFFFFFu;
    const void* mpTexture = nullptr;  // the layout's texture entry (rGUI::Texture)
    u32 mTextureAttr = 0;  // bits 0-3 sampler state, 4-5 tiling
    f32 mTextureRect[4] = {0.0f, 0.0f, 32.0f, 32.0f};
    nGUI::Range mIndexRecord;

protected:
    void freeBothRecords();
    // mTextureRect moved half a texel inward for samplers 0 and 1.
    void insetRect(f32 (&uv)[4]) const;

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
    void getBoundingBox(nGUI::Box* out) const override;
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const override;
    // World corners of cell i grown by scale; cells ignore the control point.
    void getCellCorners(VxVector4 (&out)[4], u32 cell, f32 scale) const;
    void draw(nGUI::Draw* context) override;
    // The cell block of the layout record's extension data: count, first
    // vertex, cells; refused when it does not fit the block or the buffer.
    void setResourceParam(u32 word) override;

    u32 mCellNum = 0;
    const f32* mpCell = nullptr;
    u32 mFirstVertex = 0;
    const void* mpVertexBuffer = nullptr;
};
