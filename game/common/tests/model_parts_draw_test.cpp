// A motion that shows and hides parts changes which of the model's
// primitives draw (the draw list on the null device).

#include <gtest/gtest.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/model/rMotionListWriter.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelModel.h"
#include "testing/ModelDrawFixture.h"

VX_DTI_DEFINE_NAMED(modeltest::TestMaterial, "TestMaterial", nDraw::Material, 0);
u32 modeltest::TestMaterial::sTechnique = 0;

namespace {

class QelModelPartsDrawTest : public modeltest::ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        units->setCacheSwitch(false);
        units->updateDrawCommandCache();
    }
    void TearDown() override {
        if (mpList) mpList->release();
        ModelDrawFixture::TearDown();
    }

    // Motion 0 drives parts 1 and 2: part 1 for frames 0-2, part 2 for
    // frames 3-5, neither after; motion 1 has no record.
    rMotionList* makeList() {
        rMotionListWriter w;
        rMotionListWriter::MotionDesc blink;
        blink.mFrameNum = 10;
        blink.mHasParts = true;
        blink.mParts.mChannels[1] = 1;
        blink.mParts.mChannels[2] = 1;
        blink.mParts.mKeys = {{0x2, 3}, {0x4, 3}};
        rMotionListWriter::MotionDesc still;
        still.mFrameNum = 10;
        w.addMotion(&blink);
        w.addMotion(&still);
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        auto* list = new rMotionList();
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(list->load(&s));
        return list;
    }

    // The index starts drawn with the motion held at a frame.
    std::vector<u32> drawAt(uQelModel* u, u32 motion, f32 frame) {
        u->changeMotion(motion, 0.0f, frame, 0.0f, 0);
        u->move();
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        u->draw(draw.get());
        return starts(*draw);
    }

    rMotionList* mpList = nullptr;
};

TEST_F(QelModelPartsDrawTest, TheMotionsPartRecordShowsAndHidesParts) {
    auto* u = new uQelModel();
    ASSERT_TRUE(units->addUnit(0, u, 0));
    u->setModel(makeModel({{0}, {1}, {2}}, 1, {0, 1, 2}));
    useTestMaterials(u);
    mpList = makeList();
    u->setMotionList(0, mpList);
    u->setAllParts(true);
    units->update();
    const struct {
        f32 frame;
        std::vector<u32> starts;
    } cases[] = {
        {0.0f, {0, 6}}, {2.0f, {0, 6}}, {3.0f, {0, 12}}, {5.0f, {0, 12}}, {6.0f, {0}}, {1.0f, {0, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(drawAt(u, 0, c.frame), c.starts) << c.frame;
    // A motion without a record leaves the parts as the last one left them.
    EXPECT_EQ(drawAt(u, 1, 4.0f), (std::vector<u32>{0, 6}));
    u->setAllParts(true);
    EXPECT_EQ(drawAt(u, 1, 4.0f), (std::vector<u32>{0, 6, 12}));
}

// The part track of a motion comes from the record in the model's list.
TEST_F(QelModelPartsDrawTest, ThePartTrackIsBuiltFromTheListsRecord) {
    uQelModel u;
    mpList = makeList();
    u.setMotionList(1, mpList);
    u.setPartMotion(0x100);
    EXPECT_EQ(u.getPartTrackMask(), 0x6u);
    EXPECT_EQ(u.getPartTrack(), (std::vector<u32>{0x2, 0x2, 0x2, 0x4, 0x4, 0x4, 0, 0, 0}));
    for (u32 none : {0x101u, 0x000u, 0xFFFFu}) {
        u.setPartMotion(none);
        EXPECT_TRUE(u.getPartTrack().empty()) << none;
    }
}

}  // namespace
