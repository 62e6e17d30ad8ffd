#pragma once
// Collision nodes: an ordered array of geometries with a box over all of
// them (cCollisionNode); the node object adds an owner, a group, an attribute
// mask and user data and can be tested pairwise against another node object;
// a node group collects nodes whose boxes touch into one area.
// No locks. testNode changes neither node, so several threads may run it at
// once; every other operation on a node needs that node to itself.

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/cGeometry.h"
#include "engine/core/VxArray.h"

namespace nCollision {

class cCollisionNode : public cObjectBase {
    VX_DTI_DECLARE(cCollisionNode)

public:
    // editDTI must be cGeometry or a class below it, else the node has none
    // and refuses every geometry operation.
    explicit cCollisionNode(VxDTI* editDTI = &cGeometry::DTI);
    ~cCollisionNode() override;
    cCollisionNode(const cCollisionNode&) = delete;
    cCollisionNode& operator=(const cCollisionNode&) = delete;

    // "Active", "EditDTI", "GeometryArray", "BoundingAABB".
    void registerProperties(VxPropertyList* list) override;

    // Active, the entry count, each entry (a presence byte, then the
    // geometry's form), the box (recomputed before writing). Without
    // EditDTI only Active, and false. Reading makes every entry anew.
    bool read(VxStreamReader* reader) override;
    bool write(VxStreamWriter* writer) override;
    // Entries a read makes at most; a larger count is refused.
    static constexpr u32 kReadEntryLimit = 0x10000;

    // Each geometry's update, the box their union; nothing when inactive.
    void update() override;
    void copy(const cObjectBase& other) override { copyFrom(other, false, true); }

    virtual void copyFrom(const cObjectBase& other, bool keepEditDTI, bool deep);
    virtual void resetSetup() { mSetupDone = false; }
    virtual void setup() {}
    virtual s32 addGeometry(VxGeometry* shape, bool copyShape);
    virtual s32 setGeometry(VxGeometry* shape, s32 index, bool copyShape);
    virtual s32 insertGeometry(VxGeometry* shape, s32 index, bool copyShape);
    virtual VxGeometry* getGeometryShape(s32 index) const;
    virtual bool removeGeometry(s32 index, bool compact);
    virtual void clearGeometry();

    cGeometry* getGeometry(s32 index) const;
    u32 getGeometryNum() const { return GeometryArray.getLength(); }
    const VxAABB& getBoundingAABB() const { return BoundingAABB; }
    // The box from the geometries' current shapes, without their update.
    void recomputeBoundingAABB();

    // For nodes of cGeometryExpansion geometries; 0, null or false for a
    // missing entry.
    u32 getGeometryAttribute(s32 index) const;
    u32 getGeometryUserID(s32 index) const;
    VxObject* getGeometryUserPtr(s32 index) const;
    bool getGeometryAutoDelete(s32 index) const;
    s32 addGeometryExpansion(VxGeometry* shape, u32 attribute, u32 userID, VxObject* userPtr, bool copyShape,
                             bool autoDelete);
    s32 setGeometryExpansion(VxGeometry* shape, s32 index, u32 attribute, u32 userID, VxObject* userPtr, bool copyShape,
                             bool autoDelete);

    VxDTI* EditDTI = nullptr;
    VxCollisionUtil::VxArrayEx GeometryArray;
    VxAABB BoundingAABB{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
    u32 mDebugColor = 0xFFFF00FFu;
    bool mSetupDone = false;

protected:
    cGeometry* makeGeometry() const;
    cGeometryExpansion* getExpansion(s32 index) const;

private:
    const char* getEditDTIName() const;
    void setExpansionFields(s32 index, u32 attribute, u32 userID, VxObject* userPtr, bool autoDelete);
};

class cCollisionNodeObject;

// What one pair test found.
struct NodeTestResult {
    u8 mGroupPass = 0;
    u8 mAttributePass = 0;
    u8 mBoxPass = 0;
    u16 mTestNum = 0;
    u16 mHitNum = 0;
};

class cCollisionNodeObject : public cCollisionNode {
    VX_DTI_DECLARE(cCollisionNodeObject)

public:
    using SetupFunc = void (VxObject::*)();
    using HitFunc = void (*)(void* context, cCollisionNodeObject* a, cCollisionNodeObject* b, s32 i, s32 j,
                             const VxHitResult* contact, void* userData);
    using NodeFilter = bool (*)(void* context, cCollisionNodeObject* a, cCollisionNodeObject* b, void* userData);
    using PairFilter = bool (*)(void* context, cCollisionNodeObject* a, cCollisionNodeObject* b, s32 i, s32 j,
                                void* userData);

    // Kinds of the pair test.
    enum TestKind : u32 { TEST_OVERLAP = 0, TEST_CONTACT = 1, TEST_QUERY = 2, TEST_SWEEP = 3, TEST_SWEEP_BOTH = 4 };

    cCollisionNodeObject();
    ~cCollisionNodeObject() override;

    void registerProperties(VxPropertyList* list) override;
    virtual void registerUserProperties(VxPropertyList*) {}

    // The node's form, Attribute, mUserValue, AutoDelete, then the user
    // object as the geometry expansion writes it.
    bool read(VxStreamReader* reader) override;
    bool write(VxStreamWriter* writer) override;

    // From another node object: the deep node copy, each geometry's
    // attribute, identifier and user pointer, then the node object's fields.
    void copy(const cObjectBase& other) override;
    // Calls mpSetupFunc on Owner once after construction and after each
    // resetSetup.
    void setup() override;
    // False when the setup has already run; otherwise true, marking it done
    // when mark is set.
    bool markSetup(bool mark);
    VxObject* setUserDataPtr(VxObject* object);

    NodeTestResult& testNode(NodeTestResult& result, cCollisionNodeObject* other, u32 kind, void* context,
                             HitFunc hitFunc, NodeFilter nodeFilter, PairFilter pairFilter, void* userData);

    VxObject* Owner = nullptr;
    SetupFunc mpSetupFunc = nullptr;
    u32 Group = 0xFFFFFFFFu;
    u32 Attribute = 0xFFFFFFFFu;
    VxVector4 mMoveVector{0.0f, 0.0f, 0.0f, 0.0f};
    u32 mReserved = 0;
    u32 mUserValue = 0;
    VxObject* mpUserDataPtr = nullptr;
    bool AutoDelete = false;

private:
    bool hasSetupFunc() const { return mpSetupFunc != nullptr; }
    u32 getUserDataAddr() const;
};

class cCollisionNodeGroup : public VxObject {
    VX_DTI_DECLARE(cCollisionNodeGroup)

public:
    cCollisionNodeGroup();
    void registerProperties(VxPropertyList* list) override;

    // The first node sets the area; later ones must touch it (faces count).
    bool addNode(cCollisionNode* node);
    cCollisionNode* getNode(u32 index) const { return static_cast<cCollisionNode*>(mGroupNodeArray.mpArray[index]); }
    u32 getNodeNum() const { return mGroupNodeArray.getLength(); }
    // Empty area, no members; the buffer stays.
    void clear();

    VxAABB mAreaAABB;
    VxArray mGroupNodeArray;
};

// Inclusive overlap of two boxes on x, y and z.
bool boxesTouch(const VxAABB& a, const VxAABB& b);

}  // namespace nCollision
