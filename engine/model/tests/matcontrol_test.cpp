/*
 * Tests how uMaterialControl drives the animation slots and constant words of a model's materials
 * through its controllers. The fixture writes a small material file in memory, loads it, shows its
 * materials through a model and makes that model the unit's target. A test then fills in a
 * controller's fields and calls move(), which carries them into the slots, and reads the result
 * back with mat(). The property getters and setters work on the target's constants directly, with
 * no move() in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uMaterialControl.h"
#include "engine/render/material/Animation.h"
#include "testing/MaterialFixture.h"

using namespace materialtest;
using W = rMaterialWriter;

namespace {

// A model unit that shows the materials of a material file as its own.
class TargetModel : public uBaseModel {
public:
    void useMaterials(const rMaterial& file) {
        mMaterialNum = file.getMaterialCount();
        for (u32 i = 0; i < mMaterialNum; ++i) setMaterial(i, file.getMaterial(i));
    }
};

W::TrackSet set(const char* name, u32 length, bool autoPlay = false) {
    W::TrackSet s;
    s.mName = name;
    s.mLength = length;
    s.mAutoPlay = autoPlay;
    return s;
}

class MaterialControl : public MaterialFixture {
protected:
    // Three materials: IDs 1, 2 and 1; the first two play the sets "walk"
    // (30 frames) and "glow" (auto-play), the third has no animation.
    void SetUp() override {
        MaterialFixture::SetUp();
        W w = writer();
        for (u32 i = 0; i < 3; ++i) {
            w.add(i == 0 ? "a" : i == 1 ? "b" : "c", i == 1 ? 2 : 1);
            std::vector<u32> data(32, 0);
            for (u32 k = 0; k < 32; ++k) {
                // Word k of material i holds i * 100 + k, so a value read back names both its
                // material and its word: 111 is word 11 of material 1.
                const f32 v = static_cast<f32>(i * 100 + k);
                std::memcpy(&data[k], &v, 4);
            }
            w.mMaterials[i].mParameters = {constants("CBFixed508", data)};
            // The order of the list gives the set numbers the tests compare with: walk is 0, glow
            // 1 and still 2. A slot that plays nothing holds -1.
            if (i < 2)
                w.mMaterials[i].mAnimation =
                    W::animationBlock({set("walk", 30), set("glow", 10, true), set("still", 0)});
        }
        std::vector<u8> bytes;
        // A failed assertion here leaves SetUp with model and unit still null. Google Test then
        // skips the test body but still runs TearDown, where deleting a null pointer does nothing.
        ASSERT_TRUE(w.build(&bytes));
        ASSERT_TRUE(loadInto(&file, bytes));
        model = new TargetModel;
        model->useMaterials(file);
        unit = new uMaterialControl;
        unit->setTarget(model);
    }
    void TearDown() override {
        delete unit;
        delete model;
        file.unload();
        MaterialFixture::TearDown();
    }
    nDraw::Material* mat(u32 i) const { return model->getMaterial(i); }

    rMaterial file;
    TargetModel* model = nullptr;
    uMaterialControl* unit = nullptr;
};

TEST_F(MaterialControl, ControllersPlayTheNamedSetOnTheMaterialsTheyAddress) {
    struct Case {
        // -1 addresses both animated materials and 7 matches none. Material 2 also has ID 1 but no
        // sets to play, so hit leaves it out.
        s32 id;
        bool hit[2];
    } cases[] = {{-1, {true, true}}, {1, {true, false}}, {2, {false, true}}, {7, {false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Slot 0 may hold the auto-play set or the result of the case before; emptied first, it
        // shows a miss as -1.
        for (u32 i = 0; i < 2; ++i) mat(i)->play(0, -1);
        uMaterialControl::Controller& ctl = unit->getControllers()[0];
        ctl.mControlID = c.id;
        ctl.mAnimation = "walk";
        ctl.mFrame = 12.5f;
        unit->move();
        for (u32 i = 0; i < 2; ++i) {
            EXPECT_EQ(mat(i)->getSlot(0).mSet, c.hit[i] ? 0 : -1);
            if (c.hit[i]) {
                EXPECT_FLOAT_EQ(mat(i)->getSlot(0).mTime, 12.5f);
            }
        }
    }
}

TEST_F(MaterialControl, FramesWrapByTheSetLengthKeepingTheSign) {
    uMaterialControl::Controller& ctl = unit->getControllers()[3];
    ctl.mAnimation = "walk";
    ctl.mSlot = 2;
    // Walk has 30 frames: 75 loses two lengths and gives 15, -35 loses one and gives -5 rather
    // than 25, and 29 is below the length and stays. Controller 3 drives slot 2 here, so the slot
    // comes from mSlot and not from the controller's index.
    for (auto [frame, want] : {std::pair{75.0f, 15.0f}, {-35.0f, -5.0f}, {29.0f, 29.0f}}) {
        ctl.mFrame = frame;
        unit->move();
        EXPECT_EQ(mat(0)->getSlot(2).mSet, 0);
        EXPECT_FLOAT_EQ(mat(0)->getSlot(2).mTime, want);
    }
}

TEST_F(MaterialControl, ASetWithoutFramesStaysAtItsStart) {
    uMaterialControl::Controller& ctl = unit->getControllers()[0];
    ctl.mAnimation = "still";
    ctl.mFrame = 7.0f;
    unit->move();
    EXPECT_EQ(mat(0)->getSlot(0).mSet, 2);
    EXPECT_EQ(mat(0)->getSlot(0).mTime, 0.0f);
}

TEST_F(MaterialControl, AnUnknownNameClearsTheSlotAndSetsNoFrame) {
    unit->mControlAllSlot = false;
    // Slot 1 starts with set 1 at time 4, so the expected 0 is neither the old time nor the
    // controller's frame 8.
    mat(0)->play(1, 1);
    mat(0)->setSlotTime(1, 4.0f);
    uMaterialControl::Controller& ctl = unit->getControllers()[0];
    ctl.mAnimation = "run";
    ctl.mSlot = 1;
    ctl.mFrame = 8.0f;
    unit->move();
    EXPECT_EQ(mat(0)->getSlot(1).mSet, -1);
    EXPECT_EQ(mat(0)->getSlot(1).mTime, 0.0f);
}

TEST_F(MaterialControl, ControlAllSlotClearsUnsetSlotsOrKeepsThem) {
    // After loading, the auto-play set fills slot 0.
    ASSERT_EQ(mat(0)->getSlot(0).mSet, 1);
    mat(0)->play(3, 0);
    unit->getControllers()[0].mAnimation = "";  // an empty name changes nothing by itself
    unit->mControlAllSlot = false;
    unit->move();
    EXPECT_EQ(mat(0)->getSlot(0).mSet, 1);
    EXPECT_EQ(mat(0)->getSlot(3).mSet, 0);
    // Written to the field directly, so it is the next move() that clears the slots. The later
    // setControlAllSlot(false) sees a change from true and restores glow in both animated
    // materials; the second call finds false already there and leaves the emptied slot 0 alone.
    unit->mControlAllSlot = true;
    unit->move();
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(mat(0)->getSlot(s).mSet, -1);
    // Switching it off gives the automatic sets back.
    unit->setControlAllSlot(false);
    EXPECT_EQ(mat(0)->getSlot(0).mSet, 1);
    EXPECT_EQ(mat(1)->getSlot(0).mSet, 1);
    mat(0)->play(0, -1);
    unit->setControlAllSlot(false);  // unchanged: nothing happens
    EXPECT_EQ(mat(0)->getSlot(0).mSet, -1);
}

TEST_F(MaterialControl, PropertyReadsWithoutTargetOrMatch) {
    uMaterialControl::Controller& ctl = unit->getControllers()[0];
    struct Case {
        bool target;
        s32 id;
        VxVector4 factor;
        // The two ways of finding nothing differ in the scale: no target reads 0, 0, while a
        // target without a material of that ID reads 1, 1.
        uMaterialControl::UV scale;
    } cases[] = {{false, -1, {1, 1, 1, 1}, {0, 0}}, {true, 9, {1, 1, 1, 1}, {1, 1}}};
    for (const Case& c : cases) {
        unit->setTarget(c.target ? model : nullptr);
        ctl.mControlID = c.id;
        const VxVector4 f = ctl.getBaseMapFactor();
        EXPECT_EQ(f.x, c.factor.x);
        EXPECT_EQ(f.w, c.factor.w);
        EXPECT_EQ(ctl.getBaseUVScale().u, c.scale.u);
        EXPECT_EQ(ctl.getBaseUVScale().v, c.scale.v);
        EXPECT_EQ(ctl.getBaseUVOffset().u, 0.0f);
        EXPECT_EQ(ctl.getUVOffset1().u, 0.0f);
        EXPECT_EQ(ctl.getUVOffset2().v, 0.0f);
    }
}

TEST_F(MaterialControl, PropertiesReadTheFirstMatchAndWriteEveryMatch) {
    uMaterialControl::Controller& ctl = unit->getControllers()[0];
    ctl.mControlID = 1;  // materials 0 and 2
    // Base-map factor words 0-3; UV scale 8, 13; offset 11, 15; offset 1 at
    // 19, 23; offset 2 at 27, 31.
    EXPECT_EQ(ctl.getBaseMapFactor().y, 1.0f);
    // Material 0 is the first match and holds k at word k, so the expected numbers are word
    // indices; material 2 would give 208 for word 8.
    EXPECT_EQ(ctl.getBaseUVScale().u, 8.0f);
    EXPECT_EQ(ctl.getBaseUVScale().v, 13.0f);
    EXPECT_EQ(ctl.getBaseUVOffset().u, 11.0f);
    EXPECT_EQ(ctl.getUVOffset1().u, 19.0f);
    EXPECT_EQ(ctl.getUVOffset1().v, 23.0f);
    EXPECT_EQ(ctl.getUVOffset2().u, 27.0f);
    EXPECT_EQ(ctl.getUVOffset2().v, 31.0f);

    ctl.setBaseMapFactor({0.5f, 0.25f, 0.125f, 1.0f});
    ctl.setBaseUVOffset({3.0f, 4.0f});
    ctl.setBaseUVScale({5.0f, 6.0f});
    ctl.setUVOffset1({7.0f, 8.0f});
    ctl.setUVOffset2({9.0f, 10.0f});
    auto word = [](nDraw::Material* m, u32 n) {
        f32 v;
        std::memcpy(&v, m->getConstantData(uMaterialControl::kUVBlockId) + 4 * n, 4);
        return v;
    };
    for (u32 i : {0u, 2u}) {
        EXPECT_EQ(word(mat(i), 1), 0.25f);
        EXPECT_EQ(word(mat(i), 11), 3.0f);
        EXPECT_EQ(word(mat(i), 15), 4.0f);
        EXPECT_EQ(word(mat(i), 8), 5.0f);
        EXPECT_EQ(word(mat(i), 13), 6.0f);
        EXPECT_EQ(word(mat(i), 19), 7.0f);
        EXPECT_EQ(word(mat(i), 23), 8.0f);
        EXPECT_EQ(word(mat(i), 27), 9.0f);
        EXPECT_EQ(word(mat(i), 31), 10.0f);
    }
    EXPECT_EQ(word(mat(1), 11), 111.0f);
    EXPECT_EQ(word(mat(1), 19), 119.0f);
}

TEST_F(MaterialControl, AKilledTargetIsDroppedAndReadsGiveTheNoTargetValues) {
    uMaterialControl::Controller& ctl = unit->getControllers()[0];
    ctl.mAnimation = "walk";
    // The model object stays until TearDown deletes it, so mat(0) can still be used after kill().
    // move() drops the target without playing walk, which leaves slot 0 at -1.
    model->kill();
    mat(0)->play(0, -1);
    unit->move();
    EXPECT_EQ(unit->getTarget(), nullptr);
    EXPECT_EQ(mat(0)->getSlot(0).mSet, -1);
    EXPECT_EQ(ctl.getBaseUVScale().u, 0.0f);
}

TEST_F(MaterialControl, PropertiesAreListedInOrder) {
    VxPropertyList list;
    unit->getControllers()[0].registerProperties(&list);
    const char* names[] = {"mControlID", "BaseMapFactor", "BaseUVOffset", "BaseUVScale", "mAnimation",
                           "mSlot",      "mFrame",        "UVOffset0",    "UVOffset1",   "UVOffset2"};
    // The count is asserted first, so the loop below stays within the list; it then checks the
    // position of the names too.
    ASSERT_EQ(list.getCount(), 10u);
    for (u32 i = 0; i < 10; ++i) EXPECT_STREQ(list.getAt(i)->getName(), names[i]);
    VxPropertyList units;
    unit->registerProperties(&units);
    VxProperty* controllers = units.findByName("mController");
    ASSERT_NE(controllers, nullptr);
    EXPECT_TRUE(controllers->isIndexed());
    ASSERT_NE(units.findByName("mpTarget"), nullptr);
}

}  // namespace
