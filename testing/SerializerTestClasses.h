/*
 * The object classes register properties of many types, and the helpers at the end compare two
 * objects or free whole groups of them. Constructors and destructors report to a shared counter
 * and, when one is set, a shared registry, so a leak shows up as a changed count. SerNode covers
 * links between objects, SerValues plain values, and SerTagType turns a number into text pairs and
 * back. Raw pointers between nodes own nothing, so a graph is freed through serDeleteGraph, which
 * follows the pointers, or serDeleteAll, which works from a set. The shared state has no locking.
 */
#pragma once
// Classes whose graphs the object-file tests and the object-file fuzz
// targets save and load.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/core/VxOscillator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxString.h"
#include "engine/math/VxPlaneRect.h"
#include "engine/math/VxVector.h"

// Objects of the test classes alive right now: loads that fail must leave
// this where it was.
inline int gSerLive = 0;
// When set, every object of the test classes alive (embedded ones too).
inline std::unordered_set<VxObject*>* gSerRegistry = nullptr;

// Called from constructor bodies, so a member reports before the object that holds it: one SerNode
// raises the count by two, first for its mLeaf, then for itself. An object built while the
// registry is null is counted but not entered.
inline void serBorn(VxObject* o) {
    ++gSerLive;
    if (gSerRegistry) gSerRegistry->insert(o);
}
// Erasing an absent key does nothing, so objects born before the registry was attached can still
// report their end here.
inline void serDied(VxObject* o) {
    --gSerLive;
    if (gSerRegistry) gSerRegistry->erase(o);
}

class SerLeaf : public VxObject {
    VX_DTI_DECLARE(SerLeaf)

public:
    SerLeaf() { serBorn(this); }
    ~SerLeaf() override { serDied(this); }
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_F32>(this, "mWeight", &mWeight);
        list->addMember<VX_TYPE_S32>(this, "mCount", &mCount, VxProperty::ATTR_CONFIG);
    }
    f32 mWeight = 0;
    s32 mCount = 0;
};

// A class the object files never create by name.
class SerAbstract : public VxObject {
    VX_DTI_DECLARE(SerAbstract)

public:
    SerAbstract() { serBorn(this); }
    ~SerAbstract() override { serDied(this); }
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_S32>(this, "mX", &mX);
    }
    s32 mX = 0;
};

// A custom property type "sertag" over a u64 member: its value reads as
// the pairs (kind, the number) and (note, "tag").
class SerTagType : public VxCustomPropertyType {
public:
    const char* getName() const override { return "sertag"; }
    // Gives both pairs or none: with room for fewer than two it returns 0 and writes nothing. A
    // property without an address reads as 0.
    u32 read(VxProperty* property, VxPropertyTextPair* pairs, u32 capacity) override {
        if (capacity < 2) return 0;
        u64 value = 0;
        if (property->mpAddress) std::memcpy(&value, property->mpAddress, sizeof(value));
        std::snprintf(mText, sizeof(mText), "%llu", static_cast<unsigned long long>(value));
        // The pair points into mText and holds no copy, so the next read through this type object
        // replaces the text.
        pairs[0] = VxPropertyTextPair{"kind", mText};
        pairs[1] = VxPropertyTextPair{"note", "tag"};
        return 2;
    }
    // Only the kind pair changes the value; other names are passed over, and if kind comes twice
    // the last one wins. The call is counted even when nothing is stored.
    void write(VxProperty* property, const VxPropertyTextPair* pairs, u32 count) override {
        ++mWrites;
        for (u32 i = 0; i < count; ++i) {
            if (pairs[i].mName && std::strcmp(pairs[i].mName, "kind") == 0 && property->mpAddress) {
                const u64 value = std::strtoull(pairs[i].mValue, nullptr, 10);
                std::memcpy(property->mpAddress, &value, sizeof(value));
            }
        }
    }
    char mText[32] = {};
    int mWrites = 0;
};

// A graph node whose pointers may be shared, form cycles or lead into another node's mLeaf. Its
// destructor frees none of their targets; only the embedded mLeaf goes with it.
class SerNode : public VxObject {
    VX_DTI_DECLARE(SerNode)

public:
    // Registers the properties an older version of the class had.
    static inline bool sLegacy = false;

