// The swing models' draw: the base draw without sway data, the sway path
// with it, and the clean-up after every draw.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/animation/uSwingModel.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uGrassWind.h"
#include "testing/ModelDrawFixture.h"

// Draws models through uSwingModel and uSwingJointModel, then reads back the recorded primitives
// and the bindings left in the draw context. A test builds a model from primitive specs, adds a
// unit with add() and gives it sway data from swingData() when it wants the sway path. Before
// drawing again for a fresh result it calls frame(), which starts a new frame and sets state and
// camera anew. dirty() and expectClean() bracket a draw to show that it clears the streams and the
// texture slot.
VX_DTI_DEFINE_NAMED(modeltest::TestMaterial, "TestMaterial", nDraw::Material, 0);
u32 modeltest::TestMaterial::sTechnique = 0;

namespace swing_model_test {

namespace {

using modeltest::ModelDrawFixture;
using modeltest::PrimSpec;

constexpr u32 OBJ_SWING_MODEL_SWITCH = 1489;
constexpr u32 OBJ_RASTER_SWITCH = 1519;

class SwingModelTest : public ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        units->setCacheSwitch(false);
        units->updateDrawCommandCache();
        frame();
    }
    void TearDown() override {
        // Gives back the references that swingData() kept for the test.
        for (rSwing* s : swings) s->release();
        ModelDrawFixture::TearDown();
    }
    void frame() {
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = 1;
        draw->mView = 0;
    }
    template <class T>
    T* add(rModel* model, const VxVector4& pos = vxVector(0, 0, 0, 0)) {
        auto* u = new T();
        EXPECT_TRUE(units->addUnit(0, u, 0));
        u->setModel(model);
        useTestMaterials(u);
        u->mPos = pos;
        // Runs after model and position are set, so that the unit is up to date for drawing. A
        // test that moves the unit later has to call units->update() again.
        units->update();
        return u;
    }
    // The tests ask for one entry per primitive of their model, each enabled through both the
    // field and the flag.
    rSwing* swingData(u32 entries) {
        auto* s = new rSwing;
        std::vector<rSwing::Entry> e(entries);
        for (rSwing::Entry& x : e) {
            x.mEnabled = 1;
            x.mFlags = rSwing::ENTRY_ENABLE;
        }
        EXPECT_TRUE(s->setEntries(e.data(), entries));
        swings.push_back(s);
        return s;
    }
    bool atOwnDefault(u32 slot) const {
        const cDraw::Binding* d = draw->getDefaultBinding(slot);
        // The key has to match as well as the value: a slot at its own default carries its own
        // number as key, while an override carries another.
        return d && draw->getBinding(slot).mValue == d->mValue && draw->getBinding(slot).mKey == slot;
    }
    // Leftovers a sway draw may leave: extra streams and the texture slots.
    void dirty() {
        cDraw::State& s = draw->editState();
        for (u32 i = 1; i <= 3; ++i) {
            s.unitVertices.strides[i] = 8;
            s.unitVertices.offsets[i] = 16;
        }
        // 77 is just a non-zero marker, so the zeros in expectClean() show that the slot was
        // really cleared.
        draw->setBinding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE, 77, 77);
    }
    void expectClean() const {
        const cDraw::State& s = draw->getState();
        // Stream 0 is left out, as dirty() does not touch it either.
        for (u32 i = 1; i <= 3; ++i) {
            EXPECT_EQ(s.unitVertices.buffers[i], nullptr);
            EXPECT_EQ(s.unitVertices.strides[i], 0u);
            EXPECT_EQ(s.unitVertices.offsets[i], 0u);
            EXPECT_EQ(s.formats[i], 0u);
        }
        EXPECT_EQ(draw->getBinding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE).mValue, 0u);
        EXPECT_EQ(draw->getBinding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE).mKey, 0u);
    }

    std::vector<rSwing*> swings;
};

