#pragma once
// One zone placed in a layout: its shape (owned or borrowed), priority,
// place in the layout's groups, optional extend object and the contents
// list it selects in a contents pool.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"
#include "engine/zone/cContentsPool.h"

namespace nZone {

class ShapeInfoBase;

class cNativeArena;

// A new shape of the type's class with its defaults; null for a type above 11.
ShapeInfoBase* createShape(u32 type);
// The bytes a shape of the type takes in a native arena (0 above 11), and
// one built there with its defaults (null above 11 or without room).
size_t shapeArenaSize(u32 type);
ShapeInfoBase* constructShapeInArena(cNativeArena& arena, u32 type);

class cLayoutElement : public VxObject {
    VX_DTI_DECLARE(cLayoutElement)

public:
    cLayoutElement() = default;
    // Deletes an owned shape and the extend object.
    ~cLayoutElement() override;
    cLayoutElement(const cLayoutElement&) = delete;
    cLayoutElement& operator=(const cLayoutElement&) = delete;
    void registerProperties(VxPropertyList* list) override;

    // Priority, enable flag, shape and contents of the other; no effect for null.
    virtual void copyFrom(const cLayoutElement* other);

    // Replaces the shape by one of the type, carrying the placement over.
    void setShapeType(u32 type);
    u32 getShapeType() const;
    ShapeInfoBase* getShapeInfo() const { return mpShapeInfo; }
    // Takes ownership of the shape; deletes the current one unless borrowed.
    void setShapeInfo(ShapeInfoBase* shape);
    // Points at a shape that someone else owns.
    void borrowShape(ShapeInfoBase* shape);
    bool isShapeBorrowed() const { return mIsShapeBorrowed; }
    // Drops an owned shape and builds one of the type in the arena, borrowed
    // (the arena's owner destroys it). A type above 11 leaves no shape and
    // still succeeds; false when the arena has no room.
    bool createShapeInArena(cNativeArena& arena, u32 type);

    s32 getContentsPoolID() const { return mContentsPoolID; }
    void setContentsPoolID(s32 value);
    s32 getContentsGroup() const { return mContentsGroup; }
    void setContentsGroup(s32 number);
    VxObject* getContents(u32 index) const;
    // First index from start on whose object is of exactly that class; -1 when none.
    s32 findContents(const VxDTI* dti, u32 start) const;
    VxObject* getContentsOfClass(const VxDTI* dti, u32 start) const;

    // Also tells a zone extension object.
    void setEnable(bool flag);
    // Refused for a native shape.
    void setDynamic(bool flag);
    // Places the shape at the world matrix: the layout's stored shape of
    // this element moved by it (a borrowed shape is copied first), and the
    // element marked moved so that its layout files it again in its
    // dynamic tree. False without an owning layout or a stored shape.
    bool setShapeMatrix(const VxMatrix& matrix);

    VxObject* mpOwner = nullptr;
    s32 mPriority = 512;
    ShapeInfoBase* mpShapeInfo = nullptr;
    s32 mContentsPoolID = -1;
    s32 mContentsGroup = -1;
    bool mIsEnable = true;
    bool mIsDynamic = false;
    bool mIsShapeBorrowed = false;
    u32 mIndex = 0;
    u32 mLayoutGroupIndex = 0;
    u32 mIndexOfLayoutGroup = 0;
    VxObject* mpExtendObj = nullptr;
    u32 mUniqueID = 0xFFFFFFFFu;
    s32 mGroupID = -1;
    void* mpTreeLeaf = nullptr;  // the element's leaf in its layout's dynamic tree
    cContentsPool* mpContentsPool = nullptr;

private:
    void dropShape();
    u32 getShapeTypeProp() const { return getShapeType(); }
    void setShapeTypeProp(u32 type) { setShapeType(type); }
};

}  // namespace nZone