    SerNode() { serBorn(this); }
    ~SerNode() override { serDied(this); }

    void registerProperties(VxPropertyList* list) override {
        using P = VxProperty;
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpBack", &mpBack, P::ATTR_REFERENCE);
        list->addMember<VX_TYPE_S32>(this, "mValue", &mValue);
        // The flag is shared by all nodes and read at each registration, so a test can save with
        // it set and load with it cleared; the file then carries properties the class no longer
        // lists. It must be reset afterwards, or later registrations still use the old set.
        if (sLegacy) {
            list->addMember<VX_TYPE_STRING>(this, "mOldName", &mOldName);
            list->addMember<VX_TYPE_CLASSREF>(this, "mpOld", &mpOld);
            list->addMemberArray<VX_TYPE_U32>(this, "mOldTable", mOldTable);
            list->addMember<VX_TYPE_PROPERTY>(this, "mOldTarget", &mOldTarget);
            list->addCustom(this, "mOldTag", "sertag", &mOldTag);
            // Same name as the S32 entry in the other branch, but backed by a separate member, so
            // the float and the integer never share bits.
            list->addMember<VX_TYPE_F32>(this, "mChanged", &mChangedF);
        } else {
            list->addMember<VX_TYPE_S32>(this, "mChanged", &mChangedS);
        }
        list->addMember<VX_TYPE_STRING>(this, "mName", &mName);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpA", &mpA);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpB", &mpB);
        list->addMember<VX_TYPE_CLASS>(this, "mLeaf", &mLeaf);
        list->addMemberArray<VX_TYPE_U32>(this, "mTable", mTable);
        // The count has to be set through resizeChildren before any setChild: an index at or past
        // the count is ignored, so with a count of 0 nothing is stored.
        list->addIndexedAccessor<VX_TYPE_CLASSREF, &SerNode::getChild, &SerNode::setChild, &SerNode::getChildCount,
                                 &SerNode::resizeChildren>(this, "Children");
        list->addMember<VX_TYPE_PROPERTY>(this, "mTarget", &mTarget);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpLeafRef", &mpLeafRef);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpAny", &mpAny);
        list->addCustom(this, "mTag", "sertag", &mTag);
        list->addMember<VX_TYPE_U32>(this, "mConfig", &mConfig, P::ATTR_CONFIG);
        list->addMember<VX_TYPE_U32>(this, "mConfigScene", &mConfigScene, P::ATTR_CONFIG | P::ATTR_SCENE);
        list->addMember<VX_TYPE_U32>(this, "mNoSave", &mNoSave, P::ATTR_NOSAVE);
        list->addMember<VX_TYPE_U32>(this, "mXmlOnly", &mXmlOnly, P::ATTR_NODESC);
        list->addMember<VX_TYPE_CSTRING>(this, "mCText", &mCText);
    }

    SerNode* getChild(u32 i) const { return i < mChildCount ? mChildren[i] : nullptr; }
    void setChild(SerNode* node, u32 i) {
        if (i < mChildCount) mChildren[i] = node;
    }
    u32 getChildCount() const { return mChildCount; }
    // Clamps to the four slots, so a request for 6 gives 4. Slots past the new count are cleared,
    // which keeps dropped children from reappearing when the count grows again; the children
    // themselves are not deleted.
    void resizeChildren(u32 n) {
        mChildCount = n < 4 ? n : 4;
        for (u32 i = mChildCount; i < 4; ++i) mChildren[i] = nullptr;
    }

    SerNode* mpBack = nullptr;
    s32 mValue = 0;
    VxString mOldName;
    SerLeaf* mpOld = nullptr;
    u32 mOldTable[3] = {};
    VxProperty mOldTarget{};
    u64 mOldTag = 0;
    f32 mChangedF = 0;
    s32 mChangedS = 0;
    VxString mName;
    SerNode* mpA = nullptr;
    SerNode* mpB = nullptr;
    SerLeaf mLeaf;
    u32 mTable[4] = {};
    SerNode* mChildren[4] = {};
    u32 mChildCount = 0;
    VxProperty mTarget{};
    SerLeaf* mpLeafRef = nullptr;
    VxObject* mpAny = nullptr;
    u64 mTag = 0;
    u32 mConfig = 0;
    u32 mConfigScene = 0;
    u32 mNoSave = 0;
    u32 mXmlOnly = 0;
    const char* mCText = nullptr;
};