TEST_F(SwingModelTest, WithoutSwayDataDrawsLikeTheBase) {
    rModel* m = makeModel({{}, {0, 0, 7, 1, 1, 0, 0.5f}, {}}, 1);
    uBaseModel* base = add<uBaseModel>(m);
    base->draw(draw.get());
    // Kept as a copy, because the frame it was read from is replaced before the second model
    // draws.
    const auto expected = drawn(*draw);
    ASSERT_EQ(expected.size(), 3u);
    base->kill();

    frame();
    uSwingModel* sway = add<uSwingModel>(m);
    // The clean-up is due even when there is no sway data, so the leftovers are planted on this
    // path too.
    dirty();
    sway->draw(draw.get());
    const auto got = drawn(*draw);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, expected[i].key);
        EXPECT_EQ(got[i].start, expected[i].start);
    }
    EXPECT_TRUE(atOwnDefault(OBJ_SWING_MODEL_SWITCH));
    expectClean();
    // Without sway data the cache mode stays at 1, whereas the sway path sets it to 0.
    EXPECT_EQ(sway->mCacheMode, 1u);
}

TEST_F(SwingModelTest, SwayPathDrawsEveryVisiblePrimitiveUncached) {
    rModel* m = makeModel({{}, {0, 0, 7, 1, 0}, {}}, 1);  // the middle one disabled
    uSwingModel* u = add<uSwingModel>(m);
    u->mSwing.setSwing(swingData(3));
    // Set to 1 beforehand, so that the 0 checked below must come from the draw.
    u->mCacheMode = 1;
    dirty();
    u->draw(draw.get());
    EXPECT_EQ(u->mCacheMode, 0u);
    // Each primitive takes 6 indices, so the three start at 0, 6 and 12, and the disabled middle
    // one leaves out 6.
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0, 12}));
    EXPECT_TRUE(atOwnDefault(OBJ_RASTER_SWITCH));
    expectClean();
    EXPECT_EQ(executedDraws(), 2u);

    // The motion-blur view draws nothing on the sway path.
    frame();
    draw->mDrawModeAny = 0x21;
    u->draw(draw.get());
    EXPECT_TRUE(drawn(*draw).empty());
}

TEST_F(SwingModelTest, DetailByViewDepth) {
    // Low detail only on primitive 1, high only on primitive 0; the model
    // off to the side at view depth 10 but about 13 from the eye.
    rModel* m = makeModel({{0, 0, 1}, {0, 0, 4}}, 1);
    uBaseModel* base = add<uBaseModel>(m, vxVector(9, 0, 0, 0));
    base->mLODMidDist = 11.0f;
    base->mLODLowDist = 12.0f;
    base->draw(draw.get());
    // The base goes by the distance from the eye, the root of 9 x 9 + 10 x 10, about 13.5. That is
    // past the low limit of 12, so the low-detail primitive 1 is drawn, which starts at 6.
    EXPECT_EQ(starts(*draw), (std::vector<u32>{6}));
    base->kill();

    frame();
    uSwingModel* u = add<uSwingModel>(m, vxVector(9, 0, 0, 0));
    u->mSwing.setSwing(swingData(2));
    u->mLODMidDist = 11.0f;
    u->mLODLowDist = 12.0f;
    u->draw(draw.get());
    // The sway path goes by view depth, 10, which is below the middle limit of 11, so the
    // high-detail primitive 0 is drawn. The limits 11 and 12 lie between the two measures on
    // purpose, or both paths would agree.
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0}));
}

TEST_F(SwingModelTest, JointModelSwitchAndFallback) {
    rModel* m = makeModel({{}, {}}, 1);
    uSwingJointModel* u = add<uSwingJointModel>(m);
    u->draw(draw.get());
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0, 6}));
    const cDraw::Binding& b = draw->getBinding(OBJ_SWING_MODEL_SWITCH);
    // The joint model overrides this switch even without sway data, where uSwingModel leaves the
    // slot at its default.
    EXPECT_EQ(b.mKey, 0x980385D2u);

    frame();
    u->mSwing.setSwing(swingData(2));
    u->draw(draw.get());
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0, 6}));
    EXPECT_TRUE(atOwnDefault(OBJ_RASTER_SWITCH));
}

