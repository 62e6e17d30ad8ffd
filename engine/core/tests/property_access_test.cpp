/*
 * Exercises VxProperty as the typed route to an object's fields. Sample registers plain members,
 * arrays, accessors, events and a marker in a VxPropertyList, and the fixture hands out the
 * records by name. A read or write through a record goes to the member's address or to the bound
 * functions, so the tests compare what the record reports with the object's own fields. Refused
 * calls matter as much as successful ones: they must return false and leave the object as it was.
 * The later tests cover matrix layouts, records stored as values, and a custom type that copies
 * itself as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/VxBlockAllocator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxString.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

namespace property_access_test {

namespace {

// A write wider than the field next to a guard would change this pattern, which is how the tests
// notice it.
constexpr u32 kGuard = 0xA5A5A5A5u;

// An object with one field of most families, guards around the narrow
// ones, and accessors of each form.
class Sample : public VxObject {
public:
    // Each record keeps the address of a member of this object, or the object itself for accessors
    // and events, so the object must outlive its use through the list.
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_BOOL>(this, "mBool", &mBool);
        list->addMember<VX_TYPE_S8>(this, "mS8", &mS8);
        list->addMember<VX_TYPE_S16>(this, "mS16", &mS16);
        list->addMember<VX_TYPE_U32>(this, "mU32", &mU32);
        list->addMember<VX_TYPE_S32>(this, "mS32", &mS32);
        list->addMember<VX_TYPE_U64>(this, "mU64", &mU64);
        list->addMember<VX_TYPE_F32>(this, "mF32", &mF32);
        list->addMember<VX_TYPE_F32>(this, "mF32b", &mF32b);
        list->addMember<VX_TYPE_F64>(this, "mF64", &mF64);
        // The element count comes from the array's type, here 3, and setCount can later lower it
        // but not raise it.
        list->addMemberArray<VX_TYPE_U32>(this, "mTable", mTable);
        list->addMember<VX_TYPE_COLOR>(this, "mColor", &mColor);
        list->addMember<VX_TYPE_RANGE>(this, "mRange", &mRange);
        list->addMember<VX_TYPE_RANGEF>(this, "mRangeF", &mRangeF);
        list->addMember<VX_TYPE_RANGEU16>(this, "mRangeU16", &mRangeU16);
        list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
        list->addMember<VX_TYPE_VECTOR3>(this, "mPos2", &mPos2);
        list->addMember<VX_TYPE_FLOAT3>(this, "mFloat3", &mFloat3);
        list->addMember<VX_TYPE_CAPSULE>(this, "mCapsule", &mCapsule);
        list->addMember<VX_TYPE_FLOAT3X3>(this, "m33", &m33);
        list->addMember<VX_TYPE_FLOAT4X3>(this, "m43", &m43);
        list->addMember<VX_TYPE_FLOAT3X4>(this, "m34", &m34);
        list->addMember<VX_TYPE_MATRIX33>(this, "mMatrix33", &mMatrix33);
        list->addMember<VX_TYPE_MATRIX33>(this, "mMatrix33b", &mMatrix33b);
        list->addMember<VX_TYPE_STRING>(this, "mText", &mText);
        list->addMember<VX_TYPE_STRING>(this, "mText2", &mText2);
        list->addMember<VX_TYPE_CSTRING>(this, "mCText", &mCText);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpRef", &mpRef);
        list->addAccessor<VX_TYPE_U64, &Sample::getTotal, &Sample::setTotal>(this, "Total");
        // Shares the getter with Total but has no setter, so writes and copies into it have to
        // fail.
        list->addAccessor<VX_TYPE_U64, &Sample::getTotal>(this, "TotalReadOnly");
        list->addAccessor<VX_TYPE_VECTOR4, &Sample::getVector, &Sample::setVector>(this, "Vector");
        list->addAccessor<VX_TYPE_CLASSREF, &Sample::getBlocks, &Sample::setBlocks>(this, "Blocks");
        // The four functions are the element getter, the element setter, the count getter and the
        // resize function. The record's index is passed to the first two, and setCount ends up in
        // the last.
        list->addIndexedAccessor<VX_TYPE_F32, &Sample::getWeight, &Sample::setWeight, &Sample::getWeightCount,
                                 &Sample::resizeWeights>(this, "Weights");
        list->addEvent<&Sample::poke>(this, "Poke");
        // The 7 is the argument given to pokeWith on invoke; the record keeps it where other
        // records keep their count.
        list->addEvent32<&Sample::pokeWith>(this, "PokeWith", 7);
        list->addMarker(VX_TYPE_GROUP, "Group");
    }

    u64 getTotal() const { return mTotal; }
    void setTotal(u64 v) { mTotal = v; }
    // The caller owns the scratch buffer; the getter fills it and returns the same pointer, so the
    // result is valid as long as that buffer is.
    const VxVector4* getVector(VxVector4* scratch) const {
        *scratch = mVector;
        return scratch;
    }
    void setVector(const VxVector4& v) { mVector = v; }
    VxBlockAllocator* getBlocks() const { return mpBlocks; }
    void setBlocks(VxBlockAllocator* b) { mpBlocks = b; }
    // The -1 can be told apart from the 0 a record returns when it has no elements, so a test can
    // see whether the getter was called at all.
    f32 getWeight(u32 i) const { return i < mWeightCount ? mWeights[i] : -1.0f; }
    void setWeight(f32 w, u32 i) {
        if (i < mWeightCount) mWeights[i] = w;
    }
    u32 getWeightCount() const { return mWeightCount; }
    // Clamped to the 4 elements of mWeights, so no accepted count can lead past the array.
    void resizeWeights(u32 n) { mWeightCount = n < 4 ? n : 4; }
    void poke() { ++mPokes; }
    void pokeWith(u32 v) { mPokeArg = v; }

    bool mBool = false;
    s8 mS8 = 0;
    s16 mS16 = 0;
    u32 mGuard0 = kGuard;
    u32 mU32 = 0;
    u32 mGuard1 = kGuard;
    s32 mS32 = 0;
    u64 mU64 = 0;
    f32 mF32 = 0, mF32b = 0;
    f64 mF64 = 0;
    u32 mTable[3] = {10, 11, 12};
    u32 mGuard2 = kGuard;
    u8 mColor[4] = {};
    // The three range fields hold a start and a length, not two ends: {10, 5} covers 10 to 15.
    s32 mRange[2] = {};
    f32 mRangeF[2] = {};
    u16 mRangeU16[2] = {};
    VxVector4 mPos{}, mPos2{};
    f32 mFloat3[3] = {};
    VxCapsule mCapsule{};
    f32 m33[9] = {};
    f32 m43[12] = {};
    f32 m34[12] = {};
    // Stored as three rows of four floats, the fourth being padding, unlike the tightly packed
    // nine floats of m33.
    f32 mMatrix33[12] = {};
    f32 mMatrix33b[12] = {};
    VxString mText, mText2;
    const char* mCText = nullptr;
    VxObject* mpRef = nullptr;
    u64 mTotal = 0;
    VxVector4 mVector{};
    VxBlockAllocator* mpBlocks = nullptr;
    f32 mWeights[4] = {};
    u32 mWeightCount = 0;
    u32 mPokes = 0;
    u32 mPokeArg = 0;
};

class PropertyAccessTest : public ::testing::Test {
protected:
    // The list is declared after the sample and so is destroyed first, while the addresses in its
    // records are still valid.
    void SetUp() override { s.registerProperties(&list); }
    // Returns the list's own record, not a copy, so an index or count set through one call is
    // still in force at the next call with the same name.
    VxProperty& p(const char* name) {
        VxProperty* r = list.findByName(name);
        EXPECT_NE(r, nullptr) << name;
        return *r;
    }
    Sample s;
    VxPropertyList list;
};

}  // namespace

TEST_F(PropertyAccessTest, TypedAccessRefusesRecordsOfOtherTypes) {
    VxVector4 v{1, 2, 3, 4};
    VxMatrix m = vxIdentity();
    EXPECT_FALSE(p("mU32").setU64(~u64{0}));  // must not write 8 bytes into a u32
    EXPECT_FALSE(p("mU32").setU8(1));
    EXPECT_FALSE(p("mU32").setF32(1.0f));
    EXPECT_FALSE(p("mU32").setVector3(v));
    EXPECT_FALSE(p("mU32").setMatrix(m));
    EXPECT_FALSE(p("mU32").setCString("text"));
    // Without the type check, a pointer would be stored in a plain number.
    EXPECT_FALSE(p("mU32").setObject(&s));
    EXPECT_FALSE(p("mU32").setColor(1));
    EXPECT_FALSE(p("mU32").setValue(&v, sizeof(v)));
    // 0xFFFFFFFF would be four bytes written into a one-byte field.
    EXPECT_FALSE(p("mBool").setU32(0xFFFFFFFF));
    // Both types are two 32-bit integers, so the size cannot tell them apart; the type code has
    // to, because the second word of a range is a length.
    const s32 point[2] = {1, 2};
    EXPECT_FALSE(p("mRange").setPoint(point));  // a range is not a point
    EXPECT_EQ(s.mGuard0, kGuard);
    EXPECT_EQ(s.mU32, 0u);
    EXPECT_EQ(s.mGuard1, kGuard);
    EXPECT_FALSE(s.mBool);

    // A refused read gives a neutral value instead of leaving the caller with old data: 0, a
    // cleared vector, an empty text, a null object or the identity matrix.
    EXPECT_EQ(p("mU32").getU64(), 0u);
    EXPECT_FALSE(p("mU32").getVector3(v));
    EXPECT_EQ(v.x, 0.0f);  // the buffer is cleared
    EXPECT_STREQ(p("mU32").getString(), "");
    EXPECT_EQ(p("mU32").getObject(), nullptr);
    EXPECT_FALSE(p("mU32").getMatrix(m));
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    // The generic byte form checks the size.
    u32 word = 5;
    EXPECT_FALSE(p("mU64").setValue(&word, sizeof(word)));
    EXPECT_TRUE(p("mU32").setValue(&word, sizeof(word)));
    EXPECT_EQ(s.mU32, 5u);
    // A matching size is not enough here. The width table gives a string 4 bytes, the same as this
    // word, but raw bytes would replace the string's reference without going through its count.
    EXPECT_FALSE(p("mText").setValue(&word, sizeof(word)));
}

TEST_F(PropertyAccessTest, MemberArraysRefuseIndexesPastTheCountAndOnlyShrink) {
    VxProperty& table = p("mTable");
    EXPECT_TRUE(table.isIndexed());
    EXPECT_EQ(table.getCount(), 3u);
    // setIndex accepts whatever it is given; the check against the count happens on the read or
    // write that follows. With a count of 3, index 2 is the last good one.
    table.setIndex(2);
    EXPECT_EQ(table.getU32(), 12u);
    EXPECT_TRUE(table.setU32(22));
    table.setIndex(3);
    EXPECT_EQ(table.getU32(), 0u);
    EXPECT_FALSE(table.setU32(99));
    // The largest index also covers wrap-around: scaled by 4 in 32 bits it would become -4, the
    // word just before the array.
    table.setIndex(0xFFFFFFFF);
    EXPECT_FALSE(table.setU32(99));
    EXPECT_EQ(s.mGuard2, kGuard);
    EXPECT_EQ(s.mTable[2], 22u);

    // Growing would reach past the fixed storage of three elements into the guard.
    EXPECT_FALSE(table.setCount(5));
    EXPECT_EQ(table.getCount(), 3u);
    EXPECT_TRUE(table.setCount(2));
    EXPECT_EQ(table.getCount(), 2u);
    // The third element still exists in memory and keeps its 22, but after the shrink the record
    // no longer reaches it.
    table.setIndex(2);
    EXPECT_FALSE(table.setU32(1));
    EXPECT_EQ(s.mTable[2], 22u);
}

TEST_F(PropertyAccessTest, ColourRangeAndVectorConversions) {
    EXPECT_TRUE(p("mColor").setFromFloat4(VxVector4{2.0f, 0.5f, 0.0f, 1.0f}));
    // Channels are clamped to 0..1, scaled by 255 and truncated: 2.0 becomes 0xFF, and 0.5 gives
    // 127.5 and so 0x7F.
    EXPECT_EQ(std::memcmp(s.mColor, "\xFF\x7F\x00\xFF", 4), 0);
    EXPECT_TRUE(p("mColor").setFromFloat4(VxVector4{-0.5f, NAN, 1.0f, 0.2f}));  // below 0 gives 0
    // NaN must also end as 0, since converting it straight to an integer is undefined; 0.2 * 255
    // is 51, or 0x33.
    EXPECT_EQ(std::memcmp(s.mColor, "\x00\x00\xFF\x33", 4), 0);
    VxVector4 v;
    EXPECT_TRUE(p("mColor").getAsFloat4(v));
    EXPECT_FLOAT_EQ(v.z, 1.0f);
    // The factor is 1/255 rounded, so 51 reads back as about 0.2.
    EXPECT_FLOAT_EQ(v.w, 0x33 * 0.003921569f);

    s.mRange[0] = 10, s.mRange[1] = 5;
    EXPECT_TRUE(p("mRange").getAsFloat4(v));
    EXPECT_EQ(v.x, 10.0f);
    // The float form carries two ends, so the length is added to the start: 10 + 5 = 15.
    EXPECT_EQ(v.y, 15.0f);
    EXPECT_EQ(v.z, 0.0f);
    // 15.9 and 10.2 are truncated to 15 and 10. The smaller becomes the start and the difference,
    // 5, the length, so the length is never negative here.
    EXPECT_TRUE(p("mRange").setFromFloat4(VxVector4{15.9f, 10.2f, 0, 0}));  // ends in either order
    EXPECT_EQ(s.mRange[0], 10);
    EXPECT_EQ(s.mRange[1], 5);
    EXPECT_TRUE(p("mRangeF").setFromFloat4(VxVector4{1.5f, 4.0f, 0, 0}));
    EXPECT_EQ(s.mRangeF[0], 1.5f);
    EXPECT_EQ(s.mRangeF[1], 2.5f);
    EXPECT_TRUE(p("mRangeU16").setFromFloat4(VxVector4{300, 100, 0, 0}));
    // From 300 and 100 the start is 100 and the length 200.
    EXPECT_EQ(s.mRangeU16[0], 100);
    EXPECT_EQ(s.mRangeU16[1], 200);
    u16 r16[2];
    EXPECT_TRUE(p("mRangeU16").getRangeU16(r16));
    EXPECT_EQ(r16[1], 200);

    // vector3 members: w stored as 0 and read as 0.
    s.mPos = VxVector4{1, 2, 3, 9};
    EXPECT_TRUE(p("mPos").getVector3(v));
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 0.0f);
    EXPECT_TRUE(p("mPos").setFromFloat4(VxVector4{4, 5, 6, 7}));
    EXPECT_EQ(s.mPos.w, 0.0f);
    EXPECT_EQ(s.mPos.x, 4.0f);
    // float3 is three packed floats with no w in memory; the w of the four-float form is supplied
    // as 0.
    f32 f3[3] = {7, 8, 9};
    EXPECT_TRUE(p("mFloat3").setFloat3(f3));
    EXPECT_TRUE(p("mFloat3").getAsFloat4(v));
    EXPECT_EQ(v.z, 9.0f);
    EXPECT_EQ(v.w, 0.0f);
    EXPECT_FALSE(p("mU32").getAsFloat4(v));
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FALSE(p("mU32").setFromFloat4(VxVector4{1, 1, 1, 1}));

    // Shapes: the w words of both points are cleared, the radius kept.
    VxCapsule c{{1, 2, 3, 4}, {5, 6, 7, 8}, 0.5f};
    EXPECT_TRUE(p("mCapsule").setCapsule(c));
    EXPECT_EQ(s.mCapsule.p0.w, 0.0f);
    EXPECT_EQ(s.mCapsule.p1.w, 0.0f);
    EXPECT_EQ(s.mCapsule.r, 0.5f);
}

TEST_F(PropertyAccessTest, IntegerAndFloatConversions) {
    EXPECT_TRUE(p("mU64").setInteger(-1));
    // The 32-bit -1 is sign-extended, so all 64 bits are set and not just the low word.
    EXPECT_EQ(s.mU64, ~u64{0});
    EXPECT_TRUE(p("mBool").setInteger(-1));
    // Reads the raw byte, because comparing the bool itself could hide a stored value such as
    // 0xFF.
    EXPECT_EQ(reinterpret_cast<u8&>(s.mBool), 1);
    // Keeps the low byte only: 0x180 becomes 0x80, which reads back as -128.
    EXPECT_TRUE(p("mS8").setInteger(0x180));
    EXPECT_EQ(p("mS8").getInteger(), -128);
    EXPECT_TRUE(p("mS16").setInteger(-2));
    EXPECT_EQ(p("mS16").getInteger(), -2);
    EXPECT_EQ(p("mU64").getInteger(), -1);  // truncated to the low word
    EXPECT_TRUE(p("mF32").setInteger(-3));
    EXPECT_EQ(s.mF32, -3.0f);
    s.mF32 = -2.7f;
    // Truncated toward zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(p("mF32").getInteger(), -2);
    s.mF32 = 1e20f;
    // A plain cast of a float outside the integer range is undefined in C++; this conversion has a
    // fixed result for it.
    EXPECT_EQ(p("mF32").getInteger(), INT32_MIN);
    EXPECT_TRUE(p("mF64").setFloat(0.25f));
    EXPECT_EQ(s.mF64, 0.25);
    // Conversion goes one way: setInteger may fill a float field, but setFloat does not fill an
    // integer one.
    EXPECT_FALSE(p("mS32").setFloat(1.5f));
    EXPECT_FALSE(p("mColor").setInteger(1));
    EXPECT_EQ(p("mColor").getInteger(), 0);
}

TEST_F(PropertyAccessTest, CopyFromBetweenRecords) {
    s.mF32 = 2.5f;
    s.mS32 = 7;
    EXPECT_FALSE(p("mS32").copyFrom(p("mF32")));  // unlike types: nothing
    EXPECT_EQ(s.mS32, 7);
    EXPECT_TRUE(p("mF32b").copyFrom(p("mF32")));
    EXPECT_EQ(s.mF32b, 2.5f);

    s.mPos = VxVector4{1, 2, 3, 0};
    EXPECT_TRUE(p("mPos2").copyFrom(p("mPos")));
    EXPECT_EQ(s.mPos2.y, 2.0f);

    s.mText = "shared";
    EXPECT_TRUE(p("mText2").copyFrom(p("mText")));
    // Copying a string shares its buffer and raises the count to 2; the characters are not
    // duplicated.
    EXPECT_EQ(s.mText2.getBuffer(), s.mText.getBuffer());
    EXPECT_EQ(s.mText.getRefCount(), 2);

    // The source holds 1 to 12, so each slot shows where its value came from. Slot 10 is 11 in the
    // source but 1 in the copy: the copy passes through the matrix form, which rebuilds the third
    // column, and is not byte for byte.
    for (int i = 0; i < 12; ++i) s.mMatrix33[i] = static_cast<f32>(i + 1);
    EXPECT_TRUE(p("mMatrix33b").copyFrom(p("mMatrix33")));
    EXPECT_EQ(s.mMatrix33b[0], 1.0f);
    EXPECT_EQ(s.mMatrix33b[5], 6.0f);
    EXPECT_EQ(s.mMatrix33b[9], 10.0f);
    EXPECT_EQ(s.mMatrix33b[10], 1.0f);

    // Element to element of the same array.
    VxProperty other = p("mTable");
    // This is a copy of the record, with its own index, so source and destination can select
    // different elements of the one array.
    other.setIndex(0);
    p("mTable").setIndex(1);
    EXPECT_TRUE(p("mTable").copyFrom(other));
    EXPECT_EQ(s.mTable[1], 10u);

    // Into an accessor without setter, and classref: nothing.
    s.mTotal = 3;
    EXPECT_FALSE(p("TotalReadOnly").copyFrom(p("Total")));
    s.mpRef = &s;
    VxPropertyList copyList;
    Sample t;
    t.registerProperties(&copyList);
    // The records have the same type and t.mpRef is writable, yet object references are not copied
    // from one object to another.
    EXPECT_FALSE(copyList.findByName("mpRef")->copyFrom(p("mpRef")));
    EXPECT_EQ(t.mpRef, nullptr);
    // The value is read through the getter of s and written through the setter of t, since each
    // record stays bound to its own object.
    EXPECT_TRUE(copyList.findByName("Total")->copyFrom(p("Total")));
    EXPECT_EQ(t.mTotal, 3u);
}

TEST_F(PropertyAccessTest, StringsAndObjects) {
    EXPECT_NE(p("mText").getString(), nullptr);
    EXPECT_STREQ(p("mText").getString(), "");
    // mCText is still null here; the record reads it as an empty text so that callers can use the
    // result directly.
    EXPECT_STREQ(p("mCText").getString(), "");
    EXPECT_TRUE(p("mText").setCString("abc"));
    EXPECT_STREQ(s.mText.getText(), "abc");
    VxString other("xyz");
    EXPECT_TRUE(p("mText").setString(other));
    EXPECT_EQ(s.mText.getBuffer(), other.getBuffer());
    EXPECT_TRUE(p("mText").setString(other));  // same buffer: the count stays
    // The two references are those of other and mText; setting the same buffer again must not add
    // a third.
    EXPECT_EQ(other.getRefCount(), 2);
    static const char kText[] = "static";
    EXPECT_TRUE(p("mCText").setCString(kText));
    // A cstring field takes the pointer itself, not a copy, so the text must live as long as the
    // field uses it. That is why it is static here.
    EXPECT_EQ(s.mCText, kText);

    EXPECT_TRUE(p("mpRef").setObject(&s));
    EXPECT_EQ(p("mpRef").getObject(), &s);

    // A classref accessor refuses an object of another kind.
    VxBlockAllocator blocks;
    EXPECT_TRUE(p("Blocks").setObject(&blocks));
    EXPECT_EQ(s.mpBlocks, &blocks);
    EXPECT_EQ(p("Blocks").getObject(), &blocks);
    VxPropertyList notAnAllocator;
    // The list is a valid object but not a block allocator. Passing it to setBlocks would store a
    // pointer of the wrong class, so the old one has to remain.
    p("Blocks").setObject(&notAnAllocator);
    EXPECT_EQ(s.mpBlocks, &blocks);
    // Null has no class to check and is accepted, which is how a reference is cleared.
    EXPECT_TRUE(p("Blocks").setObject(nullptr));
    EXPECT_EQ(s.mpBlocks, nullptr);
}

TEST_F(PropertyAccessTest, AccessorsCountsAndCommands) {
    // Bit 40 would be lost if the value passed through 32 bits anywhere.
    EXPECT_TRUE(p("Total").setU64(1ull << 40));
    EXPECT_EQ(p("Total").getU64(), 1ull << 40);
    EXPECT_TRUE(p("Vector").setRect(VxVector4{1, 2, 3, 4}));  // vector4 is set through setRect, w kept
    VxVector4 v;
    EXPECT_TRUE(p("Vector").getVector4(v));
    EXPECT_EQ(v.w, 4.0f);

    VxProperty& w = p("Weights");
    EXPECT_EQ(w.getCount(), 0u);
    EXPECT_EQ(w.getF32(), 0.0f);  // no elements: the getter is not asked
    // setCount calls resizeWeights, and getCount asks the object again, so the record's count
    // follows the object's.
    EXPECT_TRUE(w.setCount(3));
    EXPECT_EQ(w.getCount(), 3u);
    w.setIndex(2);
    EXPECT_TRUE(w.setF32(0.75f));
    EXPECT_EQ(s.mWeights[2], 0.75f);
    EXPECT_EQ(w.getF32(), 0.75f);

    EXPECT_TRUE(p("Poke").invoke());
    EXPECT_EQ(s.mPokes, 1u);
    // Registering an event adds these attributes by itself; registerProperties gives none for
    // Poke.
    EXPECT_TRUE(p("Poke").hasAttr(VxProperty::ATTR_NOBIND | VxProperty::ATTR_NOSAVE));
    EXPECT_TRUE(p("PokeWith").invoke());
    EXPECT_EQ(s.mPokeArg, 7u);
    EXPECT_TRUE(p("PokeWith").setCount(9));  // a command's count is its argument
    p("PokeWith").invoke();
    EXPECT_EQ(s.mPokeArg, 9u);
    EXPECT_FALSE(p("Group").invoke());
    EXPECT_FALSE(p("mU32").invoke());
}

TEST_F(PropertyAccessTest, MatrixForms) {
    for (int i = 0; i < 9; ++i) s.m33[i] = static_cast<f32>(i + 1);
    VxMatrix m;
    EXPECT_TRUE(p("m33").getMatrix(m));
    // Nine floats are read as three rows of three, so the fourth value starts row 1. The rest of
    // the 4x4 result is filled from the identity.
    EXPECT_EQ(m.m[1][0], 4.0f);
    EXPECT_EQ(m.m[2][2], 9.0f);
    EXPECT_EQ(m.m[2][3], 0.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    for (int i = 0; i < 12; ++i) s.m43[i] = static_cast<f32>(i + 1);
    EXPECT_TRUE(p("m43").getMatrix(m));
    // Four rows of three: the tenth value starts row 3, and the absent fourth column becomes 0, 0,
    // 0, 1.
    EXPECT_EQ(m.m[3][0], 10.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);

    for (int i = 0; i < 12; ++i) s.m34[i] = static_cast<f32>(i + 1);
    EXPECT_TRUE(p("m34").getMatrix(m));
    // Three rows of four: the fourth value ends row 0, and here the absent last row becomes 0, 0,
    // 0, 1.
    EXPECT_EQ(m.m[0][3], 4.0f);
    EXPECT_EQ(m.m[3][2], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    // The nines mark the elements this form drops. The upper left 2x2 part and the first two
    // values of row 3 are kept, and that last row moves up to the third stored row.
    VxMatrix two{{{1, 2, 9, 9}, {3, 4, 9, 9}, {9, 9, 9, 9}, {5, 6, 9, 9}}};
    EXPECT_TRUE(p("mMatrix33").setMatrix(two));
    const f32 expected[12] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 1, 0};
    EXPECT_EQ(std::memcmp(s.mMatrix33, expected, sizeof(expected)), 0);
    EXPECT_TRUE(p("mMatrix33").getMatrix(m));
    // Reading puts 5 and 6 back in row 3 and fills the rest from the identity, so the nines are
    // gone after a round trip.
    const VxMatrix back{{{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 0}, {5, 6, 0, 1}}};
    EXPECT_EQ(std::memcmp(&m, &back, sizeof(m)), 0);
}

namespace {
// Registers two fields whose values are themselves property records: a fixed array and a growing
// list.
class RecordHolder : public VxObject {
public:
    void registerProperties(VxPropertyList* list) override {
        list->addMemberArray<VX_TYPE_PROPERTY>(this, "mRecords", mRecords);
        list->addMember<VX_TYPE_PROPERTYLIST>(this, "mList", &mList);
    }
    VxProperty mRecords[2] = {};
    VxPropertyList mList;
};
}  // namespace

TEST_F(PropertyAccessTest, PropertyAndPropertyListValues) {
    RecordHolder h;
    VxPropertyList hl;
    h.registerProperties(&hl);
    VxProperty& records = *hl.findByName("mRecords");
    VxProperty& inList = *hl.findByName("mList");

    records.setIndex(1);
    EXPECT_TRUE(records.setProperty(p("mU32")));
    // The stored record still points at the sample's own field; copying a record does not copy the
    // value it describes.
    EXPECT_EQ(h.mRecords[1].mpAddress, &s.mU32);
    VxProperty got;
    EXPECT_TRUE(records.getProperty(got));
    EXPECT_STREQ(got.getName(), "mU32");
    records.setIndex(2);
    // A fixed array of two has no third place, so this fails where the list below would grow.
    EXPECT_FALSE(records.setProperty(p("mS32")));

    // Past the list's end the record is added; inside it replaces the
    // element's fields but keeps its place.
    inList.setIndex(0);
    EXPECT_TRUE(inList.setProperty(p("mU32")));
    EXPECT_TRUE(inList.setProperty(p("mS32")));
    // The first call finds the list empty and adds mU32; the second finds index 0 in use and
    // replaces it, so the count stays 1.
    EXPECT_EQ(h.mList.getCount(), 1u);
    EXPECT_STREQ(h.mList.getLast()->getName(), "mS32");
    inList.setIndex(5);
    EXPECT_TRUE(inList.setProperty(p("mF32")));
    // Index 5 is not kept as a position: with one element present, the new record simply becomes
    // the second and is read at index 1.
    EXPECT_EQ(h.mList.getCount(), 2u);
    inList.setIndex(1);
    EXPECT_TRUE(inList.getProperty(got));
    EXPECT_STREQ(got.getName(), "mF32");
    inList.setIndex(2);
    // Only writing extends the list; a read past the end fails.
    EXPECT_FALSE(inList.getProperty(got));
}

namespace {
// A custom type whose value is one u32 member, exchanged as decimal text.
class CounterType : public VxCustomPropertyType {
public:
    const char* getName() const override { return "testcounter"; }
    // The returned pair points into mText, so it is valid until the next read through this
    // handler. A caller with no room for a pair gets a count of 0.
    u32 read(VxProperty* p, VxPropertyTextPair* pairs, u32 capacity) override {
        if (capacity < 1) return 0;
        std::snprintf(mText, sizeof(mText), "%u", *static_cast<u32*>(p->mpAddress));
        pairs[0] = {"value", mText};
        return 1;
    }
    void write(VxProperty* p, const VxPropertyTextPair* pairs, u32 count) override {
        if (count >= 1) *static_cast<u32*>(p->mpAddress) = static_cast<u32>(std::strtoul(pairs[0].mValue, nullptr, 10));
    }
    char mText[16] = {};
};
}  // namespace

TEST(PropertyCustomCopyTest, CodeOneTwentyEightCopiesThroughItsHandler) {
    CounterType counter;
    ASSERT_TRUE(registerCustomPropertyType(&counter));
    // VX_TYPE_CUSTOM is the first slot's code. If another handler holds it, this one sits at a
    // different code and the test would not cover its subject.
    if (getCustomPropertyType(VX_TYPE_CUSTOM) != &counter) {
        unregisterCustomPropertyType(&counter);
        GTEST_SKIP() << "slot 0 is taken by another handler";
    }
    u32 a = 41, b = 0;
    VxProperty src, dst;
    src.initCustom(nullptr, "a", "testcounter", &a, 0, 0);
    dst.initCustom(nullptr, "b", "testcounter", &b, 0, 0);
    // The copy goes through text: read formats 41 as "41", and write parses it into b.
    EXPECT_TRUE(dst.copyFrom(src));
    EXPECT_EQ(b, 41u);
    // The handler is a local object, so it must leave the registry before the function returns.
    unregisterCustomPropertyType(&counter);
}

}  // namespace property_access_test
