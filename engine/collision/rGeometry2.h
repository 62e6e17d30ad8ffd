#pragma once
// Collision geometry authored for models and scenes, as resource files:
// rGeometry2 ("geo2") holds one list of attachable shapes, rGeometry2Group
// ("geog") several such lists in one file, rGeometry3 ("geo3") groups of
// joint-bound geometry. Each file is an 8-byte header (magic, version)
// followed by an object graph of the engine's binary object format whose
// root is the resource itself.
// Loaded on the loading thread; read by the frame thread once loaded.

#include <memory>

#include "engine/collision/cCollisionNode.h"
#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"

class uModel;
class rGeometry2Group;

namespace nCollision {
class cGeometryJointGroup;
}

class rGeometry2 : public cResource {
    VX_DTI_DECLARE(rGeometry2)

public:
    static constexpr u32 kMagic = 0x326F6567u;  // "geo2"
    static constexpr u32 kVersion = 0x0BFB81A4u;
    static constexpr u16 kFormatId = 0;

    // One attachable shape: the local shape of the base, how it follows a
    // model (mode and joints) and an optional add-on object.
    class cGeometry : public nCollision::cGeometry {
        VX_DTI_DECLARE(cGeometry)

    public:
        cGeometry() = default;
        ~cGeometry() override;
        cGeometry(const cGeometry&) = delete;
        cGeometry& operator=(const cGeometry&) = delete;

        void registerProperties(VxPropertyList* list) override;
        // Replaces (and owns) the add-on object.
        void setAddonObject(VxObject* object);
        VxObject* getAddonObject() const { return mpAddonObject; }

        // The geometry's form, then the attach mode, the two joints, Scale
        // (a byte of 1 reads as true) and the add-on object. A swept sphere
        // is written with its start at its end.
        bool read(VxStreamReader* reader) override;
        bool write(VxStreamWriter* writer) override;

        // When active: the world shape, then its box.
        void update() override;
        // Switching on first brings the world shape up to date.
        void setActive(bool active) override;
        // From another geometry of this class: the base copy, the world
        // shape, the attach settings, the add-on (property by property when
        // of the same class, else a new copy) and the model.
        void copy(const nCollision::cObjectBase& other) override;
        // The box of the world shape (the local one without it).
        void updateAABB() override;
        void onShapeChanged() override { rebuildAttachedShape(); }
        // A new world shape copied from the local one; none without it.
        void rebuildAttachedShape();
        // Writes the world shape into the attached one; a swept sphere
        // first keeps its last end point as its new start.
        void updateWorld();
        // Both ends of a swept sphere's world shape at its current end.
        void refreshSweptSphere();

        // Identity without a model; mode 0 the model's rotation and
        // position, modes 1 and 2 the joint's world matrix (identity for a
        // joint the model lacks).
        VxMatrix getAttachMatrix(u8 jointNo) const;
        VxVector4 getScaleVector() const;
        f32 getScaleFactor() const;
        // The local shape in world space (a copy; null without a shape).
        VxGeometry* makeWorldShape() const;

        VxGeometry* mpAttachGeometry = nullptr;  // the shape in world space, owned
        uModel* mpAttachModel = nullptr;
        VxObject* mpAddonObject = nullptr;
        VxVector4 mBeforeAttachPos0{0.0f, 0.0f, 0.0f, 0.0f};
        u8 mAttachMode = 0;  // 0 model transform, 1 joint translation, 2 joint transform
        u8 mJointNo0 = 255;
        u8 mJointNo1 = 255;
        bool Scale = true;
    };

    // The list of geometries with the motion-sequence switch that turns it
    // on and off.
    class cGeometryArray : public nCollision::cCollisionNode {
        VX_DTI_DECLARE(cGeometryArray)

    public:
        cGeometryArray();
        ~cGeometryArray() override;
        cGeometryArray(const cGeometryArray&) = delete;
        cGeometryArray& operator=(const cGeometryArray&) = delete;

        void registerProperties(VxPropertyList* list) override;
        void setAddonObject(VxObject* object);
        VxObject* getAddonObject() const { return mpAddonObject; }

        // The node's form, the four sequence bytes, then the add-on object.
        bool read(VxStreamReader* reader) override;
        bool write(VxStreamWriter* writer) override;

