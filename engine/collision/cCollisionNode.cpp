/*
 * Keeps a node's collision shapes in an array of geometry objects, merges their boxes into one
 * node box, and tests two nodes against each other pair by pair. Geometry objects are made through
 * EditDTI, so a node without one cannot gain entries. An entry's index is its handle: removal may
 * leave a null slot, which the loops skip and a later add fills again. Both the pair test and the
 * grouping read the stored boxes, so update or recomputeBoundingAABB has to run after shapes move
 * and before either of them. Groups collect nodes whose boxes touch a common, growing area.
 */
#include "engine/collision/cCollisionNode.h"

#include <algorithm>
#include <cstdint>

#include "engine/collision/VxGeometry.h"
#include "engine/core/VxPropertyList.h"

namespace nCollision {

VX_DTI_DEFINE_NAMED(cCollisionNode, "nCollision::cCollisionNode", cObjectBase, 0);
VX_DTI_DEFINE_NAMED(cCollisionNodeObject, "nCollision::cCollisionNodeObject", cCollisionNode, 0);
VX_DTI_DEFINE_NAMED(cCollisionNodeGroup, "nCollision::cCollisionNodeGroup", VxObject, 0);

namespace {

constexpr f32 kFloatMax = 3.4028235e38f;

// An inverted box, the neutral start for mergeBox: merging x from 2 to 5 into it gives min(3.4e38,
// 2) = 2 and max(-3.4e38, 5) = 5. Left as it is, it touches no box of ordinary size, so a node
// without geometry drops out of testNode at the box test.
VxAABB emptyBox() {
    return VxAABB{{kFloatMax, kFloatMax, kFloatMax, 0.0f}, {-kFloatMax, -kFloatMax, -kFloatMax, 0.0f}};
}

void mergeBox(VxAABB* box, const VxAABB& other) {
    box->minpos = VxVector4{std::min(box->minpos.x, other.minpos.x), std::min(box->minpos.y, other.minpos.y),
                            std::min(box->minpos.z, other.minpos.z), 0.0f};
    box->maxpos = VxVector4{std::max(box->maxpos.x, other.maxpos.x), std::max(box->maxpos.y, other.maxpos.y),
                            std::max(box->maxpos.z, other.maxpos.z), 0.0f};
}

}  // namespace

// Two boxes touch when their ranges meet on all three axes. The comparison is inclusive: a box
// ending at x = 2 touches one starting at x = 2. The w lanes take no part.
bool boxesTouch(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

// --- cCollisionNode ----------------------------------------------------------

cCollisionNode::cCollisionNode(VxDTI* editDTI) {
    // A type that does not derive from cGeometry is dropped here, because makeGeometry casts each
    // new instance to cGeometry without checking it again.
    EditDTI = editDTI && editDTI->isKindOf(&cGeometry::DTI) ? editDTI : nullptr;
    GeometryArray.mAutoDelete = true;
}

cCollisionNode::~cCollisionNode() { GeometryArray.deleteAll(true); }

const char* cCollisionNode::getEditDTIName() const { return EditDTI ? EditDTI->getName() : "NoRegist"; }

void cCollisionNode::registerProperties(VxPropertyList* list) {
    cObjectBase::registerProperties(list);
    list->addAccessor<VX_TYPE_CSTRING, &cCollisionNode::getEditDTIName>(this, "EditDTI", 0x830000u);
    list->addMember<VX_TYPE_CLASS>(this, "GeometryArray", &GeometryArray);
    list->addMember<VX_TYPE_AABB>(this, "BoundingAABB", &BoundingAABB, 0x20000000u);
}

// Null when the node has no EditDTI or the instance could not be made; callers have to handle
// both. The caller takes over the new object and has to store it in the array.
cGeometry* cCollisionNode::makeGeometry() const {
    if (!EditDTI) return nullptr;
    VxObject* object = EditDTI->newInstance();
    if (!object) return nullptr;
    return static_cast<cGeometry*>(object);
}

cGeometry* cCollisionNode::getGeometry(s32 index) const {
    if (index < 0) return nullptr;
    return static_cast<cGeometry*>(GeometryArray.get(static_cast<u32>(index)));
}

// Returns the slot the geometry landed in, or -1 when none could be made, in which case the array
// is unchanged. The first null slot is used before the array grows: with entries A, null, C the
// new geometry gets index 1, not 3. Indices therefore say nothing about the order of adding.
s32 cCollisionNode::addGeometry(VxGeometry* shape, bool copyShape) {
    cGeometry* geometry = makeGeometry();
    if (!geometry) return -1;
    geometry->setShape(shape, copyShape);
    for (u32 i = 0; i < GeometryArray.mLength; ++i) {
        if (!GeometryArray.mpArray[i]) {
            GeometryArray.mpArray[i] = geometry;
            return static_cast<s32>(i);
        }
    }
    if (GeometryArray.mLength == GeometryArray.mCapacity) GeometryArray.reserve(GeometryArray.mCapacity + 16);
    GeometryArray.push(geometry);
    return static_cast<s32>(GeometryArray.mLength - 1);
}

s32 cCollisionNode::setGeometry(VxGeometry* shape, s32 index, bool copyShape) {
    if (!EditDTI) return -1;
    if (cGeometry* geometry = getGeometry(index)) {
        // The geometry object stays in its slot and is merely given another shape, so pointers to
        // the object remain valid.
        geometry->setShape(shape, copyShape);
    } else {
        addGeometry(shape, copyShape);
    }
    return index;
}

s32 cCollisionNode::insertGeometry(VxGeometry* shape, s32 index, bool copyShape) {
    if (!EditDTI) return -1;
    if (index < 0 || static_cast<u32>(index) >= GeometryArray.mLength) return setGeometry(shape, index, copyShape);
    // The geometry is made before the array is touched, so a failure leaves the entries as they
    // were. A successful insert moves the entry at index and those after it up by one, which makes
    // indices held for them stale.
    cGeometry* geometry = makeGeometry();
    if (!geometry) return -1;
    geometry->setShape(shape, copyShape);
    if (GeometryArray.mLength == GeometryArray.mCapacity) GeometryArray.reserve(GeometryArray.mCapacity + 16);
    GeometryArray.insert(static_cast<u32>(index), geometry);
    return index;
}

VxGeometry* cCollisionNode::getGeometryShape(s32 index) const {
    const cGeometry* geometry = getGeometry(index);
    return geometry ? geometry->Geometry : nullptr;
}

// With compact the slot itself goes and later entries move down, so their indices change. Without
// it the slot is left null, the other indices stay valid, and addGeometry may hand the slot out
// again. Removing an already null slot this way returns false.
bool cCollisionNode::removeGeometry(s32 index, bool compact) {
    if (index < 0 || static_cast<u32>(index) >= GeometryArray.mLength) return false;
    const u32 i = static_cast<u32>(index);
    if (compact) {
        GeometryArray.erase(i);
        return true;
    }
    VxObject* geometry = GeometryArray.mpArray[i];
    if (!geometry) return false;
    // The slot is cleared before the delete, so code run by the destructor cannot find the dying
    // object in the array.
    GeometryArray.mpArray[i] = nullptr;
    delete geometry;
    return true;
}

void cCollisionNode::clearGeometry() { GeometryArray.deleteAll(false); }

void cCollisionNode::update() {
    // An inactive node keeps the box of its last update, and its geometries are not updated
    // either.
    if (!Active) return;
    BoundingAABB = emptyBox();
    for (u32 i = 0; i < GeometryArray.mLength; ++i) {
        auto* geometry = static_cast<cGeometry*>(GeometryArray.mpArray[i]);
        if (!geometry) continue;
        // Has to come before the merge, which reads the GeometryAABB this call is there to
        // refresh.
        geometry->update();
        mergeBox(&BoundingAABB, geometry->GeometryAABB);
    }
}

// Unlike update, this also works on an inactive node and asks each geometry for its box alone.
// Geometries that are inactive themselves still count towards the node box.
void cCollisionNode::recomputeBoundingAABB() {
    BoundingAABB = emptyBox();
    for (u32 i = 0; i < GeometryArray.mLength; ++i) {
        auto* geometry = static_cast<cGeometry*>(GeometryArray.mpArray[i]);
        if (!geometry) continue;
        geometry->updateAABB();
        mergeBox(&BoundingAABB, geometry->GeometryAABB);
    }
    BoundingAABB.minpos.w = 0.0f;
    BoundingAABB.maxpos.w = 0.0f;
}

// Brings the array to the other's length, then with deep copies the geometries entry by entry.
// Without deep, added entries are fresh objects and existing ones keep their contents. Another
// type of source, or the node itself, changes nothing.
void cCollisionNode::copyFrom(const cObjectBase& otherBase, bool keepEditDTI, bool deep) {
    if (!otherBase.isKindOf(&cCollisionNode::DTI) || &otherBase == this) return;
    const auto& other = static_cast<const cCollisionNode&>(otherBase);
    Active = other.Active;
    // Has to be settled before the array grows, since makeGeometry below creates objects of this
    // type.
    if (!keepEditDTI) EditDTI = other.EditDTI;
    const u32 length = other.GeometryArray.mLength;
    while (GeometryArray.mLength < length) {
        // A null entry of the other stays null here.
        VxObject* made = other.GeometryArray.mpArray[GeometryArray.mLength] ? makeGeometry() : nullptr;
        if (GeometryArray.mLength == GeometryArray.mCapacity) GeometryArray.reserve(GeometryArray.mCapacity + 16);
        GeometryArray.push(made);
    }
    while (GeometryArray.mLength > length) GeometryArray.erase(GeometryArray.mLength - 1);
    if (deep) {
        for (u32 i = 0; i < length; ++i) {
            const VxObject* theirs = other.GeometryArray.mpArray[i];
            if (!theirs) continue;
            VxObject* mine = GeometryArray.mpArray[i];
            // An existing object is reused when the source entry fits EditDTI; otherwise a new one
            // takes its place. Without EditDTI nothing can be made, and the slot ends up null.
            if (!mine || !EditDTI || !theirs->isKindOf(EditDTI)) {
                cGeometry* made = makeGeometry();
                delete mine;
                GeometryArray.mpArray[i] = made;
                mine = made;
            }
            if (mine) static_cast<cGeometry*>(mine)->copy(*static_cast<const cGeometry*>(theirs));
        }
    }
    // The box is taken over rather than computed, so after a copy without deep it describes the
    // source's geometries until the next update.
    BoundingAABB = other.BoundingAABB;
    BoundingAABB.minpos.w = 0.0f;
    BoundingAABB.maxpos.w = 0.0f;
    mDebugColor = other.mDebugColor;
    // The copy of a node that has been set up counts as set up too, so setup will not call its
    // function.
    mSetupDone = other.mSetupDone;
}

// Null for a geometry that is not a cGeometryExpansion as well as for a missing one. The getters
// below turn that into 0, null or false, so their callers cannot tell a plain geometry from an
// expansion holding those values.
cGeometryExpansion* cCollisionNode::getExpansion(s32 index) const {
    cGeometry* geometry = getGeometry(index);
    return geometry && geometry->isKindOf(&cGeometryExpansion::DTI) ? static_cast<cGeometryExpansion*>(geometry)
                                                                    : nullptr;
}

u32 cCollisionNode::getGeometryAttribute(s32 index) const {
    const cGeometryExpansion* g = getExpansion(index);
    return g ? g->Attribute : 0u;
}

u32 cCollisionNode::getGeometryUserID(s32 index) const {
    const cGeometryExpansion* g = getExpansion(index);
    return g ? g->UserID : 0u;
}

VxObject* cCollisionNode::getGeometryUserPtr(s32 index) const {
    const cGeometryExpansion* g = getExpansion(index);
    return g ? g->mpUserPtr : nullptr;
}

bool cCollisionNode::getGeometryAutoDelete(s32 index) const {
    const cGeometryExpansion* g = getExpansion(index);
    return g ? g->AutoDelete : false;
}

void cCollisionNode::setExpansionFields(s32 index, u32 attribute, u32 userID, VxObject* userPtr, bool autoDelete) {
    cGeometryExpansion* g = getExpansion(index);
    // Also catches the -1 of a failed addGeometry, since getGeometry returns null for negative
    // indices.
    if (!g) return;
    g->Attribute = attribute;
    g->UserID = userID;
    // Runs before the new AutoDelete is written, so the setter still sees the flag that belonged
    // to the previous user object.
    g->setUserPtr(userPtr);
    g->AutoDelete = autoDelete;
}

// On a node whose EditDTI is not an expansion type the shape is still added and its index
// returned, but the four extra values are dropped.
s32 cCollisionNode::addGeometryExpansion(VxGeometry* shape, u32 attribute, u32 userID, VxObject* userPtr,
                                         bool copyShape, bool autoDelete) {
    const s32 index = addGeometry(shape, copyShape);
    setExpansionFields(index, attribute, userID, userPtr, autoDelete);
    return index;
}

s32 cCollisionNode::setGeometryExpansion(VxGeometry* shape, s32 index, u32 attribute, u32 userID, VxObject* userPtr,
                                         bool copyShape, bool autoDelete) {
    if (setGeometry(shape, index, copyShape) < 0) return -1;
    setExpansionFields(index, attribute, userID, userPtr, autoDelete);
    return index;
}

// --- cCollisionNodeObject ----------------------------------------------------

cCollisionNodeObject::cCollisionNodeObject() : cCollisionNode(&cGeometryExpansion::DTI) {}

cCollisionNodeObject::~cCollisionNodeObject() {
    if (AutoDelete) delete mpUserDataPtr;
}

u32 cCollisionNodeObject::getUserDataAddr() const {
    // Keeps the low 32 bits: a pointer 0x123456789 shows as 0x23456789. The value serves for
    // display and cannot be turned back into a pointer on a 64-bit platform.
    return static_cast<u32>(reinterpret_cast<uintptr_t>(mpUserDataPtr));
}

void cCollisionNodeObject::registerProperties(VxPropertyList* list) {
    cCollisionNode::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "Owner", &Owner, 0x100000u);
    list->addAccessor<VX_TYPE_BOOL, &cCollisionNodeObject::hasSetupFunc>(this, "setup", 0x820000u);
    registerUserProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Group", &Group);
    list->addMember<VX_TYPE_U32>(this, "Group(Bit)", &Group, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "Attribute", &Attribute);
    list->addMember<VX_TYPE_U32>(this, "Attribute(Bit)", &Attribute, 0x20000u);
    list->addAccessor<VX_TYPE_U32, &cCollisionNodeObject::getUserDataAddr>(this, "VxObject* ", 0x920000u);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpUserDataPtr", &mpUserDataPtr);
    list->addMember<VX_TYPE_U32>(this, "u32 ", &mUserValue);
    list->addMember<VX_TYPE_BOOL>(this, "AutoDelete", &AutoDelete);
}

VxObject* cCollisionNodeObject::setUserDataPtr(VxObject* object) {
    // Setting the same object again must not delete it, hence the comparison. AutoDelete itself is
    // left alone, so the new object falls under the flag already in force.
    if (AutoDelete && mpUserDataPtr != object) delete mpUserDataPtr;
    mpUserDataPtr = object;
    return object;
}

void cCollisionNodeObject::setup() {
    if (mSetupDone) return;
    // Set before the call, so a setup function that calls setup again returns at once instead of
    // recursing. It is set even without an owner or function, so a function assigned afterwards is
    // not run.
    mSetupDone = true;
    if (Owner && mpSetupFunc) (Owner->*mpSetupFunc)();
}

// Tells whether setup is still due. With mark it also claims the setup, so a later setup call
// skips the owner's function; without mark it is a plain query.
bool cCollisionNodeObject::markSetup(bool mark) {
    if (mSetupDone) return false;
    if (mark) mSetupDone = true;
    return true;
}

void cCollisionNodeObject::copy(const cObjectBase& otherBase) {
    if (!otherBase.isKindOf(&cCollisionNodeObject::DTI) || &otherBase == this) return;
    const auto& other = static_cast<const cCollisionNodeObject&>(otherBase);
    // Has to run first: it gives this node entries matching the source's, which the loop below
    // then fills with the expansion values.
    copyFrom(other, false, true);
    const u32 length = other.GeometryArray.mLength;
    for (u32 i = 0; i < length; ++i) {
        const auto index = static_cast<s32>(i);
        cGeometryExpansion* mine = getExpansion(index);
        const cGeometryExpansion* theirs = other.getExpansion(index);
        if (!mine || !theirs) continue;
        mine->Attribute = theirs->Attribute;
        mine->UserID = theirs->UserID;
        mine->setUserPtr(theirs->mpUserPtr);
        // One user object, one owner: the copy refers to it without deleting it.
        mine->AutoDelete = false;
    }
    Owner = other.Owner;
    mpSetupFunc = other.mpSetupFunc;
    Group = other.Group;
    Attribute = other.Attribute;
    mMoveVector = other.mMoveVector;
    mUserValue = other.mUserValue;
    // The old AutoDelete decides here, so this must precede clearing the flag, and the pointer
    // must be compared before it is overwritten. An object both nodes already share survives.
    if (AutoDelete && mpUserDataPtr != other.mpUserDataPtr) delete mpUserDataPtr;
    mpUserDataPtr = other.mpUserDataPtr;
    // Likewise for the node's user object: the source keeps ownership.
    AutoDelete = false;
    mReserved = 0;
}

// Runs the checks from cheap to costly and records in result how far it got, so a caller can tell
// a group or attribute rejection from a miss. Nodes of the same group are not tested against each
// other.
NodeTestResult& cCollisionNodeObject::testNode(NodeTestResult& result, cCollisionNodeObject* other, u32 kind,
                                               void* context, HitFunc hitFunc, NodeFilter nodeFilter,
                                               PairFilter pairFilter, void* userData) {
    result = NodeTestResult{};
    if (!isActive() || !other || other == this || !context || !hitFunc || Group == other->Group) return result;
    result.mGroupPass = 1;
    // One common bit is enough: 0x5 and 0x4 share 0x4 and go on, while 0x1 and 0x2 share none and
    // stop here.
    if ((Attribute & other->Attribute) == 0) return result;
    result.mAttributePass = 1;
    if (nodeFilter && !nodeFilter(context, this, other, userData)) return result;
    if (!boxesTouch(BoundingAABB, other->BoundingAABB)) return result;
    result.mBoxPass = 1;
    for (u32 i = 0; i < GeometryArray.mLength; ++i) {
        const auto* ga = static_cast<const cGeometry*>(GeometryArray.mpArray[i]);
        if (!ga || !ga->isActive()) continue;
        for (u32 j = 0; j < other->GeometryArray.mLength; ++j) {
            const auto* gb = static_cast<const cGeometry*>(other->GeometryArray.mpArray[j]);
            if (!gb || !gb->isActive()) continue;
            const auto si = static_cast<s32>(i);
            const auto sj = static_cast<s32>(j);
            // A false from pairFilter ends the whole test, not just this pair; the result keeps
            // the counts gathered so far. It is asked before the boxes are compared, so it also
            // sees pairs that turn out to be apart.
            if (pairFilter && !pairFilter(context, this, other, si, sj, userData)) return result;
            if (!boxesTouch(ga->GeometryAABB, gb->GeometryAABB)) continue;
            VxHitResult contact[2];
            bool hit = false;
            if (ga->Geometry && gb->Geometry) {
                const VxGeometry& a = *ga->Geometry;
                const VxGeometry& b = *gb->Geometry;
                const VxVector4 still{0.0f, 0.0f, 0.0f, 0.0f};
                switch (kind) {
                    // No contacts are requested for this kind, so the callback should not read
                    // contact data from it.
                    case TEST_OVERLAP: hit = testShapeOverlap(a, b, nullptr, nullptr); break;
                    case TEST_CONTACT: hit = testShapeOverlap(a, b, &contact[0], &contact[1]); break;
                    case TEST_QUERY:
                        // The type of the other node's shape decides: anything but these four
                        // counts as tested without a hit.
                        switch (b.getType()) {
                            case VxGeometry::TYPE_SPHERE:
                            case VxGeometry::TYPE_CAPSULE:
                            case VxGeometry::TYPE_AABB:
                            case VxGeometry::TYPE_OBB: hit = testShapeOverlap(a, b, &contact[0], &contact[1]); break;
                            default: break;
                        }
                        break;
                    // Just this node's shapes move here, the other's are held still;
                    // TEST_SWEEP_BOTH uses the move vectors of both nodes.
                    case TEST_SWEEP: hit = testShapeSweep(a, mMoveVector, b, still, &contact[0], &contact[1]); break;
                    case TEST_SWEEP_BOTH:
                        hit = testShapeSweep(a, mMoveVector, b, other->mMoveVector, &contact[0], &contact[1]);
                        break;
                    default: break;
                }
            }
            // Counts pairs whose boxes touch, including those with a missing shape or an unhandled
            // kind, so it can exceed the number of exact tests made.
            ++result.mTestNum;
            if (hit) {
                ++result.mHitNum;
                hitFunc(context, this, other, si, sj, contact, userData);
            }
        }
    }
    return result;
}

// --- cCollisionNodeGroup -----------------------------------------------------

cCollisionNodeGroup::cCollisionNodeGroup() : mAreaAABB(emptyBox()) {}

void cCollisionNodeGroup::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_AABB>(this, "mAreaAABB", &mAreaAABB);
    list->addMember<VX_TYPE_CLASS>(this, "mGroupNodeArray", &mGroupNodeArray);
}

