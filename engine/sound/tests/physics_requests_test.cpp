// Sound requests for physical events: the sorted entries and their lookup
// rows, the soft-body and joint indices, and their object files.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"
#include "engine/sound/rSoundPhysics.h"

namespace physics_requests_test {

namespace {

using Rigid = rSoundPhysicsRigidBody;

// Appends a new entry and returns it, so that a caller can fill in further fields, as the file
// test does with mReqNo. T needs mTargetMaterialNo and mThreshold.
template <class T>
T* add(VxArray& a, s8 material, f32 threshold) {
    auto* e = new T();
    e->mTargetMaterialNo = material;
    e->mThreshold = threshold;
    a.push(e);
    return e;
}

// Reads the first n entries of a kind in their current order as material and threshold pairs; n
// must not exceed the number of entries pushed.
std::vector<std::pair<s32, f32>> order(const Rigid& r, u32 kind, u32 n) {
    std::vector<std::pair<s32, f32>> out;
    for (u32 i = 0; i < n; ++i) out.emplace_back(r.getData(kind, i)->mTargetMaterialNo, r.getData(kind, i)->mThreshold);
    return out;
}

TEST(PhysicsRequests, SlidesSortByMaterialThenThresholdAndRowsPointAtEachRun) {
    Rigid r;
    add<Rigid::cSoundSlideRequestData>(r.getArray(Rigid::KIND_SLIDE), 3, 1.0f);
    add<Rigid::cSoundSlideRequestData>(r.getArray(Rigid::KIND_SLIDE), 3, 5.0f);
    add<Rigid::cSoundSlideRequestData>(r.getArray(Rigid::KIND_SLIDE), -1, 2.0f);
    add<Rigid::cSoundFirstRequestData>(r.getArray(Rigid::KIND_FIRST), 7, 0.0f);
    add<Rigid::cSoundFirstRequestData>(r.getArray(Rigid::KIND_FIRST), 7, 0.0f);
    add<Rigid::cSoundFirstRequestData>(r.getArray(Rigid::KIND_FIRST), 100, 0.0f);  // outside the rows
    // Sorting and rows both come from this call, so it has to follow the pushes. The slides went
    // in as 3/1, 3/5, -1/2 and come out as 3/5, 3/1, -1/2; a row is the index where a material's
    // run starts, hence 0 for material 3 and 2 for -1.
    r.buildTables();
    EXPECT_EQ(order(r, Rigid::KIND_SLIDE, 3), (std::vector<std::pair<s32, f32>>{{3, 5.0f}, {3, 1.0f}, {-1, 2.0f}}));
    EXPECT_EQ(r.getRow(Rigid::KIND_SLIDE, 3), 0);
    EXPECT_EQ(r.getRow(Rigid::KIND_SLIDE, -1), 2);
    EXPECT_EQ(r.getRow(Rigid::KIND_SLIDE, 4), -1);
    EXPECT_EQ(r.getRow(Rigid::KIND_FIRST, 7), 1);  // the later entry
    EXPECT_EQ(r.getRow(Rigid::KIND_FIRST, 64), -1);

    // Without material numbers the kind sorts by threshold alone: 5, 2, 1. The entries of material
    // 3 are then no longer next to each other, so no row can stand for them and the lookup gives
    // -1.
    r.mIsUsingMaterialNo[Rigid::KIND_SLIDE] = false;
    r.buildTables();
    EXPECT_EQ(order(r, Rigid::KIND_SLIDE, 3), (std::vector<std::pair<s32, f32>>{{3, 5.0f}, {-1, 2.0f}, {3, 1.0f}}));
    EXPECT_EQ(r.getRow(Rigid::KIND_SLIDE, 3), -1);
}

TEST(PhysicsRequests, RevolutionsAreKeptInRadians) {
    Rigid::cSoundRollRequestData roll;
    // One revolution is stored as a threshold of two pi and divided back when read.
    roll.setRevolution(1.0f);
    EXPECT_FLOAT_EQ(roll.mThreshold, kVxTwoPi);
    EXPECT_FLOAT_EQ(roll.getRevolution(), 1.0f);
}

TEST(PhysicsRequests, SoftBodyAndJointIndicesFindTheFirstEntryOfEachId) {
    rSoundPhysicsSoftBody soft;
    EXPECT_FLOAT_EQ(soft.getLargestDistance(), 100.0f);
    soft.buildIndex();
    EXPECT_FLOAT_EQ(soft.getLargestDistance(), 100.0f);  // no entries: it stays
    // Pushed out of order on purpose. Sorted by id, then by rising distance, they become 3/1, 3/2,
    // 7/4, 90/9, which puts the first entry of id 7 at index 2.
    for (auto [id, distance] : std::vector<std::pair<u32, f32>>{{3, 2.0f}, {7, 4.0f}, {3, 1.0f}, {90, 9.0f}}) {
        auto* e = new rSoundPhysicsSoftBody::cSoundPhysicsRequestData();
        e->mId = id;
        e->mDistance = distance;
        soft.getArray().push(e);
    }
    soft.buildIndex();
    // The largest distance comes from id 90, so an entry counts here even though its id is too
    // high to be looked up.
    EXPECT_FLOAT_EQ(soft.getLargestDistance(), 9.0f);
    EXPECT_EQ(soft.getData(0)->mId, 3u);
    EXPECT_FLOAT_EQ(soft.getData(0)->mDistance, 1.0f);
    EXPECT_FLOAT_EQ(soft.getData(1)->mDistance, 2.0f);
    EXPECT_EQ(soft.getFirstIndex(3), 0);
    EXPECT_EQ(soft.getFirstIndex(7), 2);
    EXPECT_EQ(soft.getFirstIndex(5), -1);
    // Unlike id 5, id 90 does have an entry; it gets -1 because it lies outside the index.
    EXPECT_EQ(soft.getFirstIndex(90), -1);
    EXPECT_EQ(soft.convertId(70), -1);
    EXPECT_EQ(soft.convertId(12), 12);

    rSoundPhysicsJoint joint;
    // Sorted by joint, then by rising speed: 12/2, 12/3, 499/1, 600/1. Joint 499 can still be
    // found while 500 is already refused, which pins the upper limit.
    for (auto [no, speed] : std::vector<std::pair<u32, f32>>{{499, 1.0f}, {12, 3.0f}, {12, 2.0f}, {600, 1.0f}}) {
        auto* e = new rSoundPhysicsJoint::cSoundJointRequestData();
        e->mJointNo = no;
        e->mSpeed = speed;
        joint.getArray().push(e);
    }
    joint.buildIndex();
    EXPECT_EQ(joint.getFirstIndex(12), 0);
    EXPECT_FLOAT_EQ(joint.getData(0)->mSpeed, 2.0f);
    EXPECT_EQ(joint.getFirstIndex(499), 2);
    EXPECT_EQ(joint.getFirstIndex(600), -1);
    EXPECT_EQ(joint.convertJoint(500), -1);
}

TEST(PhysicsRequests, FilesRoundTripAndARefusedOneKeepsTheEntries) {
    Rigid source;
    // The weaker force goes in first and the source never builds its tables. Finding 30 at index 0
    // after loading, with a valid row, shows that load sorts and builds the rows itself.
    add<Rigid::cSoundPhysicsRequestData>(source.getArray(Rigid::KIND_PHYSICS), 2, 10.0f)->mReqNo = 4;
    add<Rigid::cSoundPhysicsRequestData>(source.getArray(Rigid::KIND_PHYSICS), 2, 30.0f);
    source.mMaterialNoConvTbl[5] = 9;
    VxMemoryStream out;
    ASSERT_TRUE(source.save(&out));
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());

    Rigid back;
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(back.load(&in));
    EXPECT_EQ(back.getArray(Rigid::KIND_PHYSICS).getLength(), 2u);
    EXPECT_FLOAT_EQ(back.getData(Rigid::KIND_PHYSICS, 0)->mThreshold, 30.0f);  // sorted by force
    EXPECT_EQ(back.getRow(Rigid::KIND_PHYSICS, 2), 0);
    EXPECT_EQ(back.mMaterialNoConvTbl[5], 9);

    // Cutting 7 bytes off the end makes the load fail late, after most of the data has been read.
    // The target already holds two entries, so the checks below prove that a failed load replaces
    // neither them nor their rows.
    bytes.resize(bytes.size() - 7);
    VxMemoryStream cut(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(back.load(&cut));
    EXPECT_EQ(back.getArray(Rigid::KIND_PHYSICS).getLength(), 2u);
    EXPECT_EQ(back.getRow(Rigid::KIND_PHYSICS, 2), 0);
}

}  // namespace

}  // namespace physics_requests_test
