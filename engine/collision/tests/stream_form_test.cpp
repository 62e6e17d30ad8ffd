// The compact binary forms of the collision objects: every shape class
// through a geometry, expansions and node objects with their user objects,
// nodes with empty entries, the attachable geometries and their lists with
// add-ons; and what refuses bad bytes (unknown or wrong classes, a kind word
// that is not the shape's, a count no node holds).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2Collider.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

namespace stream_form_test {

// A user object with one saved value.
class StreamFormUser : public VxObject {
    VX_DTI_DECLARE(StreamFormUser)

public:
    // The checks for 1234 and 77 after a read depend on mValue being listed here, since this is
    // the only field the class registers.
    void registerProperties(VxPropertyList* list) override { list->addMember<VX_TYPE_U32>(this, "mValue", &mValue); }
    u32 mValue = 0;
};

// Ties the class to the id stored in a record, so reading a user object back yields a
// StreamFormUser whose getDTI() is this very DTI.
VX_DTI_DEFINE(StreamFormUser, VxObject, 0);

namespace {

using namespace nCollision;

// Runs a write callback over a fresh memory stream and returns the bytes it left. The callback's
// own result goes out through ok only if the caller passes it; otherwise a failed write shows up
// only in the bytes.
std::vector<u8> written(const std::function<bool(VxStreamWriter*)>& write, bool* ok = nullptr) {
    VxMemoryStream stream;
    bool result;
    {
        VxStreamWriter writer(&stream, 256, 16);
        result = write(&writer);
        // Has to come before the stream is measured: bytes still held by the writer would not be
        // counted by tell() below.
        writer.flush();
    }
    if (ok) *ok = result;
    // tell() serves as the length, because everything was written in order from the start. The
    // copy is needed since the stream's buffer ends with this function.
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

// Takes the bytes by value, so a read works on its own copy and one record can serve several
// reads. The result is only what the callback returned; bytes left over at the end go unnoticed.
bool readBack(std::vector<u8> bytes, const std::function<bool(VxStreamReader*)>& read) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 64);
    return read(&reader);
}

// Compares bits, not values: 0.0 and -0.0 count as different, and n is a size in bytes, not a
// number of floats.
bool sameFloats(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

TEST(CollisionStreamForm, EveryShapeClassReadsBackThroughAGeometry) {
    auto v = [](f32 x, f32 y, f32 z, f32 w = 0.0f) { return VxVector4{x, y, z, w}; };
    std::vector<std::unique_ptr<VxGeometry>> shapes;
    auto sphere = std::make_unique<VxGeomSphere>();
    // The fourth component is the sphere's radius, here 0.5, so position and radius together fill
    // the 16 bytes a sphere takes in a record.
    sphere->mSphere.pos = v(1, 2, 3, 0.5f);
    sphere->mMargin = 0.25f;
    shapes.push_back(std::move(sphere));
    auto capsule = std::make_unique<VxGeomCapsule>();
    capsule->mCapsule = {v(0, 1, 0), v(0, 3, 0), 0.75f};
    shapes.push_back(std::move(capsule));
    auto swept = std::make_unique<VxGeomLineSweptSphere>();
    swept->mCapsule = {v(-1, 0, 0), v(1, 0, 0), 0.5f};
    shapes.push_back(std::move(swept));
    auto segment = std::make_unique<VxGeomLineSegment>(v(0, 0, 0), v(4, 5, 6));
    shapes.push_back(std::move(segment));
    auto box = std::make_unique<VxGeomAABB>();
    box->mAABB = {v(-1, -2, -3), v(1, 2, 3)};
    shapes.push_back(std::move(box));
    auto obb = std::make_unique<VxGeomOBB>();
    // The first three rows are a quarter turn about z and the last is the position (5, 6, 7). No
    // two rows are equal, so swapped or dropped rows would show.
    obb->mOBB.coord = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
    obb->mOBB.extent = v(1, 2, 3);
    shapes.push_back(std::move(obb));
    auto triangle = std::make_unique<VxGeomTriangle>();
    triangle->mTriangle = {v(0, 0, 0), v(1, 0, 0), v(0, 1, 0)};
    shapes.push_back(std::move(triangle));
    auto ray = std::make_unique<VxGeomRay>();
    ray->mRay = {v(1, 1, 1), v(0, -1, 0)};
    shapes.push_back(std::move(ray));
    auto rayY = std::make_unique<VxGeomRayY>();
    rayY->mRayY.from = v(2, 9, 2, -4);
    shapes.push_back(std::move(rayY));

    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape->getDTI()->getName());
        cGeometry out;
        out.Active = false;
        // The vector keeps owning the shape and frees it at the end of the test, whatever happens
        // to out.
        out.setShape(shape.get(), true);
        const std::vector<u8> bytes = written([&](VxStreamWriter* w) { return out.write(w); });
        cGeometry in;
        ASSERT_TRUE(readBack(bytes, [&](VxStreamReader* r) { return in.read(r); }));
        ASSERT_NE(in.getShape(), nullptr);
        // There is one DTI object for a class, so comparing the pointers compares the classes.
        EXPECT_EQ(in.getShape()->getDTI(), shape->getDTI());
        EXPECT_EQ(in.getShape()->mType, shape->mType);
        EXPECT_TRUE(in.LocalAllocate);
        EXPECT_FALSE(in.Active);
        // The same record again: kind, margin, every field and the box.
        EXPECT_EQ(written([&](VxStreamWriter* w) { return in.write(w); }), bytes);
        EXPECT_TRUE(sameFloats(&in.GeometryAABB, &out.GeometryAABB, sizeof(VxAABB)));
    }

