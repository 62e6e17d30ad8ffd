#include <gtest/gtest.h>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/material/rMaterial.h"
#include "engine/scene/sCamera.h"
#include "engine/world/sOccluder.h"
#include "engine/world/uOccluder.h"
#include "testing/ModelDrawFixture.h"

VX_DTI_DEFINE_NAMED(modeltest::TestMaterial, "TestMaterial", nDraw::Material, 0);
u32 modeltest::TestMaterial::sTechnique = 0;

namespace {

using modeltest::ModelDrawFixture;
using modeltest::PrimSpec;

class BaseModelTest : public ModelDrawFixture {};

TEST_F(BaseModelTest, MaterialArrayInlineUpToFourAndAllocatedBeyond) {
    rModel* four = makeModel({{}}, 4);
    rModel* five = makeModel({{}}, 5);
    auto* u = new uBaseModel();
    ASSERT_TRUE(units->addUnit(0, u, 0));
    u->setModel(four);
    EXPECT_EQ(u->getMaterialNum(), 4u);
    EXPECT_TRUE(u->usesInlineMaterials());
    u->setModel(five);
    EXPECT_EQ(u->getMaterialNum(), 5u);
    EXPECT_FALSE(u->usesInlineMaterials());
    // Every entry is a material of its own: a clone of the model's (the
    // model's own default material here), never empty.
    for (u32 i = 0; i < 5; ++i) {
        ASSERT_NE(u->getMaterial(i), nullptr);
        EXPECT_NE(u->getMaterial(i), five->getMaterial(i));
    }
    u->setModel(four);
    EXPECT_TRUE(u->usesInlineMaterials());
    u->setModel(nullptr);
    EXPECT_EQ(u->getMaterialNum(), 0u);
    EXPECT_EQ(u->getPartsMaskLength(), 0u);
    EXPECT_EQ(u->mLODLowDist, 3000.0f);  // the farther of the two
    EXPECT_EQ(u->mLODMidDist, 1000.0f);
}

TEST_F(BaseModelTest, PartsMaskLengthFollowsTheLargestPart) {
    struct Case {
        std::vector<u32> parts;
        u32 length;
    };
    const Case cases[] = {{{0}, 4}, {{31}, 4}, {{32, 3}, 8}, {{511}, 64}, {{600}, 64}, {{4095}, 64}};
    auto* u = new uBaseModel();
    ASSERT_TRUE(units->addUnit(0, u, 0));
    for (const Case& c : cases) {
        u->setModel(makeModel({{}}, 1, c.parts));
        EXPECT_EQ(u->getPartsMaskLength(), c.length) << c.parts[0];
    }
}

TEST_F(BaseModelTest, DetailDistancesComeFromTheModelHeader) {
    u8 kept[16] = {};
    const s32 mid = 1500, low = 4500;
    std::memcpy(kept, &mid, 4);
    std::memcpy(kept + 4, &low, 4);
    uBaseModel* u = addUnit(makeModel({{}}, 1, {0}, kept));
    EXPECT_EQ(u->mLODMidDist, 1500.0f);
    EXPECT_EQ(u->mLODLowDist, 4500.0f);
}

TEST_F(BaseModelTest, PropertiesReadAndWriteTheirBits) {
    uBaseModel* u = addUnit(makeModel({{}}, 2));
    VxPropertyList list;
    u->registerProperties(&list);
    VxProperty* bias = list.findByName("mPriorityBias");
    ASSERT_NE(bias, nullptr);
    bias->setU32(static_cast<u32>(0x7FFFFFFF));
    EXPECT_EQ(static_cast<s32>(bias->getU32()), 0x7FFF0000);
    bias->setU32(static_cast<u32>(-0x7FFFFFFF));
    EXPECT_EQ(static_cast<s32>(bias->getU32()), -0x7FFF0000);

    // Signed fields sign-extend; setters keep the neighbouring bits.
    const u32 before = u->getFlagsB();
    EXPECT_EQ(static_cast<s32>(list.findByName("mLODType")->getU32()), -1);
    EXPECT_EQ(static_cast<s32>(list.findByName("mVFCullLevel")->getU32()), 3);
    EXPECT_EQ(static_cast<s32>(list.findByName("mShaderQuality")->getU32()), -1);
    EXPECT_EQ(list.findByName("mMaxLightNum")->getU32(), 8u);
    list.findByName("mLODType")->setU32(static_cast<u32>(2));
    EXPECT_EQ(u->getLODType(), 2);
    EXPECT_EQ(u->getFlagsB() & ~(0xFu << 9), before & ~(0xFu << 9));
    list.findByName("mVFCullLevel")->setU32(static_cast<u32>(-2));
    EXPECT_EQ(u->getCullLevel(), -2);
    EXPECT_EQ(u->getFlagsA() & 0x1E0u, 0xA0u);  // both group maxima 1

    VxProperty* parts = list.findByName("PartsDisp");
    ASSERT_NE(parts, nullptr);
    list.findByName("AllOff")->invoke();
    parts->setIndex(300);
    EXPECT_FALSE(parts->getU8());
    parts->setU8(1);
    EXPECT_TRUE(u->getPartDisp(300));
    EXPECT_FALSE(u->getPartDisp(299));
    list.findByName("AllOn")->invoke();
    EXPECT_TRUE(u->getPartDisp(299));
    // Parts past the mask are shown.
    list.findByName("AllOff")->invoke();
    EXPECT_TRUE(u->getPartDisp(512));
    EXPECT_TRUE(u->getPartDisp(4095));

    VxProperty* materials = list.findByName("mpMaterials");
    ASSERT_NE(materials, nullptr);
    materials->setIndex(1);
    EXPECT_EQ(materials->getObject(), u->getMaterial(1));
    u->getModel()->setPath("model\\crate");
    EXPECT_STREQ(u->getName(), "crate");
    u->setModel(nullptr);
    EXPECT_STREQ(u->getName(), "uBaseModel");
}

TEST_F(BaseModelTest, LightReceiverFollowsTheBoundsAndShadowReceiveKeepsItsBits) {
    uBaseModel* u = addUnit(makeModel({{}}, 1), vxVector(5, 0, 0, 0));
    VxPropertyList list;
    u->registerProperties(&list);
    list.findByName("LightReciver")->setF32(40.0f);
    u->move();
    const VxVector4& light = u->getLightReceiverSphere();
    EXPECT_FLOAT_EQ(light.x, u->getWorldSphere().x);
    EXPECT_FLOAT_EQ(light.x, 5.0f);
    EXPECT_FLOAT_EQ(light.w, 40.0f);

    struct Case {
        const char* name;
        u32 value;
        u32 mask, bits;  // of flag word A
    } cases[] = {{"mMultiShadowReceive", 1, 0x10, 0x10},
                 {"mMaxNumGroup0MultiShadowReceive", 3, 0x60, 0x60},
                 {"mMaxNumGroup1MultiShadowReceive", 2, 0x180, 0x100},
                 {"mMaxNumGroup1MultiShadowReceive", 7, 0x180, 0x180}};  // two bits only
    for (const Case& c : cases) {
        const u32 before = u->getFlagsA();
        VxProperty* p = list.findByName(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        if (p->getType() == VX_TYPE_BOOL)
            p->setU8(static_cast<u8>(c.value));
        else
            p->setU32(c.value);
        EXPECT_EQ(u->getFlagsA() & c.mask, c.bits) << c.name;
        EXPECT_EQ(u->getFlagsA() & ~c.mask, before & ~c.mask) << c.name;
    }
    EXPECT_TRUE(u->getMultiShadowReceive());
    EXPECT_EQ(u->getMaxNumGroup0(), 3u);
    EXPECT_EQ(u->getMaxNumGroup1(), 3u);
}

TEST_F(BaseModelTest, WorldFlagsFollowTheMatrix) {
    uBaseModel* u = addUnit(makeModel({{}}, 1));
    const u32 kWorldBits = 0x1C0;
    EXPECT_EQ(u->getFlagsB() & kWorldBits, 0u);
    u->mPos = vxVector(1, 0, 0, 0);
    u->move();
    EXPECT_EQ(u->getFlagsB() & kWorldBits, 0x100u);
    u->mPos = vxVector(0, 0, 0, 0);
    u->setAngle(vxVector(0, 0.5f, 0, 0));
    u->move();
    EXPECT_EQ(u->getFlagsB() & kWorldBits, 0xC0u);
}

TEST_F(BaseModelTest, WorldSphereFollowsAParentsScale) {
    rModel* m = makeModel({{}}, 1);
    auto* parent = new uBaseModel();
    ASSERT_TRUE(units->addUnit(0, parent, 0));
    parent->mScale = vxVector(3, 3, 3, 0);
    uBaseModel* child = addUnit(m, vxVector(2, 0, 0, 0));
    child->setParent(parent, -1);
    parent->move();
    child->move();
    VxVector4 s;
    ASSERT_TRUE(child->getBoundingSphere(&s));
    EXPECT_FLOAT_EQ(s.x, 6.0f);
    EXPECT_FLOAT_EQ(s.w, 3.0f);
    // The box keeps the scaled axes; the sort position is the topmost
    // ancestor's sphere (the parent has no model: its own).
    EXPECT_FLOAT_EQ(child->getWorldBox().m[0][0], 3.0f);
    VxVector4 p;
    child->getSortPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 6.0f);
    parent->setModel(m);
    parent->move();
    child->getSortPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
}

TEST_F(BaseModelTest, CullLevels) {
    uBaseModel* u = addUnit(makeModel({{}}, 1));
    struct Case {
        s32 level;
        VxVector4 pos;
        s32 expected;  // -2: any per-primitive mask (0 - 62)
    };
    const Case cases[] = {
        {0, vxVector(0, 0, 50, 0), 63},  // behind the camera, never culled
        {1, vxVector(0, 0, 50, 0), -1},  // whole model outside
        {1, vxVector(10, 0, 0, 0), 63},  // cut by a plane: whole models only
        {3, vxVector(10, 0, 0, 0), -2}, {3, vxVector(0, 0, 0, 0), 63},
    };
    for (const Case& c : cases) {
        u->setCullLevel(c.level);
        u->mPos = c.pos;
        u->move();
        const s32 r = u->cullModel(draw.get());
        if (c.expected == -2)
            EXPECT_TRUE(r >= 0 && r < 63) << c.level << " " << r;
        else
            EXPECT_EQ(r, c.expected) << c.level;
    }
}

TEST_F(BaseModelTest, AModelBehindAnOccluderIsCulledAtEveryLevelButZero) {
    sOccluder occluders;
    uOccluder wall;  // x, y in -5..5 at z = 10, seen from the origin along +z
    for (u32 k = 0; k < 4; ++k) {
        wall.mQuad[k].x = (k == 0 || k == 3) ? 5.0f : -5.0f;
        wall.mQuad[k].y = k < 2 ? 5.0f : -5.0f;
        wall.mQuad[k].z = 10.0f;
    }
    const s32 viewport[4] = {0, 0, 640, 640};
    draw->setView(vxIdentity(), matrixPerspectiveLH(1.0f, 100.0f, 1.0f, 1.0f), viewport, 0.0f);
    ASSERT_EQ(draw->getOccluderInfo(), 1u);
    uBaseModel* u = addUnit(makeModel({{}}, 1));
    const rModel* model = u->getModel();
    ASSERT_NE(model, nullptr);
    struct Case {
        s32 level;
        f32 z;
        bool culled;
    };
    const Case cases[] = {{1, 30, true}, {3, 30, true}, {0, 30, false}, {1, 5, false}, {3, 5, false}};
    for (const Case& c : cases) {
        u->setCullLevel(c.level);
        u->mPos = vxVector(0, 0, c.z, 0);
        u->move();
        EXPECT_EQ(u->cullModel(draw.get()) < 0, c.culled) << c.level << " at " << c.z;
        // A primitive's own test sees the same wall.
        if (c.level == 3) {
            EXPECT_EQ(u->cullPrimitive(draw.get(), model, 0, 0) < 0, c.culled) << c.z;
        }
    }
}

TEST_F(BaseModelTest, SwitchedOffViewportLosesItsBitAtTheNextMove) {
    sCamera cameras;
    cameras.getViewport(0).mVisible = true;
    cameras.getViewport(1).mVisible = true;
    uBaseModel* u = addUnit(makeModel({{}}, 1));
    for (u32 v : {0u, 1u}) {
        draw->mView = static_cast<u8>(v);
        u->draw(draw.get());
    }
    u->move();
    EXPECT_EQ(u->mViewDraw, 3u);
    u->draw(draw.get());  // view 1 again
    draw->mView = 0;
    u->draw(draw.get());
    cameras.getViewport(1).mVisible = false;
    u->move();
    EXPECT_EQ(u->mViewDraw, 1u);
    // A model not drawn in a view (here: culled) does not count it.
    u->mPos = vxVector(0, 0, 50, 0);
    u->move();
    u->draw(draw.get());
    u->move();
    EXPECT_EQ(u->mViewDraw, 0u);
    // A unit that stops drawing forgets its views.
    u->setDraw(false);
    u->move();
    EXPECT_EQ(u->mViewDraw, 0u);
}

TEST_F(BaseModelTest, MaterialsFromMaterialDataByName) {
    uBaseModel* u = addUnit(makeModel({{}}, 2));
    // A material set without those names: default materials, never empty.
    auto* data = new rMaterial();
    u->setMaterialData(data);
    for (u32 i = 0; i < 2; ++i) {
        ASSERT_NE(u->getMaterial(i), nullptr);
        EXPECT_TRUE(u->getMaterial(i)->isKindOf(&nDraw::MaterialNull::DTI));
    }
    u->setMaterialData(nullptr);
    data->release();
    EXPECT_EQ(u->getMaterialData(), nullptr);
}

}  // namespace