        // The model in the list and in every geometry.
        void setModel(uModel* model);
        uModel* getModel() const { return mpAttachModel; }
        void refreshSweptSpheres();
        // Switching on first brings every world shape up to date.
        void setActive(bool active) override;
        // The node copy with every geometry, then the add-on, the sequence
        // bytes and the remembered motion and frame.
        void copy(const nCollision::cObjectBase& other) override;
        rGeometry2::cGeometry* getEntry(u32 index) const;

        VxObject* mpAddonObject = nullptr;
        uModel* mpAttachModel = nullptr;
        u32 mLastMotionNo = 0xFFFFu;
        s32 mLastFrame = 0;
        bool mFlgEnableSequence = false;
        u8 mMotionListIndex = 0;
        u8 mSequenceIndex = 0;
        u8 mTargetSequenceBitIndex = 0;
    };

    rGeometry2();
    ~rGeometry2() override;

    const char* getExtension() const override { return "geo2"; }
    void registerProperties(VxPropertyList* list) override;
    // False on a wrong header (the words read stay in mMagic and mVersion,
    // the content is gone) or a graph the reader refuses.
    bool load(VxStream* stream) override;
    // False without a geometry list; nothing is written then.
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getGeometryCount() const { return mpGeometry ? mpGeometry->getGeometryNum() : 0u; }
    bool hasParent() const { return mpParentResource != nullptr; }
    void setParent(rGeometry2Group* group) { mpParentResource = group; }
    rGeometry2Group* getParent() const { return mpParentResource; }

    u32 mMagic = 0;
    u32 mVersion = 0;
    nCollision::cCollisionNode* mpGeometry = nullptr;
    rGeometry2Group* mpParentResource = nullptr;

private:
    // Reading the graph runs after unload, so a stored list replaces nothing.
    VxObject* getGeometryProperty() const { return mpGeometry; }
    void setGeometryProperty(VxObject* object);
    VxObject* getParentProperty() const;
};

// Several rGeometry2 lists embedded in one file; the group owns them.
class rGeometry2Group : public cResource {
    VX_DTI_DECLARE(rGeometry2Group)

public:
    static constexpr u32 kMagic = 0x676F6567u;  // "geog"
    static constexpr u32 kVersion = 0x0BFB7B00u;
    static constexpr u16 kFormatId = 0;

    rGeometry2Group();
    ~rGeometry2Group() override;

    const char* getExtension() const override { return "geog"; }
    void registerProperties(VxPropertyList* list) override;
    // On success every contained resource names the group as its parent.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getCount() const { return mGeometryResourceArray.getLength(); }
    // Callers keep i below the count; null otherwise.
    rGeometry2* getGeometry(u32 i) const;

    u32 mMagic = 0;
    u32 mVersion = 0;
    VxArray mGeometryResourceArray;
};

// Groups of joint geometry for the joint-bound geometry unit, with a table
// from unique IDs to group indexes.
class rGeometry3 : public cResource {
    VX_DTI_DECLARE(rGeometry3)

public:
    static constexpr u32 kMagic = 0x336F6567u;  // "geo3"
    static constexpr u32 kVersion = 0x77CFDF9Cu;
    static constexpr u16 kFormatId = 0;
    // Unique-ID tables this long or longer are refused.
    static constexpr u32 kMaxUniqueIDs = 1u << 24;

    rGeometry3();
    ~rGeometry3() override;

    const char* getExtension() const override { return "geo3"; }
    void registerProperties(VxPropertyList* list) override;
    // A wrong header leaves the resource as it was.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getGroupCount() const { return mGroupArray.getLength(); }
    nCollision::cGeometryJointGroup* getGroupByIndex(u32 i) const;
    nCollision::cGeometryJointGroup* getGroupByUniqueId(u32 id) const;

    u32 getUniqueIDCount() const { return mUniqueIDNum; }
    u32 getUniqueID(u32 index) const { return index < mUniqueIDNum ? mpUniqueID[index] : 0u; }
    void setUniqueID(u32 value, u32 index) {
        if (index < mUniqueIDNum) mpUniqueID[index] = value;
    }
    // Replaces the table by one of count zeros; false (table emptied) past
    // the limit.
    bool resizeUniqueID(u32 count);

    VxArray mGroupArray;
    bool mFlgEnableMotionSequence = false;

private:
    u32 mUniqueIDNum = 0;
    std::unique_ptr<u32[]> mpUniqueID;
};
