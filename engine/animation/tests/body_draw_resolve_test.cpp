// The deformed-body draws on the built shader package (null device): a
// swinging static and jointed model and a soft body's target (also in the
// motion-blur velocity pass) each record draws that resolve to a program
// of the package - the sway or soft-body variant, not the plain model's -
// and that the device runs.

#include <gtest/gtest.h>

#include "engine/animation/tests/BodyDrawFixture.h"

namespace body_draw_resolve_test {

namespace {

using namespace bodytest;

class BodyDrawResolveTest : public BodyDrawFixture {};

}  // namespace

TEST_F(BodyDrawResolveTest, SwingingModelsDrawThroughTheirSwayPrograms) {
    struct Case {
        const char* what;
        bool jointed;
    };
    for (const Case c : {Case{"static", false}, Case{"jointed", true}}) {
        SCOPED_TRACE(c.what);
        nextFrame();
        uBaseModel* plain = c.jointed ? static_cast<uBaseModel*>(add<uSwingJointModel>(true))
                                      : static_cast<uBaseModel*>(add<uSwingModel>(false));
        plain->draw(draw.get());
        const Outcome without = outcome();
        EXPECT_EQ(without.recorded, 1u);
        EXPECT_FALSE(without.failed);
        EXPECT_EQ(without.executed, 1u);

        nextFrame();
        cSwingModel& swing =
            c.jointed ? static_cast<uSwingJointModel*>(plain)->mSwing : static_cast<uSwingModel*>(plain)->mSwing;
        swing.setSwing(swingData());
        plain->draw(draw.get());
        const Outcome with = outcome();
        EXPECT_EQ(with.recorded, 1u);
        EXPECT_FALSE(with.failed) << "the sway draw found no program";
        EXPECT_EQ(with.executed, 1u);
        ASSERT_NE(with.last, nullptr);
        EXPECT_NE(with.last, without.last) << "the sway draw ran the plain model's program";
        // After the draw the raster switch is back at its default.
        EXPECT_EQ(draw->getBinding(OBJ_RASTER_SWITCH).mKey, OBJ_RASTER_SWITCH);

        // With the after-swing layer too: the program of two layers.
        nextFrame();
        swing.setAfterSwing(swingData());
        plain->draw(draw.get());
        const Outcome layers = outcome();
        EXPECT_EQ(layers.recorded, 1u);
        EXPECT_FALSE(layers.failed) << "the two-layer sway draw found no program";
        EXPECT_EQ(layers.executed, 1u);
        EXPECT_NE(layers.last, with.last);
        plain->kill();
    }
}

TEST_F(BodyDrawResolveTest, SoftBodyTargetDrawsThroughTheDeformProgram) {
    // The motion-blur pass kind is in the primitive's mask, so that the
    // same target draws in both.
    uModel* target = add<uModel>(true, 1 | kMotionBlurPass);
    softbodytest::MapDesc desc;
    desc.primDeform = {1};
    desc.primOffset = {0};
    desc.vertexBytes = 48;
    auto* map = new rDeformWeightMap();
    maps.push_back(map);
    const std::vector<u8> bytes = softbodytest::buildMap(desc);
    VxMemoryStream s(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(map->load(&s));
    uSimSoftBody body;
    body.setResWeightMap(map);
    body.setTarget(target);
    ASSERT_TRUE(body.hasTargetModel());

    // Before the run starts the target draws undeformed: the plain program.
    nextFrame();
    body.drawDeformedModel(draw.get());
    const Outcome plain = outcome();
    EXPECT_EQ(plain.recorded, 1u);
    EXPECT_FALSE(plain.failed);
    EXPECT_EQ(plain.executed, 1u);

    body.mSimState = 1;
    body.mRunFrames = 1;
    nextFrame();
    body.drawDeformedModel(draw.get());
    const Outcome deformed = outcome();
    EXPECT_EQ(deformed.recorded, 1u);
    EXPECT_FALSE(deformed.failed) << "the soft-body draw found no program";
    EXPECT_EQ(deformed.executed, 1u);
    ASSERT_NE(deformed.last, nullptr);
    EXPECT_NE(deformed.last, plain.last);

    // The velocity pass of the motion blur in a frame with steps (a scene
    // set): the material's velocity technique with the blur variant.
    body.mStepNum = 1;
    target->mMotionBlurDist = 1000.0f;
    nextFrame(kMotionBlurPass);
    draw->setDrawBias(12);
    body.drawDeformedModel(draw.get());
    const Outcome blurred = outcome();
    EXPECT_EQ(blurred.recorded, 1u);
    EXPECT_FALSE(blurred.failed) << "the soft-body blur draw found no program";
    EXPECT_EQ(blurred.executed, 1u);
    EXPECT_NE(blurred.last, deformed.last);
    EXPECT_EQ(draw->getBinding(OBJ_RASTER_SWITCH).mKey, 0x5EFu);
    EXPECT_EQ(draw->getBinding(OBJ_BLUR_SWITCH).mKey, 0x645u);
}

}  // namespace body_draw_resolve_test