TEST_F(SwingModelTest, WindsMeetThePrimitiveBoxInWorldSpace) {
    auto scene = std::make_unique<sScene>();
    // A small point wind just beyond the unturned box (half size 0.5) but
    // inside the box of the model turned 45 degrees about Y (0.707).
    auto* wind = new uGrassWindPoint();
    wind->mPoint = {0.65f, 0.0f, 0.0f, 1.0f};
    wind->mAttenuation = 0.05f;
    // Called by hand so that the wind has its bounds before the scene update below.
    wind->movePassB();  // places the wind and its bounds
    ASSERT_TRUE(units->addUnit(1, wind, 0));
    units->update();
    scene->update();
    auto pointWindOn = [&] {
        const cDraw::Binding& b = draw->getBinding(sScene::OBJ_WIND_POINT);
        // The slot counts as on when it has the value of the ON entry's default and that entry's
        // number in the low 12 bits of its key.
        return b.mValue == draw->getDefaultBinding(sScene::OBJ_WIND_POINT_ON)->mValue &&
            (b.mKey & 0xFFFu) == sScene::OBJ_WIND_POINT_ON;
    };
    rModel* m = makeModel({{}}, 1);
    uSwingModel* u = add<uSwingModel>(m);
    u->mSwing.setSwing(swingData(1));
    u->draw(draw.get());
    ASSERT_EQ(starts(*draw).size(), 1u);
    // Unturned, the box ends at x = 0.5, short of the wind's centre at 0.65.
    EXPECT_FALSE(pointWindOn());

    frame();
    // A quaternion holds half the angle: 0.3926991 is an eighth of pi, which makes a turn of 45
    // degrees about Y.
    u->mQuat = {0.0f, std::sin(0.3926991f), 0.0f, std::cos(0.3926991f)};
    units->update();
    u->draw(draw.get());
    ASSERT_EQ(starts(*draw).size(), 1u);
    // Turned, the box reaches 0.5 times the root of 2, about 0.707, on X and now takes in 0.65. A
    // test against the box in model space would miss this.
    EXPECT_TRUE(pointWindOn());
    u->kill();
    // The update follows the kill so that the unit is dealt with while the local scene still
    // exists.
    units->update();
}

TEST(SwingJointModel, RangeBlockOfTheModelBox) {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    w.mJoints = {root};
    w.mBoxMin = {-1, 0, -2, 0};
    w.mBoxMax = {3, 5, 1, 0};
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(m->load(&s));
    f32 block[8];
    uSwingJointModel::getRangeBlock(m, block);
    // The first four values map the box into the unit range with one scale for all axes, 1/7, and
    // the offsets -min/7: x = -1 gives -1/7 + 1/7 = 0. The last four undo it with 7 and the box
    // minimum: 0 x 7 - 1 = -1.
    const f32 expected[8] = {1.0f / 7, 1.0f / 7, 0.0f, 2.0f / 7, 7, -1, 0, -2};
    for (u32 i = 0; i < 8; ++i) EXPECT_NEAR(block[i], expected[i], 1e-6f) << i;
    m->release();
    // No model: the identity mapping.
    uSwingJointModel::getRangeBlock(nullptr, block);
    const f32 identity[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(block[i], identity[i]) << i;
}

TEST_F(SwingModelTest, PropertiesAppendTheSwingSettings) {
    uSwingModel u;
    VxPropertyList list;
    u.registerProperties(&list);
    const u32 n = list.getCount();
    // Fatal, because n is unsigned and n - 8 would wrap round for a shorter list.
    ASSERT_GE(n, 8u);
    // Counted from the end, so properties added to the base class do not disturb the check.
    EXPECT_STREQ(list.getAt(n - 8)->getName(), "mWindMask");
    EXPECT_STREQ(list.getAt(n - 1)->getName(), "mpDepthBiasTexture");
    ASSERT_NE(list.findByName("mpSwing"), nullptr);
}

}  // namespace

}  // namespace swing_model_test