    // Without a shape: none read back, but owning.
    cGeometry empty, in;
    // Gives in a shape beforehand, so the null check below shows that reading an empty record
    // drops the earlier shape instead of leaving it in place.
    in.setShape(shapes[0].get(), false);
    ASSERT_TRUE(readBack(written([&](VxStreamWriter* w) { return empty.write(w); }),
                         [&](VxStreamReader* r) { return in.read(r); }));
    EXPECT_EQ(in.getShape(), nullptr);
    EXPECT_TRUE(in.LocalAllocate);
}

// The cases patch fixed places in a sphere's record: Active at byte 0, the class id at 1 to 4, the
// kind word at 5 to 8, the margin at 9 to 12, then the sphere and the box.
TEST(CollisionStreamForm, BadShapeRecordsAreRefused) {
    VxGeomSphere sphere;
    sphere.mSphere.pos = VxVector4{0, 0, 0, 1};
    cGeometry out;
    out.setShape(&sphere, true);
    const std::vector<u8> good = written([&](VxStreamWriter* w) { return out.write(w); });
    struct Case {
        const char* what;
        size_t offset;
        u32 word;
    };
    // The second id belongs to a registered class and TYPE_OBB is a real kind, so these two must
    // be caught by checking them against what a shape, and a sphere, may have. Looking for unknown
    // values would not be enough.
    const Case cases[] = {
        {"a class id of no class", 1, 0x12345678u},
        {"the id of a class that is no shape", 1, cGeometry::DTI.getId()},
        {"a kind word other than the shape's", 5, VxGeometry::TYPE_OBB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bad = good;
        // Offsets 1 and 5 are not aligned for a u32, so the word is copied in bytewise instead of
        // stored through a pointer.
        std::memcpy(bad.data() + c.offset, &c.word, 4);
        cGeometry in;
        EXPECT_FALSE(readBack(bad, [&](VxStreamReader* r) { return in.read(r); }));
    }
    // Cut short: what is missing reads as zeros.
    cGeometry in;
    // 13 = 1 + 4 + 4 + 4 keeps the record up to the margin and cuts off the whole sphere. The
    // radius written was 1, so the 0 found below comes from the missing bytes. A read that returns
    // true therefore does not prove the record was complete.
    const std::vector<u8> shortBytes(good.begin(), good.begin() + 13);
    EXPECT_TRUE(readBack(shortBytes, [&](VxStreamReader* r) { return in.read(r); }));
    ASSERT_NE(in.getShape(), nullptr);
    EXPECT_EQ(static_cast<VxGeomSphere*>(in.getShape())->mSphere.r, 0.0f);
}

TEST(CollisionStreamForm, ExpansionsAndNodeObjectsCarryTheirUserObjects) {
    VxGeomSphere sphere;
    cGeometryExpansion out;
    out.setShape(&sphere, true);
    out.Attribute = 0x55;
    out.UserID = 7;
    out.AutoDelete = true;
    auto* user = new StreamFormUser();
    user->mValue = 1234;
    out.setUserPtr(user);
    const std::vector<u8> bytes = written([&](VxStreamWriter* w) { return out.write(w); });
    cGeometryExpansion in;
    ASSERT_TRUE(readBack(bytes, [&](VxStreamReader* r) { return in.read(r); }));
    EXPECT_EQ(in.Attribute, 0x55u);
    EXPECT_EQ(in.UserID, 7u);
    EXPECT_TRUE(in.AutoDelete);
    ASSERT_NE(in.mpUserPtr, nullptr);
    // Must stop the test on a mismatch, because the static_cast that follows does no check at run
    // time.
    ASSERT_EQ(in.mpUserPtr->getDTI(), &StreamFormUser::DTI);
    EXPECT_EQ(static_cast<StreamFormUser*>(in.mpUserPtr)->mValue, 1234u);

    // A user object of no known class fails; the fields before it stay.
    std::vector<u8> bad = bytes;
    // Active, class id, kind, margin, the sphere, the box, Attribute,
    // UserID, AutoDelete: then the user object's class id.
    const size_t idAt = 1 + 4 + 4 + 4 + 16 + 32 + 4 + 4 + 1;
    const u32 unknown = 0x0BADC0DEu;
    // idAt comes to 70: 61 bytes of plain geometry (13 up to the margin, 16 for the sphere, 32 for
    // the box) and 9 for the expansion's own fields. Any change to either layout moves the id, and
    // the sum has to follow or the patch lands on another field.
    std::memcpy(bad.data() + idAt, &unknown, 4);
    cGeometryExpansion refused;
    EXPECT_FALSE(readBack(bad, [&](VxStreamReader* r) { return refused.read(r); }));
    // A failed read is not rolled back: UserID already holds 7, so a caller that gets false must
    // not take the object for unchanged.
    EXPECT_EQ(refused.UserID, 7u);
    EXPECT_EQ(refused.mpUserPtr, nullptr);

    cCollisionNodeObject node;
    // addGeometry returns the index of the new entry, so 0 is a success and only a negative result
    // is a failure.
    ASSERT_GE(node.addGeometry(&sphere, true), 0);
    node.Attribute = 0x12;
    node.mUserValue = 99;
    node.AutoDelete = true;
    auto* data = new StreamFormUser();
    data->mValue = 77;
    node.setUserDataPtr(data);
    cCollisionNodeObject back;
    ASSERT_TRUE(readBack(written([&](VxStreamWriter* w) { return node.write(w); }),
                         [&](VxStreamReader* r) { return back.read(r); }));
    EXPECT_EQ(back.getGeometryNum(), 1u);
    EXPECT_EQ(back.Attribute, 0x12u);
    EXPECT_EQ(back.mUserValue, 99u);
    ASSERT_NE(back.mpUserDataPtr, nullptr);
    EXPECT_EQ(static_cast<StreamFormUser*>(back.mpUserDataPtr)->mValue, 77u);
}

TEST(CollisionStreamForm, NodesKeepTheirEntriesAndRefuseImpossibleCounts) {
    VxGeomSphere a;
    a.mSphere.pos = VxVector4{0, 0, 0, 1};
    VxGeomAABB b;
    b.mAABB = {VxVector4{4, 4, 4, 0}, VxVector4{5, 6, 7, 0}};
    cCollisionNode node;
    ASSERT_EQ(node.addGeometry(&a, true), 0);
    ASSERT_EQ(node.addGeometry(&b, true), 1);
    ASSERT_EQ(node.addGeometry(&a, true), 2);
    ASSERT_TRUE(node.removeGeometry(1, false));  // leaves an empty entry
    bool ok = false;
    const std::vector<u8> bytes = written([&](VxStreamWriter* w) { return node.write(w); }, &ok);
    EXPECT_TRUE(ok);
    cCollisionNode back;
    ASSERT_TRUE(readBack(bytes, [&](VxStreamReader* r) { return back.read(r); }));
    // The count includes the empty entry, so the third geometry keeps index 2 after a read.
    // Packing the entries together would shift every index after the gap.
    ASSERT_EQ(back.getGeometryNum(), 3u);
    EXPECT_NE(back.getGeometryShape(0), nullptr);
    ASSERT_NE(back.getGeometry(1), nullptr) << "an empty entry comes back as a geometry without a shape";
    EXPECT_EQ(back.getGeometryShape(1), nullptr);
    EXPECT_NE(back.getGeometryShape(2), nullptr);
    EXPECT_TRUE(sameFloats(&back.getBoundingAABB(), &node.getBoundingAABB(), sizeof(VxAABB)));

    // A count beyond any node is refused before anything is made.
    std::vector<u8> huge = bytes;
    const u32 count = 0xFFFFFFF0u;
    // The count follows the one-byte Active flag, hence offset 1.
    std::memcpy(huge.data() + 1, &count, 4);
    EXPECT_FALSE(readBack(huge, [&](VxStreamReader* r) { return back.read(r); }));

    // A node of no geometry class writes its Active byte alone.
    cCollisionNode none(&VxObject::DTI);
    const std::vector<u8> only = written([&](VxStreamWriter* w) { return none.write(w); }, &ok);
    // The write reports failure although a byte has already reached the stream, so the result has
    // to be checked; the presence of output does not tell success from failure.
    EXPECT_FALSE(ok);
    EXPECT_EQ(only.size(), 1u);
}

TEST(CollisionStreamForm, AttachableGeometriesAndListsWithAddons) {
    VxGeomLineSweptSphere swept;
    swept.mCapsule = {VxVector4{0, 0, 0, 0}, VxVector4{3, 4, 5, 0}, 0.5f};
    rGeometry2::cGeometry out;
    out.setShape(&swept, true);
    // Mode and joints get different values (2, 4 and 9), so fields read in the wrong order would
    // fail the checks.
    out.mAttachMode = 2;
    out.mJointNo0 = 4;
    out.mJointNo1 = 9;
    out.Scale = false;
    auto* param = new cColliderGeometryParam();  // its object files carry format id 1 ("ver")
    param->mAttribute = 0x33;
    out.setAddonObject(param);
    std::vector<u8> bytes = written([&](VxStreamWriter* w) { return out.write(w); });
    rGeometry2::cGeometry in;
    ASSERT_TRUE(readBack(bytes, [&](VxStreamReader* r) { return in.read(r); }));
    EXPECT_EQ(in.mAttachMode, 2u);
    EXPECT_EQ(in.mJointNo0, 4u);
    EXPECT_EQ(in.mJointNo1, 9u);
    EXPECT_FALSE(in.Scale);
    // p0 was set to the origin but comes back with x = 3, the x of p1. Comparing a second write
    // with the first, as the shape test does, would not reveal this, since a collapsed capsule
    // writes the same record again. The ends are therefore checked directly.
    const auto& c = static_cast<VxGeomCapsule*>(in.getShape())->mCapsule;
    EXPECT_EQ(c.p0.x, 3.0f) << "a swept sphere is written with both ends at its end";
    EXPECT_EQ(c.p1.z, 5.0f);
    ASSERT_NE(in.getAddonObject(), nullptr);
    ASSERT_EQ(in.getAddonObject()->getDTI(), &cColliderGeometryParam::DTI);
    EXPECT_EQ(static_cast<cColliderGeometryParam*>(in.getAddonObject())->mAttribute, 0x33u);

    // Scale reads as true only from a byte of 1 (the last before the
    // add-on's class id).
    rGeometry2::cGeometry plain;
    plain.setShape(&swept, true);
    std::vector<u8> plainBytes = written([&](VxStreamWriter* w) { return plain.write(w); });
    for (const u8 value : {u8{1}, u8{2}}) {
        // Without an add-on the record still ends in a four-byte class id, which puts Scale fifth
        // from the end. Each pass overwrites the same byte, so nothing needs restoring between
        // them.
        plainBytes[plainBytes.size() - 5] = value;
        rGeometry2::cGeometry scaled;
        // The id written for an absent add-on is accepted, unlike the unknown user object id in
        // the expansion test, which makes the read fail.
        ASSERT_TRUE(readBack(plainBytes, [&](VxStreamReader* r) { return scaled.read(r); }));
        EXPECT_EQ(scaled.Scale, value == 1) << int(value);
    }

    rGeometry2::cGeometryArray list;
    list.mFlgEnableSequence = true;
    list.mMotionListIndex = 3;
    list.mSequenceIndex = 5;
    list.mTargetSequenceBitIndex = 7;
    ASSERT_GE(list.addGeometry(&swept, true), 0);
    rGeometry2::cGeometryArray listBack;
    // list itself has no add-on, so the null check after the read shows that an absent add-on
    // clears the one set here.
    listBack.setAddonObject(new StreamFormUser());  // replaced by the read
    ASSERT_TRUE(readBack(written([&](VxStreamWriter* w) { return list.write(w); }),
                         [&](VxStreamReader* r) { return listBack.read(r); }));
    EXPECT_TRUE(listBack.mFlgEnableSequence);
    EXPECT_EQ(listBack.mMotionListIndex, 3u);
    EXPECT_EQ(listBack.mSequenceIndex, 5u);
    EXPECT_EQ(listBack.mTargetSequenceBitIndex, 7u);
    EXPECT_EQ(listBack.getAddonObject(), nullptr);
    // Stops the test before entry 0 is asked for if the list came back empty.
    ASSERT_EQ(listBack.getGeometryNum(), 1u);
    EXPECT_NE(listBack.getEntry(0), nullptr);
}

}  // namespace

}  // namespace stream_form_test