// The first node sets the area; a later one joins if its box touches the area, which then grows to
// enclose it. With an area of x 0 to 4, a node at 5 to 8 is refused, but once a node at 3 to 6 has
// joined, the area is 0 to 6 and the same node is accepted. The outcome thus depends on the order
// of adding. A refused node leaves the group unchanged.
bool cCollisionNodeGroup::addNode(cCollisionNode* node) {
    if (!node) return false;
    const VxAABB& box = node->getBoundingAABB();
    if (mGroupNodeArray.getLength() == 0) {
        mAreaAABB = box;
    } else {
        if (!boxesTouch(mAreaAABB, box)) return false;
        mergeBox(&mAreaAABB, box);
    }
    mAreaAABB.minpos.w = 0.0f;
    mAreaAABB.maxpos.w = 0.0f;
    if (mGroupNodeArray.mLength == mGroupNodeArray.mCapacity) mGroupNodeArray.reserve(mGroupNodeArray.mCapacity + 16);
    mGroupNodeArray.push(node);
    return true;
}

void cCollisionNodeGroup::clear() {
    mAreaAABB = emptyBox();
    // Forgets the node pointers without deleting the nodes and keeps the array's capacity for the
    // next filling.
    mGroupNodeArray.mLength = 0;
}

}  // namespace nCollision