// One property of every type that has a value form. fill() gives values
// that both file forms carry exactly.
class SerValues : public VxObject {
    VX_DTI_DECLARE(SerValues)

public:
    SerValues() { serBorn(this); }
    ~SerValues() override { serDied(this); }

    // The type given for a member has to match the storage behind its address; a VECTOR3, for one,
    // takes four floats here. Label alone goes through a getter and setter, so the accessor path
    // is covered too.
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_BOOL>(this, "mBool", &mBool);
        list->addMember<VX_TYPE_U8>(this, "mU8", &mU8);
        list->addMember<VX_TYPE_S8>(this, "mS8", &mS8);
        list->addMember<VX_TYPE_U16>(this, "mU16", &mU16);
        list->addMember<VX_TYPE_S16>(this, "mS16", &mS16);
        list->addMember<VX_TYPE_U32>(this, "mU32", &mU32);
        list->addMember<VX_TYPE_S32>(this, "mS32", &mS32);
        list->addMember<VX_TYPE_U64>(this, "mU64", &mU64);
        list->addMember<VX_TYPE_S64>(this, "mS64", &mS64);
        list->addMember<VX_TYPE_F32>(this, "mF32", &mF32);
        list->addMember<VX_TYPE_F64>(this, "mF64", &mF64);
        list->addMember<VX_TYPE_STRING>(this, "mString", &mString);
        list->addAccessor<VX_TYPE_CSTRING, &SerValues::getLabel, &SerValues::setLabel>(this, "Label");
        list->addMember<VX_TYPE_COLOR>(this, "mColor", &mColor);
        list->addMember<VX_TYPE_POINT>(this, "mPoint", &mPoint);
        list->addMember<VX_TYPE_SIZE>(this, "mSize", &mSize);
        list->addMember<VX_TYPE_RECT>(this, "mRect", &mRect);
        list->addMember<VX_TYPE_MATRIX44>(this, "mMatrix", &mMatrix);
        list->addMember<VX_TYPE_VECTOR3>(this, "mVector3", &mVector3);
        list->addMember<VX_TYPE_VECTOR4>(this, "mVector4", &mVector4);
        list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat);
        list->addMember<VX_TYPE_TIME>(this, "mTime", &mTime);
        list->addMember<VX_TYPE_FLOAT2>(this, "mFloat2", &mFloat2);
        list->addMember<VX_TYPE_FLOAT3>(this, "mFloat3", &mFloat3);
        list->addMember<VX_TYPE_FLOAT4>(this, "mFloat4", &mFloat4);
        list->addMember<VX_TYPE_EASECURVE>(this, "mEase", &mEase);
        list->addMember<VX_TYPE_LINE>(this, "mLine", &mLine);
        list->addMember<VX_TYPE_LINESEGMENT>(this, "mSegment", &mSegment);
        list->addMember<VX_TYPE_RAY>(this, "mRay", &mRay);
        list->addMember<VX_TYPE_PLANE>(this, "mPlane", &mPlane);
        list->addMember<VX_TYPE_SPHERE>(this, "mSphere", &mSphere);
        list->addMember<VX_TYPE_CAPSULE>(this, "mCapsule", &mCapsule);
        list->addMember<VX_TYPE_AABB>(this, "mAabb", &mAabb);
        list->addMember<VX_TYPE_OBB>(this, "mObb", &mObb);
        list->addMember<VX_TYPE_CYLINDER>(this, "mCylinder", &mCylinder);
        list->addMember<VX_TYPE_TRIANGLE>(this, "mTriangle", &mTriangle);
        list->addMember<VX_TYPE_CONE>(this, "mCone", &mCone);
        list->addMember<VX_TYPE_TORUS>(this, "mTorus", &mTorus);
        list->addMember<VX_TYPE_ELLIPSOID>(this, "mEllipsoid", &mEllipsoid);
        list->addMember<VX_TYPE_RANGE>(this, "mRange", &mRange);
        list->addMember<VX_TYPE_RANGEF>(this, "mRangeF", &mRangeF);
        list->addMember<VX_TYPE_RANGEU16>(this, "mRangeU16", &mRangeU16);
        list->addMember<VX_TYPE_HERMITECURVE>(this, "mHermite", &mHermite);
        list->addMember<VX_TYPE_LINESEGMENT4>(this, "mSegment4", &mSegment4);
        list->addMember<VX_TYPE_AABB4>(this, "mAabb4", &mAabb4);
        list->addMember<VX_TYPE_OSCILLATOR>(this, "mOsc", &mOsc);
        list->addMember<VX_TYPE_VARIABLE>(this, "mVariable", &mVariable);
        list->addMember<VX_TYPE_VECTOR2>(this, "mVector2", &mVector2);
        list->addMember<VX_TYPE_MATRIX33>(this, "mMatrix33", &mMatrix33);
        list->addMember<VX_TYPE_RECT3D_XZ>(this, "mRectXZ", &mRectXZ);
        list->addMember<VX_TYPE_RECT3D>(this, "mRect3d", &mRect3d);
        list->addMember<VX_TYPE_RECT3D_COLLISION>(this, "mRectCollision", &mRectCollision);
        list->addMember<VX_TYPE_PLANE_XZ>(this, "mPlaneXZ", &mPlaneXZ);
        list->addMember<VX_TYPE_RAY_Y>(this, "mRayY", &mRayY);
        list->addMember<VX_TYPE_POINTF>(this, "mPointF", &mPointF);
        list->addMember<VX_TYPE_SIZEF>(this, "mSizeF", &mSizeF);
        list->addMember<VX_TYPE_RECTF>(this, "mRectF", &mRectF);
        list->addMemberArray<VX_TYPE_F32>(this, "mSeries", mSeries);
    }

    const char* getLabel() const { return mLabel.getText(); }
    void setLabel(const char* text) { mLabel.assign(text); }

    // Distinct values for k; every float is a multiple of 1/8 below 1000,
    // so "%f" carries it exactly.
    void fill(int k) {
        // f(i) is k - 3 plus i eighths: for k = 1, f(4) = 1 + 0.5 - 3 = -1.5. Neighbouring
        // elements differ, so swapped components show up.
        auto f = [k](int i) { return static_cast<f32>(k) + static_cast<f32>(i) * 0.125f - 3.0f; };
        // Bit i of wMask forces element i to zero. 0x88 is bits 3 and 7, the fourth float of each
        // group of four; 0xE88 adds 9, 10 and 11, so of the last group only element 8 keeps a
        // value. Members start zeroed, so a masked slot also matches one that nothing has written.
        auto floats = [&](f32* out, int n, u32 wMask = 0) {
            for (int i = 0; i < n; ++i) out[i] = (wMask >> i) & 1 ? 0.0f : f(i);
        };
        mBool = (k & 1) == 0;
        // k from 0 to 28 keeps the narrow integers from wrapping: the s8 reaches its limit first,
        // at -100 - 28 = -128, while the u8 lasts until 200 + 55 = 255. The 32-bit and 64-bit
        // values start at or next to a limit and move inward as k grows, so k must not be
        // negative.
        mU8 = static_cast<u8>(200 + k);
        mS8 = static_cast<s8>(-100 - k);
        mU16 = static_cast<u16>(60000 + k);
        mS16 = static_cast<s16>(-30000 - k);
        mU32 = 4294967295u - static_cast<u32>(k);
        mS32 = -2147483647 + k;
        mU64 = 18446744073709551615ull - static_cast<u64>(k);
        mS64 = -9223372036854775807ll + k;
        mF32 = f(1);
        mF64 = 0.5 + k;
        char text[64];
        // Holds characters that XML has to escape, then two-byte characters whose second bytes
        // (0x65, 0x58, 0x67) fall in the ASCII range, which shows up text handling that goes byte
        // by byte.
        std::snprintf(text, sizeof(text), "text %d <&\"'> \x83\x65\x83\x58\x83\x67", k);  // Shift-JIS "tesuto"
        mString.assign(text);
        std::snprintf(text, sizeof(text), "label %d", k);
        mLabel.assign(text);
        const u8 color[4] = {static_cast<u8>(k), 128, 255, 7};
        std::memcpy(&mColor, color, 4);
        mPoint[0] = -5 - k, mPoint[1] = 6;
        mSize[0] = 640 + k, mSize[1] = 480;
        mRect[0] = 1, mRect[1] = -2, mRect[2] = 3 + k, mRect[3] = 4;
        floats(mMatrix, 16);
        floats(mVector3, 4, 0x8);
        floats(mVector4, 4);
        floats(mQuat, 4);
        mTime = 1705322096 + k;  // a January day, away from daylight-saving changes
        floats(mFloat2, 2);
        floats(mFloat3, 3);
        floats(mFloat4, 4);
        floats(mEase, 2);
        floats(mLine, 8, 0x88);
        floats(mSegment, 8, 0x88);
        floats(mRay, 8, 0x88);
        floats(mPlane, 4);
        floats(mSphere, 4);
        floats(mCapsule, 12, 0xE88);
        floats(mAabb, 8, 0x88);
        floats(mObb, 20, 0x80000);
        floats(mCylinder, 12, 0xE88);
        floats(mTriangle, 12, 0x888);
        floats(mCone, 8);
        floats(mTorus, 8);
        floats(mEllipsoid, 8, 0x88);
        mRange[0] = 10 + k, mRange[1] = 5;
        floats(mRangeF, 2);
        mRangeU16[0] = static_cast<u16>(100 + k), mRangeU16[1] = 65535;
        floats(mHermite, 16);
        floats(mSegment4, 24);
        floats(mAabb4, 24);
        // Starts from a fresh oscillator, so nothing from an earlier fill stays; k % 5 keeps the
        // first argument of init within 0 to 4.
        mOsc = VxOscillator();
        mOsc.init(k % 5, f(2), f(3), 2.0f);
        mOsc.mEnvelopeMode = 1;
        mOsc.mEnvelopeTime = 0.25f;
        mVariable[0] = 2;
        const f32 variable = f(4);
        // Stores the float's bits, not a converted integer: for k = 0, f(4) is -2.5 and the word
        // becomes 0xC0200000.
        std::memcpy(&mVariable[1], &variable, 4);
        floats(mVector2, 2);
        // Three rows of four floats. The third column stays 0, 0, 1 and the fourth 0 for every k;
        // only the first two columns carry varying values.
        const f32 m33[12] = {f(1), f(2), 0, 0, f(3), f(4), 0, 0, 3.0f + k, 4.0f, 1, 0};
        std::memcpy(mMatrix33, m33, sizeof(m33));
        // Cleared before building because serFirstDifference compares raw bytes: any the builder
        // leaves alone could otherwise keep old contents and count as a difference.
        std::memset(&mRectXZ, 0, sizeof(mRectXZ));
        buildRect3dXZ(mRectXZ, 2.0f + k, -4.0f, 8.0f, 2.0f, 0.5f);
        buildRect3d(mRect3d, VxVector4{0, 1, 0, 0}, VxVector4{f(1), f(2), f(3), 0}, 2.0f, 4.0f);
        std::memset(static_cast<void*>(&mRectCollision), 0, sizeof(mRectCollision));
        buildRect3dCollision(mRectCollision, VxVector4{0, 1, 0, 0}, VxVector4{1.0f + k, 2.0f, -3.0f, 0}, 2.0f, 4.0f);
        mPlaneXZ = f(5);
        floats(mRayY, 4);
        floats(mPointF, 2);
        floats(mSizeF, 2);
        floats(mRectF, 4);
        floats(mSeries, 3);
    }

    bool mBool = false;
    u8 mU8 = 0;
    s8 mS8 = 0;
    u16 mU16 = 0;
    s16 mS16 = 0;
    u32 mU32 = 0;
    s32 mS32 = 0;
    u64 mU64 = 0;
    s64 mS64 = 0;
    f32 mF32 = 0;
    f64 mF64 = 0;
    VxString mString;
    VxString mLabel;
    u32 mColor = 0;
    s32 mPoint[2] = {};
    s32 mSize[2] = {};
    s32 mRect[4] = {};
    f32 mMatrix[16] = {};
    f32 mVector3[4] = {};
    f32 mVector4[4] = {};
    f32 mQuat[4] = {};
    s64 mTime = 0;
    f32 mFloat2[2] = {};
    f32 mFloat3[3] = {};
    f32 mFloat4[4] = {};
    f32 mEase[2] = {};
    f32 mLine[8] = {};
    f32 mSegment[8] = {};
    f32 mRay[8] = {};
    f32 mPlane[4] = {};
    f32 mSphere[4] = {};
    f32 mCapsule[12] = {};
    f32 mAabb[8] = {};
    f32 mObb[20] = {};
    f32 mCylinder[12] = {};
    f32 mTriangle[12] = {};
    f32 mCone[8] = {};
    f32 mTorus[8] = {};
    f32 mEllipsoid[8] = {};
    s32 mRange[2] = {};
    f32 mRangeF[2] = {};
    u16 mRangeU16[2] = {};
    f32 mHermite[16] = {};
    f32 mSegment4[24] = {};
    f32 mAabb4[24] = {};
    VxOscillator mOsc;
    s32 mVariable[2] = {};
    f32 mVector2[2] = {};
    f32 mMatrix33[12] = {};
    VxRect3dXZ mRectXZ{};
    VxRect3d mRect3d{};
    VxRect3dCollision mRectCollision{};
    f32 mPlaneXZ = 0;
    f32 mRayY[4] = {};
    f32 mPointF[2] = {};
    f32 mSizeF[2] = {};
    f32 mRectF[4] = {};
    f32 mSeries[3] = {};
};

