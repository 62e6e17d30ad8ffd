// Dynamic collision meshes: the "dsc" file read and written back and the
// refused files, the split of large parts, the job ranges, the skinning by
// joint weights and the box of the displayed parts.

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"

namespace dynamic_mesh_test {

namespace {

// A model unit with joints 5 and 6.
struct Rig {
    // Builds the model in memory with the writer and loads it back through a stream, so no asset
    // file is needed. The checks are EXPECT, so a failed build or load is reported but the
    // constructor still runs on.
    Rig() {
        rModelWriter w;
        for (u8 no : {u8{5}, u8{6}}) {
            rModelWriter::JointDesc d;
            // 5 and 6 are the numbers that findJoint takes later, not positions in the list, which
            // are 0 and 1.
            d.mJoint = {no, 255, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
            w.mJoints.push_back(d);
        }
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        resource = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(resource->load(&s));
        model.setModel(resource);
    }
    // The model lets go of the resource before the reference from new is released.
    ~Rig() {
        model.setModel(nullptr);
        resource->release();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    rModel* resource = nullptr;
    uModel model;
};

// Two joint records (model joints 5 and 6, identity bind), one attribute,
// one triangle per part with the given part numbers, vertices along x.
rDynamicSbc* makeMesh(u32 vertices, const std::vector<u32>& partNumbers, u32 trianglesPerPart = 1) {
    auto* mesh = new rDynamicSbc();
    for (u32 i = 0; i < vertices; ++i) {
        mesh->mPositions.push_back(VxVector4{static_cast<f32>(i), 0, 0, 1});
        mesh->mWeights.push_back(VxVector4{1, 0, 0, 0});
        // These are indexes into the mesh's joint records, not model joint numbers. With weights
        // (1, 0, 0, 0) each vertex follows record 0 alone, which is joint 5, unless a test
        // overrides it.
        mesh->mJointIndexes.push_back({0, 1, 0, 0});
    }
    rDynamicSbc::JointRecord rec{};
    rec.mInvBind = vxIdentity();
    mesh->mJoints = {rec, rec};
    // Indexed by model joint number, giving the record index.
    mesh->mJointTable[5] = 0;
    mesh->mJointTable[6] = 1;
    mesh->mAttributes.push_back({7, 0, 0, 0, 0, 0, 0, 0});
    for (u32 p = 0; p < partNumbers.size(); ++p) {
        rDynamicSbc::Part part;
        part.mNumber = partNumbers[p];
        for (u32 k = 0; k < trianglesPerPart; ++k) {
            // Part p starts at vertex p * 3, so with 6 vertices part 1 gets 3, 4, 5. The modulo
            // keeps indexes in range, and the extra triangles of a part repeat the same corners.
            const u16 a = static_cast<u16>((p * 3) % vertices);
            // Read before the push below, so it is the index of the triangle about to be added.
            part.mTriangles.push_back(mesh->getTriangleNum());
            mesh->mTriangles.push_back(
                {{a, static_cast<u16>((a + 1) % vertices), static_cast<u16>((a + 2) % vertices)}, 0});
        }
        mesh->mParts.push_back(part);
    }
    return mesh;
}

std::vector<u8> save(rDynamicSbc& mesh) {
    VxMemoryStream out;
    EXPECT_TRUE(mesh.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool load(rDynamicSbc& mesh, std::vector<u8>& bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return mesh.load(&s);
}

TEST(DynamicMeshResourceTest, FileRoundTripAndRefusals) {
    rDynamicSbc* mesh = makeMesh(6, {0, 3});
    std::vector<u8> bytes = save(*mesh);
    // Header 28, vertices 216, triangles 16, joint records 160, attribute 32, joint table 256, and
    // two parts of 8 bytes plus 4 per triangle index: 732 in all.
    EXPECT_EQ(bytes.size(), 28u + 36u * 6 + 8u * 2 + 80u * 2 + 32u + 256u + 2 * (8u + 4u));
    rDynamicSbc back;
    ASSERT_TRUE(load(back, bytes));
    EXPECT_EQ(back.getVertexNum(), 6u);
    EXPECT_EQ(back.mParts[1].mNumber, 3u);
    EXPECT_EQ(back.mJointTable[6], 1);
    // Comparing the bytes also covers the fields not checked one by one above.
    EXPECT_EQ(save(back), bytes);

    // Offsets follow the section order of the size sum above. Each value is out of range for this
    // mesh: vertex 64 of 6, joint record 9 or 4 of 2, attribute 3 of 1.
    struct Case {
        const char* what;
        size_t offset;
        u8 value;
    } cases[] = {
        {"second magic", 4, 0x71},
        {"vertex index", 28 + 36 * 6, 0x40},  // first triangle's first vertex
        {"joint index", 28, 9},  // first vertex's first joint
        {"attribute index", 28 + 36 * 6 + 6, 3},  // first triangle's attribute
        {"joint table entry", 28 + 36 * 6 + 16 + 160 + 32 + 6, 4},
    };
    for (const Case& k : cases) {
        // A fresh copy per case leaves one wrong byte, so a refusal can only come from that byte.
        std::vector<u8> bad = bytes;
        bad[k.offset] = k.value;
        rDynamicSbc refused;
        EXPECT_FALSE(load(refused, bad)) << k.what;
        // A refused load must leave the mesh empty, not half filled.
        EXPECT_EQ(refused.getVertexNum(), 0u) << k.what;
    }
    mesh->release();
}

TEST(DynamicMeshUnitTest, SplitsAndJobRanges) {
    Rig rig;
    uDynamicSbc unit;
    rDynamicSbc* mesh = makeMesh(7, {0, 1}, 1000);
    // Parts list triangle indexes, so repeating triangle 0 lengthens the part without a new
    // triangle.
    mesh->mParts[1].mTriangles.push_back(0);  // 1001 triangles
    unit.setOwner(&rig.model, mesh);
    mesh->release();
    ASSERT_EQ(unit.getPartSlotNum(), 2u);
    EXPECT_EQ(unit.getPartSlot(0)->mSubMeshNum, 1u);
    const uDynamicSbc::PartSlot* big = unit.getPartSlot(1);
    ASSERT_EQ(big->mSubMeshNum, 4u);
    // 1000 triangles stay in one piece, 1001 are cut in four: 1001 / 4 = 250, and the last piece
    // takes the remainder.
    const u32 counts[4] = {250, 250, 250, 251};
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(big->mSubMesh[k].mCount, counts[k]);
        // mFirst counts from the start of the part's own list, so it is 0 for the first piece here
        // too.
        EXPECT_EQ(big->mSubMesh[k].mFirst, k * 250);
    }
    // Begin and end of ranges over the 7 vertices: 7 / 4 = 1 for each of the first three jobs, and
    // the fourth runs on to the end. Row 4 is the undivided range.
    const u32 ranges[5][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 7}, {0, 7}};
    for (u32 r = 0; r < 5; ++r) {
        EXPECT_EQ(unit.getJobRange(r, 0), ranges[r][0]);
        EXPECT_EQ(unit.getJobRange(r, 1), ranges[r][1]);
    }
}

TEST(DynamicMeshUnitTest, SkinningAndDisplayedParts) {
    Rig rig;
    // With an identity bind, a joint's world position is simply added to its vertices: y + 10 for
    // joint 5, z + 50 for joint 6.
    rig.model.findJoint(5)->setWorldPosition(VxVector4{0, 10, 0, 1});
    rig.model.findJoint(6)->setWorldPosition(VxVector4{0, 0, 50, 1});
    uDynamicSbc unit;
    unit.mFlgMultiThread = false;
    rDynamicSbc* mesh = makeMesh(6, {0, 3});
    // Vertex 0: weights (1, 0, 0.5, 0): the zero stops the chain.
    mesh->mWeights[0] = VxVector4{1, 0, 0.5f, 0};
    // The third weight points at joint 6, so if it were counted, z would be 25 instead of the 0
    // expected below.
    mesh->mJointIndexes[0] = {0, 1, 1, 1};
    // Vertex 4: half and half.
    mesh->mWeights[4] = VxVector4{0.5f, 0.5f, 0, 0};
    unit.setOwner(&rig.model, mesh);
    // The unit goes on using the mesh after this, so it must hold a reference of its own.
    mesh->release();
    unit.updateSkin(true, true, true, true);
    const VxVector4* v = unit.getDeformedVertices();
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[0].y, 10.0f);
    EXPECT_FLOAT_EQ(v[0].z, 0.0f);
    EXPECT_FLOAT_EQ(v[4].x, 4.0f);
    // 0.5 * 10 from joint 5; z is 0.5 * 50 from joint 6.
    EXPECT_FLOAT_EQ(v[4].y, 5.0f);
    EXPECT_FLOAT_EQ(v[4].z, 25.0f);
    // Part 3 holds vertices 3-5; its box reaches z 25 + 1.
    EXPECT_FLOAT_EQ(unit.mCollisionBox.maxpos.z, 26.0f);

    rig.model.setPartDisp(3, false);
    // move() carries the model's display state into mFlgPartsActive; the box shrinks only at the
    // next updateSkin.
    unit.move();
    EXPECT_FALSE(unit.mFlgPartsActive[3]);
    unit.updateSkin(true, true, true, true);
    // Only part 0 is left, with vertices 0-2 at z 0 and x up to 2, plus the margin of 1.
    EXPECT_FLOAT_EQ(unit.mCollisionBox.maxpos.z, 1.0f);
    EXPECT_FLOAT_EQ(unit.mCollisionBox.maxpos.x, 3.0f);

    // The owner dying releases the mesh: no update any more.
    rig.model.kill();
    unit.move();
    EXPECT_EQ(unit.getOwner(), nullptr);
    EXPECT_FALSE(unit.hasMesh());
    EXPECT_FALSE(unit.isReady());
}

TEST(DynamicMeshUnitTest, SegmentQueriesHitTheSkinnedTriangles) {
    sCollision::System sys;
    auto units = sUnit::create<sUnit>();
    Rig rig;
    rig.model.findJoint(5)->setWorldPosition(VxVector4{0, 2, 0, 1});
    rDynamicSbc* mesh = makeMesh(3, {4});
    // A flat triangle at y 0 that spans x -2.5 to 2.5 at z 0, so the vertical segment at x 1
    // passes through it.
    mesh->mPositions = {{-5, 0, -5, 1}, {0, 0, 5, 1}, {5, 0, -5, 1}};
    // Shares the bit set in mGroundAttrMask below, which the forced ground result depends on.
    mesh->mAttributes[0][0] = 0x10;
    auto* unit = new uDynamicSbc();
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    units->update();
    unit->setOwner(&rig.model, mesh);
    mesh->release();
    // The unit is ready for queries only after it has an owner and the system has stepped.
    sys.preStep();
    sys.update();
    ASSERT_TRUE(unit->isReady());

    const VxVector4 seg[2] = {{1, 10, 0, 1}, {1, -10, 0, 1}};
    sCollision::TriangleInfo hit;
    sys.mGroundAttrMask = 0x10;
    EXPECT_EQ(sys.checkLineSegment(seg, 0, &hit, sCollision::Param()), sCollision::System::CONTACT_FORCED_GROUND);
    EXPECT_NEAR(hit.mHitPos.y, 2.0f, 1e-5f);  // skinned up by joint 5
    EXPECT_EQ(hit.mDynamicObject, unit);

    sCollision::Param off;
    off.mTestSkinMesh = 0;
    EXPECT_EQ(sys.checkLineSegment(seg, 0, nullptr, off), 0);
    sCollision::Param excluded;
    excluded.mExcludeKind = 3;
    excluded.mExcludeObject = unit;
    EXPECT_EQ(sys.checkLineSegment(seg, 0, nullptr, excluded), 0);
    // Hidden part: no hit once the mask is copied.
    rig.model.setPartDisp(4, false);
    // No system step follows, so the query must see the new mask from move() alone.
    unit->move();
    EXPECT_EQ(sys.checkLineSegment(seg, 0, nullptr, sCollision::Param()), 0);
    // Dropped by hand while the rig is alive; at scope end the rig, declared later, would be
    // destroyed first.
    units.reset();
}

}  // namespace

}  // namespace dynamic_mesh_test
