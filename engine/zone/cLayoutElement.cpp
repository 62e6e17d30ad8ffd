/*
 * Ties a zone element to its shape, its contents list and its owning layout. The element owns its
 * shape unless mIsShapeBorrowed is set, and dropShape() relies on that flag when a shape is given
 * up. A change of type builds the new shape first, carries the old placement over, and only then
 * drops the old shape. Contents are reached through mpContentsPool with mContentsPoolID, which can
 * also be found from a group number. setDynamic() and setShapeMatrix() update the element first
 * and then have the owning cZoneLayout register it.
 */
#include "engine/zone/cLayoutElement.h"

#include "engine/zone/cNativeArena.h"

#include <cmath>

#include "engine/core/VxDTI.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cZoneContents.h"
#include "engine/zone/cZoneLayout.h"

VX_DTI_DEFINE_NAMED(nZone::cLayoutElement, "nZone::cLayoutElement", VxObject, 0);

namespace nZone {

namespace {

constexpr u32 kLayoutStored = VxProperty::ATTR_READONLY;

VxVector4 layoutV3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

bool isRound(u32 t) { return t == ShapeInfoBase::TYPE_CAPSULE || t == ShapeInfoBase::TYPE_CYLINDER; }

// Both capsule and cylinder keep their axis in the same record layout.
VxCapsule* axisOf(ShapeInfoBase* s) {
    // Callers check isRound() first, because any type other than a capsule is taken for a cylinder
    // here.
    if (s->getShapeType() == ShapeInfoBase::TYPE_CAPSULE) return &static_cast<ShapeInfoCapsule*>(s)->mCapsule;
    return reinterpret_cast<VxCapsule*>(&static_cast<ShapeInfoCylinder*>(s)->mCylinder);
}

// Carries the old shape's placement over to a new shape of another type.
void convertPlacement(const ShapeInfoBase& old, ShapeInfoBase* to) {
    const u32 from = old.getShapeType();
    const u32 type = to->getShapeType();
    const VxVector4 c = old.getCenterPos();
    // Shapes with an axis hand over their end points exactly, where bounds would lose the
    // direction. Line to line does not come here, since setShapeType() uses copyFrom for equal
    // types.
    if ((isRound(from) && (isRound(type) || type == ShapeInfoBase::TYPE_LINE)) ||
        (from == ShapeInfoBase::TYPE_LINE && isRound(type))) {
        VxVector4 p0, p1;
        // No radius is read from a line, so a capsule or cylinder made from one gets 50. Between
        // round shapes the old radius replaces this value.
        float r = 50.0f;
        if (from == ShapeInfoBase::TYPE_LINE) {
            p0 = static_cast<const ShapeInfoLine&>(old).Position0;
            p1 = static_cast<const ShapeInfoLine&>(old).Position1;
        } else {
            const VxCapsule* a = axisOf(const_cast<ShapeInfoBase*>(&old));
            p0 = a->p0;
            p1 = a->p1;
            r = a->r;
        }
        if (type == ShapeInfoBase::TYPE_LINE) {
            static_cast<ShapeInfoLine*>(to)->Position0 = p0;
            static_cast<ShapeInfoLine*>(to)->Position1 = p1;
        } else {
            VxCapsule* a = axisOf(to);
            a->p0 = p0;
            a->p1 = p1;
            a->r = r;
        }
        return;
    }
    if (type == ShapeInfoBase::TYPE_AREA || type == ShapeInfoBase::TYPE_AABB || type == ShapeInfoBase::TYPE_OBB) {
        // Without bounds the new shape keeps the placement its constructor gave it; not even the
        // centre is carried over.
        if (!old.hasAABB()) return;
        VxAABB b;
        old.getAABB(&b);
        // Walks x, y and z as three adjacent floats. An axis thinner than 0.001 is widened by 1
        // both ways, so a flat shape at y = 5 gives a box from 4 to 6 and not one without volume.
        float* lo = &b.minpos.x;
        float* hi = &b.maxpos.x;
        for (int i = 0; i < 3; ++i)
            if (hi[i] - lo[i] < 0.001f) {
                lo[i] -= 1.0f;
                hi[i] += 1.0f;
            }
        if (type == ShapeInfoBase::TYPE_AABB) {
            static_cast<ShapeInfoAABB*>(to)->mAABB = b;
        } else if (type == ShapeInfoBase::TYPE_OBB) {
            VxOBB& o = static_cast<ShapeInfoOBB*>(to)->mOBB;
            // The box starts unrotated. Row 3 takes the midpoint of the bounds and extent the half
            // sizes, so x from 2 to 6 gives centre 4 and extent 2.
            o.coord = vxIdentity();
            o.coord.m[3][0] = (b.minpos.x + b.maxpos.x) * 0.5f;
            o.coord.m[3][1] = (b.minpos.y + b.maxpos.y) * 0.5f;
            o.coord.m[3][2] = (b.minpos.z + b.maxpos.z) * 0.5f;
            o.extent = layoutV3((b.maxpos.x - b.minpos.x) * 0.5f, (b.maxpos.y - b.minpos.y) * 0.5f,
                                (b.maxpos.z - b.minpos.z) * 0.5f);
        } else {
            auto* a = static_cast<ShapeInfoArea*>(to);
            // The corners run round the rectangle in order, so neighbouring numbers share an edge.
            // They carry only x and z; the old shape's vertical position comes in with
            // setCenterPos below.
            a->setVertex(0, layoutV3(b.maxpos.x, 0.0f, b.maxpos.z));
            a->setVertex(1, layoutV3(b.maxpos.x, 0.0f, b.minpos.z));
            a->setVertex(2, layoutV3(b.minpos.x, 0.0f, b.minpos.z));
            a->setVertex(3, layoutV3(b.minpos.x, 0.0f, b.maxpos.z));
            a->setHeight(b.maxpos.y - b.minpos.y);
            a->setCenterPos(c);
        }
        return;
    }
    if (type == ShapeInfoBase::TYPE_SPHERE || isRound(type) || type == ShapeInfoBase::TYPE_CONE) {
        if (!old.hasBoundingSphere()) return;
        VxSphere s;
        old.getBoundingSphere(&s);
        const VxVector4 sc = layoutV3(s.mCenterX, s.mCenterY, s.mCenterZ);
        // The size is at least 1, so a shape with a tiny or zero radius still converts to one with
        // some extent.
        const float m = s.r > 1.0f ? s.r : 1.0f;
        if (type == ShapeInfoBase::TYPE_SPHERE) {
            // The radius goes into w. A sphere stays at the bounding centre and returns before the
            // setCenterPos(c) that the cone and the round shapes get.
            static_cast<ShapeInfoSphere*>(to)->mSphere.pos = VxVector4{sc.x, sc.y, sc.z, m};
            return;
        }
        if (type == ShapeInfoBase::TYPE_CONE) {
            auto* cone = static_cast<ShapeInfoCone*>(to);
            // With m = 4 the base lies 3 below the centre, the height is 6 and both radii are 1,
            // so the cone starts as a straight column.
            cone->mPos = layoutV3(sc.x, sc.y - 0.75f * m, sc.z);
            cone->mHeight = std::fmax(1.5f * m, 0.001f);
            cone->mTopRadius = cone->mBottomRadius = std::fmax(0.25f * m, 0.001f);
        } else {
            VxCapsule* a = axisOf(to);
            // With m = 4 the ends lie 3 below and 3 above the centre and the radius is 1, so a
            // capsule with its caps reaches 4 each way, as far as the sphere.
            a->p0 = layoutV3(sc.x, sc.y - 0.75f * m, sc.z);
            a->p1 = layoutV3(sc.x, sc.y + 0.75f * m, sc.z);
            a->r = 0.25f * m;
        }
        // Moves the result from the centre of the bounding sphere to the old shape's own centre,
        // which can differ.
        to->setCenterPos(c);
        return;
    }
    // The remaining types, such as a point or a panel, take over the centre alone; their size and
    // direction stay at the new shape's defaults.
    to->setCenterPos(c);
}

}  // namespace

// Makes a shape on the heap that the caller owns, or null for an unknown type. This switch,
// shapeArenaSize() and constructShapeInArena() have to pair the same types with the same classes,
// so a new type must be added to all three.
ShapeInfoBase* createShape(u32 type) {
    switch (type) {
        case ShapeInfoBase::TYPE_BASE: return new ShapeInfoBase();
        case ShapeInfoBase::TYPE_AREA: return new ShapeInfoArea();
        case ShapeInfoBase::TYPE_AABB: return new ShapeInfoAABB();
        case ShapeInfoBase::TYPE_OBB: return new ShapeInfoOBB();
        case ShapeInfoBase::TYPE_SPHERE: return new ShapeInfoSphere();
        case ShapeInfoBase::TYPE_CAPSULE: return new ShapeInfoCapsule();
        case ShapeInfoBase::TYPE_CYLINDER: return new ShapeInfoCylinder();
        case ShapeInfoBase::TYPE_POINT: return new ShapeInfoPoint();
        case ShapeInfoBase::TYPE_LINE: return new ShapeInfoLine();
        case ShapeInfoBase::TYPE_PANEL: return new ShapeInfoPanel();
        case ShapeInfoBase::TYPE_CONE: return new ShapeInfoCone();
        case ShapeInfoBase::TYPE_GLOBAL: return new ShapeInfoGlobal();
        default: return nullptr;
    }
}

// Tells how much arena room one shape needs, so it can be reckoned before constructShapeInArena()
// takes it. An unknown type counts 0 bytes, as nothing is built for it.
size_t shapeArenaSize(u32 type) {
    switch (type) {
        case ShapeInfoBase::TYPE_BASE: return cNativeArena::sizeOf<ShapeInfoBase>();
        case ShapeInfoBase::TYPE_AREA: return cNativeArena::sizeOf<ShapeInfoArea>();
        case ShapeInfoBase::TYPE_AABB: return cNativeArena::sizeOf<ShapeInfoAABB>();
        case ShapeInfoBase::TYPE_OBB: return cNativeArena::sizeOf<ShapeInfoOBB>();
        case ShapeInfoBase::TYPE_SPHERE: return cNativeArena::sizeOf<ShapeInfoSphere>();
        case ShapeInfoBase::TYPE_CAPSULE: return cNativeArena::sizeOf<ShapeInfoCapsule>();
        case ShapeInfoBase::TYPE_CYLINDER: return cNativeArena::sizeOf<ShapeInfoCylinder>();
        case ShapeInfoBase::TYPE_POINT: return cNativeArena::sizeOf<ShapeInfoPoint>();
        case ShapeInfoBase::TYPE_LINE: return cNativeArena::sizeOf<ShapeInfoLine>();
        case ShapeInfoBase::TYPE_PANEL: return cNativeArena::sizeOf<ShapeInfoPanel>();
        case ShapeInfoBase::TYPE_CONE: return cNativeArena::sizeOf<ShapeInfoCone>();
        case ShapeInfoBase::TYPE_GLOBAL: return cNativeArena::sizeOf<ShapeInfoGlobal>();
        default: return 0;
    }
}

// Null means either an unknown type or an arena without room; createShapeInArena() sorts out types
// above TYPE_GLOBAL beforehand.
ShapeInfoBase* constructShapeInArena(cNativeArena& arena, u32 type) {
    switch (type) {
        case ShapeInfoBase::TYPE_BASE: return arena.construct<ShapeInfoBase>();
        case ShapeInfoBase::TYPE_AREA: return arena.construct<ShapeInfoArea>();
        case ShapeInfoBase::TYPE_AABB: return arena.construct<ShapeInfoAABB>();
        case ShapeInfoBase::TYPE_OBB: return arena.construct<ShapeInfoOBB>();
        case ShapeInfoBase::TYPE_SPHERE: return arena.construct<ShapeInfoSphere>();
        case ShapeInfoBase::TYPE_CAPSULE: return arena.construct<ShapeInfoCapsule>();
        case ShapeInfoBase::TYPE_CYLINDER: return arena.construct<ShapeInfoCylinder>();
        case ShapeInfoBase::TYPE_POINT: return arena.construct<ShapeInfoPoint>();
        case ShapeInfoBase::TYPE_LINE: return arena.construct<ShapeInfoLine>();
        case ShapeInfoBase::TYPE_PANEL: return arena.construct<ShapeInfoPanel>();
        case ShapeInfoBase::TYPE_CONE: return arena.construct<ShapeInfoCone>();
        case ShapeInfoBase::TYPE_GLOBAL: return arena.construct<ShapeInfoGlobal>();
        default: return nullptr;
    }
}

// The arena shape is held as borrowed, so dropShape() later just forgets the pointer and does not
// delete arena memory.
bool cLayoutElement::createShapeInArena(cNativeArena& arena, u32 type) {
    dropShape();
    // A type above TYPE_GLOBAL stands for an element without a shape and counts as success; false
    // is kept for a shape that could not be built.
    if (type > ShapeInfoBase::TYPE_GLOBAL) return true;
    ShapeInfoBase* shape = constructShapeInArena(arena, type);
    if (!shape) return false;
    borrowShape(shape);
    return true;
}

// The shape, unless borrowed, and mpExtendObj belong to the element. mpOwner and mpContentsPool
// are only references and are left alone.
cLayoutElement::~cLayoutElement() {
    dropShape();
    delete mpExtendObj;
    mpExtendObj = nullptr;
}

void cLayoutElement::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOwner", &mpOwner, VxProperty::ATTR_REFERENCE | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpContentsPool", &mpContentsPool, VxProperty::ATTR_REFERENCE);
    // Set through the accessor, so an index outside the lists of a pool already attached is
    // refused.
    list->addAccessor<VX_TYPE_S32, &cLayoutElement::getContentsPoolID, &cLayoutElement::setContentsPoolID>(
        this, "mContentsPoolID");
    list->addMember<VX_TYPE_U32>(this, "mIndex", &mIndex, kLayoutStored | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mLayoutGroupIndex", &mLayoutGroupIndex,
                                 kLayoutStored | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mIndexOfLayoutGroup", &mIndexOfLayoutGroup,
                                 kLayoutStored | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mUniqueID", &mUniqueID, kLayoutStored);
    list->addMember<VX_TYPE_S32>(this, "mGroupID", &mGroupID);
    list->addAccessor<VX_TYPE_S32, &cLayoutElement::getContentsGroup, &cLayoutElement::setContentsGroup>(this, "GNo");
    // The same number under a second name, marked ATTR_NOSAVE so that it is not stored twice.
    list->addAccessor<VX_TYPE_S32, &cLayoutElement::getContentsGroup, &cLayoutElement::setContentsGroup>(
        this, "GNo(Direct)", VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_BOOL>(this, "mIsEnable", &mIsEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mIsDynamic", &mIsDynamic, kLayoutStored | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpExtendObj", &mpExtendObj);
    list->addAccessor<VX_TYPE_U32, &cLayoutElement::getShapeTypeProp, &cLayoutElement::setShapeTypeProp>(this,
                                                                                                         "mShapeType");
    list->addMember<VX_TYPE_S32>(this, "mPriority", &mPriority);
}

// Has to run before mpShapeInfo is overwritten, because the borrowed flag describes the pointer
// held now. Afterwards the flag is false, so a shape stored next counts as owned.
void cLayoutElement::dropShape() {
    if (mpShapeInfo && !mIsShapeBorrowed) delete mpShapeInfo;
    mpShapeInfo = nullptr;
    mIsShapeBorrowed = false;
}

// The indices, ids, group numbers and owner stay as they are. mIsEnable is written directly, so
// the extend object gets no onEnable call.
void cLayoutElement::copyFrom(const cLayoutElement* other) {
    if (!other) return;
    mPriority = other->mPriority;
    mIsEnable = other->mIsEnable;
    if (!other->mpShapeInfo) {
        dropShape();
    } else {
        // Also swaps a borrowed shape of the same type for a heap one, so the copy below goes into
        // the element's own shape.
        setShapeType(other->mpShapeInfo->getShapeType());
        if (mpShapeInfo) mpShapeInfo->copyFrom(*other->mpShapeInfo);
        mIsShapeBorrowed = false;
    }
    // The copy goes into the list this element selects, so other elements that select the same
    // list see the new contents too. Without a list on both sides nothing is copied.
    cContentsPool::cContentsList* mine = mpContentsPool ? mpContentsPool->getList(mContentsPoolID) : nullptr;
    const cContentsPool::cContentsList* theirs =
        other->mpContentsPool ? other->mpContentsPool->getList(other->mContentsPoolID) : nullptr;
    if (mine && theirs) mine->copyFrom(*theirs);
}

u32 cLayoutElement::getShapeType() const { return mpShapeInfo ? mpShapeInfo->getShapeType() : 0u; }

void cLayoutElement::setShapeType(u32 type) {
    if (type > ShapeInfoBase::TYPE_GLOBAL) return;
    // Only an owned shape of the right type is kept. A borrowed one goes on even if the type fits,
    // and is replaced by a heap copy.
    if (mpShapeInfo && !mIsShapeBorrowed && mpShapeInfo->getShapeType() == type) return;
    ShapeInfoBase* shape = createShape(type);
    if (!shape) return;
    if (!mpShapeInfo) {
        mpShapeInfo = shape;
        mIsShapeBorrowed = false;
        return;
    }
    // The old shape must stay alive until its decay and placement are read, so dropShape() comes
    // after the conversion.
    const float decay = mpShapeInfo->mDecay;
    if (mpShapeInfo->getShapeType() == type)
        shape->copyFrom(*mpShapeInfo);
    else
        convertPlacement(*mpShapeInfo, shape);
    dropShape();
    // Keeps the decay within 0.1 to 1: 0.05 becomes 0.1, 0.5 stays and 1.7 becomes 1. The negated
    // test also turns a NaN into 0.1.
    shape->mDecay = !(decay > 0.1f) ? 0.1f : (decay >= 1.0f ? 1.0f : decay);
    mpShapeInfo = shape;
    mIsShapeBorrowed = false;
}

// Takes ownership of the shape. Passing the one already held does nothing; otherwise it would be
// deleted and then stored again.
void cLayoutElement::setShapeInfo(ShapeInfoBase* shape) {
    if (shape == mpShapeInfo) return;
    dropShape();
    mpShapeInfo = shape;
}

// The lender must keep the shape alive while the element points to it.
void cLayoutElement::borrowShape(ShapeInfoBase* shape) {
    dropShape();
    mpShapeInfo = shape;
    mIsShapeBorrowed = shape != nullptr;
}

// Without a pool any value is stored. With a pool of 3 lists, 0 to 2 are taken, while -1 or 3
// leaves the old index in place.
void cLayoutElement::setContentsPoolID(s32 value) {
    if (!mpContentsPool || (value >= 0 && static_cast<u32>(value) < mpContentsPool->getListCount()))
        mContentsPoolID = value;
}

void cLayoutElement::setContentsGroup(s32 number) {
    if (!mpContentsPool) {
        mContentsGroup = number;
        return;
    }
    // An equal number ends here without a search, so mContentsPoolID keeps its value even if it
    // was set separately.
    if (number == mContentsGroup) return;
    // The first list with the number wins. If none has it, both the number and the index keep
    // their old values.
    for (u32 i = 0, n = mpContentsPool->getListCount(); i < n; ++i) {
        const auto* l = mpContentsPool->getList(static_cast<s32>(i));
        if (l && l->mGroupID == number) {
            mContentsGroup = number;
            mContentsPoolID = static_cast<s32>(i);
            return;
        }
    }
}

VxObject* cLayoutElement::getContents(u32 index) const {
    if (mContentsPoolID < 0 || !mpContentsPool) return nullptr;
    const auto* l = mpContentsPool->getList(mContentsPoolID);
    return l ? l->mZoneContentsArray.get(index) : nullptr;
}

s32 cLayoutElement::findContents(const VxDTI* dti, u32 start) const {
    if (mContentsPoolID < 0 || !mpContentsPool || !dti) return -1;
    const auto* l = mpContentsPool->getList(mContentsPoolID);
    if (!l) return -1;
    for (u32 i = start, n = l->mZoneContentsArray.getLength(); i < n; ++i) {
        const VxObject* o = l->mZoneContentsArray.get(i);
        // Class ids must be equal, so an object of a derived class is not found. To reach the next
        // match, pass the last result plus 1 as start.
        if (o && o->getDTI()->getId() == dti->getId()) return static_cast<s32>(i);
    }
    return -1;
}

VxObject* cLayoutElement::getContentsOfClass(const VxDTI* dti, u32 start) const {
    const s32 i = findContents(dti, start);
    return i < 0 ? nullptr : getContents(static_cast<u32>(i));
}

void cLayoutElement::setEnable(bool flag) {
    // Stored before the callback, so onEnable can already see the new state. The callback runs
    // even if the flag did not change.
    mIsEnable = flag;
    if (mpExtendObj && mpExtendObj->isKindOf(&cZoneExtendObject::DTI))
        static_cast<cZoneExtendObject*>(mpExtendObj)->onEnable(flag);
}

void cLayoutElement::setDynamic(bool flag) {
    if (mpShapeInfo && mpShapeInfo->mIsNativeData) return;
    // Clearing a flag that is not set does nothing, whereas setting it again registers the element
    // once more.
    if (!flag && !mIsDynamic) return;
    mIsDynamic = flag;
    if (mpOwner && mpOwner->isKindOf(&cZoneLayout::DTI)) static_cast<cZoneLayout*>(mpOwner)->registerElement(this);
}

// Transforms the shape of the resource's element with the same mIndex, not the current shape, so
// calls do not add up: two calls with a shift of 5 leave the element 5 from its stored place.
bool cLayoutElement::setShapeMatrix(const VxMatrix& matrix) {
    if (!mpOwner || !mpOwner->isKindOf(&cZoneLayout::DTI)) return false;
    auto* layout = static_cast<cZoneLayout*>(mpOwner);
    const rZone* zone = layout->getResource();
    const cLayoutElement* stored = zone ? zone->getElement(mIndex) : nullptr;
    // An element that is itself the stored one is refused, since the result would overwrite its
    // own source.
    if (!stored || stored == this || !stored->mpShapeInfo) return false;
    if (mIsShapeBorrowed || !mpShapeInfo || mpShapeInfo->getShapeType() != stored->mpShapeInfo->getShapeType())
        setShapeType(stored->mpShapeInfo->getShapeType());
    if (!mpShapeInfo || mIsShapeBorrowed) return false;
    stored->mpShapeInfo->getTransformed(mpShapeInfo, matrix);
    // Set directly, because setDynamic() returns early for a shape marked mIsNativeData.
    mIsDynamic = true;
    layout->registerElement(this);
    return true;
}

}  // namespace nZone
