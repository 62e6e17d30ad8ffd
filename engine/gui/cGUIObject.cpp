/*
 * Implements the GUI object classes: their tree links, their named properties, and the setters
 * that record what a change makes stale. An object points to its first child, its next sibling and
 * its parent, and deleting it deletes its whole subtree. Many setters compare first and, on a
 * change, mark the matrix, the root's draw list, or the per-buffer dirty bits in the vertex and
 * index records. Those records hold ranges from sGUI, which must be given back to the matching
 * pool. A registerProperties calls its base class first, since guiMarkNotParam looks up entries
 * already in the list.
 */
#include "engine/gui/cGUIObject.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"

// Keep the base named in an entry in step with the C++ base: findRoot and updateWorldMatrices do a
// static cast on the strength of isKindOf.
VX_DTI_DEFINE(cGUIObject, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cGUIObjRoot, cGUIObject, VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE(cGUIObjColorAdjust, cGUIObject, 0);
VX_DTI_DEFINE(cGUIObj2D, cGUIObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cGUIObjNull, cGUIObj2D, 0);
VX_DTI_DEFINE(cGUIObjChildAnimationRoot, cGUIObjNull, VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE(cGUIObjScissorMask, cGUIObj2D, 0);
VX_DTI_DEFINE(cGUIObjPolygon, cGUIObj2D, 0);
VX_DTI_DEFINE(cGUIObjTexture, cGUIObjPolygon, 0);
VX_DTI_DEFINE(cGUIObjTextureSet, cGUIObjTexture, 0);

namespace {
// Being no layout parameter is expressed through the read-only attribute.
constexpr u32 kNotParam = VxProperty::ATTR_READONLY;

// Storing a NaN therefore counts as a change every time, while 0 and -0 count as equal.
bool sameFloat(f32 a, f32 b) { return a == b; }  // a NaN never equals
}  // namespace

// Must run after the named entries are registered. A name that is not found is skipped silently,
// so a renamed property loses its mark without any error.
void guiMarkNotParam(VxPropertyList* list, const char* const* names, u32 count) {
    for (u32 i = 0; i < count; ++i)
        if (VxProperty* p = list->findByName(names[i])) p->setAttr(p->getAttr() | kNotParam);
}

// ---- cGUIObject ----

cGUIObject::cGUIObject() = default;

// With children B and C, and D and E under B, the pending list starts as B, C; once B's children
// are spliced in and B is deleted, it is D, E, C.
cGUIObject::~cGUIObject() {
    // The subtree goes in pre-order: a node's children are spliced in front
    // of its later siblings before the node is deleted, so no deletion ever
    // finds children of its own and the depth of the tree costs no stack.
    cGUIObject* pending = mpChild;
    mpChild = nullptr;
    // The derived part of this object is already destroyed at this point, so its children must not
    // reach it through mpParent while they are being deleted.
    for (cGUIObject* c = pending; c; c = c->mpNext) c->mpParent = nullptr;
    while (pending) {
        cGUIObject* o = pending;
        if (o->mpChild) {
            // The children outlive their parent here: they forget it, so
            // their own release steps never look up a deleted object.
            cGUIObject* last = o->mpChild;
            last->mpParent = nullptr;
            while (last->mpNext) {
                last = last->mpNext;
                last->mpParent = nullptr;
            }
            // The last child takes over the rest of the list. If o has no later sibling, this ends
            // the list with null.
            last->mpNext = o->mpNext;
            pending = o->mpChild;
            // Without this the destructor of o would delete the children that pending now points
            // to.
            o->mpChild = nullptr;
        } else {
            pending = o->mpNext;
        }
        o->mpNext = nullptr;
        o->mpParent = nullptr;
        delete o;
    }
}

// The names are also lookup keys: cGUIObjRoot lists these six again to mark them, so both places
// must change together.
void cGUIObject::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mId", &mId, kNotParam);
    list->addAccessor<VX_TYPE_BOOL, &cGUIObject::getVisibleProperty, &cGUIObject::setVisibleProperty>(this, "Visible");
    list->addAccessor<VX_TYPE_U32, &cGUIObject::getPriority, &cGUIObject::setPriority>(this, "Priority");
    list->addAccessor<VX_TYPE_BOOL, &cGUIObject::getFlagBit<FLAG_LOOP>, &cGUIObject::setFlagBit<FLAG_LOOP>>(this,
                                                                                                            "Loop");
    list->addAccessor<VX_TYPE_U32, &cGUIObject::getLoopStartFrame, &cGUIObject::setLoopStartFrame>(this,
                                                                                                   "LoopStartFrame");
    list->addAccessor<VX_TYPE_BOOL, &cGUIObject::getFlagBit<FLAG_FIX_FRAME>, &cGUIObject::setFlagBit<FLAG_FIX_FRAME>>(
        this, "FixFrame");
}

// Values that do not fit 16 bits are clamped, not wrapped: 70000 becomes 65535. An unchanged value
// causes no new sort.
void cGUIObject::setPriority(u32 value) {
    const u16 v = value > 0xFFFF ? u16{0xFFFF} : static_cast<u16>(value);
    if (v == mPriority) return;
    mPriority = v;
    markParentUnsorted();
}

// Priority orders an object among its siblings, so it is the parent that gets the sort flag, and
// the parent's root that is told.
void cGUIObject::markParentUnsorted() {
    if (!mpParent) return;
    mpParent->mFlags |= FLAG_SORT;
    if (mpParent->mpTableRoot) mpParent->mpTableRoot->noteUnsorted();
}

void cGUIObject::tellRootMatrixDirty() const {
    if (mpTableRoot) mpTableRoot->noteMatrixDirty();
}

// Only the low four bits are kept, so 0x12 is stored as 2. Nothing is marked dirty at this level;
// the override in cGUIObjRoot does that for its tree.
void cGUIObject::setInheritedResolutionAdjust(u32 index) {
    mResolutionAdjust = static_cast<u8>(index & 0xF);
    for (cGUIObject* c = mpChild; c; c = c->mpNext) c->setInheritedResolutionAdjust(index);
}

// Returns null when the class has no allocator or size is 0, so callers must be ready for null.
void* cGUIObject::allocWork(u32 size) {
    VxAllocator* a = cGUIObject::DTI.getAllocator();
    return a && size ? a->alloc(size, 16, cGUIObject::DTI.getId()) : nullptr;
}

// Null is accepted. The block must come from allocWork, as it goes back to the same allocator.
void cGUIObject::freeWork(void* block) {
    if (!block) return;
    if (VxAllocator* a = cGUIObject::DTI.getAllocator()) a->free(block);
}

// A link changes which root an object reports to: the roots on both
// sides look again at which objects they must visit.
void cGUIObject::noteRelink(const cGUIObject* moved) const {
    // moved is null when a link is being cleared; then only this object's root is told.
    if (mpTableRoot) mpTableRoot->noteRelinked();
    if (moved && moved->mpTableRoot) moved->mpTableRoot->noteRelinked();
}

// Sets the parent of this one child only. A child list is therefore built from the front: first
// this call, then setNextSibling along the chain. The child that was linked before is neither
// deleted nor changed.
void cGUIObject::setFirstChild(cGUIObject* child) {
    noteRelink(child);
    mpChild = child;
    if (child) child->mpParent = this;
}

void cGUIObject::setNextSibling(cGUIObject* sibling) {
    noteRelink(sibling);
    mpNext = sibling;
    // The sibling copies this object's parent, so this object must be linked to its parent
    // beforehand, or the sibling gets the old value.
    if (sibling) sibling->mpParent = mpParent;
}

// The search starts with the object itself, so a root finds itself, and otherwise the nearest root
// above is returned. It climbs the parent links and does not use mpTableRoot.
cGUIObjRoot* cGUIObject::findRoot() const {
    for (const cGUIObject* o = this; o; o = o->mpParent)
        if (o->isKindOf(&cGUIObjRoot::DTI)) return static_cast<cGUIObjRoot*>(const_cast<cGUIObject*>(o));
    return nullptr;
}

void cGUIObject::markDrawListDirty() const {
    // An object that is not under a root has no draw list to refresh, and the call does nothing.
    if (cGUIObjRoot* root = findRoot()) root->mRootFlags |= cGUIObjRoot::ROOT_DRAW_LIST_DIRTY;
}

void cGUIObject::setDrawable(bool on) {
    // Returning early keeps the draw list from being marked again when nothing changes, which
    // matters because refreshDrawable calls this on every colour change.
    if (on == isDrawable()) return;
    setFlag(FLAG_DRAWABLE, on);
    markDrawListDirty();
}

// The flag changes before onHide and notifyHidden run, so both already see the object as hidden.
// They run only on the step from visible to hidden, not on repeated calls.
void cGUIObject::setVisible(bool on) {
    if (on == isVisible()) return;
    setFlag(FLAG_VISIBLE, on);
    if (!on) {
        onHide();
        notifyHidden();
    }
    markDrawListDirty();
}

// ---- cGUIObjRoot ----

cGUIObjRoot::~cGUIObjRoot() {
    // Only the work blocks are released here; the objects of the tree are deleted afterwards by
    // the base destructor.
    freeWork(mpWork);
    mpWork = nullptr;
    freeWork(mpActive);
    mpActive = nullptr;
}

void cGUIObjRoot::registerProperties(VxPropertyList* list) {
    cGUIObject::registerProperties(list);
    // A root is placed by its owner: none of the base entries is a layout
    // parameter.
    static constexpr const char* kBase[] = {"mId", "Visible", "Priority", "Loop", "LoopStartFrame", "FixFrame"};
    // The count must match the length of kBase.
    guiMarkNotParam(list, kBase, 6);
    static constexpr const char* kEvents[kEventCount] = {
        "Event00", "Event01", "Event02", "Event03", "Event04", "Event05", "Event06", "Event07",
        "Event08", "Event09", "Event10", "Event11", "Event12", "Event13", "Event14", "Event15"};
    // If kEventCount grows without new names above, the added entries of kEvents are null
    // pointers.
    for (u32 i = 0; i < kEventCount; ++i) list->addEvent32<&cGUIObjRoot::fireEvent>(this, kEvents[i], i);
}

// Passes the event on to the GUI together with the ids that tell it which root fired. A root
// without a GUI drops it.
void cGUIObjRoot::fireEvent(u32 n) {
    if (mpGUI) mpGUI->onRootEvent(mOwnerId, mAnimationId, n);
}

// ---- cGUIObjColorAdjust ----

cGUIObjColorAdjust::cGUIObjColorAdjust() { setDrawable(true); }

void cGUIObjColorAdjust::registerProperties(VxPropertyList* list) {
    cGUIObject::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &cGUIObjColorAdjust::getColorControl, &cGUIObjColorAdjust::setColorControl>(
        this, "ColorControl");
    list->addAccessor<VX_TYPE_VECTOR4, &cGUIObjColorAdjust::getColorScale, &cGUIObjColorAdjust::setColorScale>(
        this, "ColorScale");
    list->addAccessor<VX_TYPE_COLOR, &cGUIObjColorAdjust::getAmbientColor, &cGUIObjColorAdjust::setAmbientColor>(
        this, "AmbientColor");
    list->addAccessor<VX_TYPE_F32, &cGUIObjColorAdjust::getSaturation, &cGUIObjColorAdjust::setSaturation>(
        this, "Saturation");
}

nGUI::Float4 cGUIObjColorAdjust::getColorScale() const {
    nGUI::Float4 v;
    std::memcpy(v.v, mColorScale, sizeof(v.v));
    return v;
}

// The value is just stored: nothing is compared and nothing is marked dirty, unlike in the setters
// for placement.
void cGUIObjColorAdjust::setColorScale(const nGUI::Float4& v) { std::memcpy(mColorScale, v.v, sizeof(v.v)); }

// ---- cGUIObj2D ----

void cGUIObj2D::registerProperties(VxPropertyList* list) {
    cGUIObject::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &cGUIObj2D::getControlPoint, &cGUIObj2D::setControlPoint>(this, "ControlPoint");
    list->addAccessor<VX_TYPE_BOOL, &cGUIObj2D::getRefPos, &cGUIObj2D::setRefPos>(this, "ReferencePosition");
    list->addAccessor<VX_TYPE_BOOL, &cGUIObj2D::getRefRot, &cGUIObj2D::setRefRot>(this, "ReferenceRotation");
    // The shifts 6, 8 and 10 are those composeWorldMatrix computes as 6 + 2 * a. A value of 3 for
    // Y sets bits 8 and 9, so that both scale and position follow the parent on that axis.
    list->addAccessor<VX_TYPE_U32, &cGUIObj2D::getTransformBits<6, 2>, &cGUIObj2D::setTransformBitsDirty<6, 2>>(
        this, "ReferenceScaleX");
    list->addAccessor<VX_TYPE_U32, &cGUIObj2D::getTransformBits<8, 2>, &cGUIObj2D::setTransformBitsDirty<8, 2>>(
        this, "ReferenceScaleY");
    list->addAccessor<VX_TYPE_U32, &cGUIObj2D::getTransformBits<10, 2>, &cGUIObj2D::setTransformBitsDirty<10, 2>>(
        this, "ReferenceScaleZ");
    list->addAccessor<VX_TYPE_F32, &cGUIObj2D::getPos<0>, &cGUIObj2D::setPos<0>>(this, "PosX");
    list->addAccessor<VX_TYPE_F32, &cGUIObj2D::getPos<1>, &cGUIObj2D::setPos<1>>(this, "PosY");
    list->addAccessor<VX_TYPE_F32, &cGUIObj2D::getPos<2>, &cGUIObj2D::setPos<2>>(this, "PosZ");
    list->addAccessor<VX_TYPE_F32, &cGUIObj2D::getRot<0>, &cGUIObj2D::setRot<0>>(this, "RotationX");
    list->addAccessor<VX_TYPE_F32, &cGUIObj2D::getRot<1>, &cGUIObj2D::setRot<1>>(this, "RotationY");
    list->addAccessor<VX_TYPE_F32, &cGUIObj2D::getRot<2>, &cGUIObj2D::setRot<2>>(this, "RotationZ");
    // A second name for RotationZ: both read and write the same angle.
    list->addAccessor<VX_TYPE_F32, &cGUIObj2D::getRot<2>, &cGUIObj2D::setRot<2>>(this, "Rotation");
}

// Replaces width bits from shift upwards and drops what does not fit: for shift 8, width 2 and
// value 5 the mask is 0x300 and a 1 is stored. The result says whether anything changed, so a
// caller can skip marking the matrix. width must be below 32.
bool cGUIObj2D::storeTransformBits(u32 shift, u32 width, u32 value) {
    const u32 mask = ((1u << width) - 1) << shift;
    const u32 next = (mTransformAttr & ~mask) | ((value << shift) & mask);
    if (next == mTransformAttr) return false;
    mTransformAttr = next;
    return true;
}

// The matrix is marked only for a new value, so writing the same position every frame costs no
// recomputation.
void cGUIObj2D::storeFloat(f32* at, f32 v) {
    if (sameFloat(*at, v)) return;
    *at = v;
    markMatrixDirty();
}

// ---- cGUIObjNull ----

void cGUIObjNull::registerProperties(VxPropertyList* list) {
    cGUIObj2D::registerProperties(list);
    list->addAccessor<VX_TYPE_F32, &cGUIObjNull::getScl<0>, &cGUIObjNull::setScl<0>>(this, "SclX");
    list->addAccessor<VX_TYPE_F32, &cGUIObjNull::getScl<1>, &cGUIObjNull::setScl<1>>(this, "SclY");
    list->addAccessor<VX_TYPE_F32, &cGUIObjNull::getScl<2>, &cGUIObjNull::setScl<2>>(this, "SclZ");
}

// ---- cGUIObjChildAnimationRoot ----

cGUIObjChildAnimationRoot::cGUIObjChildAnimationRoot() {
    mFlags |= FLAG_NEEDS_UPDATE;
    setDrawable(true);
}

cGUIObjChildAnimationRoot::~cGUIObjChildAnimationRoot() {
    // The nested root is owned through this pointer alone. It is not among the children that the
    // base destructor deletes.
    delete mpChildRoot;
    mpChildRoot = nullptr;
    freeWork(mpChildObjects);
    mpChildObjects = nullptr;
}

void cGUIObjChildAnimationRoot::registerProperties(VxPropertyList* list) {
    cGUIObjNull::registerProperties(list);
    list->addAccessor<VX_TYPE_BOOL, &cGUIObjChildAnimationRoot::getPlay, &cGUIObjChildAnimationRoot::setPlay>(
        this, "ChildAnimPlay");
    list->addEvent32<&cGUIObjChildAnimationRoot::setChildAnimFrame>(this, "ChildAnimFrame", 0);
    list->addAccessor<VX_TYPE_U32, &cGUIObjChildAnimationRoot::getChildSequenceId,
                      &cGUIObjChildAnimationRoot::setChildSequenceId>(this, "ChildSequenceId");
}

// ---- cGUIObjScissorMask ----

cGUIObjScissorMask::cGUIObjScissorMask() { setDrawable(true); }

void cGUIObjScissorMask::registerProperties(VxPropertyList* list) {
    cGUIObj2D::registerProperties(list);
    list->addAccessor<VX_TYPE_BOOL, &cGUIObjScissorMask::getEnable, &cGUIObjScissorMask::setEnable>(this, "Enable");
    list->addAccessor<VX_TYPE_SIZE, &cGUIObjScissorMask::getSize, &cGUIObjScissorMask::setSize>(this, "Size");
}

// The size does not enter the world matrix, so only the cached screen rectangle becomes stale.
void cGUIObjScissorMask::setSize(const nGUI::Size2& v) {
    if (v.w == mSize[0] && v.h == mSize[1]) return;
    mSize[0] = v.w;
    mSize[1] = v.h;
    mScissorFlags |= SCISSOR_RECT_DIRTY;
}

// ---- cGUIObjPolygon ----

cGUIObjPolygon::cGUIObjPolygon() { setDrawable(true); }

// Covers the vertex range only; a derived class that holds an index range frees it in its own
// destructor.
cGUIObjPolygon::~cGUIObjPolygon() { freeRange(&mVertexRecord, false); }

// index selects the pool and must fit the record. Without an sGUI instance there is no pool left
// to return the range to, and a record without a range is left alone.
void cGUIObjPolygon::freeRange(nGUI::Range* range, bool index) {
    sGUI* gui = sGUI::getInstance();
    if (!gui || !range->isAllocated()) return;
    if (index)
        gui->freeIndexRange(range);
    else
        gui->freeVertexRange(range);
}

void cGUIObjPolygon::registerProperties(VxPropertyList* list) {
    cGUIObj2D::registerProperties(list);
    using P = cGUIObjPolygon;
    list->addAccessor<VX_TYPE_U32, &P::getBlendState, &P::setBlendState>(this, "BlendState");
    list->addAccessor<VX_TYPE_FLOAT2, &P::getSizeProperty, &P::setSizeProperty>(this, "Size");
    list->addAccessor<VX_TYPE_BOOL, &P::getReverse, &P::setReverse>(this, "Reverse");
    list->addAccessor<VX_TYPE_U32, &P::getMask, &P::setMask>(this, "Mask");
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<LT>, &P::setCorners<1u << LT>>(this, "VertexColorLT");
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<RT>, &P::setCorners<1u << RT>>(this, "VertexColorRT");
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<LB>, &P::setCorners<1u << LB>>(this, "VertexColorLB");
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<RB>, &P::setCorners<1u << RB>>(this, "VertexColorRB");
    // A property for several corners writes all of them but reads back just one: this one sets LT
    // and RT and returns LT, so it does not show an RT that was changed separately.
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<LT>, &P::setCorners<(1u << LT) | (1u << RT)>>(this, "VertexColorUp");
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<LB>, &P::setCorners<(1u << LB) | (1u << RB)>>(this,
                                                                                                 "VertexColorDown");
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<LT>, &P::setCorners<(1u << LT) | (1u << LB)>>(this,
                                                                                                 "VertexColorLeft");
    list->addAccessor<VX_TYPE_COLOR, &P::getCorner<RT>, &P::setCorners<(1u << RT) | (1u << RB)>>(this,
                                                                                                 "VertexColorRight");
    list->addAccessor<VX_TYPE_COLOR, &P::getVertexColorProperty, &P::setVertexColorProperty>(this, "VertexColor");
    list->addAccessor<VX_TYPE_U8, &P::getVertexAlpha, &P::setVertexAlphaProperty>(this, "VertexAlpha");
    list->addAccessor<VX_TYPE_COLOR, &P::getVertexColorProperty, &P::setVertexRGBProperty>(this, "VertexRGB");
}

void cGUIObjPolygon::invalidateVertices() {
    // Sets one dirty bit for each buffer in the mask, because each buffer holds its own copy of
    // the vertices. A mask of 3 sets the two bits from kDirtyShift upwards.
    if (sGUI* gui = sGUI::getInstance()) mVertexRecord.mWord |= (gui->getBufferMask() << nGUI::Range::kDirtyShift);
}

// The top byte of a colour is its alpha. One corner with a non-zero alpha is enough to keep the
// object drawn; with all four at 0 it leaves the draw list.
void cGUIObjPolygon::refreshDrawable() {
    bool any = false;
    for (u32 c : mVertexColor) any = any || (c >> 24) != 0;
    setDrawable(any);
}

// Bit i of corners selects mVertexColor[i]. Corners that already hold the colour are passed over,
// and if none changes, the vertices stay valid.
void cGUIObjPolygon::storeCorners(u32 corners, u32 rgba) {
    bool changed = false;
    for (u32 i = 0; i < 4; ++i) {
        if (!(corners & (1u << i)) || mVertexColor[i] == rgba) continue;
        mVertexColor[i] = rgba;
        changed = true;
    }
    if (!changed) return;
    refreshDrawable();
    invalidateVertices();
}

void cGUIObjPolygon::setVertexColor(u32 rgba) {
    if (mVertexColor[LT] == rgba) return;
    for (u32& c : mVertexColor) c = rgba;
    refreshDrawable();
    invalidateVertices();
}

void cGUIObjPolygon::setVertexAlpha(u8 alpha) {
    if ((mVertexColor[LT] >> 24) == alpha) return;
    // Only the top byte is replaced: 0x80112233 with alpha 0xFF becomes 0xFF112233, so corners of
    // different colours stay different.
    for (u32& c : mVertexColor) c = (c & 0x00FFFFFFu) | (static_cast<u32>(alpha) << 24);
    refreshDrawable();
    invalidateVertices();
}

void cGUIObjPolygon::setVertexRGB(u32 rgb) {
    if ((mVertexColor[LT] & 0x00FFFFFFu) == (rgb & 0x00FFFFFFu)) return;
    for (u32& c : mVertexColor) c = (c & 0xFF000000u) | (rgb & 0x00FFFFFFu);
    refreshDrawable();
    invalidateVertices();
}

// The size goes into the vertices and not into the matrix, so the matrix is not marked.
void cGUIObjPolygon::setSize(const nGUI::Float2& size) {
    if (sameFloat(size.x, mSize[0]) && sameFloat(size.y, mSize[1])) return;
    mSize[0] = size.x;
    mSize[1] = size.y;
    invalidateVertices();
}

void cGUIObjPolygon::setReverse(bool on) {
    if (on == getReverse()) return;
    // The bit is known to differ from on at this point, so flipping it gives the wanted state.
    mPolygonAttr ^= 1u << 12;
    invalidateVertices();
}

// ---- cGUIObjTexture ----

cGUIObjTexture::cGUIObjTexture() {
    if (sGUI* gui = sGUI::getInstance()) {
        // A new object has valid data in no buffer, so both records start with the dirty bit of
        // each buffer in the mask.
        const u32 stale = gui->getBufferMask() << nGUI::Range::kDirtyShift;
        mVertexRecord.mWord |= stale;
        mIndexRecord.mWord |= stale;
    }
}

// The vertex range is freed by the base destructor, which runs right after this one.
cGUIObjTexture::~cGUIObjTexture() { freeRange(&mIndexRecord, true); }

void cGUIObjTexture::registerProperties(VxPropertyList* list) {
    cGUIObjPolygon::registerProperties(list);
    using T = cGUIObjTexture;
    list->addAccessor<VX_TYPE_U32, &T::getSampler, &T::setSampler>(this, "SamplerState");
    list->addAccessor<VX_TYPE_U32, &T::getTiling, &T::setTiling>(this, "Tiling");
    list->addAccessor<VX_TYPE_U32, &T::getTextureId, &T::setTexture>(this, "Texture");
    list->addAccessor<VX_TYPE_FLOAT4, &T::getTextureRect, &T::setTextureRect>(this, "mTextureRect");
}

void cGUIObjTexture::invalidateVertices() {
    cGUIObjPolygon::invalidateVertices();
    if (sGUI* gui = sGUI::getInstance()) mIndexRecord.mWord |= (gui->getBufferMask() << nGUI::Range::kDirtyShift);
}

void cGUIObjTexture::freeBothRecords() {
    freeRange(&mVertexRecord, false);
    freeRange(&mIndexRecord, true);
}

// With tiling on, both ranges are given back instead of just being marked, as a range that fitted
// the old size can't be assumed to fit the new one. The comparison comes first so that an
// unchanged size does not release them.
void cGUIObjTexture::setSize(const nGUI::Float2& size) {
    if (sameFloat(size.x, mSize[0]) && sameFloat(size.y, mSize[1])) return;
    if (isTiling()) freeBothRecords();
    cGUIObjPolygon::setSize(size);
}

void cGUIObjTexture::setSampler(u32 v) {
    const u32 next = (mTextureAttr & ~0xFu) | (v & 0xF);
    if (next == mTextureAttr) return;
    mTextureAttr = next;
    invalidateVertices();
}

// Values above 2 are ignored, not clamped. The mode sits in bits 4 and 5, so 2 is stored as 0x20.
// Switching tiling off keeps the ranges and only marks them stale.
void cGUIObjTexture::setTiling(u32 v) {
    if (v > 2 || v == getTiling()) return;
    mTextureAttr = (mTextureAttr & ~0x30u) | (v << 4);
    if (v != 0) freeBothRecords();
    invalidateVertices();
}

// Ids are resolved through the layout, so mpLayout must be set first: without it the id is not
// kept, and the object ends with no texture.
void cGUIObjTexture::setTexture(u32 id) {
    if (!mpLayout) {
        mTextureId = 0xFFFFFFFFu;
        mpTexture = nullptr;
        return;
    }
    if (id == mTextureId) return;
    mTextureId = id;
    const rGUI::Texture* entry = mpLayout->findTexture(id);
    // mTextureId keeps the id even if the entry is missing or not loaded, so mpTexture can be null
    // while the id is set. Code that draws has to go by the pointer.
    mpTexture = entry && entry->mpResource && entry->mpResource->isLoaded() ? entry : nullptr;
}

nGUI::Float4 cGUIObjTexture::getTextureRect() const {
    nGUI::Float4 v;
    std::memcpy(v.v, mTextureRect, sizeof(v.v));
    return v;
}

void cGUIObjTexture::setTextureRect(const nGUI::Float4& v) {
    bool same = true;
    // All four values must match to count as unchanged; a NaN among them makes the rectangle count
    // as new on each call.
    for (u32 i = 0; i < 4; ++i) same = same && sameFloat(v.v[i], mTextureRect[i]);
    if (same) return;
    std::memcpy(mTextureRect, v.v, sizeof(v.v));
    if (isTiling()) freeBothRecords();
    invalidateVertices();
}

// ---- cGUIObjTextureSet ----

cGUIObjTextureSet::cGUIObjTextureSet() {
    // The set draws from the layout's shared vertex buffer.
    freeRange(&mVertexRecord, false);
}

void cGUIObjTextureSet::registerProperties(VxPropertyList* list) {
    cGUIObjTexture::registerProperties(list);
    // A set's cells come from the layout.
    static constexpr const char* kCellProperties[] = {"ControlPoint", "Size", "Reverse", "mTextureRect", "Tiling"};
    // The names come from three levels, cGUIObj2D, cGUIObjPolygon and cGUIObjTexture, and are all
    // in the list once the base call returns. The count must match the array.
    guiMarkNotParam(list, kCellProperties, 5);
}

// A set keeps its colour in the LT entry alone. The other corners, the drawable flag and the dirty
// bits stay as they are, since the vertices are not the set's own.
void cGUIObjTextureSet::setVertexColor(u32 rgba) { mVertexColor[LT] = rgba; }