// Deletes every object of a graph of test objects once; objects embedded
// in another object of the graph are left to it.
inline void serDeleteGraph(VxObject* root) {
    // The arrays are static, which keeps 64 KB of 8-byte pointers off the stack but means calls
    // must not overlap. A graph has to fit in 4096 objects; what lies beyond is neither visited
    // nor deleted.
    constexpr int kMax = 4096;
    static VxObject* seen[kMax];
    static VxObject* stack[kMax];
    int count = 0;
    int top = 0;
    auto known = [&](VxObject* o) {
        for (int i = 0; i < count; ++i)
            if (seen[i] == o) return true;
        return false;
    };
    if (root) stack[top++] = root;
    // Collects everything before deleting anything, since following a node's pointers needs the
    // node alive. Skipping known objects ends cycles: if A and B point at each other, A is popped
    // a second time, found in seen and dropped.
    while (top > 0) {
        VxObject* o = stack[--top];
        if (!o || known(o) || count == kMax) continue;
        seen[count++] = o;
        // Only nodes lead further. The owners of property targets count as links too, so an object
        // reached only through mTarget is deleted with the rest.
        if (SerNode* n = o->as<SerNode>()) {
            VxObject* next[] = {n->mpA,
                                n->mpB,
                                n->mpBack,
                                n->mpLeafRef,
                                n->mpAny,
                                n->mpOld,
                                n->mTarget.getOwner(),
                                n->mOldTarget.getOwner(),
                                n->mChildren[0],
                                n->mChildren[1],
                                n->mChildren[2],
                                n->mChildren[3]};
            for (VxObject* c : next)
                if (c && top < kMax) stack[top++] = c;
        }
    }
    // An object counts as embedded if its address falls strictly inside the span of another
    // collected one. A node whose mLeaf is pointed to must therefore be part of the graph itself,
    // or the leaf is taken for a separate allocation.
    auto embedded = [&](VxObject* o) {
        for (int i = 0; i < count; ++i) {
            const char* base = reinterpret_cast<const char*>(seen[i]);
            const char* at = reinterpret_cast<const char*>(o);
            if (seen[i] != o && at > base && at < base + seen[i]->getDTI()->getSize()) return true;
        }
        return false;
    };
    int keep = 0;
    // Compacts in place: keep never passes i, so only entries already examined are overwritten,
    // and holders stay in the array for later checks. With seen = {leaf, node} and the leaf inside
    // the node, the leaf is dropped, the node moves to slot 0 and one delete frees both.
    for (int i = 0; i < count; ++i)
        if (!embedded(seen[i])) seen[keep++] = seen[i];
    for (int i = 0; i < keep; ++i) delete seen[i];
}

// Deletes every object of the test classes in the set, except those
// embedded in a SerNode (their node takes them along).
inline void serDeleteAll(const std::unordered_set<VxObject*>& objects) {
    std::unordered_set<VxObject*> embedded;
    for (VxObject* o : objects)
        if (SerNode* n = o->as<SerNode>()) embedded.insert(&n->mLeaf);
    // The list is complete before the first delete, because each destructor erases its object from
    // gSerRegistry, which may be the very set passed in; erasing while looping over that set would
    // invalidate the iterator in use.
    std::vector<VxObject*> top;
    for (VxObject* o : objects)
        if (!embedded.count(o)) top.push_back(o);
    for (VxObject* o : top) delete o;
}

// The name of the first property whose value differs between two objects
// of one class (plain values and text; objects, property records and
// custom values are left to the caller), or null. Values of type `skip`
// are not compared.
inline const char* serFirstDifference(VxObject* a, VxObject* b, u32 skip = 0) {
    VxPropertyList la, lb;
    a->registerProperties(&la);
    b->registerProperties(&lb);
    VxProperty* pa = la.getLast();
    VxProperty* pb = lb.getLast();
    // Walks both lists in step from their last entry back, so the first difference is the first
    // met in that direction. A type or name that disagrees counts as one, and is reported under
    // the name from a.
    for (; pa && pb; pa = pa->getPrev(), pb = pb->getPrev()) {
        const u32 t = pa->getType();
        if (t != pb->getType() || std::strcmp(pa->getName(), pb->getName()) != 0) return pa->getName();
        if (t == skip || t == VX_TYPE_CLASS || t == VX_TYPE_CLASSREF || t == VX_TYPE_PROPERTY ||
            t == VX_TYPE_PROPERTYLIST || t >= VX_TYPE_CUSTOM)
            continue;
        // The counts must agree before any element is read, so n holds for both sides in the loop.
        const u32 n = pa->isIndexed() ? pa->getCount() : 1;
        if (n != (pb->isIndexed() ? pb->getCount() : 1)) return pa->getName();
        for (u32 k = 0; k < n; ++k) {
            pa->setIndex(k);
            pb->setIndex(k);
            if (t == VX_TYPE_STRING || t == VX_TYPE_CSTRING) {
                if (std::strcmp(pa->getString(), pb->getString()) != 0) return pa->getName();
                continue;
            }
            const u32 stride = vxPropertyStride(t);
            if (stride == 0) continue;
            alignas(16) u8 va[kVxMaxPropertyStride], vb[kVxMaxPropertyStride];
            pa->getValue(va, stride);
            pb->getValue(vb, stride);
            // A byte comparison: 0.0 and -0.0 differ, while identical NaN patterns match.
            if (std::memcmp(va, vb, stride) != 0) return pa->getName();
        }
    }
    // Null only when both lists ran out together; if one is longer, the fixed text is returned in
    // place of a property name.
    return pa || pb ? "(property count)" : nullptr;
}

// The registrations, in the one source file of a program that defines
// SERIALIZER_TEST_CLASSES_REGISTER before including this header.
#ifdef SERIALIZER_TEST_CLASSES_REGISTER
VX_DTI_DEFINE(SerLeaf, VxObject, 0);
// The 1 sets this class apart from the other three, which pass 0. C++ alone would still allow
// building one, since its constructor is public.
VX_DTI_DEFINE(SerAbstract, VxObject, 1);
VX_DTI_DEFINE(SerNode, VxObject, 0);
VX_DTI_DEFINE(SerValues, VxObject, 0);
#endif
